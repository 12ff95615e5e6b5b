// The drawing routines of the device base, seen through the recording device.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "layout/KDNGDIAbstract.h"
#include "layout/KDNGDIRecorder.h"
#include "model/KDNBarcode.h"
#include "model/KDNDocData.h"
#include "model/KDNGraphics.h"
#include "rtl/Exception.h"
#include "rtl/SysUtils.h"

namespace kdn {
namespace {

using Lines = std::vector<std::string>;

TEST(GDIAbstract, ConversionsFollowResolutionAndZoom) {
  TKDNGDIRecorder gdi(96, 120);
  EXPECT_DOUBLE_EQ(gdi.PtToPixXF(72), 96);
  EXPECT_DOUBLE_EQ(gdi.PtToPixYF(72), 120);
  gdi.SetZoom(1.5);
  EXPECT_EQ(gdi.PixelsPerInchX(), 144);
  EXPECT_EQ(gdi.PtToPixX(10), 20);
  EXPECT_EQ(gdi.PtToPixY(10), 25);
  EXPECT_DOUBLE_EQ(gdi.PixToPtX(144), 72);
  EXPECT_DOUBLE_EQ(gdi.PtToPixXF_NM(3), gdi.PtToPixXF(3));
  // Halves round to even.
  gdi.SetZoom(1);
  EXPECT_EQ(gdi.PtToPixX(1.875), 2);  // 2.5 -> 2
  EXPECT_EQ(gdi.PtToPixX(2.625), 4);  // 3.5 -> 4
  gdi.SetZoom(0.05);
  EXPECT_DOUBLE_EQ(gdi.Zoom(), 0.1);
  gdi.SetZoom(9);
  EXPECT_DOUBLE_EQ(gdi.Zoom(), 8);
}

TEST(GDIAbstract, LinesOfAThickness) {
  TKDNGDIRecorder gdi;
  gdi.LineHoriz(10, 20, 5, 1);
  gdi.LineHoriz(10, 20, 5, 3);
  gdi.LineHorizCenter(10, 20, 5, 4);
  gdi.LineVert(10, 20, 5, 1);
  gdi.LineVert(10, 20, 5, 3);
  gdi.LineVertCenter(10, 20, 5, 4);
  gdi.LineHorizF(1.4, 9.6, 5.5, 2.5, true);
  gdi.LineHorizF(1.4, 9.6, 5.5, 2.5, false);
  gdi.LineVertF(1.4, 9.6, 5.5, 2.5, false);
  EXPECT_EQ(gdi.Log(),
            (Lines{"MoveToF 10,5", "LineToF 21,5",  // width 1 covers AX2 itself
                   "RectangleF 10,5,20,8", "RectangleF 10,3,20,7", "LineF 5,10,5,20",
                   "RectangleF 2,10,5,20",  // grows to the left: AX - 3 .. AX
                   "RectangleF 3,10,7,20", "RectangleF 1,6,10,8", "RectangleF 1,3,10,6", "RectangleF 3,1,6,10"}));
}

TEST(GDIAbstract, StyledLineContinuesItsPatternAcrossPieces) {
  TKDNGDIRecorder gdi;
  const std::vector<Integer> dash{4, 2, 1, 3};
  gdi.LineHorizStyled(0, 7, 10, 2, dash);
  gdi.LineHorizStyled(7, 20, 10, 2, dash);
  EXPECT_EQ(gdi.Log(),
            (Lines{"RectangleF 0,10,4,12",
                   // The second piece starts in the gap's successor: the 1-dash at 6
                   // fell in the first piece, so it goes on with the gap of 3.
                   "MoveToF 6,10", "LineToF 6,12", "RectangleF 10,10,14,12", "MoveToF 16,10", "LineToF 16,12"}));
  // After Reset the pattern starts with its first dash; a dash longer than the rest is cut.
  gdi.ClearLog();
  gdi.Reset();
  gdi.LineVertStyled(0, 3, 5, 2, dash);
  EXPECT_EQ(gdi.Log(), (Lines{"Reset", "RectangleF 5,0,7,3"}));
}

TEST(GDIAbstract, StyledLineRejectsAnOddPattern) {
  TKDNGDIRecorder gdi;
  try {
    gdi.LineHorizStyled(0, 10, 0, 1, {3, 2, 1});
    FAIL() << "no exception";
  } catch (const Exception &e) {
    EXPECT_EQ(e.Message(), u"Invalid line style");
  }
}

// Patterns and sizes that never move along the line must still end; they draw a solid line.
TEST(GDIAbstract, DegenerateDashesAndWavesEnd) {
  struct Case {
    std::vector<Integer> style;
    Lines expected;
  } cases[] = {
      {{}, {"RectangleF 0,0,10,1"}},
      {{0, 0}, {"RectangleF 0,0,10,1"}},
      {{0, 0, -3, 0}, {"RectangleF 0,0,10,1"}},
      // A zero gap between two dashes: the dashes touch, the loop still moves.
      {{5, 0}, {"RectangleF 0,0,5,1", "RectangleF 5,0,10,1"}},
      {{0, 4}, {}},
  };
  for (const auto &c : cases) {
    TKDNGDIRecorder gdi;
    gdi.LineHorizStyled(0, 10, 0, 1, c.style);
    EXPECT_EQ(gdi.Log(), c.expected) << c.style.size();
    // A pattern index left over from a longer pattern is not used on a shorter one.
    gdi.FLSCounter = 7;
    gdi.ClearLog();
    gdi.LineVertStyled(0, 10, 0, 1, c.style);
  }
  for (Integer width : {0, 1, -2}) {
    TKDNGDIRecorder gdi;
    gdi.LineHorizWave(0, 5, 10, width);
    gdi.LineHorizWaveSmall(0, 5, 10, width);
    EXPECT_LE(gdi.CountOf("LineToF"), 24) << width;
  }
  TKDNGDIRecorder gdi;
  gdi.LineHorizWave(0, 8, 10, 4);
  EXPECT_EQ(gdi.Log(), (Lines{"MoveToF 0,10", "LineToF 0,10", "LineToF 2,14", "LineToF 4,10", "LineToF 6,14",
                              "LineToF 8,10", "LineToF 10,14"}));
}

TEST(GDIAbstract, HorizontalRuleWidthAndAlignment) {
  TKDNGDIRecorder gdi(72, 72);
  TKDNGraphicHorizLine rule;
  rule.FStroked = false;
  rule.FFillColor = 0x123456;
  rule.FHeight = 0.4;  // under one pixel: one pixel
  rule.FFullWidth = 400;
  rule.FPercent = 0.5;
  rule.FAlign = agohatCentered;
  gdi.DrawHorizLine(10, 20, &rule);
  rule.FPercent = 0;
  rule.FWidth = 100;
  rule.FAlign = agohatRight;
  rule.FStroked = true;
  rule.FStrokeWeight = 3;
  gdi.DrawHorizLine(10, 20, &rule);
  EXPECT_EQ(gdi.Log(), (Lines{"SetPaintColor $123456", "RectangleF 110,20,310,21", "SetPaintColor $000000",
                              "RectangleF 10,20,110,23"}));
}

// 100 x 60 pixels for a 21-module symbol (29 with the quiet zone): 2-pixel modules, the finder
// pattern's corner 8 pixels in.
TEST(GDIAbstract, QRModulePlacement) {
  TKDNGDIRecorder gdi;
  TKDNGraphicBarcode code(nullptr, abctQR);
  code.FText = u"Quorvel";
  gdi.DrawBarcode(100, 200, 100, 60, &code);
  const Lines rects = gdi.LogOf("RectangleF");
  ASSERT_FALSE(rects.empty());
  EXPECT_EQ(rects.front(), "RectangleF 108,208,109,209");
  // The top row of the finder pattern: 7 dark modules from column 4.
  EXPECT_EQ(rects[6], "RectangleF 120,208,121,209");
  for (const std::string &r : rects) {
    int x1, y1, x2, y2;
    ASSERT_EQ(std::sscanf(r.c_str(), "RectangleF %d,%d,%d,%d", &x1, &y1, &x2, &y2), 4);
    EXPECT_GE(x1, 108);
    EXPECT_LE(x2, 100 + 2 * 25 - 1);
    EXPECT_EQ(x2 - x1, 1);
  }
  // A box too small for a pixel a module draws nothing.
  gdi.ClearLog();
  gdi.DrawBarcode(0, 0, 20, 20, &code);
  EXPECT_EQ(gdi.CountOf("RectangleF"), 0);
}

TEST(GDIAbstract, InvalidBarcodeBox) {
  TKDNGDIRecorder gdi;
  TKDNGraphicBarcode code(nullptr, abctEAN13);
  code.FText = u"12AB";
  gdi.DrawBarcode(10, 10, 200, 100, &code);
  const std::string log = gdi.LogText();
  EXPECT_NE(log.find("SetFont \"Arial\",12,true,false"), std::string::npos) << log;
  EXPECT_NE(log.find("RectangleF 10,10,210,110"), std::string::npos) << log;
  EXPECT_EQ(gdi.LogOf("TextOutF"), (Lines{"TextOutF 110,60,\"Invalid \"", "TextOutF 110,76,\"Barcode\""}));
}

TEST(GDIAbstract, EAN13DrawsThreeDigitGroups) {
  TKDNGDIRecorder gdi;
  TKDNGraphicBarcode code(nullptr, abctEAN13);
  code.FText = u"590123412345";
  code.FFontsize = 10;
  gdi.DrawBarcode(20, 0, 300, 100, &code);
  const Lines texts = gdi.LogOf("TextOutF");
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_NE(texts[0].find("\"5\""), std::string::npos);
  EXPECT_NE(texts[1].find("\"901234\""), std::string::npos);
  EXPECT_NE(texts[2].find("\"123457\""), std::string::npos);
  // The first digit stands left of the bars by the width of an "8".
  const int m = 300 / 96;  // 95 modules and the closing entry
  EXPECT_EQ(texts[0].substr(0, texts[0].find(',')), "TextOutF " + KDNLogNum(20 + m - gdi.TextWidth(u"8")));
  // Two blanked blocks, in white, after the bars.
  EXPECT_EQ(gdi.LogOf("SetPaintColor").back(), "SetPaintColor $FFFFFF");
  EXPECT_EQ(gdi.LogOf("SetTextAlign").back(), "SetTextAlign 0,3");
  // A positive size is kept on screen, recomputed while printing.
  EXPECT_DOUBLE_EQ(code.FFontsize, 10);
  gdi.BeginPrint(nullptr);
  gdi.DrawBarcode(20, 0, 300, 100, &code);
  EXPECT_NE(code.FFontsize, 10);
}

TEST(GDIAbstract, LinearBarcodeBars) {
  TKDNGDIRecorder gdi;
  TKDNGraphicBarcode code(nullptr, abct128B);
  code.FText = u"AB";
  code.FFontsize = 8;
  TKDNBarcode ref;
  ref.FType = abct128B;
  ref.SetText(u"AB");
  std::vector<int32_t> lines;
  ref.DoLines(ref.MakeData(), lines);
  gdi.DrawBarcode(0, 0, 2 * static_cast<Integer>(lines.size()), 50, &code);
  // One rectangle of exactly the module's 2 columns, left of its x, per dark entry.
  int dark = 0;
  for (int32_t v : lines) dark += v != 0;
  // and one blanked text block; bars stand above the text (8 pt: 11 px high)
  EXPECT_EQ(gdi.CountOf("RectangleF"), dark + 1);
  EXPECT_EQ(gdi.LogOf("RectangleF").front(), "RectangleF 0,0,1,39");
}

TEST(GDIAbstract, SelectedGraphicDecoration) {
  TKDNGDIRecorder gdi;
  TKDNSysOptions options;
  options.SetUnits(asoduPoints);
  gdi.SetSysOptions(&options);
  TKDNGraphicPicture pict(nullptr);
  pict.FWrap = agowInLine;
  pict.FPixAbsX = 50;
  pict.FPixAbsY = 60;
  TKDNGrEditCoords coords;
  coords.SetX1(50);
  coords.SetY1(60);
  coords.SetX2(146);
  coords.SetY2(108);
  std::vector<TKDNGraphicGrip> grips(1);
  grips[0].OrigX = 4;
  grips[0].OrigY = 5;
  gdi.DrawSelected(0, 0, &pict, &coords, grips, nullptr);
  const Lines log = gdi.Log();
  ASSERT_GE(log.size(), 5u);
  EXPECT_EQ(log.front(), "BeginMatrix");
  EXPECT_EQ(log[1], "LineF 50,60,146,60");  // the rotate box of an upright picture is its frame
  EXPECT_EQ(gdi.LogOf("DrawSelectedBitmap"), Lines{"DrawSelectedBitmap 50,60,146,108"});
  const Lines labels = gdi.LogOf("TextLabel");
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels[0], "TextLabel \"72.0 pt\",98,108,0");
  EXPECT_EQ(labels[2], "TextLabel \"0 \xC2\xB0\",98,60,2");
  EXPECT_EQ(gdi.LogOf("DrawGrip"), Lines{"DrawGrip 54,65,0,0"});
  EXPECT_EQ(log.back(), "EndMatrix");
}

TEST(GDIRecorder, FixedAdvancesMetricsAndJustification) {
  TKDNGDIRecorder gdi;
  TKDNFontData font;
  font.FName = u"Arial";
  font.FSize = 12;  // 16 px at 96 ppi
  gdi.SetFont(&font);
  EXPECT_DOUBLE_EQ(gdi.TextWidthF(u"abcd"), 32);
  gdi.SetCharWidth(u' ', 0.25);
  EXPECT_DOUBLE_EQ(gdi.TextWidthF(u"a b"), 20);
  gdi.GetTextMetric();
  EXPECT_DOUBLE_EQ(gdi.TM().Ascent, 12);
  EXPECT_DOUBLE_EQ(gdi.TM().Descent, 4);
  EXPECT_DOUBLE_EQ(gdi.TM().Height, 16);
  EXPECT_DOUBLE_EQ(gdi.TM().LineHeight, 20);
  // Justification widens every space of the drawn text and moves later text of the row; the
  // measured width leaves it out; BeginRow cancels it.
  gdi.ClearLog();
  EXPECT_DOUBLE_EQ(gdi.SetTextJustificationF(3.0, 2), 3.0);
  EXPECT_DOUBLE_EQ(gdi.TextWidthF(u"a b c"), 32);
  gdi.TextOutF(10, 50, u"a b c");
  gdi.TextOutF(60, 50, u"d");
  gdi.BeginRow();
  gdi.TextOutF(60, 50, u"d");
  EXPECT_EQ(gdi.LogOf("TextOutF"), (Lines{"TextOutF 10,50,\"a b c\"", "TextOutF 66,50,\"d\"", "TextOutF 60,50,\"d\""}));
  // A big font keeps pixel metrics.
  font.FSize = 400;
  gdi.SetFont(&font);
  gdi.GetTextMetric();
  EXPECT_DOUBLE_EQ(gdi.TM().Height, 400 * 96 / 72.0);
}

TEST(GDIRecorder, GraphicPositionIsRecorded) {
  TKDNGDIRecorder gdi;
  TKDNGraphicRectangle rect;
  rect.FCalcPosLeft = 36;
  rect.FCalcPosTop = 72;
  rect.FWidth = 72;
  rect.FHeight = 36;
  gdi.DrawF(10, 20, &rect);
  EXPECT_DOUBLE_EQ(rect.FPixAbsX, 58);
  EXPECT_DOUBLE_EQ(rect.FPixAbsY, 116);
  EXPECT_EQ(gdi.Log(), Lines{"DrawF Rectangle,58,116,96,48"});
}

TEST(GDIRecorder, FitFontSizeFindsASizeInTheWindow) {
  TKDNGDIRecorder gdi;
  const double size = gdi.FitFontSize(u"0123456789", 100);
  const double w = 10 * 0.5 * RoundHalfAway(96 * size / 72);
  EXPECT_LE(w, 100);
  EXPECT_GE(w, 85);
  EXPECT_DOUBLE_EQ(gdi.FitFontSize(u"", 100), 8.0);
}

}  // namespace
}  // namespace kdn

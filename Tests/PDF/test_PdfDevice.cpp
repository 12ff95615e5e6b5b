// The PDF graphics device: coordinate mapping, colours, text placement and justification, graphic
// objects, links, and pages that look like the raster device's.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "PDF/KDNGDIPDF.h"
#include "PDF/KDNPdfEngine.h"
#include "PdfTestSupport.h"
#include "TestSupport.h"
#include "gdi/KDNFontsLinux.h"
#include "layout/KDNGDIWin.h"
#include "model/KDNDocData.h"
#include "model/KDNGraphics.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

using namespace pdftest;

class PdfDeviceTest : public PdfTest {
 protected:
  void SetUp() override {
    PdfTest::SetUp();
    Doc = std::make_unique<TPdfDocument>();
    Doc->SetCompressionMethod(cmNone);
    Doc->AddPage();
    G = std::make_unique<TKDNGDIPDF>(Doc->Canvas());
    G->SetSize(595, 842);
  }
  std::string Take() { return pdftest::TakeContents(*Doc->Canvas()); }
  void Font(const String &AName, double ASize, double ASubSuper = 0) {
    TKDNFontData d;
    d.FName = AName;
    d.FSize = ASize;
    d.FSubSuperOffs = ASubSuper;
    G->SetFont(&d);
  }
  static int Count(const std::string &S, const std::string &APart) {
    int n = 0;
    for (size_t p = S.find(APart); p != std::string::npos; p = S.find(APart, p + 1)) ++n;
    return n;
  }
  std::unique_ptr<TPdfDocument> Doc;
  std::unique_ptr<TKDNGDIPDF> G;
};

TEST_F(PdfDeviceTest, CoordinatesAndColours) {
  EXPECT_EQ(G->PixelsPerInchX(), 72);
  EXPECT_EQ(G->MapY(0), 842);
  EXPECT_EQ(G->MapY(842), 0);
  G->SetPenColor(0x0000FF);  // $RRGGBB blue
  G->LineF(10, 0, 20, 842);
  EXPECT_EQ(Take(), "0 0 1 RG\nn\n10 842 m\n20 0 l\nS\n");
  G->SetBrushColor(0xFF0000);
  G->RectangleF(10, 20, 30, 50);
  EXPECT_EQ(Take(), "1 0 0 rg\nn\n10 822 20 -30 re\nB\n");
  G->RectOutlineF(0, 0, 10, 10);
  EXPECT_EQ(Take(), "n\n0 842 m\n10 842 l\n10 832 l\n0 832 l\n0 842 l\nS\n");
}

// A table's painter draws each cell's shading and then its borders, cell after cell and row after
// row, so that a cell's shading meets borders drawn before on its edges: the shading must fill its
// rectangle only, or its outline (of its own colour, half outside) paints over them. A rectangle
// with an outline of another colour, or a wide one, keeps it.
TEST_F(PdfDeviceTest, ShadingLeavesTheBordersOnItsEdges) {
  G->SetPaintColor(0xD9D9D9);
  G->RectangleF(10, 20, 30, 50);
  std::string out = Take();
  EXPECT_NE(out.find("\n10 822 21 -31 re\nf\n"), std::string::npos) << out;
  G->SetPenColor(0);
  G->RectangleF(10, 20, 30, 50);
  out = Take();
  EXPECT_NE(out.find("\n10 822 20 -30 re\nB\n"), std::string::npos) << out;
  G->SetPaintColor(0xD9D9D9);
  G->SetPenWidthF(4);
  G->RectangleF(10, 20, 30, 50);
  EXPECT_NE(Take().find("re\nB\n"), std::string::npos);

  KDN_REQUIRE_TOOL(test::HaveCommand("pdftoppm"), "poppler-utils");
  // A cell's bottom border at y = 40, then the shading of the cell below it from there down.
  TPdfDocument doc;
  doc.SetDefaultPageWidth(100);
  doc.SetDefaultPageHeight(100);
  doc.AddPage();
  TKDNGDIPDF g(doc.Canvas());
  g.SetSize(100, 100);
  g.SetPaintColor(0x000000);
  g.LineHoriz(10, 90, 40, 1);
  g.SetPaintColor(0xD9D9D9);
  g.RectangleF(10, 40, 90, 60);
  const std::string path = TempFile(Save(doc));
  ASSERT_EQ(RunTool("pdftoppm -r 144 -gray -singlefile '" + path + "' '" + path + "'", out), 0) << out;
  const std::string pgm = test::ReadFileBytes(path + ".pgm");
  std::remove((path + ".pgm").c_str());
  std::remove(path.c_str());
  ASSERT_EQ(pgm.size(), std::string("P5\n200 200\n255\n").size() + 200 * 200);
  const auto *grey = reinterpret_cast<const unsigned char *>(pgm.data() + pgm.size() - 200 * 200);
  // The darkest pixel across the border's rows, in the middle of the line.
  int darkest = 255;
  for (int y = 76; y <= 84; ++y) darkest = std::min<int>(darkest, grey[y * 200 + 100]);
  EXPECT_LT(darkest, 60) << "the border is painted over";
}

// Symbol-font codes (private-area or plain) of fonts that are not installed are written as the
// characters they stand for: a reader extracts them and the page shows their glyphs.
TEST_F(PdfDeviceTest, SymbolFontCodesAreWrittenAsTheirCharacters) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext") && test::HaveCommand("pdftoppm"), "poppler-utils");
  struct Case {
    const char16_t *family;
    const char16_t *text;
    const char *shown;
  } cases[] = {
      {u"Wingdings", u"\uF028", "\u260E"},              // telephone
      {u"Wingdings", u"\uF0FC\uF0E0", "\u2713\u2192"},  // check mark, arrow
      {u"Wingdings", u"\u008C", "\u2776"},              // a plain code: a number in a black circle
      {u"Symbol", u"\uF061\uF0DA", "\u03B1\u2228"},     // Greek letter, logical or
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.shown);
    TPdfDocument doc;
    doc.SetDefaultPageWidth(100);
    doc.SetDefaultPageHeight(50);
    doc.AddPage();
    TKDNGDIPDF g(doc.Canvas());
    g.SetSize(100, 50);
    TKDNFontData d;
    d.FName = c.family;
    d.FSize = 20;
    g.SetFont(&d);
    g.SetTextAlign(xhtaLeft, xvtaBaseline);
    g.TextOutF(10, 35, c.text);
    const std::string path = TempFile(Save(doc));
    std::string text;
    ASSERT_EQ(RunTool("pdftotext -raw '" + path + "' -", text), 0) << text;
    EXPECT_NE(text.find(c.shown), std::string::npos) << text;
    std::string out;
    ASSERT_EQ(RunTool("pdftoppm -r 72 -gray -singlefile '" + path + "' '" + path + "'", out), 0) << out;
    const std::string pgm = test::ReadFileBytes(path + ".pgm");
    std::remove((path + ".pgm").c_str());
    std::remove(path.c_str());
    ASSERT_EQ(pgm.size(), std::string("P5\n100 50\n255\n").size() + 100 * 50);
    const auto *grey = reinterpret_cast<const unsigned char *>(pgm.data() + pgm.size() - 100 * 50);
    const int inked = static_cast<int>(std::count_if(grey, grey + 100 * 50, [](unsigned char v) { return v < 128; }));
    EXPECT_GT(inked, 15) << "no glyph drawn";
  }
}

TEST_F(PdfDeviceTest, TextPlacementSizeAndMetrics) {
  Font(u"Arial", 600);
  EXPECT_EQ(G->FontSize(), 512);
  Font(u"Arial", 10, -3);
  Take();
  G->TextOutF(10, 100, u"x");
  // A superscript with offset -3 is written 3 points above the layout's baseline.
  EXPECT_NE(Take().find("10 745 Td\n"), std::string::npos);
  EXPECT_GT(G->TM().Ascent, 8.5);
  EXPECT_LT(G->TM().Ascent, 9.6);
  EXPECT_NEAR(G->TextWidthF(u"  "), 2 * 2.78, 0.01);
}

TEST_F(PdfDeviceTest, StruckTextIsCrossedOutAcrossItsWidth) {
  // The line of struck text is the device's: a bar of the text's colour across the text (also the
  // word spacing of a justified row), above the baseline, as thick as the face's strike-out.
  struct Case {
    bool Strike;
    double BreakExtra;
  } cases[] = {{false, 0}, {true, 0}, {true, 4}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.Strike << " " << c.BreakExtra);
    TKDNFontData d;
    d.FName = u"Arial";
    d.FSize = 20;
    d.FColor = 0x0000FF;
    d.FStrikeOut = c.Strike;
    G->SetFont(&d);
    G->BeginRow();
    G->SetTextJustificationF(c.BreakExtra, 0);
    const double width = G->TextWidthF(u"a struck word") + 2 * c.BreakExtra;
    Take();
    G->TextOutF(10, 100, u"a struck word");
    const std::string out = Take();
    G->SetTextJustificationF(0, 0);
    const size_t re = out.find(" re\nf\n");
    if (!c.Strike) {
      EXPECT_EQ(re, std::string::npos) << out;
      continue;
    }
    ASSERT_NE(re, std::string::npos) << out;
    std::istringstream nums(out.substr(out.rfind('\n', re) + 1));
    double x = 0, y = 0, w = 0, h = 0;
    nums >> x >> y >> w >> h;
    EXPECT_NEAR(x, 10, 0.01);
    EXPECT_NEAR(w, width, 0.05);
    // Baseline at 842 - 100; Arial's strike-out lies about a quarter of the size above it.
    EXPECT_GT(y, 742 + 3);
    EXPECT_LT(y + h, 742 + 9);
    EXPECT_GT(h, 0.8);
    EXPECT_LT(h, 3);
    EXPECT_NE(out.find("0 0 1 rg"), std::string::npos) << out;
  }
}

// A double strike is two bars across the text, each as thick as the single one, apart, one above
// and one below where the single bar lies.
TEST_F(PdfDeviceTest, DoubleStruckTextHasTwoBarsAroundTheSingleOne) {
  auto bars = [&](bool ADouble) {
    TKDNFontData d;
    d.FName = u"Arial";
    d.FSize = 20;
    d.FStrikeOut = !ADouble;
    d.FDoubleStrike = ADouble;
    G->SetFont(&d);
    G->BeginRow();
    Take();
    G->TextOutF(10, 100, u"struck");
    const std::string out = Take();
    std::vector<std::array<double, 4>> found;
    for (size_t re = out.find(" re\n"); re != std::string::npos; re = out.find(" re\n", re + 1)) {
      std::istringstream nums(out.substr(out.rfind('\n', re) + 1));
      std::array<double, 4> r{};
      nums >> r[0] >> r[1] >> r[2] >> r[3];
      found.push_back(r);
    }
    return found;
  };
  const auto single = bars(false), twice = bars(true);
  ASSERT_EQ(single.size(), 1u);
  ASSERT_EQ(twice.size(), 2u);
  const double centre = single[0][1] + single[0][3] / 2, thick = single[0][3];
  const auto &upper = twice[0][1] > twice[1][1] ? twice[0] : twice[1];
  const auto &lower = twice[0][1] > twice[1][1] ? twice[1] : twice[0];
  for (const auto &r : twice) {
    EXPECT_NEAR(r[0], single[0][0], 0.01);
    EXPECT_NEAR(r[2], single[0][2], 0.01);
    EXPECT_NEAR(r[3], thick, 0.01);
  }
  EXPECT_GE(upper[1] - (lower[1] + lower[3]), thick) << "a gap between them";
  EXPECT_GT(upper[1], centre);
  EXPECT_LT(lower[1] + lower[3], centre);
}

// Small capitals: the capital at the font's size, the lower-case letters as capitals at four
// fifths of it, written one after the other as measured; struck through at the full size's place.
TEST_F(PdfDeviceTest, SmallCapitalsKeepTheCapitalsFullSize) {
  TKDNFontData d;
  d.FName = u"Arial";
  d.FSize = 20;
  G->SetFont(&d);
  const double capital = G->TextWidthF(u"H");
  d.FSmallCaps = d.FStrikeOut = true;
  G->SetFont(&d);
  G->BeginRow();
  EXPECT_NEAR(G->TextWidthF(u"Hh"), capital * 1.8, 1e-6);
  Take();
  G->TextOutF(10, 100, u"Hh");
  const std::string out = Take();
  // The font is at 20 points already: the first part is written as it is, the second after a
  // switch to 16 points, and the size goes back to 20 after it.
  const size_t first = out.find("(H) Tj"), small = out.find(" 16 Tf"), full = out.find(" 20 Tf"),
               strike = out.find(" re\nf\n");
  ASSERT_NE(small, std::string::npos) << out;
  ASSERT_NE(full, std::string::npos) << out;
  EXPECT_LT(first, small) << out;
  EXPECT_LT(small, out.find("(H) Tj", first + 1)) << out;
  EXPECT_LT(out.find("(H) Tj", first + 1), full) << out;
  EXPECT_NE(out.find("10 742 Td"), std::string::npos) << out;
  std::ostringstream second;
  second << 10 + capital;
  EXPECT_NE(out.find(second.str().substr(0, 5)), std::string::npos) << second.str() << "\n" << out;
  ASSERT_NE(strike, std::string::npos) << out;
  std::istringstream nums(out.substr(out.rfind('\n', strike) + 1));
  double x = 0, y = 0, w = 0, h = 0;
  nums >> x >> y >> w >> h;
  EXPECT_NEAR(x, 10, 0.01);
  EXPECT_NEAR(w, capital * 1.8, 0.05);
  // A later text is written at the full size.
  G->TextOutF(100, 100, u"H");
  EXPECT_EQ(Take().find(" 16 Tf"), std::string::npos);
}

TEST_F(PdfDeviceTest, JustificationShiftsTheRestOfTheRow) {
  Font(u"Arial", 10);
  G->BeginRow();
  const double plain = G->TextWidthF(u"a b c d");
  G->SetTextJustificationF(2, 3);
  // Widths leave the spacing out, so that a painter moving on by them does not add it twice.
  EXPECT_DOUBLE_EQ(G->TextWidthF(u"a b c d"), plain);
  G->TextOutF(0, 100, u"a b c d");
  Take();
  G->TextOutF(100, 100, u"x ");
  EXPECT_NE(Take().find("106 742 Td\n"), std::string::npos);
  // A blank that ends a run is widened as every other (the layout counts it, the screen widens it):
  // the row moves on by its spacing too.
  G->TextOutF(200, 100, u"y");
  EXPECT_NE(Take().find("208 742 Td\n"), std::string::npos);
  G->BeginRow();
  G->SetTextJustificationF(0, 0);
  G->TextOutF(100, 120, u"z");
  EXPECT_NE(Take().find("100 722 Td\n"), std::string::npos);
}

// A justified row of shaped text (right-to-left here) is written in a CID font, whose blanks the
// word spacing operator does not widen: each blank between words still takes the row's break
// extra, so the row ends where its measure says, as the raster device draws it. Word places are
// pdftotext's.
TEST_F(PdfDeviceTest, JustifiedShapedTextEndsAtTheRowsEnd) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "poppler-utils");
  TKDNFontFace *dejavu = KDNResolveFont(u"DejaVu Sans", false, false);
  KDN_REQUIRE_TOOL(dejavu && KDNFontGlyph(dejavu, 0x0633) != 0 && KDNFontGlyph(dejavu, 0x05E9) != 0,
                   "an Arabic and Hebrew font (fonts-dejavu-core)");
  struct Case {
    const char16_t *family, *text;
    int blanks;  // blanks between words
  } cases[] = {
      {u"DejaVu Sans",
       u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0643\u0645 \u0641\u064A \u0627\u0644\u0639\u0627\u0644\u0645", 3},
      {u"DejaVu Sans", u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD \u05D8\u05D5\u05D1", 2},
  };
  // The leftmost and rightmost word edges of the row painted with the break extra.
  auto edges = [](const Case &c, double AExtra) {
    TPdfDocument doc;
    doc.SetDefaultPageWidth(400);
    doc.SetDefaultPageHeight(100);
    doc.AddPage();
    TKDNGDIPDF g(doc.Canvas());
    g.SetSize(400, 100);
    TKDNFontData d;
    d.FName = c.family;
    d.FSize = 12;
    g.SetFont(&d);
    g.SetTextAlign(xhtaLeft, xvtaBaseline);
    g.BeginRow();
    g.SetTextJustificationF(AExtra, c.blanks);
    g.TextOutF(20, 50, c.text);
    g.SetTextJustificationF(0, 0);
    const std::string path = TempFile(Save(doc));
    std::string out;
    EXPECT_EQ(RunTool("pdftotext -bbox '" + path + "' -", out), 0) << out;
    std::remove(path.c_str());
    double left = 1e9, right = -1e9;
    int words = 0;
    for (size_t at = out.find("<word "); at != std::string::npos; at = out.find("<word ", at + 1)) {
      auto value = [&](const char *AName) {
        size_t p = out.find(std::string(AName) + "=\"", at);
        return p == std::string::npos ? 0.0 : std::atof(out.c_str() + p + std::strlen(AName) + 2);
      };
      left = std::min(left, value("xMin"));
      right = std::max(right, value("xMax"));
      ++words;
    }
    EXPECT_EQ(words, c.blanks + 1) << out;
    return std::make_pair(left, right);
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(StringToUTF8(c.text));
    const auto plain = edges(c, 0), justified = edges(c, 6);
    EXPECT_NEAR(justified.first, plain.first, 0.5) << "the row starts where it did";
    EXPECT_NEAR(justified.second - plain.second, 6.0 * c.blanks, 1.0) << "each blank between words is widened";
  }
}

// Drawing between BeginClip and EndClip is clipped to the box; a box replaces the one before it.
// The end of a clip brings back the state from before it, so what was set within it (font, size,
// colours, line width, word spacing) is written again: the text after it is in its own font.
TEST_F(PdfDeviceTest, ClipsAndKeepsTheStateSetWithinAClip) {
  TKDNFontData outside;
  outside.FName = u"Arial";
  outside.FSize = 10;
  outside.FColor = 0xFF0000;
  G->SetFont(&outside);
  G->TextOutF(0, 50, u"a");
  Take();
  G->EndClip();
  EXPECT_EQ(Take(), "") << "no clip is open";
  G->BeginClip(10, 20, 110, 70);
  EXPECT_EQ(Take(), "q\n10 772 100 50 re\nW\nn\n");
  TKDNFontData inside;
  inside.FName = u"Liberation Serif";
  inside.FSize = 14;
  inside.FColor = 0x0000FF;
  G->SetFont(&inside);
  G->SetPenColor(0x00FF00);
  G->SetPenWidthF(3);
  G->SetTextJustificationF(2, 1);
  G->TextOutF(10, 60, u"b c");
  Take();
  G->EndClip();
  const std::string after = Take();
  EXPECT_EQ(after.rfind("Q\n", 0), 0u) << after;
  for (const char *again : {"0 0 1 rg\n", "0 1 0 RG\n", "3 w\n", "2 Tw\n", " 14 Tf\n"})
    EXPECT_NE(after.find(again), std::string::npos) << again << " not written again after the clip:\n" << after;
  G->BeginRow();
  G->TextOutF(10, 90, u"d");
  EXPECT_EQ(Take().find(" Tf"), std::string::npos) << "the font is the one selected already";
  // A clip that replaces another closes it first: every q has its Q.
  G->BeginClip(0, 0, 50, 50);
  G->BeginClip(0, 0, 60, 60);
  G->TextOutF(10, 40, u"e");
  G->EndClip();
  const std::string two = Take();
  EXPECT_EQ(Count(two, "q\n"), 2) << two;
  EXPECT_EQ(Count(two, "Q\n"), 2) << two;
  EXPECT_NE(two.find("0 782 60 60 re\nW\nn\n"), std::string::npos) << two;
}

TEST_F(PdfDeviceTest, FitFontSize) {
  Font(u"Arial", 10);
  EXPECT_EQ(G->FitFontSize(String(200, u'W'), 50), 8.0) << "too wide even at 4 points";
  double s = G->FitFontSize(u"Hello", 100);
  EXPECT_GE(s, 4.0);
  EXPECT_LE(s, 72.0);
  EXPECT_THROW(
      {
        TPdfCanvas c(nullptr);
        TKDNGDIPDF g(&c);
        g.FitFontSize(u"x", 10);
      },
      EPdfInvalidOperation);
}

TEST_F(PdfDeviceTest, GraphicObjects) {
  TKDNGraphicRectangle none;
  none.FWidth = 40;
  none.FHeight = 20;
  none.FFillColor = 0xFF000000;
  none.FStroked = false;
  G->DrawF(10, 10, &none);
  std::string out = Take();
  EXPECT_EQ(out.find("\nB\n"), std::string::npos) << "a rectangle without fill colour is not filled: " << out;
  EXPECT_EQ(out.find("\nf\n"), std::string::npos) << out;
  TKDNGraphicRectangle red;
  red.FWidth = 40;
  red.FHeight = 20;
  red.FFillColor = 0xFF0000;
  red.FStroked = false;
  G->DrawF(10, 10, &red);
  EXPECT_NE(Take().find("1 0 0 rg\nn\n10 832 41 -21 re\nf\n"), std::string::npos);
  // Lines and ellipses are drawn too.
  TKDNGraphicEllipse e;
  e.FWidth = 40;
  e.FHeight = 20;
  G->DrawF(0, 0, &e);
  out = Take();
  EXPECT_EQ(Count(out, " c\n"), 4) << out;
  EXPECT_NE(out.find("\nB\n"), std::string::npos);
  TKDNGraphicLine l;
  l.FWidth = 30;
  l.FHeight = 10;
  G->DrawF(5, 5, &l);
  EXPECT_NE(Take().find("5 837 m\n35 827 l\nS\n"), std::string::npos);
}

// An object the file places on the page stands whole wherever it is put, also past the area whose
// clip is open (a footer's text box below the footer), as on the screen; one in the line is
// clipped with its line.
TEST_F(PdfDeviceTest, AnObjectPlacedOnThePageIsNotClipped) {
  for (const bool inLine : {false, true}) {
    TKDNGraphicRectangle box;
    box.FWidth = 40;
    box.FHeight = 20;
    box.FFillColor = 0xFF0000;
    box.FStroked = false;
    box.FWrap = inLine ? agowInLine : agowInFront;
    G->BeginClip(0, 0, 100, 100);
    Take();
    G->DrawF(10, 90, &box);
    const std::string out = Take();
    const size_t drawn = out.find("10 752 41 -21 re\nf\n");
    ASSERT_NE(drawn, std::string::npos) << out;
    if (inLine) {
      EXPECT_EQ(out.find("Q\n"), std::string::npos) << out;
    } else {
      EXPECT_LT(out.find("Q\n"), drawn) << "the clip is lifted for it:\n" << out;
      EXPECT_NE(out.find("q\n0 742 100 100 re\nW\nn\n", drawn), std::string::npos) << "and set again after it:\n"
                                                                                   << out;
    }
    G->EndClip();
    Take();
  }
}

TEST_F(PdfDeviceTest, CroppedPictureShowsItsCentre) {
  TKDNPictures pictures;
  std::string png = test::ReadFileBytes(test::DataFile("images/rgb.png"));
  TBytesStream stream(TBytes(png.begin(), png.end()));
  auto *pict = static_cast<TKDNPictureBMP *>(pictures.AddPicture(&stream));
  ASSERT_NE(pict, nullptr);
  G->SetImageName(pict, Doc->CreateOrGetImage(pict->Bitmap()));
  TKDNGraphicPicture graphic(pict);
  graphic.FWidth = 80;
  graphic.FHeight = 40;
  graphic.FCropLeft = graphic.FCropRight = graphic.FCropTop = graphic.FCropBottom = 0.1;
  Take();
  G->DrawF(100, 100, &graphic);
  std::string out = Take();
  // The whole image is 100 x 50 so that its central 80 x 40 fill the box, clipped to the box.
  EXPECT_NE(out.find("100 702 80 40 re\nW\nn\n"), std::string::npos) << out;
  EXPECT_NE(out.find("100.000000 0.000000 0.000000 50.000000 90.000000 697.000000 cm\n/KDNImg0 Do\n"),
            std::string::npos)
      << out;
}

TEST_F(PdfDeviceTest, Hyperlinks) {
  G->SaveHyperlink(10, 10, 110, 30, u"http://example.org/a(b)\\c", true);
  G->SaveHyperlink(10, 40, 110, 60, u"chapter1", false);
  Doc->CreateBookMark(100, "chapter1");
  std::string file = Save(*Doc);
  EXPECT_NE(file.find("/URI(http://example.org/a\\(b\\)\\\\c)"), std::string::npos)
      << file.substr(file.find("/Annots"));
  EXPECT_NE(file.find("/S/URI"), std::string::npos);
  EXPECT_EQ(Count(file, "/BS <</W 0>>"), 2);
  ExpectValidPdf(file);
  // Encrypted: the address is not in clear text.
  TPdfDocument enc(false, 0, false, TPdfEncryption::New(elRC4_128, u"", u"owner", {}));
  enc.AddPage();
  TKDNGDIPDF g(enc.Canvas());
  g.SetSize(595, 842);
  g.SaveHyperlink(10, 10, 110, 30, u"http://example.org/secret", true);
  std::string efile = Save(enc);
  EXPECT_EQ(efile.find("example.org"), std::string::npos);
  ExpectValidPdf(efile);
}

// ---- Raster likeness

// A page of text, rules and graphic objects, drawn through the model's objects and the device's
// drawing calls alike on any device (coordinates in points).
void PaintFixture(TKDNGDI &G, int AVariant) {
  auto px = [&G](double v) { return G.PtToPixXF(v); };
  TKDNFontData d;
  d.FName = AVariant == 0 ? u"Arial" : u"Times New Roman";
  d.FSize = 24;
  d.FBold = AVariant == 1;
  d.FStrikeOut = AVariant == 3;
  G.SetFont(&d);
  G.SetFontColor(0);
  G.SetTextAlign(xhtaLeft, xvtaBaseline);
  G.TextOutF(px(20), px(40), AVariant == 2 ? u"Ωμέγα Жук" : u"Hello, world");
  G.SetPaintColor(0x000000);
  G.RectangleF(px(20), px(60), px(220), px(64));
  TKDNGraphicRectangle r;
  r.FWidth = 80;
  r.FHeight = 40;
  r.FFillColor = 0x3060C0;
  r.FStroked = false;
  G.DrawF(px(20), px(80), &r);
  TKDNGraphicEllipse e;
  e.FWidth = 60;
  e.FHeight = 40;
  e.FFillColor = 0xC03030;
  e.FStroked = false;
  G.DrawF(px(140), px(80), &e);
  G.SetPenColor(0);
  G.SetPenWidthF(2);
  G.LineF(px(20), px(140), px(220), px(140));
}

// The share of inked pixels of A with no pixel of like ink within one pixel in B.
double Mismatch(cairo_surface_t *A, cairo_surface_t *B) {
  int w = std::min(cairo_image_surface_get_width(A), cairo_image_surface_get_width(B));
  int h = std::min(cairo_image_surface_get_height(A), cairo_image_surface_get_height(B));
  auto ink = [](cairo_surface_t *S, int x, int y) {
    auto *row = reinterpret_cast<uint32_t *>(cairo_image_surface_get_data(S) + y * cairo_image_surface_get_stride(S));
    uint32_t p = row[x];
    int a = p >> 24, r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
    int lum = (r * 299 + g * 587 + b * 114) / 1000 + (255 - a);
    return 255 - std::min(lum, 255);
  };
  int inked = 0, bad = 0;
  for (int y = 1; y + 1 < h; ++y)
    for (int x = 1; x + 1 < w; ++x) {
      int ia = ink(A, x, y);
      if (ia < 60) continue;
      ++inked;
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; ++dy)
        for (int dx = -1; dx <= 1 && !found; ++dx) found = std::abs(ink(B, x + dx, y + dy) - ia) < 100;
      if (!found) ++bad;
    }
  return inked ? static_cast<double>(bad) / inked : 1;
}

TEST_F(PdfDeviceTest, PagesLookLikeTheRasterDevice) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftoppm"), "poppler-utils");
  // Variant 3 is struck through: the line is drawn on both devices.
  for (int variant = 0; variant < 4; ++variant) {
    SCOPED_TRACE(variant);
    TPdfDocument doc;
    doc.SetDefaultPageWidth(240);
    doc.SetDefaultPageHeight(160);
    doc.AddPage();
    TKDNGDIPDF pdf(doc.Canvas());
    pdf.SetSize(240, 160);
    PaintFixture(pdf, variant);
    std::string path = TempFile(Save(doc));
    std::string out;
    ASSERT_EQ(RunTool("pdftoppm -r 72 -png -singlefile '" + path + "' '" + path + "'", out), 0) << out;
    cairo_surface_t *fromPdf = cairo_image_surface_create_from_png((path + ".png").c_str());
    ASSERT_EQ(cairo_surface_status(fromPdf), CAIRO_STATUS_SUCCESS);
    cairo_surface_t *a = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 240, 160);
    cairo_t *cr = cairo_create(a);
    cairo_set_source_surface(cr, fromPdf, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(a);

    TKDNGDIWin raster;
    raster.SetZoom(0.75);  // 72 pixels per inch, as the PDF device
    raster.SetSize(240, 160);
    raster.DC()->FillRect(0, 0, 240, 160, 0xFFFFFF);
    ASSERT_EQ(raster.PixelsPerInchX(), 72);
    PaintFixture(raster, variant);
    cairo_surface_t *b = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char *>(raster.GetBitmap()),
                                                             CAIRO_FORMAT_ARGB32, 240, 160, raster.DC()->Stride());
    if (const char *dump = std::getenv("QUORVEL_PDF_DUMP")) {
      cairo_surface_write_to_png(a, (std::string(dump) + "/pdf" + std::to_string(variant) + ".png").c_str());
      cairo_surface_write_to_png(b, (std::string(dump) + "/raster" + std::to_string(variant) + ".png").c_str());
    }
    EXPECT_LT(Mismatch(a, b), 0.03);
    EXPECT_LT(Mismatch(b, a), 0.03);
    cairo_surface_destroy(b);
    cairo_surface_destroy(a);
    cairo_surface_destroy(fromPdf);
  }
}

}  // namespace
}  // namespace kdn

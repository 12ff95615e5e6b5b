// The replay of enhanced metafiles into PDF: records, mapping, clipping, text, damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "PDF/KDNPdfMetafile.h"
#include "PdfTestSupport.h"
#include "TestSupport.h"
#include "gdi/KDNDIBitmap.h"
#include "gdi/KDNEmfCanvas.h"
#include "gdi/KDNEmfReader.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"

namespace kdn {
namespace {

using namespace pdftest;

size_t Count(const std::string &S, const std::string &What) {
  size_t n = 0;
  for (size_t p = S.find(What); p != std::string::npos; p = S.find(What, p + 1)) ++n;
  return n;
}

class PdfMetafileTest : public PdfTest {
 protected:
  void SetUp() override {
    PdfTest::SetUp();
    Doc = std::make_unique<TPdfDocument>();
    Doc->AddPage();
    C = Doc->Canvas();
    Doc->PrinterPxPerInch() = {600, 600};
  }
  std::string Take() { return pdftest::TakeContents(*C); }
  // Replays with one logical unit to one point.
  std::string Replay(const TBytes &AEmf, TPdfCanvasRenderMetaFileTextPositioning APos = tpSetTextJustification,
                     TPdfCanvasRenderMetaFileTextClipping AClip = tcClipReference) {
    Take();
    C->RenderMetaFile(AEmf, 4.0f / 3, 0, 0, 0, APos, 99, 101, AClip);
    return Take();
  }
  std::string Replay(TKDNEmfCanvas &E, TPdfCanvasRenderMetaFileTextPositioning APos = tpSetTextJustification) {
    return Replay(E.Finish(), APos);
  }
  std::unique_ptr<TPdfDocument> Doc;
  TPdfCanvas *C = nullptr;
};

TEST_F(PdfMetafileTest, FiguresPensAndBrushes) {
  {
    // Nothing to paint with: nothing written, position kept.
    TKDNEmfCanvas e(200, 100);
    e.SelectObject(KDN_STOCK | KDN_NULL_PEN);
    e.Polyline({{1, 1}, {5, 5}});
    EXPECT_EQ(Replay(e), "q\nQ\n");
  }
  {
    // Every line-to outside a path is stroked on its own.
    TKDNEmfCanvas e(200, 100);
    e.MoveTo(0, 0);
    e.LineTo(10, 0);
    e.LineTo(10, 10);
    const std::string s = Replay(e);
    EXPECT_EQ(Count(s, " m\n"), 2u) << s;
    EXPECT_EQ(Count(s, " l\n"), 2u) << s;
    EXPECT_EQ(Count(s, "S\n"), 2u) << s;
    EXPECT_NE(s.find("0 842 m\n10 842 l\nS\n"), std::string::npos) << s;
  }
  {
    // A path bracket strokes once.
    TKDNEmfCanvas e(200, 100);
    e.MoveTo(0, 0);
    e.BeginPath();
    e.LineTo(10, 0);
    e.LineTo(10, 10);
    e.EndPath();
    e.StrokePath();
    const std::string s = Replay(e);
    EXPECT_NE(s.find("n\n0 842 m\n"), std::string::npos) << s;
    EXPECT_EQ(Count(s, " l\n"), 2u) << s;
    EXPECT_EQ(Count(s, "S\n"), 1u) << s;
    EXPECT_EQ(s.substr(s.size() - 6), "S\nn\nQ\n") << s;
  }
  {
    // Null pen and grey stock brush: filled, not stroked.
    TKDNEmfCanvas e(200, 100);
    e.SelectObject(KDN_STOCK | KDN_NULL_PEN);
    e.SelectObject(KDN_STOCK | KDN_GRAY_BRUSH);
    e.Rectangle({10, 10, 20, 30});
    const std::string s = Replay(e);
    EXPECT_NE(s.find("0.5 0.5 0.5 rg\n"), std::string::npos) << s;
    EXPECT_NE(s.find(" re\nf\n"), std::string::npos) << s;
    EXPECT_EQ(s.find("S\n"), std::string::npos) << s;
    EXPECT_EQ(s.find("B\n"), std::string::npos) << s;
  }
  {
    // Two figures of a poly-polygon, closed and filled even-odd.
    TKDNEmfCanvas e(200, 100);
    e.SelectObject(KDN_STOCK | KDN_NULL_PEN);
    e.SelectObject(KDN_STOCK | KDN_BLACK_BRUSH);
    e.PolyPolygon({{{0, 0}, {10, 0}, {10, 10}}, {{20, 20}, {30, 20}, {30, 30}}});
    const std::string s = Replay(e);
    EXPECT_EQ(Count(s, " m\n"), 2u) << s;
    EXPECT_EQ(Count(s, " l\n"), 6u) << s;
    EXPECT_EQ(Count(s, "f*\n"), 1u) << s;
  }
  {
    // A pen object: colour, width, dash.
    TKDNEmfCanvas e(200, 100);
    e.SelectObject(e.CreatePen(KDN_PS_DASH, 3, 0x0000FF));
    e.Ellipse({0, 0, 50, 50});
    const std::string s = Replay(e);
    EXPECT_NE(s.find("1 0 0 RG\n"), std::string::npos) << s;
    EXPECT_NE(s.find("[4 4 ] 0 d\n"), std::string::npos) << s;
    EXPECT_NE(s.find("3 w\n"), std::string::npos) << s;
    EXPECT_EQ(Count(s, " c\n"), 4u) << s;
  }
}

TEST_F(PdfMetafileTest, MappingModesAndWorldTransform) {
  TPdfEnum E(C);
  C->FDevScaleX = C->FDevScaleY = 1;
  C->FPrinterPxPerInch = {600, 600};
  E.State().MapMode = 2;
  E.State().WindowExt = {254, 254};
  E.ScaleMatrix(nullptr, 0);
  EXPECT_FLOAT_EQ(C->FFactorX, 600.0f / 2540);
  EXPECT_FLOAT_EQ(C->FFactorY, 600.0f / 2540);
  // Zero extents never divide.
  E.State().MapMode = 8;
  E.State().WindowExt = {0, 0};
  E.State().ViewportExt = {0, 0};
  E.ScaleMatrix(nullptr, 0);
  EXPECT_FLOAT_EQ(C->FFactorX, 1);
  EXPECT_TRUE(std::isfinite(C->I2X(5)));
  // A scale, then a reset by mode 1.
  TPdfXForm scale{2, 0, 0, 3, 10, 20};
  E.ScaleMatrix(&scale, 4);
  EXPECT_FLOAT_EQ(C->FWorldFactorX, 2);
  EXPECT_FLOAT_EQ(C->FWorldOffsetY, 20);
  // A transform that is not a number is not applied.
  const TPdfXForm nan{std::nanf(""), 0, 0, 1, 0, 0};
  E.ScaleMatrix(&nan, 4);
  EXPECT_FLOAT_EQ(C->FWorldFactorX, 2);
  EXPECT_FLOAT_EQ(E.State().World.eM11, 2);
  E.ScaleMatrix(&scale, 1);
  EXPECT_FLOAT_EQ(E.State().World.eM11, 1);
  EXPECT_FLOAT_EQ(E.State().World.eDx, 0);
  EXPECT_FLOAT_EQ(C->FWorldFactorX, 1);
}

TEST_F(PdfMetafileTest, SavedStatesAreBounded) {
  TPdfEnum E(C);
  // A restore at level 0 does nothing.
  E.RestoreDC();
  EXPECT_EQ(E.Level(), 0);
  E.State().TextColor = 7;
  for (int i = 0; i < 40; ++i) E.SaveDC();
  EXPECT_EQ(E.Level(), 31);
  E.State().TextColor = 9;
  for (int i = 0; i < 40; ++i) E.RestoreDC();
  EXPECT_EQ(E.Level(), 0);
  EXPECT_EQ(E.State().TextColor, 7);
  // Through the records too.
  TKDNEmfCanvas e(200, 100);
  for (int i = 0; i < 40; ++i) e.SaveDC();
  for (int i = 0; i < 45; ++i) e.RestoreDC();
  e.Rectangle({0, 0, 10, 10});
  EXPECT_NE(Replay(e).find(" re\n"), std::string::npos);
}

// A restore names how far back it goes, as the screen player reads it: the pen of that state draws.
TEST_F(PdfMetafileTest, RestoreGoesBackAsFarAsItSays) {
  struct Case {
    int32_t Restore;
    const char *Stroke;  // the colour the rectangle after it is stroked with
  } cases[] = {
      {-1, "0 0 1 RG\n"},  // back to the blue pen's state
      {-2, "1 0 0 RG\n"},  // two back: the red pen's
      {-9, "1 0 0 RG\n"},  // further than saved: the first state
      {1, "1 0 0 RG\n"},   // the state the first save kept
      {2, "0 0 1 RG\n"},   // the state the second save kept
  };
  for (const Case &c : cases) {
    TKDNEmfCanvas e(200, 100);
    e.SelectObject(e.CreatePen(KDN_PS_SOLID, 1, 0x0000FF));  // red
    e.SaveDC();
    e.SelectObject(e.CreatePen(KDN_PS_SOLID, 1, 0xFF0000));  // blue
    e.SaveDC();
    e.SelectObject(e.CreatePen(KDN_PS_SOLID, 1, 0x00FF00));  // green
    e.RestoreDC(c.Restore);
    e.Rectangle({10, 10, 20, 20});
    const std::string s = Replay(e);
    const size_t rect = s.find(" re\n");
    ASSERT_NE(rect, std::string::npos) << s;
    const size_t colour = s.rfind(" RG\n", rect);
    ASSERT_NE(colour, std::string::npos) << s;
    EXPECT_EQ(s.substr(s.rfind('\n', colour) + 1, colour + 4 - s.rfind('\n', colour) - 1), c.Stroke)
        << c.Restore << "\n"
        << s;
  }
}

TEST_F(PdfMetafileTest, ArcsAndZeroRadius) {
  TKDNEmfCanvas e(200, 100);
  e.SetArcDirection(2);
  e.Arc({0, 0, 101, 101}, {100, 50}, {50, 100});
  e.Pie({0, 0, 1, 50}, {1, 0}, {0, 1});
  e.SelectObject(KDN_STOCK | KDN_GRAY_BRUSH);
  e.Chord({0, 0, 101, 51}, {100, 25}, {0, 25});
  const std::string s = Replay(e);
  // The quarter arc: a move, curves, a stroke; the empty pie draws no curve; the chord fills.
  EXPECT_NE(s.find("100 792 m\n"), std::string::npos) << s;
  EXPECT_GE(Count(s, " c\n"), 3u) << s;
  EXPECT_NE(s.find("B\n"), std::string::npos) << s;
}

// A record of the recorder, changed afterwards.
TBytes WithTextRecord(const String &AText, std::vector<int32_t> AAdv, int32_t AX = 10, int32_t AY = 10) {
  TKDNEmfCanvas e(400, 200);
  TKDNLogFont f;
  f.Height = -20;
  f.FaceName = u"Liberation Sans";
  e.SelectObject(e.CreateFont(f));
  e.SetTextAlign(0);
  e.TextOut(AX, AY, 0, nullptr, AText, AAdv);
  return e.Finish();
}

void SetU32(TBytes &B, size_t At, uint32_t V) {
  for (int i = 0; i < 4; ++i) B[At + size_t(i)] = uint8_t(V >> (8 * i));
}

// The offset of the first record of a type.
size_t RecordAt(const TBytes &B, uint32_t AType) {
  TKDNEmfReader r(B.data(), B.size());
  TKDNEmfRecord rec;
  while (r.Next(rec))
    if (rec.Type == AType) return rec.Offset;
  return 0;
}

TEST_F(PdfMetafileTest, TextFitting) {
  // The measured width of the text, in points = logical units here.
  C->SetFont("Liberation Sans", 20, {});
  const String text = u"ab c d";
  const int m = static_cast<int>(RoundHalfAway(C->UnicodeTextWidth(text)));
  Take();
  std::vector<int32_t> adv(text.size(), 0);
  auto spread = [&](int total) {
    for (size_t i = 0; i < adv.size(); ++i) adv[i] = total / int(adv.size());
    adv.back() += total - adv[0] * int(adv.size());
  };
  // Six units more over two blanks: word spacing of 3, set back afterwards.
  spread(m + 6);
  std::string s = Replay(WithTextRecord(text, adv));
  EXPECT_NE(s.find("3 Tw\n"), std::string::npos) << s;
  EXPECT_NE(s.find("0 Tw\n"), std::string::npos) << s;
  EXPECT_NE(s.find("BT\n"), std::string::npos) << s;
  // Without blanks: scaling, within the band nothing.
  const String word = u"abcdefghij";
  C->SetFont("Liberation Sans", 20, {});
  const double mw = RoundHalfAway(C->UnicodeTextWidth(word));
  Take();
  adv.assign(word.size(), 0);
  spread(static_cast<int>(mw + std::floor(mw / 100)));
  s = Replay(WithTextRecord(word, adv), tpKerningFromAveragePosition);
  EXPECT_EQ(s.find("Tz\n"), std::string::npos) << s;
  spread(static_cast<int>(RoundHalfAway(mw * 1.05)));
  s = Replay(WithTextRecord(word, adv), tpKerningFromAveragePosition);
  const size_t tz = s.find(" Tz\n");
  ASSERT_NE(tz, std::string::npos) << s;
  EXPECT_NEAR(std::stod(s.substr(s.rfind('\n', tz) + 1)), 105, 0.6) << s;
  EXPECT_NE(s.find("100 Tz\n"), std::string::npos) << s;
  // No advances: nothing fitted.
  s = Replay(WithTextRecord(text, {}));
  EXPECT_EQ(s.find("Tw\n"), std::string::npos) << s;
  EXPECT_EQ(s.find("Tz\n"), std::string::npos) << s;
  EXPECT_NE(s.find("Tj\n"), std::string::npos) << s;
}

TEST_F(PdfMetafileTest, TextAlignmentBackgroundAndEightBitText) {
  TKDNEmfCanvas e(400, 200);
  TKDNLogFont f;
  f.Height = -20;
  f.FaceName = u"Liberation Sans";
  e.SelectObject(e.CreateFont(f));
  e.SetTextAlign(KDN_TA_BOTTOM);
  e.SelectObject(KDN_STOCK | KDN_WHITE_BRUSH);
  e.TextOut(10, 100, KDN_ETO_OPAQUE, nullptr, u"x", {});
  const std::string s = Replay(e);
  // Baseline |descent| above the reference point: y = 100 - descent (about 4.2 of 20).
  const size_t td = s.find(" Td\n");
  ASSERT_NE(td, std::string::npos) << s;
  const size_t sp = s.rfind(' ', td - 1);
  const double y = std::stod(s.substr(sp + 1, td - sp - 1));
  EXPECT_GT(y, 842 - 100 + 3);
  EXPECT_LT(y, 842 - 100 + 6);
  // A white opaque background is not painted.
  EXPECT_EQ(s.find(" re\nf\n"), std::string::npos) << s;

  // The 8-bit record, read within its bytes in the system code page.
  TBytes b = WithTextRecord(u"AB", {});
  const size_t at = RecordAt(b, EMR_EXTTEXTOUTW);
  SetU32(b, at, EMR_EXTTEXTOUTA);
  const std::string t = Replay(b);
  EXPECT_NE(t.find("Tj\n"), std::string::npos) << t;
}

TEST_F(PdfMetafileTest, DamagedRecordsEndTheReplayWithAClearError) {
  const TBytes good = WithTextRecord(u"Hello", {1, 2, 3, 4, 5});
  const size_t text = RecordAt(good, EMR_EXTTEXTOUTW);
  struct Case {
    const char *name;
    size_t at;
    uint32_t value;
  } cases[] = {
      {"character count beyond the record", text + 44, 100000},
      {"string offset beyond the record", text + 48, 0xFFFFFFF0u},
      {"advances beyond the record", text + 72, 4096},
      {"record size beyond the file", text + 4, 0x10000},
      {"record size not a multiple of four", text + 4, 77},
      {"record size below eight", text + 4, 4},
  };
  for (const Case &k : cases) {
    TBytes b = good;
    SetU32(b, k.at, k.value);
    Take();
    try {
      C->RenderMetaFile(b, 1, 0, 0, 0, tpSetTextJustification, 99, 101, tcClipReference);
      ADD_FAILURE() << k.name << ": no error";
    } catch (const EKDNEmfError &e) {
      EXPECT_NE(std::string(e.what()).find("Bad metafile record"), std::string::npos) << e.what();
    }
    const std::string s = Take();
    EXPECT_EQ(s.substr(0, 2), "q\n") << k.name;
    EXPECT_EQ(s.substr(s.size() - 2), "Q\n") << k.name;
  }
  // Points and figure counts beyond their record.
  TKDNEmfCanvas e(100, 100);
  e.PolyPolygon({{{0, 0}, {1, 1}, {2, 0}}});
  TBytes b = e.Finish();
  const size_t pp = RecordAt(b, EMR_POLYPOLYGON);
  for (auto [off, v] : {std::pair<size_t, uint32_t>{24, 0x40000000u}, {28, 0x40000000u}, {32, 50}}) {
    TBytes d = b;
    SetU32(d, pp + off, v);
    EXPECT_THROW(C->RenderMetaFile(d, 1, 0, 0, 0, tpSetTextJustification, 99, 101, tcClipReference), EKDNEmfError)
        << off;
  }
  // Bitmap information and bits beyond their record, and bits that do not make the picture.
  TKDNEmfCanvas bm(100, 100);
  TKDNDIBitmap pixels(2, 2, pf24bit);
  bm.DrawBitmap({0, 0, 10, 10}, pixels);
  const TBytes withBitmap = bm.Finish();
  const size_t sd = RecordAt(withBitmap, EMR_STRETCHDIBITS);
  for (auto [off, v] :
       {std::pair<size_t, uint32_t>{48, 0x7FFFFFF0u}, {52, 4096}, {56, 0xFFFFFFFCu}, {60, 4096}, {80 + 4, 0x10000}}) {
    TBytes d = withBitmap;
    SetU32(d, sd + off, v);
    EXPECT_THROW(C->RenderMetaFile(d, 1, 0, 0, 0, tpSetTextJustification, 99, 101, tcClipReference), EKDNEmfError)
        << off;
  }
  // Not an EMF at all.
  EXPECT_THROW(C->RenderMetaFile(TBytes(10, 1), 1, 0, 0, 0, tpSetTextJustification, 99, 101, tcClipReference),
               EKDNEmfError);
  // Handles outside the table are ignored.
  TKDNEmfCanvas h(100, 100);
  h.SelectObject(77);
  h.DeleteObject(99);
  h.Rectangle({0, 0, 5, 5});
  EXPECT_NE(Replay(h).find(" re\n"), std::string::npos);
}

TEST_F(PdfMetafileTest, OtherRecords) {
  TKDNEmfCanvas e(200, 100);
  // A pixel: a tiny square in its colour, then the pen's colour again.
  e.RawRecord(EMR_SETPIXELV, test::RecordBody({5, 6, 0x00FF00}));
  // Poly-draw: move, line, Bezier with the close bit.
  e.RawRecord(EMR_POLYDRAW, [] {
    TBytes b = test::RecordBody({0, 0, 0, 0, 5, 0, 0, 10, 0, 10, 10, 20, 10, 20, 20});
    for (uint8_t t : {6, 2, 4, 4, 5}) b.push_back(t);
    return b;
  }());
  // A gradient rectangle: one colour, the first vertex's (green here).
  e.RawRecord(EMR_GRADIENTFILL,
              test::RecordBody({0, 0, 0, 0, 2, 1, 0, 10, 10, 0xFF000000u, 0, 30, 30, 0x00FF0000, 0, 0, 1}));
  // A pattern copy without bitmap fills its rectangle with the brush.
  e.SelectObject(KDN_STOCK | KDN_BLACK_BRUSH);
  e.RawRecord(EMR_BITBLT, test::RecordBody({0, 0, 0,          0, 40, 40, 10, 10, 0xF00021, 0, 0, 0x3F800000,
                                            0, 0, 0x3F800000, 0, 0,  0,  0,  0,  0,        0, 0}));
  e.RawRecord(EMR_SETMITERLIMIT, test::RecordBody({0x40800000}));
  const std::string s = Replay(e);
  EXPECT_NE(s.find("0 1 0 RG\n5 836 0 0 re\nS\n"), std::string::npos) << s;
  EXPECT_NE(s.find("0 842 m\n10 842 l\n10 832 20 832 20 822 c\n0 842 l\n"), std::string::npos) << s;
  EXPECT_NE(s.find("0 1 0 rg\n10 832 m\n10 812 l\n30 812 l\n30 832 l\nh\nf\n"), std::string::npos) << s;
  EXPECT_NE(s.find("n\n0 0 0 rg\n40 793 9 9 re\nf\n"), std::string::npos) << s;
  EXPECT_NE(s.find("4 M\n"), std::string::npos) << s;
}

TEST_F(PdfMetafileTest, TextClipLinesRotationAndExactPositions) {
  TKDNEmfCanvas e(400, 200);
  TKDNLogFont f;
  f.Height = -20;
  f.FaceName = u"Liberation Sans";
  f.Underline = true;
  e.SelectObject(e.CreateFont(f));
  // Clipped to its rectangle without the clip option.
  const TKDNRectI rect{10, 10, 110, 40};
  e.TextOut(10, 10, 0, &rect, u"ab", {});
  const std::string s = Replay(e);
  EXPECT_NE(s.find("q\nn\n10 803 99 29 re\nh\nW\nn\n"), std::string::npos) << s;
  // The underline: a stroked line after the text, and the clip ends.
  const size_t et = s.find("ET\n");
  ASSERT_NE(et, std::string::npos);
  EXPECT_NE(s.find(" l\nS\n", et), std::string::npos) << s;
  EXPECT_NE(s.find("Q\n", et), std::string::npos) << s;

  // A rotated font: a text matrix.
  TKDNEmfCanvas r(400, 200);
  f.Underline = false;
  f.Escapement = 900;
  r.SelectObject(r.CreateFont(f));
  r.TextOut(50, 100, 0, nullptr, u"up", {});
  const std::string t = Replay(r);
  EXPECT_NE(t.find("0 1 -1 0 "), std::string::npos) << t;
  EXPECT_NE(t.find(" Tm\n"), std::string::npos) << t;

  // Exact positions: one character at a time at its advance.
  TKDNEmfCanvas x(400, 200);
  f.Escapement = 0;
  x.SelectObject(x.CreateFont(f));
  x.TextOut(10, 10, 0, nullptr, u"abc", {30, 30, 30});
  const std::string u = Replay(x, tpExactTextCharacterPositining);
  EXPECT_EQ(Count(u, "BT\n"), 3u) << u;
  EXPECT_NE(u.find("ET\nBT\n40 "), std::string::npos) << u;
  EXPECT_NE(u.find("ET\nBT\n70 "), std::string::npos) << u;
}

TEST_F(PdfMetafileTest, ClipRegionsAndMetaRegion) {
  TPdfEnum E(C);
  C->FPageHeightI = 842;
  E.InitMetaRgn({0, 0, 101, 101});
  EXPECT_FLOAT_EQ(E.GetClipRect().Width, 100);
  // Only the copy mode acts: the clip box becomes the meta box and is in force.
  E.ExtSelectClipRgn(2);
  EXPECT_TRUE(E.DC().ClipRgnNull);
  E.ExtSelectClipRgn(5);
  EXPECT_FALSE(E.DC().ClipRgnNull);
  E.DC().ClipRgn = TPdfEnum::IntersectClipRect(C->BoxI({50, 50, 201, 201}, true), E.DC().ClipRgn);
  EXPECT_FLOAT_EQ(E.GetClipRect().Width, 50);
  // The meta region narrows to the clip; the clip is dropped.
  E.SetMetaRgn();
  EXPECT_TRUE(E.DC().ClipRgnNull);
  EXPECT_FLOAT_EQ(E.GetClipRect().Left, 50);
  EXPECT_FLOAT_EQ(E.GetClipRect().Width, 50);
  // An empty clip rectangle leaves the current one.
  const TPdfBox cur{1, 2, 3, 4};
  EXPECT_FLOAT_EQ(TPdfEnum::IntersectClipRect(TPdfBox{}, cur).Height, 4);
  // Disjoint boxes give nothing, not a negative size.
  EXPECT_FLOAT_EQ(TPdfEnum::IntersectClipRect({0, 0, 5, 5}, {10, 10, 5, 5}).Width, 0);
}

}  // namespace
}  // namespace kdn

// The record interpreter both metafile players draw through: recorded pictures are replayed into
// a back end that writes down every call, and what it was handed is compared with what the
// picture was made of.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "gdi/KDNDIBitmap.h"
#include "gdi/KDNEmfCanvas.h"
#include "gdi/KDNEmfInterpreter.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

std::string P(TKDNPointI p) {
  return std::to_string(p.X) + "," + std::to_string(p.Y);
}

std::string R(const TKDNRectI &r) {
  return P({r.Left, r.Top}) + "-" + P({r.Right, r.Bottom});
}

std::string Pts(const TKDNEmfPoints &p) {
  std::string s;
  for (uint32_t i = 0; i < p.Count(); ++i) s += (i ? " " : "") + P(p[i]);
  return s;
}

// Writes down each call with what it needs, and the current position when it came.
class TRecorder : public TKDNEmfBackEnd {
 public:
  std::vector<std::string> Calls;
  // The interpreter takes this object as its back end and calls the overrides below, which in turn
  // read the state in force from it.
  TKDNEmfInterpreter I{*this};
  // When false, a clip region is noted by its mode alone and its rectangles are never asked for,
  // so damage in them goes unnoticed.
  bool ReadRegions = true;

  // The reader works on the caller's bytes, so they have to last until the replay returns. A
  // temporary from Finish() does, as it lives to the end of the calling statement.
  void Play(const TBytes &AEmf) {
    TKDNEmfReader r(AEmf.data(), AEmf.size());
    I.Play(r);
  }
  // The position is the interpreter's at the moment of the call. A line's call comes before the
  // position moves, so a line from 10,20 to 30,40 is noted as "lineto 30,40 @10,20"; a move's call
  // comes after.
  void Put(const std::string &S) { Calls.push_back(S + " @" + P(I.State().Position)); }
  // The calls that start with APrefix.
  std::vector<std::string> Only(const std::string &APrefix) const {
    std::vector<std::string> out;
    for (const std::string &c : Calls)
      if (c.rfind(APrefix, 0) == 0) out.push_back(c);
    return out;
  }

  void Header(const TKDNEmfReader &AReader) override { Put("header " + std::to_string(AReader.Handles())); }
  void MappingChanged() override { Put("mapping"); }
  void Saved() override { Put("saved " + std::to_string(I.Saved())); }
  void Restored(int ALevels) override { Put("restored " + std::to_string(ALevels)); }
  // Called once the new selection is in force: APrevious holds the old one and the state the new,
  // so a pen can show both colours, as in "pen 0>255". The stock flag is masked off the handle,
  // which leaves small numbers for stock objects.
  void Selected(TKDNEmfObject::TKind AKind, uint32_t AHandle, const TKDNEmfSelection &APrevious) override {
    const TKDNEmfSelection &now = I.State().Sel;
    std::string s = "selected " + std::to_string(AKind) + " " + std::to_string(AHandle & ~KDN_STOCK);
    if (AKind == TKDNEmfObject::okPen)
      s += " pen " + std::to_string(APrevious.Pen.Color) + ">" + std::to_string(now.Pen.Color) +
           (now.Pen.Null ? " null" : "") + " w" + std::to_string(int(now.Pen.Width));
    if (AKind == TKDNEmfObject::okBrush)
      s += " brush " + std::to_string(now.Brush.Color) + (now.Brush.Null ? " null" : "");
    if (AKind == TKDNEmfObject::okFont)
      s += " font " + StringToUTF8(now.Font.FaceName) + " " + std::to_string(now.Font.Height);
    Put(s);
  }
  void Poly(TKDNEmfPolyKind AKind, const TKDNEmfPoints &p) override {
    // Indexed by the kind's numeric value, so the names must stay in the enumeration's order.
    static const char *kNames[] = {"polygon", "polyline", "polybezier", "polylineto", "polybezierto"};
    Put(std::string(kNames[AKind]) + " " + Pts(p));
  }
  // The points of all figures come in one run, and the counts say where each ends: "3/4/" means
  // the first three points, then the next four.
  void PolyPoly(bool APolygon, const std::vector<uint32_t> &ACounts, const TKDNEmfPoints &p) override {
    std::string n;
    for (uint32_t c : ACounts) n += std::to_string(c) + "/";
    Put(std::string(APolygon ? "polypolygon " : "polypolyline ") + n + " " + Pts(p));
  }
  void PolyDraw(const TKDNEmfPoints &p, const uint8_t *ATypes) override {
    std::string t;
    for (uint32_t i = 0; i < p.Count(); ++i) t += std::to_string(ATypes[i]);
    Put("polydraw " + Pts(p) + " " + t);
  }
  void MoveTo(TKDNPointI p) override { Put("moveto " + P(p)); }
  void LineTo(TKDNPointI p) override { Put("lineto " + P(p)); }
  void Rectangle(const TKDNRectI &r) override { Put("rectangle " + R(r)); }
  void Ellipse(const TKDNRectI &r) override { Put("ellipse " + R(r)); }
  void RoundRect(const TKDNRectI &r, int32_t w, int32_t h) override {
    Put("roundrect " + R(r) + " " + std::to_string(w) + "x" + std::to_string(h));
  }
  // The box and the two points come with the call, but the drawing direction is part of the state
  // and has to be read there.
  void Arc(TKDNEmfArcKind AKind, const TKDNRectI &r, TKDNPointI a, TKDNPointI b) override {
    static const char *kNames[] = {"arc", "arcto", "chord", "pie"};
    Put(std::string(kNames[AKind]) + " " + R(r) + " " + P(a) + " " + P(b) + " dir" +
        std::to_string(I.State().ArcDirection));
  }
  void SetPixel(TKDNPointI p, TKDNColorRef c) override { Put("pixel " + P(p) + " " + std::to_string(c)); }
  void MiterLimit(float v) override { Put("miter " + std::to_string(int(v))); }
  void BeginPath() override { Put("beginpath"); }
  // "open" shows that the interpreter still counts the path as open while this call runs, and
  // closes it only afterwards.
  void EndPath() override { Put(std::string("endpath") + (I.InPath() ? " open" : "")); }
  void CloseFigure() override { Put("closefigure"); }
  void AbortPath() override { Put("abortpath"); }
  void DrawPath(TKDNEmfPathOp AOp) override { Put("drawpath " + std::to_string(AOp)); }
  void SelectClipPath(int32_t AMode) override { Put("clippath " + std::to_string(AMode)); }
  void IntersectClipRect(const TKDNRectI &r) override { Put("intersect " + R(r)); }
  void ExcludeClipRect(const TKDNRectI &r) override { Put("exclude " + R(r)); }
  void SelectClipRegion(int32_t AMode, const TKDNEmfRegion &ARegion) override {
    std::string s = "clipregion " + std::to_string(AMode);
    // Asking for the rectangles is what reads the region's data, so a damaged region raises here
    // and not before the call.
    if (ReadRegions && ARegion.Present())
      for (const TKDNRectI &r : ARegion.Rects()) s += " " + R(r);
    Put(s);
  }
  void SetMetaRegion() override { Put("metaregion"); }
  void FillRegion(const TKDNEmfBrush &ABrush, const TKDNEmfRegion &ARegion) override {
    std::string s = "fillregion " + std::to_string(ABrush.Color);
    for (const TKDNRectI &r : ARegion.Rects()) s += " " + R(r);
    Put(s);
  }
  void Text(const TKDNEmfText &T) override {
    std::string s = "text " + StringToUTF8(T.Text) + " at " + P(T.Ref) + " opt" + std::to_string(T.Options) + " box " +
                    R(T.Rect) + " align" + std::to_string(I.State().TextAlign);
    if (T.HasAdvances())
      for (int32_t a : T.Advances()) s += " " + std::to_string(a);
    Put(s);
  }
  // The boxes are printed through R, but their second pair is a width and height, not a right and
  // bottom edge.
  void Blit(const TKDNEmfBlit &B) override {
    std::string s = "blit " + std::to_string(B.Type) + " " + R({B.X, B.Y, B.Cx, B.Cy}) + " src " +
                    R({B.SrcX, B.SrcY, B.SrcCx, B.SrcCy});
    // Only a blit that carries a bitmap is decoded; the decoded size at the end of the line shows
    // that its data could be read.
    if (B.HasBitmap()) {
      const TKDNRasterImage img = B.Decode();
      s += " " + std::to_string(img.Width) + "x" + std::to_string(img.Height);
    }
    Put(s);
  }
  void Gradient(const TKDNEmfGradient &G) override {
    std::string s = "gradient " + std::to_string(G.Mode());
    // Mode 2 has three vertices to an item, a triangle; the other modes have two. Colours are 16
    // bits a channel, so the high byte is shown: 0x1200 becomes 18.
    for (uint32_t t = 0; t < G.Items(); ++t)
      for (int k = 0; k < (G.Mode() == 2 ? 3 : 2); ++k) {
        const TKDNEmfGradient::TVertex v = G.Vertex(t, k);
        s += " " + P({v.X, v.Y}) + ":" + std::to_string(v.R >> 8);
      }
    Put(s);
  }
  void Comment(const uint8_t *AData, size_t ASize) override {
    Put("comment " + std::string(reinterpret_cast<const char *>(AData), ASize));
  }
};

// The whole list of calls is compared, so a missing, extra or reordered call fails as surely as a
// wrong coordinate.
TEST(EmfInterpreter, FiguresReachTheBackEndAsRecorded) {
  TKDNEmfCanvas e(200, 100);
  e.Polyline({{1, 2}, {3, 4}});
  e.Polygon({{5, 6}, {7, 8}, {9, 10}});
  e.PolyPolygon({{{0, 0}, {10, 0}, {10, 10}}, {{20, 20}, {30, 20}, {25, 30}, {21, 29}}});
  e.PolyBezier({{0, 0}, {1, 1}, {2, 2}, {3, 3}});
  e.Rectangle({1, 2, 30, 40});
  e.Ellipse({-5, -6, 7, 8});
  e.RoundRect({0, 0, 50, 40}, 10, 8);
  // Setting the direction makes no call of its own; it shows only as "dir2" on the arc, chord and
  // pie that follow.
  e.SetArcDirection(2);
  e.Arc({0, 0, 100, 100}, {100, 50}, {50, 0});
  e.Chord({0, 0, 10, 10}, {1, 1}, {2, 2});
  e.Pie({0, 0, 10, 10}, {3, 3}, {4, 4});
  e.RawRecord(EMR_SETPIXELV, test::RecordBody({12, 13, 0xFF00FF}));
  // A miter limit below one means nothing.
  e.RawRecord(EMR_SETMITERLIMIT, test::RecordBody({0x40800000 /* 4.0f */}));
  e.RawRecord(EMR_SETMITERLIMIT, test::RecordBody({0x3F000000 /* 0.5f */}));
  TRecorder rec;
  rec.Play(e.Finish());
  // The header's 1 is the handle count of a picture that creates no objects. The position stays
  // 0,0 throughout, as none of these figures moves it.
  const std::vector<std::string> want{
      "header 1 @0,0",
      "polyline 1,2 3,4 @0,0",
      "polygon 5,6 7,8 9,10 @0,0",
      "polypolygon 3/4/ 0,0 10,0 10,10 20,20 30,20 25,30 21,29 @0,0",
      "polybezier 0,0 1,1 2,2 3,3 @0,0",
      "rectangle 1,2-30,40 @0,0",
      "ellipse -5,-6-7,8 @0,0",
      "roundrect 0,0-50,40 10x8 @0,0",
      "arc 0,0-100,100 100,50 50,0 dir2 @0,0",
      "chord 0,0-10,10 1,1 2,2 dir2 @0,0",
      "pie 0,0-10,10 3,3 4,4 dir2 @0,0",
      "pixel 12,13 16711935 @0,0",
      "miter 4 @0,0",
  };
  EXPECT_EQ(rec.Calls, want);
}

// Only the records that draw from the current position move it; a saved state keeps it.
TEST(EmfInterpreter, CurrentPositionMovesOnlyWithTheToRecords) {
  TKDNEmfCanvas e(200, 100);
  e.MoveTo(10, 20);
  e.Polyline({{1, 1}, {2, 2}});
  e.Polygon({{3, 3}, {4, 4}, {5, 5}});
  e.PolyBezier({{6, 6}, {7, 7}, {8, 8}, {9, 9}});
  e.PolyPolygon({{{0, 0}, {1, 0}, {1, 1}}});
  e.LineTo(30, 40);
  e.SaveDC();
  // Four words of bounds, a count of 2, then the points 50,51 and 52,53. The last becomes the
  // current position, which the next call shows.
  e.RawRecord(EMR_POLYLINETO, test::RecordBody({0, 0, 0, 0, 2, 50, 51, 52, 53}));
  // The 16-bit form packs a point into one word, x in the low half and y in the high: 1 | (2 <<
  // 16) is 1,2.
  e.RawRecord(EMR_POLYBEZIERTO16, test::RecordBody({0, 0, 0, 0, 3, 1 | (2 << 16), 3 | (4 << 16), 60 | (61 << 16)}));
  // Goes back one save, which returns the position from 60,61 to the 30,40 it had when saved. The
  // mapping is announced again after it.
  e.RestoreDC(-1);
  // The point types are single bytes after the points, so 6 and 2 share one word and are printed
  // as "62".
  e.RawRecord(EMR_POLYDRAW, test::RecordBody({0, 0, 0, 0, 2, 70, 71, 72, 73, 6 | (2 << 8)}));
  TRecorder rec;
  rec.Play(e.Finish());
  const std::vector<std::string> want{
      "header 1 @0,0",
      "moveto 10,20 @10,20",
      "polyline 1,1 2,2 @10,20",
      "polygon 3,3 4,4 5,5 @10,20",
      "polybezier 6,6 7,7 8,8 9,9 @10,20",
      "polypolygon 3/ 0,0 1,0 1,1 @10,20",
      "lineto 30,40 @10,20",
      "saved 1 @30,40",
      "polylineto 50,51 52,53 @30,40",
      "polybezierto 1,2 3,4 60,61 @52,53",
      "restored 1 @30,40",
      "mapping @30,40",
      "polydraw 70,71 72,73 62 @30,40",
  };
  EXPECT_EQ(rec.Calls, want);
  // No call follows the last record, so the position it leaves has to be read from the state
  // itself.
  EXPECT_EQ(P(rec.I.State().Position), "72,73");
}

TEST(EmfInterpreter, StatesTransformsAndSelections) {
  TKDNEmfCanvas e(200, 100);
  // Handles are given out in order from 1, so the pen, brush and font appear below as 1, 2 and 3.
  const uint32_t pen = e.CreatePen(KDN_PS_SOLID, 3, 0x0000FF);
  const uint32_t brush = e.CreateBrush(KDN_BS_SOLID, 0x00FF00);
  TKDNLogFont f;
  f.Height = -17;
  f.FaceName = u"Liberation Serif";
  const uint32_t font = e.CreateFont(f);
  e.SelectObject(pen);
  e.SelectObject(brush);
  e.SelectObject(font);
  e.SelectObject(KDN_STOCK | KDN_NULL_PEN);
  e.SelectObject(KDN_STOCK | KDN_BLACK_BRUSH);
  e.SelectObject(200);  // no such object: nothing selected
  e.DeleteObject(pen);
  e.SelectObject(pen);  // deleted: nothing selected
  e.SetMapMode(8);
  e.SetWindowExt(200, -100);
  // Worked through for x: the shift by 5 comes first, giving 2(x + 5) + 10 = 2x + 20, and halving
  // that gives x + 10. For y, 3y + 20 halves to 1.5y + 10. These are the scales and offsets
  // checked below.
  e.SetWorldTransform({2, 0, 0, 3, 10, 20});
  e.ModifyWorldTransform({1, 0, 0, 1, 5, 0}, 2);        // before the one in force
  e.ModifyWorldTransform({0.5f, 0, 0, 0.5f, 0, 0}, 3);  // after it
  e.SetWorldTransform({std::nanf(""), 0, 0, 1, 0, 0});  // not applied
  e.SetWorldTransform({1e9f, 0, 0, 1, 0, 0});           // not applied either
  for (int i = 0; i < 40; ++i) e.SaveDC();
  // A positive argument names a save by its number, a negative one counts back from the latest. 31
  // saves are held, so going to the third drops 29 and leaves 2, which the next restore uses up.
  e.RestoreDC(3);
  e.RestoreDC(-100);
  TRecorder rec;
  rec.Play(e.Finish());
  const TKDNEmfState &s = rec.I.State();
  EXPECT_EQ(rec.I.Saved(), 0);
  EXPECT_EQ(s.MapMode, 8);
  EXPECT_EQ(P(s.WindowExt), "200,-100");
  EXPECT_FLOAT_EQ(s.World.eM11, 1);
  EXPECT_FLOAT_EQ(s.World.eM22, 1.5f);
  EXPECT_FLOAT_EQ(s.World.eDx, 10);
  EXPECT_FLOAT_EQ(s.World.eDy, 10);
  // The unknown handle 200 and the deleted pen leave no line here. Selecting the stock null pen
  // keeps the colour at 255 but sets the width to 0.
  const std::vector<std::string> selected{
      "selected 1 1 pen 0>255 w3 @0,0",
      "selected 2 2 brush 65280 @0,0",
      "selected 3 3 font Liberation Serif -17 @0,0",
      "selected 1 8 pen 255>255 null w0 @0,0",
      "selected 2 4 brush 0 @0,0",
  };
  EXPECT_EQ(rec.Only("selected"), selected);
  // Saves stop at the depth a replay keeps; a restore to the third save drops 29 states, one
  // further back than the first save goes to it; every restore re-applies the mapping.
  EXPECT_EQ(rec.Only("saved").size(), size_t(KDNEmfMaxStates - 1));
  EXPECT_EQ(rec.Only("restored"), (std::vector<std::string>{"restored 29 @0,0", "restored 2 @0,0"}));
  // Two for the map mode and window extent, five for the transforms and two for the restores. The
  // two transforms that are not applied still announce the mapping.
  EXPECT_EQ(rec.Only("mapping").size(), 2u + 5u + 2u);
}

TEST(EmfInterpreter, TextBitmapsGradientsRegionsAndComments) {
  TKDNEmfCanvas e(200, 100);
  e.SetTextAlign(KDN_TA_BASELINE);
  const TKDNRectI box{1, 2, 150, 40};
  // Five advances for five characters; the accented letter counts as one, though it takes two
  // bytes in the UTF-8 text compared below.
  e.TextOut(10, 30, KDN_ETO_CLIPPED, &box, u"Wide\u00e9", {5, 6, 7, 8, 9});
  TKDNDIBitmap bmp(3, 2, pf24bit);
  e.DrawBitmap({20, 30, 50, 70}, bmp);
  // A gradient of two rectangles' worth of vertices and one triangle.
  e.RawRecord(EMR_GRADIENTFILL, test::RecordBody({0, 0, 0,      0, 3, 1, 2,  //
                                                  1, 2, 0x1200, 0,           // vertex 0, red 0x12
                                                  3, 4, 0x3400, 0,           //
                                                  5, 6, 0x5600, 0,           //
                                                  0, 2, 1}));                // the triangle 0, 2, 1
  // A gradient of an unknown mode draws nothing.
  e.RawRecord(EMR_GRADIENTFILL, test::RecordBody({0, 0, 0, 0, 1, 0, 7, 0, 0, 0, 0}));
  // A region is a 32-byte header, with its type, the count of 2, the 32 bytes of rectangles and
  // the bounds 0,0-9,9, and then the rectangles themselves.
  const TBytes region = test::RecordBody({32, 1, 2, 32, 0, 0, 9, 9, 1, 2, 3, 4, 5, 6, 7, 8});
  // The clip record puts the region's size in bytes and the combine mode, 5, before the region.
  TBytes clip = test::RecordBody({uint32_t(region.size()), 5});
  clip.insert(clip.end(), region.begin(), region.end());
  e.RawRecord(EMR_EXTSELECTCLIPRGN, clip);
  const uint32_t brush = e.CreateBrush(KDN_BS_SOLID, 0x000080);
  // The fill record has bounds, the region's size and a brush handle before the region. The handle
  // is resolved for the back end, which is given the brush and prints its colour, 0x80, as 128.
  TBytes fill = test::RecordBody({0, 0, 0, 0, uint32_t(region.size()), brush});
  fill.insert(fill.end(), region.begin(), region.end());
  e.RawRecord(EMR_FILLRGN, fill);
  const char note[] = "note";
  // The length of 4 leaves out the string's closing zero.
  e.Comment(reinterpret_cast<const uint8_t *>(note), 4);
  TRecorder rec;
  rec.Play(e.Finish());
  const std::vector<std::string> text = rec.Only("text");
  ASSERT_EQ(text.size(), 1u);
  EXPECT_EQ(text[0], "text Wide\u00e9 at 10,30 opt4 box 1,2-150,40 align24 5 6 7 8 9 @0,0");
  const std::vector<std::string> blit = rec.Only("blit");
  ASSERT_EQ(blit.size(), 1u);
  // The target 20,30 to 50,70 is recorded as a corner and a size, hence 30,40. The search skips
  // the blit's type number at the start of the line.
  EXPECT_NE(blit[0].find(" 20,30-30,40 src 0,0-3,2 3x2"), std::string::npos) << blit[0];
  // The triangle's vertices come in its index order 0, 2, 1, not the order stored, so the reds
  // read 18, 86, 52. The record with mode 7 adds no call.
  EXPECT_EQ(rec.Only("gradient"), (std::vector<std::string>{"gradient 2 1,2:18 5,6:86 3,4:52 @0,0"}));
  EXPECT_EQ(rec.Only("clipregion"), (std::vector<std::string>{"clipregion 5 1,2-3,4 5,6-7,8 @0,0"}));
  EXPECT_EQ(rec.Only("fillregion"), (std::vector<std::string>{"fillregion 128 1,2-3,4 5,6-7,8 @0,0"}));
  EXPECT_EQ(rec.Only("comment"), (std::vector<std::string>{"comment note @0,0"}));
}

// Path brackets are known to the back end while they are open.
TEST(EmfInterpreter, PathBrackets) {
  TKDNEmfCanvas e(200, 100);
  e.BeginPath();
  e.LineTo(5, 5);
  e.CloseFigure();
  e.EndPath();
  e.StrokeAndFillPath();
  e.BeginPath();
  e.RawRecord(EMR_ABORTPATH, {});
  // Passed on even though the path before it was aborted; the interpreter leaves it to the back
  // end to know whether there is a path to clip to.
  e.RawRecord(EMR_SELECTCLIPPATH, test::RecordBody({1}));
  TRecorder rec;
  rec.Play(e.Finish());
  const std::vector<std::string> want{"header 1 @0,0",    "beginpath @0,0",    "lineto 5,5 @0,0",
                                      "closefigure @5,5", "endpath open @5,5", "drawpath 2 @5,5",
                                      "beginpath @5,5",   "abortpath @5,5",    "clippath 1 @5,5"};
  EXPECT_EQ(rec.Calls, want);
  // The last bracket was left by the abort, so this checks that aborting closes it as EndPath
  // does.
  EXPECT_FALSE(rec.I.InPath());
}

// A record whose data runs past it raises when that data is read; data a back end leaves alone
// (a clip region the PDF replay does not draw) does not.
TEST(EmfInterpreter, DamagedDataRaisesWhereItIsRead) {
  struct Case {
    const char *Name;
    uint32_t Type;
    // Each body claims more than it holds: 50 points with one word left, a figure of 3 points out
    // of 2 in all, 64 bytes of comment in 4, a vertex index of 5 where only vertex 0 exists, or 40
    // rectangles in a region that is all header.
    TBytes Body;
    // The last two cases have the same bytes and differ only in this, which shows that the reading
    // raises and not the record's arrival.
    bool ReadRegions;
    bool Raises;
  } cases[] = {
      {"points past the record", EMR_POLYLINE16, test::RecordBody({0, 0, 0, 0, 50, 0}), true, true},
      {"figure counts above the points", EMR_POLYPOLYGON16, test::RecordBody({0, 0, 0, 0, 1, 2, 3, 0, 0}), true, true},
      {"text past the record", EMR_EXTTEXTOUTW, test::RecordBody({0, 0, 0, 0, 1, 0, 0, 0, 0, 9, 200, 0, 0, 0, 0, 0, 0}),
       true, true},
      {"comment past the record", EMR_GDICOMMENT, test::RecordBody({64, 0}), true, true},
      {"gradient vertex out of range", EMR_GRADIENTFILL, test::RecordBody({0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 5}),
       true, true},
      {"region read", EMR_EXTSELECTCLIPRGN, test::RecordBody({32, 5, 32, 1, 40, 0, 0, 0, 0, 0}), true, true},
      {"region left alone", EMR_EXTSELECTCLIPRGN, test::RecordBody({32, 5, 32, 1, 40, 0, 0, 0, 0, 0}), false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    // A new picture and recorder for each case, since a replay that raises stops partway and
    // leaves its calls and state behind.
    TKDNEmfCanvas e(200, 100);
    e.RawRecord(c.Type, c.Body);
    TRecorder rec;
    rec.ReadRegions = c.ReadRegions;
    if (c.Raises)
      EXPECT_THROW(rec.Play(e.Finish()), EKDNEmfError);
    else
      EXPECT_NO_THROW(rec.Play(e.Finish()));
  }
}

}  // namespace
}  // namespace kdn

// The canvas in a metafile's logical coordinates: the mapping, logical rectangles and elliptic arcs.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "PDF/KDNPdfEngine.h"
#include "PdfTestSupport.h"
#include "rtl/Streams.h"

namespace kdn {
namespace {

using namespace pdftest;

class PdfCanvasITest : public PdfTest {
 protected:
  void SetUp() override {
    PdfTest::SetUp();
    Doc = std::make_unique<TPdfDocument>();
    Doc->AddPage();
    C = Doc->Canvas();
    // The identity mapping.
    C->FWinSize = {100, 100};
    C->FViewSize = {100, 100};
    C->FPageHeightI = 842;
  }
  std::string Take() { return pdftest::TakeContents(*C); }
  std::unique_ptr<TPdfDocument> Doc;
  TPdfCanvas *C = nullptr;
};

TEST_F(PdfCanvasITest, IdentityMappingAndRectangles) {
  for (Integer v : {0, 1, -7, 300, 841}) {
    EXPECT_FLOAT_EQ(C->I2X(v), float(v));
    EXPECT_FLOAT_EQ(C->I2Y(v), 842.0f - v);
  }
  // Right and bottom edges are exclusive.
  TPdfRect r = C->RectI({0, 0, 10, 10}, true);
  EXPECT_FLOAT_EQ(r.Left, 0);
  EXPECT_FLOAT_EQ(r.Right, 9);
  EXPECT_FLOAT_EQ(r.Top, 842 - 9);
  EXPECT_FLOAT_EQ(r.Bottom, 842);
  TPdfRect raw = C->RectI({0, 0, 10, 10}, false);
  EXPECT_FLOAT_EQ(raw.Top, 842);
  EXPECT_FLOAT_EQ(raw.Bottom, 833);
  TPdfBox b = C->BoxI({10, 20, 0, 0}, true);
  EXPECT_FLOAT_EQ(b.Left, -1);
  EXPECT_FLOAT_EQ(b.Width, 11);
  EXPECT_FLOAT_EQ(b.Top, 822);
  EXPECT_FLOAT_EQ(b.Height, 21);
}

TEST_F(PdfCanvasITest, MappingScalesShiftsAndNeverDividesByZero) {
  C->FWinOrg = {10, 20};
  C->FViewOrg = {5, 5};
  C->FWinSize = {200, 100};
  C->FViewSize = {100, -100};
  C->FWorldFactorX = 2;
  C->FWorldOffsetX = 1;
  C->FDevScaleX = 0.75f;
  C->FDevScaleY = 0.5f;
  C->FOffsetXDef = 3;
  C->FOffsetYDef = 4;
  // ((110-10)*100/200+5)*2+1 = 111, *0.75 + 3
  EXPECT_FLOAT_EQ(C->I2X(110), 111 * 0.75f + 3);
  // 842 - 4 - ((30-20)*-1+5)*0.5
  EXPECT_FLOAT_EQ(C->I2Y(30), 842 - 4 + 2.5f);
  C->FWinSize = {0, 0};
  EXPECT_TRUE(std::isfinite(C->I2X(7)));
  EXPECT_TRUE(std::isfinite(C->I2Y(7)));
}

TEST_F(PdfCanvasITest, ErrorModelTablesAndQuarterCircle) {
  const double *low = PdfArcErrorRow0(false), *high = PdfArcErrorRow0(true);
  const double lowRow[4] = {3.85268, -21.229, -0.330434, 0.0127842};
  const double highRow[4] = {0.0899116, -19.2349, -4.11711, 0.183362};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(low[i], lowRow[i]);
    EXPECT_EQ(high[i], highRow[i]);
  }
  const double q = std::numbers::pi / 2;
  EXPECT_NEAR(PdfArcCurveError(100, 100, 0, q), 8.8, 0.1);
  EXPECT_NEAR(PdfArcCurveError(100, 100, 0, q / 2), 0.0036, 0.0002);
  EXPECT_NEAR(PdfArcCurveError(100, 100, q / 2, q), 0.0036, 0.0002);
  // Radius 100: a box of 201 units; from 0 degrees clockwise (y down) to 90.
  teaDrawArray l = PdfArcDrawList(0, 0, 201, 201, 100, 0, 0, 100, true, acArc);
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(l[0].res, caMoveto);
  EXPECT_FLOAT_EQ(l[0].pts[0][0], 100);
  EXPECT_NEAR(l[4].pts[2][0], 0, 1e-4);
  EXPECT_FLOAT_EQ(l[4].pts[2][1], 100);
  // Every curve stays within half a unit of the circle at its middle.
  for (size_t i = 1; i < l.size(); ++i) {
    float p0x = l[i - 1].res == caCurve ? l[i - 1].pts[2][0] : l[i - 1].pts[0][0];
    float p0y = l[i - 1].res == caCurve ? l[i - 1].pts[2][1] : l[i - 1].pts[0][1];
    const auto &c = l[i].pts;
    double mx = (p0x + 3 * c[0][0] + 3 * c[1][0] + c[2][0]) / 8, my = (p0y + 3 * c[0][1] + 3 * c[1][1] + c[2][1]) / 8;
    EXPECT_NEAR(std::hypot(mx, my), 100, 0.5);
  }
}

TEST_F(PdfCanvasITest, DrawListShapes) {
  struct Case {
    TPdfCanvasArcType type;
    size_t extra;
    tcaRes first, last;
  } cases[] = {{acArc, 1, caMoveto, caCurve},
               {acArcTo, 3, caLine, caPosition},
               {acArcAngle, 0, caCurve, caCurve},
               {acPie, 3, caMoveto, caLine},
               {acChoord, 2, caMoveto, caLine}};
  for (const Case &k : cases) {
    teaDrawArray l = PdfArcDrawList(50, 50, 101, 61, 100, 50, 50, 100, true, k.type);
    ASSERT_GT(l.size(), k.extra) << int(k.type);
    size_t curves = 0;
    for (auto &d : l) curves += d.res == caCurve;
    EXPECT_EQ(l.size(), curves + k.extra) << int(k.type);
    EXPECT_EQ(l.front().res, k.first) << int(k.type);
    EXPECT_EQ(l.back().res, k.last) << int(k.type);
  }
  // Equal start and end angles: the whole ellipse, closed.
  teaDrawArray full = PdfArcDrawList(0, 0, 101, 51, 10, 0, 99, 0, true, acArc);
  ASSERT_GE(full.size(), 5u);
  EXPECT_NEAR(full.back().pts[2][0], full[0].pts[0][0], 1e-3);
  EXPECT_NEAR(full.back().pts[2][1], full[0].pts[0][1], 1e-3);
  EXPECT_FLOAT_EQ(full[0].pts[0][0], 50);
  // A box one unit wide has no radius: nothing.
  EXPECT_TRUE(PdfArcDrawList(0, 0, 1, 50, 1, 0, 0, 1, true, acPie).empty());
  EXPECT_TRUE(PdfArcDrawList(0, 0, 50, 0, 1, 0, 0, 1, true, acArc).empty());
}

TEST_F(PdfCanvasITest, CounterClockwiseArcToRunsBackAndLeavesTheEnd) {
  // Counter-clockwise from 0 degrees (100, 0) to 90 degrees (0, 100) with y down: the long way.
  TPdfPointI pos{-5, -5};
  Take();
  C->ARCI(0, 0, 201, 201, 100, 0, 0, 100, false, acArcTo, pos);
  std::string s = Take();
  // The line goes to the start point (100, 0), the move to the end point (0, 100).
  EXPECT_EQ(s.rfind("100 842 l\n0 742 m\n", 0), 0u) << s;
  EXPECT_NE(s.find("100 842 c\n"), std::string::npos) << s;
  EXPECT_EQ(pos.X, 0);
  EXPECT_EQ(pos.Y, 100);
  // Clockwise: line and move to the start, position at the end.
  C->ARCI(0, 0, 201, 201, 100, 0, 0, 100, true, acArcTo, pos);
  s = Take();
  EXPECT_EQ(s.rfind("100 842 l\n100 842 m\n", 0), 0u) << s;
  EXPECT_EQ(pos.X, 0);
  EXPECT_EQ(pos.Y, 100);
  // A degenerate box writes nothing and keeps the position.
  C->ARCI(0, 0, 1, 1, 100, 0, 0, 100, true, acArcTo, pos);
  EXPECT_EQ(Take(), "");
}

TEST_F(PdfCanvasITest, RoundRectCornerAndPoint) {
  C->FDevScaleX = 0.5f;
  C->FDevScaleY = 0.5f;
  C->PointI(10.0f, 20.0f);
  EXPECT_EQ(Take(), "5 832 0 0 re\n");
}

}  // namespace
}  // namespace kdn

// The canvas operations in a metafile's logical coordinates, and the elliptic arcs drawn as cubic
// Bezier curves within half a logical unit.
#include <cmath>
#include <numbers>

#include "PDF/KDNPdfEngine.h"

namespace kdn {

namespace {

// Error model of cubic Bezier approximations of elliptic arcs (L. Maisonobe, "Drawing an
// elliptical arc using polylines, quadratic or cubic Bezier curves", 2003). Rows 0..3 give the
// coefficients of c0 (constant, cos 2eta, cos 4eta, cos 6eta), rows 4..7 those of c1.
constexpr double kCoeffsLow[8][4] = {
    {3.85268, -21.229, -0.330434, 0.0127842},       {-1.61486, 0.706564, 0.225945, 0.263682},
    {-0.910164, 0.388383, 0.00551445, 0.00671814},  {-0.630184, 0.192402, 0.0098871, 0.0102527},
    {-0.162211, 9.94329, 0.13723, 0.0124084},       {-0.253135, 0.00187735, 0.0230286, 0.01264},
    {-0.0695069, -0.0437594, 0.0120636, 0.0163087}, {-0.0328856, -0.00926032, -0.00173573, 0.00527385}};
// Laid out like the low table, and chosen by PdfArcCurveError once b / a reaches 0.25. That cut
// matters to the divisor x + c[3] in RationalFunction: the smallest c[3] here is -0.228157, so
// from 0.25 upwards the divisor stays positive.
constexpr double kCoeffsHigh[8][4] = {
    {0.0899116, -19.2349, -4.11711, 0.183362},     {0.138148, -1.45804, 1.32044, 1.38474},
    {0.230903, -0.450262, 0.219963, 0.414038},     {0.0590565, -0.101062, 0.0430592, 0.0204699},
    {0.0164649, 9.89394, 0.0919496, 0.00760802},   {0.0191603, -0.0322058, 0.0134667, -0.0825018},
    {0.0156192, -0.017535, 0.00326508, -0.228157}, {-0.0236752, 0.0405821, -0.0173086, 0.176187}};
// Turns the best estimate into an upper bound.
constexpr double kSafety[4] = {0.001, 4.98, 0.207, 0.0067};

constexpr double RationalFunction(double x, const double (&c)[4]) {
  return (x * (x * c[0] + c[1]) + c[2]) / (x + c[3]);
}

constexpr double kTwoPi = 2 * std::numbers::pi;

}  // namespace

const double *PdfArcErrorRow0(bool AHigh) {
  return AHigh ? kCoeffsHigh[0] : kCoeffsLow[0];
}

// Bounds the gap between the true arc from EtaA to EtaB and its single cubic, in the units of a.
// The bound grows exponentially with the sweep, so cutting an arc finer lowers it fast. For a
// quarter of a circle it comes to about 0.088 * a: 0.44 at radius 5, but 0.53 at radius 6.
double PdfArcCurveError(double a, double b, double EtaA, double EtaB) {
  const double x = b / a;
  const double eta = (EtaA + EtaB) / 2;
  const double cos2 = std::cos(2 * eta), cos4 = std::cos(4 * eta), cos6 = std::cos(6 * eta);
  const auto &c = x < 0.25 ? kCoeffsLow : kCoeffsHigh;
  const double c0 = RationalFunction(x, c[0]) + cos2 * RationalFunction(x, c[1]) + cos4 * RationalFunction(x, c[2]) +
                    cos6 * RationalFunction(x, c[3]);
  const double c1 = RationalFunction(x, c[4]) + cos2 * RationalFunction(x, c[5]) + cos4 * RationalFunction(x, c[6]) +
                    cos6 * RationalFunction(x, c[7]);
  return RationalFunction(x, kSafety) * a * std::exp(c0 + c1 * (EtaB - EtaA));
}

// Builds the arc as path steps in logical units, without touching the canvas. S and E need not lie
// on the ellipse: only their directions from the centre count. The list comes back empty for a box
// without a radius.
teaDrawArray PdfArcDrawList(Integer CenterX, Integer CenterY, Integer W, Integer H, Integer Sx, Integer Sy, Integer Ex,
                            Integer Ey, bool Clockwise, TPdfCanvasArcType ArcType) {
  teaDrawArray res;
  const double a = (double(W) - 1) / 2, b = (double(H) - 1) / 2;
  // A box one unit wide or high has no radius: nothing to draw (and nothing to divide by).
  if (!(a > 0 && b > 0)) return res;
  const double cx = CenterX, cy = CenterY;
  const double thS = std::atan2(double(Sy) - cy, double(Sx) - cx), thE = std::atan2(double(Ey) - cy, double(Ex) - cx);
  // The curves are always generated with the angle increasing, so a counterclockwise arc is built
  // from its end back to its start. It covers the same points, and only acArcTo has to tell the
  // two ends apart again.
  const double th1 = Clockwise ? thS : thE, th2 = Clockwise ? thE : thS;
  // Converts the direction of a ray into the ellipse's own parameter, which differs from it unless
  // a equals b. With a = 20 and b = 10, a 45 degree ray gives atan2(2, 1), about 63.4 degrees, and
  // the point (8.94, 8.94) does lie on that ray.
  const double eta1 = std::atan2(std::sin(th1) / b, std::cos(th1) / a);
  double eta2 = std::atan2(std::sin(th2) / b, std::cos(th2) / a);
  // Brings eta2 into the turn that starts at eta1: 2 and -2 become 2 and about 4.28.
  eta2 -= kTwoPi * std::floor((eta2 - eta1) / kTwoPi);
  // Coinciding directions mean the whole ellipse, not an arc of no length.
  if (std::fabs(eta2 - eta1) < 1e-11) eta2 += kTwoPi;

  // Doubles n until each piece spans at most a quarter turn and stays within half a unit. The
  // shift also runs after the round that passes, so the curves are twice as fine as the count
  // tested: a full circle of radius 5 starting at angle 0 passes with 4 pieces and is drawn with
  // 8. If no count passes, n ends at 1024.
  int n = 1;
  bool found = false;
  while (!found && n < 1024) {
    const double d = (eta2 - eta1) / n;
    if (d <= std::numbers::pi / 2) {
      double etaB = eta1;
      found = true;
      for (int i = 0; found && i < n; ++i) {
        const double etaA = etaB;
        etaB += d;
        found = PdfArcCurveError(a, b, etaA, etaB) <= 0.5;
      }
    }
    n <<= 1;
  }

  auto point = [&](double eta, float(&p)[2]) {
    p[0] = static_cast<float>(cx + a * std::cos(eta));
    p[1] = static_cast<float>(cy + b * std::sin(eta));
  };
  auto entry = [&](tcaRes r, double eta) {
    teaDrawtype t{r, {}};
    point(eta, t.pts[0]);
    res.push_back(t);
  };
  auto centre = [&](tcaRes r) {
    teaDrawtype t{r, {}};
    t.pts[0][0] = static_cast<float>(cx);
    t.pts[0][1] = static_cast<float>(cy);
    res.push_back(t);
  };
  // Adds the curves alone, each starting where the previous step ended, so the path must already
  // stand at eta1. It reads n by reference and must run after the search above.
  auto curves = [&] {
    const double d = (eta2 - eta1) / n;
    const double t = std::tan(d / 2);
    // Length of the control handles as a share of the radii: about 0.549 for a quarter turn and
    // 0.265 for an eighth.
    const double alpha = std::sin(d) * (std::sqrt(4 + 3 * t * t) - 1) / 3;
    double etaB = eta1;
    for (int i = 0; i < n; ++i) {
      const double etaA = etaB;
      etaB = etaA + d;
      teaDrawtype c{caCurve, {}};
      c.pts[0][0] = static_cast<float>(cx + a * std::cos(etaA) - alpha * a * std::sin(etaA));
      c.pts[0][1] = static_cast<float>(cy + b * std::sin(etaA) + alpha * b * std::cos(etaA));
      c.pts[1][0] = static_cast<float>(cx + a * std::cos(etaB) + alpha * a * std::sin(etaB));
      c.pts[1][1] = static_cast<float>(cy + b * std::sin(etaB) - alpha * b * std::cos(etaB));
      point(etaB, c.pts[2]);
      res.push_back(c);
    }
  };
  // Room for the curves and the three further steps that acArcTo and acPie add.
  res.reserve(static_cast<size_t>(n) + 3);
  switch (ArcType) {
    case acArc:
      entry(caMoveto, eta1);
      curves();
      break;
    case acArcTo:
      // The line goes to the arc's real start, which is eta2 when counterclockwise. The move then
      // returns to eta1, where the curves begin, and caPosition reports the real end.
      entry(caLine, Clockwise ? eta1 : eta2);
      entry(caMoveto, eta1);
      curves();
      entry(caPosition, Clockwise ? eta2 : eta1);
      break;
    case acArcAngle:
      // No move comes first: the caller's current point has to be the arc's beginning.
      curves();
      break;
    case acPie:
      centre(caMoveto);
      entry(caLine, eta1);
      curves();
      centre(caLine);
      break;
    case acChoord:
      entry(caMoveto, eta1);
      curves();
      entry(caLine, eta1);
      break;
  }
  return res;
}

void NormalizeRectI(TPdfRectI &R) {
  if (R.Left > R.Right) std::swap(R.Left, R.Right);
  if (R.Top > R.Bottom) std::swap(R.Top, R.Bottom);
}

// ---- TPdfCanvas: logical coordinates

double TPdfCanvas::ViewOffsetX(double x) const {
  // A window extent of 0 never divides: the mapping then passes the offset through unscaled.
  const double ratio = FWinSize.cx != 0 ? double(FViewSize.cx) / FWinSize.cx : 1.0;
  // With window origin 100 and extent 200, viewport origin 10 and extent 50, x = 150 gives 50 *
  // 0.25 + 10 = 22.5.
  return (x - FWinOrg.X) * ratio + FViewOrg.X;
}

double TPdfCanvas::ViewOffsetY(double y) const {
  const double ratio = FWinSize.cy != 0 ? double(FViewSize.cy) / FWinSize.cy : 1.0;
  return (y - FWinOrg.Y) * ratio + FViewOrg.Y;
}

// The order is fixed: window to viewport, then world factor and offset, then device scale, and
// last the page offset, which is therefore not scaled.
float TPdfCanvas::I2X(float x) const {
  return static_cast<float>((double(FWorldFactorX) * ViewOffsetX(x) + FWorldOffsetX) * FDevScaleX + FOffsetXDef);
}

// Same chain as I2X, but subtracted from the page height, because logical y runs down and page y
// runs up.
float TPdfCanvas::I2Y(float y) const {
  return static_cast<float>(double(FPageHeightI) - FOffsetYDef -
                            (double(FWorldFactorY) * ViewOffsetY(y) + FWorldOffsetY) * FDevScaleY);
}

void TPdfCanvas::CurveToCI(Integer x1, Integer y1, Integer x2, Integer y2, Integer x3, Integer y3) {
  CurveToC(I2X(x1), I2Y(y1), I2X(x2), I2Y(y2), I2X(x3), I2Y(y3));
}

void TPdfCanvas::RoundRectI(Integer x1, Integer y1, Integer x2, Integer y2, Integer cx, Integer cy) {
  // y runs upwards on the page, hence the negated corner height.
  RoundRect(I2X(x1), I2Y(y1), I2X(x2), I2Y(y2), cx * FDevScaleX * FWorldFactorX, -cy * FDevScaleY * FWorldFactorY);
}

void TPdfCanvas::PointI(float x, float y) {
  // The sides are given in page units, after the mapping, so a point keeps its size at any scale.
  Rectangle(I2X(x), I2Y(y), 0.01f, 0.01f);
}

TPdfRect TPdfCanvas::RectI(const TPdfRectI &Rect, bool Normalize) const {
  // Right and bottom edges of a logical rectangle are exclusive.
  TPdfRect r{I2X(Rect.Left), I2Y(Rect.Top), I2X(static_cast<float>(double(Rect.Right) - 1)),
             I2Y(static_cast<float>(double(Rect.Bottom) - 1))};
  // With positive factors the y flip leaves Top greater than Bottom. Normalizing swaps them, so
  // Top then holds the lower edge on the page.
  if (Normalize) {
    if (r.Left > r.Right) std::swap(r.Left, r.Right);
    if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
  }
  return r;
}

// Without Normalize the width or height can be negative, as the height is after a plain y flip.
TPdfBox TPdfCanvas::BoxI(const TPdfRectI &Rect, bool Normalize) const {
  const TPdfRect r = RectI(Rect, Normalize);
  return TPdfBox{r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top};
}

// Maps the finished list point by point. I2X and I2Y only scale and shift, so mapping the control
// points maps the curves exactly; the half-unit tolerance scales along with them.
void TPdfCanvas::ARCI(Integer centerx, Integer centery, Integer W, Integer H, Integer Sx, Integer Sy, Integer Ex,
                      Integer Ey, bool clockwise, TPdfCanvasArcType arctype, TPdfPointI &Position) {
  const teaDrawArray list = PdfArcDrawList(centerx, centery, W, H, Sx, Sy, Ex, Ey, clockwise, arctype);
  if (list.size() <= 1) return;
  for (const teaDrawtype &d : list) switch (d.res) {
      case caMoveto:
        MoveTo(I2X(d.pts[0][0]), I2Y(d.pts[0][1]));
        break;
      case caLine:
        LineTo(I2X(d.pts[0][0]), I2Y(d.pts[0][1]));
        break;
      case caCurve:
        CurveToC(I2X(d.pts[0][0]), I2Y(d.pts[0][1]), I2X(d.pts[1][0]), I2Y(d.pts[1][1]), I2X(d.pts[2][0]),
                 I2Y(d.pts[2][1]));
        break;
      case caPosition:
        // Position stays in logical units and is written only for acArcTo; for the other arc types
        // the caller's value is left as it was.
        Position.X = PdfWholeNumber(d.pts[0][0], true);
        Position.Y = PdfWholeNumber(d.pts[0][1], true);
        break;
    }
}

}  // namespace kdn

namespace kdn {

// Writes nothing when W() yields null or the count is not positive.
void TPdfCanvas::ShowGlyphs(const Word *Glyphs, int GlyphsCount) {
  if (TPdfWrite *w = W(); w && GlyphsCount > 0) w->AddGlyphs(Glyphs, GlyphsCount, *this);
}

}  // namespace kdn

/*
 * Replays an enhanced metafile on a Cairo context, fitted into a box given by the caller.
 * KDNPlayEmf hands the reader to the interpreter inside the player, which keeps the device
 * context's state and calls back for each drawing, clipping or path step. A drawing call first
 * sets the complete matrix with Apply, then builds a Cairo path, and then either paints it or,
 * inside a path bracket, leaves it in the context to grow. Closed brackets are kept apart in
 * device units. Cairo saves are counted, so that Finish can return the caller's context as it was.
 */
#include "gdi/KDNEmfPlayer.h"

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "gdi/KDNCanvasIntf.h"
#include "gdi/KDNEmfInterpreter.h"
#include "gdi/KDNFontsLinux.h"
#include "gdi/KDNImageCodecs.h"
#include "rtl/CodePages.h"

namespace kdn {

namespace {

bool Finite(const cairo_matrix_t &m) {
  // The negated comparison also rejects NaN, which a plain "greater than" test would let through.
  for (double v : {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0})
    if (!(std::fabs(v) <= 1e7)) return false;
  return true;
}

bool Invertible(const cairo_matrix_t &m) {
  // cairo_matrix_invert overwrites its argument, so the test runs on a copy.
  cairo_matrix_t t = m;
  return Finite(m) && cairo_matrix_invert(&t) == CAIRO_STATUS_SUCCESS;
}

// Whether the context's matrix, after local moves and scales, can still be drawn with: Cairo
// puts a context that meets a singular matrix into a lasting error.
bool Sane(cairo_t *c) {
  cairo_matrix_t m;
  cairo_get_matrix(c, &m);
  return Invertible(m);
}

void SetColor(cairo_t *c, uint32_t AColorRef) {
  // Red is the low byte and blue the third: 0x0000FF gives (1, 0, 0).
  cairo_set_source_rgb(c, (AColorRef & 0xFF) / 255.0, ((AColorRef >> 8) & 0xFF) / 255.0,
                       ((AColorRef >> 16) & 0xFF) / 255.0);
}

// The context is borrowed, and there is no destructor to put it back: whoever creates a player
// must call Finish on every way out. The context's current path doubles as the open path bracket,
// so code that may run inside a bracket must not clear it.
class TPlayer final : public TKDNEmfBackEnd {
 public:
  TPlayer(cairo_t *ACtx, double AX, double AY, double AW, double AH);
  void Play(TKDNEmfReader &AReader) { FI.Play(AReader); }
  // Back to the context's state before the playing.
  void Finish();

  void Header(const TKDNEmfReader &AReader) override;
  void MappingChanged() override {}
  void Saved() override;
  void Restored(int ALevels) override;
  void Selected(TKDNEmfObject::TKind, uint32_t, const TKDNEmfSelection &) override {}
  void Poly(TKDNEmfPolyKind AKind, const TKDNEmfPoints &P) override;
  void PolyPoly(bool APolygon, const std::vector<uint32_t> &ACounts, const TKDNEmfPoints &P) override;
  void PolyDraw(const TKDNEmfPoints &P, const uint8_t *ATypes) override;
  void MoveTo(TKDNPointI APoint) override;
  void LineTo(TKDNPointI APoint) override;
  void Rectangle(const TKDNRectI &ABox) override;
  void Ellipse(const TKDNRectI &ABox) override;
  void RoundRect(const TKDNRectI &ABox, int32_t ACornerWidth, int32_t ACornerHeight) override;
  void Arc(TKDNEmfArcKind AKind, const TKDNRectI &ABox, TKDNPointI AStart, TKDNPointI AEnd) override;
  void SetPixel(TKDNPointI APoint, TKDNColorRef AColor) override;
  void MiterLimit(float ALimit) override { cairo_set_miter_limit(C, ALimit); }
  void BeginPath() override { cairo_new_path(C); }
  void EndPath() override;
  void CloseFigure() override {
    if (FI.InPath()) cairo_close_path(C);
  }
  void AbortPath() override;
  void DrawPath(TKDNEmfPathOp AOp) override;
  void SelectClipPath(int32_t AMode) override;
  void IntersectClipRect(const TKDNRectI &ARect) override;
  void ExcludeClipRect(const TKDNRectI &ARect) override;
  void SelectClipRegion(int32_t AMode, const TKDNEmfRegion &ARegion) override;
  void SetMetaRegion() override {}
  void FillRegion(const TKDNEmfBrush &ABrush, const TKDNEmfRegion &ARegion) override;
  void Text(const TKDNEmfText &T) override;
  void Blit(const TKDNEmfBlit &ABlit) override;
  void Gradient(const TKDNEmfGradient &G) override;
  void Comment(const uint8_t *, size_t) override {}

 private:
  TKDNEmfState &S() { return FI.State(); }
  // Sets the logical-to-device matrix; false when it has no inverse (nothing can be drawn then).
  bool Apply();
  // Sets the matrix for coordinates that are already reference-device pixels, leaving out the
  // world and page transforms.
  bool ApplyDevice();
  void PageMatrix(cairo_matrix_t &AMatrix) const;
  void Stroke();
  void Fill();
  void FillAndStroke(bool AFill);
  // A figure: drawn now, or added to the open path bracket.
  void Figure(bool AFill) {
    if (!FI.InPath()) FillAndStroke(AFill);
  }
  // Outside a bracket each figure starts from an empty path. Inside one the context's path holds
  // the figures gathered so far and has to stay.
  void NewFigure() {
    if (!FI.InPath()) cairo_new_path(C);
  }
  void BaseClip();
  // The arc from a1 to a2 of the ellipse of centre (cx, cy) and radii rx, ry, added to the path.
  void EllipseArc(double cx, double cy, double rx, double ry, double a1, double a2, bool ACcw);
  // A region's rectangles as the context's path.
  void AddRects(const std::vector<TKDNRectI> &ARects);
  // The path bracket, in device units, as the context's path; false when there is none.
  bool TakePath();
  // The destination is in logical units and the source in bitmap pixels. A negative AAlpha asks
  // for the source's own alpha, its magnitude being the constant alpha. ATransparent is wider than
  // a colour so that -1 can mean no colour key.
  void Bitmap(const TKDNEmfBlit &B, double ADX, double ADY, double ADW, double ADH, int32_t ASX, int32_t ASY,
              int32_t ASW, int32_t ASH, double AAlpha = 1, int64_t ATransparent = -1);

  cairo_t *C;
  TKDNEmfInterpreter FI{*this};
  cairo_matrix_t FOuter;  // the context's own matrix
  cairo_matrix_t FBase;   // reference-device pixels to the context's user units
  double FBoxX, FBoxY, FBoxW, FBoxH;
  double FDevPerMmX = 1, FDevPerMmY = 1;
  cairo_path_t *FPath = nullptr;  // the last closed path bracket, in device units
  int FSaves = 0;                 // cairo saves beyond the playing's own
};

// A position the back end computes, as the whole logical unit a device context keeps.
TKDNPointI Whole(double AX, double AY) {
  // Clamped before the cast, since converting a double outside the int32 range is undefined.
  auto i32 = [](double v) { return static_cast<int32_t>(std::nearbyint(std::clamp(v, -2147483648.0, 2147483647.0))); };
  return {i32(AX), i32(AY)};
}

TPlayer::TPlayer(cairo_t *ACtx, double AX, double AY, double AW, double AH)
    : C(ACtx), FBoxX(AX), FBoxY(AY), FBoxW(AW), FBoxH(AH) {
  // The matrix is read before anything changes it, and the save pairs with the last restore in
  // Finish. FBase has no value yet, so Header must come before any drawing call.
  cairo_get_matrix(C, &FOuter);
  cairo_save(C);
  BaseClip();
}

// Fills FBase so that the picture's frame lands exactly on the box. It also fixes the pixels per
// millimetre that PageMatrix needs for the metric map modes.
void TPlayer::Header(const TKDNEmfReader &AReader) {
  const double AX = FBoxX, AY = FBoxY, AW = FBoxW, AH = FBoxH;
  // The frame (hundredths of a millimetre) in pixels of the reference device; the bounds when the
  // header gives no usable device or frame.
  const double dx = AReader.DeviceCx(), dy = AReader.DeviceCy();
  double mx = AReader.MillimetersCx(), my = AReader.MillimetersCy();
  // The micrometres, where the header has them, are the exact size of the device.
  if (AReader.HasMicrometers() && AReader.Header().S32(100) > 0 && AReader.Header().S32(104) > 0) {
    mx = AReader.Header().S32(100) / 1000.0;
    my = AReader.Header().S32(104) / 1000.0;
  }
  if (dx > 0 && dy > 0 && mx > 0 && my > 0) {
    FDevPerMmX = dx / mx;
    FDevPerMmY = dy / my;
  }
  // With 1920 pixels over 480 mm there are 4 pixels per millimetre, so a frame edge at 10000 lies
  // at 100 mm, which is pixel 400.
  double l = AReader.Frame(0) / 100.0 * FDevPerMmX, t = AReader.Frame(1) / 100.0 * FDevPerMmY;
  double r = AReader.Frame(2) / 100.0 * FDevPerMmX, b = AReader.Frame(3) / 100.0 * FDevPerMmY;
  if (!(r > l && b > t)) {
    l = AReader.Bounds(0);
    t = AReader.Bounds(1);
    // The bounds include their last pixel, so 0 to 99 is 100 pixels wide. The addition is done in
    // double because the largest int32 plus one would overflow.
    r = double(AReader.Bounds(2)) + 1;
    b = double(AReader.Bounds(3)) + 1;
  }
  // When the bounds are empty as well, a unit square keeps the divisions below away from zero.
  if (!(r > l && b > t)) {
    l = t = 0;
    r = b = 1;
  }
  // Cairo applies the last call first: subtract the frame's origin, scale, then move to the box.
  // With a frame from 100 to 500 and a box 200 wide, x = 300 becomes 200, then 100, then AX + 100.
  cairo_matrix_init_translate(&FBase, AX, AY);
  cairo_matrix_scale(&FBase, AW / (r - l), AH / (b - t));
  cairo_matrix_translate(&FBase, -l, -t);
}

// The box is in the caller's units, so the outer matrix is set for it and is still set on return.
// The current path is lost too, so callers must apply their own matrix and build their path
// afterwards.
void TPlayer::BaseClip() {
  cairo_set_matrix(C, &FOuter);
  cairo_new_path(C);
  cairo_rectangle(C, FBoxX, FBoxY, FBoxW, FBoxH);
  cairo_clip(C);
}

void TPlayer::Finish() {
  if (FPath) cairo_path_destroy(FPath);
  FPath = nullptr;
  // Saves the metafile left open are undone first, so that the last restore meets the
  // constructor's save. The path is cleared by hand because Cairo does not keep it in its saved
  // state.
  for (; FSaves > 0; --FSaves) cairo_restore(C);
  cairo_new_path(C);
  cairo_restore(C);
}

// Builds the page transform, from logical units after the world transform to reference-device
// pixels.
void TPlayer::PageMatrix(cairo_matrix_t &AMatrix) const {
  const TKDNEmfState &s = FI.State();
  double sx = 1, sy = 1;
  auto fixed = [&](double AUnitsPerMm) {
    sx = FDevPerMmX / AUnitsPerMm;
    // The metric modes have y growing upwards, hence the negative scale.
    sy = -FDevPerMmY / AUnitsPerMm;
  };
  switch (s.MapMode) {
    case 2:  // tenths of a millimetre
      fixed(10);
      break;
    case 3:  // hundredths of a millimetre
      fixed(100);
      break;
    case 4:  // hundredths of an inch
      fixed(100 / 25.4);
      break;
    case 5:  // thousandths of an inch
      fixed(1000 / 25.4);
      break;
    case 6:  // twips
      // There are 1440 / 25.4, about 56.7, units to a millimetre. At 4 pixels per millimetre, 1440
      // units make 25.4 mm or 101.6 pixels.
      fixed(1440 / 25.4);
      break;
    case 7:
    case 8:
      // A zero window extent leaves the scale at 1 instead of dividing by it.
      if (s.WindowExt.X != 0 && s.WindowExt.Y != 0) {
        sx = double(s.ViewportExt.X) / s.WindowExt.X;
        sy = double(s.ViewportExt.Y) / s.WindowExt.Y;
      }
      if (s.MapMode == 7) {
        // Isotropic: both axes take the smaller scale.
        const double m = std::min(std::fabs(sx), std::fabs(sy));
        // Each axis keeps its own direction: scales of 2 and -0.5 become 0.5 and -0.5.
        sx = sx < 0 ? -m : m;
        sy = sy < 0 ? -m : m;
      }
      break;
    default:
      break;
  }
  // The offset puts the window origin on the viewport origin. With window origin 10, scale 2 and
  // viewport origin 5 it is -15, and 10 maps to 20 - 15 = 5.
  cairo_matrix_init(&AMatrix, sx, 0, 0, sy, s.ViewportOrg.X - s.WindowOrg.X * sx, s.ViewportOrg.Y - s.WindowOrg.Y * sy);
}

// The product runs world, page, reference device, outer, since cairo_matrix_multiply applies its
// first operand first. The matrix is set outright, so whatever an earlier step left there does not
// matter. Cairo stores path points already transformed, so a new mapping inside a bracket does not
// move the points added before it.
bool TPlayer::Apply() {
  const TKDNXForm &w = S().World;
  cairo_matrix_t world, page, m;
  cairo_matrix_init(&world, w.eM11, w.eM12, w.eM21, w.eM22, w.eDx, w.eDy);
  PageMatrix(page);
  cairo_matrix_multiply(&m, &world, &page);
  cairo_matrix_multiply(&m, &m, &FBase);
  cairo_matrix_multiply(&m, &m, &FOuter);
  // On failure the context keeps its previous matrix and the callers skip their drawing.
  if (!Invertible(m)) return false;
  cairo_set_matrix(C, &m);
  return true;
}

bool TPlayer::ApplyDevice() {
  cairo_matrix_t m;
  cairo_matrix_multiply(&m, &FBase, &FOuter);
  if (!Invertible(m)) return false;
  cairo_set_matrix(C, &m);
  return true;
}

void TPlayer::Stroke() {
  const TKDNEmfState &s = S();
  const TKDNEmfPen &pen = s.Sel.Pen;
  if (pen.Null) return;
  SetColor(C, pen.Color);
  double w = pen.Width;
  bool cosmetic = w <= 0;
  if (!cosmetic) {
    double ux = w, uy = 0;
    // A pen that comes out thinner than one device pixel is drawn as a cosmetic one, so that thin
    // lines do not fade away in a reduced picture.
    cairo_user_to_device_distance(C, &ux, &uy);
    if (std::hypot(ux, uy) < 1) cosmetic = true;
  }
  // Keeps the matrix, width, cap, join and dashes of this pen from reaching later drawing. The
  // path is outside the saved state and survives the restore.
  cairo_save(C);
  if (cosmetic) {
    // One device pixel whatever the mapping.
    cairo_identity_matrix(C);
    w = 1;
  }
  cairo_set_line_width(C, w);
  switch (pen.Style & 0xF00) {
    case KDN_PS_ENDCAP_SQUARE:
      cairo_set_line_cap(C, CAIRO_LINE_CAP_SQUARE);
      break;
    case KDN_PS_ENDCAP_FLAT:
      cairo_set_line_cap(C, CAIRO_LINE_CAP_BUTT);
      break;
    // Style 0 means round caps, but on a one-pixel line they would reach past the end points, so a
    // cosmetic pen gets flat ends.
    default:
      cairo_set_line_cap(C, cosmetic ? CAIRO_LINE_CAP_BUTT : CAIRO_LINE_CAP_ROUND);
  }
  switch (pen.Style & 0xF000) {
    case 0x1000:
      cairo_set_line_join(C, CAIRO_LINE_JOIN_BEVEL);
      break;
    case 0x2000:
      cairo_set_line_join(C, CAIRO_LINE_JOIN_MITER);
      break;
    default:
      cairo_set_line_join(C, CAIRO_LINE_JOIN_ROUND);
  }
  static const double kDash[] = {4, 4}, kDot[] = {1, 1}, kDashDot[] = {4, 1, 1, 1}, kDashDotDot[] = {4, 1, 1, 1, 1, 1};
  const double *dash = nullptr;
  int n = 0;
  switch (pen.Style & 0xF) {
    case KDN_PS_DASH:
      dash = kDash, n = 2;
      break;
    case KDN_PS_DOT:
      dash = kDot, n = 2;
      break;
    case KDN_PS_DASHDOT:
      dash = kDashDot, n = 4;
      break;
    case 4:
      dash = kDashDotDot, n = 6;
      break;
    default:
      break;
  }
  double scaled[6];
  // Dashes are measured in pen widths: at width 3 a 4, 4 pattern becomes 12 on and 12 off. A width
  // below one unit counts as one, so the pattern does not shrink further.
  for (int i = 0; i < n; ++i) scaled[i] = dash[i] * std::max(w, 1.0);
  cairo_set_dash(C, n ? scaled : nullptr, n, 0);
  cairo_stroke_preserve(C);
  cairo_restore(C);
}

void TPlayer::Fill() {
  const TKDNEmfState &s = S();
  if (s.Sel.Brush.Null) return;
  SetColor(C, s.Sel.Brush.Color);
  cairo_set_fill_rule(C, s.PolyFillMode == 2 ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  // The path is preserved because FillAndStroke strokes the same one next. Callers that only fill
  // must clear it themselves.
  cairo_fill_preserve(C);
}

void TPlayer::FillAndStroke(bool AFill) {
  // The outline goes on after the interior, which would otherwise cover the inner half of the
  // line.
  if (AFill) Fill();
  Stroke();
  cairo_new_path(C);
}

// The pen, brush and mapping live in the interpreter's state; what Cairo has to carry across a
// save is chiefly the clip and the miter limit.
void TPlayer::Saved() {
  cairo_save(C);
  ++FSaves;
}

void TPlayer::Restored(int ALevels) {
  // ALevels must not exceed the saves counted here, or the constructor's own save would be popped
  // and Finish would restore once too often.
  for (; ALevels > 0; --ALevels) {
    cairo_restore(C);
    --FSaves;
  }
}

void TPlayer::Poly(TKDNEmfPolyKind AKind, const TKDNEmfPoints &p) {
  const TKDNPointI cur = S().Position;
  if (p.Count() == 0 || !Apply()) return;
  NewFigure();
  const bool fromCurrent = AKind == epPolylineTo || AKind == epPolyBezierTo;
  size_t i = 0;
  if (fromCurrent) {
    // Inside a bracket with a current point the new segments simply continue the figure. Another
    // move would break it in two and spoil its joins and closing.
    if (!FI.InPath() || !cairo_has_current_point(C)) cairo_move_to(C, cur.X, cur.Y);
  } else {
    cairo_move_to(C, p[0].X, p[0].Y);
    i = 1;
  }
  if (AKind == epPolyBezier || AKind == epPolyBezierTo) {
    // Each curve uses three points and an incomplete last group is dropped: of 8 points, the first
    // is the start, the next six make two curves and the eighth is ignored.
    for (; i + 2 < p.Count(); i += 3) cairo_curve_to(C, p[i].X, p[i].Y, p[i + 1].X, p[i + 1].Y, p[i + 2].X, p[i + 2].Y);
  } else {
    for (; i < p.Count(); ++i) cairo_line_to(C, p[i].X, p[i].Y);
  }
  if (AKind == epPolygon) cairo_close_path(C);
  Figure(AKind == epPolygon);
}

// All the figures go into one path and are painted together, so a polygon inside another becomes a
// hole under the even-odd rule.
void TPlayer::PolyPoly(bool APolygon, const std::vector<uint32_t> &ACounts, const TKDNEmfPoints &p) {
  if (!Apply()) return;
  NewFigure();
  size_t k = 0;
  for (const uint32_t n : ACounts) {
    if (n == 0) continue;
    // k is where this figure starts in the shared point array. The counts must not add up to more
    // points than there are, as nothing here tests it.
    cairo_move_to(C, p[k].X, p[k].Y);
    for (uint32_t j = 1; j < n; ++j) cairo_line_to(C, p[k + j].X, p[k + j].Y);
    if (APolygon) cairo_close_path(C);
    k += n;
  }
  Figure(APolygon);
}

void TPlayer::PolyDraw(const TKDNEmfPoints &p, const uint8_t *types) {
  const uint32_t n = p.Count();
  if (!Apply()) return;
  NewFigure();
  // Outside a bracket NewFigure has just emptied the path, so the drawing starts from the current
  // position.
  if (!cairo_has_current_point(C)) cairo_move_to(C, S().Position.X, S().Position.Y);
  for (uint32_t i = 0; i < n; ++i) {
    // Bit 0 closes the figure and is masked off here; what remains is 2 for a line, 4 for a curve
    // and 6 for a move.
    const uint8_t t = types[i] & 6;
    uint32_t last = i;
    if (t == 6) {
      cairo_move_to(C, p[i].X, p[i].Y);
      continue;
    }
    if (t == 2) {
      cairo_line_to(C, p[i].X, p[i].Y);
    } else if (t == 4 && i + 2 < n) {
      cairo_curve_to(C, p[i].X, p[i].Y, p[i + 1].X, p[i + 1].Y, p[i + 2].X, p[i + 2].Y);
      // A curve takes three points, and the close flag that counts is the one on its last point.
      last = i += 2;
    } else {
      // A curve short of points or an unknown type ends the run, but the segments before it are
      // still drawn.
      break;
    }
    if (types[last] & 1) cairo_close_path(C);
  }
  Figure(false);
}

void TPlayer::MoveTo(TKDNPointI APoint) {
  // Outside a bracket nothing needs doing, since the next line starts from the interpreter's
  // position.
  if (FI.InPath() && Apply()) cairo_move_to(C, APoint.X, APoint.Y);
}

void TPlayer::LineTo(TKDNPointI APoint) {
  if (!Apply()) return;
  NewFigure();
  // Position must still be the start of the line when this is called, so it may move to the end
  // point only afterwards.
  if (!FI.InPath() || !cairo_has_current_point(C)) cairo_move_to(C, S().Position.X, S().Position.Y);
  cairo_line_to(C, APoint.X, APoint.Y);
  Figure(false);
}

void TPlayer::Rectangle(const TKDNRectI &ABox) {
  if (!Apply()) return;
  NewFigure();
  // The subtraction is done in double, because a box from a large negative to a large positive
  // edge overflows int32.
  cairo_rectangle(C, ABox.Left, ABox.Top, double(ABox.Right) - ABox.Left, double(ABox.Bottom) - ABox.Top);
  Figure(true);
}

void TPlayer::RoundRect(const TKDNRectI &ABox, int32_t ACornerWidth, int32_t ACornerHeight) {
  double l = ABox.Left, t = ABox.Top, r = ABox.Right, b = ABox.Bottom;
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  // The radii stop at half the box: a corner width of 30 on a box 20 wide gives 10, not 15, so
  // opposite corners do not overlap.
  const double rx = std::min(std::fabs(double(ACornerWidth)) / 2, (r - l) / 2);
  const double ry = std::min(std::fabs(double(ACornerHeight)) / 2, (b - t) / 2);
  if (!Apply()) return;
  NewFigure();
  // A zero radius cannot go through EllipseArc, whose scale would have no inverse.
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(C, l, t, r - l, b - t);
  } else {
    const double pi = std::numbers::pi;
    auto corner = [&](double cx, double cy, double a) { EllipseArc(cx, cy, rx, ry, a, a + pi / 2, false); };
    cairo_new_sub_path(C);
    // The corners run from top right to bottom right, bottom left and top left. Cairo joins each
    // arc to the current point with a straight line, which draws the sides.
    corner(r - rx, t + ry, -pi / 2);
    corner(r - rx, b - ry, 0);
    corner(l + rx, b - ry, pi / 2);
    corner(l + rx, t + ry, pi);
    cairo_close_path(C);
  }
  Figure(true);
}

// The centre and radii of the ellipse in a box; false for an empty one.
bool Oval(const TKDNRectI &ABox, double &cx, double &cy, double &rx, double &ry) {
  // A box given with its edges swapped is turned round first, so the radii cannot come out
  // negative.
  double l = ABox.Left, t = ABox.Top, r = ABox.Right, b = ABox.Bottom;
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
  return rx > 0 && ry > 0;
}

// Draws on a unit circle stretched to the ellipse, so a1 and a2 are angles on that circle and not
// on the page. The stretch is undone before any stroking; otherwise the pen would be distorted
// with it.
void TPlayer::EllipseArc(double cx, double cy, double rx, double ry, double a1, double a2, bool ACcw) {
  cairo_save(C);
  cairo_translate(C, cx, cy);
  cairo_scale(C, rx, ry);
  if (Sane(C)) ACcw ? cairo_arc_negative(C, 0, 0, 1, a1, a2) : cairo_arc(C, 0, 0, 1, a1, a2);
  cairo_restore(C);
}

void TPlayer::Ellipse(const TKDNRectI &ABox) {
  double cx, cy, rx, ry;
  if (!Oval(ABox, cx, cy, rx, ry) || !Apply()) return;
  NewFigure();
  // Without a new sub-path, a current point in the bracket would be joined to the ellipse by a
  // line.
  cairo_new_sub_path(C);
  EllipseArc(cx, cy, rx, ry, 0, 2 * std::numbers::pi, false);
  cairo_close_path(C);
  Figure(true);
}

void TPlayer::Arc(TKDNEmfArcKind AKind, const TKDNRectI &ABox, TKDNPointI AStart, TKDNPointI AEnd) {
  TKDNEmfState &s = S();
  double cx, cy, rx, ry;
  if (!Oval(ABox, cx, cy, rx, ry) || !Apply()) return;
  NewFigure();
  // The given points fix only a direction and need not lie on the ellipse. Dividing by the radii
  // takes them to the unit circle: with radii 100 and 50, a point 100 right and 50 below the
  // centre is at 45 degrees.
  const double a1 = std::atan2((AStart.Y - cy) / ry, (AStart.X - cx) / rx);
  double a2 = std::atan2((AEnd.Y - cy) / ry, (AEnd.X - cx) / rx);
  // Counter-clockwise on the page is towards smaller angles where y grows downwards.
  cairo_matrix_t page;
  PageMatrix(page);
  bool ccw = s.ArcDirection != 2;
  if (page.yy * page.xx < 0) ccw = !ccw;
  // Equal angles mean the whole ellipse, and Cairo would draw an empty arc, so one full turn is
  // added in the drawing direction.
  if (a2 == a1) a2 += ccw ? -2 * std::numbers::pi : 2 * std::numbers::pi;
  if (AKind == eaArc || AKind == eaChord) cairo_new_sub_path(C);
  // The arc is joined to this point by a line and the closing returns to it, which makes the two
  // radii of the pie.
  if (AKind == eaPie) cairo_move_to(C, cx, cy);
  if (AKind == eaArcTo && (!FI.InPath() || !cairo_has_current_point(C))) cairo_move_to(C, s.Position.X, s.Position.Y);
  EllipseArc(cx, cy, rx, ry, a1, a2, ccw);
  // The end of the arc is computed here, so the back end has to move the position itself.
  if (AKind == eaArcTo) s.Position = Whole(cx + rx * std::cos(a2), cy + ry * std::sin(a2));
  if (AKind == eaChord || AKind == eaPie) cairo_close_path(C);
  Figure(AKind == eaChord || AKind == eaPie);
}

void TPlayer::SetPixel(TKDNPointI APoint, TKDNColorRef AColor) {
  if (!Apply()) return;
  cairo_new_path(C);
  // A square of one logical unit, so the dot scales with the picture.
  cairo_rectangle(C, APoint.X, APoint.Y, 1, 1);
  SetColor(C, AColor);
  cairo_fill(C);
}

void TPlayer::EndPath() {
  // The interpreter must still report the bracket as open during this call, or the path is lost.
  if (!FI.InPath()) return;
  if (FPath) cairo_path_destroy(FPath);
  // Kept in device units, so that later mapping changes do not move it.
  cairo_identity_matrix(C);
  FPath = cairo_copy_path(C);
  cairo_new_path(C);
}

void TPlayer::AbortPath() {
  cairo_new_path(C);
  if (FPath) cairo_path_destroy(FPath);
  FPath = nullptr;
}

// Uses up the stored path, so one bracket can be drawn or clipped with once. It comes back in
// under the identity matrix, as it was copied, and the context is left with that matrix. When
// there is no usable matrix the stored path stays where it is.
bool TPlayer::TakePath() {
  if (!FPath || FPath->status != CAIRO_STATUS_SUCCESS || !Apply()) return false;
  cairo_identity_matrix(C);
  cairo_new_path(C);
  cairo_append_path(C, FPath);
  cairo_path_destroy(FPath);
  FPath = nullptr;
  return true;
}

void TPlayer::DrawPath(TKDNEmfPathOp AOp) {
  if (!TakePath()) return;
  // The pen's width follows the mapping in force.
  Apply();
  if (AOp == eoFill) {
    Fill();
    // Fill leaves the path in place, whereas FillAndStroke clears it itself.
    cairo_new_path(C);
  } else {
    FillAndStroke(AOp == eoStrokeAndFill);
  }
}

void TPlayer::SelectClipPath(int32_t AMode) {
  // Only the clip modes that narrow or replace the clip.
  if (AMode == 5 && FPath && FPath->status == CAIRO_STATUS_SUCCESS && Apply()) {
    // The reset must come before TakePath, because BaseClip starts a new path and would wipe the
    // one just taken. The condition repeats TakePath's own tests, so the old clip is not thrown
    // away when there is no path to replace it.
    cairo_reset_clip(C);
    BaseClip();
  }
  if (!TakePath()) return;
  if (AMode == 1 || AMode == 5) {
    cairo_set_fill_rule(C, S().PolyFillMode == 2 ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(C);
  }
  cairo_new_path(C);
}

void TPlayer::IntersectClipRect(const TKDNRectI &r) {
  if (!Apply()) return;
  cairo_new_path(C);
  cairo_rectangle(C, r.Left, r.Top, double(r.Right) - r.Left, double(r.Bottom) - r.Top);
  // Cairo intersects with the clip in force, so this can narrow it but not widen it.
  cairo_clip(C);
}

void TPlayer::ExcludeClipRect(const TKDNRectI &r) {
  if (!Apply()) return;
  double x1, y1, x2, y2;
  cairo_clip_extents(C, &x1, &y1, &x2, &y2);
  cairo_new_path(C);
  // Under the even-odd rule the area inside both rectangles counts twice and drops out. Any part
  // of the excluded rectangle beyond the clip extents counts once, but the intersection with the
  // present clip removes it.
  cairo_rectangle(C, x1, y1, x2 - x1, y2 - y1);
  cairo_rectangle(C, r.Left, r.Top, double(r.Right) - r.Left, double(r.Bottom) - r.Top);
  cairo_set_fill_rule(C, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_clip(C);
}

void TPlayer::SelectClipRegion(int32_t AMode, const TKDNEmfRegion &ARegion) {
  // Only the modes that narrow or replace the clip; the rectangles are in device units.
  constexpr int32_t RgnAnd = 1, RgnCopy = 5;
  // Done before the test for a region, so a copy without one simply returns to the box's clip.
  if (AMode == RgnCopy) {
    cairo_reset_clip(C);
    BaseClip();
  }
  if (!ARegion.Present() || (AMode != RgnAnd && AMode != RgnCopy)) return;
  const std::vector<TKDNRectI> rects = ARegion.Rects();
  // Has to follow BaseClip, which leaves the outer matrix set.
  if (!ApplyDevice()) return;
  AddRects(rects);
  // With the winding rule, rectangles that overlap count as one area. A region without rectangles
  // gives an empty path, which clips everything away.
  cairo_set_fill_rule(C, CAIRO_FILL_RULE_WINDING);
  cairo_clip(C);
}

void TPlayer::AddRects(const std::vector<TKDNRectI> &ARects) {
  cairo_new_path(C);
  for (const TKDNRectI &q : ARects)
    cairo_rectangle(C, q.Left, q.Top, double(q.Right) - q.Left, double(q.Bottom) - q.Top);
}

void TPlayer::FillRegion(const TKDNEmfBrush &ABrush, const TKDNEmfRegion &ARegion) {
  // These rectangles are in logical units and need the full mapping, unlike those of
  // SelectClipRegion.
  if (!Apply()) return;
  const std::vector<TKDNRectI> rects = ARegion.Rects();
  AddRects(rects);
  SetColor(C, ABrush.Color);
  cairo_fill(C);
}

void TPlayer::Blit(const TKDNEmfBlit &b) {
  switch (b.Type) {
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
      if (b.HasBitmap()) {
        // The source transform only moves and scales the source rectangle.
        const double sx = b.SrcX + double(b.SrcXForm.eDx), sy = b.SrcY + double(b.SrcXForm.eDy);
        // Limited to 2e9 either way, which an int32 can hold, so the cast is defined.
        auto i32 = [](double v) { return static_cast<int32_t>(std::clamp(std::trunc(v), -2e9, 2e9)); };
        Bitmap(b, b.X, b.Y, b.Cx, b.Cy, i32(sx), i32(sy), i32(double(b.SrcCx) * b.SrcXForm.eM11),
               i32(double(b.SrcCy) * b.SrcXForm.eM22));
      } else if ((b.Rop == 0xF00021 && !S().Sel.Brush.Null) || b.Rop == 0x42 || b.Rop == 0xFF0062) {
        // A pattern, black or white fill of the destination.
        if (!Apply()) break;
        cairo_new_path(C);
        cairo_rectangle(C, b.X, b.Y, b.Cx, b.Cy);
        SetColor(C, b.Rop == 0x42 ? 0 : b.Rop == 0xFF0062 ? 0xFFFFFF : S().Sel.Brush.Color);
        cairo_fill(C);
      }
      break;
    case EMR_ALPHABLEND:
    case EMR_TRANSPARENTBLT: {
      if (!b.HasBitmap()) break;
      // Alpha blending: the blend function's constant alpha, negative when the source has alpha of
      // its own; a transparent blit: its colour key.
      const bool alpha = b.Type == EMR_ALPHABLEND;
      // A Rop of 0x01800000 gives 128 / 255, about 0.5, negated because bit 24 is set. A constant
      // alpha of 0 becomes -0.0, which is not below zero in Bitmap, but it paints nothing either
      // way.
      const double constant = ((b.Rop >> 16) & 0xFF) / 255.0 * ((b.Rop >> 24) & 1 ? -1 : 1);
      Bitmap(b, b.X, b.Y, b.Cx, b.Cy, b.SrcX, b.SrcY, b.SrcCx, b.SrcCy, alpha ? constant : 1,
             alpha ? -1 : int64_t(b.Rop & 0xFFFFFF));
      break;
    }
    default:
      Bitmap(b, b.X, b.Y, b.Cx, b.Cy, b.SrcX, b.SrcY, b.SrcCx, b.SrcCy);
  }
}

void TPlayer::Text(const TKDNEmfText &T) {
  TKDNEmfState &s = S();
  const uint32_t options = T.Options;
  const double rl = T.Rect.Left, rt = T.Rect.Top, rr = T.Rect.Right, rb = T.Rect.Bottom;
  const String &str = T.Text;
  // With this option the string holds glyph numbers of the font instead of characters.
  const bool glyphIds = (options & 0x10) != 0;
  const TKDNLogFont &f = s.Sel.Font;
  TKDNFontFace *face = KDNResolveFont(f.FaceName, f.Weight >= 600, f.Italic);
  if (!face || !face->CairoFace || !Apply()) return;
  TKDNFontOutline m;
  double ascent = 0.8, descent = 0.2;  // of the em, when the face gives nothing
  if (KDNFontOutlineMetrics(face, m) && m.EmSquare > 0 && m.Ascent + std::abs(m.Descent) > 0) {
    ascent = double(m.Ascent) / m.EmSquare;
    descent = double(std::abs(m.Descent)) / m.EmSquare;
  }
  // A height of 0 asks for the default size.
  const double height = f.Height;
  // A negative height is the em itself, a positive one the whole cell from ascent to descent. With
  // an ascent of 0.9 and a descent of 0.3, a height of 24 gives an em of 20, the same as -20.
  const double em = height < 0 ? -height : (height == 0 ? 16 : height / (ascent + descent));
  if (!(em > 0 && em < 1e6)) return;
  // The glyphs and their positions along the baseline, in logical units.
  struct TItem {
    TKDNFontFace *Face;
    uint32_t Glyph;
    double X;
  };
  std::vector<TItem> items;
  items.reserve(str.size());
  // Advances in the record take precedence over the font's. There must be one for each unit of the
  // text, as they are read by the same index.
  const std::vector<int32_t> dx = T.HasAdvances() ? T.Advances() : std::vector<int32_t>();
  double x = 0;
  for (size_t i = 0; i < str.size(); ++i) {
    TKDNFontFace *use = face;
    uint32_t g = str[i];
    if (glyphIds) {
      // A glyph the face does not have would put the font engine into a lasting error.
      const auto *ft = static_cast<FT_Face>(face->FTFace);
      if (!ft || g >= uint32_t(ft->num_glyphs)) g = 0;
    } else {
      g = KDNFontGlyph(face, str[i]);
      // Glyph 0 means the face lacks the character, so a fallback face is tried. If that cannot be
      // drawn with, the first face shows its missing glyph.
      if (g == 0) {
        use = KDNFontFallback(face, str[i]);
        g = use && use->CairoFace ? KDNFontGlyph(use, str[i]) : 0;
        if (!use || !use->CairoFace) use = face;
      }
    }
    // x is still the start of this glyph; its advance is added afterwards, so after the loop x is
    // the width of the run. Font advances are divided by the em square of the face really used, as
    // a fallback may have another one.
    items.push_back({use, g, x});
    if (!dx.empty())
      x += dx[i];
    else
      x += double(KDNFontGlyphAdvance(use, g)) / std::max<Integer>(use->EmSquare, 1) * em;
  }
  const double width = x;
  double refX = T.Ref.X, refY = T.Ref.Y;
  if (s.TextAlign & KDN_TA_UPDATECP) {
    refX = s.Position.X;
    refY = s.Position.Y;
  }
  // Where the run starts and where its baseline lies, from the reference point.
  double x0 = 0, base = em * ascent;
  // The centre value includes the right-alignment bit, so it has to be compared in full and tested
  // first. Baseline and bottom are related in the same way.
  if ((s.TextAlign & KDN_TA_CENTER) == KDN_TA_CENTER)
    x0 = -width / 2;
  else if (s.TextAlign & KDN_TA_RIGHT)
    x0 = -width;
  // Offsets grow downwards: with an em of 20, ascent 0.9 and descent 0.3, the baseline lies at 18
  // for top alignment, 0 for baseline and -6 for bottom.
  if ((s.TextAlign & KDN_TA_BASELINE) == KDN_TA_BASELINE)
    base = 0;
  else if (s.TextAlign & KDN_TA_BOTTOM)
    base = -em * descent;
  cairo_save(C);
  const bool clipped = (options & KDN_ETO_CLIPPED) && rr > rl && rb > rt;
  if (clipped) {
    cairo_new_path(C);
    cairo_rectangle(C, rl, rt, rr - rl, rb - rt);
    cairo_clip(C);
  }
  // Painted before the frame is moved and turned, because the rectangle is in plain logical
  // coordinates.
  if ((options & KDN_ETO_OPAQUE) && rr > rl && rb > rt) {
    cairo_new_path(C);
    cairo_rectangle(C, rl, rt, rr - rl, rb - rt);
    SetColor(C, s.BkColor);
    cairo_fill(C);
  }
  // The text's own frame: at the reference point, turned by the font's angle, y downwards on the
  // page even where the mapping turns it upwards.
  cairo_translate(C, refX, refY);
  cairo_matrix_t now;
  cairo_get_matrix(C, &now);
  // A negative determinant means the complete matrix mirrors the picture, and the glyphs would
  // come out mirrored with it.
  const bool flipY = now.xx * now.yy - now.xy * now.yx < 0;
  if (flipY) cairo_scale(C, 1, -1);
  // The font gives tenths of a degree, so 900 is a right angle; Escapement counts when Orientation
  // is zero. Cairo's positive angles turn from x towards y, hence the minus sign below.
  const double angle = (f.Orientation != 0 ? f.Orientation : f.Escapement) / 10.0;
  if (angle != 0) cairo_rotate(C, -angle * std::numbers::pi / 180 * (flipY ? -1 : 1));
  // Text too small to see, or too large to be a font size, is left out: the font engine fails on
  // such sizes.
  cairo_get_matrix(C, &now);
  // The lengths in device pixels of one em along and across the baseline. The area test also
  // refuses a shear that makes the two directions nearly parallel, with a sine below 0.01.
  const double across = std::hypot(now.xx, now.yx) * em, up = std::hypot(now.xy, now.yy) * em;
  const double area = std::fabs(now.xx * now.yy - now.xy * now.yx) * em * em;
  if (!Sane(C) || !(across >= 0.05 && across <= 10000 && up >= 0.05 && up <= 10000 && area >= 0.01 * across * up)) {
    cairo_restore(C);
    return;
  }
  // The opaque rectangle, when asked for, replaces this background, which covers just the run from
  // its ascent to its descent.
  if (!(options & KDN_ETO_OPAQUE) && s.BkMode == 2) {
    cairo_new_path(C);
    cairo_rectangle(C, x0, base - em * ascent, width, em * (ascent + descent));
    SetColor(C, s.BkColor);
    cairo_fill(C);
  }
  SetColor(C, s.TextColor);
  cairo_set_font_size(C, em);
  std::vector<cairo_glyph_t> run;
  // Neighbouring glyphs of the same face go out in one call, and a change of face starts a new
  // run. The font size set above stays in force when the face changes.
  for (size_t i = 0; i < items.size();) {
    TKDNFontFace *use = items[i].Face;
    run.clear();
    for (; i < items.size() && items[i].Face == use; ++i) run.push_back({items[i].Glyph, x0 + items[i].X, base});
    cairo_set_font_face(C, use->CairoFace);
    cairo_show_glyphs(C, run.data(), static_cast<int>(run.size()));
  }
  // Underline and strike-out as bars, as the PDF export draws them.
  for (int line = 0; line < 2; ++line) {
    if (!(line == 0 ? f.Underline : f.StrikeOut)) continue;
    // With an em of 30 the underline is centred 3.75 below the baseline and the strike-out 10
    // above it, both 2 thick.
    const double y = base + (line == 0 ? em / 8 : -em / 3);
    cairo_new_path(C);
    cairo_rectangle(C, x0, y - em / 30, width, em / 15);
    cairo_fill(C);
  }
  cairo_restore(C);
  if (s.TextAlign & KDN_TA_UPDATECP) s.Position = Whole(refX + width, refY);
}

void TPlayer::Bitmap(const TKDNEmfBlit &B, double ADX, double ADY, double ADW, double ADH, int32_t ASX, int32_t ASY,
                     int32_t ASW, int32_t ASH, double AAlpha, int64_t ATransparent) {
  TKDNRasterImage img = B.Decode();
  // Cairo's image surfaces go no further than 32767 pixels a side, and the limit also keeps the
  // row size of four bytes per pixel within an int.
  if (img.Width <= 0 || img.Height <= 0 || img.Width > 32767 || img.Height > 32767) return;
  if (AAlpha < 0) {
    // Alpha blending with the source's own alpha: a 32-bit bitmap of premultiplied pixels, which
    // the plain decoder takes as opaque when its header has no alpha mask.
    AAlpha = -AAlpha;
    const uint8_t *info = B.Info(), *bits = B.Bits();
    const size_t ACbBmi = B.CbBmi, ACbBits = B.CbBits;
    const size_t w = size_t(img.Width), h = size_t(img.Height);
    // The header must reach past the bit count at offset 14. The size is tested by division, so a
    // product cannot overflow: 100 by 50 pixels need 20000 bytes, and 20000 / 4 / 100 is 50.
    if (ACbBmi >= 16 && KDNGetU16LE(info + 14) == 32 && ACbBits / 4 / w >= h) {
      const bool topDown = static_cast<int32_t>(KDNGetU32LE(info + 8)) < 0;
      for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x) {
          // A positive height means the bottom row is stored first, so of 50 rows, row 0 of the
          // image is read from row 49.
          const uint8_t *q = bits + 4 * ((topDown ? y : h - 1 - y) * w + x);
          const uint8_t a = q[3];
          // In premultiplied pixels no channel may exceed the alpha, which Cairo relies on, so
          // larger values are cut to it.
          img.Pixels[y * w + x] = (uint32_t(a) << 24) | (uint32_t(std::min(q[2], a)) << 16) |
                                  (uint32_t(std::min(q[1], a)) << 8) | std::min(q[0], a);
        }
    }
  }
  // The key's bytes are swapped into the image's order with full alpha: 0x0000FF, red, becomes
  // 0xFFFF0000. A matching pixel is set to 0, since a transparent premultiplied pixel has no
  // colour either.
  if (ATransparent >= 0) {
    // The colour key ($BBGGRR) becomes see-through.
    const uint32_t key =
        0xFF000000u | ((ATransparent & 0xFF) << 16) | (ATransparent & 0xFF00) | ((ATransparent >> 16) & 0xFF);
    for (uint32_t &px : img.Pixels)
      if (px == key) px = 0;
  }
  // A source rectangle outside the picture stands for the whole of it.
  if (ASX < 0 || ASY < 0 || ASW <= 0 || ASH <= 0 || ASX >= img.Width || ASY >= img.Height) {
    ASX = ASY = 0;
    ASW = img.Width;
    ASH = img.Height;
  }
  // The start lies inside the picture by now, so these differences are at least 1 and the
  // divisions below are defined.
  ASW = std::min(ASW, img.Width - ASX);
  ASH = std::min(ASH, img.Height - ASY);
  if (ADW == 0 || ADH == 0 || !Apply()) return;
  // The surface uses the pixels of img without copying them, so it has to be destroyed before img
  // goes out of scope. The restore below gives up the context's own hold on it first.
  cairo_surface_t *surf = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char *>(img.Pixels.data()), CAIRO_FORMAT_ARGB32, img.Width, img.Height, img.Width * 4);
  if (cairo_surface_status(surf) == CAIRO_STATUS_SUCCESS) {
    cairo_save(C);
    cairo_translate(C, ADX, ADY);
    // A negative destination size mirrors the picture: -200 over 100 source pixels gives a scale
    // of -2.
    cairo_scale(C, ADW / ASW, ADH / ASH);
    if (Sane(C)) {
      // The offset puts the source rectangle's first pixel on the origin of the scaled frame.
      cairo_set_source_surface(C, surf, -ASX, -ASY);
      // Repeats the edge pixels outwards, so that smoothing a stretched picture does not blend its
      // border with transparency.
      cairo_pattern_set_extend(cairo_get_source(C), CAIRO_EXTEND_PAD);
      cairo_new_path(C);
      cairo_rectangle(C, 0, 0, ASW, ASH);
      cairo_clip(C);
      cairo_paint_with_alpha(C, AAlpha);
    }
    cairo_restore(C);
  }
  cairo_surface_destroy(surf);
}

void TPlayer::Gradient(const TKDNEmfGradient &G) {
  struct TVertex {
    double X, Y, R, G, B;
  };
  auto vertex = [&](uint32_t t, int k) -> TVertex {
    const TKDNEmfGradient::TVertex v = G.Vertex(t, k);
    // Vertex colours have 16 bits a channel, so 65535 is full intensity.
    return {double(v.X), double(v.Y), v.R / 65535.0, v.G / 65535.0, v.B / 65535.0};
  };
  const uint32_t mode = G.Mode();
  if (!Apply()) return;
  for (uint32_t t = 0; t < G.Items(); ++t) {
    const TVertex a = vertex(t, 0), b = vertex(t, 1);
    cairo_new_path(C);
    if (mode == 2) {
      // A triangle takes its first corner's colour, as in the PDF export.
      const TVertex c = vertex(t, 2);
      cairo_move_to(C, a.X, a.Y);
      cairo_line_to(C, b.X, b.Y);
      cairo_line_to(C, c.X, c.Y);
      cairo_close_path(C);
      cairo_set_source_rgb(C, a.R, a.G, a.B);
      cairo_fill(C);
      continue;
    }
    // The corners may come in either order: the colour line below runs from a to b as well, so
    // each colour stays at its own corner.
    cairo_rectangle(C, a.X, a.Y, b.X - a.X, b.Y - a.Y);
    cairo_pattern_t *p =
        mode == 0 ? cairo_pattern_create_linear(a.X, 0, b.X, 0) : cairo_pattern_create_linear(0, a.Y, 0, b.Y);
    cairo_pattern_add_color_stop_rgb(p, 0, a.R, a.G, a.B);
    cairo_pattern_add_color_stop_rgb(p, 1, b.R, b.G, b.B);
    cairo_set_source(C, p);
    cairo_fill(C);
    // The context holds its own reference to the source, so the one from the creation is released
    // here.
    cairo_pattern_destroy(p);
  }
}

}  // namespace

void KDNPlayEmf(cairo_t *ACtx, const uint8_t *AData, size_t ASize, double AX, double AY, double AW, double AH) {
  // Built before the player touches the context, so an exception from here leaves nothing to undo.
  TKDNEmfReader reader(AData, ASize);
  if (!ACtx || cairo_status(ACtx) != CAIRO_STATUS_SUCCESS || !(AW > 0 && AH > 0)) return;
  TPlayer player(ACtx, AX, AY, AW, AH);
  // Finish has to run on both ways out, or the caller would get back a context with saves, a clip
  // and a matrix left over from the replay.
  try {
    player.Play(reader);
  } catch (...) {
    player.Finish();
    throw;
  }
  player.Finish();
}

}  // namespace kdn

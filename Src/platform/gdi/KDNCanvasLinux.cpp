/*
 * Draws on a Cairo context in two styles. The plain calls use the pen, brush and text attributes
 * stored in the canvas and fill whole pixels without smoothing, though their glyphs are greyscale;
 * the Smooth calls take colour and pen as arguments, are antialiased and follow the stored
 * rotation. Both draw on FCtx, which is either the context of the canvas's own image surface or an
 * attached one, and draw nothing while there is none. Each drawing call saves and restores the
 * Cairo state, so colour, operator and transform don't leak into the next. TKDNCanvasPath records
 * figures that Build later replays into a context.
 */
#include "gdi/KDNCanvasLinux.h"

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "gdi/KDNFontsLinux.h"
#include "gdi/KDNTextShaping.h"
#include "rtl/SysUtils.h"

namespace kdn {

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

// Red sits in bits 16 to 23, the reverse of TKDNColorRef, and the top byte is ignored: 0xFF8000
// gives red 1.0, green 128/255, blue 0.
void SetRGB(cairo_t *ACtx, Cardinal AColor) {
  cairo_set_source_rgb(ACtx, ((AColor >> 16) & 0xFF) / 255.0, ((AColor >> 8) & 0xFF) / 255.0, (AColor & 0xFF) / 255.0);
}

// Alpha comes from the top byte and the colour parts are not premultiplied, as Cairo expects here:
// 0x80FF0000 is full red at alpha 128/255.
void SetARGB(cairo_t *ACtx, uint32_t AColor) {
  cairo_set_source_rgba(ACtx, ((AColor >> 16) & 0xFF) / 255.0, ((AColor >> 8) & 0xFF) / 255.0, (AColor & 0xFF) / 255.0,
                        ((AColor >> 24) & 0xFF) / 255.0);
}

void EllipsePath(cairo_t *ACtx, double AX, double AY, double AW, double AH) {
  // Scaling by zero would make the matrix singular and put the context into a lasting error state.
  if (AW == 0 || AH == 0) return;
  cairo_save(ACtx);
  cairo_translate(ACtx, AX + AW / 2, AY + AH / 2);
  cairo_scale(ACtx, AW / 2, AH / 2);
  // Without a new sub-path Cairo would join the arc to an earlier current point by a straight
  // line.
  cairo_new_sub_path(ACtx);
  cairo_arc(ACtx, 0, 0, 1, 0, 2 * std::numbers::pi);
  cairo_close_path(ACtx);
  // The path keeps its shape after the restore, so a later stroke has an even width instead of one
  // stretched by the scale.
  cairo_restore(ACtx);
}

struct TPt {
  double X, Y;
};

// The polyline moved sideways by ADist (to the right of its direction in y-down space), with
// mitred corners held to four times the distance.
std::vector<TPt> OffsetPolyline(const std::vector<TPt> &APts, bool AClosed, double ADist) {
  const size_t n = APts.size();
  std::vector<TPt> r;
  // With fewer than two points there is no direction to move along, so the points come back
  // unchanged; StrokeWith drops such lines.
  if (n < 2 || ADist == 0) return APts;
  auto normal = [&](size_t i, size_t j, TPt &ANormal) {
    const double dx = APts[j].X - APts[i].X, dy = APts[j].Y - APts[i].Y, len = std::hypot(dx, dy);
    if (len == 0) return false;
    // The direction turned a quarter: a line going right (1, 0) gets (0, 1), which points down on
    // the screen.
    ANormal = {-dy / len, dx / len};
    return true;
  };
  for (size_t i = 0; i < n; ++i) {
    TPt n1{0, 0}, n2{0, 0};
    bool h1 = false, h2 = false;
    if (i > 0 || AClosed) h1 = normal(i > 0 ? i - 1 : n - 1, i, n1);
    if (i + 1 < n || AClosed) h2 = normal(i, i + 1 < n ? i + 1 : 0, n2);
    // An open end or a zero-length segment has no normal, so the point borrows the one from its
    // other side. If both are missing they stay zero and the point doesn't move.
    if (!h1) n1 = n2;
    if (!h2) n2 = n1;
    TPt m{n1.X + n2.X, n1.Y + n2.Y};
    const double mlen = std::hypot(m.X, m.Y);
    // The line doubles back on itself and the normals cancel out; the incoming one is used to
    // avoid dividing by zero.
    if (mlen < 1e-9) {
      m = n1;
    } else {
      m = {m.X / mlen, m.Y / mlen};
      const double cosHalf = m.X * n1.X + m.Y * n1.Y;
      // The offset grows by one over the cosine of half the turn, so both moved segments meet in
      // one corner. Going right and then down at (10, 0) with distance 2, the cosine is 0.707 and
      // the scale 1.414, which gives (8, 2). The limit of 4 keeps sharp corners from shooting far
      // out.
      const double scale = std::min(1.0 / std::max(cosHalf, 1e-9), 4.0);
      m = {m.X * scale, m.Y * scale};
    }
    r.push_back({APts[i].X + m.X * ADist, APts[i].Y + m.Y * ADist});
  }
  return r;
}

}  // namespace

// ---- TKDNCanvasPath ----

void TKDNCanvasPath::MoveTo(double AX, double AY) {
  FOps.push_back({opMove, {AX, AY}});
  FHasPoint = true;
  FLastX = AX;
  FLastY = AY;
}

void TKDNCanvasPath::LineTo(double AX, double AY) {
  FOps.push_back({opLine, {AX, AY}});
  FHasPoint = true;
  FLastX = AX;
  FLastY = AY;
}

void TKDNCanvasPath::BezierTo(double AX1, double AY1, double AX2, double AY2, double AX3, double AY3) {
  FOps.push_back({opBezier, {AX1, AY1, AX2, AY2, AX3, AY3}});
  FHasPoint = true;
  FLastX = AX3;
  FLastY = AY3;
}

void TKDNCanvasPath::Arc(double AX, double AY, double AWidth, double AHeight, double AStart, double ASweep) {
  FOps.push_back({opArc, {AX, AY, AWidth, AHeight, AStart, ASweep}});
  // The end of the arc is worked out here so that LastPoint can report it. In the box 0, 0, 20, 10
  // a sweep from 0 to 90 degrees ends at (10, 10), the bottom, since y grows downwards.
  const double a = (AStart + ASweep) * kDeg;
  FHasPoint = true;
  FLastX = AX + AWidth / 2 + AWidth / 2 * std::cos(a);
  FLastY = AY + AHeight / 2 + AHeight / 2 * std::sin(a);
}

// The remembered last point stays at the end of the last segment; it doesn't go back to the
// figure's start.
void TKDNCanvasPath::Close() {
  FOps.push_back({opClose, {}});
}

// Ends the current figure without a closing line; the next segment then begins a new one.
void TKDNCanvasPath::StartFigure() {
  FOps.push_back({opStart, {}});
}

// Returns false, with the coordinates still set, when no point has been recorded yet.
bool TKDNCanvasPath::LastPoint(double &AX, double &AY) const {
  AX = FLastX;
  AY = FLastY;
  return FHasPoint;
}

// Appends to the context's current path and neither clears it first nor paints it; the caller does
// both. The operations keep their order, since whether a segment joins or begins a figure depends
// on what came before.
void TKDNCanvasPath::Build(cairo_t *ACtx) const {
  bool open = false;  // a figure is open and may be joined
  for (const TItem &it : FOps) {
    switch (it.Op) {
      case opMove:
        cairo_move_to(ACtx, it.V[0], it.V[1]);
        open = true;
        break;
      case opLine:
        // With no open figure the line's end point becomes the start of a new figure, and no line
        // is drawn to it.
        if (open)
          cairo_line_to(ACtx, it.V[0], it.V[1]);
        else
          cairo_move_to(ACtx, it.V[0], it.V[1]);
        open = true;
        break;
      case opBezier:
        if (!open) cairo_move_to(ACtx, it.V[0], it.V[1]);
        cairo_curve_to(ACtx, it.V[0], it.V[1], it.V[2], it.V[3], it.V[4], it.V[5]);
        open = true;
        break;
      case opArc: {
        const double w = it.V[2], h = it.V[3];
        if (w == 0 || h == 0) break;
        // In an open figure this is skipped on purpose: Cairo then draws a line from the current
        // point to the start of the arc.
        if (!open) cairo_new_sub_path(ACtx);
        cairo_save(ACtx);
        cairo_translate(ACtx, it.V[0] + w / 2, it.V[1] + h / 2);
        cairo_scale(ACtx, w / 2, h / 2);
        const double a1 = it.V[4] * kDeg, a2 = (it.V[4] + it.V[5]) * kDeg;
        // The direction needs its own call, because cairo_arc raises an end angle below the start
        // by full turns and would draw the other part of the ellipse.
        if (it.V[5] >= 0)
          cairo_arc(ACtx, 0, 0, 1, a1, a2);
        else
          cairo_arc_negative(ACtx, 0, 0, 1, a1, a2);
        cairo_restore(ACtx);
        open = true;
        break;
      }
      case opClose:
        if (open) cairo_close_path(ACtx);
        open = false;
        break;
      case opStart:
        open = false;
        break;
    }
  }
}

// ---- TKDNCanvasLinux ----

TKDNCanvasLinux::~TKDNCanvasLinux() {
  Release();
}

void TKDNCanvasLinux::Release() {
  // Compared before the own context is destroyed. An attached context stays in FCtx and is not
  // destroyed, as it belongs to the caller.
  if (FCtx == FOwnCtx) FCtx = nullptr;
  if (FOwnCtx) cairo_destroy(FOwnCtx);
  if (FSurface) cairo_surface_destroy(FSurface);
  FOwnCtx = nullptr;
  FSurface = nullptr;
  FSurfWidth = FSurfHeight = 0;
}

// Replaces the surface by a new, fully transparent one; the old pixels are not kept. On a size of
// zero or less, or when Cairo can't create the surface, it returns false and the canvas has no
// surface.
bool TKDNCanvasLinux::SetSurfaceSize(Integer AWidth, Integer AHeight) {
  // Must be read before Release, which clears both own pointers. It lets an attached context
  // remain the drawing target after the resize.
  const bool attached = FCtx && FCtx != FOwnCtx;
  Release();
  if (AWidth <= 0 || AHeight <= 0) return false;
  cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, AWidth, AHeight);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return false;
  }
  FSurface = s;
  FOwnCtx = cairo_create(s);
  FSurfWidth = AWidth;
  FSurfHeight = AHeight;
  if (!attached) FCtx = FOwnCtx;
  return true;
}

// Takes no reference, so the context must stay alive while it is attached. Null switches back to
// the own surface, if there is one.
void TKDNCanvasLinux::Attach(cairo_t *AContext) {
  FCtx = AContext ? AContext : FOwnCtx;
}

// The flush finishes pending drawing before the memory is touched directly. After writing pixels
// the caller must call MarkDirty, or Cairo may go on using what it had cached.
uint32_t *TKDNCanvasLinux::Pixels() {
  if (!FSurface) return nullptr;
  cairo_surface_flush(FSurface);
  return reinterpret_cast<uint32_t *>(cairo_image_surface_get_data(FSurface));
}

// In bytes, not pixels: divide by four before stepping the pointer that Pixels returns.
Integer TKDNCanvasLinux::Stride() const {
  return FSurface ? cairo_image_surface_get_stride(FSurface) : 0;
}

void TKDNCanvasLinux::MarkDirty() {
  if (FSurface) cairo_surface_mark_dirty(FSurface);
}

// Changes antialiasing, operator and source of the context, so callers wrap it in cairo_save and
// cairo_restore.
void TKDNCanvasLinux::PlainSource(Cardinal AColor) {
  cairo_set_antialias(FCtx, CAIRO_ANTIALIAS_NONE);
  if (FXor) {
    // Inverting what lies below, whatever the colour: drawing twice restores the surface.
    cairo_set_operator(FCtx, CAIRO_OPERATOR_DIFFERENCE);
    cairo_set_source_rgb(FCtx, 1, 1, 1);
  } else {
    cairo_set_operator(FCtx, CAIRO_OPERATOR_OVER);
    SetRGB(FCtx, AColor);
  }
}

void TKDNCanvasLinux::MoveTo(Integer AX, Integer AY) {
  FCurrX = AX;
  FCurrY = AY;
}

// Expects a context; LineTo checks for it. Widths below one pixel are raised to one.
void TKDNCanvasLinux::StrokePlain(double AX1, double AY1, double AX2, double AY2) {
  const double w = std::max(FPenWidth, 1.0);
  cairo_save(FCtx);
  PlainSource(FPenColor);
  if (!FPenDotted && (AY1 == AY2 || AX1 == AX2)) {
    // Axis-aligned: exact pixel rows, the end pixel left out, the thickness centred.
    const double t0 = std::floor((w - 1) / 2);
    if (AY1 == AY2) {
      // Keeps the start pixel and drops the end pixel in either direction: 2 to 5 covers pixels 2,
      // 3 and 4, while 5 to 2 covers 5, 4 and 3. Joined lines therefore don't paint their shared
      // pixel twice, which would undo it in inverting mode.
      const double x1 = AX1 <= AX2 ? AX1 : AX2 + 1, x2 = AX1 <= AX2 ? AX2 : AX1 + 1;
      // A width of 3 gives t0 = 1 and covers the row above, the row itself and the row below; a
      // width of 2 gives t0 = 0 and the extra row lies below.
      cairo_rectangle(FCtx, x1, AY1 - t0, x2 - x1, w);
    } else {
      const double y1 = AY1 <= AY2 ? AY1 : AY2 + 1, y2 = AY1 <= AY2 ? AY2 : AY1 + 1;
      cairo_rectangle(FCtx, AX1 - t0, y1, w, y2 - y1);
    }
    cairo_fill(FCtx);
  } else {
    cairo_set_line_width(FCtx, w);
    cairo_set_line_cap(FCtx, CAIRO_LINE_CAP_BUTT);
    if (FPenDotted) {
      // Dots and gaps one pen width long; never below a pixel.
      const double dash[2] = {w, w};
      cairo_set_dash(FCtx, dash, 2, 0);
    }
    // Integer coordinates name pixel corners in Cairo; the half moves the line onto the pixel
    // centres.
    cairo_move_to(FCtx, AX1 + 0.5, AY1 + 0.5);
    cairo_line_to(FCtx, AX2 + 0.5, AY2 + 0.5);
    cairo_stroke(FCtx);
  }
  cairo_restore(FCtx);
}

void TKDNCanvasLinux::LineTo(Integer AX, Integer AY) {
  // A line of no length draws nothing. The position below moves even without a context, so it
  // stays right for later calls.
  if (FCtx && (AX != FCurrX || AY != FCurrY)) StrokePlain(FCurrX, FCurrY, AX, AY);
  FCurrX = AX;
  FCurrY = AY;
}

void TKDNCanvasLinux::Rectangle(Integer AX1, Integer AY1, Integer AX2, Integer AY2) {
  if (!FCtx) return;
  if (AX1 > AX2) std::swap(AX1, AX2);
  if (AY1 > AY2) std::swap(AY1, AY2);
  if (AX2 <= AX1 || AY2 <= AY1) return;
  // The pen's ring lies on the edge pixels and grows inwards and outwards alike.
  const double w = std::max(FPenWidth, 1.0), out = std::floor((w - 1) / 2);
  // The right and bottom edges are exclusive. For a box from 10 to 20 and a pen of 3, out is 1 and
  // the ring's outer edges are 9 and 21: it covers pixels 9 to 11 and 18 to 20, centred on the
  // edge pixels 10 and 19.
  const double x1 = AX1 - out, y1 = AY1 - out, x2 = AX2 + out, y2 = AY2 + out;
  cairo_save(FCtx);
  if (FXor) {
    // Inverted once as a whole, so that drawing it again restores the surface.
    PlainSource(FBrushColor);
    cairo_rectangle(FCtx, x1, y1, x2 - x1, y2 - y1);
    cairo_fill(FCtx);
    cairo_restore(FCtx);
    return;
  }
  if (!FBrushNone) {
    PlainSource(FBrushColor);
    cairo_rectangle(FCtx, AX1, AY1, AX2 - AX1, AY2 - AY1);
    cairo_fill(FCtx);
  }
  // A ring in the brush colour that doesn't reach beyond the filled box would change nothing, so
  // it is skipped.
  if (!FPenNone && (FPenColor != FBrushColor || FBrushNone || out > 0)) {
    PlainSource(FPenColor);
    cairo_set_fill_rule(FCtx, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(FCtx, x1, y1, x2 - x1, y2 - y1);
    // Under the even-odd rule the inner rectangle cuts the hole. When the box has no room for one,
    // as with an outer side of 6 or less for a pen of 3, the ring is filled solid.
    if (x2 - x1 > 2 * w && y2 - y1 > 2 * w) cairo_rectangle(FCtx, x1 + w, y1 + w, x2 - x1 - 2 * w, y2 - y1 - 2 * w);
    cairo_fill(FCtx);
  }
  cairo_restore(FCtx);
}

void TKDNCanvasLinux::Ellipse(Integer AX1, Integer AY1, Integer AX2, Integer AY2) {
  if (!FCtx) return;
  cairo_save(FCtx);
  if (!FBrushNone) {
    PlainSource(FBrushColor);
    EllipsePath(FCtx, AX1, AY1, AX2 - AX1, AY2 - AY1);
    cairo_fill(FCtx);
  }
  if (FPenNone) {
    cairo_restore(FCtx);
    return;
  }
  PlainSource(FPenColor);
  cairo_new_path(FCtx);
  const double w = std::max(FPenWidth, 1.0);
  // Drawn half a pen width inside the box, so the outline's outer edge touches the box: from 0 to
  // 20 with a pen of 2 the path runs from 1 to 19.
  EllipsePath(FCtx, AX1 + w / 2, AY1 + w / 2, AX2 - AX1 - w, AY2 - AY1 - w);
  cairo_set_line_width(FCtx, w);
  cairo_stroke(FCtx);
  cairo_restore(FCtx);
}

void TKDNCanvasLinux::RoundRect(Integer AX1, Integer AY1, Integer AX2, Integer AY2, Integer ARX, Integer ARY) {
  if (!FCtx) return;
  const double w = std::max(FPenWidth, 1.0);
  auto path = [&](double x1, double y1, double x2, double y2) {
    // ARX and ARY are the full width and height of the corner ellipse, so they are halved; the
    // limit of half a side keeps opposite corners from overlapping.
    const double rx = std::min(ARX / 2.0, (x2 - x1) / 2), ry = std::min(ARY / 2.0, (y2 - y1) / 2);
    if (rx <= 0 || ry <= 0) {
      cairo_rectangle(FCtx, x1, y1, x2 - x1, y2 - y1);
      return;
    }
    cairo_new_sub_path(FCtx);
    auto corner = [&](double cx, double cy, double a1) {
      cairo_save(FCtx);
      cairo_translate(FCtx, cx, cy);
      cairo_scale(FCtx, rx, ry);
      cairo_arc(FCtx, 0, 0, 1, a1, a1 + std::numbers::pi / 2);
      cairo_restore(FCtx);
    };
    // Clockwise on the screen from the top right. Cairo links each arc to the end of the one
    // before, and those links form the straight sides.
    corner(x2 - rx, y1 + ry, -std::numbers::pi / 2);
    corner(x2 - rx, y2 - ry, 0);
    corner(x1 + rx, y2 - ry, std::numbers::pi / 2);
    corner(x1 + rx, y1 + ry, std::numbers::pi);
    cairo_close_path(FCtx);
  };
  cairo_save(FCtx);
  if (!FBrushNone) {
    PlainSource(FBrushColor);
    path(AX1, AY1, AX2, AY2);
    cairo_fill(FCtx);
  }
  if (FPenNone) {
    cairo_restore(FCtx);
    return;
  }
  PlainSource(FPenColor);
  path(AX1 + w / 2, AY1 + w / 2, AX2 - w / 2, AY2 - w / 2);
  cairo_set_line_width(FCtx, w);
  cairo_stroke(FCtx);
  cairo_restore(FCtx);
}

void TKDNCanvasLinux::ArcTo(Integer AX1, Integer AY1, Integer AX2, Integer AY2, Integer AXS, Integer AYS, Integer AXE,
                            Integer AYE) {
  const double cx = (AX1 + AX2) / 2.0, cy = (AY1 + AY2) / 2.0;
  const double rx = std::abs(AX2 - AX1) / 2.0, ry = std::abs(AY2 - AY1) / 2.0;
  if (!FCtx || rx <= 0 || ry <= 0) return;
  // Directions on the unit circle of the box (y downwards, so counter-clockwise is decreasing).
  const double a1 = std::atan2((AYS - cy) / ry, (AXS - cx) / rx);
  double a2 = std::atan2((AYE - cy) / ry, (AXE - cx) / rx);
  // Puts the end below the start so that the arc runs counter-clockwise. From the right (0) to the
  // bottom (90 degrees) it becomes -270, three quarters of a turn by way of the top; equal
  // directions give the whole ellipse.
  if (a2 >= a1) a2 -= 2 * std::numbers::pi;
  cairo_save(FCtx);
  PlainSource(FPenColor);
  cairo_set_line_width(FCtx, std::max(FPenWidth, 1.0));
  cairo_set_line_cap(FCtx, CAIRO_LINE_CAP_BUTT);
  // Beginning at the current position makes Cairo draw a line from there to the start of the arc.
  cairo_move_to(FCtx, FCurrX + 0.5, FCurrY + 0.5);
  cairo_save(FCtx);
  cairo_translate(FCtx, cx + 0.5, cy + 0.5);
  cairo_scale(FCtx, rx, ry);
  cairo_arc_negative(FCtx, 0, 0, 1, a1, a2);
  cairo_restore(FCtx);
  cairo_stroke(FCtx);
  cairo_restore(FCtx);
  // The next LineTo continues from the arc's end, rounded to whole units. It is not the point
  // passed in, which gives just a direction.
  FCurrX = RoundHalfAway(cx + rx * std::cos(a2));
  FCurrY = RoundHalfAway(cy + ry * std::sin(a2));
}

// An empty or reversed box draws nothing. The operator is left as the caller set it.
void TKDNCanvasLinux::FillRect(double AX1, double AY1, double AX2, double AY2, Cardinal AColor) {
  if (!FCtx || AX2 <= AX1 || AY2 <= AY1) return;
  cairo_save(FCtx);
  cairo_set_antialias(FCtx, CAIRO_ANTIALIAS_NONE);
  SetRGB(FCtx, AColor);
  cairo_rectangle(FCtx, AX1, AY1, AX2 - AX1, AY2 - AY1);
  cairo_fill(FCtx);
  cairo_restore(FCtx);
}

void TKDNCanvasLinux::ClipRect(Integer AX1, Integer AY1, Integer AX2, Integer AY2) {
  if (!FCtx) return;
  // cairo_clip can only narrow the region, so the former clip has to go first for the new one to
  // replace it.
  cairo_reset_clip(FCtx);
  cairo_new_path(FCtx);
  // A reversed box becomes an empty one, which hides all drawing until the clip is changed.
  cairo_rectangle(FCtx, AX1, AY1, std::max(0, AX2 - AX1), std::max(0, AY2 - AY1));
  cairo_clip(FCtx);
}

void TKDNCanvasLinux::ClearClip() {
  if (FCtx) cairo_reset_clip(FCtx);
}

void TKDNCanvasLinux::GlyphRun(const std::vector<TKDNGlyphItem> &AGlyphs, double AX, double AY, double APixelSize,
                               double AWidth, double AAscent, double ADescent, double AStrikePos, double AStrikeSize) {
  if (!FCtx) return;
  // Horizontal alignment 1 centres and 2 sets the right edge at AX: with AX 100 and a width of 40
  // the text starts at 80 or 60, otherwise at 100. Vertically 0 means AY is the top, 2 the bottom,
  // and other values the baseline.
  const double x = FTextAlignH == 1 ? AX - AWidth / 2 : (FTextAlignH == 2 ? AX - AWidth : AX);
  const double baseline = FTextAlignV == 0 ? AY + AAscent : (FTextAlignV == 2 ? AY - ADescent : AY);
  cairo_save(FCtx);
  // The background goes first, or it would cover the glyphs.
  if (!FTransparent) FillRect(x, baseline - AAscent, x + AWidth, baseline + ADescent, FBackColor);
  cairo_set_operator(FCtx, CAIRO_OPERATOR_OVER);
  SetRGB(FCtx, FTextColor);
  cairo_font_options_t *options = cairo_font_options_create();
  // Hinting is off so that glyphs keep their unrounded shapes and advances, matching the positions
  // the caller worked out.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_set_font_options(FCtx, options);
  cairo_font_options_destroy(options);
  cairo_set_font_size(FCtx, APixelSize);
  // One show call per run of glyphs from the same face.
  std::vector<cairo_glyph_t> run;
  for (size_t i = 0; i < AGlyphs.size();) {
    // The inner loop takes at least this glyph, so the outer loop always advances, even when a run
    // without a usable face is skipped.
    TKDNFontFace *face = AGlyphs[i].Face;
    run.clear();
    for (; i < AGlyphs.size() && AGlyphs[i].Face == face; ++i)
      run.push_back({AGlyphs[i].Glyph, x + AGlyphs[i].X, baseline});
    if (!face || !face->CairoFace) continue;
    cairo_set_font_face(FCtx, face->CairoFace);
    cairo_show_glyphs(FCtx, run.data(), static_cast<int>(run.size()));
  }
  cairo_restore(FCtx);
  StrikeLine(x, baseline, AWidth, AStrikePos, AStrikeSize);
}

void TKDNCanvasLinux::StrikeLine(double AX, double ABaseline, double AWidth, double APos, double ASize) {
  if (!FCtx || ASize <= 0 || AWidth <= 0) return;
  if (FDoubleStrike) {
    // Two lines as thick as the one, a gap of twice that between them: apart at any size.
    const double line = std::max<double>(1.0, RoundHalfAway(ASize));
    // APos is the height above the baseline, and the block of four line widths is centred on it.
    // With baseline 20, position 5 and size 1 the lines fill rows 13 and 16, leaving 14 and 15
    // free.
    const double top = RoundHalfAway(ABaseline - APos - 2 * line);
    FillRect(AX, top, AX + AWidth, top + line, FTextColor);
    FillRect(AX, top + 3 * line, AX + AWidth, top + 4 * line, FTextColor);
    return;
  }
  const double top = RoundHalfAway(ABaseline - APos - ASize / 2);
  FillRect(AX, top, AX + AWidth, top + std::max<double>(1.0, RoundHalfAway(ASize)), FTextColor);
}

// Returns the horizontal factor of the matrix, which is the scale as long as the context is not
// rotated or sheared; 1 without a context.
double TKDNCanvasLinux::ContextScale() const {
  if (!FCtx) return 1;
  cairo_matrix_t m;
  cairo_get_matrix(FCtx, &m);
  return m.xx;
}

// ---- Smooth drawing ----

void TKDNCanvasLinux::SmoothRotate(double ADegrees, double ACX, double ACY) {
  FRotated = true;
  FAngle = ADegrees;
  FRotCX = ACX;
  FRotCY = ACY;
}

void TKDNCanvasLinux::SmoothResetTransform() {
  FRotated = false;
  FAngle = 0;
}

// Needs a context and exactly one SmoothEnd after it, as it pushes a saved state. Path, clip and
// source have to be set after this call, which clears the path and sets up the rotation.
void TKDNCanvasLinux::SmoothBegin() {
  cairo_save(FCtx);
  cairo_set_antialias(FCtx, CAIRO_ANTIALIAS_DEFAULT);
  cairo_set_operator(FCtx, CAIRO_OPERATOR_OVER);
  cairo_new_path(FCtx);
  if (FRotated) {
    // Cairo applies these to a point in reverse order: the centre moves to the origin, the turn is
    // made, and the centre moves back. A positive angle turns clockwise on the screen.
    cairo_translate(FCtx, FRotCX, FRotCY);
    cairo_rotate(FCtx, FAngle * kDeg);
    cairo_translate(FCtx, -FRotCX, -FRotCY);
  }
}

void TKDNCanvasLinux::SmoothEnd() {
  // The path is not part of the saved state, so a restore alone would leave remains of it for the
  // next drawing.
  cairo_new_path(FCtx);
  cairo_restore(FCtx);
}

void TKDNCanvasLinux::StrokeWith(const TKDNSmoothPen &APen) {
  // The current path is stroked; a pen narrower than a pixel still shows as a hairline.
  const double w = std::max(APen.Width, 0.0), unit = std::max(w, 1.0);
  SetARGB(FCtx, APen.Color);
  cairo_set_line_cap(FCtx, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(FCtx, CAIRO_LINE_JOIN_ROUND);
  std::vector<double> dash;
  // Dash lengths are multiples of the pen width, or of one pixel for thinner pens: 3 with a width
  // of 2 gives 6. Cairo rejects a negative length or a pattern of nothing but zeros with an error
  // state, hence the limit here and the test of the total below.
  for (double d : APen.Dash) dash.push_back(std::max(d, 0.0) * unit);
  double total = 0;
  for (double d : dash) total += d;
  if (!dash.empty() && total > 0)
    cairo_set_dash(FCtx, dash.data(), static_cast<int>(dash.size()), 0);
  else
    cairo_set_dash(FCtx, nullptr, 0, 0);
  if (APen.Compound.size() < 2 || w <= 1) {
    cairo_set_line_width(FCtx, std::max(w, 0.5));
    cairo_stroke(FCtx);
    return;
  }
  // Stripes: each pair of compound edges is a stroke of its own, moved sideways from the centre.
  cairo_path_t *flat = cairo_copy_path_flat(FCtx);
  cairo_new_path(FCtx);
  std::vector<std::vector<TPt>> lines;
  std::vector<bool> closed;
  // An element's length counts its header and its points, so this steps from one header to the
  // next.
  for (int i = 0; i < flat->num_data; i += flat->data[i].header.length) {
    const cairo_path_data_t &d = flat->data[i];
    switch (d.header.type) {
      case CAIRO_PATH_MOVE_TO:
        lines.push_back({TPt{flat->data[i + 1].point.x, flat->data[i + 1].point.y}});
        closed.push_back(false);
        break;
      case CAIRO_PATH_LINE_TO:
        if (lines.empty()) {
          lines.push_back({});
          closed.push_back(false);
        }
        lines.back().push_back({flat->data[i + 1].point.x, flat->data[i + 1].point.y});
        break;
      case CAIRO_PATH_CLOSE_PATH:
        if (!closed.empty()) closed.back() = true;
        break;
      default:
        break;
    }
  }
  cairo_path_destroy(flat);
  for (size_t s = 0; s + 1 < APen.Compound.size(); s += 2) {
    const double a = APen.Compound[s], b = APen.Compound[s + 1];
    if (b <= a) continue;
    // Edges are fractions across the pen, with 0.5 at the centre. For edges 0, 0.25, 0.75, 1 and a
    // width of 8 the stripes are moved by -3 and +3 and are 2 wide each. An odd last edge has no
    // partner and is ignored.
    const double offset = ((a + b) / 2 - 0.5) * w;
    for (size_t l = 0; l < lines.size(); ++l) {
      const std::vector<TPt> pts = OffsetPolyline(lines[l], closed[l], offset);
      // Cairo reports a move after each closed figure, which leaves lines of a single point; these
      // are dropped.
      if (pts.size() < 2) continue;
      cairo_move_to(FCtx, pts[0].X, pts[0].Y);
      for (size_t k = 1; k < pts.size(); ++k) cairo_line_to(FCtx, pts[k].X, pts[k].Y);
      if (closed[l]) cairo_close_path(FCtx);
    }
    cairo_set_line_width(FCtx, (b - a) * w);
    cairo_stroke(FCtx);
  }
}

void TKDNCanvasLinux::SmoothLine(const TKDNSmoothPen &APen, double AX1, double AY1, double AX2, double AY2) {
  if (!FCtx) return;
  SmoothBegin();
  cairo_move_to(FCtx, AX1, AY1);
  cairo_line_to(FCtx, AX2, AY2);
  StrokeWith(APen);
  SmoothEnd();
}

void TKDNCanvasLinux::SmoothFillRect(uint32_t AColor, double AX, double AY, double AW, double AH) {
  if (!FCtx) return;
  SmoothBegin();
  SetARGB(FCtx, AColor);
  cairo_rectangle(FCtx, AX, AY, AW, AH);
  cairo_fill(FCtx);
  SmoothEnd();
}

// The pen is centred on the rectangle's edge, so half of it lies outside, unlike in the plain
// Ellipse and RoundRect.
void TKDNCanvasLinux::SmoothOutlineRect(const TKDNSmoothPen &APen, double AX, double AY, double AW, double AH) {
  if (!FCtx) return;
  SmoothBegin();
  cairo_rectangle(FCtx, AX, AY, AW, AH);
  StrokeWith(APen);
  SmoothEnd();
}

void TKDNCanvasLinux::SmoothFillEllipse(uint32_t AColor, double AX, double AY, double AW, double AH) {
  if (!FCtx) return;
  SmoothBegin();
  SetARGB(FCtx, AColor);
  EllipsePath(FCtx, AX, AY, AW, AH);
  cairo_fill(FCtx);
  SmoothEnd();
}

void TKDNCanvasLinux::SmoothOutlineEllipse(const TKDNSmoothPen &APen, double AX, double AY, double AW, double AH) {
  if (!FCtx) return;
  SmoothBegin();
  EllipsePath(FCtx, AX, AY, AW, AH);
  StrokeWith(APen);
  SmoothEnd();
}

void TKDNCanvasLinux::SmoothFillPath(const TKDNCanvasPath &APath, uint32_t AColor) {
  if (!FCtx || APath.Empty()) return;
  SmoothBegin();
  // Where figures of the path overlap, the inner one cuts a hole, whatever its direction.
  cairo_set_fill_rule(FCtx, CAIRO_FILL_RULE_EVEN_ODD);
  APath.Build(FCtx);
  SetARGB(FCtx, AColor);
  cairo_fill(FCtx);
  SmoothEnd();
}

void TKDNCanvasLinux::SmoothStrokePath(const TKDNCanvasPath &APath, const TKDNSmoothPen &APen) {
  if (!FCtx || APath.Empty()) return;
  SmoothBegin();
  APath.Build(FCtx);
  StrokeWith(APen);
  SmoothEnd();
}

// Draws the source part ASX, ASY, ASW, ASH stretched into the destination box. The pixels are
// premultiplied ARGB and AStride is in bytes; Cairo refuses a stride it can't use, and nothing is
// drawn then.
void TKDNCanvasLinux::SmoothImage(const uint32_t *APixels, Integer AWidth, Integer AHeight, Integer AStride, double ADX,
                                  double ADY, double ADW, double ADH, double ASX, double ASY, double ASW, double ASH,
                                  bool AFlipX) {
  if (!FCtx || !APixels || AWidth <= 0 || AHeight <= 0 || ASW <= 0 || ASH <= 0 || ADW == 0 || ADH == 0) return;
  // Wraps the caller's memory without copying it, so the pixels must stay valid until this method
  // returns. They are only read, which is why the const can be cast away.
  cairo_surface_t *src =
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char *>(const_cast<uint32_t *>(APixels)),
                                          CAIRO_FORMAT_ARGB32, AWidth, AHeight, AStride);
  if (cairo_surface_status(src) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(src);
    return;
  }
  SmoothBegin();
  cairo_rectangle(FCtx, ADX, ADY, ADW, ADH);
  cairo_clip(FCtx);
  // Read backwards for a source point: move the source part to the origin, scale, flip, then move
  // to the destination. With ASX 10, ASW 25, ADX 100 and ADW 50 the scale is 2, so source x 10
  // lands at 100 and 35 at 150; flipped, they change places.
  cairo_translate(FCtx, ADX, ADY);
  if (AFlipX) {
    cairo_translate(FCtx, ADW, 0);
    cairo_scale(FCtx, -1, 1);
  }
  cairo_scale(FCtx, ADW / ASW, ADH / ASH);
  cairo_set_source_surface(FCtx, src, -ASX, -ASY);
  cairo_pattern_set_filter(cairo_get_source(FCtx), CAIRO_FILTER_GOOD);
  // Smoothing at the border reads past the image; repeating the edge pixels there keeps the border
  // from fading into transparency. It is set on the pattern just created, so it has to follow
  // cairo_set_source_surface.
  cairo_pattern_set_extend(cairo_get_source(FCtx), CAIRO_EXTEND_PAD);
  cairo_paint(FCtx);
  SmoothEnd();
  cairo_surface_destroy(src);
}

namespace {

// The glyphs of a text in the face as shown from left to right, with their advances in font
// units: right-to-left runs from their end and complex scripts shaped, as the text calls show them.
std::vector<std::pair<uint32_t, double>> ShownGlyphs(TKDNFontFace *AFace, const String &AText) {
  std::vector<std::pair<uint32_t, double>> out;
  auto plain = [&](char32_t ACode) {
    const uint32_t g = KDNFontGlyph(AFace, ACode);
    out.emplace_back(g, KDNFontGlyphAdvance(AFace, g));
  };
  // Text that needs no shaping takes its glyphs one by one in text order, without the work of
  // splitting it into runs.
  if (!KDNTextNeedsShaping(AText)) {
    for (Char c : AText) plain(c);
    return out;
  }
  std::vector<char32_t> codes;
  std::vector<size_t> units;
  KDNCodePoints(AText, codes, units);
  for (const TKDNBidiRun &r : KDNVisualRuns(codes, false)) {
    const std::vector<TKDNShapedGlyph> shaped = KDNShapeRun(AFace, codes, r.Start, r.End, r.RightToLeft());
    for (const TKDNShapedGlyph &g : shaped) out.emplace_back(g.Glyph, g.Advance);
    // When shaping gives no glyphs, the run falls back to one glyph for each code point, taken
    // from its end if it reads right to left.
    if (!shaped.empty()) continue;
    if (r.RightToLeft())
      for (size_t i = r.End; i > r.Start; --i) plain(codes[i - 1]);
    else
      for (size_t i = r.Start; i < r.End; ++i) plain(codes[i]);
  }
  return out;
}

}  // namespace

// Sums the same glyph advances that SmoothText draws with, so measured and drawn widths agree. An
// empty text has no width but still the height of a line; without a face both are 0.
void TKDNCanvasLinux::SmoothTextExtent(TKDNFontFace *AFace, double APixelSize, const String &AText, double &AWidth,
                                       double &AHeight) {
  AWidth = AHeight = 0;
  if (!AFace) return;
  TKDNFontOutline m;
  KDNFontOutlineMetrics(AFace, m);
  // The fallback avoids dividing by zero for a face without an em size. Font units scale by size
  // over em: an advance of 1024 at em 2048 and size 16 is 8 pixels.
  const double em = m.EmSquare > 0 ? m.EmSquare : 2048;
  for (const auto &g : ShownGlyphs(AFace, AText)) AWidth += g.second / em * APixelSize;
  AHeight = (m.Ascent + m.Descent + m.LineGap) / em * APixelSize;
}

// AY is the top of the text, not its baseline. The rotation applies to the glyphs too, since they
// are shown after SmoothBegin.
void TKDNCanvasLinux::SmoothText(TKDNFontFace *AFace, double APixelSize, const String &AText, double AX, double AY,
                                 uint32_t AColor) {
  if (!FCtx || !AFace || !AFace->CairoFace || AText.empty()) return;
  TKDNFontOutline m;
  KDNFontOutlineMetrics(AFace, m);
  const double em = m.EmSquare > 0 ? m.EmSquare : 2048;
  std::vector<cairo_glyph_t> glyphs;
  double x = AX;
  const double baseline = AY + m.Ascent / em * APixelSize;
  for (const auto &g : ShownGlyphs(AFace, AText)) {
    glyphs.push_back({g.first, x, baseline});
    // The position adds up unrounded, so long texts don't drift from the width that
    // SmoothTextExtent gives.
    x += g.second / em * APixelSize;
  }
  SmoothBegin();
  SetARGB(FCtx, AColor);
  cairo_set_font_face(FCtx, AFace->CairoFace);
  cairo_set_font_size(FCtx, APixelSize);
  cairo_show_glyphs(FCtx, glyphs.data(), static_cast<int>(glyphs.size()));
  SmoothEnd();
}

}  // namespace kdn

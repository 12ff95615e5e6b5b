/*
 * Draws lines, rectangles, text and pictures in pixel coordinates on a Cairo context that the
 * canvas borrows. The drawing methods save the context before they change it and restore it
 * afterwards, so colour, font, clip and scale do not leak into the next call. Without a context
 * nothing is drawn and text measures 0. Text passes through CairoFont, which turns the Font
 * property into a family, style and pixel size; sizes are measured unrounded and rounded here.
 */
#include "ui/KDNUiCanvas.h"

#include <cairo.h>

#include <cmath>

#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"
#include "ui/KDNUiGraphics.h"

namespace kdn {

namespace {
constexpr double kScreenPPI = 96.0;
}

// The lowest byte is red, so 0x0000FF gives (1, 0, 0). The context is used without a test, so
// callers check FContext first.
void TCanvas::SetColor(TColor AColor) {
  cairo_set_source_rgb(FContext, (AColor & 0xFF) / 255.0, ((AColor >> 8) & 0xFF) / 255.0,
                       ((AColor >> 16) & 0xFF) / 255.0);
}

void TKDNCairoFont::Select(cairo_t *AContext) const {
  const std::string name = StringToUTF8(Family);
  cairo_select_font_face(AContext, name.c_str(),
                         Style.Contains(fsItalic) ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                         Style.Contains(fsBold) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(AContext, Pixels);
}

double TKDNCairoFont::Advance(cairo_t *AContext, const String &AText) const {
  if (!AContext) return 0;
  // Select changes the context's font, so measuring is wrapped in save and restore to leave the
  // caller's font alone.
  cairo_save(AContext);
  Select(AContext);
  const std::string text = StringToUTF8(AText);
  cairo_text_extents_t te;
  cairo_text_extents(AContext, text.c_str(), &te);
  cairo_restore(AContext);
  return te.x_advance;
}

double TKDNCairoFont::LineHeight(cairo_t *AContext) const {
  if (!AContext) return 0;
  cairo_save(AContext);
  Select(AContext);
  cairo_font_extents_t fe;
  cairo_font_extents(AContext, &fe);
  cairo_restore(AContext);
  return fe.ascent + fe.descent;
}

// Points become pixels by 96 / 72: size 8 gives about 10.67 pixels. A negative size counts by its
// magnitude.
TKDNCairoFont TCanvas::CairoFont() const {
  return {Font.Name, Font.Style, std::abs(Font.Size) * kScreenPPI / 72.0};
}

void TCanvas::MoveTo(Integer AX, Integer AY) {
  FPenX = AX;
  FPenY = AY;
}

void TCanvas::LineTo(Integer AX, Integer AY) {
  if (FContext && Pen.Style != psClear) {
    cairo_save(FContext);
    SetColor(Pen.Color);
    // A width below 1 still draws a one-pixel line here, whereas Rectangle leaves the edge out at
    // width 0.
    const double w = Pen.Width < 1 ? 1 : Pen.Width;
    cairo_set_line_width(FContext, w);
    cairo_set_line_cap(FContext, CAIRO_LINE_CAP_BUTT);
    cairo_set_antialias(FContext, CAIRO_ANTIALIAS_NONE);
    // Pixel centres for odd widths, so that a one-pixel line covers one pixel row or column.
    const double off = (static_cast<Integer>(w) % 2) ? 0.5 : 0.0;
    // Straight lines shift only across their direction. From (2, 5) to (6, 5) at width 1 the
    // stroke runs along y = 5.5 from x = 2 to 6, covering columns 2 to 5 of row 5; shifting x too
    // would move the ends off the pixel borders.
    const double dx = AX - FPenX, dy = AY - FPenY;
    if (dx == 0) {
      cairo_move_to(FContext, FPenX + off, FPenY);
      cairo_line_to(FContext, AX + off, AY);
    } else if (dy == 0) {
      cairo_move_to(FContext, FPenX, FPenY + off);
      cairo_line_to(FContext, AX, AY + off);
    } else {
      cairo_move_to(FContext, FPenX + off, FPenY + off);
      cairo_line_to(FContext, AX + off, AY + off);
    }
    cairo_stroke(FContext);
    cairo_restore(FContext);
  }
  // The pen position moves even when nothing was drawn, so a following LineTo starts from the
  // right point.
  FPenX = AX;
  FPenY = AY;
}

void TCanvas::Rectangle(Integer AX1, Integer AY1, Integer AX2, Integer AY2) {
  if (!FContext) return;
  cairo_save(FContext);
  cairo_set_antialias(FContext, CAIRO_ANTIALIAS_NONE);
  if (Brush.Style != bsClear) {
    SetColor(Brush.Color);
    cairo_rectangle(FContext, AX1, AY1, AX2 - AX1, AY2 - AY1);
    cairo_fill(FContext);
  }
  if (Pen.Style != psClear && Pen.Width > 0) {
    SetColor(Pen.Color);
    const double w = Pen.Width;
    cairo_set_line_width(FContext, w);
    // Cairo centres a stroke on its path, so the path is inset by half the width. For (0, 0, 10,
    // 10) at width 1 it starts at 0.5 and is 9 long, which keeps the ink in pixels 0 to 9.
    cairo_rectangle(FContext, AX1 + w / 2, AY1 + w / 2, AX2 - AX1 - w, AY2 - AY1 - w);
    cairo_stroke(FContext);
  }
  cairo_restore(FContext);
}

void TCanvas::FillRect(const TRect &ARect) {
  if (!FContext || Brush.Style == bsClear) return;
  cairo_save(FContext);
  SetColor(Brush.Color);
  cairo_rectangle(FContext, ARect.Left, ARect.Top, ARect.Width(), ARect.Height());
  cairo_fill(FContext);
  cairo_restore(FContext);
}

void TCanvas::TextOut(Integer AX, Integer AY, const String &AText) {
  if (!FContext) return;
  cairo_save(FContext);
  CairoFont().Select(FContext);
  cairo_font_extents_t fe;
  cairo_font_extents(FContext, &fe);
  SetColor(Font.Color);
  const std::string text = StringToUTF8(AText);
  // Cairo places text by its baseline, so the ascent is added to make AY the top of the line.
  cairo_move_to(FContext, AX, AY + RoundHalfAway(fe.ascent));
  cairo_show_text(FContext, text.c_str());
  cairo_restore(FContext);
  FPenX = AX + TextWidth(AText);
}

Integer TCanvas::TextWidth(const String &AText) {
  return static_cast<Integer>(RoundHalfAway(CairoFont().Advance(FContext, AText)));
}

Integer TCanvas::TextHeight(const String &) {
  return static_cast<Integer>(RoundHalfAway(CairoFont().LineHeight(FContext)));
}

void TCanvas::Draw(Integer AX, Integer AY, TBitmap *ABitmap) {
  if (!FContext || !ABitmap) return;
  cairo_surface_t *s = ABitmap->Handle();
  if (!s) return;
  cairo_save(FContext);
  cairo_set_source_surface(FContext, s, AX, AY);
  cairo_paint(FContext);
  cairo_restore(FContext);
}

void TCanvas::CopyRect(const TRect &ADest, cairo_surface_t *ASource, const TRect &ASrc) {
  if (!FContext || !ASource || ASrc.Width() <= 0 || ASrc.Height() <= 0) return;
  cairo_save(FContext);
  // The clip is set before the scale, in destination pixels; without it the paint below would
  // replace everything on the target.
  cairo_rectangle(FContext, ADest.Left, ADest.Top, ADest.Width(), ADest.Height());
  cairo_clip(FContext);
  // The translation must precede the scale, and the source offset is then in source pixels. A
  // source 10 wide into a destination 20 wide scales by 2, and column ASrc.Left lands on
  // ADest.Left.
  cairo_translate(FContext, ADest.Left, ADest.Top);
  cairo_scale(FContext, double(ADest.Width()) / ASrc.Width(), double(ADest.Height()) / ASrc.Height());
  cairo_set_source_surface(FContext, ASource, -ASrc.Left, -ASrc.Top);
  cairo_pattern_set_filter(cairo_get_source(FContext), CAIRO_FILTER_NEAREST);
  // Replaces the target pixels, alpha included, instead of blending over them.
  cairo_set_operator(FContext, CAIRO_OPERATOR_SOURCE);
  cairo_paint(FContext);
  cairo_restore(FContext);
}

}  // namespace kdn

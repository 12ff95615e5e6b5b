#pragma once
// A canvas over a Cairo context: pen, brush and font, lines, rectangles, text and copies of
// pictures. Colours are TColor values, $00BBGGRR; coordinates are pixels; the font size is in
// points at the screen's 96 pixels per inch.
#include "rtl/Sets.h"
#include "rtl/Types.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace kdn {

class TBitmap;

using TColor = Integer;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clBtnFace = 0xF0F0F0;

enum TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle, 8>;
enum TBrushStyle : uint8_t { bsSolid, bsClear };
enum TPenStyle : uint8_t { psSolid, psDash, psDot, psClear };

struct TRect {
  Integer Left = 0, Top = 0, Right = 0, Bottom = 0;
  Integer Width() const { return Right - Left; }
  Integer Height() const { return Bottom - Top; }
};

class TPen {
 public:
  TColor Color = clBlack;
  Integer Width = 1;
  TPenStyle Style = psSolid;
};

class TBrush {
 public:
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
};

class TFont {
 public:
  String Name = u"Arial";
  Integer Size = 8;  // points
  TColor Color = clBlack;
  TFontStyles Style;
};

// A font on a Cairo context, as both class libraries' canvases use it: family, style and size in
// the context's pixels. Measures are exact; each canvas rounds them as its class library does.
struct TKDNCairoFont {
  String Family;
  TFontStyles Style;
  double Pixels = 0;

  // Makes this the context's font (the caller saves and restores the context around it).
  void Select(cairo_t *AContext) const;
  // The advance of AText, and the height of a line (ascent and descent); 0 without a context.
  double Advance(cairo_t *AContext, const String &AText) const;
  double LineHeight(cairo_t *AContext) const;
};

class TCanvas {
 public:
  // Draws on AContext (not owned).
  explicit TCanvas(cairo_t *AContext = nullptr) : FContext(AContext) {}
  TCanvas(const TCanvas &) = delete;
  TCanvas &operator=(const TCanvas &) = delete;

  // The Cairo context: the canvas's handle.
  cairo_t *Handle() const { return FContext; }
  void SetHandle(cairo_t *AContext) { FContext = AContext; }

  TPen Pen;
  TBrush Brush;
  TFont Font;

  void MoveTo(Integer AX, Integer AY);
  // From the pen position to (AX, AY), which becomes the pen position; the end pixel is left out.
  void LineTo(Integer AX, Integer AY);
  // Brush inside, pen on the edge; the right and bottom edges are left out.
  void Rectangle(Integer AX1, Integer AY1, Integer AX2, Integer AY2);
  void FillRect(const TRect &ARect);
  // The text's top-left corner at (AX, AY); the background stays (transparent text).
  void TextOut(Integer AX, Integer AY, const String &AText);
  Integer TextWidth(const String &AText);
  Integer TextHeight(const String &AText);
  // The bitmap's pixels at (AX, AY), blended over what is there.
  void Draw(Integer AX, Integer AY, TBitmap *ABitmap);
  // A plain copy (SRCCOPY) of the source rectangle of ASource into the destination rectangle.
  void CopyRect(const TRect &ADest, cairo_surface_t *ASource, const TRect &ASrc);
  Integer PenX() const { return FPenX; }
  Integer PenY() const { return FPenY; }

 private:
  TKDNCairoFont CairoFont() const;
  void SetColor(TColor AColor);
  cairo_t *FContext;
  Integer FPenX = 0, FPenY = 0;
};

}  // namespace kdn

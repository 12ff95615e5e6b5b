#pragma once
// The drawing context of the Linux platform, over Cairo: an off-screen 32-bit surface (or a
// printer's context), with two sets of operations on it.
//
// The plain operations keep the pixel rules of a classic raster context: pen, brush and text
// colour, aliased lines and rectangles whose right and bottom edges are left out, an inverting
// (XOR) mode, a rectangular clip, and text drawn as glyphs at the pixel positions the caller gives.
// The smooth operations (Smooth...) are anti-aliased, take colours with an alpha byte
// ($AARRGGBB), stroke with dashes and compound stripes, fill paths even-odd, follow their own
// rotation, and draw pictures and plain labels.
#include <cstdint>
#include <vector>

#include "gdi/KDNFontsLinux.h"
#include "rtl/Types.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace kdn {

// One glyph of a text run: the face that shows it and its left edge in pixels.
struct TKDNGlyphItem {
  TKDNFontFace *Face = nullptr;
  uint32_t Glyph = 0;
  double X = 0;
};

// A smooth pen: colour $AARRGGBB, width in pixels, a dash pattern in multiples of the width
// (empty: solid), a compound array of stripe edges as fractions of the width (empty: one stroke).
struct TKDNSmoothPen {
  uint32_t Color = 0xFF000000;
  double Width = 1;
  std::vector<double> Dash;
  std::vector<double> Compound;
};

// A figure list for the smooth operations. Angles are degrees, clockwise (y grows downwards).
class TKDNCanvasPath {
 public:
  void MoveTo(double AX, double AY);
  void LineTo(double AX, double AY);
  void BezierTo(double AX1, double AY1, double AX2, double AY2, double AX3, double AY3);
  // An arc of the ellipse in the box; joined to the open figure by a line, or starting one.
  void Arc(double AX, double AY, double AWidth, double AHeight, double AStart, double ASweep);
  void Close();
  // The next point starts a new figure without closing the open one.
  void StartFigure();
  bool Empty() const { return FOps.empty(); }
  // Where the open figure ends; false when there is none.
  bool LastPoint(double &AX, double &AY) const;
  // Replays the figures into a Cairo context's current path.
  void Build(cairo_t *ACtx) const;

 private:
  enum TOp : uint8_t { opMove, opLine, opBezier, opArc, opClose, opStart };
  struct TItem {
    TOp Op;
    double V[6];
  };
  std::vector<TItem> FOps;
  bool FHasPoint = false;
  double FLastX = 0, FLastY = 0;
};

class TKDNCanvasLinux {
 public:
  TKDNCanvasLinux() = default;
  ~TKDNCanvasLinux();
  TKDNCanvasLinux(const TKDNCanvasLinux &) = delete;
  TKDNCanvasLinux &operator=(const TKDNCanvasLinux &) = delete;

  // ---- Surface ----
  // A new off-screen surface of transparent black pixels; false when it cannot be made.
  bool SetSurfaceSize(Integer AWidth, Integer AHeight);
  // Draws on another Cairo context (a printer page) from now on; nullptr: back on the surface.
  void Attach(cairo_t *AContext);
  cairo_t *Context() const { return FCtx; }
  bool Ready() const { return FCtx != nullptr; }
  // The off-screen pixels, premultiplied ARGB, top row first; nullptr without a surface.
  uint32_t *Pixels();
  Integer SurfaceWidth() const { return FSurfWidth; }
  Integer SurfaceHeight() const { return FSurfHeight; }
  Integer Stride() const;
  // Tells Cairo that the pixels were changed directly.
  void MarkDirty();

  // ---- Plain state; colours $RRGGBB ----
  Cardinal FPenColor = 0;
  double FPenWidth = 1;  // 0 draws one pixel
  bool FPenDotted = false;
  Cardinal FBrushColor = 0xFFFFFF;
  Cardinal FTextColor = 0;
  Cardinal FBackColor = 0xFFFFFF;
  bool FTransparent = true;
  bool FXor = false;
  // No outline (pen) or no fill (brush) for Rectangle, Ellipse and RoundRect.
  bool FPenNone = false;
  // Text is struck through (the font's strike line); doubled, with two thinner lines around it.
  bool FStrikeOut = false;
  bool FDoubleStrike = false;
  bool FBrushNone = false;
  // Where GlyphRun's reference point lies: 0 left, 1 centre, 2 right; 0 top, 1 baseline, 2 bottom.
  uint8_t FTextAlignH = 0;
  uint8_t FTextAlignV = 0;
  double FCurrX = 0, FCurrY = 0;

  // ---- Plain drawing ----
  void MoveTo(Integer AX, Integer AY);
  // The end point itself is left out.
  void LineTo(Integer AX, Integer AY);
  // Brush inside, pen on the edge; AX2 and AY2 are left out.
  void Rectangle(Integer AX1, Integer AY1, Integer AX2, Integer AY2);
  void Ellipse(Integer AX1, Integer AY1, Integer AX2, Integer AY2);
  void RoundRect(Integer AX1, Integer AY1, Integer AX2, Integer AY2, Integer ARX, Integer ARY);
  // A line from the current position to the start of the arc, then the arc of the ellipse in the
  // box counter-clockwise from the direction of (AXS, AYS) to that of (AXE, AYE) (both from the
  // box's centre); the arc's end becomes the current position.
  void ArcTo(Integer AX1, Integer AY1, Integer AX2, Integer AY2, Integer AXS, Integer AYS, Integer AXE, Integer AYE);
  // Fills AX1..AX2 x AY1..AY2 (right and bottom left out) in AColor ($RRGGBB), ignoring pen and mode.
  void FillRect(double AX1, double AY1, double AX2, double AY2, Cardinal AColor);
  void ClipRect(Integer AX1, Integer AY1, Integer AX2, Integer AY2);
  void ClearClip();
  // A text of AWidth pixels whose glyphs stand at their X from its start, APixelSize pixels to the
  // em, in FTextColor, placed by the text alignment at the reference point (AX, AY); AAscent and
  // ADescent (pixels) place the baseline. Without transparency the text's cell is filled in
  // FBackColor first. A strike line of AStrikeSize pixels lies AStrikePos above the baseline.
  // The strike-out line of text whose baseline is at ABaseline: APos above it, ASize thick (at least
  // a pixel), in the text colour, from AX over AWidth. With FDoubleStrike two lines, each at least a
  // pixel, with a gap between them, centred where the one line lies.
  void StrikeLine(double AX, double ABaseline, double AWidth, double APos, double ASize);
  void GlyphRun(const std::vector<TKDNGlyphItem> &AGlyphs, double AX, double AY, double APixelSize, double AWidth,
                double AAscent, double ADescent, double AStrikePos = 0, double AStrikeSize = 0);
  // The horizontal scale of the context's own matrix (1 on the off-screen surface).
  double ContextScale() const;

  // ---- Smooth drawing; colours $AARRGGBB ----
  // Rotates what the smooth operations draw by ADegrees (clockwise) about (ACX, ACY).
  void SmoothRotate(double ADegrees, double ACX, double ACY);
  void SmoothResetTransform();
  void SmoothLine(const TKDNSmoothPen &APen, double AX1, double AY1, double AX2, double AY2);
  void SmoothFillRect(uint32_t AColor, double AX, double AY, double AW, double AH);
  void SmoothOutlineRect(const TKDNSmoothPen &APen, double AX, double AY, double AW, double AH);
  void SmoothFillEllipse(uint32_t AColor, double AX, double AY, double AW, double AH);
  void SmoothOutlineEllipse(const TKDNSmoothPen &APen, double AX, double AY, double AW, double AH);
  // Even-odd fill of every figure.
  void SmoothFillPath(const TKDNCanvasPath &APath, uint32_t AColor);
  void SmoothStrokePath(const TKDNCanvasPath &APath, const TKDNSmoothPen &APen);
  // Draws the source rectangle of a premultiplied ARGB picture into the destination rectangle.
  void SmoothImage(const uint32_t *APixels, Integer AWidth, Integer AHeight, Integer AStride, double ADX, double ADY,
                   double ADW, double ADH, double ASX, double ASY, double ASW, double ASH, bool AFlipX);
  // A label: the text with the face's own advances, its top-left at (AX, AY).
  void SmoothText(TKDNFontFace *AFace, double APixelSize, const String &AText, double AX, double AY, uint32_t AColor);
  // The width and height of SmoothText's box.
  void SmoothTextExtent(TKDNFontFace *AFace, double APixelSize, const String &AText, double &AWidth, double &AHeight);

 private:
  void Release();
  // Source colour and operator of the plain operations (inverting in XOR mode).
  void PlainSource(Cardinal AColor);
  void StrokePlain(double AX1, double AY1, double AX2, double AY2);
  void SmoothBegin();
  void SmoothEnd();
  void StrokeWith(const TKDNSmoothPen &APen);

  cairo_surface_t *FSurface = nullptr;
  cairo_t *FOwnCtx = nullptr;
  cairo_t *FCtx = nullptr;
  Integer FSurfWidth = 0, FSurfHeight = 0;
  bool FRotated = false;
  double FAngle = 0, FRotCX = 0, FRotCY = 0;
};

}  // namespace kdn

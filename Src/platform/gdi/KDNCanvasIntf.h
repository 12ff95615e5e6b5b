#pragma once
// The integer drawing interface of the graphics layer, shaped like a classic raster context:
// logical coordinates (y grows downwards) mapped through window, viewport and world transform;
// pens, brushes and fonts made as objects and selected by handle; a stack of saved states; paths;
// text with advances; bitmaps; comments. The metafile recorder implements it, and any canvas that
// can draw these operations (a Cairo one, a front end's stand-in) can implement it too.
#include <cstdint>
#include <vector>

#include "rtl/Types.h"

namespace kdn {

class TKDNDIBitmap;

// Colours are $00BBGGRR.
using TKDNColorRef = uint32_t;

struct TKDNPointI {
  int32_t X = 0, Y = 0;
};
struct TKDNRectI {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};
struct TKDNXForm {
  float eM11 = 1, eM12 = 0, eM21 = 0, eM22 = 1, eDx = 0, eDy = 0;
};

// Pen styles (low nibble) and end caps; brush styles.
enum : uint32_t { KDN_PS_SOLID = 0, KDN_PS_DASH = 1, KDN_PS_DOT = 2, KDN_PS_DASHDOT = 3, KDN_PS_NULL = 5 };
enum : uint32_t { KDN_PS_ENDCAP_SQUARE = 0x100, KDN_PS_ENDCAP_FLAT = 0x200 };
enum : uint32_t { KDN_BS_SOLID = 0, KDN_BS_NULL = 1 };
// Stock objects, selected by SelectObject(KDN_STOCK | n).
enum : uint32_t {
  KDN_STOCK = 0x80000000u,
  KDN_WHITE_BRUSH = 0,
  KDN_GRAY_BRUSH = 2,
  KDN_BLACK_BRUSH = 4,
  KDN_NULL_BRUSH = 5,
  KDN_WHITE_PEN = 6,
  KDN_BLACK_PEN = 7,
  KDN_NULL_PEN = 8
};
// Text alignment flags and text options.
enum : uint32_t { KDN_TA_UPDATECP = 1, KDN_TA_RIGHT = 2, KDN_TA_CENTER = 6, KDN_TA_BOTTOM = 8, KDN_TA_BASELINE = 24 };
enum : uint32_t { KDN_ETO_OPAQUE = 2, KDN_ETO_CLIPPED = 4, KDN_ETO_RTLREADING = 0x80 };

// What a font is made from (the face name is a family name).
struct TKDNLogFont {
  int32_t Height = 0;  // negative: the em height; positive: the cell height
  int32_t Width = 0;
  int32_t Escapement = 0;  // tenths of a degree
  int32_t Orientation = 0;
  int32_t Weight = 400;
  bool Italic = false, Underline = false, StrikeOut = false;
  uint8_t CharSet = 1;
  uint8_t PitchAndFamily = 0;
  String FaceName;
};

class TKDNCanvasIntf {
 public:
  virtual ~TKDNCanvasIntf() = default;

  // Mapping.
  virtual void SetMapMode(int32_t AMode) = 0;
  virtual void SetWindowOrg(int32_t AX, int32_t AY) = 0;
  virtual void SetWindowExt(int32_t ACx, int32_t ACy) = 0;
  virtual void SetViewportOrg(int32_t AX, int32_t AY) = 0;
  virtual void SetViewportExt(int32_t ACx, int32_t ACy) = 0;
  virtual void SetWorldTransform(const TKDNXForm &AXForm) = 0;
  // AMode: 1 identity, 2 left-multiply, 3 right-multiply.
  virtual void ModifyWorldTransform(const TKDNXForm &AXForm, uint32_t AMode) = 0;
  // State.
  virtual void SaveDC() = 0;
  virtual void RestoreDC(int32_t ARelative = -1) = 0;
  // Objects: the handle numbers start at 1.
  virtual uint32_t CreatePen(uint32_t AStyle, int32_t AWidth, TKDNColorRef AColor) = 0;
  virtual uint32_t CreateBrush(uint32_t AStyle, TKDNColorRef AColor) = 0;
  virtual uint32_t CreateFont(const TKDNLogFont &AFont) = 0;
  virtual void SelectObject(uint32_t AHandle) = 0;
  virtual void DeleteObject(uint32_t AHandle) = 0;
  // Attributes.
  virtual void SetTextColor(TKDNColorRef AColor) = 0;
  virtual void SetBkColor(TKDNColorRef AColor) = 0;
  virtual void SetBkMode(int32_t AMode) = 0;  // 1 transparent, 2 opaque
  virtual void SetTextAlign(uint32_t AAlign) = 0;
  virtual void SetPolyFillMode(int32_t AMode) = 0;       // 1 alternate, 2 winding
  virtual void SetArcDirection(int32_t ADirection) = 0;  // 1 counter-clockwise, 2 clockwise
  // Lines and figures.
  virtual void MoveTo(int32_t AX, int32_t AY) = 0;
  virtual void LineTo(int32_t AX, int32_t AY) = 0;
  virtual void Polyline(const std::vector<TKDNPointI> &APoints) = 0;
  virtual void Polygon(const std::vector<TKDNPointI> &APoints) = 0;
  virtual void PolyPolygon(const std::vector<std::vector<TKDNPointI>> &AFigures) = 0;
  virtual void PolyBezier(const std::vector<TKDNPointI> &APoints) = 0;
  virtual void Rectangle(const TKDNRectI &ABox) = 0;
  virtual void Ellipse(const TKDNRectI &ABox) = 0;
  virtual void RoundRect(const TKDNRectI &ABox, int32_t ACornerWidth, int32_t ACornerHeight) = 0;
  virtual void Arc(const TKDNRectI &ABox, TKDNPointI AStart, TKDNPointI AEnd) = 0;
  virtual void ArcTo(const TKDNRectI &ABox, TKDNPointI AStart, TKDNPointI AEnd) = 0;
  virtual void Chord(const TKDNRectI &ABox, TKDNPointI AStart, TKDNPointI AEnd) = 0;
  virtual void Pie(const TKDNRectI &ABox, TKDNPointI AStart, TKDNPointI AEnd) = 0;
  // Paths.
  virtual void BeginPath() = 0;
  virtual void EndPath() = 0;
  virtual void CloseFigure() = 0;
  virtual void StrokePath() = 0;
  virtual void FillPath() = 0;
  virtual void StrokeAndFillPath() = 0;
  // Text at the reference point; AAdvances (one a code unit, logical units) may be empty.
  virtual void TextOut(int32_t AX, int32_t AY, uint32_t AOptions, const TKDNRectI *ARect, StringView AText,
                       const std::vector<int32_t> &AAdvances) = 0;
  // Draws the whole bitmap stretched into the destination box.
  virtual void DrawBitmap(const TKDNRectI &ADest, const TKDNDIBitmap &ABitmap) = 0;
  // Clipping.
  virtual void IntersectClipRect(const TKDNRectI &ARect) = 0;
  // Application data kept in the recording.
  virtual void Comment(const uint8_t *AData, size_t ASize) = 0;
};

}  // namespace kdn

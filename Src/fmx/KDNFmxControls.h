#pragma once
// The FMX-flavoured classes over the UI core: float bounds and float input coordinates, a canvas
// with stroke and fill in $AARRGGBB colours, a 32-bit bitmap whose rows are padded to 16 bytes and
// are read through a mapping, a bitmap surface, and scroll bars with a fractional viewport size.
//
// The FMX form's key order, as these controls see it: a dialog key (Tab, Enter, Esc) first goes
// to the focused control's DialogKey; one it does not consume reaches KeyDown, except Tab, which
// moves the focus. Every other key goes to KeyDown; a character arrives as KeyDown with key 0.
#include <memory>
#include <vector>

#include "ui/KDNUiCanvas.h"
#include "ui/KDNUiControls.h"

namespace kdn {

class TStream;

using Single = float;

// A colour with alpha in the top byte: $AARRGGBB.
using TAlphaColor = uint32_t;
inline constexpr TAlphaColor claBlack = 0xFF000000;
inline constexpr TAlphaColor claWhite = 0xFFFFFFFF;
inline constexpr TAlphaColor claRed = 0xFFFF0000;
inline constexpr TAlphaColor claNull = 0x00000000;

struct TPointF {
  Single X = 0, Y = 0;
};

struct TRectF {
  Single Left = 0, Top = 0, Right = 0, Bottom = 0;
  Single Width() const { return Right - Left; }
  Single Height() const { return Bottom - Top; }
};

class TFmxBitmap;

// The rows of a mapped bitmap.
struct TBitmapData {
  uint8_t *Data = nullptr;
  Integer Pitch = 0;
  Integer Width = 0, Height = 0;
  uint8_t *GetScanline(Integer ARow) const { return Data + static_cast<size_t>(ARow) * Pitch; }
};

// 32-bit pixels in the canvas's layout (premultiplied ARGB words), each row padded to a multiple
// of 16 bytes.
class TFmxBitmap : public TObject {
 public:
  TFmxBitmap() = default;
  TFmxBitmap(Integer AWidth, Integer AHeight) { SetSize(AWidth, AHeight); }
  ~TFmxBitmap() override;
  TFmxBitmap(const TFmxBitmap &) = delete;
  TFmxBitmap &operator=(const TFmxBitmap &) = delete;

  Integer Width() const { return FWidth; }
  Integer Height() const { return FHeight; }
  bool IsEmpty() const { return FWidth == 0 || FHeight == 0; }
  // The bytes of a row: 4 x width, padded to 16.
  Integer Pitch() const { return (4 * FWidth + 15) / 16 * 16; }
  // New pixels are transparent; the old ones are dropped.
  void SetSize(Integer AWidth, Integer AHeight);
  // Maps the pixels for reading; false for an empty bitmap.
  bool Map(TBitmapData &AData);
  void Unmap(TBitmapData &AData);
  uint32_t Pixel(Integer AX, Integer AY) const;

  // A picture of any of the platform's formats (PNG, JPEG, GIF, TIFF, BMP) from the stream's
  // position; raises for anything else and leaves the bitmap as it was.
  void LoadFromStream(TStream *AStream);
  // PNG, the platform's default encoding.
  void SaveToStream(TStream *AStream);
  // nullptr empties the bitmap.
  void Assign(const TFmxBitmap *ASource);
  // The pixels of a surface, rows repadded.
  void Assign(const class TFmxBitmapSurface *ASource);

  // A Cairo surface over the pixels; nullptr while empty. Valid until the size changes.
  cairo_surface_t *Handle();

 private:
  void Release();
  Integer FWidth = 0, FHeight = 0;
  std::vector<uint8_t> FData;
  cairo_surface_t *FSurface = nullptr;
};

// Pixels without padding, filled by the caller and then assigned to a bitmap.
class TFmxBitmapSurface : public TObject {
 public:
  void SetSize(Integer AWidth, Integer AHeight);
  Integer Width() const { return FWidth; }
  Integer Height() const { return FHeight; }
  Integer Pitch() const { return 4 * FWidth; }
  uint8_t *Bits() { return FData.data(); }
  const uint8_t *Bits() const { return FData.data(); }
  uint8_t *Scanline(Integer ARow) { return FData.data() + static_cast<size_t>(ARow) * Pitch(); }

 private:
  Integer FWidth = 0, FHeight = 0;
  std::vector<uint8_t> FData;
};

struct TStrokeBrush {
  TAlphaColor Color = claBlack;
  Single Thickness = 1;
};

struct TFillBrush {
  TAlphaColor Color = claWhite;
};

struct TFmxFont {
  String Family = u"Arial";
  Single Size = 12;  // pixels
  TFontStyles Style;
};

// The FMX canvas over a Cairo context (not owned): lines in the stroke, areas and text in the
// fill, coordinates in pixels.
class TFmxCanvas {
 public:
  explicit TFmxCanvas(cairo_t *AContext = nullptr) : FContext(AContext) {}
  TFmxCanvas(const TFmxCanvas &) = delete;
  TFmxCanvas &operator=(const TFmxCanvas &) = delete;

  cairo_t *Handle() const { return FContext; }
  void SetHandle(cairo_t *AContext) { FContext = AContext; }

  TStrokeBrush Stroke;
  TFillBrush Fill;
  TFmxFont Font;

  void FillRect(const TRectF &ARect, Single AOpacity);
  void DrawLine(const TPointF &AFrom, const TPointF &ATo, Single AOpacity);
  // The source rectangle of the bitmap into the destination rectangle.
  void DrawBitmap(TFmxBitmap *ABitmap, const TRectF &ASrc, const TRectF &ADest, Single AOpacity);
  // The text's top-left corner at (AX, AY), in the fill colour.
  void FillText(Single AX, Single AY, const String &AText);
  Single TextWidth(const String &AText);
  // The height of a line of the font.
  Single TextHeight(const String &AText);

 private:
  TKDNCairoFont CairoFont() const { return {Font.Family, Font.Style, Font.Size}; }
  cairo_t *FContext;
};

enum TOrientation : uint8_t { orHorizontal, orVertical };

// A scroll bar whose values are floats. Clicks move the value by the small change or a page.
class TFmxScrollBar : public TScrollBar {
 public:
  explicit TFmxScrollBar(TComponent *AOwner);

  using TScrollBar::SetBounds;
  // Float bounds, kept rounded.
  Single PositionX() const { return static_cast<Single>(Left()); }
  Single PositionY() const { return static_cast<Single>(Top()); }
  Single WidthF() const { return static_cast<Single>(Width()); }
  Single HeightF() const { return static_cast<Single>(Height()); }
  void SetBounds(Single AX, Single AY, Single AWidth, Single AHeight);
  TOrientation Orientation() const { return Kind() == sbVertical ? orVertical : orHorizontal; }
  void SetOrientation(TOrientation AValue) { SetKind(AValue == orVertical ? sbVertical : sbHorizontal); }
  double Min() const { return FMin; }
  double Max() const { return FMax; }
  double Value() const { return FValue; }
  double SmallChange() const { return FSmallChange; }
  double ViewportSize() const { return FViewportSize; }
  void SetMin(double AValue);
  void SetMax(double AValue);
  // Within Min..Max; OnChange fires when the value changes.
  void SetValue(double AValue);
  void SetSmallChange(double AValue);
  void SetViewportSize(double AValue);

  // The FMX bar's own change event (the integer bar underneath only draws and takes clicks).
  TNotifyEvent OnChange;

 private:
  void Update();
  double FMin = 0, FMax = 100, FValue = 0, FSmallChange = 1, FViewportSize = 0;
  bool FUpdating = false;
};

// A control with float bounds and the FMX input handlers; the UI core's entry points reach them.
class TFmxControl : public TControl {
 public:
  explicit TFmxControl(TComponent *AOwner);
  ~TFmxControl() override;

  using TControl::MouseDown;
  using TControl::MouseMove;
  using TControl::MouseUp;
  using TControl::SetBounds;

  Single PositionX() const { return FX; }
  Single PositionY() const { return FY; }
  Single WidthF() const { return FW; }
  Single HeightF() const { return FH; }
  // The surface takes the size rounded.
  virtual void SetBounds(Single AX, Single AY, Single AWidth, Single AHeight);
  // What a window host sets.
  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) final;
  bool IsFocused() const { return Focused(); }
  void SetCanFocus(bool AValue) { SetTabStop(AValue); }

  // The FMX canvas on the control's surface; valid during Paint.
  TFmxCanvas *Canvas();

  // ---- The FMX input handlers ----
  virtual void KeyDown(Word &AKey, Char &AKeyChar, TShiftState AShift);
  virtual void KeyUp(Word &AKey, Char &AKeyChar, TShiftState AShift);
  // A key the control takes is set to 0.
  virtual void DialogKey(Word &AKey, TShiftState AShift);
  virtual void MouseDown(TMouseButton AButton, TShiftState AShift, Single AX, Single AY);
  virtual void MouseMove(TShiftState AShift, Single AX, Single AY);
  virtual void MouseUp(TMouseButton AButton, TShiftState AShift, Single AX, Single AY);
  virtual void MouseWheel(TShiftState AShift, Integer AWheelDelta, bool &AHandled);

  // The form's mouse capture.
  void Capture();
  void ReleaseCapture();

  // ---- The UI core's entry points, in the FMX form's order ----
  bool WantSpecialKey(Word AKey) final;
  void WMKeyDown(Word AKey, Integer AKeyData) final;
  void WMKeyUp(Word AKey, Integer AKeyData) final;
  void WMChar(Char AChar) final;
  void WMMouseWheel(Integer ADelta, TShiftState AShift, Integer AX, Integer AY) final;
  void MouseDown(TMouseButton AButton, TShiftState AShift, Integer AX, Integer AY) final;
  void MouseMove(TShiftState AShift, Integer AX, Integer AY) final;
  void MouseUp(TMouseButton AButton, TShiftState AShift, Integer AX, Integer AY) final;

 private:
  Single FX = 0, FY = 0, FW = 0, FH = 0;
  TFmxCanvas FCanvas;
};

// The control holding the form's mouse capture; nullptr when none.
TFmxControl *KDNFmxCaptured();
// The shift state of a key event: Shift and Ctrl from the key state, Alt from the key data.
TShiftState KDNFmxKeyShift(Integer AKeyData);

}  // namespace kdn

/*
 * Implements float-coordinate controls, bitmaps and scroll bars on top of an integer UI core and
 * Cairo. Integer bounds and mouse positions are widened to floats on the way in and rounded again
 * for the base classes, while keys pass through WMKeyDown, WMKeyUp and WMChar to the virtual
 * handlers. A bitmap owns its bytes and creates a Cairo surface over them on demand, so that
 * surface must be released before the bytes are replaced. One capture pointer is shared by all
 * controls and cleared when its holder is destroyed.
 */
#include "fmx/KDNFmxControls.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gdi/KDNImageCodecs.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

// A function-local static gives the whole process a single capture slot, so a new Capture simply
// replaces the previous holder.
TFmxControl *&CaptureHolder() {
  static TFmxControl *holder = nullptr;
  return holder;
}

// Cairo expects colour components that are not premultiplied, so opacity scales only the alpha.
// For $80FF0000 at opacity 0.5, red stays 1.0 and alpha becomes 128 / 255 * 0.5, about 0.25.
void SetSource(cairo_t *AContext, TAlphaColor AColor, Single AOpacity) {
  cairo_set_source_rgba(AContext, ((AColor >> 16) & 0xFF) / 255.0, ((AColor >> 8) & 0xFF) / 255.0,
                        (AColor & 0xFF) / 255.0, ((AColor >> 24) & 0xFF) / 255.0 * AOpacity);
}

// The picture the bytes hold, by their first bytes; raises for anything else.
TKDNRasterImage DecodeAny(const uint8_t *AData, size_t ASize) {
  // The length is passed explicitly because the TIFF signatures contain a zero byte, and it is
  // checked first so that short or empty input is never read past its end.
  auto starts = [&](const char *AMagic, size_t ALength) {
    return ASize >= ALength && std::memcmp(AData, AMagic, ALength) == 0;
  };
  if (starts("\x89PNG", 4)) return KDNDecodePNG(AData, ASize);
  if (starts("\xFF\xD8", 2)) return KDNDecodeJPEG(AData, ASize);
  if (starts("GIF8", 4)) return KDNDecodeGIF(AData, ASize);
  if (starts("II*\0", 4) || starts("MM\0*", 4)) return KDNDecodeTIFF(AData, ASize);
  if (starts("BM", 2)) return KDNDecodeBMP(AData, ASize);
  throw Exception(String(u"The stream holds no picture"));
}

}  // namespace

// ---- TFmxBitmap ----

TFmxBitmap::~TFmxBitmap() {
  Release();
}

void TFmxBitmap::Release() {
  if (FSurface) cairo_surface_destroy(FSurface);
  FSurface = nullptr;
}

void TFmxBitmap::SetSize(Integer AWidth, Integer AHeight) {
  // The surface points into FData, and the assign below may move that storage, so it has to go
  // first. Negative sizes become 0. A width of 5 needs 20 bytes a row, which Pitch pads to 32.
  Release();
  FWidth = std::max<Integer>(0, AWidth);
  FHeight = std::max<Integer>(0, AHeight);
  FData.assign(static_cast<size_t>(Pitch()) * FHeight, 0);
}

bool TFmxBitmap::Map(TBitmapData &AData) {
  if (IsEmpty()) return false;
  // Flushing completes pending Cairo drawing so the bytes are current. AData then points straight
  // into FData, not at a copy, and goes stale once the bitmap is resized, loaded or assigned.
  if (FSurface) cairo_surface_flush(FSurface);
  AData.Data = FData.data();
  AData.Pitch = Pitch();
  AData.Width = FWidth;
  AData.Height = FHeight;
  return true;
}

void TFmxBitmap::Unmap(TBitmapData &AData) {
  AData = TBitmapData();
}

uint32_t TFmxBitmap::Pixel(Integer AX, Integer AY) const {
  // Coordinates outside the bitmap read as transparent instead of failing.
  if (AX < 0 || AY < 0 || AX >= FWidth || AY >= FHeight) return 0;
  uint32_t p;
  std::memcpy(&p, FData.data() + static_cast<size_t>(AY) * Pitch() + 4 * size_t(AX), 4);
  return p;
}

void TFmxBitmap::LoadFromStream(TStream *AStream) {
  // Only the bytes from the current position to the end are taken. With none left the buffer is
  // empty, no signature matches and DecodeAny raises.
  const Int64 count = AStream->Size() - AStream->Position();
  std::vector<uint8_t> bytes(static_cast<size_t>(std::max<Int64>(0, count)));
  if (!bytes.empty()) AStream->ReadBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
  // Decoding comes before SetSize, so a failure here leaves the old pixels in place.
  const TKDNRasterImage img = DecodeAny(bytes.data(), bytes.size());
  SetSize(img.Width, img.Height);
  // Decoded rows are packed and the bitmap's are padded, hence a copy row by row. At width 3, row
  // 1 starts at pixel 3 (byte 12) in the image but at byte 16 here.
  for (Integer y = 0; y < FHeight; ++y)
    std::memcpy(FData.data() + static_cast<size_t>(y) * Pitch(), img.Pixels.data() + static_cast<size_t>(y) * FWidth,
                4 * static_cast<size_t>(FWidth));
}

void TFmxBitmap::SaveToStream(TStream *AStream) {
  TKDNRasterImage img;
  // An empty bitmap hands the encoder a default image, and the stream is written only if bytes
  // come back.
  if (!IsEmpty()) {
    img.Resize(FWidth, FHeight);
    for (Integer y = 0; y < FHeight; ++y)
      std::memcpy(img.Pixels.data() + static_cast<size_t>(y) * FWidth, FData.data() + static_cast<size_t>(y) * Pitch(),
                  4 * static_cast<size_t>(FWidth));
  }
  const TBytes png = KDNEncodePNG(img);
  if (!png.empty()) AStream->WriteBuffer(png.data(), static_cast<Int64>(png.size()));
}

void TFmxBitmap::Assign(const TFmxBitmap *ASource) {
  // Returning early on self-assignment also keeps a surface already handed out by Handle valid.
  if (ASource == this) return;
  Release();
  if (!ASource) {
    SetSize(0, 0);
    return;
  }
  FWidth = ASource->FWidth;
  FHeight = ASource->FHeight;
  // Equal widths give equal pitches, so the buffer is copied whole, padding included. The surface
  // is not shared; Handle makes a new one when asked.
  FData = ASource->FData;
}

void TFmxBitmap::Assign(const TFmxBitmapSurface *ASource) {
  SetSize(ASource->Width(), ASource->Height());
  for (Integer y = 0; y < FHeight; ++y)
    std::memcpy(FData.data() + static_cast<size_t>(y) * Pitch(),
                ASource->Bits() + static_cast<size_t>(y) * ASource->Pitch(), static_cast<size_t>(ASource->Pitch()));
}

cairo_surface_t *TFmxBitmap::Handle() {
  if (IsEmpty()) return nullptr;
  // The surface uses FData directly and is kept between calls. On reuse it is marked dirty,
  // because the bytes may have been written through a mapping since Cairo last looked at them.
  if (!FSurface)
    FSurface = cairo_image_surface_create_for_data(FData.data(), CAIRO_FORMAT_ARGB32, FWidth, FHeight, Pitch());
  else
    cairo_surface_mark_dirty(FSurface);
  return FSurface;
}

// ---- TFmxBitmapSurface ----

void TFmxBitmapSurface::SetSize(Integer AWidth, Integer AHeight) {
  FWidth = std::max<Integer>(0, AWidth);
  FHeight = std::max<Integer>(0, AHeight);
  FData.assign(static_cast<size_t>(Pitch()) * FHeight, 0);
}

// ---- TFmxCanvas ----

void TFmxCanvas::FillRect(const TRectF &ARect, Single AOpacity) {
  if (!FContext) return;
  cairo_save(FContext);
  SetSource(FContext, Fill.Color, AOpacity);
  cairo_rectangle(FContext, ARect.Left, ARect.Top, ARect.Width(), ARect.Height());
  cairo_fill(FContext);
  cairo_restore(FContext);
}

void TFmxCanvas::DrawLine(const TPointF &AFrom, const TPointF &ATo, Single AOpacity) {
  if (!FContext || Stroke.Thickness <= 0) return;
  cairo_save(FContext);
  SetSource(FContext, Stroke.Color, AOpacity);
  cairo_set_line_width(FContext, Stroke.Thickness);
  cairo_set_line_cap(FContext, CAIRO_LINE_CAP_BUTT);
  cairo_move_to(FContext, AFrom.X, AFrom.Y);
  cairo_line_to(FContext, ATo.X, ATo.Y);
  cairo_stroke(FContext);
  cairo_restore(FContext);
}

void TFmxCanvas::DrawBitmap(TFmxBitmap *ABitmap, const TRectF &ASrc, const TRectF &ADest, Single AOpacity) {
  cairo_surface_t *source = ABitmap ? ABitmap->Handle() : nullptr;
  if (!FContext || !source || ASrc.Width() <= 0 || ASrc.Height() <= 0) return;
  cairo_save(FContext);
  cairo_rectangle(FContext, ADest.Left, ADest.Top, ADest.Width(), ADest.Height());
  // Painting fills the whole clip region, so without this clip pixels beyond ASrc would spill
  // outside ADest. It is set before the transform, while coordinates are still those of the
  // destination.
  cairo_clip(FContext);
  // Translate, scale and source offset together map ASrc onto ADest. With ASrc from 10 to 20 and
  // ADest from 100 to 140 the scale is 4, so source x 12 lands at 100 + (12 - 10) * 4 = 108.
  cairo_translate(FContext, ADest.Left, ADest.Top);
  cairo_scale(FContext, ADest.Width() / ASrc.Width(), ADest.Height() / ASrc.Height());
  cairo_set_source_surface(FContext, source, -ASrc.Left, -ASrc.Top);
  cairo_paint_with_alpha(FContext, AOpacity);
  cairo_restore(FContext);
}

void TFmxCanvas::FillText(Single AX, Single AY, const String &AText) {
  if (!FContext) return;
  cairo_save(FContext);
  CairoFont().Select(FContext);
  cairo_font_extents_t fe;
  cairo_font_extents(FContext, &fe);
  SetSource(FContext, Fill.Color, 1);
  const std::string text = StringToUTF8(AText);
  // Cairo places text by its baseline, so the ascent is added to turn the given top edge into one.
  // With AY 20 and an ascent of 11, the baseline is at 31.
  cairo_move_to(FContext, AX, AY + fe.ascent);
  cairo_show_text(FContext, text.c_str());
  cairo_restore(FContext);
}

Single TFmxCanvas::TextWidth(const String &AText) {
  return static_cast<Single>(CairoFont().Advance(FContext, AText));
}

Single TFmxCanvas::TextHeight(const String &) {
  return static_cast<Single>(CairoFont().LineHeight(FContext));
}

// ---- TFmxScrollBar ----

TFmxScrollBar::TFmxScrollBar(TComponent *AOwner) : TScrollBar(AOwner) {
  // Clicks on the bar move the integer position underneath; the value follows it.
  TScrollBar::OnChange = [this](TObject *) {
    // Update sets this flag while it pushes values down, so the integer bar's rounding cannot come
    // back as a user change: 2.5 would otherwise be overwritten by a whole number.
    if (FUpdating) return;
    const double v = TScrollBar::Position();
    if (v == FValue) return;
    FValue = v;
    if (OnChange) OnChange(this);
  };
  Update();
}

void TFmxScrollBar::SetBounds(Single AX, Single AY, Single AWidth, Single AHeight) {
  TScrollBar::SetBounds(RoundInt(AX), RoundInt(AY), RoundInt(AWidth), RoundInt(AHeight));
}

void TFmxScrollBar::Update() {
  FUpdating = true;
  // The integer bar gets rounded copies only; the exact values stay in the float fields.
  TScrollBar::SetParams(RoundInt(FValue), RoundInt(FMin), RoundInt(std::max(FMin, FMax)));
  // A fractional step such as 0.25 rounds to 0, which would make clicks do nothing, so at least 1
  // is used. The page step below has the same floor and falls back to ten small changes when there
  // is no viewport size.
  TScrollBar::SetSmallChange(std::max<Integer>(1, RoundInt(FSmallChange)));
  TScrollBar::SetPageSize(RoundInt(FViewportSize));
  TScrollBar::SetLargeChange(std::max<Integer>(1, RoundInt(FViewportSize > 0 ? FViewportSize : 10 * FSmallChange)));
  FUpdating = false;
}

void TFmxScrollBar::SetMin(double AValue) {
  FMin = AValue;
  // A minimum above the maximum pulls the maximum up with it. SetValue then brings the value into
  // the new range and may fire OnChange; the Update after it is still needed when the value did
  // not move.
  if (FMax < FMin) FMax = FMin;
  SetValue(FValue);
  Update();
}

void TFmxScrollBar::SetMax(double AValue) {
  FMax = std::max(AValue, FMin);
  SetValue(FValue);
  Update();
}

void TFmxScrollBar::SetValue(double AValue) {
  // std::clamp requires its lower bound not to exceed the upper one, which the inner max ensures.
  AValue = std::clamp(AValue, FMin, std::max(FMin, FMax));
  if (AValue == FValue) return;
  FValue = AValue;
  // The integer bar is brought up to date before the event, so a handler sees both in step.
  Update();
  if (OnChange) OnChange(this);
}

void TFmxScrollBar::SetSmallChange(double AValue) {
  FSmallChange = AValue;
  Update();
}

void TFmxScrollBar::SetViewportSize(double AValue) {
  FViewportSize = AValue;
  Update();
}

// ---- TFmxControl ----

TFmxControl::TFmxControl(TComponent *AOwner) : TControl(AOwner) {}

TFmxControl::~TFmxControl() {
  // Without this the shared slot would keep pointing at a destroyed control.
  if (CaptureHolder() == this) CaptureHolder() = nullptr;
}

void TFmxControl::SetBounds(Single AX, Single AY, Single AWidth, Single AHeight) {
  FX = AX;
  FY = AY;
  FW = std::max<Single>(0, AWidth);
  FH = std::max<Single>(0, AHeight);
  // The base method is called by its qualified name because the integer overload of this class
  // forwards here, and a virtual call would recurse without end. A width of 10.4 stays 10.4 in FW
  // while the surface gets 10.
  TControl::SetBounds(RoundInt(AX), RoundInt(AY), RoundInt(FW), RoundInt(FH));
}

void TFmxControl::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  // Integer bounds take the virtual float path too, so a descendant overriding that one sees both
  // kinds of call.
  SetBounds(static_cast<Single>(ALeft), static_cast<Single>(ATop), static_cast<Single>(AWidth),
            static_cast<Single>(AHeight));
}

TFmxCanvas *TFmxControl::Canvas() {
  // The handle is fetched anew on each call, while brushes and font persist in FCanvas. With no
  // base canvas it is null, and the drawing methods then do nothing.
  FCanvas.SetHandle(TControl::Canvas() ? TControl::Canvas()->Handle() : nullptr);
  return &FCanvas;
}

void TFmxControl::KeyDown(Word &, Char &, TShiftState) {}
void TFmxControl::KeyUp(Word &, Char &, TShiftState) {}
// Leaving the key unchanged counts as not consumed, so by default Enter and Esc go on to KeyDown
// and Tab moves the focus.
void TFmxControl::DialogKey(Word &, TShiftState) {}
void TFmxControl::MouseDown(TMouseButton, TShiftState, Single, Single) {}
void TFmxControl::MouseMove(TShiftState, Single, Single) {}
void TFmxControl::MouseUp(TMouseButton, TShiftState, Single, Single) {}
void TFmxControl::MouseWheel(TShiftState, Integer, bool &) {}

void TFmxControl::Capture() {
  CaptureHolder() = this;
}

void TFmxControl::ReleaseCapture() {
  // Only the current holder can release, so a late call from another control does not take the
  // capture away.
  if (CaptureHolder() == this) CaptureHolder() = nullptr;
}

// The form hands every key to the focused control (see WMKeyDown).
bool TFmxControl::WantSpecialKey(Word) {
  return true;
}

void TFmxControl::WMKeyDown(Word AKey, Integer AKeyData) {
  const TShiftState shift = KDNFmxKeyShift(AKeyData);
  Word key = AKey;
  Char ch = 0;
  if (key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE) {
    // The key goes by reference, and a handler consumes it by setting it to 0. An Enter left as it
    // was falls through to KeyDown, while Tab ends here either way.
    DialogKey(key, shift);
    if (key == 0) return;
    if (key == VK_TAB) {
      KDNUiFocusNext(this, shift.Contains(ssShift));
      return;
    }
  }
  KeyDown(key, ch, shift);
}

void TFmxControl::WMKeyUp(Word AKey, Integer AKeyData) {
  Word key = AKey;
  Char ch = 0;
  KeyUp(key, ch, KDNFmxKeyShift(AKeyData));
}

void TFmxControl::WMChar(Char AChar) {
  Word key = 0;
  Char ch = AChar;
  // No key data comes with a character, so 0 is passed and ssAlt is never set here.
  KeyDown(key, ch, KDNFmxKeyShift(0));
}

void TFmxControl::WMMouseWheel(Integer ADelta, TShiftState AShift, Integer, Integer) {
  bool handled = false;
  MouseWheel(AShift, ADelta, handled);
}

void TFmxControl::MouseDown(TMouseButton AButton, TShiftState AShift, Integer AX, Integer AY) {
  // The casts select the float overload; with integer arguments this method would call itself. The
  // move and up handlers work the same way.
  MouseDown(AButton, AShift, static_cast<Single>(AX), static_cast<Single>(AY));
}

void TFmxControl::MouseMove(TShiftState AShift, Integer AX, Integer AY) {
  MouseMove(AShift, static_cast<Single>(AX), static_cast<Single>(AY));
}

void TFmxControl::MouseUp(TMouseButton AButton, TShiftState AShift, Integer AX, Integer AY) {
  MouseUp(AButton, AShift, static_cast<Single>(AX), static_cast<Single>(AY));
}

TFmxControl *KDNFmxCaptured() {
  return CaptureHolder();
}

TShiftState KDNFmxKeyShift(Integer AKeyData) {
  TShiftState shift;
  if (KDNUiKeyIsDown(VK_SHIFT)) shift.Include(ssShift);
  if (KDNUiKeyIsDown(VK_CONTROL)) shift.Include(ssCtrl);
  if (AKeyData & KF_ALTDOWN_BIT) shift.Include(ssAlt);
  return shift;
}

}  // namespace kdn

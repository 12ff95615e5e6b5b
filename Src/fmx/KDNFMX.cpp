/*
 * Adapts FMX-style bitmaps, scroll bars and timers to the interfaces the shared code uses, and
 * installs them for the process. KDNFmxStartup sets the global factory and printer, after which
 * requests for a bitmap, timer or device reach KDNFmxClassFactory. Pixel access goes through a
 * mapping that BeginScanlines opens and EndScanlines closes, with GetScanline valid in between.
 * The caret holds only position and blink state and reports changes through OnPaint, leaving the
 * drawing to its control.
 */
#include "fmx/KDNFMX.h"

#include <algorithm>

#include "layout/KDNGDIWin.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "ui/KDNUiPrinter.h"

namespace kdn {

// ---- TKDNBitmapFmx ----

TKDNBitmapFmx::TKDNBitmapFmx() = default;
TKDNBitmapFmx::~TKDNBitmapFmx() = default;

void *TKDNBitmapFmx::GetScanline(Integer Index) {
  // A null Data pointer means that no mapping is open; an index outside 0 to Height - 1 is refused
  // as well.
  if (!FBMData.Data || Index < 0 || Index >= FBMData.Height) return nullptr;
  return FBMData.GetScanline(Index);
}

void TKDNBitmapFmx::LoadFromStream(TStream *AStream, TKDNPictureType) {
  const Int64 at = AStream->Position();
  try {
    // Decoding goes into a temporary, so a picture that fails halfway never touches FBMP. The
    // stream then returns to where it stood, and the caller can try another reader.
    TFmxBitmap loaded;
    loaded.LoadFromStream(AStream);
    FBMP->Assign(&loaded);
  } catch (const Exception &) {
    AStream->SetPosition(at);
  }
}

void TKDNBitmapFmx::SaveToStream(TStream *AStream, TKDNPictureType) {
  FBMP->SaveToStream(AStream);
}

void TKDNBitmapFmx::Assign(TKDNBitmap *ABMP) {
  if (ABMP == this) return;
  if (!ABMP) {
    // The cast selects the bitmap overload of Assign; a bare nullptr would fit the surface
    // overload as well.
    FBMP->Assign(static_cast<const TFmxBitmap *>(nullptr));
    return;
  }
  if (auto *fmx = dynamic_cast<TKDNBitmapFmx *>(ABMP)) {
    FBMP->Assign(fmx->FBMP.get());
  } else if (ABMP->PixWidth() > 0 && ABMP->PixHeight() > 0 && ABMP->BeginScanlines()) {
    // Another implementation: the same 32-bit pixels, row by row.
    TFmxBitmapSurface surface;
    // The surface takes the source's pixel size, and each row copies Pitch() bytes, so the
    // source's rows must hold at least that many.
    surface.SetSize(ABMP->PixWidth(), ABMP->PixHeight());
    for (Integer y = 0; y < surface.Height(); ++y)
      std::copy_n(static_cast<const uint8_t *>(ABMP->GetScanline(y)), surface.Pitch(), surface.Scanline(y));
    ABMP->EndScanlines();
    FBMP->Assign(&surface);
  }
  // The nominal size is held apart from the pixel size, so it is copied separately after either
  // kind of source.
  FWidth = ABMP->Width();
  FHeight = ABMP->Height();
}

bool TKDNBitmapFmx::BeginScanlines() {
  FBMP->Map(FBMData);
  return true;
}

Integer TKDNBitmapFmx::GetScanlineOffs() const {
  // Width 5 makes 20 bytes of pixels in a row of 32, so the rest of 1 gives 16 - 4 = 12. A width
  // divisible by 4 needs no padding.
  const Integer rest = FBMP->Width() % 4;
  return rest == 0 ? 0 : 16 - 4 * rest;
}

void TKDNBitmapFmx::EndScanlines() {
  FBMP->Unmap(FBMData);
}

// ---- TKDNScrollBarFmx ----

TKDNScrollBarFmx::TKDNScrollBarFmx() = default;
TKDNScrollBarFmx::~TKDNScrollBarFmx() = default;

void TKDNScrollBarFmx::SetLinked(TFmxScrollBar *AValue) {
  FLinked = AValue;
  if (!AValue) return;
  AValue->OnChange = LinkedHandler([this] { return RoundInt(FLinked->Value()); });
  // The values go straight into the fields, so PassOn is not involved and linking does not write
  // rounded numbers back to the bar.
  FMin = RoundInt(AValue->Min());
  FMax = RoundInt(AValue->Max());
  FSmallChange = RoundInt(AValue->SmallChange());
  FPosition = RoundInt(AValue->Value());
}

Integer TKDNScrollBarFmx::Width() const {
  return FLinked ? RoundInt(FLinked->WidthF()) : 0;
}

Integer TKDNScrollBarFmx::Height() const {
  return FLinked ? RoundInt(FLinked->HeightF()) : 0;
}

void TKDNScrollBarFmx::SetPageSize(double AValue) {
  FPageSize = AValue;
  // A page size of 0.25 becomes a viewport size of 25.
  if (FLinked) FLinked->SetViewportSize(AValue * 100);
}

void TKDNScrollBarFmx::PassOn(TKDNScrollValue AWhich, Integer AValue) {
  // The position has its own callback because this bar takes it through SetValue.
  PassOnTo(FLinked, AWhich, AValue, [this](Integer APosition) { FLinked->SetValue(APosition); });
}

// ---- TKDNCaretFMX ----

TKDNCaretFMX::TKDNCaretFMX(TComponent *AOwner) : FOwner(AOwner) {}

TKDNCaretFMX::~TKDNCaretFMX() = default;

void TKDNCaretFMX::SetEnabled(bool AValue) {
  // Enabling twice keeps the running timer instead of replacing it and restarting the interval.
  if (AValue == FEnabled) return;
  FEnabled = AValue;
  if (AValue) {
    // The caret holds its timer (the owner keeps its components until it goes, and a disabled
    // caret has none).
    FTimer = std::make_unique<TTimer>(FOwner);
    FTimer->SetInterval(500);
    // The handler captures the caret, so the timer must not outlive it; FTimer ensures that.
    FTimer->OnTimer = [this](TObject *) { BlinkTimer(); };
    FTimer->SetEnabled(true);
  } else {
    FTimer.reset();
  }
}

void TKDNCaretFMX::BlinkTimer() {
  // With blinking off the phase stays as it is and no repaint is requested.
  if (!FVisible || !FBlink) return;
  FIsVisible = !FIsVisible;
  if (OnPaint) OnPaint(this);
}

void TKDNCaretFMX::SetVisible(bool AValue) {
  if (AValue == FVisible) return;
  FVisible = AValue;
  // A caret just shown starts in its lit phase rather than waiting up to half a second for a tick.
  FIsVisible = AValue;
  if (OnPaint) OnPaint(this);
}

void TKDNCaretFMX::SetBlink(bool AValue) {
  FBlink = AValue;
  // Turning blinking off during the dark phase would otherwise leave the caret unseen. This can
  // set the phase while FVisible is false, so a painter must test both.
  FIsVisible = true;
}

void TKDNCaretFMX::SetCaret(double AX, double AY, double AHeight) {
  // SetCaret(10, 50, 20) stores Y 49 and height 18, so the line runs from 31 to 49, one pixel
  // inside the given span at both ends.
  FX = AX;
  FY = AY - 1;
  FHeight = AHeight - 2;
}

// ---- Factory and start-up ----

std::unique_ptr<TObject> KDNFmxClassFactory(const TKDNClassRef &AClass) {
  // Classes are matched exactly. The last call has to raise, since no value is returned after it.
  if (AClass == KDNClassOf<TKDNBitmap>()) return std::make_unique<TKDNBitmapFmx>();
  if (AClass == KDNClassOf<TKDNTimer>()) return std::make_unique<TKDNTimerFmx>();
  if (AClass == KDNClassOf<TKDNGDI>()) return std::make_unique<TKDNGDIWin>();
  KDNRaiseUnknownClass(AClass);
}

void KDNFmxStartup() {
  // The printer object lives until the process ends; the global only points at it.
  static std::unique_ptr<TKDNPrinterFmx> printer;
  KDNPlatformStartup();
  G_KDNClassFactory = KDNFmxClassFactory;
  // A repeated start-up keeps the first printer, so pointers already taken from the global stay
  // valid.
  if (!printer) printer = std::make_unique<TKDNPrinterFmx>();
  G_KDNPrinter = printer.get();
}

// ---- Logo ----

void PaintLogoFMX(TFmxCanvas *ACanvas, const String &ACaption, const String &ASubCaption) {
  constexpr TAlphaColor grey = 0xFF808080;
  constexpr TAlphaColor orange = 0xFFF5A200;
  ACanvas->Font.Family = u"Arial";
  ACanvas->Font.Size = 26;
  ACanvas->Font.Style = TFontStyles{fsBold};
  ACanvas->Fill.Color = grey;
  Single x = 5, y = 5;
  ACanvas->FillText(x, y, u"KDN");
  x += ACanvas->TextWidth(u"KDN");
  // The font is set before measuring, since widths and heights depend on it. The gap after "KDN"
  // is one space wide, with the dividing line in its middle.
  const Single s = ACanvas->TextWidth(u" ");
  const Single h = ACanvas->TextHeight(u"KDN");
  // The line is 6 shorter than the text at each end: with y 5 and a text height of 30 it runs from
  // 29 to 11.
  ACanvas->DrawLine({x + s / 2, y + h - 6}, {x + s / 2, y + 6}, 1);
  x += s;
  ACanvas->Fill.Color = orange;
  ACanvas->FillText(x, y, ACaption);
  if (!ASubCaption.empty()) {
    x = 5;
    // The second row starts below the large text, using the height measured before the font
    // shrinks to 16.
    y += h;
    ACanvas->Fill.Color = grey;
    ACanvas->Font.Size = 16;
    ACanvas->FillText(x, y, ASubCaption);
  }
}

}  // namespace kdn

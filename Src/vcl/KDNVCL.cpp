/*
 * Puts the UI core's bitmap, scroll bar and printer behind the interfaces that shared code uses.
 * KDNVclStartup installs the class factory and the printer in globals, and the factory then
 * answers a request for an abstract class with the class of this platform. A bitmap works on its
 * FBMP, and a scroll mirror copies its linked bar's values and hooks its change event.
 */
#include "vcl/KDNVCL.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "foundation/KDNMemoryBudget.h"
#include "gdi/KDNImageCodecs.h"
#include "layout/KDNGDIWin.h"
#include "rtl/Streams.h"
#include "ui/KDNUiPrinter.h"

namespace kdn {

// ---- TKDNBitmapVcl ----

TKDNBitmapVcl::TKDNBitmapVcl() = default;
TKDNBitmapVcl::~TKDNBitmapVcl() = default;

uintptr_t TKDNBitmapVcl::GetDC() {
  return reinterpret_cast<uintptr_t>(FBMP->Canvas()->Handle());
}

void *TKDNBitmapVcl::GetScanline(Integer Index) {
  return FBMP->ScanLine(Index);
}

void TKDNBitmapVcl::LoadFromStream(TStream *AStream, TKDNPictureType APictType) {
  // Reads from the beginning wherever the caller left the stream.
  AStream->SetPosition(0);
  switch (APictType) {
    case aptBMP:
    case aptUnknown:
      FBMP->LoadFromStream(AStream);
      break;
    case aptPNG:
    case aptGIF:
      KDNLoadPicture(*FBMP, *AStream, APictType);
      break;
    case aptJPG:
    case aptTIF:
      // A damaged JPEG or TIFF picture leaves the bitmap as it was, without error.
      try {
        KDNLoadPicture(*FBMP, *AStream, APictType);
      } catch (const EKDNMemoryBudget &) {
        throw;  // not the picture's fault: the load or save that decodes it ends
      } catch (const Exception &) {
      }
      break;
    default:
      break;
  }
}

void TKDNBitmapVcl::SaveToStream(TStream *AStream, TKDNPictureType APictType) {
  if (APictType == aptBMP || APictType == aptUnknown)
    FBMP->SaveToStream(AStream);
  else
    KDNSavePicture(*FBMP, *AStream, APictType);
}

void TKDNBitmapVcl::Assign(TKDNBitmap *ABMP) {
  // Assigning null or the bitmap itself changes nothing.
  if (ABMP == this || !ABMP) return;
  if (auto *vcl = dynamic_cast<TKDNBitmapVcl *>(ABMP)) {
    FBMP->Assign(vcl->FBMP.get());
  } else {
    // Another implementation: its rows hold the same 32-bit pixels.
    TKDNRasterImage img;
    // If the source is empty or offers no rows, img stays as constructed and still replaces the
    // old picture below.
    if (ABMP->PixWidth() > 0 && ABMP->PixHeight() > 0 && ABMP->BeginScanlines()) {
      img.Resize(ABMP->PixWidth(), ABMP->PixHeight());
      // Row 0 is the base for all rows, so the source must keep them at a fixed distance. With
      // width 3 and 16 bytes per row, row 2 is read from byte 32 and written at pixel 6, as img
      // has no padding.
      const auto *rows = static_cast<const uint8_t *>(ABMP->GetScanline(0));
      for (int y = 0; y < img.Height; ++y)
        std::memcpy(img.Pixels.data() + size_t(y) * img.Width, rows + size_t(y) * ABMP->GetScanlineOffs(),
                    4 * size_t(img.Width));
      ABMP->EndScanlines();
    }
    FBMP->SetImage(std::move(img));
  }
  // The nominal size is kept apart from the pixel size and is taken over in both branches.
  FWidth = ABMP->Width();
  FHeight = ABMP->Height();
}

bool TKDNBitmapVcl::BeginScanlines() {
  // Has to come before rows or their distance are asked for, since the pixel format decides both.
  FBMP->SetPixelFormat(pf32bit);
  return true;
}

// ---- TKDNScrollBarVcl ----

TKDNScrollBarVcl::TKDNScrollBarVcl() {
  Clear();
}

TKDNScrollBarVcl::~TKDNScrollBarVcl() = default;

// Resets the mirror's own copies; a linked bar keeps its values.
void TKDNScrollBarVcl::Clear() {
  FMin = 0;
  FMax = 100;
  FSmallChange = 1;
  FPosition = 0;
}

void TKDNScrollBarVcl::SetLinked(TScrollBar *AValue) {
  FLinked = AValue;
  if (!AValue) return;
  // Takes the place of the bar's earlier change handler. The position is read through FLinked when
  // the event comes, not now.
  AValue->OnChange = LinkedHandler([this] { return FLinked->Position(); });
  FMin = AValue->Min();
  FMax = AValue->Max();
  FSmallChange = AValue->SmallChange();
  FPosition = AValue->Position();
}

void TKDNScrollBarVcl::SetPageSize(Integer AValue) {
  FPageSize = AValue;
  if (FLinked) FLinked->SetPageSize(AValue);
}

void TKDNScrollBarVcl::SetLargeChange(Integer AValue) {
  // Not stored in the mirror, so without a linked bar the value is dropped.
  if (FLinked) FLinked->SetLargeChange(AValue);
}

void TKDNScrollBarVcl::PassOn(TKDNScrollValue AWhich, Integer AValue) {
  PassOnTo(FLinked, AWhich, AValue, [this](Integer APosition) { FLinked->SetPosition(APosition); });
}

// ---- Factory and start-up ----

std::unique_ptr<TObject> KDNVclClassFactory(const TKDNClassRef &AClass) {
  if (AClass == KDNClassOf<TKDNBitmap>()) return std::make_unique<TKDNBitmapVcl>();
  if (AClass == KDNClassOf<TKDNMetafile>()) return std::make_unique<TKDNMetafileVcl>();
  if (AClass == KDNClassOf<TKDNTimer>()) return std::make_unique<TKDNTimerVcl>();
  if (AClass == KDNClassOf<TKDNGDI>()) return std::make_unique<TKDNGDIWin>();
  // An unlisted class ends in an exception, so callers do not get a null object.
  KDNRaiseUnknownClass(AClass);
}

void KDNVclStartup() {
  // The printer object lives until the process ends; the global only points at it.
  static std::unique_ptr<TKDNPrinterVcl> printer;
  KDNPlatformStartup();
  G_KDNClassFactory = KDNVclClassFactory;
  // A repeated call keeps the first printer, so pointers to it stay good, and points the global at
  // it again.
  if (!printer) printer = std::make_unique<TKDNPrinterVcl>();
  G_KDNPrinter = printer.get();
}

// ---- Logo ----

void PaintLogoVCL(TCanvas *ACanvas, const String &ACaption, const String &ASubCaption) {
  constexpr TColor grey = 8421504;  // $808080
  // TColor holds blue, green, red from the high byte down: red F5, green A2, blue 00.
  constexpr TColor orange = 0x00A2F5;
  ACanvas->Font.Name = u"Arial";
  ACanvas->Font.Size = 20;
  ACanvas->Font.Style = TFontStyles{fsBold};
  ACanvas->Font.Color = grey;
  ACanvas->TextOut(5, 5, u"KDN");
  // Measured after the font is set, as the layout depends on it: with w 50 and s 8 the bar stands
  // at x 59 and the caption starts at 63.
  const Integer w = ACanvas->TextWidth(u"KDN");
  const Integer s = ACanvas->TextWidth(u" ");
  const Integer h = ACanvas->TextHeight(u"Aj");
  ACanvas->Pen.Color = clRed;
  ACanvas->Pen.Width = 2;
  ACanvas->Pen.Style = psSolid;
  ACanvas->MoveTo(5 + w + s / 2, 5 + 3);
  ACanvas->LineTo(5 + w + s / 2, 5 + h - 6);
  ACanvas->Font.Color = orange;
  ACanvas->TextOut(5 + w + s, 5, ACaption);
  if (!ASubCaption.empty()) {
    // Measured before the font shrinks to 12, so the sub-caption clears the full height of the
    // large line; the ringed capital and the j span accent to descender.
    const Integer y = 5 + ACanvas->TextHeight(u"\u00C5j");
    ACanvas->Font.Color = grey;
    ACanvas->Font.Size = 12;
    ACanvas->TextOut(5, y, ASubCaption);
  }
}

}  // namespace kdn

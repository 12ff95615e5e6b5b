#pragma once
// The platform classes of the VCL deliverable: bitmap, metafile, timer and printer over the UI
// core's VCL-shaped classes, the class factory that makes them, a mirror that lets shared code
// drive a scroll bar through integers, and the logo the preview shows without a document.
#include <memory>

#include "foundation/KDNFramework.h"
#include "frontend/KDNPreviewCore.h"
#include "frontend/KDNUiBindings.h"
#include "ui/KDNUiControls.h"
#include "ui/KDNUiGraphics.h"

namespace kdn {

class TKDNBitmapVcl : public TKDNBitmapOver<TKDNBitmapVcl, TBitmap> {
 public:
  TKDNBitmapVcl();
  ~TKDNBitmapVcl() override;

  // The Cairo context of the bitmap's canvas.
  uintptr_t GetDC() override;
  void *GetScanline(Integer Index) override;
  // From the stream's start, by type: BMP (and unknown) read directly, PNG and GIF decoded, both
  // raising on damaged bytes; JPEG and TIFF decoded with failures swallowed (the bitmap stays as
  // it was); other types leave the bitmap unchanged.
  void LoadFromStream(TStream *AStream, TKDNPictureType APictType) override;
  // BMP (and unknown), JPEG and PNG; any other type writes nothing.
  void SaveToStream(TStream *AStream, TKDNPictureType APictType) override;
  void Assign(TKDNBitmap *ABMP) override;
  // The graphics devices draw a bitmap from its rows: they are offered as 32-bit premultiplied
  // ARGB words, GetScanlineOffs bytes apart.
  bool BeginScanlines() override;
  Integer GetScanlineOffs() const override { return FBMP->ScanLineSize(); }
  void EndScanlines() override {}
};

// The metafile the devices play: the UI core's metafile is the platform's holder itself.
class TKDNMetafileVcl : public TMetafile {
 public:
  TKDNMetafileVcl() = default;
};

// The timer over the UI core's timer component.
class TKDNTimerVcl : public TKDNTimerUi {};

// The library's printer object: forwards to the UI core's process-wide printer.
class TKDNPrinterVcl : public TKDNPrinterUi {};

// Lets shared code drive a scroll bar through integers and a notify event; the values are read
// from the linked scroll bar.
class TKDNScrollBarVcl : public TKDNScrollMirror {
 public:
  TKDNScrollBarVcl();
  ~TKDNScrollBarVcl() override;

  void Clear();
  TScrollBar *Linked() const { return FLinked; }
  // Becomes the scroll bar's change handler and copies its values.
  void SetLinked(TScrollBar *AValue);

  Integer Min() const override { return FLinked->Min(); }
  Integer Max() const override { return FLinked->Max(); }
  Integer SmallChange() const override { return FLinked->SmallChange(); }
  Integer Position() const override { return FLinked->Position(); }
  Integer LargeChange() const { return FLinked->LargeChange(); }
  Integer PageSize() const { return FLinked->PageSize(); }
  Integer Width() const { return FLinked->Width(); }
  Integer Height() const { return FLinked->Height(); }
  void SetPageSize(Integer AValue);
  void SetLargeChange(Integer AValue);
  void ClickLarge() { SetPosition(FPosition + (FLinked ? FLinked->LargeChange() : 0)); }

 protected:
  bool HasLinked() const override { return FLinked != nullptr; }
  void PassOn(TKDNScrollValue AWhich, Integer AValue) override;

 private:
  TScrollBar *FLinked = nullptr;
  Integer FPageSize = 0;
};

// The class factory of the VCL deliverable: TKDNBitmapVcl, TKDNMetafileVcl, TKDNTimerVcl and the
// raster graphics device.
std::unique_ptr<TObject> KDNVclClassFactory(const TKDNClassRef &AClass);
// Installs the factory into G_KDNClassFactory and a TKDNPrinterVcl into G_KDNPrinter.
void KDNVclStartup();

// "KDN" in grey, a red bar, the caption in orange and the sub-caption below in grey.
void PaintLogoVCL(TCanvas *ACanvas, const String &ACaption, const String &ASubCaption);

}  // namespace kdn

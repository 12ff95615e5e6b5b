#pragma once
// The platform classes of the FMX deliverable: bitmap, timer and printer over the FMX-flavoured
// classes, the class factory that makes them (it has no metafile class), a mirror that lets shared
// code drive an FMX scroll bar through integers, the caret the controls draw themselves, and the
// logo the preview shows without a document.
#include <memory>

#include "fmx/KDNFmxControls.h"
#include "foundation/KDNFramework.h"
#include "frontend/KDNPreviewCore.h"
#include "frontend/KDNUiBindings.h"

namespace kdn {

class TKDNBitmapFmx : public TKDNBitmapOver<TKDNBitmapFmx, TFmxBitmap> {
 public:
  TKDNBitmapFmx();
  ~TKDNBitmapFmx() override;

  // There is no device context (0).
  uintptr_t GetDC() override { return 0; }
  // The row of the current mapping (BeginScanlines); nullptr outside one.
  void *GetScanline(Integer Index) override;
  // Any picture the platform reads, from the stream's position, whatever the type says; a failure
  // leaves the bitmap as it was, without error.
  void LoadFromStream(TStream *AStream, TKDNPictureType APictType) override;
  // PNG, whatever the type.
  void SaveToStream(TStream *AStream, TKDNPictureType APictType) override;
  void Assign(TKDNBitmap *ABMP) override;
  // Maps the pixels for reading; rows are 4 x width bytes padded to 16.
  bool BeginScanlines() override;
  // The padding after a row's pixels: 0, 12, 8 or 4 bytes.
  Integer GetScanlineOffs() const override;
  void EndScanlines() override;

 private:
  TBitmapData FBMData;
};

// The timer over the UI core's timer component.
class TKDNTimerFmx : public TKDNTimerUi {};

// The library's printer object: forwards to the UI core's process-wide printer.
class TKDNPrinterFmx : public TKDNPrinterUi {};

// Lets shared code drive an FMX scroll bar through integers; the values are the mirror's own,
// rounded from the bar's, and the page size is a fraction of the bar (its viewport size in
// hundredths).
class TKDNScrollBarFmx : public TKDNScrollMirror {
 public:
  TKDNScrollBarFmx();
  ~TKDNScrollBarFmx() override;

  TFmxScrollBar *Linked() const { return FLinked; }
  // Becomes the bar's change handler and copies its values, rounded.
  void SetLinked(TFmxScrollBar *AValue);

  Integer LargeChange() const { return 1; }
  double PageSize() const { return FPageSize; }
  Integer Width() const;
  Integer Height() const;
  void SetPageSize(double AValue);
  void ClickLarge() { SetPosition(FPosition + 1); }

 protected:
  bool HasLinked() const override { return FLinked != nullptr; }
  void PassOn(TKDNScrollValue AWhich, Integer AValue) override;

 private:
  TFmxScrollBar *FLinked = nullptr;
  double FPageSize = 0;
};

// The caret an FMX control draws itself: a line at X from Y - height to Y (Y is its bottom),
// blinking every 500 ms while enabled; OnPaint asks the control to paint again.
class TKDNCaretFMX : public TObject {
 public:
  explicit TKDNCaretFMX(TComponent *AOwner);
  ~TKDNCaretFMX() override;

  double X() const { return FX; }
  void SetX(double AValue) { FX = AValue; }
  double Y() const { return FY; }
  void SetY(double AValue) { FY = AValue; }
  double Height() const { return FHeight; }
  Integer Width() const { return FWidth; }
  void SetWidth(Integer AValue) { FWidth = AValue; }
  TAlphaColor Color() const { return FColor; }
  void SetColor(TAlphaColor AValue) { FColor = AValue; }
  bool Enabled() const { return FEnabled; }
  // Enabling starts the blink timer; disabling frees it.
  void SetEnabled(bool AValue);
  bool Visible() const { return FVisible; }
  void SetVisible(bool AValue);
  // The blink phase: whether the caret is drawn now.
  bool IsVisible() const { return FIsVisible; }
  bool Blink() const { return FBlink; }
  void SetBlink(bool AValue);
  // X = AX, Y = AY - 1, height = AHeight - 2.
  void SetCaret(double AX, double AY, double AHeight);
  TTimer *Timer() const { return FTimer.get(); }

  TNotifyEvent OnPaint;

 private:
  void BlinkTimer();
  TComponent *FOwner;
  std::unique_ptr<TTimer> FTimer;
  double FX = 0, FY = 0;
  Integer FWidth = 3;
  double FHeight = 20;
  TAlphaColor FColor = 0;
  bool FVisible = false, FIsVisible = false, FBlink = true, FEnabled = false;
};

// The class factory of the FMX deliverable: TKDNBitmapFmx, TKDNTimerFmx and the raster graphics
// device; anything else raises, a metafile too.
std::unique_ptr<TObject> KDNFmxClassFactory(const TKDNClassRef &AClass);
// Installs the factory into G_KDNClassFactory and a TKDNPrinterFmx into G_KDNPrinter.
void KDNFmxStartup();

// "KDN" in grey, a line in the canvas's stroke, the caption in orange and the sub-caption below.
void PaintLogoFMX(TFmxCanvas *ACanvas, const String &ACaption, const String &ASubCaption);

}  // namespace kdn

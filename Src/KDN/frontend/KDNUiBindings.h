#pragma once
// The platform classes both front ends bind alike over the UI core: the bitmap over a class
// library's bitmap, the timer over its timer component and the printer object over its
// process-wide printer.
#include <memory>

#include "foundation/KDNFramework.h"

namespace kdn {

class TTimer;

// A bitmap over a front end's own bitmap class TPlatform (Width, Height, SetSize and a Cairo
// surface as Handle), owned: its size and surface, and a copy of itself (TSelf is the front end's
// class). How the pixels are reached, read, written and copied from another kind differs.
template <class TSelf, class TPlatform>
class TKDNBitmapOver : public TKDNBitmap {
 public:
  TKDNBitmapOver() : FBMP(std::make_unique<TPlatform>()) {}

  uintptr_t GetHandle() override { return reinterpret_cast<uintptr_t>(FBMP->Handle()); }
  Integer GetPixHeight() const override { return FBMP->Height(); }
  Integer GetPixWidth() const override { return FBMP->Width(); }
  void SetPixSize(Integer APixWidth, Integer APixHeight) override { FBMP->SetSize(APixWidth, APixHeight); }
  std::unique_ptr<TKDNBitmap> CreateSame() override {
    auto same = std::make_unique<TSelf>();
    same->Assign(this);
    return same;
  }

  TPlatform *BMP() const { return FBMP.get(); }

 protected:
  std::unique_ptr<TPlatform> FBMP;
};

// A timer with the platform's defaults: enabled, 1000 ms; OnTimer fires with the object as sender.
class TKDNTimerUi : public TKDNTimer {
 public:
  TKDNTimerUi();
  ~TKDNTimerUi() override;

  Integer GetTag() const override;
  void SetTag(Integer AValue) override;
  Integer GetTimeout() const override;
  void SetTimeout(Integer AValue) override;

 private:
  std::unique_ptr<TTimer> FTimer;
};

// The library's printer object of a front end: forwards every call to the UI core's process-wide
// printer. A page start goes to OnNewPage when it is set, else to the printer.
class TKDNPrinterUi : public TKDNPrinter {
 public:
  TKDNPrinterUi() = default;

  Integer GetPageHeight() override;
  Integer GetPageNumber() override;
  Integer GetPageWidth() override;
  bool GetPortrait() override;
  String GetTitle() override;
  void SetPageHeight(Integer) override {}
  void SetPageNumber(Integer) override {}
  void SetPageWidth(Integer) override {}
  void SetPortrait(bool AValue) override;
  void SetTitle(const String &AValue) override;
  void Abort() override;
  void BeginDoc() override;
  void EndDoc() override;
  // Keeps the section, then calls OnNewPage when set, or else starts a new printer page.
  void NewPage(TObject *ASEP) override;
  void Refresh() override;
  bool Aborted() override;
  Integer Copies() override;
  Integer Count() override { return 0; }
  TStringList *Fonts() override;
  bool Printing() override;
  void *Handle() override;
  String OutputFile() override;
};

}  // namespace kdn

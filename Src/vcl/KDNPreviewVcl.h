#pragma once
// The page preview control and the print component of the VCL deliverable. Both show or print a
// document they do not own: the preview its pages one below the other, re-paginated whenever the
// document is dirty; the print component a page range on the printer or on any graphics device.
// What they do is the front ends' shared core; here is what VCL makes differ.
#include <memory>

#include "frontend/KDNPreviewCore.h"
#include "frontend/KDNPrintCore.h"
#include "vcl/KDNComponentVCL.h"
#include "vcl/KDNVCL.h"

namespace kdn {

class TKDNPreviewVcl : public TKDNControlEditVCL, public TKDNPreviewCore {
 public:
  explicit TKDNPreviewVcl(TComponent *AOwner);
  ~TKDNPreviewVcl() override;

  TKDNScrollBarVcl *VScroll() const { return FVScroll.get(); }
  TKDNScrollBarVcl *HScroll() const { return FHScroll.get(); }

  void BoundsChanged(Integer, Integer, Integer, Integer) override { FitScroll(); }
  void DoTheMouseWheel(Integer AStep) override { Wheel(AStep); }

 protected:
  // The logo at design time or without a document; else the visible pages.
  void Paint() override;
  void PaintLogo();

 private:
  std::unique_ptr<TKDNScrollBarVcl> FVScroll;
  std::unique_ptr<TKDNScrollBarVcl> FHScroll;
};

class TKDNPrintVcl : public TKDNComponentVCL, public TKDNPrintCore {
 public:
  explicit TKDNPrintVcl(TComponent *AOwner);
  ~TKDNPrintVcl() override;
};

}  // namespace kdn

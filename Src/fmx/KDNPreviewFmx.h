#pragma once
// The page preview control and the print component of the FMX deliverable, the twins of the VCL
// ones over FMX controls: the preview shows a document's pages one below the other (no caret),
// re-paginated whenever the document is dirty; the print component prints a page range on the
// printer or paints it on any graphics device. What they do is the front ends' shared core; here
// is what FMX makes differ.
#include <memory>

#include "fmx/KDNComponentFMX.h"
#include "frontend/KDNPreviewCore.h"
#include "frontend/KDNPrintCore.h"

namespace kdn {

class TKDNPreviewFmx : public TKDNControlScrollFmx, public TKDNPreviewCore {
 public:
  explicit TKDNPreviewFmx(TComponent *AOwner);
  ~TKDNPreviewFmx() override;

  TKDNScrollBarFmx *VScroll() const { return FVScroll.get(); }
  TKDNScrollBarFmx *HScroll() const { return FHScroll.get(); }

  void BoundsChanged(Integer, Integer, Integer, Integer) override { FitScroll(); }
  void DoTheMouseWheel(Integer AStep) override { Wheel(AStep); }

 protected:
  // White with the logo at design time or without a document; else the visible pages.
  void Paint() override;

 private:
  std::unique_ptr<TKDNScrollBarFmx> FVScroll;
  std::unique_ptr<TKDNScrollBarFmx> FHScroll;
};

class TKDNPrintFmx : public TKDNComponentFmx, public TKDNPrintCore {
 public:
  explicit TKDNPrintFmx(TComponent *AOwner);
  ~TKDNPrintFmx() override;
};

}  // namespace kdn

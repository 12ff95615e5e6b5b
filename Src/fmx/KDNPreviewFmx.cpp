/*
 * Connects the shared preview and print cores to FMX controls. The preview builds two scroll bars,
 * links them to the inherited ones and hands them to the core, which then paints the pages.
 */
#include "fmx/KDNPreviewFmx.h"

#include "rtl/SysUtils.h"

namespace kdn {

// ---- TKDNPreviewFmx ----

TKDNPreviewFmx::TKDNPreviewFmx(TComponent *AOwner) : TKDNControlScrollFmx(AOwner) {
  // At design time no scroll bars are created, so both pointers stay null and Paint must test
  // Designing() before using them.
  if (Designing()) return;
  SetBounds(PositionX(), PositionY(), Single(200), Single(200));
  FVScroll = std::make_unique<TKDNScrollBarFmx>();
  FVScroll->SetLinked(FVertScroll);
  FHScroll = std::make_unique<TKDNScrollBarFmx>();
  FHScroll->SetLinked(FHorizScroll);
  // The core receives plain pointers; ownership stays with this control, and the bars must be
  // linked before this call.
  StartPreview(this, FGDI.get(), FScrArea.get(), FVScroll.get(), FHScroll.get());
}

TKDNPreviewFmx::~TKDNPreviewFmx() = default;

void TKDNPreviewFmx::Paint() {
  if (Designing() || !Document()) {
    TFmxCanvas *c = Canvas();
    c->Stroke.Color = claRed;
    c->Stroke.Thickness = 2;
    c->Fill.Color = claWhite;
    c->FillRect({0, 0, WidthF(), HeightF()}, 1);
    PaintLogoFMX(c, u"KDNWriter", u"Preview");
    return;
  }
  if (!FGDI) return;
  // The float bounds, rounded.
  PaintPages(static_cast<Integer>(Round(WidthF())) - FVScroll->Width(),
             static_cast<Integer>(Round(HeightF())) - FHScroll->Height());
  // The inherited painting comes last, over the pages.
  TKDNControlScrollFmx::Paint();
}

// ---- TKDNPrintFmx ----

TKDNPrintFmx::TKDNPrintFmx(TComponent *AOwner) : TKDNComponentFmx(AOwner) {
  StartPrint(FGDI.get());
}

TKDNPrintFmx::~TKDNPrintFmx() = default;

}  // namespace kdn

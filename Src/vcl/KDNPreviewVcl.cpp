/*
 * Joins the VCL control to the shared preview core: the constructor hands the core its device,
 * area and scroll mirrors, and Paint has the core prepare the pages before the inherited copy to
 * the surface.
 */
#include "vcl/KDNPreviewVcl.h"

#include "ui/KDNUiCanvas.h"

namespace kdn {

// ---- TKDNPreviewVcl ----

TKDNPreviewVcl::TKDNPreviewVcl(TComponent *AOwner) : TKDNControlEditVCL(AOwner) {
  if (Designing()) return;
  SetBounds(Left(), Top(), 200, 200);
  FVScroll = std::make_unique<TKDNScrollBarVcl>();
  FVScroll->SetLinked(FVertScroll);
  FHScroll = std::make_unique<TKDNScrollBarVcl>();
  FHScroll->SetLinked(FHorizScroll);
  if (Parent()) CalcAreas();
  // The core gets plain pointers to objects this control owns, so they must all exist by now.
  StartPreview(this, FGDI.get(), FScrArea.get(), FVScroll.get(), FHScroll.get());
}

TKDNPreviewVcl::~TKDNPreviewVcl() = default;

void TKDNPreviewVcl::Paint() {
  if (Designing() || !Document()) {
    PaintLogo();
    return;
  }
  if (!FGDI) return;
  PaintPages(Width() - FVertScroll->Width(), Height() - FHorizScroll->Height());
  // Copies the device's bitmap, so it has to follow PaintPages.
  TKDNControlEditVCL::Paint();
}

void TKDNPreviewVcl::PaintLogo() {
  TCanvas *c = Canvas();
  c->Pen.Color = clBlack;
  c->Pen.Width = 1;
  c->Pen.Style = psSolid;
  c->Brush.Color = clWhite;
  c->Brush.Style = bsSolid;
  c->Rectangle(0, 0, Width(), Height());
  PaintLogoVCL(c, u"KDNWriter", u"Preview");
}

// ---- TKDNPrintVcl ----

TKDNPrintVcl::TKDNPrintVcl(TComponent *AOwner) : TKDNComponentVCL(AOwner) {
  StartPrint(FGDI.get());
}

TKDNPrintVcl::~TKDNPrintVcl() = default;

}  // namespace kdn

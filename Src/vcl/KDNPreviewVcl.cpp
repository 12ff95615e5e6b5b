#include "vcl/KDNPreviewVcl.h"

#include <algorithm>

#include "foundation/KDNUtils.h"
#include "layout/KDNGDIAbstract.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "layout/KDNPaginateDoc.h"
#include "layout/KDNPaintDoc.h"
#include "rtl/SysUtils.h"
#include "ui/KDNUiCanvas.h"

namespace kdn {

namespace {

constexpr Integer kMaxInt = INT_MAX;

Integer R(double AValue) {
  return static_cast<Integer>(Round(AValue));
}

// Lays the whole document out for the device within the painter's page area, at the text width
// of the first section (the page area a printer or an export sets spans the whole sheet).
void PaginateOn(TKDNLogDocEditor *ADoc, TKDNGDI *AGDI, TKDNClientArea *AArea) {
  TKDNPaintDoc measure(AGDI);
  measure.SetDocument(ADoc);
  measure.CalcArea();
  const TKDNClientArea *own = measure.Area();
  TKDNPaginatorDoc paginator(ADoc, AGDI, AArea);
  paginator.Paginate(ADoc, (own->CX2() - own->CX1()) * 72.0 / AGDI->PixelsPerInchX(), true);
}

// The scroll area takes the painter's page rectangle.
void TakeArea(TKDNClientArea &AScrArea, const TKDNClientArea &AArea) {
  AScrArea.SetX1(AArea.X1());
  AScrArea.SetY1(AArea.Y1());
  AScrArea.SetX2(AArea.X2());
  AScrArea.SetY2(AArea.Y2());
}

}  // namespace

// ---- TKDNPreviewVcl ----

TKDNPreviewVcl::TKDNPreviewVcl(TComponent *AOwner) : TKDNControlEditVCL(AOwner) {
  if (Designing()) return;
  SetBounds(Left(), Top(), 200, 200);
  FVScroll = std::make_unique<TKDNScrollBarVcl>();
  FVScroll->SetLinked(FVertScroll);
  FVScroll->OnChange = [this](TObject *) { ScrollChanged(); };
  FHScroll = std::make_unique<TKDNScrollBarVcl>();
  FHScroll->SetLinked(FHorizScroll);
  FHScroll->OnChange = [this](TObject *) { ScrollChanged(); };
  FPaintDoc = std::make_unique<TKDNPaintDoc>(FGDI.get());
  FPaintDoc->SetScrArea(FScrArea.get());
  if (Parent()) {
    CalcAreas();
    FPgExtraPix = R(FGDI->PtToPixYF(20));
  }
}

TKDNPreviewVcl::~TKDNPreviewVcl() = default;

void TKDNPreviewVcl::SetDocument(TKDNLogDocEditor *AValue) {
  FDocument = AValue;
  if (!AValue) return;
  AValue->SetDirty(true);
  if (FPaintDoc) {
    FPaintDoc->SetDocument(AValue);
    FPaintDoc->CalcArea();
  }
}

void TKDNPreviewVcl::SetShowMargins(bool AValue) {
  FShowMargins = AValue;
  if (!FDocument) return;
  FDocument->SetRepaint(true);
  if (!IsLoading()) Repaint();
}

void TKDNPreviewVcl::Paint() {
  if (Designing() || !FDocument) {
    PaintLogo();
    return;
  }
  if (!FGDI) return;
  FGDI->SetSize(Width() - FVertScroll->Width(), Height() - FHorizScroll->Height());
  FPaintDoc->CalcArea();
  UpdateUI();
  FPaintDoc->SetShowMargins(FShowMargins);
  FPaintDoc->PaintDoc(false);
  TKDNControlEditVCL::Paint();
}

void TKDNPreviewVcl::UpdateUI() {
  if (!FDocument || !FPaintDoc) return;
  if (FDocument->Dirty()) {
    PaginateOn(FDocument, FGDI.get(), FPaintDoc->Area());
    // Laid out for the screen: the next paint does not lay it out again unless it changes.
    FDocument->SetDirty(false);
    CalcScrollMax();
    SetScroll(FHScroll->Position(), FVScroll->Position());
  }
  FPaintDoc->CalcPagesScroll();
  // A repaint the document asks for is the painting that Paint does next.
}

void TKDNPreviewVcl::CalcScrollMax() {
  if (!FDocument || !FPaintDoc) return;
  const TKDNClientArea *page = FPaintDoc->Area();
  const double ph = page->Height(), pw = page->Width();
  const Integer n = FDocument->Pages() ? FDocument->Pages()->Count() : 0;
  // The scroll area's own size, right and bottom edges left out.
  const double areaH = FScrArea->Y2() - FScrArea->Y1(), areaW = FScrArea->X2() - FScrArea->X1();
  FVScroll->SetMax(std::max<Integer>(0, R((FPgExtraPix + ph) * n + FPgExtraPix - areaH)));
  FHScroll->SetMax(std::max<Integer>(0, R(pw - areaW)));
}

void TKDNPreviewVcl::SetScroll(Integer AX, Integer AY) {
  FPaintDoc->SetScrollX(AX);
  FPaintDoc->SetScrollY(AY);
  FPaintDoc->CalcPagesScroll();
}

void TKDNPreviewVcl::ScrollChanged() {
  SetScroll(FHScroll->Position(), FVScroll->Position());
  Invalidate();
}

void TKDNPreviewVcl::BoundsChanged(Integer, Integer, Integer, Integer) {
  if (!FGDI || !FDocument || !FPaintDoc) return;
  CalcScrollMax();
  SetScroll(FHScroll->Position(), FVScroll->Position());
}

void TKDNPreviewVcl::DoTheMouseWheel(Integer AStep) {
  if (!FVScroll) return;
  const Integer pos = std::clamp(FVScroll->Position() + AStep * 15, 0, std::max(0, FVScroll->Max()));
  FVScroll->SetPosition(pos);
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

TKDNPrintVcl::TKDNPrintVcl(TComponent *AOwner)
    : TKDNComponentVCL(AOwner),
      FScrArea(std::make_unique<TKDNClientArea>()),
      FPaintDoc(std::make_unique<TKDNPaintDoc>(FGDI.get())) {
  FPaintDoc->SetScrArea(FScrArea.get());
}

TKDNPrintVcl::~TKDNPrintVcl() = default;

void TKDNPrintVcl::SetDocument(TKDNLogDocEditor *AValue) {
  FDocument = AValue;
  FPaintDoc->SetDocument(AValue);
}

Integer TKDNPrintVcl::GetFirstPage() const {
  return FPaintDoc->FirstPage() + 1;
}

void TKDNPrintVcl::SetFirstPage(Integer AValue) {
  FPaintDoc->SetFirstPage(AValue <= 0 || AValue == kMaxInt ? 0 : AValue - 1);
}

Integer TKDNPrintVcl::GetLastPage() const {
  const Integer last = FPaintDoc->LastPage();
  return last < 10000001 ? last + 1 : kMaxInt;
}

void TKDNPrintVcl::SetLastPage(Integer AValue) {
  FPaintDoc->SetLastPage(AValue <= 0 || AValue == kMaxInt ? kMaxInt : AValue - 1);
}

void TKDNPrintVcl::Paginate(TKDNGDI *AGDI) {
  PaginateOn(FDocument, AGDI, FPaintDoc->Area());
  FPaintDoc->CalcPagesScroll();
}

void TKDNPrintVcl::Print() {
  if (!FDocument) return;
  TKDNPrinter *printer = KDNGetPrinter();
  printer->BeginDoc();
  FGDI->BeginPrint(printer->Handle());
  FPaintDoc->SaveArea(printer->PageWidth(), printer->PageHeight(), FGDI.get());
  TakeArea(*FScrArea, *FPaintDoc->Area());
  try {
    FDocument->SetDirty(true);
    FDocument->SetRepaint(true);
    Paginate(FGDI.get());
    FPaintDoc->PaintDoc(false);
  } catch (...) {
    FGDI->EndPrint();
    // The job is dropped rather than left open: no half-written output, and the next print can
    // begin. The screen lays the document out again for its own device.
    printer->Abort();
    FDocument->SetDirty(true);
    throw;
  }
  FGDI->EndPrint();
  printer->EndDoc();
  FDocument->SetDirty(true);
}

void TKDNPrintVcl::Print(TKDNGDI *AGDI) {
  if (!FDocument) return;
  FDocument->SetDirty(true);
  TakeArea(*FScrArea, *FPaintDoc->Area());
  FDocument->SetDirty(true);
  FDocument->SetRepaint(true);
  FPaintDoc->SetGDI(AGDI);
  Paginate(AGDI);
  FPaintDoc->PaintDoc(false);
  FDocument->SetDirty(true);
}

void TKDNPrintVcl::_SaveArea(Integer ANewWidth, Integer ANewHeight, TKDNGDI *AGDI) {
  FPaintDoc->SaveArea(ANewWidth, ANewHeight, AGDI);
}

void TKDNPrintVcl::_RestoreArea() {
  FPaintDoc->RestoreArea();
}

}  // namespace kdn

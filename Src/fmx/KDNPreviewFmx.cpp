#include "fmx/KDNPreviewFmx.h"

#include <algorithm>
#include <climits>

#include "foundation/KDNUtils.h"
#include "layout/KDNGDIAbstract.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "layout/KDNPaginateDoc.h"
#include "layout/KDNPaintDoc.h"
#include "rtl/SysUtils.h"

namespace kdn {

namespace {

constexpr Integer kMaxInt = INT_MAX;

Integer R(double AValue) {
  return static_cast<Integer>(Round(AValue));
}

// Lays the whole document out for the device, at the text width of the painter's page area.
void PaginateOn(TKDNLogDocEditor *ADoc, TKDNGDI *AGDI, TKDNClientArea *AArea) {
  TKDNPaginatorDoc paginator(ADoc, AGDI, AArea);
  paginator.Paginate(ADoc, (AArea->CX2() - AArea->CX1()) * 72.0 / AGDI->PixelsPerInchX(), true);
}

// The scroll area takes the painter's page rectangle.
void TakeArea(TKDNClientArea &AScrArea, const TKDNClientArea &AArea) {
  AScrArea.SetX1(AArea.X1());
  AScrArea.SetY1(AArea.Y1());
  AScrArea.SetX2(AArea.X2());
  AScrArea.SetY2(AArea.Y2());
}

}  // namespace

// ---- TKDNPreviewFmx ----

TKDNPreviewFmx::TKDNPreviewFmx(TComponent *AOwner) : TKDNControlScrollFmx(AOwner) {
  if (Designing()) return;
  SetBounds(PositionX(), PositionY(), Single(200), Single(200));
  FVScroll = std::make_unique<TKDNScrollBarFmx>();
  FVScroll->SetLinked(FVertScroll);
  FVScroll->OnChange = [this](TObject *) { ScrollChanged(); };
  FHScroll = std::make_unique<TKDNScrollBarFmx>();
  FHScroll->SetLinked(FHorizScroll);
  FHScroll->OnChange = [this](TObject *) { ScrollChanged(); };
  FPaintDoc = std::make_unique<TKDNPaintDoc>(FGDI.get());
  FPaintDoc->SetScrArea(FScrArea.get());
  if (Parent()) FPgExtraPix = R(FGDI->PtToPixYF(20));
}

TKDNPreviewFmx::~TKDNPreviewFmx() = default;

void TKDNPreviewFmx::SetDocument(TKDNLogDocEditor *AValue) {
  FDocument = AValue;
  if (!AValue) return;
  AValue->SetDirty(true);
  if (FPaintDoc) {
    FPaintDoc->SetDocument(AValue);
    FPaintDoc->CalcArea();
  }
}

void TKDNPreviewFmx::SetShowMargins(bool AValue) {
  FShowMargins = AValue;
  if (!FDocument) return;
  FDocument->SetRepaint(true);
  if (!IsLoading()) Invalidate();
}

void TKDNPreviewFmx::Paint() {
  if (Designing() || !FDocument) {
    TFmxCanvas *c = Canvas();
    c->Stroke.Color = claRed;
    c->Stroke.Thickness = 2;
    c->Fill.Color = claWhite;
    c->FillRect({0, 0, WidthF(), HeightF()}, 1);
    PaintLogoFMX(c, u"KDNWriter", u"Preview");
    return;
  }
  if (!FGDI) return;
  FGDI->SetSize(R(WidthF()) - FVScroll->Width(), R(HeightF()) - FHScroll->Height());
  FPaintDoc->CalcArea();
  UpdateUI();
  FPaintDoc->SetShowMargins(FShowMargins);
  FPaintDoc->PaintDoc(false);
  TKDNControlScrollFmx::Paint();
}

void TKDNPreviewFmx::UpdateUI() {
  if (!FDocument || !FPaintDoc) return;
  if (FDocument->Dirty()) {
    PaginateOn(FDocument, FGDI.get(), FPaintDoc->Area());
    // Laid out for the screen: the next paint does not lay it out again unless it changes.
    FDocument->SetDirty(false);
    CalcScrollMax();
    SetScroll(FHScroll->Position(), FVScroll->Position());
  }
  FPaintDoc->CalcPagesScroll();
}

void TKDNPreviewFmx::CalcScrollMax() {
  if (!FDocument || !FPaintDoc) return;
  const TKDNClientArea *page = FPaintDoc->Area();
  const double ph = page->Height(), pw = page->Width();
  const Integer n = FDocument->Pages() ? FDocument->Pages()->Count() : 0;
  // The scroll area's own size, right and bottom edges left out.
  const double areaH = FScrArea->Y2() - FScrArea->Y1(), areaW = FScrArea->X2() - FScrArea->X1();
  FVScroll->SetMax(std::max<Integer>(0, R((FPgExtraPix + ph) * n + FPgExtraPix - areaH)));
  FHScroll->SetMax(std::max<Integer>(0, R(pw - areaW)));
}

void TKDNPreviewFmx::SetScroll(Integer AX, Integer AY) {
  FPaintDoc->SetScrollX(AX);
  FPaintDoc->SetScrollY(AY);
  FPaintDoc->CalcPagesScroll();
}

void TKDNPreviewFmx::ScrollChanged() {
  SetScroll(FHScroll->Position(), FVScroll->Position());
  Invalidate();
}

void TKDNPreviewFmx::BoundsChanged(Integer, Integer, Integer, Integer) {
  if (!FGDI || !FDocument || !FPaintDoc) return;
  CalcScrollMax();
  SetScroll(FHScroll->Position(), FVScroll->Position());
}

void TKDNPreviewFmx::DoTheMouseWheel(Integer AStep) {
  if (!FVScroll) return;
  FVScroll->SetPosition(std::clamp(FVScroll->Position() + AStep * 15, 0, std::max(0, FVScroll->Max())));
}

// ---- TKDNPrintFmx ----

TKDNPrintFmx::TKDNPrintFmx(TComponent *AOwner)
    : TKDNComponentFmx(AOwner), FScrArea(std::make_unique<TKDNClientArea>()) {
  if (!FGDI) return;
  FPaintDoc = std::make_unique<TKDNPaintDoc>(FGDI.get());
  FPaintDoc->SetScrArea(FScrArea.get());
}

TKDNPrintFmx::~TKDNPrintFmx() = default;

void TKDNPrintFmx::SetDocument(TKDNLogDocEditor *AValue) {
  FDocument = AValue;
  if (FPaintDoc) FPaintDoc->SetDocument(AValue);
}

Integer TKDNPrintFmx::GetFirstPage() const {
  return FPaintDoc ? FPaintDoc->FirstPage() + 1 : 1;
}

void TKDNPrintFmx::SetFirstPage(Integer AValue) {
  if (FPaintDoc) FPaintDoc->SetFirstPage(AValue <= 0 || AValue == kMaxInt ? 0 : AValue - 1);
}

Integer TKDNPrintFmx::GetLastPage() const {
  const Integer last = FPaintDoc ? FPaintDoc->LastPage() : kMaxInt;
  return last < 10000001 ? last + 1 : kMaxInt;
}

void TKDNPrintFmx::SetLastPage(Integer AValue) {
  if (FPaintDoc) FPaintDoc->SetLastPage(AValue <= 0 || AValue == kMaxInt ? kMaxInt : AValue - 1);
}

void TKDNPrintFmx::Paginate(TKDNGDI *AGDI) {
  PaginateOn(FDocument, AGDI, FPaintDoc->Area());
  FPaintDoc->CalcPagesScroll();
}

void TKDNPrintFmx::Print() {
  if (!FDocument || !FPaintDoc) return;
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

void TKDNPrintFmx::Print(TKDNGDI *AGDI) {
  if (!FDocument || !FPaintDoc) return;
  FDocument->SetDirty(true);
  TakeArea(*FScrArea, *FPaintDoc->Area());
  FDocument->SetRepaint(true);
  FPaintDoc->SetGDI(AGDI);
  Paginate(AGDI);
  FPaintDoc->PaintDoc(false);
  FDocument->SetDirty(true);
}

void TKDNPrintFmx::_SaveArea(Integer ANewWidth, Integer ANewHeight, TKDNGDI *AGDI) {
  if (FPaintDoc) FPaintDoc->SaveArea(ANewWidth, ANewHeight, AGDI);
}

void TKDNPrintFmx::_RestoreArea() {
  if (FPaintDoc) FPaintDoc->RestoreArea();
}

}  // namespace kdn

#include "frontend/KDNPreviewCore.h"

#include <algorithm>
#include <cmath>

#include "foundation/KDNUtils.h"
#include "frontend/KDNPrintCore.h"
#include "layout/KDNGDIAbstract.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "layout/KDNPaintDoc.h"
#include "rtl/SysUtils.h"
#include "ui/KDNUiControls.h"

namespace kdn {

// ---- TKDNScrollMirror ----

TKDNScrollMirror::~TKDNScrollMirror() {
  *FAlive = false;
}

void TKDNScrollMirror::SetMin(Integer AValue) {
  FMin = AValue;
  if (HasLinked()) PassOn(asvMin, AValue);
}

void TKDNScrollMirror::SetMax(Integer AValue) {
  FMax = AValue;
  if (HasLinked()) PassOn(asvMax, AValue);
}

void TKDNScrollMirror::SetSmallChange(Integer AValue) {
  FSmallChange = AValue;
  if (HasLinked()) PassOn(asvSmallChange, AValue);
}

void TKDNScrollMirror::SetPosition(Integer AValue) {
  AValue = std::clamp(AValue, FMin, std::max(FMin, FMax));
  if (AValue == FPosition) return;
  FPosition = AValue;
  // The bar follows first, so that a handler of OnChange reading the bar sees the new position.
  if (HasLinked()) PassOn(asvPosition, AValue);
  if (OnChange) OnChange(this);
}

TNotifyEvent TKDNScrollMirror::LinkedHandler(std::function<Integer()> APosition) {
  return [this, alive = std::weak_ptr<bool>(FAlive), position = std::move(APosition)](TObject *) {
    if (auto a = alive.lock(); a && *a) SetPosition(position());
  };
}

// ---- TKDNPreviewCore ----

TKDNPreviewCore::TKDNPreviewCore() = default;
TKDNPreviewCore::~TKDNPreviewCore() = default;

void TKDNPreviewCore::StartPreview(TControl *AControl, TKDNGDI *AGDI, TKDNArea *AScrArea, TKDNScrollMirror *AVScroll,
                                   TKDNScrollMirror *AHScroll) {
  FControl = AControl;
  FDevice = AGDI;
  FView = AScrArea;
  FV = AVScroll;
  FH = AHScroll;
  FV->OnChange = [this](TObject *) { ScrollChanged(); };
  FH->OnChange = [this](TObject *) { ScrollChanged(); };
  FPaintDoc = std::make_unique<TKDNPaintDoc>(AGDI);
  FPaintDoc->SetScrArea(AScrArea);
  if (AControl->Parent()) FPgExtraPix = RoundInt(AGDI->PtToPixYF(20));
}

void TKDNPreviewCore::SetDocument(TKDNLogDocEditor *AValue) {
  FDocument = AValue;
  if (!AValue) return;
  AValue->SetDirty(true);
  if (FPaintDoc) {
    FPaintDoc->SetDocument(AValue);
    FPaintDoc->CalcArea();
  }
}

void TKDNPreviewCore::SetShowMargins(bool AValue) {
  FShowMargins = AValue;
  if (!FDocument) return;
  FDocument->SetRepaint(true);
  if (FControl && !FControl->IsLoading()) FControl->Repaint();
}

void TKDNPreviewCore::PaintPages(Integer AWidth, Integer AHeight) {
  if (!FPaintDoc) return;
  FDevice->SetSize(AWidth, AHeight);
  FPaintDoc->CalcArea();
  UpdateUI();
  FPaintDoc->SetShowMargins(FShowMargins);
  FPaintDoc->PaintDoc(false);
}

void TKDNPreviewCore::UpdateUI() {
  if (!FDocument || !FPaintDoc) return;
  if (FDocument->Dirty()) {
    KDNPaginateOn(FDocument, FDevice, FPaintDoc->Area());
    // Laid out for the screen: the next paint does not lay it out again unless it changes.
    FDocument->SetDirty(false);
    CalcScrollMax();
    SetScroll(FH->Position(), FV->Position());
  }
  FPaintDoc->CalcPagesScroll();
  // A repaint the document asks for is the painting that the control's paint does next.
}

void TKDNPreviewCore::CalcScrollMax() {
  if (!FDocument || !FPaintDoc) return;
  TKDNPhyPages *pages = FDocument->Pages();
  const Integer n = pages ? pages->Count() : 0;
  // The scroll area's own size, right and bottom edges left out.
  const double areaH = FView->Y2() - FView->Y1(), areaW = FView->X2() - FView->X1();
  if (n == 0) {
    FV->SetMax(0);
    FH->SetMax(0);
    return;
  }
  // The range is where the painter places the pages, each in its own section's size with the gap
  // above it, and the gap below the last: taken from the pages as placed, not from the first
  // page's size times their count.
  FPaintDoc->CalcPagesScroll();
  const double top = FView->Y1() - FPaintDoc->ScrollY();
  const double gap = pages->GetItems(0)->FAbsY1 - top;
  const double bottom = pages->GetItems(n - 1)->FAbsY2 - top + gap;
  double widest = 0;
  for (Integer i = 0; i < n; ++i) widest = std::max(widest, pages->GetItems(i)->FAbsX2 - pages->GetItems(i)->FAbsX1);
  FV->SetMax(std::max<Integer>(0, static_cast<Integer>(std::ceil(bottom - areaH - 1e-6))));
  FH->SetMax(std::max<Integer>(0, static_cast<Integer>(std::ceil(widest - areaW - 1e-6))));
}

void TKDNPreviewCore::SetScroll(Integer AX, Integer AY) {
  FPaintDoc->SetScrollX(AX);
  FPaintDoc->SetScrollY(AY);
  FPaintDoc->CalcPagesScroll();
}

void TKDNPreviewCore::ScrollChanged() {
  SetScroll(FH->Position(), FV->Position());
  FControl->Invalidate();
}

void TKDNPreviewCore::FitScroll() {
  if (!FDevice || !FDocument || !FPaintDoc) return;
  CalcScrollMax();
  SetScroll(FH->Position(), FV->Position());
}

void TKDNPreviewCore::Wheel(Integer AStep) {
  if (!FV) return;
  FV->SetPosition(std::clamp(FV->Position() + AStep * 15, 0, std::max(0, FV->Max())));
}

}  // namespace kdn

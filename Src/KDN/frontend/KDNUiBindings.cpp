/*
 * Backs the library's timer and printer interfaces with the UI core. A timer object owns one
 * TTimer and passes its properties through, while a printer object holds no job state: it asks for
 * the process-wide Printer() on each call, so several instances act on the same job.
 */
#include "frontend/KDNUiBindings.h"

#include "ui/KDNUiControls.h"
#include "ui/KDNUiPrinter.h"

namespace kdn {

// ---- TKDNTimerUi ----

TKDNTimerUi::TKDNTimerUi() : FTimer(std::make_unique<TTimer>(nullptr)) {
  // OnTimer is looked up at each tick, so it can be set, replaced or cleared while the timer runs.
  // Capturing this is sound because FTimer is owned by the object.
  FTimer->OnTimer = [this](TObject *) {
    if (OnTimer) OnTimer(this);
  };
}

TKDNTimerUi::~TKDNTimerUi() = default;

Integer TKDNTimerUi::GetTag() const {
  return FTimer->Tag();
}
void TKDNTimerUi::SetTag(Integer AValue) {
  FTimer->SetTag(AValue);
}
Integer TKDNTimerUi::GetTimeout() const {
  return FTimer->Interval();
}
void TKDNTimerUi::SetTimeout(Integer AValue) {
  FTimer->SetInterval(AValue);
}

// ---- TKDNPrinterUi ----

Integer TKDNPrinterUi::GetPageHeight() {
  return Printer()->PageHeight();
}
Integer TKDNPrinterUi::GetPageNumber() {
  return Printer()->PageNumber();
}
Integer TKDNPrinterUi::GetPageWidth() {
  return Printer()->PageWidth();
}
bool TKDNPrinterUi::GetPortrait() {
  return Printer()->Orientation() == poPortrait;
}
String TKDNPrinterUi::GetTitle() {
  return Printer()->Title();
}
void TKDNPrinterUi::SetPortrait(bool AValue) {
  Printer()->SetOrientation(AValue ? poPortrait : poLandscape);
}
void TKDNPrinterUi::SetTitle(const String &AValue) {
  Printer()->SetTitle(AValue);
}
void TKDNPrinterUi::Abort() {
  Printer()->Abort();
}
void TKDNPrinterUi::BeginDoc() {
  Printer()->BeginDoc();
}
void TKDNPrinterUi::EndDoc() {
  Printer()->EndDoc();
}
void TKDNPrinterUi::NewPage(TObject *ASEP) {
  // Stored before the callback, so that a handler can find it on the sender. With a handler set,
  // starting the sheet is left wholly to it.
  FSEP = ASEP;
  if (OnNewPage) {
    OnNewPage(this);
    return;
  }
  Printer()->NewPage();
}
void TKDNPrinterUi::Refresh() {
  Printer()->Refresh();
}
bool TKDNPrinterUi::Aborted() {
  return Printer()->Aborted();
}
Integer TKDNPrinterUi::Copies() {
  return Printer()->Copies();
}
TStringList *TKDNPrinterUi::Fonts() {
  return Printer()->Fonts();
}
bool TKDNPrinterUi::Printing() {
  return Printer()->Printing();
}
void *TKDNPrinterUi::Handle() {
  return Printer()->Handle();
}

String TKDNPrinterUi::OutputFile() {
  return Printer()->OutputFile();
}

}  // namespace kdn

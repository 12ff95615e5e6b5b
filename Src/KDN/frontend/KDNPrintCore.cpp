#include "frontend/KDNPrintCore.h"

#include <climits>
#include <filesystem>

#include "foundation/KDNSafeFile.h"
#include "foundation/KDNUtils.h"
#include "frontend/KDNUiBindings.h"
#include "layout/KDNGDIAbstract.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "layout/KDNPaginateDoc.h"
#include "layout/KDNPaintDoc.h"
#include "model/KDNDocProps.h"
#include "rtl/Unicode.h"
#include "ui/KDNUiPrinter.h"

namespace kdn {

namespace {

constexpr Integer kMaxInt = INT_MAX;

// The scroll area takes the painter's page rectangle.
void TakeArea(TKDNClientArea &AScrArea, const TKDNClientArea &AArea) {
  AScrArea.SetX1(AArea.X1());
  AScrArea.SetY1(AArea.Y1());
  AScrArea.SetX2(AArea.X2());
  AScrArea.SetY2(AArea.Y2());
}

}  // namespace

void KDNPaginateOn(TKDNLogDocEditor *ADoc, TKDNGDI *AGDI, TKDNClientArea *AArea) {
  TKDNPaintDoc measure(AGDI);
  measure.SetDocument(ADoc);
  measure.CalcArea();
  const TKDNClientArea *own = measure.Area();
  TKDNPaginatorDoc paginator(ADoc, AGDI, AArea);
  paginator.Paginate(ADoc, (own->CX2() - own->CX1()) * 72.0 / AGDI->PixelsPerInchX(), true);
}

bool KDNPrintsPictures(const String &AName) {
  const std::string ext = std::filesystem::path(StringToUTF8(AName)).extension().string();
  return ext.size() == 4 && (ext[1] | 0x20) == 'p' && (ext[2] | 0x20) == 'n' && (ext[3] | 0x20) == 'g';
}

void KDNRefusePrintOver(const String &ADocument, const String &AOutput, bool APictures) {
  if (!APictures) {
    KDNRefuseSameFile(ADocument, AOutput);
    return;
  }
  if (ADocument.empty()) return;
  // The document's name as a page picture's: NAME-N.EXT, N from 1 written without leading zeros.
  const std::string stem = std::filesystem::path(StringToUTF8(ADocument)).stem().string();
  const size_t dash = stem.rfind('-');
  if (dash == std::string::npos || dash + 1 == stem.size() || stem[dash + 1] == '0' || stem.size() - dash > 10) return;
  Integer page = 0;
  for (size_t i = dash + 1; i < stem.size(); ++i) {
    if (stem[i] < '0' || stem[i] > '9') return;
    page = page * 10 + (stem[i] - '0');
  }
  TKDNPrinterFile names;
  names.SetFileName(AOutput);
  KDNRefuseSameFile(ADocument, names.PageFileName(page));
}

// ---- TKDNPrintCore ----

TKDNPrintCore::TKDNPrintCore() : FScrArea(std::make_unique<TKDNClientArea>()) {}
TKDNPrintCore::~TKDNPrintCore() = default;

void TKDNPrintCore::StartPrint(TKDNGDI *AGDI) {
  FDevice = AGDI;
  if (!AGDI) return;
  FPaintDoc = std::make_unique<TKDNPaintDoc>(AGDI);
  FPaintDoc->SetScrArea(FScrArea.get());
}

void TKDNPrintCore::SetDocument(TKDNLogDocEditor *AValue) {
  FDocument = AValue;
  if (FPaintDoc) FPaintDoc->SetDocument(AValue);
}

Integer TKDNPrintCore::GetFirstPage() const {
  return FPaintDoc ? FPaintDoc->FirstPage() + 1 : 1;
}

void TKDNPrintCore::SetFirstPage(Integer AValue) {
  if (FPaintDoc) FPaintDoc->SetFirstPage(AValue <= 0 || AValue == kMaxInt ? 0 : AValue - 1);
}

Integer TKDNPrintCore::GetLastPage() const {
  const Integer last = FPaintDoc ? FPaintDoc->LastPage() : kMaxInt;
  return last < 10000001 ? last + 1 : kMaxInt;
}

void TKDNPrintCore::SetLastPage(Integer AValue) {
  if (FPaintDoc) FPaintDoc->SetLastPage(AValue <= 0 || AValue == kMaxInt ? kMaxInt : AValue - 1);
}

void TKDNPrintCore::Paginate(TKDNGDI *AGDI) {
  // On the document's own pages, as an export to PDF and page pictures lay it out: a sheet of
  // another size than the page does not move the page breaks.
  KDNPaginateForPaint(FDocument, AGDI);
  FPaintDoc->CalcPagesScroll();
}

void TKDNPrintCore::Print() {
  if (!FDocument || !FPaintDoc) return;
  TKDNPrinter *printer = KDNGetPrinter();
  // A job into the very file the document was read from would destroy it before it is whole.
  if (const TKDNDocumentProperties *props = FDocument->DocumentProps()) {
    // A job of page pictures has no one output file: its pictures' names are checked.
    TKDNPrinter *own = dynamic_cast<TKDNPrinterUi *>(printer) ? Printer()->BackEnd() : printer;
    auto *file = dynamic_cast<TKDNPrinterFile *>(own);
    const bool pictures = file && !dynamic_cast<TKDNPrinterCups *>(file) && printer->OutputFile().empty();
    KDNRefusePrintOver(props->FFilename, pictures ? file->FileName() : printer->OutputFile(), pictures);
  }
  printer->BeginDoc();
  FDevice->BeginPrint(printer->Handle());
  FPaintDoc->SaveArea(printer->PageWidth(), printer->PageHeight(), FDevice);
  TakeArea(*FScrArea, *FPaintDoc->Area());
  try {
    FDocument->SetDirty(true);
    FDocument->SetRepaint(true);
    Paginate(FDevice);
    FPaintDoc->PaintDoc(false);
  } catch (...) {
    FDevice->EndPrint();
    // The job is dropped rather than left open: no half-written output, and the next print can
    // begin. The screen lays the document out again for its own device.
    printer->Abort();
    FDocument->SetDirty(true);
    throw;
  }
  FDevice->EndPrint();
  printer->EndDoc();
  FDocument->SetDirty(true);
}

void TKDNPrintCore::Print(TKDNGDI *AGDI) {
  if (!FDocument || !FPaintDoc) return;
  FDocument->SetDirty(true);
  TakeArea(*FScrArea, *FPaintDoc->Area());
  FDocument->SetRepaint(true);
  FPaintDoc->SetGDI(AGDI);
  Paginate(AGDI);
  FPaintDoc->PaintDoc(false);
  FDocument->SetDirty(true);
}

void TKDNPrintCore::_SaveArea(Integer ANewWidth, Integer ANewHeight, TKDNGDI *AGDI) {
  if (FPaintDoc) FPaintDoc->SaveArea(ANewWidth, ANewHeight, AGDI);
}

void TKDNPrintCore::_RestoreArea() {
  if (FPaintDoc) FPaintDoc->RestoreArea();
}

void TKDNPrintCore::_NextSheet(Integer APage, Integer ANewWidth, Integer ANewHeight, TKDNGDI *AGDI) {
  _RestoreArea();
  _SaveArea(ANewWidth, ANewHeight, AGDI);
  TKDNPhyPages *pages = FDocument ? FDocument->Pages() : nullptr;
  TKDNPhyPage *page = pages && APage >= 0 && APage < pages->Count() ? pages->GetItems(APage) : nullptr;
  if (!page || page->FAbsX1 == 0) return;
  const double dx = -page->FAbsX1;
  page->FAbsX1 += dx;
  page->FAbsX2 += dx;
  page->FAbsCX1 += dx;
  page->FAbsCX2 += dx;
}

}  // namespace kdn

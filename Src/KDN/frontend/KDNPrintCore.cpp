#include "frontend/KDNPrintCore.h"

#include <cairo.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "foundation/KDNSafeFile.h"
#include "foundation/KDNUtils.h"
#include "frontend/KDNUiBindings.h"
#include "layout/KDNGDIAbstract.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "layout/KDNPaginateDoc.h"
#include "layout/KDNPaintDoc.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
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

TKDNSEP *KDNFirstSEP(TKDNLogDocEditor *ADoc) {
  TKDNLogParas *paras = ADoc->Paras();
  for (int i = 0; paras && i < paras->Count(); ++i)
    if (paras->Items(i)->Type_() == alptPara)
      if (TKDNSEP *sep = static_cast<TKDNLogPara *>(paras->Items(i))->SEP()) return sep;
  return ADoc->SEP();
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

namespace {

// The file printer behind the printer the library prints on when its sheets are files of their
// own (not a job for the printing system): such sheets take each page's own size.
TKDNPrinterFile *OwnSheets(TKDNPrinter *APrinter) {
  TKDNPrinter *own = dynamic_cast<TKDNPrinterUi *>(APrinter) ? Printer()->BackEnd() : APrinter;
  auto *file = dynamic_cast<TKDNPrinterFile *>(own);
  return file && !dynamic_cast<TKDNPrinterCups *>(file) ? file : nullptr;
}

// Puts a page of APageW x APageH device pixels, standing at (AX, AY), on a sheet of ASheetW x
// ASheetH: as it is where it fits, else turned a quarter where the sheet lies the other way, and
// made smaller where it still does not fit; centred across the sheet.
void PlaceOnSheet(cairo_t *ACtx, double AX, double AY, double APageW, double APageH, double ASheetW, double ASheetH) {
  if (APageW <= ASheetW + 0.5 && APageH <= ASheetH + 0.5) {
    cairo_translate(ACtx, (ASheetW - APageW) / 2 - AX, -AY);
    return;
  }
  const bool turn = (APageW > APageH) != (ASheetW > ASheetH);
  const double w = turn ? APageH : APageW, h = turn ? APageW : APageH;
  const double scale = std::min({1.0, ASheetW / w, ASheetH / h});
  cairo_translate(ACtx, (ASheetW - w * scale) / 2, 0);
  if (turn) {
    // The page's top goes to the sheet's left edge.
    cairo_translate(ACtx, 0, APageW * scale);
    cairo_rotate(ACtx, -std::numbers::pi / 2);
  }
  cairo_scale(ACtx, scale, scale);
  cairo_translate(ACtx, -AX, -AY);
}

}  // namespace

void TKDNPrintCore::Print() {
  if (!FDocument || !FPaintDoc) return;
  TKDNPrinter *printer = KDNGetPrinter();
  TKDNPrinterFile *sheets = OwnSheets(printer);
  // A job into the very file the document was read from would destroy it before it is whole.
  if (const TKDNDocumentProperties *props = FDocument->DocumentProps()) {
    // A job of page pictures has no one output file: its pictures' names are checked.
    const bool pictures = sheets && printer->OutputFile().empty();
    KDNRefusePrintOver(props->FFilename, pictures ? sheets->FileName() : printer->OutputFile(), pictures);
  }
  // The file printer checks each file it writes too: a page picture's name may be a link to the
  // document whatever it looks like.
  if (sheets) sheets->SetDocumentFile(FDocument->DocumentProps() ? FDocument->DocumentProps()->FFilename : String());
  // A sheet of a file is the page's own size: the first one the first section's, before the
  // layout (the job's first sheet exists before it), until the layout tells the range's first.
  if (TKDNSEP *sep = KDNFirstSEP(FDocument); sheets && sep) {
    const double ppi = sheets->PixelsPerInch();
    sheets->SetPageWidth(std::max<Integer>(1, static_cast<Integer>(std::ceil(sep->GetPageWidth() * ppi / 72))));
    sheets->SetPageHeight(std::max<Integer>(1, static_cast<Integer>(std::ceil(sep->GetPageHeight() * ppi / 72))));
  }
  printer->BeginDoc();
  FDevice->BeginPrint(printer->Handle());
  FPaintDoc->SaveArea(printer->PageWidth(), printer->PageHeight(), FDevice);
  TakeArea(*FScrArea, *FPaintDoc->Area());
  const Integer firstPage = FPaintDoc->FirstPage(), lastPage = FPaintDoc->LastPage();
  try {
    FDocument->SetDirty(true);
    FDocument->SetRepaint(true);
    Paginate(FDevice);
    // Page by page, each on a sheet of its own: a page larger than the sheet, or lying the other
    // way, is turned and made smaller to show all of itself, never cut at the sheet's edge.
    TKDNPhyPages *pages = FDocument->Pages();
    const Integer first = std::max(0, firstPage), last = std::min(lastPage, pages->Count() - 1);
    for (Integer i = first; i <= last; ++i) {
      TKDNPhyPage *page = pages->GetItems(i);
      Integer w = 0, h = 0;
      KDNPagePixelSize(FDocument, FDevice, i, w, h);
      void *was = printer->Handle();
      // Each sheet of a file is its page's size and lies as the page does: the next one's size is
      // set before it starts, and the first sheet, started at the first section's size before the
      // layout, starts afresh where the range begins on a page of another size.
      const bool resize = sheets && (sheets->PageWidth() != std::max<Integer>(1, w) ||
                                     sheets->PageHeight() != std::max<Integer>(1, h));
      if (sheets) {
        sheets->SetPageWidth(std::max<Integer>(1, w));
        sheets->SetPageHeight(std::max<Integer>(1, h));
      }
      if (i > first)
        printer->NewPage(pages->GetItems(i - 1));
      else if (resize)
        sheets->RestartPage();
      // A sheet of another size is a new picture to draw on.
      if (printer->Handle() != was) FDevice->BeginPrint(printer->Handle());
      _NextSheet(i, w, h, FDevice);
      auto *ctx = static_cast<cairo_t *>(printer->Handle());
      if (ctx) {
        cairo_save(ctx);
        PlaceOnSheet(ctx, page->FAbsX1, pages->GetItems(0)->FAbsY1, w, h, printer->PageWidth(), printer->PageHeight());
      }
      FPaintDoc->SetFirstPage(i);
      FPaintDoc->SetLastPage(i);
      try {
        FPaintDoc->PaintDoc(false);
      } catch (...) {
        if (ctx) cairo_restore(ctx);
        throw;
      }
      if (ctx) cairo_restore(ctx);
    }
    FPaintDoc->SetFirstPage(firstPage);
    FPaintDoc->SetLastPage(lastPage);
  } catch (...) {
    FPaintDoc->SetFirstPage(firstPage);
    FPaintDoc->SetLastPage(lastPage);
    FDevice->EndPrint();
    // The job is dropped rather than left open: no half-written output, and the next print can
    // begin. The screen lays the document out again for its own device.
    printer->Abort();
    FDocument->SetDirty(true);
    throw;
  }
  FDevice->EndPrint();
  // The job's files are put in place here; a printer that cannot ends its job itself.
  try {
    printer->EndDoc();
  } catch (...) {
    FDocument->SetDirty(true);
    throw;
  }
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

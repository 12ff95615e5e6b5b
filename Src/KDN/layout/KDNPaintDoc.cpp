#include "layout/KDNPaintDoc.h"

#include <algorithm>
#include <cmath>

#include "foundation/KDNFramework.h"
#include "foundation/KDNMemoryBudget.h"
#include "foundation/KDNUtils.h"
#include "layout/KDNGDIAbstract.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "layout/KDNPaginateDoc.h"
#include "layout/KDNRenderText.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNPhyRow.h"
#include "rtl/SysUtils.h"

namespace kdn {

namespace {

// The section whose page size and margins place a page; before the pages are laid out, the first
// section's (the one ending at the first paragraph that closes one, else the document's own).
TKDNSEP *PageSEP(TKDNLogDocEditor *ADoc, Integer APage = 0) {
  TKDNPhyPage *p = APage >= 0 && APage < ADoc->Pages()->Count() ? ADoc->Pages()->GetItems(APage) : nullptr;
  if (p && p->SEP()) return p->SEP();
  if (ADoc->Pages()->Count() == 0 && ADoc->Type_() == aldtMain)
    if (TKDNLogParas *paras = ADoc->Paras())
      for (int i = 0; i < paras->Count(); ++i)
        if (paras->Items(i)->Type_() == alptPara)
          if (TKDNSEP *own = static_cast<TKDNLogPara *>(paras->Items(i))->SEP()) return own;
  return ADoc->SEP();
}

}  // namespace

TKDNPaintDoc::TKDNPaintDoc(TKDNGDI *AGDI) : FGDI(AGDI), FArea(std::make_unique<TKDNClientArea>()) {}

TKDNPaintDoc::~TKDNPaintDoc() = default;

void TKDNPaintDoc::CalcArea() {
  if (!FDocument) return;
  TKDNSEP *sep = PageSEP(FDocument);
  const double ppx = FGDI->PixelsPerInchX() / 72.0;
  FArea->SetX1(0);
  FArea->SetY1(0);
  FArea->SetX2(sep->GetPageWidth() * ppx);
  FArea->SetY2(FGDI->PtToPixYF(sep->GetPageHeight()));
  FArea->SetCX1(sep->GetMargLeft() * ppx);
  FArea->SetCY1(FGDI->PtToPixYF(sep->GetMargTop()));
  FArea->SetCX2((sep->GetPageWidth() - sep->GetMargRight()) * ppx);
  FArea->SetCY2(FGDI->PtToPixYF(sep->GetPageHeight() - sep->GetMargBottom()));
}

void TKDNPaintDoc::CalcPagesScroll() {
  CalcArea();
  if (!FDocument || !FScrArea) return;
  const double gap = FGDI->Printing() || !FDocument->DOP() ? 0 : FGDI->PtToPixYF(FDocument->DOP()->GetInterpageSpace());
  const double ppx = FGDI->PixelsPerInchX() / 72.0;
  double t = gap;
  TKDNPhyPages *pages = FDocument->Pages();
  // A printed page lands at the top, where the first does: only the first page and the pages to
  // print are placed, each at the top, so that printing one page of a long document costs what
  // that page holds, not what the document holds.
  const bool printing = FGDI->Printing();
  const int from = printing ? std::max(0, FFirstPage) : 0;
  const int to = printing ? std::min(FLastPage, pages->Count() - 1) : pages->Count() - 1;
  // The first page is the printed pages' reference even when it is not printed itself.
  const int start = printing && from > 0 && pages->Count() > 0 ? -1 : from;
  for (int i = start; i <= to; i = i < 0 ? from : i + 1) {
    TKDNPhyPage *p = pages->GetItems(i < 0 ? 0 : i);
    if (printing) t = gap;
    // Each page has the size and margins of its own section.
    TKDNSEP *sep = p->SEP() ? p->SEP() : FDocument->SEP();
    const double W = sep->GetPageWidth() * ppx;
    const double H = FGDI->PtToPixYF(sep->GetPageHeight());
    double g = ((FScrArea->X2() - FScrArea->X1()) - W) / 2;
    if (g < 0) g = -FScrollX;
    p->FAbsX1 = FScrArea->X1() + g;
    p->FAbsY1 = FScrArea->Y1() + t - FScrollY;
    p->FAbsX2 = p->FAbsX1 + W;
    p->FAbsY2 = p->FAbsY1 + H;
    p->FAbsCX1 = p->FAbsX1 + FGDI->PtToPixXF(sep->GetMargLeft());
    p->FAbsCY1 = p->FAbsY1 + FGDI->PtToPixYF(sep->GetMargTop()) + p->HeaderExHeight();
    p->FAbsCX2 = p->FAbsX2 - FGDI->PtToPixXF(sep->GetMargRight());
    p->FAbsCY2 = p->FAbsY2 - FGDI->PtToPixYF(sep->GetMargBottom()) - p->FooterExHeight();
    t += H + gap;
  }
}

TKDNLogDocEditor *TKDNPaintDoc::HeaderFooter(Integer APage, bool AFooter) {
  TKDNLogDocEditor *doc = KDNPageHeaderFooter(FDocument, APage, AFooter);
  if (!doc || !doc->GetPage()) return nullptr;
  TKDNPhyPage *hp = doc->GetPage();
  hp->AssignCoords(FDocument->Pages()->GetItems(APage));
  TKDNSEP *sep = PageSEP(FDocument, APage);
  if (AFooter)
    hp->FAbsCY2 = hp->FAbsY2 - FGDI->PtToPixYF(sep->GetMargFooter());
  else {
    // The first paragraph's space as pagination takes it, its style's included.
    const double before = doc->Paras()->SpaceBefore();
    hp->FAbsCY1 = hp->FAbsY1 + FGDI->PtToPixYF(before + sep->GetMargHeader());
  }
  hp->AssignClientY();
  return doc;
}

TKDNLogDocEditor *TKDNPaintDoc::GetAndUpdateHeader(Integer APage) {
  return HeaderFooter(APage, false);
}
TKDNLogDocEditor *TKDNPaintDoc::GetAndUpdateFooter(Integer APage) {
  return HeaderFooter(APage, true);
}

void TKDNPaintDoc::PaintDoc(const bool) {
  if (!FDocument) return;
  TKDNDOP *dop = FDocument->DOP();
  auto render = std::make_unique<TKDNTextRender>(FGDI, dop, nullptr);
  TKDNPhyPages *pages = FDocument->Pages();
  if (pages->Count() == 0) {
    FDocument->SetRepaint(false);
    return;
  }
  const bool printing = FGDI->Printing();
  const double scrY2 = FScrArea ? FScrArea->Y2() : 0;
  int first = 0, last = -1;
  if (printing) {
    first = std::max(0, FFirstPage);
    last = std::min(FLastPage, pages->Count() - 1);
  } else if (FScrArea) {
    int i = 0;
    while (i < pages->Count() && !FScrArea->HitAreaY(pages->GetItems(i)->FAbsY1, pages->GetItems(i)->FAbsY2)) ++i;
    first = i;
    while (i < pages->Count() && FScrArea->HitAreaY(pages->GetItems(i)->FAbsY1, pages->GetItems(i)->FAbsY2)) ++i;
    last = i - 1;
    FGDI->SetBrushColor(0xAFAFAF);
    FGDI->SetPenColor(0x000000);
    FGDI->RectangleF(FScrArea->X1(), FScrArea->Y1(), FScrArea->X2(), FScrArea->Y2());
  }
  const bool web = dop && dop->FWebLayout;
  for (int i = first; i <= last; ++i) {
    TKDNPhyPage *page = pages->GetItems(i);
    TKDNSEP *sep = PageSEP(FDocument, i);
    page->HitAreas()->ByPaint()->Clear();
    if (printing && i > 0) {
      // Every printed page lands at the top, where the first does, keeping its own size and
      // margins (its across position is its own already).
      const double dy = pages->GetItems(0)->FAbsY1 - page->FAbsY1;
      page->FAbsY1 += dy;
      page->FAbsY2 += dy;
      page->FAbsCY1 += dy;
      page->FAbsCY2 += dy;
    }
    FGDI->SetPaintColor(dop ? dop->FColor : 0xFFFFFF);
    FGDI->RectangleF(page->FAbsX1, page->FAbsY1, page->FAbsX2, page->FAbsY2);
    if (FShowMargins) {
      FGDI->SetPenColor(0xAFAFAF);
      FGDI->SetPenWidth(1);
      FGDI->LineF(page->FAbsCX1, page->FAbsY1, page->FAbsCX1, page->FAbsY2);
      FGDI->LineF(page->FAbsCX2, page->FAbsY1, page->FAbsCX2, page->FAbsY2);
      FGDI->LineF(page->FAbsX1 - 1, page->FAbsCY1, page->FAbsX2 + 1, page->FAbsCY1);
      FGDI->LineF(page->FAbsX1 - 1, page->FAbsCY2, page->FAbsX2 + 1, page->FAbsCY2);
      if (!web) {
        const double yh = page->FAbsY1 + FGDI->PtToPixYF(sep->GetMargHeader());
        const double yf = page->FAbsY2 - FGDI->PtToPixYF(sep->GetMargFooter());
        FGDI->LineF(page->FAbsX1 - 1, yh, page->FAbsX2 + 1, yh);
        FGDI->LineF(page->FAbsX1 - 1, yf, page->FAbsX2 + 1, yf);
      }
    }
    page->PrepareGraphics(FGDI);
    if (!web) {
      if (TKDNLogDocEditor *hdr = GetAndUpdateHeader(i)) {
        hdr->Pages()->SetOwnerPage(page);
        TKDNPhyPage *hp = hdr->GetPage();
        hp->FAbsY2 = hp->FAbsCY2 = page->FAbsCY1 + 1;
        render->Render(hdr, hp->FAbsCX1, hp->FAbsCY1, scrY2, hp);
      }
      if (TKDNLogDocEditor *ftr = GetAndUpdateFooter(i)) {
        ftr->Pages()->SetOwnerPage(page);
        TKDNPhyPage *fp = ftr->GetPage();
        // A footer stands on its distance from the page's bottom and grows upwards; a footer
        // taller than the bottom margin allows has pushed the body up and starts under it.
        fp->FAbsY1 = fp->FAbsCY1 = std::max(page->FAbsCY2 - 1, fp->FAbsCY2 - ftr->Paras()->PixHeight());
        // The footer's first paragraph draws its top border and shading above its first row, so
        // the footer is clipped at the page's top instead of where its rows begin.
        render->Render(ftr, fp->FAbsCX1, fp->FAbsCY1, scrY2, fp, page->FAbsY1);
      }
    }
    // Graphics no paragraph holds are the painter's; the renderer paints the paragraphs' own.
    auto pageGraphics = [&](TKDNGraphicObjs *AList) {
      for (int g = 0; AList && g < AList->Count(); ++g) {
        TKDNGraphicObj *gr = AList->Items(g);
        if (dynamic_cast<TKDNLogPara *>(gr->FOwner)) continue;
        FGDI->DrawF(page->FAbsX1, page->FAbsY1, gr);
        if (gr->Type_() >= agtRotate)
          if (auto *rot = dynamic_cast<TKDNGraphicRotate *>(gr); rot && rot->TextBox())
            render->RenderTextBox(page->FAbsX1, page->FAbsY1, rot);
      }
    };
    pageGraphics(page->GrBehind());
    render->Render(FDocument, page->FAbsCX1, page->FAbsCY1, scrY2, page);
    pageGraphics(page->GrInFront());
    TKDNFootnotesView *notes = page->Footnotes();
    // Footnotes and the endnotes after the text share the area; both documents share one style
    // sheet and selections do not reach into them.
    TKDNLogDocEditor *noteDoc = FDocument->Footnotes() ? FDocument->Footnotes() : FDocument->Endnotes();
    if (notes && notes->Count() > 0 && noteDoc) {
      auto tmp = std::make_unique<TKDNPhyPage>(page->Pages(), nullptr);
      for (int n = 0; n < notes->Count(); ++n) {
        TKDNFootnoteItem *item = notes->GetItems(n);
        // A note of one paragraph may have only its note paragraph set.
        TKDNLogPara *start = item->StartPara() ? item->StartPara() : item->FNotePara();
        TKDNLogPara *end = item->EndPara() ? item->EndPara() : start;
        for (TKDNLogPara *p = start; p; p = p->Next()) {
          tmp->Rows()->Add(p->Rows());
          if (p == end) break;
        }
      }
      tmp->AssignCoords(page);
      tmp->FAbsCY1 = tmp->FAbsY1 = page->FAbsCY2 - page->FNotesHeight();
      FGDI->SetPaintColor(0x000000);
      FGDI->LineHorizF(tmp->FAbsCX1, tmp->FAbsCX1 + 150.0 * FGDI->PixelsPerInchX() / 72,
                       tmp->FAbsCY1 + FGDI->PtToPixYF(20) / 2, RoundHalfAway(FGDI->PtToPixYF(1)), true);
      render->Render(noteDoc, tmp->FAbsCX1, tmp->FAbsCY1, scrY2, tmp.get());
    }
    // The section record is no TObject here: the printer gets the page, whose SEP() it can read.
    if (printing && i < last && G_KDNPrinter) G_KDNPrinter->NewPage(page);
  }
  FDocument->SetRepaint(false);
}

void TKDNPaintDoc::SaveArea(Integer ANewWidth, Integer ANewHeight, TKDNGDI *) {
  FArea->Save();
  if (FScrArea) FScrArea->Save();
  TKDNSEP *sep = FDocument ? FDocument->SEP() : nullptr;
  FArea->SetX1(0);
  FArea->SetY1(0);
  FArea->SetX2(ANewWidth);
  FArea->SetY2(ANewHeight);
  FArea->SetCX1(0);
  FArea->SetCY1(sep ? FGDI->PtToPixYF(sep->GetMargTop()) : 0);
  FArea->SetCX2(ANewWidth);
  FArea->SetCY2(ANewHeight - (sep ? FGDI->PtToPixYF(sep->GetMargBottom()) : 0));
  if (FScrArea) FScrArea->Assign(*FArea);
}

void TKDNPaintDoc::RestoreArea() {
  FArea->Restore();
  if (FScrArea) FScrArea->Restore();
}

void KDNPagePixelSize(TKDNLogDocEditor *ADoc, TKDNGDI *AGDI, Integer &AWidth, Integer &AHeight) {
  KDNPagePixelSize(ADoc, AGDI, 0, AWidth, AHeight);
}

void KDNPagePixelSize(TKDNLogDocEditor *ADoc, TKDNGDI *AGDI, Integer APageIndex, Integer &AWidth, Integer &AHeight) {
  TKDNSEP *sep = PageSEP(ADoc, APageIndex);
  // Both sides by one formula, multiplied before divided: a side of whole inches is a whole number
  // of pixels (ppi / 72 first leaves a 22-inch side at 600 ppi a hair over 13,200, a pixel more).
  const auto pixels = [](double APoints, Integer APpi) {
    return static_cast<Integer>(std::ceil(APoints * APpi / 72.0));
  };
  AWidth = pixels(sep->GetPageWidth(), AGDI->PixelsPerInchX());
  AHeight = pixels(sep->GetPageHeight(), AGDI->PixelsPerInchY());
}

Integer KDNPaginateForPaint(TKDNLogDocEditor *ADoc, TKDNGDI *AGDI) {
  TKDNPaintDoc painter(AGDI);
  painter.SetDocument(ADoc);
  painter.CalcArea();
  TKDNClientArea *area = painter.Area();
  TKDNPaginatorDoc pag(ADoc, AGDI, area);
  // Pagination takes the text width in points.
  pag.Paginate(ADoc, (area->CX2() - area->CX1()) * 72.0 / AGDI->PixelsPerInchX(), true);
  return ADoc->Pages()->Count();
}

void KDNPaintPage(TKDNLogDocEditor *ADoc, TKDNGDI *AGDI, Integer APageIndex) {
  if (!ADoc || !AGDI || APageIndex < 0 || APageIndex >= ADoc->Pages()->Count()) return;
  KDNBudgetTick(true);  // a conversion that outgrows its memory budget ends between pages
  Integer w = 0, h = 0;
  KDNPagePixelSize(ADoc, AGDI, APageIndex, w, h);
  TKDNArea scr(0, 0, w, h);
  TKDNPaintDoc painter(AGDI);
  painter.SetDocument(ADoc);
  painter.SetScrArea(&scr);
  painter.SetFirstPage(APageIndex);
  painter.SetLastPage(APageIndex);
  // A page picture is a printed page: no gap above it, no screen-only marks.
  const bool printing = AGDI->FPrinting;
  AGDI->FPrinting = true;
  struct TRestore {
    TKDNGDI *G;
    bool V;
    ~TRestore() { G->FPrinting = V; }
  } restore{AGDI, printing};
  painter.CalcPagesScroll();
  painter.PaintDoc(false);
}

}  // namespace kdn

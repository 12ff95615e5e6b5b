#include "layout/KDNRenderText.h"

#include <algorithm>
#include <cmath>

#include "foundation/KDNDefs.h"
#include "layout/KDNGDIAbstract.h"
#include "layout/KDNGDIText.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogTable.h"
#include "model/KDNPhyRow.h"

namespace kdn {

namespace {

Integer RoundI(double AValue) {
  return static_cast<Integer>(std::lround(AValue));
}

bool Present(const TKDNDocPropBorder *ABorder) {
  return ABorder && ABorder->FStyle != stbNil && ABorder->FStyle != stbNone;
}

}  // namespace

TKDNTextRender::TKDNTextRender(TKDNGDI *AGDI, TKDNDOP *ADOP, TKDNSysOptions *ASysOptions)
    : FGDI(AGDI),
      FDOP(ADOP),
      FSysOptions(ASysOptions),
      FTextPrint(std::make_unique<TKDNTextPrint>(AGDI, ADOP, ASysOptions)) {}

TKDNTextRender::~TKDNTextRender() = default;

void TKDNTextRender::Render(TKDNLogDocEditor *ADoc, double APaintX, double APaintY1, double APaintY2,
                            TKDNPhyPage *APage) {
  FDoc = ADoc;
  FPaintX = APaintX;
  FPaintY1 = APaintY1;
  FPaintY2 = APaintY2;
  FPage = APage;
  if (!ADoc || !APage) return;
  FTextPrint->_BeginPrinting(ADoc->Selections(), ADoc->GetMasterCHP());
  FGDI->SetTransparentMode(true);
  FGDI->SetTextAlign(xhtaDefault, xvtaBaseline);
  FGDI->BeginClip(APage->FAbsX1, APage->FAbsY1, APage->FAbsX2, APage->FAbsY2);
  struct TClipGuard {
    TKDNGDI *G;
    ~TClipGuard() { G->EndClip(); }
  } guard{FGDI};
  PaintPage();
  PaintHitAreas();
}

void TKDNTextRender::PaintPage() {
  FLastParaY2 = 0;
  TKDNPhyRowsList *rows = FPage->Rows();
  TKDNLogPara *prevPara = nullptr;
  TKDNTableCell *lastCell = nullptr;
  for (int i = 0; i < rows->Count(); ++i) {
    TKDNPhyRow *row = rows->Items(i);
    auto *para = static_cast<TKDNLogPara *>(row->Para());
    if (!para) continue;
    TKDNTableCell *cell = para->Cell();
    if (para != prevPara) {
      // The paragraph's extent on this page: its rows from here to the last one the page shows.
      int j = i;
      while (j + 1 < rows->Count() && rows->Items(j + 1)->Para() == para) ++j;
      TKDNPhyRow *lastRow = rows->Items(j);
      const double top = FPaintY1 + row->Y() - row->Ascent();
      const double bottom = FPaintY1 + lastRow->Y() + lastRow->Descent();
      if (cell && cell != lastCell) {
        TKDNTableRow *trow = cell->Row();
        DoCellBorders2(FPage->FAbsCX1 + cell->FPixX1, FPage->FAbsCY1 + trow->FPixY1, FPage->FAbsCX1 + cell->FPixX2,
                       FPage->FAbsCY1 + trow->FPixY2, cell);
        lastCell = cell;
      }
      SetupPAPX(top, bottom, para);
      // The label belongs to the paragraph's first row; a continuation page shows none.
      TKDNPhyRows *prows = para->Rows();
      if (prows && prows->Count() > 0 && prows->GetItems(0) == row && !para->NumbText().empty()) {
        const TKDNPAPX *papx = para->PAPX();
        double x;
        if (papx && papx->FRTL)
          x = FPaintX + (cell ? cell->FPixX2 : FPage->ClientWidth());
        else
          x = FPaintX + (cell ? cell->FPixX1 : 0);
        FTextPrint->PrintNumbering(para, x, FPaintY1 + row->Y());
      }
      prevPara = para;
    }
    const double width = cell ? cell->ClientWidth() * FGDI->PixelsPerInchX() / 72.0 : row->PagWidth();
    // A row's X already holds its cell's offset.
    FTextPrint->PrintRow(FPage->HitAreas(), FPage, row, FPaintX, FPaintY1 + row->Y(), width, cell ? -1 : 0);
  }
}

void TKDNTextRender::SetupPAPX(double ATop, double ABottom, TKDNLogPara *APara) {
  const TKDNPAPX *papx = APara->PAPX();
  const Cardinal color = papx ? papx->GetStyleColor() : KDN_NO_COLOR;
  TKDNParaData *pd = APara->Rows() ? APara->Rows()->ParaData() : nullptr;
  const bool borders = pd && pd->HasBorders();
  if (color == KDN_NO_COLOR && !borders) {
    if (FDOP) FGDI->SetPaintColor(FDOP->FColor);
    FLastParaY2 = 0;
    return;
  }
  TKDNTableCell *cell = APara->Cell();
  if (cell) {
    const double d = FPaintX + cell->FPixX1;
    PaintParaBorders(APara, d, ATop, d + cell->Width() * FGDI->PixelsPerInchX() / 72.0, ABottom);
  } else
    PaintParaBorders(APara, FPaintX, ATop, FPaintX + FPage->ClientWidth(), ABottom);
}

void TKDNTextRender::PaintParaBorders(TKDNLogPara *APara, double AX1, double AY1, double AX2, double AY2) {
  const double P = FGDI->PixelsPerInchX() / 72.0;
  const TKDNPAPX *papx = APara->PAPX();
  TKDNParaData *pd = APara->Rows() ? APara->Rows()->ParaData() : nullptr;
  TKDNDocPropBordersView *b = pd ? pd->FBorders.get() : nullptr;
  TKDNDocPropBorder *bl = b && Present(b->FLeft) ? b->FLeft : nullptr;
  TKDNDocPropBorder *bt = b && Present(b->FTop) ? b->FTop : nullptr;
  TKDNDocPropBorder *br = b && Present(b->FRight) ? b->FRight : nullptr;
  TKDNDocPropBorder *bb = b && Present(b->FBottom) ? b->FBottom : nullptr;
  const double indL = papx ? papx->GetIndentLeft() - papx->GetIndentHanging() : 0;
  const double indR = papx ? papx->GetIndentRight() : 0;
  const double sl = bl ? bl->_FSpace * P : 0, wl = bl ? bl->FWidth * P : 0;
  const double sr = br ? br->_FSpace * P : 0, wr = br ? br->FWidth * P : 0;
  const double st = bt ? bt->_FSpace * P : 0, wt = bt ? bt->FWidth * P : 0;
  const double sb = bb ? bb->_FSpace * P : 0, wb = bb ? bb->FWidth * P : 0;
  const double xl = AX1 - sl - wl + indL * P;
  const double xr = AX2 + sr + wr - indR * P;
  double yt = AY1 - st - wt;
  const double yb = AY2 + sb + wb;
  const Cardinal color = papx ? papx->GetStyleColor() : KDN_NO_COLOR;
  if (color == KDN_NO_COLOR)
    FLastParaY2 = 0;
  else {
    FGDI->SetPaintColor(color);
    const double y1 = FLastParaY2 <= 0 ? AY1 - st : FLastParaY2 + 1;
    FLastParaY2 = AY2 + sb;
    FGDI->RectangleF(AX1 - sl, y1, AX2 + sr, FLastParaY2);
  }
  if (bl) {
    FGDI->SetPaintColor(bl->FColor);
    FGDI->LineVertF(yt, yb, xl, wl, true);
  }
  if (br) {
    FGDI->SetPaintColor(br->FColor);
    FGDI->LineVertF(yt, yb, xr, wr, false);
  }
  if (bt) {
    FGDI->SetPaintColor(bt->FColor);
    FGDI->LineHorizF(xl, xr, yt, wt, true);
    FLastParaY2 = 0;
  }
  if (bb) {
    FGDI->SetPaintColor(bb->FColor);
    FGDI->LineHorizF(xl, xr, yb, wb, false);
    FLastParaY2 = 0;
  }
}

void TKDNTextRender::DoCellBorders2(double AX1, double AY1, double AX2, double AY2, TKDNTableCell *ACell) {
  if (AY2 < AY1 || !ACell) return;
  const Integer L = RoundI(AX1), T = RoundI(AY1), R = RoundI(AX2), B = RoundI(AY2);
  const TKDNTableCellFlags fl = ACell->Flags();
  TKDNDocPropBorder *bl = Present(ACell->BorderLeft()) ? ACell->BorderLeft() : nullptr;
  TKDNDocPropBorder *bt = Present(ACell->BorderTop()) ? ACell->BorderTop() : nullptr;
  TKDNDocPropBorder *br = Present(ACell->BorderRight()) ? ACell->BorderRight() : nullptr;
  TKDNDocPropBorder *bb = Present(ACell->BorderBottom()) ? ACell->BorderBottom() : nullptr;
  if (fl.Contains(atcfMergedRoot)) bb = nullptr;
  if (fl.Contains(atcfMerged) && !fl.Contains(atcfMergedLast)) bt = bb = nullptr;
  if (fl.Contains(atcfMergedLast)) bt = nullptr;
  // Vertical lines are as wide as the horizontal resolution makes them, horizontal ones as tall
  // as the vertical resolution makes them.
  const Integer wl = bl ? RoundI(FGDI->PtToPixXF(bl->FWidth)) : 0;
  const Integer wr = br ? RoundI(FGDI->PtToPixXF(br->FWidth)) : 0;
  const Integer wt = bt ? RoundI(FGDI->PtToPixYF(bt->FWidth)) : 0;
  const Integer wb = bb ? RoundI(FGDI->PtToPixYF(bb->FWidth)) : 0;
  const Integer hl = wl / 2, hr = wr / 2;
  TKDNTableRow *trow = ACell->Row();
  TKDNTable *table = trow ? trow->Table() : nullptr;
  const Integer col = ACell->Index();
  const bool firstCell = col == 0;
  const bool lastCell = trow && col == trow->Count() - 1;
  const bool firstRow = trow && trow->Index() == 0;
  const bool lastRow = trow && table && trow->Index() == table->Rows()->Count() - 1;
  const bool merged = fl.Contains(atcfMerged) || fl.Contains(atcfMergedLast);
  if (!merged || fl.Contains(atcfMergedRoot)) {
    Cardinal fill = fl.Contains(atcfSelected) ? 0x70AFEF : ACell->FillColor();
    if (fill != KDN_NO_COLOR) {
      FGDI->SetPaintColor(fill);
      FGDI->RectangleF(L + std::max(hl, 1), T + std::max(wt, 1) - 1, R - std::max(hr, 1), B - std::max(wb, 1));
    }
  }
  if (bl) {
    FGDI->SetPaintColor(bl->FColor);
    FGDI->LineVertCenter(firstRow && !firstCell ? T + wt + 1 : T, firstCell && lastRow ? B + wb : B, L, wl);
  }
  if (bt) {
    FGDI->SetPaintColor(bt->FColor);
    FGDI->LineHoriz(firstCell ? L + hl + 1 : L, R, T, wt);
  }
  if (br) {
    FGDI->SetPaintColor(br->FColor);
    FGDI->LineVertCenter(firstRow && !firstCell && !lastCell ? T + wt + 1 : T, lastCell && lastRow ? B + wb : B, R, wr);
  }
  if (bb) {
    FGDI->SetPaintColor(bb->FColor);
    if (firstCell)
      FGDI->LineHoriz(L + hl + 1, R, B, wb);
    else if (lastCell)
      FGDI->LineHoriz(L, R - hr - 1, B, wb);
    else
      FGDI->LineHoriz(L, R, B, wb);
  }
  if (FDOP && FDOP->FShowTableOutline && !FGDI->Printing()) {
    FGDI->SetPenWidth(1);
    FGDI->SetPenDotted(true);
    FGDI->SetPenColor(0x5589F1);
    if (firstCell) {
      FGDI->LineVert(T, B, L, 1);
      FGDI->LineHoriz(L, R, T, 1);
    } else if (firstRow)
      FGDI->LineHoriz(L, R, T, 1);
    FGDI->LineHoriz(L, R, B, 1);
    FGDI->LineVert(T, B, R, 1);
    FGDI->SetPenDotted(false);
  }
}

void TKDNTextRender::PaintHitAreas() {
  TKDNHitAreaList *list = FPage->HitAreas()->ByPaginate();
  for (int i = 0; i < list->Count(); ++i) {
    TKDNHitArea *a = list->Items(i);
    if (a->FType != ahatTableSize && a->FType != ahatTableSelect) continue;
    FGDI->SetPenColor(0);
    FGDI->SetBrushColor(0xFFFFFF);
    const double x1 = FPaintX + a->FX1, y1 = FPaintY1 + a->FY1, x2 = FPaintX + a->FX2, y2 = FPaintY1 + a->FY2;
    FGDI->RectangleF(x1, y1, x2, y2);
    if (a->FType == ahatTableSelect) {
      FGDI->LineF(x1, y1, x2, y2);
      FGDI->LineF(x1, y2, x2, y1);
    }
  }
}

}  // namespace kdn

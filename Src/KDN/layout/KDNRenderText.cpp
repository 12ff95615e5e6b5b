#include "layout/KDNRenderText.h"

#include <algorithm>
#include <cmath>

#include "foundation/KDNDefs.h"
#include "layout/KDNGDIAbstract.h"
#include "layout/KDNGDIText.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "layout/KDNPaginate.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "model/KDNPhyRow.h"
#include "rtl/SysUtils.h"

namespace kdn {

namespace {

bool Present(const TKDNDocPropBorder *ABorder) {
  return ABorder && ABorder->FStyle != stbNil && ABorder->FStyle != stbNone;
}

// A rotatable graphic (not a plain line) with a text box whose text lives in a sub-document.
TKDNGraphicRotate *BoxOf(TKDNGraphicObj *AGr) {
  if (!AGr || AGr->Type_() < agtRotate) return nullptr;
  auto *rot = dynamic_cast<TKDNGraphicRotate *>(AGr);
  return rot && rot->TextBox() && dynamic_cast<TKDNLogDocEditor *>(rot->TextBox()->Owner()) ? rot : nullptr;
}

// The bottom (page pixels, from the body's top) of the row of an exact height that holds the cell,
// the nearest one of nested tables' rows; nothing when no such row holds it.
double ExactRowBottom(TKDNTableCell *ACell) {
  double bottom = -1;
  for (int guard = 0; ACell && guard < 64; ++guard) {
    TKDNTableRow *row = ACell->Row();
    if (!row) break;
    if (row->FExactHeight && row->FAHeight > 0 && (bottom < 0 || row->FPixY2 < bottom)) bottom = row->FPixY2;
    TKDNTable *table = row->Table();
    ACell = table && table->Paras() ? table->Paras()->Cell() : nullptr;
  }
  return bottom;
}

}  // namespace

TKDNTextRender::TKDNTextRender(TKDNGDI *AGDI, TKDNDOP *ADOP, TKDNSysOptions *ASysOptions)
    : FGDI(AGDI),
      FDOP(ADOP),
      FSysOptions(ASysOptions),
      FTextPrint(std::make_unique<TKDNTextPrint>(AGDI, ADOP, ASysOptions)) {}

TKDNTextRender::~TKDNTextRender() = default;

void TKDNTextRender::Render(TKDNLogDocEditor *ADoc, double APaintX, double APaintY1, double APaintY2,
                            TKDNPhyPage *APage, double AClipY1) {
  FDoc = ADoc;
  FPaintX = APaintX;
  FPaintY1 = APaintY1;
  FPaintY2 = APaintY2;
  FPage = APage;
  if (!ADoc || !APage) return;
  FTextPrint->_BeginPrinting(ADoc->Selections(), ADoc->GetMasterCHP());
  FGDI->SetTransparentMode(true);
  FGDI->SetTextAlign(xhtaDefault, xvtaBaseline);
  APage->PrepareGraphics(FGDI);
  FClipping = false;
  struct TClipGuard {
    TKDNTextRender *R;
    ~TClipGuard() {
      R->FClipping = false;
      R->FGDI->EndClip();
    }
  } guard{this};
  PaintGraphics(APage->GrBehind());
  FClipY1 = std::min(APage->FAbsY1, AClipY1);
  FGDI->BeginClip(APage->FAbsX1, FClipY1, APage->FAbsX2, APage->FAbsY2);
  FClipping = true;
  PaintRepeatedHeads();
  PaintPage();
  PaintGraphics(APage->GrInFront());
  PaintHitAreas();
}

void TKDNTextRender::PaintGraphics(TKDNGraphicObjs *AList) {
  if (!AList) return;
  for (int i = 0; i < AList->Count(); ++i) {
    TKDNGraphicObj *gr = AList->Items(i);
    FGDI->DrawF(FPage->FAbsX1, FPage->FAbsY1, gr);
    if (TKDNGraphicRotate *box = BoxOf(gr)) RenderTextBox(FPage->FAbsX1, FPage->FAbsY1, box);
  }
}

void TKDNTextRender::PaintParaGraphics(TKDNLogPara *APara, bool AFirstRow, double ATop) {
  TKDNGraphicObjList *list = APara->Graphics();
  if (!list) return;
  for (int i = 0; i < list->Count(); ++i) {
    TKDNGraphicObj *gr = list->Items(i);
    switch (gr->FWrap) {
      case agow_ParaLeft:
      case agow_ParaRight: {
        if (!AFirstRow) break;
        const double ppx = FGDI->PixelsPerInchX() / 72.0;
        if (const TKDNSEP *sep = FPage->SEP();
            sep && KDNSideGraphicInMargin(gr, FPage->ClientWidth() / ppx, sep->GetMargLeft(), sep->GetPageWidth())) {
          PaintPlacedAsInTheFile(gr);
          break;
        }
        double x = gr->FWrap == agow_ParaLeft ? FPaintX : FPage->FAbsCX2 - gr->FWidth * ppx;
        double y = ATop;
        // One the file placed in the column stands there, as the rows beside it were broken; the
        // file's offset below the paragraph puts it that far down (or up), and one placed from the
        // page, its margins or its column stands where they put it.
        if (const TKDNGrObjFileAnchor *file = gr->FileAnchor()) {
          const TKDNSEP *sep = FPage->SEP();
          x = FPaintX + ppx * KDNSideGraphicLeft(gr, FPage->ClientWidth() / ppx, sep ? sep->GetMargLeft() : 0,
                                                 sep ? sep->GetPageWidth() : 0);
          if (KDNSideGraphicFromParagraph(gr)) {
            y += FGDI->PtToPixYF(file->PosTop);
          } else if (!KDNSideGraphicAlone(gr)) {
            PlaceAsInTheFile(gr);
            y = FPage->FAbsY1 + FGDI->PtToPixYF(gr->FCalcPosTop);
          }
        }
        gr->FCalcPosLeft = gr->FCalcPosTop = 0;
        FGDI->DrawF(x, y, gr);
        if (TKDNGraphicRotate *box = BoxOf(gr)) RenderTextBox(x, y, box);
        break;
      }
      default:
        // Boxes over the text are drawn again with their text on top of the rows before them;
        // a box behind the text stays behind it, drawn once.
        if (TKDNGraphicRotate *box = BoxOf(gr); box && gr->FWrap != agowBehind) {
          FPage->ApplyGraphicPosition(gr, FGDI, FPage->PageExtra() / FGDI->PixelsPerInchY() * 72);
          FGDI->DrawF(FPage->FAbsX1, FPage->FAbsY1, gr);
          RenderTextBox(FPage->FAbsX1, FPage->FAbsY1, box);
        }
        break;
    }
  }
}

void TKDNTextRender::PaintPlacedAsInTheFile(TKDNGraphicObj *AGr) {
  if (!AGr->FileAnchor()) return;
  PlaceAsInTheFile(AGr);
  FGDI->DrawF(FPage->FAbsX1, FPage->FAbsY1, AGr);
  if (TKDNGraphicRotate *box = BoxOf(AGr)) RenderTextBox(FPage->FAbsX1, FPage->FAbsY1, box);
}

void TKDNTextRender::PlaceAsInTheFile(TKDNGraphicObj *AGr) {
  const TKDNGrObjFileAnchor *file = AGr->FileAnchor();
  if (!file) return;
  // The model keeps a side graphic's place by its paragraph; the file's offsets and alignments
  // place it on the page for the while it is drawn.
  const double posLeft = AGr->FPosLeft, posTop = AGr->FPosTop;
  const TKDNGrObjPositionType horizType = AGr->FHorizPosType, vertType = AGr->FVertPosType;
  const TKDNGrObjHorizPos horiz = AGr->FHorizPos;
  const TKDNGrObjVertPos vert = AGr->FVertPos;
  const TKDNGrObjHorizPosRelative horizRel = AGr->FHorizPosRel;
  const TKDNGrObjVertPosRelative vertRel = AGr->FVertPosRel;
  AGr->FPosLeft = file->PosLeft;
  AGr->FPosTop = file->PosTop;
  AGr->FHorizPos = file->HorizPos;
  AGr->FVertPos = file->VertPos;
  AGr->FHorizPosRel = file->HorizPosRel;
  AGr->FVertPosRel = file->VertPosRel;
  AGr->FHorizPosType = file->HorizPos == agohpAbsolute ? agoptAbsolute : agoptAlignment;
  AGr->FVertPosType = file->VertPos == agovpAbsolute ? agoptAbsolute : agoptAlignment;
  FPage->ApplyGraphicPosition(AGr, FGDI, FPage->PageExtra() / FGDI->PixelsPerInchY() * 72);
  AGr->FPosLeft = posLeft;
  AGr->FPosTop = posTop;
  AGr->FHorizPos = horiz;
  AGr->FVertPos = vert;
  AGr->FHorizPosRel = horizRel;
  AGr->FVertPosRel = vertRel;
  AGr->FHorizPosType = horizType;
  AGr->FVertPosType = vertType;
}

void TKDNTextRender::RenderBox(TKDNGraphicRotate *AGr, double AX1, double AY1, double AX2, double AY2, double APaintX,
                               double AOffsTop, bool AInline) {
  TKDNGrTextBox *tb = AGr->TextBox();
  auto *doc = static_cast<TKDNLogDocEditor *>(tb->Owner());
  TKDNPhyPage *page = doc->GetPage();
  if (!page) return;
  page->FAbsX1 = page->FAbsCX1 = AX1;
  page->FAbsY1 = page->FAbsCY1 = AY1;
  page->FAbsX2 = page->FAbsCX2 = AX2;
  page->FAbsY2 = page->FAbsCY2 = AY2;
  if (!AInline) {
    tb->FPixX1 = AX1;
    tb->FPixY1 = AY1;
    tb->FPixX2 = AX2;
    tb->FPixY2 = AY2;
    tb->FHitMarg = RoundI(FGDI->PtToPixXF(5));
  }
  const double H = AY2 - AY1;
  const double C = doc->Paras()->PixHeight();
  const double Bm = RoundI(FGDI->PtToPixYF(tb->GetRealMargBottom()));
  double v = AOffsTop;
  if (tb->FVertAlign == atbvaCenter)
    v = (H - C - Bm) / 2;
  else if (tb->FVertAlign == atbvaBottom)
    v = H - C - Bm;
  // The box clips on its own: the page's clipping ends here and begins again after the box.
  if (FClipping) FGDI->EndClip();
  {
    TKDNTextRender nested(FGDI, FTextPrint->DOP(), FSysOptions);
    nested.Render(doc, APaintX, page->FAbsCY1 + v, page->FAbsCY2 + v, page);
  }
  if (FClipping) FGDI->BeginClip(FPage->FAbsX1, FClipY1, FPage->FAbsX2, FPage->FAbsY2);
}

void TKDNTextRender::RenderTextBox(double AX, double AY, TKDNGraphicRotate *Gr) {
  if (!BoxOf(Gr)) return;
  TKDNGrTextBox *tb = Gr->TextBox();
  const double ml = tb->GetRealMargLeft(), mt = tb->GetRealMargTop();
  const double mr = tb->GetRealMargRight(), mb = tb->GetRealMargBottom();
  const double x1 = RoundI(FGDI->PtToPixXF(ml + Gr->FCalcPosLeft)) + AX;
  const double y1 = RoundI(FGDI->PtToPixYF(mt + Gr->FCalcPosTop)) + AY;
  const double x2 =
      RoundI(FGDI->PtToPixXF(Gr->FWidth)) + x1 - RoundI(FGDI->PtToPixXF(mr)) - RoundI(FGDI->PtToPixXF(ml));
  const double y2 =
      RoundI(FGDI->PtToPixYF(Gr->FHeight)) + y1 - RoundI(FGDI->PtToPixYF(mb)) - RoundI(FGDI->PtToPixYF(mt));
  RenderBox(Gr, x1, y1, x2, y2, x1, 0, false);
}

void TKDNTextRender::RenderTextBoxInline(TKDNGraphicRotate *AGr) {
  if (!BoxOf(AGr)) return;
  TKDNGrTextBox *tb = AGr->TextBox();
  const double x1 = RoundI(AGr->FPixAbsX), y1 = RoundI(AGr->FPixAbsY);
  const double x2 = x1 + RoundI(FGDI->PtToPixXF(AGr->FWidth));
  const double y2 = y1 + RoundI(FGDI->PtToPixYF(AGr->FHeight));
  RenderBox(AGr, x1, y1, x2, y2, x1 + RoundI(FGDI->PtToPixXF(tb->GetRealMargLeft())),
            RoundI(FGDI->PtToPixYF(tb->GetRealMargTop())), true);
}

void TKDNTextRender::PaintPage() {
  FLastParaY2 = 0;
  FJoinY2 = 0;
  TKDNTableRow *splitTop = nullptr, *splitBottom = nullptr;
  FPage->GetSplittedRows(splitTop, splitBottom);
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
      if (cell && cell != lastCell && cell->Row() != splitTop && cell->Row() != splitBottom) {
        TKDNTableRow *trow = cell->Row();
        DoCellBorders2(FPage->FAbsCX1 + cell->FPixX1, FPage->FAbsCY1 + trow->FPixY1, FPage->FAbsCX1 + cell->FPixX2,
                       FPage->FAbsCY1 + trow->FPixY2, cell);
        lastCell = cell;
      }
      SetupPAPX(top, bottom, para);
      TKDNPhyRows *rowsOfPara = para->Rows();
      PaintParaGraphics(para, rowsOfPara && rowsOfPara->Count() > 0 && rowsOfPara->GetItems(0) == row, top);
      // The label belongs to the paragraph's first row; a continuation page shows none.
      TKDNPhyRows *prows = para->Rows();
      if (prows && prows->Count() > 0 && prows->GetItems(0) == row &&
          (!para->NumbText().empty() || (para->PAPX() && para->PAPX()->GetStyledNumbering()))) {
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
    // A row is aligned within the width it was broken against: its cell's text width, or the
    // column's, less its indents. Its X already holds the left indent and its cell's offset.
    const double width = row->PagWidth();
    // Text that a row of an exact height has no room for is cut at the row's bottom: a line
    // wholly below it is not drawn, one that crosses it is clipped there.
    const double cut = cell ? ExactRowBottom(cell) : -1;
    const bool clip = cut >= 0 && FPaintY1 + row->Y() + row->Descent() > FPage->FAbsCY1 + cut;
    if (clip && FPaintY1 + row->Y() - row->Ascent() >= FPage->FAbsCY1 + cut) continue;
    if (clip && FClipping) {
      FGDI->EndClip();
      FGDI->BeginClip(FPage->FAbsX1, FClipY1, FPage->FAbsX2, std::min(FPage->FAbsY2, FPage->FAbsCY1 + cut));
    }
    TKDNGraphicObjView *inlineBoxes = FPage->TxtBoxInline();
    inlineBoxes->Clear();
    FTextPrint->PrintRow(FPage->HitAreas(), FPage, row, FPaintX, FPaintY1 + row->Y(), width, cell ? -1 : 0);
    for (int k = 0; k < inlineBoxes->Count(); ++k)
      RenderTextBoxInline(static_cast<TKDNGraphicRotate *>(inlineBoxes->Items(k)));
    if (clip && FClipping) {
      FGDI->EndClip();
      FGDI->BeginClip(FPage->FAbsX1, FClipY1, FPage->FAbsX2, FPage->FAbsY2);
    }
  }
  // A row split by the page break: its cells from the client top (below a repeated heading) down
  // (the lower part) or from the row's top to the client bottom (the upper part).
  if (splitTop) {
    const double room = HeadRoomOf(splitTop->Table());
    for (int c = 0; c < splitTop->Count(); ++c) {
      TKDNTableCell *cell = splitTop->GetCells(c);
      DoCellBorders2(FPage->FAbsCX1 + cell->FPixX1, FPage->FAbsCY1 + room, FPage->FAbsCX1 + cell->FPixX2,
                     FPaintY1 + splitTop->FPixY2, cell);
    }
  }
  if (splitBottom) {
    double y1 = splitBottom->FPixY1;
    TKDNTable *table = splitBottom->Table();
    // Its top was set where it goes on, at the next page's top or below the heading repeated there.
    if (table && splitBottom->Index() > 0 && y1 <= HeadRoomOf(table))
      y1 = table->GetRows(splitBottom->Index() - 1)->FPixY1;
    for (int c = 0; c < splitBottom->Count(); ++c) {
      TKDNTableCell *cell = splitBottom->GetCells(c);
      DoCellBorders2(FPage->FAbsCX1 + cell->FPixX1, FPaintY1 + y1, FPage->FAbsCX1 + cell->FPixX2, FPage->FAbsCY2, cell);
    }
  }
}

std::vector<TKDNTable *> TKDNTextRender::HeadedTables() const {
  std::vector<TKDNTable *> out;
  if (!FDoc || FDoc->Type_() != aldtMain) return out;
  auto add = [&](TKDNTable *ATable, Integer ARow) {
    if (!ATable || ATable->Paras() != FDoc->Paras() || std::find(out.begin(), out.end(), ATable) != out.end()) return;
    const Integer heading = KDNRepeatedHeadRows(ATable, FPage->SEP(), FGDI);
    if (heading > 0 && ARow >= heading) out.push_back(ATable);
  };
  // A table goes on to this page when its part here starts after its first row, or when the page
  // begins inside one of its rows (a page between two others of a tall row has no part of its own).
  TKDNHitAreaList *list = FPage->HitAreas()->ByPaginate();
  for (int i = 0; i < list->Count(); ++i)
    if (const TKDNHitArea *a = list->Items(i); a->FType == ahatTable && a->FIndex1 > 0)
      add(dynamic_cast<TKDNTable *>(a->FObject), a->FIndex1);
  TKDNTableRow *splitTop = nullptr, *splitBottom = nullptr;
  FPage->GetSplittedRows(splitTop, splitBottom);
  if (splitTop) add(splitTop->Table(), splitTop->Index());
  return out;
}

double TKDNTextRender::HeadRoomOf(TKDNTable *ATable) const {
  const std::vector<TKDNTable *> headed = HeadedTables();
  if (!ATable || std::find(headed.begin(), headed.end(), ATable) == headed.end()) return 0;
  return KDNHeadRowsHeight(ATable, KDNRepeatedHeadRows(ATable, FPage->SEP(), FGDI));
}

void TKDNTextRender::PaintRepeatedHeads() {
  // Such a page begins with the heading, at the top of the body.
  for (TKDNTable *table : HeadedTables())
    PaintHeadRows(table, KDNRepeatedHeadRows(table, FPage->SEP(), FGDI), -table->GetRows(0)->FPixY1);
}

void TKDNTextRender::PaintHeadRows(TKDNTable *ATable, Integer ACount, double ADY) {
  for (Integer r = 0; r < ACount; ++r) {
    TKDNTableRow *trow = ATable->GetRows(r);
    for (int c = 0; c < trow->Count(); ++c) {
      TKDNTableCell *cell = trow->GetCells(c);
      DoCellBorders2(FPage->FAbsCX1 + cell->FPixX1, FPage->FAbsCY1 + trow->FPixY1 + ADY, FPage->FAbsCX1 + cell->FPixX2,
                     FPage->FAbsCY1 + trow->FPixY2 + ADY, cell);
      TKDNLogParas *paras = cell->Paras();
      for (int p = 0; paras && p < paras->Count(); ++p) {
        auto *para = dynamic_cast<TKDNLogPara *>(paras->Items(p));
        TKDNPhyRows *rows = para ? para->Rows() : nullptr;
        if (!rows || rows->Count() == 0) continue;
        TKDNPhyRow *first = rows->GetItems(0), *last = rows->GetItems(rows->Count() - 1);
        SetupPAPX(FPaintY1 + first->Y() - first->Ascent() + ADY, FPaintY1 + last->Y() + last->Descent() + ADY, para);
        if (!para->NumbText().empty() || (para->PAPX() && para->PAPX()->GetStyledNumbering())) {
          const TKDNPAPX *papx = para->PAPX();
          const double x = FPaintX + (papx && papx->FRTL ? cell->FPixX2 : cell->FPixX1);
          FTextPrint->PrintNumbering(para, x, FPaintY1 + first->Y() + ADY);
        }
        const double cut = ExactRowBottom(cell);
        for (int k = 0; k < rows->Count(); ++k) {
          TKDNPhyRow *row = rows->GetItems(k);
          // As in the body: a line below a row of an exact height is cut.
          if (cut >= 0 && row->Y() - row->Ascent() >= cut) continue;
          FTextPrint->PrintRow(FPage->HitAreas(), FPage, row, FPaintX, FPaintY1 + row->Y() + ADY, row->PagWidth(), -1);
        }
      }
    }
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
    FJoinY2 = 0;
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
  const bool joinedAbove = KDNSameParaBorders(APara->Prev(), APara);
  const bool joinedBelow = KDNSameParaBorders(APara, APara->Next());
  TKDNDocPropBorder *bl = b && Present(b->FLeft) ? b->FLeft : nullptr;
  TKDNDocPropBorder *bt = b && Present(b->FTop) && !joinedAbove ? b->FTop : nullptr;
  TKDNDocPropBorder *br = b && Present(b->FRight) ? b->FRight : nullptr;
  TKDNDocPropBorder *bb = b && Present(b->FBottom) && !joinedBelow ? b->FBottom : nullptr;
  const double indL = papx ? papx->GetIndentLeft() - papx->GetIndentHanging() : 0;
  const double indR = papx ? papx->GetIndentRight() : 0;
  const double sl = bl ? bl->_FSpace * P : 0, wl = bl ? bl->FWidth * P : 0;
  const double sr = br ? br->_FSpace * P : 0, wr = br ? br->FWidth * P : 0;
  const double st = bt ? bt->_FSpace * P : 0, wt = bt ? bt->FWidth * P : 0;
  const double sb = bb ? bb->_FSpace * P : 0, wb = bb ? bb->FWidth * P : 0;
  const double xl = AX1 - sl - wl + indL * P;
  const double xr = AX2 + sr + wr - indR * P;
  // A block's side lines and shading run on through the room between its paragraphs.
  const double joinY = joinedAbove ? FJoinY2 : 0;
  double yt = joinY > 0 ? joinY : AY1 - st - wt;
  const double yb = AY2 + sb + wb;
  FJoinY2 = joinedBelow ? yb : 0;
  const Cardinal color = papx ? papx->GetStyleColor() : KDN_NO_COLOR;
  if (color == KDN_NO_COLOR)
    FLastParaY2 = 0;
  else {
    FGDI->SetPaintColor(color);
    // The shading continues without a gap from a band of its colour just above.
    const double y1 = FLastParaY2 > 0 && FLastParaColor == color ? FLastParaY2 + 1 : joinY > 0 ? joinY : AY1 - st;
    FLastParaY2 = AY2 + sb;
    FGDI->RectangleF(AX1 - sl, y1, AX2 + sr, FLastParaY2);
  }
  FLastParaColor = color;
  if (bl) {
    FGDI->SetPaintColor(bl->FColor);
    FGDI->LineVertF(yt, yb, xl, wl, true);
  }
  if (br) {
    FGDI->SetPaintColor(br->FColor);
    FGDI->LineVertF(yt, yb, xr, wr, false);
  }
  // A top line ends the band above; this paragraph's own shading goes on below it.
  if (bt) {
    FGDI->SetPaintColor(bt->FColor);
    FGDI->LineHorizF(xl, xr, yt, wt, true);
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
      // A line wider than a pixel is drawn below its edge (a bottom line into the row below): the
      // fill reaches the cell's bottom edge and starts below the line of the cell above.
      Integer wa = 0;
      if (trow && table && trow->Index() > 0)
        if (TKDNTableCell *above = table->GetRows(trow->Index() - 1)->CellN(col);
            above && !above->GetMergedRoot() && (!above->GetMerged() || above->GetMergedLast()))
          if (TKDNDocPropBorder *b = above->BorderBottom(); Present(b)) wa = RoundI(FGDI->PtToPixYF(b->FWidth));
      FGDI->SetPaintColor(fill);
      FGDI->RectangleF(L + std::max(hl, 1), T + std::max({wt, wa, 1}) - 1, R - std::max(hr, 1), B - (wb > 1 ? 0 : 1));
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

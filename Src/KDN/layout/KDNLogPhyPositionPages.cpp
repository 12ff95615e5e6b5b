// The page list, its pages and their clickable areas.
#include <algorithm>
#include <cmath>

#include "foundation/KDNFramework.h"
#include "layout/KDNGDIAbstract.h"
#include "layout/KDNLogPhyPosition.h"
#include "layout/KDNPaginate.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "model/KDNPhyRow.h"
#include "rtl/Exception.h"

namespace kdn {

// ---------------------------------------------------------------------------------------------
// Hit areas
// ---------------------------------------------------------------------------------------------

TKDNHitArea::TKDNHitArea() = default;
TKDNHitArea::~TKDNHitArea() = default;

// Edges count as inside, so two areas that share an edge both match a point on it. The corners
// must be in order, FX1 <= FX2 and FY1 <= FY2, or nothing matches.
bool TKDNHitArea::Hit(double AX, double AY) const {
  return FX1 <= AX && AX <= FX2 && FY1 <= AY && AY <= FY2;
}

// True when both corners of AArea, and so the whole of it, lie in this area. Two equal areas
// contain each other, which decides ties in TKDNHitAreaList::Hit. A null area is never contained.
bool TKDNHitArea::Hit(const TKDNHitArea *AArea) const {
  return AArea && Hit(AArea->FX1, AArea->FY1) && Hit(AArea->FX2, AArea->FY2);
}

// The timer is made on first use; KillTimers relies on this to pass over areas that never asked
// for one.
TKDNTimer *TKDNHitArea::Timer() {
  if (!FTimer) FTimer = KDNCreate<TKDNTimer>();
  return FTimer.get();
}

// The list owns the new area; the returned pointer is good only until the area is deleted or the
// list cleared.
TKDNHitArea *TKDNHitAreaList::Add() {
  return Items(Add(std::make_unique<TKDNHitArea>()));
}

// The coordinates are narrowed to float here, while the hit tests compare them with doubles, so an
// edge may differ from the value passed in by a rounding step.
TKDNHitArea *TKDNHitAreaList::Add(TKDNHitAreaType AType, double AX1, double AY1, double AX2, double AY2,
                                  TObject *AObject) {
  TKDNHitArea *area = Add();
  area->FType = AType;
  area->FX1 = static_cast<float>(AX1);
  area->FY1 = static_cast<float>(AY1);
  area->FX2 = static_cast<float>(AX2);
  area->FY2 = static_cast<float>(AY2);
  area->FObject = AObject;
  return area;
}

// The first match in the order of adding wins. A null AObject finds the first area that has no
// object.
TKDNHitArea *TKDNHitAreaList::Find(TObject *AObject) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->FObject == AObject) return Items(i);
  return nullptr;
}

TKDNHitArea *TKDNHitAreaList::Find(TKDNHitAreaType AType) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->FType == AType) return Items(i);
  return nullptr;
}

// Finds the innermost of nested areas, whatever order they were added in: a later match replaces
// the current one only when it lies wholly inside it. With a table at 0..100 and a link at 10..20,
// a point at 15 gives the link. Of two equal areas the later wins; of two that only partly
// overlap, the earlier stays.
TKDNHitArea *TKDNHitAreaList::Hit(double AX, double AY) const {
  TKDNHitArea *found = nullptr;
  for (int i = 0; i < Count(); ++i) {
    TKDNHitArea *area = Items(i);
    if (!area->Hit(AX, AY)) continue;
    if (!found || found->Hit(area)) found = area;
  }
  return found;
}

// Runs each pending action at once instead of leaving it to its timer. Areas without a timer, or
// whose timer is already marked, are skipped, so a second call does not run an action again.
void TKDNHitAreaList::KillTimers() {
  for (int i = 0; i < Count(); ++i) {
    TKDNHitArea *area = Items(i);
    if (!area->FTimer) continue;
    TKDNTimer *timer = area->FTimer.get();
    if (timer->KillTimer()) continue;
    // Marked before the handler runs, so that a handler that leads back here does not start itself
    // again.
    timer->SetKillTimer(true);
    if (timer->OnTimer) timer->OnTimer(timer);
  }
}

TKDNHitAreas::TKDNHitAreas()
    : FByPaginate(std::make_unique<TKDNHitAreaList>()), FByPaint(std::make_unique<TKDNHitAreaList>()) {}

TKDNHitAreas::~TKDNHitAreas() = default;

void TKDNHitAreas::Clear() {
  // Pending actions finish before their areas go.
  FByPaginate->KillTimers();
  // The handlers of both lists run before either list is emptied, so a handler can still reach
  // areas of both kinds.
  FByPaint->KillTimers();
  FByPaginate->Clear();
  FByPaint->Clear();
}

// Makes a half-finished area that belongs to the caller until its end is known. Its second corner
// and FIndex2 are set by AddByPaginate, which also takes it over; until then it must not be used
// for hit tests.
std::unique_ptr<TKDNHitArea> TKDNHitAreas::Start(TKDNHitAreaType AType, TObject *AObject, double AX, double AY,
                                                 Integer AIndex) {
  auto area = std::make_unique<TKDNHitArea>();
  area->FType = AType;
  area->FObject = AObject;
  area->FX1 = static_cast<float>(AX);
  area->FY1 = static_cast<float>(AY);
  area->FIndex1 = AIndex;
  return area;
}

// Completes an area begun with Start and moves it into the pagination list. AHitArea must not be
// null, and the caller keeps only the returned, unowned pointer.
TKDNHitArea *TKDNHitAreas::AddByPaginate(std::unique_ptr<TKDNHitArea> AHitArea, double AX, double AY, Integer AIndex) {
  AHitArea->FX2 = static_cast<float>(AX);
  AHitArea->FY2 = static_cast<float>(AY);
  AHitArea->FIndex2 = AIndex;
  return FByPaginate->Items(FByPaginate->Add(std::move(AHitArea)));
}

TKDNHitArea *TKDNHitAreas::AddByPaginate(TKDNHitAreaType AType, double AX1, double AY1, double AX2, double AY2,
                                         TObject *AObject) {
  return FByPaginate->Add(AType, AX1, AY1, AX2, AY2, AObject);
}

TKDNHitArea *TKDNHitAreas::AddByPaint(TKDNHitAreaType AType, double AX1, double AY1, double AX2, double AY2,
                                      TObject *AObject) {
  return FByPaint->Add(AType, AX1, AY1, AX2, AY2, AObject);
}

// Runs from the end because a deletion shifts the items after it; going forward would skip the
// neighbour of each deleted area.
void TKDNHitAreas::RemoveByPaginate(TKDNHitAreaType AType) {
  for (int i = FByPaginate->Count() - 1; i >= 0; --i)
    if (FByPaginate->Items(i)->FType == AType) FByPaginate->Delete(i);
}

TKDNHitArea *TKDNHitAreas::Find(TKDNHitAreaType AType) const {
  if (TKDNHitArea *area = FByPaginate->Find(AType)) return area;
  return FByPaint->Find(AType);
}

TKDNHitArea *TKDNHitAreas::Find(TObject *AObject) const {
  if (TKDNHitArea *area = FByPaginate->Find(AObject)) return area;
  return FByPaint->Find(AObject);
}

// Painted areas take precedence over those of pagination whatever their size: the innermost rule
// holds only within one list. Note that both Find methods search in the opposite order.
TKDNHitArea *TKDNHitAreas::Hit(double AX, double AY) const {
  if (TKDNHitArea *area = FByPaint->Hit(AX, AY)) return area;
  return FByPaginate->Hit(AX, AY);
}

// ---------------------------------------------------------------------------------------------
// TKDNPhyPage
// ---------------------------------------------------------------------------------------------

TKDNPhyPage::TKDNPhyPage(TKDNPhyPages *APages, TKDNSEP *ASEP)
    : FPages(APages),
      FRows(std::make_unique<TKDNPhyRowsList>()),
      FSEP(ASEP),
      FFirstPos(std::make_unique<TKDNLogPhyPosition>()),
      FLastPos(std::make_unique<TKDNLogPhyPosition>()),
      FHitAreas(std::make_unique<TKDNHitAreas>()),
      FGrInFront(std::make_unique<TKDNGraphicObjView>()),
      FGrBehind(std::make_unique<TKDNGraphicObjView>()),
      FTxtBoxInline(std::make_unique<TKDNGraphicObjView>()),
      FFootnotes(std::make_unique<TKDNFootnotesView>()) {}

TKDNPhyPage::~TKDNPhyPage() = default;

void TKDNPhyPage::AssignCoords(const TKDNPhyPage *APage) {
  FAbsX1 = APage->FAbsX1;
  FAbsY1 = APage->FAbsY1;
  FAbsX2 = APage->FAbsX2;
  FAbsY2 = APage->FAbsY2;
  FAbsCX1 = APage->FAbsCX1;
  FAbsCY1 = APage->FAbsCY1;
  FAbsCX2 = APage->FAbsCX2;
  FAbsCY2 = APage->FAbsCY2;
}

// Shrinks the page vertically to its client area; the horizontal bounds stay as they are. FAbsCY1
// and FAbsCY2 must be set before this call.
void TKDNPhyPage::AssignClientY() {
  FAbsY1 = FAbsCY1;
  FAbsY2 = FAbsCY2;
}

// Moves only the end of the page. EndPage sets that end again when it is given a paragraph.
void TKDNPhyPage::UpdatePage(TKDNLogPara *APara, Integer ARowIndex) {
  FLastPos->AssignRow(APara, ARowIndex);
}

// In-line objects share the front list, so PrepareGraphics places them and HitGraphic finds them
// ahead of those behind the text. Objects with another wrapping enter neither list and are not
// placed from here.
void TKDNPhyPage::AddGraphic(TKDNGraphicObj *AGr) {
  if (!AGr) return;
  switch (AGr->FWrap) {
    case agowBehind:
      FGrBehind->Add(AGr);
      break;
    case agowInLine:
    case agowInFront:
      FGrInFront->Add(AGr);
      break;
    default:
      break;
  }
}

// PageExtra is in pixels and placement works in points, hence the conversion: 48 pixels at 96 per
// inch give 36 points. The heights of header, footer and footnotes must be known before this call.
void TKDNPhyPage::PrepareGraphics(TKDNGDI *AGDI) {
  const double ex = PageExtra() / AGDI->PixelsPerInchY() * 72;
  for (int i = 0; i < FGrInFront->Count(); ++i) ApplyGraphicPosition(FGrInFront->Items(i), AGDI, ex);
  for (int i = 0; i < FGrBehind->Count(); ++i) ApplyGraphicPosition(FGrBehind->Items(i), AGDI, ex);
}

namespace {

// The left edge of the character at paragraph position APos in points from the text's left edge:
// its row's start and the width of the row's text before it, each run measured in its own font.
// Negative when the paragraph has no row holding the position.
double CharXInText(TKDNLogPara *APara, Integer APos, TKDNGDI *AGDI, double APpx) {
  TKDNPhyRows *rows = APara->Rows();
  const int r = rows ? rows->FindRow(APos) : -1;
  if (r < 0) return -1;
  const TKDNPhyRow *row = rows->Items(r);
  double width = 0;
  TKDNFontDataDoc font;
  bool inRow = false;
  for (int i = 0; i < APara->Count(); ++i) {
    TKDNCharRun *cr = APara->GetItems(i);
    // Stays set once the row's first run is met, so the runs of earlier rows are passed over and
    // those after it are measured.
    inRow = inRow || cr == row->FCR1;
    if (!inRow || cr->Type_() != acrtText) continue;
    // Cuts the run to the part that is on this row and before APos. With a row starting at 11, a
    // run over 5 to 20 and APos 15, from is 11 and to is 15, so 4 characters from offset 6 of the
    // run are measured.
    const Integer from = std::max(cr->StartPos(), row->FLogPos1), to = std::min(cr->GetEndPos(), APos);
    // An empty cut means either that the run starts at or after APos, which ends the walk, or that
    // it holds nothing between the row's start and APos, which only skips it.
    if (to <= from) {
      if (cr->StartPos() >= APos) break;
      continue;
    }
    cr->SetupFontData(&font, APara->PAPX());
    if (font.FHidden) continue;  // hidden text takes no room on the row
    AGDI->SetFont(&font);
    width += AGDI->TextWidthF(font.ShownText(cr->GetText().substr(from - cr->StartPos(), to - from)));
  }
  return (row->X() + width) / APpx * 72;
}

}  // namespace

// Works out the object's left and top in points and stores them in FCalcPosLeft and FCalcPosTop.
// Layout values of rows and pages are in pixels and are converted on the way; section and object
// measures are already in points. The paragraph's rows must be laid out first, since the anchor is
// read from them. Without a section nothing changes.
void TKDNPhyPage::ApplyGraphicPosition(TKDNGraphicObj *AGr, TKDNGDI *AGDI, double AExHeight) {
  if (!AGr || !FSEP) return;
  // A device that reports no resolution is taken as 96 pixels per inch, which also keeps the
  // divisions below from dividing by zero.
  const double ppx = AGDI->PixelsPerInchX() > 0 ? AGDI->PixelsPerInchX() : 96;
  const double ppy = AGDI->PixelsPerInchY() > 0 ? AGDI->PixelsPerInchY() : 96;
  const double pw = FSEP->GetPageWidth(), ph = FSEP->GetPageHeight();
  const double ml = FSEP->GetMargLeft(), mr = FSEP->GetMargRight();
  const double mt = FSEP->GetMargTop(), mb = FSEP->GetMargBottom();
  const double cw = pw - ml - mr, ch = ph - mt - mb;
  double W = AGr->FWidth, H = AGr->FHeight;
  // Anchor: the column's left edge, the row's offset in it and the paragraph's top.
  double col = 0, xo = 0, rt = 0, rowsTop = 0, paraTop = 0, lineHeight = 0;
  // Only an owner that is a TKDNLogPara with rows gives an anchor; otherwise all the offsets stay
  // 0 and the object is placed from the page and its margins alone.
  auto *para = dynamic_cast<TKDNLogPara *>(AGr->FOwner);
  if (para && para->Rows()->Count() > 0) {
    TKDNPhyRow *row = para->Rows()->Items(0);
    // Taking the row's own offset from its X leaves the column's left edge. At 96 pixels per inch,
    // an X of 120 with an offset of 24 gives col 72 and xo 18 points.
    col = (row->X() - row->FXOffset) / ppx * 72;
    xo = row->FXOffset / ppx * 72;
    rt = (row->FY - row->FAscent) / ppy * 72 - para->PAPX()->GetSpaceBefore();
    rowsTop = para->Rows()->GetY1() / ppy * 72;
    // The paragraph's own top stands its space before (as laid out) above its first row.
    if (const TKDNParaData *pd = para->Rows()->ParaData())
      paraTop = rowsTop - std::max(0.0, pd->FSpaceBefore);
    else
      paraTop = rowsTop;
    lineHeight = (row->FAscent + row->FDescent) / ppy * 72;
  }
  // Placed relative to its character: that character's left edge, else the left margin.
  double charX = ml;
  // An anchor position of 0 or one that no row holds (CharXInText returns -1) leaves charX at the
  // left margin.
  if (AGr->FHorizPosRel == agohprCharacter && para && AGr->FAnchorPos > 0)
    if (const double cx = CharXInText(para, AGr->FAnchorPos, AGDI, ppx); cx >= 0) charX = ml + cx;
  const bool hdrftr = FPages && (FPages->DocType() == aldtHeader || FPages->DocType() == aldtFooter);
  // The distance in points from the top of the page to where the rows' Y values start. With a top
  // margin of 72 and 36 points of extra height it is 108; a header's or footer's page is its own
  // origin, so 0.
  const double o = hdrftr ? 0 : mt + AExHeight;
  // Relative size first: the alignment below uses it.
  if (AGr->FPercentWidth > 0) {
    double base = pw;
    switch (AGr->FWidthRel) {
      case agowrMargin:
        base = cw;
        break;
      case agowrPage:
        base = pw;
        break;
      case agowrLeftMargin:
      case agowrInsideMargin:
        base = ml;
        break;
      case agowrRightMargin:
      case agowrOutsideMargin:
        base = mr;
        break;
    }
    W = base * AGr->FPercentWidth;
  }
  if (AGr->FPercentHeight > 0) {
    double base = ph;
    switch (AGr->FHeightRel) {
      case agohrMargin:
        base = ch;
        break;
      case agohrPage:
        base = ph;
        break;
      case agohrTopMargin:
      case agohrInsideMargin:
        base = mt;
        break;
      case agohrBottomMargin:
      case agohrOutsideMargin:
        base = mb;
        break;
    }
    H = base * AGr->FPercentHeight;
  }
  // Alignments place the object in the stretch of the page that its relation names (the one table
  // of placement, KDNHorizStretch and KDNVertStretch); the parity of the page decides inside and
  // outside.
  // A header's or footer's page takes the side of the page it is painted on.
  const TKDNPhyPage *numbered = hdrftr && FPages->OwnerPage() ? FPages->OwnerPage() : this;
  // FIndex counts from 0, so the first, third and fifth pages are right-hand ones. The place in
  // the list decides here, not FPageNumbers.
  const bool rightHand = numbered->FIndex % 2 == 0;
  // Starts from the value computed last time, so a combination that no case below handles, such as
  // a percentage relative to a character, leaves the object where it was.
  double x = AGr->FCalcPosLeft;
  switch (AGr->FHorizPosType) {
    case agoptAlignment: {
      const double start = ml + AGr->FPosLeft;
      const TKDNGrObjHorizPos hp = AGr->FHorizPos;
      // An alignment type with an absolute position carries no alignment; it is a plain offset
      // from the related edge, and the break leaves the whole horizontal switch before a stretch
      // is looked up.
      if (hp == agohpAbsolute) {
        x = AGr->FHorizPosRel == agohprMargin || AGr->FHorizPosRel == agohprColumn ? start + col
            : AGr->FHorizPosRel == agohprCharacter                                 ? charX + AGr->FPosLeft
            : AGr->FHorizPosRel == agohprRightMargin || AGr->FHorizPosRel == agohprInsideMargin
                ? pw - mr + AGr->FPosLeft
                : AGr->FPosLeft;
        break;
      }
      // A character counts as a stretch of no width, so the object is aligned against a single
      // point; the other relations take their stretch from the page and its margins.
      const TKDNStretch stretch =
          AGr->FHorizPosRel == agohprCharacter ? TKDNStretch{charX, 0} : KDNHorizStretch(AGr->FHorizPosRel, pw, ml, mr);
      x = KDNAlignedIn(stretch, W, hp, rightHand);
      break;
    }
    case agoptAbsolute:
      switch (AGr->FHorizPosRel) {
        case agohprMargin:
          x = ml + AGr->FPosLeft;
          break;
        case agohprCharacter:
          x = charX + AGr->FPosLeft;
          break;
        case agohprColumn:
          x = ml + AGr->FPosLeft + xo;
          break;
        case agohprPage:
        case agohprLeftMargin:
        case agohprOutsideMargin:
          x = AGr->FPosLeft;
          break;
        case agohprRightMargin:
        case agohprInsideMargin:
          x = pw - mr + AGr->FPosLeft;
          break;
      }
      break;
    // The fraction is taken of the related width and added to where that stretch begins. With a
    // page of 612 and margins of 72, 0.25 of the margin area gives 468 * 0.25 + 72 = 189, and 0.25
    // of the right margin gives 540 + 18 = 558.
    case agoptPercent: {
      const double p = AGr->FPercentLeft;
      switch (AGr->FHorizPosRel) {
        case agohprMargin:
          x = cw * p + ml;
          break;
        case agohprPage:
          x = pw * p;
          break;
        case agohprLeftMargin:
        case agohprOutsideMargin:
          x = ml * p;
          break;
        case agohprRightMargin:
        case agohprInsideMargin:
          x = pw - mr + mr * p;
          break;
        default:
          break;
      }
      break;
    }
  }
  AGr->FCalcPosLeft = x;
  // As with x, an unhandled combination keeps the earlier top.
  double y = AGr->FCalcPosTop;
  switch (AGr->FVertPosType) {
    case agoptAlignment: {
      const double start = mt + AGr->FPosTop;
      const TKDNGrObjVertPos vp = AGr->FVertPos;
      if (vp == agovpAbsolute) {
        y = AGr->FVertPosRel == agovprMargin || AGr->FVertPosRel == agovprParagraph
                ? o + AGr->FPosTop + (para ? rowsTop : 0)
            : AGr->FVertPosRel == agovprPage                                                   ? start + rt
            : AGr->FVertPosRel == agovprBottomMargin || AGr->FVertPosRel == agovprInsideMargin ? ph - mb + AGr->FPosTop
            : AGr->FVertPosRel == agovprTopMargin || AGr->FVertPosRel == agovprOutsideMargin   ? AGr->FPosTop
                                                                                               : start;
        break;
      }
      // The line is the paragraph's first.
      const TKDNStretch stretch = AGr->FVertPosRel == agovprLine ? TKDNStretch{o + rowsTop, lineHeight}
                                                                 : KDNVertStretch(AGr->FVertPosRel, ph, mt, mb);
      // H is the height after any relative sizing, which is why that had to come first.
      y = KDNAlignedIn(stretch, H, vp);
      break;
    }
    case agoptAbsolute:
      switch (AGr->FVertPosRel) {
        case agovprMargin:
          y = mt + AGr->FPosTop;
          break;
        case agovprPage:
        case agovprTopMargin:
        case agovprOutsideMargin:
          y = AGr->FPosTop;
          break;
        // Paragraph and line differ by the space before: with o at 72, the rows' top at 100 and 12
        // points of space before, an offset of 0 gives 160 for the paragraph and 172 for its first
        // line.
        case agovprParagraph:
          y = AGr->FPosTop + o + paraTop;
          break;
        case agovprLine:  // the paragraph's first line
          y = AGr->FPosTop + o + rowsTop;
          break;
        case agovprBottomMargin:
        case agovprInsideMargin:
          y = ph - mb + AGr->FPosTop;
          break;
      }
      break;
    case agoptPercent: {
      const double p = AGr->FPercentTop;
      switch (AGr->FVertPosRel) {
        case agovprMargin:
          y = ch * p + mt;
          break;
        case agovprPage:
          y = ph * p;
          break;
        case agovprTopMargin:
        case agovprOutsideMargin:
          y = mt * p;
          break;
        case agovprBottomMargin:
        case agovprInsideMargin:
          y = ph - mb + mb * p;
          break;
        default:
          break;
      }
      break;
    }
  }
  // A header's or footer's page starts where its band does; a position measured from the page
  // (not from the paragraph) is moved up by the band's distance from the top of the page it is
  // painted on, so that a footer's object placed on the page stays on it.
  const bool fromParagraph =
      (AGr->FVertPosType == agoptAbsolute && (AGr->FVertPosRel == agovprParagraph || AGr->FVertPosRel == agovprLine)) ||
      (AGr->FVertPosType == agoptAlignment && AGr->FVertPos == agovpAbsolute &&
       (AGr->FVertPosRel == agovprMargin || AGr->FVertPosRel == agovprParagraph)) ||
      (AGr->FVertPosType == agoptAlignment && AGr->FVertPosRel == agovprLine);
  // For example, at 96 pixels per inch a footer whose band starts 960 pixels below the top of its
  // owner page moves the object up by 720 points, so a top of 730 measured from the page becomes
  // 10 in the band. Without an owner page the distance is unknown and y stays.
  if (hdrftr && !fromParagraph && FPages->OwnerPage()) y -= (FAbsY1 - FPages->OwnerPage()->FAbsY1) / ppy * 72;
  AGr->FCalcPosTop = y;
}

// Chooses by page: index 0 takes the first page's value, odd indexes (the second page, the fourth)
// the even one, the rest the default. A negative value means not set and falls back to the
// default, and a negative default to 0: AFirst -1 with ADef 30 gives 30 on the first page. A value
// of 0 is kept as a real height.
double TKDNPhyPage::Extent(double AFirst, double AEven, double ADef) const {
  double v = ADef;
  if (FIndex == 0)
    v = AFirst;
  else if (FIndex % 2 == 1)
    v = AEven;
  if (v < 0) v = std::max(0.0, ADef);
  return v;
}

double TKDNPhyPage::HeaderExHeight() const {
  return Extent(FFirstHdrExHeight, FEvenHdrExHeight, FDefHdrExHeight);
}

double TKDNPhyPage::FooterExHeight() const {
  return Extent(FFirstFtrExHeight, FEvenFtrExHeight, FDefFtrExHeight);
}

double TKDNPhyPage::PageExtra() const {
  return HeaderExHeight() + FooterExHeight() + FFNotesHeight;
}

// The result is not clamped: extras larger than the given span make it negative, so callers must
// be ready for that.
double TKDNPhyPage::PageHeight(double ACY1, double ACY2) const {
  return ACY1 - ACY2 - PageExtra();
}

// Gives 0 while the page has no footnotes, whereas PageExtra adds the FFNotesHeight field as it
// stands.
double TKDNPhyPage::FNotesHeight() const {
  return FFootnotes->Count() > 0 ? FFNotesHeight : 0;
}

bool TKDNPhyPage::Hit(double AX, double AY) const {
  return FAbsX1 <= AX && AX <= FAbsX2 && FAbsY1 <= AY && AY <= FAbsY2;
}

bool TKDNPhyPage::HitClient(double AX, double AY) const {
  return FAbsCX1 <= AX && AX <= FAbsCX2 && FAbsCY1 <= AY && AY <= FAbsCY2;
}

// The band runs from the top of the notes to the bottom edge of the page, over the full page
// width, so it takes in the bottom margin. Its upper part also lies in the client area, where
// HitClient is true as well.
bool TKDNPhyPage::HitFootnotes(double AX, double AY) const {
  return FAbsX1 <= AX && AX <= FAbsX2 && FAbsCY2 - FFNotesHeight <= AY && AY <= FAbsY2;
}

TKDNGraphicObj *TKDNPhyPage::HitGraphic(double AX, double AY) const {
  if (TKDNGraphicObj *gr = FGrInFront->Hit(AX, AY)) return gr;
  return FGrBehind->Hit(AX, AY);
}

// Tries the clickable areas first, because a table cell needs its own paragraphs searched, and
// falls back to the page's rows when no table cell gives a position. APos is assigned only when
// the result is true.
bool TKDNPhyPage::XYToLogPos(double AX, double AY, TKDNLogPhyPosition &APos) {
  if (TKDNHitArea *area = FHitAreas->Hit(AX, AY)) {
    if (auto *table = dynamic_cast<TKDNTable *>(area->FObject)) {
      TKDNLogParas *paras = table->Hit(AX, AY, area->FIndex1, area->FIndex2);
      if (paras && !paras->Empty()) {
        for (int i = 0; i < paras->Count(); ++i) {
          auto *para = dynamic_cast<TKDNLogPara *>(paras->Items(i));
          if (!para) continue;
          double best = 2147483647.0;
          int bestRow = -1;
          const int row = para->Rows()->Find(AX, AY, best, bestRow);
          if (row >= 0) {
            // Character positions count from 1, as in BeginPage, so a smaller row start is raised
            // to 1.
            APos.AssignRow(para, row, std::max<Integer>(1, para->Rows()->Items(row)->FLogPos1));
            APos.AssignRow(para, row);
            return true;
          }
          break;
        }
        // No row lies under the point, for instance in the empty space below a cell's text: the
        // last row of the cell's last paragraph is taken, provided it has been laid out.
        TKDNLogPara *last = paras->Last();
        if (last && last->Rows()->Count() > 0) {
          const int row = last->Rows()->Count() - 1;
          APos.AssignRow(last, row, std::max<Integer>(1, last->Rows()->Items(row)->FLogPos1));
          APos.AssignRow(last, row);
          return true;
        }
      }
    }
  }
  if (FRows->Count() == 0) return false;
  // Only the height counts here, so a point to the left or right of the text still lands on a row.
  const int index = FRows->Find(AY);
  if (index < 0) return false;
  TKDNPhyRow *row = FRows->Items(index);
  auto *para = dynamic_cast<TKDNLogPara *>(row->Para());
  if (!para) return false;
  const int rowIndex = para->Rows()->IndexOf(row);
  if (rowIndex < 0) return false;
  APos.AssignRow(para, rowIndex, std::max<Integer>(1, row->FLogPos1));
  APos.AssignRow(para, rowIndex);
  return true;
}

// Gives the corner values of the row holding the position; the offset of the character within the
// row is not added. Both ends of the page are included. On failure AX and AY are 0, so the result
// must be checked before they are used.
bool TKDNPhyPage::LogPosToXY(TKDNLogPos *APos, double &AX, double &AY) {
  AX = 0;
  AY = 0;
  if (!APos || !APos->Para() || !FFirstPos->Para() || !FLastPos->Para()) return false;
  if (APos->Less(FFirstPos.get()) || APos->Greater(FLastPos.get())) return false;
  TKDNPhyRows *rows = APos->Para()->Rows();
  const int index = rows->FindRow(APos->CharPos());
  if (index < 0) return false;
  TKDNPhyRow *row = rows->Items(index);
  AX = row->X();
  AY = row->Y();
  return true;
}

namespace {

// Null when the paragraph is missing or stands outside a table, so callers can compare rows
// without testing each link.
TKDNTableRow *RowOfPara(TKDNLogPara *APara) {
  if (!APara) return nullptr;
  TKDNTableCell *cell = APara->Cell();
  return cell ? cell->Row() : nullptr;
}

}  // namespace

// Tells whether a table row runs over the page's top or bottom edge by comparing the table rows at
// this page's ends with those at the facing ends of its neighbours. The neighbours are found
// through FIndex, which must match the page's place in the list, and their first and last
// positions must already be set.
TKDNPhyPageSplittedCell TKDNPhyPage::HasSplittedCell() {
  TKDNTableRow *top = nullptr, *prev = nullptr, *bottom = nullptr, *next = nullptr;
  if (FIndex > 0 && FIndex - 1 < FPages->Count()) {
    TKDNTableRow *mine = RowOfPara(FFirstPos->Para());
    TKDNTableRow *before = RowOfPara(FPages->Items(FIndex - 1)->FLastPos->Para());
    if (mine && before) {
      top = mine;
      prev = before;
    }
  }
  if (FIndex + 1 < FPages->Count()) {
    TKDNTableRow *mine = RowOfPara(FLastPos->Para());
    TKDNTableRow *after = RowOfPara(FPages->Items(FIndex + 1)->FFirstPos->Para());
    if (mine && after) {
      bottom = mine;
      next = after;
    }
  }
  // One row reaching from the previous page over this one to the next. It has to be tested first:
  // there all four pointers can be equal, and the next test would report two separate splits.
  if (top && prev == next) return appscBoth;
  if (top && bottom && top == prev && next == bottom) return appscTopAndBottom;
  if (top && top == prev) return appscTop;
  if (bottom && next == bottom) return appscBottom;
  return appscNone;
}

// Both results are null unless a split is found. When a single row fills the page from edge to
// edge, both point to that same row.
void TKDNPhyPage::GetSplittedRows(TKDNTableRow *&ATopRow, TKDNTableRow *&ABottomRow) {
  ATopRow = nullptr;
  ABottomRow = nullptr;
  switch (HasSplittedCell()) {
    case appscTop:
      ATopRow = RowOfPara(FFirstPos->Para());
      break;
    case appscBottom:
      ABottomRow = RowOfPara(FLastPos->Para());
      break;
    case appscTopAndBottom:
      ATopRow = RowOfPara(FFirstPos->Para());
      ABottomRow = RowOfPara(FLastPos->Para());
      break;
    case appscBoth:
      ATopRow = RowOfPara(FFirstPos->Para());
      ABottomRow = ATopRow;
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// TKDNPhyPages
// ---------------------------------------------------------------------------------------------

TKDNPhyPages::TKDNPhyPages(TKDNSEP *AMasterSEP, TKDNLogDocType ADocType)
    : FDocType(ADocType), FMasterSEP(AMasterSEP), FCurrSEP(AMasterSEP) {}

TKDNPhyPages::~TKDNPhyPages() = default;

// Drops all pages and puts the column state back to the master section. The paginate width and the
// columns flag from BeginPages are kept, so a new run may start without setting them again.
void TKDNPhyPages::Clear() {
  ClearFrom(0);
  FCurrSEP = FMasterSEP;
  FCurrCol = 0;
  FColFirstPara = nullptr;
  FColY = FColMaxY = FColsHeight = 0;
  FRowsInCols = 0;
  FColsStartRow = 0;
  FDoSectionBreak = false;
  FDoingSectBreak = false;
  FColCountChanged = false;
  FHdrFtrShown.clear();
  FHdrFtrFound = FHdrFtrEvenOwn = false;
  FPageNumbers.clear();
}

// Keeps the pages before AIndex and cuts the page numbers to match: with 5 pages and AIndex 3,
// pages 4 and 3 go and three numbers stay. A negative index counts as 0. The column state is left
// alone; Clear resets it.
void TKDNPhyPages::ClearFrom(int AIndex) {
  if (FPageNumbers.size() > static_cast<size_t>(std::max(AIndex, 0)))
    FPageNumbers.resize(static_cast<size_t>(std::max(AIndex, 0)));
  // Pending actions of the pages' areas finish before the pages go.
  for (int i = Count() - 1; i >= std::max(AIndex, 0); --i) {
    Items(i)->HitAreas()->Clear();
    Delete(i);
  }
}

// With ACanHaveCols false the column handling is off: UpdateSEP and DoColHeight do nothing,
// GetCurrSEP returns the master section and the width given here applies outside cells.
void TKDNPhyPages::BeginPages(double APaginateWidth, bool ACanHaveCols) {
  FPaginateWidth = APaginateWidth;
  FCanHaveCols = ACanHaveCols;
}

// The column heights are positions on one page and so start again at 0, while FCurrCol is kept.
TKDNPhyPage *TKDNPhyPages::BeginPage(TKDNSEP *ASEP, TKDNLogPara *APara) {
  auto page = std::make_unique<TKDNPhyPage>(this, ASEP);
  if (APara) page->FFirstPos->AssignRow(APara, 0, 1);
  page->FFirstPos->AssignRow(APara, 0);
  FColY = FColMaxY = FColsHeight = 0;
  // Taken before the page is added, so it equals the slot the page is about to get.
  page->FIndex = Count();
  return Items(Add(std::move(page)));
}

// Closes the last page at ARow, or at the paragraph's last row when ARow is null, and then
// collects its graphics. BeginPage must have set the first position, since the walk starts there.
// A null APara leaves the last position as it was.
void TKDNPhyPages::EndPage(TKDNLogPara *APara, TKDNPhyRow *ARow) {
  TKDNPhyPage *page = Last();
  if (!page) return;
  page->FIndex = Count() - 1;
  if (APara) {
    TKDNPhyRows *rows = APara->Rows();
    int index = ARow ? rows->IndexOf(ARow) : rows->Count() - 1;
    if (index < 0) index = 0;
    Integer pos = 1;
    if (index < rows->Count()) pos = std::max<Integer>(1, rows->Items(index)->LastPos());
    // The paragraph's last row closes the page at the end of the paragraph rather than at the
    // row's last position. Of three rows, ending at the second takes that row's LastPos, ending at
    // the third takes EndOfParaPos. A paragraph without rows is treated like its last row.
    if (index == rows->Count() - 1 || rows->Count() == 0) pos = std::max<Integer>(1, APara->EndOfParaPos());
    page->FLastPos->AssignRow(APara, index, pos);
    page->FLastPos->AssignRow(APara, index);
  }
  // The floating graphics anchored in the page's paragraphs.
  TKDNLogPara *para = page->FFirstPos->Para();
  TKDNLogPara *last = page->FLastPos->Para();
  // The walk stops at the page's last paragraph or at the end of the chain; the guard bounds it
  // should the chain never lead there.
  for (int guard = 0; para && guard < 1000000; ++guard) {
    if (TKDNGraphicObjList *grs = para->Graphics())
      for (int i = 0; i < grs->Count(); ++i) page->AddGraphic(grs->Items(i));
    if (para == last) break;
    para = para->Next();
  }
}

// A binary search over root indexes, so the pages must be in document order. Unlike the overloads
// for positions, it falls back to the last page for a null paragraph or one that no page holds,
// and returns null only when there are no pages.
TKDNPhyPage *TKDNPhyPages::FindPage(TKDNLogPara *APara) {
  if (Count() == 0) return nullptr;
  if (!APara) return Last();
  const Integer target = APara->RootIndex();
  int lo = 0, hi = Count() - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    TKDNPhyPage *page = Items(mid);
    const Integer first = page->FFirstPos->Para() ? page->FFirstPos->Para()->RootIndex() : 0;
    const Integer last = page->FLastPos->Para() ? page->FLastPos->Para()->RootIndex() : first;
    if (target < first)
      hi = mid - 1;
    else if (target > last)
      lo = mid + 1;
    else {
      // A paragraph that spans pages: its first page.
      int i = mid;
      while (i > 0 && Items(i - 1)->FLastPos->Para() && Items(i - 1)->FLastPos->Para()->RootIndex() >= target) --i;
      return Items(i);
    }
  }
  return Last();
}

// Both ends of a page belong to it. Null means that no page holds the position or that the search
// met a page whose ends are not set yet.
TKDNPhyPage *TKDNPhyPages::FindPage(TKDNLogPos *APos) {
  if (!APos || !APos->Para()) return nullptr;
  int lo = 0, hi = Count() - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    TKDNPhyPage *page = Items(mid);
    if (!page->FFirstPos->Para() || !page->FLastPos->Para()) return nullptr;
    if (APos->Less(page->FFirstPos.get()))
      hi = mid - 1;
    else if (APos->Greater(page->FLastPos.get()))
      lo = mid + 1;
    else
      return page;
  }
  return nullptr;
}

TKDNPhyPage *TKDNPhyPages::FindPage(TKDNLogPhyPosition *APos) {
  if (!APos || !APos->Para()) return nullptr;
  int lo = 0, hi = Count() - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    TKDNPhyPage *page = Items(mid);
    if (!page->FFirstPos->Para() || !page->FLastPos->Para()) return nullptr;
    if (APos->LessRow(page->FFirstPos.get()))
      hi = mid - 1;
    else if (APos->GreaterRow(page->FLastPos.get()))
      lo = mid + 1;
    else
      return page;
  }
  return nullptr;
}

// For callers that count on a page being there: a height above, below or between the pages, or an
// empty list, raises an exception. The overload with two coordinates returns null instead.
TKDNPhyPage *TKDNPhyPages::FindPage(double AY) {
  int lo = 0, hi = Count() - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    TKDNPhyPage *page = Items(mid);
    if (AY < page->FAbsY1)
      hi = mid - 1;
    else if (AY > page->FAbsY2)
      lo = mid + 1;
    else
      return page;
  }
  throw Exception(String(u"Can not find caret page"));
}

TKDNPhyPage *TKDNPhyPages::FindPage(double AX, double AY) {
  if (Count() == 0) return nullptr;
  // The first page's left and right edges stand for those of all pages; the search below looks
  // only at heights.
  if (AX < Items(0)->FAbsX1 || AX > Items(0)->FAbsX2) return nullptr;
  int lo = 0, hi = Count() - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    TKDNPhyPage *page = Items(mid);
    if (AY < page->FAbsY1)
      hi = mid - 1;
    else if (AY > page->FAbsY2)
      lo = mid + 1;
    else
      return page;
  }
  return nullptr;
}

Integer TKDNPhyPages::ColCount() const {
  TKDNSEP *sep = GetCurrSEP();
  return sep && sep->FCols ? sep->FCols->Count() : 0;
}

// The width text is broken to: a cell's width goes before a column's, and a column's before the
// page's. The column index is clamped so that it stays valid for the current section.
double TKDNPhyPages::GetPaginateWidth() const {
  if (FUseCellWidth) return FCellWidth;
  if (FCanHaveCols && ColCount() > 1) {
    TKDNSEP *sep = GetCurrSEP();
    const int col = std::clamp<int>(FCurrCol, 0, ColCount() - 1);
    return sep->FCols->Items(col)->FWidth;
  }
  return FPaginateWidth;
}

TKDNSEP *TKDNPhyPages::GetCurrSEP() const {
  return FCanHaveCols && FCurrSEP ? FCurrSEP : FMasterSEP;
}

double TKDNPhyPages::GetColXOffs() const {
  if (FCanHaveCols && ColCount() > 1) {
    const int col = std::clamp<int>(FCurrCol, 0, ColCount() - 1);
    return GetCurrSEP()->FCols->Items(col)->FXOffs;
  }
  return 0;
}

// One width is held, not a stack of them: after the EndCell of an inner cell, BeginCell must be
// called again before laying out more of the outer one.
void TKDNPhyPages::BeginCell(double AWidth) {
  FCellWidth = AWidth;
  FUseCellWidth = true;
}

void TKDNPhyPages::EndCell() {
  FUseCellWidth = false;
}

// Starts the columns of the paragraph's section at height AColY. The result is false on each path;
// what changed is read from ColCountChanged and FDoSectionBreak, the latter set only for a
// continuous section with more than one column.
bool TKDNPhyPages::UpdateSEP(TKDNLogPara *APara, double AColY) {
  if (!APara || !APara->SEP() || !FCanHaveCols) return false;
  TKDNSEP *sep = APara->SEP();
  // Read before FCurrSEP changes, because ColCount counts the columns of the current section.
  const int oldCols = ColCount();
  FColY = AColY;
  FColMaxY = std::max(AColY, FColMaxY);
  FColsHeight = 0;
  FRowsInCols = 0;
  FCurrSEP = sep;
  FColCountChanged = oldCols != ColCount();
  FCurrCol = 0;
  FColFirstPara = APara;
  FDoSectionBreak = ColCount() > 1 && sep->FType == astContinous;
  return false;
}

// Ends a column at AColY and returns true while another column is left to fill; after the last it
// goes back to column 0 and returns false. With FColY 100 and two columns ending at 400 and 300,
// FColsHeight grows to 300 + 200 = 500 and FColMaxY is at least 400. During a section break the
// sum is left alone, so that the second pass does not count the same text twice.
bool TKDNPhyPages::DoColHeight(double AColY) {
  if (!FCanHaveCols || ColCount() < 2) return false;
  if (!FDoingSectBreak) FColsHeight += AColY - FColY;
  FColMaxY = std::max(AColY, FColMaxY);
  ++FCurrCol;
  if (FCurrCol < ColCount()) return true;
  FCurrCol = 0;
  return false;
}

// The height at which evenly filled columns would end: the summed height shared among them, below
// their common top. For 500 in two columns starting at 100 this is 350.
double TKDNPhyPages::GetSectBreakY() const {
  const Integer n = ColCount();
  return (n > 0 ? FColsHeight / n : FColsHeight) + FColY;
}

// Prepares the second pass over the columns from row ARow. The request flag is cleared so that the
// break is not started again, and FColMaxY drops to 0 because the first pass's deeper columns
// would otherwise still set the maximum.
void TKDNPhyPages::BeforeDoingSectBreak(Integer ARow) {
  FColsStartRow = ARow;
  FCurrCol = 0;
  FDoSectionBreak = false;
  FColMaxY = 0;
}

// Hands out the stored row once, then 0. Outside a section break it returns 0 and keeps the stored
// row, so FDoingSectBreak must be set before this call.
Integer TKDNPhyPages::GetAndResetColsStartRow() {
  if (!FDoingSectBreak) return 0;
  const Integer r = FColsStartRow;
  FColsStartRow = 0;
  return r;
}

// Reading clears the flag, so a change is reported to one caller only; keep the result if it is
// needed twice.
bool TKDNPhyPages::ColCountChanged() {
  const bool r = FColCountChanged;
  FColCountChanged = false;
  return r;
}

}  // namespace kdn

/*
 * Implements tables as rows of cells, where a cell owns a paragraph list that may hold further
 * tables. Cells find their row, table and enclosing cell through back pointers, and the walks over
 * paragraphs, the nesting level and the dirty notices all climb along them. Borders, fill and
 * fonts are resolved by falling from the cell's own properties through the table style's
 * conditional formats to broader defaults. Rows live in slots of the row list, which gives them
 * their index. Hit tests read pixel positions stored in rows and cells, so these must be filled in
 * beforehand.
 */
#include "model/KDNLogTable.h"

#include <algorithm>
#include <cmath>

#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/Exception.h"
#include "rtl/Placeholder.h"

namespace kdn {

const char16_t *const KDNTableCellAlignVertNames[4] = {u"Top", u"Center", u"Bottom", u"Both"};

namespace {

// Width used when nothing gives a table a width to fill.
constexpr double KDN_TABLE_DEFAULT_WIDTH = 400.0;
// Pixel tolerances of the hit tests.
constexpr double KDN_HIT_EDGE = 3.0;
// The top edge of row 0 gets twice the reach of the other edges in the row's hit test.
constexpr double KDN_HIT_TOP_EDGE = 6.0;
// Slack for comparing summed cell widths with a target, so that rounding in the sum does not move
// a match on to the next cell.
constexpr double KDN_WIDTH_EPSILON = 0.00001;

// An item reached going forwards: a paragraph itself, a table its first paragraph.
TKDNLogPara *EnterForward(TKDNLogParaItem *AItem) {
  if (!AItem) return nullptr;
  if (AItem->Type_() == alptTable) return static_cast<TKDNTable *>(AItem)->FirstPara();
  return static_cast<TKDNLogPara *>(AItem);
}

// An item reached going upwards: a table gives the last paragraph of the first cell of its last row.
TKDNLogPara *EnterUpward(TKDNLogParaItem *AItem) {
  if (!AItem) return nullptr;
  if (AItem->Type_() == alptTable) return static_cast<TKDNTable *>(AItem)->LastRowCell0LastPara();
  return static_cast<TKDNLogPara *>(AItem);
}

// An item reached going backwards character by character: a table gives its very last paragraph,
// so that the step lands where the text before the item ends.
TKDNLogPara *EnterBackward(TKDNLogParaItem *AItem) {
  if (!AItem) return nullptr;
  if (AItem->Type_() == alptTable) return static_cast<TKDNTable *>(AItem)->LastPara();
  return static_cast<TKDNLogPara *>(AItem);
}

// Null means either the end of the list or an item without a list; the walks take both as the sign
// to leave this level and go on outwards.
TKDNLogParaItem *ItemAfter(TKDNLogParaItem *AItem) {
  TKDNLogParas *list = AItem->Paras();
  if (!list) return nullptr;
  int i = AItem->Index() + 1;
  return i < list->Count() ? list->GetItems(i) : nullptr;
}

TKDNLogParaItem *ItemBefore(TKDNLogParaItem *AItem) {
  TKDNLogParas *list = AItem->Paras();
  if (!list) return nullptr;
  int i = AItem->Index() - 1;
  return i >= 0 && i < list->Count() ? list->GetItems(i) : nullptr;
}

// Null for a null table, a table without a list and a table whose list is not in a cell. The loops
// that climb the nesting rely on this to stop at the outermost table.
TKDNTableCell *EnclosingCell(const TKDNTable *ATable) {
  TKDNLogParas *list = ATable ? ATable->Paras() : nullptr;
  return list ? list->Cell() : nullptr;
}

TKDNLogParaItem *FirstItem(TKDNLogParas *AList) {
  return AList && AList->Count() > 0 ? AList->GetItems(0) : nullptr;
}

TKDNLogParaItem *LastItem(TKDNLogParas *AList) {
  return AList && AList->Count() > 0 ? AList->GetItems(AList->Count() - 1) : nullptr;
}

// A missing border and one with style none both count as invisible. The border lookups treat them
// differently: a border with style none is still an object, so it ends the search, while a missing
// one lets the next source answer.
bool Visible(const TKDNDocPropBorder *ABorder) {
  return ABorder && ABorder->FStyle > stbNone;
}

// The bits of a table's look, and the look a word processor takes when a file gives none: a
// header row and a first column, rows banded.
constexpr int32_t KDN_LOOK_FIRST_ROW = 0x0020;
constexpr int32_t KDN_LOOK_LAST_ROW = 0x0040;
constexpr int32_t KDN_LOOK_FIRST_COL = 0x0080;
constexpr int32_t KDN_LOOK_LAST_COL = 0x0100;
constexpr int32_t KDN_LOOK_NO_HBAND = 0x0200;
constexpr int32_t KDN_LOOK_NO_VBAND = 0x0400;
// The sum of 0x0020, 0x0080 and 0x0400. The two band bits switch bands off, so setting 0x0400
// removes column bands, and leaving 0x0200 clear keeps row bands.
constexpr int32_t KDN_LOOK_DEFAULT = 0x04A0;

// The kinds of conditional format, lowest precedence first.
constexpr TKDNTableStylePropsType KDN_FORMAT_ORDER[] = {
    atsptWholeTable, atsptBand1Vert, atsptBand2Vert, atsptBand1Horz, atsptBand2Horz, atsptFirstCol, atsptLastCol,
    atsptFirstRow,   atsptLastRow,   atsptNeCell,    atsptNwCell,    atsptSeCell,    atsptSwCell};

enum TKDNCellSide : uint8_t { acsLeft, acsTop, acsRight, acsBottom };

// The border a conditional format gives one side of a cell. A format covers a region (a row, a
// column, a corner cell, the whole table): its outer sides fall on the region's edges and its
// inside borders on the edges between the region's cells.
TKDNDocPropBorder *FormatBorder(const TKDNTableStyleProp *AFormat, const TKDNTableCell *ACell, TKDNCellSide ASide) {
  // First decides in which direction the region reaches beyond this cell, then whether the asked
  // side lies between two cells of the region, and last reads the matching border from the
  // format's cell properties or, failing that, its table properties.
  const TKDNTableRow *row = ACell->FRow;
  bool rowRegion = false, colRegion = false;
  switch (AFormat->FType) {
    case atsptFirstRow:
    case atsptLastRow:
    case atsptBand1Horz:
    case atsptBand2Horz:
      rowRegion = true;
      break;
    case atsptFirstCol:
    case atsptLastCol:
    case atsptBand1Vert:
    case atsptBand2Vert:
      colRegion = true;
      break;
    case atsptWholeTable:
      rowRegion = colRegion = true;
      break;
    default:
      break;  // a corner cell is a region of its own
  }
  // A row region can have inner edges just at left and right, a column region just at top and
  // bottom. For a first-row format over three cells, the middle cell has inside borders left and
  // right, but its top and bottom are the region's outer edges. A corner cell sets neither flag,
  // so its four sides are outer.
  bool inside = false;
  switch (ASide) {
    case acsLeft:
      inside = rowRegion && !ACell->IsLeft();
      break;
    case acsRight:
      inside = rowRegion && !ACell->IsRight();
      break;
    case acsTop:
      inside = colRegion && row && !row->IsTop();
      break;
    case acsBottom:
      inside = colRegion && row && !row->IsBottom();
      break;
  }
  const bool vertical = ASide == acsLeft || ASide == acsRight;
  if (const TKDNTableCellProps *p = AFormat->FCellProps.get()) {
    TKDNDocPropBorder *b = nullptr;
    if (inside)
      b = vertical ? p->FBorderInsideV.get() : p->FBorderInsideH.get();
    else
      b = ASide == acsLeft    ? p->FBorders->Left()
          : ASide == acsTop   ? p->FBorders->Top()
          : ASide == acsRight ? p->FBorders->Right()
                              : p->FBorders->Bottom();
    // A side left out of the cell properties falls through to the table properties of the same
    // format before the caller tries a weaker format.
    if (b) return b;
  }
  if (const TKDNTAPX *t = AFormat->FTAPX.get()) {
    if (inside) return vertical ? t->GetBorderInsideVert() : t->GetBorderInsideHoriz();
    return ASide == acsLeft    ? t->GetBorderLeft()
           : ASide == acsTop   ? t->GetBorderTop()
           : ASide == acsRight ? t->GetBorderRight()
                               : t->GetBorderBottom();
  }
  return nullptr;
}

// The border the table style gives a side of a cell through its conditional formats, the highest
// one that has one; nil when none does.
TKDNDocPropBorder *StyleBorder(const TKDNTableCell *ACell, TKDNCellSide ASide) {
  // StyleFormats lists the weakest format first, so the walk runs backwards and stops at the first
  // border object it meets, even one with style none.
  const std::vector<const TKDNTableStyleProp *> formats = ACell->StyleFormats();
  for (auto it = formats.rbegin(); it != formats.rend(); ++it)
    if (TKDNDocPropBorder *b = FormatBorder(*it, ACell, ASide)) return b;
  return nullptr;
}

// Calls AProc for every item of every cell, row by row and cell by cell.
template <class Proc>
void ForEachCellItem(const TKDNTable *ATable, Proc AProc) {
  // A nested table is handed to AProc as one item and its contents are not visited here. A
  // callback that needs them has to descend itself, as NestedCount does by calling itself on the
  // nested table.
  for (const auto &row : *ATable->FRows)
    for (int c = 0; c < row->Count(); ++c) {
      TKDNLogParas *list = row->GetCells(c)->Paras();
      for (int i = 0; i < list->Count(); ++i) AProc(list->GetItems(i));
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Cell
// ---------------------------------------------------------------------------------------------

TKDNTableCell::TKDNTableCell(TKDNTableRow *ARow) : FRow(ARow) {
  // The root data is reached through the row and its table, so a cell built with no row, or with a
  // row that has no table yet, gets a paragraph list without root data.
  TKDNTable *table = Table();
  TKDNRootData *root = table && table->Paras() ? table->Paras()->RootData() : nullptr;
  FParas = std::make_unique<TKDNLogParas>(this, root, this);
  // This callback and the border callback below capture the cell's address, so a cell has to stay
  // where it was created; rows therefore hold cells through pointers and pass on the pointer, not
  // the object.
  FParas->SetOnDirtyPara([this](TKDNLogPara *APara) { DirtyPara(APara); });
  FProps = std::make_unique<TKDNTableCellProps>();
  FProps->FBorderChanged = [this](TKDNDocPropBorder *ABorder, bool ALeft, bool ATop, bool ARight, bool ABottom) {
    BorderChanged(ABorder, ALeft, ATop, ARight, ABottom);
  };
  FReadOnly = true;
}

TKDNTableCell::~TKDNTableCell() {
  // The paragraphs go first, while the other members their dirty callback can reach are still
  // alive.
  FParas.reset();
  FProps.reset();
}

TKDNTable *TKDNTableCell::Table() const {
  return FRow ? FRow->FTable : nullptr;
}

bool TKDNTableCell::IsLeft() const {
  return FIndex == 0;
}

// Judged within the cell's own row: in a row of two cells under a row of four, the cell at index 1
// is at the right edge.
bool TKDNTableCell::IsRight() const {
  return FRow && FIndex == FRow->Count() - 1;
}

void TKDNTableCell::Assign(const TKDNTableCell *ACell, bool AAssignText) {
  // Without the self test, clearing the paragraphs below would wipe the source before it could be
  // copied.
  if (!ACell || ACell == this) return;
  FFlags = ACell->FFlags;
  FAlignVert = ACell->FAlignVert;
  FGridSpan = ACell->FGridSpan;
  FProps->Assign(ACell->FProps.get());
  FReadOnly = ACell->FReadOnly;
  // The old content goes in either case. Without text the list is reset through SetEmpty; with
  // text it takes the source's paragraphs. The row pointer and the cell's place in its row are
  // left alone, since they belong to the target.
  FParas->Clear();
  if (AAssignText)
    FParas->Assign(ACell->FParas.get(), true);
  else
    FParas->SetEmpty();
}

// Makes an empty cell in the look of this one. It gets a single paragraph with the paragraph
// properties of the source's last paragraph and an empty text carrying that paragraph's last
// character properties, then a copy of the cell properties. Use Assign when the text should come
// along.
std::unique_ptr<TKDNTableCell> TKDNTableCell::Clone(TKDNTableRow *ARow) const {
  auto cell = std::make_unique<TKDNTableCell>(ARow);
  TKDNLogPara *para = cell->FParas->_Add();
  // The cast is needed because LastPara is not const; the source cell is merely read.
  TKDNLogPara *src = const_cast<TKDNTableCell *>(this)->LastPara();
  TKDNCHPX *chpx = src ? src->LastCHPX() : nullptr;
  if (src && src->PAPX()) para->AddPAPX()->Assign(src->PAPX(), nullptr);
  para->AppendTextUncond(chpx, String());
  cell->FProps->Assign(FProps.get());
  return cell;
}

void TKDNTableCell::ClearContent() {
  FParas->Clear();
}

// Asks the cell, the row's own properties, the style's conditional formats and the table, in that
// order, and takes the first border object found. The row and table steps choose by position: the
// cell at index 0 gets their left border, a cell at index 1 their inside vertical border.
TKDNDocPropBorder *TKDNTableCell::BorderLeft() const {
  if (TKDNDocPropBorder *b = FProps->FBorders->Left()) return b;
  if (FRow && FRow->FProps) {
    TKDNDocPropBorder *b = IsLeft() ? FRow->FProps->FBorders->Left() : FRow->FProps->FBorderInsideV.get();
    if (b) return b;
  }
  if (TKDNDocPropBorder *b = StyleBorder(this, acsLeft)) return b;
  TKDNTable *t = Table();
  if (!t) return nullptr;
  return IsLeft() ? t->FTAPX->GetBorderLeft() : t->FTAPX->GetBorderInsideVert();
}

TKDNDocPropBorder *TKDNTableCell::BorderRight() const {
  if (TKDNDocPropBorder *b = FProps->FBorders->Right()) return b;
  if (FRow && FRow->FProps) {
    TKDNDocPropBorder *b = IsRight() ? FRow->FProps->FBorders->Right() : FRow->FProps->FBorderInsideV.get();
    if (b) return b;
  }
  if (TKDNDocPropBorder *b = StyleBorder(this, acsRight)) return b;
  TKDNTable *t = Table();
  if (!t) return nullptr;
  return IsRight() ? t->FTAPX->GetBorderRight() : t->FTAPX->GetBorderInsideVert();
}

// Works like BorderLeft with the row's position in place of the cell's: row 0 takes the top
// border, later rows the inside horizontal one. A cell without a row counts as top. The bottom
// border of the cell above is not looked at; BorderChanged keeps the two in step when a border is
// edited.
TKDNDocPropBorder *TKDNTableCell::BorderTop() const {
  if (TKDNDocPropBorder *b = FProps->FBorders->Top()) return b;
  bool top = !FRow || FRow->IsTop();
  if (FRow && FRow->FProps) {
    TKDNDocPropBorder *b = top ? FRow->FProps->FBorders->Top() : FRow->FProps->FBorderInsideH.get();
    if (b) return b;
  }
  if (TKDNDocPropBorder *b = StyleBorder(this, acsTop)) return b;
  TKDNTable *t = Table();
  if (!t) return nullptr;
  return top ? t->FTAPX->GetBorderTop() : t->FTAPX->GetBorderInsideHoriz();
}

TKDNDocPropBorder *TKDNTableCell::BorderBottom() const {
  if (TKDNDocPropBorder *b = FProps->FBorders->Bottom()) return b;
  bool bottom = !FRow || FRow->IsBottom();
  if (FRow && FRow->FProps) {
    TKDNDocPropBorder *b = bottom ? FRow->FProps->FBorders->Bottom() : FRow->FProps->FBorderInsideH.get();
    if (b) return b;
  }
  if (TKDNDocPropBorder *b = StyleBorder(this, acsBottom)) return b;
  TKDNTable *t = Table();
  if (!t) return nullptr;
  return bottom ? t->FTAPX->GetBorderBottom() : t->FTAPX->GetBorderInsideHoriz();
}

// A border of width 1.0 gives 0.5; one that is missing or has style none gives 0.
double TKDNTableCell::TopHalfBorderHeight() const {
  TKDNDocPropBorder *b = BorderTop();
  return Visible(b) ? b->FWidth / 2 : 0.0;
}

double TKDNTableCell::BottomHalfBorderHeight() const {
  TKDNDocPropBorder *b = BorderBottom();
  return Visible(b) ? b->FWidth / 2 : 0.0;
}

// Two neighbours describe the same edge, so a changed left border is copied to the right border of
// the cell before, and a changed top border to the bottom border of the cell above. The right and
// bottom flags are ignored, which also keeps a change from echoing back and forth between the two
// cells.
void TKDNTableCell::BorderChanged(TKDNDocPropBorder *ABorder, bool ALeft, bool ATop, bool, bool) {
  if (!ABorder || !FRow) return;
  if (ALeft && FIndex > 0 && FIndex < FRow->Count())
    FRow->GetCells(FIndex - 1)->FProps->AddBorderRight()->Assign(ABorder);
  if (ATop && FRow->Index() > 0 && FRow->FTable) {
    // Only the cell standing at the same column: a shorter row above has none to share it.
    TKDNTableRow *above = FRow->FTable->GetRows(FRow->Index() - 1);
    // GetCells clamps its index, so without this test a change in cell 3 under a row of two cells
    // would land on cell 1 of that row.
    if (FIndex < above->Count()) above->GetCells(FIndex)->FProps->AddBorderBottom()->Assign(ABorder);
  }
}

// A percent width is stored as a fraction of 1: 0.25 in a table 400 wide gives 100. Other widths
// are taken as they are, but cut down to the table's maximum width when that is greater than 1.
// The cap does not touch percent widths.
double TKDNTableCell::CalculatedWidth() const {
  TKDNTable *t = Table();
  if (FProps->FWidthType == atwtPercent) {
    if (!t) return 0.0;
    // An automatic-width table takes its width from its cells, so their share is of the width
    // around the table (asking the table would go round in circles).
    double base = t->FTAPX->GetWidthType() == atwtAuto ? t->AvailableWidth(1.0) : t->CalculatedWidth();
    return base * FProps->FWidth;
  }
  double w = FProps->FWidth;
  if (t && t->FMaxWidth > 1 && w > t->FMaxWidth) w = t->FMaxWidth;
  return w;
}

void TKDNTableCell::SetWidth(double Value) {
  FProps->FWidthType = atwtPoints;
  FProps->FWidth = Value;
}

// Returns 0 when the width is not a percentage, so a caller cannot tell that case from a true
// share of zero by the value alone.
double TKDNTableCell::GetPcWidth() const {
  return FProps->FWidthType == atwtPercent ? FProps->FWidth : 0.0;
}

// Takes a fraction, not a number up to 100: 0.5 is half the width, while 50 would be clamped to
// 1.0, the full width. The type changes along with the value, as it does in SetWidth, because the
// number means nothing without it.
void TKDNTableCell::SetPcWidth(double x) {
  FProps->FWidthType = atwtPercent;
  FProps->FWidth = std::clamp(x, 0.0, 1.0);
}

// Measured from the start of the row's first cell; columns the row skips in front are not included
// and come from the row's SkippedWidthBefore.
double TKDNTableCell::GetLeft() const {
  double left = 0;
  if (FRow)
    for (int i = 0; i < FIndex && i < FRow->Count(); ++i) left += FRow->GetCells(i)->GetWidth();
  return left;
}

// For the root of a vertical merge, the heights of the rows below are added until a cell is met
// that is not merged. A root in a row 20 high over two merged cells in rows of 15 gives 50. Other
// cells report the height of their row.
double TKDNTableCell::GetHeight() const {
  if (!FRow) return 0;
  double h = FRow->GetHeight();
  if (GetMergedRoot() && FRow->FTable) {
    TKDNTable *t = FRow->FTable;
    for (int r = FRow->Index() + 1; r < t->Count(); ++r) {
      TKDNTableRow *row = t->GetRows(r);
      TKDNTableCell *c = row->CellN(FIndex);
      if (!c || !c->GetMerged()) break;
      h += row->GetHeight();
    }
  }
  return h;
}

// Starts from the stored width and takes off the side margins, using the cell's own margin when
// its set flag is on and the table's otherwise. GetClientWidth differs in starting from
// CalculatedWidth, so that percentages and the width cap count there.
double TKDNTableCell::TextWidth() const {
  TKDNTable *t = Table();
  double left = FProps->FMargLeftSet ? FProps->FMargLeft : (t ? t->FTAPX->GetCellMargLeft() : 0.0);
  double right = FProps->FMargRightSet ? FProps->FMargRight : (t ? t->FTAPX->GetCellMargRight() : 0.0);
  return GetWidth() - left - right;
}

double TKDNTableCell::GetClientWidth() const {
  TKDNTable *t = Table();
  double w = CalculatedWidth();
  if (!t) return w;
  return w - t->FTAPX->CalcCellMargLeft(FProps.get()) - t->FTAPX->CalcCellMargRight(FProps.get());
}

// The cell's own colour comes first, then the conditional formats from strongest to weakest, and
// last the cell properties of the style as a whole. KDN_NO_COLOR comes back when none of them sets
// a colour.
uint32_t TKDNTableCell::GetFillColor() const {
  if (FProps->FFillColor != KDN_NO_COLOR) return FProps->FFillColor;
  const std::vector<const TKDNTableStyleProp *> formats = StyleFormats();
  for (auto it = formats.rbegin(); it != formats.rend(); ++it)
    if ((*it)->FCellProps && (*it)->FCellProps->FFillColor != KDN_NO_COLOR) return (*it)->FCellProps->FFillColor;
  const TKDNTable *t = Table();
  const TKDNTableStyle *style = t ? t->FTAPX->GetStyle() : nullptr;
  return style && style->FCellProps ? style->FCellProps->FFillColor : KDN_NO_COLOR;
}

// Gathers the conditional formats that reach this cell, weakest first. In a 3 by 3 table with the
// default look, the first cell of row 1 gets the whole-table format, then the first horizontal
// band (1 - 1 = 0, even), then the first column, as far as the style defines them. Callers looking
// for one value read the result backwards; callers layering values read it forwards.
std::vector<const TKDNTableStyleProp *> TKDNTableCell::StyleFormats() const {
  std::vector<const TKDNTableStyleProp *> result;
  const TKDNTable *t = Table();
  const TKDNTableStyle *style = t ? t->FTAPX->GetStyle() : nullptr;
  if (!style || !style->FProps || style->FProps->Count() == 0 || !FRow) return result;
  const int32_t look = t->FTAPX->FLook == KDN_TBLLOOK_NOT_SET ? KDN_LOOK_DEFAULT : t->FTAPX->FLook;
  const bool firstRow = (look & KDN_LOOK_FIRST_ROW) && FRow->IsTop();
  const bool lastRow = (look & KDN_LOOK_LAST_ROW) && FRow->IsBottom();
  const bool firstCol = (look & KDN_LOOK_FIRST_COL) && IsLeft();
  const bool lastCol = (look & KDN_LOOK_LAST_COL) && IsRight();
  // Bands are counted after a header row or first column that the look shows; the header row and
  // the first column themselves are in no band (one row or column per band).
  const int bandRow = FRow->Index() - ((look & KDN_LOOK_FIRST_ROW) ? 1 : 0);
  const int bandCol = FIndex - ((look & KDN_LOOK_FIRST_COL) ? 1 : 0);
  // The last row and last column stay in their bands; their own formats come later in the order
  // and so outrank the band. A negative band number belongs to a header row or first column, and
  // the test also keeps it away from the remainder checks.
  const bool hBand = !(look & KDN_LOOK_NO_HBAND) && !firstRow && bandRow >= 0;
  const bool vBand = !(look & KDN_LOOK_NO_VBAND) && !firstCol && bandCol >= 0;
  auto applies = [&](TKDNTableStylePropsType AType) {
    switch (AType) {
      case atsptWholeTable:
        return true;
      case atsptFirstRow:
        return firstRow;
      case atsptLastRow:
        return lastRow;
      case atsptFirstCol:
        return firstCol;
      case atsptLastCol:
        return lastCol;
      case atsptBand1Vert:
        return vBand && bandCol % 2 == 0;
      case atsptBand2Vert:
        return vBand && bandCol % 2 == 1;
      case atsptBand1Horz:
        return hBand && bandRow % 2 == 0;
      case atsptBand2Horz:
        return hBand && bandRow % 2 == 1;
      // A corner applies only when the look switches on both the row and the column that meet
      // there: with the default look, the top left corner can apply, but the three others cannot.
      case atsptNeCell:
        return firstRow && lastCol;
      case atsptNwCell:
        return firstRow && firstCol;
      case atsptSeCell:
        return lastRow && lastCol;
      case atsptSwCell:
        return lastRow && firstCol;
    }
    return false;
  };
  for (TKDNTableStylePropsType type : KDN_FORMAT_ORDER) {
    if (!applies(type)) continue;
    // The outer loop sets the precedence, so the order in which the style stores its formats
    // matters only between several of the same type, all of which are added.
    for (int i = 0; i < style->FProps->Count(); ++i)
      if (const TKDNTableStyleProp *p = style->FProps->GetItems(i); p->FType == type) result.push_back(p);
  }
  return result;
}

// Layers the fonts from weakest to strongest: first the style's own character properties, then
// those of the conditional formats in list order, so that a later format is applied over an
// earlier one.
void TKDNTableCell::ApplyStyleFont(TKDNFontDataDoc *AFont) const {
  const TKDNTable *t = Table();
  const TKDNTableStyle *style = t ? t->FTAPX->GetStyle() : nullptr;
  if (!AFont || !style) return;
  if (style->FCHPX && style->FCHPX->Count() > 0) AFont->Apply(style->FCHPX.get());
  for (const TKDNTableStyleProp *p : StyleFormats())
    if (p->FCHPX && p->FCHPX->Count() > 0) AFont->Apply(p->FCHPX.get());
}

void TKDNTableCell::SetFillColor(uint32_t AValue) {
  FProps->FFillColor = AValue;
}

// A span of one column or less is stored as 0, the value for no span, so readers of the field must
// not expect a 1.
void TKDNTableCell::SetGridSpan(Integer N) {
  FGridSpan = N <= 1 ? 0 : N;
}

Integer TKDNTableCell::CalcGridSpan() const {
  if (!FRow || !FRow->FTable) return 1;
  TKDNTable *t = FRow->FTable;
  TKDNTableRow *other = nullptr;
  if (FRow->Index() > 0)
    other = t->GetRows(FRow->Index() - 1);
  else if (t->Count() > 1)
    other = t->GetRows(1);
  if (!other) return 1;
  double w = GetLeft() + GetWidth();
  TKDNTableCell *c = other->HitWidth(w);
  return c ? c->FIndex + 1 : 1;
}

// Counts the root's own row and the merged cells straight below it: a root in row 1 with merged
// cells in rows 2 and 3 gives 3. Anything that is not a root gives 1. The count test must come
// before GetCells, whose clamping would otherwise take the last cell of a shorter row for one in
// this column.
Integer TKDNTableCell::CalcRowSpan() const {
  if (!GetMergedRoot() || !FRow || !FRow->FTable) return 1;
  TKDNTable *t = FRow->FTable;
  Integer span = 1;
  for (int r = FRow->Index() + 1; r < t->Count(); ++r) {
    TKDNTableRow *row = t->GetRows(r);
    if (FIndex >= row->Count() || !row->GetCells(FIndex)->GetMerged()) break;
    ++span;
  }
  return span;
}

// Positive when ACell comes after this cell, negative when before: from index 1 to index 3 in one
// row the result is 2. When the rows differ, only their distance counts. A null cell or one of
// another table throws, and a nested table counts as another table.
Integer TKDNTableCell::Compare(const TKDNTableCell *ACell) const {
  if (!ACell || Table() != ACell->Table()) throw Exception(String(u"Cell is not in the same table"));
  if (FRow == ACell->FRow) return ACell->FIndex - FIndex;
  return ACell->FRow->Index() - FRow->Index();
}

// True for an empty last paragraph that stands right behind a nested table. With fewer than two
// items there is no such pair, and the test also guards the access to the item before the last.
bool TKDNTableCell::LastParaIsAutoHidden() const {
  int n = FParas->Count();
  if (n < 2) return false;
  TKDNLogParaItem *last = FParas->GetItems(n - 1);
  TKDNLogParaItem *before = FParas->GetItems(n - 2);
  return last->Type_() == alptPara && static_cast<TKDNLogPara *>(last)->IsZeroLength() && before->Type_() == alptTable;
}

// Climbs from cell to enclosing cell until a table is found that is in no cell, which is the
// outermost one.
TKDNTable *TKDNTableCell::RootPara() const {
  TKDNTable *t = Table();
  while (TKDNTableCell *c = EnclosingCell(t)) t = c->Table();
  return t;
}

TKDNTableCell *TKDNTableCell::ParentCell() const {
  return EnclosingCell(Table());
}

TKDNTableCell *TKDNTableCell::ParentCell(Integer ALevel) const {
  TKDNTable *unused = nullptr;
  return ParentCell(ALevel, unused);
}

// Climbs until the cell's table has the wanted level. From a cell at level 3 asked for level 1 it
// goes up twice, and ATable ends as the level 2 table lying in the returned cell. ATable is left
// untouched when the cell is already at that level, so the caller should initialise it. Null is
// returned when the cell lies less deep than asked.
TKDNTableCell *TKDNTableCell::ParentCell(Integer ALevel, TKDNTable *&ATable) const {
  TKDNTable *t = Table();
  if (!t || t->Level() < ALevel) return nullptr;
  const TKDNTableCell *c = this;
  while (c && c->Table()->Level() > ALevel) {
    ATable = c->Table();
    c = c->ParentCell();
  }
  return const_cast<TKDNTableCell *>(c);
}

// A change travels outwards: from the cell to its row, on to the table, and from there to the
// paragraph list that holds the table.
void TKDNTableCell::DirtyPara(TKDNLogPara *APara) {
  if (FRow) FRow->MakeDirty(APara);
}

void TKDNTableCell::DoAddTextBox(TKDNLogPara *, TKDNGrTextBox *, TKDNGrTextBox *) {}

TKDNLogPara *TKDNTableCell::FirstPara() {
  return EnterForward(FirstItem(FParas.get()));
}

TKDNLogPara *TKDNTableCell::LastPara() {
  return EnterBackward(LastItem(FParas.get()));
}

// Steps in reading order: the next item in the cell, the next unmerged cell to the right, the
// first cell of the row below, the item after the table, and at last whatever follows in the
// enclosing cell. A null AItem skips the first step and leaves the cell at once.
TKDNLogPara *TKDNTableCell::NextPara(TKDNLogParaItem *AItem) {
  if (AItem)
    if (TKDNLogParaItem *next = ItemAfter(AItem)) return EnterForward(next);
  if (TKDNTableCell *c = NextCellRight()) return EnterForward(FirstItem(c->FParas.get()));
  TKDNTable *t = Table();
  if (!t) return nullptr;
  if (FRow->Index() + 1 < t->Count()) {
    TKDNTableCell *c = t->GetRows(FRow->Index() + 1)->GetCells(0);
    return c ? EnterForward(FirstItem(c->FParas.get())) : nullptr;
  }
  if (TKDNLogParaItem *next = ItemAfter(t)) return EnterForward(next);
  // The table closes its cell: the step goes on from the enclosing cell.
  if (TKDNTableCell *outer = EnclosingCell(t)) return outer->NextPara(t);
  return nullptr;
}

// The mirror of NextPara, moving left and up and entering what it finds from its end. A nested
// table standing before the item is therefore entered at its last cell, not its first.
TKDNLogPara *TKDNTableCell::PrevPara(TKDNLogParaItem *AItem) {
  if (AItem)
    if (TKDNLogParaItem *prev = ItemBefore(AItem)) return EnterBackward(prev);
  if (TKDNTableCell *c = NextCellLeft()) return c->FParas->Last();
  TKDNTable *t = Table();
  if (!t) return nullptr;
  if (FRow->Index() > 0) {
    TKDNTableCell *c = t->GetRows(FRow->Index() - 1)->Last();
    return c ? c->FParas->Last() : nullptr;
  }
  if (TKDNLogParaItem *prev = ItemBefore(t)) return EnterBackward(prev);
  if (TKDNTableCell *outer = EnclosingCell(t)) return outer->PrevPara(t);
  return nullptr;
}

// Moves down instead of on: after the last item of the cell it goes to the next unmerged cell
// below in this column, and cells to the right are not visited. Below the table it continues with
// the following item or in the enclosing cell.
TKDNLogPara *TKDNTableCell::NextRow(TKDNLogParaItem *AItem) {
  if (AItem)
    if (TKDNLogParaItem *next = ItemAfter(AItem)) return EnterForward(next);
  if (TKDNTableCell *c = NextCellDown()) return EnterForward(FirstItem(c->FParas.get()));
  TKDNTable *t = Table();
  if (!t) return nullptr;
  if (TKDNLogParaItem *next = ItemAfter(t)) return EnterForward(next);
  if (TKDNTableCell *outer = EnclosingCell(t)) return outer->NextRow(t);
  return nullptr;
}

TKDNLogPara *TKDNTableCell::PrevRow(TKDNLogParaItem *AItem) {
  if (AItem)
    if (TKDNLogParaItem *prev = ItemBefore(AItem)) return EnterUpward(prev);
  if (TKDNTableCell *c = NextCellUp()) return c->FParas->Last();
  TKDNTable *t = Table();
  if (!t) return nullptr;
  // Leaving upwards enters a preceding table through the first cell of its last row, so the step
  // lands at the left side of that table.
  if (t->Index() > 0) return EnterUpward(ItemBefore(t));
  // The row's PrevRow can climb into an enclosing table, so the row found here is not necessarily
  // one of this table.
  if (TKDNTableRow *row = FRow->PrevRow()) {
    TKDNTableCell *c = row->GetCells(0);
    return c ? c->FParas->Last() : nullptr;
  }
  // Climb to the first enclosing table that has an item before it.
  for (TKDNTableCell *outer = EnclosingCell(t); outer; outer = EnclosingCell(outer->Table())) {
    TKDNTable *ot = outer->Table();
    if (ot->Index() > 0) return EnterUpward(ItemBefore(ot));
  }
  return nullptr;
}

// Goes through cells in storage order, across row ends and including merged ones. NextCellRight
// differs in staying within the row and skipping merged cells.
TKDNTableCell *TKDNTableCell::NextCell() {
  if (!FRow) return nullptr;
  if (FIndex + 1 < FRow->Count()) return FRow->GetCells(FIndex + 1);
  TKDNTable *t = FRow->FTable;
  if (t && FRow->Index() + 1 < t->Count()) return t->GetRows(FRow->Index() + 1)->GetCells(0);
  return nullptr;
}

TKDNTableCell *TKDNTableCell::PrevCell() {
  if (!FRow) return nullptr;
  if (FIndex > 0) return FRow->GetCells(FIndex - 1);
  TKDNTable *t = FRow->FTable;
  if (t && FRow->Index() > 0) return t->GetRows(FRow->Index() - 1)->Last();
  return nullptr;
}

// Merged cells are passed over because their space belongs to the root above. CellN clamps the
// column, so coming from column 3 into a row of two cells ends in its cell 1.
TKDNTableCell *TKDNTableCell::NextCellDown() {
  TKDNTable *t = Table();
  if (!t) return nullptr;
  for (int r = FRow->Index() + 1; r < t->Count(); ++r) {
    TKDNTableCell *c = t->GetRows(r)->CellN(FIndex);
    if (c && !c->GetMerged()) return c;
  }
  return nullptr;
}

TKDNTableCell *TKDNTableCell::NextCellUp() {
  TKDNTable *t = Table();
  if (!t) return nullptr;
  for (int r = FRow->Index() - 1; r >= 0; --r) {
    TKDNTableCell *c = t->GetRows(r)->CellN(FIndex);
    if (c && !c->GetMerged()) return c;
  }
  return nullptr;
}

TKDNTableCell *TKDNTableCell::NextCellLeft() {
  if (!FRow) return nullptr;
  for (int i = FIndex - 1; i >= 0; --i) {
    TKDNTableCell *c = FRow->GetCells(i);
    if (!c->GetMerged()) return c;
  }
  return nullptr;
}

TKDNTableCell *TKDNTableCell::NextCellRight() {
  if (!FRow) return nullptr;
  for (int i = FIndex + 1; i < FRow->Count(); ++i) {
    TKDNTableCell *c = FRow->GetCells(i);
    if (!c->GetMerged()) return c;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Row
// ---------------------------------------------------------------------------------------------

TKDNTableRow::TKDNTableRow(TKDNTable *ATable) : FTable(ATable) {}

TKDNTableRow::~TKDNTableRow() {
  FProps.reset();
  Clear();
}

// The plain pointer is taken before the move, after which the unique pointer is empty. The row
// keeps ownership; the caller gets the pointer just for filling the cell.
TKDNTableCell *TKDNTableRow::Add() {
  auto cell = std::make_unique<TKDNTableCell>(this);
  TKDNTableCell *c = cell.get();
  TKDNIndexObjectList::Add(std::move(cell));
  return c;
}

int TKDNTableRow::Add(std::unique_ptr<TKDNTableCell> ACell) {
  // The cell may have been built for another row. Its table, borders and width are found through
  // this pointer, so it has to follow the new owner.
  ACell->FRow = this;
  return TKDNIndexObjectList::Add(std::move(ACell));
}

// A column outside the row is pulled into range: 99 in a row of three cells appends, and a
// negative one inserts at the front. Inserting a row in the row list raises an error instead.
TKDNTableCell *TKDNTableRow::Insert(Integer ACol) {
  auto cell = std::make_unique<TKDNTableCell>(this);
  TKDNTableCell *c = cell.get();
  TKDNIndexObjectList::Insert(std::clamp(ACol, 0, Count()), std::move(cell));
  return c;
}

// Row properties are created on first request. A null FProps means the row sets nothing of its
// own, and the cells' border lookups then skip that step.
TKDNTableRowProps *TKDNTableRow::AddProps() {
  if (!FProps) FProps = std::make_unique<TKDNTableRowProps>();
  return FProps.get();
}

void TKDNTableRow::Assign(const TKDNTableRow *ARow, bool AAssignText) {
  if (!ARow || ARow == this) return;
  // Takes the effective height, the larger of the two stored ones: a source with FHeight 20 and
  // FAHeight 30 gives FHeight 30 here. AssignWidthHeight and Clone copy the two fields as they
  // stand.
  FHeight = ARow->GetHeight();
  FAHeight = ARow->FAHeight;
  FExactHeight = ARow->FExactHeight;
  FHeader = ARow->FHeader;
  FCantSplit = ARow->FCantSplit;
  CopyKept(ARow);
  // A copy of the row is the same row: inserted or deleted as it was.
  SetRevision(ARow->FRevision ? ARow->FRevision->Clone() : nullptr);
  Clear();
  // The cell is added before it is filled, so it already has its row, and through it the table,
  // when the content arrives.
  for (int i = 0; i < ARow->Count(); ++i) Add()->Assign(ARow->GetCells(i), AAssignText);
}

// Takes over the record; passing null removes the row's tracked change.
void TKDNTableRow::SetRevision(std::unique_ptr<TKDNRevisionData> ARevision) {
  FRevision = std::move(ARevision);
}

void TKDNTableRow::CopyKept(const TKDNTableRow *ARow) {
  // What a file gave the row beyond its height: the columns it skips, its borders, its look and
  // the properties kept as read.
  FProps.reset();
  if (const TKDNTableRowProps *src = ARow->FProps.get()) {
    TKDNTableRowProps *props = AddProps();
    // The qualified call copies just the border part of the properties. The fields after it are
    // copied by name, so a field added to the row properties has to be added here too, or copied
    // and cloned rows will lose it.
    props->TKDNTableBorderProps::Assign(src);
    props->FGridBefore = src->FGridBefore;
    props->FGridAfter = src->FGridAfter;
    props->FWBefore = src->FWBefore;
    props->FWAfter = src->FWAfter;
    props->FWBeforeType = src->FWBeforeType;
    props->FWAfterType = src->FWAfterType;
  }
  FCnfStyle = ARow->FCnfStyle;
  FKeptXml = ARow->FKeptXml;
}

void TKDNTableRow::AssignWidthHeight(const TKDNTableRow *ARow) {
  if (!ARow) return;
  FHeight = ARow->FHeight;
  FAHeight = ARow->FAHeight;
  FExactHeight = ARow->FExactHeight;
}

// A new row takes this row's formatting, not its tracked change: what goes into it is new.
std::unique_ptr<TKDNTableRow> TKDNTableRow::Clone() const {
  auto row = std::make_unique<TKDNTableRow>(FTable);
  row->FHeight = FHeight;
  row->FAHeight = FAHeight;
  row->FExactHeight = FExactHeight;
  row->FHeader = FHeader;
  row->FCantSplit = FCantSplit;
  row->CopyKept(this);
  // The cells are cloned for the new row, not for this one, and come out without text.
  for (int i = 0; i < Count(); ++i) row->Add(GetCells(i)->Clone(row.get()));
  return row;
}

void TKDNTableRow::ClearContent() {
  for (int i = 0; i < Count(); ++i) GetCells(i)->ClearContent();
}

// Clamps instead of failing: in a row of three cells, index 7 gives cell 2 and index -1 gives cell
// 0. Null comes back just for an empty row. Code that needs the exact column must compare the
// index with Count first, as UnmergeRow and CalcRowSpan do.
TKDNTableCell *TKDNTableRow::CellN(Integer ACol) const {
  if (Count() == 0) return nullptr;
  return ItemAs<TKDNTableCell>(std::clamp(ACol, 0, Count() - 1));
}

TKDNTableCell *TKDNTableRow::GetCells(Integer Index) const {
  return CellN(Index);
}

// In an empty row this asks for index -1, which CellN answers with null before it clamps.
TKDNTableCell *TKDNTableRow::Last() const {
  return CellN(Count() - 1);
}

TKDNLogPara *TKDNTableRow::FirstPara() const {
  TKDNTableCell *c = CellN(0);
  return c ? c->FirstPara() : nullptr;
}

TKDNLogPara *TKDNTableRow::LastPara() const {
  TKDNTableCell *c = Last();
  return c ? c->FParas->Last() : nullptr;
}

double TKDNTableRow::GetHeight() const {
  return std::max(FAHeight, FHeight);
}

double TKDNTableRow::PixHeight() const {
  return FPixY2 - FPixY1;
}

double TKDNTableRow::GetWidth() const {
  double w = 0;
  for (int i = 0; i < Count(); ++i) w += GetCells(i)->GetWidth();
  return w;
}

// Gives the width of the grid columns left free in front of the first cell. With two skipped
// columns and a grid of 30, 50 and 80 the result is 80; negative columns count as 0. When the grid
// has fewer columns than are skipped, the row's own stored width is used, provided it is in
// points.
double TKDNTableRow::SkippedWidthBefore() const {
  const int skipped = FProps ? FProps->FGridBefore : 0;
  if (skipped <= 0) return 0.0;
  const std::vector<double> *grid = FTable ? &FTable->FTAPX->FGrid : nullptr;
  if (grid && grid->size() >= static_cast<size_t>(skipped)) {
    double w = 0;
    for (int i = 0; i < skipped; ++i) w += std::max(0.0, (*grid)[static_cast<size_t>(i)]);
    return w;
  }
  return FProps->FWBeforeType == atwtPoints ? std::max(0.0, FProps->FWBefore) : 0.0;
}

bool TKDNTableRow::GetSelected() const {
  // Without this test the loop would find no unselected cell and report an empty row as selected.
  if (Count() == 0) return false;
  for (int i = 0; i < Count(); ++i)
    if (!GetCells(i)->GetSelected()) return false;
  return true;
}

bool TKDNTableRow::HasText() const {
  for (int i = 0; i < Count(); ++i)
    if (GetCells(i)->FParas->HasText()) return true;
  return false;
}

bool TKDNTableRow::IsTop() const {
  return Index() == 0;
}

// A row without a table is never the bottom one, while IsTop looks at the index alone.
bool TKDNTableRow::IsBottom() const {
  return FTable && Index() == FTable->Count() - 1;
}

bool TKDNTableRow::IsMergedChild(Integer AIndex) const {
  const Integer index = Index();
  if (!FTable || index <= 0) return false;
  TKDNTableCell *c = GetCells(AIndex);
  return c && c == FTable->GetRows(index - 1)->GetCells(AIndex);
}

// After the last row of a nested table, this goes on with the row following the one that holds the
// nested table, level by level. The result can thus belong to an outer table; null means that no
// row follows on any level.
TKDNTableRow *TKDNTableRow::NextRow() const {
  if (!FTable) return nullptr;
  const Integer index = Index();
  if (index + 1 < FTable->Count()) return FTable->GetRows(index + 1);
  TKDNTableCell *outer = EnclosingCell(FTable);
  return outer ? outer->FRow->NextRow() : nullptr;
}

TKDNTableRow *TKDNTableRow::PrevRow() const {
  if (!FTable) return nullptr;
  const Integer index = Index();
  if (index > 0) return FTable->GetRows(index - 1);
  TKDNTableCell *outer = EnclosingCell(FTable);
  return outer ? outer->FRow->PrevRow() : nullptr;
}

void TKDNTableRow::MakeDirty(TKDNLogPara *APara) {
  if (FTable) FTable->MakeDirty(APara);
}

// Edges are tested before the inside, so a point near a line counts as that line. Between two
// cells the right edge of the left one wins: with a border at 100, a point at 102 gives cell 0 and
// its right edge. The left edge is tested for the first cell alone. On a miss ACell still holds
// the last cell looked at, so callers must go by the result.
TKDNMouseCellHit TKDNTableRow::Hit(double AX, double AY, TKDNTableCell *&ACell) const {
  ACell = nullptr;
  for (int i = 0; i < Count(); ++i) {
    TKDNTableCell *c = GetCells(i);
    ACell = c;
    bool inside = AX >= c->FPixX1 && AX <= c->FPixX2;
    if (i == 0 && std::fabs(AX - c->FPixX1) <= KDN_HIT_EDGE) return amchLeftEdge;
    if (std::fabs(AX - c->FPixX2) <= KDN_HIT_EDGE) return amchRightEdge;
    if (Index() == 0 && inside && std::fabs(AY - FPixY1) <= KDN_HIT_TOP_EDGE) return amchTopEdge;
    if (inside && std::fabs(AY - FPixY2) <= KDN_HIT_EDGE) return amchBottomEdge;
    if (inside) return amchInside;
  }
  return amchNone;
}

// Finds the first cell whose right edge reaches AWidth. With three cells of 50, a width of 100
// gives cell 1 thanks to the tolerance, 120 gives cell 2, and 500 falls back to the last cell. An
// empty row gives null.
TKDNTableCell *TKDNTableRow::HitWidth(double AWidth) const {
  double w = 0;
  for (int i = 0; i < Count(); ++i) {
    TKDNTableCell *c = GetCells(i);
    w += c->GetWidth();
    if (std::fabs(w - AWidth) < KDN_WIDTH_EPSILON || w > AWidth) return c;
  }
  return Last();
}

// Returns the thickest line along one side of the row. A cell's own border decides, then the
// style's, then the table's inside border if the row side is an inner one, then the table's outer
// border; if none of them exists, 0.5 is assumed. A border with style none counts as 0 and does
// not fall through.
double TKDNTableRow::BorderMaxSize(bool AIsInside, bool ATop) const {
  double size = 0;
  TKDNTAPX *tapx = FTable ? FTable->FTAPX.get() : nullptr;
  for (int i = 0; i < Count(); ++i) {
    TKDNTableCell *c = GetCells(i);
    TKDNDocPropBorder *own = ATop ? c->FProps->FBorders->Top() : c->FProps->FBorders->Bottom();
    if (!own) own = StyleBorder(c, ATop ? acsTop : acsBottom);
    double w;
    if (own) {
      w = Visible(own) ? own->FWidth : 0.0;
    } else {
      TKDNDocPropBorder *inside = tapx && AIsInside ? tapx->GetBorderInsideHoriz() : nullptr;
      TKDNDocPropBorder *outer = tapx ? (ATop ? tapx->GetBorderTop() : tapx->GetBorderBottom()) : nullptr;
      if (inside)
        w = Visible(inside) ? inside->FWidth : 0.0;
      else if (outer)
        w = Visible(outer) ? outer->FWidth : 0.0;
      else
        w = 0.5;
    }
    // The line below the cell above lies in the same gap.
    if (ATop && AIsInside && Index() > 0 && FTable) {
      // The thicker of the two lines is taken, not their sum: 1.0 under the cell above and 0.5 on
      // this cell give 1.0.
      const TKDNTableCell *above = FTable->GetRows(Index() - 1)->CellN(i);
      const TKDNDocPropBorder *b = above ? above->FProps->FBorders->Bottom() : nullptr;
      if (above && !b) b = StyleBorder(above, acsBottom);
      if (Visible(b)) w = std::max(w, b->FWidth);
    }
    size = std::max(size, w);
  }
  return size;
}

double TKDNTableRow::TopBorderMaxSize(bool AIsInside) const {
  return BorderMaxSize(AIsInside, true);
}

double TKDNTableRow::BottomBorderMaxSize(bool AIsInside) const {
  return BorderMaxSize(AIsInside, false);
}

// ---------------------------------------------------------------------------------------------
// Rows
// ---------------------------------------------------------------------------------------------

TKDNTableRows::TKDNTableRows(TKDNTable *ATable) : FTable(ATable) {}

TKDNTableRows::~TKDNTableRows() = default;

// Uses the row's own idea of its index and then checks that this list really holds the row there,
// which avoids a search and gives -1 for null or for a row of another table.
int TKDNTableRows::IndexOf(const TKDNTableRow *ARow) const {
  const int i = ARow ? ARow->Index() : -1;
  return i >= 0 && i < Count() && GetItems(i) == ARow ? i : -1;
}

// Wraps the row in a slot and links both ways: the slot owns the row, and the row points back at
// its slot. The links must be set before the row is moved into the slot, since ARow is empty
// afterwards. A negative index appends.
int TKDNTableRows::Put(Integer AIndex, std::unique_ptr<TKDNTableRow> ARow) {
  auto slot = std::make_unique<TKDNTableRowSlot>();
  ARow->FTable = FTable;
  ARow->FSlot = slot.get();
  slot->FRow = std::move(ARow);
  if (AIndex < 0) return FItems.Add(std::move(slot));
  FItems.Insert(AIndex, std::move(slot));
  return AIndex;
}

TKDNTableRow *TKDNTableRows::Add() {
  return GetItems(Put(-1, std::make_unique<TKDNTableRow>(FTable)));
}

// The list takes ownership of the plain pointer, so the caller must not delete the row afterwards.
int TKDNTableRows::Add(TKDNTableRow *ARow) {
  return Add(std::unique_ptr<TKDNTableRow>(ARow));
}

int TKDNTableRows::Add(std::unique_ptr<TKDNTableRow> ARow) {
  return Put(-1, std::move(ARow));
}

TKDNTableRow *TKDNTableRows::Insert(Integer AIndex) {
  auto row = std::make_unique<TKDNTableRow>(FTable);
  TKDNTableRow *p = row.get();
  Insert(AIndex, std::move(row));
  return p;
}

void TKDNTableRows::Insert(Integer AIndex, std::unique_ptr<TKDNTableRow> ARow) {
  // An index equal to Count is allowed and appends. Negative ones must be stopped here, because
  // Put would take them as a request to append.
  if (AIndex < 0 || AIndex > Count()) RaiseListIndexError(AIndex);
  Put(AIndex, std::move(ARow));
}

void TKDNTableRows::Delete(Integer AIndex) {
  FItems.Delete(AIndex);
}

std::unique_ptr<TKDNTableRow> TKDNTableRows::Extract(Integer AIndex) {
  // The cast down relies on the list holding nothing but row slots, which is what Put stores. The
  // slot dies at the end of this method, so the row is moved out of it first and its back pointer
  // cleared. The row's table pointer is left as it was until the row is put into a list again.
  std::unique_ptr<TKDNTableRowSlot> slot(static_cast<TKDNTableRowSlot *>(FItems.Extract(AIndex).release()));
  std::unique_ptr<TKDNTableRow> row = std::move(slot->FRow);
  row->FSlot = nullptr;
  return row;
}

void TKDNTableRows::Clear() {
  FItems.Clear();
}

// The row range is inclusive. An empty source gives the range 0 to -1, so the target is cleared
// and nothing is added.
void TKDNTableRows::Assign(const TKDNTableRows *ARows, bool AAssignText) {
  if (!ARows) return;
  Assign(ARows, 0, ARows->Count() - 1, AAssignText);
}

void TKDNTableRows::Assign(const TKDNTableRows *ARows, Integer ARow1, Integer ARow2, bool AAssignText) {
  if (!ARows || ARows == this) return;
  // Clearing comes first, which is why the self test above is needed. Range ends outside the
  // source are cut to the rows that exist.
  Clear();
  for (int r = std::max(ARow1, 0); r <= ARow2 && r < ARows->Count(); ++r)
    Add()->Assign(ARows->GetItems(r), AAssignText);
}

void TKDNTableRows::ClearContent() {
  for (const auto &row : *this) row->ClearContent();
}

// ---------------------------------------------------------------------------------------------
// Table
// ---------------------------------------------------------------------------------------------

TKDNTable::TKDNTable(TKDNLogParas *AParent) {
  FParas = AParent;
  TKDNRootData *root = AParent ? AParent->RootData() : nullptr;
  // The table starts from the document's master table properties when its list has root data, and
  // from none otherwise.
  FTAPX = std::make_unique<TKDNTAPX>(root ? root->FMasterTAP : nullptr);
  FRows = std::make_unique<TKDNTableRows>(this);
}

TKDNTable::~TKDNTable() {
  // The rows go before the table properties, which cells reach through their table pointer.
  FRows.reset();
  FTAPX.reset();
}

// Counts tables at any depth below this one, without counting itself: a cell holding a table that
// holds another gives 2.
Integer TKDNTable::NestedCount() const {
  Integer n = 0;
  ForEachCellItem(this, [&n](TKDNLogParaItem *AItem) {
    if (AItem->Type_() == alptTable) n += 1 + static_cast<TKDNTable *>(AItem)->NestedCount();
  });
  return n;
}

String TKDNTable::GetPlainText() {
  throw Exception(String(u"Error Message"));
}

// A row starts with a line break and a cell with a tab, so one row with the texts a and b becomes
// a line break, tab, a, tab, b. The separators lead, so the text does not end with one of them,
// and a table without rows gives an empty string.
String TKDNTable::GetFileText() {
  String s;
  for (const auto &row : *FRows) {
    s += u"\r\n";
    for (int c = 0; c < row->Count(); ++c) {
      s += u'\t';
      s += row->GetCells(c)->FParas->GetFileText();
    }
  }
  return s;
}

// The target list creates and owns the new table; the returned pointer is for the caller's use
// only.
TKDNLogParaItem *TKDNTable::Clone(TKDNLogParas *AParas) {
  TKDNTable *t = AParas->AddTable();
  t->Assign(this, true);
  t->FContentControl = FContentControl;
  return t;
}

TKDNLogParaItem *TKDNTable::Clone(TKDNLogParas *, TKDNLogPos *, TKDNLogPos *) {
  RaiseDeliberatePlaceholder("Not implemented");
}

// The walks descend into nested tables through the items' own slots.
void TKDNTable::FormatAll(TKDNCHPX *ACHPX) {
  ForEachCellItem(this, [ACHPX](TKDNLogParaItem *AItem) { AItem->FormatAll(ACHPX); });
}

void TKDNTable::FormatRange(TKDNCHPX *, Integer, Integer) {
  throw Exception(String(u"Can not do this with a table"));
}

void TKDNTable::FormatAllUncond(TKDNCHPX *ACHPX) {
  ForEachCellItem(this, [ACHPX](TKDNLogParaItem *AItem) { AItem->FormatAllUncond(ACHPX); });
}

Integer TKDNTable::EndOfParaPos() {
  throw Exception(String(u"Error Message"));
}

void TKDNTable::CombineCharRuns() {
  ForEachCellItem(this, [](TKDNLogParaItem *AItem) { AItem->CombineCharRuns(); });
}

// The same record pointer is passed to every paragraph, through nested tables as well. The type is
// tested because the method is called on the concrete table or paragraph class.
void TKDNTable::ApplyRevision(TKDNRevisionData *ARevision) {
  ForEachCellItem(this, [ARevision](TKDNLogParaItem *AItem) {
    if (AItem->Type_() == alptTable)
      static_cast<TKDNTable *>(AItem)->ApplyRevision(ARevision);
    else
      static_cast<TKDNLogPara *>(AItem)->ApplyRevision(ARevision);
  });
}

double TKDNTable::PixHeight() {
  double h = 0;
  for (const auto &row : *FRows) h += row->PixHeight();
  return h;
}

// The widest row decides. A table without rows reports the section's client width instead of 0.
double TKDNTable::PixWidth() {
  if (FRows->Count() == 0) return SectionClientWidth();
  double w = 0;
  for (const auto &row : *FRows) w = std::max(w, row->GetWidth());
  return w;
}

double TKDNTable::SectionClientWidth() const {
  TKDNRootData *root = FParas ? FParas->RootData() : nullptr;
  if (!root || !root->FMasterSEP) return KDN_TABLE_DEFAULT_WIDTH;
  return root->FMasterSEP->GetClientWidth();
}

void TKDNTable::Assign(const TKDNTable *ATable, bool AAssignText) {
  if (!ATable || ATable == this) return;
  Assign(ATable, 0, ATable->Count() - 1, AAssignText);
}

// Copies the table properties and the rows ARow1 to ARow2, both included, replacing the rows that
// were here. The styles passed along are those of the receiving document, or null when the table's
// list has no root data.
void TKDNTable::Assign(const TKDNTable *ATable, Integer ARow1, Integer ARow2, bool AAssignText) {
  if (!ATable || ATable == this) return;
  TKDNRootData *root = FParas ? FParas->RootData() : nullptr;
  FTAPX->Assign(ATable->FTAPX.get(), root ? root->FStyles : nullptr);
  FRows->Assign(ATable->FRows.get(), ARow1, ARow2, AAssignText);
  // The control the table stands in, as a copied paragraph keeps its own.
  FContentControl = ATable->FContentControl;
}

int TKDNTable::Count() const {
  return FRows->Count();
}

TKDNTableRow *TKDNTable::GetRows(Integer Index) const {
  return FRows->GetItems(Index);
}

// Takes the cells of one row out of their vertical merges by adjusting the neighbours; the row's
// own cells are not changed. If rows 2 to 4 are merged, doing this for row 2 makes row 3 the new
// root, and doing it for row 4 marks row 3 as the last. For row 3 nothing is changed, since the
// merge has cells on both sides of it.
void TKDNTable::UnmergeRow(Integer ARow) {
  if (ARow < 0 || ARow >= Count()) return;
  // Merges go down a column by the cells' places in their rows.
  auto at = [this](Integer AR, Integer AC) -> TKDNTableCell * {
    if (AR < 0 || AR >= Count()) return nullptr;
    TKDNTableRow *row = GetRows(AR);
    // Null beyond the end of a shorter row, where GetCells alone would clamp and give a cell of
    // another column.
    return AC < row->Count() ? row->GetCells(AC) : nullptr;
  };
  auto continues = [](const TKDNTableCell *ACell) { return ACell && ACell->GetMerged() && !ACell->GetMergedRoot(); };
  TKDNTableRow *row = GetRows(ARow);
  for (Integer c = 0; c < row->Count(); ++c) {
    const TKDNTableCell *cell = row->GetCells(c);
    TKDNTableCell *down = at(ARow + 1, c);
    TKDNTableCell *up = at(ARow - 1, c);
    if (cell->GetMergedRoot() && continues(down)) {
      down->SetMerged(false);
      down->SetMergedLast(false);
      // The cell below becomes a root only if the merge goes on under it; with nothing left to
      // span it ends as a plain cell.
      down->SetMergedRoot(continues(at(ARow + 2, c)));
    } else if (continues(cell) && !continues(down) && up) {
      // A cell above that itself continues the merge becomes its last part. Otherwise the cell
      // above loses its root mark, because no merged cell remains below it.
      if (continues(up))
        up->SetMergedLast(true);
      else
        up->SetMergedRoot(false);
    }
  }
}

// The column comes before the row here. The column is clamped to the row's cells, so a result does
// not prove that the column exists.
TKDNTableCell *TKDNTable::GetCells(Integer ACol, Integer ARow) const {
  return GetRows(ARow)->GetCells(ACol);
}

TKDNTableCell *TKDNTable::FirstCell() const {
  return Count() > 0 ? GetRows(0)->CellN(0) : nullptr;
}

TKDNTableCell *TKDNTable::LastCell() const {
  return Count() > 0 ? LastRow()->Last() : nullptr;
}

TKDNTableRow *TKDNTable::LastRow() const {
  return Count() > 0 ? FRows->Last() : nullptr;
}

TKDNLogPara *TKDNTable::FirstPara() const {
  TKDNTableCell *c = FirstCell();
  return c ? c->FirstPara() : nullptr;
}

TKDNLogPara *TKDNTable::LastPara() const {
  TKDNTableCell *c = LastCell();
  return c ? c->LastPara() : nullptr;
}

TKDNLogPara *TKDNTable::LastRowCell0LastPara() const {
  TKDNTableCell *c = Count() > 0 ? LastRow()->CellN(0) : nullptr;
  return c ? c->LastPara() : nullptr;
}

// An outermost table has level 1, and a table in one of its cells level 2.
Integer TKDNTable::Level() const {
  Integer level = 1;
  for (TKDNTableCell *c = EnclosingCell(this); c; c = EnclosingCell(c->Table())) ++level;
  return level;
}

// Climbs from this table to the one that stands directly in AParas, which may be this table
// itself. This tells in which item of an outer list a deeply nested table lies; null means it is
// not inside that list.
TKDNTable *TKDNTable::IsTableInParas(TKDNLogParas *AParas) {
  for (TKDNTable *t = this; t;) {
    if (t->FParas == AParas) return t;
    TKDNTableCell *c = EnclosingCell(t);
    t = c ? c->Table() : nullptr;
  }
  return nullptr;
}

void TKDNTable::MakeDirty(TKDNLogPara *APara) {
  if (FParas) FParas->DoDirtyPara(APara);
}

// An automatic width comes from the rows, a percentage from the space around the table, and a
// fixed one from the stored value. Both side margins are taken off the automatic and fixed widths:
// 300 points with margins of 5 give 290.
double TKDNTable::CalculatedWidth() const {
  switch (FTAPX->GetWidthType()) {
    case atwtAuto:
      return const_cast<TKDNTable *>(this)->PixWidth() - FTAPX->GetCellMargLeft() - FTAPX->GetCellMargRight();
    case atwtPercent:
      return AvailableWidth(FTAPX->GetWidth());
    case atwtPoints:
      return FTAPX->GetWidth() - FTAPX->GetCellMargLeft() - FTAPX->GetCellMargRight();
    default:
      return KDN_TABLE_DEFAULT_WIDTH;
  }
}

// The space around a nested table is the width of its enclosing cell; for an outer table the
// FParentWidth callback supplies it, and a fixed default serves when neither is there. The cell
// may ask its own table in turn, so the question can travel outwards through the nesting.
double TKDNTable::AvailableWidth(double AFraction) const {
  if (TKDNTableCell *c = EnclosingCell(this)) return c->CalculatedWidth() * AFraction;
  if (FParentWidth) return FParentWidth() * AFraction;
  return KDN_TABLE_DEFAULT_WIDTH;
}

double TKDNTable::ColPaginatedPixWidth(Integer ACol) const {
  double w = 0;
  for (const auto &row : *FRows)
    if (TKDNTableCell *c = row->CellN(ACol)) w = std::max(w, c->FParas->PaginatedPixWidth());
  return w;
}

// Measures the first row from the stored pixel positions, so it reflects the last layout. PixWidth
// instead adds up cell widths and takes the widest row.
double TKDNTable::PixWidth2() const {
  if (Count() == 0 || GetRows(0)->Count() == 0) return 0;
  TKDNTableRow *row = GetRows(0);
  return row->Last()->FPixX2 - row->CellN(0)->FPixX1;
}

Integer TKDNTable::MaxCells() const {
  Integer n = 0;
  for (const auto &row : *FRows) n = std::max(n, row->Count());
  return n;
}

// About structure, not text: a single row without cells makes the table empty, while a table of
// blank cells is not. When this is false, FirstCell and LastCell both give a cell.
bool TKDNTable::Empty() const {
  if (Count() == 0) return true;
  for (const auto &row : *FRows)
    if (row->Count() == 0) return true;
  return false;
}

// A binary search, so the rows must lie in rising order of their pixel positions. A row's range is
// shifted down by the edge tolerance: a row from 100 to 120 answers for 103 up to, but not
// including, 123. A point just below a row's bottom line thus still belongs to that row. Limits
// outside the table are cut to its rows.
TKDNTableRow *TKDNTable::Hit(double AY, Integer AFirst, Integer ALast) const {
  int lo = std::max(AFirst, 0);
  int hi = std::min(ALast, Count() - 1);
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    TKDNTableRow *row = GetRows(mid);
    if (row->FPixY1 + KDN_HIT_EDGE <= AY && AY < row->FPixY2 + KDN_HIT_EDGE) return row;
    if (AY < row->FPixY2 + KDN_HIT_EDGE)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return nullptr;
}

// Finds the row by height first and then the cell by its sides. Both sides are included, so on an
// edge shared by two cells the left one is returned; beside the cells the result is null.
TKDNLogParas *TKDNTable::Hit(double AX, double AY, Integer AFirst, Integer ALast) const {
  TKDNTableRow *row = Hit(AY, AFirst, ALast);
  if (!row) return nullptr;
  for (int i = 0; i < row->Count(); ++i) {
    TKDNTableCell *c = row->GetCells(i);
    if (c->FPixX1 <= AX && AX <= c->FPixX2) return c->FParas.get();
  }
  return nullptr;
}

}  // namespace kdn

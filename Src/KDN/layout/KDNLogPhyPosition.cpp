/*
 * Moves a text position through the rows of laid-out paragraphs and wraps those moves for the
 * caret. The shared state is the paragraph, the 1-based character position and FRowIndex, a cached
 * row number where -1 means it must be searched again from the character position. Moves that know
 * their target row write the character through the base setter and then store the row; the others
 * leave the row unset. Caret moves run between BeforeMove, which records the old place, and
 * AfterMove, which refreshes the run and field and drops the cached row. Cached rows are valid for
 * one layout only, so InvalidateRow or MakeValid must follow a new one.
 */
#include "layout/KDNLogPhyPosition.h"

#include <algorithm>
#include <type_traits>

#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNFields.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParaItem.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "model/KDNPhyRow.h"
#include "rtl/Exception.h"
#include "rtl/SysUtils.h"

namespace kdn {

namespace {

// A cell that only continues a vertical merge; moves in cell mode skip it.
bool IsMergeContinuation(TKDNTableCell *ACell) {
  // A null cell gives false, so the loops that skip continuations stop at the table's edge and
  // leave the null for the caller to test.
  return ACell && ACell->Merged() && !ACell->MergedRoot();
}

// The first paragraph of a cell, making one when a cell was left without any.
TKDNLogPara *CellFirstPara(TKDNTableCell *ACell) {
  TKDNLogParas *paras = ACell->Paras();
  // Moving into an empty cell thus changes the cell's list; GoCellStart needs a paragraph to stand
  // on.
  if (paras->Empty()) paras->AppendPara();
  return paras->First();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TKDNLogPhyPosition
// ---------------------------------------------------------------------------------------------

TKDNLogPhyPosition::TKDNLogPhyPosition() = default;
TKDNLogPhyPosition::~TKDNLogPhyPosition() = default;

void TKDNLogPhyPosition::Clear() {
  FPara = nullptr;
  FCharPos = 1;
  FRowIndex = -1;
}

// A position that already has a paragraph keeps its place; call Clear first to start again
// elsewhere.
void TKDNLogPhyPosition::Reset(TKDNLogPara *Para) {
  if (FPara) return;
  FPara = Para;
  FCharPos = 1;
  FRowIndex = -1;
}

// The cached row is copied unchecked, so it is only as fresh as the source's.
void TKDNLogPhyPosition::Assign(const TKDNLogPhyPosition *APos) {
  if (!APos) return;
  FPara = APos->FPara;
  FCharPos = APos->FCharPos;
  FRowIndex = APos->FRowIndex;
}

// Neither the row nor its match with the character position is checked. FindRowSafe trusts a
// stored row that is in range, so BOLPos then reports the given row even if the character lies in
// another.
void TKDNLogPhyPosition::AssignRow(TKDNLogPara *APara, Integer ARowIndex) {
  FPara = APara;
  FRowIndex = ARowIndex;
}

void TKDNLogPhyPosition::AssignRow(TKDNLogPara *APara, Integer ARowIndex, Integer ACharPos) {
  ACharPos = CheckedPos(APara, ACharPos);  // a refused position leaves this one as it was
  FPara = APara;
  FRowIndex = ARowIndex;
  SetCharPos(ACharPos);
}

// The new position may lie in another row, so the cached one is dropped. Moves that already know
// the row call TKDNLogPos::SetCharPos instead and store FRowIndex themselves.
void TKDNLogPhyPosition::SetCharPos(Integer Value) {
  TKDNLogPos::SetCharPos(Value);
  FRowIndex = -1;
}

void TKDNLogPhyPosition::MakeValid() {
  FRowIndex = -1;
  if (!FPara) return;
  // The inner max keeps the upper bound from falling below 1, since std::clamp is undefined when
  // its bounds cross.
  FCharPos = std::clamp<Integer>(FCharPos, 1, std::max<Integer>(EndOfParaPos(), 1));
}

// ---- rows

Integer TKDNLogPhyPosition::RowCount() const {
  // Gives 0 both without a paragraph and without rows, which makes LastRow -1, the same value as
  // an unset row.
  return FPara && FPara->Rows() ? FPara->Rows()->Count() : 0;
}

// Needs a paragraph with rows and an index in range; callers check RowCount or find the row first.
TKDNPhyRow *TKDNLogPhyPosition::RowAt(Integer AIndex) const {
  return FPara->Rows()->GetItems(AIndex);
}

Integer TKDNLogPhyPosition::BOLPos(Integer Index) {
  return RowAt(Index)->FLogPos1;
}

// A row ends just before the next one starts; only the last row needs its own length. With rows
// starting at 1 and 11 and a last Len of 5, the ends are 10 and 15.
Integer TKDNLogPhyPosition::EOLPos(Integer Index) {
  if (Index + 1 < RowCount()) return RowAt(Index + 1)->FLogPos1 - 1;
  TKDNPhyRow *row = RowAt(Index);
  return row->FLogPos1 + row->Len() - 1;
}

// One past EOLPos: 11 and 16 for rows that start at 1 and 11 with a last Len of 5. Except in the
// last row, this is also the first position of the next row.
Integer TKDNLogPhyPosition::EOLPlusPos(Integer Index) {
  if (Index + 1 < RowCount()) return RowAt(Index + 1)->FLogPos1;
  TKDNPhyRow *row = RowAt(Index);
  return row->FLogPos1 + row->Len();
}

// Binary search that relies on row starts rising with the index. With rows 1..10 and 11..15,
// position 13 first tries row 0, sees 13 > 10, and then hits row 1.
Integer TKDNLogPhyPosition::FindRow(Integer ACharPos) {
  const Integer count = RowCount();
  Integer low = 0;
  Integer high = count - 1;
  while (low <= high) {
    const Integer mid = (low + high) / 2;
    const Integer eol = EOLPos(mid);
    if (BOLPos(mid) <= ACharPos && ACharPos <= eol) return mid;
    if (ACharPos < eol)
      high = mid - 1;
    else
      low = mid + 1;
  }
  // A miss inside the paragraph goes to the last row: position 16 after a row 11..15, or position
  // 1 in a row of length 0, whose end 0 lies before its start. Without rows, count - 1 is -1, so
  // the caller still sees a failure.
  if (!FPara || ACharPos > EndOfParaPos()) return -1;
  return count - 1;
}

// Unlike GetRowIndex, this also searches again when the cached index is beyond the current row
// count, and it does not store what it finds.
Integer TKDNLogPhyPosition::FindRowSafe() {
  if (FRowIndex >= 0 && FRowIndex < RowCount()) return FRowIndex;
  return FPara ? FindRow(FCharPos) : -1;
}

void TKDNLogPhyPosition::SetRowFromPos() {
  const Integer row = FindRow(FCharPos);
  if (row == -1) throw Exception(Format(u"Can not find row. Pos=%d", {FCharPos}));
  FRowIndex = row;
}

// Only -1 starts a search. Any other stored index is returned without a check against the row
// count, so it must come from the present layout.
Integer TKDNLogPhyPosition::GetRowIndex() {
  if (FRowIndex == -1) SetRowFromPos();
  return FRowIndex;
}

TKDNPhyRow *TKDNLogPhyPosition::GetRow() {
  return RowAt(GetRowIndex());
}

// Stores the row it finds, which EOLPos relies on because it does no search of its own. Positions
// start at 1, so 0 can stand for failure.
Integer TKDNLogPhyPosition::BOLPos() {
  const Integer row = FindRowSafe();
  if (row < 0) return 0;
  FRowIndex = row;
  return BOLPos(row);
}

Integer TKDNLogPhyPosition::EOLPos() {
  if (FRowIndex == -1 || FRowIndex >= RowCount()) return 0;
  return EOLPos(FRowIndex);
}

Integer TKDNLogPhyPosition::EOLPlusPos() {
  const Integer row = FindRowSafe();
  if (row < 0) return 0;
  FRowIndex = row;
  return EOLPlusPos(row);
}

Integer TKDNLogPhyPosition::RelativePos() {
  // Must come first: it fills FRowIndex for the EOLPos and EOLPlusPos calls below.
  const Integer b = BOLPos();
  if (b == 0) return 0;
  // A place just past the row is accepted too, as when AssignRow has set a row whose text ends
  // right before the character. In a row starting at 11, position 13 gives 3.
  if ((b <= FCharPos && FCharPos <= EOLPos()) || FCharPos == EOLPlusPos(FRowIndex) || FCharPos == EndOfParaPos())
    return FCharPos - b + 1;
  throw Exception(String(u"Invalid char position"));
}

bool TKDNLogPhyPosition::RowIsAtBeginningOfPara() {
  return GetRowIndex() == 0;
}

bool TKDNLogPhyPosition::RowIsAtEndOfPara() {
  return GetRowIndex() == LastRow();
}

// The paragraph is compared first, so GetRowIndex, which raises when no row is found, runs only
// for the first paragraph.
bool TKDNLogPhyPosition::RowIsAtBeginningOfDoc() {
  TKDNLogParaIterator *it = FPara ? FPara->Iterator() : nullptr;
  return it && it->FirstPara() == FPara && GetRowIndex() == 0;
}

bool TKDNLogPhyPosition::RowIsAtEndOfDoc() {
  TKDNLogParaIterator *it = FPara ? FPara->Iterator() : nullptr;
  return it && it->LastPara() == FPara && GetRowIndex() == LastRow();
}

// The row is looked up before the next paragraph, so with the row unset this raises if the
// paragraph has no rows.
bool TKDNLogPhyPosition::HaveNextRow() {
  if (!FPara) return false;
  return GetRowIndex() != LastRow() || FPara->Next() != nullptr;
}

bool TKDNLogPhyPosition::HavePrevRow() {
  if (!FPara) return false;
  return GetRowIndex() > 0 || FPara->Prev() != nullptr;
}

// ---- comparisons

bool TKDNLogPhyPosition::EqualRow(TKDNLogPhyPosition *LPP) {
  // Two positions without a paragraph do not count as equal.
  return LPP && FPara && FPara == LPP->FPara && GetRowIndex() == LPP->GetRowIndex();
}

namespace {

// -1, 0 or 1 for the order of two row positions in one list; ALogical set when they lie in
// different lists and must be compared as logical positions.
int RowOrder(TKDNLogPhyPosition *A, TKDNLogPhyPosition *B, bool &ALogical) {
  ALogical = !A->Para() || !B->Para() || A->Para()->Paras() != B->Para()->Paras();
  // The 0 is only a filler here; callers must look at ALogical before using the order.
  if (ALogical) return 0;
  const int ia = A->Para()->Index();
  const int ib = B->Para()->Index();
  // Row numbers restart in each paragraph, so they are compared, and looked up, only when both
  // positions share one.
  if (ia != ib) return ia < ib ? -1 : 1;
  const Integer ra = A->GetRowIndex();
  const Integer rb = B->GetRowIndex();
  return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

}  // namespace

// A position in a table cell and one in the text around it have no common list, so they are
// ordered by the base comparison. LPP must not be null, unlike in EqualRow; the same holds for the
// three comparisons below.
bool TKDNLogPhyPosition::GreaterRow(TKDNLogPhyPosition *LPP) {
  bool logical;
  const int order = RowOrder(this, LPP, logical);
  return logical ? Greater(LPP) : order > 0;
}

bool TKDNLogPhyPosition::LessRow(TKDNLogPhyPosition *LPP) {
  bool logical;
  const int order = RowOrder(this, LPP, logical);
  return logical ? Less(LPP) : order < 0;
}

bool TKDNLogPhyPosition::GreaterEqualRow(TKDNLogPhyPosition *LPP) {
  bool logical;
  const int order = RowOrder(this, LPP, logical);
  return logical ? GreaterEqual(LPP) : order >= 0;
}

bool TKDNLogPhyPosition::LessEqualRow(TKDNLogPhyPosition *LPP) {
  bool logical;
  const int order = RowOrder(this, LPP, logical);
  return logical ? LessEqual(LPP) : order <= 0;
}

// ---- moves

void TKDNLogPhyPosition::MoveRelative(Integer AOffset) {
  // Cleared before the early return, so that a move by 0 does not leave the flag of an earlier
  // move standing.
  FParaChanged = false;
  if (!FPara || AOffset == 0) return;
  Integer target = FCharPos + AOffset;
  // Backward moves stop at the start of this paragraph; only forward ones cross into others.
  if (target < 1) {
    target = 1;
  } else if (target > EndOfParaPos()) {
    TKDNLogPara *para = FPara;
    // Each paragraph passed uses up its end position. From 4 in a paragraph ending at 6, an offset
    // of 5 makes 9, which becomes 3 in the next paragraph.
    for (TKDNLogPara *next = para->Next(); next && para->EndOfParaPos() < target; next = para->Next()) {
      target -= para->EndOfParaPos();
      para = next;
    }
    // The list ran out before the offset did, so the move ends at the last paragraph's end.
    if (para->EndOfParaPos() < target) target = para->EndOfParaPos();
    if (para != FPara) {
      FPara = para;
      FParaChanged = true;
    }
  }
  SetCharPos(std::max<Integer>(target, 1));
}

void TKDNLogPhyPosition::MovePosNext() {
  TKDNLogPos::MovePosNext();
  // The base step knows nothing of rows, so the row is found again when next asked for.
  FRowIndex = -1;
}

void TKDNLogPhyPosition::MovePosPrev() {
  TKDNLogPos::MovePosPrev();
  FRowIndex = -1;
}

void TKDNLogPhyPosition::MoveBeginningOfPara() {
  TKDNLogPos::MoveBeginningOfPara();
  // Stored without asking whether rows exist; FindRowSafe discards it when there are none.
  FRowIndex = 0;
}

void TKDNLogPhyPosition::MoveBeginningOfDoc() {
  TKDNLogPos::MoveBeginningOfDoc();
  FRowIndex = 0;
}

void TKDNLogPhyPosition::MoveEndOfPara() {
  TKDNLogPos::MoveEndOfPara();
  FRowIndex = RowCount() > 0 ? LastRow() : -1;
}

void TKDNLogPhyPosition::MoveEndOfDoc() {
  TKDNLogPos::MoveEndOfDoc();
  FRowIndex = RowCount() > 0 ? LastRow() : -1;
}

// In the last paragraph the position stays as it is, whereas MoveParaPrev falls back to character
// 1.
void TKDNLogPhyPosition::MoveParaNext() {
  FParaChanged = false;
  if (!FPara) return;
  if (TKDNLogPara *next = FPara->Next()) {
    FPara = next;
    FCharPos = 1;
    FRowIndex = -1;
    FParaChanged = true;
  }
}

void TKDNLogPhyPosition::MoveParaPrev() {
  FParaChanged = false;
  if (!FPara) return;
  const Integer row = FindRowSafe();
  // Below the first row the move only goes to the start of this paragraph. From the first row, or
  // with no row found, it goes to the start of the previous one.
  TKDNLogPara *prev = row > 0 ? nullptr : FPara->Prev();
  if (prev) {
    FPara = prev;
    FParaChanged = true;
  }
  FCharPos = 1;
  FRowIndex = -1;
}

// Tries the next row of the paragraph, then the first row of the paragraph NextRow gives, and last
// the end of this paragraph. It lands on a row's first position; the place within the line can be
// carried over with RelativePos before and UpdatePosRelative after.
bool TKDNLogPhyPosition::MoveRowNext() {
  FParaChanged = false;
  if (RowCount() == 0) return false;
  const Integer row = GetRowIndex();
  if (row < LastRow()) {
    // The base setter is named on purpose: the override would clear the row, which is already
    // known here.
    TKDNLogPos::SetCharPos(BOLPos(row + 1));
    FRowIndex = row + 1;
    return true;
  }
  TKDNLogPara *next = FPara->NextRow();
  if (next && next->Rows() && next->Rows()->Count() > 0) {
    // The paragraph must change before BOLPos(0) is called, since RowAt reads the rows of FPara.
    FPara = next;
    FParaChanged = true;
    TKDNLogPos::SetCharPos(std::max<Integer>(BOLPos(0), 1));
    FRowIndex = 0;
    return true;
  }
  // With no row below, the first call goes to the paragraph's end and a second one reports that
  // nothing moved.
  if (FCharPos == EndOfParaPos()) return false;
  SetCharPos(EndOfParaPos());
  return true;
}

bool TKDNLogPhyPosition::MoveRowPrev() {
  FParaChanged = false;
  if (RowCount() == 0) return false;
  const Integer row = GetRowIndex();
  if (row > 0) {
    TKDNLogPos::SetCharPos(BOLPos(row - 1));
    FRowIndex = row - 1;
    return true;
  }
  TKDNLogPara *prev = FPara->PrevRow();
  // With no row above, the position stays where it is; there is no jump to the paragraph's start
  // to match the one in MoveRowNext.
  if (!prev || !prev->Rows() || prev->Rows()->Count() == 0) return false;
  FPara = prev;
  FParaChanged = true;
  // Read after FPara has changed, so it counts the rows of the paragraph above.
  const Integer last = LastRow();
  TKDNLogPos::SetCharPos(std::max<Integer>(BOLPos(last), 1));
  FRowIndex = last;
  return true;
}

void TKDNLogPhyPosition::MoveBOL() {
  const Integer b = BOLPos();
  // BOLPos has already stored the row, and the base setter leaves it in place.
  if (b > 0) TKDNLogPos::SetCharPos(b);
}

void TKDNLogPhyPosition::MoveEOLPlus() {
  const Integer row = FindRowSafe();
  if (row < 0) return;
  // Before the last row the target is the row's last position, not the one after it, which FindRow
  // would assign to the next row. With rows 1..10 and 11..15, row 0 gives 10.
  const Integer target = row == LastRow() ? EndOfParaPos() : EOLPos(row);
  TKDNLogPos::SetCharPos(std::max<Integer>(target, 1));
  FRowIndex = row;
}

// Walks row by row through the paragraphs of Next. A paragraph without rows takes one step, at
// character 1 with the row unset. At the end the position stays and the result is false.
bool TKDNLogPhyPosition::IterateNext() {
  if (!FPara) return false;
  const Integer row = FindRowSafe();
  if (row >= 0 && row < LastRow()) {
    TKDNLogPos::SetCharPos(BOLPos(row + 1));
    FRowIndex = row + 1;
    return true;
  }
  TKDNLogPara *next = FPara->Next();
  if (!next) return false;
  FPara = next;
  FRowIndex = RowCount() > 0 ? 0 : -1;
  TKDNLogPos::SetCharPos(RowCount() > 0 ? std::max<Integer>(BOLPos(0), 1) : 1);
  return true;
}

bool TKDNLogPhyPosition::IteratePrev() {
  if (!FPara) return false;
  const Integer row = FindRowSafe();
  if (row > 0) {
    TKDNLogPos::SetCharPos(BOLPos(row - 1));
    FRowIndex = row - 1;
    return true;
  }
  TKDNLogPara *prev = FPara->Prev();
  if (!prev) return false;
  FPara = prev;
  // Without rows this is -1, which leaves the row unset and sends the character to 1.
  const Integer last = LastRow();
  FRowIndex = last;
  TKDNLogPos::SetCharPos(last >= 0 ? std::max<Integer>(BOLPos(last), 1) : 1);
  return true;
}

void TKDNLogPhyPosition::GoCellStart(TKDNTableCell *ACell) {
  FParaChanged = false;
  FPara = CellFirstPara(ACell);
  FCharPos = 1;
  FRowIndex = -1;
  // Set even when the cell's first paragraph is the one the position was already in.
  FParaChanged = true;
}

void TKDNLogPhyPosition::MoveCell(Integer ACol, Integer ARow) {
  TKDNTableCell *cell = FPara ? FPara->Cell() : nullptr;
  if (!cell) return;
  TKDNTable *table = cell->Table();
  // A row outside the table is ignored; the column is left to CellN, and a null from it also
  // leaves the position alone.
  if (!table || ARow < 0 || ARow >= table->Count()) return;
  TKDNTableCell *target = table->GetRows(ARow)->CellN(ACol);
  if (target) GoCellStart(target);
}

void TKDNLogPhyPosition::MoveCell(TKDNTable *ATable, Integer ACol, Integer ARow) {
  if (!ATable) return;
  bool hasCells = false;
  for (int r = 0; r < ATable->Count() && !hasCells; ++r) hasCells = ATable->GetRows(r)->Count() > 0;
  if (!hasCells) {
    TKDNLogParas *paras = ATable->Paras();
    // Read before Delete, because afterwards it names the item that moved into the table's place.
    const int index = ATable->Index();
    paras->Delete(index);
    if (paras->Empty()) paras->AppendPara();
    // If the table was the last item, the new last one is taken: index 2 of 3 becomes min(2, 1) =
    // 1.
    TKDNLogPos::Assign(paras->GetItems(std::min(index, paras->Count() - 1)), 1);
    FRowIndex = -1;
    FParaChanged = true;
    return;
  }
  ATable->SetWithinTable(ACol, ARow);
  if (TKDNTableCell *cell = ATable->GetCells(ACol, ARow)) GoCellStart(cell);
}

void TKDNLogPhyPosition::MoveCellNext() {
  TKDNTableCell *cell = FPara ? FPara->Cell() : nullptr;
  if (!cell) return;
  TKDNTableCell *next = cell->NextCell();
  if (!next) {
    // Stepping on from the last cell changes the document by adding a row, whose first cell
    // becomes the target.
    TKDNTableRow *row = cell->Table()->Append();
    next = row->Count() > 0 ? row->GetCells(0) : nullptr;
  }
  if (next) GoCellStart(next);
}

void TKDNLogPhyPosition::MoveCellPrev() {
  TKDNTableCell *cell = FPara ? FPara->Cell() : nullptr;
  if (!cell) return;
  if (TKDNTableCell *prev = cell->PrevCell()) {
    GoCellStart(prev);
    return;
  }
  if (TKDNLogPara *para = cell->PrevPara(FPara)) {
    FPara = para;
    FCharPos = 1;
    FRowIndex = -1;
    FParaChanged = true;
  }
}

void TKDNLogPhyPosition::MoveToPos(TKDNLogPhyPosition *APos) {
  Assign(APos);
}

void TKDNLogPhyPosition::MoveToPos(TKDNLogPos *APos) {
  if (!APos) return;
  FPara = APos->Para();
  FCharPos = APos->CharPos();
  // A plain logical position carries no row to copy.
  FRowIndex = -1;
}

// ---------------------------------------------------------------------------------------------
// TKDNCaretLogPhyPosition
// ---------------------------------------------------------------------------------------------

TKDNCaretLogPhyPosition::TKDNCaretLogPhyPosition(TKDNCHP *, TKDNPAP *)
    : FCellList(std::make_unique<TKDNTableCellList>()) {}

TKDNCaretLogPhyPosition::~TKDNCaretLogPhyPosition() = default;

void TKDNCaretLogPhyPosition::BeforeMove() {
  // The handler runs before the old place is recorded, so a change it makes to the position counts
  // as the starting point.
  if (FBeforeMoveEvent) FBeforeMoveEvent(this);
  FOldPara = FPara;
  // The row as it is now: after the last move the cached index was left unset.
  FOldRowIndex = FindRowSafe();
  FOldCharPos = FCharPos;
}

void TKDNCaretLogPhyPosition::AfterMove() {
  FCharRun = FPara && FPara->Runs() ? FPara->Runs()->FindAbsolute(FCharPos, false) : nullptr;
  FEnterField = false;
  if (auto *fieldRun = dynamic_cast<TKDNCharRunSimpleField *>(FCharRun)) {
    // Compared before FField is overwritten: moving within one field gives false, while leaving
    // clears FField so that coming back counts as entering again.
    FEnterField = fieldRun->SimpField() != FField;
    FField = fieldRun->SimpField();
  } else {
    FField = nullptr;
  }
  // Drops even a row the move has just stored. The caret's row then follows from the character
  // alone, so a move must end on a character that FindRow maps to the row it meant.
  FRowIndex = -1;
  if (FAfterMoveEvent) FAfterMoveEvent(this);
}

namespace {

// Runs a move of the caret between its two move notices.
template <typename F>
auto Bracket(TKDNCaretLogPhyPosition *ACaret, F AMove) {
  // If the move raises, AfterMove is not reached and no closing notice fires.
  ACaret->BeforeMove();
  // A void result cannot be held in a variable, hence the separate branch. The decltype only
  // inspects the call and does not run the move.
  if constexpr (std::is_void_v<decltype(AMove())>) {
    AMove();
    ACaret->AfterMove();
  } else {
    auto result = AMove();
    ACaret->AfterMove();
    return result;
  }
}

}  // namespace

void TKDNCaretLogPhyPosition::MoveRelative(Integer AOffset) {
  // The qualified name reaches the row-aware move; a plain call would enter this override again
  // without end. The wrappers below do the same.
  Bracket(this, [&] { TKDNLogPhyPosition::MoveRelative(AOffset); });
}
void TKDNCaretLogPhyPosition::MovePosNext() {
  Bracket(this, [&] { TKDNLogPhyPosition::MovePosNext(); });
}
void TKDNCaretLogPhyPosition::MovePosPrev() {
  Bracket(this, [&] { TKDNLogPhyPosition::MovePosPrev(); });
}
void TKDNCaretLogPhyPosition::MoveEndOfPara() {
  Bracket(this, [&] { TKDNLogPhyPosition::MoveEndOfPara(); });
}
void TKDNCaretLogPhyPosition::MoveBeginningOfPara() {
  Bracket(this, [&] { TKDNLogPhyPosition::MoveBeginningOfPara(); });
}
void TKDNCaretLogPhyPosition::MoveEndOfDoc() {
  Bracket(this, [&] { TKDNLogPhyPosition::MoveEndOfDoc(); });
}
void TKDNCaretLogPhyPosition::MoveBeginningOfDoc() {
  Bracket(this, [&] { TKDNLogPhyPosition::MoveBeginningOfDoc(); });
}
void TKDNCaretLogPhyPosition::MoveParaNext() {
  Bracket(this, [&] { TKDNLogPhyPosition::MoveParaNext(); });
}
void TKDNCaretLogPhyPosition::MoveParaPrev() {
  Bracket(this, [&] { TKDNLogPhyPosition::MoveParaPrev(); });
}
void TKDNCaretLogPhyPosition::MoveCellNext() {
  Bracket(this, [&] { TKDNLogPhyPosition::MoveCellNext(); });
}
void TKDNCaretLogPhyPosition::MoveCellPrev() {
  Bracket(this, [&] { TKDNLogPhyPosition::MoveCellPrev(); });
}
bool TKDNCaretLogPhyPosition::MoveRevisionNext() {
  // The revision and edit moves have no row-aware override, so this runs the base one and
  // AfterMove unsets the row.
  return Bracket(this, [&] { return TKDNLogPhyPosition::MoveRevisionNext(); });
}
bool TKDNCaretLogPhyPosition::MoveRevisionPrev() {
  return Bracket(this, [&] { return TKDNLogPhyPosition::MoveRevisionPrev(); });
}
bool TKDNCaretLogPhyPosition::MoveEditNext() {
  return Bracket(this, [&] { return TKDNLogPhyPosition::MoveEditNext(); });
}
bool TKDNCaretLogPhyPosition::MoveEditPrev() {
  return Bracket(this, [&] { return TKDNLogPhyPosition::MoveEditPrev(); });
}
bool TKDNCaretLogPhyPosition::MoveRowNext() {
  BeforeMove();
  const bool moved = TKDNLogPhyPosition::MoveRowNext();
  // AfterMoveKeepPos just calls AfterMove, so this has the same effect as Bracket.
  AfterMoveKeepPos();
  return moved;
}
bool TKDNCaretLogPhyPosition::MoveRowPrev() {
  return Bracket(this, [&] { return TKDNLogPhyPosition::MoveRowPrev(); });
}
void TKDNCaretLogPhyPosition::MoveCell(Integer ACol, Integer ARow) {
  Bracket(this, [&] { TKDNLogPhyPosition::MoveCell(ACol, ARow); });
}
void TKDNCaretLogPhyPosition::MoveCell(TKDNTable *ATable, Integer ACol, Integer ARow) {
  Bracket(this, [&] { TKDNLogPhyPosition::MoveCell(ATable, ACol, ARow); });
}
void TKDNCaretLogPhyPosition::MoveBOL() {
  Bracket(this, [&] { TKDNLogPhyPosition::MoveBOL(); });
}
void TKDNCaretLogPhyPosition::MoveEOLPlus() {
  Bracket(this, [&] { TKDNLogPhyPosition::MoveEOLPlus(); });
}

void TKDNCaretLogPhyPosition::MoveToPos(TKDNLogPhyPosition *APos) {
  if (!APos) return;
  // Checked before the bracket, so a refused target fires no notice. The check is skipped when
  // either side lacks a paragraph or a list.
  if (FPara && APos->Para() && FPara->Paras() && APos->Para()->Paras() &&
      FPara->Paras()->RootParas() != APos->Para()->Paras()->RootParas())
    throw Exception(String(u"Target position is in another document."));
  Bracket(this, [&] { TKDNLogPhyPosition::MoveToPos(APos); });
}

void TKDNCaretLogPhyPosition::MoveToPos(TKDNLogPos *APos) {
  // A null position moves nothing, yet both notices still fire.
  Bracket(this, [&] { TKDNLogPhyPosition::MoveToPos(APos); });
}

void TKDNCaretLogPhyPosition::Reset(TKDNLogPara *Para) {
  // CharRun and Field keep what the last AfterMove found.
  TKDNLogPhyPosition::Reset(Para);
}

// Cell mode lasts while FCell is set. Continuations of a merge are passed over, and running out of
// cells below ends the mode and moves the caret past the table.
void TKDNCaretLogPhyPosition::MoveCellDown() {
  if (!FCell) return;
  Bracket(this, [&] {
    TKDNTableCell *next = FCell->NextCellDown();
    while (IsMergeContinuation(next)) next = next->NextCellDown();
    if (next) {
      FCell = next;
      GoCellStart(next);
    } else {
      LeaveCellMode(true);
    }
  });
}

void TKDNCaretLogPhyPosition::MoveCellUp() {
  if (!FCell) return;
  Bracket(this, [&] {
    TKDNTableCell *next = FCell->NextCellUp();
    while (IsMergeContinuation(next)) next = next->NextCellUp();
    if (next) {
      FCell = next;
      GoCellStart(next);
    } else {
      LeaveCellMode(false);
    }
  });
}

void TKDNCaretLogPhyPosition::LeaveCellMode(bool ADown) {
  // The table is taken from FCell before it is cleared. The mode ends even when there is nowhere
  // to go.
  TKDNTable *table = FCell->Table();
  FCell = nullptr;
  TKDNLogParas *paras = table ? table->Paras() : nullptr;
  if (!paras) return;
  // Steps to the table's neighbour in its own list: for a table at index 4, down gives 5 and up
  // gives 3.
  const int index = table->Index() + (ADown ? 1 : -1);
  if (index < 0 || index >= paras->Count()) return;  // the table is the last (first) item: stay
  TKDNLogPos::Assign(paras->GetItems(index), 1);
  FRowIndex = -1;
}

void TKDNCaretLogPhyPosition::MoveCellLeft() {
  if (!FCell) return;
  Bracket(this, [&] {
    TKDNTableCell *next = FCell->NextCellLeft();
    while (IsMergeContinuation(next)) next = next->NextCellLeft();
    // At the left end of the row the caret stays in the cell it is in.
    if (next) {
      FCell = next;
      GoCellStart(next);
    }
  });
}

void TKDNCaretLogPhyPosition::MoveCellRight() {
  if (!FCell) return;
  Bracket(this, [&] {
    TKDNTableCell *next = FCell->NextCellRight();
    while (IsMergeContinuation(next)) next = next->NextCellRight();
    // At the right end the caret stays and cell mode goes on, unlike a move off the bottom or top.
    if (next) {
      FCell = next;
      GoCellStart(next);
    }
  });
}

bool TKDNCaretLogPhyPosition::PosChanged() {
  if (FCharPos != FOldCharPos || FPara != FOldPara) return true;
  // The same character can fall into another row once the paragraph is laid out again, so the row
  // is compared as well.
  return FindRowSafe() != FOldRowIndex;
}

bool TKDNCaretLogPhyPosition::RowChanged() {
  // Row numbers count within a paragraph, so row 0 of two paragraphs would otherwise look
  // unchanged.
  if (FPara != FOldPara) return true;
  return FindRowSafe() != FOldRowIndex;
}

void TKDNCaretLogPhyPosition::SavePos(TKDNLogPos *ALogPos) {
  // Without a paragraph to record, the place saved before is kept.
  if (!ALogPos || !ALogPos->Para()) return;
  FSavedParaIndex = ALogPos->Para()->Index();
  FSavedCharPos = ALogPos->CharPos();
}

void TKDNCaretLogPhyPosition::SavePos() {
  FCellList->Clear();
  if (!FPara) return;
  FSavedParaIndex = FPara->Index();
  FSavedCharPos = FCharPos;
  // Climbs from the innermost cell to the one around its table until a list lies in no cell, so
  // the last entry is the outermost.
  for (TKDNTableCell *cell = FPara->Cell(); cell;) {
    FCellList->Add(cell);
    TKDNTable *table = cell->Table();
    cell = table && table->Paras() ? table->Paras()->Cell() : nullptr;
  }
}

void TKDNCaretLogPhyPosition::RestorePos(TKDNLogParas *ARootParas) {
  if (!ARootParas) return;
  if (FCellList->Count() > 0) {
    TKDNLogParas *paras = ARootParas;
    for (int i = FCellList->Count() - 1; i >= 0; --i) {
      TKDNTableCell *cell = FCellList->GetItems(i);
      TKDNTable *table = cell->Table();
      if (!table || table->Index() >= paras->Count() || paras->GetItems(table->Index()) != table) break;
      FCharPos = 1;
      paras = cell->Paras();
    }
    return;
  }
  if (ARootParas->Empty()) return;
  Integer charPos = FSavedCharPos;
  TKDNLogParaItem *item = nullptr;
  // The saved index may exceed a list that has since shrunk: index 7 with 5 items gives item 4 at
  // its end position.
  if (FSavedParaIndex < ARootParas->Count()) {
    item = ARootParas->GetItems(std::max<Integer>(FSavedParaIndex, 0));
  } else {
    item = ARootParas->GetItems(ARootParas->Count() - 1);
    charPos = item->EndOfParaPos();
  }
  // The paragraph is set first with a provisional 1, because the clamp below needs the end
  // position of the new paragraph.
  TKDNLogPos::Assign(item, 1);
  FRowIndex = -1;
  if (FPara) FCharPos = std::clamp<Integer>(charPos, 1, std::max<Integer>(EndOfParaPos(), 1));
}

void TKDNCaretLogPhyPosition::UpdatePosRelative(Integer RelativePos) {
  const Integer b = BOLPos();
  if (b == 0) return;  // no row to measure from: the caret stays where it is
  const Integer e = EOLPlusPos();
  // The reverse of RelativePos: 3 in a row starting at 11 gives 13. In a last row 11..15 a value
  // of 10 gives 20, cut to 16, while 0 or less gives the row's start.
  Integer target = RelativePos + b - 1;
  target = target >= b ? std::min(target, e) : b;
  SetCharPos(target);
}

TKDNBitmap *TKDNCaretLogPhyPosition::Bitmap() {
  if (!FPara || !FPara->Runs()) return nullptr;
  TKDNCharRun *cr = FPara->Runs()->FindAbsolute(FCharPos, false);
  if (!cr) return nullptr;
  if (auto *pict = dynamic_cast<TKDNCharRunPicture *>(cr)) return pict->Bitmap();
  // A caret right before a picture can still be in the preceding run, so the run after it is
  // tried, and no further.
  const int next = cr->Index() + 1;
  if (next < FPara->Count())
    if (auto *pict = dynamic_cast<TKDNCharRunPicture *>(FPara->GetItems(next))) return pict->Bitmap();
  return nullptr;
}

}  // namespace kdn

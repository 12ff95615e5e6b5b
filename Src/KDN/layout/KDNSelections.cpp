/*
 * Turns an anchor and a caret into selected ranges, and applies formatting, lists, bookmarks, tab
 * stops, columns and table edits to them. DropAnchor fixes one end, the caret then moves, and
 * Update orders the two ends into the first selection, drops a last selection that is empty, and
 * lets CheckForCells decide whether whole table cells are selected. Other methods add ranges
 * directly, without the anchor. An empty list matters: tab stops, bookmarks and columns then work
 * at the caret. The cell state is split between FAnchorCell and the caret's own cell, so both have
 * to be reset together, as Clear does.
 */
#include "layout/KDNSelections.h"

#include <algorithm>

#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogPos.h"
#include "model/KDNLogTable.h"
#include "model/KDNRevision.h"
#include "rtl/SysUtils.h"

namespace kdn {

// The caret is only borrowed from the caller and has to outlive the use of this object; the anchor
// and the two temporary positions are owned here.
TKDNSelections::TKDNSelections(TKDNLogDocEditor *ADoc, TKDNCaretLogPhyPosition *ACaretPos)
    : FDoc(ADoc),
      FAnchor(std::make_unique<TKDNLogPos>()),
      FCaretPos(ACaretPos),
      FTempPos1(std::make_unique<TKDNLogPos>()),
      FTempPos2(std::make_unique<TKDNLogPos>()) {}

// The base class's Clear is named on purpose: this class's own Clear also writes to the caret,
// which is not owned here and may already be gone.
TKDNSelections::~TKDNSelections() {
  TKDNLogSelections::Clear();
}

// The new selection starts as an empty range at position 1 of the first paragraph; positions in a
// paragraph count from 1. Without a document or a first paragraph its ends stay unset.
TKDNLogSelection *TKDNSelections::Add() {
  TKDNLogSelection *LSel = TKDNLogSelections::Add();
  TKDNLogPara *LFirst = FDoc ? FDoc->FirstPara() : nullptr;
  if (LFirst) {
    LSel->FirstPos()->Assign(LFirst, 1);
    LSel->LastPos()->Assign(LFirst, 1);
  }
  return LSel;
}

// Covers whole items, from the start of the first index to the end of the second. If either index
// is out of range the selection is still added and returned, but with its ends unset.
TKDNLogSelection *TKDNSelections::Add(Integer AParaIndex1, Integer AParaIndex2) {
  TKDNLogSelection *LSel = TKDNLogSelections::Add();
  TKDNLogParas *LParas = FDoc->Paras();
  if (AParaIndex1 >= 0 && AParaIndex1 < LParas->Count() && AParaIndex2 >= 0 && AParaIndex2 < LParas->Count()) {
    LSel->FirstPos()->Assign(LParas->Items(AParaIndex1), 1);
    TKDNLogParaItem *LLast = LParas->Items(AParaIndex2);
    if (auto *LPara = dynamic_cast<TKDNLogPara *>(LLast)) {
      LSel->LastPos()->AssignEnd(LPara);
    } else {
      // An item that is not a paragraph, such as a table, has no AssignEnd to use here, so the
      // position is set at its start and then moved to the end.
      LSel->LastPos()->Assign(LLast, 1);
      LSel->LastPos()->MoveEndOfPara();
    }
  }
  return LSel;
}

TKDNLogSelection *TKDNSelections::AddBeginning() {
  TKDNLogSelection *LSel = Add();
  LSel->SetToBeginningOfDoc();
  return LSel;
}

TKDNLogSelection *TKDNSelections::AddEnd() {
  TKDNLogSelection *LSel = Add();
  LSel->SetToEndOfDoc();
  return LSel;
}

// Goes straight to the base Add because both ends are overwritten with the caret; in a document
// without paragraphs they stay unset.
TKDNLogSelection *TKDNSelections::AddCaret() {
  TKDNLogSelection *LSel = TKDNLogSelections::Add();
  if (FDoc && !FDoc->Paras()->Empty()) {
    LSel->FirstPos()->Assign(FCaretPos);
    LSel->LastPos()->Assign(FCaretPos);
  }
  return LSel;
}

// Call this before moving the caret to extend a selection: Normalize and Update read the range
// from the anchor set here to the caret's place at that later time.
void TKDNSelections::DropAnchor() {
  FAnchor->Assign(FCaretPos);
  FStatus = assUpdating;
}

// Collapses the first selection to the caret and creates it if there is none. The anchor is not
// moved, so a later Normalize would still measure from its old place.
void TKDNSelections::SetToCaret() {
  if (Count() == 0) Add();
  First()->FirstPos()->Assign(FCaretPos);
  First()->LastPos()->Assign(FCaretPos);
  FStatus = assUpdating;
}

// With no selection the temporary positions keep what an earlier call stored.
void TKDNSelections::CopyToTemp() {
  if (Count() == 0) return;
  FTempPos1->Assign(First()->FirstPos());
  FTempPos2->Assign(First()->LastPos());
}

// Rewrites only the first selection, so that FirstPos never lies after LastPos. Anchor and caret
// themselves are not swapped, which lets the caret cross the anchor and come back.
void TKDNSelections::Normalize() {
  if (Count() == 0) Add();
  TKDNLogSelection *LSel = First();
  // A negative result is taken to mean that the caret stands before the anchor, so the caret
  // becomes the first end.
  if (FAnchor->Assigned() && FCaretPos->Assigned() && FAnchor->Compare(FCaretPos) < 0) {
    LSel->FirstPos()->Assign(FCaretPos);
    LSel->LastPos()->Assign(FAnchor.get());
  } else {
    LSel->FirstPos()->Assign(FAnchor.get());
    LSel->LastPos()->Assign(FCaretPos);
  }
}

void TKDNSelections::Update() {
  Normalize();
  // Dropping the empty range brings Count() to 0 when it was the only one, and that is how the
  // other methods recognise a bare caret.
  if (Count() > 0 && Last()->IsEmpty()) Delete(Count() - 1);
  if (FAnchor->Para()) CheckForCells();
}

// Selects the range the revision iterator stands on; ACaretLast chooses the end that gets the
// caret, and the anchor takes the other. If the range lacks either paragraph, nothing changes.
void TKDNSelections::UpdateFromRevision(bool ACaretLast) {
  TKDNRevision *LRevision = FDoc ? FDoc->Revision() : nullptr;
  TKDNRevisionRange *LRange = LRevision ? LRevision->IterRange() : nullptr;
  if (!LRange || !LRange->Para1() || !LRange->Para2()) return;
  // This has to come before the anchor is set, because Clear empties the anchor too.
  if (Count() != 1) {
    Clear();
    Add();
  }
  TKDNLogPos LFirst, LLast;
  // The range's own ends: a paragraph mark's change ends past the paragraph's last run.
  LRange->CopyFirstTo(&LFirst);
  LRange->CopyLastTo(&LLast);
  FAnchor->Assign(ACaretLast ? &LFirst : &LLast);
  // A caret with no paragraph is first placed in one, so that MoveToPos starts from a set
  // position.
  if (!FCaretPos->Para()) FCaretPos->Reset(LFirst.Para());
  FCaretPos->MoveToPos(ACaretLast ? &LLast : &LFirst);
  FStatus = assUpdating;
  // Normalize is called rather than Update, so an empty range is kept as a selection here.
  Normalize();
  if (FAnchor->Para()) CheckForCells();
}

// ---------------------------------------------------------------------------------------------
// Table cells
// ---------------------------------------------------------------------------------------------

namespace {

// Stands for the last row of a table of any length. CellAt clamps it: in a table of 4 rows it
// gives row 3.
constexpr Integer KSelLastRow = 2147483647;

TKDNTable *TableOfCell(TKDNTableCell *ACell) {
  return ACell && ACell->Row() ? ACell->Row()->Table() : nullptr;
}

// A missing cell or row gives 0, which callers cannot tell from the first row.
Integer RowOf(TKDNTableCell *ACell) {
  return ACell && ACell->Row() ? ACell->Row()->Index() : 0;
}

// The cell of a table's row, pulled into the table's rows and the row's cells.
TKDNTableCell *CellAt(TKDNTable *ATable, Integer ACol, Integer ARow) {
  if (!ATable || ATable->Count() == 0) return nullptr;
  TKDNTableRow *LRow = ATable->GetRows(std::clamp<Integer>(ARow, 0, ATable->Count() - 1));
  if (!LRow || LRow->Count() == 0) return nullptr;
  // The column is clamped against this row's own cell count, since rows may differ in length:
  // column 5 in a row of 3 cells gives cell 2.
  return LRow->GetCells(std::clamp<Integer>(ACol, 0, LRow->Count() - 1));
}

}  // namespace

TKDNTableCell *TKDNSelections::CaretCell() const {
  TKDNLogPara *LPara = FCaretPos ? FCaretPos->Para() : nullptr;
  return LPara ? LPara->Cell() : nullptr;
}

// Adds one selection for each matching link in the body's top-level paragraphs; tables among the
// body's items are passed over. An empty address matches every link. Selections already present
// are kept.
void TKDNSelections::FindHyperlinks(const String &AAddress) {
  TKDNLogParas *LBody = FDoc->Paras();
  for (int i = 0; i < LBody->Count(); ++i) {
    auto *LPara = dynamic_cast<TKDNLogPara *>(LBody->Items(i));
    if (!LPara) continue;
    TKDNCharRuns *LRuns = LPara->Runs();
    auto LLinkOf = [LRuns](int AIndex) -> TKDNHyperlink * {
      auto *LRun = dynamic_cast<TKDNCharRunHyperlink *>(LRuns->GetItems(AIndex));
      return LRun ? LRun->FHyperlink : nullptr;
    };
    for (int j = 0; j < LRuns->Count();) {
      TKDNHyperlink *LLink = LLinkOf(j);
      if (!LLink) {
        ++j;
        continue;
      }
      // A link may be spread over several runs that share one hyperlink object. If runs 2 to 4
      // share it, j is 2 and k stops at 4, which gives one selection, and the search goes on at
      // run 5.
      int k = j;
      while (k + 1 < LRuns->Count() && LLinkOf(k + 1) == LLink) ++k;
      if (AAddress.empty() || LLink->Address() == AAddress) {
        TKDNLogSelection *LSel = TKDNLogSelections::Add();
        LSel->FirstPos()->Assign(LPara, LRuns->GetItems(j));
        LSel->LastPos()->AssignEnd(LPara, LRuns->GetItems(k));
      }
      j = k + 1;
    }
  }
}

// Brings the tables' selected rows and cells in line with where anchor and caret stand. Compare
// fills LData with their relation, which picks the case, while its result only tells their order.
// Giving the caret a cell switches cell mode on, as GetCellMode reads it.
void TKDNSelections::CheckForCells() {
  if (!FAnchor->Para() || !FCaretPos->Para()) return;
  TKDNPosCompareData LData;
  const Integer LCmp = FAnchor->Compare(FCaretPos, &LData);
  auto LLeaveCellMode = [&] {
    FAnchorCell = nullptr;
    FCaretPos->SetCell(nullptr);
  };
  switch (LData.CompareRes) {
    case apcrParaInSameParas: {
      TKDNLogPara *LA = FAnchor->Para();
      TKDNLogPara *LC = FCaretPos->Para();
      if (LA->Paras() == LC->Paras() && LA->Paras()) {
        const int LFrom = std::min(LA->Index(), LC->Index());
        const int LTo = std::max(LA->Index(), LC->Index());
        // Both ends are in the same list of items, so a table between them lies wholly inside the
        // range and is selected whole.
        for (int i = LFrom; i <= LTo; ++i)
          if (auto *LTable = dynamic_cast<TKDNTable *>(LA->Paras()->Items(i))) LTable->Select(true);
      }
      LLeaveCellMode();
      break;
    }
    case apcrRootParasAndTable:
      // Runs only while FAnchorCell is unset, so the cell chosen on entering the table is not
      // replaced on each further update. The anchor is outside the table, so its first cell stands
      // in for it.
      if (!FAnchorCell && LData.Cell1) {
        FCaretPos->SetCell(LData.Cell1);
        FAnchorCell = CellAt(TableOfCell(LData.Cell1), 0, 0);
        if (TKDNTable *LTable = TableOfCell(LData.Cell1)) LTable->Select(0, RowOf(LData.Cell1));
      }
      break;
    case apcrTableAndRootPara:
      if (!FAnchorCell && LData.Cell1) {
        FCaretPos->SetCell(LData.Cell1);
        FAnchorCell = LData.Cell1;
        // The rows run from the anchor's row towards the side the caret left by. With the anchor
        // in row 2, a caret before the table gives rows 2 to 0, and one after it gives row 2 to
        // the last.
        if (TKDNTable *LTable = TableOfCell(FAnchorCell))
          LTable->Select(RowOf(FAnchorCell), LCmp <= 0 ? 0 : KSelLastRow);
      }
      break;
    case apcrCellAndParaInSameCell:
      if (TKDNTable *LTable = TableOfCell(LData.Cell2)) {
        // The order of the two items decides which part of the table is taken: from its top down
        // to the cell's row, or from that row to its end.
        const bool LBefore = LData.ParaItem1 && LData.ParaItem2 && LData.ParaItem1->Index() < LData.ParaItem2->Index();
        if (LBefore)
          LTable->Select(0, RowOf(LData.Cell2));
        else
          LTable->Select(RowOf(LData.Cell2), KSelLastRow);
      }
      LLeaveCellMode();
      break;
    case apcrParaAndCellInSameCell:
      if (TKDNTable *LTable = TableOfCell(LData.Cell2)) LTable->Select(0, RowOf(LData.Cell2));
      // Cell mode goes on for the caret alone; with no anchor cell, a later move between different
      // cells picks its own.
      FCaretPos->SetCell(LData.Cell2);
      FAnchorCell = nullptr;
      break;
    case apcrDifferentCells:
      // The anchor's corner is fixed at the first crossing between cells. After that only the
      // caret's cell changes the rectangle, so it can shrink as well as grow.
      if (!FAnchorCell) {
        FCaretPos->SetCell(LData.Cell1);
        FAnchorCell = LData.Cell2;
      }
      if (TKDNTable *LTable = TableOfCell(FAnchorCell); LTable && FCaretPos->Cell())
        LTable->Select(FAnchorCell->Index(), RowOf(FAnchorCell), FCaretPos->Cell()->Index(), RowOf(FCaretPos->Cell()));
      break;
    case apcrDifferentTables: {
      auto *LTable1 = dynamic_cast<TKDNTable *>(LData.ParaItem1);
      auto *LTable2 = dynamic_cast<TKDNTable *>(LData.ParaItem2);
      // Cell1 is the caret's side and Cell2 the anchor's. With the caret first, its table is taken
      // from its row to the end and the anchor's table from its row back to the top; otherwise the
      // two directions swap.
      if (LCmp <= 0) {
        if (LTable2) LTable2->Select(RowOf(LData.Cell2), 0);
        if (LTable1) LTable1->Select(RowOf(LData.Cell1), KSelLastRow);
      } else {
        if (LTable2) LTable2->Select(RowOf(LData.Cell2), KSelLastRow);
        if (LTable1) LTable1->Select(RowOf(LData.Cell1), 0);
      }
      LLeaveCellMode();
      break;
    }
  }
}

// Puts anchor and caret at the start of the two corner cells and leaves the marking of the
// rectangle to Update. Indexes past the table are clamped by CellAt; a corner cell without
// paragraphs makes the call do nothing.
void TKDNSelections::TableSelect(TKDNTable *ATable, Integer ACol1, Integer ARow1, Integer ACol2, Integer ARow2) {
  TKDNTableCell *LCell1 = CellAt(ATable, ACol1, ARow1);
  TKDNTableCell *LCell2 = CellAt(ATable, ACol2, ARow2);
  if (!LCell1 || !LCell2 || !LCell1->Paras()->First() || !LCell2->Paras()->First()) return;
  FAnchor->Assign(LCell1->Paras()->First(), 1);
  TKDNLogPos LTarget;
  LTarget.Assign(LCell2->Paras()->First(), 1);
  if (!FCaretPos->Para()) FCaretPos->Reset(LTarget.Para());
  FCaretPos->MoveToPos(&LTarget);
  FStatus = assUpdating;
  Update();
}

void TKDNSelections::TableSelect(Integer ACol1, Integer ARow1, Integer ACol2, Integer ARow2) {
  if (TKDNTable *LTable = TableOfCell(CaretCell())) TableSelect(LTable, ACol1, ARow1, ACol2, ARow2);
}

// ATableN counts from 0 over the tables directly in the body, so 1 finds the second one; a table
// nested in a cell is not counted. Both corners are the first cell.
bool TKDNSelections::TableSelect(Integer ATableN) {
  TKDNLogParas *LBody = FDoc->Paras();
  Integer LN = 0;
  for (int i = 0; i < LBody->Count(); ++i) {
    auto *LTable = dynamic_cast<TKDNTable *>(LBody->Items(i));
    if (!LTable) continue;
    if (LN++ != ATableN) continue;
    TableSelect(LTable, 0, 0, 0, 0);
    return true;
  }
  return false;
}

// Also ends cell mode and forgets the anchor, but leaves the caret where it stands. Code that
// needs the anchor afterwards has to set it again.
void TKDNSelections::Clear() {
  TKDNLogSelections::Clear();
  FAnchor->Clear();
  FStatus = assNone;
  FAnchorCell = nullptr;
  if (FCaretPos) FCaretPos->SetCell(nullptr);
}

void TKDNSelections::ClearEmpty() {
  // Goes backwards so that a deletion does not shift the selections still to be checked.
  for (Integer i = Count() - 1; i >= 0; --i)
    if (Items(i)->IsEmpty()) Delete(i);
}

// The range is set directly and the anchor stays cleared, so it does not follow from anchor and
// caret: calling Normalize afterwards would replace it. Without paragraphs the list is left empty.
void TKDNSelections::SelectAll() {
  Clear();
  TKDNLogPara *LFirst = FDoc->FirstPara();
  TKDNLogPara *LLast = FDoc->LastPara();
  if (!LFirst || !LLast) return;
  TKDNLogSelection *LSel = TKDNLogSelections::Add();
  LSel->FirstPos()->Assign(LFirst, 1);
  LSel->LastPos()->AssignEnd(LLast);
  // The caret stays at the end of the first paragraph, as front ends expect after select-all.
  TKDNLogPos LStart;
  LStart.Assign(LFirst, 1);
  FCaretPos->MoveToPos(&LStart);
  FCaretPos->MoveEndOfPara();
}

// The word is searched in a scratch selection, so the existing selections survive when no word is
// found.
bool TKDNSelections::SelectWordAtCaret(bool AInsideWord) {
  TKDNLogSelection LScratch;
  LScratch.FirstPos()->Assign(FCaretPos);
  LScratch.LastPos()->Assign(FCaretPos);
  if (!LScratch.SelectWordAtFirstPos(AInsideWord)) return false;
  Clear();
  TKDNLogSelections::Add(&LScratch);
  return true;
}

// Selects each tagged stretch with its tags; both tags have to be in the same paragraph. In
// "a[b]c" the tags are found at 2 and 4, the selection runs from 2 up to 5, and the search goes on
// from 5. Existing selections are kept.
void TKDNSelections::SelectBetweenTags(const String &AStartTag, const String &AEndTag) {
  // Each turn of the inner loop moves on by a tag's length, so an empty tag could keep it from
  // advancing.
  if (AStartTag.empty() || AEndTag.empty()) return;
  for (TKDNLogPara *LPara = FDoc->FirstPara(); LPara; LPara = LPara->Next()) {
    const String LText = LPara->PlainText();
    Integer LFrom = 1;
    for (;;) {
      const Integer LStart = Pos(AStartTag, LText, LFrom);
      if (LStart == 0) break;
      const Integer LEnd = Pos(AEndTag, LText, LStart + Integer(AStartTag.length()));
      if (LEnd == 0) {
        LFrom = LStart + Integer(AStartTag.length());
        continue;
      }
      TKDNLogSelections::Add(LPara, LStart, LPara, LEnd + Integer(AEndTag.length()));
      LFrom = LEnd + Integer(AEndTag.length());
    }
  }
}

// Looks at the first selection only, and answers false when there is none.
bool TKDNSelections::IsEmpty() const {
  return Count() > 0 && First()->IsEmpty();
}

TKDNLogPos *TKDNSelections::GetFirstPos() const {
  return Count() > 0 ? First()->FirstPos() : nullptr;
}

// The last end of the first selection, not of the last one, so it pairs with GetFirstPos.
TKDNLogPos *TKDNSelections::GetLastPos() const {
  return Count() > 0 ? First()->LastPos() : nullptr;
}

bool TKDNSelections::GetCellMode() const {
  return FCaretPos && FCaretPos->Cell() != nullptr;
}

// Answers -1 as soon as any selection exists; otherwise it gives the column count of the caret's
// section, and 1 where there is no section or its column list is empty.
Integer TKDNSelections::GetColumns() const {
  if (Count() > 0) return -1;
  TKDNLogPara *LPara = FCaretPos->Para();
  TKDNSEP *LSEP = LPara ? LPara->FindPrevSEP() : nullptr;
  if (!LSEP) return 1;
  return std::max<Integer>(1, LSEP->FCols->Count());
}

void TKDNSelections::Format() {
  Format(FDoc->TempCHPX());
}

void TKDNSelections::Format(TKDNCHPX *ACHPX) {
  for (Integer i = 0; i < Count(); ++i) Items(i)->Format(ACHPX);
}

void TKDNSelections::MakeBullet(TKDNBulletListStyle ABulletStyle) {
  for (Integer i = 0; i < Count(); ++i) Items(i)->MakeBullet(ABulletStyle);
}

void TKDNSelections::MakeNumbering(TKDNNumberingStyleType ANumberingStyle) {
  for (Integer i = 0; i < Count(); ++i) Items(i)->MakeNumbering(ANumberingStyle);
}

void TKDNSelections::MakeMultilevelList(TKDNMultilevelListStyle AMultilevelStyle) {
  for (Integer i = 0; i < Count(); ++i) Items(i)->MakeMultilevelList(AMultilevelStyle, 0);
}

void TKDNSelections::ChangeMultilevelListLevel(Integer ALevel) {
  for (Integer i = 0; i < Count(); ++i) Items(i)->ChangeMultilevelListLevel(ALevel);
}

void TKDNSelections::IncMultilevelListLevel() {
  for (Integer i = 0; i < Count(); ++i) Items(i)->IncMultilevelListLevel();
}

void TKDNSelections::DecMultilevelListLevel() {
  for (Integer i = 0; i < Count(); ++i) Items(i)->DecMultilevelListLevel();
}

void TKDNSelections::RemoveBulletNumbering() {
  for (Integer i = 0; i < Count(); ++i) Items(i)->RemoveBulletNumbering();
}

void TKDNSelections::MergeCells() {
  for (Integer i = 0; i < Count(); ++i) Items(i)->MergeCells();
}

// One selection that is not a rectangle of cells is enough to refuse all of them.
bool TKDNSelections::CanMergeCells() const {
  if (Count() == 0) return false;
  for (Integer i = 0; i < Count(); ++i)
    if (!Items(i)->IsRectCells()) return false;
  return true;
}

// Marks the caret's position if nothing is selected, otherwise the last selection. A range within
// one paragraph is inserted by that paragraph, a longer one by the selection itself.
TKDNBookmark *TKDNSelections::MakeBookmark(const String &AName) {
  if (Count() == 0) {
    TKDNLogPara *LPara = FCaretPos->Para();
    return LPara ? LPara->InsertBookmark(FCaretPos->CharPos(), AName) : nullptr;
  }
  TKDNLogSelection *LSel = Last();
  TKDNLogPara *LPara = LSel->FirstPos()->Para();
  if (!LPara) return nullptr;
  if (LSel->SamePara()) return LPara->InsertBookmark(LSel->FirstPos()->CharPos(), LSel->LastPos()->CharPos(), AName);
  return LSel->MakeBookmark(AName);
}

// The selections serve only as working storage here: those present before are lost, and none
// remain afterwards.
void TKDNSelections::MakeBookmarksFromTags(const String &AStartTag, const String &AEndTag, const String &APrefix) {
  Clear();
  SelectBetweenTags(AStartTag, AEndTag);
  TKDNBookmarks *LMarks = FDoc->Bookmarks();
  for (Integer i = 0; i < Count(); ++i) {
    TKDNLogSelection *LSel = Items(i);
    const String LText = LSel->PlainText();
    // Cuts both tags off the selected text. For "[[Total]]" with tags of 2 characters it copies 9
    // - 2 - 2 = 5 characters from position 3, giving "Total".
    const String LInner = Copy(LText, Integer(AStartTag.length()) + 1,
                               Integer(LText.length()) - Integer(AStartTag.length()) - Integer(AEndTag.length()));
    String LName = APrefix + LInner;
    // A taken name gets a number; the number counts up until the name is free.
    for (Integer n = i + 1; LMarks && LMarks->Find(LName); ++n) LName = APrefix + LInner + IntToStr(n);
    LSel->FirstPos()->Para()->InsertBookmark(LSel->FirstPos()->CharPos(), LSel->LastPos()->CharPos(), LName);
  }
  Clear();
}

namespace {

// Calls AProc for every paragraph from the selection's first to its last top-level item; tables are
// skipped. AProc answers false to stop.
template <typename F>
void ForEachSelectedPara(TKDNLogSelection *ASel, F &&AProc) {
  TKDNLogPara *LFirst = ASel->FirstPos()->Para();
  TKDNLogPara *LLast = ASel->LastPos()->Para();
  // The last paragraph is handled before the loop stops, so a range within one paragraph is
  // visited once. If the last paragraph does not follow the first, the walk ends only where Next
  // runs out.
  for (TKDNLogPara *LPara = LFirst; LPara; LPara = LPara->Next()) {
    if (!AProc(LPara)) return;
    if (LPara == LLast) return;
  }
}

}  // namespace

// Reduces ATabs to the stops shared by the selected paragraphs, compared by position alone.
// Starting from 36, 72 and 108, a paragraph with 72, 108 and 144 leaves 72 and 108.
void TKDNSelections::GetEqualTabStops(TKDNTabStops *ATabs) {
  if (!ATabs) return;
  if (Count() == 0) {
    TKDNLogPara *LPara = FCaretPos->Para();
    if (LPara && LPara->TabStops()) ATabs->Assign(LPara->TabStops());
    return;
  }
  TKDNLogSelection *LFirst = First();
  if (LFirst->Valid() && LFirst->FirstPos()->Para()->TabStops()) ATabs->Assign(LFirst->FirstPos()->Para()->TabStops());
  for (Integer i = 0; i < Count(); ++i) {
    ForEachSelectedPara(Items(i), [&](TKDNLogPara *LPara) {
      TKDNTabStops *LOwn = LPara->TabStops();
      if (!LOwn) return false;
      for (int t = ATabs->Count() - 1; t >= 0; --t)
        if (LOwn->Find(ATabs->GetItems(t)->FPosition) < 0) ATabs->Delete(t);
      return true;
    });
  }
}

// Replaces the whole set of stops in each paragraph rather than adding to it.
void TKDNSelections::SetTabStops(TKDNTabStops *ATabs) {
  if (!ATabs) return;
  auto LSet = [&](TKDNLogPara *LPara) {
    if (!LPara->TabStops()) LPara->AddTabStops();
    LPara->TabStops()->Assign(ATabs);
    return true;
  };
  if (Count() == 0) {
    if (FCaretPos->Para()) LSet(FCaretPos->Para());
  } else {
    for (Integer i = 0; i < Count(); ++i) ForEachSelectedPara(Items(i), LSet);
  }
  FDoc->SetDirty(true);
}

// Applies to the section around the caret, to whole selected paragraphs, or to a part of the text
// that is first split off. More than one selection is ignored, and the count is held within 1 to
// 45.
void TKDNSelections::SetColumns(Integer ACount) {
  ACount = std::clamp<Integer>(ACount, 1, 45);
  if (Count() > 1) return;
  TKDNLogSelection *LSel = (Count() == 1 && !First()->IsEmpty()) ? First() : nullptr;
  TKDNSEP *LSEP = nullptr;
  TKDNSEP *LMaster = FDoc->SEP();
  // With no selection, or one that begins and ends at paragraph borders, nothing needs splitting
  // and an existing section can be reused.
  if (!LSel || (LSel->FirstPos()->CPIsAtBOP() && LSel->LastPos()->CPIsAtEOP())) {
    TKDNLogPara *LCaretPara = LSel ? LSel->FirstPos()->Para() : FCaretPos->Para();
    if (!LCaretPara) return;
    LSEP = LCaretPara->FindPrevSEP();
    if (LSEP) {
      TKDNLogPara *LNext = LCaretPara->Next();
      if (!LNext || !LNext->FindNextSEP()) LSEP->FType = astUndefined;
    } else {
      TKDNLogPara *LFirst = FDoc->FirstPara();
      if (!LFirst) return;
      // No section was found from here, so one is put on the document's first paragraph with the
      // document's own settings.
      LSEP = LFirst->AddSEP(LMaster, nullptr, astUndefined);
      if (LMaster) LSEP->Assign(LMaster);
      LSEP->FType = astUndefined;
    }
    if (LSel) {
      TKDNLogPara *LAfter = LSel->LastPos()->Para()->Next();
      if (LAfter) {
        LSEP->FType = astContinous;
        // The paragraph after the selection gets a section of its own, so that the new columns end
        // with the selection; one it already has is kept.
        if (!LAfter->SEP()) LAfter->AddSEP(LMaster, nullptr, astUndefined);
      }
    }
  } else {
    // After the split the selected text fills paragraphs of its own, so the section change does
    // not reach the text around it.
    LSel->SplitParas();
    TKDNLogPara *LFirst = LSel->FirstPos()->Para();
    if (ACount == 1 && (!LFirst->SEP() || LFirst->SEP()->FCols->Count() == 1)) return;
    // Sections inside the range are removed first; otherwise they would cut the new section short.
    ForEachSelectedPara(LSel, [](TKDNLogPara *LPara) {
      LPara->ClearSEP();
      return true;
    });
    LSEP = LFirst->AddSEP(LMaster, nullptr, astContinous);
    TKDNLogPara *LAfter = LSel->LastPos()->Para()->Next();
    if (LAfter && !LAfter->SEP()) LAfter->AddSEP(LMaster, nullptr, astContinous);
    FCaretPos->MoveToPos(LSel->FirstPos());
  }
  // A single column is stored as a cleared column list, which fits GetColumns never answering less
  // than 1 for a section.
  if (ACount == 1)
    LSEP->ClearCols();
  else
    LSEP->AddCols(ACount, 35.4);
  FDoc->SetDirty(true);
}

// Needs a section that the caret's paragraph can find before it; without one nothing changes.
void TKDNSelections::InsertSectionBreak() {
  TKDNLogPara *LPara = FCaretPos->Para();
  TKDNSEP *LSEP = LPara ? LPara->FindPrevSEP() : nullptr;
  if (!LSEP) return;
  if (LSEP->FType != astContinous) LSEP->FType = astContinous;
  // Through SetDirty so that a sub-document's change reaches its parent.
  FDoc->SetDirty(true);
}

// ---------------------------------------------------------------------------------------------
// Table editing
// ---------------------------------------------------------------------------------------------

void TKDNSelections::TableInsertCol(TKDNTableCell *ACell, bool ALeft) {
  if (TKDNTable *LTable = TableOfCell(ACell)) LTable->InsertCol(ACell, ALeft);
}

// Works on the caret's cell, unlike the overload that takes a cell and leaves caret and selection
// alone.
void TKDNSelections::TableInsertCol(bool ALeft) {
  TKDNTableCell *LCell = CaretCell();
  TKDNTable *LTable = TableOfCell(LCell);
  if (!LTable) return;
  LTable->InsertCol(LCell, ALeft);
  // The caret goes into the new column, which is selected whole.
  if (ALeft)
    FCaretPos->MoveCellPrev();
  else
    FCaretPos->MoveCellNext();
  // The step may have taken the caret out of the table, so the column is selected only if it is
  // still inside.
  if (TKDNTableCell *LNew = CaretCell(); LNew && TableOfCell(LNew) == LTable)
    TableSelect(LTable, LNew->Index(), 0, LNew->Index(), KSelLastRow);
}

void TKDNSelections::TableInsertRow(TKDNTableCell *ACell, bool AAbove) {
  if (TKDNTable *LTable = TableOfCell(ACell)) LTable->InsertRow(ACell, AAbove);
}

void TKDNSelections::TableInsertRow(bool AAbove) {
  TableInsertRow(CaretCell(), AAbove);
}

void TKDNSelections::TableDeleteCol(TKDNTableCell *ACell, bool AKeepTblSize) {
  if (TKDNTable *LTable = TableOfCell(ACell)) LTable->DeleteCol(ACell, AKeepTblSize);
}

void TKDNSelections::TableDeleteCol(bool AKeepTblSize) {
  TKDNTableCell *LCell = CaretCell();
  TKDNTable *LTable = TableOfCell(LCell);
  if (!LTable) return;
  // Column and row are read now because the cell may no longer exist after the deletion.
  const Integer LCol = LCell->Index();
  const Integer LRow = RowOf(LCell);
  // The caret leaves the cell before it goes.
  if (LCell->Row()->Count() > 1) {
    // From the last column the caret steps back, otherwise forward. When column 1 of 3 is deleted
    // it waits in column 2, and MoveCell later puts it in the new column 1, the same cell.
    if (LCol == LCell->Row()->Count() - 1)
      FCaretPos->MoveCellPrev();
    else
      FCaretPos->MoveCellNext();
  }
  // A one-cell row leaves nowhere to go: the caret is put back by row and column afterwards.
  if (FCaretPos->Para() && FCaretPos->Para()->Cell() == LCell) FCaretPos->Clear();
  LTable->DeleteCol(LCell, AKeepTblSize);
  // Comes after the deletion so that neither the anchor nor FAnchorCell goes on pointing into the
  // removed column.
  Clear();
  FCaretPos->MoveCell(LTable, LCol, LRow);
}

void TKDNSelections::TableDeleteRow(TKDNTableCell *ACell) {
  if (TKDNTable *LTable = TableOfCell(ACell)) LTable->DeleteRow(ACell);
}

// Deletes every row from the anchor's to the caret's when both are in the same table, and only the
// caret's row otherwise.
void TKDNSelections::TableDeleteRow() {
  TKDNTableCell *LCell = CaretCell();
  TKDNTable *LTable = TableOfCell(LCell);
  if (!LTable) return;
  const Integer LCol = LCell->Index();
  const Integer LRow = RowOf(LCell);
  // The anchor's cell is taken before anything is deleted, since its row may be among those that
  // go.
  TKDNTableCell *LAnchorCell = FAnchor->Para() ? FAnchor->Para()->Cell() : nullptr;
  // The caret may stand in a row that goes: it is put back by row and column afterwards.
  FCaretPos->Clear();
  if (LAnchorCell && TableOfCell(LAnchorCell) == LTable) {
    const Integer LFrom = std::min(RowOf(LAnchorCell), LRow);
    const Integer LTo = std::max(RowOf(LAnchorCell), LRow);
    // Works from the bottom up, because a deletion moves the rows below it: for rows 1 to 3 it
    // deletes 3, 2, 1, and each index still names the row meant.
    for (Integer r = LTo; r >= LFrom; --r) LTable->DeleteRow(r);
  } else {
    LTable->DeleteRow(LRow);
  }
  Clear();
  FCaretPos->MoveCell(LTable, LCol, LRow);
}

void TKDNSelections::TableColWidth(Integer ACol, double AWidth) {
  if (TKDNTable *LTable = TableOfCell(CaretCell())) LTable->SetColWidth(ACol, AWidth);
}

void TKDNSelections::TableRowHeight(Integer ARow, double AHeight) {
  TKDNTable *LTable = TableOfCell(CaretCell());
  // Here a row index outside the table is ignored rather than clamped as in CellAt.
  if (LTable && ARow >= 0 && ARow < LTable->Count()) LTable->GetRows(ARow)->FAHeight = AHeight;
}

}  // namespace kdn

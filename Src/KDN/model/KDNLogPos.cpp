#include "model/KDNLogPos.h"

#include <algorithm>

#include "foundation/KDNDefs.h"
#include "foundation/KDNUtils.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParaItem.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/Exception.h"

namespace kdn {

namespace {

// The end position of a paragraph as a place to stand: a paragraph whose runs were all deleted
// (before the list validates it again) still has position 1.
Integer LastPosOf(TKDNLogPara *APara) {
  return std::max<Integer>(APara->EndOfParaPos(), 1);
}

bool IsWordChar(TKDNLogPara *APara, Integer ACP) {
  return CharacterType(APara->CharAtPos(ACP)) == actAny;
}

// The first paragraph an item stands for: the item itself, or the first paragraph of a table
// (descending into tables nested at the start of its first cell).
TKDNLogPara *FirstParaOf(TKDNLogParaItem *AItem) {
  if (AItem == nullptr) return nullptr;
  if (AItem->Type_() == alptPara) return static_cast<TKDNLogPara *>(AItem);
  return static_cast<TKDNTable *>(AItem)->FirstPara();
}

TKDNLogPara *LastParaOf(TKDNLogParaItem *AItem) {
  if (AItem == nullptr) return nullptr;
  if (AItem->Type_() == alptPara) return static_cast<TKDNLogPara *>(AItem);
  return static_cast<TKDNTable *>(AItem)->LastPara();
}

Integer TableLevel(TKDNTableCell *ACell) {
  return ACell == nullptr ? 0 : ACell->Table()->Level();
}

// The first marker of a permission range or of a complex field: where an editable range starts.
bool IsEditRangeStart(TKDNCharRun *ACR) {
  if (ACR->Type_() != acrtLinked) return false;
  auto *LR = static_cast<TKDNCharRunLinked *>(ACR);
  return LR->Position() == acrlpFirst && (LR->LinkedType() == acrltPermission || LR->LinkedType() == acrltComplexField);
}

// The item ADelta places after (before, when negative) an item in its list; nil past either end.
TKDNLogParaItem *Neighbour(const TKDNLogParaItem *AItem, int ADelta) {
  const TKDNIndexObjectList *LList = AItem->Paras();
  if (LList == nullptr) return nullptr;
  const int LIndex = AItem->Index() + ADelta;
  if (LIndex < 0 || LIndex >= LList->Count()) return nullptr;
  return static_cast<TKDNLogParaItem *>(LList->GetItems(LIndex));
}

TKDNCHP *MasterCHPOf(TKDNLogPara *APara) {
  return APara->Runs()->FRootData->FMasterCHP;
}

}  // namespace

// ---------------------------------------------------------------- virtual operations

void TKDNLogPos::SetCharPos(Integer ACP) {
  FCharPos = CheckedPos(FPara, ACP);
}

// A position given from outside: within the paragraph's text, by the paragraph's own check (a
// position past it made a selection that deleted the whole paragraph).
Integer TKDNLogPos::CheckedPos(TKDNLogPara *APara, Integer ACP) {
  if (APara) return APara->CheckedTextPos(ACP);
  if (ACP < 1) throw Exception(u"Invalid char pos");
  return ACP;
}

Integer TKDNLogPos::EndOfParaPos() {
  return FPara == nullptr ? 0 : FPara->EndOfParaPos();
}

void TKDNLogPos::MoveRelative(Integer AOffset) {
  FCharPos += AOffset;
}

void TKDNLogPos::MovePosNext() {
  FParaChanged = false;
  if (FPara == nullptr) return;
  const Integer LEnd = EndOfParaPos();
  if (FCharPos < LEnd) {
    FCharPos += FCharPos == 0 ? 2 : 1;
    if (FCharPos > LEnd) FCharPos = LEnd;
    return;
  }
  // At the end of the paragraph the container decides what follows, so that a table right after
  // a paragraph is entered at its first paragraph. Without a following paragraph the position
  // stays: the end of the document (or of a table that ends it) is not a place to leave.
  TKDNLogPara *LNext = FPara->Next();
  if (LNext == nullptr) return;
  FPara = LNext;
  FCharPos = 1;
  FParaChanged = true;
}

void TKDNLogPos::MovePosPrev() {
  FParaChanged = false;
  if (FPara == nullptr) return;
  if (FCharPos >= 2) {
    FCharPos--;
    return;
  }
  TKDNLogPara *LPrev;
  if (FPara->Cell() != nullptr) {
    LPrev = FPara->Prev();
  } else {
    LPrev = FPara->PrevInParas();
    // A table right before the paragraph is entered at its very end (its last cell), the mirror
    // of moving forward into it.
    TKDNLogParaItem *LItem = Neighbour(FPara, -1);
    if (LItem != nullptr && LItem->Type_() == alptTable) LPrev = LastParaOf(LItem);
  }
  if (LPrev == nullptr) return;
  FPara = LPrev;
  FCharPos = LastPosOf(LPrev);
  FParaChanged = true;
}

void TKDNLogPos::MoveEndOfPara() {
  FParaChanged = false;
  // A paragraph without runs (a new table cell's) has its one position at 1.
  if (FPara != nullptr) FCharPos = std::max<Integer>(1, EndOfParaPos());
}

void TKDNLogPos::MoveBeginningOfPara() {
  FParaChanged = false;
  FCharPos = 1;
}

void TKDNLogPos::MoveEndOfDoc() {
  FParaChanged = false;
  if (FPara == nullptr) return;
  TKDNLogPara *LLast = FPara->Last();
  if (LLast == nullptr) return;
  FParaChanged = LLast != FPara;
  FPara = LLast;
  FCharPos = LLast->Len() + 1;
}

void TKDNLogPos::MoveBeginningOfDoc() {
  FParaChanged = false;
  if (FPara == nullptr) return;
  TKDNLogPara *LFirst = FPara->First();
  if (LFirst == nullptr) return;
  FParaChanged = LFirst != FPara;
  FPara = LFirst;
  FCharPos = 1;
}

void TKDNLogPos::MoveParaNext() {
  FParaChanged = false;
  if (!Valid()) {
    Clear();
    return;
  }
  FPara = FPara->Next();
  FCharPos = 1;
  FParaChanged = true;
}

void TKDNLogPos::MoveParaPrev() {
  FParaChanged = false;
  if (!Valid()) return;
  TKDNLogPara *LPrev = FPara->Prev();
  if (LPrev == nullptr) return;
  FPara = LPrev;
  FCharPos = LastPosOf(LPrev);
  FParaChanged = true;
}

namespace {

TKDNTableCell *CellOf(TKDNLogPara *APara) {
  return APara == nullptr ? nullptr : APara->Cell();
}

// Puts the position at position 1 of a paragraph when there is one.
void GoTo(TKDNLogPos &APos, TKDNLogPara *APara) {
  if (APara != nullptr) APos.Assign(APara);
}

}  // namespace

void TKDNLogPos::MoveCellNext() {
  if (CellOf(FPara) == nullptr) return;
  GoTo(*this, FPara->Next());
}

void TKDNLogPos::MoveCellPrev() {
  if (CellOf(FPara) == nullptr) return;
  GoTo(*this, FPara->Prev());
}

void TKDNLogPos::MoveCellDown() {
  TKDNTableCell *LCell = CellOf(FPara);
  if (LCell == nullptr) return;
  if (TKDNTableCell *LDown = LCell->NextCellDown()) {
    GoTo(*this, LDown->FirstPara());
    return;
  }
  // Leaving the bottom of a table: the item after the table in its list (a following table is
  // entered at its first paragraph); when the table ends its cell, moving down goes on from the
  // enclosing cell, as if the move had started there.
  while (LCell != nullptr) {
    TKDNTable *LTable = LCell->Table();
    if (TKDNLogParaItem *LAfter = Neighbour(LTable, 1)) {
      GoTo(*this, FirstParaOf(LAfter));
      return;
    }
    TKDNTableCell *LParent = LCell->ParentCell();
    if (LParent == nullptr) return;  // the outermost table ends its list: stay
    if (TKDNTableCell *LDown = LParent->NextCellDown()) {
      GoTo(*this, LDown->FirstPara());
      return;
    }
    LCell = LParent;
  }
}

void TKDNLogPos::MoveCellUp() {
  TKDNTableCell *LCell = CellOf(FPara);
  if (LCell == nullptr) return;
  if (TKDNTableCell *LUp = LCell->NextCellUp())
    GoTo(*this, LUp->FirstPara());
  else
    GoTo(*this, FPara->PrevRow());
}

void TKDNLogPos::MoveCellLeft() {
  TKDNTableCell *LCell = CellOf(FPara);
  if (LCell == nullptr) return;
  if (TKDNTableCell *LLeft = LCell->NextCellLeft())
    GoTo(*this, LLeft->LastPara());
  else
    GoTo(*this, FPara->Prev());
}

void TKDNLogPos::MoveCellRight() {
  TKDNTableCell *LCell = CellOf(FPara);
  if (LCell == nullptr) return;
  if (TKDNTableCell *LRight = LCell->NextCellRight())
    GoTo(*this, LRight->FirstPara());
  else
    GoTo(*this, FPara->Next());
}

bool TKDNLogPos::MoveWordNext() {
  if (!Valid() || IsAtEndOfDoc()) return false;
  // Character moves forward stay in the paragraph: at its end the position stops on the pilcrow.
  const Integer LEnd = EndOfParaPos();
  FCharPos++;
  if (FCharPos <= LEnd && IsWordChar(FPara, FCharPos))
    while (FCharPos <= LEnd && IsWordChar(FPara, FCharPos)) FCharPos++;
  while (FCharPos <= LEnd && !IsWordChar(FPara, FCharPos)) FCharPos++;
  return Valid();
}

bool TKDNLogPos::MoveWordPrev() {
  if (!Valid() || IsAtBeginningOfDoc()) return false;
  const TKDNLogPos LSaved = *this;
  // One character back, into the previous paragraph's end when needed.
  auto LBack = [this]() -> bool {
    if (FCharPos > 1) {
      FCharPos--;
      return true;
    }
    TKDNLogPara *LPrev = FPara->Prev();
    if (LPrev == nullptr) return false;
    FPara = LPrev;
    FCharPos = LastPosOf(LPrev);
    return true;
  };
  if (!LBack()) {
    *this = LSaved;
    return false;
  }
  if (!IsWordChar(FPara, FCharPos))
    while (!IsWordChar(FPara, FCharPos) && !IsAtBeginningOfDoc())
      if (!LBack()) break;
  // A word never spans paragraphs: its first character is at most position 1.
  while (FCharPos > 1 && IsWordChar(FPara, FCharPos) && IsWordChar(FPara, FCharPos - 1)) FCharPos--;
  // Onto the word's first character, never past the paragraph's end (an empty paragraph's end is
  // its only position).
  if (!IsWordChar(FPara, FCharPos) && FCharPos < EndOfParaPos()) FCharPos++;
  return Valid();
}

bool TKDNLogPos::MoveWordEnd() {
  if (!Valid() || IsAtEndOfDoc() || !IsWordChar(FPara, FCharPos)) return false;
  const Integer LStart = FCharPos;
  const Integer LEnd = EndOfParaPos();
  while (FCharPos <= LEnd && IsWordChar(FPara, FCharPos)) FCharPos++;
  return FCharPos != LStart;
}

namespace {
// Whether the paragraph's mark carries a tracked change that is shown.
bool MarkChanged(const TKDNLogPara *APara) {
  const TKDNRevisionData *mark = APara ? APara->MarkRevision() : nullptr;
  return mark && mark->FEnabled;
}
}  // namespace

// A changed paragraph mark is a stop of its own, at the end of its paragraph's text.
bool TKDNLogPos::MoveRevisionNext() {
  if (!Valid()) return false;
  TKDNLogPara *LSavedPara = FPara;
  const Integer LSavedPos = FCharPos;
  TKDNCharRun *LCR = GetCharRun();
  while (LCR != nullptr) {
    TKDNLogPara *LPara = FPara;
    const bool LMoved = MoveCharRunNext(LCR);
    // Leaving a paragraph passes its mark, unless the position stood on it already.
    if ((!LMoved || FPara != LPara) && MarkChanged(LPara) &&
        !(LPara == LSavedPara && LSavedPos >= LPara->EndOfParaPos())) {
      FPara = LPara;
      FCharPos = std::max<Integer>(LPara->EndOfParaPos(), 1);
      return true;
    }
    if (!LMoved) break;
    if (LCR->HasEnabledRevision()) {
      FCharPos = LCR->StartPos();
      return true;
    }
  }
  FPara = LSavedPara;
  FCharPos = LSavedPos;
  return false;
}

bool TKDNLogPos::MoveRevisionPrev() {
  if (!Valid()) return false;
  TKDNLogPara *LSavedPara = FPara;
  const Integer LSavedPos = FCharPos;
  TKDNCharRun *LCR = GetCharRun();
  while (LCR != nullptr) {
    TKDNLogPara *LPara = FPara;
    if (!MoveCharRunPrev(LCR)) break;
    // Entering an earlier paragraph passes back over its mark.
    if (FPara != LPara && MarkChanged(FPara)) {
      FCharPos = std::max<Integer>(FPara->EndOfParaPos(), 1);
      return true;
    }
    // A change that ends right where the position stands is the one it is leaving.
    if (LCR->HasEnabledRevision() && !(FPara == LSavedPara && LCR->EndPos() == LSavedPos)) {
      FCharPos = LCR->EndPos();
      return true;
    }
  }
  FPara = LSavedPara;
  FCharPos = LSavedPos;
  return false;
}

bool TKDNLogPos::MoveRevisionBeginning() {
  if (!Valid()) return false;
  TKDNCharRun *LCR = GetCharRun();
  if (LCR == nullptr || LCR->Revision() == nullptr) return false;
  const int32_t LId = LCR->Revision()->FId;
  for (TKDNCharRun *LPrev = LCR->Prev();
       LPrev != nullptr && LPrev->Revision() != nullptr && LPrev->Revision()->FId == LId; LPrev = LPrev->Prev())
    LCR = LPrev;
  FCharPos = LCR->StartPos();
  return true;
}

bool TKDNLogPos::MoveRevisionEnd() {
  if (!Valid()) return false;
  TKDNCharRun *LCR = GetCharRun();
  if (LCR == nullptr || LCR->Revision() == nullptr) return false;
  const int32_t LId = LCR->Revision()->FId;
  for (TKDNCharRun *LNext = LCR->Next();
       LNext != nullptr && LNext->Revision() != nullptr && LNext->Revision()->FId == LId; LNext = LNext->Next())
    LCR = LNext;
  FCharPos = LCR->EndPos();
  return true;
}

bool TKDNLogPos::MoveEditNext() {
  if (!Valid()) return false;
  TKDNLogPara *LSavedPara = FPara;
  TKDNCharRun *LCR = GetCharRun();
  while (LCR != nullptr && MoveCharRunNext(LCR)) {
    if (IsEditRangeStart(LCR) || (LCR->Type_() == acrtText && !LCR->ReadOnly())) {
      FCharPos = LCR->StartPos();
      return true;
    }
  }
  FPara = LSavedPara;
  return false;
}

bool TKDNLogPos::MoveEditPrev() {
  if (!Valid()) return false;
  TKDNLogPara *LSavedPara = FPara;
  TKDNCharRun *LCR = GetCharRun();
  auto LFail = [&]() {
    FPara = LSavedPara;
    return false;
  };
  while (LCR != nullptr && LCR->Type_() == acrtText)
    if (!MoveCharRunPrev(LCR)) return LFail();
  while (LCR != nullptr && LCR->Type_() == acrtLinked)
    if (!MoveCharRunPrev(LCR)) return LFail();
  while (LCR != nullptr && !IsEditRangeStart(LCR))
    if (!MoveCharRunPrev(LCR)) return LFail();
  if (LCR == nullptr) return LFail();
  FCharPos = LCR->StartPos();
  return true;
}

// ---------------------------------------------------------------- setting

void TKDNLogPos::Clear() {
  FPara = nullptr;
  FCharPos = 1;
}

void TKDNLogPos::Invalidate() {
  Clear();
}

bool TKDNLogPos::Valid() {
  return FPara != nullptr && FCharPos >= 1 && FCharPos <= EndOfParaPos();
}

void TKDNLogPos::Assign(const TKDNLogPos *ALP) {
  FPara = ALP->FPara;
  FCharPos = ALP->FCharPos;
}

void TKDNLogPos::Assign(TKDNLogPara *APara) {
  FPara = APara;
  FCharPos = 1;
}

void TKDNLogPos::Assign(TKDNLogPara *APara, Integer ACP) {
  if (APara != nullptr && APara->Type_() == alptTable) throw Exception(u"Invalid para type");
  // Checked first: a refused position leaves this one as it was.
  const Integer cp = CheckedPos(APara, ACP);
  FPara = APara;
  SetCharPos(cp);
}

void TKDNLogPos::Assign(TKDNLogParaItem *AItem, Integer ACP) {
  if (AItem != nullptr && AItem->Type_() == alptTable) {
    FPara = FirstParaOf(AItem);
    SetCharPos(1);
    return;
  }
  auto *para = static_cast<TKDNLogPara *>(AItem);
  const Integer cp = CheckedPos(para, ACP);
  FPara = para;
  SetCharPos(cp);
}

void TKDNLogPos::Assign(TKDNTableCell *ACell) {
  FPara = ACell->FirstPara();
  FCharPos = 1;
}

void TKDNLogPos::Assign(TKDNBookmark *ABookmark) {
  auto *LSel = static_cast<TKDNFieldSelectionImpl *>(ABookmark->Selection());
  if (LSel == nullptr || LSel->FirstPara() == nullptr) {
    Clear();
    return;
  }
  FPara = LSel->FirstPara();
  FCharPos = LSel->FirstRun() != nullptr ? LSel->FirstRun()->StartPos() : 1;
}

void TKDNLogPos::Assign(TKDNLogPara *APara, TKDNCharRun *ACR) {
  FPara = APara;
  FCharPos = ACR != nullptr ? ACR->StartPos() : 1;
}

void TKDNLogPos::AssignEnd(TKDNLogPara *APara) {
  FPara = APara;
  FCharPos = LastPosOf(APara);
}

void TKDNLogPos::AssignEnd(TKDNLogPara *APara, TKDNCharRun *ACR) {
  FPara = APara;
  FCharPos = ACR != nullptr ? ACR->EndPos() : 1;
}

void TKDNLogPos::SetWithinLimits() {
  if (FPara == nullptr) return;
  if (FPara->Index() < 0) {
    TKDNLogPara *LFirst = FPara->First();
    if (LFirst == nullptr) {
      Clear();
      return;
    }
    FPara = LFirst;
  }
  if (FCharPos < 1) FCharPos = 1;
  // The container's last paragraph must not lie before the position. Ordering by the tree, not
  // by bare indexes: the last paragraph may lie in a table cell whose list numbers from 0 again.
  if (TKDNLogPara *LLast = FPara->Last(); LLast != nullptr && LLast != FPara) {
    TKDNLogPos LLastPos;
    LLastPos.Assign(LLast);
    if (Compare(&LLastPos) < 0) {
      FPara = LLast;
      FCharPos = EndOfParaPos();
      return;
    }
  }
  if (FCharPos > EndOfParaPos()) FCharPos = EndOfParaPos();
  // A paragraph without runs ends at 0; its one place is still position 1.
  if (FCharPos < 1) FCharPos = 1;
}

Integer TKDNLogPos::CharPosDec() const {
  return FCharPos > 1 ? FCharPos - 1 : FCharPos;
}

// ---------------------------------------------------------------- queries

bool TKDNLogPos::CPIsAtEOP() {
  return FPara != nullptr && FCharPos == EndOfParaPos();
}

bool TKDNLogPos::CPIsAtLastChar() {
  return FPara != nullptr && FCharPos == EndOfParaPos() - 1;
}

bool TKDNLogPos::CPIsAtPilcrow() {
  return FPara != nullptr && FCharPos == EndOfParaPos() + 1;
}

bool TKDNLogPos::IsAtBeginningOfDoc() {
  return FPara != nullptr && FPara->Cell() == nullptr && FCharPos == 1 && FPara->Index() == 0;
}

bool TKDNLogPos::IsAtBeginningOfParas() {
  return FPara != nullptr && FCharPos == 1 && FPara->Index() == 0;
}

bool TKDNLogPos::IsAtEndOfDoc() {
  return FPara != nullptr && FPara->Cell() == nullptr && IsAtEndOfParas();
}

bool TKDNLogPos::IsAtEndOfParas() {
  if (FPara == nullptr || FPara->Paras() == nullptr) return false;
  return Neighbour(FPara, 1) == nullptr && FCharPos == EndOfParaPos();
}

bool TKDNLogPos::SameCell(TKDNLogPos *ALP) {
  if (FPara == nullptr || ALP->FPara == nullptr) return false;
  TKDNTableCell *LCell = FPara->Cell();
  return LCell != nullptr && LCell == ALP->FPara->Cell();
}

bool TKDNLogPos::SameTable(TKDNLogPos *ALP) {
  if (FPara == nullptr || ALP->FPara == nullptr) return false;
  TKDNTableCell *LCell1 = FPara->Cell();
  TKDNTableCell *LCell2 = ALP->FPara->Cell();
  return LCell1 != nullptr && LCell2 != nullptr && LCell1->Table() == LCell2->Table();
}

TKDNCharRun *TKDNLogPos::GetCharRun() {
  return FPara == nullptr ? nullptr : FPara->Runs()->FindAbsolute(FCharPos, false);
}

// A position set from outside is one of its paragraph's; one a move left past the text (the
// pilcrow) holds no character, as CharType says.
Char TKDNLogPos::GetCharAtPos() {
  return Valid() ? FPara->GetChar(FCharPos) : Char(0);
}

TKDNCharType TKDNLogPos::CharType() {
  if (!Valid()) return actInvalid;
  return CharacterType(FPara->CharAtPos(FCharPos));
}

TKDNCHPX *TKDNLogPos::GetCHPX() {
  if (FPara == nullptr) return nullptr;
  TKDNCharRun *LCR = GetCharRun();
  if (LCR != nullptr && LCR->CHPX() != nullptr) return LCR->CHPX();
  return MasterCHPOf(FPara)->FCHPX.get();
}

TKDNCHPX *TKDNLogPos::Get_CHPX() {
  if (FPara == nullptr) return nullptr;
  TKDNCharRun *LCR = GetCharRun();
  if (LCR != nullptr) return LCR->GetValidCHPX();
  return MasterCHPOf(FPara)->FCHPX.get();
}

TKDNPAPX *TKDNLogPos::GetPAPX() {
  return FPara == nullptr ? nullptr : FPara->PAPX();
}

TKDNHyperlink *TKDNLogPos::GetHyperlink() {
  if (!Valid()) return nullptr;
  TKDNCharRun *LCR = GetCharRun();
  if (LCR == nullptr || LCR->Type_() != acrtHyperlink) return nullptr;
  return static_cast<TKDNCharRunHyperlink *>(LCR)->Hyperlink();
}

TKDNCharRun *TKDNLogPos::IsInRevision() {
  if (!Valid()) return nullptr;
  TKDNCharRun *LCR = GetCharRun();
  if (LCR != nullptr && (LCR->Revision() != nullptr || LCR->GetRevisionCHPX() != nullptr)) return LCR;
  return nullptr;
}

// ---------------------------------------------------------------- ordering

Integer TKDNLogPos::Compare(TKDNLogPos *ALP) {
  TKDNPosCompareData LData;
  return Compare(ALP, &LData);
}

Integer TKDNLogPos::Compare(TKDNLogPos *ALP, PKDNPosCompareData AData) {
  TKDNPosCompareData &D = *AData;
  D = TKDNPosCompareData();
  TKDNLogPara *LPara1 = ALP->FPara;
  TKDNLogPara *LPara2 = FPara;
  if (LPara1 == nullptr || LPara2 == nullptr) return 0;
  D.ParaItem1 = LPara1;
  D.ParaItem2 = LPara2;
  if (LPara1->Paras() == LPara2->Paras()) {
    D.CompareRes = apcrParaInSameParas;
    if (LPara1 == LPara2) return ALP->FCharPos - FCharPos;
    return LPara1->Index() - LPara2->Index();
  }
  TKDNTableCell *LStart1 = LPara1->Cell();
  TKDNTableCell *LStart2 = LPara2->Cell();
  D.Level1 = TableLevel(LStart1);
  D.Level2 = TableLevel(LStart2);
  if (D.Level1 == 0) {
    D.CompareRes = apcrTableAndRootPara;
    D.Cell1 = LStart2->ParentCell(1);
    return LPara1->Index() - D.Cell1->Table()->Index();
  }
  if (D.Level2 == 0) {
    D.CompareRes = apcrRootParasAndTable;
    D.Cell1 = LStart1->ParentCell(1);
    return D.Cell1->Table()->Index() - LPara2->Index();
  }
  D.Cell1 = LStart1;
  D.Cell2 = LStart2;
  TKDNTable *LTable = nullptr;
  if (D.Level1 > D.Level2) {
    D.Cell1 = LStart1->ParentCell(D.Level2, LTable);
    D.ParaItem1 = LTable;
    D.CompareRes = apcrParaAndCellInSameCell;
  } else if (D.Level2 > D.Level1) {
    D.Cell2 = LStart2->ParentCell(D.Level1, LTable);
    D.ParaItem2 = LTable;
    D.CompareRes = apcrCellAndParaInSameCell;
  }
  bool LClimbed = false;
  while (D.Cell1 != nullptr && D.Cell2 != nullptr) {
    if (D.Cell1 == D.Cell2) {
      // Two items of one cell's list. Cell2 (and, when both sides lie deeper, Cell1) becomes the
      // cell one level below the common cell, inside the compared table.
      const Integer LLevel = TableLevel(D.Cell1) + 1;
      if (LClimbed || D.Level1 == D.Level2) {
        D.CompareRes = apcrDifferentTables;
        D.Cell1 = LStart1->ParentCell(LLevel);
        D.Cell2 = LStart2->ParentCell(LLevel);
      } else if (D.Level1 > D.Level2) {
        D.Cell2 = LStart1->ParentCell(LLevel);
      } else {
        D.Cell2 = LStart2->ParentCell(LLevel);
      }
      return D.ParaItem1->Index() - D.ParaItem2->Index();
    }
    if (D.Cell1->Table() == D.Cell2->Table()) {
      D.CompareRes = apcrDifferentCells;
      return D.Cell2->Compare(D.Cell1);
    }
    D.ParaItem1 = D.Cell1->Table();
    D.ParaItem2 = D.Cell2->Table();
    D.Cell1 = D.Cell1->ParentCell();
    D.Cell2 = D.Cell2->ParentCell();
    LClimbed = true;
  }
  D.CompareRes = apcrDifferentTables;
  D.Cell1 = LStart1->ParentCell(1);
  D.Cell2 = LStart2->ParentCell(1);
  return D.ParaItem1->Index() - D.ParaItem2->Index();
}

bool TKDNLogPos::Equal(TKDNLogPos *ALP) {
  return Valid() && ALP->Valid() && Compare(ALP) == 0;
}

bool TKDNLogPos::Greater(TKDNLogPos *ALP) {
  return Valid() && ALP->Valid() && Compare(ALP) < 0;
}

bool TKDNLogPos::GreaterEqual(TKDNLogPos *ALP) {
  return Valid() && ALP->Valid() && Compare(ALP) <= 0;
}

bool TKDNLogPos::Less(TKDNLogPos *ALP) {
  return Valid() && ALP->Valid() && Compare(ALP) > 0;
}

bool TKDNLogPos::LessEqual(TKDNLogPos *ALP) {
  return Valid() && ALP->Valid() && Compare(ALP) >= 0;
}

// ---------------------------------------------------------------- editing

// An insert lands or raises: the paragraph checks the position.
void TKDNLogPos::InsertText(const String &AText) {
  if (FPara == nullptr) throw Exception(u"Invalid char pos");
  FPara->InsertText(AText, FCharPos, false);
}

void TKDNLogPos::InsertGraphic(TKDNGraphicObj *AGraphic) {
  if (FPara == nullptr) throw Exception(u"Invalid char pos");
  FPara->InsertGraphic(AGraphic, FCharPos, false);
}

// ---------------------------------------------------------------- other moves

bool TKDNLogPos::MoveCharNext() {
  if (FPara == nullptr) return false;
  FCharPos++;
  // The lookup answers the last run for any position past the end, so the pilcrow position is the
  // last one in this paragraph; without that bound the steps never left it.
  if (FCharPos <= FPara->EndOfParaPos() + 1 && FPara->Runs()->FindAbsolute(FCharPos, false) != nullptr) return true;
  FPara = FPara->Next();
  FCharPos = 1;
  return FPara != nullptr;
}

bool TKDNLogPos::MoveCharPrev() {
  if (FPara == nullptr) return false;
  FCharPos--;
  if (FCharPos >= 1 && FPara->Runs()->FindAbsolute(FCharPos, false) != nullptr) return true;
  FPara = FPara->Prev();
  if (FPara == nullptr) {
    FCharPos = 1;
    return false;
  }
  FCharPos = LastPosOf(FPara);
  return true;
}

bool TKDNLogPos::MoveStartOfCharType(TKDNCharType ACharType) {
  if (!Valid()) return false;
  const TKDNLogPos LSaved = *this;
  for (;;) {
    Integer LCP = FCharPos;
    if (FPara->FindFirstCharOfCharType(ACharType, LCP)) {
      FCharPos = LCP;
      return true;
    }
    TKDNLogPara *LNext = FPara->Next();
    if (LNext == nullptr) break;
    FPara = LNext;
    FCharPos = 1;
  }
  *this = LSaved;
  return false;
}

bool TKDNLogPos::MoveEndOfCharType(TKDNCharType ACharType) {
  if (!Valid()) return false;
  const TKDNLogPos LSaved = *this;
  for (;;) {
    Integer LCP = FCharPos;
    if (FPara->FindLastCharOfCharType(ACharType, LCP)) {
      FCharPos = LCP;
      return true;
    }
    TKDNLogPara *LPrev = FPara->Prev();
    if (LPrev == nullptr) break;
    FPara = LPrev;
    FCharPos = LastPosOf(LPrev);
  }
  *this = LSaved;
  return false;
}

bool TKDNLogPos::MoveCharRunNext(TKDNCharRun *&ACR) {
  if (ACR != nullptr && ACR->Next() != nullptr) {
    ACR = ACR->Next();
    return true;
  }
  if (FPara == nullptr) return false;
  // Paragraphs without runs have nothing to visit.
  for (TKDNLogPara *LPara = FPara->Next(); LPara != nullptr; LPara = LPara->Next()) {
    if (LPara->Count() > 0) {
      FPara = LPara;
      ACR = LPara->CRFirst();
      return true;
    }
  }
  return false;
}

bool TKDNLogPos::MoveCharRunPrev(TKDNCharRun *&ACR) {
  if (ACR != nullptr && ACR->Prev() != nullptr) {
    ACR = ACR->Prev();
    return true;
  }
  if (FPara == nullptr) return false;
  for (TKDNLogPara *LPara = FPara->Prev(); LPara != nullptr; LPara = LPara->Prev()) {
    if (LPara->Count() > 0) {
      FPara = LPara;
      ACR = LPara->CRLast();
      return true;
    }
  }
  return false;
}

}  // namespace kdn

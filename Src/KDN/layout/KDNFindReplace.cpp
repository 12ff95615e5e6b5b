/*
 * Walks the document paragraph by paragraph: the Begin methods and Restart put FCurrPos on a start
 * position and open that paragraph's own search, and FindNext draws hits from it, moving to the
 * next paragraph when one runs dry. The current hit lives in FCurrSel, which FindNextAndSelect
 * shows and Replace overwrites. An opened search belongs to the paragraph of FCurrPos, so it has
 * to be ended before FCurrPos moves to another one.
 */
#include "layout/KDNFindReplace.h"

#include <algorithm>

#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "layout/KDNSelections.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogPos.h"
#include "model/KDNLogSelection.h"

namespace kdn {

TKDNFindReplaceText::TKDNFindReplaceText(TKDNLogDocEditor *ADoc)
    : FEditor(ADoc),
      FSearchRange(std::make_unique<TKDNLogSelection>()),
      FCurrPos(std::make_unique<TKDNLogPos>()),
      FCurrSel(std::make_unique<TKDNLogSelection>()) {}

TKDNFindReplaceText::~TKDNFindReplaceText() = default;

// Judged by the first position alone; the range's last position is consulted only in FindNext.
bool TKDNFindReplaceText::SearchRangeSet() const {
  return FSearchRange->FirstPos()->Assigned();
}

void TKDNFindReplaceText::BeginParaFind(Integer ACharPos) {
  TKDNLogPara *LPara = FCurrPos->Para();
  if (!LPara) return;
  if (FCurrPos->CharPos() < 1 || FCurrPos->CharPos() > FCurrPos->EndOfParaPos()) return;
  // FCurrPos is what must lie within the paragraph; ACharPos is merely clamped, so 0 starts at 1.
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow.
  LPara->BeginFindText(FCurrFind, std::clamp<Integer>(ACharPos, 1, std::max<Integer>(LPara->EndOfParaPos(), 1)),
                       FOptions);
}

void TKDNFindReplaceText::BeginParaFind() {
  BeginParaFind(FCurrPos->CharPosDec());
}

void TKDNFindReplaceText::EndFind() {
  FLastFound = false;
  if (FCurrPos->Para()) FCurrPos->Para()->EndFindText();
}

void TKDNFindReplaceText::Reset() {
  FLastFound = false;
  FCurrPos->Clear();
  FCurrSel->Clear();
}

void TKDNFindReplaceText::BeginFind(const String &AFindText) {
  // Has to precede the change of FCurrPos, or the search of the old paragraph would stay open.
  EndFind();
  FCurrFind = AFindText;
  if (SearchRangeSet()) {
    FCurrPos->Assign(FSearchRange->FirstPos());
  } else {
    FCurrPos->Clear();
    if (TKDNLogPara *LFirst = FEditor->FirstPara()) FCurrPos->Assign(LFirst, 1);
  }
  BeginParaFind();
}

void TKDNFindReplaceText::BeginFindUI(const String &AFindText) {
  EndFind();
  FCurrFind = AFindText;
  if (SearchRangeSet()) {
    FCurrPos->Assign(FSearchRange->FirstPos());
  } else if (FEditor->Selections()->Count() == 1) {
    FCurrPos->Assign(FEditor->Selections()->First()->FirstPos());
  } else {
    // With neither a range nor exactly one selection, the search starts at the caret. A caret
    // without a paragraph is first moved to the start of the document.
    TKDNCaretLogPhyPosition *LCaret = FEditor->CaretPos();
    if (!LCaret->Para() && FEditor->FirstPara()) {
      TKDNLogPos LStart;
      LStart.Assign(FEditor->FirstPara(), 1);
      LCaret->MoveToPos(&LStart);
    }
    FCurrPos->Assign(LCaret);
  }
  BeginParaFind();
}

void TKDNFindReplaceText::BeginReplaceUI(const String &AFindText, const String &AReplaceText) {
  BeginFindUI(AFindText);
  FCurrReplace = AReplaceText;
}

void TKDNFindReplaceText::Restart(TKDNLogPos *APos) {
  // With an empty search text only the old search is ended and FCurrPos stays where it was.
  // Otherwise a search range takes precedence over APos.
  EndFind();
  if (FCurrFind.empty()) return;
  if (SearchRangeSet())
    FCurrPos->Assign(FSearchRange->FirstPos());
  else if (APos)
    FCurrPos->Assign(APos);
  else
    FCurrPos->Clear();
  BeginParaFind();
}

bool TKDNFindReplaceText::FindNext() {
  FLastFound = false;
  if (!FCurrPos->Para()) Restart(FEditor->CaretPos());
  if (!FCurrPos->Para()) return false;
  for (;;) {
    TKDNLogPara *LPara = FCurrPos->Para();
    Integer LHit = 0;
    if (LPara->FindTextNext(LHit)) {
      FCurrPos->SetCharPos(LHit);
      if (SearchRangeSet() && FCurrPos->Compare(FSearchRange->LastPos()) < 0) {
        // Dropping the position makes the next call restart, which with a range set means from the
        // range's start.
        EndFind();
        FCurrSel->Clear();
        FCurrPos->Clear();
        return false;
      }
      FLastFound = true;
      FCurrSel->FirstPos()->Assign(FCurrPos.get());
      // The end lies just after the hit: "cat" found at 5 gives 5 to 8.
      FCurrSel->LastPos()->Assign(LPara, LHit + Integer(FCurrFind.size()));
      return true;
    }
    EndFind();
    FCurrPos->MoveParaNext();
    if (!FCurrPos->Para()) return false;
    BeginParaFind();
  }
}

bool TKDNFindReplaceText::FindNextAndSelect() {
  // Without a hit, selections and caret stay as they were.
  if (!FindNext()) return false;
  TKDNSelections *LSels = FEditor->Selections();
  LSels->Clear();
  FEditor->CaretPos()->MoveToPos(FCurrSel->FirstPos());
  LSels->DropAnchor();
  LSels->Add(FCurrSel.get());
  FEditor->SetRepaint(true);
  return true;
}

bool TKDNFindReplaceText::FindAll(TKDNLogSelections *ASelections) {
  if (!ASelections) ASelections = FEditor->Selections();
  if (!FSearchRange->Valid()) {
    EndFind();
    FCurrPos->Clear();
    if (TKDNLogPara *LFirst = FEditor->FirstPara()) FCurrPos->Assign(LFirst, 1);
    BeginParaFind();
  }
  // Without a paragraph FindNext would restart at the caret; FindAll covers the body only once.
  if (FCurrPos->Para())
    while (FindNext()) ASelections->Add(FCurrSel.get());
  EndFind();
  return ASelections->Count() > 0;
}

bool TKDNFindReplaceText::FindAll(const String &AFindText, TKDNLogSelections *ASelections) {
  BeginFind(AFindText);
  return FindAll(ASelections);
}

void TKDNFindReplaceText::Replace() {
  if (!FCurrSel->Valid() || !FCurrSel->FirstPos()->Para()) return;
  FCurrSel->SetPlainText(FCurrReplace);
  TKDNLogPara *LPara = FCurrSel->FirstPos()->Para();
  // Three characters put in at 5 let the search go on at 8.
  const Integer LAfter = FCurrSel->FirstPos()->CharPos() + Integer(FCurrReplace.size());
  FEditor->CaretPos()->MoveToPos(FCurrSel->FirstPos());
  FEditor->CaretPos()->MoveRelative(Integer(FCurrReplace.size()));
  FEditor->Selections()->Clear();
  FEditor->SetRepaint(true);
  // The search goes on after the replacement: searching from its start would find the replacement
  // itself again whenever it contains the searched text, and a replace loop would never end.
  if (FCurrPos->Para()) FCurrPos->Para()->EndFindText();
  FCurrPos->Assign(LPara, std::min(LAfter, LPara->TextLength() + 1));
  FCurrSel->Clear();
  BeginParaFind(FCurrPos->CharPos());
}

Integer TKDNFindReplaceText::ReplaceAll() {
  FEditor->BeginUpdate();
  TKDNSelections *LSels = FEditor->Selections();
  LSels->Clear();
  FindAll(nullptr);
  // Last to first, so that a replacement of another length does not shift the hits still waiting
  // before it.
  for (Integer i = LSels->Count() - 1; i >= 0; --i) LSels->Items(i)->SetPlainText(FCurrReplace);
  FLastReplace = LSels->Count();
  LSels->Clear();
  FEditor->EndUpdate();
  FEditor->SetRepaint(true);
  return FLastReplace;
}

}  // namespace kdn

#include "layout/KDNSelections.h"

#include <algorithm>

#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogPos.h"
#include "rtl/SysUtils.h"

namespace kdn {

TKDNSelections::TKDNSelections(TKDNLogDocEditor *ADoc, TKDNCaretLogPhyPosition *ACaretPos)
    : FDoc(ADoc),
      FAnchor(std::make_unique<TKDNLogPos>()),
      FCaretPos(ACaretPos),
      FTempPos1(std::make_unique<TKDNLogPos>()),
      FTempPos2(std::make_unique<TKDNLogPos>()) {}

TKDNSelections::~TKDNSelections() {
  TKDNLogSelections::Clear();
}

TKDNLogSelection *TKDNSelections::Add() {
  TKDNLogSelection *LSel = TKDNLogSelections::Add();
  TKDNLogPara *LFirst = FDoc ? FDoc->FirstPara() : nullptr;
  if (LFirst) {
    LSel->FirstPos()->Assign(LFirst, 1);
    LSel->LastPos()->Assign(LFirst, 1);
  }
  return LSel;
}

TKDNLogSelection *TKDNSelections::Add(Integer AParaIndex1, Integer AParaIndex2) {
  TKDNLogSelection *LSel = TKDNLogSelections::Add();
  TKDNLogParas *LParas = FDoc->Paras();
  if (AParaIndex1 >= 0 && AParaIndex1 < LParas->Count() && AParaIndex2 >= 0 && AParaIndex2 < LParas->Count()) {
    LSel->FirstPos()->Assign(LParas->Items(AParaIndex1), 1);
    TKDNLogParaItem *LLast = LParas->Items(AParaIndex2);
    if (auto *LPara = dynamic_cast<TKDNLogPara *>(LLast)) {
      LSel->LastPos()->AssignEnd(LPara);
    } else {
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

TKDNLogSelection *TKDNSelections::AddCaret() {
  TKDNLogSelection *LSel = TKDNLogSelections::Add();
  if (FDoc && !FDoc->Paras()->Empty()) {
    LSel->FirstPos()->Assign(FCaretPos);
    LSel->LastPos()->Assign(FCaretPos);
  }
  return LSel;
}

void TKDNSelections::DropAnchor() {
  FAnchor->Assign(FCaretPos);
  FStatus = assUpdating;
}

void TKDNSelections::SetToCaret() {
  if (Count() == 0) Add();
  First()->FirstPos()->Assign(FCaretPos);
  First()->LastPos()->Assign(FCaretPos);
  FStatus = assUpdating;
}

void TKDNSelections::CopyToTemp() {
  if (Count() == 0) return;
  FTempPos1->Assign(First()->FirstPos());
  FTempPos2->Assign(First()->LastPos());
}

void TKDNSelections::Normalize() {
  if (Count() == 0) Add();
  TKDNLogSelection *LSel = First();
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
  if (Count() > 0 && Last()->IsEmpty()) Delete(Count() - 1);
}

void TKDNSelections::Clear() {
  TKDNLogSelections::Clear();
  FAnchor->Clear();
  FStatus = assNone;
  FAnchorCell = nullptr;
  if (FCaretPos) FCaretPos->SetCell(nullptr);
}

void TKDNSelections::ClearEmpty() {
  for (Integer i = Count() - 1; i >= 0; --i)
    if (Items(i)->IsEmpty()) Delete(i);
}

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

bool TKDNSelections::SelectWordAtCaret(bool AInsideWord) {
  TKDNLogSelection LScratch;
  LScratch.FirstPos()->Assign(FCaretPos);
  LScratch.LastPos()->Assign(FCaretPos);
  if (!LScratch.SelectWordAtFirstPos(AInsideWord)) return false;
  Clear();
  TKDNLogSelections::Add(&LScratch);
  return true;
}

void TKDNSelections::SelectBetweenTags(const String &AStartTag, const String &AEndTag) {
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

bool TKDNSelections::IsEmpty() const {
  return Count() > 0 && First()->IsEmpty();
}

TKDNLogPos *TKDNSelections::GetFirstPos() const {
  return Count() > 0 ? First()->FirstPos() : nullptr;
}

TKDNLogPos *TKDNSelections::GetLastPos() const {
  return Count() > 0 ? First()->LastPos() : nullptr;
}

bool TKDNSelections::GetCellMode() const {
  return FCaretPos && FCaretPos->Cell() != nullptr;
}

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

bool TKDNSelections::CanMergeCells() const {
  if (Count() == 0) return false;
  for (Integer i = 0; i < Count(); ++i)
    if (!Items(i)->IsRectCells()) return false;
  return true;
}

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

void TKDNSelections::MakeBookmarksFromTags(const String &AStartTag, const String &AEndTag, const String &APrefix) {
  Clear();
  SelectBetweenTags(AStartTag, AEndTag);
  TKDNBookmarks *LMarks = FDoc->Bookmarks();
  for (Integer i = 0; i < Count(); ++i) {
    TKDNLogSelection *LSel = Items(i);
    const String LText = LSel->PlainText();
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
  for (TKDNLogPara *LPara = LFirst; LPara; LPara = LPara->Next()) {
    if (!AProc(LPara)) return;
    if (LPara == LLast) return;
  }
}

}  // namespace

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

void TKDNSelections::SetColumns(Integer ACount) {
  ACount = std::clamp<Integer>(ACount, 1, 45);
  if (Count() > 1) return;
  TKDNLogSelection *LSel = (Count() == 1 && !First()->IsEmpty()) ? First() : nullptr;
  TKDNSEP *LSEP = nullptr;
  TKDNSEP *LMaster = FDoc->SEP();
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
      LSEP = LFirst->AddSEP(LMaster, nullptr, astUndefined);
      if (LMaster) LSEP->Assign(LMaster);
      LSEP->FType = astUndefined;
    }
    if (LSel) {
      TKDNLogPara *LAfter = LSel->LastPos()->Para()->Next();
      if (LAfter) {
        LSEP->FType = astContinous;
        if (!LAfter->SEP()) LAfter->AddSEP(LMaster, nullptr, astUndefined);
      }
    }
  } else {
    LSel->SplitParas();
    TKDNLogPara *LFirst = LSel->FirstPos()->Para();
    if (ACount == 1 && (!LFirst->SEP() || LFirst->SEP()->FCols->Count() == 1)) return;
    ForEachSelectedPara(LSel, [](TKDNLogPara *LPara) {
      LPara->ClearSEP();
      return true;
    });
    LSEP = LFirst->AddSEP(LMaster, nullptr, astContinous);
    TKDNLogPara *LAfter = LSel->LastPos()->Para()->Next();
    if (LAfter && !LAfter->SEP()) LAfter->AddSEP(LMaster, nullptr, astContinous);
    FCaretPos->MoveToPos(LSel->FirstPos());
  }
  if (ACount == 1)
    LSEP->ClearCols();
  else
    LSEP->AddCols(ACount, 35.4);
  FDoc->SetDirty(true);
}

void TKDNSelections::InsertSectionBreak() {
  TKDNLogPara *LPara = FCaretPos->Para();
  TKDNSEP *LSEP = LPara ? LPara->FindPrevSEP() : nullptr;
  if (!LSEP) return;
  if (LSEP->FType != astContinous) LSEP->FType = astContinous;
  // Through SetDirty so that a sub-document's change reaches its parent.
  FDoc->SetDirty(true);
}

}  // namespace kdn

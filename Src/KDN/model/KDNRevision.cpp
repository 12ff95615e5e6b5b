// The revision manager: authors, new revision records and the range list.
#include "model/KDNRevision.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogPos.h"
#include "model/KDNLogSelection.h"
#include "model/KDNLogTable.h"
#include "rtl/DateUtils.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"

namespace kdn {

const char16_t *const KDNRevisionRangeSortOrderNames[4] = {u"Document", u"Author", u"Date", u"Type"};

// ---------------------------------------------------------------------------------------------
// Authors
// ---------------------------------------------------------------------------------------------

TKDNRevisionAuthors::TKDNRevisionAuthors() : FHash(std::make_unique<THashedStringList>()) {
  FHash->SetCaseSensitive(false);
}

TKDNRevisionAuthors::~TKDNRevisionAuthors() = default;

Integer TKDNRevisionAuthors::AddAuthor(const String &AAuthor) {
  Integer i = FHash->IndexOf(AAuthor);
  if (i >= 0) {
    ++Items(i)->FUsage;
    return i;
  }
  FHash->Add(AAuthor);
  return TKDNObjectList<TKDNRevisionAuthor>::Add(std::make_unique<TKDNRevisionAuthor>(AAuthor));
}

void TKDNRevisionAuthors::DeleteAuthor(const String &AAuthor) {
  Integer i = FHash->IndexOf(AAuthor);
  // Records are freed in any order, also after the list was cleared: forgetting a name that is
  // not listed must not fail.
  if (i < 0) return;
  TKDNRevisionAuthor *author = Items(i);
  if (--author->FUsage < 1) {
    Delete(i);
    FHash->Delete(i);
  }
}

Integer TKDNRevisionAuthors::IndexOf(const String &AAuthor) const {
  return FHash->IndexOf(AAuthor);
}

void TKDNRevisionAuthors::Clear() {
  TKDNObjectList<TKDNRevisionAuthor>::Clear();
  FHash->Clear();
}

// ---------------------------------------------------------------------------------------------
// Ranges
// ---------------------------------------------------------------------------------------------

TKDNRevisionRange::TKDNRevisionRange(TKDNRevisionRanges *AParent) : FParent(AParent) {}

TKDNRevisionRange::~TKDNRevisionRange() = default;

void TKDNRevisionRange::Update(TKDNLogPara *APara, TKDNCharRun *ACR) {
  FPara2 = APara;
  FCR2 = ACR;
}

// A mark's range runs from the end of its paragraph's text to the mark's own (pilcrow) position.
void TKDNRevisionRange::CopyFirstTo(TKDNLogPos *ALP) {
  if (FMark && FPara1)
    ALP->Assign(FPara1, std::max<Integer>(FPara1->EndOfParaPos(), 1));
  else
    ALP->Assign(FPara1, FCR1);
}

void TKDNRevisionRange::CopyLastTo(TKDNLogPos *ALP) {
  if (FMark && FPara2)
    ALP->Assign(FPara2, std::max<Integer>(FPara2->EndOfParaPos(), 1) + 1);
  else
    ALP->AssignEnd(FPara2, FCR2);
}

void TKDNRevisionRange::CopyTo(TKDNLogSelection *ASel) {
  CopyFirstTo(ASel->FirstPos());
  CopyLastTo(ASel->LastPos());
}

String TKDNRevisionRange::GetText() {
  if (FMark) return FPara1 ? String(u"\r\n") : String();  // a mark reads as the break it makes
  TKDNLogSelection sel;
  CopyTo(&sel);
  return sel.GetPlainText();
}

bool TKDNRevisionRange::Hit(TKDNLogPos *ALP) {
  TKDNLogSelection sel;
  CopyTo(&sel);
  return sel.Hit(ALP);
}

void TKDNRevisionRange::Accept() {
  Apply(true);
}

void TKDNRevisionRange::Reject() {
  Apply(false);
}

namespace {

bool IsRevisionMarker(TKDNCharRun *ACR) {
  auto *linked = ACR->Type_() == acrtLinked ? static_cast<TKDNCharRunLinked *>(ACR) : nullptr;
  return linked && linked->FLinkedType == acrltRevision;
}

void DeleteRun(TKDNCharRun *ACR) {
  ACR->Parent()->Delete(ACR->Index());
}

bool IsFormatKind(TKDNRevisionType AKind) {
  return AKind == artFormatCHPX || AKind == artFormatPAPX;
}

bool IsMarkKind(TKDNRevisionType AKind) {
  return AKind == artInsert || AKind == artDelete || AKind == artMoveFrom || AKind == artMoveTo;
}

// Whether resolving a mark's change takes the mark away (an accepted deletion or move away, a
// rejected insertion or move here), which joins its paragraph with the next; otherwise the mark
// stays and only its change goes.
bool MarkGoes(TKDNRevisionType AKind, bool AAccept) {
  return AAccept == (AKind == artDelete || AKind == artMoveFrom);
}

// The paragraph that follows APara in its own list, nil when a table or nothing follows.
TKDNLogPara *NextInList(TKDNLogPara *APara) {
  TKDNLogParas *list = APara->Paras();
  const Integer i = APara->Index();
  if (!list || i < 0 || i + 1 >= list->Count() || list->Items(i + 1)->Type_() != alptPara) return nullptr;
  return static_cast<TKDNLogPara *>(list->Items(i + 1));
}

// Joins APara, whose mark went, with the paragraph after it. The joined paragraph keeps APara's
// paragraph properties and ends with the next one's mark: that mark's change and section break
// come along.
void JoinNext(TKDNLogPara *APara) {
  TKDNLogPara *next = NextInList(APara);
  if (!next) return;
  std::unique_ptr<TKDNRevisionData> mark = next->TakeMarkRevision();
  if (next->SEP()) APara->AddSEP(nullptr, next->ExtractSEP(), astUndefined);
  APara->SetPilcrow(next->Pilcrow());
  APara->Paras()->MergeNext(APara->Index());
  APara->SetMarkRevision(std::move(mark));
}

// A copy of the properties a format change saved, without the change record; nil when it saved
// none (the record is then just dropped). The saved list lives in the record that the restored
// properties replace, hence the copy.
template <typename TList, typename TMaster>
std::unique_ptr<TList> SavedCopy(TList *AProps, const TList *ASaved, TMaster *AMaster) {
  if (!ASaved) {
    AProps->RemoveRevision();
    return nullptr;
  }
  auto copy = std::make_unique<TList>(AMaster);
  copy->Assign(ASaved, nullptr);
  copy->RemoveRevision();
  return copy;
}

void RestoreCHPX(TKDNCharRun *ACR) {
  TKDNCHPX *chpx = ACR->CHPX();
  TKDNRevisionDataCHPX *rev = chpx ? chpx->GetRevision() : nullptr;
  if (!rev) return;
  std::unique_ptr<TKDNCHPX> saved = SavedCopy(chpx, rev->FCHPX.get(), rev->FCHPX ? rev->FCHPX->FCHP : nullptr);
  if (saved) ACR->SetCHPX(saved->Count() > 0 ? saved.get() : nullptr);
}

void RestorePAPX(TKDNLogPara *APara) {
  TKDNPAPX *papx = APara->PAPX();
  TKDNRevisionDataPAPX *rev = papx ? papx->GetRevision() : nullptr;
  if (!rev) return;
  std::unique_ptr<TKDNPAPX> saved = SavedCopy(papx, rev->FPAPX.get(), rev->FPAPX ? rev->FPAPX->FPAP : nullptr);
  if (!saved) return;
  papx->Assign(saved.get(), nullptr);
  papx->RemoveRevision();
}

// Takes a row out of its table as the editor deletes one (its vertical merges handed to the rows
// around it). A table left without rows goes too, and a list left without items keeps an
// empty paragraph (a story or a cell is never empty).
void RemoveRow(TKDNTableRow *ARow) {
  TKDNTable *table = ARow->Table();
  const Integer index = ARow->Index();
  if (!table || index < 0) return;
  table->DeleteRow(index);
  TKDNLogParas *list = table->Paras();
  if (table->Count() > 0 || !list || table->Index() < 0) return;
  list->Delete(table->Index());
  if (list->Count() == 0) list->AppendPara();
}

void Act(TKDNLogPara *APara, TKDNCharRun *ACR, TKDNRevisionType AKind, bool AAccept) {
  TKDNRevisionData *own = ACR->Revision();
  TKDNCHPX *chpx = ACR->CHPX();
  if (AAccept) {
    // Only the runs that carry this kind of change: a run of other content inside the stretch
    // (another change, or none) is left alone.
    bool mine = (own && own->FRevType == AKind) || (AKind == artFormatCHPX && chpx && chpx->GetRevision()) ||
                AKind == artFormatPAPX;
    if (!mine) return;
    switch (AKind) {
      case artInsert:
        ACR->RemoveRevision();
        break;
      case artDelete:
      case artMoveFrom:
        DeleteRun(ACR);
        break;
      case artMoveTo:
        if (IsRevisionMarker(ACR))
          DeleteRun(ACR);
        else
          ACR->RemoveRevision();
        break;
      case artFormatCHPX:
        if (chpx) chpx->RemoveRevision();
        break;
      case artFormatPAPX:
        if (APara->PAPX()) APara->PAPX()->RemoveRevision();
        break;
      case artUnknown:
        break;
    }
    return;
  }
  switch (AKind) {
    case artInsert:
    case artMoveTo:
      DeleteRun(ACR);
      break;
    case artDelete:
      ACR->RemoveRevision();
      break;
    case artMoveFrom:
      if (IsRevisionMarker(ACR))
        DeleteRun(ACR);
      else
        ACR->RemoveRevision();
      break;
    case artFormatCHPX:
      RestoreCHPX(ACR);
      break;
    case artFormatPAPX:
      RestorePAPX(APara);
      break;
    case artUnknown:
      break;
  }
}

}  // namespace

void TKDNRevisionRange::Apply(bool AAccept) {
  if (TKDNTableRow *row = FRow) {
    FRow = nullptr;
    FCR1 = FCR2 = nullptr;
    FPara1 = FPara2 = nullptr;
    // Only while the row still holds this change (the record goes with the row).
    if (!FRevision || row->Revision() != FRevision) return;
    if (MarkGoes(FRevision->FRevType, AAccept))
      RemoveRow(row);
    else
      row->SetRevision(nullptr);
    return;
  }
  if (!FRevision || !FPara1 || !FPara2) return;
  const TKDNRevisionType kind = FRevision->FRevType;  // the record may go with its runs
  if (FMark) {
    // Only while the mark still holds this change (it was not resolved or copied away since).
    if (FPara1->MarkRevision() == FRevision) {
      FPara1->SetMarkRevision(nullptr);
      if (MarkGoes(kind, AAccept)) JoinNext(FPara1);
    }
    FCR1 = FCR2 = nullptr;
    FPara1 = FPara2 = nullptr;
    return;
  }
  if (!FCR1 || !FCR2) return;
  TKDNCharRunIterator it(FPara2->Paras());
  // A stretch whose first run is no longer before its last (edited meanwhile) is not touched:
  // walking on would reach runs of other content.
  it.BeginIterate(FPara2, FCR2);
  while (it.CharRun() && it.CharRun() != FCR1)
    if (!it.IteratePrev()) break;
  if (it.CharRun() != FCR1) return;

  TKDNCharRun *first = FCR1;
  it.BeginIterate(FPara2, FCR2);
  bool more = true;
  std::vector<TKDNLogPara *> walked;  // the paragraphs of the stretch, last first
  while (more && it.CharRun()) {
    TKDNCharRun *cr = it.CharRun();
    TKDNLogPara *para = it.Para();
    if (walked.empty() || walked.back() != para) walked.push_back(para);
    more = cr != first && it.IteratePrev();
    Act(para, cr, kind, AAccept);
  }
  // The marks inside the stretch (every walked paragraph's but the last one's) that carry a change
  // of this kind are resolved with it; a mark that goes joins its paragraph with the next.
  std::vector<bool> joins(walked.size(), false);
  for (size_t i = 1; i < walked.size(); ++i) {
    TKDNLogPara *para = walked[i];
    const TKDNRevisionData *mark = para->MarkRevision();
    if (!mark || mark->FRevType != kind) continue;
    joins[i] = MarkGoes(kind, AAccept) && NextInList(para) == walked[i - 1];
    para->SetMarkRevision(nullptr);
  }
  for (size_t i = 0; i < walked.size(); ++i) {
    TKDNLogPara *para = walked[i];
    if (joins[i]) JoinNext(para);
    // An emptied paragraph that the one before does not take in goes (accept) or keeps a run.
    if (para->Count() > 0 || (i + 1 < walked.size() && joins[i + 1])) continue;
    TKDNLogParas *list = para->Paras();
    if (AAccept && list && list->Count() > 1)
      list->Delete(para->Index());
    else
      para->Runs()->Add();  // a paragraph always keeps a run
  }
  FCR1 = FCR2 = nullptr;
  FPara1 = FPara2 = nullptr;
}

TKDNRevisionRanges::~TKDNRevisionRanges() = default;

TKDNRevisionRange *TKDNRevisionRanges::Add(TKDNLogPara *APara, TKDNCharRun *ACR, TKDNRevisionData *ARevision) {
  auto range = std::make_unique<TKDNRevisionRange>(this);
  range->FPara1 = range->FPara2 = APara;
  range->FCR1 = range->FCR2 = ACR;
  range->FRevision = ARevision;
  range->FIndex = Count();
  return AddNew(std::move(range));
}

TKDNRevisionRange *TKDNRevisionRanges::AddMark(TKDNLogPara *APara) {
  TKDNRevisionRange *range = Add(APara, APara->CRLast(), APara->MarkRevision());
  range->FMark = true;
  return range;
}

TKDNRevisionRange *TKDNRevisionRanges::AddRow(TKDNTableRow *ARow) {
  TKDNLogPara *first = ARow->FirstPara();
  TKDNLogPara *last = ARow->LastPara();
  if (!first || !last || !first->CRFirst() || !last->CRLast()) return nullptr;
  TKDNRevisionRange *range = Add(first, first->CRFirst(), ARow->Revision());
  range->Update(last, last->CRLast());
  range->FRow = ARow;
  return range;
}

void TKDNRevisionRanges::Remove(Integer AIndex) {
  Delete(AIndex);
  Reindex();
}

void TKDNRevisionRanges::Reindex() {
  for (Integer i = 0; i < Count(); ++i) Items(i)->FIndex = i;
}

TKDNRevisionRange *TKDNRevisionRanges::Find(TKDNLogPos *ALP) {
  for (Integer i = 0; i < Count(); ++i)
    if (Items(i)->Hit(ALP)) return Items(i);
  return nullptr;
}

TKDNRevisionRange *TKDNRevisionRanges::FindNext(TKDNLogPos *ALP) {
  TKDNLogPos pos;
  for (Integer i = 0; i < Count(); ++i) {
    Items(i)->CopyFirstTo(&pos);
    if (ALP->LessEqual(&pos)) return Items(i);
  }
  return nullptr;
}

TKDNRevisionRange *TKDNRevisionRanges::FindPrev(TKDNLogPos *ALP) {
  TKDNLogPos pos;
  for (Integer i = Count() - 1; i >= 0; --i) {
    Items(i)->CopyLastTo(&pos);
    if (ALP->GreaterEqual(&pos)) return Items(i);
  }
  return nullptr;
}

TKDNRevisionRange *TKDNRevisionRanges::FindMove(TKDNRevisionRange *AFirst) {
  if (!AFirst || !AFirst->FRevision) return nullptr;
  for (Integer i = 0; i < Count(); ++i) {
    TKDNRevisionRange *r = Items(i);
    if (r == AFirst || !r->FRevision || r->FMark) continue;
    TKDNRevisionType t = r->FRevision->FRevType;
    if ((t == artMoveFrom || t == artMoveTo) && r->FRevision->FName == AFirst->FRevision->FName) return r;
  }
  return nullptr;
}

namespace {

// Dates compare in steps of 1/10000 of a day (about 9 seconds): records saved by other programs
// round their times differently.
int64_t DateKey(TDateTime ADate) {
  return static_cast<int64_t>(std::nearbyint(ADate * 10000.0));
}

int CompareRanges(TKDNRevisionRange *A, TKDNRevisionRange *B, TKDNRevisionRangeSortOrder AOrder) {
  TKDNRevisionData *ra = A->Revision();
  TKDNRevisionData *rb = B->Revision();
  switch (AOrder) {
    case arrsoDocument:
      return A->Index() < B->Index() ? -1 : (A->Index() > B->Index() ? 1 : 0);
    case arrsoAuthor:
      return AnsiCompareText(ra ? ra->FAuthor : String(), rb ? rb->FAuthor : String());
    case arrsoDate: {
      int64_t da = ra ? DateKey(ra->FDate) : 0;
      int64_t db = rb ? DateKey(rb->FDate) : 0;
      return da < db ? -1 : (da > db ? 1 : 0);
    }
    case arrsoType: {
      int ta = ra ? ra->FRevType : 0;
      int tb = rb ? rb->FRevType : 0;
      return ta - tb;
    }
  }
  return 0;
}

}  // namespace

void TKDNRevisionRanges::Sort(TKDNRevisionRangeSortOrder AOrder) {
  FSortOrder = AOrder;
  // Iterative quicksort over the list's slots (the pivot is the middle item).
  std::vector<std::pair<Integer, Integer>> stack;
  if (Count() > 1) stack.emplace_back(0, Count() - 1);
  while (!stack.empty()) {
    auto [lo, hi] = stack.back();
    stack.pop_back();
    Integer i = lo, j = hi;
    TKDNRevisionRange *pivot = Items((lo + hi) / 2);
    while (i <= j) {
      while (CompareRanges(Items(i), pivot, AOrder) < 0) ++i;
      while (CompareRanges(Items(j), pivot, AOrder) > 0) --j;
      if (i <= j) {
        if (i != j) Exchange(i, j);
        ++i;
        --j;
      }
    }
    if (lo < j) stack.emplace_back(lo, j);
    if (i < hi) stack.emplace_back(i, hi);
  }
  Reindex();
}

// ---------------------------------------------------------------------------------------------
// The manager
// ---------------------------------------------------------------------------------------------

TKDNRevision::TKDNRevision(TKDNLogParas *AParas)
    : FRanges(std::make_unique<TKDNRevisionRanges>()),
      F_Authors(std::make_unique<TKDNRevisionAuthors>()),
      FParas(AParas),
      FSelf(std::make_shared<TKDNRevision *>(this)) {}

TKDNRevision::~TKDNRevision() {
  // Records still in the model must no longer reach this object.
  FSelf.reset();
}

void TKDNRevision::SetTrackChanges(bool Value) {
  FTrackChanges = Value;
}

std::unique_ptr<TKDNRevisionData> TKDNRevision::Add(const String &AAuthor, TKDNRevisionType AType) {
  Integer index = F_Authors->AddAuthor(AAuthor);
  std::unique_ptr<TKDNRevisionData> data;
  if (AType == artFormatCHPX)
    data = std::make_unique<TKDNRevisionDataCHPX>();
  else if (AType == artFormatPAPX)
    data = std::make_unique<TKDNRevisionDataPAPX>();
  else
    data = std::make_unique<TKDNRevisionData>();
  data->FId = KDN_REVISION_SESSION_ID;
  ++FInternalIdCnt;
  data->FName = u"name" + IntToStr(FInternalIdCnt);
  data->FDate = Now();
  data->FAuthor = AAuthor;
  data->FRevType = AType;
  data->FColor = KDNRevisionAuthorColor[index % 13];
  std::weak_ptr<TKDNRevision *> self = FSelf;
  data->FDelEvent = [self](TKDNRevisionData *ARevision) {
    if (auto owner = self.lock()) (*owner)->RevisionDeleted(ARevision);
  };
  FInvalid = true;
  return data;
}

std::unique_ptr<TKDNRevisionData> TKDNRevision::FileAdd(Integer AId, TDateTime ADate, const String &AAuthor,
                                                        TKDNRevisionType AType) {
  std::unique_ptr<TKDNRevisionData> data = Add(AAuthor, AType);
  data->FId = AId;
  data->FDate = ADate;
  return data;
}

Integer TKDNRevision::AddAuthor(const String &AAuthor) {
  return F_Authors->AddAuthor(AAuthor) + 1;
}

void TKDNRevision::DeleteAuthor(const String &AAuthor) {
  F_Authors->DeleteAuthor(AAuthor);
}

void TKDNRevision::ClearRanges() {
  FIterRange = nullptr;
  FRanges->Clear();
}

void TKDNRevision::Clear() {
  ClearRanges();
  FIterIndexAfterCollect = -1;
  F_Authors->Clear();
  FInvalid = true;
}

namespace {

// The tracked rows whose text begins with APara, the outermost first.
std::vector<TKDNTableRow *> RowsFrom(TKDNLogPara *APara) {
  std::vector<TKDNTableRow *> rows;
  for (TKDNTableCell *cell = APara->Cell(); cell;) {
    TKDNTableRow *row = cell->Row();
    if (!row || row->FirstPara() != APara) break;
    if (row->Revision()) rows.insert(rows.begin(), row);
    TKDNTable *table = row->Table();
    cell = table && table->Paras() ? table->Paras()->Cell() : nullptr;
  }
  return rows;
}

}  // namespace

void TKDNRevision::VisitRecords(bool AAll, const TRevisionVisitor &AVisit) {
  if (!FParas || FParas->Empty()) return;
  TKDNCharRunIterator it(FParas);
  TKDNLogPara *para = nullptr;
  while (it.Para()) {
    if (it.Para() != para) {
      para = it.Para();
      for (TKDNTableRow *row : RowsFrom(para)) AVisit(row->Revision());
      if (para->MarkRevision()) AVisit(para->MarkRevision());
      if (AAll && para->PAPX() && para->PAPX()->GetRevision()) AVisit(para->PAPX()->GetRevision());
    }
    TKDNCharRun *cr = it.CharRun();
    if (!cr) break;
    if (cr->Revision()) AVisit(cr->Revision());
    if (AAll && cr->CHPX() && cr->CHPX()->GetRevision()) AVisit(cr->CHPX()->GetRevision());
    if (!it.IterateNext()) break;
  }
}

void TKDNRevision::Collect() {
  if (FIsWorking) return;
  Clear();
  if (FParas && !FParas->Empty()) {
    TKDNCharRunIterator it(FParas);
    TKDNRevisionRange *runRange = nullptr;
    TKDNRevisionRange *formatRange = nullptr;
    TKDNLogPara *para = nullptr;
    // A paragraph's mark follows its runs: its change is a range of its own, which ends a run range.
    auto leave = [&](TKDNLogPara *APara) {
      TKDNRevisionData *mark = APara ? APara->MarkRevision() : nullptr;
      if (!mark || !mark->FEnabled || !IsMarkKind(mark->FRevType)) return;
      FRanges->AddMark(APara);
      F_Authors->AddAuthor(mark->FAuthor);
      runRange = nullptr;
    };
    // A paragraph's format change comes before its runs; the changes of the rows it starts come
    // before it, the outer row first.
    auto enter = [&](TKDNLogPara *APara) {
      para = APara;
      for (TKDNTableRow *row : RowsFrom(para)) {
        TKDNRevisionData *rev = row->Revision();
        if (!rev->FEnabled || !IsMarkKind(rev->FRevType)) continue;
        if (FRanges->AddRow(row)) F_Authors->AddAuthor(rev->FAuthor);
      }
      TKDNRevisionDataPAPX *prev = para->PAPX() ? para->PAPX()->GetRevision() : nullptr;
      if (prev && prev->FEnabled) {
        FRanges->Add(para, para->CRFirst(), prev)->Update(para, para->CRLast());
        F_Authors->AddAuthor(prev->FAuthor);
      }
    };
    while (it.Para()) {
      if (it.Para() != para) {
        leave(para);
        enter(it.Para());
      }
      TKDNCharRun *cr = it.CharRun();
      if (!cr) break;
      TKDNRevisionData *own = cr->Revision();
      if (IsRevisionMarker(cr)) {
        runRange = formatRange = nullptr;
        if (own && own->FEnabled) {
          TKDNRevisionRange *r = FRanges->Add(para, cr, own);
          TKDNCharRunLinked *next = static_cast<TKDNCharRunLinked *>(cr)->FLinkedNext;
          auto *nextPara = next ? dynamic_cast<TKDNLogPara *>(next->FField) : nullptr;
          if (next && nextPara) {
            r->Update(nextPara, next);
            it.BeginIterate(nextPara, next);  // the moved text is one range
            // The marks it passes lie inside it; the paragraph it ends in is entered here.
            if (nextPara != para) enter(nextPara);
          }
        }
      } else {
        if (own && own->FEnabled) {
          if (runRange && runRange->FRevision->Equal(own)) {
            runRange->Update(para, cr);
          } else {
            runRange = FRanges->Add(para, cr, own);
            F_Authors->AddAuthor(own->FAuthor);
          }
        } else {
          runRange = nullptr;
        }
        TKDNRevisionDataCHPX *crev = cr->CHPX() ? cr->CHPX()->GetRevision() : nullptr;
        if (crev && crev->FEnabled) {
          if (formatRange && formatRange->FRevision->Equal(crev)) {
            formatRange->Update(para, cr);
          } else {
            formatRange = FRanges->Add(para, cr, crev);
            F_Authors->AddAuthor(crev->FAuthor);
          }
        } else {
          formatRange = nullptr;
        }
      }
      if (!it.IterateNext()) break;
    }
    leave(para);
  }
  if (FChangedEvent) FChangedEvent(this);
}

void TKDNRevision::CheckInvalid() {
  if (!FInvalid) return;
  // The iteration goes on at the same place in the new list (never at a freed range).
  Integer index = FIterIndexAfterCollect >= 0 ? FIterIndexAfterCollect : (FIterRange ? FIterRange->FIndex : -1);
  Collect();
  FInvalid = false;
  FIterIndexAfterCollect = -1;
  if (index >= 0 && index < FRanges->Count()) FIterRange = FRanges->Items(index);
}

void TKDNRevision::BeginUpdate() {
  FIsWorking = true;
  FTempCount = FRanges->Count();
}

void TKDNRevision::EndUpdate() {
  FIsWorking = false;
  if (FTempCount > 0) Collect();
  FTempCount = 0;
}

bool TKDNRevision::BeginIterate(TKDNLogPos *ALP, bool ANext) {
  CheckInvalid();
  FIterRange = ANext ? FRanges->FindNext(ALP) : FRanges->FindPrev(ALP);
  return FIterRange != nullptr;
}

bool TKDNRevision::IterateNext() {
  CheckInvalid();
  if (!FIterRange) return false;
  if (FIterRange->FIndex >= FRanges->Count() - 1) {
    FIterRange = nullptr;
    return false;
  }
  FIterRange = FRanges->Items(FIterRange->FIndex + 1);
  return true;
}

bool TKDNRevision::IteratePrev() {
  CheckInvalid();
  if (!FIterRange) return false;
  if (FIterRange->FIndex <= 0) {
    FIterRange = nullptr;
    return false;
  }
  FIterRange = FRanges->Items(FIterRange->FIndex - 1);
  return true;
}

void TKDNRevision::Resolve(TKDNRevisionRange *ARevRange, bool AAccept) {
  if (!ARevRange) ARevRange = FIterRange;
  if (!ARevRange || ARevRange->FParent != FRanges.get()) return;
  const Integer iterIndex = FIterRange ? FIterRange->FIndex : -1;
  std::vector<Integer> removed{ARevRange->FIndex};
  // A row's paragraphs may go with it: nothing is merged after.
  TKDNLogParas *list = ARevRange->FPara1 && !ARevRange->FRow ? ARevRange->FPara1->Paras() : nullptr;
  Integer p1 = ARevRange->FPara1 ? ARevRange->FPara1->Index() : -1;
  Integer p2 = ARevRange->FPara2 && ARevRange->FPara2->Paras() == list ? ARevRange->FPara2->Index() : p1;
  const TKDNRevisionType kind = ARevRange->FRevision ? ARevRange->FRevision->FRevType : artUnknown;

  ResolveStep([&] {
    if (AAccept && (kind == artMoveFrom || kind == artMoveTo)) {
      if (TKDNRevisionRange *partner = FRanges->FindMove(ARevRange)) {
        removed.push_back(partner->FIndex);
        TKDNLogParas *plist = partner->FPara1 ? partner->FPara1->Paras() : nullptr;
        Integer q1 = partner->FPara1 ? partner->FPara1->Index() : -1;
        Integer q2 = partner->FPara2 && partner->FPara2->Paras() == plist ? partner->FPara2->Index() : q1;
        partner->Accept();
        // The partner's paragraphs shift this range's when they come first.
        if (plist && plist == list && q1 >= 0 && p1 >= 0) {
          p1 = std::min(p1, q1);
          p2 = std::max(p2, q2);
        }
      }
    }
    if (AAccept)
      ARevRange->Accept();
    else
      ARevRange->Reject();
    if (AAccept && list && p1 >= 0 && list->Count() > 0) {
      Integer last = list->Count() - 1;
      list->CombineCharRuns(std::min(p1, last), std::min(std::max(p1, p2), last));
    }
    if (!AAccept && FRevDeleted) FRevDeleted(ARevRange);
  });
  if (iterIndex >= 0) {
    bool iterGone = false;
    Integer before = 0;
    for (Integer r : removed) {
      if (r == iterIndex) iterGone = true;
      if (r < iterIndex) ++before;
    }
    Integer index = iterGone ? iterIndex : iterIndex - before;
    if (index >= 0 && index < FRanges->Count()) FIterRange = FRanges->Items(index);
  }
}

void TKDNRevision::Accept(TKDNRevisionRange *ARevRange) {
  Resolve(ARevRange, true);
}

void TKDNRevision::Reject(TKDNRevisionRange *ARevRange) {
  Resolve(ARevRange, false);
}

void TKDNRevision::AcceptAll() {
  ResolveAll(true);
}

void TKDNRevision::RejectAll() {
  ResolveAll(false);
}

void TKDNRevision::ResolveAll(bool AAccept) {
  CheckInvalid();
  while (FRanges->Count() > 0) {
    const Integer count = FRanges->Count();
    std::vector<TKDNLogParas *> lists;  // the lists whose runs are merged once at the end
    // The kinds are read first: a record goes with the change it describes.
    std::vector<bool> format(static_cast<size_t>(count));
    std::vector<bool> rows(static_cast<size_t>(count));
    for (Integer i = 0; i < count; ++i) {
      TKDNRevisionData *rev = FRanges->Items(i)->FRevision;
      format[static_cast<size_t>(i)] = rev && IsFormatKind(rev->FRevType);
      rows[static_cast<size_t>(i)] = FRanges->Items(i)->FRow != nullptr;
    }
    // One collection for the whole pass; a range left (a stretch edited out of order) gets
    // another pass while passes make progress.
    ResolveStep([&] {
      // Format changes first: they free no run, while resolving an insertion, a deletion or a move
      // may free runs that a format change over the same text still points at.
      for (Integer i = 0; i < count; ++i) {
        TKDNRevisionRange *r = FRanges->Items(i);
        if (!format[static_cast<size_t>(i)]) continue;
        if (AAccept && r->FPara1 && r->FPara1->Paras()) lists.push_back(r->FPara1->Paras());
        r->Apply(AAccept);
        if (!AAccept && FRevDeleted) FRevDeleted(r);
      }
      // The other changes share no run; from the last back, what one frees or joins (its own runs,
      // its paragraph, the paragraph after a mark) lies after every range still to come, so their
      // runs and paragraphs stay where they are.
      for (Integer i = count - 1; i >= 0; --i) {
        TKDNRevisionRange *r = FRanges->Items(i);
        if (format[static_cast<size_t>(i)] || rows[static_cast<size_t>(i)]) continue;
        if (AAccept && r->FPara1 && r->FPara1->Paras()) lists.push_back(r->FPara1->Paras());
        r->Apply(AAccept);
        if (!AAccept && FRevDeleted) FRevDeleted(r);
      }
      std::sort(lists.begin(), lists.end());
      lists.erase(std::unique(lists.begin(), lists.end()), lists.end());
      for (TKDNLogParas *list : lists)
        if (list->Count() > 0) list->CombineCharRuns(0, list->Count() - 1);
      // Rows last, as their paragraphs (and the lists above) may go with them; from the last back,
      // so that a row inside another row's cell goes before the outer one.
      for (Integer i = count - 1; i >= 0; --i) {
        TKDNRevisionRange *r = FRanges->Items(i);
        if (!rows[static_cast<size_t>(i)]) continue;
        r->Apply(AAccept);
        if (!AAccept && FRevDeleted) FRevDeleted(r);
      }
    });
    if (FRanges->Count() >= count) break;
  }
}

void TKDNRevision::ResolveStep(const std::function<void()> &AStep) {
  FIsWorking = true;
  try {
    AStep();
  } catch (...) {
    FIsWorking = false;
    FInvalid = true;
    throw;
  }
  FIsWorking = false;
  Collect();
  FInvalid = false;
  FIterIndexAfterCollect = -1;
}

void TKDNRevision::EnableAuthor(const String &AAuthor, bool AEnable) {
  VisitRecords(true, [&](TKDNRevisionData *ARevision) {
    if (ARevision->FAuthor == AAuthor) ARevision->FEnabled = AEnable;
  });
  Collect();
  FInvalid = false;
}

void TKDNRevision::EnableAuthor(Integer AAuthor, bool AEnable) {
  if (AAuthor < 0 || AAuthor >= F_Authors->Count()) return;
  EnableAuthor(String(F_Authors->GetItems(AAuthor)->Name()), AEnable);
}

void TKDNRevision::EnableAuthors(bool AEnable) {
  VisitRecords(false, [&](TKDNRevisionData *ARevision) { ARevision->FEnabled = AEnable; });
  Collect();
  FInvalid = false;
}

void TKDNRevision::RevisionDeleted(TKDNRevisionData *ASender) {
  if (FIsWorking || FRanges->Count() == 0) return;
  // The ranges may point at the freed record: drop them all, and let the iteration go on at the
  // same place once they are collected again.
  Integer former = -1;
  if (FIterRange) {
    // Ranges of the freed record vanish: one before the iteration range moves it up by one.
    former = FIterRange->FIndex;
    if (FIterRange->FRevision != ASender)
      for (Integer i = 0; i < FIterRange->FIndex; ++i)
        if (FRanges->Items(i)->FRevision == ASender) --former;
  }
  ClearRanges();
  FIterIndexAfterCollect = former;
  if (ASender) F_Authors->DeleteAuthor(ASender->FAuthor);
  FInvalid = true;
  if (FRevDeleted) FRevDeleted(nullptr);
}

}  // namespace kdn

// The revision manager: authors, new revision records and the range list.
#include "model/KDNRevision.h"

#include <cmath>

#include "model/KDNDocProps.h"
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

TKDNRevisionRanges::~TKDNRevisionRanges() = default;

TKDNRevisionRange *TKDNRevisionRanges::Add(TKDNLogPara *APara, TKDNCharRun *ACR, TKDNRevisionData *ARevision) {
  auto range = std::make_unique<TKDNRevisionRange>(this);
  range->FPara1 = range->FPara2 = APara;
  range->FCR1 = range->FCR2 = ACR;
  range->FRevision = ARevision;
  range->FIndex = Count();
  return AddNew(std::move(range));
}

void TKDNRevisionRanges::Remove(Integer AIndex) {
  Delete(AIndex);
  Reindex();
}

void TKDNRevisionRanges::Reindex() {
  for (Integer i = 0; i < Count(); ++i) Items(i)->FIndex = i;
}

TKDNRevisionRange *TKDNRevisionRanges::FindMove(TKDNRevisionRange *AFirst) {
  if (!AFirst || !AFirst->FRevision) return nullptr;
  for (Integer i = 0; i < Count(); ++i) {
    TKDNRevisionRange *r = Items(i);
    if (r == AFirst || !r->FRevision) continue;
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

void TKDNRevision::RevisionDeleted(TKDNRevisionData *ASender) {
  if (FIsWorking || FRanges->Count() == 0) return;
  // The ranges may point at the freed record: drop them all, and let the iteration go on at the
  // same place once they are collected again.
  Integer former = FIterRange ? FIterRange->FIndex : -1;
  ClearRanges();
  FIterIndexAfterCollect = former;
  if (ASender) F_Authors->DeleteAuthor(ASender->FAuthor);
  FInvalid = true;
  if (FRevDeleted) FRevDeleted(nullptr);
}

}  // namespace kdn

/*
 * Holds marks in a flat list and answers range queries by binary search. Find builds a probe mark
 * from the three values, halves the list with Greater and collects what the probe's Hit accepts
 * into the result list, which borrows its pointers from the main list. The search relies on
 * ascending order, yet Add only appends, so callers must add marks sorted by paragraph and end
 * position.
 */
#include "layout/KDNTextMarker.h"

#include "rtl/ObjectList.h"

namespace kdn {

TKDNTextMark::TKDNTextMark(Integer APara, Integer AStartLogPos, Integer AEndLogPos)
    : FStart{APara, AStartLogPos}, FEnd{APara, AEndLogPos} {}

void TKDNTextMark::SetPara(const Integer Value) {
  FStart.Para = Value;
  FEnd.Para = Value;
}

bool TKDNTextMark::Greater(const TKDNTextMark *AMark) const {
  if (FStart.Para == AMark->FStart.Para) return FEnd.LogPos > AMark->FEnd.LogPos;
  return FStart.Para > AMark->FStart.Para;
}

bool TKDNTextMark::GreaterEqual(const TKDNTextMark *AMark) const {
  return FStart.Para == AMark->FStart.Para && AMark->FEnd.LogPos >= FEnd.LogPos;
}

bool TKDNTextMark::Lesser(const TKDNTextMark *AMark) const {
  return FStart.Para == AMark->FStart.Para && AMark->FStart.LogPos < FStart.LogPos;
}

bool TKDNTextMark::Hit(const TKDNTextMark *AMark) const {
  return FStart.Para == AMark->FStart.Para && AMark->FStart.LogPos >= FStart.LogPos &&
         AMark->FEnd.LogPos <= FEnd.LogPos;
}

// raw new: the result list's constructor is private
TKDNTextMarks::TKDNTextMarks(bool AOwnsObject) : FOwnsObjects(AOwnsObject), FResult(new TKDNTextMarks(TResultTag{})) {}

TKDNTextMarks::TKDNTextMarks(TResultTag) {}

TKDNTextMarks::~TKDNTextMarks() = default;

std::unique_ptr<TKDNTextMark> TKDNTextMarks::Add(Integer APara, Integer AStartLogPos, Integer AEndLogPos) {
  return std::make_unique<TKDNTextMark>(APara, AStartLogPos, AEndLogPos);
}

void TKDNTextMarks::Add(TKDNTextMark *AMark) {
  if (!AMark) return;
  FItems.push_back(AMark);
  if (FOwnsObjects) FOwned.emplace_back(AMark);
}

TKDNTextMark *TKDNTextMarks::GetItems(int Index) const {
  if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
  return FItems[static_cast<size_t>(Index)];
}

// The result list is emptied too, because its pointers would otherwise outlive the marks FOwned
// has just freed. A result list has no FResult, which ends the recursion.
void TKDNTextMarks::Clear() {
  FItems.clear();
  FOwned.clear();
  if (FResult) FResult->Clear();
}

bool TKDNTextMarks::Find(Integer APara, Integer AStartLogPos, Integer AEndLogPos) {
  // A result list cannot be searched itself.
  if (!FResult) return false;
  FResult->Clear();
  const TKDNTextMark LProbe(APara, AStartLogPos, AEndLogPos);
  int LLo = 0;
  int LHi = Count() - 1;
  while (LLo <= LHi) {
    const int LMid = (LLo + LHi) / 2;
    TKDNTextMark *LMark = FItems[static_cast<size_t>(LMid)];
    if (LProbe.Hit(LMark)) {
      FResult->Add(LMark);
      // Neighbours are taken only while they hit without a break, so the result is not in list
      // order: hits at 3, 4 and 5 met first at 4 come out as 4, 3, 5.
      for (int i = LMid - 1; i >= 0 && LProbe.Hit(FItems[static_cast<size_t>(i)]); --i)
        FResult->Add(FItems[static_cast<size_t>(i)]);
      for (int i = LMid + 1; i < Count() && LProbe.Hit(FItems[static_cast<size_t>(i)]); ++i)
        FResult->Add(FItems[static_cast<size_t>(i)]);
      return true;
    }
    if (LMark->Greater(&LProbe))
      LHi = LMid - 1;
    else
      LLo = LMid + 1;
  }
  return false;
}

}  // namespace kdn

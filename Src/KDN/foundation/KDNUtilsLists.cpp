// Areas, the indexed list, the integer list and stack, parameter lists and the dictionary.
#include <algorithm>

#include "foundation/KDNUtils.h"
#include "rtl/SysUtils.h"

namespace kdn {

// ---- Areas ----

TKDNArea::~TKDNArea() = default;

void TKDNArea::Assign(const TKDNArea &AArea) {
  FX1 = AArea.FX1;
  FY1 = AArea.FY1;
  FX2 = AArea.FX2;
  FY2 = AArea.FY2;
}

void TKDNArea::Save() {
  if (!FSavedArea) FSavedArea = std::make_unique<TKDNArea>();
  FSavedArea->Assign(*this);
}

void TKDNArea::Restore() {
  if (FSavedArea) Assign(*FSavedArea);
}

TKDNAreaHitResult TKDNArea::HitY(double AY1, double AY2) const {
  if (AY1 < FY1) return aahrAbove;
  if (AY2 > FY2) return aahrBelow;
  return aahrInside;
}

bool TKDNArea::HitAreaY(double AY1, double AY2) const {
  return (AY1 < FY1 && AY2 > FY2) || (FY1 <= AY1 && AY1 <= FY2) || (FY1 <= AY2 && AY2 <= FY2);
}

TKDNClientArea::~TKDNClientArea() = default;

void TKDNClientArea::Assign(const TKDNClientArea &AArea) {
  TKDNArea::Assign(AArea);
  FCX2 = AArea.FCX2;
  FCY2 = AArea.FCY2;
  FCX1 = AArea.FCX1;
  FCY1 = AArea.FCY1;
}

void TKDNClientArea::Save() {
  if (!FSavedCArea) FSavedCArea = std::make_unique<TKDNClientArea>();
  FSavedCArea->Assign(*this);
}

void TKDNClientArea::Restore() {
  if (FSavedCArea) Assign(*FSavedCArea);
}

void TKDNClientArea::SetX1(double V) {
  FX1 = V;
  if (V > FCX1) FCX1 = V;
}

void TKDNClientArea::SetX2(double V) {
  FX2 = V;
  if (V < FCX2) FCX2 = V;
}

void TKDNClientArea::SetY1(double V) {
  FY1 = V;
  if (V > FCY1) FCY1 = V;
}

void TKDNClientArea::SetY2(double V) {
  FY2 = V;
  if (V < FCY2) FCY2 = V;
}

// ---- Indexed list ----

Integer TKDNIndexObject::LazyIndex() const {
  // The item holds its slot in the list's buffer; the slots after the gap are the gap's length
  // beyond the positions.
  const TKDNIndexObjectList *l = FLazyList;
  const size_t slot = static_cast<size_t>(FIndex);
  return static_cast<Integer>(slot < l->FGapStart ? slot : slot - (l->FGapEnd - l->FGapStart));
}

TKDNIndexObjectList::~TKDNIndexObjectList() {
  // No renumbering while the items go.
  FUpdating = true;
  for (int i = 0; i < Count(); ++i) {
    TKDNIndexObject *o = FItems[Slot(i)];
    if (FOwnsObjects)
      delete o;
    else if (o && o->FLazyList == this) {
      // The item outlives the list: it keeps its last position, not a place in a freed buffer.
      o->FIndex = i;
      o->FLazyList = nullptr;
    }
  }
}

void TKDNIndexObjectList::CheckIndex(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) RaiseListIndexError(AIndex);
}

TKDNIndexObject *TKDNIndexObjectList::GetItems(int AIndex) const {
  CheckIndex(AIndex);
  return FItems[Slot(AIndex)];
}

void TKDNIndexObjectList::OpenGap(int AIndex, size_t ARoom) {
  size_t at = static_cast<size_t>(AIndex);
  size_t gap = FGapEnd - FGapStart;
  if (gap < ARoom) {
    // Grow: the items after the gap move to the end of a larger buffer.
    size_t count = FItems.size() - gap;
    size_t newSize = std::max(count + ARoom, count + count / 2 + 16);
    size_t tail = FItems.size() - FGapEnd;
    FItems.resize(newSize, nullptr);
    std::copy_backward(FItems.begin() + static_cast<std::ptrdiff_t>(FGapEnd),
                       FItems.begin() + static_cast<std::ptrdiff_t>(FGapEnd + tail), FItems.end());
    FGapEnd = newSize - tail;
    gap = FGapEnd - FGapStart;
    SetSlots(FGapEnd, FItems.size());
  }
  auto b = FItems.begin();
  if (at < FGapStart) {
    // Items [at, gapStart) move behind the gap.
    size_t n = FGapStart - at;
    std::copy_backward(b + static_cast<std::ptrdiff_t>(at), b + static_cast<std::ptrdiff_t>(FGapStart),
                       b + static_cast<std::ptrdiff_t>(FGapEnd));
    FGapStart = at;
    FGapEnd -= n;
    SetSlots(FGapEnd, FGapEnd + n);
  } else if (at > FGapStart) {
    // Items after the gap up to position at move before it.
    size_t n = at - FGapStart;
    std::copy(b + static_cast<std::ptrdiff_t>(FGapEnd), b + static_cast<std::ptrdiff_t>(FGapEnd + n),
              b + static_cast<std::ptrdiff_t>(FGapStart));
    SetSlots(FGapStart, FGapStart + n);
    FGapStart += n;
    FGapEnd += n;
  }
  (void)gap;
}

void TKDNIndexObjectList::SetSlots(size_t AFrom, size_t ATo) {
  if (!FLazy) return;
  // Items of a list that does not own them are not numbered, unless they were while it did.
  for (size_t i = AFrom; i < ATo; ++i)
    if (TKDNIndexObject *o = FItems[i]; o && (FOwnsObjects || o->FLazyList == this)) {
      o->FIndex = static_cast<Integer>(i);
      o->FLazyList = this;
    }
}

void TKDNIndexObjectList::SetLazy(bool AValue) {
  FLazy = AValue;
  Reindex();
}

int TKDNIndexObjectList::Add(TKDNIndexObject *AObject) {
  int index = Count();
  OpenGap(index, 1);
  FItems[FGapStart] = AObject;
  if (FOwnsObjects && AObject) AObject->FIndex = index;
  SetSlots(FGapStart, FGapStart + 1);
  ++FGapStart;
  Notify(AObject, lnAdded, index);
  return index;
}

void TKDNIndexObjectList::Insert(int AIndex, TKDNIndexObject *AObject) {
  if (AIndex < 0 || AIndex > Count()) RaiseListIndexError(AIndex);
  OpenGap(AIndex, 1);
  FItems[FGapStart] = AObject;
  SetSlots(FGapStart, FGapStart + 1);
  ++FGapStart;
  Notify(AObject, lnAdded, AIndex);
}

void TKDNIndexObjectList::Insert(int AIndex, std::unique_ptr<TKDNIndexObject> AObject) {
  if (AIndex < 0 || AIndex > Count()) RaiseListIndexError(AIndex);
  Insert(AIndex, AObject.release());
}

void TKDNIndexObjectList::Delete(int AIndex) {
  CheckIndex(AIndex);
  OpenGap(AIndex, 0);
  TKDNIndexObject *o = FItems[FGapEnd];
  FItems[FGapEnd++] = nullptr;
  if (o) o->FLazyList = nullptr;
  Notify(o, lnDeleted, AIndex);
  if (FOwnsObjects) delete o;
}

int TKDNIndexObjectList::Remove(TKDNIndexObject *AObject) {
  int i = IndexOf(AObject);
  if (i >= 0) Delete(i);
  return i;
}

TKDNIndexObject *TKDNIndexObjectList::Extract(int AIndex) {
  CheckIndex(AIndex);
  OpenGap(AIndex, 0);
  TKDNIndexObject *o = FItems[FGapEnd++];
  if (o) {
    o->FIndex = -1;
    o->FLazyList = nullptr;
  }
  Notify(o, lnExtracted, AIndex);
  return o;
}

TKDNIndexObject *TKDNIndexObjectList::Extract(TKDNIndexObject *AObject) {
  int i = IndexOf(AObject);
  return i >= 0 ? Extract(i) : nullptr;
}

void TKDNIndexObjectList::Move(int ACurIndex, int ANewIndex) {
  if (ACurIndex == ANewIndex) return;
  CheckIndex(ACurIndex);
  CheckIndex(ANewIndex);
  OpenGap(ACurIndex, 0);
  TKDNIndexObject *o = FItems[FGapEnd++];
  OpenGap(ANewIndex, 1);
  FItems[FGapStart] = o;
  SetSlots(FGapStart, FGapStart + 1);
  ++FGapStart;
  // Moved items keep exact positions too.
  Changed(std::min(ACurIndex, ANewIndex));
}

void TKDNIndexObjectList::Exchange(int AIndex1, int AIndex2) {
  CheckIndex(AIndex1);
  CheckIndex(AIndex2);
  std::swap(FItems[Slot(AIndex1)], FItems[Slot(AIndex2)]);
  SetSlots(Slot(AIndex1), Slot(AIndex1) + 1);
  SetSlots(Slot(AIndex2), Slot(AIndex2) + 1);
  Changed(std::min(AIndex1, AIndex2));
}

void TKDNIndexObjectList::DeleteRange(int AIndex, int ACount) {
  if (ACount <= 0) return;
  CheckIndex(AIndex);
  CheckIndex(AIndex + ACount - 1);
  OpenGap(AIndex, 0);
  std::vector<TKDNIndexObject *> gone(FItems.begin() + static_cast<std::ptrdiff_t>(FGapEnd),
                                      FItems.begin() + static_cast<std::ptrdiff_t>(FGapEnd) + ACount);
  FGapEnd += static_cast<size_t>(ACount);
  const bool was = FUpdating;
  FUpdating = true;
  for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
    if (*it) (*it)->FLazyList = nullptr;
    Notify(*it, lnDeleted, AIndex);
    if (FOwnsObjects) delete *it;
  }
  FUpdating = was;
  Changed(AIndex);
}

void TKDNIndexObjectList::ExtractRange(int AIndex, int ACount, std::vector<TKDNIndexObject *> &AItems) {
  AItems.clear();
  if (ACount <= 0) return;
  CheckIndex(AIndex);
  CheckIndex(AIndex + ACount - 1);
  OpenGap(AIndex, 0);
  AItems.assign(FItems.begin() + static_cast<std::ptrdiff_t>(FGapEnd),
                FItems.begin() + static_cast<std::ptrdiff_t>(FGapEnd) + ACount);
  FGapEnd += static_cast<size_t>(ACount);
  const bool was = FUpdating;
  FUpdating = true;
  for (auto it = AItems.rbegin(); it != AItems.rend(); ++it) {
    if (*it) {
      (*it)->FIndex = -1;
      (*it)->FLazyList = nullptr;
    }
    Notify(*it, lnExtracted, AIndex);
  }
  FUpdating = was;
  Changed(AIndex);
}

void TKDNIndexObjectList::InsertRange(int AIndex, const std::vector<TKDNIndexObject *> &AItems) {
  if (AIndex < 0 || AIndex > Count()) RaiseListIndexError(AIndex);
  if (AItems.empty()) return;
  OpenGap(AIndex, AItems.size());
  std::copy(AItems.begin(), AItems.end(), FItems.begin() + static_cast<std::ptrdiff_t>(FGapStart));
  SetSlots(FGapStart, FGapStart + AItems.size());
  FGapStart += AItems.size();
  const bool was = FUpdating;
  FUpdating = true;
  for (size_t i = 0; i < AItems.size(); ++i) Notify(AItems[i], lnAdded, AIndex + static_cast<int>(i));
  FUpdating = was;
  Changed(AIndex);
}

void TKDNIndexObjectList::Clear() {
  std::vector<TKDNIndexObject *> items;
  for (int i = 0; i < Count(); ++i) items.push_back(FItems[Slot(i)]);
  std::vector<TKDNIndexObject *>().swap(FItems);
  FGapStart = FGapEnd = 0;
  FStaleFrom = std::numeric_limits<int>::max();
  for (TKDNIndexObject *o : items)
    if (o) o->FLazyList = nullptr;
  if (FOwnsObjects)
    for (TKDNIndexObject *o : items) delete o;
}

int TKDNIndexObjectList::IndexOf(const TKDNIndexObject *AObject) const {
  if (!AObject) return -1;
  int i = AObject->Index();
  if (i >= 0 && i < Count() && FItems[Slot(i)] == AObject) return i;
  for (int k = 0; k < Count(); ++k)
    if (FItems[Slot(k)] == AObject) return k;
  return -1;
}

void TKDNIndexObjectList::SetUpdating(bool AValue) {
  FUpdating = AValue;
  if (!AValue) Reindex();
}

void TKDNIndexObjectList::Reindex() {
  if (FOwnsObjects) FStaleFrom = std::numeric_limits<int>::max();
  ReindexFrom(0);
}

void TKDNIndexObjectList::Notify(TKDNIndexObject *, TKDNListNotification, int AIndex) {
  Changed(AIndex);
}

void TKDNIndexObjectList::Changed(int AIndex) {
  // A slot-numbered list has nothing to renumber.
  if (FLazy) return;
  FStaleFrom = std::min(FStaleFrom, AIndex);
  if (FUpdating || !FOwnsObjects) return;
  int from = FStaleFrom;
  FStaleFrom = std::numeric_limits<int>::max();
  ReindexFrom(from);
}

void TKDNIndexObjectList::ReindexFrom(int AFrom) {
  if (!FOwnsObjects) return;
  if (FLazy) {
    // The gap keeps the pointers of deleted or extracted items: only the slots around it are items.
    SetSlots(0, FGapStart);
    SetSlots(FGapEnd, FItems.size());
    return;
  }
  const int n = Count();
  for (int i = std::max(AFrom, 0); i < n; ++i)
    if (TKDNIndexObject *o = FItems[Slot(i)]) {
      o->FIndex = static_cast<Integer>(i);
      o->FLazyList = nullptr;
    }
}

// ---- Integer list, stack ----

Integer TKDNIntegerList::Items(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) RaiseListIndexError(AIndex);
  return FItems[static_cast<size_t>(AIndex)];
}

void TKDNIntegerList::SetItems(int AIndex, Integer AValue) {
  if (AIndex < 0 || AIndex >= Count()) RaiseListIndexError(AIndex);
  FItems[static_cast<size_t>(AIndex)] = AValue;
}

int TKDNIntegerList::Add(Integer AValue) {
  FItems.push_back(AValue);
  return Count() - 1;
}

void TKDNIntegerList::Insert(int AIndex, Integer AValue) {
  if (AIndex < 0 || AIndex > Count()) RaiseListIndexError(AIndex);
  FItems.insert(FItems.begin() + AIndex, AValue);
}

void TKDNIntegerList::Delete(int AIndex) {
  if (AIndex < 0 || AIndex >= Count()) RaiseListIndexError(AIndex);
  FItems.erase(FItems.begin() + AIndex);
}

int TKDNIntegerList::IndexOf(Integer AValue) const {
  auto it = std::find(FItems.begin(), FItems.end(), AValue);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void TKDNIntegerList::Assign(const TKDNIntegerList &AList) {
  if (&AList != this) FItems = AList.FItems;
}

void TKDNIntegerList::SetMinSize(int ASize, Integer AValue) {
  while (Count() < ASize) FItems.push_back(AValue);
}

String TKDNIntegerList::AsString() const {
  String r;
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (i > 0) r.push_back(u',');
    r += IntToStr(FItems[i]);
  }
  return r;
}

void TKDNIntegerList::SetAsString(StringView AText) {
  FItems.clear();
  String text(AText);
  while (!text.empty()) {
    String part = SplitAtChar(u',', text);
    FItems.push_back(part.empty() ? KDN_NO_ADJUST_VALUE : StrToIntDef(part, 0));
  }
}

void *TListStack::Pop() {
  if (FItems.empty()) return nullptr;
  void *p = FItems.back();
  FItems.pop_back();
  return p;
}

void *TListStack::GetItems(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) RaiseListIndexError(AIndex);
  return FItems[static_cast<size_t>(AIndex)];
}

// ---- Parameter list ----

TKDNParameter *TKDNParameterList::Add(const String &AParam, const String &AValue) {
  String value = AValue;
  StripQuotes(value);
  return AddNew(std::make_unique<TKDNParameter>(AParam, value));
}

void TKDNParameterList::Assign(StringView AText) {
  String text = Trim(AText);
  StripQuotes(text);
  while (!text.empty()) {
    const String &marker = (!FParamStart2.empty() && Pos(FParamStart2, text) > 0) ? FParamStart2 : FParamStart1;
    int p = marker.empty() ? 0 : Pos(marker, text);
    if (p <= 0) break;
    text.erase(0, static_cast<size_t>(p - 1) + marker.size());
    int next = Pos(marker, text);
    String item;
    if (next > 0) {
      item = text.substr(0, static_cast<size_t>(next - 1));
      text = Trim(StringView(text).substr(static_cast<size_t>(next - 1)));
    } else {
      item = std::move(text);
      text.clear();
    }
    int sep = FValueSep.empty() ? 0 : Pos(FValueSep, item);
    if (sep <= 1) continue;
    StringView view(item);
    Add(Trim(view.substr(0, static_cast<size_t>(sep - 1))),
        Trim(view.substr(static_cast<size_t>(sep - 1) + FValueSep.size())));
  }
}

void TKDNParameterList::AssignField(StringView AText) {
  String text = Trim(AText);
  SplitAtChar(u' ', text);  // the field type
  auto nextWord = [&text]() {
    while (!text.empty()) {
      String word = SplitAtCharExclQuoted(u' ', text);
      if (!word.empty()) return word;
    }
    return String();
  };
  for (String word = nextWord(); !word.empty(); word = nextWord()) {
    if (word.size() >= 2 && word[0] == u'\\') {
      if (word[1] == u'@' || word[1] == u'*') Add(word.substr(1), nextWord());
      continue;
    }
    Add(String(), word);
  }
}

bool TKDNParameterList::Find(StringView AParam, String &AValue) const {
  for (const auto &p : *this)
    if (AnsiSameText(p->Param(), AParam)) {
      AValue = AnsiLowerCase(p->Value());
      return true;
    }
  AValue.clear();
  return false;
}

bool TKDNParameterList::FindAsteriks(StringView AValue) const {
  for (const auto &p : *this)
    if (p->Param() == u"*" && AnsiSameText(p->Value(), AValue)) return true;
  return false;
}

// ---- Dictionary ----

void TKDNStringDictionaryLC::Add(StringView AKey, const String &AValue) {
  if (!FItems.emplace(AnsiLowerCase(AKey), AValue).second) throw Exception(u"Duplicate key");
}

String TKDNStringDictionaryLC::GetItems(StringView AKey) const {
  auto it = FItems.find(AnsiLowerCase(AKey));
  return it == FItems.end() ? String() : it->second;
}

bool TKDNStringDictionaryLC::HasKey(StringView AKey) const {
  return FItems.count(AnsiLowerCase(AKey)) > 0;
}

}  // namespace kdn

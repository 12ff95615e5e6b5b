// Areas, the indexed list, the integer list and stack, parameter lists and the dictionary.
#include <algorithm>
#include <array>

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

// Only one copy is held, so a second Save overwrites the first. Assign copies the four edges and
// leaves FSavedArea alone, so the copy has no saved state of its own.
void TKDNArea::Save() {
  if (!FSavedArea) FSavedArea = std::make_unique<TKDNArea>();
  FSavedArea->Assign(*this);
}

// Does nothing if Save was not called before. The copy is kept, so the same state can be restored
// repeatedly.
void TKDNArea::Restore() {
  if (FSavedArea) Assign(*FSavedArea);
}

// The upper edge is tested first, so a span that sticks out on both sides counts as above: with an
// area of 10 to 20, the span 5 to 25 gives aahrAbove. Spans that only touch an edge are inside.
TKDNAreaHitResult TKDNArea::HitY(double AY1, double AY2) const {
  if (AY1 < FY1) return aahrAbove;
  if (AY2 > FY2) return aahrBelow;
  return aahrInside;
}

// True when the span and the area share at least one point. The first test catches a span that
// covers the whole area, where neither end lies within it; the others catch an end inside or on an
// edge, such as 20 to 30 against 10 to 20.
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

// Uses its own slot rather than the base one, so that the four client edges are saved along with
// the outer ones.
void TKDNClientArea::Save() {
  if (!FSavedCArea) FSavedCArea = std::make_unique<TKDNClientArea>();
  FSavedCArea->Assign(*this);
}

void TKDNClientArea::Restore() {
  if (FSavedCArea) Assign(*FSavedCArea);
}

// The four setters push the client edge inwards when the outer edge passes it, but do not pull it
// back out. With FCX1 at 5, SetX1(10) moves it to 10; a later SetX1(0) leaves it at 10.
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

TKDNIndexObjectList::~TKDNIndexObjectList() {
  // No renumbering while the items go.
  FUpdating = true;
  for (TItem &o : FItems) o.reset();
}

void TKDNIndexObjectList::CheckIndex(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) RaiseListIndexError(AIndex);
}

TKDNIndexObject *TKDNIndexObjectList::GetItems(int AIndex) const {
  CheckIndex(AIndex);
  return FItems[Slot(AIndex)].get();
}

// Items lie in FItems before FGapStart and from FGapEnd on; the slots between are empty. On return
// the gap starts at position AIndex and has at least ARoom slots, so edits near one place move few
// items. AIndex must already be checked, from 0 to Count().
void TKDNIndexObjectList::OpenGap(int AIndex, size_t ARoom) {
  size_t at = static_cast<size_t>(AIndex);
  size_t gap = FGapEnd - FGapStart;
  auto it = [this](size_t AAt) { return FItems.begin() + static_cast<std::ptrdiff_t>(AAt); };
  if (gap < ARoom) {
    // Grow: the items after the gap move to the end of a larger buffer.
    size_t count = FItems.size() - gap;
    // Most lists (a paragraph's runs, a cell's paragraphs) hold an item or two: a first buffer of
    // a few slots, then growth by half.
    size_t newSize = std::max(count + ARoom, count + count / 2 + 4);
    size_t tail = FItems.size() - FGapEnd;
    // For example, three items without a gap and room for one give max(4, 3 + 1 + 4) = 8 slots.
    // The tail has to be moved from its end backwards, since its old and new places may overlap.
    FItems.resize(newSize);
    std::move_backward(it(FGapEnd), it(FGapEnd + tail), FItems.end());
    FGapEnd = newSize - tail;
    SetSlots(FGapEnd, FItems.size());
  }
  if (at < FGapStart) {
    // Items [at, gapStart) move behind the gap.
    size_t n = FGapStart - at;
    std::move_backward(it(at), it(FGapStart), it(FGapEnd));
    FGapStart = at;
    FGapEnd -= n;
    SetSlots(FGapEnd, FGapEnd + n);
  } else if (at > FGapStart) {
    // Items after the gap up to position at move before it.
    size_t n = at - FGapStart;
    std::move(it(FGapEnd), it(FGapEnd + n), it(FGapStart));
    SetSlots(FGapStart, FGapStart + n);
    FGapStart += n;
    FGapEnd += n;
  }
}

// In lazy mode FIndex holds the slot and not the position, so it has to be rewritten whenever an
// item changes slot, but not when the gap merely grows or shrinks beside it.
void TKDNIndexObjectList::SetSlots(size_t AFrom, size_t ATo) {
  if (!FLazy) return;
  for (size_t i = AFrom; i < ATo; ++i)
    if (TKDNIndexObject *o = FItems[i].get()) {
      o->FIndex = static_cast<Integer>(i);
      o->FLazyList = this;
    }
}

// The flag is set before Reindex because ReindexFrom chooses by it between slots with a back
// pointer and plain positions without one.
void TKDNIndexObjectList::SetLazy(bool AValue) {
  FLazy = AValue;
  Reindex();
}

// Expects OpenGap to have been called for the wanted position, which puts that item right behind
// the gap. Taking it widens the gap by one slot, and the move leaves that slot null.
TKDNIndexObjectList::TItem TKDNIndexObjectList::TakeAfterGap(TKDNListNotification AAction) {
  TItem o = std::move(FItems[FGapEnd++]);
  if (o) {
    // An item handed over no longer has a position; one about to be freed keeps its last.
    if (AAction == lnExtracted) o->FIndex = -1;
    o->FLazyList = nullptr;
  }
  return o;
}

int TKDNIndexObjectList::Add(TItem AObject) {
  // An appended item is numbered at once, also while the list is updating.
  const int index = Count();
  if (AObject) AObject->FIndex = index;
  Put(index, std::move(AObject));
  return index;
}

void TKDNIndexObjectList::Insert(int AIndex, TItem AObject) {
  if (AIndex < 0 || AIndex > Count()) RaiseListIndexError(AIndex);
  Put(AIndex, std::move(AObject));
}

void TKDNIndexObjectList::Put(int AIndex, TItem AObject) {
  OpenGap(AIndex, 1);
  // The plain pointer is taken before ownership passes to the slot, because Notify still needs it
  // afterwards.
  TKDNIndexObject *o = AObject.get();
  FItems[FGapStart] = std::move(AObject);
  SetSlots(FGapStart, FGapStart + 1);
  ++FGapStart;
  Notify(o, lnAdded, AIndex);
}

void TKDNIndexObjectList::Delete(int AIndex) {
  CheckIndex(AIndex);
  OpenGap(AIndex, 0);
  // The local owner keeps the item alive during Notify; it is freed when Delete returns.
  TItem o = TakeAfterGap(lnDeleted);
  Notify(o.get(), lnDeleted, AIndex);
}

int TKDNIndexObjectList::Remove(TKDNIndexObject *AObject) {
  int i = IndexOf(AObject);
  if (i >= 0) Delete(i);
  return i;
}

TKDNIndexObjectList::TItem TKDNIndexObjectList::Extract(int AIndex) {
  CheckIndex(AIndex);
  OpenGap(AIndex, 0);
  TItem o = TakeAfterGap(lnExtracted);
  Notify(o.get(), lnExtracted, AIndex);
  return o;
}

TKDNIndexObjectList::TItem TKDNIndexObjectList::Extract(TKDNIndexObject *AObject) {
  int i = IndexOf(AObject);
  return i >= 0 ? Extract(i) : nullptr;
}

// ANewIndex is the position after the move, since the item is taken out first: in A B C D, Move(0,
// 2) gives B C A D. The slot just vacated supplies the room, so the buffer does not grow. Notify
// is not called, as nothing enters or leaves the list.
void TKDNIndexObjectList::Move(int ACurIndex, int ANewIndex) {
  if (ACurIndex == ANewIndex) return;
  CheckIndex(ACurIndex);
  CheckIndex(ANewIndex);
  OpenGap(ACurIndex, 0);
  TItem o = std::move(FItems[FGapEnd++]);
  OpenGap(ANewIndex, 1);
  FItems[FGapStart] = std::move(o);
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
  // The items leave from the last, a block at a time, through a small local buffer: a large one
  // would cost an allocation, and freeing it makes the allocator sort every freed item's memory
  // at once.
  OpenGap(AIndex + ACount, 0);
  constexpr size_t kBlock = 64;
  std::array<TItem, kBlock> block;
  const bool was = FUpdating;
  // Holds back renumbering during the notifications, which would otherwise run once per item. The
  // former value is put back before the last Changed, so an enclosing update still postpones it.
  FUpdating = true;
  for (size_t left = static_cast<size_t>(ACount); left > 0;) {
    const size_t n = std::min(left, kBlock);
    FGapStart -= n;
    left -= n;
    for (size_t i = 0; i < n; ++i) {
      block[i] = std::move(FItems[FGapStart + i]);
      if (block[i]) block[i]->FLazyList = nullptr;
    }
    // The item after the range now stands where the block began.
    const int at = static_cast<int>(FGapStart);
    for (size_t i = n; i-- > 0;) {
      Notify(block[i].get(), lnDeleted, at);
      block[i].reset();
    }
  }
  FUpdating = was;
  Changed(AIndex);
}

TKDNIndexObjectList::TItems TKDNIndexObjectList::ExtractRange(int AIndex, int ACount) {
  TItems items;
  if (ACount <= 0) return items;
  CheckIndex(AIndex);
  CheckIndex(AIndex + ACount - 1);
  OpenGap(AIndex, 0);
  items.reserve(static_cast<size_t>(ACount));
  for (int i = 0; i < ACount; ++i) items.push_back(TakeAfterGap(lnExtracted));
  const bool was = FUpdating;
  FUpdating = true;
  // The items keep their list order in the result but are reported from the last to the first, all
  // with AIndex, when the whole range has already left the list.
  for (auto it = items.rbegin(); it != items.rend(); ++it) Notify(it->get(), lnExtracted, AIndex);
  FUpdating = was;
  Changed(AIndex);
  return items;
}

void TKDNIndexObjectList::InsertRange(int AIndex, TItems AItems) {
  if (AIndex < 0 || AIndex > Count()) RaiseListIndexError(AIndex);
  if (AItems.empty()) return;
  const size_t n = AItems.size();
  OpenGap(AIndex, n);
  // Remembers the plain pointers, as AItems no longer owns the items once they are in their slots.
  // Notify is called only when all of them are in place.
  std::vector<TKDNIndexObject *> put;
  put.reserve(n);
  for (TItem &o : AItems) {
    put.push_back(o.get());
    FItems[FGapStart + put.size() - 1] = std::move(o);
  }
  SetSlots(FGapStart, FGapStart + n);
  FGapStart += n;
  const bool was = FUpdating;
  FUpdating = true;
  for (size_t i = 0; i < n; ++i) Notify(put[i], lnAdded, AIndex + static_cast<int>(i));
  FUpdating = was;
  Changed(AIndex);
}

void TKDNIndexObjectList::Clear() {
  TItems items;
  items.reserve(static_cast<size_t>(Count()));
  for (int i = 0; i < Count(); ++i) items.push_back(std::move(FItems[Slot(i)]));
  // Swapping with an empty vector also releases the buffer, which clear() would not do. Neither
  // Notify nor Changed is called here.
  TItems().swap(FItems);
  FGapStart = FGapEnd = 0;
  FStaleFrom = std::numeric_limits<int>::max();
  for (TItem &o : items)
    if (o) o->FLazyList = nullptr;
  // The items go in order, each while the list is already empty.
  for (TItem &o : items) o.reset();
}

// The item's own number is only a hint and is checked against the slot. It can be out of date
// during an update, and an item of another list may carry a matching number, so a mismatch leads
// to a full search. Returns -1 for null or a stranger.
int TKDNIndexObjectList::IndexOf(const TKDNIndexObject *AObject) const {
  if (!AObject) return -1;
  int i = AObject->Index();
  if (i >= 0 && i < Count() && FItems[Slot(i)].get() == AObject) return i;
  for (int k = 0; k < Count(); ++k)
    if (FItems[Slot(k)].get() == AObject) return k;
  return -1;
}

// Ending an update renumbers the whole list, whatever FStaleFrom says.
void TKDNIndexObjectList::SetUpdating(bool AValue) {
  FUpdating = AValue;
  if (!AValue) Reindex();
}

void TKDNIndexObjectList::Reindex() {
  FStaleFrom = std::numeric_limits<int>::max();
  ReindexFrom(0);
}

void TKDNIndexObjectList::Notify(TKDNIndexObject *, TKDNListNotification, int AIndex) {
  Changed(AIndex);
}

// FStaleFrom is the lowest position whose number may be wrong; the largest int means none. Changes
// at 7, 3 and 5 during an update leave it at 3. OrderChanged is called for every change, also when
// renumbering is postponed or not needed.
void TKDNIndexObjectList::Changed(int AIndex) {
  OrderChanged(AIndex);
  // A slot-numbered list has nothing to renumber.
  if (FLazy) return;
  FStaleFrom = std::min(FStaleFrom, AIndex);
  if (FUpdating) return;
  int from = FStaleFrom;
  FStaleFrom = std::numeric_limits<int>::max();
  ReindexFrom(from);
}

void TKDNIndexObjectList::ReindexFrom(int AFrom) {
  // Slots are rewritten on both sides of the gap, regardless of AFrom.
  if (FLazy) {
    SetSlots(0, FGapStart);
    SetSlots(FGapEnd, FItems.size());
    return;
  }
  const int n = Count();
  for (int i = std::max(AFrom, 0); i < n; ++i)
    if (TKDNIndexObject *o = FItems[Slot(i)].get()) {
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

// Only lengthens the list, filling with AValue; a longer list stays as it is.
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

// Replaces the contents. An empty part stands for KDN_NO_ADJUST_VALUE and an unreadable one
// becomes 0, so "5,x,,7" gives 5, 0, KDN_NO_ADJUST_VALUE and 7. AsString writes that constant as a
// number, not as an empty part.
void TKDNIntegerList::SetAsString(StringView AText) {
  FItems.clear();
  String text(AText);
  while (!text.empty()) {
    String part = SplitAtChar(u',', text);
    FItems.push_back(part.empty() ? KDN_NO_ADJUST_VALUE : StrToIntDef(part, 0));
  }
}

// Returns null on an empty stack, so a stored null cannot be told from the end.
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

// Adds to the entries already present. With "-" as marker and "=" as separator, "-a=1 -b=2" gives
// a with 1 and b with 2; text before the first marker is dropped.
void TKDNParameterList::Assign(StringView AText) {
  String text = Trim(AText);
  StripQuotes(text);
  while (!text.empty()) {
    // Chosen anew for each item: the second marker wins as long as it occurs anywhere in the
    // remaining text.
    const String &marker = (!FParamStart2.empty() && Pos(FParamStart2, text) > 0) ? FParamStart2 : FParamStart1;
    int p = marker.empty() ? 0 : Pos(marker, text);
    if (p <= 0) break;
    text.erase(0, static_cast<size_t>(p - 1) + marker.size());
    int next = Pos(marker, text);
    String item;
    if (next > 0) {
      item = text.substr(0, static_cast<size_t>(next - 1));
      // The next marker stays at the front of the text, so the following pass finds it there.
      text = Trim(StringView(text).substr(static_cast<size_t>(next - 1)));
    } else {
      item = std::move(text);
      text.clear();
    }
    int sep = FValueSep.empty() ? 0 : Pos(FValueSep, item);
    // Pos counts from 1, so 0 means no separator and 1 an empty name; both are skipped.
    if (sep <= 1) continue;
    StringView view(item);
    Add(Trim(view.substr(0, static_cast<size_t>(sep - 1))),
        Trim(view.substr(static_cast<size_t>(sep - 1) + FValueSep.size())));
  }
}

// Switches \@ and \* take the next word as their value, other switches are ignored, and plain
// words are added with an empty name. "REF mark \h \* Upper" gives an unnamed "mark" and "*" with
// "Upper".
void TKDNParameterList::AssignField(StringView AText) {
  String text = Trim(AText);
  SplitAtChar(u' ', text);  // the field type
  // Skips the empty words that repeated spaces produce, so an empty result means the text is used
  // up.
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

// The first matching name wins, ignoring case. The value comes back in lower case, so callers must
// compare it with lower-case text; on failure it is emptied.
bool TKDNParameterList::Find(StringView AParam, String &AValue) const {
  for (const auto &p : *this)
    if (AnsiSameText(p->Param(), AParam)) {
      AValue = AnsiLowerCase(p->Value());
      return true;
    }
  AValue.clear();
  return false;
}

// Looks through all entries, because a field may hold several \* switches and Find would stop at
// the first.
bool TKDNParameterList::FindAsteriks(StringView AValue) const {
  for (const auto &p : *this)
    if (p->Param() == u"*" && AnsiSameText(p->Value(), AValue)) return true;
  return false;
}

// ---- Dictionary ----

void TKDNStringDictionaryLC::Add(StringView AKey, const String &AValue) {
  // Keys are stored in lower case and looked up the same way, so "Key" and "KEY" collide. On a
  // duplicate the earlier value stays and the exception is raised.
  if (!FItems.emplace(AnsiLowerCase(AKey), AValue).second) throw Exception(u"Duplicate key");
}

// A missing key and a stored empty value both give an empty string; HasKey tells them apart.
String TKDNStringDictionaryLC::GetItems(StringView AKey) const {
  auto it = FItems.find(AnsiLowerCase(AKey));
  return it == FItems.end() ? String() : it->second;
}

bool TKDNStringDictionaryLC::HasKey(StringView AKey) const {
  return FItems.count(AnsiLowerCase(AKey)) > 0;
}

}  // namespace kdn

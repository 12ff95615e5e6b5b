// Border lines, four-sided border records, tab stops and paragraph shading.
#include <algorithm>
#include <typeinfo>

#include "foundation/KDNUtils.h"
#include "model/KDNDocProps.h"
#include "model/KDNDocPropsPriv.h"

namespace kdn {

// ---------------------------------------------------------------------------------------------
// TKDNDocPropBorder
// ---------------------------------------------------------------------------------------------

std::unique_ptr<TKDNDocPropOwnedObj> TKDNDocPropBorder::CreateObj() const {
  return std::make_unique<TKDNDocPropBorder>();
}

// An object of another type, like a null one, comes out of the cast as null, and the overload for
// borders then leaves this border as it was.
void TKDNDocPropBorder::Assign(const TKDNDocPropOwnedObj *AOwnedObj) {
  Assign(dynamic_cast<const TKDNDocPropBorder *>(AOwnedObj));
}

// Null changes nothing here, whereas TKDNDocPropBorders::Assign takes null to mean no borders and
// clears.
void TKDNDocPropBorder::Assign(const TKDNDocPropBorder *ABorder) {
  if (!ABorder) return;
  FWidth = ABorder->FWidth;
  FColor = ABorder->FColor;
  FStyle = ABorder->FStyle;
  _FSpace = ABorder->_FSpace;
}

// The exact types must match, so an object of a derived class is never equal to a plain border;
// this is also what makes the static_cast sound. Width and space are compared without a tolerance.
bool TKDNDocPropBorder::Equal(const TKDNDocPropOwnedObj *AOwnedObj) const {
  if (!AOwnedObj || typeid(*AOwnedObj) != typeid(*this)) return false;
  auto *b = static_cast<const TKDNDocPropBorder *>(AOwnedObj);
  return FWidth == b->FWidth && FColor == b->FColor && FStyle == b->FStyle && _FSpace == b->_FSpace;
}

void TKDNDocPropBorder::Clear() {
  // The style becomes stbNone, not the stbNil that DeleteNil looks for, so a cleared side still
  // counts as assigned.
  SetVals(0.0, KDN_NO_COLOR, stbNone, 0.0);
}

void TKDNDocPropBorder::SetVals(double AWidth, uint32_t AColor, TST_Border AStyle, double ASpace) {
  FWidth = AWidth;
  FColor = AColor;
  FStyle = AStyle;
  _FSpace = ASpace;
}

void TKDNDocPropBorder::ColorRGB(uint8_t AR, uint8_t AG, uint8_t AB) {
  // Red goes to the high byte: 0x12, 0x34, 0x56 gives 0x123456. The casts keep the shifts in
  // unsigned arithmetic.
  FColor = (uint32_t(AR) << 16) | (uint32_t(AG) << 8) | AB;
}

// RevRGB serves both directions, so a colour set through SetTColor comes back the same only as
// long as RevRGB undoes itself.
uint32_t TKDNDocPropBorder::GetTColor() const {
  return RevRGB(FColor);
}
void TKDNDocPropBorder::SetTColor(uint32_t AColor) {
  FColor = RevRGB(AColor);
}

void TKDNDocPropBorder::GetDebugList(const String &ACaption, TStringList &AList, const String &AIndent) const {
  using namespace docprops;
  AddLine(AList, AIndent + u"*** " + ACaption + u" ***");
  AddLine(AList, AIndent + u"  Width: " + Fixed1(FWidth));
  AddLine(AList, AIndent + u"  Color: " + Hex8(FColor));
  // A style beyond the name table is printed as its number, so the table is not read past its end.
  String name = FStyle < TST_BorderCount ? String(TST_BorderStr[FStyle]) : IntText(FStyle);
  AddLine(AList, AIndent + u"  Style: " + name);
  AddLine(AList, AIndent + u"  Space: " + Fixed1(_FSpace));
}

// ---------------------------------------------------------------------------------------------
// TKDNDocPropBorders
// ---------------------------------------------------------------------------------------------

bool TKDNDocPropBordersView::Assigned() const {
  return FLeft || FTop || FRight || FBottom;
}
bool TKDNDocPropBordersView::AllAssigned() const {
  return FLeft && FTop && FRight && FBottom;
}

// The other three sides are compared with the left one. AllAssigned has to come first, because the
// comparison reads through all four pointers.
bool TKDNDocPropBordersView::AllEqual() const {
  if (!AllAssigned()) return false;
  auto same = [this](const TKDNDocPropBorder *b) {
    return b->FWidth == FLeft->FWidth && b->FStyle == FLeft->FStyle && b->FColor == FLeft->FColor &&
           b->_FSpace == FLeft->_FSpace;
  };
  return same(FTop) && same(FRight) && same(FBottom);
}

void TKDNDocPropBordersView::Clear() {
  FLeft = FTop = FRight = FBottom = nullptr;
}

TKDNDocPropBorders::TKDNDocPropBorders(bool AAddAll) {
  if (AAddAll) AddAll();
}

TKDNDocPropBorders::~TKDNDocPropBorders() = default;

// The view borrows the sides and owns nothing. It goes stale for any side that Clear, Assign or
// DeleteNil later replaces or frees; adding sides that are missing does not disturb the ones it
// already refers to.
TKDNDocPropBordersView TKDNDocPropBorders::View() const {
  TKDNDocPropBordersView v;
  v.FLeft = FLeft.get();
  v.FTop = FTop.get();
  v.FRight = FRight.get();
  v.FBottom = FBottom.get();
  return v;
}

namespace {
// A side that exists is returned with its values untouched, so calling an Add method twice is
// harmless and gives the same pointer. That pointer belongs to the record.
TKDNDocPropBorder *AddSide(std::unique_ptr<TKDNDocPropBorder> &ASide) {
  if (!ASide) ASide = std::make_unique<TKDNDocPropBorder>();
  return ASide.get();
}
}  // namespace

TKDNDocPropBorder *TKDNDocPropBorders::AddLeft() {
  return AddSide(FLeft);
}
TKDNDocPropBorder *TKDNDocPropBorders::AddTop() {
  return AddSide(FTop);
}
TKDNDocPropBorder *TKDNDocPropBorders::AddRight() {
  return AddSide(FRight);
}
TKDNDocPropBorder *TKDNDocPropBorders::AddBottom() {
  return AddSide(FBottom);
}

void TKDNDocPropBorders::AddAll() {
  AddLeft();
  AddTop();
  AddRight();
  AddBottom();
}

void TKDNDocPropBorders::Assign(const TKDNDocPropBorders *ABorders) {
  if (ABorders == this) return;
  if (!ABorders) {
    Clear();
    return;
  }
  Assign(ABorders->View());
}

// Makes deep copies, so the two records share no border afterwards.
void TKDNDocPropBorders::Assign(const TKDNDocPropBordersView &ABorders) {
  // Copied before the old sides go: the view may refer to them.
  auto copy = [](const TKDNDocPropBorder *ASource) {
    // A side missing in the source stays null here; a default border in its place would make
    // AllAssigned true for a record that lacks sides.
    std::unique_ptr<TKDNDocPropBorder> side;
    if (ASource) {
      side = std::make_unique<TKDNDocPropBorder>();
      side->Assign(ASource);
    }
    return side;
  };
  auto left = copy(ABorders.FLeft), top = copy(ABorders.FTop), right = copy(ABorders.FRight),
       bottom = copy(ABorders.FBottom);
  FLeft = std::move(left);
  FTop = std::move(top);
  FRight = std::move(right);
  FBottom = std::move(bottom);
}

void TKDNDocPropBorders::Clear() {
  FLeft.reset();
  FTop.reset();
  FRight.reset();
  FBottom.reset();
}

// A side whose style is stbNil is dropped altogether, after which Assigned and AllAssigned see it
// as missing.
void TKDNDocPropBorders::DeleteNil() {
  // The loop runs over addresses, since an initializer list would have to copy the unique_ptrs
  // themselves.
  for (std::unique_ptr<TKDNDocPropBorder> *side : {&FLeft, &FTop, &FRight, &FBottom})
    if (*side && (*side)->FStyle == stbNil) side->reset();
}

// ---------------------------------------------------------------------------------------------
// TKDNDocPropBordersStack, TKDNDocPropBordersList
// ---------------------------------------------------------------------------------------------

void TKDNDocPropBordersStack::Push(const TKDNDocPropBorders *ABorders) {
  // The entry is a deep copy, so later changes to ABorders do not reach it. Null pushes an empty
  // record, which keeps pushes and pops paired.
  auto copy = std::make_unique<TKDNDocPropBorders>();
  copy->Assign(ABorders);
  FItems.push_back(std::move(copy));
}

void TKDNDocPropBordersStack::Pop(TKDNDocPropBorders *ABorders) {
  // With nothing saved, ABorders keeps its current sides instead of being cleared.
  if (FItems.empty()) return;
  // Ownership is taken before pop_back, which would otherwise destroy the record that is still to
  // be copied. A null ABorders just discards the entry.
  std::unique_ptr<TKDNDocPropBorders> top = std::move(FItems.back());
  FItems.pop_back();
  if (ABorders) ABorders->Assign(top.get());
}

// The stack keeps ownership; the pointer is good until this entry is popped.
TKDNDocPropBorders *TKDNDocPropBordersStack::Peek() const {
  return FItems.empty() ? nullptr : FItems.back().get();
}

TKDNDocPropBorders *TKDNDocPropBordersList::Add() {
  return AddNew(std::make_unique<TKDNDocPropBorders>());
}

bool TKDNDocPropBordersList::LastAllAssigned() const {
  // An empty list answers true, so LastForSide starts a first record without a test of its own.
  return Count() == 0 || Last()->AllAssigned();
}

// Sides gather in the last record until it has all four. Left, top, right and bottom in turn fill
// one record and a fifth call opens the next, but left twice in a row gives the same border, as
// the record is not yet full.
TKDNDocPropBorders *TKDNDocPropBordersList::LastForSide() {
  return LastAllAssigned() ? Add() : Last();
}

TKDNDocPropBorder *TKDNDocPropBordersList::AddLeft() {
  return FLastAdded = LastForSide()->AddLeft();
}
TKDNDocPropBorder *TKDNDocPropBordersList::AddTop() {
  return FLastAdded = LastForSide()->AddTop();
}
TKDNDocPropBorder *TKDNDocPropBordersList::AddRight() {
  return FLastAdded = LastForSide()->AddRight();
}
TKDNDocPropBorder *TKDNDocPropBordersList::AddBottom() {
  return FLastAdded = LastForSide()->AddBottom();
}

// Never gives null: with no side added yet, it opens a new record and uses its top side.
TKDNDocPropBorder *TKDNDocPropBordersList::GetLastAdded() {
  if (!FLastAdded) FLastAdded = Add()->AddTop();
  return FLastAdded;
}

void TKDNDocPropBordersList::Assign(const TKDNDocPropBordersList *AList) {
  if (AList == this) return;
  Clear();
  // The border it pointed to belonged to a record that Clear has removed. The copying below does
  // not set it again, so GetLastAdded would open a further record after an Assign.
  FLastAdded = nullptr;
  if (!AList) return;
  for (const auto &b : *AList) Add()->Assign(b.get());
}

// ---------------------------------------------------------------------------------------------
// Tab stops
// ---------------------------------------------------------------------------------------------

void TKDNTabStop::Assign(const TKDNTabStop *ATab) {
  // Copies the values alone and informs no list; TKDNTabStops::Add sees to the order and the Touch
  // around this call.
  FPosition = ATab->FPosition;
  FAlignment = ATab->FAlignment;
  FLeader = ATab->FLeader;
}

bool TKDNTabStop::Equal(const TKDNTabStop *ATab) const {
  // Positions match when they differ by the tolerance or less, in either direction; alignment and
  // leader must match exactly.
  double d = FPosition - ATab->FPosition;
  return d <= KDN_TAB_POS_TOLERANCE && d >= -KDN_TAB_POS_TOLERANCE && FAlignment == ATab->FAlignment &&
         FLeader == ATab->FLeader;
}

std::unique_ptr<TKDNDocPropOwnedObj> TKDNTabStops::CreateObj() const {
  return std::make_unique<TKDNTabStops>();
}

void TKDNTabStops::Assign(const TKDNDocPropOwnedObj *AOwnedObj) {
  Assign(dynamic_cast<const TKDNTabStops *>(AOwnedObj));
}

void TKDNTabStops::Assign(const TKDNTabStops *ATabStops) {
  if (ATabStops == this) return;
  FItems.Clear();
  // An empty list is in order and owes no sort, whatever the flags said of the old stops.
  FItems.FOrdered = true;
  FItems.FSortOwed = false;
  // Comes before the null check, so that emptying the list counts as a change too.
  Touch();
  if (!ATabStops) return;
  // These copies are appended unsorted and clear FOrdered if one lies before its predecessor. The
  // Sort that follows then has work to do; for a source already in order it returns at once.
  for (const auto &t : ATabStops->FItems) Add(t.get());
  Sort();
}

uint64_t TKDNTabStops::NextStamp() {
  // Counts up for the process: a list made where a freed one lay never takes its stamp.
  static uint64_t counter = 0;
  // The first stamp is 1, so 0 is never handed out.
  return ++counter;
}

TKDNTabStop *TKDNTabStops::Add(double APosition, TKDNTabStopAlignment AAlignment, TKDNTabStopLeader ALeader) {
  // Sorting is deferred: a stop after the last one in an ordered list is already in its place.
  const bool inPlace = !FItems.FSortOwed && FItems.FOrdered && (Count() == 0 || FItems.Last()->FPosition <= APosition);
  TKDNTabStop *t = FItems.AddNew(std::make_unique<TKDNTabStop>(this));
  t->FPosition = APosition;
  t->FAlignment = AAlignment;
  t->FLeader = ALeader;
  // With stops at 10 and 20, adding 30 owes nothing, while adding 15 leaves a sort for the next
  // Settle. A stop at the same position as the last one is in place as well. The returned pointer
  // survives the sort, which moves the owning pointers and not the stops.
  if (!inPlace) FItems.FSortOwed = true;
  Touch();
  return t;
}

void TKDNTabStops::Add(const std::vector<double> &ATabs) {
  for (double pos : ATabs) {
    TKDNTabStop *t = FItems.AddNew(std::make_unique<TKDNTabStop>(this));
    t->FPosition = pos;
  }
  // The order of the batch is not examined: a sort is owed even for rising positions. One Touch
  // covers them all.
  FItems.FSortOwed = true;
  Touch();
}

// Settling first puts the stops already owed a sort in order, so that the new one lands behind
// them. Adding 20 to 10 and 30 leaves 10, 30, 20 with FOrdered false until Sort is called.
TKDNTabStop *TKDNTabStops::Add(const TKDNTabStop *ATab) {
  // Appended where the list stands now, unsorted.
  Settle();
  const bool inOrder = Count() == 0 || FItems.Last()->FPosition <= ATab->FPosition;
  TKDNTabStop *t = FItems.AddNew(std::make_unique<TKDNTabStop>(this));
  t->Assign(ATab);
  FItems.FOrdered = FItems.FOrdered && inOrder;
  Touch();
  return t;
}

TKDNTabStop *TKDNTabStops::Insert(int AIndex) {
  // AIndex counts in sorted order, so any sort still owed must be done before it is used. Delete
  // needs this for the same reason.
  Settle();
  auto t = std::make_unique<TKDNTabStop>(this);
  TKDNTabStop *p = t.get();
  FItems.Insert(AIndex, std::move(t));
  // A new stop stands at 0: in order only at the front of stops at 0 or after.
  FItems.FOrdered = FItems.FOrdered && (AIndex == 0 || FItems.Items(AIndex - 1)->FPosition <= 0.0) &&
                    (AIndex + 1 >= Count() || FItems.Items(AIndex + 1)->FPosition >= 0.0);
  Touch();
  return p;
}

void TKDNTabStops::Delete(int AIndex) {
  // Removing a stop cannot break the order, so FOrdered needs no update.
  Settle();
  FItems.Delete(AIndex);
  Touch();
}

// Gives the first stop within the tolerance, in list order, which need not be the nearest one; -1
// when there is none.
int TKDNTabStops::Find(double APosition) const {
  Settle();
  for (int i = 0; i < Count(); ++i) {
    double d = FItems[i]->FPosition - APosition;
    if (d <= KDN_TAB_POS_TOLERANCE && d >= -KDN_TAB_POS_TOLERANCE) return i;
  }
  return -1;
}

void TKDNTabStops::Sort() {
  if (FItems.FOrdered && !FItems.FSortOwed) return;
  // Settle acts only on this flag, so it is raised here for a list whose order was broken by the
  // copying Add or by Insert, neither of which owes a sort.
  FItems.FSortOwed = true;
  Settle();
  Touch();
}

// Const, so that readers such as Find can carry out a sort that was put off.
void TKDNTabStopItems::Settle() const {
  if (!FSortOwed) return;
  // Lowered before the list is taken apart, so that a nested call to Settle would return at once.
  FSortOwed = false;
  auto *self = const_cast<TKDNTabStopItems *>(this);
  // Exact positions: a tolerance is no ordering (a < b and b < c need not give a < c). The list
  // is taken out whole, sorted and put back.
  std::vector<std::unique_ptr<TKDNTabStop>> items(static_cast<size_t>(Count()));
  // Taken from the end, so that no extraction shifts the indexes still to come. The stable sort
  // below then keeps stops at equal positions in the order they were added.
  for (int i = Count() - 1; i >= 0; --i) items[static_cast<size_t>(i)] = self->Extract(i);
  std::stable_sort(items.begin(), items.end(),
                   [](const auto &a, const auto &b) { return a->FPosition < b->FPosition; });
  for (auto &t : items) self->Add(std::move(t));
  FOrdered = true;
}

// ---------------------------------------------------------------------------------------------
// TKDNPAPXShade
// ---------------------------------------------------------------------------------------------

std::unique_ptr<TKDNDocPropOwnedObj> TKDNPAPXShade::CreateObj() const {
  return std::make_unique<TKDNPAPXShade>();
}

void TKDNPAPXShade::Assign(const TKDNDocPropOwnedObj *AOwnedObj) {
  auto *s = dynamic_cast<const TKDNPAPXShade *>(AOwnedObj);
  // An object of another type leaves the shading as it was.
  if (!s) return;
  FPattern = s->FPattern;
  FColor = s->FColor;
  FFill = s->FFill;
}

bool TKDNPAPXShade::Equal(const TKDNDocPropOwnedObj *AOwnedObj) const {
  if (!AOwnedObj || typeid(*AOwnedObj) != typeid(*this)) return false;
  auto *s = static_cast<const TKDNPAPXShade *>(AOwnedObj);
  // The two colours are compared through ThemeColorEqual rather than field by field here; the
  // pattern must be identical.
  return FPattern == s->FPattern && ThemeColorEqual(FColor, s->FColor) && ThemeColorEqual(FFill, s->FFill);
}

}  // namespace kdn

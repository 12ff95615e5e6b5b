// Property lists, the values they own (borders, tab stops, shading, revision data) and the
// document properties.
#include "model/KDNDocProps.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "foundation/KDNUtils.h"
#include "model/KDNDocPropsPriv.h"
#include "rtl/Exception.h"
#include "rtl/StringList.h"

namespace kdn {

// Keeps sparse formatting properties as id-sorted records whose numbers, flags and pointers share
// one 64-bit slot, with a string's characters held beside it. The derived list's answers about an
// id, gathered by KindOf, tell what the slot's bytes mean and whether the list must delete what
// they point to. The Add methods insert without looking for the id, while the SetAs methods reuse
// a record they find. Clear, Merge, Inherit and the copying behind Assign finish with
// AfterChanged; the single-record writes here do not call it. Two routines at the end copy and
// compare lone records without a list.
bool ThemeColorEqual(const TKDNThemeColor &A, const TKDNThemeColor &B) {
  return A.Color == B.Color && A.ThemeColor == B.ThemeColor && A.Tint == B.Tint && A.Shade == B.Shade;
}

// ---------------------------------------------------------------------------------------------
// TKDNPropItem
// ---------------------------------------------------------------------------------------------

namespace {
// Copying bytes reads the slot as another type without breaking the aliasing rules. T must be
// trivially copyable and no wider than the slot's 8 bytes.
template <typename T>
T ReadSlot(uint64_t ASlot) {
  T v;
  std::memcpy(&v, &ASlot, sizeof(T));
  return v;
}
template <typename T>
void WriteSlot(uint64_t &ASlot, T AValue) {
  // Clears the bytes a narrower value does not cover. A slot that held a double and then takes a
  // one-byte true would otherwise keep seven stale bytes, which ValInt would pick up.
  ASlot = 0;
  std::memcpy(&ASlot, &AValue, sizeof(T));
}
}  // namespace

// Empty text is held as no allocation at all, and assigning the text already held keeps the
// present allocation. A changed text gets a new constant string, so other holders of the old one
// are not altered.
TKDNPropText &TKDNPropText::operator=(const String &AValue) {
  if (AValue.empty())
    FText.reset();
  else if (!FText || *FText != AValue)
    FText = std::make_shared<const String>(AValue);
  return *this;
}

int32_t TKDNPropItem::ValInt() const {
  return ReadSlot<int32_t>(Slot);
}
uint32_t TKDNPropItem::ValDWord() const {
  return ReadSlot<uint32_t>(Slot);
}
// A Boolean is its first byte, whatever kind of value was written.
bool TKDNPropItem::ValBool() const {
  return ReadSlot<uint8_t>(Slot) != 0;
}
double TKDNPropItem::ValFloat() const {
  return ReadSlot<double>(Slot);
}
TObject *TKDNPropItem::ValObj() const {
  return ReadSlot<TObject *>(Slot);
}
// The slot's bytes are reinterpreted, not converted, so an owned object must be written with
// SetValOwnedObj and read here, not through ValObj.
TKDNDocPropOwnedObj *TKDNPropItem::ValOwnedObj() const {
  return ReadSlot<TKDNDocPropOwnedObj *>(Slot);
}
void TKDNPropItem::SetValInt(int32_t AValue) {
  WriteSlot(Slot, AValue);
}
void TKDNPropItem::SetValDWord(uint32_t AValue) {
  WriteSlot(Slot, AValue);
}
void TKDNPropItem::SetValBool(bool AValue) {
  WriteSlot<uint8_t>(Slot, AValue ? 1 : 0);
}
void TKDNPropItem::SetValFloat(double AValue) {
  WriteSlot(Slot, AValue);
}
void TKDNPropItem::SetValObj(TObject *AValue) {
  WriteSlot(Slot, AValue);
}
void TKDNPropItem::SetValOwnedObj(TKDNDocPropOwnedObj *AValue) {
  WriteSlot(Slot, AValue);
}

// ---------------------------------------------------------------------------------------------
// TKDNPropList
// ---------------------------------------------------------------------------------------------

TKDNPropList::~TKDNPropList() = default;

// The derived lists call this from their destructors, while the kind of each id is still known.
void TKDNPropList::ReleaseAll() {
  // FreeOwned asks the virtual IsOwnedObject, which is pure again once the base destructor runs.
  // An object still held by then would not be freed, since the slot is a plain integer that
  // destroys nothing.
  for (auto &item : FItems) FreeOwned(item);
  FItems.clear();
}

// The first test that answers yes decides, so an id claimed by two tests takes the earlier kind.
// IsStyle maps to kdcitObject, the kind for pointers the list refers to but does not delete.
TKDNPropIdType TKDNPropList::KindOf(int AId) const {
  if (IsBoolean(AId)) return kdcitBoolean;
  if (IsInteger(AId)) return kdcitInteger;
  if (IsFloat(AId)) return kdcitFloat;
  if (IsString(AId)) return kdcitString;
  if (IsStyle(AId)) return kdcitObject;
  if (IsOwnedObject(AId)) return kdcitOwnedObject;
  return kdcitUnknown;
}

void TKDNPropList::FreeOwned(TKDNPropItem &AItem) {
  if (IsOwnedObject(AItem.Id)) {
    // plain delete: a property item is a tagged value; its owned-object kind holds the object in the same slot as the
    // other kinds, freed here and in SetOwnedObjectVal only.
    delete AItem.ValOwnedObj();
    // The cleared slot makes a second call on the same record harmless.
    AItem.SetValOwnedObj(nullptr);
  }
}

// Inserts a zeroed record and returns it for the caller to fill. With ids 1 and 21 held, 13 lands
// at index 1. An id already present gets a second record behind the first, so callers that want
// one record per id must look it up beforehand, as the SetAs methods do.
TKDNPropItem *TKDNPropList::Append(int AId) {
  // Most lists hold a few records: room for four at the first saves the small steps of growing.
  if (FItems.capacity() == 0) FItems.reserve(4);
  // Kept sorted by id: a new record goes after every record with an id not above its own.
  auto pos = std::upper_bound(FItems.begin(), FItems.end(), AId,
                              [](int id, const TKDNPropItem &r) { return id < r.Id; });
  auto item = FItems.emplace(pos);
  item->Id = AId;
  return &*item;
}

void TKDNPropList::AddBoolean(int AId, bool AValue) {
  Append(AId)->SetValBool(AValue);
}
void TKDNPropList::AddInteger(int AId, int32_t AValue) {
  Append(AId)->SetValInt(AValue);
}
void TKDNPropList::AddFloat(int AId, double AValue) {
  Append(AId)->SetValFloat(AValue);
}
void TKDNPropList::AddObject(int AId, TObject *AValue) {
  Append(AId)->SetValObj(AValue);
}
// The slot takes the length beside the characters, so reading "abc" as an integer gives 3.
// SetString keeps the same pairing.
void TKDNPropList::AddString(int AId, const String &AValue) {
  TKDNPropItem *p = Append(AId);
  p->Str = AValue;
  p->SetValInt(static_cast<int32_t>(AValue.size()));
}
// The list stores its own deep copy and the caller keeps AValue. CreateObj picks the right class
// and Assign fills it. A null AValue still makes a record, one that holds no object.
void TKDNPropList::AddOwnedObject(int AId, const TKDNDocPropOwnedObj *AValue) {
  std::unique_ptr<TKDNDocPropOwnedObj> copy;
  if (AValue) {
    copy = AValue->CreateObj();
    copy->Assign(AValue);
  }
  // The copy stays with the unique_ptr until the record exists, so it is not lost if the insertion
  // throws.
  Append(AId)->SetValOwnedObj(copy.release());
}
// Writing integer 0 clears the whole slot, so the record is present yet reads as false or zero.
// Its presence still counts: Find sees it and Inherit will not fill it.
void TKDNPropList::AddEmpty(int AId) {
  Append(AId)->SetValInt(0);
}

// Binary search that relies on the order kept by Append. With ids 1, 13, 21, 25, looking for 21
// tries index 1, then finds it at index 2; looking for 14 tries the same two and ends with -1. An
// empty list starts with hi at -1 and skips the loop. Of several records with one id, whichever is
// hit first is returned.
int TKDNPropList::Find(int AId) const {
  int lo = 0, hi = Count() - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int id = FItems[static_cast<size_t>(mid)].Id;
    if (id == AId) return mid;
    if (id < AId)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return -1;
}

// The index is checked before the address is formed. The list is const here but the record is not:
// callers such as SetFloatVal write through the returned pointer.
TKDNPropItem *TKDNPropList::GetItems(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) RaiseListIndexError(AIndex);
  return &FItems[static_cast<size_t>(AIndex)];
}

TKDNPropItem *TKDNPropList::GetAsProp(int AId) const {
  int i = Find(AId);
  return i >= 0 ? &FItems[static_cast<size_t>(i)] : nullptr;
}

// A missing id and a stored false give the same answer. Use GetValue or Find where the difference
// matters; the same holds for the zero, null and empty results of the getters below.
bool TKDNPropList::GetAsBoolean(int AId) const {
  const TKDNPropItem *p = GetAsProp(AId);
  return p ? p->ValBool() : false;
}
int32_t TKDNPropList::GetAsInteger(int AId) const {
  const TKDNPropItem *p = GetAsProp(AId);
  return p ? p->ValInt() : 0;
}
double TKDNPropList::GetAsFloat(int AId) const {
  const TKDNPropItem *p = GetAsProp(AId);
  return p ? p->ValFloat() : 0.0;
}
TObject *TKDNPropList::GetAsObject(int AId) const {
  const TKDNPropItem *p = GetAsProp(AId);
  return p ? p->ValObj() : nullptr;
}
String TKDNPropList::GetAsString(int AId) const {
  const TKDNPropItem *p = GetAsProp(AId);
  return p ? p->Str.Get() : String();
}

// When the id is missing, AValue keeps what the caller put there, so it can be preset with a
// default. The String overload differs: it clears AValue first.
bool TKDNPropList::GetValue(int AId, int32_t &AValue) const {
  const TKDNPropItem *p = GetAsProp(AId);
  if (!p) return false;
  AValue = p->ValInt();
  return true;
}
bool TKDNPropList::GetValue(int AId, uint32_t &AValue) const {
  const TKDNPropItem *p = GetAsProp(AId);
  if (!p) return false;
  AValue = p->ValDWord();
  return true;
}
bool TKDNPropList::GetValue(int AId, double &AValue) const {
  const TKDNPropItem *p = GetAsProp(AId);
  if (!p) return false;
  AValue = p->ValFloat();
  return true;
}
bool TKDNPropList::GetValue(int AId, bool &AValue) const {
  const TKDNPropItem *p = GetAsProp(AId);
  if (!p) return false;
  AValue = p->ValBool();
  return true;
}
bool TKDNPropList::GetValue(int AId, String &AValue) const {
  AValue.clear();
  const TKDNPropItem *p = GetAsProp(AId);
  if (!p) return false;
  AValue = p->Str;
  return true;
}
bool TKDNPropList::GetValue(int AId, TObject *&AValue) const {
  const TKDNPropItem *p = GetAsProp(AId);
  if (!p) return false;
  AValue = p->ValObj();
  return true;
}

bool TKDNPropList::BoolValue(int AIndex) const {
  return GetItems(AIndex)->ValBool();
}
void TKDNPropList::GetString(int AIndex, String &S) const {
  S = GetItems(AIndex)->Str;
}
double TKDNPropList::GetFloatVal(int AIndex) const {
  return GetItems(AIndex)->ValFloat();
}
TObject *TKDNPropList::GetObjectVal(int AIndex) const {
  return GetItems(AIndex)->ValObj();
}
TKDNDocPropOwnedObj *TKDNPropList::GetOwnedObjectVal(int AIndex) const {
  return GetItems(AIndex)->ValOwnedObj();
}
TKDNPropIdType TKDNPropList::GetValueType(int AIndex) const {
  return KindOf(GetItems(AIndex)->Id);
}

void TKDNPropList::SetAsBoolean(int AId, bool AValue) {
  TKDNPropItem *p = GetAsProp(AId);
  (p ? p : Append(AId))->SetValBool(AValue);
}
void TKDNPropList::SetAsInteger(int AId, int32_t AValue) {
  TKDNPropItem *p = GetAsProp(AId);
  (p ? p : Append(AId))->SetValInt(AValue);
}
void TKDNPropList::SetAsFloat(int AId, double AValue) {
  TKDNPropItem *p = GetAsProp(AId);
  (p ? p : Append(AId))->SetValFloat(AValue);
}
void TKDNPropList::SetAsObject(int AId, TObject *AValue) {
  TKDNPropItem *p = GetAsProp(AId);
  (p ? p : Append(AId))->SetValObj(AValue);
}
void TKDNPropList::SetAsString(int AId, const String &AValue) {
  int i = Find(AId);
  if (i >= 0)
    SetString(i, AValue);
  else
    AddString(AId, AValue);
}
// A new record takes the pointer only after Append has succeeded; an existing one goes through
// SetOwnedObjectVal, which also frees the object it replaces.
void TKDNPropList::SetAsOwnedObject(int AId, std::unique_ptr<TKDNDocPropOwnedObj> AValue) {
  int i = Find(AId);
  if (i >= 0)
    SetOwnedObjectVal(i, std::move(AValue));
  else
    Append(AId)->SetValOwnedObj(AValue.release());
}
void TKDNPropList::SetString(int AIndex, const String &AValue) {
  TKDNPropItem *p = GetItems(AIndex);
  p->Str = AValue;
  p->SetValInt(static_cast<int32_t>(AValue.size()));
}
void TKDNPropList::SetFloatVal(int AIndex, double AValue) {
  GetItems(AIndex)->SetValFloat(AValue);
}
void TKDNPropList::SetObjectVal(int AIndex, TObject *AValue) {
  GetItems(AIndex)->SetValObj(AValue);
}
void TKDNPropList::SetOwnedObjectVal(int AIndex, std::unique_ptr<TKDNDocPropOwnedObj> AValue) {
  TKDNPropItem *p = GetItems(AIndex);
  // For an id of another kind the slot holds a number or a pointer that is not owned, so it must
  // not be deleted.
  TKDNDocPropOwnedObj *old = IsOwnedObject(p->Id) ? p->ValOwnedObj() : nullptr;
  // The new object is in place before the old one is deleted, so the record does not point at a
  // dying object. The comparison below covers being handed the object already held.
  p->SetValOwnedObj(AValue.release());
  // plain delete: the owned-object slot of a tagged property value (see FreeOwned).
  if (old != p->ValOwnedObj()) delete old;
}

void TKDNPropList::Remove(int AId) {
  int i = Find(AId);
  if (i < 0) return;
  // Must come before the erase, which drops the record without deleting the object its slot points
  // to.
  FreeOwned(FItems[static_cast<size_t>(i)]);
  FItems.erase(FItems.begin() + i);
}

// AfterChanged runs on the emptied list, so values derived from the list describe what is left.
void TKDNPropList::Clear() {
  for (auto &item : FItems) FreeOwned(item);
  FItems.clear();
  AfterChanged();
}

// Works on presence, not value: a missing id is added as true, while a held record is removed even
// if it says false, leaving the property to whatever the list falls back to. Nothing needs
// freeing, since a Boolean owns no object.
void TKDNPropList::Toggle(int AId) {
  if (!IsBoolean(AId)) throw Exception(u"Can not toggle this type");
  int i = Find(AId);
  if (i < 0)
    Append(AId)->SetValInt(1);
  else
    FItems.erase(FItems.begin() + i);
}

// Values from AList win: a size of 10 here and 12 there ends as 12. Ids that only this list holds
// stay. Object pointers are copied as they are, without looking for a counterpart in another style
// sheet.
void TKDNPropList::Merge(const TKDNPropList *AList) {
  if (!AList) return;
  for (const TKDNPropItem &src : AList->FItems) {
    TKDNPropIdType kind = AList->KindOf(src.Id);
    // Copying the slot of an owned object would leave two lists deleting the same object, so those
    // records are passed over.
    if (kind == kdcitOwnedObject || kind == kdcitUnknown) continue;
    TKDNPropItem *dst = GetAsProp(src.Id);
    if (!dst) dst = Append(src.Id);
    dst->Str = src.Str;
    dst->Slot = src.Slot;
  }
  AfterChanged();
}

// The reverse of Merge: this list's values win, and only missing ids are filled in. A size of 10
// here stays 10 when AList says 12, and an explicit false here also blocks a true there.
void TKDNPropList::Inherit(const TKDNPropList *AList) {
  if (!AList) return;
  for (const TKDNPropItem &src : AList->FItems) {
    TKDNPropIdType kind = AList->KindOf(src.Id);
    if (kind == kdcitOwnedObject || kind == kdcitUnknown) continue;
    if (Find(src.Id) >= 0) continue;
    TKDNPropItem *dst = Append(src.Id);
    dst->Str = src.Str;
    dst->Slot = src.Slot;
  }
  AfterChanged();
}

namespace {
// The style of AStyles that stands for ASource: the one with its id and kind, else none.
TKDNStyle *TargetStyle(const TKDNStyle *ASource, TKDNStyles *AStyles) {
  if (!ASource) return nullptr;
  TKDNStyle *s = AStyles->Find(ASource->FId);
  return s && s->Type_() == ASource->Type_() ? s : nullptr;
}
}  // namespace

// The deep copy shared by both Assign overloads; AObject decides what an object value becomes.
void TKDNPropList::CopyFrom(const TKDNPropList *AList, const std::function<TObject *(TObject *)> &AObject) {
  // Empties the list first, so AList must not be this list; both Assign overloads check that.
  // AfterChanged therefore runs twice, on the empty list and on the finished copy.
  Clear();
  FItems.reserve(AList->FItems.size());
  for (const TKDNPropItem &src : AList->FItems) {
    // Kinds come from the target list's own answers, whereas Merge and Inherit ask the source.
    // Both lists should therefore give the same meaning to an id.
    switch (KindOf(src.Id)) {
      case kdcitUnknown:
        // The records copied before this one stay in the list, and the final AfterChanged is not
        // reached.
        throw Exception(u"Unknown PropList item");
      case kdcitBoolean:
      case kdcitInteger:
      case kdcitFloat:
      case kdcitString: {
        TKDNPropItem *dst = Append(src.Id);
        dst->Str = src.Str;
        dst->Slot = src.Slot;
        break;
      }
      case kdcitObject:
        // An entry of no object says "none" (no list) over a style's: it is copied as it is. One
        // whose object has no counterpart in the target is left out.
        if (!src.ValObj())
          AddObject(src.Id, nullptr);
        else if (TObject *o = AObject(src.ValObj()))
          AddObject(src.Id, o);
        break;
      case kdcitOwnedObject:
        AddOwnedObject(src.Id, src.ValOwnedObj());
        break;
    }
  }
  AfterChanged();
}

void TKDNPropList::Assign(const TKDNPropList *AList, TKDNStyles *AStyles) {
  if (!AList || AList == this) return;
  CopyFrom(AList, [AStyles](TObject *AValue) -> TObject * {
    // CopyFrom calls this for non-null objects only. An object that is no style, such as a list
    // level, is kept as the same pointer; so is a style when no AStyles is given.
    auto *style = dynamic_cast<const TKDNStyle *>(AValue);
    // Never refer into another sheet: the target's own style of that id, or nothing.
    return AStyles && style ? TargetStyle(style, AStyles) : AValue;
  });
}

// Unlike the overload above, a style is passed to AddIfNotHas of the target sheet rather than only
// looked up there. Objects that are not styles, and styles when AStyles is null, become null, so
// CopyFrom leaves their records out.
void TKDNPropList::Assign(const TKDNPropList *AList, TKDNStyles *AStyles, TKDNStyles *ASrcStyles) {
  if (!AList || AList == this) return;
  CopyFrom(AList, [AStyles, ASrcStyles](TObject *AValue) -> TObject * {
    auto *style = dynamic_cast<const TKDNStyle *>(AValue);
    return AStyles && style ? AStyles->AddIfNotHas(style, ASrcStyles) : nullptr;
  });
}

// Compares record by record at equal indexes, which works because both lists are sorted by id. Two
// empty lists are reported as not equal, as is a null AList.
bool TKDNPropList::Equal(const TKDNPropList *AList) const {
  if (!AList || Count() != AList->Count() || Count() == 0) return false;
  for (size_t i = 0; i < FItems.size(); ++i) {
    const TKDNPropItem &a = FItems[i];
    const TKDNPropItem &b = AList->FItems[i];
    if (a.Id != b.Id) return false;
    switch (KindOf(a.Id)) {
      case kdcitBoolean:
        if (a.ValBool() != b.ValBool()) return false;
        break;
      case kdcitInteger:
        if (a.ValInt() != b.ValInt()) return false;
        break;
      case kdcitObject:
        // Compared by address: styles with the same id in two different sheets do not match.
        if (a.ValObj() != b.ValObj()) return false;
        break;
      case kdcitFloat: {
        // Small rounding differences are ignored: 10.0 matches 10.000005 but not 10.00002.
        double d = a.ValFloat() - b.ValFloat();
        if (d > 1e-5 || d < -1e-5) return false;
        break;
      }
      case kdcitString:
        if (a.Str != b.Str) return false;
        break;
      case kdcitOwnedObject: {
        // A missing object on either side makes the lists differ, even when both lack it.
        const TKDNDocPropOwnedObj *oa = a.ValOwnedObj();
        const TKDNDocPropOwnedObj *ob = b.ValOwnedObj();
        // Borders and revision records compare by value; tab stops and shading never match.
        bool comparable = dynamic_cast<const TKDNDocPropBorder *>(oa) || dynamic_cast<const TKDNRevisionData *>(oa);
        if (!comparable || !ob || !oa->Equal(ob)) return false;
        break;
      }
      case kdcitUnknown:
        throw Exception(u"Unhandled prop value");
    }
  }
  return true;
}

// Joins the lines the derived list writes in GetDebugList: two lines "a" and "b" give "a, b", and
// no lines give an empty string.
String TKDNPropList::GetAsText() const {
  TStringList lines;
  GetDebugList(lines, String());
  String result;
  for (int i = 0; i < lines.Count(); ++i) {
    if (i > 0) result += u", ";
    result += lines[i];
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// Single records
// ---------------------------------------------------------------------------------------------

void CopyDocPropPapx(const TKDNPropItem *ASrc, TKDNPropItem *ADst) {
  ADst->Id = ASrc->Id;
  switch (PapxVarType(static_cast<TKDNPapId>(ASrc->Id))) {
    case kdcitBoolean:
    case kdcitInteger:
    case kdcitFloat:
    case kdcitObject:
      ADst->Slot = ASrc->Slot;
      break;
    case kdcitOwnedObject: {
      std::unique_ptr<TKDNDocPropOwnedObj> copy;
      if (const TKDNDocPropOwnedObj *o = ASrc->ValOwnedObj()) {
        copy = o->CreateObj();
        copy->Assign(o);
      }
      // The slot is overwritten without freeing what it held, so ADst should be a record that owns
      // no object yet. The new copy then belongs to whoever holds ADst.
      ADst->SetValOwnedObj(copy.release());
      break;
    }
    default:
      break;
  }
}

// Only the kinds of the two ids must agree; the ids themselves are not compared, so a caller that
// needs the same property must check that first.
bool CmpDocPropChpx(const TKDNPropItem *A, const TKDNPropItem *B) {
  TKDNPropIdType ka = ChpxVarType(static_cast<TKDNChpId>(A->Id));
  if (ka != ChpxVarType(static_cast<TKDNChpId>(B->Id))) return false;
  switch (ka) {
    case kdcitBoolean:
      return A->ValBool() == B->ValBool();
    case kdcitInteger:
      return A->ValInt() == B->ValInt();
    case kdcitObject:
      return A->ValObj() == B->ValObj();
    case kdcitFloat:
      // Exact, unlike the tolerance in TKDNPropList::Equal: 10.0 and 10.000005 differ here.
      return A->ValFloat() == B->ValFloat();
    case kdcitString:
      return A->Str == B->Str;
    case kdcitOwnedObject:
      // With no object in A the result is false, even if B has none either. Otherwise the object's
      // own Equal decides and receives B's pointer even when it is null.
      return A->ValOwnedObj() && A->ValOwnedObj()->Equal(B->ValOwnedObj());
    default:
      return false;
  }
}

}  // namespace kdn

// The behaviour every generated schema class shares, driven by the class's description.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "foundation/xsbKDNCommon.h"
#include "foundation/xsbKDNPPool.h"
#include "rtl/Streams.h"

namespace kdn {

namespace {

template <typename T>
T Get(const void *AField) {
  T v;
  std::memcpy(&v, AField, sizeof v);
  return v;
}
template <typename T>
void Put(void *AField, T AValue) {
  std::memcpy(AField, &AValue, sizeof AValue);
}

int EnumValue(const TXsbAttrDesc &a, const void *f) {
  return a.Enum->Width == 1 ? Get<uint8_t>(f) : Get<uint16_t>(f);
}
int EnumAbsent(const TXsbAttrDesc &a) {
  return a.Enum->Width == 1 ? XSB_ABSENT_ENUM8 : XSB_ABSENT_ENUM;
}
void PutEnum(const TXsbAttrDesc &a, void *f, int v) {
  if (a.Enum->Width == 1)
    Put<uint8_t>(f, static_cast<uint8_t>(v));
  else
    Put<uint16_t>(f, static_cast<uint16_t>(v));
}

bool IsWord(std::string_view s, std::string_view w) {
  if (s.size() != w.size()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    if (c != w[i]) return false;
  }
  return true;
}

}  // namespace

bool XsbTryHexToInt(std::string_view s, int32_t &v) {
  if (s.empty() || s.size() > 8) return false;
  uint32_t r = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    r = r * 16 + static_cast<uint32_t>(d);
  }
  v = static_cast<int32_t>(r);
  return true;
}

namespace {

bool IsNamespaceDeclaration(std::string_view AName) {
  return AName == "xmlns" || AName.substr(0, 6) == "xmlns:";
}

// AName equals a description's name of ALength bytes. Names are short and the comparison
// follows nearly every lookup.
inline bool SameName(std::string_view AName, const char *ADesc, size_t ALength) {
  return AName.size() == ALength && XsbSameBytes(AName.data(), ADesc, ALength);
}

// Hash B of a name, as XsbHashB computes it, without a call per element.
inline uint32_t HashB(std::string_view AName) {
  uint32_t h = 0, a = 63689;
  for (char c : AName) {
    h = h * a + static_cast<unsigned char>(c);
    a *= 378551u;
  }
  return h;
}

// Hash A (the byte sum) of a name; element names are mostly a few bytes.
inline uint32_t HashA(std::string_view AName) {
  const auto *p = reinterpret_cast<const unsigned char *>(AName.data());
  size_t n = AName.size();
  uint32_t h = 0;
  while (n >= 4) {
    h += p[0] + p[1] + p[2] + p[3];
    p += 4;
    n -= 4;
  }
  switch (n) {
    case 3:
      h += p[2];
      [[fallthrough]];
    case 2:
      h += p[1];
      [[fallthrough]];
    case 1:
      h += p[0];
      break;
    default:
      break;
  }
  return h;
}

std::string_view LocalName(std::string_view AName) {
  size_t colon = AName.rfind(':');
  return colon == std::string_view::npos ? AName : AName.substr(colon + 1);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
namespace {

// Puts the attribute's field back to its start value: numbers always, the other kinds when AAll
// or the attribute asks for it. AFresh: the object is being made, so its strings are empty.
void ResetField(const TXsbAttrDesc &a, void *f, bool AAll, bool AFresh) {
  bool def = a.Flags & xafHasDefault;
  bool reset = AAll || (a.Flags & xafReset);
  switch (a.Kind) {
    case xakInt:
      Put<int32_t>(f, def ? static_cast<int32_t>(a.Default) : XSB_ABSENT_INT);
      break;
    case xakHex:
      Put<int32_t>(f, def ? static_cast<int32_t>(a.Default) : XSB_ABSENT_HEX);
      break;
    case xakFloat:
      Put<double>(f, def ? a.Default : XsbAbsentFloat());
      break;
    case xakBool:
    case xakBoolTrue:
      Put<uint8_t>(f, def ? static_cast<uint8_t>(a.Default) : XSB_ABSENT_BOOL);
      break;
    case xakString:
      if (reset && !AFresh) static_cast<std::string *>(f)->clear();
      break;
    case xakEnum:
      if (reset) PutEnum(a, f, def ? static_cast<int>(a.Default) : EnumAbsent(a));
      break;
    case xakCustom:
      if (reset) a.Ops->Reset(f);
      break;
  }
}

}  // namespace

void TXsbGenerated::ResetAttr(int AIndex, bool AAll) {
  const TXsbClassDesc &d = ClassDesc();
  ResetField(d.Attrs[AIndex], FieldAt(d, AIndex), AAll, false);
}

void TXsbChoiceSlot::Set(int32_t AWhich, TXSBBase *AObject) {
  TXSBBase *old = FObject;
  FObject = AObject;
  FWhich = AObject ? AWhich : -1;
  // plain delete: the slot owns the one alternative it holds and lives in a union with the other slots
  if (old != AObject) delete old;
}

void TXsbSparseSlots::Set(int32_t AWhich, TXSBBase *AObject) {
  uint16_t i = 0;
  while (i < FCount && FItems[i].Which < AWhich) ++i;
  if (i < FCount && FItems[i].Which == AWhich) {
    TXSBBase *old = FItems[i].Object;
    if (old == AObject) return;
    if (AObject) {
      FItems[i].Object = AObject;
    } else {
      std::memmove(FItems + i, FItems + i + 1, (FCount - i - 1) * sizeof(TEntry));
      --FCount;
    }
    // plain delete: the list owns the children it holds and lives in a union with their handles
    delete old;
    return;
  }
  if (!AObject) return;
  if (FCount == FCapacity) {
    const uint16_t capacity = FCapacity ? static_cast<uint16_t>(FCapacity * 2) : kFirstBlock;
    auto *items = static_cast<TEntry *>(XsbObjectAllocate(capacity * sizeof(TEntry)));
    if (FCount) std::memcpy(items, FItems, FCount * sizeof(TEntry));
    if (FItems) XsbObjectFree(FItems, FCapacity * sizeof(TEntry));
    FItems = items;
    FCapacity = capacity;
  }
  // Children come mostly in their order: then nothing moves.
  if (i < FCount) std::memmove(FItems + i + 1, FItems + i, (FCount - i) * sizeof(TEntry));
  FItems[i] = TEntry{AWhich, AObject};
  ++FCount;
}

TXSBBase *TXsbSparseSlots::Release(int32_t AWhich) {
  for (uint16_t i = 0; i < FCount; ++i) {
    if (FItems[i].Which != AWhich) continue;
    TXSBBase *held = FItems[i].Object;
    std::memmove(FItems + i, FItems + i + 1, (FCount - i - 1) * sizeof(TEntry));
    --FCount;
    return held;
  }
  return nullptr;
}

void TXsbSparseSlots::Free() {
  TEntry *items = FItems;
  const uint16_t count = FCount, capacity = FCapacity;
  FItems = nullptr;
  FCount = FCapacity = 0;
  // plain delete: the list owns the children it holds and lives in a union with their handles
  for (uint16_t i = 0; i < count; ++i) delete items[i].Object;
  if (items) XsbObjectFree(items, capacity * sizeof(TEntry));
}

void TXsbGenerated::SetChild(const TXsbClassDesc &ADesc, int AChild, TXSBBase *AObject) {
  if (ADesc.Flags & xcSparse) {
    Sparse(ADesc).Set(AChild, AObject);
    return;
  }
  Slot(ADesc, AChild).reset(AObject);
}

TXSBBase *TXsbGenerated::ChildAt(int AChild) {
  return Child(ClassDesc(), AChild);
}

void TXsbGenerated::FreeSparse() {
  Sparse(ClassDesc()).Free();
}

void TXsbGenerated::InitFields(const TXsbClassDesc &ADesc) {
  const TXsbClassDesc &d = ADesc;
  if (d.Offsets && d.Offsets[0] == 0) {
    const int n = d.AttrCount + d.ChildCount;
    const char *self = reinterpret_cast<const char *>(this);
    for (int i = 0; i < n; ++i) d.Offsets[i] = static_cast<int32_t>(static_cast<const char *>(Field(i)) - self);
    if (d.Flags & xcContent) d.Offsets[n] = static_cast<int32_t>(static_cast<const char *>(Field(-1)) - self);
  }
  if (d.InitAttrs)
    for (int i = 0; i < d.AttrCount; ++i)
      if (!(d.Attrs[i].Flags & xafInClass)) ResetField(d.Attrs[i], FieldAt(d, i), true, true);
  if (d.Flags & xcSparse) {
    // The union of the children starts empty (a sparse class has no ctor children).
    TXsbSparseSlots &s = Sparse(d);
    s.FItems = nullptr;
    s.FCount = s.FCapacity = 0;
    return;
  }
  if (!(d.Flags & xcCtorChildren)) return;
  for (int j = 0; j < d.ChildCount; ++j)
    if (d.Children[j].Flags & xcfCtor) Slot(d, j).reset(d.Children[j].New(FOwner));
}

namespace {

// The attribute holds a value to be written (not absent, nor a default the class omits).
inline bool FieldSet(const TXsbAttrDesc &a, const void *f, uint16_t AClassFlags) {
  bool omitDefault = (AClassFlags & xcOmitDefaults) && (a.Flags & xafHasDefault);
  switch (a.Kind) {
    case xakInt:
    case xakHex: {
      int32_t v = Get<int32_t>(f);
      return v != (a.Kind == xakInt ? XSB_ABSENT_INT : XSB_ABSENT_HEX) &&
             !(omitDefault && v == static_cast<int32_t>(a.Default));
    }
    case xakFloat: {
      double v = Get<double>(f);
      return !std::isnan(v) && !(omitDefault && v == a.Default);
    }
    case xakBool:
    case xakBoolTrue: {
      uint8_t v = Get<uint8_t>(f);
      return v != XSB_ABSENT_BOOL && !(omitDefault && v == static_cast<uint8_t>(a.Default));
    }
    case xakString:
      return !static_cast<const std::string *>(f)->empty();
    case xakEnum: {
      int v = EnumValue(a, f);
      return v != EnumAbsent(a) && !(omitDefault && v == static_cast<int>(a.Default));
    }
    case xakCustom: {
      if (a.Ops->IsSet) return a.Ops->IsSet(f);
      std::string text;
      return a.Ops->Write(f, text);
    }
  }
  return false;
}

// The text of an attribute that is to be written (set, or written always). Strings and
// enumeration texts are handed out where they lie; numbers are formatted into ABuf.
std::string_view FieldView(const TXsbAttrDesc &a, const void *f, std::string &ABuf) {
  ABuf.clear();
  switch (a.Kind) {
    case xakInt: {
      char buf[16];
      auto r = std::to_chars(buf, buf + sizeof buf, Get<int32_t>(f));
      ABuf.assign(buf, r.ptr);
      break;
    }
    case xakHex: {
      // Upper case, as many digits as the value's type has bytes: a revision or list id is four
      // bytes (eight digits, "009222DD"; fewer is not a valid value of its type), a symbol's code
      // two, a theme colour's tint or shade one; a colour three (six digits).
      char buf[16];
      auto r = std::to_chars(buf, buf + sizeof buf, static_cast<uint32_t>(Get<int32_t>(f)), 16);
      const size_t n = static_cast<size_t>(r.ptr - buf),
                   digits = (a.Flags & xafByte) ? 2 : (a.Flags & xafShort) ? 4 : (a.Flags & xafLong) ? 8 : 6;
      if (n < digits) ABuf.assign(digits - n, '0');
      for (const char *c = buf; c != r.ptr; ++c) ABuf.push_back(*c >= 'a' ? static_cast<char>(*c - ('a' - 'A')) : *c);
      break;
    }
    case xakFloat: {
      double v = Get<double>(f);
      if (!std::isnan(v)) ABuf = XmlFloatToStr(v);
      break;
    }
    case xakBool:
    case xakBoolTrue:
      ABuf.assign(1, Get<uint8_t>(f) == 1 ? '1' : '0');
      break;
    case xakString:
      return *static_cast<const std::string *>(f);
    case xakEnum: {
      // A value outside the table (absent, or set out of range by a caller) has no text.
      int v = EnumValue(a, f);
      return v < a.Enum->Count ? std::string_view(a.Enum->Texts[v]) : std::string_view();
    }
    case xakCustom:
      a.Ops->Write(f, ABuf);
      break;
  }
  return ABuf;
}

// The text of the attribute; false (and no text) when it is not to be written.
bool FieldText(const TXsbAttrDesc &a, const void *f, uint16_t AClassFlags, std::string &AText) {
  if (!(a.Flags & xafAlways) && !FieldSet(a, f, AClassFlags)) {
    AText.clear();
    return false;
  }
  std::string buf;
  AText.assign(FieldView(a, f, buf));
  return true;
}

}  // namespace

bool TXsbGenerated::AttrSet(int AIndex) const {
  const TXsbClassDesc &d = ClassDesc();
  return FieldSet(d.Attrs[AIndex], FieldAt(d, AIndex), d.Flags);
}

bool TXsbGenerated::AttrText(int AIndex, std::string &AText) const {
  const TXsbClassDesc &d = ClassDesc();
  return FieldText(d.Attrs[AIndex], FieldAt(d, AIndex), d.Flags, AText);
}

void TXsbGenerated::ReadAttr(int AIndex, std::string_view AValue) {
  ReadAttr(ClassDesc(), AIndex, AValue);
}

void TXsbGenerated::ReadAttr(const TXsbClassDesc &d, int AIndex, std::string_view AValue) {
  const TXsbAttrDesc &a = d.Attrs[AIndex];
  void *f = FieldAt(d, AIndex);
  switch (a.Kind) {
    case xakInt: {
      // Nearly every value is a few plain digits: read at once, the general reading for the rest.
      int32_t v = 0;
      const size_t n = AValue.size();
      size_t k = 0;
      if (n > 0 && n < 10)
        while (k < n && AValue[k] >= '0' && AValue[k] <= '9') v = v * 10 + (AValue[k++] - '0');
      if (n == 0 || k < n) v = XmlTryStrToInt(AValue, v) ? v : 0;
      Put<int32_t>(f, v);
      break;
    }
    case xakHex: {
      int32_t v;
      Put<int32_t>(f, XsbTryHexToInt(AValue, v) ? v : 0);
      break;
    }
    case xakFloat:
      Put<double>(f, XmlStrToFloat(AValue));
      break;
    case xakBool:
    case xakBoolTrue: {
      uint8_t v;
      if (IsWord(AValue, "true") || IsWord(AValue, "1") || IsWord(AValue, "t"))
        v = 1;
      else if (a.Kind == xakBoolTrue)
        v = (IsWord(AValue, "false") || IsWord(AValue, "0") || IsWord(AValue, "f")) ? 0 : 1;
      else
        v = 0;
      Put<uint8_t>(f, v);
      break;
    }
    case xakString:
      static_cast<std::string *>(f)->assign(AValue);
      break;
    case xakEnum: {
      int v = XsbEnumFind(*a.Enum, AValue);
      if (v >= 0) {
        PutEnum(a, f, v);
      } else {
        // Not a value of this type: reported, and the field keeps what it held.
        std::string what(a.Name);
        what += '=';
        what.append(AValue);
        XsbReport(this, xemUnknownAttribute, what);
      }
      break;
    }
    case xakCustom:
      a.Ops->Read(f, AValue);
      break;
  }
}

[[gnu::always_inline]] inline bool TXsbGenerated::ReadPlainAttr(const TXsbClassDesc &d, int AIndex,
                                                                std::string_view AText) {
  // Only texts that no decoding changes are taken: digits, hexadecimal digits, enumeration
  // texts (which hold no reference nor white space), and other texts without either.
  const TXsbAttrDesc &a = d.Attrs[AIndex];
  void *f = FieldAt(d, AIndex);
  switch (a.Kind) {
    case xakInt: {
      const size_t n = AText.size();
      if (n == 0 || n > 9) return false;
      int32_t v = 0;
      for (char c : AText) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
      }
      Put<int32_t>(f, v);
      return true;
    }
    case xakHex: {
      int32_t v;
      if (!XsbTryHexToInt(AText, v)) return false;
      Put<int32_t>(f, v);
      return true;
    }
    case xakEnum: {
      const int v = XsbEnumFind(*a.Enum, AText);
      if (v < 0) return false;
      PutEnum(a, f, v);
      return true;
    }
    case xakString:
    case xakCustom:
      // A text with no reference and no white space to normalise (style names, colours) is
      // taken as it lies in the buffer.
      for (char c : AText)
        if (static_cast<unsigned char>(c) <= '&' && (c == '&' || c == '\r' || c == '\n' || c == '\t')) return false;
      if (a.Kind == xakString)
        static_cast<std::string *>(f)->assign(AText);
      else
        a.Ops->Read(f, AText);
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------------------------
int TXsbGenerated::CheckAssigned() {
  const TXsbClassDesc &d = ClassDesc();
  FAssigneds.Clear();
  if (d.Flags & xcEmpty) return 0;
  if (d.Flags & xcAlwaysAssigned) {
    FAssigneds.Include(xaAttributes);
    return 1;
  }
  int attrs = 0;
  if (d.Flags & xcRequired) {
    attrs = 1;
  } else {
    for (int i = 0; i < d.AttrCount; ++i)
      if (FieldSet(d.Attrs[i], FieldAt(d, i), d.Flags)) ++attrs;
  }
  int children = 0;
  bool writeAll = d.Flags & xcWriteAll;
  auto count = [&](int j, TXSBBase *child) {
    // An empty element is written whenever it is present, so it counts for its parent. The
    // description says which children are of an empty type (a slot holds only objects of its
    // declared class), so no object is asked.
    if (d.Children[j].Flags & xcfEmpty)
      children += 1;
    else if (writeAll && d.Children[j].Kind == xckSingle)
      children += std::max(child->CheckAssigned(), 1);
    else
      children += child->CheckAssigned();
  };
  if (d.Flags & xcSparse) {
    const TXsbSparseSlots &s = Sparse(d);
    for (uint16_t k = 0; k < s.FCount; ++k) count(s.FItems[k].Which, s.FItems[k].Object);
  } else {
    for (int j = 0; j < d.ChildCount; ++j)
      if (TXSBBase *child = Child(d, j)) count(j, child);
  }
  if (TXsbKept *kept = KeptOf(d)) {
    if (kept->Attributes.Count() > 0) ++attrs;
    children += kept->Elements.Count();
  }
  if (FOwner && !FOwner->FRawChildren.empty())
    if (auto raw = FOwner->FRawChildren.find(this); raw != FOwner->FRawChildren.end())
      children += static_cast<int>(raw->second.size());
  int content = 0;
  if ((d.Flags & xcContent) && !GetContent().empty()) {
    FAssigneds.Include(xaContent);
    content = 1;
  }
  if (FOwner && !FOwner->FUnknownAttributes.empty() && FOwner->FUnknownAttributes.contains(this)) ++attrs;
  if (attrs > 0) FAssigneds.Include(xaAttributes);
  if (children > 0) FAssigneds.Include(xaElements);
  return attrs + children + content;
}

// AObject, just made or found for the element AReader is at: marked read, with the element's text
// when it keeps text.
[[gnu::always_inline]] static inline TXSBBase *Received(TXSBBase *AObject, TXsbReadXML *AReader) {
  AObject->FAssigneds = TXsbAssigneds{xaRead};
  if (AReader->HasText() && AObject->KeepsText()) AObject->TakeOwnText(AReader->Text());
  return AObject;
}

// Inline in the two readers of elements: it runs for every element read.
[[gnu::always_inline]] inline TXSBBase *TXsbGenerated::Handout(int AChild, TXsbReadXML *AReader) {
  const TXsbClassDesc &d = ClassDesc();
  const TXsbChildDesc &c = d.Children[AChild];
  // As Child and SetChild, the kind of slot asked once.
  TXSBBase *obj;
  if (d.Flags & xcSparse) {
    TXsbSparseSlots &s = Sparse(d);
    // Children mostly come in their order: one after the last held is not held yet.
    if (s.FCount == 0 || s.FItems[s.FCount - 1].Which < AChild)
      s.Add(AChild, obj = c.New(FOwner));
    else if (!(obj = s.Find(AChild)))
      s.Set(AChild, obj = c.New(FOwner));
  } else {
    TXsbSlot &slot = Slot(d, AChild);
    obj = slot.get();
    if (!obj) slot.reset(obj = c.New(FOwner));
  }
  if (c.Kind == xckList) obj = static_cast<TXSBBaseObjectList *>(obj)->AddItem();
  return Received(obj, AReader);
}

// A new item of the choice list AList holding its alternative AChild, made now.
[[gnu::always_inline]] static inline TXSBBase *ReadChoiceItem(TXsbChoiceListBase *AList, int AChild,
                                                              TXsbReadXML *AReader) {
  TXsbChoiceRecord *item = AList->Append();
  // The alternatives are single elements: no list, no group.
  TXSBBase *obj = AList->ItemDesc().Children[AChild].New(item->FOwner);
  item->FSlot = TXsbChoiceSlot{obj, AChild};
  return Received(obj, AReader);
}

[[gnu::always_inline]] inline TXSBBase *TXsbGenerated::HandoutInNewItem(TXSBBaseObjectList *AList, int AChild,
                                                                        TXsbReadXML *AReader) {
  auto *item = static_cast<TXsbGenerated *>(AList->AddItem());
  item->FAssigneds = TXsbAssigneds{xaRead};
  return item->Handout(AChild, AReader);
}

namespace {

// The child (or, from ChildCount on, the route) of a class description that element AName (as the
// reader presents it) is, or -1. Groups and ordered content are not looked at.
[[gnu::always_inline]] inline int SearchChild(const TXsbClassDesc &d, std::string_view name, TXsbReadXML *AReader) {
  if (d.Table || d.Dispatch == xdNsHashA) {
    // Hashes as the reader computes them; a hit is confirmed by the name, as another name may
    // have the same hash.
    uint32_t hash = 0;
    switch (d.Dispatch) {
      case xdHashA:
        hash = HashA(name);
        break;
      case xdHashB:
        hash = HashB(name);
        break;
      case xdNsHashA:
        hash = AReader->NameHashA(d.NsPrefix);
        break;
    }
    auto same = [&](const TXsbChildDesc &c) {
      return d.Dispatch == xdNsHashA ? LocalName(name) == LocalName(c.Name) : SameName(name, c.Name, c.Length);
    };
    if (d.Table) {
      const uint32_t mask = (1u << d.TableBits) - 1;
      for (uint32_t k = hash & mask; d.Table[k] != 0; k = (k + 1) & mask) {
        const int j = d.Table[k] - 1;
        const TXsbChildDesc &c = d.Children[j];
        if (c.Hash == hash && same(c)) return j;
      }
    } else {
      for (int j = 0; j < d.ChildCount + d.RouteCount; ++j) {
        const TXsbChildDesc &c = d.Children[j];
        if (c.Kind != xckGroup && c.Hash == hash && same(c)) return j;
      }
    }
    return -1;
  }
  // A few children: their names are compared as they are (equal names have equal hashes).
  for (int j = 0; j < d.ChildCount + d.RouteCount; ++j) {
    const TXsbChildDesc &c = d.Children[j];
    if (c.Kind != xckGroup && SameName(name, c.Name, c.Length)) return j;
  }
  return -1;
}

// The child found last for a class and a name of the same length and first and last bytes: a part
// names the same few children of each class over and over, and a hit needs neither the hash of
// the whole name nor the search. A hit is the child whose name is exactly the element's, which
// the search found for that very name, so it is what the search would find again.
struct TChildHit {
  const TXsbClassDesc *Desc;
  int32_t Child;
};
TChildHit G_ChildHits[2048];
inline TChildHit &ChildHitOf(const TXsbClassDesc &d, std::string_view name) {
  const size_t n = name.size();
  uintptr_t h = (reinterpret_cast<uintptr_t>(&d) >> 4) * 0x9E3779B1u + n * 613u;
  if (n) h += static_cast<unsigned char>(name[0]) * 31u + static_cast<unsigned char>(name[n - 1]) * 131u;
  return G_ChildHits[(h ^ (h >> 11)) & 2047u];
}

[[gnu::always_inline]] inline int FindChild(const TXsbClassDesc &d, std::string_view name, TXsbReadXML *AReader) {
  TChildHit &hit = ChildHitOf(d, name);
  if (hit.Desc == &d && hit.Child < d.ChildCount + d.RouteCount) {
    const TXsbChildDesc &c = d.Children[hit.Child];
    if (SameName(name, c.Name, c.Length)) return hit.Child;
  }
  const int j = SearchChild(d, name, AReader);
  if (j >= 0) hit = TChildHit{&d, j};
  return j;
}

}  // namespace

[[gnu::always_inline]] inline TXSBBase *TXsbGenerated::ReadElement(TXsbReadXML *AReader) {
  const TXsbClassDesc &d = ClassDesc();
  const int j = FindChild(d, AReader->QNameView(), AReader);
  if (j < 0) return HandleUnnamed(AReader);
  if (j < d.ChildCount) return Handout(j, AReader);
  // A route: a new item of ordered content, in document order, and its child.
  const TXsbChildDesc &r = d.Children[j];
  TXsbSlot &slot = Slot(d, r.Seq);
  if (!slot) slot.reset(d.Children[r.Seq].New(FOwner));
  if (XsbChoiceList(r)) return ReadChoiceItem(static_cast<TXsbChoiceListBase *>(slot.get()), r.ItemChild, AReader);
  return HandoutInNewItem(static_cast<TXSBBaseObjectList *>(slot.get()), r.ItemChild, AReader);
}

TXSBBase *TXsbGenerated::HandleElement(TXsbReadXML *AReader) {
  return ReadElement(AReader);
}

TXSBBase *TXsbGenerated::HandleUnnamed(TXsbReadXML *AReader) {
  const TXsbClassDesc &d = ClassDesc();
  const bool oneSlot = d.Flags & xcSparse;
  for (int j = 0; j < d.ChildCount && !oneSlot; ++j) {
    if (d.Children[j].Kind != xckGroup) continue;
    TXSBBase *group = Slot(d, j).get();
    if (!group) continue;
    if (TXSBBase *taken = group->HandleElement(AReader)) return taken;
  }
  for (int j = 0; j < d.ChildCount && !oneSlot; ++j) {
    const TXsbChildDesc &c = d.Children[j];
    if (c.Kind != xckSeq) continue;
    TXsbSlot &slot = Slot(d, j);
    if (XsbChoiceList(c)) {
      // A choice: an item only for an element that is one of its alternatives.
      const int k = FindChild(*c.Item, AReader->QNameView(), AReader);
      if (k < 0 || k >= c.Item->ChildCount) continue;
      if (!slot) slot.reset(c.New(FOwner));
      return ReadChoiceItem(static_cast<TXsbChoiceListBase *>(slot.get()), k, AReader);
    }
    // A new holder for the element, in document order; dropped again when it does not bind it.
    if (!slot) slot.reset(c.New(FOwner));
    auto *list = static_cast<TXSBBaseObjectList *>(slot.get());
    if (c.Item) {
      // A holder class read the generic way: the child it names is handed out directly, without
      // a second dispatch through the new holder (one per run, text, paragraph and cell).
      const int k = FindChild(*c.Item, AReader->QNameView(), AReader);
      if (k >= 0 && k < c.Item->ChildCount) return HandoutInNewItem(list, k, AReader);
    }
    TXSBBase *item = list->AddItem();
    item->FAssigneds = TXsbAssigneds{xaRead};
    if (TXSBBase *taken = item->HandleElement(AReader)) return taken;
    list->Delete(list->Count() - 1);
  }
  if (TXsbKept *kept = KeptOf(d)) {
    TXSBAnyElement *e = kept->Elements.Add(AReader->QNameView(), AReader->HasText() ? AReader->Text() : std::string());
    e->FAssigneds = TXsbAssigneds{xaRead};
    return e;
  }
  if ((d.Flags & xcGroup) && !(d.Flags & xcGroupReports)) return nullptr;
  XsbReport(this, xemUnknownElement, AReader->QNameView());
  if (auto *reader = dynamic_cast<TXSBReader *>(AReader)) {
    // Kept as read where the owner keeps it; its content then is no content of this object.
    if (reader->KeepUnknown(this)) return nullptr;
    reader->SkipAttributes();
  }
  return this;
}

void TXsbGenerated::ReadDecodedAttr(const TXsbClassDesc &ADesc, int AIndex, TXsbXMLAttributeList *AAttributes,
                                    int AAttribute) {
  std::string scratch;
  ReadAttr(ADesc, AIndex, AAttributes->ValueView(AAttribute, scratch));
}

namespace {
// The attribute of a class found last at each place of an element: the elements of one class
// mostly carry the same attributes in the same order (a border's val, sz, space and color), so
// the guess is asked first. Shared by every class; a wrong guess only costs the comparison.
uint8_t G_AttrGuess[4096];
inline uint8_t &AttrGuess(const TXsbClassDesc &d, int i) {
  return G_AttrGuess[((reinterpret_cast<uintptr_t>(&d) >> 4) + static_cast<uintptr_t>(i) * 613u) & 4095u];
}
}  // namespace

[[gnu::always_inline]] inline bool TXsbGenerated::ReadAttributes(TXsbXMLAttributeList *AAttributes, size_t APrefix) {
  const TXsbClassDesc &d = ClassDesc();
  const int count = AAttributes->Count();
  bool known = true;
  for (int i = 0; i < count; ++i) {
    // Names and values are read where they lie in the buffer: no string is made for them.
    // A class has a few attributes: their names are compared as they are, the length first
    // (equal names have equal hashes, so the first equal one is the one the hash finds; a class
    // names each attribute once, so a guess that has the name is that one).
    std::string_view name = AAttributes->NameView(i);
    name.remove_prefix(APrefix);
    int found = -1;
    uint8_t &guess = AttrGuess(d, i);
    if (guess < d.AttrCount && SameName(name, d.Attrs[guess].Name, d.Attrs[guess].Length)) {
      found = guess;
    } else {
      for (int k = 0; k < d.AttrCount; ++k) {
        const TXsbAttrDesc &a = d.Attrs[k];
        if (SameName(name, a.Name, a.Length)) {
          found = k;
          guess = static_cast<uint8_t>(k);
          break;
        }
      }
    }
    if (found >= 0) {
      if (!ReadPlainAttr(d, found, AAttributes->RawValueView(i))) ReadDecodedAttr(d, found, AAttributes, i);
    } else if ((d.Flags & xcIgnoreUnknownAttrs) || IsNamespaceDeclaration(name))
      continue;  // a declaration read with prefixes kept is no attribute of the element
    else if (TXsbKept *kept = KeptOf(d))
      kept->Attributes.Add(name, AAttributes->GetValues(i));
    else {
      XsbReport(this, xemUnknownAttribute, name);
      known = false;
    }
  }
  return known;
}

void TXsbGenerated::AssignAttributes(TXsbXMLAttributeList *AAttributes) {
  ReadAttributes(AAttributes);
}

bool TXsbGenerated::BindsAttribute(std::string_view AName) const {
  const TXsbClassDesc &d = ClassDesc();
  for (int k = 0; k < d.AttrCount; ++k)
    if (SameName(AName, d.Attrs[k].Name, d.Attrs[k].Length)) return true;
  return false;
}

void TXsbGenerated::WriteAttributes(TXsbWriteXML *AWriter) {
  const TXsbClassDesc &d = ClassDesc();
  std::string buf;
  for (int i = 0; i < d.AttrCount; ++i) {
    const TXsbAttrDesc &a = d.Attrs[i];
    const void *f = FieldAt(d, i);
    // Most attributes of most objects are not set: that is asked here, without a call.
    if (!(a.Flags & xafAlways) && !FieldSet(a, f, d.Flags)) continue;
    const std::string_view text = FieldView(a, f, buf);
    if (a.WriteName) {
      std::string raw(a.WriteName);
      raw += "=\"";
      TXsbWriteXML::AppendEscaped(raw, text);
      raw += "\" ";
      AWriter->AddAttr(raw);
    } else {
      AWriter->AddAttribute(std::string_view(a.Name, a.Length), text);
    }
  }
  if (TXsbKept *kept = KeptOf(d))
    for (int i = 0; i < kept->Attributes.Count(); ++i)
      AWriter->AddAttribute(kept->Attributes.GetAttributes(i), kept->Attributes.GetValues(i));
  if (FOwner && !FOwner->FUnknownAttributes.empty())
    if (auto found = FOwner->FUnknownAttributes.find(this); found != FOwner->FUnknownAttributes.end())
      AWriter->AddAttr(found->second);
}

namespace {
// Child AChild of a class described by d, as the class writes it.
void WriteChild(TXsbWriteXML *AWriter, const TXsbClassDesc &d, int AChild, TXSBBase *AObject) {
  const TXsbChildDesc &c = d.Children[AChild];
  const std::string_view name(c.Name, c.Length);
  switch (c.Kind) {
    case xckGroup:
      AObject->Write(AWriter);
      break;
    case xckList:
      static_cast<TXSBBaseObjectList *>(AObject)->Write(AWriter, name, (c.Flags & xcfPrefixed) != 0);
      break;
    case xckSeq:
      if (XsbChoiceList(c))
        AObject->Write(AWriter);
      else
        for (const auto &item : *static_cast<TXSBBaseObjectList *>(AObject)) item->Write(AWriter);
      break;
    case xckSingle:
      if (c.WriteFunc)
        c.WriteFunc(AWriter, AObject, name);
      else if (c.Flags & xcfEmpty)
        AWriter->SimpleTag(name);
      else if (AObject->Assigned() || (d.Flags & xcWriteAll))
        XsbWriteElement(AWriter, AObject, name, (c.Flags & xcfPrefixed) != 0);
      break;
    case xckRoute:  // follows the children: never a slot
      break;
  }
}
}  // namespace

void TXsbGenerated::Write(TXsbWriteXML *AWriter) {
  const TXsbClassDesc &d = ClassDesc();
  // Kept XML among the children, each fragment before the child of its index.
  const std::vector<std::pair<int, std::string>> *raw = nullptr;
  if (FOwner && !FOwner->FRawChildren.empty())
    if (auto found = FOwner->FRawChildren.find(this); found != FOwner->FRawChildren.end()) raw = &found->second;
  size_t next = 0;
  auto rawBefore = [&](int j) {
    // One whose place a child of the writer's took since stands aside: the writer's own is written.
    for (; raw && next < raw->size() && (*raw)[next].first <= j; ++next)
      if ((*raw)[next].first >= d.ChildCount || !Child(d, (*raw)[next].first)) AWriter->WriteString((*raw)[next].second);
  };
  auto write = [&](int j, TXSBBase *child) {
    rawBefore(j);
    WriteChild(AWriter, d, j, child);
  };
  if (d.Flags & xcSparse) {
    const TXsbSparseSlots &s = Sparse(d);
    for (uint16_t k = 0; k < s.FCount; ++k) write(s.FItems[k].Which, s.FItems[k].Object);
  } else {
    for (int j = 0; j < d.ChildCount; ++j)
      if (TXSBBase *child = Child(d, j)) write(j, child);
  }
  rawBefore(d.ChildCount);
  if (TXsbKept *kept = KeptOf(d)) {
    // Kept names carry their own prefixes.
    AWriter->PushNS("");
    kept->Elements.Write(AWriter);
    AWriter->PopNS();
  }
}

void TXsbGenerated::BeforeTag(TXsbReadXML *AReader) {
  // The content kept verbatim is read with its prefixes, so that it is written back as it was.
  TXsbKept *kept = KeptOf(ClassDesc());
  if (!kept) return;
  kept->Reader = AReader;
  kept->ReaderKeptPrefixes = AReader->IncludeNamespace();
  AReader->SetIncludeNamespace(true);
}

void TXsbGenerated::AfterTag() {
  TXsbKept *kept = KeptOf(ClassDesc());
  if (!kept || !kept->Reader) return;
  kept->Reader->SetIncludeNamespace(kept->ReaderKeptPrefixes);
  kept->Reader = nullptr;
}

void TXsbGenerated::Clear() {
  const TXsbClassDesc &d = ClassDesc();
  FAssigneds.Clear();
  // Numbers go back to their start values; enumerations, strings and unions only where the
  // class or the attribute says so.
  for (int i = 0; i < d.AttrCount; ++i) ResetAttr(i, d.Flags & xcClearAll);
  if (d.Flags & xcSparse) FreeSparse();
  for (int j = 0; j < d.ChildCount && !(d.Flags & xcSparse); ++j) {
    TXsbSlot &slot = Slot(d, j);
    if (!slot) continue;
    if (d.Children[j].Flags & xcfCtor)
      slot->Clear();
    else
      slot.reset();
  }
  if (d.Flags & xcContent) ContentField(d).clear();
  if (TXsbKept *kept = KeptOf(d)) {
    kept->Elements.Clear();
    kept->Attributes.Clear();
  }
}

TXSBBase *TXsbGenerated::CreateChild(int AChild) {
  const TXsbClassDesc &d = ClassDesc();
  const TXsbChildDesc &c = d.Children[AChild];
  if (TXSBBase *held = Child(d, AChild); held && (c.Kind == xckGroup || (c.Flags & xcfConditional))) return held;
  if (d.Flags & xcChoice)
    for (int j = 0; j < d.ChildCount; ++j)
      if (j != AChild && d.Children[j].Kind != xckGroup) Slot(d, j).reset();
  TXSBBase *made = c.New(FOwner);
  SetChild(d, AChild, made);
  return made;
}

void TXsbGenerated::TakeText(std::string_view AText, bool AAppend) {
  const TXsbClassDesc &d = ClassDesc();
  if (!(d.Flags & xcContent)) return;
  std::string *content = &ContentField(d);
  if (AAppend)
    content->append(AText);
  else
    content->assign(AText);
}

void TXsbGenerated::TakeOwnText(std::string &&AText) {
  const TXsbClassDesc &d = ClassDesc();
  if (d.Flags & xcContent) ContentField(d) = std::move(AText);
}

bool TXsbGenerated::KeepsText() const {
  return ClassDesc().Flags & xcContent;
}

std::string_view TXsbGenerated::GetContent() const {
  const TXsbClassDesc &d = ClassDesc();
  if (!(d.Flags & xcContent)) return {};
  return *static_cast<const std::string *>(FieldAt(d, d.AttrCount + d.ChildCount));
}

bool TXsbGenerated::WrittenWhenPresent() const {
  return ClassDesc().Flags & xcEmpty;
}

// ---------------------------------------------------------------------------------------------
TXsbChoiceListBase::~TXsbChoiceListBase() {
  Clear();
}

void TXsbChoiceListBase::Grow() {
  const uint32_t capacity = FBlock ? FCapacity * 2 : 4;
  auto *block = static_cast<TXsbChoiceRecord *>(XsbObjectAllocate(capacity * sizeof(TXsbChoiceRecord)));
  std::memcpy(static_cast<void *>(block), Data(), FCount * sizeof(TXsbChoiceRecord));
  if (FBlock) XsbObjectFree(FBlock, FCapacity * sizeof(TXsbChoiceRecord));
  FBlock = block;
  FCapacity = capacity;
}

void TXsbChoiceListBase::Delete(int Index) {
  TXsbChoiceRecord *r = Record(Index);
  r->FSlot.Set(-1, nullptr);
  std::memmove(static_cast<void *>(r), r + 1, (FCount - static_cast<uint32_t>(Index) - 1) * sizeof(TXsbChoiceRecord));
  --FCount;
}

void TXsbChoiceListBase::Clear() {
  TXsbChoiceRecord *d = Data();
  for (uint32_t k = 0; k < FCount; ++k) d[k].FSlot.Set(-1, nullptr);
  if (FBlock) XsbObjectFree(FBlock, FCapacity * sizeof(TXsbChoiceRecord));
  FBlock = nullptr;
  FCapacity = 0;
  FCount = 0;
  FAssigned = false;
  FAssigneds.Clear();
}

int TXsbChoiceListBase::CheckAssigned() {
  // Every item counts, also one that holds nothing, as in other lists; an alternative is written
  // whenever it is present (the item class writes all), and one of an empty type is not asked.
  int sum = 0;
  const TXsbChoiceRecord *d = Data();
  for (uint32_t k = 0; k < FCount; ++k) {
    const TXsbChoiceSlot &s = d[k].FSlot;
    if (s.FObject && !(FItem->Children[s.FWhich].Flags & xcfEmpty))
      sum += std::max(s.FObject->CheckAssigned(), 1);
    else
      sum += 1;
  }
  FAssigned = sum > 0;
  FAssigneds.Clear();
  if (FAssigned) FAssigneds.Include(xaElements);
  return sum;
}

void TXsbChoiceListBase::Write(TXsbWriteXML *AWriter) {
  const TXsbChoiceRecord *d = Data();
  for (uint32_t k = 0; k < FCount; ++k)
    if (d[k].FSlot.FObject) WriteChild(AWriter, *FItem, d[k].FSlot.FWhich, d[k].FSlot.FObject);
}

// ---------------------------------------------------------------------------------------------
// The reader's path for the common element, here with the generated classes' reading it inlines.
[[gnu::always_inline]] inline bool TXSBReader::QuickBeginTag(TXsbXMLAttributeList *AAttributes, int ACount) {
  // Nearly every element of a part: read into an object that keeps no text and has no tag hooks,
  // prefixes dropped, not too deep, of the prefix every attribute has ("w"), none of them a
  // compatibility attribute, and no alternate content. GeneralBeginTag does the same then,
  // after asking for each of these one by one.
  TXSBBase *cur = FCurrent;
  // A current object that keeps text, has tag hooks or is to be asked (not known) is not for it.
  if (!cur ||
      (cur->FReadTraits & (TXSBBase::xrtKnown | TXSBBase::xrtKeepsText | TXSBBase::xrtTagHooks)) !=
          TXSBBase::xrtKnown ||
      FMode != xrmWordprocessing || FIncludeNamespace || FStack.size() >= static_cast<size_t>(FGeneralDepth) ||
      FPlainPrefixes.empty() || FTag.View() == "AlternateContent")
    return false;
  const std::string &first = FPlainPrefixes.front();
  const size_t n = first.size();
  if (!FIgnorable.empty() && !FNamespace.Empty()) {
    const std::string_view ns = FNamespace.View();
    if (ns.size() != n || !XsbSameBytes(ns.data(), first.data(), n)) return false;
  }
  if (PrefixedRun(AAttributes, ACount, first) < ACount) return false;
  FSkipAttributes = false;
  FPendingEmpty = false;
  FNamespace = {FTag.pStart, FTag.pStart};
  FHasNamespace = false;
  FStack.push_back({cur, false, false});
  // A generated class's own reading, inline here rather than through a virtual call.
  if (cur->FReadTraits & TXSBBase::xrtGenericRead)
    cur = static_cast<TXsbGenerated *>(cur)->ReadElement(this);
  else
    cur = cur->HandleElement(this);
  FCurrent = cur;
  FCurrentKeepsText = cur && cur->TraitKeepsText();
  if (!cur || ACount == 0 || FSkipAttributes) return true;
  // Every name has the prefix (PrefixedRun): a generated class reads the names past it.
  if (cur->FReadTraits & TXSBBase::xrtGenericRead) {
    // One the class binds none of is kept with the object where its owner keeps such.
    if (!static_cast<TXsbGenerated *>(cur)->ReadAttributes(AAttributes, n + 1)) KeepOwnAttributes(cur, AAttributes);
  } else {
    AAttributes->DropPrefixes(n + 1);
    cur->AssignAttributes(AAttributes);
  }
  return true;
}

void TXSBReader::BeginTag() {
  if (!QuickBeginTag(Attributes(), Attributes()->Count())) GeneralBeginTag();
}


// ---------------------------------------------------------------------------------------------
// Kept XML: what a reader did not take of an object, and its return into the object a writer fills.

size_t XsbElementEnd(std::string_view AText, size_t AAt) {
  const size_t n = AText.size();
  int depth = 0;
  size_t p = AAt;
  while (p < n) {
    if (AText[p] != '<') {
      ++p;
      continue;
    }
    if (AText.compare(p, 4, "<!--") == 0) {
      const size_t close = AText.find("-->", p + 4);
      if (close == std::string_view::npos) return std::string_view::npos;
      p = close + 3;
      continue;
    }
    if (AText.compare(p, 9, "<![CDATA[") == 0) {
      const size_t close = AText.find("]]>", p + 9);
      if (close == std::string_view::npos) return std::string_view::npos;
      p = close + 3;
      continue;
    }
    const bool closing = p + 1 < n && AText[p + 1] == '/';
    const bool other = p + 1 < n && (AText[p + 1] == '?' || AText[p + 1] == '!');
    char quote = 0;
    size_t q = p + 1;
    for (; q < n && (quote || AText[q] != '>'); ++q)
      if (quote ? AText[q] == quote : (AText[q] == '"' || AText[q] == '\'')) quote = quote ? 0 : AText[q];
    if (q >= n) return std::string_view::npos;
    if (closing) {
      if (--depth <= 0) return depth == 0 ? q + 1 : std::string_view::npos;
    } else if (!other) {
      if (AText[q - 1] != '/')
        ++depth;
      else if (depth == 0)
        return q + 1;  // the element is empty
    }
    p = q + 1;
  }
  return std::string_view::npos;
}

std::optional<std::string_view> XsbNextAttributeValue(std::string_view AText, std::string_view AName, size_t &AAt) {
  static constexpr std::string_view space = " \t\r\n";
  if (AName.empty()) return std::nullopt;
  for (size_t at = AText.find(AName, AAt); at != std::string_view::npos; at = AText.find(AName, at + 1)) {
    if (at == 0 || space.find(AText[at - 1]) == std::string_view::npos) continue;
    size_t p = AText.find_first_not_of(space, at + AName.size());
    if (p == std::string_view::npos || AText[p] != '=') continue;
    p = AText.find_first_not_of(space, p + 1);
    if (p == std::string_view::npos || (AText[p] != '"' && AText[p] != '\'')) continue;
    const size_t close = AText.find(AText[p], p + 1);
    if (close == std::string_view::npos) break;
    AAt = close + 1;
    return AText.substr(p + 1, close - p - 1);
  }
  AAt = AText.size();
  return std::nullopt;
}

namespace {

bool IsNameByte(char c) {
  return c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '/' && c != '>' && c != '=';
}

// The text of an attribute value as written (the five named references and numeric ones).
std::string DecodedValue(std::string_view AValue) {
  std::string out;
  for (size_t i = 0; i < AValue.size(); ++i) {
    if (AValue[i] != '&') {
      out += AValue[i];
      continue;
    }
    const size_t semi = AValue.find(';', i);
    if (semi == std::string_view::npos) {
      out += AValue.substr(i);
      break;
    }
    const std::string_view ref = AValue.substr(i + 1, semi - i - 1);
    if (ref == "amp") out += '&';
    else if (ref == "lt") out += '<';
    else if (ref == "gt") out += '>';
    else if (ref == "quot") out += '"';
    else if (ref == "apos") out += '\'';
    else if (!ref.empty() && ref[0] == '#') {
      uint32_t cp = 0;
      const bool hex = ref.size() > 1 && (ref[1] == 'x' || ref[1] == 'X');
      for (char c : ref.substr(hex ? 2 : 1)) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10 : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0 || cp > 0x10FFFF) break;
        cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
      }
      if (cp < 0x80) {
        out += static_cast<char>(cp);
      } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
      } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
      } else if (cp <= 0x10FFFF) {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
      }
    } else {
      out.append(AValue.substr(i, semi - i + 1));
    }
    i = semi;
  }
  return out;
}

// The attributes of the start tag at the beginning of AElement, each name and raw value; the
// offset just past the tag in AEnd, and whether the element is empty.
struct TKeptAttr {
  std::string_view Name;
  std::string_view Value;
};
std::vector<TKeptAttr> StartTagAttributes(std::string_view AElement, size_t &AEnd, bool &AEmpty) {
  std::vector<TKeptAttr> attrs;
  size_t q = 1;
  while (q < AElement.size() && IsNameByte(AElement[q])) ++q;
  AEmpty = false;
  while (q < AElement.size() && AElement[q] != '>') {
    if (AElement[q] == '/') {
      AEmpty = true;
      ++q;
      continue;
    }
    if (!IsNameByte(AElement[q])) {
      ++q;
      continue;
    }
    const size_t from = q;
    while (q < AElement.size() && IsNameByte(AElement[q])) ++q;
    const std::string_view name = AElement.substr(from, q - from);
    while (q < AElement.size() && AElement[q] != '"' && AElement[q] != '\'' && AElement[q] != '>') ++q;
    if (q >= AElement.size() || AElement[q] == '>') break;
    const size_t close = AElement.find(AElement[q], q + 1);
    if (close == std::string_view::npos) break;
    attrs.push_back({name, AElement.substr(q + 1, close - q - 1)});
    q = close + 1;
  }
  AEnd = q < AElement.size() ? q + 1 : AElement.size();
  return attrs;
}

// AObject as a generated object, nil when it is none. A generated class marks its objects as it
// makes them (Init): the keeping walks every property element of a part, and a cast for each was
// a good part of its cost.
inline TXsbGenerated *AsGenerated(TXSBBase *AObject) {
  if (AObject && (AObject->FReadTraits & TXSBBase::xrtKnown)) return static_cast<TXsbGenerated *>(AObject);
  return dynamic_cast<TXsbGenerated *>(AObject);
}

}  // namespace

void TXsbGenerated::MergeKept(std::string_view AKept) {
  const TXsbClassDesc &d = ClassDesc();
  size_t at = 0;
  // The object's own attributes that the reader did not take: written after those it has.
  if (AKept.starts_with(XsbOwnAttributesMark)) {
    const size_t close = AKept.find("-->");
    if (close == std::string_view::npos) return;
    if (FOwner && close > XsbOwnAttributesMark.size())
      FOwner->FUnknownAttributes[this] =
          AKept.substr(XsbOwnAttributesMark.size(), close - XsbOwnAttributesMark.size());
    at = close + 3;
  }
  while (at < AKept.size()) {
    if (AKept[at] != '<') {
      ++at;
      continue;
    }
    bool taken = false;
    if (AKept.compare(at, XsbTakenMark.size(), XsbTakenMark) == 0) {
      taken = true;
      at = AKept.find('<', at + XsbTakenMark.size());
      if (at == std::string_view::npos) break;
    } else if (AKept.compare(at, 2, "<!") == 0 || AKept.compare(at, 2, "<?") == 0) {
      const size_t close = AKept.find('>', at);
      if (close == std::string_view::npos) break;
      at = close + 1;
      continue;
    }
    const size_t end = XsbElementEnd(AKept, at);
    if (end == std::string_view::npos) break;
    const std::string_view element = AKept.substr(at, end - at);
    at = end;
    size_t q = 1;
    while (q < element.size() && IsNameByte(element[q])) ++q;
    const std::string_view name = element.substr(1, q - 1);
    // A child of the class under the part's own prefix; any other goes after the children.
    int j = d.ChildCount;
    if (name.size() > 2 && name[0] == 'w' && name[1] == ':')
      for (int k = 0; k < d.ChildCount; ++k)
        if (d.Children[k].Kind != xckGroup && SameName(name.substr(2), d.Children[k].Name, d.Children[k].Length)) {
          j = k;
          break;
        }
    // Alternate content around one of the class's own properties stands in that property's place.
    if (!taken && name.size() > 17 && name.ends_with(":AlternateContent")) {
      MergeAlternate(element);
      continue;
    }
    // One of the part's own names that the class has no place for is not written here.
    if (j == d.ChildCount && name.size() > 2 && name[0] == 'w' && name[1] == ':') continue;
    TXSBBase *held = j < d.ChildCount ? Child(d, j) : nullptr;
    if (taken) {
      if (held && d.Children[j].Kind == xckSingle)
        if (TXsbGenerated *child = AsGenerated(held)) child->MergeElement(element);
      continue;
    }
    if (held || !FOwner) continue;  // the writer's own element stands
    std::vector<std::pair<int, std::string>> &raw = FOwner->FRawChildren[this];
    auto before = std::upper_bound(raw.begin(), raw.end(), j,
                                   [](int AAt, const std::pair<int, std::string> &AItem) { return AAt < AItem.first; });
    raw.insert(before, {j, std::string(element)});
  }
}

void TXsbGenerated::MergeAlternate(std::string_view AElement) {
  const TXsbClassDesc &d = ClassDesc();
  if (!FOwner || (d.Flags & xcSparse)) return;
  // The property it holds: the first of the part's own elements within.
  const size_t open = AElement.find("<w:");
  if (open == std::string_view::npos) return;
  size_t q = open + 1;
  while (q < AElement.size() && IsNameByte(AElement[q])) ++q;
  const std::string_view name = AElement.substr(open + 1, q - open - 1);
  int j = -1;
  for (int k = 0; k < d.ChildCount && j < 0; ++k)
    if (d.Children[k].Kind == xckSingle && SameName(name.substr(2), d.Children[k].Name, d.Children[k].Length)) j = k;
  if (j < 0) return;  // none the class has a place for: not written here
  if (TXSBBase *held = Child(d, j)) {
    // Written in its place while the writer's property is the one read (of a choice or of the
    // fallback); else the model's value changed, and the alternate content is stale.
    TXsbGenerated *own = AsGenerated(held);
    if (!own) return;
    const std::string tag = "<" + std::string(name);
    bool same = false;
    std::string text;
    for (size_t at = AElement.find(tag); at != std::string_view::npos && !same; at = AElement.find(tag, at + 1)) {
      const size_t after = at + tag.size();
      if (after >= AElement.size() || !std::strchr(" \t\r\n/>", AElement[after])) continue;
      size_t inner = 0;
      bool empty = false;
      const std::vector<TKeptAttr> attrs = StartTagAttributes(AElement.substr(at), inner, empty);
      const TXsbClassDesc &od = own->ClassDesc();
      same = true;
      for (int k = 0; k < od.AttrCount && same; ++k) {
        if (!own->AttrSet(k)) continue;
        text.clear();
        own->AttrText(k, text);
        same = std::any_of(attrs.begin(), attrs.end(), [&](const TKeptAttr &a) {
          return a.Name.size() > 2 && a.Name.starts_with("w:") &&
                 SameName(a.Name.substr(2), od.Attrs[k].Name, od.Attrs[k].Length) && DecodedValue(a.Value) == text;
        });
      }
    }
    if (!same) return;
    SetChild(d, j, nullptr);
  }
  std::vector<std::pair<int, std::string>> &raw = FOwner->FRawChildren[this];
  auto before = std::upper_bound(raw.begin(), raw.end(), j,
                                 [](int AAt, const std::pair<int, std::string> &AItem) { return AAt < AItem.first; });
  raw.insert(before, {j, std::string(AElement)});
}

void TXsbGenerated::MergeElement(std::string_view AElement) {
  const TXsbClassDesc &d = ClassDesc();
  size_t inner = 0;
  bool empty = false;
  const std::vector<TKeptAttr> attrs = StartTagAttributes(AElement, inner, empty);
  std::vector<std::pair<int, std::string>> missing;
  std::string text;
  // Every value the writer gave must be the one read: one it gives that was not read (or another
  // one) says the model's value changed since, and what was kept with it is stale.
  for (int k = 0; k < d.AttrCount; ++k) {
    if (!AttrSet(k)) continue;
    const bool read = std::any_of(attrs.begin(), attrs.end(), [&](const TKeptAttr &a) {
      return a.Name.size() > 2 && a.Name[0] == 'w' && a.Name[1] == ':' &&
             SameName(a.Name.substr(2), d.Attrs[k].Name, d.Attrs[k].Length);
    });
    if (!read) return;
  }
  for (const TKeptAttr &a : attrs) {
    if (a.Name.size() <= 2 || a.Name[0] != 'w' || a.Name[1] != ':') continue;
    const std::string_view local = a.Name.substr(2);
    for (int k = 0; k < d.AttrCount; ++k) {
      if (!SameName(local, d.Attrs[k].Name, d.Attrs[k].Length)) continue;
      const std::string value = DecodedValue(a.Value);
      if (AttrSet(k)) {
        // Another value than the one read: the model's value was changed, and what was kept
        // with it is stale.
        text.clear();
        if (AttrText(k, text) && text != value) return;
      } else {
        missing.emplace_back(k, value);
      }
      break;
    }
  }
  for (const auto &[k, value] : missing) ReadAttr(k, value);
  if (!empty && inner < AElement.size()) {
    const size_t close = AElement.rfind("</");
    if (close != std::string_view::npos && close >= inner) MergeKept(AElement.substr(inner, close - inner));
  }
}

namespace {

// Whether AChild is a property element whose kept content a reader keeps with a model item of its
// own (the owner's FKeepUnknownOf): not kept again with its parent.
bool KeptOnItsOwn(TXSBBase *AChild) {
  const TXSBDocBase *owner = AChild->FOwner;
  if (!owner || owner->FKeepUnknownOf.empty()) return false;
  const TXsbGenerated *child = AsGenerated(AChild);
  return child && std::find(owner->FKeepUnknownOf.begin(), owner->FKeepUnknownOf.end(), &child->Desc()) !=
                      owner->FKeepUnknownOf.end();
}

// The bytes a writer of kept XML gives, in a string, without the line end the writer puts after
// each tag: kept XML stands among other elements as it is.
class TKeptSink : public TStream {
 public:
  Int64 Read(void * /*ABuffer*/, Int64 /*ACount*/) override { return 0; }
  Int64 Write(const void *ABuffer, Int64 ACount) override {
    const char *p = static_cast<const char *>(ABuffer);
    const char *e = p + ACount;
    while (p < e) {
      const char *cr = static_cast<const char *>(std::memchr(p, '\r', static_cast<size_t>(e - p)));
      const char *to = cr ? cr : e;
      FText.append(p, static_cast<size_t>(to - p));
      if (!cr) break;
      // A carriage return of the text itself is written as a reference: a bare one after a tag is
      // the writer's line end.
      const char before = cr > static_cast<const char *>(ABuffer) ? cr[-1] : FLast;
      if (before != '>') FText += '\r';
      p = cr + 1;
    }
    if (ACount > 0) FLast = e[-1];
    return ACount;
  }
  Int64 Seek(Int64 /*AOffset*/, TSeekOrigin /*AOrigin*/) override { return static_cast<Int64>(FText.size()); }
  void SetSize(Int64 /*ASize*/) override {}

  std::string FText;
  char FLast = 0;
};

// The writer of kept XML, kept from one element to the next: a part has thousands of property
// elements to keep, and a writer made for each (its buffers, its declaration, a stream) cost more
// than what most of them keep.
class TKeptWriter : public TXsbWriteXML {
 public:
  TKeptWriter() {
    SaveToStream(&FSink);
    SetNamespace("w");
    FSink.FText.clear();
  }
  // Whether every element begun was ended, nothing waits to be written and the prefixes are as
  // they were set: what a walk wrote is then all in the sink, and the next walk starts afresh.
  bool Settled() const {
    return FStack.Count() == 0 && FAttributes.Empty() && FText.empty() && FNSStack.Count() == 0 &&
           FNamespace == "w" && FUseAttrNS;
  }

  TKeptSink FSink;
};

thread_local std::unique_ptr<TKeptWriter> G_KeptWriter;

// Kept XML larger than this (a writer's buffers grown for it) is not held on to.
constexpr size_t kKeptWriterHeld = 65536;

}  // namespace

bool XsbTakenHoldsMore(TXsbGenerated *AObject) {
  const TXsbClassDesc &d = AObject->ClassDesc();
  for (int k = 0; k < d.AttrCount; ++k)
    if (!SameName("val", d.Attrs[k].Name, d.Attrs[k].Length) && AObject->AttrSet(k)) return true;
  auto holds = [&](int j, TXSBBase *child) {
    const TXsbChildKind kind = d.Children[j].Kind;
    if ((kind != xckSingle && kind != xckList) || KeptOnItsOwn(child)) return false;
    if (kind == xckList || !child->FTaken) return true;
    // A child the reader took is worth keeping when it holds more than a value the model takes:
    // other attributes, or children of its own (single ones: lists are the model's whole).
    TXsbGenerated *taken = AsGenerated(child);
    return taken && XsbTakenHoldsMore(taken);
  };
  // A class of many possible children holds a few: those are looked at, not every slot.
  if (d.Flags & xcSparse) {
    const TXsbSparseSlots &s = AObject->Sparse(d);
    for (uint16_t k = 0; k < s.FCount; ++k)
      if (holds(s.FItems[k].Which, s.FItems[k].Object)) return true;
    return false;
  }
  for (int j = 0; j < d.ChildCount; ++j)
    if (TXSBBase *child = AObject->Child(d, j); child && holds(j, child)) return true;
  return false;
}

void XsbWriteKeptChildren(TXsbWriteXML *AWriter, TXsbGenerated *AObject) {
  const TXsbClassDesc &d = AObject->ClassDesc();
  auto write = [&](int j, TXSBBase *child) {
    const TXsbChildDesc &c = d.Children[j];
    if ((c.Kind != xckSingle && c.Kind != xckList) || KeptOnItsOwn(child)) return;
    if (!child->FTaken || c.Kind == xckList) {
      child->CheckAssigned();
      WriteChild(AWriter, d, j, child);
      return;
    }
    TXsbGenerated *taken = AsGenerated(child);
    if (!taken || !XsbTakenHoldsMore(taken)) return;
    // The element with its attributes, and within it what of it is to be kept, marked alike.
    AWriter->WriteString(XsbTakenMark);
    taken->CheckAssigned();
    taken->WriteAttributes(AWriter);
    const std::string_view name(c.Name, c.Length);
    TXsbLiteralNS literal(AWriter, (c.Flags & xcfPrefixed) != 0);
    AWriter->BeginTag(name);
    XsbWriteKeptChildren(AWriter, taken);
    AWriter->EndTag();
  };
  // In the order of the children, as a save writes them.
  if (d.Flags & xcSparse) {
    const TXsbSparseSlots &s = AObject->Sparse(d);
    for (uint16_t k = 0; k < s.FCount; ++k) write(s.FItems[k].Which, s.FItems[k].Object);
    return;
  }
  for (int j = 0; j < d.ChildCount; ++j)
    if (TXSBBase *child = AObject->Child(d, j)) write(j, child);
}

std::string XsbKeptChildren(TXSBBase *AObject) {
  TXsbGenerated *object = AsGenerated(AObject);
  if (!object) return std::string();
  std::string own, unknown;
  if (TXSBDocBase *owner = object->FOwner; owner && !owner->FUnknown.empty())
    if (auto found = owner->FUnknown.find(object); found != owner->FUnknown.end()) unknown = found->second;
  if (TXSBDocBase *owner = object->FOwner; owner && !owner->FUnknownAttributes.empty())
    if (auto found = owner->FUnknownAttributes.find(object); found != owner->FUnknownAttributes.end())
      own = std::string(XsbOwnAttributesMark) + found->second + "-->";
  if (!XsbTakenHoldsMore(object)) return own + unknown;
  if (!G_KeptWriter) G_KeptWriter = std::make_unique<TKeptWriter>();
  TKeptWriter &writer = *G_KeptWriter;
  writer.FSink.FText.clear();
  writer.FSink.FLast = 0;
  try {
    XsbWriteKeptChildren(&writer, object);
  } catch (...) {
    G_KeptWriter.reset();  // left inside an element: not fit for the next one
    throw;
  }
  // Every element the walk began it ended, so that all it wrote is in the sink. A writer left
  // otherwise gives what it still holds (a new target takes it out) and is not used again; nor is
  // one grown for a large element.
  const bool settled = writer.Settled();
  if (!settled) {
    TBytesStream rest;
    writer.SaveToStream(&rest);
  }
  std::string text = std::move(writer.FSink.FText);
  writer.FSink.FText = std::string();
  if (!settled || text.size() > kKeptWriterHeld) G_KeptWriter.reset();
  return own + text + unknown;
}

}  // namespace kdn

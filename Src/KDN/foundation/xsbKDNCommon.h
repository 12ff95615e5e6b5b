#pragma once
// The runtime every schema class stands on: the base class with its virtual operations, the part
// base, owning lists, kept unknown elements, the enumeration registry and the reader that drives
// a tree of schema objects from the XML reader's events.
//
// Generated classes describe themselves with constant tables (TXsbClassDesc) and inherit their
// reading, writing, counting and clearing from TXsbGenerated, so each generated class costs a
// table and a field switch rather than its own copies of the same loops.
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "foundation/xsbKDNPPool.h"
#include "foundation/xsbKDNPUtils.h"
#include "foundation/xsbKDNPXML.h"
#include "rtl/ObjectList.h"
#include "rtl/Sets.h"

namespace kdn {

class TXSBDocBase;
class TXSBBase;
struct TXsbClassDesc;

// ---------------------------------------------------------------------------------------------
// Base class of every schema object.
class TXSBBase {
 public:
  TXSBBase() = default;
  explicit TXSBBase(TXSBDocBase *AOwner) : FOwner(AOwner) {}
  TXSBBase(const TXSBBase &) = delete;
  TXSBBase &operator=(const TXSBBase &) = delete;
  virtual ~TXSBBase() = default;

  // The five operations of the pattern.
  virtual int CheckAssigned() { return 1; }
  virtual TXSBBase *HandleElement(TXsbReadXML *AReader);
  virtual void AssignAttributes(TXsbXMLAttributeList * /*AAttributes*/) {}
  virtual void BeforeTag(TXsbReadXML * /*AReader*/) {}
  virtual void AfterTag() {}

  // Writing and clearing, so that lists and parents can treat every object alike.
  virtual void Write(TXsbWriteXML * /*AWriter*/) {}
  virtual void WriteAttributes(TXsbWriteXML * /*AWriter*/) {}
  virtual void Clear() { FAssigneds.Clear(); }
  // Element text handed to an object that keeps it; AAppend continues text split by a comment or
  // a child element.
  virtual void TakeText(std::string_view /*AText*/, bool /*AAppend*/) {}
  // The element's whole text, handed over (the reader's decoded copy is kept, not copied again).
  virtual void TakeOwnText(std::string &&AText) { TakeText(AText, false); }
  // True for objects that keep element text, and that text.
  virtual bool KeepsText() const { return false; }
  virtual std::string_view GetContent() const { return {}; }
  // True for empty element types that their parents write whenever they are present.
  virtual bool WrittenWhenPresent() const { return false; }
  // True for objects that keep unknown child elements verbatim: the reader hands them even the
  // elements of ignorable namespaces, which are written back as read.
  virtual bool KeepsUnknown() const { return false; }

  void Assign(TXSBBase * /*AItem*/) {}
  void CopyTo(TXSBBase * /*AItem*/) {}

  bool Assigned() const { return !FAssigneds.Empty(); }
  bool Available() const { return FAssigneds.Contains(xaRead); }
  const TXsbAssigneds &Assigneds() const { return FAssigneds; }
  // The schema's numbers of child elements and attributes of the object's type.
  virtual int ElementCount() const { return 0; }
  virtual int AttributeCount() const { return 0; }
  TXSBDocBase *Owner() const { return FOwner; }

  // Schema objects live in the pooled storage: a part makes hundreds of thousands of small
  // objects, and the general allocator's cost dominated reading and freeing them.
  // The quick case inline; the rest out of line, so that the generated classes do not each
  // compile a copy of the pool.
  static void *operator new(size_t ASize) {
    void *p = XsbObjectTryAllocate(ASize);
    return p ? p : XsbDomAllocate(ASize);
  }
  static void operator delete(void *APointer, size_t ASize);

  TXSBDocBase *FOwner = nullptr;
  TXsbAssigneds FAssigneds;

  // What reading and writing would otherwise ask of every object through virtual calls, when
  // the class says it once for all its objects (generated classes): whether it keeps text
  // (KeepsText), whether its BeforeTag or AfterTag does anything, and whether it reads elements
  // and attributes as every generated class does (the reader then does that without a virtual
  // call). Without xrtKnown the object is asked.
  enum TXsbReadTrait : uint8_t { xrtKnown = 1, xrtKeepsText = 2, xrtTagHooks = 4, xrtGenericRead = 8 };
  uint8_t FReadTraits = 0;
  // Set when a reader of the tree asked the parent's slot for the object (took it): what a reader
  // did not take, a save can give back as read (XsbKeptChildren).
  mutable bool FTaken = false;
  bool TraitKeepsText() const { return (FReadTraits & xrtKnown) ? (FReadTraits & xrtKeepsText) != 0 : KeepsText(); }
  bool TraitTagHooks() const { return !(FReadTraits & xrtKnown) || (FReadTraits & xrtTagHooks); }
};

// ---------------------------------------------------------------------------------------------
// Base of the part wrappers: the error sink and the relationship-id callback.
using TXPSRidEvent = std::function<std::string(TXSBBase *AObject)>;

class TXSBDocBase {
 public:
  TXSBDocBase() = default;
  TXSBDocBase(const TXSBDocBase &) = delete;
  TXSBDocBase &operator=(const TXSBDocBase &) = delete;
  virtual ~TXSBDocBase() = default;

  // The relationship id under which the package stores the object's target.
  std::string GetRId(TXSBBase *AObject);
  TXsbPErrors *Errors() const { return FErrors; }
  void SetOnRId(TXPSRidEvent AEvent) { FRIdEvent = std::move(AEvent); }

  TXsbPErrors *FErrors = nullptr;  // created and freed by the descendant
  TXPSRidEvent FRIdEvent;
  // Reading: child elements no class of the tree binds (and those of ignorable prefixes), as the
  // bytes they were read as (with declarations of the prefixes they use), per object they stood
  // in, for objects of the classes FKeepUnknownOf names (property elements whose kept content a
  // reader moves to its model; elsewhere an unknown wrapper's content is read into the object that
  // encloses it, as before).
  std::vector<const TXsbClassDesc *> FKeepUnknownOf;
  std::unordered_map<const TXSBBase *, std::string> FUnknown;
  // An object's own attributes that its class binds none of, or of ignorable prefixes, as written
  // ('name="value" ' each, after the declarations of the prefixes they use): reading, those of
  // objects of the classes FKeepUnknownOf names, as read; writing, those MergeKept gave an object.
  // Its writer puts them after the object's own.
  std::unordered_map<const TXSBBase *, std::string> FUnknownAttributes;
  // Writing: kept XML put among an object's children, each fragment before the child of its index
  // in the class's description (its child count: after them all), in order.
  std::unordered_map<const TXSBBase *, std::vector<std::pair<int, std::string>>> FRawChildren;
};

// The object a slot hands out, marked as taken.
inline TXSBBase *XsbTake(TXSBBase *AObject) {
  if (AObject) AObject->FTaken = true;
  return AObject;
}

// Reports through the owner's sink; silently nothing when the object has no owner or sink.
void XsbReport(const TXSBBase *AObject, TXsbErrorMsg AMsg, std::string_view AName);

// ---------------------------------------------------------------------------------------------
// Owning list of schema objects. The list is a schema object itself, so that parents own lists
// and single children alike.
using TXsbNewFunc = TXSBBase *(*)(TXSBDocBase *AOwner);

// The owned items of a list, in order: the first kept in the list itself, more in a block of the
// pooled storage that starts at four. Most lists of a part hold one to three items (the runs of a
// paragraph, the texts of a run): the first then needs no block, and a few need one.
class TXsbItems {
 public:
  using TItem = std::unique_ptr<TXSBBase>;
  TXsbItems() = default;
  TXsbItems(const TXsbItems &) = delete;
  TXsbItems &operator=(const TXsbItems &) = delete;
  ~TXsbItems() { clear(); }

  size_t size() const { return FCount; }
  const TItem *begin() const { return Data(); }
  const TItem *end() const { return Data() + FCount; }
  TItem &operator[](size_t AIndex) { return Data()[AIndex]; }
  const TItem &operator[](size_t AIndex) const { return Data()[AIndex]; }
  TItem &emplace_back(TItem AItem) {
    if (FCount == (FBlock ? FCapacity : 1u)) Grow();
    TItem *slot = Data() + FCount;
    if (FBlock)
      ::new (static_cast<void *>(slot)) TItem(std::move(AItem));
    else
      *slot = std::move(AItem);
    ++FCount;
    return *slot;
  }
  // Frees item AIndex; the ones after it move up.
  void erase(size_t AIndex);
  // Frees every item, in order.
  void clear();

 private:
  TItem *Data() { return FBlock ? FBlock : &FFirst; }
  const TItem *Data() const { return FBlock ? FBlock : &FFirst; }
  void Grow();
  TItem FFirst;
  TItem *FBlock = nullptr;  // constructed slots 0 .. FCount - 1 of FCapacity
  uint32_t FCount = 0;
  uint32_t FCapacity = 0;
};

class TXSBBaseObjectList : public TXSBBase {
 public:
  explicit TXSBBaseObjectList(TXSBDocBase *AOwner, TXsbNewFunc ANewItem = nullptr)
      : TXSBBase(AOwner), FNewItem(ANewItem) {}

  int Count() const { return static_cast<int>(FItems.size()); }
  TXSBBase *GetItems(int Index) const {
    Check(Index);
    return FItems[static_cast<size_t>(Index)].get();
  }
  // Takes ownership.
  TXSBBase *AddObject(std::unique_ptr<TXSBBase> AItem) { return FItems.emplace_back(std::move(AItem)).get(); }
  // A new item of the list's class with the list's owner.
  TXSBBase *AddItem();
  void Delete(int Index) {
    Check(Index);
    FItems.erase(static_cast<size_t>(Index));
  }
  void Clear() override;
  // Sum over the items, each counting at least 1; FAssigned tells whether it is above 0.
  int CheckAssigned() override;
  // Every item, whatever its flags, as an element AName.
  void Write(TXsbWriteXML *AWriter, std::string_view AName);
  // As Write, when the caller knows whether AName has a prefix of its own.
  void Write(TXsbWriteXML *AWriter, std::string_view AName, bool APrefixed);
  using TXSBBase::Write;  // the object's own Write stays callable beside the list's

  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

  bool FAssigned = false;

 private:
  void Check(int Index) const {
    if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
  }
  // A part makes tens of thousands of short lists.
  TXsbItems FItems;
  TXsbNewFunc FNewItem;
};

// The typed list of a schema class (TCT_RXsbList is TXsbList<TCT_R>).
template <typename T>
class TXsbList : public TXSBBaseObjectList {
 public:
  explicit TXsbList(TXSBDocBase *AOwner) : TXSBBaseObjectList(AOwner, &T::New) {}
  T *Add() { return static_cast<T *>(AddItem()); }
  T *GetItems(int Index) const { return static_cast<T *>(TXSBBaseObjectList::GetItems(Index)); }
  T *operator[](int Index) const { return GetItems(Index); }
  // raw new: the owning list adopts what its maker makes
  static TXSBBase *New(TXSBDocBase *AOwner) { return new TXsbList(AOwner); }
};

// An owned child slot: a single child, a list or a group. Empty until made.
template <typename T>
class TXsbChild {
 public:
  T *get() const { return static_cast<T *>(XsbTake(FPtr.get())); }
  T *operator->() const { return get(); }
  T &operator*() const { return *get(); }
  explicit operator bool() const { return FPtr != nullptr; }
  bool operator==(std::nullptr_t) const { return FPtr == nullptr; }
  void reset(T *AValue = nullptr) { FPtr.reset(AValue); }
  // Holds what was made (std::make_unique), freeing what the slot held.
  template <typename U>
  requires std::is_convertible_v<U *, T *> TXsbChild &operator=(std::unique_ptr<U> AValue) {
    FPtr = std::move(AValue);
    return *this;
  }

  std::unique_ptr<TXSBBase> FPtr;
};
// How generic code sees every child slot.
using TXsbSlot = std::unique_ptr<TXSBBase>;

// The one slot the alternatives of a choice group share when the group is an item of ordered
// content (each item holds one element): the object, owned, and which child it is. Items are
// made by the hundred thousand, so a slot per alternative would make them several times larger
// than what they hold.
struct TXsbChoiceSlot {
  TXSBBase *FObject;
  int32_t FWhich;  // index into the class's children; -1 when empty
  // Frees what the slot holds and holds AObject as child AWhich (empty when AObject is nil).
  void Set(int32_t AWhich, TXSBBase *AObject);
};

// The owning pointer of alternative I of such a group, as TXsbChild's FPtr: nil while another
// alternative is held. Setting it frees whatever alternative the group held.
template <int I>
struct TXsbAltPtr : TXsbChoiceSlot {
  TXSBBase *get() const { return FWhich == I ? FObject : nullptr; }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  TXSBBase *operator->() const { return get(); }
  void reset(TXSBBase *AValue = nullptr) {
    if (AValue || FWhich == I) Set(I, AValue);
  }
  TXSBBase *release() {
    TXSBBase *p = get();
    if (p) {
      FObject = nullptr;
      FWhich = -1;
    }
    return p;
  }
  TXsbAltPtr &operator=(TXsbAltPtr &&AOther) {
    if (&AOther != this) reset(AOther.release());
    return *this;
  }
  TXsbAltPtr &operator=(std::unique_ptr<TXSBBase> &&AValue) {
    reset(AValue.release());
    return *this;
  }
  TXsbAltPtr &operator=(std::nullptr_t) {
    reset();
    return *this;
  }
};

// A child of type T held through the shared owning pointer TPtr: used as TXsbChild.
template <typename T, typename TPtr>
struct TXsbTypedSlot {
  T *get() const { return static_cast<T *>(XsbTake(FPtr.get())); }
  T *operator->() const { return get(); }
  T &operator*() const { return *get(); }
  explicit operator bool() const { return FPtr.get() != nullptr; }
  bool operator==(std::nullptr_t) const { return FPtr.get() == nullptr; }
  void reset(T *AValue = nullptr) { FPtr.reset(AValue); }
  template <typename U>
  requires std::is_convertible_v<U *, T *> TXsbTypedSlot &operator=(std::unique_ptr<U> AValue) {
    FPtr = std::unique_ptr<TXSBBase>(std::move(AValue));
    return *this;
  }

  TPtr FPtr;
};

// Alternative I of such a group. The alternatives are members of one union in the group, so that
// they all are the one slot.
template <typename T, int I>
using TXsbAlt = TXsbTypedSlot<T, TXsbAltPtr<I>>;

struct TXsbClassDesc;

// An item of such ordered content: the owner its alternatives are made with (Create_) and the
// slot. The item class of a choice group is laid out as this record (its owner, then the union of
// its alternatives), so that the list keeps its items in its own storage and hands them out as
// objects of the item class: an object per item only to hold one element was a good part of the
// cost of reading a part (one per run, text, paragraph and cell).
struct TXsbChoiceRecord {
  TXSBDocBase *FOwner;
  TXsbChoiceSlot FSlot;
};

// The list of such ordered content. Item pointers stay valid until the next item is added or
// deleted, as in a vector.
class TXsbChoiceListBase : public TXSBBase {
 public:
  TXsbChoiceListBase(TXSBDocBase *AOwner, const TXsbClassDesc &AItem) : TXSBBase(AOwner), FItem(&AItem) {}
  ~TXsbChoiceListBase() override;

  int Count() const { return static_cast<int>(FCount); }
  void Delete(int Index);
  void Clear() override;
  // Sum over the items, each counting at least 1, as the items of other lists.
  int CheckAssigned() override;
  // Each item's element, in order.
  void Write(TXsbWriteXML *AWriter) override;
  // The description of the item class: the names and classes of the alternatives.
  const TXsbClassDesc &ItemDesc() const { return *FItem; }
  // What item Index holds: the object (nil for none) and which alternative it is.
  const TXsbChoiceSlot &Held(int Index) const { return Record(Index)->FSlot; }
  // A new empty item at the end.
  TXsbChoiceRecord *Append() {
    if (FCount == (FBlock ? FCapacity : 1u)) Grow();
    TXsbChoiceRecord *r = Data() + FCount++;
    *r = TXsbChoiceRecord{FOwner, {nullptr, -1}};
    return r;
  }

  bool FAssigned = false;

 protected:
  TXsbChoiceRecord *Record(int Index) const {
    if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
    return const_cast<TXsbChoiceRecord *>(Data()) + Index;
  }

 private:
  // The first item in the list itself, more in a block of the pooled storage (most lists of a
  // part hold one to three items).
  TXsbChoiceRecord *Data() { return FBlock ? FBlock : &FFirst; }
  const TXsbChoiceRecord *Data() const { return FBlock ? FBlock : &FFirst; }
  void Grow();
  TXsbChoiceRecord FFirst{};
  TXsbChoiceRecord *FBlock = nullptr;
  uint32_t FCount = 0;
  uint32_t FCapacity = 0;
  const TXsbClassDesc *FItem;
};

// The typed list of a choice group T (TEG_PContentXsbList is TXsbChoiceList<TEG_PContent>).
template <typename T>
class TXsbChoiceList : public TXsbChoiceListBase {
 public:
  explicit TXsbChoiceList(TXSBDocBase *AOwner) : TXsbChoiceListBase(AOwner, T::FDesc) {
    static_assert(std::is_standard_layout_v<T> && sizeof(T) == sizeof(TXsbChoiceRecord));
  }
  T *Add() { return Item(Append()); }
  T *GetItems(int Index) const { return Item(Record(Index)); }
  T *operator[](int Index) const { return GetItems(Index); }
  // raw new: the owning list adopts what its maker makes
  static TXSBBase *New(TXSBDocBase *AOwner) { return new TXsbChoiceList(AOwner); }

 private:
  static T *Item(TXsbChoiceRecord *ARecord) { return reinterpret_cast<T *>(ARecord); }
};

// The children a property class holds, when it may hold any of dozens and holds a few: pairs of
// child index and object, owned, in index order, in one block of the pooled storage. A slot per
// possible child made such objects several times larger than what they hold, and every walk
// over the tree went over all those slots.
struct TXsbSparseSlots {
  struct TEntry {
    int32_t Which;
    TXSBBase *Object;
  };
  TEntry *FItems;
  uint16_t FCount;
  uint16_t FCapacity;

  TXSBBase *Find(int32_t AWhich) const {
    for (uint16_t i = 0; i < FCount; ++i)
      if (FItems[i].Which == AWhich) return FItems[i].Object;
    return nullptr;
  }
  // Frees what child AWhich held and holds AObject in its place (nothing when AObject is nil).
  void Set(int32_t AWhich, TXSBBase *AObject);
  // Set for a child AWhich that comes after every child held (children mostly come in their
  // order): one that fits the block is appended here without a call.
  void Add(int32_t AWhich, TXSBBase *AObject) {
    if (FCount < FCapacity) {
      FItems[FCount++] = TEntry{AWhich, AObject};
    } else if (FCapacity == 0 && (FItems = static_cast<TEntry *>(XsbObjectTryAllocate(kFirstBlock * sizeof(TEntry))))) {
      // The first child of most such objects: its block too without a call.
      FCapacity = kFirstBlock;
      FItems[0] = TEntry{AWhich, AObject};
      FCount = 1;
    } else {
      Set(AWhich, AObject);
    }
  }
  static constexpr uint16_t kFirstBlock = 4;
  // Child AWhich, no longer owned; nil when it is not held.
  TXSBBase *Release(int32_t AWhich);
  // Frees every child and the block.
  void Free();
};

// The owning pointer of child I of such a class, as TXsbChild's FPtr.
template <int I>
struct TXsbSparsePtr : TXsbSparseSlots {
  TXSBBase *get() const { return Find(I); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  TXSBBase *operator->() const { return get(); }
  void reset(TXSBBase *AValue = nullptr) { Set(I, AValue); }
  TXSBBase *release() { return Release(I); }
  TXsbSparsePtr &operator=(TXsbSparsePtr &&AOther) {
    if (&AOther != this) reset(AOther.release());
    return *this;
  }
  TXsbSparsePtr &operator=(std::unique_ptr<TXSBBase> &&AValue) {
    reset(AValue.release());
    return *this;
  }
  TXsbSparsePtr &operator=(std::nullptr_t) {
    reset();
    return *this;
  }
};

// Child I of such a class. The children are members of one union in the class, so that they all
// are the one list.
template <typename T, int I>
using TXsbSparse = TXsbTypedSlot<T, TXsbSparsePtr<I>>;

// ---------------------------------------------------------------------------------------------
// Elements kept verbatim, with the elements inside them.
class TXSBAnyElements;

class TXSBAnyElement : public TXSBBase {
 public:
  explicit TXSBAnyElement(TXSBDocBase *AOwner);
  ~TXSBAnyElement() override;
  // Keeps the child element too, so that nothing below a kept element is lost or merged. Elements
  // below kMaxDepth levels are left out and reported, so that hostile nesting cannot exhaust the
  // stack when the tree is written or freed.
  static constexpr int kMaxDepth = 64;
  TXSBBase *HandleElement(TXsbReadXML *AReader) override;
  void AssignAttributes(TXsbXMLAttributeList *AAttributes) override;
  bool KeepsUnknown() const override { return true; }
  const std::string &ElementName() const { return FElementName; }
  const std::string &Content() const { return FContent; }
  TXsbXMLAttributeList *Attributes() const { return FAttributes.get(); }
  // The kept child elements; nil when there are none.
  TXSBAnyElements *Children() const { return FChildren.get(); }

  std::string FElementName;
  std::string FContent;
  std::unique_ptr<TXsbXMLAttributeList> FAttributes;
  std::unique_ptr<TXSBAnyElements> FChildren;
  int FDepth = 0;
};

class TXSBAnyElements {
 public:
  explicit TXSBAnyElements(TXSBDocBase *AOwner = nullptr) : FOwner(AOwner) {}
  TXSBAnyElement *Add(std::string_view AElementName, std::string_view AContent);
  int Count() const { return FItems.Count(); }
  TXSBAnyElement *GetItems(int Index) const { return FItems.Items(Index); }
  void Clear() { FItems.Clear(); }
  // Each element with its attributes and text, in list order.
  void Write(TXsbWriteXML *AWriter);

 private:
  TXSBDocBase *FOwner;
  TKDNObjectList<TXSBAnyElement> FItems;
};

// Writes one object as element AName: its attributes, then its children between a start and an
// end tag, or an empty element, with its text when it keeps text. A name with a prefix of its own
// ("a:blip", "v:shape") is written literally, its attributes without the writer's prefix.
void XsbWriteElement(TXsbWriteXML *AWriter, TXSBBase *AObject, std::string_view AName);
// As XsbWriteElement, when the caller knows whether AName has a prefix of its own (a generated
// class's description says so for each child), so that no name is scanned for one.
void XsbWriteElement(TXsbWriteXML *AWriter, TXSBBase *AObject, std::string_view AName, bool APrefixed);

// While it lives, the writer puts no prefix of its own before names, when AName has a prefix.
class TXsbLiteralNS {
 public:
  TXsbLiteralNS(TXsbWriteXML *AWriter, std::string_view AName);
  TXsbLiteralNS(TXsbWriteXML *AWriter, bool APrefixed) : FWriter(APrefixed ? AWriter : nullptr) {
    if (FWriter) Push();
  }
  ~TXsbLiteralNS();
  TXsbLiteralNS(const TXsbLiteralNS &) = delete;
  TXsbLiteralNS &operator=(const TXsbLiteralNS &) = delete;

 private:
  void Push();
  TXsbWriteXML *FWriter;
};

// ---------------------------------------------------------------------------------------------
// Enumerations. Each enumeration type has a constant description; lookups are per type and
// ignore the case of ASCII letters.
enum TXsbEnumKeys : uint8_t {
  xekCapital,  // registry key: prefix + text with its first letter in upper case
  xekAsIs,     // prefix + text unchanged
  xekNone,     // no registry keys
};

struct TXsbEnumInfo {
  const char *Name;               // "TST_Jc"
  const char *Prefix;             // "stj"
  const std::string_view *Texts;  // the value texts, indexed by ordinal (the StrTST_ table)
  const uint16_t *Sorted;         // ordinals in the order of their case-folded texts
  uint16_t Count;
  uint8_t Width;  // bytes of a field of the type: 1 or 2
  TXsbEnumKeys Keys;
  const std::string_view *KeyTexts;  // registry key texts when they differ from the value texts
};

// The N bytes at A and B are equal. Names and values are short: words at a time (the last one
// overlapping), no library call.
inline bool XsbSameBytes(const char *A, const char *B, size_t N) {
  auto load = [](const char *P, auto AWord) {
    std::memcpy(&AWord, P, sizeof AWord);
    return AWord;
  };
  if (N >= 8) {
    for (size_t i = 0; i + 8 <= N; i += 8)
      if (load(A + i, uint64_t()) != load(B + i, uint64_t())) return false;
    return load(A + N - 8, uint64_t()) == load(B + N - 8, uint64_t());
  }
  if (N >= 4)
    return load(A, uint32_t()) == load(B, uint32_t()) && load(A + N - 4, uint32_t()) == load(B + N - 4, uint32_t());
  if (N >= 2)
    return load(A, uint16_t()) == load(B, uint16_t()) && load(A + N - 2, uint16_t()) == load(B + N - 2, uint16_t());
  return N == 0 || A[0] == B[0];
}

// Texts found lately, exactly as they were written: a part repeats the same few values of each
// type thousands of times, and an exact hit needs no search with folded case.
struct TXsbEnumHit {
  const TXsbEnumInfo *Info;
  uint8_t Length;
  char Text[21];
  int16_t Ordinal;
};
extern TXsbEnumHit G_XsbEnumHits[256];
inline TXsbEnumHit &XsbEnumHitOf(const TXsbEnumInfo &AInfo, std::string_view AText) {
  size_t h = (reinterpret_cast<uintptr_t>(&AInfo) >> 3) ^ (AText.size() * 31u);
  if (!AText.empty()) h ^= static_cast<unsigned char>(AText[0]) * 7u ^ static_cast<unsigned char>(AText.back()) * 131u;
  return G_XsbEnumHits[h & 255u];
}
// XsbEnumFind without a hit.
int XsbEnumSearch(const TXsbEnumInfo &AInfo, std::string_view AText);
// The ordinal of AText among the type's value texts (ASCII case ignored), or -1. The hit is asked
// inline (values are a few bytes: compared here rather than by a library call).
inline int XsbEnumFind(const TXsbEnumInfo &AInfo, std::string_view AText) {
  const TXsbEnumHit &hit = XsbEnumHitOf(AInfo, AText);
  if (hit.Info == &AInfo && hit.Length == AText.size() && XsbSameBytes(hit.Text, AText.data(), AText.size()))
    return hit.Ordinal;
  return XsbEnumSearch(AInfo, AText);
}
// The registry key of value AOrdinal.
std::string XsbEnumKey(const TXsbEnumInfo &AInfo, int AOrdinal);

// A case-insensitive hashed list of enumeration identifiers and their ordinals.
class TXsbEnumRegistry {
 public:
  TXsbEnumRegistry();
  ~TXsbEnumRegistry();
  void AddObject(std::string_view AKey, int32_t AOrdinal);
  // Adds every key of a type (nothing for a type without keys).
  void AddEnum(const TXsbEnumInfo &AInfo);
  int IndexOf(std::string_view AKey) const;  // -1 when absent
  bool Find(std::string_view AKey, int32_t &AOrdinal) const;
  int Count() const { return static_cast<int>(FKeys.size()); }
  const std::string &Keys(int Index) const { return FKeys.at(static_cast<size_t>(Index)); }
  int32_t Objects(int Index) const { return FOrdinals.at(static_cast<size_t>(Index)); }

 private:
  void Rehash();
  std::vector<std::string> FKeys;
  std::vector<int32_t> FOrdinals;
  std::vector<int32_t> FTable;  // open addressing over FKeys, -1 free
};

// The common registry: made on first use with the core's own keys; the schema units add theirs.
TXsbEnumRegistry &G_XSB_Enums();
// The ordinal registered for AName (case ignored), 0 when it is not registered.
int StrToEnum(std::string_view AName);
int StrToEnumDef(std::string_view AName, int ADefault);
// True when AName is registered, its ordinal indexes AEnums and that entry is AValue exactly.
bool TryStrToEnum(std::string_view AName, std::string_view AValue, const std::vector<std::string_view> &AEnums,
                  int &AOrdinal);

// ---------------------------------------------------------------------------------------------
// Descriptions of generated classes.
enum TXsbAttrKind : uint8_t {
  xakInt,       // 32-bit signed, absent 2147483632, decimal
  xakHex,       // 32-bit signed, absent -16, hexadecimal
  xakFloat,     // double, absent NaN
  xakBool,      // 8-bit, absent 2; "true", "1", "t" give 1, other text 0
  xakBoolTrue,  // as xakBool, but text other than the six boolean words gives 1
  xakString,    // empty when absent
  xakEnum,      // 8- or 16-bit enumeration, absent 255 / 0xFFFF
  xakCustom,    // a union or other value type with its own operations
};

// Operations of a value type that is neither a number, a string nor an enumeration.
struct TXsbValueOps {
  // Reads AText into AField; false when the text is not understood (the field is left as it was).
  bool (*Read)(void *AField, std::string_view AText);
  // The text of AField; false when the value is absent.
  bool (*Write)(const void *AField, std::string &AText);
  // Puts AField back to its absent value.
  void (*Reset)(void *AField);
  // Whether AField holds a value, without making its text; nil: Write is asked.
  bool (*IsSet)(const void *AField) = nullptr;
};

enum TXsbAttrFlag : uint8_t {
  xafAlways = 1,      // required: written whatever it holds
  xafHasDefault = 2,  // the constructor sets Default instead of the absent value
  xafReset = 4,       // Clear puts it back although its kind is kept by default
  xafInClass = 8,     // its member initialiser gives the start value (else Init sets it)
  xafByte = 16,       // a hexadecimal byte: written as two digits
  xafShort = 32,      // two hexadecimal bytes: four digits
  xafLong = 64,       // four hexadecimal bytes: eight digits
};

struct TXsbAttrDesc {
  const char *Name;  // as read (prefixes dropped unless the class keeps them) and written
  uint32_t Hash;     // hash A or B of Name, as the class dispatches
  TXsbAttrKind Kind;
  uint8_t Flags;
  uint16_t Length;  // of Name: a hash hit is confirmed without measuring the name
  double Default;   // the constructor value when xafHasDefault
  const TXsbEnumInfo *Enum;
  const TXsbValueOps *Ops;
  // Written under this qualified name as it stands (r:id, xml:space), without the writer's prefix.
  const char *WriteName = nullptr;
};

enum TXsbChildKind : uint8_t {
  xckSingle,  // one child object, made on demand
  xckList,    // a repeated child, appended to a list
  xckGroup,   // an embedded element group (no tag of its own)
  xckSeq,     // ordered content: each element no other child takes gets a new holder item
  // Not a child (the entries after ChildCount): an element that the holder of ordered content
  // child Seq takes as its child ItemChild, found by the parent's own lookup.
  xckRoute,
};

enum TXsbChildFlag : uint8_t {
  xcfCtor = 1,         // made by the constructor
  xcfConditional = 2,  // Create_ returns an existing child instead of replacing it
  xcfEmpty = 4,        // a single child of an empty element type (written whenever present)
  xcfPrefixed = 8,     // the name has a prefix of its own ("a:blip"): written as it stands
};

// Writes one child in a way of its own (on/off elements of the run properties).
using TXsbWriteChildFunc = void (*)(TXsbWriteXML *AWriter, TXSBBase *AChild, std::string_view AName);

struct TXsbClassDesc;

struct TXsbChildDesc {
  const char *Name;  // as matched and written; empty for a group
  uint32_t Hash;
  TXsbChildKind Kind;
  uint8_t Flags;
  uint16_t Length;  // of Name
  TXsbNewFunc New;  // makes the child, the list or the group
  TXsbWriteChildFunc WriteFunc;
  // Ordered content: the description of the holder class, when a holder finds its child by name
  // alone (no groups, hooks or kept content of its own); nil otherwise.
  const TXsbClassDesc *Item = nullptr;
  // Of a route: the ordered content child and the holder's child.
  uint16_t Seq = 0;
  uint16_t ItemChild = 0;
};

enum TXsbDispatch : uint8_t {
  xdHashA,    // byte sum of the qualified name as the reader presents it
  xdHashB,    // multiplicative hash of the same bytes
  xdNsHashA,  // Prefix's units plus the byte sum of the local name, whatever the element's prefix
};

enum TXsbClassFlag : uint16_t {
  xcRequired = 1,      // has a required attribute: always counts one attribute
  xcGroup = 2,         // an element group: hands back nothing for an element it does not bind
  xcGroupReports = 4,  // a group that reports unknown elements itself and stays current
  xcContent = 8,       // keeps its element text in FContent
  xcEmpty = 16,        // an empty element type whose parents write it whenever present
  xcIgnoreUnknownAttrs = 32,
  xcAttrHashB = 64,         // attributes dispatched on hash B
  xcOmitDefaults = 128,     // attributes that hold their default are not written
  xcClearAll = 256,         // Clear also resets enumerations, strings and unions
  xcChoice = 512,           // a choice group: making one alternative frees the others
  xcAlwaysAssigned = 1024,  // no attributes, no children: assigned while it exists
  xcWriteAll = 2048,        // a child that is present is written and counted whatever it holds
  xcKeepUnknown = 4096,     // unknown children and attributes are kept verbatim and written back
  xcSharedSlot = 8192,      // a choice group held in a TXsbChoiceList: each item one alternative
  xcCtorChildren = 16384,   // the constructor makes some of the children
  xcSparse = 32768,         // single children only, held in one TXsbSparseSlots
};

struct TXsbClassDesc {
  const char *Name;
  uint16_t Flags;
  TXsbDispatch Dispatch;
  const char *NsPrefix;  // for xdNsHashA
  const TXsbAttrDesc *Attrs;
  uint16_t AttrCount;
  const TXsbChildDesc *Children;
  uint16_t ChildCount;
  int32_t ElementCount;  // the schema's numbers, as ElementCount and AttributeCount give them
  int32_t AttributeCount;
  // Where each attribute, child slot and the content lie in an object of the class, in bytes from
  // its TXsbGenerated part: AttrCount + ChildCount + 1 entries, found by the first object made
  // (0 until then; no field lies at 0). Nil for a class without fields. Reading and writing go
  // over every slot of every object, so they do not ask Field each time.
  int32_t *Offsets;
  // For a class with many children: an open-addressed table over their hashes, 2^TableBits
  // entries of child index + 1 (0 free), probed from hash & (2^TableBits - 1). Nil otherwise.
  const uint8_t *Table = nullptr;
  uint8_t TableBits = 0;
  // Some attribute's start value is set by Init; the others have member initialisers, so that
  // making an object (hundreds of thousands per part) does not go over its attributes.
  bool InitAttrs = true;
  // The class (or a base) has BeforeTag or AfterTag of its own.
  bool TagHooks = false;
  // Routes that follow the children in Children (and have entries in Table): the elements a new
  // holder of the first ordered content takes by name, so that reading one (every run, text,
  // paragraph and cell) takes one lookup instead of a failed one and a second in the holder.
  uint16_t RouteCount = 0;
  // The class (or a base) has HandleElement or AssignAttributes of its own.
  bool OwnRead = false;
};

// Ordered content child C is held in a TXsbChoiceList (its items are a choice group).
inline bool XsbChoiceList(const TXsbChildDesc &C) {
  return C.Item && (C.Item->Flags & xcSharedSlot);
}

// One to eight hexadecimal digits, nothing else; the value takes the bits (FFFFFFF0 is -16).
bool XsbTryHexToInt(std::string_view AText, int32_t &AValue);

// Absent values of the attribute kinds.
constexpr int32_t XSB_ABSENT_INT = 2147483632;  // 0x7FFFFFF0
constexpr int32_t XSB_ABSENT_HEX = -16;
constexpr uint8_t XSB_ABSENT_BOOL = 2;
constexpr uint16_t XSB_ABSENT_ENUM = 0xFFFF;
constexpr uint8_t XSB_ABSENT_ENUM8 = 255;
// NaN with the bit pattern FFF8000000000000.
constexpr double XsbAbsentFloat() {
  return std::bit_cast<double>(0xFFF8000000000000ull);
}

// What a class that keeps unknown content holds of it: the elements with their prefixes, in
// document order, and the attributes.
struct TXsbKept {
  TXSBAnyElements Elements;
  TXsbXMLAttributeList Attributes;
  TXsbReadXML *Reader = nullptr;  // set while a child element is read
  bool ReaderKeptPrefixes = false;
};

// The behaviour of every generated class, driven by its description.
class TXsbGenerated : public TXSBBase {
 public:
  explicit TXsbGenerated(TXSBDocBase *AOwner) : TXSBBase(AOwner) {}

  virtual const TXsbClassDesc &Desc() const = 0;

  int CheckAssigned() override;
  TXSBBase *HandleElement(TXsbReadXML *AReader) override;
  void AssignAttributes(TXsbXMLAttributeList *AAttributes) override;
  void Write(TXsbWriteXML *AWriter) override;
  void WriteAttributes(TXsbWriteXML *AWriter) override;
  void Clear() override;
  void TakeText(std::string_view AText, bool AAppend) override;
  void TakeOwnText(std::string &&AText) override;
  bool KeepsText() const override;
  std::string_view GetContent() const override;
  bool WrittenWhenPresent() const override;
  bool KeepsUnknown() const override { return (ClassDesc().Flags & xcKeepUnknown) != 0; }
  void BeforeTag(TXsbReadXML *AReader) override;
  void AfterTag() override;
  // Whether the class binds an attribute of the local name AName.
  bool BindsAttribute(std::string_view AName) const;
  int ElementCount() const override { return FClassDesc->ElementCount; }
  int AttributeCount() const override { return FClassDesc->AttributeCount; }
  // The kept unknown content of a class that keeps it, else nil.
  virtual TXsbKept *Kept() { return nullptr; }
  // The object in child slot AChild (an index into Desc().Children), nil when it is not made.
  TXSBBase *ChildAt(int AChild);
  // Puts kept XML (elements under the prefix w as XsbKeptChildren gave them) into the object a
  // writer filled: an element the object has no child of its name for goes in its place among the
  // children as it stands; one the reader took (marked) only gives the object's child of its name
  // the attributes it lacks, unless the child holds another value of one of them (the model's value
  // was changed: what was kept with it is stale), and nothing when the object has no such child
  // (the model no longer holds it). No element is parsed into objects.
  void MergeKept(std::string_view AKept);
  friend bool XsbTakenHoldsMore(TXsbGenerated *AObject);
  friend void XsbWriteKeptChildren(TXsbWriteXML *AWriter, TXsbGenerated *AObject);

 protected:
  // The address of attribute AIndex, of child AttrCount + j, or of FContent (index -1).
  virtual void *Field(int AIndex) = 0;
  const void *Field(int AIndex) const { return const_cast<TXsbGenerated *>(this)->Field(AIndex); }
  // Keeps ADesc (the class's description, as Desc), sets the attributes whose start values have
  // no member initialiser and makes the children the constructor makes.
  void Init(const TXsbClassDesc &ADesc) {
    // Inline, so that a class's constructor folds its own description's constants: most
    // classes then only set these three fields.
    FClassDesc = &ADesc;
    FReadTraits = static_cast<uint8_t>(xrtKnown | ((ADesc.Flags & xcContent) ? xrtKeepsText : 0) |
                                       ((ADesc.TagHooks || (ADesc.Flags & xcKeepUnknown)) ? xrtTagHooks : 0) |
                                       (ADesc.OwnRead ? 0 : xrtGenericRead));
    // A class's union of children starts empty through its member initialiser.
    if (ADesc.InitAttrs || (ADesc.Flags & xcCtorChildren) || (ADesc.Offsets && ADesc.Offsets[0] == 0))
      InitFields(ADesc);
  }
  // The rest of Init: the offsets of the first object made, the attributes Init sets, the
  // children's union and the children the constructor makes.
  void InitFields(const TXsbClassDesc &ADesc);
  // Desc, as kept by Init: the runtime looks at the description several times per element read
  // or written, and a virtual call each time was a good part of that cost.
  const TXsbClassDesc &ClassDesc() const { return *FClassDesc; }
  // Puts attribute AIndex back to its start value: numbers always, the other kinds when AAll or
  // the attribute asks for it.
  void ResetAttr(int AIndex, bool AAll);
  // Makes child AChild (an index into the children) as Create_ does.
  TXSBBase *CreateChild(int AChild);
  // Reads one attribute value as the description says; unknown enumeration texts are reported.
  void ReadAttr(int AIndex, std::string_view AValue);
  void ReadAttr(const TXsbClassDesc &ADesc, int AIndex, std::string_view AValue);
  // Reads attribute AIndex from AText as it stands when the text is one that decoding leaves
  // unchanged and that the attribute takes; false (nothing read) otherwise.
  bool ReadPlainAttr(const TXsbClassDesc &ADesc, int AIndex, std::string_view AText);
  // ReadAttr of attribute AAttribute of AAttributes, its value decoded: out of line, so that
  // reading the plain values every element has needs no string.
  [[gnu::noinline]] void ReadDecodedAttr(const TXsbClassDesc &ADesc, int AIndex, TXsbXMLAttributeList *AAttributes,
                                         int AAttribute);
  // The text form of attribute AIndex; false when it is not to be written.
  bool AttrText(int AIndex, std::string &AText) const;
  bool AttrSet(int AIndex) const;
  // Frees the children of a sparse class (its destructor calls it).
  void FreeSparse();
  // MergeKept for one element the reader took (AElement, its start tag first): its attributes the
  // object lacks, unless one it has differs; then its children.
  void MergeElement(std::string_view AElement);
  // MergeKept for alternate content (AElement) around one of the class's properties: put in that
  // property's place while the object's property is the one read, else left out.
  void MergeAlternate(std::string_view AElement);

 private:
  void *FieldAt(const TXsbClassDesc &ADesc, int AIndex) {
    return reinterpret_cast<char *>(this) + ADesc.Offsets[AIndex];
  }
  const void *FieldAt(const TXsbClassDesc &ADesc, int AIndex) const {
    return reinterpret_cast<const char *>(this) + ADesc.Offsets[AIndex];
  }
  TXsbSlot &Slot(const TXsbClassDesc &ADesc, int AChild) {
    return *static_cast<TXsbSlot *>(FieldAt(ADesc, ADesc.AttrCount + AChild));
  }
  TXsbSlot &Slot(int AChild) { return Slot(ClassDesc(), AChild); }
  TXsbSparseSlots &Sparse(const TXsbClassDesc &ADesc) {
    return *static_cast<TXsbSparseSlots *>(FieldAt(ADesc, ADesc.AttrCount));
  }
  std::string &ContentField(const TXsbClassDesc &ADesc) {
    return *static_cast<std::string *>(FieldAt(ADesc, ADesc.AttrCount + ADesc.ChildCount));
  }
  // Child AChild, nil when it is not made; SetChild frees what the slot held and keeps AObject.
  TXSBBase *Child(const TXsbClassDesc &ADesc, int AChild) {
    if (ADesc.Flags & xcSparse) return Sparse(ADesc).Find(AChild);
    return Slot(ADesc, AChild).get();
  }
  void SetChild(const TXsbClassDesc &ADesc, int AChild, TXSBBase *AObject);
  TXSBBase *Handout(int AChild, TXsbReadXML *AReader);
  // A new item (of a holder class read the generic way) at the end of AList, and its child AChild
  // handed out.
  TXSBBase *HandoutInNewItem(TXSBBaseObjectList *AList, int AChild, TXsbReadXML *AReader);
  // HandleElement for an element no child of the class is named: groups, ordered content, kept
  // content, or a report. Out of line, so that the named case is a short call.
  [[gnu::noinline]] TXSBBase *HandleUnnamed(TXsbReadXML *AReader);
  // The bodies of HandleElement and AssignAttributes, inline also in the reader's path for the
  // common element (xrtGenericRead).
  friend class TXSBReader;
  TXSBBase *ReadElement(TXsbReadXML *AReader);
  // APrefix: the length of the prefix and ':' that every name has, read past.
  // False when one of them is none the class binds.
  bool ReadAttributes(TXsbXMLAttributeList *AAttributes, size_t APrefix = 0);
  const TXsbClassDesc *FClassDesc = nullptr;
  // The kept content, asked only of a class that keeps it: most are asked per element read and
  // written, and keep nothing.
  TXsbKept *KeptOf(const TXsbClassDesc &ADesc) { return (ADesc.Flags & xcKeepUnknown) ? Kept() : nullptr; }
};

// The child elements of AObject, as read, that a reader is to keep for a save (UTF-8, under the
// prefix w): each one the reader did not take, whole; each one it took that has more than a value
// (other attributes, or children of its own), whole after the mark XsbTakenMark, for MergeKept to
// give the written element what it lacks; then the elements no class binds, as read.
std::string XsbKeptChildren(TXSBBase *AObject);
// Whether a child a reader took holds more than a value: other attributes, or single children
// that are to be kept.
bool XsbTakenHoldsMore(TXsbGenerated *AObject);
// The children of AObject that XsbKeptChildren keeps, written.
void XsbWriteKeptChildren(TXsbWriteXML *AWriter, TXsbGenerated *AObject);
inline constexpr std::string_view XsbTakenMark = "<!--t-->";
// Kept XML that begins with this holds the object's own attributes that a reader did not take
// (FUnknownAttributes), up to "-->"; MergeKept gives them to the object it fills.
inline constexpr std::string_view XsbOwnAttributesMark = "<!--@ ";
// The end (one past its last byte) of the element whose start tag begins at AAt of AText ('<'),
// npos when it does not end. Comments, character data and quoted values are passed over.
size_t XsbElementEnd(std::string_view AText, size_t AAt);
// The value of the next attribute named AName (a qualified name, as written) in AText from AAt on,
// as it stands (references not resolved): the name after white space, then '=' and a quoted value,
// white space around the '=' allowed. AAt then is past it; nullopt when none is left.
std::optional<std::string_view> XsbNextAttributeValue(std::string_view AText, std::string_view AName, size_t &AAt);

// Hash A and hash B of a name as the generator computed them (checked against the runtime).
struct TXsbHashSample {
  const char *Name;
  uint32_t HashA;
  uint32_t HashB;
};

// ---------------------------------------------------------------------------------------------
// Alternate content: hands the content of mc:Choice (and what follows it) to the object that
// was current where mc:AlternateContent began.
class TXPSAlternateContent : public TXSBBase {
 public:
  enum TMode : uint8_t { acmChoice, acmFallback };
  explicit TXPSAlternateContent(TMode AMode) : FMode(AMode) {}
  void BeginHandle(TXSBBase *ACurrent);
  TXSBBase *HandleElement(TXsbReadXML *AReader) override;

  TXSBBase *FCurrent = nullptr;
  bool FInFallback = false;
  bool FInChoice = false;
  // The reader's depth with mc:AlternateContent open, whether a choice (or the fallback) was taken
  // in it, and whether a choice was passed over for what it requires.
  int FDepth = 0;
  bool FTaken = false;
  bool FPassedOver = false;
  // A choice passed over with nothing after it to fall back on is read all the same, for its
  // content to be kept as the whole alternate content.
  bool FKeepWhole = false;

 private:
  TMode FMode;
};

// How a reader treats prefixes, BeforeTag and alternate content.
enum TXsbReaderMode : uint8_t {
  xrmCore,            // prefixes kept, no BeforeTag, no alternate content
  xrmWordprocessing,  // prefixes dropped, BeforeTag, mc:Choice content read
  xrmDrawing,         // prefixes kept, mc:Fallback content read
};

// Drives a tree of schema objects: each start tag makes the current object hand out the object
// for the element, each end tag restores the enclosing one. Elements and attributes whose prefix
// the part declares ignorable are skipped whole.
class TXSBReader : public TXsbReadXML {
 public:
  TXSBReader(TXsbPErrors *AErrors, TXSBBase *ARoot, TXsbReaderMode AMode = xrmCore);
  // Elements nested deeper than this are skipped, and reported once.
  static constexpr int kMaxDepth = 256;
  ~TXSBReader() override;

  // Namespaces whose content the caller cannot show (AUnshown answers for a namespace name): an
  // mc:Choice that requires one of them is not taken, and when no choice is, the mc:Fallback is
  // read instead (the picture a file keeps of a chart, say).
  void SetUnshownNamespaces(bool (*AUnshown)(std::string_view AUri)) { FUnshown = AUnshown; }
  // Namespaces the caller reads where a part declares them ignorable (ARead answers for a
  // namespace name): ignorable lets a reader that does not know a namespace pass it over; one
  // that knows it reads it (a box placed by a share of the page, say).
  void SetReadNamespaces(bool (*ARead)(std::string_view AUri)) { FRead = ARead; }
  // Whether the choice whose Requires attribute is ARequires can be taken.
  bool CanTakeChoice(std::string_view ARequires) const;
  // Whether the element just started is the last child of its parent (read ahead in the bytes).
  bool LastChild() const;
  // Whether the content being read is a choice read for want of a fallback (TXPSAlternateContent).
  bool KeepsAlternateWhole() const { return !FAlt.empty() && FAlt.back().Handler->FKeepWhole; }

  // Containers nested too deep for the tree are flattened rather than left out, so that their
  // text stays: an element of the part's own vocabulary (the prefix of its top element) named
  // Start that begins deeper than FromDepth, and every element named in Unwrapped inside it, is
  // unwrapped: its content is read into the object that encloses it. A child of an unwrapped
  // element named in Dropped (its own properties) is skipped whole. Reported once.
  struct TFlattening {
    int FromDepth;
    std::string_view Start;
    std::span<const std::string_view> Unwrapped;
    std::span<const std::string_view> Dropped;
  };
  void SetFlattening(const TFlattening *AFlattening) {
    FFlattening = AFlattening;
    FGeneralDepth = AFlattening && AFlattening->FromDepth < kMaxDepth ? AFlattening->FromDepth : kMaxDepth;
  }

  // What makes the object for the WordprocessingML content of a text box (w:txbxContent) in a
  // drawing or VML shape: set by the loader of WordprocessingML parts; without it the content is
  // kept as it was read.
  void SetTxbxContentNew(TXsbNewFunc ANew) { FTxbxContentNew = ANew; }
  TXsbNewFunc TxbxContentNew() const { return FTxbxContentNew; }

  // Reads a part. Data that end inside markup, or before every element is closed, are damage the
  // reader gets over: what was read stays, the open elements are closed and it is reported.
  void LoadPart(TStream *AStream);

  void BeginTag() override;
  void EndTag() override;
  void Comment() override;

  // Called by objects that report the current element as unknown: its attributes are not
  // applied to the object that stays current.
  void SkipAttributes() { FSkipAttributes = true; }
  // Keeps the element just started, as its bytes, with AObject (XSBDocBase::FUnknown of its
  // owner), when the owner keeps unknown content; the element's content is then passed over.
  // False when nothing was kept.
  bool KeepUnknown(TXSBBase *AObject);
  // Keeps the attributes of AAttributes (as read, prefixes and all) that AObject's class binds
  // none of, or that are of ignorable prefixes passed over, with AObject (FUnknownAttributes of its
  // owner), when the owner keeps unknown content of that class.
  void KeepOwnAttributes(TXSBBase *AObject, TXsbXMLAttributeList *AAttributes);
  TXSBBase *Current() const { return FCurrent; }
  int Depth() const { return static_cast<int>(FStack.size()); }

  TXSBBase *FCurrent;
  TXsbPErrors *FErrors;

 private:
  struct TIgnorable {
    std::string Prefix;
    int Depth;
  };
  struct TAltFrame {
    std::unique_ptr<TXPSAlternateContent> Handler;
    int Depth;
  };
  // BeginTag for the common element, which needs none of the general path's checks; false
  // (nothing done) for any other.
  bool QuickBeginTag(TXsbXMLAttributeList *AAttributes, int ACount);
  // BeginTag for every other element. Out of line, so that the common one saves no registers
  // for it.
  [[gnu::noinline]] void GeneralBeginTag();
  void ReadCompatibility(TXsbXMLAttributeList *AAttributes);
  // The parts of EndTag that few elements need, out of line: leaving the scope of ignorable
  // prefixes or alternate content begun at ADepth, and the text that follows a child element of
  // an element that keeps text.
  [[gnu::noinline]] void LeaveScopes(int ADepth);
  // Ends every element still open, as their end tags would.
  void CloseOpenElements();
  // Keeps FScopeDepth: after a scope of ignorable prefixes or alternate content begins or ends.
  void ScopesChanged();
  [[gnu::noinline]] void TakeTail(bool AWasEmpty);
  bool IsIgnorable(std::string_view APrefix) const;
  // Ignorable, and of a namespace the caller does not read: passed over.
  bool Skips(std::string_view APrefix) const;
  bool HasIgnorableAttributes(TXsbXMLAttributeList *AAttributes) const;
  // AAttributes without those of ignorable prefixes (unless AKeepIgnorable) and, when
  // ADropDeclarations, without declarations.
  TXsbXMLAttributeList *FilterAttributes(TXsbXMLAttributeList *AAttributes, bool ADropDeclarations,
                                         bool AKeepIgnorable = false);
  // A kept element of an ignorable namespace (or with attributes of one) carries the declarations
  // of those prefixes: written back elsewhere, it may stand in a part that declares none of them.
  // (It is not marked ignorable itself: the part it is written to says what is ignorable there.)
  // AParent: the kept element it stands in, if any, whose declarations it shares.
  void DeclareKeptIgnorable(TXSBAnyElement *AElement, const TXSBAnyElement *AParent, std::string_view APrefix,
                            TXsbXMLAttributeList *AAttributes);
  bool HasDeclarations(TXsbXMLAttributeList *AAttributes) const;
  // True when no attribute is a declaration, a compatibility attribute or of an ignorable prefix:
  // the attributes of almost every element, which then need none of the checks above.
  bool PlainAttributes(TXsbXMLAttributeList *AAttributes) const;
  // How many of the first attributes have the prefix APrefix (with its ':') and none of them is a
  // compatibility attribute (":Ignorable").
  static int PrefixedRun(TXsbXMLAttributeList *AAttributes, int ACount, const std::string &APrefix) {
    const size_t n = APrefix.size();
    int i = 0;
    for (; i < ACount; ++i) {
      const std::string_view name = AAttributes->NameView(i);
      // Nearly every prefix is one letter ("w").
      if (name.size() <= n || name[n] != ':' ||
          (n == 1 ? name[0] != APrefix[0] : !XsbSameBytes(name.data(), APrefix.data(), n)))
        break;
      if (name.substr(n + 1) == "Ignorable") break;
    }
    return i;
  }
  bool IsDeclaration(std::string_view AName) const;
  bool PlainPrefix(std::string_view APrefix) const {
    for (const std::string &p : FPlainPrefixes)
      if (p.size() == APrefix.size() && XsbSameBytes(p.data(), APrefix.data(), p.size())) return true;
    return false;
  }
  // The decoded text between the construct ending at AFrom's next '>' and the next '<'.
  std::string TailText(const char *AFrom) const;

  TXsbReaderMode FMode;
  TXsbNewFunc FTxbxContentNew = nullptr;
  // The enclosing objects, each with whether it keeps text (asked once, when it becomes current).
  struct TFrame {
    TXSBBase *Object;
    bool KeepsText;
    bool TagHooks;           // Object's AfterTag is to be called (known when the frame is made)
    bool Unwrapped = false;  // the element's content went to Object (see TFlattening)
  };
  std::vector<TFrame> FStack;
  bool FCurrentKeepsText = false;  // FCurrent keeps text
  std::vector<TIgnorable> FIgnorable;
  // How many scopes of FIgnorable name each prefix: looked up once per attribute, whatever the
  // number of prefixes an element declares.
  std::map<std::string, int, std::less<>> FIgnorableCount;
  std::vector<TAltFrame> FAlt;
  // The depth at and above which an end tag leaves a scope (of FIgnorable or FAlt); -1 for none.
  int FScopeDepth = -1;
  std::set<std::string, std::less<>> FMcPrefixes;
  // The namespace of each prefix declared so far (the last declaration of a prefix wins), for
  // kept elements of ignorable namespaces.
  std::map<std::string, std::string, std::less<>> FPrefixUris;
  std::unique_ptr<TXsbXMLAttributeList> FFiltered;
  // Prefixes found neither ignorable, a declaration's nor the compatibility namespace's while
  // those lists stay as they are (emptied when they change).
  mutable std::vector<std::string> FPlainPrefixes;
  // Every attribute of the current tag has the first plain prefix (set by PlainAttributes).
  mutable bool FFirstPrefixOnly = false;
  bool FSkipAttributes = false;
  bool FTooDeepReported = false;
  const TFlattening *FFlattening = nullptr;
  int FGeneralDepth = kMaxDepth;  // from this depth on every element takes the general path
  std::string FMainPrefix;        // the prefix of the part's top element
  int FUnwrappedCount = 0;        // unwrapped elements open
  int FUnwrapFrom = -1;           // the depth of the element a flattening began at; -1 outside one
  bool FFlattenReported = false;
  // Whether the element just started is unwrapped or skipped by the flattening (which see).
  [[gnu::noinline]] bool Flatten(std::string_view APrefix);
  // The depth that counts against kMaxDepth: unwrapped elements add none.
  int KeptDepth() const { return Depth() - FUnwrappedCount; }
  bool (*FUnshown)(std::string_view) = nullptr;
  bool (*FRead)(std::string_view) = nullptr;
  // Prefixes declared for namespaces that FUnshown names.
  std::set<std::string, std::less<>> FUnshownPrefixes;
  // An empty element started inside a text element: the text after it, for its end event.
  bool FPendingEmpty = false;
  std::string FEmptyTail;
};

}  // namespace kdn

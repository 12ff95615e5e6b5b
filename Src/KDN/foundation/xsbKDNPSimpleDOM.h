#pragma once
// A small DOM: an XML or HTML stream as a tree of nodes with a qualified name, text content,
// attributes and children, and the tree written back as XML. Parts that are not bound to schema
// classes (settings, theme, document properties) are kept this way. Text is UTF-8.
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/xsbKDNPUtils.h"
#include "foundation/xsbKDNPXML.h"
#include "rtl/ObjectList.h"
#include "rtl/Types.h"

namespace kdn {

class TStream;

// The storage of the DOM (XsbDomAllocate and TXsbDomAllocator, foundation/xsbKDNPUtils.h) is shared
// with the schema objects.

// An owning list of DOM objects kept in the DOM's storage.
template <class T>
class TXsbDOMList {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  T *Items(int Index) const {
    if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
    return FItems[static_cast<size_t>(Index)].get();
  }
  T *operator[](int Index) const { return Items(Index); }
  int Add(std::unique_ptr<T> AItem) {
    FItems.push_back(std::move(AItem));
    return Count() - 1;
  }
  T *AddNew(std::unique_ptr<T> AItem) {
    T *p = AItem.get();
    // Most elements that have children have a few: room for four at once.
    if (FItems.empty()) FItems.reserve(4);
    FItems.push_back(std::move(AItem));
    return p;
  }
  std::unique_ptr<T> Extract(int Index) {
    if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
    std::unique_ptr<T> p = std::move(FItems[static_cast<size_t>(Index)]);
    FItems.erase(FItems.begin() + Index);
    return p;
  }
  // Moves the item at ACurIndex to ANewIndex, the others keeping their order.
  void Move(int ACurIndex, int ANewIndex) {
    if (ACurIndex < 0 || ACurIndex >= Count()) RaiseListIndexError(ACurIndex);
    if (ANewIndex < 0 || ANewIndex >= Count()) RaiseListIndexError(ANewIndex);
    auto first = FItems.begin();
    if (ACurIndex < ANewIndex)
      std::rotate(first + ACurIndex, first + ACurIndex + 1, first + ANewIndex + 1);
    else if (ACurIndex > ANewIndex)
      std::rotate(first + ANewIndex, first + ACurIndex, first + ACurIndex + 1);
  }
  int IndexOf(const T *AItem) const {
    for (size_t i = 0; i < FItems.size(); ++i)
      if (FItems[i].get() == AItem) return static_cast<int>(i);
    return -1;
  }
  T *First() const { return Items(0); }
  T *Last() const { return Items(Count() - 1); }
  void Insert(int Index, std::unique_ptr<T> AItem) {
    if (Index < 0 || Index > Count()) RaiseListIndexError(Index);
    FItems.insert(FItems.begin() + Index, std::move(AItem));
  }
  // Frees the item.
  void Delete(int Index) { Extract(Index); }
  // Frees the item if the list holds it; returns its former index or -1.
  int Remove(const T *AItem) {
    int i = IndexOf(AItem);
    if (i >= 0) Delete(i);
    return i;
  }
  void Exchange(int A, int B) {
    if (A < 0 || A >= Count()) RaiseListIndexError(A);
    if (B < 0 || B >= Count()) RaiseListIndexError(B);
    std::swap(FItems[static_cast<size_t>(A)], FItems[static_cast<size_t>(B)]);
  }
  void Clear() { FItems.clear(); }
  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

 private:
  std::vector<std::unique_ptr<T>, TXsbDomAllocator<std::unique_ptr<T>>> FItems;
};

class TXsbDOMAttribute {
 public:
  TXsbDOMAttribute() = default;
  TXsbDOMAttribute(std::string_view AName, std::string_view AValue, int32_t AId = -1)
      : FName(AName), FId(AId), FValue(AValue) {}

  const std::string &Name() const { return FName; }
  void SetName(std::string_view AValue) { FName.assign(AValue); }
  int32_t Id() const { return FId; }
  void SetId(int32_t AValue) { FId = AValue; }
  const std::string &Value() const { return FValue; }
  void SetValue(std::string_view AValue) { FValue.assign(AValue); }
  // The value as a decimal integer, 0 when it is not one.
  int32_t AsInteger() const;
  // The value base64-decoded.
  std::string AsBase64() const;

  std::string FName;
  int32_t FId = -1;  // a subclass's attribute id; -1 in the plain DOM
  std::string FValue;
};

// The attributes of a node in document order; names compare case-sensitively, the first match counts.
// They are stored in one block with the node: a pointer to an attribute stays valid until the next
// attribute is added to the same node.
class TXsbDOMAttributes {
 public:
  // Room for ACount attributes in all, so that adding up to them moves nothing.
  void Reserve(int ACount) { FItems.reserve(static_cast<size_t>(ACount)); }
  TXsbDOMAttribute *Add(std::string_view AName, std::string_view AValue);
  TXsbDOMAttribute *Add(std::string_view AName, const char *AValue) { return Add(AName, std::string_view(AValue)); }
  TXsbDOMAttribute *Add(std::string_view AName, const std::string &AValue) {
    return Add(AName, std::string_view(AValue));
  }
  TXsbDOMAttribute *Add(std::string_view AName, int32_t AValue);
  TXsbDOMAttribute *Add(std::string_view AName, bool AValue);  // "1" or "0"
  TXsbDOMAttribute *Add(std::string_view AName, double AValue);
  TXsbDOMAttribute *Add(std::string_view AName, std::string_view AValue, int32_t AId);
  // Sets the first attribute of that name, or adds it.
  TXsbDOMAttribute *Update(std::string_view AName, std::string_view AValue);
  TXsbDOMAttribute *Update(std::string_view AName, const char *AValue) {
    return Update(AName, std::string_view(AValue));
  }
  TXsbDOMAttribute *Update(std::string_view AName, const std::string &AValue) {
    return Update(AName, std::string_view(AValue));
  }
  TXsbDOMAttribute *Update(std::string_view AName, int32_t AValue);
  TXsbDOMAttribute *Update(std::string_view AName, bool AValue);
  // Clears, then copies names and values (not ids).
  void Assign(const TXsbDOMAttributes &ASource);
  // Reads blank-separated name=value pieces; quoted values lose their quotes (and must not hold blanks).
  void Assign(std::string_view ASource);
  // name="value" followed by a blank for every attribute (not escaped).
  std::string AsText() const;
  std::unique_ptr<TXsbDOMAttributes> Clone() const;

  TXsbDOMAttribute *Find(std::string_view AName) const;
  std::string FindValue(std::string_view AName) const;
  std::string FindDef(std::string_view AName, std::string_view ADefault) const;
  int32_t FindValueInt(std::string_view AName) const;
  // ADefault when absent; when present the decimal value, 0 when it is not a number.
  int32_t FindValueIntDef(std::string_view AName, int32_t ADefault) const;
  double FindValueFloat(std::string_view AName) const;
  double FindValueFloatDef(std::string_view AName, double ADefault) const;
  // "true" (any case) or "1".
  bool FindValueBool(std::string_view AName) const;
  // "true", "1", "t" / "false", "0", "f" (any case); anything else and absence give ADefault.
  bool FindValueBoolDef(std::string_view AName, bool ADefault) const;
  // The value is split into words at blanks; true when AMatchPrefix + a word equals AValue.
  bool EqualValue(std::string_view AName, std::string_view AMatchPrefix, std::string_view AValue) const;

  int Count() const { return static_cast<int>(FItems.size()); }
  void Clear() { FItems.clear(); }
  TXsbDOMAttribute *GetItems(int Index) const;
  TXsbDOMAttribute *operator[](int Index) const { return GetItems(Index); }

 private:
  mutable std::vector<TXsbDOMAttribute, TXsbDomAllocator<TXsbDOMAttribute>> FItems;
};

class TXsbDOMNode;

// A result list of nodes; the nodes stay owned by their parents.
class TXsbDOMNodeList : public std::vector<TXsbDOMNode *> {
 public:
  int Count() const { return static_cast<int>(size()); }
  TXsbDOMNode *Items(int Index) const { return at(static_cast<size_t>(Index)); }
};

// A node. Names compare case-sensitively; a path is names separated by '/', each step taking the
// first child of that name.
class TXsbDOMNode {
 public:
  explicit TXsbDOMNode(TXsbDOMNode *AParent = nullptr) : FParent(AParent) {}
  virtual ~TXsbDOMNode();
  TXsbDOMNode(const TXsbDOMNode &) = delete;
  TXsbDOMNode &operator=(const TXsbDOMNode &) = delete;

  // Creates a node of the same kind; every child is created through it.
  virtual std::unique_ptr<TXsbDOMNode> CreateNode(TXsbDOMNode *AParent);

  TXsbDOMNode *Parent() const { return FParent; }
  const std::string &QName() const { return FQName; }
  void SetQName(std::string_view AValue) { FQName.assign(AValue); }
  const std::string &Content() const { return FContent; }
  void SetContent(std::string_view AValue) { FContent.assign(AValue); }
  TXsbDOMAttributes &Attributes() { return FAttributes; }
  const TXsbDOMAttributes &Attributes() const { return FAttributes; }
  int Count() const { return FChilds.Count(); }
  TXsbDOMNode *Items(int Index) const { return FChilds.Items(Index); }
  TXsbDOMNode *GetItems(int Index) const { return FChilds.Items(Index); }
  TXsbDOMNode *operator[](int Index) const { return FChilds.Items(Index); }

  const std::string &AsString() const { return FContent; }
  void SetAsString(std::string_view AValue) { FContent.assign(AValue); }
  int32_t AsInteger() const;
  void SetAsInteger(int32_t AValue);
  double AsFloat() const;
  void SetAsFloat(double AValue);
  // "true"/"1" and "false"/"0"; false for anything else.
  bool AsBoolean() const;
  void SetAsBoolean(bool AValue);
  TDateTime AsDateTime() const;
  void SetAsDateTime(TDateTime AValue);

  // Frees the children (attributes and content stay).
  void Clear();
  TXsbDOMNode *AddChild(std::string_view AQName);
  TXsbDOMNode *AddChild(std::string_view AQName, std::string_view AContent);
  TXsbDOMNode *AddChild(std::string_view AQName, const char *AContent) {
    return AddChild(AQName, std::string_view(AContent));
  }
  TXsbDOMNode *AddChild(std::string_view AQName, const std::string &AContent) {
    return AddChild(AQName, std::string_view(AContent));
  }
  TXsbDOMNode *AddChild(std::string_view AQName, double AContent);
  TXsbDOMNode *AddChild(std::string_view AQName, bool AContent);  // "true" or "false"
  // The first child of that name, added when missing.
  TXsbDOMNode *AddOrGetChild(std::string_view AQName);
  TXsbDOMNode *CheckChild(std::string_view AQName) { return AddOrGetChild(AQName); }
  template <typename V>
  TXsbDOMAttribute *AddAttribute(std::string_view AQName, const V &AValue) {
    return FAttributes.Add(AQName, AValue);
  }
  TXsbDOMAttribute *AddAttribute(std::string_view AQName, const char *AValue) {
    return FAttributes.Add(AQName, AValue);
  }
  // The attribute of that name, added with ADefaultValue when missing.
  TXsbDOMAttribute *CheckAttribute(std::string_view AQName, std::string_view ADefaultValue);

  void Delete(int AIndex);
  // Removes the child without freeing it; the caller owns it and it has no parent any more.
  std::unique_ptr<TXsbDOMNode> Detach(int AIndex);
  bool DeleteChildFirst(std::string_view AName);
  bool DeleteChildFirst(const std::vector<std::string_view> &ANames);
  bool DeleteChildFirst(std::initializer_list<std::string_view> ANames) {
    return DeleteChildFirst(std::vector<std::string_view>(ANames));
  }
  int DeleteChildAll(std::string_view AName);

  // nullptr when a step finds nothing, or with ARequired raises
  // "XML error: Can not find expected node \"<the rest of the path>\"".
  TXsbDOMNode *Find(std::string_view APathName, bool ARequired = false) const;
  bool Find(std::string_view APathName, TXsbDOMNode *&ANode) const;
  // The index in ANames of the first name that has a child (ANode := that child), or -1.
  int Find(const std::vector<std::string_view> &ANames, bool ARequired, TXsbDOMNode *&ANode) const;
  // Every node reached by the path, following every matching child at every step.
  TXsbDOMNodeList FindAll(std::string_view APathName) const;
  // The first child whose attribute AAttribute has exactly AValue (a missing one counts as empty).
  TXsbDOMNode *FindChildWithAttrValue(std::string_view AAttribute, std::string_view AValue) const;
  std::string GetContent(std::string_view APathName) const;

  // A deep copy through CreateNode; the copy's parent is this node's parent.
  std::unique_ptr<TXsbDOMNode> Clone();
  // Appends ANode as the last child and becomes its parent.
  TXsbDOMNode *Insert(std::unique_ptr<TXsbDOMNode> ANode);
  int FindIndex() const;
  TXsbDOMNode *NextSibling() const;
  TXsbDOMNode *PrevSibling() const;

  TXsbDOMNode *FParent = nullptr;
  std::string FQName;
  std::string FContent;
  TXsbDOMAttributes FAttributes;
  TXsbDOMList<TXsbDOMNode> FChilds;

  // Nodes (of every subclass) live in the DOM's storage.
  static void *operator new(size_t ASize) { return XsbDomAllocate(ASize); }
  static void operator delete(void *APointer, size_t ASize) { XsbDomFree(APointer, ASize); }
};

// Builds a tree from the reader's events. The root is named "__ROOT__"; the document element is
// its first child.
class TXsbSimpleDOM : public TXsbReadXML {
 public:
  TXsbSimpleDOM();
  ~TXsbSimpleDOM() override;

  virtual std::unique_ptr<TXsbDOMNode> CreateRoot();
  virtual int32_t GetAttributeId(std::string_view AName);
  virtual void BeforeAddNode(std::string_view AQName);

  void Clear() override;
  int64_t LoadFromStream(TStream *AStream) override;
  int64_t LoadFromStreamHtml(TStream *AStream) override;
  void BeginTag() override;
  void EndTag() override;

  int64_t LoadFromFile(const String &AFilename);
  int64_t LoadFromFile(const std::string &AFilenameUTF8);
  // Loads the bytes of the text (UTF-8).
  void LoadFromString(std::string_view AStr);
  // Loads the leading bytes of ABuf (at most AMaxSize) that are line ends or printable ASCII;
  // returns how many there were.
  int LoadFromBuffer(const char *ABuf, int AMaxSize);
  bool Empty();
  // Writes the declaration and the root's first child with its descendants.
  void SaveToStream(TStream *AStream);
  void SaveToFile(const String &AFilename);
  void SaveToFile(const std::string &AFilenameUTF8);
  std::string SaveToString();

  TXsbDOMNode *Root();

 protected:
  std::vector<TXsbDOMNode *> FStack;
  std::unique_ptr<TXsbDOMNode> FRoot;

 private:
  std::string FValueScratch;  // a value being decoded
};

}  // namespace kdn

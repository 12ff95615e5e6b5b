#pragma once
// The small schema runtime shared by the two package-part bindings (relationships and content
// types): element base, owning list, reader that turns reader events into calls on the current
// element, root attribute list and an enumeration registry.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/xsbKDNPUtils.h"
#include "foundation/xsbKDNPXML.h"
#include "rtl/ObjectList.h"
#include "rtl/Streams.h"

namespace kdn::xsbpkg {

class TXSBReader;

class TXSBDocBase : public TObject {
 public:
  TXSBDocBase() = default;
  TXsbPErrors *Errors() { return &FErrors; }
  TXsbPErrors FErrors;
};

class TXSBBase : public TObject {
 public:
  TXSBBase(TXSBDocBase *AOwner, int AElementCount, int AAttributeCount)
      : FOwner(AOwner), FElementCount(AElementCount), FAttributeCount(AAttributeCount) {}
  // Marks what is to be written; returns how many things are.
  virtual int CheckAssigned() { return 1; }
  // The object that takes the new element (this one when it absorbs it).
  virtual TXSBBase *HandleElement(TXSBReader *AReader) {
    (void)AReader;
    return this;
  }
  virtual void AssignAttributes(TXSBReader *AReader) { (void)AReader; }
  virtual void AfterTag() {}
  bool Assigned() const { return !FAssigneds.Empty(); }
  bool Available() const { return FAssigneds.Contains(xaRead); }
  // Sets xaElements, xaAttributes or xaContent as computed; keeps xaRead.
  void Mark(TXsbAssigned AWhat, bool AOn) {
    if (AOn)
      FAssigneds.Include(AWhat);
    else
      FAssigneds.Exclude(AWhat);
  }

  TXSBDocBase *FOwner;
  int FElementCount;
  int FAttributeCount;
  TXsbAssigneds FAssigneds;
};

template <typename T>
class TXSBBaseObjectList : public TKDNObjectList<T> {
 public:
  explicit TXSBBaseObjectList(TXSBDocBase *AOwner) : FOwner(AOwner) {}
  T *Add() { return this->AddNew(std::make_unique<T>(FOwner)); }
  T *GetItems(int Index) const { return this->Items(Index); }
  int CheckAssigned() {
    int n = 0;
    for (const auto &item : *this) n += item->CheckAssigned();
    FAssigned = n > 0;
    return n;
  }
  void Write(TXsbWriteXML *AWriter, std::string_view AName) {
    for (const auto &item : *this) item->WriteElement(AWriter, AName);
  }

  TXSBDocBase *FOwner;
  bool FAssigned = false;
};

class TXSBReader : public TXsbReadXML {
 public:
  TXSBReader(TXsbPErrors *AErrors, TXSBBase *ARoot);
  // Makes ARoot current again before another part is read.
  void Restart(TXSBBase *ARoot) {
    FCurrent = ARoot;
    FStack.clear();
  }
  void BeginTag() override;
  void EndTag() override;
  // The element's local name (the part after a prefix).
  std::string_view LocalName() const;
  void UnknownElement() { FErrors->Error(xemUnknownElement, QNameView(), Row()); }
  void UnknownAttribute(std::string_view AName) { FErrors->Error(xemUnknownAttribute, AName, Row()); }

  TXSBBase *FCurrent;
  std::vector<TXSBBase *> FStack;
  TXsbPErrors *FErrors;
};

// A document: the root object, the reader that fills it and the writer that serialises it.
template <typename TRoot>
class TXSBDoc : public TXSBDocBase {
 public:
  TXSBDoc()
      : FRoot(std::make_unique<TRoot>(this)),
        FReader(std::make_unique<TXSBReader>(&FErrors, FRoot.get())),
        FWriter(std::make_unique<TXsbWriteXML>()) {}
  // Adds what the part holds to what the document holds.
  void LoadFromStream(TStream *AStream) {
    FReader->Restart(FRoot.get());
    FReader->LoadFromStream(AStream);
  }
  void LoadFromFile(const String &AFilename) {
    TFileStream f(AFilename, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&f);
  }
  void SaveToStream(TStream *AStream) {
    FWriter->SaveToStream(AStream);
    FRoot->CheckAssigned();
    FRoot->Write(FWriter.get());
  }
  void SaveToFile(const String &AFilename) {
    TFileStream f(AFilename, fmCreate);
    SaveToStream(&f);
  }

  std::unique_ptr<TRoot> FRoot;
  std::unique_ptr<TXSBReader> FReader;
  std::unique_ptr<TXsbWriteXML> FWriter;
};

// The attributes of a document's root element, as name="value" texts.
class TStringXsbList {
 public:
  void Add(std::string_view AValue) { FItems.emplace_back(AValue); }
  // name="value" followed by one blank; the value is escaped.
  void AddNameValue(std::string_view AName, std::string_view AValue);
  // name="value" of every attribute of an element as read.
  void AddAll(TXsbXMLAttributeList *AAttributes);
  // Every entry followed by a line break.
  std::string Text() const;
  void Clear() { FItems.clear(); }
  int Count() const { return static_cast<int>(FItems.size()); }
  const std::string &Items(int Index) const { return FItems.at(static_cast<size_t>(Index)); }

 private:
  std::vector<std::string> FItems;
};

// Enumeration identifiers with their ordinals, looked up without regard to case.
class TXsbEnumRegistry {
 public:
  TXsbEnumRegistry(std::initializer_list<std::pair<std::string_view, int>> AItems);
  // The registered value, 0 when the text is not registered.
  int StrToEnum(std::string_view AText) const { return StrToEnumDef(AText, 0); }
  int StrToEnumDef(std::string_view AText, int ADefault) const;
  // True, with the value, only when AText is registered and AValues holds AName at that position.
  bool TryStrToEnum(std::string_view AText, std::string_view AName, const std::vector<std::string_view> &AValues,
                    int &AResult) const;

 private:
  std::unordered_map<std::string, int> FMap;
};

}  // namespace kdn::xsbpkg

#pragma once
// An Open Packaging Conventions package over the archive interface: content types and a tree of
// relationships whose root stands for the package itself.
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "rtl/ObjectList.h"
#include "rtl/Streams.h"
#include "rtl/Types.h"

namespace kdn {

class TPruvZipArchiveIntf;
class TOPCContainer;

enum TOPCState : uint8_t { opcsClosed, opcsRead, opcsWrite };
enum TOPCTargetMode : uint8_t { otmExternal, otmInternal };

class TOPCItem;
// Results of searches; does not own its items.
using TOPCItemList = std::vector<TOPCItem *>;

// One relationship: its type, its target part and, as children, the relationships of that part.
class TOPCItem : public TObject {
 public:
  TOPCItem(TOPCContainer *AOwner, TOPCItem *AParent);
  ~TOPCItem() override;

  void Clear();
  int Count() const { return static_cast<int>(FChilds.size()); }
  TOPCItem *GetItems(int Index) const;
  TOPCItem *Items(int Index) const { return GetItems(Index); }
  bool IsRoot() const { return FType == u"__ROOT__"; }
  // The id under which the parent lists this item.
  String GetId() const;
  String GetTarget() const;
  void SetTarget(const String &ATarget);
  // The part name of the target inside the package, without a leading "/".
  String AbsoluteTarget() const;
  String AbsolutePath() const;
  TOPCItem *Find(const String &AId) const;
  String FindTarget(const String &AId) const;
  TOPCItem *FindByTarget(const String &ATarget) const;
  bool FindByType(const String &ATypeName, TOPCItemList &AList, bool AClearList) const;
  // The one child of the type, nullptr when none; several raise.
  TOPCItem *FindByType(const String &ATypeName) const;
  // A child read from a relationship element.
  TOPCItem *Add(const String &AId, const String &AType, const String &ATarget, bool AExternal, const String &AText);
  TOPCItem *AddNew(const String &AType, const String &ATarget);
  TOPCItem *AddNewExternal(const String &AType, const String &ATarget);
  // "rId" and the first number from the child count + 1 upward that no child uses yet.
  String MakeId() const;
  String MakeFilename_rels() const;
  void ReadChilds();
  void WriteChilds();
  void Checkout() { FCheckedOut = true; }
  void CheckoutAll();
  void Close() { FState = opcsClosed; }

  TOPCItem *Parent() const { return FParent; }
  TOPCState State() const { return FState; }
  const String &Path() const { return FPath; }
  const String &Name() const { return FName; }
  const String &Type_() const { return FType; }
  TOPCTargetMode TargetMode() const { return FTargetMode; }
  const String &Text() const { return FText; }
  bool CheckedOut() const { return FCheckedOut; }
  TStream *Data() const { return FData.get(); }
  const String &Content() const { return FContent; }

  TOPCContainer *FOwner;
  TOPCItem *FParent;
  int FIndex;
  std::vector<std::pair<String, std::unique_ptr<TOPCItem>>> FChilds;  // id and child
  TOPCState FState = opcsClosed;
  String FPath;
  String FName;
  String FType;
  TOPCTargetMode FTargetMode = otmInternal;
  String FText;
  bool FCheckedOut = false;
  std::unique_ptr<TStream> FData;
  String FContent;
  int FDebugId = 0;

 private:
  TOPCItem *AddChild(const String &AId, std::unique_ptr<TOPCItem> AChild);
  void RebuildTargetIndex() const;
  std::unordered_map<String, int> FIdIndex;  // lower-cased id: first child with it
  // Target: first child with it, so that adding a relationship does not search them all. A
  // child whose target is set afresh marks it stale; the next search rebuilds it.
  mutable std::unordered_map<String, int> FTargetIndex;
  mutable bool FTargetIndexStale = false;
};

class TOPC_ContentType : public TObject {
 public:
  explicit TOPC_ContentType(const String &AContentType) : FContentType(AContentType) {}
  const String &ContentType() const { return FContentType; }
  String FContentType;
};

class TOPC_ContentTypeDefault : public TOPC_ContentType {
 public:
  TOPC_ContentTypeDefault(const String &AExtension, const String &AContentType)
      : TOPC_ContentType(AContentType), FExtension(AExtension) {}
  const String &Extension() const { return FExtension; }
  String FExtension;
};

class TOPC_ContentTypeOverride : public TOPC_ContentType {
 public:
  TOPC_ContentTypeOverride(const String &APartName, const String &AContentType)
      : TOPC_ContentType(AContentType), FPartName(APartName) {}
  const String &PartName() const { return FPartName; }
  String FPartName;
};

// Default and Override entries in one list, in the order added.
class TOPC_ContentTypes : public TKDNObjectList<TOPC_ContentType> {
 public:
  void AddDefault(const String &AExtension, const String &AContentType);
  void AddOverride(const String &APartName, const String &AContentType);
  int FindDefault(const String &AExtension) const;
  int FindOverride(const String &APartName) const;
  TOPC_ContentType *GetItems(int Index) const { return Items(Index); }
  void SetDefaultDOCX();
  void SetDefaultXLSX();
};

class TOPCContainer : public TObject {
 public:
  TOPCContainer();
  ~TOPCContainer() override;

  void Clear();
  virtual void OpenRead(TStream *AStream, bool AUseAlternateZip);
  virtual void OpenWrite(TStream *AStream, bool AUseAlternateZip);
  // Writing: content types, relationship parts and the archive's directory.
  virtual void Close();
  virtual void ItemClose(TOPCItem *AItem);

  TOPCItem *ItemOpenRead(TOPCItem *AOwner, const String &AType);
  TOPCItem *ItemOpenRead(TOPCItem *AOwner, const String &AType, const String &AId);
  std::unique_ptr<TStream> ItemOpenStream(TOPCItem *AItem);
  std::unique_ptr<TStream> ItemReadStream(TOPCItem *AItem);
  TOPCItem *ItemCreate(TOPCItem *AOwner, const String &AType, const String &AContentType, const String &ATarget);
  TOPCItem *ItemCreateExternal(TOPCItem *AOwner, const String &AType, const String &ATarget);
  std::unique_ptr<TStream> ItemCreateStream(TOPCItem *AItem);
  void ItemCloseStream(TOPCItem *AItem, std::unique_ptr<TStream> AStream);
  void ItemWrite(TOPCItem *AItem, TStream *AStream);
  // The stream of "[Content_Types].xml", nullptr when the archive has none.
  std::unique_ptr<TStream> ReadContentType();
  void ReadContentTypes();
  void WriteContentTypes();

  void SaveItemData(TOPCItem *AItem);
  void CollectUnchecked(TOPCItemList &AList);
  void SaveUnchecked(TOPCItemList &AList);
  void DebugDump(const String &AFilename);

  TOPCState State() const { return FState; }
  bool AutoCheckout() const { return FAutoCheckout; }
  void SetAutoCheckout(bool AValue) { FAutoCheckout = AValue; }
  TOPCItem *Root() const { return FRoot.get(); }
  const String &Xmlns() const { return FXmlns; }
  void SetXmlns(const String &AValue) { FXmlns = AValue; }
  TOPC_ContentTypes *ContentTypes() { return FContentTypes.get(); }
  TPruvZipArchiveIntf *Zip() const { return FZIP.get(); }

 protected:
  friend class TOPCItem;
  TPruvZipArchiveIntf *Archive() const;

  TOPCState FState = opcsClosed;
  std::unique_ptr<TPruvZipArchiveIntf> FZIP;
  bool FAutoCheckout = false;
  std::unique_ptr<TOPCItem> FRoot;
  String FXmlns;
  std::unique_ptr<TOPC_ContentTypes> FContentTypes;
  // Parts whose relationship part has been read (lower-cased part names): each is read once.
  std::unordered_set<String> FReadParts;
};

}  // namespace kdn

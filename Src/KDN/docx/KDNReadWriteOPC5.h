#pragma once
// An Open Packaging Conventions package over the archive interface: content types and a tree of
// relationships whose root stands for the package itself.
#include <functional>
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
class TStringList;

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

// Default and Override entries in one list, in the order added (the order written). Each kind is
// found through an index by its key, so that a package of many parts does not search them all for
// each one; the list changes only through these functions, which keep the indexes.
class TOPC_ContentTypes : private TKDNObjectList<TOPC_ContentType> {
 public:
  using TKDNObjectList<TOPC_ContentType>::Count;
  using TKDNObjectList<TOPC_ContentType>::Items;
  using TKDNObjectList<TOPC_ContentType>::begin;
  using TKDNObjectList<TOPC_ContentType>::end;
  void AddDefault(const String &AExtension, const String &AContentType);
  void AddOverride(const String &APartName, const String &AContentType);
  int FindDefault(const String &AExtension) const;
  int FindOverride(const String &APartName) const;
  TOPC_ContentType *GetItems(int Index) const { return Items(Index); }
  void Clear();
  void SetDefaultDOCX();
  void SetDefaultXLSX();

 private:
  std::unordered_map<String, int> FDefaults;   // extension: its entry
  std::unordered_map<String, int> FOverrides;  // part name: its entry
};

class TOPCContainer : public TObject {
 public:
  TOPCContainer();
  ~TOPCContainer() override;

  // Empties the tree and the content types; the packages also forget the items they kept.
  virtual void Clear();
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

  // Given to the archive opened for reading: told of a part that does not match its CRC-32, which
  // is then read as it is (without a handler the damaged part is refused).
  std::function<void(const String &APart, const String &AMessage)> FOnDamage;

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

// The relationship types of a package, by the last segment of their names.
namespace opcrel {
extern const String OfficeDocument, CoreProperties, ExtendedProperties, Settings, Theme, Styles, Numbering, Footnotes,
    Endnotes, Comments, CommentsExtended, Header, Footer, Image, Hyperlink;
}

// The namespace of relationship parts.
extern const String OPCRelationshipsNamespace;

// The content type of a picture part by its file extension (any letter case): the image types
// of the package templates and a few more; "application/octet-stream" for any other.
String OPCImageContentType(const String &AExtension);

// A word-processing package: finds the main document and the parts around it, and creates them,
// with their relationships and content types, when writing. Works on part streams only.
class TOPC_DOCX : public TOPCContainer {
 public:
  TOPC_DOCX();
  ~TOPC_DOCX() override;

  // Exactly one office-document relationship must hang at the package root.
  void OpenRead(TStream *AStream, bool AUseAlternateZip) override;
  void OpenWrite(TStream *AStream, bool AUseAlternateZip) override;
  void Close() override;
  void ItemClose(TOPCItem *AItem) override;
  void Clear() override;

  // Single parts: the stream of the part (the caller frees it), nullptr when there is none.
  std::unique_ptr<TStream> ReadDocument();
  std::unique_ptr<TStream> ReadDocPropsCore();
  std::unique_ptr<TStream> ReadDocPropsApp();
  std::unique_ptr<TStream> ReadSettings();
  // The external relationships of the settings part (a mail merge's data source, the template
  // attached): id, type and target each.
  struct TExternalRel {
    String Id, Type, Target;
  };
  std::vector<TExternalRel> SettingsExternalRels() const;
  // Whether the main document relates a macro project (a macro-enabled package).
  bool HasMacros() const;
  std::unique_ptr<TStream> ReadTheme();
  std::unique_ptr<TStream> ReadStyles();
  std::unique_ptr<TStream> ReadNumbering();
  // The notes part becomes the current item.
  std::unique_ptr<TStream> ReadFootnotes();
  std::unique_ptr<TStream> ReadEndnotes();
  std::unique_ptr<TStream> ReadComments();
  // The comments' states and threads (resolved, answers), keyed to their paragraphs' ids.
  std::unique_ptr<TStream> ReadCommentsExtended();
  // By relationship id of the main document; the item becomes the current item (nullptr when
  // there is no such relationship).
  std::unique_ptr<TStream> ReadHeader(const String &ArId);
  std::unique_ptr<TStream> ReadFooter(const String &ArId);
  // The picture of an image relationship of the main document and the file name of its target.
  std::unique_ptr<TStream> ReadImage(const String &ArId, String &AName);

  // Lists into ResultList (emptied first); true when it holds any item.
  bool ReadDocImages();
  // The pictures of headers, footers and notes.
  bool ReadHeaderFooterImages();
  bool ReadNumberingImages();
  bool FindHeaders();
  bool FindFooters();
  // Appends "id;target" for every hyperlink relationship of the main document; true when AList
  // then holds any line.
  bool ReadHyperlinks(TStringList &AList);

  // Writing. Each returns the relationship (an existing one of the same source and target).
  TOPCItem *CreateDocument();
  void AddDocPropsCore(TStream *AStream);
  void AddDocPropsApp(TStream *AStream);
  void AddSettings(TStream *AStream);
  // The settings part whose bytes AMake gives, once each of AExternal is related from it anew:
  // AMake gets the new ids, in the order of AExternal.
  void AddSettings(const std::vector<TExternalRel> &AExternal,
                   const std::function<std::unique_ptr<TStream>(const std::vector<String> &AIds)> &AMake);
  void AddTheme(TStream *AStream);
  TOPCItem *CreateStyles();
  TOPCItem *CreateNumbering();
  TOPCItem *CreateFootnotes();
  TOPCItem *CreateEndnotes();
  TOPCItem *CreateComments();
  void AddCommentsExtended(TStream *AStream);
  TOPCItem *CreateHeader(int AIndex);
  TOPCItem *CreateFooter(int AIndex);
  // "media/image<AIndex>.<AExt>" from the current item (the main document while there is none);
  // the part is written when a stream is given. An extension without a Default content type
  // gets one.
  TOPCItem *AddImage(int AIndex, const String &AExt, TStream *AStream);
  // A part carried unchanged from the package a document was read from: a relationship of AOwner
  // (under AId, or a new id when AId is empty), and for an internal target the part APartName
  // with its content type, written once. A name the package already holds for a part of its own
  // is not carried (nullptr).
  TOPCItem *AddCarried(TOPCItem *AOwner, const String &AId, const String &AType, const String &ATarget, bool AExternal,
                       const String &APartName, const String &AContentType, TStream *AData);
  // Whether AddCarried wrote the part APartName in this save: a part carried again (another
  // drawing of the same chart) gets a relationship, but its own relationships are there already.
  bool Carried(const String &APartName) const;
  // Whether the package written holds, or leaves to a carried part, the part APartName.
  bool Holds(const String &APartName) const;
  // A part name (without a leading "/") that AddImage leaves to a carried part.
  void ReserveName(const String &APartName);

  TOPCItem *Document() const { return FDocument; }
  TOPCItem *CurrItem() const { return FCurrItem; }
  // The name of the part whose stream was handed out last, for what is told about its content.
  const String &LastPartRead() const { return FLastPartRead; }
  TOPCItemList &ResultList() { return FResultList; }

 private:
  std::unique_ptr<TStream> ReadPart(TOPCItem *AItem);
  std::unique_ptr<TStream> ReadByType(TOPCItem *AOwner, const String &AType);
  TOPCItem *CheckedDocument() const;
  TOPCItem *CreatePart(TOPCItem *AOwner, const String &AType, const String &AContentType, const String &ATarget);
  void AddFromRoot(const String &AType, const String &ATarget, const String &AContentType, TStream *AStream);
  void WriteItem(TOPCItem *AItem, TStream *AStream);

  TOPCItemList FResultList;
  TOPCItem *FDocument = nullptr;
  TOPCItem *FCurrItem = nullptr;
  String FLastPartRead;
  TOPCItem *FNumbering = nullptr;
  TOPCItem *FStyles = nullptr;
  std::unordered_set<String> FWrittenParts;   // lower-cased names of the parts written
  std::unordered_set<String> FCarriedParts;   // those of them carried from another package
  std::unordered_set<String> FReservedParts;  // lower-cased names AddImage does not take
};

// The kinds of part of a spreadsheet package that it creates and reads.
enum TOPCXlsxPart : uint8_t {
  oxpWorkbook,
  oxpSheet,
  oxpChartSheet,
  oxpSST,
  oxpStyles,
  oxpConnections,
  oxpXLink,
  oxpXLinkPath,
  oxpPivotCacheDefinition,
  oxpPivotCacheRecords,
  oxpDrawing,
  oxpVmlDrawing,
  oxpComment,
  oxpTable,
  oxpQueryTable,
  oxpPivotTable,
  oxpChart,
  oxpChartStyle,
  oxpChartColors,
  oxpImage,
  oxpHyperlink,
  oxpPrinterSettings,
  oxpCoreProperties,
  oxpAppProperties,
  oxpTheme,
  oxpCalcChain,
};

// One row of the spreadsheet package's table: relationship type, target pattern (with %d for
// the part's number and %s for an extension) and content type (empty: none, the Default of the
// extension applies).
struct TOPCPartDesc {
  const char16_t *Type;
  const char16_t *Target;
  const char16_t *ContentType;
  bool External;
};
const TOPCPartDesc &OPCXlsxPart(TOPCXlsxPart AKind);

// A spreadsheet package; its operations are rows of one table of relationship type, target
// pattern and content type.
class TOPC_XLSX : public TOPCContainer {
 public:
  TOPC_XLSX();
  ~TOPC_XLSX() override;

  void OpenRead(TStream *AStream, bool AUseAlternateZip) override;
  void OpenWrite(TStream *AStream, bool AUseAlternateZip) override;
  void Close() override;
  void Clear() override;
  void CloseSheet();
  void CloseDrawing();
  void CloseTable();
  void CheckWorkbookOpen() const;

  // Reading.
  std::unique_ptr<TStream> ReadWorkbook();
  std::unique_ptr<TStream> ReadDocPropsCore();
  std::unique_ptr<TStream> ReadDocPropsApp();
  std::unique_ptr<TStream> ReadStyles();
  std::unique_ptr<TStream> ReadSST();
  std::unique_ptr<TStream> ReadConnections();
  std::unique_ptr<TStream> OpenAndReadSheet(const String &AId);
  std::unique_ptr<TStream> OpenAndReadChartSheet(const String &AId);
  std::unique_ptr<TStream> OpenAndReadDrawing(const String &AId);
  std::unique_ptr<TStream> ReadTable(const String &AId);
  std::unique_ptr<TStream> ReadQueryTable();
  std::unique_ptr<TStream> ReadVmlDrawing(const String &AId);
  std::unique_ptr<TStream> ReadPrinterSettings(const String &AId);
  std::unique_ptr<TStream> ReadPivotTable(const String &AId);
  std::unique_ptr<TStream> ReadComments(const String &ASheetId);
  std::unique_ptr<TStream> ReadChart(const String &AId);
  std::unique_ptr<TStream> ReadChartStyle(TOPCItem *AChart, const String &AId);
  std::unique_ptr<TStream> ReadChartColors(TOPCItem *AChart, const String &AId);
  std::unique_ptr<TStream> ReadDrawingMedia(const String &AId, String &ATarget);
  std::unique_ptr<TStream> ReadPivotCacheDefinition(const String &AId);
  std::unique_ptr<TStream> ReadPivotCacheRecords(const String &AOwnerId, const String &AId);
  std::unique_ptr<TStream> ReadXLink(const String &AId);
  TOPCItem *FindAndOpenChart(const String &AId);
  std::unique_ptr<TStream> ReadAny(TOPCItem *AItem);

  // Lookups.
  TOPCItem *FindSheet(int AIndex) const;
  TOPCItem *FindSheetBin(int AIndex) const;
  String FindDrawingId(TOPCItem *AOPCSheet) const;
  String FindVmlDrawingId(TOPCItem *AOPCSheet) const;
  String FindPrinterSettingsId(TOPCItem *AOPCSheet) const;
  String FindPictureId(TOPCItem *AOPCSheet, int AIndex) const;
  String FindTableId(TOPCItem *AOPCSheet, const String &ATarget) const;
  String FindSheetItemTarget(const String &ASheetId, const String &AItemId) const;
  bool SheetIsChartSheet(const String &AId) const;
  bool GetDrawingImages(TStringList &AList) const;
  bool GetSheetPivotTables(TStringList &AList) const;

  // Writing.
  TOPCItem *CreateWorkbook();
  TOPCItem *CreateSheet(int AIndex);
  TOPCItem *CreateChartSheet(int AIndex);
  TOPCItem *CreateSST();
  TOPCItem *CreateStyles();
  TOPCItem *CreateConnections();
  TOPCItem *CreateXLink(int AIndex);
  TOPCItem *CreateXLinkPath(TOPCItem *AOwner, const String &AFilename);
  TOPCItem *CreatePivotCacheDefinition(TOPCItem *AOwner, int AIndex);
  TOPCItem *CreatePivotCacheRecords(TOPCItem *AOwner, int AIndex);
  TOPCItem *CreateDrawing(TOPCItem *AOwner, int AIndex);
  TOPCItem *CreateVmlDrawing(TOPCItem *AOwner, int AIndex);
  TOPCItem *CreateComment(TOPCItem *AOwner, int AIndex);
  TOPCItem *CreateTable(TOPCItem *AOwner);
  TOPCItem *CreateQueryTable(TOPCItem *AOwner);
  TOPCItem *CreatePivotTable();
  TOPCItem *CreateChart();
  TOPCItem *CreateChartStyle(TOPCItem *AOwner);
  TOPCItem *CreateChartColors(TOPCItem *AOwner);
  TOPCItem *CreateImage(int AIndex, const String &AImageExt);
  TOPCItem *CreateHyperlink(TOPCItem *AOwner, const String &ATarget);
  // Writes the part at once and returns the new relationship's id.
  String WritePrinterSettings(TOPCItem *AOwner, TStream *AStream);
  void AddDocPropsCore(TStream *AStream);
  void AddDocPropsApp(TStream *AStream);
  void AddTheme(TStream *AStream, int AIndex);

  TOPCItem *Workbook() const { return FWorkbook; }
  TOPCItem *CurrSheet() const { return FCurrSheet; }
  TOPCItem *CurrDrawing() const { return FCurrDrawing; }
  TOPCItemList &ResultList() { return FResultList; }

 private:
  // A new relationship of the kind from AOwner; the target pattern takes ANumber and AExt, or
  // the whole of AText for an external kind.
  TOPCItem *Create(TOPCXlsxPart AKind, TOPCItem *AOwner, int ANumber, const String &AExt = String());
  TOPCItem *Need(TOPCItem *AOwner) const;
  // The child of that kind under AId; AMissing (with %s for the id) raised when absent, nullptr
  // returned when AMissing is empty. The item is opened for reading.
  TOPCItem *OpenById(TOPCItem *AOwner, TOPCXlsxPart AKind, const String &AId, const String &AMissing);
  std::unique_ptr<TStream> ReadItemData(TOPCItem *AItem, bool AClose);
  std::unique_ptr<TStream> ReadByType(TOPCItem *AOwner, TOPCXlsxPart AKind);
  String FindIdByType(TOPCItem *AOwner, TOPCXlsxPart AKind) const;
  bool IdsOfType(TOPCItem *AOwner, TOPCXlsxPart AKind, TStringList &AList) const;
  void AddFromRoot(TOPCXlsxPart AKind, TStream *AStream, int ANumber, TOPCItem *AOwner);

  TOPCItemList FResultList;
  TOPCItem *FWorkbook = nullptr;
  TOPCItem *FCurrSheet = nullptr;
  TOPCItem *FCurrDrawing = nullptr;
  TOPCItem *FCurrTable = nullptr;
  int FPrinterSettingsCount = 0;
  int FChartCount = 0;
  int FTableCount = 0;
  int FQueryTableCount = 0;
  int FPivotTableCount = 0;
};

}  // namespace kdn

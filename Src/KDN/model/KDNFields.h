#pragma once
// The objects behind the special runs of a paragraph and the per-document stores that index them:
// hyperlinks (shared by hyperlink runs, counted), simple fields and formula fields (shown by a
// simple-field run), complex fields with their form-field data, and the marked ranges (bookmarks,
// comments, permissions). Complex fields and marked ranges reach their text through a field
// selection, which the paragraph tree implements.
//
// Ownership: a complex field or marked range belongs to the marker run created on it; the stores
// only index it. Each such object knows the store it is filed in and leaves it when it is freed,
// so a store never keeps a pointer to a freed object. A store that goes away first forgets its
// items (the bookmark store frees the bookmarks still listed).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/KDNUtils.h"
#include "rtl/ObjectList.h"
#include "rtl/StringList.h"
#include "rtl/Types.h"

namespace kdn {

class TKDNHyperlink;
class TKDNBookmarks;
class TKDNComments;
class TKDNComplexFields;
class TKDNPermissions;
struct TKDNKeptDrawing;

enum TKDNHyperlinkType : uint8_t { ahtURL, ahtBookmark };

enum TKDNSimpleFieldType : uint8_t {
  asftUnknown = 0,
  asftAuthor = 1,
  asftAutonumLGL = 2,
  asftDate = 3,
  asftFormula = 4,
  asftMergeField = 5,
  asftNumpages = 6,
  asftPage = 7,
  asftRef = 8,
  asftSaveDate = 9,
  asftFilename = 10
};

enum TKDNComplexFieldType : uint8_t {
  acftUnknown,
  acftField,
  acftMergeField,
  acftHyperlink,
  acftFormText,
  acftFormCheckBox,
  acftFormList
};

enum TKDNComplexFieldTextType : uint8_t {
  acfttRegular,
  acfttNumber,
  acfttDate,
  acfttCurrentTime,
  acfttCurrentDate,
  acfttCalculated
};

enum TKDNPermEditGrp : uint8_t {
  apegNone,
  apegEveryone,
  apegAdministrators,
  apegContributors,
  apegEditors,
  apegOwners,
  apegCurrent
};

using TKDNHyperlinkEvent = std::function<void(TKDNHyperlink *AHyperlink)>;

// The field keywords (upper case) and the simple-field type each stands for.
struct TKDNFieldKeyword {
  const char16_t *Keyword;
  TKDNSimpleFieldType Type;
};
// The keyword table in alphabetical order; ACount receives its length.
const TKDNFieldKeyword *KDNFieldKeywords(int &ACount);
// The type of an upper-case keyword; asftUnknown when it is not a field keyword.
TKDNSimpleFieldType KDNFieldKeywordType(StringView AKeyword);

// ---- Field selection ----

// The stretch of text of a complex field or a marked range; implemented by the paragraph tree.
class TKDNFieldSelection : public TObject {
 public:
  ~TKDNFieldSelection() override = default;
  virtual String GetPlainText() = 0;
  virtual void SetPlainText(const String &AText) = 0;
  // A start and an end marker (not a single point).
  virtual bool IsRange() = 0;
  // Both ends lie in one paragraph.
  virtual bool SamePara() = 0;

  String PlainText() { return GetPlainText(); }
};

// ---- Hyperlinks and simple fields ----

class TKDNMonoField : public TObject {
 public:
  ~TKDNMonoField() override = default;
};

class TKDNHyperlink : public TKDNMonoField {
 public:
  TKDNHyperlink() = default;
  TKDNHyperlink(TKDNHyperlinkType AType, const String &AAddress) : FType(AType), FAddress(AAddress) {}

  // Use counting: nothing frees a hyperlink when its count reaches 0.
  TKDNHyperlink *Use() {
    ++FRefCount;
    return this;
  }
  void Release() { --FRefCount; }
  Integer RefCount() const { return FRefCount; }

  TKDNHyperlinkType Type_() const { return FType; }
  void SetType_(TKDNHyperlinkType AValue) { FType = AValue; }
  const String &Address() const { return FAddress; }
  void SetAddress(const String &AValue) { FAddress = AValue; }
  const String &Id() const { return FId; }
  void SetId(const String &AValue) { FId = AValue; }

  Integer FRefCount = 0;
  TKDNHyperlinkType FType = ahtURL;
  String FAddress;  // URL, or the bookmark name for ahtBookmark
  String FId;       // relationship id in a package
  // What a package's link element gave beside its target that the model does not hold (its
  // tooltip, the frame it opens in), as read (UTF-8 attributes under the prefix w), for a save to
  // give back.
  std::string FKeptXml;
};

// The document's hyperlinks; owns them.
class TKDNHyperlinks : public TKDNObjectList<TKDNHyperlink> {
 public:
  TKDNHyperlinks() = default;
  ~TKDNHyperlinks() override = default;

  using TKDNObjectList<TKDNHyperlink>::Add;
  // A new hyperlink (use count 0, no id), appended.
  TKDNHyperlink *Add(const String &AAddress, TKDNHyperlinkType ALinkType);
  // One URL hyperlink per line; "id;address" gives both, a line without ";" is the address.
  void Add(const TStringList &AList);
  TKDNHyperlink *GetItems(int Index) const { return Items(Index); }
  // The first with exactly that address (id); nullptr when none.
  TKDNHyperlink *FindByAddress(StringView AAddress) const;
  TKDNHyperlink *FindById(StringView AId) const;
  // The hyperlink with that address (of any type), else a new bookmark link to it.
  TKDNHyperlink *AddUniqueBookmark(const String &AAnchor);
};

class TKDNSimpleField : public TKDNMonoField {
 public:
  TKDNSimpleField(const String &AInstr, TKDNSimpleFieldType AType);
  ~TKDNSimpleField() override;

  // The text a new simple-field run shows.
  virtual String AsText();

  // Copies type, instruction text (without parsing it again), locked flag and name.
  void Assign(const TKDNSimpleField *AField);

  TKDNSimpleFieldType Type_() const { return FType; }
  const String &InstrText() const { return FInstrText; }
  // Stores the instruction and parses its switches into Params (replacing the old ones).
  void SetInstrText(const String &AInstr);
  bool Locked() const { return FLocked; }
  void SetLocked(bool AValue) { FLocked = AValue; }
  const String &Name() const { return FName; }
  void SetName(const String &AValue) { FName = AValue; }
  TKDNParameterList *Params() const { return FParams.get(); }

  TKDNSimpleFieldType FType = asftUnknown;
  String FInstrText;
  bool FLocked = false;
  String FName;  // merge field name
  std::unique_ptr<TKDNParameterList> FParams;
};

// A simple field whose instruction is a formula ("=..."), with an optional "\#" number mask.
class TKDNFormulaField : public TKDNSimpleField {
 public:
  explicit TKDNFormulaField(const String &AInstr);
  ~TKDNFormulaField() override;

  const String &Formula() const { return FFormula; }
  // Stores the formula and drops the compiled code.
  void SetFormula(const String &AFormula);
  const String &Mask() const { return FMask; }
  void SetMask(const String &AValue) { FMask = AValue; }
  // The compiled token code of the formula engine; empty until compiled.
  const TBytes &Ptgs() const { return FPtgs; }
  Integer PtgsSz() const { return FPtgsSz; }
  // Takes the new code in place of the old.
  void SetPtgs(TBytes APtgs, Integer APtgsSz);
  bool IsCompiled() const { return !FPtgs.empty(); }

  String FFormula;  // with its leading "="
  String FMask;
  TBytes FPtgs;
  Integer FPtgsSz = 0;
};

// A formula field for an instruction starting with "=", else a simple field typed by its keyword.
std::unique_ptr<TKDNSimpleField> CreateSimpleField(const String &AInstr);
// The merge field name of an instruction such as MERGEFIELD "First Name" \* MERGEFORMAT.
String KDNMergeFieldName(const String &AInstr);
// AText as a quoted argument of an instruction (TC "Entry", XE "Entry" \t "See"): its quotes
// escaped.
String KDNFieldQuoted(const String &AText);

// ---- Complex fields ----

class TKDNComplexFieldText : public TObject {
 public:
  void Assign(const TKDNComplexFieldText *ASource);

  const String &Default_() const { return FDefault; }
  void SetDefault_(const String &AValue) { FDefault = AValue; }
  const String &Format() const { return FFormat; }
  void SetFormat(const String &AValue) { FFormat = AValue; }
  Integer MaxLength() const { return FMaxLength; }
  void SetMaxLength(Integer AValue) { FMaxLength = AValue; }
  TKDNComplexFieldTextType TextType() const { return FTextType; }
  void SetTextType(TKDNComplexFieldTextType AValue) { FTextType = AValue; }

  String FDefault;
  String FFormat;
  Integer FMaxLength = 0;
  TKDNComplexFieldTextType FTextType = acfttRegular;
};

class TKDNComplexFieldCheckBox : public TObject {
 public:
  void Assign(const TKDNComplexFieldCheckBox *ASource);

  bool Checked() const { return FChecked; }
  void SetChecked(bool AValue) { FChecked = AValue; }
  bool Default_() const { return FDefault; }
  void SetDefault_(bool AValue) { FDefault = AValue; }
  double Size() const { return FSize; }
  void SetSize(double AValue) { FSize = AValue; }
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool AValue) { FAutoSize = AValue; }

  bool FChecked = false;
  bool FDefault = false;
  double FSize = 0.0;
  bool FAutoSize = false;
};

class TKDNComplexFieldList : public TObject {
 public:
  TKDNComplexFieldList();
  ~TKDNComplexFieldList() override;
  void Assign(const TKDNComplexFieldList *ASource);

  Integer Default_() const { return FDefault; }
  void SetDefault_(Integer AValue) { FDefault = AValue; }
  Integer Result() const { return FResult; }
  void SetResult(Integer AValue) { FResult = AValue; }
  TStringList *Values() const { return FValues.get(); }
  // The value at Result; empty when Result is outside the list.
  String GetText() const;
  String Text() const { return GetText(); }

  Integer FDefault = -1;
  Integer FResult = -1;
  std::unique_ptr<TStringList> FValues;
};

// The form-field data of a complex field: one owned object, read as the kind the field type says.
class TKDNComplexFieldData {
 public:
  TKDNComplexFieldText *Text() const { return dynamic_cast<TKDNComplexFieldText *>(FObject.get()); }
  TKDNComplexFieldCheckBox *CheckBox() const { return dynamic_cast<TKDNComplexFieldCheckBox *>(FObject.get()); }
  TKDNComplexFieldList *List() const { return dynamic_cast<TKDNComplexFieldList *>(FObject.get()); }
  bool Assigned() const { return FObject != nullptr; }

  std::unique_ptr<TObject> FObject;
};

class TKDNComplexField : public TObject {
 public:
  // Takes the selection (owned); enabled, type acftUnknown.
  explicit TKDNComplexField(std::unique_ptr<TKDNFieldSelection> ASelection);
  // Leaves its store.
  ~TKDNComplexField() override;

  // The instruction as a package gave it where fields stand inside it (its runs as read, UTF-8
  // XML under the prefix w), with the instruction text the field was read with: a save writes
  // those runs in place of the instruction while InstrText is still that text.
  std::string FKeptInstrXml;
  String FKeptInstrText;
  // The result is locked: it stays as stored, not brought up to date.
  bool FLocked = false;

  TKDNComplexFieldType Type_() const { return FType; }
  // Frees the old form data; the form types get new data and their instruction text.
  void SetType(TKDNComplexFieldType AType);
  const String &InstrText() const { return FInstrText; }
  // Stores the instruction; MERGEFIELD and HYPERLINK also set the type and the name.
  void SetInstrText(const String &AInstr);

  // Copies type, form data, flags, macros, texts, name and instruction; not the selection and
  // not the store.
  void Assign(const TKDNComplexField *ASource);

  // The form data typed; raise when the field is of another kind.
  TKDNComplexFieldText *GetAsText() const;
  TKDNComplexFieldCheckBox *GetAsCheckBox() const;
  TKDNComplexFieldList *GetAsComboBox() const;
  TKDNComplexFieldText *AsText() const { return GetAsText(); }
  TKDNComplexFieldCheckBox *AsCheckBox() const { return GetAsCheckBox(); }
  TKDNComplexFieldList *AsComboBox() const { return GetAsComboBox(); }

  String GetPlainText() const;
  void SetPlainText(const String &AText);
  String PlainText() const { return GetPlainText(); }

  TKDNFieldSelection *Selction() const { return FSelection.get(); }
  TKDNFieldSelection *Selection() const { return FSelection.get(); }
  // Puts a new selection in place of the old one, which is freed.
  void SetSelection(std::unique_ptr<TKDNFieldSelection> ASel);

  // Whether a reader may turn the field into a simple field or hyperlink run.
  bool CanBeSimpleField() const;

  const TKDNComplexFieldData &Data() const { return FData; }
  bool CalcOnExit() const { return FCalcOnExit; }
  void SetCalcOnExit(bool AValue) { FCalcOnExit = AValue; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool AValue) { FEnabled = AValue; }
  const String &EntryMacro() const { return FEntryMacro; }
  void SetEntryMacro(const String &AValue) { FEntryMacro = AValue; }
  const String &ExitMacro() const { return FExitMacro; }
  void SetExitMacro(const String &AValue) { FExitMacro = AValue; }
  const String &HelpText() const { return FHelpText; }
  void SetHelpText(const String &AValue) { FHelpText = AValue; }
  const String &Name() const { return FName; }
  void SetName(const String &AValue) { FName = AValue; }
  const String &StatusText() const { return FStatusText; }
  void SetStatusText(const String &AValue) { FStatusText = AValue; }
  // The store the field is filed in; nullptr when none.
  TKDNComplexFields *Owner() const { return FOwner; }

  TKDNComplexFieldType FType = acftUnknown;
  TKDNComplexFieldData FData;
  std::unique_ptr<TKDNFieldSelection> FSelection;
  bool FCalcOnExit = false;
  bool FEnabled = true;
  String FEntryMacro;
  String FExitMacro;
  String FHelpText;
  String FName;  // form-field name, merge field name or hyperlink target
  String FStatusText;
  String FInstrText;

 private:
  friend class TKDNComplexFields;
  TKDNComplexFields *FOwner = nullptr;
};

// Complex fields by name (ignoring case); does not own them.
class TKDNComplexFields : public TObject {
 public:
  TKDNComplexFields();
  ~TKDNComplexFields() override;

  // Empties the index; the fields stay alive and forget the store.
  void Clear();
  // Files the field under its current name (a later rename is not reflected until it is added
  // again; a field is filed once).
  void Add(TKDNComplexField *AField);
  // Takes the field out of the index (by identity); false when it was not filed here.
  bool Remove(TKDNComplexField *AField);
  int Count() const { return FItems.Count(); }
  TKDNComplexField *Find(const String &AName) const;
  TKDNComplexField *GetFields(const String &AName) const { return Find(AName); }
  TKDNComplexField *Fields(const String &AName) const { return Find(AName); }
  TKDNComplexField *GetItems(int Index) const;
  TKDNComplexField *Items(int Index) const { return GetItems(Index); }

  THashedStringList FItems;
};

// ---- Marked ranges ----

class TKDNMarkup : public TObject {
 public:
  // Takes the selection (owned).
  explicit TKDNMarkup(std::unique_ptr<TKDNFieldSelection> ASelection);
  ~TKDNMarkup() override;

  Integer TempId() const { return FTempId; }
  void SetTempId(Integer AValue) { FTempId = AValue; }
  TKDNFieldSelection *Selection() const { return FSelection.get(); }
  // Puts a new selection in place of the old one, which is freed.
  void _SetSelection(std::unique_ptr<TKDNFieldSelection> ASelection);
  bool IsRange() const;
  String GetPlainText() const;
  void SetPlainText(const String &AText);
  String PlainText() const { return GetPlainText(); }

  Integer FTempId = 0;  // scratch number of the writers
  std::unique_ptr<TKDNFieldSelection> FSelection;
};

class TKDNComment : public TKDNMarkup {
 public:
  // Empty text, created now.
  explicit TKDNComment(std::unique_ptr<TKDNFieldSelection> ASelection);
  // Leaves its store.
  ~TKDNComment() override;

  // The comment's text as a package gave it (its paragraphs and tables with their formatting and
  // fields, as read: UTF-8 XML under the prefix w), with the lines it was read as: a save writes
  // those paragraphs while Text() still holds those lines.
  std::string FKeptXml;
  String FKeptText;
  // The parts FKeptXml relates to (its pictures, its links), with its relationship ids and the
  // prefixes it uses as its part declared them: a save relates them from the part it writes.
  std::shared_ptr<const TKDNKeptDrawing> FKeptRelated;

  TStringList *Text() const { return FText.get(); }
  const String &Author() const { return FAuthor; }
  void SetAuthor(const String &AValue) { FAuthor = AValue; }
  const String &Initials() const { return FInitials; }
  void SetInitials(const String &AValue) { FInitials = AValue; }
  TDateTime DateTime() const { return FDateTime; }
  void SetDateTime(TDateTime AValue) { FDateTime = AValue; }
  TKDNComments *Owner() const { return FOwner; }
  // Resolved: the matter the comment raises is settled.
  bool Done() const { return FDone; }
  void SetDone(bool AValue) { FDone = AValue; }
  // The comment this one answers, nil for one that starts a thread. A comment cannot answer
  // itself or one of its own answers (that is refused: the parent stays). Freeing either side
  // undoes the link.
  TKDNComment *Parent() const { return FParent; }
  bool SetParent(TKDNComment *AParent);

  std::unique_ptr<TStringList> FText;  // the comment's lines
  String FAuthor;
  String FInitials;
  TDateTime FDateTime = 0;

 private:
  friend class TKDNComments;
  TKDNComments *FOwner = nullptr;
  bool FDone = false;
  TKDNComment *FParent = nullptr;
  std::vector<TKDNComment *> FReplies;  // the comments whose parent this is
};

// The document's comments in order; does not own them.
class TKDNComments : public TObject {
 public:
  TKDNComments() = default;
  // The comments still listed forget the store.
  ~TKDNComments() override;

  void Add(TKDNComment *AComment);
  // Takes the comment out of the list (by identity); false when it was not listed here.
  bool Remove(TKDNComment *AComment);
  void Clear();
  // Before a document's paragraphs are freed together: every comment listed forgets the store and
  // its answer links in one pass, so that freeing them searches no list.
  void Release();
  // Gives each comment its parent (comment, parent) in the order listed, each as SetParent does
  // (a link that would close a loop is refused), of comments still listed here only. Whether a
  // link closes a loop is answered by the threads' roots as they are joined, not by a walk up
  // each thread: the cost grows with the comments and links, not with their product.
  void LinkThreads(const std::vector<std::pair<TKDNComment *, TKDNComment *>> &ALinks);
  int Count() const { return static_cast<int>(FItems.size()); }
  int IndexOf(const TKDNComment *AComment) const;
  TKDNComment *GetItems(int Index) const;
  TKDNComment *Items(int Index) const { return GetItems(Index); }
  TKDNComment *operator[](int Index) const { return GetItems(Index); }

  std::vector<TKDNComment *> FItems;
};

class TKDNBookmark : public TKDNMarkup {
 public:
  // Columns -1; not filed in AOwner (TKDNBookmarks.Add files it).
  TKDNBookmark(TKDNBookmarks *AOwner, std::unique_ptr<TKDNFieldSelection> ASelection);
  // Removes its own entry from the store.
  ~TKDNBookmark() override;

  TKDNBookmarks *Owner() const { return FOwner; }
  const String &Name() const { return FName; }
  Integer FirstCol() const { return FFirstCol; }
  void SetFirstCol(Integer AValue) { FFirstCol = AValue; }
  Integer LastCol() const { return FLastCol; }
  void SetLastCol(Integer AValue) { FLastCol = AValue; }

  // Whether a marker run owns the bookmark (it is freed with the last marker of its group);
  // otherwise the store frees it.
  bool MarkerOwned() const { return FMarkerOwned; }
  void SetMarkerOwned(bool AValue) { FMarkerOwned = AValue; }

  TKDNBookmarks *FOwner = nullptr;
  String FName;
  Integer FFirstCol = -1;  // table columns of a column bookmark, -1 otherwise
  Integer FLastCol = -1;

 private:
  bool FMarkerOwned = false;
};

// Bookmarks by name, whatever its case; a name may be listed more than once (look-ups find the
// first). The name is held by its bookmark alone: a name a file brings may be megabytes long.
class TKDNBookmarks : public TObject {
 public:
  TKDNBookmarks();
  // Frees the bookmarks still listed.
  ~TKDNBookmarks() override;

  // A bookmark on the selection, filed under the lower-cased name. Does not check for duplicates.
  TKDNBookmark *Add(const String &AName, std::unique_ptr<TKDNFieldSelection> ASelection);
  // As Add, taking the name rather than copying it.
  TKDNBookmark *Add(String &&AName, std::unique_ptr<TKDNFieldSelection> ASelection);
  TKDNBookmark *Find(StringView AName) const;
  TKDNBookmark *GetBookmarks(StringView AName) const { return Find(AName); }
  TKDNBookmark *Bookmarks(StringView AName) const { return Find(AName); }
  // Frees the named bookmark (whose entry goes with it); false when none.
  bool Delete(StringView AName);
  // Removes the first entry of that name only; the bookmark is not freed.
  void DeleteItem(StringView AText);
  // Removes the bookmark's own entry (by identity, so a duplicate name keeps its other entries);
  // false when it was not listed.
  bool Remove(TKDNBookmark *ABookmark);
  // Empties the list; the bookmarks are not freed and forget the store.
  void Clear();
  // Before a document's paragraphs are freed together: the bookmarks marker runs own forget the
  // store and leave the list in one pass, so that freeing them searches nothing; the list keeps
  // the ones it frees itself.
  void ReleaseMarked();
  // Frees the bookmarks still listed (those no marker run owns, after ReleaseMarked).
  void FreeAll();
  int Count() const { return static_cast<int>(FItems.size()); }
  TKDNBookmark *GetItems(int Index) const;
  TKDNBookmark *Items(int Index) const { return GetItems(Index); }
  // Adds each bookmark's name with the bookmark as object, in list order.
  void CopyToList(TStringList *AList) const;
  // Sets each bookmark's TempId to its index.
  void Reindex();

 private:
  int IndexOf(StringView AName) const;
  void Removed();
  std::vector<TKDNBookmark *> FItems;
  // The places in FItems by the hash of each name's case-folded form, made when a look-up needs
  // them and kept while bookmarks are only added.
  mutable std::unordered_multimap<size_t, int> FByName;
  mutable bool FByNameMade = false;
};

class TKDNPermission : public TKDNMarkup {
 public:
  // Columns -1; not listed in AOwner (TKDNPermissions.Add lists it).
  TKDNPermission(TKDNPermissions *AOwner, std::unique_ptr<TKDNFieldSelection> ASelection);
  // Leaves its store.
  ~TKDNPermission() override;

  TKDNPermissions *Owner() const { return FOwner; }
  const String &Id() const { return FId; }
  void SetId(const String &AValue) { FId = AValue; }
  const String &EditBy() const { return FEditBy; }
  void SetEditBy(const String &AValue) { FEditBy = AValue; }
  TKDNPermEditGrp EditGroup() const { return FEditGroup; }
  void SetEditGroup(TKDNPermEditGrp AValue) { FEditGroup = AValue; }
  Integer FirstCol() const { return FFirstCol; }
  void SetFirstCol(Integer AValue) { FFirstCol = AValue; }
  Integer LastCol() const { return FLastCol; }
  void SetLastCol(Integer AValue) { FLastCol = AValue; }

  TKDNPermissions *FOwner = nullptr;
  String FId;
  String FEditBy;
  TKDNPermEditGrp FEditGroup = apegNone;
  Integer FFirstCol = -1;
  Integer FLastCol = -1;
};

// The document's permission ranges in order; does not own them.
class TKDNPermissions : public TObject {
 public:
  TKDNPermissions() = default;
  // The permissions still listed forget the store.
  ~TKDNPermissions() override;

  // A permission with that id on the selection, appended. The caller owns it (its marker run).
  TKDNPermission *Add(const String &AId, std::unique_ptr<TKDNFieldSelection> ASelection);
  // Takes the permission out of the list (by identity); false when it was not listed here.
  bool Remove(TKDNPermission *APermission);
  void Clear();
  int Count() const { return static_cast<int>(FItems.size()); }
  TKDNPermission *GetItems(int Index) const;
  TKDNPermission *Items(int Index) const { return GetItems(Index); }

  std::vector<TKDNPermission *> FItems;
};

}  // namespace kdn

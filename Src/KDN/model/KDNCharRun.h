#pragma once
// Character runs: the pieces a paragraph's content is made of (plain text, tabs, breaks, pictures,
// graphics, hyperlink text, simple fields, notes, complex-field characters and zero-width markers of
// marked ranges), and the run list of one paragraph, which keeps every run's index and 1-based start
// position current.
#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/KDNUtils.h"
#include "model/KDNDocData.h"
#include "model/KDNModelStore.h"
#include "rtl/Sets.h"
#include "rtl/Types.h"

namespace kdn {

class TStream;
class TMemoryStream;
class TKDNBitmap;
class TKDNCHPX;
class TKDNPAPX;
class TKDNRevisionData;
class TKDNRevisionDataCHPX;
class TKDNRootData;
class TKDNFontData;
class TKDNFontDataDoc;
class TKDNPicture;
class TKDNGraphicObj;
class TKDNHyperlink;
class TKDNSimpleField;
class TKDNBookmark;
class TKDNPermission;
class TKDNComment;
class TKDNComplexField;
class TKDNLogPara;
class TKDNLogParaItem;
class TKDNCharRuns;
class TKDNCharRunFootnote;
class TKDNCharRunLinked;
class TKDNCharRunFldChar;
class TKDNCharRunInstrText;

enum TKDNCharRunBreakType : uint8_t;
enum TKDNPictureType : uint8_t;
enum TKDNRevisionType : uint8_t;
enum TKDNNumberingStyleType : uint8_t;

enum TKDNCharRunType : uint8_t {
  acrtText,
  acrtTab,
  acrtBreak,
  acrtGraphic,
  acrtPicture,
  acrtHyperlink,
  acrtSimpleField,
  acrtLinked,
  acrtFootnote,
  acrtFootnoteRef,
  acrtFldChar,
  acrtInstrText
};

enum TKDNCharRunLinkedType : uint8_t { acrltBookmark, acrltPermission, acrltComment, acrltComplexField, acrltRevision };
enum TKDNCharRunLinkedPos : uint8_t { acrlpSingle, acrlpFirst, acrlpMiddle, acrlpLast };
enum TKDNCharRunFldCharType : uint8_t { acrfctBegin, acrfctSeparate, acrfctEnd };
enum TKDNCharRunFlag : uint8_t { acrfReadOnly, acrfDoNotCopy };
using TKDNCharRunFlags = TSet<TKDNCharRunFlag, 8>;
enum TKDNCharRunChange : uint8_t { acrcNone, acrcDeleted };
// How SetupFontData learns whether the run's text holds a complex script: by reading it; by reading
// it and keeping the answer on the run (layout, once for the run's whole text); or from the answer
// kept by the run's last layout (painting, once a page: the same answer, without reading the text
// of a run that spans many pages again for each), reading where none is kept.
enum TKDNRunScriptLook : uint8_t { arslRead, arslReadAndKeep, arslKept };

class TKDNCharRun;
using TKDNCharRunChangeEvent = std::function<void(TKDNCharRun *ACharRun, TKDNCharRunChange AChange)>;
using TKDNCharRunIterEvent = std::function<void(TKDNCharRun *ACharRun, bool &AContinue)>;
using TKDNCharRunsNotifyEvent = std::function<void(TObject *Sender)>;

// Placeholders of the kinds that are not user text.
constexpr Char KDN_CR_TAB_CHAR = u'\t';
constexpr Char KDN_CR_BREAK_CHAR = u'\0';
constexpr Char KDN_CR_GRAPHIC_CHAR = u'\b';

// A text run; the base of every other kind. Positions count the stored text (FText), never the
// case-transformed text GetText shows.
class TKDNCharRun : public TKDNIndexObject {
 public:
  KDN_MODEL_STORED
  String FText;
  TKDNCharRuns *FParent = nullptr;
  TKDNCharRunFlags FFlags;
  std::unique_ptr<TKDNCHPX> FCHPX;
  std::unique_ptr<TKDNRevisionData> FRevision;

  // The run gets a copy of AList when it holds a property. Not added to AParent.
  explicit TKDNCharRun(TKDNCharRuns *AParent, const TKDNCHPX *AList = nullptr);
  ~TKDNCharRun() override;

  // The text as shown: upper-cased for AllCaps of the run's own properties (small capitals keep
  // the stored case, which tells the device the letters it shows smaller).
  virtual String GetText() const;
  // Stored text, flags, start position, a copy of the CHPX (styles translated into this document)
  // and a clone of the revision data; then the list renumbers.
  virtual void Assign(const TKDNCharRun *CR);
  // A new unattached run of the same kind with a copy of CHPX, text and flags.
  virtual std::unique_ptr<TKDNCharRun> Clone() const;
  // As Clone(), the text cut to the paragraph positions ACP1 up to, not including, ACP2.
  virtual std::unique_ptr<TKDNCharRun> Clone(Integer ACP1, Integer ACP2) const;
  virtual TKDNCharRunType Type_() const { return acrtText; }
  // The number of positions the run occupies: the length of the stored text.
  virtual Integer Len() const { return static_cast<Integer>(FText.size()); }

  // Text, hyperlink and simple-field runs: the stored text; line and page breaks CR LF; else empty.
  String GetPlainText() const;
  void SetText(const String &S);
  // Takes the characters over instead of copying them (a reader's fresh text).
  void SetText(String &&S);
  void SetRawText(const String &S);
  // Appends without renumbering the list.
  void Append(const String &S);
  // Deletes ACount stored characters from the 1-based text index AIndex; answers the old length -
  // AIndex + 1, or 0 when the run is protected.
  Integer DeleteChars(Integer AIndex, Integer ACount);
  // Puts S into the stored text before the character at 0-based AOffset (clamped), in place;
  // refused, like SetText, while the run is protected.
  void InsertChars(Integer AOffset, const String &S);
  String CopyText(Integer ACP1, Integer ACP2) const;
  Char CPGetChar(Integer Position) const;
  Char FirstChar() const;
  Char LastChar() const;
  Integer GetEndPos() const { return StartPos() + Len(); }
  Integer GetLastPos() const { return StartPos() + Len() - 1; }
  bool ScanCharNext(Integer &P) const;

  TKDNCHPX *AddCHPX();
  void SetCHPX(const TKDNCHPX *Value);
  void DeleteCHPX();
  // Frees a CHPX that holds no property. A CHPX that holds a format revision is kept.
  void DeleteCHPXIfEmpty();
  TKDNCHPX *GetValidCHPX() const;
  void InheritNextCHPXIfNil();
  void InheritPrevCHPXIfNil();
  // Master record, paragraph style, paragraph mark, own properties; then the complex-script values
  // where the text holds a complex script, as ALook learns it.
  void SetupFontData(TKDNFontDataDoc *AFontData, const TKDNPAPX *APAPX, TKDNRunScriptLook ALook = arslRead) const;

  // Takes ARevision (a new empty record when nil).
  void AddRevision(std::unique_ptr<TKDNRevisionData> ARevision);
  void RemoveRevision();
  bool HasEnabledRevision() const;
  bool HasAnyRevision(TKDNRevisionType AType) const;
  TKDNRevisionDataCHPX *GetRevisionCHPX() const;

  bool GetReadOnly() const { return FFlags.Contains(acrfReadOnly); }
  void SetReadOnly(bool AValue);
  bool GetDoNotCopy() const { return FFlags.Contains(acrfDoNotCopy); }
  void SetDoNotCopy(bool AValue);
  // Read-only while the document's protection is enforced.
  bool GetReadOnlyActive() const;
  void MakeDirty();

  TKDNCharRun *Next() const;
  TKDNCharRun *Prev() const;
  TKDNCharRun *First() const;
  TKDNCharRun *Last() const;

  bool IsAtom() const;
  bool IsNotAtom() const { return !IsAtom(); }
  bool CanDelete() const;
  bool IsLineBreak() const;
  bool IsPageBreak() const;
  bool IsFootnote() const;
  bool IsFootnoteRef() const;
  bool IsEndnote() const;
  bool IsEndnoteRef() const;
  bool IsComplexField() const;
  TKDNCharRunLinked *InsertLinkedBefore(TObject *AField, TKDNCharRunLinkedType AType);
  TKDNCharRunLinked *InsertLinkedAfter(TObject *AField, TKDNCharRunLinkedType AType);

  // Same kind (text or hyperlink; hyperlinks on the same link) and compatible revision data.
  bool CanCombine(const TKDNCharRun *ACR) const;
  bool CanCombine2(const TKDNCharRun *ACR) const { return CanCombine(ACR); }
  bool CanCombineLeft() const;
  bool CanCombineRight() const;
  bool CanCombineLeft(const TKDNCharRun *ACR) const;
  bool CanCombineRight(const TKDNCharRun *ACR) const;

  // Properties.
  Char CPChar(Integer Position) const { return CPGetChar(Position); }
  Integer LastPos() const { return GetLastPos(); }
  TKDNCharRuns *Parent() const { return FParent; }
  void SetParent(TKDNCharRuns *AValue) { FParent = AValue; }
  String Text() const { return GetText(); }
  String PlainText() const { return GetPlainText(); }
  const String &RawText() const { return FText; }
  // The list numbers positions when they are asked for: a run after the last change gets its
  // position then.
  inline Integer StartPos() const;
  void SetStartPos(Integer AValue) { FStartPos = AValue; }
  Integer EndPos() const { return GetEndPos(); }
  TKDNCharRunFlags Flags() const { return FFlags; }
  void SetFlags(TKDNCharRunFlags AValue) { FFlags = AValue; }
  bool ReadOnly() const { return GetReadOnly(); }
  bool ReadOnlyActive() const { return GetReadOnlyActive(); }
  TKDNCHPX *CHPX() const { return FCHPX.get(); }
  TKDNCHPX *_CHPX() const { return GetValidCHPX(); }
  bool DoNotCopy() const { return GetDoNotCopy(); }
  TKDNRevisionData *Revision() const { return FRevision.get(); }
  TKDNRevisionDataCHPX *RevisionCHPX() const { return GetRevisionCHPX(); }

 protected:
  friend class TKDNCharRuns;
  // Stores the text without the protection test and without renumbering.
  void StoreText(const String &S) {
    FText = S;
    FComplexText = -1;
  }
  // Copies CHPX, stored text and flags into a fresh run of the same kind.
  void CopyBaseTo(TKDNCharRun *ADest) const;
  TKDNRootData *RootData() const;

  // Which script the text holds (TKDNFontDataDoc::TextScript), as its last layout read it: -1
  // unknown (not laid out, or changed since).
  mutable int8_t FComplexText = -1;

 private:
  // The start position as the list keeps it (see TKDNCharRuns); in no list, the position itself.
  mutable Integer FStartPos = 1;
};

class TKDNCharRunTab : public TKDNCharRun {
 public:
  // Width of the tab as laid out, in pixels.
  double FPixelWidth = 0.0;

  explicit TKDNCharRunTab(TKDNCharRuns *AParent);
  TKDNCharRunType Type_() const override { return acrtTab; }
  double PixelWidth() const { return FPixelWidth; }
  void SetPixelWidth(double AValue) { FPixelWidth = AValue; }
};

class TKDNCharRunBreak : public TKDNCharRun {
 public:
  TKDNCharRunBreakType FBreakType;
  // The id of a marker break.
  Integer FId = 0;

  TKDNCharRunBreak(TKDNCharRuns *AParent, TKDNCharRunBreakType ABreakType);
  void Assign(const TKDNCharRun *CR) override;
  TKDNCharRunType Type_() const override { return acrtBreak; }
  TKDNCharRunBreakType BreakType() const { return FBreakType; }
  Integer Id() const { return FId; }
  void SetId(Integer AValue) { FId = AValue; }
};

// An inline or floating graphic object held in the text; the run owns it.
class TKDNCharRunGraphic : public TKDNCharRun {
 public:
  std::unique_ptr<TKDNGraphicObj> FGraphic;
  bool FFullWidth = false;

  // Takes AGraphic; the run becomes its owner.
  TKDNCharRunGraphic(TKDNCharRuns *AParent, std::unique_ptr<TKDNGraphicObj> AGraphic);
  ~TKDNCharRunGraphic() override;
  void Assign(const TKDNCharRun *CR) override;
  std::unique_ptr<TKDNCharRun> Clone() const override;
  using TKDNCharRun::Clone;
  TKDNCharRunType Type_() const override { return acrtGraphic; }
  TKDNGraphicObj *Graphic() const { return FGraphic.get(); }
  // Gives the object up without freeing it (the run then holds none).
  TKDNGraphicObj *ReleaseGraphic();
  // Takes AGraphic in place of the object held, which is freed.
  void SetGraphic(std::unique_ptr<TKDNGraphicObj> AGraphic);
  bool FullWidth() const { return FFullWidth; }
  void SetFullWidth(bool AValue) { FFullWidth = AValue; }
};

// An inline picture with the bytes it was loaded from.
class TKDNCharRunPicture : public TKDNCharRun {
 public:
  std::unique_ptr<TMemoryStream> FOrigdata;
  TKDNPictureType FOrigType;
  std::unique_ptr<TKDNBitmap> FBitmap;

  // With AStream: the bitmap decodes it from its current position and the whole stream is kept as
  // the original bytes. Without: no bytes, type unknown.
  TKDNCharRunPicture(TKDNCharRuns *AParent, TStream *AStream, TKDNPictureType APictType);
  ~TKDNCharRunPicture() override;
  // Both keep the original bytes and type, so that a copy saves as the original.
  void Assign(const TKDNCharRun *CR) override;
  std::unique_ptr<TKDNCharRun> Clone() const override;
  using TKDNCharRun::Clone;
  TKDNCharRunType Type_() const override { return acrtPicture; }
  void SavePictToFile(const String &AFilename) const;
  TMemoryStream *Origdata() const { return FOrigdata.get(); }
  TKDNPictureType OrigType() const { return FOrigType; }
  void SetOrigType(TKDNPictureType AValue) { FOrigType = AValue; }
  TKDNBitmap *Bitmap() const { return FBitmap.get(); }

 private:
  void CopyPictureFrom(const TKDNCharRunPicture *ASource);
};

// Text of a hyperlink; the link is shared and counted (the list operation that creates the run
// adds the use, the run's destruction releases it).
class TKDNCharRunHyperlink : public TKDNCharRun {
 public:
  TKDNHyperlink *FHyperlink = nullptr;
  bool FHLinkFirst = false;
  bool FHLinkLast = false;

  TKDNCharRunHyperlink(TKDNCharRuns *AParent, const TKDNCHPX *AList, TKDNHyperlink *AHyperlink);
  ~TKDNCharRunHyperlink() override;
  std::unique_ptr<TKDNCharRun> Clone() const override;
  using TKDNCharRun::Clone;
  TKDNCharRunType Type_() const override { return acrtHyperlink; }
  // Marks this run first of its stretch of hyperlink runs and the stretch's final run last.
  void TagFirstLast();
  TKDNHyperlink *Hyperlink() const { return FHyperlink; }
  // Moves this run's use to AValue.
  void SetHyperlink(TKDNHyperlink *AValue);
  bool HLinkFirst() const { return FHLinkFirst; }
  bool HLinkLast() const { return FHLinkLast; }
};

// The shown result of a simple field. The first run of a result owns the field when created so;
// the runs after it share it.
class TKDNCharRunSimpleField : public TKDNCharRun {
 public:
  // The field shown; owned through FOwnedField by the result's first run, borrowed by the others.
  TKDNSimpleField *FSimpField = nullptr;

  TKDNCharRunSimpleField(TKDNCharRuns *AParent, const TKDNCHPX *AList, TKDNSimpleField *ASimpField, bool AOwnsField);
  ~TKDNCharRunSimpleField() override;
  TKDNCharRunType Type_() const override { return acrtSimpleField; }
  // The first run after the field's result, nil at the end.
  TKDNCharRun *NextNotField() const;
  // Deletes the rest of the field's result.
  void DeleteText();
  TKDNSimpleField *SimpField() const { return FSimpField; }
  // Borrows AValue; a field this run owned stays owned until the run goes.
  void SetSimpField(TKDNSimpleField *AValue) { FSimpField = AValue; }
  bool OwnsField() const { return FOwnedField != nullptr; }

 private:
  std::unique_ptr<TKDNSimpleField> FOwnedField;
};

// The note a footnote run refers to. Its index is set through SetIndex, which keeps the referring
// run's stored number (and so the positions after it) in step when the number's length changes.
class TKDNFootnoteBaseItem : public TObject {
 public:
  TKDNCharRunFootnote *FCharRun = nullptr;
  Integer FFileId = 0;
  // How the note's number shows: roman numbers or letters; any other kind shows decimals.
  TKDNNumberingStyleType FNumStyle{};
  // The note's reference is followed by a mark of its own ("*"): it shows no number and takes none
  // from the notes' count.
  bool FCustomMark = false;

  ~TKDNFootnoteBaseItem() override = default;
  // The note's place in its list.
  Integer Index() const { return FIndex; }
  // The place among the notes that show a number (notes with a mark of their own are not counted).
  Integer ShownIndex() const { return FShownIndex; }
  void SetIndex(Integer AValue, Integer AShownIndex);
  void SetIndex(Integer AValue) { SetIndex(AValue, AValue); }
  virtual String GetPlainText() = 0;
  virtual void SetPlainText(const String &AText) = 0;
  String PlainText() { return GetPlainText(); }

 protected:
  Integer FIndex = 0;
  Integer FShownIndex = 0;
};

// A note mark (or the reference mark inside the note). It shows the note's number and occupies as
// many positions as the number has digits ("?" without a note).
class TKDNCharRunFootnote : public TKDNCharRun {
 public:
  TKDNFootnoteBaseItem *FFootnote = nullptr;
  bool FIsRef = false;
  bool FIsEndnote = false;
  // A reference whose mark is the text that follows it (a file's own symbol, "*"): the note is
  // given no number of its own and numbers no later note.
  bool FCustomMark = false;

  explicit TKDNCharRunFootnote(TKDNCharRuns *AParent);
  String GetText() const override;
  TKDNCharRunType Type_() const override { return FIsRef ? acrtFootnoteRef : acrtFootnote; }
  void MakeEndnote(bool AEndnote) { FIsEndnote = AEndnote; }
  TKDNFootnoteBaseItem *Footnote() const { return FFootnote; }
  void SetFootnote(TKDNFootnoteBaseItem *AValue);
  bool IsRef() const { return FIsRef; }
  // Brings the stored number in line with the note's index and renumbers the list when its length
  // changed.
  void UpdateNumber();
};

// A zero-width marker of a bookmark, permission, comment, complex field or move. Markers of one
// range form a group chained through FLinkedPrev / FLinkedNext; a group may span paragraphs.
class TKDNCharRunLinked : public TKDNCharRun {
 public:
  TObject *FField = nullptr;
  TKDNCharRunLinkedType FLinkedType;
  TKDNCharRunLinked *FLinkedPrev = nullptr;
  TKDNCharRunLinked *FLinkedNext = nullptr;
  // FField's owner when this marker owns it (FOwnsField is then set); otherwise FField is borrowed.
  std::unique_ptr<TObject> FOwnedField;
  bool FOwnsField = false;

  // Owns AField exactly when it is given.
  TKDNCharRunLinked(TKDNCharRuns *AParent, const TKDNCHPX *ACHPX, TObject *AField, TKDNCharRunLinkedType AType);
  // Unlinks the marker from its group; a field this marker owned passes, with its ownership, to the
  // next marker of the group, and is freed with the last owner.
  ~TKDNCharRunLinked() override;
  // The base copy; the marker holding a complex field gets its own copy of the field (no selection,
  // filed in no store), so a copied field stays a field.
  void Assign(const TKDNCharRun *CR) override;
  TKDNCharRunType Type_() const override { return acrtLinked; }

  TKDNCharRunLinkedPos Position() const;
  TKDNCharRunLinked *GetFirst() const;
  TKDNCharRunLinked *GetLast() const;
  TKDNCharRunLinked *GetTextCR() const { return GetLast(); }
  Integer LinkSpan() const;
  TKDNCharRunLinked *AddNext(const TKDNCHPX *ACHPX, TKDNCharRuns *ARuns);
  TKDNCharRunLinked *AddNext(const TKDNCHPX *ACHPX, TKDNCharRuns *ARuns, TObject *APara);
  TKDNCharRunLinked *InsertNext(TKDNCharRuns *ARuns, Integer AIndex);
  TKDNCharRunLinked *InsertNext(TKDNCharRuns *ARuns, Integer AIndex, TObject *APara);
  TKDNBookmark *AsBookmark() const;
  TKDNPermission *AsPermission() const;
  TKDNComment *AsComment() const;
  TKDNComplexField *AsComplex() const;
  TKDNLogPara *AsPara() const;
  // The CHPX of the first text run between the group's first and last marker in this list.
  TKDNCHPX *TextCHPX() const;

  TObject *Field() const { return FField; }
  void SetField(TObject *AValue) { FField = AValue; }
  TKDNCharRunLinkedType LinkedType() const { return FLinkedType; }
  TKDNCharRunLinked *LinkedPrev() const { return FLinkedPrev; }
  void SetLinkedPrev(TKDNCharRunLinked *AValue) { FLinkedPrev = AValue; }
  TKDNCharRunLinked *LinkedNext() const { return FLinkedNext; }
  void SetLinkedNext(TKDNCharRunLinked *AValue) { FLinkedNext = AValue; }
  bool OwnsField() const { return FOwnsField; }

 private:
  TKDNCharRunLinked *ChainNew(TKDNCharRunLinked *ANew);
};

class TKDNCharRunFldChar : public TKDNCharRun {
 public:
  TKDNCharRunFldCharType FFldCharType;

  TKDNCharRunFldChar(TKDNCharRuns *AParent, TKDNCharRunFldCharType AFldCharType);
  TKDNCharRunType Type_() const override { return acrtFldChar; }
  TKDNCharRunFldCharType FldCharType() const { return FFldCharType; }
};

class TKDNCharRunInstrText : public TKDNCharRun {
 public:
  String FInstrText;
  // A bookmark name the instruction refers to.
  String FInstrId;

  explicit TKDNCharRunInstrText(TKDNCharRuns *AParent);
  TKDNCharRunType Type_() const override { return acrtInstrText; }
  const String &InstrText() const { return FInstrText; }
  void SetInstrText(const String &AValue) { FInstrText = AValue; }
  const String &InstrId() const { return FInstrId; }
};

// The runs of one paragraph. Owns them; run i has index i and start position 1 + the stored
// lengths of the runs before it. Indexes follow from the runs' places, and a single edit moves
// the positions after it at once without touching those runs, so that typing or putting a run in
// costs the same in a paragraph of ten runs and of ten thousand; what a batch changes is numbered
// when next asked for.
class TKDNCharRuns : public TKDNIndexObjectList {
 public:
  KDN_MODEL_STORED
  TKDNRootData *FRootData;
  // Called with the run before a linked run is deleted; taken from the root data.
  TKDNSharedNotifyEvent FDeleteCREvent;

  explicit TKDNCharRuns(TKDNRootData *ARootData);
  ~TKDNCharRuns() override;

  TKDNCharRun *GetItems(int AIndex) const { return static_cast<TKDNCharRun *>(TKDNIndexObjectList::GetItems(AIndex)); }
  TKDNCharRun *Items(int AIndex) const { return GetItems(AIndex); }
  TKDNCharRun *operator[](int AIndex) const { return GetItems(AIndex); }

  // Run Index changed its length: the start positions after it move (told, numbered when asked).
  void Sync(Integer Index);
  // Refused silently for a protected run; a linked run is announced to OnDeleteCR first.
  void Delete(Integer AIndex);
  // Takes the run out and hands it over.
  [[nodiscard]] std::unique_ptr<TKDNCharRun> Detach(Integer AIndex);
  // Moves the runs from ASourceIndex to the end, in order, to the end of ADest.
  void Move(Integer ASourceIndex, TKDNCharRuns *ADest);
  TKDNCharRun *Add(std::unique_ptr<TKDNCharRun> ACR);
  // Takes over every run of ACRs, which is left empty.
  void Add(TKDNCharRuns *ACRs);
  TKDNCharRun *Insert(Integer AIndex, std::unique_ptr<TKDNCharRun> ACR);
  void Assign(const TKDNCharRuns *ARuns);
  void Append(const TKDNCharRuns *CRS);
  // An unattached run of ACR's kind for this list, without CHPX or text of its own.
  std::unique_ptr<TKDNCharRun> CreateSame(const TKDNCharRun *ACR);

  TKDNCharRun *Add();
  TKDNCharRun *Insert(Integer AIndex);
  TKDNCharRun *Add(const TKDNCHPX *List);
  TKDNCharRun *Insert(Integer AIndex, const TKDNCHPX *AList);
  TKDNCharRunTab *AddTab();
  TKDNCharRunTab *InsertTab(Integer AIndex);
  TKDNCharRunBreak *AddBreak(TKDNCharRunBreakType ABreakType);
  TKDNCharRunBreak *InsertBreak(TKDNCharRunBreakType ABreakType, Integer AIndex);
  TKDNCharRunBreak *AddMarker(Integer AId);
  TKDNCharRunBreak *InsertMarker(Integer AId, Integer AIndex);
  TKDNCharRunFootnote *AddFootnote();
  TKDNCharRunFootnote *AddFootnoteRef();
  TKDNCharRunFootnote *AddEndnote();
  TKDNCharRunFootnote *AddEndnoteRef();
  TKDNCharRunFootnote *InsertFootnote(Integer AIndex);
  TKDNCharRunFootnote *InsertFootnoteRef(Integer AIndex);
  TKDNCharRunFootnote *InsertEndnote(Integer AIndex);
  TKDNCharRunFootnote *InsertEndnoteRef(Integer AIndex);
  TKDNCharRunGraphic *AddGraphic(std::unique_ptr<TKDNGraphicObj> AGraphic);
  TKDNCharRunGraphic *InsertGraphic(std::unique_ptr<TKDNGraphicObj> AGraphic, Integer AIndex);
  // A new floating picture object on the shared picture.
  TKDNCharRunGraphic *AddGraphic(TKDNPicture *APicture);
  TKDNCharRunGraphic *InsertGraphic(TKDNPicture *APicture, Integer AIndex);
  TKDNCharRunPicture *AddPicture(TStream *AStream, TKDNPictureType APictType);
  TKDNCharRunPicture *InsertPicture(TStream *AStream, TKDNPictureType APictType, Integer AIndex);
  TKDNCharRunPicture *AddPicture(const String &AFilename);
  TKDNCharRunPicture *InsertPicture(const String &AFilename, Integer AIndex);
  // One more use of the hyperlink.
  TKDNCharRunHyperlink *AddHyperlink(const TKDNCHPX *ACHPX, TKDNHyperlink *AHyperlink);
  TKDNCharRunHyperlink *InsertHyperlink(const TKDNCHPX *ACHPX, TKDNHyperlink *AHyperlink, Integer AIndex);
  TKDNCharRunSimpleField *AddSimpleField(const TKDNCHPX *ACHPX, TKDNSimpleField *ASimpField, bool AOwnsField);
  TKDNCharRunSimpleField *InsertSimpleField(const TKDNCHPX *ACHPX, TKDNSimpleField *ASimpField, bool AOwnsField,
                                            Integer AIndex);
  // The marker owns AField when given.
  TKDNCharRunLinked *AddLinked(const TKDNCHPX *ACHPX, TObject *AField, TKDNCharRunLinkedType AType);
  TKDNCharRunLinked *InsertLinked(TObject *AField, Integer AIndex, TKDNCharRunLinkedType AType);
  // A move marker whose field is the paragraph (not owned).
  TKDNCharRunLinked *AddLinked(const TKDNCHPX *ACHPX, TKDNLogParaItem *APara);
  TKDNCharRunLinked *InsertLinked(TKDNLogParaItem *APara, Integer AIndex);

  // Begin, instruction " ACode ", separator, result text, end; answers the begin character.
  TKDNCharRunFldChar *AddComplexField(const String &AText, const String &ACode);
  TKDNCharRunFldChar *BeginTOC(const String &AText, const String &ACode);
  TKDNCharRunFldChar *EndTOC();
  TKDNCharRunFldChar *AddTOCItem(const String &AText);

  // Every run gets its own clone of ARevision.
  void AddRevision(const TKDNRevisionData *ARevision);
  void ClearMisspelled();
  TKDNCharRunHyperlink *MakeHyperlink(TKDNHyperlink *AHyperlink, Integer AIndex);
  void _DeleteLinked(Integer AIndex);
  void DeleteLinkedAndContent(Integer AIndex);
  void SnatchGraphic(TKDNGraphicObj *AGraphic);

  // Leaves ACR with its stored characters before ACP and answers a clone with the rest (not added).
  std::unique_ptr<TKDNCharRun> Split(TKDNCharRun *ACR, Integer ACP);
  TKDNCharRun *SplitAndInsert(TKDNCharRun *ACR, Integer ACP);
  void SplitAllAtChar(Char AChar);
  void Combine(Integer AI1, Integer AI2);
  void Combine2(Integer AI1, Integer AI2);
  void Combine();
  void Combine2();
  void Combine(TKDNCharRun *CR1, TKDNCharRun *CR2);
  static bool IsEqualCHPX(const TKDNCharRun *CR1, const TKDNCharRun *CR2);
  bool IsSplitWordNext(const TKDNCharRun *CR) const;
  bool IsSplitWordPrev(const TKDNCharRun *CR) const;
  // Positions taken by user text and placeholders (markers and field codes excluded).
  Integer TextLength() const;

  TKDNCharRun *First() const;
  TKDNCharRun *Last() const;
  TKDNCharRun *Next(const TKDNCharRun *CR) const;
  TKDNCharRun *Prev(const TKDNCharRun *CR) const;
  Integer EndOfParaPos() const;
  TKDNCharRun *FindAbsolute(Integer CP, bool AReturnExact) const;
  TKDNCharRun *FindRelative(Integer CP) const;
  bool NextChar(TKDNCharRun *&CR, Integer &P, Char &C) const;
  bool PrevChar(TKDNCharRun *&CR, Integer &P, Char &C) const;
  TKDNCharRun *SkipSpaces(Integer &P, TKDNCharRun *CR) const;
  TKDNCharRun *FindBeginningOfWord(Integer &P, TKDNCharRun *CR) const;
  TKDNCharRun *FindEndOfWord(Integer &P, TKDNCharRun *CR) const;
  TKDNCharRunFootnote *FindFootnoteEndnote(bool AEndnote) const;
  TKDNCharRunInstrText *FindInstrText(const String &AInstr) const;
  TKDNCharRunBreak *FindMarker(Integer AId) const;

  // Properties.
  TKDNRootData *RootData() const { return FRootData; }
  TKDNCharRunsNotifyEvent OnDeleteCR() const { return FDeleteCREvent.Get(); }
  void SetOnDeleteCR(TKDNCharRunsNotifyEvent AValue) { FDeleteCREvent = std::move(AValue); }
  // Called by a run's MakeDirty: the owning paragraph's handler unless one was set here.
  TKDNCharRunsNotifyEvent OnDirtyCR() const;
  void SetOnDirtyCR(TKDNCharRunsNotifyEvent AValue);
  // Called when a run is freed: the owning paragraph's handler unless one was set here.
  TKDNCharRunChangeEvent OnChange() const;
  void SetOnChange(TKDNCharRunChangeEvent AValue);
  // The paragraph told of dirty and freed runs (nil: none); a handler set above goes before it.
  TKDNLogPara *OwnerPara() const { return FOwnerPara; }
  void SetOwnerPara(TKDNLogPara *AValue) { FOwnerPara = AValue; }
  // Drops every handler and the owning paragraph.
  void ClearEvents();

 protected:
  friend class TKDNCharRun;
  void ReindexFrom(int AFrom) override;
  void Notify(TKDNIndexObject *AObject, TKDNListNotification AAction, int AIndex) override;
  void OrderChanged(int AIndex) override;
  void FireDirty(TKDNCharRun *ACR);
  void FireChange(TKDNCharRun *ACR, TKDNCharRunChange AChange);

 private:
  // Handlers set through SetOnDirtyCR / SetOnChange, apart because almost no list has one; a set
  // handler (also an empty one) replaces the owning paragraph's.
  struct TEvents {
    TKDNCharRunsNotifyEvent Dirty;
    TKDNCharRunChangeEvent Change;
    bool DirtySet = false;
    bool ChangeSet = false;
  };
  TKDNLogPara *FOwnerPara = nullptr;
  std::unique_ptr<TEvents> FEvents;
  // Adds (AIndex < 0) or inserts the run; answers it.
  template <class T>
  T *Put(std::unique_ptr<T> ACR, Integer AIndex);
  std::unique_ptr<TKDNCharRun> SplitOff(TKDNCharRun *ACR, Integer ACP);
  bool MergeNext(Integer AIndex);
  std::unique_ptr<TKDNCharRun> CreateSameGraphic(const TKDNCharRun *ACR);
  // Start positions, in three stretches: runs before FExact hold theirs; runs from FExact up to
  // FKnown hold theirs less FShift, so that a single edit moves every later position by changing
  // FShift alone; runs from FKnown on are numbered when asked for. An edit moves the border
  // between the first two stretches to itself, which costs the distance from the last edit.
  friend Integer TKDNCharRun::StartPos() const;
  // Numbers up to ACR at AIndex; a run that does not stand there keeps what it holds.
  Integer PositionOf(const TKDNCharRun *ACR, int AIndex) const;
  // The start of run AIndex, which must be before FKnown.
  Integer KnownStart(int AIndex) const;
  // The end of run AIndex - 1 (1 for the first run); that run must be before FKnown.
  Integer EndBefore(int AIndex) const;
  // Moves the border between held and shifted positions to AIndex (at most FKnown).
  void MoveExact(int AIndex) const;
  // Every position from AIndex on is to be numbered again.
  void Stale(int AIndex) const;
  mutable int FExact = 0;
  mutable int FKnown = 0;
  mutable Integer FShift = 0;
};

inline Integer TKDNCharRun::StartPos() const {
  if (!FParent) return FStartPos;
  const Integer i = Index();
  return i >= 0 && i >= FParent->FExact ? FParent->PositionOf(this, i) : FStartPos;
}

// The next "_Toc%.8d" bookmark name of a table-of-contents entry (process-wide counter).
String KDNNextTOCBookmarkName();

// Whether the run stands for an equation: its kept XML (kdciKeptXml) holds one after
// KDNKeptEquationMark, and its text is the equation's. Such a run is whole: it merges with no other.
bool KDNIsEquation(const TKDNCharRun *ARun);

}  // namespace kdn

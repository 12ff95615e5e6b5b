#pragma once
// The RTF reader's parser: the tokenizer and group stack, the character path into runs, the
// property keywords, tables, and the destinations (font and colour tables, stylesheet, fields,
// bookmarks, annotations, pictures, notes, headers and footers).
#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "formats/KDNReadRTF.h"
#include "formats/KDNReadRTFKeywords.h"
#include "foundation/KDNMemoryBudget.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "rtl/Streams.h"

namespace kdn {

class TKDNLogPara;
class TKDNLogParas;
class TKDNParaFrame;
class TKDNGraphicRotate;
class TKDNTable;
class TKDNTableRow;
class TKDNTableCell;
class TKDNHyperlink;
class TKDNSimpleField;
class TKDNComplexField;
class TKDNCharRunLinked;
class TKDNComment;
class TKDNBookmark;
class TKDNPermission;
class TKDNStyle;
class TKDNPicture;
class TKDNFootnoteItem;
class TKDNCharRunFootnote;

enum TRtfRDS : uint8_t { rdsNorm, rdsSkip };
enum TRtfRIS : uint8_t { risNorm, risBin, risHex };

class TRtfReader;

// Bytes of a code page to UTF-16; the lead byte of a double-byte code page waits for its trail.
// The byte tables of the code pages met are kept, so that text switching between fonts of
// different character sets does not build them again.
class TRtfDecoder {
 public:
  TRtfDecoder();
  ~TRtfDecoder();
  TRtfDecoder(const TRtfDecoder &) = delete;
  TRtfDecoder &operator=(const TRtfDecoder &) = delete;
  void SetCodePage(Cardinal ACodePage);
  Cardinal CodePage() const { return FCodePage; }
  // Appends what the byte completes to AOut.
  void Feed(uint8_t AByte, String &AOut);
  bool Pending() const { return FLead >= 0; }
  // Forgets a lead byte whose trail did not come.
  void Reset() { FLead = -1; }

 private:
  struct TTables {
    std::array<Char, 256> Chars{};
    std::array<bool, 256> IsLead{};
  };
  Cardinal FCodePage = 0;
  const TTables *FTables = nullptr;
  std::unordered_map<Cardinal, std::unique_ptr<TTables>> FCache;
  int FLead = -1;
};

// A group whose characters and keywords are not (or not only) document text.
class TRtfDestination {
 public:
  TRtfDestination(TRtfReader *AReader, TRtfIDEST AType, TRtfDestination *AParent = nullptr)
      : FType(AType), FReader(AReader), FParentDest(AParent) {}
  virtual ~TRtfDestination() = default;
  TRtfDestination(const TRtfDestination &) = delete;
  TRtfDestination &operator=(const TRtfDestination &) = delete;

  // Characters and keywords go to the document rather than to the destination.
  virtual bool HasDocText() const { return false; }
  virtual void ChangeType(TRtfIDEST ANewType) { FType = ANewType; }
  virtual void BeginDest() { FGroupLevel = 0; }
  // The destination's own group ended.
  virtual void EndDest() {
    if (FParentDest) FParentDest->ChildEndDest(this);
    FGroupLevel = 0;
  }
  virtual void ChildEndDest(TRtfDestination *) {}
  // A byte of text (or of data in raw input).
  virtual void ParseChar(TRtfRIS ARIS, uint8_t AByte);
  // A character given by its code (\u, typographic symbols).
  virtual void ParseUnicode(Char AChar) {
    TextRoom();
    FText.push_back(AChar);
  }
  virtual void BeginGroup() { ++FGroupLevel; }
  virtual void EndGroup() { --FGroupLevel; }
  virtual void ApplyKeyword(TRtfIPROP, int32_t) {}
  // A ';' that ends an entry.
  virtual void EndComposedValue() {}
  // Takes the next ACount bytes as raw data (\bin); false when the destination has no use for them.
  virtual bool TakesRaw() const { return false; }
  virtual void WriteRaw(const uint8_t *, size_t) {}
  // A \'00 is a byte of the destination's data (elsewhere it is dropped).
  virtual bool WantsNul() const { return false; }

  TRtfIDEST FType;
  TRtfReader *FReader;
  TRtfDestination *FParentDest;
  int FGroupLevel = 0;
  String FText;
  // Said before the text grows: a destination's text (a bookmark's name, a link's target) may be
  // hundreds of megabytes, and each doubling asks the load's budget for it and the copies the model
  // makes of it.
  void TextRoom() {
    if (FText.size() == FText.capacity() && FText.size() >= (size_t{1} << 19))
      KDNBudgetReserveLarge(static_cast<int64_t>(FText.size()) * 12);
  }
};

class TRtfDestColorTable : public TRtfDestination {
 public:
  using TRtfDestination::TRtfDestination;
  void ApplyKeyword(TRtfIPROP AProp, int32_t AValue) override;
  void EndComposedValue() override;
  // The entry at AIndex, ADefault outside the table.
  uint32_t Color(int32_t AIndex, uint32_t ADefault) const;

  std::vector<uint32_t> FColorTable;
  uint8_t FR = 0, FG = 0, FB = 0;
};

class TRtfDestFontTable : public TRtfDestination {
 public:
  using TRtfDestination::TRtfDestination;
  void ParseChar(TRtfRIS ARIS, uint8_t AByte) override;
  void ParseUnicode(Char AChar) override;
  void ApplyKeyword(TRtfIPROP AProp, int32_t AValue) override;
  void EndComposedValue() override { FCurrFont = nullptr; }
  void EndGroup() override;
  // The kinds of face the table names reach the font lookup, for fonts that are not installed.
  void EndDest() override;
  // The name of font AId, "Arial" for a font the table does not hold.
  String GetFont(int32_t AId) const;
  // The code page font AId's character set names for its text; 0 when it names none.
  Cardinal CodePage(int32_t AId) const;

  std::unordered_map<int32_t, String> FFonts;
  std::unordered_map<int32_t, Cardinal> FCodePages;
  std::unordered_map<int32_t, int32_t> FKinds;  // \froman 1, \fswiss 2, \fmodern 3, others 0
  std::unordered_set<int32_t> FCjk;             // fonts of an East Asian character set
  String *FCurrFont = nullptr;
  int32_t FCurrId = 0;
  // A font's name is in its own character set.
  TRtfDecoder FDecoder;
};

// A style entry of the stylesheet: its number and the properties its own keywords give.
class TRtfStyle {
 public:
  TRtfStyle(TRtfReader *AReader, TRtfIPROP AKind, int32_t AId);
  // Files the entry in the document's style sheet under its name; the model's style, nil for an
  // entry that makes none.
  TKDNStyle *Save(const String &AName);
  // Whether the entry's properties went into the style (a style the document had keeps its own
  // when only a part of a document is read).
  bool FTaken = false;

  TRtfReader *FReader;
  TRtfIPROP FKind;  // ipropStyle, ipropCharStyle, ipropTableStyle or ipropSectStyle
  int32_t FId;
  int32_t FBasedOn = -1, FNext = -1;  // style numbers; -1 none
  // The list and level the entry names (\ls, \ilvl; bit 1 and bit 2 of FListGiven say which came).
  int32_t FLs = 0, FIlvl = 0;
  int FListGiven = 0;
  std::unique_ptr<TKDNCHPX> FCHPX;
  std::unique_ptr<TKDNPAPX> FPAPX;
};

class TRtfDestStylesheet : public TRtfDestination {
 public:
  using TRtfDestination::TRtfDestination;
  void ParseChar(TRtfRIS ARIS, uint8_t AByte) override;
  void BeginGroup() override;
  void EndGroup() override;
  void ApplyKeyword(TRtfIPROP AProp, int32_t AValue) override;
  // Links the styles to their bases and next styles, which may come later in the sheet.
  void EndDest() override;

  std::unique_ptr<TRtfStyle> FCurrStyle;
  struct TLinks {
    TKDNStyle *Style;
    int32_t BasedOn, Next;
  };
  std::vector<TLinks> FLinks;
};

// What the reader does with the text of a field result, saved while a field is read.
struct TRtfFieldState {
  TKDNCharRunType RunType = acrtText;
  TKDNHyperlink *Hyperlink = nullptr;
  TKDNSimpleField *Field = nullptr;
  // The field while no run owns it yet; the first result run takes it.
  std::unique_ptr<TKDNSimpleField> *FieldOwner = nullptr;
};

// What a form field's data group (\formfield) gives.
struct TRtfFormData {
  int32_t Res = -1, DefRes = -1;  // -1 none given
  int32_t TypeTxt = 0, MaxLen = 0, Hps = 0;
  bool Prot = false, Recalc = false, ExactSize = false;
  // Name, default text, format, help, status, entry and exit macros.
  std::array<String, 7> Texts;
  std::vector<String> Entries;
};

class TRtfDestFormField : public TRtfDestination {
 public:
  using TRtfDestination::TRtfDestination;
  void ParseChar(TRtfRIS ARIS, uint8_t AByte) override;
  void ParseUnicode(Char AChar) override;
  void ApplyKeyword(TRtfIPROP AProp, int32_t AValue) override;
  void EndGroup() override;

  TRtfFormData FData;
  String *FTextTo = nullptr;  // the text group being read
  int FTextGroup = -1;
};

class TRtfDestField : public TRtfDestination {
 public:
  // Where the field stands: in the text; inside another field's instruction, which keeps it; or
  // inside a destination whose text is one value (a comment's), which takes its result as text.
  enum TPlace : uint8_t { fpText, fpInstruction, fpValue };
  TRtfDestField(TRtfReader *AReader, TRtfIDEST AType, TRtfDestination *AParent = nullptr, TPlace APlace = fpText);
  ~TRtfDestField() override;
  bool HasDocText() const override { return FType == idestFieldResult && FPlace == fpText; }
  void ChangeType(TRtfIDEST ANewType) override;
  void EndDest() override;
  void ChildEndDest(TRtfDestination *AChild) override;
  void ParseChar(TRtfRIS ARIS, uint8_t AByte) override;
  void ParseUnicode(Char AChar) override;
  void ApplyKeyword(TRtfIPROP AProp, int32_t AValue) override;
  // The groups of a result that is a value's text are that value's groups (they end its looks).
  void BeginGroup() override;
  void EndGroup() override;
  int FValueGroups = 0;
  // Reads the collected instruction into a hyperlink, a field whose result layout makes, a form
  // field or a field that keeps its instruction and shows its result (markers around the result).
  void ReadInstruction(bool AHasResult);

  // In an instruction, a field inside it stands between these two characters (the instruction's
  // own, then its result is left out: the outer field computes it again).
  static constexpr Char KInnerBegin = 0x13, KInnerEnd = 0x15;
  TPlace FPlace = fpText;
  bool FInstrDone = false;
  // The field's result is locked (\fldlock).
  bool FLocked = false;
  // A field holding fields in its instruction: field characters and instruction runs around its
  // result, as the model holds such a field.
  bool FRaw = false;
  std::unique_ptr<TKDNSimpleField> FField;
  TRtfFieldState FSaved;
  // A field kept with its instruction: its markers before the result; nil until made.
  TKDNComplexField *FComplex = nullptr;
  TKDNCharRunLinked *FBegin = nullptr, *FSeparator = nullptr;
  // A form field: its kind (FORMTEXT 0, FORMCHECKBOX 1, FORMDROPDOWN 2; -1 none), its data, and
  // where its result starts.
  int FFormKind = -1;
  std::unique_ptr<TRtfFormData> FForm;
  // The letters of the instruction's first word (a form field's looks where its result gives none:
  // a check box is as large as its field's code).
  std::unique_ptr<TKDNCHPX> FInstrProps;
  bool FInstrSeen = false;
  // The letters the instruction's words give until its first word (its groups' keywords reach the
  // field, not the document's letters).
  std::unique_ptr<TKDNCHPX> FInstrLetters;
  void NoteInstrProps(bool ABlank);
  TKDNLogPara *FResultPara = nullptr;
  int FResultFirst = 0;

 private:
  void BeginComplex(const String &AInstr, bool AHasResult);
  void EndComplex();
  void EndForm();
  void BeginRaw(const String &AInstr, bool AHasResult);
  void EndRaw();
};

// A table-of-contents or index entry (\tc, \xe): a field without a result, of its text and
// switches. Its text may hold bookmarks, which stand before it.
class TRtfDestEntry : public TRtfDestination {
 public:
  using TRtfDestination::TRtfDestination;
  void ApplyKeyword(TRtfIPROP AProp, int32_t AValue) override;
  void ChildEndDest(TRtfDestination *AChild) override;
  void EndDest() override;

  int32_t FKind = 0, FLevel = 0;
  bool FNoPage = false, FBold = false, FItalic = false;
  String FSee, FRange;                // an index entry's own text (\txe) and page range (\rxe)
  std::vector<String> FBookmarkEnds;  // bookmarks that end in the entry, ended after its field
};

// The document's information (\info): each entry a text or a time of the document's properties.
class TRtfDestInfoEntry : public TRtfDestination {
 public:
  using TRtfDestination::TRtfDestination;
  void ApplyKeyword(TRtfIPROP AProp, int32_t AValue) override;
  void EndDest() override;

  std::array<int32_t, 6> FTime{0, 0, 0, 0, 0, 0};  // year, month, day, hour, minute, second
};

class TRtfDestBookmark : public TRtfDestination {
 public:
  using TRtfDestination::TRtfDestination;
  void ApplyKeyword(TRtfIPROP AProp, int32_t AValue) override;
  void EndDest() override;

  int32_t FColFirst = -1;
  int32_t FColLast = -1;
};

// \atrfstart and \atrfend: the ends of an annotation's range, by id.
class TRtfDestAnnRange : public TRtfDestination {
 public:
  using TRtfDestination::TRtfDestination;
  void EndDest() override;
};

// The text of an annotation; its \atnref child names the range it belongs to.
class TRtfDestComment : public TRtfDestination {
 public:
  using TRtfDestination::TRtfDestination;
  void ApplyKeyword(TRtfIPROP AProp, int32_t AValue) override;
  void ChildEndDest(TRtfDestination *AChild) override;
  void EndDest() override;
  void BeginGroup() override;
  void EndGroup() override;
  void ParseChar(TRtfRIS ARIS, uint8_t AByte) override;
  void ParseUnicode(Char AChar) override;

  String FRef;
  bool FHasRef = false;
  double FDate = 0;  // \atndate
  // The look of the text: bold, italic and its colour's index (0 the text's own); each group's
  // look outside it; from where in the text each look holds.
  struct TLook {
    bool Bold = false, Italic = false;
    int32_t Color = 0;
    bool operator==(const TLook &) const = default;
  };
  TLook FLook;
  std::vector<TLook> FOuterLooks;
  std::vector<std::pair<size_t, TLook>> FLooks;
  // Where each group opened in the text (a field's result starts there).
  std::vector<size_t> FGroupStarts;
  // The fields and links of the text, each at its place in the text: a field's instruction stands
  // at its start, its result runs to its end; a link holds the text from its start to its end.
  struct TMark {
    enum TKind : uint8_t { mkFieldBegin, mkFieldSeparate, mkFieldEnd, mkLinkBegin, mkLinkEnd } Kind;
    size_t At;
    String Text;      // a field's instruction; a link's address (empty: a place of this document)
    String Location;  // the bookmark a link goes to
  };
  std::vector<TMark> FMarks;

 private:
  void MarkLook();
  // A field of the text ended: its instruction, whether it had a result, where that result began.
  void EndField(const String &AInstr, bool AHasResult, size_t AFrom);
  // The text's paragraphs with their looks, fields and links, as a package holds a comment's
  // (empty when all of it is plain text): a DOCX save gives them back while the comment's lines
  // are still these. The addresses its links go to become relationships of ARelated.
  std::string KeptXml(const String &AText, size_t AFrom, TKDNKeptDrawing &ARelated) const;
};

// The look before a tracked formatting change ({\*\oldcprops}, {\*\oldpprops}): its words
// describe that look whole, which the text of the group around it keeps for a reject.
class TRtfDestOldProps : public TRtfDestination {
 public:
  TRtfDestOldProps(TRtfReader *AReader, TRtfIDEST AType);
  void ApplyKeyword(TRtfIPROP AProp, int32_t AValue) override;
  void EndDest() override;

  std::unique_ptr<TKDNCHPX> FCHPX;
  std::unique_ptr<TKDNPAPX> FPAPX;
};

// A group whose text is one value (generator, annotation author, initials, id, date).
class TRtfDestStringParam : public TRtfDestination {
 public:
  using TRtfDestination::TRtfDestination;
  void EndDest() override;
};

// \revtbl: the authors of tracked changes, each entry ended by ';'.
class TRtfDestRevTbl : public TRtfDestination {
 public:
  using TRtfDestination::TRtfDestination;
  void BeginDest() override;
  void EndComposedValue() override;
};

// \background: the page's colour, the fill colour of the shape it holds; nothing of it is text.
class TRtfDestBackground : public TRtfDestination {
 public:
  using TRtfDestination::TRtfDestination;
  void ApplyKeyword(TRtfIPROP AProp, int32_t AValue) override;
  void EndGroup() override;
  void EndDest() override;

  enum { fpNone, fpName, fpValue } FPart = fpNone;
  int FPartLevel = 0;
  String FName, FFill;
};

// \protusertbl: the users and groups that editing permission ranges name, each entry ended by ';'
// or by its group.
class TRtfDestProtUsers : public TRtfDestination {
 public:
  using TRtfDestination::TRtfDestination;
  void BeginDest() override;
  void EndComposedValue() override;
  void EndGroup() override;
};

// \pn: the older numbering of the paragraphs that follow; nothing inside reaches the text.
class TRtfDestListText : public TRtfDestination {
 public:
  using TRtfDestination::TRtfDestination;
  void ParseChar(TRtfRIS ARIS, uint8_t AByte) override;
  void ParseUnicode(Char AChar) override;
  void ApplyKeyword(TRtfIPROP AProp, int32_t AValue) override;
  void EndGroup() override;
  void EndDest() override;

  int32_t FLevel = 1;  // 1 to 9; 0 continues an item without a number
  bool FBullet = false;
  TKDNNumberingStyleType FStyle = anstDecimal;
  int32_t FStart = 1;
  String FBefore, FAfter;
  String *FTextTo = nullptr;  // the text group being read
  int FTextGroup = -1;
  bool FHasList = false;  // a list number (\ls) in the group: the list tables decide
};

// One level of a list of the list table.
struct TRtfListLevelDef {
  int32_t Nfc = 0;
  int32_t Start = 1;
  int32_t Jc = 0;
  int32_t Follow = 0;
  // As written: the length, then the characters, a level's number as its index (0 to 8).
  String Text;
  // The level's paragraph and character words, for the label and the item's indents.
  std::vector<std::pair<TRtfIPROP, int32_t>> Words;
};

struct TRtfListDef {
  std::vector<TRtfListLevelDef> Levels;
  TKDNNumberingsList *Model = nullptr;  // made when a paragraph first refers to the list
};

// An entry of the override table: the number paragraphs use (\ls) for a list, with new starts.
struct TRtfListOverride {
  static constexpr int32_t KNoStart = INT32_MIN;
  int32_t ListId = 0;
  std::array<int32_t, 9> Start{KNoStart, KNoStart, KNoStart, KNoStart, KNoStart,
                               KNoStart, KNoStart, KNoStart, KNoStart};
  // Levels the override shows in a format of its own (a \\listlevel in its \\lfolevel), counted
  // with the list's.
  std::array<std::optional<TRtfListLevelDef>, 9> Formats;
  TKDNNumberingsList *Model = nullptr;
};

// \listtable and \listoverridetable.
class TRtfDestLists : public TRtfDestination {
 public:
  using TRtfDestination::TRtfDestination;
  void ParseChar(TRtfRIS ARIS, uint8_t AByte) override;
  void ParseUnicode(Char AChar) override;
  void ApplyKeyword(TRtfIPROP AProp, int32_t AValue) override;
  void EndGroup() override;
  void EndComposedValue() override { FTextGroup = -1; }
  bool WantsNul() const override { return true; }
  // Paragraph styles name lists by these tables' numbers.
  void EndDest() override;

 private:
  int FListGroup = -1, FLevelGroup = -1, FTextGroup = -1, FOverrideGroup = -1, FLfoGroup = -1;
  int32_t FListId = 0;
  TRtfListDef FList;
  TRtfListLevelDef FLevel;
  int32_t FLs = 0;
  int FLfo = 0;
  TRtfListOverride FOverride;
};

class TRtfDestPict : public TRtfDestination {
 public:
  using TRtfDestination::TRtfDestination;
  // The picture made when the group ended, with its size in points; a picture with a parent (a
  // shape's) is the parent's to place, any other is a graphic run in the text.
  TKDNPicture *FPicture = nullptr;
  double FShownWidth = 0, FShownHeight = 0;
  void ParseChar(TRtfRIS ARIS, uint8_t AByte) override;
  void ParseUnicode(Char) override {}
  void ApplyKeyword(TRtfIPROP AProp, int32_t AValue) override;
  void EndDest() override;
  bool TakesRaw() const override { return true; }
  void WriteRaw(const uint8_t *AData, size_t ACount) override;

  TMemoryStream FStream;
  uint8_t FCurrByte = 0;
  bool FCurrByteUpper = true;
  TKDNPictureType FPictType = aptUnknown;
  int32_t FWidth = 0, FHeight = 0;
  double FGoalWidth = 0, FGoalHeight = 0;
  double FScaleX = 1.0, FScaleY = 1.0;
  int32_t FCropLeft = 0, FCropTop = 0, FCropRight = 0, FCropBottom = 0, FTag = 0;
};

// A drawn shape (\shpinst): its place, wrap and properties. A shape with text (\shptxt) becomes a
// text box, an empty rectangle a frame of the text titled with its description; other shapes are
// passed over.
class TRtfDestShape : public TRtfDestination {
 public:
  using TRtfDestination::TRtfDestination;
  void ParseChar(TRtfRIS ARIS, uint8_t AByte) override;
  void ParseUnicode(Char AChar) override;
  void ApplyKeyword(TRtfIPROP AProp, int32_t AValue) override;
  void EndGroup() override;
  void EndDest() override;
  // The object that holds the shape's text, placed in APara with what the shape gave so far (the
  // document holds text boxes).
  TKDNGraphicRotate *AddTextBox(TKDNLogPara *APara);

  int32_t FLeft = 0, FTop = 0, FRight = 0, FBottom = 0;  // twips
  int32_t FWrap = 0;
  int32_t FWrapSide = 0;  // 1: text on the shape's left only, 2: on its right only
  bool FBehind = false;
  // What the place counts from (\shpbx..., \shpby...): margin 0, page 1, column or paragraph 2;
  // -1 unsaid (the properties posrelh and posrelv come first).
  int32_t FHorizRel = -1, FVertRel = -1;
  bool FHasText = false;              // a \shptxt came
  TKDNGraphicRotate *FBox = nullptr;  // the text box it made
  // The picture of its pib property (a picture frame) with the size the picture gives, points.
  TKDNPicture *FPicture = nullptr;
  double FPictureWidth = 0, FPictureHeight = 0;
  // Whether a \pict now opening is the value of the pib property.
  bool TakesPicture() const { return FPart == fpValue && FName == u"pib" && !FPicture; }
  void ChildEndDest(TRtfDestination *AChild) override;
  // The property whose name or value is being read, at the group level it opened in.
  enum { fpNone, fpName, fpValue } FPart = fpNone;
  int FPartLevel = 0;
  String FName;
  std::unordered_map<String, String> FProps;

 private:
  Integer Prop(const char16_t *AName, Integer ADefault) const;
  // The size, outline and fill the shape's properties give AObj; its place unless in the line.
  void ApplyProps(TKDNGraphicRotate *AObj) const;
  // Into APara where the shape stands: in the line, or floating before the text that follows.
  void Place(std::unique_ptr<TKDNGraphicRotate> AObj, TKDNLogPara *APara) const;
  // A shape that draws AText along its path (WordArt, a watermark) where the shape stands.
  void PlaceTextPath(const String &AText) const;
  // A straight line between two corners of the shape's box, where the shape stands.
  void PlaceLine() const;
};

// A note, header, footer or text box: its content is document text of another paragraph list.
class TRtfDestStory : public TRtfDestination {
 public:
  TRtfDestStory(TRtfReader *AReader, TRtfIDEST AType);
  ~TRtfDestStory() override;
  bool HasDocText() const override { return true; }
  void BeginDest() override;
  void EndDest() override;

  bool FEndnote = false;
  TKDNCharRunFootnote *FRef = nullptr;  // the note's mark in the text that refers to it
  TKDNFootnoteItem *FItem = nullptr;
  TKDNLogDocEditor *FEditor = nullptr;  // the header, footer or text box
  TRtfDestShape *FShape = nullptr;      // the shape whose text this is
  bool FNeedsMark = false;
  // The note's reference brings its own mark (the text before the note in the group around it):
  // the note is given no number.
  bool FOwnMark = false;
  // The reader's story outside the note, while the note is read.
  struct TSaved;
  std::unique_ptr<TSaved> FSaved;
};

// One cell of a row definition: its right edge and what its own keywords gave before it.
struct TRtfCellDef {
  int32_t CellX = 0;
  int32_t Shading = -1;
  int32_t VAlign = -1;
  int32_t VMerge = 0;   // 1 the first cell of a vertical merge, 2 a cell that continues it
  int32_t HMerge = 0;   // the same across: 1 the first cell, 2 a cell that continues it
  int32_t TextDir = 0;  // 0 left to right, 1 top to bottom, 2 bottom to top
  // Its own margins, left, top, right and bottom, in twips; each counts only in twips (unit 3).
  std::array<int32_t, 4> Pad{-1, -1, -1, -1};
  std::array<int32_t, 4> PadUnit{0, 0, 0, 0};
  std::unique_ptr<TKDNDocPropBorders> Borders;
  void Assign(const TRtfCellDef &ASource);
};

struct TRtfRowDef {
  std::vector<TRtfCellDef> Cells;
  TRtfCellDef Pending;  // the cell whose \cellx has not come yet
  double Height = 0;    // points
  bool Exact = false;   // Height is the row's whole height (\trrh negative), not its least
  // \trleft: the left edge of the first cell (twips from the margin); \trgaph: the cells' left
  // and right margins (twips; -1 none); whether \trpaddl or \trpaddr gave those margins instead.
  int32_t Left = 0;
  int32_t Gap = -1;
  bool PaddLeft = false, PaddRight = false;
  bool Header = false;   // \trhdr
  bool Keep = false;     // \trkeep
  int32_t Align = -1;    // \trql 0, \trqc 1, \trqr 2; -1 none given
  int32_t Autofit = -1;  // \trautofit; -1 none given
  // The room the row leaves empty before its first cell and after its last (twips), and the units
  // they are given in (3 twips; others are not used).
  int32_t WidthB = 0, WidthBUnit = 0, WidthA = 0, WidthAUnit = 0;
  // A floating table's place (see ipropTabPosX): -1 where none is given; X and Y are twips, given
  // when Floats.
  struct TFloat {
    bool Floats = false;
    int32_t X = 0, Y = 0;
    int32_t HorzRel = -1, VertRel = -1, XAlign = -1, YAlign = -1;
    int32_t Dist[4] = {-1, -1, -1, -1};  // left, right, top, bottom
    bool NoOverlap = false;
  } Float;
  void Clear();
  void Assign(const TRtfRowDef &ASource);
};

struct TRtfTableLevel {
  TKDNTableCell *Cell = nullptr;  // the cell that holds the table; nil at the top level
  TRtfRowDef Def;                 // the row definition of the enclosing level
};

// Where text goes: a paragraph list with its current paragraph, table state and field state.
struct TRtfStory {
  TKDNLogParas *Paras = nullptr;
  TKDNLogPara *CurrPara = nullptr;
  // A list holding only the empty paragraph a cleared document starts with, which the first
  // paragraph takes over.
  TKDNLogParas *FreshList = nullptr;
  bool InheritPara = true;
  TKDNTable *Table = nullptr;
  TKDNTableRow *Row = nullptr;
  TKDNTableCell *Cell = nullptr;
  std::vector<TRtfTableLevel> TableStack;
  TRtfRowDef RowDef;
  TRtfFieldState Field;
  // The paragraph text last went to; it stays after its paragraph ended.
  TKDNLogPara *LastPara = nullptr;
};

// A run's tracked change as the character words since \plain give it: inserted, deleted, the
// authors (indices into \revtbl) and the times (packed dates).
struct TRtfRevision {
  bool Ins = false, Del = false;
  int32_t Auth = 0, AuthDel = 0, Dttm = 0, DttmDel = 0;
  // A formatting change of the characters (\crauth, \crdate, {\*\oldcprops}), which \plain
  // ends, and of the paragraph (\prauth, \prdate, {\*\oldpprops}), which \pard ends: by whom,
  // when, and the look before it (nil: none given).
  bool CharFormat = false, ParaFormat = false;
  int32_t CrAuth = 0, CrDate = 0, PrAuth = 0, PrDate = 0;
  std::shared_ptr<const TKDNCHPX> OldChars;
  std::shared_ptr<const TKDNPAPX> OldPara;
  void EndCharFormat() {
    CharFormat = false;
    CrAuth = CrDate = 0;
    OldChars.reset();
  }
  void EndParaFormat() {
    ParaFormat = false;
    PrAuth = PrDate = 0;
    OldPara.reset();
  }
};

// A frame's wrap and its room from the text as the paragraph's words give them, in any order with
// its place: they go on the frame those words make, and alone (every paragraph of some writers
// says \wrapdefault) make none. The wrap -1 where no word gives it; the room in twips, the
// frame's unset value where none is given.
struct TRtfFrameWrap {
  int32_t Wrap = -1;
  int32_t HSpace = 0x7FFFFFFF;
  int32_t VSpace = 0x7FFFFFFF;
};

struct TRtfStackItem {
  TRtfRDS RDS = rdsNorm;
  TRtfRIS RIS = risNorm;
  std::unique_ptr<TKDNCHPX> CHP;
  std::unique_ptr<TKDNPAPX> PAP;
  bool InTable = false;
  int32_t Nesting = 1;
  int32_t Uc = 1;
  int32_t Ls = 0, Ilvl = 0;
  int ListGiven = 0;
  int32_t CodeFont = -1, CharClass = 0;
  // The frame words given since \pard when the group opened: like the paragraph's other
  // properties, a frame a group gives ends with it.
  std::unique_ptr<TKDNParaFrame> Frame;
  TRtfFrameWrap FrameWrap;
  TRtfRevision Rev;
  TRtfDestination *Dest = nullptr;             // the destination the group opened
  std::unique_ptr<TRtfDestination> OwnedDest;  // ... when the group owns it
  TRtfDestination *SavedCurrDest = nullptr;    // the current destination when it opened
  // The paragraph text went to when the group opened and its runs then: what the group adds
  // before a note that has no \\chftn is the note's own mark.
  TKDNLogPara *TextPara = nullptr;
  int TextRuns = 0;
};

class TRtfReader {
 public:
  TRtfReader(TKDNLogDocEditor *ADoc, TKDNLogParas *AParas, bool AWholeDocument, bool AModifyLayout);
  ~TRtfReader();
  TRtfReader(const TRtfReader &) = delete;
  TRtfReader &operator=(const TRtfReader &) = delete;

  // Reads the input; 0 or an error code.
  int Parse(std::string_view AData);
  // Completes what an input that stopped early left open.
  void Finish();

  // ---- used by the destinations
  TKDNLogDocEditor *Doc() const { return FDoc; }
  bool WholeDocument() const { return FWholeDocument; }
  // The document's code page (\ansicpg, else the system's).
  Cardinal AnsiCodePage() const { return FAnsiCodePage; }
  // The default font's number (\deff); -1 when none was given.
  int32_t DefFont() const { return FDefFont; }
  TKDNStyles *Styles() const;
  void DecodeByte(uint8_t AByte, String &AOut) { FDecoder.Feed(AByte, AOut); }
  uint32_t Color(int32_t AIndex, uint32_t ADefault) const { return FColorTable->Color(AIndex, ADefault); }
  // The paragraph that text goes to, created when needed.
  TKDNLogPara *GetPara();
  void AddText();
  // A field run without text, for a field whose result layout makes.
  void AddFieldRun(std::unique_ptr<TKDNSimpleField> AField);
  // A field that keeps its instruction and has no result (an entry of a table of contents or an
  // index), where text now goes.
  void AddFieldWithoutResult(const String &AInstr);
  // The character properties text now takes; nil for none.
  TKDNCHPX *RunProps() { return FCHP->Count() ? FCHP.get() : nullptr; }
  // Gives ARun the tracked change the character words say, if any.
  void MarkRevision(TKDNCharRun *ARun);
  // Gives ARun the tracked formatting change the character words say, if any; APara the
  // paragraph's.
  void MarkFormatRevision(TKDNCharRun *ARun);
  void MarkParaFormatRevision(TKDNLogPara *APara);
  // The author of a tracked change by its index into \revtbl.
  String RevAuthor(int32_t AIndex) const;
  TRtfRevision &Revision() { return FRev; }
  // A record of the tracked insertion or deletion the character words give (nil for none).
  std::unique_ptr<TKDNRevisionData> RevisionInForce();
  std::vector<String> FRevAuthors;  // \revtbl
  Integer FRevisionId = 0;
  bool ApplyCharKeyword(TKDNCHPX *ACHP, TRtfIPROP AProp, int32_t AValue);
  // A font the text of another script is set in: the East-Asian face, or the complex-script one.
  void ApplyScriptFont(TKDNCHPX *ACHP, int32_t AFont, bool AComplex);
  // Counts a size beyond what a page holds that was bounded (AWord the control word, AValue as
  // written, ABound what it became); the load says so once for each word, and what it did not keep
  // (embedded objects), when it ends (WarnAtEnd).
  void WarnBounded(const char16_t *AWord, int32_t AValue, int32_t ABound);
  void WarnAtEnd();
  TKDNDOPProtectionEditing Protection() const { return FProtection; }
  // Formatting restricted to the allowed styles (\stylelock), and whether in force.
  bool FormattingLocked() const { return FFormatLock; }
  bool FormattingLockEnforced() const { return FFormatLockEnforced; }
  // Editing permission ranges (\protstartN ... \protendN): N is the entry of \protusertbl that
  // may edit the range, everyone where the table has no such entry.
  std::vector<String> FProtUsers;
  void StartPermission(int32_t AUser);
  void EndPermission(int32_t AUser);
  // A range begun under AKey that AWho may edit (a user, or a group by its name); ended by the
  // same key, the last begun.
  void OpenPermission(const String &AKey, const String &AWho);
  void ClosePermission(const String &AKey);
  bool ApplyParaKeyword(TKDNPAPX *APAP, TRtfIPROP AProp, int32_t AValue);
  std::unique_ptr<TKDNCHPX> NewCHPX() const;
  std::unique_ptr<TKDNPAPX> NewPAPX() const;
  void BeginStory(TRtfDestStory *ADest);
  void EndStory(TRtfDestStory *ADest);
  // Lists: the level of list ALs (the override table's number) that AIlvl names; nil for a list
  // the tables do not hold.
  TKDNNumbering *ListLevel(int32_t ALs, int32_t AIlvl);
  // The older numbering read from a \pn group, for the paragraphs that follow.
  void SetOlderNumbering(const TRtfDestListText &AGroup);
  // A paragraph style's list (\ls, \ilvl in its entry): the stylesheet comes before the list
  // tables, so the level is found once they are read (ResolveStyleLists).
  struct TRtfStyleList {
    TKDNStyle *Style = nullptr;
    int32_t Ls = 0, Ilvl = 0;
    int Given = 0;  // bit 1 \ls, bit 2 \ilvl
    bool Done = false;
  };
  // In the sheet's order, which is the order the lists are made in.
  std::vector<TRtfStyleList> FStyleLists;
  void ResolveStyleLists();

  TKDNLogDocEditor *FDoc;
  bool FWholeDocument;
  bool FModifyLayout;
  TRtfStory FS;
  TRtfFieldState &FieldState() { return FS.Field; }
  std::unordered_map<int32_t, TKDNStyle *> FStyles;  // stylesheet numbers
  // Open bookmark starts by lower-cased name, annotation ranges by id and the last annotation
  // made, each with the story list it lies in: a header or footer read again empties its story,
  // and what lay in it is forgotten with it (ForgetStory).
  template <class T>
  struct TRtfInStory {
    T *Item = nullptr;
    TKDNLogParas *Story = nullptr;
  };
  std::unordered_map<String, TRtfInStory<TKDNBookmark>> FBookmarks;
  std::unordered_map<String, TRtfInStory<TKDNComment>> FComments;
  TRtfInStory<TKDNComment> FLastComment;
  // The comments of \atrfstart ranges that no annotation has named yet: a range that none names
  // by the end of the input leaves nothing behind (DropUnannotated).
  std::vector<TRtfInStory<TKDNComment>> FUnannotated;
  void DropUnannotated();
  // The text boxes read, with the story each stands in: they go with that story too.
  std::vector<TRtfInStory<TKDNLogDocEditor>> FTextBoxesIn;
  void ForgetStory(const TKDNLogParas *AStory);
  // A header or footer of the section being read, of its own: the story its group is read into.
  TKDNLogDocEditor *SectionStory(bool AHeader, TKDNSEPHdrFtrType AType);
  String FAnnAuthor, FAnnInitials;  // of the annotation being read
  String FGenerator;
  std::unique_ptr<TRtfDestFontTable> FFontTable;
  std::unique_ptr<TRtfDestColorTable> FColorTable;
  std::unordered_map<int32_t, TRtfListDef> FListDefs;            // by \listid
  std::unordered_map<int32_t, TRtfListOverride> FListOverrides;  // by \ls
  // The last shape became a text box: the text its \shprslt shows other readers is not read.
  bool FSkipShapeResult = false;

 private:
  TKDNNumberingsList *MakeList(const TRtfListDef &ADef);
  // The paragraph numbering that \ls and \ilvl give, into the paragraph record.
  void UpdateListNumbering();

  int ParseKeyword();
  // Merges a horizontal run of cells (\clmgf then \clmrg) into its first cell, which takes their
  // widths; AWidths the widths read for the row's cells.
  void MergeAcross(TKDNTableRow *ARow, const std::vector<double> &AWidths);
  // The grid columns AWidth points of a row (from AFrom, points from the row's start) skip: one,
  // and one more for each cell edge of the rows above inside it.
  int SkippedColumns(const TKDNTableRow *ARow, double AFrom, double AWidth) const;
  // Says, once a load, that a number beyond 32 bits was clamped (AWord as written, its last
  // ADigits characters the number's digits).
  void WarnNumber(std::string_view AWord, size_t ADigits);
  bool FWarnedNumber = false;
  struct TRtfBounded {
    String Word;
    int32_t First, Bound;
    Integer Count;
  };
  std::vector<TRtfBounded> FBounded;
  // Embedded objects met: each is read as the picture of its result, the object itself is lost.
  Integer FObjects = 0;
  // Equation groups holding text outside their equations (read as plain text), for one warning.
  Integer FEquations = 0;
  // The document's protection (\readprot, \annotprot, \formprot, \revprot), enforced once the load
  // has read the text.
  TKDNDOPProtectionEditing FProtection = adpeNone;
  bool FFormatLock = false, FFormatLockEnforced = false;
  // The permission ranges begun and not yet ended, by the user entry that began them.
  struct TRtfOpenPermission {
    String Key;
    TKDNPermission *Item = nullptr;
    TKDNLogParas *Story = nullptr;
  };
  std::vector<TRtfOpenPermission> FOpenPermissions;
  Integer FPermissionCount = 0;
  // A section of the body has ended (\sect): the headers and footers read from then on are the
  // section's own, not the document's. FSectionHdrFtrs: those the section being read names, with
  // those it goes on with from the sections before it.
  bool FSectionEnded = false;
  // Section words and headers or footers read (FSectionSaid), and their count at the last section
  // end: a section end that nothing follows, at the end of the input, begins no section.
  int FSectionSaid = 0, FSectionSaidAtEnd = -1;
  void DropEmptyLastSection();
  std::vector<TKDNSEPHdrFtr> FSectionHdrFtrs;
  int TranslateKeyword(std::string_view AWord, int32_t AParam, bool AHasParam);
  // Reads the equations of a math group (\mmath) to the group's end.
  int ReadMath();
  int ParseSpecial(TRtfIPFN AFunc, int32_t AParam);
  int PushState();
  int PopState();
  void ParseChar(uint8_t AByte);
  void PrintChar(Char AChar);
  void SymbolChar(Char AChar);
  // A property keyword in document text, through the steps below by keyword group.
  int ApplyPropChange(TRtfIPROP AProp, int32_t AValue);
  bool ApplyUnicodeKeyword(TRtfIPROP AProp, int32_t AValue);
  void TrackCodePage(TRtfIPROP AProp, int32_t AValue);
  bool ApplyBorderKeyword(TRtfIPROP AProp, int32_t AValue);
  // A border's style, width, colour or space word on one border.
  void ApplyBorderWord(TKDNDocPropBorder *ABorder, TRtfIPROP AProp, int32_t AValue);
  bool ApplyTabKeyword(TRtfIPROP AProp, int32_t AValue);
  bool ApplyPageKeyword(TRtfIPROP AProp, int32_t AValue);
  bool ApplyTextKeyword(TRtfIPROP AProp, int32_t AValue);
  // Returns whether the keyword was a table keyword; AError gets an error code.
  bool ApplyTableKeyword(TRtfIPROP AProp, int32_t AValue, int &AError);
  // Character sets: the code page that decodes the bytes of text, from the current font.
  void UpdateCodePage();
  // Sections: whether this input sets the document's page; the section that ends at a \sect;
  // the columns and orientation of the section being read, into the document's section.
  bool SectionsApply() const;
  // A page size or margin (twips) bounded to the largest page a word processor sets, with a
  // warning; other words' values as they are.
  int32_t BoundedPageTwips(TRtfIPROP AProp, int32_t AValue);
  void EndSection();
  // APara is a drop cap of the kind and lines read (none without text); the words are used up.
  void EndDropCap(TKDNLogPara *APara);
  void CompleteSection();
  int ChangeDest(TRtfIDEST ADest);
  void SetTOSDest(TRtfDestination *ADest, std::unique_ptr<TRtfDestination> AOwned);
  TRtfDestination *OuterDest() const;
  bool DoFrame(TRtfIPROP AProp, int32_t AValue);
  void ApplyNewPara(TKDNLogPara *APara);
  // The paragraph formatting in force (FPAP) as the paragraph's own.
  void ApplyParaProps(TKDNLogPara *APara);
  // At a paragraph's end (\par, \cell): the formatting in force, where some came after it began.
  void ApplyParaPropsGivenLate(TKDNLogPara *APara);
  // Makes the indents of the paragraph's style that the paragraph does not give 0 in APAPX.
  void StyleIndentsNotGiven(TKDNPAPX *APAPX) const;
  // Tables.
  void CheckTable();
  void CheckCell();
  void AddTable(TKDNLogParas *AList);
  void ApplyOnRow(TKDNTableRow *ARow);
  // The table's fixed layout and floating place, as its first row's definition gives them.
  static void KeepTableLayout(TKDNTAPX *ATAPX, const TRtfRowDef &ADef);
  void LeaveTables();
  TKDNDocPropBorders *PendingCellBorders();
  void StartNote();
  // The first of the runs that are a note's own mark, in the paragraph being read: the text the
  // group around the note's group gave before it, when no \\chftn came; -1 when none.
  int OwnMarkRuns();

  std::string_view FData;
  size_t FPos = 0;
  std::vector<std::unique_ptr<TRtfStackItem>> FItems;
  int FDepth = 0;  // open groups
  bool FSkipDestIfUnk = false;
  TRtfRDS FRDS = rdsNorm;
  TRtfRIS FRIS = risNorm;
  int32_t FUc = 1;         // fallback characters after \u, for the group
  int32_t FSkipCount = 0;  // fallback characters still to drop
  TRtfDestination *FCurrDest = nullptr;
  TRtfDecoder FDecoder;
  String FText;
  std::unique_ptr<TKDNCHPX> FCHP;
  std::unique_ptr<TKDNPAPX> FPAP;
  bool FInTable = false;
  int32_t FNesting = 1;
  TKDNDocPropBorder *FCurrBorder = nullptr;
  // The top side of the paragraph's \box, whose words set all four sides while it is current.
  TKDNDocPropBorder *FBoxBorder = nullptr;
  TKDNTabStopAlignment FTabAlignment = atsaLeft;
  TKDNTabStopLeader FTabLeader = atslNone;
  std::unique_ptr<TKDNParaFrame> FFrame;  // frame keywords since \pard, for the next paragraph
  TRtfFrameWrap FFrameWrap;               // ... and its wrap and room, which make no frame alone
  TRtfDestStory *FNoteToStart = nullptr;
  // How footnotes and endnotes are numbered, for the notes that follow.
  TKDNNumberingStyleType FNoteFormat[2] = {anstDecimal, anstDecimal};
  TRtfDestStory *FMarkNote = nullptr;  // the note whose first paragraph is still to come
  int FStoryDepth = 0;
  static constexpr int MostStories = 4;  // text boxes within text boxes, and a note's or header's
  int FHexCount = 0;
  int FHexValue = 0;
  int32_t FLs = 0, FIlvl = 0;  // the paragraph's list and level, since \pard
  int FListGiven = 0;          // bit 1: \ls came, bit 2: \ilvl came
  // Paragraph formatting came after the paragraph began (its text, a break): the formatting in
  // force at its end is the paragraph's, as word processors read it.
  bool FParaGivenLate = false;
  // The character properties of a note's mark (\chftn) read before its note opens.
  std::unique_ptr<TKDNCHPX> FMarkProps;
  // A \\chftn came since the last text: the note that follows is numbered.
  bool FNumberMark = false;
  // A drop cap's kind and lines since \pard, and the group depth that gave them.
  int32_t FDropCap = 0, FDropCapLines = 0;
  int FDropCapDepth = -1;
  // Character sets.
  Cardinal FAnsiCodePage = 0;  // \ansicpg, else the system's
  int32_t FDefFont = -1;       // \deff
  int32_t FCodeFont = -1;      // the font whose character set decodes text bytes
  int32_t FCharClass = 0;      // 0 \loch, 1 \hich, 2 \dbch; 3 \rtlch, 4 \ltrch (low, as \loch)
  TRtfRevision FRev;
  // Sections. The document's section is the one being read; a \sect gives a copy of it to the
  // paragraph it ends. \sectd starts a section from the document's page (\paperw, \margl ...).
  // A file that gives no page is set on a letter page with margins of 1 inch on every side, where
  // the word processors that open such a file set its text.
  struct TRtfPage {
    double Width = 612, Height = 792, Left = 72, Right = 72, Top = 72, Bottom = 72;
  } FDocPage;
  bool FSectd = false;  // a \sectd came: the document's page words no longer change the section
  // The section's page numbers (their kind, -1 none given; a restart and its first number) and its
  // text's vertical alignment (0 top).
  int32_t FPgnFormat = -1, FPgnStart = 1, FVertAlign = 0;
  bool FPgnRestart = false;
  // Even pages show headers and footers of their own (\facingp).
  bool FFacingPages = false;
  // The section's page borders (top, left, bottom, right; none while their style is nil) and
  // their options (\pgbrdropt); its line numbers (every FLineMod lines, none for 0; the distance
  // from the text in twips, -1 none given; the first number; where they restart, as
  // ipropLineRestart counts).
  std::array<TKDNDocPropBorder, 4> FPageBorders;
  int32_t FPageBorderOpt = 0;
  int32_t FLineMod = 0, FLineX = -1, FLineStart = 1, FLineRestart = 1;
  bool FSectLandscape = false;
  int32_t FColCount = 1;
  double FColSpace = 36;
  std::unordered_map<String, TKDNNumberingsList *> FOlderLists;  // \pn numberings by kind
};

}  // namespace kdn

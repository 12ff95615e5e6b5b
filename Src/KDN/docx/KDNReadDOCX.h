#pragma once
// Turns a DOCX package into the document model inside an editor: the part manager parses the
// package, then the reader walks the schema objects and fills the editor's options, style sheet,
// lists, master section and paragraph tree.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rtl/Types.h"
#include "xsbgen/wml_enums.h"

namespace kdn {

class TStream;
class TDocxManager;
class TKDNLogDocEditor;
class TKDNLogParas;
class TKDNLogParaIterator;
class TDocxPartHolder;
class TKDNLogPara;
class TKDNCHPX;
class TKDNPAPX;
class TKDNSEP;
struct TKDNPackagePart;
class TKDNTable;
class TKDNHyperlink;
class TKDNSimpleField;
class TKDNCharRun;
class TKDNCharRunLinked;
class TKDNCharRunSimpleField;
class TKDNComplexField;
class TKDNFootnotesList;
class TKDNFootnoteItem;
class TKDNNumbering;
class TKDNNumberingsList;
class TKDNTAPX;
class TKDNTableCellProps;
class TKDNDocPropBorder;
class TKDNBookmark;
class TKDNComment;
class TKDNPermission;
class TKDNPicture;
class TKDNParaStyle;
class TKDNCharStyle;
class TKDNTableStyle;
enum TKDNNumberingStyleType : uint8_t;
class TKDNGraphicObj;
class TKDNGraphicRotate;
struct TKDNKeptDrawing;
class TXsbXMLAttributeList;
class TXSBBase;
class TXSBAnyElements;

template <typename T>
class TXsbChoiceList;
template <typename T>
class TXsbList;

namespace wml {
class TCT_BlockContent;
using TCT_BlockContentXsbList = TXsbChoiceList<TCT_BlockContent>;
class TEG_PContent;
class TEG_RunInnerContent;
class TCT_R;
class TCT_RPr;
class TCT_PPr;
class TCT_ParaRPr;
class TCT_SectPr;
class TCT_Document;
class TCT_HdrFtrRef;
class TCT_HdrFtr;
class TCT_Body;
class TCT_Tbl;
class TCT_P;
class TCT_PermStart;
class TCT_Styles;
class TCT_FtnEdn;
class TCT_TblPrBase;
class TCT_TcPr;
class TCT_Border;
class TCT_Lvl;
class TCT_TblStylePr;
using TCT_TblStylePrXsbList = TXsbList<TCT_TblStylePr>;

class TCT_TxbxContent;
class TCT_FramePr;
class TCT_RPrChange;
class TCT_FFData;
class TCT_Hyperlink;
class TCT_OMath;
}  // namespace wml

namespace wp {
class TCT_WordDrawing;
class TCT_Inline;
class TCT_Anchor;
}  // namespace wp
namespace vml {
class TEG_Vml;
class TCT_ShapeStd;
class TCT_Shapetype;
}  // namespace vml

// A colour of the built-in theme by its scheme name ("accent1", "tx1", ...); white when unknown.
uint32_t DocxSchemeColor(std::string_view AName);
// A colour with a DrawingML lightness modulation and offset (thousandths of a percent; negative
// when absent): lightness x mod + 255 x off, kept within the scale.
uint32_t DocxLumColor(uint32_t AColor, int32_t ALumMod, int32_t ALumOff);
// A model colour from a VML colour: one of the 16 names or "#" and hexadecimal digits; else 0.
uint32_t VmlColorToRGB(const String &AText);
// Points from a VML length (cm, mm, in, pc, pt; EMU without a unit); "." or "," as decimal
// separator; ADefault when there is no number.
double VmlLengthToPoints(const String &AText, double ADefault);

// Reads the XML text of one w:pict element (a VML shape, with its text box) into APara of
// AEditor, as a load would: the graphic made, or nil. Pictures the shape names are not found (the
// text has no package around it). Offered to applications.
TKDNGraphicObj *KDNReadXmlDefaultShape(TKDNLogDocEditor *AEditor, TKDNLogPara *APara, const String &AXml);

// Marks a run of the base text of a phonetic guide: after it, on the base's first run, the guide
// as read (w:ruby); nothing after it on the base's other runs.
inline constexpr std::string_view KeptRubyMark = "<!--ruby-->";
// A run read from a symbol element (a code point of a symbol font) keeps the element after this
// mark, for a DOCX save to give it back while the run holds that character in that font.
inline constexpr std::string_view KeptSymbolMark = "<!--sym-->";
// A tab run read from a positional tab (one set by the margins or the indent, not by a tab stop)
// keeps the element after this mark, for a DOCX save to give it back while the run is a tab.
inline constexpr std::string_view KeptPtabMark = "<!--ptab-->";
// A line break read from one that clears floating objects (w:clear) keeps the element after this
// mark, for a DOCX save to give it back while the run is a line break.
inline constexpr std::string_view KeptBreakMark = "<!--br-->";
// The mark that ends a comment (or marks a comment without a range) keeps after this mark the run
// properties its reference had as read (w:rPr), for a DOCX save to give them back to the reference.
inline constexpr std::string_view KeptCommentReferenceMark = "<!--commentReference-->";
// A row's kept XML holds, after this mark, what its table-wide exceptions (w:tblPrEx) held as read.
inline constexpr std::string_view KeptRowExceptionsMark = "<!--tblPrEx-->";
// A run inside a smart tag or a custom XML mark keeps, after this mark and the tag's serial number
// ("<!--wrap 7-->"), the tag as read without its runs: outer tags before inner ones, before the
// other marks. The runs of one tag keep the same text, and a DOCX save wraps them in it again.
inline constexpr std::string_view KeptWrapMark = "<!--wrap ";
// A run keeps after these marks the range marks the model does not hold (moves, custom XML
// changes) that stood before it, and those that stood after it at the end of its paragraph: after
// the tags around it, before its other marks.
inline constexpr std::string_view KeptBeforeMark = "<!--before-->";
inline constexpr std::string_view KeptAfterMark = "<!--after-->";
// A simple field's run read from a field with markers (a page number) keeps after this mark the
// simple field it was read as (w:fldSimple, its instruction and lock: the stamp), then the field's
// marker and instruction runs as read, in order, the end marker's last: a DOCX save writes the
// field back in that form, its result from the model, while the field is the one stamped.
inline constexpr std::string_view KeptFieldMark = "<!--field-->";
// Every mark a run's kept XML may hold after the elements of its properties.
// (The last is the model's mark of a kept equation.)
inline constexpr std::string_view KeptRunMarks[] = {
    KeptWrapMark,  KeptBeforeMark,           KeptAfterMark, KeptRubyMark,     KeptSymbolMark, KeptPtabMark,
    KeptBreakMark, KeptCommentReferenceMark, KeptFieldMark, "<!--equation-->"};
// The text of an equation's kept elements: that of its text elements, in order (UTF-8).
std::string DocxEquationText(const TXSBAnyElements *AElements);

// Where the members of a drawing group lie (the reader's own).
struct TKDNDocxGroupMap;

// The values of AObject a DOCX save writes a drawing from, as bytes: a drawing kept as read is
// written again while the object's are those it was read with.
std::string DocxDrawingStamp(const TKDNGraphicObj *AObject);
// The outermost text boxes' texts in a drawing's XML (elements of local name txbxContent, under
// any prefix), in order: where each element begins, where its content begins and ends, and the
// byte after it. The model holds their text: a drawing kept as read keeps them empty.
struct TDocxBoxText {
  size_t Open = 0, From = 0, To = 0, End = 0;
};
std::vector<TDocxBoxText> DocxBoxTexts(std::string_view AXml);
// AXml with the content of those texts taken out, their start and end tags left.
std::string DocxWithoutBoxTexts(const std::string &AXml);
// The prefix ADeclarations (namespace declarations, or a start tag) declare for the office
// namespace of VML (whose "relid" names a picture by a relationship); empty when none.
std::string DocxOfficePrefix(std::string_view ADeclarations);
// Where the fallback of the alternate content AXml begins (its '<'); npos when AXml is no
// alternate content or has none.
size_t DocxFallbackStart(std::string_view AXml);

class TKDNReadDOCX : public TObject {
 public:
  explicit TKDNReadDOCX(TKDNLogDocEditor *ADoc);
  ~TKDNReadDOCX() override;
  TKDNReadDOCX(const TKDNReadDOCX &) = delete;
  TKDNReadDOCX &operator=(const TKDNReadDOCX &) = delete;

  void LoadFromFile(const String &AFilename);
  // A package that cannot be opened raises before the editor is touched.
  void LoadFromStream(TStream *AStream);

  void DoPAP();
  void DoCHP();
  void DoTheme();
  void DoStyles(wml::TCT_Styles *AStyles);
  void DoNumbering();
  // One list level's definition (of an abstract numbering or an instance's override).
  void DoLevel(const wml::TCT_Lvl *ALvl, TKDNNumbering *ALevel);
  // A level's run properties (its label's) into the level.
  void DoLevelRPr(wml::TCT_RPr *ARPr, TKDNNumbering *ALevel);
  // The list level of numbering instance ANumId, or nil.
  TKDNNumbering *FindNumbering(int ANumId, int ALevel);
  // The same level of the list that restarted ALevel's list in the body; nil when none did.
  void DoTAPX(const wml::TCT_TblPrBase *ATblPr, TKDNTAPX *ATAPX);
  void DoCellProps(const wml::TCT_TcPr *ATcPr, TKDNTableCellProps *AProps);
  // A table style's conditional formats (header row, first column, bands ...).
  void DoTblStylePr(wml::TCT_TblStylePrXsbList *AList, TKDNTableStyle *AStyle);
  void DoBorder(const wml::TCT_Border *ABorder, TKDNDocPropBorder *ADest);
  void AfterRead();
  void Cleanup();
  void CleanupParas(TKDNLogParas *AParas);

  TDocxManager *Manager() const { return FManager.get(); }

  template <typename TList>
  void DoParas(TKDNLogParas *AParas, TList *ABlocks);
  void DoBlock(TKDNLogParas *AParas, wml::TCT_BlockContent *ABlock);
  void DoPara(wml::TCT_P *AP, TKDNLogPara *APara);
  template <typename TList>
  void DoPContents(TList *AContents, TKDNLogPara *APara, TKDNHyperlink *ALink, TKDNSimpleField *AField);
  void DoPContent(wml::TEG_PContent *AItem, TKDNLogPara *APara, TKDNHyperlink *ALink, TKDNSimpleField *AField);
  void DoCharRun(wml::TCT_R *AR, TKDNLogPara *APara, TKDNHyperlink *ALink, TKDNSimpleField *AField);
  // The link a link element names (by relationship id or bookmark), from the store or new; nil
  // when the part being read has no relationship of its id.
  TKDNHyperlink *LinkOf(const wml::TCT_Hyperlink *AElement);
  // An equation (AInline: m:oMath, else m:oMathPara) as a run of its text that keeps it as read.
  void DoEquation(wml::TCT_OMath *AMath, bool AInline, TKDNLogPara *APara, TKDNHyperlink *ALink);
  void DoTable(wml::TCT_Tbl *ATbl, TKDNTable *ATable);
  void DoSEP(wml::TCT_SectPr *ASectPr, TKDNSEP *ASEP);
  void DoFootnotesEndnotes();
  void DoFootnotesEndnotes(const std::vector<wml::TCT_FtnEdn *> &ANotes, TKDNLogDocEditor *ANotesDoc, bool AEndnote,
                           TKDNFootnotesList *AList);
  // How the numbers of footnotes (or endnotes) show, from the final section or the settings.
  TKDNNumberingStyleType NoteNumberStyle(bool AEndnote);
  // The document's own properties the model holds: page colour, automatic hyphenation, where note
  // numbers start again.
  void DoDocumentProperties(wml::TCT_Document *ADoc);
  void CheckRevision(TKDNCharRun *ARun);
  // Reads the comments part ahead of the body, so that a range start can take its comment's text.
  void DoComments();
  // A bookmark or comment range marker in a paragraph; false when AItem is none.
  bool DoMarkup(wml::TEG_PContent *AItem, TKDNLogPara *APara);
  // The graphic of a run's w:drawing, w:pict or w:object: the graphic run when it sits in the
  // text; nil when it floats (it is then the paragraph's) or when nothing was made.
  TKDNCharRun *DoPicture(wml::TEG_RunInnerContent *AContent, TKDNLogPara *APara);
  TKDNCharRun *DoPictureOf(wml::TEG_RunInnerContent *AContent, TKDNLogPara *APara);
  // A picture of ADrawing linked to a file outside the package, read (after ARuns runs and
  // AGraphics floating objects of APara) as the blank object that keeps it: its address, its text
  // and its outline.
  void LinkedPictureFrame(wp::TCT_WordDrawing *ADrawing, TKDNLogPara *APara, int ARuns, int AGraphics);
  // The graphics of the fallback of alternate content (its bytes, as read in the part being read).
  TKDNCharRun *DoFallbackOf(const std::string &AAlternate, TKDNLogPara *APara);
  // The stored picture that relationship ARId of the part being read names; nil when none.
  TKDNPicture *GetPictureByRId(const String &ARId);
  // A DrawingML graphic (picture, barcode, shape or text box): the graphic run when it sits in
  // the text, nil when it floats (it is then the paragraph's) or when nothing was made.
  TKDNCharRun *DoPict(wp::TCT_WordDrawing *ADrawing, TKDNLogPara *APara);
  // A VML shape of w:pict (ATextBox: its text box is read) or w:object: the object made, or nil;
  // ARun receives the graphic run when the object sits in the text.
  TKDNGraphicObj *DoShape(vml::TEG_Vml *AVml, bool ATextBox, TKDNLogPara *APara, TKDNCharRun *&ARun);
  // A paragraph's frame properties, kept as the file gives them.
  void DoFrame(const wml::TCT_FramePr *AFramePr, TKDNLogPara *APara);
  // A complex field with form-field data begins (ADepth: the field's depth on the field stack)
  // and ends: a field ended in the paragraph it began in becomes a form field whose shown text
  // is the result read in between.
  void BeginFormField(const wml::TCT_FFData *AData, TKDNLogPara *APara, size_t ADepth);
  // AEndProps: the properties of the end marker's run, the field's own when its result holds no text.
  void EndFormField(TKDNLogPara *APara, size_t ADepth, const wml::TCT_RPr *AEndProps);
  // The runs read into APara from AFirst on, when they are plain text without revisions, become
  // one run showing the field made of AInstr; false (nothing changed) otherwise.
  bool MakeSimpleField(TKDNLogPara *APara, int AFirst, const String &AInstr, bool ALocked,
                       const TKDNCHPX *AMarkProps = nullptr);
  // A run's earlier properties (w:rPrChange) as a formatting revision of its CHPX.
  void DoRPrChange(const wml::TCT_RPrChange *AChange, TKDNCHPX *ACHPX);
  bool BodyHasText(wml::TCT_BlockContentXsbList *ABlocks);
  void DoHeadersFooters(wml::TCT_Body *ABody);
  void DoHeaderFooter(bool AIsHeader, const String &ARId, wml::TST_HdrFtr AType);
  // A header or footer part's content into ATarget's paragraphs (at least one).
  void ReadHdrFtrPart(TDocxPartHolder *APart, wml::TCT_HdrFtr *AHdrFtr, TKDNLogDocEditor *ATarget);
  // The story of a section's own header or footer part, read once however many sections name it
  // (nil where ARef names no header or footer part).
  std::shared_ptr<TKDNLogParaIterator> SectionStory(bool AIsHeader, wml::TCT_HdrFtrRef *ARef);
  // The document's header (footer) read from the part of lower-cased name AName, if any.
  TKDNLogDocEditor *SetPartOf(bool AIsHeader, const String &AName) const;
  // The header and footer references of a section that ends before the last, into ASEP: those the
  // document's own set was read from by the kind they fill, the others as the section's own stories.
  void KeepSectionHdrFtrs(wml::TCT_SectPr *ASectPr, TKDNSEP *ASEP);
  void DoAppAndCore();
  void DoCHPX(const wml::TCT_RPr *ARPr, TKDNCHPX *ACHPX);
  // A paragraph mark's properties; APara, when given, takes the tracked change of its mark.
  void DoCHPX(const wml::TCT_ParaRPr *ARPr, TKDNCHPX *ACHPX, TKDNLogPara *APara = nullptr);
  void DoPAPX(const wml::TCT_PPr *APPr, TKDNPAPX *APAPX, TKDNLogPara *APara = nullptr);

 private:
  // What paragraph properties and the properties a change of them kept have in common.
  template <typename TPPr>
  void DoPPrBase(const TPPr *APPr, TKDNPAPX *APAPX);
  // A text box's content into a new sub-editor of the main document for AObj's text box.
  void DoTextBoxContent(TKDNGraphicRotate *AObj, TKDNLogPara *APara, wml::TCT_TxbxContent *AContent);
  // The form field being read: its data, paragraph, first result run and field depth.
  struct TFormField {
    const wml::TCT_FFData *Data = nullptr;
    TKDNLogPara *Para = nullptr;
    int FirstRun = 0;
    size_t Depth = 0;
  } FFormField;
  // Frees the text-box sub-editors anchored in ADoc's paragraphs (and those within them), before
  // ADoc's paragraphs are replaced.
  void DropTextBoxesOf(TKDNLogDocEditor *ADoc);
  // One DrawingML picture or shape of AWidth x AHeight points, ALeft and ATop from the drawing's
  // position (a group's member), in line (AInline) or anchored (AAnchor).
  TKDNCharRun *DoDrawingObject(TXSBBase *AGraphic, wp::TCT_Inline *AInline, wp::TCT_Anchor *AAnchor, double AWidth,
                               double AHeight, double ALeft, double ATop, TKDNLogPara *APara);
  // One VML shape element with the stored shape type ATypeSource names; a member of AGroup (the
  // outermost group, or nil) is placed and wrapped as the group is, at the place FVmlGroup maps
  // its coordinates to.
  TKDNGraphicObj *DoVmlShape(vml::TCT_ShapeStd *AShape, vml::TCT_Shapetype *ATypeSource, vml::TCT_ShapeStd *AGroup,
                             bool ATextBox, TKDNLogPara *APara, TKDNCharRun *&ARun);
  // Places AObj: a graphic run (returned) when in line, else one of the paragraph's objects.
  TKDNCharRun *PlaceGraphic(TKDNGraphicObj *AObj, TKDNLogPara *APara);
  // The drawing being read as it was read, with the parts it relates to; nil outside the body,
  // headers and footers, whose relationships the part being read resolves.
  std::unique_ptr<TKDNKeptDrawing> KeepDrawing();
  // AXml as read, with the parts it relates to: a w:drawing's content whose start tag's attributes
  // are AOwnAttributes, or (AWhole) a whole element; nil where KeepDrawing's is.
  // AHeld: ids naming what the model holds (a picture it stores), whose parts are not carried.
  // The start tags of alternate content (AAlternate, its bytes) and of its choice that holds
  // AContent, declaring the prefixes they name; empty when they are not to be had.
  std::string ChoiceStart(const std::string &AAlternate, const std::string &AContent) const;
  std::unique_ptr<TKDNKeptDrawing> KeepXml(const std::string &AXml, const std::string &AOwnAttributes, bool AWhole,
                                           const std::vector<std::string> &AHeld = {});
  // AXml (as KeepXml takes it) kept as read with the objects AMade the model made of it, the first
  // keeping it: a save writes it again while they all are as read, with the model's pictures and
  // text boxes' texts put in. False (nothing kept) when the model's texts have no places in it.
  bool KeepRead(const std::string &AXml, const std::string &AOwnAttributes, bool AWhole,
                const std::vector<TKDNGraphicObj *> &AMade, const std::string &ARunProps);
  // ARunProps (the properties of the run that held a drawing, as read) for AKept when AObject
  // floats (the model holds no run of it) and they name nothing but the part's main prefix w.
  void KeepRunProps(const TKDNGraphicObj *AObject, const std::string &ARunProps, TKDNKeptDrawing &AKept) const;
  // The w:drawing being read, and the root attributes (namespace declarations) of the part being
  // read: the main document's while its body is read, a header's or footer's while one is; nil
  // elsewhere.
  wp::TCT_WordDrawing *FDrawing = nullptr;
  // While the members of a group are read: the group's extent, in points (the members are placed
  // at their offsets from where the group's alignment puts it).
  bool FInGroup = false;
  double FGroupWidth = 0, FGroupHeight = 0;
  // While the members of a VML group are read: where the coordinates of the group (or the group
  // within it) being read lie in the outermost group's box.
  const TKDNDocxGroupMap *FVmlGroup = nullptr;
  const TXsbXMLAttributeList *FPartRoot = nullptr;
  // While a part other than the main document is read (a header, a footer, the comments): the
  // package's current part is that one, so that its relationships name what it refers to, and its
  // root's attributes declare the namespaces of what is kept from it. Leaving gives back the root
  // of the part read before and no current part.
  class TPartScope {
   public:
    TPartScope(TKDNReadDOCX *AReader, TDocxPartHolder *APart);
    ~TPartScope();
    TPartScope(const TPartScope &) = delete;
    TPartScope &operator=(const TPartScope &) = delete;

   private:
    TKDNReadDOCX *FReader;
    const TXsbXMLAttributeList *FOuterRoot;
  };
  // Drawings kept for a save that are not drawn, which the load reports once.
  int FNotDrawn = 0;
  // Pictures whose part is missing or that are linked to outside files, which the load reports once.
  int FPicturesNotDrawn = 0;
  // The smart tags and custom XML marks read so far (KeptWrapMark's serial numbers).
  int FWrapSerial = 0;
  // Range marks the model does not hold, read in the paragraph being read: each with the number of
  // runs the paragraph had then; and those read between paragraphs, for the paragraph before.
  std::vector<std::pair<int, std::string>> FPendingMarks;
  // Keeps AXml, a range mark the model does not hold, in APara (nil: between paragraphs).
  void KeepRangeMark(TKDNLogPara *APara, std::string AXml);
  // The marks of the paragraph read, kept with its runs; those at its end with its last run.
  void SettleRangeMarks(TKDNLogPara *APara);
  TKDNLogPara *FLastPara = nullptr;
  // Font sizes and raised or lowered positions bounded, which the load reports once.
  int FOutOfRange = 0;
  // Embedded objects (w:object) read, which the load reports once: only their pictures are drawn.
  int FObjectsNotDrawn = 0;
  // Embedded objects and drawings of which nothing could be kept, which the load reports once.
  int FObjectsLost = 0;
  // Imported chunks (of another format) kept for a save and not shown, which the load reports once.
  int FChunksNotShown = 0;
  // Page sizes and margins bounded, which the load reports once.
  int FPageOutOfRange = 0;
  // The parts the document's headers and footers were read from, each with the sub-editor it
  // filled.
  struct TSetPart {
    bool Header;
    String Name;  // lower-cased
    TKDNLogDocEditor *Sub;
  };
  std::vector<TSetPart> FSetParts;
  // The stories of the parts sections name of their own, by "h:" or "f:" and the lower-cased part
  // name, each read once.
  std::map<String, std::shared_ptr<TKDNLogParaIterator>> FSectionStories;

  std::unique_ptr<TDocxManager> FManager;
  TKDNLogDocEditor *FDoc;
  TKDNLogDocEditor *FCurrDoc;
  // Complex fields being read, innermost last. Shown is set once the field's separator was met, so
  // that its result is read and its instruction is not. A field is held by linked markers (begin,
  // separator, end) around its result, which may span paragraphs; a page number that begins and ends
  // in one paragraph becomes a simple field over its result, filled in when painted. Form
  // fields and fields inside another's instruction have no markers (Begin nil).
  struct TOpenField {
    bool Shown = false;
    TKDNLogPara *Para = nullptr;
    int ResultStart = -1;
    String Instr;
    TKDNComplexField *Field = nullptr;
    TKDNCharRunLinked *Begin = nullptr;
    TKDNCharRunLinked *Separator = nullptr;
    // A field was met inside the instruction: one instruction text cannot hold it, so the field
    // keeps only its result.
    bool NestedInstr = false;
    // The runs of the instruction as read, for the field to keep when fields stand inside it or
    // when one run in its begin marker's properties would not write it again: its pieces, their
    // own properties. KeptInstrLength: how much of Instr those runs hold (all of it, unless a run
    // holding a marker held instruction text too).
    std::string KeptInstr;
    size_t KeptInstrLength = 0;
    int InstrRuns = 0;
    std::string MarkProps;
    bool InstrOwnProps = false;
    // The separator's and the end marker's run properties as read.
    std::string SepProps, EndProps;
    // Whether the runs as read are to be kept (see KeptInstr).
    bool KeepsInstr() const;
  };
  using TFieldsStack = std::vector<TOpenField>;
  TFieldsStack FFieldsStack;
  // Whether what is read now belongs to an open field's instruction (before its separator).
  bool InFieldInstruction() const;
  // Gives each field still open in its instruction the instruction read so far (a part that ends
  // inside one).
  void SettleOpenInstructions();
  // AEnd: the field's end marker, the last run of APara.
  void EndComplexField(TKDNLogPara *APara, const TOpenField &AField, TKDNCharRunLinked *AEnd);
  // The form a field with markers made into simple field ARun was read in, kept with the run (see
  // KeptFieldMark).
  void KeepFieldForm(TKDNCharRunSimpleField *ARun, const TOpenField &AField);
  // The tracked change whose runs are being read; FTrackKind 0 outside one.
  struct TTrack {
    int Kind = 0;
    int32_t Id = 0;
    String Author;
    double Date = 0;
  } FTrack;
  // Comments of the comments part by id, and the bookmark and comment ranges still open by id.
  struct TCommentData {
    String Author;
    String Initials;
    double Date = 0;
    String Text;
    // The comment's blocks as read, and the parts they relate to (pictures, links).
    std::string Xml;
    std::shared_ptr<const TKDNKeptDrawing> Related;
    bool Used = false;
    bool Done = false;
    std::optional<int32_t> Parent;  // the id of the comment this one answers
    TKDNComment *Made = nullptr;    // the comment made of it, once its place is read
  };
  std::map<int32_t, TCommentData> FCommentData;
  // The comment of AData (its place found), appended to APara.
  TKDNComment *AppendComment(TKDNLogPara *APara, TCommentData &AData);
  // Once the comments are made: each answer is linked to the comment it answers.
  void LinkCommentThreads();
  // True while the main document's body is read: its relationship ids name the stored pictures.
  bool FReadingBody = false;
  std::map<int32_t, TKDNBookmark *> FOpenBookmarks;
  std::map<int32_t, TKDNComment *> FOpenComments;
  // Bookmarks begun between paragraphs, started in the next paragraph read.
  std::vector<std::pair<int32_t, String>> FPendingBookmarks;
  // Editing permission ranges begun and not yet ended, by their id; those begun between
  // paragraphs are started in the next paragraph read.
  std::map<std::string, TKDNPermission *> FOpenPermissions;
  std::vector<const wml::TCT_PermStart *> FPendingPermissions;
  void StartPermission(TKDNLogPara *APara, const wml::TCT_PermStart &AStart);
  // The paragraph read last when it was a list item spaced automatically after, with its list:
  // automatic spacing falls away between items of one list.
  TKDNLogPara *FAutoSpacedItem = nullptr;
  int32_t FAutoSpacedList = 0;
  // The abstract numbering of each numbering instance by the instance's id.
  std::map<int32_t, int32_t> FNumAbstract;
  // Numbering instances with level overrides, each with a list of its own: instance id to list id.
  std::map<int32_t, int32_t> FNumLists;
  // The pictures of the numbering part's picture bullets by their id.
  std::map<int32_t, TKDNPicture *> FPicBullets;
  // The style sheet's styles by id, the first of each kind: every paragraph,
  // run and table names its style, so a look-up must not walk the sheet. A style of another kind
  // with the same id does not count.
  struct TStyleKinds {
    TKDNParaStyle *Para = nullptr;
    TKDNCharStyle *Char = nullptr;
    TKDNTableStyle *Table = nullptr;
  };
  // The styles with the id; none when the sheet has no style with it. The index takes in the
  // styles added to the sheet since the last look-up.
  const TStyleKinds &StylesOf(const std::string &AId);
  std::unordered_map<std::string, TStyleKinds> FStyleIndex;  // by the id's UTF-8
  int FStylesIndexed = 0;
  // Level ALevel of the editor's list AListId, or nil. While the body is read, the lists are found
  // through an index by id (the first list with it), taking in the lists added since the last
  // look-up: numbered paragraphs would otherwise walk every list of the document.
  TKDNNumbering *ListLevel(int32_t AListId, int ALevel);
  std::unordered_map<int32_t, TKDNNumberingsList *> FListIndex;
  int FListsIndexed = 0;
  // The store's links by kind, what they keep and address (LinkOf), and how many are indexed.
  std::unordered_map<String, TKDNHyperlink *> FLinkIndex;
  int FLinksIndexed = 0;
  // The stored pictures by target (GetPictureByRId), and how many are indexed.
  std::unordered_map<String, TKDNPicture *> FPictureIndex;
  int FPicturesIndexed = 0;
  // The notes of each kind (footnotes, endnotes) by their id in the file, the first of each, and how
  // many are indexed.
  TKDNFootnoteItem *NoteOf(bool AEndnote, int32_t AFileId);
  std::unordered_map<int32_t, TKDNFootnoteItem *> FNoteIndex[2];
  int FNotesIndexed[2] = {0, 0};
};

// Reads AXml, the XML text of a styles part, into AEditor's style sheet as the styles step of a
// load does (styles with an id the sheet has are reused); the document's built-in styles.
void KDNReadXmlDefaultStyles(TKDNLogDocEditor *AEditor, const String &AXml);

}  // namespace kdn

#pragma once
// The HTML reader: an HTML page (a file, a stream, the clipboard's "HTML Format") into an editor's
// paragraph list or into a detached list, with the formatting its elements and its CSS give.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/KDNHTMLTypes.h"
#include "formats/KDNReadHTMLCSS.h"
#include "foundation/KDNHTMLUtils.h"
#include "layout/KDNImportDoc.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogTable.h"
#include "rtl/ObjectList.h"
#include "rtl/Sets.h"
#include "rtl/Types.h"

namespace kdn {

class TStream;
class TStringList;
class TXsbDOMAttributes;
class TXsbHtmlDOMNode;
class TKDNHtmlDOM;
class TKDNCharRunFootnote;
class TKDNLogPara;
class TKDNLogParas;
class TKDNParaStyle;

enum TKDNReadHtmlOption : uint8_t { arhoIgnoreAlignOnLI, arhoIgnoreAbsoluteElements, arhoIgnoreCSS };
using TKDNReadHtmlOptions = TSet<TKDNReadHtmlOption>;

// Asked for the local file of a picture address; a path that does not exist skips the picture.
using TKDNGetFileEvent = std::function<void(TObject *ASender, const String &AFilename, String &AFullPath)>;

// A link element of the page's head.
class TKDNHtmlLink : public TObject {
 public:
  explicit TKDNHtmlLink(const TXsbDOMAttributes &AAttributes);
  bool HasMediaDevice(TKDNHtmlLinkMediaDevice AMedia) const;
  bool HasMediaDevice(std::initializer_list<TKDNHtmlLinkMediaDevice> AMedias) const;

  String FHref;
  String FHrefLang;
  std::vector<TKDNHtmlLinkMediaDevice> FMedia;
  TKDNHtmlLinkRelation FRelation = ahlrUnknown;
  String FType;
  bool FIsCSS = false;
};

class TKDNHtmlLinks : public TKDNObjectList<TKDNHtmlLink> {
 public:
  TKDNHtmlLink *Add(const TXsbDOMAttributes &AAttributes);
  // The style sheets to read, in link order, into FResultList; true when there is one.
  bool MakeCSSList();

  std::vector<String> FResultList;
};

class TKDNHtmlRowSpan : public TObject {
 public:
  TKDNHtmlRowSpan(TKDNTable *ATable, TKDNTableCell *ACell, int32_t ARows)
      : FTable(ATable), FCell(ACell), FRows(ARows) {}
  TKDNTable *FTable;
  TKDNTableCell *FCell;
  int32_t FRows;
};

class TKDNHtmlRowSpans : public TKDNObjectList<TKDNHtmlRowSpan> {
 public:
  void Add(TKDNTable *ATable, TKDNTableCell *ACell, int32_t ARows);
  // The first span recorded for the table, removed from the list; false when there is none.
  bool GetAndDelete(TKDNTable *ATable, TKDNTableCell *&ACell, int32_t &ARows);
};

class TKDNReadHTML : public TKDNImportDoc {
 public:
  explicit TKDNReadHTML(TKDNLogDocEditor *AEditor);
  ~TKDNReadHTML() override;

  // Reads the file when it exists (a missing file is ignored), without its script blocks.
  void LoadFromFile(const String &AFilename) override;
  // Into AParas, which later loads keep.
  void LoadFromFile(const String &AFilename, TKDNLogParas *AParas) override;
  void LoadFromStream(TStream *AStream, bool AAppend) override;
  void LoadFromStream(TStream *AStream, TKDNLogParas *AParas, bool AAppend) override;
  // The file a stream to be read holds, so that the pictures and style sheets beside the page are
  // found (LoadFromFile sets it itself); empty for a page that is no file.
  void SetFileName(const String &AFilename) { FFilename = AFilename; }

  void DEBUG_DumpCSS(TStringList &ALines) const;
  void DEBUG_DumpCSS(const String &AFilename) const;

  TKDNReadHtmlOptions Options() const { return FOptions; }
  void SetOptions(TKDNReadHtmlOptions AValue) { FOptions = AValue; }
  TKDNCHPX *CHPX() const { return FCHPX.get(); }
  bool StrictHtml5() const { return FStrictHtml5; }
  void SetStrictHtml5(bool AValue) { FStrictHtml5 = AValue; }
  TStringList *DefaultCSS() const { return FDefaultCSS.get(); }
  const String &Title() const { return FTitle; }
  const TKDNGetFileEvent &OnGetFile() const { return FGetFileEvent; }
  void SetOnGetFile(TKDNGetFileEvent AValue) { FGetFileEvent = std::move(AValue); }
  TKDNHtmlLinks *Links() const { return FLinks.get(); }

  void ReadCSS(StringView AText) { FCascade.ReadCSS(AText); }
  void ReadCSSFile(const String &AFilename) { FCascade.ReadCSSFile(AFilename); }

  // Attribute values.
  static TKDNPapTextAlign GetAttrAlign(std::string_view AValue);
  // "#" hexadecimal (three digits stand for six), "rgb(...)", or a colour name; ADefault otherwise.
  static uint32_t GetAttrColor(std::string_view AValue, uint32_t ADefault);
  // 1: empty, 2: a fraction (AValue 0..1), 3: points.
  static int GetAttrSize(std::string_view AValue, double &AValue2);
  // Address as a link target: rebuilt through the URL splitter, or after the base address.
  bool MakeURL(const String &AURL, String &AResult) const;

 private:
  struct TFrame;

  void Load(TStream *AStream, bool AAppend);
  void ReadHead(TXsbHtmlDOMNode *AHead);
  void ReadBody(TXsbHtmlDOMNode *ABody, bool AAppend);
  void Walk(TXsbHtmlDOMNode *ABody);
  // Starts a child of the walk; true when it pushed a frame whose children are walked next.
  bool Enter(TXsbHtmlDOMNode *ANode, std::vector<TFrame> &AStack);
  // The steps of Enter, by element group.
  void EnterText(TXsbHtmlDOMNode *ANode);
  bool EnterLeaf(TXsbHtmlDOMNode *ANode);
  void EnterCharacter(TFrame &f, TXsbHtmlDOMNode *ANode);
  void EnterBlock(TFrame &f, TXsbHtmlDOMNode *ANode);
  void EnterHeaderFooter(TFrame &f, TXsbHtmlDOMNode *ANode);
  // Sends what follows to AList until the frame is left.
  void SwitchParas(TFrame &f, TKDNLogParas *AList);
  // The page's own footnotes or endnotes block; false when ANode is no such block.
  bool EnterNotes(TFrame &f, TXsbHtmlDOMNode *ANode);
  // A note's mark, in the text or at the start of its note; false when ANode is no such mark.
  bool EnterNoteMark(TFrame &f, TXsbHtmlDOMNode *ANode);
  // Marks whose note the page did not hold get an empty one.
  void FinishNotes();
  // A table placed apart from the text (absolutely) is a text box of the paragraph before it;
  // false when ANode is no such table or no text box can hold it here.
  bool EnterTextBox(TFrame &f, TXsbHtmlDOMNode *ANode);
  void EnterTable(std::vector<TFrame> &AStack, TXsbHtmlDOMNode *ANode);
  void EnterList(TFrame &f, TXsbHtmlDOMNode *ANode);
  void Begin(TFrame &AFrame, std::vector<TFrame> &AStack);
  void Leave(TFrame &AFrame);

  // Formats.
  void Save();
  void Restore();
  // Starts an element: flushes, applies its CSS, adds a paragraph when asked or due, adds its content.
  void Start(TXsbHtmlDOMNode *ANode, bool AAddPara, bool AKeepContent = true);
  void StartCSS(TXsbHtmlDOMNode *ANode);
  void StartContent(TXsbHtmlDOMNode *ANode, bool AAddPara, const String &AContent);
  void AddContent(const String &AText);

  // Paragraphs and text.
  TKDNLogParas *Dest();
  // The address of the link the text stands in ("#name" for a place in the page), empty outside
  // one.
  String LinkAddress() const;
  // The destination when it is there already; none in a table that has no cell yet (asking
  // Dest() there would open a row).
  TKDNLogParas *OpenDest();
  TKDNLogPara *AddPara();
  // Gives the last paragraph of the destination, when it has text and no room below it, the room
  // a block of text leaves below it: a paragraph, a heading, a list or preformatted text that
  // starts next, or a list that ends, parts itself so from the text before it.
  void RoomBelowLast();
  TKDNLogPara *CurrentPara();
  void Flush();
  void FlushRaw();
  void AppendRun(TKDNLogPara *APara, const String &AText);
  String DecodeRefs(const String &AText) const;
  void BlockStart();

  // CSS: collects the element's values (FValues) and applies them to the current formats.
  void DoCSS(TXsbHtmlDOMNode *ANode);
  void CollectCSSProps(TXsbHtmlDOMNode *ANode);
  void AddFirstLetter(TXsbHtmlDOMNode *ANode, const String &AContent);
  double BaseSize() const;

  // Structure.
  void DoTableStart(TFrame &AFrame);
  // The place a table's CSS gives it (floated, or aligned by automatic margins); AAround are the
  // left indent, room before, right indent and room after the text had before the table's CSS.
  void PlaceTable(TKDNTable *ATable, const double (&AAround)[4]);
  // Moves the rows of ATable to the end of AInto and drops ATable; ARowsAlign is where they stood.
  void JoinTable(TKDNTable *ATable, TKDNTable *AInto, TKDNPapTextAlign ARowsAlign);
  void DoTD(TXsbHtmlDOMNode *ANode);
  void DoTR(TXsbHtmlDOMNode *ANode);
  void PostProcessTABLE(TKDNTable *ATable);
  void SizeColumns(TKDNTable *ATable);
  TKDNHtmlCSSValues::TListStyle GetNumberingStyle(TXsbHtmlDOMNode *ANode) const;
  void DoIMG(TXsbHtmlDOMNode *ANode);
  void DoInput(TXsbHtmlDOMNode *ANode);
  void MissingPicture(TXsbHtmlDOMNode *ANode);
  TKDNPicture *PagePicture(std::string_view AAddress);
  struct TMissing;
  void NotFound(const String &ASource, TMissing &AMissing);
  // Gives APara the page break an element asked for, once.
  void TakePageBreak(TKDNLogPara *APara);
  // A place a link may lead to (an element's "id", an anchor's "name"): a bookmark where the
  // element's text starts, which may be in a paragraph not yet added.
  void MarkTarget(const std::string &AName);
  void PlaceTargets(TKDNLogPara *APara);
  // The document's paragraph style of a heading level (1 to 6), made when the document has none.
  TKDNParaStyle *HeadingStyle(int ALevel);

  std::unique_ptr<TKDNCHPX> FCHPX;
  bool FStrictHtml5 = false;
  String FFilename;
  TKDNLogParas *FParas = nullptr;  // not owned
  TKDNHtmlCascade FCascade;
  TKDNHtmlCSSValues FValues;  // of the element being started
  std::unique_ptr<TStringList> FDefaultCSS;
  std::unique_ptr<TKDNHtmlLinks> FLinks;
  String FCurrText;
  // A lone blank waiting at the start of FCurrText, with the format and link it was met in.
  bool FBlankHeld = false;
  std::unique_ptr<TKDNCHPX> FBlankCHPX;
  String FBlankURL;
  std::unique_ptr<TKDNPAPX> FCurrPAPX;
  std::unique_ptr<TKDNCHPX> FCurrCHPX;
  std::unique_ptr<TKDNDocPropBorders> FCurrBrdrs;
  // The formats saved for the enclosing elements, innermost last (FSavedCount of them). A slot
  // stays for the next element as deep, so that saving, done for nearly every element, allocates
  // nothing once the walk has been that deep.
  struct TSavedFormats {
    std::unique_ptr<TKDNCHPX> CHPX;
    std::unique_ptr<TKDNPAPX> PAPX;
    std::unique_ptr<TKDNDocPropBorders> Brdrs;
  };
  std::vector<TSavedFormats> FSaved;
  size_t FSavedCount = 0;
  bool FRawMode = false;
  TKDNURLParts FBaseURL;
  String FCurrURL;
  TKDNTableStack FTableStack;
  TKDNHtmlRowSpans FTblRowSpans;
  std::unique_ptr<TStringList> FPageHLinks;
  std::vector<String> FPendingTargets;  // waiting for the text they stand before
  bool FAddParaOnCR = false;
  bool FAbsElement = false;
  bool FNotDispElem = false;
  // An element asked for a page break before it: the next paragraph added takes it.
  bool FPageBreakDue = false;
  String FTitle;
  // The head's "author", "description" and "keywords" meta elements.
  String FAuthor, FDescription, FKeywords;
  // The subject under its own name and under "classification", which pages also carry it as.
  String FSubject, FClassification, FCategory;
  TKDNGetFileEvent FGetFileEvent;
  TKDNReadHtmlOptions FOptions;
  TKDNLogPara *FListLast = nullptr;  // the last item of the innermost open list
  bool FListOpen = false;
  bool FInItem = false;                // inside a list item of the innermost list
  bool FItemDue = false;               // the paragraph being added starts a list item
  TKDNLogPara *FItemPara = nullptr;    // the open item's paragraph while it is still empty
  int FListStart = 0;                  // the innermost ordered list's first number, 0 for 1
  bool FListFirst = false;             // the innermost list has had no item yet
  int FListDepth = 0;                  // how deep the innermost list stands in the lists around it
  TKDNLogParas *FListParas = nullptr;  // where the innermost list's items go
  // Note marks in the text not yet given their note, by kind (endnote) and number.
  struct TNoteMark {
    TKDNCharRunFootnote *Run;
    TKDNNumberingStyleType Style;
  };
  std::map<std::pair<bool, int>, TNoteMark> FNoteMarks;
  int FNotesKind = -1;                   // inside the page's footnotes (0) or endnotes (1), else -1
  TXsbHtmlDOMNode *FBodyNode = nullptr;  // the element whose children are the page's body
  bool FRightToLeft = false;             // the element whose content comes now reads right to left
  TKDNLogPara *FBoxPara = nullptr;       // a paragraph made for a text box, which the next block fills
  // Pictures of this load that the document does not show: not there, or there and not readable
  // as a picture; how many, and the first one's address.
  struct TMissing {
    int Count = 0;
    String First;
  };
  TMissing FNotFound, FUnreadable;
  int FRadios = 0;  // radio buttons read as check boxes
};

}  // namespace kdn

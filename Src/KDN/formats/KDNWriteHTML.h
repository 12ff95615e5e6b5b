#pragma once
// Writes the document held by an editor as one HTML page: a head with the style element of the
// CSS classes a first pass gathers, and a body with the page header, the main text, the notes and
// the page footer. Pictures are written as files beside the page.
//
// The page is 7-bit text: document text goes out with entity references, attribute values with
// character references, CSS names with CSS escapes and addresses percent-encoded, so that no
// character is lost whatever the reader takes the page's code page to be. The writer never
// changes the document: which class belongs to which format is its own business.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/KDNWriteHTMLCSS.h"
#include "rtl/Sets.h"
#include "rtl/Types.h"

namespace kdn {

class TStream;
class TStringList;
class TKDNLogDocEditor;
class TKDNLogParas;
class TKDNLogPara;
class TKDNTable;
enum TKDNPapTextAlign : uint8_t;
class TKDNCharRun;
class TKDNCHPX;
class TKDNPAPX;
class TKDNTabStop;
class TKDNNumbering;
class TKDNGraphicObj;
class TKDNGraphicRotate;
class TKDNPicture;
class TKDNCharRunPicture;
class TKDNDocPropBorder;
class TKDNDocPropBordersView;
class TKDNTabStop;
class TKDNTabStops;
class TKDNListLabels;

enum TKDNHTMLWriteOption : uint8_t {
  aweoSimpleCSS,
  aweoSimpleFontTag,
  aweoSaveImages,
  aweoSaveFootnotes,
  aweoSaveTextBoxes,
  aweoUsePageWidth,
  aweoUsePageMargins,
  aweoSaveHeader,
  aweoSaveFooter,
  aweoColumns
};
using TKDNHTMLWriteOptions = TSet<TKDNHTMLWriteOption, 16>;

// Every option but the two simple ones (which have no effect) and the column blocks.
inline TKDNHTMLWriteOptions KDNHTMLWriteDefaultOptions() {
  return {aweoSaveImages,     aweoSaveFootnotes, aweoSaveTextBoxes, aweoUsePageWidth,
          aweoUsePageMargins, aweoSaveHeader,    aweoSaveFooter};
}

class TKDNWriteHTML : public TObject {
 public:
  explicit TKDNWriteHTML(TKDNLogDocEditor *ADoc);
  ~TKDNWriteHTML() override;
  TKDNWriteHTML(const TKDNWriteHTML &) = delete;
  TKDNWriteHTML &operator=(const TKDNWriteHTML &) = delete;

  // Writes the page. Pictures go to TempPath; with no TempPath no picture file is written (the
  // page keeps its img elements), so that a save to a stream never puts files into the process's
  // working folder.
  void SaveToStream(TStream *AStream);
  // Creates (replaces) the file. An empty TempPath becomes the file's folder, an empty Title the
  // file's name with its extension.
  void SaveToFile(const String &AFilename);

  // The prefix of picture addresses in the page; empty: the pictures stand beside the page.
  const String &ImgPath() const { return FImgPath; }
  void SetImgPath(const String &AValue) { FImgPath = AValue; }
  // The folder picture files are written to.
  const String &TempPath() const { return FTempPath; }
  void SetTempPath(const String &AValue) { FTempPath = AValue; }
  TKDNHTMLWriteOptions Options() const { return FOptions; }
  void SetOptions(TKDNHTMLWriteOptions AValue) { FOptions = AValue; }
  // The page's title where the document has none of its own (a save by file name sets the file's
  // name).
  const String &Title() const { return FTitle; }
  void SetTitle(const String &AValue) { FTitle = AValue; }
  // Held for the application; not written.
  TStringList *Script() const { return FScript.get(); }
  TStringList *ExtraCSS() const { return FExtraCSS.get(); }
  // When set, every picture file and folder made is added to it, in the order made (so that a
  // failed save can remove them, KDNRemoveCreated).
  void SetWrittenFiles(std::vector<String> *AList) { FWrittenFiles = AList; }
  // The folder the page itself is written to, when known: pictures written there (or below it)
  // are addressed relative to the page.
  const String &PageFolder() const { return FPageFolder; }
  void SetPageFolder(const String &AValue) { FPageFolder = AValue; }
  TKDNCSS *CSS() const { return FCSS.get(); }

 private:
  // ---- the collect pass and the fixed selectors (KDNWriteHTML.cpp)
  void CollectData();
  void CollectParasData(TKDNLogParas *AParas);
  void CollectPAPXData(TKDNLogPara *APara);
  TKDNCSSSelector *CollectCHPXData(const std::string &ATag, const TKDNPAPX *APAPX, const TKDNCharRun *ARun,
                                   const TKDNCHPX *ACHPX);
  void CollectTableData(TKDNTable *ATable);
  void CollectBordersData(TKDNCSSSelector *ASelector, const TKDNDocPropBordersView &ABorders);
  void CollectBorderData(TKDNCSSSelector *ASelector, TKdCSSProp AProp, const TKDNDocPropBorder *ABorder);
  // The selector equal to ASelector when there is one, else ASelector named APrefix + number.
  TKDNCSSSelector *ShareOrAdd(std::unique_ptr<TKDNCSSSelector> ASelector, const char *APrefix);
  void SetDefault();
  TKDNLogDocEditor *HeaderDoc() const;
  TKDNLogDocEditor *FooterDoc() const;

  // ---- the body (KDNWriteHTMLBody.cpp)
  void DoDocument();
  void DoParas(TKDNLogParas *AParas, bool AInCell, TKDNGraphicRotate *AShape);
  void DoPara(TKDNLogPara *APara, bool AInCell, TKDNGraphicRotate *AShape);
  void DoCharRun(TKDNLogPara *APara, TKDNCharRun *ARun, TKDNGraphicRotate *AShape);
  void DoTab(TKDNLogPara *APara, TKDNCharRun *ARun, TKDNGraphicRotate *AShape);
  void DoNumberingBullet(TKDNLogParas *AParas, int &AIndex, bool AInCell);
  void DoNumberingNum(TKDNLogParas *AParas, int &AIndex, bool AInCell);
  void DoNumberingItem(TKDNLogPara *APara, bool AInCell);
  // Starts the element ATag (li, or div for an item that shows its label as text) of a list item
  // whose list's items start at FListLeft; returns where the item's text starts.
  double OpenItem(TKDNLogPara *APara, const TKDNNumbering *ALevel, const char *ATag);
  void DoTable(TKDNTable *ATable);
  // Rows AFrom to ATo (not included) of a table as one table of the page, standing as AAlign
  // says; those after the first go on with the table before them.
  void DoTableRows(TKDNTable *ATable, int AFrom, int ATo, TKDNPapTextAlign AAlign);
  void DoTextBox(TKDNLogDocEditor *AEditor);
  // AInLine: the object is held by a run of the text, not placed by the paragraph.
  void DoGraphic(TKDNGraphicObj *AGraphic, bool AInLine);
  // A picture the object shows, at the object's size and place, without the part a crop takes off
  // each side (fractions of the size). False when the picture holds no data.
  bool WritePicture(TKDNGraphicObj *AGraphic, TKDNPicture *APicture, const double (&ACrop)[4], bool AInLine);
  // Says what the page could not hold of drawings kept from a file (charts, diagrams, embedded
  // objects): those shown by their pictures and those left out.
  void WarnDrawingsLost();
  void DoPicture(TKDNCharRunPicture *ARun);
  void DoNoteRef(TKDNCharRun *ARun);
  // Ends the boxes of the text between tabs that are open.
  void EndTabSpan(bool ALine);
  // The stop the tab with this number in its row goes to; nil for a default stop.
  const TKDNTabStop *StopOf(TKDNLogPara *APara, int ATab) const;
  // Starts the box of the text from run AFromRun to the next tab of the row, when where that text
  // starts and the tab's stop are known.
  void OpenTabSegment(TKDNLogPara *APara, int AFromRun);
  // The address under which the page refers to a picture file written to TempPath.
  String PictureAddress(const String &AFileName) const;
  // Writes the bytes as a new picture file in TempPath, named "Pict" + number + "." + AExt unless
  // that name is taken by other bytes; the name used, empty when no file is written.
  String SavePicture(const String &AExt, const uint8_t *AData, size_t ASize);

  // ---- output
  // Queues an attribute; the value is quoted unless it is only letters, digits and "-_.:/", and
  // "&", quotes, angle brackets and every character above ASCII become character references.
  void WAttr(const char *AName, const String &AValue);
  void WAttr(const char *AName, const std::string &AValue);
  void WAttr(const char *AName, Integer AValue);
  void WAttrStyle(const std::string &AText);
  void WTag(const char *AName);
  void WTagCR(const char *AName);
  void WEndTag(const char *AName);
  void WEndTagCR(const char *AName);
  void WStr(const char *AText) { FOut += AText; }
  void WStr(const std::string &AText) { FOut += AText; }
  void WCRLF() { FOut += "\r\n"; }
  // Document text with entity references; marks that something was written in the paragraph.
  void WStrEncoded(const String &AText);
  void Flush();

  TKDNCSSSelector *ParaSelector(const TKDNLogPara *APara) const;
  // "h1" to "h6" for a paragraph of the outline (by its own or its style's level), else nullptr.
  static const char *HeadingTag(const TKDNLogPara *APara);
  TKDNCSSSelector *RunSelector(const TKDNCharRun *ARun) const;
  TKDNCSSSelector *LevelSelector(const TKDNNumbering *ALevel) const;
  TKDNCSSSelector *TableSelector(const TKDNTable *ATable) const;

  std::vector<std::string> FAttrs;
  TKDNLogDocEditor *FDoc;
  TStream *FStream = nullptr;
  std::string FOut;
  std::unique_ptr<TKDNCSS> FCSS;
  // Which class each format got: paragraphs by their property list, runs by the run (a run
  // without properties of its own takes its class from its paragraph's style), list levels by
  // the level, tables by the table.
  std::unordered_map<const void *, TKDNCSSSelector *> FParaClass;
  std::unordered_map<const void *, TKDNCSSSelector *> FRunClass;
  std::unordered_map<const void *, TKDNCSSSelector *> FLevelClass;
  std::unordered_map<const void *, TKDNCSSSelector *> FTableClass;
  // Where the items of the list being written start, in points from the edge of the block that
  // holds the list (the body, a cell, a text box).
  double FListLeft = 0;
  // Counts the numbered paragraphs as they are written, for the numbers their lists show.
  std::unique_ptr<TKDNListLabels> FLabels;
  // A dropped capital's paragraph, written floated at the start of the paragraph it drops into.
  TKDNLogPara *FDropCap = nullptr;
  int FTabIndex = 0;
  // The label the next list item shows as text, when its list cannot show it.
  String FItemLabel;
  // The run being written, the span elements of tab boxes open, and the box of the text before
  // the next tab: whether there is one and it is a right stop's, and whether (and where, in
  // points from the margin) the text after the last tab starts for sure.
  int FRunAt = 0;
  double FRowStart = 0;
  int FTabSpans = 0;
  bool FSegmentBox = false;
  bool FSegmentAfter = false;
  bool FSegmentKnown = false;
  double FSegmentStart = 0;
  bool FTextWritten = false;
  TKDNCSSSelector *FSelDefFont = nullptr;
  TKDNCSSSelector *FSelHR33 = nullptr;
  bool FHasNumb = false;
  bool FHasHeading = false;
  bool FHasTable = false;
  bool FHasHR33 = false;
  bool FHasTextBox = false;
  Integer FPictCnt = 0;
  // Drawings the model keeps for a DOCX save written here as their pictures only, and those with
  // no picture to write.
  Integer FDrawingsAsPictures = 0;
  Integer FDrawingsLeftOut = 0;
  // Equations written as their text.
  Integer FEquationsAsText = 0;
  // Imported chunks of another format the page cannot hold.
  Integer FChunksLost = 0;
  // A check box written as an input, whose shown blanks are passed over until its end.
  bool FInCheckBox = false;
  bool FPictFolderReady = false;
  // Where the pictures are written (with a slash): a staging folder put in place with the page, or
  // the pictures folder itself.
  String FStagingPath;
  TKDNHTMLWriteOptions FOptions;
  String FTitle;
  String FImgPath;
  String FTempPath;
  String FPageFolder;
  std::unique_ptr<TStringList> FScript;
  std::unique_ptr<TStringList> FExtraCSS;
  std::vector<String> *FWrittenFiles = nullptr;
};

// The class of a page's table that goes on with the table right before it: rows of one table that
// stand otherwise across the text than those before them (a reader of ours joins the two again).
inline constexpr std::string_view KDNHtmlTableGoesOn = "TableGoesOn";

// A floating table's anchors (text, margin, page) and horizontal alignments (right, outside) as the
// model numbers them.
inline constexpr int32_t KDNHtmlTblpText = 0, KDNHtmlTblpMargin = 1, KDNHtmlTblpPage = 2;
inline constexpr int32_t KDNHtmlTblpRight = 2, KDNHtmlTblpOutside = 4;

// The folder a page saved as AFileName keeps its pictures in, beside it: the page's name without
// its extension and "_files" ("report.html" keeps them in "report_files"), with a trailing "/".
String KDNHTMLPictureFolder(const String &AFileName);

// Text as HTML character data: entity references as the HTML vocabulary gives them, a character
// outside the basic plane as one numeric reference, and no character that a page may not hold
// (control characters but tab, CR and LF, lone surrogates, non-characters).
std::string KDNHTMLEncodeText(const String &AText);
// An attribute value's text: "&", quotes and angle brackets and every character above ASCII as
// character references.
std::string KDNHTMLEncodeAttr(const String &AText);
// An address with every byte of its UTF-8 form that may not stand in an address percent-encoded
// ("%" itself stays: an address may already be encoded).
std::string KDNHTMLEncodeURL(const String &AAddress);
// A relative address of a file by its path: as KDNHTMLEncodeURL, and "#", "?" and "%" encoded too,
// which in a file's name are characters of the name, not an address's fragment, query or escape.
std::string KDNHTMLEncodePath(const String &APath);

}  // namespace kdn

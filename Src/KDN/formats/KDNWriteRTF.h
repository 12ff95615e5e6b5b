#pragma once
// Writes the document of an editor, or a selection of it, as RTF: one line of 8-bit text with
// every character above ASCII as a Unicode escape. A first pass gathers the fonts, colours, styles
// and lists the text refers to; the second writes the header, the tables, the headers and footers
// and the body.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "rtl/Types.h"

namespace kdn {

class TStream;
class TKDNLogDocEditor;
class TKDNLogSelection;
class TKDNLogParas;
class TKDNLogPara;
class TKDNTable;
class TKDNTableRow;
class TKDNTableCell;
class TKDNCharRun;
class TKDNPermission;
class TKDNCHPX;
class TKDNPAPX;
class TKDNSEP;
class TKDNStyle;
class TKDNParaStyle;
class TKDNParaData;
class TKDNNumbering;
class TKDNNumberingsList;
class TKDNDocPropBorder;
class TKDNParaFrame;
class TKDNGraphicObj;
class TKDNGraphicLine;
class TKDNGraphicPicture;
class TKDNGraphicShape;
class TKDNTAPX;
class TKDNCharRunPicture;
class TKDNCharRunLinked;
class TKDNComment;
class TKDNRevisionData;
class TKDNComplexField;
class TKDNPicture;
struct TRtfFont;
class TKDNListLabels;
class TKDNBitmap;
class TMemoryStream;

enum TKDNPictureType : uint8_t;

class TKDNWriteRTF : public TObject {
 public:
  explicit TKDNWriteRTF(TKDNLogDocEditor *ADoc);
  ~TKDNWriteRTF() override;
  TKDNWriteRTF(const TKDNWriteRTF &) = delete;
  TKDNWriteRTF &operator=(const TKDNWriteRTF &) = delete;

  // Without a selection the editor's whole body; with one only the selected content, with the
  // fonts and colours of the whole document in the tables. The stream stays after the text.
  void SaveToStream(TStream *AStream, TKDNLogSelection *ASelection = nullptr);

 private:
  // ---- the passes (KDNWriteRTF.cpp)
  void DoMainDocument(TKDNLogParas *AParas);
  void CollectParas(TKDNLogParas *AParas);
  void CollectPara(TKDNLogPara *APara);
  void CollectCHPX(const TKDNCHPX *ACHPX);
  void CollectPAPX(const TKDNPAPX *APAPX, bool AOwnColor);
  void CollectBorder(const TKDNDocPropBorder *ABorder);
  void CollectStylesData();
  void CollectNumberingsData();
  void AddFont(const String &AName);
  void AddColor(uint32_t AColor);
  void DoHeader();
  void DoSEP(const TKDNSEP *ASEP);
  // The sections of the body in order, when it has more than one or its one has columns.
  void CollectSections(TKDNLogParas *AParas);
  // \\sectd and a section's page size, orientation, margins, columns and break.
  void DoSection(const TKDNSEP *ASEP);
  // The section's page numbers and its text's vertical alignment, as the section keeps them;
  // whether it has any (a document of one section then writes it as a section).
  void DoSectionKept(const TKDNSEP *ASEP);
  static bool HasSectionKept(const TKDNSEP *ASEP);
  // The document's information: its properties' texts and times.
  void DoInfo();
  void DoFontTable();
  void DoColorTable();
  void DoStyles();
  void DoNumberings();
  void DoLevelText(const TKDNNumbering *ALevel);
  // A \\listlevel group: the level's kind, place, start, text and label font.
  void DoListLevel(const TKDNNumbering *ALevel);
  // The \\listoverride of number ALs: AList counted in ACountIn, with the formats of the levels it
  // shows otherwise.
  void DoListOverride(const TKDNNumberingsList *AList, const TKDNNumberingsList *ACountIn, int ALs);

  // ---- the body (KDNWriteRTFBody.cpp)
  void DoHeadersFooters();
  // An instruction that holds fields, from the runs a package gave it (UTF-8 XML under the prefix
  // w): its text, and each field in it as a field group of its own, with its result.
  void DoKeptInstruction(const std::string &AXml);
  // A section's line numbers and page borders, as the section keeps them (UTF-8 XML under the
  // prefix w).
  void DoLineNumbers(const std::string &AXml);
  void DoPageBorders(const std::string &AXml);
  // The colours of the page borders the body's sections keep, for the colour table.
  void CollectPageBorderColors(TKDNLogParas *AParas);
  // The headers and footers a section after the first shows otherwise than the section before it:
  // those of a kind it gives none of go on from the section before, as RTF readers take them.
  void DoSectionHeadersFooters(const TKDNSEP *ASEP);
  // What ASEP's pages show of each kind (THdrFtrSlot), given what the section before shows (nil
  // for the first section): the stories it names, the rest going on from the section before; a
  // section no reader named any for shows the document's own.
  using THdrFtrShown = std::array<TKDNLogDocEditor *, 6>;
  THdrFtrShown ShownHdrFtrs(const TKDNSEP *ASEP, const THdrFtrShown *ABefore) const;
  // The groups of the kinds AShown shows otherwise than ABefore (nil: every kind it shows).
  void WriteHdrFtrs(const THdrFtrShown &AShown, const THdrFtrShown *ABefore);
  void DoParas(TKDNLogParas *AParas, int ADepth);
  void DoPara(TKDNLogPara *APara, int ADepth);
  void DoListText(TKDNLogPara *APara, const TKDNNumbering *ALevel);
  void DoTabs(TKDNLogPara *APara);
  void DoPAPX(TKDNLogPara *APara);
  // A paragraph style's paragraph properties, for the stylesheet.
  void DoStylePAPX(const TKDNParaStyle *AStyle);
  // Alignment, shading, indents and spacing (AOwn: the paragraph's own list, nil for a style;
  // ABase: what the style a reader applies gives, nil when none).
  void DoParaData(const TKDNParaData &AData, const TKDNPAPX *AOwn, const TKDNParaData *ABase);
  void DoParaBorders(const TKDNParaData &AData);
  void DoBorder(const char *AName, const TKDNDocPropBorder *ABorder);
  // Answers the index of the last run it wrote.
  int DoCharRun(TKDNLogPara *APara, int AIndex);
  void DoCHPX(TKDNLogPara *APara, const TKDNCharRun *ARun);
  // AStyleFont: the font of the paragraph's style, whose letter effects the run switches off
  // where it does not show them.
  // ARightToLeft: the run's text reads right to left, and so is marked last.
  void DoFontData(const TRtfFont &AFont, const TKDNStyle *ACharStyle, const TRtfFont *AStyleFont = nullptr,
                  bool ARightToLeft = false);
  // The paragraph style a reader gives the paragraph (nil: none written).
  const TKDNStyle *WrittenParaStyle(const TKDNLogPara *APara) const;
  // The font a paragraph style shows (nil for nil), made once a style.
  const TRtfFont *ParaStyleFont(const TKDNStyle *AStyle);
  int DoSimpleField(TKDNLogPara *APara, int AIndex);
  // A complex field's marker, or a field character or instruction run: opens a field's groups,
  // goes from its instruction to its result, or closes them.
  void DoFieldMark(const TKDNCharRun *ARun);
  void DoFormField(const TKDNComplexField *AField);
  // Closes the fields opened since ADepth of them were open.
  void CloseFields(size_t ADepth);
  // A run's tracked insertion or deletion (the run is a group of its own, which ends it).
  void DoRevision(const TKDNCharRun *ARun);
  void DoRevision(const TKDNRevisionData *ARevision);
  // The mark that ends APara, with its tracked insertion or deletion.
  void WParOf(const TKDNLogPara *APara);
  void DoRevTable();
  // The users and groups that editing permission ranges name (\protusertbl), each range's entry
  // by its name (a group's, lower case, or a user's).
  void DoProtUsers();
  // The page's colour (\background), when the document gives one.
  void DoPageColor();
  static String PermissionUser(const TKDNPermission *APermission);
  int ProtUserRef(const TKDNPermission *APermission) const;
  // A run's tracked formatting change: by whom, when, and its look before it; a paragraph's.
  void DoFormatRevision(TKDNLogPara *APara, const TKDNCharRun *ARun);
  void DoParaFormatRevision(TKDNLogPara *APara);
  // The author and time words of a tracked change (AAuthor, ADate: their control words).
  void WRevisionBy(const char *AAuthor, const char *ADate, const TKDNRevisionData *ARevision);
  // An annotation's range mark; its text after the range's end (or at a mark without range).
  void DoComment(const TKDNCharRunLinked *AMarker);
  // An annotation's text as a package kept it: its looks, fields and links; false when it keeps
  // none or its lines are no longer those (its lines are written then).
  bool DoKeptComment(const TKDNComment *AComment);
  void DoNote(const TKDNCharRun *ARun);
  void DoTable(TKDNTable *ATable, int ADepth);
  // The cell of the row above at left edge ALeft (whole points) belongs to a vertical merge.
  bool MergeAbove(TKDNTable *ATable, TKDNTableRow *ARow, int64_t ALeft);
  // The right edges (points from the row's start) of the table's grid columns: edge k ends the k
  // columns before it; -1 where no row has a cell ending there.
  static std::vector<double> GridEdges(TKDNTable *ATable);
  // The right edges of the grid columns a cell spans, from ALeft to its own right edge ARight at
  // whole points: one for a cell of one column (or one too narrow to part at whole points).
  static std::vector<int64_t> SpanEdges(const TKDNTableCell *ACell, const std::vector<double> &AGrid, int AColumn,
                                        double ALeft, double ARight);
  void DoRowProps(TKDNTable *ATable, TKDNTableRow *ARow, const std::vector<double> &AGrid);
  // The width (points) of the grid columns ARow leaves empty before its first cell (AAfter: after
  // its last), as the row states it or the grid's edges give it; 0 when it skips none or none is
  // known.
  static double SkippedWidth(const TKDNTableRow *ARow, const std::vector<double> &AGrid, bool AAfter);
  // Lines: a shape of two ends.
  void DoLine(const TKDNGraphicLine *ALine, bool AInFlow);
  // A table's fixed layout and floating place, as a package keeps them.
  void DoTableLayout(const TKDNTAPX *ATAPX);
  void DoCellBorder(TKDNTable *ATable, TKDNTableCell *ACell, int ASide);
  void DoFrame(const TKDNParaFrame *AFrame);
  // AInFlow: the graphic is a run of the text, which stands in its line whatever its wrap says.
  void DoGraphic(TKDNGraphicObj *AGraphic, bool AInFlow = false);
  // The text a shape draws along its path (WordArt, a watermark), its name and its alignment
  // (AMarkPlace: a watermark without a place of its own, in the middle of the margins).
  void DoTextPath(const TKDNGraphicShape *AShape, bool AMarkPlace);
  void DoPicture(const TKDNCharRunPicture *ARun);
  // A graphic's picture at the graphic's size (and crop, for a picture object).
  void DoPicture(const TKDNGraphicObj *AGraphic, TKDNPicture *APicture);
  // The picture a graphic shows: a picture object's, or the fill of a shape without text (an
  // embedded object's frame); nil for none.
  static TKDNPicture *ShownPicture(const TKDNGraphicObj *AGraphic);
  // Opens an embedded object's group up to its result, when the graphic keeps one RTF can hold.
  bool WBeginObject(const TKDNGraphicObj *AGraphic);
  void DoPictureData(TKDNPictureType AType, TMemoryStream *AData, double AGoalW, double AGoalH, Integer APixW,
                     Integer APixH, const TKDNGraphicPicture *ACrop, TKDNBitmap *ABitmap);

  // ---- output
  void WStr(const char *S) { FOut += S; }
  void WStr(const std::string &S) { FOut += S; }
  void WChar(char C) { FOut += C; }
  void WInt(int64_t N);
  void WProp(const char *AName);
  void WProp(const char *AName, int64_t N);
  void WPropTwips(const char *AName, double APoints);
  void WPropTwipsNZ(const char *AName, double APoints);
  void WBeginGroup() { FOut += '{'; }
  void WBeginGroup(const char *AName);
  void WEndGroup(int ACount = 1) { FOut.append(static_cast<size_t>(ACount), '}'); }
  // \\plain, and inside a cell the paragraph's table level again.
  void WPlain();
  // \\intbl (and \\itap) for a paragraph in a cell.
  void WTableLevel();
  // A paragraph mark, never sub- or superscript: some readers drop a paragraph whose mark is.
  void WPar() {
    if (FSubSuper) WStr("\\nosupersub");
    FSubSuper = false;
    WStr("\\par");
  }
  void WShpProp(const char *AName, int64_t AValue);
  void WBeginField(const String &AInstr);
  void WStrUC(const String &AText);
  void WStream(TMemoryStream *AStream);
  // Bytes as hex digits, two a byte.
  void WHex(const uint8_t *ABytes, size_t ASize);
  void Flush();

  int FontRef(const String &AName) const;
  int ColorRef(uint32_t AColor) const;
  int StyleRef(const TKDNStyle *AStyle) const;
  int ListRef(const TKDNNumberingsList *AList) const;
  // The list whose count AList goes on with, when it counts with another one (else nil).
  const TKDNNumberingsList *CountsWith(const TKDNNumberingsList *AList) const;
  // The list whose \\ls a paragraph of ALevel names (see FCountStart).
  const TKDNNumberingsList *WrittenList(const TKDNNumbering *ALevel);

  TKDNLogDocEditor *FDoc;
  TStream *FStream = nullptr;
  std::string FOut;
  // Font names in order (the position is the font number), found by their lower-cased name.
  std::vector<String> FFontTable;
  std::unordered_map<String, int> FFontIndex;
  // Colours $RRGGBB in order; the position plus one is the colour index.
  std::vector<uint32_t> FColorTable;
  std::unordered_map<uint32_t, int> FColorIndex;
  // Every style of the sheet in its order, the default paragraph style first.
  std::vector<TKDNStyle *> FStyles;
  std::unordered_map<const TKDNStyle *, int> FStyleIndex;
  // 1 when the stylesheet starts with a style of the master formatting (the document has paragraph
  // styles but no default one): the style numbers are the positions plus this.
  int FStyleBase = 0;
  std::unordered_map<const TKDNStyle *, std::unique_ptr<TRtfFont>> FStyleFonts;
  // The position of each list in the document's lists.
  std::unordered_map<const TKDNNumberingsList *, int> FListIndex;
  bool FHasNumbering = false;
  // Readers count a list's items by its \\listid and take no new start from an override: a list
  // that starts a shared count anew is a list of its own, and the items that count on after it are
  // written in it. The list that last started each shared count (by the list counted with).
  std::unordered_map<const TKDNNumberingsList *, const TKDNNumberingsList *> FCountStart;
  // The body's last paragraph when it is on a deeper list level: some readers take the level of
  // the document's last paragraph only from its style, which the stylesheet gives it (number
  // FLastLevelStyle).
  TKDNLogPara *FLastLevelPara = nullptr;
  int FLastLevelStyle = -1;
  // That style is one of its own (the paragraph is written with no style of the document).
  bool FLastLevelOwn = false;
  // A drop-cap paragraph not yet written: its letters begin the next paragraph, where readers
  // that leave frames out of the text keep them (ours makes a drop cap of them again).
  TKDNLogPara *FDropCap = nullptr;
  // A selection is written (no headers and footers).
  bool FSelection = false;
  // Charts, diagrams and embedded objects not written as themselves: as their pictures, or left
  // out for want of one (a save says so).
  Integer FDrawingsAsPictures = 0;
  // Ruby written as its base text, without the guide above it.
  Integer FRubyLost = 0;
  Integer FDrawingsLeftOut = 0;
  // The top-level table being written holds tables: its paragraphs name their level.
  bool FNestedTable = false;
  // Labels for list paragraphs the layout has given none (a copied selection's).
  std::unique_ptr<TKDNListLabels> FLabels;
  // The sections of the body, which paragraphs end by \\sect; the next one to write.
  std::vector<const TKDNSEP *> FSections;
  size_t FNextSection = 0;
  // What the last section written shows of each kind of header and footer.
  THdrFtrShown FShownHdrFtrs{};
  TKDNLogParas *FBody = nullptr;
  TKDNLogPara *FLastBodyPara = nullptr;
  // Sub- or superscript was written since the last paragraph mark.
  bool FSubSuper = false;
  // The authors of tracked changes (\revtbl, after its first entry "Unknown").
  std::vector<String> FRevAuthors;
  std::vector<String> FProtUsers;
  std::unordered_map<String, int> FRevAuthorIndex;
  // The fields whose groups are open, innermost last: the first marker of a complex field (nil
  // for one of field characters), and whether its instruction is still being written.
  struct TOpenField {
    const TKDNCharRun *First;
    bool InInstr;
  };
  std::vector<TOpenField> FFields;
  // A run of a tracked formatting change was written: only \plain ends its words for readers.
  bool FFormatChangeOpen = false;
  // The annotations written, by their number in the text.
  std::unordered_map<const TKDNComment *, int> FCommentIds;
  int FParaDepth = 0;  // the table level of the paragraph being written
};

}  // namespace kdn

#pragma once
// Line breaking: one paragraph is cut into words (spaces separate them, a hyphen ends one), each
// word is measured with the device, and words fill rows no wider than the available width less the
// areas at the sides (indents and graphics wrapped there). The result is the paragraph's rows with
// their runs, offsets, width, ascent, descent, line height and x offset, in device pixels.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/KDNGraphicTypes.h"
#include "rtl/ObjectList.h"
#include "rtl/Types.h"

namespace kdn {

class TKDNGDI;
class TKDNLogPara;
class TKDNCharRun;
class TKDNCharRunTab;
class TKDNCharRunSimpleField;
class TKDNFontDataDoc;
class TKDNCHP;
class TKDNPAP;
class TKDNPAPX;
class TKDNPhyRow;
class TKDNTabStop;
enum TKDNTabStopAlignment : uint8_t;
class TKDNParaData;
class TKDNNumbering;
class TKDNGraphicObj;
class TKDNTable;
class TKDNSEP;
class TKDNComplexField;
struct TKDNTextmetrics;

// A twip (the files' smallest length, a twentieth of a point) in pixels of APPI: lengths closer
// than that are one.
double KDNTwipPixels(double APPI);
// The multiple of a row's line height the paragraph's spacing asks for (1 for fixed spacing).
double KDNLineSpacingFactor(const TKDNParaData *AParaData);
// How far a row moves the next one down, in pixels: a tall object its own height, else the line
// height times the spacing multiple, or the fixed spacing in points (exactly, at least).
double KDNRowAdvance(const TKDNPhyRow *ARow, const TKDNParaData *AParaData, TKDNGDI *AGDI);
// Where text after a tab to AStop at APos aligns on a row ARowWidth wide: a right or decimal stop
// beyond the row's end (a style's stop past a wider margin) aligns it at the row's end, as does a
// stop that KDNTabStopAlign sets at the right. AInCell: the row is a table cell's.
double KDNAlignedTabStop(const TKDNTabStop *AStop, double APos, double ARowWidth, bool AInCell = false);
// How text after a tab to AStop at APos aligns on a row ARowWidth wide: as the stop says, but in a
// table cell a left or centred stop of the paragraph's own beyond the cell's end sets it at the right
// of the row, as a right stop there does (the tab, its leader running to the row's end, stays on the
// row's line, as the reference keeps it: a fee list's leaders to a stop past their column); a default
// stop there starts the next row.
TKDNTabStopAlignment KDNTabStopAlign(const TKDNTabStop *AStop, double APos, double ARowWidth, bool AInCell);
// The room a form field takes on its row (pixels, in AGDI's font and its metrics): a drop-down its
// shown entry and its arrow's box beside it, a check box five spaces; -1 for any other field.
// Layout and painting both take it at the field's first marker; the result text that follows
// takes none, being what that marker shows.
double KDNFormFieldRoom(TKDNGDI *AGDI, TKDNComplexField *AField);
// Layout rounds to whole pixels of one reference resolution, whatever the device's, and lets a
// row or a page take what overflows it by less than a thousandth of a point: a document then
// breaks into the same rows and pages on the screen, in page pictures, on a printer and in a PDF,
// each laid out at its own resolution. At the reference resolution a whole pixel is a pixel.
inline constexpr double KDN_LAYOUT_PPI = 96.0;
// APixels of a device of APPI pixels per inch, rounded (KDNLayoutCeil: up) to whole reference
// pixels.
double KDNLayoutRound(double APixels, double APPI);
double KDNLayoutCeil(double APixels, double APPI);
// AReferencePixels reference pixels in pixels of a device of APPI pixels per inch.
double KDNLayoutPixels(double AReferencePixels, double APPI);
// The narrowest row text is set in beside a box (reference pixels).
inline constexpr double KDN_MIN_ROW_WIDTH = 20;
// What a row or page may overflow by and still hold what it is given, in pixels of APPI.
double KDNLayoutSlack(double APPI);
// How far below the row's top its baseline lies, in pixels: the ascent, except that a line of a
// fixed height (exactly, or at least more than the text needs) stands its text on the line's foot.
double KDNRowBaseline(const TKDNPhyRow *ARow, const TKDNParaData *AParaData, TKDNGDI *AGDI);
// The one table that places objects on a page, in points from its top left corner: the stretch of
// the page a relation names (the column's is the margin's; the paragraph's and the line's, which
// only the rows know, the margin's too), and where an object ASize long stands in it by an
// alignment. Inside and outside are the binding's side and the other: left and right on a
// right-hand page, mirrored on a left-hand one; down the page, top and bottom.
struct TKDNStretch {
  double Start = 0, Length = 0;
};
TKDNStretch KDNHorizStretch(TKDNGrObjHorizPosRelative ARel, double APageWidth, double AMargLeft, double AMargRight);
TKDNStretch KDNVertStretch(TKDNGrObjVertPosRelative ARel, double APageHeight, double AMargTop, double AMargBottom);
double KDNAlignedIn(const TKDNStretch &AStretch, double ASize, TKDNGrObjHorizPos AAlign, bool ARightHandPage);
double KDNAlignedIn(const TKDNStretch &AStretch, double ASize, TKDNGrObjVertPos AAlign);
// A graphic wrapped at a side of its paragraph (agow_ParaLeft, agow_ParaRight), in points: where
// its left edge stands from the column's left in a column AColumnWidth wide (AMarginLeft from the
// left of a page APageWidth wide), kept inside the column: where the file placed it (by offset or
// alignment) when the model keeps the file's anchor, else at its side's edge.
double KDNSideGraphicLeft(const TKDNGraphicObj *AGr, double AColumnWidth, double AMarginLeft, double APageWidth);
// How far below its paragraph's top it stands: the file's offset below the paragraph (or its
// first line; above it when negative), else 0 (one placed from the page stands where the page
// puts it).
double KDNSideGraphicTop(const TKDNGraphicObj *AGr);
// Whether the file places it by an offset below its paragraph or line, which the rows know before
// they are set on a page.
bool KDNSideGraphicFromParagraph(const TKDNGraphicObj *AGr);
// Whether the file wants no text beside it, only above and below it.
bool KDNSideGraphicAlone(const TKDNGraphicObj *AGr);
// Whether text goes on both sides of it: the file asks so and the column has room at its left and
// at its right. ALeftEnd: where the room at its left ends (the row left of it is that wide);
// ARightStart: where the room at its right begins, in points from the column's left.
bool KDNSideGraphicBothSides(const TKDNGraphicObj *AGr, double AColumnWidth, double AMarginLeft, double APageWidth,
                             double &ALeftEnd, double &ARightStart);
// Whether the file placed it wholly outside the column (in a page margin): it takes no room from
// the text and stands where the file puts it on the page.
bool KDNSideGraphicInMargin(const TKDNGraphicObj *AGr, double AColumnWidth, double AMarginLeft, double APageWidth);
// The width of the column's side that it holds, its left edge to the column's left (or its right
// edge to the column's right), the room it keeps from the text included; the whole column for
// one alone.
double KDNSideGraphicArea(const TKDNGraphicObj *AGr, double AColumnWidth, double AMarginLeft, double APageWidth);
// The heading rows of a table that stand again atop every page the table goes on to: its leading
// rows marked as header rows, when they were laid out together on one page (their pixel rows are
// set) and take at most half of a page body of ASEP, so that rows still follow them. 0 when none.
Integer KDNRepeatedHeadRows(const TKDNTable *ATable, const TKDNSEP *ASEP, TKDNGDI *AGDI);
// The height in pixels of the first ACount rows of ATable as laid out.
double KDNHeadRowsHeight(const TKDNTable *ATable, Integer ACount);
// Neighbouring paragraphs of one text with the same borders form one bordered block: the top line
// (and its room) above the first only, the bottom line below the last only, the side lines and
// the shading through the room between them.
bool KDNSameParaBorders(TKDNLogPara *AFirst, TKDNLogPara *ASecond);
// Sets AFont to the font of APara's list label (level ALevel): the paragraph style's and the
// paragraph mark's character properties under the level's own, as a heading's number takes the
// heading's size. A first run formatted by itself lends its size (three quarters of it to a bullet,
// ABullet), for documents whose paragraph marks carry no formatting.
// Whether a run is a note's reference whose mark is the text that follows it (a file's own symbol):
// it shows no number of its own and takes no room.
bool KDNMarkShowsNothing(const TKDNCharRun *ACR);
// The run whose font a list label follows: the paragraph's first that holds text, past the
// markers of bookmarks, comments and fields that may stand before it; null when none does.
TKDNCharRun *KDNListLabelRun(TKDNLogPara *APara);
void KDNListLabelFont(TKDNFontDataDoc *AFont, TKDNLogPara *APara, const TKDNNumbering *ALevel,
                      const TKDNCHP *AMasterCHP, bool ABullet);

// An area at a side of the rows: an indent or a graphic the text wraps around. Pixels.
class TKDNFloatSize : public TObject {
 public:
  double Width() const { return FWidth; }
  double Height() const { return FHeight; }
  double CurrHeight() const { return FCurrHeight; }
  bool AlignRigth() const { return FAlignRight; }

  double FWidth = 0;
  double FHeight = 0;
  double FCurrHeight = 0;  // the height still to go
  // A graphic's area that begins this far below the paragraph's top (its height counts from the
  // top): the rows above it are not narrowed.
  double FStart = 0;
  // An area with text on both sides: its width as the left side's while the row right of it is
  // set (FWidth is its width as the right side's, for the row left of it). 0 for one side only.
  double FBesideWidth = 0;
  bool FAlignRight = false;
  bool FGraphic = false;  // a graphic's area, not an indent's
};

class TKDNFloatSizes : public TKDNObjectList<TKDNFloatSize> {
 public:
  TKDNFloatSizes() = default;

  void Add(double AWidth, double AHeight, bool AAlignRigth, bool AGraphic = false);
  // The indents (points) of a paragraph's style chain (outside table cells) and then its own:
  // each indent a list holds replaces what was there, 0 included.
  void Apply(const TKDNPAPX *APAPX, bool AIsCell);
  // Only the indents APAPX itself holds.
  void ApplyOwn(const TKDNPAPX *APAPX);
  void SetIndents(double ALeft, double ARight, double AFirstLine, double AHanging);
  // Areas for the indents now stored.
  void AddApply();
  // Every area loses AHeight; spent ones go.
  void Dec(double AHeight);
  // Whether the area narrows the row now being set: a graphic's that begins below the paragraph's
  // top does once the row (FRowGuess high) reaches down into it.
  bool InForce(const TKDNFloatSize *AItem) const;
  // Whether a graphic's area in force is among them.
  bool HasGraphic() const;
  // Whether one in force has text on both sides.
  bool HasBothSides() const;
  // The graphics' areas lose the height of the lowest-ending one, which goes with every other
  // spent one; that height.
  double SkipGraphic();
  // No areas, indents 0.
  void Clear();
  void SetGraphicWidth() { FGraphicWidth = GetWidth(); }
  // The width rows are broken against: never below 20 pixels.
  double PaginateWidth() const;
  double GetWidth() const;
  double GetXOffset() const;
  // The widest area at the left (or right) side, 0 when none.
  double SideWidth(bool ARight) const;
  TKDNFloatSize *GetItems(int Index) const { return Items(Index); }

  double Width() const { return GetWidth(); }
  double XOffset() const { return GetXOffset(); }
  double PaperWidth() const { return FPaperWidth; }
  void SetPaperWidth(double AValue) { FPaperWidth = AValue; }

  TKDNGDI *FGDI = nullptr;
  double FPaperWidth = 0;
  double FGraphicWidth = 0;
  // How high the row now being set is taken to be (pixels), to tell whether it reaches an area
  // below it: its text's line height (the spacing between lines left out, as word processors
  // judge it), the last row's, at first the paragraph font's.
  double FRowGuess = 0;
  // The row now being set is the one right of an area with text on both sides.
  bool FRightPart = false;
  bool FRTL = false;
  double FIndentLeft = 0, FIndentRight = 0, FIndentFirstLine = 0, FIndentHanging = 0;
  // Room beyond the column's left and right edges that negative indents may take (pixels): the
  // page margins for body text, none elsewhere, so that no row runs off the page.
  double FOuterLeft = 0, FOuterRight = 0;
};

using TKDNWordDataNewCharRunEvent = std::function<void(Integer &AIndex, TKDNCharRun *&ACR)>;

// The current word: where it starts and ends, its spaces and widths.
class TKDNWordData : public TObject {
 public:
  explicit TKDNWordData(TKDNFontDataDoc *AFontData);
  ~TKDNWordData() override;

  // The word starts at ACRPos of its run and holds nothing.
  void Clear(Integer ACRPos);
  // Cuts the next word off ASource (the words before FSourceAt are taken); false when the run is
  // used up, which empties ASource.
  bool NextWord(TKDNCharRun *&CR, std::u16string_view &ASource, Integer &CRIndex);
  double TextWidth(const String &AText);
  // The width of a stretch of blanks: a long one by its characters' widths, so that a run of
  // millions of blanks is neither copied nor handed to the device whole.
  double BlankWidth(std::u16string_view ABlanks);
  static bool CharIsSpaceLeading(Char AChar);
  static bool CharIsSpaceTrailing(Char AChar);

  Integer TotCharCount() const { return FLeadingSpaceCount + FCharCount + FTrailingSpaceCount; }
  double TotWidth() const { return FLeadingSpaceWidth + FWidth + FTrailingSpaceWidth; }
  double WidthBeginning() const { return FLeadingSpaceWidth + FWidth; }
  double WidthEnd() const { return FWidth + FTrailingSpaceWidth; }
  TKDNFloatSizes *FloatSize() const { return FFloatSize.get(); }
  // The width the current row is broken against.
  double PaginateWidth() const { return FFloatSize->PaginateWidth() + (FOnFirstRow ? FFirstRowWiden : 0); }

  TKDNLogPara *FPara = nullptr;
  TKDNGDI *FGDI = nullptr;
  TKDNFontDataDoc *FFontData = nullptr;
  bool FHasFootnote = false;
  std::unique_ptr<TKDNFloatSizes> FFloatSize;
  double FRowWidth = 0;
  TKDNCharRun *FCR1 = nullptr;
  TKDNCharRun *FCR2 = nullptr;
  Integer FCRPos1 = 1;
  Integer FCRPos2 = 1;
  Integer FLeadingSpaceCount = 0;
  double FLeadingSpaceWidth = 0;
  Integer FCharCount = 0;
  double FWidth = 0;
  double FWidthAfterTab = 0;
  Integer FTrailingSpaceCount = 0;
  double FTrailingSpaceWidth = 0;
  bool FCollectBreakChars = false;
  TKDNWordDataNewCharRunEvent FNewCharRunEvent;
  TKDNTabStop *FTabStop = nullptr;
  // How the text after the row's last tab aligns (KDNTabStopAlign; left without a stop).
  TKDNTabStopAlignment FTabAlign{};
  // For the row's last tab: where the text before it ended, where its stop stands, and the width of
  // everything placed after it.
  double FTabFrom = 0, FTabAt = 0, FTabTotal = 0;
  // The current word's own width, before a centre, right or decimal stop aligns it.
  double FPlainWidth = 0;
  // The word ends in a hyphen, after which a row may break.
  bool FEndsInHyphen = false;
  // The last piece placed ended inside a word: a text piece without spaces or hyphen after it.
  bool FWordOpen = false;
  // The row holds something before the word now being placed, so that it can end before it.
  bool FWordStartValid = false;
  // The width the open word takes on the row so far.
  double FOpenWordWidth = 0;
  // The current word's first and last code points, and the last one placed on the row: a word
  // of ideographic text ends at any character, so pieces in two runs may join or not.
  char32_t FFirstChar = 0, FEndChar = 0, FLastChar = 0;
  Integer FTabCount = 0;
  // Whether the paragraph's first row is still being filled (first tab handling).
  bool FOnFirstRow = true;
  // How much wider the paragraph's first row is than the side areas leave (a hanging indent).
  double FFirstRowWiden = 0;
  // Where the next word starts in the run's text (the words before it are taken).
  size_t FSourceAt = 0;
  // Between the first and last marker of a drop-down or a check box: the result text there takes
  // no room, the first marker's room holds the field.
  bool FInFormResult = false;
  // The characters of the current run that its font lacks, which are drawn from fallback fonts,
  // sorted; and the tallest ascent, descent and line height of those fonts (pixels).
  std::vector<char32_t> FFallbackCodes;
  double FFallbackAscent = 0, FFallbackDescent = 0, FFallbackLineHeight = 0;
  // The current word holds one of them: its row is as tall as their fonts.
  bool FWordFallback = false;
  // Words longer than this are measured piecewise when they may not fit a row.
  static constexpr size_t kLongWord = 64;
};

// Places words on rows.
class TKDNRowPaginateStack : public TKDNWordData {
 public:
  explicit TKDNRowPaginateStack(TKDNFontDataDoc *AFontData);
  ~TKDNRowPaginateStack() override;

  void Clear(TKDNLogPara *APara);
  void BeginRow(TKDNCharRun *CR, Integer CRPos, bool ANewPara);
  void Push();
  void UpdateRow(TKDNCharRun *CR, Integer CRPos);
  // AWrapped: the row ends because the next word does not fit; only such rows of a justified
  // paragraph are stretched to the row's width.
  void EndRow(bool AWrapped = false);
  static bool HasLabel(TKDNLogPara *APara);
  void EndRow(TKDNCharRun *CR, Integer CRPos);
  void EndLineBreak();
  void NewCharRun() {}
  // The row reaches over the hidden run CR when it holds something already.
  void CoverHidden(TKDNCharRun *CR);
  // Deletes the paragraph's rows after the current one.
  void Cleanup();
  // Raise the row's maxima to the font's or to a graphic's height.
  void GrowMetrics(double AAscent, double ADescent, double ALineHeight);
  // An empty row starts below the side graphics whose room beside them is narrower than AWidth
  // (the word it begins with) or than the narrowest row.
  void SkipNarrowRoom(double AWidth);

  TKDNLogPara *Para() const { return FPara; }
  TKDNPhyRow *Row() const { return FRow; }
  bool NextIsLineBreak() const { return FNextIsLineBreak; }

  TKDNPhyRow *FRow = nullptr;
  Integer FRowIndex = -1;
  Integer FLogPos = 1;
  Integer FDeltaChars = 0;
  double FMaxAscent = 0, FMaxDescent = 0, FMaxLineSpacing = 0;
  double FLastTrailingWidth = 0;
  // Spaces placed on the row so far, and those after its last word.
  Integer FRowSpaces = 0;
  Integer FLastTrailingCount = 0;
  bool FKeepTrailingSpaces = false;
  bool FNextIsLineBreak = false;
  bool FRowForced = false;
  // Where the word now being placed began, for a word whose pieces lie in several runs: the row's
  // end and measures before it, and its first character. Valid while something precedes it on
  // the row, so that the row can end before it.
  struct TWordStart {
    TKDNCharRun *EndCR = nullptr, *CR = nullptr;
    Integer EndCRPos = 0, CRPos = 0, LogPos = 0, Spaces = 0, TrailingCount = 0;
    double Width = 0, Trailing = 0;
  } FWordStart;
  double FPixGrWidthL = 0, FPixGrHeightL = 0, FPixGrWidthR = 0, FPixGrHeightR = 0;
  // Where the side's area begins below the paragraph's top (pixels).
  double FPixGrStartL = 0, FPixGrStartR = 0;
  // A graphic with text on both sides: the width of the row left of it (from the column's left),
  // where the row right of it begins, its height and where it begins below the paragraph's top.
  double FPixGrBothEnd = 0, FPixGrBothStart = 0, FPixGrBothHeight = 0, FPixGrBothTop = 0;
  // The height beside side graphics that the current row left empty, above its text.
  double FSkipped = 0;
  // The width of the rest of a word that the room beside graphics cut (0 when it was not cut).
  double FCutRest = 0;
};

// Breaks one paragraph into rows for one device and width.
class TKDNPaginator : public TObject {
 public:
  TKDNPaginator(TKDNCHP *AMasterCHP, TKDNPAP *AMasterPAP);
  ~TKDNPaginator() override;

  // Rows no wider than APaperWidth pixels less the side areas.
  void Paginate(TKDNGDI *AGDI, TKDNLogPara *APara, double APaperWidth);
  // Where the first row's text starts when the paragraph's list label reaches past its indent, in
  // pixels from the text area's left; 0 when the label fits before the text.
  double TextStartAfterLabel(TKDNLogPara *APara);
  // The height of a paragraph that shows no text: its mark's line, or none when the mark is hidden.
  void HiddenParagraph(TKDNLogPara *APara);
  // The width of what the current word goes on with after the piece just taken, when that piece
  // is the first of a row beside graphics and the row's room cut it; 0 otherwise.
  double CutRestWidth(TKDNCharRun *ACR);
  // Forgets the last tab run and the tab count.
  void Clear();
  // Sets a simple field's shown text before it is measured; nothing here.
  virtual void CalcField(TKDNLogPara *APara, TKDNCharRunSimpleField *AField);
  TKDNCharRun *BeginCharRun(Integer Index);
  // Finds the characters of AText that the run's font lacks and the metrics of the fonts they
  // are drawn from instead, scaled as ATM measures the run's own font.
  void FindFallbacks(std::u16string_view AText, const TKDNTextmetrics &ATM);
  void WordDataNewCharRun(Integer &Index, TKDNCharRun *&CR);

  bool KeepTrailingSpaces() const { return FRowStack->FKeepTrailingSpaces; }
  void SetKeepTrailingSpaces(bool AValue) { FRowStack->FKeepTrailingSpaces = AValue; }
  void SetPixGrWidthL(double AValue) { FRowStack->FPixGrWidthL = AValue; }
  void SetPixGrHeightL(double AValue) { FRowStack->FPixGrHeightL = AValue; }
  void SetPixGrWidthR(double AValue) { FRowStack->FPixGrWidthR = AValue; }
  void SetPixGrHeightR(double AValue) { FRowStack->FPixGrHeightR = AValue; }
  void SetPixGrStart(double ALeft, double ARight) {
    FRowStack->FPixGrStartL = ALeft;
    FRowStack->FPixGrStartR = ARight;
  }
  // A graphic with text on both sides (see TKDNRowPaginateStack); AHeight 0 for none.
  void SetPixGrBoth(double ALeftEnd, double ARightStart, double AHeight, double ATop) {
    FRowStack->FPixGrBothEnd = ALeftEnd;
    FRowStack->FPixGrBothStart = ARightStart;
    FRowStack->FPixGrBothHeight = AHeight;
    FRowStack->FPixGrBothTop = ATop;
  }
  // Room beyond the column's edges, pixels, that negative indents may set text in.
  void SetOuterRoom(double ALeft, double ARight) {
    FRowStack->FFloatSize->FOuterLeft = std::max(0.0, ALeft);
    FRowStack->FFloatSize->FOuterRight = std::max(0.0, ARight);
  }
  TKDNFloatSizes *FloatSize() const { return FRowStack->FloatSize(); }
  TKDNRowPaginateStack *RowStack() const { return FRowStack.get(); }

  TKDNLogPara *FPara = nullptr;
  TKDNGDI *FGDI = nullptr;
  std::unique_ptr<TKDNFontDataDoc> FFontData;
  TKDNCHP *FMasterCHP = nullptr;
  TKDNPAP *FMasterPAP = nullptr;
  TKDNCharRunTab *FCRTab = nullptr;
  // The text of the run being broken into words: a view of the run's own text where it shows as
  // stored (a run of hundreds of megabytes is not copied), else of FText, the text it shows.
  String FText;
  std::u16string_view FSource;
  std::unique_ptr<TKDNRowPaginateStack> FRowStack;
  // The face that draws a character in place of a face lacking it (null: the face has it, or no
  // face does), as asked before.
  std::map<std::pair<const void *, char32_t>, const void *> FFallbackFaces;
};

}  // namespace kdn

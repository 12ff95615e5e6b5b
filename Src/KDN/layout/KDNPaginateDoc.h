#pragma once
// Document pagination: every paragraph is broken into rows for one device, paragraphs and tables
// are stacked down the page, new pages are started when the body is full, and room is kept for
// headers, footers and footnotes. Text boxes, headers, footers and the notes are laid out as
// documents of their own, each into its own page list. On the way the number text of list
// paragraphs and the shown value of simple fields are made.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "layout/KDNListLabels.h"
#include "layout/KDNPaginate.h"
#include "rtl/Types.h"

namespace kdn {

class TKDNLogDocEditor;
class TKDNClientArea;
class TKDNLogParas;
class TKDNTable;
class TKDNPhyPage;
class TKDNPhyPages;
class TKDNFootnotesView;
class TKDNFootnoteItem;
class TKDNPhyRow;
class TKDNSEP;
class TKDNIntegerList;
class TKDNParaFrame;
class TKDNParaData;

enum TKDNNumberingStyleType : uint8_t;

// The line breaker that also fills in simple fields.
class TKDNPaginatorImpl : public TKDNPaginator {
 public:
  explicit TKDNPaginatorImpl(TKDNLogDocEditor *AMainDoc);
  ~TKDNPaginatorImpl() override;

  // The line breaker's state and the outline counters start again.
  void ClearFieldData();
  void CalcField(TKDNLogPara *APara, TKDNCharRunSimpleField *AField) override;
  void DoAuthor(TKDNCharRunSimpleField *AField);
  void DoAutonumLGL(TKDNLogPara *APara, TKDNCharRunSimpleField *AField);
  void DoDate(TKDNCharRunSimpleField *AField);
  void DoFilename(TKDNCharRunSimpleField *AField);
  void DoRef(TKDNCharRunSimpleField *AField);
  void DoSavedate(TKDNCharRunSimpleField *AField);

  TKDNLogDocEditor *FMainDoc = nullptr;
  std::array<Integer, 16> FOutlineLevels{};
};

// The text of a list number in a letter style: a..z, then aa, bb, ... zz, aaa, ...; empty for 0.
String KDNNumberToLetters(Integer AValue);

// The number page APage shows (a PAGE field's text): counted on from the page before, or from the
// start its section gives on the first page of that section, in the format its section gives
// (decimal, roman, letters; a package's pgNumType, which every reader keeps with the section).
String KDNPageNumberText(const TKDNPhyPage *APage);

// The header (AFooter: the footer) of the main document's page APage, once the page is begun: the
// first-page one on the first page of a section that asks for a title page (and on the document's
// first page when no section says), the even-page one on odd indexes where even pages have their
// own (the document's set has one of the kind, or a section names one of its own that is shown),
// else the default one; each as the page's section names it or goes on with the section before's;
// nil when there is none, or when a title page has no first-page one.
TKDNLogDocEditor *KDNPageHeaderFooter(TKDNLogDocEditor *ADoc, Integer APage, bool AFooter);

class TKDNPaginatorDoc : public TObject {
 public:
  TKDNPaginatorDoc(TKDNLogDocEditor *AMainDoc, TKDNGDI *AGDI, TKDNClientArea *AArea);
  ~TKDNPaginatorDoc() override;

  // Lays ADoc out with a body width of AWidth points from the top left.
  void Paginate(TKDNLogDocEditor *ADoc, double AWidth, bool ACanHaveColumns);
  // From (AX, AY); AY returns the y reached.
  void Paginate(TKDNLogDocEditor *ADoc, double AWidth, double &AX, double &AY, bool ACanHaveColumns);
  void Clear() { FPaginateCount = 0; }
  void DoDocHeight() {}

  TKDNPhyPage *AddPage(TKDNLogDocEditor *ADoc, TKDNLogPara *APara);
  void DoPaginate(TKDNLogParas *AParas, double AWidth);
  bool DoParasHeight(TKDNPhyPage *&APage, TKDNLogParas *AParas, double &AY, double &AX);
  // Whether the row ends in a column break of a section of several columns.
  bool ColumnBreakInColumns(const TKDNPhyRow *ARow) const;
  bool DoParaHeight(TKDNPhyPage *&APage, TKDNLogPara *APara, double &AY, double &AX);
  bool DoTableHeight(TKDNPhyPage *&APage, TKDNTable *ATable, double &AY, double &AX);
  double ParaSpacing(TKDNLogPara *APara, double AY);
  // The room a row needs at a page's foot (pixels): its letters', or the height of a line of an
  // exact height.
  double RowRoom(const TKDNPhyRow *ARow, const TKDNParaData *AParaData) const;
  void DoFootnotesHeight(TKDNFootnotesView *AList);
  void DoHeadersFooters(double AWidth, double AY, double AX);
  // Sets the paragraph's list label from the counts of its list.
  void DoParaNumbering(TKDNLogPara *APara);

  TKDNPaginatorImpl *Paginator() const { return FPaginator.get(); }
  TKDNGDI *GDI() const { return FGDI; }
  TKDNClientArea *Area() const { return FArea; }
  TKDNLogDocEditor *MainDoc() const { return FMainDoc; }
  Integer PaginateCount() const { return FPaginateCount; }

  std::unique_ptr<TKDNPaginatorImpl> FPaginator;
  TKDNGDI *FGDI = nullptr;
  TKDNClientArea *FArea = nullptr;
  TKDNLogDocEditor *FMainDoc = nullptr;
  Integer FPaginateCount = 0;

 private:
  // Closes the current page and goes on at the next (a new one at the end of the list of the
  // document being laid out).
  void NewPage(TKDNPhyPage *&APage, TKDNLogPara *APara, double &AY);
  // Whether the paragraphs kept with the next one from AIndex on, and the first row after them,
  // fit on the page below AY.
  bool KeptChainFits(TKDNPhyPage *APage, TKDNLogParas *AParas, int AIndex, double AY);
  // The height of row ARow of a table as laid out (AFirstLine: down to its first line only), and
  // that of the rows from ARow on that go with the row after them, with that row's first line.
  double RowHeightOf(TKDNTable *ATable, int ARow, bool AFirstLine);
  double KeptRowsHeight(TKDNTable *ATable, int ARow);
  // Height left for body text on the page.
  double BodyHeight(TKDNPhyPage *APage) const;
  // The room above a page's notes for their separator, and the overflow a page lets pass, in
  // pixels of the device.
  double SeparatorHeight() const;
  double Slack() const;
  // The text width in points of the item AIndex of AParas: its section's for the main body,
  // else AWidth.
  double SectionWidth(TKDNLogParas *AParas, int AIndex, double AWidth) const;
  // How far right of its area's left edge the text of a table's first cell starts, in points: at
  // its indent, or where its alignment (a floating table's: its position) puts its widest row.
  // ASEP: the section of a table of the main body, else nil.
  double TableShift(TKDNTable *ATable, double AAreaWidth, const TKDNSEP *ASEP) const;
  // The document's endnotes after the body: in the notes area of its last page while they fit
  // below AY, then of pages of their own.
  void PlaceEndnotes(TKDNPhyPage *&APage, double &AY);
  // Attaches the notes referenced in ARow to the page; false when they do not fit below AY.
  double NotesHeightOf(TKDNLogPara *APara, TKDNPhyRow *ARow, std::vector<TKDNFootnoteItem *> &ANotes);
  double SubDocOverflow(TKDNLogDocEditor *ADoc, double AWidth, double AAreaPt);
  // Objects with text around them that the file places from the page or its margins stand where
  // the page puts them, known only once the pages are laid out: finds the paragraph of the main
  // body beside whose rows each stands and how far below its top; true when any was found.
  bool FindPlacedBeside(TKDNLogDocEditor *ADoc);

  TKDNLogDocEditor *FDoc = nullptr;  // the document being laid out
  bool FHangs = false;               // the paragraph being placed starts no page
  // The counts of each list in document order.
  TKDNListLabels FListLabels{FMainDoc, this};
  // The endnotes the main text refers to, in the order of their references, and the same as a set
  // (a note referred to twice is placed once, without a search per reference).
  std::vector<TKDNFootnoteItem *> FEndnoteRefs;
  std::unordered_set<const TKDNFootnoteItem *> FEndnoteSeen;
  // The section of each item of the main document's body (the one ending at the next paragraph
  // that closes a section, else the document's own), and the section of the page being filled:
  // each page takes its own section's size and margins. Empty while other documents are laid out.
  std::vector<TKDNSEP *> FSectionOf;
  TKDNSEP *FPageSEP = nullptr;
  // The section of the last item of the body placed on the pages so far.
  TKDNSEP *FLastPlacedSEP = nullptr;
  // The sections' own headers and footers (those the document's do not hold), laid out before the
  // body's pages, and how far each runs beyond its area (pixels).
  std::unordered_map<const TKDNLogDocEditor *, double> FOwnHdrFtrOverflow;
  // Where a page begun inside a table of the main body goes on below the table's heading rows,
  // which stand again atop it (pixels); 0 elsewhere.
  double FHeadRoom = 0;
  // The objects placed from the page that the rows of another paragraph go around (found on a
  // first layout, used on a second), with the paragraph and the offset below its top (points).
  std::unordered_set<const TKDNGraphicObj *> FPlaced;
  std::map<const TKDNLogPara *, std::vector<std::pair<const TKDNGraphicObj *, double>>> FPlacedIn;
  // The second layout is under way.
  bool FPlacing = false;
  // A box the text goes around that is no graphic (a floating table, a frame), across its column from the
  // column's left edge, and down from the top of the paragraph it stands beside, with the room it
  // keeps from the text at its left and right (pixels).
  struct TBesideBox {
    double Left = 0, Width = 0, Top = 0, Height = 0, GapLeft = 0, GapRight = 0;
    // The text may stand on both its sides (a frame's; a floating table's text takes the wider).
    bool BothSides = false;
  };
  // Such boxes placed from the page or its margins, found on a first layout beside the rows of a
  // paragraph of the main body, used on a second; and those placed on the pages of this layout
  // with the page and their top below its body's (pixels).
  std::map<const TKDNLogPara *, std::vector<TBesideBox>> FBoxesIn;
  std::vector<std::pair<TKDNPhyPage *, TBesideBox>> FPlacedBoxes;
  // Whether a table of AParas floats as the main body's floating tables do (placed by the file,
  // taking no room in the text), and whether it is placed from the page or its margins down.
  bool FloatsInBody(const TKDNTable *ATable, const TKDNLogParas *AParas) const;
  static bool PlacedFromPage(const TKDNTable *ATable);
  // Whether a floating table's box is no higher than a page's body: a taller one goes on over the
  // pages in the text as any table does.
  bool FitsWhole(const TBesideBox &ABox) const;
  // A floating table of the main body: its box across the column, as high as its rows were broken
  // (the top is left 0).
  TBesideBox FloatingTableBox(TKDNTable *ATable, TKDNLogParas *AParas, int AIndex, double AWidth);
  // Where a box the file places down the page stands, from the top of the page's body (pixels):
  // from the page or its margins (AVAnchor 2, 1) by alignment (AYAlign 1 top, 2 centre, 3 bottom)
  // or AOffset points, else AOffset below AY, the top of the text it stands in.
  double PlacedTop(TKDNPhyPage *APage, Integer AVAnchor, Integer AYAlign, double AOffset, double AHeight,
                   double AY) const;
  // Paragraphs set in a frame of their own (a box placed on the page or beside the text), with the size of that
  // frame as they were broken (pixels); they stand where the frame is placed and take no room in
  // the flow of the text around them.
  struct TFrameBox {
    double Width = 0, Height = 0;
  };
  std::unordered_map<const TKDNLogPara *, TFrameBox> FFrames;
  // The framed paragraph placed last, and where its frame goes on below it: a paragraph after it
  // in the same frame stands there.
  const TKDNParaFrame *FLastFrame = nullptr;
  double FLastFrameX = 0, FLastFrameBottom = 0;
  // Whether a paragraph's frame places it apart from the text (else the frame is kept only to be
  // saved).
  static bool SetApart(const TKDNParaFrame *AFrame);
  // Whether two paragraphs one after the other share a frame (one stands under the other in it).
  static bool SameFrame(const TKDNParaFrame *A, const TKDNParaFrame *B);
  // Whether a frame lets text beside it (else only above and below it).
  static bool LetsTextBeside(const TKDNParaFrame *AFrame);
  // Whether a framed paragraph of AParas stands where the page puts it: placed down from the page or
  // its margins, in the main body (elsewhere frames stand down from the text).
  bool FramePlacedFromPage(const TKDNParaFrame *AFrame, const TKDNLogParas *AParas) const;
  // Where a frame's box stands across its column (pixels from its left edge), ASEP the section of
  // the page (nil: the column is all there is).
  double FrameLeft(const TKDNParaFrame *AFrame, double AWidth, double AColumn, const TKDNSEP *ASEP) const;
  // Places a framed paragraph's rows on the page at its frame's place from AY (the top of the
  // paragraph that follows it in the text); AY moves on only where the frame lets no text beside it.
  void PlaceFrame(TKDNPhyPage *APage, TKDNLogParas *AParas, int AIndex, TKDNLogPara *APara, double &AY, double AX);
};

}  // namespace kdn

#pragma once
// The row painter: paints one laid-out row at a time on a device (alignment, the runs' text in
// their fonts, tabs with leaders, page-number fields, highlight, shading, field and editable-region
// marks, selection, underlines of every style, revision marks, misspelling waves, paragraph marks,
// inline graphics and pictures, form fields, hyperlink areas and link records) and a paragraph's
// list label.
#include <memory>
#include <unordered_map>
#include <vector>

#include "rtl/Types.h"

namespace kdn {

class TKDNGDI;
class TKDNDOP;
class TKDNSysOptions;
class TKDNCHP;
class TKDNPAPX;
class TKDNCHPX;
class TKDNSelections;
class TKDNPhyPage;
class TKDNPhyRow;
class TKDNHitAreas;
class TKDNLogPara;
class TKDNCharRun;
class TKDNCharRunTab;
class TKDNDocPropBorder;
class TKDNFontDataDoc;
class TKDNCharRunLinked;
class TKDNGraphicObj;
class TKDNBitmap;
class TKDNGraphicShape;
enum TKDNChpUnderline : uint8_t;

// How the text of a text-path shape stands in its box, in the device's units: set in the device's
// font at the reference size, then scaled by ScaleX across and ScaleY down, its baseline Baseline
// below the box's top, from Left right of the box's left.
struct TKDNTextPathFit {
  double ScaleX = 1, ScaleY = 1, Baseline = 0, Left = 0;
  Cardinal Color = 0;
};
// AColor at opacity AAlpha (0 to 1) over the page's white: what a device without see-through
// fills paints for it.
Cardinal KDNOverPaper(Cardinal AColor, double AAlpha);
// The reference size (points) a text path is set in before it is scaled.
inline constexpr double KDNTextPathSize = 100;
// Sets the device's font for AShape's text path and says how it fills the box AWidth x AHeight
// (device units): the letters' ink reaches from the box's top to its bottom and the text from its
// left to its right, as a plain text path stretches its text. A watermark's text keeps its letters'
// shape whatever the box's: its ink is as high against its width as the text's line is against
// its advance, across the box and centred down it (within the box: centred across it when the box
// is lower than that). Empty text: false.
bool KDNFitTextPath(TKDNGDI *AGDI, TKDNGraphicShape *AShape, double AWidth, double AHeight, TKDNTextPathFit &AFit);

// The geometry of one underline that spans several runs: the lowest position and the largest
// thickness of their fonts.
class TKDNULData : public TObject {
 public:
  TKDNULData();
  void Clear();
  void Update(double APos, double ASize);
  double Pos() const { return FMinPos; }
  double Size() const { return FMaxSz; }

  TKDNChpUnderline FStyle;
  Cardinal FColor = 0;
  double FMinPos = 0, FMaxPos = 0, FMinSz = 0, FMaxSz = 0;
};

enum TKDNRevisionUnderline : uint8_t { krulNone, krulSingle, krulDouble };

class TKDNTextPrint : public TObject {
 public:
  TKDNTextPrint(TKDNGDI *AGDI, TKDNDOP *ADOP, TKDNSysOptions *ASysOptions);
  ~TKDNTextPrint() override;

  // Once per painted page.
  void _BeginPrinting(TKDNSelections *ASelections, TKDNCHP *ACHP);
  // A row whose text area starts at X and is Width pixels wide, baseline Y.
  void PrintRow(TKDNHitAreas *AHitAreas, TKDNPhyPage *APage, TKDNPhyRow *Row, double X, double Y, double Width,
                Integer ALineNum);
  // The paragraph's number or bullet for a row starting at AX with baseline AY.
  void PrintNumbering(TKDNLogPara *APara, double AX, double AY);
  void SetupFormat(TKDNLogPara *APara, TKDNCharRun *ARun);
  // A red wave under misspelled text; at any zoom the wave advances.
  void PaintMisspelled(double Y, double X2, double X1);
  // The underline of FULData from X1 to X2 under baseline Y, in its style.
  void PaintUnderline(double Y, double X2, double X1);
  void PaintRevisionUnderline(TKDNRevisionUnderline AType, double Y, double X2, double X1);
  TKDNULData *ULData() const { return FULData.get(); }

  TKDNGDI *GDI() const { return FGDI; }
  TKDNDOP *DOP() const { return FDOP; }
  bool ShowFields() const { return FShowFields; }
  void SetShowFields(bool AValue) { FShowFields = AValue; }

 private:
  // The text a run shows on this page (page-number fields take the page's number).
  String RunText(TKDNCharRun *ARun, Integer AFrom, Integer ATo);
  // A run's font as the master record and the run's records set it, set up once a page: a run of
  // many rows (its whole text looked at for its script, its style chain walked) is not set up
  // again for each of its rows, its hidden test and its neighbours' underlines.
  const TKDNFontDataDoc &RunFont(TKDNLogPara *APara, const TKDNCharRun *ARun);
  // A run's part on a row: offsets 0-based, end exclusive; Level its embedding level.
  struct TRowPiece {
    TKDNCharRun *CR = nullptr;
    Integer Index = 0, From = 0, To = 0;
    bool IsLast = false;
    int Level = 0;
    // Where the run's part ends on the row when blanks that end the row are left undrawn; -1
    // when it ends at To.
    Integer Through = -1;
  };
  // Blanks that end a row stand past its end and show nothing: a stretch longer than this is drawn
  // no further (a run of millions of them is neither copied nor handed to the device).
  static constexpr Integer kDrawnTrailingBlanks = 64;
  // Puts the row's pieces in the order they are shown from left to right, split where the
  // direction changes, when the paragraph or its text reads right to left; false when the row
  // keeps its logical order.
  bool OrderPieces(TKDNLogPara *APara, std::vector<TRowPiece> &APieces);
  // The width of the spaces that end the row's pieces (logical order) as they are drawn (widened
  // on a justified row), which the row's width leaves out.
  double TrailingSpaceWidth(TKDNLogPara *APara, const std::vector<TRowPiece> &APieces);
  void DoTab(TKDNLogPara *APara, TKDNCharRunTab *ATab, double Y, double &X);
  void PrintTextMarker(TKDNLogPara *APara, TKDNCharRun *ARun, const String &AText, Integer AOffset, bool AParaMark,
                       double Y, double X);
  // Underline style, colour and the merged metrics of the neighbouring runs of the same style.
  void CalcUnderline(TKDNLogPara *APara, TKDNCharRun *ARun);
  // A rectangle behind the text cell (less two pixels at top and bottom), with an optional border
  // and the bracket marks of an editable region; X advances by the width.
  // The shading (AFill) and the border of a run's characters: over the text AWidth pixels wide from
  // AX, the font's height about the baseline AY; the paragraph mark is not shaded.
  void PaintCharBox(double AX, double AY, double AWidth, Cardinal AFill, const TKDNDocPropBorder *ABorder);
  void PrintSelection(const String &AText, double &X, TKDNDocPropBorder *ABorder, bool AFrame, bool AParaMark,
                      Cardinal AColor, double Y);
  void DoGraphic(double Y, double X, TKDNGraphicObj *AGraphic);
  void DoPicture(double Y, double X, TKDNBitmap *ABitmap);
  // The shown text of a form field's first marker (five spaces for a check box, the list's text).
  String DoCRLinked(TKDNLogPara *APara, double X, double Y, TKDNCharRunLinked *ALinked);
  void PrintCheckBox(Cardinal AColor, bool AChecked, double X1, double Y1, double X2, double Y2);
  void PrintDropDown(Cardinal AColor, double X1, double Y1, double X2, double Y2);
  // The selected part [AFrom, ATo) of the piece of APara at paragraph positions APos .. APos + ALen;
  // false when nothing of it is selected. AParaMark: the selection runs past the paragraph's end.
  bool SelectedPart(TKDNLogPara *APara, Integer APos, Integer ALen, Integer &AFrom, Integer &ATo, bool &AParaMark);

  TKDNGDI *FGDI = nullptr;
  TKDNPhyPage *FPage = nullptr;
  TKDNDOP *FDOP = nullptr;
  TKDNSysOptions *FSysOptions = nullptr;
  TKDNCHP *FMasterCHP = nullptr;
  TKDNSelections *FSelections = nullptr;
  TKDNPhyRow *FRow = nullptr;
  TKDNHitAreas *FHitAreas = nullptr;
  bool FShowFields = true;
  double FLastWidth = 0;
  Integer FLastRevisionX = -1;
  double FLeftX = 0;
  Integer FTabCount = 0;
  // The row's last tab, before which a justified row's spaces keep their width.
  TKDNCharRun *FLastTab = nullptr;
  bool FInFormtext = false;
  // Between the first and last marker of a drop-down or a check box: the first marker showed the
  // field, its result takes no room.
  bool FInFormList = false;
  // The room the form field at the last first marker takes (KDNFormFieldRoom), -1 none.
  double FFormRoom = -1;
  std::unique_ptr<TKDNULData> FULData;
  std::unique_ptr<TKDNFontDataDoc> FFontData;
  std::unordered_map<const TKDNCharRun *, std::unique_ptr<TKDNFontDataDoc>> FRunFonts;
  // The paragraph of the last row painted and the index of its first run.
  const TKDNLogPara *FRunsPara = nullptr;
  Integer FRunsAt = 0;
  bool FMisspelled = false;
  // The rows painted so far, for the budget's look at the process's size.
  uint32_t FRowsPainted = 0;
};

}  // namespace kdn

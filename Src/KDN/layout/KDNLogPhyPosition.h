#pragma once
// Positions that know their laid-out row, and the editor's caret. A logical position (paragraph
// and 1-based character) gains the index of the row it stands on, computed lazily from the
// paragraph's rows, and the row-aware moves (line up and down, line start and end). The caret
// brackets every move with BeforeMove/AfterMove: it remembers the old place, finds the run under it,
// notices entering a simple field and fires OnBeforeMove/OnAfterMove for the front end.
// Also the page list an editor owns; pagination fills it (its page records come with pagination).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/KDNLogPos.h"
#include "rtl/ObjectList.h"
#include "rtl/Types.h"

namespace kdn {

class TKDNPhyRow;
class TKDNTable;
class TKDNTableCell;
class TKDNTableCellList;
class TKDNSimpleField;
class TKDNBitmap;
class TKDNSEP;
class TKDNCHP;
class TKDNPAP;
class TKDNLogParaIterator;
enum TKDNLogDocType : uint8_t;

class TKDNLogPhyPosition : public TKDNLogPos {
 public:
  // No paragraph, character position 1, row unset.
  TKDNLogPhyPosition();
  ~TKDNLogPhyPosition() override;

  Integer RowIndexRaw() const { return FRowIndex; }
  Integer RowIndex() { return GetRowIndex(); }
  TKDNPhyRow *Row() { return GetRow(); }

  // ---- slots of the base that change here
  void SetCharPos(Integer Value) override;
  void MoveRelative(Integer AOffset) override;
  void MovePosNext() override;
  void MovePosPrev() override;
  void MoveEndOfPara() override;
  void MoveBeginningOfPara() override;
  void MoveEndOfDoc() override;
  void MoveBeginningOfDoc() override;
  void MoveParaNext() override;
  void MoveParaPrev() override;
  void MoveCellNext() override;
  void MoveCellPrev() override;

  // ---- slots of its own
  // Only without a paragraph: position 1 of Para, row unset.
  virtual void Reset(TKDNLogPara *Para);
  virtual bool IterateNext();
  virtual bool IteratePrev();
  virtual bool MoveRowNext();
  virtual bool MoveRowPrev();
  virtual void MoveCell(Integer ACol, Integer ARow);
  virtual void MoveCell(TKDNTable *ATable, Integer ACol, Integer ARow);
  virtual void MoveBOL();
  virtual void MoveEOLPlus();
  virtual void MoveToPos(TKDNLogPhyPosition *APos);
  virtual void MoveToPos(TKDNLogPos *APos);

  void Clear();
  bool Valid() const { return FPara != nullptr; }
  void Assign(const TKDNLogPhyPosition *APos);
  // Paragraph and row; the character position stays.
  void AssignRow(TKDNLogPara *APara, Integer ARowIndex);
  // Paragraph and row, then the character position (which makes the row unset again).
  void AssignRow(TKDNLogPara *APara, Integer ARowIndex, Integer ACharPos);
  void InvalidateRow() { FRowIndex = -1; }
  // Row unset; the character position pulled into 1 .. the paragraph's end position.
  void MakeValid();

  // ---- rows
  Integer GetRowIndex();
  TKDNPhyRow *GetRow();
  // The row holding ACharPos; -1 beyond the paragraph's end, the last row for other misses.
  Integer FindRow(Integer ACharPos);
  // Raises "Can not find row. Pos=%d" when no row holds the position.
  void SetRowFromPos();
  // First position of the current row; 0 when it cannot be found.
  Integer BOLPos();
  Integer BOLPos(Integer Index);
  // Last position of the current row; 0 while the row is unset.
  Integer EOLPos();
  Integer EOLPos(Integer Index);
  Integer EOLPlusPos();
  Integer EOLPlusPos(Integer Index);
  // The 1-based place within the row; raises "Invalid char position" outside it.
  Integer RelativePos();
  bool RowIsAtBeginningOfPara();
  bool RowIsAtEndOfPara();
  bool RowIsAtBeginningOfDoc();
  bool RowIsAtEndOfDoc();
  bool HaveNextRow();
  bool HavePrevRow();

  // ---- row comparisons
  bool EqualRow(TKDNLogPhyPosition *LPP);
  bool GreaterRow(TKDNLogPhyPosition *LPP);
  bool LessRow(TKDNLogPhyPosition *LPP);
  bool GreaterEqualRow(TKDNLogPhyPosition *LPP);
  bool LessEqualRow(TKDNLogPhyPosition *LPP);

 protected:
  Integer RowCount() const;
  TKDNPhyRow *RowAt(Integer AIndex) const;
  Integer LastRow() const { return RowCount() - 1; }
  // The row holding the character position, or -1; never raises.
  Integer FindRowSafe();
  void GoCellStart(TKDNTableCell *ACell);

  Integer FRowIndex = -1;
};

class TKDNCaretLogPhyPosition : public TKDNLogPhyPosition {
 public:
  using TNotifyEvent = std::function<void(TObject *Sender)>;

  // The two master records are accepted and not kept.
  TKDNCaretLogPhyPosition(TKDNCHP *AMasterCHP, TKDNPAP *AMasterPAP);
  ~TKDNCaretLogPhyPosition() override;

  // ---- moves, each between BeforeMove and AfterMove
  void MoveRelative(Integer AOffset) override;
  void MovePosNext() override;
  void MovePosPrev() override;
  void MoveEndOfPara() override;
  void MoveBeginningOfPara() override;
  void MoveEndOfDoc() override;
  void MoveBeginningOfDoc() override;
  void MoveParaNext() override;
  void MoveParaPrev() override;
  void MoveCellNext() override;
  void MoveCellPrev() override;
  bool MoveRevisionNext() override;
  bool MoveRevisionPrev() override;
  bool MoveEditNext() override;
  bool MoveEditPrev() override;
  // Cell mode: nothing without a cell.
  void MoveCellDown() override;
  void MoveCellUp() override;
  void MoveCellLeft() override;
  void MoveCellRight() override;
  // Without the move events.
  void Reset(TKDNLogPara *Para) override;
  bool MoveRowNext() override;
  bool MoveRowPrev() override;
  void MoveCell(Integer ACol, Integer ARow) override;
  void MoveCell(TKDNTable *ATable, Integer ACol, Integer ARow) override;
  void MoveBOL() override;
  void MoveEOLPlus() override;
  // Raises "Target position is in another document." for a position of another root list.
  void MoveToPos(TKDNLogPhyPosition *APos) override;
  void MoveToPos(TKDNLogPos *APos) override;

  void BeforeMove();
  void AfterMove();
  void AfterMoveKeepPos() { AfterMove(); }
  bool PosChanged();
  bool RowChanged();
  void SavePos();
  void SavePos(TKDNLogPos *ALogPos);
  void RestorePos(TKDNLogParas *ARootParas);
  void UpdatePosRelative(Integer RelativePos);
  // The bitmap of the picture at (or right after) the caret; nil otherwise.
  TKDNBitmap *Bitmap();

  TKDNTableCell *Cell() const { return FCell; }
  void SetCell(TKDNTableCell *AValue) { FCell = AValue; }
  TKDNCharRun *CharRun() const { return FCharRun; }
  TKDNLogPara *OldPara() const { return FOldPara; }
  Integer OldCharPos() const { return FOldCharPos; }
  TKDNSimpleField *Field() const { return FField; }
  bool EnterField() const { return FEnterField; }
  TKDNTableCellList *CellList() const { return FCellList.get(); }
  const TNotifyEvent &OnBeforeMove() const { return FBeforeMoveEvent; }
  void SetOnBeforeMove(TNotifyEvent AValue) { FBeforeMoveEvent = std::move(AValue); }
  const TNotifyEvent &OnAfterMove() const { return FAfterMoveEvent; }
  void SetOnAfterMove(TNotifyEvent AValue) { FAfterMoveEvent = std::move(AValue); }

 private:
  void LeaveCellMode(bool ADown);

  TKDNTableCell *FCell = nullptr;
  std::unique_ptr<TKDNTableCellList> FCellList;
  TKDNCharRun *FCharRun = nullptr;
  TKDNLogPara *FOldPara = nullptr;
  Integer FOldRowIndex = -1;
  Integer FOldCharPos = -1;
  Integer FSavedParaIndex = 0;
  Integer FSavedCharPos = 1;
  TKDNSimpleField *FField = nullptr;
  bool FEnterField = false;
  TNotifyEvent FBeforeMoveEvent;
  TNotifyEvent FAfterMoveEvent;
};

// ---------------------------------------------------------------------------------------------
// Hit areas
// ---------------------------------------------------------------------------------------------

class TKDNTimer;
class TKDNGDI;
class TKDNGraphicObj;
class TKDNGraphicObjView;
class TKDNFootnotesView;
class TKDNTableRow;
class TKDNPhyRowsList;
class TKDNPhyPages;

enum TKDNHitAreaType : uint8_t {
  ahatTable,
  ahatTableSize,
  ahatTableSelect,
  ahatHyperlink,
  ahatFieldCheckBox,
  ahatFieldDropDown
};

// A clickable rectangle of a page in device pixels: a table made by pagination, a hyperlink or a
// form field made while painting.
class TKDNHitArea : public TObject {
 public:
  TKDNHitArea();
  ~TKDNHitArea() override;

  // The edges count as inside.
  bool Hit(double AX, double AY) const;
  // AArea lies wholly inside this one.
  bool Hit(const TKDNHitArea *AArea) const;

  TKDNHitAreaType Type_() const { return FType; }
  float X1() const { return FX1; }
  float X2() const { return FX2; }
  float Y1() const { return FY1; }
  float Y2() const { return FY2; }
  Integer Index1() const { return FIndex1; }
  Integer Index2() const { return FIndex2; }
  TObject *Obj() const { return FObject; }
  // Made through the class factory on first use.
  TKDNTimer *Timer();
  bool HasTimer() const { return FTimer != nullptr; }

  TKDNHitAreaType FType = ahatTable;
  float FX1 = 0, FX2 = 0, FY1 = 0, FY2 = 0;
  Integer FIndex1 = 0, FIndex2 = 0;
  TObject *FObject = nullptr;  // the table, hyperlink run or field; not owned
  std::unique_ptr<TKDNTimer> FTimer;
};

class TKDNHitAreaList : public TKDNObjectList<TKDNHitArea> {
 public:
  using TKDNObjectList<TKDNHitArea>::Add;
  TKDNHitArea *Add();
  TKDNHitArea *Add(TKDNHitAreaType AType, double AX1, double AY1, double AX2, double AY2, TObject *AObject);
  TKDNHitArea *GetItems(int Index) const { return Items(Index); }
  TKDNHitArea *Find(TObject *AObject) const;
  TKDNHitArea *Find(TKDNHitAreaType AType) const;
  // The first area under the point, unless a later one lies wholly inside it: the innermost wins.
  TKDNHitArea *Hit(double AX, double AY) const;
  // Marks every timer killed and fires its event once, so a pending action can finish.
  void KillTimers();
};

class TKDNHitAreas : public TObject {
 public:
  TKDNHitAreas();
  ~TKDNHitAreas() override;

  // An area with its top left and first index, not yet listed.
  std::unique_ptr<TKDNHitArea> Start(TKDNHitAreaType AType, TObject *AObject, double AX, double AY, Integer AIndex);
  // Completes a started area and lists it under pagination.
  TKDNHitArea *AddByPaginate(std::unique_ptr<TKDNHitArea> AHitArea, double AX, double AY, Integer AIndex);
  TKDNHitArea *AddByPaginate(TKDNHitAreaType AType, double AX1, double AY1, double AX2, double AY2, TObject *AObject);
  TKDNHitArea *AddByPaint(TKDNHitAreaType AType, double AX1, double AY1, double AX2, double AY2, TObject *AObject);
  void RemoveByPaginate(TKDNHitAreaType AType);
  TKDNHitArea *Find(TKDNHitAreaType AType) const;
  TKDNHitArea *Find(TObject *AObject) const;
  // Paint areas first (a link in a cell over its table), then pagination areas.
  TKDNHitArea *Hit(double AX, double AY) const;
  // Kills the timers of both lists and frees the areas.
  void Clear();

  TKDNHitAreaList *ByPaginate() const { return FByPaginate.get(); }
  TKDNHitAreaList *ByPaint() const { return FByPaint.get(); }

  std::unique_ptr<TKDNHitAreaList> FByPaginate;
  std::unique_ptr<TKDNHitAreaList> FByPaint;
};

// ---------------------------------------------------------------------------------------------
// Pages
// ---------------------------------------------------------------------------------------------

enum TKDNPhyPageSplittedCell : uint8_t { appscNone, appscTop, appscBottom, appscTopAndBottom, appscBoth };

// No header or footer of that kind on the page.
inline constexpr double KDN_NO_HDRFTR_EXTENT = -1.0;
// Room left above the notes of a page for the separator line, in reference pixels (the
// paginator scales it to the device).
inline constexpr double KDN_FNOTES_SEPARATOR_HEIGHT = 20.0;

// One laid-out page: its rectangles in device pixels, the rows shown on it (not owned), the room
// its headers, footers and notes take, its floating graphics and its clickable areas.
class TKDNPhyPage : public TObject {
 public:
  TKDNPhyPage(TKDNPhyPages *APages, TKDNSEP *ASEP);
  ~TKDNPhyPage() override;
  TKDNPhyPage(const TKDNPhyPage &) = delete;
  TKDNPhyPage &operator=(const TKDNPhyPage &) = delete;

  // The eight rectangle fields of APage.
  void AssignCoords(const TKDNPhyPage *APage);
  // The page shrinks vertically to its client band.
  void AssignClientY();
  // The last position becomes row ARowIndex of APara.
  void UpdatePage(TKDNLogPara *APara, Integer ARowIndex);
  // Behind-text graphics to FGrBehind, inline and in-front ones to FGrInFront; side-wrapped ones
  // are left to line breaking.
  void AddGraphic(TKDNGraphicObj *AGr);
  void PrepareGraphics(TKDNGDI *AGDI);
  // The graphic's page position in points (FCalcPosLeft, FCalcPosTop) and relative size.
  void ApplyGraphicPosition(TKDNGraphicObj *AGr, TKDNGDI *AGDI, double AExHeight);

  // Extents of the header and footer that apply to this page; 0 when none.
  double HeaderExHeight() const;
  double FooterExHeight() const;
  // Header and footer extents and the notes' height.
  double PageExtra() const;
  // The body height between two y values: ACY1 - ACY2 - PageExtra.
  double PageHeight(double ACY1, double ACY2) const;

  bool Hit(double AX, double AY) const;
  bool HitClient(double AX, double AY) const;
  bool HitFootnotes(double AX, double AY) const;
  TKDNGraphicObj *HitGraphic(double AX, double AY) const;
  bool XYToLogPos(double AX, double AY, TKDNLogPhyPosition &APos);
  bool LogPosToXY(TKDNLogPos *APos, double &AX, double &AY);
  TKDNPhyPageSplittedCell HasSplittedCell();
  void GetSplittedRows(TKDNTableRow *&ATopRow, TKDNTableRow *&ABottomRow);

  Integer Index() const { return FIndex; }
  void SetIndex(Integer AValue) { FIndex = AValue; }
  TKDNPhyPages *Pages() const { return FPages; }
  TKDNPhyRowsList *Rows() const { return FRows.get(); }
  TKDNSEP *SEP() const { return FSEP; }
  TKDNLogPhyPosition *FirstPos() const { return FFirstPos.get(); }
  TKDNLogPhyPosition *LastPos() const { return FLastPos.get(); }
  TKDNHitAreas *HitAreas() const { return FHitAreas.get(); }
  TKDNGraphicObjView *GrInFront() const { return FGrInFront.get(); }
  TKDNGraphicObjView *GrBehind() const { return FGrBehind.get(); }
  TKDNGraphicObjView *TxtBoxInline() const { return FTxtBoxInline.get(); }
  TKDNFootnotesView *Footnotes() const { return FFootnotes.get(); }
  // 0 while the page shows no notes.
  double FNotesHeight() const;
  void SetFNotesHeight(double AValue) { FFNotesHeight = AValue; }
  double Width() const { return FAbsX2 - FAbsX1; }
  double Height() const { return FAbsY2 - FAbsY1; }
  double ClientWidth() const { return FAbsCX2 - FAbsCX1; }
  double ClientHeight() const { return FAbsCY2 - FAbsCY1; }
  // Bottom of the body text.
  double AbsDocCY2() const { return FAbsCY2 - FFNotesHeight; }
  double AbsFNotesCY1() const { return FFNotesHeight > 0 ? FAbsCY2 - FFNotesHeight : FAbsCY1; }

  Integer FIndex = 0;
  TKDNPhyPages *FPages = nullptr;
  std::unique_ptr<TKDNPhyRowsList> FRows;
  TKDNSEP *FSEP = nullptr;  // not owned
  // The section the page begins in had begun on an earlier page (a section that follows another on
  // the same page, a continuous one): the page is not that section's first page.
  bool FSectionGoesOn = false;
  std::unique_ptr<TKDNLogPhyPosition> FFirstPos;
  std::unique_ptr<TKDNLogPhyPosition> FLastPos;
  std::unique_ptr<TKDNHitAreas> FHitAreas;
  double FAbsX1 = 0, FAbsY1 = 0, FAbsX2 = 0, FAbsY2 = 0;
  double FAbsCX1 = 0, FAbsCY1 = 0, FAbsCX2 = 0, FAbsCY2 = 0;
  double FDefHdrExHeight = KDN_NO_HDRFTR_EXTENT;
  double FFirstHdrExHeight = KDN_NO_HDRFTR_EXTENT;
  double FEvenHdrExHeight = KDN_NO_HDRFTR_EXTENT;
  double FDefFtrExHeight = KDN_NO_HDRFTR_EXTENT;
  double FFirstFtrExHeight = KDN_NO_HDRFTR_EXTENT;
  double FEvenFtrExHeight = KDN_NO_HDRFTR_EXTENT;
  std::unique_ptr<TKDNGraphicObjView> FGrInFront;
  std::unique_ptr<TKDNGraphicObjView> FGrBehind;
  std::unique_ptr<TKDNGraphicObjView> FTxtBoxInline;
  std::unique_ptr<TKDNFootnotesView> FFootnotes;  // the notes the page shows, owned by the document
  double FFNotesHeight = KDN_FNOTES_SEPARATOR_HEIGHT;
  TObject *FTempObject = nullptr;  // a slot an exporter or the paginator fills; not owned

 private:
  double Extent(double AFirst, double AEven, double ADef) const;
};

// The laid-out pages of a document or sub-document, owned by its editor and filled by pagination,
// with the column and section state pagination keeps while it fills them.
class TKDNPhyPages : public TKDNObjectList<TKDNPhyPage> {
 public:
  TKDNPhyPages(TKDNSEP *AMasterSEP, TKDNLogDocType ADocType);
  ~TKDNPhyPages() override;

  // No pages; the master section and a fresh column state.
  void Clear();
  void ClearFrom(int AIndex);
  TKDNPhyPage *GetItems(int Index) const { return Items(Index); }
  TKDNPhyPage *Last() const { return Count() ? Items(Count() - 1) : nullptr; }
  TKDNSEP *MasterSEP() const { return FMasterSEP; }
  TKDNLogDocType DocType() const { return FDocType; }

  void BeginPages(double APaginateWidth, bool ACanHaveCols);
  // A new page for ASEP starting at row 0 of APara, appended.
  TKDNPhyPage *BeginPage(TKDNSEP *ASEP, TKDNLogPara *APara);
  // Closes the last page after ARow of APara and lists the graphics of its paragraphs.
  void EndPage(TKDNLogPara *APara, TKDNPhyRow *ARow);

  // nil without pages; the last page when no page's paragraphs hold APara.
  TKDNPhyPage *FindPage(TKDNLogPara *APara);
  // nil when no page holds the position.
  TKDNPhyPage *FindPage(TKDNLogPos *APos);
  TKDNPhyPage *FindPage(TKDNLogPhyPosition *APos);
  // Raises "Can not find caret page" when no page holds AY.
  TKDNPhyPage *FindPage(double AY);
  // nil when no page lies under the point.
  TKDNPhyPage *FindPage(double AX, double AY);

  double GetPaginateWidth() const;
  TKDNSEP *GetCurrSEP() const;
  double GetColXOffs() const;
  void BeginCell(double AWidth);
  void EndCell();
  bool UpdateSEP(TKDNLogPara *APara, double AColY);
  bool DoColHeight(double AColY);
  double GetSectBreakY() const;
  void BeforeDoingSectBreak(Integer ARow);
  Integer GetAndResetColsStartRow();

  TKDNPhyPage *OwnerPage() const { return FOwnerPage; }
  void SetOwnerPage(TKDNPhyPage *AValue) { FOwnerPage = AValue; }
  double PaginateWidth() const { return GetPaginateWidth(); }
  TKDNSEP *CurrSEP() const { return GetCurrSEP(); }
  TKDNLogPara *ColFirstPara() const { return FColFirstPara; }
  double ColY() const { return FColY; }
  double ColMaxY() const { return FColMaxY; }
  double ColsHeight() const { return FColsHeight; }
  // Reading resets it.
  bool ColCountChanged();
  double SectBreakY() const { return GetSectBreakY(); }
  bool DoSectionBreak() const { return FDoSectionBreak; }
  double ColXOffs() const { return GetColXOffs(); }
  Integer CurrCol() const { return FCurrCol; }
  void SetCurrCol(Integer AValue) { FCurrCol = AValue; }
  Integer RowsInCols() const { return FRowsInCols; }
  void SetRowsInCols(Integer AValue) { FRowsInCols = AValue; }
  Integer ColsStartRow() const { return FColsStartRow; }
  void SetColsStartRow(Integer AValue) { FColsStartRow = AValue; }
  bool DoingSectBreak() const { return FDoingSectBreak; }
  void SetDoingSectBreak(bool AValue) { FDoingSectBreak = AValue; }

  TKDNPhyPage *FOwnerPage = nullptr;
  TKDNLogDocType FDocType;
  TKDNSEP *FMasterSEP = nullptr;
  double FPaginateWidth = 0;
  double FCellWidth = 0;
  bool FUseCellWidth = false;
  bool FCanHaveCols = false;
  Integer FCurrCol = 0;
  TKDNLogPara *FColFirstPara = nullptr;
  double FColY = 0;
  double FColMaxY = 0;
  double FColsHeight = 0;
  bool FColCountChanged = false;
  Integer FColsStartRow = 0;
  Integer FRowsInCols = 0;
  bool FDoSectionBreak = false;
  bool FDoingSectBreak = false;
  TKDNSEP *FCurrSEP = nullptr;
  // Which header and footer each section's pages show, found for all sections at once when first
  // asked after the pages were cleared (a page's section alone would send each page back through
  // the sections before it): by section, for headers then footers and each kind (first, even,
  // default), what is shown: a kind of the document's set, or a section's own story (the nearest
  // earlier section's where this one names none of the kind), or nothing.
  struct THdrFtrShown {
    int8_t Kind = -1;  // a kind of the document's set; -1 for none or an own story
    TKDNLogParaIterator *Own = nullptr;
  };
  std::unordered_map<const TKDNSEP *, std::array<THdrFtrShown, 6>> FHdrFtrShown;
  // FHdrFtrShown is found; and whether a section names an even-page header or footer of its own
  // that is shown (even pages then show their own, as where the document's set has one).
  bool FHdrFtrFound = false;
  bool FHdrFtrEvenOwn = false;
  // Each page's number and its format, from the first page on, found as pages are asked for (a
  // page's from the page before's: counting from the first page for each page numbered cost the
  // square of the pages). Pages are only added until the next clear, which empties it.
  struct TPageNumberAt {
    const TKDNSEP *Section = nullptr;
    Integer Number = 0;
    std::string Format;
  };
  std::vector<TPageNumberAt> FPageNumbers;

 private:
  Integer ColCount() const;
};

}  // namespace kdn

#pragma once
// Tables of the paragraph tree: a table is an item of a paragraph list; it owns rows, a row owns
// cells, and a cell owns a paragraph list of its own (so tables nest to any depth). A cell is also
// the container its paragraphs navigate through. Reshaping operations (rows, columns, merging,
// widths, selection) are built in KDNLogTableEdit.cpp.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/KDNDefs.h"
#include "model/KDNLogParaItem.h"
#include "model/KDNModelStore.h"
#include "rtl/ObjectList.h"
#include "rtl/Sets.h"

namespace kdn {

// The most columns and rows a table holds: a table is made, and grows, within them.
constexpr Integer KDN_TABLE_MAX_COLS = 63;
constexpr Integer KDN_TABLE_MAX_ROWS = 32767;

class TKDNTAPX;
class TKDNTableCellProps;
class TKDNTableRowProps;
class TKDNDocPropBorder;
class TKDNRevisionData;
class TKDNTableRows;
class TKDNTableStyleProp;
class TKDNFontDataDoc;

enum TKDNTableCellFlag : uint8_t { atcfSelected, atcfMerged, atcfMergedRoot, atcfMergedLast };
using TKDNTableCellFlags = TSet<TKDNTableCellFlag, 4>;

enum TKDNTableCellAlignVert : uint8_t { atcavTop, atcavCenter, atcavBottom, atcavBoth };
// "Top", "Center", "Bottom", "Both".
extern const char16_t *const KDNTableCellAlignVertNames[4];

enum TKDNMouseCellHit : uint8_t { amchNone, amchInside, amchLeftEdge, amchTopEdge, amchRightEdge, amchBottomEdge };

// A cell of a table row; its index is its column in the row. It owns its paragraph list and
// answers navigation for the paragraphs in it.
class TKDNTableCell : public TKDNLogParaIterator {
 public:
  KDN_MODEL_STORED
  std::unique_ptr<TKDNLogParas> FParas;
  TKDNTableRow *FRow = nullptr;
  TKDNTableCellFlags FFlags;
  TKDNTableCellAlignVert FAlignVert = atcavTop;
  std::unique_ptr<TKDNTableCellProps> FProps;  // always present
  Word FCnfStyle = 0;
  Integer FGridSpan = 0;  // 0 means one column
  float FPixX1 = 0;
  float FPixX2 = 0;
  bool FReadOnly = true;
  Integer FPermId = 0;

  explicit TKDNTableCell(TKDNTableRow *ARow);
  ~TKDNTableCell() override;

  // Properties.
  TKDNTableRow *Row() const { return FRow; }
  TKDNLogParas *Paras() const { return FParas.get(); }
  double Left() const { return GetLeft(); }
  double Width() const { return GetWidth(); }
  double PercentWidth() const { return GetPcWidth(); }
  double Height() const { return GetHeight(); }
  TKDNTableCellAlignVert AlignVert() const { return FAlignVert; }
  void SetAlignVert(TKDNTableCellAlignVert AValue) { FAlignVert = AValue; }
  Integer GridSpan() const { return FGridSpan; }
  double ClientWidth() const { return GetClientWidth(); }
  TKDNTableCellProps *Props() const { return FProps.get(); }
  Word CnfStyle() const { return FCnfStyle; }
  void SetCnfStyle(Word AValue) { FCnfStyle = AValue; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool AValue) { FReadOnly = AValue; }
  Integer PermId() const { return FPermId; }
  void SetPermId(Integer AValue) { FPermId = AValue; }
  uint32_t FillColor() const { return GetFillColor(); }
  TKDNTableCellFlags Flags() const { return FFlags; }
  void SetFlags(TKDNTableCellFlags AValue) { FFlags = AValue; }
  bool Selected() const { return GetSelected(); }
  bool Merged() const { return GetMerged(); }
  bool MergedRoot() const { return GetMergedRoot(); }
  bool MergedLast() const { return GetMergedLast(); }
  float PixX1() const { return FPixX1; }
  void SetPixX1(float AValue) { FPixX1 = AValue; }
  float PixX2() const { return FPixX2; }
  void SetPixX2(float AValue) { FPixX2 = AValue; }

  // Copies flags, alignment, span, properties and the read-only flag; the paragraphs with the
  // text, or one empty paragraph without it.
  void Assign(const TKDNTableCell *ACell, bool AAssignText);
  // A new empty cell for ARow with this cell's formatting (not added to the row).
  std::unique_ptr<TKDNTableCell> Clone(TKDNTableRow *ARow) const;
  void ClearContent();
  void AddProps() {}
  TKDNTable *Table() const;
  bool IsLeft() const;
  bool IsRight() const;

  // The table style's conditional formats that apply to this cell by the table's look, lowest
  // precedence first (whole table, banded columns and rows, first/last column, first/last row,
  // corner cells).
  std::vector<const TKDNTableStyleProp *> StyleFormats() const;
  // The character formatting the table style gives this cell's text: the style's own, then its
  // conditional formats; the paragraph style and the run's own formatting go on top of it.
  void ApplyStyleFont(TKDNFontDataDoc *AFont) const;

  // The border that applies to a side: the cell's own, else the row's, else the one the table
  // style's conditional formats give the cell, else the table's.
  TKDNDocPropBorder *BorderLeft() const;
  TKDNDocPropBorder *BorderTop() const;
  TKDNDocPropBorder *BorderRight() const;
  TKDNDocPropBorder *BorderBottom() const;
  double TopHalfBorderHeight() const;
  double BottomHalfBorderHeight() const;

  // Widths in points.
  double CalculatedWidth() const;
  double GetWidth() const { return CalculatedWidth(); }
  void SetWidth(double Value);
  double GetPcWidth() const;
  void SetPcWidth(double x);
  double GetLeft() const;
  double GetHeight() const;
  double TextWidth() const;
  double GetClientWidth() const;
  // The cell's own fill, else the one its table style gives it.
  uint32_t GetFillColor() const;
  void SetFillColor(uint32_t AValue);
  void SetGridSpan(Integer N);
  Integer CalcGridSpan() const;
  Integer CalcRowSpan() const;
  Integer Compare(const TKDNTableCell *ACell) const;

  bool GetSelected() const { return FFlags.Contains(atcfSelected); }
  void SetSelected(bool AValue) { SetFlag(atcfSelected, AValue); }
  bool GetMerged() const { return FFlags.Contains(atcfMerged); }
  void SetMerged(bool AValue) { SetFlag(atcfMerged, AValue); }
  bool GetMergedRoot() const { return FFlags.Contains(atcfMergedRoot); }
  void SetMergedRoot(bool AValue) { SetFlag(atcfMergedRoot, AValue); }
  bool GetMergedLast() const { return FFlags.Contains(atcfMergedLast); }
  void SetMergedLast(bool AValue) { SetFlag(atcfMergedLast, AValue); }

  bool LastParaIsAutoHidden() const;
  // The outermost table that holds this cell.
  TKDNTable *RootPara() const;
  TKDNTableCell *ParentCell() const;
  TKDNTableCell *ParentCell(Integer ALevel) const;
  TKDNTableCell *ParentCell(Integer ALevel, TKDNTable *&ATable) const;
  void DirtyPara(TKDNLogPara *APara);
  void BorderChanged(TKDNDocPropBorder *ABorder, bool ALeft, bool ATop, bool ARight, bool ABottom);

  // The container slots.
  TKDNTableCell *GetTableCell() override { return this; }
  void DoAddTextBox(TKDNLogPara *APara, TKDNGrTextBox *ATextBox, TKDNGrTextBox *ASourceTextBox) override;
  TKDNLogPara *FirstPara() override;
  TKDNLogPara *LastPara() override;
  TKDNLogPara *NextPara(TKDNLogParaItem *AItem) override;
  TKDNLogPara *PrevPara(TKDNLogParaItem *AItem) override;
  TKDNLogPara *NextRow(TKDNLogParaItem *AItem) override;
  TKDNLogPara *PrevRow(TKDNLogParaItem *AItem) override;
  TKDNTableCell *NextCell() override;
  TKDNTableCell *PrevCell() override;
  TKDNTableCell *NextCellDown() override;
  TKDNTableCell *NextCellUp() override;
  TKDNTableCell *NextCellLeft() override;
  TKDNTableCell *NextCellRight() override;

 private:
  void SetFlag(TKDNTableCellFlag AFlag, bool AValue) {
    if (AValue)
      FFlags.Include(AFlag);
    else
      FFlags.Exclude(AFlag);
  }
};

// A row of a table: an owning list of cells that keeps every cell's index at its place.
class TKDNTableRowSlot;

class TKDNTableRow : public TKDNIndexObjectList {
 public:
  KDN_MODEL_STORED
  TKDNTable *FTable = nullptr;
  double FHeight = 0;   // set height, points
  double FAHeight = 0;  // automatic height, points
  // FAHeight is the row's whole height, not its least: the row neither grows with its text nor
  // shrinks, and what does not fit is cut (a file's "exact" row height).
  bool FExactHeight = false;
  double FMHeight = 0;  // measured height
  float FPixY1 = 0;
  float FPixY2 = 0;
  bool FRptData = false;
  std::unique_ptr<TKDNTableRowProps> FProps;  // optional row borders
  Word FCnfStyle = 0;
  bool FPermission = false;
  // A header row of the table: repeated atop each page the table goes on to, and kept so that
  // saving gives it back.
  bool FHeader = false;
  // The row is not broken over two pages.
  bool FCantSplit = false;
  // Row property elements a package gave that the model does not hold (kept on one page, the
  // row's alignment, its tracked insertion or deletion ...), as read (UTF-8, under the prefix w),
  // for a save to give back.
  std::string FKeptXml;
  // The row's own tracked change: inserted or deleted as a whole (nil when it is neither).
  std::unique_ptr<TKDNRevisionData> FRevision;

  explicit TKDNTableRow(TKDNTable *ATable);
  ~TKDNTableRow() override;

  // Properties. The row's place in its table (-1 in none).
  inline Integer Index() const;
  TKDNTable *Table() const { return FTable; }
  double Width() const { return GetWidth(); }
  double Height() const { return GetHeight(); }
  void SetHeight(double AValue) { FHeight = AValue; }
  double AHeight() const { return FAHeight; }
  void SetAHeight(double AValue) { FAHeight = AValue; }
  bool ExactHeight() const { return FExactHeight; }
  void SetExactHeight(bool AValue) { FExactHeight = AValue; }
  double MHeight() const { return FMHeight; }
  void SetMHeight(double AValue) { FMHeight = AValue; }
  bool Selected() const { return GetSelected(); }
  TKDNTableRowProps *Props() const { return FProps.get(); }
  Word CnfStyle() const { return FCnfStyle; }
  void SetCnfStyle(Word AValue) { FCnfStyle = AValue; }
  float PixY1() const { return FPixY1; }
  void SetPixY1(float AValue) { FPixY1 = AValue; }
  float PixY2() const { return FPixY2; }
  void SetPixY2(float AValue) { FPixY2 = AValue; }
  bool ReportData() const { return FRptData; }
  void SetReportData(bool AValue) { FRptData = AValue; }
  bool Permission() const { return FPermission; }
  void SetPermission(bool AValue) { FPermission = AValue; }
  bool Header() const { return FHeader; }
  void SetHeader(bool AValue) { FHeader = AValue; }
  TKDNRevisionData *Revision() const { return FRevision.get(); }
  void SetRevision(std::unique_ptr<TKDNRevisionData> ARevision);

  // A new cell appended and returned.
  TKDNTableCell *Add();
  // Takes the cell; answers its index.
  int Add(std::unique_ptr<TKDNTableCell> ACell);
  // A new cell inserted at a column and returned.
  TKDNTableCell *Insert(Integer ACol);
  using TKDNIndexObjectList::Insert;
  TKDNTableRowProps *AddProps();
  // Copies what ARow holds beyond its height and cells: its properties (borders, skipped
  // columns), look and the properties kept as a file gave them.
  void CopyKept(const TKDNTableRow *ARow);
  void Assign(const TKDNTableRow *ARow, bool AAssignText);
  void AssignWidthHeight(const TKDNTableRow *ARow);
  // A new row of the same table holding an empty clone of every cell (not added to the table).
  std::unique_ptr<TKDNTableRow> Clone() const;
  void ClearContent();
  // The cell at a column clamped to the last cell; nil for a row without cells.
  TKDNTableCell *CellN(Integer ACol) const;
  // An index past the end gives the last cell.
  TKDNTableCell *GetCells(Integer Index) const;
  TKDNTableCell *Cells(Integer Index) const { return GetCells(Index); }
  TKDNTableCell *Last() const;
  TKDNLogPara *FirstPara() const;
  TKDNLogPara *LastPara() const;
  double GetHeight() const;
  double PixHeight() const;
  double GetWidth() const;
  // The room before the row's first cell, in points: the widths of the grid columns the row
  // skips there (else the width the file stated for them); 0 for a row that skips none.
  double SkippedWidthBefore() const;
  bool GetSelected() const;
  bool HasText() const;
  bool IsTop() const;
  bool IsBottom() const;
  bool IsMergedChild(Integer AIndex) const;
  TKDNTableRow *NextRow() const;
  TKDNTableRow *PrevRow() const;
  void MakeDirty(TKDNLogPara *APara);
  TKDNMouseCellHit Hit(double AX, double AY, TKDNTableCell *&ACell) const;
  TKDNTableCell *HitWidth(double AWidth) const;
  void MergeCells(Integer ACol1, Integer ACol2);
  double TopBorderMaxSize(bool AIsInside) const;
  double BottomBorderMaxSize(bool AIsInside) const;

 private:
  friend class TKDNTableRows;
  double BorderMaxSize(bool AIsInside, bool ATop) const;
  // Where the table keeps the row; nil in none.
  TKDNTableRowSlot *FSlot = nullptr;
};

// The place of a row in its table's rows: an indexed item holding the row, so that rows inserted
// or deleted anywhere move and renumber as the items of any indexed list do (a run of the rows
// that is not near the last change moves once; no row is renumbered).
class TKDNTableRowSlot : public TKDNIndexObject {
 public:
  KDN_MODEL_STORED
  std::unique_ptr<TKDNTableRow> FRow;
};

inline Integer TKDNTableRow::Index() const {
  return FSlot ? FSlot->Index() : -1;
}

// The rows of one table, owned; every row knows its index at once.
class TKDNTableRows : public TObject {
 public:
  KDN_MODEL_STORED
  TKDNTable *FTable = nullptr;

  explicit TKDNTableRows(TKDNTable *ATable);
  ~TKDNTableRows() override;
  TKDNTableRows(const TKDNTableRows &) = delete;
  TKDNTableRows &operator=(const TKDNTableRows &) = delete;

  int Count() const { return FItems.Count(); }
  TKDNTableRow *GetItems(Integer Index) const { return FItems.ItemAs<TKDNTableRowSlot>(Index)->FRow.get(); }
  TKDNTableRow *Items(Integer Index) const { return GetItems(Index); }
  TKDNTableRow *operator[](Integer Index) const { return GetItems(Index); }
  TKDNTableRow *First() const { return GetItems(0); }
  TKDNTableRow *Last() const { return GetItems(Count() - 1); }
  int IndexOf(const TKDNTableRow *ARow) const;

  // A new row appended and returned.
  TKDNTableRow *Add();
  // Takes the row (it joins this table); answers its index.
  int Add(TKDNTableRow *ARow);
  int Add(std::unique_ptr<TKDNTableRow> ARow);
  // A new row inserted at an index and returned.
  TKDNTableRow *Insert(Integer AIndex);
  void Insert(Integer AIndex, std::unique_ptr<TKDNTableRow> ARow);
  void Delete(Integer AIndex);
  std::unique_ptr<TKDNTableRow> Extract(Integer AIndex);
  void Clear();
  void Assign(const TKDNTableRows *ARows, bool AAssignText);
  void Assign(const TKDNTableRows *ARows, Integer ARow1, Integer ARow2, bool AAssignText);
  void ClearContent();

  // Walks the rows in order; each step gives the owning pointer of a row.
  class TIterator {
   public:
    TIterator(const TKDNIndexObjectList *AList, int AIndex) : FList(AList), FIndex(AIndex) {}
    const std::unique_ptr<TKDNTableRow> &operator*() const { return FList->ItemAs<TKDNTableRowSlot>(FIndex)->FRow; }
    TIterator &operator++() {
      ++FIndex;
      return *this;
    }
    bool operator!=(const TIterator &AOther) const { return FIndex != AOther.FIndex; }

   private:
    const TKDNIndexObjectList *FList;
    int FIndex;
  };
  TIterator begin() const { return TIterator(&FItems, 0); }
  TIterator end() const { return TIterator(&FItems, Count()); }

 private:
  // Numbered by place, as the rows keep nothing but their index.
  class TSlots : public TKDNIndexObjectList {
   public:
    TSlots() { SetLazy(true); }
  };
  // Puts the row into a new slot at AIndex (appended when negative); answers its index.
  int Put(Integer AIndex, std::unique_ptr<TKDNTableRow> ARow);
  TSlots FItems;
};

// A table: the second kind of item of a paragraph list.
class TKDNTable : public TKDNLogParaItem {
 public:
  std::unique_ptr<TKDNTAPX> FTAPX;
  std::unique_ptr<TKDNTableRows> FRows;
  double FYPos = 0;
  bool FAnySelected = false;
  String FName;
  TObject *FReportData = nullptr;  // not owned
  TKDNFloatResEvent FParentWidth;  // width available to a top-level table
  double FMaxWidth = 0;            // cap of cell widths when above 1

  // AParent: the list the table belongs to (the caller adds it); it gives the root data.
  explicit TKDNTable(TKDNLogParas *AParent);
  ~TKDNTable() override;

  // Properties.
  bool AnySelected() const { return FAnySelected; }
  void SetAnySelected(bool AValue) { FAnySelected = AValue; }
  double YPos() const { return FYPos; }
  void SetYPos(double AValue) { FYPos = AValue; }
  TKDNTAPX *TAPX() const { return FTAPX.get(); }
  const String &Name() const { return FName; }
  void SetName(const String &AValue) { FName = AValue; }
  TKDNTableRows *Rows() const { return FRows.get(); }
  double MaxWidth() const { return FMaxWidth; }
  void SetMaxWidth(double AValue) { FMaxWidth = AValue; }
  TObject *ReportData() const { return FReportData; }
  void SetReportData(TObject *AValue) { FReportData = AValue; }
  const TKDNFloatResEvent &OnParentWidth() const { return FParentWidth; }
  void SetOnParentWidth(TKDNFloatResEvent AValue) { FParentWidth = std::move(AValue); }
  // Tables inside the cells, at any depth (computed).
  Integer NestedCount() const;

  // Item slots.
  String GetPlainText() override;
  String GetFileText() override;
  TKDNLogParaType Type_() const override { return alptTable; }
  TKDNLogParaItem *Clone(TKDNLogParas *AParas) override;
  TKDNLogParaItem *Clone(TKDNLogParas *AParas, TKDNLogPos *APos1, TKDNLogPos *APos2) override;
  void ClearRows() override {}
  void FormatAll(TKDNCHPX *ACHPX) override;
  void FormatRange(TKDNCHPX *ACHPX, Integer AFirst, Integer ALast) override;
  void FormatAllUncond(TKDNCHPX *ACHPX) override;
  Integer EndOfParaPos() override;
  void CombineCharRuns() override;
  double PixHeight() override;
  double PixWidth() override;

  void Assign(const TKDNTable *ATable, bool AAssignText);
  void Assign(const TKDNTable *ATable, Integer ARow1, Integer ARow2, bool AAssignText);
  int Count() const;
  TKDNTableRow *GetRows(Integer Index) const;
  TKDNTableCell *GetCells(Integer ACol, Integer ARow) const;
  TKDNTableCell *FirstCell() const;
  TKDNTableCell *LastCell() const;
  TKDNTableRow *LastRow() const;
  TKDNLogPara *FirstPara() const;
  TKDNLogPara *LastPara() const;
  TKDNLogPara *LastRowCell0LastPara() const;
  Integer Level() const;
  TKDNTable *IsTableInParas(TKDNLogParas *AParas);
  void MakeDirty(TKDNLogPara *APara);
  void ApplyRevision(TKDNRevisionData *ARevision);
  double CalculatedWidth() const;
  double ColPaginatedPixWidth(Integer ACol) const;
  double PixWidth2() const;
  // Always 0, kept for callers: the table holds no column widths of its own (its cells carry
  // their widths).
  double GetColWidth(Integer /*ACol, kept for callers*/) const { return 0; }
  Integer MaxCells() const;
  bool Empty() const;
  // A fraction of the width around the table: the enclosing cell's, the parent's, or the default.
  double AvailableWidth(double AFraction) const;
  TKDNTableRow *Hit(double AY, Integer AFirst, Integer ALast) const;
  TKDNLogParas *Hit(double AX, double AY, Integer AFirst, Integer ALast) const;

  // Editing.
  TKDNTableRow *Add();
  TKDNTableRow *Insert(Integer AIndex);
  TKDNTableRow *AddRow(Integer ACols);
  // ARows rows of ACols cells as wide as the table, within the memory budget (ReserveCells); a
  // table that would pass it keeps the rows it had. Raises, adding nothing, for columns outside 1
  // to 63, fewer than no rows, or more rows than make 32,767 in all.
  void AddRows(Integer ACols, Integer ARows);
  TKDNTableRow *Append();
  // Asks the memory budget for a table of ACols x ARows empty cells (under a budget of its own
  // where none is held): a program may ask for more cells than a machine holds. Raises
  // EKDNMemoryBudget when they would pass the budget.
  static void ReserveCells(Integer ACols, Integer ARows);
  // Adds ARows rows of ACols empty cells, within the memory budget (ReserveCells); a table that
  // would pass it keeps the rows it had.
  void SetDimension(Integer ACols, Integer ARows);
  TKDNTableRow *InsertRow(TKDNTableCell *ACell, bool AAbove);
  void InsertCol(TKDNTableCell *ACell, bool ALeft);
  void DeleteRow(Integer ARow);
  void DeleteRow(TKDNTableCell *ACell);
  // Hands the vertical merges that pass through row ARow to the rows around it, before the row
  // goes: a merge it starts starts in the row below, one it ends ends in the row above, and a cell
  // left merged with nothing is a plain cell again.
  void UnmergeRow(Integer ARow);
  void DeleteCol(Integer ACol, Integer ARow, bool AKeepSize);
  void DeleteCol(TKDNTableCell *ACell, bool AKeepSize);
  void MergeCells(Integer ACol1, Integer ARow1, Integer ACol2, Integer ARow2);
  void SetEmpty(TKDNTableCell *ACell1, TKDNTableCell *ACell2);
  void Select(bool ASelect);
  void Select(Integer ACol);
  void Select(Integer ARow1, Integer ARow2);
  void Select(Integer ACol1, Integer ARow1, Integer ACol2, Integer ARow2);
  void SetColWidth(Integer ACol, double Value);
  void SetColDeltaWidth(Integer Index, double AX, double Value);
  void SetWidth(double AWidth);
  void SetWidthPercent(double APercent);
  void SetHeightPercent(double APercent);
  void AutoSizeColumns();
  void SetWithinTable(Integer &ACol, Integer &ARow) const;

 private:
  // The master section's client width: what a table without rows may fill.
  double SectionClientWidth() const;
};

// A list of cells that does not own them.
class TKDNTableCellList {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TKDNTableCell *GetItems(int AIndex) const { return FItems.at(static_cast<size_t>(AIndex)); }
  TKDNTableCell *Items(int AIndex) const { return GetItems(AIndex); }
  TKDNTableCell *operator[](int AIndex) const { return GetItems(AIndex); }
  int Add(TKDNTableCell *ACell) {
    FItems.push_back(ACell);
    return Count() - 1;
  }
  int IndexOf(const TKDNTableCell *ACell) const {
    for (size_t i = 0; i < FItems.size(); ++i)
      if (FItems[i] == ACell) return static_cast<int>(i);
    return -1;
  }
  void Delete(int AIndex) { FItems.erase(FItems.begin() + AIndex); }
  void Clear() { FItems.clear(); }

 private:
  std::vector<TKDNTableCell *> FItems;
};

// Open tables, innermost on top; does not own them.
class TKDNTableStack {
 public:
  void Push(TKDNTable *ATable) { FItems.push_back(ATable); }
  // Removes and answers the top table; nil when empty.
  TKDNTable *Pop() {
    if (FItems.empty()) return nullptr;
    TKDNTable *t = FItems.back();
    FItems.pop_back();
    return t;
  }
  // The top table; nil when empty.
  TKDNTable *Peek() const { return FItems.empty() ? nullptr : FItems.back(); }
  int Count() const { return static_cast<int>(FItems.size()); }

 private:
  std::vector<TKDNTable *> FItems;
};

}  // namespace kdn

#pragma once
// The editor's selections: the plain selection list with the editor's caret as the moving end, an
// anchor as the fixed end, and operations on every selected range (formatting, lists, bookmarks,
// tab stops, columns, section breaks).
#include <memory>

#include "model/KDNLogSelection.h"

namespace kdn {

class TKDNLogDocEditor;
class TKDNCaretLogPhyPosition;
class TKDNLogPos;
class TKDNTableCell;
class TKDNCHPX;
class TKDNBookmark;
class TKDNTabStops;
class TKDNTable;
class TKDNRevision;

enum TKDNSelectionStatus : uint8_t { assNone, assUpdating };

class TKDNSelections : public TKDNLogSelections {
 public:
  TKDNSelections(TKDNLogDocEditor *ADoc, TKDNCaretLogPhyPosition *ACaretPos);
  ~TKDNSelections() override;

  TKDNLogDocEditor *Doc() const { return FDoc; }
  TKDNCaretLogPhyPosition *CaretPos() const { return FCaretPos; }
  TKDNLogPos *Anchor() const { return FAnchor.get(); }
  TKDNLogPos *TempPos1() const { return FTempPos1.get(); }
  TKDNLogPos *TempPos2() const { return FTempPos2.get(); }
  TKDNTableCell *AnchorCell() const { return FAnchorCell; }
  TKDNSelectionStatus Status() const { return FStatus; }
  TKDNLogPos *FirstPos() const { return GetFirstPos(); }
  TKDNLogPos *LastPos() const { return GetLastPos(); }
  bool CellMode() const { return GetCellMode(); }
  Integer Columns() const { return GetColumns(); }

  // ---- making selections
  using TKDNLogSelections::Add;
  TKDNLogSelection *Add() override;
  TKDNLogSelection *Add(Integer AParaIndex1, Integer AParaIndex2);
  TKDNLogSelection *AddBeginning();
  TKDNLogSelection *AddEnd();
  TKDNLogSelection *AddCaret();
  void DropAnchor();
  void SetToCaret();
  void Normalize();
  void Update();
  void CopyToTemp();
  void Clear() override;
  void ClearEmpty();
  void SelectAll();
  bool SelectWordAtCaret(bool AInsideWord);
  void SelectBetweenTags(const String &AStartTag, const String &AEndTag);
  // The revision manager's current range becomes the one selection; the caret at its end when
  // ACaretLast, else at its start.
  void UpdateFromRevision(bool ACaretLast);
  // Anchor at cell (ACol1, ARow1), caret at cell (ACol2, ARow2) of the table, both pulled into
  // the table; the cells between are selected.
  void TableSelect(TKDNTable *ATable, Integer ACol1, Integer ARow1, Integer ACol2, Integer ARow2);
  // The same in the caret's table; nothing outside a table.
  void TableSelect(Integer ACol1, Integer ARow1, Integer ACol2, Integer ARow2);
  // Anchor and caret at the start of the ATableN-th top-level table (0-based); false when the body
  // has no such table.
  bool TableSelect(Integer ATableN);
  // A selection over every run of consecutive hyperlink runs of one hyperlink whose address is
  // AAddress (any address when empty), in the body's top-level paragraphs.
  void FindHyperlinks(const String &AAddress);
  // Marks the table cells and rows between anchor and caret as selected.
  void CheckForCells();

  // ---- queries
  bool HasSelection() const { return Count() > 0; }
  bool IsEmpty() const;
  TKDNLogPos *GetFirstPos() const;
  TKDNLogPos *GetLastPos() const;
  bool GetCellMode() const;
  Integer GetColumns() const;

  // ---- acting on every selection
  void Format();
  void Format(TKDNCHPX *ACHPX);
  void MakeBullet(TKDNBulletListStyle ABulletStyle);
  void MakeNumbering(TKDNNumberingStyleType ANumberingStyle);
  void MakeMultilevelList(TKDNMultilevelListStyle AMultilevelStyle);
  void ChangeMultilevelListLevel(Integer ALevel);
  void IncMultilevelListLevel();
  void DecMultilevelListLevel();
  void RemoveBulletNumbering();
  void MergeCells();
  bool CanMergeCells() const;
  TKDNBookmark *MakeBookmark(const String &AName);
  void MakeBookmarksFromTags(const String &AStartTag, const String &AEndTag, const String &APrefix);
  void GetEqualTabStops(TKDNTabStops *ATabs);
  void SetTabStops(TKDNTabStops *ATabs);
  void SetColumns(Integer ACount);
  void InsertSectionBreak();
  // ---- tables: the caret's table (or ACell's, without caret or selection work)
  void TableInsertCol(bool ALeft);
  void TableInsertCol(TKDNTableCell *ACell, bool ALeft);
  void TableInsertRow(bool AAbove);
  void TableInsertRow(TKDNTableCell *ACell, bool AAbove);
  void TableDeleteCol(bool AKeepTblSize);
  void TableDeleteCol(TKDNTableCell *ACell, bool AKeepTblSize);
  // From the anchor's row to the caret's when the anchor is in a cell, else the caret's row.
  void TableDeleteRow();
  void TableDeleteRow(TKDNTableCell *ACell);
  void TableColWidth(Integer ACol, double AWidth);
  void TableRowHeight(Integer ARow, double AHeight);

 private:
  // The cell of the caret's paragraph (the innermost); nil outside tables.
  TKDNTableCell *CaretCell() const;
  TKDNLogDocEditor *FDoc = nullptr;  // not owned
  std::unique_ptr<TKDNLogPos> FAnchor;
  TKDNCaretLogPhyPosition *FCaretPos = nullptr;  // not owned
  std::unique_ptr<TKDNLogPos> FTempPos1;
  std::unique_ptr<TKDNLogPos> FTempPos2;
  TKDNTableCell *FAnchorCell = nullptr;  // not owned
  TKDNSelectionStatus FStatus = assNone;
};

}  // namespace kdn

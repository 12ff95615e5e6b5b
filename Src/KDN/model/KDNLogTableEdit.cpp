// Operations that reshape a table: rows and columns, merging, widths and heights, emptying and
// selecting blocks of cells.
#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/KDNMemoryBudget.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/Exception.h"
#include "rtl/SysUtils.h"

namespace kdn {

namespace {

constexpr double KDN_BORDER_EPSILON = 0.00001;

// Multiplies the width of every cell of the row that has one. Cells of automatic width (no width)
// keep theirs, and a factor that is not a finite positive number changes nothing, so that a row of
// automatic cells never gets a width of NaN or infinity.
void ScaleRowWidths(TKDNTableRow *ARow, double AFactor) {
  if (!std::isfinite(AFactor) || AFactor <= 0) return;
  for (int i = 0; i < ARow->Count(); ++i) {
    TKDNTableCellProps *p = ARow->GetCells(i)->FProps.get();
    if (p->FWidthType == atwtAuto || p->FWidth <= 0) continue;
    p->FWidth *= AFactor;
    if (p->FWidthType == atwtPercent) p->FWidth = std::min(p->FWidth, 1.0);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Rows
// ---------------------------------------------------------------------------------------------

TKDNTableRow *TKDNTable::Add() {
  return FRows->Add();
}

TKDNTableRow *TKDNTable::Insert(Integer AIndex) {
  return FRows->Insert(AIndex);
}

namespace {

Integer BoundCols(Integer ACols) {
  return std::clamp(ACols, 1, KDN_TABLE_MAX_COLS);
}

// A row of ACols cells sharing AWidth.
TKDNTableRow *AddRowOfWidth(TKDNTable *ATable, Integer ACols, double AWidth) {
  const double w = AWidth / ACols;
  TKDNTableRow *row = ATable->Add();
  for (int i = 0; i < ACols; ++i) row->Add()->SetWidth(w);
  return row;
}

}  // namespace

TKDNTableRow *TKDNTable::AddRow(Integer ACols) {
  ACols = BoundCols(ACols);
  return AddRowOfWidth(this, ACols, PixWidth());
}

void TKDNTable::AddRows(Integer ACols, Integer ARows) {
  // A table has 1 to 63 columns and up to 32,767 rows: a call past them is refused whole rather
  // than made smaller unseen.
  if (ARows < 0 || ARows > KDN_TABLE_MAX_ROWS - Count() || (ARows > 0 && (ACols < 1 || ACols > KDN_TABLE_MAX_COLS)))
    throw Exception(u"Cannot add " + IntToStr(ARows) + u" rows of " + IntToStr(ACols) + u" columns to a table of " +
                    IntToStr(Count()) + u" rows: a table has 1 to " + IntToStr(KDN_TABLE_MAX_COLS) +
                    u" columns and up to " + IntToStr(KDN_TABLE_MAX_ROWS) + u" rows");
  if (ARows == 0) return;
  // The table's width is measured once: each row added is as wide as it, so it stays the same.
  const double width = PixWidth();
  const TKDNLoadBudget budget;
  ReserveCells(ACols, ARows);
  const Integer had = Count();
  try {
    for (int i = 0; i < ARows; ++i) AddRowOfWidth(this, ACols, width);
  } catch (const EKDNMemoryBudget &) {
    while (Count() > had) FRows->Delete(Count() - 1);
    throw;
  }
}

TKDNTableRow *TKDNTable::Append() {
  if (Count() == 0) throw Exception(String(u"Empty table"));
  std::unique_ptr<TKDNTableRow> row = LastRow()->Clone();
  TKDNTableRow *p = row.get();
  FRows->Add(std::move(row));
  return p;
}

namespace {
// What an empty cell takes, about: the cell, its paragraph list, paragraph and run.
constexpr double kEmptyCellBytes = 1024;
}  // namespace

void TKDNTable::ReserveCells(Integer ACols, Integer ARows) {
  const TKDNLoadBudget budget;
  const double bytes = static_cast<double>(std::max<Integer>(ACols, 0)) * std::max<Integer>(ARows, 0) * kEmptyCellBytes;
  // Far past any budget, and still a sum the budget can add to what the process holds.
  constexpr double kMost = static_cast<double>(int64_t{1} << 60);
  KDNBudgetReserve(static_cast<int64_t>(std::min(bytes, kMost)));
}

void TKDNTable::SetDimension(Integer ACols, Integer ARows) {
  const TKDNLoadBudget budget;
  ReserveCells(ACols, ARows);
  const Integer had = Count();
  try {
    for (int r = 0; r < ARows; ++r) {
      TKDNTableRow *row = Add();
      for (int c = 0; c < ACols; ++c) row->Add()->FParas->SetEmpty();
    }
  } catch (const EKDNMemoryBudget &) {
    while (Count() > had) FRows->Delete(Count() - 1);
    throw;
  }
}

TKDNTableRow *TKDNTable::InsertRow(TKDNTableCell *ACell, bool AAbove) {
  TKDNTableRow *src = ACell->FRow;
  std::unique_ptr<TKDNTableRow> row = src->Clone();
  row->FHeight = src->GetHeight();
  TKDNTableRow *p = row.get();
  FRows->Insert(src->Index() + (AAbove ? 0 : 1), std::move(row));
  return p;
}

void TKDNTable::DeleteRow(Integer ARow) {
  // The row's vertical merges go to the rows around it first, so none is left without its start.
  UnmergeRow(ARow);
  FRows->Delete(ARow);
}

void TKDNTable::DeleteRow(TKDNTableCell *ACell) {
  DeleteRow(ACell->FRow->Index());
}

// ---------------------------------------------------------------------------------------------
// Columns
// ---------------------------------------------------------------------------------------------

void TKDNTable::InsertCol(TKDNTableCell *ACell, bool ALeft) {
  const Integer target = ACell->Index() + (ALeft ? 0 : 1);
  for (const auto &rowp : *FRows) {
    TKDNTableRow *row = rowp.get();
    if (row->Count() == 0) continue;
    // Right of a row's last cell the new cell goes to the end of the row.
    Integer at = std::min(target, row->Count());
    TKDNTableCell *src = row->CellN(at);
    std::unique_ptr<TKDNTableCell> cell = src->Clone(row);
    double newWidth = cell->GetWidth();
    row->Insert(at, std::move(cell));
    double rowWidth = row->GetWidth();
    // Give the row its former width back.
    if (newWidth > 0 && rowWidth - newWidth > 0) ScaleRowWidths(row, 1.0 / (newWidth / (rowWidth - newWidth) + 1));
  }
}

void TKDNTable::DeleteCol(Integer ACol, Integer, bool AKeepSize) {
  for (const auto &rowp : *FRows) {
    TKDNTableRow *row = rowp.get();
    if (row->Count() == 0) continue;
    Integer at = std::clamp(ACol, 0, row->Count() - 1);
    double w = row->GetCells(at)->GetWidth();
    double rowWidth = row->GetWidth();
    row->Delete(at);
    if (AKeepSize && w > 0 && rowWidth - w > 0) ScaleRowWidths(row, w / (rowWidth - w) + 1);
  }
}

void TKDNTable::DeleteCol(TKDNTableCell *ACell, bool AKeepSize) {
  // The cell is freed on the way.
  Integer col = ACell->Index();
  Integer row = ACell->FRow->Index();
  DeleteCol(col, row, AKeepSize);
}

// ---------------------------------------------------------------------------------------------
// Merging
// ---------------------------------------------------------------------------------------------

void TKDNTableRow::MergeCells(Integer ACol1, Integer ACol2) {
  if (Count() == 0) return;
  ACol1 = std::clamp(ACol1, 0, Count() - 1);
  ACol2 = std::clamp(ACol2, 0, Count() - 1);
  Integer n = ACol2 - ACol1;
  if (n <= 0) return;
  TKDNTableCell *first = GetCells(ACol1);
  // A cell that spans several grid columns already keeps them all in the merged span.
  Integer span = std::max<Integer>(first->FGridSpan, 1);
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    TKDNTableCell *c = GetCells(ACol1 + 1);
    first->FParas->SnatchParas(c->FParas.get());
    span += std::max<Integer>(c->FGridSpan, 1);
    sum += c->GetWidth();
    Delete(ACol1 + 1);
  }
  first->SetGridSpan(span);
  TKDNTableCellProps *p = first->FProps.get();
  if (p->FWidthType == atwtPercent) {
    // The points of the merged cells as a share of what the first cell's share is taken of.
    double base = p->FWidth > 0 ? first->GetWidth() / p->FWidth : 0;
    if (base > 0) first->SetPcWidth(p->FWidth + sum / base);
  } else if (p->FWidthType != atwtAuto) {
    p->FWidth = first->GetWidth() + sum;
  }
}

void TKDNTable::MergeCells(Integer ACol1, Integer ARow1, Integer ACol2, Integer ARow2) {
  if (Count() == 0) return;
  ARow1 = std::clamp(ARow1, 0, Count() - 1);
  ARow2 = std::clamp(ARow2, 0, Count() - 1);
  if (ACol1 < 0) ACol1 = 0;
  if (ACol1 < ACol2)
    for (int r = ARow1; r <= ARow2; ++r) {
      TKDNTableRow *row = GetRows(r);
      if (row->Count() == 0) continue;
      row->MergeCells(std::min(ACol1, row->Count() - 1), std::clamp(ACol2, 0, row->Count() - 1));
    }
  if (ARow1 < ARow2) {
    TKDNTableCell *root = GetRows(ARow1)->CellN(ACol1);
    if (!root) return;
    root->SetMergedRoot(true);
    for (int r = ARow1 + 1; r <= ARow2; ++r) {
      TKDNTableCell *c = GetRows(r)->CellN(ACol1);
      if (!c) continue;
      root->FParas->SnatchParas(c->FParas.get());
      c->SetMerged(true);
      if (r == ARow2) c->SetMergedLast(true);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Content and selection
// ---------------------------------------------------------------------------------------------

void TKDNTable::SetEmpty(TKDNTableCell *ACell1, TKDNTableCell *ACell2) {
  Integer c1 = ACell1->Index(), c2 = ACell2->Index();
  Integer r1 = ACell1->FRow->Index(), r2 = ACell2->FRow->Index();
  if (c1 > c2) std::swap(c1, c2);
  if (r1 > r2) std::swap(r1, r2);
  for (int r = r1; r <= r2 && r < Count(); ++r) {
    TKDNTableRow *row = GetRows(r);
    for (int c = c1; c <= c2 && c < row->Count(); ++c) row->GetCells(c)->FParas->SetEmptyKeepStyles();
  }
}

void TKDNTable::Select(bool ASelect) {
  const bool nested = !ASelect && NestedCount() > 0;
  for (const auto &row : *FRows)
    for (int c = 0; c < row->Count(); ++c) {
      TKDNTableCell *cell = row->GetCells(c);
      cell->SetSelected(ASelect);
      if (nested) cell->FParas->ClearSelectedTables();
    }
  FAnySelected = ASelect;
}

void TKDNTable::Select(Integer ACol) {
  for (const auto &row : *FRows)
    if (TKDNTableCell *c = row->CellN(ACol)) c->SetSelected(true);
}

void TKDNTable::Select(Integer ARow1, Integer ARow2) {
  Select(false);
  if (Count() == 0) return;
  ARow2 = std::min(ARow2, Count() - 1);
  if (ARow1 > ARow2) std::swap(ARow1, ARow2);
  for (int r = std::max(ARow1, 0); r <= ARow2; ++r) {
    TKDNTableRow *row = GetRows(r);
    for (int c = 0; c < row->Count(); ++c) row->GetCells(c)->SetSelected(true);
  }
  FAnySelected = true;
}

void TKDNTable::Select(Integer ACol1, Integer ARow1, Integer ACol2, Integer ARow2) {
  Select(false);
  if (Count() == 0) return;
  ARow2 = std::min(ARow2, Count() - 1);
  if (ARow1 > ARow2) std::swap(ARow1, ARow2);
  if (ACol1 > ACol2) std::swap(ACol1, ACol2);
  for (int r = std::max(ARow1, 0); r <= ARow2; ++r) {
    TKDNTableRow *row = GetRows(r);
    for (int c = std::max(ACol1, 0); c <= std::min(ACol2, row->Count() - 1); ++c) row->GetCells(c)->SetSelected(true);
  }
  FAnySelected = true;
}

// ---------------------------------------------------------------------------------------------
// Widths and heights
// ---------------------------------------------------------------------------------------------

void TKDNTable::SetColWidth(Integer ACol, double Value) {
  if (ACol < 0) return;
  for (const auto &row : *FRows)
    if (ACol < row->Count()) row->GetCells(ACol)->SetWidth(Value);
}

void TKDNTable::SetColDeltaWidth(Integer Index, double AX, double Value) {
  for (const auto &row : *FRows) {
    if (row->Count() == 0) continue;
    Integer at = std::clamp(Index, 0, row->Count() - 1);
    TKDNTableCell *c = row->GetCells(at);
    if (std::fabs(c->FPixX2 - AX) >= KDN_BORDER_EPSILON) continue;
    c->SetWidth(c->GetWidth() + Value);
    if (at < row->Count() - 1) {
      TKDNTableCell *next = row->GetCells(at + 1);
      next->SetWidth(next->GetWidth() - Value);
    }
  }
}

void TKDNTable::SetWidth(double AWidth) {
  for (const auto &row : *FRows) {
    double rowWidth = row->GetWidth();
    if (rowWidth <= 0) continue;
    for (int c = 0; c < row->Count(); ++c) {
      TKDNTableCell *cell = row->GetCells(c);
      double w = cell->GetWidth();
      if (w > 0) cell->SetWidth(AWidth * w / rowWidth);
    }
  }
}

void TKDNTable::SetWidthPercent(double APercent) {
  for (const auto &row : *FRows)
    for (int c = 0; c < row->Count(); ++c) row->GetCells(c)->FProps->FWidth *= APercent;
}

void TKDNTable::SetHeightPercent(double APercent) {
  for (const auto &row : *FRows) row->FAHeight = APercent * row->GetHeight();
}

void TKDNTable::AutoSizeColumns() {
  for (const auto &row : *FRows)
    for (int c = 0; c < row->Count(); ++c) {
      TKDNTableCellProps *p = row->GetCells(c)->FProps.get();
      p->FWidth = 0;
      p->FWidthType = atwtAuto;
    }
}

void TKDNTable::SetWithinTable(Integer &ACol, Integer &ARow) const {
  if (Count() == 0) {
    ACol = 0;
    ARow = 0;
    return;
  }
  ARow = std::clamp(ARow, 0, Count() - 1);
  ACol = std::clamp(ACol, 0, std::max(GetRows(ARow)->Count() - 1, 0));
}

}  // namespace kdn

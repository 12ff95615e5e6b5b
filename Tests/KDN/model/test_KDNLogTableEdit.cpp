// Table editing: rows and columns, widths, merging, emptying and selecting
// blocks.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "ModelTestDoc.h"
#include "foundation/KDNMemoryBudget.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/Exception.h"
#include "test_KDNLogTableDoc.h"

namespace {

std::vector<double> Widths(TKDNTableRow *ARow) {
  std::vector<double> w;
  for (int i = 0; i < ARow->Count(); ++i) w.push_back(ARow->GetCells(i)->GetWidth());
  return w;
}

// Goes through CellText, so a cell with several paragraphs gives one string such as "a|b". This is
// how the merge tests see whether paragraphs were joined, and in which order.
std::vector<String> Texts(TKDNTableRow *ARow) {
  std::vector<String> t;
  for (int i = 0; i < ARow->Count(); ++i) t.push_back(CellText(ARow->GetCells(i)));
  return t;
}

// A size mismatch ends this helper before the loop indexes AExpected, but the calling test runs
// on, because ASSERT_EQ returns only from the function it stands in. The isfinite check makes a
// NaN or infinity show up as such, which matters where a row's widths add up to 0 and scaling
// would divide by that sum.
void ExpectWidths(TKDNTableRow *ARow, const std::vector<double> &AExpected) {
  std::vector<double> got = Widths(ARow);
  ASSERT_EQ(got.size(), AExpected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_TRUE(std::isfinite(got[i])) << i;
    EXPECT_NEAR(got[i], AExpected[i], 1e-9) << i;
  }
}

// ---------------------------------------------------------------------------------------------
// Rows
// ---------------------------------------------------------------------------------------------

TEST(KDNLogTableEdit, AddRowClampsTheColumnsAndSharesTheWidth) {
  TableDoc d;
  struct Case {
    Integer cols;
    int cells;
  };
  // Column counts are clamped to 1 to 63 here, so 0 and -5 give one cell and 64 gives 63. AddRows,
  // tested below, throws for such counts instead.
  const Case cases[] = {{0, 1}, {-5, 1}, {1, 1}, {4, 4}, {63, 63}, {64, 63}, {100, 63}};
  for (const Case &k : cases) {
    TKDNTable *t = d.Body.AddTable();
    TKDNTableRow *row = t->AddRow(k.cols);
    ASSERT_EQ(row->Count(), k.cells) << k.cols;
    EXPECT_EQ(row->Table(), t);
    // The first row of an empty table takes the text area of the page, 600 - 75 - 75 = 450 points,
    // and shares it equally: 4 columns give 112.5 each.
    EXPECT_NEAR(row->GetCells(0)->GetWidth(), 450.0 / k.cells, 1e-9) << k.cols;
    EXPECT_NEAR(row->GetWidth(), 450, 1e-9) << k.cols;
    EXPECT_EQ(row->GetCells(0)->Props()->FWidthType, atwtPoints);
  }
  // Further rows share the widest existing row.
  TKDNTable *t = d.Body.AddTable();
  // Two cells start at 225 each. Widening the first to 300 makes the row 300 + 225 = 525, past the
  // 450 of the page, and three new cells then get 525 / 3 = 175 each.
  t->AddRow(2);
  t->GetRows(0)->GetCells(0)->SetWidth(300);
  TKDNTableRow *second = t->AddRow(3);
  ExpectWidths(second, {175, 175, 175});
}

TEST(KDNLogTableEdit, AddRowsAndSetDimension) {
  TableDoc d;
  struct Case {
    Integer cols, rows;
    int count;
  };
  // With no rows to add, a column count of 0 is accepted and the table stays empty; the same 0
  // columns with one row is among the refused cases below.
  const Case cases[] = {{3, 2, 2}, {2, 0, 0}, {0, 0, 0}, {63, 1, 1}};
  for (const Case &k : cases) {
    TKDNTable *t = d.Body.AddTable();
    t->AddRows(k.cols, k.rows);
    EXPECT_EQ(t->Count(), k.count) << k.rows;
  }
  // What a table cannot hold is refused whole, never made smaller unseen: columns outside 1 to
  // 63, fewer than no rows, more rows than make 32,767 in all (with the table's own).
  const struct {
    // The field had is the number of rows the table holds before the call. In {3, 2, 32765} the
    // request alone would fit, but 3 + 32765 = 32768 is one row too many.
    Integer had, cols, rows;
  } refused[] = {{0, 100, 40000}, {0, 64, 1},    {0, 0, 1},      {0, -1, 1},     {0, 2, -1},
                 {0, 2, 32768},   {0, 2, 1 << 30}, {3, 2, 32765}, {0, INT_MIN, 1}, {0, 2, INT_MIN}};
  for (const auto &k : refused) {
    SCOPED_TRACE(std::to_string(k.cols) + " x " + std::to_string(k.rows));
    TKDNTable *t = d.Body.AddTable();
    if (k.had) t->AddRows(2, k.had);
    EXPECT_THROW(t->AddRows(k.cols, k.rows), Exception);
    // The count must be exactly what it was before the throw, so a refused call leaves no partly
    // added rows behind.
    EXPECT_EQ(t->Count(), k.had);
  }
  TKDNTable *full = d.Body.AddTable();
  // 32766 + 1 reaches the limit of 32767 exactly, which shows that the last permitted row is still
  // accepted.
  full->AddRows(1, 32766);
  full->AddRows(1, 1);
  EXPECT_EQ(full->Count(), 32767);
  TKDNTable *t = d.Body.AddTable();
  // Columns come first and rows second, as in AddRows and GetCells: (2, 3) makes three rows of two
  // cells.
  t->SetDimension(2, 3);
  ASSERT_EQ(t->Count(), 3);
  for (int r = 0; r < 3; ++r) {
    ASSERT_EQ(t->GetRows(r)->Count(), 2);
    for (int c = 0; c < 2; ++c) {
      TKDNLogParas *list = t->GetCells(c, r)->Paras();
      // A new cell already holds one empty paragraph, so callers can use GetParas(0) without
      // adding one first.
      ASSERT_EQ(list->Count(), 1);
      EXPECT_EQ(list->GetParas(0)->GetPlainText(), u"");
    }
  }
}

// Many rows at once are as wide as the table, as rows added one by one are (the table's width is
// measured once for all of them), and a count past the memory budget is refused whole.
TEST(KDNLogTableEdit, AddRowsShareTheTableWidthAndAskTheBudget) {
  TableDoc d;
  for (Integer cols : {3, 4}) {
    TKDNTable *many = d.Body.AddTable();
    TKDNTable *single = d.Body.AddTable();
    // Both tables get the same uneven first row, 300 + 225 = 525 points, so the new rows must
    // follow the table and not the page: 175 per cell for 3 columns, 131.25 for 4.
    many->AddRow(2)->GetCells(0)->SetWidth(300);
    single->AddRow(2)->GetCells(0)->SetWidth(300);
    many->AddRows(cols, 5);
    for (int i = 0; i < 5; ++i) single->AddRow(cols);
    ASSERT_EQ(many->Count(), 6);
    // Starts at row 1 because row 0 is the two-cell row that set the width.
    for (int r = 1; r < 6; ++r) {
      ASSERT_EQ(many->GetRows(r)->Count(), cols);
      for (int c = 0; c < cols; ++c)
        EXPECT_DOUBLE_EQ(many->GetCells(c, r)->Width(), single->GetCells(c, r)->Width()) << cols << " " << r;
    }
  }
  // The budget of 8 MiB is far too small for 63 * 30000 = 1,890,000 cells, at under 5 bytes a
  // cell. The 30003 rows would stay below the row limit, so the budget is what refuses them.
  KDNSetMemoryBudget(int64_t{8} << 20);
  TKDNTable *t = d.Body.AddTable();
  t->AddRows(2, 3);
  EXPECT_THROW(t->AddRows(63, 30000), EKDNMemoryBudget);
  EXPECT_EQ(t->Count(), 3);
  // The budget is set by a free function and not on this document, so it has to be put back before
  // the test ends. The checks since it was set are EXPECT ones, which do not return early when
  // they fail.
  KDNSetMemoryBudget(0);
}

TEST(KDNLogTableEdit, InsertRowAboveAndBelowClonesTheRow) {
  TableDoc d;
  TKDNTable *t = AddTextTable(d.Body, {{u"a", u"b"}, {u"c", u"d"}});
  t->GetRows(1)->SetAHeight(30);
  t->GetCells(1, 1)->SetWidth(70);
  // The new row takes index 1 and pushes "c", "d" down to index 2, which is why the next call
  // finds its cell at (0, 2).
  TKDNTableRow *above = t->InsertRow(t->GetCells(1, 1), true);
  EXPECT_EQ(above->Index(), 1);
  TKDNTableRow *below = t->InsertRow(t->GetCells(0, 2), false);
  EXPECT_EQ(below->Index(), 3);
  ASSERT_EQ(t->Count(), 4);
  // Both clones take the height of 30 and the widths 100 and 70 from the row they were made from,
  // but none of its text.
  for (TKDNTableRow *row : {above, below}) {
    EXPECT_EQ(Texts(row), (std::vector<String>{u"", u""}));
    ExpectWidths(row, {100, 70});
    EXPECT_DOUBLE_EQ(row->FHeight, 30);
    EXPECT_EQ(row->Table(), t);
  }
  EXPECT_EQ(Texts(t->GetRows(2)), (std::vector<String>{u"c", u"d"}));

  // Deletes the lower clone first, so the upper one is still at index 1 for the next call.
  // Afterwards "c", "d" is back at index 1, and its Index() must agree.
  t->DeleteRow(t->GetCells(0, 3));
  t->DeleteRow(1);
  ASSERT_EQ(t->Count(), 2);
  EXPECT_EQ(Texts(t->GetRows(1)), (std::vector<String>{u"c", u"d"}));
  EXPECT_EQ(t->GetRows(1)->Index(), 1);
}

TEST(KDNLogTableEdit, AppendClonesTheLastRowAndRefusesAnEmptyTable) {
  TableDoc d;
  TKDNTable *t = AddTextTable(d.Body, {{u"a", u"b", u"c"}});
  TKDNTableRow *row = t->Append();
  EXPECT_EQ(row, t->LastRow());
  EXPECT_EQ(Texts(row), (std::vector<String>{u"", u"", u""}));
  TKDNTable *empty = d.Body.AddTable();
  // Caught by hand because the message is checked as well as the type. Append copies the last row,
  // and an empty table has none to copy.
  try {
    empty->Append();
    FAIL() << "expected an exception";
  } catch (const Exception &e) {
    EXPECT_EQ(e.Message(), u"Empty table");
  }
}

// ---------------------------------------------------------------------------------------------
// Columns
// ---------------------------------------------------------------------------------------------

TEST(KDNLogTableEdit, InsertColumnKeepsRowWidths) {
  struct Case {
    const char *what;
    int col;
    bool left;
    std::vector<String> row0, row1;
    std::vector<double> widths0, widths1;
  };
  // Row 0 stays 200 points wide when it goes from two cells to three, so each gets 200 / 3. Row 1
  // stays at 100 and its two cells get 50 each.
  const double third = 200.0 / 3;
  const Case cases[] = {
      {"left of the first", 0, true, {u"", u"a", u"b"}, {u"", u"c"}, {third, third, third}, {50, 50}},
      {"right of the first", 0, false, {u"a", u"", u"b"}, {u"c", u""}, {third, third, third}, {50, 50}},
      // Right of the last cell: the new cell ends the row, in the shorter row
      // too.
      {"right of the last", 1, false, {u"a", u"b", u""}, {u"c", u""}, {third, third, third}, {50, 50}},
  };
  for (const Case &k : cases) {
    TableDoc d;
    TKDNTable *t = AddTextTable(d.Body, {{u"a", u"b"}, {u"c"}});
    // The column is named by a cell of row 0, yet row 1 gains a cell too, even where it has no
    // cell at that column.
    t->InsertCol(t->GetCells(k.col, 0), k.left);
    EXPECT_EQ(Texts(t->GetRows(0)), k.row0) << k.what;
    EXPECT_EQ(Texts(t->GetRows(1)), k.row1) << k.what;
    ExpectWidths(t->GetRows(0), k.widths0);
    ExpectWidths(t->GetRows(1), k.widths1);
  }
}

TEST(KDNLogTableEdit, ColumnsOfAutomaticCellsGetNoWidth) {
  TableDoc d;
  TKDNTable *t = AddTextTable(d.Body, {{u"a", u"b"}, {u"c", u"d"}});
  t->AutoSizeColumns();
  t->InsertCol(t->GetCells(0, 0), false);
  ExpectWidths(t->GetRows(0), {0, 0, 0});
  // Keep-size normally scales the remaining cells up to the old row width. Here that width is 0,
  // so the result must be plain zeros and not the outcome of a division by zero.
  t->DeleteCol(1, 0, true);
  ExpectWidths(t->GetRows(0), {0, 0});
  ExpectWidths(t->GetRows(1), {0, 0});
  for (int c = 0; c < 2; ++c) EXPECT_EQ(t->GetCells(c, 1)->Props()->FWidthType, atwtAuto);
  // A last cell deleted with keep-size from a one-cell row leaves nothing to
  // scale.
  TKDNTable *single = AddTextTable(d.Body, {{u"a"}});
  single->DeleteCol(single->FirstCell(), true);
  EXPECT_TRUE(single->Empty());
}

TEST(KDNLogTableEdit, DeleteColumnWithAndWithoutKeepSize) {
  struct Case {
    Integer col;
    bool keep;
    std::vector<String> row0, row1;
    std::vector<double> widths0, widths1;
  };
  // With keep-size, row 0 stays at 300 and its two remaining cells get 150 each, while the one
  // cell left in row 1 takes all 200. Without it the cells stay at 100 and the rows shrink. A
  // column of -1 deletes the first cell of each row.
  const Case cases[] = {
      {1, true, {u"a", u"c"}, {u"d"}, {150, 150}, {200}},
      {1, false, {u"a", u"c"}, {u"d"}, {100, 100}, {100}},
      {9, true, {u"a", u"b"}, {u"d"}, {150, 150}, {200}},  // past each row's
                                                           // end: its last cell
      {-1, false, {u"b", u"c"}, {u"e"}, {100, 100}, {100}},
  };
  for (const Case &k : cases) {
    TableDoc d;
    TKDNTable *t = AddTextTable(d.Body, {{u"a", u"b", u"c"}, {u"d", u"e"}});
    t->DeleteCol(k.col, 0, k.keep);
    EXPECT_EQ(Texts(t->GetRows(0)), k.row0) << k.col;
    EXPECT_EQ(Texts(t->GetRows(1)), k.row1) << k.col;
    ExpectWidths(t->GetRows(0), k.widths0);
    ExpectWidths(t->GetRows(1), k.widths1);
  }
}

// ---------------------------------------------------------------------------------------------
// Merging
// ---------------------------------------------------------------------------------------------

TEST(KDNLogTableEdit, RowMergeJoinsContentWidthAndSpan) {
  struct Case {
    Integer col1, col2;
    std::vector<String> texts;
    std::vector<double> widths;
    Integer span;
  };
  // An end column of 99 is clamped to the last cell. A range of one cell, or one whose end lies
  // before its start, changes nothing, and the span stays 0, the value of a cell that was never
  // merged.
  const Case cases[] = {
      {0, 2, {u"a|b|c"}, {300}, 3},
      {1, 99, {u"a", u"b|c"}, {100, 200}, 2},
      {1, 1, {u"a", u"b", u"c"}, {100, 100, 100}, 0},
      {2, 0, {u"a", u"b", u"c"}, {100, 100, 100}, 0},
  };
  for (const Case &k : cases) {
    TableDoc d;
    TKDNTable *t = AddTextTable(d.Body, {{u"a", u"b", u"c"}});
    TKDNTableRow *row = t->GetRows(0);
    row->MergeCells(k.col1, k.col2);
    EXPECT_EQ(Texts(row), k.texts) << k.col1 << ".." << k.col2;
    ExpectWidths(row, k.widths);
    // The merged cell stays at the first column of the range, so its span is read there.
    EXPECT_EQ(row->GetCells(std::min<Integer>(k.col1, 2))->GridSpan(), k.span) << k.col1 << ".." << k.col2;
  }
}

TEST(KDNLogTableEdit, MergingACellThatAlreadySpansKeepsAllItsColumns) {
  TableDoc d;
  TKDNTable *t = AddTextTable(d.Body, {{u"a", u"b", u"c", u"d"}});
  TKDNTableRow *row = t->GetRows(0);
  row->MergeCells(0, 1);
  // Column 1 is now "c", since the first merge left the cells "a|b", "c" and "d". The spans add up
  // as 2 + 1 = 3: the 0 of the unmerged "c" counts as one column.
  row->MergeCells(0, 1);
  EXPECT_EQ(row->GetCells(0)->GridSpan(), 3);
  EXPECT_EQ(Texts(row), (std::vector<String>{u"a|b|c", u"d"}));
  ExpectWidths(row, {300, 100});
}

TEST(KDNLogTableEdit, TableMergeTakesColumnRowColumnRow) {
  TableDoc d;
  TKDNTable *t = AddTextTable(d.Body, {{u"a", u"b", u"c"}, {u"d", u"e", u"f"}, {u"g", u"h", u"i"}});
  // Columns 0 to 2 of row 1 only.
  t->MergeCells(0, 1, 2, 1);
  EXPECT_EQ(Texts(t->GetRows(0)), (std::vector<String>{u"a", u"b", u"c"}));
  EXPECT_EQ(Texts(t->GetRows(1)), (std::vector<String>{u"d|e|f"}));
  EXPECT_EQ(t->GetCells(0, 1)->GridSpan(), 3);
  EXPECT_EQ(Texts(t->GetRows(2)), (std::vector<String>{u"g", u"h", u"i"}));
}

TEST(KDNLogTableEdit, VerticalMergeFlagsTheCellsAndMovesTheContent) {
  TableDoc d;
  TKDNTable *t = AddTextTable(d.Body, {{u"a", u"b", u"c"}, {u"d", u"e", u"f"}, {u"g", u"h", u"i"}});
  t->MergeCells(1, -4, 1, 99);  // rows clamped to the table
  struct Case {
    int row;
    bool root, merged, last;
    String text;
  };
  // The top cell is the root and collects the paragraphs of the cells below in row order. Those
  // cells stay in their rows, emptied and flagged, and the lowest one carries the last flag as
  // well.
  const Case cases[] = {
      {0, true, false, false, u"b|e|h"},
      {1, false, true, false, u""},
      {2, false, true, true, u""},
  };
  for (const Case &k : cases) {
    TKDNTableCell *c = t->GetCells(1, k.row);
    EXPECT_EQ(c->MergedRoot(), k.root) << k.row;
    EXPECT_EQ(c->Merged(), k.merged) << k.row;
    EXPECT_EQ(c->MergedLast(), k.last) << k.row;
    EXPECT_EQ(CellText(c), k.text) << k.row;
    // Column 0 must keep its own text: 'a' + 3 * row gives "a", "d" and "g".
    EXPECT_EQ(CellText(t->GetCells(0, k.row)), String(1, char16_t(u'a' + 3 * k.row)));
  }
  EXPECT_EQ(t->GetCells(1, 0)->CalcRowSpan(), 3);
  // A block merges each row across, then the first column down.
  TKDNTable *b = AddTextTable(d.Body, {{u"a", u"b", u"c"}, {u"d", u"e", u"f"}});
  // Merging across gives "a|b" and "d|e", each with a span of 2. Merging down then moves "d|e" up
  // into the root, while the emptied cell below keeps its span of 2.
  b->MergeCells(0, 0, 1, 1);
  EXPECT_EQ(Texts(b->GetRows(0)), (std::vector<String>{u"a|b|d|e", u"c"}));
  EXPECT_EQ(Texts(b->GetRows(1)), (std::vector<String>{u"", u"f"}));
  EXPECT_TRUE(b->GetCells(0, 1)->MergedLast());
  EXPECT_EQ(b->GetCells(0, 1)->GridSpan(), 2);
}

// ---------------------------------------------------------------------------------------------
// Content and selection
// ---------------------------------------------------------------------------------------------

TEST(KDNLogTableEdit, SetEmptyClearsTheBlockAndKeepsCharacterProperties) {
  TableDoc d;
  TKDNTable *t = AddTextTable(d.Body, {{u"a", u"b", u"c"}, {u"d", u"e"}, {u"g", u"h", u"i"}});
  TKDNCHPX bold(&d.Doc.MasterCHP);
  bold.SetBold(true);
  t->GetCells(2, 2)->Paras()->GetParas(0)->FormatAll(&bold);
  t->GetCells(2, 2)->Paras()->AppendPara(u"more");
  // The corners are given bottom right first; the block is columns 1 to 2 of rows 0 to 2. Row 1
  // has no column 2, so only "e" is cleared there.
  t->SetEmpty(t->GetCells(2, 2), t->GetCells(1, 0));
  const std::vector<String> rows[] = {{u"a", u"", u""}, {u"d", u""}, {u"g", u"", u""}};
  for (int r = 0; r < 3; ++r) EXPECT_EQ(Texts(t->GetRows(r)), rows[r]) << r;
  TKDNLogPara *p = t->GetCells(2, 2)->Paras()->GetParas(0);
  // The appended paragraph is gone and the first one keeps a single run without text. That run
  // carries the bold setting, so text typed into the cleared cell has formatting to start from.
  ASSERT_EQ(p->Count(), 1);
  ASSERT_NE(p->CRFirst()->CHPX(), nullptr);
  EXPECT_TRUE(p->CRFirst()->CHPX()->GetBold());
}

// Draws the selection as one string per row, with 'x' for a selected cell and '.' for one that is
// not, read from the flags of the cells themselves.
std::vector<String> Selection(TKDNTable *ATable) {
  std::vector<String> rows;
  for (int r = 0; r < ATable->Count(); ++r) {
    String s;
    for (int c = 0; c < ATable->GetRows(r)->Count(); ++c) s += ATable->GetCells(c, r)->Selected() ? u'x' : u'.';
    rows.push_back(s);
  }
  return rows;
}

TEST(KDNLogTableEdit, SelectRowsColumnsAndBlocks) {
  TableDoc d;
  TKDNTable *t = AddTextTable(d.Body, {{u"", u"", u""}, {u"", u""}, {u"", u"", u""}, {u"", u"", u""}, {u"", u"", u""}});
  // Two numbers select whole rows, here 1 to 3, and the order they are given in does not matter.
  t->Select(3, 1);
  EXPECT_EQ(Selection(t), (std::vector<String>{u"...", u"xx", u"xxx", u"xxx", u"..."}));
  EXPECT_TRUE(t->AnySelected());
  EXPECT_TRUE(t->GetRows(1)->Selected());
  EXPECT_FALSE(t->GetRows(0)->Selected());

  // Four numbers are column, row, column, row, so this is columns 1 to 2 of rows 0 to 3. In the
  // two-cell row 1 that leaves only cell 1.
  t->Select(2, 3, 1, 0);  // corners in any order, clamped to each row
  EXPECT_EQ(Selection(t), (std::vector<String>{u".xx", u".x", u".xx", u".xx", u"..."}));
  t->Select(false);
  EXPECT_FALSE(t->AnySelected());
  t->Select(Integer(2));  // a column: the last cell of a shorter row
  EXPECT_EQ(Selection(t), (std::vector<String>{u"..x", u".x", u"..x", u"..x", u"..x"}));
  // AnySelected() does not report a selection made by column, although five cells answer
  // Selected() at this point. Code that must notice such a selection has to ask the cells.
  EXPECT_FALSE(t->AnySelected());
  t->Select(1, 99);
  EXPECT_EQ(Selection(t), (std::vector<String>{u"...", u"xx", u"xxx", u"xxx", u"xxx"}));
  t->Select(true);
  EXPECT_EQ(Selection(t), (std::vector<String>{u"xxx", u"xx", u"xxx", u"xxx", u"xxx"}));

  // Clearing the selection clears it in nested tables too.
  TKDNTable *inner = AddTextTable(*t->FirstCell()->Paras(), {{u""}});
  // The inner table sits in the paragraph list of the outer table's first cell, so clearing the
  // outer selection has to go down through cell contents to reach it.
  inner->Select(true);
  t->Select(false);
  EXPECT_FALSE(inner->AnySelected());
  EXPECT_FALSE(inner->FirstCell()->Selected());
}

// ---------------------------------------------------------------------------------------------
// Widths and heights
// ---------------------------------------------------------------------------------------------

TEST(KDNLogTableEdit, ColumnWidthsAndBorderMoves) {
  TableDoc d;
  TKDNTable *t = AddTextTable(d.Body, {{u"", u"", u""}, {u"", u""}});
  // A row without that column is left alone: row 1 has two cells and keeps both widths. This
  // differs from DeleteCol, which falls back to the last cell. A negative column does nothing.
  t->SetColWidth(2, 40);
  ExpectWidths(t->GetRows(0), {100, 100, 40});
  ExpectWidths(t->GetRows(1), {100, 100});
  t->SetColWidth(-1, 40);
  ExpectWidths(t->GetRows(0), {100, 100, 40});

  // The border between the first two cells sits at x 110 in row 0 only.
  t->GetCells(0, 0)->SetPixX2(110);
  t->GetCells(0, 1)->SetPixX2(90);
  // Only a border found at the given x moves. Row 0 matches at 110, so its first cell gains 10 and
  // the next loses 10, and the row keeps its width. Row 1 has its border at 90 and stays as it
  // was.
  t->SetColDeltaWidth(0, 110, 10);
  ExpectWidths(t->GetRows(0), {110, 90, 40});
  ExpectWidths(t->GetRows(1), {100, 100});
  // The last border of a row has no cell after it to shrink.
  t->GetCells(2, 0)->SetPixX2(300);
  t->GetCells(1, 1)->SetPixX2(300);
  // Row 1 has no column 2, yet its last cell also ends at 300 and grows from 100 to 105. Both rows
  // become 5 points wider.
  t->SetColDeltaWidth(2, 300, 5);
  ExpectWidths(t->GetRows(0), {110, 90, 45});
  ExpectWidths(t->GetRows(1), {100, 105});
}

TEST(KDNLogTableEdit, TableWidthScaling) {
  TableDoc d;
  TKDNTable *t = AddTextTable(d.Body, {{u"", u"", u""}, {u"", u""}});
  t->GetCells(1, 0)->SetWidth(200);
  t->GetCells(2, 0)->SetWidth(0);
  // Each row is scaled by its own factor: row 0 goes from 300 to 600, so its cells double and the
  // 0 stays 0, while row 1 goes from 200 to 600 and its cells triple.
  t->SetWidth(600);
  ExpectWidths(t->GetRows(0), {200, 400, 0});
  ExpectWidths(t->GetRows(1), {300, 300});
  // The argument is a fraction of the current width, not a number out of 100: 0.5 takes row 0 from
  // 600 back to 300.
  t->SetWidthPercent(0.5);
  ExpectWidths(t->GetRows(0), {100, 200, 0});
  t->AutoSizeColumns();
  ExpectWidths(t->GetRows(1), {0, 0});
  t->SetWidth(600);  // nothing to share out
  ExpectWidths(t->GetRows(1), {0, 0});
}

TEST(KDNLogTableEdit, SetWithinTableClampsRowThenColumn) {
  TableDoc d;
  TKDNTable *t = AddTextTable(d.Body, {{u"", u"", u""}, {u""}});
  struct Case {
    Integer col, row, outCol, outRow;
  };
  // The row is clamped first because the column limit depends on it: (5, 7) becomes row 1, which
  // has one cell, so the column becomes 0. Clamped against row 0 it would have been 2, outside row
  // 1.
  const Case cases[] = {{1, 0, 1, 0}, {5, 0, 2, 0}, {5, 7, 0, 1}, {-1, -1, 0, 0}, {2, 1, 0, 1}};
  for (const Case &k : cases) {
    // SetWithinTable changes its arguments in place, so it gets copies and the case stays intact
    // for the failure messages.
    Integer c = k.col, r = k.row;
    t->SetWithinTable(c, r);
    EXPECT_EQ(c, k.outCol) << k.col << "," << k.row;
    EXPECT_EQ(r, k.outRow) << k.col << "," << k.row;
  }
}

}  // namespace

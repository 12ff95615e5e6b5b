// Tables: structure, copying, borders, widths, spans, hit tests, text, walks
// and navigation.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "ModelTestDoc.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/Exception.h"
#include "test_KDNLogTableDoc.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Structure and queries
// ---------------------------------------------------------------------------------------------

TEST(KDNLogTable, RowsAndCellsKeepTheirIndexesAndOwners) {
  TableDoc d;
  // The inner lists are rows, so the rows start with three and two cells. Uneven lengths make the
  // check use each row's own cell count rather than one count for the table.
  TKDNTable *t = AddTextTable(d.Body, {{u"a", u"b", u"c"}, {u"d", u"e"}});
  TKDNTableRow *r0 = t->GetRows(0);
  // The cell goes in before the new top row exists, so r0 must keep its own cells in order now and
  // then move from index 0 to 1 as a whole when a row is put above it.
  TKDNTableCell *inserted = r0->Insert(1);
  TKDNTableRow *top = t->Insert(0);
  top->Add();
  for (int r = 0; r < t->Count(); ++r) {
    TKDNTableRow *row = t->GetRows(r);
    EXPECT_EQ(row->Index(), r);
    EXPECT_EQ(row->Table(), t);
    for (int c = 0; c < row->Count(); ++c) {
      EXPECT_EQ(row->GetCells(c)->Index(), c);
      EXPECT_EQ(row->GetCells(c)->Row(), row);
      EXPECT_EQ(row->GetCells(c)->Table(), t);
      // The link is checked from both ends: the cell knows its paragraph list and the list knows
      // its cell. Navigation out of a cell depends on the way back.
      EXPECT_EQ(row->GetCells(c)->Paras()->Cell(), row->GetCells(c));
    }
  }
  EXPECT_EQ(inserted->Index(), 1);
  EXPECT_EQ(r0->Index(), 1);
  // Deleting the added top row has to shift the rows that follow, so r0 answers 0 again through
  // the same pointer.
  t->DeleteRow(0);
  EXPECT_EQ(r0->Index(), 0);
  EXPECT_TRUE(inserted->ReadOnly());  // new cells start outside every editable range
}

// Rows inserted, deleted, taken out and put back anywhere, checked against a plain list of them:
// every row answers its index, the table finds it, and a row taken out answers -1.
TEST(KDNLogTable, RowIndexesStayRightThroughRandomEdits) {
  TableDoc d;
  TKDNTable *t = AddTextTable(d.Body, {{u"a"}});
  std::vector<TKDNTableRow *> model{t->GetRows(0)};
  // The fixed seed makes the run repeatable, so a failing step number printed by the assertions
  // below can be reached again.
  std::mt19937 rng(5);
  for (int step = 0; step < 2000; ++step) {
    const int n = t->Count();
    // The position runs from 0 to n inclusive. The value n is valid for inserting at the end,
    // which is why the delete and extract cases test at < n before using it.
    const int at = static_cast<int>(rng() % static_cast<unsigned>(n + 1));
    switch (rng() % 4) {
      case 0:
        model.insert(model.begin() + at, t->Insert(at));
        break;
      case 1:
        // With n > 1 required, the table never becomes empty. The probe below takes a remainder by
        // the model's size, and that would divide by zero with no rows left.
        if (at < n && n > 1) {
          t->DeleteRow(at);
          model.erase(model.begin() + at);
        }
        break;
      case 2:
        if (at < n && n > 1) {
          // Extract hands ownership to the caller, so the row stays alive while it belongs to no
          // table and its index can be asked for.
          std::unique_ptr<TKDNTableRow> row = t->FRows->Extract(at);
          EXPECT_EQ(row->Index(), -1);
          model.erase(model.begin() + at);
          // After the extraction n - 1 rows remain, so the valid places to put the row back are 0
          // to n - 1, and the remainder by the old count n gives just that range.
          const int back = static_cast<int>(rng() % static_cast<unsigned>(n));
          // The raw pointer is recorded first, because the move on the next line leaves the
          // unique_ptr empty.
          model.insert(model.begin() + back, row.get());
          t->FRows->Insert(back, std::move(row));
        }
        break;
      default:
        model.push_back(t->Add());
        break;
    }
    ASSERT_EQ(t->Count(), static_cast<int>(model.size()));
    // One random row is probed at each step, which asks for indexes in no fixed order between
    // edits. The full comparison is made every 50 steps to keep the test quick.
    const int probe = static_cast<int>(rng() % model.size());
    ASSERT_EQ(model[static_cast<size_t>(probe)]->Index(), probe) << "step " << step;
    ASSERT_EQ(t->FRows->IndexOf(model[static_cast<size_t>(probe)]), probe) << "step " << step;
    if (step % 50 == 0)
      for (size_t i = 0; i < model.size(); ++i) {
        ASSERT_EQ(t->GetRows(static_cast<int>(i)), model[i]) << "step " << step;
        ASSERT_EQ(model[i]->Index(), static_cast<int>(i)) << "step " << step;
      }
  }
}

TEST(KDNLogTable, AddTableRefusesSizesOutsideTheLimits) {
  TableDoc d;
  // The style is added before any table is made, since each table built with a size below is
  // expected to pick up this very object.
  TKDNTableStyle *grid = d.Doc.Styles.AddTable(u"TableGrid");
  struct Case {
    Integer cols, rows;
    bool made;
  };
  // The column limit lies between 63, which is accepted, and 64, which is refused. Zero columns,
  // zero rows and 32768 rows are refused too.
  const Case cases[] = {{64, 1, false}, {0, 1, false}, {1, 0, false}, {1, 32768, false}, {63, 1, true}, {2, 3, true}};
  for (const Case &k : cases) {
    int before = d.Body.Count();
    TKDNTable *t = d.Body.AddTable(k.cols, k.rows);
    EXPECT_EQ(t != nullptr, k.made) << k.cols << "x" << k.rows;
    // A refused size must leave the list as it was, so the count grows by one just when a table is
    // returned.
    EXPECT_EQ(d.Body.Count(), before + (k.made ? 1 : 0));
    if (!t) continue;
    ASSERT_EQ(t->Count(), k.rows);
    for (int r = 0; r < k.rows; ++r) EXPECT_EQ(t->GetRows(r)->Count(), k.cols);
    EXPECT_EQ(t->TAPX()->GetStyle(), grid);
    // The row fills the same 450 points with 63 columns as with 2. Adding up many fractional cell
    // widths may round, hence the tolerance.
    EXPECT_NEAR(t->GetRows(0)->GetWidth(), 450, 1e-9);
  }
}

// Column arguments outside the row are pulled to its nearest end, while a table or row with
// nothing in it answers nil. Callers therefore need a nil check for emptiness but not for a column
// that is too large.
TEST(KDNLogTable, QueriesClampColumnsAndAnswerNilWhenEmpty) {
  TableDoc d;
  TKDNTable *t = AddTextTable(d.Body, {{u"a", u"b", u"c"}, {u"d", u"e"}});
  TKDNTableRow *r0 = t->GetRows(0);
  EXPECT_EQ(r0->GetCells(5), r0->GetCells(2));
  EXPECT_EQ(r0->CellN(-3), r0->GetCells(0));
  // The table's GetCells takes the column first and the row second. Row 1 has two cells, so column
  // 9 becomes column 1.
  EXPECT_EQ(t->GetCells(9, 1), t->GetRows(1)->GetCells(1));
  EXPECT_EQ(t->FirstCell(), r0->GetCells(0));
  EXPECT_EQ(t->LastCell(), t->GetRows(1)->GetCells(1));
  EXPECT_EQ(t->MaxCells(), 3);
  EXPECT_FALSE(t->Empty());
  EXPECT_EQ(ParaText(t->FirstPara()), u"a");
  EXPECT_EQ(ParaText(t->LastPara()), u"e");
  // This query takes the first cell of the last row, so it answers d, whereas LastPara takes the
  // last cell and answers e.
  EXPECT_EQ(ParaText(t->LastRowCell0LastPara()), u"d");
  EXPECT_TRUE(r0->IsTop());
  EXPECT_TRUE(t->GetRows(1)->IsBottom());
  EXPECT_TRUE(r0->GetCells(0)->IsLeft());
  EXPECT_TRUE(r0->GetCells(2)->IsRight());

  // AddTable without sizes makes a table with no rows, unlike the sized form, which refuses a row
  // count of zero.
  TKDNTable *empty = d.Body.AddTable();
  EXPECT_TRUE(empty->Empty());
  EXPECT_EQ(empty->FirstCell(), nullptr);
  EXPECT_EQ(empty->LastCell(), nullptr);
  EXPECT_EQ(empty->LastRow(), nullptr);
  EXPECT_EQ(empty->FirstPara(), nullptr);
  EXPECT_EQ(empty->LastPara(), nullptr);
  EXPECT_EQ(empty->LastRowCell0LastPara(), nullptr);
  EXPECT_DOUBLE_EQ(empty->PixWidth(), 450);  // the section's text width
  // One row is present now, yet the table still counts as empty because emptiness depends on cells
  // and not on rows.
  empty->Add();
  EXPECT_TRUE(empty->Empty());  // a row without cells
  EXPECT_EQ(empty->LastCell(), nullptr);
  EXPECT_EQ(empty->GetRows(0)->HitWidth(10), nullptr);
}

// Compare is positive when the argument comes later in reading order and negative when it comes
// earlier. Numbering the cells a to e from 0, c is 2 and d is 3, so c against d gives 1 even
// though d stands in a lower column.
TEST(KDNLogTable, CompareCellsAndRefuseCellsOfAnotherTable) {
  TableDoc d;
  TKDNTable *t = AddTextTable(d.Body, {{u"a", u"b", u"c"}, {u"d", u"e"}});
  TKDNTable *other = AddTextTable(d.Body, {{u"x"}});
  TKDNTableCell *a = t->GetCells(0, 0);
  EXPECT_EQ(a->Compare(t->GetCells(2, 0)), 2);
  EXPECT_EQ(t->GetCells(2, 0)->Compare(a), -2);
  EXPECT_EQ(t->GetCells(2, 0)->Compare(t->GetCells(0, 1)), 1);
  try {
    a->Compare(other->FirstCell());
    FAIL() << "expected an exception";
  } catch (const Exception &e) {
    EXPECT_EQ(e.Message(), u"Cell is not in the same table");
  }
}

TEST(KDNLogTable, SlotsThatATableCannotAnswerRaise) {
  TableDoc d;
  TKDNTable *t = AddTextTable(d.Body, {{u"a"}});
  // The helper runs one call and turns its exception into text. A call that returns normally
  // yields a marker that matches none of the expected messages, so a missing exception fails the
  // comparison.
  auto message = [](auto AFn) -> String {
    try {
      AFn();
    } catch (const Exception &e) {
      return e.Message();
    }
    return u"<none>";
  };
  EXPECT_EQ(message([&] { t->GetPlainText(); }), u"Error Message");
  EXPECT_EQ(message([&] { t->EndOfParaPos(); }), u"Error Message");
  EXPECT_EQ(message([&] { t->FormatRange(nullptr, 1, 2); }), u"Can not do this with a table");
  // This is the Clone with three arguments, which a table refuses. The form that takes just the
  // target list does work and is used for the nested copies further down.
  EXPECT_EQ(message([&] { t->Clone(&d.Body, nullptr, nullptr); }), u"Not implemented");
  EXPECT_EQ(t->Type_(), alptTable);
}

TEST(KDNLogTable, FileTextGivesRowsAndCells) {
  TableDoc d;
  struct Case {
    std::initializer_list<std::initializer_list<String>> rows;
    String text;
  };
  // Each row opens with a line break, and each cell adds a tab, its text and another line break.
  // In the second case the empty cell still gives a tab and a break, so the number of cells can be
  // read from the text.
  const Case cases[] = {
      {{{u"a", u"b"}}, u"\r\n\ta\r\n\tb\r\n"},
      {{{u"a"}, {u"b", u""}}, u"\r\n\ta\r\n\r\n\tb\r\n\t\r\n"},
  };
  for (const Case &c : cases) {
    TKDNTable *t = AddTextTable(d.Body, c.rows);
    EXPECT_EQ(t->GetFileText(), c.text);
  }
}

// ---------------------------------------------------------------------------------------------
// Copying
// ---------------------------------------------------------------------------------------------

TEST(KDNLogTable, AssignCopiesRowsCellsAndTextDeeply) {
  TableDoc d;
  TKDNTable *src = AddTextTable(d.Body, {{u"a", u"b"}, {u"c", u"d"}, {u"e", u"f"}});
  // The automatic height is made larger than the set height on purpose: the copy's stored height
  // is then 30 where the source was given 20, which shows that the two are merged during the copy.
  src->GetRows(1)->SetAHeight(30);
  src->GetRows(1)->SetHeight(20);
  TKDNTableCell *sc = src->GetCells(1, 1);
  // The values set on this one cell differ from those of a new cell, for example read-only is
  // turned off where new cells have it on, so a property missed by the copy shows up.
  sc->SetGridSpan(2);
  sc->SetAlignVert(atcavBottom);
  sc->SetMergedRoot(true);
  sc->SetReadOnly(false);
  sc->SetFillColor(0x112233);
  src->TAPX()->SetWidthType(atwtPoints);
  src->TAPX()->SetWidth(321);

  TKDNTable *copy = d.Body.AddTable();
  copy->Assign(src, true);
  EXPECT_EQ(copy->GetFileText(), src->GetFileText());
  EXPECT_DOUBLE_EQ(copy->TAPX()->GetWidth(), 321);
  EXPECT_DOUBLE_EQ(copy->GetRows(1)->FHeight,
                   30);  // the larger of set and automatic height
  EXPECT_DOUBLE_EQ(copy->GetRows(1)->AHeight(), 30);
  TKDNTableCell *cc = copy->GetCells(1, 1);
  EXPECT_EQ(cc->GridSpan(), 2);
  EXPECT_EQ(cc->AlignVert(), atcavBottom);
  EXPECT_TRUE(cc->MergedRoot());
  EXPECT_FALSE(cc->ReadOnly());
  EXPECT_EQ(cc->FillColor(), 0x112233u);
  EXPECT_NE(cc->Paras(), sc->Paras());
  // A copied paragraph list must point to its new cell. Left pointing at the source, it would send
  // navigation and parent lookups into the wrong table.
  EXPECT_EQ(cc->Paras()->Cell(), cc);

  // The copy does not share paragraphs with the source.
  sc->Paras()->SetPlainText(u"changed");
  EXPECT_EQ(CellText(cc), u"d");

  TKDNTable *noText = d.Body.AddTable();
  // With false the structure is copied and the text is not. Each new cell still gets one empty
  // paragraph, so it has a place for text.
  noText->Assign(src, false);
  EXPECT_EQ(noText->Count(), 3);
  EXPECT_EQ(CellText(noText->GetCells(0, 0)), u"");
  EXPECT_EQ(noText->GetCells(0, 0)->Paras()->Count(), 1);

  TKDNTable *part = d.Body.AddTable();
  // The two numbers are the first and last source row, both included, so rows 1 and 2 become rows
  // 0 and 1 of the part.
  part->Assign(src, 1, 2, true);
  ASSERT_EQ(part->Count(), 2);
  EXPECT_EQ(CellText(part->GetCells(0, 0)), u"c");
  // The part is copied after the source cell was edited, so it shows the new text, while the
  // earlier copy above kept d.
  EXPECT_EQ(CellText(part->GetCells(1, 0)), u"changed");
  EXPECT_EQ(CellText(part->GetCells(1, 1)), u"f");
}

TEST(KDNLogTable, ClearContentAndRowCopies) {
  TableDoc d;
  // The second row has paragraphs but they are all empty, which separates having paragraphs from
  // having text.
  TKDNTable *t = AddTextTable(d.Body, {{u"a", u""}, {u"", u""}});
  EXPECT_TRUE(t->GetRows(0)->HasText());
  EXPECT_FALSE(t->GetRows(1)->HasText());
  t->GetRows(0)->SetHeight(12);
  t->GetRows(0)->SetAHeight(8);
  TKDNTableRow *row = t->Add();
  // This copies the measurements alone: 12 and 8 arrive, and the new row still has no cells until
  // the full Assign below.
  row->AssignWidthHeight(t->GetRows(0));
  EXPECT_DOUBLE_EQ(row->FHeight, 12);
  EXPECT_DOUBLE_EQ(row->AHeight(), 8);
  EXPECT_EQ(row->Count(), 0);
  row->Assign(t->GetRows(0), true);
  EXPECT_EQ(row->Count(), 2);
  EXPECT_TRUE(row->HasText());
  EXPECT_EQ(ParaText(row->FirstPara()), u"a");
  EXPECT_EQ(ParaText(row->LastPara()), u"");

  // Clearing leaves the cells in place with no paragraphs at all, not with one empty paragraph as
  // a copy without text does. That is why the table's first paragraph becomes nil although its
  // rows and cells remain.
  t->Rows()->ClearContent();
  for (int r = 0; r < t->Count(); ++r)
    for (int c = 0; c < t->GetRows(r)->Count(); ++c) EXPECT_EQ(t->GetCells(c, r)->Paras()->Count(), 0);
  EXPECT_FALSE(t->GetRows(0)->HasText());
  EXPECT_EQ(t->FirstPara(), nullptr);
}

TEST(KDNLogTable, CloneMakesEmptyCellsWithTheFormattingOfTheSource) {
  TableDoc d;
  TKDNTable *t = AddTextTable(d.Body, {{u"a", u"b"}});
  TKDNTableCell *src = t->GetCells(1, 0);
  TKDNLogPara *p = src->Paras()->GetParas(0);
  TKDNCHPX bold(&d.Doc.MasterCHP);
  bold.SetBold(true);
  // The bold setting goes onto the character runs and the indent below onto the paragraph, so the
  // clone is tested for both kinds of formatting.
  p->FormatAll(&bold);
  p->AddPAPX()->SetIndentLeft(12);
  src->SetWidth(77);
  src->SetMergedRoot(true);
  src->SetGridSpan(3);

  // The new row belongs to the caller and has not been put into a table. Its cells already point
  // to it as their row.
  std::unique_ptr<TKDNTableRow> row = t->GetRows(0)->Clone();
  ASSERT_EQ(row->Count(), 2);
  TKDNTableCell *c = row->GetCells(1);
  EXPECT_EQ(c->Row(), row.get());
  EXPECT_DOUBLE_EQ(c->GetWidth(), 77);
  EXPECT_FALSE(c->MergedRoot());  // flags and span stay with the source
  EXPECT_EQ(c->GridSpan(), 0);
  ASSERT_EQ(c->Paras()->Count(), 1);
  TKDNLogPara *np = c->Paras()->GetParas(0);
  EXPECT_EQ(np->GetPlainText(), u"");
  // An empty paragraph still needs one run, since the run is what carries the bold setting when
  // there is no text.
  ASSERT_EQ(np->Count(), 1);
  ASSERT_NE(np->CRFirst()->CHPX(), nullptr);
  EXPECT_TRUE(np->CRFirst()->CHPX()->GetBold());
  ASSERT_NE(np->PAPX(), nullptr);
  EXPECT_DOUBLE_EQ(np->PAPX()->GetIndentLeft(), 12);
}

// ---------------------------------------------------------------------------------------------
// Borders
// ---------------------------------------------------------------------------------------------

TKDNDocPropBorder *Line(TKDNDocPropBorder *ABorder, double AWidth, TST_Border AStyle = stbSingle) {
  ABorder->SetVals(AWidth, 0, AStyle, 0);
  return ABorder;
}

TEST(KDNLogTable, BordersResolveFromCellThenRowThenTable) {
  TableDoc d;
  TKDNTable *t = AddTextTable(d.Body, {{u"", u"", u""}, {u"", u"", u""}, {u"", u"", u""}});
  // The six table borders get widths 1 to 6, and the row and cell borders 7 to 9. As no width is
  // used twice, the width found tells which border was chosen.
  TKDNTAPX *tapx = t->TAPX();
  Line(tapx->AddBorderLeft(), 1);
  Line(tapx->AddBorderTop(), 2);
  Line(tapx->AddBorderRight(), 3);
  Line(tapx->AddBorderBottom(), 4);
  Line(tapx->AddBorderInsideVert(), 5);
  Line(tapx->AddBorderInsideHoriz(), 6);
  // Row 1 has its own outer left and inside vertical borders, nothing else.
  TKDNTableRowProps *rp = t->GetRows(1)->AddProps();
  // A second AddProps must return the existing object. A fresh one would drop the borders already
  // set through the first pointer.
  EXPECT_EQ(t->GetRows(1)->AddProps(), rp);
  Line(rp->AddBorderLeft(), 7);
  Line(rp->AddBorderInsideV(), 8);
  Line(t->GetCells(1, 1)->Props()->AddBorderTop(), 9);

  enum Side { L, T, R, B };
  struct Case {
    int row, col;
    Side side;
    double width;  // of the border that applies
  };
  // Sides on the edge of the table use the outer border and the others the inside one. Cell 1 of
  // row 1 has an inner left side, so the row's 8 wins over the table's 5. The right side of cell 2
  // in that row is an outer one the row does not define, so it falls through to the table's 3.
  const Case cases[] = {
      {0, 0, L, 1}, {0, 1, L, 5}, {2, 2, L, 5}, {1, 0, L, 7}, {1, 1, L, 8},  // left
      {0, 2, R, 3}, {0, 0, R, 5}, {1, 0, R, 8}, {1, 2, R, 3},                // right: row 1 has none
      {0, 0, T, 2}, {1, 0, T, 6}, {1, 1, T, 9}, {2, 1, T, 6},                // top
      {2, 0, B, 4}, {0, 0, B, 6}, {1, 2, B, 6},                              // bottom
  };
  for (const Case &c : cases) {
    TKDNTableCell *cell = t->GetCells(c.col, c.row);
    TKDNDocPropBorder *b = c.side == L   ? cell->BorderLeft()
                           : c.side == T ? cell->BorderTop()
                           : c.side == R ? cell->BorderRight()
                                         : cell->BorderBottom();
    ASSERT_NE(b, nullptr) << c.row << "," << c.col << " side " << c.side;
    EXPECT_DOUBLE_EQ(b->FWidth, c.width) << c.row << "," << c.col << " side " << c.side;
  }

  // With no border on the cell, row or table there is nothing to resolve, so callers must expect
  // nil. The half height turns that nil into 0.
  TKDNTable *bare = AddTextTable(d.Body, {{u"", u""}, {u"", u""}});
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) {
      TKDNTableCell *cell = bare->GetCells(c, r);
      EXPECT_EQ(cell->BorderLeft(), nullptr);
      EXPECT_EQ(cell->BorderTop(), nullptr);
      EXPECT_EQ(cell->BorderRight(), nullptr);
      EXPECT_EQ(cell->BorderBottom(), nullptr);
      EXPECT_DOUBLE_EQ(cell->TopHalfBorderHeight(), 0);
    }
}

// A line is centred on the cell edge, so half of its width counts: 3 gives 1.5. With the styles
// stbNone and stbNil the stored width is still 3 but takes up no room.
TEST(KDNLogTable, HalfBorderHeightsCountOnlyVisibleLines) {
  TableDoc d;
  TKDNTable *t = AddTextTable(d.Body, {{u""}});
  TKDNTableCell *c = t->FirstCell();
  struct Case {
    TST_Border style;
    double half;
  };
  const Case cases[] = {{stbSingle, 1.5}, {stbNone, 0}, {stbNil, 0}};
  for (const Case &k : cases) {
    Line(c->Props()->AddBorderTop(), 3, k.style);
    Line(c->Props()->AddBorderBottom(), 3, k.style);
    EXPECT_DOUBLE_EQ(c->TopHalfBorderHeight(), k.half);
    EXPECT_DOUBLE_EQ(c->BottomHalfBorderHeight(), k.half);
  }
}

// Setting a left or top side with values writes the same line to the cell on the left or above, so
// that both cells agree about the edge they share.
TEST(KDNLogTable, ASetSideIsSharedWithTheNeighbour) {
  TableDoc d;
  TKDNTable *t = AddTextTable(d.Body, {{u"", u""}, {u"", u""}});
  t->GetCells(1, 1)->Props()->AddBorderLeft(2, 0x00FF00, stbSingle, 0);
  // The stored borders are read directly here. The resolving getters could answer with a row or
  // table border and hide whether the neighbour was written to.
  TKDNDocPropBorder *right = t->GetCells(0, 1)->Props()->FBorders->Right();
  ASSERT_NE(right, nullptr);
  EXPECT_DOUBLE_EQ(right->FWidth, 2);
  EXPECT_EQ(right->FColor, 0x00FF00u);

  t->GetCells(1, 1)->Props()->AddBorderTop(4, 0, stbDouble, 0);
  TKDNDocPropBorder *bottom = t->GetCells(1, 0)->Props()->FBorders->Bottom();
  ASSERT_NE(bottom, nullptr);
  EXPECT_DOUBLE_EQ(bottom->FWidth, 4);
  EXPECT_EQ(bottom->FStyle, stbDouble);
  // The line goes to the one cell directly above in the same column, so the other cell of the
  // upper row stays untouched.
  EXPECT_EQ(t->GetCells(0, 0)->Props()->FBorders->Bottom(), nullptr);

  // The first cell and the first row have no neighbour; right and bottom sides
  // are not shared.
  t->GetCells(0, 0)->Props()->AddBorderLeft(1, 0, stbSingle, 0);
  t->GetCells(0, 0)->Props()->AddBorderTop(1, 0, stbSingle, 0);
  t->GetCells(0, 0)->Props()->AddBorderRight(1, 0, stbSingle, 0);
  t->GetCells(0, 0)->Props()->AddBorderBottom(1, 0, stbSingle, 0);
  // Cell 0 set its right side, yet cell 1 has no left side: sharing works towards the left and the
  // top and not the other way.
  EXPECT_EQ(t->GetCells(1, 0)->Props()->FBorders->Left(), nullptr);
  EXPECT_EQ(t->GetCells(0, 1)->Props()->FBorders->Top(), nullptr);

  // A shorter row above has no cell at that column to take the line.
  TKDNTable *ragged = AddTextTable(d.Body, {{u""}, {u"", u""}});
  // Column lookups pull a column that is too large back to the row's last cell. Used here, that
  // would hand the line to cell 0 of the row above, which does not lie over column 1.
  ragged->GetCells(1, 1)->Props()->AddBorderTop(4, 0, stbSingle, 0);
  EXPECT_EQ(ragged->GetCells(0, 0)->Props()->FBorders->Bottom(), nullptr);
}

TEST(KDNLogTable, RowBorderMaxSize) {
  TableDoc d;
  struct Case {
    double tableTop;     // 0: none
    double tableInside;  // 0: none
    TST_Border insideStyle;
    double cellTop;  // own top of the second cell; 0: none
    TST_Border cellStyle;
    double outer, inside;  // TopBorderMaxSize(false), TopBorderMaxSize(true)
  };
  // The result is the widest visible border of the row. With a table top of 2, an inside border of
  // 1.5 and a cell top of 3, both answers are 3. Without an inside border the inside answer uses
  // the outer 2. A cell line of 0.25 alone does not bring the result below the 0.5 hairline, yet
  // an inside border that is set but invisible gives 0.
  const Case cases[] = {
      {0, 0, stbSingle, 0, stbSingle, 0.5, 0.5},  // no border anywhere: a hairline
      {2, 0, stbSingle, 0, stbSingle, 2, 2},        {2, 1.5, stbSingle, 0, stbSingle, 2, 1.5},
      {2, 1.5, stbNone, 0, stbSingle, 2, 0},  // the inside border is set but invisible
      {2, 1.5, stbSingle, 3, stbSingle, 3, 3},      {0, 0, stbSingle, 3, stbNil, 0.5, 0.5},
      {0, 0, stbSingle, 0.25, stbSingle, 0.5, 0.5},
  };
  for (const Case &c : cases) {
    TKDNTable *t = AddTextTable(d.Body, {{u"", u""}});
    // Zero means that no border object is made at all, which differs from an existing border that
    // is invisible. The bottom side gets the same values as the top, so one pair of expected
    // results serves both.
    if (c.tableTop) {
      Line(t->TAPX()->AddBorderTop(), c.tableTop);
      Line(t->TAPX()->AddBorderBottom(), c.tableTop);
    }
    if (c.tableInside) Line(t->TAPX()->AddBorderInsideHoriz(), c.tableInside, c.insideStyle);
    if (c.cellTop) {
      Line(t->GetCells(1, 0)->Props()->AddBorderTop(), c.cellTop, c.cellStyle);
      Line(t->GetCells(1, 0)->Props()->AddBorderBottom(), c.cellTop, c.cellStyle);
    }
    TKDNTableRow *row = t->GetRows(0);
    EXPECT_DOUBLE_EQ(row->TopBorderMaxSize(false), c.outer) << c.tableTop << " " << c.cellTop;
    EXPECT_DOUBLE_EQ(row->TopBorderMaxSize(true), c.inside) << c.tableTop << " " << c.cellTop;
    EXPECT_DOUBLE_EQ(row->BottomBorderMaxSize(false), c.outer);
    EXPECT_DOUBLE_EQ(row->BottomBorderMaxSize(true), c.inside);
  }
}

// ---------------------------------------------------------------------------------------------
// Widths, heights and spans
// ---------------------------------------------------------------------------------------------

TEST(KDNLogTable, CellWidthsInPointsAndPercent) {
  TableDoc d;
  TKDNTable *t = AddTextTable(d.Body, {{u"", u"", u""}});
  t->TAPX()->SetWidthType(atwtPoints);
  t->TAPX()->SetWidth(500);
  // The margins would otherwise be taken off the table's width. Without them the base for percent
  // cells is exactly 500, so 0.25 gives 125.
  t->TAPX()->ZeroMargs();
  TKDNTableCell *c = t->FirstCell();
  struct Case {
    bool percent;
    double value;
    double maxWidth;
    double width, pc;
  };
  // Percent values are fractions held between 0 and 1: 1.5 becomes 1 and gives 500, and -0.5
  // becomes 0. A limit of 50 cuts a 120-point cell to 50, while half of 500 stays 250 under a
  // limit of 100.
  const Case cases[] = {
      {false, 120, 0, 120, 0}, {false, 120, 1, 120, 0},  // a limit of 1 or less is off
      {false, 120, 50, 50, 0}, {true, 0.25, 0, 125, 0.25}, {true, 1.5, 0, 500, 1},
      {true, -0.5, 0, 0, 0},   {true, 0.5, 100, 250, 0.5},  // percent widths are not capped
  };
  for (const Case &k : cases) {
    // The limit is set again for each case, since it belongs to the table and would carry over
    // from the case before.
    t->SetMaxWidth(k.maxWidth);
    if (k.percent)
      c->SetPcWidth(k.value);
    else
      c->SetWidth(k.value);
    EXPECT_DOUBLE_EQ(c->GetWidth(), k.width) << k.value;
    EXPECT_DOUBLE_EQ(c->CalculatedWidth(), k.width) << k.value;
    EXPECT_DOUBLE_EQ(c->PercentWidth(), k.pc) << k.value;
    EXPECT_EQ(c->Props()->FWidthType, k.percent ? atwtPercent : atwtPoints);
  }
}

// The width type decides where the width comes from: the set value, a share of what surrounds the
// table, a default, or the sum of the cells. Margins of 11.2 are taken off for points and
// automatic widths, giving 488.8 and 148.8, but not for percent.
TEST(KDNLogTable, TableWidthByWidthType) {
  TableDoc d;
  TKDNTable *outer = AddTextTable(d.Body, {{u""}});
  outer->FirstCell()->SetWidth(200);
  struct Case {
    TKDNTAPWidthType type;
    double width;
    bool callback, nested;
    double expected;
  };
  const double margins = 2 * 5.6;  // the master table's cell margins
  const Case cases[] = {
      {atwtPoints, 500, false, false, 500 - margins},
      {atwtPercent, 0.5, false, false, 400},  // no parent width: the default
      {atwtPercent, 0.5, true, false, 300},   // half of the parent's 600
      {atwtPercent, 0.5, false, true, 100},   // half of the enclosing 200-point cell
      {atwtNone, 500, false, false, 400},
      {atwtAuto, 0, false, false, 160 - margins},  // its cells: 100 + 60
  };
  for (const Case &k : cases) {
    // For the nested case the table is built inside the outer cell, so its parent width is that
    // cell's 200 points. The other cases put it straight into the body.
    TKDNLogParas *list = k.nested ? outer->FirstCell()->Paras() : &d.Body;
    TKDNTable *t = AddTextTable(*list, {{u"", u""}});
    t->GetCells(1, 0)->SetWidth(60);
    t->TAPX()->SetWidthType(k.type);
    t->TAPX()->SetWidth(k.width);
    if (k.callback) t->SetOnParentWidth([] { return 600.0; });
    EXPECT_NEAR(t->CalculatedWidth(), k.expected, 1e-9) << int(k.type);
  }
  TKDNTable *empty = d.Body.AddTable();
  EXPECT_NEAR(empty->CalculatedWidth(), 450 - margins,
              1e-9);  // automatic, no rows: the text width
}

TEST(KDNLogTable, PercentCellsOfAnAutomaticTableHaveAFiniteWidth) {
  TableDoc d;
  TKDNTable *t = AddTextTable(d.Body, {{u"", u""}});
  t->FirstCell()->SetPcWidth(0.5);
  t->SetOnParentWidth([] { return 300.0; });
  // The percent cell takes half of the width around the table, the other cell
  // its 100 points.
  EXPECT_DOUBLE_EQ(t->PixWidth(), 250);
  EXPECT_NEAR(t->CalculatedWidth(), 250 - 2 * 5.6, 1e-9);
  EXPECT_TRUE(std::isfinite(t->FirstCell()->GetWidth()));
}

TEST(KDNLogTable, LeftTextWidthAndClientWidth) {
  TableDoc d;
  TKDNTable *t = AddTextTable(d.Body, {{u"", u"", u""}});
  t->GetCells(1, 0)->SetWidth(50);
  t->GetCells(2, 0)->SetWidth(25);
  // The left position is the sum of the widths before the cell: 0, then 100, then 100 + 50. The
  // third cell's own 25 counts just in the row's total of 175.
  EXPECT_DOUBLE_EQ(t->GetCells(0, 0)->Left(), 0);
  EXPECT_DOUBLE_EQ(t->GetCells(1, 0)->Left(), 100);
  EXPECT_DOUBLE_EQ(t->GetCells(2, 0)->Left(), 150);
  EXPECT_DOUBLE_EQ(t->GetRows(0)->Width(), 175);
  TKDNTableCell *c = t->FirstCell();
  // The cell's own left margin replaces the inherited one, and the right margin still comes from
  // the master table, so 100 - 10 - 5.6 leaves 84.4.
  c->Props()->SetMargLeft(10);
  EXPECT_NEAR(c->TextWidth(), 100 - 10 - 5.6, 1e-9);
  EXPECT_NEAR(c->ClientWidth(), 100 - 10 - 5.6, 1e-9);
}

TEST(KDNLogTable, RowHeightsAndVerticalSpans) {
  TableDoc d;
  TKDNTable *t = AddTextTable(d.Body, {{u"", u""}, {u"", u""}, {u"", u""}, {u"", u""}, {u""}});
  // The rows get heights 10, 20, 30, 40 and 50, so the sum over a span shows which rows were
  // counted.
  for (int r = 0; r < 5; ++r) t->GetRows(r)->SetHeight(10 * (r + 1));
  t->GetRows(1)->SetAHeight(25);  // the larger height counts
  t->GetCells(1, 0)->SetMergedRoot(true);
  t->GetCells(1, 1)->SetMerged(true);
  t->GetCells(1, 2)->SetMerged(true);
  t->GetCells(1, 2)->SetMergedLast(true);
  // This span has no cell marked as its last one, so it ends with the table. Rows 3 and 4 give 40
  // + 50 = 90.
  t->GetCells(0, 3)->SetMergedRoot(true);
  t->GetCells(0, 4)->SetMerged(true);
  struct Case {
    int col, row;
    int span;
    double height;
  };
  // A root cell is as tall as all the rows it spans: 10 + 25 + 30 = 65, with row 1 counting its
  // automatic 25 instead of the set 20. A merged cell that is not the root answers for its own row
  // alone.
  const Case cases[] = {
      {1, 0, 3, 10 + 25 + 30},
      {1, 1, 1, 25},
      {0, 0, 1, 10},
      {0, 3, 2, 40 + 50},
  };
  for (const Case &k : cases) {
    EXPECT_EQ(t->GetCells(k.col, k.row)->CalcRowSpan(), k.span) << k.col << "," << k.row;
    EXPECT_DOUBLE_EQ(t->GetCells(k.col, k.row)->Height(), k.height) << k.col << "," << k.row;
  }
  // Row 4 has no second cell, so a root in column 1 of row 3 spans one row.
  t->GetCells(1, 3)->SetMergedRoot(true);
  // Pulling column 1 back to the last cell of row 4 would find cell 0, which is marked as merged,
  // and the span would wrongly become 2. The walk must stop when the row has no cell at that
  // column.
  EXPECT_EQ(t->GetCells(1, 3)->CalcRowSpan(), 1);
  EXPECT_DOUBLE_EQ(t->GetRows(1)->Height(), 25);
  // The factor applies to the larger height of the row, so row 1 goes from 25 to 50.
  t->SetHeightPercent(2);
  EXPECT_DOUBLE_EQ(t->GetRows(1)->AHeight(), 50);
}

TEST(KDNLogTable, GridSpanFromTheNeighbouringRow) {
  TableDoc d;
  TKDNTable *t = AddTextTable(d.Body, {{u""}, {u"", u"", u""}});
  // The single cell of row 0 is as wide as two of the 100-point cells below it, which is where its
  // span of 2 comes from.
  t->GetCells(0, 0)->SetWidth(200);
  struct Case {
    int col, row, span;
  };
  const Case cases[] = {{0, 0, 2}, {0, 1, 1}, {1, 1, 1}, {2, 1, 1}};
  for (const Case &k : cases) EXPECT_EQ(t->GetCells(k.col, k.row)->CalcGridSpan(), k.span) << k.col << "," << k.row;
  TKDNTable *single = AddTextTable(d.Body, {{u"", u""}});
  // A table with one row has no neighbour to compare with, so the span falls back to 1.
  EXPECT_EQ(single->GetCells(1, 0)->CalcGridSpan(), 1);

  TKDNTableCell *c = t->FirstCell();
  // Spans below 2 mean an ordinary cell and are stored as 0, so 1, 0 and negative numbers read
  // back alike. From 2 upwards the number is kept.
  const std::pair<Integer, Integer> spans[] = {{0, 0}, {1, 0}, {-2, 0}, {2, 2}, {5, 5}};
  for (auto [in, stored] : spans) {
    c->SetGridSpan(in);
    EXPECT_EQ(c->GridSpan(), stored) << in;
  }
}

TEST(KDNLogTable, HitWidthFindsTheCellWhereTheRunningWidthArrives) {
  TableDoc d;
  TKDNTable *t = AddTextTable(d.Body, {{u"", u"", u""}});
  TKDNTableRow *row = t->GetRows(0);
  // The cells end at 100, 200 and 300. A width exactly on an end belongs to the cell that ends
  // there, and a tiny excess such as 100.000001 is treated as the same point, so rounding does not
  // jump to the next cell. Widths past the row give the last cell.
  const std::pair<double, int> cases[] = {{0, 0}, {100, 0}, {100.000001, 0}, {150, 1}, {200, 1}, {299, 2}, {1000, 2}};
  for (auto [w, cell] : cases) EXPECT_EQ(row->HitWidth(w), row->GetCells(cell)) << w;
}

// ---------------------------------------------------------------------------------------------
// Hit tests
// ---------------------------------------------------------------------------------------------

TKDNTable *LaidOutTable(TableDoc &d, int ARows) {
  TKDNTable *t = d.Body.AddTable();
  for (int r = 0; r < ARows; ++r) {
    TKDNTableRow *row = t->Add();
    // The positions are set by hand in place of a real layout, so the hit tests do not depend on
    // fonts. Rows are 20 high from y = 0, and the cells span 10 to 60, 60 to 110 and 110 to 160.
    row->SetPixY1(20 * r);
    row->SetPixY2(20 * (r + 1));
    for (int c = 0; c < 3; ++c) {
      TKDNTableCell *cell = row->Add();
      cell->SetPixX1(10 + 50 * c);
      cell->SetPixX2(60 + 50 * c);
      // Letters run on across the rows, three to a row, so each cell has its own text as long as
      // the table has at most eight rows.
      cell->Paras()->AppendPara(String(1, char16_t(u'a' + 3 * r + c)));
    }
  }
  return t;
}

TEST(KDNLogTable, RowHitFindsEdgesAndInsides) {
  TableDoc d;
  TKDNTable *t = LaidOutTable(d, 2);
  struct Case {
    int row;
    double x, y;
    TKDNMouseCellHit hit;
    int cell;
  };
  // Edges reach a little to both sides of a line. Both 58 and 62 lie near the line at 60 and count
  // as the right edge of cell 0, not as the left edge of cell 1. The top edge is reported for row
  // 0 at y = 4, while y = 24, equally far below the top of row 1, is inside.
  const Case cases[] = {
      {0, 12, 10, amchLeftEdge, 0},  {0, 8, 10, amchLeftEdge, 0},    {1, 12, 30, amchLeftEdge, 0},
      {0, 58, 10, amchRightEdge, 0}, {0, 62, 10, amchRightEdge, 0},  {0, 85, 4, amchTopEdge, 1},
      {1, 85, 24, amchInside, 1},    {1, 85, 38, amchBottomEdge, 1}, {0, 85, 10, amchInside, 1},
      {1, 135, 30, amchInside, 2},   {0, 200, 10, amchNone, 2},      {1, 2, 30, amchNone, 2},
  };
  for (const Case &k : cases) {
    // The cell comes back through the reference even when nothing is hit: a point far to the left
    // or right leaves the last cell in it. Callers must test the result before they use the cell.
    TKDNTableCell *cell = nullptr;
    EXPECT_EQ(t->GetRows(k.row)->Hit(k.x, k.y, cell), k.hit) << k.x << "," << k.y;
    EXPECT_EQ(cell, t->GetCells(k.cell, k.row)) << k.x << "," << k.y;
  }
}

TEST(KDNLogTable, TableHitSearchesRowsAndCells) {
  TableDoc d;
  TKDNTable *t = LaidOutTable(d, 5);
  struct Case {
    double y;
    int first, last;
    int row;  // -1: none
  };
  // The row bands used for hits lie 3 below the drawn ones: 22 still belongs to row 0, 23 starts
  // row 1, and 2 is above the table. Rows outside the given range are ignored, so y = 50 finds
  // nothing in rows 3 to 4, and a range of -5 to 99 is cut to the rows that exist.
  const Case cases[] = {{2, 0, 4, -1}, {3, 0, 4, 0},    {22, 0, 4, 0},  {23, 0, 4, 1}, {50, 0, 4, 2},
                        {99, 0, 4, 4}, {103, 0, 4, -1}, {50, 3, 4, -1}, {70, 3, 4, 3}, {50, -5, 99, 2}};
  for (const Case &k : cases) {
    TKDNTableRow *row = t->Hit(k.y, k.first, k.last);
    EXPECT_EQ(row, k.row < 0 ? nullptr : t->GetRows(k.row)) << k.y;
  }
  // At x = 85 the point lies in the second cell, and y = 50 falls in row 2. The x values 5 and 200
  // lie outside the cells, which run from 10 to 160, so those calls give nil.
  EXPECT_EQ(t->Hit(85, 50, 0, 4), t->GetCells(1, 2)->Paras());
  EXPECT_EQ(t->Hit(5, 50, 0, 4), nullptr);
  EXPECT_EQ(t->Hit(85, 200, 0, 4), nullptr);
  // The width is measured from the left of the first cell to the right of the last, 160 - 10, and
  // the height is five rows of 20.
  EXPECT_DOUBLE_EQ(t->PixWidth2(), 150);
  EXPECT_DOUBLE_EQ(t->PixHeight(), 100);
}

// ---------------------------------------------------------------------------------------------
// Navigation
// ---------------------------------------------------------------------------------------------

// before | [a b] [c d] | after
struct FlatDoc : TableDoc {
  TKDNTable *T;
  FlatDoc() {
    Body.AppendPara(u"before");
    // Items are added to the end of the body, so the order of these three calls puts the table
    // between the two paragraphs that navigation has to leave it for.
    T = AddTextTable(Body, {{u"a", u"b"}, {u"c", u"d"}});
    Body.AppendPara(u"after");
  }
  TKDNLogPara *P(int ACol, int ARow) { return T->GetCells(ACol, ARow)->Paras()->GetParas(0); }
};

TEST(KDNLogTable, CellsAnswerNextAndPreviousParagraphAndRow) {
  FlatDoc d;
  enum Op { Next, Prev, Down, Up };
  struct Case {
    int col, row;
    Op op;
    String expected;
  };
  // Next and Prev go cell by cell in reading order, while Down and Up keep the column. From the
  // last row Down leaves the table, and from the first row Up does, whatever the column: both a
  // and b lead up to the paragraph before.
  const Case cases[] = {
      {0, 0, Next, u"b"},     {1, 0, Next, u"c"},      {1, 1, Next, u"after"}, {0, 1, Prev, u"b"},
      {1, 1, Prev, u"c"},     {0, 0, Prev, u"before"}, {0, 0, Down, u"c"},     {1, 0, Down, u"d"},
      {0, 1, Down, u"after"}, {0, 1, Up, u"a"},        {1, 1, Up, u"b"},       {0, 0, Up, u"before"},
      {1, 0, Up, u"before"},
  };
  for (const Case &k : cases) {
    TKDNTableCell *cell = d.T->GetCells(k.col, k.row);
    TKDNLogPara *p = d.P(k.col, k.row);
    TKDNLogPara *r = k.op == Next   ? cell->NextPara(p)
                     : k.op == Prev ? cell->PrevPara(p)
                     : k.op == Down ? cell->NextRow(p)
                                    : cell->PrevRow(p);
    EXPECT_EQ(ParaText(r), k.expected) << k.col << "," << k.row << " op " << k.op;
  }
  EXPECT_EQ(ParaText(d.T->FirstCell()->FirstPara()), u"a");
  EXPECT_EQ(ParaText(d.T->FirstCell()->LastPara()), u"a");
  EXPECT_EQ(d.T->FirstCell()->GetTableCell(), d.T->FirstCell());
}

TEST(KDNLogTable, ATableAtTheEndOfTheListEndsForwardNavigation) {
  TableDoc d;
  // The table is the body's single item, so there is nothing before or after it and each way out
  // ends in nil.
  TKDNTable *t = AddTextTable(d.Body, {{u"a", u"b"}});
  EXPECT_EQ(t->LastCell()->NextPara(t->LastCell()->Paras()->GetParas(0)), nullptr);
  EXPECT_EQ(t->LastCell()->NextRow(t->LastCell()->Paras()->GetParas(0)), nullptr);
  EXPECT_EQ(t->FirstCell()->PrevPara(t->FirstCell()->Paras()->GetParas(0)), nullptr);
  EXPECT_EQ(t->FirstCell()->PrevRow(t->FirstCell()->Paras()->GetParas(0)), nullptr);
}

TEST(KDNLogTable, NeighbouringCellsSkipVerticallyMergedOnes) {
  TableDoc d;
  TKDNTable *t = AddTextTable(d.Body, {{u"", u"", u""}, {u"", u"", u""}, {u"", u""}});
  t->GetCells(1, 1)->SetMerged(true);
  // The helper takes the column first and then the row, like the table's own GetCells.
  auto at = [&](int c, int r) { return t->GetCells(c, r); };
  struct Case {
    TKDNTableCell *got, *expected;
    const char *what;
  };
  // Moves by direction pass over the merged cell in the middle: from column 1 of row 0, down
  // reaches row 2. NextCell and PrevCell follow plain reading order instead and stop on merged
  // cells as well, so the two families cannot replace each other.
  const Case cases[] = {
      {at(1, 0)->NextCellDown(), at(1, 2), "down over a merged cell"},
      {at(1, 2)->NextCellUp(), at(1, 0), "up over a merged cell"},
      {at(2, 0)->NextCellDown(), at(2, 1), "down"},
      {at(2, 1)->NextCellDown(), at(1, 2), "down into a shorter row: its last cell"},
      {at(0, 2)->NextCellDown(), nullptr, "below the last row"},
      {at(0, 0)->NextCellUp(), nullptr, "above the first row"},
      {at(0, 1)->NextCellRight(), at(2, 1), "right over a merged cell"},
      {at(2, 1)->NextCellLeft(), at(0, 1), "left over a merged cell"},
      {at(2, 0)->NextCellRight(), nullptr, "right of the last cell"},
      {at(0, 0)->NextCellLeft(), nullptr, "left of the first cell"},
      {at(2, 0)->NextCell(), at(0, 1), "next: the next row's first cell"},
      {at(0, 1)->PrevCell(), at(2, 0), "previous: the previous row's last cell"},
      {at(0, 1)->NextCell(), at(1, 1), "next keeps merged cells"},
      {at(1, 2)->NextCell(), nullptr, "after the last cell"},
      {at(0, 0)->PrevCell(), nullptr, "before the first cell"},
  };
  for (const Case &k : cases) EXPECT_EQ(k.got, k.expected) << k.what;
}

// ---------------------------------------------------------------------------------------------
// Three levels of nesting
// ---------------------------------------------------------------------------------------------

// p0 | T1 [ c11: { x, T2 [ c21: { T3 [z1 z2] [z3 z4], y }, w ] } | q ] | p1
struct NestedDoc : TableDoc {
  TKDNTable *T1, *T2, *T3;
  TKDNTableCell *C11, *C21;
  NestedDoc() {
    Body.AppendPara(u"p0");
    T1 = AddTextTable(Body, {{u"x", u"q"}});
    C11 = T1->FirstCell();
    T2 = AddTextTable(*C11->Paras(), {{u"", u"w"}});
    C21 = T2->FirstCell();
    // The cell was built with one empty paragraph. It is removed so that T3 is the cell's first
    // item; left in, it would show up in each walk before z1.
    C21->Paras()->Clear();
    T3 = AddTextTable(*C21->Paras(), {{u"z1", u"z2"}, {u"z3", u"z4"}});
    C21->Paras()->AppendPara(u"y");
    Body.AppendPara(u"p1");
  }
  // Every paragraph in document order, found by following each paragraph's
  // container.
  std::vector<String> Forward() {
    std::vector<String> out;
    // A paragraph does not know its successor itself. Its container, the body or a cell, steps to
    // the next item, goes down into a table or climbs out of one, and the container is asked for
    // anew after each step.
    for (TKDNLogPara *p = Body.First(); p; p = p->Iterator()->NextPara(p)) out.push_back(p->GetPlainText());
    return out;
  }
  std::vector<String> Backward() {
    std::vector<String> out;
    // This is the same walk from the other end, so a mismatch with the forward list points to a
    // step whose way back is different.
    for (TKDNLogPara *p = Body.Last(); p; p = p->Iterator()->PrevPara(p)) out.push_back(p->GetPlainText());
    return out;
  }
  TKDNLogPara *Para(const String &AText) {
    // The search follows the same forward walk and returns the first match, so the texts must be
    // unique. An unknown text gives nil.
    for (TKDNLogPara *p = Body.First(); p; p = p->Iterator()->NextPara(p))
      if (p->GetPlainText() == AText) return p;
    return nullptr;
  }
};

TEST(KDNLogTable, NestedLevelsParentsAndCounts) {
  NestedDoc d;
  EXPECT_EQ(d.T1->Level(), 1);
  EXPECT_EQ(d.T2->Level(), 2);
  EXPECT_EQ(d.T3->Level(), 3);
  EXPECT_EQ(d.T1->NestedCount(), 2);
  EXPECT_EQ(d.T2->NestedCount(), 1);
  EXPECT_EQ(d.T3->NestedCount(), 0);
  // The search climbs from the table until it reaches the one lying directly in the given list.
  // For the body that is T1, for its own list it is T3 itself, and for a list it is not inside of
  // the answer is nil.
  EXPECT_EQ(d.T3->IsTableInParas(&d.Body), d.T1);
  EXPECT_EQ(d.T3->IsTableInParas(d.C11->Paras()), d.T2);
  EXPECT_EQ(d.T3->IsTableInParas(d.C21->Paras()), d.T3);
  EXPECT_EQ(d.T1->IsTableInParas(d.C21->Paras()), nullptr);

  TKDNTableCell *z1 = d.T3->FirstCell();
  EXPECT_EQ(z1->RootPara(), d.T1);
  EXPECT_EQ(z1->ParentCell(), d.C21);
  EXPECT_EQ(d.C11->ParentCell(), nullptr);
  struct Case {
    Integer level;
    TKDNTableCell *cell;
    TKDNTable *passed;  // the table left last while climbing; nil: unchanged
  };
  // Levels count from the outside. Climbing from z1 to level 1 leaves T3 and then T2, so C11 is
  // returned and T2 is reported as passed. Level 3 is the cell itself, with nothing left behind,
  // and level 4 is deeper than the cell, so the answer is nil.
  const Case cases[] = {{1, d.C11, d.T2}, {2, d.C21, d.T3}, {3, z1, nullptr}, {4, nullptr, nullptr}};
  for (const Case &k : cases) {
    // The variable is cleared in each round, because a call that leaves no table does not write to
    // it and an old value would look like a result.
    TKDNTable *passed = nullptr;
    EXPECT_EQ(z1->ParentCell(k.level, passed), k.cell) << k.level;
    EXPECT_EQ(passed, k.passed) << k.level;
    EXPECT_EQ(z1->ParentCell(k.level), k.cell) << k.level;
  }
  // Index 1 is the item after p0, which is T1. Its first cell ends with T2, so the answer is the
  // last paragraph of T2, which is w and not y: the first-cell rule holds for the outer table
  // alone.
  EXPECT_EQ(d.Body.GetTables(1)->LastRowCell0LastPara()->GetPlainText(), u"w");
  EXPECT_EQ(d.T1->GetRows(0)->NextRow(), nullptr);
  // Rows look for neighbours within their own table, so the last row of T3 answers nil although
  // there is more text after the table.
  EXPECT_EQ(d.T3->GetRows(1)->NextRow(), nullptr);
  EXPECT_EQ(d.T3->GetRows(0)->PrevRow(), nullptr);
}

TEST(KDNLogTable, NavigationCrossesEveryLevelInBothDirections) {
  NestedDoc d;
  const std::vector<String> order{u"p0", u"x", u"z1", u"z2", u"z3", u"z4", u"y", u"w", u"q", u"p1"};
  EXPECT_EQ(d.Forward(), order);
  // Stepping back over a table lands in the last cell of its last row, so the
  // way back is the way forward reversed.
  EXPECT_EQ(d.Backward(), std::vector<String>(order.rbegin(), order.rend()));
}

TEST(KDNLogTable, NestedRowNavigation) {
  NestedDoc d;
  enum Op { Down, Up };
  struct Case {
    String from;
    Op op;
    String to;
  };
  // Without a row below, the move climbs out to whatever follows the table: z3 leads to y. From y
  // there is nothing further, as T2 has one row and is the last item of C11, and T1 has one row
  // too, so the move ends at p1. Going up from y enters T3 at the first cell of its last row.
  const Case cases[] = {
      {u"z1", Down, u"z3"}, {u"z3", Down, u"y"}, {u"y", Down, u"p1"},  // nothing below until the body
      {u"w", Down, u"p1"},  {u"x", Down, u"z1"}, {u"y", Up, u"z3"},    // up into a table: its last row
      {u"z3", Up, u"z1"},   {u"z1", Up, u"x"},   {u"x", Up, u"p0"},   {u"q", Up, u"p0"},
  };
  for (const Case &k : cases) {
    TKDNLogPara *p = d.Para(k.from);
    // The texts are plain ASCII, so narrowing them character by character for the failure message
    // loses nothing.
    ASSERT_NE(p, nullptr) << std::string(k.from.begin(), k.from.end());
    TKDNLogPara *r = k.op == Down ? p->Iterator()->NextRow(p) : p->Iterator()->PrevRow(p);
    EXPECT_EQ(ParaText(r), k.to) << std::string(k.from.begin(), k.from.end()) << " op " << k.op;
  }
}

TEST(KDNLogTable, WalksReachEveryParagraphAtEveryDepth) {
  NestedDoc d;
  // Every paragraph inside the outer table, and whether a run passes the test.
  auto check = [&](const char *what, auto APred) {
    int paras = 0;
    for (TKDNLogPara *p = d.Body.First(); p; p = p->Iterator()->NextPara(p)) {
      String text = p->GetPlainText();
      // Paragraphs of the body have no cell. For them the test must fail, which proves that a call
      // on the table does not spill over to p0 and p1.
      bool inTable = p->Paras()->Cell() != nullptr;
      ++paras;
      for (int i = 0; i < p->Count(); ++i)
        EXPECT_EQ(APred(p->GetItems(i)), inTable) << what << ": " << std::string(text.begin(), text.end());
    }
    // The count guards the loop itself: a walk that stopped early would leave paragraphs unchecked
    // and still pass.
    EXPECT_EQ(paras, 10);
  };

  // Two runs of equal properties in the deepest cell are joined again.
  TKDNLogPara *z4 = d.Para(u"z4");
  // The text is added as a run of its own even though its properties match, which gives the
  // joining below something to do.
  z4->AppendTextUncond(nullptr, u"!");
  ASSERT_EQ(z4->Count(), 2);
  // The call is made on the outermost table, so reaching z4 takes the walk through two more levels
  // of tables.
  d.T1->CombineCharRuns();
  EXPECT_EQ(z4->Count(), 1);
  EXPECT_EQ(z4->GetPlainText(), u"z4!");

  TKDNCHPX bold(&d.Doc.MasterCHP);
  bold.SetBold(true);
  d.T1->FormatAll(&bold);
  check("bold", [](TKDNCharRun *r) { return r->CHPX() && r->CHPX()->GetBold(); });
  TKDNCHPX italic(&d.Doc.MasterCHP);
  italic.SetItalic(true);
  d.T1->FormatAllUncond(&italic);
  check("italic", [](TKDNCharRun *r) { return r->CHPX() && r->CHPX()->GetItalic(); });
  TKDNRevisionData rev;
  rev.FAuthor = u"Ann";
  rev.FRevType = artInsert;
  d.T1->ApplyRevision(&rev);
  check("revision", [](TKDNCharRun *r) { return r->Revision() && r->Revision()->FAuthor == u"Ann"; });
}

TEST(KDNLogTable, CopiesOfNestedTablesAreDeepAndIndependent) {
  NestedDoc d;
  // The text is taken before the original is deleted, because T1, T2, T3 and both cell pointers
  // must not be used after that.
  String text = d.T1->GetFileText();
  TKDNTable *copy = static_cast<TKDNTable *>(d.T1->Clone(&d.Body));
  // The clone is put into the given list at its end, and that list owns it, so the plain pointer
  // needs no delete here.
  EXPECT_EQ(copy->Index(), d.Body.Count() - 1);
  EXPECT_EQ(copy->GetFileText(), text);
  EXPECT_EQ(copy->NestedCount(), 2);
  // The path follows the item order of the nested layout: T2 is item 1 of the outer cell, after x,
  // and T3 is item 0 of the next cell.
  TKDNTable *t3copy = copy->FirstCell()->Paras()->GetTables(1)->FirstCell()->Paras()->GetTables(0);
  EXPECT_EQ(t3copy->Level(), 3);
  // The parent links of the deepest cell must lead to the copied outer table. A link left to the
  // original would still work here and dangle after the deletion below.
  EXPECT_EQ(t3copy->FirstCell()->RootPara(), copy);
  // Freeing the original leaves the copy whole.
  d.Body.Delete(d.T1->Index());
  EXPECT_EQ(copy->GetFileText(), text);
}

TEST(KDNLogTable, DirtyParagraphsDeepInsideReachTheBodyHandler) {
  NestedDoc d;
  std::vector<TKDNLogPara *> dirty;
  // The handler is set on the body alone, so a message from the third level has to be passed up
  // through each cell and table on the way.
  d.Body.SetOnDirtyPara([&](TKDNLogPara *APara) { dirty.push_back(APara); });
  TKDNLogPara *z3 = d.Para(u"z3");
  d.T3->GetCells(0, 1)->DirtyPara(z3);
  // The second message starts at the middle table instead of the paragraph's own cell. Each call
  // has to reach the handler exactly once, hence two entries.
  d.T2->MakeDirty(z3);
  ASSERT_EQ(dirty.size(), 2u);
  EXPECT_EQ(dirty[0], z3);
  EXPECT_EQ(dirty[1], z3);
}

// A paragraph is auto-hidden when it is empty, is the cell's last item and follows a table. The
// steps below go from a cell without a table, to a table with nothing after it, to the empty
// paragraph, and then add text, which makes it visible again.
TEST(KDNLogTable, LastParagraphAfterANestedTableIsAutoHidden) {
  TableDoc d;
  TKDNTable *t = AddTextTable(d.Body, {{u"a"}});
  TKDNTableCell *c = t->FirstCell();
  EXPECT_FALSE(c->LastParaIsAutoHidden());
  // The old paragraph is removed so that the inner table becomes item 0 and the paragraph added
  // after it item 1.
  c->Paras()->Clear();
  AddTextTable(*c->Paras(), {{u"inner"}});
  EXPECT_FALSE(c->LastParaIsAutoHidden());  // the table is the last item
  c->Paras()->AppendPara(u"");
  EXPECT_TRUE(c->LastParaIsAutoHidden());
  c->Paras()->GetParas(1)->AppendPlainText(u"text");
  EXPECT_FALSE(c->LastParaIsAutoHidden());
}

TEST(KDNLogTable, SmallListsOfCellsAndTables) {
  TableDoc d;
  TKDNTable *t = AddTextTable(d.Body, {{u"a", u"b"}});
  TKDNTableCellList cells;
  cells.Add(t->GetCells(0, 0));
  cells.Add(t->GetCells(1, 0));
  EXPECT_EQ(cells.Count(), 2);
  EXPECT_EQ(cells[1], t->GetCells(1, 0));
  EXPECT_EQ(cells.IndexOf(t->GetCells(1, 0)), 1);
  // Clearing drops the pointers and nothing more, so the cells stay usable through the table that
  // owns them.
  cells.Clear();
  EXPECT_EQ(cells.Count(), 0);
  EXPECT_EQ(t->GetCells(0, 0)->Paras()->Count(),
            1);  // the list did not own the cells

  TKDNTableStack stack;
  // An empty stack answers nil to both calls, so code that unwinds nested tables can stop on nil
  // without asking for the count first.
  EXPECT_EQ(stack.Peek(), nullptr);
  EXPECT_EQ(stack.Pop(), nullptr);
  TKDNTable *inner = AddTextTable(*t->FirstCell()->Paras(), {{u"c"}});
  stack.Push(t);
  stack.Push(inner);
  EXPECT_EQ(stack.Count(), 2);
  EXPECT_EQ(stack.Peek(), inner);
  EXPECT_EQ(stack.Pop(), inner);
  EXPECT_EQ(stack.Pop(), t);
  EXPECT_EQ(stack.Count(), 0);
  // The array is indexed by the enum value, so the order of the names has to follow the order of
  // the enum.
  EXPECT_EQ(std::u16string(KDNTableCellAlignVertNames[atcavBoth]), u"Both");
  EXPECT_EQ(std::u16string(KDNTableCellAlignVertNames[atcavTop]), u"Top");
}

}  // namespace

// Merging table cells from the selection: after a deletion across cells, with the caret and the
// selection ends in cells the merge takes away, and where there is nothing to merge.
#include <gtest/gtest.h>

#include <algorithm>

#include "KDNEditTestSupport.h"
#include "TestSupport.h"
#include "layout/KDNCommands.h"
#include "layout/KDNSelections.h"
#include "model/KDNLogTable.h"

namespace kdn {
namespace {

using test::U8;

struct CmdTableMergeTest : test::EditFixture {
  // A body of one table (AC x AR), each cell holding its "cr" name, then "end".
  TKDNTable *Grid(Integer AC, Integer AR) {
    Doc->Clear();
    TKDNTable *t = Doc->Paras()->AddTable(AC, AR);
    for (Integer r = 0; r < AR; ++r)
      for (Integer c = 0; c < AC; ++c)
        t->GetRows(r)->Cells(c)->Paras()->AppendPara(String(1, char16_t(u'a' + c)) + String(1, char16_t(u'0' + r)));
    Doc->AppendPara(u"end");
    Doc->CaretPos()->Reset(t->GetRows(0)->Cells(0)->Paras()->First());
    return t;
  }
  // At APos in the cell's first paragraph, or at its end when it is shorter (an emptied cell).
  void InCell(TKDNTable *t, Integer ACol, Integer ARow, Integer APos = 1) {
    TKDNLogPara *para = t->GetRows(ARow)->Cells(ACol)->Paras()->First();
    TKDNLogPos p;
    p.Assign(para, std::min<Integer>(APos, para->Len() + 1));
    Doc->CaretPos()->MoveToPos(&p);
  }
  // Selects from cell (AC1, AR1) to cell (AC2, AR2).
  void SelectCells(TKDNTable *t, Integer AC1, Integer AR1, Integer AC2, Integer AR2) {
    Doc->ClearSelection();
    InCell(t, AC1, AR1);
    Doc->Selections()->DropAnchor();
    InCell(t, AC2, AR2, 2);
    Doc->Selections()->Update();
  }
};

TEST_F(CmdTableMergeTest, MergeAfterDeletingAcrossCells) {
  TKDNTable *t = Grid(3, 2);
  SelectCells(t, 0, 0, 1, 1);
  Doc->Command(kdcDelSelection);
  SelectCells(t, 0, 0, 1, 0);
  Doc->Command(kdcTableMergeCells);
  ASSERT_EQ(Doc->Paras()->Items(0), t);
  EXPECT_EQ(t->GetRows(0)->Count(), 2);
  TKDNLogPara *caret = Doc->CaretPos()->Para();
  ASSERT_NE(caret, nullptr);
  EXPECT_EQ(caret->Cell(), t->GetRows(0)->Cells(0));
  (void)Doc->FileText();
}

// A word deleted forward from an empty cell takes the cell's paragraph; the cell list's storage
// kept the freed paragraph past its end, and the merge that renumbered the list wrote into it.
TEST_F(CmdTableMergeTest, MergeAfterTheCellParagraphWasDeleted) {
  Doc->Command(kdcMoveCurrent);
  Doc->Command(kdcInsertTableAtCaret, 3, 2);
  auto *t = dynamic_cast<TKDNTable *>(Doc->Paras()->Items(0));
  ASSERT_NE(t, nullptr);
  Doc->Command(kdcDelWordRight);
  Doc->Command(kdcTableSelect);
  Doc->Command(kdcTableMergeCells);
  for (Integer r = 0; r < t->Count(); ++r)
    for (Integer c = 0; c < t->GetRows(r)->Count(); ++c) {
      TKDNLogParas *list = t->GetRows(r)->Cells(c)->Paras();
      for (Integer i = 0; i < list->Count(); ++i) EXPECT_EQ(list->Items(i)->Index(), i) << r << c;
    }
  ASSERT_NE(Doc->CaretPos()->Para(), nullptr);
  EXPECT_EQ(Doc->CaretPos()->Para()->Cell(), t->GetRows(0)->Cells(0));
  (void)Doc->FileText();
}

}  // namespace
}  // namespace kdn

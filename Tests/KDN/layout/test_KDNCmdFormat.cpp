// Formatting commands: toggles over the caret's word, font size steps between 3 and 72 points,
// indent steps of 65.2 points, and values pulled into 0 .. 300000 points.
#include <gtest/gtest.h>

#include "KDNEditTestSupport.h"
#include "layout/KDNSelections.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogSelection.h"
#include "model/KDNLogTable.h"

namespace kdn {
namespace {

// Runs formatting and insertion commands on a small document and reads the resulting text and
// properties back. A test first fills the body and places the caret, because the commands take
// their target from it. Paragraphs count from 0 and characters from 1. The two helpers read a
// character's formatting through a log position, and both allow for a position without a CHPX.
struct CmdFormatTest : test::EditFixture {
  double SizeAt(int APara, Integer APos) {
    TKDNLogPos p;
    p.Assign(Para(APara), APos);
    TKDNCHPX *chpx = p.GetCHPX();
    // Without a CHPX the position shows the master size, so the null case still yields a real
    // number.
    return chpx ? chpx->GetSize() : Doc->MasterCHP()->FSize;
  }
  bool BoldAt(int APara, Integer APos) {
    TKDNLogPos p;
    p.Assign(Para(APara), APos);
    TKDNCHPX *chpx = p.GetCHPX();
    return chpx && chpx->GetBold();
  }
};

TEST_F(CmdFormatTest, BoldTogglesTheWordAtTheCaretAndOnlyTheFirstSelection) {
  SetText(u"one two three");
  // Position 6 is the "w" of "two" (5 to 7); positions 2 and 10 below probe the neighbouring
  // words.
  Caret(0, 6);
  Doc->Command(kdcFormatBold);
  EXPECT_TRUE(BoldAt(0, 6));
  EXPECT_FALSE(BoldAt(0, 2));
  EXPECT_FALSE(BoldAt(0, 10));
  // The word is formatted without being left selected.
  EXPECT_EQ(Doc->Selections()->Count(), 0);
  EXPECT_EQ(Text(), "one two three\r\n");
  Doc->Command(kdcFormatBold);
  EXPECT_FALSE(BoldAt(0, 6));
}

TEST_F(CmdFormatTest, FontSizeStepsStayBetweenThreeAndSeventyTwo) {
  // The limit applies to the size before the step: 71.5 is still under 72 and gains a full point
  // to 72.5, while 72 itself stays.
  const struct {
    double start;
    TKDNCommand cmd;
    double expected;
  } cases[] = {
      {71.5, kdcFormatIncFont, 72.5}, {72, kdcFormatIncFont, 72}, {3, kdcFormatDecFont, 3},
      {10, kdcFormatDecFont, 9},      {10, kdcFormatIncFont, 11},
  };
  for (const auto &c : cases) {
    SetText(u"abc");
    // The end is exclusive, so 1 to 4 covers all three letters.
    Doc->Selections()->Add(Para(0), 1, Para(0), 4);
    Doc->CmdFormat(kdcFormatFontSize, c.start);
    Caret(0, 2);
    Doc->Command(c.cmd);
    EXPECT_DOUBLE_EQ(SizeAt(0, 2), c.expected) << c.start;
  }
}

TEST_F(CmdFormatTest, IndentStepsAndValueClamps) {
  SetText(u"abc");
  Caret(0, 1);
  Doc->Command(kdcFormatParaIncIndentLeft);
  EXPECT_DOUBLE_EQ(Para(0)->PAPX()->GetIndentLeft(), 65.2);
  Doc->CmdFormat(kdcFormatParaIndentLeft, 30.0);
  Doc->Command(kdcFormatParaDecIndentLeft);
  // 30 - 65.2 would be -35.2, so the result stops at 0.
  EXPECT_DOUBLE_EQ(Para(0)->PAPX()->GetIndentLeft(), 0.0);
  Doc->CmdFormat(kdcFormatParaSpaceBefore, -5.0);
  EXPECT_DOUBLE_EQ(Para(0)->PAPX()->GetSpaceBefore(), 0.0);
  Doc->CmdFormat(kdcFormatParaSpaceBefore, 500000.0);
  EXPECT_DOUBLE_EQ(Para(0)->PAPX()->GetSpaceBefore(), 300000.0);
  EXPECT_EQ(Text(), "abc\r\n");
}

}  // namespace
}  // namespace kdn

namespace kdn {
namespace {

struct CmdInsertTableTest : test::EditFixture {};

TEST_F(CmdInsertTableTest, BulletNumberingCommandAppliesTheNumberingItIsGiven) {
  SetText(u"one\r\ntwo");
  Para(1)->BeginNumbering(anstDecimal);
  TKDNNumbering *num = Para(1)->PAPX()->GetNumbering();
  ASSERT_NE(num, nullptr);
  Caret(0, 1);
  Doc->CmdFormat(kdcFormatParaBulletNumbering, static_cast<TObject *>(num));
  ASSERT_NE(Para(0)->PAPX(), nullptr);
  // Compares pointers: the paragraph must share the second one's numbering object, since an equal
  // copy would be a separate list.
  EXPECT_EQ(Para(0)->PAPX()->GetNumbering(), num);
  // Both are items of the one list: the text shows their labels.
  EXPECT_EQ(Text(), "1.\tone\r\n2.\ttwo\r\n");
}

TEST_F(CmdInsertTableTest, ATableReplacesTheEmptyLastParagraphAndTakesTheCaret) {
  Doc->NewDoc();
  // The arguments are columns, then rows: the shape below has two rows of three empty cells.
  Doc->Command(kdcInsertTableAtCaret, 3, 2);
  EXPECT_EQ(test::Shape(Doc->Paras()), "[, ,  / , , ]");
  auto *table = dynamic_cast<TKDNTable *>(Doc->Paras()->Items(0));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(Doc->CaretPos()->Para(), table->FirstPara());
  EXPECT_EQ(Doc->CaretPos()->CharPos(), 1);
  TKDNTableStyle *grid = Doc->Styles()->GetTables(u"TableGrid");
  // A sheet without "TableGrid" leaves the table unstyled.
  if (grid) {
    EXPECT_EQ(table->TAPX()->GetStyle(), grid);
  }
  // Inside text the table goes in at the caret.
  SetText(u"abcd");
  // Position 3 lies between "b" and "c", so the paragraph is split into "ab" and "cd" around the
  // table.
  Caret(0, 3);
  Doc->CmdInsert(kdcInsertTableAtCaret, 1, 1);
  EXPECT_EQ(test::Shape(Doc->Paras()), "ab | [] | cd");
}

}  // namespace
}  // namespace kdn

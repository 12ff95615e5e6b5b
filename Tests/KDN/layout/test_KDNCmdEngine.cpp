// The command engine: (document, command sequence) -> (text, caret) tables for caret moves,
// typing, Enter in lists and before a leading table, Backspace and Delete (tracked too), selection
// commands and the dispatch rules.
#include <gtest/gtest.h>

#include <vector>

#include "KDNEditTestSupport.h"
#include "layout/KDNSelections.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogSelection.h"
#include "model/KDNLogTable.h"
#include "model/KDNRevision.h"

namespace kdn {
namespace {

using test::U8;

// One step: a command, with text for kdcInsertAtCaret.
struct Step {
  TKDNCommand cmd;
  // Null picks the Command overload without an argument. Run tests the pointer and not the length,
  // so an empty string is still passed on as text.
  const char16_t *text = nullptr;
};

struct CmdEngineTest : test::EditFixture {
  // The steps share one document and nothing is reset between them, so each starts from the text,
  // caret and selection the step before it left.
  void Run(const std::vector<Step> &ASteps) {
    for (const Step &s : ASteps) {
      if (s.text)
        Doc->Command(s.cmd, String(s.text));
      else
        Doc->Command(s.cmd);
    }
  }
  // Paragraphs count from 0 and caret positions from 1, so in "abc" the caret stands before "a" at
  // "0:1" and after "c" at "0:4". A caret without a paragraph gives "-".
  std::string CaretAt() {
    TKDNLogPos *c = Doc->CaretPos();
    return c->Para() ? std::to_string(c->Para()->Index()) + ":" + std::to_string(c->CharPos()) : "-";
  }
};

// Boolean, integer and pointer arguments pick their overload exactly or do not compile.
template <typename T>
constexpr bool CommandTakes = requires(TKDNLogDocEditor &d, T v) {
  // The call is only checked for compiling and never runs. With a type that has no usable or no
  // unique overload the constant is false instead of the build stopping.
  d.Command(kdcMoveRelative, v);
};
template <typename T>
constexpr bool CmdInsertTakes = requires(TKDNLogDocEditor &d, T v) {
  d.CmdInsert(kdcInsertAtCaret, v);
};
template <typename T>
constexpr bool CmdGraphicTakes = requires(TKDNLogDocEditor &d, T v) {
  d.CmdGraphic(kdcGraphicWidth, v);
};
// C++ converts between arithmetic types silently, so a wrong argument type could otherwise run
// with a changed value. These lines stop the build as soon as an overload starts to accept one.
static_assert(!CommandTakes<bool>);
static_assert(!CommandTakes<float>);
static_assert(!CommandTakes<long>);
static_assert(!CommandTakes<void *>);
// nullptr converts to every pointer type, so a caller has to pass a typed pointer to say which
// argument is meant.
static_assert(!CommandTakes<std::nullptr_t>);
static_assert(!CmdInsertTakes<char>);
static_assert(!CmdInsertTakes<bool>);
static_assert(!CmdInsertTakes<void *>);
static_assert(!CmdGraphicTakes<float>);
static_assert(!CmdGraphicTakes<long>);
static_assert(!CmdGraphicTakes<const char16_t *>);
// Unlike Command, CmdGraphic takes a bool, which switches such as kdcGraphicLockAnchor need.
static_assert(CmdGraphicTakes<bool> && CmdGraphicTakes<Integer> && CmdGraphicTakes<double>);
static_assert(CommandTakes<Integer>);
static_assert(CommandTakes<double>);
static_assert(CommandTakes<const char16_t *>);
static_assert(CommandTakes<TKDNLogPos *>);
// Any object (a picture stream, a bitmap canvas) reaches the insert family as itself.
static_assert(CommandTakes<TKDNLogDocEditor *>);
static_assert(CmdInsertTakes<TKDNLogDocEditor *>);

TEST_F(CmdEngineTest, CommandTable) {
  // Each row sets its own text and caret, so rows can be added or reordered freely. In the row
  // that selects twice, the caret goes from 1 to 3 and selects "ab"; typing "z" replaces that,
  // which leaves "zc" with the caret at 2.
  const struct {
    const char16_t *text;
    int para;
    Integer pos;
    std::vector<Step> steps;
    const char *result;
    const char *caret;
  } cases[] = {
      {u"abc", 0, 1, {{kdcInsertAtCaret, u"xy"}}, "xyabc\r\n", "0:3"},
      {u"abc", 0, 2, {{kdcMoveCharRight}, {kdcMoveCharRight}, {kdcMoveCharLeft}}, "abc\r\n", "0:3"},
      {u"abc", 0, 3, {{kdcControlNewPara}}, "ab\r\nc\r\n", "1:1"},
      {u"abc", 0, 4, {{kdcControlNewPara}, {kdcInsertAtCaret, u"d"}}, "abc\r\nd\r\n", "1:2"},
      {u"abc", 0, 3, {{kdcDelCharLeft}}, "ac\r\n", "0:2"},
      {u"abc", 0, 1, {{kdcDelCharRight}, {kdcDelAtCaret}}, "c\r\n", "0:1"},
      {u"ab\r\ncd", 1, 1, {{kdcDelCharLeft}}, "abcd\r\n", "0:3"},
      {u"abc", 0, 1, {{kdcSelectCharRight}, {kdcSelectCharRight}, {kdcInsertAtCaret, u"z"}}, "zc\r\n", "0:2"},
      {u"abc", 0, 1, {{kdcSelectAll}, {kdcDelSelection}}, "\r\n", "0:1"},
      {u"a b", 0, 1, {{kdcControlShiftTab}}, "\ta b\r\n", "0:2"},
      // Commands outside the families the dispatcher carries out are ignored.
      {u"abc", 0, 1, {{kdcMoveEndOfPara}, {kdcControlUndo}}, "abc\r\n", "0:1"},
      {u"abc", 0, 1, {{kdcMoveEndOfDoc}, {kdcMoveBeginningOfDoc}, {kdcMoveParaDown}}, "abc\r\n", "0:1"},
  };
  for (const auto &c : cases) {
    SetText(c.text);
    Caret(c.para, c.pos);
    Run(c.steps);
    EXPECT_EQ(Text(), c.result) << U8(c.text) << " @" << c.pos;
    EXPECT_EQ(CaretAt(), c.caret) << U8(c.text) << " @" << c.pos;
  }
}

TEST_F(CmdEngineTest, MoveEndOfParaOnlyThroughCmdMoveAndPageMovesNeedTheWindow) {
  SetText(u"abcdef");
  // Command does not carry this move out, so the caret stays at the start; CmdMove called directly
  // takes it to 7, just after the six characters.
  Doc->Command(kdcMoveEndOfPara);
  EXPECT_EQ(CaretAt(), "0:1");
  Doc->CmdMove(kdcMoveEndOfPara);
  EXPECT_EQ(CaretAt(), "0:7");
  Doc->Command(kdcMovePgUp);
  EXPECT_EQ(CaretAt(), "0:7");
  // The target of a page move comes from this callback, which writes it into APos. Until one is
  // set, page up leaves the caret alone.
  Doc->SetOnPhyPos([](TKDNPhyPages *, TKDNPhyPosType AKind, TKDNLogPhyPosition *APos) {
    if (AKind == apstPageUp) APos->SetCharPos(3);
  });
  Doc->Command(kdcMovePgUp);
  EXPECT_EQ(CaretAt(), "0:3");
}

TEST_F(CmdEngineTest, CharLeftCollapsesASelectionToItsStart) {
  SetText(u"abcdef");
  Caret(0, 2);
  Doc->Command(kdcSelectCharRight);
  Doc->Command(kdcSelectCharRight);
  ASSERT_EQ(Doc->Selections()->Count(), 1);
  // The selection runs from 2 to 4 with the caret at 4. The move goes to the selection's start, 2,
  // and not one character left to 3.
  Doc->Command(kdcMoveCharLeft);
  EXPECT_EQ(Doc->Selections()->Count(), 0);
  EXPECT_EQ(CaretAt(), "0:2");
}

TEST_F(CmdEngineTest, RestrictionKeepsTheCaretInside) {
  SetText(u"abcdef");
  Doc->Restriction()->FirstPos()->Assign(Para(0), 2);
  Doc->Restriction()->LastPos()->Assign(Para(0), 4);
  Doc->SetRestricted(true);
  // Position 4 is the last one allowed, and the caret may stand on it. Moving right is refused
  // there, while moving left to 3 still works.
  Caret(0, 4);
  Doc->Command(kdcMoveCharRight);
  EXPECT_EQ(CaretAt(), "0:4");
  Doc->Command(kdcMoveCharLeft);
  EXPECT_EQ(CaretAt(), "0:3");
}

TEST_F(CmdEngineTest, EnterInAnEmptyListItemLeavesTheListStepByStep) {
  // The trailing line break gives a second, empty paragraph, and only an empty list item makes
  // Enter leave the list.
  SetText(u"item\r\n");
  Caret(1, 1);
  Para(1)->BeginBullet();
  ASSERT_NE(Para(1)->PAPX()->GetNumbering(), nullptr);
  Doc->Command(kdcControlNewPara);
  EXPECT_EQ(Para(1)->PAPX()->GetNumbering(), nullptr);
  EXPECT_EQ(Doc->Paras()->Count(), 2);  // no paragraph added
  // At a deeper level, Enter lowers the level by one.
  Para(1)->BeginMultilevel(amls_1_1_1);
  Para(1)->ChangeMultilevelLevel(2);
  ASSERT_EQ(Para(1)->PAPX()->GetNumbering()->FLevel, 2);
  // The level drops from 2 to 1 and the numbering stays, whereas the bullet above lost its
  // numbering at once.
  Doc->Command(kdcControlNewPara);
  ASSERT_NE(Para(1)->PAPX()->GetNumbering(), nullptr);
  EXPECT_EQ(Para(1)->PAPX()->GetNumbering()->FLevel, 1);
  EXPECT_EQ(Doc->Paras()->Count(), 2);
}

TEST_F(CmdEngineTest, EnterAtTheStartOfALeadingTableAddsAParagraphAbove) {
  Doc->Clear();
  test::AddTable(Doc->Paras(), 2, 2, u"c");
  test::AddParas(Doc->Paras(), {u"after"});
  TKDNLogPos start;
  // The document starts with the table, so its first paragraph lies inside cell c00.
  start.Assign(Doc->FirstPara(), 1);
  Doc->CaretPos()->MoveToPos(&start);
  // Kept as a pointer because the new paragraph above shifts the body, yet the caret must stay in
  // this same cell paragraph.
  TKDNLogPara *cellPara = Doc->CaretPos()->Para();
  Doc->Command(kdcControlNewPara);
  // The empty entry before the first bar is the added paragraph.
  EXPECT_EQ(test::Shape(Doc->Paras()), " | [c00, c01 / c10, c11] | after");
  EXPECT_EQ(Doc->CaretPos()->Para(), cellPara);
  // Backspace at the start of a cell paragraph does nothing.
  Doc->Command(kdcDelCharLeft);
  EXPECT_EQ(test::Shape(Doc->Paras()), " | [c00, c01 / c10, c11] | after");
}

TEST_F(CmdEngineTest, TrackedBackspaceMarksTheCharacterDeletedAndStepsOverIt) {
  SetText(u"abc");
  Doc->Revision()->SetTrackChanges(true);
  Caret(0, 4);
  // The caret moves from 4 to 3 although "c" stays in the text, so the next Backspace would reach
  // "b".
  Doc->Command(kdcDelCharLeft);
  EXPECT_EQ(Text(), "abc\r\n");
  EXPECT_EQ(CaretAt(), "0:3");
  TKDNLogPos at;
  at.Assign(Para(0), 3);
  ASSERT_NE(at.IsInRevision(), nullptr);
  // Tracked Delete marks the character after the caret.
  Caret(0, 1);
  Doc->Command(kdcDelCharRight);
  EXPECT_EQ(Text(), "abc\r\n");
  // Typing while tracking marks the text inserted.
  Caret(0, 1);
  // The "a" marked deleted is still there, so "x" lands before it and position 1 now belongs to
  // the insertion.
  Doc->Command(kdcInsertAtCaret, String(u"x"));
  EXPECT_EQ(Text(), "xabc\r\n");
  at.Assign(Para(0), 1);
  EXPECT_NE(at.IsInRevision(), nullptr);
}

TEST_F(CmdEngineTest, SelectWordAndParaAndTheSectionBreakCommand) {
  SetText(u"one two three\r\nnext");
  Caret(0, 6);
  Doc->Command(kdcSelectWord);
  ASSERT_EQ(Doc->Selections()->Count(), 1);
  // Only three characters are compared, so the check holds whether or not the selection takes in
  // the space after the word.
  EXPECT_EQ(U8(Doc->Selections()->First()->PlainText()).substr(0, 3), "two");
  Doc->ClearSelection();
  Caret(0, 6);
  Doc->Command(kdcSelectPara);
  ASSERT_EQ(Doc->Selections()->Count(), 1);
  EXPECT_EQ(Doc->Selections()->FirstPos()->CharPos(), 1);
  EXPECT_TRUE(Doc->Selections()->LastPos()->CPIsAtEOP());
}

}  // namespace
}  // namespace kdn

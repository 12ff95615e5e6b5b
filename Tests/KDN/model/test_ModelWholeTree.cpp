// Whole-tree cases the unit tests leave out: the file text of nested tables, the numbering that
// appended paragraphs take from the list's automatic-numbering state, and pasting and deleting
// across paragraphs inside a cell of a nested table, with and without a tracked revision.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "TreeTestDoc.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPos.h"

using namespace kdn;
using namespace kdn::test;

namespace {

// Character positions count from 1, so in "C00" position 1 stands before the C and 4 stands after
// the last character, on the paragraph mark.
TKDNLogPos At(TKDNLogParas *AParas, int AIndex, Integer ACharPos) {
  TKDNLogPos pos;
  pos.Assign(AParas->GetParas(AIndex), ACharPos);
  return pos;
}

// The paragraph list of cell (0, 0) of the innermost table of AddNestedTable3.
TKDNLogParas *InnermostCell(TKDNTable *AOuter) {
  // Index 1 is used at both levels because each outer cell holds its own text paragraph at index 0
  // (A00, then B00) and the nested table right after it.
  TKDNTable *b = AOuter->GetRows(0)->GetCells(0)->Paras()->GetTables(1);
  TKDNTable *c = b->GetRows(0)->GetCells(0)->Paras()->GetTables(1);
  return c->GetRows(0)->GetCells(0)->Paras();
}

// An insert or delete in the middle of a list shifts the items behind it, so each item's stored
// index has to be renumbered to match its place. AWhat names the failing case.
void ExpectIndexesInOrder(TKDNLogParas *AParas, const char *AWhat) {
  for (int i = 0; i < AParas->Count(); ++i) EXPECT_EQ(AParas->GetItems(i)->Index(), i) << AWhat;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// File text: every paragraph ends in CR LF whatever its pilcrow flag; a table row starts with
// CR LF and each cell with a TAB, at every depth.
// ---------------------------------------------------------------------------------------------

TEST(ModelWholeTree, FileTextOfTablesAtEveryDepth) {
  // The strings are built from the inside out. None of them includes the CR LF that closes a table
  // after its last row: the enclosing string supplies it for c and b, and the expected texts of
  // the cases add it for a.
  const String c = u"\r\n\tC00\r\n\tC01\r\n\r\n\tC10\r\n\tC11\r\n";
  const String b = u"\r\n\tB00\r\n" + c + u"\r\n\tB01\r\n\r\n\tB10\r\n\tB11\r\n";
  const String a = u"\r\n\tA00\r\n" + b + u"\r\n\tA01\r\n\r\n\tA10\r\n\tA11\r\n";
  struct Case {
    const char *what;
    std::function<void(TreeTestDoc &)> build;
    String expected;
  } cases[] = {
      {"pilcrow flags change nothing",
       [](TreeTestDoc &d) {
         AddParas(&d.Body, {u"a", u"b"})->SetPilcrow(true);
         d.Body.GetParas(0)->SetPilcrow(true);
       },
       u"a\r\nb\r\n"},
      {"an empty paragraph", [](TreeTestDoc &d) { AddParas(&d.Body, {u""}); }, u"\r\n"},
      {"a table first", [](TreeTestDoc &d) { AddTable(&d.Body, 1, 1); }, u"\r\n\t00\r\n\r\n"},
      {"paragraphs around a table",
       [](TreeTestDoc &d) {
         // Traced: "x" and its CR LF; for each of the two rows a CR LF, a TAB, the cell text and
         // the paragraph's CR LF; one more CR LF to close the table; then "y" and its CR LF.
         AddParas(&d.Body, {u"x"});
         AddTable(&d.Body, 2, 1);
         AddParas(&d.Body, {u"y"});
       },
       u"x\r\n\r\n\t00\r\n\r\n\t10\r\n\r\ny\r\n"},
      {"three nested levels", [](TreeTestDoc &d) { AddNestedTable3(&d.Body); }, a + u"\r\n"},
      // The break ends a line of the file as the paragraph end does.
      {"a line break in a cell of the innermost table",
       [](TreeTestDoc &d) { InnermostCell(AddNestedTable3(&d.Body))->GetParas(0)->AppendBreak(acrbtLineBreak); },
       String(a).insert(a.find(u"C00") + 3, u"\r\n") + u"\r\n"},
  };
  for (const Case &k : cases) {
    TreeTestDoc d;
    k.build(d);
    EXPECT_EQ(U8(d.Body.GetFileText()), U8(k.expected)) << k.what;
  }
}

// ---------------------------------------------------------------------------------------------
// Automatic numbering of appended paragraphs
// ---------------------------------------------------------------------------------------------

TEST(ModelWholeTree, AppendedParagraphsFollowAutomaticNumbering) {
  // Prev is the state of the paragraph already in the body; Want is what the appended one must
  // get: no numbering, a level of the previous paragraph's list, or a level of a list in the
  // requested style.
  enum Prev { kPlain, kNumbered };
  enum Want { kNone, kSameListLevel, kNewList };
  struct Case {
    const char *what;
    TKDNNumberingStyleType autoNumbering;
    Prev prev;
    Integer numberingLevel;
    Want want;
    int32_t wantLevel;
    bool wantListStyle;
  } cases[] = {
      {"off after a plain paragraph", anstNone, kPlain, 0, kNone, 0, false},
      {"off after a numbered paragraph ends the list", anstNone, kNumbered, 0, kNone, 0, false},
      {"bullets start a bullet list", anstBullet, kPlain, 0, kNewList, 0, true},
      {"decimal starts a multilevel list", anstDecimal, kPlain, 0, kNewList, 0, true},
      {"roman starts a multilevel list", anstLowerRoman, kPlain, 0, kNewList, 0, true},
      {"numbered paragraph before: same list, level 0", anstDecimal, kNumbered, 0, kSameListLevel, 0, true},
      {"numbered paragraph before: same list, level 2", anstDecimal, kNumbered, 2, kSameListLevel, 2, true},
      {"a level beyond the last is the last", anstBullet, kNumbered, 12, kSameListLevel, 8, true},
  };
  for (const Case &k : cases) {
    TreeTestDoc d;
    // The style has to exist before the append, and the appended paragraph must refer to this very
    // object, since the check below compares pointers.
    TKDNParaStyle *listStyle = d.Model.Styles.AddPara(u"ListParagraph", u"List Paragraph");
    TKDNLogPara *prev = AddParas(&d.Body, {u"first"});
    // Indents other than zero give the later check its force: when numbering is off after a list,
    // the new paragraph must end up with 0 and not with 36 and 18.
    prev->AddPAPX()->SetIndentLeft(36);
    prev->AddPAPX()->SetIndentHanging(18);
    TKDNNumbering *prevLevel = nullptr;
    if (k.prev == kNumbered) {
      // Kept for two checks: the new paragraph must share this level's list, and the previous
      // paragraph must still hold this same object afterwards. It stays null in the plain cases.
      prev->BeginMultilevel(amls_1_a_i);
      prevLevel = prev->PAPX()->GetNumbering();
      ASSERT_NE(prevLevel, nullptr) << k.what;
    }
    // Both settings belong to the list, not to a paragraph, and must be in place before
    // AppendPara, which reads them.
    d.Body.SetAutoNumbering(k.autoNumbering);
    d.Body.SetNumberingLevel(k.numberingLevel);

    TKDNLogPara *p = d.Body.AppendPara();
    // A paragraph may have no properties of its own, which counts as having no numbering.
    TKDNNumbering *level = p->PAPX() ? p->PAPX()->GetNumbering() : nullptr;
    switch (k.want) {
      case kNone:
        EXPECT_EQ(level, nullptr) << k.what;
        break;
      case kSameListLevel:
        ASSERT_NE(level, nullptr) << k.what;
        EXPECT_EQ(level->FNumList, prevLevel->FNumList) << k.what;
        // Levels run from 0 to 8, so a requested 12 must come out as 8.
        EXPECT_EQ(level->FLevel, k.wantLevel) << k.what;
        break;
      case kNewList:
        ASSERT_NE(level, nullptr) << k.what;
        EXPECT_EQ(level->FLevel, k.wantLevel) << k.what;
        EXPECT_EQ(level->FStyle, k.autoNumbering) << k.what;
        break;
    }
    TKDNParaStyle *style = p->PAPX() ? p->PAPX()->GetStyle() : nullptr;
    EXPECT_EQ(style, k.wantListStyle ? listStyle : nullptr) << k.what;
    if (k.autoNumbering == anstNone && k.prev == kNumbered) {
      // Leaving a list also drops the list indents the paragraph inherited.
      EXPECT_EQ(p->PAPX()->GetIndentLeft(), 0) << k.what;
      EXPECT_EQ(p->PAPX()->GetIndentHanging(), 0) << k.what;
    }
    // The paragraph before is never touched.
    EXPECT_EQ(prev->PAPX()->GetNumbering(), prevLevel) << k.what;
  }
}

// ---------------------------------------------------------------------------------------------
// Editing inside a cell of the innermost of three nested tables
// ---------------------------------------------------------------------------------------------

TEST(ModelWholeTree, PasteIntoACellOfANestedTable) {
  struct Case {
    const char *what;
    // The insert position within "C00", the cell's only paragraph.
    Integer cp;
    std::function<void(TreeTestDoc &)> clip;
    const char *cellShape;
  } cases[] = {
      {"marked then unmarked", 2,
       [](TreeTestDoc &c) {
         // A marked paragraph brings its paragraph mark along and splits the target; an unmarked
         // last one joins the text behind the position. At position 2, "C" takes "XY" and ends
         // there, and "Z" runs on into "00".
         AddParas(&c.Body, {u"XY", u"Z"});
         c.Body.GetParas(0)->SetPilcrow(true);
       },
       "CXY | Z00"},
      {"one unmarked paragraph", 3, [](TreeTestDoc &c) { AddParas(&c.Body, {u"XY"}); }, "C0XY0"},
      {"marked at position 1", 1, [](TreeTestDoc &c) { AddParas(&c.Body, {u"XY"})->SetPilcrow(true); }, "XY | C00"},
      {"marked at the end", 4, [](TreeTestDoc &c) { AddParas(&c.Body, {u"XY"})->SetPilcrow(true); }, "C00XY | "},
      {"a table between", 2,
       [](TreeTestDoc &c) {
         // The table cannot join any text, so it stands as an item of its own between the two
         // halves: "CXY", the table, "Z00".
         AddParas(&c.Body, {u"XY"})->SetPilcrow(true);
         AddTable(&c.Body, 1, 1);
         AddParas(&c.Body, {u"Z"});
       },
       "CXY | [00] | Z00"},
  };
  for (const Case &k : cases) {
    TreeTestDoc d, clip;
    TKDNTable *outer = AddNestedTable3(&d.Body);
    TKDNLogParas *cell = InnermostCell(outer);
    k.clip(clip);
    TKDNLogPos pos = At(cell, 0, k.cp);
    cell->Insert(&pos, &clip.Body);
    EXPECT_EQ(Shape(cell), k.cellShape) << k.what;
    ExpectIndexesInOrder(cell, k.what);
    // Nothing leaks out of the cell.
    EXPECT_EQ(d.Body.Count(), 1) << k.what;
    // The opposite corner of the outermost table stands in for the content outside the cell.
    EXPECT_EQ(outer->GetRows(1)->GetCells(1)->Paras()->GetParas(0)->GetText(), u"A11") << k.what;
  }
}

// The range runs from the first position up to, but not including, the second. From position 2 of
// "C00" to position 2 of "ghi", "C" and "hi" remain and join as "Chi"; from position 4 of "def" to
// position 1 of "ghi", only the paragraph mark goes.
TEST(ModelWholeTree, DeleteAcrossParagraphsOfANestedCell) {
  struct Case {
    const char *what;
    int i1;
    Integer cp1;
    int i2;
    Integer cp2;
    bool tracked;
    const char *cellShape;
    int markedParas;  // paragraphs whose every run carries the revision
  } cases[] = {
      {"middle to middle joins", 0, 2, 2, 2, false, "Chi", 0},
      {"the paragraph mark only", 1, 4, 2, 1, false, "C00 | defghi", 0},
      {"start of one into the next", 1, 1, 2, 1, false, "C00 | ghi", 0},
      {"tracked: nothing joins, the middle is marked", 0, 2, 2, 2, true, "C00 | def | ghi", 1},
      {"tracked over one whole paragraph", 1, 1, 2, 1, true, "C00 | def | ghi", 1},
  };
  for (const Case &k : cases) {
    TreeTestDoc d;
    TKDNTable *outer = AddNestedTable3(&d.Body);
    TKDNLogParas *cell = InnermostCell(outer);
    // The cell now holds "C00", "def" and "ghi" at indexes 0 to 2, which the case table refers to.
    AddParas(cell, {u"def", u"ghi"});
    TKDNRevisionData rev;
    rev.FId = 3;
    rev.FRevType = artDelete;
    TKDNLogPos p1 = At(cell, k.i1, k.cp1), p2 = At(cell, k.i2, k.cp2);
    // With null the text is removed and the paragraphs join; with a revision the text stays and
    // its runs are marked instead.
    cell->DeleteText(&p1, &p2, k.tracked ? &rev : nullptr);
    EXPECT_EQ(Shape(cell), k.cellShape) << k.what;
    ExpectIndexesInOrder(cell, k.what);
    int marked = 0;
    for (int i = 0; i < cell->Count(); ++i) {
      TKDNLogPara *p = cell->GetParas(i);
      // Even a paragraph at the edge of the deletion must keep at least one run.
      EXPECT_GE(p->Count(), 1) << k.what;
      bool all = p->Count() > 0;
      // A paragraph counts only if all its runs are marked. In the tracked middle-to-middle case
      // "C" and "hi" stay unmarked, so the first and last paragraphs drop out and only "def"
      // counts.
      for (int r = 0; r < p->Count(); ++r) all = all && p->GetItems(r)->Revision() != nullptr;
      if (all) ++marked;
    }
    EXPECT_EQ(marked, k.markedParas) << k.what;
    // The tables around the cell keep their shape.
    EXPECT_EQ(d.Body.Count(), 1) << k.what;
    // The two items are the A00 paragraph and the table nested behind it.
    EXPECT_EQ(outer->GetRows(0)->GetCells(0)->Paras()->Count(), 2) << k.what;
  }
}

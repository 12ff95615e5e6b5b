// The paragraph list: items and navigation across tables, whole-list text, building, splitting,
// merging, deleting across paragraphs, pasting lists, page breaks, section records and validation.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "TreeTestDoc.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPos.h"
#include "rtl/Exception.h"
#include "rtl/StringList.h"

using namespace kdn;
using namespace kdn::test;

namespace {

// Drives a paragraph list through its operations and compares the outcome with compact text
// shapes. Many tests loop over a table of cases and build a fresh TreeTestDoc for each, so that no
// state carries over; they run one operation and compare Shape, which parts items with " | " and
// puts a table's cells in brackets. Range operations take TKDNLogPos values, made here from a
// paragraph index and a caret position counted from 1. A position refers to a live paragraph, so
// it is made after the document is built.
TKDNLogPos At(TKDNLogParas &AParas, int AIndex, Integer ACharPos) {
  TKDNLogPos pos;
  pos.Assign(AParas.GetParas(AIndex), ACharPos);
  return pos;
}

// Builds a body from a compact description: each piece a paragraph text, "T" a 1 x 2 table.
void Build(TreeTestDoc &ADoc, std::initializer_list<String> APieces) {
  // Each piece becomes one item, so its place in the list is also its index in Body: in {"a", "T",
  // "b"} the table is item 1 and "b" is item 2. Tests rely on this when they call At or GetTables.
  for (const String &piece : APieces) {
    if (piece == u"T")
      AddTable(&ADoc.Body, 1, 2);
    else
      AddParas(&ADoc.Body, {piece});
  }
}

// A paragraph without runs gives false, so a check with this helper cannot pass just because there
// was nothing to look at.
bool AllRunsHaveRevision(TKDNLogPara *APara) {
  for (int i = 0; i < APara->Count(); ++i)
    if (!APara->GetItems(i)->Revision()) return false;
  return APara->Count() > 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Items and navigation
// ---------------------------------------------------------------------------------------------

TEST(KDNLogParas, ItemsAreTypedOnAccess) {
  TreeTestDoc d;
  AddParas(&d.Body, {u"a"});
  AddTable(&d.Body, 1, 1);
  EXPECT_EQ(d.Body.GetParas(0), d.Body.GetItems(0));
  EXPECT_EQ(static_cast<TKDNLogParaItem *>(d.Body.GetTables(1)), d.Body.GetItems(1));
  // An index counts items of both kinds together. Asking for the wrong kind throws instead of
  // handing back a wrongly cast pointer, so callers that walk a mixed list must look at Type_
  // first.
  EXPECT_EQ(test::ThrownMessage([&] { d.Body.GetParas(1); }), "Para item is not para");
  EXPECT_EQ(test::ThrownMessage([&] { d.Body.GetTables(0); }), "Para item is not table");
  EXPECT_EQ(d.Body.GetItems(1)->Paras(), &d.Body);
  EXPECT_EQ(d.Body.GetItems(1)->Index(), 1);
}

TEST(KDNLogParas, NavigationDescendsIntoLeadingAndTrailingTables) {
  TreeTestDoc d;
  AddTable(&d.Body, 2, 2, u"X");
  TKDNLogPara *p = AddParas(&d.Body, {u"p"});
  AddTable(&d.Body, 2, 2, u"Y");
  // A missing neighbour becomes "nil", so that null results can stand in the same table as
  // paragraph texts.
  auto text = [](TKDNLogPara *APara) { return APara ? ParaText(APara) : std::string("nil"); };
  // The body is table X, paragraph p, table Y at indexes 0 to 2. Digits in a cell's text are its
  // row and column, so "X00" is the first cell and "Y11" the last. Going forward enters a table at
  // its first cell. The calls run while this array is being filled, which works because none of
  // them changes the tree.
  struct Case {
    const char *what;
    TKDNLogPara *got;
    const char *expected;
  } cases[] = {
      {"First", d.Body.First(), "X00"},
      {"Last", d.Body.Last(), "Y11"},
      {"Next of the leading table", d.Body.Next(d.Body.GetItems(0)), "p"},
      {"Next of the paragraph", d.Body.Next(p), "Y00"},
      {"Next of the last item", d.Body.Next(d.Body.GetItems(2)), "nil"},
      // Backwards into a table lands in the last cell of its last row.
      {"Prev of the paragraph after a table", d.Body.Prev(p), "X11"},
      {"Prev of index 0", d.Body.Prev(0), "nil"},
      {"Prev of the trailing table", d.Body.Prev(d.Body.GetItems(2)), "p"},
      {"ParaAtIndex of a table", d.Body.ParaAtIndex(2), "Y00"},
      {"ParaAtIndex of a paragraph", d.Body.ParaAtIndex(1), "p"},
  };
  for (const Case &c : cases) EXPECT_EQ(text(c.got), c.expected) << c.what;
  // The underscore forms return the outermost item itself, here a table, where First and Last go
  // down to a paragraph.
  EXPECT_EQ(d.Body._First(), d.Body.GetItems(0));
  EXPECT_EQ(d.Body._Last(), d.Body.GetItems(2));
}

TEST(KDNLogParas, EmptyListHasNoParagraphsAndClearedScratchPositions) {
  TreeTestDoc d;
  EXPECT_TRUE(d.Body.Empty());
  EXPECT_EQ(d.Body.First(), nullptr);
  EXPECT_EQ(d.Body.Last(), nullptr);
  EXPECT_EQ(d.Body._First(), nullptr);
  // The pointer is usable even for an empty list; it is the position behind it that is unassigned.
  // Callers have to test Assigned before using the paragraph.
  EXPECT_FALSE(d.Body.GetFirstPos()->Assigned());
  EXPECT_FALSE(d.Body.GetLastPos()->Assigned());
}

TEST(KDNLogParas, ScratchPositionsSpanTheList) {
  TreeTestDoc d;
  AddParas(&d.Body, {u"ab", u"cde"});
  TKDNLogPos *first = d.Body.GetFirstPos();
  EXPECT_EQ(first->Para(), d.Body.GetParas(0));
  EXPECT_EQ(first->CharPos(), 1);
  TKDNLogPos *last = d.Body.GetLastPos();
  EXPECT_EQ(last->Para(), d.Body.GetParas(1));
  // "cde" has three characters, so the caret after the last one is 4.
  EXPECT_EQ(last->CharPos(), 4);
}

TEST(KDNLogParas, LevelAndRootAreComputedByClimbing) {
  TreeTestDoc d;
  // Table B sits in the first cell of A, and table C in the first cell of B. Level counts the
  // cells around a list, so the body is 0 and a cell of C is 3, while RootParas leads from each of
  // them back to the body.
  TKDNTable *a = AddNestedTable3(&d.Body);
  TKDNLogParas *aParas = a->GetRows(0)->GetCells(0)->Paras();
  TKDNTable *b = aParas->GetTables(1);
  TKDNLogParas *bParas = b->GetRows(0)->GetCells(0)->Paras();
  TKDNLogParas *cParas = bParas->GetTables(1)->GetRows(1)->GetCells(1)->Paras();
  struct Case {
    TKDNLogParas *paras;
    Integer level;
  } cases[] = {{&d.Body, 0}, {aParas, 1}, {a->GetRows(1)->GetCells(1)->Paras(), 1}, {bParas, 2}, {cParas, 3}};
  for (const Case &c : cases) {
    EXPECT_EQ(c.paras->Level(), c.level);
    EXPECT_EQ(c.paras->RootParas(), &d.Body);
  }
  EXPECT_EQ(aParas->Cell(), a->GetRows(0)->GetCells(0));
  EXPECT_EQ(d.Body.Cell(), nullptr);
}

TEST(KDNLogParas, TextLengthAndHasText) {
  // The length adds up characters only: "ab", "" and "cde" give 2 + 0 + 3 = 5, with nothing for
  // the paragraph ends.
  struct Case {
    std::initializer_list<String> pieces;
    Integer length;
    bool hasText;
  } cases[] = {
      {{u"ab", u"", u"cde"}, 5, true},
      {{u"", u""}, 0, false},
      {{u"", u"T"}, 0, true},  // a table counts as text, but not in the length
  };
  for (const Case &c : cases) {
    TreeTestDoc d;
    Build(d, c.pieces);
    EXPECT_EQ(d.Body.TextLength(), c.length);
    EXPECT_EQ(d.Body.HasText(), c.hasText);
  }
}

// ---------------------------------------------------------------------------------------------
// Building
// ---------------------------------------------------------------------------------------------

TEST(KDNLogParas, AddTableChecksItsDimensions) {
  // Columns come before rows. The cases pin the limits: 63 columns pass and 64 do not, zero is
  // refused for both, and so are 32768 rows. A refused call returns null and must leave the list
  // as it was.
  struct Case {
    Integer cols, rows;
    bool made;
  } cases[] = {{64, 1, false}, {63, 1, true}, {0, 1, false}, {1, 0, false}, {1, 32768, false}, {2, 3, true}};
  for (const Case &c : cases) {
    TreeTestDoc d;
    TKDNTable *t = d.Body.AddTable(c.cols, c.rows);
    ASSERT_EQ(t != nullptr, c.made) << c.cols << " x " << c.rows;
    EXPECT_EQ(d.Body.Count(), c.made ? 1 : 0);
    if (!t) continue;
    EXPECT_EQ(t->Count(), c.rows);
    for (int r = 0; r < t->Count(); ++r) EXPECT_EQ(t->GetRows(r)->Count(), c.cols);
  }
}

TEST(KDNLogParas, AddTableWiresThePercentWidthCallback) {
  TreeTestDoc d;
  // The callback is set before the table is made, since AddTable hands it on at that moment. The
  // odd width of 321 shows that the value really comes from this list.
  d.Body.SetOnParentWidth([] { return 321.0; });
  TKDNTable *t = d.Body.AddTable();
  ASSERT_TRUE(t->OnParentWidth());
  EXPECT_EQ(t->OnParentWidth()(), 321.0);
}

TEST(KDNLogParas, AppendParaCleansTextAndInsertKeepsIndexes) {
  TreeTestDoc d;
  // The literal is cut in two because "b" is a hex digit: written together, \x07b would be read as
  // one character. The control character and the trailing CR must both be gone from the stored
  // text.
  d.Body.AppendPara(
      u"a\x07"
      u"b\r");
  d.Body.AppendPara(u"d");
  // The new paragraph goes in front of "d", whose stored index has to move from 1 to 2.
  d.Body.Insert(1)->SetPlainText(u"c");
  EXPECT_EQ(Shape(&d.Body), "ab | c | d");
  for (int i = 0; i < d.Body.Count(); ++i) EXPECT_EQ(d.Body.GetItems(i)->Index(), i);
}

TEST(KDNLogParas, NewParagraphsInheritThePendingParagraphFormat) {
  TreeTestDoc d;
  // The pending format lives on the shared root and is picked up when a paragraph is made, so it
  // is set before AppendPara.
  d.Model.Root.FTempPAPX->SetSpaceAfter(12);
  TKDNLogPara *p = d.Body.AppendPara();
  EXPECT_EQ(p->PAPX()->GetSpaceAfter(), 12);
}

TEST(KDNLogParas, CopiesKeepTablesInOrder) {
  TreeTestDoc src;
  AddParas(&src.Body, {u"x"});
  AddNestedTable3(&src.Body);
  AddParas(&src.Body, {u"y"});
  // Taken before any copying, this serves both as the expected text of the copies and, at the end,
  // as proof that the source did not change.
  const std::string copied = Shape(&src.Body);

  {
    TreeTestDoc d;
    AddParas(&d.Body, {u"a", u"b"});
    // Three source items go in between "a" and "b", so "b" has to be renumbered from 1 to 4.
    d.Body.Insert(1, &src.Body);
    EXPECT_EQ(Shape(&d.Body), "a | " + copied + " | b");
    for (int i = 0; i < d.Body.Count(); ++i) EXPECT_EQ(d.Body.GetItems(i)->Index(), i);
  }
  {
    TreeTestDoc d;
    AddParas(&d.Body, {u"a"});
    d.Body.Append(&src.Body);
    EXPECT_EQ(Shape(&d.Body), "a | " + copied);
  }
  {
    TreeTestDoc d;
    AddParas(&d.Body, {u"gone"});
    // Assign replaces the content, where Insert and Append add to it; "gone" must not survive.
    d.Body.Assign(&src.Body, true);
    EXPECT_EQ(Shape(&d.Body), copied);
    // The copy is deep: the source can go first.
  }
  EXPECT_EQ(Shape(&src.Body), copied);
}

TEST(KDNLogParas, SnatchParasMovesItemsAndLeavesAnEmptyParagraph) {
  TreeTestDoc src, d;
  AddParas(&src.Body, {u"x"});
  AddTable(&src.Body, 1, 1);
  AddParas(&d.Body, {u"a"});
  // The items change owner here. Each one carries its index, its list and its iterator, and all
  // three must be set anew: "x" goes from index 0 in the source to index 1 here, and then
  // navigates through the container of this document.
  d.Body.SnatchParas(&src.Body);
  EXPECT_EQ(Shape(&d.Body), "a | x | [00]");
  for (int i = 0; i < d.Body.Count(); ++i) {
    EXPECT_EQ(d.Body.GetItems(i)->Index(), i);
    EXPECT_EQ(d.Body.GetItems(i)->Paras(), &d.Body);
  }
  EXPECT_EQ(d.Body.GetParas(1)->Iterator(), &d.Container);
  EXPECT_EQ(Shape(&src.Body), "");
  // Shape gives an empty string for a list holding one empty paragraph, so the counts are what
  // show that the source still has a paragraph with a run.
  ASSERT_EQ(src.Body.Count(), 1);
  EXPECT_EQ(src.Body.GetParas(0)->Count(), 1);
}

TEST(KDNLogParas, StringsRoundTripSkippingTables) {
  TreeTestDoc d;
  TStringList in;
  in.Add(u"one");
  in.Add(u"two");
  d.Body.SetStrings(&in);
  // Added after SetStrings and before GetStrings, so the table can only show up in the output,
  // where it must add no line.
  AddTable(&d.Body, 1, 1);
  TStringList out;
  d.Body.GetStrings(&out);
  ASSERT_EQ(out.Count(), 2);
  EXPECT_EQ(out.Strings(0), u"one");
  EXPECT_EQ(out.Strings(1), u"two");
}

TEST(KDNLogParas, SetEmptyKeepStylesKeepsTheFirstRunsProperties) {
  TreeTestDoc d;
  AddParas(&d.Body, {u"abc", u"def"});
  TKDNLogPara *p = d.Body.GetParas(0);
  // Bold is set on the first run only and the spacing on the first paragraph only, as these are
  // the two places the surviving empty paragraph takes its formatting from.
  p->GetItems(0)->AddCHPX()->SetBold(true);
  p->AddPAPX()->SetSpaceBefore(6);
  d.Body.SetEmptyKeepStyles();
  ASSERT_EQ(d.Body.Count(), 1);
  TKDNLogPara *q = d.Body.GetParas(0);
  ASSERT_EQ(q->Count(), 1);
  EXPECT_EQ(q->GetItems(0)->GetText(), u"");
  ASSERT_NE(q->GetItems(0)->CHPX(), nullptr);
  EXPECT_TRUE(q->GetItems(0)->CHPX()->GetBold());
  EXPECT_EQ(q->PAPX()->GetSpaceBefore(), 6);
}

// ---------------------------------------------------------------------------------------------
// Whole-list text
// ---------------------------------------------------------------------------------------------

TEST(KDNLogParas, PlainText) {
  // CR LF stands between paragraphs, and after the last one only if it has a pilcrow. A line break
  // run also reads as CR LF. Cells are joined by tabs and rows by CR LF, and a nested table
  // follows the paragraph of its cell. That is why C11 is followed by a tab and B01: the end of
  // table C is also the end of cell B00.
  struct Case {
    const char *what;
    std::function<void(TreeTestDoc &)> build;
    String expected;
  } cases[] = {
      {"two paragraphs",
       [](TreeTestDoc &d) {
         AddParas(&d.Body, {u"a", u"b"});
       },
       u"a\r\nb"},
      {"pilcrow on the last",
       [](TreeTestDoc &d) {
         AddParas(&d.Body, {u"a", u"b"})->SetPilcrow(true);
       },
       u"a\r\nb\r\n"},
      {"pilcrow on the first only",
       [](TreeTestDoc &d) {
         AddParas(&d.Body, {u"a", u"b"});
         // This mark adds nothing to the text, because the separator before "b" is already there.
         d.Body.GetParas(0)->SetPilcrow(true);
       },
       u"a\r\nb"},
      {"a line break", [](TreeTestDoc &d) { AddRunsPara(&d.Body, {u"a"})->AppendBreak(acrbtLineBreak); }, u"a\r\n"},
      {"a table",
       [](TreeTestDoc &d) {
         AddParas(&d.Body, {u"a"});
         AddTable(&d.Body, 2, 2);
         AddParas(&d.Body, {u"b"});
       },
       u"a\r\n00\t01\r\n10\t11\r\nb"},
      {"a nested table", [](TreeTestDoc &d) { AddNestedTable3(&d.Body); },
       u"A00\r\nB00\r\nC00\tC01\r\nC10\tC11\tB01\r\nB10\tB11\tA01\r\nA10\tA11"},
      {"empty", [](TreeTestDoc &) {}, u""},
  };
  for (const Case &c : cases) {
    TreeTestDoc d;
    c.build(d);
    EXPECT_EQ(U8(d.Body.GetPlainText()), U8(c.expected)) << c.what;
  }
}

TEST(KDNLogParas, FileText) {
  // File text differs from plain text: the last paragraph gets its CR LF too, and a table is set
  // off by an empty line before and after, with each cell on its own line behind a tab.
  struct Case {
    const char *what;
    std::function<void(TreeTestDoc &)> build;
    String expected;
  } cases[] = {
      {"every paragraph ends in CR LF",
       [](TreeTestDoc &d) {
         AddParas(&d.Body, {u"a", u"b"});
       },
       u"a\r\nb\r\n"},
      {"a tab",
       [](TreeTestDoc &d) {
         AddRunsPara(&d.Body, {u"a", u"\t", u"b"});
       },
       u"a\tb\r\n"},
      {"a table",
       [](TreeTestDoc &d) {
         AddParas(&d.Body, {u"a"});
         AddTable(&d.Body, 1, 2);
       },
       u"a\r\n\r\n\t00\r\n\t01\r\n\r\n"},
  };
  for (const Case &c : cases) {
    TreeTestDoc d;
    c.build(d);
    EXPECT_EQ(U8(d.Body.GetFileText()), U8(c.expected)) << c.what;
  }
}

TEST(KDNLogParas, SetFileText) {
  // A CR ends a paragraph and opens the next, so text ending in CR LF leaves an empty paragraph at
  // the end and "\r\r" makes three empty ones. A lone LF and other control characters are dropped,
  // but a tab is kept: "x\x01y\n" becomes the single paragraph "xy".
  struct Case {
    String text;
    const char *shape;
  } cases[] = {
      {u"a\tb\r\nc", "a\tb | c"}, {u"abc\r\n", "abc | "}, {u"x\x01y\n", "xy"}, {u"", ""},
      {u"\r\r", " |  | "},        {u"\tx", "\tx"},
  };
  for (const Case &c : cases) {
    TreeTestDoc d;
    AddParas(&d.Body, {u"old"});
    d.Body.SetFileText(c.text);
    EXPECT_EQ(Shape(&d.Body), c.shape) << U8(c.text);
    // Every paragraph keeps at least one run.
    for (int i = 0; i < d.Body.Count(); ++i) EXPECT_GE(d.Body.GetParas(i)->Count(), 1) << U8(c.text);
  }
}

TEST(KDNLogParas, SetPlainTextMakesOneParagraph) {
  TreeTestDoc d;
  Build(d, {u"a", u"T"});
  d.Body.SetPlainText(u"whole");
  // The old paragraph and the table are both replaced.
  EXPECT_EQ(Shape(&d.Body), "whole");
  EXPECT_EQ(d.Body.GetParas(0)->Count(), 1);
}

// ---------------------------------------------------------------------------------------------
// Validation
// ---------------------------------------------------------------------------------------------

TEST(KDNLogParas, ValidateFillsEmptyListsAndParagraphsAtEveryDepth) {
  TreeTestDoc d;
  d.Body.Validate();
  ASSERT_EQ(d.Body.Count(), 1);
  EXPECT_EQ(d.Body.GetParas(0)->Count(), 1);

  // The paragraph made by the first Validate stays at index 0. That puts the nested tables at
  // index 1, the paragraph without runs at 2 and the bare table at 3.
  TKDNTable *a = AddNestedTable3(&d.Body);
  TKDNLogParas *deep = a->GetRows(0)
                           ->GetCells(0)
                           ->Paras()
                           ->GetTables(1)
                           ->GetRows(0)
                           ->GetCells(0)
                           ->Paras()
                           ->GetTables(1)
                           ->GetRows(1)
                           ->GetCells(0)
                           ->Paras();
  // This empties cell C10, three levels down. The list object itself stays, so the pointer can be
  // used again after Validate has refilled it.
  deep->Clear();
  d.Body.AppendPara();                  // a paragraph without runs
  TKDNTable *bare = d.Body.AddTable();  // no rows: stays so
  d.Body.Validate();
  ASSERT_EQ(deep->Count(), 1);
  EXPECT_EQ(deep->GetParas(0)->Count(), 1);
  EXPECT_EQ(d.Body.GetParas(2)->Count(), 1);
  EXPECT_EQ(bare->Count(), 0);
}

// ---------------------------------------------------------------------------------------------
// Splitting and merging
// ---------------------------------------------------------------------------------------------

TEST(KDNLogParas, SplitAtPos) {
  // The returned paragraph is the newly made one, and newIndex tells on which side it stands.
  // Inside or at the end of the text it follows and takes what comes after the position: 2 gives
  // "a" and "bc". At position 1 it is an empty paragraph put in front, and the old one keeps its
  // whole text.
  struct Case {
    Integer cp;
    const char *shape;
    int newIndex;
  } cases[] = {{1, " | abc", 0}, {4, "abc | ", 1}, {2, "a | bc", 1}, {3, "ab | c", 1}};
  for (const Case &c : cases) {
    TreeTestDoc d;
    AddParas(&d.Body, {u"abc"});
    TKDNLogPos pos = At(d.Body, 0, c.cp);
    TKDNLogPara *np = d.Body.SplitAtPos(&pos);
    EXPECT_EQ(Shape(&d.Body), c.shape) << c.cp;
    EXPECT_EQ(np, d.Body.GetItems(c.newIndex)) << c.cp;
    for (int i = 0; i < d.Body.Count(); ++i) EXPECT_GE(d.Body.GetParas(i)->Count(), 1) << c.cp;
  }
}

TEST(KDNLogParas, SplitAtATabMovesTheTabToTheNewParagraph) {
  TreeTestDoc d;
  AddRunsPara(&d.Body, {u"ab", u"\t", u"cd"});
  // The tab is character 3 of the paragraph, so the split falls between "ab" and the tab. In the
  // new paragraph the tab has position 1, and "cd" must be renumbered to start at 2.
  TKDNLogPos pos = At(d.Body, 0, 3);
  d.Body.SplitAtPos(&pos);
  EXPECT_EQ(RunTexts(d.Body.GetParas(0)), (std::vector<std::string>{"ab"}));
  EXPECT_EQ(RunTexts(d.Body.GetParas(1)), (std::vector<std::string>{"\t", "cd"}));
  EXPECT_EQ(d.Body.GetParas(1)->GetItems(0)->Type_(), acrtTab);
  EXPECT_EQ(d.Body.GetParas(1)->GetItems(1)->StartPos(), 2);
}

TEST(KDNLogParas, SplitKeepsMarkAndSectionWithThePositionsParagraph) {
  TreeTestDoc d;
  TKDNLogPara *p = AddParas(&d.Body, {u"abcd"});
  p->SetPilcrow(true);
  p->AddPAPX()->SetSpaceAfter(9);
  // The pointer is kept so that the test can tell the same record staying in place from an equal
  // copy.
  TKDNSEP *sep = p->AddSEP(&d.Model.MasterSEP, nullptr, TKDNSEPType{});
  // Position 3 leaves "ab" in the old paragraph and moves "cd" to the new one.
  TKDNLogPos pos = At(d.Body, 0, 3);
  TKDNLogPara *np = d.Body.SplitAtPos(&pos);
  EXPECT_TRUE(p->Pilcrow());
  EXPECT_FALSE(np->Pilcrow());
  EXPECT_EQ(p->SEP(), sep);
  EXPECT_EQ(np->SEP(), nullptr);
  // The paragraph properties go with both halves.
  EXPECT_EQ(np->PAPX()->GetSpaceAfter(), 9);
}

TEST(KDNLogParas, SplitInsideACellStaysInTheCell) {
  TreeTestDoc d;
  TKDNTable *t = AddTable(&d.Body, 1, 1, u"c");
  TKDNLogParas *cell = t->GetRows(0)->GetCells(0)->Paras();
  TKDNLogPos pos;
  // The cell's text is "c00", so position 2 falls after the "c". The split is asked of the cell's
  // own list, which holds the paragraph, and not of the body.
  pos.Assign(cell->GetParas(0), 2);
  TKDNLogPara *np = cell->SplitAtPos(&pos);
  EXPECT_EQ(Shape(&d.Body), "[c | 00]");
  EXPECT_EQ(np->Paras(), cell);
  // A paragraph finds its neighbours through its iterator, so the new one must get the cell and
  // not the container of the body.
  EXPECT_EQ(np->Iterator(), static_cast<TKDNLogParaIterator *>(t->GetRows(0)->GetCells(0)));
}

TEST(KDNLogParas, MergeNext) {
  // The item at the index takes in the text of the one after it. Nothing happens when there is no
  // next item, when the index is out of range, or when either of the two is a table.
  struct Case {
    std::initializer_list<String> pieces;
    int index;
    const char *shape;
  } cases[] = {
      {{u"ab", u"cd", u"ef"}, 0, "abcd | ef"},
      {{u"ab", u"cd", u"ef"}, 1, "ab | cdef"},
      {{u"ab", u"cd"}, 1, "ab | cd"},   // no next item
      {{u"ab", u"cd"}, -1, "ab | cd"},  // out of range
      {{u"ab", u"T"}, 0, "ab | [00, 01]"},
      {{u"T", u"ab"}, 0, "[00, 01] | ab"},
      {{u"ab"}, 0, "ab"},
  };
  for (const Case &c : cases) {
    TreeTestDoc d;
    Build(d, c.pieces);
    d.Body.MergeNext(c.index);
    EXPECT_EQ(Shape(&d.Body), c.shape) << c.index;
  }
}

// ---------------------------------------------------------------------------------------------
// Deleting across paragraphs
// ---------------------------------------------------------------------------------------------

TEST(KDNLogParas, DeleteTextAcrossParagraphs) {
  // The range runs from the first caret to the second: from 2 in "abc" to 2 in "def" removes "bc",
  // the paragraph end and "d", leaving "aef". From 4 in "abc" to 1 in "def" it holds no
  // characters, only the paragraph end, so the two are joined. When it starts at position 1, the
  // first paragraph itself is removed and the later one moves up to index 0.
  struct Case {
    const char *what;
    std::initializer_list<String> pieces;
    int i1;
    Integer cp1;
    int i2;
    Integer cp2;
    const char *shape;
    int firstIndex;  // where the first position ends up
    Integer firstCP;
  } cases[] = {
      {"equal positions", {u"abc"}, 0, 2, 0, 2, "abc", 0, 2},
      {"inside one paragraph", {u"abc"}, 0, 2, 0, 3, "ac", 0, 2},
      {"start of one into the middle of the next", {u"abc", u"def"}, 0, 1, 1, 2, "ef", 0, 1},
      {"middle to middle joins", {u"abc", u"def"}, 0, 2, 1, 2, "aef", 0, 2},
      {"over a whole paragraph", {u"abc", u"def", u"ghi"}, 0, 2, 2, 2, "ahi", 0, 2},
      {"the paragraph mark only", {u"abc", u"def"}, 0, 4, 1, 1, "abcdef", 0, 4},
      {"everything", {u"abc", u"def"}, 0, 1, 1, 4, "", 0, 1},
      {"over a table", {u"a", u"T", u"b"}, 0, 2, 2, 1, "ab", 0, 2},
      {"from the start over a table", {u"a", u"T", u"bc"}, 0, 1, 2, 2, "c", 0, 1},
  };
  for (const Case &c : cases) {
    TreeTestDoc d;
    Build(d, c.pieces);
    TKDNLogPos p1 = At(d.Body, c.i1, c.cp1), p2 = At(d.Body, c.i2, c.cp2);
    // A null revision means that the text is really removed. The first position is updated by the
    // call: if its paragraph was deleted, it must now point to the one that took its place, or the
    // caller would hold a dangling pointer.
    d.Body.DeleteText(&p1, &p2, nullptr);
    EXPECT_EQ(Shape(&d.Body), c.shape) << c.what;
    EXPECT_EQ(p1.Para(), d.Body.GetItems(c.firstIndex)) << c.what;
    EXPECT_EQ(p1.CharPos(), c.firstCP) << c.what;
    for (int i = 0; i < d.Body.Count(); ++i) {
      if (d.Body.GetItems(i)->Type_() == alptPara) {
        EXPECT_GE(d.Body.GetParas(i)->Count(), 1) << c.what;
      }
    }
  }
}

TEST(KDNLogParas, DeleteTextKeepsTheRightProperties) {
  // From position 1 the first paragraph goes: the second keeps its own properties.
  {
    TreeTestDoc d;
    AddParas(&d.Body, {u"abc", u"def"});
    d.Body.GetParas(0)->AddPAPX()->SetSpaceAfter(1);
    d.Body.GetParas(1)->AddPAPX()->SetSpaceAfter(2);
    TKDNLogPos p1 = At(d.Body, 0, 1), p2 = At(d.Body, 1, 2);
    d.Body.DeleteText(&p1, &p2, nullptr);
    EXPECT_EQ(d.Body.GetParas(0)->PAPX()->GetSpaceAfter(), 2);
  }
  // Middle to middle: the joined paragraph keeps the first paragraph's properties.
  {
    TreeTestDoc d;
    AddParas(&d.Body, {u"abc", u"def"});
    d.Body.GetParas(0)->AddPAPX()->SetSpaceAfter(1);
    d.Body.GetParas(1)->AddPAPX()->SetSpaceAfter(2);
    TKDNLogPos p1 = At(d.Body, 0, 2), p2 = At(d.Body, 1, 2);
    d.Body.DeleteText(&p1, &p2, nullptr);
    EXPECT_EQ(d.Body.GetParas(0)->PAPX()->GetSpaceAfter(), 1);
  }
}

TEST(KDNLogParas, TrackedDeleteJoinsNothingAndMarksTheRuns) {
  TreeTestDoc d;
  Build(d, {u"abc", u"def", u"T", u"ghi"});
  TKDNRevisionData rev;
  rev.FId = 7;
  rev.FRevType = artDelete;
  TKDNLogPos p1 = At(d.Body, 0, 2), p2 = At(d.Body, 3, 2);
  // With revision data the same call removes nothing, so the indexes 0 to 3 stay valid below. It
  // splits the runs at both ends of the range and marks those in between; paragraph 1 lies wholly
  // inside and is marked throughout.
  d.Body.DeleteText(&p1, &p2, &rev);
  EXPECT_EQ(Shape(&d.Body), "abc | def | [00, 01] | ghi");
  EXPECT_TRUE(AllRunsHaveRevision(d.Body.GetParas(1)));
  // The marked parts are split off: "a" stays unmarked, "bc" is marked; "g" marked, "hi" not.
  TKDNLogPara *first = d.Body.GetParas(0);
  ASSERT_EQ(RunTexts(first), (std::vector<std::string>{"a", "bc"}));
  EXPECT_EQ(first->GetItems(0)->Revision(), nullptr);
  EXPECT_NE(first->GetItems(1)->Revision(), nullptr);
  TKDNLogPara *last = d.Body.GetParas(3);
  ASSERT_EQ(RunTexts(last), (std::vector<std::string>{"g", "hi"}));
  EXPECT_NE(last->GetItems(0)->Revision(), nullptr);
  EXPECT_EQ(last->GetItems(1)->Revision(), nullptr);
  // The table is left alone.
  EXPECT_EQ(d.Body.GetTables(2)->GetRows(0)->GetCells(0)->Paras()->GetParas(0)->GetItems(0)->Revision(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Section records follow the list's deletions
// ---------------------------------------------------------------------------------------------

TEST(KDNLogParas, DeletingAParagraphPassesItsSectionOn) {
  // A section record on a deleted paragraph moves to the next item only if that is a paragraph,
  // has no record yet and is not the last in the list.
  struct Case {
    const char *what;
    std::initializer_list<String> pieces;
    bool nextHasOwn;
    bool moves;
  } cases[] = {
      {"onto the next paragraph", {u"a", u"b", u"c"}, false, true},
      {"never onto the last paragraph", {u"a", u"b"}, false, false},
      {"not onto a paragraph with its own", {u"a", u"b", u"c"}, true, false},
      {"not onto a table", {u"a", u"T", u"c"}, false, false},
  };
  for (const Case &c : cases) {
    TreeTestDoc d;
    Build(d, c.pieces);
    TKDNSEP *sep = d.Body.GetParas(0)->AddSEP(&d.Model.MasterSEP, nullptr, TKDNSEPType{});
    // Stays null unless the next paragraph gets a record, so one comparison covers both ways of
    // not moving: still without a record, or still with its own.
    TKDNSEP *own = nullptr;
    if (c.nextHasOwn) own = d.Body.GetParas(1)->AddSEP(&d.Model.MasterSEP, nullptr, TKDNSEPType{});
    d.Body.Delete(0);
    // After the deletion the former item 1 is at index 0.
    TKDNLogParaItem *next = d.Body.GetItems(0);
    if (next->Type_() != alptPara) continue;  // freed with the paragraph (checked by the sanitizer)
    TKDNSEP *now = static_cast<TKDNLogPara *>(next)->SEP();
    if (c.moves)
      EXPECT_EQ(now, sep) << c.what;
    else
      EXPECT_EQ(now, own) << c.what;
  }
}

TEST(KDNLogParas, DeleteTextMovesTheSectionOfARemovedParagraph) {
  TreeTestDoc d;
  AddParas(&d.Body, {u"abc", u"def", u"end"});
  TKDNSEP *sep = d.Body.GetParas(0)->AddSEP(&d.Model.MasterSEP, nullptr, TKDNSEPType{});
  // The range takes all of "abc" and the "d". "ef" receives the record because "end" still follows
  // it; as the last paragraph it would not.
  TKDNLogPos p1 = At(d.Body, 0, 1), p2 = At(d.Body, 1, 2);
  d.Body.DeleteText(&p1, &p2, nullptr);
  EXPECT_EQ(Shape(&d.Body), "ef | end");
  EXPECT_EQ(d.Body.GetParas(0)->SEP(), sep);
}

// ---------------------------------------------------------------------------------------------
// Pasting a list at a position
// ---------------------------------------------------------------------------------------------

TEST(KDNLogParas, PasteParagraphs) {
  // The clip's first paragraph joins the text before the position. A pilcrow closes a pasted
  // paragraph; without one, the last joins the text after the position. So "XY" marked and "Z"
  // unmarked at 4 in "abcdef" give "abcXY" and "Zdef", while with both marked "def" becomes a
  // paragraph of its own. A table cannot join text, so after a trailing table the rest also stands
  // alone. A marked paragraph pasted at the end leaves an empty paragraph behind it.
  struct Case {
    const char *what;
    String target;
    Integer cp;
    std::function<void(TreeTestDoc &)> clip;
    const char *shape;
  } cases[] = {
      {"marked then unmarked", u"abcdef", 4,
       [](TreeTestDoc &c) {
         AddParas(&c.Body, {u"XY", u"Z"});
         c.Body.GetParas(0)->SetPilcrow(true);
       },
       "abcXY | Zdef"},
      {"both marked", u"abcdef", 4,
       [](TreeTestDoc &c) {
         AddParas(&c.Body, {u"XY", u"Z"});
         c.Body.GetParas(0)->SetPilcrow(true);
         c.Body.GetParas(1)->SetPilcrow(true);
       },
       "abcXY | Z | def"},
      {"one unmarked paragraph", u"abcdef", 4, [](TreeTestDoc &c) { AddParas(&c.Body, {u"XY"}); }, "abcXYdef"},
      {"marked at position 1", u"abc", 1, [](TreeTestDoc &c) { AddParas(&c.Body, {u"XY"})->SetPilcrow(true); },
       "XY | abc"},
      {"marked at the end", u"abc", 4, [](TreeTestDoc &c) { AddParas(&c.Body, {u"XY"})->SetPilcrow(true); },
       "abcXY | "},
      {"a table between", u"abcdef", 4,
       [](TreeTestDoc &c) {
         AddParas(&c.Body, {u"XY"})->SetPilcrow(true);
         AddTable(&c.Body, 1, 1);
         AddParas(&c.Body, {u"Z"});
       },
       "abcXY | [00] | Zdef"},
      {"a trailing table", u"abcdef", 4,
       [](TreeTestDoc &c) {
         AddParas(&c.Body, {u"XY"})->SetPilcrow(true);
         AddTable(&c.Body, 1, 1);
       },
       "abcXY | [00] | def"},
      {"nothing", u"abc", 2, [](TreeTestDoc &) {}, "abc"},
  };
  for (const Case &c : cases) {
    TreeTestDoc d, clip;
    AddParas(&d.Body, {c.target});
    c.clip(clip);
    TKDNLogPos pos = At(d.Body, 0, c.cp);
    d.Body.Insert(&pos, &clip.Body);
    EXPECT_EQ(Shape(&d.Body), c.shape) << c.what;
    for (int i = 0; i < d.Body.Count(); ++i) EXPECT_EQ(d.Body.GetItems(i)->Index(), i) << c.what;
  }
}

TEST(KDNLogParas, PastedMarkedParagraphBringsItsProperties) {
  TreeTestDoc d, clip;
  AddParas(&d.Body, {u"abcdef"});
  TKDNLogPara *x = AddParas(&clip.Body, {u"XY"});
  x->SetPilcrow(true);
  // The value follows the mark: "abcXY" ends in the pasted mark and takes the 5, while "Zdef" must
  // not.
  x->AddPAPX()->SetSpaceAfter(5);
  AddParas(&clip.Body, {u"Z"});
  TKDNLogPos pos = At(d.Body, 0, 4);
  d.Body.Insert(&pos, &clip.Body);
  ASSERT_EQ(Shape(&d.Body), "abcXY | Zdef");
  EXPECT_EQ(d.Body.GetParas(0)->PAPX()->GetSpaceAfter(), 5);
  EXPECT_NE(d.Body.GetParas(1)->PAPX()->GetSpaceAfter(), 5);
}

TEST(KDNLogParas, InsertTableAtAPosition) {
  struct Case {
    Integer cp;
    const char *shape;
  } cases[] = {{1, "[t00] | abcdef"}, {4, "abc | [t00] | def"}, {7, "abcdef | [t00] | "}};
  for (const Case &c : cases) {
    TreeTestDoc d, src;
    AddParas(&d.Body, {u"abcdef"});
    // The table belongs to another document's list, so the insertion has to work across documents.
    TKDNTable *t = AddTable(&src.Body, 1, 1, u"t");
    TKDNLogPos pos = At(d.Body, 0, c.cp);
    d.Body.Insert(&pos, t);
    EXPECT_EQ(Shape(&d.Body), c.shape) << c.cp;
  }
}

TEST(KDNLogParas, InsertTableAtPosOnlyAtParagraphEnds) {
  // Unlike Insert with a table, this call does not split a paragraph: position 2 in "abc" returns
  // null and changes nothing. Position 1 puts the table before the paragraph, and position 4, the
  // end of the text, puts it after.
  struct Case {
    Integer cp;
    int tableIndex;  // -1: refused
  } cases[] = {{1, 0}, {4, 1}, {2, -1}};
  for (const Case &c : cases) {
    TreeTestDoc d;
    d.Body.SetOnParentWidth([] { return 432.0; });
    AddParas(&d.Body, {u"abc"});
    TKDNLogPos pos = At(d.Body, 0, c.cp);
    TKDNTable *t = d.Body.InsertTableAtPos(&pos);
    if (c.tableIndex < 0) {
      EXPECT_EQ(t, nullptr);
      EXPECT_EQ(d.Body.Count(), 1);
    } else {
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->Index(), c.tableIndex);
      // Sized against the list's width like an appended table (it had no width to size against).
      ASSERT_TRUE(t->OnParentWidth());
      EXPECT_EQ(t->OnParentWidth()(), 432.0);
    }
  }
}

TEST(KDNLogParas, InsertPageBreak) {
  // The break closes the text before the position, and the rest goes to a new paragraph: 2 gives
  // "a" with the break, then "bc". At the end of the text there is no rest, so no paragraph is
  // added.
  struct Case {
    Integer cp;
    const char *shape;
  } cases[] = {{1, "<pb> | abc"}, {2, "a<pb> | bc"}, {4, "abc<pb>"}};
  for (const Case &c : cases) {
    TreeTestDoc d;
    AddParas(&d.Body, {u"abc"});
    TKDNLogPos pos = At(d.Body, 0, c.cp);
    d.Body.InsertPageBreak(&pos);
    EXPECT_EQ(Shape(&d.Body), c.shape) << c.cp;
  }
  // At position 1 the new paragraph holds an empty text run before the break.
  TreeTestDoc d;
  AddParas(&d.Body, {u"abc"});
  TKDNLogPos pos = At(d.Body, 0, 1);
  d.Body.InsertPageBreak(&pos);
  TKDNLogPara *p = d.Body.GetParas(0);
  ASSERT_EQ(p->Count(), 2);
  EXPECT_EQ(p->GetItems(0)->Type_(), acrtText);
  EXPECT_TRUE(p->GetItems(1)->IsPageBreak());
}

TEST(KDNLogParas, CloneARangeIntoAnotherList) {
  TreeTestDoc d, out;
  Build(d, {u"abc", u"T", u"def", u"ghi"});
  // Both positions belong to the source list. The end paragraphs are trimmed, "abc" from 2 to "bc"
  // and "ghi" up to 3 to "gh", and the items between them are copied whole, the table included.
  TKDNLogPos p1 = At(d.Body, 0, 2), p2 = At(d.Body, 3, 3);
  d.Body.Clone(&out.Body, &p1, &p2);
  EXPECT_EQ(Shape(&out.Body), "bc | [00, 01] | def | gh");
}

// ---------------------------------------------------------------------------------------------
// Formatting and dirty paragraphs
// ---------------------------------------------------------------------------------------------

TEST(KDNLogParas, FormatRangeAcrossParagraphs) {
  TreeTestDoc d;
  Build(d, {u"abc", u"T", u"def"});
  TKDNCHPX bold(&d.Model.MasterCHP);
  bold.SetBold(true);
  TKDNLogPos p1 = At(d.Body, 0, 2), p2 = At(d.Body, 2, 3);
  d.Body.FormatRange(&bold, &p1, &p2);
  // Each paragraph as its non-empty runs, a bold one in capitals.
  auto runs = [](TKDNLogPara *APara) {
    std::vector<std::string> v;
    for (int i = 0; i < APara->Count(); ++i) {
      TKDNCharRun *cr = APara->GetItems(i);
      std::string t = U8(cr->GetText());
      if (t.empty()) continue;
      // A run without properties of its own has a null CHPX, so that is tested first. The cast to
      // unsigned char is needed because toupper is undefined for negative values other than EOF.
      if (cr->CHPX() && cr->CHPX()->GetBold())
        for (char &ch : t) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      v.push_back(t);
    }
    return v;
  };
  EXPECT_EQ(runs(d.Body.GetParas(0)), (std::vector<std::string>{"a", "BC"}));
  EXPECT_EQ(runs(d.Body.GetParas(2)), (std::vector<std::string>{"DE", "f"}));
  auto isBold = [](TKDNCharRun *cr) { return cr->CHPX() && cr->CHPX()->GetBold(); };
  // A table inside the range is formatted as well, unlike in a tracked deletion, which leaves its
  // cells unmarked.
  EXPECT_TRUE(isBold(d.Body.GetTables(1)->GetRows(0)->GetCells(1)->Paras()->GetParas(0)->GetItems(0)));
}

TEST(KDNLogParas, ToggleFormatFlipsTheValueAtTheFirstPosition) {
  TreeTestDoc d;
  AddParas(&d.Body, {u"abc"});
  TKDNLogPos p1 = At(d.Body, 0, 1), p2 = At(d.Body, 0, 4);
  // The start of the range decides the direction for all of it: it is not bold yet, so the first
  // call sets bold, and the second one clears it.
  d.Body.ToggleFormat(kdciBold, &p1, &p2);
  TKDNCharRun *cr = d.Body.GetParas(0)->GetItems(0);
  ASSERT_NE(cr->CHPX(), nullptr);
  EXPECT_TRUE(cr->CHPX()->GetBold());
  p1 = At(d.Body, 0, 1);
  p2 = At(d.Body, 0, 4);
  d.Body.ToggleFormat(kdciBold, &p1, &p2);
  // The run is fetched again because formatting can split or replace runs.
  cr = d.Body.GetParas(0)->GetItems(0);
  // Bold may be off because no properties are left or because it is stored as false; both are
  // accepted.
  EXPECT_FALSE(cr->CHPX() && cr->CHPX()->GetBold());
}

// Bold, italic and a size applied to text reach its complex-script values too, so that they show on
// right-to-left text (they did not: Hebrew text stayed as it was); values of their own win.
TEST(KDNLogParas, FormattingReachesComplexScriptValues) {
  TreeTestDoc d;
  AddParas(&d.Body, {u"abc"});
  TKDNLogPos p1 = At(d.Body, 0, 1), p2 = At(d.Body, 0, 4);
  d.Body.ToggleFormat(kdciBold, &p1, &p2);
  p1 = At(d.Body, 0, 1);
  p2 = At(d.Body, 0, 4);
  d.Body.ToggleFormat(kdciItalic, &p1, &p2);
  TKDNCHPX size(&d.Model.MasterCHP);
  // Only the plain size is given, so the 14 read back later as kdciSizeCs must have been added
  // while formatting.
  size.AddFloat(kdciSize, 14);
  p1 = At(d.Body, 0, 1);
  p2 = At(d.Body, 0, 4);
  d.Body.FormatRange(&size, &p1, &p2);
  const TKDNCHPX *chpx = d.Body.GetParas(0)->GetItems(0)->CHPX();
  ASSERT_NE(chpx, nullptr);
  bool on = false;
  double value = 0;
  // GetValue reports whether the entry exists and writes it to the second argument. The variable
  // is shared with the italic check, where it is already true, so the returned result is what
  // exposes a missing entry there.
  EXPECT_TRUE(chpx->GetValue(kdciBoldCs, on) && on);
  EXPECT_TRUE(chpx->GetValue(kdciItalicCs, on) && on);
  EXPECT_TRUE(chpx->GetValue(kdciSizeCs, value) && value == 14);
  TKDNCHPX own(&d.Model.MasterCHP);
  own.AddFloat(kdciSize, 20);
  // If the plain size were carried over here, the result would be 20; reading 10 shows that the
  // explicit value is kept.
  own.AddFloat(kdciSizeCs, 10);
  d.Body.GetParas(0)->FormatAll(&own);
  chpx = d.Body.GetParas(0)->GetItems(0)->CHPX();
  EXPECT_TRUE(chpx->GetValue(kdciSizeCs, value) && value == 10);
}

TEST(KDNLogParas, ApplyParaFormatAndMakeDirtySkipTables) {
  TreeTestDoc d;
  Build(d, {u"a", u"T", u"b", u"c"});
  TKDNPAPX papx(&d.Model.MasterPAP);
  papx.SetSpaceBefore(3);
  // The range is given by its first and last paragraph, both included. It covers items 0 to 2, so
  // "a" and "b" change and "c" does not.
  d.Body.ApplyParaFormat(&papx, d.Body.GetParas(0), d.Body.GetParas(2));
  EXPECT_EQ(d.Body.GetParas(0)->PAPX()->GetSpaceBefore(), 3);
  EXPECT_EQ(d.Body.GetParas(2)->PAPX()->GetSpaceBefore(), 3);
  EXPECT_NE(d.Body.GetParas(3)->PAPX()->GetSpaceBefore(), 3);
  // The steps above may already have reported paragraphs, so the log is emptied to hold only what
  // MakeDirty adds.
  d.Dirty.clear();
  d.Body.MakeDirty(d.Body.GetParas(0), d.Body.GetParas(3));
  EXPECT_EQ(d.Dirty, (std::vector<TKDNLogPara *>{d.Body.GetParas(0), d.Body.GetParas(2), d.Body.GetParas(3)}));
}

TEST(KDNLogParas, WalksReachNestedTables) {
  TreeTestDoc d;
  TKDNTable *a = AddNestedTable3(&d.Body);
  // The path leads through the first cells of A and B to cell C11, so a walk that handled only one
  // level of tables would miss it.
  TKDNLogParas *deep = a->GetRows(0)
                           ->GetCells(0)
                           ->Paras()
                           ->GetTables(1)
                           ->GetRows(0)
                           ->GetCells(0)
                           ->Paras()
                           ->GetTables(1)
                           ->GetRows(1)
                           ->GetCells(1)
                           ->Paras();
  TKDNLogPara *c11 = deep->GetParas(0);
  // Split runs come back together.
  c11->Runs()->Add()->SetText(u"x");
  d.Body.CombineCharRuns();
  EXPECT_EQ(c11->Count(), 1);
  EXPECT_EQ(c11->GetText(), u"C11x");
  TKDNRevisionData rev;
  rev.FId = 3;
  d.Body.ApplyRevision(&rev);
  EXPECT_TRUE(AllRunsHaveRevision(c11));
  TKDNCHPX italic(&d.Model.MasterCHP);
  italic.SetItalic(true);
  d.Body.FormatAll(&italic);
  ASSERT_NE(c11->GetItems(0)->CHPX(), nullptr);
  EXPECT_TRUE(c11->GetItems(0)->CHPX()->GetItalic());
}

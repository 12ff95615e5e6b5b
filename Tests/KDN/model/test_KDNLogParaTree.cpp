// The paragraph inside the paragraph tree: its place among nested tables, its layout data in a
// cell, and copies of a range given by positions.
#include <gtest/gtest.h>

#include "TreeTestDoc.h"
#include "model/KDNDocData.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogPos.h"
#include "model/KDNLogSelection.h"
#include "model/KDNLogTable.h"

using namespace kdn;
using namespace kdn::test;

// Exercises single paragraphs that sit in a real tree of lists, tables and cells. Each test builds
// a fresh TreeTestDoc, fills its Body through helpers such as AddParas and AddNestedTable3, and
// asks a paragraph for something that depends on its surroundings: the top-level item above it,
// spacing inside a cell, a cloned or inserted range, or properties inherited from earlier text.
TEST(LogParaTree, RootIndexIsTheOutermostItem) {
  TreeTestDoc d;
  AddParas(&d.Body, {u"first"});
  TKDNTable *a = AddNestedTable3(&d.Body);
  AddParas(&d.Body, {u"last"});
  // Index 1, because the cell holds a paragraph first and the nested table after it.
  TKDNTable *b = a->GetRows(0)->GetCells(0)->Paras()->GetTables(1);
  TKDNTable *c = b->GetRows(0)->GetCells(0)->Paras()->GetTables(1);
  const std::vector<std::pair<TKDNLogPara *, Integer>> cases = {
      {d.Body.GetParas(0), 0},
      {a->GetRows(1)->GetCells(1)->Paras()->GetParas(0), 1},
      {b->GetRows(1)->GetCells(0)->Paras()->GetParas(0), 1},
      {c->GetRows(0)->GetCells(1)->Paras()->GetParas(0), 1},
      {d.Body.GetParas(2), 2},
  };
  for (auto [para, index] : cases) {
    ASSERT_NE(para, nullptr);
    EXPECT_EQ(para->RootIndex(), index) << U8(para->GetText());
  }
  EXPECT_NE(c->GetRows(0)->GetCells(1)->Paras()->GetParas(0)->Cell(), nullptr);
  EXPECT_EQ(d.Body.GetParas(0)->Cell(), nullptr);
}

TEST(LogParaTree, LayoutDataInACellDropsParagraphSpacing) {
  TreeTestDoc d;
  d.Model.MasterPAP.FSpaceBefore = 6;
  d.Model.MasterPAP.FSpaceAfter = 8;
  TKDNTable *t = AddTable(&d.Body, 1, 1, u"T");
  TKDNLogPara *inCell = t->GetRows(0)->GetCells(0)->Paras()->GetParas(0);
  TKDNLogPara *outside = AddParas(&d.Body, {u"x"});
  TKDNParaData data;
  outside->SetupParaData(&data);
  EXPECT_EQ(data.FSpaceAfter, 8);
  // The record filled for the outside paragraph is reused, so the 8 left in it must be overwritten
  // with 0.
  inCell->SetupParaData(&data);
  EXPECT_EQ(data.FSpaceBefore, 0);
  EXPECT_EQ(data.FSpaceAfter, 0);
  inCell->PAPX()->SetSpaceAfter(4);  // the paragraph's own value still applies
  inCell->SetupParaData(&data);
  EXPECT_EQ(data.FSpaceAfter, 4);
}

TEST(LogParaTree, CloneARangeBetweenPositions) {
  struct Case {
    Integer cp1, cp2;
    const char *text;
  };
  // Positions count from 1, a tab takes one, and the end is exclusive: 2 to 6 covers characters 2
  // to 5 of "abc\tdef", which are b, c, the tab and d.
  const std::vector<Case> cases = {
      {2, 6, "bc\td"}, {1, 8, "abc\tdef"}, {2, 3, "b"}, {5, 7, "de"}, {4, 5, "\t"},
  };
  for (const Case &c : cases) {
    TreeTestDoc d;
    TKDNLogPara *src = AddRunsPara(&d.Body, {u"abc", u"\t", u"def"});
    src->SetPilcrow(true);
    TKDNLogParas copy(&d.Container, &d.Model.Root);
    TKDNLogPos p1, p2;
    p1.Assign(src, c.cp1);
    p2.Assign(src, c.cp2);
    auto *p = static_cast<TKDNLogPara *>(src->Clone(&copy, &p1, &p2));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(U8(p->GetText()), c.text) << c.cp1 << ".." << c.cp2;
    EXPECT_TRUE(p->Pilcrow());
    EXPECT_EQ(U8(src->GetText()), "abc\tdef");
  }
}

TEST(LogParaTree, InsertASelectionOfOneParagraph) {
  TreeTestDoc d;
  TKDNLogPara *src = AddRunsPara(&d.Body, {u"abc", u"\t", u"def"});
  TKDNLogPara *other = AddParas(&d.Body, {u"zz"});
  TKDNLogPara *dst = AddParas(&d.Body, {u"XY"});
  TKDNLogSelections sels;
  // Characters 2 to 5 of the source land before position 2 of "XY", between the two letters.
  dst->Insert(2, sels.Add(src, 2, src, 6));
  EXPECT_EQ(U8(dst->GetText()), "Xbc\tdY");
  dst->Insert(1, sels.Add(src, 1, other, 2));  // across paragraphs: not this operation's case
  EXPECT_EQ(U8(dst->GetText()), "Xbc\tdY");
}

TEST(LogParaTree, InheritedPropertiesSkipNotesAndCrossParagraphs) {
  TreeTestDoc d;
  TKDNLogPara *a = AddRunsPara(&d.Body, {u"bold"});
  a->GetItems(0)->AddCHPX()->SetBold(true);
  TKDNCharRunFootnote *mark = a->InsertFootnoteRef(KDN_PARA_APPEND_POS);
  ASSERT_NE(mark->CHPX(), nullptr);  // the mark takes the text's properties
  mark->DeleteCHPX();                // and note marks are passed over when inheriting
  TKDNLogPara *b = d.Body.AppendPara();
  // With no runs of its own, the paragraph can only take bold from the one before, past the bare
  // note mark.
  b->Runs()->Clear();
  b->AppendTab();
  ASSERT_NE(b->CRLast()->CHPX(), nullptr);
  EXPECT_TRUE(b->CRLast()->CHPX()->GetBold());
}

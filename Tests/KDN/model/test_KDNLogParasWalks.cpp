// The paragraph list's automatic numbering, bullets and contents entries, its searches, and every
// whole-list walk over a three-level nested table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TreeTestDoc.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPos.h"

using namespace kdn;
using namespace kdn::test;

namespace {

// The paragraph lists of the nested fixture's cells, outermost first: A(0,0), B(0,0), C(1,1).
struct Nested {
  // Each pointer is borrowed from the document the fixture was built in, so a Nested must not
  // outlive its TreeTestDoc.
  TKDNTable *a = nullptr;
  TKDNLogParas *aCell = nullptr;
  TKDNLogParas *bCell = nullptr;
  TKDNLogParas *cCell = nullptr;

  // The walk down relies on the shape AddNestedTable3 builds: in the first two cells item 0 comes
  // before the nested table, hence GetTables(1). That index counts paragraphs and tables together,
  // so anything inserted ahead of a table would shift it.
  explicit Nested(TKDNLogParas *ABody) {
    a = AddNestedTable3(ABody);
    aCell = a->GetRows(0)->GetCells(0)->Paras();
    bCell = aCell->GetTables(1)->GetRows(0)->GetCells(0)->Paras();
    cCell = bCell->GetTables(1)->GetRows(1)->GetCells(1)->Paras();
  }
  // Looked up anew on each call, so it still gives the cell's current first paragraph after the
  // list has been refilled; a pointer saved earlier does not.
  TKDNLogPara *Deepest() const { return cCell->GetParas(0); }
};

// Null stands both for a paragraph without a PAPX and for a PAPX without numbering, so a test that
// needs to tell them apart must look at PAPX() itself.
TKDNNumbering *NumberingOf(TKDNLogPara *APara) {
  return APara->PAPX() ? APara->PAPX()->GetNumbering() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Numbering, bullets, contents
// ---------------------------------------------------------------------------------------------

TEST(KDNLogParasNumbering, NewParagraphsContinueAndLeaveTheList) {
  TreeTestDoc d;
  AddParas(&d.Body, {u"plain"});
  // Sets a state of the list that later AppendPara calls pick up; "plain" was added before it and
  // is not examined.
  d.Body.SetAutoNumbering(anstBullet);
  TKDNLogPara *p1 = d.Body.AppendPara();
  TKDNLogPara *p2 = d.Body.AppendPara();
  ASSERT_NE(NumberingOf(p1), nullptr);
  ASSERT_NE(NumberingOf(p2), nullptr);
  EXPECT_EQ(NumberingOf(p1)->FStyle, anstBullet);
  // The same FNumList means p2 continues p1's list; a second list of the same style would fail
  // here.
  EXPECT_EQ(NumberingOf(p2)->FNumList, NumberingOf(p1)->FNumList);
  EXPECT_EQ(NumberingOf(p2)->FLevel, 0);

  // Levels count from 0, so 1 is the second level. Changing the level must not start a new list,
  // which is why p3 is compared with p1.
  d.Body.SetNumberingLevel(1);
  TKDNLogPara *p3 = d.Body.AppendPara();
  ASSERT_NE(NumberingOf(p3), nullptr);
  EXPECT_EQ(NumberingOf(p3)->FNumList, NumberingOf(p1)->FNumList);
  EXPECT_EQ(NumberingOf(p3)->FLevel, 1);

  d.Body.SetAutoNumbering(anstNone);
  TKDNLogPara *p4 = d.Body.AppendPara();
  EXPECT_EQ(NumberingOf(p4), nullptr);
  // Leaving the list has to reset the indents too, or p4 would be unnumbered but still set in like
  // a list item.
  EXPECT_EQ(p4->PAPX()->GetIndentLeft(), 0);
  EXPECT_EQ(p4->PAPX()->GetIndentHanging(), 0);
  // The list before is untouched.
  EXPECT_NE(NumberingOf(p3), nullptr);
}

TEST(KDNLogParasNumbering, NumberStylesStartAMultilevelList) {
  TreeTestDoc d;
  d.Body.SetAutoNumbering(anstLowerRoman);
  TKDNLogPara *p = d.Body.AppendPara();
  ASSERT_NE(NumberingOf(p), nullptr);
  EXPECT_EQ(NumberingOf(p)->FStyle, anstLowerRoman);
  TKDNLogPara *q = d.Body.AppendPara();
  EXPECT_EQ(NumberingOf(q)->FNumList, NumberingOf(p)->FNumList);
}

// The indent comes from the numbering level and the other paragraph properties from the PAPX
// passed in; the space after of 4 shows that the latter survive.
TEST(KDNLogParasNumbering, AddBulletTakesTheLevelsIndent) {
  TreeTestDoc d;
  TKDNPAPX papx(&d.Model.MasterPAP);
  papx.SetSpaceAfter(4);
  // AddBullet counts levels from 1 while FLevel counts from 0, so the 2 given here is expected
  // back as 1.
  TKDNLogPara *p = d.Body.AddBullet(&d.Model.Numberings, &papx, 2);
  TKDNNumbering *level = NumberingOf(p);
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->FLevel, 1);
  EXPECT_EQ(p->PAPX()->GetSpaceAfter(), 4);
  EXPECT_EQ(p->PAPX()->GetIndentLeft(), level->FPAPX->GetIndentLeft());
  EXPECT_EQ(p->PAPX()->GetIndentHanging(), 0);
}

TEST(KDNLogParasContents, EntryAndReferenceAreLinkedByABookmark) {
  TreeTestDoc d;
  // A style name the document does not have must still produce an entry.
  TKDNLogPara *entry = d.Body.AddTOCItem(u"no such style", u"Chapter");
  ASSERT_EQ(d.Body.Count(), 1);
  TKDNCharRunInstrText *instr = entry->Runs()->FindInstrText(u" PAGEREF");
  ASSERT_NE(instr, nullptr);
  // The reference is tied to the entry through the PAGEREF instruction's FInstrId, which is also
  // the bookmark's name. The call adds two paragraphs, the text at index 1 and the returned one at
  // index 2, so the count goes from 1 to 3.
  TKDNLogPara *after = d.Body.AddTOCReference(entry, u"no such style", u"Chapter text");
  ASSERT_NE(after, nullptr);
  ASSERT_EQ(d.Body.Count(), 3);
  EXPECT_EQ(after, d.Body.GetParas(2));
  EXPECT_EQ(d.Body.GetParas(1)->GetPlainText(), u"Chapter text");
  EXPECT_NE(d.Model.Bookmarks.Find(instr->FInstrId), nullptr);
  // A paragraph without a page reference gives nothing.
  EXPECT_EQ(d.Body.AddTOCReference(d.Body.GetParas(1), u"x", u"y"), nullptr);
  EXPECT_EQ(d.Body.Count(), 3);
}

// ---------------------------------------------------------------------------------------------
// Searches
// ---------------------------------------------------------------------------------------------

TEST(KDNLogParasSearch, MarkersAreFoundInNestedCells) {
  TreeTestDoc d;
  AddParas(&d.Body, {u"before"});
  Nested n(&d.Body);
  TKDNLogPara *after = AddParas(&d.Body, {u"after"});
  TKDNCharRun *deep = n.Deepest()->Runs()->AddMarker(5);
  TKDNCharRun *late = after->Runs()->AddMarker(6);
  // Body items are 0 "before", 1 the table and 2 "after". A search from 1 still enters the table
  // and finds marker 5, while one from 2 has passed it. Id 7 is on no marker.
  struct Case {
    int start;
    Integer id;
    TKDNLogPara *para;
    TKDNCharRun *run;
  } cases[] = {
      {0, 5, n.Deepest(), deep}, {1, 5, n.Deepest(), deep}, {2, 5, nullptr, nullptr},
      {0, 6, after, late},       {0, 7, nullptr, nullptr},
  };
  for (const Case &c : cases) {
    TKDNLogPara *para = nullptr;
    TKDNCharRun *run = nullptr;
    EXPECT_EQ(d.Body.FindMarker(c.start, c.id, para, run), c.para != nullptr) << c.start << "/" << c.id;
    if (!c.para) continue;
    EXPECT_EQ(para, c.para);
    EXPECT_EQ(run, c.run);
  }
}

TEST(KDNLogParasSearch, GraphicsAndWatermarks) {
  TreeTestDoc d;
  AddParas(&d.Body, {u"x"});
  Nested n(&d.Body);
  // Text ahead of the graphic pushes its StartPos past 1, the value a fresh TKDNLogPos already
  // has, so the CharPos check cannot pass by default.
  n.Deepest()->Runs()->Add()->SetText(u"-");
  TKDNCharRunGraphic *gr = n.Deepest()->Runs()->AddGraphic(std::make_unique<TKDNGraphicLine>());
  TKDNLogPos pos;
  EXPECT_TRUE(d.Body.FindGraphic(gr->Graphic(), &pos));
  EXPECT_EQ(pos.Para(), n.Deepest());
  EXPECT_EQ(pos.CharPos(), gr->StartPos());
  // Same class as the graphic in the document but a different object: the search goes by identity,
  // not by kind.
  TKDNGraphicLine other;
  EXPECT_FALSE(d.Body.FindGraphic(&other, &pos));

  EXPECT_EQ(d.Body.FindWatermark(), nullptr);
  // A shape alone is no watermark; only the FIsWatermark flag makes FindWatermark return it.
  d.Body.GetParas(0)->AddGraphic(std::make_unique<TKDNGraphicShape>(nullptr));
  EXPECT_EQ(d.Body.FindWatermark(), nullptr);
  auto owned = std::make_unique<TKDNGraphicShape>(nullptr);
  owned->FIsWatermark = true;
  TKDNLogPara *last = AddParas(&d.Body, {u"y"});
  // The move leaves owned empty, so the returned pointer is the one to compare with.
  TKDNGraphicObj *mark = last->AddGraphic(std::move(owned));
  EXPECT_EQ(d.Body.FindWatermark(), mark);
}

// ---------------------------------------------------------------------------------------------
// Every walk over a three-level nested table
// ---------------------------------------------------------------------------------------------

TEST(KDNLogParasWalks, MaintenanceReachesTheDeepestCell) {
  TreeTestDoc d;
  Nested n(&d.Body);
  TKDNLogPara *c11 = n.Deepest();

  c11->GetItems(0)->AddCHPX();  // empty
  d.Body.CompactCHPXPAPX();
  EXPECT_EQ(c11->GetItems(0)->CHPX(), nullptr);

  // Misspelled is the only property here, so clearing it must also remove the CHPX left empty.
  c11->GetItems(0)->AddCHPX()->AddBoolean(kdciMisspelled, true);
  d.Body.ClearMisspelled();
  EXPECT_EQ(c11->GetItems(0)->CHPX(), nullptr);

  TKDNTable *c = n.bCell->GetTables(1);
  // Selects the innermost and the outermost table, so the clearing has to work at both ends of the
  // nesting.
  c->Select(true);
  n.a->Select(true);
  d.Body.ClearSelectedTables();
  EXPECT_FALSE(n.a->AnySelected());
  EXPECT_FALSE(c->AnySelected());

  // c11 belongs to the content dropped here, so the checks below fetch the paragraph through cCell
  // again. After ClearRows and Validate the emptied cell must hold one paragraph with one item.
  n.cCell->Clear();
  d.Body.ClearRows();
  d.Body.Validate();
  ASSERT_EQ(n.cCell->Count(), 1);
  EXPECT_EQ(n.cCell->GetParas(0)->Count(), 1);
}

TEST(KDNLogParasWalks, FormattingAndRevisionsReachTheDeepestCell) {
  TreeTestDoc d;
  AddParas(&d.Body, {u"before"});
  Nested n(&d.Body);
  AddParas(&d.Body, {u"after"});
  TKDNLogPara *c11 = n.Deepest();
  TKDNLogPos p1, p2;
  // The range runs from the start of item 0 to the end of item 2, so the table at item 1 lies
  // wholly inside it though neither end is in a cell.
  p1.Assign(d.Body.GetParas(0), 1);
  p2.AssignEnd(d.Body.GetParas(2));
  TKDNCHPX red(&d.Model.MasterCHP);
  red.SetColor(0x0000FF);
  d.Body.FormatRangeUncond(&red, &p1, &p2);
  ASSERT_NE(c11->GetItems(0)->CHPX(), nullptr);
  EXPECT_EQ(c11->GetItems(0)->CHPX()->GetColor(), 0x0000FFu);

  TKDNCHPX bold(&d.Model.MasterCHP);
  bold.SetBold(true);
  // Unlike a replacement of the properties, this must merge: bold is added and the colour set
  // before stays.
  d.Body.FormatRange(&bold, &p1, &p2);
  EXPECT_TRUE(c11->GetItems(0)->CHPX()->GetBold());
  EXPECT_EQ(c11->GetItems(0)->CHPX()->GetColor(), 0x0000FFu);

  TKDNRevisionData rev;
  rev.FId = 1;
  d.Body.ApplyRevision(&rev);
  for (int i = 0; i < c11->Count(); ++i) EXPECT_NE(c11->GetItems(i)->Revision(), nullptr);
}

TEST(KDNLogParasWalks, CopiesAndTextsOfANestedTable) {
  TreeTestDoc d, copy;
  AddParas(&d.Body, {u"x"});
  Nested n(&d.Body);
  // Shape and both texts are compared, since a copy could match in text and still differ in
  // structure.
  copy.Body.Assign(&d.Body, true);
  EXPECT_EQ(Shape(&copy.Body), Shape(&d.Body));
  EXPECT_EQ(copy.Body.GetPlainText(), d.Body.GetPlainText());
  EXPECT_EQ(copy.Body.GetFileText(), d.Body.GetFileText());
  // The copy's nested lists belong to the copy's cells.
  TKDNLogParas *aCell = copy.Body.GetTables(1)->GetRows(0)->GetCells(0)->Paras();
  // Fails if a copied cell still pointed to the list it was copied from.
  EXPECT_EQ(aCell->RootParas(), &copy.Body);
  // Level counts the tables around a list, so this cell, inside a table inside a table, gives 2.
  EXPECT_EQ(aCell->GetTables(1)->GetRows(0)->GetCells(0)->Paras()->Level(), 2);

  TreeTestDoc empty;
  // With false only the top-level outline is checked: the same number of items, and a table still
  // at index 1.
  empty.Body.Assign(&d.Body, false);
  EXPECT_EQ(empty.Body.Count(), d.Body.Count());
  EXPECT_EQ(empty.Body.GetItems(1)->Type_(), alptTable);
}

// The editor's selections: anchor and caret, select-all, tags, bookmarks made from tags, equal tab
// stops, columns and the section-break command.
#include <gtest/gtest.h>

#include "KDNEditTestSupport.h"
#include "layout/KDNSelections.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNLogSelection.h"
#include "rtl/Exception.h"

namespace kdn {
namespace {

using test::U8;

struct SelectionsTest : test::EditFixture {
  TKDNSelections *Sels() { return Doc->Selections(); }
  std::string SelText(int i) { return U8(Sels()->Items(i)->PlainText()); }
};

TEST_F(SelectionsTest, AnchorAndCaretMakeOneOrderedSelection) {
  SetText(u"hello world\r\nsecond");
  Caret(1, 4);
  Sels()->DropAnchor();
  EXPECT_EQ(Sels()->Status(), assUpdating);
  Caret(0, 7);
  Sels()->Update();
  ASSERT_EQ(Sels()->Count(), 1);
  EXPECT_EQ(Sels()->FirstPos()->Para(), Para(0));
  EXPECT_EQ(Sels()->FirstPos()->CharPos(), 7);
  EXPECT_EQ(Sels()->LastPos()->Para(), Para(1));
  EXPECT_EQ(Sels()->LastPos()->CharPos(), 4);
  // Anchor and caret at one place leave no selection.
  Sels()->Clear();
  EXPECT_EQ(Sels()->Status(), assNone);
  Sels()->DropAnchor();
  Sels()->Update();
  EXPECT_EQ(Sels()->Count(), 0);
}

// The editor's own selections take positions of their paragraphs' text only: a range ending past
// "Hello" (Len() 5, end 6) is refused and listed nowhere, so that deleting the selection, as the
// command does, or typing over it leaves the paragraph as it was.
TEST_F(SelectionsTest, ARangeEndingPastItsParagraphIsRefused) {
  const struct {
    Integer cp1, cp2;
  } refused[] = {{2, 7}, {6, 7}, {1, 1000000}, {0, 3}, {-1, 3}};
  for (const auto &c : refused) {
    SCOPED_TRACE(testing::Message() << c.cp1 << "-" << c.cp2);
    SetText(u"Hello\r\nworld");
    EXPECT_THROW(Sels()->Add(Para(0), c.cp1, Para(0), c.cp2), Exception);
    EXPECT_EQ(Sels()->Count(), 0);
    Doc->Command(kdcDelSelection);
    Sels()->SetPlainText(u"Z");
    EXPECT_EQ(Text(), "Hello\r\nworld\r\n");
  }
  // The end of the text itself is a place a range ends.
  SetText(u"Hello\r\nworld");
  Sels()->Add(Para(0), 2, Para(0), 6);
  Doc->Command(kdcDelSelection);
  EXPECT_EQ(Text(), "H\r\nworld\r\n");
}

TEST_F(SelectionsTest, SelectAllLeavesTheCaretAtTheEndOfTheFirstParagraph) {
  SetText(u"one\r\ntwo\r\nthree");
  Caret(2, 2);
  Sels()->SelectAll();
  ASSERT_EQ(Sels()->Count(), 1);
  EXPECT_EQ(Sels()->FirstPos()->Para(), Para(0));
  EXPECT_EQ(Sels()->FirstPos()->CharPos(), 1);
  EXPECT_EQ(Sels()->LastPos()->Para(), Para(2));
  EXPECT_TRUE(Sels()->LastPos()->CPIsAtEOP());
  EXPECT_EQ(Doc->CaretPos()->Para(), Para(0));
  EXPECT_EQ(Doc->CaretPos()->CharPos(), 4);
}

TEST_F(SelectionsTest, SelectBetweenTagsSkipsAnUnclosedTag) {
  SetText(u"a [x] b [y] c [z\r\n[w]");
  Sels()->SelectBetweenTags(u"[", u"]");
  ASSERT_EQ(Sels()->Count(), 3);
  EXPECT_EQ(SelText(0), "[x]");
  EXPECT_EQ(SelText(1), "[y]");
  EXPECT_EQ(SelText(2), "[w]");
}

TEST_F(SelectionsTest, BookmarksFromTagsCoverTheTagsAndCountUpUntilFree) {
  SetText(u"a [x] b [y] c [x] d [x]");
  // "bmx" taken by the first tag; the third tag's "bmx3" is taken before it, so it counts on.
  Para(0)->InsertBookmark(1, u"bmx3");
  Sels()->MakeBookmarksFromTags(u"[", u"]", u"bm");
  EXPECT_EQ(Sels()->Count(), 0);
  TKDNBookmarks *marks = Doc->Bookmarks();
  for (const char16_t *name : {u"bmx", u"bmy", u"bmx3", u"bmx4", u"bmx5"}) {
    EXPECT_NE(marks->Find(name), nullptr) << U8(name);
  }
  TKDNLogSelection sel;
  sel.Assign(marks->Find(u"bmy"));
  EXPECT_EQ(U8(sel.PlainText()), "[y]");
  EXPECT_EQ(Text(), "a [x] b [y] c [x] d [x]\r\n");
}

TEST_F(SelectionsTest, EqualTabStopsAreTheOnesEveryParagraphHas) {
  SetText(u"one\r\ntwo");
  Para(0)->AddTabStops();
  Para(0)->TabStops()->Add({36.0, 72.0});
  Para(1)->AddTabStops();
  Para(1)->TabStops()->Add({72.0, 108.0});
  Sels()->Add(0, 1);
  TKDNTabStops tabs;
  Sels()->GetEqualTabStops(&tabs);
  ASSERT_EQ(tabs.Count(), 1);
  EXPECT_DOUBLE_EQ(tabs.GetItems(0)->FPosition, 72.0);
  // Setting them gives both paragraphs a copy.
  Sels()->SetTabStops(&tabs);
  EXPECT_EQ(Para(0)->TabStops()->Count(), 1);
  EXPECT_EQ(Para(1)->TabStops()->Count(), 1);
}

TEST_F(SelectionsTest, ColumnsAreClampedToOneAndFortyFive) {
  SetText(u"one\r\ntwo");
  Caret(0, 1);
  EXPECT_EQ(Sels()->Columns(), 1);
  const struct { Integer set, expected; } cases[] = {{0, 1}, {40, 40}, {60, 45}, {2, 2}, {1, 1}};
  for (const auto &c : cases) {
    Sels()->SetColumns(c.set);
    EXPECT_EQ(Sels()->Columns(), c.expected) << c.set;
  }
  Sels()->Add(0, 0);
  EXPECT_EQ(Sels()->Columns(), -1);
}

TEST_F(SelectionsTest, SectionBreakMakesTheSectionContinuousAndMarksDirtyThroughTheParent) {
  SetText(u"one\r\ntwo");
  Caret(1, 1);
  Sels()->SetColumns(2);  // gives the body a section record
  ASSERT_NE(Para(0)->SEP(), nullptr);
  Para(0)->SEP()->FType = astNextPage;
  Doc->SetDirty(false);
  Sels()->InsertSectionBreak();
  EXPECT_EQ(Para(0)->SEP()->FType, astContinous);
  EXPECT_TRUE(Doc->Dirty());
  int seps = 0;
  for (int i = 0; i < Doc->Paras()->Count(); ++i) seps += Para(i)->SEP() ? 1 : 0;
  EXPECT_EQ(seps, 1);  // no new section
  // In a header the change reaches the main document.
  TKDNLogDocEditor *hdr = Doc->Headers()->AddDefault();
  hdr->SetFileText(u"h");
  TKDNLogPos start;
  start.Assign(hdr->FirstPara(), 1);
  hdr->CaretPos()->MoveToPos(&start);
  hdr->Selections()->SetColumns(2);
  Doc->SetDirty(false);
  hdr->SetDirty(false);
  hdr->Selections()->InsertSectionBreak();
  EXPECT_TRUE(Doc->Dirty());
}

TEST_F(SelectionsTest, FindHyperlinksSelectsEachLinkOfTheAddress) {
  SetText(u"x");
  Para(0)->AppendHyperlink(u"http://a.example", u"first");
  Para(0)->AppendPlainText(u" and ");
  Para(0)->AppendHyperlink(u"http://b.example", u"second");
  TKDNSelections *sel = Doc->Selections();
  sel->FindHyperlinks(u"http://b.example");
  ASSERT_EQ(sel->Count(), 1);
  EXPECT_EQ(test::U8(sel->First()->GetPlainText()), "second");
  sel->Clear();
  sel->FindHyperlinks(String());
  EXPECT_EQ(sel->Count(), 2);
  sel->Clear();
  sel->FindHyperlinks(u"http://none.example");
  EXPECT_EQ(sel->Count(), 0);
}

}  // namespace
}  // namespace kdn

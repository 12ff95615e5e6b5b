// The items of ordered content (blocks, paragraph content, run content, rows, cells) hold one
// element each: they are kept in their list itself, their alternatives share one slot, each
// alternative reads as nil unless it is the one held, making or setting one frees the other, and
// the tree reads and writes as before.
#include <gtest/gtest.h>

#include <memory>

#include "WmlSupport.h"

using namespace kdn;
using namespace kdn::wml;
using kdn::test::TWmlPart;
using kdn::test::WmlDocument;

namespace {
// A document part read from the body ABody.
struct TBody : TWmlPart<TDocxDocument> {
  explicit TBody(const std::string &ABody) { Read(WmlDocument(ABody)); }
  TCT_BlockContentXsbList *Blocks() { return Part.GetDocument()->FBody->FBlockContents.get(); }
};
}  // namespace

TEST(XsbSharedSlot, ItemsAreAnOwnerAndOneSlot) {
  // Thirty-odd alternatives each; a slot per alternative would be 8 bytes apiece.
  for (size_t size : {sizeof(TEG_RunInnerContent), sizeof(TEG_PContent), sizeof(TCT_BlockContent),
                      sizeof(TCT_RowContent), sizeof(TCT_CellContent), sizeof(TEG_HdrFtrRef)})
    EXPECT_EQ(size, sizeof(TXsbChoiceRecord));
}

TEST(XsbSharedSlot, EachItemShowsOnlyTheElementItHolds) {
  const std::string body =
      "<w:p><w:r><w:t>a</w:t><w:tab/><w:br w:type=\"page\"/><w:t>b</w:t></w:r></w:p>"
      "<w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl>";
  TBody d(body);
  EXPECT_TRUE(d.Reports.empty()) << d.Reports.front();
  auto *blocks = d.Blocks();
  ASSERT_EQ(blocks->Count(), 2);
  ASSERT_TRUE(blocks->GetItems(0)->FP);
  EXPECT_FALSE(blocks->GetItems(0)->FTbl);
  EXPECT_FALSE(blocks->GetItems(1)->FP);
  ASSERT_TRUE(blocks->GetItems(1)->FTbl);
  TCT_Row *row = blocks->GetItems(1)->FTbl->FRows->GetItems(0)->FTr.get();
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->FCells->Count(), 1);
  EXPECT_TRUE(row->FCells->GetItems(0)->FTc);
  EXPECT_FALSE(row->FCells->GetItems(0)->FSdt);

  TCT_R *r = blocks->GetItems(0)->FP->FEG_PContents->GetItems(0)->FR.get();
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->FContent->Count(), 4);
  TEG_RunInnerContent *first = r->FContent->GetItems(0);
  EXPECT_EQ(first->FT->FContent, "a");
  EXPECT_EQ(first->FTab.get(), nullptr);
  EXPECT_EQ(first->FBr, nullptr);
  EXPECT_STREQ(TEG_RunInnerContent::FDesc.Children[first->FT.FPtr.FWhich].Name, "t");
  EXPECT_TRUE(r->FContent->GetItems(1)->FTab);
  EXPECT_FALSE(r->FContent->GetItems(1)->FT);
  ASSERT_TRUE(r->FContent->GetItems(2)->FBr);
  EXPECT_EQ(r->FContent->GetItems(2)->FBr->FType, stbtPage);
  EXPECT_EQ(r->FContent->GetItems(3)->FT->FContent, "b");
  EXPECT_THROW(r->FContent->GetItems(4), std::exception);

  EXPECT_EQ(test::CanonicalDiff(*test::Canonical(WmlDocument(body), {}), *test::Canonical(d.Write(), {})), "");
}

TEST(XsbSharedSlot, ElementsThatNoAlternativeTakesMakeNoItem) {
  // An unknown element is reported and stays transparent: the paragraphs and runs inside it are
  // read as if it were not there, each one an item of its own, nothing replaced.
  const std::string body =
      "<w:unknownBlock><w:p><w:r><w:t>a</w:t></w:r></w:p><w:p><w:bdo><w:r><w:t>b</w:t></w:r>"
      "<w:r><w:t>c</w:t></w:r></w:bdo></w:p></w:unknownBlock>";
  TBody d(body);
  ASSERT_EQ(d.Reports.size(), 2u);
  auto *blocks = d.Blocks();
  ASSERT_EQ(blocks->Count(), 2);
  TEG_PContentXsbList *second = blocks->GetItems(1)->FP->FEG_PContents.get();
  ASSERT_EQ(second->Count(), 2);
  EXPECT_EQ(second->GetItems(0)->FR->FContent->GetItems(0)->FT->FContent, "b");
  EXPECT_EQ(second->GetItems(1)->FR->FContent->GetItems(0)->FT->FContent, "c");
}

TEST(XsbSharedSlot, ListsAddDeleteAndCountTheirItems) {
  TDocxDocument owner;
  TEG_PContentXsbList list(&owner);
  // Past the first item, which the list holds itself, and past several blocks.
  for (int i = 0; i < 40; ++i) list.Add()->Create_BookmarkEnd()->FId = i;
  list.Add();  // an item that holds nothing
  ASSERT_EQ(list.Count(), 41);
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(list.GetItems(i)->FBookmarkEnd) << i;
    EXPECT_EQ(list.GetItems(i)->FBookmarkEnd->FId, i);
    EXPECT_EQ(list.GetItems(i)->FR, nullptr);
  }
  EXPECT_EQ(list.GetItems(0)->FOwner, &owner);
  // Every item counts, also the empty one, as in other lists.
  EXPECT_EQ(list.CheckAssigned(), 41);
  list.Delete(0);
  list.Delete(38);
  ASSERT_EQ(list.Count(), 39);
  EXPECT_EQ(list.GetItems(0)->FBookmarkEnd->FId, 1);
  EXPECT_EQ(list.GetItems(37)->FBookmarkEnd->FId, 38);
  EXPECT_FALSE(list.GetItems(38)->FBookmarkEnd);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.CheckAssigned(), 0);
  list.Add()->Create_R();
  EXPECT_EQ(list.Count(), 1);
}

TEST(XsbSharedSlot, SettingOneAlternativeFreesTheOther) {
  TDocxDocument owner;
  TEG_RunInnerContent item(&owner);
  TCT_Text *t = item.Create_T();
  t->FContent = "x";
  EXPECT_EQ(item.FT.get(), t);
  // Emptying an alternative that is not held leaves the held one.
  item.FBr.reset();
  item.FTab.FPtr = nullptr;
  EXPECT_EQ(item.FT.get(), t);
  // Making another frees the text; the text reads as nil from then on.
  TCT_Br *br = item.Create_Br();
  EXPECT_EQ(item.FBr.get(), br);
  EXPECT_FALSE(item.FT);
  item.FT = std::make_unique<TCT_Text>(&owner);
  EXPECT_FALSE(item.FBr);
  EXPECT_TRUE(item.FT);
  item.Clear();
  EXPECT_FALSE(item.FT);
  EXPECT_EQ(item.FT.FPtr.FWhich, -1);

  // An alternative moves from one item to another: the source is empty, the object is freed once.
  TEG_RunInnerContent from(&owner), to(&owner);
  from.Create_Pict();
  to.Create_T();
  TXSBBase *pict = from.FPict.get();
  to.FPict.FPtr = std::move(from.FPict.FPtr);
  EXPECT_EQ(to.FPict.get(), pict);
  EXPECT_FALSE(to.FT);
  EXPECT_FALSE(from.FPict);
  EXPECT_EQ(from.FT.FPtr.FObject, nullptr);
  // Taken over as an owning pointer and handed back.
  std::unique_ptr<TXSBBase> owned(to.FPict.FPtr.release());
  EXPECT_FALSE(to.FPict);
  to.FPict.FPtr = std::move(owned);
  EXPECT_EQ(to.FPict.get(), pict);
}

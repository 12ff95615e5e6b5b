// The numbering store: lists and levels, ready-made lists and copying.
#include <gtest/gtest.h>

#include "model/KDNDocProps.h"
#include "model/KDNGraphics.h"
#include "rtl/StringList.h"

using namespace kdn;

TEST(Numberings, ReadyMadeNumberedListTextsAlignmentAndIndents) {
  struct Case {
    TKDNNumberingStyleType style;
    // The placeholder number is the level plus one: level 0 uses %1 and level 2 uses %3. Each
    // level shows its own number alone.
    String level0, level2;
    TKDNPapTextAlign align;
  } cases[] = {
      {anstDecimal, u"%1.", u"%3.", kdptaLeft},          {anstLowerLetter, u"%1.", u"%3.", kdptaLeft},
      {anstUpperLetter, u"%1.", u"%3.", kdptaLeft},      {anstDecimalParen, u"%1)", u"%3)", kdptaLeft},
      {anstLowerLetterParen, u"%1)", u"%3)", kdptaLeft}, {anstLowerRoman, u"%1.", u"%3.", kdptaRight},
      {anstUpperRoman, u"%1.", u"%3.", kdptaRight},      {anstNone, u"", u"", kdptaLeft},
      {anstBullet, u"\uF06C", u"\uF06C", kdptaLeft},
  };
  for (const Case &k : cases) {
    TKDNNumberings store;
    TKDNNumbering *l0 = store.AddNewNumbering(k.style);
    // The store is new for each style, so the first list gets id 0 and can be looked up by it
    // below.
    ASSERT_EQ(l0->GetId(), 0);
    TKDNNumberingsList *list = store.FindList(0);
    // AddNewNumbering returns level 0 but makes nine levels at once; the others are reached
    // through the list.
    ASSERT_EQ(list->Count(), 9);
    TKDNNumbering *l2 = list->GetItems(2);
    EXPECT_EQ(l0->FText, k.level0) << k.style;
    EXPECT_EQ(l2->FText, k.level2) << k.style;
    EXPECT_EQ(l2->FAlign, k.align) << k.style;
    EXPECT_EQ(l2->FStyle, k.style);
    EXPECT_EQ(l2->FLevel, 2);
    // The left indent is 36 points plus 18 for each level: 36 at level 0, 36 + 2 * 18 = 72 at
    // level 2 and 36 + 8 * 18 = 180 at level 8.
    EXPECT_EQ(l0->FPAPX->GetIndentLeft(), 36.0);
    EXPECT_EQ(l2->FPAPX->GetIndentLeft(), 72.0);
    EXPECT_EQ(l2->FPAPX->GetIndentHanging(), 18.0);
    EXPECT_EQ(list->GetItems(8)->FPAPX->GetIndentLeft(), 180.0);
    EXPECT_EQ(l2->FStartVal, 1) << "ready-made lists number from 1";
    // The bullet text is a private-use character that means something only in its symbol font, so
    // font and text must be set together.
    if (k.style == anstBullet) {
      EXPECT_EQ(l2->FCHPX->GetFontName(), u"Wingdings");
      EXPECT_EQ(l2->FCHPX->GetSize(), 8.0);
    }
  }
}

TEST(Numberings, ReadyMadeBulletAndMultilevelLists) {
  TKDNNumberings store;
  TKDNNumbering *b = store.AddNewBullet(u"o");
  EXPECT_EQ(b->FText, u"o");
  EXPECT_EQ(b->FStyle, anstBullet);
  EXPECT_EQ(b->FCHPX->GetFontName(), u"Wingdings");
  EXPECT_EQ(b->FStartVal, 1);
  // Level 3 follows the same steps as the numbered lists: 36 + 3 * 18 = 90.
  EXPECT_EQ(store.FindList(0)->GetItems(3)->FPAPX->GetIndentLeft(), 90.0);

  TKDNNumbering *dd = store.AddNewMultilevel(amls_1_1_1);
  TKDNNumberingsList *ddl = store.FindList(dd->GetId());
  // In this scheme the text grows with the level and repeats the numbers of the levels above it,
  // where the plain lists show one number.
  EXPECT_EQ(ddl->GetItems(2)->FText, u"%1.%2.%3.");
  EXPECT_EQ(ddl->GetItems(0)->FText, u"%1.");
  EXPECT_EQ(ddl->GetItems(2)->FStyle, anstDecimal);
  EXPECT_EQ(ddl->GetItems(2)->FPAPX->GetIndentLeft(), 72.0);
  EXPECT_EQ(ddl->GetItems(2)->FStartVal, 1);

  TKDNNumbering *dl = store.AddNewMultilevel(amls_1_a_i);
  TKDNNumberingsList *dll = store.FindList(dl->GetId());
  const TKDNNumberingStyleType kinds[] = {anstDecimal, anstLowerLetter, anstLowerRoman};
  // Three kinds repeat over the nine levels, so level 4 is 4 % 3 = 1, a lower-case letter.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(dll->GetItems(i)->FStyle, kinds[i % 3]) << i;
  EXPECT_EQ(dll->GetItems(4)->FStyle, anstLowerLetter);
  // The left indent here is 18 points for each level counted from one: 18 at level 0 and 5 * 18 =
  // 90 at level 4.
  EXPECT_EQ(dll->GetItems(4)->FPAPX->GetIndentLeft(), 90.0);
  EXPECT_EQ(dll->GetItems(0)->FPAPX->GetIndentLeft(), 18.0) << "one step less than the other schemes";
  EXPECT_EQ(dll->GetItems(4)->FText, u"%5.");
  EXPECT_EQ(dll->GetItems(4)->FAlign, kdptaLeft);
}

TEST(Numberings, AddCreatesLevelsUpToTheOneAsked) {
  TKDNNumberings store;
  // Asking for level 2 of a list that does not exist creates the list and levels 0 to 2, and
  // returns the last of them.
  TKDNNumbering *l2 = store.Add(5, 2);
  ASSERT_NE(l2, nullptr);
  EXPECT_EQ(l2->FLevel, 2);
  EXPECT_EQ(l2->GetId(), 5);
  EXPECT_EQ(store.FindList(5)->Count(), 3);
  // Null means that the level is already there, level 1 included, since it was made on the way to
  // 2. Callers who want the existing level use Find, which creates nothing.
  EXPECT_EQ(store.Add(5, 2), nullptr);
  EXPECT_EQ(store.Add(5, 1), nullptr);
  EXPECT_EQ(store.Find(5, 3), nullptr);
  EXPECT_EQ(store.Find(5, 1), store.FindList(5)->Items(1));
  EXPECT_EQ(store.Find(6, 0), nullptr);
  EXPECT_EQ(store.FindList(5)->Index(), 0);
  store.Add(2, 0);
  // Index is the place in the store by order of adding, not by id: list 2 comes after list 5.
  EXPECT_EQ(store.FindList(2)->Index(), 1);
}

TEST(NumberingsList, GetItemsClampsToTheNineLevels) {
  TKDNNumberings store;
  store.AddNewBullet(u"-");
  TKDNNumberingsList *list = store.GetItems(0);
  // GetItems limits the level to 0 to 8, so 12 gives the last level and -3 the first, while Items
  // takes the index as it is.
  EXPECT_EQ(list->GetItems(12), list->Items(8));
  EXPECT_EQ(list->GetItems(-3), list->Items(0));
  TKDNNumberingsList shortList(&store);
  shortList.Add();
  // The limit is the nine possible levels, not the number present: 5 passes it, but this list has
  // a single level, so the access throws.
  EXPECT_THROW(shortList.GetItems(5), Exception);
  EXPECT_EQ(shortList.Index(), 0) << "not in the store";
}

TEST(Numberings, NewListsGetAnIdNoListHas) {
  // The expected ids fit a search that starts at the number of lists and goes up past ids in use.
  // {0, 7} starts at 2, which is free; {2, 3, 4} starts at 3 and ends at 5. The gap at 1 in {0, 2}
  // is not filled.
  struct Case {
    std::vector<int> existing;
    int expected;
  } cases[] = {{{}, 0}, {{0, 7}, 2}, {{0, 2}, 3}, {{2, 3, 4}, 5}, {{1}, 2}};
  for (const Case &k : cases) {
    TKDNNumberings store;
    for (int id : k.existing) store.Add(id, 0);
    EXPECT_EQ(store.AddNewBullet(u"*")->GetId(), k.expected);
  }
}

TEST(Numberings, DefaultBulletLevelsOfListZero) {
  TKDNNumberings store;
  // On an empty store this makes list 0 with ready-made bullet levels, so level 3 has the indent
  // 36 + 3 * 18 = 90. Later calls find the same objects again.
  TKDNNumbering *l3 = store.AddOrGet(3);
  ASSERT_NE(l3, nullptr);
  EXPECT_EQ(l3->GetId(), 0);
  EXPECT_EQ(l3->FText, u"\uF06C");
  EXPECT_EQ(l3->FPAPX->GetIndentLeft(), 90.0);
  EXPECT_EQ(l3->FPAPX->GetIndentHanging(), 18.0);
  EXPECT_EQ(store.AddOrGet(3), l3);
  TKDNNumbering *l1 = store.AddOrGet(1);
  EXPECT_EQ(l1, store.FindList(0)->Items(1)) << "made by the first call, found now";
  EXPECT_EQ(store.Add(2), nullptr) << "list 0 already holds level 2";
}

TEST(Numberings, AssignCopiesListsAndLevelContent) {
  TKDNNumberings src;
  src.FIndent = 20;
  src.FCHP->FFontName = u"Symbol";
  TKDNNumbering *l = src.Add(4, 1);
  l->FText = u"%1.%2";
  l->FStyle = anstUpperRoman;
  l->FStyleEx = anstxHebrew1;
  l->FSuffix = 2;
  l->FAlign = kdptaCenter;
  l->FStartVal = 5;
  l->FCHPX->SetBold(true);
  l->FPAPX->SetIndentLeft(40);
  TKDNNumberings dst;
  // The bullet list is there to be thrown away: Assign replaces what the target holds, so a single
  // list remains.
  dst.AddNewBullet(u"x");
  dst.Assign(&src);
  ASSERT_EQ(dst.Count(), 1);
  EXPECT_EQ(dst.FIndent, 20.0);
  EXPECT_EQ(dst.FCHP->FFontName, u"Symbol");
  TKDNNumbering *c = dst.Find(4, 1);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->FText, u"%1.%2");
  EXPECT_EQ(c->FStyle, anstUpperRoman);
  EXPECT_EQ(c->FStyleEx, anstxHebrew1);
  EXPECT_EQ(c->FSuffix, 2);
  EXPECT_EQ(c->FAlign, kdptaCenter);
  EXPECT_EQ(c->FStartVal, 5);
  EXPECT_TRUE(c->FCHPX->GetBold());
  EXPECT_EQ(c->FPAPX->GetIndentLeft(), 40.0);
  // The links must be set anew in the copy. Left pointing at the source's masters, they would
  // dangle once that store is destroyed.
  EXPECT_EQ(c->FCHPX->FCHP, dst.FCHP.get()) << "the copy falls back to its own store's masters";
  EXPECT_EQ(c->FPAPX->FPAP, dst.FPAP.get());
  EXPECT_EQ(c->FNumList, dst.FindList(4));
  // Level 0 was made only as a step on the way to level 1, and it is copied as well.
  EXPECT_EQ(dst.Find(4, 0)->FLevel, 0);
}

TEST(Numbering, DebugList) {
  TKDNNumberings store;
  TKDNNumbering *l = store.AddNewNumbering(anstLowerRoman);
  TStringList out;
  l->GetDebugList(out, u"");
  // The heading for the character properties appears even with nothing under it, as this style
  // sets none. The paragraph values follow their own heading, indented by two spaces.
  std::vector<String> expected = {u"Id:0",         u"Level: 0",      u"Style: Lower Roman", u"StyleEx: 0",
                                  u"Suffix: 0",    u"Text: %1.",     u"Align: Right",       u"StartVal: 1",
                                  u"*** CHPX ***", u"*** PAPX *** ", u"  Indent left: 36",  u"  Indent hanging: 18"};
  ASSERT_EQ(out.Count(), static_cast<int>(expected.size()));
  for (int i = 0; i < out.Count(); ++i) EXPECT_EQ(out[i], expected[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(String(KDNNumberingStyleTypeName[anstLowerLetterParen]), u"Lower Letter Parenthesis");
  EXPECT_EQ(String(KDNBulletListStyleName[ablsRight]), u"Righ");
  EXPECT_EQ(String(KDNMultilevelListStyleName[amls_1_1_1]), u"Digit-Digit");
}

TEST(Numbering, PictureBullet) {
  TKDNNumberings store;
  ASSERT_NE(store.FPictBullets, nullptr);
  // The store's picture list keeps the canvas; a level only refers to it, and RefCount tells how
  // many such uses there are.
  TKDNGraphicBMPCanvas *dot = store.FPictBullets->AddCanvas(u"dot", 12, 9);
  TKDNGraphicBMPCanvas *star = store.FPictBullets->AddCanvas(u"star", 8, 8);
  TKDNNumbering *l = store.AddNewBullet(u"x");
  TKDNGraphicPicture *g = l->AddPicture(dot);
  ASSERT_EQ(l->FPicture.get(), g);
  EXPECT_EQ(g->Picture(), dot);
  // The graphic takes its first size from the picture and can be resized later without changing
  // the picture.
  EXPECT_EQ(g->FWidth, 12);
  EXPECT_FALSE(g->HasCrop());
  EXPECT_EQ(dot->RefCount(), 1);
  TStringList out;
  l->GetDebugList(out, u"> ");
  EXPECT_EQ(out[out.Count() - 1], u"> [Picture]");
  // A new bullet picture replaces the old one and gives up its use.
  l->AddPicture(star);
  EXPECT_EQ(dot->RefCount(), 0);
  EXPECT_EQ(star->RefCount(), 1);
}

TEST(Numbering, AssignCopiesThePictureBulletIntoItsOwnStore) {
  TKDNNumberings src;
  TKDNGraphicBMPCanvas *dot = src.FPictBullets->AddCanvas(u"dot", 12, 9);
  TKDNNumbering *l = src.Add(3, 0);
  TKDNGraphicPicture *g = l->AddPicture(dot);
  // A size different from the picture's 12 by 9 shows below that the graphic's own measurements
  // are copied, not taken from the picture again.
  g->SetWidth(6);
  g->SetHeight(4);

  TKDNNumberings dst;
  dst.Assign(&src);
  TKDNNumbering *c = dst.Find(3, 0);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->FPicture, nullptr);
  EXPECT_NE(c->FPicture.get(), g);
  TKDNPicture *copied = c->FPicture->Picture();
  ASSERT_NE(copied, nullptr);
  // Across stores the picture itself is copied too. The new level then uses a picture its own
  // store holds, and the count of the original stays at 1.
  EXPECT_EQ(copied->Owner(), dst.FPictBullets.get());
  EXPECT_EQ(copied->Width(), 12);
  EXPECT_EQ(copied->RefCount(), 1);
  EXPECT_EQ(c->FPicture->FWidth, 6);
  EXPECT_EQ(c->FPicture->FHeight, 4);
  EXPECT_EQ(dot->RefCount(), 1);

  // Copying a level without a picture over one with a picture drops it.
  TKDNNumbering *plain = dst.AddNewBullet(u"-");
  c->Assign(plain);
  EXPECT_EQ(c->FPicture, nullptr);
  // The picture stays in the store with no users; dropping the level's graphic gives up the use
  // and does not remove the picture.
  EXPECT_EQ(copied->RefCount(), 0);
  // Within one store the level shares the stored picture.
  TKDNNumbering *same = src.Add(3, 1);
  same->Assign(l);
  ASSERT_NE(same->FPicture, nullptr);
  EXPECT_EQ(same->FPicture->Picture(), dot);
  EXPECT_EQ(dot->RefCount(), 2);
}

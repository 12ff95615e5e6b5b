// Find and replace over the editor's document: hits in document order, counting replacements,
// the walk ending and starting again at the caret, search ranges, and a replace loop whose
// replacement contains the searched text.
#include <gtest/gtest.h>

#include "KDNEditTestSupport.h"
#include "layout/KDNFindReplace.h"
#include "layout/KDNSelections.h"
#include "model/KDNLogSelection.h"

namespace kdn {
namespace {

using test::U8;

struct FindReplaceTest : test::EditFixture {
  TKDNFindReplaceText *FR() { return Doc->FindReplace(); }
  // "para:pos" of every selection's first position.
  std::string Hits(TKDNLogSelections *ASels) {
    // Paragraphs count from 0 and characters from 1, so a hit at the very start of the text reads
    // "0:1".
    std::string s;
    for (int i = 0; i < ASels->Count(); ++i) {
      TKDNLogPos *p = ASels->Items(i)->FirstPos();
      if (!s.empty()) s += " ";
      s += std::to_string(p->Para()->Index()) + ":" + std::to_string(p->CharPos());
    }
    return s;
  }
};

TEST_F(FindReplaceTest, FindAllAddsHitsInDocumentOrder) {
  SetText(u"cat and cat\r\nno\r\na cat");
  TKDNLogSelections sels;
  // "cat and " is eight characters long, so the second hit starts at 9.
  EXPECT_TRUE(FR()->FindAll(u"cat", &sels));
  EXPECT_EQ(Hits(&sels), "0:1 0:9 2:3");
  EXPECT_EQ(U8(sels.Items(2)->PlainText()), "cat");
  // Nil means the editor's own selections.
  EXPECT_TRUE(FR()->FindAll(u"no", nullptr));
  EXPECT_EQ(Hits(Doc->Selections()), "1:1");
  TKDNLogSelections none;
  EXPECT_FALSE(FR()->FindAll(u"dog", &none));
  // LastFound follows the latest search, so the failed one resets it after the earlier hits.
  EXPECT_FALSE(FR()->LastFound());
}

TEST_F(FindReplaceTest, ReplaceAllCountsAndReplacesByALongerWord) {
  const struct {
    const char16_t *text, *find, *repl;
    Integer count;
    const char *result;
  } cases[] = {
      {u"cat and cat\r\na cat", u"cat", u"tiger", 3, "tiger and tiger\r\na tiger\r\n"},
      {u"aaa", u"a", u"aa", 3, "aaaaaa\r\n"},
      {u"abc", u"x", u"y", 0, "abc\r\n"},
      {u"ab ab", u"ab", u"", 2, " \r\n"},
  };
  // The case "aaa" with "aa" for "a" gives 3 and six letters: the search goes on behind each
  // replacement and does not find its own output. An empty replacement deletes the hits and still
  // counts them. Text() ends every paragraph with a line break, hence the "\r\n" the inputs lack.
  for (const auto &c : cases) {
    SetText(c.text);
    FR()->BeginFind(c.find);
    FR()->SetCurrReplace(c.repl);
    EXPECT_EQ(FR()->ReplaceAll(), c.count) << U8(c.text);
    EXPECT_EQ(FR()->LastReplaceCount(), c.count);
    EXPECT_EQ(Text(), c.result);
    // Replacing everything leaves no hit selected.
    EXPECT_EQ(Doc->Selections()->Count(), 0);
  }
}

TEST_F(FindReplaceTest, FindNextEndsAfterTheLastHitThenStartsAgainAtTheCaret) {
  SetText(u"x1\r\nx2");
  FR()->BeginFind(u"x");
  ASSERT_TRUE(FR()->FindNext());
  EXPECT_EQ(FR()->CurrPos()->Para(), Para(0));
  ASSERT_TRUE(FR()->FindNext());
  EXPECT_EQ(FR()->CurrPos()->Para(), Para(1));
  EXPECT_FALSE(FR()->FindNext());
  // A walk that has ended has no current paragraph, so CurrPos()->Para() must be checked before
  // use.
  EXPECT_EQ(FR()->CurrPos()->Para(), nullptr);
  // The hit in paragraph 0 is passed over by the next search, which shows that it starts at the
  // caret and not at the top of the document.
  Caret(1, 1);
  ASSERT_TRUE(FR()->FindNext());
  EXPECT_EQ(FR()->CurrPos()->Para(), Para(1));
}

TEST_F(FindReplaceTest, FindNextAndSelectMovesTheCaretAndSelectsTheHit) {
  SetText(u"one two");
  FR()->BeginFindUI(u"two");
  ASSERT_TRUE(FR()->FindNextAndSelect());
  // The caret stands before the hit's first character: "one " takes positions 1 to 4.
  EXPECT_EQ(Doc->CaretPos()->CharPos(), 5);
  ASSERT_EQ(Doc->Selections()->Count(), 1);
  EXPECT_EQ(U8(Doc->Selections()->First()->PlainText()), "two");
}

TEST_F(FindReplaceTest, SearchRangeLimitsTheHits) {
  SetText(u"ab ab ab");
  FR()->SearchRange()->FirstPos()->Assign(Para(0), 1);
  // The hits would be at 1, 4 and 7. The second covers characters 4 and 5 and still counts with
  // the range's last position at 5; the third lies outside.
  FR()->SearchRange()->LastPos()->Assign(Para(0), 5);
  TKDNLogSelections sels;
  FR()->FindAll(u"ab", &sels);
  EXPECT_EQ(Hits(&sels), "0:1 0:4");
}

TEST_F(FindReplaceTest, BeginFindUIStartsAtTheOnlySelectionOrElseAtTheCaret) {
  SetText(u"ab ab ab");
  Caret(0, 6);
  // A start at the caret, or at the selection's end, would give the hit at 7. Finding the one at 4
  // shows that the search begins at the selection's first position.
  Doc->Selections()->Add(Para(0), 3, Para(0), 5);
  FR()->BeginFindUI(u"ab");
  ASSERT_TRUE(FR()->FindNext());
  EXPECT_EQ(FR()->CurrPos()->CharPos(), 4);
  // With a second selection there is no single one to start from, so the caret at 6 decides and
  // the hit at 7 comes next.
  Doc->Selections()->Add(Para(0), 1, Para(0), 2);
  FR()->BeginFindUI(u"ab");
  ASSERT_TRUE(FR()->FindNext());
  EXPECT_EQ(FR()->CurrPos()->CharPos(), 7);
}

TEST_F(FindReplaceTest, RestartWithoutSearchTextDoesNothing) {
  SetText(u"ab");
  FR()->EndFind();
  FR()->SetCurrFind(String());
  // With no text to look for, Restart must return quietly and leave nothing for FindNext to find.
  FR()->Restart(Doc->CaretPos());
  EXPECT_FALSE(FR()->FindNext());
}

TEST_F(FindReplaceTest, ReplaceGoesOnAfterTheReplacement) {
  SetText(u"a-a\r\na");
  FR()->BeginReplaceUI(u"a", u"aa");
  int rounds = 0;
  // FindNext sets the hit that Replace then changes, so the two alternate. The limit of 20 turns a
  // loop that keeps finding its own replacements into a failed count instead of a hang.
  while (FR()->FindNext() && rounds < 20) {
    FR()->Replace();
    ++rounds;
  }
  EXPECT_EQ(rounds, 3);
  EXPECT_EQ(Text(), "aa-aa\r\naa\r\n");
  EXPECT_EQ(Doc->CaretPos()->Para(), Para(1));
  // The caret ends behind the last replacement, whose two letters take positions 1 and 2.
  EXPECT_EQ(Doc->CaretPos()->CharPos(), 3);
}

}  // namespace
}  // namespace kdn

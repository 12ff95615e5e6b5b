// Selections over a body paragraph list: text, replacing, deleting, formatting, lists, bookmarks,
// hyperlinks, words and cells.
#include <gtest/gtest.h>

#include <climits>

#include "foundation/KDNFramework.h"
#include "model/KDNFields.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogPos.h"
#include "model/KDNLogSelection.h"
#include "rtl/Exception.h"
#include "rtl/SysUtils.h"
#include "test_KDNRevisionTree.h"
#include "system/KDNPlatformWin.h"

using namespace kdn;
using namespace kdn::test;

namespace {

// Test document shared by the cases below: it holds one paragraph per given text, plus the
// selection list Sels. Sels is declared here and not in the base, so it is destroyed before the
// paragraphs its selections point to. Positions count from 1 and name the gap before a character,
// so 1 to 4 covers the whole of "abc" and the last position is exclusive.
struct SelDoc : RevisionDoc {
  TKDNLogSelections Sels;

  explicit SelDoc(std::initializer_list<const char16_t *> ATexts) {
    for (const char16_t *t : ATexts) Para(t);
  }
  // AIndex counts the entries of the body list from 0, and a table takes an entry of its own: with
  // one table between two paragraphs, the second paragraph has index 2. Removing or joining
  // paragraphs shifts the later indexes, so a pointer fetched earlier need not match a new P()
  // call.
  TKDNLogPara *P(int AIndex) { return Paras.GetParas(AIndex); }
  TKDNLogSelection *Sel(int AP1, int ACP1, int AP2, int ACP2) { return Sels.Add(P(AP1), ACP1, P(AP2), ACP2); }
};

// The cell's first paragraph (a new cell gets its empty paragraph).
TKDNLogPara *CellPara(TKDNTable *ATable, int ACol, int ARow) {
  TKDNLogParas *paras = ATable->GetCells(ACol, ARow)->Paras();
  // Without this step the list of a new cell is still empty and First() would have no paragraph to
  // give.
  if (paras->Empty()) paras->Validate();
  return paras->First();
}

}  // namespace

TEST(LogSelection, TextAndShape) {
  const struct {
    int p1, cp1, p2, cp2;
    const char *text;
    bool valid, empty, entirePara, hasPara;
    // Len() is the last char position minus the first, whatever paragraphs they are in, so it
    // measures text only inside one paragraph. From 0:4 to 1:1 it is 1 - 4 = -3, and from 0:3 to
    // 1:3 it is 0 although five characters are selected.
    int len;
  } cases[] = {
      {0, 1, 0, 4, "abc", true, false, true, true, 3},
      {0, 2, 0, 3, "b", true, false, false, false, 1},
      {0, 2, 0, 2, "", true, true, false, false, 0},
      {0, 3, 1, 3, "c\r\nde", true, false, false, true, 0},
      {0, 1, 2, 3, "abc\r\ndefg\r\nhi", true, false, false, true, 2},
      {0, 4, 1, 1, "\r\n", true, false, false, true, -3},
      {0, 2, 2, 1, "bc\r\ndefg\r\n", true, false, false, true, -1},
      {1, 2, 0, 1, "", false, false, false, true, -1},  // reversed
      // A last position beyond the end is refused (LogSelections.EndsOutsideTheParagraphAreRefused).
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.p1 << ":" << c.cp1 << "-" << c.p2 << ":" << c.cp2);
    SelDoc d({u"abc", u"defg", u"hi"});
    // The list accepts reversed ends; it is Valid() that reports them, and such a selection yields
    // no text.
    TKDNLogSelection *s = d.Sel(c.p1, c.cp1, c.p2, c.cp2);
    EXPECT_EQ(U8(s->GetPlainText()), c.text);
    EXPECT_EQ(s->Valid(), c.valid);
    EXPECT_EQ(s->IsEmpty(), c.empty);
    // IsEntirePara() holds only for the row that covers one paragraph from start to end. HasPara()
    // is wider: it is also true as soon as the ends lie in different paragraphs.
    EXPECT_EQ(s->IsEntirePara(), c.entirePara);
    EXPECT_EQ(s->HasPara(), c.hasPara);
    EXPECT_EQ(s->Len(), c.len);
    // A selection of a paragraph break alone is valid and not empty, yet it is not text, because
    // trimming "\r\n" leaves nothing.
    EXPECT_EQ(s->IsText(), c.valid && !Trim(String(s->GetPlainText())).empty());
  }
}

TEST(LogSelection, WholeListAndAssign) {
  SelDoc d({u"abc", u"defg"});
  // A selection can live outside any list. It starts with both ends unassigned, which counts as
  // empty and gives empty text.
  TKDNLogSelection s;
  EXPECT_FALSE(s.Assigned());
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(s.GetPlainText(), u"");
  s.FirstPos()->Assign(d.P(0), 1);
  s.LastPos()->AssignEnd(d.P(1));
  EXPECT_TRUE(s.IsEntireParas());
  s.LastPos()->Assign(d.P(1), 2);
  EXPECT_FALSE(s.IsEntireParas());
  s.SetToEndOfDoc();
  EXPECT_EQ(s.FirstPos()->Para(), d.P(1));
  // "defg" has four characters, so the end of the document is position 5, one past the last
  // character.
  EXPECT_EQ(s.FirstPos()->CharPos(), 5);
  s.SetToBeginningOfDoc();
  EXPECT_EQ(s.FirstPos()->Para(), d.P(0));
  EXPECT_EQ(s.LastPos()->CharPos(), 1);
  TKDNLogSelection t;
  t.Assign(&d.Paras);
  EXPECT_EQ(t.FirstPos()->Para(), d.P(0));
  EXPECT_EQ(t.LastPos()->Para(), d.P(1));
  // Assigning a paragraph list puts the last position at the start of the last paragraph, so the
  // text of that paragraph is not covered. Sels.Add with two paragraphs, by contrast, runs to the
  // end of the second one.
  EXPECT_EQ(t.LastPos()->CharPos(), 1);
  t.Assign(&s);
  EXPECT_EQ(t.LastPos()->Para(), s.LastPos()->Para());
}

TEST(LogSelection, HitOfAnotherSelection) {
  // This selection: 3..7 of "abcdefghij".
  const struct {
    int cp1, cp2;
    // The result says where the ends of the other selection fall relative to this one: alshFirst
    // means that only its first end is inside, alshLast only its last. The bounds count as inside,
    // so 3 to 7 against itself gives alshFirstAndLast.
    TKDNLogSelectionHit hit;
  } cases[] = {{1, 2, alshBothLess}, {8, 9, alshBothGreater},          {4, 6, alshFirstAndLast}, {5, 9, alshFirst},
               {1, 4, alshLast},     {1, 9, alshFirstLessLastGreater}, {3, 7, alshFirstAndLast}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.cp1 << "-" << c.cp2);
    SelDoc d({u"abcdefghij"});
    TKDNLogSelection *s = d.Sel(0, 3, 0, 7);
    TKDNLogSelection *o = d.Sel(0, c.cp1, 0, c.cp2);
    EXPECT_EQ(s->Hit(o), c.hit);
  }
  SelDoc d({u"abcdefghij"});
  TKDNLogSelection *s = d.Sel(0, 3, 0, 7);
  const struct {
    int cp;
    bool equal, strict;
  } pos[] = {{2, false, false}, {3, true, false}, {5, true, true}, {7, true, false}, {8, false, false}};
  for (const auto &c : pos) {
    // The flag decides whether the two ends belong to the selection. With true, 3 and 7 are hits;
    // with false only the positions strictly between them are, such as 5.
    EXPECT_EQ(s->Hit(d.P(0), c.cp, true), c.equal) << c.cp;
    EXPECT_EQ(s->Hit(d.P(0), c.cp, false), c.strict) << c.cp;
  }
}

TEST(LogSelection, SetPlainTextKeepsThePropertiesAtTheStart) {
  SelDoc d({});
  TKDNLogPara *p = d.Paras.AppendPara();
  p->Runs()->Add()->SetText(u"Hello ");
  TKDNCharRun *bold = p->Runs()->Add();
  bold->SetText(u"world");
  bold->AddCHPX()->SetBold(true);
  // "Hello " fills positions 1 to 6, so the bold run starts exactly at 7 and "world" ends at 12.
  // The selection therefore starts on the run boundary, where the new text could take its
  // properties from either run.
  TKDNLogSelection *s = d.Sels.Add(p, 7, p, 12);
  s->SetPlainText(u"you");
  EXPECT_EQ(p->GetPlainText(), u"Hello you");
  EXPECT_EQ(s->GetPlainText(), u"you");
  TKDNLogPos at;
  // Position 8 stands before the "o" of "you", inside the replaced text, so the lookup cannot pick
  // up the run before it.
  at.Assign(p, 8);
  ASSERT_NE(at.GetCHPX(), nullptr);
  EXPECT_TRUE(at.GetCHPX()->GetBold());
}

TEST(LogSelection, SetPlainTextMovesTheOtherSelections) {
  {
    SelDoc d({u"Hello world"});
    TKDNLogSelection *s1 = d.Sel(0, 1, 0, 7);
    TKDNLogSelection *s2 = d.Sel(0, 7, 0, 12);
    // Six characters become three, so the second selection has to move from 7-12 to 4-9 to keep
    // covering "world".
    s1->SetPlainText(u"Hi ");
    EXPECT_EQ(d.P(0)->GetPlainText(), u"Hi world");
    EXPECT_EQ(s2->GetPlainText(), u"world");
  }
  {
    SelDoc d({u"abc", u"defg", u"z"});
    // The replacement swallows the paragraph break, which joins the rest of "defg" to the first
    // paragraph. The second selection must change paragraph as well as position: from 1:3-1:5 to
    // 0:3-0:5 in "aXfg".
    TKDNLogSelection *s1 = d.Sel(0, 2, 1, 3);
    TKDNLogSelection *s2 = d.Sel(1, 3, 1, 5);
    TKDNLogSelection *s3 = d.Sel(2, 1, 2, 2);
    s1->SetPlainText(u"X");
    EXPECT_EQ(U8(d.Text()), "aXfg|z");
    EXPECT_EQ(U8(s1->GetPlainText()), "X");
    EXPECT_EQ(U8(s2->GetPlainText()), "fg") << "a selection behind the old end moves with its text";
    EXPECT_EQ(U8(s3->GetPlainText()), "z") << "one in another paragraph stays";
  }
}

TEST(LogSelection, Delete) {
  const struct {
    int p1, cp1, p2, cp2;
    bool tracked;
    const char *text;
  } cases[] = {
      {0, 2, 0, 3, false, "ac|defg|hi"},  {0, 3, 1, 3, false, "abfg|hi"},    {0, 1, 2, 1, false, "hi"},
      {0, 1, 0, 1, false, "abc|defg|hi"}, {0, 2, 0, 3, true, "abc|defg|hi"},  // tracked: the text stays, marked
      {0, 3, 2, 2, true, "abc|defg|hi"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.p1 << ":" << c.cp1 << "-" << c.p2 << ":" << c.cp2);
    SelDoc d({u"abc", u"defg", u"hi"});
    TKDNLogSelection *s = d.Sel(c.p1, c.cp1, c.p2, c.cp2);
    // A null revision means a plain deletion. Otherwise the test keeps ownership through the
    // unique_ptr and hands Delete only the raw pointer, so the data must stay alive until the
    // marked text has been dealt with.
    std::unique_ptr<TKDNRevisionData> rev = c.tracked ? d.Rev.Add(u"Ann", artDelete) : nullptr;
    s->Delete(rev.get());
    EXPECT_EQ(U8(d.Text()), c.text);
    EXPECT_FALSE(s->FirstPos()->Assigned()) << "both ends are cleared";
    if (c.tracked) {
      // Ranges() is filled by Collect(), so it has to run before the count is read. The deletion
      // from 0:3 to 2:2 crosses two paragraph breaks and still has to come out as a single range.
      d.Rev.Collect();
      ASSERT_EQ(d.Rev.Ranges()->Count(), 1);
      EXPECT_EQ(d.Rev.Ranges()->GetItems(0)->Revision()->FRevType, artDelete);
      d.Rev.AcceptAll();
      EXPECT_NE(U8(d.Text()), c.text) << "accepting removes the marked text";
    }
  }
}

TEST(LogSelection, DeleteAParagraphMarkAlone) {
  SelDoc d({u"abc", u"defg"});
  TKDNLogSelection *s = d.Sel(0, 4, 0, 4);
  // The pilcrow: a step past the end, which no position given from outside reaches.
  ASSERT_TRUE(s->LastPos()->MoveCharNext());
  // The positions of "abc" run from 1 to 4, so 5 lies behind the paragraph mark. Valid() rejects
  // such an end, but Delete still acts on it.
  ASSERT_EQ(s->LastPos()->CharPos(), 5);
  ASSERT_FALSE(s->Valid());
  s->Delete(nullptr);
  EXPECT_EQ(U8(d.Text()), "defg");
}

// A selection's ends are positions in their paragraphs' text (1 .. Len() + 1) or refused, with
// "Invalid char pos" and no selection listed: an end past the text made a selection whose Delete
// removed the whole paragraph and whose SetPlainText lost the new text.
TEST(LogSelections, EndsOutsideTheParagraphAreRefused) {
  const struct {
    // "Hello" allows 1 to 6. The rows break the rule at the first end, the last end or both, by
    // one step and by extreme values; at INT_MIN even subtracting one from the position would
    // overflow.
    Integer cp1, cp2;
  } refused[] = {{6, 7}, {2, 7}, {1, 1000000000}, {0, 3}, {-1, 3}, {INT_MIN, 3}, {2, INT_MIN}, {7, 7}};
  for (const auto &c : refused) {
    SCOPED_TRACE(testing::Message() << c.cp1 << "-" << c.cp2);
    SelDoc d({u"Hello", u"next"});
    // A try block is used because the message is checked as well as the type; EXPECT_THROW checks
    // only the type.
    try {
      d.Sels.Add(d.P(0), c.cp1, d.P(0), c.cp2);
      ADD_FAILURE() << "accepted";
    } catch (const Exception &e) {
      EXPECT_EQ(e.Message(), u"Invalid char pos");
    }
    EXPECT_EQ(d.Sels.Count(), 0);
    // With no selection listed, deleting and replacing through the list must leave the text as it
    // is.
    d.Sels.Delete(nullptr);
    d.Sels.SetPlainText(u"Z");
    EXPECT_EQ(U8(d.Text()), "Hello|next");
  }
  // The end of the text is a position; the end marker stands for it.
  SelDoc d({u"Hello", u"next"});
  d.Sels.Add(d.P(0), 6, d.P(0), 6);
  // The marker is resolved when the selection is added: the position reads back as 6, the real end
  // of "Hello", and not as the marker value.
  TKDNLogSelection *s = d.Sels.Add(d.P(0), 2, d.P(0), KDN_PARA_APPEND_POS);
  EXPECT_EQ(s->LastPos()->CharPos(), 6);
  s->SetPlainText(u"Z");
  EXPECT_EQ(U8(d.Text()), "HZ|next");
  // An end moved past the text later is refused too, and stays where it was.
  EXPECT_THROW(s->LastPos()->SetCharPos(4), Exception);
  EXPECT_EQ(s->LastPos()->CharPos(), 3);
  // "next" ends at position 5. The check comes before the position changes, so a refused Assign
  // leaves the old paragraph in place and not just the old char position.
  EXPECT_THROW(s->LastPos()->Assign(d.P(1), 6), Exception);
  EXPECT_EQ(s->LastPos()->Para(), d.P(0));
}

TEST(LogSelection, DeleteOverCellsEmptiesThem) {
  SelDoc d({u"before"});
  TKDNTable *t = d.Paras.AddTable(2, 2);
  ASSERT_NE(t, nullptr);
  // The letter is 'a' + r * 2 + col, so the first row holds a and b, the second c and d.
  for (int r = 0; r < 2; ++r)
    for (int col = 0; col < 2; ++col) CellPara(t, col, r)->AppendPlainText(String(1, Char(u'a' + r * 2 + col)));
  d.Para(u"after");
  // The selection runs from the start of "a" to the end of "b", which covers the first row only.
  // Deleting it empties the two cells but keeps them and their paragraphs, so they can still be
  // looked up afterwards.
  TKDNLogSelection *s = d.Sels.Add(CellPara(t, 0, 0), 1, CellPara(t, 1, 0), 2);
  EXPECT_EQ(s->SelectionMode(), kdsmText);
  s->Delete(nullptr);
  EXPECT_EQ(CellPara(t, 0, 0)->GetPlainText(), u"");
  EXPECT_EQ(CellPara(t, 1, 0)->GetPlainText(), u"");
  EXPECT_EQ(CellPara(t, 0, 1)->GetPlainText(), u"c") << "cells outside the block keep their text";
  EXPECT_EQ(d.P(0)->GetPlainText(), u"before");
}

TEST(LogSelection, SelectionModes) {
  SelDoc d({u"top"});
  TKDNTable *t1 = d.Paras.AddTable(2, 2);
  d.Para(u"mid");
  TKDNTable *t2 = d.Paras.AddTable(1, 1);
  d.Para(u"end");
  TKDNLogPara *top = d.P(0);
  const struct {
    TKDNLogPara *a, *b;
    TKDNSelectionMode mode;
    // IsCells() asks whether both ends are in cells, and is independent of the mode: two different
    // cells of one table give kdsmText and still count as cells. Ends in two different tables give
    // kdsmRows, and one end outside a table makes it false.
    bool cells;
  } cases[] = {
      {top, top, kdsmText, false},
      {top, CellPara(t1, 0, 0), kdsmText, false},
      {CellPara(t1, 0, 0), CellPara(t1, 0, 0), kdsmCells, true},
      {CellPara(t1, 0, 0), CellPara(t1, 1, 1), kdsmText, true},
      {CellPara(t1, 0, 0), CellPara(t2, 0, 0), kdsmRows, true},
  };
  int i = 0;
  for (const auto &c : cases) {
    TKDNLogSelection s;
    s.FirstPos()->Assign(c.a, 1);
    s.LastPos()->Assign(c.b, 1);
    EXPECT_EQ(s.SelectionMode(), c.mode) << i;
    EXPECT_EQ(s.IsCells(), c.cells) << i;
    ++i;
  }
}

TEST(LogSelection, FormatReachesIntoTables) {
  SelDoc d({u"ab"});
  TKDNTable *t = d.Paras.AddTable(2, 1);
  CellPara(t, 0, 0)->AppendPlainText(u"x");
  CellPara(t, 1, 0)->AppendPlainText(u"y");
  d.Para(u"cd");
  // The selection starts before "b" and ends after "c", with the table in between. The table is
  // entry 1 of the list, so "cd" is entry 2.
  TKDNLogSelection *s = d.Sels.Add(d.P(0), 2, d.Paras.GetParas(2), 2);
  TKDNCHPX bold(&d.Doc.MasterCHP);
  bold.SetBold(true);
  ASSERT_NO_THROW(s->Format(&bold));
  auto boldAt = [](TKDNLogPara *APara, int ACP) {
    TKDNLogPos pos;
    pos.Assign(APara, ACP);
    // A position reads the properties of the character that follows it: 1 in "ab" tests "a" and 2
    // tests "b". A run without properties of its own can give null, which counts as not bold.
    TKDNCHPX *c = pos.Get_CHPX();
    return c && c->GetBold();
  };
  EXPECT_FALSE(boldAt(d.P(0), 1));
  EXPECT_TRUE(boldAt(d.P(0), 2));
  EXPECT_TRUE(boldAt(CellPara(t, 0, 0), 1)) << "a table inside the selection is formatted too";
  EXPECT_TRUE(boldAt(CellPara(t, 1, 0), 1));
  EXPECT_TRUE(boldAt(d.Paras.GetParas(2), 1));
  EXPECT_FALSE(boldAt(d.Paras.GetParas(2), 2));
}

TEST(LogSelection, ListsSkipTables) {
  SelDoc d({u"one"});
  TKDNTable *t = d.Paras.AddTable(1, 1);
  d.Para(u"two");
  TKDNLogSelection *s = d.Sels.Add(d.P(0), 1, d.Paras.GetParas(2), 2);
  // A paragraph without a property set has no numbering either, so both cases come back as null.
  auto numbering = [](TKDNLogPara *APara) { return APara->PAPX() ? APara->PAPX()->GetNumbering() : nullptr; };

  ASSERT_NO_THROW(s->MakeBullet(ablsDisc));
  ASSERT_NE(numbering(d.P(0)), nullptr);
  // Both paragraphs share the same numbering object, not merely equal ones, although a table
  // stands between them.
  EXPECT_EQ(numbering(d.P(0)), numbering(d.Paras.GetParas(2))) << "one list for the selection";
  EXPECT_EQ(numbering(d.P(0))->FText, u"\uF06C");
  EXPECT_EQ(numbering(CellPara(t, 0, 0)), nullptr);

  ASSERT_NO_THROW(s->RemoveBulletNumbering());
  EXPECT_EQ(numbering(d.P(0)), nullptr);
  EXPECT_EQ(numbering(d.Paras.GetParas(2)), nullptr);

  ASSERT_NO_THROW(s->MakeNumbering(anstDecimal));
  TKDNNumbering *n = numbering(d.P(0));
  ASSERT_NE(n, nullptr);
  // Levels count from 0, so a new list starts at its top level.
  EXPECT_EQ(n->FLevel, 0);
  ASSERT_NO_THROW(s->IncMultilevelListLevel());
  ASSERT_NE(numbering(d.P(0)), nullptr);
  EXPECT_EQ(numbering(d.P(0))->FLevel, 1);
  s->ChangeMultilevelListLevel(3);
  EXPECT_EQ(numbering(d.P(0))->FLevel, 3);
  s->ChangeMultilevelListLevel(99);  // beyond the list: unchanged
  EXPECT_EQ(numbering(d.P(0))->FLevel, 3);
  // Five steps down from level 3 reach 0 after three; the remaining two must have no effect.
  for (int i = 0; i < 5; ++i) s->DecMultilevelListLevel();
  EXPECT_EQ(numbering(d.P(0))->FLevel, 0) << "not above the first level";
}

TEST(LogSelection, ListContinuesThePreviousParagraphs) {
  SelDoc d({u"first", u"second", u"third"});
  d.Sel(0, 1, 0, 2)->MakeNumbering(anstDecimal);
  TKDNNumbering *n = d.P(0)->PAPX()->GetNumbering();
  d.Sel(1, 1, 2, 2)->MakeNumbering(anstDecimal);
  // The comparison is by pointer: the later paragraph joins the numbering object of the paragraph
  // before it, so the count runs on instead of starting again.
  EXPECT_EQ(d.P(1)->PAPX()->GetNumbering(), n) << "a numbered list before continues";
  // The third paragraph already belongs to the numbered list here, so this call also shows that a
  // bullet replaces existing numbering.
  d.Sel(2, 1, 2, 2)->MakeBullet(ablsSquare);
  TKDNNumbering *b = d.P(2)->PAPX()->GetNumbering();
  ASSERT_NE(b, nullptr);
  EXPECT_NE(b->FNumList, n->FNumList) << "a bullet after numbers starts a list of its own";
  EXPECT_EQ(b->FText, u"\uF070");
  d.Sel(2, 1, 2, 2)->MakeBullet(ablsNone);  // does nothing
  EXPECT_EQ(d.P(2)->PAPX()->GetNumbering(), b);
}

TEST(LogSelection, Bookmarks) {
  SelDoc d({u"Hello world", u"second"});
  // An empty selection makes a bookmark that marks a single point; assigning it back to a
  // selection gives an empty one at that place.
  TKDNBookmark *point = d.Sel(0, 3, 0, 3)->MakeBookmark(u"point");
  ASSERT_NE(point, nullptr);
  TKDNBookmark *word = d.Sel(0, 7, 0, 12)->MakeBookmark(u"word");
  ASSERT_NE(word, nullptr);
  EXPECT_EQ(d.P(0)->GetPlainText(), u"Hello world") << "markers add no text";
  TKDNLogSelection s;
  s.Assign(word);
  EXPECT_EQ(s.GetPlainText(), u"world");
  s.Assign(point);
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(s.FirstPos()->Para(), d.P(0));

  TKDNLogSelections all;
  all.Assign(&d.Doc.Bookmarks);
  // Of the two bookmarks only "word" covers text, so the point bookmark adds no selection to the
  // list.
  ASSERT_EQ(all.Count(), 1) << "only ranged bookmarks";
  EXPECT_EQ(all.First()->GetPlainText(), u"world");

  TKDNLogSelection invalid;
  // A selection whose ends were never assigned makes no bookmark and returns null.
  EXPECT_EQ(invalid.MakeBookmark(u"none"), nullptr);
}

TEST(LogSelection, Hyperlinks) {
  const struct {
    const char16_t *address;
    TKDNHyperlinkType type;
  } cases[] = {{u"http://example.org", ahtURL}, {u"chapter2", ahtBookmark}};
  // Telling a URL from a bookmark name needs the platform's URL parser.
  struct UrlHook {
    UrlHook() { KDNDecodeURL = KDNDecodeURLLinux; }
    // KDNDecodeURL is a global pointer. Resetting it in a destructor also covers a failed ASSERT,
    // which returns from the test early and would otherwise leave the hook set for later tests.
    ~UrlHook() { KDNDecodeURL = nullptr; }
  } hook;
  for (const auto &c : cases) {
    SelDoc d({u"visit the site now"});
    // Both cases pass ahtURL, but the type is decided from the address: "chapter2" comes out as
    // ahtBookmark. Positions 11 to 15 cover "site".
    TKDNHyperlink *h = d.Sel(0, 11, 0, 15)->MakeHyperlink(c.address, ahtURL);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->Type_(), c.type);
    EXPECT_EQ(d.P(0)->GetPlainText(), u"visit the site now");
    TKDNLogPos at;
    at.Assign(d.P(0), 12);
    EXPECT_EQ(at.GetHyperlink(), h);
    // Position 15 stands before the space that follows "site", so it reads the text after the
    // link.
    at.Assign(d.P(0), 15);
    EXPECT_EQ(at.GetHyperlink(), nullptr) << "the text after stays plain";
    // An empty selection in the middle of the link grows to the whole linked text.
    TKDNLogSelection *s = d.Sel(0, 13, 0, 13);
    ASSERT_TRUE(s->SelectHyperlinkAtFirstPos());
    EXPECT_EQ(s->GetPlainText(), u"site");
  }
  SelDoc d({u"abc", u"def"});
  EXPECT_EQ(d.Sel(0, 2, 0, 2)->MakeHyperlink(u"x", ahtURL), nullptr) << "empty";
  EXPECT_EQ(d.Sel(0, 2, 1, 2)->MakeHyperlink(u"x", ahtURL), nullptr) << "two paragraphs";
  EXPECT_FALSE(d.Sel(0, 2, 0, 2)->SelectHyperlinkAtFirstPos());
}

TEST(LogSelection, Words) {
  const struct {
    int cp;
    // With inside set, the position must lie within a word, so the start of "one" fails, and the
    // result is the bare word. Without it the start of a word is accepted and the trailing space
    // is taken along.
    bool inside;
    bool ok;
    const char *text;
  } cases[] = {{3, false, true, "two "}, {3, true, true, "two"}, {1, true, false, ""}, {1, false, true, "one "}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.cp << (c.inside ? " inside" : ""));
    SelDoc d({u"one two three"});
    // Only 1 is used as it stands; 3 becomes 4 + 3 = 7, between the "w" and the "o" of "two".
    int cp = c.cp == 1 ? 1 : 4 + c.cp;  // 7 is inside "two"
    TKDNLogSelection *s = d.Sel(0, cp, 0, cp);
    EXPECT_EQ(s->SelectWordAtFirstPos(c.inside), c.ok);
    if (c.ok) {
      EXPECT_EQ(U8(s->GetPlainText()), c.text);
    }
  }
}

TEST(LogSelections, DeleteAllAndIterateRuns) {
  SelDoc d({u"abcdef"});
  d.Sel(0, 2, 0, 3);  // in document order: deleting from the last keeps the others in place
  d.Sel(0, 5, 0, 6);
  d.Sels.Delete(nullptr);
  EXPECT_EQ(d.Sels.Count(), 0);
  EXPECT_EQ(d.P(0)->GetPlainText(), u"acdf");

  SelDoc e({u"ab", u"cd", u"ef"});
  TKDNLogPara *p1 = e.P(1);
  TKDNLogSelection *s = e.Sels.Add(e.P(0), 1, e.P(2), 2);
  int visits = 0;
  // The walk returns true when it reaches the end and false when the callback stopped it. Each
  // paragraph here has a single run, so three paragraphs give three visits.
  EXPECT_TRUE(s->IterateCharRuns([&](TKDNCharRun *, bool &AContinue) {
    ++visits;
    AContinue = true;
  }));
  EXPECT_EQ(visits, 3);
  visits = 0;
  EXPECT_FALSE(s->IterateCharRuns([&](TKDNCharRun *ACR, bool &AContinue) {
    ++visits;
    // The flag turns false on the run of the second paragraph. That run has already been counted,
    // so there are two visits and the third paragraph is not reached.
    AContinue = ACR->Parent() != p1->Runs();
  }));
  EXPECT_EQ(visits, 2) << "the walk stops where the callback says so";
}

TEST(LogSelections, GraphicAndOutside) {
  SelDoc d({u"abc", u"def", u"ghi"});
  EXPECT_EQ(d.Sels.IsGraphic(), nullptr);
  d.Sel(1, 2, 1, 3);
  TKDNLogPos pos;
  pos.Assign(d.P(0), 1);
  // The position goes to the start of the selection, 1:2, even though 0:1 was already outside it.
  ASSERT_TRUE(d.Sels.SetPosToOutside(&pos));
  EXPECT_EQ(pos.Para(), d.P(1));
  EXPECT_EQ(pos.CharPos(), 2);
  d.Sels.Clear();
  d.Sel(0, 1, 1, 2);
  ASSERT_TRUE(d.Sels.SetPosToOutside(&pos));
  EXPECT_EQ(pos.Para(), d.P(1)) << "no room before: after the selections";
  d.Sels.Clear();
  // The selection covers the document from its first to its last position, so there is no place
  // outside and the call reports failure.
  d.Sel(0, 1, 2, 4);
  EXPECT_FALSE(d.Sels.SetPosToOutside(&pos));
}

TEST(LogSelection, PilcrowsAndCopy) {
  SelDoc d({u"abc", u"defg", u"hi"});
  TKDNLogSelection *s = d.Sel(0, 2, 2, 1);
  EXPECT_TRUE(s->LastPosIsPilcrow()) << "the last position at the start of a paragraph";
  s->TagPilcrow();
  EXPECT_TRUE(d.P(0)->Pilcrow());
  EXPECT_TRUE(d.P(1)->Pilcrow());
  // The last paragraph is tagged too, although the selection ends at its position 1 and holds none
  // of its text.
  EXPECT_TRUE(d.P(2)->Pilcrow());
  TKDNLogParas copy(&d.Tree.Container, &d.Doc.Root);
  ASSERT_TRUE(s->CopyContent(&copy));
  // The copy ends with a line break because the selection reaches the start of the third
  // paragraph, which arrives without text.
  EXPECT_EQ(U8(copy.GetPlainText()), "bc\r\ndefg\r\n");
  EXPECT_EQ(U8(d.Text()), "abc|defg|hi") << "copying leaves the source alone";

  TKDNLogSelection *mid = d.Sel(1, 2, 1, 3);
  EXPECT_FALSE(mid->LastPosIsPilcrow());
  TKDNLogSelection *end = d.Sel(1, 2, 2, 3);
  EXPECT_TRUE(end->LastPosIsPilcrow()) << "the end of the list's last paragraph";
  TKDNLogSelection *empty = d.Sel(1, 2, 1, 2);
  TKDNLogParas none(&d.Tree.Container, &d.Doc.Root);
  // An empty selection copies nothing and returns false.
  EXPECT_FALSE(empty->CopyContent(&none));
}

TEST(LogSelection, SplitParasMakesWholeParagraphs) {
  const struct {
    int cp1, cp2;
    const char *text;
    const char *selected;
  } cases[] = {
      {1, 3, "ab|cdef", "ab"},
      {3, 7, "ab|cdef", "cdef"},
      {3, 5, "ab|cd|ef", "cd"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.cp1 << "-" << c.cp2);
    SelDoc d({u"abcdef"});
    TKDNLogSelection *s = d.Sel(0, c.cp1, 0, c.cp2);
    // A split is made only at an end that is not already a paragraph border: 1 to 3 splits once at
    // 3, 3 to 7 once at 3, and 3 to 5 twice. The selection then has to follow its text into the
    // new paragraph.
    s->SplitParas();
    EXPECT_EQ(U8(d.Text()), c.text);
    EXPECT_EQ(U8(s->GetPlainText()), c.selected);
    EXPECT_TRUE(s->IsEntirePara());
  }
}

TEST(LogSelection, RectangularCells) {
  SelDoc d({u"top"});
  TKDNTable *t = d.Paras.AddTable(2, 2);
  d.Para(u"end");
  // Pixel edges as layout leaves them: the second row's inner edge lies elsewhere.
  const float edges[2][2][2] = {{{0, 50}, {50, 100}}, {{0, 30}, {30, 100}}};
  for (int r = 0; r < 2; ++r)
    for (int col = 0; col < 2; ++col) {
      t->GetCells(col, r)->FPixX1 = edges[r][col][0];
      t->GetCells(col, r)->FPixX2 = edges[r][col][1];
    }
  const struct {
    int c1, r1, c2, r2;
    // Cells form a rectangle when the block has the same left and right edge in each row. Both
    // columns together span 0 to 100 twice and qualify; one column over both rows does not, since
    // its inner edge is 50 in one row and 30 in the other. Cells within one row always qualify.
    bool rect;
  } cases[] = {{0, 0, 1, 1, true}, {1, 0, 1, 1, false}, {0, 0, 0, 1, false}, {0, 0, 1, 0, true}, {1, 1, 1, 1, true}};
  for (const auto &c : cases) {
    TKDNLogSelection s;
    s.FirstPos()->Assign(CellPara(t, c.c1, c.r1), 1);
    s.LastPos()->Assign(CellPara(t, c.c2, c.r2), 1);
    EXPECT_EQ(s.IsRectCells(), c.rect) << c.c1 << "," << c.r1 << " - " << c.c2 << "," << c.r2;
  }
  TKDNLogSelection s;
  s.FirstPos()->Assign(CellPara(t, 1, 0), 1);
  s.LastPos()->Assign(CellPara(t, 1, 1), 1);
  // This is the right column over both rows, one of the rejected blocks above.
  s.MergeCells();  // not a rectangle: nothing merges
  EXPECT_EQ(t->Rows()->Items(0)->Count(), 2);
  EXPECT_FALSE(t->GetCells(1, 1)->GetMerged());
}

TEST(LogSelection, WordMoves) {
  SelDoc d({u"one two three"});
  TKDNLogSelection *s = d.Sel(0, 1, 0, 4);
  // The whole selection moves to the neighbouring word and covers it without the space after it.
  ASSERT_TRUE(s->MoveWordNext());
  EXPECT_EQ(U8(s->GetPlainText()), "two");
  ASSERT_TRUE(s->MoveWordNext());
  EXPECT_EQ(U8(s->GetPlainText()), "three");
  ASSERT_TRUE(s->MoveWordPrev());
  EXPECT_EQ(U8(s->GetPlainText()), "two");
}

TEST(LogSelections, AddAndAdjust) {
  SelDoc d({u"abcdef", u"gh"});
  TKDNLogSelection *whole = d.Sels.Add(d.P(0), d.P(1));
  EXPECT_EQ(U8(whole->GetPlainText()), "abcdef\r\ngh");
  // Adding an existing selection makes a separate entry with the same ends, owned by this list.
  TKDNLogSelection *copy = d.Sels.Add(whole);
  EXPECT_EQ(copy->Hit(whole), alshFirstAndLast);
  EXPECT_EQ(copy->Parent(), &d.Sels);
  TKDNLogSelection *a = d.Sel(0, 2, 0, 3);
  TKDNLogSelection *b = d.Sel(0, 4, 0, 5);
  TKDNLogSelection *c = d.Sel(1, 1, 1, 2);
  // Positions behind 3 in the paragraph of the given selection shift by 2, so the start of b goes
  // from 4 to 6.
  d.Sels.Adjust(a, 3, 2);
  EXPECT_EQ(b->FirstPos()->CharPos(), 6) << "after the given position: moved";
  EXPECT_EQ(a->FirstPos()->CharPos(), 2) << "the given selection stays";
  EXPECT_EQ(c->FirstPos()->CharPos(), 1) << "another paragraph stays";
  // Only the paragraph is exchanged; the char positions 1 and 2 are carried over unchanged.
  d.Sels.ReplacePara(d.P(1), d.P(0));
  EXPECT_EQ(c->FirstPos()->Para(), d.P(0));
  EXPECT_EQ(c->LastPos()->CharPos(), 2);
}

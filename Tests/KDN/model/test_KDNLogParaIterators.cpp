// Walkers over a paragraph list (order over nested tables), the run cursor across paragraphs and
// cells, a paragraph's search state, frame defaults and the small typed lists.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TreeTestDoc.h"
#include "rtl/Exception.h"

using namespace kdn;
using namespace kdn::test;

namespace {

// The order in which a walk reports items: "P:<text>", "R:<text>", "T", "C".
std::vector<std::string> Walk(TKDNLogParas *AParas, bool ARuns) {
  std::vector<std::string> log;
  TKDNLogParasIterator it;
  it.SetOnPara([&](TObject *o) { log.push_back("P:" + ParaText(static_cast<TKDNLogPara *>(o))); });
  it.SetOnTable([&](TObject *) { log.push_back("T"); });
  it.SetOnCell([&](TObject *) { log.push_back("C"); });
  if (ARuns) it.SetOnCharRun([&](TObject *o) { log.push_back("R:" + U8(static_cast<TKDNCharRun *>(o)->GetText())); });
  it.Iterate(AParas);
  return log;
}

std::vector<std::string> Texts(std::initializer_list<const char *> AItems) {
  return std::vector<std::string>(AItems.begin(), AItems.end());
}

}  // namespace

TEST(KDNLogParasIterator, ParagraphRunsThenTableCellsInRowOrder) {
  TreeTestDoc d;
  AddRunsPara(&d.Body, {u"a", u"b"});
  AddTable(&d.Body, 2, 2);
  EXPECT_EQ(Walk(&d.Body, true), Texts({"P:ab", "R:a", "R:b", "T", "C", "P:00", "R:00", "C", "P:01", "R:01", "C",
                                        "P:10", "R:10", "C", "P:11", "R:11"}));
}

TEST(KDNLogParasIterator, UnsetEventsAreSkipped) {
  TreeTestDoc d;
  AddParas(&d.Body, {u"a"});
  AddTable(&d.Body, 1, 1);
  TKDNLogParasIterator it;
  int paras = 0;
  it.SetOnPara([&](TObject *) { ++paras; });
  it.Iterate(&d.Body);
  EXPECT_EQ(paras, 2);
}

TEST(KDNLogParasIterator, NestedTablesAreWalkedDepthFirst) {
  TreeTestDoc d;
  AddParas(&d.Body, {u"before"});
  AddNestedTable3(&d.Body);
  AddParas(&d.Body, {u"after"});
  std::vector<std::string> paras;
  for (const std::string &e : Walk(&d.Body, false))
    if (e[0] == 'P') paras.push_back(e.substr(2));
  EXPECT_EQ(paras, Texts({"before", "A00", "B00", "C00", "C01", "C10", "C11", "B01", "B10", "B11", "A01", "A10", "A11",
                          "after"}));
}

TEST(KDNCharRunIterator, CrossesParagraphsAndCellsBothWays) {
  TreeTestDoc d;
  AddRunsPara(&d.Body, {u"a", u"b"});
  AddNestedTable3(&d.Body);
  AddParas(&d.Body, {u"z"});
  const std::vector<std::string> forward =
      Texts({"a", "b", "A00", "B00", "C00", "C01", "C10", "C11", "B01", "B10", "B11", "A01", "A10", "A11", "z"});

  TKDNCharRunIterator it(&d.Body);
  ASSERT_NE(it.CharRun(), nullptr);
  EXPECT_TRUE(it.ParaChanged());
  std::vector<std::string> seen{U8(it.CharRun()->GetText())};
  std::vector<bool> changed;
  while (it.IterateNext()) {
    seen.push_back(U8(it.CharRun()->GetText()));
    changed.push_back(it.ParaChanged());
  }
  EXPECT_EQ(seen, forward);
  EXPECT_FALSE(changed.at(0));  // "b" is in the same paragraph
  EXPECT_TRUE(changed.at(1));
  // Past the end there is no current paragraph.
  EXPECT_EQ(it.Para(), nullptr);
  EXPECT_EQ(it.CharRun(), nullptr);

  TKDNLogPara *last = d.Body.Last();
  it.BeginIterate(last, last->CRLast());
  std::vector<std::string> back{U8(it.CharRun()->GetText())};
  while (it.IteratePrev()) back.push_back(U8(it.CharRun()->GetText()));
  EXPECT_EQ(back, std::vector<std::string>(forward.rbegin(), forward.rend()));
  EXPECT_EQ(it.Para(), nullptr);
}

TEST(KDNCharRunIterator, BeginIterateStartsOverAtTheFirstRun) {
  TreeTestDoc d;
  AddParas(&d.Body, {u"x", u"y"});
  TKDNCharRunIterator it(&d.Body);
  ASSERT_TRUE(it.IterateNext());
  EXPECT_EQ(it.Para(), d.Body.GetParas(1));
  it.BeginIterate();
  EXPECT_EQ(it.Para(), d.Body.GetParas(0));
  EXPECT_EQ(it.CharRun(), d.Body.GetParas(0)->CRFirst());
  EXPECT_TRUE(it.ParaChanged());
}

TEST(KDNLogParaFindData, FindsMatchesInTurn) {
  struct Case {
    String text, search;
    TKDNFindTextOptions options;
    std::vector<Integer> found;
  } cases[] = {
      {u"abab", u"ab", {}, {1, 3}},
      {u"abab", u"AB", {}, {1, 3}},
      {u"abab", u"AB", {aftoMatchCase}, {}},
      {u"aaa", u"aa", {}, {1}},  // the next search starts after a match
      {u"abc", u"", {}, {}},     // nothing to look for
      {u"\u00e4x", u"\u00c4X", {}, {1}},
  };
  for (const Case &c : cases) {
    TreeTestDoc d;
    TKDNLogPara *p = AddParas(&d.Body, {c.text});
    KDNLogParaFindData find(p);
    find.BeginFind(c.search, 1, c.options);
    std::vector<Integer> found;
    Integer cp = -1;
    while (find.FindNext(cp)) found.push_back(cp);
    EXPECT_EQ(cp, 0);
    EXPECT_EQ(found, c.found) << U8(c.text) << " / " << U8(c.search);
  }
}

TEST(KDNLogParaFindData, StartPositionAndRereading) {
  TreeTestDoc d;
  TKDNLogPara *p = AddParas(&d.Body, {u"abab"});
  KDNLogParaFindData find(p);
  find.BeginFind(u"ab", 2, {});
  Integer cp = 0;
  ASSERT_TRUE(find.FindNext(cp));
  EXPECT_EQ(cp, 3);
  EXPECT_FALSE(find.FindNext(cp));
  p->SetPlainText(u"xxab");
  find.InvalidateScrText();
  EXPECT_EQ(find.FindSrcText(), u"XXAB");
  find.EndFind();
  EXPECT_EQ(find.FindSrcText(), u"");
}

TEST(KDNParaFrame, NewFrameIsUnset) {
  TKDNParaFrame f;
  const Integer unset = 0x7FFFFFFF;
  EXPECT_EQ(f.Lines(), unset);
  EXPECT_EQ(f.W(), unset);
  EXPECT_EQ(f.H(), unset);
  EXPECT_EQ(f.VSpace(), unset);
  EXPECT_EQ(f.HSpace(), unset);
  EXPECT_EQ(f.X(), unset);
  EXPECT_EQ(f.Y(), unset);
  EXPECT_EQ(f.DropCap(), 0);
  EXPECT_EQ(f.Wrap(), 0);
  EXPECT_EQ(f.HAnchor(), 0);
  EXPECT_EQ(f.VAnchor(), 0);
  EXPECT_EQ(f.XAlign(), 0);
  EXPECT_EQ(f.YAlign(), 0);
  EXPECT_EQ(f.HRule(), 0);
  EXPECT_EQ(f.AnchorLock(), 0);
}

TEST(KDNLogParaList, HoldsWithoutOwning) {
  TreeTestDoc d;
  TKDNLogPara *p = AddParas(&d.Body, {u"a"});
  TKDNLogParaList list;
  EXPECT_EQ(list.Add(p), 0);
  EXPECT_EQ(list.Add(d.Body.AddTable()), 1);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetItems(0), p);
  EXPECT_THROW(list.GetItems(2), Exception);
}

// ---------------------------------------------------------------------------------------------
// Notes
// ---------------------------------------------------------------------------------------------

namespace {

// A notes list: paragraphs whose text starts with "*" get a note mark before the rest.
std::vector<TKDNLogPara *> NotesBody(TreeTestDoc &ADoc, std::initializer_list<const char *> ATexts) {
  std::vector<TKDNLogPara *> paras;
  for (const char *t : ATexts) {
    TKDNLogPara *p = ADoc.Body.AppendPara();
    std::string s(t);
    if (!s.empty() && s[0] == '*') {
      p->Runs()->AddFootnote();
      s.erase(0, 1);
    }
    p->Runs()->Add()->SetText(UTF8ToString(s));
    paras.push_back(p);
  }
  return paras;
}

}  // namespace

TEST(KDNFootnoteItem, CalcLimitsRunsToTheNextNoteMark) {
  TreeTestDoc d;
  auto p = NotesBody(d, {"intro", "*one", "one more", "*two", "two more", "two end", "*three"});
  struct Case {
    int notePara, start, end;
    const char *text;
  } cases[] = {
      {1, 0, 2, "introoneone more"},  // text before the first mark belongs to the first note
      {3, 3, 5, "twotwo moretwo end"},
      {6, 6, 6, "three"},
  };
  for (const Case &c : cases) {
    TKDNFootnoteItem note;
    note.SetFNotePara(p[c.notePara]);
    EXPECT_EQ(note.StartPara(), p[c.notePara]);
    EXPECT_EQ(note.EndPara(), p[c.notePara]);
    note.CalcLimits();
    EXPECT_EQ(note.FNotePara(), p[c.notePara]);
    EXPECT_EQ(note.StartPara(), p[c.start]) << c.notePara;
    EXPECT_EQ(note.EndPara(), p[c.end]) << c.notePara;
    EXPECT_EQ(U8(note.GetPlainText()), c.text) << c.notePara;
    EXPECT_EQ(note.Height(), 0.0);  // nothing laid out
  }
}

// A note whose text holds a table gives the table's text (rows by CR LF, cells by TAB) among its
// paragraphs', wherever the table stands in it.
TEST(KDNFootnoteItem, ANoteHoldingATableGivesItsText) {
  const struct {
    bool after;  // a paragraph after the table
    const char *text;
  } cases[] = {
      {true, "notec00\tc01\r\nc10\tc11end"},
      {false, "notec00\tc01\r\nc10\tc11"},
  };
  for (const auto &c : cases) {
    TreeTestDoc d;
    auto p = NotesBody(d, {"*note"});
    AddTable(&d.Body, 2, 2, u"c");
    if (c.after) NotesBody(d, {"end"});
    NotesBody(d, {"*next"});
    TKDNFootnoteItem note;
    note.SetFNotePara(p[0]);
    note.CalcLimits();
    EXPECT_EQ(U8(note.GetPlainText()), c.text);
  }
  // A table that is the first item of the notes: the text before the first mark is the first note's.
  TreeTestDoc d;
  AddTable(&d.Body, 1, 2, u"t");
  auto p = NotesBody(d, {"*one"});
  TKDNFootnoteItem note;
  note.SetFNotePara(p[0]);
  note.CalcLimits();
  EXPECT_EQ(U8(note.GetPlainText()), "t00\tt01one");
}

TEST(KDNFootnoteItem, EndnoteMarksDoNotEndANote) {
  TreeTestDoc d;
  auto p = NotesBody(d, {"*one", "x"});
  p[1]->Runs()->AddEndnote();
  TKDNFootnoteItem note;
  note.SetFNotePara(p[0]);
  note.CalcLimits();
  EXPECT_EQ(note.EndPara(), p[1]);
}

// Two footnotes, two endnotes and a note whose reference stands in a table cell and whose text
// holds a table: each note's range is its own items, whether its limits are taken as a reader
// takes them (when the note is the story's last) or once the story is whole.
TEST(KDNFootnoteItem, EachNoteOfEitherKindHoldsItsOwnItems) {
  TreeTestDoc body, foot, end;
  TKDNFootnotesList footnotes, endnotes;
  // A note: its story items, "*" before the text of the one that holds the note's own mark, "[x]"
  // a one-cell table.
  struct Note {
    bool endnote;
    std::vector<const char *> items;
    int first, last;  // the range in the story, by top-level items
  } notes[] = {
      {false, {"*F1", "F1 more"}, 0, 1}, {true, {"*E1"}, 0, 0},  {false, {"*T", "[T cell]", "T end"}, 2, 4},
      {true, {"*E2", "E2 more"}, 1, 2},  {false, {"*F2"}, 5, 5},
  };
  TKDNTable *bodyTable = nullptr;
  std::vector<TKDNCharRunFootnote *> refs;
  std::vector<TKDNFootnoteItem *> items;
  for (const Note &n : notes) {
    TreeTestDoc &story = n.endnote ? end : foot;
    TKDNFootnoteItem *item = (n.endnote ? endnotes : footnotes).Add();
    item->FNumStyle = n.endnote ? anstLowerRoman : anstDecimal;
    // The third note's reference stands in a body table.
    TKDNLogPara *at = nullptr;
    if (items.size() == 2) {
      bodyTable = AddTable(&body.Body, 1, 1, u"cell");
      at = bodyTable->FirstPara();
    } else {
      at = body.Body.AppendPara();
    }
    TKDNCharRunFootnote *ref = n.endnote ? at->Runs()->AddEndnoteRef() : at->Runs()->AddFootnoteRef();
    ref->SetFootnote(item);
    refs.push_back(ref);
    for (const char *text : n.items) {
      std::string s(text);
      if (s[0] == '[') {
        AddTable(&story.Body, 1, 1, UTF8ToString(s.substr(1, s.size() - 2)));
        continue;
      }
      TKDNLogPara *p = story.Body.AppendPara();
      if (s[0] == '*') {
        TKDNCharRunFootnote *mark = n.endnote ? p->Runs()->AddEndnote() : p->Runs()->AddFootnote();
        mark->SetFootnote(item);
        item->SetFNotePara(p);
        s.erase(0, 1);
      }
      p->Runs()->Add()->SetText(UTF8ToString(s));
    }
    item->CalcLimits();
    items.push_back(item);
  }
  footnotes.Reindex();
  endnotes.Reindex();
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < items.size(); ++i) {
      const Note &n = notes[i];
      TKDNFootnoteItem *item = items[i];
      if (pass == 1) item->CalcLimits();
      SCOPED_TRACE(std::string(n.items[0]) + (pass ? " (whole story)" : " (as read)"));
      ASSERT_NE(item->StartPara(), nullptr);
      ASSERT_NE(item->EndPara(), nullptr);
      EXPECT_EQ(item->StartPara()->RootIndex(), n.first);
      EXPECT_EQ(item->EndPara()->RootIndex(), n.last);
      // The range begins with the note's own mark, which shows the note's own number.
      TKDNCharRun *first = item->StartPara()->GetItems(0);
      ASSERT_EQ(first->Type_(), acrtFootnote);
      EXPECT_EQ(static_cast<TKDNCharRunFootnote *>(first)->Footnote(), item);
      EXPECT_EQ(first->GetText(), refs[i]->GetText());
      std::string text;
      for (const char *t : n.items) text += t[0] == '*' ? t + 1 : t;
      if (n.items.size() < 3) {
        EXPECT_EQ(U8(item->GetPlainText()), text);
      }
    }
  EXPECT_EQ(U8(refs[1]->GetText()), "i");
  EXPECT_EQ(U8(refs[3]->GetText()), "ii");
  EXPECT_EQ(U8(refs[4]->GetText()), "3");
  // The next reference of a kind is found across the body table, and not one of the other kind.
  TKDNLogPara *secondPara = body.Body.GetParas(1);
  EXPECT_EQ(secondPara->FindNextFootnoteRef(1, false), refs[2]);
  EXPECT_EQ(secondPara->FindNextFootnoteRef(1, true), refs[1]);
  EXPECT_EQ(bodyTable->FirstPara()->FindNextFootnoteRef(1, true), refs[3]);
}

TEST(KDNFootnotesList, AddsFindsAndRenumbers) {
  TreeTestDoc d;
  auto p = NotesBody(d, {"*one", "*two"});
  TKDNFootnotesList list;
  EXPECT_EQ(list.First(), nullptr);
  EXPECT_EQ(list.FirstPara(), nullptr);
  TKDNFootnoteItem *a = list.Add();
  a->FFileId = 10;
  a->SetFNotePara(p[0]);
  EXPECT_EQ(list.LastAdded(), a);
  auto *b = std::make_unique<TKDNFootnoteItem>().release();
  b->FFileId = 11;
  b->SetFNotePara(p[1]);
  EXPECT_EQ(list.Add(b), b);
  TKDNFootnoteItem *front = list.Insert(0);
  front->FFileId = 10;
  EXPECT_EQ(list.LastAdded(), front);
  EXPECT_EQ(list.Count(), 3);
  // The first note with the id wins.
  EXPECT_EQ(list.FindByFileId(10), front);
  EXPECT_EQ(list.FindByFileId(11), b);
  EXPECT_EQ(list.FindByFileId(12), nullptr);
  list.Reindex();
  for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.GetItems(i)->Index(), i);
  EXPECT_EQ(list.LastPara(), p[1]);
  EXPECT_EQ(list.First(), front);
  EXPECT_EQ(list.Last(), b);
}

// ---------------------------------------------------------------------------------------------
// Field ranges
// ---------------------------------------------------------------------------------------------

TEST(KDNFieldSelectionImpl, RangeInOneParagraph) {
  TreeTestDoc d;
  TKDNLogPara *p = d.Body.AppendPara();
  p->Runs()->Add()->SetText(u"ab");
  TKDNCharRunLinked *b = p->Runs()->AddLinked(nullptr, nullptr, acrltBookmark);
  p->Runs()->Add()->SetText(u"cd");
  p->Runs()->Add()->SetText(u"ee");
  TKDNCharRunLinked *e = p->Runs()->AddLinked(nullptr, nullptr, acrltBookmark);
  p->Runs()->Add()->SetText(u"fg");
  TKDNFieldSelectionImpl sel;
  EXPECT_EQ(sel.GetPlainText(), u"");
  EXPECT_FALSE(sel.IsRange());
  sel.FFirstRun = b;
  sel.FFirstPara = p;
  EXPECT_FALSE(sel.IsRange());  // collapsed
  sel.FLastRun = e;
  sel.FLastPara = p;
  EXPECT_TRUE(sel.IsRange());
  EXPECT_TRUE(sel.SamePara());
  EXPECT_EQ(U8(sel.GetPlainText()), "cdee");
  sel.SetPlainText(u"XYZ");
  EXPECT_EQ(ParaText(p), "abXYZfg");
  EXPECT_EQ(U8(sel.GetPlainText()), "XYZ");
}

TEST(KDNFieldSelectionImpl, CollapsedRangeGetsTextAfterItsMarker) {
  TreeTestDoc d;
  TKDNLogPara *p = d.Body.AppendPara();
  p->Runs()->Add()->SetText(u"ab");
  TKDNCharRunLinked *b = p->Runs()->AddLinked(nullptr, nullptr, acrltBookmark);
  p->Runs()->Add()->SetText(u"cd");
  TKDNFieldSelectionImpl sel;
  sel.FFirstRun = b;
  sel.FFirstPara = p;
  sel.SetPlainText(u"X");
  EXPECT_EQ(ParaText(p), "abXcd");
  EXPECT_EQ(p->GetItems(2)->GetText(), u"X");
}

TEST(KDNFieldSelectionImpl, RangeAcrossParagraphs) {
  TreeTestDoc d;
  TKDNLogPara *p1 = d.Body.AppendPara();
  p1->Runs()->Add()->SetText(u"ab");
  TKDNCharRunLinked *b = p1->Runs()->AddLinked(nullptr, nullptr, acrltBookmark);
  p1->Runs()->Add()->SetText(u"cd");
  TKDNLogPara *p2 = d.Body.AppendPara();
  p2->Runs()->Add()->SetText(u"ef");
  TKDNCharRunLinked *e = p2->Runs()->AddLinked(nullptr, nullptr, acrltBookmark);
  p2->Runs()->Add()->SetText(u"gh");
  TKDNFieldSelectionImpl sel;
  sel.FFirstRun = b;
  sel.FFirstPara = p1;
  sel.FLastRun = e;
  sel.FLastPara = p2;
  EXPECT_FALSE(sel.SamePara());
  EXPECT_EQ(U8(sel.GetPlainText()), "cd\r\nef");
  sel.SetPlainText(u"Q");
  EXPECT_EQ(Shape(&d.Body), "abQgh");
}

// The paragraph's formatting, lists, tab positions, character classes, word steps, search and
// section look-ups.
#include <gtest/gtest.h>

#include <vector>

#include "model/KDNDocData.h"
#include "model/KDNLogParas.h"
#include "rtl/Exception.h"
#include "test_KDNLogParaSupport.h"

using namespace kdn;
using namespace kdn::test;

namespace {

// "b" for each run with bold set, "-" for one without, joined by "/".
String BoldMap(TKDNLogPara *APara) {
  String s;
  for (int i = 0; i < APara->Count(); ++i) {
    if (i > 0) s += u'/';
    TKDNCHPX *c = APara->GetItems(i)->CHPX();
    s += c && c->GetBold() ? u'b' : u'-';
  }
  return s;
}

}  // namespace

TEST(LogParaFormat, FormatRange) {
  struct Case {
    Integer cp1, cp2;
    const char16_t *runs;
    const char16_t *bold;
  };
  const std::vector<Case> cases = {
      {2, 4, u"a/bc/def", u"-/b/-"},
      {1, 7, u"/abcdef/", u"b/b/b"},
      {4, 4, u"abc//def", u"-/b/-"},  // collapsed: one empty run carrying the properties
  };
  for (const Case &c : cases) {
    ParaTestDoc t;
    auto bold = Bold(t.Doc);
    TKDNLogPara *p = t.Add({u"abcdef"});
    const int dirty = t.Dirty;
    p->FormatRange(bold.get(), c.cp1, c.cp2);
    EXPECT_EQ(Describe(p), c.runs) << c.cp1 << ".." << c.cp2;
    EXPECT_EQ(BoldMap(p), c.bold) << c.cp1 << ".." << c.cp2;
    EXPECT_GT(t.Dirty, dirty);
  }
  // Typing at a collapsed format goes into the prepared run.
  ParaTestDoc t;
  auto bold = Bold(t.Doc);
  TKDNLogPara *p = t.Add({u"abcdef"});
  p->FormatRange(bold.get(), 4, 4);
  p->InsertText(u"X", 4);
  EXPECT_EQ(Describe(p), u"abc/X/def");
  EXPECT_EQ(BoldMap(p), u"-/b/-");
}

TEST(LogParaFormat, FormattedTextKeepsReadingOrder) {
  ParaTestDoc t;
  TKDNLogPara *p = t.Add({u"xy"});
  p->InsertFormattedText(2, u"\\Bbold\\bplain");
  EXPECT_EQ(p->GetText(), u"xboldplainy");
  p->AppendFormattedText(u"\\Bend");
  EXPECT_EQ(p->GetText(), u"xboldplainyend");
  EXPECT_TRUE(p->CRLast()->CHPX()->GetBold());
  TKDNCharRun *bold = p->GetItems(1);
  ASSERT_EQ(bold->RawText(), u"bold");
  EXPECT_TRUE(bold->CHPX()->GetBold());
}

TEST(LogParaFormat, FormatAllAndUnconditional) {
  ParaTestDoc t;
  auto bold = Bold(t.Doc);
  TKDNCHPX empty(&t.Doc.MasterCHP);
  TKDNLogPara *p = t.Add({u"ab", u"\t", u"cd"});
  const int dirty = t.Dirty;
  p->FormatAll(&empty);
  EXPECT_EQ(t.Dirty, dirty);
  EXPECT_EQ(BoldMap(p), u"-/-/-");
  p->FormatAll(nullptr);
  EXPECT_EQ(t.Dirty, dirty);
  p->FormatAll(bold.get());
  EXPECT_EQ(BoldMap(p), u"b/b/b");

  TKDNCHPX italic(&t.Doc.MasterCHP);
  italic.SetItalic(true);
  p->FormatRangeUncond(&italic, 1, 2);
  EXPECT_FALSE(p->GetItems(0)->CHPX()->GetBold());  // replaced, not merged
  EXPECT_TRUE(p->GetItems(0)->CHPX()->GetItalic());
  p->FormatAllUncond(&italic);
  EXPECT_EQ(BoldMap(p), u"-/-/-");
  EXPECT_EQ(Describe(p), u"ab/T/cd");
}

TEST(LogParaFormat, FormatWord) {
  struct Case {
    Integer cp;
    bool result;
    const char16_t *bold;
  };
  const std::vector<Case> cases = {
      {6, true, u"-/b/-"},  // inside "world": the word and its trailing blank
      {5, false, u"-"},     // at a word start
      {4, false, u"-"},     // on the blank
  };
  for (const Case &c : cases) {
    ParaTestDoc t;
    auto bold = Bold(t.Doc);
    TKDNLogPara *p = t.Add({u"hey world here"});
    EXPECT_EQ(p->FormatWord(bold.get(), c.cp), c.result) << c.cp;
    EXPECT_EQ(BoldMap(p), c.bold) << c.cp;
  }
  ParaTestDoc t;
  auto bold = Bold(t.Doc);
  TKDNLogPara *p = t.Add({u"hey world here"});
  ASSERT_TRUE(p->FormatWord(bold.get(), 6));
  EXPECT_EQ(Describe(p), u"hey /world /here");
}

TEST(LogParaFormat, ApplyRevision) {
  ParaTestDoc t;
  TKDNLogPara *p = t.Add({u"abcdef"});
  TKDNRevisionData rev;
  rev.FId = 3;
  p->ApplyRevision(&rev, 2, 4);
  EXPECT_EQ(Describe(p), u"a/bc/def");
  EXPECT_EQ(p->GetItems(0)->Revision(), nullptr);
  ASSERT_NE(p->GetItems(1)->Revision(), nullptr);
  EXPECT_EQ(p->GetItems(1)->Revision()->FId, 3);
  p->ApplyRevision(&rev);
  for (int i = 0; i < p->Count(); ++i) ASSERT_NE(p->GetItems(i)->Revision(), nullptr);
}

TEST(LogParaFormat, GetTabs) {
  struct Case {
    std::vector<double> stops;
    double paper;
    std::vector<double> tabs;
  };
  const std::vector<Case> cases = {
      {{}, 10.0, {0.0}},
      {{}, 100.0, {0.0, 36.0, 72.0}},
      {{}, 72.0, {0.0, 36.0, 72.0}},
      {{20.0, 50.0, 200.0}, 100.0, {20.0, 50.0}},
  };
  for (const Case &c : cases) {
    ParaTestDoc t;
    t.Doc.DOP.FTabWidth = 36.0;
    TKDNLogPara *p = t.Add({u"a"});
    if (!c.stops.empty()) {
      p->AddTabStops();
      for (double s : c.stops) p->GetTabStops()->Add(s, atsaLeft, atslNone);
    }
    std::vector<double> tabs;
    p->GetTabs(c.paper, tabs);
    EXPECT_EQ(tabs, c.tabs) << c.paper;
  }
}

TEST(LogParaFormat, MapTab) {
  struct Case {
    double x;
    double pixel;  // where the tab ends
    double stop;   // position of the stop returned (points)
  };
  // Stops at 72 and 144 points; 96 pixels per inch; default tab width 36 points.
  const std::vector<Case> cases = {
      {0.0, 96.0, 72.0},        {95.9, 96.0, 72.0},                           // just before a stop's pixel: that stop
      {96.0, 192.0, 144.0},                                                   // at it: the next
      {96.00001, 192.0, 144.0}, {191.0, 192.0, 144.0}, {192.0, 240.0, -1.0},  // past the stops: default tabs
  };
  for (const Case &c : cases) {
    ParaTestDoc t;
    t.Doc.DOP.FTabWidth = 36.0;
    t.Doc.Root.FPPIX = 96;
    TKDNLogPara *p = t.Add({u"a"});
    p->AddTabStops();
    p->GetTabStops()->Add(72.0, atsaLeft, atslNone);
    p->GetTabStops()->Add(144.0, atsaLeft, atslNone);
    double pix = 0;
    TKDNTabStop *stop = p->MapTab(c.x, pix, false);
    ASSERT_NE(stop, nullptr) << c.x;
    EXPECT_NEAR(pix, c.pixel, 1e-6) << c.x;
    if (c.stop >= 0) {
      EXPECT_EQ(stop->FPosition, c.stop) << c.x;
    } else {
      EXPECT_EQ(stop, t.Doc.DOP.FDefTab.get()) << c.x;
    }
  }
}

// The stops a paragraph's tabs reach come from its lists merged once, and follow each change of
// them: stops added out of order, a cleared stop, a stop added after the first tab was mapped, and
// two paragraphs of one list asked in turn.
TEST(LogParaFormat, MapTabFollowsTheListsOfEachParagraph) {
  ParaTestDoc t;
  t.Doc.DOP.FTabWidth = 36.0;
  t.Doc.Root.FPPIX = 72;  // pixels are points
  TKDNLogPara *a = t.Add({u"a"});
  TKDNLogPara *b = t.Add({u"b"});
  a->AddTabStops();
  for (double s : {144.0, 100.0, 20.0, 60.0}) a->GetTabStops()->Add(s, atsaLeft, atslNone);
  a->GetTabStops()->Add(100.05, atsaClear, atslNone);  // takes the stop at 100 away
  b->AddTabStops();
  b->GetTabStops()->Add(30.0, atsaRight, atslNone);
  auto walk = [](TKDNLogPara *P) {
    std::vector<double> reached;
    double x = 0.0;
    for (int i = 0; i < 4; ++i) {
      double pix = 0;
      P->MapTab(x, pix, false);
      reached.push_back(pix);
      x = pix;
    }
    return reached;
  };
  using V = std::vector<double>;
  EXPECT_EQ(walk(a), (V{20.0, 60.0, 144.0, 180.0}));
  EXPECT_EQ(walk(b), (V{30.0, 36.0, 72.0, 108.0}));
  a->GetTabStops()->Add(40.0, atsaCenter, atslNone);
  EXPECT_EQ(walk(a), (V{20.0, 40.0, 60.0, 144.0}));
  double pix = 0;
  EXPECT_EQ(b->MapTab(0.0, pix, false)->FAlignment, atsaRight);
  EXPECT_EQ(a->MapTab(20.0, pix, false)->FAlignment, atsaCenter);
}

TEST(LogParaFormat, MapTabWithoutResolutionEnds) {
  ParaTestDoc t;
  t.Doc.Root.FPPIX = 0;  // no device yet: default tabs have no width
  TKDNLogPara *p = t.Add({u"a"});
  double pix = 0;
  EXPECT_NE(p->MapTab(50.0, pix, false), nullptr);
}

TEST(LogParaFormat, MapTabHangingFirstTab) {
  // Left indent 36 pt, hanging 18 pt, 72 pixels per inch: the first row starts at 18 pt and its
  // tabs reach the left indent first (before: the indent was added to wherever the pen stood), then
  // the default stops from the margin; later rows start at the indent.
  struct Case {
    double pen;
    bool firstRow;
    double pixel;
    bool hangingStop;
  };
  for (const Case &c : {Case{10.0, true, 18.0, true}, Case{20.0, true, 54.0, false}, Case{10.0, false, 36.0, false}}) {
    ParaTestDoc t;
    t.Doc.DOP.FTabWidth = 36.0;
    t.Doc.Root.FPPIX = 72;
    TKDNLogPara *p = t.Add({u"a"});
    p->PAPX()->SetIndentLeft(36.0);
    p->PAPX()->SetIndentHanging(18.0);
    double pix = 0;
    TKDNTabStop *stop = p->MapTab(c.pen, pix, c.firstRow);
    EXPECT_EQ(stop == t.Paras->TempTab(), c.hangingStop) << c.pen;
    EXPECT_DOUBLE_EQ(pix, c.pixel) << c.pen;
  }
}

TEST(LogParaFormat, CharTypeAtPos) {
  ParaTestDoc t;
  TKDNLogPara *p = t.Add({u"a ,-", u"\t"});
  const std::vector<std::pair<Integer, TKDNCharType>> cases = {
      {1, actNotPunctuation}, {2, actWhitespace}, {3, actPunctuation},
      {4, actPunctuation},  // a hyphen is punctuation before it is a breaking character
      {5, actWhitespace},     {6, actInvalid},
  };
  for (auto [cp, type] : cases) EXPECT_EQ(p->CharTypeAtPos(cp), type) << cp;
  // A place that is not there is refused, not answered for.
  for (Integer cp : {0, 7, -1}) EXPECT_THROW(p->CharTypeAtPos(cp), Exception) << cp;
}

TEST(LogParaFormat, WordSteps) {
  struct Case {
    Integer from;
    bool next;
    bool ok;
    Integer to;
  };
  // "one two", tab, "three": positions o1 n2 e3 _4 t5 w6 o7 T8 t9 ... e13, end 14
  const std::vector<Case> cases = {
      {1, true, true, 5},    {5, true, true, 9},   {8, true, true, 9},  {13, true, true, 14},
      {14, true, false, 14}, {1, false, false, 1}, {6, false, true, 5}, {5, false, true, 1},
      {9, false, true, 5},   {8, false, true, 7},  // from a word start to the word before; a tab steps
  };
  for (const Case &c : cases) {
    ParaTestDoc t;
    TKDNLogPara *p = t.Add({u"one two", u"\t", u"three"});
    Integer cp = c.from;
    const bool ok = c.next ? p->FindNextWord(cp) : p->FindPrevWord(cp);
    EXPECT_EQ(ok, c.ok) << c.from << (c.next ? " next" : " prev");
    EXPECT_EQ(cp, c.to) << c.from << (c.next ? " next" : " prev");
  }
}

TEST(LogParaFormat, WordAtPos) {
  ParaTestDoc t;
  TKDNLogPara *p = t.Add({u"one tw", u"o, x"});
  Integer a = 0, b = 0;
  ASSERT_TRUE(p->WordAtPos(6, a, b));
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 8);                      // across the run boundary, ending on the comma
  EXPECT_FALSE(p->WordAtPos(4, a, b));  // on a blank
}

TEST(LogParaFormat, FindCharOfCharType) {
  struct Case {
    TKDNCharType type;
    bool last;
    Integer from;
    bool ok;
    Integer to;
  };
  // "ab  cd": a1 b2 _3 _4 c5 d6, end 7
  const std::vector<Case> cases = {
      {actNotWhitespace, true, 1, true, 2},   // to the end of the word
      {actWhitespace, true, 3, true, 4},      // to the last blank
      {actWhitespace, true, 6, true, 4},      // backwards to the blanks
      {actNotWhitespace, false, 2, true, 1},  // to the start of the word
      {actWhitespace, false, 1, true, 3},     // forwards to the first blank
      {actWhitespace, false, 5, false, 7},    // no blank after: false
  };
  for (const Case &c : cases) {
    ParaTestDoc t;
    TKDNLogPara *p = t.Add({u"ab  cd"});
    Integer cp = c.from;
    const bool ok = c.last ? p->FindLastCharOfCharType(c.type, cp) : p->FindFirstCharOfCharType(c.type, cp);
    EXPECT_EQ(ok, c.ok) << c.from << " " << int(c.type) << " " << c.last;
    if (ok) {
      EXPECT_EQ(cp, c.to) << c.from << " " << int(c.type) << " " << c.last;
    }
  }
}

TEST(LogParaFormat, Lists) {
  ParaTestDoc t;
  TKDNParaStyle *lp = t.Doc.Styles.AddPara(u"ListParagraph", u"List Paragraph");
  TKDNParaStyle *quote = t.Doc.Styles.AddPara(u"Quote", u"Quote");
  t.Paras->SetBulletStyle(ablsSquare);
  TKDNLogPara *p = t.Add({u"a"});
  p->BeginBullet();
  ASSERT_NE(p->PAPX()->GetNumbering(), nullptr);
  EXPECT_EQ(p->PAPX()->GetNumbering()->FText, String(1, Char(0xF070)));
  EXPECT_EQ(t.Paras->AutoNumbering(), anstBullet);
  EXPECT_EQ(p->PAPX()->GetStyle(), nullptr);  // bullets leave the style alone

  // A paragraph with a list keeps it; only a switched-off automatic numbering changes.
  TKDNNumbering *level = p->PAPX()->GetNumbering();
  p->BeginNumbering(anstDecimal);
  EXPECT_EQ(p->PAPX()->GetNumbering(), level);
  EXPECT_EQ(t.Paras->AutoNumbering(), anstBullet);

  TKDNLogPara *q = t.Add({u"b"});
  q->BeginNumbering(anstLowerRoman);
  ASSERT_NE(q->PAPX()->GetNumbering(), nullptr);
  EXPECT_EQ(q->PAPX()->GetStyle(), lp);
  q->EndBulletNumbering();
  EXPECT_EQ(q->PAPX()->GetNumbering(), nullptr);
  EXPECT_EQ(q->PAPX()->GetStyle(), nullptr);
  EXPECT_EQ(t.Paras->AutoNumbering(), anstNone);

  TKDNLogPara *r = t.Add({u"c"});
  r->BeginMultilevel(amls_1_1_1);
  r->PAPX()->SetStyle(quote);
  r->ChangeMultilevelLevel(2);
  ASSERT_NE(r->PAPX()->GetNumbering(), nullptr);
  EXPECT_EQ(r->PAPX()->GetNumbering()->FLevel, 2);
  r->RemoveBulletNumbering();
  EXPECT_EQ(r->PAPX()->GetNumbering(), nullptr);
  EXPECT_EQ(r->PAPX()->GetStyle(), quote);  // another style stays
}

TEST(LogParaFormat, CheckNumberingJoinsANeighbour) {
  ParaTestDoc t;
  TKDNLogPara *a = t.Add({u"a"});
  a->BeginNumbering(anstDecimal);
  t.Paras->SetAutoNumbering(anstNone);  // the list does not number new paragraphs itself
  TKDNLogPara *b = t.Add({u"b"});
  ASSERT_EQ(b->PAPX()->GetNumbering(), nullptr);
  b->CheckNumbering();
  EXPECT_EQ(b->PAPX()->GetNumbering(), a->PAPX()->GetNumbering());
  // The first paragraph has no paragraph before it: nothing happens.
  ParaTestDoc t2;
  TKDNLogPara *c = t2.Add({u"c"});
  TKDNLogPara *d = t2.Add({u"d"});
  d->BeginNumbering(anstDecimal);
  c->CheckNumbering();
  EXPECT_EQ(c->PAPX()->GetNumbering(), nullptr);
}

TEST(LogParaFormat, Search) {
  ParaTestDoc t;
  TKDNLogPara *p = t.Add({u"abab"});
  p->BeginFindText(u"AB", 1, TKDNFindTextOptions());
  Integer at = 0;
  ASSERT_TRUE(p->FindTextNext(at));
  EXPECT_EQ(at, 1);
  ASSERT_TRUE(p->FindTextNext(at));
  EXPECT_EQ(at, 3);
  EXPECT_FALSE(p->FindTextNext(at));
  EXPECT_EQ(at, 0);
  p->EndFindText();
  EXPECT_EQ(p->FindData(), nullptr);
}

TEST(LogParaFormat, SearchPositionsSurviveEdits) {
  // The searched text holds the tab; after an edit the search must go on in the same kind of
  // text, else its positions drift by the characters plain text leaves out.
  ParaTestDoc t;
  TKDNLogPara *p = t.Add({u"ab", u"\t", u"ab"});
  TKDNFindTextOptions options;
  options.Include(aftoMatchCase);
  p->BeginFindText(u"ab", 1, options);
  Integer at = 0;
  ASSERT_TRUE(p->FindTextNext(at));
  EXPECT_EQ(at, 1);
  p->InsertText(u"z", p->EndOfParaPos());
  ASSERT_TRUE(p->FindTextNext(at));
  EXPECT_EQ(at, 4);
  EXPECT_EQ(p->GetChar(at), u'a');
}

TEST(LogParaFormat, SectionsAndNotes) {
  ParaTestDoc t;
  TKDNLogPara *a = t.Add({u"a"});
  TKDNLogPara *b = t.Add({u"b"});
  TKDNLogPara *c = t.Add({u"c"});
  EXPECT_EQ(b->FindNextSEP(), nullptr);
  TKDNSEP *s = c->AddSEP(&t.Doc.MasterSEP, nullptr, astNextPage);
  EXPECT_EQ(a->FindNextSEP(), s);
  EXPECT_EQ(c->FindNextSEP(), s);
  EXPECT_EQ(b->FindPrevSEP(), nullptr);
  EXPECT_EQ(c->FindPrevSEP(), s);

  TKDNCharRunFootnote *ref = c->InsertFootnoteRef(1);
  EXPECT_EQ(a->FindNextFootnoteRef(1, false), ref);
  EXPECT_EQ(a->FindNextFootnoteRef(1, true), nullptr);
  EXPECT_THROW(a->FindNextFootnoteRef(9, false), Exception);  // a position past the paragraph is refused
  TKDNLogPara *empty = t.Add();
  EXPECT_EQ(empty->FindNextFootnoteRef(1, false), nullptr);
}

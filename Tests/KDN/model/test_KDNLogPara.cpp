// The paragraph: construction and records, text extraction, the insertion point, typing,
// inserting and deleting text, runs, breaks, markers and form fields.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogParas.h"
#include "model/KDNPhyRow.h"
#include "rtl/StringList.h"
#include "rtl/Unicode.h"
#include "test_KDNLogParaSupport.h"

using namespace kdn;
using namespace kdn::test;

TEST(LogPara, CreateGivesPropertiesAndNoRuns) {
  ParaTestDoc t;
  TKDNLogPara *p = t.Add();
  EXPECT_NE(p->PAPX(), nullptr);
  EXPECT_NE(p->Rows(), nullptr);
  EXPECT_EQ(p->SEP(), nullptr);
  EXPECT_EQ(p->Graphics(), nullptr);
  EXPECT_EQ(p->Count(), 0);
  EXPECT_EQ(p->EndOfParaPos(), 0);
  EXPECT_EQ(p->Len(), 0);
  EXPECT_TRUE(p->Empty());
  EXPECT_GT(t.Dirty, 0);
  p->Runs()->Add();  // what validation gives an empty paragraph
  EXPECT_EQ(p->EndOfParaPos(), 1);
  EXPECT_TRUE(p->Empty());
  EXPECT_TRUE(p->IsZeroLength());
}

TEST(LogPara, Positions) {
  ParaTestDoc t;
  TKDNLogPara *p = t.Add({u"ab", u"\t", u"|", u"cd"});
  EXPECT_EQ(p->EndOfParaPos(), 6);
  EXPECT_EQ(p->Len(), 5);
  EXPECT_EQ(p->GetChar(3), u'\t');
  EXPECT_EQ(p->GetChar(4), u'c');
  EXPECT_EQ(p->GetChar(6), 0);  // the end holds no character
  EXPECT_THROW(p->GetChar(9), Exception);
  EXPECT_EQ(p->CharAtPos(5), u'd');
  EXPECT_EQ(p->CharAtPos(6), 13);
  EXPECT_FALSE(p->Empty());
  EXPECT_FALSE(p->IsZeroLength());
  EXPECT_TRUE(p->HasText());
}

TEST(LogPara, TextExtraction) {
  ParaTestDoc t;
  TKDNLogPara *p = t.Add({u"ab", u"\t", u"c", u"#", u"|", u"d"});
  p->AppendHyperlink(u"http://example.org", u"link");
  EXPECT_EQ(p->GetText(), String(u"ab\tc") + Char(0) + u"dlink");
  EXPECT_EQ(p->GetPlainText(), u"abc\r\ndlink");
  // A line break is a new line of the text file: the words on either side stay apart.
  EXPECT_EQ(p->GetFileText(), u"ab\tc\r\ndlink");
  // Both ends included; the ends may lie in different runs.
  EXPECT_EQ(p->AsPlainText(2, 4), u"b\tc");
  EXPECT_EQ(p->AsPlainText(1, 1), u"a");
  EXPECT_THROW(p->AsPlainText(0, 2), Exception) << "a position outside the paragraph is refused";
  EXPECT_EQ(p->AsPlainTextLeft(4), u"ab");
  EXPECT_EQ(p->AsPlainTextRight(2), u"bc\r\ndlink");
}

TEST(LogPara, MakeInsertionPoint) {
  struct Case {
    Integer cp;
    bool left;
    const char16_t *runs;      // after the call
    const char16_t *returned;  // the text of the run returned
  };
  const std::vector<Case> cases = {
      {1, false, u"/abc/T/de", u""},   // a new empty run in front
      {3, false, u"ab/c/T/de", u"c"},  // split, right part
      {3, true, u"ab/c/T/de", u"ab"},  // split, left part
      {4, true, u"abc/T/de", u"abc"},  // at a run's start: the run before
      {4, false, u"abc/T/de", u"\t"},  // at a run's start: the run
      {7, false, u"abc/T/de/", u""},   // at the end: a new empty run appended
      {6, true, u"abc/T/d/e", u"d"},
  };
  for (const Case &c : cases) {
    ParaTestDoc t;
    TKDNLogPara *p = t.Add({u"abc", u"\t", u"de"});
    TKDNCharRun *cr = p->MakeInsertionPoint(c.cp, c.left);
    ASSERT_NE(cr, nullptr) << c.cp;
    EXPECT_EQ(Describe(p), c.runs) << c.cp << " " << c.left;
    EXPECT_EQ(cr->RawText(), c.returned) << c.cp << " " << c.left;
  }
}

TEST(LogPara, TypingGoesWhereTheCaretIs) {
  struct Case {
    std::vector<String> before;
    Integer cp;
    const char16_t *after;
  };
  const std::vector<Case> cases = {
      {{}, 1, u"X"},
      {{u"abc"}, 2, u"aXbc"},
      {{u"abc"}, 4, u"abcX"},
      {{u"ab", u"cd"}, 3, u"abX/cd"},  // a run boundary continues the text before
      {{u"ab", u"\t"}, 3, u"abX/T"},   // typing at a tab extends the text before it
      {{u"\t", u"cd"}, 1, u"X/T/cd"},  // never into the tab
      {{u"\t"}, 2, u"T/X"},            // after a trailing tab: a new run
      {{u"\t", u"\t"}, 2, u"T/X/T"},   // between two tabs: a new run
  };
  for (const Case &c : cases) {
    ParaTestDoc t;
    TKDNLogPara *p = t.Add(c.before);
    p->InsertText(u"X", c.cp);
    EXPECT_EQ(Describe(p), c.after) << c.cp;
  }
}

TEST(LogPara, DeleteText) {
  struct Case {
    std::vector<String> before;
    Integer cp1, cp2;
    const char16_t *after;
  };
  const std::vector<Case> cases = {
      {{u"abcdef"}, 3, 3, u"abcdef"},  // nothing, and the runs stay combined
      {{u"abcdef"}, 2, 4, u"adef"},       {{u"ab", u"\t", u"cd"}, 2, 5, u"ad"}, {{u"ab", u"\t", u"cd"}, 3, 4, u"abcd"},
      {{u"ab", u"\t", u"cd"}, 1, 6, u""}, {{u"ab", u"cd"}, 2, 4, u"ad"},
  };
  for (const Case &c : cases) {
    ParaTestDoc t;
    TKDNLogPara *p = t.Add(c.before);
    p->DeleteText(c.cp1, c.cp2, nullptr);
    EXPECT_EQ(Describe(p), c.after) << c.cp1 << ".." << c.cp2;
  }
  ParaTestDoc t;
  TKDNLogPara *p = t.Add({u"abcdef"});
  p->DeleteTextToEnd(3);
  EXPECT_EQ(Describe(p), u"ab");
}

TEST(LogPara, TrackedDeletionMarksRunsAndDropsOwnInsertions) {
  ParaTestDoc t;
  TKDNLogPara *p = t.Add({u"ab", u"cd", u"ef"});
  auto own = std::make_unique<TKDNRevisionData>();
  own->FId = -1;
  p->GetItems(1)->AddRevision(own->Clone());
  TKDNRevisionData deletion;
  deletion.FId = 7;
  p->DeleteText(2, 6, &deletion);
  // "cd" was an insertion not yet recorded: it goes; "b" and "e" are marked deleted.
  EXPECT_EQ(p->GetText(), u"abef");
  int marked = 0;
  for (int i = 0; i < p->Count(); ++i)
    if (p->GetItems(i)->Revision() && p->GetItems(i)->Revision()->FId == 7) marked += p->GetItems(i)->Len();
  EXPECT_EQ(marked, 2);
}

TEST(LogPara, DeleteUnderProtectionSkipsReadOnlyRuns) {
  ParaTestDoc t;
  TKDNLogPara *p = t.Add({u"ab", u"cd"});
  p->GetItems(0)->SetReadOnly(false);
  p->GetItems(1)->SetReadOnly(true);
  t.Doc.Protect(true);
  p->DeleteText(1, 4, nullptr);
  EXPECT_EQ(p->GetText(), u"abcd");
  t.Doc.Protect(false);
  p->DeleteText(1, 4, nullptr);
  EXPECT_EQ(p->GetText(), u"d");
}

TEST(LogPara, AppendPlainTextJoinsOnlyLikeRuns) {
  ParaTestDoc t;
  auto bold = Bold(t.Doc);
  auto bold2 = Bold(t.Doc);
  TKDNLogPara *p = t.Add();
  p->AppendPlainText(nullptr, u"ab");
  p->AppendPlainText(nullptr, u"cd");
  EXPECT_EQ(Describe(p), u"abcd");
  p->AppendPlainText(bold.get(), u"ef");
  p->AppendPlainText(bold2.get(), u"gh");
  EXPECT_EQ(Describe(p), u"abcd/efgh");
  ASSERT_NE(p->GetItems(1)->CHPX(), nullptr);
  EXPECT_TRUE(p->GetItems(1)->CHPX()->GetBold());
  EXPECT_EQ(p->GetItems(1)->StartPos(), 5);
  p->AppendTab();
  p->AppendPlainText(nullptr, u"i");
  EXPECT_EQ(Describe(p), u"abcd/efgh/T/i");

  // After a hyperlink with the same properties the text extends the link.
  ParaTestDoc t2;
  TKDNLogPara *q = t2.Add();
  q->AppendHyperlink(u"http://example.org", u"go");
  q->AppendPlainText(nullptr, u"!");
  EXPECT_EQ(Describe(q), u"H:go!");
}

TEST(LogPara, AppendPlainTextUsesPendingFormat) {
  ParaTestDoc t;
  TKDNLogPara *p = t.Add();
  p->AppendPlainText(u"a");
  t.Doc.Root.FTempCHPX->SetBold(true);
  p->AppendPlainText(u"b");
  EXPECT_EQ(Describe(p), u"a/b");
  ASSERT_NE(p->GetItems(1)->CHPX(), nullptr);
  EXPECT_TRUE(p->GetItems(1)->CHPX()->GetBold());
}

TEST(LogPara, InheritsPropertiesOfTheRunBefore) {
  ParaTestDoc t;
  auto bold = Bold(t.Doc);
  TKDNLogPara *p = t.Add();
  p->AppendPlainText(bold.get(), u"ab");
  p->AppendTab();
  ASSERT_NE(p->CRLast()->CHPX(), nullptr);
  EXPECT_TRUE(p->CRLast()->CHPX()->GetBold());
  // A new paragraph's first run inherits from the paragraph before.
  TKDNLogPara *q = t.Add();
  q->AppendTab();
  ASSERT_NE(q->CRLast()->CHPX(), nullptr);
  EXPECT_TRUE(q->CRLast()->CHPX()->GetBold());
  // Switched off in the document, nothing is inherited.
  t.Doc.Root.FInheritCHPX = false;
  q->AppendTab();
  EXPECT_EQ(q->CRLast()->CHPX(), nullptr);
}

TEST(LogPara, Breaks) {
  struct Case {
    std::vector<String> before;
    Integer cp;
    const char16_t *after;
  };
  const std::vector<Case> cases = {
      {{u"ab"}, 2, u"a/B/b"},
      {{u"ab", u"\t"}, 3, u"ab/B/T"},                    // at a tab: before it
      {{u"ab", u"\t"}, KDN_PARA_APPEND_POS, u"ab/T/B"},  // appended after a tab: still last
      {{u"\t", u"ab"}, 2, u"T/B/ab"},                    // at a run's start: no empty run is left behind
      {{}, 1, u"B"},
  };
  for (const Case &c : cases) {
    ParaTestDoc t;
    TKDNLogPara *p = t.Add(c.before);
    TKDNCharRun *br = p->InsertBreak(acrbtPageBreak, c.cp);
    ASSERT_NE(br, nullptr);
    EXPECT_EQ(Describe(p), c.after) << c.cp;
  }
  ParaTestDoc t;
  TKDNLogPara *p = t.Add({u"ab"});
  EXPECT_FALSE(p->HasPageBreak());
  p->AppendBreak(acrbtPageBreak);
  EXPECT_TRUE(p->HasPageBreak());
  EXPECT_EQ(p->GetPlainText(), u"ab\r\n");
}

TEST(LogPara, TabsAndFootnotesGoByTheInsertRule) {
  ParaTestDoc t;
  TKDNLogPara *p = t.Add({u"abc"});
  p->InsertTab(2);
  EXPECT_EQ(p->GetText(), u"a\tbc");
  p->InsertFootnoteRef(1);
  EXPECT_EQ(p->GetItems(0)->Type_(), acrtFootnoteRef);
  TKDNCharRun *tab = p->InsertTab(KDN_PARA_APPEND_POS);
  EXPECT_EQ(p->CRLast(), tab);
}

// Positions outside 1..length+1 are refused, as SetCharPos refuses them, and leave the text as it
// was; before, they were clamped (DeleteTextToEnd(0) emptied the paragraph).
TEST(LogPara, TextPositionsOutsideTheParagraphAreRefused) {
  struct Case {
    const char *op;
    Integer cp;
    bool refused;
    const char16_t *after;
  };
  const std::vector<Case> cases = {
      {"text", 0, true, u"abc"},
      {"text", -5, true, u"abc"},
      {"text", 5, true, u"abc"},
      {"tab", 0, true, u"abc"},
      {"tab", 5, true, u"abc"},
      {"delete", 0, true, u"abc"},
      {"delete", -1, true, u"abc"},
      {"delete", 5, true, u"abc"},
      // the ends that stay allowed: the first position, one past the last, and the append mark
      {"text", 1, false, u"Xabc"},
      {"text", 4, false, u"abcX"},
      {"text", KDN_PARA_APPEND_POS, false, u"abcX"},
      {"tab", 4, false, u"abc\t"},
      {"delete", 1, false, u""},
      {"delete", 4, false, u"abc"},
      {"delete", KDN_PARA_APPEND_POS, false, u"abc"},
  };
  for (const Case &c : cases) {
    ParaTestDoc t;
    TKDNLogPara *p = t.Add({u"abc"});
    const String op(c.op, c.op + std::char_traits<char>::length(c.op));
    auto act = [&] {
      if (op == u"text")
        p->InsertText(u"X", c.cp);
      else if (op == u"tab")
        p->InsertTab(c.cp);
      else
        p->DeleteTextToEnd(c.cp);
    };
    if (c.refused) {
      try {
        act();
        ADD_FAILURE() << c.op << " at " << c.cp << " was not refused";
      } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"Invalid char pos") << c.op << " at " << c.cp;
      }
    } else {
      EXPECT_NO_THROW(act()) << c.op << " at " << c.cp;
    }
    EXPECT_EQ(p->GetText(), c.after) << c.op << " at " << c.cp;
  }
  // An empty paragraph takes text at its one position.
  ParaTestDoc t;
  TKDNLogPara *p = t.Add();
  EXPECT_THROW(p->InsertText(u"X", 2), Exception);
  p->InsertText(u"X", 1);
  EXPECT_EQ(p->GetText(), u"X");
}

TEST(LogPara, InsertCharRunsThePositionDecides) {
  struct Case {
    std::vector<String> before;
    Integer cp;
    const char16_t *text;
  };
  const std::vector<Case> cases = {
      {{u"a"}, 1, u"XYa"},                                      // a single one-character run: before it at 1 ...
      {{u"a"}, 2, u"aXY"},                                      // ... and after it at its end
      {{u"abc"}, 2, u"aXYbc"}, {{u"ab", u"\t"}, 3, u"ab\tXY"},  // after an atom at the position
      {{}, 1, u"XY"},
  };
  for (const Case &c : cases) {
    ParaTestDoc t;
    TKDNLogPara *p = t.Add(c.before);
    auto runs = MakeRuns(t.Doc, {u"X", u"Y"});
    p->InsertCharRuns(c.cp, runs.get());
    EXPECT_EQ(p->GetText(), c.text) << c.cp;
    EXPECT_EQ(runs->Count(), 0);
  }
}

TEST(LogPara, InsertCharRunAndPlainText) {
  ParaTestDoc t;
  TKDNLogPara *p = t.Add({u"abc", u"\t"});
  p->InsertPlainText(2, u"XY");
  EXPECT_EQ(p->GetText(), u"aXYbc\t");
  p->InsertPlainText(KDN_PARA_APPEND_POS, u"Z");
  EXPECT_EQ(p->GetText(), u"aXYbc\tZ");
  TKDNCharRun *cr = p->InsertCharRun(1);
  EXPECT_EQ(cr->Index(), 0);
  EXPECT_EQ(cr->Len(), 0);
}

TEST(LogPara, InsertFileTextSplitsParagraphs) {
  ParaTestDoc t;
  TKDNLogPara *p = t.Add();
  p->InsertFileText(KDN_PARA_APPEND_POS, String(u"a\tb\r\nc") + Char(7) + u"d");
  ASSERT_EQ(t.Paras->Count(), 2);
  EXPECT_EQ(Describe(p), u"a/T/b");
  EXPECT_EQ(Describe(t.Paras->GetParas(1)), u"cd");

  // At a position, text and tabs keep their reading order.
  ParaTestDoc t2;
  TKDNLogPara *q = t2.Add({u"xy"});
  q->InsertFileText(2, u"1\t2");
  EXPECT_EQ(q->GetText(), u"x1\t2y");
}

TEST(LogPara, InsertRangeOfAnotherParagraph) {
  ParaTestDoc t;
  TKDNLogPara *src = t.Add({u"abc", u"\t", u"def"});
  TKDNLogPara *dst = t.Add({u"XY"});
  dst->Insert(2, src, 2, 6);  // "bc", tab, "d"
  EXPECT_EQ(dst->GetText(), u"Xbc\tdY");
  EXPECT_EQ(src->GetText(), u"abc\tdef");
  TKDNLogPara *none = t.Add();
  none->Insert(1, src, 1, 3);  // no run at the destination: nothing
  EXPECT_EQ(none->Count(), 0);
}

TEST(LogPara, SplitAndInsertCR) {
  struct Case {
    Integer cp1, cp2;
    const char16_t *runs;
    const char16_t *returned;
  };
  const std::vector<Case> cases = {
      {2, 3, u"a/bc/de", u"bc"},
      {2, 5, u"a/bcde", u"bcde"},
      {1, 3, u"abc/de", u"abc"},
      {1, 5, u"abcde", u"abcde"},
  };
  for (const Case &c : cases) {
    ParaTestDoc t;
    TKDNLogPara *p = t.Add({u"abcde"});
    TKDNCharRun *cr = p->SplitAndInsertCR(p->GetItems(0), c.cp1, c.cp2);
    EXPECT_EQ(Describe(p), c.runs);
    EXPECT_EQ(cr->RawText(), c.returned);
  }
}

TEST(LogPara, AppendAndCombine) {
  ParaTestDoc t;
  TKDNLogPara *a = t.Add({u"ab"});
  TKDNLogPara *b = t.Add({u"cd", u"\t"});
  a->Append(b);
  EXPECT_EQ(Describe(a), u"abcd/T");
  EXPECT_EQ(Describe(b), u"cd/T");  // copied, not taken
  auto runs = MakeRuns(t.Doc, {u"e", u"f"});
  b->Append(runs.get());
  EXPECT_EQ(Describe(b), u"cd/T/ef");
  EXPECT_EQ(runs->Count(), 0);
}

// A bold character record that lives as long as the paragraph's document.
TKDNCHPX *BoldCHPX(TKDNLogPara *APara) {
  static TKDNCHPX *chpx = nullptr;
  static std::unique_ptr<TKDNCHPX> owned;
  owned = std::make_unique<TKDNCHPX>(nullptr);
  owned->SetBold(true);
  chpx = owned.get();
  (void)APara;
  return chpx;
}

// Every function that takes a 1-based text position refuses one outside the paragraph (before
// its first character or past its end), leaving the paragraph as it was, and takes the first
// position and the end as what they are: never clamped, never the end for 0, never a silent no-op.
TEST(LogPara, EveryTextPositionIsCheckedAlike) {
  using TAt = std::function<void(TKDNLogPara *, Integer)>;
  const struct {
    const char *what;
    TAt at;
  } cases[] = {
      {"InsertText", [](TKDNLogPara *p, Integer c) { p->InsertText(u"x", c); }},
      {"InsertTab", [](TKDNLogPara *p, Integer c) { p->InsertTab(c); }},
      {"InsertPlainText", [](TKDNLogPara *p, Integer c) { p->InsertPlainText(c, u"x"); }},
      {"InsertFileText", [](TKDNLogPara *p, Integer c) { p->InsertFileText(c, u"x"); }},
      {"InsertFormattedText", [](TKDNLogPara *p, Integer c) { p->InsertFormattedText(c, u"x"); }},
      {"InsertBreak", [](TKDNLogPara *p, Integer c) { p->InsertBreak(acrbtLineBreak, c); }},
      {"InsertCharRun", [](TKDNLogPara *p, Integer c) { p->InsertCharRun(c); }},
      {"InsertField", [](TKDNLogPara *p, Integer c) { p->InsertField(nullptr, c, u"1", u"PAGE"); }},
      {"InsertBookmark", [](TKDNLogPara *p, Integer c) { p->InsertBookmark(c, u"m"); }},
      {"InsertBookmark with text", [](TKDNLogPara *p, Integer c) { p->InsertBookmark(c, u"m", u"x"); }},
      {"InsertBookmark range from", [](TKDNLogPara *p, Integer c) { p->InsertBookmark(c, 4, u"m"); }},
      {"InsertBookmark range to", [](TKDNLogPara *p, Integer c) { p->InsertBookmark(1, c, u"m"); }},
      {"InsertFormFieldCheckBox", [](TKDNLogPara *p, Integer c) { p->InsertFormFieldCheckBox(c, u"f", true); }},
      {"InsertFormFieldComboBox", [](TKDNLogPara *p, Integer c) { p->InsertFormFieldComboBox(c, u"f", u"a", 0); }},
      {"InsertFormFieldText", [](TKDNLogPara *p, Integer c) { p->InsertFormFieldText(c, u"f", 5, u"x"); }},
      {"InsertHyperlink", [](TKDNLogPara *p, Integer c) { p->InsertHyperlink(u"http://x.org/", u"x", c); }},
      {"InsertFootnote", [](TKDNLogPara *p, Integer c) { p->InsertFootnote(c); }},
      {"InsertFootnoteRef", [](TKDNLogPara *p, Integer c) { p->InsertFootnoteRef(c); }},
      {"InsertTextBox", [](TKDNLogPara *p, Integer c) { p->InsertTextBox(c); }},
      {"InsertHorizontalLine", [](TKDNLogPara *p, Integer c) { p->InsertHorizontalLine(c, agohatLeft, 2); }},
      {"DeleteText from", [](TKDNLogPara *p, Integer c) { p->DeleteText(c, 4); }},
      {"DeleteText to", [](TKDNLogPara *p, Integer c) { p->DeleteText(1, c); }},
      {"DeleteTextToEnd", [](TKDNLogPara *p, Integer c) { p->DeleteTextToEnd(c); }},
      {"FormatRange from", [](TKDNLogPara *p, Integer c) { p->FormatRange(BoldCHPX(p), c, 4); }},
      {"FormatRange to", [](TKDNLogPara *p, Integer c) { p->FormatRange(BoldCHPX(p), 1, c); }},
      {"FormatRangeUncond from", [](TKDNLogPara *p, Integer c) { p->FormatRangeUncond(BoldCHPX(p), c, 4); }},
      {"FormatRangeUncond to", [](TKDNLogPara *p, Integer c) { p->FormatRangeUncond(BoldCHPX(p), 1, c); }},
      {"FormatWord", [](TKDNLogPara *p, Integer c) { p->FormatWord(BoldCHPX(p), c); }},
      {"ApplyRevision from", [](TKDNLogPara *p, Integer c) { p->ApplyRevision(nullptr, c, 4); }},
      {"ApplyRevision to", [](TKDNLogPara *p, Integer c) { p->ApplyRevision(nullptr, 1, c); }},
      {"MakeInsertionPoint", [](TKDNLogPara *p, Integer c) { p->MakeInsertionPoint(c, false); }},
      {"InsertGraphic", [](TKDNLogPara *p, Integer c) { p->InsertGraphic(nullptr, c, false); }},
      {"Insert source from", [](TKDNLogPara *p, Integer c) { p->Insert(1, p, c, 4); }},
      {"Insert source to", [](TKDNLogPara *p, Integer c) { p->Insert(1, p, 1, c); }},
      {"AsPlainText from", [](TKDNLogPara *p, Integer c) { p->AsPlainText(c, 4); }},
      {"AsPlainText to", [](TKDNLogPara *p, Integer c) { p->AsPlainText(2, c); }},
      {"AsPlainTextLeft", [](TKDNLogPara *p, Integer c) { p->AsPlainTextLeft(c); }},
      {"AsPlainTextRight", [](TKDNLogPara *p, Integer c) { p->AsPlainTextRight(c); }},
      {"BeginFindText", [](TKDNLogPara *p, Integer c) { p->BeginFindText(u"b", c, {}); }},
      {"FindNextFootnoteRef", [](TKDNLogPara *p, Integer c) { p->FindNextFootnoteRef(c, false); }},
      // The queries too: an answer for a place that is not there would pass for one.
      {"GetChar", [](TKDNLogPara *p, Integer c) { p->GetChar(c); }},
      {"CharAtPos", [](TKDNLogPara *p, Integer c) { p->CharAtPos(c); }},
      {"CHPXAtPos", [](TKDNLogPara *p, Integer c) { p->CHPXAtPos(c); }},
      {"CharTypeAtPos", [](TKDNLogPara *p, Integer c) { p->CharTypeAtPos(c); }},
      {"WordAtPos", [](TKDNLogPara *p, Integer c) {
         Integer a = 0, b = 0;
         p->WordAtPos(c, a, b);
       }},
      {"FindNextWord", [](TKDNLogPara *p, Integer c) { p->FindNextWord(c); }},
      {"FindPrevWord", [](TKDNLogPara *p, Integer c) { p->FindPrevWord(c); }},
  };
  for (const auto &c : cases) {
    for (Integer bad : {Integer{0}, Integer{-1}, Integer{5}, Integer{1000000000}, Integer{INT_MIN}}) {
      ParaTestDoc t;
      TKDNLogPara *p = t.Add({u"abc"});
      try {
        c.at(p, bad);
        ADD_FAILURE() << c.what << " at " << bad << ": accepted, " << StringToUTF8(Describe(p));
      } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"Invalid char pos") << c.what << " at " << bad;
      }
      EXPECT_EQ(Describe(p), u"abc") << c.what << " at " << bad;
    }
    for (Integer good : {Integer{1}, Integer{4}}) {
      ParaTestDoc t;
      TKDNLogPara *p = t.Add({u"abc"});
      EXPECT_NO_THROW(c.at(p, good)) << c.what << " at " << good;
    }
  }
  // The first position is the first, not the end, and a range is deleted as given.
  ParaTestDoc t;
  TKDNLogPara *p = t.Add({u"abc"});
  p->InsertBreak(acrbtLineBreak, 1);
  EXPECT_TRUE(p->GetItems(0)->IsLineBreak());
  p->DeleteText(2, 4);  // "ab" after the break
  EXPECT_EQ(p->GetPlainText(), u"\r\nc");
}

TEST(LogPara, BookmarksRejectKnownNames) {
  ParaTestDoc t;
  TKDNLogPara *p = t.Add({u"abc"});
  TKDNBookmark *b1 = p->InsertBookmark(1, u"Mark");
  ASSERT_NE(b1, nullptr);
  EXPECT_EQ(p->InsertBookmark(1, u"Mark"), nullptr);
  EXPECT_EQ(p->InsertBookmark(1, 2, u"mark"), nullptr);  // names compare without case
  EXPECT_GT(t.Doc.Errors.ErrorCount(), 0);
  EXPECT_EQ(p->GetText(), u"abc");
  TKDNBookmark *b2 = p->InsertBookmark(2, 3, u"Range");
  ASSERT_NE(b2, nullptr);
  EXPECT_EQ(Describe(p), u"L/a/L/b/L/c");
  EXPECT_THROW(p->InsertBookmark(4, 5, u"Past"), Exception);
  TKDNBookmark *b3 = p->AppendBookmark(u"Tail", u"xyz");
  ASSERT_NE(b3, nullptr);
  EXPECT_EQ(p->GetText(), u"abcxyz");
  EXPECT_EQ(Describe(p), u"L/a/L/b/L/c/L/xyz/L");
}

TEST(LogPara, FormFieldsShowTheirValue) {
  struct Case {
    const char16_t *kind;
    Integer index;
    const char16_t *shown;
  };
  const std::vector<Case> cases = {
      {u"combo", 1, u"two"},  {u"combo", -1, u"    "},
      {u"combo", 7, u"    "},  // an index past the values shows nothing either
      {u"text", 0, u"    "},  {u"textdef", 0, u"hello"},
  };
  for (const Case &c : cases) {
    ParaTestDoc t;
    TKDNLogPara *p = t.Add({u"x"});
    TKDNComplexField *f = nullptr;
    if (String(c.kind) == u"combo") {
      // The overload without properties passes the caller's index on.
      f = p->AppendFormFieldComboBox(u"List", u"one,two,three", c.index);
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(f->AsComboBox()->Default_(), c.index);
    } else {
      f = p->AppendFormFieldText(u"Field", 10, String(c.kind) == u"textdef" ? u"hello" : u"");
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(f->AsText()->MaxLength(), 10);
    }
    EXPECT_EQ(Describe(p), String(u"x/L/L/") + c.shown + u"/L") << c.index;
  }
  ParaTestDoc t;
  TKDNLogPara *p = t.Add({u"x"});
  TKDNComplexField *cb = p->AppendFormFieldCheckBox(u"Check", true);
  ASSERT_NE(cb, nullptr);
  EXPECT_TRUE(cb->AsCheckBox()->Checked());
  EXPECT_EQ(Describe(p), u"x/L/L/    /L");
}

TEST(LogPara, InsertedFormFields) {
  ParaTestDoc t;
  TKDNLogPara *p = t.Add({u"ab"});
  TStringList values;
  values.Add(u"red");
  values.Add(u"blue");
  ASSERT_NE(p->InsertFormFieldComboBox(2, u"C", &values, 1), nullptr);
  EXPECT_EQ(Describe(p), u"a/L/L/blue/L/b");
  ASSERT_NE(p->InsertFormFieldCheckBox(1, u"K", false), nullptr);
  EXPECT_EQ(p->GetText(), u"ablueb");
  // A paragraph without runs takes the field at its one position; outside it nothing is
  // inserted and nothing leaked.
  TKDNLogPara *q = t.Add();
  EXPECT_THROW(q->InsertFormFieldText(2, u"T", 0, u""), Exception);
  EXPECT_EQ(q->Count(), 0);
  EXPECT_NE(q->InsertFormFieldText(1, u"T", 0, u""), nullptr);
}

TEST(LogPara, FieldsCommentsHyperlinks) {
  ParaTestDoc t;
  t.Doc.Styles.AddChar(u"Hyperlink", u"Hyperlink");
  TKDNLogPara *p = t.Add({u"ab"});
  TKDNCharRun *f = p->AppendField(u"Name", u"MERGEFIELD Name");
  EXPECT_EQ(f->Type_(), acrtSimpleField);
  EXPECT_EQ(Describe(p), u"ab/F:Name");
  TKDNComment *c = p->AppendComment(u"Ann", u"note");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Author(), u"Ann");
  TKDNCharRunHyperlink *h = p->InsertHyperlink(u"http://example.org", u"site", 2);
  ASSERT_NE(h, nullptr);
  ASSERT_NE(h->CHPX(), nullptr);
  EXPECT_NE(h->CHPX()->GetStyle(), nullptr);
  EXPECT_EQ(p->GetText(), u"asitebName");
  EXPECT_EQ(p->GetFileText(), u"asitebName");
  EXPECT_EQ(t.Doc.Hyperlinks.Count(), 1);
  p->InsertHyperlink(u"http://example.org", u"again", KDN_PARA_APPEND_POS);
  EXPECT_EQ(t.Doc.Hyperlinks.Count(), 1);  // the known address is reused
}

TEST(LogPara, SectionRecordIsFreedNotMoved) {
  ParaTestDoc t;
  TKDNLogPara *next = t.Add({u"b"});
  auto p = std::make_unique<TKDNLogPara>(t.Paras.get(), &t.Iter);
  TKDNSEP *sep = p->AddSEP(&t.Doc.MasterSEP, nullptr, astNextPage);
  ASSERT_NE(sep, nullptr);
  EXPECT_EQ(sep->FType, astNextPage);
  p.reset();  // the destructor only frees
  EXPECT_EQ(next->SEP(), nullptr);

  // Handing the record on is the caller's move.
  TKDNLogPara *a = t.Add({u"a"});
  a->AddSEP(&t.Doc.MasterSEP, nullptr, astOddPage);
  next->AddSEP(nullptr, a->ExtractSEP(), astUndefined);
  EXPECT_EQ(a->SEP(), nullptr);
  ASSERT_NE(next->SEP(), nullptr);
  EXPECT_EQ(next->SEP()->FType, astOddPage);
}

TEST(LogPara, ClearKeepsAnEmptyRowList) {
  ParaTestDoc t;
  TKDNLogPara *p = t.Add({u"ab"});
  p->AddSEP(&t.Doc.MasterSEP, nullptr, astNextPage);
  p->AddFrame();
  p->SetName(u"n");
  p->ClearRows();
  EXPECT_NE(p->Rows(), nullptr);
  p->Clear();
  EXPECT_EQ(p->Count(), 0);
  EXPECT_EQ(p->SEP(), nullptr);
  ASSERT_NE(p->Rows(), nullptr);  // layout may still ask a cleared paragraph for its rows
  EXPECT_EQ(p->Rows()->Count(), 0);
  EXPECT_EQ(p->PixHeight(), 0.0);
  EXPECT_TRUE(p->Name().empty());
}

// The name and the list label text, which few paragraphs have, are held apart from the rest: each
// step sets one, and both read back as set; an empty text clears one without the other, and Clear
// clears both.
TEST(LogPara, NameAndLabelTextReadBackAsSet) {
  ParaTestDoc t;
  TKDNLogPara *p = t.Add({u"ab"});
  const struct {
    const char *what;
    void (*step)(TKDNLogPara *);
    const char16_t *name, *label;
  } steps[] = {
      {"nothing set", [](TKDNLogPara *) {}, u"", u""},
      {"an empty name on a paragraph without either", [](TKDNLogPara *q) { q->SetName(u""); }, u"", u""},
      {"a label", [](TKDNLogPara *q) { q->SetNumbText(u"1."); }, u"", u"1."},
      {"a name beside the label", [](TKDNLogPara *q) { q->SetName(u"intro"); }, u"intro", u"1."},
      {"the label emptied", [](TKDNLogPara *q) { q->SetNumbText(u""); }, u"intro", u""},
      {"another name", [](TKDNLogPara *q) { q->SetName(u"body"); }, u"body", u""},
      {"the name emptied", [](TKDNLogPara *q) { q->SetName(u""); }, u"", u""},
      {"both set, then cleared",
       [](TKDNLogPara *q) {
         q->SetName(u"x");
         q->SetNumbText(u"2.");
         q->Clear();
       },
       u"", u""},
      {"a label after Clear", [](TKDNLogPara *q) { q->SetNumbText(u"a)"); }, u"", u"a)"},
  };
  for (const auto &s : steps) {
    SCOPED_TRACE(s.what);
    s.step(p);
    EXPECT_EQ(p->Name(), String(s.name));
    EXPECT_EQ(p->NumbText(), String(s.label));
  }
}

TEST(LogPara, AssignCopiesFromAnotherDocument) {
  ParaTestDoc from;
  ParaTestDoc to;
  TKDNParaStyle *style = from.Doc.Styles.AddPara(u"Quote", u"Quote");
  TKDNLogPara *src = from.Add({u"ab", u"\t", u"c"});
  src->PAPX()->SetStyle(style);
  src->AddTabStops();
  src->GetTabStops()->Add(100.0, atsaLeft, atslNone);
  src->AddSEP(&from.Doc.MasterSEP, nullptr, astEvenPage);
  src->SetPilcrow(true);
  TKDNLogPara *dst = to.Add();
  dst->Assign(src, true);
  EXPECT_EQ(Describe(dst), u"ab/T/c");
  EXPECT_TRUE(dst->Pilcrow());
  ASSERT_NE(dst->SEP(), nullptr);
  EXPECT_NE(dst->SEP(), src->SEP());
  EXPECT_EQ(dst->SEP()->FType, astEvenPage);
  ASSERT_NE(dst->GetTabStops(), nullptr);
  EXPECT_NE(dst->GetTabStops(), src->GetTabStops());
  ASSERT_NE(dst->PAPX()->GetStyle(), nullptr);
  EXPECT_NE(dst->PAPX()->GetStyle(), style);  // re-homed into this document's sheet
  // Without text only the properties come over.
  TKDNLogPara *dst2 = to.Add({u"keep"});
  dst2->Assign(src, false);
  EXPECT_EQ(Describe(dst2), u"keep");
  TKDNLogPara *clone = static_cast<TKDNLogPara *>(src->Clone(to.Paras.get()));
  EXPECT_EQ(clone->GetText(), src->GetText());
  EXPECT_EQ(clone->Paras(), to.Paras.get());
}

// The paragraph mark's tracked change travels with the paragraph: Assign and Clone copy it (a
// record of their own, which the copy's owner frees), nullptr and Clear take it away.
TEST(LogPara, MarkRevisionIsCopiedAndCleared) {
  ParaTestDoc t;
  TKDNLogPara *p = t.Add({u"ab"});
  EXPECT_EQ(p->MarkRevision(), nullptr);
  p->SetMarkRevision(nullptr);  // clearing nothing makes nothing
  EXPECT_EQ(p->MarkRevision(), nullptr);
  auto rev = std::make_unique<TKDNRevisionData>();
  rev->FRevType = artDelete;
  rev->FAuthor = u"Ann";
  p->SetMarkRevision(std::move(rev));
  ASSERT_NE(p->MarkRevision(), nullptr);
  EXPECT_EQ(p->MarkRevision()->FRevType, artDelete);

  ParaTestDoc other;
  TKDNLogPara *q = other.Add({u"x"});
  q->Assign(p, false);
  TKDNLogPara *clone = static_cast<TKDNLogPara *>(p->Clone(other.Paras.get()));
  for (TKDNLogPara *copy : {q, clone}) {
    ASSERT_NE(copy->MarkRevision(), nullptr);
    EXPECT_NE(copy->MarkRevision(), p->MarkRevision());
    EXPECT_EQ(copy->MarkRevision()->FRevType, artDelete);
    EXPECT_EQ(copy->MarkRevision()->FAuthor, u"Ann");
  }
  // A name beside it stays when the revision goes, and the other way round.
  p->SetName(u"n");
  p->SetMarkRevision(nullptr);
  EXPECT_EQ(p->MarkRevision(), nullptr);
  EXPECT_EQ(p->Name(), u"n");
  q->Assign(p, false);  // copying a paragraph without one clears the copy's
  EXPECT_EQ(q->MarkRevision(), nullptr);
  clone->Clear();
  EXPECT_EQ(clone->MarkRevision(), nullptr);
}

TEST(LogPara, FloatingAndInlineGraphics) {
  ParaTestDoc t;
  TKDNLogPara *p = t.Add({u"ab"});
  TKDNGraphicObj *line = p->InsertHorizontalLine(2, agohatCentered, 3.0);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(Describe(p), u"a/G/b");
  auto *g = static_cast<TKDNCharRunGraphic *>(p->GetItems(1));
  EXPECT_TRUE(g->FullWidth());
  TKDNGraphicShape *box = p->AddTextBox();
  ASSERT_NE(box, nullptr);
  ASSERT_NE(p->Graphics(), nullptr);
  EXPECT_EQ(p->Graphics()->Count(), 1);
  EXPECT_EQ(t.Iter.TextBoxes, 1);
  EXPECT_EQ(box->Owner(), p);
  std::unique_ptr<TKDNGraphicObj> taken = p->SnatchGraphic(box);
  EXPECT_EQ(taken.get(), box);
  EXPECT_EQ(p->Graphics(), nullptr);  // an emptied list goes
  EXPECT_EQ(p->SnatchGraphic(box), nullptr);
}

TEST(LogPara, NavigationThroughTheContainer) {
  ParaTestDoc t;
  TKDNLogPara *a = t.Add({u"a"});
  TKDNLogPara *b = t.Add({u"b"});
  EXPECT_EQ(a->Next(), b);
  EXPECT_EQ(b->Prev(), a);
  EXPECT_EQ(b->Prevpara(), a);
  EXPECT_EQ(a->Prevpara(), nullptr);
  EXPECT_EQ(a->NextInParas(), b);
  EXPECT_EQ(a->First(), a);
  EXPECT_EQ(a->Last(), b);
  EXPECT_FALSE(a->NextIsTable());
  EXPECT_EQ(b->RootIndex(), 1);
  EXPECT_EQ(b->Cell(), nullptr);
}

TEST(LogPara, RunsReportToTheirParagraphUntilAHandlerIsSetOnTheRunList) {
  ParaTestDoc t;
  TKDNLogPara *p = t.Add({u"a", u"b"});
  std::vector<std::pair<TKDNLogPara *, String>> gone;
  t.Paras->SetOnParaChange([&gone](TKDNLogPara *APara, TKDNCharRun *ACR, TKDNCharRunChange AChange) {
    if (AChange == acrcDeleted) gone.emplace_back(APara, ACR->RawText());
  });
  int before = t.Dirty;
  p->Runs()->Items(0)->SetText(u"aa");
  EXPECT_GT(t.Dirty, before);
  p->Runs()->Delete(0);
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0].first, p);
  EXPECT_EQ(gone[0].second, u"aa");
  // What the list answers for its handlers reaches the paragraph too.
  ASSERT_TRUE(p->Runs()->OnDirtyCR());
  before = t.Dirty;
  p->Runs()->OnDirtyCR()(nullptr);
  EXPECT_GT(t.Dirty, before);
  ASSERT_TRUE(p->Runs()->OnChange());
  p->Runs()->OnChange()(p->Runs()->Items(0), acrcDeleted);
  EXPECT_EQ(gone.size(), 2u);
  // A handler set on the list takes the paragraph's place, an empty one too.
  int own = 0;
  p->Runs()->SetOnDirtyCR([&own](TObject *) { ++own; });
  p->Runs()->SetOnChange(nullptr);
  EXPECT_FALSE(p->Runs()->OnChange());
  before = t.Dirty;
  p->Runs()->Add()->SetText(u"c");
  p->Runs()->Delete(0);
  EXPECT_GE(own, 1);
  EXPECT_EQ(t.Dirty, before);
  EXPECT_EQ(gone.size(), 2u);
}

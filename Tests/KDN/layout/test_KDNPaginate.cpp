// Line breaking on the recording device (96 ppi, 12 pt: 16-pixel em, 8 pixels a character):
// where rows break, their widths and offsets, indents, tabs, pictures and words wider than a row.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TreeTestDoc.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNFramework.h"
#include "layout/KDNGDIRecorder.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNPaginate.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNPhyRow.h"
#include "rtl/SysUtils.h"

namespace kdn {
namespace {

using test::U8;

struct BreakTest : ::testing::Test {
  TKDNErrorManager Errors;
  TKDNLogDocEditor Doc{aldtMain, &Errors, nullptr};
  TKDNGDIRecorder Gdi;
  TKDNPaginator Paginator{Doc.MasterCHP(), Doc.MasterPAP()};

  BreakTest() {
    Gdi.FLogging = false;
    Doc.MasterCHP()->FSize = 12;
    Doc.Paras()->SetPPIX(96);
    Doc.Paras()->SetPPIY(96);
  }

  // The rows' texts, as "start:text" with the row's first paragraph position.
  std::vector<std::string> Break(TKDNLogPara *APara, double AWidth) {
    Paginator.Paginate(&Gdi, APara, AWidth);
    std::vector<std::string> out;
    for (int i = 0; i < APara->Rows()->Count(); ++i) {
      TKDNPhyRow *row = APara->Rows()->Items(i);
      out.push_back(std::to_string(row->FLogPos1) + ":" + U8(row->PlainText()));
    }
    return out;
  }
};

TEST_F(BreakTest, WordsFillRowsAndTrailingSpacesDoNotCount) {
  TKDNLogPara *para = test::AddParas(Doc.Paras(), {u"aa bbbb cc"});
  // "aa " is 24 pixels, "bbbb " 40: 24 + 32 > 50, so "bbbb" starts the second row.
  EXPECT_EQ(Break(para, 50), (std::vector<std::string>{"1:aa ", "4:bbbb ", "9:cc"}));
  EXPECT_EQ(para->Rows()->Items(0)->FWidth, 16);  // without its trailing space
  EXPECT_EQ(para->Rows()->Items(1)->FWidth, 32);
  EXPECT_TRUE(para->Rows()->Items(0)->IsFirst());
  EXPECT_TRUE(para->Rows()->Items(2)->Flags().Contains(aprfLast));
  EXPECT_EQ(para->Rows()->Items(0)->FAscent, 12);  // 0.75 em
  EXPECT_EQ(para->Rows()->Items(0)->FDescent, 4);
  // Breaking again over the same rows leaves no row of the longer layout behind.
  EXPECT_EQ(Break(para, 1000), (std::vector<std::string>{"1:aa bbbb cc"}));
}

TEST_F(BreakTest, HyphenBreaksAndLeadingSpacesOfAWrappedRun) {
  TKDNLogPara *para = test::AddParas(Doc.Paras(), {u"well-known"});
  EXPECT_EQ(Break(para, 50), (std::vector<std::string>{"1:well-", "6:known"}));
  // A run beginning with two spaces on a wrapped row gives them to the row before.
  TKDNLogPara *runs = test::AddRunsPara(Doc.Paras(), {u"aaaaa", u"  bbbbb"});
  EXPECT_EQ(Break(runs, 50), (std::vector<std::string>{"1:aaaaa  ", "8:bbbbb"}));
}

TEST_F(BreakTest, WordsWiderThanTheRowAreCutAndAlwaysAdvance) {
  TKDNLogPara *para = test::AddParas(Doc.Paras(), {u"abcdefghij"});
  EXPECT_EQ(Break(para, 50), (std::vector<std::string>{"1:abcdef", "7:ghij"}));
  // A character wider than the row still takes a row of its own.
  Gdi.SetCharWidth(u'W', 10);
  TKDNLogPara *wide = test::AddParas(Doc.Paras(), {u"WWW"});
  EXPECT_EQ(Break(wide, 50), (std::vector<std::string>{"1:W", "2:W", "3:W"}));
  // An empty paragraph still gets its row.
  TKDNLogPara *empty = test::AddParas(Doc.Paras(), {u""});
  EXPECT_EQ(Break(empty, 50).size(), 1u);
  // The available width never drops below 20 pixels.
  EXPECT_EQ(Break(para, 5), (std::vector<std::string>{"1:ab", "3:cd", "5:ef", "7:gh", "9:ij"}));
}

// A stretch far longer than a row (measured piecewise) fills every row to the margin; a character
// outside the basic plane is never split at a row's end.
TEST_F(BreakTest, LongUnbrokenStretchFillsEveryRow) {
  String text(1000, u'x');
  TKDNLogPara *para = test::AddParas(Doc.Paras(), {text});
  std::vector<std::string> rows = Break(para, 500);  // 62 characters of 8 pixels a row
  ASSERT_EQ(rows.size(), 17u);
  for (size_t i = 0; i + 1 < rows.size(); ++i)
    EXPECT_EQ(rows[i], std::to_string(1 + 62 * i) + ":" + std::string(62, 'x'));
  EXPECT_EQ(rows.back(), "993:" + std::string(8, 'x'));
  // A surrogate pair across the 128th unit (the end of a measured prefix).
  String pairs = String(127, u'y') + u"\U0001D11E" + String(300, u'y');
  TKDNLogPara *wide = test::AddParas(Doc.Paras(), {pairs});
  Paginator.Paginate(&Gdi, wide, 500);
  for (int i = 0; i < wide->Rows()->Count(); ++i) {
    const String row = wide->Rows()->Items(i)->PlainText();
    ASSERT_FALSE(row.empty());
    EXPECT_NE(row.back() & 0xFC00, 0xD800) << i;
  }
}

TEST_F(BreakTest, IndentsNarrowTheRows) {
  TKDNLogPara *para = test::AddParas(Doc.Paras(), {u"aaaa bbbb cccc dddd"});
  para->AddPAPX()->SetIndentLeft(36);       // 48 pixels
  para->AddPAPX()->SetIndentFirstLine(18);  // 24 more on the first row
  Break(para, 48 + 24 + 40);
  TKDNPhyRows *rows = para->Rows();
  ASSERT_GE(rows->Count(), 3);
  EXPECT_EQ(rows->Items(0)->FPagWidth, 40);
  EXPECT_EQ(rows->Items(0)->FXOffset, 72);
  EXPECT_EQ(rows->Items(1)->FPagWidth, 64);
  EXPECT_EQ(rows->Items(1)->FXOffset, 48);
  // Right to left: the left indent narrows from the right.
  TKDNLogPara *rtl = test::AddParas(Doc.Paras(), {u"aaaa"});
  rtl->AddPAPX()->SetIndentLeft(36);
  rtl->PAPX()->SetIndentFirstLine(0);  // the new paragraph took the one before's format
  rtl->PAPX()->FRTL = true;
  Break(rtl, 200);
  EXPECT_EQ(rtl->Rows()->Items(0)->FXOffset, 0);
  EXPECT_EQ(rtl->Rows()->Items(0)->FPagWidth, 200 - 48);
}

TEST_F(BreakTest, WordsAfterACentreTabAreCounted) {
  // Before: words that fit after a centre or right tab did not move the running position, so the
  // row after a line break began short of its first character.
  TKDNLogPara *para = Doc.Paras()->AppendPara();
  para->Runs()->Add()->SetText(u"a");
  para->Runs()->AddTab();
  para->Runs()->Add()->SetText(u"mid words");
  para->Runs()->AddBreak(acrbtLineBreak);
  para->Runs()->Add()->SetText(u"next");
  para->AddPAPX()->AddTabStops(Doc.DOP())->Add(72, atsaCenter, atslNone);
  const auto rows = Break(para, 400);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1], "13:next");
  EXPECT_EQ(para->Rows()->Items(1)->FirstPos(), 13);  // "a", tab, "mid words", break
}

// Every row of a justified paragraph but its last, and but one ended by a line break, is stretched
// to the width between the indents, whatever the indents (before: a row filling 85 % of its width
// or less stayed ragged, and a last row that nearly filled it was stretched).
TEST_F(BreakTest, JustifiedRowsFillTheWidthBetweenTheIndentsButTheLast) {
  const String text =
      u"Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore et "
      u"dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris nisi ut aliquip "
      u"ex ea commodo consequat. Duis aute irure dolor in reprehenderit in voluptate velit esse cillum.";
  auto spaces = [](const TKDNPhyRow *ARow) {
    const String t = TrimRight(ARow->PlainText());
    return static_cast<int>(std::count(t.begin(), t.end(), u' '));
  };
  for (int right = 0; right <= 3000; right += 200) {  // twips
    SCOPED_TRACE(right);
    TKDNLogPara *para = test::AddParas(Doc.Paras(), {text});
    para->AddPAPX()->SetAlignment(kdptaJustify);
    para->PAPX()->SetIndentLeft(150);
    para->PAPX()->SetIndentRight(right / 20.0);
    Paginator.Paginate(&Gdi, para, 576);  // 432 pt
    TKDNPhyRows *rows = para->Rows();
    ASSERT_GE(rows->Count(), 3);
    for (int i = 0; i + 1 < rows->Count(); ++i) {
      const TKDNPhyRow *row = rows->Items(i);
      EXPECT_NEAR(row->FWidth + spaces(row) * row->BreakCharExtra(), row->FPagWidth, 1e-3) << i;
    }
    EXPECT_EQ(rows->Last()->BreakCharExtra(), 0);
  }
  // A last row and a row ended by a line break that nearly fill the width keep their spacing.
  TKDNLogPara *para = Doc.Paras()->AppendPara();
  para->Runs()->Add()->SetText(u"aaa bbb ccc");
  para->Runs()->AddBreak(acrbtLineBreak);
  para->Runs()->Add()->SetText(u"aaa bbb ccc");
  para->AddPAPX()->SetAlignment(kdptaJustify);
  para->PAPX()->SetIndentLeft(0);
  para->PAPX()->SetIndentRight(0);
  EXPECT_EQ(Break(para, 92).size(), 2u);  // 88 pixels of text a row
  EXPECT_EQ(para->Rows()->Items(0)->BreakCharExtra(), 0);
  EXPECT_EQ(para->Rows()->Items(1)->BreakCharExtra(), 0);
  // Only the spaces after a row's last tab are widened: the tab's stop holds the text before it.
  TKDNLogPara *tabbed = test::AddRunsPara(Doc.Paras(), {u"a b", u"\t", u"cc dd ee ff gg hh"});
  tabbed->AddPAPX()->SetAlignment(kdptaJustify);
  tabbed->PAPX()->AddTabStops(Doc.DOP())->Add(30, atsaLeft, atslNone);  // 40 pixels
  EXPECT_EQ(Break(tabbed, 100), (std::vector<std::string>{"1:a b\tcc dd ", "11:ee ff gg hh"}));
  const TKDNPhyRow *first = tabbed->Rows()->Items(0);
  EXPECT_EQ(first->FWidth, 80);
  EXPECT_EQ(first->BreakCharExtra(), 20);  // the one space between "cc" and "dd"
}

// Hidden text takes no room on its row; a paragraph of hidden text keeps the line of its mark, and
// one whose mark is hidden too takes none (before: hidden runs were measured as any other).
TEST_F(BreakTest, HiddenTextTakesNoRoom) {
  TKDNLogPara *para = test::AddRunsPara(Doc.Paras(), {u"aaa ", u"HIDDEN ", u"bbb ccc"});
  para->GetItems(1)->AddCHPX()->SetHidden(true);
  // Shown: "aaa bbb" is 56 pixels, "aaa bbb ccc" 88.
  EXPECT_EQ(Break(para, 60), (std::vector<std::string>{"1:aaa HIDDEN bbb ", "16:ccc"}));
  EXPECT_EQ(para->Rows()->Items(0)->FWidth, 56);
  EXPECT_EQ(Break(para, 90).size(), 1u);
  EXPECT_EQ(para->Rows()->Items(0)->FWidth, 88);
  // Hidden text at the start of a paragraph and at the end of a row.
  TKDNLogPara *edges = test::AddRunsPara(Doc.Paras(), {u"HIDDEN", u"aaa ", u"HIDDEN ", u"bbb"});
  edges->GetItems(0)->AddCHPX()->SetHidden(true);
  edges->GetItems(2)->AddCHPX()->SetHidden(true);
  EXPECT_EQ(Break(edges, 40), (std::vector<std::string>{"1:HIDDENaaa HIDDEN ", "18:bbb"}));
  EXPECT_EQ(edges->Rows()->Items(0)->FWidth, 24);
  for (const bool markHidden : {false, true}) {
    SCOPED_TRACE(markHidden);
    TKDNLogPara *hidden = test::AddRunsPara(Doc.Paras(), {u"all of it"});
    hidden->GetItems(0)->AddCHPX()->SetHidden(true);
    hidden->AddPAPX()->AddCHPX(Doc.MasterCHP())->SetHidden(markHidden);
    Break(hidden, 400);
    ASSERT_EQ(hidden->Rows()->Count(), 1);
    const TKDNPhyRow *row = hidden->Rows()->Items(0);
    EXPECT_EQ(row->FWidth, 0);
    EXPECT_EQ(row->FAscent + row->FDescent, markHidden ? 0 : 16);
    EXPECT_EQ(KDNRowAdvance(row, hidden->Rows()->ParaData(), &Gdi) > 0, !markHidden);
  }
}

// The runs of one word (a word typed in pieces, or in a content control) break as one word: at the
// blank before it.
TEST_F(BreakTest, AWordOfSeveralRunsBreaksAtTheBlankBeforeIt) {
  TKDNLogPara *para = test::AddRunsPara(Doc.Paras(), {u"xxxx ", u"a", u"b", u"c", u"d", u"e", u"f", u"g"});
  // "xxxx abcdef" is 88 pixels, "xxxx abcdefg" 96.
  EXPECT_EQ(Break(para, 90), (std::vector<std::string>{"1:xxxx ", "6:abcdefg"}));
  EXPECT_EQ(Break(para, 100).size(), 1u);
  // A word of several runs wider than a row fills the row, as a word of one run does.
  TKDNLogPara *wide = test::AddRunsPara(Doc.Paras(), {u"abcd", u"efgh", u"ij"});
  EXPECT_EQ(Break(wide, 50), (std::vector<std::string>{"1:abcdef", "7:ghij"}));
}

// Ideographic text breaks between any two of its characters, but not before closing punctuation
// nor after opening punctuation, and a word of Latin letters among it stays whole, whatever runs
// hold the pieces; no row is wider than the width (before: text of several runs without a blank
// was one word, moved whole to a row of its own and laid out past the row's end, and a Latin word
// among it was cut inside).
TEST_F(BreakTest, IdeographicTextBreaksBetweenCharactersAndLatinWordsStayWhole) {
  struct Case {
    std::vector<String> runs;
    std::vector<std::string> rows;  // 8 pixels a character, 12 to a row of 100
  };
  for (const Case &c : {
           Case{{u"GNU ", u"一般公衆利用許諾契約書（", u"GPL",
                 u"）の下で無料のオープンソース・ソフトとして公開しています。"},
                {"1:GNU 一般公衆利用許諾", "13:契約書（GPL）の下で無", "25:料のオープンソース・ソフ",
                 "37:トとして公開しています。"}},
           Case{{u"このソフトウェアは", u"VirusScan", u"と一緒に使用でき、管理には", u"ePolicy", u"を使用します。"},
                {"1:このソフトウェアは", "10:VirusScanと一緒", "22:に使用でき、管理には", "32:ePolicyを使用しま",
                 "44:す。"}},
           // One run: the same opportunities.
           Case{{u"設定の詳細についてはVirusScanの管理者ガイドを参照。"},
                {"1:設定の詳細については", "11:VirusScanの管理", "23:者ガイドを参照。"}},
       }) {
    TKDNLogPara *para = Doc.Paras()->AppendPara();
    for (const String &r : c.runs) para->Runs()->Add()->SetText(r);
    EXPECT_EQ(Break(para, 100), c.rows);
    for (int i = 0; i < para->Rows()->Count(); ++i) EXPECT_LE(para->Rows()->Items(i)->FWidth, 100) << i;
  }
}

// A word of several runs wider than a row that follows other text on the row is never laid out
// past the row's end: it starts a row and is cut there as a word of one run is.
TEST_F(BreakTest, AWordOfSeveralRunsWiderThanARowStaysInsideTheRows) {
  TKDNLogPara *para = test::AddRunsPara(Doc.Paras(), {u"xxxx ", u"abc", u"defghijklmnop"});
  EXPECT_EQ(Break(para, 100), (std::vector<std::string>{"1:xxxx ", "6:abcdefghijkl", "18:mnop"}));
  for (int i = 0; i < para->Rows()->Count(); ++i) EXPECT_LE(para->Rows()->Items(i)->FWidth, 100) << i;
}

// A tab character inside a text run (a file's literal tab, not a tab of the paragraph) stands as a
// space: it has width and separates words (before: it had no width, and the words ran together).
TEST_F(BreakTest, ATabCharacterInsideTextStandsAsASpace) {
  Gdi.SetCharWidth(u'\t', 0);  // a font has no glyph for it
  TKDNLogPara *para = test::AddRunsPara(Doc.Paras(), {u"aaaa\tbbbb"});
  EXPECT_EQ(Break(para, 200).size(), 1u);
  EXPECT_EQ(para->Rows()->Items(0)->FWidth, 72);
  EXPECT_EQ(Break(para, 50), (std::vector<std::string>{"1:aaaa\t", "6:bbbb"}));
}

TEST_F(BreakTest, PictureWidthAndHeightInOneUnit) {
  // Before: the width was the bitmap's size taken as pixels while the height was converted from
  // points, so a picture came out too narrow on a 144-ppi device.
  TKDNGDIRecorder hi(144, 144);
  hi.FLogging = false;
  TKDNLogPara *para = Doc.Paras()->AppendPara();
  TKDNCharRunPicture *pict = para->Runs()->AddPicture(static_cast<TStream *>(nullptr), aptUnknown);
  pict->Bitmap()->SetWidth(72);
  pict->Bitmap()->SetHeight(36);
  Paginator.Paginate(&hi, para, 1000);
  EXPECT_EQ(para->Rows()->Items(0)->FWidth, 144);
  EXPECT_EQ(para->Rows()->Items(0)->FAscent, 72);
}

}  // namespace
}  // namespace kdn

// List labels and note marks as painted: where a label stands after a justified line, the font it
// takes from its paragraph's text when markers (bookmarks) stand before that text, and the marks of
// notes that bring their own symbol. On the recording device,
// and against LibreOffice's PDF of the fixtures of Tests/data/layout-marks (made by its
// make_fixtures.py, with the words of that PDF as pdftotext -bbox reads them).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "KDNPageTestSupport.h"
#include "PlacedWords.h"
#include "TestSupport.h"
#include "TreeTestDoc.h"
#include "docx/KDNReadDOCX.h"
#include "formats/KDNReadHTML.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNGDIRecorder.h"
#include "layout/KDNGDIText.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "layout/KDNPaginate.h"
#include "layout/KDNPaginateDoc.h"
#include "layout/KDNPaintDoc.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNPhyRow.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace marks_labels_test {
namespace {

using test::U8;

// The texts drawn, with the x each lands at, in drawing order.
std::vector<std::pair<std::string, double>> Drawn(const TKDNGDIRecorder &AGdi) {
  std::vector<std::pair<std::string, double>> out;
  for (const std::string &l : AGdi.LogOf("TextOutF")) {
    const size_t q = l.find('"');
    out.emplace_back(l.substr(q + 1, l.size() - q - 2), std::stod(l.substr(l.find(' ') + 1)));
  }
  return out;
}

// LibreOffice's words of a fixture, all pages: each word's box (points from the top left).
using TRefWord = test::TPlacedWord;
std::vector<TRefWord> ReadWords(const std::string &AName) {
  return test::PlacedWordsOfList(test::DataFile("layout-marks/" + AName));
}

// A document read from a fixture, laid out and printed on the recording device at 72 pixels an
// inch (a pixel a point, as LibreOffice's words are given).
struct TPrinted {
  TKDNErrorManager Errors;
  TKDNLogDocEditor Doc{aldtMain, &Errors, nullptr};
  TKDNGDIRecorder Gdi{72, 72};
  TKDNClientArea Area;

  explicit TPrinted(const std::string &AName) {
    const String file = UTF8ToString(test::DataFile("layout-marks/" + AName).string());
    if (AName.size() > 5 && AName.compare(AName.size() - 5, 5, ".html") == 0)
      TKDNReadHTML(&Doc).LoadFromFile(file);
    else
      TKDNReadDOCX(&Doc).LoadFromFile(file);
    TKDNSEP *sep = Doc.SEP();
    Area.SetCY1(0);
    Area.SetCY2(Gdi.PtToPixYF(sep->GetPageHeight() - sep->GetMargTop() - sep->GetMargBottom()));
    Gdi.FLogging = false;
    TKDNPaginatorDoc pag(&Doc, &Gdi, &Area);
    pag.Paginate(&Doc, sep->GetClientWidth(), true);
    Gdi.FLogging = true;
    Gdi.FPrinting = true;
    TKDNArea scr{0, 0, static_cast<double>(sep->GetPageWidth()), 4000};
    TKDNPaintDoc painter(&Gdi);
    painter.SetDocument(&Doc);
    painter.SetScrArea(&scr);
    painter.SetFirstPage(0);
    painter.SetLastPage(0);
    painter.CalcPagesScroll();
    Gdi.ClearLog();
    painter.PaintDoc(false);
  }

  // The main text's paragraphs that show a list label.
  std::vector<TKDNLogPara *> Listed() {
    std::vector<TKDNLogPara *> out;
    for (int i = 0; i < Doc.Paras()->Count(); ++i)
      if (auto *p = dynamic_cast<TKDNLogPara *>(Doc.Paras()->Items(i));
          p && p->PAPX() && p->PAPX()->GetStyledNumbering())
        out.push_back(p);
    return out;
  }
};

// A label is painted at its place whatever row the painter drew before it: a justified row hands
// its widened spaces on to the text after them on that row only (before: the label was drawn
// before its row began, and a justified row painted just before moved it right by what that row's
// spaces had gained). Bullets and numbers, each after a justified row and after a plain one.
TEST(MarksAndLabels, ALabelIsNotMovedByTheJustifiedRowPaintedBeforeIt) {
  for (const bool bullet : {true, false}) {
    SCOPED_TRACE(bullet ? "bullet" : "number");
    TKDNErrorManager errors;
    TKDNLogDocEditor doc{aldtMain, &errors, nullptr};
    TKDNGDIRecorder gdi;
    TKDNClientArea area;
    test::LetterPageOfFiveRows(doc, area);
    TKDNLogPara *justified = test::AddParas(doc.Paras(), {u"aa bb cc dd ee ff gg hh ii jj kk ll mm nn oo pp"});
    justified->AddPAPX()->SetAlignment(kdptaJustify);
    TKDNNumbering *level = nullptr;
    if (bullet) {
      level = doc.Numberings()->AddNewBullet(u"*");
    } else {
      level = doc.Numberings()->AddNewMultilevel(amls_1_1_1)->FNumList->GetItems(0);
      level->FText = u"%1.";
      level->FStyle = anstDecimal;
    }
    level->FPAPX->SetIndentLeft(36);
    level->FPAPX->SetIndentHanging(18);
    TKDNLogPara *listed = test::AddParas(doc.Paras(), {u"item"});
    listed->AddPAPX()->SetNumbering(level);
    gdi.FLogging = false;
    TKDNPaginatorDoc pag(&doc, &gdi, &area);
    pag.Paginate(&doc, 100, true);
    ASSERT_GE(justified->Rows()->Count(), 2);
    TKDNPhyRow *wide = justified->Rows()->Items(0);
    ASSERT_GT(wide->BreakCharExtra(), 0);
    const std::string label = bullet ? "*" : "1.";
    auto labelX = [&](TKDNPhyRow *ABefore) {
      TKDNTextPrint print(&gdi, doc.DOP(), nullptr);
      print._BeginPrinting(nullptr, doc.MasterCHP());
      if (ABefore) print.PrintRow(nullptr, nullptr, ABefore, 0, 100, 100, 0);
      gdi.FLogging = true;
      gdi.ClearLog();
      print.PrintNumbering(listed, 0, 200);
      gdi.FLogging = false;
      for (const auto &[text, x] : Drawn(gdi))
        if (text == label) return x;
      return -1.0;
    };
    const double alone = labelX(nullptr);
    EXPECT_EQ(alone, 24);  // 18 pt from the text area's left
    EXPECT_EQ(labelX(wide), alone);
    EXPECT_EQ(labelX(justified->Rows()->Items(justified->Rows()->Count() - 1)), alone);
  }
}

// Justified list paragraphs of two lines each: every label stands where LibreOffice sets it, the
// second and third after a justified first line and a plain last line of the paragraph before.
TEST(MarksAndLabels, LabelsOfJustifiedListParagraphsStandWhereLibreOfficeSetsThem) {
  for (const std::string name : {"justified_numbers", "justified_bullets"}) {
    SCOPED_TRACE(name);
    const std::vector<TRefWord> ref = ReadWords(name + "-docx.words");
    TPrinted out(name + ".docx");
    const std::vector<TKDNLogPara *> listed = out.Listed();
    ASSERT_EQ(listed.size(), 3u);
    for (TKDNLogPara *p : listed) {
      ASSERT_GE(p->Rows()->Count(), 2);
      EXPECT_GT(p->Rows()->Items(0)->BreakCharExtra(), 0);
    }
    std::vector<double> theirs, ours;
    for (const TRefWord &w : ref)
      if (w.Text == "o" || (w.Text.size() == 2 && w.Text[1] == '.')) theirs.push_back(w.Left);
    const double left = out.Doc.Pages()->Items(0)->FAbsCX1 - out.Doc.SEP()->GetMargLeft();
    for (const auto &[text, x] : Drawn(out.Gdi))
      if (text == "o" || text == "1." || text == "2." || text == "3.") ours.push_back(x - left);
    ASSERT_EQ(theirs.size(), 3u);
    ASSERT_EQ(ours.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(ours[i], theirs[i], 0.5) << i;
  }
}

// A list item that begins with a bookmark (an HTML anchor) has its label in the font of its text,
// as the item without one: a bullet three quarters of the text's size, a number at its size
// (before: the label took the font of the anchor's marker, which holds no formatting, and a bullet
// stood at the full size of the paragraph's mark). LibreOffice's labels of the two items are alike.
TEST(MarksAndLabels, AListItemThatBeginsWithABookmarkHasItsLabelInItsTextsFont) {
  for (const std::string name : {"anchor_ids", "anchor_names"}) {
    SCOPED_TRACE(name);
    const std::vector<TRefWord> ref = ReadWords(name + "-html.words");
    std::vector<TRefWord> labels;
    for (const TRefWord &w : ref)
      if (w.Text == "\xE2\x80\xA2" || w.Text == "1." || w.Text == "2.") labels.push_back(w);
    ASSERT_EQ(labels.size(), 4u);
    EXPECT_NEAR(labels[0].Bottom - labels[0].Top, labels[1].Bottom - labels[1].Top, 0.01);
    EXPECT_NEAR(labels[2].Right - labels[2].Left, labels[3].Right - labels[3].Left, 0.01);

    TPrinted out(name + ".html");
    const std::vector<TKDNLogPara *> listed = out.Listed();
    ASSERT_EQ(listed.size(), 4u);
    ASSERT_EQ(listed[0]->GetItems(0)->Type_(), acrtLinked);  // the anchor's bookmark comes first
    for (size_t pair = 0; pair < 4; pair += 2) {
      SCOPED_TRACE(pair);
      TKDNFontDataDoc marked, plain;
      TKDNNumbering *level = listed[pair]->PAPX()->GetStyledNumbering();
      const bool bullet = level->FStyle == anstBullet;
      KDNListLabelFont(&marked, listed[pair], level, out.Doc.MasterCHP(), bullet);
      KDNListLabelFont(&plain, listed[pair + 1], listed[pair + 1]->PAPX()->GetStyledNumbering(), out.Doc.MasterCHP(),
                       bullet);
      EXPECT_EQ(marked.FSize, plain.FSize);
      EXPECT_EQ(marked.FSize, bullet ? 9 : 12);
      EXPECT_EQ(marked.FName, plain.FName);
      EXPECT_EQ(KDNListLabelRun(listed[pair]), listed[pair]->GetItems(1));
    }
    // Painted so: the two bullets in one font, as the two numbers (the labels are what is drawn left
    // of the items' text, which starts at 36 pt).
    std::vector<std::string> fonts;
    std::string font;
    const double textStart = out.Doc.Pages()->Items(0)->FAbsCX1 + 36;
    for (const std::string &l : out.Gdi.Log()) {
      if (l.rfind("SetFont ", 0) == 0) font = l;
      if (l.rfind("TextOutF ", 0) == 0 && std::stod(l.substr(9)) < textStart - 1 &&
          l.find("Lists") == std::string::npos)
        fonts.push_back(font);
    }
    ASSERT_EQ(fonts.size(), 4u) << out.Gdi.LogText();
    EXPECT_EQ(fonts[0], fonts[1]);
    EXPECT_EQ(fonts[2], fonts[3]);
  }
}

// A note whose reference is followed by its own mark ("*", "+") shows that mark in the text and no
// number of its own, as LibreOffice shows it (before: "1*" and "3+"); a numbered note's reference
// still shows its number, and the note still stands on the page of its reference. Footnotes and
// endnotes.
TEST(MarksAndLabels, ANoteWithItsOwnMarkShowsThatMarkAndNoNumber) {
  for (const std::string name : {"custom_footnotes", "custom_endnotes"}) {
    SCOPED_TRACE(name);
    const std::vector<TRefWord> ref = ReadWords(name + "-docx.words");
    // LibreOffice's word after "Alpha" and after "Gamma" on their lines is the mark alone.
    auto after = [&](const std::string &AWord) {
      for (size_t i = 0; i + 1 < ref.size(); ++i)
        if (ref[i].Text == AWord) return ref[i + 1].Text;
      return std::string();
    };
    ASSERT_EQ(after("Alpha"), "*");
    ASSERT_EQ(after("Gamma"), "+");
    TPrinted out(name + ".docx");
    const auto drawn = Drawn(out.Gdi);
    // What is drawn between a paragraph's first word and its " after".
    auto between = [&](const std::string &AWord) {
      std::string text;
      size_t i = 0;
      while (i < drawn.size() && drawn[i].first != AWord) ++i;
      for (++i; i < drawn.size() && drawn[i].first != " after"; ++i) text += drawn[i].first;
      return text;
    };
    EXPECT_EQ(between("Alpha"), "*");
    EXPECT_EQ(between("Gamma"), "+");
    EXPECT_FALSE(between("Beta").empty());
    EXPECT_FALSE(between("Delta").empty());
    // The mark stands where the word before it ends, with no room between.
    double alphaEnd = -1, star = -1;
    for (size_t i = 0; i + 1 < drawn.size(); ++i)
      if (drawn[i].first == "Alpha") {
        alphaEnd = drawn[i].second + 5 * 6;  // five letters of 6 points
        star = drawn[i + 1].second;
      }
    EXPECT_DOUBLE_EQ(star, alphaEnd);
    if (name == "custom_footnotes") {
      bool noteShown = false;
      for (const auto &d : drawn) noteShown = noteShown || d.first.find("StarNote") != std::string::npos;
      EXPECT_TRUE(noteShown);
    }
  }
}

}  // namespace
}  // namespace marks_labels_test
}  // namespace kdn

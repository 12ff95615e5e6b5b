// Painting on the recording device (12 pt at 96 ppi: characters 8 pixels wide, rows 16 pixels
// high): rows, tabs and leaders, fields, hyperlinks, shading, cells, and pages on screen and
// printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "KDNPageTestSupport.h"
#include "TestSupport.h"
#include "TreeTestDoc.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNFramework.h"
#include "foundation/KDNUtils.h"
#include "layout/KDNGDIRecorder.h"
#include "layout/KDNGDIText.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "layout/KDNPaginateDoc.h"
#include "layout/KDNPaintDoc.h"
#include "layout/KDNRenderText.h"
#include "layout/KDNSelections.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "model/KDNPhyRow.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "system/KDNPrinterFile.h"

namespace kdn {
namespace {

using test::U8;

// The numbers of a log line after its name.
std::vector<double> Args(const std::string &ALine) {
  std::vector<double> out;
  size_t p = ALine.find(' ');
  while (p != std::string::npos && p + 1 < ALine.size() && ALine[p + 1] != '"') {
    out.push_back(std::stod(ALine.substr(p + 1)));
    p = ALine.find(',', p + 1);
  }
  return out;
}

// The x of the TextOutF line that draws AText, or -1.
double TextX(const TKDNGDIRecorder &AGdi, const std::string &AText) {
  for (const std::string &l : AGdi.LogOf("TextOutF"))
    if (l.size() > AText.size() + 2 &&
        l.compare(l.size() - AText.size() - 2, AText.size() + 2, "\"" + AText + "\"") == 0)
      return Args(l)[0];
  return -1;
}

struct PaintTest : ::testing::Test {
  TKDNErrorManager Errors;
  TKDNLogDocEditor Doc{aldtMain, &Errors, nullptr};
  TKDNGDIRecorder Gdi;
  TKDNClientArea Area;
  TKDNArea Scr{0, 0, 816, 4000};  // as wide as the page: printed pages start at x 0
  // Printing goes to a printer that only counts its new pages.
  TKDNPrinterFile Printer;
  TKDNPrinter *SavedPrinter = G_KDNPrinter;
  int NewPages = 0;

  ~PaintTest() override { G_KDNPrinter = SavedPrinter; }

  PaintTest() {
    Printer.OnNewPage = [this](TObject *) { ++NewPages; };
    G_KDNPrinter = &Printer;
    test::LetterPageOfFiveRows(Doc, Area);
  }

  TKDNLogPara *Para(const String &AText) { return test::AddParas(Doc.Paras(), {AText}); }

  void Paginate(double AWidth = 400) {
    Gdi.FLogging = false;
    TKDNPaginatorDoc pag(&Doc, &Gdi, &Area);
    pag.Paginate(&Doc, AWidth, true);
    Gdi.FLogging = true;
  }

  // Places and paints; printing pages AFirst..ALast when APrinting.
  void Paint(bool APrinting, int AFirst = 0, int ALast = 2147483647) {
    Gdi.FPrinting = APrinting;
    TKDNPaintDoc painter(&Gdi);
    painter.SetDocument(&Doc);
    painter.SetScrArea(&Scr);
    painter.SetFirstPage(AFirst);
    painter.SetLastPage(ALast);
    painter.CalcPagesScroll();
    Gdi.ClearLog();
    painter.PaintDoc(!APrinting);
  }
};

TEST_F(PaintTest, PagesOnScreenHaveAGapAndPrintedPagesNone) {
  for (int i = 0; i < 7; ++i) Para(u"p");
  Paginate();
  ASSERT_EQ(Doc.Pages()->Count(), 2);
  const double gap = 20.0 * 96 / 72, H = 792.0 * 96 / 72;
  struct Case {
    bool printing;
    double y0, y1;
  };
  for (const Case &c : {Case{false, gap, gap + H + gap}, Case{true, 0, 0}}) {
    SCOPED_TRACE(c.printing);
    Paint(c.printing);
    EXPECT_DOUBLE_EQ(Doc.Pages()->Items(0)->FAbsY1, c.y0);
    // Printed pages all land where the first one does.
    EXPECT_DOUBLE_EQ(Doc.Pages()->Items(1)->FAbsY1, c.y1);
    // The backdrop only on screen: paper rectangles plus one.
    const int papers = 2 + (c.printing ? 0 : 1);
    int rects = 0;
    for (const std::string &l : Gdi.LogOf("RectangleF"))
      if (Args(l).size() == 4 && Args(l)[2] - Args(l)[0] >= 816) ++rects;
    EXPECT_EQ(rects, papers);
  }
  EXPECT_FALSE(Doc.Repaint());
}

TEST_F(PaintTest, PrintedPageRangesAndNewPageCalls) {
  for (int i = 0; i < 16; ++i) Para(String(u"p") + IntToStr(i));
  Paginate();
  ASSERT_EQ(Doc.Pages()->Count(), 4);
  struct Case {
    int first, last;
    std::vector<std::string> texts;  // first row of each printed page
    int newPageCalls;
  };
  for (const Case &c : {Case{2, 2, {"p10"}, 0}, Case{0, 2, {"p0", "p5", "p10"}, 2}, Case{7, 9, {}, 0},
                        Case{2, 100, {"p10", "p15"}, 1}}) {
    SCOPED_TRACE(c.first);
    NewPages = 0;
    Paint(true, c.first, c.last);
    std::vector<std::string> firsts;
    for (const char *t : {"p0", "p5", "p10", "p15"})
      if (TextX(Gdi, t) >= 0) firsts.push_back(t);
    EXPECT_EQ(firsts, c.texts);
    EXPECT_EQ(NewPages, c.newPageCalls);
  }
}

// Printing some pages places only those (and the first, where printed pages land): a page
// picture or a PDF page of a long document costs what its page holds, not what the document holds.
TEST_F(PaintTest, PrintingAPagePlacesThatPageAlone) {
  for (int i = 0; i < 16; ++i) Para(String(u"p") + IntToStr(i));
  Paginate();
  ASSERT_EQ(Doc.Pages()->Count(), 4);
  const double untouched = -12345;
  for (int i = 0; i < 4; ++i) Doc.Pages()->Items(i)->FAbsY1 = untouched;
  Paint(true, 2, 2);
  EXPECT_DOUBLE_EQ(Doc.Pages()->Items(0)->FAbsY1, 0);
  EXPECT_DOUBLE_EQ(Doc.Pages()->Items(1)->FAbsY1, untouched);
  EXPECT_DOUBLE_EQ(Doc.Pages()->Items(2)->FAbsY1, 0);
  EXPECT_DOUBLE_EQ(Doc.Pages()->Items(3)->FAbsY1, untouched);
  EXPECT_GE(TextX(Gdi, "p10"), 0);
}

TEST_F(PaintTest, CentreAndRightTabsAndWholeDotLeaders) {
  // Stop at 150 pt (200 px); "text" after the tab is 32 px wide.
  struct Case {
    TKDNTabStopAlignment align;
    TKDNTabStopLeader leader;
    double textX;  // relative to the text area
    int dots;
  };
  for (const Case &c : {Case{atsaLeft, atslNone, 200, 0}, Case{atsaCenter, atslNone, 184, 0},
                        Case{atsaRight, atslNone, 168, 0}, Case{atsaRight, atslDot, 168, 19}}) {
    SCOPED_TRACE(static_cast<int>(c.align));
    Doc.Paras()->Clear();
    TKDNLogPara *p = test::AddRunsPara(Doc.Paras(), {u"ab", u"\t", u"text"});
    p->AddPAPX()->AddTabStops()->Add(150, c.align, c.leader);
    Paginate();
    Paint(true);
    const double cx = Doc.Pages()->Items(0)->FAbsCX1;
    EXPECT_DOUBLE_EQ(TextX(Gdi, "text") - cx, c.textX);
    // Whole dots from the end of "ab" (16 px) to the tab's end: (168 - 16) / 8 = 19.
    EXPECT_EQ(TextX(Gdi, std::string(c.dots, '.')) >= 0, c.dots > 0);
  }
  // A stop between whole dots: the room left over stays before the dots, which end where the text
  // begins (before: after them, a gap before the page number).
  Doc.Paras()->Clear();
  TKDNLogPara *odd = test::AddRunsPara(Doc.Paras(), {u"ab", u"\t", u"text"});
  odd->AddPAPX()->AddTabStops()->Add(149, atsaRight, atslDot);  // text at 198.67 - 32 = 166.67 px
  Paginate();
  Paint(true);
  ASSERT_GE(TextX(Gdi, std::string(18, '.')), 0);
  EXPECT_NEAR(TextX(Gdi, std::string(18, '.')) + 18 * 8, TextX(Gdi, "text"), 1e-6);
  // In an indented paragraph the dots still end where the text after the tab begins (before: they
  // ran on by the indent, over the page number and past the margin).
  Doc.Paras()->Clear();
  TKDNLogPara *indented = test::AddRunsPara(Doc.Paras(), {u"ab", u"\t", u"text"});
  indented->AddPAPX()->AddTabStops()->Add(150, atsaRight, atslDot);
  indented->PAPX()->SetIndentLeft(30);  // 40 px: (168 - 40 - 16) / 8 = 14 dots
  Paginate();
  Paint(true);
  EXPECT_GE(TextX(Gdi, std::string(14, '.')), 0);
  EXPECT_DOUBLE_EQ(TextX(Gdi, "text") - Doc.Pages()->Items(0)->FAbsCX1, 168);
  // A gap narrower than one dot gets none.
  Doc.Paras()->Clear();
  TKDNLogPara *p = test::AddRunsPara(Doc.Paras(), {u"abcdefghijklmnopqrstuvwxy", u"\t", u"t"});
  p->AddPAPX()->AddTabStops()->Add(153, atsaLeft, atslDot);  // 204 px: 4 px after the text
  Paginate();
  Paint(true);
  for (const std::string &l : Gdi.LogOf("TextOutF")) EXPECT_EQ(l.find("\".\""), std::string::npos) << l;
}

// Text that its tab stop would align back over the text before the tab starts where that text
// ends, and the row is measured as it is painted (before: a word centred on a stop the text before
// it nearly reached began inside that text).
TEST_F(PaintTest, TextAfterATabNeverGoesBackOverTheTextBeforeIt) {
  // Stops in points: left 30 (40 px), centre 66 (88 px), right or decimal 150 (200 px), with dots.
  struct Case {
    const char *what;
    std::vector<String> runs;
    TKDNTabStopAlignment last;  // the alignment of the stop at 150 pt
    const char *text;           // the text whose x is checked
    double x, width;            // its x in the text area, and the row's width
  };
  const String ten(10, u'a'), many(24, u'a');  // 80 and 192 px
  for (const Case &c : {
           Case{"centred after text that passed the left stop", {ten, u"\t", u"mid"}, atsaRight, "mid", 80, 104},
           Case{"centred with room", {String(6, u'a'), u"\t", u"mid"}, atsaRight, "mid", 76, 100},
           Case{"right-aligned after both", {ten, u"\t", u"mid", u"\t", u"12.50"}, atsaRight, "12.50", 160, 200},
           Case{"right-aligned without room", {many, u"\t", u"12.50"}, atsaRight, "12.50", 192, 232},
           Case{"decimal without room", {many, u"\t", u"12.50"}, atsaDecimal, "12.50", 192, 232},
       }) {
    SCOPED_TRACE(c.what);
    Doc.Paras()->Clear();
    TKDNLogPara *p = Doc.Paras()->AppendPara();
    for (const String &r : c.runs) {
      if (r == u"\t")
        p->Runs()->AddTab();
      else
        p->Runs()->Add()->SetText(r);
    }
    TKDNTabStops *stops = p->AddPAPX()->AddTabStops();
    stops->Add(30, atsaLeft, atslNone);
    stops->Add(66, atsaCenter, atslNone);
    stops->Add(150, c.last, atslDot);
    Paginate();
    ASSERT_EQ(p->Rows()->Count(), 1);
    Paint(true);
    const double cx = Doc.Pages()->Items(0)->FAbsCX1;
    EXPECT_DOUBLE_EQ(TextX(Gdi, c.text) - cx, c.x);
    EXPECT_DOUBLE_EQ(p->Rows()->Items(0)->FWidth, c.width);
  }
}

// Text after a right stop at the margin, or beyond it, stays on its row and ends at the margin: a
// first row that a hanging indent moves out to the left is as much wider (before: a table of
// contents entry's page number fell to a row of its own under the entry, without its dots), and a
// stop past the margin (a style's, with wider margins) aligns at the margin (before: the text after
// it wrapped).
TEST_F(PaintTest, TextAfterARightStopAtOrBeyondTheMarginStaysOnTheRow) {
  // The text area is 400 pt (533.33 px) wide.
  struct Case {
    const char *what;
    std::vector<String> runs;
    double hanging;             // left indent and hanging indent, points
    std::vector<double> stops;  // points: a centre stop, then the right one with dots
    const char *text;           // the text that ends at the margin
    int dots;                   // the dots before it, 0 for none
  };
  const double margin = 400 * 96 / 72.0;
  for (const Case &c : {
           Case{"contents entry", {u"Figure 1. Model in System Evaluation", u"\t", u"4"}, 22, {400}, "4", 29},
           Case{"stop past the margin", {u"left", u"\t", u"centre", u"\t", u"right"}, 0, {234, 468}, "right", 0},
       }) {
    SCOPED_TRACE(c.what);
    Doc.Paras()->Clear();
    TKDNLogPara *p = test::AddRunsPara(Doc.Paras(), {});
    for (const String &r : c.runs) {
      if (r == u"\t")
        p->Runs()->AddTab();
      else
        p->Runs()->Add()->SetText(r);
    }
    TKDNPAPX *papx = p->AddPAPX();
    papx->SetIndentLeft(c.hanging);
    papx->SetIndentHanging(c.hanging);
    for (size_t i = 0; i < c.stops.size(); ++i)
      papx->AddTabStops()->Add(c.stops[i], i + 1 < c.stops.size() ? atsaCenter : atsaRight,
                               c.dots > 0 ? atslDot : atslNone);
    Paginate();
    ASSERT_EQ(p->Rows()->Count(), 1);
    Paint(true);
    const double cx = Doc.Pages()->Items(0)->FAbsCX1;
    // Within the rounding of the indents to whole pixels.
    EXPECT_NEAR(TextX(Gdi, c.text) - cx + 8.0 * std::strlen(c.text), margin, 0.5);
    EXPECT_EQ(TextX(Gdi, std::string(static_cast<size_t>(c.dots), '.')) >= 0, c.dots > 0);
  }
}

// Heavy and middle-dot leaders are drawn, heavy as a bold line (before: both were blank).
TEST_F(PaintTest, HeavyAndMiddleDotLeaders) {
  for (const TKDNTabStopLeader leader : {atslHeavy, atslMiddleDot}) {
    SCOPED_TRACE(static_cast<int>(leader));
    Doc.Paras()->Clear();
    TKDNLogPara *p = test::AddRunsPara(Doc.Paras(), {u"ab", u"\t", u"text"});
    p->AddPAPX()->AddTabStops()->Add(150, atsaLeft, leader);  // 200 px: (200 - 16) / 8 = 23
    Paginate();
    Paint(true);
    EXPECT_GE(TextX(Gdi, leader == atslHeavy ? std::string(23, '_') : U8(String(23, u'\u00B7'))), 0);
  }
}

// In a justified row the text after a tab starts at the tab's stop: the spaces before the tab are
// not widened (before: they were, and moved everything after the tab past the stop).
TEST_F(PaintTest, AJustifiedRowWidensOnlyTheSpacesAfterItsLastTab) {
  String words;
  for (int i = 0; i < 30; ++i) words += u"cc ";
  TKDNLogPara *p = test::AddRunsPara(Doc.Paras(), {u"a b", u"\t", words});
  p->AddPAPX()->SetAlignment(kdptaJustify);
  p->PAPX()->AddTabStops()->Add(30, atsaLeft, atslNone);  // 40 px
  Paginate();
  ASSERT_GE(p->Rows()->Count(), 2);
  ASSERT_GT(p->Rows()->Items(0)->BreakCharExtra(), 0);
  Paint(true);
  const double cx = Doc.Pages()->Items(0)->FAbsCX1;
  EXPECT_DOUBLE_EQ(TextX(Gdi, "a b") - cx, 0);
  // The first row's text after the tab.
  double after = -1;
  for (const std::string &l : Gdi.LogOf("TextOutF"))
    if (l.find("\"cc ") != std::string::npos) {
      after = Args(l)[0];
      break;
    }
  EXPECT_DOUBLE_EQ(after - cx, 40);
}

TEST_F(PaintTest, AParagraphsTabStopsAddToItsStylesAndClearThem) {
  // A contents style with a right dot stop at 150 pt (200 px); the entry adds a left stop at 30 pt
  // (40 px) of its own (before: its own stops hid the style's, so the page number lost its stop).
  TKDNParaStyle *toc = Doc.Styles()->AddPara(u"Contents");
  toc->FPAPX->AddTabStops()->Add(150, atsaRight, atslDot);
  for (const bool clear : {false, true}) {
    SCOPED_TRACE(clear);
    Doc.Paras()->Clear();
    TKDNLogPara *p = test::AddRunsPara(Doc.Paras(), {u"ab", u"\t", u"x", u"\t", u"text"});
    p->AddPAPX()->SetStyle(toc);
    TKDNTabStops *own = p->PAPX()->AddTabStops();
    own->Add(30, atsaLeft, atslNone);
    if (clear) own->Add(150, atsaClear, atslNone);  // the entry takes the style's stop away
    Paginate();
    Paint(true);
    const double cx = Doc.Pages()->Items(0)->FAbsCX1;
    EXPECT_DOUBLE_EQ(TextX(Gdi, "x") - cx, 40);
    EXPECT_EQ(TextX(Gdi, "text") - cx == 168, !clear);
    EXPECT_EQ(TextX(Gdi, std::string(15, '.')) >= 0, !clear);  // (168 - 48) / 8 = 15 dots
  }
}

TEST_F(PaintTest, PageFieldsInHeadersAndFootersShowThePageTheyArePaintedOn) {
  TKDNLogDocEditor *footer = Doc.Footers()->AddDefault();
  footer->Paras()->Clear();
  TKDNLogPara *fp = footer->Paras()->AppendPara();
  fp->Runs()->Add()->SetText(u"page ");
  fp->Runs()
      ->AddSimpleField(nullptr, std::make_unique<TKDNSimpleField>(u"PAGE", asftPage).release(), true)
      ->SetText(u"0");
  fp->Runs()->Add()->SetText(u" of ");
  fp->Runs()
      ->AddSimpleField(nullptr, std::make_unique<TKDNSimpleField>(u"NUMPAGES", asftNumpages).release(), true)
      ->SetText(u"0");
  for (int i = 0; i < 9; ++i) Para(u"p");
  Paginate();
  const int pages = Doc.Pages()->Count();
  ASSERT_GE(pages, 2);
  Paint(true);
  std::vector<std::string> shown;
  for (const std::string &l : Gdi.LogOf("TextOutF")) {
    const size_t q = l.find('"');
    const std::string t = l.substr(q + 1, l.size() - q - 2);
    if (t != "p" && t != "page " && t != " of ") shown.push_back(t);
  }
  std::vector<std::string> expected;
  for (int i = 0; i < pages; ++i) {
    expected.push_back(std::to_string(i + 1));
    expected.push_back(std::to_string(pages));
  }
  EXPECT_EQ(shown, expected);
}

TEST_F(PaintTest, HyperlinksGiveHitAreasOnScreenAndLinkRecordsWhenPrinting) {
  TKDNLogPara *p = Para(u"go ");
  TKDNHyperlink *link = Doc.Hyperlinks()->Add(u"http://example.org/", ahtURL);
  p->Runs()->AddHyperlink(nullptr, link)->SetText(u"here");
  Paginate();
  Paint(false);
  TKDNPhyPage *page = Doc.Pages()->Items(0);
  ASSERT_EQ(page->HitAreas()->ByPaint()->Count(), 1);
  TKDNHitArea *a = page->HitAreas()->ByPaint()->Items(0);
  EXPECT_EQ(a->FType, ahatHyperlink);
  // Relative to the page's client origin: after "go " (24 px), over the row (ascent 12, descent 4).
  EXPECT_FLOAT_EQ(a->FX1, 24);
  EXPECT_FLOAT_EQ(a->FX2, 56);
  EXPECT_FLOAT_EQ(a->FY1, 0);
  EXPECT_FLOAT_EQ(a->FY2, 16);
  EXPECT_EQ(Gdi.CountOf("SaveHyperlink"), 0);

  Paint(true);
  EXPECT_EQ(page->HitAreas()->ByPaint()->Count(), 0);
  ASSERT_EQ(Gdi.CountOf("SaveHyperlink"), 1);
  EXPECT_NE(Gdi.LogOf("SaveHyperlink")[0].find("\"http://example.org/\",true"), std::string::npos);
}

TEST_F(PaintTest, ShadingContinuesAcrossATopBorder) {
  TKDNLogPara *a = Para(u"a");
  TKDNLogPara *b = Para(u"b");
  TKDNLogPara *c = Para(u"c");
  TKDNLogPara *d = Para(u"d");
  for (TKDNLogPara *p : {a, b, c, d}) p->AddPAPX()->SetColor(0x00FF00);
  c->PAPX()->AddBorderTop()->SetVals(3, 0x0000FF, stbSingle, 0);  // 4 px
  Paginate();
  Paint(true);
  std::vector<std::vector<double>> bands;
  bool green = false;
  for (const std::string &l : Gdi.Log()) {
    if (l.rfind("SetPaintColor", 0) == 0) green = l.find("$00FF00") != std::string::npos;
    if (green && l.rfind("RectangleF", 0) == 0) bands.push_back(Args(l));
  }
  ASSERT_EQ(bands.size(), 4u);
  const double top = Doc.Pages()->Items(0)->FAbsCY1;
  // Each band starts one pixel below the one above, whatever the gap: a top border line is drawn
  // over the band, and the paragraph below it goes on with its shading (as the reference word
  // processor paints it; before, the band broke below the bordered paragraph).
  EXPECT_DOUBLE_EQ(bands[0][1], top);
  EXPECT_DOUBLE_EQ(bands[1][1], bands[0][3] + 1);
  EXPECT_DOUBLE_EQ(bands[2][1], bands[1][3] + 1);
  EXPECT_DOUBLE_EQ(bands[3][1], bands[2][3] + 1);
  // The border line itself, just above c's text, which stands lower by the line's room (4 px).
  const std::vector<std::string> rects = Gdi.LogOf("RectangleF");
  EXPECT_NE(std::find(rects.begin(), rects.end(), "RectangleF 96,136,720,140"), rects.end());
  const std::vector<std::string> text = Gdi.LogOf("TextOutF");
  ASSERT_EQ(text.size(), 4u);
  EXPECT_EQ(Args(text[2])[1] - Args(text[1])[1], 24);
}

TEST_F(PaintTest, AFootersTopBorderIsInsideItsClip) {
  TKDNLogDocEditor *footer = Doc.Footers()->AddDefault();
  footer->Paras()->SetPlainText(u"footer");
  footer->FirstPara()->AddPAPX()->AddBorderTop()->SetVals(3, 0x0000FF, stbSingle, 1);
  Para(u"body");
  Paginate();
  Paint(true);
  // The border is drawn above the footer's first row; the clip in force when it is drawn must
  // hold it (before: the footer was clipped where its rows begin, cutting the border off).
  const std::vector<std::string> log = Gdi.Log();
  double clipY1 = -1;
  bool blue = false;
  std::vector<double> border;
  for (const std::string &l : log) {
    if (l.rfind("BeginClip", 0) == 0) clipY1 = Args(l)[1];
    if (l.rfind("SetPaintColor", 0) == 0) blue = l.find("$0000FF") != std::string::npos;
    if (blue && l.rfind("RectangleF", 0) == 0) {
      border = Args(l);
      break;
    }
  }
  ASSERT_EQ(border.size(), 4u);
  EXPECT_LE(clipY1, border[1]);
  EXPECT_LE(border[3], Doc.Pages()->Items(0)->FAbsY2);
}

TEST_F(PaintTest, AShortFooterStandsOnItsDistanceFromThePageBottom) {
  TKDNLogDocEditor *footer = Doc.Footers()->AddDefault();
  footer->Paras()->SetPlainText(u"foot");
  Para(u"body");
  Paginate();
  Paint(true);
  TKDNPhyPage *page = Doc.Pages()->Items(0);
  const double bottom = page->FAbsY2 - Gdi.PtToPixYF(Doc.SEP()->GetMargFooter());
  const double row = footer->Paras()->PixHeight();
  ASSERT_GT(row, 0);
  ASSERT_LT(row, Gdi.PtToPixYF(Doc.SEP()->GetMargBottom() - Doc.SEP()->GetMargFooter()));
  // The baseline lies in the footer's one row, whose bottom is the footer distance above the page's
  // bottom (before: the row hung from the body's bottom, a margin's worth too high).
  double baseline = -1;
  for (const std::string &l : Gdi.LogOf("TextOutF"))
    if (l.find("\"foot\"") != std::string::npos) baseline = Args(l)[1];
  EXPECT_GT(baseline, bottom - row);
  EXPECT_LE(baseline, bottom);
}

TEST_F(PaintTest, ListLabelOnlyOnThePageOfTheFirstRow) {
  TKDNNumbering *level0 = Doc.Numberings()->AddNewMultilevel(amls_1_1_1);
  level0->FNumList->GetItems(0)->FText = u"%1.";
  level0->FNumList->GetItems(0)->FStyle = anstDecimal;
  for (int i = 0; i < 3; ++i) Para(u"p");
  // Eight rows of one word each at 60 px: rows 3..7 go to page 2.
  TKDNLogPara *p = Para(u"aaaaaa bbbbbb cccccc dddddd eeeeee ffffff gggggg hhhhhh");
  p->AddPAPX()->SetNumbering(level0->FNumList->GetItems(0));
  Paginate(60);
  ASSERT_GE(Doc.Pages()->Count(), 2);
  ASSERT_EQ(U8(p->NumbText()), "1.");
  Paint(true, 0, 0);
  EXPECT_GE(TextX(Gdi, "1."), 0);
  // Before: the continuation page repeated the label at the first row's baseline.
  Paint(true, 1, 1);
  EXPECT_LT(TextX(Gdi, "1."), 0);
}

TEST_F(PaintTest, CellsVerticalMergesBorderWidthsAndOutlines) {
  TKDNTable *table = test::AddTable(Doc.Paras(), 3, 2);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 2; ++c) {
      TKDNTableCell *cell = table->GetRows(r)->GetCells(c);
      cell->Props()->AddBorders(3, 0, stbSingle, 0);  // 3 pt
      cell->SetFillColor(0xFFEE00);
    }
  table->GetRows(0)->GetCells(0)->SetFlags(TKDNTableCellFlags{atcfMergedRoot});
  table->GetRows(1)->GetCells(0)->SetFlags(TKDNTableCellFlags{atcfMerged});
  table->GetRows(2)->GetCells(0)->SetFlags(TKDNTableCellFlags{atcfMerged, atcfMergedLast});
  Paginate();
  TKDNGDIRecorder tall(96, 192);  // y twice as fine as x
  tall.FPrinting = false;
  TKDNTextRender render(&tall, Doc.DOP(), nullptr);
  Doc.DOP()->FShowTableOutline = true;
  struct Case {
    int row, col;
    // Fills; horizontal lines 8 pixels thick (3 pt at 192 ppi) and vertical ones 4 (at 96 ppi),
    // both drawn as rectangles.
    int fills, horiz, vert;
  };
  for (const Case &c : {Case{0, 0, 1, 1, 2}, Case{1, 0, 0, 0, 2}, Case{2, 0, 0, 1, 2}, Case{1, 1, 1, 2, 2}}) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
    tall.ClearLog();
    render.DoCellBorders2(0, 0, 100, 50, table->GetRows(c.row)->GetCells(c.col));
    int fills = 0;
    for (const std::string &l : tall.LogOf("SetPaintColor")) fills += l.find("$FFEE00") != std::string::npos;
    EXPECT_EQ(fills, c.fills);
    int h = 0, v = 0;
    for (const std::string &l : tall.LogOf("RectangleF")) {
      const std::vector<double> r = Args(l);
      h += r[3] - r[1] == 8 && r[2] - r[0] > 50;
      v += r[2] - r[0] == 4 && r[3] - r[1] > 30;
    }
    EXPECT_EQ(h, c.horiz);
    EXPECT_EQ(v, c.vert);
    // The dotted outline on screen.
    EXPECT_EQ(tall.CountOf("SetPenDotted"), 2);
  }
  tall.FPrinting = true;
  tall.ClearLog();
  render.DoCellBorders2(0, 0, 100, 50, table->GetRows(1)->GetCells(1));
  EXPECT_EQ(tall.CountOf("SetPenDotted"), 0);
}

TEST_F(PaintTest, PrintedPagesKeepTheirOwnHeaderAndFooterBands) {
  // A first-page header three rows deep, a one-row default one.
  TKDNLogDocEditor *first = Doc.Headers()->AddFirst();
  first->Paras()->SetPlainText(u"h1");
  test::AddParas(first->Paras(), {u"h2", u"h3", u"h4"});
  Doc.Headers()->AddDefault()->Paras()->SetPlainText(u"h");
  for (int i = 0; i < 12; ++i) Para(u"p");
  Paginate();
  ASSERT_GE(Doc.Pages()->Count(), 2);
  TKDNPhyPage *p0 = Doc.Pages()->Items(0);
  TKDNPhyPage *p1 = Doc.Pages()->Items(1);
  ASSERT_NE(p0->HeaderExHeight(), p1->HeaderExHeight());
  Paint(true);
  EXPECT_DOUBLE_EQ(p1->FAbsY1, p0->FAbsY1);
  EXPECT_DOUBLE_EQ(p1->FAbsX1, p0->FAbsX1);
  // Before: page 2 took page 1's body top, under a header it does not have.
  EXPECT_DOUBLE_EQ(p1->FAbsCY1 - p1->FAbsY1, 96 + p1->HeaderExHeight());
}

TEST_F(PaintTest, MisspellingWavesAdvanceAtAnyZoom) {
  TKDNTextPrint print(&Gdi, Doc.DOP(), nullptr);
  for (double zoom : {1.0, 0.18, 0.1}) {
    SCOPED_TRACE(zoom);
    Gdi.SetZoom(zoom);
    Gdi.ClearLog();
    print.PaintMisspelled(10, 200, 0);
    const int steps = Gdi.CountOf("LineToF");
    EXPECT_GT(steps, 0);
    // Before: below zoom 0.19 the wave was 0 pixels high, a flat line of 1-pixel steps.
    EXPECT_LE(steps, 202);
  }
  Gdi.SetZoom(1);
}

// The drawing calls made in AColor: from a SetPaintColor of it to the next colour change.
std::vector<std::string> CallsIn(const TKDNGDIRecorder &AGdi, const std::string &AColor) {
  std::vector<std::string> out;
  bool in = false;
  for (const std::string &l : AGdi.Log()) {
    if (l.rfind("SetPaintColor", 0) == 0 || l.rfind("SetFontColor", 0) == 0 || l.rfind("SetPenColor", 0) == 0) {
      in = l.rfind("SetPaintColor", 0) == 0 && l.find(AColor) != std::string::npos;
      continue;
    }
    if (in && (l.rfind("RectangleF", 0) == 0 || l.rfind("MoveToF", 0) == 0 || l.rfind("LineToF", 0) == 0))
      out.push_back(l);
  }
  return out;
}

// The rectangles (x1, y1, x2, y2) drawn in AColor; a one-pixel line MoveTo/LineTo pair counts as
// a rectangle one pixel high.
std::vector<std::vector<double>> RectsIn(const TKDNGDIRecorder &AGdi, const std::string &AColor) {
  std::vector<std::vector<double>> out;
  std::vector<double> from;
  for (const std::string &l : CallsIn(AGdi, AColor)) {
    const std::vector<double> a = Args(l);
    if (l.rfind("RectangleF", 0) == 0)
      out.push_back(a);
    else if (l.rfind("MoveToF", 0) == 0)
      from = a;
    else if (!from.empty() && a[1] == from[1]) {
      out.push_back({from[0], from[1], a[0] - 1, from[1] + 1});
      from.clear();
    }
  }
  return out;
}

TEST_F(PaintTest, UnderlinesOfMixedSizesMergeIntoOneLine) {
  // Underlines 0.1 em thick, 0.2 em below the baseline: 1.6 / 3.2 px at 12 pt, 3.2 / 6.4 px at 24.
  Gdi.FUnderscoreSize = 0.1;
  Gdi.FUnderscorePosition = -0.2;
  TKDNLogPara *p = test::AddRunsPara(Doc.Paras(), {u"plain ", u"ab", u"cd", u" tail"});
  for (int i : {1, 2}) {
    TKDNCHPX *x = p->GetItems(i)->AddCHPX();
    x->SetUnderline(kdcuSingle);
    x->SetUnderlineColor(0x123456);
  }
  p->GetItems(2)->CHPX()->SetSize(24);
  Paginate();
  Paint(true);
  const std::vector<std::vector<double>> lines = RectsIn(Gdi, "$123456");
  ASSERT_EQ(lines.size(), 2u);
  // One line: the same top and thickness under both runs (the 24 pt run's, Round(0.7 x 3.2) = 2
  // px ending 6.4 px below the baseline), the second starting where the first ends.
  EXPECT_EQ(lines[0][1], lines[1][1]);
  EXPECT_EQ(lines[0][3], lines[1][3]);
  EXPECT_EQ(lines[0][3] - lines[0][1], 2);
  EXPECT_EQ(lines[0][2], lines[1][0]);
  const double baseline = Args(Gdi.LogOf("TextOutF")[1])[1];
  EXPECT_EQ(lines[0][3], RoundHalfAway(baseline + 6.4));
  // The plain runs around carry no underline: 16 px of "ab" and 32 of "cd" only.
  EXPECT_EQ(lines[0][2] - lines[0][0], 16);
  EXPECT_EQ(lines[1][2] - lines[1][0], 32);
}

TEST_F(PaintTest, UnderlineStyles) {
  // s = 0.8 px at 12 pt: thin lines Round(0.56) = 1 px, heavy ones 2.
  struct Case {
    TKDNChpUnderline style;
    int pieces;  // rectangles or 1-pixel lines drawn under "abcdefgh" (64 px)
    int minHeight;
  };
  // Dashes of d(6) = 8 px and gaps of d(3) = 4: 64 / 12 -> 6 dashes; long ones 16 and 8: 3.
  for (const Case &c : {Case{kdcuSingle, 1, 1}, Case{kdcuThick, 1, 2}, Case{kdcuDouble, 2, 1}, Case{kdcuDash, 6, 1},
                        Case{kdcuDashedHeavy, 6, 2}, Case{kdcuDashLong, 3, 1}}) {
    SCOPED_TRACE(static_cast<int>(c.style));
    Doc.Paras()->Clear();
    TKDNLogPara *p = test::AddRunsPara(Doc.Paras(), {u"abcdefgh"});
    TKDNCHPX *x = p->GetItems(0)->AddCHPX();
    x->SetUnderline(c.style);
    x->SetUnderlineColor(0x123456);
    Paginate();
    Paint(true);
    const std::vector<std::vector<double>> r = RectsIn(Gdi, "$123456");
    EXPECT_EQ(static_cast<int>(r.size()), c.pieces);
    for (const std::vector<double> &a : r) {
      EXPECT_GE(a[3] - a[1], c.minHeight);
      EXPECT_GE(a[0], 96);
      EXPECT_LE(a[2], 96 + 64 + 1);
    }
    if (c.style == kdcuDouble) {
      EXPECT_GE(r[1][1] - r[0][1], 3);
    }
  }
  // Waves zigzag along the whole text.
  for (TKDNChpUnderline style : {kdcuWave, kdcuWavyHeavy, kdcuWavyDouble}) {
    SCOPED_TRACE(static_cast<int>(style));
    Doc.Paras()->Clear();
    TKDNLogPara *p = test::AddRunsPara(Doc.Paras(), {u"abcdefgh"});
    TKDNCHPX *x = p->GetItems(0)->AddCHPX();
    x->SetUnderline(style);
    x->SetUnderlineColor(0x123456);
    Paginate();
    Paint(true);
    const std::vector<std::string> calls = CallsIn(Gdi, "$123456");
    EXPECT_GE(calls.size(), 8u);
  }
  // Without a colour of its own the underline takes the text's (before: black, so every link's
  // underline was black under blue text); a black one given stays black.
  for (const bool black : {false, true}) {
    Doc.Paras()->Clear();
    TKDNLogPara *p = test::AddRunsPara(Doc.Paras(), {u"abcdefgh"});
    TKDNCHPX *x = p->GetItems(0)->AddCHPX();
    x->SetUnderline(kdcuSingle);
    x->SetColor(0x0000FF);
    if (black) x->SetUnderlineColor(0);
    Paginate();
    Paint(true);
    EXPECT_EQ(RectsIn(Gdi, black ? "$000000" : "$0000FF").size(), 1u) << black;
  }
}

TEST_F(PaintTest, RevisionMarksHighlightShadingAndParagraphMarks) {
  TKDNLogPara *p = test::AddRunsPara(Doc.Paras(), {u"in", u"ser", u"del", u"hi", u"sh"});
  auto revise = [&](int AIndex, TKDNRevisionType AType) {
    auto rev = std::make_unique<TKDNRevisionData>();
    rev->FRevType = AType;
    rev->FColor = 0xAA0011;
    p->GetItems(AIndex)->AddRevision(std::move(rev));
  };
  revise(0, artInsert);
  revise(1, artInsert);
  revise(2, artDelete);
  p->GetItems(3)->AddCHPX()->SetHighlightColor(ahcYellow);
  p->GetItems(4)->AddCHPX()->SetFillColor(0x00CCCC);
  Paginate();
  TKDNSysOptions opts;
  opts.SetShowParagraphMarks(true);
  TKDNTextRender render(&Gdi, Doc.DOP(), &opts);
  Gdi.ClearLog();
  TKDNPhyPage *page = Doc.Pages()->Items(0);
  page->FAbsX1 = page->FAbsCX1 = 0;
  page->FAbsY1 = page->FAbsCY1 = 0;
  page->FAbsX2 = page->FAbsCX2 = 816;
  page->FAbsY2 = page->FAbsCY2 = 1056;
  render.Render(&Doc, 0, 0, 1056, page);
  // Inserted and deleted text in the revision's colour.
  const std::vector<std::string> colours = Gdi.LogOf("SetFontColor");
  EXPECT_GE(std::count(colours.begin(), colours.end(), "SetFontColor $AA0011"), 3);
  // One revision line under both inserted runs: the second continues where the first ended.
  const std::vector<std::vector<double>> rev = RectsIn(Gdi, "$AA0011");
  ASSERT_EQ(rev.size(), 2u);
  EXPECT_EQ(rev[0][0], 0);
  EXPECT_EQ(rev[1][0], rev[0][2]);
  EXPECT_EQ(rev[1][1], rev[0][1]);
  // Highlight over the text cell (ascent 12, descent 4) of "hi" at x 64, and the shading of "sh"
  // over its own, up to the paragraph mark and not over it (before: the shading took in the mark's
  // width, past the end of its text).
  const std::vector<std::vector<double>> hi = RectsIn(Gdi, "$FFFF00");
  ASSERT_EQ(hi.size(), 1u);
  EXPECT_EQ(hi[0], (std::vector<double>{64, 0, 80, 16}));
  const std::vector<std::vector<double>> sh = RectsIn(Gdi, "$00CCCC");
  ASSERT_EQ(sh.size(), 1u);
  EXPECT_EQ(sh[0], (std::vector<double>{80, 0, 96, 16}));
  // The pilcrow right after the paragraph's last text.
  EXPECT_EQ(TextX(Gdi, "\xC2\xB6"), 96);
}

TEST_F(PaintTest, ACharacterBorderFramesItsText) {
  // "boxed" (40 px from x 48) framed by a 1.5 pt (2 px) line in its colour, over its text cell
  // (ascent 12, descent 4); a border without a colour of its own in the text's (before: a border
  // was drawn only under shading, as that shading's outline).
  struct Case {
    uint32_t Color, Drawn;
  };
  for (const Case &c : {Case{0xCC0000, 0xCC0000}, Case{KDN_NO_COLOR, 0x000000}}) {
    SCOPED_TRACE(c.Color);
    Doc.Paras()->Clear();
    TKDNLogPara *p = test::AddRunsPara(Doc.Paras(), {u"plain ", u"boxed", u" end"});
    p->GetItems(1)->AddCHPX()->AddBorder()->SetVals(1.5, c.Color, stbSingle, 0);
    Paginate();
    Paint(true);
    char pen[32];
    std::snprintf(pen, sizeof pen, "SetPenColor $%06X", c.Drawn);
    const std::vector<std::string> calls = Gdi.Log();
    auto at = std::find(calls.begin(), calls.end(), std::string(pen));
    ASSERT_NE(at, calls.end());
    at = std::find_if(at, calls.end(), [](const std::string &l) { return l.rfind("RectOutlineF", 0) == 0; });
    ASSERT_NE(at, calls.end());
    const double x = TextX(Gdi, "boxed");
    EXPECT_EQ(x, 96 + 48);
    double y = -1;
    for (const std::string &l : Gdi.LogOf("TextOutF"))
      if (l.find("\"boxed\"") != std::string::npos) y = Args(l)[1];
    EXPECT_EQ(Args(*at), (std::vector<double>{x, y - 12, x + 40, y + 4}));
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SetPenWidthF 2"), calls.end());
  }
}

TEST_F(PaintTest, SelectionStartingInsideARunHighlightsFromThatCharacterOn) {
  TKDNLogPara *p = test::AddRunsPara(Doc.Paras(), {u"abcdef", u"ghij"});
  Para(u"next");
  Paginate();
  struct Case {
    Integer from, to;  // 1-based positions in the first paragraph
    std::vector<std::vector<double>> rects;
  };
  // The text cell less two pixels at top and bottom, under the 96 px top margin.
  for (const Case &c : {Case{3, 5, {{112, 98, 128, 110}}}, Case{5, 9, {{128, 98, 144, 110}, {144, 98, 160, 110}}},
                        Case{1, 11, {{96, 98, 144, 110}, {144, 98, 176, 110}}}}) {
    SCOPED_TRACE(c.from);
    Doc.Selections()->Clear();
    Doc.Selections()->Add(p, c.from, p, c.to);
    Paint(true);
    EXPECT_EQ(RectsIn(Gdi, "$80BFFF"), c.rects) << Gdi.LogText();
  }
}

// The numbers of the DrawF lines of graphics of kind AKind: left, top, width, height.
std::vector<std::vector<double>> Draws(const TKDNGDIRecorder &AGdi, const std::string &AKind) {
  std::vector<std::vector<double>> out;
  for (const std::string &l : AGdi.LogOf("DrawF"))
    if (l.rfind("DrawF " + AKind + ",", 0) == 0) {
      std::vector<double> a;
      size_t p = l.find(',');
      while (p != std::string::npos) {
        a.push_back(std::stod(l.substr(p + 1)));
        p = l.find(',', p + 1);
      }
      out.push_back(a);
    }
  return out;
}

TEST_F(PaintTest, InlineAndFloatingTextBoxesPaintTheirText) {
  // An inline box 60 x 30 pt (80 x 40 px) after "ab", with "in" inside.
  TKDNLogPara *p = Para(u"ab");
  auto *inl = static_cast<TKDNGraphicShape *>(p->AppendTextBox());
  inl->FWidth = 60;
  inl->FHeight = 30;
  inl->Precalc();
  auto *inDoc = static_cast<TKDNLogDocEditor *>(inl->TextBox()->Owner());
  ASSERT_NE(inDoc, nullptr);
  inDoc->Paras()->SetPlainText(u"in");
  // A floating box in front of the text, 72 pt right and 36 pt below the paragraph's top.
  TKDNLogPara *q = Para(u"cd");
  TKDNGraphicShape *fl = q->AddTextBox();
  fl->FWidth = 150;
  fl->FHeight = 75;
  fl->FWrap = agowInFront;
  fl->FPosLeft = 72;
  fl->FPosTop = 36;
  fl->Precalc();
  static_cast<TKDNLogDocEditor *>(fl->TextBox()->Owner())->Paras()->SetPlainText(u"floating");
  Paginate();
  Paint(true);
  const std::vector<std::vector<double>> shapes = Draws(Gdi, "Shape");
  ASSERT_GE(shapes.size(), 2u);
  // The inline box stands on the baseline after "ab" (16 px).
  const std::vector<double> &box = shapes[0];
  EXPECT_EQ(box[0], 96 + 16);
  EXPECT_EQ(box[2], 80);
  EXPECT_EQ(box[3], 40);
  // Its text starts at the box's left plus the left inset (7.2 pt -> 10 px), below the top inset.
  EXPECT_EQ(TextX(Gdi, "in"), box[0] + 10);
  // The floating box is drawn with its text, and again in the front pass at the same place.
  std::vector<double> floating;
  for (const std::vector<double> &d : shapes)
    if (d[2] == 200) {
      if (!floating.empty()) {
        EXPECT_EQ(d, floating);
      }
      floating = d;
    }
  ASSERT_FALSE(floating.empty());
  EXPECT_EQ(TextX(Gdi, "floating"), floating[0] + 10);
  // Text after a box is clipped to the page again, not left unclipped by the box's end.
  const std::vector<std::string> &log = Gdi.Log();
  const auto cd = std::find(log.begin(), log.end(), "TextOutF 96,152,\"cd\"");
  ASSERT_NE(cd, log.end());
  EXPECT_EQ(*std::find_if(std::make_reverse_iterator(cd), log.rend(),
                          [](const std::string &l) { return l.find("Clip") != std::string::npos; }),
            "BeginClip 0,0,816,1056");
  // The text box records where it was painted, for hit testing.
  EXPECT_EQ(fl->TextBox()->FPixX1, floating[0] + 10);
}

TEST_F(PaintTest, ATextBoxThatGrowsToItsTextMakesRoomForIt) {
  // An inline box stored 1 pt high that grows to its two rows of text: it takes their height and
  // its insets, and the next paragraph goes below it (before: the rows were cut off at 1 pt).
  TKDNLogPara *p = Para(u"ab");
  auto *box = static_cast<TKDNGraphicShape *>(p->AppendTextBox());
  box->FWidth = 60;
  box->FHeight = 1;
  box->Precalc();
  box->TextBox()->FAutoFit = true;
  static_cast<TKDNLogDocEditor *>(box->TextBox()->Owner())->Paras()->SetPlainText(u"one\r\ntwo");
  TKDNLogPara *after = Para(u"after");
  Paginate();
  EXPECT_GE(box->FHeight, 2 * 12 + 3.6 + 3.6);
  EXPECT_DOUBLE_EQ(box->RotHeight(), box->FHeight);
  EXPECT_GT(after->Rows()->Items(0)->FY, box->FHeight * 96 / 72);
  // A box that does not grow keeps its height.
  box->TextBox()->FAutoFit = false;
  box->FHeight = 1;
  box->Precalc();
  Paginate();
  EXPECT_DOUBLE_EQ(box->FHeight, 1);
}

TEST_F(PaintTest, AFootersBoxPlacedOnThePageStaysOnItAndBehindTheText) {
  // A page number box in the footer, behind the text, 700 pt below the page's top (before: it was
  // placed 700 pt below the footer's top, off the page, and drawn twice).
  TKDNLogDocEditor *footer = Doc.Footers()->AddDefault();
  footer->Paras()->SetPlainText(u"foot");
  // Text boxes are sub-documents of the main document, wherever their anchor lies.
  TKDNLogPara *anchor = footer->Paras()->First();
  auto owned = std::make_unique<TKDNGraphicShape>(Doc.ShapeTypes()->AddIfNotHasTextBox());
  TKDNGrTextBox *text = owned->AddTextBox();
  auto *box = static_cast<TKDNGraphicShape *>(anchor->AddGraphic(std::move(owned)));
  TKDNLogDocEditor *inside = Doc.AddTextBox(anchor, text);
  box->FWidth = 20;
  box->FHeight = 15;
  box->FWrap = agowBehind;
  box->FVertPosType = agoptAbsolute;
  box->FVertPosRel = agovprPage;
  box->FPosTop = 700;
  box->Precalc();
  inside->Paras()->SetPlainText(u"-2");
  Para(u"body");
  Paginate();
  Paint(true);
  TKDNPhyPage *page = Doc.Pages()->Items(0);
  std::vector<std::vector<double>> shapes;
  for (const std::vector<double> &d : Draws(Gdi, "Shape"))
    if (std::abs(d[2] - 20 * 96 / 72.0) < 1) shapes.push_back(d);
  ASSERT_EQ(shapes.size(), 1u);
  EXPECT_NEAR(shapes[0][1] - page->FAbsY1, 700 * 96 / 72.0, 0.5);
}

TEST_F(PaintTest, InlinePicturesStandOnTheBaselineAndMoveTheTextAfterThem) {
  TKDNLogPara *p = Para(u"ab");
  TFileStream png(test::DataFile("images/rgb.png").string(), fmOpenRead);
  TKDNCharRunPicture *pic = p->Runs()->AddPicture(&png, aptPNG);
  ASSERT_NE(pic->Bitmap(), nullptr);
  pic->Bitmap()->SetWidth(30);  // points: 40 px
  pic->Bitmap()->SetHeight(15);
  p->Runs()->Add()->SetText(u"cd");
  Paginate();
  Paint(true);
  ASSERT_EQ(Gdi.CountOf("DrawBitmap"), 1);
  const std::vector<double> d = Args(Gdi.LogOf("DrawBitmap")[0]);
  const double baseline = Args(Gdi.LogOf("TextOutF")[0])[1];
  // Bottom left on the baseline after "ab"; "cd" after the picture's 40 px.
  EXPECT_EQ(d, (std::vector<double>{96 + 16, baseline, 40, 20}));
  EXPECT_EQ(TextX(Gdi, "cd"), 96 + 16 + 40);
}

TEST_F(PaintTest, FormFieldsOnScreen) {
  TKDNLogPara *p = Para(u"ab");
  p->InsertFormFieldCheckBox(3, u"check", true);
  p->InsertFormFieldText(p->EndOfParaPos(), u"name", 0, u"txt");
  p->InsertFormFieldComboBox(p->EndOfParaPos(), u"list", u"one,two", 1);
  Paginate();
  Paint(false);
  TKDNPhyPage *page = Doc.Pages()->Items(0);
  ASSERT_EQ(page->HitAreas()->ByPaint()->Count(), 2);
  TKDNHitArea *a = page->HitAreas()->ByPaint()->Items(0);
  EXPECT_EQ(a->FType, ahatFieldCheckBox);
  EXPECT_EQ(page->HitAreas()->ByPaint()->Items(1)->FType, ahatFieldDropDown);
  // A box 0.9 x five spaces (36 px) wide after "ab", relative to the client origin.
  EXPECT_FLOAT_EQ(a->FX1, 16);
  EXPECT_FLOAT_EQ(a->FX2, 16 + 36);
  // The checked box: a rectangle with both diagonals, in the editable-field colour.
  const std::vector<std::string> log = Gdi.Log();
  EXPECT_NE(std::find(log.begin(), log.end(), "SetBrushColor $FFFED5"), log.end());
  // Its diagonals, then the drop-down's arrow of two lines.
  EXPECT_EQ(Gdi.CountOf("LineF"), 4);
  // The text field's result and the list's text are shaded as fields (before: the text field's
  // result was not, its field being held by the first marker only).
  EXPECT_EQ(RectsIn(Gdi, "$AFAFAF").size(), 2u);
  // The list's text once (before: again from its result runs, under the drop-down box).
  std::vector<std::string> shown = Gdi.LogOf("TextOutF");
  EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                          [](const std::string &l) { return l.find("\"two\"") != std::string::npos; }),
            1);
}

TEST_F(PaintTest, FieldShadingAndEditableBandsAreForTheScreenOnly) {
  TKDNLogPara *p = Para(u"page ");
  p->InsertFormFieldText(p->EndOfParaPos(), u"name", 0, u"txt");
  p->GetItems(0)->SetReadOnly(false);
  Paginate();
  for (bool enforced : {false, true}) {
    SCOPED_TRACE(enforced);
    if (enforced) {
      Doc.DOP()->FProtection = std::make_unique<TKDNDOPProtection>();
      Doc.DOP()->FProtection->FEnforcement = true;
    }
    Paint(false);
    EXPECT_FALSE(RectsIn(Gdi, enforced ? "$FFFED5" : "$AFAFAF").empty());
    // Printed (PDF export and page pictures print): the text is there, unshaded.
    Paint(true);
    EXPECT_NE(TextX(Gdi, "txt"), -1);
    EXPECT_TRUE(RectsIn(Gdi, "$AFAFAF").empty());
    EXPECT_TRUE(RectsIn(Gdi, "$FFFED5").empty());
  }
}

TEST_F(PaintTest, ListLabelsBulletsAndAlignedNumbers) {
  // Bullets stand at the level's indent less its hanging part, three quarters of the run's size.
  TKDNNumbering *bullet = Doc.Numberings()->AddNewBullet(u"*");
  bullet->FPAPX->SetIndentLeft(36);
  bullet->FPAPX->SetIndentHanging(18);
  TKDNLogPara *b = Para(u"item");
  b->AddPAPX()->SetNumbering(bullet);
  b->GetItems(0)->AddCHPX()->SetSize(16);
  Paginate();
  Paint(true);
  EXPECT_EQ(TextX(Gdi, "*"), 96 + 24);
  const std::vector<std::string> fonts = Gdi.LogOf("SetFont");
  EXPECT_NE(std::find(fonts.begin(), fonts.end(), "SetFont \"Arial\",12,false,false"), fonts.end());
  // Numbers: left at the number indent, centred on it, or ending at it.
  struct Case {
    TKDNPapTextAlign align;
    double x;  // of "1." (16 px wide), relative to the text area
  };
  for (const Case &c : {Case{kdptaLeft, 24}, Case{kdptaCenter, 16}, Case{kdptaRight, 8}}) {
    SCOPED_TRACE(static_cast<int>(c.align));
    Doc.Paras()->Clear();
    TKDNNumbering *level = Doc.Numberings()->AddNewMultilevel(amls_1_1_1);
    TKDNNumbering *l0 = level->FNumList->GetItems(0);
    l0->FText = u"%1.";
    l0->FStyle = anstDecimal;
    l0->FAlign = c.align;
    l0->FPAPX->SetIndentLeft(36);
    l0->FPAPX->SetIndentHanging(18);
    Para(u"numbered")->AddPAPX()->SetNumbering(l0);
    Paginate();
    Paint(true);
    EXPECT_EQ(TextX(Gdi, "1.") - 96, c.x);
  }
}

TEST_F(PaintTest, AStyleGivesItsListLabelAndItsSpaceBefore) {
  // A heading style numbered "1." with 12 pt (16 px) before, as numbered headings are made.
  TKDNNumbering *level = Doc.Numberings()->AddNewMultilevel(amls_1_1_1);
  TKDNParaStyle *heading = Doc.Styles()->AddPara(u"Heading");
  heading->FPAPX->SetNumbering(level);
  heading->FPAPX->SetSpaceBefore(12);
  Doc.Styles()->FMasterPAP->FSpaceAfter = 0;
  TKDNLogPara *first = Para(u"first");
  first->AddPAPX()->SetStyle(heading);
  TKDNLogPara *second = Para(u"second");
  second->AddPAPX()->SetStyle(heading);
  Paginate();
  ASSERT_EQ(Doc.Pages()->Count(), 1);
  Paint(true);
  EXPECT_NE(TextX(Gdi, "1."), -1);
  EXPECT_NE(TextX(Gdi, "2."), -1) << "the style's list counts on";
  auto baseline = [&](const std::string &AText) {
    for (const std::string &l : Gdi.LogOf("TextOutF"))
      if (l.find("\"" + AText + "\"") != std::string::npos) return Args(l)[1];
    return -1.0;
  };
  const TKDNPhyRow *row = first->Rows()->Items(0);
  // The first paragraph keeps its space before at the page's top; the style's space before is
  // added between paragraphs too (before: both were dropped, only own values counted).
  EXPECT_NEAR(baseline("first") - Doc.Pages()->Items(0)->FAbsCY1 - row->FAscent, 16, 0.5);
  EXPECT_NEAR(baseline("second") - baseline("first"), row->FLineHeight + 16, 0.5);
}

TEST_F(PaintTest, CapitalsOfAStyleAndSmallCapitals) {
  // A style in capitals (a run of it switching them off again), and small capitals: the capitals
  // at full size, the lower-case letters as capitals at four fifths of the size, measured as
  // drawn (before: a style's capitals were dropped, and small capitals shrank the capitals too).
  TKDNParaStyle *title = Doc.Styles()->AddPara(u"Title");
  title->FCHPX->SetAllCaps(true);
  TKDNLogPara *small = test::AddRunsPara(Doc.Paras(), {u"Small", u" after"});
  small->GetItems(0)->AddCHPX()->SetSmallCaps(true);
  TKDNLogPara *heading = test::AddRunsPara(Doc.Paras(), {u"heading ", u"kept"});
  heading->AddPAPX()->SetStyle(title);
  heading->GetItems(1)->AddCHPX()->SetAllCaps(false);
  Paginate();
  Paint(true);
  EXPECT_NE(TextX(Gdi, "HEADING "), -1);
  EXPECT_NE(TextX(Gdi, "kept"), -1);
  // The row is laid out with the text it shows: 8 characters of 8 px, then "kept".
  EXPECT_DOUBLE_EQ(TextX(Gdi, "kept") - TextX(Gdi, "HEADING "), 64);
  // 12 points are 16 px, a character half of that: "S" 8 px wide, then four of 6.4 px.
  const std::vector<std::string> fonts = Gdi.LogOf("SetFont");
  EXPECT_NE(std::find(fonts.begin(), fonts.end(), "SetFont \"Arial\",12,false,false"), fonts.end());
  EXPECT_EQ(std::find(fonts.begin(), fonts.end(), "SetFont \"Arial\",9.6,false,false"), fonts.end());
  const double s = TextX(Gdi, "S");
  ASSERT_NE(s, -1);
  EXPECT_EQ(TextX(Gdi, "SMALL"), -1);
  EXPECT_DOUBLE_EQ(TextX(Gdi, "MALL") - s, 8);
  EXPECT_NEAR(TextX(Gdi, " after") - s, 8 + 4 * 6.4, 1e-9);
}

TEST_F(PaintTest, AStylesContextualSpacingJoinsItsParagraphs) {
  // List paragraphs: 10 pt after each, no room between two of the style, as the style says.
  TKDNParaStyle *list = Doc.Styles()->AddPara(u"List");
  list->FPAPX->SetSpaceAfter(10);
  list->FPAPX->SetAsBoolean(kdpiContextualSpacing, true);
  TKDNLogPara *a = Para(u"one");
  a->AddPAPX()->SetStyle(list);
  TKDNLogPara *b = Para(u"two");
  b->AddPAPX()->SetStyle(list);
  Paginate();
  Paint(true);
  auto baseline = [&](const std::string &AText) {
    for (const std::string &l : Gdi.LogOf("TextOutF"))
      if (l.find("\"" + AText + "\"") != std::string::npos) return Args(l)[1];
    return -1.0;
  };
  EXPECT_NEAR(baseline("two") - baseline("one"), a->Rows()->Items(0)->FLineHeight, 0.5);
}

TEST_F(PaintTest, ALabelWiderThanItsRoomSendsTheTextToTheNextTabStop) {
  // Labels at 18 pt (24 px), text at the left indent; default tab stops every 36 pt (48 px).
  Doc.DOP()->FTabWidth = 36;
  TKDNNumbering *level = Doc.Numberings()->AddNewMultilevel(amls_1_1_1);
  TKDNNumbering *l0 = level->FNumList->GetItems(0);
  // A heading style of twice the size, whose number is set at that size.
  TKDNParaStyle *heading = Doc.Styles()->AddPara(u"Big heading");
  heading->FCHPX->SetSize(24);
  struct Case {
    const char16_t *Text;
    double Left;   // the left indent, points
    bool Heading;  // the paragraph is of the heading style
    double TextX;  // of the paragraph's text, relative to the text area
  };
  for (const Case &c : {Case{u"%1.", 36, false, 48}, Case{u"ART. %1", 36, false, 96},
                        // Ending on the indent: the text stays there.
                        Case{u"(%1)", 36, false, 48},
                        // Passing it by half a point, less than a pixel: the text goes on (before:
                        // it stayed at the indent, joined to the label).
                        Case{u"(%1)", 35.5, false, 96},
                        // "1." at 24 pt is 32 px, past the indent (before: measured at the
                        // document's 12 pt, it seemed to fit).
                        Case{u"%1.", 36, true, 96}}) {
    SCOPED_TRACE(StringToUTF8(c.Text) + " " + std::to_string(c.Left) + (c.Heading ? " heading" : ""));
    Doc.Paras()->Clear();
    l0->FText = c.Text;
    l0->FPAPX->SetIndentLeft(c.Left);
    l0->FPAPX->SetIndentHanging(c.Left - 18);
    TKDNLogPara *p = Para(u"text");
    p->AddPAPX()->SetNumbering(l0);
    if (c.Heading) p->PAPX()->SetStyle(heading);
    Paginate();
    Paint(true);
    EXPECT_EQ(TextX(Gdi, "text") - 96, c.TextX);
  }
}

TEST_F(PaintTest, ARowSplitByThePageBreakHasItsBordersOnBothPages) {
  TKDNTable *table = test::AddTable(Doc.Paras(), 1, 2);
  for (int c = 0; c < 2; ++c) table->GetRows(0)->GetCells(c)->Props()->AddBorders(3, 0x0000AA, stbSingle, 0);
  // Eight rows in the first cell: five on the first page, three on the second.
  test::AddParas(table->GetRows(0)->GetCells(0)->Paras(), {u"b", u"c", u"d", u"e", u"f", u"g", u"h"});
  Paginate();
  ASSERT_EQ(Doc.Pages()->Count(), 2);
  for (int page : {0, 1}) {
    SCOPED_TRACE(page);
    TKDNPhyPage *p = Doc.Pages()->Items(page);
    TKDNTableRow *top = nullptr, *bottom = nullptr;
    p->GetSplittedRows(top, bottom);
    EXPECT_EQ(page == 0 ? bottom : top, table->GetRows(0));
    Paint(true, page, page);
    // Both cells' vertical borders (4 px wide) over the page's part of the row.
    int vertical = 0;
    for (const std::vector<double> &r : RectsIn(Gdi, "$0000AA")) vertical += r[2] - r[0] == 4 && r[3] - r[1] > 16;
    EXPECT_GE(vertical, 3);
  }
}

// Every alignment places the rows of an indented paragraph in a cell between its indents, inside
// the cell (before: centred and right-aligned rows were placed in the cell's whole width shifted
// by the left indent, so they ran past the cell's right edge).
TEST_F(PaintTest, AlignedRowsOfAnIndentedParagraphStayInsideTheirCell) {
  struct Case {
    TKDNPapTextAlign align;
    double left, right;  // indents in points
  };
  for (const Case &c :
       {Case{kdptaLeft, 150, 0}, Case{kdptaCenter, 150, 0}, Case{kdptaRight, 150, 0}, Case{kdptaJustify, 150, 0},
        Case{kdptaLeft, 90, 45}, Case{kdptaCenter, 90, 45}, Case{kdptaRight, 90, 45}, Case{kdptaJustify, 90, 45}}) {
    SCOPED_TRACE(testing::Message() << "alignment " << static_cast<int>(c.align) << ", indents " << c.left << " "
                                    << c.right);
    Doc.Paras()->Clear();
    TKDNTable *table = test::AddTable(Doc.Paras(), 1, 1);
    TKDNTableCell *cell = table->GetRows(0)->GetCells(0);
    cell->SetWidth(300);  // 400 px
    cell->Props()->FMargLeftSet = cell->Props()->FMargRightSet = true;
    cell->Props()->FMargLeft = cell->Props()->FMargRight = 6;  // 8 px
    cell->Paras()->Clear();
    TKDNLogPara *p = test::AddParas(cell->Paras(), {u"Centred text in the rest of the cell, over some rows"});
    p->AddPAPX()->SetAlignment(c.align);
    p->PAPX()->SetIndentLeft(c.left);
    p->PAPX()->SetIndentRight(c.right);
    Paginate();
    ASSERT_GE(p->Rows()->Count(), 2);
    Paint(true);
    const double ppx = 96.0 / 72, cx = Doc.Pages()->Items(0)->FAbsCX1;
    const double from = cx + cell->FPixX1 + 8 + c.left * ppx, to = cx + cell->FPixX2 - 8 - c.right * ppx;
    ASSERT_NEAR(cell->FPixX2 - cell->FPixX1, 400, 1e-3);
    // The pieces of text in call order: each row's, with the justification in force (8 px a
    // character, the spaces of a justified row wider by the extra).
    double extra = 0;
    int pieces = 0;
    for (const std::string &line : Gdi.Log()) {
      if (line.rfind("SetTextJustificationF ", 0) == 0) extra = Args(line)[0];
      if (line.rfind("TextOutF ", 0) != 0) continue;
      std::string text = line.substr(line.find('"') + 1);
      text = text.substr(0, text.rfind('"'));
      while (!text.empty() && text.back() == ' ') text.pop_back();  // trailing room is not shown
      const double x = Args(line)[0];
      const double end = x + 8.0 * text.size() + extra * std::count(text.begin(), text.end(), ' ');
      EXPECT_GE(x, from - 1e-3) << text;
      EXPECT_LE(end, to + 1e-3) << text;
      if (c.align == kdptaCenter) {
        EXPECT_NEAR(x - from, to - end, 8.0) << text;
      } else if (c.align == kdptaRight) {
        EXPECT_NEAR(end, to, 8.0) << text;
      }
      ++pieces;
    }
    EXPECT_EQ(pieces, p->Rows()->Count());
  }
}

TEST_F(PaintTest, ProtectedDocumentsMarkTheirEditableRegionsAndFootnotesCanBeHighlighted) {
  TKDNLogPara *p = test::AddRunsPara(Doc.Paras(), {u"fixed", u"free"});
  // Runs are read-only under protection unless a permission freed them.
  p->GetItems(1)->SetReadOnly(false);
  p->Runs()->AddFootnote();
  Paginate();
  Doc.DOP()->FProtection = std::make_unique<TKDNDOPProtection>();
  Doc.DOP()->FProtection->FEnforcement = true;
  TKDNSysOptions opts;
  opts.SetTextHighlightFootnotes(true);
  opts.SetTextHighlightFootnotesColor(0x00AA00);
  TKDNTextRender render(&Gdi, Doc.DOP(), &opts);
  TKDNPhyPage *page = Doc.Pages()->Items(0);
  Gdi.ClearLog();
  render.Render(&Doc, 96, 96, 1056, page);
  // Only the editable run: a band two pixels inside its text cell, with bracket marks at both ends.
  const std::vector<std::vector<double>> band = RectsIn(Gdi, "$FFFED5");
  ASSERT_GE(band.size(), 1u);
  EXPECT_EQ(band[0], (std::vector<double>{96 + 40, 98, 96 + 72, 110}));
  int brackets = 0;
  bool inBracket = false;
  for (const std::string &l : Gdi.Log()) {
    if (l.rfind("SetPenColor", 0) == 0) inBracket = l.find("$A4A000") != std::string::npos;
    brackets += inBracket && l.rfind("LineF", 0) == 0;
  }
  EXPECT_EQ(brackets % 8, 0);
  EXPECT_GE(brackets, 8);
  // The note reference gets its highlight circle.
  const std::vector<std::string> circles = Gdi.LogOf("CircleAlpha");
  ASSERT_EQ(circles.size(), 1u);
  EXPECT_NE(circles[0].find("$00AA00"), std::string::npos);
  // Without enforcement nothing is marked.
  Doc.DOP()->FProtection->FEnforcement = false;
  Gdi.ClearLog();
  render.Render(&Doc, 96, 96, 1056, page);
  EXPECT_TRUE(RectsIn(Gdi, "$FFFED5").empty());
}

TEST_F(PaintTest, TextBoxContentIsAlignedVertically) {
  TKDNLogPara *q = Para(u"anchor");
  TKDNGraphicShape *box = q->AddTextBox();
  box->FWidth = 150;
  box->FHeight = 75;  // 100 px; insets of 3.6 pt are 5 px
  box->FWrap = agowInFront;
  box->Precalc();
  auto *boxDoc = static_cast<TKDNLogDocEditor *>(box->TextBox()->Owner());
  boxDoc->Paras()->SetPlainText(u"boxed");
  Paginate();
  // H = 100 - 5 - 5 = 90 px of box page, C the content's height, Bm = 5.
  const double C = boxDoc->Paras()->PixHeight();
  ASSERT_GT(C, 0);
  struct Case {
    TKDNTextBoxVertAlign align;
    double offset;
  };
  for (const Case &c : {Case{atbvaTop, 0}, Case{atbvaCenter, (90 - C - 5) / 2}, Case{atbvaBottom, 90 - C - 5}}) {
    SCOPED_TRACE(static_cast<int>(c.align));
    box->TextBox()->FVertAlign = c.align;
    Paint(true);
    const std::vector<std::vector<double>> shapes = Draws(Gdi, "Shape");
    ASSERT_FALSE(shapes.empty());
    const double top = shapes[0][1] + 5;
    double y = -1;
    for (const std::string &l : Gdi.LogOf("TextOutF"))
      if (l.find("\"boxed\"") != std::string::npos) y = Args(l)[1];
    // The baseline: the box page's top, the offset, then the row's ascent.
    EXPECT_DOUBLE_EQ(y, top + c.offset + boxDoc->Paras()->First()->Rows()->Items(0)->Y());
  }
}

// A row shows its runs in the order of the bidirectional algorithm: a right-to-left stretch of a
// left-to-right paragraph, also one that spans runs, reads from its end; a right-to-left
// paragraph places its runs from the right, its start alignment on the right and its end
// alignment on the left, with numbers and Latin words left to right inside it. Every character
// is 8 px wide; each piece is drawn with the direction it reads in. Offsets are from the text
// area's left edge, or for right-aligned rows from where an 8-character right-aligned row starts
// (so that a right-aligned row of 8 characters ends at 64).
TEST_F(PaintTest, RowsShowTheirRunsInVisualOrder) {
  struct Piece {
    const char *text;
    double offset;
    bool rtl;
  };
  struct Case {
    const char *name;
    std::initializer_list<String> runs;
    bool rtl;
    TKDNPapTextAlign align;
    bool fromRight;
    std::vector<Piece> pieces;
  };
  const Case cases[] = {
      {"Hebrew word in a Latin row",
       {u"A ", u"\u05E9\u05DC\u05D5\u05DD", u" B"},
       false,
       kdptaLeft,
       false,
       {{"A ", 0, false}, {"\u05E9\u05DC\u05D5\u05DD", 16, true}, {" B", 48, false}}},
      {"Hebrew stretch over two runs",
       {u"ab ", u"\u05D0\u05D1", u" \u05D2\u05D3", u" cd"},
       false,
       kdptaLeft,
       false,
       {{"ab ", 0, false}, {" \u05D2\u05D3", 24, true}, {"\u05D0\u05D1", 48, true}, {" cd", 64, false}}},
      {"Latin first in a right-to-left row",
       {u"abc ", u"\u05E9\u05DC\u05D5\u05DD"},
       true,
       kdptaLeft,
       true,
       {{"\u05E9\u05DC\u05D5\u05DD", 0, true}, {" ", 32, true}, {"abc", 40, false}}},
      {"Number after a Hebrew word",
       {u"\u05E9\u05DC\u05D5\u05DD 123"},
       true,
       kdptaLeft,
       true,
       {{"123", 0, false}, {"\u05E9\u05DC\u05D5\u05DD ", 24, true}}},
      {"Right-to-left row aligned to its end",
       {u"\u05E9\u05DC\u05D5\u05DD", u" ab"},
       true,
       kdptaRight,
       false,
       {{"ab", 0, false}, {" ", 16, true}, {"\u05E9\u05DC\u05D5\u05DD", 24, true}}},
      // The spaces that end a row are left out of its width and shown at its left end: the text
      // itself ends at the right edge.
      {"Right-to-left row ending in a space",
       {u"\u05E9\u05DC\u05D5\u05DD\u05D0\u05D1\u05D2\u05D3 "},
       true,
       kdptaLeft,
       true,
       {{"\u05E9\u05DC\u05D5\u05DD\u05D0\u05D1\u05D2\u05D3 ", -8, true}}},
      {"Right-to-left row ending in a Latin word and two spaces",
       {u"\u05E9\u05DC\u05D5\u05DD", u" abc  "},
       true,
       kdptaLeft,
       true,
       {{"  ", -16, true}, {"abc", 0, false}, {" ", 24, true}, {"\u05E9\u05DC\u05D5\u05DD", 32, true}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Doc.Paras()->Clear();
    TKDNLogPara *ref = test::AddParas(Doc.Paras(), {u"refxyzwv"});
    ref->AddPAPX()->SetAlignment(kdptaRight);
    TKDNLogPara *p = test::AddRunsPara(Doc.Paras(), c.runs);
    p->AddPAPX()->FRTL = c.rtl;
    p->PAPX()->SetAlignment(c.align);
    Paginate();
    Paint(true);
    const double base = c.fromRight ? TextX(Gdi, "refxyzwv") : Doc.Pages()->Items(0)->FAbsCX1;
    ASSERT_GT(base, 0);
    // The pieces as drawn, each with the direction in force.
    std::vector<std::string> drawn;
    bool rtl = false;
    for (const std::string &l : Gdi.Log()) {
      if (l.rfind("SetRightToLeftText ", 0) == 0) rtl = l.find("true") != std::string::npos;
      if (l.rfind("TextOutF ", 0) != 0 || l.find("refxyzwv") != std::string::npos) continue;
      const std::string text = l.substr(l.find('"'));
      drawn.push_back(text + " at " + std::to_string(Args(l)[0] - base) + (rtl ? " rtl" : " ltr"));
    }
    std::vector<std::string> want;
    for (const Piece &piece : c.pieces)
      want.push_back("\"" + std::string(piece.text) + "\" at " + std::to_string(piece.offset) +
                     (piece.rtl ? " rtl" : " ltr"));
    EXPECT_EQ(drawn, want);
  }
}
}  // namespace
}  // namespace kdn

// Table rows of an exact height, the headers of each section's first page, and paragraphs and rows
// kept with what follows them: on the recording device (12 pt at 96 ppi, rows advancing 20 pixels,
// five rows a page), and against LibreOffice's PDF of the fixtures of Tests/data/pages2 (made by its
// make_fixtures.py, with the words of that PDF as pdftotext -bbox reads them), laid out on the raster
// device with the metric-compatible fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "KDNPageTestSupport.h"
#include "PlacedWords.h"
#include "TestSupport.h"
#include "TreeTestDoc.h"
#include "doc/KDNReadDOC.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "foundation/KDNErrors.h"
#include "formats/KDNReadRTF.h"
#include "layout/KDNGDIRecorder.h"
#include "layout/KDNGDIWin.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "layout/KDNPaginateDoc.h"
#include "layout/KDNPaintDoc.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "model/KDNPhyRow.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

using test::U8;

// Whether a page shows a phy row.
bool Shows(TKDNPhyPage *APage, TKDNPhyRow *ARow) {
  for (int i = 0; i < APage->Rows()->Count(); ++i)
    if (APage->Rows()->Items(i) == ARow) return true;
  return false;
}

struct LaidOutPagesTest : ::testing::Test {
  TKDNErrorManager Errors;
  TKDNLogDocEditor Doc{aldtMain, &Errors, nullptr};
  TKDNGDIRecorder Gdi;
  TKDNClientArea Area;
  TKDNArea Scr{0, 0, 816, 1056};

  LaidOutPagesTest() { test::LetterPageOfFiveRows(Doc, Area); }

  TKDNLogPara *Para(const String &AText) { return test::AddParas(Doc.Paras(), {AText}); }

  void Paginate() {
    Gdi.FLogging = false;
    TKDNPaginatorDoc pag(&Doc, &Gdi, &Area);
    pag.Paginate(&Doc, 400, true);
    Gdi.FLogging = true;
  }

  // Prints page APage alone.
  void PaintPage(int APage) {
    Gdi.FPrinting = true;
    TKDNPaintDoc painter(&Gdi);
    painter.SetDocument(&Doc);
    painter.SetScrArea(&Scr);
    painter.SetFirstPage(APage);
    painter.SetLastPage(APage);
    painter.CalcPagesScroll();
    Gdi.ClearLog();
    painter.PaintDoc(false);
  }

  bool Drawn(const std::string &AText) const {
    for (const std::string &l : Gdi.LogOf("TextOutF"))
      if (l.size() > AText.size() + 2 &&
          l.compare(l.size() - AText.size() - 2, AText.size() + 2, "\"" + AText + "\"") == 0)
        return true;
    return false;
  }
};

// Before: an exact height was the row's least, so the row grew to its three lines of text, and its
// text went on over the page.
TEST_F(LaidOutPagesTest, ARowOfAnExactHeightIsThatHighAndCutsItsText) {
  for (int i = 0; i < 3; ++i) Para(u"p");
  TKDNTable *table = test::AddTable(Doc.Paras(), 2, 2);
  TKDNTableRow *exact = table->GetRows(0);
  exact->FAHeight = 22.5;  // 30 pixels: room for one line and half the next
  exact->SetExactHeight(true);
  TKDNLogParas *cell = exact->GetCells(0)->Paras();
  cell->SetPlainText(u"a1");
  test::AddParas(cell, {u"a2", u"a3"});
  Paginate();
  // Its borders are within its height. It stands whole on page 1 below the three paragraphs (60 +
  // 30 of 100 pixels): its text starts no page, and the next row starts page 2.
  EXPECT_FLOAT_EQ(exact->FPixY2 - exact->FPixY1, 30);
  ASSERT_EQ(Doc.Pages()->Count(), 2);
  EXPECT_FLOAT_EQ(table->GetRows(1)->FPixY1, 0);
  EXPECT_TRUE(Shows(Doc.Pages()->Items(0), cell->GetParas(2)->Rows()->Items(0)));
  EXPECT_EQ(Doc.Pages()->Items(1)->FirstPos()->Para(), table->GetRows(1)->GetCells(0)->Paras()->GetParas(0));
  // The line that crosses the row's bottom is clipped there; the one wholly below it is not drawn.
  PaintPage(0);
  EXPECT_TRUE(Drawn("a1"));
  EXPECT_TRUE(Drawn("a2"));
  EXPECT_FALSE(Drawn("a3"));
  const double bottom = Doc.Pages()->Items(0)->FAbsCY1 + exact->FPixY2;
  bool clipped = false;
  for (const std::string &l : Gdi.LogOf("BeginClip"))
    clipped = clipped || l.find("," + std::to_string(static_cast<int>(bottom))) != std::string::npos;
  EXPECT_TRUE(clipped) << Gdi.LogText();

  // A row of an exact height that does not fit below the rows before it moves whole.
  Doc.Paras()->Clear();
  for (int i = 0; i < 4; ++i) Para(u"p");
  table = test::AddTable(Doc.Paras(), 1, 1);
  table->GetRows(0)->FAHeight = 30;  // 40 pixels
  table->GetRows(0)->SetExactHeight(true);
  Paginate();
  ASSERT_EQ(Doc.Pages()->Count(), 2);
  EXPECT_FLOAT_EQ(table->GetRows(0)->FPixY1, 0);
  EXPECT_FLOAT_EQ(table->GetRows(0)->FPixY2, 40);
}

// A section's first page shows the first-page header and footer where the section asks for a title
// page; a section that does not shows its default ones there (before: only the document's first
// page showed the first-page ones, whatever its section said).
TEST_F(LaidOutPagesTest, EachSectionsFirstPageShowsTheFirstPageHeaderWhereItAsksForOne) {
  Doc.Headers()->AddDefault()->Paras()->SetPlainText(u"dh");
  Doc.Headers()->AddFirst()->Paras()->SetPlainText(u"fh");
  Doc.Footers()->AddDefault()->Paras()->SetPlainText(u"df");
  Doc.Footers()->AddFirst()->Paras()->SetPlainText(u"ff");
  struct Case {
    std::vector<bool> titles;  // of the three sections
    std::string heads;         // the header of each page
  };
  for (const Case &c : {Case{{true, false, true}, "fdddfd"}, Case{{false, false, true}, "ddddfd"},
                        Case{{false, true, false}, "ddfddd"}, Case{{false, false, false}, "fddddd"}}) {
    SCOPED_TRACE(c.heads);
    Doc.Paras()->Clear();
    // Six rows a section: two pages each (the header and footer leave four rows a page).
    for (int s = 0; s < 3; ++s) {
      TKDNLogPara *last = nullptr;
      for (int i = 0; i < 6; ++i) last = Para(String(u"s") + IntToStr(s));
      TKDNSEP *sep = s < 2 ? last->AddSEP(Doc.SEP(), nullptr, astNextPage) : Doc.SEP();
      sep->FType = astNextPage;
      sep->FTitlePg = c.titles[static_cast<size_t>(s)];
    }
    Paginate();
    ASSERT_EQ(Doc.Pages()->Count(), 6);
    std::string heads;
    for (int p = 0; p < 6; ++p) {
      PaintPage(p);
      const bool first = Drawn("fh");
      heads += first ? 'f' : 'd';
      EXPECT_NE(first, Drawn("dh")) << p;
      EXPECT_EQ(first, Drawn("ff")) << p;
      EXPECT_NE(first, Drawn("df")) << p;
      // The body makes room for the header the page shows.
      EXPECT_EQ(Doc.Pages()->Items(p)->HeaderExHeight(),
                first ? Doc.Headers()->PixHeightFirst() + 1 : Doc.Headers()->PixHeightDef() + 1);
    }
    EXPECT_EQ(heads, c.heads);
  }
}

// Rows whose paragraphs are all kept with the next go to the page of the row after them, the first
// of them leaving the rest of its page empty; a row with one paragraph not kept stays. Five rows a
// page: three paragraphs, then a table of three one-line rows (before: the kept rows stood on page
// 1 and the row they go with on page 2).
TEST_F(LaidOutPagesTest, RowsKeptWithTheNextGoWithTheRowAfterThem) {
  using Pages = std::vector<std::string>;
  for (const bool keepAll : {true, false}) {
    SCOPED_TRACE(keepAll);
    Doc.Paras()->Clear();
    for (int i = 0; i < 3; ++i) Para(u"p");
    TKDNTable *table = test::AddTable(Doc.Paras(), 3, 2);
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c)
        table->GetRows(r)->GetCells(c)->Paras()->GetParas(0)->AddPAPX()->SetKeepNext(keepAll || c == 0);
    Paginate();
    Pages pages;
    for (int p = 0; p < Doc.Pages()->Count(); ++p) {
      std::string text;
      TKDNPhyRowsList *rows = Doc.Pages()->Items(p)->Rows();
      for (int r = 0; r < rows->Count(); ++r) text += (r ? "|" : "") + U8(rows->Items(r)->PlainText());
      pages.push_back(text);
    }
    EXPECT_EQ(pages, keepAll ? (Pages{"p|p|p", "00|01|10|11|20|21"}) : (Pages{"p|p|p|00|01|10|11", "20|21"}));
  }
}

// LibreOffice's words of a fixture: for each page, each word's box (points from the top left).
using TRefWord = test::TPlacedWord;
std::vector<std::vector<TRefWord>> ReadWords(const std::string &AName) {
  return test::PlacedPagesOfList(test::DataFile("pages2/" + AName));
}

// A fixture laid out as the corpus files are.
struct TLaidOut {
  TKDNErrorManager Errors;
  TKDNLogDocEditor Doc{aldtMain, &Errors, nullptr};
  TKDNGDIWin Gdi;
  TKDNClientArea Area;

  // AName: a file of Tests/data/pages2, or of the folder of Tests/data it names; an RTF file is
  // read as RTF. AResaved: the file as our DOCX save of it gives it back.
  explicit TLaidOut(const std::string &AName, bool AResaved = false) {
    const String file =
        UTF8ToString(test::DataFile(AName.find('/') == std::string::npos ? "pages2/" + AName : AName).string());
    if (AName.ends_with(".rtf")) {
      TKDNReadRTF(&Doc).LoadFromFile(file);
    } else if (AResaved) {
      TKDNErrorManager errors;
      TKDNLogDocEditor first(aldtMain, &errors, nullptr);
      TKDNReadDOCX(&first).LoadFromFile(file);
      TMemoryStream saved;
      TKDNWriteDOCX(&first).SaveToStream(&saved);
      saved.SetPosition(0);
      TKDNReadDOCX(&Doc).LoadFromStream(&saved);
    } else {
      TKDNReadDOCX(&Doc).LoadFromFile(file);
    }
    Gdi.SetSize(10, 10);
  }

  void Paginate() {
    TKDNSEP *sep = Doc.SEP();
    Area.SetCY1(0);
    Area.SetCY2(Gdi.PtToPixYF(sep->GetPageHeight() - sep->GetMargTop() - sep->GetMargBottom()));
    TKDNPaginatorDoc pag(&Doc, &Gdi, &Area);
    pag.Paginate(&Doc, sep->GetClientWidth(), true);
  }

  // The page (from 0) that shows a phy row; -1 when none does.
  int PageOf(TKDNPhyRow *ARow) {
    for (int p = 0; p < Doc.Pages()->Count(); ++p)
      if (Shows(Doc.Pages()->Items(p), ARow)) return p;
    return -1;
  }
};

// 60 rows of exactly 14.2 pt, every fifth with a second line that does not fit: LibreOffice sets
// them 14.2 pt apart, 44 on page 1 below the opening line (before: rows with the cut line grew to
// two lines, so fewer stood on page 1).
TEST(PagesAsLibreOffice, RowsOfAnExactHeightStandWhereLibreOfficeSetsThem) {
  const auto ref = ReadWords("exact_rows.words");
  ASSERT_EQ(ref.size(), 2u);
  std::map<std::string, std::pair<int, double>> where;  // word: page, top
  for (size_t p = 0; p < ref.size(); ++p)
    for (const TRefWord &w : ref[p]) where[w.Text] = {static_cast<int>(p), w.Top};
  TLaidOut out("exact_rows.docx");
  TKDNTable *table = nullptr;
  for (int i = 0; !table && i < out.Doc.Paras()->Count(); ++i)
    if (out.Doc.Paras()->Items(i)->Type_() == alptTable) table = static_cast<TKDNTable *>(out.Doc.Paras()->Items(i));
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->Count(), 60);
  // Every row of the fixture is exact; until the reader gives that, the test says so as the file does.
  for (int r = 0; r < table->Count(); ++r) {
    ASSERT_NEAR(table->GetRows(r)->FAHeight, 14.2, 1e-6);
    table->GetRows(r)->SetExactHeight(true);
  }
  out.Paginate();
  ASSERT_EQ(out.Doc.Pages()->Count(), 2);
  const double ppy = out.Gdi.PixelsPerInchY();
  for (int r = 0; r < table->Count(); ++r) {
    const std::string name = "Row" + std::to_string(r + 1);
    SCOPED_TRACE(name);
    TKDNLogPara *para = table->GetRows(r)->GetCells(0)->Paras()->GetParas(0);
    ASSERT_GT(para->Rows()->Count(), 0);
    ASSERT_TRUE(where.count(name));
    EXPECT_EQ(out.PageOf(para->Rows()->Items(0)), where[name].first);
    if (r == 0 || where[name].first != where["Row" + std::to_string(r)].first) continue;
    // As far below the row before as LibreOffice sets it.
    const double pitch = (table->GetRows(r)->FPixY1 - table->GetRows(r - 1)->FPixY1) / ppy * 72;
    EXPECT_NEAR(pitch, where[name].second - where["Row" + std::to_string(r)].second, 0.05);
  }
  // The lines that do not fit are not shown.
  EXPECT_EQ(where.count("Cut5"), 0u);
}

// The header and footer of every page as LibreOffice shows them. title_sections: three sections
// that start pages, the first and third with title pages: the first-page ones on pages 1 and 5, the
// default ones on the others (before: page 5 showed the default ones). bare_first_section: a first
// section that names no header before a last one that does: none on the first section's pages
// (before: the last section's on every page). cover_section: a title page in the first section
// only, the last naming no header: the first section's first-page header on page 1 (before: none,
// the reader took first-page headers only where the last section has a title page). So again
// after our DOCX save (which gave the last section a title page of its own).
TEST(PagesAsLibreOffice, SectionsShowTheHeadersLibreOfficeShows) {
  for (const bool resaved : {false, true})
    for (const std::string name : {"title_sections", "bare_first_section", "cover_section"}) {
      SCOPED_TRACE(name + (resaved ? ", saved" : ""));
      const auto ref = ReadWords(name + ".words");
      TLaidOut out(name + ".docx", resaved);
      out.Paginate();
      ASSERT_EQ(out.Doc.Pages()->Count(), static_cast<int>(ref.size()));
      auto text = [](TKDNLogDocEditor *ASub) { return ASub ? U8(ASub->Paras()->GetPlainText()) : std::string(); };
      for (int p = 0; p < out.Doc.Pages()->Count(); ++p) {
        SCOPED_TRACE(p + 1);
        std::string head, foot;
        for (const TRefWord &w : ref[static_cast<size_t>(p)]) {
          if (w.Bottom < 72) head = w.Text;
          if (w.Top > 720) foot = w.Text;
        }
        EXPECT_EQ(text(KDNPageHeaderFooter(&out.Doc, p, false)), head);
        EXPECT_EQ(text(KDNPageHeaderFooter(&out.Doc, p, true)), foot);
      }
    }
}

// A caption kept with a table: with a row that may go on over the page, LibreOffice keeps the caption
// with the row's first line (kept_table); with rows whose paragraphs are all kept with the next, with
// those rows and the first line of the row after them, and the caption's style keeps it
// (kept_rows). Every word stands on LibreOffice's page of it (before: the caption of kept_rows
// stayed on page 1, its style's keeping unseen, and its table went on over the page).
TEST(PagesAsLibreOffice, KeptParagraphsAndRowsGoWhereLibreOfficePutsThem) {
  for (const std::string name : {"kept_table", "kept_rows"}) {
    SCOPED_TRACE(name);
    const auto ref = ReadWords(name + ".words");
    TLaidOut out(name + ".docx");
    out.Paginate();
    ASSERT_EQ(out.Doc.Pages()->Count(), static_cast<int>(ref.size()));
    std::map<std::string, int> ours;
    for (int p = 0; p < out.Doc.Pages()->Count(); ++p) {
      TKDNPhyRowsList *rows = out.Doc.Pages()->Items(p)->Rows();
      for (int r = 0; r < rows->Count(); ++r) {
        std::istringstream words(U8(rows->Items(r)->PlainText()));
        for (std::string w; words >> w;) ours.emplace(w, p);
      }
    }
    int compared = 0;
    for (size_t p = 0; p < ref.size(); ++p)
      for (const TRefWord &w : ref[p]) {
        ASSERT_TRUE(ours.count(w.Text)) << w.Text;
        EXPECT_EQ(ours[w.Text], static_cast<int>(p)) << w.Text;
        ++compared;
      }
    EXPECT_GT(compared, 40);
  }
}

// Pages that end full: an empty paragraph closing a section after a full page stays on it, below its
// last line, and the next section starts page 2 (section_end_full; before: it made a page of its
// own, three pages for LibreOffice's two). Empty paragraphs that do not close a section go on over
// the page as any paragraph does (trailing_empty), and a heading that ends exactly at the body's
// foot stands there (heading_foot). Every word stands on LibreOffice's page of it.
TEST(PagesAsLibreOffice, FullPagesEndWhereLibreOfficeEndsThem) {
  for (const std::string name : {"section_end_full", "trailing_empty", "heading_foot"}) {
    SCOPED_TRACE(name);
    const auto ref = ReadWords(name + ".words");
    TLaidOut out(name + ".docx");
    out.Paginate();
    ASSERT_EQ(out.Doc.Pages()->Count(), static_cast<int>(ref.size()));
    std::map<std::string, int> ours;
    for (int p = 0; p < out.Doc.Pages()->Count(); ++p) {
      TKDNPhyRowsList *rows = out.Doc.Pages()->Items(p)->Rows();
      for (int r = 0; r < rows->Count(); ++r) ours.emplace(U8(rows->Items(r)->PlainText()), p);
    }
    int compared = 0;
    for (size_t p = 0; p < ref.size(); ++p)
      for (const TRefWord &w : ref[p]) {
        ASSERT_TRUE(ours.count(w.Text)) << w.Text;
        EXPECT_EQ(ours[w.Text], static_cast<int>(p)) << w.Text;
        ++compared;
      }
    EXPECT_GT(compared, 45);
  }
}

// Where each line starts: its first word and the word's left and top (points from the page's top
// left). LibreOffice's lines are its words on one top, split where a gap wider than 20 pt parts them
// (a table's cells, the text beside a box); ours are the rows of our pages.
struct TLineStart {
  std::string Text;
  int Page = 0;
  double X = 0, Y = 0;
};

std::vector<TLineStart> LineStarts(const std::vector<std::vector<TRefWord>> &APages) {
  std::vector<TLineStart> starts;
  for (size_t p = 0; p < APages.size(); ++p) {
    std::vector<TRefWord> words = APages[p];
    std::sort(words.begin(), words.end(), [](const TRefWord &A, const TRefWord &B) {
      return std::abs(A.Top - B.Top) > 0.5 ? A.Top < B.Top : A.Left < B.Left;
    });
    for (size_t k = 0; k < words.size(); ++k)
      if (k == 0 || std::abs(words[k].Top - words[k - 1].Top) > 0.5 || words[k].Left - words[k - 1].Right > 20)
        starts.push_back({words[k].Text, static_cast<int>(p), words[k].Left, words[k].Top});
  }
  return starts;
}

std::vector<TLineStart> OurLineStarts(TLaidOut &AOut) {
  std::vector<TLineStart> starts;
  const TKDNSEP *sep = AOut.Doc.SEP();
  const double ppx = AOut.Gdi.PixelsPerInchX() / 72.0, ppy = AOut.Gdi.PixelsPerInchY() / 72.0;
  for (int p = 0; p < AOut.Doc.Pages()->Count(); ++p) {
    TKDNPhyRowsList *rows = AOut.Doc.Pages()->Items(p)->Rows();
    for (int r = 0; r < rows->Count(); ++r) {
      TKDNPhyRow *row = rows->Items(r);
      std::istringstream words(U8(row->PlainText()));
      std::string first;
      // A row of a break and the paragraph's mark alone shows no word.
      if (words >> first && static_cast<unsigned char>(first[0]) >= ' ')
        starts.push_back({first, p, sep->GetMargLeft() + row->FXOffset / ppx, sep->GetMargTop() + row->Y1() / ppy});
    }
  }
  return starts;
}

// Floating tables: one set in the text at the right of the margins, 10 pt below the top of the
// paragraph after it, and one placed from the page's top left; the paragraphs beside each go around
// it and take no room from it down the page. Every line starts where LibreOffice starts it, within
// 2 pt (before: the tables stood in the text, below the paragraph before them and pushing the text
// down, the text at full width). The place is the reader's: each table's is checked against the
// file's first.
TEST(PagesAsLibreOffice, FloatingTablesStandWhereTheFilePlacesThemAndTheTextGoesAround) {
  const auto ref = ReadWords("float_tables.words");
  TLaidOut out("float_tables.docx");
  std::vector<TKDNTable *> tables;
  for (int i = 0; i < out.Doc.Paras()->Count(); ++i)
    if (out.Doc.Paras()->Items(i)->Type_() == alptTable)
      tables.push_back(static_cast<TKDNTable *>(out.Doc.Paras()->Items(i)));
  ASSERT_EQ(tables.size(), 2u);
  // The file's places: text, margin, right, 200 twips down; page, page, 1548 and 7200 twips.
  const struct {
    int32_t VertAnchor, HorzAnchor, XSpec, X, Y;
  } places[] = {{0, 1, 2, 0, 200}, {2, 2, KDN_TBLP_NOT_SET, 1548, 7200}};
  for (size_t t = 0; t < tables.size(); ++t) {
    SCOPED_TRACE(t);
    const TTAPXFloating *fl = tables[t]->TAPX()->FFloating.get();
    ASSERT_NE(fl, nullptr);
    EXPECT_EQ(fl->FVertAnchor, places[t].VertAnchor);
    EXPECT_EQ(fl->FHorzAnchor, places[t].HorzAnchor);
    EXPECT_EQ(fl->FTblpXSpec, places[t].XSpec);
    EXPECT_EQ(fl->FTblpX, places[t].X);
    EXPECT_EQ(fl->FTblpY, places[t].Y);
    EXPECT_EQ(fl->FLeftFromText, 180);
    EXPECT_EQ(fl->FRightFromText, 180);
  }
  out.Paginate();
  const std::vector<TLineStart> theirs = LineStarts(ref), ours = OurLineStarts(out);
  std::vector<bool> used(ours.size(), false);
  std::vector<std::string> missing;
  for (const TLineStart &l : theirs) {
    bool found = false;
    for (size_t k = 0; !found && k < ours.size(); ++k)
      if (!used[k] && ours[k].Text == l.Text && ours[k].Page == l.Page && std::abs(ours[k].X - l.X) <= 2 &&
          std::abs(ours[k].Y - l.Y) <= 2)
        found = used[k] = true;
    if (!found)
      missing.push_back(l.Text + "@" + std::to_string(static_cast<int>(l.X)) + "," +
                        std::to_string(static_cast<int>(l.Y)));
  }
  EXPECT_EQ(missing, std::vector<std::string>{});
  std::vector<std::string> extra;
  for (size_t k = 0; k < ours.size(); ++k)
    if (!used[k])
      extra.push_back(ours[k].Text + "@" + std::to_string(static_cast<int>(ours[k].X)) + "," +
                      std::to_string(static_cast<int>(ours[k].Y)));
  EXPECT_EQ(extra, std::vector<std::string>{});
}

// A floating table higher than a page's body (70 rows of 14.3 pt) goes on over the pages as any
// table does: every row stands within the body of a page, the first below the opening line (before:
// it was set whole from its place on the first page, its rows past the page's foot drawn off the
// paper). LibreOffice sets it whole on one page and cuts the rows that do not fit, no reference.
TEST(PagesAsLibreOffice, AFloatingTableHigherThanAPageGoesOnOverThePages) {
  TLaidOut out("long_float.docx");
  TKDNTable *table = nullptr;
  for (int i = 0; !table && i < out.Doc.Paras()->Count(); ++i)
    if (out.Doc.Paras()->Items(i)->Type_() == alptTable) table = static_cast<TKDNTable *>(out.Doc.Paras()->Items(i));
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->Count(), 70);
  // The file's place, as the first table of float_tables.docx.
  TTAPXFloating *fl = table->TAPX()->CreateFloating();
  fl->FVertAnchor = 0;
  fl->FHorzAnchor = 1;
  fl->FTblpXSpec = 2;
  fl->FTblpY = 200;
  fl->FLeftFromText = fl->FRightFromText = 180;
  out.Paginate();
  const double ppy = out.Gdi.PixelsPerInchY() / 72.0;
  const double body = out.Doc.SEP()->GetPageHeight() - out.Doc.SEP()->GetMargTop() - out.Doc.SEP()->GetMargBottom();
  std::set<int> pages;
  for (int r = 0; r < table->Count(); ++r) {
    SCOPED_TRACE(r + 1);
    TKDNPhyRows *rows = table->GetRows(r)->GetCells(0)->Paras()->GetParas(0)->Rows();
    ASSERT_GT(rows->Count(), 0);
    const int page = out.PageOf(rows->Items(0));
    ASSERT_GE(page, 0);
    pages.insert(page);
    EXPECT_LE((rows->Items(0)->FY + rows->Items(0)->FDescent) / ppy, body + 0.5);
  }
  EXPECT_GE(pages.size(), 2u);
}

// A paragraph that a break puts atop a page keeps its space before there, whatever the break: a
// paragraph of a page break alone (whose own space after goes no further), a page break before, a
// section that starts a new page, a page break the paragraph begins with, one that ends the
// paragraph before; the first paragraph of a page that the text merely fills up to drops it. Each
// page's first line stands where LibreOffice sets it, DOCX and RTF (Tests/data/page-top; before:
// the first line of every page stood at the top of its body, 24 pt above LibreOffice's on page 2,
// and the line after a paragraph of a page break alone a line lower).
TEST(PagesAsLibreOffice, APageABreakBeginsKeepsItsFirstParagraphsSpaceBefore) {
  for (const std::string name : {"breaks.docx", "breaks.rtf"}) {
    SCOPED_TRACE(name);
    const auto ref = test::PlacedPagesOfList(test::DataFile("page-top/breaks-" + name.substr(7) + ".words"));
    TLaidOut out("page-top/" + name);
    out.Paginate();
    ASSERT_EQ(out.Doc.Pages()->Count(), static_cast<int>(ref.size()));
    const std::vector<TLineStart> ours = OurLineStarts(out);
    for (size_t p = 0; p < ref.size(); ++p) {
      SCOPED_TRACE(p + 1);
      ASSERT_FALSE(ref[p].empty());
      const TRefWord &top = *std::min_element(ref[p].begin(), ref[p].end(),
                                              [](const TRefWord &A, const TRefWord &B) { return A.Top < B.Top; });
      const auto first = std::find_if(ours.begin(), ours.end(),
                                      [&](const TLineStart &L) { return L.Page == static_cast<int>(p); });
      ASSERT_NE(first, ours.end());
      EXPECT_EQ(first->Text, top.Text);
      EXPECT_NEAR(first->Y, top.Top, 1.5) << first->Text;
    }
  }
}

// Automatic spacing before and after a paragraph is 14 pt where the spacing of web pages is in
// force and 5 pt where the document turns it off, whatever space the file says beside it (24 pt
// before, 0 pt after): the DOCX and the RTF form of each document set their lines where LibreOffice
// sets them (Tests/data/layout-spacing/auto-*; before: an RTF file without \htmautsp spaced them
// by its \sb and \sa, 24 pt and 0 pt where its DOCX form and LibreOffice give 5 pt).
TEST(PagesAsLibreOffice, AutomaticSpacingIsTheDocumentsWhateverTheFileSaysBesideIt) {
  for (const std::string name : {"auto-web.docx", "auto-web.rtf", "auto-plain.docx", "auto-plain.rtf"}) {
    SCOPED_TRACE(name);
    std::string words = name;
    words.replace(words.rfind('.'), 1, "-");
    const auto ref = LineStarts(test::PlacedPagesOfList(test::DataFile("layout-spacing/" + words + ".words")));
    TLaidOut out("layout-spacing/" + name);
    out.Paginate();
    const std::vector<TLineStart> ours = OurLineStarts(out);
    ASSERT_EQ(ours.size(), ref.size());
    ASSERT_EQ(ref.size(), 4u);
    for (size_t i = 0; i < ref.size(); ++i) {
      EXPECT_EQ(ours[i].Text, ref[i].Text);
      EXPECT_NEAR(ours[i].Y, ref[i].Y, 1.5) << ref[i].Text;
    }
  }
}

// The device the page pictures paint with, keeping the texts it is handed and where (points: the
// left and right ends of the text set from the left, its baseline).
class TTextsGDI : public TKDNGDIWin {
 public:
  struct TText {
    std::string Text;
    double X0, X1, Y;
  };
  std::vector<std::string> Texts;
  std::vector<TText> Placed;
  void TextOutF(double AX, double AY, const String &AText) override {
    Texts.push_back(U8(AText));
    const double pt = 72.0 / PixelsPerInchX(), x = (AX + RowCRWidths()) * pt;
    Placed.push_back({U8(AText), x, x + TextWidthF(AText) * pt, AY * 72.0 / PixelsPerInchY()});
    TKDNGDIWin::TextOutF(AX, AY, AText);
  }
};

// The texts painted on the first page of a fixture of Tests/data/pages3.
std::vector<TTextsGDI::TText> FirstPageTexts(const std::string &AName) {
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TKDNReadDOCX(&doc).LoadFromFile(UTF8ToString(test::DataFile("pages3/" + AName).string()));
  TTextsGDI gdi;
  if (KDNPaginateForPaint(&doc, &gdi) < 1) return {};
  Integer w = 0, h = 0;
  KDNPagePixelSize(&doc, &gdi, 0, w, h);
  gdi.SetSize(w, h);
  KDNPaintPage(&doc, &gdi, 0);
  return gdi.Placed;
}

const TTextsGDI::TText *FindText(const std::vector<TTextsGDI::TText> &ATexts, const std::string &AText, int ANth = 0) {
  for (const TTextsGDI::TText &t : ATexts)
    if (t.Text == AText && ANth-- == 0) return &t;
  return nullptr;
}

// A table with no alignment of its own whose row aligns itself (w:trPr/w:jc) stands where the row
// says, centred or at the right, as LibreOffice sets it (row_jc.docx; before: at the left margin, its
// first cell's text at 77.5 where LibreOffice's starts at 211.5).
TEST(PagesAsLibreOffice, ARowsOwnAlignmentPlacesItsTable) {
  const auto ref = test::PlacedPagesOfList(test::DataFile("pages3/row_jc.words"));
  ASSERT_FALSE(ref.empty());
  const auto texts = FirstPageTexts("row_jc.docx");
  for (const test::TPlacedWord &w : ref[0]) {
    SCOPED_TRACE(w.Text);
    const TTextsGDI::TText *t = FindText(texts, w.Text);
    ASSERT_NE(t, nullptr);
    EXPECT_NEAR(t->X0, w.Left, 2);
  }
}

// A tab stop past its cell's end (an outside fee list's kind), right or left: the tab stays on the
// line of the text before it, its dot leader running up to the text after it, which stands at the
// cell's end, in rows of the text's height and of an exact height alike, and no row grows a line: the
// rows stand where LibreOffice sets them (leaders_past.docx; before: a left stop's dots went to a
// line of their own and its row grew a line, an exact row showing none). LibreOffice runs the dots on
// past the cell to the stop and shows nothing of the text after it (the "5"), which we keep.
TEST(PagesAsLibreOffice, ALeaderToAStopPastItsCellStaysOnItsLine) {
  const auto ref = test::PlacedPagesOfList(test::DataFile("pages3/leaders_past.words"));
  ASSERT_FALSE(ref.empty());
  const auto texts = FirstPageTexts("leaders_past.docx");
  const TTextsGDI::TText *first = FindText(texts, "Other");
  ASSERT_NE(first, nullptr);
  // LibreOffice's tops of the second cell's word of each row.
  const struct {
    const char *Word;
    double Top;
  } rows[] = {{"Other", 72.3}, {"Exact", 86.6}, {"Lefty", 100.8}, {"Lexact", 115.1}};
  for (const auto &r : rows) {
    SCOPED_TRACE(r.Word);
    const TTextsGDI::TText *t = FindText(texts, r.Word);
    ASSERT_NE(t, nullptr);
    EXPECT_NEAR(t->Y - first->Y, r.Top - 72.3, 1.5);
    double dotsEnd = 0;
    const TTextsGDI::TText *five = nullptr;
    for (const TTextsGDI::TText &d : texts) {
      if (std::abs(d.Y - t->Y) >= 1) continue;
      if (d.Text.find("....") != std::string::npos) dotsEnd = std::max(dotsEnd, d.X1);
      if (d.Text == "5") five = &d;
    }
    ASSERT_NE(five, nullptr);
    // Within the first cell (its text ends 5.4 pt of cell margin and as much of the next one's before
    // the second cell's word), the dots up to it.
    EXPECT_LE(five->X1, t->X0 - 2 * 5.4 + 0.5);
    EXPECT_LE(dotsEnd, five->X0 + 0.5);
    EXPECT_GE(dotsEnd, five->X0 - 4);
  }
  const TTextsGDI::TText *closing = FindText(texts, "Closing");
  ASSERT_NE(closing, nullptr);
  EXPECT_NEAR(closing->Y - first->Y, 129.3 - 72.3, 1.5);
}

// A section's page-number format and restart show in the PAGE fields of its footer as LibreOffice
// shows them: lower-case roman from 3, decimals from 1 again, upper-case letters going on with the
// count (Tests/data/pages3: DOCX, RTF, and LibreOffice's Word 97-2003 file of the DOCX file; the RTF
// file's first section from 1). Before, every footer showed the
// page's index from 1 ("1, 2, 3, ..." where the file says "iii, iv, 1, 2, C, D").
TEST(PagesAsLibreOffice, PageNumbersShowTheirSectionsFormatAndStart) {
  for (const std::string name : {"pagenums.docx", "pagenums.rtf", "pagenums.doc"}) {
    SCOPED_TRACE(name);
    const std::string words = name == "pagenums.docx"  ? "pagenums.words"
                              : name == "pagenums.rtf" ? "pagenums-rtf.words"
                                                       : "pagenums-doc.words";
    const auto ref = test::PlacedPagesOfList(test::DataFile("pages3/" + words));
    std::vector<std::string> want;  // the word after "Page" on each page
    for (const auto &page : ref)
      for (size_t k = 0; k + 1 < page.size(); ++k)
        if (page[k].Text == "Page") want.push_back(page[k + 1].Text);
    ASSERT_EQ(want.size(), ref.size());
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    const String file = UTF8ToString(test::DataFile("pages3/" + name).string());
    if (name.ends_with(".rtf"))
      TKDNReadRTF(&doc).LoadFromFile(file);
    else if (name.ends_with(".doc"))
      TKDNReadDOC(&doc).LoadFromFile(file);
    else
      TKDNReadDOCX(&doc).LoadFromFile(file);
    TTextsGDI gdi;
    const Integer count = KDNPaginateForPaint(&doc, &gdi);
    ASSERT_EQ(count, static_cast<Integer>(ref.size()));
    std::vector<std::string> shown;
    for (Integer p = 0; p < count; ++p) {
      Integer w = 0, h = 0;
      KDNPagePixelSize(&doc, &gdi, p, w, h);
      gdi.SetSize(w, h);
      gdi.Texts.clear();
      KDNPaintPage(&doc, &gdi, p);
      // The footer's field is painted as a run of its own after "Page ".
      std::string number;
      for (size_t k = 0; k + 1 < gdi.Texts.size(); ++k)
        if (gdi.Texts[k].rfind("Page", 0) == 0) number = gdi.Texts[k].size() > 5 ? gdi.Texts[k].substr(5) : gdi.Texts[k + 1];
      shown.push_back(number);
    }
    EXPECT_EQ(shown, want);
  }
}

// A heading of letters higher than its line of an exact height (20 pt bold on 18 pt) stands at the
// foot of a page where its line fits, as LibreOffice sets it (heading_exact.docx; before: its letters'
// height was the room it asked for, and it went to the next page). Every word on LibreOffice's page.
TEST(PagesAsLibreOffice, ALineOfAnExactHeightTakesThatRoomAtAPagesFoot) {
  const auto ref = test::PlacedPagesOfList(test::DataFile("pages3/heading_exact.words"));
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TKDNReadDOCX(&doc).LoadFromFile(UTF8ToString(test::DataFile("pages3/heading_exact.docx").string()));
  TKDNGDIWin gdi;
  ASSERT_EQ(KDNPaginateForPaint(&doc, &gdi), static_cast<Integer>(ref.size()));
  std::map<std::string, int> ours;
  for (int p = 0; p < doc.Pages()->Count(); ++p) {
    TKDNPhyRowsList *rows = doc.Pages()->Items(p)->Rows();
    for (int r = 0; r < rows->Count(); ++r) ours.emplace(U8(rows->Items(r)->PlainText()), p);
  }
  for (size_t p = 0; p < ref.size(); ++p)
    for (const TRefWord &w : ref[p]) {
      ASSERT_TRUE(ours.count(w.Text)) << w.Text;
      EXPECT_EQ(ours[w.Text], static_cast<int>(p)) << w.Text;
    }
}

}  // namespace
}  // namespace kdn

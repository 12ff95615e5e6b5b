// Column widths of the tables the HTML reader builds: a table inside a cell takes the width its
// cell gives it (also when saved), a cell's width in pixels is pixels, and a column is at least as
// wide as its longest word while the table has room. The PDF export shows the words whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "PaperHook.h"
#include "PdfText.h"
#include "component_pdf/KDNExportPDF.h"
#include "formats/KDNReadHTML.h"
#include "formats/KDNWriteRTF.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNFramework.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/Streams.h"

namespace kdn {
namespace {

struct HtmlTableWidths : ::testing::Test {
  test::TPaperHook Paper;
  TKDNErrorManager Errors;
  std::unique_ptr<TKDNLogDocEditor> Doc;

  void Load(const std::string &AHtml) {
    Doc = std::make_unique<TKDNLogDocEditor>(aldtMain, &Errors, nullptr);
    TKDNReadHTML reader(Doc.get());
    TBytesStream s(TBytes(AHtml.begin(), AHtml.end()));
    reader.LoadFromStream(&s, false);
  }
  TKDNTable *Table(int AIndex = 0) { return Doc->Paras()->GetTables(AIndex); }
  // The first table in a cell.
  static TKDNTable *Inner(TKDNTableCell *ACell) {
    for (int i = 0; i < ACell->Paras()->Count(); ++i)
      if (ACell->Paras()->Items(i)->Type_() == alptTable) return static_cast<TKDNTable *>(ACell->Paras()->Items(i));
    return nullptr;
  }
  static double Width(TKDNTable *ATable, int ARow, int ACell) {
    return ATable->GetRows(ARow)->GetCells(ACell)->CalculatedWidth();
  }
  // The text our PDF of the document shows, pages apart by form feeds.
  std::string PdfText() {
    TMemoryStream pdf;
    KDNExportPDF(Doc.get(), &pdf, TKDNPdfExportOptions());
    return test::PdfShownText(
        std::string(reinterpret_cast<const char *>(pdf.Memory()), static_cast<size_t>(pdf.Size())));
  }
  static bool HasWord(const std::string &AText, const std::string &AWord) {
    for (size_t at = AText.find(AWord); at != std::string::npos; at = AText.find(AWord, at + 1)) {
      const bool before = at == 0 || AText[at - 1] == ' ' || AText[at - 1] == '\n' || AText[at - 1] == '\f';
      const size_t end = at + AWord.size();
      const bool after = end == AText.size() || AText[end] == ' ' || AText[end] == '\n' || AText[end] == '\f';
      if (before && after) return true;
    }
    return false;
  }
};

// A table in a cell is sized when the table around it has shared out its width: the inner cells
// get the outer cell's width, at every depth, and the saves keep it.
TEST_F(HtmlTableWidths, NestedTableTakesTheWidthOfItsCell) {
  const std::string words = "The XSLT C library for GNOME";
  Load("<table style=\"width:400pt\"><tr><td><table><tr><td>" + words + "</td></tr></table></td></tr></table>");
  TKDNTable *inner = Inner(Table()->GetRows(0)->GetCells(0));
  ASSERT_NE(inner, nullptr);
  EXPECT_DOUBLE_EQ(Width(inner, 0, 0), 400);
  const std::string pdf = PdfText();
  EXPECT_NE(pdf.find(words), std::string::npos) << pdf;
  EXPECT_EQ(std::count(pdf.begin(), pdf.end(), '\f'), 1);
  // A save writes the width it got, not 0 (twips, from the left edge).
  TMemoryStream rtf;
  TKDNWriteRTF(Doc.get()).SaveToStream(&rtf);
  const std::string saved(reinterpret_cast<const char *>(rtf.Memory()), static_cast<size_t>(rtf.Size()));
  EXPECT_EQ(saved.find("\\cellx0"), std::string::npos);
  EXPECT_NE(saved.find("\\cellx8000"), std::string::npos);
  // Beside a cell of 75 points the rest is shared by the inner table's two columns; three deep
  // the innermost cell has its whole column.
  Load(
      "<table style=\"width:400pt\"><tr><td width=100>a</td><td><table><tr><td>b</td><td>"
      "<table><tr><td>c</td></tr></table></td></tr></table></td></tr></table>");
  inner = Inner(Table()->GetRows(0)->GetCells(1));
  ASSERT_NE(inner, nullptr);
  EXPECT_DOUBLE_EQ(Width(Table(), 0, 0), 75);
  EXPECT_DOUBLE_EQ(Width(inner, 0, 0), 162.5);
  EXPECT_DOUBLE_EQ(Width(inner, 0, 1), 162.5);
  TKDNTable *innermost = Inner(inner->GetRows(0)->GetCells(1));
  ASSERT_NE(innermost, nullptr);
  EXPECT_DOUBLE_EQ(Width(innermost, 0, 0), 162.5);
  // A page read into a cell of the document's table: its table has that cell's width.
  TKDNTableCell *cell = Table()->GetRows(0)->GetCells(0);
  TKDNReadHTML reader(Doc.get());
  const std::string page = "<table><tr><td>d</td><td>e</td></tr></table>";
  TBytesStream s(TBytes(page.begin(), page.end()));
  reader.LoadFromStream(&s, cell->Paras(), true);
  ASSERT_NE(Inner(cell), nullptr);
  EXPECT_DOUBLE_EQ(Width(Inner(cell), 0, 0), 37.5);
  EXPECT_DOUBLE_EQ(Width(Inner(cell), 0, 1), 37.5);
}

// A "width" attribute is in pixels whether or not it says so; other units and text that is no
// number keep the reader's stand-in of 150 pixels.
TEST_F(HtmlTableWidths, CellWidthInPixels) {
  const struct {
    const char *Value;
    double Points;
  } cases[] = {{"22px", 16.5}, {"22PX", 16.5}, {" 22 px ", 16.5}, {"120", 90}, {"abc", 112.5}, {"10pt", 112.5}};
  for (const auto &c : cases) {
    Load(std::string("<table style=\"width:400pt\"><tr><td width=\"") + c.Value + "\">a</td><td>b</td></tr></table>");
    EXPECT_DOUBLE_EQ(Width(Table(), 0, 0), c.Points) << c.Value;
    EXPECT_DOUBLE_EQ(Width(Table(), 0, 1), 400 - c.Points) << c.Value;
  }
  // A navigation bar: four icon cells in pixels leave the title its room, which holds it on one
  // line.
  Load(
      "<table style=\"width:400pt\"><tr><td width=\"22px\">&lt;</td><td width=\"25px\">^</td>"
      "<td width=\"31px\">H</td><th>Valgrind Documentation</th><td width=\"22px\">&gt;</td></tr></table>");
  EXPECT_DOUBLE_EQ(Width(Table(), 0, 3), 400 - 0.75 * (22 + 25 + 31 + 22));
  EXPECT_TRUE(HasWord(PdfText(), "Valgrind Documentation")) << PdfText();
}

// Columns that share a table's width give a column with a long word the room the word needs, taken
// from the columns that can spare it; where the table has no such room the shares stay.
TEST_F(HtmlTableWidths, ColumnHoldsItsLongestWord) {
  const std::string word = "xsltRegisterExtModuleFunction";
  Load("<table style=\"width:300pt\"><tr><td>" + word + "</td><td>a b</td><td>c</td></tr></table>");
  TKDNTable *t = Table();
  EXPECT_GT(Width(t, 0, 0), 100);
  EXPECT_LT(Width(t, 0, 1), 100);
  EXPECT_LT(Width(t, 0, 2), 100);
  EXPECT_NEAR(Width(t, 0, 0) + Width(t, 0, 1) + Width(t, 0, 2), 300, 1e-9);
  EXPECT_TRUE(HasWord(PdfText(), word)) << PdfText();
  // A word in a second row widens its column for every row; a nested table's words count for the
  // cell that holds it.
  Load("<table style=\"width:300pt\"><tr><td>a</td><td>b</td><td>c</td></tr><tr><td>d</td><td><table><tr><td>" + word +
       "</td></tr></table></td><td>f</td></tr></table>");
  t = Table();
  EXPECT_GT(Width(t, 0, 1), 100);
  EXPECT_DOUBLE_EQ(Width(t, 0, 1), Width(t, 1, 1));
  EXPECT_DOUBLE_EQ(Width(Inner(t->GetRows(1)->GetCells(1)), 0, 0), Width(t, 1, 1));
  // No room: the words of all columns need more than the table has.
  Load("<table style=\"width:60pt\"><tr><td>" + word + "</td><td>" + word + "</td></tr></table>");
  EXPECT_DOUBLE_EQ(Width(Table(), 0, 0), 30);
  EXPECT_DOUBLE_EQ(Width(Table(), 0, 1), 30);
}

// An id on a table, its row or its first cell is a place a link leads to: the place is the first
// cell's text, and it adds no row nor takes a column's width.
TEST_F(HtmlTableWidths, IdOfATableAddsNoRow) {
  const char *cases[] = {
      "<table id=\"top\" "
      "style=\"width:400pt\"><tr><td>Name</td><td>Value</td></tr><tr><td>a</td><td>b</td></tr></table>",
      "<table style=\"width:400pt\"><tbody id=\"top\"><tr id=\"r\"><td>Name</td><td>Value</td></tr><tr><td>a</td>"
      "<td>b</td></tr></tbody></table>",
      "<p>Before</p><table id=\"top\" style=\"width:400pt\"><tr><td id=\"c\">Name</td><td>Value</td></tr><tr><td>a</td>"
      "<td>b</td></tr></table>",
  };
  for (const char *html : cases) {
    Load(html);
    TKDNTable *t = nullptr;
    for (int i = 0; !t && i < Doc->Paras()->Count(); ++i)
      if (Doc->Paras()->Items(i)->Type_() == alptTable) t = static_cast<TKDNTable *>(Doc->Paras()->Items(i));
    ASSERT_NE(t, nullptr) << html;
    ASSERT_EQ(t->Count(), 2) << html;
    EXPECT_EQ(t->GetRows(0)->Count(), 2) << html;
    EXPECT_DOUBLE_EQ(Width(t, 0, 0), 200) << html;
    EXPECT_DOUBLE_EQ(Width(t, 1, 0), 200) << html;
    EXPECT_NE(Doc->Bookmarks()->Find(u"top"), nullptr) << html;
    EXPECT_TRUE(HasWord(PdfText(), "Name")) << html;
  }
}

// A cell's old attributes hold for all its text: "nowrap" (with a value or without) keeps it on one
// line, "align" sets it, after a style's own alignment; a cell without them wraps at the left.
TEST_F(HtmlTableWidths, CellAttributesHoldForTheCellsOwnText) {
  const struct {
    const char *Html;
    bool NoWrap[3];
    TKDNPapTextAlign Align[3];
  } cases[] = {
      {"<table><tr><td nowrap>A</td><td NOWRAP=nowrap align=right>B</td><td>C</td></tr></table>",
       {true, true, false},
       {kdptaLeft, kdptaRight, kdptaLeft}},
      {"<table><tr><td align=center>A<p>A2</td><td class=x nowrap\n>B</td>"
       "<td align=center style=\"text-align:right\" nowrap>C</td></tr></table>",
       {false, true, true},
       {kdptaCenter, kdptaLeft, kdptaRight}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Html);
    Load(c.Html);
    ASSERT_NE(Table(), nullptr);
    TKDNTableRow *row = Table()->GetRows(0);
    ASSERT_EQ(row->Count(), 3);
    for (int i = 0; i < 3; ++i) {
      TKDNLogPara *para = row->GetCells(i)->Paras()->GetParas(0);
      ASSERT_NE(para, nullptr);
      EXPECT_EQ(para->PAPX() && para->PAPX()->GetNoWrap(), c.NoWrap[i]) << "cell " << i;
      EXPECT_EQ(para->PAPX() ? para->PAPX()->GetAlignment() : kdptaLeft, c.Align[i]) << "cell " << i;
    }
  }
}

}  // namespace
}  // namespace kdn

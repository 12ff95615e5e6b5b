// Tables of Word 97-2003 documents: rows the file defines and closes are tables of their cells'
// paragraphs, widths and heights; a row it leaves inconsistent stays the paragraphs it holds. Our
// PDF of a file with two tables has LibreOffice's words on LibreOffice's one page.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "DocBuilder.h"
#include "DocRead.h"
#include "PlacedWords.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "component_pdf/KDNExportPDF.h"
#include "doc/KDNReadDOC.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

using namespace kdn;
using kdn::test::TDocBuilder;
namespace fs = std::filesystem;

namespace {

std::string CellText(TKDNTable *ATable, int ARow, int ACell) {
  std::string s;
  TKDNLogParas *paras = ATable->GetRows(ARow)->Cells(ACell)->Paras();
  for (int i = 0; i < paras->Count(); ++i)
    if (TKDNLogPara *p = paras->GetParas(i)) s += (s.empty() ? "" : "|") + StringToUTF8(p->GetPlainText());
  return s;
}

// The items of a story: a paragraph's text, or "table RxC" for a table.
std::vector<std::string> Items(TKDNLogParas *AParas) {
  std::vector<std::string> out;
  for (int i = 0; i < AParas->Count(); ++i) {
    if (auto *t = dynamic_cast<TKDNTable *>(AParas->GetItems(i)))
      out.push_back("table " + std::to_string(t->Count()) + "x" +
                    std::to_string(t->Count() ? t->GetRows(0)->Count() : 0));
    else
      out.push_back(StringToUTF8(AParas->GetParas(i)->GetPlainText()));
  }
  return out;
}

// A table definition of the cells between the boundaries ATwips, each cell with the four borders
// ABrc (none when 0).
std::vector<uint8_t> DefTable(const std::vector<int16_t> &ATwips, size_t ACells, uint32_t ABrc = 0) {
  std::vector<uint8_t> op = {static_cast<uint8_t>(ACells)};
  for (int16_t t : ATwips) {
    op.push_back(static_cast<uint8_t>(t));
    op.push_back(static_cast<uint8_t>(t >> 8));
  }
  for (size_t c = 0; ABrc && c < ACells; ++c) {
    for (int k = 0; k < 4; ++k) op.push_back(0);
    for (int side = 0; side < 4; ++side)
      for (int k = 0; k < 4; ++k) op.push_back(static_cast<uint8_t>(ABrc >> (8 * k)));
  }
  const size_t cb = op.size() + 1;
  std::vector<uint8_t> sprm = {0x08, 0xD6, static_cast<uint8_t>(cb), static_cast<uint8_t>(cb >> 8)};
  sprm.insert(sprm.end(), op.begin(), op.end());
  return sprm;
}

std::vector<uint8_t> Join(std::vector<uint8_t> A, const std::vector<uint8_t> &B) {
  A.insert(A.end(), B.begin(), B.end());
  return A;
}

// A table of two rows of one cell ("A", then "B"), each row's end with its own properties
// (AFirst, ASecond) besides those of a row of one cell two inches wide.
TDocBuilder TwoRows(const std::vector<uint8_t> &AFirst, const std::vector<uint8_t> &ASecond) {
  const std::vector<uint8_t> inTable = {0x16, 0x24, 1}, ttp = {0x17, 0x24, 1};
  TDocBuilder b;
  b.Pieces = {
      {u"A\x07\x07"
       u"B\x07\x07",
       true}};
  b.ParaRuns = {{0, 2, inTable},
                {2, 3, Join(Join(Join(inTable, ttp), AFirst), DefTable({0, 2880}, 1))},
                {3, 5, inTable},
                {5, 6, Join(Join(Join(inTable, ttp), ASecond), DefTable({0, 2880}, 1))}};
  return b;
}

}  // namespace

// "Before", a row of two cells "A" and "B" and its end, "After": the row end's properties decide.
TEST(ReadDOCTables, RowsTheFileDefinesAndClosesAreTablesOthersStayParagraphs) {
  const std::vector<uint8_t> inTable = {0x16, 0x24, 1}, ttp = {0x17, 0x24, 1};
  const std::vector<uint8_t> rowEnd = Join(inTable, ttp);
  const struct {
    const char *What;
    std::vector<uint8_t> CellProps, EndProps;
    std::vector<std::string> Want;
  } cases[] = {
      {"a row of two cells 1 and 2 inches wide",
       inTable,
       Join(rowEnd, DefTable({0, 1440, 4320}, 2, 0x00060104)),
       {"Before", "table 1x2", "After"}},
      {"a row end that defines no cells", inTable, rowEnd, {"Before", "A", "B", "", "After"}},
      {"more cell marks than cells", inTable, Join(rowEnd, DefTable({0, 1440}, 1)), {"Before", "A", "B", "", "After"}},
      {"a cell count beyond the definition's bytes",
       inTable,
       Join(rowEnd, DefTable({0, 1440, 4320}, 200)),
       {"Before", "A", "B", "", "After"}},
      {"a row never closed", inTable, inTable, {"Before", "A", "B", "", "After"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    TDocBuilder b;
    b.Pieces = {
        {u"Before\rA\x07"
         u"B\x07\x07"
         u"After\r",
         true}};
    b.ParaRuns = {{0, 7, {}}, {7, 9, c.CellProps}, {9, 11, c.CellProps}, {11, 12, c.EndProps}, {12, 18, {}}};
    const std::vector<uint8_t> bytes = b.Bytes();
    const test::TDocRead read(bytes);
    TKDNLogDocEditor &doc = *read.Doc;
    EXPECT_EQ(Items(doc.Paras()), c.Want);
    if (auto *t = dynamic_cast<TKDNTable *>(doc.Paras()->GetItems(1))) {
      EXPECT_EQ(CellText(t, 0, 0), "A");
      EXPECT_EQ(CellText(t, 0, 1), "B");
      EXPECT_DOUBLE_EQ(t->GetRows(0)->Cells(0)->Width(), 72.0);
      EXPECT_DOUBLE_EQ(t->GetRows(0)->Cells(1)->Width(), 144.0);
      // Half-point single red lines.
      const TKDNDocPropBorders *borders = t->GetRows(0)->Cells(1)->Props()->FBorders.get();
      ASSERT_NE(borders, nullptr);
      for (const TKDNDocPropBorder *b : {borders->Top(), borders->Left(), borders->Bottom(), borders->Right()}) {
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->FStyle, stbSingle);
        EXPECT_DOUBLE_EQ(b->FWidth, 0.5);
        EXPECT_EQ(b->FColor, 0xFF0000u);
      }
    }
  }
}

// Rows of an exact height, a least height and none, LibreOffice's file of them
// (Tests/data/doc/tables/make_row_heights.py): the exact row holds its height as its whole one, the
// other its least (before, the exact height was read as a least one).
TEST(ReadDOCTables, RowsKeepTheirExactOrLeastHeights) {
  const test::TDocRead read(test::DataFile("doc/tables/row-heights.doc"));
  TKDNLogDocEditor &doc = *read.Doc;
  ASSERT_GE(doc.Paras()->Count(), 2);
  TKDNTable *table = dynamic_cast<TKDNTable *>(doc.Paras()->GetItems(1));
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->Count(), 3);
  const struct {
    const char *Cell;
    double Height;
    bool Exact;
  } want[] = {{"Exact0", 14.2, true}, {"Least0", 20, false}, {"Auto0", 0, false}};
  for (int r = 0; r < 3; ++r) {
    SCOPED_TRACE(want[r].Cell);
    EXPECT_EQ(CellText(table, r, 0), want[r].Cell);
    EXPECT_DOUBLE_EQ(table->GetRows(r)->AHeight(), want[r].Height);
    EXPECT_EQ(table->GetRows(r)->ExactHeight(), want[r].Exact);
  }
}

// Rows on either side of a section's mark are tables of their own sections, as the file has them
// (before, the next section's first row was the last row of the table before the mark).
TEST(ReadDOCTables, ASectionsMarkEndsItsTable) {
  const std::vector<uint8_t> inTable = {0x16, 0x24, 1}, ttp = {0x17, 0x24, 1};
  const std::vector<uint8_t> rowEnd = Join(Join(inTable, ttp), DefTable({0, 1440}, 1));
  TDocBuilder b;
  // A row, the first section's mark (its last, empty paragraph), a row, a paragraph.
  b.Pieces = {
      {u"A\x07\x07\x0C"
       u"B\x07\x07"
       u"After\r",
       true}};
  b.ParaRuns = {{0, 2, inTable}, {2, 3, rowEnd}, {3, 4, {}}, {4, 6, inTable}, {6, 7, rowEnd}, {7, 13, {}}};
  std::vector<uint8_t> sed(24, 0);
  for (size_t at : {2u, 14u}) sed[at] = sed[at + 1] = sed[at + 2] = sed[at + 3] = 0xFF;  // no properties
  b.Plcs = {{12, {0, 4, 13}, sed}};
  const std::vector<uint8_t> bytes = b.Bytes();
  const test::TDocRead read(bytes);
  TKDNLogDocEditor &doc = *read.Doc;
  EXPECT_EQ(Items(doc.Paras()), (std::vector<std::string>{"table 1x1", "", "table 1x1", "After"}));
}

// Cells that give no borders of their own take the table's: its outer edges on the outer sides,
// the borders between rows and between cells inside. Two rows of two cells, the table's borders
// single (top), double (left), dotted (bottom), dashed (right), thick (between rows), triple
// (between cells).
TEST(ReadDOCTables, CellsWithoutBordersTakeTheTables) {
  const std::vector<uint8_t> inTable = {0x16, 0x24, 1}, ttp = {0x17, 0x24, 1};
  std::vector<uint8_t> borders = {0x05, 0xD6, 24};  // sprmTTableBorders80
  for (uint8_t type : {1, 3, 6, 7, 2, 10}) borders.insert(borders.end(), {4, type, 0, 0});
  const std::vector<uint8_t> rowEnd = Join(Join(Join(inTable, ttp), DefTable({0, 1440, 2880}, 2)), borders);
  TDocBuilder b;
  b.Pieces = {
      {u"A\x07"
       u"B\x07\x07"
       u"C\x07"
       u"D\x07\x07",
       true}};
  b.ParaRuns = {{0, 2, inTable}, {2, 4, inTable}, {4, 5, rowEnd}, {5, 7, inTable}, {7, 9, inTable}, {9, 10, rowEnd}};
  const std::vector<uint8_t> bytes = b.Bytes();
  const test::TDocRead read(bytes);
  TKDNLogDocEditor &doc = *read.Doc;
  auto *t = dynamic_cast<TKDNTable *>(doc.Paras()->GetItems(0));
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->Count(), 2);
  const struct {
    int Row, Cell;
    TST_Border Top, Left, Bottom, Right;
  } cases[] = {
      {0, 0, stbSingle, stbDouble, stbThick, stbTriple},
      {0, 1, stbSingle, stbTriple, stbThick, stbDashed},
      {1, 0, stbThick, stbDouble, stbDotted, stbTriple},
      {1, 1, stbThick, stbTriple, stbDotted, stbDashed},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.Row) + "," + std::to_string(c.Cell));
    const TKDNDocPropBorders *x = t->GetRows(c.Row)->Cells(c.Cell)->Props()->FBorders.get();
    ASSERT_NE(x, nullptr);
    ASSERT_TRUE(x->Top() && x->Left() && x->Bottom() && x->Right());
    EXPECT_EQ(x->Top()->FStyle, c.Top);
    EXPECT_EQ(x->Left()->FStyle, c.Left);
    EXPECT_EQ(x->Bottom()->FStyle, c.Bottom);
    EXPECT_EQ(x->Right()->FStyle, c.Right);
    EXPECT_DOUBLE_EQ(x->Top()->FWidth, 0.5);
  }
}

// A table inside a cell: its paragraphs stay the outer cell's paragraphs, in order.
TEST(ReadDOCTables, ATableInACellIsReadAsItsParagraphs) {
  const std::vector<uint8_t> inTable = {0x16, 0x24, 1}, ttp = {0x17, 0x24, 1};
  const std::vector<uint8_t> depth2 = {0x16, 0x24, 1, 0x49, 0x66, 2, 0, 0, 0};
  TDocBuilder b;
  // Outer cell: "X", an inner cell "Y" and the inner row's end, then the outer cell's mark.
  b.Pieces = {{u"X\rY\r\r\x07\x07", true}};
  b.ParaRuns = {{0, 2, inTable},
                {2, 4, Join(depth2, {0x4B, 0x24, 1})},
                {4, 5, Join(depth2, {0x4C, 0x24, 1})},
                {5, 6, inTable},
                {6, 7, Join(Join(inTable, ttp), DefTable({0, 2880}, 1))}};
  const std::vector<uint8_t> bytes = b.Bytes();
  const test::TDocRead read(bytes);
  TKDNLogDocEditor &doc = *read.Doc;
  ASSERT_EQ(Items(doc.Paras()), std::vector<std::string>{"table 1x1"});
  EXPECT_EQ(CellText(dynamic_cast<TKDNTable *>(doc.Paras()->GetItems(0)), 0, 0), "X|Y||");
}

// A row wider than the text is narrowed to it, in the file's proportions; the table stands where
// the file starts its first cell, left of the margin too (the cell's text a cell margin further
// right), but not past the page's edge.
TEST(ReadDOCTables, ARowStandsWhereTheFileStartsItWithinThePage) {
  const std::vector<uint8_t> inTable = {0x16, 0x24, 1}, ttp = {0x17, 0x24, 1};
  const std::vector<uint8_t> gap108 = {0x02, 0x96, 108, 0};  // sprmTDxaGapHalf: 108 twips
  const struct {
    const char *What;
    std::vector<int16_t> Twips;
    std::vector<uint8_t> More;
    double Indent;  // -1000: the page's edge
  } cases[] = {
      {"at the margin", {0, 1440, 2880}, {}, 0},
      {"an inch in", {1440, 2880, 4320}, {}, 72},
      {"42 points left of the margin, text a cell margin in", {-839, 1440, 2880}, gap108, (-839 + 108) / 20.0},
      {"wider than the text, far left of the page", {-2000, 10000, 30000}, {}, -1000},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    TDocBuilder b;
    b.Pieces = {
        {u"A\x07"
         u"B\x07\x07",
         true}};
    b.ParaRuns = {
        {0, 2, inTable}, {2, 4, inTable}, {4, 5, Join(Join(Join(inTable, ttp), c.More), DefTable(c.Twips, 2))}};
    const std::vector<uint8_t> bytes = b.Bytes();
    const test::TDocRead read(bytes);
    TKDNLogDocEditor &doc = *read.Doc;
    auto *t = dynamic_cast<TKDNTable *>(doc.Paras()->GetItems(0));
    ASSERT_NE(t, nullptr);
    const double a = t->GetRows(0)->Cells(0)->Width(), w = t->GetRows(0)->Cells(1)->Width();
    EXPECT_LE(a + w, doc.Width() + 0.01);
    EXPECT_NEAR(a / w, double(c.Twips[1] - c.Twips[0]) / (c.Twips[2] - c.Twips[1]), 0.01);  // in the file's proportions
    EXPECT_DOUBLE_EQ(t->TAPX()->GetIndent(), c.Indent == -1000 ? -doc.SEP()->GetMargLeft() : c.Indent);
  }
}

// A table stands across its area as its first row's justification says, by the older code or the
// newer (0 left, 1 centre, 2 right); a later row's does not move it, an unknown value leaves it.
TEST(ReadDOCTables, TheFirstRowsJustificationPlacesTheTable) {
  auto jc = [](uint16_t ACode, uint8_t AValue) {
    return std::vector<uint8_t>{static_cast<uint8_t>(ACode & 0xFF), static_cast<uint8_t>(ACode >> 8), AValue, 0};
  };
  const struct {
    const char *What;
    std::vector<uint8_t> First, Second;
    TKDNPapTextAlign Align;
  } cases[] = {
      {"centred by the older code", jc(0x5400, 1), {}, kdptaCenter},
      {"at the right by the newer code", jc(0x548A, 2), jc(0x548A, 1), kdptaRight},
      {"at the left, the second row centred", jc(0x548A, 0), jc(0x5400, 1), kdptaLeft},
      {"an unknown value", jc(0x548A, 7), {}, kdptaLeft},
      {"none given", {}, jc(0x548A, 2), kdptaLeft},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    const test::TDocRead read(TwoRows(c.First, c.Second).Bytes());
    TKDNLogDocEditor &doc = *read.Doc;
    auto *t = dynamic_cast<TKDNTable *>(doc.Paras()->GetItems(0));
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->Count(), 2);
    EXPECT_EQ(t->TAPX()->GetAlignment(), c.Align);
  }
}

// A table keeps the widths its rows give unless its first row says it fits its contents
// (sprmTFAutofit 1): older files say nothing, and their tables are fixed, as LibreOffice reads them
// (Tests/data/doc/props/rows.doc); the fixed layout is kept for a DOCX save as a DOCX table's is. A
// row that may not break across pages (sprmTFCantSplit, or its later code) is kept on one page.
TEST(ReadDOCTables, FixedLayoutAndRowsKeptOnOnePage) {
  const struct {
    const char *What;
    std::vector<uint8_t> First, Second;
    bool Fixed, FirstKept, SecondKept;
  } cases[] = {
      {"none given", {}, {}, true, false, false},
      {"fitting its contents", {0x15, 0x36, 1}, {}, false, false, false},
      {"fixed, the first row kept", Join({0x15, 0x36, 0}, {0x03, 0x34, 1}), {}, true, true, false},
      {"the second row kept by the later code", {0x15, 0x36, 1}, {0x66, 0x34, 1}, false, false, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    const test::TDocRead read(TwoRows(c.First, c.Second).Bytes());
    auto *t = dynamic_cast<TKDNTable *>(read.Doc->Paras()->GetItems(0));
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->Count(), 2);
    EXPECT_EQ(t->TAPX()->FKeptXml.find("<w:tblLayout w:type=\"fixed\"/>") != std::string::npos, c.Fixed);
    EXPECT_EQ(t->GetRows(0)->FCantSplit, c.FirstKept);
    EXPECT_EQ(t->GetRows(1)->FCantSplit, c.SecondKept);
  }
}

namespace {

// The words of a PDF in reading order, the number of its pages, and the words whose box reaches
// below or beside their page.
struct TPdfWords {
  std::vector<std::string> Words;
  int Pages = 0;
  std::vector<std::string> Outside;
};

TPdfWords PdfWords(const fs::path &APdf) {
  TPdfWords out;
  const std::string html = test::CommandOutput("pdftotext -bbox '" + APdf.string() + "' - 2>/dev/null");
  const std::regex page("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">");
  const std::regex word(
      "<word xMin=\"([0-9.-]+)\" yMin=\"([0-9.-]+)\" xMax=\"([0-9.-]+)\" yMax=\"([0-9.-]+)\">([^<]*)</word>");
  double width = 0, height = 0;
  std::smatch m;
  for (auto at = html.cbegin(); std::regex_search(at, html.cend(), m, std::regex("<page [^>]*>|<word [^<]*</word>"));
       at = m.suffix().first) {
    const std::string tag = m.str();
    std::smatch t;
    if (std::regex_match(tag, t, page)) {
      ++out.Pages;
      width = std::stod(t[1]);
      height = std::stod(t[2]);
    } else if (std::regex_match(tag, t, word)) {
      out.Words.push_back(t[5]);
      if (std::stod(t[1]) < 0 || std::stod(t[2]) < 0 || std::stod(t[3]) > width || std::stod(t[4]) > height)
        out.Outside.push_back(t[5]);
    }
  }
  return out;
}

}  // namespace

// Two tables of an invoice, LibreOffice's file of them: their rows, cells and words are read, and
// our PDF has LibreOffice's words on one page, none outside it (as paragraphs, the cells took three
// times the height and ran past the page).
TEST(ReadDOCTables, TwoTablesOfLibreOfficesFileOnItsOnePage) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "pdftotext");
  const fs::path dir = test::FreshTestFolder("quorvel-doc-tables-");
  std::string html = "<html><body><p>Invoice</p><table border=\"1\">";
  for (int r = 0; r < 10; ++r)
    html += "<tr><td>Item" + std::to_string(r) + "</td><td>Qty" + std::to_string(r) + "</td></tr>";
  html += "</table><p>Between</p><table border=\"1\">";
  for (int r = 0; r < 10; ++r)
    html += "<tr><td>Tax" + std::to_string(r) + "</td><td>Rate" + std::to_string(r) + "</td><td>Sum" +
            std::to_string(r) + "</td></tr>";
  html += "</table><p>After</p></body></html>";
  std::ofstream(dir / "invoice.html") << html;
  const std::string profile = " -env:UserInstallation=file://" + (dir / "profile").string();
  test::CommandOutput("cd '" + dir.string() + "' && timeout -k 10 300 soffice" + profile +
                      " --headless --norestore --convert-to 'doc:MS Word 97' invoice.html >/dev/null 2>&1");
  const fs::path file = dir / "invoice.doc";
  ASSERT_TRUE(fs::exists(file));
  const test::TDocRead read(file);
  TKDNLogDocEditor &doc = *read.Doc;
  const std::vector<std::string> want = {"Invoice", "table 10x2", "Between", "table 10x3", "After"};
  std::vector<std::string> items = Items(doc.Paras());
  // The document ends with a paragraph of its own.
  if (items.size() == want.size() + 1 && items.back().empty()) items.pop_back();
  ASSERT_EQ(items, want);
  TKDNTable *first = doc.Paras()->GetTables(1), *second = doc.Paras()->GetTables(3);
  EXPECT_EQ(CellText(first, 0, 0), "Item0");
  EXPECT_EQ(CellText(first, 9, 1), "Qty9");
  EXPECT_EQ(CellText(second, 5, 2), "Sum5");
  EXPECT_GT(second->GetRows(0)->Cells(2)->Width(), 0.0);

  const fs::path ours = dir / "ours.pdf";
  KDNExportPDFToFile(&doc, UTF8ToString(ours.string()), TKDNPdfExportOptions());
  test::CommandOutput("timeout -k 10 300 soffice" + profile + " --headless --norestore --convert-to pdf --outdir '" +
                      (dir / "lo").string() + "' '" + file.string() + "' >/dev/null 2>&1");
  const TPdfWords theirs = PdfWords(dir / "lo" / "invoice.pdf"), got = PdfWords(ours);
  ASSERT_EQ(theirs.Pages, 1);
  EXPECT_EQ(got.Pages, 1);
  EXPECT_EQ(got.Words, theirs.Words);
  EXPECT_TRUE(got.Outside.empty()) << got.Outside.size() << " words outside their page, first: " << got.Outside[0];
  fs::remove_all(dir);
}

// Tables of several kinds, made as Word 97-2003 files by LibreOffice from DOCX tables (fixed and
// fitted widths, per cent widths, a long word in a narrow column, a table over a page's end, one
// followed at once by a paragraph, merged cells, paragraphs whose styles space them): each word of
// our PDF stands on LibreOffice's page at LibreOffice's place. Before, the tables stood a cell's
// margin left of the text, the lines around them took a later word processor's spacing, and a
// paragraph style's spacing was lost. The files and LibreOffice's words are made by
// Tests/data/doc/tables/make_tables.py.
TEST(ReadDOCTables, TablesStandWhereLibreOfficePutsThem) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "pdftotext");
  const fs::path dir = test::FreshTestFolder("quorvel-doc-table-kinds-");
  for (const char *name : {"fixed", "autofit", "percent", "narrow", "pageend", "after", "merged", "spaced"}) {
    SCOPED_TRACE(name);
    const test::TDocRead read(test::DataFile(std::string("doc/tables/") + name + ".doc"));
    const fs::path ours = dir / (std::string(name) + ".pdf");
    KDNExportPDFToFile(read.Doc.get(), UTF8ToString(ours.string()), TKDNPdfExportOptions());
    test::ExpectWordsInPlace(
        test::PlacedWordsOfPdf(ours),
        test::PlacedWords(test::ReadFileBytes(test::DataFile(std::string("doc/tables/") + name + ".bbox.html"))));
  }
  fs::remove_all(dir);
}

// Floating tables as Word writes them, placed by their rows' position codes: at the right of the
// margins, and at a place given from the page's edge. Each cell's word stands across the page
// where LibreOffice's PDF of the file has it (before, both tables stood at the left margin). The
// files and LibreOffice's words are made by Tests/data/doc/floating/make_floating.py.
TEST(ReadDOCTables, FloatingTablesStandAcrossThePageWhereTheirRowsPlaceThem) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "pdftotext");
  const fs::path dir = test::FreshTestFolder("quorvel-doc-floating-");
  for (const char *name : {"right", "page"}) {
    SCOPED_TRACE(name);
    const test::TDocRead read(test::DataFile(std::string("doc/floating/") + name + ".doc"));
    const fs::path ours = dir / (std::string(name) + ".pdf");
    KDNExportPDFToFile(read.Doc.get(), UTF8ToString(ours.string()), TKDNPdfExportOptions());
    const std::vector<test::TPlacedWord> got = test::PlacedWordsOfPdf(ours);
    const std::vector<test::TPlacedWord> want =
        test::PlacedWords(test::ReadFileBytes(test::DataFile(std::string("doc/floating/") + name + ".bbox.html")));
    auto find = [](const std::vector<test::TPlacedWord> &AWords, const std::string &AText) {
      return std::find_if(AWords.begin(), AWords.end(), [&](const test::TPlacedWord &w) { return w.Text == AText; });
    };
    for (const char *word : {"F00", "F01", "F10", "F11"}) {
      SCOPED_TRACE(word);
      const auto g = find(got, word), w = find(want, word);
      ASSERT_NE(w, want.end());
      ASSERT_NE(g, got.end());
      EXPECT_NEAR(g->Left, w->Left, 1.5);
    }
  }
  fs::remove_all(dir);
}

// Tables in frames, as LibreOffice writes a floating table (a text box holding the table, no room
// between the box's edges and its text, its place measured from the page or aligned at its
// right): every word of the table is drawn whole where LibreOffice's PDF of the file draws it.
// Before, the box took a text box's usual inner room and its own height, so the table stood
// inside it cut at the box's bottom (its last row hidden under the next paragraph) and at its left,
// and the box stood beside its paragraph's top instead of where the file places it. The files and
// LibreOffice's words are made by Tests/data/doc/framed/make_framed.py.
TEST(ReadDOCTables, TablesInFramesAreDrawnWholeWhereTheFilePlacesThem) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "pdftotext");
  KDN_REQUIRE_TOOL(test::HaveCommand("qpdf"), "qpdf");
  const fs::path dir = test::FreshTestFolder("quorvel-doc-framed-");
  for (const char *name : {"right", "page"}) {
    SCOPED_TRACE(name);
    const test::TDocRead read(test::DataFile(std::string("doc/framed/") + name + ".doc"));
    const fs::path ours = dir / (std::string(name) + ".pdf");
    KDNExportPDFToFile(read.Doc.get(), UTF8ToString(ours.string()), TKDNPdfExportOptions());
    // The words our PDF draws, each cut to the clip it is drawn in (one wholly hidden is left out).
    std::istringstream drawn(test::CommandOutput("/usr/bin/python3 '" +
                                                 test::DataFile("layout-lines/lines.py").string() +
                                                 "' lines --words '" + ours.string() + "' 2>/dev/null"));
    struct TBox {
      double X0, Y0, X1, Y1;
    };
    std::map<std::string, TBox> boxes;
    for (std::string line; std::getline(drawn, line);) {
      std::istringstream in(line);
      std::string kind, word;
      TBox b{};
      if (in >> kind >> b.X0 >> b.Y0 >> b.X1 >> b.Y1 >> word && kind == "word") boxes[word] = b;
    }
    struct TWant {
      std::string Word;
      double Left, Top;
    };
    std::vector<TWant> want;
    std::istringstream listed(test::ReadFileBytes(test::DataFile(std::string("doc/framed/") + name + ".words.txt")));
    for (TWant w; listed >> w.Word >> w.Left >> w.Top;) want.push_back(w);
    ASSERT_GT(want.size(), 20u);
    ASSERT_EQ(want[0].Word, "C00");
    const auto first = boxes.find("C00");
    ASSERT_NE(first, boxes.end());
    const double height = first->second.Y1 - first->second.Y0;
    for (const TWant &w : want) {
      SCOPED_TRACE(w.Word);
      const auto got = boxes.find(w.Word);
      ASSERT_NE(got, boxes.end()) << "not drawn";
      EXPECT_NEAR(got->second.X0, w.Left, 1.5);
      // Poppler's box of a word starts above its glyphs as far as the font says, lines.py's box
      // as far for every font: the first word stands where LibreOffice's does, the others as far
      // below it.
      if (&w == &want[0])
        EXPECT_NEAR(got->second.Y0, w.Top, 4);
      else
        EXPECT_NEAR(got->second.Y0 - first->second.Y0, w.Top - want[0].Top, 2);
      EXPECT_GT(got->second.Y1 - got->second.Y0, height - 0.5) << "cut";
    }
  }
  fs::remove_all(dir);
}

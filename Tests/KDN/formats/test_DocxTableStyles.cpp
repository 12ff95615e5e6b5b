// Tables drawn as their style sets them: the conditional formats of a table style (header row,
// first column, banded rows, last row, corner cells) by the table's look, under the cell's own
// formatting; and a save that keeps the style and the look, not the fills they give.
// Fixtures: Tests/data/docx-tables/make_fixtures.py.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "RequireTool.h"
#include "TestSupport.h"
#include "component_pdf/KDNExportPDF.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/Unicode.h"

using namespace kdn;

namespace {

std::unique_ptr<TKDNLogDocEditor> TableStylesDoc(TKDNErrorManager &AErrors, const std::string &AName) {
  auto doc = std::make_unique<TKDNLogDocEditor>(aldtMain, &AErrors, nullptr);
  TKDNReadDOCX(doc.get()).LoadFromFile(UTF8ToString(kdn::test::DataFile("docx-tables/" + AName).string()));
  return doc;
}

TKDNTable *TableStylesTable(TKDNLogDocEditor &ADoc, int AIndex) {
  for (int i = 0; i < ADoc.Paras()->Count(); ++i)
    if (auto *t = dynamic_cast<TKDNTable *>(ADoc.Paras()->GetItems(i)); t && AIndex-- == 0) return t;
  return nullptr;
}

// The fill each cell must show, by the text it holds (the fixture script's table).
std::map<std::string, std::string> TableStylesExpectedFills() {
  std::map<std::string, std::string> fills;
  std::istringstream in(kdn::test::ReadFileBytes(kdn::test::DataFile("docx-tables/style_look.tsv")));
  std::string word, fill;
  while (in >> word >> fill) fills[word] = fill;
  return fills;
}

}  // namespace

// Every cell of both tables shows the fill its style's formats give it by the look (04E0, and the
// default look where the file gives none), as LibreOffice draws the same file: read back from the
// page picture beside each cell's text.
TEST(DocxTableStyles, ConditionalFillsAreDrawnByTheLook) {
  KDN_REQUIRE_TOOL(kdn::test::HaveCommand("pdftoppm"), "poppler-utils");
  KDN_REQUIRE_TOOL(kdn::test::HaveCommand("pdftotext"), "poppler-utils");
  TKDNErrorManager errors;
  auto doc = TableStylesDoc(errors, "style_look.docx");
  const std::filesystem::path dir = kdn::test::FreshTestFolder("quorvel-table-styles");
  const std::string pdf = (dir / "t.pdf").string();
  KDNExportPDFToFile(doc.get(), UTF8ToString(pdf), TKDNPdfExportOptions());
  kdn::test::CommandOutput("pdftoppm -r 72 -f 1 -l 1 -singlefile '" + pdf + "' '" + (dir / "p").string() + "'");
  const std::string words = kdn::test::CommandOutput("pdftotext -bbox -f 1 -l 1 '" + pdf + "' -");
  const std::string ppm = kdn::test::ReadFileBytes(dir / "p.ppm");
  std::filesystem::remove_all(dir);
  int w = 0, h = 0, max = 0, used = 0;
  ASSERT_EQ(std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used), 3);
  const size_t start = static_cast<size_t>(used) + 1;
  ASSERT_EQ(ppm.size(), start + static_cast<size_t>(w) * h * 3);

  const std::map<std::string, std::string> expected = TableStylesExpectedFills();
  ASSERT_EQ(expected.size(), 24u);
  const std::regex word("xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">(\\w+)<");
  int seen = 0;
  for (std::sregex_iterator it(words.begin(), words.end(), word), end; it != end; ++it) {
    const auto found = expected.find((*it)[5].str());
    if (found == expected.end()) continue;
    ++seen;
    // Just right of the text, halfway down it: the cell's fill, no glyph.
    const int x = static_cast<int>(std::stod((*it)[3].str()) + 6);
    const int y = static_cast<int>((std::stod((*it)[2].str()) + std::stod((*it)[4].str())) / 2);
    ASSERT_TRUE(x >= 0 && x < w && y >= 0 && y < h);
    const auto *p = reinterpret_cast<const unsigned char *>(ppm.data() + start + (static_cast<size_t>(y) * w + x) * 3);
    const unsigned want = std::stoul(found->second, nullptr, 16);
    const int diff = std::abs(p[0] - int(want >> 16 & 0xFF)) + std::abs(p[1] - int(want >> 8 & 0xFF)) +
                     std::abs(p[2] - int(want & 0xFF));
    char got[8];
    std::snprintf(got, sizeof got, "%02X%02X%02X", p[0], p[1], p[2]);
    EXPECT_LT(diff, 30) << found->first << ": drawn " << got << ", the style gives " << found->second;
  }
  EXPECT_EQ(seen, 24);
}

// The model answers a cell's style formatting as the page draws it: the header row's text bold
// and white and its paragraphs centred, the other rows' not; the borders a format gives.
TEST(DocxTableStyles, CellsAnswerTheirStyleFormats) {
  TKDNErrorManager errors;
  auto doc = TableStylesDoc(errors, "style_look.docx");
  TKDNTable *t = TableStylesTable(*doc, 0);
  ASSERT_NE(t, nullptr);
  TKDNTableCell *head = t->GetCells(1, 0);
  TKDNTableCell *body = t->GetCells(1, 1);
  TKDNFontDataDoc font;
  font.Apply(doc->MasterCHP());
  head->ApplyStyleFont(&font);
  EXPECT_TRUE(font.FBold);
  EXPECT_EQ(font.FColor, 0xFFFFFFu);
  TKDNFontDataDoc plain;
  plain.Apply(doc->MasterCHP());
  body->ApplyStyleFont(&plain);
  EXPECT_FALSE(plain.FBold);
  EXPECT_EQ(plain.FColor, doc->MasterCHP()->FColor);

  auto *headPara = dynamic_cast<TKDNLogPara *>(head->Paras()->GetItems(0));
  auto *bodyPara = dynamic_cast<TKDNLogPara *>(body->Paras()->GetItems(0));
  ASSERT_TRUE(headPara && bodyPara);
  TKDNParaData pd;
  headPara->SetupParaData(&pd);
  EXPECT_EQ(pd.FAlignment, kdptaCenter);
  bodyPara->SetupParaData(&pd);
  EXPECT_EQ(pd.FAlignment, kdptaLeft);

  // Formats by the look: the corner over the header row, the last row over the first column; the
  // cell's own fill over all of them.
  EXPECT_EQ(t->GetCells(0, 0)->GetFillColor(), 0xC00000u);
  EXPECT_EQ(t->GetCells(0, 3)->GetFillColor(), 0xFFC000u);
  EXPECT_EQ(t->GetCells(2, 2)->GetFillColor(), 0xFF00FFu);
  EXPECT_EQ(t->GetCells(1, 2)->GetFillColor(), KDN_NO_COLOR);
}

// A save keeps the table's style and look and gives no cell a fill of its own but the one the file
// gave, as python-docx reads the saved file.
TEST(DocxTableStyles, SaveKeepsTheStyleNotItsFills) {
  KDN_REQUIRE_TOOL(kdn::test::HavePythonModule("docx"), "python3-docx");
  TKDNErrorManager errors;
  auto doc = TableStylesDoc(errors, "style_look.docx");
  const std::filesystem::path dir = kdn::test::FreshTestFolder("quorvel-table-styles-save");
  const std::string saved = (dir / "s.docx").string();
  TKDNWriteDOCX(doc.get()).SaveToFile(UTF8ToString(saved));
  const std::string seen = kdn::test::CommandOutput(
      "/usr/bin/python3 -c \"import sys, docx; from docx.oxml.ns import qn; d = docx.Document(sys.argv[1]); "
      "print(' '.join(t.style.name for t in d.tables)); "
      "print(' '.join(str(sum(1 for r in t._tbl.tr_lst for c in r.tc_lst if c.tcPr is not None and "
      "c.tcPr.find(qn('w:shd')) is not None)) for t in d.tables))\" '" +
      saved + "'");
  std::filesystem::remove_all(dir);
  EXPECT_EQ(seen, "Shaded Shaded\n1 0\n");
}

// A row that skips grid columns before its first cell leaves their room: its first cell starts
// where the skipped columns end.
TEST(DocxTableStyles, SkippedGridColumnsLeaveTheirRoom) {
  TKDNErrorManager errors;
  auto doc = TableStylesDoc(errors, "grid_before.docx");
  TKDNTable *t = TableStylesTable(*doc, 0);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->Count(), 3);
  EXPECT_DOUBLE_EQ(t->GetRows(0)->SkippedWidthBefore(), 0.0);
  EXPECT_DOUBLE_EQ(t->GetRows(1)->SkippedWidthBefore(), 100.0);
  EXPECT_DOUBLE_EQ(t->GetRows(2)->SkippedWidthBefore(), 0.0);
}

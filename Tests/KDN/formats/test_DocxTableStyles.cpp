// Tables drawn as their style sets them: the conditional formats of a table style (header row,
// first column, banded rows, last row, corner cells) by the table's look, under the cell's own
// formatting; and a save that keeps the style and the look, not the fills they give.
// Fixtures: Tests/data/docx-tables/make_fixtures.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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
#include "model/KDNLogPara.h"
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

// What page 1 of a PDF of style_look.docx shows against the script's table: each cell's fill,
// read just right of its text, and the header row's line below it, read above the text of the row
// under it; a line per difference, empty when all is alike.
std::string TableStylesPageDiffers(const std::string &APdf) {
  const std::filesystem::path dir = kdn::test::FreshTestFolder("quorvel-table-styles-page");
  kdn::test::CommandOutput("pdftoppm -r 72 -f 1 -l 1 -singlefile '" + APdf + "' '" + (dir / "p").string() + "'");
  const std::string words = kdn::test::CommandOutput("pdftotext -bbox -f 1 -l 1 '" + APdf + "' -");
  const std::string ppm = kdn::test::ReadFileBytes(dir / "p.ppm");
  std::filesystem::remove_all(dir);
  int w = 0, h = 0, max = 0, used = 0;
  if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3) return "no page picture";
  const size_t start = static_cast<size_t>(used) + 1;
  if (ppm.size() != start + static_cast<size_t>(w) * h * 3) return "a page picture of the wrong size";
  auto rgb = [&](int x, int y) {
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    const auto *p = reinterpret_cast<const unsigned char *>(ppm.data() + start + (static_cast<size_t>(y) * w + x) * 3);
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  const std::map<std::string, std::string> expected = TableStylesExpectedFills();
  const std::regex word("xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">(\\w+)<");
  std::string differ;
  size_t seen = 0;
  for (std::sregex_iterator it(words.begin(), words.end(), word), end; it != end; ++it) {
    const std::string text = (*it)[5].str();
    const auto found = expected.find(text);
    if (found == expected.end()) continue;
    ++seen;
    const int x = static_cast<int>(std::stod((*it)[3].str()) + 6);
    const double top = std::stod((*it)[2].str());
    const auto c = rgb(x, static_cast<int>((top + std::stod((*it)[4].str())) / 2));
    const unsigned want = std::stoul(found->second, nullptr, 16);
    const int diff = std::abs(c[0] - int(want >> 16 & 0xFF)) + std::abs(c[1] - int(want >> 8 & 0xFF)) +
                     std::abs(c[2] - int(want & 0xFF));
    char line[96];
    std::snprintf(line, sizeof line, "%s: filled %02X%02X%02X, the style gives %s\n", text.c_str(), c[0], c[1], c[2],
                  found->second.c_str());
    if (diff >= 30) differ += line;
    // The second row's text: the header row's line lies in the few points above it.
    if (text[1] == '1') {
      bool dark = false;
      for (int y = static_cast<int>(top) - 8; y <= static_cast<int>(top) + 4; ++y) {
        const auto d = rgb(x, y);
        dark = dark || d[0] + d[1] + d[2] < 120;
      }
      if (!dark) differ += text + ": no line below the header row above it\n";
    }
  }
  if (seen != expected.size()) differ += "cells found: " + std::to_string(seen) + "\n";
  return differ;
}

}  // namespace

// Every cell of both tables shows the fill its style's formats give it by the look (04E0, and the
// default look where the file gives none), as LibreOffice draws the same file, and the header
// row's line below it.
TEST(DocxTableStyles, ConditionalFormatsAreDrawnByTheLook) {
  KDN_REQUIRE_TOOL(kdn::test::HaveCommand("pdftoppm"), "poppler-utils");
  KDN_REQUIRE_TOOL(kdn::test::HaveCommand("pdftotext"), "poppler-utils");
  TKDNErrorManager errors;
  auto doc = TableStylesDoc(errors, "style_look.docx");
  const std::filesystem::path dir = kdn::test::FreshTestFolder("quorvel-table-styles");
  const std::string pdf = (dir / "t.pdf").string();
  KDNExportPDFToFile(doc.get(), UTF8ToString(pdf), TKDNPdfExportOptions());
  const std::string differ = TableStylesPageDiffers(pdf);
  // Only the header row's text is bold, and only by the style's format for it; the format centres
  // it, so each header word stands right of the left-aligned word under it.
  const std::string fonts = kdn::test::CommandOutput("pdffonts '" + pdf + "'");
  const std::string words = kdn::test::CommandOutput("pdftotext -bbox -f 1 -l 1 '" + pdf + "' -");
  std::filesystem::remove_all(dir);
  EXPECT_EQ(differ, "");
  EXPECT_NE(fonts.find("Bold"), std::string::npos) << fonts;
  std::map<std::string, double> left;
  const std::regex word("xMin=\"([\\d.]+)\"[^>]*>(\\w+)<");
  for (std::sregex_iterator it(words.begin(), words.end(), word), end; it != end; ++it)
    left[(*it)[2].str()] = std::stod((*it)[1].str());
  for (const char *column : {"0", "1", "2"}) {
    const std::string head = std::string("T0") + column, under = std::string("T1") + column;
    ASSERT_TRUE(left.count(head) && left.count(under)) << head;
    EXPECT_GT(left[head], left[under] + 5) << head << " is not centred";
  }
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
  // The header row's line below it: under each of its cells, and nowhere else.
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    const TKDNDocPropBorder *below = t->GetCells(c, 0)->BorderBottom();
    ASSERT_NE(below, nullptr);
    EXPECT_EQ(below->FStyle, stbSingle);
    EXPECT_DOUBLE_EQ(below->FWidth, 3.0);
    EXPECT_EQ(t->GetCells(c, 1)->BorderBottom(), nullptr);
  }
}

// A save keeps the table's style and look and gives no cell a fill of its own but the one the file
// gave (as python-docx reads the saved file); read again, the saved file shows the same page.
TEST(DocxTableStyles, SaveKeepsTheStyleNotItsFormats) {
  KDN_REQUIRE_TOOL(kdn::test::HavePythonModule("docx"), "python3-docx");
  KDN_REQUIRE_TOOL(kdn::test::HaveCommand("pdftoppm"), "poppler-utils");
  KDN_REQUIRE_TOOL(kdn::test::HaveCommand("pdftotext"), "poppler-utils");
  TKDNErrorManager errors;
  auto doc = TableStylesDoc(errors, "style_look.docx");
  const std::filesystem::path dir = kdn::test::FreshTestFolder("quorvel-table-styles-save");
  const std::string saved = (dir / "saved.docx").string();
  TKDNWriteDOCX(doc.get()).SaveToFile(UTF8ToString(saved));
  const std::string seen = kdn::test::CommandOutput(
      "/usr/bin/python3 -c \"import sys, docx; from docx.oxml.ns import qn; d = docx.Document(sys.argv[1]); "
      "print(' '.join(t.style.name for t in d.tables)); "
      "print(' '.join(str(sum(1 for r in t._tbl.tr_lst for c in r.tc_lst if c.tcPr is not None and "
      "c.tcPr.find(qn('w:shd')) is not None)) for t in d.tables))\" '" +
      saved + "'");
  EXPECT_EQ(seen, "Shaded Shaded\n1 0\n");

  TKDNLogDocEditor back(aldtMain, &errors, nullptr);
  TKDNReadDOCX(&back).LoadFromFile(UTF8ToString(saved));
  KDNExportPDFToFile(&back, UTF8ToString((dir / "back.pdf").string()), TKDNPdfExportOptions());
  EXPECT_EQ(TableStylesPageDiffers((dir / "back.pdf").string()), "") << "read again";
  std::filesystem::remove_all(dir);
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
  // On the page: the cells of the row that skips a column stand under the columns they span.
  KDN_REQUIRE_TOOL(kdn::test::HaveCommand("pdftotext"), "poppler-utils");
  const std::filesystem::path dir = kdn::test::FreshTestFolder("quorvel-grid-before");
  const std::string pdf = (dir / "g.pdf").string();
  KDNExportPDFToFile(doc.get(), UTF8ToString(pdf), TKDNPdfExportOptions());
  const std::string words = kdn::test::CommandOutput("pdftotext -bbox '" + pdf + "' -");
  std::filesystem::remove_all(dir);
  std::map<std::string, double> left;
  const std::regex word("xMin=\"([\\d.]+)\"[^>]*>(\\w+)<");
  for (std::sregex_iterator it(words.begin(), words.end(), word), end; it != end; ++it)
    left[(*it)[2].str()] = std::stod((*it)[1].str());
  for (const char *w : {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot"}) ASSERT_TRUE(left.count(w)) << w;
  EXPECT_NEAR(left["Delta"], left["Bravo"], 1.0);
  EXPECT_NEAR(left["Echo"], left["Charlie"], 1.0);
  EXPECT_NEAR(left["Foxtrot"], left["Alpha"], 1.0);
}

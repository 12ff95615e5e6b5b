// Cells merged across grid columns through an RTF save: our reader reads our save back with the
// columns and merges the original has, and LibreOffice reads our save as it reads the original.
// The fixtures and their grids are made by Tests/data/rtf-write/merges/make-merges.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "RequireTool.h"
#include "RtfWriteSupport.h"
#include "TestSupport.h"
#include "ZipPartsForTests.h"
#include "docx/KDNReadDOCX.h"
#include "formats/KDNReadHTML.h"
#include "formats/KDNReadRTF.h"
#include "formats/KDNWriteRTF.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

fs::path Folder() {
  return test::DataDir() / "rtf-write" / "merges";
}

// The fixtures by name, with their grids as the script wrote them.
std::map<std::string, std::string> Expected() {
  std::map<std::string, std::string> grids;
  std::ifstream in(Folder() / "expected.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string name, grid;
    words >> name >> grid;
    grids[name] = grid;
  }
  return grids;
}

std::unique_ptr<TKDNLogDocEditor> Load(const fs::path &AFile, TKDNErrorManager *AErrors) {
  auto doc = std::make_unique<TKDNLogDocEditor>(aldtMain, AErrors, nullptr);
  const String name = UTF8ToString(AFile.string());
  if (AFile.extension() == ".docx")
    TKDNReadDOCX(doc.get()).LoadFromFile(name);
  else
    TKDNReadRTF(doc.get()).LoadFromFile(name);
  return doc;
}

// The first table's grid as the script writes it: a cell as its column count, "v" when it
// begins a merge down, "^" when it continues one.
std::string GridOf(TKDNLogDocEditor *ADoc) {
  TKDNTable *table = ADoc->Paras()->GetTables(0);
  if (!table) return "no table";
  std::string grid;
  for (int r = 0; r < table->Count(); ++r) {
    if (r > 0) grid += "|";
    TKDNTableRow *row = table->GetRows(r);
    for (int c = 0; c < row->Count(); ++c) {
      TKDNTableCell *cell = row->GetCells(c);
      if (c > 0) grid += ",";
      grid += std::to_string(std::max(1, cell->GridSpan()));
      if (cell->MergedRoot())
        grid += "v";
      else if (cell->Merged() || cell->MergedLast())
        grid += "^";
    }
  }
  return grid;
}

// The same of the first table of a WordprocessingML document part.
std::string GridOf(const std::string &AXml) {
  static const std::regex row("<w:tr[ >][\\s\\S]*?</w:tr>"), cell("<w:tc>[\\s\\S]*?</w:tc>"),
      span("<w:gridSpan w:val=\"(\\d+)\""), down("<w:vMerge(?: w:val=\"(\\w+)\")? ?/>");
  const size_t end = AXml.find("</w:tbl>");
  const std::string table = AXml.substr(0, end);
  std::string grid;
  for (auto r = std::sregex_iterator(table.begin(), table.end(), row); r != std::sregex_iterator(); ++r) {
    if (!grid.empty()) grid += "|";
    const std::string rowXml = r->str();
    bool first = true;
    for (auto c = std::sregex_iterator(rowXml.begin(), rowXml.end(), cell); c != std::sregex_iterator(); ++c) {
      const std::string cellXml = c->str();
      std::smatch m;
      if (!first) grid += ",";
      first = false;
      grid += std::regex_search(cellXml, m, span) ? m[1].str() : "1";
      if (std::regex_search(cellXml, m, down)) grid += m[1].matched && m[1] == "restart" ? "v" : "^";
    }
  }
  return grid;
}

// Our RTF of each fixture, read back by our reader, has the fixture's columns and merges (before:
// a cell over two columns came back as one cell of one column, the column edge it spanned lost).
TEST(RtfWriteMerges, OurReaderReadsOurSaveWithTheMergesAcross) {
  const auto expected = Expected();
  ASSERT_EQ(expected.size(), 4u);
  for (const auto &[name, grid] : expected) {
    SCOPED_TRACE(name);
    TKDNErrorManager errors;
    auto original = Load(Folder() / name, &errors);
    EXPECT_EQ(GridOf(original.get()), grid);
    const std::string rtf = test::RtfSaved(original.get());
    EXPECT_TRUE(test::Balanced(rtf));
    // Each merge across is written as its columns: a first cell and the cells that continue it.
    EXPECT_GT(test::CountWord(rtf, "clmgf"), 0) << rtf;
    TMemoryStream in;
    in.WriteBuffer(rtf.data(), static_cast<int64_t>(rtf.size()));
    in.SetPosition(0);
    TKDNErrorManager errors2;
    TKDNLogDocEditor again(aldtMain, &errors2, nullptr);
    TKDNReadRTF(&again).LoadFromStream(&in, false);
    EXPECT_EQ(GridOf(&again), grid);
  }
}

// LibreOffice reads our save of each fixture with the grid it reads the original with.
TEST(RtfWriteMerges, LibreOfficeReadsOurSaveAsTheOriginal) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  const auto expected = Expected();
  const fs::path dir = test::FreshTestFolder("quorvel-rtf-write-merges");
  for (const auto &[name, grid] : expected) {
    const std::string stem = fs::path(name).stem().string() + "-" + fs::path(name).extension().string().substr(1);
    fs::copy_file(Folder() / name, dir / ("original-" + stem + fs::path(name).extension().string()));
    TKDNErrorManager errors;
    auto doc = Load(Folder() / name, &errors);
    std::ofstream(dir / ("ours-" + stem + ".rtf"), std::ios::binary) << test::RtfSaved(doc.get());
  }
  test::CommandOutput("cd '" + dir.string() + "' && timeout 600 soffice -env:UserInstallation=file://" +
                      (dir / "profile").string() +
                      " --headless --convert-to docx --outdir lo *.rtf *.docx >/dev/null 2>&1");
  for (const auto &[name, grid] : expected) {
    SCOPED_TRACE(name);
    const std::string stem = fs::path(name).stem().string() + "-" + fs::path(name).extension().string().substr(1);
    auto document = [&](const std::string &AFile) {
      for (const test::TZipPart &part :
           test::ReadZipParts(test::ReadFileBytes(dir / "lo" / AFile),
                              [](const std::string &AName) { return AName == "word/document.xml"; }))
        return part.data;
      return std::string();
    };
    const std::string original = document("original-" + stem + ".docx");
    const std::string ours = document("ours-" + stem + ".docx");
    ASSERT_FALSE(original.empty());
    ASSERT_FALSE(ours.empty());
    EXPECT_EQ(GridOf(ours), GridOf(original));
  }
  fs::remove_all(dir);
}

// A span past the columns a table can have is written as one cell, not as a cell a column: a page's
// colspan of a thousand makes no thousand cells of each row (a span within them is written whole).
TEST(RtfWriteMerges, SpansPastTheColumnsATableCanHaveAreOneCell) {
  const struct {
    int Span;
    int Continued;  // \clmrg written
  } cases[] = {{1000, 0}, {65, 0}, {64, 63}, {3, 2}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Span);
    // Widths of their own: a page that is not laid out has no others.
    const int columns = std::min(c.Span, 70);
    std::string html = "<table><tr><td colspan=" + std::to_string(c.Span) +
                       " style=\"width:" + std::to_string(columns * 10) + "pt\">Wide</td></tr><tr>";
    for (int i = 0; i < columns; ++i) html += "<td style=\"width:10pt\">c</td>";
    html += "</tr></table>";
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    TBytesStream in(TBytes(html.begin(), html.end()));
    TKDNReadHTML(&doc).LoadFromStream(&in, false);
    const std::string rtf = test::RtfSaved(&doc);
    EXPECT_EQ(test::CountWord(rtf, "clmrg"), c.Continued);
    EXPECT_EQ(test::CountWord(rtf, "clmgf"), c.Continued > 0 ? 1 : 0);
  }
}

}  // namespace
}  // namespace kdn

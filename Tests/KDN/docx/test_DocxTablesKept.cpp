// Tables keep through a DOCX save what their table, row and cell properties say, in the document
// and in headers: a side of no line (nil, none) that hides the line of the table or its style, the
// borders a cell has between and across cells (insideH, insideV, the diagonals), a zero indent or a
// left alignment over a style's, the row's properties and exceptions, a bookmark over columns, a
// cell's shading of a pattern (its colour over the fill). An edited value is written from the
// model. The fixtures are made by docx-tables-kept/make_tables_kept.py, as Word and LibreOffice
// write tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "DocxLoaded.h"
#include "DocxPackageCheck.h"
#include "RequireTool.h"
#include "SavedDocx.h"
#include "TestSupport.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/Streams.h"

using namespace kdn;
using namespace kdn::test;

namespace {

const std::string kWordFixture = "docx-tables-kept/tables-kept.docx";
const std::string kLibreOfficeFixture = "docx-tables-kept/lo-tables-kept.docx";
const std::string kShadedFixture = "docx-tables-kept/shaded-cells.docx";

// The parts of a package whose names begin with APrefix ("word/header"), one after the other: a
// save may number a header otherwise.
std::string PartsOf(const std::string &AZip, const std::string &APrefix) {
  std::string text;
  for (const auto &[name, data] : PackageParts(AZip))
    if (name.compare(0, APrefix.size(), APrefix) == 0) text += data;
  return text;
}

int Occurrences(const std::string &AText, const std::string &AWhat) {
  int n = 0;
  for (size_t at = AText.find(AWhat); at != std::string::npos; at = AText.find(AWhat, at + 1)) ++n;
  return n;
}

// A package's bytes read again.
struct TTablesReadAgain {
  TMemoryStream Stream;
  std::unique_ptr<TDocxLoaded> Loaded;
  explicit TTablesReadAgain(const std::string &ABytes) {
    Stream.WriteBuffer(ABytes.data(), static_cast<Int64>(ABytes.size()));
    Stream.SetPosition(0);
    Loaded = std::make_unique<TDocxLoaded>(Stream);
  }
};

// The bytes of the document's DOCX save, a package without faults.
std::string TablesSaved(TDocxLoaded &ALoaded) {
  const std::string bytes = DocxSaveBytes(ALoaded.Doc);
  EXPECT_EQ(DocxPackageFaults(bytes), "");
  return bytes;
}

// The document's tables, in order.
std::vector<TKDNTable *> TablesOf(TDocxLoaded &ALoaded) {
  std::vector<TKDNTable *> tables;
  for (int i = 0; i < ALoaded.Doc.Paras()->Count(); ++i)
    if (auto *table = dynamic_cast<TKDNTable *>(ALoaded.Doc.Paras()->GetItems(i))) tables.push_back(table);
  return tables;
}

}  // namespace

// Each kind the fixtures' tables hold is in the save as often as in the file, part by part.
TEST(DocxTablesKept, WhatTheTablesSayGoesBack) {
  struct TCase {
    std::string Fixture, Part;
    std::vector<std::string> Kinds;
  };
  const TCase cases[] = {
      {kWordFixture,
       "word/document.xml",
       {"<w:tcBorders>", "<w:top w:val=\"nil\"", "<w:left w:val=\"nil\"", "<w:bottom w:val=\"nil\"",
        "<w:right w:val=\"none\"", "<w:tl2br w:val=\"single\"", "<w:tr2bl w:val=\"single\"",
        "<w:insideH w:val=\"single\"", "<w:insideV w:val=\"single\"", "<w:tblInd w:w=\"0\" w:type=\"dxa\"",
        "<w:jc w:val=\"left\"", "<w:jc w:val=\"center\"", "w:colFirst=\"1\"", "w:colLast=\"2\"", "<w:tblPrEx>",
        "<w:top w:val=\"double\"", "<w:bottom w:val=\"double\"", "<w:trPr>", "<w:cantSplit", "<w:tblHeader",
        "<w:trHeight w:val=\"454\"", "<w:trHeight w:val=\"397\" w:hRule=\"exact\"",
        "<w:cnfStyle w:val=\"100000000000\"", "<w:cnfStyle w:val=\"001000000100\"", "w:firstRowFirstColumn=\"1\"",
        "<w:tblLook", "w:val=\"04A0\""}},
      {kWordFixture,
       "word/header",
       {"<w:tcBorders>", "<w:left w:val=\"nil\"", "<w:tblInd w:w=\"0\" w:type=\"dxa\"", "<w:tblLook"}},
      {kLibreOfficeFixture,
       "word/document.xml",
       {"<w:tcBorders>", "<w:bottom w:val=\"nil\"", "<w:insideH w:val=\"single\"", "<w:tblInd w:w=\"0\" w:type=\"dxa\"",
        "<w:jc w:val=\"left\"", "<w:tblLook"}},
      {kShadedFixture,
       "word/document.xml",
       {"<w:shd w:val=\"pct20\" w:color=\"auto\" w:fill=\"FFFF00\"",
        "<w:shd w:val=\"diagStripe\" w:color=\"FF0000\" w:fill=\"FFFFFF\"",
        "<w:shd w:val=\"pct25\" w:color=\"auto\" w:fill=\"D9E2F3\" w:themeFill=\"accent1\" w:themeFillTint=\"33\"",
        "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"FFFF00\"",
        "<w:shd w:val=\"solid\" w:color=\"0070C0\" w:fill=\"auto\"",
        "<w:shd w:val=\"horzStripe\" w:color=\"00B050\" w:fill=\"FFFFFF\"", "w:val=\"0660\""}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Fixture + " " + c.Part);
    TDocxLoaded loaded(DataFile(c.Fixture));
    const std::string original = PartsOf(ReadFileBytes(DataFile(c.Fixture)), c.Part);
    const std::string saved = PartsOf(TablesSaved(loaded), c.Part);
    for (const std::string &kind : c.Kinds) {
      SCOPED_TRACE(kind);
      EXPECT_GT(Occurrences(original, kind), 0);
      EXPECT_EQ(Occurrences(saved, kind), Occurrences(original, kind)) << saved;
    }
  }
}

// The model holds what the tables say: a hidden side as none, a zero indent and a left
// alignment as values of the table's own.
TEST(DocxTablesKept, TheModelHoldsHiddenSidesAndZeroIndents) {
  TDocxLoaded loaded(DataFile(kWordFixture));
  const std::vector<TKDNTable *> tables = TablesOf(loaded);
  ASSERT_EQ(tables.size(), 3u);
  TKDNTableCellProps *first = tables[0]->GetRows(0)->GetCells(0)->Props();
  ASSERT_NE(first->FBorders->Top(), nullptr);
  EXPECT_FALSE(first->FBorders->Top()->Assigned());
  EXPECT_NE(tables[0]->GetRows(0)->GetCells(2)->Props()->FBorderTl2br, nullptr);
  EXPECT_GE(tables[1]->TAPX()->Find(kdtiIndent), 0);
  EXPECT_EQ(tables[1]->TAPX()->GetIndent(), 0.0);
  EXPECT_GE(tables[2]->TAPX()->Find(kdtiAlignment), 0);
  EXPECT_EQ(tables[2]->TAPX()->GetAlignment(), kdptaLeft);
}

// A save of the save is that save.
TEST(DocxTablesKept, SaveOfTheSaveIsTheSave) {
  for (const std::string &fixture : {kWordFixture, kLibreOfficeFixture, kShadedFixture}) {
    SCOPED_TRACE(fixture);
    TDocxLoaded loaded(DataFile(fixture));
    const std::string once = TablesSaved(loaded);
    TTablesReadAgain again(once);
    const std::string twice = TablesSaved(*again.Loaded);
    for (const char *part : {"word/document.xml", "word/header"})
      EXPECT_EQ(PartsOf(twice, part), PartsOf(once, part)) << part;
  }
}

// Edited values are written from the model, without what was read beside them.
TEST(DocxTablesKept, EditsComeFromTheModel) {
  struct TCase {
    const char *Name;
    std::string Fixture;
    void (*Edit)(TDocxLoaded &);
    std::vector<std::string> Present, Absent;
  };
  const TCase cases[] = {
      {"a hidden side drawn",
       kWordFixture,
       [](TDocxLoaded &ALoaded) {
         TablesOf(ALoaded)[0]->GetRows(0)->GetCells(0)->Props()->FBorders->Top()->SetVals(1.5, 0xFF, stbSingle, 0);
       },
       {"w:sz=\"12\""},
       {"<w:top w:val=\"nil\""}},
      {"an indent",
       kWordFixture,
       [](TDocxLoaded &ALoaded) { TablesOf(ALoaded)[1]->TAPX()->SetIndent(36); },
       {"<w:tblInd w:w=\"720\" w:type=\"dxa\""},
       {"<w:tblInd w:w=\"0\""}},
      {"an alignment",
       kWordFixture,
       [](TDocxLoaded &ALoaded) { TablesOf(ALoaded)[2]->TAPX()->SetAlignment(kdptaRight); },
       {"<w:jc w:val=\"right\""},
       {"<w:jc w:val=\"left\""}},
      {"a patterned cell's fill",
       kShadedFixture,
       [](TDocxLoaded &ALoaded) { TablesOf(ALoaded)[0]->GetRows(0)->GetCells(0)->Props()->FFillColor = 0x00FF00; },
       {"<w:shd w:val=\"clear\" w:fill=\"00FF00\"", "<w:shd w:val=\"diagStripe\""},
       {"<w:shd w:val=\"pct20\""}},
      {"a patterned cell's shading taken off",
       kShadedFixture,
       [](TDocxLoaded &ALoaded) {
         TablesOf(ALoaded)[0]->GetRows(0)->GetCells(0)->Props()->FFillColor = KDN_NO_COLOR;
       },
       {"<w:shd w:val=\"diagStripe\""},
       {"<w:shd w:val=\"pct20\""}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    TDocxLoaded loaded(DataFile(c.Fixture));
    c.Edit(loaded);
    const std::string saved = PackagePart(TablesSaved(loaded), "word/document.xml");
    for (const std::string &present : c.Present) EXPECT_NE(saved.find(present), std::string::npos) << present;
    for (const std::string &absent : c.Absent) EXPECT_EQ(saved.find(absent), std::string::npos) << absent;
  }
}

namespace {

// The pixels of the lines a page shows (dark ones in a row of at least 15, or a column of at least
// 10: table lines, longer than the strokes of letters), by their places.
std::vector<bool> LinePixels(const std::string &APgm) {
  std::istringstream header(APgm);
  std::string magic;
  int width = 0, height = 0, most = 0;
  header >> magic >> width >> height >> most;
  const size_t start = static_cast<size_t>(header.tellg()) + 1;
  std::vector<bool> lines(static_cast<size_t>(width) * static_cast<size_t>(height), false);
  if (magic != "P5" || start + lines.size() > APgm.size()) return {};
  auto dark = [&](int X, int Y) {
    return static_cast<unsigned char>(APgm[start + static_cast<size_t>(Y) * width + X]) < 128;
  };
  auto mark = [&](int AFrom, int ATo, int AFixed, bool ARow, int ALeast) {
    if (ATo - AFrom < ALeast) return;
    for (int k = AFrom; k < ATo; ++k)
      lines[ARow ? static_cast<size_t>(AFixed) * width + k : static_cast<size_t>(k) * width + AFixed] = true;
  };
  for (int y = 0; y < height; ++y)
    for (int x = 0, from = 0; x <= width; ++x)
      if (x == width || !dark(x, y)) {
        mark(from, x, y, true, 15);
        from = x + 1;
      }
  for (int x = 0; x < width; ++x)
    for (int y = 0, from = 0; y <= height; ++y)
      if (y == height || !dark(x, y)) {
        mark(from, y, x, false, 10);
        from = y + 1;
      }
  return lines;
}

// The first pages LibreOffice makes of each fixture and of its save, as pictures at 50 dots an inch
// (grey, or in colour), the original's then the save's.
std::vector<std::pair<std::string, std::string>> LibreOfficePagesOfTables(const std::vector<std::string> &AFixtures,
                                                                          bool AGrey) {
  const std::filesystem::path dir = FreshTestFolder("tables-kept");
  std::string names;
  for (size_t i = 0; i < AFixtures.size(); ++i) {
    TDocxLoaded loaded(DataFile(AFixtures[i]));
    const std::string saved = TablesSaved(loaded);
    const std::string name = "f" + std::to_string(i);
    std::FILE *f = std::fopen((dir / (name + "-saved.docx")).c_str(), "wb");
    if (!f) return {};
    std::fwrite(saved.data(), 1, saved.size(), f);
    std::fclose(f);
    std::filesystem::copy_file(DataFile(AFixtures[i]), dir / (name + "-original.docx"));
    names += " " + name + "-original.docx " + name + "-saved.docx";
  }
  CommandOutput("cd '" + dir.string() + "' && soffice -env:UserInstallation=file://" + dir.string() +
                "/profile --headless --convert-to pdf" + names + " >/dev/null 2>&1");
  std::vector<std::pair<std::string, std::string>> pages;
  for (size_t i = 0; i < AFixtures.size(); ++i) {
    std::string page[2];
    for (int k = 0; k < 2; ++k) {
      const std::string name = "f" + std::to_string(i) + (k == 0 ? "-original" : "-saved");
      CommandOutput("pdftoppm -r 50 -f 1 -l 1" + std::string(AGrey ? " -gray" : "") + " -singlefile '" +
                    (dir / (name + ".pdf")).string() + "' '" + (dir / name).string() + "'");
      const std::filesystem::path image = dir / (name + (AGrey ? ".pgm" : ".ppm"));
      if (std::filesystem::exists(image)) page[k] = ReadFileBytes(image);
    }
    pages.emplace_back(page[0], page[1]);
  }
  return pages;
}

// The colours of a page's pixels (PPM), red, green and blue each; empty for a page not read.
std::vector<unsigned char> PagePixels(const std::string &APpm, int &AWidth) {
  std::istringstream header(APpm);
  std::string magic;
  int height = 0, most = 0;
  header >> magic >> AWidth >> height >> most;
  const size_t start = static_cast<size_t>(header.tellg()) + 1;
  const size_t size = static_cast<size_t>(AWidth) * static_cast<size_t>(height) * 3;
  if (magic != "P6" || most != 255 || start + size > APpm.size()) return {};
  return std::vector<unsigned char>(APpm.begin() + static_cast<std::ptrdiff_t>(start),
                                    APpm.begin() + static_cast<std::ptrdiff_t>(start + size));
}

}  // namespace

// LibreOffice draws the save's tables as the file's: the same lines hidden, the tables at the same
// places (the pixels of the pages' lines are the same, place by place).
TEST(DocxTablesKept, LibreOfficeShowsTheSaveAsTheFile) {
  KDN_REQUIRE_TOOL(HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(HaveCommand("pdftoppm"), "poppler-utils");
  const std::vector<std::string> fixtures = {kWordFixture, kLibreOfficeFixture};
  const std::vector<std::pair<std::string, std::string>> pages = LibreOfficePagesOfTables(fixtures, true);
  ASSERT_EQ(pages.size(), fixtures.size());
  for (size_t i = 0; i < fixtures.size(); ++i) {
    SCOPED_TRACE(fixtures[i]);
    const std::vector<bool> lines[2] = {LinePixels(pages[i].first), LinePixels(pages[i].second)};
    ASSERT_FALSE(lines[0].empty());
    ASSERT_EQ(lines[1].size(), lines[0].size());
    size_t shown = 0, differing = 0;
    for (size_t p = 0; p < lines[0].size(); ++p) {
      shown += lines[0][p];
      differing += lines[0][p] != lines[1][p];
    }
    EXPECT_GT(shown, 0u);
    EXPECT_LE(differing, shown / 100) << shown << " pixels of lines";
  }
}

// LibreOffice shades the save's cells as the file's: each pattern with its colour over the fill
// (the pixels of the page are the same colours, place by place).
TEST(DocxTablesKept, LibreOfficeShadesTheSavesCellsAsTheFiles) {
  KDN_REQUIRE_TOOL(HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(HaveCommand("pdftoppm"), "poppler-utils");
  const std::vector<std::pair<std::string, std::string>> pages = LibreOfficePagesOfTables({kShadedFixture}, false);
  ASSERT_EQ(pages.size(), 1u);
  int width[2] = {0, 0};
  const std::vector<unsigned char> pixels[2] = {PagePixels(pages[0].first, width[0]),
                                                PagePixels(pages[0].second, width[1])};
  ASSERT_FALSE(pixels[0].empty());
  ASSERT_EQ(pixels[1].size(), pixels[0].size());
  ASSERT_EQ(width[1], width[0]);
  size_t shaded = 0, differing = 0;
  for (size_t p = 0; p + 2 < pixels[0].size(); p += 3) {
    bool white = true, same = true;
    for (size_t c = p; c < p + 3; ++c) {
      white = white && pixels[0][c] > 235;
      same = same && std::abs(pixels[0][c] - pixels[1][c]) <= 24;
    }
    shaded += !white;
    differing += !same;
  }
  EXPECT_GT(shaded, 0u);
  EXPECT_LE(differing, shaded / 100) << shaded << " pixels not white";
}

// Tables keep through a DOCX save what their table, row and cell properties say, in the document
// and in headers: a side of no line (nil, none) that hides the line of the table or its style, the
// borders a cell has between and across cells (insideH, insideV, the diagonals), a zero indent or a
// left alignment over a style's, the row's properties and exceptions, a bookmark over columns.
// An edited value is written from the model. The fixtures are made by
// docx-tables-kept/make_tables_kept.py, as Word and LibreOffice write tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "DocxPackageCheck.h"
#include "RequireTool.h"
#include "SavedDocx.h"
#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/Unicode.h"

using namespace kdn;
using namespace kdn::test;

namespace {

const std::string kWordFixture = "docx-tables-kept/tables-kept.docx";
const std::string kLibreOfficeFixture = "docx-tables-kept/lo-tables-kept.docx";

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

struct TLoaded {
  TKDNErrorManager Errors;
  TKDNLogDocEditor Doc{aldtMain, &Errors, nullptr};
  explicit TLoaded(const std::string &AFixture) {
    TKDNReadDOCX(&Doc).LoadFromFile(UTF8ToString(DataFile(AFixture).string()));
  }
  explicit TLoaded(const std::string &ABytes, bool) {
    TMemoryStream stream;
    stream.WriteBuffer(ABytes.data(), static_cast<Int64>(ABytes.size()));
    stream.SetPosition(0);
    TKDNReadDOCX(&Doc).LoadFromStream(&stream);
  }
  std::string Save() {
    const std::string bytes = DocxSaveBytes(Doc);
    EXPECT_EQ(DocxPackageFaults(bytes), "");
    return bytes;
  }
  // The document's tables, in order.
  std::vector<TKDNTable *> Tables() {
    std::vector<TKDNTable *> tables;
    for (int i = 0; i < Doc.Paras()->Count(); ++i)
      if (auto *table = dynamic_cast<TKDNTable *>(Doc.Paras()->GetItems(i))) tables.push_back(table);
    return tables;
  }
};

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
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Fixture + " " + c.Part);
    TLoaded loaded(c.Fixture);
    const std::string original = PartsOf(ReadFileBytes(DataFile(c.Fixture)), c.Part);
    const std::string saved = PartsOf(loaded.Save(), c.Part);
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
  TLoaded loaded(kWordFixture);
  const std::vector<TKDNTable *> tables = loaded.Tables();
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
  for (const std::string &fixture : {kWordFixture, kLibreOfficeFixture}) {
    SCOPED_TRACE(fixture);
    TLoaded loaded(fixture);
    const std::string once = loaded.Save();
    TLoaded again(once, true);
    const std::string twice = again.Save();
    for (const char *part : {"word/document.xml", "word/header"})
      EXPECT_EQ(PartsOf(twice, part), PartsOf(once, part)) << part;
  }
}

// Edited values are written from the model, without what was read beside them.
TEST(DocxTablesKept, EditsComeFromTheModel) {
  struct TCase {
    const char *Name;
    void (*Edit)(TLoaded &);
    std::vector<std::string> Present, Absent;
  };
  const TCase cases[] = {
      {"a hidden side drawn",
       [](TLoaded &ALoaded) {
         ALoaded.Tables()[0]->GetRows(0)->GetCells(0)->Props()->FBorders->Top()->SetVals(1.5, 0xFF, stbSingle, 0);
       },
       {"w:sz=\"12\""},
       {"<w:top w:val=\"nil\""}},
      {"an indent",
       [](TLoaded &ALoaded) { ALoaded.Tables()[1]->TAPX()->SetIndent(36); },
       {"<w:tblInd w:w=\"720\" w:type=\"dxa\""},
       {"<w:tblInd w:w=\"0\""}},
      {"an alignment",
       [](TLoaded &ALoaded) { ALoaded.Tables()[2]->TAPX()->SetAlignment(kdptaRight); },
       {"<w:jc w:val=\"right\""},
       {"<w:jc w:val=\"left\""}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    TLoaded loaded(kWordFixture);
    c.Edit(loaded);
    const std::string saved = PackagePart(loaded.Save(), "word/document.xml");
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

}  // namespace

// LibreOffice draws the save's tables as the file's: the same lines hidden, the tables at the same
// places (the pixels of the pages' lines are the same, place by place).
TEST(DocxTablesKept, LibreOfficeShowsTheSaveAsTheFile) {
  KDN_REQUIRE_TOOL(HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(HaveCommand("pdftoppm"), "poppler-utils");
  const std::filesystem::path dir = FreshTestFolder("tables-kept");
  const std::string fixtures[] = {kWordFixture, kLibreOfficeFixture};
  std::string names;
  for (size_t i = 0; i < std::size(fixtures); ++i) {
    TLoaded loaded(fixtures[i]);
    const std::string saved = loaded.Save();
    const std::string name = "f" + std::to_string(i);
    std::FILE *f = std::fopen((dir / (name + "-saved.docx")).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(saved.data(), 1, saved.size(), f);
    std::fclose(f);
    std::filesystem::copy_file(DataFile(fixtures[i]), dir / (name + "-original.docx"));
    names += " " + name + "-original.docx " + name + "-saved.docx";
  }
  CommandOutput("cd '" + dir.string() + "' && soffice -env:UserInstallation=file://" + dir.string() +
                "/profile --headless --convert-to pdf" + names + " >/dev/null 2>&1");
  for (size_t i = 0; i < std::size(fixtures); ++i) {
    SCOPED_TRACE(fixtures[i]);
    std::vector<bool> lines[2];
    for (int k = 0; k < 2; ++k) {
      const std::string name = "f" + std::to_string(i) + (k == 0 ? "-original" : "-saved");
      CommandOutput("pdftoppm -r 50 -f 1 -l 1 -gray -singlefile '" + (dir / (name + ".pdf")).string() + "' '" +
                    (dir / name).string() + "'");
      lines[k] = LinePixels(ReadFileBytes(dir / (name + ".pgm")));
    }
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

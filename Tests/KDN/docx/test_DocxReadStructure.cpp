// The structure of each corpus DOCX as loaded here (paragraphs, tables, rows, cells, pictures,
// footnotes, comments, bookmarks, hyperlinks) against the counts two independent readers gave for
// the same file (committed in Tests/data/docx-structure with the script that made them).
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/Unicode.h"

using namespace kdn;
namespace fs = std::filesystem;

namespace {

// The share of files whose counts all matched when this test was last tuned; it must not drop.
constexpr double kStructureShareFloor = 1.0;

constexpr size_t kColumns = 9;
const char *const kNames[kColumns] = {"paragraphs", "tables",   "rows",      "cells",     "pictures",
                                      "footnotes",  "comments", "bookmarks", "hyperlinks"};
using Counts = std::array<long, kColumns>;

// A picture or barcode (not a shape or text box).
bool IsPicture(TKDNGraphicObj *AGraphic) {
  return AGraphic && (AGraphic->Type_() == agtPicture || AGraphic->Type_() == agtBarcode);
}

// Pictures and hyperlinks anywhere in the paragraphs, tables included.
void CountInline(TKDNLogParas *AParas, Counts &ACounts, std::set<const TKDNLogPara *> &AParasSeen) {
  for (int i = 0; i < AParas->Count(); ++i) {
    TKDNLogParaItem *item = AParas->GetItems(i);
    if (auto *para = dynamic_cast<TKDNLogPara *>(item)) {
      AParasSeen.insert(para);
      for (int g = 0; para->Graphics() && g < para->Graphics()->Count(); ++g)
        if (IsPicture(para->Graphics()->GetItems(g))) ++ACounts[4];
      // A hyperlink is a stretch of its runs; tabs, breaks, graphics and markers inside it are
      // runs of their own kind that do not end it.
      TKDNHyperlink *last = nullptr;
      for (int r = 0; r < para->Runs()->Count(); ++r) {
        TKDNCharRun *run = para->Runs()->GetItems(r);
        if (run->Type_() == acrtGraphic && IsPicture(static_cast<TKDNCharRunGraphic *>(run)->Graphic())) ++ACounts[4];
        if (auto *link = dynamic_cast<TKDNCharRunHyperlink *>(run)) {
          if (link->FHyperlink && link->FHyperlink != last) ++ACounts[8];
          last = link->FHyperlink;
        } else if (run->Type_() == acrtText || run->Type_() == acrtSimpleField) {
          last = nullptr;
        }
      }
    } else if (auto *table = dynamic_cast<TKDNTable *>(item)) {
      for (int r = 0; r < table->Count(); ++r) {
        TKDNTableRow *row = table->GetRows(r);
        for (int c = 0; c < row->Count(); ++c) CountInline(row->GetCells(c)->Paras(), ACounts, AParasSeen);
      }
    }
  }
}

Counts CountsOf(TKDNLogDocEditor &ADoc) {
  Counts counts{};
  TKDNLogParas *paras = ADoc.Paras();
  for (int i = 0; i < paras->Count(); ++i) {
    TKDNLogParaItem *item = paras->GetItems(i);
    if (dynamic_cast<TKDNLogPara *>(item)) {
      ++counts[0];
    } else if (auto *table = dynamic_cast<TKDNTable *>(item)) {
      ++counts[1];
      counts[2] += table->Count();
      for (int r = 0; r < table->Count(); ++r) counts[3] += table->GetRows(r)->Count();
    }
  }
  std::set<const TKDNLogPara *> body;
  CountInline(paras, counts, body);
  // Pictures inside the body's text boxes count as the body's.
  for (int i = 0; ADoc.TextBoxes() && i < ADoc.TextBoxes()->Count(); ++i) {
    TKDNLogDocEditor *box = ADoc.TextBoxes()->GetItems(i);
    if (!body.count(box->OwnerPara())) continue;
    Counts inBox{};
    std::set<const TKDNLogPara *> unused;
    CountInline(box->Paras(), inBox, unused);
    counts[4] += inBox[4];
  }
  counts[5] = ADoc.FootnotesList() ? ADoc.FootnotesList()->Count() : 0;
  counts[6] = ADoc.Comments() ? ADoc.Comments()->Count() : 0;
  counts[7] = ADoc.Bookmarks() ? ADoc.Bookmarks()->Count() : 0;
  return counts;
}

}  // namespace

TEST(DocxReadStructure, CountsMatchCommittedTable) {
  KDN_REQUIRE_CORPUS();
  std::ifstream table(kdn::test::DataFile("docx-structure/counts.tsv"));
  ASSERT_TRUE(table.good());
  std::string line;
  std::getline(table, line);  // header
  int compared = 0, matched = 0;
  std::array<int, kColumns> columnMatches{};
  std::string differing;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string name;
    Counts want{};
    if (!std::getline(fields, name, '\t')) continue;
    for (long &v : want) fields >> v;
    fs::path file = kdn::test::CorpusDir() / "docx" / name;
    if (!fs::exists(file)) continue;
    SCOPED_TRACE(name);
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    ++compared;
    try {
      TKDNReadDOCX reader(&doc);
      reader.LoadFromFile(UTF8ToString(file.string()));
    } catch (const Exception &e) {
      differing += "  " + name + " (not loaded: " + StringToUTF8(e.Message()) + ")\n";
      continue;
    }
    Counts got = CountsOf(doc);
    std::string diff;
    for (size_t c = 0; c < kColumns; ++c) {
      if (got[c] == want[c]) {
        ++columnMatches[c];
        continue;
      }
      diff += " " + std::string(kNames[c]) + " " + std::to_string(got[c]) + "/" + std::to_string(want[c]);
    }
    if (diff.empty())
      ++matched;
    else
      differing += "  " + name + ":" + diff + "\n";
  }
  double share = compared ? static_cast<double>(matched) / compared : 1.0;
  std::printf("DOCX structure: all counts equal in %d of %d files (%.1f %%); per count:", matched, compared,
              share * 100);
  for (size_t c = 0; c < kColumns; ++c) std::printf(" %s %d", kNames[c], columnMatches[c]);
  std::printf("\n(here/expected)\n%s", differing.c_str());
  EXPECT_GE(share, kStructureShareFloor);
}

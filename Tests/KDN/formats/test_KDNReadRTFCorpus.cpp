// The RTF reader on the shared corpus: every file loads or ends with the reader's clear error;
// its text matches LibreOffice's text of the same file, and its tables the tables of
// LibreOffice's DOCX conversion read back by our DOCX reader (both made once by
// scripts/oracles/rtf_libreoffice.sh and committed under Tests/data/rtf/libreoffice).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "KDNReadRTFTestSupport.h"
#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "model/KDNDocData.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogTable.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;
using test::U8;

// Files that are not RTF one can read, with the message they end with.
const std::map<std::string, std::string> KBroken = {
    {"rtfpipe-RtfPipe.Tests_Files_RtfParserTest_fail_0.rtf", "Error while reading RTF document (3)"},
    {"rtfpipe-RtfPipe.Tests_Files_RtfParserTest_fail_3.rtf", "Error while reading RTF document (1)"},
    {"rtfpipe-RtfPipe.Tests_Files_RtfParserTest_fail_6.rtf", "Error while reading RTF document (3)"},
};

// Words of a text with blanks of every kind as separators.
std::multiset<std::string> Words(const std::string &AText) {
  std::multiset<std::string> words;
  String text = UTF8ToString(AText);
  String word;
  auto flush = [&] {
    if (!word.empty()) words.insert(StringToUTF8(word));
    word.clear();
  };
  for (Char c : text) {
    const bool blank = c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0xA0 || c == 0xFEFF || c == 0x0B ||
                       c == 0x0C || c == 0x2002 || c == 0x2003 || c == 0x2005 || c == 0x200B;
    if (blank)
      flush();
    else
      word.push_back(c);
  }
  flush();
  return words;
}

double F1(const std::multiset<std::string> &A, const std::multiset<std::string> &B) {
  if (A.empty() && B.empty()) return 1.0;
  if (A.empty() || B.empty()) return 0.0;
  std::vector<std::string> common;
  std::set_intersection(A.begin(), A.end(), B.begin(), B.end(), std::back_inserter(common));
  const double p = double(common.size()) / A.size();
  const double r = double(common.size()) / B.size();
  return p + r == 0 ? 0 : 2 * p * r / (p + r);
}

// Tables, rows and cells of a list, nested tables inside their cells.
std::string TableShape(TKDNLogParas *AParas) {
  std::string s;
  for (int i = 0; i < AParas->Count(); ++i) {
    auto *table = dynamic_cast<TKDNTable *>(AParas->GetItems(i));
    if (!table) continue;
    s += "T(";
    for (int r = 0; r < table->Rows()->Count(); ++r) {
      TKDNTableRow *row = table->Rows()->GetItems(r);
      s += std::to_string(row->Count());
      for (int c = 0; c < row->Count(); ++c) s += TableShape(row->Cells(c)->Paras());
      s += ",";
    }
    s += ")";
  }
  return s;
}

std::vector<fs::path> CorpusRtf() {
  return test::CorpusFiles("rtf", {".rtf", ".RTF"});
}

fs::path Oracle(const char *AKind, const fs::path &AFile, const char *AExt) {
  return test::DataDir() / "rtf" / "libreoffice" / AKind / (AFile.stem().string() + AExt);
}

struct RtfCorpus : test::RtfFixture {
  void LoadFile(const fs::path &AFile) { Load(test::ReadFileBytes(AFile)); }
};

TEST_F(RtfCorpus, EveryFileLoadsOrEndsWithAClearError) {
  KDN_REQUIRE_CORPUS();
  int loaded = 0;
  for (const fs::path &file : CorpusRtf()) {
    SCOPED_TRACE(file.filename().string());
    const auto broken = KBroken.find(file.filename().string());
    if (broken != KBroken.end()) {
      EXPECT_EQ(LoadError(test::ReadFileBytes(file)), broken->second);
    } else {
      EXPECT_EQ(LoadError(test::ReadFileBytes(file)), "no exception");
      ++loaded;
    }
    EXPECT_GE(Doc->Paras()->Count(), 1);
  }
  RecordProperty("loaded", loaded);
}

TEST_F(RtfCorpus, TextMatchesLibreOffice) {
  KDN_REQUIRE_CORPUS();
  int compared = 0, matched = 0;
  std::ostringstream report;
  for (const fs::path &file : CorpusRtf()) {
    if (KBroken.count(file.filename().string())) continue;
    const fs::path oracle = Oracle("txt", file, ".txt");
    if (!fs::exists(oracle)) continue;
    LoadFile(file);
    const double f1 = F1(Words(U8(Doc->Paras()->GetFileText())), Words(test::ReadFileBytes(oracle)));
    ++compared;
    if (f1 >= 0.98)
      ++matched;
    else
      report << "  " << file.filename().string() << " F1 " << f1 << "\n";
  }
  ASSERT_GT(compared, 0);
  const double share = double(matched) / compared;
  RecordProperty("compared", compared);
  RecordProperty("matched", matched);
  RecordProperty("share", std::to_string(share));
  std::printf("text F1 >= 0.98 on %d of %d files (%.3f)\n%s", matched, compared, share, report.str().c_str());
  EXPECT_GE(share, 0.95) << report.str();
}

TEST_F(RtfCorpus, TablesMatchLibreOfficesDocx) {
  KDN_REQUIRE_CORPUS();
  int compared = 0, matched = 0;
  std::ostringstream report;
  for (const fs::path &file : CorpusRtf()) {
    if (KBroken.count(file.filename().string())) continue;
    const fs::path oracle = Oracle("docx", file, ".docx");
    if (!fs::exists(oracle)) continue;
    TKDNErrorManager errors;
    TKDNLogDocEditor theirs(aldtMain, &errors, nullptr);
    {
      TFileStream stream(UTF8ToString(oracle.string()), fmOpenRead | fmShareDenyNone);
      TKDNReadDOCX reader(&theirs);
      reader.LoadFromStream(&stream);
    }
    const std::string want = TableShape(theirs.Paras());
    if (want.empty()) continue;
    LoadFile(file);
    const std::string got = TableShape(Doc->Paras());
    ++compared;
    if (got == want)
      ++matched;
    else
      report << "  " << file.filename().string() << " ours " << got << " theirs " << want << "\n";
  }
  if (compared == 0) GTEST_SKIP() << "no LibreOffice conversions with tables";
  const double share = double(matched) / compared;
  RecordProperty("compared", compared);
  RecordProperty("matched", matched);
  RecordProperty("share", std::to_string(share));
  std::printf("tables equal on %d of %d files (%.3f)\n%s", matched, compared, share, report.str().c_str());
  EXPECT_GE(share, 0.90) << report.str();
}

}  // namespace
}  // namespace kdn

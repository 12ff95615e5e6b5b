// The RTF reader on the shared corpus: every file loads or ends with the reader's clear error;
// its text matches LibreOffice's text of the same file (pandoc's where LibreOffice's is odd), and
// its tables the tables of LibreOffice's DOCX conversion read back by our DOCX reader (all made
// once by scripts/oracles/rtf_libreoffice.sh and committed under Tests/data/rtf).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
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
    // cut off: the document's group is never closed
    {"rtfpipe-RtfPipe.Tests_Files_RtfParserTest_fail_3.rtf",
     "Error while reading RTF document: the file ends inside an open group"},
    // they do not start as RTF (LibreOffice opens them as plain text)
    {"rtfpipe-RtfPipe.Tests_Files_RtfParserTest_fail_0.rtf",  // a '/' before the document's group
     "Error while reading RTF document: the file does not begin with {\\rtf"},
    {"rtfpipe-RtfPipe.Tests_Files_RtfParserTest_fail_6.rtf",  // one control word, no group
     "Error while reading RTF document: the file does not begin with {\\rtf"},
};

// The words one side has more of than the other, a few of each, for the report.
std::string WordDiff(const std::multiset<std::string> &AOurs, const std::multiset<std::string> &ATheirs) {
  std::vector<std::string> onlyOurs, onlyTheirs;
  std::set_difference(AOurs.begin(), AOurs.end(), ATheirs.begin(), ATheirs.end(), std::back_inserter(onlyOurs));
  std::set_difference(ATheirs.begin(), ATheirs.end(), AOurs.begin(), AOurs.end(), std::back_inserter(onlyTheirs));
  std::string s = " ours only:";
  for (size_t i = 0; i < onlyOurs.size() && i < 8; ++i) s += " [" + onlyOurs[i] + "]";
  s += " theirs only:";
  for (size_t i = 0; i < onlyTheirs.size() && i < 8; ++i) s += " [" + onlyTheirs[i] + "]";
  return s;
}

std::multiset<std::string> Words(const std::string &AText) {
  return test::BlankSeparatedWords(AText);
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

// Files whose LibreOffice text is odd, with why: pandoc's text of them is the comparison.
const std::map<std::string, std::string> KLibreOfficeOdd = {
    {"pandoc-table_simple.rtf", "its rows have four cells but define one; LibreOffice drops three"},
    {"pandoc-table_nested_malformed_itap.rtf", "LibreOffice reads no text from it"},
    {"rtfpipe-RtfPipe.Tests_Files_rtf2xml_ted_mixed_faces.rtf",
     "LibreOffice moves the letters of a Symbol-font run to private-use code points"},
};

// Files whose text save writes text set in capitals as shown (upper case) where LibreOffice writes
// it as stored: their words are compared without case.
const std::map<std::string, std::string> KShownInCapitals = {
    {"pandoc-formatting.rtf", "a word in \\caps"},
};

std::string Folded(std::string AText) {
  for (char &c : AText) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return AText;
}

// The words of pandoc's plain text, without the rules it draws tables with.
std::multiset<std::string> PandocWords(const std::string &AText) {
  std::multiset<std::string> words = Words(AText);
  for (auto it = words.begin(); it != words.end();)
    it = it->find_first_not_of("-+|=:") == std::string::npos ? words.erase(it) : std::next(it);
  return words;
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
    const bool odd = KLibreOfficeOdd.count(file.filename().string()) > 0;
    const fs::path oracle = odd ? test::DataDir() / "rtf" / "pandoc" / "txt" / (file.stem().string() + ".txt")
                                : Oracle("txt", file, ".txt");
    if (!fs::exists(oracle)) continue;
    LoadFile(file);
    // The document's text save (what a `.txt` save writes): list labels, note marks and line
    // breaks as in LibreOffice's text.
    const bool caps = KShownInCapitals.count(file.filename().string()) > 0;
    const auto ours = Words(caps ? Folded(U8(Doc->GetFileText())) : U8(Doc->GetFileText()));
    const std::string oracleText = caps ? Folded(test::ReadFileBytes(oracle)) : test::ReadFileBytes(oracle);
    const auto theirs = odd ? PandocWords(oracleText) : Words(oracleText);
    const double f1 = F1(ours, theirs);
    ++compared;
    if (f1 >= 0.98)
      ++matched;
    else
      report << "  " << file.filename().string() << " F1 " << f1 << WordDiff(ours, theirs) << "\n";
  }
  ASSERT_GT(compared, 0);
  const double share = double(matched) / compared;
  RecordProperty("compared", compared);
  RecordProperty("matched", matched);
  RecordProperty("share", std::to_string(share));
  std::printf("text F1 >= 0.98 on %d of %d files (%.3f)\n", matched, compared, share);
  std::fwrite(report.str().data(), 1, report.str().size(), stdout);
  // Measured 60 of 61 (0.984) once text decodes in its font's character set. Below: a malformed
  // nested table whose pandoc text glues words across cells.
  EXPECT_GE(share, 0.98) << report.str();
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
  std::printf("tables equal on %d of %d files (%.3f)\n", matched, compared, share);
  std::fwrite(report.str().data(), 1, report.str().size(), stdout);
  // Measured 14 of 15 (0.933): LibreOffice drops the cells of a row beyond those it defines.
  EXPECT_GE(share, 0.93) << report.str();
}

}  // namespace
}  // namespace kdn

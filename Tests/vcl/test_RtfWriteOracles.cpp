// The RTF this library writes of the shared corpus, read in the test by outside readers:
// LibreOffice (one batch conversion of every written file) shows the original's text for every
// file of every format, against LibreOffice's text of the original (made once from the corpus by
// Tests/data/rtf-write/make-original-texts.sh); unrtf and pandoc read the RTF written of every
// corpus DOCX file without error. A reader that is not installed is left out (the test skips).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "rtl/Unicode.h"
#include "vcl/QuorvelVcl.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

bool OracleToolHere(const char *ATool) {
  return std::system((std::string("command -v ") + ATool + " >/dev/null 2>&1").c_str()) == 0;
}

std::map<std::string, int> WrittenWords(const std::string &AText) {
  std::map<std::string, int> words;
  std::istringstream in(AText);
  for (std::string w; in >> w;) {
    // The byte-order mark LibreOffice puts first is no word.
    if (w.rfind("\xEF\xBB\xBF", 0) == 0) w.erase(0, 3);
    if (!w.empty()) ++words[w];
  }
  return words;
}

// F1 of the word multisets: 1 for two empty texts.
double WrittenF1(const std::string &AWant, const std::string &AGot) {
  const auto want = WrittenWords(AWant), got = WrittenWords(AGot);
  double common = 0, nWant = 0, nGot = 0;
  for (const auto &[w, n] : want) {
    nWant += n;
    if (auto it = got.find(w); it != got.end()) common += std::min(n, it->second);
  }
  for (const auto &[w, n] : got) nGot += n;
  if (nWant == 0 && nGot == 0) return 1;
  if (common == 0) return 0;
  const double p = common / nGot, r = common / nWant;
  return 2 * p * r / (p + r);
}

// Writes each file as RTF into ADir, named after the file with its format ("name.docx.rtf").
// Answers the names of the files written; a file the library does not load is left out (the
// corpus tests of its format name it).
std::vector<std::string> WriteCorpusRtf(const std::vector<fs::path> &AFiles, const fs::path &ADir) {
  std::vector<std::string> written;
  for (const fs::path &file : AFiles) {
    const std::string name = file.filename().string();
    const std::string message = test::ThrownMessage([&] {
      TQuorvel q;
      q.LoadFromFile(UTF8ToString(file.string()));
      q.SaveToFile(UTF8ToString((ADir / (name + ".rtf")).string()));
    });
    if (message == "no exception")
      written.push_back(name);
    else
      std::printf("not written: %s: %s\n", name.c_str(), message.c_str());
  }
  return written;
}

// LibreOffice's text of every written file of ADir/rtf into ADir/txt, in one batch; a file that
// stops LibreOffice stops the batch, so the files left go again, and when a round converts none
// the first of them is given up (answered).
std::vector<std::string> ConvertToText(const fs::path &ADir) {
  std::vector<std::string> givenUp;
  for (int round = 0; round < 20; ++round) {
    std::string todo;
    std::string first;
    size_t before = 0;
    for (const auto &e : fs::directory_iterator(ADir / "rtf")) {
      const std::string name = e.path().filename().string();
      if (fs::exists(ADir / "txt" / (e.path().stem().string() + ".txt"))) {
        ++before;
        continue;
      }
      if (std::find(givenUp.begin(), givenUp.end(), name) != givenUp.end()) continue;
      todo += " 'rtf/" + name + "'";
      if (first.empty() || name < first) first = name;
    }
    if (todo.empty()) break;
    const std::string cmd = "cd '" + ADir.string() + "' && timeout 900 soffice -env:UserInstallation=file://" +
                            ADir.string() +
                            "/profile --headless --norestore --convert-to 'txt:Text (encoded):UTF8' --outdir txt" +
                            todo + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) std::printf("LibreOffice ended with an error\n");
    size_t after = 0;
    if (fs::exists(ADir / "txt"))
      for ([[maybe_unused]] const auto &e : fs::directory_iterator(ADir / "txt")) ++after;
    if (after == before) givenUp.push_back(first);
  }
  return givenUp;
}

// LibreOffice's share of the written files of each format read with the original's words
// (F1 >= 0.98), measured when the test was made (DOC 13 of 27, DOCX 106 of 112, HTML 27 of 39,
// ODT 36 of 52, RTF 53 of 64); held by these floors. Most of what is below is lost on reading the
// original here (the text of Word 6 and 95 files, ODT list labels), which the corpus tests of each
// reader name.
struct TOracleFormat {
  const char *Folder;
  double Floor;
};

class RtfWriteOracles : public ::testing::TestWithParam<TOracleFormat> {};

TEST_P(RtfWriteOracles, LibreOfficeReadsTheWrittenFilesAsTheOriginals) {
  KDN_REQUIRE_CORPUS();
  if (!OracleToolHere("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  const auto original = test::TextsByName(test::DataFile("rtf-write/original-texts.txt"));
  ASSERT_GT(original.size(), 250u);
  const std::string format = GetParam().Folder;
  const fs::path dir = test::FreshTestFolder("quorvel-rtf-write-lo-" + format);
  fs::create_directories(dir / "rtf");
  const std::vector<std::string> written =
      WriteCorpusRtf(test::CorpusFiles(format, {".doc", ".docx", ".html", ".htm", ".odt", ".rtf"}), dir / "rtf");
  ASSERT_GT(written.size(), 10u);
  for (const std::string &name : ConvertToText(dir)) std::printf("LibreOffice stopped at %s\n", name.c_str());
  int good = 0, compared = 0;
  std::string below;
  for (const std::string &name : written) {
    auto it = original.find(name);
    if (it == original.end()) continue;
    ++compared;
    const fs::path txt = dir / "txt" / (name + ".txt");
    const std::string text = fs::exists(txt) ? test::ReadFileBytes(txt) : std::string();
    const double f1 = WrittenF1(it->second, text);
    if (f1 >= 0.98)
      ++good;
    else
      below += name + " (" + std::to_string(f1).substr(0, 5) + ") ";
  }
  fs::remove_all(dir);
  // The test's name holds the format after a slash: its folder lies in one of the test's own.
  if (dir.parent_path().filename().string().rfind("quorvel-rtf-write-lo-", 0) == 0) fs::remove_all(dir.parent_path());
  ASSERT_GT(compared, 0);
  const double share = static_cast<double>(good) / compared;
  std::printf(
      "LibreOffice: %d of %d written %s files read with the original's words (F1 >= 0.98): %.1f %%\nbelow: %s\n", good,
      compared, format.c_str(), share * 100, below.c_str());
  ::testing::Test::RecordProperty("libreoffice_share_permille", static_cast<int>(share * 1000));
  EXPECT_GE(share, GetParam().Floor) << below;
}

INSTANTIATE_TEST_SUITE_P(Corpus, RtfWriteOracles,
                         ::testing::Values(TOracleFormat{"doc", 0.48}, TOracleFormat{"docx", 0.94},
                                           TOracleFormat{"html", 0.69}, TOracleFormat{"odt", 0.69},
                                           TOracleFormat{"rtf", 0.82}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Folder); });

TEST(RtfWriteOraclesPeers, UnrtfAndPandocReadEveryWrittenFile) {
  KDN_REQUIRE_CORPUS();
  if (!OracleToolHere("unrtf") || !OracleToolHere("pandoc")) GTEST_SKIP() << "unrtf or pandoc is not installed";
  const fs::path dir = test::FreshTestFolder("quorvel-rtf-write-peers");
  const std::vector<std::string> written = WriteCorpusRtf(test::CorpusFiles("docx", {".docx"}), dir);
  ASSERT_GT(written.size(), 100u);
  // Four readers at a time; each names the files it refused.
  const std::string run = "cd '" + dir.string() + "' && ls *.rtf | xargs -P 4 -I{} sh -c ";
  const std::string unrtf =
      test::CommandOutput(run +
                          "'timeout 60 unrtf --text \"{}\" >/dev/null 2>\"{}.err\" && ! grep -qi error "
                          "\"{}.err\" || echo \"unrtf: {}\"'");
  const std::string pandoc = test::CommandOutput(
      run + "'timeout 120 pandoc -f rtf -t plain \"{}\" -o /dev/null 2>/dev/null || echo \"pandoc: {}\"'");
  fs::remove_all(dir);
  EXPECT_EQ(unrtf, "");
  EXPECT_EQ(pandoc, "");
}

}  // namespace
}  // namespace kdn

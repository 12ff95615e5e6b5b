// What outside readers made of the corpus documents as this library writes them in RTF, kept as
// test data by Tests/data/rtf-write/make-oracles.sh: LibreOffice's text of each written file beside
// its text of the original DOCX (the multiset of words, F1), and whether unrtf and pandoc read every
// written file without error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "TestSupport.h"

namespace kdn {
namespace {

std::map<std::string, int> Words(const std::string &AText) {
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
double F1(const std::string &AWant, const std::string &AGot) {
  const auto want = Words(AWant), got = Words(AGot);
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

// The share of written files whose LibreOffice text has F1 >= 0.98 against the original's was 107 of
// 111 (96.4 %) when the data were made, once a paragraph mark was no longer superscript (LibreOffice
// dropped such paragraphs' text); held by this floor. Below it: LibreOffice shows the last paragraph
// of a document at the first level of its list (two files), leaves a drop cap's frame out of its
// text, and shows a text box's text that it leaves out for the original.
constexpr double kLibreOfficeShare = 0.96;

TEST(RtfWriteOracles, LibreOfficeReadsTheWrittenFilesAsTheOriginals) {
  const auto original = test::TextsByName(test::DataFile("docx-text/libreoffice-texts.txt"));
  const auto written = test::TextsByName(test::DataFile("rtf-write/libreoffice-texts.txt"));
  ASSERT_GT(written.size(), 100u);
  int good = 0, compared = 0;
  std::string below;
  for (const auto &[name, text] : written) {
    auto it = original.find(name);
    if (it == original.end()) continue;
    ++compared;
    const double f1 = F1(it->second, text);
    if (f1 >= 0.98)
      ++good;
    else
      below += name + " (" + std::to_string(f1).substr(0, 5) + ") ";
  }
  const double share = static_cast<double>(good) / compared;
  std::printf("LibreOffice: %d of %d written files read with the original's words (F1 >= 0.98): %.1f %%\n", good,
              compared, share * 100);
  ::testing::Test::RecordProperty("libreoffice_share_permille", static_cast<int>(share * 1000));
  EXPECT_GE(share, kLibreOfficeShare) << below;
}

TEST(RtfWriteOracles, UnrtfAndPandocReadEveryWrittenFile) {
  std::istringstream lines(test::ReadFileBytes(test::DataFile("rtf-write/outside-readers.txt")));
  std::string line, failing;
  int files = 0;
  std::getline(lines, line);  // the heading
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    ++files;
    if (line.find("unrtf=ok") == std::string::npos || line.find("pandoc=ok") == std::string::npos)
      failing += line + "\n";
  }
  EXPECT_GT(files, 100);
  EXPECT_TRUE(failing.empty()) << failing;
}

}  // namespace
}  // namespace kdn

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

// Texts kept one per document: a form feed, the file name and a line end begin each.
std::map<std::string, std::string> TextsByName(const std::string &AData) {
  std::map<std::string, std::string> texts;
  const std::string all = test::ReadFileBytes(test::DataFile(AData));
  for (size_t at = all.find('\f'); at != std::string::npos;) {
    const size_t nameEnd = all.find('\n', at);
    if (nameEnd == std::string::npos) break;
    const size_t next = all.find('\f', nameEnd);
    texts[all.substr(at + 1, nameEnd - at - 1)] =
        all.substr(nameEnd + 1, next == std::string::npos ? std::string::npos : next - nameEnd - 1);
    at = next;
  }
  return texts;
}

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

// The share of written files whose LibreOffice text has F1 >= 0.98 against the original's was 105 of
// 111 (94.6 %) when the data were made; held by this floor. LibreOffice moves superscript text
// ahead of its paragraph in two of the files below the mark.
constexpr double kLibreOfficeShare = 0.94;

TEST(RtfWriteOracles, LibreOfficeReadsTheWrittenFilesAsTheOriginals) {
  const auto original = TextsByName("docx-text/libreoffice-texts.txt");
  const auto written = TextsByName("rtf-write/libreoffice-texts.txt");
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

// Written files pandoc does not finish reading within two minutes, with the reason.
const std::map<std::string, std::string> kPandocExcused = {
    {"pandoc-table_header_rowspan.docx", "vertically merged cells under a row of fewer cells"},
    {"poi-bib-chernigovka.netdo.ru_download_docs_17459.docx", "large tables of vertically merged cells"},
    {"poi-bug59058.docx", "large tables of vertically merged cells"}};

TEST(RtfWriteOracles, UnrtfAndPandocReadEveryWrittenFile) {
  std::istringstream lines(test::ReadFileBytes(test::DataFile("rtf-write/outside-readers.txt")));
  std::string line, failing;
  int files = 0;
  std::getline(lines, line);  // the heading
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    ++files;
    const std::string name = line.substr(0, line.find(' '));
    if (line.find("unrtf=ok") == std::string::npos ||
        (line.find("pandoc=ok") == std::string::npos && !kPandocExcused.count(name)))
      failing += line + "\n";
  }
  EXPECT_GT(files, 100);
  EXPECT_TRUE(failing.empty()) << failing;
}

}  // namespace
}  // namespace kdn

// Every corpus ODT loads (or gives a clear error, for the files listed), and the text this reader
// gives has the words of odt2txt's text of the same file, or of pandoc's where the two converters
// disagree. The outside texts are committed in Tests/data/odt with the script that makes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "TestSupport.h"
#include "TextWords.h"
#include "formats/KDNReadODT.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "model/KDNLogParas.h"
#include "rtl/Exception.h"
#include "rtl/Unicode.h"

using namespace kdn;
namespace fs = std::filesystem;

namespace {

// The share of loadable files whose words matched when this test was last tuned (51 of 52); it must
// not drop. The file that still differs, and why:
//   pandoc-imageIndex.odt  odt2txt also prints the index's title template (F1 0.95); pandoc leaves
//                          out the index, whose entry and title this reader keeps.
constexpr double kShareFloor = 0.98;
// Word-multiset F1 at or above which two texts count as equal.
constexpr double kF1 = 0.98;
// Files that may not load, each with the reason.
const std::set<std::string> kBroken = {};
constexpr double kSecondsPerFile = 20.0;

}  // namespace

TEST(ODTReadCorpus, LoadsAndWordsMatch) {
  KDN_REQUIRE_CORPUS();
  const auto odt2txt = kdn::test::TextsByName(kdn::test::DataFile("odt/odt2txt-texts.txt"));
  const auto pandoc = kdn::test::TextsByName(kdn::test::DataFile("odt/pandoc-texts.txt"));
  ASSERT_GE(odt2txt.size(), 50u);
  int total = 0, loaded = 0, matched = 0;
  std::string differing;
  for (const fs::path &file : kdn::test::CorpusFiles("odt", {".odt"})) {
    const std::string name = file.filename().string();
    SCOPED_TRACE(name);
    ++total;
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    auto start = std::chrono::steady_clock::now();
    try {
      TKDNReadODT reader(&doc);
      reader.LoadFromFile(UTF8ToString(file.string()));
    } catch (const Exception &e) {
      EXPECT_TRUE(kBroken.count(name)) << "not loaded: " << StringToUTF8(e.Message());
      continue;
    }
    EXPECT_FALSE(kBroken.count(name)) << "listed as broken but loads";
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), kSecondsPerFile);
    ++loaded;
    // The document's text save: list labels, paragraphs and cells one a line, line breaks.
    const std::string got = StringToUTF8(doc.GetFileText());
    auto first = odt2txt.find(name);
    auto second = pandoc.find(name);
    ASSERT_NE(first, odt2txt.end());
    ASSERT_NE(second, pandoc.end());
    const double f1 = kdn::test::WordF1(got, first->second), f2 = kdn::test::WordF1(got, second->second);
    if (std::getenv("QUORVEL_ODT_TEXT_DUMP"))
      std::printf("%s odt2txt %.3f pandoc %.3f\n---\n%s\n", name.c_str(), f1, f2, got.c_str());
    if (f1 >= kF1 || f2 >= kF1)
      ++matched;
    else
      differing += "  " + name + " (odt2txt " + std::to_string(f1) + ", pandoc " + std::to_string(f2) + ")\n";
  }
  ASSERT_GT(total, 0);
  const double share = loaded ? static_cast<double>(matched) / loaded : 0;
  std::printf("ODT corpus: %d files, %d loaded, words equal in %d (%.1f %%)\n%s", total, loaded, matched, share * 100,
              differing.c_str());
  ::testing::Test::RecordProperty("odt_text_share", std::to_string(share));
  EXPECT_GE(share, kShareFloor);
}

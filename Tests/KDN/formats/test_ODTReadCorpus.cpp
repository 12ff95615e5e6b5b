// Every corpus ODT loads (or gives a clear error, for the files listed), and the text this reader
// gives (the document's text save, with list labels) has the words of LibreOffice's text of the
// same file. LibreOffice's texts are committed in Tests/data/odt/libreoffice, made by
// scripts/oracles/odt_libreoffice.sh.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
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

// The share of loadable files whose words matched LibreOffice's when this test was last tuned
// (50 of 52, the notes standing at their marks, deleted text kept and frames' text in text boxes
// at their anchors); it must not drop. The files that still differ, and why:
//   pandoc-imageWithCaption.odt              the document is one empty paragraph with a frame;
//                                            LibreOffice's text of it is the frame's caption
//                                            (of another file whose frame stands alike after an
//                                            index, and of frames after text, it leaves frames
//                                            out, as this text does)
//   pandoc-referenceToChapter.odt            LibreOffice shows a chapter reference empty, here it
//                                            shows the text the file holds
constexpr double kShareFloor = 0.95;
// The share of loadable files whose words matched at least one outside converter (51 of 52); the
// file that differs: pandoc-imageWithCaption.odt, whose frame's caption all three print, while
// this text, like LibreOffice's of the other files, leaves the text of text boxes out.
constexpr double kAnyShareFloor = 0.98;
// Word-multiset F1 at or above which two texts count as equal.
constexpr double kF1 = 0.98;
// Files that may not load, each with the reason.
const std::set<std::string> kBroken = {};

struct TCorpusCount {
  int Total = 0;
  int Loaded = 0;
};

// Loads every corpus ODT; a file that does not load must be listed in kBroken (and a listed one
// must not load). Hands each loaded file and its text save (list labels, paragraphs and cells one
// a line, line breaks) to AEach.
TCorpusCount ForEachLoaded(const std::function<void(const fs::path &, const std::string &)> &AEach) {
  TCorpusCount count;
  for (const fs::path &file : kdn::test::CorpusFiles("odt", {".odt"})) {
    const std::string name = file.filename().string();
    SCOPED_TRACE(name);
    ++count.Total;
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    try {
      TKDNReadODT reader(&doc);
      reader.LoadFromFile(UTF8ToString(file.string()));
    } catch (const Exception &e) {
      EXPECT_TRUE(kBroken.count(name)) << "not loaded: " << StringToUTF8(e.Message());
      continue;
    }
    EXPECT_FALSE(kBroken.count(name)) << "listed as broken but loads";
    ++count.Loaded;
    AEach(file, StringToUTF8(doc.GetFileText()));
  }
  return count;
}

// LibreOffice's text of a corpus file, without the byte order mark it starts with; nothing when
// it was not made.
std::optional<std::string> LibreOfficeText(const fs::path &AFile) {
  const fs::path oracle = kdn::test::DataDir() / "odt" / "libreoffice" / "txt" / (AFile.stem().string() + ".txt");
  if (!fs::exists(oracle)) return std::nullopt;
  std::string text = kdn::test::ReadFileBytes(oracle);
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  return text;
}

}  // namespace

TEST(ODTReadCorpus, LoadsAndWordsMatchLibreOffice) {
  KDN_REQUIRE_CORPUS();
  int matched = 0;
  std::string differing;
  const TCorpusCount count = ForEachLoaded([&](const fs::path &file, const std::string &got) {
    const std::string name = file.filename().string();
    const std::optional<std::string> theirs = LibreOfficeText(file);
    ASSERT_TRUE(theirs) << "no LibreOffice text: re-make them with scripts/oracles/odt_libreoffice.sh";
    const double f1 = kdn::test::WordF1(got, *theirs);
    if (std::getenv("QUORVEL_ODT_TEXT_DUMP")) std::printf("%s %.3f\n---\n%s\n", name.c_str(), f1, got.c_str());
    if (f1 >= kF1)
      ++matched;
    else
      differing += "  " + name + " (F1 " + std::to_string(f1) + ")\n";
  });
  const int total = count.Total, loaded = count.Loaded;
  ASSERT_GT(total, 0);
  const double share = loaded ? static_cast<double>(matched) / loaded : 0;
  std::printf("ODT corpus: %d files, %d loaded, words equal to LibreOffice's in %d (%.1f %%)\n%s", total, loaded,
              matched, share * 100, differing.c_str());
  ::testing::Test::RecordProperty("odt_text_share", std::to_string(share));
  EXPECT_GE(share, kShareFloor) << differing;
}

// The words match at least one outside converter's text: odt2txt's, pandoc's or LibreOffice's
// (they disagree on notes, frames, indexes and list labels).
TEST(ODTReadCorpus, WordsMatchAnOutsideConverter) {
  KDN_REQUIRE_CORPUS();
  const auto odt2txt = kdn::test::TextsByName(kdn::test::DataFile("odt/odt2txt-texts.txt"));
  const auto pandoc = kdn::test::TextsByName(kdn::test::DataFile("odt/pandoc-texts.txt"));
  ASSERT_GE(odt2txt.size(), 50u);
  int matched = 0;
  std::string differing;
  const TCorpusCount count = ForEachLoaded([&](const fs::path &file, const std::string &got) {
    const std::string name = file.filename().string();
    auto first = odt2txt.find(name);
    auto second = pandoc.find(name);
    ASSERT_NE(first, odt2txt.end());
    ASSERT_NE(second, pandoc.end());
    const double f1 = kdn::test::WordF1(got, first->second), f2 = kdn::test::WordF1(got, second->second),
                 f3 = kdn::test::WordF1(got, LibreOfficeText(file).value_or(""));
    if (f1 >= kF1 || f2 >= kF1 || f3 >= kF1)
      ++matched;
    else
      differing += "  " + name + " (odt2txt " + std::to_string(f1) + ", pandoc " + std::to_string(f2) +
                   ", LibreOffice " + std::to_string(f3) + ")\n";
  });
  const int total = count.Total, loaded = count.Loaded;
  ASSERT_GT(total, 0);
  const double share = loaded ? static_cast<double>(matched) / loaded : 0;
  std::printf("ODT corpus: %d files, %d loaded, words equal in %d (%.1f %%)\n%s", total, loaded, matched, share * 100,
              differing.c_str());
  ::testing::Test::RecordProperty("odt_text_share", std::to_string(share));
  EXPECT_GE(share, kAnyShareFloor);
}

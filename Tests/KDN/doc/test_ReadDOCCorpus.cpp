// Every corpus DOC loads or gives a clear error (the refused files are listed with the reason),
// and the main text this reader gives has the words of antiword's text, or, where antiword refuses
// the file, the whole text has the words of catdoc's (which prints notes and comments too); the
// main text of LibreOffice's is the third opinion. The outside texts are committed in
// Tests/data/doc with the script that makes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "../formats/TextWords.h"
#include "TestSupport.h"
#include "doc/KDNReadDOC.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "model/KDNLogParas.h"
#include "rtl/Exception.h"
#include "rtl/Unicode.h"

using namespace kdn;
namespace fs = std::filesystem;

namespace {

// The share of files whose words matched when this test was last tuned; it must not drop.
// 27 of 30 when last tuned: all but the three refused files.
constexpr double kShareFloor = 0.89;
// The same among the files this reader reads (27 of 27): the Word 6 files are refused by design.
constexpr double kLoadedShareFloor = 0.99;
constexpr double kF1 = 0.98;
// The share of files whose whole text save (list labels, notes at their marks, headers and footers
// apart) has the words of LibreOffice's text: 27 of 30 when last tuned, all but the refused files
// (the text boxes of poi-Bug41898.doc, members of a group, stand at their places as text boxes,
// whose text LibreOffice's text leaves out, as the text save does).
constexpr double kSavedShareFloor = 0.89;
// Files refused with a message, and why.
const std::map<std::string, std::string> kRefused = {
    // Word 6 and Word 95 files: the format before Word 97, which this reader does not read.
    {"poi-Bug51944.doc", "File is not a MS Word file"},
    {"poi-Bug60936.doc", "File is not a MS Word file"},
    {"poi-Word6_sections2.doc", "File is not a MS Word file"},
};

// The texts of AFile below doc/; LibreOffice's begin with a byte-order mark, taken off.
std::map<std::string, std::string> References(const std::string &AFile) {
  std::map<std::string, std::string> texts = kdn::test::TextsByName(kdn::test::DataFile("doc/" + AFile));
  for (auto &[name, text] : texts)
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  return texts;
}

}  // namespace

TEST(ReadDOCCorpus, LoadsAndWordsMatch) {
  KDN_REQUIRE_CORPUS();
  const auto antiword = References("antiword-texts.txt");
  const auto catdoc = References("catdoc-texts.txt");
  const auto libreoffice = References("libreoffice-texts.txt");
  ASSERT_EQ(antiword.size() + catdoc.size(), 30u);
  int total = 0, matched = 0, saved = 0;
  std::string differing;
  for (const fs::path &file : kdn::test::CorpusFiles("doc", {".doc"})) {
    const std::string name = file.filename().string();
    SCOPED_TRACE(name);
    ++total;
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    std::string failure;
    size_t mainParas = 0;
    try {
      TKDNReadDOC reader(&doc);
      reader.LoadFromFile(UTF8ToString(file.string()));
      mainParas = static_cast<size_t>(reader.MainTextParas());
    } catch (const Exception &e) {
      failure = StringToUTF8(e.Message());
    }
    auto refused = kRefused.find(name);
    if (!failure.empty()) {
      EXPECT_TRUE(refused != kRefused.end()) << "not loaded: " << failure;
      if (refused != kRefused.end()) {
        EXPECT_EQ(failure, refused->second);
      }
      differing += "  " + name + " (refused: " + failure + ")\n";
      continue;
    }
    EXPECT_TRUE(refused == kRefused.end()) << "listed as refused but loads";
    auto first = antiword.find(name);
    auto second = catdoc.find(name);
    auto third = libreoffice.find(name);
    // The document's text save: the whole text, which catdoc gives, and the main text, which
    // antiword and LibreOffice give.
    const std::string whole = StringToUTF8(doc.GetFileText());
    if (third != libreoffice.end() && kdn::test::WordF1(whole, third->second) >= kF1) ++saved;
    while (static_cast<size_t>(doc.Paras()->Count()) > mainParas) doc.Paras()->Delete(doc.Paras()->Count() - 1);
    const std::string got = StringToUTF8(doc.GetFileText());
    ASSERT_TRUE(first != antiword.end() || second != catdoc.end());
    const double f1 =
        first != antiword.end() ? kdn::test::WordF1(got, first->second) : kdn::test::WordF1(whole, second->second);
    const double f3 = third == libreoffice.end() ? 0 : kdn::test::WordF1(got, third->second);
    if (std::getenv("QUORVEL_DOC_TEXT_DUMP"))
      std::printf("%s antiword/catdoc %.3f libreoffice %.3f\n---\n%s\n", name.c_str(), f1, f3, whole.c_str());
    if (f1 >= kF1 || f3 >= kF1)
      ++matched;
    else
      differing +=
          "  " + name + " (antiword or catdoc " + std::to_string(f1) + ", libreoffice " + std::to_string(f3) + ")\n";
  }
  ASSERT_GT(total, 0);
  const double share = static_cast<double>(matched) / total;
  const int loaded = total - static_cast<int>(kRefused.size());
  std::printf("DOC corpus: %d files, %d loaded, words equal in %d (%.1f %% of all, %.1f %% of those loaded)\n%s", total,
              loaded, matched, share * 100, 100.0 * matched / loaded, differing.c_str());
  ::testing::Test::RecordProperty("doc_text_share", std::to_string(share));
  ::testing::Test::RecordProperty("doc_text_share_loaded", std::to_string(static_cast<double>(matched) / loaded));
  std::printf("DOC corpus: the text save has LibreOffice's words in %d\n", saved);
  ::testing::Test::RecordProperty("doc_saved_text_share", std::to_string(static_cast<double>(saved) / total));
  EXPECT_GE(share, kShareFloor);
  EXPECT_GE(static_cast<double>(saved) / total, kSavedShareFloor);
  EXPECT_GE(static_cast<double>(matched) / loaded, kLoadedShareFloor);
}

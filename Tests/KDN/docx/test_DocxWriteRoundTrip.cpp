// Load, save and load again over the shared corpus: the document's file text, its paragraph and
// table counts, and model to model every run's formatting, fields, bookmarks, comments, notes,
// pictures and revisions survive the writer. Skips without the corpus.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "DocxReadText.h"
#include "DocxRoundTrip.h"
#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "model/KDNLogParas.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

using namespace kdn;
namespace fs = std::filesystem;

namespace {

struct TShape {
  std::string Text;
  int Items = 0;
  int Tables = 0;
};

TShape ShapeOf(TKDNLogDocEditor &ADoc) {
  TShape s;
  s.Text = StringToUTF8(ADoc.GetFileText());
  s.Items = ADoc.Paras()->Count();
  for (int i = 0; i < ADoc.Paras()->Count(); ++i) s.Tables += ADoc.Paras()->Items(i)->Type_() == alptTable;
  return s;
}

// Whether LibreOffice's text of the file (committed beside the tests) holds a word.
bool LibreOfficeHasText(const std::string &AFileName) {
  static const std::string all = test::ReadFileBytes(test::DataFile("docx-text/libreoffice-texts.txt"));
  const size_t at = all.find("\f" + AFileName + "\n");
  if (at == std::string::npos) return false;
  const size_t from = at + AFileName.size() + 2, to = all.find('\f', from);
  const std::string text = all.substr(from, to == std::string::npos ? std::string::npos : to - from);
  return text.find_first_not_of(" \t\r\n\v\xC2\xA0\xEF\xBB\xBF") != std::string::npos;
}

bool HasText(const std::string &AText) {
  return AText.find_first_not_of(" \t\r\n\v\f") != std::string::npos;
}

TEST(DocxWriteRoundTrip, CorpusKeepsTextAndStructure) {
  KDN_REQUIRE_CORPUS();
  std::vector<fs::path> files = test::CorpusFiles("docx", {".docx"});
  int loaded = 0, kept = 0;
  int withText = 0;
  std::string differing, empty;
  for (const fs::path &file : files) {
    SCOPED_TRACE(file.filename().string());
    TKDNErrorManager errors;
    TKDNLogDocEditor first(aldtMain, &errors, nullptr);
    try {
      TKDNReadDOCX(&first).LoadFromFile(UTF8ToString(file.string()));
    } catch (const Exception &) {
      continue;  // a file the reader refuses is the reader's matter
    }
    ++loaded;
    TShape before = ShapeOf(first);
    TMemoryStream pkg;
    TKDNWriteDOCX(&first).SaveToStream(&pkg);
    pkg.SetPosition(0);
    TKDNErrorManager errors2;
    TKDNLogDocEditor second(aldtMain, &errors2, nullptr);
    TKDNReadDOCX(&second).LoadFromStream(&pkg);
    TShape after = ShapeOf(second);
    // A file with text keeps it: an empty load saved and loaded empty again is not "kept".
    const bool hasText = LibreOfficeHasText(file.filename().string());
    withText += hasText;
    if (hasText && (!HasText(before.Text) || !HasText(after.Text))) empty += file.filename().string() + " ";
    if (before.Text == after.Text && before.Items == after.Items && before.Tables == after.Tables)
      ++kept;
    else
      differing += file.filename().string() + " ";
  }
  std::printf("round trip: %d of %d loaded files keep text and structure\n", kept, loaded);
  EXPECT_EQ(kept, loaded) << differing;
  EXPECT_TRUE(empty.empty()) << "text lost: " << empty;
  EXPECT_GT(withText, 100);  // the files LibreOffice finds text in
}

// Files whose second load is known to differ from the first, with the reason.
const std::map<std::string, std::string> &KnownDifferences() {
  // The paragraphs' XML is written as it was read, yet the first load gives these paragraphs
  // another line spacing than their style has, the second load their style's: a reader matter.
  const std::string styleSpacing = "first load does not give the paragraph its style's line spacing";
  static const std::map<std::string, std::string> known = {
      {"pandoc-0_level_headers.docx", styleSpacing},
      {"pandoc-image_vml.docx", styleSpacing},
      {"pandoc-lists_continuing.docx", styleSpacing},
  };
  return known;
}

TEST(DocxWriteRoundTrip, CorpusKeepsFormattingModelToModel) {
  KDN_REQUIRE_CORPUS();
  // For looking at the saved packages with other tools: QUORVEL_DOCX_SAVE_DUMP names a folder
  // that receives every saved file under its original name, and both descriptions of each file
  // that differs.
  const char *dump = std::getenv("QUORVEL_DOCX_SAVE_DUMP");
  int loaded = 0, kept = 0;
  std::string differing, unexpectedlyKept;
  for (const fs::path &file : test::CorpusFiles("docx", {".docx"})) {
    const std::string name = file.filename().string();
    SCOPED_TRACE(name);
    TKDNErrorManager errors;
    TKDNLogDocEditor first(aldtMain, &errors, nullptr);
    try {
      TKDNReadDOCX(&first).LoadFromFile(UTF8ToString(file.string()));
    } catch (const Exception &) {
      continue;
    }
    ++loaded;
    test::TDocSignature before;
    before.Document(first);
    TMemoryStream pkg;
    TKDNWriteDOCX(&first).SaveToStream(&pkg);
    if (dump) pkg.SaveToFile(UTF8ToString((fs::path(dump) / name).string()));
    pkg.SetPosition(0);
    TKDNErrorManager errors2;
    TKDNLogDocEditor second(aldtMain, &errors2, nullptr);
    TKDNReadDOCX(&second).LoadFromStream(&pkg);
    test::TDocSignature after;
    after.Document(second);
    std::string diff = test::FirstDifference(before.Lines, after.Lines);
    if (dump && !diff.empty())
      for (const auto &[suffix, sig] : {std::pair{".before.txt", &before}, std::pair{".after.txt", &after}})
        if (FILE *f = std::fopen((fs::path(dump) / (name + suffix)).c_str(), "wb")) {
          for (const std::string &line : sig->Lines) std::fprintf(f, "%s\n", line.c_str());
          std::fclose(f);
        }
    const bool known = KnownDifferences().count(name) > 0;
    if (diff.empty()) {
      ++kept;
      if (known) unexpectedlyKept += name + " ";
    } else if (!known) {
      differing += "  " + name + ": " + diff + "\n";
    }
  }
  std::printf("round trip: %d of %d loaded files keep every run's formatting\n", kept, loaded);
  EXPECT_TRUE(differing.empty()) << differing;
  // A mended difference leaves the list.
  EXPECT_TRUE(unexpectedlyKept.empty()) << unexpectedlyKept;
}

// Texts kept one per document: a form feed, the file name (with " same" when the text is that of
// the original) and a line end begin each.
std::map<std::string, std::string> TextsByName(const std::string &AData, std::map<std::string, bool> *ASame) {
  std::map<std::string, std::string> texts;
  for (auto &[marked, text] : test::TextsByName(test::DataFile(AData))) {
    std::string name = marked;
    const bool same = name.size() > 5 && name.compare(name.size() - 5, 5, " same") == 0;
    if (same) name.resize(name.size() - 5);
    if (ASame) (*ASame)[name] = same;
    texts[name] = std::move(text);
  }
  return texts;
}

// LibreOffice opened every saved corpus package; its text of the saved file equalled its text of
// the original for this share when the values were taken (they are kept as test data).
constexpr double kLibreOfficeSavedShare = 0.93;

TEST(DocxWriteRoundTrip, SavedFilesReadInLibreOfficeAsTheOriginalsAndAsThisReaderReadsThem) {
  KDN_REQUIRE_CORPUS();
  std::map<std::string, bool> same;
  const auto original = TextsByName("docx-text/libreoffice-texts.txt", nullptr);
  const auto saved = TextsByName("docx-write/libreoffice-saved-texts.txt", &same);
  int equalToOriginal = 0;
  for (const auto &[name, isSame] : same) equalToOriginal += isSame;
  const double savedShare = static_cast<double>(equalToOriginal) / static_cast<double>(same.size());
  std::printf("LibreOffice: %d of %zu saved files read as their originals (%.1f %%)\n", equalToOriginal, same.size(),
              savedShare * 100);
  EXPECT_GE(savedShare, kLibreOfficeSavedShare);
  // What this library saves now must still read, after loading it again, as LibreOffice read the
  // saved file: a writer change that loses text shows here.
  int compared = 0, matched = 0;
  std::string differing;
  for (const fs::path &file : test::CorpusFiles("docx", {".docx"})) {
    const std::string name = file.filename().string();
    auto found = same.find(name);
    if (found == same.end()) continue;
    TKDNErrorManager errors;
    TKDNLogDocEditor first(aldtMain, &errors, nullptr);
    try {
      TKDNReadDOCX(&first).LoadFromFile(UTF8ToString(file.string()));
    } catch (const Exception &) {
      continue;
    }
    TMemoryStream pkg;
    TKDNWriteDOCX(&first).SaveToStream(&pkg);
    pkg.SetPosition(0);
    TKDNErrorManager errors2;
    TKDNLogDocEditor second(aldtMain, &errors2, nullptr);
    TKDNReadDOCX(&second).LoadFromStream(&pkg);
    const std::string &want = found->second ? original.at(name) : saved.at(name);
    ++compared;
    if (test::NormaliseSpace(want) == test::NormaliseSpace(test::DocText(second.Paras())))
      ++matched;
    else
      differing += name + " ";
  }
  ASSERT_GT(compared, 100);
  const double share = static_cast<double>(matched) / compared;
  std::printf("saved and loaded again: text equal to LibreOffice's in %d of %d (%.1f %%)\n", matched, compared,
              share * 100);
  // The reader's own share over the originals.
  EXPECT_GE(share, 0.89) << differing;
}

}  // namespace

// Load, save and load again over the shared corpus: the document's file text, its paragraph and
// table counts, and model to model every run's formatting, fields, bookmarks, comments, notes,
// pictures and revisions survive the writer. Skips without the corpus. How LibreOffice reads what
// the writer saves today is tested in Tests/vcl/test_DocxWriteLibreOffice.cpp.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "DocxPackageCheck.h"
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
    EXPECT_EQ(test::DocxPackageFaults(pkg), "") << file.filename().string();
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
  static const std::map<std::string, std::string> known = {};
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
    EXPECT_EQ(test::DocxPackageFaults(pkg), "") << name;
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

}  // namespace

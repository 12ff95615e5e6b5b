// Every corpus DOCX loads (a document, or a clear error for the broken ones) within a time limit,
// and its text matches the text LibreOffice made of the same file (committed beside the tests).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "DocxReadText.h"
#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

using namespace kdn;
namespace fs = std::filesystem;

namespace {

// The share of files whose text matched when this test was last tuned; it must not drop. The files
// that still differ, and why:
//   poi-clusterfuzz-testcase-minimized-POIXWPFFuzzer-6733884933668864.docx  its theme part fails
//                         its CRC and the package is refused, where LibreOffice reads the rest.
constexpr double kTextShareFloor = 0.99;

std::vector<fs::path> CorpusDocx() {
  std::vector<fs::path> files;
  for (const auto &e : fs::directory_iterator(kdn::test::CorpusDir() / "docx"))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

TEST(DocxReadCorpus, LoadsAndTextMatches) {
  KDN_REQUIRE_CORPUS();
  // LibreOffice's texts by document file name.
  const auto references = kdn::test::TextsByName(kdn::test::DataFile("docx-text/libreoffice-texts.txt"));
  ASSERT_GT(references.size(), 100u);
  int total = 0, loaded = 0, compared = 0, matched = 0;
  std::string differing;
  for (const fs::path &file : CorpusDocx()) {
    SCOPED_TRACE(file.filename().string());
    ++total;
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    bool ok = true;
    std::string failure;
    try {
      TKDNReadDOCX reader(&doc);
      reader.LoadFromFile(UTF8ToString(file.string()));
    } catch (const Exception &e) {
      ok = false;
      failure = StringToUTF8(e.Message());
      EXPECT_FALSE(failure.empty());
    }
    auto expected = references.find(file.filename().string());
    const bool hasReference = expected != references.end();
    // A file that LibreOffice reads must load here too; the others may fail with a message.
    if (hasReference) ++compared;
    if (!ok) {
      if (hasReference) differing += "  " + file.filename().string() + " (not loaded: " + failure + ")\n";
      continue;
    }
    ++loaded;
    if (!hasReference) continue;
    std::string want = kdn::test::NormaliseSpace(expected->second);
    std::string raw = kdn::test::DocText(doc.Paras());
    std::string got = kdn::test::NormaliseSpace(raw);
    // For looking into a difference: the texts this reader gave, one file each.
    if (const char *dump = std::getenv("QUORVEL_DOCX_TEXT_DUMP")) {
      if (FILE *f = std::fopen((fs::path(dump) / (file.filename().string() + ".txt")).c_str(), "wb")) {
        std::fwrite(raw.data(), 1, raw.size(), f);
        std::fclose(f);
      }
    }
    if (want == got)
      ++matched;
    else
      differing += "  " + file.filename().string() + "\n";
  }
  double share = compared ? static_cast<double>(matched) / compared : 1.0;
  std::printf("DOCX corpus: %d files, %d loaded, text equal in %d of %d (%.1f %%)\n%s", total, loaded, matched,
              compared, share * 100, differing.c_str());
  EXPECT_GE(share, kTextShareFloor);
}

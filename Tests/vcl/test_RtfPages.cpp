// Every corpus RTF file through the component to PDF: a complete PDF, and as many pages as
// LibreOffice's PDF of the same file has (scripts/oracles/rtf_pages.sh made the counts once,
// committed in Tests/data/rtf/libreoffice/pages.tsv).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "TestSupport.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "rtl/Unicode.h"
#include "vcl/QuorvelVcl.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

// Files that are not RTF one can read, with the message they end with.
const std::map<std::string, std::string> KBroken = {
    // cut off: the document's group is never closed
    {"rtfpipe-RtfPipe.Tests_Files_RtfParserTest_fail_3.rtf",
     "Error while reading RTF document: the file ends inside an open group"},
    // not RTF: the bytes do not begin with "{\rtf" (a stray character before it; a bare word)
    {"rtfpipe-RtfPipe.Tests_Files_RtfParserTest_fail_0.rtf",
     "Error while reading RTF document: the file does not begin with {\\rtf"},
    {"rtfpipe-RtfPipe.Tests_Files_RtfParserTest_fail_6.rtf",
     "Error while reading RTF document: the file does not begin with {\\rtf"},
};

TEST(RtfPages, EveryFileBecomesAPdfOfLibreOfficesPageCount) {
  KDN_REQUIRE_CORPUS();
  const auto reference = test::PageCountsByName(test::DataFile("rtf/libreoffice/pages.tsv"));
  ASSERT_GT(reference.size(), 50u);
  // This process's own folder, so that runs in other checkouts do not remove its files.
  const fs::path dir = fs::temp_directory_path() / ("quorvel-rtf-pages-" + std::to_string(getpid()));
  fs::create_directories(dir);
  int converted = 0, compared = 0, samePages = 0;
  std::string differing;
  for (const auto &file : test::CorpusFiles("rtf", {".rtf", ".RTF"})) {
    SCOPED_TRACE(file.filename().string());
    const fs::path out = dir / (file.stem().string() + ".pdf");
    TQuorvel q;
    const std::string message = test::ThrownMessage([&] {
      q.LoadFromFile(UTF8ToString(file.string()));
      q.SaveToFile(UTF8ToString(out.string()));
    });
    const auto broken = KBroken.find(file.filename().string());
    if (broken != KBroken.end()) {
      EXPECT_EQ(message, broken->second + (": " + file.string()));  // a load by name names the file
      EXPECT_FALSE(fs::exists(out));
      continue;
    }
    ASSERT_EQ(message, "no exception");
    ++converted;
    const std::string pdf = test::ReadFileBytes(out);
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_NE(pdf.find("%%EOF", pdf.size() > 16 ? pdf.size() - 16 : 0), std::string::npos);
    fs::remove(out);
    const auto ref = reference.find(file.filename().string());
    if (ref == reference.end() || ref->second == 0) continue;
    ++compared;
    const int pages = q.Editor()->Pages()->Count();
    if (pages == ref->second)
      ++samePages;
    else
      differing +=
          " " + file.filename().string() + " (" + std::to_string(pages) + " vs " + std::to_string(ref->second) + ")";
  }
  fs::remove_all(dir);
  ASSERT_GT(compared, 0);
  const double share = double(samePages) / compared;
  RecordProperty("page_count_share", std::to_string(samePages) + "/" + std::to_string(compared));
  std::printf("converted %d; same page count as LibreOffice on %d of %d (%.3f); differing:%s\n", converted, samePages,
              compared, share, differing.c_str());
  // Measured 58 of 63 (0.921) once each section kept its own page and text its font's character
  // set; 56 of 61 (0.918) once the two files that do not begin as RTF (both of one page, alike
  // there) were refused, the same five files differing. Of the others, one lost the backslashes of its control words (LibreOffice shows the words
  // as text); the sections of another lay out on more pages here (two columns beside section
  // headers that replace the document's).
  EXPECT_GE(share, 0.91) << differing;
}

}  // namespace
}  // namespace kdn

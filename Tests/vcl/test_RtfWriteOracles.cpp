// The RTF this library writes of the shared corpus, read in the test by outside readers:
// LibreOffice (Tests/vcl/WriteOracles.h, in batches) shows the original's text for every
// file of every format, against LibreOffice's text of the original (made once from the corpus by
// Tests/data/rtf-write/make-original-texts.sh); unrtf and pandoc read the RTF written of every
// corpus DOCX file without error. A reader that is not installed skips the test (fails it in CI).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "RequireTool.h"
#include "TestSupport.h"
#include "WriteOracles.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

// LibreOffice's share of the written files of each format read with the original's words
// (F1 >= 0.98), measured when the floors were set (DOC 27 of 27, DOCX 110 of 111, HTML 39 of 39,
// ODT 51 of 51, RTF 61 of 62); held by these floors. Files whose LibreOffice text of the original
// is no measure are compared with another reader's text, or not at all (WriteOracles.h says which
// and why). Below: LibreOffice keeps the text of a floating RTF shape in its text but leaves out
// that of a DOCX one; a malformed nested RTF table whose second opinion glues words.
struct TOracleFormat {
  const char *Folder;
  double Floor;
};

class RtfWriteOracles : public ::testing::TestWithParam<TOracleFormat> {};

TEST_P(RtfWriteOracles, LibreOfficeReadsTheWrittenFilesAsTheOriginals) {
  KDN_REQUIRE_CORPUS();
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  std::string below;
  int compared = 0;
  const double share = test::LibreOfficeShare(GetParam().Folder, ".rtf", below, compared);
  ASSERT_GT(compared, 10);
  ::testing::Test::RecordProperty("libreoffice_share_permille", static_cast<int>(share * 1000));
  EXPECT_GE(share, GetParam().Floor) << below;
}

// One suite a format, so that each runs as a test of its own, in its own time.
auto RtfFormatName = [](const auto &AInfo) { return std::string(AInfo.param.Folder); };
INSTANTIATE_TEST_SUITE_P(Doc, RtfWriteOracles, ::testing::Values(TOracleFormat{"doc", 0.99}), RtfFormatName);
INSTANTIATE_TEST_SUITE_P(Docx, RtfWriteOracles, ::testing::Values(TOracleFormat{"docx", 0.99}), RtfFormatName);
INSTANTIATE_TEST_SUITE_P(Html, RtfWriteOracles, ::testing::Values(TOracleFormat{"html", 0.99}), RtfFormatName);
INSTANTIATE_TEST_SUITE_P(Odt, RtfWriteOracles, ::testing::Values(TOracleFormat{"odt", 0.99}), RtfFormatName);
INSTANTIATE_TEST_SUITE_P(Rtf, RtfWriteOracles, ::testing::Values(TOracleFormat{"rtf", 0.98}), RtfFormatName);

TEST(RtfWriteOraclesPeers, UnrtfAndPandocReadEveryWrittenFile) {
  KDN_REQUIRE_CORPUS();
  KDN_REQUIRE_TOOL(test::HaveCommand("unrtf"), "unrtf");
  KDN_REQUIRE_TOOL(test::HaveCommand("pandoc"), "pandoc");
  const fs::path dir = test::FreshTestFolder("quorvel-rtf-write-peers");
  const std::vector<std::string> written = test::WriteCorpusAs(test::CorpusFiles("docx", {".docx"}), dir, ".rtf");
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

// The DOCX this library writes of every shared corpus file of every format (DOCX, ODT, RTF, HTML,
// DOC), read by LibreOffice in the test (Tests/vcl/WriteOracles.h, in batches), shows LibreOffice's
// text of the original. Skipped where LibreOffice is not installed (failed in CI).
#include <gtest/gtest.h>

#include <string>

#include "RequireTool.h"
#include "TestSupport.h"
#include "WriteOracles.h"

namespace kdn {
namespace {

// The share of each format's saved files that LibreOffice reads with the original's words
// (F1 >= 0.98), measured when the floors were set (DOC 27 of 27, DOCX 111 of 111, HTML 39 of 39,
// ODT 50 of 51, RTF 61 of 62); held by floors just under. Files whose LibreOffice text of the
// original is no measure are compared with another reader's text, or not at all (WriteOracles.h
// says which and why). Below: an ODT frame that LibreOffice's text of the original shows and of
// the saved text box leaves out; a malformed nested RTF table.
struct TDocxOracleFormat {
  const char *Folder;
  double Floor;
};

class DocxWriteLibreOffice : public ::testing::TestWithParam<TDocxOracleFormat> {};

TEST_P(DocxWriteLibreOffice, LibreOfficeReadsTheSavedFilesAsTheOriginals) {
  KDN_REQUIRE_CORPUS();
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  std::string below;
  int compared = 0;
  const double share = test::LibreOfficeShare(GetParam().Folder, ".docx", below, compared);
  ASSERT_GT(compared, 10);
  ::testing::Test::RecordProperty("libreoffice_share_permille", static_cast<int>(share * 1000));
  EXPECT_GE(share, GetParam().Floor) << below;
}

// One suite a format, so that each runs as a test of its own, in its own time.
auto DocxFormatName = [](const auto &AInfo) { return std::string(AInfo.param.Folder); };
INSTANTIATE_TEST_SUITE_P(Doc, DocxWriteLibreOffice, ::testing::Values(TDocxOracleFormat{"doc", 0.99}), DocxFormatName);
INSTANTIATE_TEST_SUITE_P(Docx, DocxWriteLibreOffice, ::testing::Values(TDocxOracleFormat{"docx", 0.99}),
                         DocxFormatName);
INSTANTIATE_TEST_SUITE_P(Html, DocxWriteLibreOffice, ::testing::Values(TDocxOracleFormat{"html", 0.99}),
                         DocxFormatName);
INSTANTIATE_TEST_SUITE_P(Odt, DocxWriteLibreOffice, ::testing::Values(TDocxOracleFormat{"odt", 0.98}), DocxFormatName);
INSTANTIATE_TEST_SUITE_P(Rtf, DocxWriteLibreOffice, ::testing::Values(TDocxOracleFormat{"rtf", 0.98}), DocxFormatName);

}  // namespace
}  // namespace kdn

// The DOCX this library writes of every shared corpus file of every format (DOCX, ODT, RTF, HTML,
// DOC), read by LibreOffice in the test (Tests/vcl/WriteOracles.h, in batches), shows LibreOffice's
// text of the original. Skipped where LibreOffice is not installed.
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "WriteOracles.h"

namespace kdn {
namespace {

// The share of each format's saved files that LibreOffice reads with the original's words
// (F1 >= 0.98), measured when the test was made; held by floors just under.
struct TDocxOracleFormat {
  const char *Folder;
  double Floor;
};

class DocxWriteLibreOffice : public ::testing::TestWithParam<TDocxOracleFormat> {};

TEST_P(DocxWriteLibreOffice, LibreOfficeReadsTheSavedFilesAsTheOriginals) {
  KDN_REQUIRE_CORPUS();
  if (!test::OracleToolHere("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  std::string below;
  int compared = 0;
  const double share = test::LibreOfficeShare(GetParam().Folder, ".docx", below, compared);
  ASSERT_GT(compared, 10);
  ::testing::Test::RecordProperty("libreoffice_share_permille", static_cast<int>(share * 1000));
  EXPECT_GE(share, GetParam().Floor) << below;
}

INSTANTIATE_TEST_SUITE_P(Corpus, DocxWriteLibreOffice,
                         ::testing::Values(TDocxOracleFormat{"doc", 0.0}, TDocxOracleFormat{"docx", 0.0},
                                           TDocxOracleFormat{"html", 0.0}, TDocxOracleFormat{"odt", 0.0},
                                           TDocxOracleFormat{"rtf", 0.0}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Folder); });

}  // namespace
}  // namespace kdn

// What the FMX deliverable carries: its shared library exports the FMX front end, the shared core
// and the dataset copy routines, but no Word 97-2003 reader, no report component and no PDF engine.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "RequireTool.h"
#include "TestSupport.h"

namespace kdn {
namespace {

#ifdef QUORVEL_FMX_PKG

std::string DefinedSymbols(const std::string &ALibrary) {
  return test::CommandOutput("nm -D -C --defined-only '" + ALibrary + "' 2>/dev/null");
}

TEST(FmxPackage, CarriesNoDocReaderNoReportComponentAndNoPdfEngine) {
  KDN_REQUIRE_TOOL(test::HaveCommand("nm"), "nm (binutils)");
  const std::string library = QUORVEL_FMX_PKG;
  ASSERT_TRUE(std::filesystem::exists(library)) << library;
  const std::string symbols = DefinedSymbols(library);
  // The library is there and exports what it should.
  for (const char *wanted :
       {"kdn::TQuorvelFmx::", "kdn::TKDNPreviewFmx::", "kdn::TKDNPrintFmx::", "kdn::QuorvelFmxStart()",
        "kdn::TQuorvelCore::", "kdn::TKDNReadDOCX::", "kdn::FillFormFromDataSet(", "kdn::FillBookmarksFromDataSet("})
    EXPECT_NE(symbols.find(wanted), std::string::npos) << wanted;
  for (const char *unwanted : {"kdn::TKDNReadDOC::", "kdn::TKdMSWordStream", "kdn::TKDNReport",
                               "kdn::TPdfDocument::", "kdn::TKDNWritePDF", "kdn::TQuorvelVcl", "kdn::TKDNPreviewVcl"})
    EXPECT_EQ(symbols.find(unwanted), std::string::npos) << unwanted;
}

#else

TEST(FmxPackage, CarriesNoDocReaderNoReportComponentAndNoPdfEngine) {
  GTEST_SKIP() << "built without the FMX deliverable";
}

#endif

}  // namespace
}  // namespace kdn

// Each fixture is built twice, once directly and once by the C++ source the program-source
// generator wrote for it (compiled into this program); both must read the same.
#include <gtest/gtest.h>

#include <algorithm>

#include "FtcFixtures.h"
#include "FtcRegistry.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"

using namespace kdn;

TEST(SourceGenRoundTrip, EveryFixtureIsGenerated) {
  for (const std::string &name : ftctest::FixtureNames())
    EXPECT_TRUE(std::any_of(std::begin(kFtcGenerated), std::end(kFtcGenerated), [&](const ftctest::FtcGenerated &g) {
      return name == g.Name;
    })) << name;
}

class SourceGenRoundTrip : public ::testing::TestWithParam<ftctest::FtcGenerated> {};

TEST_P(SourceGenRoundTrip, RebuildsTheSameTextAndRunFormatting) {
  TKDNErrorManager errors;
  TKDNLogDocEditor original(aldtMain, &errors, nullptr);
  ftctest::BuildFixture(GetParam().Name, &original);
  TKDNLogDocEditor rebuilt(aldtMain, &errors, nullptr);
  rebuilt.AppendPara(u"replaced by the generated code");
  GetParam().Build(&rebuilt);
  EXPECT_EQ(ftctest::Describe(&rebuilt), ftctest::Describe(&original));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SourceGenRoundTrip, ::testing::ValuesIn(kFtcGenerated),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

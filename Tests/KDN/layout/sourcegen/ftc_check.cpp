// Each fixture, and each of a handful of corpus documents where the corpus is present, is built
// twice: once directly (or read from its file) and once by the C++ source the program-source
// generator wrote for it, compiled into this program; both must read the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "FtcFixtures.h"
#include "FtcRegistry.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

using namespace kdn;

namespace {

std::string FileName(const std::string &APath) {
  return APath.substr(APath.find_last_of('/') + 1);
}

// Corpus documents the generated source does not rebuild, with the reason. Each must still differ:
// one that starts to match leaves this list.
const std::map<std::string, std::string> KNotRebuilt = {
    {"poi-tika-3388.docx",
     "an embedded object's preview is a picture-filled shape of a VML shape type; the source writes "
     "shapes only as text boxes"},
};

}  // namespace

TEST(SourceGenRoundTrip, EveryFixtureIsGenerated) {
  for (const std::string &name : ftctest::FixtureNames())
    EXPECT_TRUE(std::any_of(std::begin(kFtcGenerated), std::end(kFtcGenerated), [&](const ftctest::FtcGenerated &g) {
      return name == g.Name;
    })) << name;
}

class SourceGenRoundTrip : public ::testing::TestWithParam<ftctest::FtcGenerated> {};

TEST_P(SourceGenRoundTrip, RebuildsTheSameTextAndRunFormatting) {
  const std::string name = GetParam().Name;
  TKDNErrorManager errors;
  TKDNLogDocEditor original(aldtMain, &errors, nullptr);
  if (ftctest::IsDocx(name)) {
    if (!FileExists(UTF8ToString(name))) GTEST_SKIP() << "no corpus: " << name;
    ASSERT_TRUE(ftctest::LoadDocx(name, &original)) << name;
  } else {
    ftctest::BuildFixture(name, &original);
  }
  TKDNLogDocEditor rebuilt(aldtMain, &errors, nullptr);
  rebuilt.AppendPara(u"replaced by the generated code");
  GetParam().Build(&rebuilt);
  if (auto known = KNotRebuilt.find(FileName(name)); known != KNotRebuilt.end()) {
    EXPECT_NE(ftctest::Describe(&rebuilt), ftctest::Describe(&original)) << "now rebuilt: " << known->second;
    return;
  }
  EXPECT_EQ(ftctest::Describe(&rebuilt), ftctest::Describe(&original));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SourceGenRoundTrip, ::testing::ValuesIn(kFtcGenerated), [](const auto &AInfo) {
  std::string id = FileName(AInfo.param.Name);
  if (ftctest::IsDocx(id)) id = "corpus_" + id.substr(0, id.size() - 5);
  for (char &c : id)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return id;
});

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "rtl/Exception.h"
#include "system/KDNLateLibrary.h"

using namespace kdn;

namespace {

// The message of the exception AStep raises; empty when it raises none.
template <class F>
std::string Raised(const F &AStep) {
  try {
    AStep();
  } catch (const Exception &e) {
    return e.what();
  }
  return {};
}

TEST(LateLibrary, AMissingLibraryRaisesAnErrorNamingIt) {
  TKDNLateLibrary library("Missing", {"libquorvel-no-such-library.so.9", "libquorvel-nor-this.so.1"});
  for (int attempt = 0; attempt < 2; ++attempt) {  // a second use tries again and fails the same way
    const std::string message = Raised([&] { library.Symbol("anything"); });
    EXPECT_NE(message.find("The Missing library could not be loaded"), std::string::npos) << message;
    EXPECT_NE(message.find("libquorvel-no-such-library.so.9"), std::string::npos) << message;
  }
}

TEST(LateLibrary, AMissingFunctionRaisesAnErrorNamingIt) {
  TKDNLateLibrary library("zlib", {"libz.so.1"});
  const std::string message = Raised([&] { library.Symbol("quorvelNoSuchFunction"); });
  EXPECT_NE(message.find("The zlib library has no function quorvelNoSuchFunction"), std::string::npos) << message;
}

// The first file name that loads is used, and the function found is the library's own.
TEST(LateLibrary, FindsTheFunctionInTheFirstFileThatLoads) {
  TKDNLateLibrary library("zlib", {"libquorvel-no-such-library.so.9", "libz.so.1"});
  decltype(&zlibVersion) version = nullptr;
  library.Find(version, "zlibVersion");
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version, &zlibVersion);
  EXPECT_STREQ(version(), zlibVersion());
}

}  // namespace

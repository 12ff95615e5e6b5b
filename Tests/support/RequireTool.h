#pragma once
// Tests that need an outside tool or service skip where it is missing, except in CI: there
// scripts/setup installs every such tool, so a missing one is a fault of the setup and fails the
// test, and a green CI means every suite ran.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace kdn::test {

// Whether a command of that name is on the path.
inline bool HaveCommand(const std::string &AName) {
  return std::system(("command -v '" + AName + "' >/dev/null 2>&1").c_str()) == 0;
}

// Whether this is a CI run (CI=true).
inline bool InCI() {
  const char *ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

}  // namespace kdn::test

// Skips the current test when what it needs (AWhat names it) is missing; under CI=true fails it.
#define KDN_REQUIRE_TOOL(AHave, AWhat)                                                         \
  do {                                                                                         \
    if (!(AHave)) {                                                                            \
      if (::kdn::test::InCI()) GTEST_FAIL() << AWhat << " missing: scripts/setup installs it"; \
      GTEST_SKIP() << AWhat << " missing";                                                     \
    }                                                                                          \
  } while (0)

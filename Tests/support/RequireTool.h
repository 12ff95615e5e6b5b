#pragma once
// Tests that need an outside tool or service skip where it is missing, except in CI: there
// scripts/setup installs every such tool, so a missing one is a fault of the setup and fails the
// test, and a green CI means every suite ran.
//
// A test names what it needs in one way: KDN_REQUIRE_TOOL(kdn::test::HaveCommand("soffice"),
// "LibreOffice"), or HavePythonModule("olefile") for a module of /usr/bin/python3. Every name so
// asked for stands in the tables below with the Debian package that brings it, and each of those
// packages is in scripts/setup's list: the test house.outside_tools (Tests/support/
// check_outside_tools.py) holds the three together, so a tool that a test starts using and the
// setup does not install fails CI on every machine, not only on a clean one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

namespace kdn::test {

// An outside command or Python module and the Debian package that brings it.
struct TOutsideTool {
  const char *Name;
  const char *Package;
};

inline constexpr TOutsideTool kOutsideCommands[] = {
    {"soffice", "libreoffice-writer-nogui"},
    {"pandoc", "pandoc"},
    {"unrtf", "unrtf"},
    {"tidy", "tidy"},
    {"chromium", "chromium"},
    {"pdftotext", "poppler-utils"},
    {"pdfinfo", "poppler-utils"},
    {"pdftoppm", "poppler-utils"},
    {"pdffonts", "poppler-utils"},
    {"pdfimages", "poppler-utils"},
    {"qpdf", "qpdf"},
    {"zbarimg", "zbar-tools"},
    {"unzip", "unzip"},
    {"nm", "binutils"},
    {"python3", "python3"},
    {"Xvfb", "xvfb"},
    {"xdotool", "xdotool"},
    {"sqlite3", "sqlite3"},
};

inline constexpr TOutsideTool kOutsidePythonModules[] = {
    {"docx", "python3-docx"},
    {"olefile", "python3-olefile"},
    {"html5lib", "python3-html5lib"},
    {"fontTools", "python3-fonttools"},
};

// Whether this is a CI run (CI=true).
inline bool InCI() {
  const char *ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

// Whether a shell command succeeds, asked once a process for each command. In CI a tool asked for
// and missing also fails the running test: a check that a test makes only where its tool is here
// (a file also given to an outside checker) is not left out quietly there.
inline bool ToolAnswers(const std::string &AProbe, const std::string &AName) {
  static std::mutex guard;
  static std::map<std::string, bool> known;
  bool have;
  {
    std::lock_guard<std::mutex> lock(guard);
    auto it = known.find(AProbe);
    if (it == known.end()) it = known.emplace(AProbe, std::system((AProbe + " >/dev/null 2>&1").c_str()) == 0).first;
    have = it->second;
  }
  if (!have && InCI()) ADD_FAILURE() << AName << " missing: scripts/setup installs it";
  return have;
}

// Whether a command of that name is on the path.
inline bool HaveCommand(const std::string &AName) {
  return ToolAnswers("command -v '" + AName + "'", AName);
}

// Whether /usr/bin/python3 (the interpreter the tests' scripts run with) imports that module.
inline bool HavePythonModule(const std::string &AName) {
  return ToolAnswers("/usr/bin/python3 -c 'import " + AName + "'", "the Python module " + AName);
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

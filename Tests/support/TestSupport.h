#pragma once
// Helpers shared by the test programs: where fixtures and the shared corpus are.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kdn::test {

// Tests/data of the source tree.
std::filesystem::path DataDir();
// A fixture below Tests/data.
std::filesystem::path DataFile(const std::string &name);
// The shared folder beside the source tree (or $QUORVEL_SHARED), there or not.
std::filesystem::path SharedDir();
// Whether a missing corpus fails the suites that hold its shares (a CI run) instead of skipping them.
bool CorpusGateRequired();
// The shared corpus folder (docx, odt, rtf, doc below it); empty when it is not there.
std::filesystem::path CorpusDir();
// The shared folder of large synthetic documents; empty when it is not there.
std::filesystem::path PerfDir();
// Every regular file below CorpusDir()/sub with one of the extensions (".docx"), sorted.
std::vector<std::filesystem::path> CorpusFiles(const std::string &sub, const std::vector<std::string> &extensions);
// A new empty folder for the running test in the temporary folder, named by APrefix, the process
// (ctest runs tests side by side) and the test; the caller removes it.
std::filesystem::path FreshTestFolder(const std::string &APrefix);
// The whole content of a file; throws std::runtime_error when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path &path);
// The texts a reference file keeps one per document, by document name: a form feed, the name and a
// line end begin each. Throws as ReadFileBytes does.
std::map<std::string, std::string> TextsByName(const std::filesystem::path &AFile);
// The page counts a reference list keeps, by document name: a line of the name, a tab and the
// count each, a line that begins with '#' being a comment. Empty when the file cannot be read.
std::map<std::string, int> PageCountsByName(const std::filesystem::path &AFile);
// The words of a UTF-8 text with blanks of every kind as separators: control characters, the
// space, the no-break and typographic spaces (U+00A0, U+2000-U+200B, U+202F, U+205F, U+3000), the
// line and paragraph separators and the byte-order mark. Converters write such blanks where the
// document has plain spaces, which makes no word.
std::multiset<std::string> BlankSeparatedWords(const std::string &AText);
// What a shell command prints on its standard output; empty when it cannot be started.
std::string CommandOutput(const std::string &ACommand);
// Runs f and answers the UTF-8 message of the Exception it raised, or "no exception".
std::string ThrownMessage(const std::function<void()> &f);

// The paragraphs of a text, white space collapsed, empty ones left out. With ABlankLineEnds a
// paragraph ends at an empty line and a single line break is a space (plain-text renderings);
// otherwise every line is a paragraph.
std::vector<std::string> TextParagraphs(const std::string &AText, bool ABlankLineEnds);

// A white pixel as PNG.
const std::vector<uint8_t> &WhitePixelPng();

// A Windows metafile of words: the placeable header (box 0, 0 to 100, 50 at 96 to the inch), the
// standard header and the records, each given as its function and parameters.
std::vector<uint8_t> WmfOf(const std::vector<std::vector<uint16_t>> &ARecords);
// The body of an enhanced metafile record given as its 32-bit values (stored little-endian).
std::vector<uint8_t> RecordBody(std::initializer_list<uint32_t> AValues);

}  // namespace kdn::test

// Skips the current test when the shared corpus is absent.
#define KDN_REQUIRE_CORPUS()                                                \
  do {                                                                      \
    if (::kdn::test::CorpusDir().empty()) GTEST_SKIP() << "no corpus here"; \
  } while (0)

// The same for the suites that hold the corpus's recorded shares, except in CI (CI=true): there
// they are the gate, and a run without the corpus would pass them unseen, so it fails.
#define KDN_REQUIRE_CORPUS_GATE()                                                               \
  do {                                                                                          \
    if (::kdn::test::CorpusDir().empty()) {                                                     \
      if (::kdn::test::CorpusGateRequired())                                                    \
        FAIL() << "no corpus at " << ::kdn::test::SharedDir() << "/corpus: the gate cannot run"; \
      GTEST_SKIP() << "no corpus here";                                                         \
    }                                                                                           \
  } while (0)

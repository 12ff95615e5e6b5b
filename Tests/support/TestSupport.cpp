/*
 * Finds the folders the tests read from, parses their reference files, reduces texts to comparable
 * words or paragraphs, runs shell commands and builds small binary inputs. The folder functions
 * build on one another: CorpusDir and PerfDir look below SharedDir, and CorpusFiles looks below
 * CorpusDir. An absent corpus or performance folder shows as an empty path rather than an error,
 * so that callers can skip.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "rtl/Exception.h"

namespace kdn::test {
namespace fs = std::filesystem;

// A variable that is unset and one set to nothing both give an empty path, which the callers take
// as the sign to use their default.
static fs::path FromEnv(const char *name) {
  const char *v = std::getenv(name);
  return v ? fs::path(v) : fs::path();
}

// The environment wins over the source folder compiled in. The path is not checked, so a wrong one
// shows only when a file is read.
fs::path DataDir() {
  fs::path p = FromEnv("QUORVEL_TEST_DATA");
  if (p.empty()) p = fs::path(QUORVEL_SOURCE_DIR) / "Tests" / "data";
  return p;
}

fs::path DataFile(const std::string &name) {
  return DataDir() / name;
}

fs::path SharedDir() {
  fs::path p = FromEnv("QUORVEL_SHARED");
  if (p.empty()) p = fs::path(QUORVEL_SOURCE_DIR) / ".." / "shared";
  return p;
}

// Only the exact value "true" counts; CI=1 does not.
bool CorpusGateRequired() {
  const char *ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

fs::path CorpusDir() {
  fs::path p = SharedDir() / "corpus";
  // With an error code is_directory does not throw, so a folder that cannot be examined counts as
  // absent.
  std::error_code ec;
  return fs::is_directory(p, ec) ? p : fs::path();
}

fs::path PerfDir() {
  fs::path p = SharedDir() / "perf";
  std::error_code ec;
  return fs::is_directory(p, ec) ? p : fs::path();
}

// An empty list of extensions takes every file. File extensions are lowered before the comparison,
// so those asked for must be lower case with their dot: ".docx" also finds A.DOCX.
std::vector<fs::path> CorpusFiles(const std::string &sub, const std::vector<std::string> &extensions) {
  std::vector<fs::path> out;
  fs::path root = CorpusDir();
  if (root.empty() || !fs::is_directory(root / sub)) return out;
  for (const auto &e : fs::recursive_directory_iterator(root / sub)) {
    if (!e.is_regular_file()) continue;
    std::string ext = e.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (extensions.empty() || std::find(extensions.begin(), extensions.end(), ext) != extensions.end())
      out.push_back(e.path());
  }
  // Directory iteration has no set order; sorting keeps runs and listings comparable.
  std::sort(out.begin(), out.end());
  return out;
}

// Must be called while a test runs, as current_test_info() is null outside one.
fs::path FreshTestFolder(const std::string &APrefix) {
  const fs::path dir = fs::temp_directory_path() / (APrefix + std::to_string(getpid()) + "-" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // An earlier process with the same number may have left the folder behind.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string ReadFileBytes(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Anything before the first form feed is ignored, and a name given twice keeps its last text. From
// "\fa.doc\nHi\n\fb.doc\nBye" come a.doc with "Hi\n" and b.doc with "Bye".
std::map<std::string, std::string> TextsByName(const fs::path &AFile) {
  std::map<std::string, std::string> texts;
  const std::string all = ReadFileBytes(AFile);
  for (size_t at = all.find('\f'); at != std::string::npos;) {
    const size_t nameEnd = all.find('\n', at);
    if (nameEnd == std::string::npos) break;
    const size_t next = all.find('\f', nameEnd);
    texts[all.substr(at + 1, nameEnd - at - 1)] =
        all.substr(nameEnd + 1, next == std::string::npos ? std::string::npos : next - nameEnd - 1);
    at = next;
  }
  return texts;
}

// The multiset keeps repeats, so a word that occurs twice in one text and once in another shows as
// a difference.
std::multiset<std::string> BlankSeparatedWords(const std::string &AText) {
  std::multiset<std::string> words;
  std::string word;
  auto flush = [&] {
    if (!word.empty()) words.insert(word);
    word.clear();
  };
  for (size_t i = 0; i < AText.size();) {
    // Answers 0 past the end, so a sequence cut short at the end of the text can be tested without
    // reading beyond it.
    const auto b = [&](size_t k) { return i + k < AText.size() ? static_cast<unsigned char>(AText[i + k]) : 0u; };
    size_t blank = 0;  // bytes of a blank at i
    // Blanks are matched on their UTF-8 bytes: E2 80 followed by 80 to 8B is U+2000 to U+200B, and
    // EF BB BF is the byte-order mark.
    if (b(0) <= 0x20)
      blank = 1;
    else if (b(0) == 0xC2 && b(1) == 0xA0)
      blank = 2;
    else if (b(0) == 0xE2 && b(1) == 0x80 && (b(2) <= 0x8B || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF))
      blank = 3;
    else if ((b(0) == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) || (b(0) == 0xE3 && b(1) == 0x80 && b(2) == 0x80) ||
             (b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF))
      blank = 3;
    if (blank) {
      flush();
      i += blank;
    } else {
      // Other characters are copied a byte at a time; their continuation bytes (80 to BF) cannot
      // be mistaken for the first byte of a blank.
      word.push_back(AText[i++]);
    }
  }
  flush();
  return words;
}

std::map<std::string, int> PageCountsByName(const fs::path &AFile) {
  std::map<std::string, int> pages;
  std::ifstream in(AFile);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name;
    int count = 0;
    // The name runs to the first tab and may hold spaces. A line without a tab or a number after
    // it is passed over.
    if (std::getline(fields, name, '\t') && fields >> count) pages[name] = count;
  }
  return pages;
}

// The exit status is dropped and standard error is not captured, so a failing command gives
// whatever it had printed by then.
std::string CommandOutput(const std::string &ACommand) {
  std::string out;
  if (FILE *p = popen(ACommand.c_str(), "r")) {
    char buf[65536];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// Only Exception is caught; a throw of an unrelated type passes on to the caller.
std::string ThrownMessage(const std::function<void()> &f) {
  try {
    f();
  } catch (const Exception &e) {
    return e.what();
  }
  return "no exception";
}

// The paragraphs of a text, white space collapsed, empty ones left out; a single line break inside
// a paragraph of the expected texts is a space.
std::vector<std::string> TextParagraphs(const std::string &AText, bool ABlankLineEnds) {
  // White space is only noted in a flag and written as one space before the next visible
  // character, so no paragraph starts or ends with one.
  std::vector<std::string> result;
  std::string cur;
  bool space = false;
  auto flush = [&] {
    if (!cur.empty()) result.push_back(cur);
    cur.clear();
    space = false;
  };
  for (size_t i = 0; i < AText.size(); ++i) {
    char c = AText[i];
    if (c == '\r') continue;
    if (c == '\n') {
      size_t j = i + 1;
      while (j < AText.size() && AText[j] == '\r') ++j;
      // With ABlankLineEnds, "a\nb\n\nc" gives "a b" and "c": the first break is followed by text
      // and becomes a space, the next by another break and ends the paragraph. Setting i to j
      // skips that second break.
      if (!ABlankLineEnds || j >= AText.size() || AText[j] == '\n') {
        flush();
        if (ABlankLineEnds) i = j;
      } else {
        space = true;
      }
      continue;
    }
    if (c == ' ' || c == '\t') {
      space = true;
      continue;
    }
    if (space && !cur.empty()) cur += ' ';
    space = false;
    cur += c;
  }
  flush();
  return result;
}

const std::vector<uint8_t> &WhitePixelPng() {
  // Built on the first call and kept until the program ends, so the reference stays valid.
  static const std::vector<uint8_t> png = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
      0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00,
      0x0C, 0x49, 0x44, 0x41, 0x54, 0x08, 0xD7, 0x63, 0xF8, 0xFF, 0xFF, 0x3F, 0x00, 0x05, 0xFE, 0x02, 0xFE, 0xDC,
      0xCC, 0x59, 0xE7, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  return png;
}

std::vector<uint8_t> WmfOf(const std::vector<std::vector<uint16_t>> &ARecords) {
  std::vector<uint16_t> w = {0xCDD7, 0x9AC6, 0, 0, 0, 100, 50, 96, 0, 0, 0};
  w.insert(w.end(), {1, 9, 0x0300, 0, 0, 2, 0, 0, 0});
  for (const std::vector<uint16_t> &r : ARecords) {
    // A record's size counts 16-bit words and includes the two that hold it, low half first: a
    // function with three parameters has size 6.
    const uint32_t size = uint32_t(r.size()) + 2;
    w.push_back(uint16_t(size));
    w.push_back(uint16_t(size >> 16));
    w.insert(w.end(), r.begin(), r.end());
  }
  // The closing record has the same layout: size 3 in two halves, then function 0.
  w.insert(w.end(), {3, 0, 0});
  std::vector<uint8_t> b;
  // Words are stored low byte first, so 0x0300 becomes 00 03.
  for (uint16_t v : w) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
  }
  return b;
}

// The record's type and size are not added; 0x01020304 becomes 04 03 02 01.
std::vector<uint8_t> RecordBody(std::initializer_list<uint32_t> AValues) {
  std::vector<uint8_t> b;
  for (uint32_t v : AValues)
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
  return b;
}

}  // namespace kdn::test

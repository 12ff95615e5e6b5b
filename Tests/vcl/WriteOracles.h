#pragma once
// How the write tests have LibreOffice read what this library wrote of the shared corpus: each
// corpus file saved in the format under test, LibreOffice's text of every written file made in the
// test (in one run, with a time limit), and the words compared with LibreOffice's text of the
// original (which does not change: made once from the corpus by
// Tests/data/rtf-write/make-original-texts.sh).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "RequireTool.h"
#include "TestSupport.h"
#include "rtl/Unicode.h"
#include "vcl/QuorvelVcl.h"

namespace kdn::test {

// F1 of the word multisets: 1 for two empty texts.
inline double WrittenF1(const std::multiset<std::string> &AWant, const std::multiset<std::string> &AGot) {
  if (AWant.empty() && AGot.empty()) return 1;
  std::vector<std::string> common;
  std::set_intersection(AWant.begin(), AWant.end(), AGot.begin(), AGot.end(), std::back_inserter(common));
  if (common.empty()) return 0;
  const double p = double(common.size()) / double(AGot.size()), r = double(common.size()) / double(AWant.size());
  return 2 * p * r / (p + r);
}

inline double WrittenF1(const std::string &AWant, const std::string &AGot) {
  return WrittenF1(BlankSeparatedWords(AWant), BlankSeparatedWords(AGot));
}

// Corpus files whose LibreOffice text of the original is no measure of their text, with why: the
// text another reader makes of the original is the comparison (Tests/data/rtf-write/
// second-opinion-texts.txt, made by make-second-opinions.sh beside it). The RTF files are those the
// RTF reader's corpus test names.
inline const std::map<std::string, std::string> &LibreOfficeMisreadsTheOriginal() {
  static const std::map<std::string, std::string> files = {
      {"libwebp-dev-template.html", "LibreOffice drops the text \"<%= @body %>\" that a browser shows"},
      {"pandoc-referenceToChapter.odt", "LibreOffice's text leaves out the chapter name a chapter field shows"},
      {"pandoc-table_simple.rtf", "its rows have four cells but define one; LibreOffice drops three"},
      {"pandoc-table_nested_malformed_itap.rtf", "LibreOffice reads no text from it"},
      {"rtfpipe-RtfPipe.Tests_Files_rtf2xml_ted_mixed_faces.rtf",
       "LibreOffice moves the letters of a Symbol-font run to private-use code points"},
  };
  return files;
}

// Corpus files that are no comparison, with why.
inline const std::map<std::string, std::string> &NoComparison() {
  static const std::map<std::string, std::string> files = {
      {"rtfpipe-RtfPipe.Tests_Files_RtfParserTest_fail_0.rtf",
       "a '/' before the document's group: LibreOffice opens it as plain text"},
      {"rtfpipe-RtfPipe.Tests_Files_RtfParserTest_fail_6.rtf",
       "one control word, no group: LibreOffice opens it as plain text"},
      {"poi-clusterfuzz-testcase-minimized-POIXWPFFuzzer-5569740188549120.docx",
       "its package is damaged: no outside reader (LibreOffice, pandoc, python-docx) reads it"},
      {"pandoc-referenceToListItem.odt",
       "LibreOffice's text shows its list reference's stored result \"1..\", its page the number \"1.\", which "
       "we read and save"},
  };
  return files;
}

// The words of a second reader's text: without the rules pandoc draws tables with.
inline std::multiset<std::string> SecondOpinionWords(const std::string &AText) {
  std::multiset<std::string> words = BlankSeparatedWords(AText);
  for (auto it = words.begin(); it != words.end();)
    it = it->find_first_not_of("-+|=:") == std::string::npos ? words.erase(it) : std::next(it);
  return words;
}

// Saves each file into ADir with the extension AExt after its own name ("name.docx.rtf"), the
// saved file's type following that extension. Answers the names of the corpus files saved; a file
// the library does not load is left out (the corpus tests of its format name it).
inline std::vector<std::string> WriteCorpusAs(const std::vector<std::filesystem::path> &AFiles,
                                              const std::filesystem::path &ADir, const std::string &AExt) {
  std::vector<std::string> written;
  for (const std::filesystem::path &file : AFiles) {
    const std::string name = file.filename().string();
    const std::string message = ThrownMessage([&] {
      TQuorvel q;
      q.LoadFromFile(UTF8ToString(file.string()));
      q.SaveToFile(UTF8ToString((ADir / (name + AExt)).string()));
    });
    if (message == "no exception")
      written.push_back(name);
    else
      std::printf("not written: %s: %s\n", name.c_str(), message.c_str());
  }
  return written;
}

// LibreOffice's text of every file of AIn, into AOut as the file's stem with ".txt", with the
// profile AProfile. LibreOffice takes seconds of processor time to start and little a file, so the
// files go in one run; a file that stops it stops the run, and the files left without a text go
// again, the first of them (where it stopped) given up when a run converts none. The time limit
// keeps the test inside ctest's. Answers those LibreOffice gave no text for.
inline std::vector<std::string> LibreOfficeTexts(const std::filesystem::path &AIn, const std::filesystem::path &AOut,
                                                 const std::filesystem::path &AProfile) {
  namespace fs = std::filesystem;
  fs::create_directories(AOut);
  std::vector<std::string> todo;
  for (const auto &e : fs::directory_iterator(AIn)) todo.push_back(e.path().filename().string());
  std::sort(todo.begin(), todo.end());
  auto textOf = [&](const std::string &AName) { return AOut / (fs::path(AName).stem().string() + ".txt"); };
  std::vector<std::string> givenUp;
  while (!todo.empty()) {
    std::string cmd = "cd '" + AIn.string() + "' && timeout -k 10 400 soffice -env:UserInstallation=file://" +
                      AProfile.string() + " --headless --norestore --convert-to 'txt:Text (encoded):UTF8' --outdir '" +
                      AOut.string() + "'";
    for (const std::string &name : todo) cmd += " '" + name + "'";
    if (std::system((cmd + " >/dev/null 2>&1").c_str()) != 0) std::printf("LibreOffice ended with an error\n");
    std::vector<std::string> left;
    for (const std::string &name : todo)
      if (!fs::exists(textOf(name))) left.push_back(name);
    if (left.size() == todo.size()) {
      givenUp.push_back(left.front());
      left.erase(left.begin());
    }
    todo = std::move(left);
  }
  return givenUp;
}

// The share of the files of AFormat's corpus folder that LibreOffice reads, saved with the
// extension AExt, with the words of LibreOffice's text of the original (F1 >= 0.98), among those
// whose original LibreOffice reads; the files below are listed in ABelow with their F1.
inline double LibreOfficeShare(const std::string &AFormat, const std::string &AExt, std::string &ABelow,
                               int &ACompared) {
  namespace fs = std::filesystem;
  const auto original = TextsByName(DataFile("rtf-write/original-texts.txt"));
  const auto second = TextsByName(DataFile("rtf-write/second-opinion-texts.txt"));
  const fs::path dir = FreshTestFolder("quorvel-write-lo-" + AExt.substr(1) + "-" + AFormat);
  fs::create_directories(dir / "out");
  const std::vector<std::string> written =
      WriteCorpusAs(CorpusFiles(AFormat, {".doc", ".docx", ".html", ".htm", ".odt", ".rtf"}), dir / "out", AExt);
  for (const std::string &name : LibreOfficeTexts(dir / "out", dir / "txt", dir / "profile"))
    std::printf("LibreOffice gave no text of %s\n", name.c_str());
  int good = 0;
  ACompared = 0;
  for (const std::string &name : written) {
    if (auto no = NoComparison().find(name); no != NoComparison().end()) {
      std::printf("not compared: %s: %s\n", name.c_str(), no->second.c_str());
      continue;
    }
    const bool misread = LibreOfficeMisreadsTheOriginal().count(name) > 0;
    auto it = original.find(name);
    if (!misread && it == original.end()) continue;
    ++ACompared;
    const fs::path txt = dir / "txt" / (name + ".txt");
    const std::string text = fs::exists(txt) ? ReadFileBytes(txt) : std::string();
    // A second opinion that is missing is an empty text: the file counts below.
    const auto opinion = second.find(name);
    const double f1 = misread ? WrittenF1(SecondOpinionWords(opinion != second.end() ? opinion->second : std::string()),
                                          BlankSeparatedWords(text))
                              : WrittenF1(it->second, text);
    if (f1 >= 0.98)
      ++good;
    else
      ABelow += name + " (" + std::to_string(f1).substr(0, 5) + ") ";
  }
  fs::remove_all(dir);
  // The test's name holds the format after a slash: its folder lies in one of the test's own.
  if (dir.parent_path().filename().string().rfind("quorvel-write-lo-", 0) == 0) fs::remove_all(dir.parent_path());
  const double share = ACompared ? static_cast<double>(good) / ACompared : 0;
  std::printf(
      "LibreOffice: %d of %d %s files saved as %s read with the original's words (F1 >= 0.98): %.1f %%\n"
      "below: %s\n",
      good, ACompared, AFormat.c_str(), AExt.c_str(), share * 100, ABelow.c_str());
  return share;
}

}  // namespace kdn::test

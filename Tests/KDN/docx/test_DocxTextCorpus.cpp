// The document's own text export (the text a ".txt" save writes) of every corpus DOCX against
// LibreOffice's text of the same file (committed beside the tests, made by
// scripts/oracles/docx_texts.sh): the words of the two, counted with repeats, agree with an F1 of
// at least 0.98 on nearly every file. List labels, note marks and line breaks are part of the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "rtl/Exception.h"
#include "rtl/Unicode.h"

using namespace kdn;
namespace fs = std::filesystem;

namespace {

// The share of loadable files at F1 >= 0.98 when last measured: 109 of 111 (0.982); it must not
// drop. The files below it, and why:
//   pandoc-inline_formatting.docx, poi-capitalized.docx  text in capitals or small capitals is
//                                 written as shown (upper case), LibreOffice writes it as stored.
constexpr double kShareFloor = 0.98;
constexpr double kGoodF1 = 0.98;

// The words of a text (runs between white space, the no-break space and the byte-order mark
// counting as white space), sorted so that two lists can be compared as multisets.
std::vector<std::string> Words(const std::string &AText) {
  std::vector<std::string> words;
  std::string word;
  auto flush = [&] {
    if (!word.empty()) words.push_back(word);
    word.clear();
  };
  for (size_t i = 0; i < AText.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(AText[i]);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
      flush();
    } else if (AText.compare(i, 2, "\xC2\xA0") == 0) {
      flush();
      ++i;
    } else if (AText.compare(i, 3, "\xEF\xBB\xBF") == 0) {
      flush();
      i += 2;
    } else {
      word += static_cast<char>(c);
    }
  }
  flush();
  std::sort(words.begin(), words.end());
  return words;
}

double WordF1(const std::string &AGot, const std::string &AWant) {
  const std::vector<std::string> got = Words(AGot), want = Words(AWant);
  if (got.empty() && want.empty()) return 1.0;
  std::vector<std::string> common;
  std::set_intersection(got.begin(), got.end(), want.begin(), want.end(), std::back_inserter(common));
  return 2.0 * static_cast<double>(common.size()) / static_cast<double>(got.size() + want.size());
}

}  // namespace

TEST(DocxTextCorpus, TextExportMatchesLibreOffice) {
  KDN_REQUIRE_CORPUS();
  const auto references = test::TextsByName(test::DataFile("docx-text/libreoffice-texts.txt"));
  ASSERT_GT(references.size(), 100u);
  int loadable = 0, good = 0;
  std::string below;
  for (const fs::path &file : test::CorpusFiles("docx", {".docx"})) {
    auto reference = references.find(file.filename().string());
    if (reference == references.end()) continue;  // LibreOffice made no text of it
    SCOPED_TRACE(file.filename().string());
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    try {
      TKDNReadDOCX(&doc).LoadFromFile(UTF8ToString(file.string()));
    } catch (const Exception &e) {
      // The packages broken on purpose are listed (with their reasons) by the package tests.
      below += "  " + file.filename().string() + " not loaded: " + e.what() + "\n";
      continue;
    }
    ++loadable;
    const std::string text = StringToUTF8(doc.GetFileText());
    // For looking into a difference: the texts exported, one file each.
    if (const char *dump = std::getenv("QUORVEL_DOCX_TEXT_DUMP")) {
      if (FILE *f = std::fopen((fs::path(dump) / (file.filename().string() + ".txt")).c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
      }
    }
    const double f1 = WordF1(text, reference->second);
    if (f1 >= kGoodF1)
      ++good;
    else
      below += "  " + file.filename().string() + " F1 " + std::to_string(f1) + "\n";
  }
  const double share = loadable ? static_cast<double>(good) / loadable : 0.0;
  RecordProperty("text_f1_share", std::to_string(share));
  std::printf("text export: F1 >= %.2f on %d of %d loadable files (%.1f %%)\n%s", kGoodF1, good, loadable, share * 100,
              below.c_str());
  EXPECT_GE(share, kShareFloor);
}

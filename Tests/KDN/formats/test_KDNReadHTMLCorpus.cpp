// Real pages and pages converted from the DOCX corpus: every one loads, and the document's text
// save (list labels, line breaks, tables cell by cell) has the words of a second reader's plain text
// (pandoc's without the pictures, made once by Tests/data/html-converted/make.sh) on nearly every page. The shares are
// recorded and held by floors just under them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "PaperHook.h"
#include "TestSupport.h"
#include "formats/KDNReadHTML.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNFramework.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "model/KDNLogParas.h"
#include "rtl/Exception.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

// Words: blank-separated pieces without the punctuation around them, lower-cased; pieces of
// punctuation alone (list marks, table rules) are no words.
std::map<kdn::String, int> Words(const String &AText) {
  std::map<kdn::String, int> words;
  kdn::String w;
  auto flush = [&] {
    size_t b = 0, e = w.size();
    // Bullets are list marks of either side, not words.
    auto isWordChar = [](Char c) {
      if (c == 0x2022 || c == 0x25E6 || c == 0x25AA || c == 0xB7) return false;
      return c > 127 || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z');
    };
    while (b < e && !isWordChar(w[b])) ++b;
    while (e > b && !isWordChar(w[e - 1])) --e;
    if (e > b) ++words[w.substr(b, e - b)];
    w.clear();
  };
  for (Char c : AText) {
    // The other reader writes raised and lowered digits as characters of their own ("m²"); this
    // document keeps them as digits formatted as superscript or subscript.
    if (c == 0xB9) c = u'1';
    if (c == 0xB2 || c == 0xB3) c = static_cast<Char>(u'2' + (c - 0xB2));
    if (c == 0x2070 || (c >= 0x2074 && c <= 0x2079)) c = static_cast<Char>(u'0' + (c - 0x2070));
    if (c >= 0x2080 && c <= 0x2089) c = static_cast<Char>(u'0' + (c - 0x2080));
    if (c <= u' ' || c == 0xA0 || c == 0x200B || c == 0x2028 || c == 0x2029 || c == 0xFEFF) {
      flush();
      continue;
    }
    if (c >= u'A' && c <= u'Z') c = static_cast<Char>(c + 32);
    w += c;
  }
  flush();
  return words;
}

// Raised text the other reader has no character for it writes as "^(text)".
String WithoutRaisedMarks(String AText) {
  for (size_t at; (at = AText.find(u"^(")) != String::npos;) {
    AText.erase(at, 2);
    const size_t close = AText.find(u')', at);
    if (close != String::npos) AText.erase(close, 1);
  }
  return AText;
}

double F1(const String &AGot, const String &AWant) {
  auto got = Words(AGot);
  auto want = Words(WithoutRaisedMarks(AWant));
  long nGot = 0, nWant = 0, common = 0;
  for (auto &[k, n] : got) nGot += n;
  for (auto &[k, n] : want) {
    nWant += n;
    auto it = got.find(k);
    if (it != got.end()) common += std::min(n, it->second);
  }
  if (nGot == 0 && nWant == 0) return 1;
  if (nGot == 0 || nWant == 0) return 0;
  double p = double(common) / nGot, r = double(common) / nWant;
  return p + r == 0 ? 0 : 2 * p * r / (p + r);
}

struct CorpusSet {
  const char *Name;
  fs::path Pages;
  fs::path Expected;
  double Floor;  // the share of pages at F1 >= 0.98 must not drop under it
};

class HtmlCorpus : public ::testing::Test {
 protected:
  void Run(const CorpusSet &ASet) {
    if (!fs::is_directory(ASet.Pages)) GTEST_SKIP() << "no pages at " << ASet.Pages;
    const test::TPaperHook paper;
    int pages = 0, good = 0;
    std::string misses;
    std::vector<fs::path> files;
    for (const auto &e : fs::directory_iterator(ASet.Pages)) {
      std::string n = e.path().filename().string();
      if (e.is_regular_file() &&
          (n.size() > 5 && (n.find(".html") != std::string::npos || n.find(".htm") != std::string::npos)))
        files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path &f : files) {
      TKDNErrorManager errors;
      TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
      TKDNReadHTML reader(&doc);
      // Every page loads: an exception fails the test.
      EXPECT_NO_THROW(reader.LoadFromFile(UTF8ToString(f.string()))) << f;
      fs::path want = ASet.Expected / (f.filename().string() + ".txt");
      if (!fs::exists(want)) want = ASet.Expected / (f.stem().string() + ".txt");
      if (!fs::exists(want)) continue;
      ++pages;
      // The product's own text save (list labels, line breaks, tables cell by cell).
      String text = doc.GetFileText();
      // QUORVEL_HTML_TEXT_DUMP names a folder that gets each page's text, to compare by hand.
      if (const char *dump = std::getenv("QUORVEL_HTML_TEXT_DUMP"))
        std::ofstream(fs::path(dump) / (std::string(ASet.Name) + "-" + f.filename().string() + ".txt"))
            << StringToUTF8(text);
      const double f1 = F1(text, UTF8ToString(test::ReadFileBytes(want)));
      if (f1 >= 0.98)
        ++good;
      else
        misses += " " + f.filename().string() + "=" + std::to_string(f1).substr(0, 5);
    }
    ASSERT_GT(pages, 0);
    const double share = double(good) / pages;
    RecordProperty(std::string(ASet.Name) + "_share", std::to_string(share));
    RecordProperty(std::string(ASet.Name) + "_pages", pages);
    std::printf("%s: %d of %d pages at F1 >= 0.98 (%.3f);%s\n", ASet.Name, good, pages, share, misses.c_str());
    EXPECT_GE(share, ASet.Floor) << misses;
  }

  static fs::path Converted() { return test::DataDir() / "html-converted"; }
};

// 38 of 40 when last tuned. The two that differ: the other reader leaves out the parameter tables
// of libxslt1-dev-libxslt-functions.html and libxslt1-dev-libxslt-xsltlocale.html (tables in
// tables), whose words this reader keeps.
TEST_F(HtmlCorpus, RealPages) {
  Run({"corpus", test::CorpusDir() / "html", Converted() / "expected" / "corpus", 0.94});
}

// 108 of 110 when last tuned. The two that differ: pandoc-metadata.html and
// pandoc-metadata_after_normal.html put the title, authors and abstract in the page's own header,
// which goes to the document's page header, not its text.
TEST_F(HtmlCorpus, PagesConvertedByPandoc) {
  Run({"pandoc", Converted() / "pandoc", Converted() / "expected" / "pandoc", 0.98});
}

// 112 of 112 when last tuned.
TEST_F(HtmlCorpus, PagesConvertedByTheOfficeSuite) {
  Run({"office", Converted() / "office", Converted() / "expected" / "office", 0.99});
}

}  // namespace
}  // namespace kdn

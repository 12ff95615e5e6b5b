// Real pages and pages converted from the DOCX corpus: every one loads, and its text matches a
// second reader's plain text (pandoc's, made once by Tests/data/html-converted/make.sh) on
// nearly every page. The shares are recorded and held by floors just under them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "formats/KDNReadHTML.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNFramework.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/Exception.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

// Words: blank-separated pieces without the punctuation around them, lower-cased; pieces of
// punctuation alone (list marks, table rules) are no words.
std::map<std::u16string, int> Words(const String &AText) {
  std::map<std::u16string, int> words;
  std::u16string w;
  auto flush = [&] {
    size_t b = 0, e = w.size();
    auto isWordChar = [](Char c) { return c > 127 || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z'); };
    while (b < e && !isWordChar(w[b])) ++b;
    while (e > b && !isWordChar(w[e - 1])) --e;
    if (e > b) ++words[w.substr(b, e - b)];
    w.clear();
  };
  for (Char c : AText) {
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

// The text of a paragraph list: runs of text, tabs and line breaks (which the document's file text
// leaves out), and the cells of tables.
void AppendText(TKDNLogParas *AList, String &AText) {
  for (int i = 0; i < AList->Count(); ++i) {
    if (AList->Items(i)->Type_() == alptTable) {
      TKDNTable *t = AList->GetTables(i);
      for (int r = 0; r < t->Count(); ++r)
        for (int c = 0; c < t->GetRows(r)->Count(); ++c) {
          AppendText(t->GetRows(r)->GetCells(c)->Paras(), AText);
          AText += u'\t';
        }
      continue;
    }
    TKDNLogPara *p = AList->GetParas(i);
    for (int k = 0; k < p->Count(); ++k) {
      TKDNCharRun *run = p->GetItems(k);
      switch (run->Type_()) {
        case acrtText:
        case acrtHyperlink:
          AText += run->GetText();
          break;
        case acrtTab:
          AText += u'\t';
          break;
        case acrtBreak:
          AText += u'\n';
          break;
        default:
          break;
      }
    }
    AText += u'\n';
  }
}

// The other reader writes the numbers of list items ("1.", "b)", "iv.") at the start of their
// lines; this document keeps them in its numbering, not in its text.
String WithoutListNumbers(const String &AText) {
  String out;
  size_t i = 0;
  while (i < AText.size()) {
    size_t end = AText.find(u'\n', i);
    if (end == String::npos) end = AText.size();
    size_t b = i;
    while (b < end && AText[b] == u' ') ++b;
    size_t m = b;
    while (m < end && m - b < 5 &&
           ((AText[m] >= u'0' && AText[m] <= u'9') || (AText[m] >= u'a' && AText[m] <= u'z') ||
            (AText[m] >= u'A' && AText[m] <= u'Z')))
      ++m;
    if (m > b && m < end && (AText[m] == u'.' || AText[m] == u')') && m + 1 < end && AText[m + 1] == u' ')
      b = m + 1;
    else
      b = i;
    out.append(AText, b, end - b);
    out += u'\n';
    i = end + 1;
  }
  return out;
}

double F1(const String &AGot, const String &AWant) {
  auto got = Words(AGot);
  auto want = Words(WithoutListNumbers(AWant));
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
  static bool NoPaper(double &AWidth, double &AHeight) {
    AWidth = AHeight = 0;
    return true;
  }

  void Run(const CorpusSet &ASet) {
    if (!fs::is_directory(ASet.Pages)) GTEST_SKIP() << "no pages at " << ASet.Pages;
    TKDNPrinterPaperSizeFunc old = KDNPrinterPaperSize;
    KDNPrinterPaperSize = NoPaper;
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
      // The marker of a picture that is not
      // beside the page is no text of the page.
      String text;
      AppendText(doc.Paras(), text);
      for (size_t at; (at = text.find(u" Missing Picture ")) != String::npos;) text.erase(at, 17);
      const double f1 = F1(text, UTF8ToString(test::ReadFileBytes(want)));
      if (f1 >= 0.98)
        ++good;
      else
        misses += " " + f.filename().string() + "=" + std::to_string(f1).substr(0, 5);
    }
    KDNPrinterPaperSize = old;
    ASSERT_GT(pages, 0);
    const double share = double(good) / pages;
    RecordProperty(std::string(ASet.Name) + "_share", std::to_string(share));
    RecordProperty(std::string(ASet.Name) + "_pages", pages);
    std::printf("%s: %d of %d pages at F1 >= 0.98 (%.3f);%s\n", ASet.Name, good, pages, share, misses.c_str());
    EXPECT_GE(share, ASet.Floor) << misses;
  }

  static fs::path Converted() { return test::DataDir() / "html-converted"; }
};

TEST_F(HtmlCorpus, RealPages) {
  Run({"corpus", test::CorpusDir() / "html", Converted() / "expected" / "corpus", 0.74});
}

TEST_F(HtmlCorpus, PagesConvertedByPandoc) {
  Run({"pandoc", Converted() / "pandoc", Converted() / "expected" / "pandoc", 0.89});
}

TEST_F(HtmlCorpus, PagesConvertedByTheOfficeSuite) {
  Run({"office", Converted() / "office", Converted() / "expected" / "office", 0.88});
}

}  // namespace
}  // namespace kdn

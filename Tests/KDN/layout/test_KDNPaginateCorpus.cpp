// Pagination of the shared DOCX corpus against a reference word processor: for each file its page
// count and the first three words of every page (Tests/data/layout/corpus_pages_reference.tsv,
// made once from the reference's PDF output). The raster device with the metric-compatible fonts
// measures. The shares of files whose page count, and whose first words of every page, equal the
// reference are printed and must not drop below the recorded floor. Loading needs the DOCX
// reader; until its header is visible here (kdn_docx linked into this program) the comparison skips.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNUtils.h"
#include "layout/KDNGDIWin.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "layout/KDNPaginateDoc.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNPhyRow.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

// The floor of the shares (files whose page count equals the reference's, files whose first words
// of every page do); raise them when the measured shares grow.
// Sections that start pages brought the page counts up. Cells sized by the table grid brought two
// files from twice the reference's length to nearer it (10 of 15, 48 of 53 pages) and lost
// poi-drawing, whose count had matched while its first words did not; sections that start as their
// type says won a count back and the first words of pandoc-lists_continuing. Capitals from styles,
// and headers that earlier sections give, won two more files' first words; the space around cell
// paragraphs brought poi-bug59058 to its 53 pages.
// Measured 95.5 % (106 of 111): with lines as high as the word processor's, a 53-page report
// comes out 3 pages short where lines too high had made its count agree by chance.
constexpr double kPageCountFloor = 0.95;
constexpr double kFirstWordsFloor = 0.80;  // measured 80.2 % (89 of 111)

struct Reference {
  int Pages = 0;
  std::vector<std::string> FirstWords;  // per page
};

std::map<std::string, Reference> ReadReference() {
  std::map<std::string, Reference> out;
  std::ifstream in(test::DataFile("layout/corpus_pages_reference.tsv"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cols;
    std::stringstream ss(line);
    std::string col;
    while (std::getline(ss, col, '\t')) cols.push_back(col);
    if (cols.size() < 2) continue;
    Reference ref;
    ref.Pages = std::stoi(cols[1]);
    for (size_t i = 2; i < cols.size(); ++i) ref.FirstWords.push_back(cols[i]);
    ref.FirstWords.resize(static_cast<size_t>(ref.Pages));
    out[cols[0]] = ref;
  }
  return out;
}

TEST(PaginateCorpus, ReferenceTableCoversTheCorpus) {
  const auto refs = ReadReference();
  ASSERT_GT(refs.size(), 100u);
  int opened = 0;
  for (const auto &[name, ref] : refs)
    if (ref.Pages > 0) ++opened;
  EXPECT_GT(opened, 100);
  KDN_REQUIRE_CORPUS();
  for (const auto &file : test::CorpusFiles("docx", {".docx"}))
    EXPECT_TRUE(refs.count(file.filename().string())) << file.filename();
}

// Words as the reference table keeps them: runs holding a letter or digit, outer punctuation off.
std::vector<std::string> Words(const std::string &AText) {
  std::vector<std::string> out;
  std::stringstream ss(AText);
  std::string w;
  static const std::regex outer(R"(^[^\w]+|[^\w]+$)");
  while (ss >> w) {
    w = std::regex_replace(w, outer, "");
    if (!w.empty()) out.push_back(w);
  }
  return out;
}

std::string FirstWords(TKDNLogDocEditor &ADoc, TKDNPhyPage *APage) {
  std::string text;
  // The header the page shows, by layout's own rule (title pages of sections, even pages).
  TKDNLogDocEditor *header = KDNPageHeaderFooter(&ADoc, APage->Index(), false);
  if (header) text += StringToUTF8(header->GetPlainText()) + " ";
  TKDNPhyRowsList *rows = APage->Rows();
  for (int r = 0; r < rows->Count(); ++r) {
    TKDNPhyRow *row = rows->Items(r);
    if (row->IsFirst())
      if (auto *p = dynamic_cast<TKDNLogPara *>(row->Para())) text += StringToUTF8(p->NumbText()) + " ";
    text += StringToUTF8(row->PlainText()) + " ";
    if (Words(text).size() >= 3) break;
  }
  auto words = Words(text);
  words.resize(std::min<size_t>(3, words.size()));
  std::string out;
  for (size_t i = 0; i < words.size(); ++i) out += (i ? " " : "") + words[i];
  return out;
}

TEST(PaginateCorpus, PageCountsAndFirstWordsAgainstTheReference) {
  KDN_REQUIRE_CORPUS();
  const auto refs = ReadReference();
  int files = 0, samePages = 0, sameWords = 0;
  for (const auto &file : test::CorpusFiles("docx", {".docx"})) {
    auto it = refs.find(file.filename().string());
    if (it == refs.end() || it->second.Pages == 0) continue;  // the reference could not open it
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    try {
      TKDNReadDOCX reader(&doc);
      reader.LoadFromFile(UTF8ToString(file.string()));
    } catch (const std::exception &) {
      continue;
    }
    ++files;
    TKDNGDIWin gdi;
    gdi.SetSize(10, 10);
    TKDNSEP *sep = doc.SEP();
    TKDNClientArea area;
    area.SetCY1(0);
    area.SetCY2(gdi.PtToPixYF(sep->GetPageHeight() - sep->GetMargTop() - sep->GetMargBottom()));
    TKDNPaginatorDoc pag(&doc, &gdi, &area);
    pag.Paginate(&doc, sep->GetClientWidth(), true);
    const int pages = doc.Pages()->Count();
    if (pages == it->second.Pages) ++samePages;
    bool words = pages == it->second.Pages;
    for (int p = 0; words && p < pages; ++p) {
      const std::string got = FirstWords(doc, doc.Pages()->Items(p));
      words = got == it->second.FirstWords[p];
      if (!words)
        std::printf("  %s: page %d begins \"%s\", reference \"%s\"\n", file.filename().string().c_str(), p + 1,
                    got.c_str(), it->second.FirstWords[p].c_str());
    }
    if (pages != it->second.Pages)
      std::printf("  %s: %d pages, reference %d\n", file.filename().string().c_str(), pages, it->second.Pages);
    if (words) ++sameWords;
  }
  ASSERT_GT(files, 0);
  const double pageShare = static_cast<double>(samePages) / files;
  const double wordShare = static_cast<double>(sameWords) / files;
  std::printf("corpus pagination: %d files, page count equal %.1f %%, first words of every page equal %.1f %%\n", files,
              100 * pageShare, 100 * wordShare);
  RecordProperty("page_count_share", std::to_string(pageShare));
  RecordProperty("first_words_share", std::to_string(wordShare));
  EXPECT_GE(pageShare, kPageCountFloor);
  EXPECT_GE(wordShare, kFirstWordsFloor);
}

// The first words of every page of a DOCX test fixture, laid out as the corpus files are.
std::vector<std::string> FixturePages(const std::string &AName) {
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TKDNReadDOCX reader(&doc);
  reader.LoadFromFile(UTF8ToString(test::DataFile("layout/" + AName).string()));
  TKDNGDIWin gdi;
  gdi.SetSize(10, 10);
  TKDNSEP *sep = doc.SEP();
  TKDNClientArea area;
  area.SetCY1(0);
  area.SetCY2(gdi.PtToPixYF(sep->GetPageHeight() - sep->GetMargTop() - sep->GetMargBottom()));
  TKDNPaginatorDoc pag(&doc, &gdi, &area);
  pag.Paginate(&doc, sep->GetClientWidth(), true);
  std::vector<std::string> out;
  for (int p = 0; p < doc.Pages()->Count(); ++p) out.push_back(FirstWords(doc, doc.Pages()->Items(p)));
  return out;
}

// Small fixtures and what the reference made of them (page count and first words of each page):
// three sections each starting a new page by the format's default (no start type written); a
// heading kept with the next paragraph that would end page 1 alone; 150
// one-line paragraphs at 12 pt single spacing (46 rows a page), and at 11 pt, 1.5 lines and 6 pt
// after (26 a page); a 100-row bordered table of one-line cells (45 rows a page, 44 below the opening line): row
// heights from the font's metrics and spacing decide where pages end.
TEST(PaginateCorpus, FixturesPaginateAsTheReferenceDoes) {
  const struct {
    const char *File;
    std::vector<std::string> Pages;
  } cases[] = {
      {"sections_new_page.docx", {"Alpha one Alpha", "Beta one", "Gamma one"}},
      {"lines_tnr12_single.docx",
       {"Line1 text Line2", "Line47 text Line48", "Line93 text Line94", "Line139 text Line140"}},
      {"lines_arial11_onehalf_after6.docx",
       {"Line1 text Line2", "Line27 text Line28", "Line53 text Line54", "Line79 text Line80", "Line105 text Line106",
        "Line131 text Line132"}},
      {"keep_with_next.docx", {"First page Filler1", "Kept heading Body"}},
      {"table_rows.docx", {"Before table Row1", "Row45 left right45", "Row90 left right90"}},
  };
  for (const auto &c : cases) EXPECT_EQ(FixturePages(c.File), c.Pages) << c.File;
}

}  // namespace
}  // namespace kdn

// Every page of the shared HTML corpus, loaded as the document core loads an HTML file and
// exported by the library's own PDF export, shows on its pages the words LibreOffice's PDF of the
// original shows (pdftotext of both, made in this run), on not many more pages than LibreOffice's.
// LibreOffice converts all pages in one run, with its profile in the build tree. The share of
// pages whose words agree is recorded and held by a floor just under it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "RequireTool.h"
#include "TestSupport.h"
#include "component/KDNFormatRoutes.h"
#include "component/QuorvelCore.h"
#include "component_pdf/KDNExportPDF.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

// Word F1 at or above which a page shows LibreOffice's words.
constexpr double kPdfF1 = 0.95;
// No page has more than this many times LibreOffice's pages.
constexpr double kMostPagesRatio = 1.5;
// Measured when this test was last tuned: 36 of the 37 pages compared (0.973); a floor just under
// it. The one below, xtrans-dev-xtrans.html.db, has lines longer than a row without a blank, which
// LibreOffice breaks after punctuation and this layout where the row ends.
constexpr double kPdfShareFloor = 0.97;

// Pages whose LibreOffice PDF is no measure of their words and pages, with why: they are loaded
// and exported, but not compared.
const std::map<std::string, std::string> &LibreOfficeIsNoMeasure() {
  static const std::map<std::string, std::string> pages = {
      {"ccache-changelog.html",
       "LibreOffice's PDF shows only the page's table of contents (2300 of the 16000 words its own text export has)"},
      {"libffi8-Using-libffi.html",
       "LibreOffice's PDF leaves out the navigation line (a div of class header) that a browser and its own text "
       "export show, a third of the page's words"},
      {"libwebp-dev-template.html", "LibreOffice drops the text \"<%= @body %>\" that a browser shows"},
  };
  return pages;
}

// A list item's label is no word: the two PDFs draw bullets with characters of their own.
bool IsListLabel(const std::string &AWord) {
  static const std::set<std::string> labels = {"\u2022", "\u25CF", "\u25E6", "\u25CB", "\u25AA", "\u25A0", "\u00B7"};
  return labels.count(AWord) > 0;
}

std::multiset<std::string> PdfWords(const std::string &AText) {
  std::multiset<std::string> words = test::BlankSeparatedWords(AText);
  for (auto it = words.begin(); it != words.end();) it = IsListLabel(*it) ? words.erase(it) : std::next(it);
  return words;
}

double PdfWordF1(const std::string &AWant, const std::string &AGot) {
  const std::multiset<std::string> want = PdfWords(AWant), got = PdfWords(AGot);
  if (want.empty() && got.empty()) return 1;
  std::vector<std::string> common;
  std::set_intersection(want.begin(), want.end(), got.begin(), got.end(), std::back_inserter(common));
  if (common.empty()) return 0;
  const double p = double(common.size()) / double(got.size()), r = double(common.size()) / double(want.size());
  return 2 * p * r / (p + r);
}

std::string Quoted(const fs::path &APath) {
  return "'" + APath.string() + "'";
}

// pdftotext's text of a PDF; its pages end in form feeds.
std::string PdfToText(const fs::path &APdf) {
  return test::CommandOutput("pdftotext -enc UTF-8 " + Quoted(APdf) + " - 2>/dev/null");
}

int PageCount(const std::string &AText) {
  return static_cast<int>(std::count(AText.begin(), AText.end(), '\f'));
}

TEST(HtmlPdfCorpus, PagesShowLibreOfficesWordsOnAsManyPages) {
  KDN_REQUIRE_CORPUS();
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "pdftotext");
  const std::vector<fs::path> files = test::CorpusFiles("html", {".html", ".htm", ".db"});
  ASSERT_GE(files.size(), 30u);
  const fs::path root = test::FreshTestFolder("quorvel-html-pdf-");
  fs::create_directories(root / "ours");
  // One LibreOffice run for every page, from a list of the names.
  const fs::path list = root / "pages.txt";
  {
    std::ofstream out(list);
    for (const fs::path &f : files) out << f.string() << '\n';
  }
  const fs::path profile = fs::read_symlink("/proc/self/exe").parent_path() / "lo-profile-html-pdf";
  test::CommandOutput("xargs -d '\\n' -a " + Quoted(list) +
                      " timeout -k 10 1200 soffice -env:UserInstallation=file://" + profile.string() +
                      " --headless --norestore --convert-to pdf --outdir " + Quoted(root / "lo") + " >/dev/null 2>&1");
  KDNStartFormats();
  int compared = 0, good = 0;
  std::string below, tooLong;
  for (const fs::path &f : files) {
    const std::string name = f.filename().string();
    const fs::path lo = root / "lo" / (f.stem().string() + ".pdf");
    ASSERT_TRUE(fs::exists(lo)) << "LibreOffice made no PDF of " << name;
    const fs::path ours = root / "ours" / (name + ".pdf");
    const std::string message = test::ThrownMessage([&] {
      TQuorvelCore core;
      TFileStream in(UTF8ToString(f.string()), fmOpenRead | fmShareDenyNone);
      core.LoadFromStream(&in, aftHTML);
      KDNExportPDFToFile(core.Editor(), UTF8ToString(ours.string()), TKDNPdfExportOptions());
    });
    ASSERT_EQ(message, "no exception") << name;
    const std::string want = PdfToText(lo), got = PdfToText(ours);
    const int wantPages = PageCount(want), gotPages = PageCount(got);
    const double f1 = PdfWordF1(want, got);
    std::printf("%-40s F1 %.3f pages %d (LibreOffice %d)\n", name.c_str(), f1, gotPages, wantPages);
    if (auto no = LibreOfficeIsNoMeasure().find(name); no != LibreOfficeIsNoMeasure().end()) {
      std::printf("  not compared: %s\n", no->second.c_str());
      continue;
    }
    if (gotPages > kMostPagesRatio * std::max(1, wantPages))
      tooLong += " " + name + " (" + std::to_string(gotPages) + " of " + std::to_string(wantPages) + ")";
    ++compared;
    if (f1 >= kPdfF1)
      ++good;
    else
      below += " " + name + "=" + std::to_string(f1).substr(0, 5);
  }
  fs::remove_all(root);
  ASSERT_GT(compared, 0);
  const double share = double(good) / compared;
  RecordProperty("pdf_share", std::to_string(share));
  std::printf("%d of %d pages at PDF word F1 >= %.2f (%.3f); below:%s\n", good, compared, kPdfF1, share, below.c_str());
  EXPECT_GE(share, kPdfShareFloor) << below;
  EXPECT_TRUE(tooLong.empty()) << "more than " << kMostPagesRatio << " times LibreOffice's pages:" << tooLong;
}

}  // namespace
}  // namespace kdn

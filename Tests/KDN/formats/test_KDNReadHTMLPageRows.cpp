// A page read from HTML and exported as PDF sets its rows as LibreOffice's PDF of the same page
// does (pdftotext -bbox of both, made in this run): tab-led lines of a pre block stay inside the
// column, and a list's bullets stand left of their items' text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RequireTool.h"
#include "TestSupport.h"
#include "component/KDNFormatRoutes.h"
#include "component/QuorvelCore.h"
#include "component_pdf/KDNExportPDF.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocProps.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace html_page_rows {
namespace {

namespace fs = std::filesystem;

// Prose, a pre block of lines led by tabs longer than a row, a bulleted list without padding
// (its text starts at the list's margin, as a page's style sheet often asks), and numbered items
// of long text whose number, from 100 on, is wider than the room before the text.
constexpr const char *kPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Rows</title>
<style>ul { margin: 0px 4px 16px 16px; padding: 0px; }</style>
</head><body>
<p>Words of a paragraph set in the default size of a page: a row holds as many of them as the office suite's row holds, since the page has its margins and its text its size.</p>
<p>Another paragraph follows the first one so that the rows of both can be compared one by one with the other reading of the same page, word by word and row by row.</p>
<pre>
plain line
	tabbed line with words enough to reach the end of the row of this column here and on
		twice tabbed line with words enough to reach the end of the row of the column here
</pre>
<ul>
<li>Redistributions of source code must retain the notice.</li>
<li>The origin of this software must not be misrepresented.</li>
</ul>
<ol start="99">
<li>An item whose number is narrower than the room before its text, and whose text runs on over more than one row of the column.</li>
<li>An item whose number is wider than the room before its text, so that its first row starts further right, and whose text runs on over more rows.</li>
</ol>
</body></html>
)";

struct TWord {
  double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  std::string Text;
};

struct TPage {
  double Width = 0;
  std::vector<TWord> Words;  // in pdftotext's reading order
};

std::string Quoted(const fs::path &APath) {
  return "'" + APath.string() + "'";
}

// The first page's words with their boxes, as pdftotext reads them.
TPage FirstPage(const fs::path &APdf) {
  const std::string xml = test::CommandOutput("pdftotext -f 1 -l 1 -bbox " + Quoted(APdf) + " - 2>/dev/null");
  TPage page;
  if (const size_t at = xml.find("<page width=\""); at != std::string::npos)
    page.Width = std::stod(xml.substr(at + 13));
  for (size_t at = xml.find("<word "); at != std::string::npos; at = xml.find("<word ", at + 1)) {
    TWord w;
    char text[256] = {};
    if (std::sscanf(xml.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">%255[^<]", &w.X0,
                    &w.Y0, &w.X1, &w.Y1, text) == 5) {
      w.Text = text;
      page.Words.push_back(w);
    }
  }
  return page;
}

// The page's rows of words from the top, each read from the left: words whose middles lie within
// half a word's height of each other stand on one row.
std::vector<std::vector<TWord>> Rows(const TPage &APage) {
  std::vector<TWord> words = APage.Words;
  std::stable_sort(words.begin(), words.end(),
                   [](const TWord &A, const TWord &B) { return A.Y0 + A.Y1 < B.Y0 + B.Y1; });
  std::vector<std::vector<TWord>> rows;
  for (const TWord &w : words) {
    const double mid = (w.Y0 + w.Y1) / 2;
    if (rows.empty() || std::abs(mid - (rows.back()[0].Y0 + rows.back()[0].Y1) / 2) > (w.Y1 - w.Y0) / 2)
      rows.emplace_back();
    rows.back().push_back(w);
  }
  for (auto &row : rows)
    std::stable_sort(row.begin(), row.end(), [](const TWord &A, const TWord &B) { return A.X0 < B.X0; });
  return rows;
}

std::string Text(const std::vector<TWord> &ARow) {
  std::string s;
  for (const TWord &w : ARow) s += (s.empty() ? "" : " ") + w.Text;
  return s;
}

bool IsBullet(const std::string &AWord) {
  return AWord == "\u2022" || AWord == "\u25CF";
}

TEST(HtmlPageRows, TabLedLinesAndBulletsAsLibreOfficeSetsThem) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "pdftotext");
  const fs::path root = test::FreshTestFolder("quorvel-html-rows-");
  const fs::path html = root / "rows.html";
  std::ofstream(html) << kPage;
  // The word processor's reading of the page (not the web view's, which leaves the first block
  // out of a page this short).
  const fs::path profile = fs::read_symlink("/proc/self/exe").parent_path() / "lo-profile-html-rows";
  test::CommandOutput("timeout -k 10 300 soffice -env:UserInstallation=file://" + profile.string() +
                      " --headless --norestore --infilter='HTML (StarWriter)' --convert-to pdf --outdir " +
                      Quoted(root / "lo") + " " + Quoted(html) + " >/dev/null 2>&1");
  const fs::path ours = root / "ours.pdf";
  KDNStartFormats();
  double right = 0;  // the column's right end, in points from the page's left edge
  {
    TQuorvelCore core;
    TFileStream in(UTF8ToString(html.string()), fmOpenRead | fmShareDenyNone);
    core.LoadFromStream(&in, aftHTML);
    KDNExportPDFToFile(core.Editor(), UTF8ToString(ours.string()), TKDNPdfExportOptions());
    right = core.Editor()->SEP()->GetPageWidth() - core.Editor()->SEP()->GetMargRight();
  }
  const TPage lo = FirstPage(root / "lo" / "rows.pdf"), got = FirstPage(ours);
  fs::remove_all(root);
  ASSERT_FALSE(lo.Words.empty()) << "LibreOffice made no PDF";
  ASSERT_FALSE(got.Words.empty());
  const std::vector<std::vector<TWord>> loRows = Rows(lo), gotRows = Rows(got);

  // No word passes the column's right end (before: the words after the tabs that begin a pre
  // line ran on past it by a tab's width, where LibreOffice wraps them; the first row of an item
  // numbered 100, moved right past its wide number, ran on past it by as much).
  for (const TWord &w : got.Words) EXPECT_LE(w.X1, right + 0.5) << w.Text;

  // Each bullet stands left of its item's first word, on its row (before: a list without padding
  // drew its bullet over the word).
  for (const auto *rows : {&loRows, &gotRows}) {
    int bullets = 0;
    for (const auto &row : *rows)
      for (size_t i = 0; i < row.size(); ++i)
        if (IsBullet(row[i].Text)) {
          ++bullets;
          EXPECT_EQ(i, 0u) << Text(row);
          ASSERT_LT(i + 1, row.size());
          for (size_t k = 0; k < row.size(); ++k) {
            if (k == i) continue;
            EXPECT_LT(row[i].X1, row[k].X0) << Text(row);
          }
        }
    EXPECT_EQ(bullets, 2) << (rows == &loRows ? "LibreOffice" : "ours");
  }
}

// Blocks of every kind, each row led by a word of its own. The web view of LibreOffice leaves a
// short page's first block out: the lead paragraph is not compared.
constexpr const char *kBlocks = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Blocks</title></head><body>
<p>Lead paragraph</p>
<p>Paraone text</p>
<p>Paratwo text</p>
<h1>Headone text</h1>
<p>Afterheadone text</p>
<h2>Headtwo text</h2>
<h3>Headthree text</h3>
<div>Divone text</div>
<h4>Headfour text</h4>
<pre>
Preone line
Pretwo line
</pre>
<div>Divtwo text</div>
<ul>
<li>Itemone text</li>
<li><p>Itemtwo text</p></li>
<li>Itemthree text
<ul><li>Nestedone text</li><li>Nestedtwo text</li></ul>
</li>
</ul>
<ol>
<li>Numberone text</li>
<li>Numbertwo text</li>
</ol>
<dl>
<dt>Termone text
<dd>Defone text
<dt>Termtwo text
<dd>Deftwo text
</dl>
<blockquote>Quoteone text</blockquote>
<div>Divthree text</div>
<p>Paralast text</p>
</body></html>
)";

// Each row's first word after its bullet or number, in page order; the lead paragraph's row is
// passed over.
std::vector<TWord> LeadWords(const std::vector<std::vector<TWord>> &ARows) {
  std::vector<TWord> out;
  for (const auto &row : ARows)
    for (const TWord &w : row) {
      if (IsBullet(w.Text) || (!w.Text.empty() && w.Text.back() == '.')) continue;
      if (w.Text != "Lead") out.push_back(w);
      break;
    }
  return out;
}

TEST(HtmlPageRows, BlocksStandWhereLibreOfficeSetsThem) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "pdftotext");
  const fs::path root = test::FreshTestFolder("quorvel-html-blocks-");
  const fs::path html = root / "blocks.html";
  std::ofstream(html) << kBlocks;
  // The reading the corpus's references are made with: LibreOffice's own for an HTML file.
  const fs::path profile = fs::read_symlink("/proc/self/exe").parent_path() / "lo-profile-html-rows";
  test::CommandOutput("timeout -k 10 300 soffice -env:UserInstallation=file://" + profile.string() +
                      " --headless --norestore --convert-to pdf --outdir " + Quoted(root / "lo") + " " + Quoted(html) +
                      " >/dev/null 2>&1");
  const fs::path ours = root / "ours.pdf";
  KDNStartFormats();
  {
    TQuorvelCore core;
    TFileStream in(UTF8ToString(html.string()), fmOpenRead | fmShareDenyNone);
    core.LoadFromStream(&in, aftHTML);
    KDNExportPDFToFile(core.Editor(), UTF8ToString(ours.string()), TKDNPdfExportOptions());
  }
  const TPage lo = FirstPage(root / "lo" / "blocks.pdf"), got = FirstPage(ours);
  fs::remove_all(root);
  ASSERT_FALSE(lo.Words.empty()) << "LibreOffice made no PDF";
  EXPECT_NEAR(got.Width, lo.Width, 1);
  const std::vector<TWord> loLeads = LeadWords(Rows(lo)), gotLeads = LeadWords(Rows(got));
  ASSERT_EQ(loLeads.size(), 25u) << "LibreOffice's rows are not those of the page";
  ASSERT_EQ(gotLeads.size(), loLeads.size());
  // Each row starts where LibreOffice's starts (before: an inch from the paper's left edge,
  // lists and definitions in by other amounts, a definition whose end tag was left out inside the
  // one before it), and stands as far below the row before it (before: 10 pt text with room
  // after every line of a list, preformatted lines and headings as far apart as paragraphs). A
  // preformatted row's font has other heights in the two PDFs: the row after it is compared with
  // the row before it.
  for (size_t i = 0; i < loLeads.size(); ++i) {
    const TWord &l = loLeads[i], &g = gotLeads[i];
    ASSERT_EQ(g.Text, l.Text);
    EXPECT_NEAR(g.X0, l.X0, 2) << l.Text;
    if (i == 0 || l.Text.rfind("Pre", 0) == 0) continue;
    size_t k = i - 1;
    while (k > 0 && loLeads[k].Text.rfind("Pre", 0) == 0) --k;
    EXPECT_NEAR(g.Y0 - gotLeads[k].Y0, l.Y0 - loLeads[k].Y0, 1.5) << l.Text << " below " << loLeads[k].Text;
  }
}

}  // namespace
}  // namespace html_page_rows
}  // namespace kdn

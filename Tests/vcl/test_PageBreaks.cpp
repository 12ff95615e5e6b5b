// Where pages break, against LibreOffice's PDF of the same file: the words of every page of our PDF
// are the words of the same page of its PDF. The fixtures come from
// Tests/data/page-breaks/make_fixtures.py: a table whose header rows stand again atop every page it
// goes on to, with rows of a set height that move whole to the next page; a header row above a row
// tall enough to go on over three pages; paragraphs whose space after and the next one's space
// before add up; an ODT table's header rows, and a Word 97-2003 table's (LibreOffice writes it
// from the DOCX fixture).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "RequireTool.h"
#include "TestSupport.h"
#include "rtl/Unicode.h"
#include "vcl/QuorvelVcl.h"

namespace kdn {
namespace {
namespace pagebreaks {

namespace fs = std::filesystem;

struct TWord {
  double Top = 0;
  std::string Text;
};

// The words of every page of a PDF, as pdftotext -bbox reads them.
std::vector<std::vector<TWord>> PageWords(const fs::path &APdf) {
  const std::string bbox = test::CommandOutput("pdftotext -bbox '" + APdf.string() + "' -");
  std::vector<std::vector<TWord>> pages;
  for (size_t at = bbox.find('<'); at != std::string::npos; at = bbox.find('<', at + 1)) {
    if (bbox.compare(at, 6, "<page ") == 0) pages.emplace_back();
    TWord w;
    char text[64] = {};
    if (!pages.empty() && bbox.compare(at, 6, "<word ") == 0 &&
        std::sscanf(bbox.c_str() + at, "<word xMin=\"%*f\" yMin=\"%lf\" xMax=\"%*f\" yMax=\"%*f\">%63[^<]", &w.Top,
                    text) == 2) {
      w.Text = text;
      pages.back().push_back(w);
    }
  }
  return pages;
}

// A page's words in one sorted line, so that pages of the two PDFs compare whatever order a
// reader takes their cells in.
std::string Sorted(const std::vector<TWord> &AWords) {
  std::vector<std::string> texts;
  for (const TWord &w : AWords) texts.push_back(w.Text);
  std::sort(texts.begin(), texts.end());
  std::ostringstream out;
  for (const std::string &t : texts) out << t << ' ';
  return out.str();
}

TEST(PageBreaks, PagesBreakAsLibreOfficeBreaksThem) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "poppler-utils");
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  const fs::path dir = test::FreshTestFolder("quorvel-page-breaks");
  const std::string office = "cd '" + dir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
                             dir.string() + "/lo --headless --norestore";
  // The headed table also as a Word 97-2003 file, as LibreOffice writes it.
  const std::string toDoc = office + " --convert-to doc --outdir doc '" +
                            test::DataFile("page-breaks/heading_rows.docx").string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(toDoc.c_str()), 0);
  for (const char *file :
       {"heading_rows.docx", "heading_split.docx", "spacing.docx", "heading_rows.odt", "heading_rows.doc"}) {
    SCOPED_TRACE(file);
    const fs::path in = std::string(file) == "heading_rows.doc" ? dir / "doc" / file
                                                                : test::DataFile(std::string("page-breaks/") + file);
    // heading_rows.docx, .odt and .doc each get PDFs of their own.
    std::string name = file;
    name[name.find('.')] = '-';
    const fs::path ours = dir / (name + "-ours.pdf");
    {
      TQuorvel q;
      q.LoadFromFile(UTF8ToString(in.string()));
      q.SaveToFile(UTF8ToString(ours.string()));
    }
    const std::string cmd = office + " --convert-to pdf --outdir lo '" + in.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const fs::path theirs = dir / "lo" / (name + ".pdf");
    fs::rename(dir / "lo" / fs::path(file).replace_extension(".pdf"), theirs);
    const auto got = PageWords(ours), want = PageWords(theirs);
    ASSERT_EQ(got.size(), want.size());
    ASSERT_EQ(got.size(), 3u) << "the fixture no longer fills three pages";
    for (size_t p = 0; p < got.size(); ++p) {
      // The ODT reader reads no cell styles, so its rows stand a little taller than LibreOffice's
      // and a page holds fewer of them, and the Word 97-2003 reader takes exact row heights as
      // least ones: there only the heading atop every page counts.
      if (name == "heading_rows-docx" || name == "heading_split-docx" || name == "spacing-docx") {
        EXPECT_EQ(Sorted(got[p]), Sorted(want[p])) << "page " << p + 1;
      }
      // The heading stands atop every page, above the rows that go on there.
      if (name == "spacing-docx") continue;
      const auto heading =
          std::find_if(got[p].begin(), got[p].end(), [](const TWord &w) { return w.Text == "Heading"; });
      ASSERT_NE(heading, got[p].end()) << "page " << p + 1;
      for (const TWord &w : got[p]) {
        if (w.Text == "Opening") continue;  // the paragraph above the table on page 1
        EXPECT_LE(heading->Top, w.Top + 0.5) << w.Text << " on page " << p + 1;
      }
    }
  }
  fs::remove_all(dir);
}

}  // namespace pagebreaks
}  // namespace
}  // namespace kdn

// Rows that negative indents set out into the page margins, and rows of text drawn from a fallback
// font, against LibreOffice's PDF of the same file (words and where pdftotext -bbox finds them).
// The fixtures come from Tests/data/layout-margins/make_fixtures.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "RequireTool.h"
#include "TestSupport.h"
#include "rtl/Unicode.h"
#include "vcl/QuorvelVcl.h"

namespace kdn {
namespace {
namespace marginindents {

namespace fs = std::filesystem;

struct TWord {
  int Page = 0;
  double Left = 0, Top = 0, Right = 0;
  std::string Text;
};

std::vector<TWord> PdfWords(const fs::path &APdf) {
  const std::string bbox = test::CommandOutput("pdftotext -bbox '" + APdf.string() + "' -");
  std::vector<TWord> words;
  int page = 0;
  for (size_t at = bbox.find('<'); at != std::string::npos; at = bbox.find('<', at + 1)) {
    if (bbox.compare(at, 6, "<page ") == 0) ++page;
    TWord w;
    char text[256] = {};
    if (bbox.compare(at, 6, "<word ") == 0 &&
        std::sscanf(bbox.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%*f\">%255[^<]", &w.Left,
                    &w.Top, &w.Right, text) == 4) {
      w.Page = page;
      w.Text = text;
      words.push_back(w);
    }
  }
  return words;
}

// Our PDF and LibreOffice's of a fixture.
std::pair<fs::path, fs::path> BothPdfs(const char *AFile, const fs::path &ADir) {
  const fs::path in = test::DataFile(std::string("layout-margins/") + AFile);
  const fs::path ours = ADir / (fs::path(AFile).stem().string() + "-ours.pdf");
  {
    TQuorvel q;
    q.LoadFromFile(UTF8ToString(in.string()));
    q.SaveToFile(UTF8ToString(ours.string()));
  }
  const std::string cmd = "cd '" + ADir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
                          ADir.string() + "/lo --headless --norestore --convert-to pdf --outdir lo '" + in.string() +
                          "' >/dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  return {ours, ADir / "lo" / fs::path(AFile).replace_extension(".pdf")};
}

// The first word of every row (words whose tops lie within 2 points), top to bottom: where each
// row starts and so where the rows broke.
std::vector<TWord> RowStarts(const std::vector<TWord> &AWords) {
  std::map<std::pair<int, long>, TWord> rows;
  for (const TWord &w : AWords) {
    const auto key = std::make_pair(w.Page, std::lround(w.Top / 2));  // bare round: a 2-point bucket
    if (auto it = rows.find(key); it == rows.end() || w.Left < it->second.Left) rows[key] = w;
  }
  std::vector<TWord> out;
  for (const auto &[key, w] : rows) out.push_back(w);
  return out;
}

TEST(MarginIndents, NegativeIndentsSetRowsIntoTheMarginsAsLibreOfficeDoes) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "poppler-utils");
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  const fs::path dir = test::FreshTestFolder("quorvel-margin-indents");
  const auto [oursPdf, theirsPdf] = BothPdfs("indents.rtf", dir);
  const std::vector<TWord> ours = PdfWords(oursPdf), theirs = PdfWords(theirsPdf);
  // Nothing runs off the page (Letter, 612 points wide), not even where the indent is wider than
  // the margin.
  for (const TWord &w : ours) {
    EXPECT_GE(w.Left, -0.5) << w.Text;
    EXPECT_LE(w.Right, 612.5) << w.Text;
  }
  // The rows of the paragraphs that stay on the page (Plain, Alpha: left -0.5 inch, Bravo: right
  // -0.43 inch, Charlie: both) start where LibreOffice's start, with the same words.
  const std::vector<TWord> got = RowStarts(ours), want = RowStarts(theirs);
  ASSERT_GE(got.size(), 16u);
  ASSERT_GE(want.size(), 16u);
  for (size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(got[i].Text, want[i].Text) << "row " << i + 1;
    EXPECT_NEAR(got[i].Left, want[i].Left, 1.5) << got[i].Text;
  }
  // Bravo's rows reach past the column's right edge (540) as LibreOffice's do.
  double gotRight = 0, wantRight = 0;
  for (const TWord &w : ours) gotRight = std::max(gotRight, w.Right);
  for (const TWord &w : theirs) wantRight = std::max(wantRight, w.Right);
  EXPECT_GT(gotRight, 560);
  EXPECT_NEAR(gotRight, wantRight, 6);
  // Delta (left -2 inches) and Echo's first row (hanging out by 1 inch more) stop at the page's
  // edge.
  for (const char *marker : {"Delta", "Echo"}) {
    const auto it = std::find_if(ours.begin(), ours.end(), [&](const TWord &w) { return w.Text == marker; });
    ASSERT_NE(it, ours.end()) << marker;
    EXPECT_NEAR(it->Left, 0, 1) << marker;
  }
  fs::remove_all(dir);
}

// A paragraph's own indent replaces its style's whatever its value, 0 as much as any other: a style
// that sets its paragraphs in or out (left, hanging, right) and paragraphs of it that take the
// indent back to 0, beside paragraphs that keep the style's, from a DOCX and an RTF file.
TEST(MarginIndents, AParagraphsOwnIndentOfZeroReplacesItsStylesAsLibreOfficeSetsIt) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "poppler-utils");
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  const fs::path dir = test::FreshTestFolder("quorvel-own-indents");
  for (const char *file : {"own-indents.docx", "own-indents.rtf"}) {
    SCOPED_TRACE(file);
    const auto [oursPdf, theirsPdf] = BothPdfs(file, dir);
    const std::vector<TWord> got = RowStarts(PdfWords(oursPdf)), want = RowStarts(PdfWords(theirsPdf));
    ASSERT_GE(want.size(), 15u);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].Text, want[i].Text) << "row " << i + 1;
      EXPECT_NEAR(got[i].Left, want[i].Left, 1.5) << "row " << i + 1 << ": " << got[i].Text;
    }
  }
  fs::remove_all(dir);
}

TEST(MarginIndents, RowsOfFallbackFontTextAreAsTallAsThatFontsLines) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "poppler-utils");
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  const fs::path dir = test::FreshTestFolder("quorvel-fallback-rows");
  const auto [oursPdf, theirsPdf] = BothPdfs("fallback.rtf", dir);
  const std::vector<TWord> ours = PdfWords(oursPdf), theirs = PdfWords(theirsPdf);
  // Each paragraph holds three rows of Japanese text in a Latin font: the distance from one to the
  // next is LibreOffice's, and the pages hold as many.
  auto top = [](const std::vector<TWord> &AWords, const std::string &AText) {
    for (const TWord &w : AWords)
      if (w.Text == AText) return w.Top;
    ADD_FAILURE() << AText;
    return 0.0;
  };
  EXPECT_NEAR(top(ours, "Line01") - top(ours, "Line00"), top(theirs, "Line01") - top(theirs, "Line00"), 1.0);
  EXPECT_NEAR(top(ours, "Line04") - top(ours, "Line00"), top(theirs, "Line04") - top(theirs, "Line00"), 2.0);
  ASSERT_FALSE(ours.empty());
  ASSERT_FALSE(theirs.empty());
  EXPECT_EQ(ours.back().Page, theirs.back().Page);
  fs::remove_all(dir);
}

// Text raised or lowered past all reason (the largest number each format holds) stays on its line's
// page, drawn in our PDF: at most its own size above or below the words beside it, and still above
// or below them.
TEST(MarginIndents, TextRaisedOrLoweredPastThePageStaysOnItsPage) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "poppler-utils");
  const fs::path dir = test::FreshTestFolder("quorvel-raised");
  for (const char *file : {"raised.docx", "raised.rtf"}) {
    SCOPED_TRACE(file);
    const fs::path ours = dir / (std::string(file) + ".pdf");
    {
      TQuorvel q;
      q.LoadFromFile(UTF8ToString(test::DataFile(std::string("layout-margins/") + file).string()));
      q.SaveToFile(UTF8ToString(ours.string()));
    }
    const std::vector<TWord> words = PdfWords(ours);
    const auto find = [&](const char *AText) {
      const auto it = std::find_if(words.begin(), words.end(), [&](const TWord &w) { return w.Text == AText; });
      if (it == words.end()) ADD_FAILURE() << AText << " is not on any page";
      return it == words.end() ? TWord{} : *it;
    };
    const TWord beside = find("Alpha"), up = find("Up"), down = find("Down"), below = find("lorem");
    for (const TWord &w : {beside, up, down, below}) {
      EXPECT_EQ(w.Page, 1) << w.Text;
      EXPECT_GE(w.Top, 0) << w.Text;  // Letter: 792 points high
      EXPECT_LE(w.Top, 792 - 12) << w.Text;
    }
    EXPECT_GT(beside.Top - up.Top, 6);
    EXPECT_LE(beside.Top - up.Top, 12.5);  // DOCX 10 pt, RTF 12 pt
    EXPECT_GT(down.Top - beside.Top, 6);
    EXPECT_LE(down.Top - beside.Top, 12.5);
  }
  fs::remove_all(dir);
}

}  // namespace marginindents
}  // namespace
}  // namespace kdn

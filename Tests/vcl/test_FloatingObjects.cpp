// Floating boxes and pictures on the page, judged by where pdftotext -bbox finds the words of our
// PDF and by the colour poppler paints at a picture's place. The documents and their geometry come
// from Tests/data/frames/make_fixtures.py (8.5 x 11 in pages, 1 in margins).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "RequireTool.h"
#include "TestSupport.h"
#include "rtl/Unicode.h"
#include "vcl/QuorvelVcl.h"

namespace kdn {
namespace {
namespace floating {

namespace fs = std::filesystem;

struct TWord {
  double Left = 0, Top = 0;
  std::string Text;
};

std::vector<TWord> PdfWords(const fs::path &APdf) {
  const std::string bbox = test::CommandOutput("pdftotext -bbox '" + APdf.string() + "' -");
  std::vector<TWord> words;
  for (size_t at = bbox.find("<word "); at != std::string::npos; at = bbox.find("<word ", at + 1)) {
    TWord w;
    char text[64] = {};
    if (std::sscanf(bbox.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%*f\" yMax=\"%*f\">%63[^<]", &w.Left,
                    &w.Top, text) == 3) {
      w.Text = text;
      words.push_back(w);
    }
  }
  return words;
}

const TWord *FindWord(const std::vector<TWord> &AWords, const std::string &AText) {
  for (const TWord &w : AWords)
    if (w.Text == AText) return &w;
  return nullptr;
}

fs::path OurPdf(const fs::path &AIn, const fs::path &ADir) {
  const fs::path out = ADir / (AIn.filename().string() + ".pdf");
  TQuorvel q;
  q.LoadFromFile(UTF8ToString(AIn.string()));
  q.SaveToFile(UTF8ToString(out.string()));
  return out;
}

bool HavePdfTools() {
  return test::HaveCommand("pdftotext") && test::HaveCommand("pdftoppm");
}

// Two boxes leave a gap narrower than a word between them: the paragraphs beside them start
// below them, their words whole, as a word processor sets them, in every format that places
// boxes beside the text.
TEST(FloatingObjects, TextSkipsARoomNarrowerThanItsWord) {
  KDN_REQUIRE_TOOL(HavePdfTools(), "poppler-utils");
  const fs::path dir = test::FreshTestFolder("quorvel-frames-gap");
  const double boxesBottom = 72 + 108;
  for (const char *name : {"gap.odt", "gap.docx", "gap.rtf"}) {
    SCOPED_TRACE(name);
    const std::vector<TWord> words = PdfWords(OurPdf(test::DataFile(std::string("frames/") + name), dir));
    for (const char *first : {"Wunderbarlich", "Unbeschreiblich"}) {
      const TWord *w = FindWord(words, first);
      ASSERT_NE(w, nullptr) << first << " is cut into pieces";
      EXPECT_NEAR(w->Left, 72, 1) << first;
      EXPECT_GE(w->Top, boxesBottom - 1) << first << " stands beside the boxes";
    }
    // Nothing but the boxes' own text stands beside them.
    for (const TWord &w : words) {
      if (w.Text == "Leftbox" || w.Text == "Rightbox") continue;
      EXPECT_GE(w.Top, boxesBottom - 1) << w.Text;
    }
  }
  fs::remove_all(dir);
}

// Text boxes placed from the column or the margin stand that far in, whether the text goes on
// under them or beside them: each box's word starts at its offset plus the box's inner spacing.
TEST(FloatingObjects, TextBoxStandsAtItsHorizontalOffset) {
  KDN_REQUIRE_TOOL(HavePdfTools(), "poppler-utils");
  const fs::path dir = test::FreshTestFolder("quorvel-frames-textbox");
  const std::vector<TWord> words = PdfWords(OurPdf(test::DataFile("frames/textbox.docx"), dir));
  struct TCase {
    const char *Word;
    double Left;
  } const cases[] = {
      {"Columnword", 72 + 49 + 7.2},
      {"Marginword", 72 + 100 + 7.2},
      {"Squareword", 72 + 49 + 7.2},
  };
  for (const TCase &c : cases) {
    const TWord *w = FindWord(words, c.Word);
    ASSERT_NE(w, nullptr) << c.Word;
    EXPECT_NEAR(w->Left, c.Left, 1.5) << c.Word;
  }
  fs::remove_all(dir);
}

}  // namespace floating
}  // namespace
}  // namespace kdn

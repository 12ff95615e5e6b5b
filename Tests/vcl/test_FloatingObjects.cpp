// Floating boxes and pictures on the page, judged by where pdftotext -bbox finds the words of our
// PDF and by the colour poppler paints at a picture's place. The documents and their geometry come
// from Tests/data/frames/make_fixtures.py (8.5 x 11 in pages, 1 in margins).
#include <gtest/gtest.h>

#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <string>
#include <vector>

#include "DrawnWords.h"
#include "PlacedWords.h"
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

// The colour poppler paints at (AX, AY) points of the first page, as "R G B".
std::string PixelAt(const fs::path &APdf, int AX, int AY) {
  const std::string ppm = test::CommandOutput("pdftoppm -r 72 -f 1 -l 1 -x " + std::to_string(AX) + " -y " +
                                              std::to_string(AY) + " -W 1 -H 1 '" + APdf.string() + "'");
  if (ppm.size() < 3) return {};
  const auto c = [&](size_t i) { return std::to_string(static_cast<unsigned char>(ppm[ppm.size() - 3 + i])); };
  return c(0) + " " + c(1) + " " + c(2);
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

// A picture with text above and below it stands at its own offset (180 pt into the column), the
// text of its paragraph below it and none beside it; saved as DOCX and RTF it is still one,
// LibreOffice's reading of our files shows.
TEST(FloatingObjects, TopAndBottomPictureStandsAtItsPlaceWithTextBelow) {
  KDN_REQUIRE_TOOL(HavePdfTools(), "poppler-utils");
  const fs::path dir = test::FreshTestFolder("quorvel-frames-topbottom");
  const fs::path in = test::DataFile("frames/topbottom.docx");
  auto check = [](const fs::path &APdf) {
    SCOPED_TRACE(APdf.filename().string());
    const std::vector<TWord> words = PdfWords(APdf);
    const TWord *above = FindWord(words, "Abovewords"), *below = FindWord(words, "Belowwords"),
                *after = FindWord(words, "Afterwords");
    ASSERT_TRUE(above && below && after);
    // The picture's paragraph starts one line below the paragraph before.
    const double pictureTop = above->Top + (below->Top - above->Top - 72);
    EXPECT_GT(below->Top - above->Top, 72 + 10) << "text beside the picture";
    EXPECT_LT(below->Top - above->Top, 72 + 20);
    EXPECT_NEAR(below->Left, 72, 1);
    EXPECT_GT(after->Top, below->Top);
    const int middle = static_cast<int>(pictureTop + 36);
    EXPECT_EQ(PixelAt(APdf, 72 + 180 + 72, middle), "200 40 40") << "no picture at its place";
    EXPECT_EQ(PixelAt(APdf, 72 + 20, middle), "255 255 255") << "the picture at the margin";
  };
  check(OurPdf(in, dir));
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  for (const char *saved : {"saved.docx", "saved.rtf"}) {
    TQuorvel q;
    q.LoadFromFile(UTF8ToString(in.string()));
    q.SaveToFile(UTF8ToString((dir / saved).string()));
  }
  // Our own reading of both saves.
  check(OurPdf(dir / "saved.docx", dir));
  check(OurPdf(dir / "saved.rtf", dir));
  const std::string cmd =
      "cd '" + dir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" + dir.string() +
      "/lo --headless --norestore --convert-to pdf --outdir lo saved.docx >/dev/null 2>&1 && "
      "mv lo/saved.pdf lo/saved-docx.pdf && timeout 300 soffice -env:UserInstallation=file://" +
      dir.string() + "/lo --headless --norestore --convert-to pdf --outdir lo saved.rtf >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  check(dir / "lo" / "saved-docx.pdf");
  check(dir / "lo" / "saved.pdf");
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

// Boxes with text around them that the file places in the page's margins stand there, where
// LibreOffice draws them (each word at its box's place plus the box's inner spacing of 7.2 and
// 3.6 pt), and the column's text beside them is not pushed: the margin's box from the page's left
// edge at the foot of the margin, the right margin's below its paragraph's top.
TEST(FloatingObjects, BoxesPlacedInTheMarginsStandThere) {
  KDN_REQUIRE_TOOL(HavePdfTools(), "poppler-utils");
  const fs::path dir = test::FreshTestFolder("quorvel-frames-margin");
  const std::vector<TWord> words = PdfWords(OurPdf(test::DataFile("frames/margin.docx"), dir));
  struct TCase {
    const char *Word;
    double Left, Top;
  } const cases[] = {
      {"Leftword", 36 + 7.2, 792 - 72 - 36 + 3.6},
      {"Right", 612 - 72 + 6 + 7.2, 72 + 180 + 3.6},
      {"Bodywords", 144, 72},
  };
  for (const TCase &c : cases) {
    const TWord *w = FindWord(words, c.Word);
    ASSERT_NE(w, nullptr) << c.Word;
    EXPECT_NEAR(w->Left, c.Left, 1.5) << c.Word;
    EXPECT_NEAR(w->Top, c.Top, 2.5) << c.Word;
  }
  // Every row of the column starts at its left edge.
  for (const TWord &w : words) {
    if (w.Text == "Bodywords") {
      EXPECT_GE(w.Left, 144 - 1) << w.Top;
    }
  }
  fs::remove_all(dir);
}

// The lines of a PDF's pages (pdftotext -bbox words, each page's words in a line by their tops,
// split where a gap wider than 20 pt parts them: the text on either side of a frame): each line's
// first word, page and place; and the words as drawn, for the words drawn over words and off the page.
struct TLineStart {
  std::string Text;
  size_t Page = 0;
  double X = 0, Y = 0;
};

std::vector<TLineStart> LineStarts(const std::vector<std::vector<test::TPlacedWord>> &APages) {
  std::vector<TLineStart> starts;
  for (size_t p = 0; p < APages.size(); ++p) {
    std::vector<test::TPlacedWord> words = APages[p];
    std::sort(words.begin(), words.end(), [](const test::TPlacedWord &A, const test::TPlacedWord &B) {
      return std::abs(A.Top - B.Top) > 0.5 ? A.Top < B.Top : A.Left < B.Left;
    });
    for (size_t k = 0; k < words.size(); ++k)
      if (k == 0 || std::abs(words[k].Top - words[k - 1].Top) > 0.5 || words[k].Left - words[k - 1].Right > 20)
        starts.push_back({words[k].Text, p, words[k].Left, words[k].Top});
  }
  return starts;
}

std::vector<std::vector<test::TPlacedWord>> PagesOfPdf(const fs::path &APdf) {
  std::vector<std::vector<test::TPlacedWord>> pages;
  for (const test::TPlacedWord &w : test::PlacedWordsOfPdf(APdf)) {
    if (w.Page < 1) continue;
    if (pages.size() < static_cast<size_t>(w.Page)) pages.resize(static_cast<size_t>(w.Page));
    pages[static_cast<size_t>(w.Page) - 1].push_back(w);
  }
  return pages;
}

test::TDrawnCounts Drawn(const std::vector<std::vector<test::TPlacedWord>> &APages) {
  std::vector<test::TDrawnPage> drawn;
  for (const auto &page : APages) {
    test::TDrawnPage &d = drawn.emplace_back();
    d.Width = 612, d.Height = 792;  // every page of the fixtures is a Letter page
    for (const test::TPlacedWord &w : page) {
      const test::TDrawnWord word{w.Left, w.Top, w.Right, w.Bottom, w.Text};
      d.Words.push_back(word);
      if (test::OffThePage(word, d.Width, d.Height)) d.Off.push_back(word);
    }
  }
  return test::CountDrawn(drawn);
}

// Paragraphs in frames as Word writes them, with every pair of an anchor across (column, margin,
// page), one down (paragraph, margin, page), an offset (none, given, an alignment) and a wrap (around,
// not beside, auto), in DOCX, in RTF as RTF gives frames and as Word saves them, and in
// LibreOffice's RTF and Word 97-2003 files of the DOCX file, which hold them as text boxes
// (frames/make_framed.py): no word is drawn over another nor off the page, and the lines start where
// LibreOffice starts them (first word, page, within 2 pt across and 3 pt down), each file's share
// held by a floor. Before, the text after a frame ran through it unless the frame stood down from its
// paragraph with no offset (Word writes w:y="1"): Body lines under Frame words.
TEST(FloatingObjects, TextGoesAroundFramedParagraphsAsLibreOfficeSetsIt) {
  KDN_REQUIRE_TOOL(HavePdfTools(), "poppler-utils");
  const fs::path dir = test::FreshTestFolder("quorvel-frames-framed");
  // Each file's share of lines alike is held by a floor just under it; words still drawn over words
  // are listed with their cause, outside layout (the test fails when they come right, to take them
  // off the list).
  const struct {
    const char *File, *Words;
    double Floor;
    size_t Overprints;
    const char *Why;
  } cases[] = {
      {"framed.docx", "framed.words", 0.99, 0, ""},
      {"framed.rtf", "framed-rtf.words", 0.84, 0, ""},
      // As Word saves framed.docx in RTF. LibreOffice sets no text beside any frame of this file (one
      // with a style sheet), unlike the same frames in framed.docx and framed.rtf: the reference is
      // its pages of the document it was saved from.
      {"framed-word.rtf", "framed.words", 0.99, 0, ""},
      {"framed-lo.rtf", "framed-lo-rtf.words", 0.53, 4,
       "the RTF reader sets a shape centred on the page at the right of the column (posrelv 1, posv 2, "
       "posrelh 2, posh 3) at its paragraph's top"},
      {"framed-lo.doc", "framed-lo-doc.words", 0.48, 2,
       "the Word 97-2003 reader sets a shape centred on the page at the right of the column at its "
       "paragraph's top, at the column's left"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.File);
    const auto theirs = test::PlacedPagesOfList(test::DataFile(std::string("frames/") + c.Words));
    const auto ours = PagesOfPdf(OurPdf(test::DataFile(std::string("frames/") + c.File), dir));
    // The reference draws none over another, nor off its page: the fixture shows what it should.
    const test::TDrawnCounts ref = Drawn(theirs), got = Drawn(ours);
    EXPECT_EQ(ref.Overprints, 0u) << ref.FirstOverprint;
    EXPECT_EQ(got.Overprints, c.Overprints) << got.FirstOverprint << "; " << c.Why;
    EXPECT_EQ(got.Outside, 0u) << got.FirstOutside;
    EXPECT_EQ(ours.size(), theirs.size());
    const std::vector<TLineStart> want = LineStarts(theirs), have = LineStarts(ours);
    std::vector<bool> used(have.size(), false);
    std::string missing;
    size_t alike = 0;
    for (const TLineStart &l : want) {
      bool found = false;
      for (size_t k = 0; !found && k < have.size(); ++k)
        if (!used[k] && have[k].Text == l.Text && have[k].Page == l.Page && std::abs(have[k].X - l.X) <= 2 &&
            std::abs(have[k].Y - l.Y) <= 3)
          found = used[k] = true;
      if (found)
        ++alike;
      else if (missing.size() < 400)
        missing += " " + l.Text + "@" + std::to_string(l.Page + 1) + ":" + std::to_string(static_cast<int>(l.X)) +
                   "," + std::to_string(static_cast<int>(l.Y));
    }
    const double share = want.empty() ? 0 : static_cast<double>(alike) / static_cast<double>(want.size());
    std::printf("%s: %zu of %zu lines start alike (%.3f)\n", c.File, alike, want.size(), share);
    EXPECT_GE(share, c.Floor) << "astray:" << missing;
  }
  fs::remove_all(dir);
}

// A shape filled at half opacity lets the paper show through as LibreOffice draws it: pink where it
// covers paper (255, 127, 127 in LibreOffice's PDF), the words under it still read (seethrough.docx
// of frames/make_framed.py; before: the PDF filled it opaque red, 255 0 0).
TEST(FloatingObjects, ASeeThroughFillLetsWhatIsUnderItShow) {
  KDN_REQUIRE_TOOL(HavePdfTools(), "poppler-utils");
  const fs::path dir = test::FreshTestFolder("quorvel-frames-seethrough");
  const fs::path pdf = OurPdf(test::DataFile("frames/seethrough.docx"), dir);
  unsigned r = 0, g = 0, b = 0;
  ASSERT_EQ(std::sscanf(PixelAt(pdf, 72 + 120, 72 + 28).c_str(), "%u %u %u", &r, &g, &b), 3);
  EXPECT_EQ(r, 255u);
  EXPECT_NEAR(g, 127, 3);
  EXPECT_NEAR(b, 127, 3);
  EXPECT_NE(FindWord(PdfWords(pdf), "Underword"), nullptr);
  fs::remove_all(dir);
}

// A Word watermark's text keeps its letters' shape in a box of another shape, as LibreOffice draws it:
// across the box's width, as high against that as the text's line is against its length, centred
// down the box (watermark_tall.docx: "DRAFT CONTRACT" in a box 100 x 500 pt; LibreOffice's ink from 256
// to 355 across and 390 to 401 down). Before, the letters were stretched down the whole box, some 13
// times higher than wide, over the page's text.
TEST(FloatingObjects, AWatermarksLettersKeepTheirShape) {
  KDN_REQUIRE_TOOL(HavePdfTools(), "poppler-utils");
  const fs::path dir = test::FreshTestFolder("quorvel-frames-watermark");
  const fs::path pdf = OurPdf(test::DataFile("frames/watermark_tall.docx"), dir);
  const std::string pgm = test::CommandOutput("pdftoppm -r 72 -gray -f 1 -l 1 '" + pdf.string() + "'");
  int width = 0, height = 0, depth = 0, used = 0;
  ASSERT_EQ(std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &width, &height, &depth, &used), 3);
  const size_t start = static_cast<size_t>(used) + 1;
  ASSERT_GE(pgm.size(), start + static_cast<size_t>(width) * static_cast<size_t>(height));
  // The ink below the body's line and above the foot of the margins.
  int left = width, right = -1, top = height, bottom = -1;
  for (int y = 150; y < height - 100; ++y)
    for (int x = 0; x < width; ++x)
      if (static_cast<unsigned char>(pgm[start + static_cast<size_t>(y) * static_cast<size_t>(width) +
                                         static_cast<size_t>(x)]) < 250) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  ASSERT_GE(right, left) << "no watermark drawn";
  EXPECT_NEAR(left, 256, 3);
  EXPECT_NEAR(right, 355, 3);
  EXPECT_NEAR(top, 390, 4);
  EXPECT_NEAR(bottom, 401, 4);
  fs::remove_all(dir);
}

}  // namespace floating
}  // namespace
}  // namespace kdn

// Objects with text around them stand where the file places them, and the rows go around them, as
// LibreOffice sets the same documents (the numbers below are its PDF's, read with pdftotext
// -bbox). The documents come from Tests/data/floats/make_floats.py: Letter pages with 1 in margins,
// 12 pt Liberation Serif, text boxes 90 pt wide whose word starts 7.2 pt right of the box's left
// edge. Pages are laid out and painted as a PDF page is, on the raster device; each word is where
// the device is asked to write it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNGDIWin.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNPaintDoc.h"
#include "model/KDNDocData.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {
namespace floats {

struct TWord {
  int Page = 0;
  double Left = 0, Top = 0;  // points from the page's top left corner
  std::string Text;
};

// The raster device, noting where each word of the text it writes starts.
class TWordsDevice : public TKDNGDIWin {
 public:
  void TextOutF(double AX, double AY, const String &AText) override {
    const double pt = 72.0 / PixelsPerInchX();
    size_t at = 0;
    while (at < AText.size()) {
      while (at < AText.size() && AText[at] == u' ') ++at;
      size_t end = at;
      while (end < AText.size() && AText[end] != u' ') ++end;
      if (end > at)
        FWords.push_back({FPage, (AX + TextWidthF(AText.substr(0, at))) * pt, AY * 72.0 / PixelsPerInchY(),
                          StringToUTF8(AText.substr(at, end - at))});
      at = end;
    }
    TKDNGDIWin::TextOutF(AX, AY, AText);
  }
  int FPage = 0;
  std::vector<TWord> FWords;
};

// Every word of every page of the fixture AName, laid out and painted as for a PDF; ASaved: of
// the document as saved as DOCX and read again.
std::vector<TWord> PageWords(const std::string &AName, bool ASaved = false) {
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  std::string path = test::DataFile("floats/" + AName).string();
  std::filesystem::path dir;
  if (ASaved) {
    TKDNLogDocEditor first(aldtMain, &errors, nullptr);
    TKDNReadDOCX(&first).LoadFromFile(UTF8ToString(path));
    dir = test::FreshTestFolder("quorvel-floats-");
    path = (dir / AName).string();
    TKDNWriteDOCX(&first).SaveToFile(UTF8ToString(path));
  }
  TKDNReadDOCX reader(&doc);
  reader.LoadFromFile(UTF8ToString(path));
  if (ASaved) std::filesystem::remove_all(dir);
  TWordsDevice gdi;
  const Integer pages = KDNPaginateForPaint(&doc, &gdi);
  for (Integer p = 0; p < pages; ++p) {
    Integer w = 0, h = 0;
    KDNPagePixelSize(&doc, &gdi, p, w, h);
    gdi.SetSize(w, h);
    gdi.FPage = static_cast<int>(p) + 1;
    KDNPaintPage(&doc, &gdi, p);
  }
  return gdi.FWords;
}

const TWord *Find(const std::vector<TWord> &AWords, const std::string &AText, int APage = 0) {
  for (const TWord &w : AWords)
    if (w.Text == AText && (APage == 0 || w.Page == APage)) return &w;
  return nullptr;
}

// pdftotext gives a word's top; the device is asked for its baseline, this much lower for 12 pt
// Liberation Serif.
constexpr double kBaseline = 10.9;

void ExpectAt(const std::vector<TWord> &AWords, const char *AText, int APage, double ALeft, double ATop) {
  const TWord *w = Find(AWords, AText, APage);
  ASSERT_NE(w, nullptr) << AText << " on page " << APage;
  EXPECT_NEAR(w->Left, ALeft, 1.5) << AText;
  EXPECT_NEAR(w->Top - kBaseline, ATop, 1.5) << AText;
}

// Boxes standing in the column (partly in a margin too), one a page, placed by offsets and
// alignments from the page, the margin, the column, the paragraph and its line, with text around
// them or in front of it: each box's word where LibreOffice writes it.
TEST(Floats, BoxesStandWhereTheFilePlacesThem) {
  const std::vector<TWord> words = PageWords("place.docx");
  const struct {
    const char *Word;
    int Page;
    double Left, Top;
  } cases[] = {
      {"Boxa", 1, 43.3, 687.4},   // 36 pt from the page's left edge, at the foot of the margin
      {"Boxb", 2, 279.3, 166.8},  // 200 pt into the column, 50 pt below its paragraph's top
      {"Boxc", 3, 268.3, 381.4},  // in the middle of the margin across, of the page down
      {"Boxd", 4, 457.5, 75.4},   // at the right of the margin, its top
      {"Boxe", 5, 79.3, 375.4},   // 300 pt below the margin's top
      {"Boxf", 6, 179.3, 403.4},  // 100 pt into the margin, 400 pt below the page's top
      {"Boxg", 7, 529.5, 381.4},  // at the page's right edge, in the middle of the margin down
      {"Boxh", 8, 79.1, 136.8},   // at the column's left, 20 pt below its line's top
      {"Boxi", 9, 279.3, 136.8},  // in front of the text, 200 pt into the column, 20 pt below the line
  };
  for (const auto &c : cases) ExpectAt(words, c.Word, c.Page, c.Left, c.Top);
}

// Boxes placed from the page or its margins: the rows that stand beside one go around it (page 4,
// a box at the top of the margin at its right: the paragraphs above the box's own end their rows
// left of it), and the box's own paragraph, far from it, takes the whole column.
TEST(Floats, RowsGoAroundABoxPlacedFromThePage) {
  const std::vector<TWord> words = PageWords("place.docx");
  const struct {
    const char *Word;
    int Page;
    double Left, Top;
  } cases[] = {
      {"lines", 4, 426.2, 71.8},   {"or", 4, 72.1, 85.6},       {"Flowing", 4, 72.1, 140.8},
      {"Flowing", 1, 72.1, 113.2}, {"Flowing", 3, 72.1, 113.2}, {"Flowing", 5, 72.1, 113.2},
      {"Flowing", 6, 72.1, 113.2}, {"Flowing", 7, 72.1, 113.2},
  };
  for (const auto &c : cases) ExpectAt(words, c.Word, c.Page, c.Left, c.Top);
}

// A box set 20 pt below its line's top at the column's left edge: the rows beside it start right
// of it (x 162), the anchor paragraph's first row above it and the rows below it at the column's
// edge.
TEST(Floats, RowsGoAroundABoxWhereItStands) {
  const std::vector<TWord> words = PageWords("place.docx");
  const double boxTop = 133.4, boxBottom = boxTop + 36;
  int beside = 0;
  for (const TWord &w : words) {
    if (w.Page != 8 || w.Text == "Boxh") continue;
    const double top = w.Top - kBaseline;
    if (top + 13.8 <= boxTop + 0.5 || top >= boxBottom - 0.5) continue;
    EXPECT_GE(w.Left, 72 + 90 - 0.5) << w.Text << " at " << top << " stands on the box";
    ++beside;
  }
  EXPECT_GT(beside, 3);
  ExpectAt(words, "Flowing", 8, 72, 113.2);
}

// A box in the middle of the column with text on both sides: each line beside it holds a row left
// of it and one right of it, as LibreOffice sets them; below it the rows take the whole column.
TEST(Floats, TextGoesOnBothSidesOfABoxInTheMiddle) {
  const std::vector<TWord> words = PageWords("bothsides.docx");
  const struct {
    const char *Word;
    double Left, Top;
  } cases[] = {
      {"Word00", 72.1, 71.8},  {"Word03", 199.1, 71.8},  {"Word04", 351.2, 71.8}, {"Word07", 478.2, 71.8},
      {"Word08", 72.1, 85.6},  {"Word12", 351.2, 85.6},  {"Word16", 72.1, 99.4},  {"Word20", 351.2, 99.4},
      {"Word24", 72.1, 113.2}, {"Word28", 241.4, 113.2},
  };
  for (const auto &c : cases) ExpectAt(words, c.Word, 1, c.Left, c.Top);
}

// A box 150 pt into the column whose text goes on its left only, its right only, and on the side
// with more room (its right), a page each: the rows beside it on that side, below it from the
// column's left; the same once saved as DOCX and read again.
TEST(Floats, TextGoesOnTheSideTheFileNames) {
  const struct {
    const char *Word;
    int Page;
    double Left, Top;
  } cases[] = {
      {"Sidebox", 1, 229.3, 75.4}, {"Word00", 1, 72.1, 71.8},  {"Word03", 1, 72.1, 85.6},  {"Word09", 1, 72.1, 113.2},
      {"Sidebox", 2, 229.3, 75.4}, {"Word00", 2, 312.2, 71.8}, {"Word05", 2, 312.2, 85.6}, {"Word15", 2, 72.1, 113.2},
      {"Sidebox", 3, 229.3, 75.4}, {"Word00", 3, 312.2, 71.8}, {"Word05", 3, 312.2, 85.6}, {"Word15", 3, 72.1, 113.2},
  };
  // As read, and as saved and read again: the save keeps the side, a box's and a picture's (the
  // same page with a picture for the box) alike.
  for (const bool saved : {false, true}) {
    const std::vector<TWord> words = PageWords("sides.docx", saved);
    for (const auto &c : cases) ExpectAt(words, c.Word, c.Page, c.Left, c.Top);
    const std::vector<TWord> picture = PageWords("picside.docx", saved);
    for (const auto &c : cases)
      if (c.Page == 1 && std::string(c.Word) != "Sidebox") ExpectAt(picture, c.Word, 1, c.Left, c.Top);
  }
}

// A box set 30 pt below the top of its one-row paragraph reaches into the next paragraph from
// where it begins: that paragraph's first row, above the box, takes the whole column; the rows
// beside the box start right of it, down to its foot.
TEST(Floats, TheNextParagraphGoesAroundABoxFromWhereItBegins) {
  const std::vector<TWord> words = PageWords("carry.docx");
  const struct {
    const char *Word;
    double Left, Top;
  } cases[] = {
      {"Lowbox", 79.3, 105.4}, {"Shortrow", 72.1, 71.8}, {"Next00", 72.1, 85.6},
      {"Next12", 162.2, 99.4}, {"Next75", 162.2, 196.0},
  };
  for (const auto &c : cases) ExpectAt(words, c.Word, 1, c.Left, c.Top);
}

// A picture with text above and below it, 40 pt below its paragraph's top: the paragraph's first
// two rows stand above it, the next paragraph below it; 1.5-spaced, the second row still does, as
// its text ends above the picture.
TEST(Floats, RowsThatFitAboveAPictureStandAboveIt) {
  const std::vector<TWord> single = PageWords("topbottom.docx");
  ExpectAt(single, "Firstrow", 1, 72, 85.6);
  ExpectAt(single, "first", 1, 72, 99.4);
  ExpectAt(single, "Afterwords", 1, 72, 197.6);
  const std::vector<TWord> spaced = PageWords("topbottom15.docx");
  ExpectAt(spaced, "Firstrow", 1, 72, 85.6);
  ExpectAt(spaced, "first", 1, 72, 106.3);
}

// A footer's boxes 500 pt high, one set 450 pt above the footer's paragraph, one at the page's
// foot, stand there, on the page, not from the footer's line down off it.
TEST(Floats, AFootersBoxesStandWhereTheFilePlacesThem) {
  const std::vector<TWord> words = PageWords("footer.docx");
  ExpectAt(words, "Upword", 1, 79.3, 295.6);
  ExpectAt(words, "Bottomword", 1, 379.3, 295.4);
  for (const TWord &w : words) EXPECT_LT(w.Top, 792) << w.Text << " below the page";
}

// A box placed from its paragraph stands at the paragraph's top, above the space its style gives
// it before its first row (it stood at the row, 48 pt lower).
TEST(Floats, ABoxFromItsParagraphStandsAboveTheParagraphsSpace) {
  const std::vector<TWord> words = PageWords("spaced.docx");
  ExpectAt(words, "Lowbox", 1, 79.3, 89.2);
  ExpectAt(words, "Spacedrow", 1, 72.1, 133.6);
}

}  // namespace floats
}  // namespace
}  // namespace kdn

#pragma once
// The words of a PDF and where each stands, as pdftotext's box listing gives them, for the tests
// that put the words of our PDF beside those of a peer's PDF of the same file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace kdn::test {

// A word of a PDF and where it stands: its page (from 1) and its box's left, top, right and bottom
// in points.
struct TPlacedWord {
  int Page;
  double Left, Top, Right, Bottom;
  std::string Text;
};

// The words of a box listing (`pdftotext -bbox`), in its order.
inline std::vector<TPlacedWord> PlacedWords(const std::string &ABbox) {
  std::vector<TPlacedWord> out;
  const std::regex token(
      "<page [^>]*>|<word xMin=\"([0-9.-]+)\" yMin=\"([0-9.-]+)\" xMax=\"([0-9.-]+)\" yMax=\"([0-9.-]+)\"[^>]*>"
      "([^<]*)</word>");
  int page = 0;
  for (std::sregex_iterator it(ABbox.begin(), ABbox.end(), token), end; it != end; ++it) {
    if (it->str().rfind("<page ", 0) == 0)
      ++page;
    else
      out.push_back(
          {page, std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]});
  }
  return out;
}

// The words of a PDF file, listed by pdftotext.
inline std::vector<TPlacedWord> PlacedWordsOfPdf(const std::filesystem::path &APdf) {
  return PlacedWords(CommandOutput("pdftotext -bbox '" + APdf.string() + "' -"));
}

// The pages of a fixture's reference list, each its words, as the fixture scripts write LibreOffice's
// PDF of it: a "page N" line a page (one without words too), then an "X0 Y0 X1 Y1 WORD" line a word
// of it.
inline std::vector<std::vector<TPlacedWord>> PlacedPagesOfList(const std::filesystem::path &AList) {
  std::vector<std::vector<TPlacedWord>> pages;
  std::ifstream in(AList);
  for (std::string line; std::getline(in, line);) {
    std::istringstream s(line);
    double x0, y0, x1, y1;
    std::string w;
    if (line.rfind("page ", 0) == 0)
      pages.emplace_back();
    else if (!pages.empty() && s >> x0 >> y0 >> x1 >> y1 >> w)
      pages.back().push_back({static_cast<int>(pages.size()), x0, y0, x1, y1, w});
  }
  return pages;
}

// The words of a fixture's reference list, all pages, in its order.
inline std::vector<TPlacedWord> PlacedWordsOfList(const std::filesystem::path &AList) {
  std::vector<TPlacedWord> out;
  for (const std::vector<TPlacedWord> &page : PlacedPagesOfList(AList)) out.insert(out.end(), page.begin(), page.end());
  return out;
}

// The texts of AWords, in their order.
inline std::vector<std::string> WordTexts(const std::vector<TPlacedWord> &AWords) {
  std::vector<std::string> out;
  for (const TPlacedWord &w : AWords) out.push_back(w.Text);
  return out;
}

// Each word is the one of the same rank of AWant, on its page and at its place: fonts of the same
// metrics, lines a little apart in how each side rounds them (3 points across, 4 down).
inline void ExpectWordsInPlace(const std::vector<TPlacedWord> &AGot, const std::vector<TPlacedWord> &AWant) {
  ASSERT_EQ(AGot.size(), AWant.size());
  for (size_t i = 0; i < AGot.size(); ++i) {
    SCOPED_TRACE(AWant[i].Text);
    EXPECT_EQ(AGot[i].Text, AWant[i].Text);
    EXPECT_EQ(AGot[i].Page, AWant[i].Page);
    EXPECT_NEAR(AGot[i].Left, AWant[i].Left, 3);
    EXPECT_NEAR(AGot[i].Top, AWant[i].Top, 4);
  }
}

}  // namespace kdn::test

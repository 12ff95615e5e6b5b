#pragma once
// Words drawn over words, and words shown off their page, in what an output draws: the words of
// our PDF (Tests/data/layout-lines/lines.py lines --words: poppler's words, each cut to the clip it
// is drawn in) and the text the painter hands the page pictures' device (cut to its clip there).
// Both give a word's box alike: from 0.95 of its font's size above its baseline to 0.35 below, and
// as wide as its advances. The corpus tests hold each file's counts at those recorded, and a file
// that has any is listed below with the cause.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace kdn::test {

// A word as drawn: its box in points from the page's top left.
struct TDrawnWord {
  double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  std::string Text;
};

// A page's words drawn (each cut to its clip), and the words shown whose own box leaves the page
// (before any clip: a word cut off at the page's edge is lost to the reader all the same).
struct TDrawnPage {
  double Width = 0, Height = 0;
  std::vector<TDrawnWord> Words, Off;
};

struct TDrawnCounts {
  // Pairs of words drawn over each other; words whose box leaves the page.
  size_t Overprints = 0, Outside = 0;
  std::string FirstOverprint, FirstOutside;
};

// Two words are drawn over each other when the middle halves of their heights overlap (lines of
// text set close, even closer than their size, do not) and they share more than a sliver of width
// (a fifth of the narrower, and a point: words side by side on a line touch at most).
// The same word drawn again in its place (a text box drawn over the text, then again on top) looks
// as drawn once, and poppler reads it once: it is not drawn over.
inline bool DrawnOver(const TDrawnWord &A, const TDrawnWord &B) {
  if (A.Text == B.Text && std::abs(A.X0 - B.X0) < 1 && std::abs(A.Y0 - B.Y0) < 1 && std::abs(A.X1 - B.X1) < 1 &&
      std::abs(A.Y1 - B.Y1) < 1)
    return false;
  const double ha = (A.Y1 - A.Y0) / 4, hb = (B.Y1 - B.Y0) / 4;
  if (std::min(A.Y1 - ha, B.Y1 - hb) <= std::max(A.Y0 + ha, B.Y0 + hb)) return false;
  const double across = std::min(A.X1, B.X1) - std::max(A.X0, B.X0);
  return across > std::max(1.0, 0.2 * std::min(A.X1 - A.X0, B.X1 - B.X0));
}

inline TDrawnCounts CountDrawn(const std::vector<TDrawnPage> &APages) {
  TDrawnCounts out;
  char text[256];
  for (size_t p = 0; p < APages.size(); ++p) {
    std::vector<TDrawnWord> words = APages[p].Words;
    // By the tops of their middle halves: a word can meet only those whose middle begins above
    // the end of its own.
    auto top = [](const TDrawnWord &W) { return W.Y0 + (W.Y1 - W.Y0) / 4; };
    std::sort(words.begin(), words.end(), [&](const TDrawnWord &A, const TDrawnWord &B) { return top(A) < top(B); });
    for (size_t i = 0; i < words.size(); ++i) {
      const TDrawnWord &w = words[i];
      const double bottom = w.Y1 - (w.Y1 - w.Y0) / 4;
      for (size_t j = i + 1; j < words.size() && top(words[j]) < bottom; ++j)
        if (DrawnOver(w, words[j])) {
          if (!out.Overprints++) {
            std::snprintf(text, sizeof text, "page %zu at %.0f, %.0f: \"%s\" over \"%s\"", p + 1, w.X0, w.Y0,
                          words[j].Text.c_str(), w.Text.c_str());
            out.FirstOverprint = text;
          }
        }
    }
    for (const TDrawnWord &w : APages[p].Off)
      if (!out.Outside++) {
        std::snprintf(text, sizeof text, "page %zu at %.0f, %.0f to %.0f, %.0f: \"%s\"", p + 1, w.X0, w.Y0, w.X1, w.Y1,
                      w.Text.c_str());
        out.FirstOutside = text;
      }
  }
  return out;
}

// Whether a word's box leaves the page (by more than half a point).
inline bool OffThePage(const TDrawnWord &AWord, double AWidth, double AHeight) {
  return AWord.X0 < -0.5 || AWord.Y0 < -0.5 || AWord.X1 > AWidth + 0.5 || AWord.Y1 > AHeight + 0.5;
}

// Reads a "page" record (page N WIDTH HEIGHT), a "word" record (word X0 Y0 X1 Y1 TEXT) or an
// "outside" record (outside X0 Y0 X1 Y1 TEXT) of lines.py into APages; false for any other line.
inline bool ReadDrawnRecord(const std::string &ALine, std::vector<TDrawnPage> &APages) {
  if (ALine.rfind("page ", 0) == 0) {
    TDrawnPage page;
    std::istringstream(ALine.substr(5)) >> page.Width >> page.Width >> page.Height;
    APages.push_back(page);
    return true;
  }
  const bool word = ALine.rfind("word ", 0) == 0, outside = ALine.rfind("outside ", 0) == 0;
  if ((!word && !outside) || APages.empty()) return false;
  TDrawnWord w;
  std::istringstream fields(ALine.substr(word ? 5 : 8));
  if (!(fields >> w.X0 >> w.Y0 >> w.X1 >> w.Y1)) return false;
  std::getline(fields >> std::ws, w.Text);
  (word ? APages.back().Words : APages.back().Off).push_back(w);
  return true;
}

inline std::vector<TDrawnPage> ReadDrawnWords(const std::string &AText) {
  std::vector<TDrawnPage> out;
  std::istringstream in(AText);
  for (std::string line; std::getline(in, line);) ReadDrawnRecord(line, out);
  return out;
}

// Corpus files that draw words over words or off their page today, in our PDF or in our page
// pictures, with the cause (to be mended in the library). Each output's counts are held at the
// ones recorded (the PDF's in Tests/data/layout-lines/shares-FORMAT.txt, the pictures' in
// Tests/data/pdf-pictures/words-FORMAT.txt).
inline const std::map<std::string, std::string> &KnownDrawnOver() {
  static const std::map<std::string, std::string> known = {
      {"poi-bug59058.docx",
       "from page 5 on, lines of the body text are set wider than their column, and their last words stand past "
       "the page's right edge; in the pictures, a list's number after a justified line is moved right by that "
       "line's justification (the painter starts no new row for it), over its item's first word (\"4.\" over "
       "\"Environmental\", page 35)"},
      {"pandoc-table_simple.rtf",
       "rows of four cells with one cell boundary (\\cellx): the three cells past it are set 100 pt apart beyond "
       "the row's end, past the page's right edge"},
      {"rtfpipe-RtfPipe.Tests_Files_Issue53.rtf",
       "its list items' labels (\\pntext bullets) stand at the text's start, over its first letter: the paragraphs "
       "give their labels no room"},
      {"rtfpipe-RtfPipe.Tests_Files_rtf2xml_old3_from_web.rtf",
       "pages 5 and 9: the turned axis labels of its charts (metafile pictures) reach over the captions beside "
       "them"},
  };
  return known;
}

}  // namespace kdn::test

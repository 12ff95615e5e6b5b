#pragma once
// How the corpus tests of the readers compare a text with an outside converter's: the F1 of the
// two multisets of words.
#include <algorithm>
#include <cctype>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

namespace kdn::test {

// The words of a text: blank-separated, without the punctuation around them (a converter's own
// marks: brackets around a picture's caption, a heading's underline, a list label's full stop).
// odt2txt's placeholders for pictures ("[-- Image: name --]") are its own, not the document's text.
inline std::multiset<std::string> Words(std::string AText) {
  for (size_t at; (at = AText.find("[-- Image:")) != std::string::npos;) {
    size_t end = AText.find("--]", at);
    AText.erase(at, end == std::string::npos ? std::string::npos : end + 3 - at);
  }
  std::multiset<std::string> words;
  std::istringstream in(AText);
  auto punct = [](char c) {
    return static_cast<unsigned char>(c) < 0x80 && std::ispunct(static_cast<unsigned char>(c));
  };
  for (std::string w; in >> w;) {
    size_t b = 0, e = w.size();
    while (b < e && punct(w[b])) ++b;
    while (e > b && punct(w[e - 1])) --e;
    if (e > b) words.insert(w.substr(b, e - b));
  }
  return words;
}

// The harmonic mean of the shares of common words among both texts' words (1 for two empty texts).
inline double WordF1(const std::string &A, const std::string &B) {
  std::multiset<std::string> a = Words(A), b = Words(B);
  if (a.empty() && b.empty()) return 1;
  std::multiset<std::string> common;
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::inserter(common, common.begin()));
  if (common.empty()) return 0;
  double p = static_cast<double>(common.size()) / static_cast<double>(a.size());
  double r = static_cast<double>(common.size()) / static_cast<double>(b.size());
  return 2 * p * r / (p + r);
}

}  // namespace kdn::test

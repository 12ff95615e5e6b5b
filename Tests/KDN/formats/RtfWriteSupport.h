#pragma once
// Checks on RTF text shared by the writer's tests.
#include <string>

namespace kdn::test {

// Every group closed, none closed before it opened; escaped braces and hex bytes do not count.
inline bool Balanced(const std::string &ARtf) {
  int depth = 0;
  for (size_t i = 0; i < ARtf.size(); ++i) {
    const char c = ARtf[i];
    if (c == '\\') {
      if (i + 1 < ARtf.size() && ARtf[i + 1] == '\'')
        i += 3;
      else
        ++i;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}') {
      if (--depth < 0) return false;
    }
  }
  return depth == 0;
}

inline int CountOf(const std::string &AText, const std::string &AWhat) {
  int n = 0;
  for (size_t p = AText.find(AWhat); p != std::string::npos; p = AText.find(AWhat, p + 1)) ++n;
  return n;
}

// How often the control word \\AWord stands in the text (not as the start of a longer word).
inline int CountWord(const std::string &AText, const std::string &AWord) {
  int n = 0;
  const std::string kw = "\\" + AWord;
  for (size_t p = AText.find(kw); p != std::string::npos; p = AText.find(kw, p + 1)) {
    const size_t end = p + kw.size();
    if (end < AText.size() && ((AText[end] >= 'a' && AText[end] <= 'z') || (AText[end] >= 'A' && AText[end] <= 'Z')))
      continue;
    if (p > 0 && AText[p - 1] == '\\') continue;
    ++n;
  }
  return n;
}

}  // namespace kdn::test

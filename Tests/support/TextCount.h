#pragma once
// How often a text holds a piece of text.
#include <string>

namespace kdn::test {

// The places AText holds AWhat at, overlapping ones counted each.
inline int CountOf(const std::string &AText, const std::string &AWhat) {
  int n = 0;
  for (size_t p = AText.find(AWhat); p != std::string::npos; p = AText.find(AWhat, p + 1)) ++n;
  return n;
}

}  // namespace kdn::test

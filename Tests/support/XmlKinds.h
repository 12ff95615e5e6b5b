#pragma once
// The kinds of name a part holds, each with its count, for the tests that show a save writes every
// kind of a fixture's part at least as often as the file does.
#include <cctype>
#include <map>
#include <regex>
#include <string>

namespace kdn::test {

// The count of every element ("<w:name") and attribute ("w:element@w:name") of AXml, namespace
// declarations left out; the root element and its attributes only with AWithRoot (a save's root
// declares what the package writer declares).
inline std::map<std::string, int> XmlKindCounts(const std::string &AXml, bool AWithRoot = false) {
  std::map<std::string, int> kinds;
  const auto name = [&](size_t AAt) {
    size_t end = AAt;
    while (end < AXml.size() && !std::isspace(static_cast<unsigned char>(AXml[end])) && AXml[end] != '>' &&
           AXml[end] != '/' && AXml[end] != '=')
      ++end;
    return AXml.substr(AAt, end - AAt);
  };
  bool root = true;
  for (size_t at = AXml.find('<'); at != std::string::npos; at = AXml.find('<', at + 1)) {
    if (at + 1 >= AXml.size() || AXml[at + 1] == '/' || AXml[at + 1] == '?' || AXml[at + 1] == '!') continue;
    const std::string element = name(at + 1);
    const bool counted = AWithRoot || !root;
    root = false;
    if (!counted) continue;
    ++kinds["<" + element];
    size_t p = at + 1 + element.size();
    while (p < AXml.size() && AXml[p] != '>') {
      if (std::isspace(static_cast<unsigned char>(AXml[p])) || AXml[p] == '/') {
        ++p;
        continue;
      }
      const std::string attribute = name(p);
      if (attribute.empty()) break;
      if (attribute.rfind("xmlns", 0) != 0) ++kinds[element + "@" + attribute];
      p = AXml.find_first_of("\"'", p);
      if (p == std::string::npos) break;
      p = AXml.find(AXml[p], p + 1);
      if (p == std::string::npos) break;
      ++p;
    }
  }
  return kinds;
}

// The kinds whose count falls from AFrom to ATo, "kind from -> to" a line each; those AIgnored
// matches whole left out (bookkeeping a save renews).
inline std::string FallenKinds(const std::map<std::string, int> &AFrom, const std::map<std::string, int> &ATo,
                               const std::regex &AIgnored = std::regex("$^")) {
  std::string out;
  for (const auto &[kind, count] : AFrom) {
    if (std::regex_match(kind, AIgnored)) continue;
    const auto found = ATo.find(kind);
    const int now = found == ATo.end() ? 0 : found->second;
    if (now < count) out += kind + " " + std::to_string(count) + " -> " + std::to_string(now) + "\n";
  }
  return out;
}

// The kinds below the root element of part AFrom that fall in part ATo.
inline std::string FallenKinds(const std::string &AFrom, const std::string &ATo,
                               const std::regex &AIgnored = std::regex("$^")) {
  return FallenKinds(XmlKindCounts(AFrom), XmlKindCounts(ATo), AIgnored);
}

}  // namespace kdn::test

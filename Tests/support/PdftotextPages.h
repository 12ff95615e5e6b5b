#pragma once
// The pages of a PDF as pdftotext reads them, for the tests that put our pages beside the pages
// a fixture script wrote of LibreOffice's PDF.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace kdn::test {

// The text of each page (pdftotext -layout), without the empty pages at the end.
inline std::vector<std::string> PdftotextLayoutPages(const std::filesystem::path &APdf) {
  std::vector<std::string> pages;
  const std::string all = CommandOutput("pdftotext -layout '" + APdf.string() + "' - 2>/dev/null");
  for (size_t at = 0, ff; at < all.size(); at = ff + 1) {
    ff = all.find('\f', at);
    if (ff == std::string::npos) ff = all.size();
    pages.push_back(all.substr(at, ff - at));
  }
  while (!pages.empty() && pages.back().find_first_not_of(" \n") == std::string::npos) pages.pop_back();
  return pages;
}

// Each page of a PDF, "page N" and then its lines that hold text, trimmed, a line each.
inline std::string PdftotextPageLines(const std::filesystem::path &APdf) {
  const std::string text = CommandOutput("pdftotext '" + APdf.string() + "' - 2>/dev/null");
  std::string pages;
  int n = 0;
  for (size_t from = 0, end; (end = text.find('\f', from)) != std::string::npos; from = end + 1) {
    pages += "page " + std::to_string(++n) + "\n";
    std::istringstream page(text.substr(from, end - from));
    for (std::string line; std::getline(page, line);) {
      const size_t first = line.find_first_not_of(" \t"), last = line.find_last_not_of(" \t\r");
      if (first != std::string::npos) pages += line.substr(first, last - first + 1) + "\n";
    }
  }
  return pages;
}

}  // namespace kdn::test

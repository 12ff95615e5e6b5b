#pragma once
// What the pages of a document show at top and bottom, as laid out here and as LibreOffice's PDF
// of a file shows them, for the fixtures of SectionStoriesFixture.h.
#include <cctype>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "SectionStoriesFixture.h"
#include "TestSupport.h"
#include "layout/KDNGDIRecorder.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNPaginateDoc.h"
#include "layout/KDNPaintDoc.h"
#include "model/KDNLogParas.h"
#include "rtl/Unicode.h"

namespace kdn::test {

// The words (runs of letters and digits) of AText, one blank between them.
inline std::string StoryWords(const std::string &AText) {
  std::string out, word;
  for (const char c : AText + " ") {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      word += c;
    } else if (!word.empty()) {
      out += (out.empty() ? "" : " ") + word;
      word.clear();
    }
  }
  return out;
}

// Per page of ADoc laid out on the recording device: its header's and footer's words.
inline std::vector<std::pair<std::string, std::string>> OurPageStories(TKDNLogDocEditor &ADoc) {
  TKDNGDIRecorder gdi;
  gdi.FLogging = false;
  const Integer pages = KDNPaginateForPaint(&ADoc, &gdi);
  auto words = [](TKDNLogDocEditor *ASub) {
    return ASub ? StoryWords(StringToUTF8(ASub->Paras()->GetPlainText())) : std::string();
  };
  std::vector<std::pair<std::string, std::string>> out;
  for (Integer p = 0; p < pages; ++p)
    out.emplace_back(words(KDNPageHeaderFooter(&ADoc, p, false)), words(KDNPageHeaderFooter(&ADoc, p, true)));
  return out;
}

// What LibreOffice's PDF APdf shows otherwise than AFixture's pages (empty: as they are): per
// page, a header or footer word it lacks, or one of another page's it shows.
inline std::string PdfPageStoryFaults(const std::filesystem::path &APdf, const TSectionStoriesFixture &AFixture) {
  std::vector<std::string> all;
  for (const auto &[head, foot] : AFixture.Pages)
    for (const std::string &word : {head, foot})
      if (!word.empty()) all.push_back(word);
  const std::string pdf = "'" + APdf.string() + "'";
  std::string faults;
  const std::string pages = CommandOutput("pdfinfo " + pdf + " 2>/dev/null | grep '^Pages:'");
  if (StoryWords(pages) != "Pages " + std::to_string(AFixture.Pages.size()))
    faults += "pages: " + pages + " for " + std::to_string(AFixture.Pages.size()) + "\n";
  for (size_t p = 0; p < AFixture.Pages.size(); ++p) {
    const std::string n = std::to_string(p + 1);
    const std::string text = " " + StoryWords(CommandOutput("pdftotext -f " + n + " -l " + n + " " + pdf + " -")) + " ";
    const auto &[head, foot] = AFixture.Pages[p];
    for (const std::string &word : all) {
      const bool shown = text.find(" " + word + " ") != std::string::npos;
      if (shown != (word == head || word == foot))
        faults += "page " + n + (shown ? " shows " : " lacks ") + word + "\n";
    }
  }
  return faults;
}

}  // namespace kdn::test

// A comment's coloured words through an RTF save: each colour stands in the colour table and the
// word's \cfN names it, also where the comment holds a line break. Fixtures:
// Tests/data/rtf/comment-looks (its make_fixtures.py).
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "RtfWriteSupport.h"
#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace rtf_comment_looks {
namespace {

// The entries of an RTF's colour table as RRGGBB by their numbers (0, the automatic colour: "").
std::vector<std::string> ColourTable(const std::string &ARtf) {
  std::vector<std::string> out;
  const size_t start = ARtf.find("{\\colortbl");
  if (start == std::string::npos) return out;
  const std::string table = ARtf.substr(start, ARtf.find('}', start) - start);
  static const std::regex entry(R"(([^;]*);)");
  for (auto it = std::sregex_iterator(table.begin() + 10, table.end(), entry); it != std::sregex_iterator(); ++it) {
    std::smatch rgb;
    const std::string e = (*it)[1];
    if (!std::regex_search(e, rgb, std::regex(R"(\\red(\d+)\\green(\d+)\\blue(\d+))"))) {
      out.emplace_back();
      continue;
    }
    char hex[7];
    std::snprintf(hex, sizeof hex, "%02X%02X%02X", std::stoi(rgb[1]), std::stoi(rgb[2]), std::stoi(rgb[3]));
    out.emplace_back(hex);
  }
  return out;
}

TEST(RtfCommentLooks, AColouredWordAfterALineBreakHasItsColourInTheTable) {
  // Before, the colour table was gathered from a second reading of the comment that did not count
  // line breaks as its text, so such a comment's colours were left out and its words written \cf0.
  struct TCase {
    const char *File;
    std::vector<std::pair<std::string, std::string>> Words;  // word, its colour as the script writes it
  };
  const TCase cases[] = {
      {"break_then_colour.docx", {{"Tinted", "00A050"}}},
      {"two_breaks.docx", {{"Rose", "C01040"}, {"Sky", "3366CC"}}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.File);
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    TKDNReadDOCX(&doc).LoadFromFile(UTF8ToString(test::DataFile(std::string("rtf/comment-looks/") + c.File).string()));
    const std::string rtf = test::RtfSaved(&doc);
    const size_t note = rtf.find("{\\*\\annotation");
    ASSERT_NE(note, std::string::npos) << rtf;
    const std::string annotation = rtf.substr(note);
    EXPECT_EQ(test::CountWord(annotation, "line"), c.File == std::string("two_breaks.docx") ? 2 : 1) << annotation;
    const std::vector<std::string> table = ColourTable(rtf);
    for (const auto &[word, colour] : c.Words) {
      SCOPED_TRACE(word);
      std::smatch m;
      ASSERT_TRUE(std::regex_search(annotation, m, std::regex(R"(\\cf(\d+) )" + word))) << annotation;
      const size_t index = std::stoul(m[1]);
      ASSERT_GE(index, 1u) << rtf;
      ASSERT_LT(index, table.size()) << rtf;
      EXPECT_EQ(table[index], colour) << rtf;
    }
  }
}

}  // namespace
}  // namespace rtf_comment_looks
}  // namespace kdn

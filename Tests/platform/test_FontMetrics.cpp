// The vertical metrics the font store reads from the installed stand-in fonts, against the values
// fontTools reads from the same files (Tests/data/fonts/line-metrics.txt, made by the script beside
// it): a line is the Windows ascent plus descent plus only the external leading a Windows device
// adds, never the whole line gap of the horizontal header; a font that asks for its typographic
// metrics is spaced by them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "RequireTool.h"
#include "TestSupport.h"
#include "gdi/KDNFontsLinux.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

TEST(FontMetrics, LineGapIsTheWindowsExternalLeading) {
  std::ifstream in(test::DataFile("fonts/line-metrics.txt"));
  ASSERT_TRUE(in) << "line-metrics.txt missing";
  int faces = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const size_t bar = line.find('|'), space = line.find(' ', bar);
    const std::string name = line.substr(0, bar), file = line.substr(bar + 1, space - bar - 1);
    int em = 0, winAscent = 0, winDescent = 0, ascender = 0, descender = 0, lineGap = 0, ascent = 0, descent = 0,
        leading = 0;
    std::istringstream(line.substr(space)) >> em >> winAscent >> winDescent >> ascender >> descender >> lineGap >>
        ascent >> descent >> leading;
    const bool bold = file.find("-Bold") != std::string::npos;
    TKDNFontFace *face = KDNResolveFont(UTF8ToString(name), bold, false);
    ASSERT_NE(face, nullptr) << name;
    if (face->File.substr(face->File.rfind('/') + 1) != file) {
      std::printf("%s: %s not installed, not compared\n", name.c_str(), file.c_str());
      continue;
    }
    ++faces;
    TKDNFontOutline m;
    ASSERT_TRUE(KDNFontOutlineMetrics(face, m)) << file;
    EXPECT_EQ(m.EmSquare, em) << file;
    EXPECT_EQ(m.Ascent, ascent) << file << " (the Windows ascent is " << winAscent << ")";
    EXPECT_EQ(m.Descent, descent) << file << " (the Windows descent is " << winDescent << ")";
    EXPECT_EQ(m.LineGap, leading) << file << " (the header's line gap is " << lineGap << ")";
  }
  KDN_REQUIRE_TOOL(faces > 0, "the stand-in fonts of scripts/setup");
  // Single-spaced 11 pt Carlito, the most common body text: 13.43 pt a line, as the word processor
  // spaces it (its header's line gap of 452 units is all taken up by the Windows metrics).
  TKDNFontFace *carlito = KDNResolveFont(u"Calibri", false, false);
  if (carlito->Family == u"Carlito") {
    TKDNFontOutline m;
    ASSERT_TRUE(KDNFontOutlineMetrics(carlito, m));
    EXPECT_NEAR(11.0 * (m.Ascent + m.Descent + m.LineGap) / m.EmSquare, 13.43, 0.01);
  }
}

}  // namespace
}  // namespace kdn

// The font-subsetting service: subsets of installed fonts and of small drawn fixtures are checked
// by fontTools against the original font (Tests/data/fonts/check_font_package.py), and damaged
// fonts give nothing instead of a crash or a wrong font.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "RequireTool.h"
#include "TestSupport.h"
#include "gdi/KDNFontPackage.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

// The first of the paths that exists; empty when none does.
std::string Installed(std::initializer_list<const char *> APaths) {
  for (const char *p : APaths)
    if (fs::exists(p)) return p;
  return {};
}

std::u32string Codes(const char32_t *AText) {
  return AText;
}

// Subsets the font and has the oracle check the result against the original; its verdict.
std::string Verdict(const fs::path &AFont, Cardinal AFace, const std::u32string &AKeep) {
  std::string font = test::ReadFileBytes(AFont);
  std::vector<char32_t> keep(AKeep.begin(), AKeep.end());
  std::string subset = KDNCreateFontPackage(font, AFace, keep);
  if (subset.empty()) return "no subset";
  fs::path dir = test::FreshTestFolder("font_package");
  std::ofstream(dir / "subset.ttf", std::ios::binary) << subset;
  {
    std::ofstream list(dir / "keep.txt");
    char buf[16];
    for (char32_t c : keep) {
      std::snprintf(buf, sizeof buf, "%X\n", static_cast<unsigned>(c));
      list << buf;
    }
  }
  std::string out =
      test::CommandOutput("/usr/bin/python3 '" + (test::DataDir() / "fonts/check_font_package.py").string() + "' '" +
                          AFont.string() + "' " + std::to_string(AFace) + " '" + (dir / "subset.ttf").string() + "' '" +
                          (dir / "keep.txt").string() + "' 2>&1");
  fs::remove_all(dir);
  return out;
}

int Field(const std::string &AVerdict, const std::string &AName) {
  size_t at = AVerdict.find(AName + "=");
  return at == std::string::npos ? -1 : std::stoi(AVerdict.substr(at + AName.size() + 1));
}

struct TOracleCase {
  std::string Font;  // empty: not installed, skipped
  Cardinal Face;
  std::u32string Keep;
  int Composites, Depth;  // at least this many composite glyphs kept, nested this deep
};

void CheckCases(const std::vector<TOracleCase> &ACases) {
  int run = 0;
  for (const TOracleCase &c : ACases) {
    if (c.Font.empty()) continue;
    ++run;
    SCOPED_TRACE(c.Font + " face " + std::to_string(c.Face));
    std::string verdict = Verdict(c.Font, c.Face, c.Keep);
    ASSERT_EQ(verdict.rfind("ok ", 0), 0u) << verdict;
    EXPECT_GE(Field(verdict, "composites"), c.Composites) << verdict;
    EXPECT_GE(Field(verdict, "depth"), c.Depth) << verdict;
  }
  KDN_REQUIRE_TOOL(run > 0, "the fonts of scripts/setup");
}

TEST(FontPackage, DrawnFixturesAgreeWithTheOracle) {
  KDN_REQUIRE_TOOL(test::HavePythonModule("fontTools"), "python3-fonttools");
  const std::string dir = (test::DataDir() / "fonts").string();
  CheckCases({
      // A composite of a composite, a character beyond the BMP sharing a glyph, a glyph no kept
      // character reaches (C), a character the font lacks.
      {dir + "/package.ttf", 0, Codes(U"A\u00C1\u1EA4\U0001D400\u4E2D"), 2, 2},
      // A symbol font: the (3,0) map with its U+F0xx codes, not a Unicode map.
      {dir + "/package-symbol.ttf", 0, Codes(U"A\uF041\uF0C1"), 1, 1},
      // Each face of a collection, as a font of its own.
      {dir + "/package.ttc", 0, Codes(U"C"), 0, 0},
      {dir + "/package.ttc", 1, Codes(U"\uF042\uF0C1"), 1, 1},
  });
}

TEST(FontPackage, InstalledFontsAgreeWithTheOracle) {
  KDN_REQUIRE_TOOL(test::HavePythonModule("fontTools"), "python3-fonttools");
  const std::string liberation = Installed({"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                                            "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"});
  const std::string dejavu = Installed({"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"});
  const std::string zenhei = Installed({"/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"});
  CheckCases({
      {liberation, 0,
       Codes(U"Hello, World! Gr\u00FC\u00DFe \u0100\u017B \u03B1\u03B2\u03B3 \u0416\u0443\u043A \u20AC\u2026"), 0, 0},
      // é alone is a composite; ấ nests one composite in another; a heart and an emoji beyond the BMP.
      {dejavu, 0, Codes(U"\u00E9"), 1, 1},
      {dejavu, 0, Codes(U"\u00E9\u1EA5\u2665\U0001F600"), 2, 2},
      {zenhei, 0, Codes(U"\u4E2D\u6587\u4F60\u597D\u4E16\u754C abc\uFF0C\u3002"), 0, 0},
      {zenhei, 1, Codes(U"\u4E2D\u6587\u4F60\u597D\u4E16\u754C abc\uFF0C\u3002"), 0, 0},
  });
}

// A whole face (what the engine embeds of a collection when it cannot subset): every character
// of the plane, so that the character map needs many segments.
TEST(FontPackage, AWholeFaceOfACollection) {
  KDN_REQUIRE_TOOL(test::HavePythonModule("fontTools"), "python3-fonttools");
  std::u32string all;
  for (char32_t c = 0x20; c < 0xFFFE; ++c)
    if (c < 0xD800 || c > 0xDFFF) all += c;
  CheckCases({{Installed({"/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"}), 1, all, 0, 0},
              {Installed({"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}), 0, all, 100, 2}});
}

// ---- Damaged fonts

uint32_t ReadLong(const std::string &S, size_t AAt) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(S[AAt + i]);
  return v;
}

void WriteWord(std::string &S, size_t AAt, uint32_t v) {
  S[AAt] = static_cast<char>(v >> 8);
  S[AAt + 1] = static_cast<char>(v);
}

void WriteLong(std::string &S, size_t AAt, uint32_t v) {
  WriteWord(S, AAt, v >> 16);
  WriteWord(S, AAt + 2, v & 0xFFFF);
}

// The directory entry of a table in a single font.
size_t Entry(const std::string &AFont, const char *ATag) {
  size_t count = static_cast<uint8_t>(AFont[4]) << 8 | static_cast<uint8_t>(AFont[5]);
  for (size_t i = 0; i < count; ++i)
    if (AFont.compare(12 + i * 16, 4, ATag) == 0) return 12 + i * 16;
  ADD_FAILURE() << "no table " << ATag;
  return 0;
}

size_t TableAt(const std::string &AFont, const char *ATag) {
  return ReadLong(AFont, Entry(AFont, ATag) + 8);
}

// Where glyph g's data starts in the glyph table of the fixture (its offsets are short) and in
// the file.
size_t GlyphStart(const std::string &AFont, size_t g) {
  size_t loca = TableAt(AFont, "loca") + 2 * g;
  return 2 * (static_cast<size_t>(static_cast<uint8_t>(AFont[loca])) << 8 | static_cast<uint8_t>(AFont[loca + 1]));
}

size_t GlyphAt(const std::string &AFont, size_t g) {
  return TableAt(AFont, "glyf") + GlyphStart(AFont, g);
}

TEST(FontPackage, DamagedFontsGiveNothing) {
  const std::string good = test::ReadFileBytes(test::DataDir() / "fonts/package.ttf");
  const std::string ttc = test::ReadFileBytes(test::DataDir() / "fonts/package.ttc");
  const std::vector<char32_t> keep = {U'A', 0xC1, 0x1EA4, 0x1D400};
  ASSERT_FALSE(KDNCreateFontPackage(good, 0, keep).empty()) << "the fixture itself subsets";
  ASSERT_FALSE(KDNCreateFontPackage(ttc, 1, keep).empty());
  // Glyphs of the fixture: 1 A (simple, hinted), 4 Aacute (A + acute), 5 Adouble (Aacute + acute).
  struct TCase {
    const char *What;
    std::function<void(std::string &)> Damage;
    Cardinal Face = 0;
    const std::string *From = nullptr;
  };
  const TCase cases[] = {
      {"empty", [](std::string &s) { s.clear(); }},
      {"cut inside the header", [](std::string &s) { s.resize(11); }},
      {"cut inside the directory", [](std::string &s) { s.resize(40); }},
      {"outlines in CFF", [](std::string &s) { s.replace(0, 4, "OTTO"); }},
      {"more tables than the directory holds", [](std::string &s) { WriteWord(s, 4, 0xFFFF); }},
      {"a table past the end",
       [](std::string &s) { WriteLong(s, Entry(s, "glyf") + 8, static_cast<uint32_t>(s.size())); }},
      {"a table longer than the file", [](std::string &s) { WriteLong(s, Entry(s, "hmtx") + 12, 0xFFFFFFF0); }},
      {"no character map", [](std::string &s) { s.replace(Entry(s, "cmap"), 4, "cmaq"); }},
      {"no glyph offsets", [](std::string &s) { s.replace(Entry(s, "loca"), 4, "locb"); }},
      {"an unknown offset format", [](std::string &s) { WriteWord(s, TableAt(s, "head") + 50, 2); }},
      {"no glyphs", [](std::string &s) { WriteWord(s, TableAt(s, "maxp") + 4, 0); }},
      {"more glyphs than offsets", [](std::string &s) { WriteWord(s, TableAt(s, "maxp") + 4, 0x7FFF); }},
      {"no metrics", [](std::string &s) { WriteWord(s, TableAt(s, "hhea") + 34, 0); }},
      {"more metrics than glyphs", [](std::string &s) { WriteWord(s, TableAt(s, "hhea") + 34, 9); }},
      {"glyph offsets running backwards", [](std::string &s) { WriteWord(s, TableAt(s, "loca") + 4, 0); }},
      {"the last glyph past the glyph table",
       [](std::string &s) {
         WriteWord(s, TableAt(s, "loca") + 16, static_cast<uint32_t>(ReadLong(s, Entry(s, "glyf") + 12) / 2 + 2));
       }},
      {"a kept glyph's instructions past its end",
       [](std::string &s) { WriteWord(s, GlyphAt(s, 1) + 10 + 2, 0x4000); }},
      {"a component the font lacks", [](std::string &s) { WriteWord(s, GlyphAt(s, 4) + 12, 8); }},
      {"a composite containing itself", [](std::string &s) { WriteWord(s, GlyphAt(s, 4) + 12, 4); }},
      {"two composites containing each other", [](std::string &s) { WriteWord(s, GlyphAt(s, 4) + 12, 5); }},
      {"a composite cut after its first flags",
       [](std::string &s) { WriteWord(s, TableAt(s, "loca") + 12, static_cast<uint32_t>(GlyphStart(s, 5) + 12) / 2); }},
      {"a face the single font does not have", [](std::string &) {}, 1},
      {"a face the collection does not have", [](std::string &) {}, 2, &ttc},
      {"a collection counting more faces than it lists", [](std::string &s) { WriteLong(s, 8, 0x40000000); },
       0x3FFFFFFF, &ttc},
      {"a collection's face past the end",
       [](std::string &s) { WriteLong(s, 16, static_cast<uint32_t>(s.size() - 4)); }, 1, &ttc},
  };
  for (const TCase &c : cases) {
    std::string font = c.From ? *c.From : good;
    c.Damage(font);
    EXPECT_EQ(KDNCreateFontPackage(font, c.Face, keep).size(), 0u) << c.What;
  }
}

}  // namespace
}  // namespace kdn

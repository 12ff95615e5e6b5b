// The Unicode characters of the symbol fonts' codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "layout/KDNSymbolFonts.h"

namespace kdn {
namespace {

// Each table lists every code once, in order, and maps it into the basic plane.
TEST(SymbolFonts, TablesAreOrderedAndComplete) {
  // The parameter is generic because the two tables differ in length, 132 and 126 entries, and
  // pass through the same checks.
  auto check = [](const auto &table) {
    // The comparison uses <= so that two equal neighbours count as out of order: a code listed
    // twice fails here, where < would let it pass.
    EXPECT_TRUE(std::is_sorted(std::begin(table), std::end(table),
                               [](const TKDNSymbolMap &a, const TKDNSymbolMap &b) { return a.Code <= b.Code; }));
    for (const TKDNSymbolMap &m : table) {
      EXPECT_GE(m.Code, 0x20);
      EXPECT_NE(m.Unicode, 0);
      EXPECT_FALSE(m.Unicode >= 0xE000 && m.Unicode <= 0xF8FF) << int(m.Code);  // never back into the private area
    }
  };
  check(KDNSymbolFontMap);
  check(KDNWingdingsFontMap);
  EXPECT_EQ(std::size(KDNSymbolFontMap), 132u);
  EXPECT_EQ(std::size(KDNWingdingsFontMap), 126u);
}

TEST(SymbolFonts, CodesOfEachFamily) {
  // A code counts the same with or without the 0xF000 offset: 0xF0B7 and 0xB7 both give 0x2022 in
  // Symbol. Zero stands for no character, as for 0x1F and 0x100, on either side of the byte range.
  struct Case {
    const char16_t *family;
    char32_t code;
    char32_t unicode;
  } cases[] = {
      {u"Symbol", 0xF0B7, 0x2022},    {u"Symbol", 0xB7, 0x2022},      {u"symbol ", 0xF061, 0x03B1},
      {u"Symbol", 0xF0DA, 0x2228},    {u"Symbol", 0x28, 0x28},        {u"Symbol", 0xF0FF, 0},
      {u"Wingdings", 0xF028, 0x260E}, {u"Wingdings", 0x28, 0x260E},   {u"Wingdings", 0xF0FC, 0x2713},
      {u"Wingdings", 0xF0A7, 0x25AA}, {u"Wingdings", 0xF081, 0x2460}, {u"Wingdings", 0xF0E0, 0x2192},
      {u"Wingdings", 0xF0FE, 0x2611}, {u"Wingdings", 0xF041, 0x270C}, {u"Wingdings", 0xF030, 0},
      {u"Calibri", 0xF0B7, 0x2022},   {u"Symbol", 0x1F, 0},           {u"Symbol", 0x100, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(KDNSymbolCharacter(c.family, c.code), c.unicode) << std::hex << uint32_t(c.code);
  EXPECT_TRUE(KDNIsSymbolFontFamily(u"Wingdings"));
  EXPECT_TRUE(KDNIsSymbolFontFamily(u" Symbol"));
  // Calibri is no symbol family, although its 0xF0B7 converts above.
  EXPECT_FALSE(KDNIsSymbolFontFamily(u"Calibri"));
}

}  // namespace
}  // namespace kdn

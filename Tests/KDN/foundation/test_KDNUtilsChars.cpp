// Character classes checked against the Unicode general categories.
#include <gtest/gtest.h>

#include "foundation/KDNUtils.h"

namespace kdn {
namespace {

// One UTF-16 unit with its expected class. Both table tests read the same rows, so a new row must
// hold for CharIsPunctuation and for CharacterType.
struct CharClassCase {
  char16_t Code;
  const char *Category;  // for the failure message
  // One flag for two classes, because CharIsPunctuation answers true for white space as well: the
  // comma and U+0020 are both true. U+0008 is false, as it lies outside the controls 9 to 13.
  bool PunctuationOrSpace;
};

// Expected classes come from the Unicode character database (version 14): punctuation is every
// category P*, white space is Zs, Zl, Zp and the controls 9..13 and U+0085.
constexpr CharClassCase kCharClasses[] = {
    {0x0041, "Lu", false}, {0x007A, "Ll", false}, {0x0030, "Nd", false}, {0x0039, "Nd", false}, {0x0020, "Zs", true},
    {0x0009, "Cc", true},  {0x000A, "Cc", true},  {0x000B, "Cc", true},  {0x000D, "Cc", true},  {0x0008, "Cc", false},
    {0x0000, "Cc", false}, {0x001F, "Cc", false}, {0x002C, "Po", true},  {0x002E, "Po", true},  {0x0021, "Po", true},
    {0x003F, "Po", true},  {0x0022, "Po", true},  {0x0027, "Po", true},  {0x0028, "Ps", true},  {0x0029, "Pe", true},
    {0x005B, "Ps", true},  {0x007D, "Pe", true},  {0x005F, "Pc", true},  {0x002D, "Pd", true},  {0x002B, "Sm", false},
    {0x0024, "Sc", false}, {0x003C, "Sm", false}, {0x007E, "Sm", false}, {0x005E, "Sk", false}, {0x0060, "Sk", false},
    {0x0040, "Po", true},  {0x0023, "Po", true},  {0x0025, "Po", true},  {0x0026, "Po", true},  {0x002A, "Po", true},
    {0x002F, "Po", true},  {0x005C, "Po", true},  {0x0085, "Cc", true},  {0x00A0, "Zs", true},  {0x00A1, "Po", true},
    {0x00A7, "Po", true},  {0x00A9, "So", false}, {0x00AB, "Pi", true},  {0x00B6, "Po", true},  {0x00B7, "Po", true},
    {0x00BB, "Pf", true},  {0x00BF, "Po", true},  {0x00D7, "Sm", false}, {0x00E9, "Ll", false}, {0x00F7, "Sm", false},
    {0x0391, "Lu", false}, {0x03B1, "Ll", false}, {0x03AC, "Ll", false}, {0x037E, "Po", true},  {0x0387, "Po", true},
    {0x03F6, "Sm", false}, {0x0410, "Lu", false}, {0x044F, "Ll", false}, {0x05BE, "Pd", true},  {0x05D0, "Lo", false},
    {0x05F3, "Po", true},  {0x060C, "Po", true},  {0x061B, "Po", true},  {0x061F, "Po", true},  {0x0627, "Lo", false},
    {0x0660, "Nd", false}, {0x066A, "Po", true},  {0x066B, "Po", true},  {0x06D4, "Po", true},  {0x2002, "Zs", true},
    {0x2003, "Zs", true},  {0x200B, "Cf", false}, {0x2010, "Pd", true},  {0x2013, "Pd", true},  {0x2014, "Pd", true},
    {0x2018, "Pi", true},  {0x2019, "Pf", true},  {0x201C, "Pi", true},  {0x201D, "Pf", true},  {0x2020, "Po", true},
    {0x2022, "Po", true},  {0x2026, "Po", true},  {0x2028, "Zl", true},  {0x2029, "Zp", true},  {0x2030, "Po", true},
    {0x203F, "Pc", true},  {0x2044, "Sm", false}, {0x20AC, "Sc", false}, {0x2190, "Sm", false}, {0x2212, "Sm", false},
    {0x221E, "Sm", false}, {0x25CF, "So", false}, {0x2605, "So", false}, {0x3000, "Zs", true},  {0x3001, "Po", true},
    {0x3002, "Po", true},  {0x300C, "Ps", true},  {0x300D, "Pe", true},  {0x3010, "Ps", true},  {0x30FB, "Po", true},
    {0x3042, "Lo", false}, {0x30A2, "Lo", false}, {0x4E00, "Lo", false}, {0x6F22, "Lo", false}, {0xFF01, "Po", true},
    {0xFF0C, "Po", true},  {0xFF1F, "Po", true},  {0xFF5E, "Sm", false}, {0xFE50, "Po", true},  {0xFFFD, "So", false},
    {0xE000, "Co", false}, {0xD800, "Cs", false},
};

// Symbols are the easy mistake here: "+", "$" and "^" (Sm, Sc, Sk) are not punctuation, while "@",
// "#" and "%" (Po) are. The zero width space U+200B is a format character and so is not white
// space either.
TEST(CharClasses, PunctuationFollowsUnicodeCategories) {
  for (const auto &c : kCharClasses)
    EXPECT_EQ(CharIsPunctuation(c.Code), c.PunctuationOrSpace)
        << "U+" << std::hex << int(c.Code) << " category " << c.Category;
}

// The classes overlap, so their order matters. Space, tab, line feed and carriage return are
// flagged true in the table, and would be expected as punctuation if that flag were asked first.
TEST(CharClasses, CharacterTypeOrdersTheClasses) {
  for (const auto &c : kCharClasses) {
    TKDNCharType expected;
    // The backspace (8) counts as white space although its table flag is false. The vertical tab
    // (11) is not in this list, so its flag makes it punctuation.
    if (c.Code == 8 || c.Code == 9 || c.Code == 10 || c.Code == 32)
      expected = actWhitespace;
    else if (c.Code == 13)
      expected = actEndOfPara;
    else if (c.PunctuationOrSpace)
      expected = actPunctuation;
    else
      expected = actAny;
    EXPECT_EQ(CharacterType(c.Code), expected) << "U+" << std::hex << int(c.Code) << " category " << c.Category;
  }
}

TEST(CharClasses, AsciiPredicates) {
  // The range runs far past ASCII on purpose: it shows that U+00A0, U+2003, the hyphen U+2010 and
  // accented letters are not taken for their ASCII relatives.
  for (int code = 0; code < 0x3000; ++code) {
    Char c = static_cast<Char>(code);
    SCOPED_TRACE(code);
    // Only the lower bound counts, so 127 and the controls from 128 to 159 are printable here.
    EXPECT_EQ(CharIsPrintable(c), code > 31);
    EXPECT_EQ(CharIsSpace(c), code == 32);
    EXPECT_EQ(CharIsWhitespace(c), code == 8 || code == 9 || code == 10 || code == 32);
    // Differs from CharIsWhitespace by the vertical tab (11) alone; the carriage return (13)
    // belongs to neither.
    EXPECT_EQ(CharIsWhitespaceOrHardLB(c), code == 8 || code == 9 || code == 10 || code == 11 || code == 32);
    EXPECT_EQ(CharIsBreakingChar(c), code == '-');
    bool alnum = (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
    EXPECT_EQ(CharIsAlphaNum(c), alnum);
  }
}

}  // namespace
}  // namespace kdn

/*
 * Pins down how numbers become text and text becomes numbers: Format, the float formatters,
 * rounding, hex, the parsers and MulDiv. The tests are mostly tables walked by a loop, and where
 * separators matter a flag picks dot-decimal or comma-decimal settings. The functions do not share
 * one rounding rule: 1.005 to two decimals is 1.00 in Format and FormatFloat but 1.01 in
 * FloatToStrF, and Round takes halves to even where MulDiv takes them away from zero. A result
 * that looks odd in one table may therefore be the rule of that function, and the tables should
 * not be made to agree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

using namespace kdn;

// The expected texts of these tables were computed with Free Pascal 3.2's SysUtils, which follows
// the same runtime conventions, with the en-US settings and a decimal-comma variant (',' decimal,
// '.' thousands, "EUR" after the amount). Where a row differs from it, the comment says why.

namespace {

// Fields not set here, such as the number of currency decimals, keep their defaults.
TFormatSettings CommaSettings() {
  TFormatSettings fs;
  fs.DecimalSeparator = u',';
  fs.ThousandSeparator = u'.';
  fs.CurrencyString = u"EUR";
  // Format 3 writes the amount, a space and the currency, as in 1.234,50 EUR; negative format 8
  // puts a minus in front of that.
  fs.CurrencyFormat = 3;
  fs.NegCurrFormat = 8;
  return fs;
}

const TFormatSettings &Settings(bool comma) {
  // Built once and never destroyed before the program ends, so the returned reference outlives the
  // call.
  static const TFormatSettings c = CommaSettings();
  return comma ? c : FormatSettings();
}

// Narrow text is needed for the trace and for the << of the failure messages.
std::string U8(const String &s) {
  return StringToUTF8(s);
}

}  // namespace

// The type of an argument has to fit the letter, with no conversion between integer, float and
// text: %d with 1.5, %f with 1 and %s with 1 all throw. The C++ type of a literal in a row
// therefore matters: -1 prints as eight hex digits, Int64(-1) as sixteen.
TEST(Format, MatchesTheReferenceTable) {
  // For integers the precision is the least number of digits, not counting the sign, and the width
  // pads afterwards: "%6.3d" of -7 makes -007, then two spaces in front. For text the precision is
  // a cut: "%6.2s" of abcdef keeps ab and pads it to six. A * takes the number from the argument
  // before the value.
  struct Case {
    // An index also sets where counting goes on. In "%1:s %0:s %s" the second item takes argument
    // 0, so the plain %s takes argument 1 and the result is b a b. An index past the last argument
    // throws.
    const char16_t *format;
    // With %e the precision counts all significant digits, not decimals: "%.2e" of 1234.5 is
    // 1.2E+003, with three exponent digits. %g switches to an exponent when the precision cannot
    // hold the whole part: "%.3g" of 1234.5 is 1.23E3, while 0.000123456 stays 0.000123.
    TVarRecs args;
    // %f rounds the stored binary value with halves away from zero. 0.125 is exact and gives 0.13,
    // but 1.005 is stored slightly below and gives 1.00. A result that rounds to zero loses its
    // minus, so -0.001 gives 0.00. Asking for 20 decimals of 0.1 gives the same 18 as "%.18f".
    bool comma;
    const char16_t *expected;  // nullptr: EConvertError
  } cases[] = {
      {u"%d", {0}, false, u"0"},
      {u"%d", {-42}, false, u"-42"},
      {u"%d", {2147483647}, false, u"2147483647"},
      {u"%d", {-2147483648}, false, u"-2147483648"},
      {u"%d", {Int64(-9223372036854775807)}, false, u"-9223372036854775807"},
      {u"%d", {Int64(1234567890123)}, false, u"1234567890123"},
      {u"%5d|%-5d|", {42, 42}, false, u"   42|42   |"},
      {u"%.3d", {7}, false, u"007"},
      {u"%.3d", {-7}, false, u"-007"},
      {u"%6.3d", {-7}, false, u"  -007"},
      {u"%-6.3d|", {7}, false, u"007   |"},
      {u"%.0d", {0}, false, u"0"},
      {u"%2d", {12345}, false, u"12345"},
      {u"%u", {42}, false, u"42"},
      {u"%u", {-1}, false, u"4294967295"},
      {u"%x", {255}, false, u"FF"},
      {u"%X", {255}, false, u"FF"},
      {u"%.4x", {255}, false, u"00FF"},
      {u"%x", {-1}, false, u"FFFFFFFF"},
      {u"%x", {Int64(-1)}, false, u"FFFFFFFFFFFFFFFF"},
      {u"%8x|%-8X|", {48879, 48879}, false, u"    BEEF|BEEF    |"},
      {u"%x", {Int64(78187493530)}, false, u"123456789A"},
      {u"%s", {u"abc"}, false, u"abc"},
      {u"%5s|%-5s|", {u"ab", u"ab"}, false, u"   ab|ab   |"},
      {u"%.2s", {u"abcdef"}, false, u"ab"},
      {u"%6.2s|", {u"abcdef"}, false, u"    ab|"},
      {u"%s", {u'x'}, false, u"x"},
      {u"%s%s", {u"", u"z"}, false, u"z"},
      {u"%1:s %0:s %s", {u"a", u"b", u"c"}, false, u"b a b"},
      {u"%0:s-%0:s", {u"q"}, false, u"q-q"},
      {u"%*d", {5, 42}, false, u"   42"},
      {u"%-*d|", {5, 42}, false, u"42   |"},
      {u"%.*f", {3, 3.14159}, false, u"3.142"},
      {u"%*.*f", {8, 2, 3.14159}, false, u"    3.14"},
      {u"%%|%d%%", {50}, false, u"%|50%"},
      {u"100%%", {}, false, u"100%"},
      {u"%f", {1234.5}, false, u"1234.50"},
      {u"%.0f", {0.5}, false, u"1"},
      {u"%.0f", {1.5}, false, u"2"},
      {u"%.0f", {2.5}, false, u"3"},
      {u"%.0f", {-2.5}, false, u"-3"},
      {u"%.1f", {0.25}, false, u"0.3"},
      {u"%.1f", {0.35}, false, u"0.3"},
      {u"%.2f", {1.005}, false, u"1.00"},
      {u"%.2f", {2.675}, false, u"2.67"},
      {u"%.2f", {-1.005}, false, u"-1.00"},
      {u"%.2f", {0.125}, false, u"0.13"},
      {u"%.2f", {1e-10}, false, u"0.00"},
      {u"%.2f", {-1e-10}, false, u"0.00"},
      {u"%.2f", {-0.001}, false, u"0.00"},
      {u"%.3f", {1.0005}, false, u"1.000"},
      {u"%.0f", {1e+20}, false, u"100000000000000000000"},
      {u"%.0f", {1.2345678901234568e+17}, false, u"123456789012345680"},
      {u"%.2f", {1000000000000000.2}, false, u"1000000000000000.25"},
      {u"%.18f", {0.1}, false, u"0.100000000000000006"},
      {u"%.20f", {0.1}, false, u"0.100000000000000006"},
      {u"%.17f", {0.1}, false, u"0.10000000000000001"},
      {u"%8.2f|", {-3.14159}, false, u"   -3.14|"},
      {u"%-8.2f|", {3.14159}, false, u"3.14    |"},
      {u"%.2f", {1234.5}, true, u"1234,50"},
      {u"%n", {1234567.891}, false, u"1,234,567.89"},
      {u"%n", {-1234567.891}, false, u"-1,234,567.89"},
      {u"%.0n", {999.5}, false, u"1,000"},
      {u"%.1n", {-1234.56}, false, u"-1,234.6"},
      {u"%n", {1234567.891}, true, u"1.234.567,89"},
      {u"%n", {0.5}, false, u"0.50"},
      {u"%.2n", {123.0}, false, u"123.00"},
      {u"%e", {1234.5}, false, u"1.2345000000000000E+003"},
      {u"%.2e", {1234.5}, false, u"1.2E+003"},
      {u"%.3e", {-0.000123456}, false, u"-1.23E-004"},
      {u"%e", {0.0}, false, u"0.0000000000000000E+000"},
      {u"%.1e", {9.96}, false, u"1.0E+001"},
      {u"%e", {1e+300}, false, u"1.0000000000000001E+300"},
      {u"%.4e", {1.5e-300}, false, u"1.500E-300"},
      {u"%10.2e|", {1234.5}, false, u"  1.2E+003|"},
      {u"%e", {1234.5}, true, u"1,2345000000000000E+003"},
      {u"%g", {1e+20}, false, u"1E20"},
      {u"%g", {1e-05}, false, u"0.000010000000000000001"},
      {u"%g", {0.0001}, false, u"0.0001"},
      {u"%g", {123.456}, false, u"123.456"},
      {u"%g", {1000000000000000.0}, false, u"1000000000000000"},
      {u"%g", {1e+16}, false, u"10000000000000000"},
      {u"%g", {-1.5e-07}, false, u"-1.4999999999999999E-7"},
      {u"%g", {0.3333333333333333}, false, u"0.33333333333333331"},
      {u"%.3g", {1234.5}, false, u"1.23E3"},
      {u"%.3g", {0.000123456}, false, u"0.000123"},
      {u"%g", {0.0}, false, u"0"},
      {u"%g", {1.5}, true, u"1,5"},
      {u"%.10g", {0.6666666666666666}, false, u"0.6666666667"},
      {u"%m", {1234.5}, false, u"$1,234.50"},
      {u"%m", {-1234.5}, false, u"($1,234.50)"},
      {u"%.0m", {1234.5}, false, u"$1,235"},
      {u"%m", {0.0}, false, u"$0.00"},
      {u"%m", {-1234.5}, true, u"-1.234,50 EUR"},
      {u"%m", {1234.5}, true, u"1.234,50 EUR"},
      {u"%d", {u"x"}, false, nullptr},      // EConvertError
      {u"%d", {1.5}, false, nullptr},       // EConvertError
      {u"%s", {1}, false, nullptr},         // EConvertError
      {u"%f", {1}, false, nullptr},         // EConvertError
      {u"%f", {u"1"}, false, nullptr},      // EConvertError
      {u"%d %d", {1}, false, nullptr},      // EConvertError
      {u"%z", {1}, false, nullptr},         // an unknown type is an error, not an empty text
      {u"%", {1}, false, nullptr},          // so is a lone percent sign
      {u"%2:d", {1, 2}, false, nullptr},    // EConvertError
      {u"%x", {1.5}, false, nullptr},       // EConvertError
      {u"%s", {Int64(5)}, false, nullptr},  // EConvertError
      {u"%5", {1}, false, nullptr},         // EConvertError
      {u"Row %d: Unknown Element \"%s\"", {12, u"w:foo"}, false, u"Row 12: Unknown Element \"w:foo\""},
      {u"_Toc%.8d", {1}, false, u"_Toc00000001"},
      {u"%d-%.2d-%.2dT%.2d:%.2d:%.2dZ", {2024, 2, 9, 7, 5, 3}, false, u"2024-02-09T07:05:03Z"},
      {u"%.2d", {123}, false, u"123"},
      {u"%3.1f%%", {12.345}, false, u"12.3%"},
      {u"%.15g", {0.1}, false, u"0.1"},
      {u"%.17g", {0.1}, false, u"0.10000000000000001"},
  };
  for (const auto &c : cases) {
    // Names the row in both branches, since many rows differ only in their format.
    SCOPED_TRACE(U8(c.format));
    if (c.expected) {
      EXPECT_EQ(U8(Format(c.format, c.args, Settings(c.comma))), U8(c.expected));
    } else {
      EXPECT_THROW(Format(c.format, c.args, Settings(c.comma)), EConvertError);
    }
  }
}

TEST(Format, ErrorsNameTheFormat) {
  try {
    Format(u"%d items", {u"x"});
    FAIL();
  } catch (const EConvertError &e) {
    // Both failures throw the same class, so only the message tells an argument of the wrong type
    // from one too few.
    EXPECT_EQ(e.Message(), u"Format '%d items' invalid or incompatible with argument");
  }
  try {
    Format(u"%s and %s", {u"x"});
    FAIL();
  } catch (const EConvertError &e) {
    EXPECT_EQ(e.Message(), u"No argument for format '%s and %s'");
  }
}

TEST(Format, TakesPointersAndUtf8Text) {
  int x = 0;
  String p = Format(u"%p", {static_cast<const void *>(&x)});
  // The address changes from run to run, so only its length is checked: 16 hex digits for 64 bits,
  // with leading zeros, as the null pointer shows.
  EXPECT_EQ(p.size(), 16u);
  EXPECT_EQ(Format(u"%p", {nullptr}), u"0000000000000000");
  // Narrow text is decoded as UTF-8, so the bytes C3 A9 become one character instead of two.
  EXPECT_EQ(Format(u"%s|%s", {"caf\xC3\xA9", std::string("x")}), u"caf\u00e9|x");
  // A uint8_t is taken as a number, although C++ streams would print it as a character.
  EXPECT_EQ(Format(u"%d %u", {size_t(7), uint8_t(200)}), u"7 200");
}

TEST(FloatToStr, MatchesTheReferenceTable) {
  struct Case {
    // Values are shown with 15 significant digits, which hides binary noise: 0.30000000000000004
    // becomes 0.3 and 1.0000000000000002 becomes 1. The text therefore does not always lead back
    // to the same double.
    double value;
    bool comma;
    // Plain notation ends where 15 digits no longer hold the whole part: 999999999999999 is
    // written out, the next integer is 1E15. On the small side 0.00001 is still plain, but -1.5E-7
    // has an exponent.
    const char16_t *expected;
  } cases[] = {
      {0.0, false, u"0"},
      {1.0, false, u"1"},
      {-1.0, false, u"-1"},
      {0.1, false, u"0.1"},
      {0.30000000000000004, false, u"0.3"},
      {0.3333333333333333, false, u"0.333333333333333"},
      {-0.6666666666666666, false, u"-0.666666666666667"},
      {1000000000000000.0, false, u"1E15"},
      {100000000000000.0, false, u"100000000000000"},
      {999999999999999.0, false, u"999999999999999"},
      {1234567890123456.8, false, u"1.23456789012346E15"},
      {1e-05, false, u"0.00001"},
      {0.0001, false, u"0.0001"},
      {0.00012345, false, u"0.00012345"},
      {-1.5e-07, false, u"-1.5E-7"},
      {1e+100, false, u"1E100"},
      {1.7976931348623157e+308, false, u"1.79769313486232E308"},
      {5e-324, false, u"4.94065645841247E-324"},
      {123.456, false, u"123.456"},
      {-123.456, false, u"-123.456"},
      {1.0000000000000002, false, u"1"},
      {100.0, false, u"100"},
      {2.5, false, u"2.5"},
      {1e+21, false, u"1E21"},
      {12345678.9, false, u"12345678.9"},
      {std::numeric_limits<double>::infinity(), false, u"+Inf"},
      {-std::numeric_limits<double>::infinity(), false, u"-Inf"},
      {std::numeric_limits<double>::quiet_NaN(), false, u"Nan"},
      {0.5, false, u"0.5"},
      {1234.5, false, u"1234.5"},
      {1234.5, true, u"1234,5"},
      {-0.001, true, u"-0,001"},
      {1e-05, true, u"0,00001"},
  };
  for (const auto &c : cases) EXPECT_EQ(U8(FloatToStr(c.value, Settings(c.comma))), U8(c.expected)) << c.value;
  EXPECT_EQ(FloatToStr(0.5), u"0.5");  // the default settings use '.'
}

TEST(FloatToStrF, MatchesTheReferenceTable) {
  struct Case {
    // Rounding starts from at most 15 significant digits, not from the binary value. There 1.005
    // is exactly 1.00500000000000, so the half goes up to 1.01, and 0.045 likewise gives 0.05.
    double value;
    TFloatFormat format;
    // The meaning of digits depends on the format: decimals for fixed, number and currency, but
    // the least number of exponent digits for ffExponent. With precision 4, 1234.5 gives 1.235E+03
    // for digits 2 and 1.235E+3 for digits 0.
    int precision, digits;
    bool comma;
    // A small precision does not shorten a fixed number: 123456.789 with precision 4 and two
    // decimals is still 123456.79.
    const char16_t *expected;
  } cases[] = {
      {1234.5, ffGeneral, 15, 0, false, u"1234.5"},
      {1234.5, ffGeneral, 3, 0, false, u"1.23E3"},
      {1.2345e-05, ffGeneral, 15, 0, false, u"0.000012345"},
      {1234.5, ffExponent, 4, 2, false, u"1.235E+03"},
      {1234.5, ffExponent, 15, 0, false, u"1.23450000000000E+3"},
      {-0.000123, ffExponent, 3, 4, false, u"-1.23E-0004"},
      {1234.5, ffExponent, 4, 0, false, u"1.235E+3"},
      {0.0, ffExponent, 5, 2, false, u"0.0000E+00"},
      {1234.5, ffFixed, 15, 2, false, u"1234.50"},
      {1.005, ffFixed, 15, 2, false, u"1.01"},
      {2.5, ffFixed, 15, 0, false, u"3"},
      {-2.5, ffFixed, 15, 0, false, u"-3"},
      {1e+20, ffFixed, 15, 2, false, u"100000000000000000000.00"},
      {123456.789, ffFixed, 4, 2, false, u"123456.79"},
      {123456.789, ffFixed, 6, 1, false, u"123456.8"},
      {-0.004, ffFixed, 15, 2, false, u"0.00"},
      {1234567.891, ffNumber, 15, 2, false, u"1,234,567.89"},
      {-1234567.891, ffNumber, 15, 0, false, u"-1,234,568"},
      {999.999, ffNumber, 15, 2, false, u"1,000.00"},
      {12.5, ffNumber, 15, 0, false, u"13"},
      {1234.5, ffCurrency, 15, 2, false, u"$1,234.50"},
      {-1234.5, ffCurrency, 15, 2, false, u"($1,234.50)"},
      {0.125, ffCurrency, 15, 2, false, u"$0.13"},
      {1e+20, ffNumber, 15, 2, false, u"100,000,000,000,000,000,000.00"},
      {1234.5, ffFixed, 15, 2, true, u"1234,50"},
      {1234567.891, ffNumber, 15, 2, true, u"1.234.567,89"},
      {-1234.5, ffCurrency, 15, 2, true, u"-1.234,50 EUR"},
      {1234.5, ffExponent, 4, 2, true, u"1,235E+03"},
      {0.5, ffFixed, 15, 0, false, u"1"},
      {1.5, ffFixed, 15, 0, false, u"2"},
      {0.045, ffFixed, 15, 2, false, u"0.05"},
      {1.2345678901234566e+17, ffGeneral, 15, 0, false, u"1.23456789012346E17"},
      {std::numeric_limits<double>::quiet_NaN(), ffFixed, 15, 2, false, u"Nan"},
      {std::numeric_limits<double>::infinity(), ffNumber, 15, 2, false, u"+Inf"},  // no thousand separator in "+Inf"
      {-std::numeric_limits<double>::infinity(), ffGeneral, 15, 0, false, u"-Inf"},
      {5e-05, ffGeneral, 15, 0, false, u"0.00005"},
      // Digits past the 15th significant one are not shown (the reference shows binary noise there).
      {1.0 / 3, ffFixed, 15, 20, false, u"0.333333333333333000"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(U8(FloatToStrF(c.value, c.format, c.precision, c.digits, Settings(c.comma))), U8(c.expected))
        << c.value << " " << int(c.format) << " " << c.precision << " " << c.digits;
}

TEST(FormatFloat, MatchesTheReferenceTable) {
  struct Case {
    // Semicolons split the format into sections for positive, negative and zero values. A negative
    // section gets no minus of its own: "0.00;(0.00)" turns -12.345 into (12.35), and "-#,##0"
    // shows just the one minus it contains.
    const char16_t *format;
    // A 0 forces a digit and a # shows one only where needed: "000.00" gives 003.14, while "#.##"
    // of 0 gives empty text. Unlike Format, a negative value that rounds to zero keeps its minus,
    // so -0.001 gives -0.00; a true negative zero shows none.
    double value;
    // The percent sign is plain text and does not multiply: "0%" of 0.5 rounds to 1%. An empty
    // format gives general notation, and so does 1e20 under "0.00", while 1e15 still follows its
    // format.
    bool comma;
    // Inside a format the dot and the comma are fixed marks; the settings decide what is written.
    // "#,##0.00" gives 1.234,50 under the comma settings.
    const char16_t *expected;
  } cases[] = {
      {u"0.00", 1.005, false, u"1.00"},
      {u"0.00", 2.675, false, u"2.67"},
      {u"0.00", -0.125, false, u"-0.13"},
      {u"0.00", 0.125, false, u"0.13"},
      {u"#,##0.00", -1234.565, false, u"-1,234.57"},
      {u"#,##0.00", 1234567.891, false, u"1,234,567.89"},
      {u"0.0", 0.05, false, u"0.1"},
      {u"0", 2.5, false, u"3"},
      {u"0", -2.5, false, u"-3"},
      {u"0", 0.4, false, u"0"},
      {u"#", 0.0, false, u""},
      {u"#.##", 0.0, false, u""},
      {u"0.###", 1.5, false, u"1.5"},
      {u"#.###", 1.2345, false, u"1.234"},
      {u"000.00", 3.14159, false, u"003.14"},
      {u"0.00E+00", 1234.5, false, u"1.23E+03"},
      {u"0.00E-00", 0.0001234, false, u"1.23E-04"},
      {u"0.###E+0", 123456.0, false, u"1.235E+5"},
      {u"#,##0", 1234567.0, false, u"1,234,567"},
      {u"0.00;(0.00)", -12.345, false, u"(12.35)"},
      {u"0.00;(0.00);\"zero\"", 0.0, false, u"zero"},
      {u"0.00;;", -5.0, false, u"-5.00"},  // an empty section uses the first
      {u"\"Total: \"0.00", 12.5, false, u"Total: 12.50"},
      {u"'x'0", 7.0, false, u"x7"},
      {u"#,##0.00 \"EUR\"", 1234.5, false, u"1,234.50 EUR"},
      {u"0%", 0.5, false, u"1%"},
      {u"", 1234.5, false, u"1234.5"},
      {u"0.00", 1e+20, false, u"1E20"},
      {u"#,##0.00", 1234.5, true, u"1.234,50"},
      {u"0.00", -0.001, false, u"-0.00"},
      {u"0.0", -0.04, false, u"-0.0"},
      {u"#,##0.###", 1234.5678, false, u"1,234.568"},
      {u"00", 7.0, false, u"07"},
      {u"0.00", 999.999, false, u"1000.00"},
      {u"#0.0#", 1.0, false, u"1.0"},
      {u"0.00E+00", -0.0, false, u"0.00E+00"},
      {u"0", 1000000000000000.0, false, u"1000000000000000"},
      {u"#,##0;-#,##0", -1234.0, false, u"-1,234"},
      {u"0.00e+00", 1234.5, false, u"1.23e+03"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(U8(FormatFloat(c.format, c.value, Settings(c.comma))), U8(c.expected)) << U8(c.format) << " " << c.value;
}

TEST(Rounding, RoundHalvesToEvenTruncTowardZero) {
  struct Case {
    double value;
    Int64 expected;
  };
  // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Values next to a half test the
  // method itself: adding 0.5 to 4503599627370497 and cutting would give ...498, because doubles
  // of that size have no fraction bits left.
  const Case rounds[] = {
      {0.5, 0},
      {1.5, 2},
      {2.5, 2},
      {3.5, 4},
      {-0.5, 0},
      {-1.5, -2},
      {-2.5, -2},
      {2.4999999999999996, 2},
      {2.5000000000000004, 3},
      {1000000000000000.5, 1000000000000000},
      {-7.5, -8},
      {0.49999999999999994, 0},
      {4503599627370497.0, 4503599627370497},
      {123.5, 124},
      {124.5, 124},
  };
  for (const auto &c : rounds) EXPECT_EQ(Round(c.value), c.expected) << c.value;
  // Cutting goes toward zero, so -2.7 gives -2 where a floor would give -3.
  const Case truncs[] = {
      {2.7, 2}, {-2.7, -2}, {0.9999, 0}, {-0.5, 0}, {1000000000000000.8, 1000000000000000},
  };
  for (const auto &c : truncs) EXPECT_EQ(Trunc(c.value), c.expected) << c.value;
  // 0.49999999999999994 is the largest double below one half. Adding 0.5 to it rounds to exactly
  // 1, so the usual add-and-cut would give 1 instead of 0.
  const Case away[] = {{0.5, 1}, {1.5, 2}, {2.5, 3}, {-2.5, -3}, {-0.4, 0}, {0.49999999999999994, 0}};
  for (const auto &c : away) EXPECT_EQ(RoundHalfAway(c.value), c.expected) << c.value;
  // What no 64-bit number holds: NaN is 0, the rest the nearest end (a plain cast is undefined).
  const Int64 top = std::numeric_limits<Int64>::max(), bottom = std::numeric_limits<Int64>::min();
  // 9.3e18 lies just past the largest Int64, about 9.22e18, so the limit is tested close up as
  // well as far out.
  const Case beyond[] = {{std::numeric_limits<double>::quiet_NaN(), 0},  {1e300, top},  {-1e300, bottom},
                         {std::numeric_limits<double>::infinity(), top}, {9.3e18, top}, {-9.3e18, bottom}};
  for (const auto &c : beyond) {
    EXPECT_EQ(RoundHalfAway(c.value), c.expected) << c.value;
    EXPECT_EQ(Round(c.value), c.expected) << c.value;
  }
  // Rounding to 32 bits (pixels): halves to even as Python's round(); past the range the nearest
  // end rather than a value wrapped to the other sign.
  struct IntCase {
    // 2147483646.6 reaches the top of the range by plain rounding, while 2147483648.0 is one past
    // it and is held there.
    double value;
    Integer expected;
  };
  // The lowest value is written as -2147483647 - 1 because 2147483648 on its own does not fit an
  // int.
  const IntCase ints[] = {{2.5, 2},
                          {3.5, 4},
                          {-2.5, -2},
                          {2147483646.6, 2147483647},
                          {2147483648.0, 2147483647},
                          {3e9, 2147483647},
                          {-2147483648.4, -2147483647 - 1},
                          {-3e9, -2147483647 - 1},
                          {1e300, 2147483647},
                          {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const auto &c : ints) EXPECT_EQ(RoundInt(c.value), c.expected) << c.value;
}

TEST(IntToHex, MatchesTheReferenceTable) {
  struct Case {
    Int64 value;
    int digits;
    const char16_t *expected;
  };
  const Case ints[] = {
      {255, 2, u"FF"},      {255, 1, u"FF"},          {255, 4, u"00FF"},  {0, 0, u"0"},   {-1, 8, u"FFFFFFFF"},
      {-1, 2, u"FFFFFFFF"}, {11259375, 6, u"ABCDEF"}, {4096, 0, u"1000"}, {16, 1, u"10"},
  };
  // The cast picks the 32-bit form, so -1 gives eight F; the second table passes Int64 and gets
  // sixteen. The digit count is a minimum, never a cut: -1 with 2 digits still shows all eight.
  for (const auto &c : ints)
    EXPECT_EQ(U8(IntToHex(static_cast<Integer>(c.value), c.digits)), U8(c.expected)) << c.value;
  const Case int64s[] = {
      {Int64(-1), 16, u"FFFFFFFFFFFFFFFF"},
      {Int64(78187493530), 4, u"123456789A"},
      {Int64(-1), 4, u"FFFFFFFFFFFFFFFF"},
  };
  for (const auto &c : int64s) EXPECT_EQ(U8(IntToHex(c.value, c.digits)), U8(c.expected)) << c.value;
  // An unsigned value with its top bit set must not be widened as a negative number, which would
  // put eight more F in front.
  EXPECT_EQ(IntToHex(Cardinal(0xFF000000u), 6), u"FF000000");
  // The lowest Int64 has no positive counterpart, so negating it before writing the digits would
  // overflow.
  EXPECT_EQ(IntToStr(-9223372036854775807LL - 1), u"-9223372036854775808");
}

TEST(StrToInt, MatchesTheReferenceTable) {
  struct Case {
    // Hex may start with $, x or 0x in either case, so x12 is 18. A sign goes before the prefix:
    // -$10 is -16 and $-10 is refused. A space is accepted in front but not at the end.
    const char16_t *text;
    bool ok;
    // Hex may fill all 32 bits and is taken as a bit pattern, so $FFFFFFFF is -1 and $80000000 the
    // lowest Integer. Decimal must fit the signed range, so 2147483648 fails.
    Integer value;
  } cases[] = {
      {u"123", true, 123},
      {u"-123", true, -123},
      {u" 12", true, 12},
      {u"12 ", false, 0},
      {u"$1F", true, 31},
      {u"$1f", true, 31},
      {u"0x1F", true, 31},
      {u"#12", false, 0},
      {u"+5", true, 5},
      {u"", false, 0},
      {u"-", false, 0},
      {u"2147483647", true, 2147483647},
      {u"2147483648", false, 0},  // out of range
      {u"-2147483648", true, -2147483648},
      {u"$FFFFFFFF", true, -1},
      {u"$80000000", true, -2147483648},
      {u"1e3", false, 0},
      {u"0012", true, 12},
      {u"12a", false, 0},
      {u"$", false, 0},
      {u"-$10", true, -16},
      {u"$-10", false, 0},
      {u"x12", true, 18},
      {u"0X1f", true, 31},
      {u"$7FFFFFFF", true, 2147483647},
  };
  for (const auto &c : cases) {
    Integer v = -99;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << U8(c.text);
    if (c.ok) {
      EXPECT_EQ(v, c.value) << U8(c.text);
    }
    // The same rows test the form with a default; -99 is no row's value, so a returned default
    // cannot pass for a parsed number.
    EXPECT_EQ(StrToIntDef(c.text, -99), c.ok ? c.value : -99) << U8(c.text);
  }
  try {
    StrToInt(u"12a");
    FAIL();
  } catch (const EConvertError &e) {
    EXPECT_EQ(e.Message(), u"'12a' is not a valid integer value");
  }
  Int64 big = 0;
  // The 64-bit parser repeats the rules at its own limits: the lowest value fits, one past the
  // highest fails, and sixteen F are -1.
  EXPECT_TRUE(TryStrToInt64(u"-9223372036854775808", big));
  EXPECT_EQ(big, std::numeric_limits<Int64>::min());
  EXPECT_FALSE(TryStrToInt64(u"9223372036854775808", big));
  EXPECT_TRUE(TryStrToInt64(u"$FFFFFFFFFFFFFFFF", big));
  EXPECT_EQ(big, -1);
}

TEST(StrToFloat, MatchesTheReferenceTable) {
  struct Case {
    const char16_t *text;
    // Only the decimal separator of the settings is accepted. Under the comma settings "1.5" fails
    // rather than being read as 15, and "1,234.5" fails under both, because thousands separators
    // are not skipped.
    bool comma, ok;
    // A number too large fails instead of becoming infinite: "1e309" is refused, though the word
    // "inf" is accepted. Hex, underscores and an exponent without digits are refused as well.
    double value;
  } cases[] = {
      {u"1.5", false, true, 1.5},
      {u"1.5", true, false, 0.0},
      {u"-1.5", false, true, -1.5},
      {u"-1.5", true, false, 0.0},
      {u"1,5", false, false, 0.0},
      {u"1,5", true, true, 1.5},
      {u"1e3", false, true, 1000.0},
      {u"1e3", true, true, 1000.0},
      {u"1E-3", false, true, 0.001},
      {u"1E-3", true, true, 0.001},
      {u" 1.5", false, true, 1.5},
      {u" 1.5", true, false, 0.0},
      {u"1.5 ", false, true, 1.5},
      {u"1.5 ", true, false, 0.0},
      {u".5", false, true, 0.5},
      {u".5", true, false, 0.0},
      {u"5.", false, true, 5.0},
      {u"5.", true, false, 0.0},
      {u"1,234.5", false, false, 0.0},
      {u"1,234.5", true, false, 0.0},
      {u"", false, false, 0.0},
      {u"", true, false, 0.0},
      {u"abc", false, false, 0.0},
      {u"abc", true, false, 0.0},
      {u"1.5e", false, false, 0.0},
      {u"1.5e", true, false, 0.0},
      {u"+2", false, true, 2.0},
      {u"+2", true, true, 2.0},
      {u"-0", false, true, -0.0},
      {u"-0", true, true, -0.0},
      {u"1.7976931348623157e308", false, true, 1.7976931348623157e+308},
      {u"1.7976931348623157e308", true, false, 0.0},
      {u"1e309", false, false, 0.0},
      {u"1e309", true, false, 0.0},
      {u"inf", false, true, std::numeric_limits<double>::infinity()},
      {u"inf", true, true, std::numeric_limits<double>::infinity()},
      {u"NaN", false, true, std::numeric_limits<double>::quiet_NaN()},
      {u"NaN", true, true, std::numeric_limits<double>::quiet_NaN()},
      {u"$10", false, false, 0.0},
      {u"$10", true, false, 0.0},
      {u"0x10", false, false, 0.0},
      {u"0x10", true, false, 0.0},
      {u"1_0", false, false, 0.0},
      {u"1_0", true, false, 0.0},
      {u"12.34.5", false, false, 0.0},
      {u"12.34.5", true, false, 0.0},
      {u"-.5e-1", false, true, -0.05},
      {u"-.5e-1", true, false, 0.0},
      {u"1d2", false, false, 0.0},
      {u"1d2", true, false, 0.0},
  };
  for (const auto &c : cases) {
    double v = 0;
    SCOPED_TRACE(U8(c.text) + (c.comma ? " (comma)" : ""));
    // ASSERT ends the test here, since the checks below would otherwise look at a value that does
    // not match its row.
    ASSERT_EQ(TryStrToFloat(c.text, v, Settings(c.comma)), c.ok);
    if (!c.ok) continue;
    // NaN is not equal to itself, so it cannot go through the comparison below.
    if (std::isnan(c.value)) {
      EXPECT_TRUE(std::isnan(v));
    } else {
      EXPECT_EQ(v, c.value);
      // -0.0 equals 0.0, so only the sign bit shows that "-0" kept its minus.
      EXPECT_EQ(std::signbit(v), std::signbit(c.value));
    }
  }
  EXPECT_THROW(StrToFloat(u"1,5"), EConvertError);
  EXPECT_EQ(StrToFloat(u"1,5", Settings(true)), 1.5);
  EXPECT_EQ(StrToFloatDef(u"x", 7.5), 7.5);
}

// Halves move away from zero on both sides: 5*1/2 gives 3 and -5*1/2 gives -3. Division by zero
// returns -1 instead of throwing.
TEST(MulDiv, RoundsHalvesAwayAndReportsFailureAsMinusOne) {
  struct Case {
    // Only the result has to fit 32 bits, not the product: 2000000000*3 is 6000000000, and divided
    // by 4 it is 1500000000. 2000000000*2/1 is 4000000000, which does not fit and gives -1.
    Integer a, b, c, expected;
  } cases[] = {
      {10, 3, 4, 8},        {5, 1, 2, 3},  {-5, 1, 2, -3}, {5, -1, 2, -3},         {-5, -1, 2, 3},
      {7, 1, 3, 2},         {8, 1, 3, 3},  {1, 1, 0, -1},  {2000000000, 2, 1, -1}, {2000000000, 3, 4, 1500000000},
      {1440, 96, 72, 1920}, {-1, 1, 3, 0},
  };
  for (const auto &c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

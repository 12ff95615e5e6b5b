/*
 * Checks the conversions between XML text and values, together with small text helpers, name
 * hashes and an error sink. Most tests walk a table of inputs and add the failing text to the
 * message. For numbers, booleans and dates there are several readers: the Try form returns success
 * and fills a variable, the Def form returns a given default, and the plain form gives 0 or
 * raises, depending on the type. The functions are free ones; the state shared by the tests is the
 * process locale and the TZ variable, and a test that changes either has to put it back.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "TestSupport.h"
#include "foundation/xsbKDNPUtils.h"
#include "rtl/DateUtils.h"
#include "rtl/Exception.h"

using namespace kdn;

namespace {

// Gives midnight of a date as a whole number of days. A failed check in here is recorded but does
// not stop the calling test.
TDateTime Date(int y, int m, int d) {
  TDateTime v = 0;
  EXPECT_TRUE(XsbTryEncodeDate(y, m, d, v));
  return v;
}

}  // namespace

TEST(XmlValues, FloatsReadWithAPointWhateverTheLocale) {
  // A decimal-comma locale must not change anything (when the system has one).
  const char *old = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because the next setlocale call may overwrite the string behind the pointer.
  std::string saved = old ? old : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  // Surrounding blanks, a leading plus and a missing zero before the point are accepted. "inf",
  // "nan" and "0x10", which strtod would take, must be refused.
  struct {
    const char *text;
    bool ok;
    double value;
  } cases[] = {
      {"1.5", true, 1.5},  {"-0.25", true, -0.25}, {"+2", true, 2},       {" 3e2 ", true, 300}, {"1,5", false, 0},
      {"", false, 0},      {"abc", false, 0},      {"inf", false, 0},     {"nan", false, 0},    {"0x10", false, 0},
      {"1.5.2", false, 0}, {".5", true, 0.5},      {"1E-3", true, 0.001}, {"-", false, 0},
  };
  for (const auto &c : cases) {
    double v = -99;
    EXPECT_EQ(XmlTryStrToFloat(c.text, v), c.ok) << c.text;
    // v is compared after a success; what a failed read leaves in it is not fixed by this test.
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
    EXPECT_DOUBLE_EQ(XmlStrToFloat(c.text), c.ok ? c.value : 0) << c.text;
    EXPECT_DOUBLE_EQ(XmlStrToFloatDef(c.text, 7), c.ok ? c.value : 7) << c.text;
  }
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(XmlValues, Integers) {
  // Decimal text has to fit the signed range, but the '$' form may fill 32 bits: "$FFFFFFFF" is
  // -1, while nine hex digits are too many.
  struct {
    const char *text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"0", true, 0},
      {"-17", true, -17},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},
      {"99999999999999999999", false, 0},
      {"$1F", true, 31},
      {"$FFFFFFFF", true, -1},
      {"$123456789", false, 0},
      {"$", false, 0},
      {"12a", false, 0},
      {"", false, 0},
      {"1.0", false, 0},
  };
  for (const auto &c : cases) {
    int32_t v = -99;
    EXPECT_EQ(XmlTryStrToInt(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  // Only the '$' form is hexadecimal; the other readers are decimal.
  EXPECT_EQ(XmlStrToIntDef("42", 5), 42);
  EXPECT_EQ(XmlStrToIntDef("$2A", 5), 5);
  EXPECT_EQ(XmlStrToIntDef("x", 5), 5);
}

TEST(XmlValues, UnsignedIntegersKeepTheirBits) {
  uint32_t u = 0;
  EXPECT_TRUE(XmlTryStrToInt("4294967295", u));
  EXPECT_EQ(u, 4294967295u);
  // The unsigned overload takes negative text too and wraps it, so -1 becomes 0xFFFFFFFF. The
  // upper limit is 2^32 - 1.
  EXPECT_TRUE(XmlTryStrToInt("-1", u));
  EXPECT_EQ(u, 0xFFFFFFFFu);
  EXPECT_TRUE(XmlTryStrToInt("$80000000", u));
  EXPECT_EQ(u, 0x80000000u);
  EXPECT_FALSE(XmlTryStrToInt("4294967296", u));
}

TEST(XmlValues, HexWithHashSign) {
  EXPECT_EQ(XmlStrHexToIntDef("#FF", -1), 255);
  EXPECT_EQ(XmlStrHexToIntDef("#00a1b2", -1), 0xA1B2);
  // Hexadecimal is read after '#'; without it the text is decimal, so "12" is 12 and "FF" gives
  // the default.
  EXPECT_EQ(XmlStrHexToIntDef("FF", -1), -1);
  EXPECT_EQ(XmlStrHexToIntDef("12", -1), 12);
  EXPECT_EQ(XmlStrHexToIntDef("#", -1), -1);
  EXPECT_EQ(XmlStrHexToIntDef("#GG", -1), -1);
}

TEST(XmlValues, Booleans) {
  // The two readers differ on "t", "T" and "f": XmlStrToBool accepts them, XmlTryStrToBool does
  // not. Neither trims blanks.
  struct {
    const char *text;
    int strict;   // XmlStrToBool: 1, 0, or -1 for a raise
    int tryRead;  // XmlTryStrToBool: 1, 0, or -1 for a failure
  } cases[] = {
      {"true", 1, 1},  {"TRUE", 1, 1},    {"1", 1, 1},    {"t", 1, -1}, {"T", 1, -1},
      {"false", 0, 0}, {"False", 0, 0},   {"0", 0, 0},    {"f", 0, -1}, {"yes", -1, -1},
      {"", -1, -1},    {" true", -1, -1}, {"10", -1, -1},
  };
  for (const auto &c : cases) {
    if (c.strict < 0) {
      EXPECT_EQ(test::ThrownMessage([&] { XmlStrToBool(c.text); }),
                std::string("Invalid boolean value \"") + c.text + "\"");
      // Both defaults are tried, since a single one could match a fixed result by chance.
      EXPECT_TRUE(XmlStrToBoolDef(c.text, true)) << c.text;
      EXPECT_FALSE(XmlStrToBoolDef(c.text, false)) << c.text;
    } else {
      EXPECT_EQ(XmlStrToBool(c.text), c.strict == 1) << c.text;
      // The default passed is the opposite of the expected value, so falling back to it would fail
      // the check.
      EXPECT_EQ(XmlStrToBoolDef(c.text, c.strict != 1), c.strict == 1) << c.text;
    }
    bool b = false;
    EXPECT_EQ(XmlTryStrToBool(c.text, b), c.tryRead >= 0) << c.text;
    if (c.tryRead >= 0) {
      EXPECT_EQ(b, c.tryRead == 1) << c.text;
    }
  }
  EXPECT_EQ(XmlBoolToStr(true), "1");
  EXPECT_EQ(XmlBoolToStr(false), "0");
  EXPECT_EQ(XmlStrToBoolToStr("TRUE"), "True");
  EXPECT_EQ(XmlStrToBoolToStr("1"), "True");
  // Follows the Try reader: "t" counts as unreadable here and gives "False", although XmlStrToBool
  // takes it as true.
  EXPECT_EQ(XmlStrToBoolToStr("t"), "False");
}

TEST(XmlValues, DatesAndTimes) {
  TDateTime v = 0;
  ASSERT_TRUE(XmlTryStrToDateTime("2014-05-06T07:08:09Z", v));
  // The time is a fraction of a day: 07:08:09 is 25689 seconds, divided by 86400.
  EXPECT_NEAR(v, Date(2014, 5, 6) + (7 * 3600 + 8 * 60 + 9) / 86400.0, 1e-9);
  ASSERT_TRUE(XmlTryStrToDateTime("2014-05-06", v));
  EXPECT_DOUBLE_EQ(v, Date(2014, 5, 6));
  ASSERT_TRUE(XmlTryStrToDateTime("2014-05-06T07:08:09.123+02:00", v));
  // The same value as without ".123+02:00": milliseconds and zone offset are accepted but not
  // applied. The tolerance would reveal either, as 0.123 s is about 1.4e-6 of a day.
  EXPECT_NEAR(v, Date(2014, 5, 6) + (7 * 3600 + 8 * 60 + 9) / 86400.0, 1e-9);
  for (const char *bad : {"2014-13-01", "2014-02-30", "2014-05-06T25:00:00", "", "x", "2014-05-06T07:61"})
    EXPECT_FALSE(XmlTryStrToDateTime(bad, v)) << bad;
  EXPECT_TRUE(XmlTryStrToDate("2000-02-29", v));
  // 1900 is not a leap year, whereas 2000 is.
  EXPECT_FALSE(XmlTryStrToDate("1900-02-29", v));
  EXPECT_TRUE(XmlTryStrToTime("23:59:59", v));
  EXPECT_FALSE(XmlTryStrToTime("24:00:00", v));
  // Day 0 is 1899-12-30, which makes 1900-01-01 day 2.
  EXPECT_DOUBLE_EQ(Date(1899, 12, 30), 0);
  EXPECT_DOUBLE_EQ(Date(1900, 1, 1), 2);
  // These two raise whatever the input; callers have the Try forms instead.
  EXPECT_EQ(test::ThrownMessage([] { XmlStrToDate("2014-01-01"); }), "Not implemented: XmlStrToDate");
  EXPECT_EQ(test::ThrownMessage([] { XmlStrToTime("10:00:00"); }), "Not implemented: XmlStrToTime");
  // Stored dates read whatever the locale; anything else is 0.
  EXPECT_NEAR(XmlStrToDateTime("2014-05-06T07:08:09Z"), Date(2014, 5, 6) + (7 * 3600 + 8 * 60 + 9) / 86400.0, 1e-9);
  EXPECT_EQ(XmlStrToDateTime("garbage"), 0);
  // Other text goes through the runtime's conversion with the default settings.
  TDateTime us = 0;
  // The expected value comes from the runtime itself, so the test does not depend on whether 5/6
  // means May or June.
  ASSERT_TRUE(TryStrToDateTime(u"5/6/2014", us));
  EXPECT_DOUBLE_EQ(XmlStrToDateTime("5/6/2014"), us);
}

TEST(XmlValues, DateTimeTextRoundTripsAndIsNotShiftedByTheZone) {
  const char *oldTz = std::getenv("TZ");
  // Copied before setenv, which may invalidate the pointer from getenv. Later oldTz is just tested
  // for null, to tell an unset variable from an empty one.
  std::string saved = oldTz ? oldTz : "";
  // A zone away from UTC, so that a conversion to or from local time would shift the hours in the
  // texts.
  setenv("TZ", "America/New_York", 1);
  // Makes the C library take up the changed TZ.
  tzset();
  struct {
    TDateTime value;
    const char *text;
  } cases[] = {
      {0, "1899-12-30T00:00:00Z"},
      {Date(2014, 5, 6) + (7 * 3600 + 8 * 60 + 9) / 86400.0, "2014-05-06T07:08:09Z"},
      {Date(2024, 2, 29) + 0.5, "2024-02-29T12:00:00Z"},
      // a time of day just below midnight rounds to the next day, not to second 60
      {Date(2020, 12, 31) + (86400 - 0.0001) / 86400.0, "2021-01-01T00:00:00Z"},
      // before the epoch the fraction still counts forward within the day
      {-1.25, "1899-12-29T06:00:00Z"},
  };
  for (const auto &c : cases) EXPECT_EQ(XmlDateTimeToStr(c.value), c.text);
  TDateTime back = 0;
  ASSERT_TRUE(XmlTryStrToDateTime("1899-12-29T06:00:00Z", back));
  // Day -1 is 1899-12-29 and the quarter is added to it, giving 06:00; read as a plain number, day
  // -1 plus 0.25 would be -0.75.
  EXPECT_DOUBLE_EQ(back, -1.25);
  if (oldTz)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST(XmlValues, NumbersToText) {
  // Expected texts are those of the platform's general number format with 15 digits.
  struct {
    double value;
    const char *text;
  } general[] = {
      {0, "0"},
      {-0.0, "0"},
      {100, "100"},
      {1234.5, "1234.5"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {1e-5, "0.00001"},
      {0.000015, "0.000015"},
      {9e-6, "9E-6"},
      {-2.5e-10, "-2.5E-10"},
      {1e14, "100000000000000"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},
      {999999999999999.9, "1E15"},
      {123456789012345678.0, "1.23456789012346E17"},
      {1e100, "1E100"},
  };
  // Values are rounded to 15 significant digits before the notation is chosen: 999999999999999.9
  // becomes 1E15. Plain digits are used from 0.00001 up to below 1E15, an exponent outside that,
  // and negative zero loses its sign.
  for (const auto &c : general) EXPECT_EQ(XmlFloatToStr(c.value), c.text) << c.text;
  struct {
    double value;
    int decimals;
    const char *text;
  } fixed[] = {
      {1234.5, 2, "1234.50"},
      {2.675, 2, "2.68"},
      {0.125, 2, "0.13"},
      {-0.001, 2, "0.00"},
      {1e20, 2, "100000000000000000000.00"},
      {-1.5, 0, "-2"},
      {9.999, 2, "10.00"},
      {0, 3, "0.000"},
      {1234567.891, 1, "1234567.9"},
      {0.5, 0, "1"},
  };
  // Halves round away from zero: 0.125 gives 0.13 and -1.5 gives -2. 2.675 gives 2.68 although the
  // stored double lies slightly below it, so rounding must work on the decimal digits. A result of
  // zero carries no minus sign.
  for (const auto &c : fixed) EXPECT_EQ(XmlFloatToStr(c.value, c.decimals), c.text) << c.text;
  EXPECT_EQ(XmlIntToStr(-42), "-42");
  // The default is at least six digits, filled with zeros. Longer values are not cut: -1 with a
  // width of 2 still shows its full 32 bits.
  EXPECT_EQ(XmlIntToHexStr(255), "0000FF");
  EXPECT_EQ(XmlIntToHexStr(0x1234567), "1234567");
  EXPECT_EQ(XmlIntToHexStr(10, 2), "0A");
  EXPECT_EQ(XmlIntToHexStr(-1, 2), "FFFFFFFF");
  EXPECT_EQ(XmlIntToHexStr(0), "000000");
  EXPECT_EQ(XmlIntToHexStr(0, 0), "0");
}

TEST(XmlValues, TextHelpers) {
  // Positions count from 1, yet "not found" is -1 and not 0.
  EXPECT_EQ(CPos(':', "w:p"), 2);
  EXPECT_EQ(CPos(':', ""), -1);
  EXPECT_EQ(RCPos(':', "a:b:c"), 4);
  EXPECT_EQ(RCPos('x', "abc"), -1);
  // Each call cuts the first piece and its delimiter off rest; without a delimiter it takes
  // everything and leaves rest empty, which ends the loop. The empty piece between the two commas
  // is kept.
  std::string rest = "1,2,,3";
  std::vector<std::string> parts;
  while (!rest.empty()) parts.push_back(SplitAtChar(',', rest));
  EXPECT_EQ(parts, (std::vector<std::string>{"1", "2", "", "3"}));
  rest = "abc";
  EXPECT_EQ(SplitAtChar(';', rest), "abc");
  EXPECT_EQ(rest, "");
  EXPECT_EQ(NameOfQName("w:val"), "val");
  // Splits at the first colon, unlike the XML reader, which ends the prefix at the last one.
  EXPECT_EQ(NameOfQName("a:b:c"), "b:c");
  EXPECT_EQ(NameOfQName("val"), "val");
  struct {
    const char *in, *out;
  } checks[] = {{"a\tb", "ab"}, {"a\r\n\r\nb", "a b"}, {"\na\r", " a "}, {"plain", "plain"}, {"", ""}};
  for (const auto &c : checks) {
    std::string s = c.in;
    // Works in place: tabs vanish and a run of CR and LF becomes one blank, at the ends of the
    // text too.
    HtmlCheckText(s);
    EXPECT_EQ(s, c.out);
  }
}

TEST(XmlValues, Base64) {
  // Padding is optional and characters outside the alphabet are skipped. A single leftover
  // character carries just 6 bits, less than a byte, so "T" decodes to nothing.
  struct {
    const char *in, *out;
  } cases[] = {
      {"TWFu", "Man"},
      {"TWE=", "Ma"},
      {"TWE", "Ma"},
      {"TQ==", "M"},
      {"T", ""},
      {"", ""},
      {"TW\r\nFu", "Man"},
      {"T W F u", "Man"},
      {"SGVsbG8sIHdvcmxkIQ==", "Hello, world!"},
      {"//79", "\xFF\xFE\xFD"},
      {"*T*W*F*u*", "Man"},
  };
  for (const auto &c : cases) EXPECT_EQ(XSBDecodeBase64(c.in), c.out) << c.in;
}

TEST(XmlValues, NameHashesOverBytesAndUtf16Agree) {
  // Values computed independently from the hash definitions.
  struct {
    const char *name;
    uint32_t a, b, c, d;
  } cases[] = {
      {"", 0x0, 0x0, 0x4e67c6a7, 0xaaaaaaaa},
      {"w:p", 0x121, 0x2cdd90cb, 0x1a90d5dd, 0x9d4c9945},
      {"w:rsidR", 0x2b5, 0x3d70d1df, 0xb3e1c637, 0x429dac8b},
      {"a:graphicData", 0x4f3, 0x79d942bf, 0x3b08be87, 0x91e387dd},
  };
  for (const auto &c : cases) {
    std::string s = c.name;
    // Widens byte by byte, which is enough because the names are ASCII. Hash A is the sum of the
    // bytes: for "w:p" it is 0x77 + 0x3A + 0x70 = 0x121.
    String w(s.begin(), s.end());
    EXPECT_EQ(CalcHash_A(s), c.a) << s;
    EXPECT_EQ(CalcHash_B(s), c.b) << s;
    EXPECT_EQ(CalcHash_C(s), c.c) << s;
    EXPECT_EQ(CalcHash_D(s), c.d) << s;
    EXPECT_EQ(CalcHash_A(StringView(w)), c.a) << s;
    EXPECT_EQ(CalcHash_B(StringView(w)), c.b) << s;
    EXPECT_EQ(CalcHash_C(StringView(w)), c.c) << s;
    EXPECT_EQ(CalcHash_D(StringView(w)), c.d) << s;
    EXPECT_EQ(CalcHash_A_P(c.name), c.a) << s;
  }
  // Hash A of a String adds both bytes of each unit.
  EXPECT_EQ(CalcHash_A(StringView(u"\u0102")), 0x01u + 0x02u);
}

TEST(XmlValues, Crc32OverUtf16Units) {
  // ASCII text gives the standard CRC-32 register before its final inversion.
  EXPECT_EQ(CalcHash_CRC32(StringView(u"")), 0xFFFFFFFFu);
  EXPECT_EQ(CalcHash_CRC32(StringView(u"abc")), 0xcadbbe3du);
  EXPECT_EQ(CalcHash_CRC32(StringView(u"w:document")), 0x0eb4163bu);
  // A unit above 255 feeds its high byte first.
  EXPECT_EQ(CalcHash_CRC32(StringView(u"\u00e9t\u20ac")), 0x6cd025bcu);
  // The UTF-8 overload has to agree with the UTF-16 one, so it hashes the decoded units and not
  // the raw bytes.
  EXPECT_EQ(CalcHash_CRC32(std::string_view("\xC3\xA9t\xE2\x82\xAC")), 0x6cd025bcu);
}

TEST(XmlErrorSink, FormatsTheLastErrorAndCallsTheListener) {
  TXsbPErrors sink;
  std::vector<std::string> seen;
  // Reported before a listener is set: the text is kept, and the listener installed later is not
  // called for it, so seen ends with two entries.
  sink.Error(xemUnknownElement, "w:foo", 12);
  EXPECT_EQ(sink.LastErrorText(), "Row 12: Unknown Element \"w:foo\"");
  sink.SetErrorEvent([&](TXsbPErrors *s) { seen.push_back(s->LastErrorText()); });
  sink.Error(xemUnknownAttribute, "w:bar", 0);
  sink.Error(xemUnknownElement, "x", -1);
  EXPECT_EQ(seen, (std::vector<std::string>{"Row 0: Unknown Attribute \"w:bar\"", "Row -1: Unknown Element \"x\""}));
  // Count() is still 0 after three reported errors, so it cannot be used to ask whether an error
  // occurred.
  EXPECT_EQ(sink.Count(), 0);
}

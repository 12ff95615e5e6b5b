#include <gtest/gtest.h>

#include "formula/KDNMask.h"
#include "rtl/Exception.h"
#include "rtl/Unicode.h"

using namespace kdn;

namespace {

std::string Fmt(const String &mask, double v) {
  TExcelMask m;
  m.SetMask(mask);
  return StringToUTF8(m.FormatNumber(v));
}

}  // namespace

TEST(Mask, NumberSections) {
  struct Case {
    const char16_t *mask;
    double value;
    const char *text;
  } cases[] = {
      {u"0.00", 1234.5, "1234.50"},
      {u"#,##0.00", -1234.567, "-1,234.57"},
      {u"0%", 0.25, "25%"},
      {u"0,", 950, "1"},
      {u"#,##0,,", 1234567890, "1,235"},
      {u"000", 5, "005"},
      {u"###", 0, ""},
      {u"??0", 5, "  5"},
      {u"0;(0);\"zero\"", -5, "(5)"},
      {u"0;(0);\"zero\"", 0, "zero"},
      {u"0;;", -5, ""},
      {u"0", -5, "-5"},
      {u"0.##", 1.5, "1.5"},
      {u"#.##", 0.5, ".5"},
      {u"0.0", 0.05, "0.1"},
      {u"0.00E+00", 12345, "1.23E+04"},
      {u"0.00E-00", 12345, "1.23E04"},
      {u"0.0E+0", 0.00012345, "1.2E-4"},
      {u"General", 1234.5, "1234.5"},
      {u"GENERAL", 0.1, "0.1"},
      {u"\"$\"#,##0.00", 1234.5, "$1,234.50"},
      {u"0.00 \"units\"", 2, "2.00 units"},
      {u"# ??"
       u"/??",
       1.25, "1  1/4 "},  // split: "??/" would read as a trigraph
      {u"?/8", 0.375, "3/8"},
      {u"[<0]\"neg\";[>=0]0", -1, "neg"},
  };
  for (const auto &c : cases) EXPECT_EQ(Fmt(c.mask, c.value), c.text) << StringToUTF8(c.mask) << " " << c.value;
}

TEST(Mask, DatesAndTimes) {
  struct Case {
    const char16_t *mask;
    double value;
    const char *text;
  } cases[] = {
      {u"yyyy-mm-dd", 45366, "2024-03-15"},
      {u"d/m/yy", 45366, "15/3/24"},
      {u"dddd, mmmm d", 45366, "Friday, March 15"},
      {u"mmmmm", 45366, "M"},
      {u"hh:mm", 0.75, "18:00"},
      {u"mm:ss", 0.0104166667, "15:00"},
      {u"[h]", 1.5, "36"},
      {u"[h]:mm", 1.51, "36:14"},
      {u"h:mm AM/PM", 15.5 / 24, "3:30 PM"},
      {u"h AM/PM", 0.5, "12 PM"},
      {u"h AM/PM", 0, "12 AM"},
      {u"hh:mm:ss.000", 0.5 + 0.25 / 86400, "12:00:00.250"},
      {u"dd.mm.yyyy", 45366, "15.03.2024"},
  };
  for (const auto &c : cases) EXPECT_EQ(Fmt(c.mask, c.value), c.text) << StringToUTF8(c.mask);
}

TEST(Mask, ColoursAndErrors) {
  TExcelMask m;
  m.SetMask(u"[Red]0");
  m.FormatNumber(1);
  EXPECT_EQ(m.FColor, 0xFF0000u);
  EXPECT_TRUE(m.FHasColor);
  m.SetMask(u"[Cyan]0;[Blue]0");
  EXPECT_EQ(m.ValueColor(-1), 0x0000FFu);
  m.FormatNumber(2);
  EXPECT_EQ(m.FColor, 0x00FFFFu);
  m.SetMask(u"0");
  m.FormatNumber(2);
  EXPECT_EQ(m.FColor, 0xFF000000u);
  EXPECT_FALSE(m.IsDateTime());
  m.SetMask(u"yyyy");
  EXPECT_TRUE(m.IsDateTime());
  // 255 characters are accepted; 256 raise and keep the previous sections.
  String ok(255, u'0');
  EXPECT_NO_THROW(m.SetMask(ok));
  m.SetMask(u"0.0");
  try {
    m.SetMask(String(256, u'0'));
    FAIL();
  } catch (const Exception &e) {
    EXPECT_STREQ(e.what(), "Format string more than 255 characthers");
  }
  EXPECT_EQ(StringToUTF8(m.FormatNumber(1)), "1.0");
}

TEST(Mask, CurrencyMaskForTheLocale) {
  EXPECT_EQ(StringToUTF8(TExcelMask::PruvGetCurrencyFormat(u"0.00", u"#,##")), "$ #,##0.00;($#,##0.00)");
}

/*
 * Checks the conversion between calendar dates and the TDateTime number, which counts days from
 * 1899-12-30 and holds the time of day as a fraction, and also formatting, parsing and the
 * replaceable clock. The tests are mostly tables of inputs and expected results walked by one
 * loop, so a new case is usually one more row. The shared fixture freezes local time at 2026-06-15
 * 09:30 and restores the real clock afterwards, which keeps rows that borrow the current year
 * stable. In the formatting and parsing rows a flag picks the default or the German settings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "rtl/DateUtils.h"
#include "rtl/Unicode.h"

using namespace kdn;

// The expected values of these tables were computed with Free Pascal 3.2's SysUtils and DateUtils,
// with the en-US settings and a German-style variant (dd.mm.yyyy, 24-hour clock).

namespace {

// Failure messages are written with <<, which needs a narrow string.
std::string U8(const String &s) {
  return StringToUTF8(s);
}

// Fields not assigned here keep the defaults of a newly constructed TFormatSettings.
TFormatSettings GermanSettings() {
  TFormatSettings fs;
  fs.DecimalSeparator = u',';
  fs.ThousandSeparator = u'.';
  fs.DateSeparator = u'.';
  fs.ShortDateFormat = u"dd.mm.yyyy";
  fs.LongTimeFormat = u"hh:nn:ss";
  fs.ShortTimeFormat = u"hh:nn";
  return fs;
}

const TFormatSettings &Settings(bool german) {
  // Built once on first use and kept until the program ends, so the returned reference outlives
  // the call.
  static const TFormatSettings g = GermanSettings();
  return german ? g : FormatSettings();
}

// Parsing a date without a year, or with two digits, depends on the current year.
class DateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The two clocks are two hours apart, so a mix-up of Now and NowUTC shows in the results.
    SetClock([] { return EncodeDateTime(2026, 6, 15, 9, 30, 0, 0); },
             [] { return EncodeDateTime(2026, 6, 15, 7, 30, 0, 0); });
  }
  // The clock is shared by the whole program; without the reset, later tests would still see the
  // frozen time.
  void TearDown() override { ResetClock(); }
};

// Picks which of the three Try functions a parsing row goes through.
enum TParseKind { kD, kT, kDT };

}  // namespace

TEST_F(DateTest, EncodeAndDecodeMatchTheReferenceTable) {
  struct EncodeCase {
    Word y, m, d;
    double expected;
  } encodes[] = {
      {1899, 12, 30, 0},       {1900, 1, 1, 2},    {2000, 2, 29, 36585}, {2024, 12, 31, 45657}, {1, 1, 1, -693593},
      {9999, 12, 31, 2958465}, {1899, 12, 29, -1}, {1800, 3, 1, -36463}, {1970, 1, 1, 25569},   {2100, 2, 28, 73109},
  };
  for (const auto &c : encodes) {
    // Whole days are integers that a double holds exactly, so no tolerance is needed.
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.expected) << c.y << "-" << c.m << "-" << c.d;
    Word y, m, d;
    DecodeDate(c.expected, y, m, d);
    // Packing the parts into one number compares all three at once: 2000-02-29 becomes 20000229.
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d);
  }
  struct BadCase {
    Word y, m, d;
  } bad[] = {
      {2023, 2, 29},
  };
  for (const auto &c : bad) {
    // The marker 123 shows that a failed attempt leaves the output alone; the throwing form
    // reports the same date by exception.
    TDateTime v = 123;
    EXPECT_FALSE(TryEncodeDate(c.y, c.m, c.d, v)) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(v, 123);
    EXPECT_THROW(EncodeDate(c.y, c.m, c.d), EConvertError);
  }
  // In a negative value the whole part moves the day back but the fraction still counts forward:
  // -1.25 is day -1, 1899-12-29, at 06:00. Weekdays run from 1 for Sunday to 7 for Saturday.
  struct DecodeCase {
    double value;
    std::vector<int> parts;  // year month day hour minute second msec weekday
  } decodes[] = {
      {0.0, {1899, 12, 30, 0, 0, 0, 0, 7}},        {1.0, {1899, 12, 31, 0, 0, 0, 0, 1}},
      {-1.0, {1899, 12, 29, 0, 0, 0, 0, 6}},       {2.0, {1900, 1, 1, 0, 0, 0, 0, 2}},
      {36526.0, {2000, 1, 1, 0, 0, 0, 0, 7}},      {45657.75, {2024, 12, 31, 18, 0, 0, 0, 3}},
      {-1.25, {1899, 12, 29, 6, 0, 0, 0, 6}},      {-693593.0, {1, 1, 1, 0, 0, 0, 0, 2}},
      {2958465.0, {9999, 12, 31, 0, 0, 0, 0, 6}},  {0.999999, {1899, 12, 30, 23, 59, 59, 914, 7}},
      {1.9999999999, {1900, 1, 1, 0, 0, 0, 0, 2}},  // the weekday of the rounded date
      {-0.5, {1899, 12, 30, 12, 0, 0, 0, 7}},      {43000.00001157408, {2017, 9, 22, 0, 0, 1, 0, 6}},
  };
  for (const auto &c : decodes) {
    Word y, mo, d, h, mi, s, ms;
    // Times round to the nearest millisecond. 0.999999 of a day is 86399913.6 ms and ends in 914,
    // while 1.9999999999 is less than 0.01 ms short of midnight and carries into the next day.
    DecodeDateTime(c.value, y, mo, d, h, mi, s, ms);
    EXPECT_EQ((std::vector<int>{y, mo, d, h, mi, s, ms, DayOfWeek(c.value)}), c.parts) << c.value;
  }
}

// A century year is a leap year only if 400 divides it, hence 28 days in February 1900 and 2100
// but 29 in 2000.
TEST_F(DateTest, LeapYearsAndTimes) {
  struct Case {
    Word year;
    bool leap;
    Word february;
  } cases[] = {
      {1900, false, 28}, {2000, true, 29}, {2024, true, 29}, {2023, false, 28},
      {2100, false, 28}, {4, true, 29},    {1, false, 28},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(IsLeapYear(c.year), c.leap) << c.year;
    EXPECT_EQ(DaysInAMonth(c.year, 2), c.february) << c.year;
  }
  // Month 13 gives 0 days rather than an exception.
  EXPECT_EQ(DaysInAMonth(2024, 13), 0);
  EXPECT_EQ(DaysInMonth(EncodeDate(2023, 4, 10)), 30);
  // 86399999 of 86400000 ms has no exact binary form, so this comparison needs a tolerance.
  EXPECT_NEAR(EncodeTime(23, 59, 59, 999), 0.999999988425926, 1e-15);
  EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);  // the time counts forward from midnight
  EXPECT_EQ(EncodeDateTime(2024, 1, 2, 12, 0, 0, 0), 45293.5);
  TDateTime t = 0;
  // The three calls each go one past the largest valid value of one part: hour 24, minute 60,
  // millisecond 1000.
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, t));
  EXPECT_FALSE(TryEncodeTime(1, 60, 0, 0, t));
  EXPECT_FALSE(TryEncodeTime(1, 1, 1, 1000, t));
  EXPECT_THROW(EncodeTime(1, 60, 0, 0), EConvertError);
  // The day part is cut toward zero, not floored: -1.25 gives -1 and a positive time of 0.25,
  // where flooring would give -2 and 0.75.
  EXPECT_EQ(DateOf(-1.25), -1);
  EXPECT_EQ(TimeOf(-1.25), 0.25);
  // The parts are not checked: turning such doubles into integers without a range check is
  // undefined in C++, so returning normally is the point.
  Word y, m, d;
  DecodeDate(1e300, y, m, d);  // far outside the calendar: no crash
  DecodeDate(std::nan(""), y, m, d);
}

// The calendar of any year (the formula engine's and the schema dates') agrees with the date
// encoding of years 1..9999 and runs on before year 1 and past 9999.
TEST_F(DateTest, GregorianCalendarOfAnyYear) {
  // The years cover both ends of the range, leap and plain years, and centuries that 400 does and
  // does not divide. The first and last day of a month are where an error of one day would show.
  for (Word year :
       {Word(1), Word(4), Word(100), Word(1600), Word(1899), Word(1900), Word(2000), Word(2024), Word(9999)})
    for (Word month = 1; month <= 12; ++month) {
      const Word last = DaysInAMonth(year, month);
      for (Word day : {Word(1), last}) {
        const Int64 days = DaysFromCivil(year, month, day);
        // DaysFromCivil counts from 1970-01-01, which is 25569 as a TDateTime, so this offset
        // joins the two scales.
        EXPECT_EQ(days + 25569, EncodeDate(year, month, day)) << year << '-' << month << '-' << day;
        int y = 0, m = 0, d = 0;
        CivilFromDays(days, y, m, d);
        EXPECT_EQ(std::tuple(y, m, d), std::tuple(int(year), int(month), int(day)));
      }
    }
  // Year 0 exists and is a leap year: 0-02-29 is day -719469, right before 0-03-01. Year -1 ends
  // the day before year 0 begins.
  struct Case {
    Int64 year, month, day, days;
  } cases[] = {{1970, 1, 1, 0},       {0, 3, 1, -719468},     {0, 2, 29, -719469},
               {-1, 12, 31, -719529}, {-400, 2, 29, -865566}, {10000, 1, 1, 2932897}};
  for (const auto &c : cases) {
    EXPECT_EQ(DaysFromCivil(c.year, c.month, c.day), c.days) << c.year;
    int y = 0, m = 0, d = 0;
    CivilFromDays(c.days, y, m, d);
    EXPECT_EQ(std::tuple(Int64(y), Int64(m), Int64(d)), std::tuple(c.year, c.month, c.day));
  }
  EXPECT_TRUE(IsGregorianLeapYear(0));
  EXPECT_TRUE(IsGregorianLeapYear(-4));
  // -100 is divisible by 100 but not by 400, so the century rule holds below zero too.
  EXPECT_FALSE(IsGregorianLeapYear(-100));
  EXPECT_FALSE(IsGregorianLeapYear(2100));
  EXPECT_EQ(GregorianMonthDays(-400, 2), 29);
  // Cut to 16 bits, 65636 would become 100, which is no leap year, and February would wrongly have
  // 28 days.
  EXPECT_EQ(GregorianMonthDays(65636, 2), 29);  // past the 16-bit years of DaysInAMonth
  EXPECT_EQ(GregorianMonthDays(2024, 0), 0);
}

TEST_F(DateTest, FormatDateTimeMatchesTheReferenceTable) {
  struct Case {
    // The letter m is the month unless it follows an hour across a colon. At 1:00:30 on January 2,
    // "h:m:s" gives 1:0:30 with minute 0, while "hh m" gives 01 1 and "mm:ss" gives 01:30, both
    // with month 1.
    const char16_t *format;
    double value;
    bool german;
    // An am/pm mark switches the hour to the 12-hour clock even when it stands before it: "am/pm
    // h" at 18:00 gives pm 6. Format "c" leaves out the time at exact midnight, yet writes the
    // date for day 0.
    const char16_t *expected;
  } cases[] = {
      {u"yyyy-mm-dd hh:nn:ss.zzz", 45293.5432, false, u"2024-01-02 13:02:12.480"},
      {u"d/m/yy", 45293.5, false, u"2/1/24"},
      {u"dd.mm.yyyy", 45293.0, false, u"02.01.2024"},
      {u"ddd dddd mmm mmmm", 45293.0, false, u"Tue Tuesday Jan January"},
      {u"h:mm", 45293.75, false, u"18:00"},
      {u"hh:mm:ss am/pm", 45293.75, false, u"06:00:00 pm"},
      {u"h:nn a/p", 45293.25, false, u"6:00 a"},
      {u"h AMPM", 45293.0, false, u"12 AM"},
      {u"hh AM/PM", 45293.5, false, u"12 PM"},
      {u"c", 45293.5432, false, u"1/2/2024 1:02:12 PM"},
      {u"c", 45293.0, false, u"1/2/2024"},
      {u"c", 0.25, false, u"12/30/1899 6:00:00 AM"},
      {u"t", 45293.8, false, u"7:12 PM"},
      {u"tt", 45293.8, false, u"7:12:00 PM"},
      {u"ddddd", 45293.0, false, u"1/2/2024"},
      {u"dddddd", 45293.0, false, u"Tuesday, January 2, 2024"},
      {u"\"yyyy\" yyyy", 45293.0, false, u"yyyy 2024"},
      {u"'mm' mm", 45293.0, false, u"mm 01"},
      {u"yyyy/mm/dd", 45293.0, false, u"2024/01/02"},
      {u"y yy yyy", 45293.0, false, u"24 24 2024"},
      {u"m mm", 45293.0, false, u"1 01"},
      {u"hh:nn:ss", 45293.999999, false, u"23:59:59"},
      {u"z zzz", 45293.0001, false, u"640 640"},
      {u"MMMM D, YYYY", 45293.0, false, u"January 2, 2024"},
      {u"h:m:s", 45293.0420138889, false, u"1:0:30"},
      {u"hh m", 45293.0420138889, false, u"01 1"},
      {u"mm:ss", 45293.0420138889, false, u"01:30"},
      {u"d mmmm", -1.25, false, u"29 December"},
      {u"hh:nn", -1.25, false, u"06:00"},
      {u"dd/mm/yyyy", 2.0, false, u"01/01/1900"},
      {u"x q h", 45293.5, false, u"x q 12"},  // other letters are copied as they are
      {u"am/pm h", 45293.75, false, u"pm 6"},
      {u"hh:nn am/pm", 45293.0, false, u"12:00 am"},
      {u"hh:nn am/pm", 45293.5, false, u"12:00 pm"},
      {u"yyyymmddhhnnss", 45293.5432, false, u"20240102130212"},
      {u"dd.mm.yyyy hh:nn", 45293.5432, true, u"02.01.2024 13:02"},
      {u"c", 45293.5432, true, u"02.01.2024 13:02:12"},
      {u"ddddd", 45293.0, true, u"02.01.2024"},
  };
  // Seconds are cut, not rounded: 45293.999999 is 23:59:59.914 and still prints 23:59:59.
  for (const auto &c : cases)
    EXPECT_EQ(U8(FormatDateTime(c.format, c.value, Settings(c.german))), U8(c.expected))
        << U8(c.format) << " " << c.value;
  EXPECT_EQ(DateTimeToStr(45293.75), u"1/2/2024 6:00:00 PM");
  EXPECT_EQ(DateToStr(45293.75, Settings(true)), u"02.01.2024");
  EXPECT_EQ(TimeToStr(45293.75, Settings(true)), u"18:00:00");
  // The protection against formats that name themselves must not swallow a format that is merely
  // used twice in a row.
  EXPECT_EQ(FormatDateTime(u"dddddd dddddd", 45293.0), u"Tuesday, January 2, 2024 Tuesday, January 2, 2024");
  TFormatSettings looping;
  looping.ShortDateFormat = u"ddddd";  // a format that names itself does not recurse without end
  EXPECT_EQ(FormatDateTime(u"ddddd", 45293.0, looping), u"");
}

TEST_F(DateTest, ParsingMatchesTheReferenceTable) {
  // With the clock in 2026, year 99 is read as 1999 and 49 as 2049, and "1/2" becomes 2 January
  // 2026, day 46024.
  struct Case {
    const char16_t *text;
    TParseKind kind;
    bool german, ok;
    double value;
  } cases[] = {
      {u"1/2/2024", kD, false, true, 45293.0000000000},
      {u"12/31/99", kD, false, true, 36525.0000000000},
      {u"12/31/49", kD, false, true, 54788.0000000000},
      {u"2/30/2024", kD, false, false, 0.0},
      {u"13/1/2024", kD, false, false, 0.0},
      {u"1/2", kD, false, true, 46024.0000000000},
      {u"  1/2/2024  ", kD, false, true, 45293.0000000000},
      {u"1-2-2024", kD, false, false, 0.0},
      {u"1/2/2024x", kD, false, false, 0.0},
      {u"", kD, false, false, 0.0},
      {u"01/02/0001", kD, false, true, -693592.0000000000},
      {u"10:30", kT, false, true, 0.4375000000},
      {u"10:30:15", kT, false, true, 0.4376736111},
      {u"10:30:15.250", kT, false, true, 0.4376765046},
      {u"10:30 PM", kT, false, true, 0.9375000000},
      {u"12:00 AM", kT, false, true, 0.0000000000},
      {u"12:00 PM", kT, false, true, 0.5000000000},
      {u"25:00", kT, false, false, 0.0},
      {u"10:61", kT, false, false, 0.0},
      {u"10", kT, false, true, 0.4166666667},
      {u"10:30pm", kT, false, true, 0.9375000000},
      {u"9:5:3", kT, false, true, 0.3785069444},
      {u"", kT, false, false, 0.0},
      {u"10:30 XM", kT, false, false, 0.0},
      {u"1/2/2024 10:30", kDT, false, true, 45293.4375000000},
      {u"1/2/2024 10:30:15 PM", kDT, false, true, 45293.9376736111},
      {u"1/2/2024", kDT, false, true, 45293.0000000000},
      {u"10:30", kDT, false, true, 0.4375000000},
      {u"1/2/2024 25:00", kDT, false, false, 0.0},
      {u"02.01.2024", kD, true, true, 45293.0000000000},
      {u"02.01.2024 13:45", kDT, true, true, 45293.5729166667},
      {u"2.1.24", kD, true, true, 45293.0000000000},
      {u"1/2/2024", kD, true, false, 0.0},
  };
  for (const auto &c : cases) {
    TDateTime v = -7;
    bool ok = c.kind == kD   ? TryStrToDate(c.text, v, Settings(c.german))
              : c.kind == kT ? TryStrToTime(c.text, v, Settings(c.german))
                             : TryStrToDateTime(c.text, v, Settings(c.german));
    EXPECT_EQ(ok, c.ok) << U8(c.text);
    // The value is compared only when parsing succeeded, so the 0.0 in failing rows is just a
    // filler.
    if (ok && c.ok) {
      // The table has ten decimals; 1e-9 of a day is about 0.09 ms, enough to absorb their
      // rounding.
      EXPECT_NEAR(v, c.value, 1e-9) << U8(c.text);
    }
  }
  try {
    // The default settings put the month first, so this text asks for month 31.
    StrToDate(u"31/12/2024");
    FAIL();
  } catch (const EConvertError &e) {
    EXPECT_EQ(e.Message(), u"'31/12/2024' is not a valid date");
  }
  EXPECT_THROW(StrToTime(u"x"), EConvertError);
  EXPECT_THROW(StrToDateTime(u"1/2/2024 x"), EConvertError);
  EXPECT_EQ(StrToDateTime(u"1/2/2024 6:00:00 PM"), 45293.75);
}

TEST_F(DateTest, TheClockIsInjectable) {
  EXPECT_EQ(Now(), EncodeDateTime(2026, 6, 15, 9, 30, 0, 0));
  EXPECT_EQ(Date(), EncodeDate(2026, 6, 15));
  // A time taken out of a number near 46188 keeps fewer fraction bits than EncodeTime gives, hence
  // the tolerance.
  EXPECT_NEAR(Time(), EncodeTime(9, 30, 0, 0), 1e-9);
  EXPECT_EQ(NowUTC(), EncodeDateTime(2026, 6, 15, 7, 30, 0, 0));
  SetClock([] { return 1.5; });
  EXPECT_EQ(NowUTC(), 1.5);  // one clock serves both when no UTC clock is given
  // The checks below need the real clock, so they cannot wait for the reset in TearDown.
  ResetClock();
  TDateTime real = Now();
  EXPECT_GT(real, EncodeDate(2020, 1, 1));
  EXPECT_LT(std::fabs(NowUTC() - real), 1.01);  // within a day of local time
}

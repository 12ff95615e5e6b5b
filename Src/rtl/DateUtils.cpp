/*
 * Encodes, decodes, formats and parses a TDateTime, a floating-point number whose whole part
 * counts days from 1899-12-30 and whose fraction is the time of day. Below zero the fraction still
 * runs forward through the day, so -1.25 is 1899-12-29 06:00; encoders therefore subtract the time
 * there and decoders take its absolute value. Decoding goes through Split, which rounds to
 * milliseconds, and parsing ends in the TryEncode functions, which check the ranges. The current
 * time comes from a replaceable clock, which also decides the year for dates given without one or
 * with two digits.
 */
#include "rtl/DateUtils.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

constexpr int kDaysTo1899 = 693594;  // days from 0001-01-01 (day 1) to 1899-12-30

struct TClocks {
  // An empty function stands for the system clock.
  TClockFunction Local, UTC;
};

TClocks &Clocks() {
  static TClocks clocks;
  return clocks;
}

TDateTime SystemNow(bool utc) {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm tm{};
  if (utc)
    gmtime_r(&t, &tm);
  else
    localtime_r(&t, &tm);
  int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  TDateTime d = 0;
  // tm_year counts from 1900 and tm_mon from 0. A leap second may show as 60, which TryEncodeTime
  // refuses; it is held at 59 so that d does not stay at 0.
  TryEncodeDateTime(static_cast<Word>(tm.tm_year + 1900), static_cast<Word>(tm.tm_mon + 1),
                    static_cast<Word>(tm.tm_mday), static_cast<Word>(tm.tm_hour), static_cast<Word>(tm.tm_min),
                    static_cast<Word>(std::min(tm.tm_sec, 59)), static_cast<Word>(ms), d);
  return d;
}

// Pads with zeros but does not cut: Num(7, 2) is "07" and Num(123, 1) is "123".
String Num(int v, int width) {
  String s = Latin1ToString(std::to_string(v));
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), u'0');
  return s;
}

// Changes ASCII letters alone, so comparisons made through it do not depend on a locale.
Char Upper(Char c) {
  return c >= u'a' && c <= u'z' ? static_cast<Char>(c - 32) : c;
}

bool StartsNoCase(StringView s, size_t i, StringView word) {
  if (i + word.size() > s.size()) return false;
  for (size_t k = 0; k < word.size(); ++k)
    if (Upper(s[i + k]) != Upper(word[k])) return false;
  return true;
}

// Whether the format holds an am/pm marker outside quotes (the hours then count to 12).
bool HasAmPm(StringView f) {
  Char quote = 0;
  for (size_t i = 0; i < f.size(); ++i) {
    if (quote) {
      if (f[i] == quote) quote = 0;
    } else if (f[i] == u'"' || f[i] == u'\'') {
      quote = f[i];
    } else if (StartsNoCase(f, i, u"am/pm") || StartsNoCase(f, i, u"a/p") || StartsNoCase(f, i, u"ampm")) {
      return true;
    }
  }
  return false;
}

// Reads the pattern as runs of one letter, upper and lower case alike; the run's length picks the
// form of the field. Patterns from the settings may name others or themselves, so depth ends the
// nesting: at depth 2 such tokens write nothing.
void FormatInto(String &out, StringView f, TDateTime v, const TFormatSettings &fs, int depth) {
  Word year, month, day, hour, minute, second, msec;
  DecodeDateTime(v, year, month, day, hour, minute, second, msec);
  // Looked up for each pattern by itself: a nested time pattern without a marker shows 24 hours
  // even if the outer one has a marker.
  const bool twelve = HasAmPm(f);
  // Tells the two meanings of "m" apart: "hh:mm" shows minutes because an hour came just before,
  // "mm/dd" the month.
  bool afterHour = false;
  size_t i = 0;
  while (i < f.size()) {
    Char c = f[i];
    Char u = Upper(c);
    // The length of the run, and by default what is consumed; cases that use up a different length
    // set n again.
    size_t n = 1;
    while (i + n < f.size() && Upper(f[i + n]) == u) ++n;
    bool hourToken = false, keepHour = false;
    switch (u) {
      case u'"':
      case u'\'': {
        size_t end = f.find(c, i + 1);
        // An unclosed quote takes the rest of the pattern; i then passes the end and the loop
        // stops.
        if (end == StringView::npos) end = f.size();
        out.append(f.substr(i + 1, end - i - 1));
        i = end + 1;
        afterHour = false;
        continue;
      }
      case u'D':
        // Day names are stored from Sunday at index 0, while DayOfWeek counts from 1.
        if (n == 1)
          out += Num(day, 1);
        else if (n == 2)
          out += Num(day, 2);
        else if (n == 3)
          out += fs.ShortDayNames[DayOfWeek(v) - 1];
        else if (n == 4)
          out += fs.LongDayNames[DayOfWeek(v) - 1];
        else if (depth < 2)
          FormatInto(out, n == 5 ? fs.ShortDateFormat : fs.LongDateFormat, v, fs, depth + 1);
        break;
      case u'M':
        if (afterHour && n <= 2)
          out += Num(minute, static_cast<int>(n));
        else if (n <= 2)
          out += Num(month, static_cast<int>(n));
        else if (n == 3)
          out += fs.ShortMonthNames[month - 1];
        else
          out += fs.LongMonthNames[month - 1];
        break;
      case u'Y':
        // 2005 gives "05" for one or two letters and "2005" for more.
        out += n <= 2 ? Num(year % 100, 2) : Num(year, 4);
        break;
      case u'H': {
        int h = hour;
        // On the 12-hour clock 0 and 12 both show as 12, and 13 as 1.
        if (twelve) h = h % 12 == 0 ? 12 : h % 12;
        out += Num(h, n == 1 ? 1 : 2);
        hourToken = true;
        break;
      }
      case u'N':
        out += Num(minute, n == 1 ? 1 : 2);
        break;
      case u'S':
        out += Num(second, n == 1 ? 1 : 2);
        break;
      case u'Z':
        // 7 ms is "7" for z or zz and "007" from three letters on.
        out += Num(msec, n >= 3 ? 3 : 1);
        break;
      case u'T':
        if (depth < 2) FormatInto(out, n == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, v, fs, depth + 1);
        break;
      case u'C':
        if (depth < 2) {
          FormatInto(out, fs.ShortDateFormat, v, fs, depth + 1);
          // A value at exact midnight is written as the date alone.
          if (TimeOf(v) != 0) {
            out.push_back(u' ');
            FormatInto(out, fs.LongTimeFormat, v, fs, depth + 1);
          }
        }
        n = 1;
        break;
      case u'A': {
        bool pm = hour >= 12;
        // The case of the marker's first letter sets the case of "am/pm" and "a/p"; "ampm" takes
        // its text from the settings.
        bool lower = c == u'a';
        if (StartsNoCase(f, i, u"am/pm")) {
          out += lower ? (pm ? u"pm" : u"am") : (pm ? u"PM" : u"AM");
          n = 5;
        } else if (StartsNoCase(f, i, u"a/p")) {
          out.push_back(lower ? (pm ? u'p' : u'a') : (pm ? u'P' : u'A'));
          n = 3;
        } else if (StartsNoCase(f, i, u"ampm")) {
          out += pm ? fs.TimePMString : fs.TimeAMString;
          n = 4;
        } else {
          out.push_back(c);
          n = 1;
        }
        break;
      }
      case u'/':
        out.push_back(fs.DateSeparator);
        n = 1;
        break;
      case u':':
        out.push_back(fs.TimeSeparator);
        keepHour = true;  // "h:mm" still shows minutes
        n = 1;
        break;
      default:
        // Copies c, not the upper-case u, and one at a time, so literal text keeps its case.
        out.push_back(c);
        n = 1;
        break;
    }
    if (hourToken)
      afterHour = true;
    else if (!keepHour)
      afterHour = false;
    i += n;
  }
}

// Numbers separated by `sep`; blanks around the text are ignored.
bool SplitNumbers(StringView s, Char sep, std::vector<int> &nums, std::vector<int> &widths) {
  size_t i = 0;
  while (true) {
    size_t start = i;
    long v = 0;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
      // Capped at 100000, so a long run of digits cannot overflow; widths still counts every
      // digit.
      v = std::min(v * 10 + (s[i] - u'0'), 100000L);
      ++i;
    }
    // A number must stand on both sides of a separator: empty text, "1//2" and "1/" all fail. The
    // vectors may then hold the numbers read so far.
    if (i == start) return false;
    nums.push_back(static_cast<int>(v));
    widths.push_back(static_cast<int>(i - start));
    if (i == s.size()) return true;
    if (s[i] != sep) return false;
    ++i;
  }
}

}  // namespace

bool IsLeapYear(Word Year) {
  return IsGregorianLeapYear(Year);
}

bool IsGregorianLeapYear(Int64 AYear) {
  // 1900 divides by 100 but not by 400 and is a common year; 2000 divides by 400 and is a leap
  // year.
  return (AYear % 4 == 0 && AYear % 100 != 0) || AYear % 400 == 0;
}

int GregorianMonthDays(Int64 AYear, Int64 AMonth) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // A month out of range has 0 days instead of reading past the table.
  if (AMonth < 1 || AMonth > 12) return 0;
  return AMonth == 2 && IsGregorianLeapYear(AYear) ? 29 : days[AMonth - 1];
}

// Both directions count in eras of 400 years (146097 days) from 0000-03-01, so that the leap day
// ends the year.
Int64 DaysFromCivil(Int64 AYear, Int64 AMonth, Int64 ADay) {
  // January and February belong to the year that began the March before. For 1970-01-01, y is
  // 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 = 0, so the count
  // starts at that date.
  const Int64 y = AYear - (AMonth <= 2);
  // Division cuts towards zero; the shift by 399 makes it round down, so year -1 falls in era -1
  // with yoe 399.
  const Int64 era = (y >= 0 ? y : y - 399) / 400;
  const Int64 yoe = y - era * 400;
  // Months count from March as 0. Five of them from March have 153 days, and (153 * m + 2) / 5
  // gives the days before month m: 0, 31, 61 for March, April, May.
  const Int64 doy = (153 * (AMonth + (AMonth > 2 ? -3 : 9)) + 2) / 5 + ADay - 1;
  const Int64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil. Day 0 gives era 4, doe 135080, yoe 369, doy 306 and mp 10, which
// is the 1st of January; as January belongs to the March year before, 1 is added and the year is
// 1970.
void CivilFromDays(Int64 ADays, int &AYear, int &AMonth, int &ADay) {
  const Int64 z = ADays + 719468;
  const Int64 era = (z >= 0 ? z : z - 146096) / 146097;
  const Int64 doe = z - era * 146097;
  // Takes the leap days out before dividing by 365. On the last day of the first four years doe is
  // 1460: 1460 / 365 would give year 4, (1460 - 1) / 365 gives 3.
  const Int64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const Int64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const Int64 mp = (5 * doy + 2) / 153;
  ADay = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  AMonth = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  AYear = static_cast<int>(yoe + era * 400 + (AMonth <= 2));
}

Word DaysInAMonth(Word Year, Word Month) {
  return static_cast<Word>(GregorianMonthDays(Year, Month));
}

Word DaysInMonth(TDateTime AValue) {
  Word y, m, d;
  DecodeDate(AValue, y, m, d);
  return DaysInAMonth(y, m);
}

bool TryEncodeDate(Word Year, Word Month, Word Day, TDateTime &ADate) {
  // Month is checked before DaysInAMonth is asked for the length. On failure ADate keeps its old
  // value.
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > DaysInAMonth(Year, Month)) return false;
  // Adds the days of the full years before, the full months and the day. For 1899-12-30 that is
  // 693230 + 334 + 30 = 693594, and less kDaysTo1899 it is 0.
  int y = Year - 1;
  int days = y * 365 + y / 4 - y / 100 + y / 400;
  for (Word m = 1; m < Month; ++m) days += DaysInAMonth(Year, m);
  days += Day;
  ADate = days - kDaysTo1899;
  return true;
}

TDateTime EncodeDate(Word Year, Word Month, Word Day) {
  TDateTime d = 0;
  if (!TryEncodeDate(Year, Month, Day, d)) throw EConvertError("Invalid argument to date encode");
  return d;
}

bool TryEncodeTime(Word Hour, Word Min, Word Sec, Word MSec, TDateTime &ATime) {
  // 24:00 and second 60 are refused, not carried over. ATime is then left alone.
  if (Hour >= 24 || Min >= 60 || Sec >= 60 || MSec >= 1000) return false;
  // Milliseconds as a part of the day: 06:00 is 21600000 of 86400000, or 0.25. The 60.0 makes the
  // sum floating point from the start.
  ATime = (((Hour * 60.0 + Min) * 60.0 + Sec) * 1000.0 + MSec) / MSecsPerDay;
  return true;
}

TDateTime EncodeTime(Word Hour, Word Min, Word Sec, Word MSec) {
  TDateTime t = 0;
  if (!TryEncodeTime(Hour, Min, Sec, MSec, t)) throw EConvertError("Invalid argument to time encode");
  return t;
}

bool TryEncodeDateTime(Word Year, Word Month, Word Day, Word Hour, Word Min, Word Sec, Word MSec, TDateTime &AValue) {
  TDateTime d = 0, t = 0;
  if (!TryEncodeDate(Year, Month, Day, d) || !TryEncodeTime(Hour, Min, Sec, MSec, t)) return false;
  // For 1899-12-29 06:00 this is -1 - 0.25 = -1.25. Adding would give -0.75, which decodes as day
  // 0 at 18:00.
  AValue = d < 0 ? d - t : d + t;
  return true;
}

TDateTime EncodeDateTime(Word Year, Word Month, Word Day, Word Hour, Word Min, Word Sec, Word MSec) {
  TDateTime v = 0;
  if (!TryEncodeDateTime(Year, Month, Day, Hour, Min, Sec, MSec, v))
    throw EConvertError("Invalid argument to date encode");
  return v;
}

namespace {

// Whole days and milliseconds of the day, with the milliseconds rounded (carrying into the next day).
void Split(TDateTime v, Int64 &days, Int64 &msecs) {
  if (!std::isfinite(v) || std::fabs(v) > 3e6) v = 0;  // outside years 1..9999: day 0
  days = static_cast<Int64>(std::trunc(v));
  // Most times have no exact binary fraction; cutting instead of rounding could turn 12:00 into
  // 11:59:59.999.
  msecs = static_cast<Int64>(RoundHalfAway(std::fabs(v - static_cast<double>(days)) * MSecsPerDay));
  if (msecs >= static_cast<Int64>(MSecsPerDay)) {
    msecs -= static_cast<Int64>(MSecsPerDay);
    days += v < 0 ? -1 : 1;
  }
}

void DaysToDate(Int64 days, Word &Year, Word &Month, Word &Day) {
  Int64 d = days + kDaysTo1899 - 1;  // days since 0001-01-01
  // 3652059 is the number of days in years 1 to 9999; a day outside them gives 0 for year, month
  // and day.
  if (d < 0 || d >= 3652059) {
    Year = Month = Day = 0;
    return;
  }
  Int64 y400 = d / 146097;
  d %= 146097;
  // The last day of a 400-year cycle, such as 2000-12-31, has d = 146096, and 146096 / 36524 is 4.
  // The cap keeps it in the fourth century; the cap on y1 does the same for December 31 of a leap
  // year.
  Int64 y100 = std::min<Int64>(d / 36524, 3);
  d -= y100 * 36524;
  Int64 y4 = d / 1461;
  d %= 1461;
  Int64 y1 = std::min<Int64>(d / 365, 3);
  d -= y1 * 365;
  Year = static_cast<Word>(y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1);
  // d is now the day of the year from 0; the loop takes off whole months and ends by December at
  // the latest.
  Month = 1;
  while (d >= DaysInAMonth(Year, Month)) d -= DaysInAMonth(Year, Month++);
  Day = static_cast<Word>(d + 1);
}

}  // namespace

void DecodeDate(TDateTime AValue, Word &Year, Word &Month, Word &Day) {
  Int64 days, msecs;
  Split(AValue, days, msecs);
  DaysToDate(days, Year, Month, Day);
}

void DecodeTime(TDateTime AValue, Word &Hour, Word &Min, Word &Sec, Word &MSec) {
  Int64 days, ms;
  Split(AValue, days, ms);
  Hour = static_cast<Word>(ms / 3600000);
  Min = static_cast<Word>(ms / 60000 % 60);
  Sec = static_cast<Word>(ms / 1000 % 60);
  MSec = static_cast<Word>(ms % 1000);
}

void DecodeDateTime(TDateTime AValue, Word &Year, Word &Month, Word &Day, Word &Hour, Word &Min, Word &Sec,
                    Word &MSec) {
  // Both calls split the same value and so round alike: the date and the time belong to one
  // moment.
  DecodeDate(AValue, Year, Month, Day);
  DecodeTime(AValue, Hour, Min, Sec, MSec);
}

Word DayOfWeek(TDateTime AValue) {
  // The result runs from 1, Sunday, to 7, Saturday. The second modulo brings days before day 0
  // into range: -8 gives -2, then 5, then 6, a Friday.
  Int64 days, ms;
  Split(AValue, days, ms);
  // Day 0 (1899-12-30) was a Saturday.
  return static_cast<Word>(((days + 6) % 7 + 7) % 7 + 1);
}

TDateTime DateOf(TDateTime AValue) {
  return std::trunc(AValue);
}
TDateTime TimeOf(TDateTime AValue) {
  // Unlike DecodeTime this does not round to milliseconds; -1.25 gives 0.25.
  return std::fabs(AValue - std::trunc(AValue));
}

void SetClock(TClockFunction ANow, TClockFunction AUTC) {
  // ANow is copied here before the next line moves it away, so the order matters. Without a UTC
  // function the local one serves for both.
  Clocks().UTC = AUTC ? std::move(AUTC) : ANow;
  Clocks().Local = std::move(ANow);
}

void ResetClock() {
  Clocks() = TClocks();
}

TDateTime Now() {
  return Clocks().Local ? Clocks().Local() : SystemNow(false);
}
// Date and Time each ask the clock anew; a date and a time of the same instant come from a single
// call of Now.
TDateTime Date() {
  return DateOf(Now());
}
TDateTime Time() {
  return TimeOf(Now());
}
TDateTime NowUTC() {
  return Clocks().UTC ? Clocks().UTC() : SystemNow(true);
}

String FormatDateTime(StringView AFormat, TDateTime AValue) {
  return FormatDateTime(AFormat, AValue, FormatSettings());
}

String FormatDateTime(StringView AFormat, TDateTime AValue, const TFormatSettings &AFormatSettings) {
  String out;
  FormatInto(out, AFormat.empty() ? StringView(u"c") : AFormat, AValue, AFormatSettings, 0);
  return out;
}

String DateToStr(TDateTime AValue) {
  return DateToStr(AValue, FormatSettings());
}
String DateToStr(TDateTime AValue, const TFormatSettings &AFormatSettings) {
  return FormatDateTime(AFormatSettings.ShortDateFormat, AValue, AFormatSettings);
}
String TimeToStr(TDateTime AValue) {
  return TimeToStr(AValue, FormatSettings());
}
String TimeToStr(TDateTime AValue, const TFormatSettings &AFormatSettings) {
  return FormatDateTime(AFormatSettings.LongTimeFormat, AValue, AFormatSettings);
}
String DateTimeToStr(TDateTime AValue) {
  return DateTimeToStr(AValue, FormatSettings());
}
String DateTimeToStr(TDateTime AValue, const TFormatSettings &AFormatSettings) {
  return FormatDateTime(u"c", AValue, AFormatSettings);
}

bool TryStrToDate(StringView S, TDateTime &AValue) {
  return TryStrToDate(S, AValue, FormatSettings());
}

bool TryStrToDate(StringView S, TDateTime &AValue, const TFormatSettings &AFormatSettings) {
  std::vector<int> nums, widths;
  // Two numbers are a day and month of the current year, three a full date.
  if (!SplitNumbers(TrimView(S), AFormatSettings.DateSeparator, nums, widths) || nums.size() < 2 || nums.size() > 3)
    return false;
  // The order of day, month and year in the short date format.
  String order;
  // Takes each letter where it first appears: "dd.mm.yyyy" gives "DMY". A pattern without all
  // three falls back to month, day, year.
  for (Char c : AFormatSettings.ShortDateFormat) {
    Char u = Upper(c);
    if ((u == u'D' || u == u'M' || u == u'Y') && order.find(u) == String::npos) order.push_back(u);
  }
  if (order.size() != 3) order = u"MDY";
  if (nums.size() == 2) order.erase(order.find(u'Y'), 1);
  // A year of -1 means that none was given; the typed width later tells "24" from "0024".
  int year = -1, month = 0, day = 0, yearWidth = 4;
  for (size_t k = 0; k < nums.size(); ++k) {
    if (order[k] == u'Y') {
      year = nums[k];
      yearWidth = widths[k];
    } else if (order[k] == u'M') {
      month = nums[k];
    } else {
      day = nums[k];
    }
  }
  Word thisYear, m, d;
  // Asks Now, so a clock set with SetClock also fixes the years filled in here.
  DecodeDate(Now(), thisYear, m, d);
  if (year < 0) {
    year = thisYear;
  } else if (yearWidth <= 2) {
    // Two digits: the year of that ending within the window around the current year.
    int window = AFormatSettings.TwoDigitYearCenturyWindow;
    // In 2024 with a window of 50 the base is 1974. "80" becomes 1980 and stays; "30" becomes
    // 1930, lies before the base and moves to 2030. A window of 0 takes the current century.
    int base = thisYear - window;
    year += base / 100 * 100;
    if (window > 0 && year < base) year += 100;
    if (window == 0) year = thisYear / 100 * 100 + nums[order.find(u'Y')];
  }
  // Checked before the casts to Word, where a month of 65537 would turn into 1. Zero passes here
  // and is refused by TryEncodeDate.
  if (year < 1 || year > 9999 || month > 12 || day > 31) return false;
  return TryEncodeDate(static_cast<Word>(year), static_cast<Word>(month), static_cast<Word>(day), AValue);
}

bool TryStrToTime(StringView S, TDateTime &AValue) {
  return TryStrToTime(S, AValue, FormatSettings());
}

bool TryStrToTime(StringView S, TDateTime &AValue, const TFormatSettings &AFormatSettings) {
  StringView s = TrimView(S);
  // An am/pm marker at the end.
  int half = -1;
  auto endsWith = [&](StringView word) {
    return s.size() >= word.size() && StartsNoCase(s, s.size() - word.size(), word);
  };
  // The settings' own markers are tried before the plain AM and PM, and the first match wins. half
  // stays -1 without a marker, which leaves the hour on 24 hours.
  for (auto [word, pm] : {std::pair<StringView, int>{AFormatSettings.TimeAMString, 0},
                          std::pair<StringView, int>{AFormatSettings.TimePMString, 1},
                          std::pair<StringView, int>{u"AM", 0}, std::pair<StringView, int>{u"PM", 1}}) {
    // An empty marker in the settings would match any text, so it is passed over.
    if (!word.empty() && endsWith(word)) {
      half = pm;
      s = TrimView(s.substr(0, s.size() - word.size()));
      break;
    }
  }
  // Milliseconds after the decimal separator or a point.
  int msec = 0;
  size_t dot = s.find_first_of(String{AFormatSettings.DecimalSeparator, u'.'});
  if (dot != StringView::npos) {
    StringView frac = s.substr(dot + 1);
    if (frac.empty() || frac.size() > 3) return false;
    for (Char c : frac) {
      if (c < u'0' || c > u'9') return false;
      msec = msec * 10 + (c - u'0');
    }
    // Scales by the digits given: ".5" is 500 ms and ".05" is 50.
    for (size_t k = frac.size(); k < 3; ++k) msec *= 10;
    s = s.substr(0, dot);
  }
  std::vector<int> nums, widths;
  if (!SplitNumbers(s, AFormatSettings.TimeSeparator, nums, widths) || nums.size() > 3) return false;
  // A fraction is accepted after full hours, minutes and seconds, not after "10:30".
  if (dot != StringView::npos && nums.size() != 3) return false;
  int hour = nums[0], minute = nums.size() > 1 ? nums[1] : 0, second = nums.size() > 2 ? nums[2] : 0;
  if (half >= 0) {
    if (hour < 1 || hour > 12) return false;
    // 12 AM becomes 0, 12 PM stays 12 and 1 PM becomes 13.
    hour = hour % 12 + (half ? 12 : 0);
  }
  // The caps keep a bad number bad: 65536 would turn into 0 in a Word, while 99 is refused by
  // TryEncodeTime.
  return TryEncodeTime(static_cast<Word>(std::min(hour, 99)), static_cast<Word>(std::min(minute, 99)),
                       static_cast<Word>(std::min(second, 99)), static_cast<Word>(msec), AValue);
}

bool TryStrToDateTime(StringView S, TDateTime &AValue) {
  return TryStrToDateTime(S, AValue, FormatSettings());
}

bool TryStrToDateTime(StringView S, TDateTime &AValue, const TFormatSettings &AFormatSettings) {
  StringView s = TrimView(S);
  size_t blank = s.find(u' ');
  if (blank != StringView::npos) {
    // A date, then a time (which may itself end in " PM").
    TDateTime d = 0, t = 0;
    if (TryStrToDate(s.substr(0, blank), d, AFormatSettings) && TryStrToTime(s.substr(blank + 1), t, AFormatSettings)) {
      AValue = d < 0 ? d - t : d + t;
      return true;
    }
    // The blank may belong to the time alone: in "1:30 PM" the part "1:30" is no date, so the
    // whole text is read as a time.
    return TryStrToTime(s, AValue, AFormatSettings);
  }
  // Without a blank the separators decide: "10:30" is a time, and text holding the date separator
  // is tried as a date.
  if (s.find(AFormatSettings.TimeSeparator) != StringView::npos &&
      s.find(AFormatSettings.DateSeparator) == StringView::npos)
    return TryStrToTime(s, AValue, AFormatSettings);
  return TryStrToDate(s, AValue, AFormatSettings);
}

// The message quotes S as it was passed, with any blanks the parser trimmed.
TDateTime StrToDate(StringView S, const TFormatSettings &AFormatSettings) {
  TDateTime v = 0;
  if (!TryStrToDate(S, v, AFormatSettings)) throw EConvertError(u"'" + String(S) + u"' is not a valid date");
  return v;
}

TDateTime StrToTime(StringView S, const TFormatSettings &AFormatSettings) {
  TDateTime v = 0;
  if (!TryStrToTime(S, v, AFormatSettings)) throw EConvertError(u"'" + String(S) + u"' is not a valid time");
  return v;
}

TDateTime StrToDateTime(StringView S, const TFormatSettings &AFormatSettings) {
  TDateTime v = 0;
  if (!TryStrToDateTime(S, v, AFormatSettings))
    throw EConvertError(u"'" + String(S) + u"' is not a valid date and time");
  return v;
}

}  // namespace kdn

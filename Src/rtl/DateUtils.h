#pragma once
// Dates and times as TDateTime (days since 1899-12-30 with the time of day as the fraction; before
// that day the fraction still counts forward from midnight: -1.25 is 1899-12-29 06:00).
#include <functional>

#include "rtl/SysUtils.h"

namespace kdn {

constexpr double HoursPerDay = 24;
constexpr double MinsPerDay = 24 * 60;
constexpr double SecsPerDay = 24 * 60 * 60;
constexpr double MSecsPerDay = 24 * 60 * 60 * 1000.0;

bool IsLeapYear(Word Year);

// The proleptic Gregorian calendar for any year, 0 and below included (the arithmetic of the
// formula engine's date serials and of XML schema dates).
bool IsGregorianLeapYear(Int64 AYear);
// Days of the month (0 for a month outside 1..12).
int GregorianMonthDays(Int64 AYear, Int64 AMonth);
// Days from 1970-01-01 to the date (months 1..12; a day past the month's end counts on).
Int64 DaysFromCivil(Int64 AYear, Int64 AMonth, Int64 ADay);
// The date ADays days after 1970-01-01.
void CivilFromDays(Int64 ADays, int &AYear, int &AMonth, int &ADay);
// Days of the month (0 for a month outside 1..12).
Word DaysInAMonth(Word Year, Word Month);
Word DaysInMonth(TDateTime AValue);

// Years 1..9999; raise EConvertError "Invalid argument to date encode" / "... time encode".
bool TryEncodeDate(Word Year, Word Month, Word Day, TDateTime &ADate);
TDateTime EncodeDate(Word Year, Word Month, Word Day);
bool TryEncodeTime(Word Hour, Word Min, Word Sec, Word MSec, TDateTime &ATime);
TDateTime EncodeTime(Word Hour, Word Min, Word Sec, Word MSec);
bool TryEncodeDateTime(Word Year, Word Month, Word Day, Word Hour, Word Min, Word Sec, Word MSec, TDateTime &AValue);
TDateTime EncodeDateTime(Word Year, Word Month, Word Day, Word Hour, Word Min, Word Sec, Word MSec);

void DecodeDate(TDateTime AValue, Word &Year, Word &Month, Word &Day);
// Milliseconds are rounded; a time that rounds to midnight is 0:00 (the date moves on in
// DecodeDateTime).
void DecodeTime(TDateTime AValue, Word &Hour, Word &Min, Word &Sec, Word &MSec);
void DecodeDateTime(TDateTime AValue, Word &Year, Word &Month, Word &Day, Word &Hour, Word &Min, Word &Sec, Word &MSec);
// 1 = Sunday .. 7 = Saturday.
Word DayOfWeek(TDateTime AValue);
// The date part and the time part.
TDateTime DateOf(TDateTime AValue);
TDateTime TimeOf(TDateTime AValue);

// The clock: local time and UTC. Tests set their own (SetClock) so that results are exact.
using TClockFunction = std::function<TDateTime()>;
// Without AUTC the UTC clock gives the same value as ANow.
void SetClock(TClockFunction ANow, TClockFunction AUTC = nullptr);
// Back to the system clock.
void ResetClock();
TDateTime Now();
TDateTime Date();
TDateTime Time();
TDateTime NowUTC();

// Tokens (letters in either case): d dd ddd dddd ddddd (short date) dddddd (long date), m mm mmm mmmm
// (minutes when right after h or hh), yy yyyy, h hh, n nn, s ss, z zzz, t (short time), tt (long
// time), c (short date, and the long time unless it is midnight), am/pm a/p ampm (12-hour clock),
// '/' date separator, ':' time separator, "text" and 'text'; anything else is copied.
String FormatDateTime(StringView AFormat, TDateTime AValue);
String FormatDateTime(StringView AFormat, TDateTime AValue, const TFormatSettings &AFormatSettings);
String DateToStr(TDateTime AValue);
String DateToStr(TDateTime AValue, const TFormatSettings &AFormatSettings);
String TimeToStr(TDateTime AValue);
String TimeToStr(TDateTime AValue, const TFormatSettings &AFormatSettings);
String DateTimeToStr(TDateTime AValue);
String DateTimeToStr(TDateTime AValue, const TFormatSettings &AFormatSettings);

// Dates in the order of ShortDateFormat with DateSeparator; a missing year is the current one and a
// two-digit year falls in the window around it. Times h[:n[:s[.z]]] with an optional AM/PM.
bool TryStrToDate(StringView S, TDateTime &AValue);
bool TryStrToDate(StringView S, TDateTime &AValue, const TFormatSettings &AFormatSettings);
bool TryStrToTime(StringView S, TDateTime &AValue);
bool TryStrToTime(StringView S, TDateTime &AValue, const TFormatSettings &AFormatSettings);
// A date, a time, or a date and a time separated by blanks.
bool TryStrToDateTime(StringView S, TDateTime &AValue);
bool TryStrToDateTime(StringView S, TDateTime &AValue, const TFormatSettings &AFormatSettings);
// Raise EConvertError "'S' is not a valid date" / "time" / "date and time".
TDateTime StrToDate(StringView S, const TFormatSettings &AFormatSettings = FormatSettings());
TDateTime StrToTime(StringView S, const TFormatSettings &AFormatSettings = FormatSettings());
TDateTime StrToDateTime(StringView S, const TFormatSettings &AFormatSettings = FormatSettings());

}  // namespace kdn

#pragma once
// The locale conventions the formula engine formats and reads numbers and dates with: the
// process's default format settings, never changed by the engine.
#include "rtl/Types.h"

namespace kdn {

struct TFormulaLocale {
  Char DecimalSeparator;
  Char ThousandSeparator;
  Char ListSeparator;
  int CurrencyDecimals;
};

const TFormulaLocale &FormulaLocale();

// Number to text as the platform writes it (15 significant digits, locale separator).
String SpxFloatToStr(double AValue);
// Text to number (locale separator, optional exponent); false for anything else.
bool SpxTryStrToFloat(const String &AText, double &AValue);
// Text to a date-time serial in the locale's date and time formats.
bool SpxTryStrToDateTime(const String &AText, double &AValue);
bool SpxTryStrToDate(const String &AText, double &AValue);
bool SpxTryStrToTime(const String &AText, double &AValue);
// Currency text with the locale's symbol and negative form.
String SpxFormatCurrency(double AValue, int ADecimals);
// Fixed text, with or without thousands separators.
String SpxFormatFixed(double AValue, int ADecimals, bool AThousands);
// The current local date and time, from the clock set with SpxSetClock (the system's by default).
double SpxNow();
// Sets the clock NOW and TODAY read (nullptr: the system's); returns the previous one.
using TSpxClock = double (*)();
TSpxClock SpxSetClock(TSpxClock AClock);
// A pseudo-random whole number in 0 .. ARange - 1.
int32_t SpxRandom(int32_t ARange);

}  // namespace kdn

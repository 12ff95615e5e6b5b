#pragma once
// Text and rounding helpers shared by the spreadsheet functions.
#include "rtl/Types.h"

namespace kdn {

// Rounds half away from zero at ADigits decimals (negative: tens, hundreds ...), on the
// value's 15-significant-digit decimal form, as spreadsheets do (ROUND(2.675, 2) is 2.68).
double SpxRoundDecimal(double AValue, int32_t ADigits);
// The same decimal rounding, always away from zero (AUp) or always toward zero.
double SpxRoundDecimalDir(double AValue, int32_t ADigits, bool AUp);
// Compares two numbers as spreadsheets do: both rounded to 15 significant digits first, so
// 0.1 + 0.2 equals 0.3. -1, 0 or 1.
int SpxCompareNumbers(double A, double B);
// The character of a code 1..255 in the spreadsheet's character set (Windows-1252).
String SpxCharOfCode(int32_t ACode);
// The code 1..255 of a character in that set; other characters give their UTF-16 unit.
int32_t SpxCodeOfChar(Char AChar);
String SpxUpperCase(const String &AText);
String SpxLowerCase(const String &AText);
// The first letter of every word in capitals, the other letters in small letters.
String SpxProperCase(const String &AText);
// Leading and trailing spaces removed, runs of spaces inside cut to one.
String SpxTrim(const String &AText);

}  // namespace kdn

/*
 * Rounds and compares doubles by way of their decimal digits, and converts case, spaces and
 * character codes in strings. Both public rounding functions go through RoundDecimal and differ
 * only in the mode they pass. The string functions work on one UTF-16 unit at a time and keep no
 * state between calls.
 */
#include "formula/KDNFormulaText.h"

#include <unicode/uchar.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kdn {

namespace {

enum class RoundMode { HalfAway, Up, Down };

// Works on the printed digits, not on the binary value. For 2.675 at 2 places the digits are
// 267500000000000 and exp10 is 0, so keep is 3; digits[3] is '5', "267" becomes "268", and
// "0.268e1" parses to 2.68. A negative ADigits lowers keep: 1234 at -2 keeps "12" and gives 1200.
double RoundDecimal(double AValue, int32_t ADigits, RoundMode AMode) {
  if (AValue == 0 || !std::isfinite(AValue)) return AValue;
  const bool neg = AValue < 0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(AValue));  // 15 significant digits
  // buf: d.dddddddddddddde+XX
  std::string digits;
  digits.push_back(buf[0]);
  const char *p = buf + 2;
  while (*p && *p != 'e') digits.push_back(*p++);
  int exp10 = std::atoi(p + 1);  // value = d.ddd * 10^exp10
  // Significant digits to keep: those before the decimal point and ADigits after it.
  int64_t keep = static_cast<int64_t>(exp10) + 1 + ADigits;
  // No digit lies beyond the kept ones, so the value goes back as it came.
  if (keep >= static_cast<int64_t>(digits.size())) return AValue;
  bool rest = false;  // a digit other than 0 beyond the kept ones
  for (size_t i = static_cast<size_t>(std::max<int64_t>(keep, 0)); i < digits.size(); ++i)
    if (digits[i] != '0') rest = true;
  // Here the value is below a tenth of the unit, so only Up can give anything but 0: 0.004 at 1
  // place gives 0.1.
  if (keep < 0) {
    if (AMode != RoundMode::Up || !rest) return 0;
    // Up to the smallest unit of the asked place.
    double unit = std::pow(10.0, -ADigits);
    return neg ? -unit : unit;
  }
  bool up = AMode == RoundMode::HalfAway ? digits[static_cast<size_t>(keep)] >= '5' : (AMode == RoundMode::Up && rest);
  std::string kept = digits.substr(0, static_cast<size_t>(keep));
  int e = exp10;
  if (up) {
    int i = static_cast<int>(kept.size()) - 1;
    while (i >= 0 && kept[static_cast<size_t>(i)] == '9') kept[static_cast<size_t>(i--)] = '0';
    if (i >= 0)
      ++kept[static_cast<size_t>(i)];
    else {
      // The carry ran past the first digit: 9.99 at 1 place turns "99" into "100" with e raised to
      // 1, which gives 10. An empty kept also lands here, so 0.05 at 1 place becomes 0.1.
      kept.insert(kept.begin(), '1');
      ++e;
    }
  }
  if (kept.empty()) return 0;
  // kept holds the leading digits of value = 0.kept * 10^(e+1)
  std::string text = "0." + kept + "e" + std::to_string(e + 1);
  double r = 0;
  std::from_chars(text.data(), text.data() + text.size(), r);
  return neg ? -r : r;
}

}  // namespace

double SpxRoundDecimal(double AValue, int32_t ADigits) {
  return RoundDecimal(AValue, ADigits, RoundMode::HalfAway);
}

int SpxCompareNumbers(double A, double B) {
  if (A == B) return 0;
  if (std::isfinite(A) && std::isfinite(B)) {
    // Both as their 15-significant-digit decimal form.
    char a[32], b[32];
    std::snprintf(a, sizeof a, "%.14e", A);
    std::snprintf(b, sizeof b, "%.14e", B);
    A = std::strtod(a, nullptr);
    B = std::strtod(b, nullptr);
  }
  return A < B ? -1 : (A > B ? 1 : 0);
}

double SpxRoundDecimalDir(double AValue, int32_t ADigits, bool AUp) {
  return RoundDecimal(AValue, ADigits, AUp ? RoundMode::Up : RoundMode::Down);
}

static const char16_t Cp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

String SpxCharOfCode(int32_t ACode) {
  Char c = (ACode >= 0x80 && ACode <= 0x9F) ? Cp1252High[ACode - 0x80] : static_cast<Char>(ACode);
  return String(1, c);
}

int32_t SpxCodeOfChar(Char AChar) {
  for (int i = 0; i < 32; ++i)
    if (Cp1252High[i] == AChar && AChar >= 0x100) return 0x80 + i;
  return AChar;
}

String SpxUpperCase(const String &AText) {
  String s = AText;
  // One unit maps to one unit, so the length stays the same. Halves of surrogate pairs are skipped
  // because they are not characters by themselves.
  for (Char &c : s)
    if (c < 0xD800 || c > 0xDFFF) c = static_cast<Char>(u_toupper(c));
  return s;
}

String SpxLowerCase(const String &AText) {
  String s = AText;
  for (Char &c : s)
    if (c < 0xD800 || c > 0xDFFF) c = static_cast<Char>(u_tolower(c));
  return s;
}

// Any non-letter starts a new word, so "it's 2nd" becomes "It'S 2Nd".
String SpxProperCase(const String &AText) {
  String s = AText;
  bool prevLetter = false;
  for (Char &c : s) {
    bool letter = (c < 0xD800 || c > 0xDFFF) && u_isalpha(c);
    if (letter) c = static_cast<Char>(prevLetter ? u_tolower(c) : u_toupper(c));
    prevLetter = letter;
  }
  return s;
}

String SpxTrim(const String &AText) {
  String out;
  out.reserve(AText.size());
  for (Char c : AText) {
    // Lets through one space after a kept character, so at most one is left at the end for the
    // last loop.
    if (c == u' ' && (out.empty() || out.back() == u' ')) continue;
    out.push_back(c);
  }
  while (!out.empty() && out.back() == u' ') out.pop_back();
  return out;
}

}  // namespace kdn

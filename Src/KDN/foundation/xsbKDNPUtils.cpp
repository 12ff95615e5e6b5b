/*
 * Converts XML text to numbers, booleans and dates and back, and adds text helpers, Base64
 * decoding, string hashes and the error sink of the readers. The integer parsers in the unnamed
 * namespace report failure by their result, and the public functions above them turn that into
 * false, a default or an exception. Dates are day serials counted from 1899-12-30 with the time of
 * day as the fraction, so the encoding and decoding functions have to agree on that layout, also
 * for negative serials. The free functions share only constant tables; an error sink keeps its
 * last error in its own object.
 */
#include "foundation/xsbKDNPUtils.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/KDNUtils.h"
#include "rtl/DateUtils.h"
#include "rtl/Exception.h"
#include "rtl/Placeholder.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Narrows the view without copying, so the result lives only as long as the caller's text. Text of
// blanks alone becomes empty, which the number parsers reject.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Folds A to Z only and ignores the locale, so the bytes of multi-byte UTF-8 characters pass
// unchanged.
char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// Only s is folded: lowerWord must already be in lower case or nothing matches.
bool EqualsLower(std::string_view s, std::string_view lowerWord) {
  if (s.size() != lowerWord.size()) return false;
  for (size_t i = 0; i < s.size(); ++i)
    if (LowerAscii(s[i]) != lowerWord[i]) return false;
  return true;
}

// Hexadecimal digits only, at most 8 of them; the bits are taken as they are.
bool ParseHex32(std::string_view s, uint32_t &v) {
  // Eight digits fill exactly 32 bits, so the shift below never pushes a digit out.
  if (s.empty() || s.size() > 8) return false;
  uint32_t r = 0;
  for (char c : s) {
    int d = HexDigit(c);
    if (d < 0) return false;
    r = (r << 4) | static_cast<uint32_t>(d);
  }
  // Written only on success; a failed parse leaves the caller's value as it was.
  v = r;
  return true;
}

// An optional sign and decimal digits, in the range [lo, hi].
bool ParseDecimal(std::string_view s, int64_t lo, int64_t hi, int64_t &v) {
  bool neg = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  // Catches empty text and a sign with no digits after it.
  if (s.empty()) return false;
  int64_t r = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    r = r * 10 + (c - '0');
    // The limit is hi + 1 and not hi because the sign is applied later: for int32_t, "-2147483648"
    // first accumulates 2147483648, one above INT32_MAX.
    if (r > hi + 1) return false;  // keeps the accumulator far from overflowing
  }
  if (neg) r = -r;
  // Decides the case let through above: 2147483648 passes as a negative number and fails as a
  // positive one.
  if (r < lo || r > hi) return false;
  v = r;
  return true;
}

// Digits of a fixed column range (1-based, inclusive); 0 when they are not all digits.
int ColumnNumber(std::string_view s, size_t first, size_t last) {
  // Text too short for the column counts as 0. Month and day 0 are refused later, while a missing
  // seconds column simply means 0 seconds.
  if (s.size() < last) return 0;
  int r = 0;
  for (size_t i = first - 1; i < last; ++i) {
    char c = s[i];
    if (c < '0' || c > '9') return 0;
    r = r * 10 + (c - '0');
  }
  return r;
}

constexpr int64_t kDelta1970 = 25569;  // 1970-01-01 as a day serial

// The 15 significant digits of |v| and the decimal exponent of the first one.
void SignificantDigits(double v, std::string &digits, int &exponent) {
  // Expects a finite value, since "inf" and "nan" have no exponent part to find; both callers
  // return early for those. 1234.5 prints as 1.23450000000000e+03 and gives the digits
  // 123450000000000 and the exponent 3.
  char buf[64];
  // Precision 14 counts the digits after the point; with the one before it that makes 15.
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 14);
  std::string_view s(buf, static_cast<size_t>(res.ptr - buf));
  size_t e = s.find('e');
  digits.clear();
  for (size_t i = 0; i < e; ++i)
    if (s[i] != '.') digits.push_back(s[i]);
  exponent = std::atoi(std::string(s.substr(e + 1)).c_str());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Conversions from text

bool XmlTryStrToFloat(std::string_view S, double &AValue) {
  std::string_view s = TrimBlanks(S);
  // std::from_chars takes a leading minus but no plus, so the plus is removed first.
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  // Only plain decimal spellings: no "inf", "nan" or hexadecimal floats.
  bool digit = false;
  for (char c : s) {
    if (c >= '0' && c <= '9')
      digit = true;
    else if (c != '.' && c != 'e' && c != 'E' && c != '-' && c != '+')
      return false;
  }
  // Without a digit, text such as "." or "-e" would have passed the character check.
  if (!digit) return false;
  double v = 0;
  auto res = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  // The whole text must be used up: "1.5-2" passes the character check but stops at the second
  // sign. Values outside the range of double fail through ec.
  if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return false;
  AValue = v;
  return true;
}

double XmlStrToFloatDef(std::string_view S, double ADefault) {
  double v;
  return XmlTryStrToFloat(S, v) ? v : ADefault;
}

double XmlStrToFloat(std::string_view S) {
  return XmlStrToFloatDef(S, 0);
}

// Accepts decimal, or hexadecimal after '$'. Hexadecimal is taken as a bit pattern, so "$FFFFFFFF"
// gives -1, while decimal text must fit the signed range.
bool XmlTryStrToInt(std::string_view S, int32_t &AValue) {
  std::string_view s = TrimBlanks(S);
  if (!s.empty() && s[0] == '$') {
    uint32_t u;
    if (!ParseHex32(s.substr(1), u)) return false;
    AValue = static_cast<int32_t>(u);
    return true;
  }
  int64_t v;
  if (!ParseDecimal(s, INT32_MIN, INT32_MAX, v)) return false;
  AValue = static_cast<int32_t>(v);
  return true;
}

bool XmlTryStrToInt(std::string_view S, uint32_t &AValue) {
  std::string_view s = TrimBlanks(S);
  if (!s.empty() && s[0] == '$') return ParseHex32(s.substr(1), AValue);
  int64_t v;
  // The lower bound admits negative text, which wraps in the cast: "-1" becomes 4294967295.
  if (!ParseDecimal(s, INT32_MIN, UINT32_MAX, v)) return false;
  AValue = static_cast<uint32_t>(v);
  return true;
}

// Decimal only: a '$' value, which XmlTryStrToInt reads, gives ADefault here.
int32_t XmlStrToIntDef(std::string_view S, int32_t ADefault) {
  int64_t v;
  return ParseDecimal(TrimBlanks(S), INT32_MIN, INT32_MAX, v) ? static_cast<int32_t>(v) : ADefault;
}

// Hexadecimal needs the '#': "#FF" is 255, while plain "FF" is tried as decimal and gives
// ADefault.
int32_t XmlStrHexToIntDef(std::string_view S, int32_t ADefault) {
  std::string_view s = TrimBlanks(S);
  if (!s.empty() && s[0] == '#') {
    uint32_t u;
    return ParseHex32(s.substr(1), u) ? static_cast<int32_t>(u) : ADefault;
  }
  return XmlStrToIntDef(s, ADefault);
}

// Returns 1, 0 or -1 for an unknown spelling, so that callers can choose between an exception and
// a default. Blanks are not trimmed: " true" is unknown.
static int BoolSpelling(std::string_view S) {
  if (EqualsLower(S, "true") || S == "1" || EqualsLower(S, "t")) return 1;
  if (EqualsLower(S, "false") || S == "0" || EqualsLower(S, "f")) return 0;
  return -1;
}

bool XmlStrToBool(std::string_view S) {
  int b = BoolSpelling(S);
  if (b < 0) throw Exception("Invalid boolean value \"" + std::string(S) + "\"");
  return b == 1;
}

bool XmlStrToBoolDef(std::string_view S, bool ADefault) {
  int b = BoolSpelling(S);
  return b < 0 ? ADefault : b == 1;
}

// Stricter than XmlStrToBool: "t" and "f" are refused. AValue changes only on success.
bool XmlTryStrToBool(std::string_view S, bool &AValue) {
  if (EqualsLower(S, "true") || S == "1") {
    AValue = true;
    return true;
  }
  if (EqualsLower(S, "false") || S == "0") {
    AValue = false;
    return true;
  }
  return false;
}

bool XsbTryEncodeDate(int AYear, int AMonth, int ADay, TDateTime &ADate) {
  if (AYear < 1 || AYear > 9999 || AMonth < 1 || AMonth > 12 || ADay < 1) return false;
  // The month must be checked before this call asks for its length. Leap years count: 2024-02-29
  // passes and 2023-02-29 does not.
  if (ADay > GregorianMonthDays(AYear, AMonth)) return false;
  ADate = static_cast<TDateTime>(DaysFromCivil(AYear, AMonth, ADay) + kDelta1970);
  return true;
}

bool XsbTryEncodeTime(int AHour, int AMinute, int ASecond, int AMSec, TDateTime &ATime) {
  if (AHour < 0 || AHour > 23 || AMinute < 0 || AMinute > 59 || ASecond < 0 || ASecond > 59 || AMSec < 0 || AMSec > 999)
    return false;
  // The fraction of a day in milliseconds, below 1 for every accepted input: 12:00:00.000 is
  // 43200000 / 86400000 = 0.5.
  ATime = ((AHour * 3600 + AMinute * 60 + ASecond) * 1000.0 + AMSec) / 86400000.0;
  return true;
}

void XsbDecodeDateTime(TDateTime V, int &AYear, int &AMonth, int &ADay, int &AHour, int &AMinute, int &ASecond) {
  AYear = AMonth = ADay = AHour = AMinute = ASecond = 0;
  // NaN, infinities and serials too large for a sensible date leave all six results at 0. The test
  // must come before the conversion to int64_t, which is undefined for such values as NaN.
  if (!std::isfinite(V) || std::fabs(V) > 3e6) return;
  // The integral part is the day, the absolute fraction the time (also before 1899-12-30).
  double day = std::trunc(V);
  // Rounding to milliseconds first hides the error of the binary fraction; otherwise a time stored
  // a hair below a full second would lose that second in the division below. For -1.25 the day is
  // -1 and the time 0.25, so 1899-12-29 06:00.
  int64_t ms = RoundHalfAway(std::fabs(V - day) * 86400000.0);
  int64_t d = static_cast<int64_t>(day);
  if (ms >= 86400000) {
    ms -= 86400000;
    d += V < 0 ? -1 : 1;
  }
  // CivilFromDays counts from 1970-01-01, so the serial is shifted back by what XsbTryEncodeDate
  // added.
  CivilFromDays(d - kDelta1970, AYear, AMonth, ADay);
  int64_t secs = ms / 1000;
  AHour = static_cast<int>(secs / 3600);
  AMinute = static_cast<int>(secs / 60 % 60);
  ASecond = static_cast<int>(secs % 60);
}

// Reads yyyy-mm-dd by position: the separator columns are not looked at and text after column 10
// is ignored. A column that is not numeric reads as 0, which XsbTryEncodeDate refuses.
bool XmlTryStrToDate(std::string_view S, TDateTime &ADate) {
  return XsbTryEncodeDate(ColumnNumber(S, 1, 4), ColumnNumber(S, 6, 7), ColumnNumber(S, 9, 10), ADate);
}

// Reads hh:mm:ss by position and ignores what follows, such as a fraction or a zone letter.
// "10:30" has no seconds column and reads as 10:30:00.
bool XmlTryStrToTime(std::string_view S, TDateTime &ATime) {
  return XsbTryEncodeTime(ColumnNumber(S, 1, 2), ColumnNumber(S, 4, 5), ColumnNumber(S, 7, 8), 0, ATime);
}

bool XmlTryStrToDateTime(std::string_view S, TDateTime &ADateTime) {
  size_t t = S.find('T');
  std::string_view datePart = t == std::string_view::npos ? S : S.substr(0, t);
  std::string_view timePart = t == std::string_view::npos ? std::string_view() : S.substr(t + 1);
  // tm starts at 0, so a date alone means midnight. With a time, serial -1 and 06:00 give -1 -
  // 0.25 = -1.25, which XsbDecodeDateTime reads back as the same moment.
  TDateTime d, tm = 0;
  if (!XmlTryStrToDate(datePart, d)) return false;
  if (!timePart.empty() && !XmlTryStrToTime(timePart, tm)) return false;
  // Before 1899-12-30 the time of day still counts forward within the day.
  ADateTime = d < 0 ? d - tm : d + tm;
  return true;
}

TDateTime XmlStrToDateTime(std::string_view S) {
  // Stored parts write dates in the XML Schema form; read that whatever the locale says.
  std::string_view s = TrimBlanks(S);
  TDateTime v;
  // The length test guards the two index accesses. XML Schema text that fails to parse still gets
  // a second try below, and 0 is returned when that fails too.
  if (s.size() >= 10 && s[4] == '-' && s[7] == '-' && XmlTryStrToDateTime(s, v)) return v;
  return TryStrToDateTime(UTF8ToString(s), v) ? v : 0;
}

TDateTime XmlStrToDate(std::string_view) {
  RaiseDeliberatePlaceholder("Not implemented: XmlStrToDate");
}

TDateTime XmlStrToTime(std::string_view) {
  RaiseDeliberatePlaceholder("Not implemented: XmlStrToTime");
}

// ---------------------------------------------------------------------------------------------
// Conversions to text

std::string XmlIntToStr(int32_t V) {
  return std::to_string(V);
}

// Pads to six digits, so 255 becomes "0000FF".
std::string XmlIntToHexStr(int32_t V) {
  return XmlIntToHexStr(V, 6);
}

std::string XmlIntToHexStr(int32_t V, int ADigits) {
  // Colours and revision ids are written by the ten thousand: digits by hand, not by a format.
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // 32 bits need at most eight hexadecimal digits. They are filled in from the back, lowest digit
  // first, and the loop runs at least once so that 0 yields "0".
  char buf[8];
  int n = 0;
  auto u = static_cast<uint32_t>(V);
  do {
    buf[7 - n++] = kDigits[u & 15u];
    u >>= 4;
  } while (u);
  if (ADigits > 64) ADigits = 64;
  std::string s;
  // ADigits is a minimum width and never cuts: -1 gives "FFFFFFFF" even with a width of 6.
  if (n < ADigits) s.assign(static_cast<size_t>(ADigits - n), '0');
  s.append(buf + 8 - n, static_cast<size_t>(n));
  return s;
}

std::string XmlFloatToStr(double V) {
  if (std::isnan(V)) return "NAN";
  if (std::isinf(V)) return V > 0 ? "INF" : "-INF";
  if (V == 0) return "0";
  std::string digits;
  int exponent;
  // Working from 15 digits drops binary noise: 0.1 + 0.2 is written as 0.3. Trailing zeros go
  // next, but one digit always stays.
  SignificantDigits(V, digits, exponent);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out;
  if (V < 0) out.push_back('-');
  // Very small and very large values take the exponent form: 1.5e-7 becomes "1.5E-7" and 1e15
  // becomes "1E15". From 0.00001 up to below 1e15 the plain form is used.
  if (exponent < -5 || exponent >= 15) {
    out.push_back(digits[0]);
    if (digits.size() > 1) {
      out.push_back('.');
      out.append(digits, 1);
    }
    out.push_back('E');
    out.append(std::to_string(exponent));
  } else if (exponent < 0) {
    out.append("0.");
    // The zeros between the point and the first digit: 0.00012 has exponent -4 and the digits 12,
    // so three zeros are added.
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out.append(digits);
  } else {
    // The first digit has the weight 10^exponent, so exponent + 1 digits stand before the point.
    // 1500 has the digits 15 and gets two zeros back; 12.5 has 125 and is split after two.
    size_t intLen = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= intLen) {
      out.append(digits);
      out.append(intLen - digits.size(), '0');
    } else {
      out.append(digits, 0, intLen);
      out.push_back('.');
      out.append(digits, intLen);
    }
  }
  return out;
}

std::string XmlFloatToStr(double V, int ADecimals) {
  if (std::isnan(V)) return "NAN";
  if (std::isinf(V)) return V > 0 ? "INF" : "-INF";
  if (ADecimals < 0) ADecimals = 0;
  if (ADecimals > 18) ADecimals = 18;
  // Rounds the 15 significant digits half away from zero, as the number would be printed.
  std::string digits;
  int exponent = 0;
  if (V != 0) SignificantDigits(V, digits, exponent);
  // digits[i] has the weight 10^(exponent - i); keep the weights down to 10^-ADecimals.
  std::string fixed;  // all digits from 10^max(exponent,0) down to 10^-ADecimals
  int top = exponent > 0 ? exponent : 0;
  for (int w = top; w >= -ADecimals; --w) {
    // The index leaves the digits on either side: it is negative for the leading zeros of 0.05 and
    // past the end when more decimals are asked for than there are digits. Both cases give '0'.
    int i = exponent - w;
    fixed.push_back(V != 0 && i >= 0 && i < static_cast<int>(digits.size()) ? digits[static_cast<size_t>(i)] : '0');
  }
  // For 2.675 and two decimals, fixed is 267 and next is 3, a '5', so the result is 2.68 although
  // the stored double lies slightly below 2.675. A negative next means the value is under a tenth
  // of the last place, so nothing is rounded up.
  int next = exponent + ADecimals + 1;  // index in digits of the first dropped digit
  if (V != 0 && next >= 0 && next < static_cast<int>(digits.size()) && digits[static_cast<size_t>(next)] >= '5') {
    // The carry runs through the nines. 9.996 with two decimals turns 999 into 000 and gets a 1 in
    // front, giving 10.00.
    int k = static_cast<int>(fixed.size()) - 1;
    while (k >= 0 && fixed[static_cast<size_t>(k)] == '9') fixed[static_cast<size_t>(k--)] = '0';
    if (k >= 0)
      ++fixed[static_cast<size_t>(k)];
    else
      fixed.insert(fixed.begin(), '1');
  }
  // Must be taken after rounding, because the carry can add a digit before the point.
  size_t intLen = fixed.size() - static_cast<size_t>(ADecimals);
  size_t firstNonZero = 0;
  while (firstNonZero + 1 < intLen && fixed[firstNonZero] == '0') ++firstNonZero;
  std::string out;
  // No sign when all kept digits are zero: -0.001 with two decimals is "0.00", not "-0.00".
  if (V < 0 && fixed.find_first_not_of('0') != std::string::npos) out.push_back('-');
  out.append(fixed, firstNonZero, intLen - firstNonZero);
  if (ADecimals > 0) {
    out.push_back('.');
    out.append(fixed, intLen);
  }
  return out;
}

// The 'Z' is appended without any time zone conversion, and milliseconds are dropped. A value
// XsbDecodeDateTime refuses is written as zeros.
std::string XmlDateTimeToStr(TDateTime V) {
  int y, mo, d, h, mi, s;
  XsbDecodeDateTime(V, y, mo, d, h, mi, s);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d-%.2d-%.2dT%.2d:%.2d:%.2dZ", y, mo, d, h, mi, s);
  return buf;
}

std::string XmlBoolToStr(bool B) {
  return B ? "1" : "0";
}

// Normalises to capitalised words and never fails: whatever is not "1" or "true" becomes "False",
// including "t".
std::string XmlStrToBoolToStr(std::string_view S) {
  return (S == "1" || EqualsLower(S, "true")) ? "True" : "False";
}

// ---------------------------------------------------------------------------------------------
// Text helpers

int CPos(char AChar, std::string_view AText) {
  // Positions are 1-based, but absence is -1 and not 0, so callers must not test the result for
  // zero.
  size_t p = AText.find(AChar);
  return p == std::string_view::npos ? -1 : static_cast<int>(p) + 1;
}

int RCPos(char AChar, std::string_view AText) {
  size_t p = AText.rfind(AChar);
  return p == std::string_view::npos ? -1 : static_cast<int>(p) + 1;
}

// Returns the text before the first AChar and leaves the rest in AText, without the separator:
// "a/b/c" returns "a" and leaves "b/c". Without a separator the whole text is returned and AText
// ends empty, so repeated calls walk through the pieces.
std::string SplitAtChar(char AChar, std::string &AText) {
  size_t p = AText.find(AChar);
  std::string head;
  if (p == std::string::npos) {
    head.swap(AText);
    AText.clear();
  } else {
    head = AText.substr(0, p);
    AText.erase(0, p + 1);
  }
  return head;
}

// Cuts at the first colon only: "w:p" gives "p" and a name without a prefix comes back whole.
std::string NameOfQName(std::string_view AName) {
  size_t p = AName.find(':');
  return std::string(p == std::string_view::npos ? AName : AName.substr(p + 1));
}

// Compacts the text in place: the write index w never passes the read index r, so no unread
// character is overwritten.
void HtmlCheckText(std::string &AText) {
  size_t w = 0;
  bool inBreak = false;
  for (size_t r = 0; r < AText.size(); ++r) {
    char c = AText[r];
    // Tabs vanish without ending a run of line ends, so a line end, a tab and another line end
    // still give one blank.
    if (c == '\t') continue;
    if (c == '\r' || c == '\n') {
      if (!inBreak) AText[w++] = ' ';
      inBreak = true;
      continue;
    }
    inBreak = false;
    AText[w++] = c;
  }
  AText.resize(w);
}

std::string XSBDecodeBase64(std::string_view AData) {
  static constexpr auto kTable = [] {
    std::array<int8_t, 256> t{};
    for (auto &x : t) x = -1;
    const char *abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(abc[i])] = static_cast<int8_t>(i);
    return t;
  }();
  std::string out;
  // An upper bound that also covers an incomplete last group, so the output does not reallocate.
  out.reserve(AData.size() / 4 * 3 + 3);
  uint32_t acc = 0;
  int n = 0;
  for (char ch : AData) {
    int v = kTable[static_cast<unsigned char>(ch)];
    // Characters outside the alphabet are skipped, which covers line breaks as well as the '='
    // padding; the tail is worked out from n instead.
    if (v < 0) continue;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    if (++n == 4) {
      out.push_back(static_cast<char>(acc >> 16));
      out.push_back(static_cast<char>(acc >> 8));
      out.push_back(static_cast<char>(acc));
      acc = 0;
      n = 0;
    }
  }
  // Three values hold 18 bits: two bytes and 2 spare bits, which the shifts drop. "TWE=" gives
  // "Ma". Two values hold 12 bits, one byte and 4 spare. A single left-over value cannot fill a
  // byte and is ignored.
  if (n == 3) {
    out.push_back(static_cast<char>(acc >> 10));
    out.push_back(static_cast<char>(acc >> 2));
  } else if (n == 2) {
    out.push_back(static_cast<char>(acc >> 4));
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Hashes

namespace {

// One step of each hash over a value c at 0-based position i.
struct HashB {
  // The multiplier a changes with each step, so the position of a value matters. The arithmetic
  // relies on uint32_t wrapping around.
  uint32_t h = 0, a = 63689;
  void Add(uint32_t c) {
    h = h * a + c;
    a = a * 378551u;
  }
};
struct HashC {
  uint32_t h = 1315423911u;
  void Add(uint32_t c) { h ^= (h << 5) + c + (h >> 2); }
};
struct HashD {
  uint32_t h = 0xAAAAAAAAu;
  // Even and odd positions are mixed differently, so the position is part of the state.
  size_t i = 0;
  void Add(uint32_t c) {
    if ((i++ & 1) == 0)
      h ^= (h << 7) ^ (c * (h >> 3));
    else
      h ^= ~(((h << 11) + c) ^ (h >> 5));
  }
};

// Starts a fresh hash state for each call. Byte callers pass unsigned char pointers, because a
// signed char of 0x80 or above would be sign-extended by the cast and change the hash.
template <typename H, typename It>
uint32_t Run(It b, It e) {
  H hash;
  for (; b != e; ++b) hash.Add(static_cast<uint32_t>(*b));
  return hash.h;
}

// Entry i is the result of shifting byte i out bit by bit, lowest bit first, which lets
// CalcHash_CRC32 take a whole byte per lookup. The table is built at compile time.
const std::array<uint32_t, 256> &Crc32Table() {
  static constexpr std::array<uint32_t, 256> kTable = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  return kTable;
}

}  // namespace

// A plain sum, so the order of characters does not count: "ab" and "ba" both give 195.
uint32_t XsbHashA(const char *P, size_t N) {
  uint32_t h = 0;
  for (size_t i = 0; i < N; ++i) h += static_cast<unsigned char>(P[i]);
  return h;
}
uint32_t XsbHashB(const char *P, size_t N) {
  auto p = reinterpret_cast<const unsigned char *>(P);
  return Run<HashB>(p, p + N);
}
uint32_t XsbHashC(const char *P, size_t N) {
  auto p = reinterpret_cast<const unsigned char *>(P);
  return Run<HashC>(p, p + N);
}
uint32_t XsbHashD(const char *P, size_t N) {
  auto p = reinterpret_cast<const unsigned char *>(P);
  return Run<HashD>(p, p + N);
}

uint32_t CalcHash_A(std::string_view S) {
  return XsbHashA(S.data(), S.size());
}
uint32_t CalcHash_B(std::string_view S) {
  return XsbHashB(S.data(), S.size());
}
uint32_t CalcHash_C(std::string_view S) {
  return XsbHashC(S.data(), S.size());
}
uint32_t CalcHash_D(std::string_view S) {
  return XsbHashD(S.data(), S.size());
}

uint32_t CalcHash_A(StringView S) {
  uint32_t h = 0;
  // Adds the low and the high part of a character separately: 0x0141 adds 0x41 + 0x01 = 66. ASCII
  // text gives the same hash as in the UTF-8 overload.
  for (Char c : S) h += (c & 0xFFu) + (c >> 8);
  return h;
}
uint32_t CalcHash_B(StringView S) {
  // Each character is one step here, while the UTF-8 overload takes one step per byte. The two
  // agree for ASCII, but need not for other text, so hashes of the two forms must not be mixed.
  return Run<HashB>(S.begin(), S.end());
}
uint32_t CalcHash_C(StringView S) {
  return Run<HashC>(S.begin(), S.end());
}
uint32_t CalcHash_D(StringView S) {
  return Run<HashD>(S.begin(), S.end());
}

uint32_t CalcHash_A_P(const char *P) {
  // A null pointer gives 0, the same as an empty string.
  return P ? XsbHashA(P, std::strlen(P)) : 0;
}

uint32_t CalcHash_CRC32(StringView S) {
  const auto &t = Crc32Table();
  uint32_t r = 0xFFFFFFFFu;
  for (Char c : S) {
    // A character above 255 feeds its high part first and then its low byte; one up to 255 feeds a
    // single byte, so ASCII text is hashed as plain bytes.
    if (c > 255) r = (r >> 8) ^ t[(r ^ (c >> 8)) & 0xFFu];
    r = (r >> 8) ^ t[(r ^ c) & 0xFFu];
  }
  // Returned without a final inversion, so empty text gives 0xFFFFFFFF.
  return r;
}

uint32_t CalcHash_CRC32(std::string_view S) {
  // Converts first so that both overloads agree on the same text; for non-ASCII input this is not
  // a checksum over the UTF-8 bytes.
  return CalcHash_CRC32(StringView(UTF8ToString(S)));
}

// ---------------------------------------------------------------------------------------------
// Error sink

void TXsbPErrors::Error(TXsbErrorMsg Msg, std::string_view Args, int32_t ARow) {
  // Only the latest error is kept; each call replaces code and text.
  FLastError = Msg;
  FErrorText = "Row " + std::to_string(ARow) + ": ";
  // This message names no element, so Args is not used.
  if (Msg == xemCutShort) {
    FErrorText += "Data end before the elements are closed";
  } else {
    // A code not listed here falls through to the unknown element text, so a new code needs its
    // own branch.
    FErrorText += Msg == xemUnknownAttribute ? "Unknown Attribute \""
                  : Msg == xemTooDeep        ? "Elements nested too deep at \""
                  : Msg == xemFlattened      ? "Elements flattened at \""
                                             : "Unknown Element \"";
    FErrorText.append(Args);
    FErrorText += '"';
  }
  // Called last, so that the handler finds code and text already set in the sink it receives.
  // Without a handler the error is only recorded.
  if (FErrorEvent) FErrorEvent(this);
}

}  // namespace kdn

// Integer and float text, Format and the rounding routines.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {

// One shared object built from the member defaults on first use; the reference stays valid while
// the program runs.
const TFormatSettings &TFormatSettings::Invariant() {
  static const TFormatSettings settings;
  return settings;
}

const TFormatSettings &FormatSettings() {
  // Overloads that take no settings therefore give the same text whatever the user's locale is.
  return TFormatSettings::Invariant();
}

// A null pointer becomes an empty text.
TVarRec::TVarRec(const char *v) : FKind(vtString), FString(UTF8ToString(v ? v : "")) {}
TVarRec::TVarRec(const std::string &v) : FKind(vtString), FString(UTF8ToString(v)) {}

namespace {

// ---- Decimal digits of a double: value = 0.D1D2D3... x 10^Exp; no trailing zeros; empty = 0.

struct TDigits {
  // Also set for -0.0, and it stays set when rounding removes every digit; FixedFormat checks
  // IsZero as well so as not to print "-0.00".
  bool Negative = false;
  std::string D;
  // Position of the decimal point relative to D: 123.5 is "1235" with Exp 3, 0.0625 is "625" with
  // Exp -1. It means nothing once D is empty.
  int Exp = 0;
  bool IsZero() const { return D.empty(); }
};

// The digits of v to 40 significant digits, enough that rounding them half away from zero at
// any place a format asks for (RoundDigits) decides as the exact binary value would.
TDigits ToDigits(double v) {
  const int significant = 40;
  TDigits r;
  r.Negative = std::signbit(v);
  v = std::fabs(v);
  if (v == 0) return r;
  char buf[80];
  // The precision of the scientific form counts the digits after the point, hence one less. The
  // longest result (40 digits, point, 'e', sign, three exponent digits) fits the buffer, so the
  // error code needs no test.
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, significant - 1);
  std::string_view s(buf, static_cast<size_t>(res.ptr - buf));
  size_t e = s.find('e');
  for (char c : s.substr(0, e))
    if (c != '.') r.D.push_back(c);
  int exp10 = 0;
  // from_chars accepts a leading '-' but no '+', so a plus is stepped over.
  std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exp10);
  // The text has one digit before the point and D has none, so the exponent is one higher: 1.5e+02
  // becomes "15" with Exp 3.
  r.Exp = exp10 + 1;
  while (!r.D.empty() && r.D.back() == '0') r.D.pop_back();
  return r;
}

// Keeps the first `keep` digits, rounding the rest half away from zero.
void RoundDigits(TDigits &r, int keep) {
  // There is no digit to drop. Places beyond the end read as '0' through DigitAt.
  if (keep >= static_cast<int>(r.D.size())) return;
  if (keep < 0) {
    // The number is below a tenth of the last place kept, so it rounds to zero. Exp keeps its old
    // value, which is why callers ask IsZero before using it. With keep equal to 0 the first digit
    // still decides: 0.0625 to one decimal has keep 0 and becomes 0.1.
    r.D.clear();
    return;
  }
  bool up = r.D[static_cast<size_t>(keep)] >= '5';
  r.D.resize(static_cast<size_t>(keep));
  if (up) {
    int i = keep - 1;
    while (i >= 0 && r.D[static_cast<size_t>(i)] == '9') r.D[static_cast<size_t>(i--)] = '0';
    if (i >= 0) {
      ++r.D[static_cast<size_t>(i)];
    } else {
      // All kept digits were nines, or none were kept, and the carry makes a new leading digit:
      // 999.5 to three digits goes from "999" to "000" to "1000" with Exp 4, and the trailing
      // zeros then leave "1".
      r.D.insert(r.D.begin(), '1');
      ++r.Exp;
    }
  }
  while (!r.D.empty() && r.D.back() == '0') r.D.pop_back();
}

// Places outside D are zeros on both sides: stripped trailing zeros at the end, and zeros between
// the point and the first digit at negative indexes.
char DigitAt(const TDigits &r, int i) {
  return i >= 0 && i < static_cast<int>(r.D.size()) ? r.D[static_cast<size_t>(i)] : '0';
}

// The sign of an infinity is written even when positive. TryStrToFloat reads all three texts back,
// as it ignores case.
String SpecialText(double v) {
  if (std::isnan(v)) return u"Nan";
  return v < 0 ? u"-Inf" : u"+Inf";
}

// The integer digits, grouped by thousands when asked.
String IntegerPart(const TDigits &r, Char thousands) {
  String s;
  int n = r.IsZero() ? 0 : r.Exp;
  if (n <= 0) return u"0";
  for (int i = 0; i < n; ++i) {
    // Counts from the right end: with seven digits a separator goes before indexes 1 and 4, giving
    // 1,234,567. A thousands character of 0 turns grouping off.
    if (thousands && i > 0 && (n - i) % 3 == 0) s.push_back(thousands);
    s.push_back(static_cast<Char>(DigitAt(r, i)));
  }
  return s;
}

// Fixed notation of digits already rounded to `decimals`; no sign.
String FixedText(const TDigits &r, int decimals, Char decimal, Char thousands) {
  String s = IntegerPart(r, thousands);
  if (decimals > 0) {
    s.push_back(decimal);
    // Decimals start at index Exp. For 0.0625 (Exp -1) the indexes -1, 0, 1, 2 give '0', '6', '2',
    // '5'.
    for (int i = 0; i < decimals; ++i) s.push_back(static_cast<Char>(r.IsZero() ? '0' : DigitAt(r, r.Exp + i)));
  }
  return s;
}

String ExponentText(TDigits r, int precision, int expDigits, Char decimal) {
  // Rounds its own copy, and does so before the exponent is read, because a carry can raise it:
  // 999.5 to three digits is 1.00 with exponent 3, not 2.
  RoundDigits(r, precision);
  String s;
  s.push_back(static_cast<Char>(DigitAt(r, 0)));
  if (precision > 1) {
    s.push_back(decimal);
    for (int i = 1; i < precision; ++i) s.push_back(static_cast<Char>(DigitAt(r, i)));
  }
  int e = r.IsZero() ? 0 : r.Exp - 1;
  s.push_back(u'E');
  s.push_back(e < 0 ? u'-' : u'+');
  String num = Latin1ToString(std::to_string(std::abs(e)));
  if (static_cast<int>(num.size()) < expDigits) num.insert(0, static_cast<size_t>(expDigits) - num.size(), u'0');
  return (r.Negative ? u"-" : u"") + s + num;
}

// The shorter of fixed and scientific notation with `precision` significant digits.
String GeneralText(double v, int precision, Char decimal) {
  if (!std::isfinite(v)) return SpecialText(v);
  // 17 significant digits are enough to tell any two doubles apart.
  precision = std::clamp(precision, 1, 17);
  TDigits r = ToDigits(v);
  RoundDigits(r, precision);
  if (r.IsZero()) return u"0";
  int e = r.Exp - 1;
  String s = r.Negative ? u"-" : u"";
  int n = static_cast<int>(r.D.size());
  // The exponent is that of the rounded number. With precision 15, 1E14 is written out in full and
  // 1E15 is not; at the small end 0.00001 is still fixed and 0.000001 becomes "1E-6".
  if (e >= precision || e < -5) {
    s.push_back(static_cast<Char>(r.D[0]));
    if (n > 1) {
      s.push_back(decimal);
      s += Latin1ToString(r.D.substr(1));
    }
    // No plus sign and no padding of the exponent here, unlike in ExponentText.
    s.push_back(u'E');
    if (e < 0) s.push_back(u'-');
    s += Latin1ToString(std::to_string(std::abs(e)));
    return s;
  }
  if (r.Exp <= 0) {
    s += u'0';
    s.push_back(decimal);
    // Zeros between the point and the first digit, one for each step of Exp below 0: 0.0625 has
    // Exp -1 and gets one.
    s.append(static_cast<size_t>(-r.Exp), u'0');
    s += Latin1ToString(r.D);
    return s;
  }
  // DigitAt supplies the zeros that D does not hold: 1200 is "12" with Exp 4.
  for (int i = 0; i < r.Exp; ++i) s.push_back(static_cast<Char>(DigitAt(r, i)));
  if (n > r.Exp) {
    s.push_back(decimal);
    s += Latin1ToString(r.D.substr(static_cast<size_t>(r.Exp)));
  }
  return s;
}

String CurrencyText(const String &amount, bool negative, const TFormatSettings &fs) {
  // The amount comes in without a sign; the layout chosen here places the minus or the
  // parentheses. A negative amount follows NegCurrFormat alone, and a layout number outside the
  // listed cases is treated as 0.
  const String &c = fs.CurrencyString;
  if (!negative) {
    switch (fs.CurrencyFormat) {
      case 1:
        return amount + c;
      case 2:
        return c + u" " + amount;
      case 3:
        return amount + u" " + c;
      default:
        return c + amount;
    }
  }
  switch (fs.NegCurrFormat) {
    case 1:
      return u"-" + c + amount;
    case 2:
      return c + u"-" + amount;
    case 3:
      return c + amount + u"-";
    case 4:
      return u"(" + amount + c + u")";
    case 5:
      return u"-" + amount + c;
    case 6:
      return amount + u"-" + c;
    case 7:
      return amount + c + u"-";
    case 8:
      return u"-" + amount + u" " + c;
    case 9:
      return u"-" + c + u" " + amount;
    case 10:
      return amount + u" " + c + u"-";
    case 11:
      return c + u" " + amount + u"-";
    case 12:
      return c + u" -" + amount;
    case 13:
      return amount + u"- " + c;
    case 14:
      return u"(" + c + u" " + amount + u")";
    case 15:
      return u"(" + amount + u" " + c + u")";
    default:
      return u"(" + c + amount + u")";
  }
}

// Fixed, number and currency text from digits with `significant` digits of precision.
String FixedFormat(double v, TFloatFormat format, int significant, int decimals, const TFormatSettings &fs) {
  if (!std::isfinite(v)) return SpecialText(v);
  decimals = std::clamp(decimals, 0, 18);
  TDigits r = ToDigits(v);
  // Rounds twice. The first pass removes binary noise: 2.675 is stored slightly below that value,
  // but to 15 digits it is 2.675 again, so two decimals give 2.68.
  RoundDigits(r, significant);
  // Exp is read after the first rounding, which may have raised it.
  RoundDigits(r, r.Exp + decimals);
  // A negative number that rounds to nothing loses its minus: -0.001 with two decimals is "0.00".
  bool negative = r.Negative && !r.IsZero();
  String s = FixedText(r, decimals, fs.DecimalSeparator, format == ffFixed ? 0 : fs.ThousandSeparator);
  if (format == ffCurrency) return CurrencyText(s, negative, fs);
  return negative ? u"-" + s : s;
}

}  // namespace

// ---- Float text

String FloatToStr(double AValue) {
  return FloatToStr(AValue, FormatSettings());
}
String FloatToStr(double AValue, const TFormatSettings &AFormatSettings) {
  // 15 digits hide the binary representation error: the sum of 0.1 and 0.2 shows as 0.3.
  return GeneralText(AValue, 15, AFormatSettings.DecimalSeparator);
}

String FloatToStrF(double AValue, TFloatFormat AFormat, int APrecision, int ADigits) {
  return FloatToStrF(AValue, AFormat, APrecision, ADigits, FormatSettings());
}

String FloatToStrF(double AValue, TFloatFormat AFormat, int APrecision, int ADigits,
                   const TFormatSettings &AFormatSettings) {
  switch (AFormat) {
    case ffGeneral:
      return GeneralText(AValue, APrecision, AFormatSettings.DecimalSeparator);
    case ffExponent:
      if (!std::isfinite(AValue)) return SpecialText(AValue);
      APrecision = std::clamp(APrecision, 1, 17);
      // ADigits is the least number of exponent digits here, not a number of decimals.
      return ExponentText(ToDigits(AValue), APrecision, std::clamp(ADigits, 0, 4), AFormatSettings.DecimalSeparator);
    // For the fixed, number and currency formats ADigits is the number of decimals, and APrecision
    // has no effect.
    default:
      // A double carries 15 reliable digits: what lies beyond does not decide the rounding.
      return FixedFormat(AValue, AFormat, 15, ADigits, AFormatSettings);
  }
}

// ---- FormatFloat

namespace {

struct TSection {
  StringView Text;
};

// Splits the mask into its sections at ';' outside quotes.
std::vector<StringView> SplitSections(StringView f) {
  std::vector<StringView> out;
  size_t start = 0;
  // The open quote character, or 0 outside quotes. A quote is closed only by its own kind, so
  // "it's" in double quotes stays one text.
  Char quote = 0;
  for (size_t i = 0; i < f.size(); ++i) {
    Char c = f[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c == u';') {
      out.push_back(f.substr(start, i - start));
      start = i + 1;
    }
  }
  // The last section has no ';' after it. It is added even when empty, so the result has at least
  // one element and FormatFloat may read the first unchecked.
  out.push_back(f.substr(start));
  return out;
}

bool IsExponentAt(StringView s, size_t i) {
  // An 'E' without a sign after it is ordinary text.
  return (s[i] == u'E' || s[i] == u'e') && i + 1 < s.size() && (s[i + 1] == u'+' || s[i + 1] == u'-');
}

String FormatSection(StringView sec, double v, bool withSign, const TFormatSettings &fs) {
  // Read the shape of the mask.
  int intPlaces = 0, minInt = 0, fracMin = 0, fracMax = 0, expDigits = 0;
  // This first pass only measures. "#,##0.00" gives four integer places, at least one integer
  // digit, two decimals that are both required, and grouping.
  bool seenPoint = false, thousands = false, scientific = false, seenZero = false;
  Char quote = 0;
  for (size_t i = 0; i < sec.size(); ++i) {
    Char c = sec[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (scientific) {
      // Behind the exponent only quotes are still followed; digits there do not count as
      // placeholders.
      continue;
    } else if (c == u'0' || c == u'#') {
      if (!seenPoint) {
        ++intPlaces;
        if (c == u'0') seenZero = true;
        // From the first '0' on, every integer placeholder demands a digit, so "0#" needs two just
        // as "00" does.
        if (seenZero) ++minInt;
      } else {
        ++fracMax;
        // The last '0' sets the minimum, so a '#' in front of it is filled too: "0.#0" shows two
        // decimals.
        if (c == u'0') fracMin = fracMax;
      }
    } else if (c == u'.') {
      seenPoint = true;
    } else if (c == u',') {
      if (!seenPoint) thousands = true;
    } else if (IsExponentAt(sec, i)) {
      scientific = true;
      for (size_t k = i + 2; k < sec.size() && sec[k] == u'0'; ++k) ++expDigits;
    }
  }

  // The digits to place.
  std::string intDigits, fracDigits;
  int exponent = 0;
  TDigits r;
  if (scientific) {
    int sig = std::max(1, intPlaces + fracMax);
    r = ToDigits(v);
    RoundDigits(r, sig);
    int lead = std::max(1, intPlaces);
    // The mantissa takes as many integer digits as the mask has places. 12345 in "0.00E+00" is
    // rounded to "123", leaves "1" and "23", and has exponent 5 - 1 = 4: 1.23E+04.
    if (!r.IsZero()) exponent = r.Exp - lead;
    for (int i = 0; i < lead; ++i) intDigits.push_back(r.IsZero() ? '0' : DigitAt(r, i));
    // D never starts with a zero, so this matters for the value 0 only: "##0.0E+0" starts with
    // "000" and keeps one.
    while (intDigits.size() > 1 && intDigits[0] == '0' && static_cast<int>(intDigits.size()) > minInt)
      intDigits.erase(intDigits.begin());
    for (int i = 0; i < fracMax; ++i) fracDigits.push_back(r.IsZero() ? '0' : DigitAt(r, lead + i));
  } else {
    r = ToDigits(v);
    RoundDigits(r, r.Exp + fracMax);
    // Below 1 there are no integer digits at all, and only the minimum of the mask adds zeros: 0.5
    // is ".50" in "#.00" and "0.50" in "0.00".
    if (!r.IsZero() && r.Exp > 0)
      for (int i = 0; i < r.Exp; ++i) intDigits.push_back(DigitAt(r, i));
    for (int i = 0; i < fracMax; ++i) fracDigits.push_back(r.IsZero() ? '0' : DigitAt(r, r.Exp + i));
  }
  if (static_cast<int>(intDigits.size()) < minInt)
    intDigits.insert(0, static_cast<size_t>(minInt) - intDigits.size(), '0');
  while (static_cast<int>(fracDigits.size()) > fracMin && fracDigits.back() == '0') fracDigits.pop_back();

  // Walk the mask and place digits and text.
  String out = withSign ? u"-" : u"";
  int placeIndex = 0;
  size_t nextInt = 0, nextFrac = 0;
  // Copies the next integer digits. The separator depends on how many digits are left, not on
  // where the mask has its comma, so surplus digits are grouped as well.
  auto putInt = [&](size_t count) {
    for (size_t k = 0; k < count && nextInt < intDigits.size(); ++k) {
      out.push_back(static_cast<Char>(intDigits[nextInt++]));
      size_t left = intDigits.size() - nextInt;
      if (thousands && left > 0 && left % 3 == 0) out.push_back(fs.ThousandSeparator);
    }
  };
  seenPoint = false;
  quote = 0;
  for (size_t i = 0; i < sec.size(); ++i) {
    Char c = sec[i];
    if (quote) {
      if (c == quote)
        quote = 0;
      else
        out.push_back(c);
      continue;
    }
    if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c == u'0' || c == u'#') {
      if (!seenPoint) {
        // Placeholders are filled from the right; the first one also takes the surplus digits.
        int remaining = intPlaces - placeIndex;
        ++placeIndex;
        size_t left = intDigits.size() - nextInt;
        // With "000-0000" and 15551234 there are eight digits for seven places: the first place
        // takes "15", each later one a single digit, and the result is 1555-1234. When there are
        // fewer digits than places, the leading places stay empty until the rest fit.
        if (placeIndex == 1 && static_cast<int>(left) > intPlaces)
          putInt(left - static_cast<size_t>(intPlaces) + 1);
        else if (static_cast<int>(left) >= remaining)
          putInt(1);
      } else if (nextFrac < fracDigits.size()) {
        out.push_back(static_cast<Char>(fracDigits[nextFrac++]));
      }
    } else if (c == u'.') {
      if (!seenPoint) {
        putInt(intDigits.size());  // a mask without integer placeholders still shows them
        // The separator appears only if decimals are left after optional zeros were dropped: 3 in
        // "0.##" is "3".
        if (!fracDigits.empty()) out.push_back(fs.DecimalSeparator);
      }
      seenPoint = true;
    } else if (c == u',') {
      // grouping only
    } else if (IsExponentAt(sec, i)) {
      // A mask without a point has to bring out its remaining integer digits before the exponent.
      if (!seenPoint) putInt(intDigits.size());
      seenPoint = true;
      out.push_back(c);
      // A minus is written for either form of the mask; a plus only for "E+", not for "E-".
      if (exponent < 0)
        out.push_back(u'-');
      else if (sec[i + 1] == u'+')
        out.push_back(u'+');
      String num = Latin1ToString(std::to_string(std::abs(exponent)));
      if (static_cast<int>(num.size()) < expDigits) num.insert(0, static_cast<size_t>(expDigits) - num.size(), u'0');
      out += num;
      // Steps over the sign and the zeros that were counted in the first pass; the loop itself
      // steps over the 'E'.
      i += 1 + static_cast<size_t>(expDigits);
    } else {
      out.push_back(c);
    }
  }
  if (!seenPoint) putInt(intDigits.size());
  return out;
}

}  // namespace

String FormatFloat(StringView AFormat, double AValue) {
  return FormatFloat(AFormat, AValue, FormatSettings());
}

String FormatFloat(StringView AFormat, double AValue, const TFormatSettings &AFormatSettings) {
  // Infinities and NaN have no digits to place, so they never reach the mask.
  if (!std::isfinite(AValue)) return SpecialText(AValue);
  std::vector<StringView> sections = SplitSections(AFormat);
  StringView sec = sections[0];
  bool sign = AValue < 0;
  // The second section supplies its own sign: -5 in "0;(0)" is "(5)". An empty second section
  // falls back to the first one with a minus, so "0;;none" shows -5 as "-5".
  if (AValue < 0 && sections.size() > 1 && !sections[1].empty()) {
    sec = sections[1];
    sign = false;
  } else if (AValue == 0 && sections.size() > 2 && !sections[2].empty()) {
    sec = sections[2];
  }
  // Beyond 18 integer digits the mask cannot hold the number: the general format shows it.
  if (sec.empty() || std::fabs(AValue) >= 1e18) return FloatToStr(AValue, AFormatSettings);
  // FormatSection works on the absolute value; the minus travels separately in the flag.
  return FormatSection(sec, std::fabs(AValue), sign, AFormatSettings);
}

// ---- Float parsing

bool TryStrToFloat(StringView S, double &AValue) {
  return TryStrToFloat(S, AValue, FormatSettings());
}

// AValue is written only on success; the callers that fall back on a default or raise rely on the
// result alone.
bool TryStrToFloat(StringView S, double &AValue, const TFormatSettings &AFormatSettings) {
  size_t b = 0, e = S.size();
  while (b < e && S[b] <= u' ') ++b;
  while (e > b && S[e - 1] <= u' ') --e;
  std::string t;
  for (size_t i = b; i < e; ++i) {
    Char c = S[i];
    // The text is brought to the '.' form that from_chars reads. With ',' as the separator "1,5"
    // passes and "1.5" is refused.
    if (c == AFormatSettings.DecimalSeparator)
      c = u'.';
    else if (c == u'.')
      return false;  // a point that is not the decimal separator
    // Only ASCII goes on, so the narrowing below cannot turn another character into a digit.
    if (c > 0x7F) return false;
    t.push_back(static_cast<char>(c));
  }
  if (t.empty()) return false;
  std::string_view body = t;
  bool negative = false;
  if (body[0] == '+' || body[0] == '-') {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  auto lower = [](std::string_view s) {
    std::string l(s);
    for (char &c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return l;
  };
  std::string word = lower(body);
  if (word == "inf" || word == "nan") {
    AValue = word == "nan" ? std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::infinity();
    if (negative) AValue = -AValue;
    return true;
  }
  // Digits, an optional point with digits, an optional exponent: nothing else.
  size_t i = 0, mant = 0;
  while (i < body.size() && std::isdigit(static_cast<unsigned char>(body[i]))) ++i, ++mant;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && std::isdigit(static_cast<unsigned char>(body[i]))) ++i, ++mant;
  }
  // At least one digit on either side of the point is needed: ".5" and "5." pass, "." and a lone
  // sign do not.
  if (mant == 0) return false;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    size_t digits = 0;
    while (i < body.size() && std::isdigit(static_cast<unsigned char>(body[i]))) ++i, ++digits;
    if (digits == 0) return false;
  }
  // Anything left over fails the whole text, thousand separators included.
  if (i != body.size()) return false;
  double v = 0;
  // A leading point gets its zero by building the text in order (an insert at the front trips a
  // false overlap report of the optimiser in the standard string).
  std::string num;
  if (!body.empty() && body[0] == '.') num = "0";
  num += body;
  auto res = std::from_chars(num.data(), num.data() + num.size(), v);
  // from_chars reports overflow and underflow with the same code, so the size has to be worked out
  // again.
  if (res.ec == std::errc::result_out_of_range) {
    // Too large is a failure; too small is 0. The mantissa and exponent tell which.
    size_t ePos = num.find_first_of("eE");
    double m = 0;
    int e = 0;
    std::from_chars(num.data(), num.data() + (ePos == std::string::npos ? num.size() : ePos), m);
    if (ePos != std::string::npos) {
      const char *q = num.data() + ePos + 1;
      if (*q == '+') ++q;
      // An exponent too long for an int is replaced by a huge one of the same sign, enough to
      // settle the comparison below.
      if (std::from_chars(q, num.data() + num.size(), e).ec != std::errc()) e = *q == '-' ? -100000 : 100000;
    }
    // The decimal logarithm of the whole number decides: "1e400" gives 400 and fails, "1e-400"
    // gives -400 and is read as 0.
    if (m != 0 && std::log10(m) + e > 0) return false;
    v = 0;
  } else if (res.ec != std::errc() || res.ptr != num.data() + num.size()) {
    return false;
  }
  // The sign was cut off before parsing, so it is put back here; "-0" gives a negative zero.
  AValue = negative ? -v : v;
  return true;
}

double StrToFloat(StringView S) {
  return StrToFloat(S, FormatSettings());
}
double StrToFloat(StringView S, const TFormatSettings &AFormatSettings) {
  double v = 0;
  if (!TryStrToFloat(S, v, AFormatSettings))
    throw EConvertError(u"'" + String(S) + u"' is not a valid floating point value");
  return v;
}
double StrToFloatDef(StringView S, double ADefault) {
  return StrToFloatDef(S, ADefault, FormatSettings());
}
double StrToFloatDef(StringView S, double ADefault, const TFormatSettings &AFormatSettings) {
  double v = 0;
  return TryStrToFloat(S, v, AFormatSettings) ? v : ADefault;
}

// ---- Integers

String IntToStr(Int64 AValue) {
  return Latin1ToString(std::to_string(AValue));
}

String IntToHex(uint64_t AValue, int ADigits) {
  static const char hex[] = "0123456789ABCDEF";
  String s;
  // The loop runs at least once, so 0 gives "0". The lowest four bits come first, hence each digit
  // is inserted at the front. ADigits is a minimum and never shortens the text.
  do {
    s.insert(s.begin(), static_cast<Char>(hex[AValue & 15]));
    AValue >>= 4;
  } while (AValue);
  if (static_cast<int>(s.size()) < ADigits) s.insert(0, static_cast<size_t>(ADigits) - s.size(), u'0');
  return s;
}
String IntToHex(Int64 AValue, int ADigits) {
  return IntToHex(static_cast<uint64_t>(AValue), ADigits);
}
String IntToHex(Integer AValue, int ADigits) {
  // Passing through Cardinal keeps a negative number at its 32 bits: -1 is FFFFFFFF, not sixteen
  // F's as in the Int64 overload.
  return IntToHex(static_cast<uint64_t>(static_cast<Cardinal>(AValue)), ADigits);
}
String IntToHex(Cardinal AValue, int ADigits) {
  return IntToHex(static_cast<uint64_t>(AValue), ADigits);
}

namespace {

// The number and whether it fits `bits` (32 or 64); hexadecimal may use the sign bit.
bool ParseInteger(StringView S, int bits, Int64 &out) {
  // Leading blanks are skipped; a blank at the end is refused by the digit loop.
  size_t i = 0;
  while (i < S.size() && S[i] == u' ') ++i;
  bool negative = false;
  if (i < S.size() && (S[i] == u'+' || S[i] == u'-')) negative = S[i++] == u'-';
  int base = 10;
  if (i < S.size() && S[i] == u'$') {
    base = 16;
    ++i;
  } else if (i + 1 < S.size() && S[i] == u'0' && (S[i + 1] == u'x' || S[i + 1] == u'X')) {
    base = 16;
    i += 2;
  } else if (i < S.size() && (S[i] == u'x' || S[i] == u'X')) {
    base = 16;
    ++i;
  }
  // A sign or a hexadecimal prefix without digits is not a number.
  if (i >= S.size()) return false;
  // Decimal numbers may go one further on the negative side, so -2147483648 is accepted and
  // 2147483648 is not. Hexadecimal may use the full width of the type.
  const uint64_t limit = base == 16 ? (bits == 32 ? 0xFFFFFFFFull : ~0ull)
                                    : (bits == 32 ? 0x7FFFFFFFull : 0x7FFFFFFFFFFFFFFFull) + (negative ? 1 : 0);
  uint64_t v = 0;
  for (; i < S.size(); ++i) {
    Char c = S[i];
    int d;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    else
      return false;
    // Tests before multiplying, so v cannot wrap. For 32 bits with v = 214748364 and d = 8 the
    // bound is 214748363 for a positive number (refused) and 214748364 for a negative one
    // (accepted).
    if (v > (limit - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) return false;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
  }
  // Bit 31 is the sign in 32-bit hexadecimal: $FFFFFFFF is -1.
  if (base == 16 && bits == 32)
    v = static_cast<uint64_t>(static_cast<Int64>(static_cast<Integer>(static_cast<Cardinal>(v))));
  // Negates in unsigned arithmetic, so that the lowest Int64 does not overflow.
  out = negative ? static_cast<Int64>(0 - v) : static_cast<Int64>(v);
  return true;
}

}  // namespace

bool TryStrToInt(StringView S, Integer &AValue) {
  Int64 v = 0;
  if (!ParseInteger(S, 32, v)) return false;
  AValue = static_cast<Integer>(v);
  return true;
}
bool TryStrToInt64(StringView S, Int64 &AValue) {
  return ParseInteger(S, 64, AValue);
}
Integer StrToInt(StringView S) {
  Integer v = 0;
  if (!TryStrToInt(S, v)) throw EConvertError(u"'" + String(S) + u"' is not a valid integer value");
  return v;
}
Int64 StrToInt64(StringView S) {
  Int64 v = 0;
  if (!TryStrToInt64(S, v)) throw EConvertError(u"'" + String(S) + u"' is not a valid integer value");
  return v;
}
Integer StrToIntDef(StringView S, Integer ADefault) {
  Integer v = 0;
  return TryStrToInt(S, v) ? v : ADefault;
}
Int64 StrToInt64Def(StringView S, Int64 ADefault) {
  Int64 v = 0;
  return TryStrToInt64(S, v) ? v : ADefault;
}

// ---- Rounding

namespace {
// A whole number in 64 bits for Round and RoundHalfAway: NaN is 0, what lies beyond the range is
// its nearest end (a cast of such a value is undefined).
Int64 ToInt64(double AWhole) {
  // NaN is the one value that differs from itself.
  if (!(AWhole == AWhole)) return 0;
  // The constant is not representable as a double and becomes 2 to the power 63, the first value
  // that does not fit; hence >= and not >.
  if (AWhole >= 9223372036854775807.0) return std::numeric_limits<Int64>::max();
  if (AWhole <= -9223372036854775808.0) return std::numeric_limits<Int64>::min();
  return static_cast<Int64>(AWhole);
}
}  // namespace

Int64 Round(double AValue) {
  // nearbyint follows the current rounding mode, by default half to even: 2.5 gives 2 and 3.5
  // gives 4. RoundHalfAway gives 3 and 4.
  return ToInt64(std::nearbyint(AValue));
}
Int64 RoundHalfAway(double AValue) {
  return ToInt64(std::round(AValue));  // bare round: the one helper itself
}
Integer RoundInt(double AValue) {
  const Int64 r = Round(AValue);
  if (r > std::numeric_limits<Integer>::max()) return std::numeric_limits<Integer>::max();
  if (r < std::numeric_limits<Integer>::min()) return std::numeric_limits<Integer>::min();
  return static_cast<Integer>(r);
}
Integer RoundI(double AValue) {
  return static_cast<Integer>(RoundHalfAway(AValue));
}
Int64 Trunc(double AValue) {
  return static_cast<Int64>(std::trunc(AValue));
}

Integer MulDiv(Integer A, Integer B, Integer C) {
  // -1 reports both a zero divisor and a result that does not fit, and cannot be told from a true
  // result of -1.
  if (C == 0) return -1;
  // The product of two 32-bit numbers fits 64 bits, so only the quotient needs a range check.
  Int64 p = static_cast<Int64>(A) * B;
  // Division truncates toward zero and the remainder shows whether half was reached: -7 * 1 / 2
  // has q = -3 and rem = -1, twice the remainder equals the divisor, and q becomes -4.
  Int64 q = p / C, rem = p % C;
  // Round half away from zero.
  if (2 * (rem < 0 ? -rem : rem) >= (C < 0 ? -static_cast<Int64>(C) : C)) q += ((p < 0) != (C < 0)) ? -1 : 1;
  if (q > std::numeric_limits<Integer>::max() || q < std::numeric_limits<Integer>::min()) return -1;
  return static_cast<Integer>(q);
}

// ---- Format

namespace {

[[noreturn]] void BadFormat(StringView f) {
  throw EConvertError(u"Format '" + String(f) + u"' invalid or incompatible with argument");
}

String FormatImpl(StringView f, const TVarRec *args, size_t count, const TFormatSettings &fs) {
  String out;
  // Index of the next argument, shared by '*' and the conversions and reset by an "n:" prefix.
  size_t next = 0;
  auto arg = [&](size_t index) -> const TVarRec & {
    if (index >= count) throw EConvertError(u"No argument for format '" + String(f) + u"'");
    return args[index];
  };
  auto number = [&](size_t &i, int &value) -> bool {  // digits or '*'
    if (i < f.size() && f[i] == u'*') {
      const TVarRec &a = arg(next++);
      if (a.Kind() != TVarRec::vtInteger && a.Kind() != TVarRec::vtInt64) BadFormat(f);
      value = static_cast<int>(a.AsInt64());
      ++i;
      return true;
    }
    bool any = false;
    value = 0;
    while (i < f.size() && f[i] >= u'0' && f[i] <= u'9') {
      // The cap keeps a long run of digits from overflowing the int.
      value = std::min(value * 10 + (f[i] - u'0'), 1 << 20);
      ++i;
      any = true;
    }
    return any;
  };
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] != u'%') {
      out.push_back(f[i]);
      continue;
    }
    ++i;
    if (i < f.size() && f[i] == u'%') {
      out.push_back(u'%');
      continue;
    }
    int value = 0, width = -1, precision = -1;
    bool left = false;
    size_t save = i;
    // Digits may be an argument index or a width, and only the ':' behind them tells. Without it
    // the position goes back and they are read again as the width. '*' is left out because trying
    // it would already consume an argument.
    if (i < f.size() && f[i] != u'*' && number(i, value) && i < f.size() && f[i] == u':') {
      // Later conversions count on from here: "%1:s %s" uses arguments 1 and 2.
      next = static_cast<size_t>(value);
      ++i;
    } else {
      i = save;
    }
    if (i < f.size() && f[i] == u'-') {
      left = true;
      ++i;
    }
    if (number(i, value)) width = value;
    if (i < f.size() && f[i] == u'.') {
      ++i;
      // A point without digits means precision 0, unlike no point at all, which leaves -1 and
      // selects the default of the conversion.
      precision = number(i, value) ? value : 0;
    }
    if (i >= f.size()) BadFormat(f);
    Char type = f[i];
    if (type >= u'a' && type <= u'z') type = static_cast<Char>(type - 32);
    // Taken after width and precision, so "%*.*f" expects the width, the precision and then the
    // value.
    const TVarRec &a = arg(next++);
    bool isInt = a.Kind() == TVarRec::vtInteger || a.Kind() == TVarRec::vtInt64;
    String s;
    switch (type) {
      case u'D':
      case u'U': {
        if (!isInt) BadFormat(f);
        Int64 v = a.AsInt64();
        bool negative = false;
        std::string digits;
        if (type == u'U') {
          // A 32-bit argument is widened without its sign: -1 prints as 4294967295.
          uint64_t u = a.Kind() == TVarRec::vtInteger ? static_cast<Cardinal>(v) : static_cast<uint64_t>(v);
          digits = std::to_string(u);
        } else {
          negative = v < 0;
          digits = std::to_string(v);
          // Cutting the '-' from the text avoids negating the lowest Int64. It also lets the
          // precision zeros go behind the sign: "%.3d" of -5 is "-005".
          if (negative) digits.erase(0, 1);
        }
        if (precision > static_cast<int>(digits.size()))
          digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
        s = String(negative ? u"-" : u"").append(Latin1ToString(digits));
        break;
      }
      case u'X': {
        if (!isInt) BadFormat(f);
        Int64 v = a.AsInt64();
        s = a.Kind() == TVarRec::vtInteger ? IntToHex(static_cast<Integer>(v), std::max(precision, 0))
                                           : IntToHex(v, std::max(precision, 0));
        break;
      }
      case u'P':
        if (a.Kind() != TVarRec::vtPointer) BadFormat(f);
        s = IntToHex(a.AsInt64(), 16);
        break;
      case u'S':
        if (a.Kind() == TVarRec::vtString)
          s = a.AsString();
        else if (a.Kind() == TVarRec::vtChar)
          s = String(1, static_cast<Char>(a.AsInt64()));
        else
          BadFormat(f);
        // For text the precision is a maximum length.
        if (precision >= 0 && static_cast<int>(s.size()) > precision) s.resize(static_cast<size_t>(precision));
        break;
      case u'F':
      case u'N':
      case u'M': {
        // Integers are not converted for the float conversions; they raise the format error.
        if (a.Kind() != TVarRec::vtExtended) BadFormat(f);
        int decimals = precision >= 0 ? precision : type == u'M' ? fs.CurrencyDecimals : 2;
        // With 18 digits, more than the 15 of FloatToStrF, the stored binary value decides: 2.675
        // in "%.2f" is 2.67.
        s = FixedFormat(a.AsFloat(), type == u'F' ? ffFixed : type == u'N' ? ffNumber : ffCurrency, 18, decimals, fs);
        break;
      }
      case u'E': {
        if (a.Kind() != TVarRec::vtExtended) BadFormat(f);
        double v = a.AsFloat();
        if (!std::isfinite(v)) {
          s = SpecialText(v);
        } else {
          int p = precision < 0 ? 17 : std::clamp(precision, 2, 17);
          // The exponent has at least three digits: 1234.5 in "%.3e" is 1.23E+003.
          s = ExponentText(ToDigits(v), p, 3, fs.DecimalSeparator);
        }
        break;
      }
      case u'G':
        if (a.Kind() != TVarRec::vtExtended) BadFormat(f);
        s = GeneralText(a.AsFloat(), precision < 0 ? 17 : std::max(precision, 1), fs.DecimalSeparator);
        break;
      default:
        BadFormat(f);
    }
    // The width is a minimum; longer text is never cut.
    if (width > static_cast<int>(s.size())) {
      String pad(static_cast<size_t>(width) - s.size(), u' ');
      s = left ? s + pad : pad + s;
    }
    out += s;
  }
  return out;
}

}  // namespace

String Format(StringView AFormat, std::initializer_list<TVarRec> AArgs) {
  return FormatImpl(AFormat, AArgs.begin(), AArgs.size(), FormatSettings());
}
String Format(StringView AFormat, std::initializer_list<TVarRec> AArgs, const TFormatSettings &AFormatSettings) {
  return FormatImpl(AFormat, AArgs.begin(), AArgs.size(), AFormatSettings);
}
String Format(StringView AFormat, const TVarRecs &AArgs) {
  return FormatImpl(AFormat, AArgs.data(), AArgs.size(), FormatSettings());
}
String Format(StringView AFormat, const TVarRecs &AArgs, const TFormatSettings &AFormatSettings) {
  return FormatImpl(AFormat, AArgs.data(), AArgs.size(), AFormatSettings);
}

}  // namespace kdn

/*
 * Reads and writes numbers, dates and times as text through the process format settings, and
 * supplies the clock and the random numbers. The parsers return false on failure and leave AValue
 * untouched; the date parsers try the locale-free ISO form before the locale's own. The installed
 * clock and the random generator are process-wide state, shared by all callers.
 */
#include "formula/KDNFormulaLocale.h"

#include <cmath>
#include <random>

#include "rtl/DateUtils.h"
#include "rtl/SysUtils.h"

namespace kdn {

// The settings are copied once, on the first call, so later changes to FormatSettings do not show
// here, while the Spx functions below read FormatSettings afresh on each call.
const TFormulaLocale &FormulaLocale() {
  static const TFormulaLocale locale = [] {
    const TFormatSettings &fs = FormatSettings();
    TFormulaLocale l;
    l.DecimalSeparator = fs.DecimalSeparator;
    l.ThousandSeparator = fs.ThousandSeparator;
    l.ListSeparator = fs.ListSeparator;
    l.CurrencyDecimals = fs.CurrencyDecimals;
    return l;
  }();
  return locale;
}

String SpxFloatToStr(double AValue) {
  return FloatToStr(AValue, FormatSettings());
}

bool SpxTryStrToFloat(const String &AText, double &AValue) {
  double v;
  if (!TryStrToFloat(AText, v, FormatSettings()) || !std::isfinite(v)) return false;
  AValue = v;
  return true;
}

// ISO 8601 dates "yyyy-mm-dd", optionally with a time "hh:mm[:ss]" after a blank or "T", which
// spreadsheets read whatever the locale.
static bool TryIsoDateTime(const String &AText, double &AValue) {
  String t = Trim(AText);
  // The length test comes first because t[4], t[7] and the substrings need ten units; "2024-1-5"
  // is therefore not taken as ISO.
  if (t.size() < 10 || t[4] != u'-' || t[7] != u'-') return false;
  int32_t y, m, d;
  if (!TryStrToInt(t.substr(0, 4), y) || !TryStrToInt(t.substr(5, 2), m) || !TryStrToInt(t.substr(8, 2), d))
    return false;
  TDateTime date;
  // Signs must be ruled out before the casts to Word: in "2024--5-01" the month reads as -5, which
  // would wrap to 65531.
  if (y < 1 || m < 1 || d < 1 || !TryEncodeDate(static_cast<Word>(y), static_cast<Word>(m), static_cast<Word>(d), date))
    return false;
  double time = 0;
  if (t.size() > 10) {
    if (t[10] != u' ' && t[10] != u'T') return false;
    TDateTime tv;
    if (!TryStrToTime(t.substr(11), tv, TFormatSettings::Invariant())) return false;
    time = tv;
  }
  AValue = date + time;
  return true;
}

bool SpxTryStrToDateTime(const String &AText, double &AValue) {
  TDateTime v;
  if (TryIsoDateTime(AText, AValue)) return true;
  if (!TryStrToDateTime(AText, v, FormatSettings())) return false;
  AValue = v;
  return true;
}

bool SpxTryStrToDate(const String &AText, double &AValue) {
  TDateTime v;
  if (TryIsoDateTime(AText, AValue)) return true;
  if (!TryStrToDate(AText, v, FormatSettings())) return false;
  AValue = v;
  return true;
}

bool SpxTryStrToTime(const String &AText, double &AValue) {
  TDateTime v;
  if (!TryStrToTime(AText, v, FormatSettings())) return false;
  AValue = v;
  return true;
}

String SpxFormatCurrency(double AValue, int ADecimals) {
  return FloatToStrF(AValue, ffCurrency, 15, ADecimals, FormatSettings());
}

String SpxFormatFixed(double AValue, int ADecimals, bool AThousands) {
  return FloatToStrF(AValue, AThousands ? ffNumber : ffFixed, 15, ADecimals, FormatSettings());
}

namespace {
TSpxClock GClock = nullptr;
}

double SpxNow() {
  return GClock ? GClock() : Now();
}

TSpxClock SpxSetClock(TSpxClock AClock) {
  TSpxClock old = GClock;
  GClock = AClock;
  return old;
}

int32_t SpxRandom(int32_t ARange) {
  // One process-wide generator, seeded once, as the platform's random routine is.
  static std::mt19937 generator(std::random_device{}());
  // Must come before dist, whose upper bound may not lie below its lower bound of 0.
  if (ARange <= 1) return 0;
  std::uniform_int_distribution<int32_t> dist(0, ARange - 1);
  return dist(generator);
}

}  // namespace kdn

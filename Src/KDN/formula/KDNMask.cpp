/*
 * Parses a spreadsheet number-format string into up to four sections and writes doubles through
 * them as text. SetMask splits the string and AddMask turns a section into a list of entries plus
 * counters and flags, so it has to run before the formatting calls; without a parsed section a
 * number is written in its plain form. FormatNumber lets SectionOf pick the section by sign, zero
 * or condition, keeps that section's colour in FColor, and FormatNumberNumber branches to general,
 * date, fraction, scientific or placeholder output. The entry indexes stored while parsing, such
 * as DataDecimalPos, must stay in step with the list.
 */
#include "formula/KDNMask.h"

#include <cmath>

#include "formula/KDNFormulaText.h"
#include "rtl/DateUtils.h"
#include "rtl/Exception.h"
#include "rtl/SysUtils.h"

namespace kdn {

namespace {

// Changes A to Z and leaves other characters as they are, so mask letters compare the same way
// under every locale.
Char Lower(Char c) {
  return (c >= u'A' && c <= u'Z') ? static_cast<Char>(c + 32) : c;
}

// ParseFraction uses this to turn down date masks such as "d/m", and AddMask uses it to start a
// run of date letters.
bool IsDateLetter(Char c) {
  c = Lower(c);
  return c == u'd' || c == u'h' || c == u'm' || c == u's' || c == u'y';
}

// An "m" that follows one of these entries means minutes instead of months.
bool IsHour(TMaskEntity e) {
  return e == meHourDig1 || e == meHourDig2 || e == meHourElapsed;
}

String Pad2(int v) {
  String s = IntToStr(v);
  return s.size() < 2 ? u"0" + s : s;
}

// The comparison is exact, with no tolerance. An operator that matches none of the tests, "="
// among them, is treated as equality.
bool Satisfies(const String &op, double v, double limit) {
  if (op == u"<") return v < limit;
  if (op == u"<=") return v <= limit;
  if (op == u">") return v > limit;
  if (op == u">=") return v >= limit;
  if (op == u"<>") return v != limit;
  return v == limit;
}

}  // namespace

// A fresh TFormatData has no Data list, which the rest of the class reads as "this section does
// not exist".
void TExcelMask::ClearData() {
  for (TFormatData &f : Formats) f = TFormatData();
}

// Replaces the whole earlier mask. The length check comes first, so a string that is too long
// throws while the old sections are still intact.
void TExcelMask::SetMask(const String &AMask) {
  if (AMask.size() >= 256) throw Exception("Format string more than 255 characthers");
  // "General" in any case is the general format.
  String mask;
  // Seven letters become one "@", so AddMask needs a single case for the general format: General"
  // kg" turns into @" kg".
  for (size_t i = 0; i < AMask.size();) {
    if (i + 7 <= AMask.size()) {
      String word = AMask.substr(i, 7);
      for (Char &c : word) c = Lower(c);
      if (word == u"general") {
        mask += u"@";
        i += 7;
        continue;
      }
    }
    mask.push_back(AMask[i++]);
  }
  FMask = mask;
  // Must come before the AddMask calls, or a mask with fewer sections would keep leftovers of the
  // previous one.
  ClearData();
  FHasColor = false;
  // Sections end at ";" outside quotes, brackets and escapes.
  std::vector<String> sections(1);
  bool quoted = false, bracket = false;
  for (size_t i = 0; i < mask.size(); ++i) {
    Char c = mask[i];
    if (c == u'"' && !bracket) quoted = !quoted;
    if (!quoted && c == u'[') bracket = true;
    if (!quoted && c == u']') bracket = false;
    // Both characters are copied together so that an escaped ";" does not split: 0\;0;-0 gives the
    // two sections 0\;0 and -0. The backslash stays in the text because AddMask interprets it
    // again.
    if (!quoted && !bracket && c == u'\\' && i + 1 < mask.size()) {
      sections.back() += mask.substr(i, 2);
      ++i;
      continue;
    }
    if (c == u';' && !quoted && !bracket) {
      // Four sections is the limit; the text from the fourth separator on is dropped.
      if (sections.size() == 4) break;
      sections.emplace_back();
      continue;
    }
    sections.back().push_back(c);
  }
  for (size_t i = 0; i < sections.size() && i < 4; ++i) {
    // An empty mask leaves Formats[0] without Data, and numbers are then written in plain form. An
    // empty section among several is still added, and its empty list makes the value invisible, as
    // for negatives and zeros in "0;;".
    if (sections[i].empty() && sections.size() == 1) break;
    AddMask(static_cast<int>(i), sections[i]);
  }
}

// Recognises a fraction section ("# ?/?", "?/8"); false for anything else.
static bool ParseFraction(const String &S, TFormatData &f) {
  // Each return of false happens before f is written, so AddMask can go on filling the same f with
  // its ordinary parser.
  auto isPlace = [](Char c) { return c == u'?' || c == u'#' || c == u'0'; };
  bool quoted = false;
  size_t slash = String::npos;
  for (size_t i = 0; i < S.size(); ++i) {
    if (S[i] == u'"') quoted = !quoted;
    if (quoted) continue;
    if (S[i] == u'\\' || S[i] == u'[') return false;
    if (IsDateLetter(S[i])) return false;
    if (S[i] == u'/' && slash == String::npos) slash = i;
  }
  // A slash counts as a fraction bar when a placeholder stands directly to its left.
  if (slash == String::npos || slash == 0 || !isPlace(S[slash - 1])) return false;
  size_t numStart = slash;
  while (numStart > 0 && isPlace(S[numStart - 1])) --numStart;
  size_t denEnd = slash + 1;
  // A digit from 1 to 9 begins a fixed denominator, so "?/8" stores 8 in FracFixed. A leading 0 is
  // taken as a placeholder instead.
  if (denEnd < S.size() && S[denEnd] >= u'1' && S[denEnd] <= u'9') {
    while (denEnd < S.size() && S[denEnd] >= u'0' && S[denEnd] <= u'9') ++denEnd;
    f.FracFixed = static_cast<int32_t>(StrToIntDef(S.substr(slash + 1, denEnd - slash - 1), 0));
  } else {
    while (denEnd < S.size() && isPlace(S[denEnd])) ++denEnd;
    if (denEnd == slash + 1) return false;
  }
  f.FracNum = static_cast<int32_t>(slash - numStart);
  f.FracDen = static_cast<int32_t>(denEnd - slash - 1);
  // A whole part: placeholders before the numerator, apart from it.
  size_t wholeEnd = numStart;
  while (wholeEnd > 0 && !isPlace(S[wholeEnd - 1])) --wholeEnd;
  size_t wholeStart = wholeEnd;
  while (wholeStart > 0 && isPlace(S[wholeStart - 1])) --wholeStart;
  f.FracWhole = wholeEnd > 0;
  auto literal = [](const String &t) {
    String out;
    for (Char c : t)
      if (c != u'"') out.push_back(c);
    return out;
  };
  // Text between the whole part and the numerator is not kept, because the output puts one space
  // there. For "Size "?/8 in quotes there is no whole part, and the prefix is the text up to the
  // "?" without its quotes.
  f.FracPrefix = literal(S.substr(0, f.FracWhole ? wholeStart : numStart));
  f.FracSuffix = literal(S.substr(denEnd));
  return true;
}

// Fills one section from its text. Data is created even for empty text, since an empty list and a
// missing list mean different things when formatting.
void TExcelMask::AddMask(int AIndex, const String &S) {
  TFormatData &f = Formats[AIndex];
  f = TFormatData();
  f.Data = std::make_unique<TMaskDataList>();
  if (AIndex == 2) f.Flags.Include(mfZero);
  if (ParseFraction(S, f)) {
    TMaskData m;
    // The fraction output works from the Frac fields alone. This one entry keeps the list from
    // being empty, which would otherwise be shown as nothing.
    m.FEntity = meNone;
    f.Data->push_back(m);
    return;
  }
  TMaskDataList &d = *f.Data;
  // Returns the index of the new entry, which DataDecimalPos and lastDate hold on to.
  auto add = [&](TMaskEntity e, Char c = 0, const String &s = String()) {
    TMaskData m;
    m.FEntity = e;
    m.FC = c;
    m.FS = s;
    d.push_back(m);
    return static_cast<int32_t>(d.size()) - 1;
  };
  // placeSeen tells whether a comma can belong to the number, and pendingComma remembers one until
  // it is clear whether another integer placeholder follows.
  bool afterDecimal = false, inExponent = false, pendingComma = false, placeSeen = false;
  int32_t lastDate = -1;
  const size_t n = S.size();
  for (size_t i = 0; i < n; ++i) {
    Char c = S[i];
    // Placeholders after the exponent mark are counted and get no entry, so "0.00E+00" gives
    // ExpDigits 2 and the mantissa keeps its own two decimals.
    if (inExponent && (c == u'0' || c == u'#' || c == u'?')) {
      ++f.ExpDigits;
      continue;
    }
    switch (c) {
      case u'"': {
        size_t close = S.find(u'"', i + 1);
        // An unclosed quote ends the parsing; the rest of the section is ignored and the entries
        // found so far stay.
        if (close == String::npos) {
          i = n;
          break;
        }
        add(meString, 0, S.substr(i + 1, close - i - 1));
        i = close;
        break;
      }
      case u'#':
      case u'0':
      case u'?':
        add(c == u'#' ? mePlace : (c == u'0' ? meZero : meSpace), c);
        if (afterDecimal)
          ++f.DecimalCount;
        else
          ++f.IntPlaces;
        if (pendingComma && !afterDecimal) f.Flags.Include(mfThousand);  // a comma between digits
        pendingComma = false;
        placeSeen = true;
        // Commas divide by a thousand only when no placeholder follows them. "#,##0" counts one
        // comma, then this reset clears it and the comma means grouping; "0.0,," ends with 2, so
        // 1234567 is shown as 1.2.
        f.Div1000Cnt = 0;
        break;
      case u'.':
        if (afterDecimal || inExponent) {
          add(meLitteral, c);
          break;
        }
        f.Flags.Include(mfDecimals);
        f.DataDecimalPos = add(meDecimalPos, c);
        afterDecimal = true;
        break;
      case u',':
        // A comma in front of the first placeholder is plain text.
        if (placeSeen) {
          pendingComma = true;
          ++f.Div1000Cnt;
        } else {
          add(meLitteral, c);
        }
        break;
      case u'%':
        f.Flags.Include(mfPercent);
        add(mePercentPos, c);
        break;
      case u'@':
        add(meNone, c);
        // Flags set by earlier characters are dropped so the section counts as general. Later
        // characters may set flags again, but FormatNumberNumber tests mfGeneral first.
        f.Flags = TMaskFlags();
        f.Flags.Include(mfGeneral);
        break;
      case u'E':
      case u'e':
        // Without a sign after it the letter is plain text. With one, the letter is kept in the
        // entry so the output repeats its case, and the sign is skipped here because ExpPlus holds
        // it.
        if (i + 1 < n && (S[i + 1] == u'+' || S[i + 1] == u'-')) {
          add(meNone, c);
          f.Flags.Include(mfScientific);
          f.ExpPlus = S[i + 1] == u'+';
          inExponent = true;
          ++i;
        } else {
          add(meLitteral, c);
        }
        break;
      case u'\\':
        if (i + 1 < n) add(meLitteral, S[++i]);
        break;
      case u'_':
        // The character after "_" stands for a gap of its own width; plain text output uses one
        // space for it.
        add(meLitteral, u' ');
        ++i;
        break;
      case u'*':
        break;
      case u'[': {
        size_t close = S.find(u']', i + 1);
        if (close == String::npos) {
          i = n;
          break;
        }
        String text = S.substr(i + 1, close - i - 1);
        String upper = SpxUpperCase(text);
        i = close;
        // The part between "$" and "-" is the currency text and the rest is dropped: [$EUR-407]
        // has its dash at 4 and yields "EUR". It is cut from text, not upper, to keep the case.
        if (!upper.empty() && upper[0] == u'$') {
          size_t dash = upper.find(u'-');
          add(meString, 0, dash == String::npos ? text.substr(1) : text.substr(1, dash - 1));
        } else if (upper == u"H" || upper == u"HH") {
          lastDate = add(meHourElapsed);
          f.Flags.Include(mfIsDateTime);
        } else if (upper == u"M" || upper == u"MM") {
          lastDate = add(meMinuteElapsed);
          f.Flags.Include(mfIsDateTime);
        } else if (upper == u"S" || upper == u"SS") {
          lastDate = add(meSecondElapsed);
          f.Flags.Include(mfIsDateTime);
        } else if (!upper.empty() && (upper[0] == u'<' || upper[0] == u'>' || upper[0] == u'=')) {
          // The operator has one or two characters: [>=100] gives k = 2, CondOp ">=" and CondValue
          // 100. If the number cannot be read, CondOp stays empty and the section has no
          // condition.
          size_t k = 1;
          if (k < upper.size() && (upper[k] == u'=' || upper[k] == u'>')) ++k;
          double limit;
          if (TryStrToFloat(Trim(upper.substr(k)), limit)) {
            f.CondOp = upper.substr(0, k);
            f.CondValue = limit;
          }
        } else {
          static const struct {
            const char16_t *name;
            uint32_t color;
          } colors[] = {{u"BLACK", 0x000000},   {u"BLUE", 0x0000FF}, {u"CYAN", 0x00FFFF},  {u"GREEN", 0x008000},
                        {u"MAGENTA", 0xFF00FF}, {u"RED", 0xFF0000},  {u"WHITE", 0xFFFFFF}, {u"YELLOW", 0xFFFF00}};
          // Bracket text that matches no name leaves the colour as it was and adds nothing to the
          // output.
          for (const auto &col : colors)
            if (upper == col.name) f.Color = col.color;
        }
        FHasColor = f.Color != 0xFF000000u;
        break;
      }
      default: {
        // The marker has to be taken as a whole, or its "m" would be read as a month.
        if (S.compare(i, 5, u"am/pm") == 0 || S.compare(i, 5, u"AM/PM") == 0 || S.compare(i, 3, u"a/p") == 0) {
          const bool shortForm = S[i + 1] == u'/';
          add(shortForm ? meStrap : (c == u'a' ? meStrAmPmLow : meStrAmPmUpp));
          // Switches the nearest hour before the marker to the 12-hour form, so 15:05 in "h:mm
          // AM/PM" comes out as 3:05 PM.
          for (int32_t k = static_cast<int32_t>(d.size()) - 1; k >= 0; --k) {
            TMaskData &m = d[static_cast<size_t>(k)];
            if (m.FEntity == meHourDig1 || m.FEntity == meHourDig2) {
              m.FEntity = m.FEntity == meHourDig1 ? meHourDig1AmPm : meHourDig2AmPm;
              break;
            }
          }
          i += shortForm ? 2 : 4;
          f.Flags.Include(mfIsDateTime);
          break;
        }
        if (IsDateLetter(c)) {
          Char l = Lower(c);
          size_t run = 1;
          while (i + run < n && Lower(S[i + run]) == l) ++run;
          // One less than the run, because the loop itself steps over the last letter.
          i += run - 1;
          TMaskEntity e = meNone;
          // Literals do not change lastDate, so in "h:mm" the minutes still see the hour across
          // the colon.
          TMaskEntity before = lastDate >= 0 ? d[static_cast<size_t>(lastDate)].FEntity : meNone;
          switch (l) {
            case u'd':
              e = run == 1 ? meDayDig1 : run == 2 ? meDayDig2 : run == 3 ? meDayShort : meDayName;
              break;
            case u'h':
              e = run == 1 ? meHourDig1 : meHourDig2;
              break;
            case u'm':
              if (IsHour(before))
                e = run == 1 ? meMinuteDig1 : meMinuteDig2;
              else
                e = run == 1   ? meMonthDig1
                    : run == 2 ? meMonthDig2
                    : run == 3 ? meMonthShort
                    : run == 4 ? meMonthName
                               : meMonthChar;
              break;
            case u's':
              // A month directly before seconds was really minutes, which is known only now: in
              // "mm:ss" the first entry starts as meMonthDig2 and is changed here to meMinuteDig2.
              if (before == meMonthDig1) d[static_cast<size_t>(lastDate)].FEntity = meMinuteDig1;
              if (before == meMonthDig2) d[static_cast<size_t>(lastDate)].FEntity = meMinuteDig2;
              e = run == 1 ? meSecondDig1 : meSecondDig2;
              break;
            default:
              e = run <= 2 ? meYear2 : meYear4;
              break;
          }
          lastDate = add(e);
          f.Flags.Include(mfIsDateTime);
          break;
        }
        add(meLitteral, c);
        break;
      }
    }
  }
  // The integer digits start at the first placeholder or decimal point.
  for (size_t k = 0; k < d.size(); ++k) {
    TMaskEntity e = d[k].FEntity;
    if (e == mePlace || e == meZero || e == meSpace || e == meDecimalPos) {
      // A placeholder found before any decimal point makes the section a number, even if it has
      // date letters. In "ss.00" the point comes first, so it stays a date.
      if (e != meDecimalPos) f.Flags.Exclude(mfIsDateTime);
      if (f.Flags.Contains(mfIsDateTime)) break;  // a date's "0" after seconds stays as it is
      TMaskData first;
      first.FEntity = meFirstDigitPlace;
      // This entry receives the digits that the placeholders do not take. A section without
      // placeholders or a point gets none and shows just its text. The loop must end after the
      // insertion, since the list has shifted.
      d.insert(d.begin() + static_cast<std::ptrdiff_t>(k), first);
      // Keeps the stored index on the decimal point: in "0.00" it moves from 1 to 2, and in ".00"
      // from 0 to 1. A negative index, meaning no point, is left alone.
      if (f.DataDecimalPos >= static_cast<int32_t>(k)) ++f.DataDecimalPos;
      break;
    }
  }
  if (f.Div1000Cnt > 4) f.Div1000Cnt = 4;
}

// Results run from 0 to 2, so a number does not reach the fourth section. AAbsolute tells the
// caller to drop the sign before formatting.
int TExcelMask::SectionOf(double AValue, bool &AAbsolute) const {
  AAbsolute = false;
  const bool conditional = !Formats[0].CondOp.empty() || !Formats[1].CondOp.empty();
  // With conditions the sign is kept and the first match wins; a section without a condition takes
  // what reaches it. In "[>=100]0;0.0" the value 150 uses the first section and 12 the second.
  if (conditional) {
    for (int i = 0; i < 2; ++i) {
      const TFormatData &f = Formats[i];
      if (!f.Data) continue;
      if (f.CondOp.empty() || Satisfies(f.CondOp, AValue, f.CondValue)) return i;
    }
    return Formats[2].Data ? 2 : 0;
  }
  // The negative section writes its own sign, so it gets the absolute value: -5 in "0;(0)" gives
  // (5). If there is no such section, the first one shows the minus from the number itself.
  if (AValue < 0 && Formats[1].Data) {
    AAbsolute = true;
    return 1;
  }
  if (AValue == 0 && Formats[2].Data) return 2;
  return 0;
}

// Picks the section as FormatNumber does but leaves FColor untouched, so it can be asked before or
// without formatting.
uint32_t TExcelMask::ValueColor(double AValue) const {
  bool absolute;
  return Formats[SectionOf(AValue, absolute)].Color;
}

// Judged by the first section alone.
bool TExcelMask::IsDateTime() const {
  return Formats[0].Data && Formats[0].Flags.Contains(mfIsDateTime);
}

// FColor is overwritten on each call and describes the value formatted last.
String TExcelMask::FormatNumber(double AValue) {
  bool absolute;
  int section = SectionOf(AValue, absolute);
  const TFormatData &f = Formats[section];
  FColor = f.Color;
  return FormatNumberNumber(f, absolute ? std::fabs(AValue) : AValue);
}

String TExcelMask::FormatNumberNumber(const TFormatData &AData, double AValue) const {
  const TFormatSettings &fs = FormatSettings();
  if (!AData.Data) return FloatToStr(AValue, fs);
  const TMaskDataList &d = *AData.Data;
  if (d.empty()) return String();  // an empty section shows nothing
  if (AData.Flags.Contains(mfGeneral)) {
    String out;
    bool done = false;
    for (const TMaskData &m : d) {
      // The number is written once, at the first "@"; further ones add nothing.
      if (m.FEntity == meNone && !done) {
        out += FloatToStr(AValue, fs);
        done = true;
      } else if (m.FEntity == meLitteral) {
        out.push_back(m.FC);
      } else if (m.FEntity == meString) {
        out += m.FS;
      }
    }
    return out;
  }
  if (AData.Flags.Contains(mfIsDateTime)) return FormatNumberDateTime(AData, AValue);
  if (AData.FracNum > 0) {
    const double x = std::fabs(AValue);
    // Without a whole part the numerator takes the full amount, so 1.5 in "?/?" becomes 3/2.
    double whole = AData.FracWhole ? std::floor(x) : 0;
    double frac = x - whole;
    int64_t num = 0, den = 1;
    if (AData.FracFixed > 0) {
      den = AData.FracFixed;
      // A fixed denominator is not reduced: 0.3 in "?/8" is 2.4 eighths, rounds to 2 and shows
      // 2/8.
      num = static_cast<int64_t>(std::nearbyint(frac * double(den)));
    } else {
      // The closest fraction whose denominator has at most the placeholders' digits.
      int64_t maxDen = static_cast<int64_t>(std::pow(10.0, std::min(AData.FracDen, 6))) - 1;
      // Larger than the error of the first candidate, at most one half, so q = 1 is accepted and
      // num and den get set.
      double best = 2;
      for (int64_t q = 1; q <= maxDen; ++q) {
        int64_t p = static_cast<int64_t>(std::nearbyint(frac * double(q)));
        double e = std::fabs(frac - double(p) / double(q));
        // Demanding a real improvement keeps the smallest denominator among equal fractions, so
        // 0.5 stays 1/2 and does not become 2/4.
        if (e < best - 1e-12) {
          best = e;
          num = p;
          den = q;
        }
      }
    }
    // The fraction rounded up to a full unit. In "# ?/?" the value 2.97 finds 1/1 as closest,
    // which becomes whole 3 and no fraction.
    if (AData.FracWhole && num == den) {
      whole += 1;
      num = 0;
    }
    String out = AData.FracPrefix;
    // A negative value that rounds to nothing is written without a minus.
    if (AValue < 0 && (whole != 0 || num != 0)) out += u"-";
    if (AData.FracWhole && (whole != 0 || num == 0)) out += FloatToStrF(whole, ffFixed, 18, 0, FormatSettings());
    if (num == 0 && AData.FracWhole && whole != 0) {
      // The blanks are as wide as the missing space, numerator, slash and denominator, so 3 in "#
      // ?/?" fills the same five characters as "3 1/2".
      out += String(static_cast<size_t>(AData.FracNum + AData.FracDen + 2), u' ');
    } else if (num != 0 || !AData.FracWhole) {
      if (AData.FracWhole) out += u" ";
      // The numerator is padded on the left and a searched denominator on the right, which keeps
      // the slashes of a column in line.
      String n = IntToStr(num), dd = IntToStr(den);
      while (static_cast<int32_t>(n.size()) < AData.FracNum) n = u" " + n;
      while (AData.FracFixed == 0 && static_cast<int32_t>(dd.size()) < AData.FracDen) dd += u" ";
      out += n + u"/" + dd;
    }
    return out + AData.FracSuffix;
  }

  String out;
  if (AData.Flags.Contains(mfScientific)) {
    // Mantissa with the placeholders before E, exponent with those after it.
    int32_t intPlaces = std::max(1, AData.IntPlaces);
    int32_t exp = 0;
    double mant = AValue;
    // Zero has no logarithm, so it keeps exponent 0 and mantissa 0.
    if (AValue != 0) {
      exp = static_cast<int32_t>(std::floor(std::log10(std::fabs(AValue))));
      // Several integer placeholders make the exponent a multiple of their count: 12345 in
      // "##0.0E+0" has exponent 4, lowered to 3, and shows 12.3E+3. The floor also lowers negative
      // exponents, so -1 becomes -3.
      if (intPlaces > 1) exp = static_cast<int32_t>(std::floor(double(exp) / intPlaces)) * intPlaces;
      mant = AValue / std::pow(10.0, exp);
      mant = SpxRoundDecimal(mant, AData.DecimalCount);
      // Rounding can add a digit to the mantissa. 9.996 in "0.00E+00" rounds to 10.00, so the
      // exponent goes up by one and the mantissa is computed again from AValue, giving 1.00E+01.
      if (std::fabs(mant) >= std::pow(10.0, intPlaces)) {
        exp += intPlaces;
        mant = SpxRoundDecimal(AValue / std::pow(10.0, exp), AData.DecimalCount);
      }
    }
    Char letter = u'E';
    for (const TMaskData &m : d)
      if (m.FEntity == meNone) letter = m.FC;
    String e = IntToStr(std::abs(exp));
    while (static_cast<int32_t>(e.size()) < std::max(1, AData.ExpDigits)) e = u"0" + e;
    String sign = exp < 0 ? u"-" : (AData.ExpPlus ? u"+" : u"");
    String m = FloatToStrF(mant, ffFixed, 18, AData.DecimalCount, fs);
    String prefix, suffix;
    bool seenNumber = false;
    // Text before the first number entry goes in front of the mantissa, and text after it goes
    // behind the exponent.
    for (const TMaskData &x : d) {
      if (x.FEntity == meLitteral || x.FEntity == meString) {
        String t = x.FEntity == meLitteral ? String(1, x.FC) : x.FS;
        (seenNumber ? suffix : prefix) += t;
      } else {
        seenNumber = true;
      }
    }
    return prefix + m + letter + sign + e + suffix;
  }

  // The number text.
  String t;
  // In the zero section t stays empty, so the placeholders alone decide what appears: "0.00" still
  // fills in its zeros while "#" shows nothing.
  if (!AData.Flags.Contains(mfZero)) {
    double v = AValue / std::pow(1000.0, AData.Div1000Cnt);
    if (AData.Flags.Contains(mfPercent)) v *= 100;
    // Rounding has to follow the scaling, or digits that the percent factor brings into view would
    // be lost: 0.1256 in "0.0%" becomes 12.56 and then 12.6.
    v = SpxRoundDecimal(v, AData.DecimalCount);
    if (v == 0) v = 0;  // no "-0"
    t = FloatToStrF(v, AData.Flags.Contains(mfThousand) ? ffNumber : ffFixed, 18, AData.DecimalCount, fs);
  }
  size_t sep = t.find(fs.DecimalSeparator);
  String intPart = sep == String::npos ? t : t.substr(0, sep);
  String decPart = sep == String::npos ? String() : t.substr(sep + 1);
  // A zero integer part is no digit: only "0" placeholders write it.
  if (intPart == u"0") intPart.clear();
  if (intPart == u"-0") intPart = u"-";
  // Trailing zeros of the decimals show only where "0" placeholders ask for them.
  {
    // zerosUntil is how many decimals are kept even if they are zero. For 1.5 in "0.0##" the text
    // is 1.500 and zerosUntil is 1, so the decimals shrink to "5".
    int32_t zerosUntil = 0, k = 0;
    if (AData.DataDecimalPos >= 0)
      for (size_t j = static_cast<size_t>(AData.DataDecimalPos) + 1; j < d.size(); ++j) {
        TMaskEntity e = d[j].FEntity;
        if (e == mePlace || e == meZero || e == meSpace) {
          ++k;
          if (e != mePlace) zerosUntil = k;
        }
      }
    while (static_cast<int32_t>(decPart.size()) > zerosUntil && !decPart.empty() && decPart.back() == u'0')
      decPart.pop_back();
  }

  // Integer part, right to left.
  int32_t last = AData.DataDecimalPos >= 0 ? AData.DataDecimalPos - 1 : static_cast<int32_t>(d.size()) - 1;
  String left;
  size_t pos = intPart.size();
  // Placeholders take characters from the end of intPart while literals slip in between: 1234 in
  // "000-00" gives 012-34. Group separators are taken like digits.
  for (int32_t k = last; k >= 0; --k) {
    const TMaskData &m = d[static_cast<size_t>(k)];
    switch (m.FEntity) {
      case mePlace:
      case meZero:
      case meSpace:
        if (pos > 0)
          left.insert(0, 1, intPart[--pos]);
        else if (m.FEntity == meZero)
          left.insert(0, 1, u'0');
        else if (m.FEntity == meSpace)
          left.insert(0, 1, u' ');
        break;
      case meFirstDigitPlace:
        // Everything still left, including a minus sign, goes here at once, so a number longer
        // than its placeholders is not cut: -123 in "0" stays -123.
        left.insert(0, intPart.substr(0, pos));
        pos = 0;
        break;
      case meLitteral:
        left.insert(0, 1, m.FC);
        break;
      case meString:
        left.insert(0, m.FS);
        break;
      case mePercentPos:
        left.insert(0, 1, u'%');
        break;
      default:
        break;
    }
  }
  // Digits the placeholders did not take go in front, when the section has placeholders at all.
  bool hasDigits = false;
  for (const TMaskData &m : d) hasDigits |= m.FEntity == meFirstDigitPlace;
  if (pos > 0 && hasDigits) left.insert(0, intPart.substr(0, pos));
  out = left;
  // Decimal part, left to right.
  if (AData.DataDecimalPos >= 0) {
    // dp walks through decPart from the left. When the digits run out, "0" writes a zero, "?" a
    // space and "#" nothing.
    size_t dp = 0;
    for (size_t k = static_cast<size_t>(AData.DataDecimalPos); k < d.size(); ++k) {
      const TMaskData &m = d[k];
      switch (m.FEntity) {
        case meDecimalPos:
          out.push_back(fs.DecimalSeparator);
          break;
        case mePlace:
        case meZero:
        case meSpace:
          if (dp < decPart.size())
            out.push_back(decPart[dp++]);
          else if (m.FEntity == meZero)
            out.push_back(u'0');
          else if (m.FEntity == meSpace)
            out.push_back(u' ');
          break;
        case meLitteral:
          out.push_back(m.FC);
          break;
        case meString:
          out += m.FS;
          break;
        case mePercentPos:
          out.push_back(u'%');
          break;
        default:
          break;
      }
    }
  }
  return out;
}

String TExcelMask::FormatNumberDateTime(const TFormatData &AData, double AValue) const {
  const TFormatSettings &fs = FormatSettings();
  // Rounding down keeps the time of day positive for negative values too: -0.25 is day -1 at
  // 18:00.
  double days = std::floor(AValue);
  double ms = std::nearbyint((AValue - days) * 86400000.0);
  // Rounding to milliseconds can reach a full day, as with 0.9999999999. Carrying it into days
  // keeps hour within 0 to 23.
  if (ms >= 86400000.0) {
    ms -= 86400000.0;
    days += 1;
  }
  Word y = 1899, mo = 12, dd = 30;
  // Days outside these bounds are not decoded; they keep the date 30 December 1899 and weekday 1,
  // so the month and weekday name lookups stay in range.
  if (days > -693594 && days < 2958466) DecodeDate(days, y, mo, dd);
  int hour = static_cast<int>(ms / 3600000), minute = static_cast<int>(std::fmod(ms, 3600000) / 60000),
      second = static_cast<int>(std::fmod(ms, 60000) / 1000), milli = static_cast<int>(std::fmod(ms, 1000));
  const int dayOfWeek = days > -693594 && days < 2958466 ? DayOfWeek(days) : 1;  // 1 Sunday
  const TMaskDataList &d = *AData.Data;
  // Seconds are rounded unless fractions of a second are shown.
  String out;
  for (size_t k = 0; k < d.size(); ++k) {
    const TMaskData &m = d[k];
    switch (m.FEntity) {
      case meLitteral:
        // Slash and colon follow the local settings here. The same characters inside a quoted
        // string are written unchanged.
        if (m.FC == u'/')
          out.push_back(fs.DateSeparator);
        else if (m.FC == u':')
          out.push_back(fs.TimeSeparator);
        else
          out.push_back(m.FC);
        break;
      case meString:
        out += m.FS;
        break;
      case meYear2:
        out += Pad2(y % 100);
        break;
      case meYear4:
        out += IntToStr(y);
        break;
      case meMonthDig1:
        out += IntToStr(mo);
        break;
      case meMonthDig2:
        out += Pad2(mo);
        break;
      case meMonthShort:
        out += fs.ShortMonthNames[mo - 1];
        break;
      case meMonthName:
        out += fs.LongMonthNames[mo - 1];
        break;
      case meMonthChar:
        out += fs.ShortMonthNames[mo - 1].substr(0, 1);
        break;
      case meDayDig1:
        out += IntToStr(dd);
        break;
      case meDayDig2:
        out += Pad2(dd);
        break;
      case meDayShort:
        out += fs.ShortDayNames[static_cast<size_t>(dayOfWeek - 1)];
        break;
      case meDayName:
        out += fs.LongDayNames[static_cast<size_t>(dayOfWeek - 1)];
        break;
      case meHourDig1:
        out += IntToStr(hour);
        break;
      case meHourDig2:
        out += Pad2(hour);
        break;
      case meHourDig1AmPm:
      case meHourDig2AmPm: {
        int h12 = hour % 12 == 0 ? 12 : hour % 12;  // noon and midnight show 12
        out += m.FEntity == meHourDig1AmPm ? IntToStr(h12) : Pad2(h12);
        break;
      }
      case meMinuteDig1:
        out += IntToStr(minute);
        break;
      case meMinuteDig2:
        out += Pad2(minute);
        break;
      case meSecondDig1:
        out += IntToStr(second);
        break;
      case meSecondDig2:
        out += Pad2(second);
        break;
      // Elapsed time counts whole units.
      case meHourElapsed:
        // Uses the full value and not the time of day, so 1.5 gives 36 hours. The small addend
        // keeps a product that falls just below a whole number from losing a unit.
        out += IntToStr(static_cast<Int64>(std::floor(AValue * 24 + 1e-9)));
        break;
      case meMinuteElapsed:
        out += IntToStr(static_cast<Int64>(std::floor(AValue * 1440 + 1e-9)));
        break;
      case meSecondElapsed:
        out += IntToStr(static_cast<Int64>(std::floor(AValue * 86400 + 0.5)));
        break;
      case meStrAmPmUpp:
        out += hour < 12 ? u"AM" : u"PM";
        break;
      case meStrAmPmLow:
        out += hour < 12 ? u"am" : u"pm";
        break;
      case meStrap:
        out += hour < 12 ? u"a" : u"p";
        break;
      case meDecimalPos: {
        int zeros = 0;
        // Takes up to three "0" entries as digits of the second and moves k past them. With 250
        // milliseconds ".00" formats 0.25, and the leading zero is cut to leave the separator and
        // 25.
        while (zeros < 3 && k + 1 < d.size() && d[k + 1].FEntity == meZero) {
          ++zeros;
          ++k;
        }
        if (zeros == 0) {
          out.push_back(m.FC);  // a point between date parts is a literal
          break;
        }
        String frac = Format(u"%.*f", {zeros, milli / 1000.0}, fs);
        out += frac.substr(1);
        break;
      }
      default:
        break;
    }
  }
  return out;
}

// Builds a mask in the "positive;negative" form that SetMask splits, with ASecond placed in front
// of AFirst. For "0.00" and "#,##" with currency €, CurrencyFormat 1 and NegCurrFormat 5 it
// returns "#,##0.00 €;-#,##0.00€".
String TExcelMask::PruvGetCurrencyFormat(const String &AFirst, const String &ASecond) {
  const TFormatSettings &fs = FormatSettings();
  const String &c = fs.CurrencyString;
  const String n = ASecond + AFirst;
  String out;
  switch (fs.CurrencyFormat) {
    case 0:
      out = c + u" " + n;
      break;
    case 1:
      out = n + u" " + c;
      break;
    case 2:
      out = c + u"  " + n;
      break;
    case 3:
      out = n + u"  " + c;
      break;
    default:
      break;
  }
  // These patterns carry their own minus or brackets because SectionOf has the negative section
  // formatted from the absolute value. A code outside the list adds no second section, and the
  // sign then comes from the number.
  switch (fs.NegCurrFormat) {
    case 0:
      out += u";(" + c + n + u")";
      break;
    case 1:
      out += u";-" + c + n;
      break;
    case 2:
      out += u";" + c + u"-" + n;
      break;
    case 3:
      out += u";" + c + n + u"-";
      break;
    case 4:
      out += u";(" + n + c + u")";
      break;
    case 5:
      out += u";-" + n + c;
      break;
    case 6:
      out += u";" + n + u"-" + c;
      break;
    case 7:
      out += u";" + n + c + u"-";
      break;
    case 8:
      out += u";-" + n + u" " + c;
      break;
    case 9:
      out += u";-" + c + u" " + n;
      break;
    case 10:
      out += u";" + n + u" " + c + u"-";
      break;
    case 11:
      out += u";" + c + u" " + n + u"-";
      break;
    case 12:
      out += u";" + c + u" -" + n;
      break;
    case 13:
      out += u";" + n + u"- " + c;
      break;
    case 14:
      out += u";(" + c + u" " + n + u")";
      break;
    case 15:
      out += u";(" + n + u" " + c + u")";
      break;
    default:
      break;
  }
  return out;
}

}  // namespace kdn

/*
 * Turns style sheet text or an inline declaration list into selectors with typed property values,
 * and offers lookups and unit conversions on the result. Parse removes comments and cuts the text
 * into rules, DoRule creates a selector for each usable piece of the comma group, and DoParams
 * passes its declarations to DoValues, which classifies the words and stores them. These steps
 * share FCurrSel, which must point at a selector before DoParams runs. Selectors of one group
 * share the property list owned by the first, so that one has to outlive the others. Parse and
 * KdCSSParseInline call InitCSS before the name tables are used, while ParseInline leaves that to
 * its caller.
 */
#include "foundation/KDNCSSParse.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "foundation/KDNUtils.h"
#include "rtl/CodePages.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"

namespace kdn {

// GetPseudoType casts the index of a name to TKdCSSPseudoType, so the order here must stay that of
// the enum. The first entry is only a placeholder for acptNone and is skipped by the search.
const StringView KdCSSPseudoTypeNames[KdCSSPseudoTypeCount] = {u"none",
                                                               u"active",
                                                               u"checked",
                                                               u"disabled",
                                                               u"empty",
                                                               u"enabled",
                                                               u"first-child",
                                                               u"first-of-type",
                                                               u"focus",
                                                               u"hover",
                                                               u"in-range",
                                                               u"invalid",
                                                               u"lang",
                                                               u"last-child",
                                                               u"last-of-type",
                                                               u"link",
                                                               u"nth-child",
                                                               u"nth-last-child",
                                                               u"nth-last-of-type",
                                                               u"nth-of-type",
                                                               u"only-of-type",
                                                               u"only-child",
                                                               u"optional",
                                                               u"out-of-range",
                                                               u"read-only",
                                                               u"required",
                                                               u"root",
                                                               u"target",
                                                               u"valid",
                                                               u"visited",
                                                               u"first-letter",
                                                               u"first-line",
                                                               u"before",
                                                               u"after"};

namespace {

// Every control character counts as a blank along with the space, so tabs and line breaks separate
// words too. A no-break space (U+00A0) does not.
bool IsBlank(Char C) {
  return C <= u' ';
}

// Only the text is lowered, so the prefix must be passed in lower case or it can never match.
bool StartsWithIC(StringView AText, StringView APrefix) {
  if (AText.size() < APrefix.size()) return false;
  return LowerCase(AText.substr(0, APrefix.size())) == APrefix;
}

bool IsAsciiAlnum(Char C) {
  return (C >= u'0' && C <= u'9') || (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z');
}

// Each character beyond ASCII becomes '?', which no number accepts. Plain narrowing would be wrong
// here: U+0131 cut to one byte is 0x31, the digit '1'.
std::string Ascii(StringView AText) {
  std::string s;
  s.reserve(AText.size());
  for (Char c : AText) s += c < 128 ? static_cast<char>(c) : '?';
  return s;
}

// Widens byte by byte, which is right for ASCII only; the callers pass the digits and signs of
// formatted numbers.
String Wide(const std::string &AText) {
  return String(AText.begin(), AText.end());
}

// A number with '.' as the decimal separator, whatever the locale.
bool TryFloat(StringView AText, double &AValue) {
  std::string s = Ascii(AText);
  // std::from_chars takes a minus sign but no plus sign, so a leading '+' is stepped over by hand.
  // A '+' with nothing after it is refused on the next line.
  size_t start = (!s.empty() && s[0] == '+') ? 1 : 0;
  if (start == s.size()) return false;
  const char *first = s.data() + start;
  const char *last = s.data() + s.size();
  // The fixed format leaves an exponent unread, so "1e3" stops at the 'e' and fails the end test
  // below. That test also refuses "1.2.3", and isfinite refuses the words "inf" and "nan", which
  // from_chars would accept. AValue may already have changed when the result is false.
  auto [ptr, ec] = std::from_chars(first, last, AValue, std::chars_format::fixed);
  return ec == std::errc() && ptr == last && std::isfinite(AValue);
}

// The whole text must be one decimal integer with an optional sign. A value beyond 64 bits fails
// instead of wrapping.
bool TryInteger(StringView AText, int64_t &AValue) {
  std::string s = Ascii(AText);
  size_t start = (!s.empty() && s[0] == '+') ? 1 : 0;
  if (start == s.size()) return false;
  const char *last = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(s.data() + start, last, AValue);
  return ec == std::errc() && ptr == last;
}

// Halves to even, as the platform rounds, kept inside 32 bits.
int32_t RoundToInt32(double AValue) {
  // Under the default rounding mode 2.5 gives 2 and 127.5 gives 128. The limits are tested before
  // the cast because casting a double that does not fit is undefined.
  double r = std::nearbyint(AValue);
  if (r >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (r <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

String FormatMessage2(StringView AFormat, StringView A, StringView B) {
  // The two "%s" of a message, in order.
  String out;
  int arg = 0;
  for (size_t i = 0; i < AFormat.size(); ++i) {
    if (AFormat[i] == u'%' && i + 1 < AFormat.size() && AFormat[i + 1] == u's') {
      // The first "%s" takes A and later ones take B. Inserted text is not scanned again, so a
      // "%s" inside a style sheet value stays as it is.
      out += arg++ == 0 ? A : B;
      ++i;
    } else {
      out += AFormat[i];
    }
  }
  return out;
}

// The class, number, unit and colour of one value text.
struct TKdCSSClassified {
  // Text is the fallback class: Classify changes it only when it recognises something more
  // specific.
  TKdCSSValue Class = kdcvSTRING;
  // The number as written, before any unit is applied: 50 for "50%" and 12 for "12pt".
  double Number = 0;
  TKdCSSUnit Unit = css::kdcuNone;
  // Packed with red in the highest of three bytes, so "#102030" is 0x102030.
  int32_t Color = 0;
  // The text as written, except that url( ) and rect( ) are reduced to their content and a plain
  // string loses its quotes.
  String Text;
  bool Valid = true;  // false for a malformed colour, which nothing may take
};

// "#rgb" or "#rrggbb"; anything else is no colour.
bool HexColor(StringView AText, int32_t &AColor) {
  // Drops the '#'. The text must not be empty, which Classify has checked before calling.
  StringView digits = AText.substr(1);
  if (digits.size() != 3 && digits.size() != 6) return false;
  int32_t color = 0;
  for (Char c : digits) {
    int d = HexDigit(c);
    if (d < 0) return false;
    color = color * 16 + d;
    // In the short form each digit is doubled: "#f80" grows through 0xff and 0xff88 to 0xff8800.
    if (digits.size() == 3) color = color * 16 + d;
  }
  AColor = color;
  return true;
}

// "rgb(r,g,b)" or "rgba(r,g,b,a)" in any case; components are clamped to 0..255 each so that
// one never spills into the next channel; the alpha component is ignored.
bool RGBColor(StringView AText, int32_t &AColor) {
  size_t open = AText.find(u'(');
  if (AText.empty() || AText.back() != u')' || open == StringView::npos) return false;
  // Cuts out what lies between the parentheses. For "rgb(1,2,3)" the size is 10 and the open
  // position 3, which leaves the 5 characters "1,2,3".
  StringView inner = AText.substr(open + 1, AText.size() - open - 2);
  int32_t color = 0;
  int components = 0;
  size_t start = 0;
  // Components are separated by commas alone. "rgb(255 0 0)" gives the single part "255 0 0",
  // which is no integer, so the colour is refused.
  while (true) {
    size_t comma = inner.find(u',', start);
    StringView part = TrimView(inner.substr(start, comma == StringView::npos ? StringView::npos : comma - start));
    // Parts from the fourth on are counted but not parsed, so no alpha text can make the colour
    // fail.
    if (components < 3) {
      int32_t channel;
      if (!part.empty() && part.back() == u'%') {
        double pct;
        if (!TryFloat(part.substr(0, part.size() - 1), pct)) return false;
        pct = std::min(100.0, std::max(0.0, pct));
        // 50% becomes 127.5 and rounds to 128. The percentage was clamped first, so the channel
        // stays within 0 to 255.
        channel = RoundToInt32(pct / 100 * 255);
      } else {
        int64_t n;
        if (!TryInteger(part, n)) return false;
        channel = static_cast<int32_t>(std::min<int64_t>(255, std::max<int64_t>(0, n)));
      }
      color = color * 256 + channel;
    }
    ++components;
    if (comma == StringView::npos) break;
    start = comma + 1;
  }
  if (components < 3) return false;
  AColor = color;
  return true;
}

// Accepts the characters of a number in whatever order; TryFloat later decides whether the run is
// a number. A lone sign is a run as well, so text such as "-abc" skips the keyword lookup in
// Classify and ends as text.
bool IsNumberChar(Char C) {
  return C == u'+' || C == u'-' || C == u'.' || (C >= u'0' && C <= u'9');
}

// AUnit must already be in lower case. kdcuNone means that the unit is unknown, and Classify then
// treats the whole value as text.
TKdCSSUnit LengthUnit(StringView AUnit) {
  static constexpr struct {
    const char16_t *Name;
    TKdCSSUnit Unit;
  } units[] = {{u"in", css::kdcuIN}, {u"cm", css::kdcuCM}, {u"mm", css::kdcuMM},   {u"em", css::kdcuEM},
               {u"ex", css::kdcuEX}, {u"pt", css::kdcuPT}, {u"pc", css::kdcuPica}, {u"px", css::kdcuPX}};
  for (const auto &u : units)
    if (AUnit == u.Name) return u.Unit;
  return css::kdcuNone;
}

// A ',' outside quotes (either quote opens and either closes) after the first character.
bool HasListComma(StringView AText) {
  bool quoted = false;
  for (size_t i = 0; i < AText.size(); ++i) {
    Char c = AText[i];
    if (c == u'"' || c == u'\'')
      quoted = !quoted;
    else if (c == u',' && !quoted && i >= 1)
      return true;
  }
  return false;
}

// Tries the forms in a fixed order: '#' and rgb colours, then names and keywords if the text does
// not start like a number, then numbers with a unit, and last url, rect, list and plain string. A
// malformed colour is returned as invalid at once, so it cannot pass for a string further down.
TKdCSSClassified Classify(StringView AText) {
  TKdCSSClassified r;
  r.Text = String(AText);
  bool failed = false;
  if (!AText.empty() && AText[0] == u'#') {
    r.Class = kdcvCOLOR;
    if (HexColor(AText, r.Color)) return r;
    r.Valid = false;
    return r;
  }
  if (StartsWithIC(AText, u"rgb(") || StartsWithIC(AText, u"rgba(")) {
    r.Class = kdcvCOLOR;
    if (RGBColor(AText, r.Color)) return r;
    r.Valid = false;
    return r;
  }
  size_t run = 0;
  while (run < AText.size() && IsNumberChar(AText[run])) ++run;
  if (run == 0) {
    String lower = LowerCase(AText);
    int color = G_KDNHHTMLColors().IndexOf(lower);
    int value = G_CSSValNames()->IndexOf(lower);
    // Colour names are tested before value keywords, so a word found in both tables is taken as a
    // colour.
    if (color >= 0) {
      r.Class = kdcvCOLOR;
      r.Color = G_KDNHHTMLColors().Values(color);
      return r;
    }
    // Stored as white, so after parsing a transparent value cannot be told from a white one.
    if (lower == u"transparent") {
      r.Class = kdcvCOLOR;
      r.Color = 0xFFFFFF;
      return r;
    }
    if (value >= 0) {
      // The index in the value name list is used directly as the enum value, so the list and
      // TKdCSSValue must keep the same order.
      r.Class = static_cast<TKdCSSValue>(value);
      return r;
    }
    failed = true;
  } else if (!TryFloat(AText.substr(0, run), r.Number)) {
    failed = true;
  } else {
    String unit = LowerCase(AText.substr(run));
    if (unit.empty()) {
      // A bare zero has its own class because it needs no unit. "0px" does not come here: its unit
      // is not empty, so it is a length of 0.
      r.Class = r.Number == 0 ? kdcvZERO : kdcvFLOAT;
    } else if (unit == u"%") {
      r.Class = kdcvPERCENT;
    } else if (TKdCSSUnit u = LengthUnit(unit); u != css::kdcuNone) {
      r.Class = kdcvLENGTH;
      r.Unit = u;
    } else {
      // The class is still kdcvSTRING and Text still holds the full value. The font shorthand
      // depends on this: "12pt/1.5" has the unknown unit "pt/1.5", arrives there as a string and
      // is split at the slash.
      r.Number = 0;  // an exponent or a unit of another vocabulary: the whole text is a string
    }
    return r;
  }
  if (failed) {
    if (StartsWithIC(AText, u"url(")) {
      r.Class = kdcvURL;
      // "url(a.png)" has 10 characters, so 5 are taken from position 4, giving "a.png". For a bare
      // "url(" the length wraps to a huge count, which substr limits to the nothing that is left.
      // Quotes inside the parentheses are kept.
      r.Text = String(AText.substr(4, AText.size() - 5));
    } else if (StartsWithIC(AText, u"rect(")) {
      r.Class = kdcvSHAPE;
      r.Text = String(AText.substr(5, AText.size() - 6));
    } else if (HasListComma(AText)) {
      r.Class = kdcvSTRINGLIST;
    } else {
      // Quotes come off only here, after the name lookups have seen them, so a quoted "red"
      // remains a string and does not become a colour.
      StripQuotes(r.Text);
    }
  }
  return r;
}

// Adds a classified value; classes that carry nothing storable add nothing.
void AddClassified(TKdCSSProperties &AProps, TKdCSSProp AMultiId, TKdCSSProp AId, const TKdCSSClassified &AValue) {
  // A malformed colour stores nothing, even where a caller has not tested Valid itself, as in the
  // background shorthand.
  if (!AValue.Valid) return;
  switch (AValue.Class) {
    case kdcvCOLOR:
      AProps.AddColor(AMultiId, AId, AValue.Color);
      return;
    case kdcvZERO:
      // Zero and unitless numbers are stored under kdcvDEFAULTVAL, not under their own class.
      // GetSize, GetZIndex and GetMsoRotation therefore accept that unit as numeric.
      AProps.AddInteger(AMultiId, AId, 0, kdcvDEFAULTVAL);
      return;
    case kdcvLENGTH:
      AProps.AddFloat(AMultiId, AId, AValue.Number, kdcvLENGTH, AValue.Unit);
      return;
    case kdcvPERCENT:
      AProps.AddFloat(AMultiId, AId, AValue.Number, kdcvPERCENT, css::kdcuNone);
      return;
    case kdcvFLOAT:
      AProps.AddFloat(AMultiId, AId, AValue.Number, kdcvDEFAULTVAL, css::kdcuNone);
      return;
    case kdcvINTEGER:
      AProps.AddInteger(AMultiId, AId, 0, kdcvINTEGER);
      return;
    case kdcvSTRING:
    case kdcvURL:
      AProps.AddString(AMultiId, AId, AValue.Text);
      return;
    case kdcvSTRINGLIST:
      AProps.AddStrings(AMultiId, AId, AValue.Text);
      return;
    case kdcvSHAPE:
    case kdcvURLLIST:
    case kdcvVARSTART:
    case kdcvBROWSER:
    case kdcvDEFAULTVAL:
      return;
    default:
      // A keyword is kept in the unit field with an integer value of 0, and GetValue reads it back
      // from there. Classes from kdcvVARSTART on are not keywords and are not stored.
      if (AValue.Class < kdcvVARSTART) AProps.AddInteger(AMultiId, AId, 0, AValue.Class);
      return;
  }
}

// A numeric weight: 600 to 900 are bold, as in the font shorthand; the lighter hundreds are their
// own keywords. kdcvVARSTART when the number is no weight.
TKdCSSValue NumericWeight(const TKdCSSClassified &AValue) {
  if (AValue.Class != kdcvFLOAT) return kdcvVARSTART;
  // The number is rounded before the test, so 599.6 counts as 600 and is bold, while 650 is no
  // multiple of 100 and is no weight.
  int32_t n = RoundToInt32(AValue.Number);
  if (n >= 600 && n <= 900 && n % 100 == 0) return kdcvBOLD;
  // The keywords for 100 to 500 must be consecutive in the enum: 300 gives kdcv100 + 2.
  if (n >= 100 && n <= 500 && n % 100 == 0) return static_cast<TKdCSSValue>(kdcv100 + n / 100 - 1);
  return kdcvVARSTART;
}

// Takes the next word: up to the first blank outside parentheses and quotes; ARest loses it.
StringView NextWord(StringView &ARest) {
  // Depth and quote keep "rgb(1, 2, 3)" or a quoted font name with blanks together as one word. If
  // a quote or parenthesis is never closed, the word runs to the end of the text.
  int depth = 0;
  Char quote = 0;
  size_t i = 0;
  for (; i < ARest.size(); ++i) {
    Char c = ARest[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c == u'(') {
      ++depth;
    } else if (c == u')') {
      // A stray ')' must not take the depth below zero, since blanks would then no longer end a
      // word.
      if (depth > 0) --depth;
    } else if (IsBlank(c) && depth == 0) {
      break;
    }
  }
  StringView word = ARest.substr(0, i);
  // Trimming the remainder makes the next call start on a word, and lets the callers loop until
  // the rest is empty.
  ARest = TrimView(ARest.substr(i));
  return word;
}

// The selector text of a combinator or subject: its type and the position of the sign.
struct TKdCSSStepShape {
  TKdCSSSelectorType Type = acstElement;
  size_t SignPos = StringView::npos;  // the last '#' or '.'
};

// The last '#' or '.' decides the kind. ".note" has its sign at 0 and is a class, "div.note" has
// it at 3 and is an element with a class, and a step without a sign is a plain element whose
// SignPos stays npos.
TKdCSSStepShape AnalyseStep(StringView AStep) {
  TKdCSSStepShape s;
  size_t hash = AStep.rfind(u'#');
  size_t dot = AStep.rfind(u'.');
  if (hash == StringView::npos && dot == StringView::npos) return s;
  bool isDot = hash == StringView::npos || (dot != StringView::npos && dot > hash);
  s.SignPos = isDot ? dot : hash;
  if (s.SignPos == 0)
    s.Type = isDot ? acstClass : acstId;
  else
    s.Type = isDot ? acstElementClass : acstElementId;
  return s;
}

struct TKdCSSStep {
  String Text;
  Char Comb = u' ';  // the character written after this step
};

// Splits one selector at blanks and the combinators '>', '+', '~' (not inside parentheses). Blanks
// around a combinator belong to it, so "div > p" gives the step div (child) and the subject p.
// False when no subject is left.
bool SplitSteps(StringView APiece, std::vector<TKdCSSStep> &ASteps, String &ASubject) {
  String current;
  bool sawBlank = false;
  int depth = 0;
  for (Char c : APiece) {
    bool comb = depth == 0 && (c == u'>' || c == u'+' || c == u'~');
    if (depth == 0 && IsBlank(c)) {
      if (!current.empty()) {
        ASteps.push_back({current, u' '});
        current.clear();
      }
      sawBlank = true;
      continue;
    }
    if (comb) {
      if (!current.empty()) {
        ASteps.push_back({current, c});
        current.clear();
      } else if (!ASteps.empty()) {
        // The blank before the sign has already closed the step with ' ', so the sign replaces it.
        // A sign with no step before it is ignored.
        ASteps.back().Comb = c;
      }
      sawBlank = false;
      continue;
    }
    // While a parenthesis is open, blanks and signs are ordinary characters, which keeps
    // "nth-child(2n + 1)" in one piece.
    if (c == u'(') ++depth;
    if (c == u')' && depth > 0) --depth;
    current += c;
    sawBlank = false;
  }
  (void)sawBlank;
  ASubject = current;
  return !ASubject.empty();
}

String FloatText(double AValue) {
  char buf[64];
  // Writes the shortest digits that read back as the same value, whatever the locale. The result
  // is empty if the conversion fails.
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, AValue);
  return Wide(std::string(buf, ec == std::errc() ? ptr : buf));
}

String IntText(int64_t AValue) {
  return Wide(std::to_string(AValue));
}

}  // namespace

// --- TKdCSSProperties ---

TKdCSSPropValue &TKdCSSProperties::Append(TKdCSSProp AMultiId, TKdCSSProp AId, TKdCSSValType AValType,
                                          TKdCSSValue AValUnit, TKdCSSUnit ASubUnit) {
  // Builds a record, hands its ownership to the list and returns a reference, through which the
  // Add methods fill the one value member that fits the type. No earlier record of the same
  // property is looked for or replaced.
  auto v = std::make_unique<TKdCSSPropValue>();
  v->MultiId = AMultiId;
  v->PropId = AId;
  v->ValType = AValType;
  v->ValUnit = AValUnit;
  v->SubUnit = ASubUnit;
  return *AddNew(std::move(v));
}

// Also serves keywords and shorthand headers: AValue is then 0 and the meaning lies in AValUnit.
void TKdCSSProperties::AddInteger(TKdCSSProp AMultiId, TKdCSSProp AId, int32_t AValue, TKdCSSValue AValUnit) {
  Append(AMultiId, AId, acvtInteger, AValUnit, css::kdcuNone).ValInt = AValue;
}

void TKdCSSProperties::AddColor(TKdCSSProp AMultiId, TKdCSSProp AId, int32_t AValue) {
  AddInteger(AMultiId, AId, AValue, kdcvCOLOR);
}

void TKdCSSProperties::AddFloat(TKdCSSProp AMultiId, TKdCSSProp AId, double AValue, TKdCSSValue AValUnit,
                                TKdCSSUnit ASubUnit) {
  Append(AMultiId, AId, acvtFloat, AValUnit, ASubUnit).ValFloat = AValue;
}

void TKdCSSProperties::AddBoolean(TKdCSSProp AMultiId, TKdCSSProp AId, bool AValue, TKdCSSValue AValUnit) {
  Append(AMultiId, AId, acvtBoolean, AValUnit, css::kdcuNone).ValBool = AValue;
}

void TKdCSSProperties::AddString(TKdCSSProp AMultiId, TKdCSSProp AId, StringView AValue) {
  // Strings carry the same kdcvDEFAULTVAL as plain numbers, so a reader has to check ValType
  // before it uses a value.
  Append(AMultiId, AId, acvtString, kdcvDEFAULTVAL, css::kdcuNone).ValStr = String(AValue);
}

void TKdCSSProperties::AddStrings(TKdCSSProp AMultiId, TKdCSSProp AId, StringView AValue) {
  // The list is stored as one undivided text; only acvtStrings sets it apart from a single string.
  Append(AMultiId, AId, acvtStrings, kdcvDEFAULTVAL, css::kdcuNone).ValStr = String(AValue);
}

// Returns nullptr when the property is absent. The record stays owned by the list but can be
// changed through the pointer, which is how UpdateFloat and UpdateInt work.
PKdCSSPropValue TKdCSSProperties::Find(TKdCSSProp AId) const {
  for (const auto &v : *this)
    if (v->PropId == AId) return v.get();
  return nullptr;
}

TKdCSSValue TKdCSSProperties::GetValue(TKdCSSProp AId) const {
  PKdCSSPropValue v = Find(AId);
  return v ? v->ValUnit : kdcvNONE;
}

// Answers for the height, width and margin properties alone; another id, or an absent property,
// gives a default-constructed size.
TKdCSSPropSize TKdCSSProperties::GetSize(TKdCSSProp AId) const {
  TKdCSSPropSize size;
  switch (AId) {
    case kdcpHEIGHT:
    case kdcpWIDTH:
    case kdcpMARGIN_TOP:
    case kdcpMARGIN_LEFT:
    case kdcpMARGIN_BOTTOM:
    case kdcpMARGIN_RIGHT:
      break;
    default:
      return size;
  }
  PKdCSSPropValue v = Find(AId);
  if (!v) return size;
  // Percent is recorded in ValUnit while length units are in SubUnit, so the two fields are merged
  // into one unit here.
  size.Unit_ = v->ValUnit == kdcvPERCENT ? css::kdcuPercent : v->SubUnit;
  bool numeric = v->ValUnit == kdcvLENGTH || v->ValUnit == kdcvFLOAT || v->ValUnit == kdcvDEFAULTVAL ||
                 v->ValUnit == kdcvPERCENT || v->ValUnit == kdcvINTEGER;
  // The value member is read only when the record holds a number of that kind.
  if (numeric && v->ValType == acvtFloat)
    size.Value = v->ValFloat;
  else if (numeric && v->ValType == acvtInteger)
    size.Value = v->ValInt;
  return size;
}

int32_t TKdCSSProperties::GetZIndex() const {
  PKdCSSPropValue v = Find(kdcpZ_INDEX);
  if (!v) return 0;
  // A percentage is not accepted as a z-index and gives 0. A plain "5" was stored as a float under
  // kdcvDEFAULTVAL, so it takes the rounding path below.
  bool numeric =
      v->ValUnit == kdcvLENGTH || v->ValUnit == kdcvFLOAT || v->ValUnit == kdcvDEFAULTVAL || v->ValUnit == kdcvINTEGER;
  if (numeric && v->ValType == acvtFloat) return RoundToInt32(v->ValFloat);
  if (numeric && v->ValType == acvtInteger) return v->ValInt;
  return 0;
}

double TKdCSSProperties::GetMsoRotation() const {
  PKdCSSPropValue v = Find(kdcpROTATION);
  if (!v) return 0;
  bool numeric =
      v->ValUnit == kdcvLENGTH || v->ValUnit == kdcvFLOAT || v->ValUnit == kdcvDEFAULTVAL || v->ValUnit == kdcvINTEGER;
  // Rounded to a whole number but, unlike the z-index, not limited to 32 bits. A length unit on
  // the value is ignored.
  if (numeric && v->ValType == acvtFloat) return std::nearbyint(v->ValFloat);
  if (numeric && v->ValType == acvtInteger) return v->ValInt;
  return 0;
}

double TKdCSSProperties::GetPercent(TKdCSSProp AId) const {
  PKdCSSPropValue v = Find(AId);
  if (!v) return 0;
  // The stored number counts thousandths: 50000 gives 50. A float is rounded first, so 1234.6
  // becomes 1235 and gives 1.235. A colour is also an integer record and is excluded below,
  // because its value is no quantity.
  if (v->ValType == acvtFloat) return std::nearbyint(v->ValFloat) / 1000;
  if (v->ValType == acvtInteger && v->ValUnit != kdcvCOLOR) return v->ValInt / 1000.0;
  return 0;
}

// A record that is already a float keeps its units: writing 5 into "10pt" makes it 5pt.
void TKdCSSProperties::UpdateFloat(TKdCSSProp AId, double AValue) {
  PKdCSSPropValue v = Find(AId);
  if (!v) {
    AddFloat(kdcpNONE, AId, AValue, kdcvFLOAT, css::kdcuNone);
    return;
  }
  // The record becomes a number even when it held something else.
  if (v->ValType != acvtFloat) {
    v->ValType = acvtFloat;
    v->ValStr.clear();
    // A keyword or colour left in ValUnit would make the readers reject or misread the new number,
    // so it becomes kdcvFLOAT. Length and percent are numeric already and stay.
    if (v->ValUnit != kdcvLENGTH && v->ValUnit != kdcvPERCENT) v->ValUnit = kdcvFLOAT;
  }
  v->ValFloat = AValue;
}

// A record that is already an integer keeps its ValUnit, so a colour stays a colour with a new
// value.
void TKdCSSProperties::UpdateInt(TKdCSSProp AId, int32_t AValue) {
  PKdCSSPropValue v = Find(AId);
  if (!v) {
    AddInteger(kdcpNONE, AId, AValue, kdcvINTEGER);
    return;
  }
  if (v->ValType != acvtInteger) {
    v->ValType = acvtInteger;
    v->ValStr.clear();
    v->ValUnit = kdcvINTEGER;
    // Without this, an integer written over "10pt" would still be reported in points by GetSize.
    v->SubUnit = css::kdcuNone;
  }
  v->ValInt = AValue;
}

void TKdCSSProperties::DEBUG_Dump(int &AIndent, TStringList &ALines) const {
  for (const auto &v : *this) {
    String line = MakeIndent(AIndent) + u"Id: " + String(CSSGetPropName(v->PropId)) + u"  Unit: " +
                  IntText(v->ValUnit) + u"  SubUnit: " + IntText(v->SubUnit) + u"  ";
    switch (v->ValType) {
      case acvtInteger:
        line += u"Int  : " + IntText(v->ValInt);
        break;
      case acvtFloat:
        line += u"Float: " + FloatText(v->ValFloat);
        break;
      case acvtBoolean:
        line += String(u"Bool : ") + (v->ValBool ? u"True" : u"False");
        break;
      case acvtString:
      case acvtStrings:
        line += u"Str  : " + v->ValStr;
        break;
    }
    ALines.Add(line);
  }
}

// --- TKdCSSCombinator ---

TKdCSSCombinator::TKdCSSCombinator(Char ACombChar) {
  switch (ACombChar) {
    case u'+':
      FType = acctAdjSibling;
      break;
    case u'>':
      FType = acctChild;
      break;
    case u'~':
      FType = acctSibling;
      break;
    default:
      // A blank, like any character that is not one of the three signs, means descendant.
      FType = acctDescendant;
      break;
  }
}

// The chain runs outward from the subject: a parent stands one step further left in the selector
// text. An existing parent is replaced and freed.
TKdCSSCombinator *TKdCSSCombinator::AddParent(Char ACombChar) {
  FParent = std::make_unique<TKdCSSCombinator>(ACombChar);
  return FParent.get();
}

String TKdCSSCombinator::GetTagName() const {
  // The tag is used as an index, so a value outside the name table gives an empty string.
  return FTag < KDNHTagCount ? String(KDNHTagNames[FTag]) : String();
}

// --- TKdCSSSelector ---

TKdCSSSelector::TKdCSSSelector(StringView AName)
    : FProps(nullptr), FOwnsProps(true), FName(AName), FOwnedProps(std::make_unique<TKdCSSProperties>()) {
  // Assigned in the body, when FOwnedProps is certain to exist; members are initialised in
  // declaration order, not in the order of the list above.
  FProps = FOwnedProps.get();
}

// Borrows AProps without owning it, so the selector that owns the list must live at least as long
// as this one is used.
TKdCSSSelector::TKdCSSSelector(StringView AName, TKdCSSProperties *AProps)
    : FProps(AProps), FOwnsProps(false), FName(AName) {}

// Each assignment detaches the following node before the old one is deleted, so a node dies with
// an empty link and its own destructor has nothing left to walk.
TKdCSSSelector::~TKdCSSSelector() {
  // Free a long chain of same-key selectors without deep recursion.
  std::unique_ptr<TKdCSSSelector> next = std::move(FLinked);
  while (next) next = std::move(next->FLinked);
}

TKdCSSCombinator *TKdCSSSelector::AddCombinator(Char ACombChar) {
  FCombinator = std::make_unique<TKdCSSCombinator>(ACombChar);
  return FCombinator.get();
}

TKdCSSSelector *TKdCSSSelector::AddLinked(TKdCSSSelector *APropsOwner) {
  // The end of the chain is kept, so that a sheet repeating one rule loads in linear time.
  TKdCSSSelector *last = FChainLast ? FChainLast : this;
  while (last->FLinked) last = last->FLinked.get();
  // The new selector either borrows the list of APropsOwner or gets an empty one of its own. What
  // is passed on is the list pointer, so sharing from a borrower still leads to the original list.
  last->FLinked = APropsOwner ? std::make_unique<TKdCSSSelector>(FName, APropsOwner->FProps)
                              : std::make_unique<TKdCSSSelector>(FName);
  FChainLast = last->FLinked.get();
  return FChainLast;
}

// Counts how many of the expected properties follow in this order from AIndex as parts of the
// shorthand APropId. If the first two match and the third differs or the list ends, the result is
// 2; an index out of range gives 0.
int TKdCSSSelector::NextPropsAre(TKdCSSProp APropId, int AIndex, std::initializer_list<TKdCSSProp> AProps) const {
  int n = 0;
  for (TKdCSSProp p : AProps) {
    int i = AIndex + n;
    if (i < 0 || i >= FProps->Count()) break;
    const TKdCSSPropValue *v = FProps->Items(i);
    if (v->MultiId != APropId || v->PropId != p) break;
    ++n;
  }
  return n;
}

namespace {

// DoRule stores plain ids and classes without their sign, so it is put back here. For combined
// steps FName is the whole text, such as "div.note", and needs nothing added.
String StepText(const TKdCSSCombinator &AStep) {
  switch (AStep.FSelType) {
    case acstId:
      return u"#" + AStep.FName;
    case acstClass:
      return u"." + AStep.FName;
    case acstElement:
      return AStep.GetTagName();
    default:
      return AStep.FName;
  }
}

Char CombinatorChar(TKdCSSCombinatorType AType) {
  switch (AType) {
    case acctChild:
      return u'>';
    case acctAdjSibling:
      return u'+';
    case acctSibling:
      return u'~';
    default:
      return u' ';
  }
}

}  // namespace

void TKdCSSSelector::DEBUG_Dump(int &AIndent, TStringList &ALines) const {
  for (const TKdCSSSelector *sel = this; sel; sel = sel->FLinked.get()) {
    // The ancestor steps, outermost first.
    std::vector<const TKdCSSCombinator *> steps;
    for (const TKdCSSCombinator *c = sel->FCombinator.get(); c; c = c->FParent.get()) steps.push_back(c);
    String text;
    // The chain starts at the step nearest the subject, so it is walked backwards to restore the
    // written order: ".a .b > p" prints as ".a .b>p".
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
      text += StepText(**it);
      text += CombinatorChar((*it)->FType);
    }
    text += sel->FName;
    ALines.Add(MakeIndent(AIndent) + u"Name: " + text);
    ++AIndent;
    sel->FProps->DEBUG_Dump(AIndent, ALines);
    --AIndent;
  }
}

// --- TKdCSSSelectors, TKdCSS, TKdCSSSelectorList ---

TKdCSSSelectors::TKdCSSSelectors() = default;

TKdCSSSelectors::~TKdCSSSelectors() = default;

TKdCSSSelector *TKdCSSSelectors::Add(StringView AName, TKdCSSSelector *APropsOwner) {
  String key(AName);
  auto found = FByName.find(key);
  // A repeated name is linked behind the first selector and gets no new entry in FOrder; it is
  // reached through FLinked instead.
  if (found != FByName.end()) return found->second->AddLinked(APropsOwner);
  auto sel = APropsOwner ? std::make_unique<TKdCSSSelector>(AName, APropsOwner->FProps)
                         : std::make_unique<TKdCSSSelector>(AName);
  TKdCSSSelector *result = sel.get();
  // The map owns the selector, while FOrder holds bare pointers that keep the order of first
  // appearance for the dump. The key is stored as given and GetItems searches in lower case, so
  // names must arrive lowered, as DoRule passes them.
  FByName.emplace(std::move(key), std::move(sel));
  FOrder.push_back(result);
  return result;
}

TKdCSSSelector *TKdCSSSelectors::GetItems(StringView AName) {
  auto found = FByName.find(LowerCase(AName));
  // Returns the head of the chain for that name; further rules with the same name follow through
  // FLinked. An unknown name gives nullptr.
  return found == FByName.end() ? nullptr : found->second.get();
}

void TKdCSSSelectors::DEBUG_Dump(int &AIndent, TStringList &ALines) {
  for (TKdCSSSelector *sel : FOrder) sel->DEBUG_Dump(AIndent, ALines);
}

TKdCSS::TKdCSS() : FSelectors(std::make_unique<TKdCSSSelectors>()) {}

TKdCSS::~TKdCSS() = default;

TKdCSSSelector *TKdCSS::GetSelector(StringView AId) const {
  return FSelectors->GetItems(AId);
}

TKdCSSSelector *TKdCSS::AddSelector(StringView AName, TKdCSSSelector *APropsOwner) {
  return FSelectors->Add(AName, APropsOwner);
}

TKdCSSSelector *TKdCSS::AddElementSelector(StringView AName, TKdCSSSelector *APropsOwner) {
  return FSelectors->Add(AName, APropsOwner);
}

void TKdCSS::DEBUG_Dump(int &AIndent, TStringList &ALines) const {
  ALines.Add(MakeIndent(AIndent) + u"CSS");
  ++AIndent;
  ALines.Add(MakeIndent(AIndent) + u"Selectors");
  FSelectors->DEBUG_Dump(AIndent, ALines);
  --AIndent;
  ALines.Add(String());
}

TKdCSSSelector *TKdCSSSelectorList::Items(int AIndex) const {
  // A bad index raises a list error, so callers never receive a null pointer for it.
  if (AIndex < 0 || AIndex >= Count()) RaiseListIndexError(AIndex);
  return FItems[static_cast<size_t>(AIndex)];
}

// --- TKdCSSParser ---

TKdCSSParser::TKdCSSParser(TKdCSS *ACSS) : FCSS(ACSS) {}

TKdCSSParser::~TKdCSSParser() = default;

// The flag is set even without a list to hold the message, and parsing goes on. Parse clears the
// flag at its start, but ParseInline does not.
void TKdCSSParser::AddError(const String &AMsg) {
  FError = true;
  if (FErrorList) FErrorList->Add(AMsg);
}

// "nth-child(2n+1)" gives the type for "nth-child" and the argument "2n+1". A missing ')' leaves
// the argument empty. For an unknown name the result is acptNone and AArgument is not touched.
TKdCSSPseudoType TKdCSSParser::GetPseudoType(StringView AText, String &AArgument) const {
  String text = LowerCase(AText);
  size_t open = text.find(u'(');
  String name = (open != String::npos && open >= 1) ? text.substr(0, open) : text;
  for (int i = 1; i < KdCSSPseudoTypeCount; ++i) {
    if (name != KdCSSPseudoTypeNames[i]) continue;
    AArgument.clear();
    if (open != String::npos && open >= 1) {
      size_t close = text.find(u')', open + 1);
      if (close != String::npos) AArgument = text.substr(open + 1, close - open - 1);
    }
    return static_cast<TKdCSSPseudoType>(i);
  }
  return acptNone;
}

void TKdCSSParser::Parse(StringView AText) {
  InitCSS(true);
  FCurrSel = nullptr;
  FError = false;
  // Comments out: each "/*" up to the next "*/"; an unterminated one runs to the end of the text.
  StringView text = TrimView(AText);
  String clean;
  clean.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    size_t open = text.find(u"/*", pos);
    if (open == StringView::npos) {
      clean.append(text.substr(pos));
      break;
    }
    clean.append(text.substr(pos, open - pos));
    size_t close = text.find(u"*/", open + 2);
    if (close == StringView::npos) break;
    pos = close + 2;
  }
  // Each rule runs through its "}"; braces do not nest, and text after the last "}" is ignored.
  StringView rest = clean;
  for (size_t end = rest.find(u'}'); end != StringView::npos; end = rest.find(u'}')) {
    DoRule(rest.substr(0, end + 1));
    rest = rest.substr(end + 1);
  }
}

void TKdCSSParser::DoRule(StringView ARule) {
  size_t brace = ARule.find(u'{');
  // ARule ends with its "}", as Parse cuts it. Without a "{" the head is everything before that
  // brace and the declarations are empty.
  StringView head = brace == StringView::npos ? ARule.substr(0, ARule.size() - 1) : ARule.substr(0, brace);
  StringView params;
  if (brace != StringView::npos) {
    size_t close = ARule.find(u'}', brace + 1);
    params = TrimView(ARule.substr(brace + 1, close == StringView::npos ? StringView::npos : close - brace - 1));
  }
  // The whole group is lowered at once, so class and id names lose their case as well, and the
  // keys fit the lower-case lookup in GetItems.
  String group = LowerCase(TrimView(head));
  FCurrSel = nullptr;
  bool paramsDone = false;
  size_t start = 0;
  while (start <= group.size()) {
    size_t comma = group.find(u',', start);
    StringView piece = TrimView(StringView(group).substr(start, comma == String::npos ? String::npos : comma - start));
    // One past the end marks the last piece as done. A trailing comma still gives one more round
    // with an empty piece, which is skipped.
    start = comma == String::npos ? group.size() + 1 : comma + 1;
    if (piece.empty() || !FCSS) continue;

    std::vector<TKdCSSStep> steps;
    String subject;
    if (!SplitSteps(piece, steps, subject)) continue;

    String key = subject;
    TKdCSSPseudoType pseudo = acptNone;
    String argument;
    // The last colon starts the pseudo part: "a:hover" gives the key "a". With a single colon at
    // the very start, as in ":root", the whole text stays the key and no pseudo type is set.
    size_t colon = subject.rfind(u':');
    size_t bracket = subject.rfind(u'[');
    if (colon != String::npos && colon >= 1) {
      pseudo = GetPseudoType(StringView(subject).substr(colon + 1), argument);
      // An unknown pseudo name drops this piece alone; the other selectors of the group are still
      // added.
      if (pseudo == acptNone) continue;
      // A pseudo-element is written with two colons ("p::first-letter"), the older way with one.
      const size_t keyEnd = subject[colon - 1] == u':' ? colon - 1 : colon;
      // "::before" has nothing in front of its colons and so no key to file it under.
      if (keyEnd == 0) continue;
      key = subject.substr(0, keyEnd);
    } else if (bracket != String::npos && bracket >= 1 && subject.find(u']', bracket) != String::npos) {
      continue;  // attribute selectors are not supported
    }

    // Passing the previous selector makes the pieces of "h1, h2" share one property list. For the
    // first piece FCurrSel is null, because it was reset above, so that one creates its own list.
    FCurrSel = FCSS->AddSelector(key, FCurrSel);
    FCurrSel->FPseudo = pseudo;
    FCurrSel->FArgument = argument;
    // The declarations are parsed once, into the shared list. Parsing them for each piece would
    // add every property again.
    if (!paramsDone) {
      paramsDone = true;
      DoParams(params);
    }

    TKdCSSCombinator *comb = nullptr;
    // Walked from right to left, so the nearest ancestor becomes the combinator and the outer ones
    // its parents. For "ul li > a" the subject "a" gets "li" as child, whose parent is "ul" as
    // descendant.
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
      comb = comb ? comb->AddParent(it->Comb) : FCurrSel->AddCombinator(it->Comb);
      StringView step = it->Text;
      TKdCSSStepShape shape = AnalyseStep(step);
      comb->FSelType = shape.Type;
      if (shape.Type == acstId || shape.Type == acstClass) {
        comb->FName = String(step.substr(1));
        continue;
      }
      StringView element = shape.SignPos == StringView::npos ? step : step.substr(0, shape.SignPos);
      int tag = G_KDNHHTMLTags().IndexOf(element);
      if (tag < 0) {
        // The step stays in the chain without a tag, so the selector keeps its full number of
        // ancestors.
        AddError(u"Unknown Element: " + String(element));
        continue;
      }
      comb->FTag = static_cast<TKDNHTagId>(tag);
      if (shape.Type != acstElement) comb->FName = String(step);
    }
  }
  FCurrSel = nullptr;
}

// Works on FCurrSel, for a rule and for inline text alike. Parts without a colon, a name or a
// value are skipped without a message.
void TKdCSSParser::DoParams(StringView AParams) {
  static constexpr StringView important = u"!important";
  size_t start = 0;
  while (start <= AParams.size()) {
    size_t semi = AParams.find(u';', start);
    StringView part = TrimView(AParams.substr(start, semi == StringView::npos ? StringView::npos : semi - start));
    start = semi == StringView::npos ? AParams.size() + 1 : semi + 1;
    // The mark is cut off and not recorded, so the declaration is stored like an ordinary one.
    // Blanks left in front of it go when the value is trimmed.
    if (part.size() >= important.size() && LowerCase(part.substr(part.size() - important.size())) == important)
      part = part.substr(0, part.size() - important.size());
    if (part.empty()) continue;
    // The first colon separates the name, so later ones, as in "url(a:b)", stay in the value.
    size_t colon = part.find(u':');
    if (colon == StringView::npos) continue;
    StringView name = TrimView(part.substr(0, colon));
    StringView value = TrimView(part.substr(colon + 1));
    // Requiring a letter or digit first leaves out names such as "-moz-x" and "--x".
    if (name.empty() || value.empty() || !IsAsciiAlnum(name[0])) continue;
    TKdCSSProp prop = G_CSSPropNames()->Find(name);
    if (prop == kdcpUNDEFINED && LowerCase(name) == u"break-before") {
      // The newer name of page-break-before, whose "always" it calls "page" (or names the side);
      // breaks to a column are no page breaks.
      const String v = LowerCase(value);
      if (v == u"page" || v == u"recto" || v == u"verso")
        value = u"always";
      else if (v == u"avoid-page")
        value = u"avoid";
      else if (v != u"auto" && v != u"avoid" && v != u"left" && v != u"right")
        continue;
      prop = kdcpPAGE_BREAK_BEFORE;
    }
    // An unknown property is passed over silently, whereas DoValues reports an unknown value as an
    // error.
    if (prop == kdcpUNDEFINED) continue;
    DoValues(prop, value);
  }
}

void TKdCSSParser::DoValues(TKdCSSProp AProp, StringView AValue) {
  const TKdCSSPropNames &names = *G_CSSPropNames();
  TKdCSSProperties &props = *FCurrSel->FProps;
  TKdCSSPropType type = names.ValType(AProp);
  FCurrSel->FPropType = type;
  switch (type) {
    case kdcptSIMPLE: {
      // The value of a simple property is classified as a whole, not word by word.
      TKdCSSClassified v = Classify(AValue);
      if (v.Valid && names.WantThis(AProp, v.Class)) {
        AddClassified(props, kdcpNONE, AProp, v);
      } else if (TKdCSSValue weight = AProp == kdcpFONT_WEIGHT ? NumericWeight(v) : kdcvVARSTART;
                 weight != kdcvVARSTART) {
        // A numeric weight is stored as its keyword, so "700" reads back exactly like "bold".
        props.AddInteger(kdcpNONE, AProp, 0, weight);
      } else {
        AddError(FormatMessage2(u"Unknown value %s for property %s", AValue, CSSGetPropName(AProp)));
      }
      return;
    }
    case kdcptMULTI: {
      // A header record whose MultiId and PropId are equal opens the shorthand. Its parts follow
      // with the same MultiId, which is what NextPropsAre compares.
      props.AddInteger(AProp, AProp, 0, kdcvDEFAULTVAL);
      int count = names.ValCount(AProp);
      std::vector<bool> taken(static_cast<size_t>(count), false);
      StringView rest = AValue;
      while (!rest.empty()) {
        StringView word = NextWord(rest);
        TKdCSSClassified v = Classify(word);
        bool placed = false;
        for (int i = 0; i < count && v.Valid; ++i) {
          TKdCSSProp sub = names.MultiValType(AProp, i);
          // A word goes to the first sub-property that accepts its class and is still free. Two
          // words of the same class therefore fill two different sub-properties, and a word with
          // no place left is reported.
          if (taken[static_cast<size_t>(i)] || !names.WantThis(sub, v.Class)) continue;
          taken[static_cast<size_t>(i)] = true;
          AddClassified(props, AProp, sub, v);
          placed = true;
          break;
        }
        if (!placed) AddError(FormatMessage2(u"Multi prop %s has missmatch value %s", CSSGetPropName(AProp), word));
      }
      return;
    }
    case kdcptCOMPLEX:
      if (AProp == kdcpBACKGROUND) {
        // Only the first word counts: it is the background colour.
        size_t blank = AValue.find(u' ');
        AddClassified(props, kdcpNONE, kdcpBACKGROUND_COLOR, Classify(AValue.substr(0, blank)));
        props.AddString(kdcpNONE, kdcpBACKGROUND, u"");
      } else if (AProp == kdcpTEXT_DECORATION) {
        StringView rest = AValue;
        while (!rest.empty()) {
          StringView word = NextWord(rest);
          TKdCSSClassified v = Classify(word);
          bool placed = false;
          // There is no record here of what is taken, so several words may be stored under the
          // same sub-property.
          for (TKdCSSProp sub : {kdcpTEXT_DECORATION, kdcpTEXT_DECORATION_STYLE, kdcpTEXT_DECORATION_COLOR})
            if (v.Valid && names.WantThis(sub, v.Class)) {
              AddClassified(props, kdcpNONE, sub, v);
              placed = true;
              break;
            }
          if (!placed) AddError(FormatMessage2(u"Unknown value %s for property %s", word, CSSGetPropName(AProp)));
        }
      } else if (AProp == kdcpFONT) {
        props.AddInteger(kdcpFONT, kdcpFONT, 0, kdcvDEFAULTVAL);
        StringView rest = AValue;
        while (!rest.empty()) {
          StringView word = NextWord(rest);
          TKdCSSClassified v = Classify(word);
          // Words are recognised by class, not by position, so size, weight and style may come in
          // any order.
          if (v.Class == kdcvBOLD || v.Class == kdcvBOLDER) {
            props.AddInteger(kdcpFONT, kdcpFONT_WEIGHT, 0, v.Class);
          } else if (v.Class == kdcvITALIC) {
            props.AddInteger(kdcpFONT, kdcpFONT_STYLE, 0, kdcvITALIC);
          } else if (v.Class == kdcvFLOAT && NumericWeight(v) == kdcvBOLD) {
            props.AddInteger(kdcpFONT, kdcpFONT_WEIGHT, 0, kdcvBOLD);
          } else if (v.Class == kdcvLENGTH) {
            // A size without a line height is a size too.
            props.AddFloat(kdcpFONT, kdcpFONT_SIZE, v.Number, kdcvLENGTH, v.Unit);
          } else if (v.Class == kdcvSTRINGLIST) {
            // NextWord stops at the blank after a comma, so "Arial, Helvetica" arrives as "Arial,"
            // with "Helvetica" still in the rest. Joining them stores "Arial,Helvetica" as the
            // family list.
            props.AddStrings(kdcpFONT, kdcpFONT_FAMILY, v.Text + String(rest));
          } else if (v.Class == kdcvSTRING && v.Valid) {
            size_t slash = v.Text.find(u'/');
            if (slash == String::npos || slash < 1) {
              props.AddString(kdcpFONT, kdcpFONT_FAMILY, v.Text);
            } else {
              // For "12pt/1.5" the part before the slash is classified again and stored as the
              // size of 12pt; the line height is dropped. Text without a slash, or with one at the
              // start, was taken as a family name above.
              TKdCSSClassified size = Classify(StringView(v.Text).substr(0, slash));
              if (size.Class == kdcvLENGTH) props.AddFloat(kdcpFONT, kdcpFONT_SIZE, size.Number, kdcvLENGTH, size.Unit);
            }
          }
        }
      }
      return;
    default:
      return;
  }
}

// Needs no style sheet, since DoParams writes only to FCurrSel. A previous inline result that was
// not taken is freed here.
void TKdCSSParser::ParseInline(StringView AValue) {
  FInline = std::make_unique<TKdCSSSelector>(u"inline");
  FCurrSel = FInline.get();
  DoParams(AValue);
}

std::unique_ptr<TKdCSSSelector> TKdCSSParser::TakeInline() {
  // FCurrSel is cleared before ownership leaves, or the parser would keep a pointer to an object
  // the caller may delete. A second call returns null.
  if (FCurrSel == FInline.get()) FCurrSel = nullptr;
  return std::move(FInline);
}

void TKdCSSParser::LoadFromStream(TStream &AStream) {
  // Reads from the current position, not from the start, and treats a negative remainder as empty.
  Int64 size = AStream.Size() - AStream.Position();
  std::string bytes(static_cast<size_t>(size > 0 ? size : 0), '\0');
  // Shrinks the buffer to the bytes actually read, so a short read leaves no zero bytes at the end
  // of the text.
  if (!bytes.empty()) bytes.resize(static_cast<size_t>(AStream.Read(bytes.data(), static_cast<Int64>(bytes.size()))));
  Parse(AnsiToString(bytes));
}

void TKdCSSParser::LoadFromFile(const String &AFileName) {
  TFileStream stream(AFileName, fmOpenRead | fmShareDenyNone);
  LoadFromStream(stream);
}

std::unique_ptr<TKdCSSSelector> KdCSSParseInline(StringView AValue) {
  InitCSS(true);
  // The parser lives only for this call, and no error list is attached to it, so messages are lost
  // while the selector itself passes to the caller.
  TKdCSSParser parser(nullptr);
  parser.ParseInline(AValue);
  return parser.TakeInline();
}

// An inch is 72 points, so 2.54cm and 25.4mm both give 72. An ex is taken as 2 points and a pica
// as 12. The remaining units, among them em, px and percent, come back unchanged, as they need a
// font size or resolution that is not known here.
double CSSPropSizeToPt(const TKdCSSPropSize &ASize) {
  switch (ASize.Unit_) {
    case css::kdcuIN:
      return ASize.Value * 72;
    case css::kdcuCM:
      return ASize.Value / 2.54 * 72;
    case css::kdcuMM:
      return ASize.Value / 25.4 * 72;
    case css::kdcuEX:
      return ASize.Value * 2;
    case css::kdcuPica:
      return ASize.Value * 12;
    default:
      return ASize.Value;
  }
}

double CSSGetPtSizeByUnit(double AValue, TKdCSSUnit AUnit, double AFontSize, int32_t APPI) {
  if (AUnit == css::kdcuEM) return AValue * AFontSize;
  // 16px at 96 pixels per inch is 16 / 96 * 72 = 12 points. A resolution of zero or less leaves
  // the number as it is, which avoids dividing by zero.
  if (AUnit == css::kdcuPX) return APPI > 0 ? AValue / APPI * 72 : AValue;
  return CSSPropSizeToPt({AUnit, AValue});
}

double CSSGetPixSizeByUnit(double AValue, TKdCSSUnit AUnit, double AFontSize, int32_t APPI) {
  // Goes through points for every unit: 12pt at 96 pixels per inch gives 16. With a resolution of
  // zero the result is 0.
  return CSSGetPtSizeByUnit(AValue, AUnit, AFontSize, APPI) * APPI / 72;
}

}  // namespace kdn

/*
 * Gathers stateless helpers for text, numbers, units, colours and file types that work only on
 * what the caller passes in, apart from the shorter TryCurrencyStrToFloat, which reads
 * FormatSettings. Character searches give 1-based positions and -1 for nothing found; the SplitAt
 * functions hand such a position to one shared routine that cuts the head off the caller's string,
 * so a loop can eat a text piece by piece. Tag extraction works the same way, finding a tag,
 * taking it out and then looking for its closing form. Conversions to narrower integers mostly
 * check the range or mask the value first, and malformed text usually gives a default, not an
 * exception.
 */
#include "foundation/KDNUtils.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

// Below every real position, which starts at 1, so callers may test either for > 0 or for < 1.
constexpr int kNotFound = -1;

// AFrom is a 0-based offset while the result is 1-based and counted from the start of AText: a
// comma at index 1 of "a,b" gives 2.
int FindFrom(StringView AText, Char AChar, size_t AFrom) {
  size_t p = AText.find(AChar, AFrom);
  return p == StringView::npos ? kNotFound : static_cast<int>(p) + 1;
}

// Maps one UTF-16 unit to one unit, so a text keeps its length. Half of a surrogate pair is no
// character by itself and stays as it is, as does a character whose lower case would not fit in 16
// bits.
Char LowerChar(Char C) {
  if (C < 0x80) return (C >= u'A' && C <= u'Z') ? Char(C + 32) : C;
  if (C >= 0xD800 && C <= 0xDFFF) return C;
  UChar32 l = u_tolower(C);
  return l <= 0xFFFF ? Char(l) : C;
}

Char UpperChar(Char C) {
  if (C < 0x80) return (C >= u'a' && C <= u'z') ? Char(C - 32) : C;
  if (C >= 0xD800 && C <= 0xDFFF) return C;
  UChar32 u = u_toupper(C);
  return u <= 0xFFFF ? Char(u) : C;
}

// Comparing unit by unit is enough because LowerChar never changes the length; texts of different
// sizes are therefore unequal at once.
bool EqualIC(StringView A, StringView B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (LowerChar(A[i]) != LowerChar(B[i])) return false;
  return true;
}

// Decimal integer with optional leading blanks and sign; false when anything else is in the text.
bool TryParseInt(StringView AText, int &AValue) {
  size_t i = 0;
  while (i < AText.size() && AText[i] == u' ') ++i;
  bool neg = false;
  // The sign is stepped over whether it is plus or minus. A text that ends here, such as "-" or
  // blanks alone, has no digits and fails below.
  if (i < AText.size() && (AText[i] == u'-' || AText[i] == u'+')) neg = AText[i++] == u'-';
  if (i >= AText.size()) return false;
  int64_t v = 0;
  for (; i < AText.size(); ++i) {
    Char c = AText[i];
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + (c - u'0');
    // Lets through 2147483648, one more than the largest int, because "-2147483648" needs that
    // magnitude before the sign is applied. Stopping here also keeps v far from overflowing 64
    // bits, however many digits follow.
    if (v > int64_t(std::numeric_limits<int32_t>::max()) + 1) return false;
  }
  if (neg) v = -v;
  if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min()) return false;
  // Reached only on success: after a failure AValue still holds what the caller put there.
  AValue = static_cast<int>(v);
  return true;
}

// Rounds halves to even, as the platform's Round does.
double RoundEven(double v) {
  // nearbyint follows the current rounding mode, which is half to even unless the program changes
  // it: 2.5 gives 2 and 3.5 gives 4.
  return std::nearbyint(v);
}

}  // namespace

// ---- Characters and strings ----

int CPos(Char AChar, StringView AText) {
  return FindFrom(AText, AChar, 0);
}

int CPos(char AChar, StringView AText) {
  // The step through unsigned char stops sign extension: where char is signed, byte 0xE9 would
  // otherwise become 0xFFE9 and match nothing intended.
  return FindFrom(AText, static_cast<Char>(static_cast<unsigned char>(AChar)), 0);
}

// The result counts from the start of AText, not from AStart: looking for a comma from 3 in
// "a,b,c" gives 4. A start below 1 is taken as 1, and one past the end finds nothing.
int CPos(int AStart, Char AChar, StringView AText) {
  if (AStart < 1) AStart = 1;
  if (static_cast<size_t>(AStart) > AText.size()) return kNotFound;
  return FindFrom(AText, AChar, static_cast<size_t>(AStart - 1));
}

// Finds the earliest character of AText that is in AChars, whatever the order of AChars, and
// reports which one it was; AFound is 0 when there is none.
int CPos(StringView AChars, StringView AText, Char &AFound) {
  size_t p = AText.find_first_of(AChars);
  if (p == StringView::npos) {
    AFound = 0;
    return kNotFound;
  }
  AFound = AText[p];
  return static_cast<int>(p) + 1;
}

// One flag serves both quote marks, so either kind ends what the other opened. In "'a,b',c" the
// comma at 3 is passed over and the result is 6.
int CPosExclQuoted(Char AChar, StringView AText) {
  bool quoted = false;
  for (size_t i = 0; i < AText.size(); ++i) {
    Char c = AText[i];
    if (c == u'"' || c == u'\'') {
      quoted = !quoted;
      // When the mark sought is itself a quote, the test below sees the flag already flipped, so
      // the opening one is skipped and the closing one is found.
      if (c != AChar) continue;
    }
    if (!quoted && c == AChar) return static_cast<int>(i) + 1;
  }
  return kNotFound;
}

int RCPos(Char AChar, StringView AText) {
  size_t p = AText.rfind(AChar);
  return p == StringView::npos ? kNotFound : static_cast<int>(p) + 1;
}

bool LeftText(StringView APrefix, StringView AText) {
  // substr cuts at the end of the text, so a text shorter than the prefix compares unequal without
  // a length check. An empty prefix fits any text.
  return AText.substr(0, APrefix.size()) == APrefix;
}

bool LeftTextIC(StringView APrefix, StringView AText) {
  return AText.size() >= APrefix.size() && EqualIC(APrefix, AText.substr(0, APrefix.size()));
}

void ReplaceChar(String &AText, Char AFrom, Char ATo) {
  std::replace(AText.begin(), AText.end(), AFrom, ATo);
}

namespace {

// Returns what stands before the 1-based APos, drops the separator there and leaves the rest in
// AText: "a,b" with 2 returns "a" and leaves "b". A position below 1 means no separator, and the
// whole text is handed over, leaving AText empty.
String SplitAt(String &AText, int APos) {
  if (APos < 1) {
    String r = std::move(AText);
    AText.clear();
    return r;
  }
  String r = AText.substr(0, static_cast<size_t>(APos - 1));
  AText.erase(0, static_cast<size_t>(APos));
  return r;
}

}  // namespace

String SplitAtChar(Char AChar, String &AText) {
  return SplitAt(AText, CPos(AChar, AText));
}

String SplitAtChar(char AChar, String &AText) {
  return SplitAt(AText, CPos(AChar, AText));
}

// AFound tells the caller which separator ended the piece; 0 means that the piece was the last
// one.
String SplitAtChar(StringView AChars, String &AText, Char &AFound) {
  return SplitAt(AText, CPos(AChars, AText, AFound));
}

String SplitAtCharExclQuoted(Char AChar, String &AText) {
  return SplitAt(AText, CPosExclQuoted(AChar, AText));
}

String SplitAtChars(Char AOpen, Char AClose, String &AText) {
  int p1 = CPos(AOpen, AText);
  int p2 = CPos(AClose, AText);
  // Text ahead of the opening mark is discarded along with both marks: "a(b)c" gives p1 = 2 and p2
  // = 4, returns "b" and leaves "c". If either mark is absent, or the first closing one comes
  // before the opening one, the whole text is taken.
  if (p1 > 0 && p1 < p2) {
    String r = AText.substr(static_cast<size_t>(p1), static_cast<size_t>(p2 - p1 - 1));
    AText.erase(0, static_cast<size_t>(p2));
    return r;
  }
  return SplitAt(AText, -1);
}

int CountChars(Char AChar, StringView AText) {
  return static_cast<int>(std::count(AText.begin(), AText.end(), AChar));
}

bool CharIsPunctuation(Char C) {
  // These are control characters to Unicode, so the category test below would miss them. Spaces
  // and separators count as punctuation here too.
  if ((C >= 9 && C <= 13) || C == 0x85) return true;
  switch (u_charType(C)) {
    case U_CONNECTOR_PUNCTUATION:
    case U_DASH_PUNCTUATION:
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return true;
    default:
      return false;
  }
}

namespace {

// A character of the ideographic scripts, or one as wide as theirs (their punctuation and the
// full-width forms).
bool IdeographicLike(char32_t C, int ALineBreak) {
  // The line-break class settles most characters; the East Asian width then catches wide ones of
  // other classes, such as full-width punctuation.
  switch (ALineBreak) {
    case U_LB_IDEOGRAPHIC:
    case U_LB_CONDITIONAL_JAPANESE_STARTER:
    case U_LB_H2:
    case U_LB_H3:
    case U_LB_JL:
    case U_LB_JV:
    case U_LB_JT:
      return true;
    default: {
      const int w = u_getIntPropertyValue(static_cast<UChar32>(C), UCHAR_EAST_ASIAN_WIDTH);
      return w == U_EA_WIDE || w == U_EA_FULLWIDTH;
    }
  }
}

}  // namespace

// True only where ideographic or wide text allows a line break without a blank. Two ideographs may
// be parted, an ideograph and a following full stop may not, and neither may an opening bracket
// and the ideograph after it. For two narrow characters the answer is false, which leaves breaks
// at blanks to the caller.
bool CharsBreakBetween(char32_t ABefore, char32_t AAfter) {
  // Nothing below the Hangul letters is ideographic or wide.
  if (ABefore < 0x1100 && AAfter < 0x1100) return false;
  const int a = u_getIntPropertyValue(static_cast<UChar32>(ABefore), UCHAR_LINE_BREAK);
  const int b = u_getIntPropertyValue(static_cast<UChar32>(AAfter), UCHAR_LINE_BREAK);
  if (!IdeographicLike(ABefore, a) && !IdeographicLike(AAfter, b)) return false;
  switch (b) {  // never at the start of a line
    case U_LB_CLOSE_PUNCTUATION:
    case U_LB_CLOSE_PARENTHESIS:
    case U_LB_EXCLAMATION:
    case U_LB_INFIX_NUMERIC:
    case U_LB_NONSTARTER:
    case U_LB_CONDITIONAL_JAPANESE_STARTER:
    case U_LB_INSEPARABLE:
    case U_LB_POSTFIX_NUMERIC:
    case U_LB_QUOTATION:
    case U_LB_GLUE:
    case U_LB_BREAK_SYMBOLS:
    case U_LB_COMBINING_MARK:
    case U_LB_ZWJ:
    case U_LB_WORD_JOINER:
      return false;
    default:
      break;
  }
  switch (a) {  // never at the end of a line
    case U_LB_OPEN_PUNCTUATION:
    case U_LB_PREFIX_NUMERIC:
    case U_LB_QUOTATION:
    case U_LB_GLUE:
    case U_LB_ZWJ:
    case U_LB_WORD_JOINER:
      return false;
    default:
      return true;
  }
}

TKDNCharType CharacterType(Char C) {
  if (CharIsWhitespace(C)) return actWhitespace;
  // The paragraph mark is white space to Unicode; callers need it as the end of the paragraph.
  if (C == 13) return actEndOfPara;
  if (CharIsPunctuation(C)) return actPunctuation;
  if (C == u'-') return actBreak;  // '-' is punctuation, so this is not reached
  return actAny;
}

int WhitespacePos(StringView AText) {
  for (size_t i = 0; i + 1 < AText.size(); ++i)
    if (CharIsWhitespace(AText[i])) return static_cast<int>(i) + 1;
  return kNotFound;
}

void StripQuotes(String &AText) {
  // Two characters are required, or a lone quote mark would count as both ends. Only one matching
  // pair goes, so quotes further in stay.
  if (AText.size() >= 2 && (AText.front() == u'"' || AText.front() == u'\'') && AText.back() == AText.front())
    AText = AText.substr(1, AText.size() - 2);
}

// Bytes from 0x80 up are left alone, so the multi-byte sequences of a UTF-8 text survive.
std::string AsciiUppercase(std::string_view AText) {
  std::string r(AText);
  for (char &c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}

String ValidateText(StringView AText) {
  String r;
  r.reserve(AText.size());
  for (Char c : AText) {
    switch (c) {
      case 7:
      case 12:
      case 13:
      case 14:
      case 19:
      case 20:
      case 21:
        break;
      // Only the codes listed above are dropped, the carriage return (13) among them; a tab or a
      // line feed passes.
      default:
        r.push_back(c);
    }
  }
  return r;
}

// Returns the 1-based start of the next paragraph break and its length, 2 for a pair in either
// order. "ab\r\ncd" and "ab\n\rcd" both give 3 with ALen 2. ALen is 1 when nothing is found, so
// test the result first.
int ParaBreakPos(int AStart, StringView AText, int &ALen) {
  ALen = 1;
  if (AStart < 1) AStart = 1;
  size_t from = static_cast<size_t>(AStart - 1);
  if (from >= AText.size()) return kNotFound;
  size_t p = AText.find(u'\r', from);
  Char other = u'\n';
  if (p == StringView::npos) {
    p = AText.find(u'\n', from);
    other = u'\r';
    if (p == StringView::npos) return kNotFound;
  }
  if (p + 1 < AText.size() && AText[p + 1] == other) {
    ALen = 2;
  } else if (p > from && AText[p - 1] == other) {
    // A line feed before the carriage return (only possible when searching for the carriage return)
    // belongs to the same break, as long as it lies inside the searched range.
    ALen = 2;
    --p;
  }
  return static_cast<int>(p) + 1;
}

String TitleCase(StringView AText) {
  String r(AText);
  // Only a blank starts a word: "new-york CITY" becomes "New-york City". Looking back at the
  // character already changed does no harm, as a blank has no case.
  for (size_t i = 0; i < r.size(); ++i) r[i] = (i == 0 || r[i - 1] == u' ') ? UpperChar(r[i]) : LowerChar(r[i]);
  return r;
}

void FixupSmartQuotes(String &AText) {
  ReplaceChar(AText, u'\u201D', u'"');
}

String FixupPath(StringView APath) {
  String r(APath);
  ReplaceChar(r, u'/', u'\\');
  return r;
}

String UnixExtractFilename(StringView APath) {
  size_t p = APath.rfind(u'/');
  String r(p == StringView::npos ? APath : APath.substr(p + 1));
  size_t q = r.find(u'?');
  // Cuts a URL's query: "a/pic.png?x=1" gives "pic.png". A name that begins with the question mark
  // is kept whole, so it does not end up empty.
  if (q != String::npos && q > 0) r.erase(q);
  return r;
}

String VerifyPath(StringView APath) {
  String r(APath);
  // An empty path becomes "/", and a path that ends in a slash gets no second one.
  if (r.empty() || r.back() != u'/') r.push_back(u'/');
  return r;
}

String MakeIndent(int ALevel) {
  // The lower bound matters because a negative level turned into size_t would ask for an enormous
  // string.
  return String(static_cast<size_t>(std::max(0, 2 * ALevel)), u' ');
}

namespace {

// Finds the opening and closing markers of the first tag; positions are 1-based.
bool FindTag(StringView AText, StringView AOpen, StringView AClose, int &AP1, int &AP2) {
  if (AOpen.empty() || AClose.empty()) return false;
  // Only the first character of each marker is searched for, and TakeTag likewise takes markers to
  // be one character long. A closing marker ahead of the first opening one makes the search fail.
  AP1 = CPos(AOpen[0], AText);
  AP2 = CPos(AClose[0], AText);
  return AP1 > 0 && AP2 > AP1;
}

// Removes the tag (markers included) from AText and splits its inside at the first blank.
void TakeTag(String &AText, int AP1, int AP2, String &ATagName, String &ATagText) {
  // For "a<b c>d" the positions are 2 and 6: the tag is "b c", AText becomes "ad", the name "b"
  // and the text "c". Without a blank ATagText is not assigned, so callers clear it beforehand.
  String tag = AText.substr(static_cast<size_t>(AP1), static_cast<size_t>(AP2 - AP1 - 1));
  AText.erase(static_cast<size_t>(AP1 - 1), static_cast<size_t>(AP2 - AP1 + 1));
  size_t blank = tag.find(u' ');
  if (blank == String::npos) {
    ATagName = tag;
  } else {
    ATagName = tag.substr(0, blank);
    ATagText = tag.substr(blank + 1);
  }
}

}  // namespace

// Takes the first tag out of AText and leaves the text around it. "x<b>y</b>z" gives the name "b",
// AInner "y" and AIndex 2, and leaves "xyz", or "xz" with ADelete. AIndex, where the tag stood, is
// set only on success.
bool ExtractTaggedText(String &AText, StringView AOpen, StringView AClose, String &ATagName, String &ATagText,
                       String &AInner, int &AIndex, bool ADelete) {
  ATagName.clear();
  ATagText.clear();
  AInner.clear();
  int p1 = 0, p2 = 0;
  if (!FindTag(AText, AOpen, AClose, p1, p2)) return false;
  TakeTag(AText, p1, p2, ATagName, ATagText);
  String closing = u"</" + ATagName + u">";
  // The opening tag is already gone, so its old position is where the inner text starts. The first
  // closing tag of that name ends it, so nested tags of the same name are not paired up. If none
  // follows, AInner stays empty and the call still succeeds.
  size_t q = AText.find(closing, static_cast<size_t>(p1 - 1));
  if (q != String::npos) {
    size_t start = static_cast<size_t>(p1 - 1);
    AInner = AText.substr(start, q - start);
    // The closing tag goes first, because erasing the inner text before it would shift q.
    AText.erase(q, closing.size());
    if (ADelete) AText.erase(start, q - start);
  }
  AIndex = p1;
  return true;
}

// Made for a loop that consumes AText: "x<b>y</b>z" gives ABefore "x", AInner "y" and leaves "z".
// The next call hands over "z" as ABefore with an empty tag name, and the one after that returns
// false.
bool ExtractTaggedText(String &AText, String &ABefore, StringView AOpen, StringView AClose, String &ATagName,
                       String &ATagText, String &AInner) {
  ABefore.clear();
  ATagName.clear();
  ATagText.clear();
  AInner.clear();
  int p1 = 0, p2 = 0;
  if (!FindTag(AText, AOpen, AClose, p1, p2)) {
    if (AText.empty()) return false;
    ABefore = std::move(AText);
    AText.clear();
    return true;
  }
  TakeTag(AText, p1, p2, ATagName, ATagText);
  size_t start = static_cast<size_t>(p1 - 1);
  ABefore = AText.substr(0, start);
  String closing = u"</" + ATagName + u">";
  size_t q = AText.find(closing, start);
  if (q == String::npos) {
    // With no closing tag nothing is left to go on with: AText is emptied, so the caller's loop
    // ends at its next call.
    AText.clear();
    return true;
  }
  AInner = AText.substr(start, q - start);
  AText.erase(0, q + closing.size());
  return true;
}

String KDNCounted(Integer ACount, const char16_t *AOne, const char16_t *AMany) {
  return IntToStr(ACount) + u" " + (ACount == 1 ? AOne : AMany);
}

Integer KDNHash(StringView AText) {
  uint32_t h = 0;
  // A plain sum of the code units, wrapping at 32 bits. Order does not count, so "ab" and "ba"
  // both give 195; equal hashes do not prove equal texts.
  for (Char c : AText) h += c;
  return static_cast<Integer>(h);
}

// Spreads the UTF-8 bytes over a String, one byte per character: "é" becomes the two characters
// 0xC3 and 0xA9. KDNUTF8Decode turns that back and looks only at the low byte of each character.
String KDNUTF8Encode(StringView AText) {
  std::string bytes = StringToUTF8(AText);
  String r;
  r.reserve(bytes.size());
  for (char c : bytes) r.push_back(static_cast<Char>(static_cast<unsigned char>(c)));
  return r;
}

String KDNUTF8Decode(StringView AText) {
  std::string bytes;
  bytes.reserve(AText.size());
  for (Char c : AText) bytes.push_back(static_cast<char>(c & 0xFF));
  return UTF8ToString(bytes);
}

// ---- Numbers ----

int Fork(int AValue, int ALow, int AHigh) {
  if (AValue < ALow) return ALow;
  if (AValue > AHigh) return AHigh;
  return AValue;
}

// NaN fails both comparisons and is returned unchanged, so the caller must deal with it.
double Fork(double AValue, double ALow, double AHigh) {
  if (AValue < ALow) return ALow;
  if (AValue > AHigh) return AHigh;
  return AValue;
}

void Normalize(int &A, int &B) {
  if (B < A) std::swap(A, B);
}

void Swap(int &A, int &B) {
  std::swap(A, B);
}
void Swap(double &A, double &B) {
  std::swap(A, B);
}

int HexStrToInt(StringView AText) {
  // Exactly two hexadecimal digits are accepted; anything else gives 0, which cannot be told from
  // "00".
  if (AText.size() != 2) return 0;
  int v = 0;
  for (Char c : AText) {
    if (c >= 128) return 0;
    bool digit = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
    if (!digit) return 0;
    v = v * 16 + HexCharTable[c];
  }
  return v;
}

int BinStrToInt(StringView AText) {
  if (AText.empty() || AText.size() > 32) return 0;
  uint32_t v = 0;
  // Any character but '1' counts as a zero bit. The shift is done unsigned so that 32 digits fit;
  // with the top one set the result is negative.
  for (Char c : AText) v = (v << 1) | (c == u'1' ? 1u : 0u);
  return static_cast<int>(v);
}

String IntToBinStr(int AValue, int ADigits) {
  // A width outside 1..32 falls back to 8, which also keeps the shift below 32. Bits beyond the
  // width are lost: 19 in 4 digits gives "0011".
  if (ADigits < 1 || ADigits > 32) ADigits = 8;
  String r(static_cast<size_t>(ADigits), u'0');
  uint32_t v = static_cast<uint32_t>(AValue);
  for (int i = 0; i < ADigits; ++i)
    if (v & (1u << i)) r[static_cast<size_t>(ADigits - 1 - i)] = u'1';
  return r;
}

String IntToRoman(int AValue) {
  // Must stay in descending order with the subtractive pairs in place, since each value is taken
  // as often as it fits: 1994 goes M, CM, XC, IV. Zero and negative values give an empty string.
  static constexpr struct {
    int Value;
    const char16_t *Text;
  } kPairs[] = {{1000, u"M"}, {900, u"CM"}, {500, u"D"}, {400, u"CD"}, {100, u"C"}, {90, u"XC"}, {50, u"L"},
                {40, u"XL"},  {10, u"X"},   {9, u"IX"},  {5, u"V"},    {4, u"IV"},  {1, u"I"}};
  String r;
  for (const auto &p : kPairs)
    while (AValue >= p.Value) {
      r += p.Text;
      AValue -= p.Value;
    }
  return r;
}

bool StrIsNumeric(StringView AText) {
  // An empty text counts as numeric; a sign, a blank or a decimal point does not.
  return std::all_of(AText.begin(), AText.end(), [](Char c) { return c >= u'0' && c <= u'9'; });
}

int KDNMulDiv(int A, int B, int C) {
  if (C == 0) throw Exception(u"Division by zero");
  // The product is formed in 64 bits, so 100000 * 100000 / 100000 comes out right although the
  // product exceeds an int. The quotient is cut towards zero, and it has to fit an int itself.
  return static_cast<int>(static_cast<int64_t>(A) * B / C);
}

float KDNMulDivF(float A, float B, float C) {
  return A * B / C;
}

double RoundToDecimal(double AValue, int ADecimals) {
  double scale = std::pow(10.0, ADecimals);
  double v = AValue * scale;
  double whole = std::trunc(v);
  // Doubling the fraction and truncating gives 1 from one half up, or -1 for negative values, so
  // halves go away from zero, unlike RoundEven: 1.25 to one decimal is 12 + 1 over 10, or 1.3.
  double frac = v - whole;
  return (whole + std::trunc(frac * 2)) / scale;
}

namespace {

// L and R are both inclusive. Sorting {3, 1, 2} takes 1 as the pivot, swaps it with 3 and ends the
// pass with j = 0 and i = 1, leaving {3, 2} for the next round.
void QuickSort(double *A, int L, int R) {
  while (L < R) {
    int i = L, j = R;
    double pivot = A[(L + R) / 2];
    do {
      while (A[i] < pivot) ++i;
      while (A[j] > pivot) --j;
      // Elements equal to the pivot are swapped too. Both indexes then move, so every pass shrinks
      // the range and the loop must end.
      if (i <= j) {
        std::swap(A[i], A[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    // Recurse into the smaller half so that the depth stays logarithmic.
    if (j - L < R - i) {
      QuickSort(A, L, j);
      L = i;
    } else {
      QuickSort(A, i, R);
      R = j;
    }
  }
}

}  // namespace

void SortDoubleArray(TDynDoubleArray &AArray) {
  if (AArray.size() < 2) return;
  QuickSort(AArray.data(), 0, static_cast<int>(AArray.size()) - 1);
}

double XmlStrToFloatDef(StringView AText, double ADefault) {
  // Settings of its own: the process-wide ones are never touched.
  double v = 0;
  return TryStrToFloat(AText, v, TFormatSettings::Invariant()) ? v : ADefault;
}

bool TryCurrencyStrToFloat(StringView AText, double &AValue) {
  return TryCurrencyStrToFloat(AText, AValue, FormatSettings());
}

bool TryCurrencyStrToFloat(StringView AText, double &AValue, const TFormatSettings &AFormatSettings) {
  String text = Trim(AText);
  // The view points into the trimmed copy, so that string has to stay alive and unchanged until
  // the number is read.
  StringView view(text);
  const String &symbol = AFormatSettings.CurrencyString;
  // For formats 0 and 2 the symbol must come first, for the others last. A text without it is
  // refused, and a blank between symbol and number is left for TryStrToFloat.
  if (AFormatSettings.CurrencyFormat == 0 || AFormatSettings.CurrencyFormat == 2) {
    if (view.substr(0, symbol.size()) != symbol) return false;
    view.remove_prefix(symbol.size());
  } else {
    if (view.size() < symbol.size() || view.substr(view.size() - symbol.size()) != symbol) return false;
    view.remove_suffix(symbol.size());
  }
  return TryStrToFloat(view, AValue, AFormatSettings);
}

int Choose(StringView AText, std::span<const StringView> AChoices) {
  for (size_t i = 0; i < AChoices.size(); ++i)
    if (AChoices[i] == AText) return static_cast<int>(i);
  // An unknown text gives 0, the same as the first choice, so the default belongs first in the
  // list. ChoiceIC gives -1 instead and takes its arguments the other way round.
  return 0;
}

int Choose(StringView AText, std::initializer_list<StringView> AChoices) {
  return Choose(AText, std::span<const StringView>(AChoices.begin(), AChoices.size()));
}

int ChoiceIC(std::span<const StringView> AChoices, StringView AText) {
  for (size_t i = 0; i < AChoices.size(); ++i)
    if (EqualIC(AChoices[i], AText)) return static_cast<int>(i);
  return -1;
}

int ChoiceIC(std::initializer_list<StringView> AChoices, StringView AText) {
  return ChoiceIC(std::span<const StringView>(AChoices.begin(), AChoices.size()), AText);
}

// ---- Lengths and units ----

double EmuToPts(int AEmu) {
  // Goes by way of centimetres: 360000 units and 28.346 points are both one centimetre, so 12700
  // units are one point, the factor PtsToEmu uses.
  return AEmu / 360000.0 * 28.346456692913385827;
}

int PtsToEmu(double APts) {
  double v = RoundEven(APts * 12700.0);
  // The checks come before the cast because converting NaN or a value outside int is undefined;
  // too large a length ends at the nearest limit.
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

double PtToCm(double APt) {
  return APt / 72.0 * 2.54;
}
double CmToPt(double ACm) {
  return ACm / 2.54 * 72.0;
}

// A pica is 12 points.
double PtToUnit(double APt, TKDNSysOptDistUnit AUnit) {
  switch (AUnit) {
    case asoduCentimeters:
      return APt / 72.0 * 2.54;
    case asoduMillimeters:
      return APt / 72.0 * 25.4;
    case asoduInches:
      return APt / 72.0;
    case asoduPicas:
      return APt / 12.0;
    default:
      return APt;
  }
}

// Undoes PtToUnit, so a factor changed in one must be changed in the other. A unit not listed is
// taken as points in both.
double UnitToPt(double AValue, TKDNSysOptDistUnit AUnit) {
  switch (AUnit) {
    case asoduCentimeters:
      return AValue / 2.54 * 72.0;
    case asoduMillimeters:
      return AValue / 25.4 * 72.0;
    case asoduInches:
      return AValue * 72.0;
    case asoduPicas:
      return AValue * 12.0;
    default:
      return AValue;
  }
}

StringView UnitLabel(TKDNSysOptDistUnit AUnit) {
  switch (AUnit) {
    case asoduCentimeters:
      return u" cm";
    case asoduMillimeters:
      return u" mm";
    case asoduInches:
      return u" in";
    case asoduPicas:
      return u" pc";
    default:
      return u" pt";
  }
}

// "%.1f" for points, millimetres and picas, "%.2f" for centimetres and inches, then the unit label.
String PtToUnitStr(double APt, TKDNSysOptDistUnit AUnit, bool AIncludeUnit) {
  bool fine = AUnit == asoduCentimeters || AUnit == asoduInches;
  String r = Format(fine ? u"%.2f" : u"%.1f", {PtToUnit(APt, AUnit)});
  if (AIncludeUnit) r += UnitLabel(AUnit);
  return r;
}

TKDNPaperSize MatchPaperSize(double AWidth, double AHeight) {
  for (const TKDNPaperSizeData &d : KDNDefPaperSizes)
    if (std::fabs(d.Width - AWidth) <= 0.1 && std::fabs(d.Height - AHeight) <= 0.1) return d.Size;
  return apsCustom;
}

// ---- Colours ----

uint32_t MakeRGB(uint8_t R, uint8_t G, uint8_t B) {
  return (uint32_t(R) << 16) | (uint32_t(G) << 8) | B;
}

void SplitRGB(uint32_t AColor, uint8_t &R, uint8_t &G, uint8_t &B) {
  R = uint8_t(AColor >> 16);
  G = uint8_t(AColor >> 8);
  B = uint8_t(AColor);
}

uint32_t RevRGB(uint32_t AColor) {
  // Swaps the outer bytes and clears the top one: 0x123456 becomes 0x563412. A second call
  // restores a 24-bit colour.
  return ((AColor & 0xFF) << 16) | (AColor & 0xFF00) | ((AColor >> 16) & 0xFF);
}

namespace {

uint8_t ClampChannel(double v) {
  // The range is settled before the cast, which would be undefined for NaN or large values.
  if (std::isnan(v) || v <= 0) return 0;
  if (v >= 255) return 255;
  return static_cast<uint8_t>(RoundEven(v));
}

}  // namespace

uint32_t DarkerColor(uint32_t AColor, double AFactor) {
  uint8_t r, g, b;
  SplitRGB(AColor, r, g, b);
  return MakeRGB(ClampChannel(r * AFactor), ClampChannel(g * AFactor), ClampChannel(b * AFactor));
}

uint32_t LighterColor(uint32_t AColor, double AFactor) {
  uint8_t r, g, b;
  SplitRGB(AColor, r, g, b);
  // The sum may leave 0..255; only its low byte is kept.
  auto lighter = [AFactor](uint8_t c) {
    // Mixes the channel with white: a factor of 1 changes nothing, and 0.5 turns 100 into 50 + 128
    // = 178, the 127.5 being rounded to even. Both parts are rounded separately.
    double v = RoundEven(c * AFactor) + RoundEven(255.0 - 255.0 * AFactor);
    if (!std::isfinite(v)) return uint8_t(0);
    // fmod brings the value into the range of int64_t first, as the conversion is undefined beyond
    // it.
    return static_cast<uint8_t>(static_cast<int64_t>(std::fmod(v, 4294967296.0)) & 0xFF);
  };
  return MakeRGB(lighter(r), lighter(g), lighter(b));
}

uint32_t RGBStrToColor(StringView AText) {
  // Skips the four characters of "rgb(" without checking them; a shorter text gives 0.
  StringView rest = AText.size() > 4 ? AText.substr(4) : StringView();
  size_t close = rest.find(u')');
  if (close != StringView::npos) rest = rest.substr(0, close);
  String text(rest);
  uint32_t result = 0;
  while (!text.empty()) {
    String part = SplitAtChar(u',', text);
    int v = 0;
    if (!TryParseInt(part, v)) v = 0;
    // Each number pushes the earlier ones up a byte: "rgb(255,128,0)" builds 0xFF8000. A part that
    // is no integer counts as 0, and one out of range is clamped.
    result = result * 256 + static_cast<uint32_t>(Fork(v, 0, 255));
  }
  return result;
}

THLSRec RGBToHLS(TRGBRec ARGB) {
  int r = ARGB.R, g = ARGB.G, b = ARGB.B;
  int hi = std::max({r, g, b}), lo = std::min({r, g, b});
  THLSRec res;
  int l = (hi + lo) / 2;
  res.L = uint8_t(l);
  if (hi == lo) return res;
  int d = hi - lo;
  // Saturation is the spread against the widest possible at this lightness. The divisor cannot be
  // zero: hi exceeds lo here, so the sum is at least 1 and at most 509.
  int s = d * 256 / (l < 128 ? hi + lo : 512 - hi - lo);
  res.S = uint8_t(std::min(s, 255));
  int h;
  if (r == hi)
    h = (g - b) * 256 / d;
  else if (g == hi)
    h = (b - r) * 256 / d + 512;
  else
    h = (r - g) * 256 / d + 1024;
  // The circle is 1536 steps, 512 for each leading channel, scaled to a byte. A hue just below red
  // is negative and wraps: (255, 0, 128) gives -128, then -21, then 235.
  res.H = uint8_t((h / 6) & 0xFF);
  return res;
}

TRGBRec HLSToRGB(THLSRec AHLS) {
  TRGBRec res;
  int l = AHLS.L, s = AHLS.S, h = AHLS.H;
  if (s == 0) {
    res.R = res.G = res.B = uint8_t(l);
    return res;
  }
  // m2 is the level of the strongest channel and m1 of the weakest. Integer arithmetic makes the
  // way back inexact: pure blue has L 127, S 255 and H 170, which gives 253 and 1, so it returns
  // as (1, 1, 253).
  int m2 = l >= 128 ? l + s - l * s / 256 : (l * (s + 256)) >> 8;
  int m1 = 2 * l - m2;
  int k = (m2 - m1) * 6;
  auto channel = [&](int t) {
    int v;
    if (t <= 42)
      v = m1 + ((k * t) >> 8);
    else if (t < 128)
      v = m2;
    else if (t <= 170)
      v = m1 + (((170 - t) * k) >> 8);
    else
      v = m1;
    return uint8_t(Fork(v, 0, 255));
  };
  // Red and blue read the same curve a third of the circle ahead and behind, wrapped to stay
  // within it.
  res.R = channel(h >= 172 ? h - 171 : h + 85);
  res.G = channel(h);
  res.B = channel(h <= 84 ? h + 171 : h - 85);
  return res;
}

void RGBToHSL(int R, int G, int B, int &H, int &S, int &L) {
  int hi = std::max({R, G, B}), lo = std::min({R, G, B});
  // L is the largest channel, not the middle of the range as in RGBToHLS. Hue is in degrees and S
  // runs to 255: (200, 100, 50) gives H 20, S 191, L 200.
  L = hi;
  if (hi == lo) {
    H = 0;
    S = 0;
    return;
  }
  int d = hi - lo;
  S = KDNMulDiv(d, 255, hi);
  if (R == hi)
    H = KDNMulDiv(60, G - B, d);
  else if (G == hi)
    H = KDNMulDiv(60, B - R, d) + 120;
  else
    H = KDNMulDiv(60, R - G, d) + 240;
  if (H < 0) H += 360;
}

void RGBToHSL(uint32_t AColor, int &H, int &S, int &L) {
  uint8_t r, g, b;
  SplitRGB(AColor, r, g, b);
  RGBToHSL(r, g, b, H, S, L);
}

// All three arguments run from 0 to 1, hue included. With H 0, S 1 and L 0.5, q is 1 and p is 0,
// so red gets q, green and blue get p, and the result is 0xFF0000.
uint32_t HSLToRGB(double H, double S, double L) {
  if (S == 0) {
    double v = RoundEven(L * 255);
    uint8_t grey = std::isfinite(v) && std::fabs(v) < 1e15 ? uint8_t(static_cast<int64_t>(v) & 0xFF) : 0;
    return MakeRGB(grey, grey, grey);
  }
  double q = L <= 0.5 ? L * (1 + S) : L + S - L * S;
  double p = 2 * L - q;
  auto f = [p, q](double t) {
    // One turn is added or taken away at most, which is enough for a hue within 0..1 shifted by a
    // third.
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    double v;
    if (6 * t < 1)
      v = p + (q - p) * 6 * t;
    else if (2 * t < 1)
      v = q;
    else if (3 * t < 2)
      v = p + (q - p) * (2.0 / 3.0 - t) * 6;
    else
      v = p;
    return ClampChannel(255 * v);
  };
  return MakeRGB(f(H + 1.0 / 3.0), f(H), f(H - 1.0 / 3.0));
}

uint32_t HSLToRGB(uint32_t AHSL) {
  // Hue, saturation and lightness are packed from the high byte to the low, each scaled from
  // 0..255 to 0..1.
  return HSLToRGB(((AHSL >> 16) & 0xFF) / 255.0, ((AHSL >> 8) & 0xFF) / 255.0, (AHSL & 0xFF) / 255.0);
}

// ---- Picture types ----

TKDNPictureType PictureTypeFromExt(StringView AExt) {
  String ext;
  for (Char c : AExt) ext.push_back(LowerChar(c));
  // The dot is optional and case does not matter, so "JPEG" and ".jpeg" are both aptJPG.
  if (ext.empty() || ext[0] != u'.') ext.insert(ext.begin(), u'.');
  if (ext == u".bmp") return aptBMP;
  if (ext == u".jpg" || ext == u".jpeg") return aptJPG;
  if (ext == u".wmf") return aptWMF;
  if (ext == u".emf") return aptEMF;
  if (ext == u".gif") return aptGIF;
  if (ext == u".png") return aptPNG;
  if (ext == u".tif" || ext == u".tiff") return aptTIF;
  return aptUnknown;
}

// Compares from the start of the stream and rewinds afterwards, match or not, so tests can follow
// one another; the caller's own position is lost. A stream shorter than AMagic does not match.
bool TestMagic(TStream &AStream, std::span<const uint8_t> AMagic) {
  AStream.SetPosition(0);
  bool match = true;
  for (uint8_t expected : AMagic) {
    uint8_t b = 0;
    if (AStream.Read(&b, 1) != 1 || b != expected) {
      match = false;
      break;
    }
  }
  AStream.SetPosition(0);
  return match;
}

TPruvKnownFiletype FileTypeFromMagic(TStream &AStream) {
  if (TestMagic(AStream, KDN_MAGIC_COMPOUND)) return xkftCompound;
  if (TestMagic(AStream, KDN_MAGIC_ZIP)) return xkftZIP;
  if (TestMagic(AStream, KDN_MAGIC_RTF)) return xkftRTF;
  return xkftUnknown;
}

}  // namespace kdn

// The string routines of the runtime.
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>

#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

Char AsciiUpper(Char c) {
  return c >= u'a' && c <= u'z' ? static_cast<Char>(c - 32) : c;
}
Char AsciiLower(Char c) {
  return c >= u'A' && c <= u'Z' ? static_cast<Char>(c + 32) : c;
}

// Full case mapping through ICU; `upper` chooses the direction.
String MapCase(StringView s, bool upper) {
  if (s.empty()) return String();
  // The result may be longer than the source, so the buffer starts with eight spare units; the
  // first pass overflows only when that is too little.
  String out(s.size() + 8, u'\0');
  for (int pass = 0; pass < 2; ++pass) {
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = upper ? u_strToUpper(out.data(), static_cast<int32_t>(out.size()), s.data(),
                                     static_cast<int32_t>(s.size()), "", &err)
                      : u_strToLower(out.data(), static_cast<int32_t>(out.size()), s.data(),
                                     static_cast<int32_t>(s.size()), "", &err);
    // On overflow ICU returns the length it needs, so the second pass runs with a buffer of
    // exactly that size and a fresh error code.
    if (err == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<size_t>(n), u'\0');
      continue;
    }
    if (U_FAILURE(err)) return String(s);
    out.resize(static_cast<size_t>(n));
    return out;
  }
  return String(s);
}

int Sign(int v) {
  return v < 0 ? -1 : v > 0 ? 1 : 0;
}

}  // namespace

String UpperCase(StringView S) {
  String r(S);
  for (Char &c : r) c = AsciiUpper(c);
  return r;
}

String LowerCase(StringView S) {
  String r(S);
  for (Char &c : r) c = AsciiLower(c);
  return r;
}

std::string LowerCase(std::string_view S) {
  std::string r(S);
  for (char &c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return r;
}

String AnsiUpperCase(StringView S) {
  return MapCase(S, true);
}
String AnsiLowerCase(StringView S) {
  return MapCase(S, false);
}

String Trim(StringView S) {
  return TrimRight(TrimLeft(S));
}

// Bytes are compared as unsigned: where char is signed, the bytes from 0x80 up of a UTF-8 letter
// would count as negative and be cut off as blanks.
std::string_view TrimView(std::string_view S) {
  while (!S.empty() && static_cast<unsigned char>(S.front()) <= ' ') S.remove_prefix(1);
  while (!S.empty() && static_cast<unsigned char>(S.back()) <= ' ') S.remove_suffix(1);
  return S;
}

StringView TrimView(StringView S) {
  while (!S.empty() && S.front() <= u' ') S.remove_prefix(1);
  while (!S.empty() && S.back() <= u' ') S.remove_suffix(1);
  return S;
}

String TrimLeft(StringView S) {
  size_t i = 0;
  while (i < S.size() && S[i] <= u' ') ++i;
  return String(S.substr(i));
}

String TrimRight(StringView S) {
  size_t n = S.size();
  while (n > 0 && S[n - 1] <= u' ') --n;
  return String(S.substr(0, n));
}

int Pos(StringView ASubStr, StringView S, int AOffset) {
  // An empty ASubStr is never found. For 'b' in 'abcb' with AOffset 3 the search starts at index
  // 2, hits index 3 and returns 4.
  if (ASubStr.empty() || AOffset < 1 || static_cast<size_t>(AOffset) > S.size()) return 0;
  size_t p = S.find(ASubStr, static_cast<size_t>(AOffset - 1));
  return p == StringView::npos ? 0 : static_cast<int>(p) + 1;
}

String Copy(StringView S, int AIndex, int ACount) {
  // A start before the text moves to 1 without shortening ACount: Copy of 'abc' from -1 with count
  // 2 gives 'ab'. Delete instead leaves the text alone for such an index.
  if (AIndex < 1) AIndex = 1;
  if (ACount <= 0 || static_cast<size_t>(AIndex) > S.size()) return String();
  return String(S.substr(static_cast<size_t>(AIndex - 1), static_cast<size_t>(ACount)));
}

void Delete(String &S, int AIndex, int ACount) {
  if (AIndex < 1 || ACount <= 0 || static_cast<size_t>(AIndex) > S.size()) return;
  S.erase(static_cast<size_t>(AIndex - 1), static_cast<size_t>(ACount));
}

void Insert(StringView ASource, String &S, int AIndex) {
  // An index outside the text goes to the nearest end: for 'abc', 0 inserts in front and 9 becomes
  // 4, which appends.
  size_t at = static_cast<size_t>(std::clamp(AIndex, 1, static_cast<int>(S.size()) + 1) - 1);
  S.insert(at, ASource);
}

String StringOfChar(Char C, int ACount) {
  return ACount > 0 ? String(static_cast<size_t>(ACount), C) : String();
}

String StringReplace(StringView S, StringView OldPattern, StringView NewPattern, TReplaceFlags Flags) {
  // An empty pattern would match again and again without moving from, so with rfReplaceAll the
  // loop would not end.
  if (OldPattern.empty()) return String(S);
  bool ignoreCase = Flags.Contains(rfIgnoreCase);
  // Matches are located in hay but the kept text is copied from S at the same offsets, which needs
  // hay to have S's length; the ASCII mapping changes no lengths.
  String hay = ignoreCase ? AnsiUpperCase(S) : String(S);
  String needle = ignoreCase ? AnsiUpperCase(OldPattern) : String(OldPattern);
  // Case mapping may change lengths (German sharp s); then search the text itself per character.
  if (hay.size() != S.size() || needle.size() != OldPattern.size()) {
    hay = UpperCase(S);
    needle = UpperCase(OldPattern);
  }
  String out;
  size_t from = 0;
  while (true) {
    size_t p = hay.find(needle, from);
    if (p == String::npos) break;
    out.append(S.substr(from, p - from));
    out.append(NewPattern);
    // The search goes on behind the match in hay, so inserted text is not searched again: 'a' to
    // 'aa' turns 'aba' into 'aabaa'.
    from = p + needle.size();
    if (!Flags.Contains(rfReplaceAll)) break;
  }
  out.append(S.substr(from));
  return out;
}

int CompareStr(StringView S1, StringView S2) {
  return Sign(S1.compare(S2));
}

// The first differing unit decides, otherwise the shorter text comes first. Letters are raised to
// upper case, so 'a_' sorts after 'ab': '_' is 0x5F and 'B' 0x42.
int CompareText(StringView S1, StringView S2) {
  size_t n = std::min(S1.size(), S2.size());
  for (size_t i = 0; i < n; ++i) {
    Char a = AsciiUpper(S1[i]), b = AsciiUpper(S2[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  return S1.size() == S2.size() ? 0 : S1.size() < S2.size() ? -1 : 1;
}

bool SameText(StringView S1, StringView S2) {
  return S1.size() == S2.size() && CompareText(S1, S2) == 0;
}

int AnsiCompareText(StringView S1, StringView S2) {
  UErrorCode err = U_ZERO_ERROR;
  // Code point order puts surrogate pairs after U+E000 to U+FFFF, whereas CompareStr goes by
  // single UTF-16 units.
  int r = u_strCaseCompare(S1.data(), static_cast<int32_t>(S1.size()), S2.data(), static_cast<int32_t>(S2.size()),
                           U_FOLD_CASE_DEFAULT | U_COMPARE_CODE_POINT_ORDER, &err);
  return U_FAILURE(err) ? CompareText(S1, S2) : Sign(r);
}

int AnsiCompareStr(StringView S1, StringView S2) {
  return CompareStr(S1, S2);
}
bool AnsiSameText(StringView S1, StringView S2) {
  return AnsiCompareText(S1, S2) == 0;
}

bool StartsText(StringView ASubText, StringView AText) {
  return ASubText.size() <= AText.size() && AnsiSameText(ASubText, AText.substr(0, ASubText.size()));
}

bool EndsText(StringView ASubText, StringView AText) {
  // The length test must come first: with a longer ASubText the subtraction would wrap around and
  // substr would throw.
  return ASubText.size() <= AText.size() && AnsiSameText(ASubText, AText.substr(AText.size() - ASubText.size()));
}

String AnsiQuotedStr(StringView S, Char Quote) {
  String r(1, Quote);
  for (Char c : S) {
    r.push_back(c);
    if (c == Quote) r.push_back(c);
  }
  r.push_back(Quote);
  return r;
}

String QuotedStr(StringView S) {
  return AnsiQuotedStr(S, u'\'');
}

// Reads up to the first quote that is not doubled: 'it''s'x gives it's. A text whose quote is
// never closed comes back whole, opening quote included.
String AnsiDequotedStr(StringView S, Char Quote) {
  if (S.empty() || S[0] != Quote) return String(S);
  String r;
  size_t i = 1;
  while (i < S.size()) {
    if (S[i] == Quote) {
      if (i + 1 < S.size() && S[i + 1] == Quote) {
        r.push_back(Quote);
        i += 2;
        continue;
      }
      // The closing quote: what follows it is dropped.
      return r;
    }
    r.push_back(S[i++]);
  }
  // No closing quote: the text is not a quoted string.
  return String(S);
}

String ExtractFileName(StringView FileName) {
  size_t p = FileName.find_last_of(u"/");
  return String(p == StringView::npos ? FileName : FileName.substr(p + 1));
}

String ExtractFilePath(StringView FileName) {
  size_t p = FileName.find_last_of(u"/");
  return p == StringView::npos ? String() : String(FileName.substr(0, p + 1));
}

String ExtractFileExt(StringView FileName) {
  // Looking for both characters at once finds whichever comes last, so a dot in a folder name does
  // not count: 'a.b/c' has no extension, and 'x.tar.gz' has '.gz'.
  size_t p = FileName.find_last_of(u"./");
  if (p == StringView::npos || FileName[p] != u'.') return String();
  return String(FileName.substr(p));
}

String ChangeFileExt(StringView FileName, StringView Extension) {
  size_t p = FileName.find_last_of(u"./");
  size_t cut = (p == StringView::npos || FileName[p] != u'.') ? FileName.size() : p;
  return String(FileName.substr(0, cut)) + String(Extension);
}

bool FileExists(const String &FileName) {
  std::error_code ec;
  // Folders give false, and so does a failed query, whose error goes into ec instead of being
  // thrown.
  return std::filesystem::is_regular_file(StringToUTF8(FileName), ec);
}

bool DeleteFile(const String &FileName) {
  return ::unlink(StringToUTF8(FileName).c_str()) == 0;
}

String FoldCase(StringView S) {
  if (S.empty()) return String();
  String out(S.size() + 8, u'\0');
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = u_strFoldCase(out.data(), static_cast<int32_t>(out.size()), S.data(), static_cast<int32_t>(S.size()),
                            U_FOLD_CASE_DEFAULT, &err);
  if (err == U_BUFFER_OVERFLOW_ERROR) {
    out.assign(static_cast<size_t>(n), u'\0');
    // ICU functions return at once when handed a failing code, so it must be cleared before the
    // retry.
    err = U_ZERO_ERROR;
    n = u_strFoldCase(out.data(), n, S.data(), static_cast<int32_t>(S.size()), U_FOLD_CASE_DEFAULT, &err);
  }
  if (U_FAILURE(err)) return String(S);
  out.resize(static_cast<size_t>(n));
  return out;
}

}  // namespace kdn

/*
 * Converts text between UTF-8 and UTF-16, takes in Latin-1, and checks UTF-8. The check rejects
 * malformed input, while the UTF conversions keep going and put U+FFFD in its place, so a caller
 * that must detect bad bytes has to run the check on the original bytes. Encoding joins surrogate
 * pairs first and then writes each code point through one shared encoder.
 */
#include "rtl/Unicode.h"

#include <cstddef>

namespace kdn {

bool IsValidUTF8(std::string_view ABytes) {
  size_t i = 0;
  const size_t n = ABytes.size();
  while (i < n) {
    const auto b = static_cast<unsigned char>(ABytes[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    int extra;
    char32_t cp;
    // 0xC0 and 0xC1 are left out because two bytes starting with them could only spell values
    // below 0x80, so this length needs no check afterwards.
    if (b >= 0xC2 && b <= 0xDF) {
      extra = 1;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2;
      cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3;
      cp = b & 0x07;
    } else {
      return false;
    }
    if (i + static_cast<size_t>(extra) >= n) return false;
    for (int k = 1; k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(ABytes[i + static_cast<size_t>(k)]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    // Refuses values that a shorter form could hold, UTF-16 surrogates and anything past U+10FFFF.
    if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

String UTF8ToString(std::string_view s) {
  // Markup and most text are ASCII: the run of it up front is taken over in one piece.
  size_t i = 0, n = s.size();
  while (i < n && static_cast<unsigned char>(s[i]) < 0x80) ++i;
  String out(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(i));
  if (i == n) return out;
  // No sequence gives more units than it has bytes, so n is enough.
  out.reserve(n);
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    int len = 0;
    char32_t cp = 0, min = 0;
    if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
      min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
      min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
      min = 0x10000;
    }
    bool ok = len > 0 && i + len <= n;
    for (int k = 1; ok && k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80)
        ok = false;
      else
        cp = (cp << 6) | (cc & 0x3F);
    }
    if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      out.push_back(0xFFFD);
      // Only one byte is skipped, so a valid character right after a broken one survives: E2 82 41
      // gives U+FFFD twice and then 'A'.
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600 here, whose upper bits give 0xD83D and lower ten bits 0xDE00.
      cp -= 0x10000;
      out.push_back(static_cast<Char>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<Char>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<Char>(cp));
    }
    i += len;
  }
  return out;
}

void AppendUTF8(char32_t cp, std::string &out) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string StringToUTF8(StringView s) {
  // As above: an ASCII run up front goes over in one piece.
  size_t i = 0;
  while (i < s.size() && s[i] < 0x80) ++i;
  std::string out(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(i));
  if (i == s.size()) return out;
  // A UTF-16 unit takes at most three bytes, a pair four.
  out.reserve(s.size() + (s.size() - i) * 2);
  for (; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // A surrogate without its partner has no UTF-8 form.
      c = 0xFFFD;
    }
    AppendUTF8(c, out);
  }
  return out;
}

String Latin1ToString(std::string_view bytes) {
  String out;
  out.reserve(bytes.size());
  // Latin-1 values equal their code points; a signed char would turn 0xE9 into 0xFFE9.
  for (unsigned char c : bytes) out.push_back(c);
  return out;
}

}  // namespace kdn

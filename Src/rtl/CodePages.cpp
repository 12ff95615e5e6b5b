/*
 * Converts between UTF-16 text and the bytes of a code page. Decoding goes through AnsiToString;
 * StringToAnsi and CanEncode share Encode, the latter for its loss flag alone. Both directions
 * first resolve CP_ACP to the system page, then do the built-in pages by arithmetic or a table and
 * give the others to iconv. The system page and the open iconv descriptors are shared by all
 * callers without a lock, and a descriptor carries conversion state, so one conversion at a time
 * may use them.
 */
#include "rtl/CodePages.h"

#include <iconv.h>

#include <cerrno>
#include <map>
#include <string>

#include "rtl/Unicode.h"

namespace kdn {

namespace {

Cardinal &SystemCodePageRef() {
  static Cardinal cp = 1252;
  return cp;
}

// Bytes 0x80..0x9F of CP1252; the five unassigned bytes keep their C1 control value, as the
// platform's own conversion does, so they survive a round trip.
constexpr char16_t kCP1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// One step is enough: SetSystemCodePage stores 1252 in place of CP_ACP, so the result is a real
// page number.
Cardinal Resolve(Cardinal cp) {
  return cp == CP_ACP ? SystemCodePage() : cp;
}

// Outside 0x80..0x9F the byte equals the character; the rest is found by its place in the table.
// U+2019 stands at index 18 and gives 0x92, while U+0080 is not in the table and gives -1, meaning
// no byte.
int CP1252Byte(Char c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (int i = 0; i < 32; ++i)
    if (kCP1252High[i] == c) return 0x80 + i;
  return -1;
}

// Takes both forms of a symbol: U+F041 and plain 'A' each give 0x41. Decoding yields U+F041 for
// that byte, so 'A' does not come back as it went in.
int SymbolByte(Char c) {
  if (c >= 0xF000 && c <= 0xF0FF) return c - 0xF000;
  if (c < 0x100) return c;
  return -1;
}

std::string IconvName(Cardinal cp) {
  switch (cp) {
    case 1201:
      return "UTF-16BE";
    case 10000:
      return "MACINTOSH";
    // The Macintosh's East Asian code pages, by the Windows code page each extends.
    case 10001:
      return "CP932";
    case 10002:
      return "BIG5";
    case 10003:
      return "EUC-KR";
    case 10008:
      return "GB2312";
    case 20127:
      return "ASCII";
    case 20866:
      return "KOI8-R";
    case 21866:
      return "KOI8-U";
    case 50220:
      return "ISO-2022-JP";
    case 51932:
      return "EUC-JP";
    case 51949:
      return "EUC-KR";
    case 54936:
      return "GB18030";
    default:
      break;
  }
  // The ISO pages are numbered in sequence: 28592 - 28590 = 2 gives ISO-8859-2.
  if (cp >= 28591 && cp <= 28606) return "ISO-8859-" + std::to_string(cp - 28590);
  // Any other number is tried as it stands, 1251 as CP1251. A name iconv does not know shows up as
  // a failed open in Converter.
  return "CP" + std::to_string(cp);
}

// One iconv descriptor per direction and code page, opened on first use and kept.
struct ConverterCache {
  // The key is the page and the direction, true meaning to Unicode. Failed opens are kept as -1,
  // which the destructor must not close.
  std::map<std::pair<Cardinal, bool>, iconv_t> items;
  ~ConverterCache() {
    for (auto &[key, cd] : items)
      if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
};

iconv_t Converter(Cardinal cp, bool toUnicode) {
  static ConverterCache cache;
  auto key = std::make_pair(cp, toUnicode);
  auto it = cache.items.find(key);
  // A stored failure is returned too, so an unknown page is looked up in iconv once per direction.
  if (it != cache.items.end()) return it->second;
  std::string name = IconvName(cp);
  // Naming the byte order keeps iconv from writing a byte order mark, and lets it work directly on
  // Char buffers of a little-endian machine.
  iconv_t cd = toUnicode ? iconv_open("UTF-16LE", name.c_str()) : iconv_open(name.c_str(), "UTF-16LE");
  cache.items.emplace(key, cd);
  return cd;
}

// These pages must match the cases in Encode and AnsiToString; a page listed here but not handled
// there would be reported as supported without a look at iconv.
bool IsBuiltIn(Cardinal cp) {
  return cp == 1252 || cp == CP_LATIN1 || cp == CP_UTF8 || cp == CP_UTF16LE || cp == CP_SYMBOL || cp == 20127;
}

String IconvDecode(std::string_view bytes, Cardinal cp) {
  iconv_t cd = Converter(cp, true);
  // Without a converter each byte becomes the character of the same number, so no text is dropped.
  if (cd == reinterpret_cast<iconv_t>(-1)) return Latin1ToString(bytes);
  // The descriptor is reused; this clears any shift state left by the previous text.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  String out;
  std::string in(bytes);
  char *src = in.data();
  size_t srcLeft = in.size();
  char16_t buf[512];
  while (srcLeft > 0) {
    char *dst = reinterpret_cast<char *>(buf);
    size_t dstLeft = sizeof buf;
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    // Appended before the error check, so what was decoded ahead of a bad byte is kept. dstLeft
    // counts bytes, hence the division by 2. With E2BIG the buffer was merely full, and the loop
    // goes on from the advanced src.
    out.append(buf, (sizeof buf - dstLeft) / 2);
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      // An invalid or truncated sequence: one replacement character for its first byte.
      out.push_back(0xFFFD);
      // Stepping over a single byte guarantees progress, and lets the bytes after it be read as
      // the start of a new sequence.
      ++src;
      --srcLeft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  // Code pages whose letters take combining marks (1255, 1258) hold the last letter back until
  // the end of the input is told.
  char *dst = reinterpret_cast<char *>(buf);
  size_t dstLeft = sizeof buf;
  iconv(cd, nullptr, nullptr, &dst, &dstLeft);
  out.append(buf, (sizeof buf - dstLeft) / 2);
  return out;
}

// The flag may be null and is set to false but not to true, so the caller starts it at true.
RawByteString IconvEncode(StringView text, Cardinal cp, bool *lossless) {
  iconv_t cd = Converter(cp, false);
  // Without a converter ASCII alone gets through, and everything from 0x80 up becomes '?'.
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    RawByteString out;
    for (Char c : text) {
      if (c >= 0x80 && lossless) *lossless = false;
      out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return out;
  }
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  RawByteString out;
  String in(text);
  char *src = reinterpret_cast<char *>(in.data());
  // iconv counts bytes, two for each UTF-16 unit.
  size_t srcLeft = in.size() * 2;
  char buf[1024];
  while (srcLeft > 0) {
    char *dst = buf;
    size_t dstLeft = sizeof buf;
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buf, sizeof buf - dstLeft);
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      // A character without a byte: '?' for it (both halves of a surrogate pair together).
      if (lossless) *lossless = false;
      out.push_back('?');
      Char c = *reinterpret_cast<Char *>(src);
      // iconv stops with src on the character it could not write, so its first unit can be read
      // there. A high surrogate with another unit behind it is passed over as 4 bytes, anything
      // else as 2.
      size_t skip = (c >= 0xD800 && c <= 0xDBFF && srcLeft >= 4) ? 4 : 2;
      src += skip;
      srcLeft -= skip;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  // Finish a stateful encoding (ISO-2022-JP returns to ASCII at the end).
  char *dst = buf;
  size_t dstLeft = sizeof buf;
  iconv(cd, nullptr, nullptr, &dst, &dstLeft);
  out.append(buf, sizeof buf - dstLeft);
  return out;
}

RawByteString Encode(StringView text, Cardinal cp, bool *lossless) {
  cp = Resolve(cp);
  RawByteString out;
  switch (cp) {
    case CP_UTF8:
      return StringToUTF8(text);
    case CP_UTF16LE:
      // Low byte first: U+20AC becomes AC 20.
      for (Char c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
      }
      return out;
    case 1252:
    case CP_LATIN1:
    case 20127:
    case CP_SYMBOL:
      out.reserve(text.size());
      for (Char c : text) {
        // A negative b means the page has no byte. For U+00E9 the ASCII limit 0x80 gives -1 and so
        // '?', while the Latin-1 limit 0x100 lets it through as 0xE9.
        int b = cp == 1252        ? CP1252Byte(c)
                : cp == CP_SYMBOL ? SymbolByte(c)
                                  : (c < (cp == 20127 ? 0x80 : 0x100) ? c : -1);
        if (b < 0) {
          if (lossless) *lossless = false;
          b = '?';
        }
        out.push_back(static_cast<char>(b));
      }
      return out;
    default:
      return IconvEncode(text, cp, lossless);
  }
}

}  // namespace

Cardinal SystemCodePage() {
  return SystemCodePageRef();
}

void SetSystemCodePage(Cardinal ACodePage) {
  SystemCodePageRef() = ACodePage == CP_ACP ? 1252 : ACodePage;
}

String AnsiToString(std::string_view ABytes, Cardinal ACodePage) {
  Cardinal cp = Resolve(ACodePage);
  String out;
  switch (cp) {
    case CP_UTF8:
      return UTF8ToString(ABytes);
    case CP_UTF16LE:
      // Takes whole pairs, low byte first; a single byte left over becomes one U+FFFD. The bytes
      // 41 00 42 give 'A' and U+FFFD.
      for (size_t i = 0; i + 1 < ABytes.size(); i += 2)
        out.push_back(static_cast<Char>(static_cast<uint8_t>(ABytes[i]) | (static_cast<uint8_t>(ABytes[i + 1]) << 8)));
      if (ABytes.size() % 2) out.push_back(0xFFFD);
      return out;
    case 1252:
      out.reserve(ABytes.size());
      for (unsigned char b : ABytes) out.push_back(b >= 0x80 && b < 0xA0 ? kCP1252High[b - 0x80] : b);
      return out;
    case CP_LATIN1:
      return Latin1ToString(ABytes);
    case 20127:
      for (unsigned char b : ABytes) out.push_back(b < 0x80 ? b : 0xFFFD);
      return out;
    case CP_SYMBOL:
      out.reserve(ABytes.size());
      for (unsigned char b : ABytes) out.push_back(static_cast<Char>(0xF000 + b));
      return out;
    default:
      return IconvDecode(ABytes, cp);
  }
}

RawByteString StringToAnsi(StringView AText, Cardinal ACodePage) {
  return Encode(AText, ACodePage, nullptr);
}

// Encodes the whole text and throws the bytes away, so it costs as much as StringToAnsi.
bool CanEncode(StringView AText, Cardinal ACodePage) {
  bool lossless = true;
  Encode(AText, ACodePage, &lossless);
  return lossless;
}

bool IsCodePageSupported(Cardinal ACodePage) {
  Cardinal cp = Resolve(ACodePage);
  // Tests the decoding direction; the descriptor opened for the test stays cached for later use.
  return IsBuiltIn(cp) || Converter(cp, true) != reinterpret_cast<iconv_t>(-1);
}

Char AnsiCharToChar(uint8_t AByte, Cardinal ACodePage) {
  String s = AnsiToString(std::string_view(reinterpret_cast<const char *>(&AByte), 1), ACodePage);
  // A lead byte such as 0x81 of page 932 is a truncated sequence on its own, for which IconvDecode
  // already returns U+FFFD. The size test covers results of no or several units.
  return s.size() == 1 ? s[0] : Char(0xFFFD);
}

Cardinal CharsetToCodePage(int ACharset) {
  const Cardinal cp = CharsetCodePage(ACharset);
  if (cp) return cp;
  // A 0 from CharsetCodePage means the charset names no page: charset 2 then gets the symbol page
  // and the others, 1 among them, the system page.
  return ACharset == 2 ? CP_SYMBOL : SystemCodePage();
}

// The Macintosh results go on through IconvName: charset 78 gives 10001, which iconv opens as
// CP932.
Cardinal CharsetCodePage(int ACharset) {
  switch (ACharset) {
    case 0:
      return 1252;
    case 77:
      return 10000;
    case 78:
      return 10001;
    case 79:
      return 10003;
    case 80:
      return 10008;
    case 81:
      return 10002;
    case 128:
      return 932;
    case 129:
      return 949;
    case 130:
      return 1361;
    case 134:
      return 936;
    case 136:
      return 950;
    case 161:
      return 1253;
    case 162:
      return 1254;
    case 163:
      return 1258;
    case 177:
      return 1255;
    case 178:
      return 1256;
    case 186:
      return 1257;
    case 204:
      return 1251;
    case 222:
      return 874;
    case 238:
      return 1250;
    case 255:
      return 437;
    default:
      return 0;
  }
}

}  // namespace kdn

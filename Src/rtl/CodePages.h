#pragma once
// Conversions between 8-bit text in a Windows code page and UTF-16. CP1252, Latin-1, UTF-8,
// UTF-16 and the symbol code page are built in; other code pages go through iconv.
#include "rtl/Streams.h"  // CP_ACP, CP_UTF8, CP_UTF16LE
#include "rtl/Types.h"

namespace kdn {

// The symbol code page: byte b is the character U+F000 + b (the private-use area that symbol
// fonts map their glyphs to).
constexpr Cardinal CP_SYMBOL = 42;
constexpr Cardinal CP_LATIN1 = 28591;

// The system ANSI code page that CP_ACP stands for; 1252 until set.
Cardinal SystemCodePage();
// Sets the system ANSI code page (the application's or a test's choice; 0 restores 1252).
void SetSystemCodePage(Cardinal ACodePage);

// Decodes bytes of the code page. Bytes that do not decode become U+FFFD, one per byte.
String AnsiToString(std::string_view ABytes, Cardinal ACodePage = CP_ACP);
// Encodes text in the code page. Characters the code page has no byte for become '?'.
RawByteString StringToAnsi(StringView AText, Cardinal ACodePage = CP_ACP);
// Whether every character of the text has a byte in the code page.
bool CanEncode(StringView AText, Cardinal ACodePage = CP_ACP);
// Whether conversions with the code page work here (built in or known to iconv).
bool IsCodePageSupported(Cardinal ACodePage);

// One byte of the code page as a character (U+FFFD when it is not a whole character there).
Char AnsiCharToChar(uint8_t AByte, Cardinal ACodePage = CP_ACP);

// The code page of a font character set (the charset numbers of fonts and RTF \fcharset):
// 0 ANSI 1252, 1 DEFAULT the system code page, 2 SYMBOL, 77 Mac 10000, 78 Mac Japanese 10001,
// 79 Mac Korean 10003, 80 Mac Simplified Chinese 10008, 81 Mac Traditional Chinese 10002, 128 932, 129 949,
// 130 1361, 134 936, 136 950, 161 1253, 162 1254, 163 1258, 177 1255, 178 1256, 186 1257,
// 204 1251, 222 874, 238 1250, 255 OEM 437. Unknown charsets give the system code page.
Cardinal CharsetToCodePage(int ACharset);
// The code page a font character set names for its text, as above; 0 for DEFAULT (1), SYMBOL (2)
// and character sets that name none, whose text is in the document's code page.
Cardinal CharsetCodePage(int ACharset);

}  // namespace kdn

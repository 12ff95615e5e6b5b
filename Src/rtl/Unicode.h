#pragma once
// Conversions between UTF-8 bytes and UTF-16 text.
#include "rtl/Types.h"

namespace kdn {

// Appends one code point as UTF-8; surrogates and values past U+10FFFF become U+FFFD.
void AppendUTF8(char32_t ACodePoint, std::string &AOut);
// Malformed UTF-8 becomes U+FFFD, one per bad byte.
String UTF8ToString(std::string_view utf8);
// Lone surrogates become U+FFFD.
std::string StringToUTF8(StringView text);
// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF, no cut sequence. Readers
// that guess an encoding take bytes as UTF-8 only when this holds, so text in a code page is not
// turned into replacement characters.
bool IsValidUTF8(std::string_view ABytes);
// Plain ASCII or Latin-1 text widened one byte per character (for literals built from bytes).
String Latin1ToString(std::string_view bytes);

}  // namespace kdn

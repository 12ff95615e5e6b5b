// The characters of the symbol fonts as Unicode.
#include "layout/KDNSymbolFonts.h"

#include "rtl/SysUtils.h"

namespace kdn {

namespace {

bool IsWingdings(StringView AFamily) {
  return SameText(Trim(AFamily), u"Wingdings");
}

}  // namespace

bool KDNIsSymbolFontFamily(StringView AFamily) {
  return SameText(Trim(AFamily), u"Symbol") || IsWingdings(AFamily);
}

char32_t KDNSymbolCharacter(StringView AFamily, char32_t ACode) {
  if (ACode >= 0xF000 && ACode <= 0xF0FF) ACode -= 0xF000;
  if (ACode < 0x20 || ACode > 0xFF) return 0;
  const auto code = static_cast<uint8_t>(ACode);
  auto find = [code](const auto &table) -> char32_t {
    for (const TKDNSymbolMap &m : table)
      if (m.Code == code) return m.Unicode;
    return 0;
  };
  if (IsWingdings(AFamily)) return find(KDNWingdingsFontMap);
  // Symbol, and the symbol range met in any other font: the Symbol order, where plain ASCII codes
  // without an entry stand for themselves.
  if (char32_t u = find(KDNSymbolFontMap)) return u;
  return code < 0x7F ? code : 0;
}

}  // namespace kdn

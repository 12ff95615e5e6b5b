// Colours and lengths of DrawingML and VML as the reader reads them.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "docx/KDNReadDOCX.h"
#include "foundation/KDNDefs.h"
#include "foundation/KDNUtils.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

// Turns colour names, lightness adjustments and VML attribute text into plain numbers: colours as
// 0xRRGGBB, lengths as points. The functions share no changing state and can be called in any
// order. The name and colour pair serves both the theme table and the VML name table, which are
// searched in order for an exact match. Input that is not recognised gives a fallback value, not
// an error.
struct TSchemeColor {
  const char *Name;
  uint32_t Color;
};
// The colours of the built-in theme.
constexpr TSchemeColor SchemeColors[] = {
    {"bg1", 0xFFFFFF},      {"lt1", 0xFFFFFF},     {"tx1", 0x000000},     {"dk1", 0x000000},     {"bg2", 0xEEECE1},
    {"lt2", 0xEEECE1},      {"tx2", 0x1F497D},     {"dk2", 0x1F497D},     {"accent1", 0x4F81BD}, {"accent2", 0xC0504D},
    {"accent3", 0x9BBB59},  {"accent4", 0x8064A2}, {"accent5", 0x4BACC6}, {"accent6", 0xF79646}, {"hlink", 0x0000FF},
    {"folHlink", 0x800080}, {"phClr", 0x7F7F7F}};

}  // namespace

uint32_t DocxSchemeColor(std::string_view AName) {
  for (const TSchemeColor &c : SchemeColors)
    if (AName == c.Name) return c.Color;
  // An unknown name gives white, the same result as bg1, so the caller cannot tell a miss from a
  // match.
  return 0xFFFFFF;
}

// A negative modulation or offset means it is absent, and each is applied independently. With
// lightness 200, modulation 50000 and offset 25000, the result is 200 * 0.5 + 63.75 = 163.75,
// stored as 164.
uint32_t DocxLumColor(uint32_t AColor, int32_t ALumMod, int32_t ALumOff) {
  if (ALumMod < 0 && ALumOff < 0) return AColor;
  TRGBRec rgb;
  // Model colours are $RRGGBB; the conversion takes red in the low byte.
  rgb.R = static_cast<uint8_t>(AColor >> 16);
  rgb.G = static_cast<uint8_t>(AColor >> 8);
  rgb.B = static_cast<uint8_t>(AColor);
  THLSRec hls = RGBToHLS(rgb);
  // Lightness scaled by the modulation and raised by the offset, kept within the scale.
  double l = hls.L;
  if (ALumMod >= 0) l *= ALumMod / 100000.0;
  if (ALumOff >= 0) l += 255.0 * (ALumOff / 100000.0);
  // Clamping must come before the cast, since a sum above 255 does not fit the byte.
  hls.L = static_cast<uint8_t>(std::clamp(std::nearbyint(l), 0.0, 255.0));
  TRGBRec out = HLSToRGB(hls);
  return (uint32_t(out.R) << 16) | (uint32_t(out.G) << 8) | out.B;
}

uint32_t VmlColorToRGB(const String &AText) {
  std::string t = StringToUTF8(AText);
  // Only the part before the first space counts, so "red [10]" is read as "red".
  t = t.substr(0, t.find(' '));
  for (char &c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static const TSchemeColor names[] = {
      {"black", 0x000000},  {"silver", 0xC0C0C0}, {"gray", 0x808080},   {"white", 0xFFFFFF},
      {"maroon", 0x800000}, {"red", 0xFF0000},    {"purple", 0x800080}, {"fuchsia", 0xFF00FF},
      {"green", 0x008000},  {"lime", 0x00FF00},   {"olive", 0x808000},  {"yellow", 0xFFFF00},
      {"navy", 0x000080},   {"blue", 0x0000FF},   {"teal", 0x008080},   {"aqua", 0x00FFFF}};
  for (const TSchemeColor &c : names)
    if (t == c.Name) return c.Color;
  if (!t.empty() && t[0] == '#') {
    std::string hex = t.substr(1);
    // The limit of eight digits keeps the value within 32 bits, and the digit check keeps
    // std::stoul from throwing.
    if (hex.empty() || hex.size() > 8 ||
        !std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
      return 0;
    // Each short digit is doubled: "f80" becomes "ff8800".
    if (hex.size() == 3) hex = {hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
    return static_cast<uint32_t>(std::stoul(hex, nullptr, 16)) & 0xFFFFFF;
  }
  return 0;
}

double VmlLengthToPoints(const String &AText, double ADefault) {
  std::string t = StringToUTF8(AText);
  size_t i = 0;
  while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
  size_t start = i;
  // Either decimal separator, as any locale writes it.
  while (i < t.size() && (std::isdigit(static_cast<unsigned char>(t[i])) || t[i] == '.' || t[i] == ',')) ++i;
  std::string number = t.substr(start, i - start);
  std::replace(number.begin(), number.end(), ',', '.');
  double value = ADefault;
  // A number with two separators, such as "1.234,5", gives the default, as does a signed one,
  // because the scan stops at the sign.
  if (!number.empty() && std::count(number.begin(), number.end(), '.') <= 1 && number != ".") {
    value = std::strtod(number.c_str(), nullptr);
  } else {
    return ADefault;
  }
  std::string unit = t.substr(i);
  for (char &c : unit) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  while (!unit.empty() && std::isspace(static_cast<unsigned char>(unit.back()))) unit.pop_back();
  // The factor is 72 / 2.54, so "2,54cm" gives about 72 points.
  if (unit == "cm") return value * 28.346456692913385827;
  if (unit == "mm") return value * 2.8346456692913385828;
  if (unit == "in") return value * 72;
  if (unit == "pc") return value * 12;
  if (unit == "pt") return value;
  // A bare number counts 12700 to the point: "25400" gives 2.
  return value / 12700;
}

}  // namespace kdn

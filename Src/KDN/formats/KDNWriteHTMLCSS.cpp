// The HTML writer's CSS model: typed declarations, selectors and the selector list.
#include "formats/KDNWriteHTMLCSS.h"

#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "foundation/KDNCSSTypes.h"
#include "foundation/xsbKDNPUtils.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

// A number that is not one prints as 0: "NAN" would end the declaration block for a browser.
double Finite(double AValue) {
  // Infinities fail this test as well as NaN, so they also print as 0.
  return std::isfinite(AValue) ? AValue : 0.0;
}

std::string PropName(TKdCSSProp AProp) {
  return StringToUTF8(String(CSSGetPropName(AProp)));
}

// The width of six is a minimum that pads with zeros: 0x80 gives "#000080". AUpper picks only the
// case of the digits; hex properties print in lower case, borders in upper case.
std::string Hex6(Cardinal AValue, bool AUpper) {
  char buf[16];
  std::snprintf(buf, sizeof(buf), AUpper ? "#%06X" : "#%06x", static_cast<unsigned>(AValue));
  return buf;
}

}  // namespace

TKdCSSProp KDNCSSProp(std::string_view AName) {
  // The map is built once, on the first call, and later calls only look up. A name's position in
  // the table is its id, so the order of CSSPropertyNames must match the enum. emplace keeps the
  // first entry, so a repeated name would resolve to its lowest id.
  static const std::unordered_map<std::string, TKdCSSProp> names = [] {
    std::unordered_map<std::string, TKdCSSProp> map;
    for (int i = 0; i < KdCSSPropCount; ++i)
      map.emplace(StringToUTF8(String(CSSPropertyNames[i])), static_cast<TKdCSSProp>(i));
    return map;
  }();
  // The map's keys are std::string and its default hash takes no string_view, hence the temporary
  // copy.
  auto it = names.find(std::string(AName));
  if (it == names.end()) throw Exception(u"Unknown CSS property " + UTF8ToString(std::string(AName)));
  return it->second;
}

// Works as KDNCSSProp does, on the keyword table: the index in CSSValueNames is the id returned.
TKdCSSValue KDNCSSValue(std::string_view AName) {
  static const std::unordered_map<std::string, TKdCSSValue> names = [] {
    std::unordered_map<std::string, TKdCSSValue> map;
    for (int i = 0; i < KdCSSValueCount; ++i)
      map.emplace(StringToUTF8(String(CSSValueNames[i])), static_cast<TKdCSSValue>(i));
    return map;
  }();
  auto it = names.find(std::string(AName));
  if (it == names.end()) throw Exception(u"Unknown CSS keyword " + UTF8ToString(std::string(AName)));
  return it->second;
}

// The order of the tests matters: the base call rejects null and another property, then the
// matching Type_() makes the static_cast valid. The other subclasses follow the same pattern.
bool TKDNCSSPropStr::Equal(const TKDNCSSProp *AProp) const {
  return TKDNCSSProp::Equal(AProp) && AProp->Type_() == Type_() &&
         static_cast<const TKDNCSSPropStr *>(AProp)->FValue == FValue;
}

bool TKDNCSSPropInt::Equal(const TKDNCSSProp *AProp) const {
  return TKDNCSSProp::Equal(AProp) && AProp->Type_() == Type_() &&
         static_cast<const TKDNCSSPropInt *>(AProp)->FValue == FValue;
}

std::string TKDNCSSPropInt::AsString() const {
  return std::to_string(FValue);
}

bool TKDNCSSPropFloat::Equal(const TKDNCSSProp *AProp) const {
  return TKDNCSSProp::Equal(AProp) && AProp->Type_() == Type_() &&
         static_cast<const TKDNCSSPropFloat *>(AProp)->FValue == FValue;
}

std::string TKDNCSSPropFloat::AsString() const {
  return XmlFloatToStr(Finite(FValue), 2);
}

bool TKDNCSSPropHex::Equal(const TKDNCSSProp *AProp) const {
  return TKDNCSSProp::Equal(AProp) && AProp->Type_() == Type_() &&
         static_cast<const TKDNCSSPropHex *>(AProp)->FValue == FValue;
}

std::string TKDNCSSPropHex::AsString() const {
  return Hex6(FValue, false);
}

// The inherited test compares Type_() virtually, so on a size it demands acptSize of the other
// side too, which makes the cast here valid. Equal numbers in different units, such as 1pt and
// 1em, are not equal.
bool TKDNCSSPropSize::Equal(const TKDNCSSProp *AProp) const {
  return TKDNCSSPropFloat::Equal(AProp) && static_cast<const TKDNCSSPropSize *>(AProp)->FUnit == FUnit;
}

std::string TKDNCSSPropSize::AsString() const {
  // Only the printed number is made finite; FValue keeps what was passed in.
  const double v = Finite(FValue);
  switch (FUnit) {
    case css::kdcuPercent:
      return XmlFloatToStr(v * 100) + "%";
    case css::kdcuEM:
      return XmlFloatToStr(v, 2) + "em";
    case css::kdcuPT:
      return XmlFloatToStr(v, 1) + "pt";
    // Another unit gives an empty value; the AddSize methods pass only the three above.
    default:
      return {};
  }
}

bool TKDNCSSPropValue::Equal(const TKDNCSSProp *AProp) const {
  return TKDNCSSProp::Equal(AProp) && AProp->Type_() == Type_() &&
         static_cast<const TKDNCSSPropValue *>(AProp)->FValue == FValue;
}

std::string TKDNCSSPropValue::AsString() const {
  // The bound check keeps an id beyond the keyword table from indexing past its end; such an id
  // prints as nothing.
  return FValue < KdCSSValueCount ? StringToUTF8(String(CSSValueNames[FValue])) : std::string();
}

// ---------------------------------------------------------------------------------------------
// Selectors
// ---------------------------------------------------------------------------------------------

void TKDNCSSSelector::AddString(TKdCSSProp AProp, const std::string &AValue) {
  Add(std::make_unique<TKDNCSSPropStr>(AProp, AValue));
}

void TKDNCSSSelector::AddInteger(TKdCSSProp AProp, Integer AValue) {
  Add(std::make_unique<TKDNCSSPropInt>(AProp, AValue));
}

void TKDNCSSSelector::AddFloat(TKdCSSProp AProp, double AValue) {
  Add(std::make_unique<TKDNCSSPropFloat>(AProp, AValue));
}

void TKDNCSSSelector::AddHex(TKdCSSProp AProp, Cardinal AValue) {
  Add(std::make_unique<TKDNCSSPropHex>(AProp, AValue));
}

void TKDNCSSSelector::AddSizePt(TKdCSSProp AProp, double AValue) {
  Add(std::make_unique<TKDNCSSPropSize>(AProp, AValue, css::kdcuPT));
}

void TKDNCSSSelector::AddSizeEm(TKdCSSProp AProp, double AValue) {
  Add(std::make_unique<TKDNCSSPropSize>(AProp, AValue, css::kdcuEM));
}

void TKDNCSSSelector::AddSizePercent(TKdCSSProp AProp, double AValue) {
  Add(std::make_unique<TKDNCSSPropSize>(AProp, AValue, css::kdcuPercent));
}

void TKDNCSSSelector::AddValue(TKdCSSProp AProp, TKdCSSValue AValue) {
  Add(std::make_unique<TKDNCSSPropValue>(AProp, AValue));
}

// The border is stored as one finished string, so two borders compare by their printed text and
// not by width, style and colour.
void TKDNCSSSelector::AddBorder(double AWidth, TKdCSSValue AStyle, Cardinal AColor) {
  const std::string style = AStyle < KdCSSValueCount ? StringToUTF8(String(CSSValueNames[AStyle])) : std::string();
  // The mask drops the top byte, which would otherwise print as extra digits: 0xFF102030 gives
  // "#102030".
  AddString(kdcpBORDER, XmlFloatToStr(Finite(AWidth), 1) + "pt " + style + " " + Hex6(AColor & 0xFFFFFF, true));
}

void TKDNCSSSelector::AddPadding(double ALeft, double ATop, double ARight, double ABottom) {
  auto pt = [](double V) { return XmlFloatToStr(Finite(V), 1) + "pt"; };
  // The parameters start at the left, but CSS shorthand runs clockwise from the top: AddPadding(1,
  // 2, 3, 4) prints the values in the order 2, 3, 4, 1.
  AddString(kdcpPADDING, pt(ATop) + " " + pt(ARight) + " " + pt(ABottom) + " " + pt(ALeft));
}

std::string TKDNCSSSelector::AsStringProps() const {
  std::string out;
  for (int i = 0; i < Count(); ++i) {
    const TKDNCSSProp *prop = Items(i);
    out += PropName(prop->FProp);
    out += ": ";
    out += prop->AsString();
    out += ';';
  }
  return out;
}

std::string TKDNCSSSelector::AsString() const {
  return FName + " {" + AsStringProps() + "}";
}

bool TKDNCSSSelector::Equal(const TKDNCSSSelector *ASelector) const {
  // Comparing the counts first keeps the loop's index valid in both lists.
  if (!ASelector || ASelector->Count() != Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (!Items(i)->Equal(ASelector->Items(i))) return false;
  return true;
}

// Nothing stops a property from being added twice; the one added first is returned. The pointer
// refers to the list's own item.
TKDNCSSProp *TKDNCSSSelector::Find(TKdCSSProp AProp) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->FProp == AProp) return Items(i);
  return nullptr;
}

std::string TKDNCSSSelector::NameNoTag() const {
  // Only the first dot splits the name: "a.b.c" gives "b.c".
  const size_t dot = FName.find('.');
  return dot == std::string::npos ? FName : FName.substr(dot + 1);
}

// A linear search using the selectors' Equal, so the name plays no part and a null argument finds
// nothing.
TKDNCSSSelector *TKDNCSSSelectors::Find(const TKDNCSSSelector *ASelector) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Equal(ASelector)) return Items(i);
  return nullptr;
}

std::string TKDNCSSSelectors::AsText() const {
  std::string out;
  for (int i = 0; i < Count(); ++i) {
    out += Items(i)->AsString();
    out += "\r\n";
  }
  return out;
}

void TKDNCSSSelectors::SaveToStream(TStream *AStream) const {
  const std::string text = AsText();
  // The whole text goes out in one write; an empty list writes nothing.
  if (!text.empty()) AStream->WriteBuffer(text.data(), static_cast<Int64>(text.size()));
}

std::string KDNCSSEscapeName(const String &AName) {
  std::string out;
  // True at the start and after each blank, where a digit must be escaped: "Arial 3D" becomes
  // "Arial \33 D".
  bool wordStart = true;
  for (size_t i = 0; i < AName.size(); ++i) {
    char32_t c = AName[i];
    // A pair of surrogates is one character; a lone one is no character and becomes U+FFFD.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < AName.size() && AName[i + 1] >= 0xDC00 && AName[i + 1] <= 0xDFFF) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written as
      // "\1F600 ". The increment below then skips the second half.
      c = 0x10000 + ((c - 0xD800) << 10) + (AName[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-';
    const bool digit = c >= '0' && c <= '9';
    if (c == ' ') {
      out += ' ';
      wordStart = true;
      // Skips the reset at the end of the loop, which would clear wordStart again.
      continue;
    }
    if (letter || (digit && !wordStart)) {
      out += static_cast<char>(c);
    } else if (c == 0) {
      // CSS reads an escaped zero as U+FFFD, so that character is written directly.
      out += "\\FFFD ";
    } else {
      // The blank ends the escape, so that a following hex digit is not taken into it.
      char buf[16];
      std::snprintf(buf, sizeof(buf), "\\%X ", static_cast<unsigned>(c));
      out += buf;
    }
    // Escaped characters also count as the word's start, so in "33" only the first digit is
    // escaped: "\33 3".
    wordStart = false;
  }
  return out;
}

}  // namespace kdn

// Text helpers of the property unit: diagnostic lines, case folding of style ids, the clock.
#include "foundation/xsbKDNCommon.h"
#include "model/KDNDocPropsPriv.h"
#include "rtl/DateUtils.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn::docprops {

void AddLine(TStringList &AList, const String &ALine) {
  AList.Add(ALine);
}

// Pads with zeros to eight digits: 255 gives 000000FF.
String Hex8(uint32_t AValue) {
  return Format(u"%.8X", {AValue});
}

String FloatText(double AValue) {
  return FloatToStr(AValue);
}

String Fixed1(double AValue) {
  return Format(u"%.1f", {AValue});
}

String IntText(int64_t AValue) {
  return IntToStr(AValue);
}

String BoolText(bool AValue) {
  return AValue ? u"True" : u"False";
}

// Drops each XsbTakenMark along with the element after it and keeps the rest; all offsets count
// UTF-8 bytes.
String KeptXmlText(const String &AXml) {
  std::string xml = StringToUTF8(AXml);
  for (size_t at = xml.find(XsbTakenMark); at != std::string::npos; at = xml.find(XsbTakenMark, at)) {
    const size_t start = xml.find('<', at + XsbTakenMark.size());
    const size_t end = start == std::string::npos ? start : XsbElementEnd(xml, start);
    // A mark with no complete element after it stops the loop, so it and all text behind it stay.
    if (end == std::string::npos) break;
    // The tail moves down to at, so searching again from at also finds a mark directly behind the
    // erased element.
    xml.erase(at, end - at);
  }
  return UTF8ToString(xml);
}

String FoldCase(const String &AText) {
  return AnsiUpperCase(AText);
}

TDateTime CurrentDateTime() {
  return Now();
}

}  // namespace kdn::docprops

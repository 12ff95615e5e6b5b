#pragma once
// Helpers shared by the source files of the property unit; not part of its interface.
#include "rtl/Types.h"

namespace kdn {

class TStringList;

namespace docprops {

void AddLine(TStringList &AList, const String &ALine);
// "%.8X" of the value.
String Hex8(uint32_t AValue);
// The general number text of the value.
String FloatText(double AValue);
// "%.1f" of the value.
String Fixed1(double AValue);
String IntText(int64_t AValue);
String BoolText(bool AValue);
// Kept XML as the debug lists show it: without the elements marked as taken by the reader (those
// hold values the model holds itself, as they were read, beside what they add).
String KeptXmlText(const String &AXml);
// Case-insensitive key of a style id or name.
String FoldCase(const String &AText);
TDateTime CurrentDateTime();

// How far a walk along style links may go: a file may link styles in a circle.
constexpr int MaxStyleDepth = 256;

}  // namespace docprops
}  // namespace kdn

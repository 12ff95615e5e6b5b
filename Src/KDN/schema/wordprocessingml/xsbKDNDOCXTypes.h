#pragma once
// Value types of the WordprocessingML classes beyond numbers, strings and enumerations: the
// colour and language unions, and the writer of on/off elements.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/xsbKDNCommon.h"
#include "xsbgen/wml_enums.h"

namespace kdn::wml {

// A colour: automatic or an RGB number.
struct TST_HexColor {
  int32_t nVal = -1;  // -1 absent, 0 automatic (Val1), 1 RGB (Val2)
  TST_HexColorAuto Val1 = sthcaAuto;
  int32_t Val2 = 0;
};
using PST_HexColor = TST_HexColor *;

// A language: a numeric code or a tag such as en-US.
struct TST_Lang {
  std::string Val2;   // the tag
  int32_t nVal = -1;  // -1 absent, 0 code (Val1), 1 tag (Val2)
  int32_t Val1 = 0;
};
using PST_Lang = TST_Lang *;

// "auto" (any case) or hexadecimal; other text leaves the record as it was.
void ReadUnionTST_HexColor(std::string_view AText, TST_HexColor &AResult);
// "auto", six or more upper-case hexadecimal digits, or empty when absent.
std::string WriteUnionTST_HexColor(const TST_HexColor &AValue);
// Exactly four hexadecimal digits are a code; any other non-empty text is a tag.
void ReadUnionTST_Lang(std::string_view AText, TST_Lang &AResult);
// A code as four hexadecimal digits, a tag as it is, empty when absent.
std::string WriteUnionTST_Lang(const TST_Lang &AValue);

// A date and time of a revision, comment or content control, read as xsd:dateTime whatever the
// locale; 0 when absent. Written as yyyy-mm-ddThh:mm:ssZ.
using TST_DateTime = double;

extern const TXsbValueOps XsbOps_TST_HexColor;
extern const TXsbValueOps XsbOps_TST_Lang;
extern const TXsbValueOps XsbOps_TST_DateTime;

class TCT_OnOff;
// An on value as a bare element (<w:b/>), any other with its value (<w:b w:val="off"/>).
void WriteOnOffElement(TXsbWriteXML *AWriter, TCT_OnOff *AValue, std::string_view AName);
// The same for a child slot of a generated class.
void XsbWriteOnOffChild(TXsbWriteXML *AWriter, TXSBBase *AChild, std::string_view AName);
// A run's w:drawing, or the whole element written in its place (wp::TCT_WordDrawing FWriteWhole).
void XsbWriteDrawingChild(TXsbWriteXML *AWriter, TXSBBase *AChild, std::string_view AName);
// An equation element (read by its local name) written under the math prefix "m".
void XsbWriteMathChild(TXsbWriteXML *AWriter, TXSBBase *AChild, std::string_view AName);

}  // namespace kdn::wml

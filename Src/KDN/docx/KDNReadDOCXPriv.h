#pragma once
// Small helpers the reader's units share.
#include <span>
#include <string>
#include <utility>

#include "foundation/xsbKDNCommon.h"
#include "model/KDNDocProps.h"
#include "xsbgen/wml_enums.h"

namespace kdn {

namespace wml {
class TCT_RPrOriginal;
}
class TKDNCHPX;

// Whether a number attribute was in the file.
inline bool Has(int32_t AValue) {
  return AValue != XSB_ABSENT_INT;
}

// Whether an on/off attribute's value says on.
inline bool IsOnValue(wml::TST_OnOff AValue) {
  return AValue == wml::stooTrue || AValue == wml::stooOn || AValue == wml::stoo1;
}

// AElements (those present) as XML under the prefix w, as a save writes them.
std::string DocxXmlOf(std::span<const std::pair<TXSBBase *, const char *>> AElements);
// What a reader keeps of a property element for a save (XsbKeptChildren), without the elements
// that name relationships of the part it was read from.
std::string DocxKeptXml(TXSBBase *AElement);

// The properties of a run's earlier formatting, read as the run's own are.
void ReadRPrOriginal(const wml::TCT_RPrOriginal *ARPr, TKDNCHPX *ACHPX, const TKDNStyles *AStyles);

}  // namespace kdn

#pragma once
// The value type of a relationship's "TargetMode" attribute and the registration of the package
// units' enumeration keys.
#include <cstdint>

#include "foundation/xsbKDNCommon.h"
#include "foundation/xsbKDNPLists.h"
#include "xsbgen/opc_enums.h"

namespace kdn::xsbopc {

// The target mode of a relationship that did not give one.
constexpr uint8_t TargetModeNotGiven = 255;

// "Internal" in any letter case reads as sttmInternal, any other text as sttmExternal; a mode
// never given writes nothing.
extern const TXsbValueOps XsbOps_TST_TargetMode;

// Adds sttmExternal (0) and sttmInternal (1) to G_XSB_Enums(); later calls do nothing.
void XsbRegisterOPCEnums();

}  // namespace kdn::xsbopc

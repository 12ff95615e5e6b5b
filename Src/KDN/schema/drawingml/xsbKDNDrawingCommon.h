#pragma once
// The DrawingML enumeration registry and the adjust-value unions of the geometry.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/xsbKDNCommon.h"

namespace kdn::dml {

// An angle or a coordinate: a number or the name of a geometry guide.
struct TST_AdjAngle {
  std::string Val2;   // the guide name
  int32_t nVal = -1;  // -1 absent, 0 number (Val1), 1 guide name (Val2)
  int32_t Val1 = 0;
};
using PST_AdjAngle = TST_AdjAngle *;
struct TST_AdjCoordinate {
  std::string Val2;
  int32_t nVal = -1;
  int32_t Val1 = 0;
};
using PST_AdjCoordinate = TST_AdjCoordinate *;

// A 32-bit integer is a number, any other non-empty text a guide name; empty text changes nothing.
void ReadUnionTST_AdjAngle(std::string_view AValue, PST_AdjAngle AResult);
void ReadUnionTST_AdjCoordinate(std::string_view AValue, PST_AdjCoordinate AResult);
// The number in decimal or the guide name; AText is left as it was for an absent value.
void WriteUnionTST_AdjAngle(const TST_AdjAngle *AValue, std::string &AText);
void WriteUnionTST_AdjCoordinate(const TST_AdjCoordinate *AValue, std::string &AText);
std::string WriteUnionTST_AdjAngle(const TST_AdjAngle *AValue);
std::string WriteUnionTST_AdjCoordinate(const TST_AdjCoordinate *AValue);

extern const TXsbValueOps XsbOps_TST_AdjAngle;
extern const TXsbValueOps XsbOps_TST_AdjCoordinate;

// The DrawingML registry: the 41 enumeration types and 31 further key groups, 930 keys.
TXsbEnumRegistry &G_XSB_DrawingEnums();
// The ordinal registered for AName (case ignored); raises "Can not find enum \"%s\"" otherwise.
// The generated classes look values up per type instead and report unknown texts.
int DrawingStrToEnum(std::string_view AName);

}  // namespace kdn::dml

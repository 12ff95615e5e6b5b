#pragma once
// Preset shapes that applications offer for insertion: a name and the VML that makes the shape.
#include "rtl/Types.h"

namespace kdn {

struct TKDNShapeData {
  StringView Name;
  StringView Data;  // a VML fragment: a shape type followed by a shape over it, or a single shape
  bool TextBox;
};

inline constexpr int KDNMetadataShapesCount = 39;
extern const TKDNShapeData KDNMetadataShapesAll[KDNMetadataShapesCount];

}  // namespace kdn

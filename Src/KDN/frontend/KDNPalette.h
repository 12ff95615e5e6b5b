#pragma once
// The palette pictures both deliverables carry for their components: 24 x 24 pixels at 24 bits
// per pixel, a framed square with a component's letters.
#include <span>

#include "rtl/Types.h"

namespace kdn {

struct TKDNPaletteMark {
  StringView Name;  // the resource name
  StringView Text;  // the letters drawn on the picture
  uint32_t Color;   // $BBGGRR
};

// The picture of the mark named AName, as BMP bytes; empty when AMarks has none of that name.
TBytes KDNPaletteBitmapOf(std::span<const TKDNPaletteMark> AMarks, StringView AName);

}  // namespace kdn

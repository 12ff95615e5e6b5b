#pragma once
// The design-time registration of the VCL deliverable's components.
#include "rtl/Types.h"

namespace kdn {

// The palette page of the components.
inline constexpr StringView KDNPalettePage = u"KDN";

// Registers the report, preview, print, document and PDF writer components on the page, in this
// order.
void Register();

// The palette picture of a component class (named by the class in upper case): 24 x 24 pixels,
// 24 bits per pixel, as BMP bytes; empty for a name without one.
TBytes KDNPaletteBitmap(StringView AName);

}  // namespace kdn

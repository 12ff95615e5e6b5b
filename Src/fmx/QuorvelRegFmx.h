#pragma once
// The design-time registration of the FMX deliverable's components.
#include "rtl/Types.h"

namespace kdn {

// Registers the document, preview and print components on the palette page "KDN", in this order.
void RegisterFmx();

// The palette picture of a component (named by its class in upper case, without the FMX suffix):
// 24 x 24 pixels, 24 bits per pixel, as BMP bytes; empty for a name without one.
TBytes KDNPaletteBitmapFmx(StringView AName);

}  // namespace kdn

#pragma once
// A picture of any kind as PNG, for writers whose format has no word for that kind (RTF for GIF,
// TIFF or raw pixels; HTML for metafiles and TIFF).
#include <memory>

#include "foundation/KDNDefs.h"
#include "foundation/KDNFramework.h"
#include "rtl/Streams.h"

namespace kdn {

// The picture's bytes (AData, of kind AType; its position is kept) decoded and encoded as PNG;
// without bytes, ABitmap's pixels. A metafile is played at the screen's 96 pixels per inch into a
// bitmap of its frame's size, else of AWidth x AHeight points, at most 4000 pixels a side.
// nullptr when nothing can be drawn: empty or broken bytes, no bitmap, an empty frame.
std::unique_ptr<TMemoryStream> KDNPictureToPNG(TMemoryStream *AData, TKDNPictureType AType, TKDNBitmap *ABitmap,
                                               double AWidth = 0, double AHeight = 0);

}  // namespace kdn

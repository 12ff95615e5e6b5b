#pragma once
// Windows metafiles (WMF) are played by turning their records into an enhanced metafile through
// the recorder, so that one player draws both kinds.
#include <cstddef>
#include <cstdint>

#include "rtl/Types.h"

namespace kdn {

// The WMF (with or without the placeable header) as an EMF of the same picture, AWidth x AHeight
// pixels at 96 to the inch. Raises EKDNEmfError for bytes that are not a WMF, a picture without a
// size, or a record that does not fit the file.
TBytes KDNWmfToEmf(const uint8_t *AData, size_t ASize);

}  // namespace kdn

// Any bytes loaded as a picture: a bitmap either takes them or raises the platform exception.
// Where the header tells a size, the bitmap decodes to it, or to it divided (rounded up) by the
// factor that brings a picture too large to keep within the decoders' limits. Bytes that the JPEG
// check calls sure to decode (KDNJpegDecodes, what a PDF export asks instead of decoding) decode.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "gdi/KDNBitmapLinux.h"
#include "gdi/KDNImageCodecs.h"
#include "rtl/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace kdn;
  // The first byte picks the declared type, so that bytes without a known signature still reach
  // every decoder.
  static constexpr TKDNPictureType Types[] = {aptUnknown, aptBMP, aptJPG, aptPNG, aptGIF, aptTIF, aptEMF};
  TKDNPictureType declared = size ? Types[data[0] % 7] : aptUnknown;
  TMemoryStream m;
  if (size > 1) m.WriteBuffer(data + 1, static_cast<Int64>(size - 1));
  int w = 0, h = 0;
  const bool told = size > 1 && KDNRasterSize(data + 1, size - 1, w, h);
  const bool sure = size > 1 && KDNJpegDecodes(data + 1, size - 1);
  TKDNBitmapLinux b;
  try {
    b.LoadFromStream(&m, declared);
    if (told) {
      const int f = std::max(KDNImageScaleFactor(w, h, KDNMaxImageScaleFactor), 1);
      if (b.GetPixWidth() != (w + f - 1) / f || b.GetPixHeight() != (h + f - 1) / f) std::abort();
    }
  } catch (const Exception &) {
    if (sure && declared == aptJPG) std::abort();
  }
  return 0;
}

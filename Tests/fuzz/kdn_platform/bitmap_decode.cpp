// Any bytes loaded as a picture: a bitmap either takes them or raises the platform exception.
#include <cstddef>
#include <cstdint>

#include "gdi/KDNBitmapLinux.h"
#include "rtl/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace kdn;
  // The first byte picks the declared type, so that bytes without a known signature still reach
  // every decoder.
  static constexpr TKDNPictureType Types[] = {aptUnknown, aptBMP, aptJPG, aptPNG, aptGIF, aptTIF, aptEMF};
  TKDNPictureType declared = size ? Types[data[0] % 7] : aptUnknown;
  TMemoryStream m;
  if (size > 1) m.WriteBuffer(data + 1, static_cast<Int64>(size - 1));
  TKDNBitmapLinux b;
  try {
    b.LoadFromStream(&m, declared);
  } catch (const Exception &) {
  }
  return 0;
}

// Reads arbitrary bytes as a font cache file: must never crash, hang or allocate without bound, and
// what it accepts must come back the same through writing and reading again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "gdi/KDNFontCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace kdn;
  TKDNFontAnswersFile read;
  if (!KDNFontCacheDecode(data, size, read)) return 0;
  const std::string bytes = KDNFontCacheEncode(read);
  TKDNFontAnswersFile again;
  if (!KDNFontCacheDecode(bytes.data(), bytes.size(), again) || !(again == read)) std::abort();
  return 0;
}

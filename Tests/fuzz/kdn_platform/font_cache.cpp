// Reads arbitrary bytes as a font cache file: must never crash, hang or allocate without bound, and
// what it accepts must come back the same through writing and reading again. Each input is also
// read with the header's checksum made right (64-bit FNV-1a of magic, format, length and header,
// in the eight bytes after the header, as the file keeps it), so that mutations reach the header's
// fields and the sections behind the check.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "gdi/KDNFontCache.h"

namespace {

void ReadAndRoundTrip(const std::string &ABytes) {
  using namespace kdn;
  TKDNFontAnswersFile read;
  if (!KDNFontCacheDecode(ABytes.data(), ABytes.size(), read)) return;
  const std::string bytes = KDNFontCacheEncode(read);
  TKDNFontAnswersFile again;
  if (!KDNFontCacheDecode(bytes.data(), bytes.size(), again) || !(again == read)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string bytes(reinterpret_cast<const char *>(data), size);
  ReadAndRoundTrip(bytes);
  if (size >= 24) {
    const size_t length = size_t(data[12]) | size_t(data[13]) << 8 | size_t(data[14]) << 16 | size_t(data[15]) << 24;
    if (length <= size - 24) {
      uint64_t h = 0xcbf29ce484222325ull;
      for (size_t i = 0; i < 16 + length; ++i) h = (h ^ data[i]) * 0x100000001b3ull;
      for (int i = 0; i < 8; ++i) bytes[16 + length + static_cast<size_t>(i)] = static_cast<char>(h >> (8 * i));
      ReadAndRoundTrip(bytes);
    }
  }
  return 0;
}

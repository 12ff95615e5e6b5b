// Subsets arbitrary bytes as a font file, faces 0 and 1, for characters of several scripts and a
// symbol font's codes: must never crash, hang or allocate without bound. A subset it does make
// must subset again (it is a font of the same kind, holding every glyph it needs).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "gdi/KDNFontPackage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace kdn;
  static const std::vector<char32_t> keep = [] {
    std::vector<char32_t> k;
    for (char32_t c = 0x20; c < 0x7F; ++c) k.push_back(c);
    for (char32_t c : {0xC1, 0xE9, 0x3B1, 0x416, 0x1EA4, 0x4E2D, 0xF041, 0xF042, 0xF0C1, 0x1D400, 0x1F600})
      k.push_back(c);
    return k;
  }();
  std::string_view font(reinterpret_cast<const char *>(data), size);
  for (Cardinal face : {0u, 1u}) {
    std::string subset = KDNCreateFontPackage(font, face, keep);
    if (!subset.empty() && KDNCreateFontPackage(subset, 0, keep).empty()) std::abort();
  }
  return 0;
}

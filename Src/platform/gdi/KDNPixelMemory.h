#pragma once
// Memory for the pixel words of decoded pictures and bitmaps. A picture of 8000 x 8000 pixels
// is 256 MB: taken from the system in 4 KB pages, filling it costs 65,536 page faults, which on
// some machines is most of the time of decoding it. A block of at least KDNLargePixelBlock bytes
// is therefore mapped on a 2 MB boundary and offered huge pages (where the system gives them,
// a fault per 2 MB); smaller blocks come from the heap.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

namespace kdn {

constexpr size_t KDNLargePixelBlock = size_t{8} << 20;

// Raise std::bad_alloc when the memory is not there; KDNFreePixelBlock takes the size asked.
void *KDNAllocatePixelBlock(size_t ABytes);
void KDNFreePixelBlock(void *ABlock, size_t ABytes) noexcept;

template <class T>
struct TKDNPixelAllocator {
  using value_type = T;
  TKDNPixelAllocator() = default;
  template <class U>
  TKDNPixelAllocator(const TKDNPixelAllocator<U> &) noexcept {}
  T *allocate(size_t ACount) {
    if (ACount > std::numeric_limits<size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T *>(KDNAllocatePixelBlock(ACount * sizeof(T)));
  }
  void deallocate(T *ABlock, size_t ACount) noexcept { KDNFreePixelBlock(ABlock, ACount * sizeof(T)); }
  template <class U>
  bool operator==(const TKDNPixelAllocator<U> &) const noexcept {
    return true;
  }
};

// Pixel words: one 32-bit word a pixel, or a bitmap's rows as words.
using TKDNPixelWords = std::vector<uint32_t, TKDNPixelAllocator<uint32_t>>;

}  // namespace kdn

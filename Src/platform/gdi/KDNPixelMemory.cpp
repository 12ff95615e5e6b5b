#include "gdi/KDNPixelMemory.h"

#include <sys/mman.h>

#include <cstdint>

namespace kdn {

namespace {

constexpr size_t HugePage = size_t{2} << 20;

size_t MappedLength(size_t ABytes) {
  return (ABytes + HugePage - 1) / HugePage * HugePage;
}

}  // namespace

void *KDNAllocatePixelBlock(size_t ABytes) {
  if (ABytes < KDNLargePixelBlock) return ::operator new(ABytes);
  const size_t length = MappedLength(ABytes);
  if (length < ABytes || length + HugePage < length) throw std::bad_alloc();
  // One huge page more than needed, so that the block can start on a 2 MB boundary; the ends
  // beyond it are given back at once.
  void *raw = mmap(nullptr, length + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + HugePage - 1) / HugePage * HugePage;
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t end = start + length + HugePage;
  if (end > aligned + length) munmap(reinterpret_cast<void *>(aligned + length), end - (aligned + length));
  auto *block = reinterpret_cast<void *>(aligned);
#ifdef MADV_HUGEPAGE
  // Only advice: without huge pages the block is still ordinary memory.
  madvise(block, length, MADV_HUGEPAGE);
#endif
  return block;
}

void KDNFreePixelBlock(void *ABlock, size_t ABytes) noexcept {
  if (!ABlock) return;
  if (ABytes < KDNLargePixelBlock) {
    ::operator delete(ABlock);
    return;
  }
  munmap(ABlock, MappedLength(ABytes));
}

}  // namespace kdn

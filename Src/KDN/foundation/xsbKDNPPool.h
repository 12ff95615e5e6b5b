#pragma once
// The pooled storage behind XsbDomAllocate (foundation/xsbKDNPUtils.h): blocks of 8-byte size
// classes up to 1024 bytes (what is kept there is aligned to 8 at most, and most schema objects
// are an odd number of words), handed out from large chunks and kept on a free list per class when
// they come back; larger blocks go to the general allocator. When every block has come back (the
// last tree is freed), the pool starts again at its first chunk, so that the next tree lies in
// memory in the order it is built and walked, as the first one did, instead of wherever the
// blocks of the freed one were.
//
// Under the address sanitizer the blocks that are not handed out are poisoned, so that a use of a
// freed block is caught until the block is handed out again.
#include <cstddef>
#include <memory>
#include <vector>

#include "foundation/KDNMemoryBudget.h"
#include "foundation/xsbKDNPUtils.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define KDN_XSB_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define KDN_XSB_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define KDN_XSB_POISON(p, n) ((void)(p), (void)(n))
#define KDN_XSB_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace kdn {

class TXsbPool {
 public:
  static constexpr size_t kStep = 8;
  static constexpr size_t kLargest = 1024;
  static constexpr size_t kChunk = 256 * 1024;

  constexpr TXsbPool() = default;
  TXsbPool(const TXsbPool &) = delete;
  TXsbPool &operator=(const TXsbPool &) = delete;
  ~TXsbPool() {
    for (auto &chunk : FChunks) KDN_XSB_UNPOISON(chunk.get(), kChunk);
  }

  void *Get(size_t ASize) {
    if (ASize == 0) ASize = 1;
    if (ASize > kLargest) {
      KDNBudgetTick();
      return ::operator new(ASize);
    }
    const size_t c = (ASize + kStep - 1) / kStep;
    const size_t size = c * kStep;
    if (void *p = FFree[c]) {
      ++FLive;
      KDN_XSB_UNPOISON(p, size);
      void *next = *static_cast<void **>(p);
      FFree[c] = next;
      // Freed blocks lie wherever their trees were; the next one of the class is fetched now, so
      // that building a tree does not wait for memory at every node.
      if (next) __builtin_prefetch(next, 1);
      return p;
    }
    if (static_cast<size_t>(FEnd - FCur) < size) NextChunk();
    ++FLive;
    void *p = FCur;
    FCur += size;
    KDN_XSB_UNPOISON(p, size);
    return p;
  }

  // Get where it is quick (no freed block of the size class waits, the chunk has room); nil
  // otherwise. Small, so that callers of a known size may have it inline.
  void *TryBump(size_t ASize) {
    const size_t size = (ASize + kStep - 1) / kStep * kStep;
    if (ASize == 0 || ASize > kLargest || FFree[size / kStep] || static_cast<size_t>(FEnd - FCur) < size)
      return nullptr;
    ++FLive;
    void *p = FCur;
    FCur += size;
    KDN_XSB_UNPOISON(p, size);
    return p;
  }

  // ASize is the size the block was asked for.
  void Put(void *APointer, size_t ASize) {
    if (!APointer) return;
    if (ASize == 0) ASize = 1;
    if (ASize > kLargest) {
      ::operator delete(APointer);
      return;
    }
    const size_t c = (ASize + kStep - 1) / kStep;
    *static_cast<void **>(APointer) = FFree[c];
    FFree[c] = APointer;
    KDN_XSB_POISON(APointer, c * kStep);
    if (--FLive == 0) Restart();
  }

  // Blocks handed out and not yet returned.
  size_t Live() const { return FLive; }

 private:
  // Out of line, so that handing out a block saves no registers for it.
  [[gnu::noinline]] void NextChunk() {
    if (FNext == FChunks.size()) {
      KDNBudgetTick(true);  // fresh memory: a load may have grown past its budget
      FChunks.push_back(std::make_unique_for_overwrite<std::max_align_t[]>(kChunk / sizeof(std::max_align_t)));
      KDN_XSB_POISON(FChunks.back().get(), kChunk);
    }
    FCur = reinterpret_cast<char *>(FChunks[FNext++].get());
    FEnd = FCur + kChunk;
  }
  // Nothing is in use: the free lists are forgotten and the chunks handed out again in order.
  [[gnu::noinline]] void Restart() {
    for (void *&f : FFree) f = nullptr;
    FNext = 0;
    FCur = FEnd = nullptr;
    for (auto &chunk : FChunks) KDN_XSB_POISON(chunk.get(), kChunk);
  }

  void *FFree[kLargest / kStep + 1] = {};
  std::vector<std::unique_ptr<std::max_align_t[]>> FChunks;
  size_t FNext = 0;  // the chunk that bump allocation takes next
  char *FCur = nullptr;
  char *FEnd = nullptr;
  size_t FLive = 0;
};

// The pool behind XsbDomAllocate, one for the process. Never destroyed: nodes may still be freed
// while static objects are destroyed. Made at compile time, so that reaching it (at every object
// made and freed) asks no guard.
union TXsbPoolHolder {
  TXsbPool Pool;
  constexpr TXsbPoolHolder() : Pool() {}
  ~TXsbPoolHolder() {}
};
inline constinit TXsbPoolHolder G_XsbDomPool;
inline TXsbPool &XsbDomPool() {
  return G_XsbDomPool.Pool;
}

// XsbDomAllocate and XsbDomFree where the schema runtime makes its objects and small blocks: the
// pool is reached inline.
inline void *XsbObjectAllocate(size_t ASize) {
#if defined(__SANITIZE_ADDRESS__)
  return XsbDomAllocate(ASize);
#else
  return XsbDomPool().Get(ASize);
#endif
}
// XsbObjectAllocate where that is quick (TXsbPool::TryBump); nil otherwise.
inline void *XsbObjectTryAllocate([[maybe_unused]] size_t ASize) {
#if defined(__SANITIZE_ADDRESS__)
  return nullptr;
#else
  return XsbDomPool().TryBump(ASize);
#endif
}
inline void XsbObjectFree(void *APointer, size_t ASize) {
#if defined(__SANITIZE_ADDRESS__)
  XsbDomFree(APointer, ASize);
#else
  XsbDomPool().Put(APointer, ASize);
#endif
}

}  // namespace kdn

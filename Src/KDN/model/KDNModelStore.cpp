#include "model/KDNModelStore.h"

#include <sys/mman.h>

#include <cstring>
#include <new>

namespace kdn {

namespace {

// A chunk of kChunk bytes aligned to kChunk, so that the system can back it with huge pages.
char *MapChunk() {
  const size_t size = TKDNModelStore::kChunk;
  void *p = mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  auto *raw = static_cast<char *>(p);
  const uintptr_t at = reinterpret_cast<uintptr_t>(raw);
  char *aligned = raw + ((size - at % size) % size);
  if (aligned > raw) munmap(raw, static_cast<size_t>(aligned - raw));
  char *tail = aligned + size;
  if (tail < raw + 2 * size) munmap(tail, static_cast<size_t>(raw + 2 * size - tail));
#ifdef MADV_HUGEPAGE
  madvise(aligned, size, MADV_HUGEPAGE);  // a hint; without it the chunk is plain pages
#endif
  return aligned;
}

}  // namespace

TKDNModelStore::~TKDNModelStore() {
  for (char *c : FChunks) munmap(c, kChunk);
}

void TKDNModelStore::NextChunk() {
  if (FChunks.empty() || FCurChunk + 1 >= FChunks.size()) {
    FChunks.push_back(MapChunk());
    FCurChunk = FChunks.size() - 1;
  } else {
    ++FCurChunk;
  }
  FCur = FChunks[FCurChunk];
  FEnd = FCur + kChunk;
}

void *TKDNModelStore::Get(size_t ASize) {
  if (ASize == 0) ASize = 1;
  if (ASize > kLargest) return ::operator new(ASize);
  const size_t c = (ASize + kStep - 1) / kStep;
  const size_t size = c * kStep;
  if (void *p = FFree[c]) {
    std::memcpy(&FFree[c], p, sizeof(void *));
    ++FLive;
    return p;
  }
  // Before fresh memory: a freed block up to twice the size (the nodes of a page being read are
  // freed while the document is built from them, and its objects are of other sizes).
  for (size_t d = c + 1; d <= 2 * c && d <= kLargest / kStep; ++d)
    if (void *p = FFree[d]) {
      std::memcpy(&FFree[d], p, sizeof(void *));
      ++FLive;
      return p;
    }
  if (static_cast<size_t>(FEnd - FCur) < size) NextChunk();
  void *p = FCur;
  FCur += size;
  ++FLive;
  return p;
}

void TKDNModelStore::Put(void *APointer, size_t ASize) {
  if (!APointer) return;
  if (ASize == 0) ASize = 1;
  if (ASize > kLargest) {
    ::operator delete(APointer);
    return;
  }
  const size_t c = (ASize + kStep - 1) / kStep;
  std::memcpy(APointer, &FFree[c], sizeof(void *));
  FFree[c] = APointer;
  if (--FLive == 0) Reset();
}

// Every block is back: blocks are handed out from the start of the first chunk again, and the
// other chunks' pages may go back to the system (a page it has not taken back yet costs nothing
// when it is written again).
void TKDNModelStore::Reset() {
  for (void *&f : FFree) f = nullptr;
#ifdef MADV_FREE
  for (size_t i = 1; i <= FCurChunk && i < FChunks.size(); ++i) madvise(FChunks[i], kChunk, MADV_FREE);
#endif
  FCurChunk = 0;
  FCur = FChunks.empty() ? nullptr : FChunks[0];
  FEnd = FCur ? FCur + kChunk : nullptr;
}

#if defined(__SANITIZE_ADDRESS__)
void *KDNModelAllocate(size_t ASize) {
  return ::operator new(ASize);
}

// Given back with the size it was asked for: the sanitizer reports a block put back with another
// size, which the store would file under the wrong size class.
void KDNModelFree(void *APointer, size_t ASize) {
  ::operator delete(APointer, ASize);
}
#else
namespace {
TKDNModelStore &Store() {
  // raw new: never destroyed, as model objects may still be freed while the process ends.
  static TKDNModelStore *store = new TKDNModelStore();
  return *store;
}
}  // namespace

void *KDNModelAllocate(size_t ASize) {
  return Store().Get(ASize);
}

void KDNModelFree(void *APointer, size_t ASize) {
  Store().Put(APointer, ASize);
}
#endif

}  // namespace kdn

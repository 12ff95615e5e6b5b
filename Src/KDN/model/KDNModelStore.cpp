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
  for (char *c = FLast; c;) {
    char *before;
    std::memcpy(&before, c, sizeof before);
    munmap(c, kChunk);
    c = before;
  }
}

void TKDNModelStore::NextChunk() {
  char *c = MapChunk();
  std::memcpy(c, &FLast, sizeof FLast);
  if (!FFirst) FFirst = c;
  FLast = c;
  ++FChunkCount;
  FCur = c + kStep;
  FEnd = c + kChunk;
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

// Every block is back: the chunks after the first go to the system and the first is handed out
// from its start again.
void TKDNModelStore::Reset() {
  for (char *c = FLast; c && c != FFirst;) {
    char *before;
    std::memcpy(&before, c, sizeof before);
    munmap(c, kChunk);
    c = before;
  }
  for (void *&f : FFree) f = nullptr;
  FLast = FFirst;
  FChunkCount = FFirst ? 1 : 0;
  if (FFirst) {
    char *none = nullptr;
    std::memcpy(FFirst, &none, sizeof none);
    FCur = FFirst + kStep;
    FEnd = FFirst + kChunk;
  }
}

#if defined(__SANITIZE_ADDRESS__)
void *KDNModelAllocate(size_t ASize) {
  return ::operator new(ASize);
}

void KDNModelFree(void *APointer, size_t) {
  ::operator delete(APointer);
}
#else
namespace {
// Never destroyed: model objects may still be freed while the process ends.
union TProcessStore {
  TKDNModelStore Store;
  constexpr TProcessStore() : Store() {}
  ~TProcessStore() {}
};
constinit TProcessStore GStore;

TKDNModelStore &Store() {
  return GStore.Store;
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

#include "model/KDNModelStore.h"

#include <sys/mman.h>

#include <cstring>
#include <new>

#include "foundation/KDNMemoryBudget.h"

namespace kdn {

namespace {

// A chunk of kChunk bytes aligned to kChunk, so that the system can back it with huge pages.
// The first chunk is left to plain pages: a small document touches a few of them, where a huge
// page would have the system clear the whole chunk before the first paragraph.
char *MapChunk(bool AHuge) {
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
  if (AHuge) madvise(aligned, size, MADV_HUGEPAGE);  // a hint; without it the chunk is plain pages
#endif
  return aligned;
}

}  // namespace

TKDNModelStore::~TKDNModelStore() {
  for (char *c : FChunks) munmap(c, kChunk);
}

void TKDNModelStore::NextChunk() {
  if (FChunks.empty() || FCurChunk + 1 >= FChunks.size()) {
    // Fresh memory: asked for before it is taken, so that a load stops at its budget, not past it.
    KDNBudgetReserve(static_cast<int64_t>(kChunk));
    FChunks.push_back(MapChunk(!FChunks.empty()));
    FCurChunk = FChunks.size() - 1;
  } else {
    ++FCurChunk;
    // A chunk an earlier document left: what of it the process still holds is this load's too.
    KDNBudgetReuse(FChunks[FCurChunk], kChunk);
  }
  FCur = FChunks[FCurChunk];
  FEnd = FCur + kChunk;
}

// A load begun since the store last looked: what the free lists hold now was freed before it.
void TKDNModelStore::NoteLoad() {
  if (FLoad == budget_detail::G_Loads) return;
  FLoad = budget_detail::G_Loads;
  FFreeLeast = FFreeBytes;
}

void TKDNModelStore::Push(size_t AClass, void *ABlock) {
  if (budget_detail::G_Active) NoteLoad();
  FFreeBytes += AClass * kStep;
  std::memcpy(ABlock, &FFree[AClass], sizeof(void *));
  FFree[AClass] = ABlock;
  FHeld[AClass / 64] |= uint64_t{1} << (AClass % 64);
}

void *TKDNModelStore::Pop(size_t AClass) {
  void *p = FFree[AClass];
  std::memcpy(&FFree[AClass], p, sizeof(void *));
  if (!FFree[AClass]) FHeld[AClass / 64] &= ~(uint64_t{1} << (AClass % 64));
  if (budget_detail::G_Active) NoteLoad();
  FFreeBytes -= AClass * kStep;
  // A block an earlier document freed (while another document kept the store from starting over)
  // is memory this load takes without growing the process: the lists falling below what they held
  // when the load began is counted (blocks the load freed itself and takes again are not).
  if (budget_detail::G_Active && FFreeBytes < FFreeLeast) {
    KDNBudgetReuseFreed(static_cast<int64_t>(FFreeLeast - FFreeBytes));
    FFreeLeast = FFreeBytes;
  }
  return p;
}

size_t TKDNModelStore::LargerFree(size_t AClass) const {
  size_t c = AClass + 1;
  while (c < kClasses) {
    const uint64_t bits = FHeld[c / 64] >> (c % 64);
    if (bits) return c + static_cast<size_t>(__builtin_ctzll(bits));
    c = (c / 64 + 1) * 64;
  }
  return 0;
}

void *TKDNModelStore::Get(size_t ASize) {
  if (ASize == 0) ASize = 1;
  if (ASize > kLargest) {
    KDNBudgetReserveLarge(static_cast<int64_t>(ASize));
    KDNBudgetTick();
    return ::operator new(ASize);
  }
  const size_t c = (ASize + kStep - 1) / kStep;
  const size_t size = c * kStep;
  // A freed block given again is looked at before it is taken (one taken and then refused would be
  // lost to the store): what the free lists gave the load so far is counted there.
  if (FFree[c]) {
    KDNBudgetTick();
    ++FLive;
    return Pop(c);
  }
  // Before fresh memory: the smallest larger freed block, cut in two, the rest kept as a freed
  // block of its own size (the nodes of a page being read are freed while the document is built
  // from them, and its objects are of other sizes).
  if (const size_t d = LargerFree(c)) {
    KDNBudgetTick();
    char *p = static_cast<char *>(Pop(d));
    Push(d - c, p + size);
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
  Push((ASize + kStep - 1) / kStep, APointer);
  if (--FLive == 0) Reset();
}

// Every block is back: blocks are handed out from the start of the first chunk again, and the
// other chunks' pages may go back to the system (a page it has not taken back yet costs nothing
// when it is written again).
void TKDNModelStore::Reset() {
  for (void *&f : FFree) f = nullptr;
  for (uint64_t &h : FHeld) h = 0;
  FFreeBytes = FFreeLeast = 0;
#ifdef MADV_FREE
  for (size_t i = 1; i <= FCurChunk && i < FChunks.size(); ++i) madvise(FChunks[i], kChunk, MADV_FREE);
#endif
  FCurChunk = 0;
  FCur = FChunks.empty() ? nullptr : FChunks[0];
  FEnd = FCur ? FCur + kChunk : nullptr;
}

#if defined(__SANITIZE_ADDRESS__)
void *KDNModelAllocate(size_t ASize) {
  KDNBudgetTick();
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

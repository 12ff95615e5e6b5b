#pragma once
// The storage of the model's small objects (paragraphs, runs, run lists, tables, rows, cells,
// property lists and their records, the nodes of a page being read): blocks of 8-byte size classes
// handed out from chunks of 2 MB and kept on a free list per class when they come back. A large
// document is millions of such objects; chunks that the system may back with huge pages make
// loading one cost a few hundred fresh pages instead of a hundred thousand, and neighbours in the
// tree lie close together. When every block has come back (the last document is freed) the chunks
// after the first are handed to the system to take back when it needs the memory, and until it
// does the next document is laid out in them again without asking for fresh pages. One store for
// the process (the library has no threads). Under the address sanitizer every block comes from the
// general allocator instead, so that misuse of a freed object is still caught.
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace kdn {

class TKDNModelStore {
 public:
  static constexpr size_t kStep = 8;
  static constexpr size_t kLargest = 1024;       // larger blocks go to the general allocator
  static constexpr size_t kChunk = 2 * 1024 * 1024;  // also the huge page size

  TKDNModelStore() = default;
  TKDNModelStore(const TKDNModelStore &) = delete;
  TKDNModelStore &operator=(const TKDNModelStore &) = delete;
  // Gives every chunk back, blocks handed out or not.
  ~TKDNModelStore();

  // ASize is the size the block is asked for, also when it is put back.
  void *Get(size_t ASize);
  void Put(void *APointer, size_t ASize);

  size_t Live() const { return FLive; }
  // The chunks blocks are handed out from (the first one up to the current one).
  size_t ChunksInUse() const { return FChunks.empty() ? 0 : FCurChunk + 1; }

 private:
  static constexpr size_t kClasses = kLargest / kStep + 1;
  void NextChunk();
  void Reset();
  void Push(size_t AClass, void *ABlock);
  void *Pop(size_t AClass);
  // The smallest size class above AClass that holds a freed block; 0 when none does.
  size_t LargerFree(size_t AClass) const;

  void *FFree[kClasses] = {};
  // Bit c is set while FFree[c] holds a block.
  uint64_t FHeld[(kClasses + 63) / 64] = {};
  char *FCur = nullptr;
  char *FEnd = nullptr;
  std::vector<char *> FChunks;  // in the order they were taken
  size_t FCurChunk = 0;
  size_t FLive = 0;
  // The bytes of the blocks on the free lists; while a load is held to its budget, the least of
  // them since it began (what the lists held then, less what the load has taken of that), and
  // which load that was.
  size_t FFreeBytes = 0;
  size_t FFreeLeast = 0;
  uint32_t FLoad = 0;
  void NoteLoad();
};

void *KDNModelAllocate(size_t ASize);
void KDNModelFree(void *APointer, size_t ASize);

// That storage for standard containers of model records.
template <class T>
struct TKDNModelAllocator {
  static_assert(alignof(T) <= 8, "the model's storage aligns its blocks to 8 bytes");
  using value_type = T;
  TKDNModelAllocator() = default;
  template <class U>
  TKDNModelAllocator(const TKDNModelAllocator<U> &) {}
  T *allocate(size_t n) { return static_cast<T *>(KDNModelAllocate(n * sizeof(T))); }
  void deallocate(T *p, size_t n) { KDNModelFree(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const TKDNModelAllocator<U> &) const {
    return true;
  }
};

}  // namespace kdn

// Puts a model class, and every class derived from it, in that storage. The class must have a
// virtual destructor (or no derived classes), so that a block is put back with the size it had.
#define KDN_MODEL_STORED                                                                          \
  static void *operator new(size_t ASize) { return ::kdn::KDNModelAllocate(ASize); }             \
  static void operator delete(void *APointer, size_t ASize) { ::kdn::KDNModelFree(APointer, ASize); }

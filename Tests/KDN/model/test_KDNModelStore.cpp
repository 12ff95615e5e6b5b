// The storage of the model's small objects: blocks that do not overlap, reuse within a size class,
// chunks given back when every block has come back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "model/KDNModelStore.h"

using namespace kdn;

namespace {

struct TBlock {
  unsigned char *P;
  size_t Size;
};

}  // namespace

TEST(ModelStore, BlocksOfEverySizeAreAlignedAndDoNotOverlap) {
  TKDNModelStore store;
  std::vector<TBlock> blocks;
  for (int round = 0; round < 3; ++round)
    for (size_t size : {1, 7, 8, 9, 48, 96, 168, 216, 1000, 1024, 1025, 5000}) {
      auto *p = static_cast<unsigned char *>(store.Get(size));
      ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u) << size;
      std::memset(p, static_cast<int>(blocks.size() & 0xFF), size);
      blocks.push_back({p, size});
    }
  // Every block still holds its own pattern: none was written over by a neighbour.
  for (size_t i = 0; i < blocks.size(); ++i)
    for (size_t b = 0; b < blocks[i].Size; ++b) ASSERT_EQ(blocks[i].P[b], i & 0xFF) << "block " << i << " byte " << b;
  for (const TBlock &b : blocks) store.Put(b.P, b.Size);
  EXPECT_EQ(store.Live(), 0u);
}

TEST(ModelStore, AFreedBlockServesItsOwnSizeClassOnly) {
  TKDNModelStore store;
  void *keep = store.Get(40);  // keeps the store from starting over
  void *a = store.Get(64);
  store.Put(a, 64);
  void *other = store.Get(72);
  EXPECT_NE(other, a) << "a block of another size class";
  void *same = store.Get(60);
  EXPECT_EQ(same, a) << "the freed block of the same class (57..64 bytes)";
  store.Put(other, 72);
  store.Put(same, 60);
  store.Put(keep, 40);
}

TEST(ModelStore, WhenEveryBlockHasComeBackTheNextDocumentStartsAtTheFirstChunk) {
  TKDNModelStore store;
  std::vector<void *> blocks;
  // More than three chunks' worth of run-sized blocks.
  const size_t count = 3 * TKDNModelStore::kChunk / 96 + 100;
  for (size_t i = 0; i < count; ++i) blocks.push_back(store.Get(96));
  EXPECT_GE(store.ChunksInUse(), 4u);
  EXPECT_EQ(store.Live(), count);
  // Freed in another order than taken: while one block is out, nothing starts over.
  for (size_t i = 0; i < count; i += 2) store.Put(blocks[i], 96);
  for (size_t i = count - 1; i > 1; --i)
    if (i % 2) store.Put(blocks[i], 96);
  EXPECT_EQ(store.Live(), 1u);
  void *meanwhile = store.Get(96);
  EXPECT_NE(meanwhile, blocks[1]) << "a block still out is not handed out twice";
  store.Put(meanwhile, 96);
  EXPECT_EQ(store.ChunksInUse(), 4u);
  store.Put(blocks[1], 96);
  EXPECT_EQ(store.Live(), 0u);
  EXPECT_EQ(store.ChunksInUse(), 1u);
  // The next document is laid out from the start of the first chunk, whatever the size classes,
  // and through the same chunks again; what is written there reads back.
  std::vector<unsigned char *> again;
  for (size_t i = 0; i < count / 2; ++i) {
    auto *p = static_cast<unsigned char *>(store.Get(200));
    std::memset(p, static_cast<int>(i & 0xFF), 200);
    again.push_back(p);
  }
  EXPECT_EQ(static_cast<void *>(again.front()), blocks.front());
  EXPECT_GE(store.ChunksInUse(), 4u);
  for (size_t i = 0; i < again.size(); ++i) {
    ASSERT_EQ(again[i][0], i & 0xFF);
    ASSERT_EQ(again[i][199], i & 0xFF);
  }
  for (unsigned char *p : again) store.Put(p, 200);
  EXPECT_EQ(store.ChunksInUse(), 1u);
}

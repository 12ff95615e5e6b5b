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

TEST(ModelStore, AFreedLargerBlockIsCutForSmallerRequestsBeforeFreshMemory) {
  TKDNModelStore store;
  void *keep = store.Get(40);  // keeps the store from starting over
  auto *big = static_cast<unsigned char *>(store.Get(144));
  store.Put(big, 144);
  // 144 = 48 + 96: the front serves the first request, the rest is a freed block of its own.
  void *a = store.Get(48);
  EXPECT_EQ(a, big);
  void *b = store.Get(90);  // class 89..96
  EXPECT_EQ(b, big + 48);
  void *fresh = store.Get(8);
  EXPECT_TRUE(fresh < static_cast<void *>(big) || fresh >= static_cast<void *>(big + 144)) << "nothing is left of it";
  // The smallest larger block is cut, not the first one found.
  auto *small = static_cast<unsigned char *>(store.Get(24));
  auto *large = static_cast<unsigned char *>(store.Get(400));
  store.Put(large, 400);
  store.Put(small, 24);
  EXPECT_EQ(store.Get(16), small);
  EXPECT_EQ(store.Get(8), small + 16);
  EXPECT_EQ(store.Get(8), large);
  EXPECT_EQ(store.Live(), 7u);
  store.Put(keep, 40);
  EXPECT_EQ(store.Live(), 6u);
}

TEST(ModelStore, BlocksCutFromFreedOnesNeverOverlapBlocksStillOut) {
  struct TMarked {
    unsigned char *P;
    size_t Size;
    unsigned char Mark;
  };
  TKDNModelStore store;
  std::vector<TMarked> out;
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  auto intact = [](const TMarked &AB) {
    for (size_t k = 0; k < AB.Size; ++k)
      if (AB.P[k] != AB.Mark) return false;
    return true;
  };
  // Mixed sizes taken and freed in random order; every live block keeps a mark of its own.
  unsigned char mark = 0;
  for (int step = 0; step < 20000; ++step) {
    if (!out.empty() && next() % 5 < 2) {
      const size_t i = next() % out.size();
      ASSERT_TRUE(intact(out[i])) << "step " << step;
      store.Put(out[i].P, out[i].Size);
      out[i] = out.back();
      out.pop_back();
    } else {
      const size_t size = 1 + next() % 300;
      auto *p = static_cast<unsigned char *>(store.Get(size));
      ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
      mark = static_cast<unsigned char>(mark % 251 + 1);
      std::memset(p, mark, size);
      out.push_back({p, size, mark});
    }
  }
  for (const TMarked &b : out) {
    ASSERT_TRUE(intact(b));
    store.Put(b.P, b.Size);
  }
  EXPECT_EQ(store.Live(), 0u);
  EXPECT_EQ(store.ChunksInUse(), 1u);
}

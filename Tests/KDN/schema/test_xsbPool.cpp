// The pooled storage of the schema objects: blocks of a size class come back for reuse, large
// blocks go to the general allocator, and once every block is back the pool starts again at its
// first chunk. Under the address sanitizer, blocks not handed out are poisoned.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/xsbKDNPPool.h"

using namespace kdn;

namespace {

// Under the sanitizer: the byte at APointer is poisoned or not, as AExpected says.
void ExpectPoisoned([[maybe_unused]] const void *APointer, [[maybe_unused]] bool AExpected) {
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(__asan_address_is_poisoned(APointer) != 0, AExpected);
#endif
}

}  // namespace

TEST(XsbPool, BlocksOfAClassComeBackAndLargeOnesAreTheGeneralAllocators) {
  const struct {
    size_t Size;
    bool Pooled;
  } cases[] = {{0, true}, {1, true}, {16, true}, {17, true}, {200, true}, {1024, true}, {1025, false}, {8000, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Size);
    TXsbPool pool;
    void *keep = pool.Get(c.Size);  // so that the pool does not start again below
    void *p = pool.Get(c.Size);
    ASSERT_NE(p, keep);
    std::memset(p, 0xAB, std::max<size_t>(c.Size, 1));  // the whole block may be written
    pool.Put(p, c.Size);
    if (c.Pooled) ExpectPoisoned(p, true);
    void *again = pool.Get(c.Size);
    if (c.Pooled) {
      EXPECT_EQ(again, p);
    }
    std::memset(again, 0xCD, std::max<size_t>(c.Size, 1));
    pool.Put(again, c.Size);
    pool.Put(keep, c.Size);
    EXPECT_EQ(pool.Live(), 0u);
  }
}

TEST(XsbPool, WithEveryBlockBackItStartsAgainAtTheFirstChunk) {
  TXsbPool pool;
  // Blocks of several classes over more than two chunks.
  std::vector<std::pair<void *, size_t>> blocks;
  size_t total = 0;
  for (size_t i = 0; total < 2 * TXsbPool::kChunk + 1000; ++i) {
    size_t size = 24 + (i % 5) * 40;
    void *p = pool.Get(size);
    std::memset(p, 0x11, size);
    blocks.emplace_back(p, size);
    total += (size + TXsbPool::kStep - 1) / TXsbPool::kStep * TXsbPool::kStep;
  }
  void *first = blocks.front().first;
  // Back in another order than they were made; a block freed while others live is reused first.
  for (size_t i = 1; i < blocks.size(); i += 2) pool.Put(blocks[i].first, blocks[i].second);
  void *reused = pool.Get(blocks[1].second);
  EXPECT_NE(reused, first);
  pool.Put(reused, blocks[1].second);
  for (size_t i = 0; i < blocks.size(); i += 2) pool.Put(blocks[i].first, blocks[i].second);
  EXPECT_EQ(pool.Live(), 0u);
  ExpectPoisoned(first, true);
  ExpectPoisoned(blocks.back().first, true);
  // Whatever class comes first now gets the first block of the first chunk.
  void *p = pool.Get(300);
  EXPECT_EQ(p, first);
  ExpectPoisoned(p, false);
  ExpectPoisoned(static_cast<char *>(p) + 299, false);
  pool.Put(p, 300);
}

TEST(XsbPool, TheQuickWayGivesWhatGetWouldOrNothing) {
  TXsbPool pool;
  // No chunk yet: nothing, until Get has taken one.
  EXPECT_EQ(pool.TryBump(48), nullptr);
  void *first = pool.Get(48);
  const struct {
    size_t Size;
    bool Quick;
  } cases[] = {{0, false}, {1, true}, {48, true}, {1024, true}, {1025, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Size);
    void *p = pool.TryBump(c.Size);
    EXPECT_EQ(p != nullptr, c.Quick);
    if (!p) continue;
    // The next block of the chunk, counted as handed out and given back as any other.
    ExpectPoisoned(p, false);
    std::memset(p, 0xAB, c.Size);
    const size_t live = pool.Live();
    pool.Put(p, c.Size);
    EXPECT_EQ(pool.Live(), live - 1);
    // A freed block of the class waits: Get takes it, the quick way does not.
    EXPECT_EQ(pool.TryBump(c.Size), nullptr);
    EXPECT_EQ(pool.Get(c.Size), p);
    pool.Put(p, c.Size);
  }
  pool.Put(first, 48);
  EXPECT_EQ(pool.Live(), 0u);
}

#include "base/data_allocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <sstream>
#include <vector>

#include "fuzz/allocation_budget.h"

namespace {

using base::DataAllocator;
constexpr uint32_t POOL = DataAllocator::POOL_WORDS;

TEST(DataAllocator, StartsWithOneEmptyPool) {
  DataAllocator a;
  EXPECT_EQ(1u, a.getPoolCount());
  EXPECT_EQ(145u, a.getTableSize());
  EXPECT_EQ(POOL, a.getWordsLeft());
}

TEST(DataAllocator, ZeroWordsAreNothing) {
  DataAllocator a;
  EXPECT_EQ(nullptr, a.allocate(0));
  uint32_t *p = a.allocate(3);
  a.deallocate(p, 0);
  EXPECT_EQ(POOL - 3, a.getWordsLeft());
  EXPECT_TRUE(a.check(p, 3));
}

TEST(DataAllocator, FreeingTheLastBlockRollsTheCutBack) {
  DataAllocator a;
  uint32_t *p = a.allocate(5);
  uint32_t *q = a.allocate(7);
  EXPECT_EQ(p + 5, q);
  a.deallocate(q, 7);
  EXPECT_EQ(POOL - 5, a.getWordsLeft());
  EXPECT_FALSE(a.check(q, 7)); // beyond the cut point
  EXPECT_EQ(q, a.allocate(7));
  EXPECT_EQ(q + 7, a.allocate(1)); // nothing waits on a free list
}

TEST(DataAllocator, OlderBlocksAreReusedLastInFirstOutByExactSize) {
  DataAllocator a;
  uint32_t *b1 = a.allocate(4);
  uint32_t *b2 = a.allocate(4);
  uint32_t *b3 = a.allocate(6);
  uint32_t *guard = a.allocate(1);
  a.deallocate(b1, 4);
  a.deallocate(b3, 6);
  a.deallocate(b2, 4);
  EXPECT_FALSE(a.check(b1, 4));
  EXPECT_TRUE(a.check(guard, 1));
  EXPECT_EQ(guard + 1, a.allocate(5)); // no 5-word block is free
  EXPECT_EQ(b2, a.allocate(4));
  EXPECT_EQ(b1, a.allocate(4));
  EXPECT_EQ(b3, a.allocate(6));
  EXPECT_TRUE(a.check(b1, 4));
}

// 1-word and 2-word blocks are too small for a native pointer and sit at odd
// word addresses: freeing them must not write outside them or misalign.
TEST(DataAllocator, SmallBlocksFreeAndReuseWithoutTouchingNeighbours) {
  DataAllocator a;
  std::vector<std::pair<uint32_t *, uint32_t>> blocks;
  for (uint32_t i = 0; i < 40; ++i) {
    uint32_t words = 1 + i % 2;
    uint32_t *p = a.allocate(words);
    for (uint32_t k = 0; k < words; ++k)
      p[k] = 1000 * i + k;
    blocks.push_back({p, words});
  }
  std::vector<uint32_t *> freed1, freed2;
  for (size_t i = 0; i + 1 < blocks.size(); i += 3) {
    a.deallocate(blocks[i].first, blocks[i].second);
    (blocks[i].second == 1 ? freed1 : freed2).push_back(blocks[i].first);
  }
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (i % 3 == 0 && i + 1 < blocks.size())
      continue;
    for (uint32_t k = 0; k < blocks[i].second; ++k)
      ASSERT_EQ(1000 * i + k, blocks[i].first[k]) << "block " << i << " overwritten";
  }
  for (auto it = freed1.rbegin(); it != freed1.rend(); ++it) {
    uint32_t *p = a.allocate(1);
    EXPECT_EQ(*it, p);
    *p = 7;
  }
  for (auto it = freed2.rbegin(); it != freed2.rend(); ++it) {
    uint32_t *p = a.allocate(2);
    EXPECT_EQ(*it, p);
    p[0] = p[1] = 9;
  }
}

// Stores give their blocks back from destructors and from the clean-up after
// an allocation failure, where nothing may throw: giving any block back, of
// a size never freed before, beyond the table or of one word, allocates
// nothing. The blocks come back last-in first-out afterwards.
TEST(DataAllocator, GivingBlocksBackAllocatesNothing) {
  DataAllocator a;
  std::vector<std::pair<uint32_t *, uint32_t>> blocks;
  for (uint32_t words : {1u, 2u, 3u, 7u, 144u, 145u, 200u, 5000u, 70000u, 2u, 200u, 70001u})
    blocks.push_back({a.allocate(words), words});
  for (int k = 0; k < 1000; ++k) // more 1-word blocks than any first reserve
    blocks.push_back({a.allocate(1), 1});
  // A pool's rest of one word and one of many words go on their lists.
  a.allocate(a.getWordsLeft() - 1);
  a.allocate(2);
  a.allocate(a.getWordsLeft() - 300);
  a.allocate(301);
  a.allocate(1); // the cut point lies beyond every block above
  {
    fuzz::BudgetScope nothing(0);
    for (const auto &block : blocks)
      a.deallocate(block.first, block.second);
  }
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
    EXPECT_EQ(it->first, a.allocate(it->second)) << it->second << " words";
}

TEST(DataAllocator, FreeingALargeBlockGrowsTheTable) {
  DataAllocator a;
  uint32_t *big = a.allocate(200);
  a.allocate(1);
  a.deallocate(big, 200);
  EXPECT_EQ(208u, a.getTableSize());
  EXPECT_EQ(big, a.allocate(200));
}

// Roll-over: the rest of the newest pool becomes one free block of its own
// size, and the request is cut from a new pool.
struct RollOverCase {
  uint32_t rest;      // words left in the first pool
  uint32_t request;   // a request that does not fit
  uint32_t tableSize; // afterwards
};

TEST(DataAllocator, RequestsThatDoNotFitStartANewPool) {
  const RollOverCase cases[] = {{1, 2, 145}, {2, 3, 145}, {300, 301, 308}};
  for (const RollOverCase &c : cases) {
    DataAllocator a;
    uint32_t *first = a.allocate(POOL - c.rest);
    first[0] = 1;
    uint32_t *block = a.allocate(c.request);
    EXPECT_EQ(2u, a.getPoolCount()) << c.rest;
    EXPECT_EQ(POOL - c.request, a.getWordsLeft());
    EXPECT_EQ(c.tableSize, a.getTableSize());
    for (uint32_t k = 0; k < c.request; ++k)
      block[k] = k;
    uint32_t *rest = a.allocate(c.rest);
    EXPECT_EQ(first + POOL - c.rest, rest);
    for (uint32_t k = 0; k < c.rest; ++k)
      rest[k] = 5;
    EXPECT_TRUE(a.check(rest, c.rest));
    EXPECT_TRUE(a.check(first, POOL - c.rest));
    // Freeing the rest again puts it back on its list (it is not at the cut).
    a.deallocate(rest, c.rest);
    EXPECT_FALSE(a.check(rest, c.rest));
    EXPECT_EQ(rest, a.allocate(c.rest));
  }
}

TEST(DataAllocator, ABlockThatExactlyFillsThePoolStaysInIt) {
  DataAllocator a;
  a.allocate(POOL - 1);
  uint32_t *last = a.allocate(1);
  EXPECT_EQ(1u, a.getPoolCount());
  EXPECT_EQ(0u, a.getWordsLeft());
  *last = 3;
  a.deallocate(last, 1);
  EXPECT_EQ(1u, a.getWordsLeft());
}

// A request larger than a pool is refused in every build and leaves the
// allocator as it was: the next block still comes from the cut point.
TEST(DataAllocator, RequestsLargerThanAPoolAreRefused) {
  for (uint32_t words : {POOL + 1, POOL + 1000, UINT32_MAX}) {
    DataAllocator a;
    uint32_t *first = a.allocate(7);
    EXPECT_THROW(a.allocate(words), std::bad_alloc) << words;
    EXPECT_EQ(1u, a.getPoolCount());
    EXPECT_EQ(POOL - 7, a.getWordsLeft());
    EXPECT_EQ(145u, a.getTableSize());
    EXPECT_EQ(first + 7, a.allocate(1));
  }
  DataAllocator a;
  EXPECT_THROW(base::dataAllocatorAllocate(POOL + 1, &a), std::bad_alloc);
  EXPECT_EQ(POOL, a.getWordsLeft());
}

TEST(DataAllocator, ResetKeepsOneEmptyPool) {
  DataAllocator a;
  uint32_t *p = a.allocate(10);
  a.allocate(POOL - 15);
  a.allocate(10); // a new pool; the rest of 5 words goes on its list
  a.deallocate(p, 10);
  EXPECT_EQ(2u, a.getPoolCount());
  a.reset();
  EXPECT_EQ(1u, a.getPoolCount());
  EXPECT_EQ(POOL, a.getWordsLeft());
  uint32_t *q = a.allocate(10); // from the cut, not from a free list
  EXPECT_EQ(POOL - 10, a.getWordsLeft());
  q[9] = 1;
}

TEST(DataAllocator, PrintStats) {
  DataAllocator a;
  uint32_t *p = a.allocate(10);
  a.allocate(5);
  a.deallocate(p, 10);
  std::ostringstream out;
  a.printStats(out);
  EXPECT_EQ("DataAllocator stats: 1 pools allocated\n"
            "Total memory             : 16777216B\t= 16.0MB\n"
            "Memory allocated         : 20B\n"
            "Available in current pool: 16777156B\t= 16.0MB\n"
            "Deallocated available    : 40B\n"
            "Details of deallocated memory: [10]=40B\n",
            out.str());
}

TEST(AllocatorRecord, CallbacksReachTheirAllocator) {
  DataAllocator a;
  base::AllocatorRecord record = {&a, base::dataAllocatorAllocate, base::dataAllocatorFree};
  uint32_t *p = record.allocateBlock(3, record.context);
  uint32_t *q = record.allocateBlock(3, record.context);
  EXPECT_EQ(POOL - 6, a.getWordsLeft());
  record.freeBlock(p, 3, record.context);
  EXPECT_EQ(p, a.allocate(3));
  record.freeBlock(q, 0, record.context);
  EXPECT_TRUE(a.check(q, 3));

  const base::AllocatorRecord &d = base::defaultAllocatorRecord;
  EXPECT_EQ(nullptr, d.context);
  uint32_t *r = d.allocateBlock(4, d.context);
  r[3] = 1;
  d.freeBlock(r, 4, d.context);
  d.freeBlock(nullptr, 0, d.context);
}

} // namespace

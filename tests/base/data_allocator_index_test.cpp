/*
 * Tests the index form of DataAllocator blocks. allocateIndex returns a number whose bits above
 * INDEX_OFFSET_BITS are the pool number plus one and whose low bits are the word offset in that
 * pool. address and indexOf convert between this index and the pointer form.
 */
#include "base/data_allocator.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using base::DataAllocator;
constexpr uint32_t POOL = DataAllocator::POOL_WORDS;
constexpr uint32_t SHIFT = DataAllocator::INDEX_OFFSET_BITS;

TEST(DataAllocatorIndex, FirstBlockIsNeverIndexZero) {
  DataAllocator a;
  // A zero-word request gets index 0, which no block can have, because pool 0 is numbered 1 above
  // the shift.
  EXPECT_EQ(0u, a.allocateIndex(0));
  uint32_t first = a.allocateIndex(3);
  EXPECT_EQ(1u << SHIFT, first); // pool 0, offset 0
  uint32_t second = a.allocateIndex(2);
  EXPECT_EQ(first + 3, second);
  EXPECT_EQ(a.address(first) + 3, a.address(second));
  EXPECT_TRUE(a.check(a.address(second), 2));
}

TEST(DataAllocatorIndex, IndicesNameBlocksInEveryPool) {
  DataAllocator a;
  uint32_t inFirst = a.allocateIndex(POOL - 4);
  uint32_t inSecond = a.allocateIndex(10); // does not fit: a second pool starts
  ASSERT_EQ(2u, a.getPoolCount());
  EXPECT_EQ(2u << SHIFT, inSecond);
  a.address(inFirst)[0] = 11;
  a.address(inSecond)[9] = 22;
  EXPECT_EQ(11u, a.address(inFirst)[0]);
  EXPECT_EQ(22u, a.address(inSecond)[9]);
  EXPECT_EQ(inFirst, a.indexOf(a.address(inFirst)));
  EXPECT_EQ(inSecond + 9, a.indexOf(a.address(inSecond) + 9));
  // The rest of the first pool went to a free list: reusing it gives an
  // index in pool 0 although pool 1 is the newest.
  uint32_t rest = a.allocateIndex(4);
  // Offsets count words, so the rest of the first pool starts POOL - 4 words after inFirst and
  // keeps pool 0's number.
  EXPECT_EQ(inFirst + POOL - 4, rest);
  EXPECT_EQ(1u, rest >> SHIFT);
}

TEST(DataAllocatorIndex, FreedIndexIsReusedAndPointerBlocksIndexAlike) {
  DataAllocator a;
  uint32_t x = a.allocateIndex(5);
  uint32_t guard = a.allocateIndex(1);
  a.deallocateIndex(x, 5);
  EXPECT_FALSE(a.check(a.address(x), 5));
  EXPECT_EQ(x, a.allocateIndex(5));
  uint32_t *p = a.allocate(7);
  EXPECT_EQ(guard + 1, a.indexOf(p));
}

TEST(DataAllocatorIndex, ResetRenumbersTheKeptPool) {
  DataAllocator a;
  a.allocateIndex(POOL);
  uint32_t second = a.allocateIndex(1);
  ASSERT_EQ(2u, second >> SHIFT);
  a.reset();
  // After reset the kept pool is pool 0 again, so the first index is 1 << SHIFT, as in a fresh
  // allocator.
  EXPECT_EQ(1u << SHIFT, a.allocateIndex(1));
}

} // namespace

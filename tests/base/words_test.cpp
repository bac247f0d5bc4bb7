/*
 * Tests the base word and bit helpers: filling, copying, comparing against a value or another
 * array, bit-to-index tables and their check, folding high bits down, sorting, random bit sets and
 * finding a path's last component. Buffers carry a guard word on each side of the range to prove a
 * helper touches exactly n words.
 */
#include "base/words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// The unrolled loops split n into n mod 8 leading words and blocks of 8:
// these lengths reach every split that matters.
const size_t LENGTHS[] = {0, 1, 7, 8, 9, 16, 17, 23};

TEST(Words, FillAndCopyTouchExactlyNWords) {
  for (size_t n : LENGTHS) {
    // Index 0 and index n+1 are guards; the range starts at index 1.
    std::vector<uint32_t> buf(n + 2, 0xaaaaaaaa);
    // words_fill returns one past the last word it wrote.
    uint32_t *end = base::words_fill(buf.data() + 1, n, 0x12345678);
    EXPECT_EQ(buf.data() + 1 + n, end);
    EXPECT_EQ(0xaaaaaaaau, buf.front());
    EXPECT_EQ(0xaaaaaaaau, buf.back());
    for (size_t i = 1; i <= n; ++i)
      EXPECT_EQ(0x12345678u, buf[i]);

    // The source words i*31+1 differ from one another and from the guard value.
    std::vector<uint32_t> src(n), dst(n + 2, 0x55555555);
    for (size_t i = 0; i < n; ++i)
      src[i] = static_cast<uint32_t>(i * 31 + 1);
    base::words_copy(dst.data() + 1, src.data(), n);
    EXPECT_EQ(0x55555555u, dst.front());
    EXPECT_EQ(0x55555555u, dst.back());
    EXPECT_TRUE(std::equal(src.begin(), src.end(), dst.begin() + 1)) << "n=" << n;
  }
}

TEST(Words, DiffValueAndEqualFindADifferenceAnywhere) {
  for (size_t n : LENGTHS) {
    std::vector<uint32_t> a(n, 7), b(n, 7);
    // words_diff_value gives zero only when all n words equal the value; tests check only that a
    // difference is nonzero.
    EXPECT_EQ(0u, base::words_diff_value(a.data(), n, 7));
    EXPECT_TRUE(base::words_equal(a.data(), b.data(), n));
    for (size_t i = 0; i < n; ++i) {
      std::vector<uint32_t> c = a;
      // 0x80000007 differs from 7 only in the top bit.
      c[i] = 0x80000007;
      EXPECT_NE(0u, base::words_diff_value(c.data(), n, 7)) << n << " " << i;
      EXPECT_FALSE(base::words_equal(a.data(), c.data(), n)) << n << " " << i;
    }
  }
}

TEST(Words, EqualOnPointers) {
  uint32_t w[2] = {1, 2};
  // Two null pointers compare equal for any count.
  EXPECT_TRUE(base::words_equal(nullptr, nullptr, 5));
  EXPECT_TRUE(base::words_equal(w, w, 2));
  // One null pointer against a real array is unequal.
  EXPECT_FALSE(base::words_equal(nullptr, w, 2));
  EXPECT_FALSE(base::words_equal(w, nullptr, 2));
}

TEST(Bits, IndexTable) {
  uint32_t bits[2] = {0xb, 0x80000001}; // bits 0, 1, 3, 32, 63
  std::vector<uint32_t> table(64, 99);
  // Returns the number of set bits, writing each set bit's ordinal at that bit's position;
  // positions of clear bits keep 99.
  EXPECT_EQ(5u, base::bits_to_index_table(bits, 2, table.data()));
  EXPECT_EQ(0u, table[0]);
  EXPECT_EQ(1u, table[1]);
  EXPECT_EQ(99u, table[2]);
  EXPECT_EQ(2u, table[3]);
  EXPECT_EQ(3u, table[32]);
  EXPECT_EQ(4u, table[63]);
  // The check fails if the count is wrong (4) or if any entry is wrong (table[32] set to 2).
  EXPECT_TRUE(base::bits_check_index_table(table.data(), bits, 2, 5));
  EXPECT_FALSE(base::bits_check_index_table(table.data(), bits, 2, 4));
  table[32] = 2;
  EXPECT_FALSE(base::bits_check_index_table(table.data(), bits, 2, 5));

  uint32_t zero[2] = {0, 0};
  std::vector<uint32_t> untouched(64, 99);
  // With no bits set it returns 0 and writes nothing.
  EXPECT_EQ(0u, base::bits_to_index_table(zero, 2, untouched.data()));
  EXPECT_EQ(std::vector<uint32_t>(64, 99), untouched);
}

TEST(Bits, FoldAboveMovesBitsBelowHighestFirst) {
  struct Case {
    uint32_t in[2];
    uint32_t k;
    uint32_t out[2];
  };
  // Each set bit at or above k is cleared and the highest clear bit below k is set instead. When
  // clear bits below k run out, the rest are dropped: in the third case two bits leave and only
  // bit 31 receives one.
  const Case cases[] = {
      {{0x0, 0x3}, 33, {0x80000000, 0x1}}, // bit 33 goes to 31, bit 32 stays
      {{0x0000000f, 0xf0}, 36, {0x0000000f, 0xf}},
      {{0x7fffffff, 0x3}, 32, {0xffffffff, 0x0}}, // only one clear bit below
      {{0x5, 0x0}, 64, {0x5, 0x0}},
  };
  for (const Case &c : cases) {
    uint32_t bits[2] = {c.in[0], c.in[1]};
    base::bits_fold_above(bits, 2, c.k);
    EXPECT_EQ(c.out[0], bits[0]) << c.k;
    EXPECT_EQ(c.out[1], bits[1]) << c.k;
  }
}

TEST(Words, SortAscending) {
  srand(7);
  for (size_t n : {0, 1, 2, 3, 10, 100, 257}) {
    std::vector<uint32_t> w(n);
    base::words_random(w.data(), n);
    for (size_t i = 0; i < n; i += 4)
      w[i] = 5; // duplicates
    std::vector<uint32_t> expected = w;
    std::sort(expected.begin(), expected.end());
    base::words_sort(w.data(), n);
    EXPECT_EQ(expected, w) << n;
  }
  // The order must be unsigned: 1 comes before 0xffffffff.
  uint32_t two[2] = {0xffffffff, 1};
  base::words_sort(two, 2);
  EXPECT_EQ(1u, two[0]);
}

TEST(Bits, RandomSetsExactlyTheBitsWanted) {
  srand(11);
  for (uint32_t wanted : {0u, 1u, 17u, 40u, 64u}) {
    uint32_t bits[2];
    // wanted ranges over 0..64 across the two words, covering none and all bits.
    base::bits_random(bits, 2, wanted, 0x1);
    EXPECT_EQ(wanted, uint32_t(__builtin_popcount(bits[0]) + __builtin_popcount(bits[1])));
  }
}

TEST(Path, LastComponent) {
  // Trailing slashes are skipped, so the component is model.xml, and hasSuffix compares its end
  // with ".xml".
  const char *path = "/usr/lib/model.xml//";
  base::PathComponent c = base::pathLastComponent(path, ".xml");
  EXPECT_EQ("model.xml", std::string(c.begin, c.end));
  EXPECT_TRUE(c.hasSuffix);
  EXPECT_FALSE(base::pathLastComponent(path, ".q").hasSuffix);
  // With no slash the whole string is the component, and a null suffix is accepted.
  base::PathComponent bare = base::pathLastComponent("name", nullptr);
  EXPECT_EQ("name", std::string(bare.begin, bare.end));
  // A path of only slashes has an empty component (begin == end).
  base::PathComponent root = base::pathLastComponent("/", "x");
  EXPECT_EQ(root.begin, root.end);
}

} // namespace

/*
 * Tests the two discrete storages, which store int32 vectors under a caller-given hash and return
 * a handle word. CompressIntStorage packs many small vectors into the handle itself and puts the
 * rest in allocator blocks. Each block header carries a form code, the count and the high hash
 * bits. CopyIntStorage copies each vector into a block with a header of hash bits and count.
 * kForms lists vectors with their expected handles or block codes, and formCases patches two
 * entries that a literal cannot express. Parameterized tests drive both kinds through the factory,
 * across table doublings and across allocator pools.
 */
#include "storage/discrete_storage.h"

#include "base/data_allocator.h"
#include "base/hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using storage::CompressIntStorage;
using storage::CopyIntStorage;
using Vec = std::vector<int32_t>;

uint32_t hashOf(const Vec &v) {
  // The same hash goes to store, lookup and the header checks, so these must all use this one
  // function.
  return base::hashWords(reinterpret_cast<const uint32_t *>(v.data()), v.size(), 0);
}

Vec readBack(const storage::DiscreteStorage &s, uint32_t handle, size_t capacity) {
  // The buffer has one word more than the vector needs. The result is cut to the count that read
  // returns, so a wrong count shows up as a mismatch.
  Vec out(capacity + 1, 0x5a5a5a5a);
  out.resize(s.read(out.data(), handle));
  return out;
}

Vec ramp(uint32_t n, int32_t start) {
  Vec v(n);
  for (uint32_t i = 0; i < n; ++i)
    v[i] = start + int32_t(i);
  return v;
}

struct FormCase {
  const char *what;
  Vec values;
  uint32_t handle; // exact handle word; 0 with blockCode set for a stored block
  // The form code expected in the low three bits of a block header. 0 means the handle is inline
  // and must equal handle exactly.
  uint32_t blockCode;
};

// Handle words worked out by hand from the layout of each form.
const FormCase kForms[] = {
    {"empty", {}, 0, 0},
    {"constant zeros", {0, 0, 0}, 13, 0},
    {"constant minus ones", {-1, -1}, 0x80000000u | 2 << 2 | 1, 0},
    {"one zero is constant", {0}, 1 << 2 | 1, 0},
    {"single value", {5}, 5 << 6 | 14, 0},
    {"single negative", {-300}, 0xffffb50eu, 0},
    {"single largest", {0x1ffffff}, 0x7fffffceu, 0},
    {"single smallest", {-0x2000000}, 0x8000000eu, 0},
    {"1-bit fields", {0, -1, 0}, 0x432, 0},
    {"1-bit fields, 23 values", Vec(22, 0), 0, 0}, // patched below
    {"2-bit fields", {1, -2}, 0x926, 0},
    {"4-bit fields", {7, -8, 0}, 0x43ba, 0},
    {"8-bit fields", {100, -100, 3}, 0xe7193e, 0},
    {"block of 8-bit fields", {100, -100, 3, 4}, 0, 3},
    {"single too large", {0x2000000}, 0, 5},
    {"24 bits of 0/-1 need a block", Vec(24, 0), 0, 1},
    {"13 two-bit values need a block", Vec(13, 1), 0, 1},
    {"16-bit block", {0x7fff, -0x8000, 0, 0}, 0, 4},
    {"32-bit block", {0x8000, 1, 2, 3}, 0, 5},
};

std::vector<FormCase> formCases() {
  std::vector<FormCase> cases(std::begin(kForms), std::end(kForms));
  for (FormCase &c : cases) {
    if (std::string(c.what) == "1-bit fields, 23 values") {
      c.values.push_back(-1); // 22 zeros then -1: count 23, bit 9 + 22 set
      c.handle = 2 | 23 << 4 | 1u << 31;
    }
    if (std::string(c.what) == "24 bits of 0/-1 need a block")
      c.values[5] = -1;
  }
  return cases;
}

TEST(CompressIntStorage, EveryFormHasItsHandleAndReadsBack) {
  base::DataAllocator allocator;
  CompressIntStorage s(&allocator, storage::TableLoad::kOnePerBucket);
  for (const FormCase &c : formCases()) {
    SCOPED_TRACE(c.what);
    uint32_t before = s.getCount();
    uint32_t h = s.store(c.values.data(), uint32_t(c.values.size()), hashOf(c.values));
    if (c.blockCode == 0) {
      EXPECT_EQ(c.handle, h);
      EXPECT_EQ(before, s.getCount()); // inline forms take no block
    } else {
      // A block handle is nonzero, with its two low bits clear. Shifting it right by two gives the
      // allocator index of the header.
      ASSERT_EQ(0u, h & 3);
      ASSERT_NE(0u, h);
      EXPECT_EQ(before + 1, s.getCount());
      const uint32_t *header = allocator.address(h >> 2);
      EXPECT_EQ(c.blockCode, header[0] & 7);
      // The mask 0xffe8 also covers bit 3, so this also checks that bit is clear for these short
      // counts.
      EXPECT_EQ(uint32_t(c.values.size()) << 5, header[0] & 0xffe8);
      EXPECT_EQ(hashOf(c.values) & 0xffff0000u, header[0] & 0xffff0000u);
    }
    EXPECT_EQ(c.values, readBack(s, h, c.values.size()));
    EXPECT_TRUE(s.equals(c.values.data(), uint32_t(c.values.size()), h));
    EXPECT_EQ(h, s.lookup(c.values.data(), uint32_t(c.values.size()), hashOf(c.values)));
    Vec other = c.values;
    other.push_back(0);
    // A trailing zero must not match, even for all-zero vectors: the count is part of what the
    // handle encodes.
    EXPECT_FALSE(s.equals(other.data(), uint32_t(other.size()), h));
    if (!c.values.empty()) {
      other = c.values;
      other.back() ^= 1;
      EXPECT_FALSE(s.equals(other.data(), uint32_t(other.size()), h));
    }
  }
}

TEST(CompressIntStorage, BlockCountsAtTheHeaderLimit) {
  base::DataAllocator allocator;
  CompressIntStorage s(&allocator, storage::TableLoad::kOnePerBucket);
  // 2047 is the largest count the 11-bit header field holds. 2048 sets bit 3 and moves the count
  // into the next word.
  for (uint32_t n : {2047u, 2048u}) {
    SCOPED_TRACE(n);
    // Values run from -1000 to -1000 + 2047 = 1047, too wide for 8-bit fields, so the block uses
    // form code 4.
    Vec v = ramp(n, -1000); // spans 16-bit fields
    uint32_t h = s.store(v.data(), n, hashOf(v));
    const uint32_t *header = allocator.address(h >> 2);
    EXPECT_EQ(4u, header[0] & 7);
    if (n == 2047) {
      EXPECT_EQ(0u, header[0] & 8);
      EXPECT_EQ(2047u, (header[0] >> 5) & 0x7ff);
    } else {
      EXPECT_EQ(8u, header[0] & 0xfff8); // bit 3 alone; the count follows
      EXPECT_EQ(2048u, header[1]);
    }
    EXPECT_EQ(v, readBack(s, h, n));
    EXPECT_TRUE(s.equals(v.data(), n, h));
  }
}

TEST(CopyIntStorage, CountsAtTheHeaderLimitAndHandles) {
  base::DataAllocator allocator;
  CopyIntStorage s(&allocator, storage::TableLoad::kOnePerBucket);
  Vec empty;
  // The empty vector gets handle 0 and needs no block.
  EXPECT_EQ(0u, s.store(empty.data(), 0, hashOf(empty)));
  EXPECT_TRUE(s.equals(empty.data(), 0, 0));
  for (uint32_t n : {1u, 0x7fffu, 0x8000u}) {
    SCOPED_TRACE(n);
    Vec v = ramp(n, -7);
    uint32_t h = s.store(v.data(), n, hashOf(v));
    // Copy handles are the allocator index itself, without the shift that compressed handles use.
    const uint32_t *header = allocator.address(h);
    // Counts up to 0x7fff share the header word with the high hash bits. 0x8000 puts the flag
    // 0x8000 there and the count in the next word.
    if (n <= 0x7fff) {
      EXPECT_EQ((hashOf(v) & 0xffff0000u) | n, header[0]);
    } else {
      EXPECT_EQ((hashOf(v) & 0xffff0000u) | 0x8000u, header[0]);
      EXPECT_EQ(n, header[1]);
    }
    EXPECT_EQ(v, readBack(s, h, n));
    EXPECT_TRUE(s.equals(v.data(), n, h));
    // equals checks the count, so the same data one word shorter does not match.
    EXPECT_FALSE(s.equals(v.data(), n - 1, h));
  }
}

// Both kinds: one copy per distinct vector, and every entry findable after
// the table doubled past 2^16 buckets (the split then reads the headers).
class DiscreteKinds : public ::testing::TestWithParam<int> {};

TEST_P(DiscreteKinds, StoresEachVectorOnceThroughDoublings) {
  base::DataAllocator allocator;
  std::unique_ptr<storage::DiscreteStorage> s(
      storage::newDiscreteStorage(&allocator, storage::TableLoad::kOnePerBucket, GetParam()));
  // The factory's kind 1 is the compressing storage and kind 0 the copying one.
  EXPECT_STREQ(GetParam() == 1 ? "Compress integers" : "Copy integers", s->getName());
  const uint32_t n = 70000;
  std::vector<uint32_t> handles(n);
  for (uint32_t i = 0; i < n; ++i) {
    // The first two values depend on i, so all 70000 vectors differ.
    Vec v = {int32_t(i) * 977, -int32_t(i), 12345, int32_t(i & 7)};
    handles[i] = s->store(v.data(), 4, hashOf(v));
  }
  EXPECT_EQ(n, s->getCount());
  // 131072 is 2^17, the smallest power of two not below 70000 with one entry per bucket.
  EXPECT_EQ(131072u, s->getBucketCount());
  for (uint32_t i = 0; i < n; i += 7) {
    Vec v = {int32_t(i) * 977, -int32_t(i), 12345, int32_t(i & 7)};
    // Storing an existing vector returns its first handle instead of a new block.
    EXPECT_EQ(handles[i], s->store(v.data(), 4, hashOf(v)));
    EXPECT_EQ(handles[i], s->lookup(v.data(), 4, hashOf(v)));
    EXPECT_EQ(v, readBack(*s, handles[i], 4));
  }
  EXPECT_EQ(n, s->getCount()); // no new block for a stored vector
  Vec fresh = {1, 2, 3, 999999};
  EXPECT_EQ(storage::kNoHandle, s->lookup(fresh.data(), 4, hashOf(fresh)));
}

// Handles name blocks by allocator index: blocks in a second pool are found
// and read back like those in the first.
TEST_P(DiscreteKinds, BlocksBeyondTheFirstPool) {
  base::DataAllocator allocator;
  std::unique_ptr<storage::DiscreteStorage> s(
      storage::newDiscreteStorage(&allocator, storage::TableLoad::kOnePerBucket, GetParam()));
  const uint32_t n = 5000, count = 1000; // 5M words: two pools
  std::vector<uint32_t> handles;
  for (uint32_t k = 0; k < count; ++k) {
    // Each ramp starts 100000 above the last, so the 1000 vectors are distinct.
    Vec v = ramp(n, int32_t(k) * 100000);
    handles.push_back(s->store(v.data(), n, hashOf(v)));
  }
  ASSERT_EQ(2u, allocator.getPoolCount());
  for (uint32_t k : {0u, 1u, 837u, 838u, 999u}) {
    Vec v = ramp(n, int32_t(k) * 100000);
    EXPECT_EQ(handles[k], s->store(v.data(), n, hashOf(v))) << k;
    EXPECT_EQ(v, readBack(*s, handles[k], n)) << k;
  }
  EXPECT_EQ(count, s->getCount());
}

// 0 runs the copying storage and 1 the compressing one.
INSTANTIATE_TEST_SUITE_P(Kinds, DiscreteKinds, ::testing::Values(0, 1));

} // namespace

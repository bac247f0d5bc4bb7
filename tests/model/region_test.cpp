/*
 * Tests model::region, a zone of clock bounds: creating it or placing it in caller memory, setZero
 * against init, intersection, cloning with weakened upper bounds, equality, relation codes,
 * copying, encoding and conversion to a CDD. Zones made here are owned by unique_ptr with a
 * deleter that calls region::destroy. box builds closed zones of dimension 3 through
 * dbm_constrain_n. The CDD test restarts the process-wide diagram package and shuts it down at the
 * end.
 */
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "base/exceptions.h"
#include "cdd/cdd.h"
#include "dbm/dbm.h"
#include "dbm/dbm_encoding.h"
#include "model/region.h"

namespace {

using model::region;

// Pairs with region::create in make, so every owned zone goes back through region::destroy.
struct ZoneDeleter {
  void operator()(region *zone) const { region::destroy(zone); }
};
using Zone = std::unique_ptr<region, ZoneDeleter>;

Zone make(uint32_t dim, bool init = true) { return Zone(region::create(dim, init)); }

/// A closed zone of dimension 3 (clocks x = 1, y = 2) bounded by
/// lx <= x <= ux and ly <= y <= uy.
Zone box(int32_t lx, int32_t ux, int32_t ly, int32_t uy) {
  Zone z = make(3);
  ClockConstraint c[4] = {
      {1, 0, dbm_weak(ux)}, {0, 1, dbm_weak(-lx)}, {2, 0, dbm_weak(uy)}, {0, 2, dbm_weak(-ly)}};
  // Each box used in these tests has lx <= ux and ly <= uy, so the constraint call is expected to
  // return 1.
  EXPECT_EQ(1, dbm_constrain_n(z->bounds(), 3, c, 4));
  return z;
}

TEST(ZoneTest, CreateStoresDimensionAndInitialises) {
  Zone z = make(3);
  EXPECT_EQ(3u, z->getDim());
  // A zone takes one dimension word plus dim * dim bounds: 1 + 3 * 3 = 10 here, and 255 * 255 + 1
  // in the Dimension255 test.
  EXPECT_EQ(10u, region::size(3));
  EXPECT_EQ(1, dbm_is_init(z->bounds(), 3));
}

TEST(ZoneTest, SetZeroDiffersFromInit) {
  Zone zero = make(3);
  zero->setZero();
  // After setZero all nine bounds are 1. Init puts 1 only on row 0 and the diagonal and
  // dbm_INFINITY elsewhere, so the two zones differ.
  for (uint32_t k = 0; k < 9; ++k)
    EXPECT_EQ(1, zero->bounds()[k]) << k;
  Zone init = make(3);
  for (uint32_t i = 0; i < 3; ++i)
    for (uint32_t j = 0; j < 3; ++j)
      EXPECT_EQ(i == 0 || i == j ? 1 : dbm_INFINITY, init->at(i, j)) << i << "," << j;
  EXPECT_FALSE(*zero == *init);
}

TEST(ZoneTest, PlaceWritesOnlyTheDimensionUnlessInit) {
  std::vector<uint32_t> block(region::size(2), 0xdeadbeef);
  // With init false, place writes only the dimension word into the block, and the zone's address
  // is the block's address. The bounds keep the 0xdeadbeef filler.
  region *z = region::place(2, false, block.data());
  ASSERT_EQ(static_cast<void *>(block.data()), static_cast<void *>(z));
  EXPECT_EQ(2u, block[0]);
  for (size_t k = 1; k < block.size(); ++k)
    EXPECT_EQ(0xdeadbeef, block[k]);
  region::place(2, true, block.data());
  EXPECT_EQ(1, dbm_is_init(z->bounds(), 2));
  EXPECT_EQ(nullptr, region::place(2, true, nullptr));
  region::destroy(nullptr); // allowed, does nothing
}

TEST(ZoneTest, IntersectWithDisjointZone) {
  Zone a = box(0, 3, 0, 10);
  Zone b = box(5, 8, 0, 10);
  EXPECT_FALSE(a->intersect(*b));
  // An empty intersection leaves bound (0, 0) at 0 instead of 1, and isEmpty reports that.
  EXPECT_EQ(0, a->at(0, 0));
  EXPECT_TRUE(a->isEmpty());
}

TEST(ZoneTest, IntersectWithOverlappingZone) {
  Zone a = box(0, 6, 0, 10);
  Zone b = box(4, 8, 2, 3);
  ASSERT_TRUE(a->intersect(*b));
  EXPECT_FALSE(a->isEmpty());
  // Worked case: x in [0, 6] meets [4, 8] to give [4, 6], and y in [0, 10] meets [2, 3] to give
  // [2, 3].
  EXPECT_TRUE(*a == *box(4, 6, 2, 3));
}

TEST(ZoneTest, CloneWeakUpperWeakensOnlyTheClone) {
  Zone z = make(2);
  ASSERT_EQ(1, dbm_constrain_one(z->bounds(), 2, 1, 0, dbm_strict(5)));
  Zone weak(z->cloneWeakUpper());
  EXPECT_EQ(dbm_weak(5), weak->at(1, 0));
  EXPECT_EQ(dbm_strict(5), z->at(1, 0));
  EXPECT_EQ(2u, weak->getDim());
}

TEST(ZoneTest, EqualityNeedsEqualDimensions) {
  Zone a = make(2), b = make(3);
  b->bounds()[0] = 1; // the first bounds agree word for word
  EXPECT_FALSE(*a == *b);
  EXPECT_FALSE(*b == *a);
  Zone c = make(0), d = make(0);
  EXPECT_TRUE(*c == *d);
  Zone e = make(3);
  EXPECT_TRUE(*b == *e);
  e->at(2, 1) = dbm_weak(4);
  EXPECT_TRUE(*b != *e);
}

TEST(ZoneTest, RelationCodes) {
  struct Case {
    Zone a, b;
    int expected;
  };
  Case cases[] = {
      {box(0, 5, 0, 5), box(0, 5, 0, 5), 3},
      {box(0, 5, 0, 5), box(1, 4, 1, 4), 1},
      {box(1, 4, 1, 4), box(0, 5, 0, 5), 2},
      {box(0, 3, 0, 5), box(2, 5, 0, 5), 0},
      {make(1), make(1), 3}, // below dimension 2 everything is equal
  };
  for (Case &c : cases)
    EXPECT_EQ(c.expected, c.a->relation(*c.b));
  Zone z = box(1, 2, 3, 4);
  EXPECT_EQ(3, z->relation(*z));
}

TEST(ZoneTest, Dimension255) {
  Zone z = make(255);
  EXPECT_EQ(255u, z->getDim());
  EXPECT_EQ(size_t(255) * 255 + 1, region::size(255));
  EXPECT_EQ(1, dbm_is_init(z->bounds(), 255));
  z->at(254, 0) = dbm_weak(7);
  Zone copy(z->clone());
  EXPECT_TRUE(*copy == *z);
  EXPECT_EQ(dbm_weak(7), copy->at(254, 0));
}

TEST(ZoneTest, CopyBelowAndFromBlockCopySize) {
  // 13 * 13 = 169 words go word by word, 14 * 14 = 196 by block copy.
  for (uint32_t dim : {2u, 13u, 14u, 20u}) {
    Zone from = make(dim);
    for (uint32_t k = 0; k < dim * dim; ++k)
      from->bounds()[k] = static_cast<int32_t>(k * 3 + 1);
    // The extra word past the zone catches any write beyond the zone's size.
    std::vector<uint32_t> block(region::size(dim) + 1, 0xabababab);
    region *to = region::place(dim, false, block.data());
    EXPECT_EQ(to, &to->copy(*from));
    EXPECT_TRUE(*to == *from) << dim;
    EXPECT_EQ(0xabababab, block.back()) << dim; // nothing past the zone
    Zone cloned(from->clone());
    EXPECT_TRUE(*cloned == *from) << dim;
  }
}

TEST(ZoneTest, CopyLeavesTheDimensionWord) {
  Zone from = make(2);
  std::vector<uint32_t> block(region::size(2), 0);
  region *to = region::place(2, false, block.data());
  // The dimension word is set before the copy to check that copy leaves it untouched.
  block[0] = 2;
  to->copy(*from);
  EXPECT_EQ(2u, block[0]);
}

TEST(ZoneTest, EncodeDecodeAndRelationEncoded) {
  Zone a = box(1, 4, 2, 6);
  // The encoded zone starts 3 words into the block. The free call below passes the same offset
  // plus the encoded size.
  uint32_t *block = a->encode(true, false, nullptr, base::defaultAllocate, base::defaultFree, 3);
  const uint32_t *encoded = block + 3;
  Zone back = make(3, false);
  back->decode(encoded);
  EXPECT_TRUE(*back == *a);

  std::vector<int32_t> scratch(9);
  // The encoded form is compared as the zone a, with the same codes as relation.
  EXPECT_EQ(3, a->relationEncoded(encoded, scratch.data()));
  EXPECT_EQ(1, box(0, 5, 0, 7)->relationEncoded(encoded, scratch.data()));
  EXPECT_EQ(2, box(2, 3, 3, 4)->relationEncoded(encoded, scratch.data()));
  EXPECT_EQ(0, box(0, 2, 0, 2)->relationEncoded(encoded, scratch.data()));
  // Without scratch only inclusion is decided.
  EXPECT_EQ(2, box(2, 3, 3, 4)->relationEncoded(encoded, nullptr));
  EXPECT_EQ(0, box(0, 5, 0, 7)->relationEncoded(encoded, nullptr));
  base::defaultFree(block, 3 + static_cast<uint32_t>(dbm_encoded_size(encoded)), nullptr);
}

TEST(ZoneTest, ToCddHoldsExactlyTheZone) {
  // The diagram package is process-wide: start it afresh for three clocks.
  cdd_done();
  ASSERT_EQ(0, cdd_init(64, 1000, 100));
  // The diagram package must report 3 clocks to match box's dimension.
  ASSERT_EQ(3, cdd_add_clocks(3));
  {
    Zone z = box(1, 4, 2, 6);
    cdd diagram = z->toCDD();
    Zone back = make(3, false);
    // Taking the diagram's one zone out leaves nothing behind.
    cdd rest(cdd_remove_dbm(cdd_reduce(diagram), back->bounds(), 3));
    EXPECT_TRUE(*back == *z);
    EXPECT_EQ(cdd_false(), rest.edge());
  }
  cdd_done();
}

} // namespace

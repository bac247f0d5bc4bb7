/*
 * Checks each zone storage kind made by newZoneStorage: the name the factory gives it, reference
 * counting with its cap, the special handle for dimension one, the relation against dbm_relation
 * on the stored zones, and lookups after many table doublings. Each parameterised test gets a
 * fresh store, stores zones by content and hash, reads them back by handle and compares them with
 * the zone built by zoneOf or randomNarrowing. Tests release what they store when they check that
 * getCount returns to zero at the end.
 */
#include "storage/zone_storage.h"

#include "base/data_allocator.h"
#include "dbm/dbm.h"
#include "storage/discrete_storage.h"
#include "zone_fixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace {

using storage_test::hashOf;
using storage_test::Zone;
using storage_test::zoneOf;

// Pairs a factory kind with the exact text getName must return for it.
struct KindName {
  int kind;
  const char *name;
};
// Kinds 0, 1 and 7 expect the same name, so the test also checks that they give the same storage.
const KindName kKinds[] = {{0, "DBM copy without diagonal"},
                           {1, "DBM copy without diagonal"},
                           {2, "DBM copy on int16 without diagonal"},
                           {3, "DBM minimal graph reduction"},
                           {4, "DBM minimal graph reduction on int16"},
                           {7, "DBM copy without diagonal"}};

TEST(ZoneStorage, FactoryKinds) {
  base::DataAllocator allocator;
  for (const KindName &k : kKinds) {
    std::unique_ptr<storage::ZoneStorage> s(
        storage::newZoneStorage(&allocator, storage::TableLoad::kOnePerBucket, k.kind));
    EXPECT_STREQ(k.name, s->getName()) << k.kind;
  }
}

// The allocator is declared before the store, so it is built first and destroyed last, and
// outlives every node the store holds.
class ZoneKinds : public ::testing::TestWithParam<int> {
protected:
  base::DataAllocator allocator;
  std::unique_ptr<storage::ZoneStorage> store{
      storage::newZoneStorage(&allocator, storage::TableLoad::kOnePerBucket, GetParam())};
};

TEST_P(ZoneKinds, ReferencesKeepAZoneUntilTheLastRelease) {
  const uint32_t dim = 3;
  Zone a = zoneOf(dim, {{1, 0, 5, 1}, {0, 2, -1, 0}, {1, 2, 2, 1}});
  Zone b = zoneOf(dim, {{2, 0, 4, 1}});
  uint32_t ha = store->store(a.data(), dim, hashOf(a));
  uint32_t hb = store->store(b.data(), dim, hashOf(b));
  ASSERT_NE(ha, hb);
  // An equal zone is found again: same handle, one more reference, and no new node, so getCount
  // stays at 2.
  EXPECT_EQ(ha, store->store(a.data(), dim, hashOf(a)));
  EXPECT_EQ(2u, store->getReferences(ha));
  EXPECT_EQ(2u, store->getCount());
  // Dropping one of two references keeps the node, and read still gives back a.
  store->release(ha);
  EXPECT_EQ(2u, store->getCount());
  Zone back(dim * dim);
  store->read(back.data(), ha);
  EXPECT_EQ(a, back);
  store->release(ha);
  EXPECT_EQ(1u, store->getCount());
  // b is still found and whole after a left its chain.
  EXPECT_EQ(hb, store->store(b.data(), dim, hashOf(b)));
  store->read(back.data(), hb);
  EXPECT_EQ(b, back);
  // a comes back as a new node.
  uint32_t again = store->store(a.data(), dim, hashOf(a));
  EXPECT_EQ(1u, store->getReferences(again));
  EXPECT_EQ(2u, store->getCount());
}

// The reference count saturates: 65536 stores leave it at 65535, and once stuck there no number of
// releases lowers it or frees the zone.
TEST_P(ZoneKinds, CountSticksAt65535) {
  const uint32_t dim = 2;
  Zone a = zoneOf(dim, {{1, 0, 3, 1}});
  uint32_t h = 0;
  for (int i = 0; i < 65536; ++i)
    h = store->store(a.data(), dim, hashOf(a));
  EXPECT_EQ(0xffffu, store->getReferences(h));
  for (int i = 0; i < 70000; ++i)
    store->release(h);
  EXPECT_EQ(1u, store->getCount());
  EXPECT_EQ(0xffffu, store->getReferences(h));
}

// A zone of dimension one is never stored as a node: handle 0 is returned, getCount stays 0, and
// read writes the single entry.
TEST_P(ZoneKinds, DimensionOneIsHandleZero) {
  Zone one = {1};
  EXPECT_EQ(0u, store->store(one.data(), 1, hashOf(one)));
  EXPECT_EQ(0u, store->getCount());
  int32_t back = 77;
  store->read(&back, 0);
  EXPECT_EQ(1, back);
  EXPECT_EQ(3, store->relation(one.data(), 1, 0));
  store->release(0);
  bool exact = false;
  // Setting EXACT_RELATION to false changes the answer for the same probe and handle from 3 to 2,
  // so the property is read on each relation call.
  store->setProperty(storage::keys::EXACT_RELATION, &exact);
  EXPECT_EQ(2, store->relation(one.data(), 1, 0));
}

// The relation on stored zones must agree with dbm_relation on the decoded
// zones, also where the stored graph leaves a superset undecided by its
// constraints alone.
TEST_P(ZoneKinds, RelationAgreesWithDecodeAndCompare) {
  // Fixed seeds per dimension make any failing round reproducible, and seen makes each dimension's
  // 300 rounds hit all four relation codes.
  for (uint32_t dim : {2u, 3u, 5u, 8u}) {
    std::mt19937 rng(1234 + dim);
    int seen[4] = {0, 0, 0, 0};
    for (int round = 0; round < 300; ++round) {
      Zone base = storage_test::randomNarrowing(storage_test::initZone(dim), dim, rng, 3, 6);
      Zone stored = storage_test::randomNarrowing(base, dim, rng, int(rng() % 3), 6);
      // Rounds cycle the probe's start: the wider base, the stored zone itself, or the
      // unconstrained zone with two extra narrowings.
      const Zone &from = round % 3 == 0   ? base
                         : round % 3 == 1 ? stored
                                          : storage_test::initZone(dim);
      Zone probe = storage_test::randomNarrowing(from, dim, rng,
                                                 int(rng() % 3) + (round % 3 == 2 ? 2 : 0), 6);
      uint32_t h = store->store(stored.data(), dim, hashOf(stored));
      Zone decoded(dim * dim);
      store->read(decoded.data(), h);
      ASSERT_EQ(stored, decoded);
      int expected = dbm_relation(probe.data(), stored.data(), dim);
      ++seen[expected];
      ASSERT_EQ(expected, store->relation(probe.data(), dim, h))
          << "dim " << dim << " round " << round;
      // Each round frees its zone, so the final getCount of 0 checks that no reference is lost.
      store->release(h);
    }
    for (int code = 0; code < 4; ++code)
      EXPECT_GT(seen[code], 0) << "dim " << dim << " never gave relation " << code;
  }
  EXPECT_EQ(0u, store->getCount());
}

TEST_P(ZoneKinds, ManyZonesSurviveDoublings) {
  const uint32_t dim = 3;
  std::vector<uint32_t> handles;
  // The bound on clock 1 is c, so all 70000 zones are distinct, and the count and bucket total
  // show the table doubled up to 131072 buckets.
  for (int32_t c = 0; c < 70000; ++c) {
    Zone z = zoneOf(dim, {{1, 0, c, 1}, {2, 0, c % 97 + 1, 0}});
    handles.push_back(store->store(z.data(), dim, hashOf(z)));
  }
  EXPECT_EQ(70000u, store->getCount());
  EXPECT_EQ(131072u, store->getBucketCount());
  // Each c divisible by 3 is stored again (reference 2) and released twice. There are 23334 such
  // values, 0, 3, …, 69999, hence the expected count.
  for (int32_t c = 0; c < 70000; c += 3) {
    Zone z = zoneOf(dim, {{1, 0, c, 1}, {2, 0, c % 97 + 1, 0}});
    EXPECT_EQ(handles[c], store->store(z.data(), dim, hashOf(z)));
    store->release(handles[c]);
    store->release(handles[c]);
  }
  EXPECT_EQ(70000u - 23334u, store->getCount());
  // Zones with c of remainder 1 were never released and must still decode exactly after the
  // removals around them.
  for (int32_t c = 1; c < 70000; c += 3) {
    Zone z = zoneOf(dim, {{1, 0, c, 1}, {2, 0, c % 97 + 1, 0}});
    Zone back(dim * dim);
    store->read(back.data(), handles[c]);
    ASSERT_EQ(z, back);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ZoneKinds, ::testing::Values(2, 4));

} // namespace

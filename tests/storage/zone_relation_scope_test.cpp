// The relation that decides only what its caller tells apart: wherever the
// caller cares, it must give the full answer; where it does not, only the
// merged code.
#include "storage/zone_storage.h"

#include "base/data_allocator.h"
#include "dbm/dbm.h"
#include "zone_fixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace {

using storage::RelationScope;
using storage_test::hashOf;
using storage_test::Zone;

// What the scoped relation must answer, from the full relation code.
int merged(int full, RelationScope scope) {
  if (!storage::tellsEqual(scope) && (full == DBM_EQUAL || full == DBM_SUBSET))
    return DBM_SUBSET;
  if (!storage::tellsSuperset(scope) && (full == DBM_SUPERSET || full == DBM_DIFFERENT))
    return DBM_DIFFERENT;
  return full;
}

class ZoneRelationScope : public ::testing::TestWithParam<int> {
protected:
  base::DataAllocator allocator;
  std::unique_ptr<storage::ZoneStorage> store{
      storage::newZoneStorage(&allocator, storage::TableLoad::kOnePerBucket, GetParam())};
};

TEST_P(ZoneRelationScope, AgreesWithTheFullRelationWhereTheCallerCares) {
  for (uint32_t dim : {2u, 3u, 5u, 9u}) {
    std::mt19937 rng(4321 + dim);
    int seen[4] = {0, 0, 0, 0};
    for (int round = 0; round < 400; ++round) {
      Zone base = storage_test::randomNarrowing(storage_test::initZone(dim), dim, rng, 3, 6);
      Zone stored = storage_test::randomNarrowing(base, dim, rng, int(rng() % 3), 6);
      // Probes inside, equal to, around and beside the stored zone.
      const Zone &from = round % 4 == 0   ? base
                         : round % 4 == 1 ? stored
                                          : storage_test::initZone(dim);
      Zone probe = storage_test::randomNarrowing(from, dim, rng,
                                                 int(rng() % 3) + (round % 4 >= 2 ? 2 : 0), 6);
      const uint32_t h = store->store(stored.data(), dim, hashOf(stored));
      const int full = dbm_relation(probe.data(), stored.data(), dim);
      ++seen[full];
      for (RelationScope scope : {RelationScope::kInclusion, RelationScope::kEqual,
                                  RelationScope::kSuperset, RelationScope::kFull}) {
        ASSERT_EQ(merged(full, scope), merged(store->relation(probe.data(), dim, h, scope), scope))
            << "dim " << dim << " round " << round << " scope " << static_cast<unsigned>(scope);
      }
      // Both distinctions asked for: exactly the full relation.
      ASSERT_EQ(full, store->relation(probe.data(), dim, h, RelationScope::kFull));
      store->release(h);
    }
    for (int code = 0; code < 4; ++code)
      EXPECT_GT(seen[code], 0) << "dim " << dim << " never gave relation " << code;
  }
  EXPECT_EQ(0u, store->getCount());
}

// The zone of dim 1 has no stored node: the scoped relation answers as the
// full one.
TEST_P(ZoneRelationScope, DimensionOneAnswersAsTheFullRelation) {
  Zone one = storage_test::initZone(1);
  const uint32_t h = store->store(one.data(), 1, hashOf(one));
  EXPECT_EQ(store->relation(one.data(), 1, h),
            store->relation(one.data(), 1, h, RelationScope::kFull));
  EXPECT_EQ(DBM_EQUAL, store->relation(one.data(), 1, h, RelationScope::kInclusion));
  store->release(h);
}

// Zones of many clocks with few constraints are read back through shortest
// paths over the stored graph, dense ones by closing in place: both must
// give the zone that was stored, and the relation must agree on them.
TEST_P(ZoneRelationScope, ManyClocksReadBackAndCompare) {
  for (uint32_t dim : {20u, 33u, 48u}) {
    std::mt19937 rng(99 + dim);
    for (int round = 0; round < 40; ++round) {
      const int constraints = round % 2 == 0 ? 4 + round % 7 : int(dim) * 3;
      Zone stored =
          storage_test::randomNarrowing(storage_test::initZone(dim), dim, rng, constraints, 20);
      Zone probe = storage_test::randomNarrowing(
          round % 3 == 0 ? stored : storage_test::initZone(dim), dim, rng, constraints / 2, 20);
      const uint32_t h = store->store(stored.data(), dim, hashOf(stored));
      Zone back(size_t(dim) * dim);
      store->read(back.data(), h);
      ASSERT_EQ(stored, back) << "dim " << dim << " round " << round;
      ASSERT_EQ(dbm_relation(probe.data(), stored.data(), dim),
                store->relation(probe.data(), dim, h, RelationScope::kFull))
          << "dim " << dim << " round " << round;
      // Storing the same zone again finds it.
      EXPECT_EQ(h, store->store(stored.data(), dim, hashOf(stored)));
      store->release(h);
      store->release(h);
    }
  }
  EXPECT_EQ(0u, store->getCount());
}

INSTANTIATE_TEST_SUITE_P(Kinds, ZoneRelationScope, ::testing::Values(1, 2, 3, 4));

} // namespace

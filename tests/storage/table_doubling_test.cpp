// A doubling of a small store's table recomputes each entry's hash from its
// content, into scratch memory sized for the largest entry. That memory is
// had before the first entry moves: were it grown part-way, a failure would
// leave the moved entries out of the table. Each store here holds entries of
// several sizes, the larger ones met late, and every allocation of the store
// that doubles the table fails once in turn; every entry must stay found.

#include "storage/discrete_storage.h"
#include "storage/zone_storage.h"

#include "base/data_allocator.h"
#include "base/hash.h"
#include "fuzz/allocation_budget.h"
#include "zone_fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace {

using Values = std::vector<int32_t>;

uint32_t hashOf(const Values &v) {
  return base::hashWords(reinterpret_cast<const uint32_t *>(v.data()), v.size(), 0);
}

// Stores `next` with each allocation point failing once in turn, then for
// good; after each failure `intact` must hold.
template <class Store, class Intact> void storeFailingEachAllocation(Store store, Intact intact) {
  for (std::size_t n = 1;; ++n) {
    bool failed;
    try {
      fuzz::FailingAllocation failing(n);
      store();
      failed = failing.failed();
    } catch (const std::bad_alloc &) {
      failed = true;
    }
    SCOPED_TRACE(n);
    intact();
    if (!failed)
      return;
  }
}

TEST(TableDoubling, AFailedDoublingOfIntegerBlocksLosesNoEntry) {
  base::DataAllocator allocator;
  storage::CompressIntStorage store(&allocator, storage::TableLoad::kOnePerBucket);
  std::vector<Values> vectors;
  std::vector<uint32_t> handles;
  // Blocks of 3 to 40 values (the shortest may be inline, not counted).
  for (int32_t k = 0; store.getCount() + 1 <= store.getBucketCount() - 1; ++k) {
    Values v(3 + (k * 7) % 38, 100 + k);
    v[0] = -100 - k;
    handles.push_back(store.store(v.data(), uint32_t(v.size()), hashOf(v)));
    vectors.push_back(v);
  }
  const uint32_t buckets = store.getBucketCount();
  const uint32_t count = store.getCount();
  const Values next(41, 77);
  storeFailingEachAllocation([&] { store.store(next.data(), uint32_t(next.size()), hashOf(next)); },
                             [&] {
                               for (size_t i = 0; i < vectors.size(); ++i)
                                 ASSERT_EQ(handles[i], store.lookup(vectors[i].data(),
                                                                    uint32_t(vectors[i].size()),
                                                                    hashOf(vectors[i])))
                                     << "entry " << i;
                             });
  EXPECT_EQ(2 * buckets, store.getBucketCount());
  EXPECT_EQ(count + 1, store.getCount());
}

TEST(TableDoubling, AFailedDoublingOfZonesLosesNoEntry) {
  using storage_test::Zone;
  base::DataAllocator allocator;
  std::unique_ptr<storage::ZoneStorage> store(
      storage::newZoneStorage(&allocator, storage::TableLoad::kOnePerBucket, 2));
  struct Entry {
    uint32_t dim;
    Zone zone;
    uint32_t handle;
  };
  std::vector<Entry> entries;
  for (int32_t k = 0; store->getCount() + 1 <= store->getBucketCount() - 1; ++k) {
    const uint32_t dim = k % 16 == 15 ? 8 : 2; // a few large zones among small ones
    Zone z = storage_test::zoneOf(dim, {{1, 0, 10 + k, 1}});
    entries.push_back({dim, z, store->store(z.data(), dim, storage_test::hashOf(z))});
  }
  const uint32_t buckets = store->getBucketCount();
  const Zone next = storage_test::zoneOf(9, {{1, 0, 3, 1}});
  storeFailingEachAllocation([&] { store->store(next.data(), 9, storage_test::hashOf(next)); },
                             [&] {
                               for (size_t i = 0; i < entries.size(); ++i) {
                                 const Entry &e = entries[i];
                                 // Found again: one more reference, given back at once.
                                 const uint32_t h = store->store(e.zone.data(), e.dim,
                                                                 storage_test::hashOf(e.zone));
                                 ASSERT_EQ(e.handle, h) << "entry " << i;
                                 store->release(h);
                               }
                             });
  EXPECT_EQ(2 * buckets, store->getBucketCount());
  EXPECT_EQ(entries.size() + 1, store->getCount());
}

} // namespace

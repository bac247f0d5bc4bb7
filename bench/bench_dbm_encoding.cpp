// Speed and size of the compact zone encoding: encoding, decoding, and the
// relation of a zone to a stored zone against the plain DBM relation, at 3,
// 10 and 30 clocks. The counters report the bytes a stored zone takes.
//
// "Typical" zones here are what an exploration stores: clocks with upper and
// lower bounds, a few difference constraints, some clocks equal to others
// (zero cycles) and some free clocks, with constants up to 100.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "base/data_allocator.h"
#include "dbm/dbm.h"
#include "dbm/dbm_encoding.h"

namespace {

using Zone = std::vector<int32_t>;

Zone typical_zone(std::mt19937 &rng, uint32_t dim) {
  Zone z(static_cast<size_t>(dim) * dim);
  dbm_init(z.data(), dim);
  std::uniform_int_distribution<uint32_t> clock(1, dim - 1);
  std::uniform_int_distribution<int32_t> constant(0, 100);
  std::uniform_int_distribution<int> kind(0, 9);
  for (uint32_t n = 0; n < dim + dim / 2; ++n) {
    const uint32_t i = clock(rng), j = clock(rng);
    Zone saved = z;
    bool ok = true;
    switch (kind(rng)) {
    case 0: // x_i = x_j, as after resetting both
      if (i != j) {
        ok = dbm_constrain_one(z.data(), dim, i, j, dbm_LE_ZERO) &&
             dbm_constrain_one(z.data(), dim, j, i, dbm_LE_ZERO);
      }
      break;
    case 1:
    case 2: // a difference bound
      if (i != j)
        ok = dbm_constrain_one(z.data(), dim, i, j, dbm_weak(constant(rng) - 50));
      break;
    case 3:
    case 4:
    case 5: // a lower bound
      ok = dbm_constrain_one(z.data(), dim, 0, i, dbm_bound(-constant(rng) / 2, kind(rng) & 1));
      break;
    default: // an upper bound
      ok = dbm_constrain_one(z.data(), dim, i, 0, dbm_weak(constant(rng)));
      break;
    }
    if (!ok)
      z = saved;
  }
  return z;
}

std::vector<Zone> typical_zones(uint32_t dim, size_t n) {
  std::mt19937 rng(dim * 7919u);
  std::vector<Zone> zones;
  for (size_t k = 0; k < n; ++k)
    zones.push_back(typical_zone(rng, dim));
  return zones;
}

constexpr size_t kZones = 64;

struct Store {
  explicit Store(const std::vector<Zone> &zones, uint32_t dim, bool graph) {
    for (const Zone &z : zones) {
      blocks.push_back(dbm_encode(z.data(), dim, graph, true, &allocator,
                                  base::dataAllocatorAllocate, base::dataAllocatorFree, 0));
      words += dbm_encoded_size(blocks.back());
    }
  }
  base::DataAllocator allocator;
  std::vector<uint32_t *> blocks;
  size_t words = 0;
};

void report_size(benchmark::State &state, const Store &store, uint32_t dim) {
  state.counters["bytes_per_zone"] = 4.0 * store.words / store.blocks.size();
  state.counters["plain_bytes"] = 4.0 * dim * dim;
}

// Args: dim, minimal graph (1) or copy (0).
void BM_Encode(benchmark::State &state) {
  const uint32_t dim = static_cast<uint32_t>(state.range(0));
  const bool graph = state.range(1) != 0;
  const std::vector<Zone> zones = typical_zones(dim, kZones);
  base::DataAllocator allocator;
  size_t k = 0;
  for (auto _ : state) {
    const Zone &z = zones[k++ % kZones];
    uint32_t *block = dbm_encode(z.data(), dim, graph, true, &allocator,
                                 base::dataAllocatorAllocate, base::dataAllocatorFree, 0);
    benchmark::DoNotOptimize(block);
    allocator.deallocate(block, static_cast<uint32_t>(dbm_encoded_size(block)));
  }
  report_size(state, Store(zones, dim, graph), dim);
}

void BM_Decode(benchmark::State &state) {
  const uint32_t dim = static_cast<uint32_t>(state.range(0));
  const bool graph = state.range(1) != 0;
  const Store store(typical_zones(dim, kZones), dim, graph);
  Zone out(static_cast<size_t>(dim) * dim);
  size_t k = 0;
  for (auto _ : state) {
    dbm_decode(out.data(), store.blocks[k++ % kZones]);
    benchmark::DoNotOptimize(out.data());
  }
  report_size(state, store, dim);
}

// The inclusion check of a store: a new zone against every stored one, with
// scratch (full relation) or without (inclusion only). Arg 2: scratch.
void BM_EncodedRelation(benchmark::State &state) {
  const uint32_t dim = static_cast<uint32_t>(state.range(0));
  const bool graph = state.range(1) != 0;
  const bool withScratch = state.range(2) != 0;
  const std::vector<Zone> zones = typical_zones(dim, kZones);
  const Store store(zones, dim, graph);
  Zone scratch(static_cast<size_t>(dim) * dim);
  size_t k = 0;
  for (auto _ : state) {
    const Zone &z = zones[(k * 7) % kZones];
    int r = dbm_encoded_relation(z.data(), dim, store.blocks[k++ % kZones],
                                 withScratch ? scratch.data() : nullptr);
    benchmark::DoNotOptimize(r);
  }
  report_size(state, store, dim);
}

void BM_PlainRelation(benchmark::State &state) {
  const uint32_t dim = static_cast<uint32_t>(state.range(0));
  const std::vector<Zone> zones = typical_zones(dim, kZones);
  size_t k = 0;
  for (auto _ : state) {
    int r = dbm_relation(zones[(k * 7) % kZones].data(), zones[k % kZones].data(), dim);
    ++k;
    benchmark::DoNotOptimize(r);
  }
  state.counters["plain_bytes"] = 4.0 * dim * dim;
}

// The relation against a stored copy of the same zone: the slow path that
// decodes a graph form to tell equality from inclusion.
void BM_EncodedRelationEqual(benchmark::State &state) {
  const uint32_t dim = static_cast<uint32_t>(state.range(0));
  const std::vector<Zone> zones = typical_zones(dim, kZones);
  const Store store(zones, dim, true);
  Zone scratch(static_cast<size_t>(dim) * dim);
  size_t k = 0;
  for (auto _ : state) {
    const size_t i = k++ % kZones;
    int r = dbm_encoded_relation(zones[i].data(), dim, store.blocks[i], scratch.data());
    benchmark::DoNotOptimize(r);
  }
  report_size(state, store, dim);
}

} // namespace

BENCHMARK(BM_Encode)->ArgsProduct({{3, 10, 30}, {0, 1}});
BENCHMARK(BM_Decode)->ArgsProduct({{3, 10, 30}, {0, 1}});
BENCHMARK(BM_EncodedRelation)->ArgsProduct({{3, 10, 30}, {0, 1}, {0, 1}});
BENCHMARK(BM_PlainRelation)->Arg(3)->Arg(10)->Arg(30);
BENCHMARK(BM_EncodedRelationEqual)->Arg(3)->Arg(10)->Arg(30);

// Clock-difference diagrams: building diagrams from zones, and the
// deadlock computation's pattern of subtracting zones from a zone, reducing
// and reading the rest back as zones.
#include "cdd/cdd.h"
#include "dbm/dbm.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Random boxes with one random diagonal constraint, closed and non-empty.
std::vector<std::vector<int32_t>> make_zones(int dim, int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::vector<int32_t>> zones;
  while (int(zones.size()) < count) {
    std::vector<int32_t> z(size_t(dim * dim));
    dbm_init(z.data(), uint32_t(dim));
    bool ok = true;
    for (int i = 1; i < dim && ok; ++i) {
      int l = int(rng() % 20), w = int(rng() % 10) + 1;
      ok = dbm_constrain_one(z.data(), uint32_t(dim), 0, uint32_t(i), dbm_weak(-l)) &&
           dbm_constrain_one(z.data(), uint32_t(dim), uint32_t(i), 0, dbm_weak(l + w));
    }
    if (ok && dim > 2)
      ok = dbm_constrain_one(z.data(), uint32_t(dim), 1, 2, dbm_strict(int(rng() % 10) - 5));
    if (ok)
      zones.push_back(z);
  }
  return zones;
}

struct Package {
  explicit Package(int clocks) {
    cdd_init(64, 10000, 10000);
    cdd_set_gc_report(nullptr);
    cdd_set_rehash_report(nullptr);
    cdd_add_clocks(clocks);
  }
  ~Package() { cdd_done(); }
};

void BM_FromDbm(benchmark::State &state) {
  int dim = int(state.range(0));
  Package package(dim);
  auto zones = make_zones(dim, 64, 1);
  size_t k = 0;
  for (auto _ : state) {
    cdd d(zones[k].data(), dim);
    benchmark::DoNotOptimize(d.edge());
    k = (k + 1) % zones.size();
  }
}
BENCHMARK(BM_FromDbm)->Arg(3)->Arg(6)->Arg(10);

// The union of n zones, built one conjunction of complements at a time.
void BM_UnionOfZones(benchmark::State &state) {
  int dim = int(state.range(0)), n = int(state.range(1));
  Package package(dim);
  auto zones = make_zones(dim, n, 2);
  int nodes = 0;
  for (auto _ : state) {
    cdd outside = cdd_true();
    for (const auto &z : zones) {
      cdd d(z.data(), dim);
      outside = cdd_apply(outside, cdd_not(d), cddop_and);
    }
    nodes = cdd_nodecount(outside);
  }
  state.counters["nodes"] = nodes;
}
BENCHMARK(BM_UnionOfZones)->Args({3, 16})->Args({4, 16})->Args({4, 64})->Args({6, 32});

// A zone minus n zones, reduced, then taken apart zone by zone.
void BM_SubtractAndDrain(benchmark::State &state) {
  int dim = int(state.range(0)), n = int(state.range(1));
  Package package(dim);
  auto zones = make_zones(dim, n, 3);
  std::vector<int32_t> start(size_t(dim * dim)), out(size_t(dim * dim));
  dbm_init(start.data(), uint32_t(dim));
  int pieces = 0;
  for (auto _ : state) {
    cdd r(start.data(), dim);
    for (const auto &z : zones) {
      cdd d(z.data(), dim);
      r = cdd_apply(r, cdd_not(d), cddop_and);
    }
    r = cdd_reduce(r);
    pieces = 0;
    while (r != cdd_false()) {
      cdd rest = cdd_remove_dbm(r, out.data(), dim);
      r = cdd_reduce(rest);
      ++pieces;
    }
  }
  state.counters["zones out"] = pieces;
}
BENCHMARK(BM_SubtractAndDrain)->Args({3, 8})->Args({3, 32})->Args({4, 16});

} // namespace

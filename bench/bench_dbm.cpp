// Zone operations at dimensions 3, 10 and 30: closure, a constraint with its
// re-closure, relation and the extrapolations. Each iteration works on a
// fresh copy of a fixed zone (the copy is part of the measured time, as it is
// in the checker, which constrains copies of stored zones).

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "dbm/dbm.h"

namespace {

using Zone = std::vector<int32_t>;

// A closed zone with clocks in [0, 40] and bounded differences, built from
// random constraints that keep it non-empty.
Zone makeZone(uint32_t dim, uint32_t seed) {
  std::mt19937 rng(seed);
  Zone z(dim * dim);
  dbm_init(z.data(), dim);
  if (dim < 2)
    return z;
  std::uniform_int_distribution<uint32_t> clock(1, dim - 1);
  std::uniform_int_distribution<int32_t> value(0, 40);
  for (uint32_t c = 1; c < dim; ++c) {
    const int32_t lo = value(rng) / 2;
    dbm_constrain_one(z.data(), dim, 0, c, dbm_weak(-lo));
    dbm_constrain_one(z.data(), dim, c, 0, dbm_weak(lo + 10 + value(rng)));
  }
  for (uint32_t n = 0; n < 2 * dim; ++n) {
    const uint32_t i = clock(rng), j = clock(rng);
    if (i == j)
      continue;
    Zone trial = z;
    if (dbm_constrain_one(trial.data(), dim, i, j, dbm_weak(value(rng) - 20)))
      z = trial;
  }
  return z;
}

// Bound arrays: constants around the middle of the clocks' range, so that
// the extrapolations have work to do.
std::vector<int32_t> makeBounds(uint32_t dim, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int32_t> value(5, 30);
  std::vector<int32_t> b(dim, 0);
  for (uint32_t k = 1; k < dim; ++k)
    b[k] = value(rng);
  return b;
}

// A bound on x_k halfway between its lower and upper bound: tighter than the
// upper bound and satisfiable when the range is at least 2 wide.
int32_t midUpper(const Zone &z, uint32_t dim, uint32_t k) {
  const int32_t lo = -dbm_raw_to_bound(z[k]);
  const int32_t hi = dbm_raw_to_bound(z[k * dim]);
  return dbm_weak((lo + hi) / 2);
}

std::vector<uint32_t> wideClocks(const Zone &z, uint32_t dim, size_t count) {
  std::vector<uint32_t> clocks;
  for (uint32_t k = 1; k < dim && clocks.size() < count; ++k)
    if (dbm_raw_to_bound(z[k * dim]) + dbm_raw_to_bound(z[k]) >= 2)
      clocks.push_back(k);
  return clocks;
}

void BM_Close(benchmark::State &state) {
  const uint32_t dim = uint32_t(state.range(0));
  // A closed zone with about half of the entries below row 0 opened: not
  // closed, and still not empty.
  const Zone closed = makeZone(dim, 1);
  Zone open = closed;
  std::mt19937 rng(11);
  for (uint32_t i = 1; i < dim; ++i)
    for (uint32_t j = 0; j < dim; ++j)
      if (i != j && (rng() & 1))
        open[i * dim + j] = dbm_INFINITY;
  Zone z(open.size());
  z = open;
  if (!dbm_close(z.data(), dim))
    return state.SkipWithError("empty zone");
  for (auto _ : state) {
    z = open;
    benchmark::DoNotOptimize(dbm_close(z.data(), dim));
  }
}

void BM_ConstrainAndClose(benchmark::State &state) {
  const uint32_t dim = uint32_t(state.range(0));
  const Zone base = makeZone(dim, 2);
  const std::vector<uint32_t> clocks = wideClocks(base, dim, 1);
  if (clocks.empty())
    return state.SkipWithError("no clock to constrain");
  const uint32_t k = clocks[0];
  const int32_t raw = midUpper(base, dim, k);
  Zone z(base.size());
  for (auto _ : state) {
    z = base;
    benchmark::DoNotOptimize(dbm_constrain_one(z.data(), dim, k, 0, raw));
  }
}

void BM_ConstrainManyAndClose(benchmark::State &state) {
  const uint32_t dim = uint32_t(state.range(0));
  const Zone base = makeZone(dim, 3);
  std::vector<ClockConstraint> cs;
  for (uint32_t k : wideClocks(base, dim, 3))
    cs.push_back({k, 0, midUpper(base, dim, k)});
  Zone z(base.size());
  z = base;
  if (cs.size() < 2 || !dbm_constrain_n(z.data(), dim, cs.data(), uint32_t(cs.size())))
    return state.SkipWithError("no constraints to apply");
  for (auto _ : state) {
    z = base;
    benchmark::DoNotOptimize(dbm_constrain_n(z.data(), dim, cs.data(), uint32_t(cs.size())));
  }
}

void BM_Relation(benchmark::State &state) {
  const uint32_t dim = uint32_t(state.range(0));
  // Equal zones in different arrays: the scan runs to the end.
  const Zone a = makeZone(dim, 4);
  const Zone b = a;
  for (auto _ : state)
    benchmark::DoNotOptimize(dbm_relation(a.data(), b.data(), dim));
}

template <class Extrapolate>
void runExtrapolation(benchmark::State &state, Extrapolate extrapolate) {
  const uint32_t dim = uint32_t(state.range(0));
  const Zone base = makeZone(dim, 5);
  const std::vector<int32_t> lower = makeBounds(dim, 6);
  const std::vector<int32_t> upper = makeBounds(dim, 7);
  Zone z(base.size());
  for (auto _ : state) {
    z = base;
    extrapolate(z.data(), dim, lower.data(), upper.data());
    benchmark::DoNotOptimize(z.data());
  }
}

void BM_ExtrapolateMax(benchmark::State &state) {
  runExtrapolation(state, [](int32_t *z, uint32_t dim, const int32_t *l, const int32_t *) {
    dbm_extrapolate_max(z, dim, l);
  });
}

void BM_ExtrapolateMaxPerEntry(benchmark::State &state) {
  runExtrapolation(state, [](int32_t *z, uint32_t dim, const int32_t *l, const int32_t *) {
    dbm_extrapolate_max_per_entry(z, dim, l);
  });
}

void BM_ExtrapolateLowerUpper(benchmark::State &state) {
  runExtrapolation(state, [](int32_t *z, uint32_t dim, const int32_t *l, const int32_t *u) {
    dbm_extrapolate_lower_upper(z, dim, l, u);
  });
}

void BM_ExtrapolateLuPerEntry(benchmark::State &state) {
  runExtrapolation(state, [](int32_t *z, uint32_t dim, const int32_t *l, const int32_t *u) {
    dbm_extrapolate_lu_per_entry(z, dim, l, u);
  });
}

} // namespace

BENCHMARK(BM_Close)->Arg(3)->Arg(10)->Arg(30);
BENCHMARK(BM_ConstrainAndClose)->Arg(3)->Arg(10)->Arg(30);
BENCHMARK(BM_ConstrainManyAndClose)->Arg(3)->Arg(10)->Arg(30);
BENCHMARK(BM_Relation)->Arg(3)->Arg(10)->Arg(30);
BENCHMARK(BM_ExtrapolateMax)->Arg(3)->Arg(10)->Arg(30);
BENCHMARK(BM_ExtrapolateMaxPerEntry)->Arg(3)->Arg(10)->Arg(30);
BENCHMARK(BM_ExtrapolateLowerUpper)->Arg(3)->Arg(10)->Arg(30);
BENCHMARK(BM_ExtrapolateLuPerEntry)->Arg(3)->Arg(10)->Arg(30);

// Small closed zones for the storage tests, built with the DBM library.
#ifndef ZARVIK_TESTS_STORAGE_ZONE_FIXTURES_H
#define ZARVIK_TESTS_STORAGE_ZONE_FIXTURES_H

#include "base/hash.h"
#include "dbm/dbm.h"

#include <cstdint>
#include <random>
#include <vector>

namespace storage_test {

using Zone = std::vector<int32_t>;

/// Every clock >= 0, nothing else.
inline Zone initZone(uint32_t dim) {
  Zone z(size_t(dim) * dim);
  dbm_init(z.data(), dim);
  return z;
}

/// initZone constrained by x_i - x_j <= c (or < c) for each {i, j, c, weak}.
struct Bound {
  uint32_t i, j;
  int32_t c;
  int32_t weak;
};
inline Zone zoneOf(uint32_t dim, std::initializer_list<Bound> bounds) {
  Zone z = initZone(dim);
  for (const Bound &b : bounds)
    dbm_constrain_one(z.data(), dim, b.i, b.j, dbm_bound(b.c, b.weak));
  return z;
}

/// A closed non-empty zone: random constraints of constants in [-maxC, maxC]
/// applied to `start` as long as they keep it non-empty.
inline Zone randomNarrowing(const Zone &start, uint32_t dim, std::mt19937 &rng, int count,
                            int32_t maxC) {
  Zone z = start;
  std::uniform_int_distribution<uint32_t> clock(0, dim - 1);
  std::uniform_int_distribution<int32_t> constant(-maxC, maxC);
  for (int k = 0; k < count; ++k) {
    uint32_t i = clock(rng), j = clock(rng);
    if (i == j)
      continue;
    Zone trial = z;
    if (dbm_constrain_one(trial.data(), dim, i, j, dbm_bound(constant(rng), int32_t(rng() & 1))))
      z = trial;
  }
  return z;
}

inline uint32_t hashOf(const Zone &z) {
  return base::hashWords(reinterpret_cast<const uint32_t *>(z.data()), z.size(), 0);
}

} // namespace storage_test

#endif

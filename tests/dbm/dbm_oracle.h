#ifndef ZARVIK_TESTS_DBM_DBM_ORACLE_H
#define ZARVIK_TESTS_DBM_DBM_ORACLE_H

// A deliberately naive model of zones for randomized tests of the DBM
// library. It depends on nothing but the standard library, so that a fault
// in the library cannot hide in the oracle:
// - closure by relaxing every triple until nothing changes;
// - inclusion decided semantically: a is included in b exactly when a meets
//   the complement of no single constraint of b;
// - membership of points given in quarter units (coordinate * 4), so that
//   integer, half-integer and quarter-integer valuations are exact;
// - random closed zones built from random constraints.
//
// Raw bounds follow the library's encoding: (c << 1) | weak, with
// 0x7ffffffe for "no bound".

#include <cstdint>
#include <random>
#include <vector>

namespace dbm_oracle {

using Matrix = std::vector<int32_t>;

constexpr int32_t kInf = 0x7ffffffe;

inline int32_t weak(int32_t c) { return c * 2 + 1; }
inline int32_t strict(int32_t c) { return c * 2; }

inline int64_t add(int32_t a, int32_t b) {
  if (a == kInf || b == kInf)
    return kInf;
  return int64_t(a) + b - ((a | b) & 1);
}

/// The zone of all non-negative valuations.
inline Matrix init(uint32_t dim) {
  Matrix m(dim * dim, kInf);
  for (uint32_t j = 0; j < dim; ++j)
    m[j] = 1;
  for (uint32_t i = 0; i < dim; ++i)
    m[i * dim + i] = 1;
  return m;
}

/// True when some diagonal entry is at or below 0.
inline bool empty(const Matrix &m, uint32_t dim) {
  for (uint32_t i = 0; i < dim; ++i)
    if (m[i * dim + i] <= 0)
      return true;
  return false;
}

/// Closes m by relaxing every triple until a whole pass changes nothing.
/// Returns false (and m holds some diagonal entry <= 0) when the zone is
/// empty. A negative cycle keeps relaxing forever, so the passes are bounded
/// and any diagonal entry at or below 0 stops them.
inline bool close(Matrix &m, uint32_t dim) {
  for (uint32_t pass = 0; pass <= dim + 1; ++pass) {
    bool changed = false;
    for (uint32_t i = 0; i < dim; ++i)
      for (uint32_t j = 0; j < dim; ++j)
        for (uint32_t k = 0; k < dim; ++k) {
          const int64_t s = add(m[i * dim + k], m[k * dim + j]);
          if (s < m[i * dim + j]) {
            m[i * dim + j] = int32_t(s);
            changed = true;
          }
        }
    if (empty(m, dim))
      return false;
    if (!changed)
      return true;
  }
  return !empty(m, dim);
}

/// True when the closed zones a and b share no valuation.
inline bool disjoint(const Matrix &a, const Matrix &b, uint32_t dim) {
  Matrix m(dim * dim);
  for (uint32_t k = 0; k < dim * dim; ++k)
    m[k] = a[k] < b[k] ? a[k] : b[k];
  return !close(m, dim);
}

/// True when every valuation of zone a lies in zone b (a non-empty, both
/// closed or not): a together with the negation of any one finite bound of
/// b must be empty.
inline bool included(const Matrix &a, const Matrix &b, uint32_t dim) {
  for (uint32_t i = 0; i < dim; ++i)
    for (uint32_t j = 0; j < dim; ++j) {
      const int32_t r = b[i * dim + j];
      if (i == j || r == kInf)
        continue;
      Matrix m = a;
      const int32_t opposite = 1 - r; // x_j - x_i against x_i - x_j <= r
      if (opposite < m[j * dim + i])
        m[j * dim + i] = opposite;
      if (close(m, dim))
        return false;
    }
  return true;
}

/// Relation code of a against b: 0 different, 1 a includes b, 2 a is
/// included in b, 3 equal.
inline int relation(const Matrix &a, const Matrix &b, uint32_t dim) {
  const bool ab = included(a, b, dim), ba = included(b, a, dim);
  return ab && ba ? 3 : ba ? 1 : ab ? 2 : 0;
}

/// Membership of a valuation given in quarter units (q[0] is the reference
/// clock, 0), or in 1/units units when units is given.
inline bool contains(const Matrix &m, uint32_t dim, const std::vector<int64_t> &q,
                     int64_t units = 4) {
  for (uint32_t i = 0; i < dim; ++i)
    for (uint32_t j = 0; j < dim; ++j) {
      const int32_t r = m[i * dim + j];
      if (r == kInf)
        continue;
      const int64_t diff = q[i] - q[j];
      const int64_t c4 = int64_t(r >> 1) * units;
      if ((r & 1) ? diff > c4 : diff >= c4)
        return false;
    }
  return true;
}

/// A random closed non-empty zone over dim clocks: a random number of random
/// constraints with constants in [-maxConst, maxConst], including equalities
/// between clocks now and then.
inline Matrix random_zone(std::mt19937 &rng, uint32_t dim, int32_t maxConst) {
  for (;;) {
    Matrix m = init(dim);
    if (dim < 2)
      return m;
    std::uniform_int_distribution<uint32_t> clock(0, dim - 1);
    std::uniform_int_distribution<int32_t> constant(-maxConst, maxConst);
    std::uniform_int_distribution<int> coin(0, 9);
    const int n = std::uniform_int_distribution<int>(0, int(2 * dim))(rng);
    for (int c = 0; c < n; ++c) {
      const uint32_t i = clock(rng), j = clock(rng);
      if (i == j)
        continue;
      int32_t k = constant(rng);
      if (j == 0 && k < 0)
        k = -k;                             // upper bounds of clocks are >= 0
      const bool equality = coin(rng) == 0; // now and then x_i - x_j = k
      const int32_t r = equality || coin(rng) < 6 ? k * 2 + 1 : k * 2;
      if (r < m[i * dim + j])
        m[i * dim + j] = r;
      if (equality && -k * 2 + 1 < m[j * dim + i])
        m[j * dim + i] = -k * 2 + 1;
    }
    if (close(m, dim))
      return m;
  }
}

/// A random valuation in quarter units with clock values in [0, limit]
/// (limit in whole units), on the half-integer grid unless quarters is set.
inline std::vector<int64_t> random_point(std::mt19937 &rng, uint32_t dim, int32_t limit,
                                         bool quarters = false) {
  const int64_t steps = quarters ? 4 * int64_t(limit) : 2 * int64_t(limit);
  std::uniform_int_distribution<int64_t> d(0, steps);
  std::vector<int64_t> q(dim, 0);
  for (uint32_t i = 1; i < dim; ++i)
    q[i] = quarters ? d(rng) : 2 * d(rng);
  return q;
}

} // namespace dbm_oracle

#endif // ZARVIK_TESTS_DBM_DBM_ORACLE_H

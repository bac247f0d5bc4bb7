#ifndef ZARVIK_TESTS_DBM_DBM_ABSTRACTION_ORACLE_H
#define ZARVIK_TESTS_DBM_DBM_ABSTRACTION_ORACLE_H

// How coarse an extrapolation may be, decided independently of the library
// (on top of dbm_oracle.h), so that a result wider than the abstraction it
// stands for is caught, not only a result narrower than its input.
//
// - Regions for constants M (one per clock, entry 0 unused): valuations are
//   equivalent when every clock has the same integer part or both are above
//   its constant, the same clocks have fractional part 0, and the clocks at
//   or below their constants order their fractional parts the same way. A
//   region is itself a zone with integer constants, so "some point of zone Z
//   is equivalent to v" is a zone intersection.
// - The LU simulation: v is simulated by v' when, clock by clock, v'_x < v_x
//   only where v'_x > L_x and v'_x > v_x only where v_x > U_x. The
//   valuations that simulate v form a box; a_LU(Z) holds v when that box
//   meets Z.
// - `luIncluded` decides W inside a_LU(Z) without enumerating points, in
//   time quadratic in the clocks (see there); `gridLuIncluded` decides the
//   same by enumeration, to check the quadratic test itself.
//
// Points are integer vectors in units of 1/units (entry 0 is the reference
// clock, 0). Every non-empty zone with integer constants of at most C over n
// clocks holds a point whose coordinates are multiples of 1/(n + 1) and at
// most n (C + 1) (a chain of n differences, each at most C + 1 beyond the
// previous clock), so enumerating that grid visits every region that a zone
// meets.

#include "dbm/dbm_oracle.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace dbm_abstraction {

using dbm_oracle::kInf;
using dbm_oracle::Matrix;

/// Largest absolute finite constant of m.
inline int32_t largestConstant(const Matrix &m) {
  int32_t c = 0;
  for (int32_t r : m)
    if (r != kInf)
      c = std::max(c, std::abs(r >> 1));
  return c;
}

/// Calls visit(point) for every point of zone m on the grid of 1/units with
/// coordinates in [0, limit] (limit in whole units).
inline void forEachGridPoint(const Matrix &m, uint32_t dim, int64_t units, int32_t limit,
                             const std::function<void(const std::vector<int64_t> &)> &visit) {
  std::vector<int64_t> q(dim, 0), top(dim, int64_t(limit) * units);
  for (uint32_t k = 1; k < dim; ++k) // no further than the clock's upper bound
    if (m[k * dim] != kInf)
      top[k] = std::min(top[k], int64_t(m[k * dim] >> 1) * units);
  for (;;) {
    if (dbm_oracle::contains(m, dim, q, units))
      visit(q);
    uint32_t k = 1;
    while (k < dim && q[k] == top[k])
      q[k++] = 0;
    if (k >= dim)
      return;
    ++q[k];
  }
}

/// The region of point q (in 1/units) for the constants M, as a closed zone.
inline Matrix region(const std::vector<int64_t> &q, uint32_t dim, int64_t units,
                     const std::vector<int32_t> &M) {
  Matrix r = dbm_oracle::init(dim);
  auto tighten = [&](uint32_t i, uint32_t j, int32_t raw) {
    r[i * dim + j] = std::min(r[i * dim + j], raw);
  };
  auto bounded = [&](uint32_t i) { return q[i] <= int64_t(M[i]) * units; };
  for (uint32_t i = 1; i < dim; ++i) {
    const int32_t k = int32_t(q[i] / units);
    if (!bounded(i)) {
      tighten(0, i, dbm_oracle::strict(-M[i]));
    } else if (q[i] % units == 0) {
      tighten(i, 0, dbm_oracle::weak(k));
      tighten(0, i, dbm_oracle::weak(-k));
    } else {
      tighten(i, 0, dbm_oracle::strict(k + 1));
      tighten(0, i, dbm_oracle::strict(-k));
    }
  }
  for (uint32_t i = 1; i < dim; ++i)
    for (uint32_t j = 1; j < dim; ++j) {
      if (i == j || !bounded(i) || !bounded(j))
        continue;
      const int32_t ki = int32_t(q[i] / units), kj = int32_t(q[j] / units);
      const int64_t fi = q[i] % units, fj = q[j] % units;
      // x_i - x_j = (k_i - k_j) + (f_i - f_j), with f_i - f_j in (-1, 1).
      if (fi < fj)
        tighten(i, j, dbm_oracle::strict(ki - kj));
      else if (fi == fj)
        tighten(i, j, dbm_oracle::weak(ki - kj));
    }
  const bool closed = dbm_oracle::close(r, dim);
  (void)closed; // a region of a valuation is never empty
  return r;
}

/// True when every point of zone w is region-equivalent (for M) to a point
/// of zone z: w lies in the union of the regions that z meets.
inline bool inRegionClosure(const Matrix &w, const Matrix &z, uint32_t dim,
                            const std::vector<int32_t> &M) {
  const int64_t units = dim; // n + 1 for n clocks
  int32_t limit = std::max(largestConstant(w), largestConstant(z));
  for (int32_t m : M)
    limit = std::max(limit, m);
  bool all = true;
  forEachGridPoint(w, dim, units, int32_t(dim - 1) * (limit + 1),
                   [&](const std::vector<int64_t> &q) {
                     if (all && dbm_oracle::disjoint(region(q, dim, units, M), z, dim))
                       all = false;
                   });
  return all;
}

/// True when the box of valuations that simulate q (in 1/units) for L, U
/// meets zone z. Works on z scaled to the same units.
inline bool simulatedBy(const std::vector<int64_t> &q, const Matrix &z, uint32_t dim, int64_t units,
                        const std::vector<int32_t> &L, const std::vector<int32_t> &U) {
  Matrix m(z.size());
  for (size_t k = 0; k < z.size(); ++k)
    m[k] = z[k] == kInf ? kInf : int32_t((int64_t(z[k] >> 1) * units) * 2 + (z[k] & 1));
  auto tighten = [&](uint32_t i, uint32_t j, int32_t raw) {
    m[i * dim + j] = std::min(m[i * dim + j], raw);
  };
  for (uint32_t x = 1; x < dim; ++x) {
    const int64_t lx = int64_t(L[x]) * units, ux = int64_t(U[x]) * units;
    // Lower end: v'_x >= v_x, or v'_x > L_x once v_x is above L_x.
    tighten(0, x, q[x] <= lx ? dbm_oracle::weak(int32_t(-q[x])) : dbm_oracle::strict(int32_t(-lx)));
    // Upper end: v'_x <= v_x unless v_x is above U_x.
    if (q[x] <= ux)
      tighten(x, 0, dbm_oracle::weak(int32_t(q[x])));
  }
  return dbm_oracle::close(m, dim);
}

/// W inside a_LU(Z) by enumeration: every grid point of w is simulated by a
/// point of z. Slow; checks luIncluded.
inline bool gridLuIncluded(const Matrix &w, const Matrix &z, uint32_t dim,
                           const std::vector<int32_t> &L, const std::vector<int32_t> &U) {
  const int64_t units = 2 * int64_t(dim);
  int32_t limit = std::max(largestConstant(w), largestConstant(z));
  for (uint32_t k = 1; k < dim; ++k)
    limit = std::max({limit, L[k], U[k]});
  bool all = true;
  forEachGridPoint(w, dim, units, int32_t(dim - 1) * (limit + 1),
                   [&](const std::vector<int64_t> &q) {
                     if (all && !simulatedBy(q, z, dim, units, L, U))
                       all = false;
                   });
  return all;
}

/// W inside a_LU(Z), for closed non-empty zones w and z and constants
/// L, U >= 0 (entry 0 is the reference clock and must be 0), in time
/// quadratic in the clocks.
///
/// A point v of w is outside a_LU(z) when its box B(v) misses z. z is closed
/// and B(v) constrains clocks one at a time (edges through the reference
/// clock), so B(v) misses z exactly when, for some clocks x and y (either
/// may be the reference clock), the least value of x - y over B(v) breaks
/// z's bound on x - y. With lo_x the lower end and hi_y the upper end of the
/// box, hi_y is finite only when v_y <= U_y, and then:
///   (A) v_x <= L_x: lo_x = v_x (closed), broken when v_x - v_y breaks
///       z[x][y], a difference constraint on v;
///   (B) v_x > L_x: lo_x is L_x (open), so x - y takes every value above
///       L_x - v_y, all breaking z[x][y] = (c, <=) or (c, <) when
///       v_y <= L_x - c.
/// Each case asks whether w meets a few more constraints on x and y, which
/// only needs w's bounds on x, y and x - y: a zone over (0, x, y).
inline bool luIncluded(const Matrix &w, const Matrix &z, uint32_t dim,
                       const std::vector<int32_t> &L, const std::vector<int32_t> &U) {
  for (uint32_t x = 0; x < dim; ++x)
    for (uint32_t y = 0; y < dim; ++y) {
      const int32_t zxy = z[x * dim + y];
      if (x == y || zxy == kInf)
        continue;
      // w projected on the clocks 0, x, y: indices 0, 1, 2 (x or y may be 0,
      // then the projection repeats the reference clock).
      const uint32_t idx[3] = {0, x, y};
      Matrix p(9);
      for (uint32_t i = 0; i < 3; ++i)
        for (uint32_t j = 0; j < 3; ++j)
          p[i * 3 + j] = idx[i] == idx[j] ? dbm_oracle::weak(0) : w[idx[i] * dim + idx[j]];
      auto with = [&](Matrix m, std::initializer_list<std::pair<std::pair<int, int>, int32_t>> cs) {
        for (const auto &c : cs) {
          int32_t &e = m[c.first.first * 3 + c.first.second];
          e = std::min(e, c.second);
        }
        return dbm_oracle::close(m, 3);
      };
      const int32_t lx = x == 0 ? 0 : L[x], uy = y == 0 ? 0 : U[y];
      const int32_t c = zxy >> 1;
      // Breaking x - y <= c means y - x < -c; breaking x - y < c, y - x <= -c.
      const int32_t broken = (zxy & 1) ? dbm_oracle::strict(-c) : dbm_oracle::weak(-c);
      // (A): x <= L_x, y <= U_y, y - x against z[x][y].
      if (with(p,
               {{{1, 0}, dbm_oracle::weak(lx)}, {{2, 0}, dbm_oracle::weak(uy)}, {{2, 1}, broken}}))
        return false;
      // (B): x > L_x, y <= U_y, y <= L_x - c. With x the reference clock
      // "x > L_x" cannot hold.
      if (x != 0 && with(p, {{{0, 1}, dbm_oracle::strict(-lx)},
                             {{2, 0}, dbm_oracle::weak(std::min<int64_t>(uy, int64_t(lx) - c))}}))
        return false;
    }
  return true;
}

} // namespace dbm_abstraction

#endif // ZARVIK_TESTS_DBM_DBM_ABSTRACTION_ORACLE_H

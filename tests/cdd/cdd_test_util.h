// Shared helpers of the diagram tests: a package fixture, a point oracle
// and random zones.
#ifndef ZARVIK_TESTS_CDD_TEST_UTIL_H
#define ZARVIK_TESTS_CDD_TEST_UTIL_H

#include "cdd/cdd.h"
#include "cdd/cdd_internal.h"
#include "dbm/dbm.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace cddtest {

/// The package initialised as the system does, with `clocks` clocks (the
/// reference clock included) and no reports.
class CddFixture : public ::testing::Test {
protected:
  int clocks = 4;
  void SetUp() override { start(); }
  void TearDown() override { cdd_done(); }
  void start(int maxChildren = 64, int stack = 10000) {
    ASSERT_EQ(0, cdd_init(maxChildren, 10000, stack));
    cdd_set_gc_report(nullptr);
    cdd_set_rehash_report(nullptr);
    ASSERT_EQ(clocks, cdd_add_clocks(clocks));
  }
};

/// A valuation scaled by 2 (half-integer points become integers); entry 0,
/// the reference clock, is 0.
typedef std::vector<int> Point;

/// 1 when a difference d, scaled by `scale`, satisfies the raw bound.
inline bool satisfies(int d, int32_t raw, int scale = 2) {
  if (raw == cdd_INF)
    return true;
  if (raw == cdd_MINUS_INF)
    return false;
  int c = (raw >> 1) * scale;
  return d < c || ((raw & 1) && d == c);
}

/// The value of a diagram at a point (clock values scaled by `scale`), by
/// following its one path; `bools` gives the value of each boolean level.
inline bool eval(ddEdge e, const Point &p, const std::vector<int> *bools = nullptr, int scale = 2) {
  bool neg = false;
  while (!is_terminal(e)) {
    ddNode *n = node_of(e);
    if (flag_of(e))
      neg = !neg;
    int level = int(level_of(n));
    const LevelInfo *info = cdd_level_info(level);
    if (info->type == cdd_LEVEL_BOOLEAN) {
      EXPECT_TRUE(bools != nullptr);
      bool v = bools && (*bools)[size_t(level)];
      e = v ? bool_payload(n)->high : bool_payload(n)->low;
      continue;
    }
    int d = p[size_t(info->clock1)] - p[size_t(info->clock2)];
    const ddPair *pairs = pairs_of(n);
    int k = 0;
    while (!satisfies(d, pairs[k].bound, scale))
      ++k;
    e = pairs[k].child;
  }
  if (flag_of(e))
    neg = !neg;
  return neg; // FALSE is the plain terminal
}

/// 1 when the zone (dim x dim) holds the point.
inline bool in_zone(const std::vector<int32_t> &z, int dim, const Point &p) {
  if (dbm_is_empty(z.data(), uint32_t(dim)))
    return false;
  for (int i = 0; i < dim; ++i)
    for (int j = 0; j < dim; ++j)
      if (i != j && !satisfies(p[size_t(i)] - p[size_t(j)], z[size_t(i * dim + j)]))
        return false;
  return true;
}

/// Every point with x_0 = 0 and the other clocks in 0, 0.5, ..., max + 1.
inline std::vector<Point> grid(int dim, int max) {
  std::vector<Point> points;
  Point p(size_t(dim), 0);
  int top = 2 * (max + 1);
  for (;;) {
    points.push_back(p);
    int k = 1;
    while (k < dim && p[size_t(k)] == top)
      p[size_t(k++)] = 0;
    if (k == dim)
      break;
    p[size_t(k)]++;
  }
  return points;
}

/// A random non-empty closed zone with constants up to max.
inline std::vector<int32_t> random_zone(std::mt19937 &rng, int dim, int max) {
  for (;;) {
    std::vector<int32_t> z(size_t(dim * dim));
    dbm_init(z.data(), uint32_t(dim));
    int constraints = int(rng() % 4) + 1;
    bool ok = true;
    for (int c = 0; c < constraints && ok; ++c) {
      int i = int(rng() % uint32_t(dim)), j = int(rng() % uint32_t(dim));
      if (i == j)
        continue;
      int value = int(rng() % uint32_t(max + 1));
      if (j != 0 && i != 0 && rng() % 2)
        value = -value;
      if (i == 0)
        value = -value; // a lower bound x_j >= value
      int32_t raw = dbm_bound(value, int32_t(rng() % 2));
      ok = dbm_constrain_one(z.data(), uint32_t(dim), uint32_t(i), uint32_t(j), raw) != 0;
    }
    if (ok && !dbm_is_empty(z.data(), uint32_t(dim)))
      return z;
  }
}

/// A random box: every clock in [l, l + w] with l <= max and w 1 or 2,
/// strict or weak ends at random.
inline std::vector<int32_t> box_zone(std::mt19937 &rng, int dim, int max) {
  std::vector<int32_t> z(size_t(dim * dim));
  dbm_init(z.data(), uint32_t(dim));
  for (int i = 1; i < dim; ++i) {
    int l = int(rng() % uint32_t(max + 1)), w = int(rng() % 2) + 1;
    dbm_constrain_one(z.data(), uint32_t(dim), 0, uint32_t(i), dbm_bound(-l, int32_t(rng() % 2)));
    dbm_constrain_one(z.data(), uint32_t(dim), uint32_t(i), 0,
                      dbm_bound(l + w, int32_t(rng() % 2)));
  }
  return z;
}

/// Live nodes (referenced, not permanent or dead) over every difference-node
/// table in use.
inline int live_difference_nodes() {
  int live = 0;
  for (int n = 2; n <= cdd_state.maxPairsInUse; ++n)
    if (const NodeTable *t = cdd_state.diffTables[n])
      live += t->liveNodes;
  return live;
}

/// The initial zone: every clock >= 0.
inline std::vector<int32_t> init_zone(int dim) {
  std::vector<int32_t> z(size_t(dim * dim));
  dbm_init(z.data(), uint32_t(dim));
  return z;
}

} // namespace cddtest

#endif

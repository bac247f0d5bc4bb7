// Diagrams built from zones, combined, reduced and drained back into zones,
// checked point by point.
#include "cdd_test_util.h"

using namespace cddtest;

namespace {

class CddZones : public CddFixture {};

// Takes zones out of r until it is FALSE, as the deadlock computation does.
// Every zone must be closed, lie inside what is left, overlap no earlier zone
// and leave exactly the rest; the grid points it takes are marked in
// `covered`. With `mayEndEmpty`, an empty zone may end the drain when nothing
// of r lies at non-negative clock values (no zone can hold the rest).
void drain(cdd r, int clocks, const std::vector<Point> &points, std::vector<char> &covered,
           bool mayEndEmpty) {
  int steps = 0;
  while (r != cdd_false()) {
    ASSERT_LT(++steps, 500) << "drain does not end";
    std::vector<int32_t> zone(size_t(clocks * clocks));
    cdd rest = cdd_remove_dbm(r, zone.data(), clocks);
    if (mayEndEmpty && dbm_is_empty(zone.data(), clocks)) {
      ASSERT_EQ(cdd_false(), rest.edge());
      for (const Point &p : points)
        ASSERT_FALSE(eval(r, p));
      return;
    }
    ASSERT_FALSE(dbm_is_empty(zone.data(), clocks));
    ASSERT_TRUE(dbm_is_closed(zone.data(), clocks));
    for (size_t k = 0; k < points.size(); ++k) {
      bool inz = in_zone(zone, clocks, points[k]);
      if (inz) {
        ASSERT_TRUE(eval(r, points[k]));
        ASSERT_FALSE(covered[k]) << "zones overlap";
        covered[k] = 1;
      }
      ASSERT_EQ(eval(r, points[k]) && !inz, eval(rest, points[k]));
    }
    r = cdd_reduce(rest);
  }
}

TEST_F(CddZones, InitialZoneIsTheConjunctionOfNonNegativeClocks) {
  for (int dim = 1; dim <= clocks; ++dim) {
    std::vector<int32_t> z = init_zone(dim);
    cdd d(z.data(), dim);
    cdd expected = cdd_true();
    for (int i = 1; i < dim; ++i)
      expected = cdd_apply(expected, cdd_upper(0, i, dbm_LE_ZERO), cddop_and);
    EXPECT_EQ(expected.edge(), d.edge()) << "dim " << dim;
    EXPECT_EQ(dim - 1, dim == 1 ? 0 : cdd_nodecount(d));
  }
}

TEST_F(CddZones, FromDbmMatchesTheZoneAtEveryPoint) {
  std::mt19937 rng(7);
  std::vector<Point> points = grid(clocks, 4);
  for (int round = 0; round < 40; ++round) {
    std::vector<int32_t> z = random_zone(rng, clocks, 4);
    cdd d(z.data(), clocks);
    for (const Point &p : points)
      ASSERT_EQ(in_zone(z, clocks, p), eval(d, p)) << "round " << round;
    // Hash-consing: the same zone gives the same edge.
    EXPECT_EQ(d.edge(), cdd_from_dbm(z.data(), clocks));
  }
}

TEST_F(CddZones, ZoneWithZeroCycleClass) {
  // x1 = x2 and 1 <= x1 <= 3: a class of two clocks in the minimal graph.
  std::vector<int32_t> z = init_zone(clocks);
  ASSERT_TRUE(dbm_constrain_one(z.data(), clocks, 1, 2, dbm_LE_ZERO));
  ASSERT_TRUE(dbm_constrain_one(z.data(), clocks, 2, 1, dbm_LE_ZERO));
  ASSERT_TRUE(dbm_constrain_one(z.data(), clocks, 1, 0, dbm_weak(3)));
  ASSERT_TRUE(dbm_constrain_one(z.data(), clocks, 0, 1, dbm_weak(-1)));
  cdd d(z.data(), clocks);
  for (const Point &p : grid(clocks, 4))
    ASSERT_EQ(in_zone(z, clocks, p), eval(d, p));
}

TEST_F(CddZones, EmptyZoneGivesFalse) {
  std::vector<int32_t> z = init_zone(clocks);
  dbm_constrain_one(z.data(), clocks, 1, 0, dbm_LS_ZERO);
  EXPECT_EQ(cdd_false(), cdd_from_dbm(z.data(), clocks));
}

TEST_F(CddZones, ApplyTerminalCasesBuildNoNode) {
  std::mt19937 rng(3);
  std::vector<int32_t> z = random_zone(rng, clocks, 4);
  cdd a(z.data(), clocks);
  int live = live_difference_nodes();
  EXPECT_EQ(cdd_false(), cdd_apply(a, cdd_not(a), cddop_and));
  EXPECT_EQ(cdd_false(), cdd_apply(a, a, cddop_xor));
  EXPECT_EQ(cdd_true(), cdd_apply(a, cdd_not(a), cddop_xor));
  EXPECT_EQ(a.edge(), cdd_apply(a, a, cddop_and));
  EXPECT_EQ(a.edge(), cdd_apply(a, cdd_true(), cddop_and));
  EXPECT_EQ(a.edge(), cdd_apply(cdd_true(), a, cddop_and));
  EXPECT_EQ(cdd_false(), cdd_apply(cdd_false(), a, cddop_and));
  EXPECT_EQ(cdd_not(a), cdd_apply(cdd_true(), a, cddop_xor));
  EXPECT_EQ(a.edge(), cdd_apply(a, cdd_false(), cddop_xor));
  EXPECT_EQ(live, live_difference_nodes());
}

TEST_F(CddZones, ApplyAgreesWithThePointsForAndAndXor) {
  std::mt19937 rng(11);
  std::vector<Point> points = grid(clocks, 4);
  for (int round = 0; round < 20; ++round) {
    std::vector<int32_t> z1 = random_zone(rng, clocks, 4), z2 = random_zone(rng, clocks, 4),
                         z3 = random_zone(rng, clocks, 4);
    cdd a(z1.data(), clocks), b(z2.data(), clocks), c(z3.data(), clocks);
    cdd ab =
        cdd_apply(cdd_not(cdd_apply(cdd_not(a), cdd_not(b), cddop_and)), cdd_not(c), cddop_and);
    cdd x = cdd_apply(ab, c, cddop_xor);
    for (const Point &p : points) {
      bool ina = in_zone(z1, clocks, p), inb = in_zone(z2, clocks, p), inc = in_zone(z3, clocks, p);
      ASSERT_EQ((ina || inb) && !inc, eval(ab, p));
      ASSERT_EQ(((ina || inb) && !inc) != inc, eval(x, p));
    }
  }
}

TEST_F(CddZones, ReduceOfOnlyInfeasiblePathsIsFalse) {
  // The contradictions need a cycle through several levels, so apply keeps
  // them: x1 <= 1, x2 >= 3, x2 - x1 <= 0.
  auto all = [](std::initializer_list<ddEdge> parts) {
    cdd r = cdd_true();
    for (ddEdge p : parts) {
      cdd part = p;
      r = cdd_apply(r, part, cddop_and);
    }
    return r;
  };
  cdd a = all(
      {cdd_upper(1, 0, dbm_weak(1)), cdd_upper(0, 2, dbm_weak(-3)), cdd_upper(2, 1, dbm_LE_ZERO)});
  EXPECT_NE(cdd_false(), a.edge());
  EXPECT_EQ(cdd_false(), cdd_reduce(a));
  // x1 - x2 < 1, x2 - x3 < 1, x3 - x1 <= -2: weight 0 through strict bounds.
  cdd b = all({cdd_upper(1, 2, dbm_strict(1)), cdd_upper(2, 3, dbm_strict(1)),
               cdd_upper(3, 1, dbm_weak(-2))});
  EXPECT_NE(cdd_false(), b.edge());
  EXPECT_EQ(cdd_false(), cdd_reduce(b));
  // The same cycle with weak bounds only is satisfiable (x1 = x2 + 1 = x3 + 2).
  cdd c = all(
      {cdd_upper(1, 2, dbm_weak(1)), cdd_upper(2, 3, dbm_weak(1)), cdd_upper(3, 1, dbm_weak(-2))});
  EXPECT_EQ(c.edge(), cdd_reduce(c));
  // A union where only one branch is infeasible keeps the other one.
  cdd d = cdd_not(cdd_apply(cdd_not(a), cdd_not(cdd_upper(1, 0, dbm_weak(1))), cddop_and));
  cdd reduced = cdd_reduce(d);
  EXPECT_EQ(cdd_upper(1, 0, dbm_weak(1)), reduced.edge());
}

// The drain of the system's deadlock computation: start from a zone,
// subtract zones, reduce, and take the rest out zone by zone.
TEST_F(CddZones, SubtractReduceAndDrainAgreeWithThePoints) {
  std::mt19937 rng(2024);
  const int max = 3;
  std::vector<Point> points = grid(clocks, max);
  for (int round = 0; round < 25; ++round) {
    std::vector<int32_t> start = round % 2 ? init_zone(clocks) : random_zone(rng, clocks, max);
    int count = int(rng() % 5) + 1;
    std::vector<std::vector<int32_t>> zones;
    for (int k = 0; k < count; ++k)
      zones.push_back(random_zone(rng, clocks, max));

    cdd r(start.data(), clocks);
    for (const auto &z : zones) {
      cdd d(z.data(), clocks);
      r = cdd_apply(r, cdd_not(d), cddop_and);
    }
    std::vector<char> expected;
    for (const Point &p : points) {
      bool in = in_zone(start, clocks, p);
      for (const auto &z : zones)
        in = in && !in_zone(z, clocks, p);
      expected.push_back(in);
      ASSERT_EQ(bool(in), eval(r, p));
    }
    r = cdd_reduce(r);
    ASSERT_EQ(1, cdd_check(r));
    for (size_t k = 0; k < points.size(); ++k)
      ASSERT_EQ(bool(expected[k]), eval(r, points[k]));

    std::vector<char> covered(points.size(), 0);
    ASSERT_NO_FATAL_FAILURE(drain(r, clocks, points, covered, false)) << "round " << round;
    for (size_t k = 0; k < points.size(); ++k)
      ASSERT_EQ(expected[k], covered[k]) << "round " << round;
  }
  // Every intermediate result went into a handle and out again: no node is
  // left live.
  EXPECT_EQ(0, live_difference_nodes());
}

// A drain that starts from TRUE: what is left after the first zones holds
// valuations with negative clocks, which no zone can hold. The drain must
// still take every non-negative point exactly once and end at FALSE.
TEST_F(CddZones, DrainStartingFromTrueEnds) {
  cdd_state.blockNodeLimit = 4; // collections inside the operations
  std::mt19937 rng(77);
  const int max = 3;
  std::vector<Point> points = grid(clocks, max);
  for (int round = 0; round < 20; ++round) {
    std::vector<std::vector<int32_t>> zones;
    for (int k = int(rng() % 4); k > 0; --k)
      zones.push_back(random_zone(rng, clocks, max));
    cdd r = cdd_true();
    for (const auto &z : zones) {
      cdd d(z.data(), clocks);
      r = cdd_apply(r, cdd_not(d), cddop_and);
    }
    r = cdd_reduce(r);
    std::vector<char> expected, covered(points.size(), 0);
    for (const Point &p : points) {
      bool in = true;
      for (const auto &z : zones)
        in = in && !in_zone(z, clocks, p);
      expected.push_back(in);
    }
    ASSERT_NO_FATAL_FAILURE(drain(r, clocks, points, covered, true)) << "round " << round;
    for (size_t k = 0; k < points.size(); ++k)
      ASSERT_EQ(expected[k], covered[k]) << "round " << round;
  }
  EXPECT_EQ(0, live_difference_nodes());
  // Only negative values: FALSE at once, with the empty mark.
  cdd negative = cdd_apply(cdd_upper(1, 0, dbm_strict(0)), cdd_upper(2, 0, dbm_weak(3)), cddop_and);
  std::vector<int32_t> zone(size_t(clocks * clocks));
  EXPECT_EQ(cdd_false(), cdd_remove_dbm(negative, zone.data(), clocks));
  EXPECT_TRUE(dbm_is_empty(zone.data(), clocks));
}

TEST_F(CddZones, RemoveDbmOfFalseLeavesAnEmptyMark) {
  std::vector<int32_t> zone(size_t(clocks * clocks));
  EXPECT_EQ(cdd_false(), cdd_remove_dbm(cdd_false(), zone.data(), clocks));
  EXPECT_TRUE(dbm_is_empty(zone.data(), clocks));
}

TEST_F(CddZones, ContainsDbm) {
  std::mt19937 rng(5);
  for (int round = 0; round < 30; ++round) {
    std::vector<int32_t> z1 = random_zone(rng, clocks, 3), z2 = random_zone(rng, clocks, 3);
    cdd a(z1.data(), clocks), b(z2.data(), clocks);
    cdd u = cdd_not(cdd_apply(cdd_not(a), cdd_not(b), cddop_and));
    EXPECT_EQ(1, cdd_contains_dbm(u, z1.data(), clocks));
    EXPECT_EQ(1, cdd_contains_dbm(u, z2.data(), clocks));
    // z2 inside z1 exactly when the relation says so.
    int rel = dbm_relation(z2.data(), z1.data(), clocks);
    EXPECT_EQ(rel == DBM_SUBSET || rel == DBM_EQUAL, cdd_contains_dbm(a, z2.data(), clocks) == 1);
  }
  std::vector<int32_t> z = init_zone(clocks);
  EXPECT_EQ(cdd_ERR_NULL, cdd_contains_dbm(0, z.data(), clocks));
}

} // namespace

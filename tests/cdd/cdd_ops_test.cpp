// The operations beyond zones: intervals, boolean variables, if-then-else,
// equivalence, quantification, renaming, merging, counting and checking.
#include "cdd_test_util.h"

#include <string>

using namespace cddtest;

namespace {

// Each test gets the shared fixture: a freshly initialised package with four clocks (reference
// clock included), shut down again with cdd_done after the test.
class CddOps : public CddFixture {};

// 1 when some node reachable from e lies on a marked level.
bool mentions(ddEdge e, const std::vector<int> &marks) {
  // Walks every path recursively; terminals carry no level, so they never count. Nodes reached by
  // several paths are visited again each time.
  if (is_terminal(e))
    return false;
  ddNode *n = node_of(e);
  // marks is indexed by level, so it must have at least as many entries as there are levels.
  if (marks[level_of(n)])
    return true;
  // Boolean nodes have exactly two children, low and high. Difference nodes instead hold a list of
  // (child, bound) pairs, which the loop below walks.
  if (cdd_level_info(int(level_of(n)))->type == cdd_LEVEL_BOOLEAN)
    return mentions(bool_payload(n)->low, marks) || mentions(bool_payload(n)->high, marks);
  for (int k = 0; k < npairs_of(n); ++k)
    if (mentions(pairs_of(n)[k].child, marks))
      return true;
  return false;
}

// Union by De Morgan, a or b = not(not a and not b), because apply is only exercised here with and
// and xor.
cdd disjunction(ddEdge a, ddEdge b) {
  return cdd_not(cdd_apply(cdd_not(a), cdd_not(b), cddop_and));
}

// A case holds where the scaled difference d satisfies upper but not lower. For {1, 0, weak(1),
// weak(3)} at scale 2, x1 = 1 (d = 2) satisfies weak(1) and is left out, while x1 = 1.5 (d = 3)
// and x1 = 3 (d = 6) are in.
TEST_F(CddOps, IntervalsAgreeWithThePoints) {
  struct Case {
    int i, j;
    int32_t lower, upper;
  };
  const Case cases[] = {
      {1, 0, dbm_weak(1), dbm_weak(3)},     // 1 < x1 <= 3
      {1, 0, dbm_strict(1), dbm_strict(3)}, // 1 <= x1 < 3
      {0, 1, dbm_weak(-3), dbm_weak(-1)},   // -3 < -x1 <= -1
      {2, 1, cdd_MINUS_INF, dbm_strict(0)}, // x2 < x1
      {1, 2, dbm_LE_ZERO, cdd_INF},         // x1 > x2
      {1, 3, dbm_weak(-1), dbm_weak(1)},    // -1 < x1 - x3 <= 1
      {3, 2, dbm_weak(2), dbm_weak(2)},     // empty
      {3, 2, dbm_weak(2), dbm_strict(2)},   // empty
      {2, 2, dbm_strict(0), dbm_LE_ZERO},   // 0 in (<0, <=0]: true
      {2, 2, dbm_LE_ZERO, dbm_weak(3)},     // 0 not above (<=, 0): false
      {1, 0, cdd_MINUS_INF, cdd_INF},       // everything
  };
  // Clocks 1 to 3 run over 0, 0.5, ..., 5, stored doubled as integers.
  std::vector<Point> points = grid(clocks, 4);
  for (const Case &c : cases) {
    cdd iv = cdd_interval(c.i, c.j, c.lower, c.upper);
    for (const Point &p : points) {
      // p is already doubled, so d is twice the real difference, which matches satisfies' default
      // scale of 2.
      int d = p[size_t(c.i)] - p[size_t(c.j)];
      bool expected = satisfies(d, c.upper) && (c.lower == cdd_MINUS_INF || !satisfies(d, c.lower));
      ASSERT_EQ(expected, eval(iv, p)) << c.i << "," << c.j << " " << c.lower << " " << c.upper;
    }
  }
  // Lower and upper are both weak(2), so no d is both <= 4 and not <= 4. The result is the FALSE
  // terminal itself, not a node.
  EXPECT_EQ(cdd_false(), cdd_interval(3, 2, dbm_weak(2), dbm_weak(2)));
  EXPECT_EQ(cdd_true(), cdd_interval(1, 0, cdd_MINUS_INF, cdd_INF));
  // The two spellings of one interval are one diagram.
  EXPECT_EQ(cdd_interval(1, 2, dbm_weak(-1), dbm_weak(1)),
            cdd_interval(2, 1, dbm_strict(-1), dbm_strict(1)));
  // cdd_and_interval cuts x1 <= 4 down to the part that is not x1 <= 1. That leaves 1 < x1 <= 4.
  cdd a = cdd_upper(1, 0, dbm_weak(4));
  cdd b = cdd_and_interval(a, 1, 0, dbm_weak(1), cdd_INF);
  EXPECT_EQ(cdd_interval(1, 0, dbm_weak(1), dbm_weak(4)), b.edge());
}

TEST_F(CddOps, BooleanLevelsIteAndEquiv) {
  // The returned value is the level of the first new variable; the second one sits at v + 1.
  int v = cdd_add_bddvars(2);
  std::vector<Point> points = grid(clocks, 2);
  cdd x = cdd_bddvar(v), y = cdd_bddvar(v + 1);
  cdd g = cdd_upper(1, 0, dbm_weak(1));
  cdd h = cdd_upper(0, 2, dbm_weak(-2));
  cdd f = cdd_apply(x, cdd_not(y), cddop_xor); // x == y
  cdd r = cdd_ite(f, g, h);
  // Indexed by level, so only the entries at v and v + 1 matter to eval.
  std::vector<int> bools(size_t(cdd_level_count()), 0);
  for (int bx = 0; bx < 2; ++bx)
    for (int by = 0; by < 2; ++by) {
      bools[size_t(v)] = bx;
      bools[size_t(v + 1)] = by;
      for (const Point &p : points)
        ASSERT_EQ(bx == by ? eval(g, p) : eval(h, p), eval(r, p, &bools));
    }
  // Swapping the branches and negating the condition describes the same set.
  EXPECT_EQ(1, cdd_equiv(r, cdd_ite(cdd_not(f), h, g)));
  EXPECT_EQ(0, cdd_equiv(r, g));
  // Sets that are equal but built differently: an infeasible conjunction
  // next to FALSE.
  cdd infeasible =
      cdd_apply(cdd_apply(cdd_upper(3, 2, dbm_weak(-3)), cdd_upper(2, 0, dbm_weak(1)), cddop_and),
                cdd_upper(0, 3, dbm_LE_ZERO), cddop_and);
  // x3 - x2 <= -3 and x2 <= 1 give x3 <= -2, which contradicts x3 >= 0. apply alone keeps this as
  // a node, so only equiv or reduce finds that it is empty.
  EXPECT_NE(cdd_false(), infeasible.edge());
  EXPECT_EQ(1, cdd_equiv(infeasible, cdd_false()));
  // A null handle gives cdd_ERR_NULL rather than 0 or 1.
  EXPECT_EQ(cdd_ERR_NULL, cdd_equiv(0, infeasible));
  // Reduction under boolean levels keeps the boolean structure.
  cdd mixed = cdd_apply(x, infeasible, cddop_and);
  EXPECT_EQ(cdd_false(), cdd_reduce(mixed));
  cdd kept = cdd_apply(x, g, cddop_and);
  // A feasible diagram comes back from reduce as the very same edge.
  EXPECT_EQ(kept.edge(), cdd_reduce(kept));
}

TEST_F(CddOps, ExistsOverClocksIsTheProjection) {
  std::mt19937 rng(99);
  const int max = 2;
  std::vector<Point> points = grid(clocks, max);
  for (int round = 0; round < 12; ++round) {
    std::vector<int32_t> z1 = random_zone(rng, clocks, max), z2 = random_zone(rng, clocks, max);
    cdd a = disjunction(cdd(z1.data(), clocks), cdd(z2.data(), clocks));
    // k lies in 1 .. clocks - 1, so the reference clock is never quantified.
    int k = 1 + int(rng() % uint32_t(clocks - 1));
    std::vector<int> marks(size_t(clocks), 0);
    marks[size_t(k)] = 1;
    // The second argument marks boolean levels and the third marks clocks.
    cdd q = cdd_exists(a, nullptr, marks.data());
    for (Point p : points) {
      // Quantified clock: any value in the quarter grid from 0 to beyond
      // every other clock plus every constant.
      Point p4(p.size());
      // Scale 4 puts the grid point on quarter steps. The quantified clock may need a value
      // strictly between two half steps: x1 < xk < x2 with x1 = 0 and x2 = 0.5 only holds at xk =
      // 0.25.
      for (size_t c = 0; c < p.size(); ++c)
        p4[c] = 2 * p[c];
      bool expected = false;
      // With max = 2 the upper limit is 28, so the clock goes up to 7.
      for (int v = 0; v <= 4 * (2 * max + 3) && !expected; ++v) {
        p4[size_t(k)] = v;
        expected = eval(a, p4, nullptr, 4);
      }
      // After projection the value of clock k must not matter, so any fixed value serves.
      p[size_t(k)] = 0;
      ASSERT_EQ(expected, eval(q, p)) << "round " << round << " clock " << k;
    }
    // The result no longer mentions the clock.
    std::vector<int> levels(size_t(cdd_level_count()), 0);
    // Fills the levels that compare clock k with any other clock.
    cdd_clock_levels(levels.data(), k);
    EXPECT_FALSE(mentions(q, levels));
    cdd reduced = cdd_reduce(q);
    EXPECT_EQ(1, cdd_check(reduced));
  }
}

TEST_F(CddOps, ExistsOverBooleanLevels) {
  // Quantifying x out of (x and y and g) or (not x and h) gives (y and g) or h. That is ite(y, g
  // or h, h).
  int v = cdd_add_bddvars(2);
  cdd x = cdd_bddvar(v), y = cdd_bddvar(v + 1);
  cdd g = cdd_upper(1, 0, dbm_weak(1));
  cdd h = cdd_upper(0, 2, dbm_weak(-2));
  cdd a = disjunction(cdd_apply(cdd_apply(x, y, cddop_and), g, cddop_and),
                      cdd_apply(cdd_not(x), h, cddop_and));
  std::vector<int> marks(size_t(cdd_level_count()), 0);
  marks[size_t(v)] = 1;
  cdd q = cdd_exists(a, marks.data(), nullptr);
  EXPECT_EQ(cdd_ite(y, disjunction(g, h), h), q.edge());
  marks[size_t(v + 1)] = 1;
  EXPECT_EQ(disjunction(g, h).edge(), cdd_exists(a, marks.data(), nullptr));
  EXPECT_EQ(0, cdd_state.stackTop); // every pair list it built was popped
}

TEST_F(CddOps, RenameSwapsClocksAndLevels) {
  std::mt19937 rng(17);
  std::vector<Point> points = grid(clocks, 3);
  // A clock map that exchanges clocks 1 and 2 and leaves 0 and 3 where they are.
  const int swap[] = {0, 2, 1, 3};
  for (int round = 0; round < 10; ++round) {
    std::vector<int32_t> z1 = random_zone(rng, clocks, 3), z2 = random_zone(rng, clocks, 3);
    cdd a = cdd_apply(cdd(z1.data(), clocks), cdd_not(cdd(z2.data(), clocks)), cddop_and);
    // The level map is null here, so only clocks are renamed; the call at the end does the
    // opposite.
    cdd r = cdd_rename(a, nullptr, swap);
    for (Point p : points) {
      bool expected = eval(a, p);
      std::swap(p[1], p[2]);
      ASSERT_EQ(expected, eval(r, p));
    }
    // Swapping back gives the diagram itself (hash-consing).
    EXPECT_EQ(a.edge(), cdd_rename(r, nullptr, swap));
  }
  int v = cdd_add_bddvars(2);
  std::vector<int> levelMap(static_cast<size_t>(cdd_level_count()));
  for (int l = 0; l < cdd_level_count(); ++l)
    levelMap[size_t(l)] = l;
  // An identity map except that level v moves to v + 1.
  levelMap[size_t(v)] = v + 1;
  cdd b = cdd_apply(cdd_bddvar(v), cdd_upper(1, 0, dbm_weak(2)), cddop_and);
  cdd expected = cdd_apply(cdd_bddvar(v + 1), cdd_upper(1, 0, dbm_weak(2)), cddop_and);
  EXPECT_EQ(expected.edge(), cdd_rename(b, levelMap.data(), nullptr));
}

TEST_F(CddOps, MergeIntervalsJoinsEquivalentChildren) {
  // An infeasible conjunction below x1 <= 1, FALSE above: both intervals
  // hold nothing.
  cdd infeasible =
      cdd_apply(cdd_apply(cdd_upper(3, 2, dbm_weak(-3)), cdd_upper(2, 0, dbm_weak(1)), cddop_and),
                cdd_upper(0, 3, dbm_LE_ZERO), cddop_and);
  // Bounds ascend and the last one is cdd_INF, so every difference falls into some pair. Neither
  // child holds a point.
  ddPair pairs[2] = {{infeasible, dbm_weak(1)}, {cdd_false(), cdd_INF}};
  cdd a = cdd_make_node(cdd_diff_level(1, 0), pairs, 2);
  cdd m = cdd_merge_intervals(a);
  EXPECT_EQ(1, cdd_equiv(a, m));
  // Both children are empty, so merging them removes nodes while keeping the set.
  EXPECT_LT(cdd_nodecount(m), cdd_nodecount(a));
  // Nothing to merge: the same diagram.
  cdd g = cdd_interval(1, 0, dbm_weak(1), dbm_weak(3));
  EXPECT_EQ(g.edge(), cdd_merge_intervals(g));
}

TEST_F(CddOps, NodeAndEdgeCounts) {
  cdd one = cdd_upper(1, 0, dbm_weak(1));
  EXPECT_EQ(1, cdd_nodecount(one));
  // One edge for x1 <= 1 and one for the rest.
  EXPECT_EQ(2, cdd_edgecount(one));
  cdd iv = cdd_interval(1, 0, dbm_weak(1), dbm_weak(3));
  EXPECT_EQ(1, cdd_nodecount(iv));
  // Three edges: up to 1, from 1 to 3, and above 3.
  EXPECT_EQ(3, cdd_edgecount(iv));
  cdd two = cdd_apply(one, cdd_upper(2, 0, dbm_weak(1)), cddop_and);
  EXPECT_EQ(2, cdd_nodecount(two));
  EXPECT_EQ(4, cdd_edgecount(two));
  // Shared nodes count once; the marks are cleared again.
  cdd shared = cdd_apply(two, cdd_not(cdd_upper(1, 0, dbm_weak(0))), cddop_and);
  int nodes = cdd_nodecount(shared);
  // A second count giving the same number shows that the visit marks from the first count were
  // cleared.
  EXPECT_EQ(nodes, cdd_nodecount(shared));
  EXPECT_EQ(0, cdd_nodecount(cdd_true()));
  EXPECT_EQ(0, cdd_edgecount(cdd_false()));
  int v = cdd_add_bddvars(1);
  // Like a single difference constraint, a boolean node counts two edges.
  EXPECT_EQ(2, cdd_edgecount(cdd_bddvar(v)));
}

TEST_F(CddOps, CheckFindsADeadChild) {
  cdd two = cdd_apply(cdd_upper(1, 0, dbm_weak(1)), cdd_upper(2, 0, dbm_weak(1)), cddop_and);
  EXPECT_EQ(1, cdd_check(two));
  ddNode *root = node_of(two);
  ddNode *child = nullptr;
  // Takes the last pair that leads to a node rather than a terminal.
  for (int k = 0; k < npairs_of(root); ++k)
    if (!is_terminal(pairs_of(root)[k].child))
      child = node_of(pairs_of(root)[k].child);
  ASSERT_NE(nullptr, child);
  // A dead node still reachable from a live handle is what makes cdd_check report 0 and print the
  // message.
  child->info |= kDeadMark;
  testing::internal::CaptureStderr();
  EXPECT_EQ(0, cdd_check(two));
  EXPECT_EQ("Invalid CDD\n", testing::internal::GetCapturedStderr());
  // The mark is cleared before TearDown, so cdd_done sees a consistent package.
  child->info &= ~kDeadMark;
  EXPECT_EQ(cdd_ERR_NULL, cdd_check(0));
}

TEST_F(CddOps, ApplyReduce) {
  cdd a = cdd_apply(cdd_upper(3, 2, dbm_weak(-3)), cdd_upper(2, 0, dbm_weak(1)), cddop_and);
  cdd b = cdd_upper(0, 3, dbm_LE_ZERO);
  // a and b together form the same infeasible conjunction as before. Reducing during the apply
  // gives FALSE directly.
  EXPECT_EQ(cdd_false(), cdd_apply_reduce(a, b, cddop_and));
  cdd c = cdd_apply_reduce(a, cdd_upper(1, 0, dbm_weak(1)), cddop_and);
  EXPECT_EQ(1, cdd_equiv(c, cdd_apply(a, cdd_upper(1, 0, dbm_weak(1)), cddop_and)));
}

} // namespace

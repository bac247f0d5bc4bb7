// Handles, the package's life cycle and its level table.
#include "cdd_test_util.h"

#include <string>

using namespace cddtest;

namespace {

// Handle tests on top of CddFixture, which sets up the clocks and the package state.
class CddHandles : public CddFixture {
protected:
  // Reference count of the node behind an edge.
  static uint32_t refs(ddEdge e) { return ref_of(node_of(e)); }

  // Builds nodes of the given pair count until the pool has collected once
  // more (tiny blocks make that quick). Uses levels (3, *) only.
  void force_collection() {
    int before = cdd_state.gcCount;
    // Loops until gcCount moves. The bound turns a pool that never collects into a failure instead
    // of a hang.
    for (int k = 0; cdd_state.gcCount == before; ++k) {
      ASSERT_LT(k, 100000);
      // Each h dies at the end of its iteration, leaving a dead node; a new k gives a new
      // interval, so no node is reused.
      cdd h = cdd_interval(3, 1, dbm_weak(k), dbm_weak(k + 1));
    }
  }
};

TEST_F(CddHandles, SelfAssignmentChangesNoCount) {
  std::vector<int32_t> z = init_zone(clocks);
  cdd h(z.data(), clocks);
  uint32_t before = refs(h);
  // Self-assignment, whether of the handle or of its own raw edge, must leave the count unchanged.
  h = h;
  EXPECT_EQ(before, refs(h));
  h = h.edge();
  EXPECT_EQ(before, refs(h));
  cdd copy = h;
  // A copy adds one, and assigning the copy something else gives that reference back.
  EXPECT_EQ(before + 1, refs(h));
  copy = cdd_true();
  EXPECT_EQ(before, refs(h));
}

TEST_F(CddHandles, AssigningAHandleItsOwnChildKeepsTheChild) {
  cdd_state.blockNodeLimit = 4;
  std::mt19937 rng(8);
  std::vector<Point> points = grid(clocks, 3);
  for (int round = 0; round < 10; ++round) {
    std::vector<int32_t> z = box_zone(rng, clocks, 3);
    cdd h(z.data(), clocks);
    ddNode *root = node_of(h);
    // XOR with h's flag carries the root edge's complement onto the child, so the values recorded
    // below are what h would have meant at that child.
    ddEdge child = pairs_of(root)[1].child ^ flag_of(h);
    ASSERT_FALSE(is_terminal(child));
    // A count of 1 means only the root holds the child, so releasing the root before taking the
    // child would kill it.
    ASSERT_EQ(1u, refs(child)); // held by the root alone
    std::vector<char> expected;
    for (const Point &p : points)
      expected.push_back(eval(child, p));
    h = child; // the old root dies; its child must not
    EXPECT_TRUE(is_dead(root));
    EXPECT_FALSE(is_dead(node_of(child)));
    EXPECT_EQ(1u, refs(child));
    // A collection would free the child if the assignment had left it dead; cdd_check and the grid
    // evaluations then prove it is intact.
    force_collection();
    EXPECT_EQ(1, cdd_check(h));
    for (size_t k = 0; k < points.size(); ++k)
      ASSERT_EQ(bool(expected[k]), eval(h, points[k]));
  }
}

TEST_F(CddHandles, CollectedResultsLeaveTheApplyCache) {
  cdd_state.blockNodeLimit = 4;
  cdd a = cdd_upper(1, 0, dbm_weak(2));
  cdd b = cdd_upper(2, 0, dbm_weak(3));
  ddEdge first;
  {
    // The result is held only by both, so it dies at the end of this scope while its node can
    // still sit in the apply cache.
    cdd both = cdd_apply(a, b, cddop_and);
    first = both;
  }
  EXPECT_TRUE(is_dead(node_of(first)));
  // Found again before a collection: the cached node, revived.
  {
    // Repeating the apply before any collection returns the very same node, brought back to life.
    cdd again = cdd_apply(a, b, cddop_and);
    EXPECT_EQ(first, again.edge());
    EXPECT_FALSE(is_dead(node_of(first)));
  }
  force_collection();
  // After the collection the cache must not hand out the freed node.
  cdd third = cdd_apply(a, b, cddop_and);
  // The result must pass cdd_check and equal x1 <= 2 and x2 <= 3 at every grid point.
  EXPECT_EQ(1, cdd_check(third));
  for (const Point &p : grid(clocks, 3))
    ASSERT_EQ(satisfies(p[1], dbm_weak(2)) && satisfies(p[2], dbm_weak(3)), eval(third, p));
}

TEST_F(CddHandles, DetachKeepsTheNodeAlive) {
  cdd a = cdd_upper(1, 0, dbm_weak(2));
  ddEdge e;
  {
    cdd b = cdd_apply(a, cdd_upper(2, 0, dbm_weak(2)), cddop_and);
    // detach hands over the edge without releasing it and leaves the handle holding false, so
    // destroying b changes no count.
    e = b.detach();
    EXPECT_EQ(cdd_false(), b.edge());
  }
  // The node now has count 0 but is not marked dead.
  EXPECT_EQ(0u, refs(e));
  EXPECT_FALSE(is_dead(node_of(e)));
  // Building a handle from the edge takes one reference.
  cdd c = e;
  EXPECT_EQ(1u, refs(c));
}

TEST_F(CddHandles, RemoveDbmResultInsideTheZoneDiagramSurvives) {
  // Take zones out until FALSE with a collection after every step: each
  // result must stay whole although the zone's diagram it was computed
  // against is released inside the call.
  cdd_state.blockNodeLimit = 4;
  std::mt19937 rng(21);
  std::vector<Point> points = grid(clocks, 3);
  cdd r(init_zone(clocks).data(), clocks);
  for (int k = 0; k < 6; ++k) {
    cdd z(box_zone(rng, clocks, 3).data(), clocks);
    // r becomes the initial zone minus six random boxes.
    r = cdd_apply(r, cdd_not(z), cddop_and);
  }
  r = cdd_reduce(r);
  int steps = 0;
  while (r != cdd_false()) {
    ASSERT_LT(++steps, 500);
    std::vector<int32_t> zone(size_t(clocks * clocks));
    std::vector<char> expected;
    for (const Point &p : points)
      expected.push_back(eval(r, p));
    // Held in rest while r still holds the input; the collection then checks that the result
    // survives.
    cdd rest = cdd_remove_dbm(r, zone.data(), clocks);
    force_collection();
    ASSERT_EQ(1, cdd_check(rest));
    for (size_t k = 0; k < points.size(); ++k)
      ASSERT_EQ(expected[k] && !in_zone(zone, clocks, points[k]), eval(rest, points[k]));
    // The reduced remainder feeds the next step, until nothing is left.
    r = cdd_reduce(rest);
  }
}

class CddLifeCycle : public ::testing::Test {
protected:
  // Releasing the package in TearDown also cleans up after a test that stops halfway.
  void TearDown() override { cdd_done(); }
};

TEST_F(CddLifeCycle, InitTwiceReportsMinusFive) {
  ASSERT_EQ(0, cdd_init(64, 10000, 10000));
  testing::internal::CaptureStderr();
  // A second init fails with cdd_ERR_INIT, prints the error line, and leaves the first
  // initialisation in place.
  EXPECT_EQ(cdd_ERR_INIT, cdd_init(64, 10000, 10000));
  EXPECT_EQ("CDD Error: -5\n", testing::internal::GetCapturedStderr());
  EXPECT_TRUE(cdd_is_initialised());
  cdd_done();
  EXPECT_FALSE(cdd_is_initialised());
  cdd_done(); // nothing when not initialised
  EXPECT_FALSE(cdd_is_initialised());
}

TEST_F(CddLifeCycle, RepeatedDoneAndInitGiveTheSameResults) {
  std::mt19937 rng(4);
  std::vector<std::vector<int32_t>> zones;
  for (int k = 0; k < 8; ++k)
    zones.push_back(box_zone(rng, 4, 3));
  std::vector<Point> points = grid(4, 3);
  std::vector<char> first;
  for (int cycle = 0; cycle < 5; ++cycle) {
    // Every cycle starts from a fresh package with the reports silenced.
    ASSERT_EQ(0, cdd_init(64, 1000, 100));
    cdd_set_gc_report(nullptr);
    cdd_set_rehash_report(nullptr);
    ASSERT_EQ(4, cdd_add_clocks(4));
    // Four clocks give 4 * 3 / 2 = 6 difference levels.
    EXPECT_EQ(6, cdd_level_count());
    {
      cdd r(init_zone(4).data(), 4);
      for (const auto &z : zones) {
        cdd d(z.data(), 4);
        r = cdd_apply(r, cdd_not(d), cddop_and);
      }
      r = cdd_reduce(r);
      std::vector<char> values;
      for (const Point &p : points)
        values.push_back(eval(r, p));
      // The first cycle's values are the reference; every later cycle, after cdd_done and
      // cdd_init, must reproduce them.
      if (cycle == 0)
        first = values;
      else
        EXPECT_EQ(first, values) << "cycle " << cycle;
    }
    cdd_done();
  }
}

TEST_F(CddLifeCycle, LevelsInOrderOfCreation) {
  ASSERT_EQ(0, cdd_init(64, 100, 100));
  // add_clocks returns the clock count afterwards (3, then 5); add_bddvars returns the level of
  // its first new variable, which is 3 here because three levels existed.
  EXPECT_EQ(3, cdd_add_clocks(3));
  EXPECT_EQ(3, cdd_add_bddvars(2));
  EXPECT_EQ(5, cdd_add_clocks(2));
  struct Expected {
    int type, i, j;
  };
  // Levels follow creation order: three differences among clocks 0..2, two boolean levels, then
  // the differences of clock 3 and of clock 4 with each lower clock, 12 in all.
  const Expected table[] = {{0, 1, 0}, {0, 2, 0}, {0, 2, 1}, {1, -1, -1}, {1, -1, -1}, {0, 3, 0},
                            {0, 3, 1}, {0, 3, 2}, {0, 4, 0}, {0, 4, 1},   {0, 4, 2},   {0, 4, 3}};
  ASSERT_EQ(12, cdd_level_count());
  for (int l = 0; l < 12; ++l) {
    const LevelInfo *info = cdd_level_info(l);
    EXPECT_EQ(table[l].type, info->type) << l;
    EXPECT_EQ(table[l].i, info->clock1) << l;
    EXPECT_EQ(table[l].j, info->clock2) << l;
    if (info->type == cdd_LEVEL_DIFFERENCE) {
      // diff is j + i(i-1)/2; for example (4,3) gives 3 + 6 = 9, although its level is 11 because
      // the boolean levels come in between.
      EXPECT_EQ(info->clock2 + info->clock1 * (info->clock1 - 1) / 2, info->diff);
      EXPECT_EQ(l, cdd_diff_level(info->clock1, info->clock2));
      // cdd_diff_level gives the same level whichever clock comes first.
      EXPECT_EQ(l, cdd_diff_level(info->clock2, info->clock1));
    }
  }
  std::vector<int> marks(12, 0);
  // Marks every level that involves clock 2: levels 1, 2, 7 and 10.
  cdd_clock_levels(marks.data(), 2);
  EXPECT_EQ((std::vector<int>{0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0}), marks);
  // Tables made before the new levels serve them too.
  cdd a = cdd_upper(4, 3, dbm_weak(1));
  cdd b = cdd_apply(a, cdd_upper(1, 0, dbm_weak(1)), cddop_and);
  // One node on the level of x4 - x3 and one on the level of x1 - x0.
  EXPECT_EQ(2, cdd_nodecount(b));
}

TEST(CddVersion, Texts) {
  // The version text and the minor number must agree.
  EXPECT_STREQ("RV CDD package release 0.2", cdd_version());
  EXPECT_EQ(2, cdd_version_minor());
}

} // namespace

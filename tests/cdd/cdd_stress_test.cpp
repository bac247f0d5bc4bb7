// Random operations and handle reassignments over tiny pools, so that
// collections run inside the recursive operations; every handle is checked
// against its expected set after every step.
#include "cdd_test_util.h"

using namespace cddtest;

namespace {

// values holds one entry per grid point, in the same order as points.
struct Slot {
  cdd h;
  std::vector<char> values; // expected value at every point
};

class CddStress : public CddFixture {};

TEST_F(CddStress, TinyPoolsRandomOperations) {
  // With only three nodes per block, the pools keep filling and collections keep running.
  cdd_state.blockNodeLimit = 3;
  // These are static so the captureless hook lambda can use them. They are reset just below
  // because statics keep their values beyond one test run.
  static bool inOperation;
  static int collectionsInside;
  inOperation = false;
  collectionsInside = 0;
  // Counts only the collections that start while one of the flagged operations is running.
  cdd_set_pre_gc_hook([] {
    if (inOperation)
      ++collectionsInside;
  });

  std::mt19937 rng(12345);
  const int max = 2;
  std::vector<Point> points = grid(clocks, max);
  std::vector<Slot> slots(8);
  auto expect_all = [&](int step) {
    for (size_t s = 0; s < slots.size(); ++s) {
      ASSERT_EQ(1, cdd_check(slots[s].h)) << "step " << step << " slot " << s;
      for (size_t k = 0; k < points.size(); ++k)
        ASSERT_EQ(bool(slots[s].values[k]), eval(slots[s].h, points[k]))
            << "step " << step << " slot " << s << " point " << k;
    }
  };
  for (Slot &s : slots) {
    std::vector<int32_t> z = random_zone(rng, clocks, max);
    s.h = cdd_from_dbm(z.data(), clocks);
    for (const Point &p : points)
      s.values.push_back(in_zone(z, clocks, p));
  }
  expect_all(-1);

  for (int step = 0; step < 2000; ++step) {
    // i, j and k may coincide, for example when a slot is overwritten by an operation on itself.
    size_t i = rng() % slots.size(), j = rng() % slots.size(), k = rng() % slots.size();
    Slot &dst = slots[i];
    // The expected values are computed into a separate vector before dst.h changes. The old values
    // of a slot that is also j or k therefore stay readable.
    std::vector<char> values(points.size());
    switch (rng() % 7) {
    case 0: { // difference
      for (size_t q = 0; q < points.size(); ++q)
        values[q] = slots[j].values[q] && !slots[k].values[q];
      inOperation = true;
      dst.h = cdd_apply(slots[j].h, cdd_not(slots[k].h), cddop_and);
      inOperation = false;
      break;
    }
    case 1: { // exclusive or
      for (size_t q = 0; q < points.size(); ++q)
        values[q] = slots[j].values[q] != slots[k].values[q];
      inOperation = true;
      dst.h = cdd_apply(slots[j].h, slots[k].h, cddop_xor);
      inOperation = false;
      break;
    }
    case 2: { // reduction in place
      values = slots[j].values;
      inOperation = true;
      dst.h = cdd_reduce(slots[j].h);
      inOperation = false;
      break;
    }
    case 3: { // a child of the handle's own root, held by nothing else
      ddEdge e = dst.h;
      // continue moves on to the next step, skipping the value update and the check.
      if (is_terminal(e))
        continue;
      ddNode *n = node_of(e);
      // Xoring the parent edge's flag onto the child carries a negation on the root's edge down to
      // the child.
      ddEdge child = pairs_of(n)[rng() % uint32_t(npairs_of(n))].child ^ flag_of(e);
      for (size_t q = 0; q < points.size(); ++q)
        values[q] = eval(child, points[q]);
      // When dst was the root's only handle, the child now survives through this handle alone.
      dst.h = child;
      break;
    }
    case 4: { // copy
      values = slots[j].values;
      dst.h = slots[j].h;
      break;
    }
    case 5: { // union with a new zone
      std::vector<int32_t> z = random_zone(rng, clocks, max);
      for (size_t q = 0; q < points.size(); ++q)
        values[q] = slots[j].values[q] || in_zone(z, clocks, points[q]);
      inOperation = true;
      cdd zone(z.data(), clocks);
      // Union by De Morgan, as in the ops tests.
      dst.h = cdd_not(cdd_apply(cdd_not(slots[j].h), cdd_not(zone), cddop_and));
      inOperation = false;
      break;
    }
    case 6: { // take one zone out of a reduced set inside x >= 0
      inOperation = true;
      // The initial zone restricts the set to clocks >= 0, where cdd_remove_dbm can take zones
      // out.
      cdd nonneg(init_zone(clocks).data(), clocks);
      cdd r = cdd_reduce(cdd_apply(slots[j].h, nonneg, cddop_and));
      inOperation = false;
      // An empty r is skipped, since removing from FALSE yields only an empty zone.
      if (r == cdd_false())
        continue;
      std::vector<int32_t> z(size_t(clocks * clocks));
      inOperation = true;
      dst.h = cdd_remove_dbm(r, z.data(), clocks);
      inOperation = false;
      for (size_t q = 0; q < points.size(); ++q)
        values[q] = slots[j].values[q] && !in_zone(z, clocks, points[q]);
      break;
    }
    }
    dst.values = values;
    expect_all(step);
  }
  // Each bound fails with the other counter printed, so both numbers are visible when either check
  // fails.
  EXPECT_GT(cdd_state.gcCount, 100) << collectionsInside;
  EXPECT_GT(collectionsInside, 50) << cdd_state.gcCount;
}

} // namespace

// Table tests of the DBM core: raw bounds, emptiness marks, the single
// operations on hand-made zones, and the functions that change the clock set.

#include <gtest/gtest.h>

#include <vector>

#include "dbm/dbm.h"

namespace {

using Zone = std::vector<int32_t>;
constexpr int32_t INF = dbm_INFINITY;

Zone initZone(uint32_t dim) {
  Zone z(dim * dim);
  dbm_init(z.data(), dim);
  return z;
}

// Builds a closed zone from constraints on an initial zone.
Zone makeZone(uint32_t dim, std::initializer_list<ClockConstraint> cs) {
  Zone z = initZone(dim);
  for (const ClockConstraint &c : cs)
    EXPECT_EQ(1, dbm_constrain_one(z.data(), dim, c.i, c.j, c.raw));
  EXPECT_TRUE(dbm_is_closed(z.data(), dim));
  return z;
}

int32_t at(const Zone &z, uint32_t dim, uint32_t i, uint32_t j) { return z[i * dim + j]; }

// ---------------------------------------------------------------------------
// Raw bounds
// ---------------------------------------------------------------------------

TEST(DbmRawBound, EncodingAndOrder) {
  EXPECT_EQ(1, dbm_weak(0));
  EXPECT_EQ(0, dbm_strict(0));
  EXPECT_EQ(11, dbm_weak(5));
  EXPECT_EQ(-10, dbm_strict(-5));
  EXPECT_EQ(-9, dbm_weak(-5));
  EXPECT_EQ(-5, dbm_raw_to_bound(dbm_strict(-5)));
  EXPECT_EQ(-5, dbm_raw_to_bound(dbm_weak(-5)));
  EXPECT_EQ(1, dbm_raw_is_weak(dbm_weak(-3)));
  EXPECT_EQ(1, dbm_raw_is_strict(dbm_strict(-3)));
  EXPECT_EQ(0x3fffffff, dbm_raw_to_bound(dbm_INFINITY));
  EXPECT_LT(dbm_strict(4), dbm_weak(4)); // (<, c) is tighter than (<=, c)
  EXPECT_LT(dbm_weak(3), dbm_strict(4));
}

// A constant beyond the raw range (a model may write one) wraps like the
// 32-bit doubling it is, without undefined behaviour under the sanitizer.
TEST(DbmRawBound, OutOfRangeConstantWrapsWithoutTrap) {
  EXPECT_EQ(static_cast<int32_t>(0x80000001u), dbm_weak(0x40000000));
  EXPECT_EQ(static_cast<int32_t>(0x80000000u), dbm_strict(-0x40000000));
}

TEST(DbmRawBound, Addition) {
  struct Case {
    int32_t a, b, sum;
  } cases[] = {
      {dbm_weak(2), dbm_weak(3), dbm_weak(5)},
      {dbm_weak(2), dbm_strict(3), dbm_strict(5)},
      {dbm_strict(2), dbm_strict(-3), dbm_strict(-1)},
      {dbm_weak(-2), dbm_weak(2), dbm_LE_ZERO},
      {INF, dbm_weak(-7), INF},
      {dbm_strict(-7), INF, INF},
      {INF, INF, INF},
      // Sums beyond the range saturate instead of overflowing.
      {dbm_weak(0x3ffffff0), dbm_weak(0x3ffffff0), INF},
      {dbm_weak(-0x3ffffff0), dbm_weak(-0x3ffffff0), dbm_RAW_MIN},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.sum, dbm_add_raw(c.a, c.b)) << c.a << " + " << c.b;
    if (c.a != INF && c.b != INF) {
      EXPECT_EQ(c.sum, dbm_add_finite(c.a, c.b));
    }
  }
}

TEST(DbmRawBound, NegationIsTheComplement) {
  // x - y <= 3 has the complement y - x < -3, and x - y < 3 has y - x <= -3.
  EXPECT_EQ(dbm_strict(-3), dbm_raw_negate(dbm_weak(3)));
  EXPECT_EQ(dbm_weak(-3), dbm_raw_negate(dbm_strict(3)));
  // A pair r, r' is satisfiable exactly when r + r' > 1.
  EXPECT_GT(dbm_weak(3) + dbm_weak(-3), 1);   // x - y = 3
  EXPECT_LE(dbm_strict(3) + dbm_weak(-3), 1); // x - y < 3 and >= 3
}

// ---------------------------------------------------------------------------
// Init, closure, emptiness
// ---------------------------------------------------------------------------

TEST(DbmInit, Dimensions) {
  Zone one = initZone(1);
  EXPECT_EQ(Zone{dbm_LE_ZERO}, one);
  EXPECT_TRUE(dbm_is_init(one.data(), 1));

  Zone z = initZone(3);
  EXPECT_EQ((Zone{1, 1, 1, INF, 1, INF, INF, INF, 1}), z);
  EXPECT_TRUE(dbm_is_init(z.data(), 3));
  EXPECT_TRUE(dbm_is_valid(z.data(), 3));
  EXPECT_TRUE(dbm_is_unbounded(z.data(), 3));
  z[5] = dbm_weak(4);
  EXPECT_FALSE(dbm_is_init(z.data(), 3));
}

TEST(DbmClose, ClosesAndDetectsEmptiness) {
  // x1 <= 3, x2 - x1 <= 2: closure gives x2 <= 5 and nothing else new.
  Zone z = initZone(3);
  z[1 * 3 + 0] = dbm_weak(3);
  z[2 * 3 + 1] = dbm_weak(2);
  EXPECT_FALSE(dbm_is_closed(z.data(), 3));
  EXPECT_EQ(1, dbm_close(z.data(), 3));
  EXPECT_TRUE(dbm_is_closed(z.data(), 3));
  EXPECT_EQ(dbm_weak(5), at(z, 3, 2, 0));
  EXPECT_EQ(dbm_weak(0), at(z, 3, 0, 1));

  // x1 < 2 and x1 - x2 >= 3 with x2 >= 0: empty.
  Zone e = initZone(3);
  e[1 * 3 + 0] = dbm_strict(2);
  e[2 * 3 + 1] = dbm_weak(-3);
  EXPECT_EQ(0, dbm_close(e.data(), 3));
  EXPECT_EQ(-1, e[0]);
  EXPECT_TRUE(dbm_is_empty(e.data(), 3));

  Zone single = {dbm_LE_ZERO};
  EXPECT_EQ(1, dbm_close(single.data(), 1));
}

TEST(DbmClose, ThroughOneClockAndTouchedClocks) {
  Zone z = initZone(4);
  z[1 * 4 + 0] = dbm_weak(3); // x1 <= 3
  z[2 * 4 + 1] = dbm_weak(1); // x2 - x1 <= 1
  z[3 * 4 + 2] = dbm_weak(1); // x3 - x2 <= 1
  Zone full = z;
  ASSERT_EQ(1, dbm_close(full.data(), 4));

  // Touching only clock 1 gives x2 <= 4 but not yet x3 <= 5.
  Zone partial = z;
  uint32_t bits[1] = {1u << 1};
  EXPECT_EQ(1, dbm_close_touched(partial.data(), 4, bits));
  EXPECT_EQ(dbm_weak(4), at(partial, 4, 2, 0));
  EXPECT_EQ(INF, at(partial, 4, 3, 0));
  EXPECT_EQ(1, dbm_close_through_clock(partial.data(), 4, 2));
  EXPECT_EQ(dbm_weak(5), at(partial, 4, 3, 0));

  uint32_t all[1] = {0xf};
  Zone touched = z;
  EXPECT_EQ(1, dbm_close_touched(touched.data(), 4, all));
  EXPECT_EQ(full, touched);

  // A negative cycle through the touched clocks: 0, [0][0] not written.
  Zone cyc = initZone(3);
  cyc[1 * 3 + 2] = dbm_weak(-1);
  cyc[2 * 3 + 1] = dbm_weak(0);
  uint32_t b12[1] = {0x6};
  EXPECT_EQ(0, dbm_close_touched(cyc.data(), 3, b12));
  EXPECT_EQ(dbm_LE_ZERO, cyc[0]);
  EXPECT_TRUE(dbm_is_empty(cyc.data(), 3));

  Zone cyc2 = initZone(3);
  cyc2[1 * 3 + 2] = dbm_weak(-1);
  cyc2[2 * 3 + 1] = dbm_weak(0);
  EXPECT_EQ(0, dbm_close_through_clock(cyc2.data(), 3, 1));
  EXPECT_EQ(-1, cyc2[0]);
}

TEST(DbmPredicates, DiagonalValidityAndClosure) {
  Zone z = makeZone(3, {{1, 0, dbm_weak(4)}, {0, 2, dbm_weak(-1)}});
  EXPECT_TRUE(dbm_diagonal_ok(z.data(), 3));
  EXPECT_TRUE(dbm_is_valid(z.data(), 3));
  EXPECT_FALSE(dbm_is_empty(z.data(), 3));

  Zone badDiagonal = z;
  badDiagonal[4] = dbm_weak(1);
  EXPECT_FALSE(dbm_diagonal_ok(badDiagonal.data(), 3));

  Zone negativeClock = initZone(2);
  negativeClock[1] = dbm_weak(2); // x1 >= -2
  EXPECT_TRUE(dbm_is_closed(negativeClock.data(), 2));
  EXPECT_FALSE(dbm_is_valid(negativeClock.data(), 2));

  Zone open = initZone(3);
  open[1 * 3 + 0] = dbm_weak(1);
  open[2 * 3 + 1] = dbm_weak(1);
  EXPECT_FALSE(dbm_is_closed(open.data(), 3));
  EXPECT_FALSE(dbm_is_valid(open.data(), 3));
}

// ---------------------------------------------------------------------------
// Constraints and their emptiness marks
// ---------------------------------------------------------------------------

TEST(DbmConstrain, EmptinessMarks) {
  // x1 < 0 on the initial zone: contradicts x1 >= 0 directly.
  Zone z = initZone(2);
  EXPECT_EQ(0, dbm_constrain_one(z.data(), 2, 1, 0, dbm_LS_ZERO));
  EXPECT_EQ(-1, z[0]);
  EXPECT_TRUE(dbm_is_empty(z.data(), 2));

  // A bound that is not tighter changes nothing and answers 1, even on the
  // zone just marked empty.
  Zone before = z;
  EXPECT_EQ(1, dbm_constrain_one(z.data(), 2, 1, 0, dbm_weak(3)));
  EXPECT_EQ(before, z);
  Zone plain = makeZone(3, {{1, 0, dbm_weak(4)}});
  Zone copy = plain;
  EXPECT_EQ(1, dbm_constrain_one(plain.data(), 3, 1, 0, dbm_weak(4)));
  EXPECT_EQ(1, dbm_constrain_one(plain.data(), 3, 1, 0, dbm_weak(9)));
  EXPECT_EQ(copy, plain);

  // Constraints on different pairs that conflict only through closure
  // (x1 < x2 < x3 <= x1 + 1 with integer steps): emptiness shows only on a
  // diagonal entry, [0][0] stays.
  Zone cyc = initZone(4);
  const ClockConstraint cs[] = {{1, 2, dbm_weak(-1)}, {2, 3, dbm_weak(-1)}, {3, 1, dbm_weak(1)}};
  EXPECT_EQ(0, dbm_constrain_n(cyc.data(), 4, cs, 3));
  EXPECT_EQ(dbm_LE_ZERO, cyc[0]);
  EXPECT_TRUE(dbm_is_empty(cyc.data(), 4));

  // A direct contradiction inside constrain_n ends it with [0][0] = -1.
  Zone direct = makeZone(3, {{1, 0, dbm_weak(2)}});
  const ClockConstraint ds[] = {{2, 0, dbm_weak(1)}, {0, 1, dbm_weak(-3)}};
  EXPECT_EQ(0, dbm_constrain_n(direct.data(), 3, ds, 2));
  EXPECT_EQ(-1, direct[0]);

  // n = 0 answers 1 at once.
  Zone untouched = initZone(3);
  EXPECT_EQ(1, dbm_constrain_n(untouched.data(), 3, nullptr, 0));
  EXPECT_TRUE(dbm_is_init(untouched.data(), 3));
}

TEST(DbmConstrain, OneAndManyAgree) {
  Zone z = makeZone(4, {{1, 0, dbm_weak(8)}, {0, 2, dbm_weak(-1)}});
  const ClockConstraint cs[] = {{2, 1, dbm_strict(2)}, {3, 0, dbm_weak(6)}, {1, 3, dbm_weak(-1)}};
  Zone many = z, one = z;
  ASSERT_EQ(1, dbm_constrain_n(many.data(), 4, cs, 3));
  for (const ClockConstraint &c : cs)
    ASSERT_EQ(1, dbm_constrain_one(one.data(), 4, c.i, c.j, c.raw));
  EXPECT_EQ(one, many);
  // x3 <= 6 and x1 <= x3 - 1 give x1 <= 5.
  EXPECT_EQ(dbm_weak(5), at(many, 4, 1, 0));

  // The same through an index table (clock numbers 10, 11, 12 -> 1, 2, 3).
  uint32_t table[13] = {0};
  table[10] = 1;
  table[11] = 2;
  table[12] = 3;
  const ClockConstraint mapped[] = {
      {11, 10, dbm_strict(2)}, {12, 0, dbm_weak(6)}, {10, 12, dbm_weak(-1)}};
  Zone indexed = z;
  ASSERT_EQ(1, dbm_constrain_indexed(indexed.data(), 4, table, mapped, 3));
  EXPECT_EQ(many, indexed);
}

TEST(DbmConstrain, TouchedVariantMarksClocksWithoutClosing) {
  Zone z = initZone(4);
  uint32_t bits[1] = {0};
  EXPECT_EQ(1, dbm_constrain_one_touched(z.data(), 4, 2, 0, dbm_weak(3), bits));
  EXPECT_EQ(1, dbm_constrain_one_touched(z.data(), 4, 3, 2, dbm_weak(1), bits));
  EXPECT_EQ(0xdu, bits[0]);       // clocks 0, 2, 3
  EXPECT_EQ(INF, at(z, 4, 3, 0)); // not closed yet
  // Not tighter: 1, no bit.
  EXPECT_EQ(1, dbm_constrain_one_touched(z.data(), 4, 1, 0, INF, bits));
  EXPECT_EQ(0xdu, bits[0]);
  EXPECT_EQ(1, dbm_close_touched(z.data(), 4, bits));
  EXPECT_EQ(dbm_weak(4), at(z, 4, 3, 0));
  // A contradictory pair: 0 and [0][0] left alone.
  EXPECT_EQ(0, dbm_constrain_one_touched(z.data(), 4, 0, 2, dbm_weak(-4), bits));
  EXPECT_EQ(dbm_LE_ZERO, z[0]);
}

TEST(DbmConstrainToValue, Cases) {
  struct Case {
    int32_t value;
    int result;
  };
  // 2 <= x1 < 6, x2 free.
  const Zone base = makeZone(3, {{0, 1, dbm_weak(-2)}, {1, 0, dbm_strict(6)}});
  const Case cases[] = {{1, 0}, {2, 1}, {4, 1}, {5, 1}, {6, 0}, {9, 0}};
  for (const Case &c : cases) {
    Zone z = base;
    EXPECT_EQ(c.result, dbm_constrain_to_value(z.data(), 3, 1, c.value)) << "value " << c.value;
    if (c.result) {
      EXPECT_EQ(dbm_weak(c.value), at(z, 3, 1, 0));
      EXPECT_EQ(dbm_weak(-c.value), at(z, 3, 0, 1));
      EXPECT_TRUE(dbm_is_closed(z.data(), 3));
      // x1 - x2 <= value now follows from x2 >= 0.
      EXPECT_EQ(dbm_weak(c.value), at(z, 3, 1, 2));
    } else {
      EXPECT_EQ(-1, z[0]);
      EXPECT_EQ(-1, at(z, 3, 1, 1));
    }
  }
  // A value already met changes nothing.
  Zone fixed = makeZone(2, {{1, 0, dbm_weak(3)}, {0, 1, dbm_weak(-3)}});
  Zone copy = fixed;
  EXPECT_EQ(1, dbm_constrain_to_value(fixed.data(), 2, 1, 3));
  EXPECT_EQ(copy, fixed);
}

TEST(DbmIntersect, ClosesAndMarks) {
  const Zone a = makeZone(3, {{1, 0, dbm_weak(5)}, {2, 1, dbm_weak(0)}});
  const Zone b = makeZone(3, {{0, 1, dbm_weak(-3)}});
  Zone dst = a;
  EXPECT_EQ(1, dbm_intersect(dst.data(), b.data(), 3));
  EXPECT_TRUE(dbm_is_closed(dst.data(), 3));
  EXPECT_EQ(dbm_weak(-3), at(dst, 3, 0, 1));
  EXPECT_EQ(dbm_weak(5), at(dst, 3, 2, 0));

  // One changed entry re-closes quadratically: x1 <= 2 in x2 <= x1.
  Zone one = a;
  const Zone c = makeZone(3, {{1, 0, dbm_weak(2)}});
  EXPECT_EQ(1, dbm_intersect(one.data(), c.data(), 3));
  EXPECT_EQ(dbm_weak(2), at(one, 3, 2, 0));

  // Disjoint by one pair: [0][0] = -1.
  Zone d = a;
  const Zone far = makeZone(3, {{0, 1, dbm_weak(-7)}});
  EXPECT_EQ(0, dbm_intersect(d.data(), far.data(), 3));
  EXPECT_EQ(-1, d[0]);

  // A source already marked empty empties the destination.
  Zone e = a;
  Zone marked = a;
  marked[0] = -1;
  EXPECT_EQ(0, dbm_intersect(e.data(), marked.data(), 3));
  EXPECT_TRUE(dbm_is_empty(e.data(), 3));

  Zone single = {dbm_LE_ZERO};
  const Zone other = {dbm_LE_ZERO};
  EXPECT_EQ(1, dbm_intersect(single.data(), other.data(), 1));
}

TEST(DbmIntersect, WeakIntersectionWeakensBothSides) {
  const Zone a = makeZone(2, {{1, 0, dbm_strict(3)}});  // x1 < 3
  const Zone b = makeZone(2, {{0, 1, dbm_strict(-3)}}); // x1 > 3
  Zone out(4);
  EXPECT_EQ(1, dbm_weak_intersection(out.data(), a.data(), b.data(), 2));
  EXPECT_EQ(dbm_weak(3), out[2]);
  EXPECT_EQ(dbm_weak(-3), out[1]);
  // In place on a.
  Zone inPlace = a;
  EXPECT_EQ(1, dbm_weak_intersection(inPlace.data(), inPlace.data(), b.data(), 2));
  EXPECT_EQ(out, inPlace);
  // Weakening does not save a real gap.
  const Zone c = makeZone(2, {{0, 1, dbm_strict(-4)}});
  EXPECT_EQ(0, dbm_weak_intersection(out.data(), a.data(), c.data(), 2));
}

TEST(DbmHaveIntersection, PairwiseTestMayOverApproximate) {
  const Zone a = makeZone(3, {{1, 0, dbm_weak(2)}});
  const Zone b = makeZone(3, {{0, 1, dbm_weak(-3)}});
  const Zone c = makeZone(3, {{0, 1, dbm_weak(-2)}});
  EXPECT_EQ(0, dbm_have_intersection(a.data(), b.data(), 3));
  EXPECT_EQ(0, dbm_have_intersection(b.data(), a.data(), 3));
  EXPECT_EQ(1, dbm_have_intersection(a.data(), c.data(), 3));

  // x1 <= 1 and x2 <= x3, against x2 >= 2 and x3 <= x1: disjoint
  // (x1 >= x3 >= x2 >= 2), but only a cycle through four entries shows it,
  // so the cheap test answers 1 and the exact intersection finds it empty.
  const Zone p = makeZone(4, {{1, 0, dbm_weak(1)}, {2, 3, dbm_weak(0)}});
  const Zone q = makeZone(4, {{0, 2, dbm_weak(-2)}, {3, 1, dbm_weak(0)}});
  EXPECT_EQ(1, dbm_have_intersection(p.data(), q.data(), 4));
  Zone both = p;
  EXPECT_EQ(0, dbm_intersect(both.data(), q.data(), 4));
}

// ---------------------------------------------------------------------------
// Delay, past, resets
// ---------------------------------------------------------------------------

TEST(DbmDelay, RemovesUpperBounds) {
  Zone z = makeZone(3, {{1, 0, dbm_weak(4)}, {2, 0, dbm_weak(2)}, {0, 1, dbm_weak(-1)}});
  EXPECT_FALSE(dbm_is_unbounded(z.data(), 3));
  Zone before = z;
  dbm_delay(z.data(), 3);
  EXPECT_TRUE(dbm_is_unbounded(z.data(), 3));
  EXPECT_TRUE(dbm_is_closed(z.data(), 3));
  EXPECT_EQ(INF, at(z, 3, 1, 0));
  EXPECT_EQ(at(before, 3, 1, 2), at(z, 3, 1, 2)); // differences stay
  EXPECT_EQ(at(before, 3, 0, 1), at(z, 3, 0, 1));
  Zone single = {dbm_LE_ZERO};
  EXPECT_TRUE(dbm_is_unbounded(single.data(), 1));
}

TEST(DbmPast, LowersPositiveLowerBounds) {
  // x1 >= 5 and x1 - x2 <= 3 (so x2 >= 2, and x2 - x1 is unbounded): the
  // past reaches x1 = 0 and x2 = 0, keeping x1 - x2 <= 3.
  Zone a = makeZone(3, {{0, 1, dbm_weak(-5)}, {1, 2, dbm_weak(3)}});
  ASSERT_EQ(dbm_weak(-2), at(a, 3, 0, 2));
  dbm_past(a.data(), 3, 1);
  EXPECT_EQ(dbm_LE_ZERO, at(a, 3, 0, 1));
  EXPECT_EQ(dbm_LE_ZERO, at(a, 3, 0, 2));
  EXPECT_EQ(dbm_weak(3), at(a, 3, 1, 2));
  EXPECT_TRUE(dbm_is_closed(a.data(), 3));

  // x1 >= 5 and x1 - x2 >= 3 (x2 >= 0 only): x1's bound falls to the one its
  // column gives through x2 (x1 >= 3); x2, at lower bound 0, is left alone.
  Zone b = makeZone(3, {{0, 1, dbm_weak(-5)}, {2, 1, dbm_weak(-3)}});
  Zone before = b;
  dbm_past(b.data(), 3, 1);
  EXPECT_EQ(dbm_weak(-3), at(b, 3, 0, 1));
  EXPECT_EQ(at(before, 3, 0, 2), at(b, 3, 0, 2));
  EXPECT_TRUE(dbm_is_closed(b.data(), 3));

  // A strict positive lower bound (x1 > 2) is lowered too.
  Zone c = makeZone(2, {{0, 1, dbm_strict(-2)}, {1, 0, dbm_weak(7)}});
  dbm_past(c.data(), 2, 1);
  EXPECT_EQ(dbm_LE_ZERO, at(c, 2, 0, 1));
  EXPECT_EQ(dbm_weak(7), at(c, 2, 1, 0));
}

TEST(DbmAssign, ResetToZeroAndToValue) {
  // 1 <= x1 <= 4, x2 <= 6, x2 - x1 >= 1.
  const Zone base = makeZone(
      3, {{0, 1, dbm_weak(-1)}, {1, 0, dbm_weak(4)}, {2, 0, dbm_weak(6)}, {1, 2, dbm_weak(-1)}});
  Zone z = base;
  dbm_assign_clock(z.data(), 3, 1, 0);
  EXPECT_EQ(dbm_LE_ZERO, at(z, 3, 1, 0));
  EXPECT_EQ(dbm_LE_ZERO, at(z, 3, 0, 1));
  EXPECT_EQ(dbm_LE_ZERO, at(z, 3, 1, 1));
  EXPECT_EQ(at(base, 3, 2, 0), at(z, 3, 2, 1)); // x2 - x1 = upper of x2
  EXPECT_EQ(at(base, 3, 0, 2), at(z, 3, 1, 2)); // x1 - x2 = -lower of x2
  EXPECT_TRUE(dbm_is_closed(z.data(), 3));

  Zone v = base;
  dbm_assign_clock(v.data(), 3, 2, 3);
  EXPECT_EQ(dbm_weak(3), at(v, 3, 2, 0));
  EXPECT_EQ(dbm_weak(-3), at(v, 3, 0, 2));
  EXPECT_EQ(dbm_weak(2), at(v, 3, 2, 1)); // 3 - x1 <= 3 - 1
  EXPECT_EQ(dbm_weak(1), at(v, 3, 1, 2)); // x1 - 3 <= 4 - 3
  EXPECT_TRUE(dbm_is_closed(v.data(), 3));

  // A clock with no upper bound keeps its difference with the reset clock
  // unbounded.
  Zone w = initZone(3);
  dbm_assign_clock(w.data(), 3, 1, 2);
  EXPECT_EQ(INF, at(w, 3, 2, 1));
}

TEST(DbmFree, FreeClockAndItsParts) {
  const Zone base = makeZone(
      3, {{0, 1, dbm_weak(-1)}, {1, 0, dbm_weak(4)}, {2, 0, dbm_weak(6)}, {1, 2, dbm_weak(-1)}});
  Zone z = base;
  dbm_free_clock(z.data(), 3, 1);
  EXPECT_EQ(INF, at(z, 3, 1, 0));
  EXPECT_EQ(INF, at(z, 3, 1, 2));
  EXPECT_EQ(dbm_LE_ZERO, at(z, 3, 0, 1));
  EXPECT_EQ(at(base, 3, 2, 0), at(z, 3, 2, 1));
  EXPECT_TRUE(dbm_is_closed(z.data(), 3));

  // free_up and free_down are the two halves of free_clock.
  Zone halves = base;
  dbm_free_up(halves.data(), 3, 1);
  dbm_free_down(halves.data(), 3, 1);
  EXPECT_EQ(z, halves);

  Zone up = base;
  dbm_free_all_up(up.data(), 3);
  EXPECT_TRUE(dbm_is_free_all_up(up.data(), 3));
  EXPECT_FALSE(dbm_is_free_all_up(base.data(), 3));
  for (uint32_t j = 0; j < 3; ++j)
    EXPECT_EQ(base[j], up[j]); // row 0 stays

  Zone down = base;
  EXPECT_NE(0u, dbm_check_free_all_down(down.data(), 3));
  dbm_free_all_down(down.data(), 3);
  EXPECT_EQ(0u, dbm_check_free_all_down(down.data(), 3));
  EXPECT_EQ(dbm_LE_ZERO, at(down, 3, 0, 2));
  EXPECT_EQ(at(down, 3, 2, 0), at(down, 3, 2, 1));

  // The first differing entry in row order, as i + (j << 16).
  Zone probe = initZone(3);
  dbm_free_all_down(probe.data(), 3);
  probe[1 * 3 + 2] = dbm_weak(9); // [1][2] differs from [1][0] = INF
  EXPECT_EQ(1u + (2u << 16), dbm_check_free_all_down(probe.data(), 3));
  probe[0 * 3 + 2] = dbm_weak(-1);
  EXPECT_EQ(0u + (2u << 16), dbm_check_free_all_down(probe.data(), 3));
}

TEST(DbmAssign, CopyShiftAndAssignPlus) {
  // 1 <= x1 <= 4, x2 <= 6, x2 - x1 >= 1; x3 free.
  const Zone base = makeZone(
      4, {{0, 1, dbm_weak(-1)}, {1, 0, dbm_weak(4)}, {2, 0, dbm_weak(6)}, {1, 2, dbm_weak(-1)}});
  Zone copy = base;
  dbm_copy_clock(copy.data(), 4, 3, 1); // x3 := x1
  EXPECT_EQ(at(base, 4, 1, 0), at(copy, 4, 3, 0));
  EXPECT_EQ(at(base, 4, 0, 1), at(copy, 4, 0, 3));
  EXPECT_EQ(dbm_LE_ZERO, at(copy, 4, 3, 1));
  EXPECT_EQ(dbm_LE_ZERO, at(copy, 4, 1, 3));
  EXPECT_EQ(at(base, 4, 1, 2), at(copy, 4, 3, 2));
  EXPECT_TRUE(dbm_is_closed(copy.data(), 4));
  Zone same = base;
  dbm_copy_clock(same.data(), 4, 2, 2);
  EXPECT_EQ(base, same);

  Zone shift = base;
  dbm_shift_clock(shift.data(), 4, 1, 2); // x1 := x1 + 2
  EXPECT_EQ(dbm_weak(6), at(shift, 4, 1, 0));
  EXPECT_EQ(dbm_weak(-3), at(shift, 4, 0, 1));
  EXPECT_EQ(dbm_weak(1), at(shift, 4, 1, 2)); // x1 - x2 <= -1 + 2
  EXPECT_EQ(dbm_weak(6), at(shift, 4, 1, 3)); // x1 - x3 <= 4 + 2
  EXPECT_EQ(INF, at(shift, 4, 3, 1));
  EXPECT_EQ(dbm_LE_ZERO, at(shift, 4, 1, 1));
  EXPECT_TRUE(dbm_is_closed(shift.data(), 4));
  Zone noShift = base;
  dbm_shift_clock(noShift.data(), 4, 1, 0);
  EXPECT_EQ(base, noShift);

  Zone plus = base;
  dbm_assign_clock_plus(plus.data(), 4, 3, 1, 2); // x3 := x1 + 2
  EXPECT_EQ(dbm_weak(6), at(plus, 4, 3, 0));
  EXPECT_EQ(dbm_weak(-3), at(plus, 4, 0, 3));
  EXPECT_EQ(dbm_weak(2), at(plus, 4, 3, 1));
  EXPECT_EQ(dbm_weak(-2), at(plus, 4, 1, 3));
  EXPECT_EQ(dbm_LE_ZERO, at(plus, 4, 3, 3));
  EXPECT_TRUE(dbm_is_closed(plus.data(), 4));

  Zone plusSame = base, shifted = base;
  dbm_assign_clock_plus(plusSame.data(), 4, 1, 1, 2);
  dbm_shift_clock(shifted.data(), 4, 1, 2);
  EXPECT_EQ(shifted, plusSame);
  Zone plusZero = base;
  dbm_assign_clock_plus(plusZero.data(), 4, 3, 1, 0);
  EXPECT_EQ(copy, plusZero);
}

// ---------------------------------------------------------------------------
// Relations, unions, points, weakening, magnitudes
// ---------------------------------------------------------------------------

TEST(DbmRelation, Codes) {
  const Zone big = makeZone(3, {{1, 0, dbm_weak(6)}});
  const Zone small = makeZone(3, {{1, 0, dbm_weak(3)}});
  const Zone other = makeZone(3, {{2, 0, dbm_weak(3)}});
  struct Case {
    const Zone *a;
    const Zone *b;
    int code;
  } cases[] = {
      {&big, &small, DBM_SUPERSET},
      {&small, &big, DBM_SUBSET},
      {&big, &big, DBM_EQUAL},
      {&small, &other, DBM_DIFFERENT},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.code, dbm_relation(c.a->data(), c.b->data(), 3));
    EXPECT_EQ(c.code == DBM_SUBSET || c.code == DBM_EQUAL,
              dbm_is_subset(c.a->data(), c.b->data(), 3) == 1);
  }
  Zone equalCopy = small;
  EXPECT_EQ(DBM_EQUAL, dbm_relation(small.data(), equalCopy.data(), 3));

  // The same array answers Equal without looking at it.
  Zone garbage = {5, -7, 3, 99, 0, 4, 1, 2, -3};
  EXPECT_EQ(DBM_EQUAL, dbm_relation(garbage.data(), garbage.data(), 3));
  EXPECT_EQ(1, dbm_is_subset(garbage.data(), garbage.data(), 3));
  // Dimension 1 is always Equal.
  const Zone one = {dbm_LE_ZERO}, mark = {-1};
  EXPECT_EQ(DBM_EQUAL, dbm_relation(one.data(), mark.data(), 1));

  EXPECT_STREQ("Different", dbm_relation_name(0));
  EXPECT_STREQ("Superset", dbm_relation_name(1));
  EXPECT_STREQ("Subset", dbm_relation_name(2));
  EXPECT_STREQ("Equal", dbm_relation_name(3));
  EXPECT_STREQ("Error", dbm_relation_name(4));
  EXPECT_STREQ("Error", dbm_relation_name(-1));
}

TEST(DbmConvexUnion, SmallestEnclosingZone) {
  const Zone a = makeZone(3, {{1, 0, dbm_weak(2)}, {2, 0, dbm_weak(2)}});
  const Zone b = makeZone(3, {{0, 1, dbm_weak(-4)}, {1, 0, dbm_weak(5)}, {2, 0, dbm_weak(1)}});
  Zone u = a;
  dbm_convex_union(u.data(), b.data(), 3);
  EXPECT_TRUE(dbm_is_closed(u.data(), 3));
  EXPECT_EQ(dbm_weak(5), at(u, 3, 1, 0));
  EXPECT_EQ(dbm_weak(2), at(u, 3, 2, 0));
  EXPECT_EQ(dbm_LE_ZERO, at(u, 3, 0, 1));
  EXPECT_EQ(DBM_SUPERSET, dbm_relation(u.data(), a.data(), 3));
  EXPECT_EQ(DBM_SUPERSET, dbm_relation(u.data(), b.data(), 3));
  Zone one = {dbm_LE_ZERO};
  const Zone other = {-1};
  dbm_convex_union(one.data(), other.data(), 1);
  EXPECT_EQ(dbm_LE_ZERO, one[0]);
}

TEST(DbmPoints, IntegerAndRealMembership) {
  // 1 <= x1 < 4, x2 - x1 <= 0.
  const Zone z = makeZone(3, {{0, 1, dbm_weak(-1)}, {1, 0, dbm_strict(4)}, {2, 1, dbm_weak(0)}});
  struct Case {
    int32_t x1, x2;
    int in;
  } ints[] = {{1, 0, 1}, {3, 3, 1}, {4, 0, 0}, {0, 0, 0}, {2, 3, 0}};
  for (const Case &c : ints) {
    const int32_t p[3] = {0, c.x1, c.x2};
    EXPECT_EQ(c.in, dbm_contains_int_point(p, z.data(), 3)) << c.x1 << "," << c.x2;
  }
  struct RealCase {
    double x1, x2;
    int in;
  } reals[] = {{3.999, 1.0, 1},       {4.0, 1.0, 0},         {1.0, 1.0, 1},
               {4.0 - 1e-11, 0.0, 0}, {1.0 - 1e-11, 0.0, 1}, {2.5, 2.5000001, 0}};
  for (const RealCase &c : reals) {
    const double p[3] = {0.0, c.x1, c.x2};
    EXPECT_EQ(c.in, dbm_contains_real_point(p, z.data(), 3)) << c.x1 << "," << c.x2;
  }
}

TEST(DbmWeaken, ColumnRowAndAll) {
  // x1 < 3 and x2 - x1 < 0 (so x2 < 3 too). Weakening column 0 makes x1 <= 3
  // but keeps x2 < 3: x2 < x1 <= 3 still implies it.
  Zone z = makeZone(3, {{1, 0, dbm_strict(3)}, {2, 1, dbm_strict(0)}});
  ASSERT_EQ(dbm_strict(3), at(z, 3, 2, 0));
  Zone col = z;
  dbm_weaken_column(col.data(), 3, 0);
  EXPECT_EQ(dbm_weak(3), at(col, 3, 1, 0));
  EXPECT_EQ(dbm_strict(3), at(col, 3, 2, 0));
  // Weak or infinite entries of the column never change.
  for (uint32_t i = 0; i < 3; ++i)
    if (dbm_raw_is_weak(at(z, 3, i, 0)) || at(z, 3, i, 0) == INF) {
      EXPECT_EQ(at(z, 3, i, 0), at(col, 3, i, 0));
    }

  // Row form: x1 > 2 is [0][1] = (<, -2); x2 > x1 gives x2 > 2 ([0][2]).
  // Weakening row 0 makes x1 >= 2 but keeps x2 > 2 through x2 > x1.
  Zone r = makeZone(3, {{0, 1, dbm_strict(-2)}, {1, 2, dbm_strict(0)}});
  ASSERT_EQ(dbm_strict(-2), at(r, 3, 0, 2));
  dbm_weaken_row(r.data(), 3, 0);
  EXPECT_EQ(dbm_weak(-2), at(r, 3, 0, 1));
  EXPECT_EQ(dbm_strict(-2), at(r, 3, 0, 2));

  Zone all = z;
  all[0] = dbm_LS_ZERO; // [0][0] is never weakened
  dbm_weaken_all(all.data(), 3);
  EXPECT_EQ(dbm_LS_ZERO, all[0]);
  for (uint32_t k = 1; k < 9; ++k)
    EXPECT_TRUE(all[k] == INF || dbm_raw_is_weak(all[k])) << k;
  EXPECT_EQ(dbm_weak(3), at(all, 3, 1, 0));
}

TEST(DbmMaxAbsBound, OrOfMagnitudes) {
  Zone z = initZone(3);
  EXPECT_EQ(1u, dbm_max_abs_bound(z.data(), 3));
  z[1] = -10; // counts as 9
  z[3] = 7;
  EXPECT_EQ(15u, dbm_max_abs_bound(z.data(), 3));
  z[5] = 16384;
  z[7] = 16383;
  EXPECT_EQ(32767u, dbm_max_abs_bound(z.data(), 3));
}

// ---------------------------------------------------------------------------
// Clock sets
// ---------------------------------------------------------------------------

TEST(DbmChangeDimension, MapsKeptAndNewClocks) {
  // Old clocks at bits 0, 2, 5; new clocks at bits 0, 3, 5.
  const uint32_t oldBits[1] = {(1u << 0) | (1u << 2) | (1u << 5)};
  const uint32_t newBits[1] = {(1u << 0) | (1u << 3) | (1u << 5)};
  uint32_t table[32];
  for (uint32_t &t : table)
    t = 0xdead;
  int32_t map[3];
  EXPECT_EQ(3u, dbm_map_clocks(oldBits, newBits, 1, table, map));
  EXPECT_EQ(0u, table[0]);
  EXPECT_EQ(1u, table[3]);
  EXPECT_EQ(2u, table[5]);
  EXPECT_EQ(0xdeadu, table[2]);
  EXPECT_EQ(0, map[0]);
  EXPECT_EQ(-1, map[1]);
  EXPECT_EQ(2, map[2]);

  // Old zone: 1 <= x_a <= 3 (bit 2), x_b <= 4 (bit 5), x_b - x_a <= 2.
  const Zone old = makeZone(
      3, {{0, 1, dbm_weak(-1)}, {1, 0, dbm_weak(3)}, {2, 0, dbm_weak(4)}, {2, 1, dbm_weak(2)}});
  Zone built(9);
  dbm_build_mapped(built.data(), old.data(), 3, 3, map);
  EXPECT_EQ(at(old, 3, 2, 0), at(built, 3, 2, 0));
  EXPECT_EQ(at(old, 3, 0, 2), at(built, 3, 0, 2));
  EXPECT_EQ(INF, at(built, 3, 1, 0)); // the new clock is unconstrained
  EXPECT_EQ(INF, at(built, 3, 1, 2));
  EXPECT_EQ(dbm_LE_ZERO, at(built, 3, 0, 1));
  EXPECT_EQ(at(old, 3, 2, 0), at(built, 3, 2, 1));
  EXPECT_EQ(dbm_LE_ZERO, at(built, 3, 1, 1));
  EXPECT_TRUE(dbm_is_valid(built.data(), 3));

  Zone changed(9);
  uint32_t table2[32] = {0};
  EXPECT_EQ(3u, dbm_change_dimension(old.data(), changed.data(), 3, oldBits, newBits, 1, table2));
  EXPECT_EQ(built, changed);

  // Dropping a clock keeps the others' bounds.
  const uint32_t fewer[1] = {(1u << 0) | (1u << 5)};
  Zone smaller(4);
  EXPECT_EQ(2u, dbm_change_dimension(old.data(), smaller.data(), 3, oldBits, fewer, 1, table2));
  EXPECT_EQ((Zone{dbm_LE_ZERO, dbm_LE_ZERO, dbm_weak(4), dbm_LE_ZERO}), smaller);
}

TEST(DbmCopyWords, CopiesBlocks) {
  std::vector<uint32_t> src(300), dst(300, 0);
  for (uint32_t k = 0; k < 300; ++k)
    src[k] = k * 2654435761u;
  dbm_copy_words(dst.data(), src.data(), 300);
  EXPECT_EQ(src, dst);
  dbm_copy_words(dst.data(), nullptr, 0); // nothing to copy
  EXPECT_EQ(src, dst);
}

} // namespace

// Randomized comparison of the DBM core against the naive oracle: closed
// forms against brute-force closure, emptiness against the oracle, and the
// meaning of each operation against membership of integer, half-integer and
// quarter-integer valuations. Fixed seeds, 1 to 4 clocks.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "dbm/dbm.h"
#include "dbm/dbm_oracle.h"

namespace {

using dbm_oracle::Matrix;
using Point = std::vector<int64_t>; // quarter units, [0] = 0

// Bound passed to the oracle's random zone generator; randomRaw below reaches one beyond it, so
// some constraints fall outside every generated zone.
constexpr int32_t kMaxConst = 4;
// Sampled points stay in [0, 5] per clock, one unit past the largest zone constant, so the region
// beyond each constant is also probed.
constexpr int32_t kLimit = kMaxConst + 1; // sampled clock values in [0, kLimit]
// Rounds per dimension; the cheaper tests run four times as many, 240.
constexpr int kZonesPerDim = 60;

// Valuations on the half-integer grid: all of them when there are few,
// otherwise a fixed number drawn at random, plus some quarter-integer ones.
std::vector<Point> samplePoints(std::mt19937 &rng, uint32_t dim) {
  std::vector<Point> points;
  // With kLimit 5 each clock takes 11 half-unit values, 0, 1/2, ..., 5, so total is 11 raised to
  // the number of clocks: 11 for dim 2, 121 for dim 3, 1331 for dim 4.
  const int64_t side = 2 * kLimit + 1;
  int64_t total = 1;
  for (uint32_t i = 1; i < dim; ++i)
    total *= side;
  // Only dims 2 and 3 stay at or under 400 and are enumerated exhaustively; dims 4 and 5 fall back
  // to 150 random points.
  if (total <= 400) {
    for (int64_t n = 0; n < total; ++n) {
      Point p(dim, 0);
      int64_t rest = n;
      // Reads n as a base-11 number, one digit per clock; doubling the digit turns half units into
      // quarters, e.g. digit 3 gives 6 quarters, 1.5.
      for (uint32_t i = 1; i < dim; ++i) {
        p[i] = 2 * (rest % side);
        rest /= side;
      }
      points.push_back(p);
    }
  } else {
    for (int n = 0; n < 150; ++n)
      points.push_back(dbm_oracle::random_point(rng, dim, kLimit));
  }
  // The forty extra points from the generator's variant with the final true argument are added for
  // every dimension, whichever branch ran above.
  for (int n = 0; n < 40; ++n)
    points.push_back(dbm_oracle::random_point(rng, dim, kLimit, true));
  return points;
}

// Whether move(p, s) lies in z for some step s in [0, limit] (whole units).
// Points are given in quarters; the search runs in eighths, since the set of
// such s is an interval whose ends lie on the points' quarter grid, so an
// open one always holds an eighth.
template <class Move>
bool hasShift(const Matrix &z, uint32_t dim, const Point &p, int64_t limit, Move move) {
  // Scratch point, rebuilt from p at every step because move modifies it in place.
  Point q(dim);
  for (int64_t s = 0; s <= 8 * limit; ++s) {
    for (uint32_t i = 0; i < dim; ++i)
      q[i] = 2 * p[i];
    move(q, s);
    bool valid = true;
    // Clock values must stay non-negative; the reference clock at index 0 is not checked.
    for (uint32_t i = 1; i < dim; ++i)
      valid = valid && q[i] >= 0;
    if (valid && dbm_oracle::contains(z, dim, q, 8))
      return true;
  }
  return false;
}

// p lies in up(z): p - t in z for some t >= 0.
bool inUp(const Matrix &z, uint32_t dim, const Point &p) {
  // t runs up to 6 units: p is at most 5 per clock, so any larger t drives a clock negative and is
  // rejected anyway.
  return hasShift(z, dim, p, kLimit + 1, [dim](Point &q, int64_t t) {
    for (uint32_t i = 1; i < dim; ++i)
      q[i] -= t;
  });
}

// p lies in down(z): p + t in z for some t >= 0.
bool inDown(const Matrix &z, uint32_t dim, const Point &p) {
  // The search reaches 12 units, 96 steps of an eighth.
  return hasShift(z, dim, p, 2 * kLimit + 2, [dim](Point &q, int64_t t) {
    for (uint32_t i = 1; i < dim; ++i)
      q[i] += t;
  });
}

// Some value y >= 0 of clock c puts p into z.
bool inFreed(const Matrix &z, uint32_t dim, const Point &p, uint32_t c) {
  // Here the step is the new value of clock c itself, searched up to 17 units.
  return hasShift(z, dim, p, 3 * kLimit + 2, [c](Point &q, int64_t y) { q[c] = y; });
}

Matrix randomZone(std::mt19937 &rng, uint32_t dim) {
  return dbm_oracle::random_zone(rng, dim, kMaxConst);
}

int32_t randomRaw(std::mt19937 &rng) {
  std::uniform_int_distribution<int32_t> c(-kMaxConst - 1, kMaxConst + 1);
  // Doubles a constant in [-5, 5] and adds a random low bit; the low bit set marks a non-strict
  // bound, as the weakening tests below produce it with old | 1, so 2v + 1 reads x <= v.
  return c(rng) * 2 + int32_t(rng() & 1);
}

ClockConstraint randomConstraint(std::mt19937 &rng, uint32_t dim) {
  std::uniform_int_distribution<uint32_t> clock(0, dim - 1);
  // Either clock may be the reference clock 0, so clock bounds and differences are both drawn; dim
  // is at least 2, so the redraw loop ends.
  uint32_t i = clock(rng), j = clock(rng);
  while (j == i)
    j = clock(rng);
  return {i, j, randomRaw(rng)};
}

Matrix constrained(Matrix m, uint32_t dim, const ClockConstraint &c) {
  // Tightens a single entry without closing; every caller closes the oracle matrix afterwards.
  int32_t &e = m[c.i * dim + c.j];
  if (c.raw < e)
    e = c.raw;
  return m;
}

void expectSameZone(const Matrix &expected, const Matrix &actual, uint32_t dim) {
  // Compares entry by entry, so both matrices must be in the same canonical closed form, not
  // merely describe the same set.
  EXPECT_EQ(expected, actual) << "dim " << dim;
}

class DbmRandom : public ::testing::TestWithParam<uint32_t> {
protected:
  uint32_t dim() const { return GetParam(); }
  // The seed depends on the dimension, so each instantiation draws its own fixed, reproducible
  // sequence.
  std::mt19937 rng{1234567u + GetParam()};
};

TEST_P(DbmRandom, CloseMatchesBruteForce) {
  const uint32_t n = dim();
  // A draw of 0 out of 0..3 tightens an off-diagonal entry, about a quarter of them, giving sparse
  // unclosed matrices that are often empty.
  std::uniform_int_distribution<int> coin(0, 3);
  for (int round = 0; round < 4 * kZonesPerDim; ++round) {
    Matrix m = dbm_oracle::init(n);
    for (uint32_t i = 0; i < n; ++i)
      for (uint32_t j = 0; j < n; ++j)
        if (i != j && coin(rng) == 0)
          m[i * n + j] = std::min(m[i * n + j], randomRaw(rng));
    Matrix lib = m, oracle = m;
    const bool ok = dbm_oracle::close(oracle, n);
    // dbm_close must report 1 exactly when the brute-force closure finds the zone non-empty.
    ASSERT_EQ(ok ? 1 : 0, dbm_close(lib.data(), n));
    if (ok) {
      expectSameZone(oracle, lib, n);
      EXPECT_TRUE(dbm_is_closed(lib.data(), n));
    } else {
      // An empty result must carry the -1 mark in entry [0][0], a bound 0 - 0 <= -1 that no
      // valuation meets.
      EXPECT_EQ(-1, lib[0]);
      EXPECT_TRUE(dbm_is_empty(lib.data(), n));
    }
  }
}

TEST_P(DbmRandom, ConstrainOneMatchesOracle) {
  const uint32_t n = dim();
  for (int round = 0; round < 4 * kZonesPerDim; ++round) {
    const Matrix z = randomZone(rng, n);
    const ClockConstraint c = randomConstraint(rng, n);
    Matrix lib = z, oracle = constrained(z, n, c);
    const bool ok = dbm_oracle::close(oracle, n);
    ASSERT_EQ(ok ? 1 : 0, dbm_constrain_one(lib.data(), n, c.i, c.j, c.raw));
    if (ok)
      expectSameZone(oracle, lib, n);
    else
      EXPECT_EQ(-1, lib[0]);
  }
}

TEST_P(DbmRandom, ConstrainManyMatchesOracle) {
  const uint32_t n = dim();
  std::vector<uint32_t> table(n);
  for (int round = 0; round < 4 * kZonesPerDim; ++round) {
    const Matrix z = randomZone(rng, n);
    // One to four constraints; the oracle applies all of them and closes once at the end.
    std::vector<ClockConstraint> cs(1 + rng() % 4);
    Matrix oracle = z;
    for (ClockConstraint &c : cs) {
      c = randomConstraint(rng, n);
      oracle = constrained(oracle, n, c);
    }
    const bool ok = dbm_oracle::close(oracle, n);

    Matrix lib = z;
    ASSERT_EQ(ok ? 1 : 0, dbm_constrain_n(lib.data(), n, cs.data(), uint32_t(cs.size())));
    if (ok)
      expectSameZone(oracle, lib, n);
    else
      EXPECT_TRUE(dbm_is_empty(lib.data(), n));

    // Through an index table that reverses the clock numbers.
    std::vector<ClockConstraint> reversed = cs;
    // For n = 3 the table is {2, 1, 0}: a constraint on clocks (1, 0) becomes (1, 2) and the table
    // maps it back to (1, 0), so the result must equal the oracle's.
    for (uint32_t k = 0; k < n; ++k)
      table[n - 1 - k] = k;
    for (ClockConstraint &c : reversed) {
      c.i = n - 1 - c.i;
      c.j = n - 1 - c.j;
    }
    Matrix indexed = z;
    ASSERT_EQ(ok ? 1 : 0, dbm_constrain_indexed(indexed.data(), n, table.data(), reversed.data(),
                                                uint32_t(reversed.size())));
    if (ok)
      expectSameZone(oracle, indexed, n);

    // Touched constraints, then one closure through the touched clocks.
    Matrix touched = z;
    // Bit set of clocks touched so far, zeroed first; dbm_close_touched closes only through those
    // clocks.
    uint32_t bits[DBM_MAX_BIT_WORDS] = {0};
    bool pairOk = true;
    for (const ClockConstraint &c : cs)
      pairOk = pairOk && dbm_constrain_one_touched(touched.data(), n, c.i, c.j, c.raw, bits);
    // If a single step already reports emptiness, the full constraint set must be empty as well.
    if (!pairOk) {
      EXPECT_FALSE(ok);
      continue;
    }
    ASSERT_EQ(ok ? 1 : 0, dbm_close_touched(touched.data(), n, bits));
    if (ok)
      expectSameZone(oracle, touched, n);
  }
}

TEST_P(DbmRandom, IntersectionsMatchOracle) {
  const uint32_t n = dim();
  for (int round = 0; round < 4 * kZonesPerDim; ++round) {
    const Matrix a = randomZone(rng, n), b = randomZone(rng, n);
    Matrix oracle(n * n);
    for (uint32_t k = 0; k < n * n; ++k)
      oracle[k] = std::min(a[k], b[k]);
    const bool ok = dbm_oracle::close(oracle, n);

    Matrix lib = a;
    ASSERT_EQ(ok ? 1 : 0, dbm_intersect(lib.data(), b.data(), n));
    if (ok)
      expectSameZone(oracle, lib, n);
    else
      EXPECT_TRUE(dbm_is_empty(lib.data(), n));

    // The cheap test never calls intersecting zones disjoint, and its 0 is
    // always right.
    const int have = dbm_have_intersection(a.data(), b.data(), n);
    if (ok) {
      EXPECT_EQ(1, have);
    }
    if (have == 0) {
      EXPECT_FALSE(ok);
    }

    // Reference result for the weak intersection: every finite bound of both inputs is made
    // non-strict before taking the minimum and closing.
    Matrix weak(n * n);
    for (uint32_t k = 0; k < n * n; ++k) {
      const int32_t wa = a[k] == dbm_oracle::kInf ? a[k] : (a[k] | 1);
      const int32_t wb = b[k] == dbm_oracle::kInf ? b[k] : (b[k] | 1);
      weak[k] = std::min(wa, wb);
    }
    const bool weakOk = dbm_oracle::close(weak, n);
    Matrix out(n * n);
    ASSERT_EQ(weakOk ? 1 : 0, dbm_weak_intersection(out.data(), a.data(), b.data(), n));
    if (weakOk)
      expectSameZone(weak, out, n);
  }
}

TEST_P(DbmRandom, ConstrainToValueMatchesOracle) {
  const uint32_t n = dim();
  std::uniform_int_distribution<uint32_t> clock(1, n - 1);
  // Values reach 5 while zone constants stop at 4, so some values miss the zone.
  std::uniform_int_distribution<int32_t> value(0, kLimit);
  for (int round = 0; round < 4 * kZonesPerDim; ++round) {
    const Matrix z = randomZone(rng, n);
    const uint32_t c = clock(rng);
    const int32_t v = value(rng);
    // The two constraints pin the clock from both sides: x_c <= v, and 0 - x_c <= -v encoded as 1
    // - 2v.
    Matrix oracle = constrained(z, n, {c, 0, 2 * v + 1});
    oracle = constrained(oracle, n, {0, c, 1 - 2 * v});
    const bool ok = dbm_oracle::close(oracle, n);
    Matrix lib = z;
    ASSERT_EQ(ok ? 1 : 0, dbm_constrain_to_value(lib.data(), n, c, v));
    if (ok) {
      expectSameZone(oracle, lib, n);
    } else {
      // On a closed zone the value can only miss the clock's own bounds, so
      // both marks are always written.
      EXPECT_EQ(-1, lib[0]);
      // Besides entry [0][0], the clock's own diagonal entry [c][c] must carry the -1 mark.
      EXPECT_EQ(-1, lib[c * n + c]);
    }
  }
}

TEST_P(DbmRandom, DelayAndPastMatchTheirMeaning) {
  const uint32_t n = dim();
  for (int round = 0; round < kZonesPerDim; ++round) {
    const Matrix z = randomZone(rng, n);
    Matrix up = z, down = z;
    dbm_delay(up.data(), n);
    dbm_past(down.data(), n, 1);
    Matrix upClosed = up, downClosed = down;
    // Closing the results again must change nothing, so both operations leave closed matrices.
    ASSERT_TRUE(dbm_oracle::close(upClosed, n));
    ASSERT_TRUE(dbm_oracle::close(downClosed, n));
    EXPECT_EQ(upClosed, up);
    EXPECT_EQ(downClosed, down);
    // Delay removes upper bounds, so the delayed zone must be unbounded for every input.
    EXPECT_TRUE(dbm_is_unbounded(up.data(), n));
    for (const Point &p : samplePoints(rng, n)) {
      ASSERT_EQ(inUp(z, n, p), dbm_oracle::contains(up, n, p))
          << ::testing::PrintToString(z) << " p " << ::testing::PrintToString(p);
      ASSERT_EQ(inDown(z, n, p), dbm_oracle::contains(down, n, p));
    }
  }
}

TEST_P(DbmRandom, ResetsMatchTheirMeaning) {
  const uint32_t n = dim();
  std::uniform_int_distribution<uint32_t> clock(1, n - 1);
  // Reset values stay within the zone constants, 0 to 4.
  std::uniform_int_distribution<int32_t> value(0, kMaxConst);
  for (int round = 0; round < kZonesPerDim; ++round) {
    const Matrix z = randomZone(rng, n);
    const uint32_t c = clock(rng), src = clock(rng);
    const int32_t v = value(rng);
    Matrix reset = z, freed = z, copied = z, plus = z, shifted = z;
    dbm_assign_clock(reset.data(), n, c, v);
    dbm_free_clock(freed.data(), n, c);
    dbm_copy_clock(copied.data(), n, c, src);
    dbm_assign_clock_plus(plus.data(), n, c, src, v);
    dbm_shift_clock(shifted.data(), n, c, v);
    // Each of the five results must already be closed.
    for (const Matrix *m : {&reset, &freed, &copied, &plus, &shifted}) {
      Matrix closed = *m;
      ASSERT_TRUE(dbm_oracle::close(closed, n));
      EXPECT_EQ(closed, *m);
    }
    for (const Point &p : samplePoints(rng, n)) {
      const bool someValue = inFreed(z, n, p, c);
      // In quarter units v is 4v; a reset point holds value v on clock c and agrees with z on the
      // other clocks, which is what inFreed checks.
      ASSERT_EQ(p[c] == 4 * v && someValue, dbm_oracle::contains(reset, n, p));
      ASSERT_EQ(someValue, dbm_oracle::contains(freed, n, p));
      // Copying a clock onto itself must leave z unchanged; otherwise c must equal src on a point
      // that z holds for some value of c.
      const bool copyIn = c == src ? dbm_oracle::contains(z, n, p) : p[c] == p[src] && someValue;
      ASSERT_EQ(copyIn, dbm_oracle::contains(copied, n, p));
      Point back = p;
      // Shifting adds v to clock c, so undoing it on p must give a non-negative value lying in z.
      back[c] -= 4 * v;
      const bool shiftIn = back[c] >= 0 && dbm_oracle::contains(z, n, back);
      ASSERT_EQ(shiftIn, dbm_oracle::contains(shifted, n, p));
      // With c equal to src, assigning c its own value plus v is the same as a shift.
      const bool plusIn = c == src ? shiftIn : p[c] == p[src] + 4 * v && someValue;
      ASSERT_EQ(plusIn, dbm_oracle::contains(plus, n, p));
    }
  }
}

TEST_P(DbmRandom, RelationAndInclusionMatchOracle) {
  const uint32_t n = dim();
  // Counts each relation code the oracle returns, indexed by code, so codes must lie in 0..3.
  int seen[4] = {0, 0, 0, 0};
  for (int round = 0; round < 4 * kZonesPerDim; ++round) {
    const Matrix a = randomZone(rng, n);
    // Partners that are often related to a: a itself, a constrained, a
    // delayed, a joined with another zone, or an unrelated zone.
    Matrix b = a;
    switch (round % 5) {
    case 0:
      break;
    case 1: {
      const ClockConstraint c = randomConstraint(rng, n);
      // When the constraint empties b, b is replaced by a copy of a, so the partner is never an
      // empty zone.
      if (!dbm_constrain_one(b.data(), n, c.i, c.j, c.raw))
        b = a;
      break;
    }
    case 2:
      dbm_delay(b.data(), n);
      break;
    case 3: {
      const Matrix other = randomZone(rng, n);
      dbm_convex_union(b.data(), other.data(), n);
      break;
    }
    default:
      b = randomZone(rng, n);
    }
    Matrix ab = a;
    dbm_oracle::close(ab, n); // a copy to defeat the same-pointer shortcut
    const int expected = dbm_oracle::relation(a, b, n);
    ++seen[expected];
    ASSERT_EQ(expected, dbm_relation(ab.data(), b.data(), n));
    ASSERT_EQ(expected == DBM_SUBSET || expected == DBM_EQUAL,
              dbm_is_subset(ab.data(), b.data(), n) == 1);
  }
  // The five partner kinds must together produce every one of the four relation codes at least
  // once.
  for (int code = 0; code < 4; ++code)
    EXPECT_GT(seen[code], 0) << code;
}

TEST_P(DbmRandom, ConvexUnionIsClosedAndIncludesBoth) {
  const uint32_t n = dim();
  for (int round = 0; round < kZonesPerDim; ++round) {
    const Matrix a = randomZone(rng, n), b = randomZone(rng, n);
    Matrix u = a;
    dbm_convex_union(u.data(), b.data(), n);
    Matrix closed = u;
    ASSERT_TRUE(dbm_oracle::close(closed, n));
    EXPECT_EQ(closed, u);
    // Only inclusion of both inputs is checked here, not minimality of the union.
    EXPECT_TRUE(dbm_oracle::included(a, u, n));
    EXPECT_TRUE(dbm_oracle::included(b, u, n));
  }
}

TEST_P(DbmRandom, PointMembershipMatchesOracle) {
  const uint32_t n = dim();
  for (int round = 0; round < kZonesPerDim; ++round) {
    const Matrix z = randomZone(rng, n);
    for (int k = 0; k < 100; ++k) {
      const Point q = dbm_oracle::random_point(rng, n, kLimit, true);
      std::vector<double> real(n);
      // Points come in quarters; dividing by 4 gives exact reals, since quarters are representable
      // in a double.
      for (uint32_t i = 0; i < n; ++i)
        real[i] = double(q[i]) / 4.0;
      ASSERT_EQ(dbm_oracle::contains(z, n, q) ? 1 : 0,
                dbm_contains_real_point(real.data(), z.data(), n));
      // Every fourth sample also checks integer membership: whole truncates quarter coordinates to
      // whole units, flooring because they are non-negative, and rounded expresses the same point
      // in quarters for the oracle.
      if (k % 4 == 0) {
        const Point p = dbm_oracle::random_point(rng, n, kLimit);
        std::vector<int32_t> whole(n);
        for (uint32_t i = 0; i < n; ++i)
          whole[i] = int32_t(p[i] / 4);
        Point rounded(n);
        for (uint32_t i = 0; i < n; ++i)
          rounded[i] = 4 * whole[i];
        ASSERT_EQ(dbm_oracle::contains(z, n, rounded) ? 1 : 0,
                  dbm_contains_int_point(whole.data(), z.data(), n));
      }
    }
  }
}

TEST_P(DbmRandom, WeakeningOnlyAddsBoundaryPoints) {
  const uint32_t n = dim();
  // The chosen clock may be the reference clock 0.
  std::uniform_int_distribution<uint32_t> clock(0, n - 1);
  for (int round = 0; round < kZonesPerDim; ++round) {
    const Matrix z = randomZone(rng, n);
    const uint32_t c = clock(rng);
    Matrix col = z, row = z;
    dbm_weaken_column(col.data(), n, c);
    dbm_weaken_row(row.data(), n, c);
    for (uint32_t i = 0; i < n; ++i)
      for (uint32_t j = 0; j < n; ++j) {
        const int32_t old = z[i * n + j];
        const int32_t weakened = old == dbm_oracle::kInf ? old : (old | 1);
        // Only the clock's column (row) changes, and only by weakening.
        EXPECT_TRUE(col[i * n + j] == old || (j == c && col[i * n + j] == weakened));
        EXPECT_TRUE(row[i * n + j] == old || (i == c && row[i * n + j] == weakened));
      }
  }
}

// Dimensions count the reference clock, giving 1 to 4 real clocks.
INSTANTIATE_TEST_SUITE_P(Dims, DbmRandom, ::testing::Values(2u, 3u, 4u, 5u));

} // namespace

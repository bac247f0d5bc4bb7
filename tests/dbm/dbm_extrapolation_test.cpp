// Extrapolations: hand-computed cases for each variant, the two clock
// markers, and randomized properties (the result is closed, includes its
// input, keeps marked clocks' bounds and frees unused clocks).

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "dbm/dbm.h"
#include "dbm/dbm_oracle.h"

namespace {

using Zone = std::vector<int32_t>;
constexpr int32_t INF = dbm_INFINITY;
constexpr int32_t UNUSED = DBM_UNUSED_CLOCK;
constexpr int32_t KEEP = DBM_KEEP_CLOCK;

Zone makeZone(uint32_t dim, std::initializer_list<ClockConstraint> cs) {
  Zone z(dim * dim);
  dbm_init(z.data(), dim);
  for (const ClockConstraint &c : cs)
    EXPECT_EQ(1, dbm_constrain_one(z.data(), dim, c.i, c.j, c.raw));
  return z;
}

// The four variants under one signature; the single-array ones use `lower`.
enum Variant { MAX, MAX_PER_ENTRY, LOWER_UPPER, LU_PER_ENTRY };
const Variant kVariants[] = {MAX, MAX_PER_ENTRY, LOWER_UPPER, LU_PER_ENTRY};

void extrapolate(Variant v, Zone &z, uint32_t dim, const std::vector<int32_t> &lower,
                 const std::vector<int32_t> &upper) {
  switch (v) {
  case MAX:
    dbm_extrapolate_max(z.data(), dim, lower.data());
    break;
  case MAX_PER_ENTRY:
    dbm_extrapolate_max_per_entry(z.data(), dim, lower.data());
    break;
  case LOWER_UPPER:
    dbm_extrapolate_lower_upper(z.data(), dim, lower.data(), upper.data());
    break;
  case LU_PER_ENTRY:
    dbm_extrapolate_lu_per_entry(z.data(), dim, lower.data(), upper.data());
    break;
  }
}

bool singleArray(Variant v) { return v == MAX || v == MAX_PER_ENTRY; }

TEST(DbmExtrapolation, NothingBeyondTheConstantsChangesNothing) {
  const Zone single = {dbm_LE_ZERO};
  const std::vector<int32_t> zero1 = {0};
  // 1 <= x1 <= 3, x2 < 2, x1 - x2 >= 1: every bound within the constants.
  const Zone z = makeZone(
      3, {{0, 1, dbm_weak(-1)}, {1, 0, dbm_weak(3)}, {2, 0, dbm_strict(2)}, {2, 1, dbm_weak(-1)}});
  const std::vector<int32_t> m = {0, 3, 4};
  for (Variant v : kVariants) {
    Zone s = single;
    extrapolate(v, s, 1, zero1, zero1);
    EXPECT_EQ(single, s);
    Zone c = z;
    extrapolate(v, c, 3, m, m);
    EXPECT_EQ(z, c) << "variant " << v;
  }
}

TEST(DbmExtrapolation, MaxBeyondLowerBound) {
  // x1 >= 7, x2 <= 3 (so x2 - x1 <= -4), max 5 for x1 and 10 for x2. x1
  // keeps only x1 > 5; re-closing restores x2 - x1 < -2 from x2 <= 3.
  Zone z = makeZone(3, {{0, 1, dbm_weak(-7)}, {2, 0, dbm_weak(3)}});
  ASSERT_EQ(dbm_weak(-4), z[2 * 3 + 1]);
  const int32_t m[3] = {0, 5, 10};
  dbm_extrapolate_max(z.data(), 3, m);
  const Zone expected = {dbm_LE_ZERO, dbm_strict(-5), dbm_LE_ZERO,    INF,        dbm_LE_ZERO,
                         INF,         dbm_weak(3),    dbm_strict(-2), dbm_LE_ZERO};
  EXPECT_EQ(expected, z);

  // Two clocks alone: the whole row and column of x1 are open.
  Zone two = makeZone(2, {{0, 1, dbm_weak(-7)}, {1, 0, dbm_weak(8)}});
  const int32_t m2[2] = {0, 5};
  dbm_extrapolate_max(two.data(), 2, m2);
  EXPECT_EQ((Zone{dbm_LE_ZERO, dbm_strict(-5), INF, dbm_LE_ZERO}), two);
}

TEST(DbmExtrapolation, MaxDropsUpperBoundAboveConstant) {
  // 2 <= x1 <= 9 with max 5: the upper bound goes, the lower bound stays.
  Zone z = makeZone(2, {{0, 1, dbm_weak(-2)}, {1, 0, dbm_weak(9)}});
  const int32_t m[2] = {0, 5};
  dbm_extrapolate_max(z.data(), 2, m);
  EXPECT_EQ((Zone{dbm_LE_ZERO, dbm_weak(-2), INF, dbm_LE_ZERO}), z);
}

TEST(DbmExtrapolation, MaxPerEntryLowersAndOpensEntries) {
  // x1 >= 7, x2 <= 3 again, per entry with max 5 and 10: x1 >= 7 becomes
  // x1 > 5; x2 - x1 <= -4 is not below -max[1] = -5, so it stays.
  Zone z = makeZone(3, {{0, 1, dbm_weak(-7)}, {2, 0, dbm_weak(3)}});
  const int32_t m[3] = {0, 5, 10};
  dbm_extrapolate_max_per_entry(z.data(), 3, m);
  EXPECT_EQ(dbm_strict(-5), z[1]);
  EXPECT_EQ(dbm_weak(-4), z[2 * 3 + 1]);
  EXPECT_EQ(dbm_weak(3), z[2 * 3 + 0]);
  EXPECT_TRUE(dbm_is_closed(z.data(), 3));

  // x2 - x1 <= -8 (so x1 >= 8 and x2 <= 1) with x1 <= 9: x2 - x1 falls to
  // (<, -5), x1 >= 8 to x1 > 5, and x1 <= 9 and x1 - x2 <= 9 open.
  Zone d = makeZone(3, {{2, 1, dbm_weak(-8)}, {1, 0, dbm_weak(9)}});
  dbm_extrapolate_max_per_entry(d.data(), 3, m);
  EXPECT_EQ(dbm_strict(-5), d[2 * 3 + 1]);
  EXPECT_EQ(INF, d[1 * 3 + 0]); // x1 <= 9 above 5
  EXPECT_EQ(INF, d[1 * 3 + 2]);
  EXPECT_EQ(dbm_strict(-5), d[1]); // x1 >= 8 above 5
  EXPECT_TRUE(dbm_is_closed(d.data(), 3));
}

TEST(DbmExtrapolation, UnusedClockEndsFree) {
  // 2 <= x1 <= 4, 1 <= x2 <= 3, x1 - x2 <= 2; x1 unused.
  const Zone z = makeZone(3, {{0, 1, dbm_weak(-2)},
                              {1, 0, dbm_weak(4)},
                              {0, 2, dbm_weak(-1)},
                              {2, 0, dbm_weak(3)},
                              {1, 2, dbm_weak(2)}});
  Zone freed = z;
  dbm_free_clock(freed.data(), 3, 1);
  const std::vector<int32_t> m = {0, UNUSED, 10};
  for (Variant v : kVariants) {
    Zone c = z;
    extrapolate(v, c, 3, m, m);
    EXPECT_EQ(freed, c) << "variant " << v;
  }
}

TEST(DbmExtrapolation, KeptClockKeepsItsBounds) {
  // 2 <= x1 <= 4 (kept), 6 <= x2 <= 8 with constant 5, x3 <= 1 within 3.
  const Zone z = makeZone(4, {{0, 1, dbm_weak(-2)},
                              {1, 0, dbm_weak(4)},
                              {0, 2, dbm_weak(-6)},
                              {2, 0, dbm_weak(8)},
                              {3, 0, dbm_weak(1)}});
  const std::vector<int32_t> m = {0, KEEP, 5, 3};
  for (Variant v : kVariants) {
    Zone c = z;
    extrapolate(v, c, 4, m, m);
    EXPECT_EQ(z[1 * 4 + 0], c[1 * 4 + 0]) << "variant " << v;
    EXPECT_EQ(z[1], c[1]) << "variant " << v;
    // The difference with x3, which stays within its constant, stays too.
    EXPECT_EQ(z[1 * 4 + 3], c[1 * 4 + 3]) << "variant " << v;
    EXPECT_EQ(z[3 * 4 + 1], c[3 * 4 + 1]) << "variant " << v;
    EXPECT_TRUE(dbm_is_closed(c.data(), 4)) << "variant " << v;
    EXPECT_EQ(DBM_SUPERSET, dbm_relation(c.data(), z.data(), 4));
  }
}

TEST(DbmExtrapolation, ReclosureRunsThroughKeptClocks) {
  // x2 <= 3 (kept), x1 - x2 <= 4, so x1 <= 7 above x1's constant 5. The
  // upper bound of x1 opens, but x1 <= x2 + 4 <= 7 still holds through the
  // kept clock: the closed result is the input itself. A re-closure that
  // skipped the kept clock would leave [1][0] open and the zone not closed.
  Zone z = makeZone(3, {{2, 0, dbm_weak(3)}, {1, 2, dbm_weak(4)}});
  ASSERT_EQ(dbm_weak(7), z[1 * 3 + 0]);
  const Zone input = z;
  const int32_t m[3] = {0, 5, KEEP};
  dbm_extrapolate_max(z.data(), 3, m);
  EXPECT_EQ(input, z);
  EXPECT_TRUE(dbm_is_closed(z.data(), 3));

  // dbm_close_after_extrapolation itself: an opened entry comes back
  // through a kept clock, and unused clocks (open rows) are skipped.
  Zone opened = input;
  opened[1 * 3 + 0] = INF;
  dbm_close_after_extrapolation(opened.data(), 3, m, m);
  EXPECT_EQ(input, opened);
}

TEST(DbmExtrapolation, LowerUpperCases) {
  // x1 >= 4 above L = 2 but within U = 6: upper and difference bounds go,
  // the lower bound stays.
  Zone a = makeZone(
      3, {{0, 1, dbm_weak(-4)}, {1, 0, dbm_weak(5)}, {1, 2, dbm_weak(1)}, {2, 0, dbm_weak(4)}});
  const int32_t L[3] = {0, 2, 10}, U[3] = {0, 6, 10};
  dbm_extrapolate_lower_upper(a.data(), 3, L, U);
  EXPECT_EQ(dbm_weak(-4), a[1]);
  EXPECT_EQ(INF, a[1 * 3 + 0]);
  EXPECT_EQ(INF, a[1 * 3 + 2]);
  EXPECT_EQ(dbm_weak(4), a[2 * 3 + 0]);
  EXPECT_TRUE(dbm_is_closed(a.data(), 3));

  // x1 >= 7 above both: also the lower bound becomes x1 > U[1] = 6.
  Zone b = makeZone(3, {{0, 1, dbm_weak(-7)}, {1, 0, dbm_weak(9)}, {2, 0, dbm_weak(4)}});
  dbm_extrapolate_lower_upper(b.data(), 3, L, U);
  EXPECT_EQ(dbm_strict(-6), b[1]);
  EXPECT_EQ(INF, b[1 * 3 + 0]);
  EXPECT_EQ(INF, b[1 * 3 + 2]);
  // x2 - x1 <= -3 opened, and re-closing gives it back as x2 - x1 < 4 - 6.
  EXPECT_EQ(dbm_strict(-2), b[2 * 3 + 1]);
  EXPECT_TRUE(dbm_is_closed(b.data(), 3));

  // U = 0 and x1 >= 3: the lower bound becomes x1 > 0.
  Zone c = makeZone(2, {{0, 1, dbm_weak(-3)}});
  const int32_t L0[2] = {0, 0}, U0[2] = {0, 0};
  dbm_extrapolate_lower_upper(c.data(), 2, L0, U0);
  EXPECT_EQ(dbm_LS_ZERO, c[1]);
}

TEST(DbmExtrapolation, LuPerEntryCases) {
  // x1 in [3, 5], x2 in [0, 1]; L = {0, 2, 2}, U = {0, 4, 4}.
  // Upper bounds above L open: x1 <= 5 (and x1 - x2 <= 5). Lower bound of x1
  // is within U, so it stays; x2 - x1 <= -2 is within -U[1] = -4, stays.
  Zone z = makeZone(3, {{0, 1, dbm_weak(-3)}, {1, 0, dbm_weak(5)}, {2, 0, dbm_weak(1)}});
  const int32_t L[3] = {0, 2, 2}, U[3] = {0, 4, 4};
  dbm_extrapolate_lu_per_entry(z.data(), 3, L, U);
  EXPECT_EQ(dbm_weak(-3), z[1]);
  EXPECT_EQ(INF, z[1 * 3 + 0]);
  EXPECT_EQ(INF, z[1 * 3 + 2]);
  EXPECT_EQ(dbm_weak(1), z[2 * 3 + 0]);
  EXPECT_EQ(dbm_weak(-2), z[2 * 3 + 1]);
  EXPECT_TRUE(dbm_is_closed(z.data(), 3));

  // x1 >= 6 is above U[1] = 4: x1 > 4, and x2 - x1 <= -5 becomes < -4, which
  // the re-closure keeps (x2 <= 1 and x1 > 4 only give x2 - x1 < -3).
  Zone y = makeZone(3, {{0, 1, dbm_weak(-6)}, {2, 0, dbm_weak(1)}});
  dbm_extrapolate_lu_per_entry(y.data(), 3, L, U);
  EXPECT_EQ(dbm_strict(-4), y[1]);
  EXPECT_EQ(dbm_weak(1), y[2 * 3 + 0]);
  EXPECT_EQ(dbm_strict(-4), y[2 * 3 + 1]);
  EXPECT_TRUE(dbm_is_closed(y.data(), 3));
}

// One zone through every variant, with constants that make each rule fire,
// worked out by hand. The zone (all bounds weak): 7 <= x1 <= 9,
// 1 <= x2 <= 3, 2 <= x3 <= 5, 5 <= x1 - x2 <= 6, 3 <= x1 - x3 <= 7,
// -1 <= x3 - x2 <= 2.
TEST(DbmExtrapolation, HandComputedTable) {
  const auto W = dbm_weak, S = dbm_strict;
  const Zone z = {W(0), W(-7), W(-1), W(-2), //
                  W(9), W(0),  W(6),  W(7),  //
                  W(3), W(-5), W(0),  W(1),  //
                  W(5), W(-3), W(2),  W(0)};
  const struct {
    Variant variant;
    std::vector<int32_t> lower, upper;
    Zone expected;
    const char *why;
  } table[] = {
      // x1 is above its constant 5: it keeps only x1 > 5. x3 <= 5 exceeds
      // 3 and opens, but x3 <= x2 + 2 <= 5 closes it again; x2 - x1 and
      // x3 - x1 come back from x1 > 5 through x2.
      {MAX,
       {0, 5, 4, 3},
       {},
       {W(0), S(-5), W(-1), W(-2), //
        INF, W(0), INF, INF,       //
        W(3), S(-2), W(0), W(1),   //
        W(5), S(0), W(2), W(0)},
       "x1 beyond its constant, x3's upper bound opened and closed again"},
      // Entry by entry: x1 >= 7 and x2 - x1 <= -5 fall to (<, -4); x1's
      // row and x3 <= 5 open; closing gives x1 > 5 (x1 >= x2 + 4 > 5) and
      // x3 <= 5 back.
      {MAX_PER_ENTRY,
       {0, 4, 4, 3},
       {},
       {W(0), S(-5), W(-1), W(-2), //
        INF, W(0), INF, INF,       //
        W(3), S(-4), W(0), W(1),   //
        W(5), W(-3), W(2), W(0)},
       "lower bounds and differences below the constants lowered"},
      // L = (5, 2, 3), U = (6, 4, 1): x1 >= 7 is above L1, so its row
      // opens; x2 <= 3 is above L2 and x3 <= 5 above L3; differences with x1
      // and x3 open because their lower bounds exceed U1 and U3; the lower
      // bounds above U become x1 > 6 and x3 > 1.
      {LOWER_UPPER,
       {0, 5, 2, 3},
       {0, 6, 4, 1},
       {W(0), S(-6), W(-1), S(-1), //
        INF, W(0), INF, INF,       //
        INF, INF, W(0), INF,       //
        INF, INF, W(2), W(0)},
       "rows above L, columns of clocks above U"},
      // Per entry with the same constants: entries above L of their row
      // open, lower bounds above U rise to (<, -U); x2 - x1 <= -5 and
      // x3 - x1 <= -3 are within -U1 = -6 and stay.
      {LU_PER_ENTRY,
       {0, 5, 2, 3},
       {0, 6, 4, 1},
       {W(0), S(-6), W(-1), S(-1), //
        INF, W(0), INF, INF,       //
        INF, W(-5), W(0), W(1),    //
        INF, W(-3), W(2), W(0)},
       "entries above L open, lower bounds above U rise"},
  };
  ASSERT_TRUE(dbm_is_closed(z.data(), 4));
  for (const auto &row : table) {
    Zone c = z;
    extrapolate(row.variant, c, 4, row.lower, row.upper.empty() ? row.lower : row.upper);
    EXPECT_EQ(row.expected, c) << row.why;
  }
}

// Random zones and bound arrays with both markers: every variant leaves a
// closed zone that includes its input, keeps marked clocks' own bounds and
// frees the unused clocks.
TEST(DbmExtrapolation, RandomResultsAreClosedAndIncludeTheirInput) {
  std::mt19937 rng(20261214u);
  for (uint32_t dim = 2; dim <= 6; ++dim) {
    std::uniform_int_distribution<int> pick(0, 9);
    for (int round = 0; round < 150; ++round) {
      const Zone z = dbm_oracle::random_zone(rng, dim, 8);
      std::vector<int32_t> lower(dim, 0), upper(dim, 0);
      for (uint32_t k = 1; k < dim; ++k) {
        const int p = pick(rng);
        if (p == 0) {
          lower[k] = upper[k] = UNUSED;
        } else if (p == 1) {
          lower[k] = upper[k] = KEEP;
        } else {
          lower[k] = pick(rng) % 6;
          upper[k] = pick(rng) % 6;
        }
      }
      for (Variant v : kVariants) {
        const std::vector<int32_t> &up = singleArray(v) ? lower : upper;
        Zone c = z;
        extrapolate(v, c, dim, lower, up);
        Zone closed = c;
        ASSERT_TRUE(dbm_oracle::close(closed, dim));
        ASSERT_EQ(closed, c) << "variant " << v << " dim " << dim;
        ASSERT_TRUE(dbm_oracle::included(z, c, dim)) << "variant " << v;
        for (uint32_t k = 1; k < dim; ++k) {
          if (lower[k] == KEEP) {
            EXPECT_EQ(z[k], c[k]);
            EXPECT_EQ(z[k * dim], c[k * dim]);
          } else if (lower[k] == UNUSED) {
            EXPECT_EQ(dbm_LE_ZERO, c[k]);
            for (uint32_t j = 0; j < dim; ++j) {
              if (j == k)
                continue;
              EXPECT_EQ(INF, c[k * dim + j]);
              EXPECT_EQ(c[j * dim], c[j * dim + k]);
            }
          }
        }
      }
    }
  }
}

} // namespace

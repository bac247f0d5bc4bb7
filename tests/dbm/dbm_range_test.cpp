// The range of a zone: closing operations whose closed form needs a bound
// beyond dbm_MAX_CONSTANT refuse it, paths beyond the range that a shorter
// path replaces do not, and emptiness is still found.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/exceptions.h"
#include "dbm/dbm.h"

namespace {

using Zone = std::vector<int32_t>;
constexpr int32_t M = dbm_MAX_CONSTANT;

int32_t le(int32_t c) { return dbm_weak(c); }

// The initial zone with the entries written as given, not closed.
Zone written(uint32_t dim, std::initializer_list<ClockConstraint> cs) {
  Zone z(dim * dim);
  dbm_init(z.data(), dim);
  for (const ClockConstraint &c : cs)
    z[c.i * dim + c.j] = c.raw;
  return z;
}

// Runs `op` and tells how it ended: "refused", "empty" or "zone".
std::string outcome(const std::function<int()> &op) {
  try {
    return op() ? "zone" : "empty";
  } catch (const CheckRefused &e) {
    EXPECT_STREQ("A clock difference of the zone exceeds the zone range (magnitude at most "
                 "1073741822)",
                 e.what());
    return "refused";
  }
}

TEST(DbmRange, TheLimitAndItsRawBounds) {
  EXPECT_EQ(1073741822, M);
  EXPECT_EQ(dbm_INFINITY - 1, dbm_RAW_HIGHEST);
  EXPECT_EQ(dbm_weak(M), dbm_RAW_HIGHEST);
  EXPECT_EQ(dbm_strict(-M), dbm_RAW_LOWEST);
  EXPECT_TRUE(dbm_constant_in_range(M));
  EXPECT_TRUE(dbm_constant_in_range(-M));
  EXPECT_FALSE(dbm_constant_in_range(M + 1));
  EXPECT_FALSE(dbm_constant_in_range(-int64_t(M) - 1));
  try {
    dbm_refuse_constant(-1073741823);
    FAIL();
  } catch (const CheckRefused &e) {
    EXPECT_STREQ("Clock constant 1073741823 exceeds the zone range (magnitude at most 1073741822)",
                 e.what());
  }
}

// Full closure of hand-written matrices over clocks 1..3 (4 with x4).
TEST(DbmRange, CloseRefusesAClosedFormBeyondTheRange) {
  struct Case {
    const char *name;
    uint32_t dim;
    std::initializer_list<ClockConstraint> entries;
    const char *expected;
  } cases[] = {
      // x2 = 12 and x1 - x2 <= M - 3: x1 <= M + 9 (the protocol crash).
      {"upper bound past the limit",
       3,
       {{2, 0, le(12)}, {0, 2, le(-12)}, {1, 2, le(M - 3)}},
       "refused"},
      {"upper bound at the limit",
       3,
       {{2, 0, le(12)}, {0, 2, le(-12)}, {1, 2, le(M - 12)}},
       "zone"},
      // x1 >= M - 1 and x2 - x1 >= 5: x2 >= M + 4.
      {"lower bound past the limit", 3, {{0, 1, le(-(M - 1))}, {1, 2, le(-5)}}, "refused"},
      {"lower bound at the limit", 3, {{0, 1, le(-(M - 5))}, {1, 2, le(-5)}}, "zone"},
      // Unbounded clocks: x1 - x3 <= 2M through x2 only.
      {"difference past the limit", 4, {{1, 2, le(M)}, {2, 3, le(M)}}, "refused"},
      // The path through x2 (2M) is replaced by the one through x4 (0).
      {"detour beyond the limit",
       5,
       {{1, 2, le(M)}, {2, 3, le(M)}, {1, 4, le(0)}, {4, 3, le(0)}},
       "zone"},
      // x1 >= M, x2 - x1 >= M, x2 <= 5: a contradiction found past the limit.
      {"empty past the limit", 3, {{0, 1, le(-M)}, {1, 2, le(-M)}, {2, 0, le(5)}}, "empty"},
  };
  for (const Case &c : cases) {
    Zone z = written(c.dim, c.entries);
    EXPECT_EQ(c.expected, outcome([&] { return dbm_close(z.data(), c.dim); })) << c.name;
    if (std::string(c.expected) == "zone") {
      EXPECT_TRUE(dbm_is_closed(z.data(), c.dim)) << c.name;
    }
  }
  Zone detour = written(5, {{1, 2, le(M)}, {2, 3, le(M)}, {1, 4, le(0)}, {4, 3, le(0)}});
  ASSERT_EQ(1, dbm_close(detour.data(), 5));
  EXPECT_EQ(le(0), detour[1 * 5 + 3]);
}

// Every way in through which a constraint reaches a zone: the quadratic
// re-closure of one constraint, several at once, a value, an intersection,
// and the round-based closures.
TEST(DbmRange, EveryConstrainingOperationRefuses) {
  const uint32_t dim = 3;
  // x2 = 12, closed.
  Zone base(dim * dim);
  dbm_init(base.data(), dim);
  ASSERT_EQ(1, dbm_constrain_to_value(base.data(), dim, 2, 12));
  const ClockConstraint past{1, 2, le(M - 3)}, at{1, 2, le(M - 12)};
  Zone other = written(dim, {{1, 2, past.raw}});
  struct Op {
    const char *name;
    std::function<int(Zone &, const ClockConstraint &)> run;
  } ops[] = {
      {"constrain_one",
       [&](Zone &z, const ClockConstraint &c) {
         return dbm_constrain_one(z.data(), dim, c.i, c.j, c.raw);
       }},
      {"constrain_n",
       [&](Zone &z, const ClockConstraint &c) {
         const ClockConstraint cs[] = {c, {2, 1, le(5)}};
         return dbm_constrain_n(z.data(), dim, cs, 2);
       }},
      {"touched",
       [&](Zone &z, const ClockConstraint &c) {
         uint32_t bits[DBM_MAX_BIT_WORDS] = {};
         if (!dbm_constrain_one_touched(z.data(), dim, c.i, c.j, c.raw, bits))
           return 0;
         return dbm_close_touched(z.data(), dim, bits);
       }},
      {"intersect",
       [&](Zone &z, const ClockConstraint &c) {
         other[c.i * dim + c.j] = c.raw;
         return dbm_intersect(z.data(), other.data(), dim);
       }},
  };
  for (const Op &op : ops) {
    Zone z = base;
    EXPECT_EQ("refused", outcome([&] { return op.run(z, past); })) << op.name;
    z = base;
    EXPECT_EQ("zone", outcome([&] { return op.run(z, at); })) << op.name;
    EXPECT_EQ(le(M), z[1 * dim]) << op.name << ": x1 <= 12 + (M - 12)";
  }
  // The value last: x1 - x2 <= M - 3 first, then x2 = 12.
  Zone z = written(dim, {{1, 2, past.raw}});
  ASSERT_EQ(1, dbm_close(z.data(), dim));
  EXPECT_EQ("refused", outcome([&] { return dbm_constrain_to_value(z.data(), dim, 2, 12); }));
  // One round cannot tell a detour, so it refuses at once.
  z = written(dim, {{2, 0, le(12)}, {1, 2, past.raw}});
  EXPECT_EQ("refused", outcome([&] { return dbm_close_through_clock(z.data(), dim, 2); }));
}

// Widening an entry whose every remaining path is longer than the range:
// x1 - x3 <= M/2 + 20 is widened (above x1's constant), and the path through
// x2 is M + 10.
TEST(DbmRange, ExtrapolationRefusesAReClosureBeyondTheRange) {
  const uint32_t dim = 4;
  const int32_t half = M / 2;
  Zone z = written(dim, {{1, 2, le(half)}, {2, 3, le(half + 10)}, {1, 3, le(half + 20)}});
  ASSERT_EQ(1, dbm_close(z.data(), dim));
  const int32_t max[] = {0, half + 10, half + 10, half + 10};
  Zone copy = z;
  EXPECT_EQ("refused", outcome([&] {
              dbm_extrapolate_max_per_entry(copy.data(), dim, max);
              return 1;
            }));
  // Constants far from the limit keep every path in range.
  const int32_t small[] = {0, 5, 5, 5};
  copy = written(dim, {{1, 2, le(3)}, {2, 3, le(4)}, {1, 3, le(6)}});
  ASSERT_EQ(1, dbm_close(copy.data(), dim));
  dbm_extrapolate_max_per_entry(copy.data(), dim, small);
  EXPECT_EQ(le(7), copy[1 * dim + 3]) << "widened, then the path through x2";
}

TEST(DbmRange, AnInfiniteEntryBesideAFinitePathIsNotClosed) {
  // x1 - x2 <= M, x2 - x3 <= M and x1 - x3 unbounded: the path is 2M.
  Zone z = written(4, {{1, 2, le(M)}, {2, 3, le(M)}});
  EXPECT_FALSE(dbm_is_closed(z.data(), 4));
  z[1 * 4 + 3] = le(0);
  EXPECT_TRUE(dbm_is_closed(z.data(), 4));
}

} // namespace

// The lower/upper extrapolation re-closes only the entries it widened. Its
// result must be exactly the closure of the widened matrix, which the
// oracle computes here from the extrapolation's definition: a clock above
// its lower constant loses its row, an entry above the row clock's lower
// constant or in the column of a clock above its upper constant is dropped,
// and that clock's lower bound becomes x > U.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "dbm/dbm.h"
#include "dbm/dbm_oracle.h"

namespace {

using Zone = std::vector<int32_t>;
constexpr int32_t INF = dbm_INFINITY;

bool belowNeg(int32_t raw, int32_t m) { return dbm_raw_to_bound(raw) < -int64_t(m); }

// The widened matrix of the definition, closed by the oracle.
Zone expected(const Zone &z, uint32_t dim, const std::vector<int32_t> &lower,
              const std::vector<int32_t> &upper) {
  Zone w = z;
  for (uint32_t i = 1; i < dim; ++i) {
    for (uint32_t j = 0; j < dim; ++j) {
      if (j == i)
        continue;
      const int32_t e = z[i * dim + j];
      if (belowNeg(z[i], lower[i]) || (e != INF && dbm_raw_to_bound(e) > lower[i]) ||
          belowNeg(z[j], upper[j]))
        w[i * dim + j] = INF;
    }
  }
  for (uint32_t i = 1; i < dim; ++i)
    if (belowNeg(z[i], upper[i]))
      w[i] = upper[i] < 0 ? dbm_LE_ZERO : dbm_strict(-upper[i]);
  EXPECT_TRUE(dbm_oracle::close(w, dim));
  return w;
}

TEST(DbmExtrapolationReclose, LowerUpperIsTheClosureOfTheWidenedMatrix) {
  std::mt19937 rng(31u);
  int reclosed = 0;
  for (uint32_t dim : {2u, 3u, 4u, 6u, 9u, 13u}) {
    std::uniform_int_distribution<int> pick(0, 9);
    for (int round = 0; round < 200; ++round) {
      const Zone z = dbm_oracle::random_zone(rng, dim, 12);
      std::vector<int32_t> lower(dim, 0), upper(dim, 0);
      for (uint32_t k = 1; k < dim; ++k) {
        if (pick(rng) == 0) {
          lower[k] = upper[k] = DBM_UNUSED_CLOCK;
        } else {
          lower[k] = pick(rng);
          upper[k] = pick(rng);
        }
      }
      Zone c = z;
      dbm_extrapolate_lower_upper(c.data(), dim, lower.data(), upper.data());
      const Zone want = expected(z, dim, lower, upper);
      ASSERT_EQ(want, c) << "dim " << dim << " round " << round;
      // Entries outside row 0 that changed yet stayed finite were widened
      // and then tightened again by the re-closure.
      for (size_t e = dim; e < c.size(); ++e)
        if (c[e] != z[e] && c[e] != INF)
          ++reclosed;
    }
  }
  // The re-closure must have had work to do, or the test shows nothing.
  EXPECT_GT(reclosed, 50);
}

// A zone in which many entries widen at once takes the whole re-closure:
// the result is the same closure.
TEST(DbmExtrapolationReclose, ManyWidenedEntriesGiveTheSameClosure) {
  const uint32_t dim = 40;
  std::mt19937 rng(7u);
  for (int round = 0; round < 20; ++round) {
    // All clocks equal and bounded: every difference is finite.
    Zone z(dim * dim);
    dbm_init(z.data(), dim);
    for (uint32_t k = 2; k < dim; ++k) {
      ASSERT_TRUE(dbm_constrain_one(z.data(), dim, k, 1, dbm_weak(int32_t(rng() % 3))));
      ASSERT_TRUE(dbm_constrain_one(z.data(), dim, 1, k, dbm_weak(0)));
    }
    ASSERT_TRUE(dbm_constrain_one(z.data(), dim, 1, 0, dbm_weak(50)));
    // Every positive difference is dropped: far more than a thousand entries.
    std::vector<int32_t> lower(dim, 0), upper(dim, 60);
    lower[0] = upper[0] = 0;
    Zone c = z;
    dbm_extrapolate_lower_upper(c.data(), dim, lower.data(), upper.data());
    ASSERT_EQ(expected(z, dim, lower, upper), c) << "round " << round;
  }
}

} // namespace

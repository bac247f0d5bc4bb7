// Extrapolations must not be coarser than the abstractions they stand for:
// an extrapolation that widened a zone to the whole space would still be
// closed and include its input, yet decide termination and state counts
// wrongly. The M variants stay inside the union of the regions their input
// meets, the LU variants inside the LU abstraction of their input.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "dbm/dbm.h"
#include "dbm/dbm_abstraction_oracle.h"
#include "dbm/dbm_oracle.h"

namespace {

using dbm_abstraction::gridLuIncluded;
using dbm_abstraction::inRegionClosure;
using dbm_abstraction::luIncluded;
using dbm_oracle::Matrix;
using dbm_oracle::strict;
using dbm_oracle::weak;
constexpr int32_t INF = dbm_oracle::kInf;

// Random constants in [0, top] per clock, 0 for the reference clock.
std::vector<int32_t> randomConstants(std::mt19937 &rng, uint32_t dim, int32_t top) {
  std::uniform_int_distribution<int32_t> d(0, top);
  std::vector<int32_t> c(dim, 0);
  for (uint32_t k = 1; k < dim; ++k)
    c[k] = d(rng);
  return c;
}

// The quadratic test agrees with enumeration, on zones related by
// extrapolation and on unrelated ones, both ways round.
TEST(DbmAbstractionOracle, QuadraticLuInclusionAgreesWithEnumeration) {
  std::mt19937 rng(1412u);
  int included = 0, excluded = 0;
  for (uint32_t dim = 2; dim <= 3; ++dim)
    for (int round = 0; round < 120; ++round) {
      const Matrix z = dbm_oracle::random_zone(rng, dim, 5);
      const Matrix w = round % 2 ? dbm_oracle::random_zone(rng, dim, 5) : dbm_oracle::init(dim);
      const std::vector<int32_t> L = randomConstants(rng, dim, 4), U = randomConstants(rng, dim, 4);
      const bool fast = luIncluded(w, z, dim, L, U);
      auto show = [&](const Matrix &m) {
        std::string t;
        for (int32_t r : m)
          t += r == INF ? " inf" : " " + std::string((r & 1) ? "<=" : "<") + std::to_string(r >> 1);
        return t;
      };
      ASSERT_EQ(gridLuIncluded(w, z, dim, L, U), fast)
          << "dim " << dim << " round " << round << "\nw" << show(w) << "\nz" << show(z) << "\nL "
          << L[1] << " " << L[2] << " U " << U[1] << " " << U[2];
      (fast ? included : excluded)++;
    }
  // Both answers occur, so neither test can pass by always agreeing on one.
  EXPECT_GT(included, 20);
  EXPECT_GT(excluded, 20);
}

// Hand-made cases of the abstractions themselves.
TEST(DbmAbstractionOracle, HandMadeCases) {
  // One clock x, L = U = 2. z: x = 1. a_LU(z) = {x = 1}: x <= 2 pins it.
  Matrix z = {weak(0), weak(-1), weak(1), weak(0)};
  const std::vector<int32_t> two = {0, 2};
  EXPECT_TRUE(luIncluded(z, z, 2, two, two));
  Matrix wider = {weak(0), weak(-1), weak(2), weak(0)}; // 1 <= x <= 2
  EXPECT_FALSE(luIncluded(wider, z, 2, two, two));
  // z: x >= 3 beyond both constants; every x > 2 is simulated by z.
  Matrix beyond = {weak(0), weak(-3), INF, weak(0)};
  Matrix above2 = {weak(0), strict(-2), INF, weak(0)};
  EXPECT_TRUE(luIncluded(above2, beyond, 2, two, two));
  EXPECT_FALSE(luIncluded(dbm_oracle::init(2), beyond, 2, two, two));
  // L = 0: a lower bound never matters, so x = 1 simulates every x >= 1.
  const std::vector<int32_t> l0 = {0, 0}, u2 = {0, 2};
  Matrix atLeast1 = {weak(0), weak(-1), INF, weak(0)};
  EXPECT_TRUE(luIncluded(atLeast1, z, 2, l0, u2));
  EXPECT_FALSE(luIncluded(dbm_oracle::init(2), z, 2, l0, u2));
  // Regions for M = 2: x = 1 meets only its own region; x in (2, inf) is one.
  EXPECT_TRUE(inRegionClosure(z, z, 2, two));
  EXPECT_FALSE(inRegionClosure(wider, z, 2, two));
  EXPECT_TRUE(inRegionClosure(above2, beyond, 2, two));
  // Two clocks at M = 1: the diagonal x = y meets only diagonal regions.
  Matrix diagonal = {weak(0), weak(-0), weak(0), INF, weak(0), weak(0), INF, weak(0), weak(0)};
  ASSERT_TRUE(dbm_oracle::close(diagonal, 3));
  const std::vector<int32_t> one = {0, 1, 1};
  EXPECT_FALSE(inRegionClosure(dbm_oracle::init(3), diagonal, 3, one));
  Matrix xBelowY = dbm_oracle::init(3);
  xBelowY[1 * 3 + 2] = strict(0);
  ASSERT_TRUE(dbm_oracle::close(xBelowY, 3));
  EXPECT_FALSE(inRegionClosure(xBelowY, diagonal, 3, one));
  // Above the constants the diagonal and the rest are one region.
  Matrix bothAbove = dbm_oracle::init(3);
  bothAbove[1] = strict(-1);
  bothAbove[2] = strict(-1);
  EXPECT_TRUE(inRegionClosure(bothAbove, diagonal, 3, one));
}

enum Variant { MAX, MAX_PER_ENTRY, LOWER_UPPER, LU_PER_ENTRY };

Matrix extrapolated(Variant v, Matrix z, uint32_t dim, const std::vector<int32_t> &L,
                    const std::vector<int32_t> &U) {
  switch (v) {
  case MAX:
    dbm_extrapolate_max(z.data(), dim, L.data());
    break;
  case MAX_PER_ENTRY:
    dbm_extrapolate_max_per_entry(z.data(), dim, L.data());
    break;
  case LOWER_UPPER:
    dbm_extrapolate_lower_upper(z.data(), dim, L.data(), U.data());
    break;
  case LU_PER_ENTRY:
    dbm_extrapolate_lu_per_entry(z.data(), dim, L.data(), U.data());
    break;
  }
  return z;
}

// Every point of the result is region-equivalent to a point of the input.
TEST(DbmExtrapolationCoarseness, MaxVariantsStayInTheRegionClosure) {
  std::mt19937 rng(20261215u);
  const struct {
    uint32_t dim;
    int rounds;
    int32_t zoneConst, maxConst;
  } grids[] = {{2, 150, 6, 4}, {3, 80, 5, 3}, {4, 8, 2, 2}};
  int widened = 0;
  for (const auto &g : grids)
    for (int round = 0; round < g.rounds; ++round) {
      const Matrix z = dbm_oracle::random_zone(rng, g.dim, g.zoneConst);
      const std::vector<int32_t> M = randomConstants(rng, g.dim, g.maxConst);
      for (Variant v : {MAX, MAX_PER_ENTRY}) {
        const Matrix w = extrapolated(v, z, g.dim, M, M);
        ASSERT_TRUE(inRegionClosure(w, z, g.dim, M))
            << "variant " << v << " dim " << g.dim << " round " << round;
        widened += w != z;
      }
    }
  EXPECT_GT(widened, 50); // the zones were widened, not merely kept
}

// The result lies in the LU abstraction of the input; with L = U = M that
// also holds for the M variants.
TEST(DbmExtrapolationCoarseness, AllVariantsStayInTheLuAbstraction) {
  std::mt19937 rng(7031u);
  int widened = 0;
  for (uint32_t dim = 2; dim <= 6; ++dim)
    for (int round = 0; round < 200; ++round) {
      const Matrix z = dbm_oracle::random_zone(rng, dim, 8);
      const std::vector<int32_t> L = randomConstants(rng, dim, 6), U = randomConstants(rng, dim, 6);
      for (Variant v : {LOWER_UPPER, LU_PER_ENTRY}) {
        const Matrix w = extrapolated(v, z, dim, L, U);
        ASSERT_TRUE(luIncluded(w, z, dim, L, U)) << "variant " << v << " dim " << dim;
        widened += w != z;
      }
      for (Variant v : {MAX, MAX_PER_ENTRY}) {
        const Matrix w = extrapolated(v, z, dim, L, L);
        ASSERT_TRUE(luIncluded(w, z, dim, L, L)) << "variant " << v << " dim " << dim;
      }
    }
  EXPECT_GT(widened, 200);
}

// A widening that the abstraction does not allow is caught: the whole
// space, and the result with one bound opened too far.
TEST(DbmExtrapolationCoarseness, TheChecksRefuseTooCoarseResults) {
  // 1 <= x <= 2, y = x: constants 3 leave it alone.
  Matrix z = dbm_oracle::init(3);
  z[0 * 3 + 1] = weak(-1);
  z[1 * 3 + 0] = weak(2);
  z[1 * 3 + 2] = weak(0);
  z[2 * 3 + 1] = weak(0);
  ASSERT_TRUE(dbm_oracle::close(z, 3));
  const std::vector<int32_t> M = {0, 3, 3};
  EXPECT_FALSE(inRegionClosure(dbm_oracle::init(3), z, 3, M));
  EXPECT_FALSE(luIncluded(dbm_oracle::init(3), z, 3, M, M));
  Matrix opened = z;
  opened[1 * 3 + 2] = INF; // x - y no longer bounded above
  ASSERT_TRUE(dbm_oracle::close(opened, 3));
  EXPECT_FALSE(inRegionClosure(opened, z, 3, M));
  EXPECT_FALSE(luIncluded(opened, z, 3, M, M));
  for (Variant v : {MAX, MAX_PER_ENTRY, LOWER_UPPER, LU_PER_ENTRY})
    EXPECT_EQ(z, extrapolated(v, z, 3, M, M)) << "variant " << v;
}

} // namespace

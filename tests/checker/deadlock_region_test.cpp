// The deadlocked region of states of small models: which valuations are
// deadlocked, checked point by point (integer and half-integer points), and
// how the atom and its negation cut a state into parts that partition its
// zone.

#include "deadlock_fixture.h"

#include "checker/deadlock_expr.h"
#include "checker/deadlock_helper.h"
#include "dbm/dbm.h"
#include "model/global_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace checker {
namespace deadlocktest {
namespace {

// Clock indices of every model below: x is 1, y is 2.
constexpr uint32_t kX = 1;
constexpr uint32_t kY = 2;
// Points up to 12 time units on each clock, in halves.
constexpr int32_t kMaxHalf = 24;

/// Whether the valuation (in halves) is deadlocked.
using Deadlocked = std::function<bool(const Point &)>;

struct Case {
  const char *name;
  const char *model;
  std::vector<std::string> locations;
  Deadlocked deadlocked;
};

const char *const kDisabled = R"(clock x, y; int n;
process P() { state A, B; init A; trans A -> B { guard n == 1; }; }
system P;)";

const char *const kNoEdge = R"(clock x, y;
process P() { state A; init A; }
system P;)";

const char *const kLowerGuard = R"(clock x, y;
process P() { state A, B; init A; trans A -> B { guard x > 3; }; }
system P;)";

const char *const kUpperGuard = R"(clock x, y;
process P() { state A, B; init A; trans A -> B { guard x < 5; }; }
system P;)";

const char *const kCommitted = R"(clock x, y;
process P() { state A, B; commit A; init A; trans A -> B { guard x > 2; }; }
system P;)";

const char *const kUrgent = R"(clock x, y;
process P() { state A, B; urgent A; init A; trans A -> B { guard x > 2; }; }
system P;)";

// The edge into C can never be taken: its target invariant fails.
const char *const kTargetInvariant = R"(clock x, y; int n;
process P() { state A, B { x <= 2 }, C { n > 5 }; init A;
  trans A -> B { }, A -> C { guard y < 1; }; }
system P;)";

// A reset on the way: from A, x is reset and B requires x <= 1 and y <= 4.
const char *const kResetInvariant = R"(clock x, y;
process P() { state A, B { x <= 1 && y <= 4 }; init A;
  trans A -> B { guard x >= 2; assign x = 0; }; }
system P;)";

const char *const kBinary = R"(clock x, y; chan c;
process P() { state A, B; init A; trans A -> B { guard x >= 2; sync c!; }; }
process Q() { state C, D; init C; trans C -> D { guard y < 3; sync c?; }; }
system P, Q;)";

const char *const kBroadcast = R"(clock x, y; broadcast chan b; int n;
process P() { state A, B; init A; trans A -> B { guard x < 2; sync b!; }; }
process Q() { state C, D { y <= 1 }; init C; trans C -> D { guard n == 0; sync b?; }; }
process R() { state E, F; init E; trans E -> F { sync b?; }; }
system P, Q, R;)";

// An urgent synchronisation is enabled in (A, C), so no time passes there,
// although its own successor fails the invariant of D.
const char *const kUrgentSync = R"(clock x, y; urgent chan u; int n;
process P() { state A, B, G; init A; trans A -> B { sync u!; }, A -> G { guard x > 2; }; }
process Q() { state C, D { n > 5 }; init C; trans C -> D { sync u?; }; }
system P, Q;)";

std::vector<Case> cases() {
  return {
      {"no enabled combination", kDisabled, {"A"}, [](const Point &) { return true; }},
      {"no outgoing edge", kNoEdge, {"A"}, [](const Point &) { return true; }},
      {"every valuation reaches x > 3 by waiting",
       kLowerGuard,
       {"A"},
       [](const Point &) { return false; }},
      {"guard x < 5 without invariant",
       kUpperGuard,
       {"A"},
       [](const Point &p) { return p[kX] >= 10; }},
      {"committed location: no past", kCommitted, {"A"}, [](const Point &p) { return p[kX] <= 4; }},
      {"urgent location: no past", kUrgent, {"A"}, [](const Point &p) { return p[kX] <= 4; }},
      {"successor violating its target invariant",
       kTargetInvariant,
       {"A"},
       [](const Point &p) { return p[kX] > 4; }},
      {"reset undone into the predecessor",
       kResetInvariant,
       {"A"},
       // x reaches 2 by waiting while y stays within 4: y - x <= 2, y <= 4.
       [](const Point &p) { return !(p[kY] <= 8 && p[kY] - p[kX] <= 4); }},
      {"binary synchronisation",
       kBinary,
       {"A", "C"},
       [](const Point &p) { return !(p[kY] < 6 && p[kY] - p[kX] < 2); }},
      {"broadcast with a receiver's target invariant",
       kBroadcast,
       {"A", "C", "E"},
       [](const Point &p) { return p[kX] >= 4 || p[kY] > 2; }},
      {"enabled urgent synchronisation: no past",
       kUrgentSync,
       {"A", "C"},
       [](const Point &p) { return p[kX] <= 4; }},
  };
}

/// Checks that the parts are closed, non-empty, inside `zone` and pairwise
/// disjoint.
void expectSoundParts(const model::StateList &parts, const model::region &zone,
                      const std::string &context) {
  const uint32_t dim = zone.getDim();
  std::vector<int32_t> copy(dim * dim);
  for (auto a = parts.begin(); a != parts.end(); ++a) {
    const int32_t *bounds = (*a)->zone->bounds();
    ASSERT_EQ((*a)->zone->getDim(), dim) << context;
    EXPECT_FALSE(dbm_is_empty(bounds, dim)) << context;
    copy.assign(bounds, bounds + dim * dim);
    EXPECT_TRUE(dbm_close(copy.data(), dim)) << context;
    EXPECT_EQ(copy, std::vector<int32_t>(bounds, bounds + dim * dim)) << context << ": not closed";
    const int relation = dbm_relation(zone.bounds(), bounds, dim);
    EXPECT_TRUE(relation == 1 || relation == 3) << context << ": part outside the zone";
    for (auto b = std::next(a); b != parts.end(); ++b) {
      copy.assign(bounds, bounds + dim * dim);
      EXPECT_EQ(dbm_intersect(copy.data(), (*b)->zone->bounds(), dim), 0)
          << context << ": overlapping parts";
    }
  }
}

/// Cuts `state` with the atom and with its negation and checks that the
/// parts partition the zone and that the atom's parts hold exactly the
/// deadlocked points. Also checks both evaluations against the points.
void checkState(DeadlockModel &model, GlobalState *state, const Deadlocked &deadlocked,
                const std::string &context) {
  model::TCTLExpressionHandle negation = model.atom->negate();
  const uint32_t dim = model.dim();
  OwnedStates dead, alive;
  DeadlockModel::parts(*model.atom, state, dead);
  DeadlockModel::parts(*negation, state, alive);
  expectSoundParts(dead.list, *state->zone, context + " (deadlocked parts)");
  expectSoundParts(alive.list, *state->zone, context + " (other parts)");
  for (GlobalState *part : dead.list)
    EXPECT_TRUE(part->equalDiscrete(*state)) << context;

  bool anyDeadlocked = false, anyAlive = false;
  for (const Point &p : grid(dim, kMaxHalf)) {
    if (!contains(state->zone->bounds(), dim, p))
      continue;
    int inDead = 0, inAlive = 0;
    for (GlobalState *part : dead.list)
      inDead += contains(part->zone->bounds(), dim, p);
    for (GlobalState *part : alive.list)
      inAlive += contains(part->zone->bounds(), dim, p);
    const bool expected = deadlocked(p);
    anyDeadlocked |= expected;
    anyAlive |= !expected;
    ASSERT_EQ(inDead + inAlive, 1) << context << ": point (" << p[kX] << ", " << p[kY]
                                   << ")/2 covered " << inDead + inAlive << " times";
    ASSERT_EQ(inDead == 1, expected) << context << ": point (" << p[kX] << ", " << p[kY] << ")/2";
  }
  // Evaluation sees the same region and leaves the state alone.
  GlobalState *before = state->clone();
  EXPECT_EQ(model.atom->evaluate(*state), anyDeadlocked) << context;
  EXPECT_EQ(negation->evaluate(*state), !anyDeadlocked) << context;
  EXPECT_TRUE(state->equals(*before)) << context;
  before->release();
  EXPECT_EQ(dead.list.empty(), !anyDeadlocked) << context;
  EXPECT_EQ(alive.list.empty(), !anyAlive) << context;
}

// The region is taken relative to the state's zone, which the exploration
// has let time pass in; so every zone here is closed under delay (the
// source locations have no invariant), or lies in a location where time
// cannot pass.
TEST(DeadlockRegion, TableOfStates) {
  for (const Case &c : cases()) {
    SCOPED_TRACE(c.name);
    DeadlockModel model(c.model);
    GlobalState *whole = model.state(c.locations, {});
    checkState(model, whole, c.deadlocked, c.name);
    whole->release();
    // A zone with a lower bound and a difference: 1 <= x, y - x <= 3.
    GlobalState *cut = model.state(c.locations, {ge(kX, 1), diffLe(kY, kX, 3)});
    checkState(model, cut, c.deadlocked, c.name + std::string(", cut zone"));
    cut->release();
  }
}

TEST(DeadlockRegion, WholeZoneComesBackAsOnePart) {
  DeadlockModel model(kNoEdge);
  GlobalState *state = model.state({"A"}, {ge(kX, 1), le(kX, 4), diffLe(kY, kX, 2)});
  OwnedStates dead;
  DeadlockModel::parts(*model.atom, state, dead);
  ASSERT_EQ(dead.list.size(), 1u);
  EXPECT_TRUE(dead.list.front()->equals(*state));
  OwnedStates alive;
  DeadlockModel::parts(*model.atom->negate(), state, alive);
  EXPECT_TRUE(alive.list.empty());
  state->release();
}

TEST(DeadlockRegion, NegationKeepsTheWholeStateWhenNothingIsDeadlocked) {
  DeadlockModel model(kLowerGuard);
  GlobalState *state = model.state({"A"}, {diffLe(kY, kX, 7), ge(kY, 1)});
  OwnedStates alive, dead;
  DeadlockModel::parts(*model.atom->negate(), state, alive);
  ASSERT_EQ(alive.list.size(), 1u);
  EXPECT_TRUE(alive.list.front()->equals(*state));
  DeadlockModel::parts(*model.atom, state, dead);
  EXPECT_TRUE(dead.list.empty());
  EXPECT_FALSE(model.atom->evaluate(*state));
  state->release();
}

// Each state of a list is replaced in its place; states without a part
// vanish and the others keep their order.
TEST(DeadlockRegion, RestrictionEditsTheListInPlace) {
  DeadlockModel model(kUpperGuard);
  auto fill = [&model](OwnedStates &owned) {
    owned.list = {
        model.state({"B"}, {}),                            // all deadlocked
        model.state({"A"}, {}),                            // deadlocked from x = 5 on
        model.state({"A"}, {ge(kX, 7)}),                   // all deadlocked
        model.state({"A"}, {ge(kX, 2), diffLe(kY, kX, 1)}) // deadlocked from x = 5 on
    };
  };
  // Expects one part per entry of `lower`/`upper` (raw bounds on x), in order.
  auto expectParts = [](const model::StateList &list, const std::vector<int32_t> &lower,
                        const std::vector<int32_t> &upper, const char *context) {
    ASSERT_EQ(list.size(), lower.size()) << context;
    size_t k = 0;
    for (GlobalState *part : list) {
      EXPECT_EQ(part->zone->at(0, kX), lower[k]) << context << " part " << k;
      EXPECT_EQ(part->zone->at(kX, 0), upper[k]) << context << " part " << k;
      ++k;
    }
  };
  OwnedStates alive, dead;
  fill(alive);
  model.atom->negate()->restrictStates(alive.list);
  expectParts(alive.list, {dbm_weak(0), dbm_weak(-2)}, {dbm_strict(5), dbm_strict(5)},
              "not deadlock");
  fill(dead);
  model.atom->restrictStates(dead.list);
  expectParts(dead.list, {dbm_weak(0), dbm_weak(-5), dbm_weak(-7), dbm_weak(-5)},
              {dbm_INFINITY, dbm_INFINITY, dbm_INFINITY, dbm_INFINITY}, "deadlock");
  EXPECT_EQ(dead.list.front()->location(0)->name, "B");
}

// Random zones of every model, let time pass in and cut by both atoms: the
// parts partition the zone and the deadlocked ones hold exactly the
// deadlocked points.
TEST(DeadlockRegion, RandomZonesArePartitioned) {
  for (const Case &c : cases()) {
    SCOPED_TRACE(c.name);
    DeadlockModel model(c.model);
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int32_t> value(0, 8);
    std::uniform_int_distribution<int32_t> coin(0, 1);
    int made = 0;
    for (int attempt = 0; attempt < 200 && made < 12; ++attempt) {
      std::vector<ClockConstraint> constraints;
      for (uint32_t k : {kX, kY}) {
        const int32_t lower = value(random), upper = lower + value(random);
        constraints.push_back(coin(random) ? ge(k, lower) : gt(k, lower));
        if (coin(random))
          constraints.push_back(coin(random) ? le(k, upper) : lt(k, upper + 1));
      }
      if (coin(random))
        constraints.push_back({kY, kX, dbm_bound(value(random) - 4, coin(random))});
      GlobalState *state = model.state(c.locations, {});
      if (state->constrain(constraints.data(), static_cast<int32_t>(constraints.size()))) {
        ++made;
        state->delay();
        checkState(model, state, c.deadlocked,
                   c.name + std::string(", zone ") + std::to_string(attempt));
      }
      state->release();
    }
    EXPECT_EQ(made, 12);
  }
}

} // namespace
} // namespace deadlocktest
} // namespace checker

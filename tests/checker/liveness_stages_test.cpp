// The stages of the liveness search one by one: the delay inside the
// property, the two detectors, and the search itself on hand-built
// pipelines (no extrapolation, no trace store).

#include "liveness_fixture.h"
#include "liveness_models.h"

#include "base/exceptions.h"
#include "checker/convex_delay_filter.h"
#include "checker/detectors.h"
#include "checker/liveness_checker.h"
#include "checker/restricted_delay_filter.h"
#include "dbm/dbm.h"
#include "engine/filter_configuration.h"
#include "engine/successor_filters.h"
#include "model/edge_array.h"
#include "pipeline/keys.h"
#include "storage/passed_lists.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace checker {
namespace livenesstest {
namespace {

namespace keys = pipeline::keys;
constexpr uint32_t kX = 1;

/// Runs the restricted delay for `query` on `state` (taken over) and
/// returns what it emitted, in order.
void restrictedDelay(DeadlockModel &m, const char *query, model::GlobalState *state,
                     StateCapture &out) {
  model::TCTLExpressionHandle property = compileQuery(m, query);
  RestrictedDelayFilter stage;
  stage.setProperty(keys::SYSTEM, m.network.get());
  stage.setProperty(keys::EXPRESSION, property.get());
  stage.connect(&out);
  engine::TransitionItem item(state, model::emptyEdgeArray());
  EXPECT_TRUE(stage.put(&item));
}

TEST(RestrictedDelay, DisjunctOutOfReachIsNotEntered) {
  DeadlockModel m(kM1);
  StateCapture out;
  restrictedDelay(m, "E[] x < 2 || x > 5", m.state({"L0"}, {le(kX, 0)}), out);
  ASSERT_EQ(out.states.size(), 1u);
  EXPECT_EQ(upper(*out.states[0], kX), dbm_strict(2));
  EXPECT_EQ(lower(*out.states[0], kX), dbm_weak(0));
}

TEST(RestrictedDelay, ChainedDisjunctIsEmittedBeforeTheStateItLeaves) {
  DeadlockModel m(kM1);
  StateCapture out;
  restrictedDelay(m, "E[] x <= 2 || x >= 2", m.state({"L0"}, {le(kX, 0)}), out);
  // From x <= 2 the chain enters x >= 2 at x = 2 and emits that first; the
  // second disjunct on its own does not hold at x = 0.
  ASSERT_EQ(out.states.size(), 2u);
  EXPECT_EQ(lower(*out.states[0], kX), dbm_weak(-2));
  EXPECT_EQ(upper(*out.states[0], kX), dbm_INFINITY);
  EXPECT_EQ(lower(*out.states[1], kX), dbm_weak(0));
  EXPECT_EQ(upper(*out.states[1], kX), dbm_weak(2));
}

TEST(RestrictedDelay, NoTimePassesInCommittedOrUrgentLocations) {
  DeadlockModel m(kUrgent);
  for (const char *location : {"A", "B"}) {
    StateCapture out;
    restrictedDelay(m, "E[] x < 2 || x > 5", m.state({location}, {le(kX, 0)}), out);
    ASSERT_EQ(out.states.size(), 1u) << location;
    EXPECT_EQ(upper(*out.states[0], kX), dbm_weak(0)) << location;
  }
}

TEST(RestrictedDelay, DeadlockAtomCutsTheStateExactly) {
  DeadlockModel m(kLateDeadlock);
  // At x = 0 nothing is deadlocked: the edge is taken later.
  {
    StateCapture out;
    restrictedDelay(m, "E[] deadlock", m.state({"L0"}, {le(kX, 0)}), out);
    EXPECT_TRUE(out.states.empty());
  }
  // From [0, 6] only the part from 5 on is deadlocked; it waits for ever.
  {
    StateCapture out;
    restrictedDelay(m, "E[] deadlock", m.state({"L0"}, {le(kX, 6)}), out);
    ASSERT_EQ(out.states.size(), 1u);
    EXPECT_EQ(lower(*out.states[0], kX), dbm_weak(-5));
    EXPECT_TRUE(out.states[0]->isUnbounded());
  }
  // The negation keeps [0, 5) and lets it wait only inside it.
  {
    StateCapture out;
    restrictedDelay(m, "E[] not deadlock", m.state({"L0"}, {le(kX, 1)}), out);
    ASSERT_EQ(out.states.size(), 1u);
    EXPECT_EQ(lower(*out.states[0], kX), dbm_weak(0));
    EXPECT_EQ(upper(*out.states[0], kX), dbm_strict(5));
  }
}

TEST(ConvexDelay, ClockFreePropertyPassesOrDropsWholeStates) {
  DeadlockModel m(kM2);
  model::TCTLExpressionHandle property = compileQuery(m, "E[] v == 0");
  ASSERT_TRUE(property->isConvex());
  ConvexDelayFilter stage;
  stage.setProperty(keys::EXPRESSION, property.get());
  StateCapture out;
  stage.connect(&out);
  engine::TransitionItem kept(m.state({"L0"}, {le(kX, 1)}), model::emptyEdgeArray());
  EXPECT_TRUE(stage.put(&kept));
  ASSERT_EQ(out.states.size(), 1u);
  // Waited up to the invariant x <= 3.
  EXPECT_EQ(upper(*out.states[0], kX), dbm_weak(3));
  EXPECT_EQ(lower(*out.states[0], kX), dbm_weak(0));
  engine::TransitionItem dropped(m.state({"L0"}, {le(kX, 1)}, {{"v", 1}}), model::emptyEdgeArray());
  EXPECT_FALSE(stage.put(&dropped));
  EXPECT_EQ(out.states.size(), 1u);
}

TEST(ConvexDelay, WaitsOnlyInsideTheProperty) {
  DeadlockModel m(kM1);
  model::TCTLExpressionHandle property = compileQuery(m, "E[] x <= 4 && v == 0");
  ConvexDelayFilter stage;
  stage.setProperty(keys::EXPRESSION, property.get());
  StateCapture out;
  stage.connect(&out);
  engine::TransitionItem item(m.state({"L0"}, {le(kX, 1)}), model::emptyEdgeArray());
  stage.put(&item);
  ASSERT_EQ(out.states.size(), 1u);
  EXPECT_EQ(upper(*out.states[0], kX), dbm_weak(4));
  engine::TransitionItem outside(m.state({"L0"}, {ge(kX, 5)}), model::emptyEdgeArray());
  EXPECT_FALSE(stage.put(&outside));
}

/// A detector of each kind over the model, for `query`, reporting into
/// `results`.
struct Detectors {
  Detectors(DeadlockModel &m, const char *query, ResultCapture &results)
      : property(compileQuery(m, query)) {
    for (pipeline::Connectable *stage :
         std::initializer_list<pipeline::Connectable *>{&deadlock, &unbounded}) {
      stage->setProperty(keys::SYSTEM, m.network.get());
      stage->setProperty(keys::EXPRESSION, property.get());
    }
    deadlock.connect(&results);
    unbounded.connect(&results);
    deadlock.activate();
  }
  /// Both detectors on the state (which stays the caller's).
  void see(model::GlobalState *state) {
    engine::TransitionItem item(state, model::emptyEdgeArray());
    EXPECT_TRUE(deadlock.put(&item));
    EXPECT_TRUE(unbounded.put(&item));
  }
  model::TCTLExpressionHandle property;
  DeadlockDetector deadlock;
  UnboundednessDetector unbounded;
};

struct DetectorCase {
  const char *name;
  const char *model;
  const char *query;
  std::vector<std::string> locations;
  std::vector<ClockConstraint> zone;
  bool delayed; ///< the zone is let wait first, as the delay stages do
  bool deadlocked;
  bool unbounded;
};

TEST(Detectors, TableOfStates) {
  const DetectorCase cases[] = {
      {"unbounded start", kM1, "E[] P.L0", {"L0"}, {le(kX, 0)}, true, false, true},
      {"bounded by the invariant", kM2, "E[] P.L0", {"L0"}, {le(kX, 3)}, false, false, false},
      {"no edge, no invariant", kM1, "E[] true", {"L1"}, {}, true, true, true},
      {"time-locked end", kDeadlockEnd, "E[] true", {"L1"}, {le(kX, 5)}, false, true, false},
      // Every valuation leaves the property by waiting: not a deadlocked end.
      {"leaves by waiting", kDeadlockEnd, "E[] x <= 4", {"L1"}, {le(kX, 4)}, false, false, false},
      // Committed and urgent: never unbounded; B cannot wait and x > 1 fails.
      {"committed", kUrgent, "E[] true", {"A"}, {le(kX, 0)}, false, false, false},
      {"urgent, guard out of reach", kUrgent, "E[] true", {"B"}, {le(kX, 0)}, false, true, false},
      {"urgent, guard enabled", kUrgent, "E[] true", {"B"}, {ge(kX, 2)}, false, false, false},
      // An edge without clock guard: never deadlocked, whatever the zone.
      {"clock-free guard", kUrgent, "E[] true", {"A"}, {ge(kX, 7)}, false, false, false},
      {"deadlocked part late", kLateDeadlock, "E[] true", {"L0"}, {}, true, true, true},
      {"deadlocked part outside the property",
       kLateDeadlock,
       "E[] x < 5",
       {"L0"},
       {le(kX, 4)},
       false,
       false,
       false},
  };
  for (const DetectorCase &c : cases) {
    DeadlockModel m(c.model);
    ResultCapture results;
    Detectors detectors(m, c.query, results);
    model::GlobalState *state = m.state(c.locations, c.zone);
    if (c.delayed)
      state->delay();
    state->traceIndex = 7;
    ASSERT_TRUE(m.network->checkInvariants(*state)) << c.name;
    detectors.see(state);
    std::vector<ResultItem> expected;
    if (c.deadlocked)
      expected.emplace_back(7, 7);
    if (c.unbounded)
      expected.emplace_back(7, 7);
    EXPECT_EQ(results.results, expected) << c.name;
    state->release();
    EXPECT_TRUE(freeListDistinct(*m.network)) << c.name;
  }
}

// The negation of "x > 1 && x < 3" cuts the waited state into x <= 1 and
// x >= 3; the first part's past already covers the zone [0, 1], so the
// second part is given back unused, once.
TEST(Detectors, EarlyEmptyRegionReleasesEveryPartOnce) {
  DeadlockModel m(kM1);
  ResultCapture results;
  Detectors detectors(m, "E[] x > 1 && x < 3", results);
  model::GlobalState *state = m.state({"L1"}, {le(kX, 1)});
  const size_t before = m.network->freeStateCount();
  EXPECT_FALSE(detectors.deadlock.isDeadlocked(state));
  EXPECT_TRUE(results.results.empty());
  state->release();
  EXPECT_TRUE(freeListDistinct(*m.network));
  EXPECT_GE(m.network->freeStateCount(), before + 1);
}

/// A successor stage that counts the transitions it is given.
int successorPuts = 0;
class CountingSuccessorFilter : public engine::NewSuccessorFilter {
public:
  bool put(engine::TransitionItem *item) override {
    ++successorPuts;
    return engine::NewSuccessorFilter::put(item);
  }
};
pipeline::Connectable *newCountingSuccessorFilter() { return new CountingSuccessorFilter(); }

storage::PassedList *newTestPassedList() { return storage::newStoragePassedList(); }

/// A liveness search by hand: no extrapolation, no trace store, a sink that
/// stops it.
struct Search {
  Search(DeadlockModel &m, const char *query) : property(compileQuery(m, query)) {
    registry.set(engine::kNormalisationFilter, nullptr);
    registry.set(engine::kNewSuccessorFilter, &newCountingSuccessorFilter);
    checker.reset(newLivenessChecker(registry));
    sink = std::make_unique<TraceStopSink>(checker.get());
    checker->connect(sink.get());
    checker->setProperty(keys::PASSEDLISTFACTORY, reinterpret_cast<void *>(&newTestPassedList));
    checker->setProperty(keys::SYSTEM, m.network.get());
    checker->setProperty(keys::TRACESTORE, nullptr);
    checker->setProperty(keys::EXPRESSION, property.get());
    checker->activate();
  }
  model::TCTLExpressionHandle property;
  engine::FilterConfiguration registry;
  std::unique_ptr<LivenessChecker> checker;
  std::unique_ptr<TraceStopSink> sink;
};

TEST(LivenessSearch, StartOutsideThePropertyExploresNothing) {
  DeadlockModel m(kM2);
  Search search(m, "E[] P.L1");
  model::GlobalState *start = m.state({"L0"}, {le(kX, 0)});
  successorPuts = 0;
  EXPECT_TRUE(search.checker->put(start));
  EXPECT_FALSE(search.sink->isFound());
  EXPECT_EQ(search.sink->getFirst(), -1);
  EXPECT_EQ(search.sink->getSecond(), -1);
  EXPECT_EQ(successorPuts, 0);
  EXPECT_TRUE(search.checker->getPathStack().empty());
  start->release();
  search.checker->reset();
}

TEST(LivenessSearch, ConvexOrRestrictedDelayByTheProperty) {
  DeadlockModel m(kM1);
  Search convex(m, "E[] P.L0 && v == 0");
  EXPECT_EQ(convex.checker->getDelayStage(), convex.checker->getConvexDelay());
  Search restricted(m, "E[] x < 2 || x > 5");
  EXPECT_EQ(restricted.checker->getDelayStage(), restricted.checker->getRestrictedDelay());
}

// The self-loop closes a cycle with the start state: the closing state is
// kept aside while transitions naming it still wait, and every state ends up
// back on the free list exactly once.
TEST(LivenessSearch, ClosingStateAndWaitingItemsAreReleasedOnce) {
  DeadlockModel m(kSelfLoop);
  Search search(m, "E[] P.L0");
  model::GlobalState *start = m.state({"L0"}, {le(kX, 0)});
  start->traceIndex = 3;
  search.checker->put(start);
  EXPECT_TRUE(search.sink->isFound());
  // No trace store: the indices stand as they are (the start's is kept, the
  // successor's comes from the start's block copy).
  EXPECT_EQ(search.sink->getFirst(), 3);
  EXPECT_TRUE(search.checker->getPathStack().empty());
  EXPECT_EQ(search.checker->getWaitingStack().size(), 0u);
  search.checker->reset();
  start->release();
  EXPECT_TRUE(freeListDistinct(*m.network));
}

TEST(LivenessSearch, FiniteLoopIsNotACycle) {
  DeadlockModel m(kFiniteLoop);
  Search search(m, "E[] P.L0");
  model::GlobalState *start = m.state(
      {
          "L0",
      },
      {le(kX, 0), le(2, 0)});
  search.checker->put(start);
  EXPECT_FALSE(search.sink->isFound());
  EXPECT_GT(successorPuts, 2);
  search.checker->reset();
  start->release();
  EXPECT_TRUE(freeListDistinct(*m.network));
}

// A second search from the same start finds it finished: nothing is
// explored again.
TEST(LivenessSearch, SecondSearchDropsFinishedStates) {
  DeadlockModel m(kM2);
  Search search(m, "E[] true");
  model::GlobalState *start = m.state({"L0"}, {le(kX, 0)});
  // L1 waits for ever: found; with a property L1 misses, nothing is found.
  Search bounded(m, "E[] P.L0 || v == 2");
  successorPuts = 0;
  bounded.checker->put(start);
  EXPECT_FALSE(bounded.sink->isFound());
  const int first = successorPuts;
  EXPECT_GT(first, 0);
  bounded.checker->put(start);
  EXPECT_EQ(successorPuts, first);
  EXPECT_FALSE(bounded.sink->isFound());
  bounded.checker->reset();
  search.checker->put(start);
  EXPECT_TRUE(search.sink->isFound());
  search.checker->reset();
  start->release();
  EXPECT_TRUE(freeListDistinct(*m.network));
}

/// A committed location with `edges` point guards x == 1, 3, 5, ...: the
/// deadlocked region of a wide zone has more intervals than a diagram node
/// holds.
std::string pointGuards(int edges) {
  std::string text = "clock x;\nprocess P() { state C, D; commit C; init C; trans ";
  for (int k = 0; k < edges; ++k)
    text +=
        (k ? ", C -> D { guard x == " : "C -> D { guard x == ") + std::to_string(2 * k + 1) + "; }";
  return text + "; }\nsystem P;\n";
}

// The diagram limit leaves the search from the detector and from the delay
// stage's cut alike; every state is given back once on the way out.
TEST(LivenessSearch, DiagramLimitLeavesTheSearchWithoutLosingStates) {
  DeadlockModel m(pointGuards(70));
  for (const char *query : {"E[] true", "E[] deadlock", "E[] not deadlock"}) {
    Search search(m, query);
    model::GlobalState *start = m.state({"C"}, {le(kX, 200)});
    try {
      search.checker->put(start);
      ADD_FAILURE() << "no exception for " << query;
    } catch (const RuntimeError &error) {
      EXPECT_STREQ(error.what(), "Deadlock region too complex") << query;
    }
    EXPECT_TRUE(search.checker->getPathStack().empty()) << query;
    EXPECT_EQ(search.checker->getWaitingStack().size(), 0u) << query;
    search.checker->reset();
    start->release();
    EXPECT_TRUE(freeListDistinct(*m.network)) << query;
  }
}

TEST(LivenessSearch, ApproximationOnlyForChainedAtoms) {
  DeadlockModel m(kPartlyDeadlocked);
  const struct {
    const char *query;
    bool found, notFound;
  } cases[] = {
      {"E[] deadlock", false, false},
      {"E[] (not deadlock) && x < 3", false, false},
      {"E[] not deadlock && x < 3", false, true}, // not (deadlock && x < 3)
      {"E[] deadlock || n == 0", true, false},
      {"E[] (not deadlock) || x > 3", false, true},
      {"E[] (deadlock && x > 1) || ((not deadlock) && n == 1)", true, true},
      {"E[] x < 2 || x > 5", false, false},
  };
  for (const auto &c : cases) {
    model::TCTLExpressionHandle property = compileQuery(m, c.query);
    const LivenessApproximation a = approximation(*property);
    EXPECT_EQ(a.foundUncertain, c.found) << c.query;
    EXPECT_EQ(a.notFoundUncertain, c.notFound) << c.query;
  }
}

} // namespace
} // namespace livenesstest
} // namespace checker

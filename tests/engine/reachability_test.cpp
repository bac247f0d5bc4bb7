// Whole explorations through ReachabilityFilter on hand-built networks, with
// the harness in the model checker's place.
#include "exploration_harness.h"
#include "network_fixture.h"

#include "model/clock_expr.h"
#include "model/edge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace enginetest {
namespace {

using model::TCTLExpressionHandle;

TCTLExpressionHandle both(TCTLExpressionHandle a, TCTLExpressionHandle b) {
  return TCTLExpressionHandle(new model::AndExpr(a, b));
}
TCTLExpressionHandle either(TCTLExpressionHandle a, TCTLExpressionHandle b) {
  return TCTLExpressionHandle(new model::OrExpr(a, b));
}
TCTLExpressionHandle notAt(int32_t process, const std::string &name) {
  return TCTLExpressionHandle(new model::TCTLExpressionAdaptor(model::ExpressionHandle(
      new model::NotExpression(model::ExpressionHandle(new AtLocation(process, name))))));
}

// x <= c, x >= c, x > c, x < c over clock index `clock`.
TCTLExpressionHandle atMost(int32_t clock, int32_t c) { return clockBound(clock, 0, c, false); }
TCTLExpressionHandle atLeast(int32_t clock, int32_t c) { return clockBound(0, clock, -c, false); }
TCTLExpressionHandle above(int32_t clock, int32_t c) { return clockBound(0, clock, -c, true); }
TCTLExpressionHandle below(int32_t clock, int32_t c) { return clockBound(clock, 0, c, true); }

const char *const kExtrapolations[] = {engine::kDifferenceNormalisationFilter,
                                       engine::kLocalNormalisationFilter,
                                       engine::kLULocalNormalisationFilter};

// Two processes, clocks x (1) and y (2), no invariants: y only grows, so
// without extrapolation the exploration would never end. x is reset on
// A->B only, so y >= x always and Z is unreachable. B->C tests the
// difference x - y <= -3.
struct Unbounded {
  Unbounded() : net({"x", "y"}, {}, {}) {
    net.addProcess("P", {"A", "B", "C", "D", "Z"},
                   {EdgeSpec("ab", 0, 1)
                        .clockGuard(atLeast(1, 2))
                        .updating(ExpressionHandle(new ResetClock(1))),
                    EdgeSpec("ba", 1, 0).clockGuard(above(2, 3)),
                    EdgeSpec("bc", 1, 2).clockGuard(clockBound(1, 2, -3, false)),
                    EdgeSpec("cd", 2, 3).clockGuard(both(atLeast(2, 5), below(1, 2))),
                    EdgeSpec("bz", 1, 4).clockGuard(both(above(1, 3), below(2, 1)))});
    net.addProcess("Q", {"E", "F"},
                   {EdgeSpec("ef", 0, 1).clockGuard(atLeast(2, 1)),
                    EdgeSpec("fe", 1, 0).clockGuard(atMost(1, 4))});
    net.finish();
    net.edge("ab")->setWrittenClocks({1});
  }
  Network net;
};

TEST(Reachability, OrdersAndExtrapolationsReachTheSameDiscreteStates) {
  Unbounded model;
  std::set<std::string> expected;
  for (const char *extrapolation : kExtrapolations) {
    for (int order = 0; order < 3; ++order) {
      srand48(order + 7);
      ExplorationOptions options;
      options.order = order;
      options.extrapolation = extrapolation;
      Exploration run(model.net.system(), options);
      run.run(always());
      std::set<std::string> reached = run.reportedSet();
      if (expected.empty())
        expected = reached;
      EXPECT_EQ(reached, expected) << extrapolation << " order " << order;
      EXPECT_EQ(reached.count("D,E") + reached.count("D,F"), 2u) << extrapolation;
      EXPECT_EQ(reached.count("Z,E") + reached.count("Z,F"), 0u) << extrapolation;
    }
  }
  EXPECT_EQ(expected.size(), 8u);
}

// A successor that covers the state it came from must not make it, or
// itself, disappear: the loan ends before the expansion.
TEST(Reachability, SelfLoopResettingAClockKeepsTheWayToTheGoal) {
  for (const char *extrapolation : kExtrapolations) {
    Network net({"x", "y"}, {}, {});
    net.addProcess("P", {"L0", "L1"},
                   {EdgeSpec("loop", 0, 0).updating(ExpressionHandle(new ResetClock(1))),
                    EdgeSpec("go", 0, 1).clockGuard(both(atLeast(2, 2), below(1, 1)))});
    net.finish();
    net.edge("loop")->setWrittenClocks({1});
    for (int order = 0; order < 2; ++order) {
      ExplorationOptions options;
      options.order = order;
      options.extrapolation = extrapolation;
      Exploration run(net.system(), options);
      run.run(at(0, "L1"));
      EXPECT_EQ(run.sink.texts.size(), 1u) << extrapolation << " order " << order;
    }
  }
}

TEST(Reachability, StateMeetingTwoDisjunctsIsReportedTwiceWithNarrowedZones) {
  Network net({"x"}, {}, {});
  net.addProcess("P", {"L0"}, {});
  net.finish();
  Exploration run(net.system(), ExplorationOptions());
  run.run(either(atMost(1, 1), atLeast(1, 3)));
  ASSERT_EQ(run.sink.states.size(), 2u);
  const model::region &first = *run.sink.states[0]->zone;
  const model::region &second = *run.sink.states[1]->zone;
  EXPECT_EQ(first.at(1, 0), 2 * 1 + 1) << "x <= 1";
  EXPECT_EQ(first.at(0, 1), 1) << "x >= 0";
  EXPECT_EQ(second.at(0, 1), -2 * 3 + 1) << "x >= 3: the second test saw the whole zone";
  EXPECT_EQ(second.at(1, 0), dbm_INFINITY) << "no upper bound";
  EXPECT_EQ(run.stored(), 1);
}

TEST(Reachability, StopLetsTheRunningExpansionFinish) {
  Network net({}, {}, {});
  net.addProcess(
      "P", {"S", "A", "B", "C", "D"},
      {EdgeSpec("sa", 0, 1), EdgeSpec("sb", 0, 2), EdgeSpec("sc", 0, 3), EdgeSpec("ad", 1, 4)});
  net.finish();
  Exploration run(net.system(), ExplorationOptions());
  run.run(notAt(0, "S"), 1);
  EXPECT_EQ(run.sink.texts, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(run.stored(), 4) << "S and its three successors, not D";

  // Reuse after the stop: the stored states are re-tested first, then the
  // waiting ones resume.
  run.reuse(always());
  ASSERT_EQ(run.sink.texts.size(), 5u);
  EXPECT_EQ(std::set<std::string>(run.sink.texts.begin(), run.sink.texts.begin() + 4),
            (std::set<std::string>{"S", "A", "B", "C"}));
  EXPECT_EQ(run.sink.texts[4], "D");
  EXPECT_EQ(run.stored(), 5);
}

TEST(Reachability, PropertyThatCannotBeEvaluatedIsFalseAndTheRunGoesOn) {
  Network net({}, {}, {});
  net.addProcess("P", {"A", "B"}, {EdgeSpec("ab", 0, 1)});
  net.finish();
  Exploration run(net.system(), ExplorationOptions());
  TCTLExpressionHandle failing(
      new model::TCTLExpressionAdaptor(model::ExpressionHandle(new Failing())));
  // The failing disjunct first: its zone is restored and the second still
  // decides.
  run.run(either(failing, at(0, "B")));
  EXPECT_EQ(run.sink.texts, (std::vector<std::string>{"B"}));
  EXPECT_EQ(run.stored(), 2);
}

TEST(Reachability, InitialStateViolatingItsInvariantStoresNothing) {
  Network net({"x"}, {}, {});
  net.addProcess("P", {LocationSpec("L0", false, false, below(1, 0)), "L1"},
                 {EdgeSpec("go", 0, 1)});
  net.finish();
  Exploration run(net.system(), ExplorationOptions());
  run.run(always());
  EXPECT_TRUE(run.sink.texts.empty());
  EXPECT_EQ(run.stored(), 0);
}

TEST(Reachability, GoalTraceReplaysFromTheStart) {
  for (int order = 0; order < 3; ++order) {
    srand48(11);
    Network net({"x"}, {}, {});
    net.addProcess("P", {"A", "B", "C"},
                   {EdgeSpec("ab", 0, 1).clockGuard(atLeast(1, 1)), EdgeSpec("ac", 0, 2),
                    EdgeSpec("bc", 1, 2)});
    net.addProcess("Q", {"E", "F", "G"}, {EdgeSpec("ef", 0, 1), EdgeSpec("fg", 1, 2)});
    net.finish();
    ExplorationOptions options;
    options.order = order;
    options.trace = true;
    Exploration run(net.system(), options);
    run.run(both(at(0, "C"), at(1, "G")), 1);
    ASSERT_EQ(run.sink.states.size(), 1u) << order;
    EXPECT_EQ(run.replayLocations(0), "C,G") << order;
  }
}

TEST(Reachability, NullListOrNoSystemIsABug) {
  Network net({}, {}, {});
  net.addProcess("P", {"A"}, {});
  net.finish();
  base::Handle<engine::FilterConfiguration> config(new engine::FilterConfiguration());
  std::unique_ptr<engine::ReachabilityFilter> filter(engine::newReachabilityFilter(*config));
  ResultSink sink;
  filter->connect(&sink);
  filter->setProperty(pipeline::keys::PWLISTFACTORY,
                      reinterpret_cast<void *>(&ListChoice::makeNone));
  filter->setProperty(pipeline::keys::SYSTEM, net.system());
  TCTLExpressionHandle property = always();
  filter->setProperty(pipeline::keys::EXPRESSION, property.get());
  engine::NormalisationInfo info;
  filter->setProperty(pipeline::keys::EXPRESSION_INFO, &info);
  filter->activate();
  model::GlobalState *start = net.initialState();
  EXPECT_THROW(filter->put(start), Bug);
  EXPECT_THROW(filter->put(nullptr), Bug);
  start->release();
}

// -- Reuse and reduction -------------------------------------------------------

// A -> B, A -> B2, both -> C (committed) -> D. Under reduction 1 the state
// at C is forgotten after its expansion; under 2 every state but the
// initial one is.
struct CommittedJoin {
  CommittedJoin() : net({}, {}, {}) {
    net.addProcess("P", {"A", "B", "B2", LocationSpec("C", true), "D"},
                   {EdgeSpec("ab", 0, 1), EdgeSpec("ab2", 0, 2), EdgeSpec("bc", 1, 3),
                    EdgeSpec("b2c", 2, 3), EdgeSpec("cd", 3, 4)});
    net.finish();
  }
  Network net;
};

TEST(Reuse, ForgottenStatesAreRecreatedOncePerStoredState) {
  for (int reduction = 0; reduction <= 2; ++reduction) {
    CommittedJoin model;
    ExplorationOptions options;
    options.reduction = reduction;
    Exploration run(model.net.system(), options);
    run.run(at(0, "C"));
    EXPECT_EQ(run.sink.texts.size(), 1u) << reduction;
    int stored = run.stored();
    EXPECT_EQ(stored, reduction == 0 ? 5 : reduction == 1 ? 4 : 1) << reduction;
    run.reuse(at(0, "C"));
    EXPECT_EQ(run.sink.texts.size(), reduction == 0 ? 1u : 2u) << reduction;
    run.reuse(always());
    std::set<std::string> all = run.reportedSet();
    EXPECT_EQ(all, (std::set<std::string>{"A", "B", "B2", "C", "D"})) << reduction;
    const std::vector<std::string> &texts = run.sink.texts;
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "C"), reduction == 0 ? 1 : 2) << reduction;
    // Under reduction 1 the move into D (no committed location) is never
    // recomputed: D is stored and tested once as such. Under 2 it is
    // forgotten and re-created from the one C kept in the own list.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "D"), 1) << reduction;
    EXPECT_EQ(run.stored(), stored) << "reuse stores nothing new";
  }
  engine::setReductionMode(engine::kNoReduction);
}

// The goal G is reached through a diamond of committed locations; on reuse
// it is re-created twice and the second copy is covered in the expansion's
// own list. Its trace entry must survive: every reported goal replays.
TEST(Reuse, RecreatedGoalKeepsItsTrace) {
  for (int reduction = 1; reduction <= 2; ++reduction) {
    Network net({}, {}, {});
    net.addProcess(
        "P",
        {"A", LocationSpec("C1", true), LocationSpec("C2", true), LocationSpec("G", true), "H"},
        {EdgeSpec("a1", 0, 1), EdgeSpec("a2", 0, 2), EdgeSpec("1g", 1, 3), EdgeSpec("2g", 2, 3),
         EdgeSpec("gh", 3, 4)});
    net.finish();
    ExplorationOptions options;
    options.reduction = reduction;
    options.trace = true;
    Exploration run(net.system(), options);
    run.run(at(0, "H"));
    ASSERT_EQ(run.sink.texts.size(), 1u);
    run.reuse(at(0, "G"), 1);
    ASSERT_GE(run.sink.states.size(), 1u) << reduction;
    for (size_t k = 0; k < run.sink.states.size(); ++k)
      EXPECT_EQ(run.replayLocations(k), "G") << reduction << " report " << k;
  }
  engine::setReductionMode(engine::kNoReduction);
}

} // namespace
} // namespace enginetest

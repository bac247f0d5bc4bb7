// Trace replay: the chain of nodes a trace gives from a start state, steps
// that cannot be taken, the selecting expression, and long traces.

#include "driver_fixture.h"

#include "checker/trace_replay.h"
#include "engine/trace.h"
#include "model/edge.h"
#include "model/edge_array.h"
#include "model/process.h"
#include "model/region.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace checker {
namespace drivertest {
namespace {

// Edge 0 of P: A -> B, edge 1: B -> C, edge 2: C -> A; Q steps by itself.
const char *const kCycle = R"(clock x; int[0,9] n;
process P() {
  state A { x <= 3 }, B, C;
  init A;
  trans A -> B { guard x >= 1; assign n = n + 1; },
        B -> C { guard x >= 4; },
        C -> A { assign x = 0; };
}
process Q() { state S; init S; trans S -> S { assign n = 0; }; }
system P, Q;)";

class TraceReplayTest : public ::testing::Test {
protected:
  TraceReplayTest()
      : parsed(kCycle), checker(new ModelChecker(&parsed.system, optionsOf(0, 0, 1))) {}

  /// The interned single-edge step of edge `k` of process `process`.
  model::ConstEdgeArray step(int process, int k) {
    model::Edge *edges[2] = {
        checker->getSystem()->getProcesses()[size_t(process)]->getEdges()[size_t(k)].get(),
        nullptr};
    return model::internEdgeArray(model::ConstEdgeArray(edges));
  }
  /// A trace of the given steps, (process, edge) pairs.
  Handle<engine::Trace> trace(const std::vector<std::pair<int, int>> &steps) {
    auto *t = new engine::MTSTrace();
    for (size_t k = steps.size(); k-- > 0;)
      t->pushFront(step(steps[k].first, steps[k].second));
    return Handle<engine::Trace>(t);
  }
  std::string location(const model::GlobalState *s, int process) {
    return s->location(process)->name;
  }

  ParsedModel parsed;
  Handle<ModelChecker> checker;
};

TEST_F(TraceReplayTest, EmptyTraceGivesTheDelayedStartState) {
  model::GlobalState *start = checker->getInitialState();
  engine::NullTrace empty;
  Handle<Path> end = checker->replayTrace(start, &empty, nullptr);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->getParent(), nullptr);
  EXPECT_TRUE(end->getEdges().isEmpty());
  // Delayed up to A's invariant; the caller's state is not touched.
  EXPECT_EQ(end->getState()->zone->at(1, 0), dbm_weak(3));
  EXPECT_EQ(start->zone->at(1, 0), dbm_weak(0));
  EXPECT_EQ(Path::linkForward(end.get()), end.get());
  checker->releaseState(start);
}

TEST_F(TraceReplayTest, StepsBecomeAChainInOrder) {
  model::GlobalState *start = checker->getInitialState();
  Handle<engine::Trace> t = trace({{0, 0}, {1, 0}, {0, 1}});
  Handle<Path> end = checker->replayTrace(start, t.get(), nullptr);
  ASSERT_TRUE(end);
  EXPECT_EQ(chainLength(end.get()), 4);
  Path *first = Path::linkForward(end.get());
  EXPECT_EQ(first->getParent(), nullptr);
  const std::vector<model::ConstEdgeArray> expected = {step(0, 0), step(1, 0), step(0, 1)};
  const char *locations[] = {"A", "B", "B", "C"};
  const int32_t n[] = {0, 1, 0, 0};
  Path *node = first;
  for (int k = 0; k < 4; ++k, node = node->getForward()) {
    ASSERT_NE(node, nullptr);
    if (k > 0) {
      EXPECT_EQ(node->getEdges(), expected[size_t(k - 1)]) << k;
    }
    EXPECT_EQ(location(node->getState(), 0), locations[k]) << k;
    EXPECT_EQ(node->getState()->getVariables()[0], n[k]) << k;
  }
  EXPECT_EQ(node, nullptr);
  // B -> C needs x >= 4: the end state has x >= 4.
  EXPECT_EQ(end->getState()->zone->at(0, 1), dbm_weak(-4));
  checker->releaseState(start);
}

TEST_F(TraceReplayTest, StepsThatCannotBeTakenGiveNone) {
  model::GlobalState *start = checker->getInitialState();
  // B -> C is not an edge out of A.
  Handle<engine::Trace> wrongSource = trace({{0, 1}});
  EXPECT_FALSE(checker->replayTrace(start, wrongSource.get(), nullptr));
  // A -> B twice: the second step starts at B.
  Handle<engine::Trace> twice = trace({{0, 0}, {0, 0}});
  EXPECT_FALSE(checker->replayTrace(start, twice.get(), nullptr));
  checker->releaseState(start);

  // A trace recorded from A, replayed from a state in C.
  model::GlobalState *inC = checker->getInitialState();
  inC->setLocation(0, checker->getSystem()->getProcesses()[0]->locations[2]);
  ASSERT_EQ(location(inC, 0), "C");
  Handle<engine::Trace> fromA = trace({{0, 0}});
  EXPECT_FALSE(checker->replayTrace(inC, fromA.get(), nullptr));
  // From C the recorded C -> A works.
  Handle<engine::Trace> back = trace({{0, 2}});
  EXPECT_TRUE(checker->replayTrace(inC, back.get(), nullptr));
  checker->releaseState(inC);

  // A start state that violates its invariant gives no node at all.
  model::GlobalState *late = checker->getInitialState();
  ClockConstraint atLeastFour{0, 1, dbm_weak(-4)};
  late->delay();
  ASSERT_TRUE(late->constrain(&atLeastFour, 1));
  engine::NullTrace empty;
  EXPECT_FALSE(checker->replayTrace(late, &empty, nullptr));
  checker->releaseState(late);
}

TEST_F(TraceReplayTest, TheSelectingExpressionPicksTheEnd) {
  model::GlobalState *start = checker->getInitialState();
  Handle<engine::Trace> t = trace({{0, 0}});
  std::vector<PropertyRecord> records =
      parseQueries(*checker, "E<> P.B && x > 2\nE<> P.B && n == 5\nE<> P.A");
  ASSERT_EQ(records.size(), 3u);
  Handle<Path> met = checker->replayTrace(start, t.get(), records[0].property.get());
  ASSERT_TRUE(met);
  EXPECT_EQ(location(met->getState(), 0), "B");
  // The node keeps the whole state: only a copy was restricted.
  EXPECT_EQ(met->getState()->zone->at(0, 1), dbm_weak(-1));
  EXPECT_FALSE(checker->replayTrace(start, t.get(), records[1].property.get()));
  EXPECT_FALSE(checker->replayTrace(start, t.get(), records[2].property.get()));
  checker->releaseState(start);
}

// A long trace is replayed and its chain released without deepening the
// stack per step.
TEST_F(TraceReplayTest, HundredThousandStepsReplayAndRelease) {
  model::GlobalState *start = checker->getInitialState();
  auto *t = new engine::MTSTrace();
  const model::ConstEdgeArray loop = step(1, 0);
  for (int k = 0; k < 100000; ++k)
    t->pushFront(loop);
  Handle<engine::Trace> longTrace(t);
  Handle<Path> end = checker->replayTrace(start, longTrace.get(), nullptr);
  ASSERT_TRUE(end);
  EXPECT_EQ(chainLength(end.get()), 100001);
  Path *first = Path::linkForward(end.get());
  EXPECT_EQ(first->getForward()->getEdges(), loop);
  end = nullptr; // releases the whole chain
  checker->releaseState(start);
}

// Releasing a chain that another reference still holds in the middle keeps
// that part alive.
TEST_F(TraceReplayTest, SharedAncestorsStay) {
  model::GlobalState *start = checker->getInitialState();
  Handle<engine::Trace> t = trace({{1, 0}, {1, 0}, {1, 0}});
  Handle<Path> end = checker->replayTrace(start, t.get(), nullptr);
  ASSERT_TRUE(end);
  Handle<Path> middle(end->getParent()->getParent());
  end = nullptr;
  EXPECT_EQ(chainLength(middle.get()), 2);
  EXPECT_EQ(middle->count, 1);
  EXPECT_EQ(location(middle->getState(), 1), "S");
  checker->releaseState(start);
}

} // namespace
} // namespace drivertest
} // namespace checker

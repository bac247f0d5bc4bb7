// Successor computation, delay, the store flag of the reduction and the
// wrapper that runs a stage of states inside a chain of transition items.
#include "engine/successor_filters.h"

#include "engine/reduction_mode.h"
#include "network_fixture.h"
#include "pipeline/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace enginetest {
namespace {

// Clock indices start at 1 because index 0 is the reference clock of the zone: clockBound(kX, 0,
// c) bounds x - 0 and clockBound(0, kX, -c) bounds 0 - x.
enum { kX = 1, kY = 2 };
// Index of v in the state's variable array.
enum { kV = 0 };

// Two processes over clocks x, y and variable v; channel u (1) is urgent.
//   Q: s, inv (x <= 3), urg (urgent), urgInv (urgent, x <= 3), com
//      (committed), usend (sends on u).
//   R: r, urecv (receives on u).
class SuccessorModel {
public:
  // Indices follow the order of Q's location list below; kR and kUrecv do the same for R.
  enum { kS, kInv, kUrg, kUrgInv, kCom, kUsend };
  enum { kR, kUrecv };

  SuccessorModel() : net({"x", "y"}, {"v"}, {{"u", true, false}}) {
    TCTLExpressionHandle xAtMost3 = clockBound(kX, 0, 3, false);
    // 0 - x <= -5, that is x >= 5, as a self-loop at s so the location does not change.
    EdgeSpec atLeast5 = EdgeSpec("x>=5", kS, kS).clockGuard(clockBound(0, kX, -5, false));
    // "move" appends digit 1 to v; together with "second" it forms the synchronised pair whose
    // updates build up 7128 further down.
    EdgeSpec move = EdgeSpec("move", kS, kInv).updating(ExpressionHandle(new AppendDigit(kV, 1)));
    // The update throws when evaluated; the stage must drop the successor, and the verbose run
    // prints its message "boom".
    EdgeSpec failing = EdgeSpec("fail", kS, kS).updating(ExpressionHandle(new Failing()));
    net.addProcess("Q",
                   {{"s"},
                    {"inv", false, false, xAtMost3},
                    {"urg", false, true},
                    {"urgInv", false, true, xAtMost3},
                    {"com", true},
                    {"usend"}},
                   {atLeast5, move, failing, {"u!", kUsend, kUsend, 1}});
    // A guard-only self-loop at r, used as a plain carrier transition in the delay tests and as a
    // second guard on x in the ordering test.
    EdgeSpec atMost4 = EdgeSpec("x<=4", kR, kR).clockGuard(clockBound(kX, 0, 4, false));
    EdgeSpec second =
        EdgeSpec("second", kR, kUrecv).updating(ExpressionHandle(new AppendDigit(kV, 2)));
    net.addProcess("R", {{"r"}, {"urecv"}}, {atMost4, second, {"u?", kUrecv, kUrecv, -1}});
    net.finish();
  }

  // Q at q, R at r, the zone x, y >= 0 with x <= xMax (when xMax >= 0) and
  // x >= xMin.
  model::GlobalState *state(int32_t q, int32_t r, int32_t xMax = -1, int32_t xMin = 0) {
    model::GlobalState *s = net.initialState();
    s->setLocation(0, net.location(0, q));
    s->setLocation(1, net.location(1, r));
    // Delaying first removes the upper bounds, so with xMax < 0 and xMin 0 the zone is x, y >= 0
    // and unbounded above.
    s->delay();
    if (xMax >= 0) {
      ClockConstraint upper{kX, 0, dbm_weak(xMax)};
      EXPECT_TRUE(s->constrain(&upper, 1));
    }
    // Always applied: for xMin 0 it only restates x >= 0; for example state(kInv, kR, 5, 4) gives
    // 4 <= x <= 5.
    ClockConstraint lower{0, kX, dbm_weak(-xMin)};
    EXPECT_TRUE(s->constrain(&lower, 1));
    return s;
  }

  Network net;
};

// Each stage gets the system before activate and is connected to its output last.
template <class Stage, class Out> std::unique_ptr<Stage> configured(Network &net, Out &out) {
  auto stage = std::make_unique<Stage>();
  stage->setProperty(pipeline::keys::SYSTEM, net.system());
  stage->activate();
  stage->connect(&out);
  return stage;
}

// ---------------------------------------------------------------------------
// NewSuccessorFilter

TEST(NewSuccessorFilter, GuardsApplyInOrderOnTheNarrowedZone) {
  SuccessorModel model;
  struct Case {
    std::vector<std::string> edges;
    bool passes;
    // For example, dbm_weak(-5) stands for 0 - x <= -5, that is x >= 5.
    int32_t xLower; // raw bound of 0 - x in the result
  } cases[] = {
      {{"x>=5"}, true, dbm_weak(-5)},
      {{"x<=4"}, true, dbm_weak(0)},
      // Each holds alone; the second fails on the zone the first narrowed.
      {{"x>=5", "x<=4"}, false, 0},
  };
  for (const Case &c : cases) {
    ItemRecorder out(model.net, false);
    auto stage = configured<engine::NewSuccessorFilter>(model.net, out);
    model::GlobalState *s = model.state(SuccessorModel::kS, SuccessorModel::kR);
    // Several names form one transition, and their guards are applied one after another to the
    // same zone.
    engine::TransitionItem item(s, model.net.transition(c.edges));
    // Measured after s is taken, so a dropped successor shows up as exactly one more free state.
    size_t freeBefore = model.net.system()->freeStateCount();
    EXPECT_EQ(stage->put(&item), c.passes) << model.net.describe(item.second);
    if (c.passes) {
      ASSERT_EQ(out.states.size(), 1u);
      // The stage narrows the zone of the same state object it was given, so s shows the result.
      EXPECT_EQ(s->zone->at(0, kX), c.xLower);
      s->release();
    } else {
      EXPECT_TRUE(out.states.empty());
      EXPECT_EQ(model.net.system()->freeStateCount(), freeBefore + 1);
    }
  }
}

TEST(NewSuccessorFilter, MovesLocationsAndRunsUpdatesBetweenBeforeAndAfterUpdate) {
  SuccessorModel model;
  // Before and after updates wrap the edge updates: 7, then the sender's 1, the receiver's 2, then
  // 8, giving 7128.
  model.net.system()->addBeforeUpdate(ExpressionHandle(new AppendDigit(kV, 7)));
  model.net.system()->addAfterUpdate(ExpressionHandle(new AppendDigit(kV, 8)));
  ItemRecorder out(model.net, false);
  auto stage = configured<engine::NewSuccessorFilter>(model.net, out);
  model::GlobalState *s = model.state(SuccessorModel::kS, SuccessorModel::kR);
  engine::TransitionItem item(s, model.net.transition({"move", "second"}));
  EXPECT_TRUE(stage->put(&item));
  ASSERT_EQ(out.names, std::vector<std::string>{"move+second"});
  EXPECT_EQ(s->getVariables()[kV], 7128); // before, sender, receiver, after
  EXPECT_EQ(s->location(0), model.net.location(0, SuccessorModel::kInv));
  EXPECT_EQ(s->location(1), model.net.location(1, SuccessorModel::kUrecv));
  // The recorder now refuses, and put must hand that refusal back unchanged.
  out.answer = false;
  engine::TransitionItem again(s, model.net.transition({"x<=4"}));
  EXPECT_FALSE(stage->put(&again)) << "the output's answer is the stage's";
  s->release();
}

TEST(NewSuccessorFilter, UpdateErrorDropsTheSuccessorAndIsReportedOnlyWhenVerbose) {
  SuccessorModel model;
  for (bool verbose : {false, true}) {
    ItemRecorder out(model.net);
    auto stage = configured<engine::NewSuccessorFilter>(model.net, out);
    model::GlobalState *s = model.state(SuccessorModel::kS, SuccessorModel::kR);
    engine::TransitionItem item(s, model.net.transition({"fail"}));
    size_t freeBefore = model.net.system()->freeStateCount();
    // Set just around the put, and reset at once so that no later run writes to stderr.
    model::setVerboseEvaluation(verbose);
    testing::internal::CaptureStderr();
    bool accepted = stage->put(&item);
    std::string written = testing::internal::GetCapturedStderr();
    model::setVerboseEvaluation(false);
    EXPECT_FALSE(accepted);
    EXPECT_TRUE(out.names.empty());
    // The failed successor's state was given back to the system's free list.
    EXPECT_EQ(model.net.system()->freeStateCount(), freeBefore + 1);
    EXPECT_EQ(written, verbose ? "State discarded: boom\n" : "");
  }
}

// The pruning cost is simply v, so after "move" the cost is 1.
int32_t costOfV(const model::GlobalState *state) { return state->variableValues()[kV]; }

// A successor passes only when its cost is below minCost: cost 1 passes for minCost 2 and is
// dropped for 1 and for 0.
TEST(NewSuccessorFilter, PruningDropsSuccessorsNotCheaperThanMinCost) {
  SuccessorModel model;
  struct Case {
    int minCost;
    bool passes;
  } cases[] = {{1, false}, {2, true}, {0, false}}; // "move" makes v 1
  for (const Case &c : cases) {
    ItemRecorder out(model.net);
    auto stage = configured<engine::NewSuccessorFilter>(model.net, out);
    // The cost function reaches the stage as a function pointer cast to void *.
    stage->setProperty(pipeline::keys::PRUNING, reinterpret_cast<void *>(&costOfV));
    int minCost = c.minCost;
    stage->setProperty(pipeline::keys::MINCOST, &minCost);
    engine::TransitionItem item(model.state(SuccessorModel::kS, SuccessorModel::kR),
                                model.net.transition({"move"}));
    EXPECT_EQ(stage->put(&item), c.passes) << "minCost " << c.minCost;
    EXPECT_EQ(out.names.size(), c.passes ? 1u : 0u);
  }
}

// ---------------------------------------------------------------------------
// DelayFilter

TEST(DelayFilter, DelaysUnlessUrgentCommittedOrUrgentSyncAndAlwaysAppliesInvariants) {
  SuccessorModel model;
  using M = SuccessorModel;
  // Every state starts as xMin <= x <= 5. Delay would lift the upper bound to infinity, and an
  // invariant x <= 3 caps it again; the cases that keep 5 show that the carried edge's x <= 4
  // guard is not applied here.
  struct Case {
    const char *what;
    int q, r, xMin;
    bool passes;
    int32_t xUpper; // raw bound of x - 0 after the stage
  } cases[] = {
      {"plain locations: delayed", M::kS, M::kR, 0, true, dbm_INFINITY},
      {"invariant after delay", M::kInv, M::kR, 0, true, dbm_weak(3)},
      {"urgent location: not delayed", M::kUrg, M::kR, 0, true, dbm_weak(5)},
      {"urgent location: invariant still applies", M::kUrgInv, M::kR, 0, true, dbm_weak(3)},
      {"committed location: not delayed", M::kCom, M::kR, 0, true, dbm_weak(5)},
      {"enabled urgent synchronisation: not delayed", M::kUsend, M::kUrecv, 0, true, dbm_weak(5)},
      {"urgent sender without a receiver: delayed", M::kUsend, M::kR, 0, true, dbm_INFINITY},
      {"invariant empties the zone: dropped", M::kInv, M::kR, 4, false, 0},
  };
  for (const Case &c : cases) {
    ItemRecorder out(model.net, false);
    auto stage = configured<engine::DelayFilter>(model.net, out);
    model::GlobalState *s = model.state(c.q, c.r, 5, c.xMin);
    engine::TransitionItem item(s, model.net.transition({"x<=4"}));
    size_t freeBefore = model.net.system()->freeStateCount();
    EXPECT_EQ(stage->put(&item), c.passes) << c.what;
    if (c.passes) {
      ASSERT_EQ(out.states.size(), 1u) << c.what;
      EXPECT_EQ(s->zone->at(kX, 0), c.xUpper) << c.what;
      s->release();
    } else {
      EXPECT_TRUE(out.states.empty()) << c.what;
      EXPECT_EQ(model.net.system()->freeStateCount(), freeBefore + 1) << c.what;
    }
  }
}

// ---------------------------------------------------------------------------
// SuccessorToGlobalStateFilter

TEST(SuccessorToGlobalStateFilter, StoreFlagFollowsTheReductionMode) {
  // P moves from a to a (plain), b (plain, loop entry), c (committed) or d
  // (committed, loop entry); O stays at o or at the committed oc.
  Network net({}, {}, {});
  net.addProcess("P", {{"a"}, {"b"}, {"c", true}, {"d", true}},
                 {{"toA", 0, 0}, {"toB", 0, 1}, {"toC", 0, 2}, {"toD", 0, 3}});
  net.addProcess("O", {{"o"}, {"oc", true}}, {});
  net.finish();
  // b and d are loop entries; a and c are not.
  for (int l = 0; l < 4; ++l)
    net.location(0, l)->loopEntry = (l == 1 || l == 3);

  // Under mode 0 every state is flagged. Under mode 1 a state is not flagged when the move lands
  // in the committed c, or when another process sits committed and the target is no loop entry.
  // Under modes 2 and 3 a plain non-entry target is not flagged. In every mode shown, loop entries
  // and the empty edge array are flagged.
  struct Case {
    int mode;
    const char *edge; // nullptr: the empty edge array
    int target, other;
    int32_t flag;
  } cases[] = {
      {0, "toA", 0, 0, 1},
      {0, "toC", 2, 0, 1},
      {0, "toC", 2, 1, 1},
      {1, "toA", 0, 0, 1},
      {1, "toB", 1, 0, 1},
      {1, "toC", 2, 0, 0},
      {1, "toD", 3, 0, 1},
      {1, "toA", 0, 1, 0}, // committed elsewhere: the moved process enters
                           // no loop entry
      {1, "toB", 1, 1, 1},
      {1, nullptr, 2, 1, 1},
      {2, "toA", 0, 0, 0},
      {2, "toB", 1, 0, 1},
      {2, "toC", 2, 0, 0},
      {2, "toD", 3, 0, 1},
      {2, nullptr, 0, 0, 1},
      {3, "toA", 0, 0, 0},
  };
  StateRecorder out;
  auto stage = configured<engine::SuccessorToGlobalStateFilter>(net, out);
  for (const Case &c : cases) {
    engine::setReductionMode(static_cast<engine::ReductionMode>(c.mode));
    model::GlobalState *s = net.initialState();
    // A value the stage never writes, so a flag left untouched would show up as 7.
    s->storeFlag = 7;
    s->setLocation(0, net.location(0, c.target));
    s->setLocation(1, net.location(1, c.other));
    engine::TransitionItem item(s, c.edge ? net.transition({c.edge}) : model::emptyEdgeArray());
    // The stage returns its output's answer, so the expected result is tied to the case.
    out.answer = c.flag == 1;
    EXPECT_EQ(stage->put(&item), out.answer);
    ASSERT_EQ(out.states.back(), s);
    EXPECT_EQ(out.storeFlags.back(), c.flag)
        << "mode " << c.mode << " edge " << (c.edge ? c.edge : "none") << " target " << c.target
        << " other " << c.other;
  }
  // The reduction mode is global; reset it so later tests run without reduction.
  engine::setReductionMode(engine::kNoReduction);
}

// ---------------------------------------------------------------------------
// SUCCESSORWrapperFilter

// A stage of states that passes, drops or splits (passes a clone and then
// the state) what it gets, and records the properties it is sent.
class InnerStage : public engine::StateFilter {
public:
  enum Mode { kPass, kDrop, kSplit };
  explicit InnerStage(Mode mode, std::vector<std::string> *log) : mode(mode), log(log) {}
  void connect(pipeline::Sink<model::GlobalState> *out) override { output = out; }
  void activate() override { log->push_back("activate"); }
  // Only the key is logged, so the expected log shows which properties the wrapper forwards and in
  // what order.
  void setProperty(const char *key, void *) override { log->push_back(key); }
  bool put(model::GlobalState *state) override {
    switch (mode) {
    case kPass:
      return output->put(state);
    case kDrop:
      state->release();
      return false;
    case kSplit: {
      // The clone goes out first and the original second, and the stage reports acceptance when
      // either put was accepted.
      bool first = output->put(state->clone());
      bool second = output->put(state);
      return first || second;
    }
    }
    return false;
  }

private:
  Mode mode;
  std::vector<std::string> *log;
  pipeline::Sink<model::GlobalState> *output = nullptr;
};

TEST(SUCCESSORWrapperFilter, PassesDropsAndSplitsThroughTheInnerStage) {
  Network net({}, {}, {});
  net.addProcess("P", {{"a"}}, {{"e", 0, 0}});
  net.finish();
  struct Case {
    InnerStage::Mode mode;
    bool answer;
    size_t items;
    bool result;
  } cases[] = {
      {InnerStage::kPass, true, 1, true},  {InnerStage::kPass, false, 1, false},
      {InnerStage::kDrop, true, 0, false}, {InnerStage::kSplit, false, 2, false},
      {InnerStage::kSplit, true, 2, true},
  };
  for (const Case &c : cases) {
    std::vector<std::string> log;
    std::unique_ptr<engine::SUCCESSORWrapperFilter> wrapper(
        engine::newSUCCESSORWrapperFilter(new InnerStage(c.mode, &log)));
    ItemRecorder out(net);
    out.answer = c.answer;
    wrapper->connect(&out);
    wrapper->setProperty(pipeline::keys::SYSTEM, net.system());
    wrapper->activate();
    // The wrapper forwards SYSTEM and then activate to the inner stage, in that order.
    EXPECT_EQ(log, (std::vector<std::string>{pipeline::keys::SYSTEM, "activate"}));

    model::GlobalState *s = net.initialState();
    engine::TransitionItem item(s, net.transition({"e"}));
    EXPECT_EQ(wrapper->put(&item), c.result);
    // Each output item carries the original transition "e", once per state the inner stage passes.
    EXPECT_EQ(out.names, std::vector<std::string>(c.items, "e"));
    // Every state, the split's clone included, was given back exactly once.
    EXPECT_EQ(net.system()->freeStateCount(), net.system()->stateBlockCount());
    if (c.items > 0) {
      // The original state s is the last one out; in the split case the clone arrives before it.
      EXPECT_EQ(out.states.back(), s);
    }
  }
}

} // namespace
} // namespace enginetest

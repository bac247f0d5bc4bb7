// Explorations over the sweep-line list: the list of models with progress
// measures, driven by the same reachability stage.
#include "exploration_harness.h"
#include "network_fixture.h"

#include "storage/sweep_line.h"

#include <gtest/gtest.h>

namespace enginetest {
namespace {

constexpr int32_t kPhase = 0, kCount = 1;

/// Integer variable `index` compared with `value`: kind 0 ==, 1 <.
class Compare : public TestExpression {
public:
  Compare(int32_t index, int kind, int32_t value) : index(index), kind(kind), value(value) {}
  int32_t evaluate(model::PublicState &s) override {
    int32_t v = s.getVariables()[index];
    return kind == 0 ? v == value : v < value;
  }

private:
  int32_t index;
  int kind;
  int32_t value;
};

class Both : public TestExpression {
public:
  Both(ExpressionHandle a, ExpressionHandle b) : a(std::move(a)), b(std::move(b)) {}
  int32_t evaluate(model::PublicState &s) override { return a->evaluate(s) && b->evaluate(s); }

private:
  ExpressionHandle a, b;
};

/// Variable `index` becomes `value`, or grows by one when `add`.
class Assign : public TestExpression {
public:
  Assign(int32_t index, int32_t value, bool add = false) : index(index), value(value), add(add) {}
  int32_t evaluate(model::PublicState &s) override {
    int32_t &v = s.getVariables()[index];
    v = add ? v + value : value;
    return v;
  }

private:
  int32_t index, value;
  bool add;
};

class Read : public TestExpression {
public:
  explicit Read(int32_t index) : index(index) {}
  int32_t evaluate(model::PublicState &s) override { return s.getVariables()[index]; }

private:
  int32_t index;
};

ExpressionHandle E(model::Expression *e) { return ExpressionHandle(e); }

model::System *sweepSystem = nullptr;
storage::PassedWaitingList *makeSweepLine() {
  return storage::makeSweepLinePassedWaitingList(0, 0, sweepSystem->getProgressMeasures());
}

/// Runs `property` over the sweep-line list; the discrete texts reported.
std::vector<std::string> sweep(model::System *system, const model::TCTLExpressionHandle &property) {
  sweepSystem = system;
  base::Handle<engine::FilterConfiguration> config(new engine::FilterConfiguration());
  config->alias(engine::kNormalisationFilter, engine::kLULocalNormalisationFilter);
  std::unique_ptr<engine::ReachabilityFilter> filter(engine::newReachabilityFilter(*config));
  ResultSink sink;
  filter->connect(&sink);
  filter->setProperty(pipeline::keys::PWLISTFACTORY, reinterpret_cast<void *>(&makeSweepLine));
  filter->setProperty(pipeline::keys::SYSTEM, system);
  filter->setProperty(pipeline::keys::EXPRESSION, property.get());
  engine::NormalisationInfo info;
  filter->setProperty(pipeline::keys::EXPRESSION_INFO, &info);
  filter->activate();
  model::GlobalState *start = system->makeInitialState();
  start->storeFlag = 1;
  filter->put(start);
  start->release();
  filter->reset();
  return sink.texts;
}

// One location, phase and count; progress "phase == 1 : count". e1 moves to
// phase 1 and counts, e2 goes back to phase 0, whose states have the
// minimal progress vector and so lie behind the layer they came from.
TEST(SweepLineExploration, StatesBehindTheCurrentLayerAreStillExpanded) {
  Network net({}, {"phase", "count"}, {});
  net.addProcess(
      "P", {"L"},
      {EdgeSpec("e1", 0, 0)
           .guardedBy(E(new Both(E(new Compare(kPhase, 0, 0)), E(new Compare(kCount, 1, 3)))))
           .updating(E(new Both(E(new Assign(kPhase, 1)), E(new Assign(kCount, 1, true))))),
       EdgeSpec("e2", 0, 0)
           .guardedBy(E(new Compare(kPhase, 0, 1)))
           .updating(E(new Assign(kPhase, 0)))});
  net.system()->addProgressMeasure(E(new Compare(kPhase, 0, 1)), E(new Read(kCount)));
  net.finish();
  model::TCTLExpressionHandle countIs2(
      new model::TCTLExpressionAdaptor(E(new Compare(kCount, 0, 2))));
  std::vector<std::string> found = sweep(net.system(), countIs2);
  EXPECT_FALSE(found.empty()) << "count == 2 is reachable";
  std::vector<std::string> all = sweep(net.system(), always());
  EXPECT_EQ(std::set<std::string>(all.begin(), all.end()),
            (std::set<std::string>{"L;0,0", "L;1,1", "L;0,1", "L;1,2", "L;0,2", "L;1,3", "L;0,3"}));
}

// A measure that only grows: the sweep-line list reaches what the simple
// list reaches.
TEST(SweepLineExploration, MonotoneMeasureReachesWhatTheSimpleListReaches) {
  Network net({"x"}, {"count"}, {});
  net.addProcess("P", {"A", "B"},
                 {EdgeSpec("ab", 0, 1)
                      .guardedBy(E(new Compare(0, 1, 4)))
                      .clockGuard(clockBound(0, 1, -1, false))
                      .updating(E(new Assign(0, 1, true))),
                  EdgeSpec("ba", 1, 0).updating(E(new ResetClock(1)))});
  net.addProcess("Q", {"E", "F"},
                 {EdgeSpec("ef", 0, 1)
                      .guardedBy(E(new Compare(0, 1, 4)))
                      .updating(E(new Assign(0, 1, true)))});
  net.system()->addProgressMeasure(nullptr, E(new Read(0)));
  net.finish();
  net.edge("ba")->setWrittenClocks({1});
  std::vector<std::string> swept = sweep(net.system(), always());
  Exploration simple(net.system(), ExplorationOptions());
  simple.run(always());
  EXPECT_EQ(std::set<std::string>(swept.begin(), swept.end()), simple.reportedSet());
  EXPECT_GT(swept.size(), 4u);
}

} // namespace
} // namespace enginetest

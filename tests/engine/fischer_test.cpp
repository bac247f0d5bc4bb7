// The successor stages over a compiled model: Fischer's protocol for two
// processes (tests/engine/models/fischer-2.xml, made by
// bench/models/fischer.py). Mutual exclusion rests on the timing: a process
// may enter cs only more than 10 time units after it set id, and every other
// process must have left req within 10 units; the zones of the reached states
// show the guards, the delay and the invariants at work.
#include "compiler/compiler.h"
#include "engine/successor_filters.h"
#include "engine/transition_filters.h"
#include "frontend/errorhandler.h"
#include "frontend/system.h"
#include "model/control_state.h"
#include "model/tables.h"
#include "pipeline/keys.h"
#include "typechecker/entrypoints.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace enginetest {
namespace {

class Collector : public pipeline::Sink<model::GlobalState> {
public:
  bool put(model::GlobalState *state) override {
    states.push_back(state);
    return true;
  }
  std::vector<model::GlobalState *> states;
};

std::string locationsOf(const model::GlobalState &state) {
  std::string text;
  for (int32_t p = 0; p < state.processCount; ++p)
    text += (p ? "," : "") + state.location(p)->name;
  return text;
}

TEST(CompiledFischer, SuccessorStagesKeepMutualExclusion) {
  model::ChannelInfo::clear();
  model::ClockInfo::clear();
  model::integerTable.clear();
  model::metaTable.clear();
  std::string file = __FILE__;
  file = file.substr(0, file.rfind('/')) + "/models/fischer-2.xml";
  ZOLT::TimedAutomataSystem parsed;
  ZOLT::ErrorHandler errors;
  ASSERT_EQ(ZOLT::loadXmlModelFromFile(file.c_str(), &errors, &parsed, true), 0) << file;
  ASSERT_FALSE(errors.hasErrors()) << errors.getErrors().front().message;
  base::Handle<compiler::Compiler> compiler(new compiler::Compiler(&parsed));
  model::SystemHandle system = compiler->compile();
  system->finalise();

  Collector reached;
  engine::NewTransitionFilter transitions;
  engine::NewSuccessorFilter successor;
  engine::DelayFilter delay;
  engine::SuccessorToGlobalStateFilter toState;
  std::vector<pipeline::Connectable *> stages = {&transitions, &successor, &delay, &toState};
  for (pipeline::Connectable *stage : stages)
    stage->setProperty(pipeline::keys::SYSTEM, system.get());
  transitions.connect(&successor);
  successor.connect(&delay);
  delay.connect(&toState);
  toState.connect(&reached);
  for (pipeline::Connectable *stage : stages)
    stage->activate();

  engine::TransitionItem start(system->makeInitialState(), model::emptyEdgeArray());
  ASSERT_TRUE(delay.put(&start));
  ASSERT_EQ(reached.states.size(), 1u);
  EXPECT_TRUE(reached.states[0]->isUnbounded()) << "the initial state may delay";

  // Breadth-first to depth 8 without a store: both processes can reach cs
  // in 6 steps, so every interleaving that could break mutual exclusion is
  // among these.
  std::set<std::string> seen;
  size_t level = 0;
  for (int depth = 0; depth < 8; ++depth) {
    size_t end = reached.states.size();
    for (; level < end; ++level)
      transitions.put(reached.states[level]->clone());
  }
  int32_t x1 = -1;
  for (const model::ClockEntry &clock : model::ClockInfo::entries())
    if (clock.name == "P1.x")
      x1 = clock.index;
  ASSERT_GT(x1, 0);
  for (model::GlobalState *s : reached.states) {
    std::string at = locationsOf(*s);
    seen.insert(at);
    // The invariant bounds the time in req after the delay; the guard into
    // cs leaves only x > 10 there.
    if (at.rfind("req,", 0) == 0) {
      EXPECT_EQ(s->zone->at(x1, 0), dbm_weak(10)) << at;
    }
    if (at.rfind("cs,", 0) == 0) {
      EXPECT_EQ(s->zone->at(0, x1), dbm_strict(-10)) << at;
    }
    s->release();
  }
  EXPECT_EQ(seen.count("cs,cs"), 0u);
  EXPECT_EQ(seen.count("cs,A"), 1u);
  EXPECT_EQ(seen.count("wait,cs"), 1u);
  EXPECT_EQ(seen.count("A,A"), 1u);
  EXPECT_EQ(seen.count("req,req"), 1u);
}

} // namespace
} // namespace enginetest

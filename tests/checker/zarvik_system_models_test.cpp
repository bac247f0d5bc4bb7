// Whole models through the loaded system: each fixture in models/ is read
// from XML, compiled, and its initial state, the guards of its initial
// locations (before and after a delay) and its updates are checked, with
// the byte-code optimiser on and off.

#include "checker/zarvik_system.h"
#include "dbm/dbm.h"
#include "frontend/errorhandler.h"
#include "model/control_state.h"
#include "model/edge.h"
#include "model/global_state.h"
#include "model/process.h"
#include "model/program.h"
#include "model/region.h"
#include "model/tables.h"
#include "typechecker/entrypoints.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace checker {
namespace {

using base::Handle;
using model::GlobalState;

std::string readModel(const std::string &name) {
  std::string path = __FILE__;
  path = path.substr(0, path.rfind('/')) + "/models/" + name;
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

/// A fixture model read through the XML entry point and loaded.
class LoadedModel {
public:
  explicit LoadedModel(const std::string &name) {
    const std::string text = readModel(name);
    EXPECT_EQ(ZOLT::loadXmlModelFromMemory(text.c_str(), &errors, &system, true), 0);
    for (const ZOLT::diagnostic_t &d : errors.getErrors())
      ADD_FAILURE() << name << ": " << d.message << " at line " << d.position.first_line;
    for (const ZOLT::diagnostic_t &d : errors.getWarnings())
      ADD_FAILURE() << name << ": warning " << d.message;
    loaded = Handle<ZarvikSystem>(new ZarvikSystem(&system));
    network = loaded->getSystem();
  }
  ~LoadedModel() {
    network = nullptr;
    loaded = nullptr;
  }

  const model::Process &process(int number) const { return *network->getProcesses()[number]; }
  int32_t value(GlobalState *state, const char *name) const {
    const int32_t index = model::integerTable.find(name);
    EXPECT_GE(index, 0) << name;
    return index < 0 ? 0 : state->getVariables()[index];
  }

  ZOLT::TimedAutomataSystem system;
  ZOLT::ErrorHandler errors;
  Handle<ZarvikSystem> loaded;
  Handle<model::System> network;
};

int32_t clockIndex(const std::string &name) {
  for (const model::ClockEntry &c : model::ClockInfo::entries())
    if (c.name == name)
      return c.index;
  ADD_FAILURE() << "no clock " << name;
  return 0;
}

/// Every clock is 0: each bound of the zone is "<= 0".
void expectAllZero(const GlobalState &state) {
  const model::region &zone = *state.zone;
  EXPECT_EQ(zone.getDim(), uint32_t(model::ClockInfo::size()));
  for (uint32_t i = 0; i < zone.getDim(); ++i)
    for (uint32_t j = 0; j < zone.getDim(); ++j)
      EXPECT_EQ(zone.at(i, j), dbm_LE_ZERO) << i << "," << j;
}

int32_t lowerBound(const GlobalState &state, const std::string &clock) {
  return state.zone->at(0, uint32_t(clockIndex(clock)));
}
int32_t upperBound(const GlobalState &state, const std::string &clock) {
  return state.zone->at(uint32_t(clockIndex(clock)), 0);
}

/// A copy of `state` after time has passed and the invariants were applied.
GlobalState *delayed(const LoadedModel &model, GlobalState *state) {
  GlobalState *later = state->clone();
  later->delay();
  EXPECT_TRUE(model.network->checkInvariants(*later));
  return later;
}

/// Runs a scenario with the optimiser on and then off.
template <class Scenario> void withAndWithoutOptimiser(Scenario scenario) {
  const bool before = model::Program::optimiserEnabled();
  for (bool optimise : {true, false}) {
    SCOPED_TRACE(optimise ? "optimiser on" : "optimiser off");
    model::Program::setOptimiserEnabled(optimise);
    scenario();
  }
  model::Program::setOptimiserEnabled(before);
}

TEST(LoadedModels, HandshakeOverReferenceParameters) {
  withAndWithoutOptimiser([] {
    LoadedModel model("handshake.xml");
    const model::Process &sender = model.process(0);
    const model::Process &receiver = model.process(1);
    EXPECT_EQ(sender.name, "S");
    EXPECT_EQ(receiver.name, "R");
    EXPECT_TRUE(sender.locations[2]->committed); // done
    EXPECT_FALSE(sender.locations[0]->committed);

    GlobalState *state = model.loaded->getInitialState();
    EXPECT_EQ(state->location(0)->name, "idle");
    EXPECT_EQ(state->location(1)->name, "ready");
    EXPECT_EQ(model.value(state, "count"), 0);
    expectAllZero(*state);
    EXPECT_TRUE(model.network->checkInvariants(*state));

    // out and in are bound to the urgent channel go (id 1), back and
    // reply to ack (id 2).
    const model::Edge &send = *sender.edges[0];
    const model::Edge &receive = *receiver.edges[0];
    EXPECT_EQ(send.syncValues, std::set<int>{1});
    EXPECT_EQ(receive.syncValues, std::set<int>{-1});
    EXPECT_EQ(send.syncValue(*state), 1);
    EXPECT_EQ(receive.syncValue(*state), -1);
    EXPECT_EQ(sender.edges[1]->syncValues, std::set<int>{-2});
    EXPECT_EQ(receiver.edges[1]->syncValues, std::set<int>{2});
    EXPECT_TRUE(model.network->hasUrgentSync(*state));

    EXPECT_TRUE(send.testGuard(*state));
    EXPECT_TRUE(receive.testGuard(*state));
    GlobalState *later = delayed(model, state);
    EXPECT_EQ(upperBound(*later, "x"), dbm_bound(3, 1)); // idle's invariant x <= 3
    EXPECT_TRUE(send.testGuard(*later));
    EXPECT_TRUE(send.applyGuard(*later));
    EXPECT_TRUE(receive.applyGuard(*later));

    // The handshake's updates: count = count + 1, x = 0, then y = 0.
    send.applyUpdate(*later);
    receive.applyUpdate(*later);
    EXPECT_EQ(model.value(later, "count"), 1);
    EXPECT_EQ(upperBound(*later, "x"), dbm_LE_ZERO);
    EXPECT_EQ(upperBound(*later, "y"), dbm_LE_ZERO);

    // In got the receiver waits for y >= 1 under y <= 2.
    later->setLocation(1, receiver.locations[1]);
    GlobalState *waited = delayed(model, later);
    EXPECT_EQ(upperBound(*waited, "y"), dbm_bound(2, 1));
    EXPECT_TRUE(receiver.edges[1]->applyGuard(*waited));
    EXPECT_EQ(lowerBound(*waited, "y"), dbm_bound(-1, 1));
    EXPECT_FALSE(receiver.edges[1]->testGuard(*later)); // y is 0 there
    model.loaded->releaseState(waited);
    model.loaded->releaseState(later);
    model.loaded->releaseState(state);
  });
}

TEST(LoadedModels, FunctionsWithNestedCalls) {
  withAndWithoutOptimiser([] {
    LoadedModel model("functions.xml");
    const model::Process &p = model.process(0);
    GlobalState *state = model.loaded->getInitialState();
    EXPECT_EQ(state->location(0)->name, "a");
    EXPECT_EQ(model.value(state, "total"), 0);
    EXPECT_EQ(model.value(state, "flag"), 0);
    expectAllZero(*state);
    EXPECT_TRUE(model.network->checkInvariants(*state));

    // twice(total) < 20 && x > 2: not yet at time 0.
    const model::Edge &edge = *p.edges[0];
    EXPECT_FALSE(edge.testGuard(*state));
    GlobalState *now = state->clone();
    EXPECT_FALSE(edge.applyGuard(*now));
    model.loaded->releaseState(now);

    GlobalState *later = delayed(model, state);
    EXPECT_TRUE(edge.testGuard(*later));
    EXPECT_TRUE(edge.applyGuard(*later));
    EXPECT_EQ(lowerBound(*later, "x"), dbm_bound(-2, 0)); // x > 2

    // total = add(twice(3), 1), flag = big(total + 5).
    edge.applyUpdate(*later);
    EXPECT_EQ(model.value(later, "total"), 7);
    EXPECT_EQ(model.value(later, "flag"), 1);
    // Now twice(7) = 14 < 20 still holds.
    EXPECT_TRUE(edge.testGuard(*later));
    model.loaded->releaseState(later);
    model.loaded->releaseState(state);
  });
}

TEST(LoadedModels, DisjunctionQuantifierSelectAndChannelArray) {
  withAndWithoutOptimiser([] {
    LoadedModel model("guards.xml");
    const model::Process &q = model.process(0);
    const model::Process &w = model.process(1);
    ASSERT_EQ(q.edges.size(), 5u); // two guards, three select values
    ASSERT_EQ(w.edges.size(), 3u);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(q.edges[2 + k]->syncValues, std::set<int>{k + 1});
      EXPECT_EQ(q.edges[2 + k]->index, 2);
      EXPECT_EQ(w.edges[k]->syncValues, std::set<int>{-(k + 1)});
    }

    GlobalState *state = model.loaded->getInitialState();
    EXPECT_EQ(state->location(0)->name, "s");
    EXPECT_EQ(state->location(1)->name, "r");
    EXPECT_EQ(model.value(state, "b"), 0);
    expectAllZero(*state);
    EXPECT_TRUE(model.network->checkInvariants(*state));

    const model::Edge &either = *q.edges[0]; // b || x > 5
    const model::Edge &all = *q.edges[1];    // forall (i : int[0,1]) z[i] >= 2
    for (const model::Edge *edge : {&either, &all}) {
      EXPECT_FALSE(edge->testGuard(*state)) << edge->guardText;
      GlobalState *now = state->clone();
      EXPECT_FALSE(edge->applyGuard(*now)) << edge->guardText;
      model.loaded->releaseState(now);
    }
    GlobalState *later = delayed(model, state);
    GlobalState *forAll = later->clone();
    EXPECT_TRUE(either.testGuard(*later));
    EXPECT_TRUE(either.applyGuard(*later));
    EXPECT_EQ(lowerBound(*later, "x"), dbm_bound(-5, 0)); // the zone holds x > 5
    EXPECT_TRUE(all.testGuard(*forAll));
    EXPECT_TRUE(all.applyGuard(*forAll));
    EXPECT_EQ(lowerBound(*forAll, "z[0]"), dbm_bound(-2, 1));
    EXPECT_EQ(lowerBound(*forAll, "z[1]"), dbm_bound(-2, 1));

    // With b set the disjunction holds at once and leaves the zone alone.
    GlobalState *withB = state->clone();
    withB->getVariables()[model::integerTable.find("b")] = 1;
    EXPECT_TRUE(either.testGuard(*withB));
    EXPECT_TRUE(either.applyGuard(*withB));
    expectAllZero(*withB);

    // The receiver's update takes its select value.
    w.edges[2]->applyUpdate(*withB);
    EXPECT_EQ(model.value(withB, "got"), 2);
    model.loaded->releaseState(withB);
    model.loaded->releaseState(forAll);
    model.loaded->releaseState(later);
    model.loaded->releaseState(state);
  });
}

} // namespace
} // namespace checker

// A small system and its states for the state-set and list tests: two
// processes of two locations each, two integer variables, one meta variable
// (read as the state cost when a test sets the cost function) and the clocks
// t(0), x1, x2.
#ifndef ZARVIK_TESTS_STORAGE_STATE_FIXTURE_H
#define ZARVIK_TESTS_STORAGE_STATE_FIXTURE_H

#include "dbm/dbm.h"
#include "model/global_state.h"
#include "model/model_tables_fixture.h"
#include "model/process.h"
#include "model/system.h"
#include "model/tables.h"
#include "pipeline/keys.h"
#include "storage/state_set.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace storage_test {

using model_test::clearGlobalTables;

/// The meta variable as the cost.
inline int32_t metaCost(const model::GlobalState *s) { return s->metaVariableValues()[0]; }

/// One clock constraint x_i - x_j <= c (weak) or < c.
struct Clock {
  uint32_t i, j;
  int32_t c;
  bool weak = true;
};

class StateFixture : public ::testing::Test {
protected:
  void SetUp() override {
    clearGlobalTables();
    model::ClockInfo::add("t(0)");
    model::ClockInfo::add("x1");
    model::ClockInfo::add("x2");
    model::integerTable.add("a", -1000, 1000, 0);
    model::integerTable.add("b", -1000, 1000, 0);
    model::metaTable.add("#cost", 0, 1000, 0);
    system = model::SystemHandle(new model::System(4));
    for (int p = 0; p < 2; ++p) {
      system->addProcess(base::Handle<model::Process>(new model::Process(2, "P")));
      for (int l = 0; l < 2; ++l)
        locations[p][l] = system->addLocation(p, l, l ? "B" : "A", false, false);
    }
  }

  void TearDown() override {
    for (model::GlobalState *s : made)
      s->release();
    made.clear();
    system = nullptr;
    clearGlobalTables();
  }

  /// A state at locations (l0, l1) with a = v, b = 0, cost meta `cost`, trace
  /// index `trace`, and the zone every clock >= 0 narrowed by `zone`. The
  /// fixture releases it at the end of the test.
  model::GlobalState *make(int l0, int l1, int32_t v, std::initializer_list<Clock> zone,
                           int32_t cost = 0, int32_t trace = -1) {
    model::GlobalState *s = system->allocateState();
    made.push_back(s);
    s->setLocation(0, locations[0][l0]);
    s->setLocation(1, locations[1][l1]);
    s->getVariables()[0] = v;
    s->getVariables()[1] = 0;
    s->getMetaVariables()[0] = cost;
    s->traceIndex = trace;
    s->storeFlag = 1;
    dbm_init(s->zone->bounds(), 3);
    for (const Clock &c : zone)
      EXPECT_TRUE(dbm_constrain_one(s->zone->bounds(), 3, c.i, c.j, dbm_bound(c.c, c.weak)));
    return s;
  }

  /// A fresh block to load into.
  model::GlobalState *blank() {
    model::GlobalState *s = system->allocateState();
    made.push_back(s);
    return s;
  }

  /// Sends SYSTEM (and REDUCE when given) and activates.
  void configure(storage::StateSet &set, const bool *reduce = nullptr) {
    set.setProperty(pipeline::keys::SYSTEM, system.get());
    if (reduce)
      set.setProperty(pipeline::keys::REDUCE, const_cast<bool *>(reduce));
    set.activate();
  }

  model::SystemHandle system;
  std::array<std::array<model::ControlState *, 2>, 2> locations{};
  std::vector<model::GlobalState *> made;
};

} // namespace storage_test

#endif

// Hand-built states for the tests of byte code and property expressions:
// the process-wide tables hold the reference clock, clocks x (1) and y (2)
// and two integer variables a in [0, 3] and b in [-10, 10]; a system
// without processes lends the state blocks. A variable table names them as
// cells.
#ifndef ZARVIK_TESTS_MODEL_PROGRAM_STATES_FIXTURE_H
#define ZARVIK_TESTS_MODEL_PROGRAM_STATES_FIXTURE_H

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "base/handle.h"
#include "dbm/dbm.h"
#include "model/global_state.h"
#include "model/program.h"
#include "model/system.h"
#include "model/tables.h"
#include "model/variables.h"

namespace program_states {

using namespace model;

constexpr int32_t kX = 1; ///< clock x
constexpr int32_t kY = 2; ///< clock y

class StateFixture : public ::testing::Test {
protected:
  void SetUp() override {
    clearTables();
    ClockInfo::add("t(0)");
    ClockInfo::add("x");
    ClockInfo::add("y");
    integerTable.add("a", 0, 3, 0);
    integerTable.add("b", -10, 10, 0);
    system = SystemHandle(new System(0));
    table = VariableTableHandle(new VariableTable);
    cellA = table->addRegular(0)->index;
    cellB = table->addRegular(1)->index;
    cellX = table->addClock(kX)->index;
    cellY = table->addClock(kY)->index;
    cellSeven = table->addConstant(7)->index;
  }

  void TearDown() override {
    system = nullptr;
    table = nullptr;
    clearTables();
  }

  static void clearTables() {
    ChannelInfo::clear();
    ClockInfo::clear();
    integerTable.clear();
    metaTable.clear();
    GlobalState::setCostFunction(nullptr);
  }

  static uint32_t dim() { return static_cast<uint32_t>(ClockInfo::size()); }

  /// A new state: a = b = 0, trace index 0, every clock >= 0 and x in [lo,
  /// hi] (both weak; hi < 0 leaves x without upper bound). The caller
  /// releases it.
  GlobalState *makeState(int32_t lo = 0, int32_t hi = -1) {
    GlobalState *s = system->allocateState();
    s->getVariables()[0] = 0;
    s->getVariables()[1] = 0;
    s->traceIndex = 0;
    s->storeFlag = 0;
    dbm_init(s->zone->bounds(), dim());
    EXPECT_TRUE(dbm_constrain_one(s->zone->bounds(), dim(), 0, kX, dbm_weak(-lo)));
    if (hi >= 0) {
      EXPECT_TRUE(dbm_constrain_one(s->zone->bounds(), dim(), kX, 0, dbm_weak(hi)));
    }
    return s;
  }

  /// A program over the fixture's cells.
  base::Handle<Program> program() { return base::Handle<Program>(new Program(table)); }

  SystemHandle system;
  VariableTableHandle table;
  int32_t cellA = 0, cellB = 0, cellX = 0, cellY = 0, cellSeven = 0;
};

/// One instruction as the tests write code: opcode and up to two operands.
struct Instr {
  Opcode op;
  int32_t a = 0;
  int32_t b = 0;
};

/// The code words of the instructions, laid out as `append` lays them out.
inline std::vector<int32_t> words(std::initializer_list<Instr> code) {
  std::vector<int32_t> out;
  for (const Instr &i : code) {
    out.push_back(static_cast<int32_t>(i.op));
    const int n = Program::operandCount(static_cast<int32_t>(i.op));
    if (n >= 1)
      out.push_back(i.a);
    if (n >= 2)
      out.push_back(i.b);
  }
  return out;
}

/// Turns the optimiser on or off for one scope.
class OptimiserSwitch {
public:
  explicit OptimiserSwitch(bool on) : saved(Program::optimiserEnabled()) {
    Program::setOptimiserEnabled(on);
  }
  ~OptimiserSwitch() { Program::setOptimiserEnabled(saved); }
  OptimiserSwitch(const OptimiserSwitch &) = delete;
  OptimiserSwitch &operator=(const OptimiserSwitch &) = delete;

private:
  bool saved;
};

} // namespace program_states

#endif

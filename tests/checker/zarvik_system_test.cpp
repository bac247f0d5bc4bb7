// The loaded system: the one active compilation, hidden entries of the trace
// options, reactivation, deactivation and the limits of a compilation.

#include "base/exceptions.h"
#include "cdd/cdd.h"
#include "checker/zarvik_system.h"
#include "frontend/errorhandler.h"
#include "model/expression.h"
#include "model/global_state.h"
#include "model/region.h"
#include "model/tables.h"
#include "typechecker/entrypoints.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace checker {
namespace {

using base::Handle;

/// A model in the text format, read and type-checked; expects no errors.
class Parsed {
public:
  // Every diagnostic the loader records becomes a non-fatal failure with its message and first
  // line, so a test with a broken model still runs on and shows what follows.
  explicit Parsed(const std::string &text) {
    ZOLT::loadTextModelFromMemory(text.c_str(), &errors, &system, true);
    for (const ZOLT::diagnostic_t &d : errors.getErrors())
      ADD_FAILURE() << d.message << " at line " << d.position.first_line;
  }
  ZOLT::TimedAutomataSystem system;
  ZOLT::ErrorHandler errors;
};

// Clock-table names in table order; in these tests index 0 is always the reference clock "t(0)",
// followed by the model's clocks and then any hidden clock.
std::vector<std::string> clockNames() {
  std::vector<std::string> names;
  for (const model::ClockEntry &c : model::ClockInfo::entries())
    names.push_back(c.name);
  return names;
}

std::vector<std::string> metaNames() {
  std::vector<std::string> names;
  for (const model::VariableEntry &v : model::metaTable.entries())
    names.push_back(v.name);
  return names;
}

// The state expected after the active system is destroyed, deactivated or fails to compile: no
// active system, every process-wide table empty, no hidden clock and no clock-difference diagrams.
void expectNothingActive() {
  EXPECT_EQ(ZarvikSystem::getActive(), nullptr);
  EXPECT_EQ(model::ClockInfo::size(), 0);
  EXPECT_EQ(model::ClockInfo::hiddenClock(), -1);
  EXPECT_EQ(model::integerTable.size(), 0);
  EXPECT_EQ(model::metaTable.size(), 0);
  EXPECT_EQ(model::ChannelInfo::size(), 0);
  EXPECT_FALSE(cdd_is_initialised());
}

// Two clocks, one bounded integer, one meta integer and one channel; the single edge assigns the
// integer `n` to clock `x`, which is a reset that need not be to zero.
const char *const kModel = "clock x, y;\n"
                           "int[0,3] n;\n"
                           "meta int[0,9] m;\n"
                           "chan c;\n"
                           "process P() { state s; init s; trans s -> s { assign x = n; }; }\n"
                           "system P;\n";

TEST(ZarvikSystem, TablesWithoutTraceOptions) {
  Parsed parsed(kModel);
  {
    // Constructing a system compiles it and makes it the active one at once.
    Handle<ZarvikSystem> loaded(new ZarvikSystem(&parsed.system));
    EXPECT_EQ(ZarvikSystem::getActive(), loaded.get());
    EXPECT_EQ(clockNames(), (std::vector<std::string>{"t(0)", "x", "y"}));
    EXPECT_EQ(metaNames(), std::vector<std::string>{"m"});
    EXPECT_EQ(model::ClockInfo::hiddenClock(), -1);
    EXPECT_EQ(model::ChannelInfo::size(), 1);
    // `x = n` can set `x` to a value other than zero, which is what this flag reports.
    EXPECT_TRUE(loaded->hasNonZeroClockReset());
    // The clock-difference diagrams know every clock.
    EXPECT_TRUE(cdd_is_initialised());
    EXPECT_EQ(cdd_clock_count(), 3);
    // States have a zone over every clock.
    model::GlobalState *state = loaded->getInitialState();
    // The zone dimension equals the clock-table size: the reference clock plus `x` and `y` give 3.
    EXPECT_EQ(state->zone->getDim(), 3u);
    loaded->releaseState(state);
  }
  // Leaving the scope drops the only handle, and destroying the active system clears every table.
  expectNothingActive();
}

// Hidden entries are appended after the model's own: "#tau" after the clocks, then "#depth" and
// "#passed mode" after the meta variables.
TEST(ZarvikSystem, HiddenEntriesOfTheTraceOptions) {
  Parsed parsed(kModel);
  HiddenEntries all;
  all.tau = all.depth = all.passedMode = true;
  Handle<ZarvikSystem> loaded(new ZarvikSystem(&parsed.system, all));
  EXPECT_EQ(clockNames(), (std::vector<std::string>{"t(0)", "x", "y", "#tau"}));
  EXPECT_EQ(model::ClockInfo::hiddenClock(), 3);
  EXPECT_EQ(metaNames(), (std::vector<std::string>{"m", "#depth", "#passed mode"}));
  // Index 2 is "#passed mode", a flag with range 0..1 that starts at 0.
  const model::VariableEntry &passed = model::metaTable.entry(2);
  EXPECT_EQ(passed.min, 0);
  EXPECT_EQ(passed.max, 1);
  EXPECT_EQ(passed.initial, 0);
  EXPECT_EQ(cdd_clock_count(), 4);
  // "#depth" counts the steps: the after-update chain increments it.
  model::GlobalState *state = loaded->getInitialState();
  EXPECT_EQ(state->zone->getDim(), 4u);
  // Meta index 1 is "#depth".
  EXPECT_EQ(state->getMetaVariables()[1], 0);
  // One run of the after-update chain raises "#depth" from 0 to 1.
  loaded->getSystem()->getAfterUpdate()->evaluate(*state);
  EXPECT_EQ(state->getMetaVariables()[1], 1);
  loaded->releaseState(state);
  // A block for the caller to fill has the same shape.
  model::GlobalState *block = loaded->newGlobalState();
  EXPECT_EQ(block->zone->getDim(), 4u);
  EXPECT_EQ(block->metaVariableCount(), 3);
  loaded->releaseState(block);
}

TEST(ZarvikSystem, OnlyOneSystemIsActive) {
  Parsed first(kModel);
  Parsed second("clock a;\nint b;\nprocess Q() { state s; init s; }\nsystem Q;\n");
  Handle<ZarvikSystem> one(new ZarvikSystem(&first.system));
  // Kept so that the test can check by identity whether a later compilation built a new model
  // system.
  const Handle<model::System> compiled = one->getSystem();
  // Compiling the active system again changes nothing.
  one->compile();
  EXPECT_EQ(one->getSystem(), compiled);
  EXPECT_EQ(model::ClockInfo::size(), 3);

  {
    HiddenEntries tau;
    tau.tau = true;
    // The second system replaces the first one's tables: "t(0)", "a" and its own "#tau".
    Handle<ZarvikSystem> two(new ZarvikSystem(&second.system, tau));
    EXPECT_EQ(ZarvikSystem::getActive(), two.get());
    EXPECT_EQ(clockNames(), (std::vector<std::string>{"t(0)", "a", "#tau"}));

    // Asking the inactive one for a state recompiles it.
    model::GlobalState *state = one->getInitialState();
    EXPECT_EQ(ZarvikSystem::getActive(), one.get());
    EXPECT_EQ(clockNames(), (std::vector<std::string>{"t(0)", "x", "y"}));
    EXPECT_EQ(model::ClockInfo::hiddenClock(), -1);
    EXPECT_NE(one->getSystem(), compiled);
    EXPECT_EQ(state->zone->getDim(), 3u);
    one->releaseState(state);
  } // destroying the inactive `two` leaves the active tables alone
  EXPECT_EQ(ZarvikSystem::getActive(), one.get());
  EXPECT_EQ(clockNames(), (std::vector<std::string>{"t(0)", "x", "y"}));
  // Only `n` is an integer-table entry; the meta variable `m` goes to the meta table.
  EXPECT_EQ(model::integerTable.size(), 1);
  EXPECT_TRUE(cdd_is_initialised());

  ZarvikSystem::deactivate(nullptr); // nothing
  EXPECT_EQ(ZarvikSystem::getActive(), one.get());
  // Deactivating the active system clears everything, just as destroying it does.
  ZarvikSystem::deactivate(one.get());
  expectNothingActive();
}

// A model with an array of `count` clocks and a process with no edges.
std::string clocks(int count) {
  return "clock c[" + std::to_string(count) + "];\nprocess P() { state s; init s; }\nsystem P;\n";
}

TEST(ZarvikSystem, ClockLimitAtItsEdge) {
  // At most 255 clock-table entries: the reference clock, the model's
  // clocks and "#tau" with fastest traces.
  const struct {
    int clocks;
    bool fastest;
    bool fits;
  } cases[] = {{254, false, true}, {255, false, false}, {253, true, true}, {254, true, false}};
  for (const auto &c : cases) {
    Parsed parsed(clocks(c.clocks));
    HiddenEntries hidden;
    hidden.tau = c.fastest;
    const std::string context = std::to_string(c.clocks) + (c.fastest ? " with #tau" : "");
    if (c.fits) {
      Handle<ZarvikSystem> loaded(new ZarvikSystem(&parsed.system, hidden));
      // Every case that fits fills the table exactly to the limit.
      EXPECT_EQ(model::ClockInfo::size(), 255) << context;
      model::GlobalState *state = loaded->getInitialState();
      EXPECT_EQ(state->zone->getDim(), 255u) << context;
      loaded->releaseState(state);
    } else {
      try {
        // The constructor throws, so no handle is ever made.
        Handle<ZarvikSystem> loaded(new ZarvikSystem(&parsed.system, hidden));
        ADD_FAILURE() << context << ": no error";
      } catch (const RuntimeError &error) {
        EXPECT_STREQ(error.what(), "Cannot handle systems with more than 255 clocks") << context;
      }
      expectNothingActive();
    }
  }
}

TEST(ZarvikSystem, AFailedCompilationLeavesNothingActive) {
  Parsed good(kModel);
  Handle<ZarvikSystem> active(new ZarvikSystem(&good.system));
  // The parameter range gives 32768 instances of two locations each, 65536 in all, one more than
  // the limit named in the error.
  Parsed tooLarge("process P[i : int[0,32767]]() { state a, b; init a; }\nsystem P;\n");
  try {
    Handle<ZarvikSystem> loaded(new ZarvikSystem(&tooLarge.system));
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError &error) {
    EXPECT_STREQ(error.what(), "Cannot handle systems with more than 65535 locations");
  }
  // The failed compilation also deactivated the system that was active before it.
  expectNothingActive();
  // The next model compiles on empty tables.
  model::GlobalState *state = active->getInitialState();
  EXPECT_EQ(ZarvikSystem::getActive(), active.get());
  EXPECT_EQ(clockNames(), (std::vector<std::string>{"t(0)", "x", "y"}));
  active->releaseState(state);
}

TEST(ZarvikSystem, DeactivationClearsTheCostFunction) {
  Parsed parsed(kModel);
  HiddenEntries depth;
  depth.depth = true;
  Handle<ZarvikSystem> loaded(new ZarvikSystem(&parsed.system, depth));
  // The cost function is process-wide state that stays set until cleared.
  model::GlobalState::setCostFunction([](const model::GlobalState *) { return 7; });
  // Dropping the only handle destroys the active system; that clears the cost function as well as
  // the tables.
  loaded = nullptr;
  EXPECT_EQ(model::GlobalState::getCostFunction(), nullptr);
  expectNothingActive();
}

} // namespace
} // namespace checker

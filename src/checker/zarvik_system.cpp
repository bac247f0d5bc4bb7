/*
 * Compiles one parsed model into the process-wide clock, integer, meta-variable and channel tables
 * and the clock-difference-diagram package, so at most one system is active at a time. Every
 * accessor calls `compile` first, which recompiles this system when another was compiled
 * meanwhile, after deactivating that one.
 */
#include "checker/zarvik_system.h"

#include "base/exceptions.h"
#include "cdd/cdd.h"
#include "model/tables.h"

namespace checker {

ZarvikSystem *ZarvikSystem::active = nullptr;

ZarvikSystem::ZarvikSystem(ZOLT::TimedAutomataSystem *parsedSystem, HiddenEntries hidden)
    : parsedSystem(parsedSystem), hidden(hidden) {
  assert(parsedSystem != nullptr);
  compile();
}

ZarvikSystem::~ZarvikSystem() {
  deactivate(this);
  system = nullptr;
  compiler = nullptr;
}

void ZarvikSystem::compile() {
  if (active == this)
    return;
  deactivate(active);
  active = this;
  // `active` is set before compiling so that `deactivate(this)` in the handler matches and clears
  // the partly filled tables.
  try {
    compileAnew();
  } catch (...) {
    // No dangling active system and empty tables for the next model.
    deactivate(this);
    system = nullptr;
    compiler = nullptr;
    throw;
  }
}

void ZarvikSystem::compileAnew() {
  // A new compiler each time: the tables it filled before were cleared when this system was
  // deactivated.
  compiler = base::Handle<compiler::Compiler>(new compiler::Compiler(parsedSystem));
  system = compiler->compile();

  // A zone's dimension is 8 bits: the reference clock, the model's clocks
  // and the hidden clock must fit.
  if (model::ClockInfo::size() + (hidden.tau ? 1 : 0) > kMaxZoneDimension)
    throw RuntimeError("Cannot handle systems with more than %d clocks", kMaxZoneDimension);
  // Added after the model's clocks, which the size check above already counted it with.
  if (hidden.tau)
    model::ClockInfo::setHiddenClock(model::ClockInfo::add("#tau"));
  if (hidden.depth)
    system->addDepthMeta();
  if (hidden.passedMode)
    model::metaTable.add("#passed mode", 0, 1, 0);
  nonZeroClockReset = compiler->hasNonZeroClockReset();
  system->finalise();

  // The answers are not examined: a package that could not be set up
  // reports it itself.
  cdd_init(64, 10000, 10000);
  cdd_set_gc_report(nullptr);
  cdd_set_rehash_report(nullptr);
  // After "#tau" is added, so the package covers the hidden clock too.
  cdd_add_clocks(model::ClockInfo::size());
}

void ZarvikSystem::deactivate(ZarvikSystem *system) {
  // An inactive system must not clear the tables that the active one holds.
  if (system == nullptr || system != active)
    return;
  cdd_done();
  model::ClockInfo::setHiddenClock(-1);
  model::ChannelInfo::clear();
  model::ClockInfo::clear();
  model::integerTable.clear();
  model::metaTable.clear();
  model::GlobalState::setCostFunction(nullptr);
  active = nullptr;
}

base::Handle<model::System> ZarvikSystem::getSystem() {
  compile();
  return system;
}

base::Handle<compiler::Compiler> ZarvikSystem::getCompiler() {
  compile();
  return compiler;
}

model::GlobalState *ZarvikSystem::getInitialState() {
  compile();
  return system->makeInitialState();
}

model::GlobalState *ZarvikSystem::newGlobalState() {
  compile();
  return system->allocateState();
}

// No `compile` here: the state goes back to the compiled system it came from.
void ZarvikSystem::releaseState(model::GlobalState *state) {
  assert(state != nullptr);
  state->release();
}

bool ZarvikSystem::hasNonZeroClockReset() {
  compile();
  return nonZeroClockReset;
}

} // namespace checker

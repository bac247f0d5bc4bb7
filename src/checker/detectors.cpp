#include "checker/detectors.h"

#include "base/exceptions.h"
#include "checker/liveness_support.h"
#include "checker/restricted_delay_filter.h"
#include "dbm/dbm.h"
#include "engine/successor_filters.h"
#include "engine/transition_filters.h"
#include "model/control_state.h"
#include "model/edge.h"
#include "model/network.h"
#include "model/region.h"
#include "pipeline/keys.h"
#include "pipeline/stages.h"

#include <cassert>
#include <new>

namespace checker {

// -- UnboundednessDetector ----------------------------------------------------

void UnboundednessDetector::setProperty(const char *key, void *value) {
  if (key == pipeline::keys::SYSTEM)
    system = static_cast<model::System *>(value);
}

bool UnboundednessDetector::put(engine::TransitionItem *item) {
  assert(output);
  model::GlobalState &state = *item->first;
  model::System &sys = system ? *system : *state.system;
  // The zone test first: it is cheap, the urgency tests evaluate guards.
  if (state.isUnbounded() && canDelay(sys, state)) {
    ResultItem result(state.traceIndex, state.traceIndex);
    output->put(&result);
  }
  return true;
}

// -- DeadlockDetector ---------------------------------------------------------

namespace {

struct Collect {
  DeadlockDetector *detector;
  bool operator()(engine::TransitionItem *item) const { return detector->collectTransition(item); }
};

struct KeepsEveryValuation {
  DeadlockDetector *detector;
  bool operator()(engine::TransitionItem *item) const {
    return detector->keepsEveryValuation(item);
  }
};

} // namespace

DeadlockDetector::DeadlockDetector() : helper(new DeadlockHelper()) {
  transitions = new engine::EnumeratingTransitionFilter();
  collection.add(transitions);
  auto *collect =
      new pipeline::FunctionToSinkAdapter<Collect, engine::TransitionItem>(Collect{this});
  collection.add(collect);
  transitions->connect(collect);
  successors = new engine::NewSuccessorFilter();
  collection.add(successors);
  auto *keeps = new pipeline::FunctionToSinkAdapter<KeepsEveryValuation, engine::TransitionItem>(
      KeepsEveryValuation{this});
  collection.add(keeps);
  successors->connect(keeps);
}

DeadlockDetector::~DeadlockDetector() {
  assert(!busy);
  // Between computations the region is FALSE, so no diagram node is held
  // when the package may already be gone.
  region = cdd_false();
}

void DeadlockDetector::setProperty(const char *key, void *value) {
  collection.setProperty(key, value);
  helper->setProperty(key, value);
  if (key == pipeline::keys::SYSTEM)
    system = static_cast<model::System *>(value);
  else if (key == pipeline::keys::EXPRESSION) {
    negation = value ? static_cast<model::TCTLExpression *>(value)->negate() : nullptr;
    negationDisjuncts.clear();
    if (negation)
      negation->collectDisjuncts(negationDisjuncts);
  }
}

void DeadlockDetector::activate() {
  collection.activate();
  helper->activate();
}

bool DeadlockDetector::put(engine::TransitionItem *item) {
  assert(output);
  model::GlobalState *state = item->first;
  if (isDeadlocked(state)) {
    ResultItem result(state->traceIndex, state->traceIndex);
    output->put(&result);
  }
  return true;
}

bool DeadlockDetector::collectTransition(engine::TransitionItem *item) {
  const model::ConstEdgeArray edges = item->second;
  if (edges.isEmpty())
    return firesEverywhere;
  for (model::Edge *edge : edges) {
    const model::TCTLExpression *invariant = edge->target->invariant.get();
    if (!edge->guard->isClockFree() || (invariant && !invariant->isClockFree()))
      return false;
  }
  // Clock-free guards and target invariants do not settle it: the updates
  // may break an invariant (a false one, one over the variables they set, a
  // clock set past another process's bound) or leave a variable's range, and
  // then the combination fires from no valuation at all. Its successor says.
  engine::TransitionItem successor(item->first->clone(), edges);
  if (!successors->put(&successor))
    return false;
  firesEverywhere = true;
  return true;
}

bool DeadlockDetector::keepsEveryValuation(engine::TransitionItem *item) {
  model::GlobalState *successor = item->first;
  struct Release {
    model::GlobalState *state;
    ~Release() { state->release(); }
  } release{successor};
  model::region &zone = *successor->zone;
  const size_t words = model::region::size(zone.getDim());
  if (scratch.size() < words)
    scratch.resize(words);
  model::region &before = *model::region::place(zone.getDim(), false, scratch.data());
  before.copy(zone);
  return system->checkInvariants(*successor) && zone == before;
}

void DeadlockDetector::subtract(const model::region &zone) {
  if (zone.isEmpty())
    return;
  cdd part = zone.toCDD();
  if (cdd_is_null(part)) {
    overflow = true;
    return;
  }
  region = cdd_apply(region, cdd_not(part), cddop_and);
  if (cdd_is_null(region))
    overflow = true;
}

bool DeadlockDetector::isDeadlocked(model::GlobalState *state) {
  assert(state && system && negation);
  assert(!busy && "the deadlock detector is not re-entrant");
  firesEverywhere = false;
  // The combinations are enumerated on the state's future: the search hands
  // in states delayed only inside the property, and a guard that the zone
  // does not meet yet may be met after waiting.
  OwnedStateList delayed;
  model::GlobalState *waited = state->clone();
  delayed.add(waited);
  if (canDelay(*system, *state)) {
    waited->delay();
    system->checkInvariants(*waited);
  }
  // A combination without clocks whose successor exists fires from every
  // valuation.
  if (transitions->put(waited))
    return false;

  // Whatever happens, the detector leaves with a FALSE region.
  struct Finish {
    DeadlockDetector &detector;
    ~Finish() {
      detector.busy = false;
      detector.region = cdd_false();
      detector.overflow = false;
    }
  } finish{*this};
  busy = true;
  overflow = false;

  // The deadlocked valuations of the state's future, cut to its own zone.
  const cdd deadlocked = helper->deadlockedRegion(waited);
  const cdd zone = state->zone->toCDD();
  if (cdd_is_null(zone))
    throw RuntimeError("Deadlock region too complex");
  region = cdd_apply_reduce(zone, deadlocked, cddop_and);
  if (cdd_is_null(region))
    throw RuntimeError("Deadlock region too complex");
  if (region == cdd_false())
    return false;

  // The parts of the delayed state where the property fails: every
  // valuation that reaches one by waiting leaves the property, so it ends
  // no path inside it. The negation is taken disjunct by disjunct so that
  // the deadlock atom cuts exactly; overlapping parts subtract alike.
  for (const model::Disjunct &disjunct : negationDisjuncts) {
    OwnedStateList parts;
    parts.add(waited->clone());
    restrictToConjuncts(parts.states, disjunct, ClockFreeConjuncts::kTest);
    while (!parts.states.empty()) {
      model::GlobalState *part = parts.states.front();
      if (!part->zone->isEmpty()) {
        dbm_past(part->zone->bounds(), part->zone->getDim(), 1);
        subtract(*part->zone);
        if (overflow)
          throw RuntimeError("Deadlock region too complex");
      }
      parts.states.pop_front();
      part->release();
      if (region == cdd_false())
        return false; // the remaining parts are released by their owner
    }
  }
  region = cdd_reduce(region);
  if (cdd_is_null(region))
    throw RuntimeError("Deadlock region too complex");
  return region != cdd_false();
}

} // namespace checker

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

struct Remove {
  DeadlockDetector *detector;
  bool operator()(engine::TransitionItem *item) const { return detector->removePredecessor(item); }
};

} // namespace

DeadlockDetector::DeadlockDetector() {
  successors = new engine::NewSuccessorFilter();
  collection.add(successors);
  auto *remove = new pipeline::FunctionToSinkAdapter<Remove, engine::TransitionItem>(Remove{this});
  collection.add(remove);
  successors->connect(remove);
  transitions = new engine::EnumeratingTransitionFilter();
  collection.add(transitions);
  auto *collect =
      new pipeline::FunctionToSinkAdapter<Collect, engine::TransitionItem>(Collect{this});
  collection.add(collect);
  transitions->connect(collect);
}

DeadlockDetector::~DeadlockDetector() {
  assert(current == nullptr);
  // Between computations the region is FALSE, so no diagram node is held
  // when the package may already be gone.
  region = cdd_false();
}

void DeadlockDetector::setProperty(const char *key, void *value) {
  collection.setProperty(key, value);
  if (key == pipeline::keys::SYSTEM)
    system = static_cast<model::System *>(value);
  else if (key == pipeline::keys::EXPRESSION) {
    negation = value ? static_cast<model::TCTLExpression *>(value)->negate() : nullptr;
    negationDisjuncts.clear();
    if (negation)
      negation->collectDisjuncts(negationDisjuncts);
  }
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
    return clockFree;
  // Once a clock-free combination is known the answer is settled.
  if (clockFree)
    return true;
  for (model::Edge *edge : edges) {
    const model::TCTLExpression *invariant = edge->target->invariant.get();
    if (!edge->guard->isClockFree() || (invariant && !invariant->isClockFree())) {
      clockTransitions.push_back(model::internEdgeArray(edges));
      return false;
    }
  }
  clockFree = true;
  return true;
}

bool DeadlockDetector::removePredecessor(engine::TransitionItem *item) {
  model::GlobalState *successor = item->first;
  if (!failure && !overflow && region != cdd_false()) {
    try {
      if (system->checkInvariants(*successor)) {
        system->predecessorZone(*current, item->second, successor->zone);
        if (!successor->zone->isEmpty()) {
          if (!noPast)
            dbm_past(successor->zone->bounds(), successor->zone->getDim(), 1);
          subtract(*successor->zone);
        }
      }
    } catch (const CannotEvaluateExpression &error) {
      // The combination cannot fire from this state, as when the successor
      // stage drops it: it saves no valuation from being deadlocked.
      model::reportEvaluationFailure("State discarded: ", error);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  successor->release();
  return true;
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
  assert(current == nullptr && "the deadlock detector is not re-entrant");
  clockTransitions.clear();
  clockFree = false;
  const bool stuck = !canDelay(*system, *state);
  // The combinations are enumerated on the state's future: the search hands
  // in states delayed only inside the property, and a guard that the zone
  // does not meet yet may be met after waiting.
  OwnedStateList delayed;
  model::GlobalState *waited = state->clone();
  delayed.states.push_back(waited);
  if (!stuck) {
    waited->delay();
    system->checkInvariants(*waited);
  }
  if (transitions->put(waited))
    return false;
  if (!cdd_is_initialised())
    throw std::bad_alloc();

  // Whatever happens, the detector leaves with no current state and a FALSE
  // region.
  struct Finish {
    DeadlockDetector &detector;
    ~Finish() {
      detector.current = nullptr;
      detector.region = cdd_false();
      detector.failure = nullptr;
      detector.overflow = false;
    }
  } finish{*this};

  current = state;
  failure = nullptr;
  overflow = false;
  noPast = stuck;

  region = state->zone->toCDD();
  if (cdd_is_null(region))
    throw RuntimeError("Deadlock region too complex");

  for (model::ConstEdgeArray edges : clockTransitions) {
    if (region == cdd_false() || failure || overflow)
      break;
    engine::TransitionItem item(waited->clone(), edges);
    successors->put(&item);
  }
  if (failure)
    std::rethrow_exception(failure);
  if (overflow)
    throw RuntimeError("Deadlock region too complex");
  region = cdd_reduce(region);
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
    parts.states.push_back(waited->clone());
    restrictToConjuncts(parts.states, disjunct, true);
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

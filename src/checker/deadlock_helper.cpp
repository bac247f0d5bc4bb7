#include "checker/deadlock_helper.h"

#include "base/exceptions.h"
#include "dbm/dbm.h"
#include "engine/successor_filters.h"
#include "engine/transition_filters.h"
#include "model/network.h"
#include "model/region.h"
#include "pipeline/keys.h"
#include "pipeline/stages.h"

#include <cassert>
#include <new>

namespace checker {

namespace {

/// The sink function: a member call bound to its helper.
struct Subtract {
  DeadlockHelper *helper;
  bool operator()(engine::TransitionItem *item) const { return helper->subtractPredecessor(item); }
};

using SubtractSink = pipeline::FunctionToSinkAdapter<Subtract, engine::TransitionItem>;

} // namespace

DeadlockHelper::DeadlockHelper() {
  auto *transitions = new engine::NewTransitionFilter();
  collection.add(transitions);
  auto *successors = new engine::NewSuccessorFilter();
  collection.add(successors);
  auto *sink = new SubtractSink(Subtract{this});
  collection.add(sink);
  transitions->connect(successors);
  successors->connect(sink);
  head = transitions;
}

DeadlockHelper::~DeadlockHelper() {
  assert(current == nullptr);
  collection.reset();
  region = cdd_false();
  system = nullptr;
  // The collection, a member, deletes the stages after this body.
}

void DeadlockHelper::setProperty(const char *key, void *value) {
  collection.setProperty(key, value);
  if (key == pipeline::keys::SYSTEM)
    system = static_cast<model::System *>(value);
}

void DeadlockHelper::activate() { collection.activate(); }

cdd DeadlockHelper::deadlockedRegion(model::GlobalState *state) {
  assert(state && system && state->system == system.get());
  assert(current == nullptr && "a deadlock computation is already running on this helper");
  if (!cdd_is_initialised())
    throw std::bad_alloc();
  assert(cdd_clock_count() >= static_cast<int>(state->zone->getDim()));

  // Whatever happens, the helper leaves the computation with no current
  // state and a FALSE region.
  struct Finish {
    DeadlockHelper &helper;
    ~Finish() {
      helper.current = nullptr;
      helper.region = cdd_false();
      helper.failure = nullptr;
      helper.overflow = false;
    }
  } finish{*this};

  current = state;
  failure = nullptr;
  overflow = false;
  // The urgency tests look at the state itself: when time cannot pass in
  // it, only the valuations that enable a transition at once escape.
  noPast = system->hasUrgentLocation(*state) || system->countCommitted(*state) != 0 ||
           system->hasUrgentSync(*state);
  region = state->zone->toCDD();
  if (cdd_is_null(region))
    throw RuntimeError("Deadlock region too complex");
  // An empty zone has nothing to lose; no transition needs looking at.
  if (region == cdd_false())
    return cdd();

  head->put(state->clone());

  if (failure)
    std::rethrow_exception(failure);
  if (overflow)
    throw RuntimeError("Deadlock region too complex");
  cdd result(cdd_reduce(region));
  if (cdd_is_null(result))
    throw RuntimeError("Deadlock region too complex");
  return result;
}

bool DeadlockHelper::subtractPredecessor(engine::TransitionItem *item) {
  assert(current != nullptr);
  model::GlobalState *successor = item->first;
  // After a failure the remaining combinations are only given back.
  if (!failure && !overflow && region != cdd_false()) {
    try {
      if (system->checkInvariants(*successor)) {
        system->predecessorZone(*current, item->second, successor->zone);
        subtract(*successor->zone);
      }
    } catch (const CannotEvaluateExpression &error) {
      // The combination cannot fire from this state: it keeps no valuation
      // from being deadlocked, as when the successor stage drops it.
      model::reportEvaluationFailure("State discarded: ", error);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  successor->release();
  return true;
}

void DeadlockHelper::subtract(model::region &zone) {
  const uint32_t dim = zone.getDim();
  // An empty predecessor subtracts nothing; its marks may sit on any
  // diagonal entry, so (0, 0) alone does not tell.
  if (dbm_is_empty(zone.bounds(), dim))
    return;
  if (!noPast)
    dbm_past(zone.bounds(), dim, 1);
  cdd predecessor = zone.toCDD();
  if (cdd_is_null(predecessor)) {
    overflow = true;
    return;
  }
  // Reduced at every step: infeasible paths of the unreduced conjunction
  // multiply with each subtraction (with 10 clocks and 16 transitions a
  // state took milliseconds, reduced it takes microseconds).
  region = cdd_apply_reduce(region, cdd_not(predecessor), cddop_and);
  if (cdd_is_null(region))
    overflow = true;
}

} // namespace checker

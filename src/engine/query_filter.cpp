/*
 * Splits the query into disjuncts when the expression arrives and tests each incoming state
 * against every disjunct, forwarding that same state once for each disjunct that holds.
 * ReachabilityFork offers a state to the list first and passes it on to its second sink only when
 * the list accepted it.
 */
#include "engine/query_filter.h"

#include "base/exceptions.h"
#include "model/network.h"
#include "pipeline/keys.h"

#include <cassert>
#include <cstring>

namespace engine {

void QueryFilter::setProperty(const char *key, void *value) {
  if (key != pipeline::keys::EXPRESSION)
    return;
  disjuncts.clear();
  if (value)
    static_cast<model::TCTLExpression *>(value)->collectDisjuncts(disjuncts);
}

bool QueryFilter::holds(const model::Disjunct &disjunct, model::GlobalState &state) {
  for (const model::TCTLExpressionHandle &conjunct : disjunct) {
    try {
      if (!conjunct->evaluate(state))
        return false;
    } catch (const CannotEvaluateExpression &error) {
      model::reportEvaluationFailure("Cannot evaluate property: ", error);
      return false;
    }
  }
  return true;
}

bool QueryFilter::put(model::GlobalState *state) {
  assert(output);
  model::OwnedState owned(state); // released however the tests end
  const size_t n = disjuncts.size();
  // Only the disjuncts before the last need the zone saved and written back; the last is tested on
  // the zone as it stands, since the state is released after it.
  if (n > 1) {
    model::region &zone = *state->zone;
    const size_t words = model::region::size(zone.getDim()) - 1;
    if (savedZone.size() < words)
      savedZone.resize(words);
    for (size_t d = 0; d + 1 < n; ++d) {
      std::memcpy(savedZone.data(), zone.bounds(), words * sizeof(int32_t));
      if (holds(disjuncts[d], *state))
        output->put(state);
      // Writing the saved bounds back undoes the narrowing, so the next disjunct sees the zone as
      // it arrived.
      std::memcpy(zone.bounds(), savedZone.data(), words * sizeof(int32_t));
    }
  }
  if (n > 0 && holds(disjuncts[n - 1], *state))
    output->put(state);
  return true;
}

bool ReachabilityFork::put(model::GlobalState *state) {
  assert(condition && then);
  bool accepted;
  try {
    accepted = condition->put(state);
  } catch (...) { // storing ran out of memory: the state is still ours
    state->release();
    throw;
  }
  if (!accepted) {
    state->release();
    return false;
  }
  then->put(state);
  return true;
}

} // namespace engine

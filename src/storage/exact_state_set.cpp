#include "storage/exact_state_set.h"

#include "model/control_state.h"
#include "model/global_state.h"
#include "model/tables.h"

#include <cassert>

namespace storage {

ExactStateSet::ExactStateSet(size_t keyBytes)
    : AbstractStateSet(keyBytes), integerCount(model::integerTable.size()),
      metaCount(model::metaTable.size()), dim(static_cast<uint32_t>(model::ClockInfo::size())) {}

void ExactStateSet::takeSystem(model::System *s) {
  system = s;
  processCount = s ? s->processCount() : 0;
  locationIds.resize(static_cast<size_t>(processCount));
}

uint32_t ExactStateSet::prepare(model::GlobalState *state) {
  // The counts come from the state: its block was laid out from the global
  // tables and the system, which do not change while states exist.
  assert(state->processCount == processCount);
  integerCount = state->variableCount();
  metaCount = state->metaVariableCount();
  dim = state->zone->getDim();
  for (int32_t p = 0; p < processCount; ++p)
    locationIds[size_t(p)] = state->location(p)->id;
  locationHash = hashInts(locationIds.data(), locationIds.size(), 0);
  cost = state->cost();
  looked = false;
  return hashInts(state->variableValues(), size_t(integerCount), locationHash);
}

} // namespace storage

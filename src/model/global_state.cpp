/*
 * Implements zone restriction, clock resets, copying, cloning and comparison of states. Zone work
 * goes to the DBM library on the bounds inside the state's own block. Copies and comparisons go
 * through the location pointers and the counted vectors laid out behind the object. The clone
 * methods first obtain a block and then copy into it, and relation refines the zone relation with
 * the process-wide cost function.
 */
#include "model/global_state.h"

#include "base/exceptions.h"
#include "model/system.h"

namespace model {

CostFunction GlobalState::costFunction = nullptr;

bool GlobalState::constrain(const ClockConstraint *constraints, int32_t n) {
  assert(n >= 0);
  // b points at the bounds inside the block, which the DBM routines change in place.
  int32_t *b = zone->bounds();
  const uint32_t dim = zone->getDim();
  if (n == 1)
    return dbm_constrain_one(b, dim, constraints[0].i, constraints[0].j, constraints[0].raw) != 0;
  return dbm_constrain_n(b, dim, constraints, static_cast<uint32_t>(n)) != 0;
}

void GlobalState::resetClock(int32_t clock, int32_t value) {
  assert(clock > 0 && static_cast<uint32_t>(clock) < zone->getDim() && value >= 0);
  dbm_assign_clock(zone->bounds(), zone->getDim(), static_cast<uint32_t>(clock), value);
}

namespace {
/// Copies a counted vector: the destination's count of values.
void copyVector(int32_t *to, const int32_t *from) {
  assert(to[0] == from[0]);
  const int32_t n = to[0];
  // Values start at index 1, because index 0 holds the count that was checked equal above.
  for (int32_t i = 1; i <= n; ++i)
    to[i] = from[i];
}

bool equalVectors(const int32_t *a, const int32_t *b) {
  // The loop takes its count from a alone.
  const int32_t n = a[0];
  for (int32_t i = 1; i <= n; ++i)
    if (a[i] != b[i])
      return false;
  return true;
}

/// Copies the discrete part and the bookkeeping words, not the zone.
void copyDiscrete(GlobalState &to, const GlobalState &from) {
  assert(to.processCount == from.processCount);
  ControlState **dst = to.locations();
  ControlState *const *src = from.locations();
  for (int32_t p = 0; p < from.processCount; ++p)
    dst[p] = src[p];
}
} // namespace

GlobalState *GlobalState::copyFrom(const GlobalState &other) {
  assert(system == other.system);
  copyDiscrete(*this, other);
  zone->copy(*other.zone);
  copyVector(variables, other.variables);
  copyVector(metaVariables, other.metaVariables);
  traceIndex = other.traceIndex;
  storeFlag = other.storeFlag;
  return this;
}

GlobalState *GlobalState::clone() const { return system->allocateState()->copyFrom(*this); }

GlobalState *GlobalState::cloneDiscrete() const {
  GlobalState *result = system->allocateState();
  copyDiscrete(*result, *this);
  copyVector(result->variables, variables);
  copyVector(result->metaVariables, metaVariables);
  result->traceIndex = traceIndex;
  result->storeFlag = storeFlag;
  return result;
}

GlobalState *GlobalState::cloneInto(void *block) const {
  return system->constructState(block)->copyFrom(*this);
}

bool GlobalState::equalDiscrete(const GlobalState &other) const {
  assert(processCount == other.processCount);
  ControlState *const *a = locations();
  ControlState *const *b = other.locations();
  for (int32_t p = 0; p < processCount; ++p)
    if (a[p] != b[p])
      return false;
  return equalVectors(variables, other.variables);
}

bool GlobalState::equals(const GlobalState &other) const {
  return equalDiscrete(other) && *zone == *other.zone;
}

int GlobalState::relation(const GlobalState &other) const {
  if (!equalDiscrete(other))
    return 0;
  const int r = zone->relation(*other.zone);
  if (!costFunction)
    return r;
  // Costs are computed only after discrete equality and the zone relation are known.
  const int32_t mine = costFunction(this);
  const int32_t theirs = costFunction(&other);
  switch (r) {
  case 0:
    return 0;
  case 1:
    // When the zone says this covers (1) but mine is 5 and theirs is 3, the result is 0, because
    // the dearer state does not cover.
    return theirs >= mine ? 1 : 0;
  case 2:
    return mine >= theirs ? 2 : 0;
  case 3:
    // For equal zones the cheaper state covers the dearer: mine 2 and theirs 7 give 1, and equal
    // costs keep 3.
    if (mine > theirs)
      return 2;
    if (theirs > mine)
      return 1;
    return 3;
  default:
    throw Bug("Strange result from region::relation");
  }
}

void GlobalState::delay() { dbm_delay(zone->bounds(), zone->getDim()); }

bool GlobalState::isUnbounded() const {
  return dbm_is_unbounded(zone->bounds(), zone->getDim()) != 0;
}

} // namespace model

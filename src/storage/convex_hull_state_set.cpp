/*
 * Keeps one stored state per discrete part, meaning its locations and integer variables. Each key
 * holds a full copy of that state. A new state whose zone lies inside the stored zone is covered.
 * Otherwise the stored zone is widened to take it in, up to the convex hull when neither zone
 * holds the other. The system must arrive through setProperty before any insertion, because it
 * fixes the process count and the key size.
 */
#include "storage/convex_hull_state_set.h"

#include "base/hash.h"
#include "dbm/dbm.h"
#include "model/control_state.h"
#include "model/global_state.h"
#include "pipeline/keys.h"

#include <cassert>

namespace storage {

ConvexHullStateSet::ConvexHullStateSet() : AbstractStateSet(sizeof(StateKey)) {}

ConvexHullStateSet::~ConvexHullStateSet() { freeAll(); }

void ConvexHullStateSet::takeSystem(model::System *s) {
  // Keys are sized for the system's states: another system is taken only
  // while the set is empty (the same one may be sent again).
  if (s == system.get() || size() != 0)
    return;
  system = s;
  processCount = s ? s->processCount() : 0;
  locationIds.resize(static_cast<size_t>(processCount));
  // Each slab block is the key header followed by the state block that makeKey clones into it.
  slab.reset(sizeof(StateKey) + (s ? s->stateSize() : 0));
}

void ConvexHullStateSet::setProperty(const char *key, void *value) {
  if (key == pipeline::keys::SYSTEM)
    takeSystem(static_cast<model::System *>(value));
}

StateSet *ConvexHullStateSet::clone() const {
  auto *copy = new ConvexHullStateSet();
  copy->takeSystem(system.get());
  return copy;
}

uint32_t ConvexHullStateSet::prepare(model::GlobalState *state) {
  assert(state->processCount == processCount);
  for (int32_t p = 0; p < processCount; ++p)
    locationIds[size_t(p)] = state->location(p)->id;
  // The zone takes no part in the hash, so states with the same locations and variables share one
  // chain, where compare merges their zones.
  const uint32_t h = base::hashWords(reinterpret_cast<const uint32_t *>(locationIds.data()),
                                     locationIds.size(), 0);
  return base::hashWords(reinterpret_cast<const uint32_t *>(state->variableValues()),
                         size_t(state->variableCount()), h);
}

StateKey *ConvexHullStateSet::makeKey(model::GlobalState *state) {
  auto *key = static_cast<StateKey *>(slab.allocate());
  state->cloneInto(key + 1);
  return key;
}

KeyMatch ConvexHullStateSet::compare(StateKey *key, model::GlobalState *state) {
  model::GlobalState *stored = stateOf(key);
  if (!stored->equalDiscrete(*state))
    return KeyMatch::kGoOn;
  switch (state->zone->relation(*stored->zone)) {
  case DBM_SUBSET:
  case DBM_EQUAL:
    return KeyMatch::kCovers;
  case DBM_SUPERSET:
    // The new zone holds the stored one, so the stored zone is simply replaced by it.
    stored->zone->copy(*state->zone);
    return KeyMatch::kMerged;
  default:
    dbm_convex_union(stored->zone->bounds(), state->zone->bounds(), stored->zone->getDim());
    // The inserted state's zone is overwritten with the hull as well, so both hold the same zone
    // after the merge.
    state->zone->copy(*stored->zone);
    return KeyMatch::kMerged;
  }
}

bool ConvexHullStateSet::covers(StateKey *key, model::GlobalState *state) {
  model::GlobalState *stored = stateOf(key);
  if (!stored->equalDiscrete(*state))
    return false;
  switch (state->zone->relation(*stored->zone)) {
  case DBM_SUBSET:
  case DBM_EQUAL:
    return true;
  case DBM_SUPERSET:
    return false;
  default:
    // The liveness search relies on the query being widened to the hull.
    dbm_convex_union(state->zone->bounds(), stored->zone->bounds(), state->zone->getDim());
    // The stored zone stays as it was; only the query's zone grows.
    return false;
  }
}

void ConvexHullStateSet::loadKey(const StateKey *key, model::GlobalState *state) {
  state->copyFrom(*stateOf(key));
}

} // namespace storage

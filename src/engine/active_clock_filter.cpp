/*
 * Works out, for each location, the clocks that may still be tested, and frees the other clocks in
 * every state before passing it on. setProperty must supply the system and the property's
 * NormalisationInfo before activate. activate seeds each location's set with the property's
 * clocks, the clocks of its own record and those of its outgoing edges' guards. It then carries
 * the sets backwards over edges until nothing changes, leaving out clocks an edge resets. put
 * joins the sets of the state's current locations with clock 0 and the hidden clock, and frees
 * every other clock of the zone.
 */
#include "engine/active_clock_filter.h"

#include "dbm/dbm.h"
#include "model/control_state.h"
#include "model/edge.h"
#include "model/process.h"
#include "model/tables.h"
#include "pipeline/keys.h"

#include <algorithm>
#include <cassert>

namespace engine {

void addClocksOf(const NormalisationInfo &record, ClockSet &set) {
  // Only the first min(dimension, kClockSlots) constants are scanned, and one equal to kUnsetBound
  // marks an untested clock. Difference clocks at or beyond kClockSlots are skipped, so add never
  // writes past the words.
  int32_t n = std::min<int32_t>(record.dimension(), kClockSlots);
  for (int32_t k = 0; k < n; ++k)
    if (record.maxBound(static_cast<size_t>(k)) != kUnsetBound)
      set.add(k);
  for (const DifferenceConstraint &d : record.differences) {
    if (d.i < static_cast<uint32_t>(kClockSlots))
      set.add(static_cast<int32_t>(d.i));
    if (d.j < static_cast<uint32_t>(kClockSlots))
      set.add(static_cast<int32_t>(d.j));
  }
}

void ActiveClockReductionFilter::setProperty(const char *key, void *value) {
  // The keys are compared by pointer, so a caller must pass the pipeline::keys constants
  // themselves and not equal strings.
  if (key == pipeline::keys::SYSTEM) {
    system = static_cast<model::System *>(value);
  } else if (key == pipeline::keys::EXPRESSION_INFO) {
    info = *static_cast<const NormalisationInfo *>(value);
    hasInfo = true;
  }
}

void ActiveClockReductionFilter::activate() {
  assert(system && hasInfo && output);
  dimension = std::max<int32_t>(1, model::ClockInfo::size());
  assert(dimension <= kClockSlots);
  // One set per global location id, rebuilt from scratch on each call.
  activeClocks.assign(static_cast<size_t>(system->locationCount()), ClockSet());
  ClockSet property;
  addClocksOf(info, property);
  for (const base::Handle<model::Process> &process : system->getProcesses()) {
    for (model::ControlState *location : process->locations) {
      ClockSet &set = activeClocks[static_cast<size_t>(location->id)];
      set.addAll(property);
      NormalisationInfo own;
      location->accept(own);
      addClocksOf(own, set);
      for (const base::Handle<model::Edge> &edge :
           process->outgoing[static_cast<size_t>(location->index)]) {
        NormalisationInfo guard;
        edge->accept(guard);
        addClocksOf(guard, set);
      }
    }
  }
  // Backwards along the edges of each process until nothing changes; a clock
  // reset on an edge is not carried back over it.
  for (const base::Handle<model::Process> &process : system->getProcesses()) {
    bool changed = true;
    while (changed) {
      changed = false;
      for (const base::Handle<model::Edge> &edge : process->getEdges()) {
        // carried is a copy, so removing reset clocks leaves the target's set unchanged. For
        // example, if l2 tests x and y and the edge l1 to l2 resets x, l1 gains y but not x.
        ClockSet carried = activeClocks[static_cast<size_t>(edge->target->id)];
        for (int clock : edge->resetClocks)
          if (clock >= 0 && clock < kClockSlots)
            carried.words[clock >> 6] &= ~(uint64_t(1) << (clock & 63));
        // The sets only grow within a fixed number of bits, so the loop over a process's edges
        // ends once a full pass adds nothing.
        changed |= activeClocks[static_cast<size_t>(edge->source->id)].addAll(carried);
      }
    }
  }
}

bool ActiveClockReductionFilter::put(model::GlobalState *state) {
  ClockSet keep;
  keep.add(0);
  int32_t hidden = model::ClockInfo::hiddenClock();
  if (hidden >= 0 && hidden < kClockSlots)
    keep.add(hidden);
  model::ControlState *const *locations = state->locations();
  for (int32_t p = 0; p < state->processCount; ++p)
    keep.addAll(activeClocks[static_cast<size_t>(locations[p]->id)]);
  model::region &zone = *state->zone;
  uint32_t dim = zone.getDim();
  for (uint32_t k = 1; k < dim; ++k)
    if (!keep.contains(static_cast<int32_t>(k)))
      dbm_free_clock(zone.bounds(), dim, k);
  return output->put(state);
}

pipeline::Connectable *newActiveClockReductionFilter() { return new ActiveClockReductionFilter(); }

} // namespace engine

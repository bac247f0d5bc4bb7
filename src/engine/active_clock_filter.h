// Active-clock reduction: frees, in every state, the clocks that none of the
// state's current locations can still test before resetting them, so that
// states whose zones differ only in such clocks become equal and are stored
// once.
#ifndef ZARVIK_ENGINE_ACTIVE_CLOCK_FILTER_H
#define ZARVIK_ENGINE_ACTIVE_CLOCK_FILTER_H

#include "base/handle.h"
#include "dbm/dbm.h"
#include "engine/normalisation_info.h"
#include "engine/transition_item.h"
#include "model/system.h"

#include <cstdint>
#include <vector>

namespace engine {

/// Entries of the clock-indexed arrays of the extrapolation stages and bits
/// of a ClockSet: the largest zone dimension (DBM_MAX_DIM, the reference
/// clock included) rounded up to whole 64-bit words, so every clock of a
/// zone has a slot.
constexpr int32_t kClockSlots = static_cast<int32_t>((DBM_MAX_DIM + 63) / 64 * 64);

/// A clock set as a bit vector of kClockSlots bits.
struct ClockSet {
  static constexpr int kWords = kClockSlots / 64;
  uint64_t words[kWords] = {};
  void add(int32_t clock) { words[clock >> 6] |= uint64_t(1) << (clock & 63); }
  bool contains(int32_t clock) const { return (words[clock >> 6] >> (clock & 63)) & 1; }
  /// Adds the clocks of `other`; true when something was new.
  bool addAll(const ClockSet &other) {
    bool changed = false;
    for (int w = 0; w < kWords; ++w) {
      uint64_t merged = words[w] | other.words[w];
      changed |= merged != words[w];
      words[w] = merged;
    }
    return changed;
  }
};

/// The clocks of a record: every clock with a constant (the reference clock
/// included) and both clocks of every difference constraint.
void addClocksOf(const NormalisationInfo &record, ClockSet &set);

/// A clock is active in a location when the property, the location's
/// invariant or the guard of one of its outgoing edges tests it, or when a
/// location reachable from there along edges that do not reset it tests it.
/// Created, configured and owned by NormalisationFilter.
class ActiveClockReductionFilter
    : public pipeline::AbstractFilter<model::GlobalState, model::GlobalState> {
public:
  /// "old-kolmerat:SYSTEM": keeps a counted reference; "old-kolmerat:
  /// EXPRESSION_INFO" (NormalisationInfo*): copies the record. Other keys
  /// are ignored.
  void setProperty(const char *key, void *value) override;
  /// Computes the active clocks of every location (again on every call).
  /// Expects (asserted): SYSTEM, EXPRESSION_INFO and the output set.
  void activate() override;
  /// Frees every clock but the reference clock and the hidden clock that no
  /// current location of the state keeps active; the output's answer.
  /// Allocates nothing. Expects: activated for the state's system.
  bool put(model::GlobalState *state) override;

  /// The active clocks of the location with global id `id`; for tests.
  const ClockSet &activeIn(int32_t id) const { return activeClocks[static_cast<size_t>(id)]; }

private:
  base::Handle<model::System> system;
  int32_t dimension = 1;
  std::vector<ClockSet> activeClocks; // by global location id
  NormalisationInfo info;
  bool hasInfo = false;
};

pipeline::Connectable *newActiveClockReductionFilter();

} // namespace engine

#endif

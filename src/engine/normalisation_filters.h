// The extrapolation stages: every state the exploration produces passes one
// of them before it is stored. Each widens the state's zone beyond the
// constants its clocks are compared with, so that only finitely many zones
// arise and the exploration ends.
//
//   "difference-normalisation-filter" NormalisationFilter: active-clock
//       reduction, a split on every clock-difference constraint, then one
//       maximal constant per clock with the difference constraints
//       re-imposed;
//   "local-normalisation-filter" LocalNormalisationFilter: one maximal
//       constant per clock, taken per location;
//   "lu-local-normalisation-filter" LULocalNormalisationFilter: separate
//       lower and upper constants per clock, taken per location.
//
// Each is configured with "old-kolmerat:SYSTEM" and "old-kolmerat:
// EXPRESSION_INFO" (the property's bounds), connected, then activated: the
// analysis of the model happens there, once. Per state they use fixed
// kClockSlots-entry arrays on the stack and touch only the current locations'
// entries.
#ifndef ZARVIK_ENGINE_NORMALISATION_FILTERS_H
#define ZARVIK_ENGINE_NORMALISATION_FILTERS_H

#include "base/handle.h"
#include "engine/active_clock_filter.h"
#include "engine/normalisation_info.h"
#include "engine/transition_item.h"
#include "model/system.h"
#include "pipeline/collection.h"

#include <cstdint>
#include <set>
#include <vector>

namespace engine {

/// A closed zone meets the constraint x[i] - x[j] against raw bound b when
/// zone[i][j] <= b or zone[j][i] > 1 - b (raw bounds compared as signed).
bool zoneMeets(const model::region &zone, uint32_t i, uint32_t j, int32_t bound);

/// The compound extrapolation: active-clock reduction -> split stages ->
/// basic extrapolation -> output. The inner stages are built by `activate`
/// and owned by the compound's collection. The extrapolation stages only
/// narrow the zone and forward, allocating nothing, except the split stage,
/// an owning sink (pipeline/connectable.h) that releases its states when
/// the clone cannot be made.
class NormalisationFilter
    : public pipeline::CompoundFilter<model::GlobalState, model::GlobalState> {
public:
  /// SYSTEM and EXPRESSION_INFO are kept (a reference, a copy of the record);
  /// then every key goes to the inner stages.
  void setProperty(const char *key, void *value) override;
  /// Builds the chain from the property's bounds and those of every
  /// invariant and guard of the system: one split stage over every
  /// difference constraint, met in the reverse of the set's order; then
  /// activates the inner stages. A second call only activates them again.
  /// Expects (asserted): SYSTEM, EXPRESSION_INFO and the output set.
  void activate() override;
  /// Hands the state to the first inner stage; its answer.
  bool put(model::GlobalState *state) override;

private:
  NormalisationInfo info;
  bool hasInfo = false;
  base::Handle<model::System> system;
  StateFilter *head = nullptr;
};

/// The difference constraints of one clock pair: x[i] - x[j] against each
/// raw bound, in increasing order.
struct DifferenceFamily {
  uint32_t i;
  uint32_t j;
  std::vector<int32_t> bounds;
};

/// The constraints of the set grouped by clock pair, pairs in the set's
/// order.
std::vector<DifferenceFamily> groupDifferences(const std::set<DifferenceConstraint> &constraints);

/// Splits a zone on every difference constraint of the set: a zone that
/// straddles some (meets both the constraint and its complement) is cut
/// into one piece per interval of x[i] - x[j] between them, and each piece
/// goes on to the next pair; a zone on one side goes on unchanged. The pairs
/// are met in the reverse of the set's order, and a pair's pieces leave in
/// increasing order of x[i] - x[j], each passing through the later pairs
/// before the next one is cut. Answers whether the output accepted any
/// piece. Expects non-empty zones.
///
/// A pair's straddled constraints are found by binary search, and the
/// pieces wait on an explicit stack (a member, so nested calls work and a
/// split allocates nothing once it has grown): any number of constraints
/// costs neither machine stack nor a pass over all of them per state. When
/// an exception passes, the pieces not yet passed on are given back, the
/// incoming state among them.
class SplitFilter : public pipeline::AbstractFilter<model::GlobalState, model::GlobalState> {
public:
  /// Expects: every bound in the range of a zone.
  explicit SplitFilter(const std::set<DifferenceConstraint> &constraints);
  bool put(model::GlobalState *state) override;

private:
  struct Piece {
    model::GlobalState *state;
    size_t family; ///< the pair it meets next
    size_t cell;   ///< the next interval to cut off it, for that pair
  };
  std::vector<DifferenceFamily> families; // in the order met
  std::vector<Piece> pending;
};

/// One maximal constant per clock (max of lower and upper), then every
/// difference constraint re-imposed on the side the zone lay on before: of
/// each pair, the tightest bound the zone meets and the tightest complement
/// of one it does not (the others follow from those two).
class BasicNormFilter : public pipeline::AbstractFilter<model::GlobalState, model::GlobalState> {
public:
  /// `info` holds the complete bounds of property and model.
  explicit BasicNormFilter(const NormalisationInfo &info);
  bool put(model::GlobalState *state) override;

private:
  std::vector<DifferenceFamily> families;
  std::vector<int32_t> maxBounds;
  /// The sides remembered for the state being extrapolated (scratch).
  std::vector<DifferenceConstraint> remembered;
};

/// One maximal constant per clock and location: the largest constant that
/// the property, the location's invariant, its outgoing guards or a location
/// reachable without resetting the clock compares it with.
class LocalNormalisationFilter
    : public pipeline::AbstractFilter<model::GlobalState, model::GlobalState> {
public:
  void setProperty(const char *key, void *value) override;
  /// Builds the per-location table (again on every call).
  /// Expects (asserted): SYSTEM, EXPRESSION_INFO and the output set.
  void activate() override;
  bool put(model::GlobalState *state) override;

  /// The constants of location `index` of process `process`; for tests.
  const std::vector<int32_t> &constantsOf(int32_t process, int32_t index) const {
    return localMax[static_cast<size_t>(process)][static_cast<size_t>(index)];
  }

private:
  base::Handle<model::System> system;
  std::vector<std::vector<std::vector<int32_t>>> localMax;
  NormalisationInfo info;
  bool hasInfo = false;
  int32_t dimension = 1;
};

/// A clock's lower-bound and upper-bound constants in one location.
struct LUEntry {
  int32_t clock;
  int32_t lower;
  int32_t upper;
};

/// Separate lower and upper constants per clock and location, propagated
/// like the local constants.
class LULocalNormalisationFilter
    : public pipeline::AbstractFilter<model::GlobalState, model::GlobalState> {
public:
  void setProperty(const char *key, void *value) override;
  /// Builds the per-location table (again on every call).
  /// Expects (asserted): SYSTEM, EXPRESSION_INFO and the output set.
  void activate() override;
  bool put(model::GlobalState *state) override;

  /// The entries of the location with global id `id`; for tests.
  const std::vector<LUEntry> &entriesOf(int32_t id) const {
    return luTable[static_cast<size_t>(id)];
  }

private:
  base::Handle<model::System> system;
  std::vector<std::vector<LUEntry>> luTable; // by global location id
  NormalisationInfo info;
  bool hasInfo = false;
  int32_t dimension = 1;
  int32_t processCount = 0;
};

/// The factories of the registry ("normalisation-filter" and
/// "difference-normalisation-filter"; "local-normalisation-filter";
/// "lu-local-normalisation-filter").
pipeline::Connectable *newNormalisationFilter();
pipeline::Connectable *newLocalNormalisationFilter();
pipeline::Connectable *newLULocalNormalisationFilter();

} // namespace engine

#endif

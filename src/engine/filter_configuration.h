// The registry of named exploration stages.
//
// The compound stages (reachability, liveness search, trace replay) never
// construct the replaceable stages themselves: they ask a registry for a
// fresh instance by name. The model checker owns one registry, adds the
// stages that depend on its options and re-points "normalisation-filter"
// before each fresh exploration.
#ifndef ZARVIK_ENGINE_FILTER_CONFIGURATION_H
#define ZARVIK_ENGINE_FILTER_CONFIGURATION_H

#include "base/object.h"
#include "engine/transition_item.h"
#include "pipeline/connectable.h"

#include <functional>
#include <map>
#include <string>

namespace engine {

/// The stage names. Each lookup of a name expects one kind of stage.
constexpr const char *kNormalisationFilter = "normalisation-filter";                      // State
constexpr const char *kDifferenceNormalisationFilter = "difference-normalisation-filter"; // State
constexpr const char *kLocalNormalisationFilter = "local-normalisation-filter";           // State
constexpr const char *kLULocalNormalisationFilter = "lu-local-normalisation-filter";      // State
constexpr const char *kDelayFilter = "delay-filter";                                      // Pair
constexpr const char *kNewSuccessorFilter = "new-successor-filter";                       // Pair
constexpr const char *kNewTransitionFilter = "new-transition-filter"; // Transition
constexpr const char *kTraceStoreFilter = "tracestore-filter";        // Pair
constexpr const char *kProgressFilter = "progress-filter";            // Pair
constexpr const char *kSortingFilter = "sorting-filter";              // Sorting

/// Makes a new, unwired, unconfigured stage; the caller owns it.
using StageFactory = pipeline::Connectable *(*)();

/// Map from stage name (compared as text) to factory. A name may map to a
/// null factory, which `create` answers with null.
class FilterConfiguration : public base::Object {
public:
  /// Registers the eight defaults, in this order: "normalisation-filter" and
  /// "difference-normalisation-filter" (both the NormalisationFilter),
  /// "local-normalisation-filter", "lu-local-normalisation-filter",
  /// "delay-filter", "new-successor-filter", "new-transition-filter" and
  /// "tracestore-filter".
  FilterConfiguration();

  /// A new stage from the factory of `name`; null when the name is absent or
  /// its factory is null. The map does not change. Every call makes a new
  /// object: two calls give two independent stages.
  pipeline::Connectable *create(const char *name) const;

  /// Inserts `name` or overwrites its factory (null allowed).
  void set(const char *name, StageFactory factory);

  /// `name` takes the factory of `other`. Both names are entered when absent,
  /// `other` with a null factory: aliasing to an unknown name leaves both
  /// names answering `create` with null.
  void alias(const char *name, const char *other);

  /// Whether `name` is entered (with any factory, null included).
  bool contains(const char *name) const { return factories.count(name) != 0; }

private:
  // Names are copied: a caller may pass a temporary text.
  std::map<std::string, StageFactory, std::less<>> factories;
};

/// The typed lookup behind the find functions: creates the stage `name`,
/// converts it to `Stage` with a run-time type test and stores the result in
/// `out` (null when the registry gives none or the stage is of another kind;
/// such a stage is deleted). Returns `out`. The caller owns the stage.
template <class Stage>
Stage *findStage(const FilterConfiguration &config, const char *name, Stage *&out) {
  pipeline::Connectable *made = config.create(name);
  out = dynamic_cast<Stage *>(made);
  if (made && !out)
    delete made;
  return out;
}

/// A stage of states to states (the extrapolations).
StateFilter *findFilter(const FilterConfiguration &config, const char *name, StateFilter *&out);
/// A stage of states to transition items (the transition enumeration).
TransitionFilter *findTransitionFilter(const FilterConfiguration &config, const char *name,
                                       TransitionFilter *&out);
/// A stage of transition items to transition items.
PairFilter *findPairFilter(const FilterConfiguration &config, const char *name, PairFilter *&out);

} // namespace engine

#endif

/*
 * Fills the stage registry with its default factories and turns a name into a fresh stage.
 * `create` looks the name up and calls its factory, while `set` and `alias` rewrite entries. The
 * typed find functions pass what `create` makes through `findStage`, which keeps the stage only
 * when it is of the requested kind.
 */
#include "engine/filter_configuration.h"

#include "engine/normalisation_filters.h"
#include "engine/successor_filters.h"
#include "engine/trace_store_filter.h"
#include "engine/transition_filters.h"

namespace engine {

// Both normalisation names get the same factory as separate entries, so a later `set` on one
// leaves the other as it was. The progress and sorting names are not entered here, so `create`
// answers null for them until they are set.
FilterConfiguration::FilterConfiguration() {
  set(kNormalisationFilter, newNormalisationFilter);
  set(kDifferenceNormalisationFilter, newNormalisationFilter);
  set(kLocalNormalisationFilter, newLocalNormalisationFilter);
  set(kLULocalNormalisationFilter, newLULocalNormalisationFilter);
  set(kDelayFilter, newDelayFilter);
  set(kNewSuccessorFilter, newNewSuccessorFilter);
  set(kNewTransitionFilter, newNewTransitionFilter);
  set(kTraceStoreFilter, newTraceStoreFilter);
}

pipeline::Connectable *FilterConfiguration::create(const char *name) const {
  // `find` takes the C string without building a std::string, because the map's comparator is the
  // transparent std::less<>.
  auto found = factories.find(name);
  if (found == factories.end() || !found->second)
    return nullptr;
  return found->second();
}

void FilterConfiguration::set(const char *name, StageFactory factory) { factories[name] = factory; }

void FilterConfiguration::alias(const char *name, const char *other) {
  // Both entries exist afterwards, as with insert-if-absent lookups of both.
  StageFactory target = factories[other];
  factories[name] = target;
}

StateFilter *findFilter(const FilterConfiguration &config, const char *name, StateFilter *&out) {
  return findStage(config, name, out);
}

TransitionFilter *findTransitionFilter(const FilterConfiguration &config, const char *name,
                                       TransitionFilter *&out) {
  return findStage(config, name, out);
}

PairFilter *findPairFilter(const FilterConfiguration &config, const char *name, PairFilter *&out) {
  return findStage(config, name, out);
}

} // namespace engine

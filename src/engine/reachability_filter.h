// One forward exploration of the symbolic state space.
//
// ReachabilityFilter owns the whole chain: the stages it gets by name from a
// FilterConfiguration, the stages it builds itself and the passed/waiting
// list made by the factory it is given. Wired by `activate`:
//
//   list -> head (observable head when sorting) -> transitions
//        -> progress (unless silent) -> successor -> sorting
//        -> trace recording (with a trace store) -> delay -> conversion
//        -> extrapolation -> fork: list, then query -> output
//
// How the model checker drives it:
//   1. r = newReachabilityFilter(registry) after aliasing
//      "normalisation-filter" (a new filter for every fresh exploration);
//   2. r->connect(resultSink);
//   3. setProperty for SYSTEM (System*), PWLISTFACTORY (the factory function
//      itself as void*, see PassedWaitingListFactory), TRACESTORE
//      (TraceStore* or null), SILENT (bool*), EXPRESSION (TCTLExpression*),
//      EXPRESSION_INFO (NormalisationInfo*) and the cost keys, in any order;
//   4. r->activate();
//   5. r->put(initialState) explores (the caller keeps its state), or
//      r->put(nullptr) reuses the stored states for a new EXPRESSION;
//   6. r->reset().
// The result sink stops the run by sending "old-kolmerat:STOP" (value: a
// bool* pointing at true) to this filter; the expansion in progress runs to
// its end.
//
// After an exception has left `put` (out of memory, a Bug) the list is
// incomplete: the state being expanded is no longer waiting and its
// remaining successors were never produced. Such a filter must be deleted,
// never reused.
#ifndef ZARVIK_ENGINE_REACHABILITY_FILTER_H
#define ZARVIK_ENGINE_REACHABILITY_FILTER_H

#include "base/handle.h"
#include "engine/expansion_filter.h"
#include "engine/filter_configuration.h"
#include "engine/query_filter.h"
#include "engine/sorting_filter.h"
#include "engine/successor_filters.h"
#include "model/system.h"
#include "pipeline/collection.h"
#include "pipeline/stages.h"
#include "storage/passed_waiting_list.h"

namespace engine {

class ReachabilityFilter : public pipeline::CompoundFilter<model::GlobalState, model::GlobalState> {
public:
  /// Creates the stages in this order (absent names are skipped):
  /// "normalisation-filter", an ExpansionFilter2, "delay-filter", a
  /// QueryFilter, "new-successor-filter", "new-transition-filter",
  /// "progress-filter", "tracestore-filter", a ReachabilityFork, a
  /// SuccessorToGlobalStateFilter, "sorting-filter" and the observable head.
  /// Broadcasts reach them newest first (the list, made later, first of all).
  explicit ReachabilityFilter(const FilterConfiguration &config);
  ~ReachabilityFilter() override;

  /// STOP: the running exploration ends after the current expansion.
  /// SILENT (bool*): the progress stage is left out when true.
  /// SYSTEM: keeps a counted reference; states are allocated from it.
  /// PWLISTFACTORY: while there is no list, makes it, adds it to the
  /// collection and broadcasts "old-kolmerat:PWLIST" with it.
  /// TRACESTORE: trace recording is wired in when the value is not null.
  /// Every key is then passed to every member.
  void setProperty(const char *key, void *value) override;
  /// Wires the chain (again on every call), then activates every member.
  /// Throws Bug when the registry gave no "new-transition-filter" or
  /// "delay-filter". Expects: output connected.
  void activate() override;
  /// One exploration (see the file comment); always true. Throws Bug when
  /// there is no list or no system, or when reuse meets a list that cannot
  /// enumerate its stored states.
  bool put(model::GlobalState *state) override;

  storage::PassedWaitingList *getList() const { return passedWaitingList; }

private:
  storage::PassedWaitingList *passedWaitingList = nullptr;
  base::Handle<model::System> system;
  bool silent = true;
  pipeline::Sink<model::GlobalState> *head = nullptr;
  bool stopRequested = false;
  PairFilter *successorStage = nullptr;
  PairFilter *progressStage = nullptr;
  PairFilter *traceStoreStage = nullptr;
  PairFilter *delayStage = nullptr;
  SuccessorToGlobalStateFilter *toStateStage = nullptr;
  ExpansionFilter2 *expansion = nullptr;
  TransitionFilter *transitionStage = nullptr;
  StateFilter *extrapolationStage = nullptr;
  QueryFilter *query = nullptr;
  pipeline::ObservableFilter<model::GlobalState> *observableHead = nullptr;
  bool traceStoreEnabled = false;
  SortingFilter *sortingStage = nullptr;
  ReachabilityFork *fork = nullptr;
};

/// The model checker's way to make one.
ReachabilityFilter *newReachabilityFilter(const FilterConfiguration &config);

} // namespace engine

#endif

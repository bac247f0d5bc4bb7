// Re-creating the states that the state-space reduction forgot, for a reuse
// of a finished exploration.
//
// Under reduction mode 1 or 2 an exploration forgets the states whose store
// flag is 0 once they are expanded. When a later query reuses the stored
// states, the forgotten ones between them must be tested too. For every
// stored state the reachability loop hands it, ExpansionFilter2 re-expands
// the transitions whose successors were forgotten (exactly those to which
// the reduction gives store flag 0), follows chains of such successors
// through a passed/waiting list of its own, and passes every state it meets
// to the query, the stored state last.
//
// There is no extrapolation in this chain: on reuse the clock bounds are
// those of the stored run, so verdicts agree, but re-created zones are not
// widened and must not be compared with those of a fresh run.
#ifndef ZARVIK_ENGINE_EXPANSION_FILTER_H
#define ZARVIK_ENGINE_EXPANSION_FILTER_H

#include "base/handle.h"
#include "engine/successor_filters.h"
#include "engine/trace_store_filter.h"
#include "engine/transition_filters.h"
#include "model/system.h"
#include "pipeline/collection.h"
#include "pipeline/stages.h"
#include "storage/passed_waiting_list.h"

#include <memory>

namespace engine {

/// The value of "old-kolmerat:PWLISTFACTORY" is such a function itself,
/// converted to void* (like the cost keys), not a pointer to one.
using PassedWaitingListFactory = storage::PassedWaitingList *(*)();

/// Converts the value of "old-kolmerat:PWLISTFACTORY" back to the function.
inline PassedWaitingListFactory listFactoryOf(void *value) {
  return reinterpret_cast<PassedWaitingListFactory>(value);
}

class ExpansionFilter2 : public pipeline::CompoundFilter<model::GlobalState, model::GlobalState> {
public:
  /// Creates its own stages (not through the registry).
  ExpansionFilter2();
  ~ExpansionFilter2() override;

  /// Passes the key to every member; then keeps "old-kolmerat:SYSTEM",
  /// notes whether "old-kolmerat:TRACESTORE" is set and, while it has no
  /// list yet, makes its own list with "old-kolmerat:PWLISTFACTORY" (a null
  /// list is kept null: `put` then refuses to run under reduction).
  void setProperty(const char *key, void *value) override;
  /// Activates the members, then wires transitions -> selection of the
  /// forgotten transitions -> successor -> trace recording (only with a
  /// trace store) -> delay -> conversion -> own list, then the output.
  /// Expects: output connected.
  void activate() override;
  /// Reduction mode 0: the output's answer for the state. Otherwise every
  /// forgotten state reachable from `state` through forgotten states is
  /// re-created and passed to the output, then `state` itself; the output's
  /// answer for `state`. The own list is empty afterwards. Throws Bug when
  /// the reduction is on and there is no own list. An owning sink
  /// (pipeline/connectable.h): `state` is released when an exception comes
  /// before the output took it.
  bool put(model::GlobalState *state) override;

private:
  /// The transitions that the reduction forgets: the edges' processes are
  /// moved to the targets; unless the mode is 2 some process must then be at
  /// a committed location; and the transition must enter no loop-entry
  /// location. Those go to the successor stage; the rest are dropped.
  bool expandFilter(TransitionItem *item);

  struct Expand {
    ExpansionFilter2 *self;
    bool operator()(TransitionItem *item) const { return self->expandFilter(item); }
  };

  /// Stores the state in the own list, then passes it to the query even
  /// when the list found it covered, and answers the query's result: the
  /// trace stage in front removes its entry only when the query rejected the
  /// state, so the entry of a reported goal stays.
  class ListThenQuery : public pipeline::Sink<model::GlobalState> {
  public:
    bool put(model::GlobalState *state) override;
    storage::PassedWaitingList *list = nullptr;
    pipeline::Sink<model::GlobalState> *query = nullptr;
  };

  storage::PassedWaitingList *passedWaitingList = nullptr;
  base::Handle<model::System> system;
  bool traceStoreEnabled = false;
  NewTransitionFilter *transitionStage = nullptr;
  NewSuccessorFilter *successorStage = nullptr;
  DelayFilter *delayStage = nullptr;
  TraceStoreFilter *traceStoreStage = nullptr;
  SuccessorToGlobalStateFilter *toStateStage = nullptr;
  ListThenQuery fanOut;
  std::unique_ptr<pipeline::FunctionToSinkAdapter<Expand, TransitionItem>> adapter;
};

} // namespace engine

#endif

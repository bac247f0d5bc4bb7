// The stages that turn a transition item into a successor state ready for
// storage: guards, location moves and updates; delay and invariants; the
// store flag of the state-space reduction; and an adapter that puts a stage
// of states into a chain of transition items.
//
// Items are owned together with their state: a stage that drops an item
// releases the state and returns false; a stage that passes it on returns
// its output's answer.
#ifndef ZARVIK_ENGINE_SUCCESSOR_FILTERS_H
#define ZARVIK_ENGINE_SUCCESSOR_FILTERS_H

#include "base/handle.h"
#include "engine/transition_item.h"
#include "model/expression.h"
#include "model/global_state.h"
#include "model/system.h"
#include "pipeline/collection.h"
#include "pipeline/stages.h"

#include <cstdint>

namespace engine {

/// Applies the guards of the item's edges to the zone (in list order, each
/// seeing the zone narrowed by the ones before), moves the edges' processes
/// to the targets, then runs the system's before-update, the edges' updates
/// (sender first) and the after-update, and drops the successor when its
/// pruning cost is not below `minCost`.
///
/// An update that cannot be evaluated drops the successor, with "State
/// discarded: " and the error under the verbose-evaluation flag. Any other
/// exception from the guards and updates (CheckRefused, no memory) gives
/// the state back and passes; those from the pruning function and the
/// output pass as they are.
class NewSuccessorFilter : public pipeline::AbstractFilter<TransitionItem, TransitionItem> {
public:
  /// "old-kolmerat:SYSTEM" (System*): keeps a reference and takes the
  /// system's before-update and after-update expressions.
  /// "old-kolmerat:MINCOST" (int*): copies the int.
  /// "old-kolmerat:PRUNING" (a CostFunction itself, or null): kept.
  /// "old-kolmerat:INFCOST", "old-kolmerat:SUPCOST": kept, not used.
  void setProperty(const char *key, void *value) override;

  /// Expects: output connected; the item's edges not null.
  bool put(TransitionItem *item) override;

private:
  base::Handle<model::System> system;
  model::CostFunction infCost = nullptr;
  model::CostFunction supCost = nullptr;
  model::CostFunction pruning = nullptr;
  int32_t minCost = 0x3fffffff;
  base::Handle<model::Expression> beforeUpdateExpression;
  base::Handle<model::Expression> afterUpdateExpression;
};

/// Lets time pass in the successor's zone unless a process is at an urgent
/// location, a process is at a committed location or an urgent
/// synchronisation is enabled (tested in that order); then applies the
/// invariants of the current locations and drops the successor when they do
/// not hold. Works with each state's own system. An exception from the
/// invariants (CheckRefused) gives the state back and passes.
class DelayFilter : public pipeline::AbstractFilter<TransitionItem, TransitionItem> {
public:
  /// "old-kolmerat:SYSTEM" only.
  void setProperty(const char *key, void *value) override;
  /// Expects: output connected.
  bool put(TransitionItem *item) override;

private:
  base::Handle<model::System> system;
};

/// Turns the item back into its state, with the store flag the reduction
/// mode gives it: 1 keeps the state in the passed list after its expansion,
/// 0 lets it be forgotten.
///   mode 0: 1.
///   mode 1: 1 when no process is at a committed location; otherwise 0 when
///           the transition enters no loop-entry location, else 1.
///   mode 2 (and above): 0 when the transition enters no loop-entry
///           location, else 1.
/// A state reached by the empty edge array (an initial state) always gets 1.
class SuccessorToGlobalStateFilter
    : public pipeline::AbstractFilter<TransitionItem, model::GlobalState> {
public:
  /// "old-kolmerat:SYSTEM" only.
  void setProperty(const char *key, void *value) override;
  /// The output's answer for the state alone. Expects: output connected.
  bool put(TransitionItem *item) override;

private:
  base::Handle<model::System> system;
};

/// Runs a stage of states (an extrapolation) inside a chain of transition
/// items: the item's state goes into `inner`; each state `inner` passes on
/// is written into that same item, which then goes to the output, and the
/// output's answer becomes `inner`'s. A stage that splits a state passes two
/// states for one item, so the item is overwritten between the two calls:
/// outputs must not keep the item pointer. When `inner` drops the state
/// (releasing it), the answer is false. Not re-entrant.
class SUCCESSORWrapperFilter : public pipeline::CompoundFilter<TransitionItem, TransitionItem> {
public:
  /// Takes ownership of `inner` and connects it to the adapter.
  /// Expects: `inner` not null.
  explicit SUCCESSORWrapperFilter(StateFilter *inner);

  /// Expects: output connected.
  bool put(TransitionItem *item) override;

private:
  // The adapter's function: passes `current`, now holding `state`, on.
  struct PassOn {
    SUCCESSORWrapperFilter *wrapper;
    bool operator()(model::GlobalState *state) const;
  };

  StateFilter *inner;
  TransitionItem *current = nullptr;
};

/// The factories registered under "new-successor-filter" and
/// "delay-filter"; others make these stages the same way.
pipeline::Connectable *newNewSuccessorFilter();
pipeline::Connectable *newDelayFilter();
/// A new wrapper around `inner` (owned by the wrapper).
SUCCESSORWrapperFilter *newSUCCESSORWrapperFilter(StateFilter *inner);

} // namespace engine

#endif

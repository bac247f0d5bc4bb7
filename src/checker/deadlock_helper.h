// The deadlocked region of a symbolic state: the valuations of its zone
// from which no transition can ever be taken, neither at once nor after
// letting time pass.
//
// The region is computed as a clock-difference diagram: start from the
// state's zone and, for every enabled edge combination whose successor
// satisfies its target invariants, take away the valuations that reach
// that transition (its predecessor zone, extended to its past unless time
// cannot pass in the state). The combinations and their successors come
// from the engine's own stages, wired once into a private pipeline:
//
//   NewTransitionFilter -> NewSuccessorFilter -> subtractPredecessor
//
// Diagram limits. A diagram node holds at most 64 intervals of one clock
// difference; an operation that needs more yields the null edge. A region
// built on such a result would read as "deadlocked" (and `restrictStates`
// would never drain it), so every null result ends the computation with
// RuntimeError "Deadlock region too complex" instead of an answer.
//
// Not re-entrant: one computation at a time per helper (asserted). The
// clock-difference-diagram package must be set up over the system's clocks
// (the loaded system does it); when its set-up failed for lack of memory the
// computation throws std::bad_alloc rather than touch it.
#ifndef ZARVIK_CHECKER_DEADLOCK_HELPER_H
#define ZARVIK_CHECKER_DEADLOCK_HELPER_H

#include "base/handle.h"
#include "base/object.h"
#include "cdd/cdd.h"
#include "engine/transition_item.h"
#include "model/global_state.h"
#include "model/system.h"
#include "pipeline/collection.h"

#include <exception>

namespace checker {

class DeadlockHelper : public base::Object {
public:
  /// Builds and wires the private pipeline; no system yet, the region FALSE.
  DeadlockHelper();
  /// Resets the pipeline, drops the region and the system, then deletes the
  /// stages. Touches no diagram node: between computations the region is
  /// FALSE, so a helper may outlive the diagram package's set-up.
  ~DeadlockHelper() override;
  DeadlockHelper(const DeadlockHelper &) = delete;
  DeadlockHelper &operator=(const DeadlockHelper &) = delete;

  /// Forwards the pair to every stage; under "old-kolmerat:SYSTEM" (a
  /// System*, possibly null) it also becomes the helper's own system.
  void setProperty(const char *key, void *value);
  /// Forwards `activate` to the stages, newest first. Call after the system
  /// is set and the global tables are complete.
  void activate();

  /// The deadlocked region of `state`, reduced (so an empty region is the
  /// very handle `cdd_false()`). `state` is not changed and stays the
  /// caller's. Expects: a system set and activated, `state` a state of that
  /// system, no computation of this helper running.
  /// Throws RuntimeError "Deadlock region too complex" on a diagram overflow,
  /// std::bad_alloc when the diagram package is not set up; other
  /// exceptions of the stages pass. Every successor made on the way is
  /// released, also when it throws.
  cdd deadlockedRegion(model::GlobalState *state);

  /// The sink of the private pipeline: takes the predecessor of the
  /// transition out of the region and releases the successor. Always true.
  /// Only called by the pipeline during `deadlockedRegion`.
  bool subtractPredecessor(engine::TransitionItem *item);

  model::System *getSystem() const { return system.get(); }

private:
  // Takes `zone` (a predecessor zone, closed, possibly empty) and, unless
  // time cannot pass, its past out of the region; sets `overflow` when a
  // diagram operation yields the null edge.
  void subtract(model::region &zone);

  pipeline::ConnectableCollection collection;
  base::Handle<model::System> system;
  /// The state whose region is being computed; null between computations.
  model::GlobalState *current = nullptr;
  pipeline::Sink<model::GlobalState> *head = nullptr;
  /// FALSE between computations.
  cdd region;
  /// Whether time cannot pass in the current state (decided on it once).
  bool noPast = false;
  /// The first failure met inside the pipeline; rethrown once the pipeline
  /// has released every state, so no exception leaves a stage midway.
  std::exception_ptr failure;
  bool overflow = false;
};

} // namespace checker

#endif

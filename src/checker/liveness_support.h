// Small helpers shared by the stages of the liveness search: whether time may
// pass in a state, which conjuncts are the deadlock atom, and the owner of a
// list of states that gives them back when a failure unwinds.
#ifndef ZARVIK_CHECKER_LIVENESS_SUPPORT_H
#define ZARVIK_CHECKER_LIVENESS_SUPPORT_H

#include "model/global_state.h"
#include "model/system.h"
#include "model/tctl_expression.h"

namespace checker {

/// True when time may pass in `state`: no process at an urgent location, none
/// at a committed location and no urgent synchronisation enabled (tested in
/// that order, the cheap tests first). `system` is the state's system.
inline bool canDelay(const model::System &system, model::GlobalState &state) {
  return !system.hasUrgentLocation(state) && system.countCommitted(state) == 0 &&
         !system.hasUrgentSync(state);
}

/// True when `expression` is the deadlock atom or its negation: a conjunct
/// whose satisfying part of a state is not one zone, so the liveness stages
/// cut states into its parts (`restrictStates`) instead of evaluating it.
bool isDeadlockAtom(const model::TCTLExpression &expression);

/// Owns the states of a list: whatever is still in it when the owner goes is
/// released, each once. Used where a failure may leave a stage midway.
class OwnedStateList {
public:
  OwnedStateList() = default;
  OwnedStateList(const OwnedStateList &) = delete;
  OwnedStateList &operator=(const OwnedStateList &) = delete;
  ~OwnedStateList() { releaseAll(); }

  /// Releases every state and empties the list.
  void releaseAll() {
    for (model::GlobalState *s : states)
      s->release();
    states.clear();
  }

  model::StateList states;
};

} // namespace checker

#endif

// Small helpers shared by the stages of the liveness search: whether time may
// pass in a state and which conjuncts are the deadlock atom.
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

/// The owner of a list of states (model::OwnedStateList).
using model::OwnedStateList;

} // namespace checker

#endif

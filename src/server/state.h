#ifndef ZARVIK_SERVER_STATE_H
#define ZARVIK_SERVER_STATE_H

// The three pieces of state that all commands share, created empty at
// start-up, and the operations that create and drop the model checker.
//
// The parsed system, the model checker and the symbolic state are defined by
// the front end, the verification driver and the run-time model; the server
// only holds them here.

namespace ZOLT {
class TimedAutomataSystem;
}
namespace checker {
class ModelChecker;
}
namespace model {
class GlobalState;
}

/// The parsed model adopted by the last model command without errors; null
/// at start. Owned: replacing it deletes the previous one; never deleted
/// otherwise.
extern ZOLT::TimedAutomataSystem *currentSystem;

/// One counted reference to the model checker built from `currentSystem` and
/// the options; null at start and whenever it has been dropped.
extern checker::ModelChecker *currentModelChecker;

/// The state from which verification replays its traces: the model
/// checker's initial state or one the client set. Null whenever
/// `currentModelChecker` is null. Owned: a state of the model checker's
/// system, given back when it is replaced or the checker is dropped.
extern model::GlobalState *currentStartState;

/// Makes sure `currentModelChecker` exists.
/// Throws ProtocolError "No system received" when `currentSystem` is null;
/// whatever building the model checker throws passes through.
/// Afterwards: `currentModelChecker` and `currentStartState` are not null.
void ensureModelChecker();

/// Drops the model checker, if there is one: gives `currentStartState` back
/// and releases the reference. Does nothing otherwise.
/// Afterwards: `currentModelChecker` and `currentStartState` are null.
void releaseModelChecker();

/// Makes `checker` the current model checker (the server takes a counted
/// reference of its own), with its initial state as start state. Used by the model command, which
/// builds the checker before it adopts the model. Expects: no current model checker.
void adoptModelChecker(checker::ModelChecker *checker);

/// Makes `state` (a state of the current model checker's system, owned by
/// the caller until now) the start state, giving the previous one back.
/// Expects: a current model checker.
void replaceStartState(model::GlobalState *state);

/// For atexit: drops the reference `currentModelChecker` still holds when the
/// process ends ("quit" and the fatal answer). Never throws: a failure while
/// letting go is swallowed so that the exit status stands.
void releaseModelCheckerAtExit();

#endif

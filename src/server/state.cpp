#include "server/state.h"

#include <cassert>

#include "base/exceptions.h"
#include "checker/model_checker.h"
#include "frontend/system.h"
#include "server/options.h"

ZOLT::TimedAutomataSystem *currentSystem = nullptr;
checker::ModelChecker *currentModelChecker = nullptr;
model::GlobalState *currentStartState = nullptr;

void adoptModelChecker(checker::ModelChecker *checker) {
  assert(checker != nullptr && currentModelChecker == nullptr);
  // The initial state is taken first: should that fail, the server still
  // has no model checker.
  model::GlobalState *initial = checker->getInitialState();
  // A reused block may hold the bookkeeping words of an earlier state; no
  // step has led to this one.
  initial->traceIndex = -1;
  initial->storeFlag = 0;
  ++checker->count;
  currentModelChecker = checker;
  currentStartState = initial;
}

void ensureModelChecker() {
  if (currentModelChecker != nullptr)
    return;
  if (currentSystem == nullptr)
    throw ProtocolError("No system received");
  base::Handle<checker::ModelChecker> made(new checker::ModelChecker(currentSystem, serverOptions));
  adoptModelChecker(made.get());
}

void replaceStartState(model::GlobalState *state) {
  assert(currentModelChecker != nullptr && state != nullptr);
  if (currentStartState != nullptr)
    currentModelChecker->releaseState(currentStartState);
  currentStartState = state;
}

void releaseModelChecker() {
  if (currentModelChecker == nullptr)
    return;
  checker::ModelChecker *dropped = currentModelChecker;
  model::GlobalState *start = currentStartState;
  currentModelChecker = nullptr;
  currentStartState = nullptr;
  if (start != nullptr)
    dropped->releaseState(start);
  dropped->release();
}

void releaseModelCheckerAtExit() {
  try {
    releaseModelChecker();
  } catch (...) {
    // The process is ending with a status already decided.
  }
}

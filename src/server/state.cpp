#include "server/state.h"

#include "base/exceptions.h"

ZOLT::TimedAutomataSystem *currentSystem = nullptr;
ModelChecker *currentModelChecker = nullptr;
GlobalState *currentStartState = nullptr;

// Until the verification driver is linked into the server, no model command
// exists that could set `currentSystem`, and so no model checker can be made:
// the branches below that would build or release one are unreachable. They
// raise Bug rather than pretend to work; the driver's ModelChecker (a
// base::Object) fills them in.

void ensureModelChecker() {
  if (currentModelChecker != nullptr)
    return;
  if (currentSystem == nullptr)
    throw ProtocolError("No system received");
  throw Bug("Not implemented");
}

void releaseModelChecker() {
  if (currentModelChecker == nullptr)
    return;
  currentStartState = nullptr;
  throw Bug("Not implemented");
}

void releaseModelCheckerAtExit() {
  try {
    releaseModelChecker();
  } catch (...) {
    // The process is ending with a status already decided.
  }
}

/*
 * Keeps the process-wide deadlock-atom factory in one file-local pointer. setDeadlockFactory
 * stores it, getDeadlockFactory reads it, and makeDeadlockAtom calls it, or throws Bug when none
 * is installed.
 */
#include "compiler/deadlock_hook.h"

#include "base/exceptions.h"
#include "frontend/constants.h"

#include <cassert>

namespace compiler {

namespace {
DeadlockFactory installed = nullptr;
} // namespace

void setDeadlockFactory(DeadlockFactory factory) { installed = factory; }

DeadlockFactory getDeadlockFactory() { return installed; }

model::TCTLExpressionHandle makeDeadlockAtom(const base::Handle<model::System> &system) {
  assert(system);
  if (installed == nullptr)
    throw Bug("Operation %d not supported.", static_cast<int>(ZOLT::Constants::DEADLOCK));
  return installed(system);
}

} // namespace compiler

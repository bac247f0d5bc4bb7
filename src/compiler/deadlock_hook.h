// How the compiler makes the query language's "deadlock" atom.
//
// The atom computes its region with the exploration engine's stages, which
// lie above the compiler in the layer order, so the compiler cannot build it
// itself. The property checker installs a factory here before the first
// query is compiled (an explicit call, never a static initialiser, which the
// linker may drop from a static library); the compiler then asks for one
// atom per "deadlock" of a query.
#ifndef ZARVIK_COMPILER_DEADLOCK_HOOK_H
#define ZARVIK_COMPILER_DEADLOCK_HOOK_H

#include "base/handle.h"
#include "model/system.h"
#include "model/tctl_expression.h"

namespace compiler {

/// Makes a new deadlock atom over a compiled system (never null).
using DeadlockFactory = model::TCTLExpressionHandle (*)(const base::Handle<model::System> &system);

/// Installs `factory` (null uninstalls it). Process-wide; installing the
/// same factory again changes nothing.
void setDeadlockFactory(DeadlockFactory factory);
/// The installed factory, or null.
DeadlockFactory getDeadlockFactory();

/// A new atom from the installed factory; exceptions of the factory pass.
/// Throws Bug "Operation 526 not supported." when none is installed.
/// Expects a non-null system.
model::TCTLExpressionHandle makeDeadlockAtom(const base::Handle<model::System> &system);

} // namespace compiler

#endif

// The run-time network of a compiled model: the common root of its elements,
// the visitor over them, and the process-wide switch that decides whether a
// failed evaluation is reported.
//
// A compiled model is a `System` of `Process`es; each process owns `Edge`s
// between its locations (`ControlState`, held by value in the system's
// location table). Once the compiler and the loaded system are done the
// network does not change while the system lives; every symbolic state points
// into it.
#ifndef ZARVIK_MODEL_NETWORK_H
#define ZARVIK_MODEL_NETWORK_H

#include <exception>

namespace model {

class System;
class Process;
class ControlState;
class Edge;

/// A walk over the network. Every operation does nothing unless a concrete
/// visitor overrides it. `System::accept` visits, per process in process
/// order, all its locations, then all its edges, then the process, and
/// finally the system.
class ModelVisitor {
public:
  virtual ~ModelVisitor() = default;
  virtual void visitSystem(System &) {}
  virtual void visitProcess(Process &) {}
  virtual void visitLocation(ControlState &) {}
  virtual void visitEdge(Edge &) {}
};

/// Root of `System`, `Process`, `Edge` and `ControlState`; no data.
class ModelElement {
public:
  virtual ~ModelElement() = default;
  /// Lets the visitor see this element (and, for a system or process, what it
  /// contains, in the order `ModelVisitor` describes).
  virtual void accept(ModelVisitor &visitor) = 0;

protected:
  ModelElement() = default;
  ModelElement(const ModelElement &) = default;
  ModelElement &operator=(const ModelElement &) = default;
};

/// The process-wide verbose-evaluation flag: off at start-up; the model
/// checker sets it from its option. With it on, a guard, invariant,
/// synchronisation or property that cannot be evaluated is reported with one
/// line on standard error; with it off the failure is silent and the test
/// simply counts as false.
void setVerboseEvaluation(bool on);
bool isVerboseEvaluation();

/// Writes `prefix`, the error's message and a line end to standard error,
/// but only when the verbose-evaluation flag is set. `prefix` is one of the
/// fixed texts, e.g. "Cannot evaluate guard: ".
void reportEvaluationFailure(const char *prefix, const std::exception &error);

} // namespace model

#endif

// One edge of a process, with the guard and update operations that the
// exploration runs on states.
#ifndef ZARVIK_MODEL_EDGE_H
#define ZARVIK_MODEL_EDGE_H

#include "base/handle.h"
#include "base/object.h"
#include "model/expression.h"
#include "model/global_state.h"
#include "model/network.h"
#include "model/tctl_expression.h"

#include <cstdint>
#include <set>
#include <string>

namespace model {

/// An edge. Counted: its process holds it (in `edges`, `outgoing`,
/// `incoming`), and so do the urgent lists of its source location. It points
/// at its locations and its process with plain pointers, so no reference
/// cycle arises. The compiler sets `source`, `target` and `index` directly
/// and the rest through the setters; `Process::finalise` sets `process`.
/// After that the edge does not change.
class Edge : public base::Object, public ModelElement {
public:
  std::string guardText;
  /// "tau" for an edge without synchronisation.
  std::string syncText;
  std::string updateText;
  ControlState *source = nullptr;
  ControlState *target = nullptr;
  /// The owning process (not counted).
  Process *process = nullptr;
  /// The edge's number within its process, from 0, in creation order.
  int32_t index = 0;
  /// The synchronisation value in a state: +c sends on channel c, -c
  /// receives on it, 0 for no synchronisation.
  base::Handle<Expression> sync;
  /// The guard as a property expression; evaluating it may tighten a zone.
  base::Handle<TCTLExpression> guard;
  /// The guard as a run-time expression; evaluating it changes nothing.
  base::Handle<Expression> plainGuard;
  /// Assignments and clock resets, or null.
  base::Handle<Expression> update;
  /// Every synchronisation value the edge can take; empty without one.
  std::set<int> syncValues;
  /// The clock indices that the update assigns.
  std::set<int> resetClocks;

  /// Empty texts, null pointers and references, empty sets.
  Edge();
  Edge(const Edge &) = delete;
  Edge &operator=(const Edge &) = delete;
  ~Edge() override;

  /// Each setter replaces its fields: references are counted (the new one
  /// taken before the old one is released; null allowed), sets and texts
  /// copied.
  void setGuard(Expression *plain, TCTLExpression *property, std::string text);
  void setSync(Expression *expression, std::set<int> values, std::string text);
  void setUpdate(Expression *expression, std::string text);
  void setWrittenClocks(std::set<int> clocks);
  void setProcess(Process *owner) { process = owner; }

  /// Evaluates `guard` on the state, which may tighten the state's zone; the
  /// evaluation's result. A guard that cannot be evaluated
  /// (`CannotEvaluateExpression`) is false, reported as "Cannot evaluate
  /// guard: " only under the verbose-evaluation flag; other exceptions pass.
  /// Expects: `guard` set.
  bool applyGuard(PublicState &state) const;

  /// Evaluates `plainGuard` on the state: true when it is not 0. The state
  /// does not change. Failures as in `applyGuard`.
  /// Expects: `plainGuard` set.
  bool testGuard(PublicState &state) const;

  /// Evaluates `update`, when there is one, for its effect on the state:
  /// assignments and clock resets. Every error passes to the caller, who
  /// drops the transition.
  void applyUpdate(PublicState &state) const;

  /// The value of `sync` in the state. Errors pass to the caller.
  /// Expects: `sync` set.
  int syncValue(PublicState &state) const;

  /// The visitor's `visitEdge`(this).
  void accept(ModelVisitor &visitor) override;
};

} // namespace model

#endif

// The query language's "deadlock" atom and its negation as property
// expressions.
//
// A state satisfies "deadlock" when some valuation of its zone can never
// take a transition (DeadlockHelper computes that region). The atom and
// every expression obtained from it by `negate` share one DeadlockHelper,
// so they share its private pipeline and must not be evaluated one inside
// another's evaluation.
//
// The compiler makes the atom through a factory (compiler/deadlock_hook.h)
// that `installDeadlockAtom` installs.
#ifndef ZARVIK_CHECKER_DEADLOCK_EXPR_H
#define ZARVIK_CHECKER_DEADLOCK_EXPR_H

#include "base/handle.h"
#include "checker/deadlock_helper.h"
#include "model/system.h"
#include "model/tctl_expression.h"

#include <iosfwd>

namespace checker {

/// Installs the factory the compiler uses for "deadlock". Call it before the
/// first query is compiled (the model checker does it when it is built);
/// calling it again changes nothing.
void installDeadlockAtom();

/// A new CDDDeadlockExpr over `system`, as a property expression (the
/// installed factory).
model::TCTLExpressionHandle newDeadlockAtom(const base::Handle<model::System> &system);

/// "deadlock": the state has a deadlocked part.
class CDDDeadlockExpr final : public model::AbstractTCTLExpression {
public:
  /// A new DeadlockHelper over `system` (given under "old-kolmerat:SYSTEM",
  /// then activated). Expects a non-null, finished system whose global
  /// tables are complete.
  explicit CDDDeadlockExpr(const base::Handle<model::System> &system);
  /// Shares `helper` (non-null).
  explicit CDDDeadlockExpr(DeadlockHelper *helper);
  ~CDDDeadlockExpr() override;

  /// `visitCDDDeadlock`.
  void accept(model::TCTLVisitor &visitor) override;
  /// "deadlock".
  void print(std::ostream &out) const override;
  /// A new NotDeadlockExpr over the same helper.
  model::TCTLExpressionHandle negate() override;
  /// True when the deadlocked region of the state behind `state` is not
  /// empty; the state does not change. Expects a view with a state.
  bool evaluate(model::PublicState &state) override;
  /// Replaces every state, in its place, by the zones of its deadlocked
  /// region (in the order the diagram gives them out); a state without one
  /// disappears. Every original is released exactly once; no empty part is
  /// inserted; the parts belong to the list's owner. On an exception the
  /// list still owns every state it holds (the original being worked on
  /// stays, after the parts already inserted).
  void restrictStates(model::StateList &states) override;
  bool isClockFree() const override { return false; }
  bool isConvex() const override { return false; }

  DeadlockHelper *getHelper() const { return helper.get(); }

private:
  base::Handle<DeadlockHelper> helper;
};

/// "not deadlock": the state has no deadlocked part.
class NotDeadlockExpr final : public model::AbstractTCTLExpression {
public:
  /// Shares `helper` (non-null).
  explicit NotDeadlockExpr(DeadlockHelper *helper);
  ~NotDeadlockExpr() override;

  /// `visitNotDeadlock`.
  void accept(model::TCTLVisitor &visitor) override;
  /// "not deadlock".
  void print(std::ostream &out) const override;
  /// A new CDDDeadlockExpr over the same helper.
  model::TCTLExpressionHandle negate() override;
  /// True when the deadlocked region of the state is empty.
  bool evaluate(model::PublicState &state) override;
  /// As CDDDeadlockExpr's, with the zone minus the deadlocked region.
  void restrictStates(model::StateList &states) override;
  bool isClockFree() const override { return false; }
  bool isConvex() const override { return false; }

  DeadlockHelper *getHelper() const { return helper.get(); }

private:
  base::Handle<DeadlockHelper> helper;
};

} // namespace checker

#endif

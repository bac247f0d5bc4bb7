// Property expressions: the state-level form of everything that may mention
// clocks (edge guards, location invariants and the state formula of a
// query).
//
// A tree of five kinds of node: conjunction (`AndExpr`), disjunction
// (`OrExpr`), a conjunction of clock constraints (`ClockExpr`, clock_expr.h),
// a wrapper around a run-time expression that mentions no clock
// (`TCTLExpressionAdaptor`), and the deadlock atom with its negation (built
// by the checker on `AbstractTCTLExpression`). `TCTLVisitor` walks the tree
// (tctl_visitor.h).
//
// Evaluating a property on a symbolic state is not a pure test: a clock
// constraint intersects the state's zone, so a state that satisfies the
// expression comes out restricted to the part that satisfies it.
//
// Nodes are reference-counted and hold their operands through counted
// handles; an operation that yields an expression returns a new handle.
// Nodes do not change after construction, with the one exception of
// `makeConjunction` (see there). Evaluation errors of run-time expressions
// (CannotEvaluateExpression) pass through every operation here to the
// caller, which counts the expression as false.
#ifndef ZARVIK_MODEL_TCTL_EXPRESSION_H
#define ZARVIK_MODEL_TCTL_EXPRESSION_H

#include <iosfwd>
#include <list>
#include <vector>

#include "base/handle.h"
#include "base/object.h"
#include "model/expression.h"
#include "model/global_state.h"

namespace model {

class TCTLVisitor;
class TCTLExpression;

using TCTLExpressionHandle = base::Handle<TCTLExpression>;
/// A list of states that `restrictStates` rewrites in place.
using StateList = std::list<GlobalState *>;

/// Inserts `state` into `list` before `at`; the list's owner owns it from
/// then on. When the list cannot grow, the state is released and
/// std::bad_alloc passes on, so no state is ever lost between a clone and
/// its list. Returns the position of the state.
StateList::iterator insertOwned(StateList &list, StateList::iterator at, GlobalState *state);

/// Owns the states of a list: whatever it still holds when the owner goes is
/// released, each once (also when an exception passes).
class OwnedStateList {
public:
  OwnedStateList() = default;
  OwnedStateList(const OwnedStateList &) = delete;
  OwnedStateList &operator=(const OwnedStateList &) = delete;
  ~OwnedStateList() { releaseAll(); }

  /// Appends `state`, owned from then on (see insertOwned).
  void add(GlobalState *state) { insertOwned(states, states.end(), state); }
  /// Releases every state and empties the list.
  void releaseAll();

  StateList states;
};
/// One disjunct: the conjuncts that must all hold.
using Disjunct = std::vector<TCTLExpressionHandle>;
/// A disjunctive normal form: one of the disjuncts must hold.
using DisjunctList = std::vector<Disjunct>;

class TCTLExpression : public base::Object {
public:
  /// Lets a visitor see the node; conjunctions and disjunctions show their
  /// operands first (left before right), so a walk is post-order.
  virtual void accept(TCTLVisitor &visitor) = 0;
  /// Writes the node's text form (for diagnostics).
  virtual void print(std::ostream &out) const = 0;
  /// A new expression for the negation.
  virtual TCTLExpressionHandle negate() = 0;
  /// True when the state satisfies the expression; clock constraints tighten
  /// the state's zone to the part that satisfies them (and may empty it when
  /// the answer is false).
  virtual bool evaluate(PublicState &state) = 0;
  /// Rewrites the list in place to the states (or parts of states) that
  /// satisfy the expression. Every state removed is given back with
  /// `GlobalState::release`; states added belong to the list's owner. When
  /// an exception passes, the list holds only states its owner owns (some
  /// may be restricted already), each once: the owner releases them.
  virtual void restrictStates(StateList &states) = 0;
  /// Appends the expression's disjunctive normal form to `out`.
  virtual void collectDisjuncts(DisjunctList &out) = 0;
  /// True when the expression mentions no clock (and no deadlock).
  virtual bool isClockFree() const = 0;
  /// True when, for a fixed discrete part, the satisfying clock valuations
  /// form one convex zone (the liveness check chooses its delay stage by it).
  virtual bool isConvex() const = 0;
};

/// Writes `expression.print` and returns the stream.
std::ostream &operator<<(std::ostream &out, const TCTLExpression &expression);

/// Gives `restrictStates` and `collectDisjuncts` their default behaviour.
class AbstractTCTLExpression : public TCTLExpression {
public:
  /// Evaluates the expression on each state from front to back; keeps the
  /// state when true (its zone may now be tighter), otherwise releases it
  /// and removes it from the list.
  void restrictStates(StateList &states) override;
  /// Appends one disjunct holding a reference to this node.
  void collectDisjuncts(DisjunctList &out) override;
};

/// left and right.
class AndExpr final : public AbstractTCTLExpression {
public:
  /// Expects non-null operands; keeps a reference to each.
  AndExpr(TCTLExpressionHandle left, TCTLExpressionHandle right);
  ~AndExpr() override;

  /// left, right, then `visitAnd`.
  void accept(TCTLVisitor &visitor) override;
  /// "(" left " and " right ")".
  void print(std::ostream &out) const override;
  /// A new OrExpr of the two negations.
  TCTLExpressionHandle negate() override;
  /// left, then right, stopping at the first false.
  bool evaluate(PublicState &state) override;
  /// left restricts the list, then right restricts what is left.
  void restrictStates(StateList &states) override;
  /// Multiplies out: for each disjunct a of left, for each disjunct b of
  /// right, the disjunct a's conjuncts followed by b's.
  void collectDisjuncts(DisjunctList &out) override;
  bool isClockFree() const override;
  bool isConvex() const override;

  TCTLExpression *getLeft() const { return left.get(); }
  TCTLExpression *getRight() const { return right.get(); }

private:
  TCTLExpressionHandle left;
  TCTLExpressionHandle right;
};

/// left or right. A leads-to property is carried as an OrExpr whose left is
/// the premise and whose right is the conclusion.
class OrExpr final : public AbstractTCTLExpression {
public:
  /// Keeps a reference to each operand. Only `print` accepts a missing
  /// (null) operand; every other operation expects both.
  OrExpr(TCTLExpressionHandle left, TCTLExpressionHandle right);
  ~OrExpr() override;

  /// left, right, then `visitOr`.
  void accept(TCTLVisitor &visitor) override;
  /// "(" left " or " right ")", with "(NULL)" for a missing operand.
  void print(std::ostream &out) const override;
  /// `makeConjunction` of the negations (right is negated first), so the
  /// negation of a disjunction of two clock constraints is one ClockExpr.
  TCTLExpressionHandle negate() override;
  /// left, or else right.
  bool evaluate(PublicState &state) override;
  /// Left restricts the list, right restricts a copy of every state; a state
  /// of the copy that one of the left's results (with the same trace index)
  /// covers is dropped, a left result that a copy covers is dropped, and the
  /// remaining copies are appended at the end. A state that satisfies both
  /// operands with the same zone survives once, as the right-hand copy. An
  /// empty list makes no copies.
  void restrictStates(StateList &states) override;
  /// left's disjuncts, then right's, into the same list.
  void collectDisjuncts(DisjunctList &out) override;
  bool isClockFree() const override;
  /// One-sided on purpose: left clock-free and right convex. A convex left
  /// with a clock-free right counts as not convex.
  bool isConvex() const override;

  TCTLExpression *getLeft() const { return left.get(); }
  TCTLExpression *getRight() const { return right.get(); }

private:
  TCTLExpressionHandle left;
  TCTLExpressionHandle right;
};

/// A run-time expression that mentions no clock, true when it evaluates to
/// non-zero.
class TCTLExpressionAdaptor final : public AbstractTCTLExpression {
public:
  /// Expects a non-null expression; keeps a reference.
  explicit TCTLExpressionAdaptor(ExpressionHandle expression);
  ~TCTLExpressionAdaptor() override;

  /// `visitAdaptor`.
  void accept(TCTLVisitor &visitor) override;
  /// "expr".
  void print(std::ostream &out) const override;
  /// A new adaptor around a new NotExpression of the same expression.
  TCTLExpressionHandle negate() override;
  bool evaluate(PublicState &state) override;
  bool isClockFree() const override { return true; }
  bool isConvex() const override { return true; }

  Expression *getExpression() const { return expression.get(); }

private:
  ExpressionHandle expression;
};

/// The conjunction of two expressions (both non-null).
///
/// When both are exactly `ClockExpr` (not a subclass), right's atoms are
/// appended, in order, to LEFT IN PLACE and a new reference to left is
/// returned: every holder of left sees the added atoms. So left must be a
/// freshly built node that nothing else holds; never pass a shared node
/// (a location invariant, a guard of an edge) as left. Otherwise the result
/// is a new AndExpr(left, right).
TCTLExpressionHandle makeConjunction(TCTLExpressionHandle left, TCTLExpressionHandle right);

} // namespace model

#endif

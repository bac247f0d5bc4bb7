// The exact query test for properties that hold the deadlock atom.
//
// The atom decides on a whole state and never narrows its zone, so the
// exploration's own query test gets two forms wrong: an atom in a
// conjunction with a clock constraint ("deadlock && y < 1") counts a state
// whose deadlocked valuations all miss the constraint, and a negated atom
// ("not deadlock") misses states that are only partly deadlocked. This stage
// cuts each state into its deadlocked (or non-deadlocked) parts with the
// atom's `restrictStates` and evaluates the disjunct's other conjuncts on
// each part, handing on every part that satisfies them. The parts are cut
// from the whole stored state, before any clock constraint narrows it: the
// deadlocked region of a narrowed zone is not the narrowed deadlocked region.
//
// The model checker puts it between the reachability stage (told to report
// every state) and the result sink, for the properties `needsCut` accepts;
// "E<> deadlock", "A[] not deadlock" and clock-free conjunctions keep the
// exploration's plain test.
#ifndef ZARVIK_CHECKER_QUERY_CUT_FILTER_H
#define ZARVIK_CHECKER_QUERY_CUT_FILTER_H

#include "model/global_state.h"
#include "model/tctl_expression.h"
#include "pipeline/connectable.h"

#include <vector>

namespace checker {

class QueryCutFilter : public pipeline::AbstractFilter<model::GlobalState, model::GlobalState> {
public:
  /// Whether some disjunct of `expression` holds a negated deadlock atom, or
  /// a deadlock atom beside a conjunct that mentions clocks.
  static bool needsCut(model::TCTLExpression &expression);
  /// Whether `expression` holds a deadlock atom anywhere. A search that
  /// starts from the states meeting it (the premise of leads-to) needs the
  /// parts themselves, not whole states with some part meeting it.
  static bool holdsAtom(model::TCTLExpression &expression);

  /// Collects the disjuncts of `expression` (kept by counted references).
  explicit QueryCutFilter(model::TCTLExpression &expression);

  /// For each disjunct in order: hands on the parts of `state` that satisfy
  /// it (the state itself, narrowed on a copy, for a disjunct without an
  /// atom). The state stays the caller's (a borrowing sink, see
  /// pipeline/connectable.h) and is not changed; the parts
  /// handed on are released after the output's call, so the output copies
  /// what it keeps. A conjunct that cannot be evaluated makes its disjunct
  /// false for that part ("Cannot evaluate property: " under the
  /// verbose-evaluation flag). Always true. Expects: output connected.
  bool put(model::GlobalState *state) override;

private:
  struct Test {
    /// Conjuncts that hold an atom: they cut, in order.
    std::vector<model::TCTLExpressionHandle> cutters;
    /// The other conjuncts: evaluated on each part, in order.
    std::vector<model::TCTLExpressionHandle> others;
  };
  std::vector<Test> tests;
};

/// A property that every state meets (a clock-free constant 1).
model::TCTLExpressionHandle newTrueProperty();

} // namespace checker

#endif

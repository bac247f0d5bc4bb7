// The delay of the liveness search for a property that is not convex once the
// discrete part is fixed (a disjunction of clock constraints, the deadlock
// atom). Time may pass only inside the property, so the stage follows the
// property's disjunctive normal form: it lets the state wait inside one
// disjunct and, from the upper boundary of what it reached, enters every
// other disjunct that continues it, depth first along chains of disjuncts.
//
// The deadlock atom and its negation are conjuncts whose satisfying part of
// a state is not one zone. Where the state first enters a disjunct (before
// and after its delay) the stage cuts the state into the atom's parts, which
// is exact: the deadlocked valuations of a location are closed under waiting
// and the others under going back in time, so each part waits inside the
// atom as far as the delayed part allows. When a chain enters a further
// disjunct the atom is evaluated on the whole state instead (a state with a
// deadlocked part passes whole under "deadlock"; under "not deadlock" only a
// state without one passes); `approximation` tells the driver how that
// affects the answer.
#ifndef ZARVIK_CHECKER_RESTRICTED_DELAY_FILTER_H
#define ZARVIK_CHECKER_RESTRICTED_DELAY_FILTER_H

#include "base/handle.h"
#include "engine/transition_item.h"
#include "model/region.h"
#include "model/system.h"
#include "model/tctl_expression.h"
#include "pipeline/connectable.h"

#include <cstddef>
#include <vector>

namespace checker {

/// How far a liveness search for a property can be trusted, when the
/// property's deadlock atoms are evaluated whole on chained disjuncts.
struct LivenessApproximation {
  /// A found path may pass through valuations that are not deadlocked
  /// (a positive atom on a chained disjunct).
  bool foundUncertain = false;
  /// A path may have been missed (a negated atom on a chained disjunct).
  bool notFoundUncertain = false;
};

/// The approximation of the search for `property`: exact (both false) unless
/// its disjunctive normal form has two disjuncts or more and some conjunct is
/// the deadlock atom ("deadlock" makes a found result uncertain, "not
/// deadlock" a not-found one).
LivenessApproximation approximation(model::TCTLExpression &property);

/// Replaces every state of the list, in its place, by the parts of it that
/// satisfy `atom` (the deadlock atom or its negation), computed from the
/// state's future: the atom decides on the valuations the state can wait
/// into, so the cut is taken on a delayed clone (with the invariants) and
/// intersected with the state's own zone. A narrowed zone thus gets the same
/// answer per valuation as the whole state. Replaced states are released;
/// no empty part is inserted. Throws what the atom throws (RuntimeError
/// "Deadlock region too complex"), the list then still owning every state.
void cutByAtom(model::TCTLExpression &atom, model::StateList &states);

/// Whether `restrictToConjuncts` tests the clock-free conjuncts too.
enum class ClockFreeConjuncts : bool { kSkip, kTest };

/// Restricts the states of the list to the conjuncts of `disjunct` that are
/// not clock-free (and, with ClockFreeConjuncts::kTest, to the clock-free
/// ones): the deadlock atom cuts each state into its parts (`cutByAtom`),
/// any other conjunct is evaluated on each state (dropping it when false or
/// when it cannot be evaluated). Dropped states are released. True when some
/// state is left.
bool restrictToConjuncts(model::StateList &states, const model::Disjunct &disjunct,
                         ClockFreeConjuncts clockFree);

class RestrictedDelayFilter
    : public pipeline::AbstractFilter<engine::TransitionItem, engine::TransitionItem> {
public:
  /// "old-kolmerat:EXPRESSION" (TCTLExpression*): replaces the disjuncts by
  /// the expression's disjunctive normal form (`collectDisjuncts`), in the
  /// order it gives. "old-kolmerat:SYSTEM" (System*): kept counted.
  void setProperty(const char *key, void *value) override;

  /// Takes the item's state Q over (an owning sink, see
  /// pipeline/connectable.h) and always returns true. For each
  /// disjunct j in ascending order whose clock-free conjuncts hold on Q: a
  /// clone restricted to j; when time cannot pass it is emitted when the
  /// invariants hold; otherwise it waits, the invariants and j are applied
  /// again, every chain of further disjuncts from it is emitted (deepest
  /// first), then the state itself. Q is released. Evaluation errors count
  /// as false. Expects: output connected, not re-entered from downstream.
  bool put(engine::TransitionItem *item) override;

  const model::DisjunctList &getDisjuncts() const { return disjuncts; }

private:
  /// Whether every clock-free conjunct of disjunct i holds on `state`.
  bool holdsDiscretely(model::GlobalState &state, size_t i);
  /// Restricts the states of the list to disjunct j: its conjuncts that are
  /// not clock-free, in order; a clock conjunct is evaluated on each state
  /// (dropping those it fails), the deadlock atom cuts them into its parts.
  /// Dropped states are released. True when some state is left.
  bool restrictToDisjunct(model::StateList &states, size_t j);
  /// The same on one state, evaluating the deadlock atom on it whole ("deadlock"
  /// holds when some part of the state's future is deadlocked, "not deadlock"
  /// when none is); false at the first conjunct that fails (the state is
  /// kept, possibly emptied).
  bool restrictWhole(model::GlobalState &state, size_t j);
  /// Applies disjunct i's clock conjuncts to `zone` as constraints (the
  /// atom is no clock constraint and is left out); false once it is empty.
  bool constrainToDisjunct(model::GlobalState &state, model::region &zone, size_t i);
  /// The part of disjunct i reached from the upper boundary of `state`
  /// (which lies in disjunct `current`), delayed inside i; null when none.
  model::GlobalState *enterDisjunct(model::GlobalState &state, size_t current, size_t i);
  /// Emits every chain of disjuncts not yet excluded that continues
  /// `state`, each state after those reached from it.
  void chainDisjuncts(model::ConstEdgeArray edges, model::GlobalState &state, size_t current);
  /// Hands (state, edges) to the output, which owns the state from then on.
  void emit(model::GlobalState *state, model::ConstEdgeArray edges);

  base::Handle<model::System> system;
  model::DisjunctList disjuncts;
  /// Disjuncts excluded in the put in progress: those failing discretely,
  /// and those on the chain being built.
  std::vector<char> excluded;
  bool running = false;
};

} // namespace checker

#endif

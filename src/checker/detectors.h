// The two observers of the liveness search that recognise the end of a
// maximal path inside the property: a state in which time can pass for ever
// (`UnboundednessDetector`) and a state with a part that can never take a
// transition and never leaves the property by waiting (`DeadlockDetector`).
// Both report the pair (i, i), i the state's trace index, and always answer
// true: the state is not theirs and goes on to the next observer.
#ifndef ZARVIK_CHECKER_DETECTORS_H
#define ZARVIK_CHECKER_DETECTORS_H

#include "base/handle.h"
#include "cdd/cdd.h"
#include "checker/deadlock_helper.h"
#include "checker/result_sinks.h"
#include "engine/transition_item.h"
#include "model/edge_array.h"
#include "model/system.h"
#include "model/tctl_expression.h"
#include "pipeline/collection.h"

#include <cstdint>
#include <exception>
#include <vector>

namespace engine {
class EnumeratingTransitionFilter;
class NewSuccessorFilter;
} // namespace engine

namespace checker {

class UnboundednessDetector : public pipeline::AbstractFilter<engine::TransitionItem, ResultItem> {
public:
  /// "old-kolmerat:SYSTEM" (System*): kept counted.
  void setProperty(const char *key, void *value) override;
  /// Reports (i, i) when time may pass in the state and no clock has an
  /// upper bound. Always true; the state stays the caller's.
  /// Expects: output connected.
  bool put(engine::TransitionItem *item) override;

private:
  base::Handle<model::System> system;
};

class DeadlockDetector : public pipeline::CompoundFilter<engine::TransitionItem, ResultItem> {
public:
  /// Creates and owns an enumeration stage feeding `collectTransition`, and
  /// a `DeadlockHelper` that computes the deadlocked region.
  DeadlockDetector();
  ~DeadlockDetector() override;
  DeadlockDetector(const DeadlockDetector &) = delete;
  DeadlockDetector &operator=(const DeadlockDetector &) = delete;

  /// Forwards the pair to the inner stages and the helper;
  /// "old-kolmerat:SYSTEM" is also kept, and "old-kolmerat:EXPRESSION" (the
  /// property) is kept negated.
  void setProperty(const char *key, void *value) override;
  /// Activates the inner stages and the helper.
  void activate() override;

  /// Reports (i, i) when `isDeadlocked` says so for the state. Always true;
  /// the state stays the caller's (it is neither changed nor kept).
  /// Throws RuntimeError "Deadlock region too complex" when a diagram
  /// outgrows its limits; other failures of the inner stages pass.
  /// Expects: system and property set, activated, output connected.
  bool put(engine::TransitionItem *item) override;

  /// Whether some valuation of `state` can take no transition, neither at
  /// once nor after waiting, and cannot leave the property by waiting. The
  /// state is not changed. Not re-entrant.
  bool isDeadlocked(model::GlobalState *state);

  /// Enumeration output: the final item (empty edges) answers whether some
  /// combination fires from every valuation: it mentions no clock, in its
  /// guards or in its targets' invariants (a clock invariant of a target can
  /// forbid an unguarded edge, so such a combination fires only where its
  /// successor's zone says), and its successor, computed from a clone of the
  /// item's state, meets every invariant without losing a valuation. The
  /// item's state stays the caller's. Evaluation failures past the step
  /// budget pass.
  bool collectTransition(engine::TransitionItem *item);

  /// Output of the inner successor stage: whether the successor meets every
  /// invariant and they leave its zone whole. Releases the successor.
  bool keepsEveryValuation(engine::TransitionItem *item);

private:
  // region := region AND NOT zone; the zone must be closed; an empty zone
  // subtracts nothing. Sets `overflow` on a diagram overflow.
  void subtract(const model::region &zone);

  base::Handle<model::System> system;
  model::TCTLExpressionHandle negation;
  /// The negation's disjunctive normal form.
  model::DisjunctList negationDisjuncts;
  engine::EnumeratingTransitionFilter *transitions = nullptr;
  engine::NewSuccessorFilter *successors = nullptr;
  /// Room for a copy of a successor's zone, reused from state to state.
  std::vector<uint32_t> scratch;
  base::Handle<DeadlockHelper> helper;
  /// FALSE between computations.
  cdd region;
  bool busy = false;
  bool firesEverywhere = false;
  bool overflow = false;
};

} // namespace checker

#endif

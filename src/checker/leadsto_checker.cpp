/*
 * Runs the leads-to check as one compound stage. The reachability stage, sometimes followed by a
 * QueryCutFilter, feeds each premise state into a liveness search for the negated conclusion. That
 * search's reports go to this checker's output. setProperty must receive the expression before
 * activate, since the expression decides whether a cut stage exists for activate to wire in.
 */
#include "checker/leadsto_checker.h"

#include "base/exceptions.h"
#include "base/handle.h"
#include "engine/reachability_filter.h"
#include "model/tctl_expression.h"
#include "pipeline/keys.h"

#include <cassert>
#include <memory>

namespace checker {

LeadsToChecker::LeadsToChecker(engine::ReachabilityFilter *reachability,
                               const engine::FilterConfiguration &registry)
    : reachability(reachability), liveness(newLivenessChecker(registry)) {
  assert(reachability);
  collection.add(liveness);
}

void LeadsToChecker::activate() {
  // The cut stage only exists after the expression arrived, so the wiring is done here rather than
  // in the constructor.
  if (cut) {
    reachability->connect(cut.get());
    cut->connect(liveness);
  } else {
    reachability->connect(liveness);
  }
  liveness->connect(output);
  reachability->activate();
  collection.activate();
}

void LeadsToChecker::reset() {
  reachability->reset();
  collection.reset();
}

void LeadsToChecker::setProperty(const char *key, void *value) {
  if (key == pipeline::keys::EXPRESSION) {
    auto *property = static_cast<model::OrExpr *>(static_cast<model::TCTLExpression *>(value));
    assert(property && property->getLeft() && property->getRight());
    premise = property->getLeft();
    cut.reset();
    // The search starts from each premise state handed on, so a premise
    // with the atom is cut into its parts however plain its form.
    if (QueryCutFilter::holdsAtom(*premise)) {
      cut.reset(new QueryCutFilter(*premise));
      // With the cut deciding the premise, reachability must hand on every state, so it tests a
      // property that always holds.
      premise = newTrueProperty();
    }
    reachability->setProperty(key, premise.get());
    model::TCTLExpressionHandle notQ = property->getRight()->negate();
    collection.setProperty(key, notQ.get());
    return;
  }
  // Keys other than the expression reach reachability first, then the search; the cut stage
  // receives none of them.
  reachability->setProperty(key, value);
  collection.setProperty(key, value);
}

bool LeadsToChecker::put(model::GlobalState *state) { return reachability->put(state); }

LeadsToChecker *newLeadsToChecker(engine::ReachabilityFilter *reachability,
                                  const engine::FilterConfiguration &registry) {
  return new LeadsToChecker(reachability, registry);
}

} // namespace checker

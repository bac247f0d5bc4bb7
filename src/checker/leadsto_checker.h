// Leads-to checking: "p --> q" holds when no reachable p-state starts a path
// that keeps "not q" for ever. The model checker's reachability stage looks
// for the p-states and hands each to a liveness search for "not q"; the first
// counter-example stops both.
#ifndef ZARVIK_CHECKER_LEADSTO_CHECKER_H
#define ZARVIK_CHECKER_LEADSTO_CHECKER_H

#include "checker/liveness_checker.h"
#include "checker/query_cut_filter.h"
#include "checker/result_sinks.h"
#include "engine/filter_configuration.h"
#include "model/global_state.h"
#include "pipeline/collection.h"

#include <memory>

namespace engine {
class ReachabilityFilter;
}

namespace checker {

class LeadsToChecker : public pipeline::CompoundFilter<model::GlobalState, ResultItem> {
public:
  /// Keeps `reachability` (not owned, never deleted here) and creates the
  /// liveness search over `registry` (owned by the collection).
  LeadsToChecker(engine::ReachabilityFilter *reachability,
                 const engine::FilterConfiguration &registry);

  /// Connects the reachability stage to the liveness search (through the
  /// exact premise test when the premise holds the deadlock atom) and the
  /// search to this checker's output, then activates both.
  void activate() override;
  /// Resets the reachability stage, then the liveness search.
  void reset() override;
  /// "old-kolmerat:EXPRESSION" (the OrExpr of premise p and conclusion q):
  /// the reachability stage receives p, the liveness search a new negation
  /// of q. A premise holding the deadlock atom is decided by a
  /// QueryCutFilter instead (the exploration then reports every state): the
  /// search must start from the parts meeting it, never from a whole state
  /// with such a part.
  /// Any other pair goes to the reachability stage, then the search.
  void setProperty(const char *key, void *value) override;
  /// One exploration from `state` (null continues the stored one); its
  /// answer.
  bool put(model::GlobalState *state) override;

  LivenessChecker &getLiveness() { return *liveness; }

private:
  engine::ReachabilityFilter *reachability;
  LivenessChecker *liveness;
  /// The exact premise test, or null.
  std::unique_ptr<QueryCutFilter> cut;
  /// What the reachability stage tests (p, or a property every state
  /// meets when `cut` decides).
  model::TCTLExpressionHandle premise;
};

/// A new leads-to checker over the model checker's reachability stage.
LeadsToChecker *newLeadsToChecker(engine::ReachabilityFilter *reachability,
                                  const engine::FilterConfiguration &registry);

} // namespace checker

#endif

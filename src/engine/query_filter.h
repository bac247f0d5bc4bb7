// The query stage of the reachability exploration and the fork in front of
// it.
#ifndef ZARVIK_ENGINE_QUERY_FILTER_H
#define ZARVIK_ENGINE_QUERY_FILTER_H

#include "model/global_state.h"
#include "model/tctl_expression.h"
#include "pipeline/stages.h"

#include <cstdint>
#include <vector>

namespace engine {

/// Passes every state that satisfies the query to its output, once per
/// satisfied disjunct, each time with the zone narrowed to where that
/// disjunct holds (the output copies what it keeps); then releases the state.
/// Always answers true.
///
/// A conjunct that cannot be evaluated makes its disjunct false for the
/// state ("Cannot evaluate property: " under the verbose-evaluation flag).
/// The zone tested by each disjunct but the last is saved in a stage-owned
/// scratch array and written back afterwards, so nothing is allocated per
/// state.
class QueryFilter : public pipeline::AbstractFilter<model::GlobalState, model::GlobalState> {
public:
  /// "old-kolmerat:EXPRESSION" (TCTLExpression*): the disjuncts of the
  /// expression replace the previous ones. Nothing is passed on.
  void setProperty(const char *key, void *value) override;
  /// Expects: output connected. Without an expression nothing is reported.
  bool put(model::GlobalState *state) override;

  size_t disjunctCount() const { return disjuncts.size(); }

private:
  /// Whether every conjunct of `disjunct` holds (narrowing the zone).
  static bool holds(const model::Disjunct &disjunct, model::GlobalState &state);
  model::DisjunctList disjuncts;
  std::vector<int32_t> savedZone;
};

/// Stores the state in the passed/waiting list (`condition`, a borrowing
/// sink) and, when the list accepted it, hands it to the query (`then`, an
/// owning one), whose answer is not looked at; a rejected state is released,
/// and so is one the list failed on. Answers whether the list accepted the
/// state.
class ReachabilityFork : public pipeline::IfThenFork<model::GlobalState> {
public:
  void setThen(pipeline::Sink<model::GlobalState> *sink) { then = sink; }
  /// Expects (asserted): both sinks set.
  bool put(model::GlobalState *state) override;
};

} // namespace engine

#endif

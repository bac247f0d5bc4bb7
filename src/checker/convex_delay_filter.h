// The delay of the liveness search for a property that is convex once the
// discrete part is fixed: time passes only as far as the property keeps
// holding, which for a convex property is one evaluation before and one after
// the delay.
#ifndef ZARVIK_CHECKER_CONVEX_DELAY_FILTER_H
#define ZARVIK_CHECKER_CONVEX_DELAY_FILTER_H

#include "base/handle.h"
#include "engine/transition_item.h"
#include "model/tctl_expression.h"
#include "pipeline/connectable.h"

namespace checker {

class ConvexDelayFilter
    : public pipeline::AbstractFilter<engine::TransitionItem, engine::TransitionItem> {
public:
  /// "old-kolmerat:EXPRESSION" (TCTLExpression*): the property, kept counted.
  void setProperty(const char *key, void *value) override;

  /// Owns the item's state (an owning sink, see pipeline/connectable.h).
  /// Evaluates the property on it (false: released,
  /// false); lets time pass unless urgency forbids it; evaluates again only
  /// for the narrowing; then, when the invariants hold, passes the item on
  /// and returns the output's answer, otherwise releases the state and
  /// returns false. An evaluation error counts as false.
  /// Expects: a property set, output connected.
  bool put(engine::TransitionItem *item) override;

  model::TCTLExpression *getProperty() const { return property.get(); }

private:
  model::TCTLExpressionHandle property;
};

} // namespace checker

#endif

/*
 * Implements an edge's setters and the operations the exploration runs on states: two forms of
 * guard evaluation, the update and the synchronisation value, each handed to the held expression.
 */
#include "model/edge.h"

#include "base/exceptions.h"
#include "model/expression.h"
#include "model/global_state.h"
#include "model/tctl_expression.h"

#include <utility>

namespace model {

Edge::Edge() = default;
Edge::~Edge() = default;

void Edge::setGuard(Expression *plain, TCTLExpression *property, std::string text) {
  plainGuard = plain;
  guard = property;
  guardText = std::move(text);
}

void Edge::setSync(Expression *expression, std::set<int> values, std::string text) {
  sync = expression;
  syncValues = std::move(values);
  syncText = std::move(text);
}

void Edge::setUpdate(Expression *expression, std::string text) {
  update = expression;
  updateText = std::move(text);
}

void Edge::setWrittenClocks(std::set<int> clocks) { resetClocks = std::move(clocks); }

bool Edge::applyGuard(PublicState &state) const {
  assert(guard);
  // Only CannotEvaluateExpression becomes false here; any other exception leaves the method.
  try {
    return guard->evaluate(state);
  } catch (const CannotEvaluateExpression &error) {
    reportEvaluationFailure("Cannot evaluate guard: ", error);
    return false;
  }
}

bool Edge::testGuard(PublicState &state) const {
  assert(plainGuard);
  try {
    // Any nonzero value, such as -1 or 2, counts as true.
    return plainGuard->evaluate(state) != 0;
  } catch (const CannotEvaluateExpression &error) {
    reportEvaluationFailure("Cannot evaluate guard: ", error);
    return false;
  }
}

void Edge::applyUpdate(PublicState &state) const {
  // A null update means the edge has no assignments, and the state is left as it is.
  if (update)
    update->evaluate(state);
}

int Edge::syncValue(PublicState &state) const {
  assert(sync);
  // There is no catch here, so an evaluation failure reaches the caller.
  return sync->evaluate(state);
}

void Edge::accept(ModelVisitor &visitor) { visitor.visitEdge(*this); }

} // namespace model

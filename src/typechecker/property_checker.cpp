// Checks of queries.

#include "typechecker/typechecker.h"

#include <cassert>

namespace ZOLT {

using namespace Constants;

void TypeChecker::checkProperty(expression_t property) {
  assert(!property.empty());
  clearPath();
  if (!checkExpression(property))
    return;
  if (!isSideEffectFree(property)) {
    handleError(property, "Property must be side effect free");
  }
  // A rate condition, a bare clock or difference, a channel or a record is
  // no state property.
  bool constraint;
  if (property.getKind() == LEADSTO) {
    constraint = isConstraint(property[0]) && isConstraint(property[1]);
  } else {
    constraint = property.getSize() > 0 && isConstraint(property[0]);
  }
  if (!constraint)
    handleError(property, "Property must be a constraint");
}

} // namespace ZOLT

// Checks of declared types: ranges and array sizes.

#include "typechecker/typechecker.h"

#include "frontend/interpreter.h"

#include <optional>
#include <set>

namespace ZOLT {

namespace {

enum class Bounds { Ordered, Reversed, Unknown };

// Evaluates the bounds of a range, lower first. `failedAt` receives the
// bound whose evaluation failed.
Bounds evaluateBounds(const Interpreter &interpreter,
                      const std::pair<expression_t, expression_t> &range, expression_t &failedAt) {
  failedAt = range.first;
  const auto lower = interpreter.tryEvaluateInt(range.first);
  if (!lower)
    return Bounds::Unknown;
  failedAt = range.second;
  const auto upper = interpreter.tryEvaluateInt(range.second);
  if (!upper)
    return Bounds::Unknown;
  return *lower > *upper ? Bounds::Reversed : Bounds::Ordered;
}

} // namespace

bool TypeChecker::checkConstantIntegerExpression(expression_t e) {
  if (!checkExpression(e))
    return false;
  if (!isInteger(e)) {
    handleError(e, "Integer expression expected");
    return false;
  }
  if (e.refersToAnyOf(getPersistentVariables())) {
    handleError(e, "Constant expression expected");
    return false;
  }
  return true;
}

// A record type used by several fields, as a chain of typedefs whose every
// level names the previous one twice, would be walked once per path through
// the chain: 2^n times for n levels, with the same diagnostics each time.
// The fields of such a record are the same symbols on every path, so the walk
// remembers the fields it has checked.
void TypeChecker::checkType(type_t type, bool inRecord) {
  std::set<symbol_t> checkedFields;
  checkTypeIn(checkedFields, type, inRecord);
}

void TypeChecker::checkTypeIn(std::set<symbol_t> &checkedFields, const type_t &type,
                              bool inRecord) {
  if (type.empty())
    return;
  const type_t base = type.getBase();
  if (base == type_t::INT || base == type_t::SCALAR) {
    const auto range = type.getRange();
    if (range.first.empty())
      return; // no range
    if (!checkConstantIntegerExpression(range.first))
      return;
    if (!checkConstantIntegerExpression(range.second))
      return;
    expression_t failedAt;
    switch (evaluateBounds(constants(), range, failedAt)) {
    case Bounds::Reversed:
      handleError(range.second, "Invalid integer range");
      break;
    case Bounds::Unknown:
      // A bound over a template parameter is known only per instance.
      if (inRecord)
        handleError(failedAt, "Parameterised types not allowed in records");
      break;
    case Bounds::Ordered:
      break;
    }
  } else if (base == type_t::ARRAY) {
    const type_t size = type.getArraySize();
    checkTypeIn(checkedFields, size, false);
    checkTypeIn(checkedFields, type.getSub(), inRecord);
    if (size.empty() || !isIntegralType(size))
      return;
    const auto range = size.getRange();
    if (range.first.empty())
      return;
    expression_t failedAt;
    switch (evaluateBounds(constants(), range, failedAt)) {
    case Bounds::Reversed:
      handleError(range.second, "Invalid array size");
      break;
    case Bounds::Unknown:
      if (inRecord)
        handleError(range.second, "Parameterised types not allowed in records");
      break;
    case Bounds::Ordered:
      break;
    }
  } else if (base == type_t::RECORD) {
    const frame_t fields = type.getRecordFields();
    if (fields.empty())
      return;
    for (int32_t i = 0; i < fields.getSize(); ++i) {
      const symbol_t field = fields[i];
      if (checkedFields.insert(field).second)
        checkTypeIn(checkedFields, field.getType(), true);
    }
  }
}

} // namespace ZOLT

// Checks of declared types: ranges and array sizes.

#include "typechecker/typechecker.h"

#include "frontend/interpreter.h"

namespace ZOLT {

namespace {

enum class Bounds { Ordered, Reversed, Unknown };

// Evaluates the bounds of a range, lower first. `failedAt` receives the
// bound whose evaluation failed.
Bounds evaluateBounds(const Interpreter& interpreter,
                      const std::pair<expression_t, expression_t>& range,
                      expression_t& failedAt) {
  int32_t lower = 0;
  failedAt = range.first;
  try {
    lower = interpreter.evaluateInt(range.first);
    failedAt = range.second;
    const int32_t upper = interpreter.evaluateInt(range.second);
    return lower > upper ? Bounds::Reversed : Bounds::Ordered;
  } catch (const InterpreterException&) {
    return Bounds::Unknown;
  }
}

} // namespace

bool TypeChecker::checkConstantIntegerExpression(expression_t e) {
  if (!checkExpression(e)) return false;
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

void TypeChecker::checkType(type_t type, bool inRecord) {
  if (type.empty()) return;
  const type_t base = type.getBase();
  if (base == type_t::INT || base == type_t::SCALAR) {
    const auto range = type.getRange();
    if (range.first.empty()) return; // no range
    if (!checkConstantIntegerExpression(range.first)) return;
    if (!checkConstantIntegerExpression(range.second)) return;
    Interpreter interpreter(system->getConstantValuation());
    expression_t failedAt;
    switch (evaluateBounds(interpreter, range, failedAt)) {
    case Bounds::Reversed:
      handleError(range.second, "Invalid integer range");
      break;
    case Bounds::Unknown:
      // A bound over a template parameter is known only per instance.
      if (inRecord) handleError(failedAt, "Parameterised types not allowed in records");
      break;
    case Bounds::Ordered:
      break;
    }
  } else if (base == type_t::ARRAY) {
    const type_t size = type.getArraySize();
    checkType(size, false);
    checkType(type.getSub(), inRecord);
    if (size.empty() || !isIntegralType(size)) return;
    const auto range = size.getRange();
    if (range.first.empty()) return;
    Interpreter interpreter(system->getConstantValuation());
    expression_t failedAt;
    switch (evaluateBounds(interpreter, range, failedAt)) {
    case Bounds::Reversed:
      handleError(range.second, "Invalid array size");
      break;
    case Bounds::Unknown:
      if (inRecord) handleError(range.second, "Parameterised types not allowed in records");
      break;
    case Bounds::Ordered:
      break;
    }
  } else if (base == type_t::RECORD) {
    const frame_t fields = type.getRecordFields();
    if (fields.empty()) return;
    for (int32_t i = 0; i < fields.getSize(); ++i) checkType(fields[i].getType(), true);
  }
}

} // namespace ZOLT

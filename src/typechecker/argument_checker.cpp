// Checks of function calls and of arguments against their parameters.

#include "typechecker/typechecker.h"

#include "frontend/interpreter.h"

#include <optional>
#include <vector>

namespace ZOLT {

int32_t TypeChecker::channelKind(const type_t &channel) {
  if (channel.hasPrefix(prefix::URGENT))
    return 0;
  if (channel.hasPrefix(prefix::BROADCAST))
    return 1;
  return 2;
}

void TypeChecker::checkFunctionCall(expression_t call) {
  const frame_t parameters = call[0].getType().getParameters();
  const uint32_t n = parameters.empty() ? 0 : uint32_t(parameters.getSize());
  const uint32_t m = call.getSize() - 1;
  if (m < n) {
    handleError(call, "Too few arguments");
  } else if (m > n) {
    for (uint32_t i = n + 1; i <= m; ++i)
      handleError(call[i], "Too many arguments");
  } else {
    const Interpreter &interpreter = constants();
    for (uint32_t j = 0; j < n; ++j) {
      checkArgument(interpreter, parameters[int32_t(j)].getType(), call[j + 1]);
    }
  }
}

namespace {

// The check of an integer argument against a parameter with a range.
// Returns the message, or null when the argument fits.
const char *checkIntegerRange(const Interpreter &interpreter, const type_t &parameter,
                              const type_t &argumentType, const expression_t &argument,
                              bool reference, bool constant, bool leftValue) {
  // The argument's range: its declared bounds for a left value, else the
  // span of the values it evaluates to.
  std::optional<range_t> pr = interpreter.tryEvaluateRange(parameter.getRange());
  std::optional<range_t> ar;
  if (pr && leftValue) {
    ar = interpreter.tryEvaluateRange(argumentType.getRange());
  } else if (pr) {
    if (const auto values = interpreter.tryEvaluate(argument)) {
      ar = range_t();
      for (int32_t v : *values)
        ar = ar->join(range_t(v));
    }
  }
  if (!pr || !ar) {
    // Not constant: a reference must at least be declared with the same
    // bounds; a value is accepted.
    if (reference && !sameRange(parameter, argumentType)) {
      return "Range of argument does not match range of formal parameter";
    }
    return nullptr;
  }
  if (leftValue) {
    if (reference && !constant && *pr != *ar) {
      return "Range of argument does not match range of formal parameter";
    }
    // A constant reference reads the argument's own value, so every value
    // of the argument must be one the parameter can hold.
    if (reference && constant && (!pr->lowerNotAbove(*ar) || ar->upper > pr->upper)) {
      return "Range of argument is outside of the range of the formal parameter";
    }
    if (pr->intersect(*ar).isEmpty()) {
      return "Range of argument is outside of the range of the formal parameter";
    }
  } else if (!pr->lowerNotAbove(*ar) || ar->upper > pr->upper) {
    // Every value the argument can take must lie in the parameter's range.
    return "Range of argument is outside of the range of the formal parameter";
  }
  return nullptr;
}

} // namespace

void TypeChecker::checkArgument(const Interpreter &interpreter, type_t parameter,
                                expression_t argument) {
  // The flags belong to the parameter as declared, before any array level
  // is stripped.
  const bool reference = parameter.hasPrefix(prefix::REFERENCE);
  const bool constant = parameter.hasPrefix(prefix::CONSTANT);
  type_t p = parameter;
  type_t a = argument.getType();
  bool leftValue = isLeftValue(argument);

  if (reference && !constant && !leftValue) {
    handleError(argument, "Reference parameter requires left value argument");
    return;
  }
  if (!reference) {
    if (hasBase(p, type_t::INT) && hasBase(a, type_t::BOOL)) {
      a = type_t::createInteger(expression_t::createConstant(argument.getPosition(), 0),
                                expression_t::createConstant(argument.getPosition(), 1));
      leftValue = false;
    } else if (hasBase(p, type_t::BOOL) && hasBase(a, type_t::INT)) {
      a = type_t::BOOL;
      leftValue = false;
    }
  }
  while (hasBase(p, type_t::ARRAY)) {
    if (!hasBase(a, type_t::ARRAY)) {
      handleError(argument, "Incompatible type");
      return;
    }
    const type_t sp = p.getArraySize();
    const type_t sa = a.getArraySize();
    const bool sizesMatch = hasBase(sp, type_t::INT) && hasBase(sa, type_t::INT)
                                ? sameRange(sp, sa)
                                : isIntegralType(sa) && isIntegralType(sp) && sa == sp;
    if (!sizesMatch) {
      handleError(argument, "Incompatible type");
      return;
    }
    p = p.getSub();
    a = a.getSub();
  }
  if (p.empty() || a.empty() || p.getBase() != a.getBase()) {
    handleError(argument, "Incompatible argument");
    return;
  }
  const type_t base = p.getBase();
  const char *message = nullptr;
  if (base == type_t::INT) {
    if (!p.getRange().first.empty()) {
      message = checkIntegerRange(interpreter, p, a, argument, reference, constant, leftValue);
    }
  } else if (base == type_t::RECORD) {
    if (a.getFrame() != p.getFrame())
      message = "Argument has incompatible type";
  } else if (base == type_t::CHANNEL) {
    if (channelKind(a) < channelKind(p))
      message = "Incompatible channel type";
  } else if (base == type_t::SCALAR) {
    if (a != p)
      message = "Argument has incompatible type";
  }
  if (message)
    handleError(argument, message);
}

} // namespace ZOLT

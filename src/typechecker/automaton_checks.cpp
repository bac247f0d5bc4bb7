// Checks of the parts of an automaton: location invariants (split into
// their plain part and their rate), the four labels of an edge, and the
// arguments of an instantiation.

#include "typechecker/typechecker.h"

#include "frontend/interpreter.h"

namespace ZOLT {

using namespace Constants;

void TypeChecker::visitLocation(location_t &location) {
  if (location.invariant.empty())
    return;
  setInvariantPath(location);
  if (!checkExpression(location.invariant))
    return;
  bool valid = true;
  if (!isInvariantWR(location.invariant)) {
    handleError(location.invariant, "Invalid invariant expression");
    valid = false;
  }
  if (!isSideEffectFree(location.invariant)) {
    handleError(location.invariant, "Invariant must be side effect free");
    valid = false;
  }
  // An invariant that failed its checks is left whole: splitting it would
  // read parts that are not there, and the model is not compiled anyway.
  if (!valid)
    return;
  InvariantParts parts;
  parts.splitInvariant(location.invariant);
  location.invariant = parts.invariant;
  // Only the leftmost rate condition is kept.
  if (!parts.rates.empty())
    location.rate = parts.rates.front().second;
}

namespace {

bool isConstantOne(const expression_t &e) {
  return !e.empty() && e.getKind() == CONSTANT && e.getValue() == 1;
}

} // namespace

void TypeChecker::visitEdge(edge_t &edge) {
  setSelectPath(edge);
  if (!edge.select.empty()) {
    for (int32_t i = 0; i < edge.select.getSize(); ++i)
      checkType(edge.select[i].getType(), false);
  }

  setGuardPath(edge);
  if (!edge.guard.empty() && checkExpression(edge.guard)) {
    if (!isGuard(edge.guard)) {
      handleError(edge.guard, "Invalid guard");
    } else if (!isSideEffectFree(edge.guard)) {
      handleError(edge.guard, "Guard must be side effect free");
    }
  }

  if (!edge.sync.empty()) {
    setSyncPath(edge);
    if (checkExpression(edge.sync)) {
      const expression_t channel = edge.sync[0];
      // Decided on the guard's type whether or not the guard passed.
      const bool clockGuard = !edge.guard.empty() && !isValue(edge.guard);
      const type_t channelType = channel.getType();
      if (!hasBase(channelType, type_t::CHANNEL)) {
        handleError(channel, "Channel expected");
      } else if (!isSideEffectFree(edge.sync)) {
        handleError(edge.sync, "Synchronisation must be side effect free");
      } else if (channelType.hasPrefix(prefix::URGENT) && clockGuard) {
        handleError(edge.sync, "Clock guards are not allowed on urgent edges");
      } else if (channelType.hasPrefix(prefix::BROADCAST) &&
                 edge.sync.getSyncDirection() == SYNC_RECV && clockGuard) {
        handleError(edge.sync, "Clock guards are not allowed on broadcast receivers");
      }
    }
  }

  setAssignmentPath(edge);
  const expression_t &assignment = edge.assignment;
  if (checkExpression(assignment) && !assignment.empty()) {
    if (!isValue(assignment) && !isIntegral(assignment) && !isClock(assignment) &&
        !isRecord(assignment) && !isCost(assignment) && !isVoid(assignment)) {
      handleError(assignment, "Invalid assignment expression");
    }
    // The builder puts the constant 1 where no assignment label was given.
    if (!isConstantOne(assignment) && isSideEffectFree(assignment)) {
      handleWarning(assignment, "Expression does not have any effect");
    }
  }
  clearPath();
}

void TypeChecker::visitInstance(instance_t &instance) {
  // Constant parameters evaluate to their arguments in this instance.
  Interpreter::valuation_t valuation = system->getConstantValuation();
  for (const auto &binding : instance.arguments)
    valuation[binding.first] = binding.second;
  Interpreter interpreter(valuation);

  setInstantiationPath();
  // Symbols order by creation, so the arguments come in parameter order.
  for (auto &binding : instance.arguments) {
    const type_t parameterType = binding.first.getType();
    expression_t &argument = binding.second;
    if (!checkExpression(argument))
      continue;
    if (!isSideEffectFree(argument)) {
      handleError(argument, "Argument must be side effect free");
      continue;
    }
    const bool reference = parameterType.hasPrefix(prefix::REFERENCE);
    const bool constant = parameterType.hasPrefix(prefix::CONSTANT);
    const bool persistent = argument.refersToAnyOf(getPersistentVariables());
    bool incompatible = false;
    if (!reference) {
      incompatible = persistent;
    } else if (!constant) {
      incompatible = !isUniqueReference(argument);
    } else {
      incompatible = persistent && !isUniqueReference(argument);
    }
    if (incompatible) {
      handleError(argument, "Incompatible argument");
      continue;
    }
    checkArgument(interpreter, parameterType, argument);
  }
}

} // namespace ZOLT

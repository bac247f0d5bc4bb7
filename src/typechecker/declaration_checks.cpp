// Checks of declared variables, template parameters and progress measures,
// and the constant valuation they leave behind.

#include "typechecker/typechecker.h"

namespace ZOLT {

void TypeChecker::visitVariable(variable_t &variable) {
  checkVariable(variable);
  // The valuation holds the checked, possibly rewritten initialiser, so
  // later evaluations see braced constants in the order of their type.
  const type_t type = variable.symbol.getType();
  if (!type.empty() && type.hasPrefix(prefix::CONSTANT)) {
    system->getConstantValuation()[variable.symbol] = variable.initialiser;
    constantInterpreter.reset(); // it read the initialiser as written
  }
}

void TypeChecker::checkVariable(variable_t &variable) {
  setDeclarationPath();
  checkType(variable.symbol.getType(), false);
  checkVariableInitialiser(variable);
}

bool TypeChecker::visitTemplateBefore(template_t &templ) {
  ContextVisitor::visitTemplateBefore(templ);
  setParameterPath();
  const frame_t &parameters = templ.parameters;
  if (!parameters.empty()) {
    for (int32_t i = 0; i < parameters.getSize(); ++i)
      checkType(parameters[i].getType(), false);
  }
  return true;
}

void TypeChecker::visitSystemAfter(TimedAutomataSystem &checked) {
  std::list<progress_t> &measures = checked.getGlobals().progress;
  if (measures.empty())
    return;
  setSystemPath();
  for (progress_t &progress : measures)
    visitProgressMeasure(progress);
  clearPath();
}

void TypeChecker::visitProgressMeasure(progress_t &progress) {
  // Both parts are judged by their types whether or not they passed.
  checkExpression(progress.guard);
  checkExpression(progress.measure);
  if (!progress.guard.empty() && !isValue(progress.guard)) {
    handleError(progress.guard, "Progress measure must evaluate to a boolean");
  }
  if (!isValue(progress.measure)) {
    handleError(progress.measure, "Progress measure must evaluate to a value");
  }
}

} // namespace ZOLT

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
    checkConstantSize(variable);
    system->getConstantValuation()[variable.symbol] = variable.initialiser;
    // The interpreter read the initialiser as written; it keeps what it
    // knows of every other constant. Each constant is evaluated here, in
    // the order of declaration, so that a long chain of constants each
    // defined by the one before is evaluated one step at a time, never
    // through the whole chain at once.
    if (constantInterpreter)
      constantInterpreter->define(variable.symbol, variable.initialiser);
    constants().learn(variable.symbol);
  }
}

void TypeChecker::checkConstantSize(const variable_t &variable) {
  if (variable.initialiser.empty())
    return;
  try {
    const int32_t size = constants().sizeOfType(variable.symbol.getType());
    if (size > 0 && size_t(size) > Interpreter::maxValueSize)
      handleError(variable.initialiser, "Constant value too large (more than 16777216 values)");
  } catch (const InterpreterException &) {
    // A type whose size cannot be worked out has been reported as such.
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

#include "typechecker/typechecker.h"

#include <cassert>

namespace ZOLT {

using namespace Constants;

TypeChecker::TypeChecker(TimedAutomataSystem *system, ErrorHandler *handler)
    : ContextVisitor(handler), system(system) {
  assert(system);
  // Every side-effect and constant test must see the whole system, so the
  // persistent set is complete before anything is checked.
  system->accept(persistentVariables);
  // The update expressions are checked here, with the empty path.
  checkExpression(system->getBeforeUpdate());
  checkExpression(system->getAfterUpdate());
}

TypeChecker::~TypeChecker() = default;

const Interpreter &TypeChecker::constants() {
  if (!constantInterpreter)
    constantInterpreter.emplace(system->getConstantValuation());
  return *constantInterpreter;
}

void TypeChecker::checkStandaloneExpression(expression_t e) { checkExpression(e); }

bool TypeChecker::isSideEffectFree(const expression_t &e) const {
  return e.empty() || !e.changesAnyOf(persistentVariables.get());
}

bool TypeChecker::isUniqueReference(const expression_t &start) const {
  expression_t e = start;
  while (!e.empty()) {
    const int32_t kind = e.getKind();
    if (kind == IDENTIFIER) {
      return !e.getType().empty() && !e.getType().hasPrefix(prefix::CONSTANT);
    } else if (kind == ARRAY) {
      if (e[1].refersToAnyOf(persistentVariables.get()))
        return false;
      e = e[0];
    } else if ((kind >= ASSIGN && kind <= ASSRSHIFT) || kind == PREINCREMENT ||
               kind == PREDECREMENT || kind == DOT) {
      e = e[0];
    } else if (kind == COMMA) {
      e = e[1];
    } else {
      return false;
    }
  }
  return false;
}

} // namespace ZOLT

// Checks of function bodies, statement by statement, and the sets of
// symbols each function changes and reads.

#include "typechecker/typechecker.h"

#include <initializer_list>
#include <vector>

namespace ZOLT {

using namespace Constants;

namespace {

bool writesItsOperand(int32_t kind) {
  return (kind >= ASSIGN && kind <= ASSRSHIFT) || kind == POSTINCREMENT || kind == PREINCREMENT ||
         kind == POSTDECREMENT || kind == PREDECREMENT;
}

/// Inserts every variable whose storage the target may designate: through
/// fields and elements down to the identifier, through both branches of an
/// inline if, through the second operand of a comma and the target of an
/// assignment or pre-increment.
void insertStorage(const expression_t &target, std::set<symbol_t> &changes) {
  std::vector<expression_t> todo{target};
  while (!todo.empty()) {
    const expression_t t = todo.back();
    todo.pop_back();
    if (t.empty())
      continue;
    const int32_t kind = t.getKind();
    if (kind == IDENTIFIER) {
      const symbol_t symbol = t.getSymbol();
      if (!symbol.empty())
        changes.insert(symbol);
    } else if (kind == DOT || kind == ARRAY || (kind >= ASSIGN && kind <= ASSRSHIFT) ||
               kind == PREINCREMENT || kind == PREDECREMENT) {
      todo.push_back(t[0]);
    } else if (kind == INLINEIF) {
      todo.push_back(t[1]);
      todo.push_back(t[2]);
    } else if (kind == COMMA) {
      todo.push_back(t[1]);
    }
  }
}

/// Adds the variables behind every target that a statement tree writes. The
/// general change collection names a target by its one designated symbol:
/// a written field (also one reached through an element of it) by the
/// field's own symbol, which is no variable, and an inline if by its
/// then-branch only. Without the variables themselves, a function that
/// writes a field of a global record, or a global in the else-branch, would
/// count as free of side effects.
class TargetStorageCollector : public ExpressionVisitor {
public:
  explicit TargetStorageCollector(std::set<symbol_t> &changes) : changes(changes) {}

  void visitExpression(expression_t root) override {
    std::vector<expression_t> todo{root};
    while (!todo.empty()) {
      expression_t e = todo.back();
      todo.pop_back();
      if (e.empty())
        continue;
      const int32_t kind = e.getKind();
      if (writesItsOperand(kind)) {
        insertStorage(e[0], changes);
      } else if (kind == FUNCALL) {
        addReferenceArguments(e);
      }
      for (uint32_t i = 0; i < e.getSize(); ++i)
        todo.push_back(e[i]);
    }
  }

private:
  // An argument passed to a non-constant reference parameter may be written.
  void addReferenceArguments(const expression_t &call) {
    const type_t callee = call[0].getType();
    if (!hasBase(callee, type_t::FUNCTION))
      return;
    const frame_t parameters = callee.getParameters();
    if (parameters.empty())
      return;
    for (uint32_t i = 1; i < call.getSize() && int32_t(i - 1) < parameters.getSize(); ++i) {
      const type_t p = parameters[int32_t(i - 1)].getType();
      if (!p.empty() && p.hasPrefix(prefix::REFERENCE) && !p.hasPrefix(prefix::CONSTANT)) {
        insertStorage(call[i], changes);
      }
    }
  }

  std::set<symbol_t> &changes;
};

/// One walk of a function body that hands every expression to each of the
/// collectors: those of its statements, and the initialiser of every local
/// variable, in nested blocks too. A collector's own walk reaches only the
/// expressions of statements, but a local may be initialised with a side
/// effect or from a global, and both belong to the function's change and
/// read sets.
class FunctionEffectWalk : public ExpressionVisitor {
public:
  explicit FunctionEffectWalk(std::initializer_list<ExpressionVisitor *> collectors)
      : collectors(collectors) {}

  void visitExpression(expression_t e) override {
    for (ExpressionVisitor *collector : collectors)
      collector->visitExpression(e);
  }

  int32_t visitBlockStatement(BlockStatement &block) override {
    const frame_t locals = block.getFrame();
    for (int32_t i = 0; !locals.empty() && i < locals.getSize(); ++i) {
      // Parameters and type names carry no record; locals a variable_t.
      const auto *variable = static_cast<const variable_t *>(locals[i].getData());
      if (variable != nullptr && !variable->initialiser.empty()) {
        visitExpression(variable->initialiser);
      }
    }
    return ExpressionVisitor::visitBlockStatement(block);
  }

private:
  std::vector<ExpressionVisitor *> collectors;
};

} // namespace

void TypeChecker::visitFunction(function_t &function) {
  setDeclarationPath();
  currentFunction = &function;
  if (function.body)
    visitBlockStatement(*function.body);
  currentFunction = nullptr;
  clearPath();
  collectFunctionEffects(function);
}

void TypeChecker::collectFunctionEffects(function_t &function) {
  if (!function.body)
    return;
  CollectChangesVisitor changes(function.changes, function.calls);
  TargetStorageCollector targets(function.changes);
  CollectDependenciesVisitor depends(function.depends, function.calls);
  FunctionEffectWalk walk{&changes, &targets, &depends};
  function.body->accept(walk);
}

void TypeChecker::checkFunctionExpression(expression_t e) {
  if (!isValue(e) && !isClock(e) && !isRecord(e) && !isVoid(e) && !isIntegral(e)) {
    handleError(e, "Invalid expression in function");
  }
}

void TypeChecker::checkCondition(expression_t e) {
  if (!isValue(e))
    handleError(e, "Boolean expected");
}

void TypeChecker::checkFunctionPart(const expression_t &e) {
  if (checkExpression(e) && !e.empty())
    checkFunctionExpression(e);
}

void TypeChecker::checkConditionPart(const expression_t &e) {
  if (checkExpression(e) && !e.empty())
    checkCondition(e);
}

int32_t TypeChecker::visitExprStatement(ExprStatement &stat) {
  checkFunctionPart(stat.expr);
  return 0;
}

int32_t TypeChecker::visitForStatement(ForStatement &stat) {
  checkFunctionPart(stat.init);
  checkConditionPart(stat.cond);
  checkFunctionPart(stat.step);
  stat.stat->accept(*this);
  return 0;
}

int32_t TypeChecker::visitIterationStatement(IterationStatement &stat) {
  if (!stat.symbol.empty())
    checkType(stat.symbol.getType(), false);
  stat.stat->accept(*this);
  return 0;
}

int32_t TypeChecker::visitWhileStatement(WhileStatement &stat) {
  checkConditionPart(stat.cond);
  stat.stat->accept(*this);
  return 0;
}

int32_t TypeChecker::visitDoWhileStatement(DoWhileStatement &stat) {
  // The condition is checked before the body.
  checkConditionPart(stat.cond);
  stat.stat->accept(*this);
  return 0;
}

int32_t TypeChecker::visitBlockStatement(BlockStatement &block) {
  const frame_t locals = block.getFrame();
  if (!locals.empty()) {
    for (int32_t i = 0; i < locals.getSize(); ++i) {
      symbol_t symbol = locals[i];
      checkType(symbol.getType(), false);
      // Locals need be neither constant nor free of side effects.
      auto *variable = static_cast<variable_t *>(symbol.getData());
      if (variable == nullptr || variable->initialiser.empty())
        continue;
      checkExpression(variable->initialiser);
      matchInitialiser(*variable);
    }
  }
  for (Statement *statement : block) {
    if (statement)
      statement->accept(*this);
  }
  return 0;
}

int32_t TypeChecker::visitSwitchStatement(SwitchStatement &stat) {
  checkExpression(stat.cond);
  return visitBlockStatement(stat);
}

int32_t TypeChecker::visitCaseStatement(CaseStatement &stat) {
  checkExpression(stat.cond);
  return visitBlockStatement(stat);
}

int32_t TypeChecker::visitIfStatement(IfStatement &stat) {
  checkConditionPart(stat.cond);
  stat.trueCase->accept(*this);
  if (stat.falseCase)
    stat.falseCase->accept(*this);
  return 0;
}

int32_t TypeChecker::visitReturnStatement(ReturnStatement &stat) {
  // A function with a result may return without a value.
  if (stat.value.empty() || currentFunction == nullptr)
    return 0;
  checkExpression(stat.value);
  const type_t result = currentFunction->symbol.getType().getSub();
  checkArgument(constants(), result, stat.value);
  return 0;
}

} // namespace ZOLT

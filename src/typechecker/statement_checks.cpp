// Checks of function bodies, statement by statement, and the sets of
// symbols each function changes and reads.

#include "typechecker/typechecker.h"

#include "frontend/interpreter.h"

#include <vector>

namespace ZOLT {

using namespace Constants;

namespace {

bool writesItsOperand(int32_t kind) {
  return (kind >= ASSIGN && kind <= ASSRSHIFT) || kind == POSTINCREMENT ||
         kind == PREINCREMENT || kind == POSTDECREMENT || kind == PREDECREMENT;
}

/// The variable whose storage a target designates: through fields and
/// elements down to the identifier; empty when there is none.
symbol_t storageOf(expression_t target) {
  while (!target.empty()) {
    const int32_t kind = target.getKind();
    if (kind == IDENTIFIER) return target.getSymbol();
    if (kind == DOT || kind == ARRAY) {
      target = target[0];
    } else {
      return symbol_t();
    }
  }
  return symbol_t();
}

/// Adds the record (or array of records) variable behind every field that
/// a statement tree writes. The general change collection names a written
/// field by the field's own symbol, which is no variable: without the
/// record, a function that writes a field of a global record would count as
/// free of side effects.
class FieldWriteCollector : public ExpressionVisitor {
public:
  explicit FieldWriteCollector(std::set<symbol_t>& changes) : changes(changes) {}

  void visitExpression(expression_t root) override {
    std::vector<expression_t> todo{root};
    while (!todo.empty()) {
      expression_t e = todo.back();
      todo.pop_back();
      if (e.empty()) continue;
      const int32_t kind = e.getKind();
      if (writesItsOperand(kind)) {
        addField(e[0]);
      } else if (kind == FUNCALL) {
        addReferenceArguments(e);
      }
      for (uint32_t i = 0; i < e.getSize(); ++i) todo.push_back(e[i]);
    }
  }

private:
  void addField(const expression_t& target) {
    if (target.empty() || target.getKind() != DOT) return;
    const symbol_t storage = storageOf(target);
    if (!storage.empty()) changes.insert(storage);
  }

  // A field passed to a non-constant reference parameter may be written.
  void addReferenceArguments(const expression_t& call) {
    const type_t callee = call[0].getType();
    if (!hasBase(callee, type_t::FUNCTION)) return;
    const frame_t parameters = callee.getParameters();
    if (parameters.empty()) return;
    for (uint32_t i = 1; i < call.getSize() && int32_t(i - 1) < parameters.getSize(); ++i) {
      const type_t p = parameters[int32_t(i - 1)].getType();
      if (!p.empty() && p.hasPrefix(prefix::REFERENCE) && !p.hasPrefix(prefix::CONSTANT)) {
        addField(call[i]);
      }
    }
  }

  std::set<symbol_t>& changes;
};

} // namespace

void TypeChecker::visitFunction(function_t& function) {
  setDeclarationPath();
  currentFunction = &function;
  if (function.body) visitBlockStatement(*function.body);
  currentFunction = nullptr;
  clearPath();
  collectFunctionEffects(function);
}

void TypeChecker::collectFunctionEffects(function_t& function) {
  if (!function.body) return;
  CollectChangesVisitor changes(function.changes);
  function.body->accept(changes);
  FieldWriteCollector fields(function.changes);
  function.body->accept(fields);
  CollectDependenciesVisitor depends(function.depends);
  function.body->accept(depends);
}

void TypeChecker::checkFunctionExpression(expression_t e) {
  if (!isValue(e) && !isClock(e) && !isRecord(e) && !isVoid(e) && !isIntegral(e)) {
    handleError(e, "Invalid expression in function");
  }
}

void TypeChecker::checkCondition(expression_t e) {
  if (!isValue(e)) handleError(e, "Boolean expected");
}

void TypeChecker::checkFunctionPart(const expression_t& e) {
  if (checkExpression(e) && !e.empty()) checkFunctionExpression(e);
}

void TypeChecker::checkConditionPart(const expression_t& e) {
  if (checkExpression(e) && !e.empty()) checkCondition(e);
}

int32_t TypeChecker::visitEmptyStatement(EmptyStatement&) { return 0; }

int32_t TypeChecker::visitExprStatement(ExprStatement& stat) {
  checkFunctionPart(stat.expr);
  return 0;
}

int32_t TypeChecker::visitForStatement(ForStatement& stat) {
  checkFunctionPart(stat.init);
  checkConditionPart(stat.cond);
  checkFunctionPart(stat.step);
  stat.stat->accept(*this);
  return 0;
}

int32_t TypeChecker::visitIterationStatement(IterationStatement& stat) {
  if (!stat.symbol.empty()) checkType(stat.symbol.getType(), false);
  stat.stat->accept(*this);
  return 0;
}

int32_t TypeChecker::visitWhileStatement(WhileStatement& stat) {
  checkConditionPart(stat.cond);
  stat.stat->accept(*this);
  return 0;
}

int32_t TypeChecker::visitDoWhileStatement(DoWhileStatement& stat) {
  // The condition is checked before the body.
  checkConditionPart(stat.cond);
  stat.stat->accept(*this);
  return 0;
}

int32_t TypeChecker::visitBlockStatement(BlockStatement& block) {
  const frame_t locals = block.getFrame();
  if (!locals.empty()) {
    for (int32_t i = 0; i < locals.getSize(); ++i) {
      symbol_t symbol = locals[i];
      checkType(symbol.getType(), false);
      // Locals need be neither constant nor free of side effects.
      auto* variable = static_cast<variable_t*>(symbol.getData());
      if (variable == nullptr || variable->initialiser.empty()) continue;
      checkExpression(variable->initialiser);
      matchInitialiser(*variable);
    }
  }
  for (Statement* statement : block) {
    if (statement) statement->accept(*this);
  }
  return 0;
}

int32_t TypeChecker::visitSwitchStatement(SwitchStatement& stat) {
  checkExpression(stat.cond);
  return visitBlockStatement(stat);
}

int32_t TypeChecker::visitCaseStatement(CaseStatement& stat) {
  checkExpression(stat.cond);
  return visitBlockStatement(stat);
}

int32_t TypeChecker::visitDefaultStatement(DefaultStatement& stat) {
  return visitBlockStatement(stat);
}

int32_t TypeChecker::visitIfStatement(IfStatement& stat) {
  checkConditionPart(stat.cond);
  stat.trueCase->accept(*this);
  if (stat.falseCase) stat.falseCase->accept(*this);
  return 0;
}

int32_t TypeChecker::visitBreakStatement(BreakStatement&) { return 0; }

int32_t TypeChecker::visitContinueStatement(ContinueStatement&) { return 0; }

int32_t TypeChecker::visitReturnStatement(ReturnStatement& stat) {
  // A function with a result may return without a value.
  if (stat.value.empty() || currentFunction == nullptr) return 0;
  checkExpression(stat.value);
  const type_t result = currentFunction->symbol.getType().getSub();
  Interpreter interpreter(system->getConstantValuation());
  checkArgument(interpreter, result, stat.value);
  return 0;
}

} // namespace ZOLT

/*
 * Frees the sub-statements each statement owns, sends each statement class to its own visitor
 * operation, and defines two walks over statement trees. A walk starts when the caller calls
 * `accept` on the root. That calls the visitor's operation for the class, which goes on to the
 * children by calling `accept` on them. AbstractStatementVisitor passes the results of the
 * children upward. ExpressionVisitor first hands each expression to `visitExpression` and answers
 * 0, except for loops, which answer their body's result. The two collecting visitors only decide
 * what `visitExpression` gathers, and that choice depends on whether they were given a list of
 * calls.
 */
#include "frontend/statement.h"

#include <cassert>

namespace ZOLT {

// --- statements -------------------------------------------------------------

ForStatement::~ForStatement() { delete stat; }
// The constructor asserts that the body is not null, so this deletes exactly one owned statement.
IterationStatement::~IterationStatement() { delete stat; }
WhileStatement::~WhileStatement() { delete stat; }
DoWhileStatement::~DoWhileStatement() { delete stat; }

IfStatement::~IfStatement() {
  delete trueCase;
  delete falseCase;
}

// Each pointer is taken out of the vector before it is deleted, so the vector never holds a
// pointer that has already been freed while the loop runs.
BlockStatement::~BlockStatement() {
  while (!statements.empty()) {
    Statement *last = statements.back();
    statements.pop_back();
    delete last; // null entries are skipped by delete itself
  }
}

// Unlike `pop`, the block keeps ownership of the statement returned here and will still delete it.
Statement *BlockStatement::back() const {
  assert(!statements.empty());
  return statements.back();
}

// After this call the block no longer deletes the statement it returns, so the caller must delete
// it or push it into another owner.
Statement *BlockStatement::pop() {
  assert(!statements.empty());
  Statement *last = statements.back();
  statements.pop_back();
  return last;
}

// Each `accept` double-dispatches to the visitor operation named after its own class and hands
// back that operation's result unchanged.
int32_t EmptyStatement::accept(StatementVisitor &v) { return v.visitEmptyStatement(*this); }
int32_t ExprStatement::accept(StatementVisitor &v) { return v.visitExprStatement(*this); }
int32_t ForStatement::accept(StatementVisitor &v) { return v.visitForStatement(*this); }
int32_t IterationStatement::accept(StatementVisitor &v) { return v.visitIterationStatement(*this); }
int32_t WhileStatement::accept(StatementVisitor &v) { return v.visitWhileStatement(*this); }
int32_t DoWhileStatement::accept(StatementVisitor &v) { return v.visitDoWhileStatement(*this); }
int32_t BlockStatement::accept(StatementVisitor &v) { return v.visitBlockStatement(*this); }
int32_t SwitchStatement::accept(StatementVisitor &v) { return v.visitSwitchStatement(*this); }
int32_t CaseStatement::accept(StatementVisitor &v) { return v.visitCaseStatement(*this); }
int32_t DefaultStatement::accept(StatementVisitor &v) { return v.visitDefaultStatement(*this); }
int32_t IfStatement::accept(StatementVisitor &v) { return v.visitIfStatement(*this); }
int32_t BreakStatement::accept(StatementVisitor &v) { return v.visitBreakStatement(*this); }
int32_t ContinueStatement::accept(StatementVisitor &v) { return v.visitContinueStatement(*this); }
int32_t ReturnStatement::accept(StatementVisitor &v) { return v.visitReturnStatement(*this); }

// --- default walk -----------------------------------------------------------

int32_t AbstractStatementVisitor::visitStatement(Statement &) { return 0; }

// Empty, expression, break, continue and return statements all end up in `visitStatement`. A
// subclass can override that one method to handle every leaf statement.
int32_t AbstractStatementVisitor::visitEmptyStatement(EmptyStatement &s) {
  return visitStatement(s);
}
int32_t AbstractStatementVisitor::visitExprStatement(ExprStatement &s) { return visitStatement(s); }
int32_t AbstractStatementVisitor::visitBreakStatement(BreakStatement &s) {
  return visitStatement(s);
}
int32_t AbstractStatementVisitor::visitContinueStatement(ContinueStatement &s) {
  return visitStatement(s);
}
int32_t AbstractStatementVisitor::visitReturnStatement(ReturnStatement &s) {
  return visitStatement(s);
}

// The loop expressions (init, cond, step) are not looked at here. Only the body is walked, and its
// result becomes the loop's result.
int32_t AbstractStatementVisitor::visitForStatement(ForStatement &s) {
  return s.stat->accept(*this);
}
int32_t AbstractStatementVisitor::visitIterationStatement(IterationStatement &s) {
  return s.stat->accept(*this);
}
int32_t AbstractStatementVisitor::visitWhileStatement(WhileStatement &s) {
  return s.stat->accept(*this);
}
int32_t AbstractStatementVisitor::visitDoWhileStatement(DoWhileStatement &s) {
  return s.stat->accept(*this);
}

// With statements whose results are 3, 0 and 7, this answers 7. A block with no statements answers
// 0.
int32_t AbstractStatementVisitor::visitBlockStatement(BlockStatement &s) {
  int32_t result = 0;
  for (Statement *stat : s)
    result = stat->accept(*this);
  return result;
}

// Switch, case and default are blocks themselves, so they walk the statements they hold. Their
// condition or label is ignored in this default walk.
int32_t AbstractStatementVisitor::visitSwitchStatement(SwitchStatement &s) {
  return visitBlockStatement(s);
}
int32_t AbstractStatementVisitor::visitCaseStatement(CaseStatement &s) {
  return visitBlockStatement(s);
}
int32_t AbstractStatementVisitor::visitDefaultStatement(DefaultStatement &s) {
  return visitBlockStatement(s);
}

// The result of the then-branch is thrown away. Only the else-branch's result, or 0, is handed
// back.
int32_t AbstractStatementVisitor::visitIfStatement(IfStatement &s) {
  s.trueCase->accept(*this);
  return s.falseCase ? s.falseCase->accept(*this) : 0;
}

// --- expression walk --------------------------------------------------------

int32_t ExpressionVisitor::visitExprStatement(ExprStatement &s) {
  // The expression handle is passed by value to `visitExpression`, and an expression statement
  // always answers 0.
  visitExpression(s.expr);
  return 0;
}

int32_t ExpressionVisitor::visitForStatement(ForStatement &s) {
  // The for clauses are visited in the order they are written, then the body, whose result the
  // statement hands back.
  visitExpression(s.init);
  visitExpression(s.cond);
  visitExpression(s.step);
  return s.stat->accept(*this);
}

int32_t ExpressionVisitor::visitWhileStatement(WhileStatement &s) {
  visitExpression(s.cond);
  return s.stat->accept(*this);
}

int32_t ExpressionVisitor::visitDoWhileStatement(DoWhileStatement &s) {
  visitExpression(s.cond);
  return s.stat->accept(*this);
}

// The base walk answers the last statement's result. This walk always answers 0, and so do switch
// and case, which rely on it.
int32_t ExpressionVisitor::visitBlockStatement(BlockStatement &s) {
  for (Statement *stat : s)
    stat->accept(*this);
  return 0;
}

// The switch condition is visited before any of its cases, and each case label is visited before
// the statements of that case.
int32_t ExpressionVisitor::visitSwitchStatement(SwitchStatement &s) {
  visitExpression(s.cond);
  return visitBlockStatement(s);
}

int32_t ExpressionVisitor::visitCaseStatement(CaseStatement &s) {
  visitExpression(s.cond);
  return visitBlockStatement(s);
}

// Both branches are walked for their expressions, but the statement answers 0 whatever they
// return.
int32_t ExpressionVisitor::visitIfStatement(IfStatement &s) {
  visitExpression(s.cond);
  s.trueCase->accept(*this);
  if (s.falseCase)
    s.falseCase->accept(*this);
  return 0;
}

// A return without a value still calls `visitExpression`, with an empty expression.
int32_t ExpressionVisitor::visitReturnStatement(ReturnStatement &s) {
  visitExpression(s.value);
  return 0;
}

// `calls` is set only by the two-argument constructor, so the kind of collection is fixed for the
// life of the visitor. With a list, the expression records its own writes and the functions it
// calls. Without one, it records every write it may cause.
void CollectChangesVisitor::visitExpression(expression_t expr) {
  if (calls)
    expr.collectOwnWrites(changes, *calls);
  else
    expr.collectPossibleWrites(changes);
}

// Mirrors the change collection above, with reads in place of writes.
void CollectDependenciesVisitor::visitExpression(expression_t expr) {
  if (calls)
    expr.collectOwnReads(dependencies, *calls);
  else
    expr.collectPossibleReads(dependencies);
}

} // namespace ZOLT

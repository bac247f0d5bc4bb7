#ifndef ZARVIK_FRONTEND_STATEMENT_H
#define ZARVIK_FRONTEND_STATEMENT_H

// Statements of function bodies and the visitors that walk them.
//
// Ownership: every statement owns the statements it holds. A block deletes
// its statements (last first) when destroyed; loops delete their body and a
// conditional both branches. The builder takes a body out of its block
// (`pop`) before wrapping it, so each statement has exactly one owner.

#include "frontend/declarations.h"
#include "frontend/expression.h"
#include "frontend/symbols.h"

#include <cassert>
#include <cstdint>
#include <vector>

namespace ZOLT {

class StatementVisitor;

/// Root of the statement classes. Constructors of the classes below that
/// take statements take ownership of them and expect them non-null (the
/// else-branch of a conditional may be null).
class Statement {
public:
  virtual ~Statement() {}
  /// Calls the visitor's operation for this class and returns its result.
  virtual int32_t accept(StatementVisitor &visitor) = 0;

protected:
  Statement() = default;
  Statement(const Statement &) = delete;
  Statement &operator=(const Statement &) = delete;
};

class EmptyStatement : public Statement {
public:
  int32_t accept(StatementVisitor &visitor) override;
};

class ExprStatement : public Statement {
public:
  expression_t expr;
  explicit ExprStatement(expression_t expr) : expr(std::move(expr)) {}
  int32_t accept(StatementVisitor &visitor) override;
};

class ForStatement : public Statement {
public:
  expression_t init, cond, step;
  Statement *stat; // owned
  ForStatement(expression_t init, expression_t cond, expression_t step, Statement *stat)
      : init(std::move(init)), cond(std::move(cond)), step(std::move(step)), stat(stat) {
    assert(stat);
  }
  ~ForStatement() override;
  int32_t accept(StatementVisitor &visitor) override;
};

/// Iteration over the values of a bounded type: for (symbol : type) stat.
class IterationStatement : public Statement {
public:
  symbol_t symbol; // the iteration variable
  frame_t frame;   // its scope
  Statement *stat; // owned
  IterationStatement(symbol_t symbol, frame_t frame, Statement *stat)
      : symbol(std::move(symbol)), frame(std::move(frame)), stat(stat) {
    assert(stat);
  }
  ~IterationStatement() override;
  int32_t accept(StatementVisitor &visitor) override;
};

class WhileStatement : public Statement {
public:
  expression_t cond;
  Statement *stat; // owned
  WhileStatement(expression_t cond, Statement *stat) : cond(std::move(cond)), stat(stat) {
    assert(stat);
  }
  ~WhileStatement() override;
  int32_t accept(StatementVisitor &visitor) override;
};

class DoWhileStatement : public Statement {
public:
  Statement *stat; // owned
  expression_t cond;
  DoWhileStatement(Statement *stat, expression_t cond) : stat(stat), cond(std::move(cond)) {
    assert(stat);
  }
  ~DoWhileStatement() override;
  int32_t accept(StatementVisitor &visitor) override;
};

/// A block: its own declarations part, the statements it holds (owned) and
/// its scope. The scope is kept as the declarations part's `frame`, so
/// `frame` and `getFrame()` name the same scope.
class BlockStatement : public Statement, public declarations_t {
public:
  using iterator = std::vector<Statement *>::iterator;
  using const_iterator = std::vector<Statement *>::const_iterator;

  explicit BlockStatement(frame_t scope) { frame = std::move(scope); }
  /// Deletes the held statements, last first (null entries skipped).
  ~BlockStatement() override;
  int32_t accept(StatementVisitor &visitor) override;

  /// Appends `statement` and takes ownership of it.
  void push(Statement *statement) { statements.push_back(statement); }
  /// The last statement. Expects: not empty.
  Statement *back() const;
  /// Removes the last statement and hands ownership to the caller.
  /// Expects: not empty.
  Statement *pop();
  size_t size() const { return statements.size(); }

  iterator begin() { return statements.begin(); }
  iterator end() { return statements.end(); }
  const_iterator begin() const { return statements.begin(); }
  const_iterator end() const { return statements.end(); }

  frame_t getFrame() const { return frame; }

private:
  std::vector<Statement *> statements;
};

class SwitchStatement : public BlockStatement {
public:
  expression_t cond;
  SwitchStatement(frame_t frame, expression_t cond)
      : BlockStatement(std::move(frame)), cond(std::move(cond)) {}
  int32_t accept(StatementVisitor &visitor) override;
};

class CaseStatement : public BlockStatement {
public:
  expression_t cond; // the label
  CaseStatement(frame_t frame, expression_t cond)
      : BlockStatement(std::move(frame)), cond(std::move(cond)) {}
  int32_t accept(StatementVisitor &visitor) override;
};

class DefaultStatement : public BlockStatement {
public:
  explicit DefaultStatement(frame_t frame) : BlockStatement(std::move(frame)) {}
  int32_t accept(StatementVisitor &visitor) override;
};

class IfStatement : public Statement {
public:
  expression_t cond;
  Statement *trueCase;  // owned
  Statement *falseCase; // owned; null without else
  IfStatement(expression_t cond, Statement *trueCase, Statement *falseCase = nullptr)
      : cond(std::move(cond)), trueCase(trueCase), falseCase(falseCase) {
    assert(trueCase);
  }
  ~IfStatement() override;
  int32_t accept(StatementVisitor &visitor) override;
};

class BreakStatement : public Statement {
public:
  int32_t accept(StatementVisitor &visitor) override;
};

class ContinueStatement : public Statement {
public:
  int32_t accept(StatementVisitor &visitor) override;
};

class ReturnStatement : public Statement {
public:
  expression_t value; // empty for a return without value
  ReturnStatement() = default;
  explicit ReturnStatement(expression_t value) : value(std::move(value)) {}
  int32_t accept(StatementVisitor &visitor) override;
};

/// One operation per statement class; no defaults.
class StatementVisitor {
public:
  virtual ~StatementVisitor() {}
  virtual int32_t visitEmptyStatement(EmptyStatement &stat) = 0;
  virtual int32_t visitExprStatement(ExprStatement &stat) = 0;
  virtual int32_t visitForStatement(ForStatement &stat) = 0;
  virtual int32_t visitIterationStatement(IterationStatement &stat) = 0;
  virtual int32_t visitWhileStatement(WhileStatement &stat) = 0;
  virtual int32_t visitDoWhileStatement(DoWhileStatement &stat) = 0;
  virtual int32_t visitBlockStatement(BlockStatement &stat) = 0;
  virtual int32_t visitSwitchStatement(SwitchStatement &stat) = 0;
  virtual int32_t visitCaseStatement(CaseStatement &stat) = 0;
  virtual int32_t visitDefaultStatement(DefaultStatement &stat) = 0;
  virtual int32_t visitIfStatement(IfStatement &stat) = 0;
  virtual int32_t visitBreakStatement(BreakStatement &stat) = 0;
  virtual int32_t visitContinueStatement(ContinueStatement &stat) = 0;
  virtual int32_t visitReturnStatement(ReturnStatement &stat) = 0;
};

/// The default walk: leaves go to `visitStatement` (0); loops answer their
/// body's result; a block accepts its statements in order and answers the
/// last result (0 when empty); switch, case and default walk their block
/// part; a conditional walks the then-branch, then the else-branch when
/// there is one, and answers the else-branch's result (0 without one).
class AbstractStatementVisitor : public StatementVisitor {
public:
  int32_t visitEmptyStatement(EmptyStatement &stat) override;
  int32_t visitExprStatement(ExprStatement &stat) override;
  int32_t visitForStatement(ForStatement &stat) override;
  int32_t visitIterationStatement(IterationStatement &stat) override;
  int32_t visitWhileStatement(WhileStatement &stat) override;
  int32_t visitDoWhileStatement(DoWhileStatement &stat) override;
  int32_t visitBlockStatement(BlockStatement &stat) override;
  int32_t visitSwitchStatement(SwitchStatement &stat) override;
  int32_t visitCaseStatement(CaseStatement &stat) override;
  int32_t visitDefaultStatement(DefaultStatement &stat) override;
  int32_t visitIfStatement(IfStatement &stat) override;
  int32_t visitBreakStatement(BreakStatement &stat) override;
  int32_t visitContinueStatement(ContinueStatement &stat) override;
  int32_t visitReturnStatement(ReturnStatement &stat) override;
  virtual int32_t visitStatement(Statement &stat);
};

/// Hands every expression of a statement tree to `visitExpression`, each
/// before the sub-statements of its statement: for clauses in order
/// (initialisation, condition, step), the condition of while and do-while
/// loops (do-while too: condition first), the condition of a conditional,
/// switch conditions and case labels, and return values (also an empty
/// one). Iteration statements walk their body only.
class ExpressionVisitor : public AbstractStatementVisitor {
public:
  int32_t visitExprStatement(ExprStatement &stat) override;
  int32_t visitForStatement(ForStatement &stat) override;
  int32_t visitWhileStatement(WhileStatement &stat) override;
  int32_t visitDoWhileStatement(DoWhileStatement &stat) override;
  int32_t visitBlockStatement(BlockStatement &stat) override;
  int32_t visitSwitchStatement(SwitchStatement &stat) override;
  int32_t visitCaseStatement(CaseStatement &stat) override;
  int32_t visitIfStatement(IfStatement &stat) override;
  int32_t visitReturnStatement(ReturnStatement &stat) override;
  virtual void visitExpression(expression_t expr) = 0;
};

/// Collects every symbol the expressions of a statement tree may assign
/// into a set the caller owns (and keeps alive while the visitor is used).
/// Made with a list of calls, it collects only what the expressions assign
/// themselves and appends each function they call to that list (once), as
/// a function record keeps its effects (function_t); made without, it also
/// collects what the called functions may assign.
class CollectChangesVisitor : public ExpressionVisitor {
public:
  explicit CollectChangesVisitor(std::set<symbol_t> &changes) : changes(changes) {}
  CollectChangesVisitor(std::set<symbol_t> &changes, std::vector<function_t *> &calls)
      : changes(changes), calls(&calls) {}
  void visitExpression(expression_t expr) override;

private:
  std::set<symbol_t> &changes;
  std::vector<function_t *> *calls = nullptr;
};

/// Collects every symbol the expressions of a statement tree may read, in
/// the same two ways as CollectChangesVisitor.
class CollectDependenciesVisitor : public ExpressionVisitor {
public:
  explicit CollectDependenciesVisitor(std::set<symbol_t> &dependencies)
      : dependencies(dependencies) {}
  CollectDependenciesVisitor(std::set<symbol_t> &dependencies, std::vector<function_t *> &calls)
      : dependencies(dependencies), calls(&calls) {}
  void visitExpression(expression_t expr) override;

private:
  std::set<symbol_t> &dependencies;
  std::vector<function_t *> *calls = nullptr;
};

} // namespace ZOLT

#endif

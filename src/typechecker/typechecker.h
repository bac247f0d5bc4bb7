#ifndef ZARVIK_TYPECHECKER_TYPECHECKER_H
#define ZARVIK_TYPECHECKER_TYPECHECKER_H

// The semantic pass over a parsed system, a lone expression or a query.

#include "frontend/errorhandler.h"
#include "frontend/expression.h"
#include "frontend/interpreter.h"
#include "frontend/statement.h"
#include "frontend/symbols.h"
#include "frontend/system.h"
#include "typechecker/classification.h"
#include "typechecker/contextvisitor.h"
#include "typechecker/persistentvariables.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace ZOLT {

/// A problem with an initialiser, raised by `TypeChecker::checkInitialiser`
/// and turned into one error by its callers; it never leaves the checker.
class InitialiserException : public std::exception {
public:
  /// `expression` is where the problem is reported (the initialiser or one
  /// of its elements); the message is kept whole.
  InitialiserException(expression_t expression, std::string message)
      : expression(std::move(expression)), message(std::move(message)) {}
  const char *what() const noexcept override { return message.c_str(); }
  const expression_t &getExpression() const { return expression; }

private:
  expression_t expression;
  std::string message;
};

/// Checks and types the expressions of a parsed system and of the queries
/// and lone expressions asked over it.
///
/// Every problem becomes an error (or, in one case, a warning) in the
/// handler given at construction, at the document path current at that
/// moment (see ContextVisitor) and at the position of the offending
/// expression. Nothing is thrown to the caller. Every accepted expression
/// gets its type written into its node (`expression_t::setType`), which all
/// holders of the node see.
///
/// A whole system is checked by `TimedAutomataSystem::accept` with the
/// checker; queries with `checkProperty`, lone expressions with
/// `checkStandaloneExpression`. The operations are grouped by job into
/// files: expression checking (expression_checker.cpp), classification of
/// types (classification.h), type and range checks (type_checks.cpp),
/// calls and arguments (argument_checker.cpp), queries
/// (property_checker.cpp), declarations and templates
/// (declaration_checks.cpp), initialisers (initialiser_checker.cpp),
/// locations, edges and instances (automaton_checks.cpp), and function
/// bodies (statement_checks.cpp).
///
/// Ownership: the system and the handler are borrowed and must outlive the
/// checker; the handler may be null, and then every check runs and nothing
/// is recorded. Single-threaded.
class TypeChecker : public ContextVisitor, public AbstractStatementVisitor {
public:
  /// Collects the persistent variables of the whole system (so the system
  /// must be complete), then checks the system's before-update and
  /// after-update expressions, whose errors carry the empty path.
  /// Expects: system is not null.
  TypeChecker(TimedAutomataSystem *system, ErrorHandler *handler);
  ~TypeChecker() override;

  // ---- Expressions ------------------------------------------------------

  /// Types `e` bottom-up and decides whether it is well typed. Every
  /// sub-expression is checked first, all of them even after one failed; a
  /// node with a failed operand fails silently, so a refused operand never
  /// leads to a message about its parent. A failed node keeps the type it
  /// had. Returns true for the empty expression. Add-and-assign, calls and
  /// the side-effect test of quantifiers report and still succeed. Walks
  /// the tree without recursion on its depth.
  bool checkExpression(expression_t e);

  /// Checks `e` and discards the answer: the caller sees the types through
  /// the shared nodes and the diagnostics in its handler.
  void checkStandaloneExpression(expression_t e);

  /// Checks one parsed query: a node of kind EF, EG, AF or AG over its state
  /// formula, or LEADSTO over two. Its diagnostics carry the empty path.
  /// After the expression passed, "Property must be side effect free" and
  /// then, at most once, "Property must be a constraint", both at the query
  /// node. Expects: property is not empty.
  virtual void checkProperty(expression_t property);

  // ---- Side effects and references -------------------------------------

  /// Whether evaluating `e` changes no persistent variable (assignments,
  /// increments, calls of functions whose change sets or non-constant
  /// reference arguments reach one). True for the empty expression.
  bool isSideEffectFree(const expression_t &e) const;

  /// Whether `e` designates one fixed, non-constant variable whose identity
  /// does not depend on the state: an identifier, an element whose index
  /// reads no persistent variable, a field, an assignment or
  /// pre-increment of one, a comma whose second operand is one.
  bool isUniqueReference(const expression_t &e) const;

  /// The symbols whose change is a side effect (see PersistentVariables).
  const std::set<symbol_t> &getPersistentVariables() const { return persistentVariables.get(); }

  TimedAutomataSystem &getSystem() const { return *system; }

  /// An interpreter over the system's constant valuation, owned by the
  /// checker and valid until the checker next rewrites a constant. One
  /// interpreter serves the whole check, so each named constant is
  /// evaluated once; it is made anew after `visitVariable` rewrites a
  /// constant's initialiser (nothing else changes the valuation of a
  /// complete system).
  const Interpreter &constants();

  // ---- Types -------------------------------------------------------------

  /// Checks the ranges and array sizes in `type`, recursively: each range
  /// bound must be a constant integer expression, lower <= upper ("Invalid
  /// integer range" at the upper bound), array sizes at least one ("Invalid
  /// array size" at the size's upper bound). A bound that cannot be
  /// evaluated (it depends on a template parameter) is accepted, except
  /// inside a record (`inRecord`): "Parameterised types not allowed in
  /// records". Each field symbol of a record is checked once per call: a
  /// record type that several fields share (typedefs built from typedefs)
  /// reports its problems once for the declaration, not once per path to
  /// it, and the time stays linear in the number of declared fields.
  void checkType(type_t type, bool inRecord);

  /// Checks `e` and requires an integer that reads no persistent variable
  /// ("Integer expression expected", "Constant expression expected" at e).
  /// Returns whether it is acceptable; its value may still be unknown.
  bool checkConstantIntegerExpression(expression_t e);

  // ---- Calls and arguments ---------------------------------------------

  /// Counts the arguments of the call (kind FUNCALL, callee of base
  /// FUNCTION): "Too few arguments" at the call, or "Too many arguments" at
  /// each excess argument; when the count matches, checks each argument
  /// against its parameter. Expects: the arguments were checked.
  void checkFunctionCall(expression_t call);

  /// Checks one argument against the parameter type: reference needs a
  /// left value, types must match (with bool and int converting into each
  /// other for values), array sizes must be equal, integer ranges must
  /// fit (a constant argument's values and a constant reference's variable
  /// lie wholly in the parameter's range; a by-value variable shares a
  /// value with it; a reference has the same range), records and scalars
  /// must be of the same declaration, channels of a rank at least the
  /// parameter's. At most one message, at the argument. `interpreter`
  /// evaluates ranges and constant arguments.
  /// Expects: the argument was checked.
  void checkArgument(const Interpreter &interpreter, type_t parameter, expression_t argument);

  /// Rank of a channel type: 0 urgent, else 1 broadcast, else 2 plain.
  static int32_t channelKind(const type_t &channel);

  // ---- Declarations and initialisers -----------------------------------

  /// Checks one declared variable at the declaration path: its type
  /// (`checkType`), then its initialiser (`checkVariableInitialiser`).
  void checkVariable(variable_t &variable);

  /// Checks the initialiser of a declared variable (nothing when it has
  /// none): well typed, reading no persistent variable ("Constant expression
  /// expected"), free of side effects ("Initialiser must not have side
  /// effects"), and shaped like the type (`checkInitialiser`), whose result
  /// replaces the initialiser. A problem raised by `checkInitialiser`
  /// becomes one error at its expression and leaves the initialiser alone.
  void checkVariableInitialiser(variable_t &variable);

  /// Matches `initialiser` against `type` and returns the matched form:
  /// braced lists come back as new lists in the order of the type (array
  /// index order, record field order), typed `type`; anything else as it
  /// is. Raises InitialiserException at the first problem; within a record
  /// list "Unknown field", "Excess elements in intialiser" and "Multiple
  /// initialisers for field" are reported directly and the match goes on.
  /// Expects: the initialiser was checked.
  expression_t checkInitialiser(type_t type, expression_t initialiser);

  // ---- Function bodies ---------------------------------------------------

  /// "Invalid expression in function" at `e` unless it is a value, a clock,
  /// a record, void or integral. Expects: `e` was checked and passed.
  void checkFunctionExpression(expression_t e);

  /// "Boolean expected" at `e` unless it is a value. Expects: `e` was
  /// checked and passed.
  void checkCondition(expression_t e);

  // ---- Walk of a whole system -------------------------------------------
  // The checks of declarations, templates, locations, edges, instances and
  // function bodies.

  bool visitTemplateBefore(template_t &templ) override;
  /// Checks the progress measures (at "/nta/system", where they are
  /// written): the walk itself never visits them, and an unchecked one
  /// would reach the compiler.
  void visitSystemAfter(TimedAutomataSystem &system) override;
  void visitVariable(variable_t &variable) override;
  void visitLocation(location_t &location) override;
  void visitEdge(edge_t &edge) override;
  void visitInstance(instance_t &instance) override;
  /// Checks the body at the declaration path, then fills the function's
  /// change and read sets, over its statements and the initialisers of its
  /// locals; a written field of a record (also through an element of it)
  /// counts as a change of the record variable too, and a written inline if
  /// as a change of both branches.
  void visitFunction(function_t &function) override;
  void visitProgressMeasure(progress_t &progress) override;

  // Empty, break, continue and default statements keep the inherited walk:
  // they hold no expression of their own.
  int32_t visitExprStatement(ExprStatement &stat) override;
  int32_t visitForStatement(ForStatement &stat) override;
  int32_t visitIterationStatement(IterationStatement &stat) override;
  int32_t visitWhileStatement(WhileStatement &stat) override;
  int32_t visitDoWhileStatement(DoWhileStatement &stat) override;
  int32_t visitBlockStatement(BlockStatement &stat) override;
  int32_t visitSwitchStatement(SwitchStatement &stat) override;
  int32_t visitCaseStatement(CaseStatement &stat) override;
  int32_t visitIfStatement(IfStatement &stat) override;
  int32_t visitReturnStatement(ReturnStatement &stat) override;

private:
  /// Checks an expression statement part, a for clause or a loop condition:
  /// `checkExpression`, then, when it passed, the rule of its place.
  void checkFunctionPart(const expression_t &e);
  void checkConditionPart(const expression_t &e);
  /// `checkInitialiser` over the variable's initialiser, the exception
  /// turned into an error; the initialiser replaced on success.
  void matchInitialiser(variable_t &variable);
  /// The change and read sets of a function, filled from its body.
  void collectFunctionEffects(function_t &function);
  /// Reports a constant whose value would hold more integers than the
  /// interpreter builds (Interpreter::maxValueSize).
  void checkConstantSize(const variable_t &variable);
  /// `checkType` within one walk: a record field already in `checkedFields`
  /// is skipped and each field checked is added, so each declared field is
  /// checked once however many paths lead to it.
  void checkTypeIn(std::set<symbol_t> &checkedFields, const type_t &type, bool inRecord);

  TimedAutomataSystem *system;
  PersistentVariables persistentVariables;
  function_t *currentFunction = nullptr;          // the body being checked; null outside
  std::optional<Interpreter> constantInterpreter; // made by constants()
};

} // namespace ZOLT

#endif

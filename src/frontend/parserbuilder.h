#ifndef ZARVIK_FRONTEND_PARSERBUILDER_H
#define ZARVIK_FRONTEND_PARSERBUILDER_H

#include "frontend/position.h"

#include <cstdint>

class ErrorHandler;

namespace ZOLT {

/// The callbacks through which the parser (and the XML model reader) report
/// what they read, one operation per kind of construct.
///
/// Operands do not travel as arguments: an expression callback takes its
/// operands from the builder's expression stack and leaves its result there;
/// a declaration callback finds its type on the builder's type stack and its
/// expressions (array sizes, initialisers, bounds, invariants, guards) on the
/// expression stack. The arguments are names, counts, flags and codes only.
///
/// Calling order for one text: `setErrorHandler` once; then for each
/// construct `setPosition` with the construct's span followed by its callback
/// (`property` and `propertyQuit` come without `setPosition`), children
/// before their parents, each ...Begin callback at the point of the text
/// where the construct's head is complete. A whole model ends with
/// `modelEnd`.
///
/// Argument conventions:
///  - a name is owned by the caller and valid only during the call (the
///    parser passes identifiers whole, however long); a builder copies what
///    it keeps;
///  - counts are unsigned 32-bit, flags are bool, codes and kinds signed
///    32-bit (the expression kinds of frontend/constants.h, except the codes
///    of `exprUnary`);
///  - prefix codes (first argument of `typeName` and `typeStruct`): 0 none,
///    1 "const", 2 "urgent", 4 "broadcast", 6 "urgent broadcast", 8 "meta".
///
/// Errors in the model: a callback either reports through the handler given
/// to `setErrorHandler` (at the position set before the call) and returns,
/// or throws ZOLT::TypeException, which the parser reports at the
/// construct's span before it goes on. Before throwing, a builder leaves its
/// stacks as the parser expects them after the construct. Exceptions of
/// other classes end the parse and reach the caller of the parse entry
/// point.
///
/// One builder serves one parse at a time; no callback may start another
/// parse. The names `declInitialieserList` and `exprNar` are spelled as they
/// are on purpose: they are part of the interface.
class ParserBuilder {
public:
  virtual ~ParserBuilder() {}

  /// Installs the handler through which the builder reports (not owned).
  virtual void setErrorHandler(ErrorHandler *handler) = 0;
  /// The span of the construct whose callback follows.
  virtual void setPosition(const position_t &position) = 0;
  /// Whether the identifier names a type; the scanner turns such an
  /// identifier into a type-name token.
  virtual bool isType(const char *name) = 0;

  // Types.
  /// A type: prefix, type name, and `range` bounds (0, 1 or 2) on the stack.
  virtual void typeName(int32_t prefix, const char *name, uint32_t range) = 0;
  /// A record type after its fields (0 fields after a syntax error inside).
  virtual void typeStruct(int32_t prefix, uint32_t fields) = 0;
  /// One field name, after its `dim` dimension sizes; its type is the type.
  virtual void structField(const char *name, uint32_t dim) = 0;
  /// End of one field declaration (one type, one or more names).
  virtual void structFieldEnd() = 0;
  /// One name of a "typedef", after its dimension sizes.
  virtual void declTypeDef(const char *name, uint32_t dim) = 0;
  /// End of a "typedef".
  virtual void declTypeDefEnd() = 0;

  // Declarations.
  /// A variable or constant, after its dimension sizes and (when `init`)
  /// its initialiser.
  virtual void declVar(const char *name, uint32_t dim, bool init) = 0;
  /// End of a variable declaration.
  virtual void declVarEnd() = 0;
  /// A braced initialiser, after its `num` elements.
  virtual void declInitialieserList(uint32_t num) = 0;
  /// One element of a braced initialiser, after its value; "" without name.
  virtual void declFieldInit(const char *name) = 0;
  /// A progress measure; with `guard` a guard precedes the measure.
  virtual void declProgress(bool guard) = 0;
  /// A parameter of a function or template, after its dimension sizes.
  virtual void declParameter(const char *name, bool reference, uint32_t dim) = 0;
  /// Right after each parameter (after each group in the older syntax).
  virtual void declParameterEnd() = 0;
  /// A function after its result type, name and `n` parameters.
  virtual void declFuncBegin(const char *name, uint32_t n) = 0;
  /// End of a function body.
  virtual void declFuncEnd() = 0;

  // Templates.
  /// One bracketed template set (name ":" type).
  virtual void procTemplateSet(const char *name) = 0;
  /// Start of a template body, after its sets and parameters. No builder
  /// reads the two counts.
  virtual void procBegin(const char *name, uint32_t n, uint32_t m) = 0;
  /// End of a template.
  virtual void procEnd() = 0;
  /// A location; with `hasInvariant` the invariant is on the stack.
  virtual void procState(const char *name, bool hasInvariant) = 0;
  virtual void procStateCommit(const char *name) = 0;
  virtual void procStateUrgent(const char *name) = 0;
  virtual void procStateWinning(const char *name) = 0;
  virtual void procStateLosing(const char *name) = 0;
  /// The initial location.
  virtual void procStateInit(const char *name) = 0;
  /// Start of an edge; `control` is false for the uncontrollable arrow.
  virtual void procEdgeBegin(const char *from, const char *to, bool control) = 0;
  /// End of an edge.
  virtual void procEdgeEnd(const char *from, const char *to) = 0;
  /// One binding (name ":" type) of a select label.
  virtual void procSelect(const char *name) = 0;
  /// A guard, on the stack.
  virtual void procGuard() = 0;
  /// A synchronisation, its channel on the stack: 1 for "!", 0 for "?".
  virtual void procSync(int32_t type) = 0;
  /// An assignment label, on the stack.
  virtual void procUpdate() = 0;

  // Statements.
  virtual void blockBegin() = 0;
  virtual void blockEnd() = 0;
  virtual void emptyStatement() = 0;
  /// After the head of a for loop (three expressions on the stack).
  virtual void forBegin() = 0;
  virtual void forEnd() = 0;
  /// After the head of a for loop over a type (name ":" type).
  virtual void iterationBegin(const char *name) = 0;
  virtual void iterationEnd(const char *name) = 0;
  virtual void whileBegin() = 0;
  virtual void whileEnd() = 0;
  virtual void doWhileBegin() = 0;
  virtual void doWhileEnd() = 0;
  virtual void ifBegin() = 0;
  virtual void ifElse() = 0;
  virtual void ifEnd(bool hasElse) = 0;
  virtual void breakStatement() = 0;
  virtual void continueStatement() = 0;
  virtual void switchStatement() = 0;
  virtual void switchEnd() = 0;
  virtual void caseBegin() = 0;
  virtual void caseEnd() = 0;
  virtual void defaultBegin() = 0;
  virtual void defaultEnd() = 0;
  /// An expression statement, its expression on the stack.
  virtual void exprStatement() = 0;
  /// "return", with a value on the stack when `hasValue`.
  virtual void returnStatement(bool hasValue) = 0;

  // Expressions.
  virtual void exprFalse() = 0;
  virtual void exprTrue() = 0;
  virtual void exprId(const char *name) = 0;
  /// A natural-number literal.
  virtual void exprNar(int32_t value) = 0;
  /// After a callee and "(", the callee on the stack.
  virtual void exprCallBegin() = 0;
  /// The closing ")" of a call; callee and `n` arguments on the stack.
  virtual void exprCallEnd(uint32_t n) = 0;
  /// After argument number `n` (from 0) of a call or an instantiation.
  virtual void exprArg(uint32_t n) = 0;
  virtual void exprArray() = 0;
  virtual void exprPostIncrement() = 0;
  virtual void exprPreIncrement() = 0;
  virtual void exprPostDecrement() = 0;
  virtual void exprPreDecrement() = 0;
  /// An assignment of kind 40 ("=") to 50 (">>=").
  virtual void exprAssignment(int32_t op) = 0;
  /// 0 prefix "+", 1 prefix "-", 14 postfix "'", 30 "!" and "not".
  virtual void exprUnary(int32_t op) = 0;
  /// A binary operator or comparison, by expression kind.
  virtual void exprBinary(int32_t op) = 0;
  virtual void exprInlineIf() = 0;
  /// Each further element of a comma-separated expression list.
  virtual void exprComma() = 0;
  virtual void exprDot(const char *name) = 0;
  virtual void exprDeadlock() = 0;
  virtual void exprForAllBegin(const char *name) = 0;
  virtual void exprForAllEnd(const char *name) = 0;
  virtual void exprExistsBegin(const char *name) = 0;
  virtual void exprExistsEnd(const char *name) = 0;

  // Instantiation and system.
  /// name ":=" template "(", before the arguments.
  virtual void instantiationBegin(const char *name, const char *templ) = 0;
  /// End of an instantiation, its `arguments` on the stack.
  virtual void instantiationEnd(const char *name, const char *templ, uint32_t arguments) = 0;
  /// One name of the system line.
  virtual void process(const char *name) = 0;
  /// After a whole model.
  virtual void modelEnd() = 0;

  // Queries.
  /// A query line "quit". Does nothing here.
  virtual void propertyQuit() {}
  /// A query of kind 60 "E<>", 61 "E[]", 62 "A<>", 63 "A[]" or 64 leads-to,
  /// its expression (two for leads-to) on the stack; `line` is the line of
  /// its first token. Does nothing here.
  virtual void property(int32_t kind, int32_t line) {
    (void)kind;
    (void)line;
  }

  // Update expressions and priorities.
  /// "before_update" and its list, the list on the stack.
  virtual void beforeUpdate() = 0;
  /// "after_update" and its list, the list on the stack.
  virtual void afterUpdate() = 0;
  /// The first name of a "chan_priority" or "proc_priority" order.
  virtual void priorityFirst(const char *name) = 0;
  /// A name after "==" in such an order.
  virtual void priorityEqual(const char *name) = 0;
  /// A name after "<" in such an order.
  virtual void priorityLess(const char *name) = 0;
};

} // namespace ZOLT

#endif

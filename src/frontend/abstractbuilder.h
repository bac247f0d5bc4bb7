#ifndef ZARVIK_FRONTEND_ABSTRACTBUILDER_H
#define ZARVIK_FRONTEND_ABSTRACTBUILDER_H

#include "frontend/parserbuilder.h"

#include <exception>
#include <string>

namespace ZOLT {

/// A callback that the builder at hand does not implement. The parser does
/// not catch it: it ends the parse and reaches the caller of the parse entry
/// point.
class NotSupportedException : public std::exception {
public:
  /// Copies `message`. Expects: message is not null.
  explicit NotSupportedException(const char *message);
  const char *what() const noexcept override { return message.c_str(); }

private:
  std::string message;
};

/// A ParserBuilder whose callbacks reject what they are given, so that a
/// concrete builder overrides only the constructs it accepts.
///
/// Each rejecting callback throws NotSupportedException with its name
/// followed by " is not supported" ("typeName is not supported") and changes
/// nothing. Exceptions: `modelEnd` and `propertyQuit` do nothing; `property`,
/// `beforeUpdate`, `afterUpdate`, `priorityFirst`, `priorityEqual` and
/// `priorityLess` throw with their bare name as the message. `isType` and
/// `isLocation` answer false.
class AbstractBuilder : public ParserBuilder {
public:
  AbstractBuilder() = default;

  /// Stores `handler` in `errorHandler` (not owned).
  void setErrorHandler(ErrorHandler *handler) override;
  /// Copies `position` into `position`.
  void setPosition(const position_t &position) override;
  bool isType(const char *name) override;
  /// Whether the identifier names a location. Nothing in the system calls
  /// it.
  virtual bool isLocation(const char *name);

  void typeName(int32_t prefix, const char *name, uint32_t range) override;
  void typeStruct(int32_t prefix, uint32_t fields) override;
  void structField(const char *name, uint32_t dim) override;
  void structFieldEnd() override;
  void declTypeDef(const char *name, uint32_t dim) override;
  void declTypeDefEnd() override;
  void declVar(const char *name, uint32_t dim, bool init) override;
  void declVarEnd() override;
  void declInitialieserList(uint32_t num) override;
  void declFieldInit(const char *name) override;
  void declProgress(bool guard) override;
  void declParameter(const char *name, bool reference, uint32_t dim) override;
  void declParameterEnd() override;
  void declFuncBegin(const char *name, uint32_t n) override;
  void declFuncEnd() override;
  void procTemplateSet(const char *name) override;
  void procBegin(const char *name, uint32_t n, uint32_t m) override;
  void procEnd() override;
  void procState(const char *name, bool hasInvariant) override;
  void procStateCommit(const char *name) override;
  void procStateUrgent(const char *name) override;
  void procStateWinning(const char *name) override;
  void procStateLosing(const char *name) override;
  void procStateInit(const char *name) override;
  void procEdgeBegin(const char *from, const char *to, bool control) override;
  void procEdgeEnd(const char *from, const char *to) override;
  void procSelect(const char *name) override;
  void procGuard() override;
  void procSync(int32_t type) override;
  void procUpdate() override;
  void blockBegin() override;
  void blockEnd() override;
  void emptyStatement() override;
  void forBegin() override;
  void forEnd() override;
  void iterationBegin(const char *name) override;
  void iterationEnd(const char *name) override;
  void whileBegin() override;
  void whileEnd() override;
  void doWhileBegin() override;
  void doWhileEnd() override;
  void ifBegin() override;
  void ifElse() override;
  void ifEnd(bool hasElse) override;
  void breakStatement() override;
  void continueStatement() override;
  void switchStatement() override;
  void switchEnd() override;
  void caseBegin() override;
  void caseEnd() override;
  void defaultBegin() override;
  void defaultEnd() override;
  void exprStatement() override;
  void returnStatement(bool hasValue) override;
  void exprFalse() override;
  void exprTrue() override;
  void exprId(const char *name) override;
  void exprNar(int32_t value) override;
  void exprCallBegin() override;
  void exprCallEnd(uint32_t n) override;
  void exprArg(uint32_t n) override;
  void exprArray() override;
  void exprPostIncrement() override;
  void exprPreIncrement() override;
  void exprPostDecrement() override;
  void exprPreDecrement() override;
  void exprAssignment(int32_t op) override;
  void exprUnary(int32_t op) override;
  void exprBinary(int32_t op) override;
  void exprInlineIf() override;
  void exprComma() override;
  void exprDot(const char *name) override;
  void exprDeadlock() override;
  void exprForAllBegin(const char *name) override;
  void exprForAllEnd(const char *name) override;
  void exprExistsBegin(const char *name) override;
  void exprExistsEnd(const char *name) override;
  void instantiationBegin(const char *name, const char *templ) override;
  void instantiationEnd(const char *name, const char *templ, uint32_t arguments) override;
  void process(const char *name) override;
  void modelEnd() override;
  void propertyQuit() override;
  void property(int32_t kind, int32_t line) override;
  void beforeUpdate() override;
  void afterUpdate() override;
  void priorityFirst(const char *name) override;
  void priorityEqual(const char *name) override;
  void priorityLess(const char *name) override;

protected:
  /// Where the builder reports; not owned. Null until `setErrorHandler`.
  ErrorHandler *errorHandler = nullptr;
  /// The span of the construct being reported, as last set.
  position_t position;
};

} // namespace ZOLT

#endif

/*
 * Gives every ParserBuilder callback a default, so a concrete builder overrides only what it
 * accepts. Almost every callback throws NotSupportedException naming itself, the two lookups
 * answer false, and the end-of-model and property-quit callbacks do nothing. Setting the error
 * handler and the position only stores the arguments for subclasses, and nothing in this file
 * reads them back. The rejecting defaults use no state, so they may be reached in any order and
 * leave the builder as it was.
 */
#include "frontend/abstractbuilder.h"

namespace ZOLT {

// The text is held in the exception's own string, so the pointer that what() returns stays valid
// for as long as the exception object lives, whatever becomes of the argument.
NotSupportedException::NotSupportedException(const char *message) : message(message) {}

void AbstractBuilder::setErrorHandler(ErrorHandler *handler) { errorHandler = handler; }

// The parameter hides the member of the same name, so this-> is what makes the assignment reach
// the member; without it the parameter would be assigned to itself.
void AbstractBuilder::setPosition(const position_t &position) { this->position = position; }

// A builder that does not override this treats no identifier as a type name.
bool AbstractBuilder::isType(const char *) { return false; }

// Declared virtual in this class rather than overriding ParserBuilder, so only code holding an
// AbstractBuilder or a subclass can call it.
bool AbstractBuilder::isLocation(const char *) { return false; }

// Every rejecting default throws and changes nothing.
#define REJECT(callback) throw NotSupportedException(#callback " is not supported")
// #callback turns the token into a string literal and adjacent literals join at compile time, so
// REJECT(typeName) throws "typeName is not supported" while REJECT_BARE(property) throws just
// "property"; the macro argument must be spelled as the callback's own name for the message to
// name it.
#define REJECT_BARE(callback) throw NotSupportedException(#callback)

// Type and declaration callbacks; each passes its own name to REJECT, so the message names the
// construct that was rejected.
void AbstractBuilder::typeName(int32_t, const char *, uint32_t) { REJECT(typeName); }
void AbstractBuilder::typeStruct(int32_t, uint32_t) { REJECT(typeStruct); }
void AbstractBuilder::structField(const char *, uint32_t) { REJECT(structField); }
void AbstractBuilder::structFieldEnd() { REJECT(structFieldEnd); }
void AbstractBuilder::declTypeDef(const char *, uint32_t) { REJECT(declTypeDef); }
void AbstractBuilder::declTypeDefEnd() { REJECT(declTypeDefEnd); }
void AbstractBuilder::declVar(const char *, uint32_t, bool) { REJECT(declVar); }
void AbstractBuilder::declVarEnd() { REJECT(declVarEnd); }
void AbstractBuilder::declInitialieserList(uint32_t) { REJECT(declInitialieserList); }
void AbstractBuilder::declFieldInit(const char *) { REJECT(declFieldInit); }
void AbstractBuilder::declProgress(bool) { REJECT(declProgress); }
void AbstractBuilder::declParameter(const char *, bool, uint32_t) { REJECT(declParameter); }
void AbstractBuilder::declParameterEnd() { REJECT(declParameterEnd); }
void AbstractBuilder::declFuncBegin(const char *, uint32_t) { REJECT(declFuncBegin); }
void AbstractBuilder::declFuncEnd() { REJECT(declFuncEnd); }
// Template, process, location and edge callbacks, rejected the same way.
void AbstractBuilder::procTemplateSet(const char *) { REJECT(procTemplateSet); }
void AbstractBuilder::procBegin(const char *, uint32_t, uint32_t) { REJECT(procBegin); }
void AbstractBuilder::procEnd() { REJECT(procEnd); }
void AbstractBuilder::procState(const char *, bool) { REJECT(procState); }
void AbstractBuilder::procStateCommit(const char *) { REJECT(procStateCommit); }
void AbstractBuilder::procStateUrgent(const char *) { REJECT(procStateUrgent); }
void AbstractBuilder::procStateWinning(const char *) { REJECT(procStateWinning); }
void AbstractBuilder::procStateLosing(const char *) { REJECT(procStateLosing); }
void AbstractBuilder::procStateInit(const char *) { REJECT(procStateInit); }
void AbstractBuilder::procEdgeBegin(const char *, const char *, bool) { REJECT(procEdgeBegin); }
void AbstractBuilder::procEdgeEnd(const char *, const char *) { REJECT(procEdgeEnd); }
void AbstractBuilder::procSelect(const char *) { REJECT(procSelect); }
void AbstractBuilder::procGuard() { REJECT(procGuard); }
void AbstractBuilder::procSync(int32_t) { REJECT(procSync); }
void AbstractBuilder::procUpdate() { REJECT(procUpdate); }
// Statement callbacks; the Begin/End halves of each pair reject separately, so a builder that
// overrides one half must override the other too, or the matching call throws.
void AbstractBuilder::blockBegin() { REJECT(blockBegin); }
void AbstractBuilder::blockEnd() { REJECT(blockEnd); }
void AbstractBuilder::emptyStatement() { REJECT(emptyStatement); }
void AbstractBuilder::forBegin() { REJECT(forBegin); }
void AbstractBuilder::forEnd() { REJECT(forEnd); }
void AbstractBuilder::iterationBegin(const char *) { REJECT(iterationBegin); }
void AbstractBuilder::iterationEnd(const char *) { REJECT(iterationEnd); }
void AbstractBuilder::whileBegin() { REJECT(whileBegin); }
void AbstractBuilder::whileEnd() { REJECT(whileEnd); }
void AbstractBuilder::doWhileBegin() { REJECT(doWhileBegin); }
void AbstractBuilder::doWhileEnd() { REJECT(doWhileEnd); }
void AbstractBuilder::ifBegin() { REJECT(ifBegin); }
void AbstractBuilder::ifElse() { REJECT(ifElse); }
void AbstractBuilder::ifEnd(bool) { REJECT(ifEnd); }
void AbstractBuilder::breakStatement() { REJECT(breakStatement); }
void AbstractBuilder::continueStatement() { REJECT(continueStatement); }
void AbstractBuilder::switchStatement() { REJECT(switchStatement); }
void AbstractBuilder::switchEnd() { REJECT(switchEnd); }
void AbstractBuilder::caseBegin() { REJECT(caseBegin); }
void AbstractBuilder::caseEnd() { REJECT(caseEnd); }
void AbstractBuilder::defaultBegin() { REJECT(defaultBegin); }
void AbstractBuilder::defaultEnd() { REJECT(defaultEnd); }
// Expression callbacks, the quantifier Begin/End pairs included, rejected the same way.
void AbstractBuilder::exprStatement() { REJECT(exprStatement); }
void AbstractBuilder::returnStatement(bool) { REJECT(returnStatement); }
void AbstractBuilder::exprFalse() { REJECT(exprFalse); }
void AbstractBuilder::exprTrue() { REJECT(exprTrue); }
void AbstractBuilder::exprId(const char *) { REJECT(exprId); }
void AbstractBuilder::exprNar(int32_t) { REJECT(exprNar); }
void AbstractBuilder::exprCallBegin() { REJECT(exprCallBegin); }
void AbstractBuilder::exprCallEnd(uint32_t) { REJECT(exprCallEnd); }
void AbstractBuilder::exprArg(uint32_t) { REJECT(exprArg); }
void AbstractBuilder::exprArray() { REJECT(exprArray); }
void AbstractBuilder::exprPostIncrement() { REJECT(exprPostIncrement); }
void AbstractBuilder::exprPreIncrement() { REJECT(exprPreIncrement); }
void AbstractBuilder::exprPostDecrement() { REJECT(exprPostDecrement); }
void AbstractBuilder::exprPreDecrement() { REJECT(exprPreDecrement); }
void AbstractBuilder::exprAssignment(int32_t) { REJECT(exprAssignment); }
void AbstractBuilder::exprUnary(int32_t) { REJECT(exprUnary); }
void AbstractBuilder::exprBinary(int32_t) { REJECT(exprBinary); }
void AbstractBuilder::exprInlineIf() { REJECT(exprInlineIf); }
void AbstractBuilder::exprComma() { REJECT(exprComma); }
void AbstractBuilder::exprDot(const char *) { REJECT(exprDot); }
void AbstractBuilder::exprDeadlock() { REJECT(exprDeadlock); }
void AbstractBuilder::exprForAllBegin(const char *) { REJECT(exprForAllBegin); }
void AbstractBuilder::exprForAllEnd(const char *) { REJECT(exprForAllEnd); }
void AbstractBuilder::exprExistsBegin(const char *) { REJECT(exprExistsBegin); }
void AbstractBuilder::exprExistsEnd(const char *) { REJECT(exprExistsEnd); }
// The two instantiation callbacks and process, rejected like the rest.
void AbstractBuilder::instantiationBegin(const char *, const char *) { REJECT(instantiationBegin); }
void AbstractBuilder::instantiationEnd(const char *, const char *, uint32_t) {
  REJECT(instantiationEnd);
}
void AbstractBuilder::process(const char *) { REJECT(process); }
// Only these two defaults accept the call and do nothing, so a builder with no work at the end of
// the model or of the property list need not override them.
void AbstractBuilder::modelEnd() {}
void AbstractBuilder::propertyQuit() {}
void AbstractBuilder::property(int32_t, int32_t) { REJECT_BARE(property); }
void AbstractBuilder::beforeUpdate() { REJECT_BARE(beforeUpdate); }
void AbstractBuilder::afterUpdate() { REJECT_BARE(afterUpdate); }
void AbstractBuilder::priorityFirst(const char *) { REJECT_BARE(priorityFirst); }
void AbstractBuilder::priorityEqual(const char *) { REJECT_BARE(priorityEqual); }
void AbstractBuilder::priorityLess(const char *) { REJECT_BARE(priorityLess); }

} // namespace ZOLT

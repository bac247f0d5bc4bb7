// Declarations, functions and the statements of function bodies.

#include "frontend/systembuilder.h"

#include "frontend/constants.h"

#include <memory>

namespace ZOLT {

namespace {

// Every prefix flag a type can carry; a result type may carry none.
const int32_t anyPrefix = prefix::URGENT | prefix::COMMITTED | prefix::CONSTANT |
                          prefix::BROADCAST | prefix::REFERENCE | prefix::META | prefix::WINNING |
                          prefix::LOSING;

} // namespace

// --- Variables, constants and type names -----------------------------------------

// A declaration's type stays on the type stack for all of its names.
type_t SystemBuilder::declaredType(uint32_t dim) {
  // Reads the declaration's type without popping it, so a declaration such as `int a, b[2];`
  // reuses one stack entry for every name. dropDeclaredType pops it once, at the end. With no type
  // on the stack, the dim size expressions are still taken off the expression stack before
  // missingType is raised.
  const TypeEntry *entry = topType();
  if (entry == nullptr) {
    std::vector<expression_t> sizes;
    takeExpressions(dim, sizes);
    missingType();
  }
  return entry->type;
}

// Pops the type shared by a declaration's names. It is called once per declaration, from
// declVarEnd, declTypeDefEnd and declParameterEnd.
void SystemBuilder::dropDeclaredType() {
  if (topType() == nullptr)
    missingType();
  dropType();
}

void SystemBuilder::declVar(const char *name, uint32_t dim, bool init) {
  closeQuantifierScopes();
  expression_t initialiser;
  bool complete = true;
  // The initialiser was parsed last, so it sits above the array size expressions and has to come
  // off the stack before applyArrayDimensions takes them.
  if (init)
    complete = takeExpression(initialiser);
  type_t type = declaredType(dim);
  // A constant int with a range, as in `const int[0,5] x`, is reported and replaced by an unranged
  // constant int, so the declaration is still made.
  if (baseOf(type) == type_t::INT && type.hasPrefix(prefix::CONSTANT) &&
      !type.getRange().first.empty()) {
    report("Constant must not have a range specification");
    type = type_t::INT.setPrefix(true, prefix::CONSTANT);
  }
  // The call comes before `&& complete` so that the dimensions are always taken off the stack,
  // even when the initialiser was already missing.
  complete = applyArrayDimensions(type, dim) && complete;

  // The checks go by the element type, so `clock c[3]` is treated as a clock and `int a[2][2]` as
  // an int.
  const type_t element = baseOf(getElementType(type));
  if (element == type_t::CLOCK) {
    if (currentFunction != nullptr)
      report("Clock declarations are not allowed inside functions");
    if (init)
      report("Clocks cannot have initialisers");
  } else if (element == type_t::RECORD || element == type_t::INT || element == type_t::BOOL) {
    if (type.hasPrefix(prefix::CONSTANT) && !init)
      report("Constants must have an initialiser");
  } else if (element == type_t::CHANNEL) {
    if (init)
      report("Channels cannot have initialisers");
  } else if (element == type_t::COST) {
    if (init)
      report("Costs cannot have initialisers");
  } else if (element == type_t::SCALAR) {
    if (init)
      report("Scalars cannot yet have initialisers");
  } else {
    // No variable is made for any other type. A missing expression is still raised, so the error
    // is not lost.
    report("Cannot declare variable of this type");
    if (!complete)
      missingExpression();
    return;
  }

  // Inside a function body the variable goes into the innermost block scope. Otherwise it goes
  // into the open template's declarations, or into the globals when no template is open.
  if (currentFunction != nullptr) {
    system->addVariable(*currentFunction, innermost(), type, name, initialiser);
  } else {
    system->addVariable(getCurrentDeclarations(), type, name, initialiser);
  }
  // Raised only after the variable exists, so later uses of the name still resolve.
  if (!complete)
    missingExpression();
}

void SystemBuilder::declVarEnd() { dropDeclaredType(); }

void SystemBuilder::declTypeDef(const char *name, uint32_t dim) {
  closeQuantifierScopes();
  type_t type = declaredType(dim);
  const bool complete = applyArrayDimensions(type, dim);
  // The dimensions are folded into the type before it is wrapped as a type name, so `typedef int
  // T[3];` names an array of three ints.
  innermost().addSymbol(name, type_t::createTypeName(type));
  if (!complete)
    missingExpression();
}

void SystemBuilder::declTypeDefEnd() { dropDeclaredType(); }

// --- Initialisers --------------------------------------------------------------

void SystemBuilder::declFieldInit(const char *name) {
  // An absent element is replaced through exprFalse. fragments.top() below then has something to
  // label.
  const bool complete = !fragments.empty();
  if (!complete)
    exprFalse();
  // The label travels to declInitialieserList as a one-field record type.
  expression_t &element = fragments.top();
  // Example: `x: 1` turns the int element 1 into a record typed {x: int}, which
  // declInitialieserList unwraps again.
  frame_t label = frame_t::createFrame();
  label.addSymbol(name, element.getType());
  element.setType(type_t::createRecord(label));
  if (!complete)
    missingExpression();
}

// The list is typed as a record with one field per element. `{1, y: true}` gives the fields ("",
// int) and ("y", bool), and each element gets its own type back.
void SystemBuilder::declInitialieserList(uint32_t num) {
  std::vector<expression_t> elements;
  const bool complete = takeExpressions(num, elements);
  frame_t fields = frame_t::createFrame();
  for (expression_t &element : elements) {
    const type_t labelled = element.getType();
    const frame_t label =
        baseOf(labelled) == type_t::RECORD ? labelled.getRecordFields() : frame_t();
    // Only a one-field record, which is the shape declFieldInit produces, is read as a label. Its
    // inner type replaces the record type on the element.
    if (!label.empty() && label.getSize() == 1) {
      fields.addSymbol(label[0].getName(), label[0].getType());
      element.setType(label[0].getType());
    } else {
      // An element that declFieldInit never labelled.
      fields.addSymbol(std::string(), labelled);
    }
  }
  // The list is pushed even when elements were missing, so the expression stack keeps one entry
  // for the initialiser.
  fragments.push(
      expression_t::createNary(position, Constants::LIST, elements, type_t::createRecord(fields)));
  if (!complete)
    missingExpression();
}

// --- Parameters and functions ------------------------------------------------------

void SystemBuilder::declParameter(const char *name, bool reference, uint32_t dim) {
  closeQuantifierScopes();
  type_t type = declaredType(dim);
  // Arrays are always passed by reference.
  const bool array = baseOf(type) == type_t::ARRAY || dim > 0;
  // `int &a[3]` is reported, but the parameter is still added, passed by reference.
  if (array && reference)
    report("declaration of array of references");
  const bool byReference = reference || array;
  const bool complete = applyArrayDimensions(type, dim);
  // Parameters collect in this frame until declFuncBegin or procBegin takes them and starts a
  // fresh one.
  parameters.addSymbol(name, byReference ? type.setPrefix(true, prefix::REFERENCE) : type);
  // Value parameters of channel or clock element type are refused by a throw, after the symbol has
  // already entered the frame.
  if (!byReference) {
    const type_t element = baseOf(getElementType(type));
    if (element == type_t::CHANNEL || element == type_t::CLOCK)
      throw TypeException("Value parameters of this type are not allowed");
  }
  if (!complete)
    missingExpression();
}

void SystemBuilder::declParameterEnd() { dropDeclaredType(); }

void SystemBuilder::declFuncBegin(const char *name, uint32_t) {
  closeQuantifierScopes();
  // Function declarations do not nest: one still open was left unfinished.
  if (currentFunction != nullptr)
    closeFunction();

  TypeEntry result;
  const bool complete = takeType(result);
  const type_t base = baseOf(result.type);
  // Any prefix, as in `const int f()`, makes the result invalid. So does any base other than void,
  // int, bool, scalar or record.
  const bool invalidResult = result.type.hasPrefix(anyPrefix) ||
                             (base != type_t::VOID && base != type_t::INT && base != type_t::BOOL &&
                              base != type_t::SCALAR && base != type_t::RECORD);

  function_t *function = nullptr;
  // The function is opened whether or not the name is new. A duplicate only leads to the report
  // further down.
  const bool fresh = getCurrentDeclarations().addFunction(
      type_t::createFunction(parameters, result.type), name, function);
  currentFunction = function;

  // The body's scope holds the parameters themselves, not copies.
  functionMark = scopeDepth();
  frame_t scope = frame_t::createFrame(innermost());
  scope.addAll(parameters);
  pushFrame(scope);
  // Cleared after its symbols were copied into the body scope, so the next function or template
  // head starts empty.
  parameters = frame_t::createFrame();
  function->body = new BlockStatement(scope);
  // The body is the bottom entry of blocks. Nested blocks are pushed above it, and closeBlock
  // never pops it.
  blocks.push_back(OpenBlock{function->body, functionMark});

  // Reported once the function is open, so that its body always has a home.
  if (invalidResult)
    report("Invalid return type");
  if (!fresh)
    report("Duplicate definition");
  if (!complete)
    missingType();
}

void SystemBuilder::declFuncEnd() {
  closeQuantifierScopes();
  if (currentFunction == nullptr)
    return;
  // Blocks a syntax error left open inside the body were never attached.
  while (blocks.size() > 1) {
    delete blocks.back().block;
    blocks.pop_back();
  }
  const BlockStatement *body = currentFunction->body;
  // The sub-type of a function type is its result type.
  const bool returnsValue = baseOf(currentFunction->symbol.getType().getSub()) != type_t::VOID;
  // Only the body's last statement is looked at. An empty body, or one that ends in anything other
  // than a return, counts as missing for a non-void function.
  const bool missingReturn =
      returnsValue && (body == nullptr || body->size() == 0 ||
                       dynamic_cast<const ReturnStatement *>(body->back()) == nullptr);
  // The function is closed before the report, so the builder no longer refers to it.
  closeFunction();
  if (missingReturn)
    report("Return statement expected");
}

// --- Statement helpers -----------------------------------------------------------

void SystemBuilder::closeScopesTo(size_t depth) {
  // Open iterations whose scope was removed are dropped with it. An iteration opened with mark 3
  // has its scope at depth 4, and closing to depth 3 pops it because 3 >= 3.
  truncateScopes(depth);
  while (!iterations.empty() && iterations.back().scopeMark >= scopeDepth())
    iterations.pop_back();
}

void SystemBuilder::appendStatement(Statement *statement) {
  // Owned here so the statement is deleted if the throw below fires.
  std::unique_ptr<Statement> owned(statement);
  if (blocks.empty())
    throw TypeException("Statement outside of function");
  blocks.back().block->push(owned.release());
}

// Hands the last statement of the innermost open block to the caller, who then owns it. It returns
// nullptr when there is no block or the block is empty.
Statement *SystemBuilder::takeStatement() {
  if (blocks.empty() || blocks.back().block->size() == 0)
    return nullptr;
  return blocks.back().block->pop();
}

void SystemBuilder::pushBlock(BlockStatement *block, size_t scopeMark) {
  // Owned here so the block is deleted if the throw below fires.
  std::unique_ptr<BlockStatement> owned(block);
  // A block outside a function would have no owner.
  if (blocks.empty())
    throw TypeException("Statement outside of function");
  blocks.push_back(OpenBlock{owned.release(), scopeMark});
}

// Pops the innermost block, removes the scopes opened since its mark, and pushes the block into
// the block below it as a single statement.
void SystemBuilder::closeBlock() {
  closeQuantifierScopes();
  // The bottom entry is the function's body: declFuncEnd closes it.
  if (blocks.size() < 2)
    throw TypeException("Missing block");
  const OpenBlock top = blocks.back();
  blocks.pop_back();
  closeScopesTo(top.scopeMark);
  blocks.back().block->push(top.block);
}

// --- Statements ------------------------------------------------------------------

void SystemBuilder::blockBegin() {
  closeQuantifierScopes();
  if (blocks.empty())
    throw TypeException("Statement outside of function");
  // The depth is taken before the block's own frame is pushed, so closeBlock removes that frame
  // again.
  const size_t mark = scopeDepth();
  frame_t scope = frame_t::createFrame(innermost());
  pushFrame(scope);
  pushBlock(new BlockStatement(scope), mark);
}

void SystemBuilder::blockEnd() { closeBlock(); }

void SystemBuilder::emptyStatement() { appendStatement(new EmptyStatement()); }
void SystemBuilder::breakStatement() { appendStatement(new BreakStatement()); }
void SystemBuilder::continueStatement() { appendStatement(new ContinueStatement()); }

void SystemBuilder::exprStatement() {
  closeQuantifierScopes();
  expression_t expr;
  const bool complete = takeExpression(expr);
  appendStatement(new ExprStatement(expr));
  if (!complete)
    missingExpression();
}

// These hooks have nothing to do. Each construct is built at its end callback from the statements
// and expressions already parsed.
void SystemBuilder::forBegin() {}
void SystemBuilder::whileBegin() {}
void SystemBuilder::doWhileBegin() {}
void SystemBuilder::ifBegin() {}
void SystemBuilder::ifElse() {}

// The loops and the conditional take their body (the last statement of the
// current block) back out of the block before wrapping it. A missing body
// becomes an empty statement, so that no statement is left without one.
std::unique_ptr<Statement> SystemBuilder::takeBody(bool &missing) {
  // The body is the statement most recently appended to the current block.
  std::unique_ptr<Statement> body(takeStatement());
  if (body == nullptr) {
    missing = true;
    body.reset(new EmptyStatement());
  }
  return body;
}

void SystemBuilder::forEnd() {
  closeQuantifierScopes();
  bool missing = false;
  // The loop is appended with a placeholder empty body before the throw, so the block keeps the
  // loop in its place.
  std::unique_ptr<Statement> body = takeBody(missing);
  std::vector<expression_t> clauses;
  const bool complete = takeExpressions(3, clauses);
  appendStatement(new ForStatement(clauses[0], clauses[1], clauses[2], body.release()));
  if (missing)
    throw TypeException("Missing statement");
  if (!complete)
    missingExpression();
}

void SystemBuilder::whileEnd() {
  closeQuantifierScopes();
  bool missing = false;
  std::unique_ptr<Statement> body = takeBody(missing);
  expression_t cond;
  const bool complete = takeExpression(cond);
  appendStatement(new WhileStatement(cond, body.release()));
  if (missing)
    throw TypeException("Missing statement");
  if (!complete)
    missingExpression();
}

void SystemBuilder::doWhileEnd() {
  closeQuantifierScopes();
  bool missing = false;
  std::unique_ptr<Statement> body = takeBody(missing);
  expression_t cond;
  const bool complete = takeExpression(cond);
  appendStatement(new DoWhileStatement(body.release(), cond));
  if (missing)
    throw TypeException("Missing statement");
  if (!complete)
    missingExpression();
}

void SystemBuilder::ifEnd(bool hasElse) {
  closeQuantifierScopes();
  bool missing = false;
  // The else branch was appended after the then branch, so it comes off the block first. Both
  // takes share one missing flag.
  std::unique_ptr<Statement> elsePart(hasElse ? takeBody(missing) : nullptr);
  std::unique_ptr<Statement> thenPart = takeBody(missing);
  expression_t cond;
  const bool complete = takeExpression(cond);
  appendStatement(new IfStatement(cond, thenPart.release(), elsePart.release()));
  if (missing)
    throw TypeException("Missing statement");
  if (!complete)
    missingExpression();
}

void SystemBuilder::iterationBegin(const char *name) {
  closeQuantifierScopes();
  // The loop variable's type was pushed before this callback. It is dropped here so that the type
  // stack stays balanced.
  if (blocks.empty()) {
    dropType();
    throw TypeException("Statement outside of function");
  }
  // The loop variable is declared like any local, in a scope of its own.
  const bool haveType = topType() != nullptr;
  if (!haveType)
    typeStack.push_back(TypeEntry{type_t::VOID, std::nullopt});
  const type_t loopType = topType()->type;
  // The mark is taken before the loop scope is pushed, so iterationEnd removes that scope.
  const size_t mark = scopeDepth();
  frame_t scope = frame_t::createFrame(innermost());
  pushFrame(scope);
  declVar(name, 0, false);
  declVarEnd();

  // A refused variable leaves the name to an outer symbol, or to none. The
  // statement is made in every case, over a stand-in symbol when nothing
  // resolves, so that it keeps its scope and takes its body at the end.
  // Until then an empty statement stands in for the body.
  symbol_t symbol;
  // When declVar refused the type, the name may resolve to an outer symbol. Otherwise a symbol is
  // added to the loop scope directly.
  const bool resolved = resolve(name, symbol);
  if (!resolved)
    symbol = scope.addSymbol(name, loopType);
  IterationStatement *statement = new IterationStatement(symbol, scope, new EmptyStatement());
  appendStatement(statement);
  // The entry lets iterationEnd find its statement, and lets closeScopesTo forget it when its
  // scope is cut off.
  iterations.push_back(OpenIteration{statement, mark});

  if (!haveType)
    missingType();
  if (!resolved)
    throw TypeException("SystemBuilder::iterationEnd(const char *): Could not resolve symbol!");
  // The loop type must be a ranged int or scalar, as in `for (i : int[0,3])`.
  checkBinding(symbol.getType());
}

// The loop was appended first and its body after it, so the loop must be second from the end. The
// body then replaces the placeholder empty statement.
void SystemBuilder::iterationEnd(const char *) {
  closeQuantifierScopes();
  if (iterations.empty())
    throw TypeException("Missing scope");
  const OpenIteration open = iterations.back();
  iterations.pop_back();
  // The body is the last statement of the block and the loop the one before.
  BlockStatement *block = blocks.empty() ? nullptr : blocks.back().block;
  bool wrapped = false;
  if (block != nullptr && block->size() >= 2 && *(block->end() - 2) == open.statement) {
    delete open.statement->stat;
    open.statement->stat = block->pop();
    wrapped = true;
  }
  // The scopes are closed whether or not the body was found, so a missing body does not leave the
  // loop scope open.
  closeScopesTo(open.scopeMark);
  if (!wrapped)
    throw TypeException("Missing statement");
}

void SystemBuilder::returnStatement(bool hasValue) {
  closeQuantifierScopes();
  expression_t value;
  bool complete = true;
  // The value comes off the expression stack before any check, so the stack stays balanced even
  // when the return is refused.
  if (hasValue)
    complete = takeExpression(value);
  if (currentFunction == nullptr) {
    report("Cannot return outside of function declaration");
  } else {
    // Example: in `void f()`, `return 1;` is reported, but the ReturnStatement is still appended.
    const bool returnsVoid = baseOf(currentFunction->symbol.getType().getSub()) == type_t::VOID;
    if (returnsVoid && hasValue) {
      report("'return' with a value, in function returning void");
    } else if (!returnsVoid && !hasValue) {
      report("`return' with no value, in function returning non-void");
    }
    appendStatement(hasValue ? new ReturnStatement(value) : new ReturnStatement());
  }
  if (!complete)
    missingExpression();
}

// Switch, case and default blocks share the innermost scope.
void SystemBuilder::switchStatement() {
  closeQuantifierScopes();
  expression_t cond;
  const bool complete = takeExpression(cond);
  // The switch becomes an open block, so the case and default blocks that follow are pushed above
  // it and attached to it when they close.
  pushBlock(new SwitchStatement(innermost(), cond), scopeDepth());
  if (!complete)
    missingExpression();
}

void SystemBuilder::caseBegin() {
  closeQuantifierScopes();
  expression_t label;
  const bool complete = takeExpression(label);
  pushBlock(new CaseStatement(innermost(), label), scopeDepth());
  if (!complete)
    missingExpression();
}

void SystemBuilder::defaultBegin() {
  closeQuantifierScopes();
  pushBlock(new DefaultStatement(innermost()), scopeDepth());
}

void SystemBuilder::switchEnd() { closeBlock(); }
void SystemBuilder::caseEnd() { closeBlock(); }
void SystemBuilder::defaultEnd() { closeBlock(); }

// After the base call, the top fragment is the callee. A call to the function whose body is being
// built is refused.
void SystemBuilder::exprCallBegin() {
  ExpressionBuilder::exprCallBegin();
  if (currentFunction != nullptr && !fragments.empty() &&
      fragments.top().getSymbol() == currentFunction->symbol)
    throw TypeException("recursion is not allowed");
}

} // namespace ZOLT

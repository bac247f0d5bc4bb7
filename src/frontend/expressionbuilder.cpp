/*
 * Builds expressions and types from parser callbacks using three stacks: expression fragments,
 * type entries (named when they become record fields), and scopes of frames with the system's
 * globals at the bottom. The callbacks replace their operands by their result before they report
 * or throw, so the stacks keep the shape later callbacks expect even on wrong input. Missing
 * operands are made up as false constants. A quantifier pushes a frame whose index is kept in
 * quantifierMarks. Its end, truncateScopes, or installing an error handler removes that frame
 * again. Errors go to the installed handler through report, or are thrown as TypeException when
 * there is none.
 */
#include "frontend/expressionbuilder.h"

#include "base/format.h"
#include "frontend/constants.h"
#include "frontend/system.h"

#include <cassert>
#include <cstdarg>
#include <cstdint>

namespace ZOLT {

namespace {

// Default range of a variable integer: symmetric, so that negation never
// leaves it.
const int32_t defaultIntegerBound = 32767;

// The most operands a callback makes up for an imbalanced stack: the largest
// fixed arity (an inline if).
const uint32_t maxMadeUp = 3;

} // namespace

// --- ExpressionFragments ------------------------------------------------------

expression_t &ExpressionFragments::operator[](uint32_t k) {
  // k counts from the top: 0 is the most recently pushed fragment.
  assert(k < data.size());
  return data[data.size() - 1 - k];
}

void ExpressionFragments::pop(uint32_t n) {
  // Removes the n most recent fragments.
  assert(n <= data.size());
  data.resize(data.size() - n);
}

// --- Construction -------------------------------------------------------------

ExpressionBuilder::ExpressionBuilder(TimedAutomataSystem &system) : system(&system) {
  // The globals frame is the outermost scope; popFrame and truncateScopes never remove it.
  scopes.push_back(system.getGlobals().frame);
}

ExpressionBuilder::~ExpressionBuilder() {
  // Inner scopes first: a frame does not keep its parent alive.
  while (!scopes.empty())
    scopes.pop_back();
  while (!typeStack.empty())
    typeStack.pop_back();
  fragments.pop(fragments.size());
}

void ExpressionBuilder::setErrorHandler(ErrorHandler *handler) {
  // Installing a handler, null included, also drops any quantifier scopes a stopped parse left
  // open, so later names resolve against the scopes beneath them.
  AbstractBuilder::setErrorHandler(handler);
  closeQuantifierScopes();
}

// --- Auxiliary operations -----------------------------------------------------

expression_t ExpressionBuilder::makeConstant(int32_t value) const {
  // Uses the builder's current position, not an operand's.
  return expression_t::createConstant(position, value);
}

expression_t ExpressionBuilder::lastIndex(const expression_t &size) const {
  // size - 1 is kept as an unevaluated expression at the size's position. A size 5 gives the upper
  // bound 5 - 1, so indices run from 0 to 4.
  return expression_t::createBinary(size.getPosition(), Constants::MINUS, size, makeConstant(1),
                                    type_t::UNKNOWN);
}

expression_t ExpressionBuilder::makeFalse() const {
  expression_t e = makeConstant(0);
  e.setType(type_t::BOOL);
  return e;
}

type_t ExpressionBuilder::getElementType(type_t type) {
  // Strips every array level: an array of arrays of int gives int.
  while (baseOf(type) == type_t::ARRAY)
    type = type.getSub();
  return type;
}

void ExpressionBuilder::pushFrame(frame_t frame) { scopes.push_back(std::move(frame)); }

void ExpressionBuilder::popFrame() {
  // The bottom scope is never popped; asking to pop it throws instead.
  if (scopes.size() <= 1)
    throw TypeException("Missing scope");
  // Goes through truncateScopes so the popped frame's quantifier mark, if any, goes too.
  truncateScopes(scopes.size() - 1);
}

bool ExpressionBuilder::resolve(const std::string &name, symbol_t &out) const {
  // The lookup starts at the innermost scope.
  return innermost().resolve(name, out);
}

void ExpressionBuilder::truncateScopes(size_t depth) {
  // Clamped so the globals frame always stays.
  if (depth < 1)
    depth = 1;
  while (scopes.size() > depth)
    scopes.pop_back();
  // A mark is the index its frame had in scopes, so a mark at or above the new size belongs to a
  // removed frame. Example: marks {1, 3} with depth 2 leave only mark 1.
  while (!quantifierMarks.empty() && quantifierMarks.back() >= scopes.size())
    quantifierMarks.pop_back();
}

void ExpressionBuilder::closeQuantifierScopes() {
  // The first mark is the outermost open quantifier, so truncating to it drops every quantifier
  // frame and anything pushed above them.
  if (!quantifierMarks.empty())
    truncateScopes(quantifierMarks.front());
}

// Either records the error and returns, or throws when no handler is installed. Callers therefore
// leave the stacks whole before calling it.
void ExpressionBuilder::report(const char *format, ...) {
  char message[256];
  va_list args;
  va_start(args, format);
  base::formatBounded(message, format, args);
  va_end(args);
  // The text is passed as an argument to "%s", so a '%' in it is not read as a directive again.
  if (errorHandler == nullptr)
    throw TypeException("%s", message);
  errorHandler->handleError("%s", message);
}

// Prefix codes by base type. For INT, BOOL, ARRAY and RECORD, 1 adds CONSTANT and 8 adds META. For
// CHANNEL, 2 adds URGENT, 4 adds BROADCAST and 6 adds both. 0 leaves any type as it is. Any other
// pairing, such as 2 on an INT, is reported and the type is returned unchanged.
type_t ExpressionBuilder::applyPrefix(int32_t prefix, type_t type) {
  const type_t base = baseOf(type);
  if (base == type_t::INT || base == type_t::BOOL || base == type_t::ARRAY ||
      base == type_t::RECORD) {
    switch (prefix) {
    case 0:
      return type;
    case 1:
      return type.setPrefix(true, prefix::CONSTANT);
    case 8:
      return type.setPrefix(true, prefix::META);
    default:
      break;
    }
  } else if (base == type_t::CHANNEL) {
    switch (prefix) {
    case 0:
      return type;
    case 2:
      return type.setPrefix(true, prefix::URGENT);
    case 4:
      return type.setPrefix(true, prefix::BROADCAST);
    case 6:
      return type.setPrefix(true, prefix::URGENT).setPrefix(true, prefix::BROADCAST);
    default:
      break;
    }
  } else if (prefix == 0) {
    // VOID, CLOCK, SCALAR, COST and whatever else a type name may stand
    // for take no prefix.
    return type;
  }
  report("Invalid prefix");
  return type;
}

// Wraps the type once per size, taking sizes from the top of the fragment stack, so the last size
// written becomes the innermost dimension. For int a[2][3] the stack holds 2 then 3. The first
// pass makes an array indexed 0..3-1 of int, and the second makes an array indexed 0..2-1 of that.
bool ExpressionBuilder::applyArrayDimensions(type_t &type, uint32_t count) {
  bool complete = true;
  bool tooDeep = false;
  for (uint32_t k = 0; k < count; ++k) {
    expression_t size;
    // A missing size becomes false and clears complete, but the loop goes on so that all count
    // sizes are consumed.
    complete = takeExpression(size) && complete;
    // Sizes beyond the deepest nesting are taken but add no level.
    if (type.getDepth() >= type_t::kMaxDepth) {
      tooDeep = true;
      continue;
    }
    const type_t indices = type_t::createInteger(makeConstant(0), lastIndex(size));
    type_t array = type_t::createArray(indices, type);
    // The element's CONSTANT and META prefixes are repeated on each new array level.
    if (type.hasPrefix(prefix::CONSTANT))
      array = array.setPrefix(true, prefix::CONSTANT);
    if (type.hasPrefix(prefix::META))
      array = array.setPrefix(true, prefix::META);
    type = array;
  }
  // Reported once, after the loop, when the type and the stack are already in their final shape.
  if (tooDeep)
    report("%s", kTypeTooDeep);
  return complete;
}

// --- Checked stack access -----------------------------------------------------

bool ExpressionBuilder::takeExpression(expression_t &out) {
  // An empty stack yields a BOOL false constant and false, so callers can still build their node
  // before reporting.
  if (fragments.empty()) {
    out = makeFalse();
    return false;
  }
  out = fragments.top();
  fragments.pop();
  return true;
}

bool ExpressionBuilder::takeExpressions(uint32_t n, std::vector<expression_t> &out) {
  const uint32_t present = n < fragments.size() ? n : fragments.size();
  // Example: n = 2 with one fragment x gives present 1 and missing 1, so out = [false, x] and the
  // result is false. At most maxMadeUp falses are made up, so out can be shorter than n.
  const uint32_t missing = n - present < maxMadeUp ? n - present : maxMadeUp;
  out.clear();
  out.reserve(present + missing);
  // Made-up operands go first, then the present ones from deepest to top, so out is in text order
  // with any gap on the left.
  for (uint32_t k = 0; k < missing; ++k)
    out.push_back(makeFalse());
  for (uint32_t k = present; k-- > 0;)
    out.push_back(fragments[k]);
  fragments.pop(present);
  return present == n;
}

void ExpressionBuilder::missingExpression() { throw TypeException("Missing expression"); }

ExpressionBuilder::TypeEntry *ExpressionBuilder::topType() {
  // The pointer stays valid only until typeStack next grows or shrinks.
  return typeStack.empty() ? nullptr : &typeStack.back();
}

bool ExpressionBuilder::takeType(TypeEntry &out) {
  if (typeStack.empty()) {
    // An empty stack yields an unnamed VOID entry and false.
    out = TypeEntry{type_t::VOID, std::nullopt};
    return false;
  }
  out = std::move(typeStack.back());
  typeStack.pop_back();
  return true;
}

void ExpressionBuilder::dropType() {
  if (!typeStack.empty())
    typeStack.pop_back();
}

void ExpressionBuilder::missingType() { throw TypeException("Missing type"); }

// --- Names --------------------------------------------------------------------

bool ExpressionBuilder::isType(const char *name) {
  symbol_t symbol;
  return resolve(name, symbol) && baseOf(symbol.getType()) == type_t::TYPENAME;
}

bool ExpressionBuilder::isLocation(const char *name) {
  symbol_t symbol;
  // Compared as a whole type, not by base as isType does.
  return resolve(name, symbol) && symbol.getType() == type_t::LOCATION;
}

// This builder never builds a property.
bool ExpressionBuilder::isPropertyContext() { return false; }

// --- Types --------------------------------------------------------------------

void ExpressionBuilder::typeName(int32_t prefix, const char *name, uint32_t range) {
  // The bounds in text order; missing ones (an imbalanced stack) become false.
  std::vector<expression_t> bounds;
  // At most two bounds are kept. With more, the last two pushed are kept and the ones beneath them
  // are taken and dropped.
  const bool complete = takeExpressions(range < 2 ? range : 2, bounds);
  if (range > 2) {
    std::vector<expression_t> surplus;
    takeExpressions(range - 2, surplus);
  }

  symbol_t symbol;
  if (!resolve(name, symbol) || baseOf(symbol.getType()) != type_t::TYPENAME) {
    // A VOID entry is pushed before throwing, so the type stack gains one entry as it does on
    // success.
    typeStack.push_back(TypeEntry{type_t::VOID, std::nullopt});
    throw TypeException("Identifier is undeclared or not a type name");
  }

  type_t type = symbol.getType().getSub();
  if (type == type_t::SCALAR) {
    if (bounds.size() == 1) {
      // A scalarset needs exactly its size: size n gives the range 0..n-1.
      type = type_t::createScalarSet(makeConstant(0), lastIndex(bounds[0]));
    } else {
      report("Scalarset must have a size");
    }
  } else if (type == type_t::INT) {
    // Two bounds give lower and upper. With none, an int without prefix 1 gets -32767..32767,
    // while a prefix-1 int keeps its type without a range.
    if (bounds.size() == 2) {
      type = type_t::createInteger(bounds[0], bounds[1]);
    } else if (bounds.size() == 1) {
      report("Invalid number of arguments for this type");
    } else if (prefix != 1) {
      type = type_t::createInteger(makeConstant(-defaultIntegerBound),
                                   makeConstant(defaultIntegerBound));
    }
  } else if (!bounds.empty()) {
    report("Invalid number of arguments for this type");
  }

  // The entry is pushed before a missing bound throws.
  typeStack.push_back(TypeEntry{applyPrefix(prefix, type), std::nullopt});
  if (!complete)
    missingExpression();
}

// Turns the type on top, the declaration's base type, into a named field and leaves a fresh copy
// of the base for the next name. For struct { int a, b[2]; }: after typeName the stack is [int].
// structField(a, 0) makes [a:int, int]. structField(b, 1) takes the size 2 and makes [a:int,
// b:array 0..1 of int, int]. structFieldEnd pops the copy, and typeStruct(prefix, 2) gathers a and
// b.
void ExpressionBuilder::structField(const char *name, uint32_t dim) {
  TypeEntry *entry = topType();
  if (entry == nullptr) {
    // Keep the shape the later callbacks expect: a named field entry and
    // the copy for the next name.
    std::vector<expression_t> sizes;
    // The sizes are consumed and dropped, so the fragment stack is left as on success.
    takeExpressions(dim, sizes);
    typeStack.push_back(TypeEntry{type_t::VOID, std::string(name)});
    typeStack.push_back(TypeEntry{type_t::VOID, std::nullopt});
    missingType();
  }

  // The stack change comes first, also for a field that is refused below,
  // so that structFieldEnd and typeStruct find the entries they expect.
  const type_t fieldType = entry->type;
  // The base type is copied out first, because the push below may reallocate the vector and leave
  // entry dangling.
  type_t arrayType = fieldType;
  const bool complete = applyArrayDimensions(arrayType, dim);
  typeStack.back() = TypeEntry{arrayType, std::string(name)};
  typeStack.push_back(TypeEntry{fieldType, std::nullopt});

  // These checks run after the stack change. A constant field, or an element that is not a record,
  // scalar, int or bool, throws with the stack already in shape.
  if (fieldType.hasPrefix(prefix::CONSTANT))
    throw TypeException("Constant fields not allowed in struct");
  const type_t base = baseOf(getElementType(arrayType));
  if (base != type_t::RECORD && base != type_t::SCALAR && base != type_t::INT &&
      base != type_t::BOOL)
    throw TypeException("Invalid type in structure");
  if (!complete)
    missingExpression();
}

void ExpressionBuilder::structFieldEnd() {
  // An empty stack throws without popping anything.
  if (typeStack.empty())
    missingType();
  typeStack.pop_back();
}

// Gathers the top fields entries bottom first, so the record's symbols keep text order; an unnamed
// entry gives an empty name. With fewer entries than fields, the ones present are used, the record
// is still pushed, and then missingType throws.
void ExpressionBuilder::typeStruct(int32_t prefix, uint32_t fields) {
  const size_t present = fields < typeStack.size() ? fields : typeStack.size();
  frame_t frame = frame_t::createFrame();
  bool tooDeep = false;
  for (size_t k = typeStack.size() - present; k < typeStack.size(); ++k) {
    const TypeEntry &entry = typeStack[k];
    // A field at the deepest nesting would take the record past it: the
    // field keeps its name with an unknown type.
    const bool refused = entry.type.getDepth() >= type_t::kMaxDepth;
    tooDeep = tooDeep || refused;
    frame.addSymbol(entry.name ? *entry.name : std::string(),
                    refused ? type_t::UNKNOWN : entry.type);
  }
  typeStack.resize(typeStack.size() - present);
  typeStack.push_back(TypeEntry{applyPrefix(prefix, type_t::createRecord(frame)), std::nullopt});
  if (tooDeep)
    report("%s", kTypeTooDeep);
  if (present < fields)
    missingType();
}

// --- Expressions --------------------------------------------------------------

void ExpressionBuilder::exprFalse() { fragments.push(makeFalse()); }

void ExpressionBuilder::exprTrue() {
  expression_t e = makeConstant(1);
  // True is the constant 1 typed BOOL.
  e.setType(type_t::BOOL);
  fragments.push(e);
}

void ExpressionBuilder::exprId(const char *name) {
  symbol_t symbol;
  if (!resolve(name, symbol)) {
    // A false stands in for the unknown name so the fragment stack keeps its shape.
    exprFalse();
    throw TypeException("Unknown identifier: %s", name);
  }
  fragments.push(expression_t::createIdentifier(position, symbol));
  // The identifier is pushed before the check, so a refused name, such as a type name, still
  // leaves exactly one fragment.
  const type_t base = baseOf(symbol.getType());
  if (base != type_t::INT && base != type_t::BOOL && base != type_t::ARRAY &&
      base != type_t::CLOCK && base != type_t::CHANNEL && base != type_t::RECORD &&
      base != type_t::PROCESS && base != type_t::COST && base != type_t::VOID &&
      base != type_t::FUNCTION && base != type_t::SCALAR)
    throw TypeException("Identifier of this type cannot be referenced in an expression");
}

void ExpressionBuilder::exprNar(int32_t value) { fragments.push(makeConstant(value)); }

// Arguments stay on the fragment stack until exprCallEnd collects them.
void ExpressionBuilder::exprCallBegin() {}

void ExpressionBuilder::exprArg(uint32_t) {}

void ExpressionBuilder::exprCallEnd(uint32_t n) {
  // The callee and the arguments, in text order.
  std::vector<expression_t> call;
  // Takes the n arguments plus the callee beneath them. n == UINT32_MAX is not incremented, since
  // n + 1 would wrap to 0. Example: f(x, y) with n = 2 gives call = [f, x, y]. call always has at
  // least one entry, made up if needed.
  const bool complete = takeExpressions(n == UINT32_MAX ? n : n + 1, call);
  symbol_t callee = call[0].getSymbol();
  if (callee.empty()) {
    // Nothing to call (the result of a call, a parenthesised sum): the call
    // stands for false so the stacks stay whole, and the model is refused;
    // left silent, a guard could never hold and an update would lose its
    // side effect unnoticed.
    exprFalse();
    // Throws before report, so an incomplete call reports only the missing expression.
    if (!complete)
      missingExpression();
    report("Function name expected");
    return;
  }
  const type_t type = callee.getType();
  // The call is typed with the function type's sub type; a callee that is not a function gives
  // VOID.
  const type_t result = baseOf(type) == type_t::FUNCTION ? type.getSub() : type_t::VOID;
  fragments.push(expression_t::createNary(position, Constants::FUNCALL, call, result));
  if (!complete)
    missingExpression();
}

void ExpressionBuilder::exprArray() {
  std::vector<expression_t> operands;
  const bool complete = takeExpressions(2, operands);
  const type_t arrayType = operands[0].getType();
  // Indexing a non-array yields UNKNOWN here rather than an error.
  const type_t element = baseOf(arrayType) == type_t::ARRAY ? arrayType.getSub() : type_t::UNKNOWN;
  fragments.push(
      expression_t::createBinary(position, Constants::ARRAY, operands[0], operands[1], element));
  if (!complete)
    missingExpression();
}

void ExpressionBuilder::pushUnary(int32_t kind, bool keepType) {
  expression_t operand;
  const bool complete = takeExpression(operand);
  // Increments and decrements keep the operand's type; other unary kinds are left UNKNOWN.
  fragments.push(expression_t::createUnary(position, kind, operand,
                                           keepType ? operand.getType() : type_t::UNKNOWN));
  if (!complete)
    missingExpression();
}

void ExpressionBuilder::exprPostIncrement() { pushUnary(Constants::POSTINCREMENT, true); }
void ExpressionBuilder::exprPreIncrement() { pushUnary(Constants::PREINCREMENT, true); }
void ExpressionBuilder::exprPostDecrement() { pushUnary(Constants::POSTDECREMENT, true); }
void ExpressionBuilder::exprPreDecrement() { pushUnary(Constants::PREDECREMENT, true); }

void ExpressionBuilder::exprUnary(int32_t op) {
  if (op == 0)
    return; // unary plus leaves its operand as it is
  // Code 1 is unary minus; any other non-zero code is used directly as the node's kind.
  pushUnary(op == 1 ? int32_t(Constants::UNARY_MINUS) : op, false);
}

void ExpressionBuilder::exprAssignment(int32_t op) {
  std::vector<expression_t> operands;
  const bool complete = takeExpressions(2, operands);
  // An assignment takes the type of its target, operands[0].
  fragments.push(
      expression_t::createBinary(position, op, operands[0], operands[1], operands[0].getType()));
  if (!complete)
    missingExpression();
}

void ExpressionBuilder::exprBinary(int32_t op) {
  std::vector<expression_t> operands;
  const bool complete = takeExpressions(2, operands);
  fragments.push(
      expression_t::createBinary(position, op, operands[0], operands[1], type_t::UNKNOWN));
  if (!complete)
    missingExpression();
}

void ExpressionBuilder::exprInlineIf() {
  std::vector<expression_t> operands;
  const bool complete = takeExpressions(3, operands);
  // Typed as the then-branch; the else-branch's type is not consulted.
  fragments.push(expression_t::createTernary(position, Constants::INLINEIF, operands[0],
                                             operands[1], operands[2], operands[1].getType()));
  if (!complete)
    missingExpression();
}

void ExpressionBuilder::exprComma() {
  std::vector<expression_t> operands;
  const bool complete = takeExpressions(2, operands);
  // A comma takes its right operand's type.
  fragments.push(expression_t::createBinary(position, Constants::COMMA, operands[0], operands[1],
                                            operands[1].getType()));
  if (!complete)
    missingExpression();
}

void ExpressionBuilder::exprDot(const char *name) {
  expression_t record;
  const bool complete = takeExpression(record);
  const type_t type = record.getType();
  const type_t base = baseOf(type);
  // Each branch pushes one DOT node, with index -1 and UNKNOWN type when no field is found, so the
  // stack is whole before report. A process is accepted as well as a record.
  if (base != type_t::RECORD && base != type_t::PROCESS) {
    fragments.push(expression_t::createDot(position, record, -1, type_t::UNKNOWN));
    report("This is not a structure");
  } else {
    const frame_t fields = type.getRecordFields();
    const int32_t index = fields.empty() ? -1 : fields.indexOf(name);
    if (index == -1) {
      fragments.push(expression_t::createDot(position, record, -1, type_t::UNKNOWN));
      // The record is printed in the old spelling, with " := " for a plain assignment.
      report("%s has no member named %s", record.toString(true).c_str(), name);
    } else {
      const type_t fieldType = fields[index].getType();
      fragments.push(
          expression_t::createDot(position, record, index,
                                  baseOf(fieldType) == type_t::LOCATION ? type_t::INT : fieldType));
    }
  }
  if (!complete)
    missingExpression();
}

void ExpressionBuilder::exprDeadlock() { fragments.push(expression_t::createDeadlock(position)); }

// --- Quantifiers --------------------------------------------------------------

void ExpressionBuilder::quantifierBegin(const char *name) {
  TypeEntry entry;
  const bool complete = takeType(entry);
  // The mark is the index the new frame will get, recorded before the push. The frame's parent is
  // the current innermost scope, and the bound name is its symbol 0, which quantifierEnd looks
  // for.
  quantifierMarks.push_back(scopes.size());
  frame_t scope = frame_t::createFrame(innermost());
  scope.addSymbol(name, entry.type);
  pushFrame(scope);
  // Throws only after the frame is pushed, so the matching quantifierEnd still finds it.
  if (!complete)
    missingType();
  const type_t base = baseOf(entry.type);
  if (base != type_t::INT && base != type_t::SCALAR)
    report("Quantifier must range over scalar type");
}

void ExpressionBuilder::quantifierEnd(int32_t kind, const char *name) {
  expression_t body;
  const bool complete = takeExpression(body);
  if (quantifierMarks.empty()) {
    // The body goes back on the stack so the fragment count is unchanged, then the exception
    // follows.
    fragments.push(body);
    throw TypeException("Missing scope");
  }
  // Normally the innermost quantifier ends. When error recovery dropped the
  // end of an inner one, its scope is still above: the quantifier that ends
  // is the innermost one binding this name, and the scopes above it go too.
  size_t which = quantifierMarks.size() - 1;
  // Example: forall i containing forall j, where the inner end was lost, gives marks [m_i, m_j].
  // Ending i searches from j downward, matches i, and truncating to m_i drops both frames and both
  // marks.
  for (size_t k = quantifierMarks.size(); k-- > 0;) {
    const frame_t &scope = scopes[quantifierMarks[k]];
    if (scope.getSize() > 0 && scope[0].getName() == name) {
      which = k;
      break;
    }
  }
  const size_t mark = quantifierMarks[which];
  const frame_t scope = scopes[mark];
  // The bound is rebuilt from the frame's symbol 0, taken before the frame is removed.
  expression_t bound = expression_t::createIdentifier(position, scope[0]);
  fragments.push(expression_t::createBinary(position, kind, bound, body, type_t::UNKNOWN));
  // Removes this frame, any frames above it, and their marks.
  truncateScopes(mark);
  if (!complete)
    missingExpression();
}

// Both quantifiers begin the same way; only the node kind given at the end differs.
void ExpressionBuilder::exprForAllBegin(const char *name) { quantifierBegin(name); }
void ExpressionBuilder::exprExistsBegin(const char *name) { quantifierBegin(name); }
void ExpressionBuilder::exprForAllEnd(const char *name) { quantifierEnd(Constants::FORALL, name); }
void ExpressionBuilder::exprExistsEnd(const char *name) { quantifierEnd(Constants::EXISTS, name); }

} // namespace ZOLT

// Expressions to byte code.
//
// The code of one expression pushes the accumulator exactly once and leaves
// its result in the accumulator, with the stack below as it found it (a
// composite value loaded as values leaves one slot per cell). The result is
// a value or an address (the absolute number of the first cell of what the
// expression denotes; its `Symbol` is returned).
//
// Chains of binary operators (a + b + c ..., a && b && ..., a, b, c ...)
// are left-deep trees as the parser builds them; they are compiled in a loop
// over the left spine, so their length is not limited by the machine stack.
// Other nesting recurses and is limited to `kMaxNesting` levels.

#include "compiler/compiler.h"

#include "base/exceptions.h"
#include "compiler/expression_types.h"
#include "frontend/constants.h"
#include "model/expression.h"
#include "model/global_state.h"
#include "model/program.h"
#include "model/program_expression.h"
#include "model/variables.h"

#include <climits>
#include <vector>

namespace compiler {

using model::Opcode;
using ZOLT::expression_t;
using ZOLT::type_t;
namespace K = ZOLT::Constants;

namespace {

// Comparison kinds are found by one range test, so this needs every comparison constant (LT, LE,
// EQ, NEQ, GE, GT) to lie between LT and GT.
bool isComparison(int32_t kind) { return kind >= K::LT && kind <= K::GT; }

// A binary node compiled by the loop over a left spine: arithmetic, logic,
// comparisons that are not clock tests, and the comma.
bool isChainKind(const expression_t &e) {
  const int32_t kind = e.getKind();
  if ((kind >= K::PLUS && kind <= K::MAX) || kind == K::COMMA)
    return true;
  // A comparison that involves clocks is left out of chains so that compileExpression sends it to
  // compileClockTest.
  return isComparison(kind) && !isClockCondition(e);
}

// The instruction of a plain binary operator (after both operands).
Opcode binaryOpcode(int32_t kind) {
  switch (kind) {
  case K::PLUS:
    return Opcode::kPlus;
  case K::MULT:
    return Opcode::kMult;
  case K::DIV:
    return Opcode::kDiv;
  case K::MOD:
    return Opcode::kMod;
  case K::BIT_AND:
    return Opcode::kBand;
  case K::BIT_OR:
    return Opcode::kBor;
  case K::BIT_XOR:
    return Opcode::kBxor;
  case K::BIT_LSHIFT:
    return Opcode::kBlsh;
  case K::BIT_RSHIFT:
    return Opcode::kBrsh;
  case K::MIN:
    return Opcode::kMin;
  case K::MAX:
    return Opcode::kMax;
  case K::LT:
    return Opcode::kLt;
  case K::LE:
  // GT shares kLe with LE and is negated afterwards in compileChain: a > b is computed as !(a <=
  // b).
  case K::GT:
    return Opcode::kLe;
  case K::EQ:
  case K::NEQ:
    return Opcode::kEq;
  // GE is computed as !(a < b); the kNot is added by compileChain, as for GT and NEQ.
  case K::GE:
    return Opcode::kLt;
  default:
    throw Bug("Cannot build expression");
  }
}

} // namespace

Symbol *Compiler::compileExpression(const expression_t &e) {
  // The guard counts one level of recursion for the whole call, so each nested sub-expression that
  // is not on a chain's left spine adds a level.
  Nesting nesting(*this, false);
  if (e.empty())
    throw Bug("Cannot build expression");
  const int32_t kind = e.getKind();
  // AND is tested apart from isChainKind, and clock comparisons fail isChainKind, so only
  // non-clock comparisons reach the chain loop.
  if (kind == K::AND || isChainKind(e))
    return compileChain(e);
  if (isComparison(kind) && isClockCondition(e)) {
    compileClockTest(e);
    return nullptr;
  }
  if (kind == K::FORALL || kind == K::EXISTS) {
    compileQuantifier(e);
    return nullptr;
  }
  return compileOther(e);
}

// An address result is replaced by the getSize() cells it denotes; a value result is left as it
// is.
void Compiler::compileValue(const expression_t &e) { loadValue(compileExpression(e)); }

void Compiler::loadValue(Symbol *address) {
  if (address)
    emit(Opcode::kLoadvarN, address->getSize());
}

// Callers that store into or index the result use this, so an expression that yields only a value
// (a + 1) is refused here.
Symbol *Compiler::compileReference(const expression_t &e) {
  Symbol *symbol = compileExpression(e);
  if (!symbol)
    throw Bug("Expression does not evaluate to a reference");
  return symbol;
}

Symbol *Compiler::resolve(const expression_t &identifier) {
  const ZOLT::symbol_t symbol = identifier.getSymbol();
  // With no scope every name is unknown and raises RuntimeError.
  Symbol *found = scope ? scope->find(symbol) : nullptr;
  if (!found) {
    // Names without cells (cost variables: the run-time model has no
    // costs) cannot be compiled.
    const std::string name = symbol.empty() ? identifier.toString() : symbol.getName();
    throw RuntimeError("Name %s has no run-time cell", name.c_str());
  }
  return found;
}

Symbol *Compiler::compileChain(const expression_t &e) {
  // The left spine, top first.
  std::vector<expression_t> spine;
  expression_t node = e;
  // For a + b + c, parsed as (a + b) + c, the spine is [top, a + b] and node ends at a, which is
  // compiled first. The loop then walks back up, adding b and then c.
  while (!node.empty() && (node.getKind() == K::AND || isChainKind(node))) {
    spine.push_back(node);
    node = node[0];
  }
  Symbol *result = compileExpression(node);
  for (size_t k = spine.size(); k-- > 0;) {
    const expression_t &current = spine[k];
    const int32_t kind = current.getKind();
    const expression_t &right = current[1];
    switch (kind) {
    // The left result is dropped and the right operand's Symbol becomes the result, so a comma
    // chain yields an address when its last operand does.
    case K::COMMA:
      emit(Opcode::kPop);
      result = compileExpression(right);
      continue;
    case K::AND: {
      // If the left value is zero, kJmpz skips the right operand and kAnd and leaves the zero as
      // the result; otherwise kAnd combines the copy of the left value with the right one.
      loadValue(result);
      emit(Opcode::kCopy);
      const int32_t jump = emitJump(Opcode::kJmpz);
      compileValue(right);
      emit(Opcode::kAnd);
      patchJump(jump, program->label());
      break;
    }
    case K::OR: {
      // OR is built as !(!a && !b). For a = 5: kNot gives 0, the jump skips b, and the final kNot
      // gives 1.
      loadValue(result);
      emit(Opcode::kNot);
      emit(Opcode::kCopy);
      const int32_t jump = emitJump(Opcode::kJmpz);
      compileValue(right);
      emit(Opcode::kNot);
      emit(Opcode::kAnd);
      patchJump(jump, program->label());
      emit(Opcode::kNot);
      break;
    }
    case K::MINUS:
      // a - b is compiled as a + (-b) with kUminus and kPlus.
      loadValue(result);
      compileValue(right);
      emit(Opcode::kUminus);
      emit(Opcode::kPlus);
      break;
    default:
      loadValue(result);
      compileValue(right);
      emit(binaryOpcode(kind));
      // For 3 > 2: kLe gives 0, and kNot turns it into 1.
      if (kind == K::NEQ || kind == K::GE || kind == K::GT)
        emit(Opcode::kNot);
      break;
    }
    // After an operator the result is always a value, so no Symbol is passed on to the next spine
    // node.
    result = nullptr;
  }
  return result;
}

void Compiler::compileClockTest(const expression_t &e) {
  ConstraintParts parts;
  // Both sides are split into one shared ConstraintParts; the flag marks which side is being read.
  decomposeConstraint(parts, e[0], true);
  decomposeConstraint(parts, e[1], false);
  switch (e.getKind()) {
  case K::LT:
    // Each emitClockConstraint call leaves one kCexpr result. The < and <= forms differ only in
    // the strict flag.
    emitClockConstraint(parts.positive, parts.negative, false, parts.bound, true);
    break;
  case K::LE:
    emitClockConstraint(parts.positive, parts.negative, false, parts.bound, false);
    break;
  case K::EQ:
    emitClockConstraint(parts.positive, parts.negative, false, parts.bound, false);
    // Equality is the <= form together with the swapped form with a negated bound, combined with
    // kAnd.
    emitClockConstraint(parts.negative, parts.positive, true, parts.bound, false);
    emit(Opcode::kAnd);
    break;
  case K::GE:
    // >= and > swap the two clock sides and negate the bound, so they reuse the same instruction
    // as <= and <.
    emitClockConstraint(parts.negative, parts.positive, true, parts.bound, false);
    break;
  case K::GT:
    emitClockConstraint(parts.negative, parts.positive, true, parts.bound, true);
    break;
  default:
    throw Bug("Cannot normalise %s", e.toString().c_str());
  }
}

void Compiler::emitClockConstraint(const expression_t &i, const expression_t &j, bool negate,
                                   const expression_t &bound, bool strict) {
  // An empty part pushes 0, so kCexpr always finds three operands, whatever is absent.
  if (i.empty())
    emit(Opcode::kPush, 0);
  else
    compileValue(i);
  if (j.empty())
    emit(Opcode::kPush, 0);
  else
    compileValue(j);
  if (bound.empty()) {
    emit(Opcode::kPush, 0);
  } else {
    compileValue(bound);
    if (negate)
      emit(Opcode::kUminus);
  }
  emit(Opcode::kCexpr, strict ? 1 : 0);
}

void Compiler::compileQuantifier(const expression_t &e) {
  const ZOLT::symbol_t bound = e[0].getSymbol();
  const std::pair<int32_t, int32_t> range = evaluateRange(bound.getType());
  setLine(e.getPosition().first_line);
  const bool forall = e.getKind() == K::FORALL;
  // An empty range gives the neutral value: true for forall, false for exists.
  if (range.first > range.second) {
    emit(Opcode::kPush, forall ? 1 : 0);
    return;
  }
  const expression_t &body = e[1];
  std::vector<int32_t> jumps;
  // The body is unrolled once per value of the range. For the range 1..3, the bodies for 1 and 2
  // each end in an early-exit jump, and the body for 3 gives the result when no jump is taken.
  // Code size grows with the width of the range.
  for (int64_t v = range.first; v < range.second; ++v) {
    compileValue(substituteSymbol(body, bound, static_cast<int32_t>(v)));
    // For exists, the truth is inverted, so kJmpz exits early when the body holds; for forall it
    // exits when the body is zero.
    if (!forall)
      emit(Opcode::kNot);
    jumps.push_back(emitJump(Opcode::kJmpz));
  }
  compileValue(substituteSymbol(body, bound, range.second));
  const int32_t toEnd = emitJump(Opcode::kJmp);
  const int32_t early = program->label();
  for (int32_t jump : jumps)
    patchJump(jump, early);
  // An early exit means a forall has failed (0) or an exists has succeeded (1).
  emit(Opcode::kPush, forall ? 0 : 1);
  patchJump(toEnd, program->label());
}

Symbol *Compiler::compileOther(const expression_t &e) {
  const int32_t kind = e.getKind();
  switch (kind) {
  case K::NOT:
    compileValue(e[0]);
    emit(Opcode::kNot);
    return nullptr;
  case K::UNARY_MINUS:
    compileValue(e[0]);
    emit(Opcode::kUminus);
    return nullptr;
  case K::IDENTIFIER: {
    Symbol *symbol = resolve(e);
    emit(Opcode::kPush, symbol->getOffset());
    // A reference cell holds the number of the cell it refers to, so loading it gives the address
    // of the shared cell.
    if (symbol->reference)
      emit(Opcode::kLoadvar);
    return symbol;
  }
  case K::CONSTANT:
    emit(Opcode::kPush, e.getValue());
    return nullptr;
  case K::ARRAY: {
    Symbol *array = compileReference(e[0]);
    compileValue(e[1]);
    Symbol *element = array->getFirstChild();
    if (!element)
      throw Bug("Cannot build expression");
    // The index is shifted to start at zero; the unsigned negation avoids signed overflow when
    // lower is INT32_MIN. For an array indexed 2..5 and index 3: 3 + (-2) = 1, with 4 elements.
    emit(Opcode::kPush, static_cast<int32_t>(0u - static_cast<uint32_t>(array->lower)));
    emit(Opcode::kPlus);
    emit(Opcode::kArray, array->upper - array->lower + 1, element->getSize());
    return element;
  }
  case K::POSTINCREMENT:
  case K::POSTDECREMENT:
    compileReference(e[0]);
    // The old value is kept below the address, so after the store and kPop the old value becomes
    // the result. That is why a value, not an address, is returned.
    emit(Opcode::kCopy);
    emit(Opcode::kLoadvar);
    emit(Opcode::kSwap);
    emit(Opcode::kCopy);
    emit(Opcode::kLoadvar);
    emit(Opcode::kPush, kind == K::POSTINCREMENT ? 1 : -1);
    emit(Opcode::kPlus);
    emit(Opcode::kAssign);
    emit(Opcode::kPop);
    return nullptr;
  case K::PREINCREMENT:
  case K::PREDECREMENT: {
    Symbol *target = compileReference(e[0]);
    emit(Opcode::kCopy);
    emit(Opcode::kLoadvar);
    emit(Opcode::kPush, kind == K::PREINCREMENT ? 1 : -1);
    emit(Opcode::kPlus);
    emit(Opcode::kAssign);
    // The incremented cell itself is the result, so ++x can be stored into or passed by reference.
    return target;
  }
  case K::LIST:
    // Every element is loaded as values, one slot per cell.
    for (uint32_t k = 0; k < e.getSize(); ++k)
      compileValue(e[k]);
    return nullptr;
  case K::DOT: {
    Symbol *record = compileReference(e[0]);
    Symbol *field = record->findField(e.getFieldIndex());
    if (!field)
      throw Bug("Cannot build expression");
    // The field offset is relative to the record's first cell; a reference field is loaded the
    // same way as a reference identifier.
    emit(Opcode::kPush, field->offset);
    emit(Opcode::kPlus);
    if (field->reference)
      emit(Opcode::kLoadvar);
    return field;
  }
  case K::INLINEIF:
    return compileInlineIf(e);
  case K::SYNC:
    compileValue(e[0]);
    // The sign gives the direction: a receive leaves the negated channel number.
    if (e.getSyncDirection() == K::SYNC_RECV)
      emit(Opcode::kUminus);
    return nullptr;
  case K::FUNCALL:
    return compileCall(e);
  default:
    if (kind >= K::ASSIGN && kind <= K::ASSRSHIFT)
      return compileAssignment(e);
    throw Bug("Cannot build expression");
  }
}

base::Handle<model::ProgramExpression> Compiler::makeProgramExpression(const expression_t &e) {
  const int32_t entry = program->label();
  setLine(e.getPosition().first_line);
  // The result is not loaded, so an expression that denotes an address leaves that address.
  compileExpression(e);
  emit(Opcode::kHalt);
  return base::Handle<model::ProgramExpression>(new model::ProgramExpression(program, entry));
}

base::Handle<model::Expression> Compiler::makeExpression(const expression_t &e) {
  const int32_t kind = e.getKind();
  // Constants, identifiers and syncs on an identifier are answered without byte code.
  if (kind == K::CONSTANT)
    return getConstant(e.getValue());
  if (kind == K::IDENTIFIER ||
      (kind == K::SYNC && e[0].getKind() == K::IDENTIFIER &&
       (e.getSyncDirection() == K::SYNC_SEND || e.getSyncDirection() == K::SYNC_RECV))) {
    const expression_t &name = kind == K::IDENTIFIER ? e : e[0];
    Symbol *symbol = resolve(name);
    int32_t cell = symbol->getOffset();
    // A reference cell holds the referenced cell's number; it is constant
    // at run time, so it is read without a state.
    if (symbol->reference)
      cell = (*variables)[cell]->evaluate(model::statelessView());
    model::Variable *variable = (*variables)[cell];
    if (kind == K::IDENTIFIER)
      return base::Handle<model::Expression>(variable);
    const int32_t channel = variable->evaluate(model::statelessView());
    if (e.getSyncDirection() == K::SYNC_SEND)
      return getConstant(channel);
    // The negation is done in unsigned arithmetic so INT32_MIN cannot overflow; this matches the
    // kUminus that compileOther emits for a receive.
    return getConstant(static_cast<int32_t>(0u - static_cast<uint32_t>(channel)));
  }
  const int32_t entry = program->label();
  setLine(e.getPosition().first_line);
  // Every other expression is compiled to code that leaves a value and ends in kHalt.
  compileValue(e);
  emit(Opcode::kHalt);
  return base::Handle<model::Expression>(new model::ProgramExpression(program, entry));
}

} // namespace compiler

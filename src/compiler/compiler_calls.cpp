// Assignments, the inline if and function calls.

#include "compiler/compiler.h"

#include "base/exceptions.h"
#include "compiler/expression_analyser.h"
#include "compiler/expression_types.h"
#include "frontend/constants.h"
#include "model/program.h"
#include "model/variables.h"

#include <climits>
#include <vector>

namespace compiler {

using model::Opcode;
using ZOLT::expression_t;
using ZOLT::type_t;
namespace K = ZOLT::Constants;

bool Compiler::needsTruthNormalisation(const expression_t &value) {
  if (!analyser)
    return !hasBase(value, type_t::BOOL);
  try {
    const ZOLT::range_t range = analyser->getRange(value);
    return range.lower < 0 || range.upper > 1;
  } catch (const UndefinedRangeException &) {
    return true;
  }
}

Symbol *Compiler::compileAssignment(const expression_t &e) {
  const int32_t kind = e.getKind();
  const expression_t &target = e[0];
  const expression_t &value = e[1];
  const type_t base = target.getType().getBase();
  // A bool cell accepts 0 and 1 only: other values are normalised.
  const bool normalise =
      kind == K::ASSIGN && base == type_t::BOOL && needsTruthNormalisation(value);
  Symbol *symbol = compileReference(target);

  switch (kind) {
  case K::ASSIGN:
    if (base == type_t::INT || base == type_t::SCALAR || base == type_t::CLOCK ||
        base == type_t::BOOL) {
      compileValue(value);
      if (normalise) {
        emit(Opcode::kNot);
        emit(Opcode::kNot);
      }
      emit(Opcode::kAssign);
    } else if (base == type_t::RECORD) {
      // Whole records are copied cell by cell.
      compileReference(value);
      emit(Opcode::kAssignN, symbol->getSize());
    } else {
      throw Bug("Not supported");
    }
    return symbol;
  case K::ASSPLUS:
    compileValue(value);
    emit(Opcode::kIncrement);
    return symbol;
  case K::ASSMINUS:
    compileValue(value);
    emit(Opcode::kUminus);
    emit(Opcode::kIncrement);
    return symbol;
  default:
    break;
  }

  Opcode operation;
  switch (kind) {
  case K::ASSDIV:
    operation = Opcode::kDiv;
    break;
  case K::ASSMOD:
    operation = Opcode::kMod;
    break;
  case K::ASSMULT:
    operation = Opcode::kMult;
    break;
  case K::ASSAND:
    operation = Opcode::kBand;
    break;
  case K::ASSOR:
    operation = Opcode::kBor;
    break;
  case K::ASSXOR:
    operation = Opcode::kBxor;
    break;
  case K::ASSLSHIFT:
    operation = Opcode::kBlsh;
    break;
  case K::ASSRSHIFT:
    operation = Opcode::kBrsh;
    break;
  default:
    throw Bug("Cannot build expression");
  }
  emit(Opcode::kCopy);
  emit(Opcode::kLoadvar);
  compileValue(value);
  emit(operation);
  if (base == type_t::BOOL) {
    emit(Opcode::kNot);
    emit(Opcode::kNot);
  }
  emit(Opcode::kAssign);
  return symbol;
}

Symbol *Compiler::compileInlineIf(const expression_t &e) {
  compileValue(e[0]);
  const int32_t toElse = emitJump(Opcode::kJmpz);
  Symbol *first = compileExpression(e[1]);
  const int32_t reserved = program->reserve(line, 3);
  patchJump(toElse, program->label());
  Symbol *second = compileExpression(e[2]);
  if (second && !first)
    emit(Opcode::kLoadvar);
  const int32_t end = program->label();
  if (second || !first) {
    program->patch(reserved, static_cast<int32_t>(Opcode::kJmp));
    program->patch(reserved + 1, end);
    program->patch(reserved + 2, static_cast<int32_t>(Opcode::kNop));
    return second ? first : nullptr;
  }
  // An address then a value: the address is loaded (one cell).
  program->patch(reserved, static_cast<int32_t>(Opcode::kLoadvar));
  program->patch(reserved + 1, static_cast<int32_t>(Opcode::kJmp));
  program->patch(reserved + 2, end);
  return nullptr;
}

Symbol *Compiler::compileCall(const expression_t &e) {
  Symbol *function = compileReference(e[0]);
  Symbol *result = function->getFirstChild();
  if (!result)
    throw Bug("Cannot build expression");
  const bool recordResult = result->type.getBase() == type_t::RECORD;
  const int32_t resultCell = variables->size();
  if (recordResult)
    addVariable("", result);

  const uint32_t count = e.getSize() - 1;
  std::vector<Symbol *> parameters;
  for (Symbol *p = result->getNext(); p && parameters.size() < count; p = p->getNext())
    parameters.push_back(p);
  if (parameters.size() != count)
    throw Bug("Cannot build expression");

  // Every argument is evaluated before the first parameter is written, and
  // leaves one word: a value, or the number of the cell(s) it passes. A
  // call among the arguments (f(1, f(2, 3))) then cannot overwrite a
  // parameter that an earlier argument has already filled.
  for (uint32_t k = 0; k < count; ++k) {
    Symbol *parameter = parameters[k];
    const expression_t &argument = e[k + 1];
    // A bool parameter takes the truth of the value (an address is
    // passed as it is: a reference shares the caller's cell).
    const bool normalise =
        parameter->type.getBase() == type_t::BOOL && needsTruthNormalisation(argument);
    Symbol *passed = compileExpression(argument);
    if (parameter->reference) {
      if (!passed) {
        if (normalise) {
          emit(Opcode::kNot);
          emit(Opcode::kNot);
        }
        // A value passed to a constant reference lives in a fresh cell.
        const int32_t cell = variables->addStatic("", INT32_MIN, INT32_MAX)->index;
        emit(Opcode::kPush, cell);
        emit(Opcode::kSwap);
        emit(Opcode::kAssign);
      }
    } else if (parameter->getFirstChild()) {
      if (!passed)
        throw Bug("Not supported");
      // A composite value is copied now into cells of this call site.
      const int32_t size = parameter->getSize();
      const int32_t copy = variables->size();
      for (int32_t c = 0; c < size; ++c)
        variables->addStatic("", INT32_MIN, INT32_MAX);
      emit(Opcode::kPush, copy);
      emit(Opcode::kSwap);
      emit(Opcode::kAssignN, size);
    } else {
      loadValue(passed);
      if (normalise) {
        emit(Opcode::kNot);
        emit(Opcode::kNot);
      }
    }
  }
  for (uint32_t k = count; k-- > 0;) {
    Symbol *parameter = parameters[k];
    emit(Opcode::kPush, parameter->getOffset());
    emit(Opcode::kSwap);
    if (!parameter->reference && parameter->getFirstChild())
      emit(Opcode::kAssignN, parameter->getSize());
    else
      emit(Opcode::kAssign);
    emit(Opcode::kPop);
  }
  emit(Opcode::kCall);
  if (!recordResult)
    return nullptr;
  // The callee returns the address of its record; it is copied into the
  // cells of this call site.
  emit(Opcode::kPush, resultCell);
  emit(Opcode::kSwap);
  emit(Opcode::kAssignN, result->getSize());
  return result;
}

} // namespace compiler

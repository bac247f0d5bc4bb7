// Statements and function bodies.
//
// Statement code leaves the accumulator and the stack as it found them.
// Parameters and locals are fixed cells (`StaticVariable`s) of the
// function's `Symbol`, not a stack frame; locals are initialised each time
// their block is entered. The statements of a block compile in a loop;
// nested statements recurse and are limited to `kMaxNesting` levels.

#include "compiler/compiler.h"

#include "base/exceptions.h"
#include "frontend/constants.h"
#include "frontend/declarations.h"
#include "model/program.h"
#include "model/variables.h"

#include <vector>

namespace compiler {

using model::Opcode;
using ZOLT::expression_t;
using ZOLT::type_t;
namespace K = ZOLT::Constants;

// Takes the current program position as the entry and emits the body in the function's scope. It
// then registers the entry, the program size after the trailing return, and the name with the
// program.
void Compiler::compileFunction(Symbol *function, const std::string &name) {
  const int32_t entry = program->label();
  // The function's offset is the table size, so this is its cell.
  variables->addConstant(entry);
  auto *record = static_cast<ZOLT::function_t *>(function->declaration);
  // The scope is restored on both the normal and the exceptional path, so a body that throws does
  // not leave later compilation in the function's scope.
  Symbol *saved = scope;
  setScope(function);
  try {
    // A function with no record or no body still gets the trailing return of 0.
    if (record && record->body)
      compileStatement(*record->body);
  } catch (...) {
    setScope(saved);
    throw;
  }
  setScope(saved);
  // Every body ends with a return of 0: falling off the end of a function
  // returns 0 (as `return;` does) instead of running into unrelated code.
  emit(Opcode::kPush, 0);
  emit(Opcode::kReturn);
  program->addFunction(entry, program->size(), name);
}

void Compiler::compileStatement(ZOLT::Statement &stat) {
  // For the duration of the visit, the guard counts this statement toward the kMaxNesting limit on
  // nested statements.
  Nesting nesting(*this, true);
  stat.accept(*this);
}

int32_t Compiler::visitEmptyStatement(ZOLT::EmptyStatement &) { return 0; }

int32_t Compiler::visitExprStatement(ZOLT::ExprStatement &stat) {
  setLine(stat.expr.getPosition().first_line);
  compileExpression(stat.expr);
  // Discards the expression's result so the statement leaves the stack as it found it.
  emit(Opcode::kPop);
  return 0;
}

// Layout is init; top: cond, jmpz end; body; step; jmp top; end. With no condition, no exit jump
// is emitted and the loop ends only by a return.
int32_t Compiler::visitForStatement(ZOLT::ForStatement &stat) {
  if (!stat.init.empty()) {
    setLine(stat.init.getPosition().first_line);
    compileExpression(stat.init);
    emit(Opcode::kPop);
  }
  const int32_t top = program->label();
  // -1 marks that there is no exit jump to patch.
  int32_t exit = -1;
  if (!stat.cond.empty()) {
    setLine(stat.cond.getPosition().first_line);
    compileValue(stat.cond);
    exit = emitJump(Opcode::kJmpz);
  }
  compileStatement(*stat.stat);
  if (!stat.step.empty()) {
    setLine(stat.step.getPosition().first_line);
    compileExpression(stat.step);
    emit(Opcode::kPop);
  }
  emit(Opcode::kJmp, top);
  const int32_t end = program->label();
  if (exit >= 0)
    patchJump(exit, end);
  return 0;
}

// Compiles an iteration over the bound type's range with a fresh static cell. The exit test comes
// before the increment, so the cell never goes past the upper bound. For range [2, 4] the body
// runs with 2, 3 and 4: after the third run the test gives 0 and the loop exits. An empty range
// emits nothing.
int32_t Compiler::visitIterationStatement(ZOLT::IterationStatement &stat) {
  const type_t type = stat.symbol.getType();
  const std::pair<int32_t, int32_t> range = evaluateRange(type);
  if (range.first > range.second)
    return 0;
  const std::string name = stat.symbol.getName();
  const int32_t cell = variables->addStatic(name, range.first, range.second)->index;
  Symbol *variable = scope->addSymbol(name, type, nullptr);
  if (!variable)
    throw Bug("Cannot add variable");
  // Tying the scope symbol to the cell and to the front-end symbol makes identifiers in the body
  // resolve to this cell.
  variable->setOffset(cell);
  variable->size = 1;
  variable->setSymbol(stat.symbol);

  // Assigns the lower bound to the cell before the first run of the body.
  emit(Opcode::kPush, cell);
  emit(Opcode::kPush, range.first);
  emit(Opcode::kAssign);
  const int32_t top = program->label();
  compileStatement(*stat.stat);
  // The accumulator holds the cell number across the (balanced) body.
  emit(Opcode::kLoadvar);
  // Negating through uint32_t avoids signed overflow in C++ for an upper bound of INT_MIN. The sum
  // is 0 when the cell holds the upper bound, and kJmpz then leaves the loop.
  emit(Opcode::kPush, static_cast<int32_t>(0u - static_cast<uint32_t>(range.second)));
  emit(Opcode::kPlus);
  const int32_t exit = emitJump(Opcode::kJmpz);
  emit(Opcode::kPush, cell);
  emit(Opcode::kPush, 1);
  emit(Opcode::kIncrement);
  emit(Opcode::kJmp, top);
  patchJump(exit, program->label());
  return 0;
}

// The condition is tested before each run of the body, the first included.
int32_t Compiler::visitWhileStatement(ZOLT::WhileStatement &stat) {
  const int32_t top = program->label();
  setLine(stat.cond.getPosition().first_line);
  compileValue(stat.cond);
  const int32_t exit = emitJump(Opcode::kJmpz);
  compileStatement(*stat.stat);
  emit(Opcode::kJmp, top);
  patchJump(exit, program->label());
  return 0;
}

int32_t Compiler::visitDoWhileStatement(ZOLT::DoWhileStatement &stat) {
  const int32_t top = program->label();
  compileStatement(*stat.stat);
  setLine(stat.cond.getPosition().first_line);
  compileValue(stat.cond);
  // kNot turns a true condition into 0, so kJmpz jumps back to top while the condition holds and
  // falls through once it fails.
  emit(Opcode::kNot);
  emit(Opcode::kJmpz, top);
  return 0;
}

// Each local of the frame gets a scope symbol and a cell, and its initialisation is emitted here.
// Entering the block again, as in a loop, initialises it again. The statements then compile in
// order.
int32_t Compiler::visitBlockStatement(ZOLT::BlockStatement &stat) {
  const ZOLT::frame_t frame = stat.getFrame();
  const int32_t count = frame.empty() ? 0 : frame.getSize();
  for (int32_t i = 0; i < count; ++i) {
    ZOLT::symbol_t s = frame[i];
    auto *record = static_cast<ZOLT::variable_t *>(s.getData());
    Symbol *local = scope->addSymbol(s.getName(), s.getType(), record);
    // When addSymbol returns null the local is skipped: it gets no cell and no initialisation
    // code.
    if (!local)
      continue;
    local->setSymbol(s);
    if (record) {
      local->hasInitialiser = true;
      local->initialiser = record->initialiser;
    } else {
      // A local with no variable record is marked bound and gets no initialisation code.
      local->bound = true;
    }
    // Cells are named by the local's own name, which evaluation errors
    // quote.
    addVariable("", local);
    if (local->hasInitialiser) {
      // A local that has a record but an empty initialiser expression gets its type's default
      // values.
      if (local->initialiser.empty()) {
        initialiseLocalDefault(local);
      } else {
        setLine(local->initialiser.getPosition().first_line);
        initialiseLocal(local, local->initialiser);
      }
    }
  }
  for (ZOLT::Statement *statement : stat)
    if (statement)
      compileStatement(*statement);
  return 0;
}

int32_t Compiler::visitSwitchStatement(ZOLT::SwitchStatement &) { throw Bug("Not implemented"); }

int32_t Compiler::visitCaseStatement(ZOLT::CaseStatement &) { throw Bug("Not implemented"); }

int32_t Compiler::visitDefaultStatement(ZOLT::DefaultStatement &) { throw Bug("Not implemented"); }

int32_t Compiler::visitIfStatement(ZOLT::IfStatement &stat) {
  setLine(stat.cond.getPosition().first_line);
  compileValue(stat.cond);
  // With an else part, the true branch ends in a jump past the else code. Without one, the jmpz
  // goes straight past the true branch.
  const int32_t toElse = emitJump(Opcode::kJmpz);
  compileStatement(*stat.trueCase);
  if (stat.falseCase) {
    const int32_t toEnd = emitJump(Opcode::kJmp);
    patchJump(toElse, program->label());
    compileStatement(*stat.falseCase);
    patchJump(toEnd, program->label());
  } else {
    patchJump(toElse, program->label());
  }
  return 0;
}

int32_t Compiler::visitBreakStatement(ZOLT::BreakStatement &) { throw Bug("Not implemented"); }

int32_t Compiler::visitContinueStatement(ZOLT::ContinueStatement &) {
  throw Bug("Not implemented");
}

int32_t Compiler::visitReturnStatement(ZOLT::ReturnStatement &stat) {
  if (stat.value.empty()) {
    // `return;` yields 0, the same value as falling off the end of a function.
    emit(Opcode::kPush, 0);
  } else {
    setLine(stat.value.getPosition().first_line);
    const type_t type = stat.value.getType();
    // A record is returned as its address; the caller copies it.
    if (!type.empty() && type.getBase() == type_t::RECORD)
      compileReference(stat.value);
    else
      compileValue(stat.value);
  }
  emit(Opcode::kReturn);
  return 0;
}

void Compiler::initialiseLocal(Symbol *local, const expression_t &e) {
  initialiseAt(local, local->getOffset(), e);
}

// Walks a brace list alongside the target's type. Record fields take list items in field order at
// cell + field offset, and array elements at cell + k * stride. Extra items are ignored, and
// missing ones leave their cells unwritten: an array [1, 3] of int with {5, 6} writes cell and
// cell + 1 only.
void Compiler::initialiseAt(Symbol *target, int32_t cell, const expression_t &e) {
  const type_t base = target->type.getBase();
  if (e.getKind() == K::LIST) {
    if (base == type_t::RECORD) {
      Symbol *field = target->getFirstChild();
      for (uint32_t k = 0; k < e.getSize() && field; ++k, field = field->getNext())
        initialiseAt(field, cell + field->offset, e[k]);
    } else if (base == type_t::ARRAY) {
      Symbol *element = target->getFirstChild();
      const int32_t stride = element ? element->getSize() : 0;
      const uint32_t count = static_cast<uint32_t>(target->upper - target->lower + 1);
      for (uint32_t k = 0; k < e.getSize() && k < count && element; ++k)
        initialiseAt(element, cell + static_cast<int32_t>(k) * stride, e[k]);
    } else {
      throw Bug("Not supported");
    }
    return;
  }
  // A bool cell takes the truth of its initialiser, an int variable's
  // value included.
  const bool normalise = base == type_t::BOOL && needsTruthNormalisation(e);
  emit(Opcode::kPush, cell);
  Symbol *value = compileExpression(e);
  // A composite value, for which compileExpression returns a symbol, is copied whole with kAssignN
  // of the target's size. A scalar is loaded and stored with kAssign.
  if (value && !normalise) {
    emit(Opcode::kAssignN, target->getSize());
  } else {
    loadValue(value);
    if (normalise) {
      // Double negation maps any nonzero value to 1 and keeps 0, so 7 becomes 0 and then 1.
      emit(Opcode::kNot);
      emit(Opcode::kNot);
    }
    emit(Opcode::kAssign);
  }
  // Pops the assignment's result so the initialisation leaves the stack balanced.
  emit(Opcode::kPop);
}

void Compiler::initialiseLocalDefault(Symbol *local) {
  std::vector<int32_t> defaults;
  collectDefaults(local, defaults);
  // Taken before the constants are added, so it is the index of the first of them.
  const int32_t first = variables->size();
  for (int32_t value : defaults)
    variables->addConstant(value);
  emit(Opcode::kPush, local->getOffset());
  emit(Opcode::kPush, first);
  // Copies the local's size in cells from the new constant block into the local.
  emit(Opcode::kAssignN, local->getSize());
  emit(Opcode::kPop);
}

// Flattens default values in cell order. An int or scalar takes 0 when its range contains 0, else
// its lower bound: [-2, 5] gives 0 and [3, 7] gives 3. A bool takes 0, records recurse over their
// fields, and arrays repeat the element's defaults once per index.
void Compiler::collectDefaults(Symbol *symbol, std::vector<int32_t> &values) {
  const type_t base = symbol->type.getBase();
  if (base == type_t::INT || base == type_t::SCALAR) {
    const std::pair<int32_t, int32_t> range = evaluateRange(symbol->type);
    values.push_back(range.first <= 0 && 0 <= range.second ? 0 : range.first);
  } else if (base == type_t::BOOL) {
    values.push_back(0);
  } else if (base == type_t::RECORD) {
    for (Symbol *field = symbol->getFirstChild(); field; field = field->getNext())
      collectDefaults(field, values);
  } else if (base == type_t::ARRAY) {
    Symbol *element = symbol->getFirstChild();
    for (int64_t i = symbol->lower; element && i <= symbol->upper; ++i)
      collectDefaults(element, values);
  } else {
    throw Bug("Cannot create default initialiser.");
  }
}

} // namespace compiler

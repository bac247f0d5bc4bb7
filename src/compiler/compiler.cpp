// Construction, the order of work of `compile`, scopes and shared constants.

#include "compiler/compiler.h"

#include "base/exceptions.h"
#include "compiler/expression_analyser.h"
#include "model/expression.h"
#include "model/program.h"
#include "model/system.h"
#include "model/variables.h"

#include <unordered_map>

namespace compiler {

Compiler::Compiler(ZOLT::TimedAutomataSystem *parsedSystem) : parsedSystem(parsedSystem) {
  assert(parsedSystem);
}

Compiler::~Compiler() {
  // The order of release: analyser, program, table, system. The symbol tree
  // goes last; nothing else points into it.
  analyser = nullptr;
  program = nullptr;
  variables = nullptr;
  network = nullptr;
}

base::Handle<model::System> Compiler::compile() {
  compileDeclarations();
  compileNetwork();
  return network;
}

void Compiler::compileDeclarations() {
  variables = base::Handle<model::VariableTable>(new model::VariableTable());
  program = base::Handle<model::Program>(new model::Program(variables));
  makeAnalyser();
  root = base::Handle<Symbol>(new Symbol());
  setScope(root.get());
  root->addFrame(parsedSystem->getGlobals().frame);
  for (Symbol *child = root->getFirstChild(); child; child = child->getNext()) {
    prepareInitialiser(child);
    declare("", child);
  }
}

void Compiler::setLine(int32_t newLine) { line = newLine; }

void Compiler::setScope(Symbol *newScope) {
  scope = newScope;
  if (analyser)
    analyser->scope = newScope;
}

base::Handle<model::Constant> Compiler::getConstant(int32_t value) {
  // Process-wide and never cleared: equal constants are one shared object
  // for every compiler of the process. Released at exit.
  static std::unordered_map<int32_t, base::Handle<model::Constant>> constants;
  base::Handle<model::Constant> &entry = constants[value];
  if (!entry)
    entry = base::Handle<model::Constant>(new model::Constant(value));
  return entry;
}

Compiler::Nesting::Nesting(Compiler &compiler, bool statement)
    : counter(statement ? &compiler.statementDepth : &compiler.expressionDepth) {
  if (*counter >= kMaxNesting) {
    if (statement)
      throw RuntimeError("Statement nesting deeper than %d levels", kMaxNesting);
    throw RuntimeError("Expression nesting deeper than %d levels", kMaxNesting);
  }
  ++*counter;
}

void Compiler::emit(model::Opcode opcode) { program->append(line, opcode); }

void Compiler::emit(model::Opcode opcode, int32_t operand) {
  program->append(line, opcode, operand);
}

void Compiler::emit(model::Opcode opcode, int32_t operand1, int32_t operand2) {
  program->append(line, opcode, operand1, operand2);
}

int32_t Compiler::emitJump(model::Opcode opcode) {
  const int32_t at = program->size();
  program->append(line, opcode, 0);
  // No optimiser rule rewrites a jump that ends the code, so it stays where
  // it was appended.
  assert(program->size() == at + 2 && program->word(at) == static_cast<int32_t>(opcode));
  return at;
}

void Compiler::patchJump(int32_t jump, int32_t target) { program->patch(jump + 1, target); }

} // namespace compiler

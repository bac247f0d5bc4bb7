/*
 * Evaluates an expression by running the system's byte code from a fixed entry on a state and
 * taking the last value pushed.
 */
#include "model/program_expression.h"

#include <utility>

namespace model {

ProgramExpression::ProgramExpression(base::Handle<Program> program, int32_t entry)
    : program(std::move(program)), entry(entry) {
  assert(this->program);
  assert(entry >= 0);
}

int32_t ProgramExpression::evaluate(PublicState &state) {
  const int32_t r = program->execute(&state, entry);
  return r == 0 ? 0 : program->result(r);
}

} // namespace model

// An expression of the run-time network that runs compiled byte code: the
// system's `Program` and the code index at which the expression's code
// begins. Almost every guard, update, synchronisation value and invariant in
// plain form is one.
#ifndef ZARVIK_MODEL_PROGRAM_EXPRESSION_H
#define ZARVIK_MODEL_PROGRAM_EXPRESSION_H

#include <cstdint>

#include "base/handle.h"
#include "model/expression.h"
#include "model/program.h"

namespace model {

class ProgramExpression final : public Expression {
public:
  /// Keeps a reference to `program` (expects it non-null); `entry` must be a
  /// code index taken from `Program::label` or `Program::reserve`.
  ProgramExpression(base::Handle<Program> program, int32_t entry);

  /// Does not call the visitor: byte code has no expression tree to walk.
  void accept(ExpressionVisitor &) override {}
  /// Runs the program from `entry` on the state and returns the result word,
  /// or 0 when the code pushed nothing. Errors pass to the caller as
  /// `Program::execute` raises them.
  int32_t evaluate(PublicState &state) override;

  Program &getProgram() const { return *program; }
  int32_t getEntry() const { return entry; }

private:
  base::Handle<Program> program;
  int32_t entry;
};

} // namespace model

#endif

#ifndef ZARVIK_COMPILER_EXPRESSION_TYPES_H
#define ZARVIK_COMPILER_EXPRESSION_TYPES_H

// Questions about the types the type checker left on expressions, shared
// by the parts of the compiler.

#include "frontend/expression.h"
#include "frontend/symbols.h"

namespace compiler {

/// Whether `e` carries a type whose base is `base` (an untyped expression
/// has none).
inline bool hasBase(const ZOLT::expression_t &e, const ZOLT::type_t &base) {
  const ZOLT::type_t type = e.getType();
  return !type.empty() && type.getBase() == base;
}

/// Whether `e` is typed as a clock condition usable in a guard or an
/// invariant (GUARD or INVARIANT).
inline bool isClockCondition(const ZOLT::expression_t &e) {
  return hasBase(e, ZOLT::type_t::GUARD) || hasBase(e, ZOLT::type_t::INVARIANT);
}

} // namespace compiler

#endif

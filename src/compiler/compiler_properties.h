#ifndef ZARVIK_COMPILER_COMPILER_PROPERTIES_H
#define ZARVIK_COMPILER_COMPILER_PROPERTIES_H

// The clock part of a guard.
//
// A guard has two compiled forms: the plain form, in which a clock
// constraint only tests that the zone meets it, and the property form,
// which restricts the zone. The property form is built from the guard's
// clock part: its conjuncts that the type checker typed as clock guards or
// invariants. Integer conjuncts stay in the plain form only.
//
// The property forms themselves are made by `Compiler::makeTCTLExpression`
// and `Compiler::normaliseConstraint` (compiler.h).

#include "frontend/expression.h"

namespace compiler {

/// The clock-constraint conjuncts of a guard, possibly empty. A conjunction
/// (&&) gives the conjunction of its operands' clock parts, dropping an
/// empty side; a new && node is typed CONSTRAINT when either side is,
/// else GUARD when either side is, else INVARIANT. Any other expression is
/// its own clock part when typed GUARD or INVARIANT (a disjunction with a
/// clock constraint, `b || x > 5`, or a quantifier over clock constraints
/// among them) and contributes nothing otherwise. Walks chains of && of any
/// length without recursion. The empty guard gives the empty expression.
ZOLT::expression_t clockPart(const ZOLT::expression_t &guard);

} // namespace compiler

#endif

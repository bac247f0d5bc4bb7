#ifndef ZARVIK_TYPECHECKER_CLASSIFICATION_H
#define ZARVIK_TYPECHECKER_CLASSIFICATION_H

// The classes of types and expressions that the type checker works with.
//
// The checker never compares types structurally except in the three
// comparisons below; it asks small questions about the base of a type.
// The classes form a chain ordered by how much clock constraint they may
// carry:
//
//   value (INT, BOOL) < invariant (+ INVARIANT) < guard (+ GUARD)
//                                                < constraint (+ CONSTRAINT)
//
// with "invariant with rates" (an invariant, or INVARIANT_WR) beside the
// chain: a rate condition may stand only in an invariant. CLOCK, DIFF and
// RATE lie outside the chain: a bare clock is not a guard.
//
// Every predicate compares handles by identity and answers false for an
// empty expression or an expression without a type (a synchronisation has
// none). They are asked of expressions that passed `checkExpression`.

#include "frontend/expression.h"
#include "frontend/symbols.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace ZOLT {

// Predicates on a type (false for the empty type).
bool isIntegerType(const type_t &t);    // base INT
bool isValueType(const type_t &t);      // base INT or BOOL
bool isIntegralType(const type_t &t);   // base SCALAR or INT
bool isInvariantType(const type_t &t);  // base INVARIANT, INT or BOOL
bool isGuardType(const type_t &t);      // base GUARD, INVARIANT, INT or BOOL
bool isConstraintType(const type_t &t); // base CONSTRAINT, GUARD, INVARIANT, INT or BOOL
/// True when the type's base is `base` (false for the empty type).
bool hasBase(const type_t &t, const type_t &base);

// Predicates on an expression, by the base of its type.
bool isInteger(const expression_t &e);  // INT
bool isClock(const expression_t &e);    // CLOCK
bool isDiff(const expression_t &e);     // DIFF
bool isCost(const expression_t &e);     // COST
bool isRecord(const expression_t &e);   // RECORD
bool isVoid(const expression_t &e);     // VOID
bool isIntegral(const expression_t &e); // SCALAR or INT
bool isValue(const expression_t &e);    // INT or BOOL
bool isInvariant(const expression_t &e);
/// `isInvariant`, or the type itself (not its base) is INVARIANT_WR.
bool isInvariantWR(const expression_t &e);
/// Note: not true of INVARIANT_WR.
bool isGuard(const expression_t &e);
/// Note: not true of INVARIANT_WR.
bool isConstraint(const expression_t &e);

/// Whether `e` may stand on the left of an assignment or an increment, or
/// be passed to a non-constant reference parameter: a non-constant
/// identifier, an element or field of a left value (a process's location
/// is none: it reads as an integer but is never assigned), an assignment or
/// pre-increment/-decrement of one, a comma whose second operand is one, or
/// an inline if whose branches are left values of the same declared integer
/// range (any other element type needs no range check). Expects: `e` was
/// checked.
bool isLeftValue(const expression_t &e);

/// Structural equivalence of two types, as needed by the two branches of an
/// inline if: values with values, clocks with clocks, channels with the
/// same urgent and broadcast flags, arrays of equal size bound expressions
/// (or the same scalar-set index) and equivalent elements, records of the
/// same declaration, scalars of the same scalar set. Integer ranges play no
/// part except as array sizes. False when either type is empty.
bool areEquivalent(const type_t &t1, const type_t &t2);

/// Whether a value of type `value` may be assigned to a target of type
/// `target`: a value to a clock or to a value, a record of the same
/// declaration, a scalar or integer of the same type node. False when
/// either type is empty.
bool areAssignmentCompatible(const type_t &target, const type_t &value);

/// The type of the binary expression `left op right` whose operands are not
/// both values (clock arithmetic, clock comparisons, conjunctions and
/// disjunctions of constraints, rate conditions), or the empty type when
/// the combination is not allowed. Expects: both operands checked.
type_t typeOfBinaryNonValue(const expression_t &left, int32_t op, const expression_t &right);

/// Whether two optional bound expressions are equal as expressions; a bound
/// present on one side only counts as different.
bool sameBound(const expression_t &a, const expression_t &b);

/// Whether two types with ranges (integers, scalar sets, array sizes) have
/// bounds that are equal as expressions (`sameBound`), compared lower with
/// lower and upper with upper.
bool sameRange(const type_t &a, const type_t &b);

/// The parts of a location invariant: its plain part and its rate
/// conditions x' == e. Lives for one location check.
struct InvariantParts {
  /// (cost variable expression, rate expression), in order met (left to
  /// right).
  std::vector<std::pair<expression_t, expression_t>> rates;
  /// The plain parts, joined left to right by logical ands; empty when
  /// there is none.
  expression_t invariant;

  /// Adds the parts of `e` to this record: a maximal invariant sub-tree is
  /// taken whole into `invariant`; a logical and that is no invariant is
  /// opened; an equality with a rate on either side becomes a rate pair.
  /// Anything else (met only in an invariant that already has an error) is
  /// put into the plain part. Never reads a sub-expression a node does not
  /// have. Iterative over chains of logical ands.
  void splitInvariant(const expression_t &e);

private:
  void addPlain(const expression_t &e);
};

} // namespace ZOLT

#endif

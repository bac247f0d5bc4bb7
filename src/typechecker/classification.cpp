/*
 * Implements the type classes and expression predicates that the checker asks about, the three
 * structural comparisons of types, the result type of binary expressions with non-value operands,
 * and the split of a location invariant. Each expression predicate reads the expression's type and
 * passes it to a type predicate, and each layer answers false on empty input. typeOfBinaryNonValue
 * produces the CLOCK, DIFF, INVARIANT, INVARIANT_WR, GUARD and CONSTRAINT types that these
 * predicates later sort. splitInvariant uses isInvariant to take whole invariant sub-trees before
 * it opens a logical and.
 */
#include "typechecker/classification.h"

#include "frontend/constants.h"

namespace ZOLT {

using namespace Constants;

namespace {

// An empty type maps to the empty type, so getBase is never called on one, and isOneOf's empty
// check then answers false.
type_t baseOf(const type_t &t) { return t.empty() ? type_t() : t.getBase(); }

// A linear scan of at most five bases; for isConstraintType a GUARD base matches on the second
// comparison.
bool isOneOf(const type_t &base, std::initializer_list<const type_t *> bases) {
  if (base.empty())
    return false;
  for (const type_t *b : bases)
    if (base == *b)
      return true;
  return false;
}

} // namespace

bool hasBase(const type_t &t, const type_t &base) { return !t.empty() && t.getBase() == base; }

bool isIntegerType(const type_t &t) { return hasBase(t, type_t::INT); }
bool isValueType(const type_t &t) { return isOneOf(baseOf(t), {&type_t::INT, &type_t::BOOL}); }
bool isIntegralType(const type_t &t) { return isOneOf(baseOf(t), {&type_t::SCALAR, &type_t::INT}); }
bool isInvariantType(const type_t &t) {
  return isOneOf(baseOf(t), {&type_t::INVARIANT, &type_t::INT, &type_t::BOOL});
}
bool isGuardType(const type_t &t) {
  return isOneOf(baseOf(t), {&type_t::GUARD, &type_t::INVARIANT, &type_t::INT, &type_t::BOOL});
}
bool isConstraintType(const type_t &t) {
  return isOneOf(baseOf(t), {&type_t::CONSTRAINT, &type_t::GUARD, &type_t::INVARIANT, &type_t::INT,
                             &type_t::BOOL});
}

bool isInteger(const expression_t &e) { return !e.empty() && hasBase(e.getType(), type_t::INT); }
bool isClock(const expression_t &e) { return !e.empty() && hasBase(e.getType(), type_t::CLOCK); }
bool isDiff(const expression_t &e) { return !e.empty() && hasBase(e.getType(), type_t::DIFF); }
bool isCost(const expression_t &e) { return !e.empty() && hasBase(e.getType(), type_t::COST); }
bool isRecord(const expression_t &e) { return !e.empty() && hasBase(e.getType(), type_t::RECORD); }
bool isVoid(const expression_t &e) { return !e.empty() && hasBase(e.getType(), type_t::VOID); }
bool isIntegral(const expression_t &e) { return !e.empty() && isIntegralType(e.getType()); }
bool isValue(const expression_t &e) { return !e.empty() && isValueType(e.getType()); }
bool isInvariant(const expression_t &e) { return !e.empty() && isInvariantType(e.getType()); }
bool isInvariantWR(const expression_t &e) {
  return isInvariant(e) || (!e.empty() && e.getType() == type_t::INVARIANT_WR);
}
bool isGuard(const expression_t &e) { return !e.empty() && isGuardType(e.getType()); }
bool isConstraint(const expression_t &e) { return !e.empty() && isConstraintType(e.getType()); }

// Two absent bounds count as the same bound, so two unbounded sides match.
bool sameBound(const expression_t &a, const expression_t &b) {
  if (a.empty() || b.empty())
    return a.empty() && b.empty();
  return a.equal(b);
}

// Bounds are compared as expressions, lower with lower and upper with upper, and are not evaluated
// here.
bool sameRange(const type_t &a, const type_t &b) {
  const auto ra = a.getRange();
  const auto rb = b.getRange();
  return sameBound(ra.first, rb.first) && sameBound(ra.second, rb.second);
}

namespace {

// Removes every array level, so for int[0,3] x[2][4] the result is the element type int[0,3].
type_t stripArrays(type_t t) {
  while (hasBase(t, type_t::ARRAY))
    t = t.getSub();
  return t;
}

// A missing symbol or an untyped one counts as constant, so isLeftValue refuses it.
bool isConstantSymbol(const symbol_t &s) {
  return s.empty() || s.getType().empty() || s.getType().hasPrefix(prefix::CONSTANT);
}

} // namespace

// For a[i].f the walk goes from DOT to ARRAY to the identifier a, and the answer is a's constancy.
// An expression that runs out of operands ends in false.
bool isLeftValue(const expression_t &start) {
  // Follows one operand per step; only an inline if looks at two.
  expression_t e = start;
  while (!e.empty()) {
    const int32_t kind = e.getKind();
    if (kind == IDENTIFIER)
      return !isConstantSymbol(e.getSymbol());
    // A location of a process (P.L) reads as an integer, but it is the
    // process's state: nothing may assign it.
    if (kind == DOT && !e.getSymbol().empty() && e.getSymbol().getType() == type_t::LOCATION)
      return false;
    // The written operand of these kinds is e[0]. The range test relies on the assignment kinds
    // lying contiguously from ASSIGN to ASSRSHIFT. Any kind not listed falls to false.
    if (kind == ARRAY || (kind >= ASSIGN && kind <= ASSRSHIFT) || kind == PREINCREMENT ||
        kind == PREDECREMENT || kind == DOT) {
      e = e[0];
    } else if (kind == COMMA) {
      // A comma's value, and so its target, is its second operand.
      e = e[1];
    } else if (kind == INLINEIF) {
      // Recursion happens only here, so its depth follows the nesting of inline ifs.
      if (!isLeftValue(e[1]) || !isLeftValue(e[2]))
        return false;
      symbol_t s1 = e[1].getSymbol();
      symbol_t s2 = e[2].getSymbol();
      if (s1.empty() || s2.empty())
        return false;
      type_t t1 = stripArrays(s1.getType());
      type_t t2 = stripArrays(s2.getType());
      // For c ? x : y with x of type int[0,5] and y of type int[0,7], the ranges differ and the
      // result is false. For a non-integer first element no range is compared.
      if (hasBase(t1, type_t::INT))
        return !t2.empty() && sameRange(t1, t2);
      return true;
    } else {
      return false;
    }
  }
  return false;
}

// For int[0,3] a[4] against int[0,9] b[4], the sizes match and both elements are values, so the
// result is true.
bool areEquivalent(const type_t &t1, const type_t &t2) {
  // Iterative over array levels: each level either decides or descends.
  type_t a = t1;
  type_t b = t2;
  for (;;) {
    if (a.empty() || b.empty())
      return false;
    // Values are tested before bases, so INT against BOOL is equivalent.
    if (isValueType(a) && isValueType(b))
      return true;
    const type_t ba = a.getBase();
    const type_t bb = b.getBase();
    if (ba == type_t::CLOCK && bb == type_t::CLOCK)
      return true;
    // A channel on the left decides the answer: against anything but a channel it is false.
    if (ba == type_t::CHANNEL) {
      return bb == type_t::CHANNEL && a.hasPrefix(prefix::URGENT) == b.hasPrefix(prefix::URGENT) &&
             a.hasPrefix(prefix::BROADCAST) == b.hasPrefix(prefix::BROADCAST);
    }
    if (ba == type_t::ARRAY && bb == type_t::ARRAY) {
      type_t s1 = a.getArraySize();
      type_t s2 = b.getArraySize();
      // Sizes given as integer ranges compare their bounds. A scalar-set size must be the same
      // type node on both sides.
      if (hasBase(s1, type_t::INT) && hasBase(s2, type_t::INT)) {
        if (!sameRange(s1, s2))
          return false;
      } else if (!(isIntegralType(s1) && isIntegralType(s2) && s1 == s2)) {
        return false;
      }
      a = a.getSub();
      b = b.getSub();
      continue;
    }
    if (ba == type_t::RECORD && bb == type_t::RECORD)
      return a.getFrame() == b.getFrame();
    if (isIntegralType(a) && isIntegralType(b))
      return a == b;
    return false;
  }
}

// For clock x = 5 the target is CLOCK and the value INT, so true. A clock value for an int target
// fails every test and gives false.
bool areAssignmentCompatible(const type_t &target, const type_t &value) {
  if (target.empty() || value.empty())
    return false;
  if (hasBase(target, type_t::CLOCK) && isValueType(value))
    return true;
  if (isValueType(target) && isValueType(value))
    return true;
  if (hasBase(target, type_t::RECORD) && hasBase(value, type_t::RECORD)) {
    return target.getFrame() == value.getFrame();
  }
  if (isIntegralType(target) && isIntegralType(value))
    return target == value;
  return false;
}

// With clocks x and y, x - y gives DIFF and x + 3 gives CLOCK. 3 - x matches no MINUS case and
// gives the empty type.
type_t typeOfBinaryNonValue(const expression_t &l, int32_t op, const expression_t &r) {
  const bool lI = isInteger(l), rI = isInteger(r);
  const bool lC = isClock(l), rC = isClock(r);
  const bool lD = isDiff(l), rD = isDiff(r);
  // Differences of clocks compare with integers in both directions.
  const bool diffWithInt = (lD && rI) || (lI && rD);
  switch (op) {
  case PLUS:
    if ((lI && rC) || (lC && rI))
      return type_t::CLOCK;
    if (diffWithInt)
      return type_t::DIFF;
    break;
  case MINUS:
    if (lC && rI)
      return type_t::CLOCK;
    if (diffWithInt || (lC && rC))
      return type_t::DIFF;
    break;
  // The narrowest class is tried first: x <= 3 && y <= 2 stays INVARIANT, and x <= 3 && x' == 1
  // becomes INVARIANT_WR.
  case AND:
    if (isInvariant(l) && isInvariant(r))
      return type_t::INVARIANT;
    if (isInvariantWR(l) && isInvariantWR(r))
      return type_t::INVARIANT_WR;
    if (isGuard(l) && isGuard(r))
      return type_t::GUARD;
    if (isConstraint(l) && isConstraint(r))
      return type_t::CONSTRAINT;
    break;
  // x <= 3 || y <= 2 has no plain value on the left, so it becomes CONSTRAINT.
  case OR:
    // Only a plain value on the left keeps a disjunction an invariant or a
    // guard.
    if (isValue(l) && isInvariant(r))
      return type_t::INVARIANT;
    if (isValue(l) && isGuard(r))
      return type_t::GUARD;
    if (isConstraint(l) && isConstraint(r))
      return type_t::CONSTRAINT;
    break;
  // x < 5 is an upper bound and gives INVARIANT; 5 < x is a lower bound and gives GUARD.
  case LT:
  case LE:
    if ((lC && rC) || (lC && rI) || diffWithInt)
      return type_t::INVARIANT;
    if (lI && rC)
      return type_t::GUARD;
    break;
  // The rate side is compared by its whole type, not its base, so both x' == 2 and 2 == x' give
  // INVARIANT_WR.
  case EQ:
    if ((lC && rC) || (lC && rI) || (lI && rC) || diffWithInt)
      return type_t::GUARD;
    if ((!l.empty() && l.getType() == type_t::RATE && rI) ||
        (lI && !r.empty() && r.getType() == type_t::RATE)) {
      return type_t::INVARIANT_WR;
    }
    break;
  // A disequality is never an invariant or a guard, only a constraint.
  case NEQ:
    if ((lC && rC) || (lC && rI) || (lI && rC) || diffWithInt)
      return type_t::CONSTRAINT;
    break;
  case GE:
  case GT:
    if ((lC && rC) || (lI && rC) || diffWithInt)
      return type_t::INVARIANT;
    // A clock compared with a value; a clock constraint is no bound of a
    // clock, so a comparison with one has no meaning.
    if (lC && isValue(r))
      return type_t::GUARD;
    break;
  default:
    break;
  }
  return type_t();
}

// Parts a, b, c join as ((a && b) && c). Each new node takes the first part's position and UNKNOWN
// type.
void InvariantParts::addPlain(const expression_t &e) {
  if (invariant.empty()) {
    invariant = e;
  } else {
    invariant =
        expression_t::createBinary(invariant.getPosition(), AND, invariant, e, type_t::UNKNOWN);
  }
}

// e[1] is pushed before e[0] so that e[0] pops first. For (a && x' == 1) && b this gives the
// invariant a && b and the rates [(x, 1)].
void InvariantParts::splitInvariant(const expression_t &root) {
  // Left to right over the tree of logical ands, without recursion.
  std::vector<expression_t> todo{root};
  while (!todo.empty()) {
    expression_t e = todo.back();
    todo.pop_back();
    if (e.empty())
      continue;
    // This runs before the and test, so an and of invariants is kept as one node and not rebuilt.
    if (isInvariant(e)) {
      addPlain(e);
    } else if (e.getKind() == AND) {
      todo.push_back(e[1]);
      todo.push_back(e[0]);
    } else if (e.getKind() == EQ && !e[0].empty() && e[0].getType() == type_t::RATE &&
               e[0].getKind() == RATE) {
      // e[0][0] is the operand of the RATE node, that is, the variable whose rate is given.
      rates.emplace_back(e[0][0], e[1]); // x' == v
    } else if (e.getKind() == EQ && !e[1].empty() && e[1].getType() == type_t::RATE &&
               e[1].getKind() == RATE) {
      rates.emplace_back(e[1][0], e[0]); // v == x'
    } else {
      addPlain(e);
    }
  }
}

} // namespace ZOLT

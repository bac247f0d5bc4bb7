/*
 * Evaluates, negates and applies conjunctions of clock constraints. buildConstraints evaluates
 * each atom's indices and bound on the state and writes raw-bound constraints into a
 * ConstraintBuffer, which lives on the stack for small conjunctions. evaluate applies those
 * constraints to the state, and constrainZone applies them to a separate zone with lower bounds
 * made non-strict. Negation turns the conjunction into a disjunction of single-atom ClockExpr
 * nodes, joined either in one left-nested chain or by halves.
 */
#include "model/clock_expr.h"

#include <climits>
#include <memory>
#include <ostream>
#include <utility>

#include "dbm/dbm.h"
#include "model/tctl_visitor.h"

namespace model {

ClockExprAtom::ClockExprAtom(ExpressionHandle i, ExpressionHandle j, ExpressionHandle bound,
                             bool strict, std::set<int32_t> iClocks, std::set<int32_t> jClocks,
                             int32_t boundMin, int32_t boundMax)
    : i(std::move(i)), j(std::move(j)), bound(std::move(bound)), strict(strict),
      iClocks(std::move(iClocks)), jClocks(std::move(jClocks)), boundMin(boundMin),
      boundMax(boundMax) {
  assert(this->i && this->j && this->bound);
}

ClockExprAtom ClockExprAtom::negate() const {
  ExpressionHandle negated(new Product(ExpressionHandle(new Constant(-1)), bound));
  // -INT32_MIN wraps to itself at run time, so a range reaching it has no
  // tighter description than the full range.
  int32_t lo = INT32_MIN, hi = INT32_MAX;
  // Both ends are checked because negating either one would wrap: [-5, 10] becomes [-10, 5], but a
  // range whose end is INT32_MIN keeps the full int32 range.
  if (boundMin != INT32_MIN && boundMax != INT32_MIN) {
    lo = -boundMax;
    hi = -boundMin;
  }
  return ClockExprAtom(j, i, std::move(negated), !strict, jClocks, iClocks, lo, hi);
}

// Refuses before encoding, so an out-of-range bound never becomes a raw value; for example, b = 3
// non-strict gives raw 7 and strict gives raw 6.
int32_t atomRawBound(int32_t b, bool strict) {
  if (!dbm_constant_in_range(b))
    dbm_refuse_constant(b);
  return dbm_bound(b, strict ? 0 : 1);
}

ClockExpr::ClockExpr(ClockExprAtom atom) { atoms.push_back(std::move(atom)); }

ClockExpr::~ClockExpr() = default;

void ClockExpr::accept(TCTLVisitor &visitor) { visitor.visitClock(*this); }

void ClockExpr::print(std::ostream &out) const { out << "clock"; }

namespace {

/// The disjunction of the negations of atoms [first, last), halves joined;
/// recursion depth about log2(last - first). Expects first < last.
TCTLExpressionHandle negateHalves(const std::vector<ClockExprAtom> &atoms, size_t first,
                                  size_t last) {
  if (last - first == 1)
    return TCTLExpressionHandle(new ClockExpr(atoms[first].negate()));
  // The middle rounds up, so the left half takes the extra atom: for first 0 and last 5, middle is
  // 3, giving halves of 3 and 2 atoms.
  const size_t middle = first + (last - first + 1) / 2;
  return TCTLExpressionHandle(
      new OrExpr(negateHalves(atoms, first, middle), negateHalves(atoms, middle, last)));
}

} // namespace

TCTLExpressionHandle ClockExpr::negate() {
  if (atoms.size() > kLeftNestedNegation)
    return negateHalves(atoms, 0, atoms.size());
  // A ClockExpr always holds at least one atom, so atoms[0] exists.
  TCTLExpressionHandle result(new ClockExpr(atoms[0].negate()));
  for (size_t k = 1; k < atoms.size(); ++k)
    result = TCTLExpressionHandle(
        new OrExpr(result, TCTLExpressionHandle(new ClockExpr(atoms[k].negate()))));
  return result;
}

int32_t ClockExpr::buildConstraints(PublicState &state, bool weakLower,
                                    ClockConstraint *out) const {
  int32_t count = 0;
  for (const ClockExprAtom &atom : atoms) {
    const int32_t i = atom.i->evaluate(state);
    const int32_t j = atom.j->evaluate(state);
    const int32_t b = atom.bound->evaluate(state);
    // Only an atom whose first index evaluates to the reference clock (i == 0) is relaxed, and
    // only when weakLower is set.
    const bool strict = atom.strict && !(weakLower && i == 0);
    out[count++] = ClockConstraint{static_cast<uint32_t>(i), static_cast<uint32_t>(j),
                                   atomRawBound(b, strict)};
  }
  return count;
}

namespace {

/// Room for one constraint per atom: on the machine stack up to
/// ClockExpr::kInlineAtoms, on the heap beyond.
class ConstraintBuffer {
public:
  // data starts at inlineBuffer through its member initializer and is redirected only when n
  // exceeds kInlineAtoms, so the heap buffer is freed with the object.
  explicit ConstraintBuffer(size_t n) {
    if (n > ClockExpr::kInlineAtoms) {
      heap.reset(new ClockConstraint[n]);
      data = heap.get();
    }
  }
  ClockConstraint *get() { return data; }

private:
  ClockConstraint inlineBuffer[ClockExpr::kInlineAtoms];
  std::unique_ptr<ClockConstraint[]> heap;
  ClockConstraint *data = inlineBuffer;
};

} // namespace

bool ClockExpr::evaluate(PublicState &state) {
  ConstraintBuffer buffer(atoms.size());
  const int32_t n = buildConstraints(state, false, buffer.get());
  return state.constrain(buffer.get(), n);
}

bool ClockExpr::constrainZone(PublicState &state, region &zone) {
  ConstraintBuffer buffer(atoms.size());
  const int32_t n = buildConstraints(state, true, buffer.get());
  const uint32_t dim = zone.getDim();
  // A lone constraint goes through the single-constraint DBM call; any other count uses the
  // n-constraint call on the same buffer.
  if (n == 1) {
    const ClockConstraint &c = buffer.get()[0];
    return dbm_constrain_one(zone.bounds(), dim, c.i, c.j, c.raw) != 0;
  }
  return dbm_constrain_n(zone.bounds(), dim, buffer.get(), static_cast<uint32_t>(n)) != 0;
}

} // namespace model

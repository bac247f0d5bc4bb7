// Clock constraints of property expressions: `ClockExprAtom` is one
// constraint x[i] - x[j] < bound or x[i] - x[j] <= bound whose clock indices
// and bound are run-time expressions evaluated on the state (a clock-array
// element gives a computed index); `ClockExpr` is a non-empty conjunction of
// atoms.
//
// Raw bounds: an atom's bound b becomes the DBM raw bound 2b + (strict ? 0 :
// 1). A bound beyond the range of a zone (|b| > dbm_MAX_CONSTANT, that is
// 2^30 - 2) cannot be applied to a zone, in either direction: x <= b would
// be taken for no bound and x >= b for an empty zone, while a clock reaches
// b by waiting. So evaluating such an atom refuses the whole check or
// simulation step with CheckRefused (`dbm_refuse_constant`).
#ifndef ZARVIK_MODEL_CLOCK_EXPR_H
#define ZARVIK_MODEL_CLOCK_EXPR_H

#include <cstdint>
#include <set>
#include <vector>

#include "model/expression.h"
#include "model/region.h"
#include "model/tctl_expression.h"

namespace model {

/// One clock constraint. Copied by value: the expression handles are
/// shared, the sets copied.
struct ClockExprAtom {
  /// Index of the first clock; evaluates to 0 for the reference clock.
  ExpressionHandle i;
  /// Index of the second clock; 0 for the reference clock.
  ExpressionHandle j;
  /// The constant side.
  ExpressionHandle bound;
  /// True for "<", false for "<=".
  bool strict;
  /// Every clock index `i` can take; empty for the reference clock.
  std::set<int32_t> iClocks;
  /// Every clock index `j` can take; empty for the reference clock.
  std::set<int32_t> jClocks;
  /// Least and greatest value `bound` can take (from range analysis; only
  /// the clock-bounds collector reads them).
  int32_t boundMin;
  int32_t boundMax;

  /// Expects non-null i, j and bound.
  ClockExprAtom(ExpressionHandle i, ExpressionHandle j, ExpressionHandle bound, bool strict,
                std::set<int32_t> iClocks, std::set<int32_t> jClocks, int32_t boundMin,
                int32_t boundMax);

  /// The complementary atom: not(x[i] - x[j] <= b) is x[j] - x[i] < -b and
  /// not(x[i] - x[j] < b) is x[j] - x[i] <= -b, with the clock sets swapped,
  /// the bound Product(Constant(-1), bound) and the range [-boundMax,
  /// -boundMin]; a range reaching INT32_MIN (whose negation wraps to
  /// itself) becomes the full int32 range.
  ClockExprAtom negate() const;
};

/// The raw bound of bound `b`, strict or not. Throws CheckRefused when no
/// zone holds b (see the file comment).
int32_t atomRawBound(int32_t b, bool strict);

/// A conjunction of clock constraints (never empty).
class ClockExpr : public AbstractTCTLExpression {
public:
  /// A node holding the one atom.
  explicit ClockExpr(ClockExprAtom atom);
  ~ClockExpr() override;

  /// `visitClock`.
  void accept(TCTLVisitor &visitor) override;
  /// "clock".
  void print(std::ostream &out) const override;
  /// The disjunction of the atoms' negations, in atom order, each operand a
  /// new single-atom ClockExpr: a0 alone gives ClockExpr(not a0). Up to
  /// kLeftNestedNegation atoms it is left-nested (three atoms give ((not a0
  /// or not a1) or not a2)); beyond, the two halves' disjunctions are joined,
  /// so the tree is only about log2(n) deep: property trees are printed,
  /// evaluated, visited and released by recursion, and a query may conjoin
  /// far more clock conditions than a machine stack has frames.
  TCTLExpressionHandle negate() override;
  /// Evaluates every atom's i, j and bound on the state (in atom order) and
  /// intersects the zone with all of them through `PublicState::constrain`
  /// in one call; its answer is the result (false: the zone became empty).
  /// Allocates nothing for up to kInlineAtoms atoms. Throws CheckRefused for
  /// a bound, or a closed zone, beyond the range of a zone.
  bool evaluate(PublicState &state) override;
  bool isClockFree() const override { return false; }
  bool isConvex() const override { return true; }

  /// Applies the atoms to `zone`, a closed zone held apart from the state
  /// (the state only supplies the values of indices and bounds): like
  /// `evaluate`, except that an atom whose first index evaluates to 0 (a
  /// lower bound) is applied non-strict even when it is strict. True when
  /// the zone is still non-empty. Expects every index below the zone's
  /// dimension.
  bool constrainZone(PublicState &state, region &zone);

  const std::vector<ClockExprAtom> &getAtoms() const { return atoms; }

  /// Atoms whose constraints `evaluate` and `constrainZone` keep on the
  /// machine stack; more use one heap buffer for the call.
  static constexpr size_t kInlineAtoms = 32;
  /// Atoms up to which `negate` gives a left-nested chain.
  static constexpr size_t kLeftNestedNegation = 1000;
  /// The depth of the tree `negate` gives for `atoms` atoms (a single
  /// ClockExpr counts 1): `atoms` up to kLeftNestedNegation, else
  /// ceil(log2(atoms)) + 1. Expects atoms >= 1.
  static int64_t negationDepth(size_t atoms) {
    if (atoms <= kLeftNestedNegation)
      return int64_t(atoms);
    int64_t depth = 1;
    for (size_t span = 1; span < atoms; span *= 2)
      ++depth;
    return depth;
  }

private:
  friend TCTLExpressionHandle makeConjunction(TCTLExpressionHandle left,
                                              TCTLExpressionHandle right);

  /// Writes the constraints of the atoms to `out` (room for one per atom)
  /// and returns their number. `weakLower` makes lower bounds non-strict.
  /// Throws CheckRefused for a bound beyond the range of a zone.
  int32_t buildConstraints(PublicState &state, bool weakLower, ClockConstraint *out) const;

  std::vector<ClockExprAtom> atoms;
};

} // namespace model

#endif

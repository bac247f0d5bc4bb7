// The constants that clock constraints compare clocks with, for one model
// and one property.
//
// Extrapolation needs them: beyond the largest constant a clock is compared
// with, the exact value of that clock no longer matters, so a zone may be
// widened there and the exploration stays finite. The model checker builds a
// record from the property (the property accepts it as a TCTLVisitor),
// compares it with the previous check's record to decide whether a stored
// exploration can be reused, and sends it under "old-kolmerat:EXPRESSION_INFO";
// each extrapolation stage copies it and adds the bounds of the model.
#ifndef ZARVIK_ENGINE_NORMALISATION_INFO_H
#define ZARVIK_ENGINE_NORMALISATION_INFO_H

#include "model/expression.h"
#include "model/network.h"
#include "model/tctl_visitor.h"

#include <cstdint>
#include <set>
#include <tuple>
#include <vector>

namespace model {
class ClockExpr;
}

namespace engine {

/// No constant recorded (the negation of kNoConstantLimit).
constexpr int32_t kUnsetBound = static_cast<int32_t>(0xc0000001u);
/// The largest constant: its raw encoding means "no bound". Written into
/// `maxUpper` of the hidden clock for fastest traces, so that extrapolation
/// never widens that clock's lower bound.
constexpr int32_t kNoConstantLimit = 0x3fffffff;

/// A difference constraint x[i] - x[j] against a raw bound (2c + 1 for
/// "<= c", 2c for "< c"); ordered by i, then j, then the bound (signed).
struct DifferenceConstraint {
  uint32_t i;
  uint32_t j;
  int32_t bound;
  bool operator<(const DifferenceConstraint &o) const {
    return std::tie(i, j, bound) < std::tie(o.i, o.j, o.bound);
  }
  bool operator==(const DifferenceConstraint &o) const {
    return i == o.i && j == o.j && bound == o.bound;
  }
};

/// A plain value (not counted). Walking a location records its invariant,
/// an edge its guard (its update records nothing), a property expression
/// every clock atom anywhere in it; walking a whole System therefore records
/// every invariant and guard of the model. Visiting the same constraint twice
/// changes nothing (maxima and a set).
class NormalisationInfo : public model::ModelVisitor,
                          public model::ExpressionVisitor,
                          public model::TCTLVisitor {
public:
  /// Vectors of max(1, ClockInfo::size()) entries (the reference clock is
  /// clock 0 of the table), all kUnsetBound but entry 0, which is 0; no
  /// difference constraint.
  NormalisationInfo();

  void visitLocation(model::ControlState &location) override;
  void visitEdge(model::Edge &edge) override;
  /// Records every atom of the clock expression, in order:
  ///  - no i clock (x[j] > -b): maxLower[j] rises to -min(b);
  ///  - no j clock (x[i] < b): maxUpper[i] rises to max(b);
  ///  - a difference: when max(b) >= 0, both maxima of every i clock rise to
  ///    max(b) and (i, j, raw(k)) is recorded for every k of the bound range;
  ///    when min(b) <= 0, both maxima of every j clock rise to -min(b) and the
  ///    complement (j, i, -2k + (strict ? 1 : 0)) is recorded for every k.
  /// A range over 0 does both. Negations are computed in 64 bits and the
  /// maxima clamped to [-kNoConstantLimit, kNoConstantLimit], so a model
  /// constant near the 32-bit limits cannot overflow. Differences are
  /// recorded for the constants of the range that a zone holds (|k| <=
  /// dbm_MAX_CONSTANT; a bound beyond is refused when evaluated), every one
  /// of them: when they are more than kMaxDifferenceConstants, throws
  /// CheckRefused "Clock difference bound may take N values (at most
  /// 131072)", since a difference left out can change the verdict. Clock
  /// indices outside the vectors are ignored.
  void visitClock(model::ClockExpr &expression) override;

  /// Equal sizes and entries of both vectors and equal sets.
  bool operator==(const NormalisationInfo &other) const;
  bool operator!=(const NormalisationInfo &other) const { return !(*this == other); }

  /// max(maxLower[k], maxUpper[k]).
  int32_t maxBound(size_t k) const { return maxLower[k] > maxUpper[k] ? maxLower[k] : maxUpper[k]; }
  /// Number of clocks the vectors hold (at least 1).
  int32_t dimension() const { return static_cast<int32_t>(maxLower.size()); }

  /// The most constants one difference atom's bound range may hold.
  static constexpr int64_t kMaxDifferenceConstants = 1 << 17;

  std::vector<int32_t> maxLower;
  std::vector<int32_t> maxUpper;
  std::set<DifferenceConstraint> differences;

private:
  void raise(std::vector<int32_t> &v, int32_t clock, int64_t value);
  void insertDifference(int32_t i, int32_t j, int64_t raw);
};

} // namespace engine

#endif

#include "engine/normalisation_info.h"

#include "base/exceptions.h"
#include "dbm/dbm.h"
#include "model/clock_expr.h"
#include "model/control_state.h"
#include "model/edge.h"
#include "model/tables.h"

#include <algorithm>

namespace engine {

namespace {

int64_t clampConstant(int64_t value) {
  return std::min<int64_t>(std::max<int64_t>(value, -kNoConstantLimit), kNoConstantLimit);
}

} // namespace

NormalisationInfo::NormalisationInfo() {
  size_t n = static_cast<size_t>(std::max<int32_t>(1, model::ClockInfo::size()));
  maxLower.assign(n, kUnsetBound);
  maxUpper.assign(n, kUnsetBound);
  maxLower[0] = 0;
  maxUpper[0] = 0;
}

void NormalisationInfo::visitLocation(model::ControlState &location) {
  if (location.invariant)
    location.invariant->accept(*this);
}

void NormalisationInfo::visitEdge(model::Edge &edge) {
  if (edge.guard)
    edge.guard->accept(static_cast<model::TCTLVisitor &>(*this));
  if (edge.update)
    edge.update->accept(static_cast<model::ExpressionVisitor &>(*this));
}

void NormalisationInfo::raise(std::vector<int32_t> &v, int32_t clock, int64_t value) {
  if (clock < 0 || static_cast<size_t>(clock) >= v.size())
    return;
  int32_t c = static_cast<int32_t>(clampConstant(value));
  if (c > v[static_cast<size_t>(clock)])
    v[static_cast<size_t>(clock)] = c;
}

void NormalisationInfo::insertDifference(int32_t i, int32_t j, int64_t raw) {
  if (i < 0 || j < 0 || static_cast<size_t>(i) >= maxLower.size() ||
      static_cast<size_t>(j) >= maxLower.size())
    return;
  differences.insert(
      {static_cast<uint32_t>(i), static_cast<uint32_t>(j), static_cast<int32_t>(raw)});
}

void NormalisationInfo::visitClock(model::ClockExpr &expression) {
  for (const model::ClockExprAtom &atom : expression.getAtoms()) {
    const int64_t lo = std::min(atom.boundMin, atom.boundMax);
    const int64_t hi = std::max(atom.boundMin, atom.boundMax);
    if (atom.iClocks.empty()) {
      for (int32_t d : atom.jClocks)
        raise(maxLower, d, -lo);
      continue;
    }
    if (atom.jClocks.empty()) {
      for (int32_t c : atom.iClocks)
        raise(maxUpper, c, hi);
      continue;
    }
    // Every constant of the range is recorded as a difference constraint:
    // the split extrapolation is sound only for the difference constraints
    // it splits on. A zone that lies on one side of x - y <= k for a k it
    // was not told of may be widened across it (the known counter-example
    // to extrapolating zones of models with difference constraints), and a
    // guard with that k then fires where no valuation of the real zone
    // could. So a range too wide to record refuses the check instead of
    // being cut. Constants beyond the range of a zone are left out: a bound
    // that evaluates to one is refused when it is met.
    const int64_t first = std::max<int64_t>(atom.boundMin, -int64_t(dbm_MAX_CONSTANT));
    const int64_t last = std::min<int64_t>(atom.boundMax, dbm_MAX_CONSTANT);
    if (last - first >= kMaxDifferenceConstants)
      throw CheckRefused("Clock difference bound may take %lld values (at most %lld)",
                         static_cast<long long>(last - first + 1),
                         static_cast<long long>(kMaxDifferenceConstants));
    auto each = [&](auto &&record) {
      for (int64_t k = first; k <= last; ++k)
        record(k);
    };
    if (hi >= 0) {
      for (int32_t c : atom.iClocks) {
        raise(maxLower, c, hi);
        raise(maxUpper, c, hi);
      }
      for (int32_t c : atom.iClocks)
        for (int32_t d : atom.jClocks)
          each([&](int64_t k) { insertDifference(c, d, 2 * k + (atom.strict ? 0 : 1)); });
    }
    if (lo <= 0) {
      for (int32_t d : atom.jClocks) {
        raise(maxLower, d, -lo);
        raise(maxUpper, d, -lo);
      }
      for (int32_t c : atom.iClocks)
        for (int32_t d : atom.jClocks)
          each([&](int64_t k) { insertDifference(d, c, -2 * k + (atom.strict ? 1 : 0)); });
    }
  }
}

bool NormalisationInfo::operator==(const NormalisationInfo &other) const {
  return maxLower == other.maxLower && maxUpper == other.maxUpper &&
         differences == other.differences;
}

} // namespace engine

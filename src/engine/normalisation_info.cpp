#include "engine/normalisation_info.h"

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
    // The constants whose difference constraints are recorded: the range as
    // the atom gives it, cut to kMaxRangeWidth values on each side of 0.
    int64_t first = clampConstant(atom.boundMin);
    int64_t last = clampConstant(atom.boundMax);
    auto each = [&](auto &&record) {
      if (first > last)
        return;
      if (last - first < 2 * kMaxRangeWidth) {
        for (int64_t k = first; k <= last; ++k)
          record(k);
        return;
      }
      for (int64_t k = first; k <= std::min<int64_t>(last, first + kMaxRangeWidth - 1); ++k)
        record(k);
      for (int64_t k = std::max<int64_t>(first + kMaxRangeWidth, last - kMaxRangeWidth + 1);
           k <= last; ++k)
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

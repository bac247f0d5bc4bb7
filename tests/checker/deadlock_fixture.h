#ifndef ZARVIK_TESTS_CHECKER_DEADLOCK_FIXTURE_H
#define ZARVIK_TESTS_CHECKER_DEADLOCK_FIXTURE_H

// A small model in the text format, loaded and compiled, with the deadlock
// atom installed and built over it; states placed at named locations with a
// zone given by constraints; the parts `restrictStates` cuts a state into;
// and membership of points with half-integer coordinates.

#include "base/handle.h"
#include "checker/deadlock_expr.h"
#include "checker/zarvik_system.h"
#include "dbm/dbm.h"
#include "frontend/errorhandler.h"
#include "model/global_state.h"
#include "model/process.h"
#include "model/system.h"
#include "model/tables.h"
#include "model/tctl_expression.h"
#include "typechecker/entrypoints.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace checker {
namespace deadlocktest {

using base::Handle;
using model::GlobalState;

// -- Constraints on clock k (index in the clock table) ------------------------

inline ClockConstraint le(uint32_t k, int32_t c) { return {k, 0, dbm_weak(c)}; }
inline ClockConstraint lt(uint32_t k, int32_t c) { return {k, 0, dbm_strict(c)}; }
inline ClockConstraint ge(uint32_t k, int32_t c) { return {0, k, dbm_weak(-c)}; }
inline ClockConstraint gt(uint32_t k, int32_t c) { return {0, k, dbm_strict(-c)}; }
/// x_i - x_j <= c.
inline ClockConstraint diffLe(uint32_t i, uint32_t j, int32_t c) { return {i, j, dbm_weak(c)}; }

/// A valuation in halves: entry k is twice the value of clock k; entry 0 is
/// the reference clock (0).
using Point = std::vector<int32_t>;

/// Whether the point satisfies every bound of the dim x dim zone.
inline bool contains(const int32_t *zone, uint32_t dim, const Point &p) {
  for (uint32_t i = 0; i < dim; ++i)
    for (uint32_t j = 0; j < dim; ++j) {
      const int32_t raw = zone[i * dim + j];
      if (i == j || raw == dbm_INFINITY)
        continue;
      const int64_t diff = int64_t(p[i]) - p[j];
      const int64_t limit = 2 * int64_t(dbm_raw_to_bound(raw));
      if (diff > limit || (diff == limit && dbm_raw_is_strict(raw)))
        return false;
    }
  return true;
}

/// Every point whose clocks lie in [0, maxHalf] halves, clock 1 varying
/// fastest.
inline std::vector<Point> grid(uint32_t dim, int32_t maxHalf) {
  std::vector<Point> points;
  Point p(dim, 0);
  for (;;) {
    points.push_back(p);
    uint32_t k = 1;
    while (k < dim && p[k] == maxHalf)
      p[k++] = 0;
    if (k >= dim)
      return points;
    ++p[k];
  }
}

/// States handed to the caller, released when the list goes.
class OwnedStates {
public:
  OwnedStates() = default;
  OwnedStates(const OwnedStates &) = delete;
  OwnedStates &operator=(const OwnedStates &) = delete;
  ~OwnedStates() {
    for (GlobalState *s : list)
      s->release();
  }
  model::StateList list;
};

class DeadlockModel {
public:
  /// Loads `text` (text format; expects no diagnostics), installs the atom
  /// factory and builds one atom over the compiled system.
  explicit DeadlockModel(const std::string &text) {
    ZOLT::loadTextModelFromMemory(text.c_str(), &errors, &parsed, true);
    for (const ZOLT::diagnostic_t &d : errors.getErrors())
      ADD_FAILURE() << "model: " << d.message << " at line " << d.position.first_line;
    loaded = Handle<ZarvikSystem>(new ZarvikSystem(&parsed));
    network = loaded->getSystem();
    installDeadlockAtom();
    atom = newDeadlockAtom(network);
  }
  ~DeadlockModel() {
    atom = nullptr;
    network = nullptr;
    loaded = nullptr;
  }

  uint32_t dim() const { return static_cast<uint32_t>(model::ClockInfo::size()); }

  /// A new state at the named locations (one per process, in process order)
  /// with the zone x >= 0 restricted by `constraints`, variables at their
  /// initial values except those named in `values`. Expects a non-empty
  /// zone. The caller releases it.
  GlobalState *state(const std::vector<std::string> &locations,
                     const std::vector<ClockConstraint> &constraints,
                     const std::vector<std::pair<std::string, int32_t>> &values = {}) {
    GlobalState *s = loaded->getInitialState();
    const auto &processes = network->getProcesses();
    EXPECT_EQ(locations.size(), processes.size());
    for (size_t p = 0; p < processes.size() && p < locations.size(); ++p) {
      bool found = false;
      for (model::ControlState *l : processes[p]->locations)
        if (l->name == locations[p]) {
          s->setLocation(static_cast<int32_t>(p), l);
          found = true;
        }
      EXPECT_TRUE(found) << "no location " << locations[p];
    }
    for (const auto &v : values) {
      const int32_t index = model::integerTable.find(v.first);
      EXPECT_GE(index, 0) << v.first;
      if (index >= 0)
        s->getVariables()[index] = v.second;
    }
    dbm_init(s->zone->bounds(), dim());
    EXPECT_TRUE(s->constrain(constraints.data(), static_cast<int32_t>(constraints.size())));
    return s;
  }

  /// The parts `expression.restrictStates` makes of a clone of `s`.
  static void parts(model::TCTLExpression &expression, const GlobalState *s, OwnedStates &out) {
    out.list.push_back(s->clone());
    expression.restrictStates(out.list);
  }

  ZOLT::TimedAutomataSystem parsed;
  ZOLT::ErrorHandler errors;
  Handle<ZarvikSystem> loaded;
  Handle<model::System> network;
  model::TCTLExpressionHandle atom;
};

} // namespace deadlocktest
} // namespace checker

#endif

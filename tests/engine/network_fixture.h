// Hand-assembled run-time networks for the engine tests: processes,
// locations and edges built directly, with small test expressions for
// guards, synchronisations and updates, so that each test controls exactly
// which edge is enabled, which value it synchronises on and what it writes.
#ifndef ZARVIK_TESTS_ENGINE_NETWORK_FIXTURE_H
#define ZARVIK_TESTS_ENGINE_NETWORK_FIXTURE_H

#include "base/exceptions.h"
#include "base/handle.h"
#include "engine/transition_item.h"
#include "model/clock_expr.h"
#include "model/control_state.h"
#include "model/edge.h"
#include "model/expression.h"
#include "model/global_state.h"
#include "model/process.h"
#include "model/system.h"
#include "model/tables.h"
#include "model/tctl_expression.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace enginetest {

using model::ExpressionHandle;
using model::TCTLExpressionHandle;

/// Test expressions. None is visited.
class TestExpression : public model::Expression {
public:
  void accept(model::ExpressionVisitor &) override {}
};

/// 1 when integer variable `index` holds `value`, else 0; counts its
/// evaluations in `*evaluations` when given.
class VariableEquals : public TestExpression {
public:
  VariableEquals(int32_t index, int32_t value, int *evaluations = nullptr)
      : index(index), value(value), evaluations(evaluations) {}
  int32_t evaluate(model::PublicState &state) override {
    if (evaluations)
      ++*evaluations;
    return state.getVariables()[index] == value;
  }

private:
  int32_t index, value;
  int *evaluations;
};

/// Integer variable `index` becomes 10 times its value plus `digit`: a
/// chain of them records the order in which they ran.
class AppendDigit : public TestExpression {
public:
  AppendDigit(int32_t index, int32_t digit) : index(index), digit(digit) {}
  int32_t evaluate(model::PublicState &state) override {
    int32_t &v = state.getVariables()[index];
    v = v * 10 + digit;
    return v;
  }

private:
  int32_t index, digit;
};

/// Resets clock `clock` to 0.
class ResetClock : public TestExpression {
public:
  explicit ResetClock(int32_t clock) : clock(clock) {}
  int32_t evaluate(model::PublicState &state) override {
    state.resetClock(clock, 0);
    return 0;
  }

private:
  int32_t clock;
};

/// Cannot be evaluated: throws CannotEvaluateExpression "boom".
class Failing : public TestExpression {
public:
  int32_t evaluate(model::PublicState &) override { throw CannotEvaluateExpression("boom"); }
};

ExpressionHandle constant(int32_t value);
/// The plain guard `plain` as a property expression.
TCTLExpressionHandle adapt(const ExpressionHandle &plain);
/// The clock constraint x_i - x_j < bound (strict) or <= bound.
TCTLExpressionHandle clockBound(int32_t i, int32_t j, int32_t bound, bool strict);

/// What an edge is made of; the defaults make an enabled internal edge.
struct EdgeSpec {
  /// The synchronisation value `sync` defaults its value set to {sync}
  /// (none for 0) and its expression to the constant `sync`.
  EdgeSpec(std::string name, int32_t from = 0, int32_t to = 0, int32_t sync = 0)
      : name(std::move(name)), from(from), to(to), sync(sync) {}
  EdgeSpec(const char *name, int32_t from = 0, int32_t to = 0, int32_t sync = 0)
      : EdgeSpec(std::string(name), from, to, sync) {}

  /// The plain guard; the property guard defaults to its adaptor.
  EdgeSpec &guardedBy(ExpressionHandle plain) {
    plainGuard = std::move(plain);
    return *this;
  }
  /// The property guard (the plain one stays true).
  EdgeSpec &clockGuard(TCTLExpressionHandle property) {
    guard = std::move(property);
    return *this;
  }
  EdgeSpec &values(std::set<int> set) {
    syncValues = std::move(set);
    explicitValues = true;
    return *this;
  }
  EdgeSpec &syncBy(ExpressionHandle expression) {
    syncExpression = std::move(expression);
    return *this;
  }
  EdgeSpec &updating(ExpressionHandle expression) {
    update = std::move(expression);
    return *this;
  }

  std::string name;
  int32_t from, to, sync;
  ExpressionHandle syncExpression;
  std::set<int> syncValues;
  bool explicitValues = false;
  ExpressionHandle plainGuard;
  TCTLExpressionHandle guard;
  ExpressionHandle update;
};

struct LocationSpec {
  LocationSpec(std::string name, bool committed = false, bool urgent = false,
               TCTLExpressionHandle invariant = nullptr)
      : name(std::move(name)), committed(committed), urgent(urgent),
        invariant(std::move(invariant)) {}
  LocationSpec(const char *name, bool committed = false, bool urgent = false,
               TCTLExpressionHandle invariant = nullptr)
      : LocationSpec(std::string(name), committed, urgent, std::move(invariant)) {}
  std::string name;
  bool committed, urgent;
  TCTLExpressionHandle invariant;
};

/// Builds one system; clears and refills the process-wide tables.
class Network {
public:
  /// Clears the four global tables and adds the reference clock, the given
  /// clocks, integer variables (range [-1000000, 1000000], initial 0) and
  /// channels (name, urgent, broadcast).
  struct Channel {
    Channel(const char *name, bool urgent = false, bool broadcast = false)
        : name(name), urgent(urgent), broadcast(broadcast) {}
    std::string name;
    bool urgent, broadcast;
  };
  Network(const std::vector<std::string> &clocks, const std::vector<std::string> &variables,
          const std::vector<Channel> &channels, int32_t maxLocations = 256);

  /// Adds a process with these locations (location 0 initial) and edges;
  /// returns its number.
  int32_t addProcess(const std::string &name, const std::vector<LocationSpec> &locations,
                     const std::vector<EdgeSpec> &edges);

  /// Finalises every process. Call once, after the last addProcess.
  void finish();

  model::System *system() const { return systemHandle.get(); }
  model::ControlState *location(int32_t process, int32_t index) const;
  model::Edge *edge(const std::string &name) const;
  /// The names of the edges of `edges`, joined by "+".
  std::string describe(model::ConstEdgeArray edges) const;

  /// A state with every process at location 0, all values 0 and the zone
  /// where every clock is 0; store flag 1, trace index -1.
  model::GlobalState *initialState() const;

  /// An interned array of the named edges, in order.
  model::ConstEdgeArray transition(const std::vector<std::string> &names) const;

private:
  model::SystemHandle systemHandle;
  std::vector<base::Handle<model::Process>> processes;
  std::map<std::string, model::Edge *> edgesByName;
  std::map<const model::Edge *, std::string> namesByEdge;
};

/// Records what reaches it; releases the states of items it is given
/// ownership of (`owns`), answers `answer`.
class ItemRecorder : public pipeline::Sink<engine::TransitionItem> {
public:
  explicit ItemRecorder(const Network &network, bool owns = true) : network(network), owns(owns) {}
  bool put(engine::TransitionItem *item) override {
    names.push_back(network.describe(item->second));
    states.push_back(item->first);
    if (owns)
      item->first->release();
    return answer;
  }
  const Network &network;
  bool owns;
  bool answer = true;
  std::vector<std::string> names;
  std::vector<model::GlobalState *> states;
};

/// Records the states that reach it and releases them.
class StateRecorder : public pipeline::Sink<model::GlobalState> {
public:
  bool put(model::GlobalState *state) override {
    storeFlags.push_back(state->storeFlag);
    states.push_back(state);
    state->release();
    return answer;
  }
  bool answer = true;
  std::vector<int32_t> storeFlags;
  std::vector<model::GlobalState *> states;
};

} // namespace enginetest

#endif

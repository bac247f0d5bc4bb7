// Plays the model checker around a ReachabilityFilter: a registry with the
// chosen extrapolation and order, the property keys, a list factory, a
// trace store with its root entry and a result sink that can stop the run.
#ifndef ZARVIK_TESTS_ENGINE_EXPLORATION_HARNESS_H
#define ZARVIK_TESTS_ENGINE_EXPLORATION_HARNESS_H

#include "base/handle.h"
#include "compiler/compiler.h"
#include "frontend/system.h"
#include "engine/filter_configuration.h"
#include "engine/normalisation_info.h"
#include "engine/reachability_filter.h"
#include "engine/reduction_mode.h"
#include "engine/sorting_filter.h"
#include "engine/trace_store.h"
#include "model/control_state.h"
#include "model/global_state.h"
#include "model/system.h"
#include "model/tctl_expression.h"
#include "pipeline/keys.h"
#include "storage/simple_passed_waiting_list.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace enginetest {

/// 1 when process `process` is at the location named `name`.
class AtLocation : public model::Expression {
public:
  AtLocation(int32_t process, std::string name) : process(process), name(std::move(name)) {}
  void accept(model::ExpressionVisitor &) override {}
  int32_t evaluate(model::PublicState &state) override {
    return state.getLocation(process)->name == name;
  }

private:
  int32_t process;
  std::string name;
};

inline model::TCTLExpressionHandle at(int32_t process, const std::string &name) {
  return model::TCTLExpressionHandle(
      new model::TCTLExpressionAdaptor(model::ExpressionHandle(new AtLocation(process, name))));
}

inline model::TCTLExpressionHandle always() {
  return model::TCTLExpressionHandle(
      new model::TCTLExpressionAdaptor(model::ExpressionHandle(new model::Constant(1))));
}

/// The locations of a state, "A,B", and its integer values, ";1,2".
inline std::string discreteText(const model::GlobalState &state) {
  std::string text;
  for (int32_t p = 0; p < state.processCount; ++p)
    text += (p ? "," : "") + state.location(p)->name;
  for (int32_t v = 0; v < state.variableCount(); ++v)
    text += (v ? "," : ";") + std::to_string(state.variableValues()[v]);
  return text;
}

/// A compiled model, from a file of tests/engine/models (XML) or from a text
/// in the text format; the global tables are cleared first. Load errors are
/// recorded as test failures and leave `system` null.
struct CompiledModel {
  enum Source { kModelFile, kModelText };
  CompiledModel(Source source, const std::string &model);
  ZOLT::TimedAutomataSystem parsed;
  base::Handle<compiler::Compiler> compiler;
  model::SystemHandle system;
};

/// What the harness sets up, as the model checker's options would.
struct ExplorationOptions {
  int order = 0; // 0 breadth, 1 depth, 2 random depth
  const char *extrapolation = engine::kLULocalNormalisationFilter;
  int reduction = 0;
  bool trace = false;
  int setKind = 0;     // 0 exact store, 1 convex hull
  bool compact = true; // "old-kolmerat:REDUCE"
  /// Another list than the simple one (bit-state, sweep-line); null: the
  /// simple list that ListChoice makes from the fields above.
  engine::PassedWaitingListFactory factory = nullptr;
};

/// The list factory reads these, as the model checker's reads its options.
struct ListChoice {
  static int order;
  static int setKind;
  static bool compact;
  static int made;
  static storage::PassedWaitingList *make();
  static storage::PassedWaitingList *makeNone() { return nullptr; }
};

/// Keeps a clone of every state reported to it (released by the harness);
/// after `stopAfter` reports it sends "old-kolmerat:STOP" upstream.
class ResultSink : public pipeline::Sink<model::GlobalState> {
public:
  bool put(model::GlobalState *state) override;
  engine::ReachabilityFilter *filter = nullptr;
  size_t stopAfter = 0; // 0: never
  std::vector<model::GlobalState *> states;
  std::vector<std::string> texts;
  void clear();
  ~ResultSink() override { clear(); }
};

/// One model checker session over `system` with one registry and one
/// reachability stage, kept between checks for reuse.
class Exploration {
public:
  Exploration(model::System *system, ExplorationOptions options);
  ~Exploration();

  /// A fresh exploration for `property` from the system's initial state.
  void run(const model::TCTLExpressionHandle &property, size_t stopAfter = 0);
  /// A fresh exploration from `start` (kept by the caller).
  void runFrom(model::GlobalState *start, const model::TCTLExpressionHandle &property,
               size_t stopAfter = 0);
  /// Reuses the stored states for `property`.
  void reuse(const model::TCTLExpressionHandle &property, size_t stopAfter = 0);

  int stored() const { return filter->getList()->passedCount(); }
  /// The discrete texts of the reported states.
  std::set<std::string> reportedSet() const {
    return std::set<std::string>(sink.texts.begin(), sink.texts.end());
  }
  /// Replays the trace of reported state `k` from the initial locations,
  /// moving each step's processes to the edges' targets; the locations
  /// reached, as discreteText writes them (without values).
  std::string replayLocations(size_t k) const;

  model::System *system;
  ExplorationOptions options;
  base::Handle<engine::FilterConfiguration> config;
  base::Handle<engine::MemoryTraceStore> store;
  std::unique_ptr<engine::ReachabilityFilter> filter;
  ResultSink sink;
  engine::NormalisationInfo info;

private:
  void configure(const model::TCTLExpressionHandle &property, size_t stopAfter);
};

} // namespace enginetest

#endif

// Speed of the verification driver: an "E<>" query whose goal is
// unreachable (so the whole state space is explored) on Fischer's protocol
// for N = 6 and 8 (bench/models/fischer.py), per state-space representation
// 0-3, reporting stored states, stored states per second and transitions per
// second (the only measure of the bit-state table, which stores none); and the replay of a
// 10,000-step trace into a path chain, released after each replay.
#include "bench_support.h"
#include "checker/job.h"
#include "checker/model_checker.h"
#include "checker/property_builder.h"
#include "checker/trace_replay.h"
#include "engine/reachability_filter.h"
#include "engine/trace.h"
#include "frontend/errorhandler.h"
#include "frontend/system.h"
#include "model/edge.h"
#include "model/edge_array.h"
#include "model/process.h"
#include "typechecker/entrypoints.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

/// A job over one record, starting from the initial state.
class BenchJob : public checker::AbstractJob {
public:
  // Keeps the system to build initial states from, and its own copy of the record so each accessor
  // below answers from it.
  BenchJob(base::Handle<model::System> system, const checker::PropertyRecord &record)
      : system(system), record(record) {}
  void setTraces(base::Handle<engine::Trace>, base::Handle<engine::Trace>) override {}
  // BM_UnreachableGoal reads this status after check returns to tell whether the goal was reached.
  void setStatus(checker::JobStatus s) override { status = s; }
  checker::PropertyType getType() override { return record.type; }
  ZOLT::expression_t getExpression() override { return record.expression; }
  base::Handle<model::TCTLExpression> getProperty() override { return record.property; }
  pipeline::StatisticsCollector *getStatistics() override { return nullptr; }
  // Counts each progress call; a fresh job per iteration makes this the count of one check only.
  void progress() override { ++transitions; }
  // Builds a fresh initial state, copies it into the caller's state, then releases the temporary.
  void loadInitialState(model::GlobalState *state) override {
    model::GlobalState *initial = system->makeInitialState();
    state->copyFrom(*initial);
    initial->release();
  }
  // Turns a driver error into an exception that leaves check and ends the benchmark run.
  void error(const char *message) override { throw std::runtime_error(message); }

  base::Handle<model::System> system;
  checker::PropertyRecord record;
  checker::JobStatus status = checker::kNone;
  int64_t transitions = 0;
};

// Throws unless the text parses without errors into exactly one property, then returns that one
// record by value.
checker::PropertyRecord parseQuery(checker::ModelChecker &mc, const char *text) {
  base::Handle<checker::PropertyBuilder> builder = mc.newPropertyBuilder();
  builder->parse(text);
  if (builder->hasErrors() || builder->getProperties().size() != 1)
    throw std::runtime_error(std::string("bad query ") + text);
  return builder->getProperties()[0];
}

// range(0) is N for the Fischer model, range(1) the representation; loading and query parsing
// happen once, outside the timed loop.
void BM_UnreachableGoal(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  checker::ServerOptions options;
  options.representation = static_cast<checker::Representation>(state.range(1));
  options.progress = true; // the job counts the transitions
  ZOLT::TimedAutomataSystem parsed;
  ZOLT::ErrorHandler errors;
  const std::string text = bench::fischerText(n);
  ZOLT::loadXmlModelFromMemory(text.c_str(), &errors, &parsed, true);
  if (errors.hasErrors()) {
    state.SkipWithError("model errors");
    return;
  }
  base::Handle<checker::ModelChecker> mc(new checker::ModelChecker(&parsed, options));
  const checker::PropertyRecord record = parseQuery(*mc, "E<> P1.cs && P2.cs");
  int64_t stored = 0;
  int64_t transitions = 0;
  for (auto _ : state) {
    base::Handle<BenchJob> job(new BenchJob(mc->getSystem(), record));
    mc->check(job.get());
    if (job->status == checker::kSatisfied) {
      state.SkipWithError("the goal was reached");
      return;
    }
    // Read after each check, so the counter holds the figure of the last iteration.
    stored = mc->getReachabilityStage()->getList()->passedCount();
    transitions = job->transitions;
  }
  // A bit-state table keeps no state: it reports 0 stored.
  state.counters["stored"] = benchmark::Counter(double(stored));
  // The total is per-check transitions times iterations, and kIsRate divides it by the elapsed
  // time: 2,000 transitions over 5 iterations taking 0.5 s gives 20,000 per second.
  state.counters["transitions/s"] = benchmark::Counter(
      double(transitions) * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["states/s"] =
      benchmark::Counter(double(stored) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UnreachableGoal)
    ->ArgsProduct({{6, 8}, {0, 1, 2, 3}})
    ->ArgNames({"N", "representation"})
    ->Unit(benchmark::kMillisecond);

// A one-process model whose only edge loops A to A and flips n, so every step of the trace uses
// that one edge.
void BM_ReplayTrace(benchmark::State &state) {
  const char *const model = R"(clock x; int[0,1] n;
process P() { state A { x <= 5 }; init A; trans A -> A { guard x >= 1; assign x = 0, n = 1 - n; }; }
system P;)";
  ZOLT::TimedAutomataSystem parsed;
  ZOLT::ErrorHandler errors;
  ZOLT::loadTextModelFromMemory(model, &errors, &parsed, true);
  if (errors.hasErrors()) {
    state.SkipWithError("model errors");
    return;
  }
  base::Handle<checker::ModelChecker> mc(
      new checker::ModelChecker(&parsed, checker::ServerOptions()));
  // The array holds the edge followed by a null entry; interning it yields one shared array that
  // every trace step reuses.
  model::Edge *edges[2] = {mc->getSystem()->getProcesses()[0]->getEdges()[0].get(), nullptr};
  const model::ConstEdgeArray step = model::internEdgeArray(model::ConstEdgeArray(edges));
  const int steps = static_cast<int>(state.range(0));
  // Built as a raw pointer to reach pushFront, then owned by the handle below; pushing to the
  // front 10,000 times gives 10,000 steps.
  auto *trace = new engine::MTSTrace();
  for (int k = 0; k < steps; ++k)
    trace->pushFront(step);
  base::Handle<engine::Trace> held(trace);
  // One start state serves every replay and is released only after the loop.
  model::GlobalState *start = mc->getInitialState();
  for (auto _ : state) {
    // The returned path handle goes out of scope each iteration, so the chain is freed before the
    // next replay; a null result stops the loop.
    base::Handle<checker::Path> end = mc->replayTrace(start, held.get(), nullptr);
    if (!end) {
      state.SkipWithError("the replay ended without a node");
      break;
    }
  }
  mc->releaseState(start);
  state.counters["steps/s"] =
      benchmark::Counter(double(steps) * double(state.iterations()), benchmark::Counter::kIsRate);
}
// The argument is the number of steps in the trace.
BENCHMARK(BM_ReplayTrace)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

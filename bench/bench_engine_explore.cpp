// Whole explorations of Fischer's protocol (bench/models/fischer.py) through
// ReachabilityFilter, set up as the model checker sets it up: breadth-first,
// LU extrapolation per location, the exact state set, checking that P1 and
// P2 are never in cs together (unreachable, so the whole state space is
// explored).
//
// Reported per run: states stored, stored states per second, bytes per
// stored state (the state set's own memory) and the process's peak resident
// memory. Variants: compact or plain copies in the store, reduction 1, a
// trace store on.
#include "bench_support.h"
#include "compiler/compiler.h"
#include "engine/filter_configuration.h"
#include "engine/normalisation_info.h"
#include "engine/reachability_filter.h"
#include "engine/reduction_mode.h"
#include "engine/trace_store.h"
#include "frontend/errorhandler.h"
#include "frontend/system.h"
#include "model/control_state.h"
#include "model/tables.h"
#include "model/tctl_expression.h"
#include "pipeline/keys.h"
#include "storage/simple_passed_waiting_list.h"
#include "storage/storage_state_set.h"
#include "typechecker/entrypoints.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using bench::Fischer;

class BothInCs : public model::Expression {
public:
  void accept(model::ExpressionVisitor &) override {}
  int32_t evaluate(model::PublicState &s) override {
    return s.getLocation(0)->name == "cs" && s.getLocation(1)->name == "cs";
  }
};

class CountingSink : public pipeline::Sink<model::GlobalState> {
public:
  bool put(model::GlobalState *) override { return ++count, true; }
  size_t count = 0;
};

bool compactStore = true;
storage::PassedWaitingList *makeList() {
  storage::PassedWaitingList *list = storage::makeSimplePassedWaitingList(0, 0);
  list->setProperty(pipeline::keys::REDUCE, &compactStore);
  return list;
}

struct Outcome {
  int stored = 0;
  size_t bytes = 0;
  size_t reported = 0;
};

Outcome explore(model::System *system, bool trace) {
  base::Handle<engine::FilterConfiguration> config(new engine::FilterConfiguration());
  config->alias(engine::kNormalisationFilter, engine::kLULocalNormalisationFilter);
  std::unique_ptr<engine::ReachabilityFilter> filter(engine::newReachabilityFilter(*config));
  CountingSink sink;
  filter->connect(&sink);
  filter->setProperty(pipeline::keys::PWLISTFACTORY, reinterpret_cast<void *>(&makeList));
  filter->setProperty(pipeline::keys::SYSTEM, system);
  base::Handle<engine::MemoryTraceStore> store(trace ? new engine::MemoryTraceStore() : nullptr);
  filter->setProperty(pipeline::keys::TRACESTORE, store.get());
  model::TCTLExpressionHandle property(
      new model::TCTLExpressionAdaptor(model::ExpressionHandle(new BothInCs())));
  filter->setProperty(pipeline::keys::EXPRESSION, property.get());
  engine::NormalisationInfo info;
  property->accept(info);
  filter->setProperty(pipeline::keys::EXPRESSION_INFO, &info);
  filter->activate();
  model::GlobalState *start = system->makeInitialState();
  start->storeFlag = 1;
  start->traceIndex = store ? store->push(model::emptyEdgeArray(), -1) : -1;
  filter->put(start);
  start->release();
  filter->reset();
  Outcome outcome;
  auto *list = static_cast<storage::SimplePassedWaitingList *>(filter->getList());
  outcome.stored = list->passedCount();
  outcome.bytes = static_cast<storage::AbstractStateSet *>(list->getSet())->getMemoryBytes();
  outcome.reported = sink.count;
  return outcome;
}

// Arguments: N, compact (0/1), reduction mode, trace (0/1).
void BM_ExploreFischer(benchmark::State &state) {
  Fischer model(static_cast<int>(state.range(0)));
  compactStore = state.range(1) != 0;
  engine::setReductionMode(static_cast<engine::ReductionMode>(state.range(2)));
  bool trace = state.range(3) != 0;
  Outcome outcome;
  for (auto _ : state)
    outcome = explore(model.system.get(), trace);
  engine::setReductionMode(engine::kNoReduction);
  if (outcome.reported != 0)
    state.SkipWithError("mutual exclusion violated");
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["stored"] = outcome.stored;
  state.counters["stored/s"] = benchmark::Counter(static_cast<double>(outcome.stored) *
                                                      static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
  state.counters["bytes/stored"] =
      static_cast<double>(outcome.bytes) / static_cast<double>(outcome.stored);
  state.counters["peakMB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

} // namespace

BENCHMARK(BM_ExploreFischer)
    ->ArgNames({"N", "compact", "reduction", "trace"})
    ->Args({6, 1, 0, 0})
    ->Args({8, 1, 0, 0})
    ->Args({8, 0, 0, 0})
    ->Args({8, 1, 1, 0})
    ->Args({8, 1, 0, 1})
    ->Args({10, 1, 0, 0})
    ->Args({10, 0, 0, 0})
    ->Args({10, 1, 1, 0})
    ->Args({10, 1, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

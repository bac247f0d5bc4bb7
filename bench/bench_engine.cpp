// Speed of the successor computation: enumeration, successor, delay and
// conversion into a releasing sink, over the states a bounded breadth-first
// walk through the same stages reaches in Fischer's protocol for N = 6, 8
// and 10 processes (the model from bench/models/fischer.py); and the speed
// of enumeration alone. Heap allocations are counted by the replaced global
// operator new: after warm-up a successor must cost none.
#include "bench_support.h"
#include "counting_new.h"
#include "compiler/compiler.h"
#include "engine/successor_filters.h"
#include "engine/transition_filters.h"
#include "frontend/errorhandler.h"
#include "frontend/system.h"
#include "model/edge_array.h"
#include "model/system.h"
#include "model/tables.h"
#include "pipeline/keys.h"
#include "typechecker/entrypoints.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using bench::Fischer;

// ---------------------------------------------------------------------------
// The model

// Counts what reaches it; releases the states when asked to.
class CountingSink : public pipeline::Sink<model::GlobalState> {
public:
  bool put(model::GlobalState *state) override {
    ++count;
    state->release();
    return true;
  }
  size_t count = 0;
};

class Collector : public pipeline::Sink<model::GlobalState> {
public:
  bool put(model::GlobalState *state) override {
    states.push_back(state);
    return true;
  }
  std::vector<model::GlobalState *> states;
};

class TransitionCounter : public pipeline::Sink<engine::TransitionItem> {
public:
  bool put(engine::TransitionItem *) override {
    ++count;
    return true;
  }
  size_t count = 0;
};

// enumeration -> successor -> delay -> conversion -> sink
struct SuccessorChain {
  SuccessorChain(model::System *system, pipeline::Sink<model::GlobalState> *sink) {
    for (pipeline::Connectable *stage :
         std::initializer_list<pipeline::Connectable *>{&transitions, &successor, &delay, &toState})
      stage->setProperty(pipeline::keys::SYSTEM, system);
    transitions.connect(&successor);
    successor.connect(&delay);
    delay.connect(&toState);
    toState.connect(sink);
    for (pipeline::Connectable *stage :
         std::initializer_list<pipeline::Connectable *>{&transitions, &successor, &delay, &toState})
      stage->activate();
  }
  engine::NewTransitionFilter transitions;
  engine::NewSuccessorFilter successor;
  engine::DelayFilter delay;
  engine::SuccessorToGlobalStateFilter toState;
};

// The states a breadth-first walk through the chain reaches, at most
// `limit` of them, without any store (repeats included).
std::vector<model::GlobalState *> walk(model::System *system, size_t limit) {
  Collector reached;
  SuccessorChain chain(system, &reached);
  model::GlobalState *initial = system->makeInitialState();
  engine::TransitionItem start(initial, model::emptyEdgeArray());
  chain.delay.put(&start); // delay and invariants, like every successor
  for (size_t next = 0; next < reached.states.size() && reached.states.size() < limit; ++next)
    chain.transitions.put(reached.states[next]->clone());
  return reached.states;
}

void releaseAll(std::vector<model::GlobalState *> &states) {
  for (model::GlobalState *s : states)
    s->release();
  states.clear();
}

constexpr size_t kWalkStates = 20000;

void BM_Successors(benchmark::State &state) {
  Fischer model(static_cast<int>(state.range(0)));
  std::vector<model::GlobalState *> states = walk(model.system.get(), kWalkStates);
  CountingSink sink;
  SuccessorChain chain(model.system.get(), &sink);
  for (model::GlobalState *s : states) // warm-up: free list, interned arrays
    chain.transitions.put(s->clone());

  size_t allocationsBefore = allocations;
  size_t successorsBefore = sink.count;
  for (auto _ : state)
    for (model::GlobalState *s : states)
      chain.transitions.put(s->clone());
  size_t successors = sink.count - successorsBefore;
  size_t allocated = allocations - allocationsBefore; // before the counters allocate
  state.counters["successors/s"] =
      benchmark::Counter(static_cast<double>(successors), benchmark::Counter::kIsRate);
  state.counters["allocs/successor"] =
      static_cast<double>(allocated) / static_cast<double>(successors);
  state.counters["states"] = static_cast<double>(states.size());
  releaseAll(states);
}

void BM_Enumeration(benchmark::State &state) {
  Fischer model(static_cast<int>(state.range(0)));
  std::vector<model::GlobalState *> states = walk(model.system.get(), kWalkStates);
  TransitionCounter counter;
  engine::EnumeratingTransitionFilter enumeration;
  enumeration.setProperty(pipeline::keys::SYSTEM, model.system.get());
  enumeration.activate();
  enumeration.connect(&counter);

  size_t allocationsBefore = allocations;
  for (auto _ : state)
    for (model::GlobalState *s : states)
      enumeration.put(s);
  // Each state also yields its closing (state, empty list) item.
  size_t transitions = counter.count - static_cast<size_t>(state.iterations()) * states.size();
  size_t allocated = allocations - allocationsBefore;
  state.counters["transitions/s"] =
      benchmark::Counter(static_cast<double>(transitions), benchmark::Counter::kIsRate);
  state.counters["allocs"] = static_cast<double>(allocated);
  releaseAll(states);
}

} // namespace

BENCHMARK(BM_Successors)->Arg(6)->Arg(8)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Enumeration)->Arg(6)->Arg(8)->Arg(10)->Unit(benchmark::kMillisecond);

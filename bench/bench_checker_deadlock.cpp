// The deadlock atom on one state.
//
// BM_EvaluateDeadlock/<clocks>/<combinations>: nanoseconds per `evaluate`
// of "deadlock" on one delayed state of a generated model with 3 or 10
// clocks whose initial location has 1 or 16 enabled edges, each guarded by
// an upper bound on one clock (edge k: x[k % clocks] <= k + 2), so part of
// the zone is deadlocked. The zone has a distinct lower bound per clock and
// a difference bound between neighbouring clocks, so the predecessor
// diagrams are not trivial. The state is reused: evaluation does not change
// it.
//
// BM_RestrictDeadlock/<clocks>/<combinations>: the same with
// `restrictStates` of "not deadlock" on a fresh copy of the state each time
// (the copy and the release of the part included).
//
// Heap allocations through operator new are counted (the diagram package
// keeps its nodes in its own pools): after warm-up an evaluation makes
// none.

#include "counting_new.h"
#include <benchmark/benchmark.h>

#include "checker/deadlock_expr.h"
#include "checker/zarvik_system.h"
#include "dbm/dbm.h"
#include "frontend/errorhandler.h"
#include "model/global_state.h"
#include "model/tctl_expression.h"
#include "typechecker/entrypoints.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace {

using base::Handle;

std::string generatedModel(int clocks, int combinations) {
  std::ostringstream m;
  m << "clock x[" << clocks << "];\nprocess P() {\n  state A, B;\n  init A;\n  trans ";
  for (int k = 0; k < combinations; ++k)
    m << (k ? ",\n    " : "") << "A -> B { guard x[" << k % clocks << "] <= " << k + 2 << "; }";
  m << ";\n}\nsystem P;\n";
  return m.str();
}

/// The loaded model, its atom and one delayed state at A.
struct Fixture {
  Fixture(int clocks, int combinations) {
    const std::string text = generatedModel(clocks, combinations);
    if (!ZOLT::loadTextModelFromMemory(text.c_str(), &errors, &parsed, true))
      std::fprintf(stderr, "model does not load\n");
    loaded = Handle<checker::ZarvikSystem>(new checker::ZarvikSystem(&parsed));
    checker::installDeadlockAtom();
    atom = checker::newDeadlockAtom(loaded->getSystem());
    negation = atom->negate();
    state = loaded->getInitialState();
    const uint32_t dim = state->zone->getDim();
    dbm_init(state->zone->bounds(), dim);
    std::vector<ClockConstraint> constraints;
    for (uint32_t k = 1; k < dim; ++k) {
      constraints.push_back({0, k, dbm_weak(-int32_t(k))});
      if (k > 1)
        constraints.push_back({k, k - 1, dbm_weak(1)});
    }
    state->constrain(constraints.data(), int32_t(constraints.size()));
    state->delay();
  }
  ~Fixture() {
    state->release();
    negation = nullptr;
    atom = nullptr;
    loaded = nullptr;
  }

  ZOLT::TimedAutomataSystem parsed;
  ZOLT::ErrorHandler errors;
  Handle<checker::ZarvikSystem> loaded;
  model::TCTLExpressionHandle atom, negation;
  model::GlobalState *state;
};

void BM_EvaluateDeadlock(benchmark::State &run) {
  Fixture f(int(run.range(0)), int(run.range(1)));
  bool deadlocked = f.atom->evaluate(*f.state); // warm-up
  const size_t before = allocations;
  for (auto _ : run) {
    deadlocked = f.atom->evaluate(*f.state);
    benchmark::DoNotOptimize(deadlocked);
  }
  const size_t allocated = allocations - before; // before the counters allocate
  run.counters["deadlocked"] = deadlocked;
  run.counters["allocs/eval"] = double(allocated) / double(run.iterations());
}
BENCHMARK(BM_EvaluateDeadlock)->ArgsProduct({{3, 10}, {1, 16}});

void BM_RestrictDeadlock(benchmark::State &run) {
  Fixture f(int(run.range(0)), int(run.range(1)));
  model::StateList list;
  size_t parts = 0;
  for (auto _ : run) {
    list.push_back(f.state->clone());
    f.negation->restrictStates(list);
    parts = list.size();
    for (model::GlobalState *s : list)
      s->release();
    list.clear();
  }
  run.counters["parts"] = double(parts);
}
BENCHMARK(BM_RestrictDeadlock)->ArgsProduct({{3, 10}, {1, 16}});

} // namespace

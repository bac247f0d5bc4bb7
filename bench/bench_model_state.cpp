// Symbolic state blocks: bytes per state, and the cost of the operations the
// exploration performs on every state (allocate and release, clone, equality,
// relation); and filling a variable table with the cells of a large array.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "dbm/dbm.h"
#include "model/global_state.h"
#include "model/system.h"
#include "model/tables.h"

namespace {

using model::GlobalState;
using model::System;
using model::SystemHandle;

void clearTables() {
  model::ChannelInfo::clear();
  model::ClockInfo::clear();
  model::integerTable.clear();
  model::metaTable.clear();
  GlobalState::setCostFunction(nullptr);
}

/// A system of `processes` processes (one location each), `ints` integer
/// variables and `clocks` clocks (the reference clock included), built
/// against freshly cleared tables.
struct Shape {
  SystemHandle system;

  Shape(int processes, int ints, int clocks) {
    clearTables();
    for (int c = 0; c < clocks; ++c)
      model::ClockInfo::add(c == 0 ? "t(0)" : "x" + std::to_string(c));
    for (int i = 0; i < ints; ++i)
      model::integerTable.add("v" + std::to_string(i), -1000, 1000, 0);
    system = SystemHandle(new System(processes));
    for (int p = 0; p < processes; ++p) {
      auto *process = new model::Process(1, "P" + std::to_string(p));
      system->addProcess(base::Handle<model::Process>(process));
      system->addLocation(p, 0, "L", false, false);
    }
  }
  ~Shape() {
    system = nullptr;
    clearTables();
  }

  /// A state with every process at its location, values 0..n-1 and the zone
  /// 0 <= x_i <= 10 * i.
  GlobalState *make() {
    GlobalState *s = system->allocateState();
    for (int p = 0; p < s->processCount; ++p)
      s->setLocation(p, nullptr);
    for (int i = 0; i < s->variableCount(); ++i)
      s->getVariables()[i] = i;
    const uint32_t dim = s->zone->getDim();
    dbm_init(s->zone->bounds(), dim);
    for (uint32_t c = 1; c < dim; ++c)
      dbm_constrain_one(s->zone->bounds(), dim, c, 0, dbm_weak(static_cast<int32_t>(10 * c)));
    return s;
  }
};

void shapeArgs(benchmark::internal::Benchmark *b) { b->Args({3, 5, 3})->Args({20, 100, 30}); }

void BM_AllocateRelease(benchmark::State &st) {
  Shape shape(static_cast<int>(st.range(0)), static_cast<int>(st.range(1)),
              static_cast<int>(st.range(2)));
  shape.system->allocateState()->release(); // warm-up: one block on the free list
  for (auto _ : st) {
    GlobalState *s = shape.system->allocateState();
    benchmark::DoNotOptimize(s);
    s->release();
  }
  st.counters["bytes_per_state"] = static_cast<double>(shape.system->stateSize());
  st.counters["fixed_bytes"] = static_cast<double>(sizeof(GlobalState) + 3 * sizeof(int32_t));
}
BENCHMARK(BM_AllocateRelease)->Apply(shapeArgs);

void BM_Clone(benchmark::State &st) {
  Shape shape(static_cast<int>(st.range(0)), static_cast<int>(st.range(1)),
              static_cast<int>(st.range(2)));
  GlobalState *s = shape.make();
  s->clone()->release();
  for (auto _ : st) {
    GlobalState *c = s->clone();
    benchmark::DoNotOptimize(c);
    c->release();
  }
  s->release();
}
BENCHMARK(BM_Clone)->Apply(shapeArgs);

void BM_Equals(benchmark::State &st) {
  Shape shape(static_cast<int>(st.range(0)), static_cast<int>(st.range(1)),
              static_cast<int>(st.range(2)));
  GlobalState *a = shape.make();
  GlobalState *b = a->clone();
  for (auto _ : st)
    benchmark::DoNotOptimize(a->equals(*b));
  a->release();
  b->release();
}
BENCHMARK(BM_Equals)->Apply(shapeArgs);

void BM_Relation(benchmark::State &st) {
  Shape shape(static_cast<int>(st.range(0)), static_cast<int>(st.range(1)),
              static_cast<int>(st.range(2)));
  GlobalState *a = shape.make();
  GlobalState *b = a->clone();
  // b's zone is strictly smaller: the relation scans the whole matrix.
  ClockConstraint c{1, 0, dbm_weak(5)};
  b->constrain(&c, 1);
  for (auto _ : st)
    benchmark::DoNotOptimize(a->relation(*b));
  a->release();
  b->release();
}
BENCHMARK(BM_Relation)->Apply(shapeArgs);

void BM_VariableInfoAdd(benchmark::State &st) {
  const int n = static_cast<int>(st.range(0));
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    names.push_back("a[" + std::to_string(i) + "]");
  for (auto _ : st) {
    model::integerTable.clear();
    for (const std::string &name : names)
      model::integerTable.add(name, 0, 1, 0);
    benchmark::DoNotOptimize(model::integerTable.size());
  }
  model::integerTable.clear();
  st.SetItemsProcessed(st.iterations() * n);
}
BENCHMARK(BM_VariableInfoAdd)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

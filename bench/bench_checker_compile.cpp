// Compiling and evaluating compiled guards.
//
// BM_CompileGeneratedModel: milliseconds to compile (and finalise) a
// generated model of 50 processes of a 20-location template, with a global
// int a[10000] and edges with select (5 values each, 5000 edges), through
// the loaded system. Reading and type checking are done once, outside the
// measured loop.
//
// BM_CompileManyNames: milliseconds to compile a generated model whose
// global declarations hold many names, by kind (the same three kinds as
// bench/models/many_names.py): 80,000 int variables all assigned on one
// edge; 40,000 constants each bounding one variable's range; 100,000
// functions each calling the one before. Name lookup must stay sub-linear
// in the size of a scope for these to compile in seconds.
//
// BM_TestGuard, BM_ApplyGuard: nanoseconds per evaluation of the guards of
// the initial locations of the test fixture models (tests/checker/models),
// on their initial state after a delay: the plain form (no change to the
// state) and the property form (on a fresh copy of the state each time,
// the copy included in the time).

#include <benchmark/benchmark.h>

#include "checker/zarvik_system.h"
#include "frontend/errorhandler.h"
#include "model/edge.h"
#include "model/global_state.h"
#include "model/process.h"
#include "typechecker/entrypoints.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using base::Handle;

std::string generatedModel() {
  std::ostringstream m;
  m << "int a[10000];\nchan c[5];\n"
    << "process T(const int[0,49] id) {\n  clock y;\n  int[0,10] n;\n  state ";
  for (int l = 0; l < 20; ++l)
    m << (l ? ", " : "") << "l" << l << (l % 4 == 0 ? " { y <= 10 }" : "");
  m << ";\n  init l0;\n  trans ";
  for (int l = 0; l < 20; ++l) {
    m << (l ? ",\n        " : "") << "l" << l << " -> l" << (l + 1) % 20
      << " { select i : int[0,4]; guard n < 5 && y > 2 && a[(id * 20 + i) % 10000] >= 0;"
      << " sync c[i]" << (l % 2 ? "?" : "!") << ";"
      << " assign a[(id * 20 + " << l << " + i) % 10000] = n, n = (n + 1) % 10, y = 0; }";
  }
  m << ";\n}\n";
  for (int p = 0; p < 50; ++p)
    m << "P" << p << " = T(" << p << ");\n";
  m << "system ";
  for (int p = 0; p < 50; ++p)
    m << (p ? ", " : "") << "P" << p;
  m << ";\n";
  return m.str();
}

struct Parsed {
  ZOLT::TimedAutomataSystem system;
  ZOLT::ErrorHandler errors;
};

void BM_CompileGeneratedModel(benchmark::State &state) {
  Parsed parsed;
  const std::string text = generatedModel();
  ZOLT::loadTextModelFromMemory(text.c_str(), &parsed.errors, &parsed.system, true);
  if (parsed.errors.hasErrors()) {
    state.SkipWithError(parsed.errors.getErrors()[0].message.c_str());
    return;
  }
  size_t edges = 0;
  for (auto _ : state) {
    Handle<checker::ZarvikSystem> loaded(new checker::ZarvikSystem(&parsed.system));
    edges = 0;
    for (const auto &p : loaded->getSystem()->getProcesses())
      edges += p->edges.size();
    loaded = nullptr;
  }
  state.counters["edges"] = double(edges);
}
BENCHMARK(BM_CompileGeneratedModel)->Unit(benchmark::kMillisecond);

const char *const kManyNames[] = {"globals", "ranges", "functions"};

std::string manyNamesModel(int kind, int n) {
  std::ostringstream m;
  for (int i = 1; i <= n; ++i) {
    if (kind == 0)
      m << "int v" << i << ";\n";
    else if (kind == 1)
      m << "const int c" << i << " = " << i << "; int[0,c" << i << "] v" << i << ";\n";
    else
      m << (i == 1 ? "int f0() { return 0; }\n" : "") << "int f" << i << "() { return f" << i - 1
        << "() + 1; }\n";
  }
  m << "process T() {\n  state A;\n  init A;\n  trans A -> A { ";
  if (kind == 0) {
    m << "assign ";
    for (int i = 1; i <= n; ++i)
      m << (i > 1 ? ", " : "") << "v" << i << " = 1";
    m << "; ";
  }
  m << "};\n}\nsystem T;\n";
  return m.str();
}

void BM_CompileManyNames(benchmark::State &state) {
  const int kind = int(state.range(0));
  Parsed parsed;
  const std::string text = manyNamesModel(kind, int(state.range(1)));
  ZOLT::loadTextModelFromMemory(text.c_str(), &parsed.errors, &parsed.system, true);
  if (parsed.errors.hasErrors()) {
    state.SkipWithError(parsed.errors.getErrors()[0].message.c_str());
    return;
  }
  for (auto _ : state) {
    Handle<checker::ZarvikSystem> loaded(new checker::ZarvikSystem(&parsed.system));
    benchmark::DoNotOptimize(loaded.get());
    loaded = nullptr;
  }
  state.SetLabel(kManyNames[kind]);
}
BENCHMARK(BM_CompileManyNames)
    ->Args({0, 80000})
    ->Args({1, 40000})
    ->Args({2, 100000})
    ->Unit(benchmark::kMillisecond);

const char *const kFixtures[] = {"handshake.xml", "functions.xml", "guards.xml"};

// A fixture loaded, with the guards of its initial locations and its
// initial state after a delay.
struct Fixture {
  Parsed parsed;
  Handle<checker::ZarvikSystem> loaded;
  std::vector<model::Edge *> guards;
  model::GlobalState *delayed = nullptr;
  std::string error;

  explicit Fixture(const char *name) {
    std::string path = __FILE__;
    path = path.substr(0, path.rfind('/')) + "/../tests/checker/models/" + name;
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    ZOLT::loadXmlModelFromMemory(text.str().c_str(), &parsed.errors, &parsed.system, true);
    if (!in.good() || parsed.errors.hasErrors()) {
      error = std::string("cannot load ") + path;
      return;
    }
    loaded = Handle<checker::ZarvikSystem>(new checker::ZarvikSystem(&parsed.system));
    delayed = loaded->getInitialState();
    delayed->delay();
    for (const auto &p : loaded->getSystem()->getProcesses())
      for (const auto &e : p->edges)
        if (e->source == p->initial)
          guards.push_back(e.get());
  }
  ~Fixture() {
    if (delayed)
      loaded->releaseState(delayed);
  }
};

void BM_TestGuard(benchmark::State &state) {
  Fixture fixture(kFixtures[state.range(0)]);
  if (!fixture.error.empty()) {
    state.SkipWithError(fixture.error.c_str());
    return;
  }
  int64_t evaluations = 0;
  for (auto _ : state) {
    for (model::Edge *e : fixture.guards)
      benchmark::DoNotOptimize(e->testGuard(*fixture.delayed));
    evaluations += int64_t(fixture.guards.size());
  }
  state.SetItemsProcessed(evaluations);
  state.SetLabel(kFixtures[state.range(0)]);
}
BENCHMARK(BM_TestGuard)->DenseRange(0, 2);

void BM_ApplyGuard(benchmark::State &state) {
  Fixture fixture(kFixtures[state.range(0)]);
  if (!fixture.error.empty()) {
    state.SkipWithError(fixture.error.c_str());
    return;
  }
  model::GlobalState *scratch = fixture.delayed->clone();
  int64_t evaluations = 0;
  for (auto _ : state) {
    for (model::Edge *e : fixture.guards) {
      scratch->copyFrom(*fixture.delayed);
      benchmark::DoNotOptimize(e->applyGuard(*scratch));
    }
    evaluations += int64_t(fixture.guards.size());
  }
  scratch->release();
  state.SetItemsProcessed(evaluations);
  state.SetLabel(kFixtures[state.range(0)]);
}
BENCHMARK(BM_ApplyGuard)->DenseRange(0, 2);

} // namespace

// The per-transition and per-state questions of the run-time network:
// interning a transition that is already stored, the urgent-synchronisation
// test and the invariant test, on a hand-built network of ten processes.
// Each reports the heap allocations per call ("allocs/call"), which must be 0.
#include "counting_new.h"

#include "base/handle.h"
#include "model/clock_expr.h"
#include "model/edge.h"
#include "model/edge_array.h"
#include "model/expression.h"
#include "model/process.h"
#include "model/program.h"
#include "model/program_expression.h"
#include "model/system.h"
#include "model/tables.h"
#include "model/tctl_expression.h"
#include "model/variables.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace model;

constexpr int kProcesses = 10;

// Ten processes of two locations; clock k + 1 and integer v_k belong to
// process k. Location 0 of process k has the invariant x_k <= 100 and one
// urgent edge on channel k + 1 guarded by the byte code v_k < 5: process k
// receives when `sendLast` is false; with `sendLast`, the last process sends
// on channel 1 instead, so that only the pair (first, last) synchronises.
struct Network {
  SystemHandle system;
  std::vector<base::Handle<Process>> processes;
  std::vector<base::Handle<Edge>> edges;

  explicit Network(bool sendLast) {
    ChannelInfo::clear();
    ClockInfo::clear();
    integerTable.clear();
    metaTable.clear();
    ClockInfo::add("t(0)");
    base::Handle<VariableTable> cells(new VariableTable);
    base::Handle<Program> program(new Program(cells));
    system = SystemHandle(new System(2 * kProcesses));
    for (int k = 0; k < kProcesses; ++k) {
      std::string name = "P" + std::to_string(k);
      int32_t clock = ClockInfo::add("x" + name);
      int32_t variable = integerTable.add("v" + name, 0, 10, 0);
      int32_t channel = ChannelInfo::add(true, false, "c" + name, 0);
      base::Handle<Process> process(new Process(2, name));
      for (int l = 0; l < 2; ++l)
        process->setLocation(l, system->addLocation(k, l, "L" + std::to_string(l), false, false));
      process->initial = process->locations[0];
      ClockExprAtom bound(ExpressionHandle(new Constant(clock)), ExpressionHandle(new Constant(0)),
                          ExpressionHandle(new Constant(100)), false, {clock}, {}, 100, 100);
      process->locations[0]->setInvariant(new ClockExpr(bound), "x <= 100");

      int32_t entry = program->label();
      program->append(1, Opcode::kLid, cells->addRegular(variable)->index);
      program->append(1, Opcode::kPush, 5);
      program->append(1, Opcode::kLt);
      program->append(1, Opcode::kHalt);
      base::Handle<Edge> edge(new Edge);
      edge->source = process->locations[0];
      edge->target = process->locations[1];
      int32_t value = sendLast && k == kProcesses - 1 ? 1 : -channel;
      edge->setSync(new Constant(value), {value}, "c");
      ExpressionHandle guard(new ProgramExpression(program, entry));
      edge->setGuard(guard.get(), new TCTLExpressionAdaptor(guard), "v < 5");
      edges.push_back(edge);
      process->setEdges({edge});
      system->addProcess(process);
      processes.push_back(process);
    }
    system->finalise();
  }
  ~Network() {
    ChannelInfo::clear();
    ClockInfo::clear();
    integerTable.clear();
    metaTable.clear();
  }
};

void reportAllocations(benchmark::State &state, size_t before) {
  state.counters["allocs/call"] =
      double(allocations - before) / double(state.iterations() ? state.iterations() : 1);
}

void BM_InternStoredEdgeArray(benchmark::State &state) {
  const int n = int(state.range(0));
  std::vector<base::Handle<Edge>> edges;
  std::vector<Edge *> array;
  for (int k = 0; k < n; ++k) {
    edges.emplace_back(new Edge);
    array.push_back(edges.back().get());
  }
  array.push_back(nullptr);
  ConstEdgeArray stored = internEdgeArray(ConstEdgeArray(array.data()));
  size_t before = allocations;
  for (auto _ : state) {
    ConstEdgeArray again = internEdgeArray(ConstEdgeArray(array.data()));
    benchmark::DoNotOptimize(again);
  }
  reportAllocations(state, before);
  if (internEdgeArray(ConstEdgeArray(array.data())) != stored)
    state.SkipWithError("interning gave another array");
}
BENCHMARK(BM_InternStoredEdgeArray)->Arg(1)->Arg(2)->Arg(10);

void BM_HasUrgentSync(benchmark::State &state) {
  const bool sendLast = state.range(0) != 0;
  Network network(sendLast);
  GlobalState *s = network.system->makeInitialState();
  size_t before = allocations;
  for (auto _ : state) {
    bool urgent = network.system->hasUrgentSync(*s);
    benchmark::DoNotOptimize(urgent);
  }
  reportAllocations(state, before);
  if (network.system->hasUrgentSync(*s) != sendLast)
    state.SkipWithError("wrong answer");
  s->release();
}
// 0: every process can only receive (all 45 pairs are looked at, none
// complements); 1: the first and the last process synchronise.
BENCHMARK(BM_HasUrgentSync)->Arg(0)->Arg(1);

void BM_CheckInvariants(benchmark::State &state) {
  Network network(false);
  GlobalState *s = network.system->makeInitialState();
  s->delay();
  size_t before = allocations;
  for (auto _ : state) {
    bool holds = network.system->checkInvariants(*s);
    benchmark::DoNotOptimize(holds);
  }
  reportAllocations(state, before);
  if (!network.system->checkInvariants(*s))
    state.SkipWithError("the invariants should hold");
  s->release();
}
BENCHMARK(BM_CheckInvariants);

} // namespace

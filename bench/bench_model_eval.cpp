// Evaluation on a state: an integer guard of about ten byte-code
// instructions with an array access (run through ProgramExpression, with the
// optimiser on and off), a counting loop of 1000 iterations (the interpreter's
// speed on long runs, as in a model function), and a two-atom clock constraint on a zone of four
// clocks (the zone is copied back before every evaluation, as the checker
// constrains copies of stored zones; the copy is part of the time).
//
// Each benchmark reports "allocs_per_eval": heap allocations per evaluation,
// counted by the replaced operator new below. It must be 0.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>
#include <set>

#include "base/handle.h"
#include "dbm/dbm.h"
#include "model/clock_expr.h"
#include "model/global_state.h"
#include "model/program.h"
#include "model/program_expression.h"
#include "model/region.h"
#include "model/system.h"
#include "model/tables.h"
#include "model/variables.h"

// The replaced operators pair malloc with free on purpose; GCC cannot see
// that through inlining and warns at every new/delete pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {

size_t allocations = 0;

} // namespace

void *operator new(size_t size) {
  ++allocations;
  if (void *p = std::malloc(size ? size : 1))
    return p;
  throw std::bad_alloc();
}
void *operator new[](size_t size) { return operator new(size); }
void *operator new(size_t size, const std::nothrow_t &) noexcept {
  ++allocations;
  return std::malloc(size ? size : 1);
}
void *operator new[](size_t size, const std::nothrow_t &) noexcept {
  return operator new(size, std::nothrow);
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, size_t) noexcept { std::free(p); }
void operator delete[](void *p, size_t) noexcept { std::free(p); }

namespace {

using namespace model;

/// Tables with four clocks, an array v[4], an index i and a variable b; a
/// system without processes; one state with v = {1, 5, 2, 7}, i = 2, b = 2
/// and the clocks in [0, 10] with y - x <= 3.
struct World {
  SystemHandle system;
  VariableTableHandle table;
  GlobalState *state = nullptr;
  region *saved = nullptr;
  int32_t cellV = 0, cellI = 0, cellB = 0, cellK = 0;

  World() {
    ClockInfo::clear();
    integerTable.clear();
    metaTable.clear();
    ChannelInfo::clear();
    for (const char *name : {"t(0)", "x", "y", "z", "w"})
      ClockInfo::add(name);
    table = VariableTableHandle(new VariableTable);
    const int32_t values[4] = {1, 5, 2, 7};
    for (int k = 0; k < 4; ++k) {
      const int32_t cell =
          table->addRegular(integerTable.add("v[" + std::to_string(k) + "]", 0, 9, values[k]))
              ->index;
      if (k == 0)
        cellV = cell;
    }
    cellI = table->addRegular(integerTable.add("i", 0, 3, 2))->index;
    cellB = table->addRegular(integerTable.add("b", 0, 9, 2))->index;
    cellK = table->addRegular(integerTable.add("k", 0, 1000, 0))->index;
    system = SystemHandle(new System(0));
    state = system->allocateState();
    integerTable.setInitialValues(state->variables);
    const uint32_t dim = state->zone->getDim();
    int32_t *d = state->zone->bounds();
    dbm_init(d, dim);
    for (uint32_t c = 1; c < dim; ++c)
      dbm_constrain_one(d, dim, c, 0, dbm_weak(10));
    dbm_constrain_one(d, dim, 2, 1, dbm_weak(3));
    saved = state->zone->clone();
  }
  ~World() {
    region::destroy(saved);
    state->release();
    system = nullptr;
    table = nullptr;
    ClockInfo::clear();
    integerTable.clear();
  }

  /// v[i] < 3 && b == 2 || i == 0, as the compiler lays it out.
  base::Handle<ProgramExpression> guard() {
    base::Handle<Program> p(new Program(table));
    const int32_t entry = p->label();
    p->append(1, Opcode::kPush, cellV);
    p->append(1, Opcode::kLid, cellI);
    p->append(1, Opcode::kArray, 4, 1);
    p->append(1, Opcode::kLoadvar);
    p->append(1, Opcode::kPush, 3);
    p->append(1, Opcode::kLt);
    p->append(1, Opcode::kLid, cellB);
    p->append(1, Opcode::kPush, 2);
    p->append(1, Opcode::kEq);
    p->append(1, Opcode::kAnd);
    p->append(1, Opcode::kLid, cellI);
    p->append(1, Opcode::kPush, 0);
    p->append(1, Opcode::kEq);
    p->append(1, Opcode::kNot);
    p->append(1, Opcode::kNot);
    p->append(1, Opcode::kBor);
    p->append(1, Opcode::kHalt);
    return base::Handle<ProgramExpression>(new ProgramExpression(p, entry));
  }

  /// for (k = 0; k < 1000; k++) ; then k, as the compiler lays it out.
  base::Handle<ProgramExpression> loop() {
    base::Handle<Program> p(new Program(table));
    const int32_t entry = p->label();
    p->append(1, Opcode::kPush, cellK);
    p->append(1, Opcode::kPush, 0);
    p->append(1, Opcode::kAssign);
    p->append(1, Opcode::kPop);
    const int32_t top = p->label();
    p->append(2, Opcode::kLid, cellK);
    p->append(2, Opcode::kPush, 1000);
    p->append(2, Opcode::kLt);
    const int32_t exit = p->size();
    p->append(2, Opcode::kJmpz, 0);
    p->append(3, Opcode::kPush, cellK);
    p->append(3, Opcode::kPush, 1);
    p->append(3, Opcode::kIncrement);
    p->append(3, Opcode::kPop);
    p->append(3, Opcode::kJmp, top);
    p->patch(exit + 1, p->label());
    p->append(4, Opcode::kLid, cellK);
    p->append(4, Opcode::kHalt);
    return base::Handle<ProgramExpression>(new ProgramExpression(p, entry));
  }
};

void runGuard(benchmark::State &bench, bool optimise) {
  const bool saved = Program::optimiserEnabled();
  Program::setOptimiserEnabled(optimise);
  World world;
  auto guard = world.guard();
  Program::setOptimiserEnabled(saved);
  if (guard->evaluate(*world.state) != 1)
    bench.SkipWithError("the guard does not hold");
  const size_t before = allocations;
  for (auto _ : bench)
    benchmark::DoNotOptimize(guard->evaluate(*world.state));
  bench.counters["allocs_per_eval"] =
      static_cast<double>(allocations - before) / static_cast<double>(bench.iterations());
  bench.counters["code_words"] = guard->getProgram().size();
}

void BM_GuardOptimised(benchmark::State &bench) { runGuard(bench, true); }
void BM_GuardUnoptimised(benchmark::State &bench) { runGuard(bench, false); }

void BM_LoopThousand(benchmark::State &bench) {
  World world;
  auto loop = world.loop();
  if (loop->evaluate(*world.state) != 1000)
    bench.SkipWithError("the loop does not count to 1000");
  const size_t before = allocations;
  for (auto _ : bench)
    benchmark::DoNotOptimize(loop->evaluate(*world.state));
  bench.counters["allocs_per_eval"] =
      static_cast<double>(allocations - before) / static_cast<double>(bench.iterations());
}

ClockExprAtom atom(int32_t i, int32_t j, int32_t bound, bool strict) {
  std::set<int32_t> is, js;
  if (i)
    is.insert(i);
  if (j)
    js.insert(j);
  return ClockExprAtom(ExpressionHandle(new Constant(i)), ExpressionHandle(new Constant(j)),
                       ExpressionHandle(new Constant(bound)), strict, is, js, bound, bound);
}

void BM_ClockExprTwoAtoms(benchmark::State &bench) {
  World world;
  // x > 2 && y - z <= 4
  TCTLExpressionHandle e =
      makeConjunction(TCTLExpressionHandle(new ClockExpr(atom(0, 1, -2, true))),
                      TCTLExpressionHandle(new ClockExpr(atom(2, 3, 4, false))));
  const size_t before = allocations;
  for (auto _ : bench) {
    world.state->zone->copy(*world.saved);
    benchmark::DoNotOptimize(e->evaluate(*world.state));
  }
  bench.counters["allocs_per_eval"] =
      static_cast<double>(allocations - before) / static_cast<double>(bench.iterations());
}

} // namespace

BENCHMARK(BM_GuardOptimised);
BENCHMARK(BM_GuardUnoptimised);
BENCHMARK(BM_LoopThousand);
BENCHMARK(BM_ClockExprTwoAtoms);

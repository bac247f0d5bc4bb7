// Small hand-built networks for the tests of the run-time network and the
// system queries: expressions without a compiler, processes and edges in a
// few lines, and a guard that clears the process-wide tables.
#ifndef ZARVIK_TESTS_MODEL_NETWORK_FIXTURE_H
#define ZARVIK_TESTS_MODEL_NETWORK_FIXTURE_H

#include "base/exceptions.h"
#include "base/handle.h"
#include "model/clock_expr.h"
#include "model/edge.h"
#include "model/expression.h"
#include "model/network.h"
#include "model/process.h"
#include "model/program.h"
#include "model/program_expression.h"
#include "model/system.h"
#include "model/tables.h"
#include "model/tctl_expression.h"
#include "model/variables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace network_fixture {

using namespace model;

/// Empties the process-wide tables before and after a test, and turns the
/// verbose-evaluation flag off again.
struct CleanTables {
  CleanTables() { clear(); }
  ~CleanTables() {
    clear();
    setVerboseEvaluation(false);
  }
  static void clear() {
    ChannelInfo::clear();
    ClockInfo::clear();
    integerTable.clear();
    metaTable.clear();
  }
};

inline ExpressionHandle constant(int32_t value) { return ExpressionHandle(new Constant(value)); }

/// A property that always holds (or never).
inline TCTLExpressionHandle truth(bool value = true) {
  return TCTLExpressionHandle(new TCTLExpressionAdaptor(constant(value ? 1 : 0)));
}

/// x_i - x_j < bound (strict) or <= bound, over fixed clock indices.
inline ClockExprAtom atom(int32_t i, int32_t j, int32_t bound, bool strict) {
  std::set<int32_t> is, js;
  if (i)
    is.insert(i);
  if (j)
    js.insert(j);
  return ClockExprAtom(constant(i), constant(j), constant(bound), strict, is, js, bound, bound);
}

/// The conjunction of the atoms, as one ClockExpr.
inline TCTLExpressionHandle clocks(std::vector<ClockExprAtom> atoms) {
  TCTLExpressionHandle result(new ClockExpr(atoms.at(0)));
  for (size_t k = 1; k < atoms.size(); ++k)
    result = makeConjunction(result, TCTLExpressionHandle(new ClockExpr(atoms[k])));
  return result;
}

/// Byte code that divides 7 by 0 on line `line`: every evaluation raises
/// CannotEvaluateExpression "Division by zero at line <line>".
inline ExpressionHandle divisionByZero(int32_t line) {
  base::Handle<Program> program(new Program(base::Handle<VariableTable>(new VariableTable)));
  int32_t entry = program->label();
  program->append(line, Opcode::kPush, 7);
  program->append(line, Opcode::kPush, 0);
  program->append(line, Opcode::kDiv);
  program->append(line, Opcode::kHalt);
  return ExpressionHandle(new ProgramExpression(program, entry));
}

/// Byte code that resets clock `clock` to `value`.
inline ExpressionHandle resetClock(int32_t clock, int32_t value) {
  base::Handle<VariableTable> cells(new VariableTable);
  ClockVariable *cell = cells->addClock(clock);
  base::Handle<Program> program(new Program(cells));
  int32_t entry = program->label();
  program->append(1, Opcode::kPush, cell->index);
  program->append(1, Opcode::kPush, value);
  program->append(1, Opcode::kAssign);
  program->append(1, Opcode::kHalt);
  return ExpressionHandle(new ProgramExpression(program, entry));
}

/// Writes `value` into integer variable `variable` and yields it.
class Assign final : public Expression {
public:
  Assign(int32_t variable, int32_t value) : variable(variable), value(value) {}
  void accept(ExpressionVisitor &) override {}
  int32_t evaluate(PublicState &state) override {
    state.getVariables()[variable] = value;
    return value;
  }

private:
  int32_t variable;
  int32_t value;
};

/// Appends its mark to a log when evaluated (evaluation order).
class Mark final : public Expression {
public:
  Mark(std::string *log, char mark) : log(log), mark(mark) {}
  void accept(ExpressionVisitor &) override {}
  int32_t evaluate(PublicState &) override {
    log->push_back(mark);
    return 0;
  }

private:
  std::string *log;
  char mark;
};

/// A process under construction: its locations are added to the system's
/// table, its edges collected until `done` hands them over.
struct ProcessBuilder {
  System &system;
  base::Handle<Process> process;
  std::vector<base::Handle<Edge>> edges;

  /// `count` locations named L0, L1, ...; L0 is initial.
  ProcessBuilder(System &system, std::string name, int32_t count, int32_t processNumber = 0)
      : system(system), process(new Process(count, name)) {
    for (int32_t k = 0; k < count; ++k) {
      ControlState *location =
          system.addLocation(processNumber, k, "L" + std::to_string(k), false, false);
      EXPECT_NE(nullptr, location);
      process->setLocation(k, location);
    }
    process->initial = process->locations[0];
  }

  ControlState *at(int32_t k) const { return process->locations[size_t(k)]; }

  /// An edge from location `from` to `to` with a guard that always holds and
  /// no synchronisation.
  Edge *edge(int32_t from, int32_t to) {
    base::Handle<Edge> e(new Edge);
    e->source = at(from);
    e->target = at(to);
    e->index = int32_t(edges.size());
    e->setGuard(constant(1).get(), truth().get(), "");
    e->setSync(constant(0).get(), {}, "tau");
    edges.push_back(e);
    return e.get();
  }

  /// The same with synchronisation value `value` (+c sends, -c receives) and
  /// a plain guard of constant `guard`.
  Edge *sync(int32_t from, int32_t to, int32_t value, int32_t guard = 1) {
    Edge *e = edge(from, to);
    e->setSync(constant(value).get(), {value}, value > 0 ? "c!" : "c?");
    e->setGuard(constant(guard).get(), truth(guard != 0).get(), std::to_string(guard));
    return e;
  }

  /// Hands the edges over and adds the process to the system.
  base::Handle<Process> done() {
    process->setEdges(edges);
    system.addProcess(process);
    return process;
  }
};

/// A state of `system` whose processes are at the given locations, with
/// every clock at zero; released with the state.
struct ScopedState {
  GlobalState *state;
  ScopedState(System &system, std::vector<ControlState *> at) : state(system.makeInitialState()) {
    for (size_t p = 0; p < at.size(); ++p)
      state->setLocation(int32_t(p), at[p]);
  }
  ~ScopedState() { state->release(); }
  GlobalState *operator->() const { return state; }
  GlobalState &operator*() const { return *state; }
};

} // namespace network_fixture

#endif

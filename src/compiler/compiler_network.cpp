// The run-time network: processes, locations, edges, progress measures and
// the update chains of the system, and the test for clock resets above 0.

#include "compiler/compiler.h"

#include "base/exceptions.h"
#include "compiler/compiler_properties.h"
#include "compiler/expression_analyser.h"
#include "frontend/constants.h"
#include "frontend/declarations.h"
#include "frontend/statement.h"
#include "model/control_state.h"
#include "model/edge.h"
#include "model/expression.h"
#include "model/process.h"
#include "model/program.h"
#include "model/program_expression.h"
#include "model/system.h"
#include "model/tctl_expression.h"
#include "model/variables.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

namespace compiler {

using ZOLT::expression_t;
using ZOLT::type_t;
namespace K = ZOLT::Constants;

namespace {

// A symbol whose type is empty counts as not an array, so getBase is only asked of a type that is
// set.
bool isArray(const Symbol *s) { return !s->type.empty() && s->type.getBase() == type_t::ARRAY; }

// The process symbol under every array level of a process array.
Symbol *elementProcess(Symbol *s) {
  // Follows first children while the level is an array; a null start returns null, which
  // hasNonZeroClockReset skips.
  while (s != nullptr && isArray(s))
    s = s->getFirstChild();
  return s;
}

// The expressions of a function body (local initialisers included), in no
// particular order.
void collectBodyExpressions(ZOLT::Statement *body, std::vector<expression_t> &out) {
  // Statements come off a work stack rather than through recursion, so deeply nested bodies do not
  // deepen the call stack.
  std::vector<ZOLT::Statement *> work{body};
  while (!work.empty()) {
    ZOLT::Statement *stat = work.back();
    work.pop_back();
    // A null branch, such as an if without an else, is pushed like any other and dropped here.
    if (stat == nullptr)
      continue;
    if (auto *s = dynamic_cast<ZOLT::ExprStatement *>(stat)) {
      // Empty expressions are collected too; resetsClockAboveZero drops them before walking.
      out.push_back(s->expr);
    } else if (auto *s = dynamic_cast<ZOLT::ReturnStatement *>(stat)) {
      out.push_back(s->value);
    } else if (auto *s = dynamic_cast<ZOLT::IfStatement *>(stat)) {
      out.push_back(s->cond);
      work.push_back(s->trueCase);
      work.push_back(s->falseCase);
    } else if (auto *s = dynamic_cast<ZOLT::WhileStatement *>(stat)) {
      out.push_back(s->cond);
      work.push_back(s->stat);
    } else if (auto *s = dynamic_cast<ZOLT::DoWhileStatement *>(stat)) {
      out.push_back(s->cond);
      work.push_back(s->stat);
    } else if (auto *s = dynamic_cast<ZOLT::ForStatement *>(stat)) {
      out.push_back(s->init);
      out.push_back(s->cond);
      out.push_back(s->step);
      work.push_back(s->stat);
    } else if (auto *s = dynamic_cast<ZOLT::IterationStatement *>(stat)) {
      work.push_back(s->stat);
    } else if (auto *s = dynamic_cast<ZOLT::BlockStatement *>(stat)) {
      for (const ZOLT::variable_t &local : s->variables)
        out.push_back(local.initialiser);
      work.insert(work.end(), s->begin(), s->end());
    }
  }
}

// Whether some sub-expression of `e` assigns (:=) a clock a value whose
// range reaches above 0, also inside the bodies of the functions it calls
// (a function may reset a global clock or one passed by reference), each
// analysed in its own scope. Walks with an explicit stack; each function
// body is looked at once.
bool resetsClockAboveZero(ExpressionAnalyser &analyser, const expression_t &e) {
  // Each expression carries the scope it must be analysed in, because a called function's body
  // resolves names in the function's own scope, not the caller's.
  struct Item {
    expression_t e;
    Symbol *scope;
  };
  // Puts the analyser's scope back on every exit, including the early return and any exception
  // from getRange or resolveSymbol.
  struct Restore {
    ExpressionAnalyser &analyser;
    Symbol *saved;
    ~Restore() { analyser.scope = saved; }
  } restore{analyser, analyser.scope};
  std::vector<Item> work;
  // insert(...).second is true only the first time a function is met, so a function's body is
  // queued at most once and recursive calls end the walk.
  std::set<Symbol *> visited;
  if (!e.empty())
    work.push_back({e, analyser.scope});
  while (!work.empty()) {
    const Item cur = std::move(work.back());
    work.pop_back();
    // getRange and resolveSymbol read analyser.scope, so it is switched before each item is
    // examined.
    analyser.scope = cur.scope;
    const int32_t kind = cur.e.getKind();
    // For example, x := 0 has range upper 0 and is ignored, while x := n with n in [0,5] has upper
    // 5 and makes the result true.
    if (kind == K::ASSIGN) {
      const type_t target = cur.e[0].getType();
      if (!target.empty() && target.getBase() == type_t::CLOCK &&
          analyser.getRange(cur.e[1]).upper > 0)
        return true;
    } else if (kind == K::FUNCALL) {
      // The body is queued with the function as scope; the call's own operands are still queued
      // below, in the caller's scope.
      Symbol *function = analyser.resolveSymbol(cur.e[0]);
      if (function != nullptr && !function->type.empty() &&
          function->type.getBase() == type_t::FUNCTION && function->declaration != nullptr &&
          visited.insert(function).second) {
        std::vector<expression_t> body;
        const auto *record = static_cast<const ZOLT::function_t *>(function->declaration);
        for (const ZOLT::variable_t &local : record->variables)
          body.push_back(local.initialiser);
        collectBodyExpressions(record->body, body);
        for (const expression_t &b : body)
          if (!b.empty())
            work.push_back({b, function});
      }
    }
    // Operands are pushed last-first so that operand 0 is popped first.
    for (uint32_t k = cur.e.getSize(); k-- > 0;)
      if (!cur.e[k].empty())
        work.push_back({cur.e[k], cur.scope});
  }
  // Reached only after every expression reachable from e, through any called bodies, has been
  // examined.
  return false;
}

} // namespace

void Compiler::makeAnalyser() {
  // The new analyser starts in the compiler's current scope.
  analyser = base::Handle<ExpressionAnalyser>(new ExpressionAnalyser(this));
  analyser->scope = scope;
}

void Compiler::compileNetwork() {
  // The location table never grows, so its size is fixed first: the
  // locations of every process, times the elements of a process array.
  int64_t maxLocations = 0;
  std::vector<Symbol *> processes;
  for (ZOLT::instance_t &instance : parsedSystem->getProcesses()) {
    Symbol *s = root->find(instance.symbol);
    if (s == nullptr)
      throw Bug("Process %s has no symbol", instance.symbol.getName().c_str());
    processes.push_back(s);
    // The product of the element counts of every array level; an empty range counts 0. For
    // example, P[0..2][0..1] of a template with 4 locations needs 3 * 2 * 4 = 24 entries.
    int64_t copies = 1;
    for (Symbol *level = s; level != nullptr && isArray(level); level = level->getFirstChild())
      copies *= std::max<int64_t>(0, int64_t(level->upper) - level->lower + 1);
    maxLocations += copies * int64_t(instance.templ->locations.size());
    // Clamped after each process, so the int32_t cast when the System is built stays in range.
    maxLocations = std::min<int64_t>(maxLocations, std::numeric_limits<int32_t>::max());
  }
  network = base::Handle<model::System>(new model::System(int32_t(maxLocations)));
  for (Symbol *s : processes) {
    // Starts empty for each process declaration; instantiate adds one index per array level on the
    // way down.
    std::vector<int32_t> indices;
    instantiate(s->name, s, indices);
  }
  compileProgressMeasures(parsedSystem->getGlobals().progress);
  const expression_t before = parsedSystem->getBeforeUpdate();
  if (!before.empty())
    network->addBeforeUpdate(makeProgramExpression(before));
  const expression_t after = parsedSystem->getAfterUpdate();
  if (!after.empty())
    network->addAfterUpdate(makeProgramExpression(after));
}

void Compiler::instantiate(const std::string &name, Symbol *s, std::vector<int32_t> &indices) {
  // The offset is set before any element or member is declared, so the size computed at the end
  // covers everything declared below.
  s->setOffset(variables->size());
  if (isArray(s)) {
    Symbol *element = s->getFirstChild();
    for (int64_t i = s->lower; element != nullptr && i <= s->upper; ++i) {
      // Pushed and popped around the recursion, so at a leaf the vector holds one index per array
      // level, outermost first.
      indices.push_back(int32_t(i));
      instantiate(elementName(name, int32_t(i)), element, indices);
      indices.pop_back();
    }
  } else {
    // Members and locations of this element are declared in its own scope until
    // setScope(s->parent) below.
    setScope(s);
    auto *instance = static_cast<ZOLT::instance_t *>(s->declaration);
    assert(instance != nullptr && instance->templ != nullptr);
    ZOLT::template_t &templ = *instance->templ;
    base::Handle<model::Process> process(new model::Process(int32_t(templ.locations.size()), name));
    network->addProcess(process);

    // The template-set symbols come first in the frame: they take the
    // indices of this element; the other members their initialisers.
    size_t k = 0;
    for (Symbol *c = s->getFirstChild(); c != nullptr; c = c->getNext(), ++k) {
      // For element (1, 2) of P[2][3], the first child gets 1 and the second gets 2 through
      // initialValues; later members take their own initialisers.
      if (k < indices.size()) {
        initialValues.assign(1, indices[k]);
        initialCursor = 0;
      } else {
        prepareInitialiser(c);
      }
      declare(name + ".", c);
    }

    std::vector<base::Handle<model::Edge>> edges;
    int32_t index = 0;
    for (ZOLT::edge_t &e : templ.edges) {
      // Every expansion of one template edge shares its index. Source and target are looked up
      // among the process's locations by template location number.
      auto add = [&](ZOLT::edge_t &edge) {
        base::Handle<model::Edge> compiled = compileEdge(edge);
        compiled->index = index;
        compiled->source = process->locations[size_t(edge.source->number)];
        compiled->target = process->locations[size_t(edge.target->number)];
        edges.push_back(compiled);
      };
      const int32_t selects = e.select.empty() ? 0 : e.select.getSize();
      if (selects == 0) {
        add(e);
      } else {
        // One edge per combination of select values, the first variable
        // counting fastest, like an odometer.
        std::vector<int64_t> lower, upper, value;
        // If any select range is empty, that template edge yields no edges, though index still
        // advances.
        bool none = false;
        for (int32_t m = 0; m < selects; ++m) {
          const auto ends = e.select[m].getType().getRange();
          lower.push_back(evaluateConstant(ends.first));
          upper.push_back(evaluateConstant(ends.second));
          none = none || upper.back() < lower.back();
        }
        value = lower;
        while (!none) {
          // Each combination gets its own copy, with each select symbol replaced by its value in
          // the guard, sync and update.
          ZOLT::edge_t copy = e;
          for (int32_t m = 0; m < selects; ++m) {
            const ZOLT::symbol_t x = e.select[m];
            const int32_t v = int32_t(value[size_t(m)]);
            if (!copy.guard.empty())
              copy.guard = substituteSymbol(copy.guard, x, v);
            if (!copy.sync.empty())
              copy.sync = substituteSymbol(copy.sync, x, v);
            if (!copy.assignment.empty())
              copy.assignment = substituteSymbol(copy.assignment, x, v);
          }
          add(copy);
          // Finds the first position not yet at its upper bound. With a in [0,1] and b in [0,2],
          // this gives (0,0), (1,0), (0,1), (1,1), (0,2), (1,2), which is six edges, and then
          // stops.
          size_t m = 0;
          while (m < value.size() && value[m] >= upper[m])
            ++m;
          if (m == value.size())
            break;
          ++value[m];
          for (size_t r = 0; r < m; ++r)
            value[r] = lower[r];
        }
      }
      // Counts template edges, not compiled edges.
      ++index;
    }
    process->setEdges(edges);
    const auto *initial = static_cast<const ZOLT::location_t *>(templ.initial.getData());
    // A template without an initial location leaves process->initial unset.
    if (initial != nullptr)
      process->initial = process->locations[size_t(initial->number)];
    setScope(s->parent);
  }
  s->size = variables->size() - s->getOffset();
}

void Compiler::compileLocation(Symbol *l) {
  // Relies on being called while its process is being instantiated: that process is the last one
  // added, and its number is the process count minus one.
  model::Process *process = network->getProcesses().back().get();
  const int32_t number = network->processCount() - 1;
  const auto *location = static_cast<const ZOLT::location_t *>(
      l->declaration != nullptr ? l->declaration : l->getSymbol().getData());
  assert(location != nullptr);
  // The process declaration being instantiated: every element of a process
  // array shares its record and its number.
  const auto *instance = static_cast<const ZOLT::instance_t *>(scope->declaration);
  assert(instance != nullptr);
  const type_t type = l->type;
  model::ControlState *cs = network->addLocation(instance->number, location->number, l->name,
                                                 type.hasPrefix(ZOLT::prefix::COMMITTED),
                                                 type.hasPrefix(ZOLT::prefix::URGENT));
  // addLocation gives null once the table sized in compileNetwork is full.
  if (cs == nullptr)
    throw Bug("More locations than the location table was made for");
  model::TCTLExpressionHandle invariant =
      location->invariant.empty()
          ? model::TCTLExpressionHandle(new model::TCTLExpressionAdaptor(getConstant(1)))
          : makeTCTLExpression(location->invariant);
  cs->setInvariant(invariant.get(), location->invariant.toString(true));
  variables->addLocation(number, cs);
  process->setLocation(location->number, cs);
}

base::Handle<model::Edge> Compiler::compileEdge(ZOLT::edge_t &e) {
  base::Handle<model::Edge> edge(new model::Edge());

  // The guard is used twice: its clock conjuncts make the property form, and the whole guard makes
  // the plain expression.
  const expression_t clocks = clockPart(e.guard);
  model::TCTLExpressionHandle property =
      clocks.empty() ? model::TCTLExpressionHandle(new model::TCTLExpressionAdaptor(getConstant(1)))
                     : makeTCTLExpression(clocks);
  base::Handle<model::Expression> plain =
      e.guard.empty() ? base::Handle<model::Expression>(getConstant(1)) : makeExpression(e.guard);
  edge->setGuard(plain.get(), property.get(), e.guard.toString(true));

  if (!e.assignment.empty()) {
    base::Handle<model::ProgramExpression> update = makeProgramExpression(e.assignment);
    edge->setUpdate(update.get(), e.assignment.toString(true));
  }
  std::set<int32_t> cells;
  // Written cells are collected even when there is no update, so an edge without an update gets
  // the clock indices of an empty set.
  analyser->collectWrites(e.assignment, cells);
  edge->setWrittenClocks(variables->clockIndices(cells));

  if (!e.sync.empty()) {
    TargetSet targets;
    analyser->collectPossibleIndex(e.sync[0], targets);
    const std::set<int32_t> ids = clockNumbers(targets);
    std::set<int32_t> values;
    const int32_t direction = e.sync.getSyncDirection();
    // Each channel the sync may name is recorded as its number for a send or its negation for a
    // receive; other directions record nothing.
    for (int32_t id : ids) {
      if (direction == ZOLT::Constants::SYNC_SEND)
        values.insert(id);
      else if (direction == ZOLT::Constants::SYNC_RECV)
        values.insert(-id);
    }
    base::Handle<model::Expression> sync = makeExpression(e.sync);
    edge->setSync(sync.get(), values, e.sync.toString(true));
  } else {
    // An edge without a sync gets the constant 0, an empty set and the label "tau".
    edge->setSync(getConstant(0).get(), {}, "tau");
  }
  return edge;
}

void Compiler::compileProgressMeasures(const std::list<ZOLT::progress_t> &measures) {
  for (const ZOLT::progress_t &p : measures) {
    base::Handle<model::Expression> guard;
    // Without a guard, the progress measure is added with an empty handle.
    if (!p.guard.empty())
      guard = makeExpression(p.guard);
    network->addProgressMeasure(guard, makeExpression(p.measure));
  }
}

bool Compiler::hasNonZeroClockReset() {
  // Queries compiled afterwards resolve names from the root, however this
  // test ends.
  struct RootScope {
    Compiler &compiler;
    // Runs on every exit, including the early return and exceptions.
    ~RootScope() { compiler.setScope(compiler.root.get()); }
  } restore{*this};
  for (ZOLT::instance_t &instance : parsedSystem->getProcesses()) {
    // Names of a process array's template resolve below its element.
    Symbol *s = elementProcess(root->find(instance.symbol));
    if (s == nullptr)
      continue;
    setScope(s);
    for (ZOLT::edge_t &e : instance.templ->edges)
      if (resetsClockAboveZero(*analyser, e.assignment))
        return true;
    setScope(s->parent);
  }
  // The system's update chains run on every transition too.
  setScope(root.get());
  // The update chains are analysed from the root scope.
  return resetsClockAboveZero(*analyser, parsedSystem->getBeforeUpdate()) ||
         resetsClockAboveZero(*analyser, parsedSystem->getAfterUpdate());
}

} // namespace compiler

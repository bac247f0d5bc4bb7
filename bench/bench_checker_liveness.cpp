// The liveness search and leads-to checking on generated models:
//   - "E[]" and "A<>" on Fischer's protocol (bench/models/fischer.py), N = 6
//     and 8: states per second (successors computed) and the size of the
//     passed list the search leaves;
//   - "-->" on a model with many premise states that all reach the same
//     states without the conclusion, so every search after the first finds
//     them finished;
//   - the restricted delay on a property with six disjuncts.
// Run by hand (Release build); not part of the tests.

#include "bench_support.h"
#include "base/exceptions.h"
#include "checker/deadlock_expr.h"
#include "checker/job.h"
#include "checker/liveness_checker.h"
#include "checker/model_checker.h"
#include "checker/property_builder.h"
#include "checker/restricted_delay_filter.h"
#include "dbm/dbm.h"
#include "engine/filter_configuration.h"
#include "engine/successor_filters.h"
#include "frontend/errorhandler.h"
#include "model/edge_array.h"
#include "model/tables.h"
#include "pipeline/keys.h"
#include "storage/passed_lists.h"
#include "storage/state_set.h"
#include "typechecker/entrypoints.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

namespace keys = pipeline::keys;
using base::Handle;

// Successors computed in this process (every transition a search takes).
long successors = 0;
class CountingSuccessorFilter : public engine::NewSuccessorFilter {
public:
  bool put(engine::TransitionItem *item) override {
    ++successors;
    return engine::NewSuccessorFilter::put(item);
  }
};
pipeline::Connectable *newCountingSuccessorFilter() { return new CountingSuccessorFilter(); }

// The passed list of the last search, for its size.
storage::PassedList *lastList = nullptr;
storage::PassedList *newRecordedPassedList() { return lastList = checker::newPassedList(); }

class BenchJob : public checker::AbstractJob {
public:
  BenchJob(Handle<model::System> system, const checker::PropertyRecord &record)
      : system(std::move(system)), type(record.type), expression(record.expression),
        property(record.property) {}
  void setTraces(Handle<engine::Trace>, Handle<engine::Trace>) override {}
  void setStatus(checker::JobStatus value) override { status = value; }
  checker::PropertyType getType() override { return type; }
  ZOLT::expression_t getExpression() override { return expression; }
  Handle<model::TCTLExpression> getProperty() override { return property; }
  pipeline::StatisticsCollector *getStatistics() override { return nullptr; }
  void progress() override {}
  void loadInitialState(model::GlobalState *state) override {
    model::GlobalState *initial = system->makeInitialState();
    state->copyFrom(*initial);
    initial->release();
  }
  void error(const char *message) override { throw ProtocolError("%s", message); }
  Handle<model::System> system;
  checker::PropertyType type;
  ZOLT::expression_t expression;
  Handle<model::TCTLExpression> property;
  checker::JobStatus status = checker::kNone;
};

struct Loaded {
  explicit Loaded(const std::string &text, bool xml) {
    ErrorHandler errors;
    if (xml)
      ZOLT::loadXmlModelFromMemory(text.c_str(), &errors, &parsed, true);
    else
      ZOLT::loadTextModelFromMemory(text.c_str(), &errors, &parsed, true);
    if (errors.hasErrors())
      throw std::runtime_error("model: " + errors.getErrors().front().message);
    checker::ServerOptions options;
    options.representation = checker::kExactZones;
    checker = Handle<checker::ModelChecker>(new checker::ModelChecker(&parsed, options));
    checker->getRegistry().set(engine::kNewSuccessorFilter, &newCountingSuccessorFilter);
  }
  Handle<BenchJob> job(const std::string &query) {
    Handle<checker::PropertyBuilder> builder = checker->newPropertyBuilder();
    builder->parse((query + "\n").c_str());
    if (builder->hasErrors() || builder->getProperties().size() != 1)
      throw std::runtime_error("query: " + query);
    return Handle<BenchJob>(new BenchJob(checker->getSystem(), builder->getProperties()[0]));
  }
  ZOLT::TimedAutomataSystem parsed;
  Handle<checker::ModelChecker> checker;
};

const char *statusText(checker::JobStatus s) {
  return s == checker::kSatisfied ? "T" : s == checker::kNotSatisfied ? "F" : "M";
}

// One whole check per iteration through the driver.
std::string runChecks(benchmark::State &state, const std::string &text, bool xml,
                      const std::string &query) {
  Loaded loaded(text, xml);
  long before = successors;
  long checks = 0;
  checker::JobStatus status = checker::kNone;
  for (auto _ : state) {
    Handle<BenchJob> job = loaded.job(query);
    loaded.checker->check(job.get());
    status = job->status;
    ++checks;
  }
  const double perCheck = double(successors - before) / double(checks ? checks : 1);
  state.counters["successors"] = perCheck;
  state.counters["successors_per_s"] =
      benchmark::Counter(double(successors - before), benchmark::Counter::kIsRate);
  std::string verdict = std::string("verdict ") + statusText(status);
  state.SetLabel(verdict);
  return verdict;
}

// The search once by hand after a check prepared the exploration, to read
// the size of the passed list it leaves.
long passedSize(const std::string &text, const std::string &query, bool negate) {
  Loaded loaded(text, true);
  Handle<BenchJob> job = loaded.job(query);
  loaded.checker->check(job.get());
  Handle<checker::PropertyBuilder> builder = loaded.checker->newPropertyBuilder();
  builder->parse((query + "\n").c_str());
  model::TCTLExpressionHandle property = builder->getProperties()[0].property;
  if (negate)
    property = property->negate();
  std::unique_ptr<checker::LivenessChecker> search(
      checker::newLivenessChecker(loaded.checker->getRegistry()));
  checker::TraceStopSink sink(search.get());
  search->connect(&sink);
  search->setProperty(keys::PASSEDLISTFACTORY, reinterpret_cast<void *>(&newRecordedPassedList));
  search->setProperty(keys::SYSTEM, loaded.checker->getSystem().get());
  search->setProperty(keys::TRACESTORE, nullptr);
  search->setProperty(keys::EXPRESSION_INFO,
                      const_cast<engine::NormalisationInfo *>(&loaded.checker->getStoredBounds()));
  search->setProperty(keys::EXPRESSION, property.get());
  int32_t size = 1 << 20;
  search->setProperty(keys::PASSEDSIZE, &size);
  search->activate();
  search->put(loaded.checker->getStartState());
  long stored = -1;
  if (auto *list = dynamic_cast<storage::SimplePassedList *>(lastList))
    stored = list->getSet()->size();
  search->reset();
  return stored;
}

// "E[]": P1 keeps its clock below 50 for ever (it must go round).
// "A<>": every path lets P1's clock pass 30 (P1 can go round in time).
const char *const kFischerQueries[] = {"E[] P1.x < 50 && not P1.cs", "A<> P1.x > 30",
                                       "E[] P1.x < 50"};

void BM_FischerLiveness(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  const std::string query = kFischerQueries[state.range(1)];
  const std::string text = bench::fischerText(n);
  const std::string verdict = runChecks(state, text, true, query);
  state.counters["passed"] = double(passedSize(text, query, query.rfind("A<>", 0) == 0));
  state.SetLabel(query + ", " + verdict);
}

// Many premise states (A with k = 0 .. count) that all lead through the
// same chain L, M to the conclusion Goal: the first search finishes every
// later premise and the chain, so every later search drops its start at once.
std::string manyPremises(int count) {
  const std::string n = std::to_string(count);
  return "clock x; int[0," + n +
         "] k; process P() { state A { x <= 1 }, L { x <= 2 }, M { x <= 2 }, Goal; init A;"
         " trans A -> A { guard x == 1 && k < " +
         n + "; assign k = k + 1, x = 0; }, A -> L { guard x == 1 && k == " + n +
         "; assign x = 0; }, L -> M { guard x == 2; assign x = 0; },"
         " M -> Goal { guard x == 2; }; } system P;";
}

void BM_LeadsToManyPremises(benchmark::State &state) {
  const int count = static_cast<int>(state.range(0));
  runChecks(state, manyPremises(count), false, "P.A --> P.Goal");
  state.counters["premises"] = count + 1;
}

// Six disjuncts that chain into each other as time passes: the stage emits
// every chain, deepest first.
void BM_RestrictedDelaySixDisjuncts(benchmark::State &state) {
  ZOLT::TimedAutomataSystem parsed;
  ErrorHandler errors;
  ZOLT::loadTextModelFromMemory("clock x, y; process P() { state L; init L; } system P;", &errors,
                                &parsed, true);
  Handle<checker::ZarvikSystem> loaded(new checker::ZarvikSystem(&parsed));
  Handle<model::System> system = loaded->getSystem();
  Handle<checker::PropertyBuilder> builder = loaded->newPropertyBuilder();
  builder->parse("E[] x < 2 || (x >= 2 && x < 4) || (x >= 4 && x < 6) || (x >= 6 && x < 8)"
                 " || (x >= 8 && x < 10) || x >= 10\n");
  if (builder->hasErrors() || builder->getProperties().size() != 1)
    throw std::runtime_error("six disjuncts");
  model::TCTLExpressionHandle property = builder->getProperties()[0].property;
  checker::RestrictedDelayFilter stage;
  stage.setProperty(keys::SYSTEM, system.get());
  stage.setProperty(keys::EXPRESSION, property.get());
  struct Release : pipeline::Sink<engine::TransitionItem> {
    bool put(engine::TransitionItem *item) override {
      ++count;
      item->first->release();
      return true;
    }
    long count = 0;
  } sink;
  stage.connect(&sink);
  model::GlobalState *start = loaded->getInitialState();
  for (auto _ : state) {
    engine::TransitionItem item(start->clone(), model::emptyEdgeArray());
    stage.put(&item);
  }
  state.counters["emitted_per_put"] = double(sink.count) / double(state.iterations());
  loaded->releaseState(start);
}

} // namespace

BENCHMARK(BM_FischerLiveness)
    ->Args({6, 0})
    ->Args({6, 1})
    ->Args({6, 2})
    ->Args({8, 0})
    ->Args({8, 1})
    ->Args({8, 2})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LeadsToManyPremises)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestrictedDelaySixDisjuncts)->Unit(benchmark::kMicrosecond);

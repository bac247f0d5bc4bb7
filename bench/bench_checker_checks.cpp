// One whole check over the libraries, as the server's "modelCheck" runs it,
// reporting what the protocol never carries: the states stored and explored
// and the bytes the store holds per stored state. bench/checks.sh runs it
// beside the server for every row of its table.
//
// Usage: bench_checker_checks MODEL.xml QUERY [order=N] [representation=N]
//                             [reduction=N] [trace=N]
// QUERY is the query text itself ("E<> P1.cs"). Prints one line of
// key=value pairs:
//   verdict=T|F|M stored=.. explored=.. store_bytes=.. bytes_per_state=..
//   check_s=.. peak_kb=..
// "stored" is the size of the passed/waiting list's state set at the end of
// the run, "explored" the number of states handed to transition enumeration
// (taken from the waiting list), "store_bytes" the memory the list accounts
// for (keys, encoded zones, shared discrete parts, hash tables, order). A
// search that keeps no reachability stage (liveness, leads-to) prints "-"
// for the store figures.
//
// Not a Google Benchmark: a whole check is one measurement, and the runner
// needs the counts of exactly the run it times.

#include "base/exceptions.h"
#include "checker/model_checker.h"
#include "checker/property_builder.h"
#include "engine/filter_configuration.h"
#include "engine/reachability_filter.h"
#include "engine/transition_filters.h"
#include "frontend/errorhandler.h"
#include "frontend/system.h"
#include "pipeline/statistics.h"
#include "storage/simple_passed_waiting_list.h"
#include "storage/state_set.h"
#include "storage/sweep_line.h"
#include "typechecker/entrypoints.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

// States handed to transition enumeration in the current process.
long exploredStates = 0;

// The engine's transition stage with a counter in front: every state the
// exploration takes from its waiting list passes here exactly once.
class CountingTransitionFilter : public engine::TransitionFilter {
public:
  CountingTransitionFilter() {
    engine::TransitionFilter *made = nullptr;
    pipeline::Connectable *stage = engine::newNewTransitionFilter();
    made = dynamic_cast<engine::TransitionFilter *>(stage);
    if (!made) {
      delete stage;
      throw Bug("The transition stage is no transition filter");
    }
    inner.reset(made);
  }
  bool put(model::GlobalState *state) override {
    ++exploredStates;
    return inner->put(state);
  }
  void connect(pipeline::Sink<engine::TransitionItem> *out) override { inner->connect(out); }
  void activate() override { inner->activate(); }
  void reset() override { inner->reset(); }
  void setProperty(const char *key, void *value) override { inner->setProperty(key, value); }

private:
  std::unique_ptr<engine::TransitionFilter> inner;
};

pipeline::Connectable *newCountingTransitionFilter() { return new CountingTransitionFilter; }

// The server's job, with a statistics collector attached.
class BenchJob : public checker::AbstractJob {
public:
  BenchJob(base::Handle<model::System> system, const checker::PropertyRecord &record)
      : system(std::move(system)), type(record.type), expression(record.expression),
        property(record.property), collector(new pipeline::DefaultStatisticsCollector) {}
  void setTraces(base::Handle<engine::Trace>, base::Handle<engine::Trace>) override {}
  void setStatus(checker::JobStatus value) override { status = value; }
  checker::PropertyType getType() override { return type; }
  ZOLT::expression_t getExpression() override { return expression; }
  base::Handle<model::TCTLExpression> getProperty() override { return property; }
  pipeline::StatisticsCollector *getStatistics() override { return collector.get(); }
  void progress() override {}
  void loadInitialState(model::GlobalState *state) override {
    model::GlobalState *initial = system->makeInitialState();
    state->copyFrom(*initial);
    initial->release();
  }
  void error(const char *message) override { throw ProtocolError("%s", message); }

  checker::JobStatus getStatus() const { return status; }
  const pipeline::DefaultStatisticsCollector &getCollector() const { return *collector; }

private:
  base::Handle<model::System> system;
  checker::PropertyType type;
  ZOLT::expression_t expression;
  base::Handle<model::TCTLExpression> property;
  base::Handle<pipeline::DefaultStatisticsCollector> collector;
  checker::JobStatus status = checker::kNone;
};

bool readFile(const char *path, std::string &text) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  std::ostringstream all;
  all << in.rdbuf();
  text = all.str();
  return true;
}

// Sets the option named in "name=value"; false for an unknown name.
bool setOption(checker::ServerOptions &options, const char *argument) {
  const char *equals = std::strchr(argument, '=');
  if (!equals)
    return false;
  std::string name(argument, equals - argument);
  int32_t value = static_cast<int32_t>(std::atoi(equals + 1));
  if (name == "order")
    options.order = value == checker::kDepthFirst || value == checker::kRandomDepthFirst
                        ? static_cast<checker::SearchOrder>(value)
                        : checker::kBreadthFirst;
  else if (name == "representation")
    options.representation = static_cast<checker::Representation>(value);
  else if (name == "reduction")
    options.reduction = static_cast<engine::ReductionMode>(value);
  else if (name == "trace")
    options.trace = static_cast<checker::TraceOption>(value);
  else
    return false;
  return true;
}

// The store figures of the reachability stage's list: stored states and the
// bytes it accounts for; false when the list kind keeps no state set.
bool storeFigures(const checker::ModelChecker &checker, long &stored, size_t &bytes) {
  engine::ReachabilityFilter *stage = checker.getReachabilityStage();
  if (!stage || !stage->getList())
    return false;
  storage::PassedWaitingList *list = stage->getList();
  if (auto *simple = dynamic_cast<storage::SimplePassedWaitingList *>(list)) {
    auto *set = dynamic_cast<storage::AbstractStateSet *>(simple->getSet());
    if (!set)
      return false;
    stored = set->size();
    bytes = set->getMemoryBytes();
    return true;
  }
  if (auto *sweep = dynamic_cast<storage::SweepLinePassedWaitingList *>(list)) {
    stored = sweep->getStatistic(1);
    bytes = sweep->getMemoryBytes();
    return true;
  }
  return false;
}

int run(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: %s MODEL.xml QUERY [order=N] [representation=N] "
                 "[reduction=N] [trace=N]\n",
                 argv[0]);
    return 2;
  }
  checker::ServerOptions options;
  for (int i = 3; i < argc; ++i)
    if (!setOption(options, argv[i])) {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  std::string text;
  if (!readFile(argv[1], text)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }

  ZOLT::TimedAutomataSystem parsed;
  ErrorHandler errors;
  ZOLT::loadXmlModelFromMemory(text.c_str(), &errors, &parsed, true);
  if (errors.hasErrors()) {
    std::fprintf(stderr, "%s: %s\n", argv[1], errors.getErrors().front().message.c_str());
    return 1;
  }

  base::Handle<checker::ModelChecker> checker(new checker::ModelChecker(&parsed, options));
  checker->getRegistry().set(engine::kNewTransitionFilter, &newCountingTransitionFilter);

  std::string query = std::string(argv[2]) + "\n";
  base::Handle<checker::PropertyBuilder> builder = checker->newPropertyBuilder();
  builder->parse(query.c_str());
  if (builder->hasErrors()) {
    std::fprintf(stderr, "query: %s\n", builder->getErrors().getErrors().front().message.c_str());
    return 1;
  }
  if (builder->getProperties().size() != 1) {
    std::fprintf(stderr, "query: one query expected\n");
    return 1;
  }
  base::Handle<BenchJob> job(new BenchJob(checker->getSystem(), builder->getProperties().front()));

  auto start = std::chrono::steady_clock::now();
  checker->check(job.get());
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  const char *verdict = "?";
  switch (job->getStatus()) {
  case checker::kSatisfied:
    verdict = "T";
    break;
  case checker::kNotSatisfied:
    verdict = "F";
    break;
  case checker::kMaybe:
    verdict = "M";
    break;
  default:
    break;
  }
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);

  long stored = 0;
  size_t bytes = 0;
  std::printf("verdict=%s", verdict);
  if (storeFigures(*checker, stored, bytes))
    std::printf(" stored=%ld explored=%ld store_bytes=%zu bytes_per_state=%.1f", stored,
                exploredStates, bytes, stored > 0 ? double(bytes) / double(stored) : 0.0);
  else
    std::printf(" stored=- explored=%ld store_bytes=- bytes_per_state=-", exploredStates);
  std::printf(" check_s=%.3f peak_kb=%ld\n", seconds, usage.ru_maxrss);
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception &failure) {
    std::fprintf(stderr, "check failed: %s\n", failure.what());
    return 1;
  }
}

#ifndef ZARVIK_TESTS_CHECKER_DRIVER_FIXTURE_H
#define ZARVIK_TESTS_CHECKER_DRIVER_FIXTURE_H

// Checks of small models in the text format through the model checker: a
// job that records what the checker tells it, the queries parsed by the
// property builder, and the replay of the traces a check hands back.

#include "base/exceptions.h"
#include "base/handle.h"
#include "checker/job.h"
#include "checker/model_checker.h"
#include "checker/property_builder.h"
#include "checker/trace_replay.h"
#include "engine/trace.h"
#include "frontend/errorhandler.h"
#include "model/global_state.h"
#include "model/system.h"
#include "typechecker/entrypoints.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace checker {
namespace drivertest {

using base::Handle;

/// A model in the text format, read and type-checked; expects no errors.
class ParsedModel {
public:
  explicit ParsedModel(const std::string &text) {
    ZOLT::loadTextModelFromMemory(text.c_str(), &errors, &system, true);
    for (const ZOLT::diagnostic_t &d : errors.getErrors())
      ADD_FAILURE() << d.message << " at line " << d.position.first_line << " in\n" << text;
  }
  ZOLT::TimedAutomataSystem system;
  ZOLT::ErrorHandler errors;
};

/// A job over one property record. `error` throws ProtocolError with the
/// message, as the server's job does, after recording it.
class TestJob : public AbstractJob {
public:
  TestJob(Handle<model::System> system, const PropertyRecord &record)
      : system(system), type(record.type), expression(record.expression),
        property(record.property) {}

  void setTraces(Handle<engine::Trace> t, Handle<engine::Trace> loop) override {
    trace = t;
    loopTrace = loop;
    ++traceCalls;
  }
  void setStatus(JobStatus s) override {
    status = s;
    statuses.push_back(s);
  }
  PropertyType getType() override { return type; }
  ZOLT::expression_t getExpression() override { return expression; }
  model::TCTLExpressionHandle getProperty() override { return property; }
  pipeline::StatisticsCollector *getStatistics() override { return nullptr; }
  void progress() override { ++progressCount; }
  void loadInitialState(model::GlobalState *state) override {
    model::GlobalState *initial = system->makeInitialState();
    state->copyFrom(*initial);
    initial->release();
  }
  void error(const char *message) override {
    errors.push_back(message);
    throw ProtocolError("%s", message);
  }

  Handle<model::System> system;
  PropertyType type;
  ZOLT::expression_t expression;
  model::TCTLExpressionHandle property;
  Handle<engine::Trace> trace;
  Handle<engine::Trace> loopTrace;
  int traceCalls = 0;
  JobStatus status = kNone;
  std::vector<JobStatus> statuses;
  long progressCount = 0;
  std::vector<std::string> errors;
};

/// The records of a query text; expects no diagnostics.
inline std::vector<PropertyRecord> parseQueries(ModelChecker &checker, const std::string &text) {
  Handle<PropertyBuilder> builder = checker.newPropertyBuilder();
  builder->parse(text.c_str());
  for (const ZOLT::diagnostic_t &d : builder->getErrors().getErrors())
    ADD_FAILURE() << d.message << " in query " << text;
  return builder->getProperties();
}

/// A job for the one query of `text`.
inline Handle<TestJob> makeJob(ModelChecker &checker, const std::string &text) {
  std::vector<PropertyRecord> records = parseQueries(checker, text);
  if (records.size() != 1) {
    ADD_FAILURE() << "expected one query in " << text;
    return Handle<TestJob>();
  }
  return Handle<TestJob>(new TestJob(checker.getSystem(), records[0]));
}

/// One check of `query`; the job records the answer.
inline Handle<TestJob> checkQuery(ModelChecker &checker, const std::string &query) {
  Handle<TestJob> job = makeJob(checker, query);
  if (job)
    checker.check(job.get());
  return job;
}

/// The expression that picks the end state of a job's trace: the property
/// for "E<>" and "E[]", its negation for "A[]" and "A<>", none for leads-to.
inline model::TCTLExpressionHandle selectingExpression(TestJob &job) {
  switch (job.type) {
  case kReachable:
  case kPersistent:
    return job.property;
  case kAlways:
  case kInevitable:
    return job.property->negate();
  default:
    return model::TCTLExpressionHandle();
  }
}

/// The end node of the job's whole trace replayed from the initial state.
inline Handle<Path> replayJobTrace(ModelChecker &checker, TestJob &job) {
  if (!job.trace)
    return Handle<Path>();
  Handle<engine::Trace> whole = engine::concatTraces(job.trace.get(), job.loopTrace.get());
  model::GlobalState *initial = checker.getInitialState();
  model::TCTLExpressionHandle select = selectingExpression(job);
  Handle<Path> end = checker.replayTrace(initial, whole.get(), select.get());
  checker.releaseState(initial);
  return end;
}

/// The number of nodes from `end` back to the start.
inline int chainLength(Path *end) {
  int n = 0;
  for (Path *p = end; p; p = p->getParent())
    ++n;
  return n;
}

/// The options with the representation, order, reduction and trace codes
/// given (as the protocol sends them).
inline ServerOptions optionsOf(int32_t representation, int32_t order, int32_t reduction,
                               int32_t trace = 0) {
  ServerOptions o;
  o.representation = static_cast<Representation>(representation);
  o.order = static_cast<SearchOrder>(order);
  o.reduction = static_cast<engine::ReductionMode>(reduction);
  o.trace = static_cast<TraceOption>(trace);
  // A small bit-state table: the models are tiny and a large table costs
  // its clearing on every check.
  o.passedListSize = 1 << 16;
  return o;
}

inline const char *statusName(JobStatus s) {
  switch (s) {
  case kNone:
    return "none";
  case kRunning:
    return "running";
  case kSatisfied:
    return "T";
  case kNotSatisfied:
    return "F";
  case kMaybe:
    return "M";
  }
  return "?";
}

/// The verdict tables' sweep: each model of `models` is read once, and
/// under every representation (0-3), search order (0-2) and reduction mode
/// (0-2), without traces, one checker checks every case of that model.
/// `cases` is a range of records with the fields `model` (one of `models`,
/// the same pointer) and `query`; `grade(c, options, job)` judges each
/// finished job, and no job may have a trace. A failure names the query and
/// the option set.
template <class Cases, class Grade>
void checkOverEveryOptionSet(std::initializer_list<const char *> models, const Cases &cases,
                             Grade grade) {
  for (const char *model : models) {
    ParsedModel parsed(model);
    for (int32_t representation = 0; representation <= 3; ++representation)
      for (int32_t order = 0; order <= 2; ++order)
        for (int32_t reduction = 0; reduction <= 2; ++reduction) {
          const ServerOptions options = optionsOf(representation, order, reduction);
          Handle<ModelChecker> checker(new ModelChecker(&parsed.system, options));
          for (const auto &c : cases) {
            if (c.model != model)
              continue;
            SCOPED_TRACE(std::string(c.query) + " representation " +
                         std::to_string(representation) + " order " + std::to_string(order) +
                         " reduction " + std::to_string(reduction));
            Handle<TestJob> job = checkQuery(*checker, c.query);
            ASSERT_TRUE(job);
            grade(c, options, *job);
            EXPECT_FALSE(job->trace) << "no trace without the trace option";
          }
        }
  }
}

} // namespace drivertest
} // namespace checker

#endif

// The driver's reachability run ("E<>", and "A[]" on the negated property)
// and the reachability stage it keeps between checks, which the leads-to
// check drives too.
#include "base/exceptions.h"
#include "checker/model_checker.h"
#include "checker/query_cut_filter.h"
#include "checker/result_sinks.h"
#include "engine/reachability_filter.h"
#include "pipeline/keys.h"

#include <memory>

namespace checker {

namespace {

void *costValue(model::CostFunction cost) {
  // The engine's stages read the cost keys as the function's own address.
  return reinterpret_cast<void *>(cost);
}

} // namespace

void ModelChecker::setupReachability() {
  if (!reachability) {
    reachability = engine::newReachabilityFilter(registry);
    reachability->setProperty(pipeline::keys::REUSE, &options.reuse);
    reachability->setProperty(pipeline::keys::PWLISTFACTORY, reinterpret_cast<void *>(&newPWList));
    reachability->setProperty(pipeline::keys::SYSTEM, getSystem().get());
    reachability->setProperty(pipeline::keys::TRACESTORE, traceStore.get());
  }
  reachability->setProperty(pipeline::keys::EXPRESSION_INFO, &storedBounds);
  silent = !options.progress;
  reachability->setProperty(pipeline::keys::SILENT, &silent);
  reachability->setProperty(pipeline::keys::JOB, job);
  if (job) {
    if (pipeline::StatisticsCollector *statistics = job->getStatistics())
      reachability->setProperty(pipeline::keys::STATISTICS, statistics);
  }
}

ReachabilityResult ModelChecker::runReachability(base::Handle<model::TCTLExpression> expression) {
  setupReachability();
  // The cheapest goal is kept for the cost-ordered traces; otherwise the
  // first one found ends the run.
  std::unique_ptr<StopSink> sink;
  switch (options.trace) {
  case kNoTrace:
  case kSomeTrace:
    sink.reset(new StopSink(reachability, infimumCost));
    break;
  case kShortestTrace:
  case kFastestTrace:
    sink.reset(new MinCostSink(reachability, infimumCost));
    break;
  default:
    throw Bug("Cannot handle the requested trace type.");
  }
  // With a deadlock atom the exploration reports every state and the exact
  // test cuts them; otherwise the exploration's own test decides.
  std::unique_ptr<QueryCutFilter> cut;
  model::TCTLExpressionHandle query = expression;
  if (QueryCutFilter::needsCut(*expression)) {
    cut.reset(new QueryCutFilter(*expression));
    cut->connect(sink.get());
    reachability->connect(cut.get());
    query = newTrueProperty();
  } else {
    reachability->connect(sink.get());
  }
  reachability->setProperty(pipeline::keys::EXPRESSION, query.get());
  reachability->setProperty(pipeline::keys::PRUNING, costValue(pruningCost));
  reachability->setProperty(pipeline::keys::INFCOST, costValue(infimumCost));
  reachability->setProperty(pipeline::keys::SUPCOST, costValue(supremumCost));
  reachability->setProperty(pipeline::keys::PASSEDSIZE, &options.passedListSize);
  reachability->activate();
  reachability->put(reused ? nullptr : startState);
  reachability->reset();
  reachability->connect(nullptr); // the sink goes with this run
  if (model::GlobalState *goal = sink->getState())
    return {true, goal->traceIndex};
  return {false, -1};
}

} // namespace checker

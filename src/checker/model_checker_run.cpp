// The runs of the model checker and the verdict.
#include "base/exceptions.h"
#include "checker/model_checker.h"
#include "checker/query_cut_filter.h"
#include "checker/result_sinks.h"
#include "engine/reachability_filter.h"
#include "pipeline/keys.h"

#include <memory>

namespace checker {

namespace {

// The address of the cost function travels through the untyped property value, so a null function
// arrives as nullptr.
void *costValue(model::CostFunction cost) {
  // The engine's stages read the cost keys as the function's own address.
  return reinterpret_cast<void *>(cost);
}

} // namespace

// Takes its bounds from the caller rather than from the property, and builds the expression
// through makeExpression on every call. It negates always and inevitable queries and then follows
// the same set-up, search and grading path as the query-based run.
void ModelChecker::run(const engine::NormalisationInfo &bounds, AbstractJob *job) {
  if (options.representation < 0 || options.representation > 3)
    throw ProtocolError("Representation not supported");
  this->job = job;
  job->setStatus(kRunning);
  const PropertyType type = job->getType();
  model::TCTLExpressionHandle expression = makeExpression(job);
  if (type == kAlways || type == kInevitable)
    expression = negateQuery(*expression);

  const bool luAllowed = isLUAllowed(type, job->getExpression());
  engine::NormalisationInfo propertyBounds = bounds;
  model::GlobalState *start = newGlobalState();
  try {
    job->loadInitialState(start);
  } catch (...) {
    releaseState(start);
    throw;
  }

  bool found = false;
  int32_t first = -1;
  int32_t second = -1;
  bool over = false;
  bool under = false;
  try {
    prepare(start, propertyBounds, luAllowed);
    const bool unsafeExtrapolation = differenceConstraints && hasNonZeroClockReset();
    // Representation 2 grades as an under-approximation, and representation 3, like an unsafe
    // extrapolation, as an over-approximation.
    under = options.representation == 2 || options.representation >= 4;
    over = options.representation == 3 || unsafeExtrapolation;
    if (under && unsafeExtrapolation) {
      job->error(kUnderApproximationMessage);
      return;
    }
    switch (type) {
    case kAlways:
    case kReachable: {
      const ReachabilityResult r = runReachability(expression);
      found = r.found;
      first = r.index;
      break;
    }
    case kPersistent:
    case kInevitable: {
      const LivenessResult r = runLiveness(expression);
      found = r.found;
      first = r.first;
      second = r.second;
      // An inexact search grades like an approximated exploration.
      (found ? over : under) |= r.maybe;
      break;
    }
    case kLeadsTo: {
      const LeadsToResult r = runLeadsTo(expression);
      found = !r.holds;
      first = r.first;
      second = r.second;
      (found ? over : under) |= r.maybe;
      break;
    }
    default:
      throw Bug("Unsupported property type.");
    }
  } catch (...) {
    // A run cut short leaves a half-explored list that must never be
    // continued.
    dropReachabilityStage();
    throw;
  }

  int grade = found ? (over ? 1 : 0) : (under ? 1 : 2);
  if (type == kAlways || type == kInevitable || type == kLeadsTo)
    grade = 2 - grade;
  if (found && !over && options.trace != 0 && traceStore)
    job->setTraces(traceStore->createTraceFromRoot(first), traceStore->createTrace(first, second));
  static constexpr JobStatus kByGrade[] = {kSatisfied, kMaybe, kNotSatisfied};
  job->setStatus(kByGrade[grade]);
}

// The filter is built once, with reuse, list factory, system and trace store fixed at that point.
// Prepare drops the stage whenever it installs a new store, so the next call builds a filter that
// sees the new store. Bounds, silence, job and statistics are refreshed on every call.
void ModelChecker::setupReachability() {
  if (!reachability) {
    reachability = engine::newReachabilityFilter(registry);
    reachability->setProperty(pipeline::keys::REUSE, &options.reuse);
    reachability->setProperty(pipeline::keys::PWLISTFACTORY, reinterpret_cast<void *>(&newPWList));
    reachability->setProperty(pipeline::keys::SYSTEM, getSystem().get());
    reachability->setProperty(pipeline::keys::TRACESTORE, traceStore.get());
  }
  // The stage gets a pointer to storedBounds, so it reads whatever prepare last committed.
  reachability->setProperty(pipeline::keys::EXPRESSION_INFO, &storedBounds);
  // `silent` is a member, so the pointer handed to the stage stays valid after this method
  // returns.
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
  if (options.trace < 0 || options.trace > 3)
    throw Bug("Cannot handle the requested trace type.");
  // Trace kinds 0 and 1 stop at the first goal state, while 2 and 3 use the minimum-cost sink;
  // both share the infimum cost.
  std::unique_ptr<StopSink> sink(options.trace < 2 ? new StopSink(reachability, infimumCost)
                                                   : new MinCostSink(reachability, infimumCost));
  // With a deadlock atom the exploration reports every state and the exact
  // test cuts them; otherwise the exploration's own test decides.
  std::unique_ptr<QueryCutFilter> cut;
  model::TCTLExpressionHandle query = expression;
  if (QueryCutFilter::needsCut(*expression)) {
    cut.reset(new QueryCutFilter(*expression));
    cut->connect(sink.get());
    reachability->connect(cut.get());
    // With a cut in place the exploration searches for `true`, so every state reaches the cut
    // filter's exact test.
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
  // A reused run passes nullptr so the stage continues from its kept lists instead of starting
  // again.
  reachability->put(reused ? nullptr : startState);
  reachability->reset();
  reachability->connect(nullptr); // the sink goes with this run
  // The sink's held state, if there is one, is the goal, and its trace index becomes the result
  // index.
  if (model::GlobalState *goal = sink->getState())
    return {true, goal->traceIndex};
  return {false, -1};
}

} // namespace checker

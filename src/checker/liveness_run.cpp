// The driver's runs of the liveness search ("E[]", and "A<>" on the negated
// property) and of the leads-to check.
#include "base/handle.h"
#include "checker/leadsto_checker.h"
#include "checker/liveness_checker.h"
#include "checker/model_checker.h"
#include "checker/restricted_delay_filter.h"
#include "engine/reachability_filter.h"
#include "engine/trace_store.h"
#include "pipeline/keys.h"

#include <memory>

namespace checker {

namespace {

/// Sends the keys both searches take, in their order; the property under
/// "old-kolmerat:EXPRESSION" comes before the passed-list size.
void configure(pipeline::Connectable &stage, ModelChecker &checker, model::TCTLExpression *property,
               int32_t *passedSize) {
  namespace keys = pipeline::keys;
  stage.setProperty(keys::PASSEDLISTFACTORY, reinterpret_cast<void *>(&newPassedList));
  base::Handle<model::System> system = checker.getSystem();
  stage.setProperty(keys::SYSTEM, system.get());
  engine::TraceStore *store = checker.getTraceStore();
  stage.setProperty(keys::TRACESTORE, store);
  stage.setProperty(keys::EXPRESSION_INFO,
                    const_cast<engine::NormalisationInfo *>(&checker.getStoredBounds()));
  stage.setProperty(keys::EXPRESSION, property);
  stage.setProperty(keys::PASSEDSIZE, passedSize);
}

/// Resets the stage however the run ends.
struct ResetOnExit {
  pipeline::Connectable &stage;
  ~ResetOnExit() { stage.reset(); }
};

} // namespace

LivenessResult ModelChecker::runLiveness(base::Handle<model::TCTLExpression> property) {
  std::unique_ptr<LivenessChecker> checker(newLivenessChecker(getRegistry()));
  TraceStopSink sink(checker.get());
  checker->connect(&sink);
  // The size goes as a pointer into this checker's options: the
  // reachability stage that leads-to configures outlives the run.
  configure(*checker, *this, property.get(), &options.passedListSize);
  checker->activate();
  {
    ResetOnExit reset{*checker};
    checker->put(getStartState());
  }
  LivenessResult result{sink.isFound(), sink.getFirst(), sink.getSecond()};
  const LivenessApproximation approx = approximation(*property);
  // Convex hulls may hide states the search needed, so not finding a path
  // proves nothing there; the deadlock atom evaluated whole on chained
  // disjuncts widens or narrows the search.
  if (result.found ? approx.foundUncertain
                   : (approx.notFoundUncertain || getOptions().representation == kConvexHulls))
    result.maybe = true;
  return result;
}

LeadsToResult ModelChecker::runLeadsTo(base::Handle<model::TCTLExpression> property) {
  setupReachability();
  std::unique_ptr<LeadsToChecker> checker(newLeadsToChecker(getReachabilityStage(), getRegistry()));
  TraceStopSink sink(checker.get());
  checker->connect(&sink);
  // The size goes as a pointer into this checker's options: the
  // reachability stage that leads-to configures outlives the run.
  configure(*checker, *this, property.get(), &options.passedListSize);
  // The search goes with the checker; the stage stays with this model
  // checker and must not keep it as its output, whatever ends the run.
  struct Disconnect {
    engine::ReachabilityFilter *stage;
    ~Disconnect() { stage->connect(nullptr); }
  } disconnect{getReachabilityStage()};
  checker->activate();
  {
    ResetOnExit reset{*checker};
    checker->put(isReused() ? nullptr : getStartState());
  }
  LeadsToResult result{!sink.isFound(), sink.getFirst(), sink.getSecond()};
  auto *leadsTo = static_cast<model::OrExpr *>(property.get());
  model::TCTLExpressionHandle notQ = leadsTo->getRight()->negate();
  const LivenessApproximation approx = approximation(*notQ);
  if (!result.holds ? approx.foundUncertain
                    : (approx.notFoundUncertain || getOptions().representation == kConvexHulls))
    result.maybe = true;
  return result;
}

} // namespace checker

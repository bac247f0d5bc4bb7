// The liveness search: decides "E[] phi", whether some path keeps the state
// property phi in every state and either cycles for ever, ends in a state
// that can never take a transition, or ends in a state where time can pass
// without bound. The driver runs it for "E[]" and, on the negated property,
// for "A<>"; the leads-to check runs it from every premise state.
//
// One compound stage over transition items:
//
//   successor -> [trace] -> delay inside phi -> [extrapolation] -> While
//   While -> DFSStack | DeadlockDetector | UnboundednessDetector |
//            SuccessorToGlobalState -> enumeration -> WaitingStack
//
// The path stack, the deadlock detector and the unboundedness detector
// report pairs of trace indices to the checker's output; the first report
// ends the search (the output sends "old-kolmerat:STOP" back).
#ifndef ZARVIK_CHECKER_LIVENESS_CHECKER_H
#define ZARVIK_CHECKER_LIVENESS_CHECKER_H

#include "checker/convex_delay_filter.h"
#include "checker/detectors.h"
#include "checker/liveness_stacks.h"
#include "checker/restricted_delay_filter.h"
#include "checker/result_sinks.h"
#include "engine/filter_configuration.h"
#include "engine/successor_filters.h"
#include "engine/transition_filters.h"
#include "engine/transition_item.h"
#include "model/global_state.h"
#include "pipeline/collection.h"
#include "pipeline/stages.h"
#include "storage/passed_waiting_list.h"

namespace checker {

/// The passed-list factory sent under "old-kolmerat:PASSEDLISTFACTORY".
using PassedListFactory = storage::PassedList *(*)();

class LivenessChecker : public pipeline::CompoundFilter<model::GlobalState, ResultItem> {
public:
  /// Creates the stages (the successor, trace and extrapolation stages from
  /// `registry`; a name the registry does not give is left out).
  explicit LivenessChecker(const engine::FilterConfiguration &registry);
  /// Clears the stacks, then the collection deletes every stage.
  ~LivenessChecker() override;
  LivenessChecker(const LivenessChecker &) = delete;
  LivenessChecker &operator=(const LivenessChecker &) = delete;

  /// Forwards the pair to every stage (newest first), then:
  /// STOP sets the stop flag; EXPRESSION chooses the convex delay when the
  /// property is convex, else the restricted delay; PASSEDLISTFACTORY (a
  /// PassedListFactory) makes the passed list, adds it to the collection and
  /// sends it to every stage under "old-kolmerat:PASSEDLIST"; TRACESTORE
  /// records whether a store was given.
  void setProperty(const char *key, void *value) override;

  /// Wires the chain (again on every call), then activates every stage.
  /// Expects: output connected; PASSEDLISTFACTORY and EXPRESSION received.
  void activate() override;

  /// Clears the path stack, the waiting stack and the passed list. The
  /// stages are not reset.
  void reset() override;

  /// One search from a clone of `start` (which stays the caller's). Returns
  /// with empty stacks; states finished without a result stay in the passed
  /// list, so a later search drops them. Always true.
  bool put(model::GlobalState *start) override;

  DFSStack &getPathStack() { return *pathStack; }
  WaitingStack &getWaitingStack() { return *waitingStack; }
  storage::PassedList *getPassedList() const { return passedList; }
  /// The delay stage chosen for the property (convex or restricted), or
  /// null before a property arrived.
  pipeline::Filter<engine::TransitionItem, engine::TransitionItem> *getDelayStage() const {
    return delay;
  }
  ConvexDelayFilter *getConvexDelay() const { return convexDelay; }
  RestrictedDelayFilter *getRestrictedDelay() const { return restrictedDelay; }
  bool isStopped() const { return stop; }

private:
  bool stop = false;
  bool traced = false;
  WaitingStack *waitingStack;
  DFSStack *pathStack;
  storage::PassedList *passedList = nullptr;
  engine::EnumeratingTransitionFilter *transitions;
  engine::SuccessorToGlobalStateFilter *toState;
  engine::PairFilter *successors = nullptr;
  engine::PairFilter *traceStage = nullptr;
  engine::SUCCESSORWrapperFilter *extrapolation = nullptr;
  DeadlockDetector *deadlocks;
  UnboundednessDetector *unbounded;
  pipeline::While<engine::TransitionItem> *observers;
  pipeline::Filter<engine::TransitionItem, engine::TransitionItem> *delay = nullptr;
  RestrictedDelayFilter *restrictedDelay;
  ConvexDelayFilter *convexDelay;
};

/// A new liveness search over `registry` (looked up now).
LivenessChecker *newLivenessChecker(const engine::FilterConfiguration &registry);

} // namespace checker

#endif

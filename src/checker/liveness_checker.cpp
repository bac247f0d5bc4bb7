/*
 * Builds and drives the liveness search. The constructor creates or looks up every stage and gives
 * each to the collection, and activate links them. put runs a depth-first loop: it takes items
 * from the waiting stack, unwinds the path stack to each item's state and feeds a clone of it to
 * the successor stage. Results reach the output from the detectors and the path stack, and a STOP
 * pair sets the flag the loop checks. PASSEDLISTFACTORY and EXPRESSION must arrive before
 * activate.
 */
#include "checker/liveness_checker.h"

#include "model/edge_array.h"
#include "pipeline/keys.h"

#include <cassert>

namespace checker {

LivenessChecker::LivenessChecker(const engine::FilterConfiguration &registry) {
  waitingStack = new WaitingStack();
  collection.add(waitingStack);
  transitions = new engine::EnumeratingTransitionFilter();
  collection.add(transitions);
  restrictedDelay = new RestrictedDelayFilter();
  collection.add(restrictedDelay);
  convexDelay = new ConvexDelayFilter();
  collection.add(convexDelay);
  pathStack = new DFSStack();
  collection.add(pathStack);
  deadlocks = new DeadlockDetector();
  collection.add(deadlocks);
  unbounded = new UnboundednessDetector();
  collection.add(unbounded);
  // A lookup the registry cannot satisfy leaves the stage null; activate skips null entries when
  // it builds the chain.
  engine::findPairFilter(registry, engine::kNewSuccessorFilter, successors);
  collection.add(successors);
  engine::findPairFilter(registry, engine::kTraceStoreFilter, traceStage);
  collection.add(traceStage);
  observers = new pipeline::While<engine::TransitionItem>();
  collection.add(observers);
  toState = new engine::SuccessorToGlobalStateFilter();
  collection.add(toState);
  engine::StateFilter *normalisation = nullptr;
  engine::findFilter(registry, engine::kNormalisationFilter, normalisation);
  // Without a normalisation stage there is no extrapolation wrapper, and the chain ends at the
  // delay stage.
  if (normalisation) {
    extrapolation = engine::newSUCCESSORWrapperFilter(normalisation);
    collection.add(extrapolation);
  }
}

LivenessChecker::~LivenessChecker() {
  // Nodes own their states: give them back while the system is still held.
  pathStack->clear();
  waitingStack->clear();
}

void LivenessChecker::setProperty(const char *key, void *value) {
  collection.setProperty(key, value);
  if (key == pipeline::keys::STOP) {
    stop = true;
  } else if (key == pipeline::keys::EXPRESSION) {
    auto *property = static_cast<model::TCTLExpression *>(value);
    if (!property)
      delay = nullptr;
    else if (property->isConvex())
      delay = convexDelay;
    else
      delay = restrictedDelay;
  } else if (key == pipeline::keys::PASSEDLISTFACTORY) {
    auto factory = reinterpret_cast<PassedListFactory>(value);
    passedList = factory();
    collection.add(passedList);
    // The recursive call forwards the new list to every stage, the list itself included, since it
    // was just added.
    setProperty(pipeline::keys::PASSEDLIST, passedList);
  } else if (key == pipeline::keys::TRACESTORE) {
    // Only a non-null store brings the trace stage into the chain; activate reads this flag.
    traced = value != nullptr;
  }
}

void LivenessChecker::activate() {
  assert(output && passedList && delay);
  // The chain of successors: each stage present feeds the next one present.
  pipeline::Filter<engine::TransitionItem, engine::TransitionItem> *chain[] = {
      successors, traced ? traceStage : nullptr, delay, extrapolation};
  // Example: with no trace store and no normalisation, the chain is successors, then delay, then
  // observers.
  pipeline::Filter<engine::TransitionItem, engine::TransitionItem> *previous = nullptr;
  for (auto *stage : chain) {
    if (!stage)
      continue;
    if (previous)
      previous->connect(stage);
    previous = stage;
  }
  if (previous)
    previous->connect(observers);

  // Clearing the While's targets first keeps a second activate from connecting the observers
  // twice.
  observers->clear();
  observers->connect(pathStack);
  observers->connect(deadlocks);
  observers->connect(unbounded);
  observers->connect(toState);
  toState->connect(transitions);
  transitions->connect(waitingStack);

  unbounded->connect(output);
  deadlocks->connect(output);
  pathStack->connect(output);
  collection.activate();
}

void LivenessChecker::reset() {
  pathStack->clear();
  waitingStack->clear();
  if (passedList)
    passedList->clear();
}

bool LivenessChecker::put(model::GlobalState *start) {
  assert(delay && successors);
  stop = false;
  // Whatever ends the search, it leaves with empty stacks.
  struct Clear {
    LivenessChecker &checker;
    ~Clear() {
      checker.pathStack->clear();
      checker.waitingStack->clear();
    }
  } clearOnExit{*this};

  // The start state skips the successor and trace stages: it keeps its own
  // trace index.
  engine::TransitionItem first(start->clone(), model::emptyEdgeArray());
  pathStack->beginExpansion();
  delay->put(&first);
  for (;;) {
    if (stop)
      return true;
    engine::TransitionItem next;
    // An exhausted waiting stack means no report ended the search; the path stack is emptied and
    // true is still returned.
    if (!waitingStack->get(next)) {
      while (!pathStack->empty())
        pathStack->pop();
      return true;
    }
    // A state kept aside closed a cycle that was reported; its transitions
    // lead nowhere the search still needs.
    if (pathStack->isAside(next.first))
      continue;
    // Depth-first backtracking: nodes above the item's source state are finished, so they are
    // popped until that state is on top.
    while (pathStack->top() != next.first)
      pathStack->pop();
    pathStack->beginExpansion();
    engine::TransitionItem step(next.first->clone(), next.second);
    successors->put(&step);
  }
}

LivenessChecker *newLivenessChecker(const engine::FilterConfiguration &registry) {
  return new LivenessChecker(registry);
}

} // namespace checker

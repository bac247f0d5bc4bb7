/*
 * Builds the exploration's stages, wires them into one chain on activation and drives the
 * exploration loop. Each state taken from the passed/waiting list goes through the head; its
 * successors flow through the chain to the fork, which stores them and queries the accepted ones.
 * Reuse first sends every stored state through the expansion stage to the query alone, then runs
 * the waiting loop.
 */
#include "engine/reachability_filter.h"

#include "base/exceptions.h"
#include "model/edge_array.h"
#include "pipeline/keys.h"

#include <cassert>
#include <memory>
#include <vector>

namespace engine {

ReachabilityFilter::ReachabilityFilter(const FilterConfiguration &config) {
  collection.add(findFilter(config, kNormalisationFilter, extrapolationStage));
  collection.add(expansion = new ExpansionFilter2());
  collection.add(findPairFilter(config, kDelayFilter, delayStage));
  collection.add(query = new QueryFilter());
  collection.add(findPairFilter(config, kNewSuccessorFilter, successorStage));
  collection.add(findTransitionFilter(config, kNewTransitionFilter, transitionStage));
  collection.add(findPairFilter(config, kProgressFilter, progressStage));
  collection.add(findPairFilter(config, kTraceStoreFilter, traceStoreStage));
  collection.add(fork = new ReachabilityFork());
  collection.add(toStateStage = new SuccessorToGlobalStateFilter());
  collection.add(findSortingFilter(config, kSortingFilter, sortingStage));
  collection.add(observableHead = new pipeline::ObservableFilter<model::GlobalState>(sortingStage));
}

ReachabilityFilter::~ReachabilityFilter() = default;

void ReachabilityFilter::setProperty(const char *key, void *value) {
  if (key == pipeline::keys::STOP) {
    stopRequested = true;
  } else if (key == pipeline::keys::SILENT) {
    if (value)
      silent = *static_cast<const bool *>(value);
  } else if (key == pipeline::keys::SYSTEM) {
    system = static_cast<model::System *>(value);
  } else if (key == pipeline::keys::PWLISTFACTORY) {
    // Only the first factory makes a list and later ones are ignored. The new list, added last,
    // receives the PWLIST broadcast through the recursive call before the factory key itself is
    // broadcast.
    if (!passedWaitingList && value) {
      passedWaitingList = listFactoryOf(value)();
      collection.add(passedWaitingList);
      setProperty(pipeline::keys::PWLIST, passedWaitingList);
    }
  } else if (key == pipeline::keys::TRACESTORE) {
    traceStoreEnabled = value != nullptr;
  }
  collection.setProperty(key, value);
}

void ReachabilityFilter::activate() {
  assert(output);
  if (!transitionStage || !delayStage)
    throw Bug("Reachability exploration needs the transition and delay stages");
  observableHead->connect(transitionStage);
  head = sortingStage ? static_cast<pipeline::Sink<model::GlobalState> *>(observableHead)
                      : transitionStage;

  // Pair stages in chain order, with null entries left out. For example, with SILENT true, no
  // trace store and no sorting stage, the chain runs transitions -> successor -> delay.
  PairFilter *pairs[] = {silent ? nullptr : progressStage, successorStage, sortingStage,
                         traceStoreEnabled ? traceStoreStage : nullptr, delayStage};
  PairFilter *last = nullptr;
  for (PairFilter *stage : pairs) {
    if (!stage)
      continue;
    if (last)
      last->connect(stage);
    else
      transitionStage->connect(stage);
    last = stage;
  }
  last->connect(toStateStage);
  if (extrapolationStage) {
    toStateStage->connect(extrapolationStage);
    extrapolationStage->connect(fork);
  } else {
    toStateStage->connect(fork);
  }
  fork->connect(passedWaitingList);
  fork->setThen(query);
  query->connect(output);
  // The expansion stage feeds the query directly, so reused states are tested without being stored
  // again.
  expansion->connect(query);
  collection.activate();
}

bool ReachabilityFilter::put(model::GlobalState *state) {
  // Cleared first so that a STOP sent during an earlier run does not end this one at once.
  stopRequested = false;
  if (!passedWaitingList)
    throw Bug("Reachability exploration without a passed/waiting list");
  if (!system)
    throw Bug("Reachability exploration without a system");
  assert(head);
  storage::GlobalStateReference *ref = nullptr;
  if (state) {
    // A fresh exploration starts from an empty list. The clone enters through the delay stage with
    // no edges, so it is delayed, checked against invariants and stored like any successor.
    passedWaitingList->clear();
    TransitionItem start(state->clone(), model::emptyEdgeArray());
    start.first->storeFlag = 1;
    delayStage->put(&start);
  } else {
    std::unique_ptr<pipeline::Source<storage::GlobalStateReference *>> stored(
        passedWaitingList->enumeratePassed());
    if (!stored)
      throw Bug("Cannot reuse a passed/waiting list that keeps no states");
    // Each stored state is loaded into a new state, kept in the list (Forget::kNo) and tested
    // against the new query only.
    while (!stopRequested && stored->get(ref)) {
      model::OwnedState copy(system->allocateState());
      ref->load(copy.state);
      ref->release(storage::Forget::kNo);
      expansion->put(copy.take());
    }
  }
  // Each loan ends before its state is expanded: a successor may then
  // displace the state it came from without losing its own place.
  while (!stopRequested && passedWaitingList->get(ref)) {
    model::OwnedState next(system->allocateState());
    ref->load(next.state);
    // Example: a successor given store flag 0 by the reduction mode is forgotten here, after its
    // load, so it is expanded once but not kept as passed.
    ref->release(next.state->storeFlag == 0 ? storage::Forget::kYes : storage::Forget::kNo);
    head->put(next.take());
  }
  return true;
}

ReachabilityFilter *newReachabilityFilter(const FilterConfiguration &config) {
  return new ReachabilityFilter(config);
}

} // namespace engine

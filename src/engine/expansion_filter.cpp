/*
 * Rebuilds, under state-space reduction, the forgotten states between stored ones. The constructor
 * makes five stages and activate chains them. The transitions of a state pass through
 * expandFilter, which keeps those whose successors the reduction forgets, then go to successor,
 * optional trace recording, delay and conversion. They end in fanOut, which stores each state in
 * the filter's own passed/waiting list and then passes it to the query. put feeds a clone of the
 * stored state into the chain and drains the list, feeding each state taken back into the chain,
 * before passing the stored state itself on.
 */
#include "engine/expansion_filter.h"

#include "base/exceptions.h"
#include "engine/reduction_mode.h"
#include "model/edge.h"
#include "model/process.h"
#include "pipeline/keys.h"

#include <cassert>

namespace engine {

ExpansionFilter2::ExpansionFilter2() {
  // Each stage joins the collection as it is made: a failure on the way
  // leaves none behind.
  collection.add(transitionStage = new NewTransitionFilter());
  collection.add(successorStage = new NewSuccessorFilter());
  collection.add(delayStage = new DelayFilter());
  collection.add(traceStoreStage = new TraceStoreFilter());
  collection.add(toStateStage = new SuccessorToGlobalStateFilter());
}

ExpansionFilter2::~ExpansionFilter2() = default;

void ExpansionFilter2::setProperty(const char *key, void *value) {
  collection.setProperty(key, value);
  if (key == pipeline::keys::SYSTEM) {
    system = static_cast<model::System *>(value);
  } else if (key == pipeline::keys::TRACESTORE) {
    traceStoreEnabled = value != nullptr;
  } else if (key == pipeline::keys::PWLISTFACTORY && !passedWaitingList && value) {
    passedWaitingList = listFactoryOf(value)();
    collection.add(passedWaitingList);
  }
}

void ExpansionFilter2::activate() {
  assert(output);
  collection.activate();
  // A new adapter is made on each activation, and reset frees the previous one.
  adapter.reset(new pipeline::FunctionToSinkAdapter<Expand, TransitionItem>(Expand{this}));
  transitionStage->connect(adapter.get());
  if (traceStoreEnabled) {
    successorStage->connect(traceStoreStage);
    traceStoreStage->connect(delayStage);
  } else {
    successorStage->connect(delayStage);
  }
  delayStage->connect(toStateStage);
  toStateStage->connect(&fanOut);
  fanOut.list = passedWaitingList;
  fanOut.query = output;
}

bool ExpansionFilter2::ListThenQuery::put(model::GlobalState *state) {
  try {
    list->put(state); // the list copies what it keeps
  } catch (...) {
    // The query is never reached on this path, so this filter must give the state back before
    // rethrowing.
    state->release(); // the query never took it
    throw;
  }
  return query->put(state);
}

bool ExpansionFilter2::put(model::GlobalState *state) {
  if (reductionMode() <= kNoReduction)
    return output->put(state);
  // If anything throws before take, owned gives the state back.
  model::OwnedState owned(state); // this stage's until the query takes it
  if (!passedWaitingList || !system)
    throw Bug("Reuse under state-space reduction without a passed/waiting list");
  assert(fanOut.list == passedWaitingList);
  // A clone enters the chain, so the original stays intact for the output at the end.
  transitionStage->put(state->clone());
  storage::GlobalStateReference *ref = nullptr;
  while (passedWaitingList->get(ref)) {
    model::OwnedState next(system->allocateState());
    ref->load(next.state);
    ref->release(storage::Forget::kYes);
    transitionStage->put(next.take());
  }
  return output->put(owned.take());
}

bool ExpansionFilter2::expandFilter(TransitionItem *item) {
  model::GlobalState *state = item->first;
  for (model::Edge *edge : item->second)
    state->setLocation(edge->process->number, edge->target);
  if (reductionMode() < kAggressiveReduction && system->countCommitted(*state) == 0) {
    // A dropped transition's state is given back here, since no later stage receives it.
    state->release();
    return false;
  }
  if (!system->entersNoLoopEntry(item->second, *state)) {
    state->release();
    return false;
  }
  return successorStage->put(item);
}

} // namespace engine

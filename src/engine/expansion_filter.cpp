#include "engine/expansion_filter.h"

#include "base/exceptions.h"
#include "engine/reduction_mode.h"
#include "model/edge.h"
#include "model/process.h"
#include "pipeline/keys.h"

#include <cassert>

namespace engine {

ExpansionFilter2::ExpansionFilter2()
    : transitionStage(new NewTransitionFilter()), successorStage(new NewSuccessorFilter()),
      delayStage(new DelayFilter()), traceStoreStage(new TraceStoreFilter()),
      toStateStage(new SuccessorToGlobalStateFilter()) {
  collection.add(transitionStage);
  collection.add(successorStage);
  collection.add(delayStage);
  collection.add(traceStoreStage);
  collection.add(toStateStage);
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
  list->put(state);
  return query->put(state);
}

bool ExpansionFilter2::put(model::GlobalState *state) {
  if (reductionMode() <= 0)
    return output->put(state);
  if (!passedWaitingList || !system)
    throw Bug("Reuse under state-space reduction without a passed/waiting list");
  assert(fanOut.list == passedWaitingList);
  transitionStage->put(state->clone());
  storage::GlobalStateReference *ref = nullptr;
  while (passedWaitingList->get(ref)) {
    model::GlobalState *next = system->allocateState();
    ref->load(next);
    ref->release(storage::Forget::kYes);
    transitionStage->put(next);
  }
  return output->put(state);
}

bool ExpansionFilter2::expandFilter(TransitionItem *item) {
  model::GlobalState *state = item->first;
  for (model::Edge *edge : item->second)
    state->setLocation(edge->process->number, edge->target);
  if (reductionMode() < 2 && system->countCommitted(*state) == 0) {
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

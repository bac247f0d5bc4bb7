/*
 * Stages that each take a transition item, change or test its successor state, and either pass the
 * item on or release the state and answer false. The successor stage applies guards and updates,
 * and the delay stage lets time pass and checks invariants. The conversion stage sets the store
 * flag and passes only the state on. The wrapper runs a stage of states by writing each state it
 * emits back into the item being processed.
 */
#include "engine/successor_filters.h"

#include "base/exceptions.h"
#include "engine/reduction_mode.h"
#include "model/edge.h"
#include "model/network.h"
#include "model/process.h"
#include "pipeline/keys.h"

#include <cassert>
#include <memory>

namespace engine {

namespace {

// The value carries the cost function itself, not a pointer to one.
model::CostFunction costFunction(void *value) {
  return reinterpret_cast<model::CostFunction>(value);
}

} // namespace

// ---------------------------------------------------------------------------
// NewSuccessorFilter

void NewSuccessorFilter::setProperty(const char *key, void *value) {
  if (key == pipeline::keys::SYSTEM) {
    system = static_cast<model::System *>(value);
    // A null system also clears both expressions, so no update of an earlier system runs.
    beforeUpdateExpression = system ? system->getBeforeUpdate() : nullptr;
    afterUpdateExpression = system ? system->getAfterUpdate() : nullptr;
  } else if (key == pipeline::keys::MINCOST) {
    if (value)
      minCost = *static_cast<const int *>(value);
  } else if (key == pipeline::keys::PRUNING) {
    pruning = costFunction(value);
  } else if (key == pipeline::keys::INFCOST) {
    infCost = costFunction(value);
  } else if (key == pipeline::keys::SUPCOST) {
    supCost = costFunction(value);
  }
}

bool NewSuccessorFilter::put(TransitionItem *item) {
  assert(output && !item->second.isNull());
  // The state is this stage's until it is passed on: a dropped state, or
  // one that an exception leaves here, is released.
  model::OwnedState owned(item->first);
  model::GlobalState *state = owned.state;
  const model::ConstEdgeArray edges = item->second;

  // Guards are tested on the source locations, before any process moves; the first that fails
  // drops the successor.
  for (model::Edge *edge : edges)
    if (!edge->applyGuard(*state))
      return false;
  for (model::Edge *edge : edges)
    state->setLocation(edge->process->number, edge->target);
  try {
    if (beforeUpdateExpression)
      beforeUpdateExpression->evaluate(*state);
    for (model::Edge *edge : edges)
      edge->applyUpdate(*state);
    if (afterUpdateExpression)
      afterUpdateExpression->evaluate(*state);
  } catch (const CannotEvaluateExpression &error) {
    model::reportEvaluationFailure("State discarded: ", error);
    return false;
  }
  // Example: with minCost 10, a successor whose pruning cost is 10 is dropped and one of 9 passes;
  // with no pruning function nothing is dropped here.
  if (pruning && pruning(state) >= minCost)
    return false;
  // Ownership moves to the output only now, so any earlier return or exception releases the state.
  owned.take();
  return output->put(item);
}

// ---------------------------------------------------------------------------
// DelayFilter

void DelayFilter::setProperty(const char *key, void *value) {
  if (key == pipeline::keys::SYSTEM)
    system = static_cast<model::System *>(value);
}

bool DelayFilter::put(TransitionItem *item) {
  assert(output);
  model::OwnedState owned(item->first); // as in NewSuccessorFilter::put
  model::GlobalState *state = owned.state;
  model::System &own = *state->system;
  // The three tests short-circuit in order; time passes only when none of them finds anything.
  if (!own.hasUrgentLocation(*state) && own.countCommitted(*state) == 0 &&
      !own.hasUrgentSync(*state))
    state->delay();
  if (!own.checkInvariants(*state))
    return false;
  owned.take();
  return output->put(item);
}

// ---------------------------------------------------------------------------
// SuccessorToGlobalStateFilter

void SuccessorToGlobalStateFilter::setProperty(const char *key, void *value) {
  if (key == pipeline::keys::SYSTEM)
    system = static_cast<model::System *>(value);
}

bool SuccessorToGlobalStateFilter::put(TransitionItem *item) {
  assert(output);
  model::GlobalState *state = item->first;
  model::System &own = *state->system;
  const ReductionMode mode = reductionMode();
  int32_t flag = 1;
  // A negative mode matches neither branch and keeps flag 1. Example: in mode 1, a state with one
  // committed process whose transition enters no loop-entry location gets 0 and is forgotten once
  // expanded.
  if (mode == kConservativeReduction) {
    if (own.countCommitted(*state) != 0 && own.entersNoLoopEntry(item->second, *state))
      flag = 0;
  } else if (mode >= kAggressiveReduction) {
    if (own.entersNoLoopEntry(item->second, *state))
      flag = 0;
  }
  state->storeFlag = flag;
  return output->put(state);
}

// ---------------------------------------------------------------------------
// SUCCESSORWrapperFilter

SUCCESSORWrapperFilter::SUCCESSORWrapperFilter(StateFilter *inner) : inner(inner) {
  assert(inner);
  collection.add(inner);
  auto *adapter = new pipeline::FunctionToSinkAdapter<PassOn, model::GlobalState>(PassOn{this});
  collection.add(adapter);
  // The inner stage's output is the adapter, so every state it passes on comes back through
  // PassOn.
  inner->connect(adapter);
}

bool SUCCESSORWrapperFilter::PassOn::operator()(model::GlobalState *state) const {
  assert(wrapper->current && wrapper->output);
  wrapper->current->first = state;
  return wrapper->output->put(wrapper->current);
}

bool SUCCESSORWrapperFilter::put(TransitionItem *item) {
  current = item;
  bool accepted = inner->put(item->first);
  // Cleared after the call, so a PassOn outside put trips its assertion.
  current = nullptr;
  return accepted;
}

// ---------------------------------------------------------------------------
// Factories

pipeline::Connectable *newNewSuccessorFilter() { return new NewSuccessorFilter(); }
pipeline::Connectable *newDelayFilter() { return new DelayFilter(); }
SUCCESSORWrapperFilter *newSUCCESSORWrapperFilter(StateFilter *inner) {
  std::unique_ptr<StateFilter> owned(inner);
  // The wrapper's memory is allocated before the argument is evaluated: when
  // that fails, the inner stage is still owned here.
  return new SUCCESSORWrapperFilter(owned.release());
}

} // namespace engine

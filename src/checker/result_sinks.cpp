#include "checker/result_sinks.h"

#include "pipeline/keys.h"

#include <cassert>

namespace checker {

namespace {

// The value that asks an exploration to stop; its address is what the key
// carries, so it must outlive every receiver's call.
bool stopValue = true;

} // namespace

StopSink::StopSink(pipeline::Connectable *upstream, model::CostFunction cost)
    : upstream(upstream), costFunction(cost) {
  assert(upstream);
  upstream->setProperty(pipeline::keys::MINCOST, &this->cost);
}

StopSink::~StopSink() {
  if (state)
    state->release();
}

void StopSink::keep(const model::GlobalState *goal) {
  model::GlobalState *copy = goal->clone();
  if (state)
    state->release();
  state = copy;
}

bool StopSink::put(model::GlobalState *goal) {
  keep(goal);
  if (costFunction)
    cost = costFunction(goal);
  upstream->setProperty(pipeline::keys::STOP, &stopValue);
  return true;
}

MinCostSink::MinCostSink(pipeline::Connectable *upstream, model::CostFunction cost)
    : StopSink(upstream, cost) {
  assert(cost);
}

bool MinCostSink::put(model::GlobalState *goal) {
  const int32_t c = costFunction(goal);
  if (c >= cost)
    return true; // the earlier goal wins a tie
  cost = c;
  upstream->setProperty(pipeline::keys::MINCOST, &cost);
  keep(goal);
  return true;
}

bool TraceStopSink::put(ResultItem *item) {
  first = item->first;
  second = item->second;
  found = true;
  upstream->setProperty(pipeline::keys::STOP, &stopValue);
  return true;
}

} // namespace checker

#include "checker/convex_delay_filter.h"

#include "base/exceptions.h"
#include "checker/liveness_support.h"
#include "model/network.h"
#include "model/system.h"
#include "pipeline/keys.h"

#include <cassert>

namespace checker {

namespace {

/// The property on the state; an evaluation error counts as false.
bool holds(model::TCTLExpression &property, model::GlobalState &state) {
  try {
    return property.evaluate(state);
  } catch (const CannotEvaluateExpression &error) {
    model::reportEvaluationFailure("Cannot evaluate property: ", error);
    return false;
  }
}

} // namespace

void ConvexDelayFilter::setProperty(const char *key, void *value) {
  if (key == pipeline::keys::EXPRESSION)
    property = static_cast<model::TCTLExpression *>(value);
}

bool ConvexDelayFilter::put(engine::TransitionItem *item) {
  assert(property && output);
  // The state is this stage's until it is passed on: a dropped state, or
  // one that an exception leaves here, is released.
  model::OwnedState owned(item->first);
  model::GlobalState *state = owned.state;
  model::System &system = *state->system;
  if (!holds(*property, *state))
    return false;
  if (canDelay(system, *state)) {
    state->delay();
    // Only the narrowing matters: the state met the property before the
    // delay, so it still does in the part that waited inside it. A false
    // answer can only mean an emptied zone, which must not travel on.
    if (!holds(*property, *state))
      return false;
  }
  if (!system.checkInvariants(*state))
    return false;
  owned.take();
  return output->put(item);
}

} // namespace checker

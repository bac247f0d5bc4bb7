// The item that the successor stages pass from transition enumeration to the
// conversion back into a state.
#ifndef ZARVIK_ENGINE_TRANSITION_ITEM_H
#define ZARVIK_ENGINE_TRANSITION_ITEM_H

#include "model/edge_array.h"
#include "model/global_state.h"
#include "pipeline/connectable.h"

#include <utility>

namespace engine {

/// A state and the edges of one enabled transition out of (or into) it.
///
/// The stage that holds an item owns its state: it either passes the item on
/// and returns the downstream answer, or gives the state back with
/// `GlobalState::release` and returns false; it does the same before an
/// exception leaves it (the owning sinks of pipeline/connectable.h). The edge array is interned
/// (or, between the stages of one enumeration, scratch memory); no stage frees it. An item whose
/// edge array is empty carries no transition: initial states travel with `model::emptyEdgeArray()`.
using TransitionItem = std::pair<model::GlobalState *, model::ConstEdgeArray>;

/// The stage kinds the registry and the compound stages work with.
using StateFilter = pipeline::Filter<model::GlobalState, model::GlobalState>;
using TransitionFilter = pipeline::Filter<model::GlobalState, TransitionItem>;
using PairFilter = pipeline::Filter<TransitionItem, TransitionItem>;

} // namespace engine

#endif

// Transition enumeration: the first stage of every successor computation.
//
// It turns one symbolic state into the transitions enabled in it, as far as
// the discrete part and the plain guards tell: single internal edges, pairs
// of edges on a binary channel, and a broadcast sender with any choice of one
// receiver per other process; all subject to the committed-location rule.
// The successor stages then apply the guards to the zone, move the
// locations and run the updates.
//
// Emission order (observable, kept exactly): first the internal edges,
// process by process and, within a process, in the order its current
// location lists them; then the synchronisations, channel by channel (ids 1
// to channel count). On a channel the senders and then the receivers are
// filtered by their guards, an edge that fails being replaced by the last
// one of its bucket; binary pairs come sender-major; a broadcast sender
// takes every combination of one receiver per other receiving process, the
// lowest-numbered process varying fastest.
#ifndef ZARVIK_ENGINE_TRANSITION_FILTERS_H
#define ZARVIK_ENGINE_TRANSITION_FILTERS_H

#include "base/handle.h"
#include "engine/transition_item.h"
#include "model/edge_array.h"
#include "model/global_state.h"
#include "model/system.h"

#include <cstdint>
#include <vector>

namespace engine {

/// The enumeration shared by the transition stages. Configure with
/// "old-kolmerat:SYSTEM", then `activate` (after the global tables are
/// complete, and again whenever the system changes), then put states.
///
/// No allocation per state or transition: `activate` sizes every bucket and
/// scratch array for the system; only interning a transition never seen
/// before allocates.
class AbstractTransitionFilter
    : public pipeline::AbstractFilter<model::GlobalState, TransitionItem> {
public:
  /// "old-kolmerat:SYSTEM" (System*): keeps a counted reference.
  /// "old-kolmerat:MINCOST" (int*): copies the int at the time of the call.
  /// "old-kolmerat:PRUNING" (a CostFunction itself, or null): kept.
  /// Other keys are ignored; nothing is passed on.
  void setProperty(const char *key, void *value) override;

  /// Sizes the buckets, scratch and grouping arrays for the system and
  /// caches each outgoing edge of each location (by location id) with its
  /// interned single-edge transition. Without a system it does nothing.
  void activate() override;

  model::System *getSystem() const { return system.get(); }

protected:
  /// Calls emit(edges, interned) once per enabled transition of `state`, in
  /// the order above. `edges` is either the interned single-edge array of an
  /// internal edge (interned = true) or the scratch array (interned = false),
  /// which the next transition overwrites. Nothing when the pruning cost of
  /// the state is not below `minCost`. A synchronisation that cannot be
  /// evaluated drops its edge ("Cannot evaluate synchronisation: " under the
  /// verbose-evaluation flag). Throws Bug naming the value when a
  /// synchronisation value names no channel or lies outside the values the
  /// compiler computed for its edge (a bucket would overflow). The state is
  /// not changed.
  /// Expects: activated for the state's system. Not re-entrant: `emit` must
  /// not put a state into this stage again. Defined in
  /// transition_filters.cpp, where both stages use it.
  template <class Emit> void enumerate(model::GlobalState *state, Emit &&emit);

  base::Handle<model::System> system;
  int32_t minCost = 0x3fffffff;
  model::CostFunction pruning = nullptr;

private:
  /// One outgoing edge of a location, with what activate could work out.
  struct OutEdge {
    model::Edge *edge;
    /// The interned array [edge].
    model::ConstEdgeArray single;
    /// The synchronisation value when the expression is a constant.
    int32_t fixedSync;
    bool fixed;
  };

  // Files `edge` with value `value` (not 0) into its bucket.
  void file(model::Edge *edge, int32_t value);
  // Keeps the edges of bucket [start, end) whose plain guard holds; a failing
  // edge is replaced by the bucket's last one. Returns the new end.
  int32_t filterGuards(model::GlobalState *state, int32_t start, int32_t end);
  template <class Emit>
  void broadcast(model::GlobalState *state, int32_t channel, bool anyCommitted, Emit &emit);
  template <class Emit>
  void binary(model::GlobalState *state, int32_t channel, bool anyCommitted, Emit &emit);

  int32_t processCount = 0;
  int32_t channelCount = 0;
  int32_t maxFanIn = 0;

  /// Outgoing edges of location id l: outEdges[edgeStart[l] .. edgeStart[l + 1]).
  std::vector<int32_t> edgeStart;
  std::vector<OutEdge> outEdges;

  /// Sender buckets of all channels, then receiver buckets. Channel c (index
  /// c - 1) owns [senderStart[c - 1], senderStart[c]) and the same for
  /// receivers; the ends advance as edges are filed.
  std::vector<model::Edge *> buckets;
  std::vector<int32_t> senderStart, senderEnd, receiverStart, receiverEnd;
  std::vector<uint8_t> broadcastChannel; // by channel index
  int32_t filed = 0;                     // edges filed in this enumeration

  /// Each transition is assembled here: processCount + 1 entries.
  std::vector<model::Edge *> scratch;
  /// Broadcast grouping: receivers per process (processCount x maxFanIn),
  /// their counts, and the processes that have any, in process order.
  std::vector<model::Edge *> groupTable;
  std::vector<int32_t> groupCount;
  std::vector<int32_t> groupProcesses;
};

/// One transition item per enabled transition, each with its own state and
/// an interned edge array; the last transition gets the incoming state
/// itself, and a state without transitions is released. The outputs'
/// answers are not looked at. When an exception passes before the last
/// transition is put, the incoming state is given back first.
///
/// The transitions of a state are collected before the first is passed on,
/// so an output may put another state into this stage (re-entrance is safe).
class NewTransitionFilter : public AbstractTransitionFilter {
public:
  void activate() override;
  /// Always true. Expects: output connected, activated.
  bool put(model::GlobalState *state) override;

private:
  std::vector<model::ConstEdgeArray> found; // a stack shared by nested calls
};

/// Passes every transition with the incoming state itself and the scratch
/// edge array, then (state, empty edge array); answers that last call's
/// result. The state stays the caller's: outputs must neither keep nor
/// release it and must use the edge array before they return. Reacts to
/// "old-kolmerat:SYSTEM" only (no pruning). Not re-entrant.
class EnumeratingTransitionFilter : public AbstractTransitionFilter {
public:
  void setProperty(const char *key, void *value) override;
  /// Expects: output connected, activated.
  bool put(model::GlobalState *state) override;
};

/// The factory registered under "new-transition-filter".
pipeline::Connectable *newNewTransitionFilter();

} // namespace engine

#endif

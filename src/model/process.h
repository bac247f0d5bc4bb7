// One automaton instance of the run-time network.
#ifndef ZARVIK_MODEL_PROCESS_H
#define ZARVIK_MODEL_PROCESS_H

#include "base/handle.h"
#include "base/object.h"
#include "model/control_state.h"
#include "model/edge.h"
#include "model/network.h"

#include <string>
#include <string_view>
#include <vector>

namespace model {

/// A process: its locations (records of the system's location table, not
/// owned) and its edges (counted). The compiler fills it; `finalise` then
/// builds the per-location indexes once, before any state exists, and the
/// process does not change afterwards.
class Process : public base::Object, public ModelElement {
public:
  /// The initial location; null until the compiler sets it.
  ControlState *initial = nullptr;
  /// One entry per location of the template, indexed by `ControlState::index`.
  std::vector<ControlState *> locations;
  /// Per location (by `index`): the edges leaving it and the edges entering
  /// it, in `edges` order. Built by `finalise`.
  std::vector<std::vector<base::Handle<Edge>>> outgoing;
  std::vector<std::vector<base::Handle<Edge>>> incoming;
  /// Every edge, in the order the compiler handed them over.
  std::vector<base::Handle<Edge>> edges;
  /// -1 until `System::addProcess`, then the position in the process list.
  int32_t number = -1;
  std::string name;

  /// `locationCount` null location entries and as many empty edge lists.
  /// Expects: locationCount >= 0.
  Process(int32_t locationCount, std::string_view name);
  Process(const Process &) = delete;
  Process &operator=(const Process &) = delete;
  ~Process() override;

  /// Expects: 0 <= index < locations.size().
  void setLocation(int32_t index, ControlState *location);
  /// `edges` becomes a copy of the list (each reference counted, the previous
  /// ones released).
  void setEdges(const std::vector<base::Handle<Edge>> &list);
  const std::vector<base::Handle<Edge>> &getEdges() const { return edges; }

  /// Builds the indexes, once, after compilation and before any state:
  /// sizes every location's urgent-channel bits to the channel table;
  /// per edge in `edges` order sets its process, files it under `outgoing`
  /// and `incoming`, sets the urgent channel bits of its source location and
  /// files it in one of that location's urgent lists (or neither); then marks
  /// the loop entries reachable from `initial` (see `ControlState::loopEntry`).
  /// The search keeps its own stack, so templates of any size are safe.
  /// Expects: every location set; every edge's source and target are
  /// locations of this process; every synchronisation value names a channel
  /// of `ChannelInfo`.
  void finalise();

  /// `accept` of every location in `locations` order, of every edge in
  /// `edges` order, then the visitor's `visitProcess`(this).
  void accept(ModelVisitor &visitor) override;
};

} // namespace model

#endif

// One location of a process, as the run-time network holds it.
#ifndef ZARVIK_MODEL_CONTROL_STATE_H
#define ZARVIK_MODEL_CONTROL_STATE_H

#include "base/handle.h"
#include "model/network.h"
#include "model/tctl_expression.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace model {

/// The urgent channels that the outgoing edges of one location can use: bit
/// c - 1 of `receive` (`send`) is set when some outgoing edge can receive
/// (send) on the urgent, non-broadcast channel with id c. Both vectors hold
/// (channel count + 31) / 32 words once `Process::finalise` has sized them;
/// before that they are empty.
struct UrgentChannels {
  std::vector<uint32_t> receive;
  std::vector<uint32_t> send;

  /// True when some bit of `receive` or `send` is set.
  bool any() const;
  /// True when a word of this `receive` shares a bit with the same word of
  /// `other.send`, or a word of this `send` with the same word of
  /// `other.receive`: one side can send what the other can receive.
  /// Expects: both sized for the same channel count.
  bool complements(const UrgentChannels &other) const;
};

/// A location. Not reference-counted: the system's location table holds every
/// record by value, reserved once, so a record never moves and a pointer to
/// it stays valid as long as the system lives. The record owns counted
/// references to its invariant and to the edges of its two urgent lists;
/// those edges point back only with plain pointers, so there is no cycle.
class ControlState : public ModelElement {
public:
  /// The number of the process declaration the location was compiled for
  /// (shared by all instances of a process array).
  int32_t processNumber;
  /// The global id: the record's position in the system's location table.
  int32_t id;
  /// The location's number within its template; indexes the per-location
  /// tables of its `Process`.
  int32_t index;
  uint8_t committed;
  uint8_t urgent;
  /// Set by `Process::finalise` on locations that close a cycle of the
  /// location graph reachable from the initial location.
  uint8_t loopEntry = 0;
  std::string name;
  UrgentChannels urgentChannels;
  /// Outgoing edges that can use an urgent channel, none of whose channel
  /// values is a broadcast channel; in the process's edge order.
  std::vector<base::Handle<Edge>> urgentSyncEdges;
  /// Outgoing edges that can use an urgent channel, with a broadcast channel
  /// among their values and every value a send; in the process's edge order.
  std::vector<base::Handle<Edge>> urgentBroadcastSends;
  /// Null when the location has no invariant.
  base::Handle<TCTLExpression> invariant;
  std::string invariantText;

  /// Made by `System::addLocation`; every other field empty.
  ControlState(int32_t id, int32_t processNumber, int32_t index, std::string_view name,
               bool committed, bool urgent);
  ControlState(const ControlState &other);
  ControlState(ControlState &&other) noexcept;
  ControlState &operator=(const ControlState &) = delete;
  ~ControlState() override;

  /// Replaces the invariant (counted; null allowed) and its text.
  void setInvariant(TCTLExpression *expression, std::string text);

  /// The visitor's `visitLocation`(this).
  void accept(ModelVisitor &visitor) override;
};

} // namespace model

#endif

// The text forms in which the line protocol carries symbolic states and
// edges to a client.
//
// State text, one item per line:
//   the location index of each process, in process order;
//   ".";
//   each constraint as four lines: i, j, the protocol bound, ".";
//   ".";
//   the value of each integer variable, then of each meta variable whose name
//   does not begin with "#", in table order;
//   ".".
// A constraint (i, j, b) bounds x_i - x_j. The protocol bound is the raw
// bound with its lowest bit inverted, so the client reads 2c as "<= c" and
// 2c + 1 as "< c". The hidden clock of fastest traces (ClockInfo's hidden
// index) never appears: the client does not know it exists.
//
// Edge line: the number of the edge's process in the compiled system's
// process list (one process per element of a process array), a blank, the
// edge's index within its process plus 1.
//
// The writers read the process-wide tables, so the state must belong to the
// active loaded system. Single-threaded (the minimal form works in a scratch
// buffer shared by all calls).
#ifndef ZARVIK_SERVER_PROTOCOL_TEXT_H
#define ZARVIK_SERVER_PROTOCOL_TEXT_H

#include <cstdint>
#include <iosfwd>

#include "model/edge.h"
#include "model/global_state.h"

/// Turns a raw bound into the protocol's form and back: the lowest bit is
/// inverted either way.
inline int32_t protocolBound(int32_t raw) { return raw ^ 1; }

/// Which constraints a state text gives for the zone; the codes are those of
/// the client's "zoneFormat" option.
enum ZoneFormat : int32_t {
  /// Every finite entry of the zone, the diagonal included.
  kEveryConstraint = 0,
  /// The minimal constraint graph of the zone once the hidden clock is freed
  /// (so no constraint is implied by the others).
  kMinimalConstraints = 1,
};

/// Writes the state text of `state` to `out`, its zone in `format`: the
/// constraints in order of i, then j, none naming the hidden clock. An
/// empty zone is written as the one constraint (0, 0, "< 0"), which reads
/// back as empty.
/// Expects: `state` a state of the active system whose zone is closed;
/// `format` one of the enumeration.
void printForProtocol(std::ostream &out, const model::GlobalState &state, ZoneFormat format);

/// Writes the edge line of `edge`, with its newline.
/// Expects: the edge belongs to a finished process (its `process` is set).
void printForProtocol(std::ostream &out, const model::Edge &edge);

#endif

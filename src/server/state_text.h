#ifndef ZARVIK_SERVER_STATE_TEXT_H
#define ZARVIK_SERVER_STATE_TEXT_H

// Reading and writing state texts on the protocol (the form itself is
// described in server/protocol_text.h).

#include <iosfwd>

#include "checker/zarvik_system.h"
#include "model/global_state.h"

/// Writes the state text of `state` in the ZoneFormat the option cell
/// `zoneFormat` holds. Throws Bug "Invalid zone format" for any other value
/// (the option never stores one).
void printState(std::ostream &out, const model::GlobalState &state);

/// Reads a state text from `in`, line by line, into a new state of `system`
/// and returns it; the caller gives it back (`ZarvikSystem::releaseState`).
///
/// The zone starts as "every clock at least 0"; each constraint replaces its
/// entry, and the zone is closed once the whole text is read (contradicting
/// constraints give an empty zone, not an error). A bound whose constant is
/// 2^30 - 1 or more is no bound, and a text that asks some difference to be
/// at least 2^30 - 1 is read as an empty zone (both beyond the range of a
/// zone, dbm_MAX_CONSTANT); a lower bound on a clock and a diagonal entry
/// are never looser than "<= 0", since clocks are not negative. Values are
/// taken as they come (evaluation checks ranges when it uses them); the meta
/// variables the text does not carry (names beginning with "#") get their
/// initial values. The state's trace index is -1 and its store flag 0.
///
/// Throws CheckRefused, after giving the state back, when the closed zone
/// needs a bound beyond the range of a zone (x - y <= 2^30 - 4 with y == 12
/// asks x <= 2^30 + 8). Throws ProtocolError, after giving the state back
/// and reading the rest of the text by its structure (so that none of its
/// lines is taken for a command): "Bad integer value" (no number, a number
/// beyond 32 bits, a line longer than 98 characters), "Bad control state"
/// (negative location index), "State inconsistent with current system"
/// (location or clock index too large), "No terminating . after control
/// state", "Bad constraint" (negative clock index), "No terminating . after
/// constraint", "No terminating . after integer assignment".
/// Expects: `system` is the active loaded system.
model::GlobalState *readState(std::istream &in, checker::ZarvikSystem &system);

/// Reads and drops a whole state text by its structure without knowing the
/// model: lines up to ".", four-line constraint groups up to a lone ".", and
/// lines up to ".". Stops early at end of input.
void skipStateText(std::istream &in);

#endif

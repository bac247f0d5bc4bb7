#include "server/state_text.h"

#include <algorithm>
#include <istream>
#include <string>

#include "base/exceptions.h"
#include "dbm/dbm.h"
#include "model/process.h"
#include "model/region.h"
#include "model/system.h"
#include "model/tables.h"
#include "server/options.h"
#include "server/protocol.h"
#include "server/protocol_text.h"

namespace {

/// The longest line of a state text; a longer one is no number.
const std::string::size_type kMaxStateLine = 98;

/// Where a reader stands inside a state text, so that after a failure the
/// rest of the text can be read by its structure.
struct TextPosition {
  enum Section { kLocations, kConstraints, kValues, kDone };
  Section section = kLocations;
  /// Lines of the current constraint group not yet read.
  int groupLinesLeft = 0;
};

bool isEnd(const std::string &line) { return line.size() == 1 && line[0] == '.'; }

// Reads and drops lines up to and including a line "."; false at end of input.
bool skipToEnd(std::istream &in) {
  for (;;) {
    switch (skipLine(in)) {
    case LineKind::kDot:
      return true;
    case LineKind::kEndOfInput:
      return false;
    case LineKind::kText:
      break;
    }
  }
}

// Reads the rest of a state text after a failure at `position`; `failedAtEnd`
// tells whether the line that failed was a line "." (which then ends the
// section, or the constraint group, it was read in). Allocates nothing: it
// runs while a failure, maybe out of memory, passes.
void skipFrom(std::istream &in, TextPosition position, bool failedAtEnd) {
  if (failedAtEnd) {
    if (position.section == TextPosition::kLocations) {
      position.section = TextPosition::kConstraints;
      position.groupLinesLeft = 0;
    } else if (position.section == TextPosition::kConstraints) {
      position.groupLinesLeft = 0;
    } else if (position.section == TextPosition::kValues) {
      return;
    }
  }
  if (position.section == TextPosition::kLocations) {
    if (!skipToEnd(in))
      return;
    position.section = TextPosition::kConstraints;
    position.groupLinesLeft = 0;
  }
  if (position.section == TextPosition::kConstraints) {
    for (int k = 0; k < position.groupLinesLeft; ++k)
      if (skipLine(in) == LineKind::kEndOfInput)
        return;
    for (;;) {
      const LineKind kind = skipLine(in);
      if (kind == LineKind::kEndOfInput)
        return;
      if (kind == LineKind::kDot)
        break;
      for (int k = 0; k < 3; ++k)
        if (skipLine(in) == LineKind::kEndOfInput)
          return;
    }
    position.section = TextPosition::kValues;
  }
  if (position.section == TextPosition::kValues)
    skipToEnd(in);
}

class StateReader {
public:
  StateReader(std::istream &in, checker::ZarvikSystem &loaded) : in(in), loaded(loaded) {}

  model::GlobalState *read() {
    model::GlobalState *state = nullptr;
    try {
      state = loaded.newGlobalState();
      fill(*state);
    } catch (...) {
      if (state != nullptr)
        loaded.releaseState(state);
      skipFrom(in, position, isEnd(line));
      throw;
    }
    return state;
  }

private:
  // Reads the next line; an overlong one is refused, the rest of it having
  // been read with it. At end of input the line is empty.
  const std::string &nextLine() {
    if (!readLine(in, line))
      line.clear();
    if (line.size() > kMaxStateLine)
      throw ProtocolError("Bad integer value");
    return line;
  }

  int32_t nextInt() { return readInt(nextLine().c_str()); }

  void expectEnd(const char *message) {
    if (!isEnd(nextLine()))
      throw ProtocolError("%s", message);
  }

  // A clock index: not negative, below the clock count.
  uint32_t nextClock(uint32_t dim) {
    const int32_t index = nextInt();
    if (index < 0)
      throw ProtocolError("Bad constraint");
    if (static_cast<uint32_t>(index) >= dim)
      throw ProtocolError("State inconsistent with current system");
    return static_cast<uint32_t>(index);
  }

  void fill(model::GlobalState &state) {
    model::System &system = *loaded.getSystem();
    model::region &zone = *state.zone;
    const uint32_t dim = zone.getDim();
    dbm_init(zone.bounds(), dim);
    state.storeFlag = 0;
    state.traceIndex = -1;

    for (int32_t p = 0; p < state.processCount; ++p) {
      const model::Process &process = *system.getProcesses()[static_cast<size_t>(p)];
      const int32_t index = nextInt();
      if (index < 0)
        throw ProtocolError("Bad control state");
      if (static_cast<size_t>(index) >= process.locations.size())
        throw ProtocolError("State inconsistent with current system");
      state.setLocation(p, process.locations[static_cast<size_t>(index)]);
    }
    expectEnd("No terminating . after control state");

    position.section = TextPosition::kConstraints;
    for (;;) {
      // Counted before the line is read: an overlong first line is consumed.
      position.groupLinesLeft = 3;
      if (isEnd(nextLine())) {
        position.groupLinesLeft = 0;
        break;
      }
      const int32_t i = readInt(line.c_str());
      if (i < 0)
        throw ProtocolError("Bad constraint");
      if (static_cast<uint32_t>(i) >= dim)
        throw ProtocolError("State inconsistent with current system");
      position.groupLinesLeft = 2;
      const uint32_t j = nextClock(dim);
      position.groupLinesLeft = 1;
      zone.at(static_cast<uint32_t>(i), j) = rawBound(static_cast<uint32_t>(i), j, nextInt());
      position.groupLinesLeft = 0;
      expectEnd("No terminating . after constraint");
    }
    position.section = TextPosition::kValues;
    int32_t *values = state.getVariables();
    for (int32_t k = 0; k < state.variableCount(); ++k)
      values[k] = nextInt();
    int32_t *metas = state.getMetaVariables();
    for (int32_t k = 0; k < state.metaVariableCount(); ++k) {
      const model::VariableEntry &entry = model::metaTable.entry(k);
      metas[k] = !entry.name.empty() && entry.name[0] == '#' ? entry.initial : nextInt();
    }
    expectEnd("No terminating . after integer assignment");
    position.section = TextPosition::kDone;

    // Closed once the whole text is read, so that a refusal leaves nothing
    // of it unread. An empty result is the client's own contradiction, not
    // an error; a closed form beyond the range of a zone is refused by the
    // closure (CheckRefused).
    if (belowRange(zone.bounds(), dim)) {
      dbm_init(zone.bounds(), dim);
      zone.bounds()[0] = -1;
    } else {
      dbm_close(zone.bounds(), dim);
    }
  }

  // The raw bound of the protocol bound `bound` on x_i - x_j, kept inside
  // the range where closing the zone neither overflows nor makes a clock
  // negative. A constant of 2^30 - 1 or more, beyond the range of a zone, is
  // no bound (the protocol writes no bound as 2147483646).
  static int32_t rawBound(uint32_t i, uint32_t j, int32_t bound) {
    int32_t raw = protocolBound(bound);
    if (dbm_raw_to_bound(raw) >= dbm_INFINITY_BOUND)
      raw = dbm_INFINITY;
    raw = std::max(raw, dbm_RAW_MIN);
    if (i == 0 || i == j)
      raw = std::min(raw, dbm_LE_ZERO);
    return raw;
  }

  // Whether the client bounds some difference from below by 2^30 - 1 or
  // more, beyond the range of a zone. Such a zone lies where a clock
  // constraint of a model is refused; the clock-difference diagrams could
  // not hold its bounds (their complement would read as no bound), and the
  // reader treats it as empty.
  static bool belowRange(const int32_t *bounds, uint32_t dim) {
    for (uint32_t k = 0; k < dim * dim; ++k)
      if (bounds[k] < dbm_RAW_LOWEST)
        return true;
    return false;
  }

  std::istream &in;
  checker::ZarvikSystem &loaded;
  std::string line;
  TextPosition position;
};

} // namespace

void printState(std::ostream &out, const model::GlobalState &state) {
  if (zoneFormat != kEveryConstraint && zoneFormat != kMinimalConstraints)
    throw Bug("Invalid zone format");
  printForProtocol(out, state, static_cast<ZoneFormat>(zoneFormat));
}

model::GlobalState *readState(std::istream &in, checker::ZarvikSystem &system) {
  return StateReader(in, system).read();
}

void skipStateText(std::istream &in) { skipFrom(in, TextPosition(), false); }

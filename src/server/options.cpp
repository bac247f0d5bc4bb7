/*
 * Holds the server's option state and applies the client's "setOptions" lines to it. setOption
 * splits a line at its first blank, finds the key in the option table, parses the value with
 * readInt or readBool, checks its range and stores it through store, which drops the current model
 * checker whenever a value actually changes. handleSetOptions feeds lines to setOption until ".",
 * and on a failure skips the rest of the block before rethrowing. handleGetOptionsInfo answers a
 * fixed XML text.
 */
#include "server/options.h"

#include <cassert>
#include <cctype>
#include <istream>
#include <ostream>

#include "base/exceptions.h"
#include "server/protocol.h"
#include "server/protocol_text.h"
#include "server/state.h"
#include "server/word_table.h"

ServerOptions serverOptions;
int32_t zoneFormat = kMinimalConstraints;
bool normalise = false;
bool storeFlag = false;

namespace {

// These ids are the values the switch in setOption dispatches on, so each table entry's id needs a
// matching case there.
enum OptionId : int32_t {
  ORDER = 0,
  REDUCTION = 1,
  REPRESENTATION = 2,
  REUSE = 3,
  TRACE = 4,
  NORMALISE = 5,
  ZONE_FORMAT = 6,
  STORE_FLAG = 7
};

const OptionEntry optionTable[] = {
    {"order", ORDER},
    {"reduction", REDUCTION},
    {"representation", REPRESENTATION},
    {"reuse", REUSE},
    {"trace", TRACE},
    {"normalise", NORMALISE},
    {"zoneFormat", ZONE_FORMAT},
    {"storeFlag", STORE_FLAG},
};

// Longer lines do not fit the option line the protocol allows.
const std::size_t maxOptionLine = 98;

// A change of any option drops the model checker built from the old value
// (and with it a reusable exploration); setting the current value keeps it.
template <typename T> void store(T &cell, T value) {
  // Setting the value already held returns early, so a repeated "setOptions" block keeps the model
  // checker and its reusable exploration.
  if (cell == value)
    return;
  releaseModelChecker();
  cell = value;
}

// What the description of the options consists of: one line, no newline.
const char optionsInfo[] = "<?xml version='1.0' encoding='UTF-8'?>"
                           "<server>"
                           "<option name='order' type='choice' default='0' display='Search Order'>"
                           "<choice name='0' display='Breadth First'/>"
                           "<choice name='1' display='Depth First'/>"
                           "<choice name='2' display='Random Depth First'/>"
                           "</option>"
                           "<option name='reduction' type='choice' default='1' "
                           "display='State Space Reduction'>"
                           "<choice name='0' display='None'/>"
                           "<choice name='1' display='Conservative'/>"
                           "<choice name='2' display='Aggressive'/>"
                           "</option>"
                           "<option name='representation' type='choice' default='0' "
                           "display='State Space Representation'>"
                           "<choice name='0' display='DBM'/>"
                           "<choice name='1' display='Compact Data Structure'/>"
                           "<choice name='2' display='Under Approximation'/>"
                           "<choice name='3' display='Over Approximation'/>"
                           "</option>"
                           "<option name='trace' type='choice' default='0' "
                           "display='Diagnostic Trace'>"
                           "<choice name='0' display='None'/>"
                           "<choice name='1' display='Some'/>"
                           "<choice name='2' display='Shortest'/>"
                           "<choice name='3' display='Fastest'/>"
                           "</option>"
                           "<option name='reuse' type='boolean' default='1' display='Reuse'/>"
                           "</server>";

} // namespace

const OptionEntry *lookupOption(const char *key, std::size_t length) {
  return findByName(optionTable, &OptionEntry::key, key, length);
}

int32_t readInt(const char *text) {
  assert(text != nullptr);
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  while (std::isspace(*p))
    ++p;
  bool negative = false;
  if (*p == '+' || *p == '-')
    negative = *p++ == '-';
  if (!std::isdigit(*p))
    throw ProtocolError("Bad integer value");
  // Accumulate the magnitude, stopping as soon as it leaves the range of
  // int32_t (whose negative side is one larger).
  const int64_t limit = negative ? INT64_C(2147483648) : INT64_C(2147483647);
  int64_t magnitude = 0;
  // For example, "-2147483648" reaches a magnitude of 2147483648, which equals the negative limit
  // and is accepted; "2147483648" without a sign exceeds 2147483647 and throws.
  for (; std::isdigit(*p); ++p) {
    // The check runs after every digit, so magnitude is at most 2147483648 before the
    // multiplication, and the int64_t arithmetic cannot overflow however many digits follow.
    magnitude = magnitude * 10 + (*p - '0');
    if (magnitude > limit)
      throw ProtocolError("Bad integer value");
  }
  // Negating in 64 bits before the narrowing cast keeps -2147483648 exact.
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

bool readBool(char c) {
  switch (c) {
  case 'T':
  case '1':
    return true;
  case 'F':
  case '0':
    return false;
  default:
    throw ProtocolError("Protocol violation: T, F, 0 or 1 expected");
  }
}

void setOption(const std::string &line) {
  if (line.size() > maxOptionLine)
    throw ProtocolError("Syntax error");
  // The key is everything before the first blank. For "order  1" the blank is at 5, the value
  // starts at 7 after the extra blank, and the key looked up is "order".
  const std::string::size_type blank = line.find(' ');
  if (blank == std::string::npos)
    throw ProtocolError("Syntax error");
  // A line that ends in blanks, such as "reuse ", has no value and is a syntax error; this check
  // comes before the lookup, so it applies to unknown keys too.
  const std::string::size_type valueStart = line.find_first_not_of(' ', blank);
  if (valueStart == std::string::npos)
    throw ProtocolError("Syntax error");

  const OptionEntry *entry = lookupOption(line.data(), blank);
  // An unknown key returns before its value is parsed, so whatever value follows it is accepted.
  if (entry == nullptr)
    return;
  const char *value = line.c_str() + valueStart;

  switch (entry->id) {
  case ORDER: {
    // An unknown order searches breadth-first.
    const auto order = static_cast<checker::SearchOrder>(readInt(value));
    // Any code other than the two depth-first orders is stored as breadth-first, so this case
    // never throws once readInt succeeds.
    store(serverOptions.order, order == checker::kDepthFirst || order == checker::kRandomDepthFirst
                                   ? order
                                   : checker::kBreadthFirst);
    break;
  }
  case REDUCTION: {
    // The raw integer is cast first and then compared with the enum's end values, so an
    // out-of-range code throws before store runs, and the old value and model checker stay.
    const auto reduction = static_cast<engine::ReductionMode>(readInt(value));
    if (reduction < engine::kNoReduction || reduction > engine::kAggressiveReduction)
      throw ProtocolError("Invalid reduction");
    store(serverOptions.reduction, reduction);
    break;
  }
  case REPRESENTATION:
    // Any code is stored; a check refuses what it cannot use.
    store(serverOptions.representation, static_cast<checker::Representation>(readInt(value)));
    break;
  case REUSE:
    // Only the value's first character is read: "T", "True" and "1x" all give true.
    store(serverOptions.reuse, readBool(*value));
    break;
  case TRACE: {
    const auto trace = static_cast<checker::TraceOption>(readInt(value));
    if (trace < checker::kNoTrace || trace > checker::kFastestTrace)
      throw ProtocolError("Invalid setting for trace option");
    store(serverOptions.trace, trace);
    break;
  }
  case NORMALISE:
    store(normalise, readBool(*value));
    break;
  case ZONE_FORMAT: {
    const int32_t format = readInt(value);
    if (format != kEveryConstraint && format != kMinimalConstraints)
      throw ProtocolError("Invalid zone format");
    store(zoneFormat, format);
    break;
  }
  case STORE_FLAG:
    store(storeFlag, readBool(*value));
    break;
  default:
    assert(false && "option table and switch disagree");
  }
}

void handleSetOptions(std::istream &in, std::ostream &out) {
  std::string line;
  for (;;) {
    try {
      if (!readLine(in, line))
        throw ProtocolError("Syntax error");
      if (line == ".")
        break;
      setOption(line);
    } catch (...) {
      // Keep client and server in step: the rest of the block is not read as
      // commands (nothing is left after the end of input).
      LineKind kind;
      // Lines are skipped until skipLine reports something other than a text line. The caught
      // exception is then rethrown unchanged, so the caller sees the original failure.
      do
        kind = skipLine(in);
      while (kind == LineKind::kText);
      throw;
    }
  }
  // The answer is written only after the closing ".", so a failing block writes nothing here.
  out << "ok\n.\n";
}

// The input stream is not read, because the command has no body.
void handleGetOptionsInfo(std::istream &, std::ostream &out) {
  out << "ok\n";
  writeEscaped(out, optionsInfo);
}

#ifndef ZARVIK_TESTS_FUZZ_FUZZ_SERVER_H
#define ZARVIK_TESTS_FUZZ_FUZZ_SERVER_H

// The server as the protocol fuzz targets drive it: the command table with
// each handler guarded so that a failure of a class the server must never
// raise on any input stops the fuzzer, and a reset to a freshly started
// server between inputs.

#include <cstddef>
#include <string>

#include "server/commands.h"

namespace fuzz {

/// lookupCommand with every handler wrapped: failures that the command loop
/// answers as the protocol says (ProtocolError, InputError, bad_alloc) and
/// the fatal ones a model may rightly cause (a broken XML structure, a
/// limit of the run-time model, a system or option set-up the check cannot
/// use, a check refused for a clock bound beyond the range of a zone) pass
/// on to the loop; any other failure (Bug, a logic error of a
/// library, an evaluation error no caller caught, a front-end exception) is
/// reported on standard error and aborts.
const CommandEntry *guardedLookup(const char *word, std::size_t length);

/// Drops the model checker and the parsed model and puts every option back
/// to its initial value, as a new server process would start.
void resetServer();

/// Whether `text` holds the word "while", "for" or "do": a model's own
/// endless loop would make a run endless, which is the model's fault, so
/// the protocol targets leave such inputs alone.
bool mentionsLoop(const std::string &text);

} // namespace fuzz

#endif

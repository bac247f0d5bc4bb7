#ifndef ZARVIK_SERVER_SERVER_H
#define ZARVIK_SERVER_SERVER_H

// The server's command loop and its answers to failures.

#include <cstddef>
#include <exception>
#include <iosfwd>

#include "server/commands.h"

/// How the loop finds the entry of a command word (lookupCommand unless a
/// test supplies its own).
using CommandLookup = const CommandEntry *(*)(const char *word, std::size_t length);

/// Command lines are looked up by their first this many characters; no
/// command word is that long, so a longer line is always unknown.
const std::size_t maxCommandLine = 18;

/// Writes the greeting ("ok", ".") and serves commands read from `in` until
/// end of input, "quit" or a fatal failure. Each line of `in` is one command
/// (read whole; an empty line is skipped); a word that `lookup` does not find
/// is a ProtocolError "<word>: Unknown command". `out` is flushed after the
/// greeting, after each command and after each failure's answer.
/// Returns the exit status: 0 at end of input (the model checker dropped)
/// and on "quit" (nothing written); 1 after the answer to a failure that
/// answerException calls fatal. Reading stops at once then.
int runServer(std::istream &in, std::ostream &out, CommandLookup lookup = lookupCommand);

/// Writes the answer to the failure `error`, chosen by its class:
/// ProtocolError, InputError and CheckRefused: "error", the message, "."; the standard
/// allocation failure: "error", the out-of-memory text naming the build's
/// documentation page, "."; any other std::exception: "error",
/// "CAUGHT EXCEPTION: " and the message, ".". Messages are written as they
/// are, dots not doubled.
/// Returns true when the server goes on, false when the failure is fatal.
/// Expects: `error` is not null and holds a std::exception.
bool answerException(const std::exception_ptr &error, std::ostream &out);

#endif

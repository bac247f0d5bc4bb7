#ifndef ZARVIK_SERVER_COMMANDS_H
#define ZARVIK_SERVER_COMMANDS_H

// The command table: which words the server understands and what runs them.

#include <cstddef>
#include <cstdint>
#include <iosfwd>

/// A command handler reads the rest of its command from `in` and writes its
/// whole answer to `out`; failures are thrown, never answered by the handler.
using CommandHandler = void (*)(std::istream &in, std::ostream &out);

/// One command: its word, its numeric id and its handler (null for "quit",
/// which ends the command loop).
struct CommandEntry {
  const char *word;
  int32_t id;
  CommandHandler handler;
};

/// The entry whose word equals the `length` characters at `word` exactly
/// (case-sensitive, no trimming), or null.
/// Expects: `word` points to at least `length` characters.
const CommandEntry *lookupCommand(const char *word, std::size_t length);

#endif

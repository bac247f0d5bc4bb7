#ifndef ZARVIK_SERVER_WORD_TABLE_H
#define ZARVIK_SERVER_WORD_TABLE_H

// Lookup of a word received from the client in a fixed table of entries
// (commands, option keys).

#include <cassert>
#include <cstddef>
#include <cstring>

/// The first entry of `table` whose text `entry.*name` (NUL-terminated, not
/// empty) equals the `length` characters at `word` exactly: case-sensitive,
/// whole word, no trimming. Null when there is none.
/// Expects: `word` points to at least `length` characters (null only when
/// `length` is 0).
template <class Entry, std::size_t N>
const Entry *findByName(const Entry (&table)[N], const char *const Entry::*name, const char *word,
                        std::size_t length) {
  assert(word != nullptr || length == 0);
  for (const Entry &entry : table) {
    const char *text = entry.*name;
    if (std::strlen(text) == length && std::memcmp(text, word, length) == 0)
      return &entry;
  }
  return nullptr;
}

#endif

#ifndef ZARVIK_FRONTEND_KEYWORDS_H
#define ZARVIK_FRONTEND_KEYWORDS_H

#include <cstddef>
#include <cstdint>

namespace ZOLT {

/// Syntax mask bits: the languages a parse reads, and the languages in which
/// a keyword is one. A model text is read with SYNTAX_MODEL plus
/// SYNTAX_NEW (10) or SYNTAX_OLD (9), a query list with SYNTAX_PROPERTY (4).
enum syntax_t : int32_t { SYNTAX_OLD = 1, SYNTAX_NEW = 2, SYNTAX_PROPERTY = 4, SYNTAX_MODEL = 8 };

/// One entry of the keyword table.
struct keyword_t {
  const char *text; // the word, matched exactly and case-sensitively
  int token;        // the parser token it scans as
  int32_t syntax;   // the languages in which it is a keyword (syntax_t bits)
};

/// The keyword entry of the word `text` of `length` characters, or null.
/// The text need not be NUL-terminated. Expects: text is not null, or
/// length is 0.
const keyword_t *lookupKeyword(const char *text, size_t length);

/// Whether the NUL-terminated `name` is a keyword in one of the languages of
/// `mask`. Expects: name is not null.
bool isKeyword(const char *name, int32_t mask);

} // namespace ZOLT

#endif

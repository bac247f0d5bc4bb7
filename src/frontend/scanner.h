#ifndef ZARVIK_FRONTEND_SCANNER_H
#define ZARVIK_FRONTEND_SCANNER_H

// Input handling of the scanner of the model and query language. The
// scanner itself (scanner.l) is driven by the parser; its state is
// process-wide, like the parse context it reads (frontend/parser_context.h):
// the syntax mask, the pending start token, the builder whose `isType` it
// asks about identifiers, and the current token position it advances.

#include "frontend/position.h"

#include <cstdio>
#include <iosfwd>

namespace ZOLT {
namespace scanner {

/// Resets the scanner completely (input buffer, start condition) and makes a
/// copy of the NUL-terminated `text` its input. Any input left over from an
/// earlier parse, also one that ended by an exception, is released.
/// Expects: text is not null. Throws TypeException when the text cannot be
/// buffered.
void beginText(const char *text);

/// As `beginText`, reading `file` (open, not owned) through a 16384-byte
/// buffer until its end. Expects: file is not null.
void beginFile(FILE *file);

/// Releases the current input and all scanner buffers. Afterwards the
/// scanner reports the end of the text until the next `begin...`. Safe to
/// call at any time.
void finish();

} // namespace scanner
} // namespace ZOLT

/// The next token of the current input (the parser's scanner function): the
/// pending start token first, then the tokens of the text, then 0 at its
/// end. Fills zoltlval and sets zoltlloc to the token position (declared in
/// frontend/grammar.hpp, which also declares this function).
int zoltlex(void);

/// Writes F.C-(E-1) for a span on one line with more than one column, F.C
/// for a span on one line otherwise, and F.C-L.(E-1) for a span over lines.
std::ostream &operator<<(std::ostream &out, const position_t &position);

#endif

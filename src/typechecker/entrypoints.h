#ifndef ZARVIK_TYPECHECKER_ENTRYPOINTS_H
#define ZARVIK_TYPECHECKER_ENTRYPOINTS_H

// The front end's entry points that read a text and then, when reading
// reported no error, type-check what was read.
//
// The caller owns the system and the error handler. The handler is neither
// cleared nor reset: diagnostics are appended, and whether reading reported
// an error is decided on the whole handler, so callers pass a fresh one.
// Parse failures and type errors are diagnostics, not exceptions; an
// exception other than ZOLT::TypeException raised by the builder passes
// through.

#include "frontend/errorhandler.h"
#include "frontend/expression.h"
#include "frontend/system.h"

#include <cstdio>

namespace ZOLT {

/// Reads the NUL-terminated XML model document `text` into `system` and,
/// when reading reported no error, type-checks the system: types set on
/// every accepted expression, constants in the valuation, invariants reduced
/// to their plain part with the rate moved into the location, each
/// function's change and read sets filled.
///
/// Returns -1 when no XML reader can be opened over the text, else 0 (also
/// when the handler holds errors: the caller judges by the handler). A text
/// that is empty or holds nothing but white space is not a model: it adds
/// the error "Missing nta element" (empty path, no position) and returns -1
/// without reading, so no caller can take it for an empty model without
/// errors. A document that breaks the element structure raises the XML
/// reader's std::runtime_error; nothing is checked then.
/// Expects: text, errors and system are not null.
int loadXmlModelFromMemory(const char *text, ErrorHandler *errors, TimedAutomataSystem *system,
                           bool newSyntax);

/// The same for the XML document in the file `fileName`. Returns -1, with
/// nothing reported, when no reader can be opened on the file.
/// Expects: fileName, errors and system are not null.
int loadXmlModelFromFile(const char *fileName, ErrorHandler *errors, TimedAutomataSystem *system,
                         bool newSyntax);

/// Parses the NUL-terminated model `text` in the textual format into
/// `system` and, when the handler then holds no error, type-checks it.
/// Returns whether the handler holds no error afterwards.
/// Expects: text, errors and system are not null.
bool loadTextModelFromMemory(const char *text, ErrorHandler *errors, TimedAutomataSystem *system,
                             bool newSyntax);

/// The same for a model read from `file`, open for reading (not closed).
/// Expects: file, errors and system are not null.
bool loadTextModelFromFile(FILE *file, ErrorHandler *errors, TimedAutomataSystem *system,
                           bool newSyntax);

/// Parses `text` as one expression in the scope of the system's global
/// declarations (the system gains nothing) and, when the handler then holds
/// no error, checks it as a lone expression: the result comes back typed,
/// with its type errors in the handler under the empty path. A text that
/// fails to parse comes back as built, untyped; one that leaves no
/// expression at all comes back empty. `newSyntax` selects the current
/// syntax (true) or the older one.
/// Expects: text, errors and system are not null.
expression_t parseCheckedExpression(const char *text, ErrorHandler *errors,
                                    TimedAutomataSystem *system, bool newSyntax);

} // namespace ZOLT

#endif

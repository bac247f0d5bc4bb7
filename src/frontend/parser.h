#ifndef ZARVIK_FRONTEND_PARSER_H
#define ZARVIK_FRONTEND_PARSER_H

// Entry points of the parser of the model and query language.
//
// A caller hands a text to an entry point with a builder and an error
// handler and says which part of a model the text holds. Everything the text
// contains reaches the caller through the builder's callbacks; everything
// wrong with it through the handler, with the position inside the text.
//
// Results: -1 when the parse failed (it could not resume after a syntax
// error, the state stack overflowed, or the part code is unknown);
// otherwise the number of parameters for part::PARAMETERS and 0 for every
// other part. A parse that resumed after syntax errors still succeeds:
// callers judge the text by the handler.
//
// Exceptions: a ZOLT::TypeException thrown by a builder callback is reported
// as a diagnostic and parsing goes on. Any other exception thrown by a
// callback or by the builder's `isType` (for example ZOLT::NotSupportedException),
// a scanner failure (ZOLT::TypeException) and std::logic_error for a parse
// started while another runs (from inside a callback) leave the entry point
// unchanged; the parser is ready for the next parse afterwards.
//
// One parse at a time in the process: the parser's state is process-wide.
// Builder and handler are borrowed for the duration of the call.

#include <cstdint>
#include <cstdio>

class ErrorHandler;

namespace ZOLT {
class ParserBuilder;
}

/// What a text holds; selects the start token of the parse.
typedef int32_t ModelPart;

namespace ZOLT {
namespace part {

/// The ModelPart codes by name (ZOLT::part::GUARD).
enum : ModelPart {
  MODEL = 0,              // a whole model; ends with modelEnd
  DECLARATIONS = 1,       // global declarations
  LOCAL_DECLARATIONS = 2, // local declarations of a template
  INSTANTIATION = 3,      // instantiations
  SYSTEM = 4,             // priorities, system line, progress measures
  PARAMETERS = 5,         // template parameters; the result counts them
  INVARIANT = 6,          // location invariant, left on the stack
  SELECT = 7,             // edge select
  GUARD = 8,              // edge guard, then procGuard
  SYNC = 9,               // edge synchronisation (procSync)
  ASSIGN = 10,            // edge assignment, then procUpdate
  EXPRESSION = 11,        // one expression, left on the stack
  PROPERTY = 12           // query list, one query per line
};

} // namespace part
} // namespace ZOLT

/// Parses the NUL-terminated `text` as `part` of a model in the new syntax
/// (`newSyntax`) or the older one. Expects: text, builder and errors are not
/// null.
int32_t parseModelText(const char *text, ZOLT::ParserBuilder *builder, ErrorHandler *errors,
                       bool newSyntax, ModelPart part);

/// Parses a whole model read from `file` (open, not owned) until its end.
/// Expects: file, builder and errors are not null.
int32_t parseModelFile(FILE *file, ZOLT::ParserBuilder *builder, ErrorHandler *errors,
                       bool newSyntax);

/// Parses the NUL-terminated query list `text`: -1 or 0. Each query reaches
/// the builder as one `property` call (or `propertyQuit`), in text order.
/// Expects: text, builder and errors are not null.
int32_t parsePropertyText(const char *text, ZOLT::ParserBuilder *builder, ErrorHandler *errors);

/// Parses a query list read from `file` (open, not owned) until its end.
int32_t parsePropertyFile(FILE *file, ZOLT::ParserBuilder *builder, ErrorHandler *errors);

/// The common core of the model entry points: parses the scanner's current
/// input (ZOLT::scanner::beginText or beginFile; without one the text is
/// empty) as `part` of a model. Expects: builder and errors are not null.
int32_t runModelParser(ZOLT::ParserBuilder *builder, ErrorHandler *errors, bool newSyntax,
                       ModelPart part);

/// The common core of the query entry points, over the current input.
int32_t runPropertyParser(ZOLT::ParserBuilder *builder, ErrorHandler *errors);

/// Makes the start token of `part` in the given syntax pending; a code
/// outside 0 to 12 leaves none pending, so the parse fails at its first
/// token.
void selectStartToken(ModelPart part, bool newSyntax);

namespace ZOLT {

/// True while an entry point's parse runs, that is while the builder's
/// callbacks come from parsed text; false between parses.
bool parsing();

using ::parseModelFile;
using ::parseModelText;
using ::parsePropertyFile;
using ::parsePropertyText;
using ::runModelParser;
using ::runPropertyParser;
using ::selectStartToken;
} // namespace ZOLT

#endif

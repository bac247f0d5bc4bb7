#ifndef ZARVIK_FRONTEND_PARSER_CONTEXT_H
#define ZARVIK_FRONTEND_PARSER_CONTEXT_H

// The state that the parser, the scanner and the parse entry points share.
// It is process-wide and serves one parse at a time: the generated parser
// and scanner keep their own state in globals too, so a second parse cannot
// run while one is running (the entry points refuse it).

#include "frontend/position.h"

#include <cstdint>
#include <deque>
#include <string>

class ErrorHandler;

namespace ZOLT {

class ParserBuilder;

struct ParseContext {
  /// Syntax mask of the running parse (syntax_t bits).
  int32_t syntax = 0;
  /// Start token the scanner delivers first; 0 once delivered.
  int startToken = 0;
  /// Builder and handler of the running parse (borrowed); null between
  /// parses.
  ParserBuilder *builder = nullptr;
  ErrorHandler *errors = nullptr;
  /// Position of the token scanned last; the scanner advances it.
  position_t position{1, 1, 1, 1};
  /// Position remembered at the last report of a syntax error.
  position_t lastError{1, 1, 1, 1};
  /// What a parse of parameters returns: their number.
  int32_t partResult = 0;
  /// Source of the last complete edge, for edges written without one.
  std::string lastEdgeSource;
  /// Texts of the identifier tokens scanned in the running parse, whole:
  /// the parser's token values point into them. A deque, so that keeping a
  /// new text never moves the older ones. Emptied when a parse ends.
  std::deque<std::string> texts;
  /// True while the generated parser runs.
  bool inParser = false;
};

extern ParseContext parseContext;

/// Tells the handler and the builder of the running parse the span of the
/// callback that follows.
void enterCallback(const position_t &span);

/// Reports `message` at `at` through the running parse's handler (if any),
/// then remembers the current token position as that of the last syntax
/// error. Used for syntax errors, scanner errors and the texts of error
/// productions. Expects: message is not null.
void reportSyntaxError(const position_t &at, const char *message);

/// Keeps `name` as the source of the last complete edge.
/// Expects: name is not null.
void rememberEdgeSource(const char *name);

/// The name of a grammar symbol as syntax-error messages print it ("$end",
/// "T_ID", "';'"); "" for a number that is no token symbol.
const char *tokenName(int symbol);

/// Runs the generated parser over the current scanner input: 0 when it
/// accepted, non-zero when it failed.
int runParser();

} // namespace ZOLT

#endif

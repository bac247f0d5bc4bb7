/*
 * Entry points start a parse. Each refuses to nest and points the scanner at a text or file.
 * runModelParser or runPropertyParser then sets the syntax mask and start token in the shared
 * parseContext. runWith installs the builder and handler, runs the generated parser, and
 * uninstalls them on return or on exception. ScannerInput releases the scanner input once the core
 * returns. The generated parser calls enterCallback, reportSyntaxError and rememberEdgeSource,
 * which work through parseContext.
 */
#include "frontend/parser.h"

#include "frontend/errorhandler.h"
#include "frontend/grammar.hpp"
#include "frontend/keywords.h"
#include "frontend/parser_context.h"
#include "frontend/parserbuilder.h"
#include "frontend/scanner.h"

#include <cassert>
#include <cstring>
#include <stdexcept>

namespace ZOLT {

// The one context the scanner, the parser and these entry points share, which is why only one
// parse can run at a time.
ParseContext parseContext;

void enterCallback(const position_t &span) {
  // Both pointers are dereferenced unchecked, so this must only be called while runWith has them
  // installed.
  parseContext.errors->setCurrentPosition(span.first_line, span.first_column, span.last_line,
                                          span.last_column);
  parseContext.builder->setPosition(span);
}

void reportSyntaxError(const position_t &at, const char *message) {
  assert(message != nullptr);
  // The handler is null between parses, so the report is skipped then, but lastError is still
  // updated.
  if (parseContext.errors != nullptr) {
    parseContext.errors->setCurrentPosition(at.first_line, at.first_column, at.last_line,
                                            at.last_column);
    parseContext.errors->handleError("%s", message);
  }
  // Remembers the current token position, not `at`.
  parseContext.lastError = parseContext.position;
}

void rememberEdgeSource(const char *name) {
  assert(name != nullptr);
  parseContext.lastEdgeSource = name;
}

bool parsing() { return parseContext.inParser; }

namespace {

void refuseNestedParse() {
  if (parsing()) {
    throw std::logic_error("A parse was started while another one was running");
  }
}

// Runs the parser with `builder` and `errors` installed from the first
// position; they are uninstalled afterwards, also when an exception leaves
// the parse. Returns the parser's verdict: true when it accepted.
bool runWith(ParserBuilder *builder, ErrorHandler *errors) {
  assert(builder != nullptr && errors != nullptr);
  refuseNestedParse();
  // This destructor runs on return and on exception, so a throwing callback still leaves the
  // context ready for the next parse. The texts are dropped because token values point into them.
  struct Uninstall {
    ~Uninstall() {
      parseContext.builder = nullptr;
      parseContext.errors = nullptr;
      parseContext.startToken = 0;
      parseContext.inParser = false;
      parseContext.texts.clear();
    }
  } uninstall;
  // Set first, so that an entry point called from inside a callback throws in refuseNestedParse.
  parseContext.inParser = true;
  parseContext.builder = builder;
  builder->setErrorHandler(errors);
  parseContext.position = position_t{1, 1, 1, 1};
  parseContext.errors = errors;
  return runParser() == 0;
}

// Releases the scanner input of an entry point when it returns or throws.
struct ScannerInput {
  ScannerInput() = default;
  ScannerInput(const ScannerInput &) = delete;
  ScannerInput &operator=(const ScannerInput &) = delete;
  // Runs after the core has returned and runWith has already uninstalled the builder and handler.
  ~ScannerInput() { scanner::finish(); }
};

} // namespace

} // namespace ZOLT

using namespace ZOLT;

void selectStartToken(ModelPart part, bool newSyntax) {
  static const int newTokens[] = {T_NEW,        T_NEW_DECLARATION, T_NEW_LOCAL_DECL, T_NEW_INST,
                                  T_NEW_SYSTEM, T_NEW_PARAMETERS,  T_NEW_INVARIANT,  T_NEW_SELECT,
                                  T_NEW_GUARD,  T_NEW_SYNC,        T_NEW_ASSIGN,     T_EXPRESSION,
                                  T_PROPERTY};
  static const int oldTokens[] = {T_OLD,        T_OLD_DECLARATION, T_OLD_LOCAL_DECL, T_OLD_INST,
                                  T_NEW_SYSTEM, T_OLD_PARAMETERS,  T_OLD_INVARIANT,  T_NEW_SELECT,
                                  T_OLD_GUARD,  T_NEW_SYNC,        T_OLD_ASSIGN,     T_EXPRESSION,
                                  T_PROPERTY};
  static_assert(sizeof(newTokens) == sizeof(oldTokens), "one start token per part and syntax");
  // There are 13 entries, indexed directly by codes 0 to 12. For example, part 8 (GUARD) selects
  // T_NEW_GUARD or T_OLD_GUARD.
  const ModelPart count = static_cast<ModelPart>(sizeof(newTokens) / sizeof(newTokens[0]));
  if (part < 0 || part >= count) {
    // With no start token pending, the parse fails at its first token and the model core returns
    // -1.
    parseContext.startToken = 0;
  } else {
    parseContext.startToken = newSyntax ? newTokens[part] : oldTokens[part];
  }
}

int32_t runModelParser(ParserBuilder *builder, ErrorHandler *errors, bool newSyntax,
                       ModelPart part) {
  refuseNestedParse();
  // For example, the new syntax gives 8 | 2 = 10.
  parseContext.syntax = SYNTAX_MODEL | (newSyntax ? SYNTAX_NEW : SYNTAX_OLD);
  selectStartToken(part, newSyntax);
  // Reset so that every part except PARAMETERS, whose count the parser stores here, returns 0.
  parseContext.partResult = 0;
  if (!runWith(builder, errors)) {
    return -1;
  }
  return parseContext.partResult;
}

int32_t runPropertyParser(ParserBuilder *builder, ErrorHandler *errors) {
  refuseNestedParse();
  parseContext.syntax = SYNTAX_PROPERTY;
  // false does not matter here: PROPERTY maps to T_PROPERTY in both tables.
  selectStartToken(part::PROPERTY, false);
  return runWith(builder, errors) ? 0 : -1;
}

int32_t parseModelText(const char *text, ParserBuilder *builder, ErrorHandler *errors,
                       bool newSyntax, ModelPart part) {
  assert(text != nullptr);
  refuseNestedParse();
  // Declared before beginText, so the input is released even when the parse throws.
  ScannerInput input;
  scanner::beginText(text);
  return runModelParser(builder, errors, newSyntax, part);
}

int32_t parseModelFile(FILE *file, ParserBuilder *builder, ErrorHandler *errors, bool newSyntax) {
  assert(file != nullptr);
  refuseNestedParse();
  ScannerInput input;
  scanner::beginFile(file);
  return runModelParser(builder, errors, newSyntax, part::MODEL);
}

int32_t parsePropertyText(const char *text, ParserBuilder *builder, ErrorHandler *errors) {
  assert(text != nullptr);
  refuseNestedParse();
  ScannerInput input;
  scanner::beginText(text);
  return runPropertyParser(builder, errors);
}

int32_t parsePropertyFile(FILE *file, ParserBuilder *builder, ErrorHandler *errors) {
  assert(file != nullptr);
  refuseNestedParse();
  ScannerInput input;
  scanner::beginFile(file);
  return runPropertyParser(builder, errors);
}

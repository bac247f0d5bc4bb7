#include "typechecker/entrypoints.h"

#include "frontend/expressionbuilder.h"
#include "frontend/parser.h"
#include "frontend/systembuilder.h"
#include "frontend/xmlreader.h"
#include "typechecker/typechecker.h"

#include <cassert>
#include <cctype>

namespace ZOLT {

namespace {

/// Walks the whole system with a fresh checker when reading reported no
/// error. The checker is gone (and uninstalled from the handler) on return.
void checkSystem(ErrorHandler *errors, TimedAutomataSystem *system) {
  if (errors->hasErrors())
    return;
  TypeChecker checker(system, errors);
  system->accept(checker);
}

bool isBlank(const char *text) {
  for (const char *c = text; *c != '\0'; ++c) {
    if (!std::isspace(static_cast<unsigned char>(*c)))
      return false;
  }
  return true;
}

} // namespace

int loadXmlModelFromMemory(const char *text, ErrorHandler *errors, TimedAutomataSystem *system,
                           bool newSyntax) {
  assert(text && errors && system);
  SystemBuilder builder(*system);
  builder.setErrorHandler(errors);
  // A blank text holds no document, and a text libxml2 cannot open (too
  // long for its int length, or out of memory) cannot be read at all.
  const int result = isBlank(text) ? -1 : readXmlFromMemory(text, &builder, errors, newSyntax);
  if (result != 0) {
    // Not a model: said in the handler, so that no caller adopts an empty
    // system as a model read without errors.
    if (!errors->hasErrors()) {
      errors->setCurrentPath(nullptr);
      errors->handleError("%s", "Missing nta element");
    }
    return result;
  }
  checkSystem(errors, system);
  return 0;
}

int loadXmlModelFromFile(const char *fileName, ErrorHandler *errors, TimedAutomataSystem *system,
                         bool newSyntax) {
  assert(fileName && errors && system);
  SystemBuilder builder(*system);
  builder.setErrorHandler(errors);
  const int result = readXmlFromFile(fileName, &builder, errors, newSyntax);
  if (result != 0)
    return result;
  checkSystem(errors, system);
  return 0;
}

bool loadTextModelFromMemory(const char *text, ErrorHandler *errors, TimedAutomataSystem *system,
                             bool newSyntax) {
  assert(text && errors && system);
  SystemBuilder builder(*system);
  parseModelText(text, &builder, errors, newSyntax, part::MODEL);
  checkSystem(errors, system);
  return !errors->hasErrors();
}

bool loadTextModelFromFile(FILE *file, ErrorHandler *errors, TimedAutomataSystem *system,
                           bool newSyntax) {
  assert(file && errors && system);
  SystemBuilder builder(*system);
  parseModelFile(file, &builder, errors, newSyntax);
  checkSystem(errors, system);
  return !errors->hasErrors();
}

expression_t parseCheckedExpression(const char *text, ErrorHandler *errors,
                                    TimedAutomataSystem *system, bool newSyntax) {
  assert(text && errors && system);
  ExpressionBuilder builder(*system);
  parseModelText(text, &builder, errors, newSyntax, part::EXPRESSION);
  expression_t result;
  if (!builder.getExpressions().empty())
    result = builder.getExpressions().top();
  if (!errors->hasErrors()) {
    TypeChecker checker(system, errors);
    checker.checkStandaloneExpression(result);
  }
  return result;
}

} // namespace ZOLT

// Instantiation, the system line, progress measures, the update expressions,
// the builder's lifecycle and its recovery from unfinished constructs.

#include "frontend/systembuilder.h"

#include "frontend/parser.h"

namespace ZOLT {

// --- Lifecycle -------------------------------------------------------------------

SystemBuilder::SystemBuilder(TimedAutomataSystem &system)
    : ExpressionBuilder(system), templateSets(frame_t::createFrame()),
      parameters(frame_t::createFrame()) {}

SystemBuilder::~SystemBuilder() {
  // The bottom block is a function's body and stays with the function.
  while (blocks.size() > 1) {
    delete blocks.back().block;
    blocks.pop_back();
  }
}

void SystemBuilder::setErrorHandler(ErrorHandler *handler) {
  ExpressionBuilder::setErrorHandler(handler);
  closeUnfinished();
  // A head whose function or template never began (a syntax error cut it
  // off) leaves its parameters and template sets behind; a new text does
  // not inherit them. Between texts they must survive: the XML reader
  // parses a template's parameters and then begins the template itself.
  templateSets = frame_t::createFrame();
  parameters = frame_t::createFrame();
}

void SystemBuilder::modelEnd() {
  closeQuantifierScopes();
  closeTemplate();
  refusedTemplates = 0;
}

declarations_t &SystemBuilder::getCurrentDeclarations() {
  if (currentTemplate != nullptr)
    return *currentTemplate;
  return system->getGlobals();
}

// --- Recovery --------------------------------------------------------------------

bool SystemBuilder::inRefusedTemplate() {
  // A refused template lives inside one text.
  if (!parsing())
    refusedTemplates = 0;
  return refusedTemplates > 0;
}

void SystemBuilder::closeLeftovers() {
  closeQuantifierScopes();
  // The XML reader's own callbacks come between texts, when no parse runs.
  if (!parsing())
    closeUnfinished();
}

void SystemBuilder::closeUnfinished() {
  closeQuantifierScopes();
  closeFunction();
  refusedTemplates = 0;
  if (edgeFromText)
    closeEdge();
  if (templateFromText)
    closeTemplate();
}

void SystemBuilder::closeFunction() {
  // Blocks above the body were never attached to anything.
  while (blocks.size() > 1) {
    delete blocks.back().block;
    blocks.pop_back();
  }
  blocks.clear();
  iterations.clear();
  if (currentFunction != nullptr)
    closeScopesTo(functionMark);
  currentFunction = nullptr;
}

void SystemBuilder::closeEdge() {
  if (edgeState == EdgeState::OPEN)
    closeScopesTo(edgeMark);
  edgeState = EdgeState::NONE;
  edgeFromText = false;
  currentEdge = nullptr;
}

void SystemBuilder::closeTemplate() {
  closeFunction();
  closeEdge();
  if (currentTemplate != nullptr)
    closeScopesTo(templateMark);
  currentTemplate = nullptr;
  templateFromText = false;
}

// --- Instantiation and the system line ---------------------------------------------

void SystemBuilder::instantiationBegin(const char *, const char *) {}

void SystemBuilder::instantiationEnd(const char *name, const char *templ, uint32_t arguments) {
  closeQuantifierScopes();
  closeTemplate();
  std::vector<expression_t> values;
  const bool complete = takeExpressions(arguments, values);

  symbol_t symbol;
  if (!resolve(templ, symbol))
    throw TypeException("Unknown identifier");
  if (baseOf(symbol.getType()) != type_t::TEMPLATE)
    throw TypeException("Not a template: %s", templ);

  const frame_t formals = symbol.getType().getParameters();
  const uint32_t k = formals.empty() ? 0 : static_cast<uint32_t>(formals.getSize());
  if (arguments < k)
    report("Too few arguments");
  if (arguments > k)
    report("Too many arguments");
  if (values.size() > k)
    values.resize(k); // the surplus at the end of the list is dropped

  // Arguments are bound as written: nothing is checked or evaluated here.
  instance_t &instance = system->addInstance(name, static_cast<template_t *>(symbol.getData()));
  for (uint32_t i = 0; i < values.size(); ++i)
    instance.arguments[formals[static_cast<int32_t>(i)]] = values[i];
  if (!complete)
    missingExpression();
}

void SystemBuilder::process(const char *name) {
  closeQuantifierScopes();
  closeTemplate();
  symbol_t symbol;
  if (!resolve(name, symbol))
    throw TypeException("No such template: %s", name);
  // Throws "Not a template: %s" or "Invalid use of parameterised template: %s".
  system->addProcess(symbol);
}

void SystemBuilder::declProgress(bool guard) {
  closeQuantifierScopes();
  closeTemplate();
  expression_t measure, condition;
  bool complete = takeExpression(measure);
  if (guard)
    complete = takeExpression(condition) && complete;
  system->addProgressMeasure(getCurrentDeclarations(), guard ? condition : expression_t(), measure);
  if (!complete)
    missingExpression();
}

void SystemBuilder::beforeUpdate() {
  closeQuantifierScopes();
  expression_t update;
  const bool complete = takeExpression(update);
  system->setBeforeUpdate(update);
  if (!complete)
    missingExpression();
}

void SystemBuilder::afterUpdate() {
  closeQuantifierScopes();
  expression_t update;
  const bool complete = takeExpression(update);
  system->setAfterUpdate(update);
  if (!complete)
    missingExpression();
}

void SystemBuilder::priorityFirst(const char *) { throw TypeException("Priority syntax disabled"); }
void SystemBuilder::priorityEqual(const char *) { throw TypeException("Priority syntax disabled"); }
void SystemBuilder::priorityLess(const char *) { throw TypeException("Priority syntax disabled"); }

} // namespace ZOLT

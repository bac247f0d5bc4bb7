// Templates, locations and edges.

#include "frontend/systembuilder.h"

#include "frontend/constants.h"
#include "frontend/parser.h"

namespace ZOLT {

// A template-set, select or loop binding ranges over a bounded scalar or
// integer type.
void SystemBuilder::checkBinding(const type_t &type) {
  // Example: `int[0,3]` passes, while a plain `int` throws "Range expected" and a bool throws
  // "Scalar type expected".
  const type_t base = baseOf(type);
  if (base != type_t::SCALAR && base != type_t::INT)
    throw TypeException("Scalar type expected");
  if (type.getRange().first.empty())
    throw TypeException("Range expected");
}

// The set's type is popped from the type stack, and the set waits in templateSets for the next
// procBegin.
void SystemBuilder::procTemplateSet(const char *name) {
  closeQuantifierScopes();
  TypeEntry entry;
  if (!takeType(entry))
    missingType();
  checkBinding(entry.type);
  templateSets.addSymbol(name, entry.type);
}

void SystemBuilder::procBegin(const char *name, uint32_t, uint32_t) {
  closeLeftovers();
  if (currentFunction != nullptr)
    closeFunction();
  if (currentTemplate != nullptr) {
    // The counter marks the refused template, so its locations and edges are ignored and its
    // procEnd does not close the enclosing template.
    if (parsing() && !templateFromText) {
      // A text inside a template read from a document declares another
      // template: refused, with its body up to its end.
      ++refusedTemplates;
      templateSets = frame_t::createFrame();
      parameters = frame_t::createFrame();
      throw TypeException("Template declarations are not allowed inside templates");
    }
    // A template that an earlier construct left unfinished.
    closeTemplate();
  }
  // Every scope above the first is dropped, so the template frame is pushed straight above it.
  closeScopesTo(1);

  // A clash with a global name is only reported. The template is added all the same.
  if (system->getGlobals().frame.indexOf(name) != -1)
    report("Identifier defined multiple times");
  template_t &templ = system->addTemplate(name, templateSets, parameters);
  currentTemplate = &templ;
  // Records whether a parse is running, so that closeUnfinished closes only a template that a text
  // opened.
  templateFromText = parsing();
  templateMark = scopeDepth();
  pushFrame(templ.frame);
  templateSets = frame_t::createFrame();
  parameters = frame_t::createFrame();
}

// The end of a refused template only lowers the counter. The enclosing template stays open.
void SystemBuilder::procEnd() {
  closeLeftovers();
  if (inRefusedTemplate()) {
    --refusedTemplates;
    return;
  }
  closeTemplate();
}

void SystemBuilder::procState(const char *name, bool hasInvariant) {
  closeLeftovers();
  expression_t invariant;
  bool complete = true;
  // The invariant is taken even inside a refused template, so the expression stack stays balanced.
  // An incomplete invariant is stored as an empty expression.
  if (hasInvariant)
    complete = takeExpression(invariant);
  if (!inRefusedTemplate()) {
    if (currentFunction != nullptr)
      closeFunction();
    closeEdge();
    if (currentTemplate == nullptr)
      throw TypeException("Location or edge outside of a template");
    // Throws "Duplicate definition of %s" with the location added.
    system->addLocation(*currentTemplate, name, complete ? invariant : expression_t());
  }
  if (!complete)
    missingExpression();
}

void SystemBuilder::markLocation(const char *name, int32_t flag, int32_t conflict,
                                 const char *conflictText) {
  closeLeftovers();
  if (inRefusedTemplate())
    return;
  if (currentFunction != nullptr)
    closeFunction();
  closeEdge();
  symbol_t symbol;
  if (!resolve(name, symbol) || baseOf(symbol.getType()) != type_t::LOCATION) {
    report("Location expected");
    return;
  }
  const type_t type = symbol.getType();
  // Example: committing a location that is already urgent gives the report and leaves its prefixes
  // unchanged. Setting a flag it already has changes nothing.
  if (type.hasPrefix(conflict)) {
    report("%s", conflictText);
    return;
  }
  if (!type.hasPrefix(flag))
    symbol.setType(type.setPrefix(true, flag));
}

void SystemBuilder::procStateCommit(const char *name) {
  markLocation(name, prefix::COMMITTED, prefix::URGENT,
               "States cannot be committed and urgent at the same time");
}

void SystemBuilder::procStateUrgent(const char *name) {
  markLocation(name, prefix::URGENT, prefix::COMMITTED,
               "States cannot be committed and urgent at the same time");
}

void SystemBuilder::procStateWinning(const char *name) {
  markLocation(name, prefix::WINNING, prefix::LOSING,
               "States cannot be winning and losing at the same time");
}

void SystemBuilder::procStateLosing(const char *name) {
  markLocation(name, prefix::LOSING, prefix::WINNING,
               "States cannot be winning and losing at the same time");
}

void SystemBuilder::procStateInit(const char *name) {
  closeLeftovers();
  if (inRefusedTemplate())
    return;
  if (currentFunction != nullptr)
    closeFunction();
  closeEdge();
  symbol_t symbol;
  if (currentTemplate == nullptr || !resolve(name, symbol) ||
      baseOf(symbol.getType()) != type_t::LOCATION)
    throw TypeException("Location expected");
  // A later call replaces the initial location set by an earlier one.
  currentTemplate->initial = symbol;
}

void SystemBuilder::procEdgeBegin(const char *from, const char *to, bool control) {
  closeLeftovers();
  if (currentFunction != nullptr)
    closeFunction();
  closeEdge();
  // From here until procEdgeEnd, labels belong to this edge or are dropped
  // with it.
  edgeState = EdgeState::REFUSED;
  edgeFromText = parsing();
  if (inRefusedTemplate())
    return;
  if (currentTemplate == nullptr)
    throw TypeException("Location or edge outside of a template");
  // Keeps the template frame and drops any deeper scopes left open.
  closeScopesTo(templateMark + 1);

  // Names resolve through the template's frame and then the global one.
  symbol_t source, target;
  if (!resolve(from, source) || baseOf(source.getType()) != type_t::LOCATION)
    throw TypeException("No such location (source)");
  if (!resolve(to, target) || baseOf(target.getType()) != type_t::LOCATION)
    throw TypeException("No such location (destination)");

  edge_t &edge = system->addEdge(*currentTemplate, source, target, control);
  // The guard and update are constant 1 until procGuard or procUpdate replace them.
  edge.guard = makeConstant(1);
  edge.assignment = makeConstant(1);
  edge.select = frame_t::createFrame(innermost());
  // The depth is taken before the select frame is pushed, so closeEdge removes that frame.
  edgeMark = scopeDepth();
  pushFrame(edge.select);
  currentEdge = &edge;
  edgeState = EdgeState::OPEN;
}

void SystemBuilder::procEdgeEnd(const char *, const char *) {
  closeLeftovers();
  closeEdge();
}

// The expression of a label: taken from the stack in every case; true when
// it goes to an open edge. Without any edge the label is refused.
bool SystemBuilder::takeLabelExpression(expression_t &out) {
  // The expression is taken before the edge state is checked, so the stack stays balanced even
  // when the label is dropped or refused.
  closeQuantifierScopes();
  const bool complete = takeExpression(out);
  if (edgeState == EdgeState::NONE)
    throw TypeException("Label is not part of an edge");
  if (!complete)
    missingExpression();
  return edgeState == EdgeState::OPEN;
}

void SystemBuilder::procSelect(const char *name) {
  closeQuantifierScopes();
  TypeEntry entry;
  // As with label expressions, the type is taken before any check. A refused edge discards it.
  const bool complete = takeType(entry);
  if (edgeState == EdgeState::NONE)
    throw TypeException("Label is not part of an edge");
  if (!complete)
    missingType();
  if (edgeState != EdgeState::OPEN)
    return;
  checkBinding(entry.type);
  currentEdge->select.addSymbol(name, entry.type);
}

void SystemBuilder::procGuard() {
  expression_t guard;
  if (takeLabelExpression(guard))
    currentEdge->guard = guard;
}

void SystemBuilder::procSync(int32_t type) {
  expression_t channel;
  // The channel is wrapped in a sync expression that carries the kind passed in by the parser.
  if (takeLabelExpression(channel))
    currentEdge->sync = expression_t::createSync(position, channel, type);
}

void SystemBuilder::procUpdate() {
  expression_t assignment;
  if (takeLabelExpression(assignment))
    currentEdge->assignment = assignment;
}

} // namespace ZOLT

/*
 * Tracks the template number and the document path for the type checker and passes its diagnostics
 * to the error handler under that path. visitTemplateBefore and visitTemplateAfter set and reset
 * the number, and the path setters read it, so a setter called inside a template must run after
 * visitTemplateBefore. Each report installs this object as the handler's current path, and the
 * destructor removes it again.
 */
#include "typechecker/contextvisitor.h"

namespace ZOLT {

ContextVisitor::ContextVisitor(ErrorHandler *handler) : errorHandler(handler) {}

ContextVisitor::~ContextVisitor() {
  // The handler keeps the last installed path; a dangling one would be read
  // by the next diagnostic anybody makes through this handler.
  if (errorHandler && errorHandler->getCurrentPath() == static_cast<XPath *>(this)) {
    errorHandler->setCurrentPath(nullptr);
  }
}

bool ContextVisitor::visitTemplateBefore(template_t &templ) {
  // The number is zero-based; the paths add 1 to it.
  templateNumber = templ.number;
  return true;
}

// After this, setDeclarationPath again yields the global declaration path.
void ContextVisitor::visitTemplateAfter(template_t &) { templateNumber = -1; }

std::string ContextVisitor::getPath() { return path; }

// Installed at each report rather than once, so the handler reads this object's path whatever was
// installed in between.
void ContextVisitor::prepareReport(const expression_t &expr) {
  errorHandler->setCurrentPath(this); // also resets the position
  if (!expr.empty())
    errorHandler->setCurrentPosition(expr.getPosition());
}

void ContextVisitor::handleError(const expression_t &expr, const std::string &message) {
  if (!errorHandler)
    return;
  prepareReport(expr);
  errorHandler->handleError("%s", message.c_str());
}

void ContextVisitor::handleWarning(const expression_t &expr, const std::string &message) {
  if (!errorHandler)
    return;
  prepareReport(expr);
  errorHandler->handleWarning("%s", message.c_str());
}

std::string ContextVisitor::templatePath() const {
  return "/nta/template[" + std::to_string(templateNumber + 1) + "]";
}

std::string ContextVisitor::edgeLabelPath(const edge_t &edge, const char *kind) const {
  // Template number 2 and edge number 4 with kind "guard" give
  // /nta/template[3]/transition[5]/label[@kind="guard"].
  return templatePath() + "/transition[" + std::to_string(edge.number + 1) + "]/label[@kind=\"" +
         kind + "\"]";
}

void ContextVisitor::setDeclarationPath() {
  path = templateNumber == -1 ? std::string("/nta/declaration") : templatePath() + "/declaration";
}

void ContextVisitor::setParameterPath() { path = templatePath() + "/parameter"; }

void ContextVisitor::setInvariantPath(const location_t &location) {
  path = templatePath() + "/location[" + std::to_string(location.number + 1) +
         "]/label[@kind=\"invariant\"]";
}

void ContextVisitor::setSelectPath(const edge_t &edge) { path = edgeLabelPath(edge, "select"); }
void ContextVisitor::setGuardPath(const edge_t &edge) { path = edgeLabelPath(edge, "guard"); }
void ContextVisitor::setSyncPath(const edge_t &edge) {
  path = edgeLabelPath(edge, "synchronisation");
}
void ContextVisitor::setAssignmentPath(const edge_t &edge) {
  path = edgeLabelPath(edge, "assignment");
}

void ContextVisitor::setInstantiationPath() { path = "/nta/instantiation"; }

void ContextVisitor::setSystemPath() { path = "/nta/system"; }

// Diagnostics made after this carry the empty path until a setter runs.
void ContextVisitor::clearPath() { path.clear(); }

} // namespace ZOLT

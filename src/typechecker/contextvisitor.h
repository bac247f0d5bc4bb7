#ifndef ZARVIK_TYPECHECKER_CONTEXTVISITOR_H
#define ZARVIK_TYPECHECKER_CONTEXTVISITOR_H

// The place in the XML model document that the type checker is looking at,
// and the reporting of diagnostics there.

#include "frontend/errorhandler.h"
#include "frontend/expression.h"
#include "frontend/system.h"

#include <cstdint>
#include <string>

namespace ZOLT {

/// A system visitor that knows which XML element holds the text being
/// checked and reports errors and warnings at it.
///
/// The object is itself the `XPath` that the error handler asks for the
/// path when a diagnostic is made, so a diagnostic carries the path that is
/// current at the moment of the report. The path is set by the checks just
/// before they look at a label or declaration and stays current until the
/// next setter replaces it; a new visitor holds the empty path.
///
/// Ownership: the handler is borrowed (it may be null, and then nothing is
/// reported) and must outlive the visitor. While the visitor reports, the
/// handler keeps a pointer to it as its current path; the destructor takes
/// that pointer back, so the handler never points to a destroyed visitor.
class ContextVisitor : public SystemVisitor, public XPath {
public:
  /// Template number -1, empty path; `handler` may be null.
  explicit ContextVisitor(ErrorHandler *handler);
  /// Uninstalls this object from the handler when it is the handler's
  /// current path; otherwise leaves the handler alone.
  ~ContextVisitor() override;

  ContextVisitor(const ContextVisitor &) = delete;
  ContextVisitor &operator=(const ContextVisitor &) = delete;

  /// Remembers the template's number for the paths of its elements;
  /// returns true so the walk descends into the template.
  bool visitTemplateBefore(template_t &templ) override;
  /// Back outside any template (-1).
  void visitTemplateAfter(template_t &templ) override;

  /// A copy of the current path.
  std::string getPath() override;

  /// Reports `message` as an error at the position of `expr` (which may be
  /// empty: its position is then absent) with the current path. Does
  /// nothing without a handler. The message is stored as it stands (it is
  /// never read as a format).
  void handleError(const expression_t &expr, const std::string &message);
  /// As `handleError`, as a warning.
  void handleWarning(const expression_t &expr, const std::string &message);

  // Path setters; each replaces the path as a whole. N is the current
  // template number + 1, L and E the location's and the edge's number + 1.
  /// "/nta/declaration" outside a template, else
  /// "/nta/template[N]/declaration".
  void setDeclarationPath();
  /// "/nta/template[N]/parameter".
  void setParameterPath();
  /// "/nta/template[N]/location[L]/label[@kind=\"invariant\"]".
  void setInvariantPath(const location_t &location);
  /// "/nta/template[N]/transition[E]/label[@kind=\"select\"]".
  void setSelectPath(const edge_t &edge);
  /// As above with kind "guard".
  void setGuardPath(const edge_t &edge);
  /// As above with kind "synchronisation".
  void setSyncPath(const edge_t &edge);
  /// As above with kind "assignment".
  void setAssignmentPath(const edge_t &edge);
  /// "/nta/instantiation".
  void setInstantiationPath();
  /// "/nta/system", where the progress measures stand.
  void setSystemPath();
  /// The empty path.
  void clearPath();

  int32_t getTemplateNumber() const { return templateNumber; }
  ErrorHandler *getErrorHandler() const { return errorHandler; }

private:
  std::string templatePath() const;
  std::string edgeLabelPath(const edge_t &edge, const char *kind) const;
  /// Installs this path and the position of `expr` in the handler.
  void prepareReport(const expression_t &expr);

  int32_t templateNumber = -1;
  std::string path;
  ErrorHandler *errorHandler;
};

} // namespace ZOLT

#endif

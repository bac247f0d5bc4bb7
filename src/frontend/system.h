#ifndef ZARVIK_FRONTEND_SYSTEM_H
#define ZARVIK_FRONTEND_SYSTEM_H

// The parsed system: templates with locations and edges, instances,
// processes, global declarations and the update expressions of one model.
//
// Every named record is reachable from its owner's list and through the
// user data of its symbol, so records live in lists whose elements never
// move; their addresses stay valid for the life of the system.

#include "frontend/declarations.h"
#include "frontend/errorhandler.h"
#include "frontend/expression.h"
#include "frontend/statement.h"
#include "frontend/symbols.h"

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>

namespace ZOLT {

struct location_t {
  symbol_t symbol;        // in the template's frame, type LOCATION; user data this record
  expression_t invariant; // empty when none
  expression_t rate;      // filled by the type checker from the invariant
  int32_t number = 0;     // index in the template's locations
};

struct edge_t {
  int32_t number = 0;           // within its template, from 0
  bool controllable = true;     // false for the uncontrollable arrow
  location_t *source = nullptr; // of the same template; not owned
  location_t *target = nullptr;
  frame_t select; // empty handle without select
  expression_t guard, assignment, sync;
};

struct template_t : declarations_t {
  symbol_t symbol;      // in the global frame, base TEMPLATE; user data this record
  int32_t number = 0;   // position in the system's templates
  symbol_t initial;     // initial location; empty until set
  frame_t templateSets; // symbols of the template head's sets
  frame_t parameters;
  std::list<location_t> locations;
  std::list<edge_t> edges;
};

/// An instantiation, or a process of the system line.
struct instance_t {
  symbol_t symbol;                            // in the global frame
  template_t *templ = nullptr;                // not owned
  std::map<symbol_t, expression_t> arguments; // parameter -> argument
  int32_t number = 0;                         // process number (processes only)
};

class TimedAutomataSystem;

/// A walk over a parsed system (see `TimedAutomataSystem::accept`). Every
/// operation has a default, so a visitor overrides only what it needs.
class SystemVisitor {
public:
  virtual ~SystemVisitor() {}
  virtual void visitSystemBefore(TimedAutomataSystem &) {}
  virtual void visitSystemAfter(TimedAutomataSystem &) {}
  virtual void visitVariable(variable_t &) {}
  /// True descends into the template.
  virtual bool visitTemplateBefore(template_t &) { return true; }
  virtual void visitTemplateAfter(template_t &) {}
  virtual void visitLocation(location_t &) {}
  virtual void visitEdge(edge_t &) {}
  virtual void visitInstance(instance_t &) {}
  virtual void visitProcess(instance_t &) {}
  virtual void visitFunction(function_t &) {}
  /// Never called by the walk: progress measures are not visited.
  virtual void visitProgressMeasure(progress_t &) {}
};

class TimedAutomataSystem {
public:
  /// The global frame holds the type names "bool", "int", "chan", "clock",
  /// "void", "scalar" and then the reference clock "t(0)", the first global
  /// variable.
  TimedAutomataSystem();
  virtual ~TimedAutomataSystem();
  TimedAutomataSystem(const TimedAutomataSystem &) = delete;
  TimedAutomataSystem &operator=(const TimedAutomataSystem &) = delete;

  std::list<template_t> &getTemplates() { return templates; }
  std::list<instance_t> &getInstances() { return instances; }
  std::list<instance_t> &getProcesses() { return processes; }
  declarations_t &getGlobals() { return globals; }
  std::set<symbol_t> &getConstants() { return constants; }
  std::map<symbol_t, expression_t> &getConstantValuation() { return constantValuation; }
  const std::list<template_t> &getTemplates() const { return templates; }
  const std::list<instance_t> &getInstances() const { return instances; }
  const std::list<instance_t> &getProcesses() const { return processes; }
  const declarations_t &getGlobals() const { return globals; }
  const std::set<symbol_t> &getConstants() const { return constants; }
  const std::map<symbol_t, expression_t> &getConstantValuation() const { return constantValuation; }

  expression_t getBeforeUpdate() const { return beforeUpdate; }
  expression_t getAfterUpdate() const { return afterUpdate; }
  void setBeforeUpdate(expression_t e) { beforeUpdate = std::move(e); }
  void setAfterUpdate(expression_t e) { afterUpdate = std::move(e); }

  /// Walks the system: `visitSystemBefore`, the global frame, then
  /// `visitSystemAfter`. A frame is walked by index, re-reading its size at
  /// each step (symbols added meanwhile are visited too); symbols without
  /// user data are skipped; array types are unwrapped to their element
  /// type; then by base: INT, BOOL, CLOCK, CHANNEL, SCALAR, RECORD ->
  /// `visitVariable`; LOCATION -> `visitLocation`; PROCESS ->
  /// `visitProcess`; FUNCTION -> `visitFunction`; INSTANCE ->
  /// `visitInstance`; TEMPLATE -> `visitTemplateBefore`, and when it answers
  /// true the template's frame, `visitEdge` per edge in order and
  /// `visitTemplateAfter`. Progress measures and update expressions are not
  /// visited.
  void accept(SystemVisitor &visitor);

  /// A new template: its symbol in the global frame (a template type over
  /// `parameters`, user data the record), numbered after the last one, with
  /// a frame under the global frame holding first the symbols of
  /// `templateSets`, then those of `parameters` (shared). No duplicate check.
  /// Note the order: template sets before parameters.
  template_t &addTemplate(const std::string &name, frame_t templateSets, frame_t parameters);

  /// A new location of `t`, numbered by its index. Throws TypeException
  /// "Duplicate definition of %s" when `t`'s own frame already had the
  /// name; the location and its symbol stay in place.
  location_t &addLocation(template_t &t, const std::string &name, expression_t invariant);

  /// A new edge of `t` between the locations of the two symbols (their user
  /// data), numbered after the last one; guard, assignment and sync empty.
  /// Expects: both symbols carry location records.
  edge_t &addEdge(template_t &t, symbol_t source, symbol_t target, bool controllable);

  /// A new instance of `templ` named `name` in the global frame (type
  /// INSTANCE); the caller fills its arguments. No duplicate check.
  instance_t &addInstance(const std::string &name, template_t *templ);

  /// A process of the system line for `symbol`, an instance (whose template
  /// and arguments are copied) or a parameterless template. Its symbol, of
  /// a process type over the template's frame wrapped in one array per
  /// template set (last set innermost), is added under the same name to the
  /// global frame and replaces `symbol`. Throws TypeException "Invalid use
  /// of parameterised template: %s" or "Not a template: %s", having added
  /// nothing.
  instance_t &addProcess(symbol_t &symbol);

  /// A variable of the global or a template's declarations. Throws
  /// TypeException "Duplicate definition of identifier %s" when the frame
  /// already had the name (the record and symbol stay, without
  /// initialiser). A const variable is entered into the constants and the
  /// constant valuation.
  variable_t &addVariable(declarations_t &declarations, type_t type, const std::string &name,
                          expression_t initialiser);

  /// A variable local to a function body, entered into `frame` (the scope of
  /// the enclosing block) and the function's variables; never a constant of
  /// the system. Throws as the other form.
  variable_t &addVariable(function_t &function, frame_t frame, type_t type, const std::string &name,
                          expression_t initialiser);

  /// Appends a progress measure.
  void addProgressMeasure(declarations_t &declarations, expression_t guard, expression_t measure);

private:
  variable_t &addVariable(std::list<variable_t> &list, frame_t &frame, type_t type,
                          const std::string &name, expression_t initialiser);
  void walk(const frame_t &frame, SystemVisitor &visitor);

  std::list<template_t> templates;
  std::list<instance_t> instances;
  std::list<instance_t> processes;
  std::set<symbol_t> constants;
  std::map<symbol_t, expression_t> constantValuation;
  declarations_t globals;
  expression_t beforeUpdate;
  expression_t afterUpdate;
};

} // namespace ZOLT

#endif

/*
 * Builds the parsed system and walks it for visitors. Each add method appends a record to a
 * std::list, whose elements never move, and enters a symbol into a frame whose user data points
 * back to that record. Numbers come from the last record of the list, or from the list size for
 * locations. `accept` and `walk` reach the records only through frame symbols: they dispatch on
 * the element type's base and cast the user data to the matching record type.
 */
#include "frontend/system.h"

#include <cassert>

namespace ZOLT {

namespace {

// The number after the last record of a list, 0 for an empty list.
template <typename T> int32_t nextNumber(const std::list<T> &list) {
  return list.empty() ? 0 : list.back().number + 1;
}

} // namespace

TimedAutomataSystem::TimedAutomataSystem() {
  globals.frame = frame_t::createFrame();
  globals.frame.addSymbol("bool", type_t::createTypeName(type_t::BOOL));
  globals.frame.addSymbol("int", type_t::createTypeName(type_t::INT));
  globals.frame.addSymbol("chan", type_t::createTypeName(type_t::CHANNEL));
  globals.frame.addSymbol("clock", type_t::createTypeName(type_t::CLOCK));
  globals.frame.addSymbol("void", type_t::createTypeName(type_t::VOID));
  globals.frame.addSymbol("scalar", type_t::createTypeName(type_t::SCALAR));
  // Added after the six type names, so it is the seventh global symbol. It has no CONSTANT prefix,
  // so it never enters the constants.
  addVariable(globals, type_t::CLOCK, "t(0)", expression_t());
}

TimedAutomataSystem::~TimedAutomataSystem() = default;

template_t &TimedAutomataSystem::addTemplate(const std::string &name, frame_t templateSets,
                                             frame_t parameters) {
  // Read before `emplace_back`: afterwards `back()` would be the new record, whose default number
  // 0 would always give 1.
  const int32_t number = nextNumber(templates);
  type_t type = type_t::createTemplate(parameters);
  templates.emplace_back();
  template_t &t = templates.back();
  t.symbol = globals.frame.addSymbol(name, type, &t);
  t.templateSets = templateSets;
  t.parameters = parameters;
  // Template sets are added before parameters, so a parameter with the same name as a set replaces
  // the set in the name index and is what `resolve` finds.
  t.frame = frame_t::createFrame(globals.frame);
  t.frame.addAll(templateSets);
  t.frame.addAll(parameters);
  t.number = number;
  return t;
}

location_t &TimedAutomataSystem::addLocation(template_t &t, const std::string &name,
                                             expression_t invariant) {
  // Checked before `addSymbol`, which indexes the name; afterwards `indexOf` would always find it.
  // Only this frame is searched, so a global of the same name is shadowed rather than refused.
  const bool duplicate = t.frame.indexOf(name) != -1;
  t.locations.emplace_back();
  location_t &l = t.locations.back();
  l.symbol = t.frame.addSymbol(name, type_t::LOCATION, &l);
  // The index in the list, so the third location gets 2.
  l.number = int32_t(t.locations.size() - 1);
  l.invariant = std::move(invariant);
  if (duplicate)
    throw TypeException("Duplicate definition of %s", name.c_str());
  return l;
}

edge_t &TimedAutomataSystem::addEdge(template_t &t, symbol_t source, symbol_t target,
                                     bool controllable) {
  assert(!source.empty() && !target.empty());
  const int32_t number = nextNumber(t.edges);
  t.edges.emplace_back();
  edge_t &e = t.edges.back();
  // Casts the user data to a location without checking the symbol's type.
  e.source = static_cast<location_t *>(source.getData());
  e.target = static_cast<location_t *>(target.getData());
  e.controllable = controllable;
  e.number = number;
  return e;
}

instance_t &TimedAutomataSystem::addInstance(const std::string &name, template_t *templ) {
  instances.emplace_back();
  instance_t &i = instances.back();
  i.symbol = globals.frame.addSymbol(name, type_t::INSTANCE, &i);
  i.templ = templ;
  return i;
}

instance_t &TimedAutomataSystem::addProcess(symbol_t &symbol) {
  assert(!symbol.empty());
  const int32_t number = nextNumber(processes);
  const type_t base = symbol.getType().getBase();
  template_t *templ;
  const instance_t *instance = nullptr;
  if (base == type_t::INSTANCE) {
    instance = static_cast<const instance_t *>(symbol.getData());
    templ = instance->templ;
    assert(templ);
  } else if (base == type_t::TEMPLATE) {
    // An empty frame and a frame of size 0 both count as parameterless.
    frame_t parameters = symbol.getType().getParameters();
    if (!parameters.empty() && parameters.getSize() > 0)
      throw TypeException("Invalid use of parameterised template: %s", symbol.getName().c_str());
    templ = static_cast<template_t *>(symbol.getData());
  } else {
    throw TypeException("Not a template: %s", symbol.getName().c_str());
  }

  processes.emplace_back();
  instance_t &p = processes.back();
  p.templ = templ;
  if (instance)
    p.arguments = instance->arguments;

  // One array level per template set; the first set is the outermost.
  type_t type = type_t::createProcess(templ->frame);
  const frame_t &sets = templ->templateSets;
  // Runs from the last set to the first, so for sets A, B the type becomes array[A] of array[B] of
  // the process.
  for (int32_t i = sets.empty() ? 0 : sets.getSize(); i-- > 0;)
    type = type_t::createArray(sets[i].getType(), type);

  // The same name now resolves to the process. The instance or template symbol stays listed and is
  // still visited by `walk`.
  symbol = globals.frame.addSymbol(symbol.getName(), type, &p);
  p.symbol = symbol;
  p.number = number;
  return p;
}

variable_t &TimedAutomataSystem::addVariable(std::list<variable_t> &list, frame_t &frame,
                                             type_t type, const std::string &name,
                                             expression_t initialiser) {
  const bool duplicate = frame.indexOf(name) != -1;
  list.emplace_back();
  variable_t &v = list.back();
  v.symbol = frame.addSymbol(name, std::move(type), &v);
  // Thrown after the symbol is added and before the initialiser is stored.
  if (duplicate)
    throw TypeException("Duplicate definition of identifier %s", name.c_str());
  v.initialiser = std::move(initialiser);
  return v;
}

variable_t &TimedAutomataSystem::addVariable(declarations_t &declarations, type_t type,
                                             const std::string &name, expression_t initialiser) {
  variable_t &v = addVariable(declarations.variables, declarations.frame, type, name, initialiser);
  // `type` was copied into the inner call, not moved, so its prefix can still be read here. On a
  // duplicate the exception skips this, so no constant is recorded.
  if (type.hasPrefix(prefix::CONSTANT)) {
    constants.insert(v.symbol);
    // The stored initialiser may be empty when the declaration had none.
    constantValuation[v.symbol] = v.initialiser;
  }
  return v;
}

variable_t &TimedAutomataSystem::addVariable(function_t &function, frame_t frame, type_t type,
                                             const std::string &name, expression_t initialiser) {
  return addVariable(function.variables, frame, std::move(type), name, std::move(initialiser));
}

void TimedAutomataSystem::addProgressMeasure(declarations_t &declarations, expression_t guard,
                                             expression_t measure) {
  declarations.progress.push_back(progress_t{std::move(guard), std::move(measure)});
}

void TimedAutomataSystem::accept(SystemVisitor &visitor) {
  visitor.visitSystemBefore(*this);
  walk(globals.frame, visitor);
  visitor.visitSystemAfter(*this);
}

void TimedAutomataSystem::walk(const frame_t &frame, SystemVisitor &visitor) {
  // The size is read again at each step: symbols added during the walk are
  // visited too.
  for (int32_t i = 0; i < frame.getSize(); ++i) {
    symbol_t symbol = frame[i];
    void *data = symbol.getData();
    if (!data)
      continue; // type names, parameters, template sets
    type_t type = symbol.getType();
    // Strips every array level: a variable of type int[3][4] is visited as an INT variable.
    while (!type.empty() && type.getBase() == type_t::ARRAY)
      type = type.getSub();
    if (type.empty())
      continue;
    const type_t base = type.getBase();
    // Bases outside these branches, such as TYPENAME or VOID, fall through and are not visited.
    if (base == type_t::INT || base == type_t::BOOL || base == type_t::CLOCK ||
        base == type_t::CHANNEL || base == type_t::SCALAR || base == type_t::RECORD) {
      visitor.visitVariable(*static_cast<variable_t *>(data));
    } else if (base == type_t::LOCATION) {
      visitor.visitLocation(*static_cast<location_t *>(data));
    } else if (base == type_t::PROCESS) {
      visitor.visitProcess(*static_cast<instance_t *>(data));
    } else if (base == type_t::FUNCTION) {
      visitor.visitFunction(*static_cast<function_t *>(data));
    } else if (base == type_t::INSTANCE) {
      visitor.visitInstance(*static_cast<instance_t *>(data));
    } else if (base == type_t::TEMPLATE) {
      template_t &t = *static_cast<template_t *>(data);
      // Answering false skips the template's locations, local declarations and edges together.
      if (visitor.visitTemplateBefore(t)) {
        walk(t.frame, visitor);
        for (edge_t &e : t.edges)
          visitor.visitEdge(e);
        visitor.visitTemplateAfter(t);
      }
    }
  }
}

} // namespace ZOLT

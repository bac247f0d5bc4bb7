#ifndef ZARVIK_TESTS_FRONTEND_SYSBUILDER_SUPPORT_H
#define ZARVIK_TESTS_FRONTEND_SYSBUILDER_SUPPORT_H

// Building systems and expressions from texts through the real parser, and
// looking at what came out.

#include "frontend/errorhandler.h"
#include "frontend/expressionbuilder.h"
#include "frontend/parser.h"
#include "frontend/system.h"
#include "frontend/systembuilder.h"
#include "frontend/grammar_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ZOLT {
namespace buildertest {

using testing::describe;
using testing::diagnosticsOf;
using testing::messagesOf;

inline std::vector<std::string> namesOf(const frame_t &frame) {
  std::vector<std::string> out;
  for (int32_t k = 0; !frame.empty() && k < frame.getSize(); ++k)
    out.push_back(frame[k].getName());
  return out;
}

/// The names of the locations of `t`, in order.
inline std::vector<std::string> locationNames(const template_t &t) {
  std::vector<std::string> out;
  for (const location_t &l : t.locations)
    out.push_back(l.symbol.getName());
  return out;
}

/// The symbol `name` of `frame` itself (no parents); empty when absent.
inline symbol_t symbolIn(const frame_t &frame, const std::string &name) {
  const int32_t index = frame.indexOf(name);
  return index < 0 ? symbol_t() : frame[index];
}

/// A system with the builder that fills it. The builder dies first.
struct Model {
  TimedAutomataSystem system;
  ErrorHandler errors;
  std::unique_ptr<SystemBuilder> builder;

  Model() : builder(new SystemBuilder(system)) { builder->setErrorHandler(&errors); }

  int32_t parse(const char *text, ModelPart part = part::MODEL) {
    return parseModelText(text, builder.get(), &errors, true, part);
  }

  std::vector<std::string> messages() const { return messagesOf(errors); }
  std::vector<std::string> diagnostics() const { return diagnosticsOf(errors); }

  symbol_t global(const std::string &name) { return symbolIn(system.getGlobals().frame, name); }
  type_t globalType(const std::string &name) {
    symbol_t s = global(name);
    return s.empty() ? type_t() : s.getType();
  }

  template_t *findTemplate(const std::string &name) {
    for (template_t &t : system.getTemplates())
      if (t.symbol.getName() == name)
        return &t;
    return nullptr;
  }

  static function_t *findFunction(declarations_t &declarations, const std::string &name) {
    for (function_t &f : declarations.functions)
      if (f.symbol.getName() == name)
        return &f;
    return nullptr;
  }

  static variable_t *findVariable(std::list<variable_t> &variables, const std::string &name) {
    for (variable_t &v : variables)
      if (v.symbol.getName() == name)
        return &v;
    return nullptr;
  }
};

/// A lone expression parsed with a plain expression builder over a system.
struct ExpressionRun {
  int32_t result = 0;
  ErrorHandler errors;
  expression_t expression; // the top of the stack after the parse
  uint32_t stackSize = 0;

  std::vector<std::string> messages() const { return messagesOf(errors); }
  std::vector<std::string> diagnostics() const { return diagnosticsOf(errors); }
};

inline ExpressionRun parseExpression(TimedAutomataSystem &system, const char *text) {
  ExpressionRun run;
  ExpressionBuilder builder(system);
  run.result = parseModelText(text, &builder, &run.errors, true, part::EXPRESSION);
  run.stackSize = builder.getExpressions().size();
  if (run.stackSize > 0)
    run.expression = builder.getExpressions().top();
  return run;
}

/// A query builder as the verification driver makes one: every query takes
/// its expression (two for leads-to) from the stack.
class QueryBuilder : public ExpressionBuilder {
public:
  struct Query {
    int32_t kind;
    int32_t line;
    expression_t first, second;
  };
  std::vector<Query> queries;

  explicit QueryBuilder(TimedAutomataSystem &system) : ExpressionBuilder(system) {}

  void property(int32_t kind, int32_t line) override {
    Query q{kind, line, expression_t(), expression_t()};
    ExpressionFragments &stack = getExpressions();
    if (kind == 64 && stack.size() >= 2) {
      q.first = stack[1];
      q.second = stack[0];
      stack.pop(2);
    } else if (stack.size() >= 1) {
      q.first = stack.top();
      stack.pop();
    }
    queries.push_back(q);
  }
  bool isPropertyContext() override { return true; }
};

} // namespace buildertest
} // namespace ZOLT

#endif

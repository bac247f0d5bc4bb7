#ifndef ZARVIK_TESTS_COMPILER_NETWORK_FIXTURE_H
#define ZARVIK_TESTS_COMPILER_NETWORK_FIXTURE_H

// A model read from text or XML, type-checked and compiled, with the means
// to look at what came out: symbols by name, expressions parsed in the
// global scope, the edges of a template.
//
// The process-wide tables are emptied before and after, so every test
// starts from empty tables.

#include "compiler/compiler.h"
#include "compiler/expression_analyser.h"
#include "compiler/symbol.h"
#include "frontend/errorhandler.h"
#include "frontend/system.h"
#include "model/system.h"
#include "model/tables.h"
#include "typechecker/entrypoints.h"

#include <gtest/gtest.h>

#include <string>

namespace compiler {
namespace testing {

inline void clearTables() {
  model::ChannelInfo::clear();
  model::ClockInfo::clear();
  model::integerTable.clear();
  model::metaTable.clear();
}

/// Whether the compiler runs all of `compile` or only its declarations.
enum class Stage { kDeclarations, kNetwork };

class CompiledModel {
public:
  /// Reads `text` (a model in the text format, or an XML document when it
  /// starts with '<'), expects no diagnostics and compiles up to `stage`.
  explicit CompiledModel(const std::string &text, Stage stage = Stage::kNetwork) {
    clearTables();
    if (!text.empty() && text[0] == '<')
      ZOLT::loadXmlModelFromMemory(text.c_str(), &errors, &system, true);
    else
      ZOLT::loadTextModelFromMemory(text.c_str(), &errors, &system, true);
    for (const ZOLT::diagnostic_t &d : errors.getErrors())
      ADD_FAILURE() << "model: " << d.message << " at line " << d.position.first_line;
    loaded = !errors.hasErrors();
    compiler = base::Handle<Compiler>(new Compiler(&system));
    if (!loaded)
      return;
    if (stage == Stage::kNetwork)
      network = compiler->compile();
    else
      compiler->compileDeclarations();
  }
  ~CompiledModel() {
    network = nullptr;
    compiler = nullptr;
    clearTables();
  }

  ExpressionAnalyser &analyser() { return *compiler->getAnalyser(); }

  /// `text` parsed and type-checked in the global scope; expects no errors.
  ZOLT::expression_t expr(const std::string &text) {
    ZOLT::ErrorHandler exprErrors;
    ZOLT::expression_t e = ZOLT::parseCheckedExpression(text.c_str(), &exprErrors, &system, true);
    for (const ZOLT::diagnostic_t &d : exprErrors.getErrors())
      ADD_FAILURE() << text << ": " << d.message;
    return e;
  }

  /// The root's child of a global name.
  Symbol *global(const std::string &name) {
    ZOLT::symbol_t s;
    if (!system.getGlobals().frame.resolve(name, s)) {
      ADD_FAILURE() << "no global " << name;
      return nullptr;
    }
    return compiler->getRoot()->find(s);
  }

  ZOLT::template_t &templ(const std::string &name) {
    for (ZOLT::template_t &t : system.getTemplates())
      if (t.symbol.getName() == name)
        return t;
    ADD_FAILURE() << "no template " << name;
    return system.getTemplates().front();
  }

  /// Edge `n` of template `name`.
  ZOLT::edge_t &edge(const std::string &name, int n) {
    auto it = templ(name).edges.begin();
    std::advance(it, n);
    return *it;
  }

  /// The member `member` of the symbol `owner` (a process or a record).
  static Symbol *child(Symbol *owner, const std::string &member) {
    for (Symbol *c = owner ? owner->getFirstChild() : nullptr; c; c = c->getNext())
      if (c->name == member)
        return c;
    ADD_FAILURE() << "no member " << member;
    return nullptr;
  }

  ZOLT::TimedAutomataSystem system;
  ZOLT::ErrorHandler errors;
  bool loaded = false;
  base::Handle<Compiler> compiler;
  base::Handle<model::System> network;
};

} // namespace testing
} // namespace compiler

#endif

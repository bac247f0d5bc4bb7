#ifndef ZARVIK_TESTS_COMPILER_COMPILER_FIXTURE_H
#define ZARVIK_TESTS_COMPILER_COMPILER_FIXTURE_H

// Small XML models read through the checked entry point and compiled, the
// cells and code they give, and states to run the code on.
//
// The process-wide tables are cleared before and after every test. The
// optimiser switch is process-wide too: `OptimiserSwitch` sets it for one
// scope and restores it.

#include "typechecker/xml_fixture.h"

#include "compiler/compiler.h"
#include "compiler/symbol.h"
#include "frontend/errorhandler.h"
#include "frontend/system.h"
#include "model/expression.h"
#include "model/global_state.h"
#include "model/program.h"
#include "model/program_expression.h"
#include "model/system.h"
#include "model/tables.h"
#include "model/variables.h"
#include "typechecker/entrypoints.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace compiler {
namespace testing {

using ZOLT::testing::document;
using ZOLT::testing::location;
using ZOLT::testing::templ;
using ZOLT::testing::transition;

inline void clearTables() {
  model::ChannelInfo::clear();
  model::ClockInfo::clear();
  model::integerTable.clear();
  model::metaTable.clear();
}

/// Sets the optimiser on or off for the life of the object.
class OptimiserSwitch {
public:
  explicit OptimiserSwitch(bool enabled) : saved(model::Program::optimiserEnabled()) {
    model::Program::setOptimiserEnabled(enabled);
  }
  ~OptimiserSwitch() { model::Program::setOptimiserEnabled(saved); }
  OptimiserSwitch(const OptimiserSwitch &) = delete;
  OptimiserSwitch &operator=(const OptimiserSwitch &) = delete;

private:
  bool saved;
};

/// One instruction as its words, for comparing code.
inline std::vector<int32_t> op(model::Opcode opcode, std::initializer_list<int32_t> operands = {}) {
  std::vector<int32_t> words{static_cast<int32_t>(opcode)};
  words.insert(words.end(), operands.begin(), operands.end());
  return words;
}

/// Instructions joined into one word sequence.
inline std::vector<int32_t> code(std::initializer_list<std::vector<int32_t>> instructions) {
  std::vector<int32_t> words;
  for (const std::vector<int32_t> &instruction : instructions)
    words.insert(words.end(), instruction.begin(), instruction.end());
  return words;
}

class CompilerFixture : public ::testing::Test {
protected:
  void SetUp() override { clearTables(); }

  void TearDown() override {
    if (state)
      state->release();
    state = nullptr;
    network = nullptr;
    compiler = nullptr;
    clearTables();
  }

  /// Reads `xml` and expects no diagnostic.
  void load(const std::string &xml) {
    ASSERT_EQ(ZOLT::loadXmlModelFromMemory(xml.c_str(), &errors, &system, true), 0);
    ASSERT_TRUE(errors.getErrors().empty())
        << ZOLT::testing::describe(errors.getErrors()).front() << "\n"
        << xml;
    ASSERT_TRUE(errors.getWarnings().empty())
        << ZOLT::testing::describe(errors.getWarnings()).front();
  }

  /// A model of the global declarations and one template P with one
  /// location and the given local declarations; the declaration steps of
  /// the compiler run over it.
  void declare(const std::string &globals, const std::string &locals = "") {
    load(document(globals, templ("P", "", locals, location(0, "A")), "", "system P;"));
    if (::testing::Test::HasFatalFailure())
      return;
    compiler = base::Handle<Compiler>(new Compiler(&system));
    compiler->compileDeclarations();
  }

  Symbol *global(const std::string &name) {
    for (Symbol *s = compiler->getRoot()->getFirstChild(); s; s = s->getNext()) {
      if (s->name == name)
        return s;
    }
    ADD_FAILURE() << "no symbol " << name;
    return nullptr;
  }

  model::VariableTable &cells() { return *compiler->getVariables(); }
  model::Program &program() { return *compiler->getProgram(); }
  model::Variable *cell(int32_t k) { return cells()[k]; }

  /// The value of cell `k` without a state (constants and clocks).
  int32_t constantCell(int32_t k) { return cell(k)->evaluate(model::statelessView()); }

  /// An expression parsed in the global scope and type-checked; expects no
  /// diagnostic.
  ZOLT::expression_t parse(const std::string &text) {
    ZOLT::ErrorHandler handler;
    ZOLT::expression_t e = ZOLT::parseCheckedExpression(text.c_str(), &handler, &system, true);
    EXPECT_TRUE(handler.getErrors().empty())
        << text << ": " << ZOLT::testing::describe(handler.getErrors()).front();
    EXPECT_FALSE(e.empty()) << text;
    return e;
  }

  /// The initial state of a system without processes over the compiled
  /// tables (made once per test).
  model::GlobalState &initialState() {
    if (!state) {
      network = base::Handle<model::System>(new model::System(0));
      network->finalise();
      state = network->makeInitialState();
    }
    return *state;
  }

  /// The integer variable named `name` in the state.
  int32_t valueOf(const std::string &name) {
    const int32_t index = model::integerTable.find(name);
    EXPECT_GE(index, 0) << name;
    return index < 0 ? 0 : initialState().getVariables()[index];
  }

  /// `text` compiled as a run-time expression and evaluated on the state.
  int32_t evaluate(const std::string &text) {
    base::Handle<model::Expression> e = compiler->makeExpression(parse(text));
    return e->evaluate(initialState());
  }

  /// `text` compiled as an update and run on the state.
  int32_t run(const std::string &text) {
    base::Handle<model::ProgramExpression> e = compiler->makeProgramExpression(parse(text));
    return e->evaluate(initialState());
  }

  /// The code words that `compileExpression` appends for `text`.
  std::vector<int32_t> codeOf(const std::string &text) {
    const ZOLT::expression_t e = parse(text);
    const int32_t entry = program().label();
    compiler->compileExpression(e);
    return std::vector<int32_t>(program().codeWords().begin() + entry, program().codeWords().end());
  }

  ZOLT::TimedAutomataSystem system;
  ZOLT::ErrorHandler errors;
  base::Handle<Compiler> compiler;
  base::Handle<model::System> network;
  model::GlobalState *state = nullptr;
};

} // namespace testing
} // namespace compiler

#endif

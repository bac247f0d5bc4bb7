// Whole explorations of the compiled Fischer protocol for 4 and 5 processes
// (tests/engine/models, made by bench/models/fischer.py): breadth-first, LU
// extrapolation, compact exact store, no reduction. Mutual exclusion holds,
// so the whole state space is explored; the number of stored states pins
// the exploration (a change in any stage shows here first).
#include "exploration_harness.h"

#include "compiler/compiler.h"
#include "frontend/errorhandler.h"
#include "frontend/system.h"
#include "model/tables.h"
#include "typechecker/entrypoints.h"

#include <gtest/gtest.h>

namespace enginetest {
namespace {

model::TCTLExpressionHandle both(model::TCTLExpressionHandle a, model::TCTLExpressionHandle b) {
  return model::TCTLExpressionHandle(new model::AndExpr(a, b));
}

struct CompiledModel {
  explicit CompiledModel(const std::string &name) {
    model::ChannelInfo::clear();
    model::ClockInfo::clear();
    model::integerTable.clear();
    model::metaTable.clear();
    std::string file = __FILE__;
    file = file.substr(0, file.rfind('/')) + "/models/" + name;
    ZOLT::ErrorHandler errors;
    loaded = ZOLT::loadXmlModelFromFile(file.c_str(), &errors, &parsed, true) == 0 &&
             !errors.hasErrors();
    if (!loaded)
      return;
    compiler = base::Handle<compiler::Compiler>(new compiler::Compiler(&parsed));
    system = compiler->compile();
    system->finalise();
  }
  bool loaded = false;
  ZOLT::TimedAutomataSystem parsed;
  base::Handle<compiler::Compiler> compiler;
  model::SystemHandle system;
};

TEST(FischerExploration, StoredStatesBreadthFirstLUCompact) {
  struct Case {
    const char *file;
    int stored;
  } cases[] = {{"fischer-4.xml", 220}, {"fischer-5.xml", 727}};
  for (const Case &c : cases) {
    CompiledModel m(c.file);
    ASSERT_TRUE(m.loaded) << c.file;
    Exploration run(m.system.get(), ExplorationOptions());
    run.run(both(at(0, "cs"), at(1, "cs")));
    EXPECT_TRUE(run.sink.texts.empty()) << c.file << ": mutual exclusion";
    EXPECT_EQ(run.stored(), c.stored) << c.file;
    ExplorationOptions plain;
    plain.compact = false;
    Exploration copies(m.system.get(), plain);
    copies.run(both(at(0, "cs"), at(1, "cs")));
    EXPECT_EQ(copies.stored(), c.stored) << c.file << ": the store's encoding does not count";
  }
}

} // namespace
} // namespace enginetest

// Whole explorations of the compiled Fischer protocol for 4 and 5 processes
// (tests/engine/models, made by bench/models/fischer.py): breadth-first, LU
// extrapolation, compact exact store, no reduction. Mutual exclusion holds,
// so the whole state space is explored; the number of stored states pins
// the exploration (a change in any stage shows here first).
#include "exploration_harness.h"

#include <gtest/gtest.h>

namespace enginetest {
namespace {

model::TCTLExpressionHandle both(model::TCTLExpressionHandle a, model::TCTLExpressionHandle b) {
  return model::TCTLExpressionHandle(new model::AndExpr(a, b));
}

TEST(FischerExploration, StoredStatesBreadthFirstLUCompact) {
  struct Case {
    const char *file;
    int stored;
  } cases[] = {{"fischer-4.xml", 220}, {"fischer-5.xml", 727}};
  for (const Case &c : cases) {
    CompiledModel m(CompiledModel::kModelFile, c.file);
    ASSERT_TRUE(m.system) << c.file;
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

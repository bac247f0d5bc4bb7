// Reuse of a stored exploration between checks: when it happens (no
// transition is computed again), what starts afresh, and that reused
// explorations give the verdicts of fresh ones.

#include "driver_fixture.h"

#include "base/exceptions.h"
#include "checker/model_checker.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace checker {
namespace drivertest {
namespace {

// One process that cycles A, B, C, D and back to A. The variable n goes 0, 1, 2, 3 along the cycle
// and returns to 0 on D -> A. The clock x is reset on C -> D and on D -> A, and A's invariant x <=
// 5 bounds how long the first step can wait.
const char *const kChain = R"(clock x, y; int[0,3] n;
process P() {
  state A { x <= 5 }, B, C, D;
  init A;
  trans A -> B { guard x >= 2; assign y = 0, n = 1; },
        B -> C { guard y >= 3 && n == 1; assign n = 2; },
        C -> D { guard n == 2; assign n = 3, x = 0; },
        D -> A { guard x >= 1; assign n = 0, x = 0; };
}
system P;)";

// P sends on c and adds one to k with each send. Q can only return from G to W while k < 4. Once k
// is 4, Q stays in G and no further send can synchronise, so k never leaves its declared range
// 0..4.
const char *const kTwoProcesses = R"(clock x; chan c; int[0,4] k;
process P() {
  state A { x <= 2 }, B;
  init A;
  trans A -> B { guard x >= 1; sync c!; assign k = k + 1; }, B -> A { assign x = 0; };
}
process Q() {
  state W, G;
  init W;
  trans W -> G { sync c?; }, G -> W { guard k < 4; };
}
system P, Q;)";

// A model without clocks whose progress measure is n. Along every path n only grows, up to 5.
const char *const kProgressMeasure = R"(int[0,5] n;
process P() {
  state A, B;
  init A;
  trans A -> B { guard n < 5; assign n = n + 1; }, B -> A { };
}
system P;
progress { n; })";

// Sets progress so that the job counts its progress reports. A second check that reports nothing
// shows the stored exploration was used and no transition was computed again.
ServerOptions reuseOptions(int32_t representation, int32_t order, int32_t reduction,
                           int32_t trace) {
  ServerOptions o = optionsOf(representation, order, reduction, trace);
  o.reuse = true;
  o.progress = true;
  return o;
}

TEST(ModelCheckerReuse, IdenticalChecksReuseTheExploration) {
  ParsedModel parsed(kChain);
  for (int32_t trace : {0, 1})
    for (const char *query : {"E<> P.C", "E<> P.D && n == 3", "A[] n <= 3", "A[] not P.D"}) {
      // A new checker for each query and trace setting, so the first check of each pair always
      // starts from nothing.
      Handle<ModelChecker> checker(new ModelChecker(&parsed.system, reuseOptions(0, 0, 0, trace)));
      Handle<TestJob> first = checkQuery(*checker, query);
      EXPECT_GT(first->progressCount, 0) << query;
      EXPECT_FALSE(checker->isReused());
      engine::MemoryTraceStore *store = checker->getTraceStore();
      // A trace store exists only with trace option 1; option 0 keeps none.
      EXPECT_EQ(store != nullptr, trace == 1);

      Handle<TestJob> second = checkQuery(*checker, query);
      EXPECT_TRUE(checker->isReused()) << query;
      EXPECT_EQ(second->progressCount, 0) << query << " trace " << trace;
      EXPECT_EQ(second->status, first->status) << query;
      // Reuse keeps the very same trace store, so a trace found by the reused exploration must
      // still replay against it.
      EXPECT_EQ(checker->getTraceStore(), store);
      EXPECT_EQ(bool(second->trace), bool(first->trace));
      if (second->trace) {
        EXPECT_TRUE(replayJobTrace(*checker, *second)) << query;
      }
    }
}

// Each case runs two checks whose second one must explore again. It still reports progress and is
// still satisfied, because every listed property holds.
TEST(ModelCheckerReuse, WhatStartsAfresh) {
  struct Case {
    const char *name;
    const char *model;
    ServerOptions options;
    const char *first;
    const char *second;
  } cases[] = {
      {"shortest traces", kChain, reuseOptions(0, 0, 0, 2), "E<> P.C", "E<> P.C"},
      {"fastest traces", kChain, reuseOptions(0, 0, 0, 3), "E<> P.C", "E<> P.C"},
      {"bit-state hashing", kChain, reuseOptions(2, 0, 0, 0), "E<> P.C", "E<> P.C"},
      {"a changed constant", kChain, reuseOptions(0, 0, 0, 0), "E<> P.B && x > 3",
       "E<> P.B && x > 5"},
      {"the deadlock atom", kChain, reuseOptions(0, 0, 0, 0), "E<> P.C",
       "E<> P.C && (not deadlock)"},
      {"progress measures", kProgressMeasure, reuseOptions(0, 0, 0, 0), "E<> n == 5", "E<> n == 5"},
  };
  // Each case gets its own parsed model and checker, so only the two checks of that case share
  // state.
  for (const Case &c : cases) {
    ParsedModel parsed(c.model);
    Handle<ModelChecker> checker(new ModelChecker(&parsed.system, c.options));
    Handle<TestJob> first = checkQuery(*checker, c.first);
    Handle<TestJob> second = checkQuery(*checker, c.second);
    EXPECT_FALSE(checker->isReused()) << c.name;
    EXPECT_GT(second->progressCount, 0) << c.name;
    EXPECT_EQ(second->status, kSatisfied) << c.name;
  }
  // Without the reuse option nothing is reused either; without the sweep
  // line the progress measures do not keep it from being reused.
  ParsedModel parsed(kProgressMeasure);
  ServerOptions off = reuseOptions(0, 0, 0, 0);
  off.reuse = false;
  ServerOptions noSweep = reuseOptions(0, 0, 0, 0);
  noSweep.sweepLine = false;
  // The off options give neither reuse nor a zero count. The noSweep options keep reuse, so the
  // progress measures alone do not prevent it.
  for (const ServerOptions &o : {off, noSweep}) {
    Handle<ModelChecker> checker(new ModelChecker(&parsed.system, o));
    checkQuery(*checker, "E<> n == 5");
    Handle<TestJob> second = checkQuery(*checker, "E<> n == 5");
    EXPECT_EQ(checker->isReused(), o.reuse);
    EXPECT_EQ(second->progressCount == 0, o.reuse);
  }
}

/// A job whose exploration fails after a few transitions.
class FailingJob : public TestJob {
public:
  using TestJob::TestJob;
  // The third progress report throws, after exploration has begun, which stands for memory running
  // out mid-check. It only fires because reuseOptions turns progress reports on.
  void progress() override {
    if (++progressCount == 3)
      throw std::bad_alloc();
  }
};

// A check ended by an exception leaves a half-explored list: the next check
// starts afresh and answers as a fresh checker does.
TEST(ModelCheckerReuse, AfterAnExceptionTheNextCheckStartsAfresh) {
  ParsedModel parsed(kChain);
  Handle<ModelChecker> checker(new ModelChecker(&parsed.system, reuseOptions(0, 0, 0, 1)));
  std::vector<PropertyRecord> records = parseQueries(*checker, "E<> P.D && n == 3");
  Handle<FailingJob> failing(new FailingJob(checker->getSystem(), records.at(0)));
  // The exception passes out of check unchanged, and the job keeps its running status.
  EXPECT_THROW(checker->check(failing.get()), std::bad_alloc);
  EXPECT_EQ(failing->status, kRunning);
  // The failed check leaves no reachability stage behind.
  EXPECT_EQ(checker->getReachabilityStage(), nullptr);

  // The same query that a completed check would have reused. Here it must explore again and still
  // find and replay a trace.
  Handle<TestJob> again = checkQuery(*checker, "E<> P.D && n == 3");
  EXPECT_FALSE(checker->isReused());
  EXPECT_GT(again->progressCount, 0);
  EXPECT_EQ(again->status, kSatisfied);
  EXPECT_TRUE(replayJobTrace(*checker, *again));
}

// A run of different queries with equal bounds continues one exploration;
// every verdict equals that of a fresh check.
TEST(ModelCheckerReuse, ReusedVerdictsEqualFreshOnes) {
  struct Model {
    const char *text;
    std::vector<const char *> queries;
  } models[] = {
      {kChain,
       {"E<> P.C", "E<> P.D && n == 2", "A[] n <= 3", "E<> P.D && n == 3",
        "A[] not (P.B && n == 0)", "E<> P.D", "A[] P.A || P.B"}},
      {kTwoProcesses,
       {"E<> k == 4", "A[] k <= 4", "E<> Q.G && k == 0", "A[] (Q.G imply k >= 1)", "E<> P.B && Q.W",
        "E<> k == 3 && Q.W"}},
  };
  // Representation 2 (bit-state hashing) is left out because WhatStartsAfresh shows it never
  // reuses.
  for (const Model &m : models) {
    ParsedModel parsed(m.text);
    for (int32_t representation : {0, 1, 3})
      for (int32_t order = 0; order <= 2; ++order)
        for (int32_t reduction = 0; reduction <= 2; ++reduction) {
          // Verdicts from a checker without reuse. The inner block destroys that checker before
          // the reusing one is built.
          std::vector<JobStatus> fresh;
          {
            ServerOptions o = reuseOptions(representation, order, reduction, 0);
            o.reuse = false;
            Handle<ModelChecker> checker(new ModelChecker(&parsed.system, o));
            for (const char *q : m.queries)
              fresh.push_back(checkQuery(*checker, q)->status);
          }
          Handle<ModelChecker> reusing(
              new ModelChecker(&parsed.system, reuseOptions(representation, order, reduction, 0)));
          int reusedRuns = 0;
          for (size_t k = 0; k < m.queries.size(); ++k) {
            Handle<TestJob> job = checkQuery(*reusing, m.queries[k]);
            // isReused reports on the latest check only, so adding it up counts the reused checks.
            reusedRuns += reusing->isReused();
            EXPECT_EQ(job->status, fresh[k]) << m.queries[k] << " representation " << representation
                                             << " order " << order << " reduction " << reduction;
          }
          // No query in either list has clock constants or the deadlock atom, so only the first
          // check of each combination explores from scratch.
          EXPECT_EQ(reusedRuns, int(m.queries.size()) - 1);
        }
  }
}

} // namespace
} // namespace drivertest
} // namespace checker

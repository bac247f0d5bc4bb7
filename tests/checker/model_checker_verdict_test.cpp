// Verdicts of "E<>" and "A[]" queries, with and without the deadlock atom,
// over every representation, search order and reduction mode; the grading
// of approximations; the traces that come with a verdict.

#include "driver_fixture.h"

#include "checker/model_checker.h"
#include "model/control_state.h"
#include "model/tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace checker {
namespace drivertest {
namespace {

// One process that moves A -> B -> C with a reset of y in between, a side
// branch to D that only an early start can take, and an urgent location U
// entered at two separate clock ranges (a convex hull joins them).
const char *const kSequence = R"(clock x, y; int[0,3] n;
process P() {
  state A { x <= 5 }, B, C, D, U { x <= 4 };
  urgent U;
  init A;
  trans A -> B { guard x >= 2; assign y = 0, n = 1; },
        B -> C { guard y >= 3 && n == 1; assign n = 2; },
        A -> D { guard x <= 1; },
        D -> U { guard x <= 1; },
        A -> U { guard x >= 3 && x <= 4; };
}
system P;)";

// A is left while x <= 3 and B has no way out: the valuations of A beyond
// 3 and the whole of B are deadlocked, the rest of A is not.
const char *const kPartlyDeadlocked = R"(clock x; int[0,1] n;
process P() {
  state A, B;
  init A;
  trans A -> B { guard x <= 3; assign n = 1; };
}
system P;)";

// A is left while x <= 3; B always goes on: only A's part beyond 3 is
// deadlocked.
const char *const kDeadlockLate = R"(clock x; int[0,1] n;
process P() {
  state A, B;
  init A;
  trans A -> B { guard x <= 3; }, B -> B { };
}
system P;)";

// Two processes meeting on a channel; Q waits for the handshake.
const char *const kHandshake = R"(clock x; chan c; int[0,2] k;
process P() {
  state A { x <= 2 }, B;
  init A;
  trans A -> B { guard x >= 1; sync c!; assign k = 1; };
}
process Q() {
  state W, G;
  init W;
  trans W -> G { sync c?; assign k = k + 1; };
}
system P, Q;)";

struct VerdictCase {
  const char *model;
  const char *query;
  bool holds;     ///< the exact answer
  bool hullFinds; ///< the convex hull reaches a goal that exact zones do not
};

const VerdictCase kCases[] = {
    {kSequence, "E<> P.C", true, false},
    {kSequence, "E<> P.C && x < 5", false, false},
    {kSequence, "E<> P.C && x >= 5 && n == 2", true, false},
    {kSequence, "A[] n <= 2", true, false},
    {kSequence, "A[] not P.D", false, false},
    {kSequence, "E<> P.A && x > 5", false, false},
    {kSequence, "E<> P.U && x == 2", false, true},
    {kSequence, "A[] (P.U imply (x < 2 || x > 2))", true, true},
    {kHandshake, "E<> Q.G && k == 2", true, false},
    {kHandshake, "A[] (Q.G imply P.B)", true, false},
    {kHandshake, "E<> P.B && Q.W", false, false},
    // The deadlock atom.
    {kPartlyDeadlocked, "E<> deadlock", true, false},
    {kPartlyDeadlocked, "A[] not deadlock", false, false},
    {kDeadlockLate, "E<> deadlock", true, false},
    {kDeadlockLate, "E<> P.B && deadlock", false, false},
    {kDeadlockLate, "E<> deadlock && n == 0", true, false},
    // With a clock constraint: the deadlocked part of A lies beyond 3.
    {kDeadlockLate, "E<> deadlock && x < 1", false, false},
    {kDeadlockLate, "E<> x < 1 && deadlock", false, false},
    {kDeadlockLate, "E<> deadlock && x > 5", true, false},
    {kDeadlockLate, "A[] (x < 2 imply not deadlock)", true, false},
    {kDeadlockLate, "A[] (not deadlock) || x < 1", false, false},
    // A negated atom: A is partly not deadlocked.
    {kPartlyDeadlocked, "E<> not deadlock", true, false},
    {kPartlyDeadlocked, "A[] deadlock", false, false},
    {kPartlyDeadlocked, "E<> (not deadlock) && x > 3", false, false},
    {kPartlyDeadlocked, "E<> (not deadlock) && x >= 3", true, false},
    {kPartlyDeadlocked, "A[] deadlock || n == 1", false, false},
    {kPartlyDeadlocked, "A[] (P.B imply deadlock)", true, false},
};

/// The status the grading gives a query of that truth on a representation.
JobStatus expectedStatus(const VerdictCase &c, bool universal, int32_t representation,
                         bool hullFormed) {
  // Whether the search finds a goal (a counter-example for "A[]").
  const bool exactFind = universal ? !c.holds : c.holds;
  if (representation == 2) // under-approximation: a miss proves nothing
    return exactFind ? (universal ? kNotSatisfied : kSatisfied) : kMaybe;
  if (representation == 3) { // over-approximation: a find proves nothing
    if (exactFind || (c.hullFinds && hullFormed))
      return kMaybe;
    return universal ? kSatisfied : kNotSatisfied;
  }
  return c.holds ? kSatisfied : kNotSatisfied;
}

TEST(ModelCheckerVerdict, TableOverRepresentationOrderAndReduction) {
  checkOverEveryOptionSet(
      {kSequence, kPartlyDeadlocked, kDeadlockLate, kHandshake}, kCases,
      [](const VerdictCase &c, const ServerOptions &options, const TestJob &job) {
        const bool universal = std::string(c.query).rfind("A[]", 0) == 0;
        // Aggressive reduction may forget one of the states a hull would
        // join before the other arrives: then either answer is right.
        JobStatus expected = expectedStatus(c, universal, options.representation, true);
        if (options.reduction == 2 && job.status != expected)
          expected = expectedStatus(c, universal, options.representation, false);
        EXPECT_STREQ(statusName(job.status), statusName(expected));
        EXPECT_EQ(job.statuses.front(), kRunning);
      });
}

// With trace option 1 a found state comes with its trace and an empty loop
// trace; an over-approximated find or a verdict without a find has none.
TEST(ModelCheckerVerdict, TracesAccompanyExactFindsOnly) {
  ParsedModel parsed(kSequence);
  struct Case {
    int32_t representation;
    const char *query;
    JobStatus status;
    bool trace;
  } cases[] = {
      {0, "E<> P.C", kSatisfied, true},     {1, "A[] not P.D", kNotSatisfied, true},
      {0, "A[] n <= 2", kSatisfied, false}, {3, "E<> P.C", kMaybe, false},
      {2, "E<> P.C", kSatisfied, true},     {2, "E<> P.A && x > 5", kMaybe, false},
  };
  for (const Case &c : cases) {
    Handle<ModelChecker> checker(
        new ModelChecker(&parsed.system, optionsOf(c.representation, 0, 1, 1)));
    Handle<TestJob> job = checkQuery(*checker, c.query);
    EXPECT_EQ(job->status, c.status) << c.query;
    EXPECT_EQ(bool(job->trace), c.trace) << c.query;
    if (c.trace) {
      ASSERT_TRUE(job->loopTrace);
      EXPECT_EQ(job->loopTrace->length(), 0);
      EXPECT_GT(job->trace->length(), 0);
    }
  }
}

// Traces 1 to 3 on representations 0 and 1 replay from the initial state to
// an end state that meets the selecting expression.
TEST(ModelCheckerVerdict, EveryTraceReplaysToAStateMeetingTheQuery) {
  struct Case {
    const char *model;
    const char *query;
  } cases[] = {
      {kSequence, "E<> P.C && n == 2"}, {kSequence, "A[] not P.U"}, {kSequence, "E<> P.B && y > 7"},
      {kHandshake, "E<> Q.G"},          {kHandshake, "A[] k < 2"},
  };
  for (const Case &c : cases) {
    ParsedModel parsed(c.model);
    for (int32_t representation : {0, 1})
      for (int32_t trace = 1; trace <= 3; ++trace)
        for (int32_t order = 0; order <= 2; ++order) {
          Handle<ModelChecker> checker(
              new ModelChecker(&parsed.system, optionsOf(representation, order, 1, trace)));
          Handle<TestJob> job = checkQuery(*checker, c.query);
          const JobStatus expected =
              std::string(c.query).rfind("A[]", 0) == 0 ? kNotSatisfied : kSatisfied;
          ASSERT_EQ(job->status, expected) << c.query << " trace " << trace;
          ASSERT_TRUE(job->trace) << c.query << " trace " << trace;
          Handle<Path> end = replayJobTrace(*checker, *job);
          ASSERT_TRUE(end) << c.query << " trace " << trace << " order " << order;
          EXPECT_EQ(chainLength(end.get()), job->trace->length() + 1);
        }
  }
}

// The deadlock cases hand on parts, and their traces replay too: the end
// state of "E<> (not deadlock) && x >= 3" must have a non-deadlocked part at
// x = 3.
TEST(ModelCheckerVerdict, DeadlockTracesReplay) {
  ParsedModel parsed(kPartlyDeadlocked);
  for (const char *query :
       {"E<> (not deadlock) && x >= 3", "A[] deadlock", "E<> P.B && deadlock"}) {
    Handle<ModelChecker> checker(new ModelChecker(&parsed.system, optionsOf(0, 0, 1, 1)));
    Handle<TestJob> job = checkQuery(*checker, query);
    ASSERT_TRUE(job->trace) << query;
    EXPECT_TRUE(replayJobTrace(*checker, *job)) << query;
  }
  // The end state is picked by the exact test too: narrowing A to x <= 1
  // before asking for its non-deadlocked part would cut off the delay to
  // the guard and leave no such part.
  ParsedModel lower(R"(clock x;
process P() { state A, B; init A; trans A -> B { guard x >= 2; }, B -> B { }; }
system P;)");
  for (const char *query : {"E<> x <= 1 && (not deadlock)", "A[] x <= 1 imply deadlock"}) {
    Handle<ModelChecker> checker(new ModelChecker(&lower.system, optionsOf(0, 0, 1, 1)));
    Handle<TestJob> job = checkQuery(*checker, query);
    EXPECT_NE(job->status, kMaybe) << query;
    ASSERT_TRUE(job->trace) << query;
    Handle<Path> end = replayJobTrace(*checker, *job);
    ASSERT_TRUE(end) << query;
    EXPECT_EQ(std::string(end->getState()->location(0)->name), "A");
  }
}

// Among several goals, trace 2 keeps one of fewest steps and trace 3 one of
// least elapsed time.
TEST(ModelCheckerVerdict, ShortestAndFastestTraces) {
  // G is reached in one step after waiting 10, or in three quick steps.
  const char *const model = R"(clock x;
process P() {
  state S, A, B, G;
  init S;
  trans S -> G { guard x >= 10; },
        S -> A { guard x >= 1; }, A -> B { guard x >= 2; }, B -> G { guard x >= 3; };
}
system P;)";
  ParsedModel parsed(model);
  for (int32_t order = 0; order <= 2; ++order) {
    Handle<ModelChecker> shortest(new ModelChecker(&parsed.system, optionsOf(0, order, 1, 2)));
    Handle<TestJob> job = checkQuery(*shortest, "E<> P.G");
    ASSERT_TRUE(job->trace);
    EXPECT_EQ(job->trace->length(), 1) << "order " << order;

    Handle<ModelChecker> fastest(new ModelChecker(&parsed.system, optionsOf(0, order, 1, 3)));
    job = checkQuery(*fastest, "E<> P.G");
    ASSERT_TRUE(job->trace);
    EXPECT_EQ(job->trace->length(), 3) << "order " << order;
    // The replayed end state has waited at least 3, which the time cost
    // reads from the hidden clock.
    Handle<Path> end = replayJobTrace(*fastest, *job);
    ASSERT_TRUE(end);
    EXPECT_EQ(timeCost(end->getState()), 3);
  }
}

// A model whose guards compare two clocks and whose updates give a clock a
// value above 0: the under-approximation is refused before anything is
// explored (status stays running); exact zones grade a find as maybe.
TEST(ModelCheckerVerdict, DifferenceConstraintsWithNonZeroResets) {
  const char *const model = R"(clock x, y;
process P() {
  state A, B;
  init A;
  trans A -> B { guard x - y > 1; }, B -> A { assign x = 1; };
}
system P;)";
  ParsedModel parsed(model);
  Handle<ModelChecker> under(new ModelChecker(&parsed.system, optionsOf(2, 0, 1)));
  Handle<TestJob> job = makeJob(*under, "E<> P.B");
  try {
    under->check(job.get());
    ADD_FAILURE() << "the check went on";
  } catch (const ProtocolError &e) {
    EXPECT_STREQ(e.what(), kUnderApproximationMessage);
  }
  EXPECT_EQ(job->status, kRunning);
  EXPECT_EQ(job->errors, std::vector<std::string>{kUnderApproximationMessage});

  Handle<ModelChecker> exact(new ModelChecker(&parsed.system, optionsOf(0, 0, 1, 1)));
  job = checkQuery(*exact, "E<> P.A && x > 100");
  EXPECT_EQ(job->status, kMaybe);
  EXPECT_FALSE(job->trace);
  EXPECT_TRUE(exact->hasDifferenceConstraints());
}

// A representation outside 0-3 (the passed-mode bit included) is refused
// when a check starts; the server goes on.
TEST(ModelCheckerVerdict, RepresentationOutsideTheTableIsRefused) {
  ParsedModel parsed(kSequence);
  for (int32_t representation : {-1, 4, 5, 16, 17, 31}) {
    Handle<ModelChecker> checker(new ModelChecker(&parsed.system, optionsOf(representation, 0, 1)));
    Handle<TestJob> job = makeJob(*checker, "E<> P.C");
    try {
      checker->check(job.get());
      ADD_FAILURE() << "representation " << representation << " was checked";
    } catch (const ProtocolError &e) {
      EXPECT_STREQ(e.what(), "Representation not supported");
    }
    EXPECT_EQ(job->status, kNone);
    EXPECT_EQ(checker->getReachabilityStage(), nullptr);
  }
  // Bit 4 still asks for the hidden meta variable.
  Handle<ModelChecker> passedMode(new ModelChecker(&parsed.system, optionsOf(17, 0, 1)));
  EXPECT_GE(model::metaTable.find("#passed mode"), 0);
}

} // namespace
} // namespace drivertest
} // namespace checker

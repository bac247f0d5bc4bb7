// Verdicts of "E[]", "A<>" and "-->" queries over every representation,
// search order and reduction mode, and the traces that come with them.

#include "driver_fixture.h"
#include "liveness_models.h"

#include "checker/deadlock_expr.h"
#include "checker/model_checker.h"
#include "checker/trace_replay.h"
#include "engine/trace.h"
#include "model/tctl_expression.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace checker {
namespace livenesstest {
namespace {

using base::Handle;
using drivertest::checkOverEveryOptionSet;
using drivertest::checkQuery;
using drivertest::optionsOf;
using drivertest::ParsedModel;
using drivertest::statusName;
using drivertest::TestJob;

struct Case {
  const char *model;
  const char *query;
  bool holds; ///< the exact answer
  /// The search evaluates the deadlock atom on whole states along a chain of
  /// disjuncts, so its answer is graded maybe.
  bool uncertain = false;
};

const Case kCases[] = {
    // Unbounded delay, or a bounded one.
    {kM1, "E[] P.L0", true},
    {kM1, "A<> P.L1", false},
    {kM1, "P.L0 --> P.L1", false},
    {kM2, "E[] P.L0", false},
    {kM2, "A<> P.L1", true},
    {kM2, "A<> v == 1", true},
    {kM2, "P.L0 --> P.L1", true},
    {kM2, "E[] true", true},
    {kM2, "E[] P.L1", false},
    // A disjunction that the restricted delay follows, or cannot.
    {kM1, "E[] x < 2 || x > 5", false},
    {kM1, "E[] x <= 2 || x >= 2", true},
    {kM1, "E[] P.L0 && (x < 2 || x > 5)", false},
    {kM2, "E[] x < 2 || P.L1", false},
    {kM2, "E[] x <= 2 || P.L1", false},
    {kM2, "E[] x < 3 || P.L1", true},
    // Overlapping disjuncts: the state entering the second disjunct and the
    // state it was entered from are both reached by the same transition and
    // waiting, not one from the other, so they close no loop.
    {kM2, "E[] P.L0 || x <= 3", false},
    {kM1, "E[] x < 2 || x <= 1", false},
    {kM1, "A<> x >= 2 && x > 1", true},
    {kM1, "P.L0 --> x >= 2 && x > 1", true},
    // The state delayed inside x < 1 cannot take the edge yet, but it can
    // after waiting: it is not deadlocked.
    {kM2, "E[] (x < 1 && P.L0) || P.L0", false},
    {kM2, "A<> (x >= 1 || P.L1) && P.L1", true},
    // Unreachable premise; a conclusion that always holds.
    {kM2, "P.L1 && v == 7 --> P.L0", true},
    {kM2, "P.L0 --> true", true},
    {kM1, "P.L1 --> v == 1", true},
    // Loops.
    {kSelfLoop, "E[] P.L0", true},
    {kSelfLoop, "E[] x <= 1", true},
    {kSelfLoop, "E[] x < 1", false},
    {kSelfLoop, "A<> x > 2", false},
    {kFiniteLoop, "E[] P.L0", false},
    {kFiniteLoop, "A<> P.L1", true},
    {kFiniteLoop, "P.L0 --> P.L1", true},
    {kZeno, "E[] P.L0", true},
    {kZeno, "A<> x > 3", false},
    {kShrink, "E[] not P.Out", false},
    {kShrink, "A<> P.Out", true},
    {kShrink, "P.L0 --> P.Out", true},
    {kDrift, "E[] P.L0", true},
    {kDrift, "E[] y <= 5", false},
    {kDrift, "A<> y > 5", true},
    // Committed and urgent locations; a deadlocked end.
    {kUrgent, "E[] not P.C", true},
    {kUrgent, "E[] P.A", false},
    {kUrgent, "A<> P.C", false},
    {kUrgent, "P.A --> P.C", false},
    {kDeadlockEnd, "E[] true", true},
    {kDeadlockEnd, "E[] P.L0", false},
    {kDeadlockEnd, "E[] x <= 4", false},
    {kDeadlockEnd, "A<> P.L1", true},
    {kDeadlockEnd, "P.L0 --> P.L1 && x >= 5", true},
    // A clock-free guard whose target invariant blocks it from x > 2 on.
    {kBlockedByTarget, "E[] P.L0", true},
    {kBlockedByTarget, "A<> P.L1", false},
    {kBlockedByTarget, "P.L0 --> P.L1", false},
    {kBlockedByTarget, "E[] x <= 3", true},
    // An edge whose successor breaks an invariant from every valuation
    // fires from none: L0 ends in a deadlock, L1 is never entered.
    {kFalseTarget, "E[] not P.L1", true},
    {kFalseTarget, "A<> P.L1", false},
    {kFalseTarget, "P.L0 --> P.L1", false},
    {kFalseTarget, "E[] x <= 1", true},
    {kFalseTargetGuarded, "E[] not P.L1", true},
    {kFalseTargetGuarded, "A<> P.L1", false},
    {kFalseTargetGuarded, "P.L0 --> P.L1", false},
    {kUpdateBreaksTarget, "E[] P.L0", true},
    {kUpdateBreaksTarget, "A<> P.L1", false},
    {kUpdateBreaksTarget, "P.L0 --> v == 1", false},
    {kUpdateOutOfRange, "E[] not P.L1", true},
    {kUpdateOutOfRange, "A<> P.L1", false},
    {kUpdateOutOfRange, "P.L0 --> P.L1", false},
    {kUpdateBreaksOther, "E[] P.L0", true},
    {kUpdateBreaksOther, "A<> P.L1", false},
    {kUpdateBreaksOther, "P.L0 --> P.L1", false},
    {kGuardBreaksTarget, "E[] not P.L1", true},
    {kGuardBreaksTarget, "A<> P.L1", false},
    {kGuardBreaksTarget, "P.L0 --> P.L1", false},
    // The deadlock atom.
    {kLateDeadlock, "E[] deadlock", false},
    {kLateDeadlock, "A<> not deadlock", true},
    {kLateDeadlock, "A<> P.L1 || deadlock", true},
    // A premise that is the atom alone starts the search from the
    // deadlocked part only (x >= 5), where the conclusion holds at once.
    {kLateDeadlock, "deadlock --> deadlock", true},
    {kLateDeadlock, "deadlock --> x >= 5", true},
    {kLateDeadlock, "deadlock || P.L1 --> P.L1 || x >= 5", true},
    {kPartlyDeadlocked, "E[] deadlock", false},
    {kPartlyDeadlocked, "E[] not deadlock", false},
    {kPartlyDeadlocked, "A<> deadlock", true},
    {kPartlyDeadlocked, "A<> not deadlock", true},
    {kPartlyDeadlocked, "P.A --> deadlock", true},
    {kPartlyDeadlocked, "P.A --> not deadlock", false},
    {kPartlyDeadlocked, "P.B --> deadlock", true},
    // The premise is cut exactly: only B has deadlocked valuations below 2.
    {kPartlyDeadlocked, "deadlock && x < 2 --> P.B", true},
    {kPartlyDeadlocked, "deadlock --> P.B", false},
    {kPartlyDeadlocked, "(not deadlock) && x > 3 --> P.B", true},
    // With a disjunction the atom is evaluated whole on chained disjuncts:
    // a negated atom leaves a found path exact, a positive one does not.
    {kPartlyDeadlocked, "E[] (not deadlock) || n == 1", true},
    {kPartlyDeadlocked, "E[] deadlock || n == 0", true, true},
    {kPartlyDeadlocked, "E[] (P.A && x <= 3) || deadlock", true, true},
    {kPartlyDeadlocked, "E[] (P.A && x < 3) || (deadlock && P.B)", true, true},
    // Entering "not deadlock" from x < 2 must not carry the deadlocked
    // valuations from x = 3 on along: no path stays inside.
    {kDeadAhead, "E[] x < 2 || not deadlock", false, true},
    {kDeadAhead, "A<> x >= 2 && deadlock", true, true},
    // The premise states share what follows them.
    {kTwoPremises, "P.A --> Q.T", true},
    {kTwoPremises, "P.A --> n == 1 && Q.S", false},
    {kTwoPremises, "Q.T --> x == 4", true},
    {kTwoPremises, "P.B --> Q.T", true},
    // Convex hulls hide the way to W (exact answer: the path exists).
    {kHull, "E[] !P.Out", true},
    {kHull, "A<> P.Out", false},
};

PropertyType typeOf(const std::string &query) {
  if (query.rfind("E[]", 0) == 0)
    return kPersistent;
  if (query.rfind("A<>", 0) == 0)
    return kInevitable;
  return kLeadsTo;
}

/// The status the grading gives: bit-state hashing (2) may miss a path,
/// convex hulls (3) may both invent one and hide one.
JobStatus expectedStatus(const Case &c, int32_t representation) {
  const bool found = typeOf(c.query) == kPersistent ? c.holds : !c.holds;
  if (c.uncertain || representation == 3 || (representation == 2 && !found))
    return kMaybe;
  return c.holds ? kSatisfied : kNotSatisfied;
}

TEST(LivenessVerdict, TableOverRepresentationOrderAndReduction) {
  checkOverEveryOptionSet(
      {kM1,
       kM2,
       kSelfLoop,
       kFiniteLoop,
       kDrift,
       kUrgent,
       kDeadlockEnd,
       kLateDeadlock,
       kTwoPremises,
       kHull,
       kPartlyDeadlocked,
       kZeno,
       kShrink,
       kBlockedByTarget,
       kDeadAhead,
       kFalseTarget,
       kFalseTargetGuarded,
       kUpdateBreaksTarget,
       kUpdateOutOfRange,
       kUpdateBreaksOther,
       kGuardBreaksTarget},
      kCases, [](const Case &c, const ServerOptions &options, const TestJob &job) {
        EXPECT_STREQ(statusName(job.status), statusName(expectedStatus(c, options.representation)));
      });
}

/// Whether some part of `state` meets `expression` (tested on a copy).
bool meets(model::TCTLExpression &expression, const model::GlobalState &state) {
  model::StateList list{state.clone()};
  expression.restrictStates(list);
  const bool any = !list.empty();
  for (model::GlobalState *s : list)
    s->release();
  return any;
}

/// What the trace of a found path must show, checked on one replayed
/// candidate: the end of the first trace meets the searched property, and
/// either the loop trace leads back to a state of the same discrete part
/// with an intersecting zone, or (no loop) the end is unbounded or
/// deadlocked; a leads-to trace passes a premise state on the way.
::testing::AssertionResult showsPath(ModelChecker &checker, TestJob &job, Path *end,
                                     model::TCTLExpression &searched) {
  model::GlobalState *last = end->getState();
  if (!meets(searched, *last))
    return ::testing::AssertionFailure() << "the end of the trace misses the property";
  if (job.type == kLeadsTo) {
    auto *leadsTo = static_cast<model::OrExpr *>(job.property.get());
    bool premise = false;
    for (Path *p = end; p; p = p->getParent())
      premise = premise || meets(*leadsTo->getLeft(), *p->getState());
    if (!premise)
      return ::testing::AssertionFailure() << "no premise state on the way";
  }
  if (job.loopTrace->length() == 0) {
    CDDDeadlockExpr deadlock(checker.getSystem());
    if (last->isUnbounded() || deadlock.evaluate(*last))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the end is neither unbounded nor deadlocked";
  }
  PathList loop;
  collectSuccessors(checker.getRegistry(), last, *job.loopTrace, loop);
  for (const Handle<Path> &node : loop) {
    model::GlobalState *back = node->getState();
    if (!back->equalDiscrete(*last))
      continue;
    model::region *zone = back->zone->clone();
    const bool overlap = zone->intersect(*last->zone);
    model::region::destroy(zone);
    if (overlap)
      return ::testing::AssertionSuccess();
    // A clock that is never reset drifts: the replay does not extrapolate,
    // so its zones never meet again, but the loop goes round once more.
    PathList again;
    collectSuccessors(checker.getRegistry(), back, *job.loopTrace, again);
    for (const Handle<Path> &next : again)
      if (next->getState()->equalDiscrete(*last))
        return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "the loop does not come back";
}

// With traces 1 and 2 every exact find comes with a trace that replays from
// the initial state and shows the path it claims.
TEST(LivenessVerdict, TracesReplayFromTheInitialState) {
  for (const Case &c : kCases) {
    const bool found = typeOf(c.query) == kPersistent ? c.holds : !c.holds;
    if (!found || c.uncertain)
      continue;
    ParsedModel parsed(c.model);
    for (int32_t representation : {0, 1})
      for (int32_t trace : {1, 2}) {
        Handle<ModelChecker> checker(
            new ModelChecker(&parsed.system, optionsOf(representation, 1, 1, trace)));
        Handle<TestJob> job = checkQuery(*checker, c.query);
        ASSERT_TRUE(job);
        const std::string context = std::string(c.query) + " representation " +
                                    std::to_string(representation) + " trace " +
                                    std::to_string(trace);
        ASSERT_TRUE(job->trace && job->loopTrace) << context;
        model::TCTLExpressionHandle searched =
            job->type == kPersistent ? job->property
            : job->type == kInevitable
                ? job->property->negate()
                : static_cast<model::OrExpr *>(job->property.get())->getRight()->negate();
        PathList ends;
        model::GlobalState *initial = checker->getInitialState();
        collectSuccessors(checker->getRegistry(), initial, *job->trace, ends);
        checker->releaseState(initial);
        ASSERT_FALSE(ends.empty()) << context << ": the trace cannot be replayed";
        ::testing::AssertionResult shown = ::testing::AssertionFailure() << "no candidate";
        for (const Handle<Path> &end : ends) {
          shown = showsPath(*checker, *job, end.get(), *searched);
          if (shown)
            break;
        }
        EXPECT_TRUE(shown) << context;
      }
  }
}

// The lengths of the two traces: an unbounded start is a root paired with
// itself (both empty); the self-loop starts at the root and goes round in
// one step; M2's counter-example to "P.L0 --> P.L1"-like queries has none.
TEST(LivenessVerdict, TraceLengthsOfRootResults) {
  const struct {
    const char *model;
    const char *query;
    JobStatus status;
    int32_t trace, loop;
  } cases[] = {
      {kM1, "E[] P.L0", kSatisfied, 0, 0},
      {kM1, "A<> P.L1", kNotSatisfied, 0, 0},
      {kM1, "P.L0 --> P.L1", kNotSatisfied, 0, 0},
      {kSelfLoop, "E[] P.L0", kSatisfied, 0, 1},
      {kDeadlockEnd, "A<> x > 5", kNotSatisfied, 1, 0},
  };
  for (const auto &c : cases) {
    ParsedModel parsed(c.model);
    Handle<ModelChecker> checker(new ModelChecker(&parsed.system, optionsOf(0, 0, 1, 1)));
    Handle<TestJob> job = checkQuery(*checker, c.query);
    EXPECT_EQ(job->status, c.status) << c.query;
    ASSERT_TRUE(job->trace && job->loopTrace) << c.query;
    EXPECT_EQ(job->trace->length(), c.trace) << c.query;
    EXPECT_EQ(job->loopTrace->length(), c.loop) << c.query;
  }
}

// With reuse on, a leads-to check after a reachability check of the same
// bounds continues the stored exploration (no start state is put): every
// stored premise state starts a search, and the verdicts equal fresh ones.
TEST(LivenessVerdict, ReusedExplorationGivesTheSameVerdicts) {
  const struct {
    const char *model;
    std::vector<const char *> queries;
  } sequences[] = {
      {kM1, {"E<> P.L1", "P.L0 --> P.L1", "E<> v == 1", "P.L1 --> v == 1", "E[] P.L0"}},
      {kM2, {"E<> P.L1", "P.L0 --> P.L1", "P.L1 --> v == 1", "P.L0 --> P.L1"}},
      {kTwoPremises, {"E<> Q.T", "P.A --> Q.T", "P.A --> n == 1 && Q.S", "P.A --> Q.T"}},
  };
  for (const auto &sequence : sequences) {
    ParsedModel parsed(sequence.model);
    for (int32_t representation : {0, 1}) {
      ServerOptions options = optionsOf(representation, 0, 1);
      options.reuse = true;
      Handle<ModelChecker> reusing(new ModelChecker(&parsed.system, options));
      for (const char *query : sequence.queries) {
        Handle<TestJob> job = checkQuery(*reusing, query);
        Handle<ModelChecker> fresh(
            new ModelChecker(&parsed.system, optionsOf(representation, 0, 1)));
        Handle<TestJob> alone = checkQuery(*fresh, query);
        EXPECT_EQ(job->status, alone->status) << query << " representation " << representation;
      }
    }
  }
}

// Convex hulls on the passed list join the finished zones x = 1 and x = 3
// of C and drop the later x = 2 unexplored: the search misses the path to
// W, and that miss is graded maybe rather than "not satisfied".
TEST(LivenessVerdict, ConvexHullsHideAPathAndTheMissIsMaybe) {
  ParsedModel parsed(kHull);
  for (int32_t representation : {0, 3}) {
    Handle<ModelChecker> checker(new ModelChecker(&parsed.system, optionsOf(representation, 1, 0)));
    Handle<TestJob> job = checkQuery(*checker, "E[] !P.Out");
    const LivenessResult again = checker->runLiveness(job->property);
    if (representation == 0) {
      EXPECT_EQ(job->status, kSatisfied);
      EXPECT_TRUE(again.found);
      EXPECT_FALSE(again.maybe);
    } else {
      EXPECT_EQ(job->status, kMaybe);
      EXPECT_FALSE(again.found);
      EXPECT_TRUE(again.maybe);
    }
  }
}

} // namespace
} // namespace livenesstest
} // namespace checker

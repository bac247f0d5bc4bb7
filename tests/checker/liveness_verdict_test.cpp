// Verdicts of "E[]", "A<>" and "-->" queries over every representation,
// search order and reduction mode, and the traces that come with them.

#include "driver_fixture.h"
#include "liveness_models.h"

#include "checker/model_checker.h"

#include <gtest/gtest.h>

#include <string>

namespace checker {
namespace livenesstest {
namespace {

using base::Handle;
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
    // The deadlock atom.
    {kLateDeadlock, "E[] deadlock", false},
    {kLateDeadlock, "A<> not deadlock", true},
    {kLateDeadlock, "A<> P.L1 || deadlock", true},
    {kPartlyDeadlocked, "E[] deadlock", false},
    {kPartlyDeadlocked, "E[] not deadlock", false},
    {kPartlyDeadlocked, "A<> deadlock", true},
    {kPartlyDeadlocked, "A<> not deadlock", true},
    {kPartlyDeadlocked, "P.A --> deadlock", true},
    {kPartlyDeadlocked, "P.A --> not deadlock", false},
    {kPartlyDeadlocked, "P.B --> deadlock", true},
    // With a disjunction the atom is evaluated whole on chained disjuncts:
    // a negated atom leaves a found path exact, a positive one does not.
    {kPartlyDeadlocked, "E[] (not deadlock) || n == 1", true},
    {kPartlyDeadlocked, "E[] deadlock || n == 0", true, true},
    {kPartlyDeadlocked, "E[] (P.A && x <= 3) || deadlock", true, true},
    {kPartlyDeadlocked, "E[] (P.A && x < 3) || (deadlock && P.B)", true, true},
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
  const char *models[] = {kM1,          kM2,     kSelfLoop,        kFiniteLoop,
                          kDrift,       kUrgent, kDeadlockEnd,     kLateDeadlock,
                          kTwoPremises, kHull,   kPartlyDeadlocked};
  for (const char *model : models) {
    ParsedModel parsed(model);
    for (int32_t representation = 0; representation <= 3; ++representation)
      for (int32_t order = 0; order <= 2; ++order)
        for (int32_t reduction = 0; reduction <= 2; ++reduction) {
          Handle<ModelChecker> checker(
              new ModelChecker(&parsed.system, optionsOf(representation, order, reduction)));
          for (const Case &c : kCases) {
            if (c.model != model)
              continue;
            Handle<TestJob> job = checkQuery(*checker, c.query);
            ASSERT_TRUE(job);
            EXPECT_STREQ(statusName(job->status), statusName(expectedStatus(c, representation)))
                << c.query << " representation " << representation << " order " << order
                << " reduction " << reduction;
            EXPECT_FALSE(job->trace);
          }
        }
  }
}

} // namespace
} // namespace livenesstest
} // namespace checker

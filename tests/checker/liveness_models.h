#ifndef ZARVIK_TESTS_CHECKER_LIVENESS_MODELS_H
#define ZARVIK_TESTS_CHECKER_LIVENESS_MODELS_H

// Small models in the text format for the liveness and leads-to tests.

namespace checker {
namespace livenesstest {

// L0 without invariant: time can pass for ever in L0.
constexpr const char *kM1 = R"(clock x; int v;
process P() { state L0, L1; init L0; trans L0 -> L1 { guard x > 2; assign v = 1; }; }
system P;)";

// L0 must be left by x = 3.
constexpr const char *kM2 = R"(clock x; int v;
process P() { state L0 { x <= 3 }, L1; init L0; trans L0 -> L1 { guard x > 2; assign v = 1; }; }
system P;)";

// A self-loop with a reset whose zone covers the start zone.
constexpr const char *kSelfLoop = R"(clock x;
process P() { state L0 { x <= 2 }; init L0; trans L0 -> L0 { guard x >= 1; assign x = 0; }; }
system P;)";

// The loop can be taken only while y <= 3, and y - x grows by at least one
// on every round: L0 is left for L1 in the end.
constexpr const char *kFiniteLoop = R"(clock x, y;
process P() { state L0 { x <= 2 }, L1; init L0;
  trans L0 -> L0 { guard x >= 1 && y <= 3; assign x = 0; }, L0 -> L1 { guard y > 3; }; }
system P;)";

// x is reset on every round, y never: the difference drifts for ever.
constexpr const char *kDrift = R"(clock x, y;
process P() { state L0 { x <= 1 }; init L0; trans L0 -> L0 { guard x == 1; assign x = 0; }; }
system P;)";

// A committed start, an urgent location whose edge needs x > 1: B is a
// deadlocked end (time cannot pass there).
constexpr const char *kUrgent = R"(clock x;
process P() { state A, B, C; commit A; urgent B; init A;
  trans A -> B { }, B -> C { guard x > 1; }; }
system P;)";

// L1 has an invariant and no edge: a time-locked, deadlocked end.
constexpr const char *kDeadlockEnd = R"(clock x;
process P() { state L0 { x <= 3 }, L1 { x <= 5 }; init L0; trans L0 -> L1 { guard x > 2; }; }
system P;)";

// A is left while x <= 3, B has no way out: A beyond 3 and all of B are
// deadlocked.
constexpr const char *kPartlyDeadlocked = R"(clock x; int[0,1] n;
process P() { state A, B; init A; trans A -> B { guard x <= 3; assign n = 1; }; }
system P;)";

// L0 without invariant, left only for 2 < x < 5: x = 0 is not deadlocked,
// the valuations from 5 on are.
constexpr const char *kLateDeadlock = R"(clock x;
process P() { state L0, L1; init L0; trans L0 -> L1 { guard x > 2 && x < 5; }, L1 -> L1 { }; }
system P;)";

// Convex hulls join the finished zones x = 1 and x = 3 of C and so hide
// x = 2, the only way to W, where time passes for ever.
constexpr const char *kHull = R"(clock x;
process P() { state L0 { x <= 3 }, C, M { x <= 3 }, W, Out; commit C; init L0;
  trans L0 -> C { guard x == 2; }, L0 -> C { guard x == 1; }, L0 -> Out { guard x == 3; },
        C -> M { guard x <= 1; }, M -> C { guard x == 3; }, C -> Out { guard x >= 3; },
        C -> W { guard x == 2; }; }
system P;)";

// Two premise states (P.A with n = 0 and with n = 1) from which the same
// states without Q.T follow; A must be left by y = 1, into Q.T.
constexpr const char *kTwoPremises = R"(clock x, y; int[0,1] n; chan go;
process P() { state A { y <= 1 }, B; init A;
  trans A -> A { guard n == 0; assign n = 1; }, A -> B { sync go!; }; }
process Q() { state S, T { x <= 4 }; init S;
  trans S -> T { sync go?; assign x = 0; }, T -> T { guard x == 4; assign x = 0; }; }
system P, Q;)";

// A self-loop without reset: the successor's zone x in [1, 3] lies inside
// the start's [0, 3] but not around it; the loop can be taken for ever
// without time passing, which the predecessor zones around it confirm.
constexpr const char *kZeno = R"(clock x;
process P() { state L0 { x <= 3 }; init L0; trans L0 -> L0 { guard x >= 1; }; }
system P;)";

// L0 is entered with y - x in [0, 1]; every round of the loop adds at least
// one to y - x and needs y <= 3, so zones on the path meet (y - x = 1) while
// no valuation goes round for ever: the cycle test refutes them and P ends
// in Out.
constexpr const char *kShrink = R"(clock x, y;
process P() { state I { x <= 1 }, L0 { x <= 3 }, Out; init I;
  trans I -> L0 { guard x <= 1; assign x = 0; },
        L0 -> L0 { guard x >= 1 && y <= 3; assign x = 0; }, L0 -> Out { guard y > 3; }; }
system P;)";

// The edge out of L0 has no guard, but its target's invariant admits it only
// while x <= 2: from x > 2 on, L0 is deadlocked and locked in time at 3.
constexpr const char *kBlockedByTarget = R"(clock x;
process P() { state L0 { x <= 3 }, L1 { x <= 2 }; init L0; trans L0 -> L1 { }; }
system P;)";

// L0 must be left while x < 3 into L2, which has no edge: L0 is deadlocked
// from x = 3 on, L2 everywhere.
constexpr const char *kDeadAhead = R"(clock x;
process P() { state L0, L2; init L0; trans L0 -> L2 { guard x < 3; }; }
system P;)";

// The edge out of L0 can never be taken: its successor breaks an invariant
// whatever the clocks say (L1's is false; v = 1 breaks L1's v == 0; v = 2
// leaves v's range; y = 5 breaks Q's y <= 3). L0 deadlocks and is locked in
// time at x = 1, which ends a maximal path there.
constexpr const char *kFalseTarget = R"(clock x;
process P() { state L0 { x <= 1 }, L1 { false }; init L0; trans L0 -> L1 { }; }
system P;)";
constexpr const char *kFalseTargetGuarded = R"(clock x;
process P() { state L0 { x <= 1 }, L1 { false }; init L0; trans L0 -> L1 { guard x >= 1; }; }
system P;)";
constexpr const char *kUpdateBreaksTarget = R"(clock x; int[0,2] v;
process P() { state L0 { x <= 1 }, L1 { v == 0 }; init L0; trans L0 -> L1 { assign v = 1; }; }
system P;)";
constexpr const char *kUpdateOutOfRange = R"(clock x; int[0,1] v;
process P() { state L0 { x <= 1 }, L1; init L0; trans L0 -> L1 { assign v = 2; }; }
system P;)";
constexpr const char *kUpdateBreaksOther = R"(clock x, y;
process P() { state L0 { x <= 1 }, L1; init L0; trans L0 -> L1 { assign y = 5; }; }
process Q() { state S { y <= 3 }; init S; }
system P, Q;)";
// The guard admits the edge only from x = 2 on, the target's invariant only
// up to x = 1.
constexpr const char *kGuardBreaksTarget = R"(clock x;
process P() { state L0 { x <= 3 }, L1 { x <= 1 }; init L0; trans L0 -> L1 { guard x >= 2; }; }
system P;)";

} // namespace livenesstest
} // namespace checker

#endif

#ifndef ZARVIK_TESTS_CHECKER_RANDOM_MODEL_H
#define ZARVIK_TESTS_CHECKER_RANDOM_MODEL_H

// Small timed automata drawn from a seed, for the tests that hold the
// checker's verdicts against a search of their own: the structure that
// search walks, and the same model in the text format for the checker.
//
// Every model has one to three clocks x0.., the integer v in [0,2], and one
// or two processes P0.. of two to four locations L0.. (L0 initial), some
// with an upper-bound invariant the start meets, and two to five edges with
// clock guards, "v == k" guards, resets of clocks to 0 and "v = k"
// assignments. The features below add to that core.

#include <cstdint>
#include <string>
#include <vector>

namespace checker {
namespace drivertest {

constexpr int kMaxGenClocks = 3;
constexpr int kMaxGenProcesses = 2;

enum class Op { kLe, kLt, kGe, kGt };

/// The constraint "x<clock> op c".
struct ClockAtom {
  int clock;
  Op op;
  int c;
};

/// The atom in the text format, "x1 <= 3".
std::string atomText(const ClockAtom &a);

/// Whether the atom holds where its clock has the value `value`.
bool atomHoldsAt(const ClockAtom &a, int value);

struct GenEdge {
  int source = 0, target = 0;
  std::vector<ClockAtom> guard;
  int varGuard = -1; // v == varGuard, or none
  int sync = 0;      // +1 send, -1 receive, 0 none
  int channel = 0;   // 0 "a", 1 the urgent "u" (no clock guards), 2 the broadcast "b"
                     // (no clock guards on receivers)
  std::vector<int> resets;
  int varAssign = -1; // v = varAssign, or none; only on unsynchronised edges
};

/// `GenLocation::varInvariant` for the invariant "false".
constexpr int kFalseInvariant = 3;

struct GenLocation {
  bool hasInvariant = false;
  ClockAtom invariant{0, Op::kLe, 0}; // an upper bound, "<=" or "<"
  /// A clock-free conjunct of the invariant: "v == varInvariant" (0..2),
  /// "false" (kFalseInvariant), or none (-1).
  int varInvariant = -1;
  bool committed = false;
  bool urgent = false;
};

struct GenProcess {
  std::vector<GenLocation> locations;
  std::vector<GenEdge> edges;
};

/// What a model may have beyond the core.
struct GenFeatures {
  /// Guard constants lie in 0..maxConstant, invariant bounds in 1..maxConstant.
  int maxConstant;
  /// "<" and ">" besides "<=" and ">="; without them the model is closed.
  bool strict;
  /// Committed and urgent locations (never the initial one).
  bool urgency;
  /// The binary channel a, the urgent channel u and the broadcast channel b,
  /// used by edges of models with two processes.
  bool channels;
  /// Clock-free invariants ("v == k", "false") on locations other than L0:
  /// locations that an edge's update, or every edge, cannot enter.
  bool clockFreeInvariants;
};

struct GenModel {
  GenFeatures features;
  int clocks = 1;
  std::vector<GenProcess> processes;
  std::string text; ///< the model in the text format
};

/// `m` in the text format, as `generate` fills `GenModel::text`.
std::string modelText(const GenModel &m);

/// The model drawn from `seed`: the same seed and features give the same
/// model. Expects 1 <= features.maxConstant.
GenModel generate(uint32_t seed, const GenFeatures &features);

} // namespace drivertest
} // namespace checker

#endif

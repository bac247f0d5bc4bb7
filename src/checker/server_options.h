#ifndef ZARVIK_CHECKER_SERVER_OPTIONS_H
#define ZARVIK_CHECKER_SERVER_OPTIONS_H

#include "engine/reduction_mode.h"

#include <cstdint>

namespace checker {

// The option codes. The protocol reads and writes them as the numbers given
// here; the enumerations are plain over int32_t so that any number the
// client sends stays representable until a check refuses it.

/// How the explored states are stored ("representation").
enum Representation : int32_t {
  kExactZones = 0,      ///< difference-bound matrices
  kCompactZones = 1,    ///< the compact data structure
  kBitStateHashing = 2, ///< bit-state hashing: an under-approximation
  kConvexHulls = 3,     ///< convex hulls: an over-approximation
};

/// Bit 4 of a representation code asks for the hidden "#passed mode" meta
/// variable; a code with it set is no representation a check accepts.
constexpr int32_t kPassedModeBit = 16;

/// Whether the lists exist for the representation code (0-3).
constexpr bool isSupported(Representation representation) {
  return representation >= kExactZones && representation <= kConvexHulls;
}

/// The order in which waiting states are explored ("order").
enum SearchOrder : int32_t {
  kBreadthFirst = 0,
  kDepthFirst = 1,
  kRandomDepthFirst = 2,
};

/// Which diagnostic trace a check hands back ("trace").
enum TraceOption : int32_t {
  kNoTrace = 0,
  kSomeTrace = 1,
  /// The fewest steps (the "#depth" cost).
  kShortestTrace = 2,
  /// The least time (the hidden clock "#tau"); needs LU extrapolation.
  kFastestTrace = 3,
};

/// The extrapolation of the zones; no command changes it.
enum ExtrapolationKind : int32_t {
  /// Difference extrapolation for models with difference constraints, else
  /// LU where the property allows it, else local.
  kAutomaticExtrapolation = 0,
  kDifferenceExtrapolation = 1,
  kLocalExtrapolation = 2,
  /// Lower/upper bounds.
  kLUExtrapolation = 3,
};

/// The options every new model checker is built from. The server keeps one
/// process-wide instance (`serverOptions` of the server) that
/// "setOptions" changes; a model checker copies it when it is built, so a
/// change reaches checking only through the checker that the change drops.
///
/// It lives with the verification driver, which copies it, so that the
/// checker never needs a server header; the server names it as
/// `ServerOptions` through a using-declaration.
struct ServerOptions {
  /// Any code is accepted here (the passed-mode bit included); codes outside
  /// 0-3 are refused when a check runs.
  Representation representation = kCompactZones;
  SearchOrder order = kBreadthFirst;
  TraceOption trace = kNoTrace;
  /// State-space reduction (the engine's mode, which the checker sets).
  engine::ReductionMode reduction = engine::kConservativeReduction;
  /// Number of bits of the bit-state table (2^27); no command changes it.
  int32_t passedListSize = 134217728;
  /// Failed evaluations print a line on standard error; no command sets it.
  bool verboseEvaluation = false;
  /// Keep the previous exploration between checks when possible.
  bool reuse = false;
  /// Progress reports; no command sets it.
  bool progress = false;
  /// Use the sweep-line store for models with progress measures; no command
  /// changes it.
  bool sweepLine = true;
  ExtrapolationKind extrapolationKind = kAutomaticExtrapolation;
};

} // namespace checker

#endif

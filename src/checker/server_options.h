#ifndef ZARVIK_CHECKER_SERVER_OPTIONS_H
#define ZARVIK_CHECKER_SERVER_OPTIONS_H

#include <cstdint>

namespace checker {

/// The options every new model checker is built from. The server keeps one
/// process-wide instance (`serverOptions` of the server) that
/// "setOptions" changes; a model checker copies it when it is built, so a
/// change reaches checking only through the checker that the change drops.
///
/// It lives with the verification driver, which copies it, so that the
/// checker never needs a server header; the server names it as
/// `ServerOptions` through a using-declaration.
struct ServerOptions {
  /// 0 exact zones, 1 compact data structure, 2 bit-state hashing
  /// (under-approximation), 3 convex hulls (over-approximation). Bit 4 asks
  /// for the hidden "#passed mode" meta variable. Any integer is accepted
  /// here; values outside 0-3 are refused when a check runs.
  int32_t representation = 1;
  /// 0 breadth-first, 1 depth-first, 2 random depth-first.
  int32_t order = 0;
  /// 0 no trace, 1 some trace, 2 shortest trace, 3 fastest trace.
  int32_t trace = 0;
  /// State-space reduction: 0 none, 1 conservative, 2 aggressive.
  int32_t reduction = 1;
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
  /// 0 automatic, 1 difference, 2 local, 3 lower/upper extrapolation; no
  /// command changes it.
  int32_t extrapolationKind = 0;
};

} // namespace checker

#endif

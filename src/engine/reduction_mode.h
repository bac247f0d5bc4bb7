// The process-wide state-space reduction mode.
#ifndef ZARVIK_ENGINE_REDUCTION_MODE_H
#define ZARVIK_ENGINE_REDUCTION_MODE_H

#include <cstdint>

namespace engine {

/// How much the exploration may forget after expanding a state; the codes
/// are those of the client's "reduction" option. Plain enumeration: any code
/// is representable; codes above kAggressiveReduction behave as it, negative
/// ones as kNoReduction.
enum ReductionMode : int32_t {
  /// Keeps every state.
  kNoReduction = 0,
  /// May forget states at committed locations that enter no loop-entry
  /// location.
  kConservativeReduction = 1,
  /// May forget every state that enters no loop-entry location.
  kAggressiveReduction = 2,
};

/// The model checker writes the mode from its option before an exploration;
/// it is kNoReduction at start-up.
void setReductionMode(ReductionMode mode);
ReductionMode reductionMode();

} // namespace engine

#endif

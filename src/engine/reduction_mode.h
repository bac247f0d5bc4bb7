// The process-wide state-space reduction mode.
#ifndef ZARVIK_ENGINE_REDUCTION_MODE_H
#define ZARVIK_ENGINE_REDUCTION_MODE_H

namespace engine {

/// How much the exploration may forget after expanding a state: 0 keeps every
/// state, 1 (conservative) may forget states at committed locations that
/// enter no loop-entry location, 2 (aggressive) may forget every state that
/// enters no loop-entry location. The model checker writes it from its
/// option before an exploration; it is 0 at start-up. Values above 2 behave
/// as 2, negative values as 0.
void setReductionMode(int mode);
int reductionMode();

} // namespace engine

#endif

#ifndef ZARVIK_TESTS_FUZZ_HOSTILE_SESSION_H
#define ZARVIK_TESTS_FUZZ_HOSTILE_SESSION_H

// One round of a long protocol session, shared by the long-session test and
// the resident-memory session (long_session_main.cpp).

#include <string>

namespace fuzz {

struct SessionRound {
  std::string text; // protocol input; ends with every option at its initial value
  int commands;     // how many commands it holds
};

/// Two models loaded in turn (one counter, one with two clocks and a
/// channel), a model with an error (refused, the previous one stays),
/// "syntaxCheck", "getInitialState", "getTransitions", "startState" (one
/// refused), "modelCheck" of E<>, A[], E[] and leads-to queries with and
/// without traces, a check refused by its options, "setOptions" and
/// "version". It starts and ends with the options at their initial values.
SessionRound mixedRound();

/// The second model of the round: S (two locations, an invariant, a guard,
/// a send on channel c and updates of v and x) and R (one location
/// receiving on c and resetting y), over clocks x, y and int v.
const char *handshakeModel();

} // namespace fuzz

#endif

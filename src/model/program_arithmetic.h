// The byte code's arithmetic, shared by the interpreter and the optimiser's
// constant folding so that a folded value is exactly what a run computes.
//
// Words are signed 32-bit integers in two's complement. Sums, products,
// negation and left shifts wrap (computed on unsigned words, where C++
// defines wrapping); a right shift is arithmetic. Division and remainder of
// INT32_MIN by -1 give INT32_MIN and 0, wrapping like the negation of
// INT32_MIN instead of trapping. Callers check division by zero and negative
// shift counts before calling.
#ifndef ZARVIK_MODEL_PROGRAM_ARITHMETIC_H
#define ZARVIK_MODEL_PROGRAM_ARITHMETIC_H

#include <cassert>
#include <cstdint>

#include "model/global_state.h"

namespace model {

inline int32_t wrappingAdd(int32_t x, int32_t y) {
  return static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(y));
}

inline int32_t wrappingMultiply(int32_t x, int32_t y) {
  return static_cast<int32_t>(static_cast<uint32_t>(x) * static_cast<uint32_t>(y));
}

inline int32_t wrappingNegate(int32_t x) {
  return static_cast<int32_t>(0u - static_cast<uint32_t>(x));
}

/// x / y rounded toward zero. Expects y != 0.
inline int32_t safeDivide(int32_t x, int32_t y) {
  assert(y != 0);
  if (y == -1)
    return wrappingNegate(x);
  return x / y;
}

/// The remainder of x / y, with the sign of x. Expects y != 0.
inline int32_t safeRemainder(int32_t x, int32_t y) {
  assert(y != 0);
  if (y == -1)
    return 0;
  return x % y;
}

/// x shifted left by (count mod 32). Expects count >= 0.
inline int32_t shiftLeft(int32_t x, int32_t count) {
  assert(count >= 0);
  return static_cast<int32_t>(static_cast<uint32_t>(x) << (count & 31));
}

/// x shifted right arithmetically by (count mod 32). Expects count >= 0.
inline int32_t shiftRight(int32_t x, int32_t count) {
  assert(count >= 0);
  const int s = count & 31;
  return x < 0 ? ~(~x >> s) : x >> s;
}

/// The `cexpr` test: 1 when some valuation of the state's zone satisfies
/// x_i - x_j < c (strict) or <= c, else 0; 1 when the view has no
/// GlobalState. Raises Bug when i or j is no clock of the zone, and
/// CheckRefused when no zone holds c (|c| > dbm_MAX_CONSTANT).
int32_t clockTest(PublicState &view, int32_t i, int32_t j, int32_t c, bool strict);

} // namespace model

#endif

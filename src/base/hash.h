#ifndef ZARVIK_BASE_HASH_H
#define ZARVIK_BASE_HASH_H

#include <cstddef>
#include <cstdint>

namespace base {

/// The lookup2 hash over `n` 32-bit words.
///
/// The length enters once, added to the second accumulator at the start;
/// `seed` starts the third. Zero words give `seed` back unchanged. The result
/// is always 32 bits: tables index their buckets with `hash >> shift` and a
/// wider value would reach past them.
/// Expects: `words` points at `n` readable words (may be null when n == 0).
uint32_t hashWords(const uint32_t *words, size_t n, uint32_t seed);

/// The same hash over `n` 16-bit units, taken two by two into little-endian
/// words (first unit in the low half).
uint32_t hashHalfWords(const uint16_t *units, size_t n, uint32_t seed);

/// The same hash over `n` bytes, taken four by four into little-endian words.
uint32_t hashBytes(const void *bytes, size_t n, uint32_t seed);

} // namespace base

#endif

#ifndef ZARVIK_BASE_WORDS_H
#define ZARVIK_BASE_WORDS_H

#include <cstddef>
#include <cstdint>

// Primitives over arrays of 32-bit words and over bit vectors, for the inner
// loops of zone operations and state storage. A bit vector of n bits takes
// ceil(n / 32) words; bit k is bit (k mod 32) of word k / 32. None of them
// allocates. Pointers may be null only where the count is 0, unless said
// otherwise.

namespace base {

/// Writes `value` into p[0..n) and returns p + n.
uint32_t *words_fill(uint32_t *p, size_t n, uint32_t value);

/// Copies src[0..n) to dst[0..n). The ranges must not overlap. For 180 words
/// and more, a block copy (memcpy) is faster.
void words_copy(uint32_t *dst, const uint32_t *src, size_t n);

/// 0 exactly when all n words equal `value`; otherwise a non-zero OR of the
/// differences. Returns early when the leading n mod 8 words differ.
uint32_t words_diff_value(const uint32_t *p, size_t n, uint32_t value);

/// True when a[0..n) equals b[0..n). The same pointer is equal to itself,
/// even null; null against non-null is unequal.
bool words_equal(const uint32_t *a, const uint32_t *b, size_t n);

/// For every set bit k of bits[0..nwords), in increasing order, writes the
/// number of set bits below k into table[k]; other entries are left alone.
/// Returns the number of set bits. Expects: table has room for every set bit.
uint32_t bits_to_index_table(const uint32_t *bits, size_t nwords, uint32_t *table);

/// True when `table` holds what bits_to_index_table would write for `bits`
/// and the number of set bits equals `count`.
bool bits_check_index_table(const uint32_t *table, const uint32_t *bits, size_t nwords,
                            uint32_t count);

/// Clears every set bit at index k and above, then sets as many clear bits
/// below k, highest first (as far as there are clear bits below k).
/// Expects: k <= 32 * nwords.
void bits_fold_above(uint32_t *bits, size_t nwords, uint32_t k);

/// Sorts p[0..n) ascending in place (quicksort, middle pivot).
void words_sort(uint32_t *p, size_t n);

/// Fills p[0..n) with numbers from the platform's rand().
void words_random(uint32_t *p, size_t n);

/// Fills p[0..n) with rand() | mask, then clears the highest set bits until
/// at most `bitsWanted` are set, then sets the lowest clear bits until exactly
/// `bitsWanted` are set. Expects: bitsWanted <= 32 * n.
void bits_random(uint32_t *p, size_t n, uint32_t bitsWanted, uint32_t mask);

/// The last component of a '/'-separated path, trailing '/' ignored:
/// [begin, end) within the path. `hasSuffix` tells whether the component ends
/// with the text `suffix` (false for a null suffix).
struct PathComponent {
  const char *begin;
  const char *end;
  bool hasSuffix;
};
/// Expects: path not null.
PathComponent pathLastComponent(const char *path, const char *suffix);

} // namespace base

#endif

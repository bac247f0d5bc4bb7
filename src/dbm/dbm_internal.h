#ifndef ZARVIK_DBM_DBM_INTERNAL_H
#define ZARVIK_DBM_DBM_INTERNAL_H

// Helpers shared by the DBM implementation files; not part of the library's
// interface.

#include <assert.h>
#include <stddef.h>

#include "dbm/dbm.h"

namespace dbm_detail {

/// Tightens `*entry` to the sum of two finite raw bounds when the sum is
/// smaller. The sum is formed in 64 bits: a sum at or above infinity can
/// never be smaller than an entry, and one below dbm_RAW_MIN is clamped.
inline void relax(int32_t *entry, int32_t a, int32_t b) {
  int64_t s = int64_t(a) + int64_t(b) - ((a | b) & 1);
  if (s < *entry)
    *entry = s < dbm_RAW_MIN ? dbm_RAW_MIN : int32_t(s);
}

/// Runs one Floyd-Warshall round through intermediate k. Returns false at
/// the first row whose diagonal entry is at or below 0, leaving the matrix
/// as it is then.
inline bool close_through(int32_t *dbm, uint32_t dim, uint32_t k) {
  const int32_t *rowK = dbm + k * dim;
  for (uint32_t i = 0; i < dim; ++i) {
    if (i == k)
      continue;
    int32_t *rowI = dbm + i * dim;
    const int32_t ik = rowI[k];
    if (ik != dbm_INFINITY) {
      for (uint32_t j = 0; j < dim; ++j) {
        const int32_t kj = rowK[j];
        if (kj != dbm_INFINITY)
          relax(rowI + j, ik, kj);
      }
    }
    if (rowI[i] <= 0)
      return false;
  }
  return true;
}

// Bit k of a bit vector or bit matrix (bit k % 32 of word k / 32).
inline void set_bit(uint32_t *bits, size_t k) { bits[k >> 5] |= 1u << (k & 31); }
inline void clear_bit(uint32_t *bits, size_t k) { bits[k >> 5] &= ~(1u << (k & 31)); }
inline bool test_bit(const uint32_t *bits, size_t k) { return (bits[k >> 5] >> (k & 31)) & 1u; }

/// Calls f(k) for every set bit k of bits[0 .. words - 1] in increasing
/// order until f returns false. Returns false when f stopped the walk.
template <typename F> inline bool for_each_set_bit(const uint32_t *bits, size_t words, F f) {
  for (size_t w = 0; w < words; ++w)
    for (uint32_t x = bits[w]; x != 0; x &= x - 1)
      if (!f(w * 32 + static_cast<uint32_t>(__builtin_ctz(x))))
        return false;
  return true;
}

} // namespace dbm_detail

#endif // ZARVIK_DBM_DBM_INTERNAL_H

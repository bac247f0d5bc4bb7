#ifndef ZARVIK_DBM_DBM_INTERNAL_H
#define ZARVIK_DBM_DBM_INTERNAL_H

// Helpers shared by the DBM implementation files; not part of the library's
// interface.

#include <assert.h>
#include <stddef.h>
#include <stdint.h>

#include "dbm/dbm.h"

namespace dbm_detail {

/// Tightens `*entry` to the sum of two finite raw bounds when the sum is
/// smaller. The sum is formed in 64 bits. A sum beyond the range of a zone
/// sets `beyond`: one at or above dbm_INFINITY where the entry is infinity
/// (the entry stays infinity, looser than the path), and one below
/// dbm_RAW_LOWEST that tightens the entry (written, clamped at
/// dbm_RAW_MIN). Either way the entry stays implied by the zone.
inline void relax(int32_t *entry, int32_t a, int32_t b, bool &beyond) {
  int64_t s = int64_t(a) + int64_t(b) - ((a | b) & 1);
  if (s < *entry) {
    if (s < dbm_RAW_LOWEST) {
      beyond = true;
      if (s < dbm_RAW_MIN)
        s = dbm_RAW_MIN;
    }
    *entry = int32_t(s);
  } else if (s >= dbm_INFINITY && *entry == dbm_INFINITY) {
    beyond = true;
  }
}

/// Tightens `*entry` to the sum of two finite raw bounds when the sum is
/// smaller, for sums known to lie within the range of a zone (see
/// `sums_in_range`): formed in 32 bits, nothing to watch.
inline void relax_in_range(int32_t *entry, int32_t a, int32_t b) {
  const int32_t s = a + b - ((a | b) & 1);
  if (s < *entry)
    *entry = s;
}

/// The least and greatest finite entries of a row (least > greatest when it
/// has none), formed once per row so that the sums with it need watching
/// only when they can leave the range.
struct RowSpan {
  int64_t least;
  int64_t greatest;
};

inline RowSpan row_span(const int32_t *row, uint32_t dim) {
  RowSpan span{INT32_MAX, INT32_MIN};
  for (uint32_t j = 0; j < dim; ++j) {
    const int32_t e = row[j];
    if (e == dbm_INFINITY)
      continue;
    if (e < span.least)
      span.least = e;
    if (e > span.greatest)
      span.greatest = e;
  }
  return span;
}

/// True when the sum of the finite raw bound a with every finite entry of a
/// row of this span lies within the range of a zone.
inline bool sums_in_range(int32_t a, RowSpan span) {
  return a + span.greatest <= dbm_RAW_HIGHEST && a + span.least - 1 >= dbm_RAW_LOWEST;
}

/// Runs one Floyd-Warshall round through intermediate k, watching the sums
/// as `relax` does where they can leave the range. Returns false at the
/// first row whose diagonal entry is at or below 0, leaving the matrix as it
/// is then.
inline bool close_through(int32_t *dbm, uint32_t dim, uint32_t k, bool &beyond) {
  const int32_t *rowK = dbm + k * dim;
  const RowSpan span = row_span(rowK, dim);
  for (uint32_t i = 0; i < dim; ++i) {
    if (i == k)
      continue;
    int32_t *rowI = dbm + i * dim;
    const int32_t ik = rowI[k];
    if (ik != dbm_INFINITY) {
      if (sums_in_range(ik, span)) {
        for (uint32_t j = 0; j < dim; ++j) {
          const int32_t kj = rowK[j];
          if (kj != dbm_INFINITY)
            relax_in_range(rowI + j, ik, kj);
        }
      } else {
        for (uint32_t j = 0; j < dim; ++j) {
          const int32_t kj = rowK[j];
          if (kj != dbm_INFINITY)
            relax(rowI + j, ik, kj, beyond);
        }
      }
    }
    if (rowI[i] <= 0)
      return false;
  }
  return true;
}

/// Throws CheckRefused: the closed form of the zone lies beyond the range of
/// a zone.
[[noreturn]] void refuse_beyond_range();

/// The check after a closure that set `beyond` (see "The range of a zone" in
/// dbm.h): nothing when the finished matrix is closed with every finite
/// entry in the range; otherwise throws CheckRefused. Cubic, so called only
/// when `beyond` is set.
void check_beyond_range(const int32_t *dbm, uint32_t dim);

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

// Extrapolation (normalisation) of zones against the largest constants the
// clocks are compared with. Every variant only widens entries, so none can
// empty a zone; a re-closure runs only when a widened entry can be tighter
// again through another clock.

#include "dbm/dbm.h"
#include "dbm/dbm_internal.h"

namespace {

inline int32_t bound_of(int32_t raw) { return dbm_raw_to_bound(raw); }

// The lower bound [0][i] raised to x_i > m, or to x_i >= 0 for the unused
// marker (any negative m).
inline int32_t raised_lower(int32_t m) { return m < 0 ? dbm_LE_ZERO : dbm_strict(-m); }

// c(raw) < -m: the bound says more than -m. Formed in 64 bits so that no
// constant can overflow the negation.
inline bool below_neg(int32_t raw, int32_t m) { return bound_of(raw) < -int64_t(m); }

} // namespace

void dbm_close_after_extrapolation(int32_t *dbm, uint32_t dim, const int32_t *a, const int32_t *b) {
  for (uint32_t k = 0; k < dim; ++k) {
    if (k != 0 && a[k] == DBM_UNUSED_CLOCK && b[k] == DBM_UNUSED_CLOCK)
      continue;
    const int32_t *rowK = dbm + k * dim;
    for (uint32_t i = 0; i < dim; ++i) {
      int32_t *rowI = dbm + i * dim;
      const int32_t ik = rowI[k];
      if (i == k || ik == dbm_INFINITY)
        continue;
      for (uint32_t j = 0; j < dim; ++j) {
        const int32_t kj = rowK[j];
        if (kj != dbm_INFINITY)
          dbm_detail::relax(rowI + j, ik, kj);
      }
    }
  }
}

void dbm_extrapolate_max(int32_t *dbm, uint32_t dim, const int32_t *max) {
  if (dim < 2)
    return;
  bool changed = false;
  for (uint32_t i = 1; i < dim; ++i) {
    int32_t *row = dbm + i * dim;
    if (below_neg(dbm[i], max[i])) {
      // Beyond its constant: only the lower bound x_i > max[i] remains.
      row[0] = dbm_INFINITY;
      dbm[i] = raised_lower(max[i]);
      for (uint32_t j = 1; j < dim; ++j) {
        if (j == i)
          continue;
        row[j] = dbm_INFINITY;
        int32_t *column = dbm + j * dim + i;
        if (*column != dbm_INFINITY)
          changed = true;
        *column = dbm_INFINITY;
      }
    } else {
      for (uint32_t j = 0; j < dim; ++j) {
        if (j == i || row[j] == dbm_INFINITY)
          continue;
        if (bound_of(row[j]) > max[i]) {
          row[j] = dbm_INFINITY;
          changed = true;
        }
      }
    }
  }
  if (changed)
    dbm_close_after_extrapolation(dbm, dim, max, max);
}

namespace {

// The per-entry extrapolation. `lower` decides which entries of a row
// become infinite (the row clock's constant), `upper` the raised lower
// bounds, the lowered entries and which clocks are unused; with one array
// both are the same.
void extrapolate_per_entry(int32_t *dbm, uint32_t dim, const int32_t *lower, const int32_t *upper) {
  if (dim < 2)
    return;
  bool changed = false;
  for (uint32_t i = 1; i < dim; ++i) {
    if (below_neg(dbm[i], upper[i])) {
      dbm[i] = raised_lower(upper[i]);
      if (upper[i] != DBM_UNUSED_CLOCK)
        changed = true;
    }
  }
  for (uint32_t i = 1; i < dim; ++i) {
    int32_t *row = dbm + i * dim;
    for (uint32_t j = 0; j < dim; ++j) {
      if (j == i)
        continue;
      if (upper[j] == DBM_UNUSED_CLOCK) {
        // An unused column clock is unconstrained: x_i - x_j <= upper of x_i.
        row[j] = row[0];
      } else if (row[j] != dbm_INFINITY && bound_of(row[j]) > lower[i]) {
        row[j] = dbm_INFINITY;
        if (lower[i] != DBM_UNUSED_CLOCK)
          changed = true;
      } else if (below_neg(row[j], upper[j])) {
        row[j] = dbm_strict(-upper[j]);
        changed = true;
      }
    }
  }
  if (changed)
    dbm_close_after_extrapolation(dbm, dim, lower, upper);
}

} // namespace

void dbm_extrapolate_max_per_entry(int32_t *dbm, uint32_t dim, const int32_t *max) {
  extrapolate_per_entry(dbm, dim, max, max);
}

void dbm_extrapolate_lu_per_entry(int32_t *dbm, uint32_t dim, const int32_t *lower,
                                  const int32_t *upper) {
  extrapolate_per_entry(dbm, dim, lower, upper);
}

namespace {

// Up to this many widened entries are re-closed one by one; more take the
// whole re-closure.
constexpr uint32_t kFewWidened = 512;

// Re-closes the widened entries [i][j] (packed as i << 16 | j) of a zone that
// was closed before they alone were widened, through the same intermediate
// clocks as dbm_close_after_extrapolation. Every other entry is already
// final: it was no looser than any path before, and widening only lengthens
// paths. So the Floyd-Warshall rounds need to update the widened entries
// alone, and give the same matrix as the full re-closure.
void close_widened(int32_t *dbm, uint32_t dim, const int32_t *a, const int32_t *b,
                   const uint32_t *widened, uint32_t count) {
  for (uint32_t k = 0; k < dim; ++k) {
    if (k != 0 && a[k] == DBM_UNUSED_CLOCK && b[k] == DBM_UNUSED_CLOCK)
      continue;
    const int32_t *rowK = dbm + k * dim;
    for (uint32_t w = 0; w < count; ++w) {
      const uint32_t i = widened[w] >> 16, j = widened[w] & 0xffff;
      const int32_t ik = dbm[i * dim + k], kj = rowK[j];
      if (ik != dbm_INFINITY && kj != dbm_INFINITY)
        dbm_detail::relax(dbm + i * dim + j, ik, kj);
    }
  }
}

} // namespace

void dbm_extrapolate_lower_upper(int32_t *dbm, uint32_t dim, const int32_t *lower,
                                 const int32_t *upper) {
  if (dim < 2)
    return;
  assert(upper[0] == 0);
  // The finite entries widened outside the rows that lose every bound: only
  // they can be tighter again through another clock (a row without any
  // bound stays without, and a raised lower bound is alone in its column).
  uint32_t widened[kFewWidened];
  uint32_t count = 0;
  bool changed = false;
  // Row 0 is read here before the lower bounds are raised below.
  for (uint32_t i = 1; i < dim; ++i) {
    int32_t *row = dbm + i * dim;
    const bool aboveLower = below_neg(dbm[i], lower[i]);
    for (uint32_t j = 0; j < dim; ++j) {
      if (j == i)
        continue;
      if (aboveLower) {
        row[j] = dbm_INFINITY;
      } else if (bound_of(row[j]) > lower[i] || below_neg(dbm[j], upper[j])) {
        if (row[j] != dbm_INFINITY) {
          changed = true;
          if (count < kFewWidened && dim <= 0x10000)
            widened[count] = i << 16 | j;
          ++count;
        }
        row[j] = dbm_INFINITY;
      }
    }
  }
  for (uint32_t i = 1; i < dim; ++i)
    if (below_neg(dbm[i], upper[i]))
      dbm[i] = raised_lower(upper[i]);
  if (!changed)
    return;
  if (count <= kFewWidened && dim <= 0x10000)
    close_widened(dbm, dim, lower, upper, widened, count);
  else
    dbm_close_after_extrapolation(dbm, dim, lower, upper);
}

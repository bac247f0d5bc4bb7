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
  bool beyond = false;
  for (uint32_t k = 0; k < dim; ++k) {
    if (k != 0 && a[k] == DBM_UNUSED_CLOCK && b[k] == DBM_UNUSED_CLOCK)
      continue;
    const int32_t *rowK = dbm + k * dim;
    const dbm_detail::RowSpan span = dbm_detail::row_span(rowK, dim);
    for (uint32_t i = 0; i < dim; ++i) {
      int32_t *rowI = dbm + i * dim;
      const int32_t ik = rowI[k];
      if (i == k || ik == dbm_INFINITY)
        continue;
      const bool inRange = dbm_detail::sums_in_range(ik, span);
      for (uint32_t j = 0; j < dim; ++j) {
        const int32_t kj = rowK[j];
        if (kj == dbm_INFINITY)
          continue;
        if (inRange)
          dbm_detail::relax_in_range(rowI + j, ik, kj);
        else
          dbm_detail::relax(rowI + j, ik, kj, beyond);
      }
    }
  }
  if (beyond)
    dbm_detail::check_beyond_range(dbm, dim);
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

// The widened entries, grouped by row: row rows[r] holds the columns
// columns[starts[r]] .. columns[starts[r + 1] - 1].
struct Widened {
  uint32_t count = 0;    // entries recorded (may pass kFewWidened: then unused)
  uint32_t rowCount = 0; // rows with at least one entry
  uint16_t columns[kFewWidened];
  uint16_t rows[kFewWidened];
  uint16_t starts[kFewWidened + 1];

  void add(uint32_t i, uint32_t j) {
    if (count < kFewWidened) {
      if (rowCount == 0 || rows[rowCount - 1] != i) {
        rows[rowCount] = static_cast<uint16_t>(i);
        starts[rowCount++] = static_cast<uint16_t>(count);
      }
      columns[count] = static_cast<uint16_t>(j);
    }
    ++count;
  }
};

// Re-closes the widened entries of a zone that was closed before they alone
// were widened, through the same intermediate clocks as
// dbm_close_after_extrapolation. Every other entry is already final: it was
// no looser than any path before, and widening only lengthens paths. So the
// Floyd-Warshall rounds need to update the widened entries alone, and give
// the same matrix as the full re-closure. A row whose entry to the
// intermediate clock is infinite is passed over whole.
void close_widened(int32_t *dbm, uint32_t dim, const int32_t *a, const int32_t *b, Widened &w) {
  w.starts[w.rowCount] = static_cast<uint16_t>(w.count);
  bool beyond = false;
  for (uint32_t k = 0; k < dim; ++k) {
    if (k != 0 && a[k] == DBM_UNUSED_CLOCK && b[k] == DBM_UNUSED_CLOCK)
      continue;
    const int32_t *rowK = dbm + size_t(k) * dim;
    for (uint32_t r = 0; r < w.rowCount; ++r) {
      int32_t *rowI = dbm + size_t(w.rows[r]) * dim;
      const int32_t ik = rowI[k];
      if (ik == dbm_INFINITY)
        continue;
      for (uint32_t c = w.starts[r]; c < w.starts[r + 1]; ++c) {
        const uint32_t j = w.columns[c];
        const int32_t kj = rowK[j];
        if (kj != dbm_INFINITY)
          dbm_detail::relax(rowI + j, ik, kj, beyond);
      }
    }
  }
  if (beyond)
    dbm_detail::check_beyond_range(dbm, dim);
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
  Widened widened;
  const bool few = dim <= 0x10000;
  // Row 0 is read here before the lower bounds are raised below.
  for (uint32_t i = 1; i < dim; ++i) {
    int32_t *row = dbm + size_t(i) * dim;
    if (below_neg(dbm[i], lower[i])) {
      for (uint32_t j = 0; j < dim; ++j)
        if (j != i)
          row[j] = dbm_INFINITY;
      continue;
    }
    // bound_of(raw) > lower[i] exactly when raw > 2 * lower[i] + 1.
    const int64_t rawLimit = 2 * int64_t(lower[i]) + 1;
    for (uint32_t j = 0; j < dim; ++j) {
      const int32_t e = row[j];
      if (j == i || e == dbm_INFINITY)
        continue;
      if (e > rawLimit || below_neg(dbm[j], upper[j])) {
        widened.add(i, j);
        row[j] = dbm_INFINITY;
      }
    }
  }
  for (uint32_t i = 1; i < dim; ++i)
    if (below_neg(dbm[i], upper[i]))
      dbm[i] = raised_lower(upper[i]);
  if (widened.count == 0)
    return;
  if (few && widened.count <= kFewWidened)
    close_widened(dbm, dim, lower, upper, widened);
  else
    dbm_close_after_extrapolation(dbm, dim, lower, upper);
}

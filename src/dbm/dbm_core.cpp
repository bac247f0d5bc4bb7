// Making, closing, testing and constraining zones.

#include <string.h>

#include "dbm/dbm.h"
#include "dbm/dbm_internal.h"

using dbm_detail::check_beyond_range;
using dbm_detail::close_through;
using dbm_detail::relax;

void dbm_init(int32_t *dbm, uint32_t dim) {
  assert(dim >= 1);
  for (uint32_t j = 0; j < dim; ++j)
    dbm[j] = dbm_LE_ZERO;
  for (uint32_t i = 1; i < dim; ++i) {
    int32_t *row = dbm + i * dim;
    for (uint32_t j = 0; j < dim; ++j)
      row[j] = dbm_INFINITY;
    row[i] = dbm_LE_ZERO;
  }
}

int dbm_is_init(const int32_t *dbm, uint32_t dim) {
  assert(dim >= 1);
  for (uint32_t j = 0; j < dim; ++j)
    if (dbm[j] != dbm_LE_ZERO)
      return 0;
  for (uint32_t i = 1; i < dim; ++i) {
    const int32_t *row = dbm + i * dim;
    for (uint32_t j = 0; j < dim; ++j)
      if (row[j] != (i == j ? dbm_LE_ZERO : dbm_INFINITY))
        return 0;
  }
  return 1;
}

int dbm_close(int32_t *dbm, uint32_t dim) {
  assert(dim >= 1);
  bool beyond = false;
  for (uint32_t k = 0; k < dim; ++k) {
    if (!close_through(dbm, dim, k, beyond)) {
      dbm[0] = -1;
      return 0;
    }
  }
  if (beyond)
    check_beyond_range(dbm, dim);
  return 1;
}

int dbm_close_through_clock(int32_t *dbm, uint32_t dim, uint32_t k) {
  assert(k < dim);
  bool beyond = false;
  if (!close_through(dbm, dim, k, beyond)) {
    dbm[0] = -1;
    return 0;
  }
  if (beyond)
    dbm_detail::refuse_beyond_range();
  return 1;
}

int dbm_close_touched(int32_t *dbm, uint32_t dim, const uint32_t *bits) {
  assert(dim >= 1);
  bool beyond = false;
  if (!dbm_detail::for_each_set_bit(bits, (dim + 31) / 32, [&](size_t k) {
        assert(k < dim);
        return close_through(dbm, dim, uint32_t(k), beyond);
      }))
    return 0;
  if (beyond)
    check_beyond_range(dbm, dim);
  return 1;
}

namespace {

// [row][k] = min([row][k], a + [j][k]) for every k, row j given with its
// span: watched only when a sum can leave the range.
inline void relax_row(int32_t *row, int32_t a, const int32_t *rowJ, dbm_detail::RowSpan span,
                      uint32_t dim, bool &beyond) {
  if (dbm_detail::sums_in_range(a, span)) {
    for (uint32_t k = 0; k < dim; ++k)
      if (rowJ[k] != dbm_INFINITY)
        dbm_detail::relax_in_range(row + k, a, rowJ[k]);
    return;
  }
  for (uint32_t k = 0; k < dim; ++k)
    if (rowJ[k] != dbm_INFINITY)
      relax(row + k, a, rowJ[k], beyond);
}

} // namespace

void dbm_close_after_constraint(int32_t *dbm, uint32_t dim, uint32_t i, uint32_t j) {
  assert(i < dim && j < dim);
  if (dim < 3)
    return;
  const int32_t d = dbm[i * dim + j];
  // Row j stays as it is: a path through the new bound back to x_j would
  // contradict it, which the caller ruled out.
  const int32_t *rowJ = dbm + j * dim;
  const dbm_detail::RowSpan span = dbm_detail::row_span(rowJ, dim);
  bool beyond = false;
  // Row i: x_i - x_k through the new bound on x_i - x_j.
  relax_row(dbm + i * dim, d, rowJ, span, dim, beyond);
  // Every other row s reaches j through i. When that does not improve
  // [s][j], no path s -> i -> j -> k can improve [s][k] either (the zone was
  // closed), so the row is left alone.
  for (uint32_t s = 0; s < dim; ++s) {
    int32_t *rowS = dbm + s * dim;
    const int32_t si = rowS[i];
    if (s == i || si == dbm_INFINITY)
      continue;
    const int32_t old = rowS[j];
    relax(rowS + j, si, d, beyond);
    const int32_t e = rowS[j];
    if (e == old)
      continue;
    relax_row(rowS, e, rowJ, span, dim, beyond);
  }
  if (beyond)
    check_beyond_range(dbm, dim);
}

int dbm_is_empty(const int32_t *dbm, uint32_t dim) {
  for (uint32_t i = 0; i < dim; ++i)
    if (dbm[i * dim + i] <= 0)
      return 1;
  return 0;
}

int dbm_diagonal_ok(const int32_t *dbm, uint32_t dim) {
  for (uint32_t i = 0; i < dim; ++i)
    if (dbm[i * dim + i] > dbm_LE_ZERO)
      return 0;
  return 1;
}

int dbm_is_closed(const int32_t *dbm, uint32_t dim) {
  for (uint32_t k = 0; k < dim; ++k) {
    const int32_t *rowK = dbm + k * dim;
    for (uint32_t i = 0; i < dim; ++i) {
      const int32_t *rowI = dbm + i * dim;
      if (rowI[k] == dbm_INFINITY)
        continue;
      for (uint32_t j = 0; j < dim; ++j) {
        if (rowK[j] == dbm_INFINITY)
          continue;
        // Exact: a clamped sum would pass an infinite entry beside a finite
        // path beyond the range.
        const int64_t sum = int64_t(rowI[k]) + rowK[j] - ((rowI[k] | rowK[j]) & 1);
        if (rowI[j] == dbm_INFINITY || sum < rowI[j])
          return 0;
      }
    }
  }
  return 1;
}

int dbm_is_valid(const int32_t *dbm, uint32_t dim) {
  if (dbm_is_empty(dbm, dim) || !dbm_is_closed(dbm, dim))
    return 0;
  for (uint32_t j = 0; j < dim; ++j)
    if (dbm[j] > dbm_LE_ZERO)
      return 0;
  return 1;
}

// ---------------------------------------------------------------------------
// Constraints
// ---------------------------------------------------------------------------

namespace {

enum Applied { NOT_TIGHTER, CONTRADICTORY, TIGHTENED };

// Writes the bound when it is tighter than [i][j] and tests it against the
// opposite entry. The caller decides how to mark emptiness and to re-close.
inline Applied apply_bound(int32_t *dbm, uint32_t dim, uint32_t i, uint32_t j, int32_t raw) {
  assert(i < dim && j < dim);
  int32_t *entry = dbm + i * dim + j;
  if (raw >= *entry)
    return NOT_TIGHTER;
  *entry = raw;
  // raw + [j][i] <= 1 leaves no valuation for the pair; 1 - raw is formed in
  // 64 bits since raw may be any value below the old entry.
  if (int64_t(1) - raw >= dbm[j * dim + i])
    return CONTRADICTORY;
  return TIGHTENED;
}

// Collects the constraints of one multi-constraint operation and re-closes
// once at the end: quadratically after one tightened entry, through the
// touched clocks after several.
class ConstraintBatch {
public:
  ConstraintBatch(int32_t *dbm, uint32_t dim) : dbm_(dbm), dim_(dim) {
    assert(dim <= DBM_MAX_DIM);
    memset(bits_, 0, sizeof bits_);
  }

  // False when the constraint contradicts its opposite entry; [0][0] is then
  // marked and the batch must end.
  bool add(uint32_t i, uint32_t j, int32_t raw) {
    switch (apply_bound(dbm_, dim_, i, j, raw)) {
    case NOT_TIGHTER:
      return true;
    case CONTRADICTORY:
      dbm_[0] = -1;
      return false;
    case TIGHTENED:
      break;
    }
    dbm_detail::set_bit(bits_, i);
    dbm_detail::set_bit(bits_, j);
    lastI_ = i;
    lastJ_ = j;
    ++count_;
    return true;
  }

  int finish() {
    if (count_ == 0)
      return 1;
    if (count_ == 1) {
      dbm_close_after_constraint(dbm_, dim_, lastI_, lastJ_);
      return 1;
    }
    return dbm_close_touched(dbm_, dim_, bits_);
  }

private:
  int32_t *dbm_;
  uint32_t dim_;
  uint32_t count_ = 0;
  uint32_t lastI_ = 0, lastJ_ = 0;
  uint32_t bits_[DBM_MAX_BIT_WORDS];
};

} // namespace

int dbm_constrain_one(int32_t *dbm, uint32_t dim, uint32_t i, uint32_t j, int32_t raw) {
  switch (apply_bound(dbm, dim, i, j, raw)) {
  case NOT_TIGHTER:
    return 1;
  case CONTRADICTORY:
    dbm[0] = -1;
    return 0;
  case TIGHTENED:
    break;
  }
  dbm_close_after_constraint(dbm, dim, i, j);
  return 1;
}

int dbm_constrain_one_touched(int32_t *dbm, uint32_t dim, uint32_t i, uint32_t j, int32_t raw,
                              uint32_t *bits) {
  switch (apply_bound(dbm, dim, i, j, raw)) {
  case NOT_TIGHTER:
    return 1;
  case CONTRADICTORY:
    return 0;
  case TIGHTENED:
    break;
  }
  dbm_detail::set_bit(bits, i);
  dbm_detail::set_bit(bits, j);
  return 1;
}

int dbm_constrain_n(int32_t *dbm, uint32_t dim, const ClockConstraint *constraints, uint32_t n) {
  if (n == 0)
    return 1;
  ConstraintBatch batch(dbm, dim);
  for (uint32_t c = 0; c < n; ++c)
    if (!batch.add(constraints[c].i, constraints[c].j, constraints[c].raw))
      return 0;
  return batch.finish();
}

int dbm_constrain_indexed(int32_t *dbm, uint32_t dim, const uint32_t *indexTable,
                          const ClockConstraint *constraints, uint32_t n) {
  if (n == 0)
    return 1;
  ConstraintBatch batch(dbm, dim);
  for (uint32_t c = 0; c < n; ++c)
    if (!batch.add(indexTable[constraints[c].i], indexTable[constraints[c].j], constraints[c].raw))
      return 0;
  return batch.finish();
}

int dbm_constrain_to_value(int32_t *dbm, uint32_t dim, uint32_t clock, int32_t value) {
  assert(clock < dim);
  int32_t *upper = dbm + clock * dim; // [clock][0]
  int32_t *lower = dbm + clock;       // [0][clock]
  int32_t *diagonal = dbm + clock * dim + clock;
  const int32_t le = dbm_weak(value);
  const int32_t ge = dbm_weak(-value);
  bool changed = false;
  if (le < *upper) {
    *upper = le;
    changed = true;
    if (*lower <= -2 * int64_t(value)) { // the clock is already above value
      *diagonal = -1;
      dbm[0] = -1;
      return 0;
    }
  }
  if (ge < *lower) {
    *lower = ge;
    changed = true;
    if (*upper <= 2 * int64_t(value)) { // the clock is already below value
      *diagonal = -1;
      dbm[0] = -1;
      return 0;
    }
  }
  if (!changed)
    return 1;
  // Only edges between clock 0 and the clock changed: closing through those
  // two restores the closed form.
  bool beyond = false;
  if (!close_through(dbm, dim, 0, beyond) || !close_through(dbm, dim, clock, beyond)) {
    dbm[0] = -1;
    return 0;
  }
  if (beyond)
    check_beyond_range(dbm, dim);
  return 1;
}

namespace {

// Intersection of dst with src, optionally with every finite entry of src
// read as weak.
template <bool Weak> int intersect_entries(int32_t *dst, const int32_t *src, uint32_t dim) {
  if (dim <= 1)
    return 1;
  ConstraintBatch batch(dst, dim);
  for (uint32_t i = 0; i < dim; ++i) {
    const int32_t *row = src + i * dim;
    for (uint32_t j = 0; j < dim; ++j) {
      int32_t raw = row[j];
      if (Weak && raw != dbm_INFINITY)
        raw |= 1;
      if (!batch.add(i, j, raw))
        return 0;
    }
  }
  return batch.finish();
}

} // namespace

int dbm_intersect(int32_t *dst, const int32_t *src, uint32_t dim) {
  return intersect_entries<false>(dst, src, dim);
}

int dbm_weak_intersection(int32_t *out, const int32_t *a, const int32_t *b, uint32_t dim) {
  assert(out != b || dim <= 1);
  const uint32_t n = dim * dim;
  for (uint32_t k = 0; k < n; ++k)
    out[k] = a[k] == dbm_INFINITY ? dbm_INFINITY : (a[k] | 1);
  return intersect_entries<true>(out, b, dim);
}

int dbm_have_intersection(const int32_t *a, const int32_t *b, uint32_t dim) {
  for (uint32_t i = 1; i < dim; ++i) {
    for (uint32_t j = 0; j < i; ++j) {
      const int32_t aij = a[i * dim + j], bij = b[i * dim + j];
      if (aij != dbm_INFINITY && int64_t(1) - aij >= b[j * dim + i])
        return 0;
      if (bij != dbm_INFINITY && int64_t(1) - bij >= a[j * dim + i])
        return 0;
    }
  }
  return 1;
}

void dbm_copy_words(void *dst, const void *src, size_t words) {
  if (words != 0)
    memcpy(dst, src, words * sizeof(uint32_t));
}

// Comparing and combining zones, point membership, weakening and the
// magnitude of bounds.

#include "dbm/dbm.h"
#include "dbm/dbm_internal.h"

// The first differing entry picks the one direction left, where a smaller raw value is a tighter
// bound; any later entry pointing the other way gives DBM_DIFFERENT.
int dbm_relation(const int32_t *a, const int32_t *b, uint32_t dim) {
  if (dim < 2 || a == b)
    return DBM_EQUAL;
  // [0][0] and [dim-1][dim-1] are diagonal entries: (<=, 0) in every
  // non-empty zone, so they are left out of the scan.
  const uint32_t end = dim * dim - 1;
  uint32_t k = 1;
  while (k < end && a[k] == b[k])
    ++k;
  if (k == end)
    return DBM_EQUAL;
  // b is tighter here, so a can only contain b: a = (4, 6) against b = (4, 5) gives DBM_SUPERSET.
  if (b[k] < a[k]) {
    for (++k; k < end; ++k)
      if (a[k] < b[k])
        return DBM_DIFFERENT;
    return DBM_SUPERSET;
  }
  for (++k; k < end; ++k)
    if (b[k] < a[k])
      return DBM_DIFFERENT;
  return DBM_SUBSET;
}

const char *dbm_relation_name(int code) {
  switch (code) {
  case DBM_DIFFERENT:
    return "Different";
  case DBM_SUPERSET:
    return "Superset";
  case DBM_SUBSET:
    return "Subset";
  case DBM_EQUAL:
    return "Equal";
  default:
    return "Error";
  }
}

int dbm_is_subset(const int32_t *a, const int32_t *b, uint32_t dim) {
  if (dim < 2 || a == b)
    return 1;
  const uint32_t end = dim * dim - 1;
  // Holds when no bound of a is looser than its match in b, skipping the same two diagonal entries
  // as dbm_relation.
  for (uint32_t k = 1; k < end; ++k)
    if (a[k] > b[k])
      return 0;
  return 1;
}

void dbm_convex_union(int32_t *dst, const int32_t *src, uint32_t dim) {
  if (dim < 2)
    return;
  const uint32_t end = dim * dim - 1;
  // Keeps the looser bound of each pair, the larger raw value, so dst covers both zones.
  for (uint32_t k = 1; k < end; ++k)
    if (src[k] > dst[k])
      dst[k] = src[k];
}

int dbm_contains_int_point(const int32_t *point, const int32_t *dbm, uint32_t dim) {
  for (uint32_t i = 0; i < dim; ++i) {
    for (uint32_t j = 0; j < dim; ++j) {
      // Formed in 64 bits so the difference cannot overflow; a difference of 3 needs a raw entry
      // of at least 7.
      const int64_t need = 2 * (int64_t(point[i]) - point[j]) + 1;
      if (dbm[i * dim + j] < need)
        return 0;
    }
  }
  return 1;
}

int dbm_contains_real_point(const double *point, const int32_t *dbm, uint32_t dim) {
  const double tolerance = 1e-10;
  for (uint32_t i = 0; i < dim; ++i) {
    for (uint32_t j = 0; j < dim; ++j) {
      const int32_t raw = dbm[i * dim + j];
      if (raw == dbm_INFINITY)
        continue;
      const double d = point[i] - point[j] - dbm_raw_to_bound(raw);
      // Equality meets a weak bound, so it fails only above the tolerance; a strict bound also
      // fails within the tolerance.
      if (dbm_raw_is_weak(raw) ? d > tolerance : d > -tolerance)
        return 0;
    }
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Weakening
// ---------------------------------------------------------------------------

namespace {

// Weakens the strict finite entry at `target` unless the path through some
// intermediate, with the entry on the far side read as weak, is at least as
// tight. `near(m)` and `far(m)` give the two entries of the path through m.
template <class Near, class Far>
inline void weaken_entry(int32_t *target, uint32_t dim, Near near, Far far) {
  // Infinite and already weak entries are left as they are.
  if (*target == dbm_INFINITY || dbm_raw_is_weak(*target))
    return;
  *target |= 1;
  for (uint32_t m = 0; m < dim; ++m) {
    const int32_t a = near(m), b = far(m);
    if (a == dbm_INFINITY || b == dbm_INFINITY)
      continue;
    // The far entry read as weak adds no strictness, so the sum keeps the near entry's: near 4 and
    // far 2 give 4 + 3 - 1 = 6, below the weakened 7, so the entry returns to 6.
    const int64_t sum = int64_t(a) + (b | 1) - 1;
    if (sum < *target) {
      *target = sum < dbm_RAW_MIN ? dbm_RAW_MIN : int32_t(sum);
      return;
    }
  }
}

} // namespace

void dbm_weaken_column(int32_t *dbm, uint32_t dim, uint32_t clock) {
  assert(clock < dim);
  for (uint32_t i = 0; i < dim; ++i) {
    const int32_t *rowI = dbm + i * dim;
    // Paths run i -> j -> clock, with [j][clock] read as weak.
    weaken_entry(
        dbm + i * dim + clock, dim, [&](uint32_t j) { return rowI[j]; },
        [&](uint32_t j) { return dbm[j * dim + clock]; });
  }
}

void dbm_weaken_row(int32_t *dbm, uint32_t dim, uint32_t clock) {
  assert(clock < dim);
  const int32_t *row = dbm + clock * dim;
  for (uint32_t j = 0; j < dim; ++j) {
    // Paths run clock -> k -> j, with [clock][k] read as weak.
    weaken_entry(
        dbm + clock * dim + j, dim, [&](uint32_t k) { return dbm[k * dim + j]; },
        [&](uint32_t k) { return row[k]; });
  }
}

void dbm_weaken_all(int32_t *dbm, uint32_t dim) {
  const uint32_t n = dim * dim;
  // [0][0] is skipped, and so is infinity, whose low bit must not change.
  for (uint32_t k = 1; k < n; ++k)
    if (dbm[k] != dbm_INFINITY)
      dbm[k] |= 1;
}

uint32_t dbm_max_abs_bound(const int32_t *dbm, uint32_t dim) {
  uint32_t bits = 0;
  const uint32_t n = dim * dim;
  for (uint32_t k = 0; k < n; ++k) {
    const int32_t r = dbm[k];
    if (r == dbm_INFINITY)
      continue;
    // The OR's highest set bit is that of the largest magnitude: raws 5 and -4 give 5 | 3 = 7.
    bits |= uint32_t(r < 0 ? ~r : r); // -r - 1 for negative r
  }
  return bits;
}

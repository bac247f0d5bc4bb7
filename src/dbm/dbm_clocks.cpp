// Delay, past, clock resets and frees, and changes of the clock set.

#include "dbm/dbm.h"
#include "dbm/dbm_internal.h"

namespace {

// raw + delta for a finite raw bound, clamped like dbm_add_raw.
inline int32_t offset_raw(int32_t raw, int64_t delta) {
  // The sum is formed in 64 bits, so raw + 2 * value cannot overflow before the clamp. An even
  // delta keeps the weak bit: (<=, 3) = 7 shifted by 2 gives 7 + 4 = 11 = (<=, 5).
  const int64_t s = int64_t(raw) + delta;
  if (s >= dbm_INFINITY)
    return dbm_INFINITY;
  if (s < dbm_RAW_MIN)
    return dbm_RAW_MIN;
  return int32_t(s);
}

} // namespace

void dbm_delay(int32_t *dbm, uint32_t dim) {
  for (uint32_t i = 1; i < dim; ++i)
    dbm[i * dim] = dbm_INFINITY;
}

int dbm_is_unbounded(const int32_t *dbm, uint32_t dim) {
  for (uint32_t i = 1; i < dim; ++i)
    if (dbm[i * dim] != dbm_INFINITY)
      return 0;
  return 1;
}

// [0][j] holds -x_j. Since x_i >= 0, a bound x_i - x_j <= c also gives -x_j <= c. So the new lower
// bound is the tightest [i][j] over clocks i >= 1, or (<=, 0). Example: [1][2] = (<=, -3) keeps
// x_2 >= 3. The old [0][j] is dropped because i starts at 1.
void dbm_past(int32_t *dbm, uint32_t dim, uint32_t firstClock) {
  assert(firstClock >= 1);
  for (uint32_t j = firstClock; j < dim; ++j) {
    if (dbm[j] > 0)
      continue; // lower bound already (<=, 0)
    int32_t lowest = dbm_LE_ZERO;
    for (uint32_t i = 1; i < dim; ++i)
      if (dbm[i * dim + j] < lowest)
        lowest = dbm[i * dim + j];
    dbm[j] = lowest;
  }
}

// [i][clock] takes [i][0] because x_clock >= 0 makes x_i - x_clock no larger than x_i. For i = 0
// this writes [0][0] = (<=, 0), the lower bound x_clock >= 0.
void dbm_free_clock(int32_t *dbm, uint32_t dim, uint32_t clock) {
  assert(clock < dim);
  int32_t *row = dbm + clock * dim;
  for (uint32_t i = 0; i < dim; ++i) {
    if (i == clock)
      continue;
    row[i] = dbm_INFINITY;
    dbm[i * dim + clock] = dbm[i * dim];
  }
}

// Row 0 and [clock][0] are written before the loop because the loop reads row 0. At i = clock this
// gives upper + lower: with value 5 that is 11 + (-9) - 1 = 1, the diagonal (<=, 0). For any other
// i, [clock][i] = value plus the bound on -x_i, and [i][clock] = the upper bound of x_i minus
// value.
void dbm_assign_clock(int32_t *dbm, uint32_t dim, uint32_t clock, int32_t value) {
  assert(clock < dim);
  int32_t *row = dbm + clock * dim;
  const int32_t upper = dbm_weak(value);
  const int32_t lower = dbm_weak(-value);
  row[0] = upper;
  dbm[clock] = lower;
  for (uint32_t i = 1; i < dim; ++i) {
    row[i] = dbm_add_raw(upper, dbm[i]);
    dbm[i * dim + clock] = dbm_add_raw(dbm[i * dim], lower);
  }
}

void dbm_copy_clock(int32_t *dbm, uint32_t dim, uint32_t dst, uint32_t src) {
  assert(dst < dim && src < dim);
  if (dst == src)
    return;
  // At i = src, [dst][src] and [src][dst] copy the diagonal (<=, 0), which pins x_dst = x_src.
  // Skipping i = dst keeps the dst diagonal unchanged.
  for (uint32_t i = 0; i < dim; ++i) {
    if (i == dst)
      continue;
    dbm[dst * dim + i] = dbm[src * dim + i];
    dbm[i * dim + dst] = dbm[i * dim + src];
  }
}

void dbm_shift_clock(int32_t *dbm, uint32_t dim, uint32_t clock, int32_t value) {
  assert(clock < dim);
  if (value == 0)
    return;
  // value is doubled in 64 bits because raw bounds hold twice the constant. Example: value 3 turns
  // [clock][0] = (<=, 4) = 9 into 15 = (<=, 7).
  const int64_t delta = 2 * int64_t(value);
  for (uint32_t i = 0; i < dim; ++i) {
    if (i == clock)
      continue;
    int32_t *r = dbm + clock * dim + i;
    int32_t *c = dbm + i * dim + clock;
    if (*r != dbm_INFINITY)
      *r = offset_raw(*r, delta);
    if (*c != dbm_INFINITY)
      *c = offset_raw(*c, -delta);
  }
}

void dbm_assign_clock_plus(int32_t *dbm, uint32_t dim, uint32_t dst, uint32_t src, int32_t value) {
  assert(dst < dim && src < dim);
  if (dst == src) {
    dbm_shift_clock(dbm, dim, dst, value);
    return;
  }
  if (value == 0) {
    dbm_copy_clock(dbm, dim, dst, src);
    return;
  }
  // The loop reads only the src row and column other than dst, and writes only the dst row and
  // column, so no value it reads is already overwritten. At i = src with value 2 it writes
  // [dst][src] = 1 + 4 = (<=, 2) and [src][dst] = (<=, -2).
  const int64_t delta = 2 * int64_t(value);
  for (uint32_t i = 0; i < dim; ++i) {
    if (i == dst)
      continue;
    const int32_t r = dbm[src * dim + i];
    const int32_t c = dbm[i * dim + src];
    dbm[dst * dim + i] = r == dbm_INFINITY ? r : offset_raw(r, delta);
    dbm[i * dim + dst] = c == dbm_INFINITY ? c : offset_raw(c, -delta);
  }
  // The loop skips i = dst, so the diagonal is written here.
  dbm[dst * dim + dst] = dbm_LE_ZERO;
}

void dbm_free_all_up(int32_t *dbm, uint32_t dim) {
  for (uint32_t i = 1; i < dim; ++i)
    for (uint32_t j = 0; j < dim; ++j)
      if (i != j)
        dbm[i * dim + j] = dbm_INFINITY;
}

int dbm_is_free_all_up(const int32_t *dbm, uint32_t dim) {
  if (dbm[0] != dbm_LE_ZERO)
    return 0;
  for (uint32_t i = 1; i < dim; ++i)
    for (uint32_t j = 0; j < dim; ++j)
      if (i != j && dbm[i * dim + j] != dbm_INFINITY)
        return 0;
  return 1;
}

void dbm_free_up(int32_t *dbm, uint32_t dim, uint32_t clock) {
  assert(clock < dim);
  for (uint32_t j = 0; j < dim; ++j)
    if (j != clock)
      dbm[clock * dim + j] = dbm_INFINITY;
}

void dbm_free_down(int32_t *dbm, uint32_t dim, uint32_t clock) {
  assert(clock < dim);
  for (uint32_t i = 0; i < dim; ++i)
    if (i != clock)
      dbm[i * dim + clock] = dbm[i * dim];
}

void dbm_free_all_down(int32_t *dbm, uint32_t dim) {
  for (uint32_t i = 0; i < dim; ++i)
    for (uint32_t j = 1; j < dim; ++j)
      if (j != i)
        dbm[i * dim + j] = dbm[i * dim];
}

// j >= 1 makes j << 16 non-zero, so a mismatch is never reported as 0.
uint32_t dbm_check_free_all_down(const int32_t *dbm, uint32_t dim) {
  for (uint32_t i = 0; i < dim; ++i)
    for (uint32_t j = 1; j < dim; ++j)
      if (j != i && dbm[i * dim + j] != dbm[i * dim])
        return i + (j << 16);
  return 0;
}

// ---------------------------------------------------------------------------
// Changing the clock set
// ---------------------------------------------------------------------------

uint32_t dbm_map_clocks(const uint32_t *oldBits, const uint32_t *newBits, uint32_t words,
                        uint32_t *indexTable, int32_t *map) {
  uint32_t newCount = 0;
  int32_t oldCount = 0;
  for (uint32_t w = 0; w < words; ++w) {
    const uint32_t both = oldBits[w] | newBits[w];
    // The loop walks the union of both sets, so clocks only in the old set still advance oldCount.
    // Example: old 0b0111, new 0b1101 gives map {0, 2, -1} and returns 3.
    for (uint32_t word = both; word != 0; word &= word - 1) {
      // __builtin_ctz finds the lowest set bit, and word &= word - 1 clears it.
      const uint32_t b = uint32_t(__builtin_ctz(word));
      const bool inOld = (oldBits[w] >> b) & 1u;
      if ((newBits[w] >> b) & 1u) {
        indexTable[w * 32 + b] = newCount;
        map[newCount++] = inOld ? oldCount : -1;
      }
      if (inOld)
        ++oldCount;
    }
  }
  return newCount;
}

void dbm_build_mapped(int32_t *dst, const int32_t *src, uint32_t newDim, uint32_t oldDim,
                      const int32_t *map) {
  assert(newDim >= 1);
  for (uint32_t i = 0; i < newDim; ++i) {
    assert(map[i] < int32_t(oldDim));
    int32_t *row = dst + i * newDim;
    if (map[i] < 0) { // a new clock: unbounded above and against everyone
      for (uint32_t j = 0; j < newDim; ++j)
        row[j] = dbm_INFINITY;
      row[i] = dbm_LE_ZERO;
      continue;
    }
    const int32_t *oldRow = src + uint32_t(map[i]) * oldDim;
    for (uint32_t j = 0; j < newDim; ++j)
      row[j] = map[j] < 0 ? dbm_INFINITY : oldRow[map[j]];
  }
  // Columns of new clocks: x_i - x_new <= upper bound of x_i. Row 0 gives
  // [0][new] = [0][0] = (<=, 0).
  for (uint32_t j = 1; j < newDim; ++j) {
    if (map[j] >= 0)
      continue;
    for (uint32_t i = 0; i < newDim; ++i)
      if (i != j)
        dst[i * newDim + j] = dst[i * newDim];
  }
}

uint32_t dbm_change_dimension(const int32_t *src, int32_t *dst, uint32_t oldDim,
                              const uint32_t *oldBits, const uint32_t *newBits, uint32_t words,
                              uint32_t *indexTable) {
  uint32_t count = 0;
  for (uint32_t w = 0; w < words; ++w)
    count += uint32_t(__builtin_popcount(newBits[w]));
  // The map buffer holds DBM_MAX_DIM entries. The cast to void keeps count used when assert
  // compiles to nothing.
  assert(count <= DBM_MAX_DIM);
  (void)count;
  int32_t map[DBM_MAX_DIM];
  const uint32_t newDim = dbm_map_clocks(oldBits, newBits, words, indexTable, map);
  dbm_build_mapped(dst, src, newDim, oldDim, map);
  return newDim;
}

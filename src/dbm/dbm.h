#ifndef ZARVIK_DBM_DBM_H
#define ZARVIK_DBM_DBM_H

// Clock zones as difference-bound matrices (DBMs).
//
// A zone over `dim` clocks is a convex set of clock valuations. Clock 0 is
// the reference clock, whose value is always 0. The zone is stored by the
// caller as dim * dim raw bounds (int32_t) in row order: entry [i][j], at
// index i * dim + j, bounds the difference x_i - x_j. Row 0 therefore holds
// the negated lower bounds (x_0 - x_j = -x_j), column 0 the upper bounds, and
// the diagonal is (<=, 0).
//
// Every function here is a plain function over caller-owned arrays: none
// keeps state between calls, none allocates heap memory. The one failure
// reported through the return value is emptiness. The one exception is
// CheckRefused (base/exceptions.h), thrown by the closing operations when
// the closed form of a zone needs a bound beyond the range of a zone (see
// "The range of a zone" below); nothing else throws.
//
// Closed (canonical) form: [i][j] <= [i][k] + [k][j] for all i, j, k. Unless
// a contract says otherwise, a function expects a closed DBM and leaves a
// closed DBM behind.
//
// Empty zones: a zone is empty exactly when some diagonal entry is at or
// below 0 (raw); `dbm_is_empty` tests that. An operation that finds the zone
// empty returns 0 and marks it, usually by writing -1 into [0][0]; the
// operations that apply several constraints at once (`dbm_constrain_n`,
// `dbm_intersect` and friends) may instead leave only some diagonal entry at
// or below 0. Callers test emptiness through the return value or
// `dbm_is_empty`, never by looking at [0][0].
//
// Arguments: `dim` is at least 1. Functions that need scratch storage keep it
// in a fixed buffer and require dim <= DBM_MAX_DIM. Clock indices must be
// below dim; both are checked by assert in debug builds only.

#include <stddef.h>
#include <stdint.h>

// ---------------------------------------------------------------------------
// Raw bounds
//
// A raw bound encodes x_i - x_j < c or x_i - x_j <= c in one int32_t as
// (c << 1) | weak, where weak is 1 for a non-strict bound (<=) and 0 for a
// strict one (<). Raw bounds compare as plain signed integers: the smaller
// one is the tighter bound, and (<, c) is tighter than (<=, c).
// ---------------------------------------------------------------------------

/// (<=, 0): x_i - x_j <= 0.
constexpr int32_t dbm_LE_ZERO = 1;
/// (<, 0): x_i - x_j < 0.
constexpr int32_t dbm_LS_ZERO = 0;
/// No bound (infinity). Its constant part is dbm_INFINITY_BOUND.
constexpr int32_t dbm_INFINITY = 0x7ffffffe;
/// Constant part of dbm_INFINITY; no finite bound's constant exceeds it.
constexpr int32_t dbm_INFINITY_BOUND = 0x3fffffff;
/// The most negative value that sums of raw bounds are clamped to. Stays far
/// enough from INT32_MIN that `1 - raw` cannot overflow.
constexpr int32_t dbm_RAW_MIN = -0x7ffffffe;

// ---------------------------------------------------------------------------
// The range of a zone
//
// A zone holds the clock constants c with |c| <= dbm_MAX_CONSTANT (2^30 - 2):
// the raw bounds (<=, c) and (<, c) of every such c lie from dbm_RAW_LOWEST
// to dbm_RAW_HIGHEST, and so do their complements 1 - raw, so a zone, its
// complement and every diagram built from zones stay clear of dbm_INFINITY
// and of the clamp at dbm_RAW_MIN. No larger constant can be stored:
// (<, 2^30 - 1) already is the raw value of no bound.
//
// The closing operations (`dbm_close`, `dbm_close_through_clock`,
// `dbm_close_touched`, `dbm_close_after_constraint`, the constrain and
// intersect functions, `dbm_close_after_extrapolation` and the
// extrapolations, which re-close) watch every sum of two bounds they form.
// When a sum lies beyond the range (above dbm_RAW_HIGHEST where the entry is
// infinity, or below dbm_RAW_LOWEST where it tightens the entry), the
// finished matrix is checked once more, in cubic time: when it is closed and
// every finite entry lies in the range, it is the exact closed form (a path
// beyond the range was only a detour); otherwise the zone has no closed form
// within the range and the operation throws CheckRefused, leaving the matrix
// undefined. A zone found empty is reported empty all the same: every entry
// written stays implied by the input, so a negative cycle is a real one.
// Constraints passed in must lie in the range (or be infinity).
// ---------------------------------------------------------------------------

/// The largest magnitude of a clock constant a zone holds.
constexpr int32_t dbm_MAX_CONSTANT = dbm_INFINITY_BOUND - 1;
/// The tightest finite raw bound a zone holds: (<, -dbm_MAX_CONSTANT).
constexpr int32_t dbm_RAW_LOWEST = -2 * dbm_MAX_CONSTANT;
/// The loosest finite raw bound a zone holds: (<=, dbm_MAX_CONSTANT).
constexpr int32_t dbm_RAW_HIGHEST = 2 * dbm_MAX_CONSTANT + 1;
static_assert(dbm_RAW_HIGHEST < dbm_INFINITY && dbm_RAW_LOWEST > dbm_RAW_MIN,
              "the range of a zone lies inside the raw encoding");
static_assert(1 - dbm_RAW_LOWEST == dbm_RAW_HIGHEST, "the range is closed under complement");

/// 1 when a zone holds the clock constant c (|c| <= dbm_MAX_CONSTANT).
inline int dbm_constant_in_range(int64_t c) {
  return c >= -int64_t(dbm_MAX_CONSTANT) && c <= int64_t(dbm_MAX_CONSTANT);
}

/// Throws CheckRefused saying that the clock constant c lies beyond the range
/// of a zone; the message gives |c| and dbm_MAX_CONSTANT. For callers that
/// meet a constant no zone holds. Expects !dbm_constant_in_range(c).
[[noreturn]] void dbm_refuse_constant(int64_t c);

/// Largest dimension that the functions with scratch storage accept (the
/// run-time model allows at most 255 clocks, the reference clock included).
constexpr uint32_t DBM_MAX_DIM = 255;
/// Words of a clock bit vector able to hold DBM_MAX_DIM clocks.
constexpr uint32_t DBM_MAX_BIT_WORDS = (DBM_MAX_DIM + 31) / 32;

/// Markers in the bound arrays of the extrapolations.
/// A clock that is unused in the current context: it loses every
/// constraint except x >= 0.
constexpr int32_t DBM_UNUSED_CLOCK = -0x3fffffff; // 0xc0000001
/// A clock whose own bounds extrapolation must leave alone.
constexpr int32_t DBM_KEEP_CLOCK = 0x3fffffff;

/// Zone relation codes returned by `dbm_relation`.
enum {
  DBM_DIFFERENT = 0, ///< neither zone includes the other
  DBM_SUPERSET = 1,  ///< a strictly includes b
  DBM_SUBSET = 2,    ///< a is strictly included in b
  DBM_EQUAL = 3      ///< a equals b
};

/// The raw bound with constant `c`, weak (<=) when `weak` is 1 and strict (<)
/// when it is 0. Expects |c| <= dbm_INFINITY_BOUND and weak in {0, 1}.
inline int32_t dbm_bound(int32_t c, int32_t weak) {
  // Doubled in unsigned arithmetic: a left shift of a negative value, or a
  // doubling past the 32-bit range, is undefined for signed integers. A
  // constant outside the expected range wraps instead of trapping.
  return static_cast<int32_t>(static_cast<uint32_t>(c) * 2u | static_cast<uint32_t>(weak));
}
/// (<=, c).
inline int32_t dbm_weak(int32_t c) { return dbm_bound(c, 1); }
/// (<, c).
inline int32_t dbm_strict(int32_t c) { return dbm_bound(c, 0); }
/// The constant part of a raw bound (arithmetic shift right by one).
inline int32_t dbm_raw_to_bound(int32_t raw) { return raw >> 1; }
/// 1 when the raw bound is weak (<=), 0 when it is strict (<).
inline int32_t dbm_raw_is_weak(int32_t raw) { return raw & 1; }
/// 1 when the raw bound is strict (<), 0 when it is weak (<=).
inline int32_t dbm_raw_is_strict(int32_t raw) { return (raw & 1) ^ 1; }

/// The sum of two finite raw bounds (neither is dbm_INFINITY), clamped as in
/// `dbm_add_raw`. For inner loops that have already tested for infinity.
inline int32_t dbm_add_finite(int32_t a, int32_t b) {
  int64_t s = int64_t(a) + int64_t(b) - ((a | b) & 1);
  if (s >= dbm_INFINITY)
    return dbm_INFINITY;
  if (s < dbm_RAW_MIN)
    return dbm_RAW_MIN;
  return int32_t(s);
}

/// Sum of two raw bounds: infinity when either is infinity; otherwise
/// a + b - ((a | b) & 1), weak only when both are weak. A sum that would pass
/// dbm_INFINITY becomes dbm_INFINITY, and one below dbm_RAW_MIN becomes
/// dbm_RAW_MIN, so no addition overflows.
inline int32_t dbm_add_raw(int32_t a, int32_t b) {
  if (a == dbm_INFINITY || b == dbm_INFINITY)
    return dbm_INFINITY;
  return dbm_add_finite(a, b);
}

/// The complement of a raw bound r on x_i - x_j, written as a bound on
/// x_j - x_i: 1 - r. (<=, c) becomes (<, -c) and (<, c) becomes (<=, -c).
/// An entry r' on x_j - x_i leaves the pair satisfiable exactly when
/// r + r' > 1, that is when r' > dbm_raw_negate(r). Expects r >= dbm_RAW_MIN.
inline int32_t dbm_raw_negate(int32_t r) { return 1 - r; }

/// A constraint x_i - x_j bounded by the raw bound `raw`.
struct ClockConstraint {
  uint32_t i;
  uint32_t j;
  int32_t raw;
};

// ---------------------------------------------------------------------------
// Making, closing and testing zones
// ---------------------------------------------------------------------------

/// Writes the zone of all valuations with every clock >= 0: row 0 and the
/// diagonal (<=, 0), every other entry infinity. With dim 1 the single entry
/// is (<=, 0).
void dbm_init(int32_t *dbm, uint32_t dim);

/// 1 when the matrix equals what `dbm_init` writes, else 0.
int dbm_is_init(const int32_t *dbm, uint32_t dim);

/// Closes any matrix by Floyd-Warshall (cubic). Returns 1 when the zone is
/// not empty; otherwise stops at the first diagonal entry at or below 0,
/// writes -1 into [0][0] and returns 0 (the matrix is then only an empty
/// mark). Throws CheckRefused when the closed form lies beyond the range of
/// a zone.
int dbm_close(int32_t *dbm, uint32_t dim);

/// Closure through the single intermediate clock k: [i][j] = min([i][j],
/// [i][k] + [k][j]). Returns 0 with [0][0] = -1 when a diagonal entry falls
/// to 0 or below, else 1. One round cannot know whether a later one finds a
/// shorter path, so it throws CheckRefused at once when a path through k
/// lies beyond the range of a zone where the entry is infinity, or below it.
int dbm_close_through_clock(int32_t *dbm, uint32_t dim, uint32_t k);

/// Closure that uses as intermediate clocks only those set in the clock bit
/// vector `bits` (ceil(dim / 32) words, clock k is bit k % 32 of word
/// k / 32), in increasing order. Enough to re-close a closed zone after
/// tightening entries whose clocks are all marked. Returns 0 when a diagonal
/// entry falls to 0 or below, leaving the matrix as it is then, without
/// writing [0][0]; else 1. Throws CheckRefused when the closed form lies
/// beyond the range of a zone.
int dbm_close_touched(int32_t *dbm, uint32_t dim, const uint32_t *bits);

/// Restores the closed form of a zone that was closed before entry [i][j]
/// alone was tightened (quadratic). Expects that [i][j] + [j][i] > 1 has been
/// checked by the caller: no emptiness test is made. Does nothing when
/// dim < 3. Throws CheckRefused when the closed form lies beyond the range
/// of a zone.
void dbm_close_after_constraint(int32_t *dbm, uint32_t dim, uint32_t i, uint32_t j);

/// 1 when some diagonal entry is at or below 0 (raw), else 0. The one test of
/// emptiness for every mark the library leaves.
int dbm_is_empty(const int32_t *dbm, uint32_t dim);

/// 1 when no diagonal entry is above (<=, 0), else 0.
int dbm_diagonal_ok(const int32_t *dbm, uint32_t dim);

/// 1 when no path of two finite entries through one intermediate clock is
/// tighter than the direct entry, else 0. The sums are exact (64 bits): an
/// infinite entry [i][j] with [i][k] and [k][j] finite is not closed, however
/// large their sum.
int dbm_is_closed(const int32_t *dbm, uint32_t dim);

/// 1 when the matrix is closed, not empty and every entry of row 0 is at
/// most (<=, 0) (clocks are non-negative), else 0.
int dbm_is_valid(const int32_t *dbm, uint32_t dim);

// ---------------------------------------------------------------------------
// Constraining and intersecting
//
// Each re-closes, and throws CheckRefused when the closed form lies beyond
// the range of a zone. Constraints must lie in the range or be infinity.
// ---------------------------------------------------------------------------

/// Intersects the zone with x_i - x_j bounded by `raw`, with quadratic work.
/// When `raw` is not tighter than [i][j], nothing changes and the result is 1
/// even when the zone is already marked empty: callers test emptiness once,
/// where it first happens. Otherwise returns 1 when the zone stays
/// non-empty, or 0 with [0][0] = -1 when it became empty.
int dbm_constrain_one(int32_t *dbm, uint32_t dim, uint32_t i, uint32_t j, int32_t raw);

/// Intersects the zone with the n constraints in order, with no closure in
/// between, then re-closes once: with quadratic work when one constraint was
/// tighter, through the touched clocks when several were. Returns 1 when the
/// zone stays non-empty (n = 0 returns 1 at once). Returns 0 when it became
/// empty: with [0][0] = -1 when a constraint contradicts its opposite entry
/// directly; with only some diagonal entry at or below 0 when the emptiness
/// shows in the closure. Requires dim <= DBM_MAX_DIM.
int dbm_constrain_n(int32_t *dbm, uint32_t dim, const ClockConstraint *constraints, uint32_t n);

/// `dbm_constrain_n` with the clock numbers of the records mapped through
/// `indexTable` (the constraint on i, j applies to indexTable[i],
/// indexTable[j]).
int dbm_constrain_indexed(int32_t *dbm, uint32_t dim, const uint32_t *indexTable,
                          const ClockConstraint *constraints, uint32_t n);

/// Like `dbm_constrain_one`, but does not close: it writes the tighter bound
/// and sets bits i and j in the clock bit vector `bits` (the caller clears
/// it and later calls `dbm_close_touched`). Returns 1 when the bound is not
/// tighter or the pair (i, j) stays satisfiable; 0 when the pair is
/// contradictory, without writing [0][0].
int dbm_constrain_one_touched(int32_t *dbm, uint32_t dim, uint32_t i, uint32_t j, int32_t raw,
                              uint32_t *bits);

/// Intersects the zone with x_clock = value. Returns 1 when it stays
/// non-empty. When the value lies outside the clock's current bounds, marks
/// the zone empty with [0][0] = -1 and [clock][clock] = -1 and returns 0.
/// When the emptiness shows only while re-closing (through clock 0, then
/// through the clock), returns 0 with [0][0] = -1 alone.
int dbm_constrain_to_value(int32_t *dbm, uint32_t dim, uint32_t clock, int32_t value);

/// dst := dst intersected with src, treating every entry of src (visited row
/// by row, [0][0] included) as a constraint on the same entry of dst, as in
/// `dbm_constrain_n`; the same return value and emptiness marks. dim <= 1
/// returns 1. dst may be src (nothing changes) but not overlap it otherwise.
/// Requires dim <= DBM_MAX_DIM.
int dbm_intersect(int32_t *dst, const int32_t *src, uint32_t dim);

/// out := the intersection of a and b with every finite entry of both made
/// weak (non-strict), then closed as in `dbm_intersect`; the same return
/// value. out may be a but not b. Requires dim <= DBM_MAX_DIM.
int dbm_weak_intersection(int32_t *out, const int32_t *a, const int32_t *b, uint32_t dim);

/// Cheap intersection test of two closed zones: 0 when some pair of entries
/// a[i][j], b[j][i] (or b[i][j], a[j][i]) contradicts, else 1. The answer 0
/// is exact (the zones are disjoint); the answer 1 may over-approximate: two
/// disjoint zones whose conflict needs a path through a third clock pass the
/// test. Callers that need an exact answer intersect and test emptiness.
int dbm_have_intersection(const int32_t *a, const int32_t *b, uint32_t dim);

// ---------------------------------------------------------------------------
// Delay, past and clock updates
// ---------------------------------------------------------------------------

/// Lets time pass (up): every upper bound [i][0], i >= 1, becomes infinity.
/// Closed in, closed out.
void dbm_delay(int32_t *dbm, uint32_t dim);

/// 1 when every upper bound [i][0], i >= 1, is infinity (also for dim < 2),
/// else 0.
int dbm_is_unbounded(const int32_t *dbm, uint32_t dim);

/// The time predecessors (down) for clocks firstClock to dim - 1: the lower
/// bound of every such clock with a positive lower bound ([0][j] at or below
/// 0 raw) falls to the tightest of (<=, 0) and [i][j], i = 1 .. dim - 1.
/// Closed in, closed out; no closure runs. Expects 1 <= firstClock.
void dbm_past(int32_t *dbm, uint32_t dim, uint32_t firstClock);

/// Removes every constraint on the clock: for every i other than the clock,
/// [clock][i] = infinity and [i][clock] = [i][0]. Closed in, closed out.
void dbm_free_clock(int32_t *dbm, uint32_t dim, uint32_t clock);

/// Resets the clock to value (>= 0): x_clock = value, every difference
/// derived from the other clocks' bounds. Closed in, closed out.
void dbm_assign_clock(int32_t *dbm, uint32_t dim, uint32_t clock, int32_t value);

/// x_dst := x_src: for every i other than dst, [dst][i] = [src][i] and
/// [i][dst] = [i][src]. Nothing when dst = src. Closed in, closed out.
void dbm_copy_clock(int32_t *dbm, uint32_t dim, uint32_t dst, uint32_t src);

/// x_clock := x_clock + value: finite entries of the clock's row grow by
/// 2 * value and finite entries of its column shrink by 2 * value (the
/// diagonal stays). Nothing when value = 0. Results are clamped like
/// `dbm_add_raw`. The caller keeps the clock non-negative.
void dbm_shift_clock(int32_t *dbm, uint32_t dim, uint32_t clock, int32_t value);

/// x_dst := x_src + value. `dbm_shift_clock` when dst = src, `dbm_copy_clock`
/// when value = 0; otherwise [dst][i] = [src][i] + 2 * value and
/// [i][dst] = [i][src] - 2 * value for finite entries, i other than dst,
/// and [dst][dst] = (<=, 0).
void dbm_assign_clock_plus(int32_t *dbm, uint32_t dim, uint32_t dst, uint32_t src, int32_t value);

/// Every entry of rows 1 to dim - 1 becomes infinity except the diagonal;
/// row 0 stays.
void dbm_free_all_up(int32_t *dbm, uint32_t dim);

/// 1 when [0][0] is (<=, 0) and every off-diagonal entry of rows 1 to
/// dim - 1 is infinity, as `dbm_free_all_up` leaves them; else 0.
int dbm_is_free_all_up(const int32_t *dbm, uint32_t dim);

/// The row of the clock becomes infinity, except the diagonal.
void dbm_free_up(int32_t *dbm, uint32_t dim, uint32_t clock);

/// For every i other than the clock, [i][clock] = [i][0].
void dbm_free_down(int32_t *dbm, uint32_t dim, uint32_t clock);

/// For every row i and every column j >= 1 other than i, [i][j] = [i][0].
void dbm_free_all_down(int32_t *dbm, uint32_t dim);

/// 0 when the matrix is as `dbm_free_all_down` leaves it; otherwise
/// i + (j << 16) for the first entry [i][j] (j >= 1, j != i, in row order)
/// that differs from [i][0].
uint32_t dbm_check_free_all_down(const int32_t *dbm, uint32_t dim);

// ---------------------------------------------------------------------------
// Comparing and combining zones
// ---------------------------------------------------------------------------

/// Relation of closed zone a against closed zone b, one pass over the
/// entries but [0][0] and [dim-1][dim-1]: DBM_EQUAL, DBM_SUPERSET (a
/// includes b), DBM_SUBSET (a is included in b) or DBM_DIFFERENT. DBM_EQUAL
/// at once when dim < 2 or a and b are the same array.
int dbm_relation(const int32_t *a, const int32_t *b, uint32_t dim);

/// "Different", "Superset", "Subset", "Equal" for the codes 0 to 3, "Error"
/// for any other. A static string.
const char *dbm_relation_name(int code);

/// 1 when every entry of a but [0][0] and [dim-1][dim-1] is <= the entry of
/// b (a included in b, for closed zones); 1 for dim < 2 or a == b.
int dbm_is_subset(const int32_t *a, const int32_t *b, uint32_t dim);

/// dst := the smallest zone containing dst and src: entrywise maximum over
/// every entry but [0][0] and [dim-1][dim-1]. Nothing when dim < 2. Closed
/// when both inputs were.
void dbm_convex_union(int32_t *dst, const int32_t *src, uint32_t dim);

/// 1 when the integer valuation point[0 .. dim-1] (point[0] for the reference
/// clock) satisfies every entry: [i][j] >= 2 * (p_i - p_j) + 1; else 0.
int dbm_contains_int_point(const int32_t *point, const int32_t *dbm, uint32_t dim);

/// The same for a valuation of doubles, with tolerance 1e-10: with
/// d = p_i - p_j - constant, a weak entry fails when d > 1e-10 and a strict
/// one when d > -1e-10.
int dbm_contains_real_point(const double *point, const int32_t *dbm, uint32_t dim);

// ---------------------------------------------------------------------------
// Weakening and inspecting bounds
// ---------------------------------------------------------------------------

/// For each row i in order, makes a strict finite [i][clock] weak, unless a
/// bound at least as tight follows from another entry: the first j for which
/// [i][j] and [j][clock] are finite and [i][j] + ([j][clock] | 1) - 1 is
/// below the (already weakened) [i][clock] gives that sum instead. Entries
/// that step 1 leaves alone therefore never change on a closed zone.
void dbm_weaken_column(int32_t *dbm, uint32_t dim, uint32_t clock);

/// The row form of `dbm_weaken_column`: for each column j in order, a strict
/// finite [clock][j] becomes weak unless the first k with ([clock][k] | 1) +
/// [k][j] - 1 below it gives that sum instead.
void dbm_weaken_row(int32_t *dbm, uint32_t dim, uint32_t clock);

/// Every finite strict entry but [0][0] becomes weak.
void dbm_weaken_all(int32_t *dbm, uint32_t dim);

/// The bitwise OR of the magnitudes of all finite entries; a negative raw
/// value r counts as -r - 1. Tells the encoding whether 16 bits suffice.
uint32_t dbm_max_abs_bound(const int32_t *dbm, uint32_t dim);

// ---------------------------------------------------------------------------
// Changing the clock set
// ---------------------------------------------------------------------------

/// Numbers the clocks of the new clock set (bit vector `newBits` of `words`
/// words) from 0 in bit order. For each set bit p it writes the new number
/// into indexTable[p] (other entries are not touched) and into map[number]
/// the clock's number in the old set `oldBits` (numbered the same way), or
/// -1 for a clock the old set lacks. Returns the new dimension. indexTable
/// holds words * 32 entries, map one per new clock.
uint32_t dbm_map_clocks(const uint32_t *oldBits, const uint32_t *newBits, uint32_t words,
                        uint32_t *indexTable, int32_t *map);

/// Builds in dst (newDim * newDim) the zone over the new clock set from src
/// (oldDim * oldDim) and the map of `dbm_map_clocks`. Kept clocks keep their
/// bounds; a new clock j is unconstrained: its row is infinity, [0][j] =
/// (<=, 0) and [i][j] = the upper bound of x_i. dst and src do not overlap.
void dbm_build_mapped(int32_t *dst, const int32_t *src, uint32_t newDim, uint32_t oldDim,
                      const int32_t *map);

/// `dbm_map_clocks`, then `dbm_build_mapped`. Returns the new dimension,
/// which must not exceed DBM_MAX_DIM. dst and src do not overlap.
uint32_t dbm_change_dimension(const int32_t *src, int32_t *dst, uint32_t oldDim,
                              const uint32_t *oldBits, const uint32_t *newBits, uint32_t words,
                              uint32_t *indexTable);

/// Copies `words` 32-bit words with the platform's block copy. The blocks
/// may not overlap.
void dbm_copy_words(void *dst, const void *src, size_t words);

// ---------------------------------------------------------------------------
// Extrapolation
//
// Widens a closed zone with respect to the largest constant each clock is
// compared with, in place, and leaves it closed. Bound arrays hold one entry
// per clock, entry 0 for the reference clock (0 by convention; required for
// the upper array of `dbm_extrapolate_lower_upper`). A non-negative entry is
// the largest constant; DBM_UNUSED_CLOCK frees the clock (x >= 0 only);
// DBM_KEEP_CLOCK leaves the clock's own bounds alone (its differences with
// other clocks may still widen through their rules). None of them can empty
// a zone; each does nothing when dim < 2, and re-closes only when an entry
// that can break closure changed. The re-closure throws CheckRefused when
// the widened zone's closed form lies beyond the range of a zone (only
// constants near the limit can make one: a path of two kept entries, each at
// most its clock's constant).
// ---------------------------------------------------------------------------

/// Extrapolation with one array of maximal constants, clock by clock: a
/// clock whose lower bound exceeds max[i] loses every bound but x_i > max[i];
/// otherwise every bound of its row above max[i] becomes infinity.
void dbm_extrapolate_max(int32_t *dbm, uint32_t dim, const int32_t *max);

/// Extrapolation of every entry on its own with one array of maximal
/// constants: lower bounds above max[i] become x_i > max[i], entries [i][j]
/// above max[i] become infinity, entries below -max[j] become (<, -max[j]).
void dbm_extrapolate_max_per_entry(int32_t *dbm, uint32_t dim, const int32_t *max);

/// Extrapolation with separate lower-bound constants (guards x > c, x >= c)
/// and upper-bound constants (x < c, x <= c). upper[0] must be 0.
void dbm_extrapolate_lower_upper(int32_t *dbm, uint32_t dim, const int32_t *lower,
                                 const int32_t *upper);

/// The per-entry extrapolation with separate lower and upper arrays.
void dbm_extrapolate_lu_per_entry(int32_t *dbm, uint32_t dim, const int32_t *lower,
                                  const int32_t *upper);

/// Re-closes a zone after an extrapolation widened some of its entries,
/// through every intermediate clock but the clocks k >= 1 marked
/// DBM_UNUSED_CLOCK in both a and b (the extrapolations leave their rows
/// infinite, so they cannot tighten anything). Clocks marked DBM_KEEP_CLOCK
/// are included: paths through them can be tighter than entries widened on
/// behalf of other clocks. Makes no emptiness test.
void dbm_close_after_extrapolation(int32_t *dbm, uint32_t dim, const int32_t *a, const int32_t *b);

#endif // ZARVIK_DBM_DBM_H

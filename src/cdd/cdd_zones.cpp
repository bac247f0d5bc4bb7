// Diagrams and zones: building a diagram from a zone, taking zones out of a
// diagram, and zone inclusion.
#include "cdd/cdd_internal.h"

#include "dbm/dbm.h"
#include "dbm/dbm_encoding.h"

#include <cstring>

namespace {

CddState &st = cdd_state;

// Words of the largest minimal-graph bit matrix (dim <= DBM_MAX_DIM).
constexpr size_t kMaxGraphWords = (size_t(DBM_MAX_DIM) * DBM_MAX_DIM + 31) / 32;

inline bool has_bit(const uint32_t *bits, size_t k) { return (bits[k >> 5] >> (k & 31)) & 1; }

} // namespace

ddEdge cdd_from_dbm(const int32_t *dbm, int dim) {
  assert(st.initialised && dim >= 1 && dim <= st.clocks && uint32_t(dim) <= DBM_MAX_DIM);
  if (dbm_is_empty(dbm, uint32_t(dim)))
    return cdd_false();
  uint32_t bits[kMaxGraphWords];
  dbm_analyze_minimal_graph(dbm, uint32_t(dim), bits);
  size_t d = size_t(dim);
  // Bottom-up: the levels nearest the root are tested first, so the deepest
  // level is built first. r holds one temporary reference while the next
  // node is built over it.
  ddEdge r = cdd_true();
  for (int level = st.levelCount - 1; level >= 0; --level) {
    const LevelInfo &info = st.levels[level];
    if (info.type != cdd_LEVEL_DIFFERENCE || info.clock1 >= dim)
      continue;
    size_t i = size_t(info.clock1), j = size_t(info.clock2);
    bool upper = has_bit(bits, i * d + j);
    bool lower = has_bit(bits, j * d + i);
    if (!upper && !lower)
      continue;
    ddPair pairs[3];
    int n = 0;
    // 1 - x turns the bound x on x_j - x_i into the strict opposite bound on
    // x_i - x_j: values up to it lie below the zone.
    if (lower)
      pairs[n++] = {cdd_false(), 1 - dbm[j * d + i]};
    if (upper) {
      pairs[n++] = {r, dbm[i * d + j]};
      pairs[n++] = {cdd_false(), cdd_INF};
    } else {
      pairs[n++] = {r, cdd_INF};
    }
    ddEdge next = cdd_make_node(level, pairs, n);
    assert(next != 0); // at most three pairs
    cdd_ref(next);
    cdd_unref_plain(r);
    r = next;
  }
  cdd_unref_plain(r);
  return r;
}

namespace {

// Writes into dbm the zone of the first path of a (not FALSE) from its root
// to TRUE: at each node the first pair, unless its child is FALSE, then the
// second. Returns 0 when that zone is empty: the path lies at negative clock
// values, which the initial zone rules out, or a is not reduced.
bool first_path_zone(ddEdge a, int32_t *dbm, int dim) {
  dbm_init(dbm, uint32_t(dim));
  uint32_t touched[DBM_MAX_BIT_WORDS];
  std::memset(touched, 0, sizeof touched);
  bool ok = true;
  ddEdge e = a;
  while (!is_terminal(e)) {
    ddNode *n = node_of(e);
    ddEdge f = flag_of(e);
    uint32_t level = level_of(n);
    assert(!is_bool_level(level));
    const LevelInfo &info = st.levels[level];
    uint32_t i = uint32_t(info.clock1), j = uint32_t(info.clock2);
    assert(int(i) < dim);
    const ddPair *p = pairs_of(n);
    int k = (p[0].child ^ f) == cdd_false() ? 1 : 0;
    if (ok && k == 1 && p[0].bound != cdd_MINUS_INF)
      ok = dbm_constrain_one_touched(dbm, uint32_t(dim), j, i, 1 - p[0].bound, touched) != 0;
    if (ok && p[k].bound != cdd_INF)
      ok = dbm_constrain_one_touched(dbm, uint32_t(dim), i, j, p[k].bound, touched) != 0;
    e = p[k].child ^ f;
  }
  assert(e == cdd_true());
  return ok && dbm_close_touched(dbm, uint32_t(dim), touched) != 0;
}

} // namespace

ddEdge cdd_remove_dbm(ddEdge a, int32_t *dbm, int dim) {
  assert(st.initialised && dim >= 1 && uint32_t(dim) <= DBM_MAX_DIM);
  if (a == 0 || a == cdd_false()) {
    // No zone to give: leave an empty mark rather than the initial zone.
    dbm_init(dbm, uint32_t(dim));
    dbm[0] = -1;
    return a;
  }
  // The non-negative part of a when it has to be read instead of a; a
  // itself is not taken into a handle (it may be a result without references
  // of its own, which a release would kill).
  cdd part;
  ddEdge from = a;
  if (!first_path_zone(a, dbm, dim)) {
    // A reduced diagram may hold valuations with negative clocks (one that
    // started from TRUE does), and a zone holds none. Read from the
    // non-negative part of a, whose every path gives a zone; what lies
    // below 0 is dropped, so a drain still ends at FALSE.
    dbm_init(dbm, uint32_t(dim));
    cdd orthant = cdd_from_dbm(dbm, dim);
    cdd both = cdd_apply(a, orthant, cddop_and);
    part = cdd_reduce(both);
    both = cdd_false();
    orthant = cdd_false();
    if (part == 0 || part == cdd_false()) {
      dbm[0] = -1;
      return part.detach();
    }
    bool ok = first_path_zone(part, dbm, dim);
    assert(ok && "a reduced diagram inside x >= 0 gives a zone");
    (void)ok;
    from = part;
  }
  cdd zone = cdd_from_dbm(dbm, dim);
  cdd rest = cdd_apply(from, cdd_not(zone), cddop_and);
  // The rest may consist of nodes of the zone's diagram or of the part read
  // from: it keeps them while their references go.
  zone = cdd_false();
  part = cdd_false();
  return rest.detach();
}

int cdd_contains_dbm(ddEdge a, const int32_t *dbm, int dim) {
  if (a == 0)
    return cdd_ERR_NULL;
  cdd zone = cdd_from_dbm(dbm, dim);
  cdd outside = cdd_apply(zone, cdd_not(a), cddop_and);
  cdd rest = cdd_reduce(outside);
  if (rest == 0)
    return cdd_ERR_NULL;
  return rest == cdd_false();
}

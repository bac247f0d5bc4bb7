// Diagrams and zones: building a diagram from a zone, taking zones out of a
// diagram, and zone inclusion.
#include "cdd/cdd_internal.h"

#include "dbm/dbm.h"
#include "dbm/dbm_encoding.h"

#include <cstring>

namespace {

CddState& st = cdd_state;

// Words of the largest minimal-graph bit matrix (dim <= DBM_MAX_DIM).
constexpr size_t kMaxGraphWords = (size_t(DBM_MAX_DIM) * DBM_MAX_DIM + 31) / 32;

inline bool has_bit(const uint32_t* bits, size_t k) { return (bits[k >> 5] >> (k & 31)) & 1; }

}  // namespace

ddEdge cdd_from_dbm(const int32_t* dbm, int dim) {
  assert(st.initialised && dim >= 1 && dim <= st.clocks && uint32_t(dim) <= DBM_MAX_DIM);
  if (dbm_is_empty(dbm, uint32_t(dim))) return cdd_false();
  uint32_t bits[kMaxGraphWords];
  dbm_analyze_minimal_graph(dbm, uint32_t(dim), bits);
  size_t d = size_t(dim);
  // Bottom-up: the levels nearest the root are tested first, so the deepest
  // level is built first. r holds one temporary reference while the next
  // node is built over it.
  ddEdge r = cdd_true();
  for (int level = st.levelCount - 1; level >= 0; --level) {
    const LevelInfo& info = st.levels[level];
    if (info.type != cdd_LEVEL_DIFFERENCE || info.clock1 >= dim) continue;
    size_t i = size_t(info.clock1), j = size_t(info.clock2);
    bool upper = has_bit(bits, i * d + j);
    bool lower = has_bit(bits, j * d + i);
    if (!upper && !lower) continue;
    ddPair pairs[3];
    int n = 0;
    // 1 - x turns the bound x on x_j - x_i into the strict opposite bound on
    // x_i - x_j: values up to it lie below the zone.
    if (lower) pairs[n++] = {cdd_false(), 1 - dbm[j * d + i]};
    if (upper) {
      pairs[n++] = {r, dbm[i * d + j]};
      pairs[n++] = {cdd_false(), cdd_INF};
    } else {
      pairs[n++] = {r, cdd_INF};
    }
    ddEdge next = cdd_make_node(level, pairs, n);
    assert(next != 0);  // at most three pairs
    cdd_ref(next);
    cdd_unref_plain(r);
    r = next;
  }
  cdd_unref_plain(r);
  return r;
}

ddEdge cdd_remove_dbm(ddEdge a, int32_t* dbm, int dim) {
  assert(st.initialised && dim >= 1 && uint32_t(dim) <= DBM_MAX_DIM);
  dbm_init(dbm, uint32_t(dim));
  if (a == 0 || a == cdd_false()) {
    // No zone to give: leave an empty mark rather than the initial zone.
    dbm[0] = -1;
    return a;
  }
  uint32_t touched[DBM_MAX_BIT_WORDS];
  std::memset(touched, 0, sizeof touched);
  bool ok = true;
  ddEdge e = a;
  while (!is_terminal(e)) {
    ddNode* n = node_of(e);
    ddEdge f = flag_of(e);
    uint32_t level = level_of(n);
    assert(!is_bool_level(level));
    const LevelInfo& info = st.levels[level];
    uint32_t i = uint32_t(info.clock1), j = uint32_t(info.clock2);
    assert(int(i) < dim);
    const ddPair* p = pairs_of(n);
    int k = (p[0].child ^ f) == cdd_false() ? 1 : 0;
    if (k == 1 && p[0].bound != cdd_MINUS_INF)
      ok &= dbm_constrain_one_touched(dbm, uint32_t(dim), j, i, 1 - p[0].bound, touched) != 0;
    if (p[k].bound != cdd_INF)
      ok &= dbm_constrain_one_touched(dbm, uint32_t(dim), i, j, p[k].bound, touched) != 0;
    e = p[k].child ^ f;
  }
  assert(e == cdd_true());
  ok &= dbm_close_touched(dbm, uint32_t(dim), touched) != 0;
  assert(ok && "cdd_remove_dbm expects a reduced diagram");
  (void)ok;
  cdd zone = cdd_from_dbm(dbm, dim);
  cdd rest = cdd_apply(a, cdd_not(zone), cddop_and);
  // The rest may consist of nodes of the zone's diagram: it keeps them
  // while the zone's reference goes.
  zone = cdd_false();
  return rest.detach();
}

int cdd_contains_dbm(ddEdge a, const int32_t* dbm, int dim) {
  if (a == 0) return cdd_ERR_NULL;
  cdd zone = cdd_from_dbm(dbm, dim);
  cdd outside = cdd_apply(zone, cdd_not(a), cddop_and);
  cdd rest = cdd_reduce(outside);
  if (rest == 0) return cdd_ERR_NULL;
  return rest == cdd_false();
}

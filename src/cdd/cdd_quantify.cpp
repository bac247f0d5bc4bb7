// Renaming and existential quantification of levels and clocks. These build
// their results through apply, so the order of the new levels does not
// matter; intermediate results live in handles.
#include "cdd/cdd_internal.h"

#include "dbm/dbm.h"

#include <vector>

namespace {

CddState &st = cdd_state;

inline uint32_t slot_of(ddEdge e) {
  uint32_t h = fold_edge(e) * 4256249u;
  return h % uint32_t(st.cacheSize);
}

// A cached result of this call, revived when it died meanwhile.
ddEdge cached(GenEntry *cache, ddEdge arg) {
  GenEntry &g = cache[slot_of(arg)];
  if (!g.result || g.arg != arg || g.gen != st.generation)
    return 0;
  if (is_dead(node_of(g.result)))
    cdd_revive(node_of(g.result));
  return g.result;
}

void remember(GenEntry *cache, ddEdge arg, ddEdge result) {
  if (!result)
    return;
  GenEntry &g = cache[slot_of(arg)];
  g.result = result;
  g.arg = arg;
  g.gen = st.generation;
}

cdd cdd_or(ddEdge a, ddEdge b) { return cdd_not(cdd_apply(cdd_not(a), cdd_not(b), cddop_and)); }

// -------------------------------------------------------------------------
// Renaming
// -------------------------------------------------------------------------

const int *renameLevels;
const int *renameClocks;

cdd rename_rec(ddEdge e) {
  if (is_terminal(e))
    return cdd(e);
  ddNode *n = node_of(e);
  ddEdge f = flag_of(e);
  ddEdge plain = edge_of(n);
  if (ddEdge hit = cached(st.renameCache, plain))
    return cdd(hit ^ f);
  uint32_t level = level_of(n);
  cdd result;
  if (is_bool_level(level)) {
    int to = renameLevels ? renameLevels[level] : int(level);
    cdd lo = rename_rec(bool_payload(n)->low);
    cdd hi = rename_rec(bool_payload(n)->high);
    cdd var = cdd_bddvar(to);
    result = cdd_ite(var, hi, lo);
  } else {
    const LevelInfo &info = st.levels[level];
    int i = renameClocks ? renameClocks[info.clock1] : info.clock1;
    int j = renameClocks ? renameClocks[info.clock2] : info.clock2;
    const ddPair *p = pairs_of(n);
    int np = npairs_of(n);
    result = cdd_false();
    for (int k = 0; k < np; ++k) {
      cdd child = rename_rec(p[k].child);
      cdd part = cdd_and_interval(child, i, j, k ? p[k - 1].bound : cdd_MINUS_INF, p[k].bound);
      result = cdd_or(result, part);
      if (result == 0)
        return result;
    }
  }
  remember(st.renameCache, plain, result);
  return cdd(result.edge() == 0 ? 0 : result.edge() ^ f);
}

// -------------------------------------------------------------------------
// Existential quantification
// -------------------------------------------------------------------------

const int *quantifiedLevels;

// Quantifies the marked boolean levels. Only boolean levels disappear, so
// every child result lies deeper than its node's level.
cdd exists_levels(ddEdge e) {
  if (is_terminal(e))
    return cdd(e);
  // Quantification does not commute with negation: the key is the edge,
  // flag included, and the flag goes down into the children.
  if (ddEdge hit = cached(st.existsStepCache, e))
    return cdd(hit);
  ddNode *n = node_of(e);
  ddEdge f = flag_of(e);
  uint32_t level = level_of(n);
  cdd result;
  if (is_bool_level(level)) {
    cdd lo = exists_levels(bool_payload(n)->low ^ f);
    cdd hi = exists_levels(bool_payload(n)->high ^ f);
    if (quantifiedLevels[level])
      result = cdd_or(lo, hi);
    else
      result = cdd_make_bool_node(int(level), lo, hi);
  } else {
    // The children wait on the work stack, each holding a temporary
    // reference; a failed child (0) makes cdd_make_node give 0.
    const ddPair *p = pairs_of(n);
    int np = npairs_of(n);
    int base = st.stackTop;
    for (int k = 0; k < np; ++k) {
      cdd child = exists_levels(p[k].child ^ f);
      cdd_ref(child.edge());
      cdd_stack_push(child.edge(), p[k].bound);
    }
    result = cdd_make_node(int(level), &st.stack[base], np);
    cdd_stack_drop_to(base);
  }
  remember(st.existsStepCache, e, result);
  return result;
}

// A bound x_u - x_v <= w met on the path, involving the quantified clock.
struct PathBound {
  int u, v;
  int32_t w;
};

int quantifiedClock;
std::vector<PathBound> pending;

// The bounds that the pending ones imply on the other clocks: every lower
// bound of the clock combined with every upper bound (Fourier-Motzkin, exact
// for difference constraints).
cdd combine_pending() {
  cdd result = cdd_true();
  for (const PathBound &lo : pending) {
    if (lo.v != quantifiedClock)
      continue; // x_u - x_c <= w
    for (const PathBound &up : pending) {
      if (up.u != quantifiedClock)
        continue; // x_c - x_v <= w
      int32_t w = dbm_add_raw(lo.w, up.w);
      result = cdd_and_interval(result, lo.u, up.v, cdd_MINUS_INF, w);
      if (result == cdd_false() || result == 0)
        return result;
    }
  }
  return result;
}

cdd exists_clock(ddEdge e) {
  if (e == cdd_false())
    return cdd(e);
  if (e == cdd_true())
    return combine_pending();
  ddNode *n = node_of(e);
  ddEdge f = flag_of(e);
  uint32_t level = level_of(n);
  bool memo = pending.empty();
  if (memo) {
    ExistsEntry &x = st.existsCache[slot_of(e)];
    if (x.result && x.arg == e && x.clock == quantifiedClock && x.gen == st.generation) {
      if (is_dead(node_of(x.result)))
        cdd_revive(node_of(x.result));
      return cdd(x.result);
    }
  }
  cdd result = cdd_false();
  if (is_bool_level(level)) {
    cdd lo = exists_clock(bool_payload(n)->low ^ f);
    cdd hi = exists_clock(bool_payload(n)->high ^ f);
    cdd var = cdd_bddvar(int(level));
    result = cdd_ite(var, hi, lo);
  } else {
    const LevelInfo &info = st.levels[level];
    int i = info.clock1, j = info.clock2;
    bool involved = i == quantifiedClock || j == quantifiedClock;
    const ddPair *p = pairs_of(n);
    int np = npairs_of(n);
    for (int k = 0; k < np && result != 0; ++k) {
      int32_t lower = k ? p[k - 1].bound : cdd_MINUS_INF;
      int32_t upper = p[k].bound;
      cdd part;
      if (involved) {
        size_t mark = pending.size();
        if (upper != cdd_INF)
          pending.push_back({i, j, upper});
        if (lower != cdd_MINUS_INF)
          pending.push_back({j, i, 1 - lower});
        part = exists_clock(p[k].child ^ f);
        pending.resize(mark);
      } else {
        cdd child = exists_clock(p[k].child ^ f);
        part = cdd_and_interval(child, i, j, lower, upper);
      }
      result = cdd_or(result, part);
    }
  }
  if (memo && result != 0) {
    ExistsEntry &x = st.existsCache[slot_of(e)];
    x.result = result;
    x.arg = e;
    x.clock = quantifiedClock;
    x.gen = st.generation;
  }
  return result;
}

} // namespace

ddEdge cdd_rename(ddEdge a, const int *levelMap, const int *clockMap) {
  assert(st.initialised);
  if (a == 0)
    return 0;
  st.generation++;
  renameLevels = levelMap;
  renameClocks = clockMap;
  cdd result = rename_rec(a);
  return result.detach();
}

ddEdge cdd_exists(ddEdge a, const int *levels, const int *clocks) {
  assert(st.initialised);
  if (a == 0)
    return 0;
  cdd result = a;
  if (levels) {
    st.generation++;
    quantifiedLevels = levels;
    result = exists_levels(result);
  }
  if (clocks) {
    for (int c = 0; c < st.clocks && result != 0; ++c) {
      if (!clocks[c])
        continue;
      st.generation++;
      quantifiedClock = c;
      pending.clear();
      result = exists_clock(result);
    }
  }
  return result.detach();
}

void cdd_clock_levels(int *marks, int clock) {
  for (int l = 0; l < st.levelCount; ++l) {
    const LevelInfo &info = st.levels[l];
    if (info.type == cdd_LEVEL_DIFFERENCE && (info.clock1 == clock || info.clock2 == clock))
      marks[l] = 1;
  }
}

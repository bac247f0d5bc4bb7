// Reduction (removal of infeasible paths) and merging of equivalent
// intervals.
#include "cdd/cdd_internal.h"

#include "dbm/dbm.h"

#include <vector>

namespace {

CddState &st = cdd_state;

// The bounds of the path being walked, as a constraint graph over the
// clocks: an edge u -> v of weight w stands for x_u - x_v <= w (raw). Each
// vertex keeps its outgoing edges as a stack. The graph never holds a cycle
// of negative weight (nor of weight 0 through a strict bound): every edge is
// tested before it stays.
struct PathGraph {
  int clocks = 0;
  std::vector<int> degree;
  std::vector<int> target; // clocks * clocks slots, per vertex
  std::vector<int32_t> weight;
  std::vector<int32_t> dist;
  std::vector<int> queue;
  std::vector<char> queued;

  void reset(int n) {
    clocks = n;
    size_t slots = size_t(n) * size_t(n);
    degree.assign(size_t(n), 0);
    if (target.size() < slots) {
      target.resize(slots);
      weight.resize(slots);
    }
    dist.resize(size_t(n));
    queue.resize(size_t(n) + 1);
    queued.assign(size_t(n), 0);
  }

  // Shortest raw path from `from` to `to` (dbm_INFINITY when none), by a
  // queue-based relaxation from `from`.
  int32_t shortest(int from, int to) {
    for (int v = 0; v < clocks; ++v)
      dist[size_t(v)] = dbm_INFINITY;
    dist[size_t(from)] = dbm_LE_ZERO;
    // A circular queue of at most `clocks` vertices (each queued once at a
    // time).
    size_t cap = size_t(clocks) + 1, head = 0, tail = 0;
    queue[tail++] = from;
    queued[size_t(from)] = 1;
    while (head != tail) {
      int u = queue[head];
      head = (head + 1) % cap;
      queued[size_t(u)] = 0;
      int32_t du = dist[size_t(u)];
      size_t row = size_t(u) * size_t(clocks);
      for (int k = 0; k < degree[size_t(u)]; ++k) {
        int v = target[row + size_t(k)];
        int32_t dv = dbm_add_finite(du, weight[row + size_t(k)]);
        if (dv < dist[size_t(v)]) {
          dist[size_t(v)] = dv;
          if (!queued[size_t(v)]) {
            queued[size_t(v)] = 1;
            queue[tail] = v;
            tail = (tail + 1) % cap;
          }
        }
      }
    }
    return dist[size_t(to)];
  }

  // Adds x_u - x_v <= w when that keeps the path satisfiable. Returns 1 when
  // added, 0 when infeasible (nothing added), 2 when w is no bound (nothing
  // to add).
  int push(int u, int v, int32_t w) {
    if (w == dbm_INFINITY)
      return 2;
    if (w == cdd_MINUS_INF)
      return 0;
    int32_t back = shortest(v, u);
    if (back != dbm_INFINITY && dbm_add_finite(w, back) < dbm_LE_ZERO)
      return 0;
    size_t row = size_t(u) * size_t(clocks);
    assert(degree[size_t(u)] < clocks);
    target[row + size_t(degree[size_t(u)])] = v;
    weight[row + size_t(degree[size_t(u)])] = w;
    degree[size_t(u)]++;
    return 1;
  }

  void pop(int u, int pushed) {
    if (pushed == 1)
      degree[size_t(u)]--;
  }
};

PathGraph graph;

// Appends (child, bound) to the list from base on, merging it into the last
// pair when the child is the same.
void append(int base, ddEdge child, int32_t bound) {
  if (st.stackTop > base && st.stack[st.stackTop - 1].child == child) {
    st.stack[st.stackTop - 1].bound = bound;
    return;
  }
  cdd_ref(child);
  cdd_stack_push(child, bound);
}

// The boolean node n (complement flag f) over its children passed through
// Rec; 0 when Rec fails. The low result is held while the high one is built.
template <ddEdge (*Rec)(ddEdge)> ddEdge rebuild_bool(ddNode *n, ddEdge f, uint32_t level) {
  ddEdge lo = Rec(bool_payload(n)->low ^ f);
  if (!lo)
    return 0;
  cdd_ref(lo);
  ddEdge hi = Rec(bool_payload(n)->high ^ f);
  cdd_unref_plain(lo);
  if (!hi)
    return 0;
  return cdd_make_bool_node(int(level), lo, hi);
}

ddEdge reduce_rec(ddEdge e) {
  if (is_terminal(e))
    return e;
  ddNode *n = node_of(e);
  ddEdge f = flag_of(e);
  uint32_t level = level_of(n);
  if (is_bool_level(level))
    return rebuild_bool<reduce_rec>(n, f, level);
  const LevelInfo &info = st.levels[level];
  int i = info.clock1, j = info.clock2;
  const ddPair *p = pairs_of(n);
  int np = npairs_of(n);

  // The first pair whose upper bound the path allows.
  int k = 0, pushed = 0;
  for (; k < np - 1; ++k) {
    pushed = graph.push(i, j, p[k].bound);
    if (pushed)
      break;
  }
  if (k == np - 1)
    return reduce_rec(p[np - 1].child ^ f);

  bool changed = k != 0;
  int base = st.stackTop;
  ddEdge r = reduce_rec(p[k].child ^ f);
  graph.pop(i, pushed);
  if (!r)
    return 0;
  changed |= r != (p[k].child ^ f);
  append(base, r, p[k].bound);
  for (int m = k + 1; m < np; ++m) {
    int lower =
        graph.push(j, i, p[m - 1].bound == cdd_MINUS_INF ? dbm_INFINITY : 1 - p[m - 1].bound);
    if (!lower) {
      // The path rules out every value above the previous bound: the last
      // kept child takes the rest.
      st.stack[st.stackTop - 1].bound = cdd_INF;
      changed = true;
      break;
    }
    int upper = graph.push(i, j, p[m].bound);
    if (!upper) {
      // Cannot happen on a satisfiable path (the projection of the path on
      // x_i - x_j is an interval); an empty interval is left out.
      graph.pop(j, lower);
      changed = true;
      continue;
    }
    ddEdge c = p[m].child ^ f;
    r = reduce_rec(c);
    graph.pop(i, upper);
    graph.pop(j, lower);
    if (!r) {
      cdd_stack_drop_to(base);
      return 0;
    }
    changed |= r != c;
    append(base, r, p[m].bound);
  }
  if (!changed) {
    cdd_stack_drop_to(base);
    return e;
  }
  st.stack[st.stackTop - 1].bound = cdd_INF;
  ddEdge result = cdd_make_node(int(level), &st.stack[base], st.stackTop - base);
  cdd_stack_drop_to(base);
  return result;
}

ddEdge merge_rec(ddEdge e) {
  if (is_terminal(e))
    return e;
  ddNode *n = node_of(e);
  ddEdge f = flag_of(e);
  uint32_t level = level_of(n);
  if (is_bool_level(level))
    return rebuild_bool<merge_rec>(n, f, level);
  const ddPair *p = pairs_of(n);
  int np = npairs_of(n);
  int base = st.stackTop;
  for (int k = 0; k < np; ++k) {
    ddEdge c = merge_rec(p[k].child ^ f);
    if (!c) {
      cdd_stack_drop_to(base);
      return 0;
    }
    // Held before the equivalence test, whose handles may release nodes
    // that c shares.
    cdd_ref(c);
    if (st.stackTop > base && cdd_equiv(st.stack[st.stackTop - 1].child, c) == 1) {
      st.stack[st.stackTop - 1].bound = p[k].bound;
      cdd_unref_plain(c);
    } else {
      cdd_stack_push(c, p[k].bound);
    }
  }
  ddEdge result = cdd_make_node(int(level), &st.stack[base], st.stackTop - base);
  cdd_stack_drop_to(base);
  return result;
}

} // namespace

ddEdge cdd_reduce(ddEdge a) {
  assert(st.initialised);
  if (a == 0)
    return 0;
  graph.reset(st.clocks);
  return reduce_rec(a);
}

ddEdge cdd_apply_reduce(ddEdge a, ddEdge b, int op) {
  cdd applied = cdd_apply(a, b, op);
  cdd reduced = cdd_reduce(applied);
  applied = cdd_false();
  return reduced.detach();
}

ddEdge cdd_merge_intervals(ddEdge a) {
  assert(st.initialised);
  if (a == 0)
    return 0;
  return merge_rec(a);
}

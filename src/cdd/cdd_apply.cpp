// Combination of diagrams (apply, memoised), intervals, boolean variables,
// if-then-else, equivalence, and the handle.
#include "cdd/cdd_internal.h"

namespace {

CddState &st = cdd_state;

// Both operations are commutative, so the operands arrive ordered; a op b and b op a then share
// one slot.
inline uint32_t apply_slot(ddEdge small, ddEdge large, int op) {
  uint32_t h = ((uint32_t(op) + fold_edge(small)) * 0xC00005u + fold_edge(large)) * 4256249u;
  return h % uint32_t(st.cacheSize);
}

// The pairs of an operand at level `top`: its own when its node lies there,
// else the one pair (operand, no bound).
struct Operand {
  const ddPair *pairs;
  int n;
  // The complement bit of the operand's edge, applied to every child read from its node. A single
  // pair already carries the edge's own flag, so its flag is 0.
  ddEdge flag;
  ddPair single;
  void load(ddEdge e, uint32_t top) {
    ddNode *node = node_of(e);
    if (level_of(node) == top) {
      pairs = pairs_of(node);
      n = npairs_of(node);
      flag = flag_of(e);
    } else {
      single.child = e;
      single.bound = cdd_INF;
      pairs = &single;
      n = 1;
      flag = 0;
    }
  }
  ddEdge child(int k) const { return pairs[k].child ^ flag; }
};

ddEdge apply_rec(ddEdge a, ddEdge b, int op) {
  const ddEdge T = cdd_true(), F = cdd_false();
  // Terminal cases: a == (b ^ 1) means the operands are a diagram and its negation.
  if (op == cddop_and) {
    if (a == b || b == T)
      return a;
    if (a == F || b == F || a == (b ^ 1))
      return F;
    if (a == T)
      return b;
  } else {
    if (a == b)
      return F;
    if (a == (b ^ 1))
      return T;
    if (a == F)
      return b;
    if (b == F)
      return a;
    if (a == T)
      return b ^ 1;
    if (b == T)
      return a ^ 1;
  }
  ddEdge small = a < b ? a : b, large = a < b ? b : a;
  ApplyEntry &entry = st.applyCache[apply_slot(small, large, op)];
  // An entry may name a node that has died since it was stored. Reviving it gives its children
  // their references back before the caller uses it.
  if (entry.result && entry.a == small && entry.b == large && entry.op == op) {
    ddNode *n = node_of(entry.result);
    if (is_dead(n))
      cdd_revive(n);
    return entry.result;
  }

  uint32_t la = level_of(node_of(a)), lb = level_of(node_of(b));
  // Levels closer to the root have smaller numbers and the terminal has the largest, so top is the
  // level of the operand nearest the root.
  uint32_t top = la < lb ? la : lb;
  ddEdge result;
  if (is_bool_level(top)) {
    ddEdge alo = a, ahi = a, blo = b, bhi = b;
    if (la == top) {
      alo = bool_payload(node_of(a))->low ^ flag_of(a);
      ahi = bool_payload(node_of(a))->high ^ flag_of(a);
    }
    if (lb == top) {
      blo = bool_payload(node_of(b))->low ^ flag_of(b);
      bhi = bool_payload(node_of(b))->high ^ flag_of(b);
    }
    ddEdge lo = apply_rec(alo, blo, op);
    if (!lo)
      return 0;
    ddEdge hi = apply_rec(ahi, bhi, op);
    if (!hi)
      return 0;
    result = cdd_make_bool_node(int(top), lo, hi);
  } else {
    Operand x, y;
    x.load(a, top);
    y.load(b, top);
    int i = 0, j = 0;
    // Nested calls push above base; this call pops only its own pairs.
    int base = st.stackTop;
    ddEdge t = apply_rec(x.child(0), y.child(0), op);
    if (!t)
      return 0;
    // Merges the two interval lists: each boundary is the smaller current bound, and every list
    // whose bound equals it advances. A pair is pushed only where the result changes. Example: x
    // bounds {5, INF}, y bounds {3, INF} give boundaries 3, 5, INF. If the result at 3 equals t,
    // nothing is pushed there; at 5 a different result pushes (t, 5); the end pushes (result,
    // INF).
    for (;;) {
      if (i == x.n - 1 && j == y.n - 1) {
        // Each pushed child holds a temporary reference, which cdd_stack_drop_to releases after
        // the node is built or on failure.
        cdd_ref(t);
        cdd_stack_push(t, cdd_INF);
        break;
      }
      int32_t xb = x.pairs[i].bound, yb = y.pairs[j].bound;
      int32_t boundary = xb < yb ? xb : yb;
      if (xb == boundary)
        ++i;
      if (yb == boundary)
        ++j;
      ddEdge r = apply_rec(x.child(i), y.child(j), op);
      if (!r) {
        cdd_stack_drop_to(base);
        return 0;
      }
      if (r != t) {
        cdd_ref(t);
        cdd_stack_push(t, boundary);
        t = r;
      }
    }
    result = cdd_make_node(int(top), &st.stack[base], st.stackTop - base);
    cdd_stack_drop_to(base);
  }
  // A null result is not cached, because a zero result marks an empty entry.
  if (result) {
    entry.result = result;
    entry.a = small;
    entry.b = large;
    entry.op = op;
  }
  return result;
}

} // namespace

ddEdge cdd_apply(ddEdge a, ddEdge b, int op) {
  assert(st.initialised && (op == cddop_and || op == cddop_xor));
  if (a == 0 || b == 0)
    return 0;
  return apply_rec(a, b, op);
}

ddEdge cdd_bddvar(int level) { return cdd_make_bool_node(level, cdd_false(), cdd_true()); }

ddEdge cdd_interval(int i, int j, int32_t lower, int32_t upper) {
  assert(st.initialised);
  if (i == j) {
    // x_i - x_i is 0: inside when 0 satisfies upper and not lower.
    return (upper >= 1 && lower < 1) ? cdd_true() : cdd_false();
  }
  // Example: upper 7 gives l = -6, and lower cdd_MINUS_INF gives u = cdd_INF.
  if (i < j) {
    // lower < x_i - x_j <= upper  <=>  -upper <= x_j - x_i < -lower: the
    // complement of each bound, turned onto the opposite difference.
    int32_t l = upper == cdd_INF ? cdd_MINUS_INF : 1 - upper;
    int32_t u = lower == cdd_MINUS_INF ? cdd_INF : 1 - lower;
    int t = i;
    i = j;
    j = t;
    lower = l;
    upper = u;
  }
  if (lower >= upper)
    return cdd_false();
  // Values up to lower lead to FALSE, values up to upper to TRUE, and values above upper to FALSE.
  ddPair pairs[3];
  int n = 0;
  if (lower != cdd_MINUS_INF)
    pairs[n++] = {cdd_false(), lower};
  if (upper != cdd_INF) {
    pairs[n++] = {cdd_true(), upper};
    pairs[n++] = {cdd_false(), cdd_INF};
  } else {
    pairs[n++] = {cdd_true(), cdd_INF};
  }
  return cdd_make_node(cdd_diff_level(i, j), pairs, n);
}

ddEdge cdd_upper(int i, int j, int32_t bound) { return cdd_interval(i, j, cdd_MINUS_INF, bound); }

ddEdge cdd_and_interval(ddEdge a, int i, int j, int32_t lower, int32_t upper) {
  cdd interval = cdd_interval(i, j, lower, upper);
  cdd result = cdd_apply(a, interval, cddop_and);
  // Released before detach so that no other handle shares the result's nodes when its reference is
  // given up.
  interval = cdd_false();
  return result.detach();
}

int cdd_equiv(ddEdge a, ddEdge b) {
  if (a == 0 || b == 0)
    return cdd_ERR_NULL;
  cdd x = cdd_apply(a, b, cddop_xor);
  cdd r = cdd_reduce(x);
  if (r == 0)
    return cdd_ERR_NULL;
  return r == cdd_false();
}

ddEdge cdd_ite(ddEdge f, ddEdge g, ddEdge h) {
  cdd then = cdd_apply(f, g, cddop_and);
  cdd otherwise = cdd_apply(cdd_not(f), h, cddop_and);
  // Only and and xor exist, so (f and g) or (not f and h) is built by De Morgan as not(not then
  // and not otherwise).
  cdd result = cdd_not(cdd_apply(cdd_not(then), cdd_not(otherwise), cddop_and));
  then = cdd_false();
  otherwise = cdd_false();
  return result.detach();
}

cdd::cdd(const int32_t *dbm, int dim) : root(cdd_from_dbm(dbm, dim)) { cdd_ref(root); }

cdd &cdd::operator=(ddEdge e) {
  if (e != root) {
    // The new edge may be reachable only through the old one: take it first.
    cdd_ref(e);
    cdd_deref(root);
    root = e;
  }
  return *this;
}

ddEdge cdd::detach() {
  ddEdge e = root;
  // The plain decrement leaves the node fresh rather than dead, so its children keep their
  // references.
  cdd_unref_plain(e);
  root = cdd_false();
  return e;
}

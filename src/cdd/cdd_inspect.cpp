// Counting and checking walks over a diagram. They mark visited nodes with
// the walk mark and clear the marks again with a second walk.
#include "cdd/cdd_internal.h"

#include <cstdio>

namespace {

CddState &st = cdd_state;

inline int child_count(ddNode *n) {
  int np = npairs_of(n);
  return np == 0 ? 2 : np;
}

inline ddEdge child_at(ddNode *n, int k) {
  int np = npairs_of(n);
  if (np == 0)
    return k == 0 ? bool_payload(n)->low : bool_payload(n)->high;
  return pairs_of(n)[k].child;
}

// Visits every non-terminal node reachable from e once. With `set`, marks
// the nodes and counts nodes, arcs and dead nodes met; without, clears the
// marks of a marked walk.
void walk(ddEdge e, bool set, int *nodes, int *arcs, int *dead) {
  if (is_terminal(e))
    return;
  int base = st.stackTop;
  auto visit = [&](ddNode *n) {
    bool marked = (n->info & kWalkMark) != 0;
    if (marked == set)
      return;
    if (set)
      n->info |= kWalkMark;
    else
      n->info &= ~kWalkMark;
    cdd_stack_push(edge_of(n), 0);
  };
  visit(node_of(e));
  while (st.stackTop > base) {
    ddNode *n = node_of(st.stack[--st.stackTop].child);
    if (set) {
      ++*nodes;
      *arcs += child_count(n);
      if (is_dead(n) || ref_of(n) == 0)
        ++*dead;
    }
    for (int k = 0; k < child_count(n); ++k) {
      ddEdge c = child_at(n, k);
      if (!is_terminal(c))
        visit(node_of(c));
    }
  }
}

// The nodes reachable from e, and the arcs in *arcs.
int walk_count(ddEdge e, int *arcs) {
  int nodes = 0, dead = 0;
  *arcs = 0;
  walk(e, true, &nodes, arcs, &dead);
  walk(e, false, nullptr, nullptr, nullptr);
  return nodes;
}

} // namespace

int cdd_nodecount(ddEdge a) {
  if (a == 0)
    return cdd_ERR_NULL;
  int arcs;
  return walk_count(a, &arcs);
}

int cdd_edgecount(ddEdge a) {
  if (a == 0)
    return cdd_ERR_NULL;
  int arcs;
  walk_count(a, &arcs);
  return arcs;
}

int cdd_check(ddEdge a) {
  if (a == 0)
    return cdd_ERR_NULL;
  int nodes = 0, arcs = 0, dead = 0;
  walk(a, true, &nodes, &arcs, &dead);
  walk(a, false, nullptr, nullptr, nullptr);
  // The root itself may be a fresh result without references; below it every
  // node is held by its parent.
  if (!is_terminal(a) && ref_of(node_of(a)) == 0 && !is_dead(node_of(a)))
    --dead;
  if (dead > 0) {
    std::fprintf(stderr, "Invalid CDD\n");
    return 0;
  }
  return 1;
}

// DBM list operations that apply a zone operation or test to every member,
// drop members, merge lists and intersect them.
#include <cassert>

#include "dbm/dbm_list.h"
#include "dbm/dbm_list_internal.h"

using dbm_list_detail::copy_node;
using dbm_list_detail::copy_zone;
using dbm_list_detail::zones_intersect;

namespace {

// Calls f on the zone of each member in list order. f may change a zone in place, but the chain is
// never touched, so no member moves or goes.
template <typename F> void for_each_zone(DbmList *list, F f) {
  assert(list);
  for (DbmListNode *m = list->first; m; m = m->next)
    f(dbm_list_zone(m));
}

// True when f holds for some member.
template <typename F> bool any_zone(const DbmList *list, F f) {
  assert(list);
  for (const DbmListNode *m = list->first; m; m = m->next) {
    // Stops at the first member for which f holds, so later members are not visited. A caller that
    // must see every member makes f return false.
    if (f(dbm_list_zone(m)))
      return true;
  }
  return false;
}

// Gives back every member for which drop(zone, node) is true, keeping the
// order of the others.
template <typename F> void drop_if(DbmList *list, DbmListOwner *owner, F drop) {
  assert(list && owner && owner->dim == list->dim);
  // link points at the pointer that leads to the current member: first the list head, then the
  // next field of the last kept member. Unlinking is one store, with no special case for the head.
  DbmListNode **link = &list->first;
  while (DbmListNode *m = *link) {
    if (drop(dbm_list_zone(m), m)) {
      *link = m->next;
      // Cutting next before the call makes dbm_list_free_chain give back this one node and not the
      // rest of the list. link stays put, since *link now names the following member.
      m->next = nullptr;
      dbm_list_free_chain(owner, m);
    } else {
      link = &m->next;
    }
  }
}

// a included in b (closed zones).
inline bool included(const int32_t *a, const int32_t *b, uint32_t dim) {
  return dbm_is_subset(a, b, dim) != 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Inspection

uint32_t dbm_list_length(const DbmList *list) {
  // Walks the whole chain, so the cost grows with the number of members. An empty list gives 0.
  assert(list);
  uint32_t n = 0;
  for (const DbmListNode *m = list->first; m; m = m->next)
    ++n;
  return n;
}

int dbm_list_contains_equal(const DbmList *list, const int32_t *dbm) {
  // dim * dim entries per zone, multiplied in size_t. The entries are compared as raw 32-bit
  // words, so only exactly equal matrices match.
  const size_t words = static_cast<size_t>(list->dim) * list->dim;
  return any_zone(list, [&](const int32_t *z) {
    return base::words_equal(reinterpret_cast<const uint32_t *>(z),
                             reinterpret_cast<const uint32_t *>(dbm), words);
  });
}

int dbm_list_intersects(const DbmList *list, const int32_t *dbm) {
  return any_zone(list, [&](const int32_t *z) { return zones_intersect(z, dbm, list->dim); });
}

int dbm_list_any_unbounded(const DbmList *list) {
  return any_zone(list, [&](const int32_t *z) { return dbm_is_unbounded(z, list->dim) != 0; });
}

// The dbm_relation codes of dbm against every member are ORed together. The lambda always answers
// false, so any_zone visits all members. An empty list gives 0.
int dbm_list_relation_union(const DbmList *list, const int32_t *dbm) {
  int code = 0;
  any_zone(list, [&](const int32_t *z) {
    code |= dbm_relation(dbm, z, list->dim);
    return false;
  });
  return code;
}

// True when one single member contains dbm. A union of several members can cover dbm without this
// holding.
int dbm_list_some_superset(const DbmList *list, const int32_t *dbm) {
  return any_zone(list, [&](const int32_t *z) { return included(dbm, z, list->dim); });
}

int dbm_list_each_included(const DbmList *list, const DbmList *other) {
  assert(other && list->dim == other->dim);
  // True when each member of list lies inside a single member of other, and true for an empty
  // list.
  return !any_zone(list, [&](const int32_t *z) { return !dbm_list_some_superset(other, z); });
}

int dbm_list_contains_int_point(const DbmList *list, const int32_t *point) {
  return any_zone(
      list, [&](const int32_t *z) { return dbm_contains_int_point(point, z, list->dim) != 0; });
}

int dbm_list_contains_real_point(const DbmList *list, const double *point) {
  return any_zone(
      list, [&](const int32_t *z) { return dbm_contains_real_point(point, z, list->dim) != 0; });
}

DbmListNode *dbm_list_find_intersecting(const DbmList *list, uint32_t i, uint32_t j, int32_t raw) {
  assert(list && i < list->dim && j < list->dim);
  // Only the member's entry at row j, column i (row-major, j * dim + i) is read. It is compared
  // with raw negated by dbm_raw_negate, and the first member where it is greater is returned,
  // nullptr when none is.
  const int32_t opposite = dbm_raw_negate(raw);
  for (DbmListNode *m = list->first; m; m = m->next) {
    if (dbm_list_zone(m)[static_cast<size_t>(j) * list->dim + i] > opposite)
      return m;
  }
  return nullptr;
}

// out must hold dim * dim entries. On an empty list out is left untouched and 0 comes back.
// Otherwise out starts as a copy of the first zone and is widened by dbm_convex_union with each
// later member, and 1 comes back.
int dbm_list_convex_union(const DbmList *list, int32_t *out) {
  assert(list && out);
  if (!list->first)
    return 0;
  copy_zone(out, dbm_list_zone(list->first), list->dim);
  for (const DbmListNode *m = list->first->next; m; m = m->next) {
    dbm_convex_union(out, dbm_list_zone(m), list->dim);
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Every member

void dbm_list_delay(DbmList *list) {
  // Each function of this group applies one zone operation in place to every member. None drops or
  // merges members, so members that become equal or included in one another all stay until, for
  // example, dbm_list_remove_included runs.
  for_each_zone(list, [&](int32_t *z) { dbm_delay(z, list->dim); });
}
void dbm_list_past(DbmList *list) {
  for_each_zone(list, [&](int32_t *z) { dbm_past(z, list->dim, 1); });
}
void dbm_list_free_clock(DbmList *list, uint32_t clock) {
  for_each_zone(list, [&](int32_t *z) { dbm_free_clock(z, list->dim, clock); });
}
void dbm_list_assign_clock(DbmList *list, uint32_t clock, int32_t value) {
  for_each_zone(list, [&](int32_t *z) { dbm_assign_clock(z, list->dim, clock, value); });
}
void dbm_list_copy_clock(DbmList *list, uint32_t dst, uint32_t src) {
  for_each_zone(list, [&](int32_t *z) { dbm_copy_clock(z, list->dim, dst, src); });
}
void dbm_list_shift_clock(DbmList *list, uint32_t clock, int32_t value) {
  for_each_zone(list, [&](int32_t *z) { dbm_shift_clock(z, list->dim, clock, value); });
}
void dbm_list_assign_clock_plus(DbmList *list, uint32_t dst, uint32_t src, int32_t value) {
  for_each_zone(list, [&](int32_t *z) { dbm_assign_clock_plus(z, list->dim, dst, src, value); });
}
void dbm_list_free_all_up(DbmList *list) {
  for_each_zone(list, [&](int32_t *z) { dbm_free_all_up(z, list->dim); });
}
void dbm_list_free_down(DbmList *list, uint32_t clock) {
  for_each_zone(list, [&](int32_t *z) { dbm_free_down(z, list->dim, clock); });
}
void dbm_list_weaken_reference(DbmList *list) {
  for_each_zone(list, [&](int32_t *z) { dbm_weaken_column(z, list->dim, 0); });
}
void dbm_list_extrapolate_max_per_entry(DbmList *list, const int32_t *max) {
  for_each_zone(list, [&](int32_t *z) { dbm_extrapolate_max_per_entry(z, list->dim, max); });
}
void dbm_list_extrapolate_max(DbmList *list, const int32_t *max) {
  for_each_zone(list, [&](int32_t *z) { dbm_extrapolate_max(z, list->dim, max); });
}
void dbm_list_extrapolate_lu_per_entry(DbmList *list, const int32_t *lower, const int32_t *upper) {
  for_each_zone(list,
                [&](int32_t *z) { dbm_extrapolate_lu_per_entry(z, list->dim, lower, upper); });
}
void dbm_list_extrapolate_lower_upper(DbmList *list, const int32_t *lower, const int32_t *upper) {
  for_each_zone(list, [&](int32_t *z) { dbm_extrapolate_lower_upper(z, list->dim, lower, upper); });
}

// ---------------------------------------------------------------------------
// Dropping members

void dbm_list_drop_empty(DbmList *list, DbmListOwner *owner) {
  // The members left keep their relative order.
  drop_if(list, owner, [&](int32_t *z, DbmListNode *) { return dbm_is_empty(z, list->dim) != 0; });
}

void dbm_list_intersect(DbmList *list, const int32_t *dbm, DbmListOwner *owner) {
  drop_if(list, owner, [&](int32_t *z, DbmListNode *) {
    // Each member is narrowed in place. It is given back when dbm_intersect reports failure or the
    // result is empty, so only non-empty narrowed members stay. Because of the short-circuit,
    // dbm_is_empty runs only after a successful intersection.
    return !dbm_intersect(z, dbm, list->dim) || dbm_is_empty(z, list->dim);
  });
}

void dbm_list_constrain_n(DbmList *list, const ClockConstraint *constraints, uint32_t n,
                          DbmListOwner *owner) {
  drop_if(list, owner, [&](int32_t *z, DbmListNode *) {
    // The n constraints go to each member through dbm_constrain_n, with the same drop rule as
    // dbm_list_intersect.
    return !dbm_constrain_n(z, list->dim, constraints, n) || dbm_is_empty(z, list->dim);
  });
}

void dbm_list_constrain_indexed(DbmList *list, const uint32_t *indexTable,
                                const ClockConstraint *constraints, uint32_t n,
                                DbmListOwner *owner) {
  drop_if(list, owner, [&](int32_t *z, DbmListNode *) {
    // indexTable is passed unchanged to dbm_constrain_indexed for each member, with the same drop
    // rule.
    return !dbm_constrain_indexed(z, list->dim, indexTable, constraints, n) ||
           dbm_is_empty(z, list->dim);
  });
}

void dbm_list_constrain_one(DbmList *list, uint32_t i, uint32_t j, int32_t raw,
                            DbmListOwner *owner) {
  drop_if(list, owner, [&](int32_t *z, DbmListNode *) {
    // The one constraint (i, j, raw) goes to each member, with the same drop rule.
    return !dbm_constrain_one(z, list->dim, i, j, raw) || dbm_is_empty(z, list->dim);
  });
}

void dbm_list_remove_included(DbmList *list, DbmListOwner *owner) {
  // Each member is compared with every other member still in the list, later ones included.
  // Members dropped earlier are already unlinked. Of two equal zones the earlier is dropped,
  // because it lies in the later, and the later stays, because its twin is gone. The cost is
  // quadratic in the length.
  drop_if(list, owner, [&](int32_t *z, DbmListNode *self) {
    for (const DbmListNode *m = list->first; m; m = m->next) {
      if (m != self && included(z, dbm_list_zone(m), list->dim))
        return true;
    }
    return false;
  });
}

void dbm_list_remove_included_in(DbmList *list, const DbmList *other, DbmListOwner *owner) {
  // other is only read. A member of list goes when a single member of other contains it.
  drop_if(list, owner,
          [&](int32_t *z, DbmListNode *) { return dbm_list_some_superset(other, z) != 0; });
}

// Leaves one node holding the convex union of all members, and an empty list stays empty.
void dbm_list_collapse(DbmList *list, DbmListOwner *owner) {
  assert(list && owner);
  if (!list->first)
    return;
  // The head's zone is widened in place, so the head node is reused instead of allocating a new
  // one.
  int32_t *first = dbm_list_zone(list->first);
  for (const DbmListNode *m = list->first->next; m; m = m->next) {
    dbm_convex_union(first, dbm_list_zone(m), list->dim);
  }
  // The chain from the second node on is given back. Then the head's next is cleared so it no
  // longer points at freed nodes.
  dbm_list_free_chain(owner, list->first->next);
  list->first->next = nullptr;
}

// ---------------------------------------------------------------------------
// Unions

namespace {

// Adds `node` (whose zone no member contains) after giving back the members
// it contains.
void add_dominating(DbmList *list, DbmListNode *node, DbmListOwner *owner) {
  // Members contained in z go first, then node goes to the front. If no member contained another
  // before the call, that still holds afterwards, given the precondition that no member contains
  // z.
  const int32_t *z = dbm_list_zone(node);
  drop_if(list, owner, [&](int32_t *m, DbmListNode *) { return included(m, z, list->dim); });
  node->next = list->first;
  list->first = node;
}

} // namespace

void dbm_list_union(DbmList *list, DbmList *other, DbmListOwner *owner) {
  assert(list && other && list->dim == other->dim);
  DbmListNode *chain = other->first;
  // other is emptied before any node moves, so no node belongs to both lists. other ends empty in
  // every case.
  other->first = nullptr;
  while (DbmListNode *node = chain) {
    // The chain advances before node is relinked or freed, because both overwrite node->next. For
    // example, list {A} with other {B, C}, where B lies in A and A lies in C: B is given back, A
    // is dropped for C, and the list ends as {C}.
    chain = node->next;
    if (dbm_list_some_superset(list, dbm_list_zone(node))) {
      node->next = nullptr;
      dbm_list_free_chain(owner, node);
    } else {
      add_dominating(list, node, owner);
    }
  }
}

int dbm_list_union_copy(DbmList *list, const DbmList *other, DbmListOwner *owner) {
  assert(list && other && list->dim == other->dim);
  // Every copy is taken before the list changes, so that a failed one
  // leaves the list as it was. A member the list covers now stays covered
  // while others are added (a member only goes when a larger one comes).
  DbmListNode *copies = nullptr, **tail = &copies;
  for (const DbmListNode *m = other->first; m; m = m->next) {
    // Members already covered are not copied at all. dbm_list_union repeats the test for the
    // copies that are taken.
    if (dbm_list_some_superset(list, dbm_list_zone(m)))
      continue;
    DbmListNode *node = copy_node(dbm_list_zone(m), list->dim, owner);
    if (!node) {
      dbm_list_free_chain(owner, copies);
      return 0;
    }
    // The copies keep the order of other, since tail always points at the next field of the last
    // copy.
    node->next = nullptr;
    *tail = node;
    tail = &node->next;
  }
  // A temporary list wraps the copies so that dbm_list_union consumes them. 0 comes back only when
  // copy_node failed, and then the list is unchanged and the copies taken so far are freed.
  DbmList added{copies, list->dim};
  dbm_list_union(list, &added, owner);
  return 1;
}

// ---------------------------------------------------------------------------
// Intersections into new nodes

namespace {

// Puts the intersection of a and b in front of *out when it is not empty.
bool push_intersection(const int32_t *a, const int32_t *b, uint32_t dim, DbmListNode **out,
                       DbmListOwner *owner) {
  // Skips the allocation when the zones do not overlap. true means that nothing failed, not that a
  // node was added. false comes back only when copy_node fails.
  if (!dbm_have_intersection(a, b, dim))
    return true;
  DbmListNode *node = copy_node(a, dim, owner);
  if (!node)
    return false;
  int32_t *z = dbm_list_zone(node);
  // The intersection is built on the copy, so a and b are not changed. A result that turns out
  // empty is given back.
  if (!dbm_intersect(z, b, dim) || dbm_is_empty(z, dim)) {
    node->next = nullptr;
    dbm_list_free_chain(owner, node);
    return true;
  }
  // Each new node goes in front, so the results come out in the reverse of the order in which they
  // were made.
  node->next = *out;
  *out = node;
  return true;
}

} // namespace

DbmListNode *dbm_list_intersect_zone(const int32_t *zone, const DbmList *list, int *ok,
                                     DbmListOwner *owner) {
  // *ok tells an empty result (nullptr with *ok 1) from an allocation failure (nullptr with *ok
  // 0). On failure the partial results are freed.
  assert(zone && list && ok && owner && owner->dim == list->dim);
  *ok = 1;
  DbmListNode *out = nullptr;
  for (const DbmListNode *m = list->first; m; m = m->next) {
    if (!push_intersection(dbm_list_zone(m), zone, list->dim, &out, owner)) {
      dbm_list_free_chain(owner, out);
      *ok = 0;
      return nullptr;
    }
  }
  return out;
}

DbmListNode *dbm_list_intersect_list(const DbmList *a, const DbmList *b, int *ok,
                                     DbmListOwner *owner) {
  assert(a && b && ok && owner && a->dim == b->dim && owner->dim == a->dim);
  *ok = 1;
  DbmListNode *out = nullptr;
  // Every pair is tried, so the cost is the product of the lengths. Results that lie inside one
  // another are not pruned, and the last pair's result comes first.
  for (const DbmListNode *m = a->first; m; m = m->next) {
    for (const DbmListNode *n = b->first; n; n = n->next) {
      if (!push_intersection(dbm_list_zone(m), dbm_list_zone(n), a->dim, &out, owner)) {
        dbm_list_free_chain(owner, out);
        *ok = 0;
        return nullptr;
      }
    }
  }
  return out;
}

int dbm_list_intersect_in_place(DbmList *a, const DbmList *b, DbmListOwner *owner) {
  int ok;
  DbmListNode *result = dbm_list_intersect_list(a, b, &ok, owner);
  if (!ok)
    return 0;
  // The old members are given back only after the new chain is complete, because it is built from
  // them. On failure a is unchanged and 0 comes back.
  dbm_list_free_chain(owner, a->first);
  a->first = result;
  return 1;
}

int dbm_list_change_dimension(DbmList *list, const uint32_t *oldBits, const uint32_t *newBits,
                              uint32_t words, uint32_t *indexTable, DbmListOwner *oldOwner,
                              DbmListOwner *newOwner) {
  assert(list && oldOwner && newOwner && oldOwner->dim == list->dim);
  DbmListNode *first = nullptr;
  DbmListNode **tail = &first;
  // The new nodes come from newOwner and are chained in list order through tail. The old list is
  // untouched until every conversion is done.
  for (const DbmListNode *m = list->first; m; m = m->next) {
    DbmListNode *node = dbm_list_take_node(newOwner);
    if (!node) {
      *tail = nullptr;
      dbm_list_free_chain(newOwner, first);
      return 0;
    }
    const uint32_t dim = dbm_change_dimension(dbm_list_zone(m), dbm_list_zone(node), list->dim,
                                              oldBits, newBits, words, indexTable);
    assert(dim == newOwner->dim);
    (void)dim;
    *tail = node;
    tail = &node->next;
  }
  *tail = nullptr;
  // Only after every node is converted are the old nodes given back to oldOwner and dim switched
  // to the new owner's dimension.
  dbm_list_free_chain(oldOwner, list->first);
  list->first = first;
  list->dim = newOwner->dim;
  return 1;
}

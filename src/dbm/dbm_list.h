// Unions of zones (DBM lists) and the subtraction of zones.
//
// A DBM list is a singly linked chain of nodes, each holding one closed DBM
// of the list's dimension; the null chain is the empty union. Its central
// operation, dbm_minus_list, turns a zone minus a union of zones into a list
// of pairwise disjoint, non-empty zones, splitting the zone only along the
// non-redundant constraints (minimal graph) of each subtrahend.
//
// Nodes come from, and go back to, the free chain of a DbmListOwner, so that
// repeated subtractions do not call the general allocator for every piece.
// Every function that takes an owner takes its nodes from it and gives every
// node it drops back to it; the owner's dim must be the list's. Nodes return
// to the general allocator only through dbm_list_free_all.
//
// Nothing here throws. Running out of memory for a node is the only failure:
// it is reported through an `ok` flag (1 success, 0 failure) or a null
// result, after every node already obtained has gone back to the owner.
//
// Functions that work on zones as the DBM core does inherit its contracts
// (closed, non-empty zones; dim <= DBM_MAX_DIM for those that need scratch).
#ifndef ZARVIK_DBM_DBM_LIST_H
#define ZARVIK_DBM_DBM_LIST_H

#include <cstddef>
#include <cstdint>

#include "dbm/dbm.h"

// A list node: the link, followed in the same allocation by dim * dim raw
// bounds (dbm_list_zone).
struct DbmListNode {
  DbmListNode *next;
};

// The zone of a node.
inline int32_t *dbm_list_zone(DbmListNode *node) { return reinterpret_cast<int32_t *>(node + 1); }
inline const int32_t *dbm_list_zone(const DbmListNode *node) {
  return reinterpret_cast<const int32_t *>(node + 1);
}

// A list with its dimension, for the list-level operations. Owns its chain.
struct DbmList {
  DbmListNode *first;
  uint32_t dim;
};

// The source and sink of the nodes of one dimension.
struct DbmListOwner {
  DbmListNode *freeChain; // nodes ready for reuse
  size_t nodeSize;        // bytes of one node: the link and dim * dim bounds
  uint32_t dim;
  // The general allocator for new nodes (null when none is left) and its
  // release; std::malloc and std::free unless a caller (a test) says other.
  void *(*allocateNode)(size_t bytes);
  void (*releaseNode)(void *node);
};

// An owner of nodes of dimension dim with an empty free chain over the
// general allocator.
DbmListOwner dbm_list_owner(uint32_t dim);

// ---------------------------------------------------------------------------
// Nodes

// A node from the free chain, or newly allocated; null when allocation fails.
// Its next field and zone are undefined.
DbmListNode *dbm_list_take_node(DbmListOwner *owner);

// Puts the whole chain (null allowed) in front of the owner's free chain.
void dbm_list_free_chain(DbmListOwner *owner, DbmListNode *chain);

// Frees every node of the owner's free chain to the general allocator and
// empties the chain.
void dbm_list_free_all(DbmListOwner *owner);

// A list of one node holding a copy of the DBM. Its first node is null when
// no node could be obtained.
DbmList dbm_list_from_dbm(const int32_t *dbm, uint32_t dim, DbmListOwner *owner);

// ---------------------------------------------------------------------------
// Subtraction

// A new list of pairwise disjoint, non-empty zones whose union is the zone
// `dbm` minus the union of `list` (which is not changed). *ok is 1, or 0 when
// a node could not be obtained; the result is then null and every node taken
// is back with the owner. With dim 1 the result is always empty.
DbmListNode *dbm_minus_list(const int32_t *dbm, const DbmListNode *list, uint32_t dim, int *ok,
                            DbmListOwner *owner);

// The members of `list` minus the zone, into new nodes (`list` is not
// changed). *ok as for dbm_minus_list.
DbmListNode *dbm_list_minus_zone(const DbmList *list, const int32_t *zone, int *ok,
                                 DbmListOwner *owner);

// The union of `list` minus the union of `other`, into new nodes. *ok as for
// dbm_minus_list.
DbmListNode *dbm_list_minus_list(const DbmList *list, const DbmList *other, int *ok,
                                 DbmListOwner *owner);

// Exact relation of the zone to the union of the list: 2 when the zone minus
// the list is empty, 1 when the list minus the zone is empty, 3 for both,
// 0 for neither. *ok as for dbm_minus_list (the result is then 0).
int dbm_list_relation_zone(const DbmList *list, const int32_t *zone, int *ok, DbmListOwner *owner);

// 1 when every member of `list` lies in the union of `other` (exact); *ok as
// for dbm_minus_list (the result is then 0).
int dbm_list_included(const DbmList *list, const DbmList *other, int *ok, DbmListOwner *owner);

// 1 when the two unions are the same set (exact); *ok as above.
int dbm_list_equal_sets(const DbmList *a, const DbmList *b, int *ok, DbmListOwner *owner);

// Gives back every member that the union of the other members covers
// (tested by subtraction). Returns 1, or 0 when a node could not be
// obtained: the list is then unchanged and the owner's free chain has been
// freed to the general allocator.
int dbm_list_remove_covered(DbmList *list, DbmListOwner *owner);

// list := the past of every member (from clock 1) minus the union of
// `other`; with an empty other list, only the past of every member. Returns
// the ok flag; on failure the list is unchanged.
int dbm_list_past_minus(DbmList *list, const DbmList *other, DbmListOwner *owner);

// ---------------------------------------------------------------------------
// Inspection (the list is not changed)

uint32_t dbm_list_length(const DbmList *list);
// 1 when some member equals the DBM word for word.
int dbm_list_contains_equal(const DbmList *list, const int32_t *dbm);
// 1 when some member intersects the DBM (exact).
int dbm_list_intersects(const DbmList *list, const int32_t *dbm);
// 1 when some member has no upper bound on any clock (dbm_is_unbounded).
int dbm_list_any_unbounded(const DbmList *list);
// The OR of dbm_relation(dbm, member) over all members (0 for an empty list).
int dbm_list_relation_union(const DbmList *list, const int32_t *dbm);
// 1 when some single member contains the DBM.
int dbm_list_some_superset(const DbmList *list, const int32_t *dbm);
// 1 when every member of `list` is contained in some single member of
// `other`.
int dbm_list_each_included(const DbmList *list, const DbmList *other);
// 1 when some member contains the integer / real valuation.
int dbm_list_contains_int_point(const DbmList *list, const int32_t *point);
int dbm_list_contains_real_point(const DbmList *list, const double *point);
// The first member that intersects x_i - x_j bounded by `raw`, or null.
DbmListNode *dbm_list_find_intersecting(const DbmList *list, uint32_t i, uint32_t j, int32_t raw);
// out := the convex union of all members. Returns 0 (out untouched) for an
// empty list, else 1.
int dbm_list_convex_union(const DbmList *list, int32_t *out);

// ---------------------------------------------------------------------------
// The DBM operation of the same kind on every member

void dbm_list_delay(DbmList *list);
void dbm_list_past(DbmList *list); // from clock 1
void dbm_list_free_clock(DbmList *list, uint32_t clock);
void dbm_list_assign_clock(DbmList *list, uint32_t clock, int32_t value);
void dbm_list_copy_clock(DbmList *list, uint32_t dst, uint32_t src);
void dbm_list_shift_clock(DbmList *list, uint32_t clock, int32_t value);
void dbm_list_assign_clock_plus(DbmList *list, uint32_t dst, uint32_t src, int32_t value);
void dbm_list_free_all_up(DbmList *list);
void dbm_list_free_down(DbmList *list, uint32_t clock);
void dbm_list_weaken_reference(DbmList *list); // dbm_weaken_column of clock 0
void dbm_list_extrapolate_max_per_entry(DbmList *list, const int32_t *max);
void dbm_list_extrapolate_max(DbmList *list, const int32_t *max);
void dbm_list_extrapolate_lu_per_entry(DbmList *list, const int32_t *lower, const int32_t *upper);
void dbm_list_extrapolate_lower_upper(DbmList *list, const int32_t *lower, const int32_t *upper);

// ---------------------------------------------------------------------------
// Operations that drop members: a member that becomes empty, or that the
// operation removes, goes back to the owner. The order of the kept members
// is kept.

// Drops the members that are empty (dbm_is_empty).
void dbm_list_drop_empty(DbmList *list, DbmListOwner *owner);
// Intersects every member with the DBM.
void dbm_list_intersect(DbmList *list, const int32_t *dbm, DbmListOwner *owner);
void dbm_list_constrain_n(DbmList *list, const ClockConstraint *constraints, uint32_t n,
                          DbmListOwner *owner);
void dbm_list_constrain_indexed(DbmList *list, const uint32_t *indexTable,
                                const ClockConstraint *constraints, uint32_t n,
                                DbmListOwner *owner);
void dbm_list_constrain_one(DbmList *list, uint32_t i, uint32_t j, int32_t raw,
                            DbmListOwner *owner);
// Gives back every member contained in another single member (of two equal
// members the later one stays).
void dbm_list_remove_included(DbmList *list, DbmListOwner *owner);
// Gives back every member contained in some member of `other`.
void dbm_list_remove_included_in(DbmList *list, const DbmList *other, DbmListOwner *owner);
// Convex union of all members into the first one; the others go back.
void dbm_list_collapse(DbmList *list, DbmListOwner *owner);

// ---------------------------------------------------------------------------
// Operations that add members. Each returns the ok flag; on failure the list
// is unchanged.

// Puts a member with every entry (<=, 0) in front.
int dbm_list_prepend_zero(DbmList *list, DbmListOwner *owner);
// Puts the initial zone (dbm_init) in front.
int dbm_list_prepend_init(DbmList *list, DbmListOwner *owner);
// Puts a copy of `zone` in front when every lower-bound entry [0][j], j >= 1,
// of the zone is strictly below the one of `other` and the two zones
// intersect (exactly). Returns 1 also when nothing was to be added.
int dbm_list_push_conditional(DbmList *list, const int32_t *zone, const int32_t *other,
                              DbmListOwner *owner);
// Adds every member of `other` that no member of `list` contains, after
// giving back the members of `list` that it contains. Moves the nodes:
// `other` is left empty, and its members that were not added go back.
void dbm_list_union(DbmList *list, DbmList *other, DbmListOwner *owner);
// The same, copying the added members; `other` is not changed.
int dbm_list_union_copy(DbmList *list, const DbmList *other, DbmListOwner *owner);

// ---------------------------------------------------------------------------
// Copies and intersections into new nodes

// A copy of the chain in the same order; *ok as for dbm_minus_list.
DbmListNode *dbm_list_copy(const DbmList *list, int *ok, DbmListOwner *owner);
// dst := a copy of src, reusing dst's nodes (extra ones go back). Returns the
// ok flag; on failure dst holds an unspecified part of the copy.
int dbm_list_copy_into(DbmList *dst, const DbmList *src, DbmListOwner *owner);
// The non-empty intersections of the zone with every member; *ok as above.
DbmListNode *dbm_list_intersect_zone(const int32_t *zone, const DbmList *list, int *ok,
                                     DbmListOwner *owner);
// The non-empty intersections of every member of a with every member of b;
// *ok as above.
DbmListNode *dbm_list_intersect_list(const DbmList *a, const DbmList *b, int *ok,
                                     DbmListOwner *owner);
// a := a intersected with b. Returns the ok flag; on failure a is unchanged.
int dbm_list_intersect_in_place(DbmList *a, const DbmList *b, DbmListOwner *owner);

// Changes every member to a new clock set (dbm_change_dimension): the old
// nodes go back to oldOwner, the new ones come from newOwner. Returns the ok
// flag; on failure the list is unchanged.
int dbm_list_change_dimension(DbmList *list, const uint32_t *oldBits, const uint32_t *newBits,
                              uint32_t words, uint32_t *indexTable, DbmListOwner *oldOwner,
                              DbmListOwner *newOwner);

#endif // ZARVIK_DBM_DBM_LIST_H

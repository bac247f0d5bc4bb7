// DBM list nodes: the owner's free chain, single-node lists, copies and the
// operations that put a new member in front.
#include <cassert>
#include <cstdlib>

#include "dbm/dbm_list.h"
#include "dbm/dbm_list_internal.h"

using dbm_list_detail::copy_node;
using dbm_list_detail::copy_zone;

namespace dbm_list_detail {

// dbm_have_intersection can only rule an intersection out; when it does not, a scratch copy of a
// (on the stack for up to 32 clocks) is intersected with b and tested for emptiness, so neither
// zone is changed.
bool zones_intersect(const int32_t *a, const int32_t *b, uint32_t dim) {
  if (!dbm_have_intersection(a, b, dim))
    return false;
  ZoneScratch scratch(static_cast<size_t>(dim) * dim);
  copy_zone(scratch.data(), a, dim);
  return dbm_intersect(scratch.data(), b, dim) && !dbm_is_empty(scratch.data(), dim);
}

} // namespace dbm_list_detail

DbmListOwner dbm_list_owner(uint32_t dim) {
  DbmListOwner owner;
  owner.freeChain = nullptr;
  // For example, with dim 3 a node is the link plus 9 bounds of 4 bytes, so 36 bytes after the
  // link.
  owner.nodeSize = sizeof(DbmListNode) + static_cast<size_t>(dim) * dim * sizeof(int32_t);
  owner.dim = dim;
  owner.allocateNode = std::malloc;
  owner.releaseNode = std::free;
  return owner;
}

// The free chain works as a stack: the node given back last is reused first. allocateNode is
// called only when the chain is empty, and its null result is passed on.
DbmListNode *dbm_list_take_node(DbmListOwner *owner) {
  assert(owner);
  DbmListNode *node = owner->freeChain;
  if (node) {
    owner->freeChain = node->next;
    return node;
  }
  return static_cast<DbmListNode *>(owner->allocateNode(owner->nodeSize));
}

void dbm_list_free_chain(DbmListOwner *owner, DbmListNode *chain) {
  assert(owner);
  if (!chain)
    return;
  // Walks to the last node of the chain, so giving a chain back costs its length. The chain must
  // end in null, which is why callers end a partial chain or a single node with null before giving
  // it back.
  dbm_list_detail::last_node(chain)->next = owner->freeChain;
  owner->freeChain = chain;
}

void dbm_list_free_all(DbmListOwner *owner) {
  assert(owner);
  // Only nodes on the free chain are released; nodes still linked in some list are not touched.
  while (DbmListNode *node = owner->freeChain) {
    owner->freeChain = node->next;
    owner->releaseNode(node);
  }
}

DbmList dbm_list_from_dbm(const int32_t *dbm, uint32_t dim, DbmListOwner *owner) {
  assert(dbm && owner && owner->dim == dim);
  DbmListNode *node = copy_node(dbm, dim, owner);
  if (node)
    node->next = nullptr;
  return DbmList{node, dim};
}

DbmListNode *dbm_list_copy(const DbmList *list, int *ok, DbmListOwner *owner) {
  assert(list && ok && owner && owner->dim == list->dim);
  *ok = 1;
  DbmListNode *first = nullptr;
  DbmListNode **tail = &first;
  for (const DbmListNode *m = list->first; m; m = m->next) {
    DbmListNode *node = copy_node(dbm_list_zone(m), list->dim, owner);
    if (!node) {
      *tail = nullptr;
      dbm_list_free_chain(owner, first);
      *ok = 0;
      return nullptr;
    }
    *tail = node;
    tail = &node->next;
  }
  *tail = nullptr;
  return first;
}

int dbm_list_copy_into(DbmList *dst, const DbmList *src, DbmListOwner *owner) {
  assert(dst && src && owner && dst->dim == src->dim && owner->dim == src->dim);
  DbmListNode **link = &dst->first;
  for (const DbmListNode *m = src->first; m; m = m->next) {
    // The nodes dst already has are overwritten in place, and a node is taken only after they run
    // out. On failure the nodes written so far stay linked in dst, ending in null.
    if (!*link) {
      DbmListNode *node = dbm_list_take_node(owner);
      if (!node)
        return 0;
      node->next = nullptr;
      *link = node;
    }
    copy_zone(dbm_list_zone(*link), dbm_list_zone(m), src->dim);
    link = &(*link)->next;
  }
  // Gives back whatever of dst lies past the copied length; when dst was not longer than src,
  // *link is null and nothing goes back.
  dbm_list_free_chain(owner, *link);
  *link = nullptr;
  return 1;
}

namespace {

// Takes a node, lets `fill` write its zone and puts it in front of the list.
template <typename Fill> int prepend(DbmList *list, DbmListOwner *owner, Fill fill) {
  assert(list && owner && owner->dim == list->dim);
  DbmListNode *node = dbm_list_take_node(owner);
  if (!node)
    return 0;
  // A failed take returns before the list is touched, so the list is unchanged on failure.
  fill(dbm_list_zone(node));
  node->next = list->first;
  list->first = node;
  return 1;
}

} // namespace

int dbm_list_prepend_zero(DbmList *list, DbmListOwner *owner) {
  const size_t words = static_cast<size_t>(list->dim) * list->dim;
  return prepend(list, owner, [&](int32_t *zone) {
    base::words_fill(reinterpret_cast<uint32_t *>(zone), words, dbm_LE_ZERO);
  });
}

int dbm_list_prepend_init(DbmList *list, DbmListOwner *owner) {
  return prepend(list, owner, [&](int32_t *zone) { dbm_init(zone, list->dim); });
}

int dbm_list_push_conditional(DbmList *list, const int32_t *zone, const int32_t *other,
                              DbmListOwner *owner) {
  assert(list && zone && other);
  // Entry [0][j] bounds x_0 - x_j. Any zone entry at or above the one of other means nothing is
  // added, and 1 is still returned, since that is not a failure.
  for (uint32_t j = 1; j < list->dim; ++j) {
    if (zone[j] >= other[j])
      return 1;
  }
  // The exact intersection test runs only after the row-0 comparison has passed.
  if (!dbm_list_detail::zones_intersect(zone, other, list->dim))
    return 1;
  return prepend(list, owner, [&](int32_t *z) { copy_zone(z, zone, list->dim); });
}

// Subtraction of zones and the exact set relations built on it.
//
// A zone a minus a zone b is split along the minimal graph of b, constraint
// by constraint: the part of the remainder that violates the constraint is
// one piece, and the remainder keeps the part that satisfies it. Only the
// non-redundant constraints of b cut, so a yields at most as many pieces as
// b's graph has constraints, and the pieces are pairwise disjoint.
#include <cassert>

#include "dbm/dbm_encoding.h"
#include "dbm/dbm_list.h"
#include "dbm/dbm_list_internal.h"

using dbm_list_detail::copy_node;

namespace {

// The minimal graph of a zone, walked in increasing i * dim + j.
class MinimalGraph {
public:
  MinimalGraph(const int32_t *zone, uint32_t dim)
      : bits_(dbm_graph_matrix_words(dim)), dim_(dim),
        count_(dim < 2 ? 0 : dbm_analyze_minimal_graph(zone, dim, bits_.data())) {}

  uint32_t count() const { return count_; }

  // Calls f(i, j) for every kept entry until f returns false; returns false
  // when f stopped the walk.
  template <typename F> bool each(F f) const {
    return dbm_detail::for_each_set_bit(bits_.data(), dbm_graph_matrix_words(dim_), [&](size_t k) {
      return f(static_cast<uint32_t>(k / dim_), static_cast<uint32_t>(k % dim_));
    });
  }

private:
  dbm_enc::BitScratch bits_;
  uint32_t dim_;
  uint32_t count_;
};

inline size_t at(uint32_t i, uint32_t j, uint32_t dim) { return static_cast<size_t>(i) * dim + j; }

void give_back(DbmListOwner *owner, DbmListNode *node) {
  node->next = nullptr;
  dbm_list_free_chain(owner, node);
}

// Splits `a` along the graph of b (the graph of b, with at least one
// constraint) and puts the pieces of a that lie outside b in front of *out:
// pairwise disjoint, non-empty, in reverse order of the constraints that cut
// them, with the remainder first when it turned out to lie outside b.
// Returns false when a node could not be obtained: every node this split took
// is back with the owner and *out is unchanged.
bool split(const int32_t *a, const int32_t *b, uint32_t dim, const MinimalGraph &graph,
           DbmListNode **out, DbmListOwner *owner) {
  // The remainder r: the part of a that satisfies the constraints seen so
  // far. With one constraint there is no later use for it, and a serves.
  DbmListNode *remainder = nullptr;
  const int32_t *r = a;
  if (graph.count() >= 2) {
    remainder = copy_node(a, dim, owner);
    if (!remainder)
      return false;
    r = dbm_list_zone(remainder);
  }
  DbmListNode *pieces = nullptr; // newest first
  DbmListNode *oldest = nullptr;
  bool failed = false;
  // The closure after one constraint keeps pieces non-empty, but a piece is
  // tested anyway before it is kept: an empty piece would break every caller
  // that counts or walks the pieces.
  auto keep = [&](DbmListNode *piece) {
    if (dbm_is_empty(dbm_list_zone(piece), dim)) {
      give_back(owner, piece);
      return;
    }
    piece->next = pieces;
    pieces = piece;
    if (!oldest)
      oldest = piece;
  };

  graph.each([&](uint32_t i, uint32_t j) {
    const int32_t bound = b[at(i, j, dim)];
    if (bound >= r[at(i, j, dim)])
      return true; // does not cut r
    const int32_t opposite = dbm_raw_negate(bound);
    if (r[at(j, i, dim)] <= opposite) {
      // r lies wholly outside b: it is the last piece.
      if (!remainder) {
        remainder = copy_node(a, dim, owner);
        if (!remainder) {
          failed = true;
          return false;
        }
      }
      keep(remainder);
      remainder = nullptr;
      return false;
    }
    DbmListNode *piece = copy_node(r, dim, owner);
    if (!piece) {
      failed = true;
      return false;
    }
    int32_t *p = dbm_list_zone(piece);
    p[at(j, i, dim)] = opposite;
    dbm_close_after_constraint(p, dim, j, i);
    keep(piece);
    if (remainder) {
      int32_t *rz = dbm_list_zone(remainder);
      rz[at(i, j, dim)] = bound;
      dbm_close_after_constraint(rz, dim, i, j);
    }
    return true;
  });

  if (remainder)
    give_back(owner, remainder); // it lies inside b
  if (failed) {
    dbm_list_free_chain(owner, pieces);
    return false;
  }
  if (pieces) {
    oldest->next = *out;
    *out = pieces;
  }
  return true;
}

// a minus b as a new chain.
DbmListNode *zone_minus_zone(const int32_t *a, const int32_t *b, uint32_t dim, int *ok,
                             DbmListOwner *owner) {
  *ok = 1;
  if (dim < 2)
    return nullptr;
  DbmListNode *out = nullptr;
  if (dbm_have_intersection(a, b, dim)) {
    MinimalGraph graph(b, dim);
    if (graph.count() > 0) {
      if (!split(a, b, dim, graph, &out, owner))
        *ok = 0;
      return out;
    }
  }
  out = copy_node(a, dim, owner);
  if (!out) {
    *ok = 0;
    return nullptr;
  }
  out->next = nullptr;
  return out;
}

// Every member of the chain minus b. Consumes the chain and returns the new
// one, which reverses the order of what it keeps. On failure every node is
// back with the owner, *ok = 0 and the result is null.
DbmListNode *chain_minus_zone(DbmListNode *chain, const int32_t *b, uint32_t dim, int *ok,
                              DbmListOwner *owner) {
  *ok = 1;
  if (!chain)
    return nullptr;
  if (dim < 2) {
    dbm_list_free_chain(owner, chain);
    return nullptr;
  }
  MinimalGraph graph(b, dim);
  if (graph.count() == 0)
    return chain;
  DbmListNode *out = nullptr;
  while (chain) {
    DbmListNode *member = chain;
    chain = member->next;
    const int32_t *m = dbm_list_zone(member);
    // A member that violates one of b's constraints outright is disjoint
    // from b and stays as it is.
    const bool disjoint = !graph.each([&](uint32_t i, uint32_t j) {
      return dbm_raw_negate(b[at(i, j, dim)]) < m[at(j, i, dim)];
    });
    if (disjoint) {
      member->next = out;
      out = member;
      continue;
    }
    if (!split(m, b, dim, graph, &out, owner)) {
      member->next = chain;
      dbm_list_free_chain(owner, member);
      dbm_list_free_chain(owner, out);
      *ok = 0;
      return nullptr;
    }
    give_back(owner, member);
  }
  return out;
}

// The chain minus every member of `other`, in order. Consumes the chain.
DbmListNode *chain_minus_chain(DbmListNode *chain, const DbmListNode *other, uint32_t dim, int *ok,
                               DbmListOwner *owner) {
  *ok = 1;
  for (; other && chain; other = other->next) {
    chain = chain_minus_zone(chain, dbm_list_zone(other), dim, ok, owner);
    if (!*ok)
      return nullptr;
  }
  return chain;
}

} // namespace

DbmListNode *dbm_minus_list(const int32_t *dbm, const DbmListNode *list, uint32_t dim, int *ok,
                            DbmListOwner *owner) {
  assert(dbm && ok && owner && owner->dim == dim);
  *ok = 1;
  if (dim < 2)
    return nullptr;
  if (!list) {
    DbmListNode *node = copy_node(dbm, dim, owner);
    if (!node) {
      *ok = 0;
      return nullptr;
    }
    node->next = nullptr;
    return node;
  }
  DbmListNode *pieces = zone_minus_zone(dbm, dbm_list_zone(list), dim, ok, owner);
  if (!*ok)
    return nullptr;
  return chain_minus_chain(pieces, list->next, dim, ok, owner);
}

DbmListNode *dbm_list_minus_zone(const DbmList *list, const int32_t *zone, int *ok,
                                 DbmListOwner *owner) {
  assert(list && zone && ok);
  DbmListNode *copy = dbm_list_copy(list, ok, owner);
  if (!*ok)
    return nullptr;
  return chain_minus_zone(copy, zone, list->dim, ok, owner);
}

DbmListNode *dbm_list_minus_list(const DbmList *list, const DbmList *other, int *ok,
                                 DbmListOwner *owner) {
  assert(list && other && ok && list->dim == other->dim);
  DbmListNode *copy = dbm_list_copy(list, ok, owner);
  if (!*ok)
    return nullptr;
  return chain_minus_chain(copy, other->first, list->dim, ok, owner);
}

int dbm_list_relation_zone(const DbmList *list, const int32_t *zone, int *ok, DbmListOwner *owner) {
  assert(list && zone && ok);
  DbmListNode *zone_rest = dbm_minus_list(zone, list->first, list->dim, ok, owner);
  if (!*ok)
    return 0;
  const bool zone_included = zone_rest == nullptr;
  dbm_list_free_chain(owner, zone_rest);
  DbmListNode *list_rest = dbm_list_minus_zone(list, zone, ok, owner);
  if (!*ok)
    return 0;
  const bool list_included = list_rest == nullptr;
  dbm_list_free_chain(owner, list_rest);
  return (zone_included ? DBM_SUBSET : 0) | (list_included ? DBM_SUPERSET : 0);
}

int dbm_list_included(const DbmList *list, const DbmList *other, int *ok, DbmListOwner *owner) {
  DbmListNode *rest = dbm_list_minus_list(list, other, ok, owner);
  if (!*ok)
    return 0;
  dbm_list_free_chain(owner, rest);
  return rest == nullptr;
}

int dbm_list_equal_sets(const DbmList *a, const DbmList *b, int *ok, DbmListOwner *owner) {
  return dbm_list_included(a, b, ok, owner) && dbm_list_included(b, a, ok, owner);
}

int dbm_list_remove_covered(DbmList *list, DbmListOwner *owner) {
  assert(list && owner && owner->dim == list->dim);
  DbmListNode **link = &list->first;
  while (DbmListNode *member = *link) {
    *link = member->next; // the others, for the moment without the member
    int ok;
    DbmListNode *rest = dbm_minus_list(dbm_list_zone(member), list->first, list->dim, &ok, owner);
    if (!ok) {
      *link = member;
      dbm_list_free_all(owner);
      return 0;
    }
    if (rest == nullptr) {
      give_back(owner, member);
      continue;
    }
    dbm_list_free_chain(owner, rest);
    *link = member;
    link = &member->next;
  }
  return 1;
}

int dbm_list_past_minus(DbmList *list, const DbmList *other, DbmListOwner *owner) {
  assert(list && other && owner && list->dim == other->dim);
  if (!other->first) {
    dbm_list_past(list);
    return 1;
  }
  int ok;
  DbmList past{dbm_list_copy(list, &ok, owner), list->dim};
  if (!ok)
    return 0;
  dbm_list_past(&past);
  DbmListNode *result = chain_minus_chain(past.first, other->first, list->dim, &ok, owner);
  if (!ok)
    return 0;
  dbm_list_free_chain(owner, list->first);
  list->first = result;
  return 1;
}

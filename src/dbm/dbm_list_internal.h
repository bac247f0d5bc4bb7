// Internal helpers shared by the DBM list source files.
#ifndef ZARVIK_DBM_DBM_LIST_INTERNAL_H
#define ZARVIK_DBM_DBM_LIST_INTERNAL_H

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "base/words.h"
#include "dbm/dbm.h"
#include "dbm/dbm_encoding_format.h"
#include "dbm/dbm_list.h"

namespace dbm_list_detail {

// Zones up to 32 clocks keep their scratch copy on the stack.
using ZoneScratch = dbm_enc::Scratch<int32_t, 32 * 32>;

// Copies a zone: the unrolled word copy for small matrices, the block copy
// from 180 words up.
inline void copy_zone(int32_t *dst, const int32_t *src, uint32_t dim) {
  const size_t words = static_cast<size_t>(dim) * dim;
  if (words < 180) {
    base::words_copy(reinterpret_cast<uint32_t *>(dst), reinterpret_cast<const uint32_t *>(src),
                     words);
  } else {
    dbm_copy_words(dst, src, words);
  }
}

// A new node holding a copy of the zone, or null.
inline DbmListNode *copy_node(const int32_t *zone, uint32_t dim, DbmListOwner *owner) {
  DbmListNode *node = dbm_list_take_node(owner);
  if (node)
    copy_zone(dbm_list_zone(node), zone, dim);
  return node;
}

// The last node of a non-empty chain.
inline DbmListNode *last_node(DbmListNode *chain) {
  assert(chain);
  while (chain->next)
    chain = chain->next;
  return chain;
}

// Exact intersection test of two closed zones: the cheap pair test first,
// then a real intersection when it cannot decide.
bool zones_intersect(const int32_t *a, const int32_t *b, uint32_t dim);

} // namespace dbm_list_detail

#endif // ZARVIK_DBM_DBM_LIST_INTERNAL_H

/*
 * Carries out zone operations on one block holding a dimension word followed by the dim * dim raw
 * bounds. `create` and the clones allocate that block, `place` lays a zone into caller memory, and
 * only allocated blocks go back through `destroy`. Copying, zeroing, intersection and comparison
 * work on the bounds in place, mostly by passing the bounds pointer and dimension to the DBM
 * library. Relation codes are checked to lie in 0 to 3.
 */
#include "model/region.h"

#include <cstring>
#include <new>

#include "base/exceptions.h"

namespace model {

region::region(uint8_t dim, bool init) : dim(dim) {
  // A zone without clocks has no bounds to set.
  if (init && dim > 0)
    dbm_init(bounds(), dim);
}

region *region::create(uint32_t dim, bool init) {
  assert(dim <= kMaxDim);
  // One raw block of dim * dim + 1 words: the object fills the header word, and `bounds()` finds
  // the matrix right after it.
  void *block = ::operator new(size(dim) * sizeof(int32_t));
  return new (block) region(static_cast<uint8_t>(dim), init);
}

region *region::place(uint32_t dim, bool init, void *block) {
  assert(dim <= kMaxDim);
  if (!block)
    return nullptr;
  return new (block) region(static_cast<uint8_t>(dim), init);
}

void region::destroy(region *zone) {
  if (!zone)
    return;
  // The zone was built by placement new in raw memory, so it is ended explicitly and the block is
  // freed with the raw operator delete that matches `create`.
  zone->~region();
  ::operator delete(static_cast<void *>(zone));
}

region *region::clone() const {
  region *result = create(dim, false);
  result->copy(*this);
  return result;
}

region *region::cloneWeakUpper() const {
  region *result = clone();
  // Only column 0, the upper bounds x_i - x_0, is weakened; the rest of the clone equals this
  // zone.
  dbm_weaken_column(result->bounds(), dim, 0);
  return result;
}

region &region::copy(const region &source) {
  assert(dim == source.dim);
  const uint32_t n = source.dim * source.dim;
  int32_t *to = bounds();
  const int32_t *from = source.bounds();
  if (n < kBlockCopyWords) {
    // Small matrices: a plain loop the compiler unrolls beats the call.
    for (uint32_t i = 0; i < n; ++i)
      to[i] = from[i];
  } else {
    std::memcpy(to, from, n * sizeof(int32_t));
  }
  return *this;
}

void region::setZero() {
  const uint32_t n = dim * dim;
  int32_t *b = bounds();
  for (uint32_t i = 0; i < n; ++i)
    b[i] = dbm_LE_ZERO;
}

bool region::intersect(const region &other) {
  assert(dim == other.dim);
  if (dim == 0 || dbm_intersect(bounds(), other.bounds(), dim))
    return true;
  // Marked for readers that look at (0, 0); the result is what decides.
  bounds()[0] = dbm_LS_ZERO;
  return false;
}

bool region::operator==(const region &other) const {
  if (dim != other.dim)
    return false;
  return std::memcmp(bounds(), other.bounds(), static_cast<size_t>(dim) * dim * sizeof(int32_t)) ==
         0;
}

namespace {
int checkedCode(int code) {
  // Only the relation codes 0 (different), 1 (contains), 2 (contained) and 3 (equal) are passed
  // on.
  if (code < 0 || code > 3)
    throw Bug("This should be unreachable");
  return code;
}
} // namespace

int region::relation(const region &other) const {
  return checkedCode(dbm_relation(bounds(), other.bounds(), dim));
}

cdd region::toCDD() const { return cdd(bounds(), static_cast<int>(dim)); }

uint32_t *region::encode(bool useMinimalGraph, bool tryInt16, void *allocator,
                         dbm_allocate_fn allocate, dbm_free_fn freeBlock, uint32_t reserved) const {
  return dbm_encode(bounds(), dim, useMinimalGraph, tryInt16, allocator, allocate, freeBlock,
                    reserved);
}

void region::decode(const uint32_t *encoded) {
  assert(dbm_encoded_dim(encoded) == dim);
  dbm_decode(bounds(), encoded);
}

int region::relationEncoded(const uint32_t *encoded, int32_t *scratch) const {
  return checkedCode(dbm_encoded_relation(bounds(), dim, encoded, scratch));
}

} // namespace model

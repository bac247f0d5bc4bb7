// The zone of a symbolic state: a difference-bound matrix over the clocks of
// the compiled system, kept with its dimension in one block of 32-bit words.
//
// Block layout: word 0 is the dimension (the number of clocks, the reference
// clock included), words 1 to dim * dim are the raw bounds in row order as
// the DBM library keeps them (dbm/dbm.h). A zone has no virtual table and no
// reference count; it lives either inside a state block (the last component
// of every `GlobalState`) or as a standalone heap block from `create`,
// `clone` or `cloneWeakUpper`, which its creator gives back with `destroy`.
//
// The dimension is at most 255: the loaded system refuses more clocks.
//
// Emptiness: an operation that finds the zone empty says so by its result.
// The library may mark an empty zone on any diagonal entry, not always on
// (0, 0), so nothing decides emptiness from (0, 0) alone: use the result or
// `isEmpty`.
#ifndef ZARVIK_MODEL_REGION_H
#define ZARVIK_MODEL_REGION_H

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "cdd/cdd.h"
#include "dbm/dbm.h"
#include "dbm/dbm_encoding.h"

namespace model {

class region {
public:
  /// Largest dimension a zone can hold, the reference clock included.
  static constexpr uint32_t kMaxDim = DBM_MAX_DIM;
  /// Below this many bound words `copy` copies word by word; from it on it
  /// uses a block copy.
  static constexpr uint32_t kBlockCopyWords = 180;

  /// Words of a zone block of dimension `dim`: dim * dim + 1.
  static size_t size(uint32_t dim) { return static_cast<size_t>(dim) * dim + 1; }

  /// A new standalone zone of dimension `dim` (expects dim <= 255); with
  /// `init` its bounds are those of `dbm_init` (every clock >= 0, nothing
  /// else), otherwise they are unspecified. Throws std::bad_alloc. The caller
  /// owns it and gives it back with `destroy`.
  static region *create(uint32_t dim, bool init);
  /// Lays a zone of dimension `dim` (expects dim <= 255) out in `block`,
  /// which must hold `size(dim)` words, and returns it; with `init` the bounds
  /// are set by `dbm_init`, otherwise they are left as the block holds them.
  /// A null block is returned unchanged and nothing is written. Never
  /// allocates.
  static region *place(uint32_t dim, bool init, void *block);
  /// Frees a zone from `create`, `clone` or `cloneWeakUpper`; null is ignored.
  /// Never pass a zone that lies inside a state block.
  static void destroy(region *zone);

  /// A new standalone zone with this zone's dimension and bounds.
  /// Throws std::bad_alloc.
  region *clone() const;
  /// A clone whose strict finite upper bounds (column 0) are made non-strict
  /// where no tighter path keeps them strict (`dbm_weaken_column`). This zone
  /// is unchanged. Throws std::bad_alloc.
  region *cloneWeakUpper() const;

  /// Copies the source's dim * dim bounds into this zone and returns it. The
  /// dimension word is not written; expects equal dimensions.
  region &copy(const region &source);
  /// Every entry, the diagonal included, becomes "<= 0" (raw 1): the zone in
  /// which every clock equals zero.
  void setZero();
  /// This zone becomes the closed intersection with `other` (same dimension).
  /// True when it is not empty; when it is, entry (0, 0) is set to raw 0
  /// ("< 0") and false is returned.
  bool intersect(const region &other);
  /// False for different dimensions; otherwise true exactly when all bounds
  /// are equal word for word.
  bool operator==(const region &other) const;
  bool operator!=(const region &other) const { return !(*this == other); }
  /// Zone relation code of this zone to `other` (0 different, 1 this contains
  /// the other, 2 this is contained in the other, 3 equal), as `dbm_relation`
  /// answers over this zone's dimension. Throws Bug "This should be
  /// unreachable" for any other code.
  int relation(const region &other) const;
  /// True when some diagonal entry is below "<= 0".
  bool isEmpty() const { return dbm_is_empty(bounds(), dim) != 0; }
  /// The diagram of the conjunction of the zone's constraints. Expects the
  /// diagram package to be initialised with enough clocks.
  cdd toCDD() const;

  /// The block `dbm_encode` makes of this closed, non-empty zone, with
  /// `reserved` words for the caller in front of the encoding; the caller
  /// owns it and frees it through `freeBlock` with its size.
  uint32_t *encode(bool useMinimalGraph, bool tryInt16, void *allocator, dbm_allocate_fn allocate,
                   dbm_free_fn freeBlock, uint32_t reserved) const;
  /// Rebuilds the full closed matrix of an encoded zone (pointer to its header
  /// word) into this zone. Expects the encoded dimension to equal this one.
  void decode(const uint32_t *encoded);
  /// Relation code of this zone against an encoded one, as
  /// `dbm_encoded_relation` answers. With a scratch matrix of dim * dim words
  /// every code is decided; with null only inclusion is (2 or 0). Throws Bug
  /// "This should be unreachable" for any other code.
  int relationEncoded(const uint32_t *encoded, int32_t *scratch) const;

  uint32_t getDim() const { return dim; }
  /// The dim * dim raw bounds in row order.
  int32_t *bounds() { return reinterpret_cast<int32_t *>(this + 1); }
  const int32_t *bounds() const { return reinterpret_cast<const int32_t *>(this + 1); }
  /// Entry (i, j): the raw bound on x_i - x_j. Expects i, j < dim.
  int32_t &at(uint32_t i, uint32_t j) {
    assert(i < dim && j < dim);
    return bounds()[i * dim + j];
  }
  int32_t at(uint32_t i, uint32_t j) const {
    assert(i < dim && j < dim);
    return bounds()[i * dim + j];
  }

  region(const region &) = delete;
  region &operator=(const region &) = delete;

private:
  /// Stores the dimension; with `init` sets the bounds by `dbm_init`. The
  /// block behind the object must hold dim * dim further words.
  region(uint8_t dim, bool init);
  ~region() = default;

  uint32_t dim;
};

static_assert(sizeof(region) == sizeof(uint32_t), "a zone's header is its dimension word");

} // namespace model

#endif

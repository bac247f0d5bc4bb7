// The chain table shared by the hash-consing stores: buckets of 32-bit block
// indices into the store's DataAllocator, so that a link costs one word on a
// 64-bit host as it does on a 32-bit one.
#ifndef ZARVIK_STORAGE_INDEX_TABLE_H
#define ZARVIK_STORAGE_INDEX_TABLE_H

#include <cstdint>
#include <cstdlib>
#include <new>

namespace storage {

/// Bucket array, entry count and growth state of one store. An entry lives in
/// bucket `hash & mask`; index 0 is the empty link.
///
/// Tables start with kInitialBuckets buckets, so that the many small sets of
/// a sweep-line exploration stay cheap, and double when the count exceeds
/// mask >> shift, up to 2^26 buckets. Entries keep only the high 16 bits of
/// their hash; a doubling to more than 2^16 buckets splits a chain by the
/// hash bit (old mask + 1), which lies in those 16 bits. Smaller tables split
/// by bits below 16, which the store recomputes from the entry's content.
struct IndexTable {
  static constexpr uint32_t kInitialBuckets = 64;
  static constexpr uint32_t kMaxMask = 0x3ffffff;
  /// The largest mask whose doublings need recomputed hashes.
  static constexpr uint32_t kLowMaskLimit = 0xffff;

  uint32_t *buckets;
  uint32_t mask;
  uint32_t count;
  uint32_t shift;
  bool growable;

  /// kInitialBuckets empty buckets. Throws std::bad_alloc.
  explicit IndexTable(bool flag)
      : buckets(static_cast<uint32_t *>(std::calloc(kInitialBuckets, sizeof(uint32_t)))),
        mask(kInitialBuckets - 1), count(0), shift(flag ? 1 : 0), growable(true) {
    if (!buckets)
      throw std::bad_alloc();
  }
  ~IndexTable() { std::free(buckets); }
  IndexTable(const IndexTable &) = delete;
  IndexTable &operator=(const IndexTable &) = delete;

  uint32_t &head(uint32_t hash) { return buckets[hash & mask]; }
  /// True when one more entry calls for a doubling: a store doubles before
  /// it counts the new entry in, so a failed doubling leaves the count as it
  /// was.
  bool wantsGrowthForOneMore() const { return growable && count + 1 > (mask >> shift); }

  /// A zeroed array for the doubled table. Throws std::bad_alloc, leaving
  /// the table as it was.
  uint32_t *newArray() const {
    auto *fresh = static_cast<uint32_t *>(std::calloc(2 * size_t(mask) + 2, sizeof(uint32_t)));
    if (!fresh)
      throw std::bad_alloc();
    return fresh;
  }
  /// Takes the doubled array (built by the store) in place of the old one.
  void adopt(uint32_t *fresh) {
    std::free(buckets);
    buckets = fresh;
    mask = 2 * mask + 1;
    growable = mask < kMaxMask;
  }
  /// Empties every bucket; the entries are not touched.
  void clear() {
    for (uint32_t i = 0; i <= mask; ++i)
      buckets[i] = 0;
    count = 0;
  }
};

/// Sign-extends the low `bits` bits of `field` (1 <= bits <= 32).
inline int32_t signExtend(uint32_t field, uint32_t bits) {
  uint32_t up = 32 - bits;
  return static_cast<int32_t>(field << up) >> up;
}

} // namespace storage

#endif

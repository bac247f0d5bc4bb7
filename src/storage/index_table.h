// The chain table shared by the hash-consing stores: buckets of 32-bit block
// indices into the store's DataAllocator, so that a link costs one word on a
// 64-bit host as it does on a 32-bit one.
#ifndef ZARVIK_STORAGE_INDEX_TABLE_H
#define ZARVIK_STORAGE_INDEX_TABLE_H

#include "base/data_allocator.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace storage {

/// How full a store's table gets before it doubles: one entry per bucket, or
/// half of one.
enum class TableLoad : bool { kOnePerBucket, kHalfPerBucket };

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
  explicit IndexTable(TableLoad load)
      : buckets(static_cast<uint32_t *>(std::calloc(kInitialBuckets, sizeof(uint32_t)))),
        mask(kInitialBuckets - 1), count(0), shift(load == TableLoad::kHalfPerBucket ? 1 : 0),
        growable(true) {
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
  /// True when the next doubling calls `rehash` for its entries (the table
  /// is too small for the hash bits that the entries keep).
  bool doublingRehashes() const { return mask < kLowMaskLimit; }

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
  /// What `grow` tells a store that keeps no back links: nothing.
  struct NoBackLinks {
    void operator()(uint32_t, uint32_t *, uint32_t) const {}
  };
  /// Doubles the table: every entry moves to its bucket under the doubled
  /// mask, and the doubled array is adopted. An entry is the block at its
  /// index in `allocator`, linked to the next entry of its chain by word 0,
  /// with the high half of its hash in word `hashWord`. `rehash(words)`
  /// recomputes an entry's hash from its content, for the doublings that
  /// split by bits the entries do not keep; `pushed(index, words, bucket)`
  /// is told of each entry once it heads its new bucket (its word 0 links
  /// the former head), for stores that keep back links. Throws
  /// std::bad_alloc, leaving the table as it was, when the doubled array
  /// cannot be had. Expects: `rehash` does not throw, since the entries moved
  /// so far would be lost: a store whose rehash needs scratch memory
  /// reserves it for its largest entry before it calls, when
  /// `doublingRehashes()`.
  template <class Rehash, class Pushed = NoBackLinks>
  void grow(const base::DataAllocator &allocator, uint32_t hashWord, Rehash rehash,
            Pushed pushed = Pushed()) {
    uint32_t *fresh = newArray();
    const uint32_t oldMask = mask;
    const uint32_t newMask = 2 * oldMask + 1;
    for (uint32_t i = 0; i <= oldMask; ++i) {
      for (uint32_t idx = buckets[i]; idx;) {
        uint32_t *w = allocator.address(idx);
        const uint32_t next = w[0];
        uint32_t b;
        if (oldMask >= kLowMaskLimit) {
          b = i + ((w[hashWord] & (oldMask + 1)) ? oldMask + 1 : 0);
        } else {
          b = rehash(static_cast<const uint32_t *>(w)) & newMask;
        }
        w[0] = fresh[b];
        pushed(idx, w, b);
        fresh[b] = idx;
        idx = next;
      }
    }
    adopt(fresh);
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

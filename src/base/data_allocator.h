#ifndef ZARVIK_BASE_DATA_ALLOCATOR_H
#define ZARVIK_BASE_DATA_ALLOCATOR_H

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <vector>

namespace base {

/// Allocator of blocks of 32-bit words for the state stores.
///
/// Blocks are cut from pools of 4M words (16 MB) and carry no header: the
/// caller gives the size back when it frees one. Freed blocks wait on a free
/// list of their exact size and are reused last-in first-out; freeing the
/// block cut last from the newest pool moves the cut point back instead.
/// Blocks never merge or change size. Memory returns to the system only when
/// the allocator is reset or destroyed, whatever blocks are still out.
///
/// Blocks are 4-byte aligned only. Callers that keep pointers or other wider
/// fields inside a block size it with sizeof (rounded up to words) and access
/// unaligned fields with memcpy.
///
/// Giving a block back never allocates, so stores can free their blocks from
/// destructors and clean-up after an allocation failure. A free block of two
/// words or more holds the link to the next free block of its size in its
/// first words (copied with memcpy: the block may sit at an odd word
/// address); the room a later free needs is taken when a block is cut, where
/// failing is allowed: the free-list table reserves an entry for the largest
/// size cut so far, and the list of 1-word blocks, too small for a link, has
/// room for every 1-word block in existence.
class DataAllocator {
public:
  /// Words of storage in one pool.
  static constexpr uint32_t POOL_WORDS = 4194304;
  /// Free-list table entries at construction.
  static constexpr uint32_t INITIAL_TABLE_SIZE = 145;

  /// One empty pool and 145 empty free lists.
  /// Throws std::bad_alloc when the pool cannot be allocated.
  DataAllocator();
  /// Frees every pool, whatever blocks are still out.
  ~DataAllocator();
  DataAllocator(const DataAllocator &) = delete;
  DataAllocator &operator=(const DataAllocator &) = delete;

  /// A block of `words` words, or null for 0 words. Reuses the newest free
  /// block of exactly that size, else cuts from the newest pool; when the
  /// block does not fit there, the pool's rest becomes a free block of its
  /// size and a new pool is started.
  /// Throws std::bad_alloc, leaving the allocator unchanged, when words >
  /// POOL_WORDS (in every build) or when a new pool or the free-list room of
  /// a block cut now cannot be allocated.
  uint32_t *allocate(uint32_t words);

  /// Gives back a block of `words` words; nothing for 0 words. Allocates
  /// nothing and never throws.
  /// Expects: `block` came from allocate(words) of this allocator and was not
  /// given back since.
  void deallocate(uint32_t *block, uint32_t words) noexcept;

  /// Keeps the newest pool, emptied; frees the others; empties every free
  /// list. Every block handed out before is invalid afterwards.
  void reset();

  /// True when [block, block + words) lies inside a pool (below the cut point
  /// in the newest one) and is not on the free list of its size.
  bool check(const uint32_t *block, uint32_t words) const;

  /// Writes a report of pools, used and free memory to `out`.
  void printStats(std::ostream &out) const;

  /// Number of free-list table entries (grows to w + 8 for a size w that
  /// does not fit).
  uint32_t getTableSize() const { return static_cast<uint32_t>(freeHeads.size()); }
  /// Bytes held by the free-list table and the list of 1-word blocks,
  /// reserved room included.
  size_t getFreeListBytes() const {
    return (freeHeads.capacity() + freeSingles.capacity()) * sizeof(uint32_t *);
  }
  /// Number of pools held.
  uint32_t getPoolCount() const;

  // Block indices. A block can also be named by a 32-bit index instead of
  // its address, so that stores on a 64-bit host keep their links and
  // handles one word wide. The index of a word is ((pool number + 1) << 22)
  // | its offset in the pool, pools numbered from 0 in the order they were
  // made (reset keeps one pool, which becomes number 0 again). No word has
  // index 0, so 0 can stand for "no block".

  /// Bits of the pool offset in an index.
  static constexpr uint32_t INDEX_OFFSET_BITS = 22;
  /// Pools that indices can name.
  static constexpr uint32_t MAX_INDEXED_POOLS = (1u << (32 - INDEX_OFFSET_BITS)) - 1;

  /// allocate(words), named by its index; 0 for 0 words.
  /// Throws std::bad_alloc, as allocate does, and also when the block lies in
  /// a pool beyond MAX_INDEXED_POOLS (the block is given back first).
  uint32_t allocateIndex(uint32_t words);
  /// deallocate of the block that `index` names; nothing for 0 words.
  void deallocateIndex(uint32_t index, uint32_t words) noexcept {
    deallocate(address(index), words);
  }
  /// The address of the word that `index` names, in constant time.
  /// Expects: `index` came from allocateIndex or indexOf since the last reset.
  uint32_t *address(uint32_t index) const {
    assert(index >> INDEX_OFFSET_BITS != 0 && (index >> INDEX_OFFSET_BITS) <= poolTable.size());
    return poolTable[(index >> INDEX_OFFSET_BITS) - 1]->storage +
           (index & ((1u << INDEX_OFFSET_BITS) - 1));
  }
  /// The index of a word inside one of the pools: the newest pool is tried
  /// first, then the others, newest to oldest.
  /// Expects: `word` lies inside a pool. Throws std::bad_alloc when that pool
  /// is beyond MAX_INDEXED_POOLS.
  uint32_t indexOf(const uint32_t *word) const;
  /// Words left between the cut point and the end of the newest pool.
  uint32_t getWordsLeft() const { return static_cast<uint32_t>(poolEnd - bump); }

private:
  struct Pool {
    Pool *next; // the next older pool
    uint32_t storage[POOL_WORDS];
  };

  /// Takes the room that giving back one more block of `words` words will
  /// need. Throws std::bad_alloc, changing nothing a caller can see.
  void reserveFreeRoom(uint32_t words);
  /// Puts a block on the free list of its size, within the room reserved.
  void pushFree(uint32_t *block, uint32_t words) noexcept;
  /// The newest free block of `words` (2 or more) words, taken off its list.
  /// Expects: that list is not empty.
  uint32_t *popFree(uint32_t words) noexcept;
  /// Number of free blocks of `words` words (walks the list).
  uint64_t freeCount(uint32_t words) const;

  // The newest free block of each size (entries 0 and 1 unused), or null;
  // the capacity covers every size cut so far, plus 8.
  std::vector<uint32_t *> freeHeads;
  // Free 1-word blocks, newest last; its capacity is at least singleBlocks.
  std::vector<uint32_t *> freeSingles;
  // At least the number of 1-word blocks cut and not rolled back into the
  // newest pool (on a free list or in use).
  size_t singleBlocks = 0;
  std::vector<Pool *> poolTable; // every pool, oldest first
  Pool *pools;                   // newest first
  uint32_t *bump;                // next free word of the newest pool
  uint32_t *poolEnd;             // end of the newest pool
};

/// A pair of plain allocation callbacks with their context, through which the
/// zone encoder gets its blocks.
struct AllocatorRecord {
  void *context;
  /// A block of `words` words.
  uint32_t *(*allocateBlock)(uint32_t words, void *context);
  /// Gives back a block of `words` words that allocateBlock returned.
  void (*freeBlock)(uint32_t *block, uint32_t words, void *context);
};

/// new[] of `words` words; the context is ignored. Throws std::bad_alloc.
uint32_t *defaultAllocate(uint32_t words, void *context);
/// delete[] of a block from defaultAllocate; nothing for null.
void defaultFree(uint32_t *block, uint32_t words, void *context);

/// DataAllocator::allocate of the allocator given as context.
uint32_t *dataAllocatorAllocate(uint32_t words, void *allocator);
/// DataAllocator::deallocate of the allocator given as context.
void dataAllocatorFree(uint32_t *block, uint32_t words, void *allocator) noexcept;

/// The process-wide record over the general allocator: null context,
/// defaultAllocate and defaultFree.
extern const AllocatorRecord defaultAllocatorRecord;

} // namespace base

#endif

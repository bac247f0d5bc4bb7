/*
 * Hands out blocks of 32-bit words by advancing a cut point through a chain of fixed-size pools,
 * and takes them back onto exact-size free lists: a vector for 1-word blocks and, for larger
 * sizes, a linked list threaded through the free blocks themselves. A block freed just below the
 * cut point moves the cut back instead. allocate reserves the free-list room that a later
 * deallocate will need, which lets deallocate stay noexcept. poolTable lists the pools oldest
 * first, so address and indexOf can convert between pointers and 32-bit indices. The callback
 * functions at the end let the zone encoder use either this allocator or new[] and delete[].
 */
#include "base/data_allocator.h"

#include "base/debug_output.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <functional>
#include <new>
#include <ostream>

namespace base {

namespace {
// Bytes in one pool, as the statistics count them.
constexpr uint64_t POOL_BYTES = 4ull * DataAllocator::POOL_WORDS;
} // namespace

DataAllocator::DataAllocator()
    : freeHeads(INITIAL_TABLE_SIZE), pools(new Pool), bump(pools->storage),
      poolEnd(pools->storage + POOL_WORDS) {
  pools->next = nullptr;
  // The destructor does not run when a constructor throws, so the pool is freed here if
  // registering it fails.
  try {
    poolTable.push_back(pools);
  } catch (...) {
    delete pools;
    throw;
  }
}

DataAllocator::~DataAllocator() {
  // Walks the newest-first chain, so every pool goes, whether or not its blocks are still out.
  while (pools) {
    Pool *older = pools->next;
    delete pools;
    pools = older;
  }
}

uint32_t DataAllocator::getPoolCount() const {
  uint32_t n = 0;
  for (const Pool *p = pools; p; p = p->next)
    ++n;
  return n;
}

namespace {
// A free block of two words or more holds the address of the next free block
// of its size in its first words.
static_assert(sizeof(uint32_t *) <= 2 * sizeof(uint32_t), "a link fits in two words");
inline uint32_t *nextFree(const uint32_t *block) {
  uint32_t *next;
  std::memcpy(&next, block, sizeof next);
  return next;
}
inline void setNextFree(uint32_t *block, uint32_t *next) { std::memcpy(block, &next, sizeof next); }
} // namespace

// Both branches keep the rule that pushFree fits within capacity. For 1-word blocks, singleBlocks
// counts one more block and freeSingles gets room for all of them. For other sizes, capacity must
// reach words + 8; the condition holds exactly when capacity < words + 8. For example, capacity
// 145 and words 140 reserve max(290, 148) = 290 entries.
void DataAllocator::reserveFreeRoom(uint32_t words) {
  assert(words >= 1 && words <= POOL_WORDS);
  if (words == 1) {
    if (freeSingles.capacity() < singleBlocks + 1)
      freeSingles.reserve(std::max<size_t>(2 * freeSingles.capacity(), singleBlocks + 16));
    ++singleBlocks;
  } else if (words >= freeHeads.capacity() || freeHeads.capacity() - words < 8) {
    // Doubling keeps a run of ever larger sizes from copying the table each
    // time; no size beyond a pool ever needs an entry.
    freeHeads.reserve(std::min<size_t>(
        std::max<size_t>(2 * freeHeads.capacity(), size_t(words) + 8), size_t(POOL_WORDS) + 8));
  }
}

void DataAllocator::pushFree(uint32_t *block, uint32_t words) noexcept {
  if (words == 1) {
    assert(freeSingles.size() < freeSingles.capacity());
    freeSingles.push_back(block); // within the capacity: cannot allocate
    return;
  }
  // The table grows only here, to words + 8. reserveFreeRoom ensured that capacity when the block
  // was cut.
  if (words >= freeHeads.size()) {
    assert(size_t(words) + 8 <= freeHeads.capacity());
    freeHeads.resize(size_t(words) + 8); // within the capacity: cannot allocate
  }
  setNextFree(block, freeHeads[words]);
  freeHeads[words] = block;
}

uint32_t *DataAllocator::popFree(uint32_t words) noexcept {
  // Last-in first-out: the newest freed block of this size is returned, and its stored link
  // becomes the new head.
  uint32_t *block = freeHeads[words];
  freeHeads[words] = nextFree(block);
  return block;
}

uint32_t *DataAllocator::allocate(uint32_t words) {
  if (words == 0)
    return nullptr;
  // Block sizes follow from the model (state vector, zone dimension), so the
  // limit is checked in every build, not only by an assert.
  if (words > POOL_WORDS)
    throw std::bad_alloc();
  if (words == 1) {
    if (!freeSingles.empty()) {
      uint32_t *block = freeSingles.back();
      freeSingles.pop_back();
      return block;
    }
  } else if (words < freeHeads.size() && freeHeads[words]) {
    return popFree(words);
  }
  // A block cut now may be given back later, when allocating is no longer
  // allowed: its room on the free lists is taken first.
  reserveFreeRoom(words);
  // When the block fits in the newest pool, it is cut at the cut point.
  if (words <= static_cast<uint32_t>(poolEnd - bump)) {
    uint32_t *block = bump;
    bump += words;
    return block;
  }
  // The new pool comes first: if it cannot be had, nothing has changed.
  Pool *pool = new Pool;
  pool->next = pools;
  // The unused tail of the old pool is kept as one free block of its own size. For example, with
  // 10 words left and a request for 20, a 10-word block joins list 10 and the new pool's first 20
  // words are returned. Every step that can throw comes before this point.
  uint32_t rest = static_cast<uint32_t>(poolEnd - bump);
  try {
    poolTable.reserve(poolTable.size() + 1);
    if (rest >= 1)
      reserveFreeRoom(rest);
  } catch (...) {
    delete pool;
    throw;
  }
  if (rest >= 1)
    pushFree(bump, rest);
  poolTable.push_back(pool); // capacity reserved above: cannot throw
  pools = pool;
  bump = pool->storage + words;
  poolEnd = pool->storage + POOL_WORDS;
  return pool->storage;
}

void DataAllocator::deallocate(uint32_t *block, uint32_t words) noexcept {
  if (words == 0)
    return;
  assert(block);
  // Only the most recent cut from the newest pool rolls back. A rolled-back 1-word block no longer
  // exists, so it leaves the singleBlocks count.
  if (block + words == bump) {
    bump = block;
    if (words == 1)
      --singleBlocks;
    return;
  }
  pushFree(block, words);
}

// The newest pool is kept and its cut point returns to the start; the free-list table keeps its
// size and capacity.
void DataAllocator::reset() {
  Pool *older = pools->next;
  pools->next = nullptr;
  while (older) {
    Pool *next = older->next;
    delete older;
    older = next;
  }
  bump = pools->storage;
  poolEnd = pools->storage + POOL_WORDS;
  std::fill(freeHeads.begin(), freeHeads.end(), nullptr);
  freeSingles.clear();
  singleBlocks = 0;
  poolTable.assign(1, pools); // shrinks: cannot throw
}

uint32_t DataAllocator::allocateIndex(uint32_t words) {
  uint32_t *block = allocate(words);
  if (!block)
    return 0;
  // If the block cannot be named by an index, it is given back before the exception propagates.
  try {
    return indexOf(block);
  } catch (...) {
    deallocate(block, words);
    throw;
  }
}

uint32_t DataAllocator::indexOf(const uint32_t *word) const {
  std::less_equal<const uint32_t *> le;
  std::less<const uint32_t *> lt;
  // std::less gives a total order even for pointers into different pools. As a worked case, offset
  // 5 in pool 0 yields (1 << 22) | 5 = 4194309.
  for (size_t n = poolTable.size(); n-- > 0;) {
    const uint32_t *start = poolTable[n]->storage;
    if (le(start, word) && lt(word, start + POOL_WORDS)) {
      if (n >= MAX_INDEXED_POOLS)
        throw std::bad_alloc();
      return static_cast<uint32_t>(((n + 1) << INDEX_OFFSET_BITS) | size_t(word - start));
    }
  }
  assert(false && "word outside every pool");
  throw std::bad_alloc();
}

bool DataAllocator::check(const uint32_t *block, uint32_t words) const {
  std::less_equal<const uint32_t *> le;
  bool inside = false;
  for (const Pool *p = pools; p && !inside; p = p->next) {
    // In the newest pool only the part below the cut point is handed out, so bump bounds the range
    // there.
    const uint32_t *end = p == pools ? bump : p->storage + POOL_WORDS;
    inside = le(p->storage, block) && le(block + words, end);
  }
  if (!inside)
    return false;
  if (words == 1)
    return std::find(freeSingles.begin(), freeSingles.end(), block) == freeSingles.end();
  // A block only shows up as free when it starts exactly at a listed free block of the same size.
  if (words < freeHeads.size()) {
    for (const uint32_t *free = freeHeads[words]; free; free = nextFree(free))
      if (free == block)
        return false;
  }
  return true;
}

namespace {
void valueLine(std::ostream &out, const char *label, uint64_t bytes) {
  out << label << ": " << bytes << "B";
  if (bytes > 1024) {
    out << "\t= ";
    printSize(out, bytes);
  }
  out << "\n";
}
} // namespace

uint64_t DataAllocator::freeCount(uint32_t words) const {
  if (words == 1)
    return freeSingles.size();
  uint64_t n = 0;
  if (words < freeHeads.size())
    for (const uint32_t *free = freeHeads[words]; free; free = nextFree(free))
      ++n;
  return n;
}

void DataAllocator::printStats(std::ostream &out) const {
  uint64_t poolCount = getPoolCount();
  uint64_t freeWords = freeSingles.size();
  for (uint32_t w = 2; w < freeHeads.size(); ++w)
    freeWords += uint64_t(w) * freeCount(w);
  // Freed words and the rest of the current pool count as unallocated; 4 bytes per word.
  uint64_t total = poolCount * POOL_BYTES;
  uint64_t left = 4ull * static_cast<uint64_t>(poolEnd - bump);

  out << "DataAllocator stats: " << poolCount << " pools allocated\n";
  valueLine(out, "Total memory             ", total);
  valueLine(out, "Memory allocated         ", total - left - 4 * freeWords);
  valueLine(out, "Available in current pool", left);
  valueLine(out, "Deallocated available    ", 4 * freeWords);
  out << "Details of deallocated memory:";
  for (uint32_t w = 1; w < std::max<size_t>(freeHeads.size(), 2); ++w) {
    const uint64_t n = freeCount(w);
    if (n == 0)
      continue;
    out << " [" << w << "]=";
    printSize(out, 4ull * w * n);
  }
  out << "\n";
}

// Plain new[] and delete[] ignore the context and the size.
uint32_t *defaultAllocate(uint32_t words, void *) { return new uint32_t[words]; }

void defaultFree(uint32_t *block, uint32_t, void *) { delete[] block; }

uint32_t *dataAllocatorAllocate(uint32_t words, void *allocator) {
  assert(allocator);
  return static_cast<DataAllocator *>(allocator)->allocate(words);
}

void dataAllocatorFree(uint32_t *block, uint32_t words, void *allocator) noexcept {
  assert(allocator);
  static_cast<DataAllocator *>(allocator)->deallocate(block, words);
}

// Null context, since the general allocator needs none.
const AllocatorRecord defaultAllocatorRecord = {nullptr, defaultAllocate, defaultFree};

} // namespace base

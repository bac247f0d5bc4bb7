#include "base/data_allocator.h"

#include "base/debug_output.h"

#include <algorithm>
#include <cassert>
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
  try {
    poolTable.push_back(pools);
  } catch (...) {
    delete pools;
    throw;
  }
}

DataAllocator::~DataAllocator() {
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

void DataAllocator::pushFree(uint32_t *block, uint32_t words) {
  if (words >= freeHeads.size())
    freeHeads.resize(size_t(words) + 8);
  freeHeads[words].push_back(block);
}

uint32_t *DataAllocator::allocate(uint32_t words) {
  if (words == 0)
    return nullptr;
  // Block sizes follow from the model (state vector, zone dimension), so the
  // limit is checked in every build, not only by an assert.
  if (words > POOL_WORDS)
    throw std::bad_alloc();
  if (words < freeHeads.size() && !freeHeads[words].empty()) {
    uint32_t *block = freeHeads[words].back();
    freeHeads[words].pop_back();
    return block;
  }
  if (words <= static_cast<uint32_t>(poolEnd - bump)) {
    uint32_t *block = bump;
    bump += words;
    return block;
  }
  // The new pool comes first: if it cannot be had, nothing has changed.
  Pool *pool = new Pool;
  pool->next = pools;
  uint32_t rest = static_cast<uint32_t>(poolEnd - bump);
  try {
    poolTable.reserve(poolTable.size() + 1);
    if (rest >= 1)
      pushFree(bump, rest);
  } catch (...) {
    delete pool;
    throw;
  }
  poolTable.push_back(pool); // capacity reserved above: cannot throw
  pools = pool;
  bump = pool->storage + words;
  poolEnd = pool->storage + POOL_WORDS;
  return pool->storage;
}

void DataAllocator::deallocate(uint32_t *block, uint32_t words) {
  if (words == 0)
    return;
  assert(block);
  if (block + words == bump) {
    bump = block;
    return;
  }
  pushFree(block, words);
}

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
  for (auto &list : freeHeads)
    list.clear();
  poolTable.assign(1, pools); // shrinks: cannot throw
}

uint32_t DataAllocator::allocateIndex(uint32_t words) {
  uint32_t *block = allocate(words);
  if (!block)
    return 0;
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
    const uint32_t *end = p == pools ? bump : p->storage + POOL_WORDS;
    inside = le(p->storage, block) && le(block + words, end);
  }
  if (!inside)
    return false;
  if (words < freeHeads.size()) {
    const auto &list = freeHeads[words];
    if (std::find(list.begin(), list.end(), block) != list.end())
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

void DataAllocator::printStats(std::ostream &out) const {
  uint64_t poolCount = getPoolCount();
  uint64_t freeWords = 0;
  for (uint32_t w = 0; w < freeHeads.size(); ++w)
    freeWords += uint64_t(w) * freeHeads[w].size();
  uint64_t total = poolCount * POOL_BYTES;
  uint64_t left = 4ull * static_cast<uint64_t>(poolEnd - bump);

  out << "DataAllocator stats: " << poolCount << " pools allocated\n";
  valueLine(out, "Total memory             ", total);
  valueLine(out, "Memory allocated         ", total - left - 4 * freeWords);
  valueLine(out, "Available in current pool", left);
  valueLine(out, "Deallocated available    ", 4 * freeWords);
  out << "Details of deallocated memory:";
  for (uint32_t w = 0; w < freeHeads.size(); ++w) {
    if (freeHeads[w].empty())
      continue;
    out << " [" << w << "]=";
    printSize(out, 4ull * w * freeHeads[w].size());
  }
  out << "\n";
}

uint32_t *defaultAllocate(uint32_t words, void *) { return new uint32_t[words]; }

void defaultFree(uint32_t *block, uint32_t, void *) { delete[] block; }

uint32_t *dataAllocatorAllocate(uint32_t words, void *allocator) {
  assert(allocator);
  return static_cast<DataAllocator *>(allocator)->allocate(words);
}

void dataAllocatorFree(uint32_t *block, uint32_t words, void *allocator) {
  assert(allocator);
  static_cast<DataAllocator *>(allocator)->deallocate(block, words);
}

const AllocatorRecord defaultAllocatorRecord = {nullptr, defaultAllocate, defaultFree};

} // namespace base

/*
 * Implements two hash-consing stores of int32 vectors over one chained IndexTable, with entries
 * kept in a DataAllocator. The copy store keeps each vector word for word behind a count header.
 * The compressed store first tries to encode the vector inside the handle word, and otherwise
 * packs it into the narrowest field width that fits. store and lookup share the chain search in
 * find, read and equals decode a handle, and grow doubles the table, recomputing hashes from
 * stored content while the table is small.
 */
#include "storage/discrete_storage.h"

#include "base/hash.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <vector>

namespace storage {

namespace keys {
const char SIZE[] = "base:SIZE";
const char FLAG[] = "base:FLAG";
const char EXACT_RELATION[] = "base:EXACT_RELATION";
} // namespace keys

namespace {

// Headers keep only these 16 hash bits, so comparing whole header words rejects most unequal
// vectors before their values are compared.
constexpr uint32_t kHashHigh = 0xffff0000u;
// Word 0 of an entry is the chain link, so the header is at index 1 and a handle (entry index + 1)
// points straight at it.
constexpr uint32_t kHeaderWord = 1; // of an entry {next, header, ...}

inline uint32_t hashOf(const int32_t *values, uint32_t n) {
  return base::hashWords(reinterpret_cast<const uint32_t *>(values), n, 0);
}

// ---- copy store -------------------------------------------------------------

constexpr uint32_t kCopyMaxShortCount = 0x7fff;
constexpr uint32_t kCopyLongCount = 0x8000;

inline uint32_t copyHeader(uint32_t n, uint32_t hash) {
  return (hash & kHashHigh) | (n <= kCopyMaxShortCount ? n : kCopyLongCount);
}

// Count and first value of an entry whose header word is `h`.
inline uint32_t copyCount(const uint32_t *h) {
  return (h[0] & kCopyLongCount) ? h[1] : (h[0] & kCopyMaxShortCount);
}
inline const uint32_t *copyValues(const uint32_t *h) {
  return h + ((h[0] & kCopyLongCount) ? 2 : 1);
}

// ---- compressed store -------------------------------------------------------

constexpr uint32_t kTagMask = 3;
constexpr uint32_t kTagConstant = 1;
constexpr uint32_t kTagInline = 2;
constexpr uint32_t kSingleForm = 14; // tag 2, code 3, count field 0
constexpr uint32_t kConstantMaxCount = 0x1fffffff;
constexpr uint32_t kSingleMaxMagnitude = 0x1ffffff;
constexpr uint32_t kBlockMaxShortCount = 2047;
constexpr uint32_t kBlockLongCount = 8;
constexpr uint32_t kMaxBlockIndex = (1u << 30) - 1;

// Magnitude bits of v: v for v >= 0, -v - 1 for v < 0.
inline uint32_t magnitude(int32_t v) {
  // For v = -3 the arithmetic shift gives all ones, and 0xfffffffd ^ 0xffffffff = 2. ORing these
  // over a vector gives a bound m whose bit length plus one sign bit is the field width needed.
  return static_cast<uint32_t>(v) ^ static_cast<uint32_t>(v >> 31);
}

inline uint32_t blockCode(uint32_t m) {
  // m = 5 gives 2, that is 4-bit fields holding -8..7. The result is never 0, so stored blocks use
  // fields of at least 2 bits.
  return m <= 1 ? 1 : m <= 7 ? 2 : m <= 0x7f ? 3 : m < 0x8000 ? 4 : 5;
}

inline uint32_t blockHeader(uint32_t n, uint32_t hash, uint32_t c) {
  return (hash & kHashHigh) | (n <= kBlockMaxShortCount ? n << 5 : kBlockLongCount) | c;
}

inline uint32_t blockCount(const uint32_t *h) {
  return (h[0] & kBlockLongCount) ? h[1] : (h[0] >> 5) & 0x7ff;
}
inline const uint32_t *blockFields(const uint32_t *h) {
  return h + ((h[0] & kBlockLongCount) ? 2 : 1);
}
inline uint32_t fieldWords(uint32_t n, uint32_t c) {
  // Rounds the packed bits up to whole words, in 64 bits so a large count cannot overflow: 5
  // fields of 4 bits (c = 2) make 20 bits, which is one word.
  return static_cast<uint32_t>((uint64_t(n) << c) + 31) >> 5;
}

// Field i of a run of packed fields of 2^c bits.
inline int32_t fieldAt(const uint32_t *fields, uint32_t i, uint32_t c) {
  const uint32_t width = 1u << c;
  if (width == 32)
    return static_cast<int32_t>(fields[i]);
  const uint32_t perWord = 32 >> c;
  // Fields are packed from the low bits of each word upward, 32 >> c to a word, as store writes
  // them.
  uint32_t word = fields[i / perWord] >> ((i % perWord) * width);
  return signExtend(word & ((1u << width) - 1), width);
}

} // namespace

// ============================================================================
// CopyIntStorage

uint32_t CopyIntStorage::find(const int32_t *values, uint32_t n, uint32_t hash) const {
  const uint32_t header = copyHeader(n, hash);
  for (uint32_t idx = table.buckets[hash & table.mask]; idx;) {
    const uint32_t *w = allocator->address(idx);
    // Equal headers mean equal hash high halves and, for short vectors, equal counts. A long
    // vector's header holds only the flag, so the count is compared separately.
    if (w[1] == header && copyCount(w + 1) == n &&
        std::memcmp(copyValues(w + 1), values, size_t(n) * sizeof(int32_t)) == 0) {
      return idx + 1;
    }
    idx = w[0];
  }
  return 0;
}

uint32_t CopyIntStorage::lookup(const int32_t *values, uint32_t n, uint32_t hash) const {
  if (n == 0)
    return 0;
  uint32_t h = find(values, n, hash);
  return h ? h : kNoHandle;
}

uint32_t CopyIntStorage::store(const int32_t *values, uint32_t n, uint32_t hash) {
  if (n == 0)
    return 0;
  assert(hash == hashOf(values, n));
  if (uint32_t h = find(values, n, hash))
    return h;
  if (table.wantsGrowthForOneMore())
    grow();
  ++table.count;
  const bool longCount = n > kCopyMaxShortCount;
  // The words are the link, the header, the optional long count and the values: 3 values take 5
  // words.
  const uint32_t words = 2 + (longCount ? 1 : 0) + n;
  uint32_t idx;
  try {
    idx = allocator->allocateIndex(words);
  } catch (...) {
    // The count was raised before the allocation; undoing it keeps count equal to the chained
    // entries when the allocator throws.
    --table.count;
    throw;
  }
  uint32_t *w = allocator->address(idx);
  w[1] = copyHeader(n, hash);
  if (longCount)
    w[2] = n;
  std::memcpy(w + (longCount ? 3 : 2), values, size_t(n) * sizeof(int32_t));
  uint32_t &head = table.head(hash);
  w[0] = head;
  head = idx;
  return idx + 1;
}

void CopyIntStorage::grow() {
  table.grow(*allocator, kHeaderWord, [](const uint32_t *w) {
    // Small tables split chains by hash bits the entries do not keep, so the full hash is
    // recomputed from the stored values, read in place without scratch memory.
    return base::hashWords(copyValues(w + 1), copyCount(w + 1), 0);
  });
}

uint32_t CopyIntStorage::read(int32_t *target, uint32_t handle) const {
  if (handle == 0)
    return 0;
  const uint32_t *h = allocator->address(handle);
  uint32_t n = copyCount(h);
  std::memcpy(target, copyValues(h), size_t(n) * sizeof(int32_t));
  return n;
}

bool CopyIntStorage::equals(const int32_t *values, uint32_t n, uint32_t handle) const {
  if (handle == 0)
    return n == 0;
  const uint32_t *h = allocator->address(handle);
  return copyCount(h) == n && std::memcmp(copyValues(h), values, size_t(n) * sizeof(int32_t)) == 0;
}

// ============================================================================
// CompressIntStorage

uint32_t CompressIntStorage::inlineHandle(const int32_t *values, uint32_t n, uint32_t *code) {
  *code = 0;
  if (n == 0)
    return 0;
  // m bounds the magnitudes. any and all detect a vector of only zeros (any == 0) or only -1 (all
  // == ~0).
  uint32_t m = 0, any = 0, all = ~0u;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t u = static_cast<uint32_t>(values[i]);
    m |= magnitude(values[i]);
    any |= u;
    all &= u;
  }
  if (m == 0 && (any == 0 || all == ~0u) && n <= kConstantMaxCount)
    return (n << 2) | kTagConstant | (any != 0 ? 0x80000000u : 0);
  if (n == 1 && m <= kSingleMaxMagnitude)
    return (static_cast<uint32_t>(values[0]) << 6) | kSingleForm;
  uint32_t c;
  // Each code is taken only while its fields fit: starting at bit 9 - c, up to 23 one-bit, 12
  // two-bit, 6 four-bit or 3 eight-bit fields end at or below bit 32.
  if (n <= 23 && m == 0)
    c = 0;
  else if (n <= 12 && m <= 1)
    c = 1;
  else if (n <= 6 && m <= 7)
    c = 2;
  else if (n <= 3 && m <= 0x7f)
    c = 3;
  else {
    *code = blockCode(m);
    return 0;
  }
  const uint32_t width = 1u << c;
  const uint32_t fieldMask = (1u << width) - 1;
  uint32_t h = kTagInline | (c << 2) | (n << 4);
  for (uint32_t i = 0; i < n; ++i)
    h |= (static_cast<uint32_t>(values[i]) & fieldMask) << (9 - c + width * i);
  return h;
}

bool CompressIntStorage::blockEquals(const uint32_t *h, const int32_t *values, uint32_t n,
                                     uint32_t c) const {
  // The width code is checked here because equals calls this without the header match that find
  // does first.
  if (blockCount(h) != n || (h[0] & 7) != c)
    return false;
  const uint32_t *fields = blockFields(h);
  if (c == 5)
    return std::memcmp(fields, values, size_t(n) * sizeof(int32_t)) == 0;
  for (uint32_t i = 0; i < n; ++i)
    if (fieldAt(fields, i, c) != values[i])
      return false;
  return true;
}

uint32_t CompressIntStorage::find(const int32_t *values, uint32_t n, uint32_t hash) const {
  uint32_t code;
  // Only the width code is wanted; the header built from it must match a stored block's header
  // exactly.
  inlineHandle(values, n, &code);
  const uint32_t header = blockHeader(n, hash, code);
  for (uint32_t idx = table.buckets[hash & table.mask]; idx;) {
    const uint32_t *w = allocator->address(idx);
    if (w[1] == header && blockEquals(w + 1, values, n, code))
      return (idx + 1) << 2;
    idx = w[0];
  }
  return 0;
}

uint32_t CompressIntStorage::lookup(const int32_t *values, uint32_t n, uint32_t hash) const {
  uint32_t code;
  uint32_t h = inlineHandle(values, n, &code);
  // Inline forms and the empty vector need no table, so they are answered without a search and
  // never as kNoHandle.
  if (h != 0 || n == 0)
    return h;
  h = find(values, n, hash);
  return h ? h : kNoHandle;
}

uint32_t CompressIntStorage::store(const int32_t *values, uint32_t n, uint32_t hash) {
  uint32_t c;
  uint32_t h = inlineHandle(values, n, &c);
  if (h != 0 || n == 0)
    return h;
  assert(hash == hashOf(values, n));
  if ((h = find(values, n, hash)) != 0)
    return h;
  // grow sizes its rehash scratch from this maximum, so it is raised before any block of this size
  // can enter the table.
  largestCount = std::max(largestCount, n);
  if (table.wantsGrowthForOneMore())
    grow();
  ++table.count;
  const bool longCount = n > kBlockMaxShortCount;
  const uint32_t words = 2 + (longCount ? 1 : 0) + fieldWords(n, c);
  uint32_t idx;
  try {
    idx = allocator->allocateIndex(words);
    if (idx + 1 > kMaxBlockIndex) { // the handle keeps two tag bits
      allocator->deallocateIndex(idx, words);
      throw std::bad_alloc();
    }
  } catch (...) {
    --table.count;
    throw;
  }
  uint32_t *w = allocator->address(idx);
  w[1] = blockHeader(n, hash, c);
  uint32_t *fields = w + 2;
  if (longCount)
    *fields++ = n;
  if (c == 5) {
    std::memcpy(fields, values, size_t(n) * sizeof(int32_t));
  } else {
    const uint32_t width = 1u << c;
    const uint32_t perWord = 32 >> c;
    const uint32_t fieldMask = (1u << width) - 1;
    // Fields are ORed in, so the block words are zeroed first.
    std::memset(fields, 0, size_t(fieldWords(n, c)) * sizeof(uint32_t));
    for (uint32_t i = 0; i < n; ++i)
      fields[i / perWord] |= (static_cast<uint32_t>(values[i]) & fieldMask)
                             << ((i % perWord) * width);
  }
  uint32_t &head = table.head(hash);
  w[0] = head;
  head = idx;
  // The shift clears the two tag bits; the check above keeps idx + 1 within 30 bits, so no index
  // bit is lost.
  return (idx + 1) << 2;
}

uint32_t CompressIntStorage::readBlock(int32_t *target, const uint32_t *h) const {
  const uint32_t n = blockCount(h);
  const uint32_t c = h[0] & 7;
  const uint32_t *fields = blockFields(h);
  for (uint32_t i = 0; i < n; ++i)
    target[i] = fieldAt(fields, i, c);
  return n;
}

void CompressIntStorage::grow() {
  // Every block was stored with at most largestCount values: the scratch
  // for them is had before any entry moves.
  if (table.doublingRehashes() && rehashScratch.size() < largestCount)
    rehashScratch.resize(largestCount);
  // The decoded values hash exactly as the vector did when stored, since its hash argument had to
  // be hashOf of those values.
  table.grow(*allocator, kHeaderWord, [&](const uint32_t *w) {
    assert(blockCount(w + 1) <= rehashScratch.size());
    uint32_t n = readBlock(rehashScratch.data(), w + 1);
    return hashOf(rehashScratch.data(), n);
  });
}

uint32_t CompressIntStorage::read(int32_t *target, uint32_t handle) const {
  switch (handle & kTagMask) {
  case 0:
    return handle == 0 ? 0 : readBlock(target, allocator->address(handle >> 2));
  case kTagConstant: {
    const uint32_t n = (handle >> 2) & kConstantMaxCount;
    const int32_t v = (handle & 0x80000000u) ? -1 : 0;
    for (uint32_t i = 0; i < n; ++i)
      target[i] = v;
    return n;
  }
  default: {
    assert((handle & kTagMask) == kTagInline);
    const uint32_t c = (handle >> 2) & 3;
    // The count field is 5 - c bits wide: 5 bits for c = 0 down to 2 bits for c = 3.
    const uint32_t n = (handle >> 4) & ((1u << (5 - c)) - 1);
    if (c == 3 && n == 0) {
      target[0] = static_cast<int32_t>(handle) >> 6;
      return 1;
    }
    const uint32_t width = 1u << c;
    for (uint32_t i = 0; i < n; ++i)
      target[i] = signExtend(handle >> (9 - c + width * i), width);
    return n;
  }
  }
}

bool CompressIntStorage::equals(const int32_t *values, uint32_t n, uint32_t handle) const {
  // Every vector has exactly one form, so an inline handle is equal exactly
  // when the vector's own form is that handle.
  uint32_t c;
  const uint32_t own = inlineHandle(values, n, &c);
  if (handle == 0 || (handle & kTagMask) != 0)
    return own == handle && (handle != 0 || n == 0);
  if (own != 0 || n == 0)
    return false;
  return blockEquals(allocator->address(handle >> 2), values, n, c);
}

DiscreteStorage *newDiscreteStorage(base::DataAllocator *allocator, TableLoad load, int kind) {
  if (kind == 1)
    return new CompressIntStorage(allocator, load);
  return new CopyIntStorage(allocator, load);
}

} // namespace storage

// Hash-consing stores of integer vectors: every distinct vector is kept once
// and named by a one-word handle, so that stored states with equal
// locations, variables or meta variables share one copy.
#ifndef ZARVIK_STORAGE_DISCRETE_STORAGE_H
#define ZARVIK_STORAGE_DISCRETE_STORAGE_H

#include "base/data_allocator.h"
#include "storage/index_table.h"

#include <cstdint>
#include <vector>

namespace storage {

/// The keys that the stores know. Only EXACT_RELATION is read (by the zone
/// stores); nothing in this system sends any of them.
namespace keys {
extern const char SIZE[];           // "base:SIZE"
extern const char FLAG[];           // "base:FLAG"
extern const char EXACT_RELATION[]; // "base:EXACT_RELATION": bool*
} // namespace keys

/// A handle that no store hands out: what `lookup` answers for a vector that
/// was never stored.
constexpr uint32_t kNoHandle = 0xffffffffu;

/// A store of int32 vectors.
///
/// Blocks come from a DataAllocator that the owner supplies and that outlives
/// the store; deleting the store frees only its bucket array, the blocks go
/// with the allocator. Stored vectors are never given back (release does
/// nothing), which makes releasing free.
///
/// Every `hash` argument must be base::hashWords(values, n, 0): while the
/// table is small it doubles by hash bits that entries do not keep, and
/// those are recomputed from the stored values.
class DiscreteStorage {
public:
  explicit DiscreteStorage(base::DataAllocator *allocator, TableLoad load)
      : allocator(allocator), table(load) {}
  virtual ~DiscreteStorage() = default;
  DiscreteStorage(const DiscreteStorage &) = delete;
  DiscreteStorage &operator=(const DiscreteStorage &) = delete;

  /// The handle of the one stored copy of values[0..n); an equal vector
  /// stored earlier gives the same handle. The empty vector is 0.
  /// Throws std::bad_alloc when no block can be had.
  virtual uint32_t store(const int32_t *values, uint32_t n, uint32_t hash) = 0;
  /// The handle `store` would give, without storing: kNoHandle when the
  /// vector needs a block and none holds it yet.
  virtual uint32_t lookup(const int32_t *values, uint32_t n, uint32_t hash) const = 0;
  /// Writes the vector into `target` and returns its count (0 for handle 0).
  virtual uint32_t read(int32_t *target, uint32_t handle) const = 0;
  /// Whether the stored vector has count n and these values.
  virtual bool equals(const int32_t *values, uint32_t n, uint32_t handle) const = 0;
  /// Nothing: vectors live as long as the store.
  void release(uint32_t handle) { (void)handle; }
  /// Empties the table (count 0); blocks are not returned.
  void clearTable() { table.clear(); }
  /// The kind's name, as the factory table gives it.
  virtual const char *getName() const = 0;

  /// Number of stored blocks and buckets.
  uint32_t getCount() const { return table.count; }
  uint32_t getBucketCount() const { return table.mask + 1; }

protected:
  base::DataAllocator *allocator; // not owned
  IndexTable table;
};

/// Vectors copied word for word. Entry: {next, header, [count], values},
/// header = bits 0-14 the count when at most 0x7fff (else bit 15 and the
/// count in the next word), bits 16-31 the hash's high half. The handle is
/// the index of the header word.
class CopyIntStorage : public DiscreteStorage {
public:
  CopyIntStorage(base::DataAllocator *allocator, TableLoad load)
      : DiscreteStorage(allocator, load) {}
  uint32_t store(const int32_t *values, uint32_t n, uint32_t hash) override;
  uint32_t lookup(const int32_t *values, uint32_t n, uint32_t hash) const override;
  uint32_t read(int32_t *target, uint32_t handle) const override;
  bool equals(const int32_t *values, uint32_t n, uint32_t handle) const override;
  const char *getName() const override { return "Copy integers"; }

private:
  uint32_t find(const int32_t *values, uint32_t n, uint32_t hash) const;
  void grow();
};

/// Vectors in the smallest form: short vectors of small values inside the
/// handle word, others in blocks of 2, 4, 8, 16 or 32-bit fields.
///
/// Handle forms (bits 0-1 the tag):
///   0                      the empty vector
///   tag 1                  n copies of 0 or -1: bits 2-30 n, bit 31 set for -1
///   tag 2, bits 0-5 = 14   one value in bits 6-31 (26-bit two's complement)
///   tag 2, code in 2-3     inline fields of 2^code bits at bit 9 - code, the
///                          count (5 - code bits) at bit 4
///   tag 0, not 0           a stored block: the index of its header word << 2
/// A stored block is {next, header, [count], fields}: header bits 0-2 the
/// width code c (fields of 2^c bits, c >= 1), bit 3 set when the count is in
/// the next word, bits 5-15 the count when at most 2047, bits 16-31 the
/// hash's high half.
class CompressIntStorage : public CopyIntStorage {
public:
  CompressIntStorage(base::DataAllocator *allocator, TableLoad load)
      : CopyIntStorage(allocator, load) {}
  /// Throws std::bad_alloc also when a block index does not fit in 30 bits.
  uint32_t store(const int32_t *values, uint32_t n, uint32_t hash) override;
  uint32_t lookup(const int32_t *values, uint32_t n, uint32_t hash) const override;
  uint32_t read(int32_t *target, uint32_t handle) const override;
  bool equals(const int32_t *values, uint32_t n, uint32_t handle) const override;
  const char *getName() const override { return "Compress integers"; }

  /// The handle of an inline form, or 0 with *code set to the width code of
  /// a stored block. For n = 0 the result is 0 and *code is 0.
  static uint32_t inlineHandle(const int32_t *values, uint32_t n, uint32_t *code);

private:
  uint32_t find(const int32_t *values, uint32_t n, uint32_t header) const;
  bool blockEquals(const uint32_t *block, const int32_t *values, uint32_t n, uint32_t c) const;
  uint32_t readBlock(int32_t *target, const uint32_t *headerWord) const;
  /// Doubles the table. Throws std::bad_alloc, leaving the table as it was.
  void grow();

  uint32_t largestCount = 0;          // values in the largest block stored
  std::vector<int32_t> rehashScratch; // a block's values while the table doubles
};

/// Kind 1: CompressIntStorage ("Compress integers"); every other kind:
/// CopyIntStorage ("Copy integers").
DiscreteStorage *newDiscreteStorage(base::DataAllocator *allocator, TableLoad load, int kind);

} // namespace storage

#endif

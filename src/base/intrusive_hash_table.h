#ifndef ZARVIK_BASE_INTRUSIVE_HASH_TABLE_H
#define ZARVIK_BASE_INTRUSIVE_HASH_TABLE_H

#include <cstddef>
#include <cstdint>

namespace base {

/// The links at the start of a record kept in a singly linked chain table.
/// Callers derive their records from it (or place it first) and own them.
/// Size records with sizeof: on a 64-bit host this header alone is 16 bytes.
struct HashNode {
  HashNode *next;
  uint32_t hash;
};

/// The links at the start of a record kept in a doubly linked chain table.
/// `back` points at whatever points at the node: the bucket slot, or the
/// `next` field of the previous node.
struct DoublyLinkedHashNode {
  DoublyLinkedHashNode *next;
  DoublyLinkedHashNode **back;
  uint32_t hash;
};

/// A chained hash table of caller-owned nodes.
///
/// It has 2^k buckets; a node lives in bucket `hash >> shift`, the top k bits
/// of its hash. When an insertion makes the count exceed twice the number of
/// buckets, the table doubles. The table owns only its bucket array: it never
/// allocates, frees or copies a node.
class IntrusiveHashTable {
public:
  /// An empty table of 2^k buckets.
  /// Expects: 1 <= k <= 31.
  explicit IntrusiveHashTable(unsigned k = 12);
  ~IntrusiveHashTable();
  IntrusiveHashTable(const IntrusiveHashTable &) = delete;
  IntrusiveHashTable &operator=(const IntrusiveHashTable &) = delete;

  /// Pushes `node` at the front of its bucket's chain, then doubles the table
  /// when the count exceeds `getLimit()`.
  /// Expects: `node` not null, not in a table; its `hash` set.
  void insert(HashNode *node);

  /// Unlinks `node`, decreases the count and clears `node->next`.
  /// Expects: `node` is in this table.
  void remove(HashNode *node);

  /// The first node from `start` on along its chain whose hash equals `hash`,
  /// or null. Begin with `head(hash)`; go on with the result's `next`.
  HashNode *findHash(uint32_t hash, HashNode *start);
  const HashNode *findHash(uint32_t hash, const HashNode *start) const;

  /// Detaches and returns the whole chain of bucket `index` (null when it is
  /// empty); the count drops by the chain's length. The chain keeps its links.
  /// Expects: index < getBucketCount().
  HashNode *takeBucket(uint32_t index);

  /// Empties every bucket and sets the count to 0. Nodes are not touched.
  void clear();

  /// The bucket of a hash: its top k bits.
  uint32_t bucketIndex(uint32_t hash) const { return hash >> shift; }
  /// The first node of the chain that holds `hash`'s bucket.
  HashNode *head(uint32_t hash) const { return buckets[bucketIndex(hash)]; }

  uint32_t getBucketCount() const { return bucketCount; }
  uint32_t getLimit() const { return limit; }
  uint32_t getShift() const { return shift; }
  uint32_t getCount() const { return count; }

private:
  void grow();

  HashNode **buckets;
  uint32_t bucketCount;
  uint32_t limit;
  uint32_t shift;
  uint32_t count;
};

/// Doubles a singly linked chain table whose nodes live in bucket
/// `hash & mask`. Each chain i moves node by node, in chain order, to the
/// front of bucket i or i + mask + 1, by hash bit (mask + 1); the new chains
/// are therefore reversed. The old array (from new[]) is deleted, `*buckets`
/// points at the new one and `*mask` becomes 2 * mask + 1.
/// Expects: mask + 1 is a power of two below 2^31.
void growBucketsSingly(HashNode ***buckets, uint32_t *mask);

/// The same for doubly linked chains; also sets the `back` link of every
/// moved node and of the node it displaced.
void growBucketsDoubly(DoublyLinkedHashNode ***buckets, uint32_t *mask);

} // namespace base

#endif

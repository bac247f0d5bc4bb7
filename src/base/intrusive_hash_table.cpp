#include "base/intrusive_hash_table.h"

#include <cassert>

namespace base {

IntrusiveHashTable::IntrusiveHashTable(unsigned k)
    : buckets(nullptr), bucketCount(uint32_t(1) << k), limit(uint32_t(2) << k), shift(32 - k),
      count(0) {
  assert(k >= 1 && k <= 31);
  buckets = new HashNode *[bucketCount];
  clear();
}

IntrusiveHashTable::~IntrusiveHashTable() { delete[] buckets; }

void IntrusiveHashTable::insert(HashNode *node) {
  assert(node);
  HashNode **slot = &buckets[bucketIndex(node->hash)];
  node->next = *slot;
  *slot = node;
  if (++count > limit)
    grow();
}

void IntrusiveHashTable::remove(HashNode *node) {
  assert(node);
  HashNode **link = &buckets[bucketIndex(node->hash)];
  while (*link != node) {
    assert(*link && "node is not in the table");
    link = &(*link)->next;
  }
  *link = node->next;
  node->next = nullptr;
  --count;
}

HashNode *IntrusiveHashTable::findHash(uint32_t hash, HashNode *start) {
  while (start && start->hash != hash)
    start = start->next;
  return start;
}

const HashNode *IntrusiveHashTable::findHash(uint32_t hash, const HashNode *start) const {
  while (start && start->hash != hash)
    start = start->next;
  return start;
}

HashNode *IntrusiveHashTable::takeBucket(uint32_t index) {
  assert(index < bucketCount);
  HashNode *chain = buckets[index];
  buckets[index] = nullptr;
  for (HashNode *n = chain; n; n = n->next)
    --count;
  return chain;
}

void IntrusiveHashTable::clear() {
  for (uint32_t i = 0; i < bucketCount; ++i)
    buckets[i] = nullptr;
  count = 0;
}

// Bucket i splits into 2i and 2i + 1 by the next hash bit below the old
// index. Nodes are pushed at the front, so each new chain is reversed.
void IntrusiveHashTable::grow() {
  assert(shift > 1);
  uint32_t oldCount = bucketCount;
  HashNode **old = buckets;
  HashNode **fresh = new HashNode *[2 * size_t(oldCount)];
  shift -= 1;
  limit *= 2;
  bucketCount *= 2;
  for (uint32_t i = 0; i < oldCount; ++i) {
    fresh[2 * i] = nullptr;
    fresh[2 * i + 1] = nullptr;
    for (HashNode *n = old[i]; n;) {
      HashNode *next = n->next;
      HashNode **slot = &fresh[2 * i + ((n->hash >> shift) & 1)];
      n->next = *slot;
      *slot = n;
      n = next;
    }
  }
  buckets = fresh;
  delete[] old;
}

namespace {

// Doubles a chain table whose nodes live in bucket `hash & mask`: walks each
// old chain in order and hands every node to `pushFront` with its new slot
// (bucket i or i + mask + 1, by hash bit mask + 1).
template <class Node, class PushFront>
void growBuckets(Node ***buckets, uint32_t *mask, PushFront pushFront) {
  assert(buckets && *buckets && mask);
  uint32_t m = *mask;
  uint32_t oldCount = m + 1;
  assert((oldCount & m) == 0 && oldCount < (uint32_t(1) << 31));
  Node **old = *buckets;
  Node **fresh = new Node *[2 * size_t(oldCount)]();
  for (uint32_t i = 0; i < oldCount; ++i) {
    for (Node *n = old[i]; n;) {
      Node *next = n->next;
      pushFront(n, &fresh[i + (oldCount & n->hash)]);
      n = next;
    }
  }
  delete[] old;
  *buckets = fresh;
  *mask = 2 * m + 1;
}

} // namespace

void growBucketsSingly(HashNode ***buckets, uint32_t *mask) {
  growBuckets(buckets, mask, [](HashNode *n, HashNode **slot) {
    n->next = *slot;
    *slot = n;
  });
}

void growBucketsDoubly(DoublyLinkedHashNode ***buckets, uint32_t *mask) {
  growBuckets(buckets, mask, [](DoublyLinkedHashNode *n, DoublyLinkedHashNode **slot) {
    n->next = *slot;
    n->back = slot;
    if (n->next)
      n->next->back = &n->next;
    *slot = n;
  });
}

} // namespace base

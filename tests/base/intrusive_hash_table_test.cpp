/*
 * Tests base::IntrusiveHashTable, whose nodes carry their own next link and hash, and which picks
 * a bucket from the top bits of the hash. It also tests the free helpers growBucketsSingly and
 * growBucketsDoubly, which double a bucket array indexed by hash & mask. The table links the
 * records of a vector in place, so the vector is never resized once its elements are inserted. The
 * tests cover the default shape, doubling once the count passes the limit, chain order after a
 * split, removal, walking equal hashes, taking a bucket and clearing.
 */
#include "base/intrusive_hash_table.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using base::DoublyLinkedHashNode;
using base::HashNode;
using base::IntrusiveHashTable;

struct Record : HashNode {
  int payload;
};

// Each record starts unlinked, with a hash chosen by hashOf and a payload equal to its index, so
// chains can be read back as index lists.
std::vector<Record> records(size_t n, uint32_t (*hashOf)(size_t)) {
  std::vector<Record> r(n);
  for (size_t i = 0; i < n; ++i) {
    r[i].next = nullptr;
    r[i].hash = hashOf(i);
    r[i].payload = static_cast<int>(i);
  }
  return r;
}

// Collects payloads from the given node along next, head first; a null start gives an empty list.
std::vector<int> chain(const HashNode *n) {
  std::vector<int> out;
  for (; n; n = n->next)
    out.push_back(static_cast<const Record *>(n)->payload);
  return out;
}

// findHash returns the first node with that hash from the given start on, or null. Restarting from
// n->next visits every match in the bucket.
bool findable(const IntrusiveHashTable &t, const Record &r) {
  for (const HashNode *n = t.findHash(r.hash, t.head(r.hash)); n; n = t.findHash(r.hash, n->next))
    if (n == &r)
      return true;
  return false;
}

TEST(IntrusiveHashTable, DefaultShape) {
  IntrusiveHashTable t;
  // The defaults are 2^12 buckets, a limit of twice the buckets, and a shift of 32 - 12 = 20.
  EXPECT_EQ(4096u, t.getBucketCount());
  EXPECT_EQ(8192u, t.getLimit());
  EXPECT_EQ(20u, t.getShift());
  EXPECT_EQ(0u, t.getCount());
  EXPECT_EQ(4095u, t.bucketIndex(0xffffffffu)); // the top 12 bits
  // bucketIndex is hash >> shift: 0x12345678 >> 20 = 0x123.
  EXPECT_EQ(0x123u, t.bucketIndex(0x12345678u));
}

TEST(IntrusiveHashTable, DoublesWhenCountExceedsTwiceTheBuckets) {
  // Spread hashes over the whole 32-bit range so that the top bits matter.
  std::vector<Record> r = records(8193, [](size_t i) { return uint32_t(i * 2654435761u); });
  IntrusiveHashTable t;
  // 8192 insertions equal the limit, which does not yet double the table; the 8193rd passes it.
  for (size_t i = 0; i < 8192; ++i)
    t.insert(&r[i]);
  EXPECT_EQ(4096u, t.getBucketCount());
  t.insert(&r[8192]);
  EXPECT_EQ(8192u, t.getBucketCount());
  // 8192 = 2^13 buckets, so the shift is 32 - 13 = 19 and the new limit is 2 * 8192.
  EXPECT_EQ(19u, t.getShift());
  EXPECT_EQ(16384u, t.getLimit());
  EXPECT_EQ(8193u, t.getCount());
  for (const Record &rec : r) {
    ASSERT_TRUE(findable(t, rec)) << rec.payload;
    // and in the bucket of its top 13 bits
    uint32_t index = rec.hash >> 19;
    bool inBucket = false;
    for (const HashNode *n = t.head(rec.hash); n; n = n->next)
      inBucket |= n == &rec;
    EXPECT_TRUE(inBucket && t.bucketIndex(rec.hash) == index);
  }
}

TEST(IntrusiveHashTable, DoublingSplitsByTheNextBitAndReversesChains) {
  // Two buckets (k = 1), limit 4: the fifth insertion doubles.
  std::vector<Record> r = records(5, [](size_t i) {
    // With two buckets (shift 31) both hashes have a zero top bit. With four buckets (shift 30),
    // 0x40000000 >> 30 = 1 and 1 >> 30 = 0, so they separate.
    return i % 2 ? 0x40000000u : 0x00000001u; // both in old bucket 0
  });
  // The argument 1 gives 2^1 buckets.
  IntrusiveHashTable t(1);
  for (Record &rec : r)
    t.insert(&rec);
  EXPECT_EQ(4u, t.getBucketCount());
  EXPECT_EQ(30u, t.getShift());
  // Before doubling the chain was 4,3,2,1,0; the split walks it in order and
  // pushes at the front.
  EXPECT_EQ((std::vector<int>{0, 2, 4}), chain(t.head(0x00000001u)));
  EXPECT_EQ((std::vector<int>{1, 3}), chain(t.head(0x40000000u)));
  // 0x80000000 >> 30 = 2, and nothing hashed there.
  EXPECT_EQ(nullptr, t.head(0x80000000u));
}

TEST(IntrusiveHashTable, RemoveUnlinksAndClearsTheLink) {
  // Equal hashes share one chain, and insertion at the front gives 2,1,0.
  std::vector<Record> r = records(3, [](size_t) { return 0xabcdef01u; });
  IntrusiveHashTable t;
  for (Record &rec : r)
    t.insert(&rec);
  EXPECT_EQ((std::vector<int>{2, 1, 0}), chain(t.head(0xabcdef01u)));
  t.remove(&r[1]); // middle
  // A removed node's link is reset to null.
  EXPECT_EQ(nullptr, r[1].next);
  EXPECT_EQ((std::vector<int>{2, 0}), chain(t.head(0xabcdef01u)));
  t.remove(&r[2]); // head
  EXPECT_EQ((std::vector<int>{0}), chain(t.head(0xabcdef01u)));
  EXPECT_EQ(1u, t.getCount());
}

TEST(IntrusiveHashTable, FindHashWalksEqualHashesAndMissesOthers) {
  // Same bucket (same top 12 bits), different hashes.
  std::vector<Record> r = records(4, [](size_t i) { return i == 2 ? 0x12300002u : 0x12300001u; });
  IntrusiveHashTable t;
  for (Record &rec : r)
    t.insert(&rec);
  std::vector<int> found;
  for (HashNode *n = t.findHash(0x12300001u, t.head(0x12300001u)); n;
       n = t.findHash(0x12300001u, n->next))
    found.push_back(static_cast<Record *>(n)->payload);
  EXPECT_EQ((std::vector<int>{3, 1, 0}), found);
  // A hash in the same bucket that no node carries gives null, and so does a null start.
  EXPECT_EQ(nullptr, t.findHash(0x12300003u, t.head(0x12300003u)));
  EXPECT_EQ(nullptr, t.findHash(0x12300001u, nullptr));
}

TEST(IntrusiveHashTable, TakeBucketAndClear) {
  // 0x00100000 >> 20 = 1 and 0xfff00000 >> 20 = 0xfff: two records in bucket 1 and one in the last
  // bucket.
  std::vector<Record> r = records(3, [](size_t i) { return i < 2 ? 0x00100000u : 0xfff00000u; });
  IntrusiveHashTable t;
  for (Record &rec : r)
    t.insert(&rec);

  // Taking an empty bucket gives null and leaves the count alone.
  EXPECT_EQ(nullptr, t.takeBucket(7));
  EXPECT_EQ(3u, t.getCount());

  // The whole chain is detached and returned, and its two nodes are subtracted from the count.
  HashNode *taken = t.takeBucket(t.bucketIndex(0x00100000u));
  EXPECT_EQ((std::vector<int>{1, 0}), chain(taken));
  EXPECT_EQ(1u, t.getCount());
  EXPECT_EQ(nullptr, t.head(0x00100000u));

  HashNode *link = r[2].next; // set by the insertion
  // clear empties the buckets and the count but leaves the nodes' own next fields untouched.
  t.clear();
  EXPECT_EQ(0u, t.getCount());
  EXPECT_EQ(nullptr, t.head(0xfff00000u));
  EXPECT_EQ(link, r[2].next);
  EXPECT_EQ(&r[0], r[1].next); // nodes keep their links
}

TEST(GrowBuckets, SinglyLinkedMovesByTheNextLowBit) {
  // Mask 3: node hashes 1, 5, 9, 13 all in bucket 1; bit 4 splits them.
  std::vector<Record> r = records(4, [](size_t i) { return uint32_t(1 + 4 * i); });
  uint32_t mask = 3;
  // The empty () value-initialises every bucket to null.
  HashNode **buckets = new HashNode *[4]();
  for (Record &rec : r) {
    rec.next = buckets[rec.hash & mask];
    buckets[rec.hash & mask] = &rec;
  } // chain 3,2,1,0
  // The mask doubles from 3 to 7, so the index becomes hash & 7: 1 and 9 stay in bucket 1, while 5
  // and 13 move to bucket 5. Walking chain 3,2,1,0 and pushing at the front gives 0,2 and 1,3.
  base::growBucketsSingly(&buckets, &mask);
  EXPECT_EQ(7u, mask);
  EXPECT_EQ((std::vector<int>{0, 2}), chain(buckets[1])); // hashes 1, 9
  EXPECT_EQ((std::vector<int>{1, 3}), chain(buckets[5])); // hashes 5, 13
  for (uint32_t i : {0u, 2u, 3u, 4u, 6u, 7u})
    EXPECT_EQ(nullptr, buckets[i]);
  delete[] buckets;
}

TEST(GrowBuckets, DoublyLinkedKeepsBackLinks) {
  struct DRecord : DoublyLinkedHashNode {};
  std::vector<DRecord> r(9);
  uint32_t mask = 1;
  // Two buckets, so the mask starts at 1.
  DoublyLinkedHashNode **buckets = new DoublyLinkedHashNode *[2]();
  for (size_t i = 0; i < r.size(); ++i) {
    DRecord &rec = r[i];
    // The hashes are 0, 3, 6, ..., 24, mixing low bits so that both doublings move nodes.
    rec.hash = uint32_t(i * 3);
    DoublyLinkedHashNode **slot = &buckets[rec.hash & mask];
    rec.next = *slot;
    // back points at whatever link points to this node: the bucket slot for a head, or the
    // predecessor's next field otherwise.
    rec.back = slot;
    if (rec.next)
      rec.next->back = &rec.next;
    *slot = &rec;
  }
  base::growBucketsDoubly(&buckets, &mask);
  // Two doublings take the mask from 1 to 3 to 7.
  base::growBucketsDoubly(&buckets, &mask);
  EXPECT_EQ(7u, mask);
  size_t seen = 0;
  for (uint32_t b = 0; b <= mask; ++b) {
    DoublyLinkedHashNode **link = &buckets[b];
    for (DoublyLinkedHashNode *n = *link; n; link = &n->next, n = n->next) {
      EXPECT_EQ(b, n->hash & mask);
      // link is the field the walk just came through; back must be that same field, and must point
      // back at n.
      EXPECT_EQ(link, n->back);
      EXPECT_EQ(n, *n->back);
      ++seen;
    }
  }
  // The walk over all buckets must reach as many nodes as were inserted.
  EXPECT_EQ(r.size(), seen);
  delete[] buckets;
}

} // namespace

// Hash-consing stores of closed zones: every distinct zone is kept once, in
// the DBM library's compact encoding, counted by reference and named by a
// one-word handle.
#ifndef ZARVIK_STORAGE_ZONE_STORAGE_H
#define ZARVIK_STORAGE_ZONE_STORAGE_H

#include "base/data_allocator.h"
#include "storage/index_table.h"

#include <cstdint>
#include <vector>

namespace storage {

/// The relation code (DBM_DIFFERENT, DBM_SUPERSET: the DBM strictly contains
/// the encoded zone, DBM_SUBSET: it is strictly contained, DBM_EQUAL) of a
/// closed DBM to an encoded zone of the same dim. Copy forms are compared
/// entry by entry. For graph forms the stored constraints are scanned first:
/// one on which the DBM is strictly tighter rules out superset and equality,
/// one on which it is looser rules out subset, and both together decide
/// DBM_DIFFERENT without decoding; only the rest decodes into `scratch`
/// (dim * dim words) and compares in full.
int relationToEncoded(const int32_t *dbm, uint32_t dim, const uint32_t *encoded, int32_t *scratch);

/// What a caller of the scoped ZoneStorage::relation tells apart, as bits:
/// 1 DBM_EQUAL from DBM_SUBSET, 2 DBM_SUPERSET from DBM_DIFFERENT.
enum class RelationScope : unsigned {
  kInclusion = 0, ///< only whether the zone lies inside the stored one
  kEqual = 1,     ///< inclusion, and whether the zones are equal
  kSuperset = 2,  ///< inclusion, and whether the zone strictly holds the stored one
  kFull = 3       ///< the full relation
};
inline bool tellsEqual(RelationScope scope) { return (static_cast<unsigned>(scope) & 1) != 0; }
inline bool tellsSuperset(RelationScope scope) { return (static_cast<unsigned>(scope) & 2) != 0; }

/// The bounds of the stored zones: 32 bits, or 16 where they fit.
enum class BoundWidth : bool { k32Bits, k16Bits };

/// A store of closed zones.
///
/// Node, in words: {next, back, header, encoded zone}. `next` and `back` are
/// block indices in the owner's DataAllocator (which outlives the store);
/// `back` is the bucket number for the first node of a chain, otherwise the
/// previous node. The header holds the hash's high half and, in bits 0-15,
/// the reference count, which sticks at 0xffff. The handle of a zone is the
/// index of its encoded zone (node index + 3); the zone of dim 1 is never
/// stored and has the handle 0.
///
/// Every `hash` argument must be base::hashWords(bounds, dim * dim, 0) (see
/// IndexTable).
class ZoneStorage {
public:
  ZoneStorage(base::DataAllocator *allocator, TableLoad load, BoundWidth width)
      : allocator(allocator), table(load), int16(width == BoundWidth::k16Bits) {}
  virtual ~ZoneStorage() = default;
  ZoneStorage(const ZoneStorage &) = delete;
  ZoneStorage &operator=(const ZoneStorage &) = delete;

  /// The handle of the stored copy of the closed, non-empty zone
  /// bounds[0..dim*dim); adds one reference to it.
  /// Throws std::bad_alloc when no block can be had.
  virtual uint32_t store(const int32_t *bounds, uint32_t dim, uint32_t hash) = 0;
  /// Writes the full dim * dim bounds; for the handle 0 the single bound 1.
  void read(int32_t *target, uint32_t handle) const;
  /// Removes one reference (none from a count of 0xffff); the last one frees
  /// the node. The handle 0 is ignored.
  void release(uint32_t handle);
  /// The relation code of the given zone to the stored one. For the handle 0:
  /// DBM_EQUAL with the exact-relation flag set, else DBM_SUBSET. With the
  /// flag cleared only inclusion is decided: DBM_SUBSET or DBM_DIFFERENT.
  int relation(const int32_t *bounds, uint32_t dim, uint32_t handle);
  /// The relation code of `relation`, decided only as far as `scope` tells
  /// the codes apart, so that a stored minimal graph is decoded only when its
  /// constraints alone cannot settle the answer. Unless the scope tells
  /// equality, a zone inside the stored one or equal to it may answer
  /// DBM_SUBSET for both; unless it tells a superset, a zone that is not
  /// inside the stored one may answer DBM_DIFFERENT for both DBM_DIFFERENT
  /// and DBM_SUPERSET. Every other answer is the one `relation` gives.
  int relation(const int32_t *bounds, uint32_t dim, uint32_t handle, RelationScope scope);
  /// keys::EXACT_RELATION with a non-null value sets the exact-relation flag
  /// from the bool it points to; everything else is ignored.
  void setProperty(const char *key, void *value);
  /// Empties the table; nodes are not returned.
  void clearTable() { table.clear(); }
  virtual const char *getName() const = 0;

  /// The encoded zone of a handle other than 0.
  const uint32_t *encoded(uint32_t handle) const { return allocator->address(handle); }
  /// The reference count of a handle other than 0.
  uint32_t getReferences(uint32_t handle) const { return encoded(handle)[-1] & 0xffff; }
  uint32_t getCount() const { return table.count; }
  uint32_t getBucketCount() const { return table.mask + 1; }

protected:
  /// The handle of the zone in the hash's chain for which equal(encoded
  /// zone) holds, with one more reference; 0 when none.
  template <class Equal> uint32_t findAndTake(uint32_t hash, Equal equal);
  /// Links a new node (block index `node`, encoding behind its three words)
  /// at the head of its chain with one reference; returns its handle.
  uint32_t link(uint32_t node, uint32_t hash);
  /// Doubles the table when one more node, a zone of `dim`, calls for it.
  /// Throws std::bad_alloc, leaving the table as it was.
  void growForOneMore(uint32_t dim);
  int32_t *scratchFor(uint32_t dim);
  /// Fills the edge arrays below with the initial zone's lower bounds and
  /// the constraints of the encoded minimal graph (of `dim`).
  void buildEdges(const uint32_t *encoded, uint32_t dim) const;
  /// `distance` := the shortest paths from `source` over the edge arrays:
  /// row `source` of the closed zone.
  void shortestFrom(uint32_t source, uint32_t dim) const;
  /// Whether the zone of the encoded minimal graph (of `dim`) lies inside
  /// the closed DBM: the stored zone's closure, row by row, from shortest
  /// paths over its few constraints, each row checked as soon as it is
  /// known. The first row with an entry above the DBM's ends the search.
  bool graphInside(const int32_t *dbm, uint32_t dim, const uint32_t *encoded);
  /// The same answer for a DBM known to lie inside the stored zone (so the
  /// answer says whether both are equal), found by searching the stored
  /// constraints that the DBM's rows meet exactly instead of shortest paths.
  bool graphInsideOfSubset(const int32_t *dbm, uint32_t dim, const uint32_t *encoded);

  base::DataAllocator *allocator; // not owned
  IndexTable table;
  bool int16;
  bool exact = true;
  std::vector<int32_t> scratch; // decoded zones, sized once from the dim
  uint32_t largestDim = 0;      // of the zones stored; the rehash's scratch
  // buildEdges/shortestFrom: the graph's edges by source (start offsets, then targets
  // with their weights), the distances from the current source and a queue
  // of clocks whose distance fell. Kept between calls: no allocation per
  // comparison once grown.
  // Scratch of `read` too, which changes nothing a caller can see.
  mutable std::vector<uint32_t> edgeStart, edgeTarget, queue;
  mutable std::vector<int32_t> edgeWeight, distance;
  mutable std::vector<uint8_t> queued;
  uint32_t lastOutside = 0; // the source row of the last graphInside failure
};

/// Full copies without the diagonal (kinds 1 and 2).
class DBMStorage : public ZoneStorage {
public:
  DBMStorage(base::DataAllocator *allocator, TableLoad load, BoundWidth width)
      : ZoneStorage(allocator, load, width) {}
  uint32_t store(const int32_t *bounds, uint32_t dim, uint32_t hash) override;
  const char *getName() const override {
    return int16 ? "DBM copy on int16 without diagonal" : "DBM copy without diagonal";
  }
};

/// Minimal constraint graphs (kinds 3 and 4).
class MinDBMStorage : public ZoneStorage {
public:
  MinDBMStorage(base::DataAllocator *allocator, TableLoad load, BoundWidth width)
      : ZoneStorage(allocator, load, width) {}
  uint32_t store(const int32_t *bounds, uint32_t dim, uint32_t hash) override;
  const char *getName() const override {
    return int16 ? "DBM minimal graph reduction on int16" : "DBM minimal graph reduction";
  }

private:
  std::vector<uint32_t> bits; // the minimal graph of the zone being stored
};

/// Kind 2: DBMStorage with 16-bit bounds; 3: MinDBMStorage; 4: MinDBMStorage
/// with 16-bit bounds; every other kind (0, the plain copy no caller selects,
/// included): DBMStorage with 32-bit bounds.
ZoneStorage *newZoneStorage(base::DataAllocator *allocator, TableLoad load, int kind);

} // namespace storage

#endif

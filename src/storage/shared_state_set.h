// The exact state set with its own interning tables: the waiting set of the
// bit-state list.
#ifndef ZARVIK_STORAGE_SHARED_STATE_SET_H
#define ZARVIK_STORAGE_SHARED_STATE_SET_H

#include "base/intrusive_hash_table.h"
#include "storage/exact_state_set.h"

#include <cstdint>
#include <vector>

namespace storage {

/// Location ids, integer vectors, meta vectors and zone encodings (minimal
/// graphs, 16-bit bounds while the flag allows) are interned in four tables
/// of plain-allocated nodes {links, word count << 8, words}; a key holds
/// pointers to its four nodes' words, then the trace index, the cost and the
/// store flag. Interned nodes stay until the set goes. A zone is encoded
/// into a scratch buffer, so an insertion allocates only what it keeps.
class SharedStateSet : public ExactStateSet {
public:
  SharedStateSet();
  ~SharedStateSet() override;

  /// keys::SYSTEM: counted reference and process count; keys::REDUCE: the
  /// 16-bit flag of the zone encodings.
  void setProperty(const char *key, void *value) override;
  StateSet *clone() const override;
  /// Interned nodes, all four tables together.
  uint32_t getInternedCount() const;
  /// Adds the interned nodes and their bucket arrays.
  size_t getMemoryBytes() const override;

protected:
  /// Also sizes the scratch zone for the state's dim.
  uint32_t prepare(model::GlobalState *state) override;
  StateKey *makeKey(model::GlobalState *state) override;
  void freeKey(StateKey *key) override { slab.free(key); }
  KeyMatch compare(StateKey *key, model::GlobalState *state) override;
  bool covers(StateKey *key, model::GlobalState *state) override;
  void loadKey(const StateKey *key, model::GlobalState *state) override;

private:
  struct Node : base::HashNode {
    uint32_t header; // word count << 8
    uint32_t *words() { return reinterpret_cast<uint32_t *>(this + 1); }
  };
  struct Payload {
    const uint32_t *locations;
    const uint32_t *integers;
    const uint32_t *metas;
    const uint32_t *zone;
    int32_t traceIndex;
    int32_t cost;
    int32_t storeFlag;
  };
  static Payload &payload(StateKey *key) { return *reinterpret_cast<Payload *>(key + 1); }
  static const Payload &payload(const StateKey *key) {
    return *reinterpret_cast<const Payload *>(key + 1);
  }

  /// The words of the node equal to words[0..n), or null.
  static const uint32_t *find(base::IntrusiveHashTable &table, const uint32_t *words, uint32_t n,
                              uint32_t hash);
  const uint32_t *intern(base::IntrusiveHashTable &table, const uint32_t *words, uint32_t n,
                         uint32_t hash);
  static void freeNodes(base::IntrusiveHashTable &table);
  bool findDiscrete(const model::GlobalState *state);

  size_t internedBytes = 0;
  bool int16 = true;
  std::vector<int32_t> scratch; // decoded zones
  std::vector<uint32_t> encoding;
  base::IntrusiveHashTable locationTable, zoneTable, metaTable, integerTable;

  // The interned words of the prepared state, once `looked`.
  const uint32_t *locations = nullptr;
  const uint32_t *integers = nullptr;
};

} // namespace storage

#endif

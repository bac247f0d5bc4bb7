// The exact state set over the hash-consing stores: a key holds only handles,
// so equal location vectors, variable vectors and zones of different stored
// states share one copy.
#ifndef ZARVIK_STORAGE_STORAGE_STATE_SET_H
#define ZARVIK_STORAGE_STORAGE_STATE_SET_H

#include "base/data_allocator.h"
#include "storage/discrete_storage.h"
#include "storage/exact_state_set.h"
#include "storage/zone_storage.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace storage {

/// Key payload, one word each: handles of the location ids, the integer
/// variables, the meta variables and the zone, then the trace index, the
/// cost and the store flag (16 + 28 bytes, 48 with alignment).
///
/// The word of a location is its global id, so hashes and orders do not
/// depend on addresses; `load` maps ids back through the system's location
/// table.
///
/// The allocator and the stores are made at the first insertion (an empty set
/// costs a few words): compact (the default) stores compressed vectors (kind
/// 1) and minimal graphs on 16 bits (kind 4); keys::REDUCE with false selects
/// copies (kind 0) and 16-bit zone copies (kind 2).
class StorageStateSet : public ExactStateSet {
public:
  StorageStateSet();
  ~StorageStateSet() override;

  /// keys::SYSTEM: keeps a counted reference and takes the process count.
  /// keys::REDUCE: the compact flag; a change drops the stores, so it is
  /// taken only while the set is empty (ignored otherwise).
  void setProperty(const char *key, void *value) override;
  /// Nothing more than the first insertion does: the stores are made then.
  void activate() override {}
  StateSet *clone() const override;

  bool isCompact() const { return compact; }
  /// Adds the words cut from the allocator and the stores' bucket arrays.
  size_t getMemoryBytes() const override;
  /// Null until the first insertion.
  const base::DataAllocator *getAllocator() const { return allocator.get(); }
  const DiscreteStorage *getDiscreteStorage() const { return discrete.get(); }
  const ZoneStorage *getZoneStorage() const { return zones.get(); }

protected:
  StateKey *makeKey(model::GlobalState *state) override;
  void freeKey(StateKey *key) override;
  KeyMatch compare(StateKey *key, model::GlobalState *state) override;
  bool covers(StateKey *key, model::GlobalState *state) override;
  void loadKey(const StateKey *key, model::GlobalState *state) override;

private:
  enum Word { kLocations, kIntegers, kMetas, kZone, kTraceIndex, kCost, kStoreFlag, kWords };
  void makeStores();
  /// Looks the discrete part of the prepared state up in the store once per
  /// insertion; false when no key can have it.
  bool findDiscrete(const model::GlobalState *state);

  bool compact = true;
  std::unique_ptr<base::DataAllocator> allocator;
  std::unique_ptr<DiscreteStorage> discrete;
  std::unique_ptr<ZoneStorage> zones;

  // The handles of the prepared state, once `looked`.
  uint32_t locationHandle = 0;
  uint32_t integerHandle = 0;
};

} // namespace storage

#endif

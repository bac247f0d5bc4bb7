/*
 * Implements the exact set over hash-consing stores: each key holds seven words, four of them
 * handles into a discrete store and a zone store that share one allocator. makeKey makes the
 * stores when they are missing. findDiscrete looks up the prepared state's location and integer
 * vectors once and keeps both handles, which compare and covers match against key words. Equal
 * stored vectors share one handle, so equal handles mean equal vectors. freeKey releases the
 * handles makeKey stored, and loadKey reads them back into a state block.
 */
#include "storage/storage_state_set.h"

#include "model/global_state.h"
#include "pipeline/keys.h"

namespace storage {

StorageStateSet::StorageStateSet() : ExactStateSet(sizeof(StateKey) + kWords * sizeof(uint32_t)) {}

StorageStateSet::~StorageStateSet() { freeAll(); }

void StorageStateSet::setProperty(const char *key, void *value) {
  // Property keys are compared as pointers, so only the pipeline::keys constants themselves select
  // a branch.
  if (key == pipeline::keys::SYSTEM) {
    takeSystem(static_cast<model::System *>(value));
  } else if (key == pipeline::keys::REDUCE) {
    // Stored keys name blocks of the current stores: they change only while
    // the set is empty.
    const bool wanted = *static_cast<bool *>(value);
    // Only an empty set takes the change. Dropping both stores makes makeStores rebuild them with
    // the new kinds at the next insertion; the allocator is kept.
    if (wanted != compact && size() == 0) {
      compact = wanted;
      zones.reset();
      discrete.reset();
    }
  }
}

StateSet *StorageStateSet::clone() const {
  // The copy shares the system and the compact flag but no stores or keys.
  auto *copy = new StorageStateSet();
  copy->takeSystem(system.get());
  copy->compact = compact;
  return copy;
}

size_t StorageStateSet::getMemoryBytes() const {
  size_t bytes =
      AbstractStateSet::getMemoryBytes() + sizeof(*this) + locationIds.capacity() * sizeof(int32_t);
  if (allocator) {
    bytes += sizeof(base::DataAllocator) + allocator->getFreeListBytes();
    // Words cut from the pools: with 3 pools and 40 words left, 3 * POOL_WORDS - 40 words are
    // counted.
    bytes +=
        sizeof(uint32_t) * (size_t(allocator->getPoolCount()) * base::DataAllocator::POOL_WORDS -
                            allocator->getWordsLeft());
  }
  if (discrete)
    bytes += sizeof(CompressIntStorage) + sizeof(uint32_t) * discrete->getBucketCount();
  if (zones)
    bytes += sizeof(MinDBMStorage) + sizeof(uint32_t) * zones->getBucketCount();
  return bytes;
}

void StorageStateSet::makeStores() {
  if (!allocator)
    allocator = std::make_unique<base::DataAllocator>();
  if (!discrete)
    discrete.reset(newDiscreteStorage(allocator.get(), TableLoad::kOnePerBucket, compact ? 1 : 0));
  if (!zones)
    zones.reset(newZoneStorage(allocator.get(), TableLoad::kOnePerBucket, compact ? 4 : 2));
}

bool StorageStateSet::findDiscrete(const model::GlobalState *state) {
  // The flag keeps the two lookups to one per prepared state, however many keys the chain walk
  // compares.
  if (!looked) {
    looked = true;
    locationHandle = discrete->lookup(locationIds.data(), uint32_t(processCount), locationHash);
    integerHandle = discrete->lookup(state->variableValues(), uint32_t(integerCount),
                                     hashInts(state->variableValues(), size_t(integerCount), 0));
  }
  // A vector missing from the store has no handle, so no stored key can carry it.
  return locationHandle != kNoHandle && integerHandle != kNoHandle;
}

StateKey *StorageStateSet::makeKey(model::GlobalState *state) {
  makeStores();
  findDiscrete(state);
  // A handle the lookup found is reused; only a missing vector is stored. Meta variables and the
  // zone are stored for each new key without a lookup.
  if (locationHandle == kNoHandle)
    locationHandle = discrete->store(locationIds.data(), uint32_t(processCount), locationHash);
  if (integerHandle == kNoHandle)
    integerHandle = discrete->store(state->variableValues(), uint32_t(integerCount),
                                    hashInts(state->variableValues(), size_t(integerCount), 0));
  const uint32_t metas =
      discrete->store(state->metaVariableValues(), uint32_t(metaCount),
                      hashInts(state->metaVariableValues(), size_t(metaCount), 0));
  const int32_t *bounds = state->zone->bounds();
  const uint32_t zone = zones->store(bounds, dim, hashInts(bounds, size_t(dim) * dim, 0));
  StateKey *key;
  // If the slab throws, the zone handle just stored is released before the exception goes on.
  try {
    key = static_cast<StateKey *>(slab.allocate());
  } catch (...) {
    zones->release(zone);
    throw;
  }
  uint32_t *w = key->words();
  w[kLocations] = locationHandle;
  w[kIntegers] = integerHandle;
  w[kMetas] = metas;
  w[kZone] = zone;
  // Signed values are kept as raw words; loadKey casts them back.
  w[kTraceIndex] = static_cast<uint32_t>(state->traceIndex);
  w[kCost] = static_cast<uint32_t>(cost);
  w[kStoreFlag] = static_cast<uint32_t>(state->storeFlag);
  return key;
}

void StorageStateSet::freeKey(StateKey *key) {
  discrete->release(key->words()[kLocations]);
  discrete->release(key->words()[kIntegers]);
  discrete->release(key->words()[kMetas]);
  zones->release(key->words()[kZone]);
  slab.free(key);
}

// Keys whose location or integer handle differs are skipped. Otherwise decide gets the zone
// relation at the chosen scope and the key's cost.
KeyMatch StorageStateSet::compare(StateKey *key, model::GlobalState *state) {
  if (!findDiscrete(state))
    return KeyMatch::kGoOn;
  const uint32_t *w = key->words();
  if (w[kLocations] != locationHandle || w[kIntegers] != integerHandle)
    return KeyMatch::kGoOn;
  // Example: a state cost of 5 against a key cost of 7 gives kFull, 7 against 7 gives kSuperset,
  // and 9 against 7 gives kInclusion.
  const int32_t k = static_cast<int32_t>(w[kCost]);
  // Equality decides only when the key's cost is higher, a superset only
  // when it is not lower: the stored zone is decoded only for those cases.
  const RelationScope scope = cost < k    ? RelationScope::kFull
                              : cost == k ? RelationScope::kSuperset
                                          : RelationScope::kInclusion;
  return decide(key, zones->relation(state->zone->bounds(), dim, w[kZone], scope), k);
}

bool StorageStateSet::covers(StateKey *key, model::GlobalState *state) {
  if (!findDiscrete(state))
    return false;
  const uint32_t *w = key->words();
  if (w[kLocations] != locationHandle || w[kIntegers] != integerHandle)
    return false;
  // With a key cost of 3 and a state cost of 2, this answers false without decoding the zone.
  if (cost < static_cast<int32_t>(w[kCost]))
    return false;
  return inside(zones->relation(state->zone->bounds(), dim, w[kZone], RelationScope::kInclusion));
}

void StorageStateSet::loadKey(const StateKey *key, model::GlobalState *state) {
  const uint32_t *w = key->words();
  // Location ids pass through the locationIds buffer and are mapped to the system's locations. The
  // cost word is not written back.
  discrete->read(locationIds.data(), w[kLocations]);
  for (int32_t p = 0; p < processCount; ++p)
    state->setLocation(p, &system->locationById(locationIds[size_t(p)]));
  discrete->read(state->getVariables(), w[kIntegers]);
  discrete->read(state->getMetaVariables(), w[kMetas]);
  zones->read(state->zone->bounds(), w[kZone]);
  state->traceIndex = static_cast<int32_t>(w[kTraceIndex]);
  state->storeFlag = static_cast<int32_t>(w[kStoreFlag]);
}

} // namespace storage

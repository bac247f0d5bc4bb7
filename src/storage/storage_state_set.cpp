#include "storage/storage_state_set.h"

#include "base/hash.h"
#include "model/control_state.h"
#include "model/global_state.h"
#include "model/tables.h"
#include "pipeline/keys.h"

#include <cassert>

namespace storage {

namespace {

inline uint32_t hashInts(const int32_t *values, size_t n, uint32_t seed) {
  return base::hashWords(reinterpret_cast<const uint32_t *>(values), n, seed);
}

} // namespace

StorageStateSet::StorageStateSet()
    : AbstractStateSet(sizeof(StateKey) + kWords * sizeof(uint32_t)),
      integerCount(model::integerTable.size()), metaCount(model::metaTable.size()),
      dim(static_cast<uint32_t>(model::ClockInfo::size())) {}

StorageStateSet::~StorageStateSet() { freeAll(); }

void StorageStateSet::setProperty(const char *key, void *value) {
  if (key == pipeline::keys::SYSTEM) {
    system = static_cast<model::System *>(value);
    processCount = system ? system->processCount() : 0;
    locationIds.resize(static_cast<size_t>(processCount));
  } else if (key == pipeline::keys::REDUCE) {
    // Stored keys name blocks of the current stores: they change only while
    // the set is empty.
    const bool wanted = *static_cast<bool *>(value);
    if (wanted != compact && size() == 0) {
      compact = wanted;
      zones.reset();
      discrete.reset();
    }
  }
}

StateSet *StorageStateSet::clone() const {
  auto *copy = new StorageStateSet();
  copy->system = system;
  copy->processCount = processCount;
  copy->locationIds.resize(locationIds.size());
  copy->compact = compact;
  return copy;
}

size_t StorageStateSet::getMemoryBytes() const {
  size_t bytes =
      AbstractStateSet::getMemoryBytes() + sizeof(*this) + locationIds.capacity() * sizeof(int32_t);
  if (allocator) {
    bytes += sizeof(base::DataAllocator) + allocator->getFreeListBytes();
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
    discrete.reset(newDiscreteStorage(allocator.get(), false, compact ? 1 : 0));
  if (!zones)
    zones.reset(newZoneStorage(allocator.get(), false, compact ? 4 : 2));
}

uint32_t StorageStateSet::prepare(model::GlobalState *state) {
  // The counts come from the state: its block was laid out from the global
  // tables and the system, which do not change while states exist.
  assert(state->processCount == processCount);
  integerCount = state->variableCount();
  metaCount = state->metaVariableCount();
  dim = state->zone->getDim();
  for (int32_t p = 0; p < processCount; ++p)
    locationIds[size_t(p)] = state->location(p)->id;
  locationHash = hashInts(locationIds.data(), locationIds.size(), 0);
  cost = state->cost();
  looked = false;
  return hashInts(state->variableValues(), size_t(integerCount), locationHash);
}

bool StorageStateSet::findDiscrete(const model::GlobalState *state) {
  if (!looked) {
    looked = true;
    locationHandle = discrete->lookup(locationIds.data(), uint32_t(processCount), locationHash);
    integerHandle = discrete->lookup(state->variableValues(), uint32_t(integerCount),
                                     hashInts(state->variableValues(), size_t(integerCount), 0));
  }
  return locationHandle != kNoHandle && integerHandle != kNoHandle;
}

StateKey *StorageStateSet::makeKey(model::GlobalState *state) {
  makeStores();
  findDiscrete(state);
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

int StorageStateSet::compare(StateKey *key, model::GlobalState *state) {
  if (!findDiscrete(state))
    return 2;
  const uint32_t *w = key->words();
  if (w[kLocations] != locationHandle || w[kIntegers] != integerHandle)
    return 2;
  const int32_t k = static_cast<int32_t>(w[kCost]);
  // Equality decides only when the key's cost is higher, a superset only
  // when it is not lower: the stored zone is decoded only for those cases.
  switch (zones->relation(state->zone->bounds(), dim, w[kZone], cost < k, k >= cost)) {
  case 2: // the state's zone lies inside the key's
    return cost >= k ? 1 : 2;
  case 3:
    if (cost >= k)
      return 1;
    displace(key);
    return 2;
  case 1: // the state's zone contains the key's
    if (k >= cost)
      displace(key);
    return 2;
  default:
    return 2;
  }
}

bool StorageStateSet::covers(StateKey *key, model::GlobalState *state) {
  if (!findDiscrete(state))
    return false;
  const uint32_t *w = key->words();
  if (w[kLocations] != locationHandle || w[kIntegers] != integerHandle)
    return false;
  if (cost < static_cast<int32_t>(w[kCost]))
    return false;
  const int r = zones->relation(state->zone->bounds(), dim, w[kZone], false, false);
  return r == 2 || r == 3;
}

void StorageStateSet::loadKey(const StateKey *key, model::GlobalState *state) {
  const uint32_t *w = key->words();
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

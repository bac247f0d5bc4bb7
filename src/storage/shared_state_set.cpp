/*
 * Interns each state's location ids, integer values, meta values and zone encoding as shared nodes
 * in four hash tables, and builds keys whose payloads point at those nodes. Because equal values
 * share one node, compare and covers can test locations and integers by pointer equality.
 * findDiscrete looks up the state's location and integer nodes once while `looked` is set, and
 * makeKey, compare and covers all reuse that result. makeKey interns only what is still missing
 * and encodes the zone through the `encoding` buffer. loadKey reverses the process, writing the
 * payload back into a state.
 */
#include "storage/shared_state_set.h"

#include "base/hash.h"
#include "dbm/dbm_encoding.h"
#include "model/global_state.h"
#include "pipeline/keys.h"
#include "storage/zone_storage.h"

#include <cstring>
#include <new>

namespace storage {

namespace {

// Reinterprets the signed values as words, so the table code can hash and compare them bytewise
// against node words.
inline const uint32_t *asWords(const int32_t *values) {
  return reinterpret_cast<const uint32_t *>(values);
}

// The encoder writes into the set's scratch buffer instead of a heap block.
uint32_t *scratchAllocate(uint32_t words, void *context) {
  // The buffer only grows. The next encoding overwrites the words, so intern copies them into a
  // node first.
  auto *buffer = static_cast<std::vector<uint32_t> *>(context);
  if (buffer->size() < words)
    buffer->resize(words);
  return buffer->data();
}
// Nothing to free: the encoding buffer belongs to the set.
void scratchFree(uint32_t *, uint32_t, void *) {}

} // namespace

// A key record is the StateKey header followed by the Payload. The decoded-zone scratch starts at
// dim*dim values.
SharedStateSet::SharedStateSet()
    : ExactStateSet(sizeof(StateKey) + sizeof(Payload)), scratch(size_t(dim) * dim) {}

// Keys go first, then the interned nodes their payloads point into.
SharedStateSet::~SharedStateSet() {
  freeAll();
  freeNodes(locationTable);
  freeNodes(zoneTable);
  freeNodes(metaTable);
  freeNodes(integerTable);
}

void SharedStateSet::freeNodes(base::IntrusiveHashTable &table) {
  for (uint32_t i = 0; i < table.getBucketCount(); ++i) {
    // takeBucket detaches the chain, and each node came from plain operator new, so plain operator
    // delete frees it.
    for (base::HashNode *n = table.takeBucket(i); n;) {
      base::HashNode *next = n->next;
      ::operator delete(n);
      n = next;
    }
  }
}

uint32_t SharedStateSet::getInternedCount() const {
  return locationTable.getCount() + zoneTable.getCount() + metaTable.getCount() +
         integerTable.getCount();
}

size_t SharedStateSet::getMemoryBytes() const {
  // Counts interned node bytes, the three vectors' capacities at 4 bytes per element, and one
  // pointer per bucket of every table.
  return AbstractStateSet::getMemoryBytes() + sizeof(*this) + internedBytes +
         (scratch.capacity() + encoding.capacity() + locationIds.capacity()) * 4 +
         sizeof(base::HashNode *) * (locationTable.getBucketCount() + zoneTable.getBucketCount() +
                                     metaTable.getBucketCount() + integerTable.getBucketCount());
}

void SharedStateSet::setProperty(const char *key, void *value) {
  // Keys are matched by address, so only the pipeline::keys constants themselves select a branch.
  if (key == pipeline::keys::SYSTEM) {
    takeSystem(static_cast<model::System *>(value));
  } else if (key == pipeline::keys::REDUCE) {
    // This flag reaches dbm_encode and decides whether zone bounds may be stored in 16 bits.
    int16 = *static_cast<bool *>(value);
  }
}

StateSet *SharedStateSet::clone() const {
  // The copy starts empty, with the same system and encoding flag; no states or interned nodes are
  // copied.
  auto *copy = new SharedStateSet();
  copy->takeSystem(system.get());
  copy->int16 = int16;
  return copy;
}

const uint32_t *SharedStateSet::find(base::IntrusiveHashTable &table, const uint32_t *words,
                                     uint32_t n, uint32_t hash) {
  for (base::HashNode *h = table.findHash(hash, table.head(hash)); h;
       h = table.findHash(hash, h->next)) {
    auto *node = static_cast<Node *>(h);
    // The hash already matched in findHash; the header check compares word counts before memcmp
    // compares the words.
    if (node->header == n << 8 && std::memcmp(node->words(), words, size_t(n) * 4) == 0)
      return node->words();
  }
  return nullptr;
}

const uint32_t *SharedStateSet::intern(base::IntrusiveHashTable &table, const uint32_t *words,
                                       uint32_t n, uint32_t hash) {
  if (const uint32_t *found = find(table, words, n, hash))
    return found;
  // The words sit directly after the node (words() is this + 1). For example, n = 3 takes
  // sizeof(Node) + 12 bytes, which internedBytes also counts.
  auto *node = static_cast<Node *>(::operator new(sizeof(Node) + size_t(n) * 4));
  internedBytes += sizeof(Node) + size_t(n) * 4;
  node->hash = hash;
  node->header = n << 8;
  std::memcpy(node->words(), words, size_t(n) * 4);
  table.insert(node);
  return node->words();
}

uint32_t SharedStateSet::prepare(model::GlobalState *state) {
  const uint32_t hash = ExactStateSet::prepare(state);
  if (scratch.size() < size_t(dim) * dim)
    scratch.resize(size_t(dim) * dim);
  return hash;
}

bool SharedStateSet::findDiscrete(const model::GlobalState *state) {
  // For example, a chain with three candidate keys costs two table lookups in total, not six.
  if (!looked) {
    looked = true;
    locations =
        find(locationTable, asWords(locationIds.data()), uint32_t(processCount), locationHash);
    integers = find(integerTable, asWords(state->variableValues()), uint32_t(integerCount),
                    hashInts(state->variableValues(), size_t(integerCount), 0));
  }
  // If either part was never interned, no stored key can share it, so compare and covers stop
  // before touching the zone.
  return locations && integers;
}

StateKey *SharedStateSet::makeKey(model::GlobalState *state) {
  findDiscrete(state);
  // Only parts that findDiscrete did not find are interned, so a repeated location vector reuses
  // its node.
  if (!locations)
    locations =
        intern(locationTable, asWords(locationIds.data()), uint32_t(processCount), locationHash);
  if (!integers)
    integers = intern(integerTable, asWords(state->variableValues()), uint32_t(integerCount),
                      hashInts(state->variableValues(), size_t(integerCount), 0));
  // Meta values are never compared; they are interned only so that loadKey can restore them.
  const uint32_t *metas =
      intern(metaTable, asWords(state->metaVariableValues()), uint32_t(metaCount),
             hashInts(state->metaVariableValues(), size_t(metaCount), 0));
  // The encoding is written into `encoding` (the allocator context), not onto the heap.
  const uint32_t *enc = dbm_encode(state->zone->bounds(), dim, true, int16, &encoding,
                                   scratchAllocate, scratchFree, 0);
  const auto words = static_cast<uint32_t>(dbm_encoded_size(enc));
  const uint32_t *zone = intern(zoneTable, enc, words, base::hashWords(enc, words, 0));
  // The slab record size is sizeof(StateKey) + sizeof(Payload), and payload() reads the bytes just
  // past the header.
  auto *key = static_cast<StateKey *>(slab.allocate());
  Payload &p = payload(key);
  p.locations = locations;
  p.integers = integers;
  p.metas = metas;
  p.zone = zone;
  p.traceIndex = state->traceIndex;
  p.cost = cost;
  p.storeFlag = state->storeFlag;
  return key;
}

KeyMatch SharedStateSet::compare(StateKey *key, model::GlobalState *state) {
  // kGoOn tells insert to go on to the next key of the chain.
  if (!findDiscrete(state))
    return KeyMatch::kGoOn;
  const Payload &p = payload(key);
  // Since the nodes are interned, different pointers mean different values.
  if (p.locations != locations || p.integers != integers)
    return KeyMatch::kGoOn;
  return decide(key, relationToEncoded(state->zone->bounds(), dim, p.zone, scratch.data()), p.cost);
}

bool SharedStateSet::covers(StateKey *key, model::GlobalState *state) {
  if (!findDiscrete(state))
    return false;
  const Payload &p = payload(key);
  // A key with a higher cost does not cover the state: for example, key cost 5 against state cost
  // 3 returns false.
  if (p.locations != locations || p.integers != integers || cost < p.cost)
    return false;
  // Covered only when the state's zone lies inside the stored encoded zone.
  return inside(relationToEncoded(state->zone->bounds(), dim, p.zone, scratch.data()));
}

void SharedStateSet::loadKey(const StateKey *key, model::GlobalState *state) {
  const Payload &p = payload(key);
  for (int32_t i = 0; i < processCount; ++i)
    state->setLocation(i, &system->locationById(static_cast<int32_t>(p.locations[i])));
  // Each variable is copied as a 4-byte word, in the same count the key was built with.
  std::memcpy(state->getVariables(), p.integers, size_t(state->variableCount()) * 4);
  std::memcpy(state->getMetaVariables(), p.metas, size_t(state->metaVariableCount()) * 4);
  dbm_decode(state->zone->bounds(), p.zone);
  state->traceIndex = p.traceIndex;
  state->storeFlag = p.storeFlag;
}

} // namespace storage

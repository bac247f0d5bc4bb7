/*
 * Stores state keys in a chained hash table indexed by the top bits of each hash. insert walks the
 * chain and asks the subclass to compare the state with each key: a covering key rejects the
 * state, an equal one stands for it, and keys that compare displaces leave the table. A displaced
 * key that is still locked (waiting) becomes pending and is forwarded to the new key, so its queue
 * entry carries on. resolve follows these forwards, and release and remove free the stubs on the
 * way.
 */
#include "storage/state_set.h"

#include <cassert>
#include <new>

namespace storage {

// Index = hash >> shift. With 16 buckets and shift 28, hash 0xA3000000 lands in bucket 10.
KeyTable::KeyTable() : buckets(nullptr), bucketCount(16), shift(28) {}

void KeyTable::insert(StateKey *key) {
  if (!buckets)
    buckets = new StateKey *[bucketCount]();
  relink(key);
  // For example, the 33rd key in 16 buckets doubles the table. Growth stops at shift 1, and a
  // failed allocation only leaves the chains longer.
  if (count > 2 * bucketCount && shift > 1) {
    try {
      grow();
    } catch (const std::bad_alloc &) {
      // Longer chains until a later insertion can double the table.
    }
  }
}

// No growth check, so clear can put keys back into the same bucket.
void KeyTable::relink(StateKey *key) {
  StateKey *&slot = buckets[key->hash >> shift];
  key->next = slot;
  slot = key;
  ++count;
}

void KeyTable::remove(StateKey *key) {
  StateKey **link = &buckets[key->hash >> shift];
  while (*link != key) {
    assert(*link && "key is not in the table");
    link = &(*link)->next;
  }
  *link = key->next;
  key->next = nullptr;
  --count;
}

StateKey *KeyTable::takeBucket(uint32_t i) {
  if (!buckets)
    return nullptr;
  StateKey *chain = buckets[i];
  buckets[i] = nullptr;
  // Every detached key is uncounted; relink counts it again.
  for (StateKey *k = chain; k; k = k->next)
    --count;
  return chain;
}

// Bucket i splits into 2i and 2i + 1 by the next hash bit below the old
// index; keys are pushed at the front, so each new chain is reversed.
void KeyTable::grow() {
  auto **fresh = new StateKey *[2 * size_t(bucketCount)]();
  // With shift 27, hash 0xA3000000 moves from bucket 10 to bucket 20.
  --shift;
  for (uint32_t i = 0; i < bucketCount; ++i) {
    for (StateKey *k = buckets[i]; k;) {
      StateKey *next = k->next;
      StateKey *&slot = fresh[k->hash >> shift];
      k->next = slot;
      slot = k;
      k = next;
    }
  }
  delete[] buckets;
  buckets = fresh;
  bucketCount *= 2;
}

StateKey *AbstractStateSet::resolve(const void *key) {
  auto *k = static_cast<StateKey *>(const_cast<void *>(key));
  // A forwarding stub points toward the key that took its place; the loop follows the stubs to the
  // live or dead end.
  while (k->flags & StateKey::kForwarded)
    k = k->target();
  return k;
}

void AbstractStateSet::freeStubs(StateKey *key) {
  while (key->flags & StateKey::kForwarded) {
    StateKey *next = key->target();
    freeKey(key);
    key = next;
  }
}

void AbstractStateSet::displace(StateKey *key) {
  assert(key->flags & StateKey::kInTable);
  table.remove(key);
  key->flags &= ~StateKey::kInTable;
  --count;
  // A touched key passes its mark on to the key that insert makes next.
  if (key->flags & StateKey::kTouched)
    touchFlag = true;
  // A locked key is still in some order and cannot be freed. Only the first one becomes pending
  // and is forwarded; later ones stay locked outside the table, and isLive reports them as dead.
  if (key->flags & StateKey::kLocked) {
    if (!pending)
      pending = key;
  } else {
    freeKey(key);
  }
}

int AbstractStateSet::insert(model::GlobalState *state, Lock lock, const void **out, Touch touch) {
  assert(!pending);
  touchFlag = touch == Touch::kYes;
  // The subclass also prepares the state for the compare and makeKey calls that follow.
  const uint32_t hash = prepare(state);
  for (StateKey *n = table.findHash(hash, table.head(hash)); n;) {
    // The key may leave the table in compare: take its successor first.
    StateKey *next = table.findHash(hash, n->next);
    StateKey *key = n;
    const KeyMatch r = compare(key, state);
    if (r != KeyMatch::kGoOn) {
      // A key displaced earlier in this walk would be covered by this one
      // (keys of a chain never cover each other, so this does not happen):
      // it stays dead rather than be forwarded by a later insertion.
      pending = nullptr;
      if (touch == Touch::kYes)
        key->flags |= StateKey::kTouched;
      if (r == KeyMatch::kCovers)
        return 0;
      // Any other match means this key stands for the state. It is handed out only when the caller
      // locks and the key is not already locked, that is, not already waiting.
      if ((key->flags & StateKey::kLocked) || lock == Lock::kNo)
        return kAccepted;
      key->flags |= StateKey::kLocked;
      *out = key;
      return kAccepted | kHandedOut;
    }
    n = next;
  }
  StateKey *key;
  try {
    key = makeKey(state);
  } catch (...) {
    pending = nullptr; // stays locked outside the table: a dead entry
    throw;
  }
  key->hash = hash;
  key->flags = touchFlag ? StateKey::kInTable | StateKey::kTouched : StateKey::kInTable;
  table.insert(key);
  ++count;
  // The new key inherits the lock and the pending key's queue entry, so the caller gets no key to
  // queue.
  if (pending) {
    key->flags |= StateKey::kLocked;
    pending->next = key;
    pending->flags = (pending->flags & ~StateKey::kLocked) | StateKey::kForwarded;
    pending = nullptr;
    return kAccepted;
  }
  if (lock == Lock::kYes) {
    key->flags |= StateKey::kLocked;
    *out = key;
    return kAccepted | kHandedOut;
  }
  return kAccepted;
}

bool AbstractStateSet::contains(model::GlobalState *state) {
  // An empty set answers without preparing the state.
  if (count == 0)
    return false;
  const uint32_t hash = prepare(state);
  for (StateKey *n = table.findHash(hash, table.head(hash)); n; n = table.findHash(hash, n->next)) {
    if (covers(n, state))
      return true;
  }
  return false;
}

void AbstractStateSet::remove(const void *key) {
  // The key given may be a stub, so it is resolved first.
  StateKey *k = resolve(key);
  if (k->flags & StateKey::kInTable) {
    table.remove(k);
    k->flags &= ~StateKey::kInTable;
    --count;
  }
  if (!(k->flags & StateKey::kLocked)) {
    // Stubs and the key are freed only when unlocked; a locked key waits for release.
    freeStubs(static_cast<StateKey *>(const_cast<void *>(key)));
    freeKey(k);
  }
}

void AbstractStateSet::load(const void *key, model::GlobalState *state) {
  loadKey(resolve(key), state);
}

void AbstractStateSet::release(const void *key) {
  StateKey *k = resolve(key);
  // Frees the stubs from the given key up to its target, then unlocks the target. The target is
  // freed only if it has already left the table.
  freeStubs(static_cast<StateKey *>(const_cast<void *>(key)));
  k->flags &= ~StateKey::kLocked;
  if (!(k->flags & StateKey::kInTable))
    freeKey(k);
}

bool AbstractStateSet::isLive(const void *key) {
  return (resolve(key)->flags & StateKey::kInTable) != 0;
}

bool AbstractStateSet::isTouched(const void *key) {
  return (resolve(key)->flags & StateKey::kTouched) != 0;
}

void AbstractStateSet::clear() {
  if (count == 0)
    return;
  const uint32_t buckets = table.getBucketCount();
  for (uint32_t i = 0; i < buckets; ++i) {
    StateKey *chain = table.takeBucket(i);
    while (chain) {
      StateKey *key = chain;
      chain = chain->next;
      // Waiting (locked) and touched keys survive, and the unchanged shift puts them back into
      // bucket i.
      if (key->flags & (StateKey::kLocked | StateKey::kTouched)) {
        table.relink(key); // back into bucket i, without doubling the table
      } else {
        --count;
        freeKey(key);
      }
    }
  }
}

void AbstractStateSet::freeAll() {
  const uint32_t buckets = table.getBucketCount();
  // Stops once every counted key is freed, skipping the remaining empty buckets.
  for (uint32_t i = 0; i < buckets && count > 0; ++i) {
    StateKey *chain = table.takeBucket(i);
    while (chain) {
      StateKey *key = chain;
      chain = chain->next;
      --count;
      freeKey(key);
    }
  }
  count = 0;
}

SetEnumerator *AbstractStateSet::enumerate() { return new Enumerator(table); }

void AbstractStateSet::Enumerator::advance(StateKey *from) {
  current = from;
  // Skips empty buckets, so next visits keys bucket by bucket in chain order.
  while (!current && bucket < table.getBucketCount())
    current = table.bucket(bucket++);
}

bool AbstractStateSet::Enumerator::next(const void *&key) {
  if (!current)
    return false;
  key = current;
  advance(current->next);
  return true;
}

} // namespace storage

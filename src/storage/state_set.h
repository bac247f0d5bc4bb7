// State sets: hash tables of stored symbolic states (keys) indexed by their
// discrete part, deciding whether a new state is covered by a stored one by
// zone inclusion refined by the state cost.
//
// Keys are handed out to the lists above (orders hold them, a loan names
// one) and protected by two flags:
//   - locked: referenced from a waiting order or lent out; such a key is
//     never freed while the mark holds, even when a larger state supersedes
//     it; instead it is forwarded to the key that replaced it;
//   - touched: survives `clear` (the sweep-line list keeps states found
//     behind its current layer).
#ifndef ZARVIK_STORAGE_STATE_SET_H
#define ZARVIK_STORAGE_STATE_SET_H

#include "base/object.h"
#include "pipeline/connectable.h"
#include "storage/key_slab.h"

#include <cstdint>

namespace model {
class GlobalState;
}

namespace storage {

/// What insert answers (bits).
enum : int {
  kAccepted = 1, ///< the state was not covered
  kHandedOut = 2 ///< a key was locked and written to `out`: the caller queues it
};

/// Whether `insert` locks the key that covers, absorbs or stores the state
/// and hands it out.
enum class Lock : bool { kNo, kYes };
/// Whether `insert` marks that key touched.
enum class Touch : bool { kNo, kYes };

/// Walks keys; false at the end.
class SetEnumerator : public base::Object {
public:
  virtual bool next(const void *&key) = 0;
};

/// The set interface. Keys are opaque pointers that the set hands out.
class StateSet : public pipeline::Connectable {
public:
  /// Stores the state unless a stored key covers it. Returns 0 when covered;
  /// kAccepted when stored or merged; kAccepted | kHandedOut when, with
  /// Lock::kYes, a key was locked and written to `out`. With Touch::kYes the
  /// key that covers, absorbs or stores the state is marked touched. The
  /// state stays the caller's (the convex-hull kind may widen its zone).
  virtual int insert(model::GlobalState *state, Lock lock, const void **out, Touch touch) = 0;
  /// Whether a stored key covers the state; stores nothing (the convex-hull
  /// kind may widen the state's zone).
  virtual bool contains(model::GlobalState *state) = 0;
  /// Takes the resolved key out of the table (nothing when it is already
  /// out); frees it and the stubs leading to it unless it is locked.
  virtual void remove(const void *key) = 0;
  /// Writes the resolved key's state into a caller's state block.
  virtual void load(const void *key, model::GlobalState *state) = 0;
  /// Resolves the key, freeing the stubs on the way, unlocks it, and frees it
  /// when it is no longer in the table.
  virtual void release(const void *key) = 0;
  /// The resolved key is in the table.
  virtual bool isLive(const void *key) = 0;
  /// The resolved key is touched.
  virtual bool isTouched(const void *key) = 0;
  /// Frees every key of the table that is neither locked nor touched.
  virtual void clear() = 0;
  /// Every key of the table, bucket by bucket, each chain from its head. The
  /// caller owns the result (a counted object: take a reference or delete
  /// it); it must not outlive the set, and no key may be added or removed
  /// while it is in use.
  virtual SetEnumerator *enumerate() = 0;
  /// An empty set of the same kind and settings, not yet activated.
  virtual StateSet *clone() const = 0;
  /// Keys in the table.
  virtual int size() const { return 0; }
};

/// The first 16 bytes of every key: the chain link, the hash, the flags.
struct StateKey {
  enum : uint32_t { kLocked = 1, kForwarded = 2, kInTable = 4, kTouched = 8 };
  /// The next key of the chain while in the table; the forward target once
  /// forwarded.
  StateKey *next;
  uint32_t hash;
  uint32_t flags;

  /// The payload behind the header.
  uint32_t *words() { return reinterpret_cast<uint32_t *>(this + 1); }
  const uint32_t *words() const { return reinterpret_cast<const uint32_t *>(this + 1); }
  /// The key this stub was forwarded to (its `next` link is reused).
  StateKey *target() const { return next; }
};
static_assert(sizeof(StateKey) == 16, "a key header is two words of links and one of flags");

/// The chained table of a set's keys, as base::IntrusiveHashTable keeps its
/// nodes (2^k buckets by the top k bits of the hash, new keys at the head of
/// their chain, doubling when the count exceeds twice the bucket count), for
/// keys whose flags share the header's last word. It starts with 16 buckets,
/// made at the first insertion, so that the many small sets of a sweep-line
/// exploration cost little; only the order of enumeration within a bucket
/// depends on that start.
class KeyTable {
public:
  KeyTable();
  ~KeyTable() { delete[] buckets; }
  KeyTable(const KeyTable &) = delete;
  KeyTable &operator=(const KeyTable &) = delete;

  StateKey *head(uint32_t hash) const { return buckets ? buckets[hash >> shift] : nullptr; }
  /// The first key from `start` on whose hash is `hash`, or null.
  static StateKey *findHash(uint32_t hash, StateKey *start) {
    while (start && start->hash != hash)
      start = start->next;
    return start;
  }
  /// Pushes the key at the head of its chain; may double the table (when
  /// that cannot be had, the table stays as it is). Throws std::bad_alloc
  /// only when the first bucket array cannot be had.
  void insert(StateKey *key);
  /// Pushes a key that was taken out with its bucket back into the table,
  /// never doubling it. Expects: the bucket array exists.
  void relink(StateKey *key);
  /// Unlinks a key of the table.
  void remove(StateKey *key);
  /// Detaches the chain of bucket i (the count drops by its length).
  StateKey *takeBucket(uint32_t i);
  StateKey *bucket(uint32_t i) const { return buckets ? buckets[i] : nullptr; }
  uint32_t getBucketCount() const { return bucketCount; }
  uint32_t getCount() const { return count; }
  size_t getBucketBytes() const { return buckets ? bucketCount * sizeof(StateKey *) : 0; }

private:
  void grow();
  StateKey **buckets;
  uint32_t bucketCount;
  uint32_t shift;
  uint32_t count = 0;
};

/// What a kind's comparison of a key with the prepared state answers.
enum class KeyMatch {
  kMerged, ///< the state was merged into the key
  kCovers, ///< the key covers the state
  kGoOn    ///< different, or the key was displaced with `displace`: go on
};

/// The table logic of every kind: locking, forwarding, touching, clearing.
/// Kinds supply the hash, the comparison and the payload.
class AbstractStateSet : public StateSet {
public:
  int insert(model::GlobalState *state, Lock lock, const void **out, Touch touch) override;
  bool contains(model::GlobalState *state) override;
  void remove(const void *key) override;
  void load(const void *key, model::GlobalState *state) override;
  void release(const void *key) override;
  bool isLive(const void *key) override;
  bool isTouched(const void *key) override;
  void clear() override;
  SetEnumerator *enumerate() override;
  int size() const override { return count; }

  /// Bytes held: key chunks and the bucket array, plus what a kind adds (the
  /// set object, stores, interned nodes). Untouched pool memory of an
  /// allocator is not counted, the words cut from it are.
  virtual size_t getMemoryBytes() const { return slab.getChunkBytes() + table.getBucketBytes(); }

  /// Walks the table bucket by bucket in index order, each chain from its
  /// head.
  class Enumerator : public SetEnumerator {
  public:
    explicit Enumerator(const KeyTable &table) : table(table) { advance(nullptr); }
    bool next(const void *&key) override;

  private:
    void advance(StateKey *from);
    const KeyTable &table;
    uint32_t bucket = 0;
    StateKey *current = nullptr;
  };

protected:
  /// Keys of `keyBytes` bytes, header included.
  explicit AbstractStateSet(size_t keyBytes) : slab(keyBytes) {}
  /// Frees every key of the table (kinds call it from their destructors,
  /// while their payload owners still exist).
  void freeAll();

  /// Computes the state's hash and whatever the comparisons of this
  /// insertion or query need.
  virtual uint32_t prepare(model::GlobalState *state) = 0;
  /// A new key for the prepared state (flags and hash are set by the caller).
  virtual StateKey *makeKey(model::GlobalState *state) = 0;
  /// Frees a key and what its payload holds.
  virtual void freeKey(StateKey *key) = 0;
  /// Whether the key covers the prepared state, absorbed it, or neither.
  virtual KeyMatch compare(StateKey *key, model::GlobalState *state) = 0;
  /// Whether the key covers the prepared state.
  virtual bool covers(StateKey *key, model::GlobalState *state) = 0;
  /// Writes the key's state into the block.
  virtual void loadKey(const StateKey *key, model::GlobalState *state) = 0;

  /// Takes a superseded key out of the table during `compare`: the insertion
  /// inherits its touch mark; a locked key becomes the pending key (the first
  /// one only; later ones stay locked outside the table, dead); an unlocked
  /// key is freed.
  void displace(StateKey *key);

  KeySlab slab;

private:
  static StateKey *resolve(const void *key);
  /// Frees the stubs from `key` up to, not including, the resolved key.
  void freeStubs(StateKey *key);

  KeyTable table;
  StateKey *pending = nullptr;
  bool touchFlag = false;
  int count = 0;
};

} // namespace storage

#endif

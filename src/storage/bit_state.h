// Bit-state hashing: an explored state costs one bit of a large array, and
// of two states with the same bit only the first is explored (an
// under-approximation the model checker accounts for in its verdict).
#ifndef ZARVIK_STORAGE_BIT_STATE_H
#define ZARVIK_STORAGE_BIT_STATE_H

#include "base/handle.h"
#include "pipeline/statistics.h"
#include "storage/passed_waiting_list.h"
#include "storage/state_order.h"
#include "storage/state_set.h"

#include <cstdint>
#include <vector>

namespace storage {

/// The array of N bits (none until `make`).
class BitArray {
public:
  uint32_t getSize() const { return size; }
  /// keys::PASSEDSIZE: a positive size other than the current one drops the
  /// array and takes the size; 0 or less is ignored.
  void resize(const int *bits);
  /// Makes the array, all clear, when there is none and the size is positive.
  void make();
  bool isMade() const { return !words.empty(); }
  /// The bit of a state: hashWords over the location ids (seed 0), then the
  /// integer variables, then the dim * dim bounds, modulo N.
  /// Expects: a positive size.
  uint32_t bitOf(const model::GlobalState *state);
  bool test(uint32_t bit) const { return (words[bit >> 5] >> (bit & 31)) & 1; }
  void set(uint32_t bit) { words[bit >> 5] |= 1u << (bit & 31); }
  /// Sets the bit; true when it was clear.
  bool testAndSet(uint32_t bit) {
    const bool was = test(bit);
    set(bit);
    return !was;
  }
  void clearAll();
  /// Bytes of the array.
  size_t getBytes() const { return words.size() * sizeof(uint32_t); }

private:
  uint32_t size = 0;
  std::vector<uint32_t> words;
  std::vector<int32_t> ids; // scratch for the location ids
};

/// Explored states live only as bits; the waiting states, and only they, are
/// stored in a SharedStateSet, their keys queued with their bits.
class BitStateHashingPassedWaitingList : public CompoundPassedWaitingList,
                                         public pipeline::AbstractStatisticsProvider,
                                         public GlobalStateReference {
public:
  /// Owns both, also when it fails.
  BitStateHashingPassedWaitingList(StateSet *set, StateOrder<BitKey> *order);
  ~BitStateHashingPassedWaitingList() override;

  /// keys::PASSEDSIZE sets the number of bits (see BitArray::resize);
  /// keys::STATISTICS registers "Load".
  void setProperty(const char *key, void *value) override;
  /// Makes the bit array. Throws Bug when no positive size has arrived.
  void activate() override;

  /// Inserts into the waiting set; a handed-out key is queued with its bit.
  /// The bits are not consulted.
  bool put(model::GlobalState *state) override;
  /// Pops until a live key whose bit is clear; every other popped key is
  /// released, and a live one (its bit set since it was queued) is removed
  /// from the waiting set first.
  bool get(GlobalStateReference *&ref) override;
  void load(model::GlobalState *state) override;
  /// With Forget::kNo the state's bit is set; either way the key leaves the
  /// waiting set.
  void release(Forget forget) override;

  size_t size() const override { return static_cast<size_t>(order->size()); }
  /// Null: explored states are not kept.
  pipeline::Source<GlobalStateReference *> *enumeratePassed() override { return nullptr; }
  /// Tests and sets the state's bit; true when it was clear.
  bool addPassed(model::GlobalState *state) override;
  void clear() override;
  /// 1: waiting entries. Throws Bug "Unknown statistics ID" otherwise.
  int getStatistic(int id) override;

  const BitArray &getBits() const { return bits; }
  StateSet *getSet() const { return set; }

private:
  /// Throws Bug when no positive size has arrived.
  void makeBits();

  BitArray bits;
  StateSet *set;
  StateOrder<BitKey> *order;
  BitKey current{0, nullptr};
};

/// The bit-state passed list of the liveness searches: 65536 bits until
/// keys::PASSEDSIZE says otherwise.
class BitStatePassedList : public PassedList {
public:
  BitStatePassedList();
  void setProperty(const char *key, void *value) override;
  void activate() override { bits.make(); }
  bool put(model::GlobalState *state) override;
  void clear() override;
  bool contains(model::GlobalState *state) override;

private:
  BitArray bits;
};

/// A list over a new SharedStateSet and a new order of (bit, key): kind 0 a
/// queue, 1 a stack.
BitStateHashingPassedWaitingList *newBitStateHashingPassedWaitingList(int orderKind);
PassedList *newBitStatePassedList();

} // namespace storage

#endif

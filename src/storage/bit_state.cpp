/*
 * Bit-state storage for the searches: BitArray hashes a state's location ids, integer variables
 * and zone bounds to one bit index below its size. BitStateHashingPassedWaitingList keeps waiting
 * states in a StateSet and queues each handed-out key with that state's bit in a StateOrder. get
 * hands out a key only while its bit is clear, and release sets the bit unless told to forget. A
 * positive size must arrive through keys::PASSEDSIZE before the bits are made, or makeBits throws
 * Bug. BitStatePassedList is the bit array alone, starting at 65536 bits.
 */
#include "storage/bit_state.h"

#include "base/exceptions.h"
#include "base/hash.h"
#include "model/control_state.h"
#include "model/global_state.h"
#include "pipeline/keys.h"
#include "storage/shared_state_set.h"
#include "storage/simple_passed_waiting_list.h"

#include <algorithm>
#include <memory>

namespace storage {

// ============================================================================
// BitArray

void BitArray::resize(const int *bits) {
  // Every index depends on size (h % size), so a new size drops the words and the next make
  // allocates anew.
  if (!bits || *bits <= 0 || static_cast<uint32_t>(*bits) == size)
    return;
  size = static_cast<uint32_t>(*bits);
  // Swapping with an empty vector frees the memory, not just the contents, so isMade turns false.
  std::vector<uint32_t>().swap(words);
}

void BitArray::make() {
  // Rounded up to whole 32-bit words: 33 bits take 2 words.
  if (words.empty() && size > 0)
    words.assign((size_t(size) + 31) / 32, 0);
}

void BitArray::clearAll() { std::fill(words.begin(), words.end(), 0); }

uint32_t BitArray::bitOf(const model::GlobalState *state) {
  const auto processes = static_cast<size_t>(state->processCount);
  // The ids are gathered into one contiguous run so they can be hashed as words.
  ids.resize(processes);
  for (size_t p = 0; p < processes; ++p)
    ids[p] = state->location(static_cast<int32_t>(p))->id;
  // Each hash seeds the next, so locations, variables and bounds all feed one value.
  uint32_t h = base::hashWords(reinterpret_cast<const uint32_t *>(ids.data()), processes, 0);
  h = base::hashWords(reinterpret_cast<const uint32_t *>(state->variableValues()),
                      static_cast<size_t>(state->variableCount()), h);
  const uint32_t dim = state->zone->getDim();
  h = base::hashWords(reinterpret_cast<const uint32_t *>(state->zone->bounds()), size_t(dim) * dim,
                      h);
  // A size of 0 would divide by zero; makeBits refuses it before any use.
  return h % size;
}

// ============================================================================
// BitStateHashingPassedWaitingList

BitStateHashingPassedWaitingList::BitStateHashingPassedWaitingList(StateSet *set,
                                                                   StateOrder<BitKey> *order)
    : set(set), order(order) {
  // Held here so that the order is still freed if adding the set throws.
  std::unique_ptr<StateOrder<BitKey>> ownedOrder(order);
  parts.add(set); // owns the set even when it fails
  parts.add(ownedOrder.release());
}

BitStateHashingPassedWaitingList::~BitStateHashingPassedWaitingList() { clear(); }

void BitStateHashingPassedWaitingList::setProperty(const char *key, void *value) {
  CompoundPassedWaitingList::setProperty(key, value);
  if (key == pipeline::keys::PASSEDSIZE)
    bits.resize(static_cast<const int *>(value));
  else if (key == pipeline::keys::STATISTICS)
    registerListStatistics(*this, value, ListStatistics::kLoadOnly);
}

void BitStateHashingPassedWaitingList::activate() {
  CompoundPassedWaitingList::activate();
  makeBits();
}

void BitStateHashingPassedWaitingList::makeBits() {
  if (bits.getSize() == 0)
    throw Bug("Bit-state hashing needs a positive passed-list size");
  bits.make();
}

bool BitStateHashingPassedWaitingList::put(model::GlobalState *state) {
  const void *key = nullptr;
  const int flags = set->insert(state, Lock::kYes, &key, Touch::kNo);
  // Only a handed-out key enters the order; the bits are checked later, in get.
  if (flags & kHandedOut)
    order->push(state, BitKey(bits.bitOf(state), key));
  return (flags & kAccepted) != 0;
}

bool BitStateHashingPassedWaitingList::get(GlobalStateReference *&ref) {
  // get may come before activate; the array is then made here.
  if (!bits.isMade())
    makeBits();
  BitKey item;
  while (order->pop(item)) {
    const bool live = set->isLive(item.second);
    // A set bit means a state with the same bit was explored after this one was queued.
    if (live && !bits.test(item.first)) {
      current = item;
      ref = this;
      return true;
    }
    // An explored state with the same bit: it must not stay stored, or it
    // would cover later states that are never explored either.
    if (live)
      set->remove(item.second);
    set->release(item.second);
  }
  return false;
}

void BitStateHashingPassedWaitingList::load(model::GlobalState *state) {
  set->load(current.second, state);
}

void BitStateHashingPassedWaitingList::release(Forget forget) {
  if (!current.second)
    return;
  // With Forget::kYes the bit stays clear, so a later state with the same bit can still be
  // explored.
  if (forget == Forget::kNo)
    bits.set(current.first);
  set->remove(current.second);
  set->release(current.second);
  // Resetting current makes a second release do nothing.
  current = BitKey(0, nullptr);
}

bool BitStateHashingPassedWaitingList::addPassed(model::GlobalState *state) {
  if (!bits.isMade())
    makeBits();
  return bits.testAndSet(bits.bitOf(state));
}

void BitStateHashingPassedWaitingList::clear() {
  // The handed-out key is dropped without marking its bit, then every queued key is released.
  release(Forget::kYes);
  BitKey item;
  while (order->pop(item))
    set->release(item.second);
  set->clear();
  bits.clearAll();
}

int BitStateHashingPassedWaitingList::getStatistic(int id) {
  if (id == 1)
    return order->size();
  throw Bug("Unknown statistics ID");
}

// ============================================================================
// BitStatePassedList

BitStatePassedList::BitStatePassedList() {
  // Default size until keys::PASSEDSIZE gives another.
  const int initial = 65536;
  bits.resize(&initial);
}

void BitStatePassedList::setProperty(const char *key, void *value) {
  if (key == pipeline::keys::PASSEDSIZE)
    bits.resize(static_cast<const int *>(value));
}

bool BitStatePassedList::put(model::GlobalState *state) {
  // make does nothing once the array exists; true means the bit was clear, so the state counts as
  // new.
  bits.make();
  return bits.testAndSet(bits.bitOf(state));
}

void BitStatePassedList::clear() { bits.clearAll(); }

bool BitStatePassedList::contains(model::GlobalState *state) {
  // Before the array is made, no state is contained.
  return bits.isMade() && bits.test(bits.bitOf(state));
}

BitStateHashingPassedWaitingList *newBitStateHashingPassedWaitingList(int orderKind) {
  // Held so that a failure making the order still frees the set.
  std::unique_ptr<StateSet> set(new SharedStateSet());
  std::unique_ptr<StateOrder<BitKey>> order(newStateOrder<BitKey>(orderKind));
  // The list's memory is allocated before the arguments are evaluated.
  return new BitStateHashingPassedWaitingList(set.release(), order.release());
}

PassedList *newBitStatePassedList() { return new BitStatePassedList(); }

} // namespace storage

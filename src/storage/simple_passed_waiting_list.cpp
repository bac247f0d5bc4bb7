/*
 * Keeps every stored state in one state set and queues only the keys that the set hands out
 * locked. The lock keeps a waiting key from being freed when a better state displaces it. get pops
 * keys and skips any that are no longer live. release unlocks the current key. clear drains the
 * order before it clears the set, so keys that were waiting can be freed.
 */
#include "storage/simple_passed_waiting_list.h"

#include "base/exceptions.h"
#include "pipeline/keys.h"
#include "storage/convex_hull_state_set.h"
#include "storage/storage_state_set.h"

#include <memory>

namespace storage {

void registerListStatistics(pipeline::AbstractStatisticsProvider &provider, void *value,
                            ListStatistics which) {
  // The collector is set even when null, before the early return.
  auto *collector = static_cast<pipeline::StatisticsCollector *>(value);
  provider.setCollector(collector);
  if (!collector)
    return;
  const char *const category = "Passed/Waiting set";
  if (which == ListStatistics::kLoadOnly) {
    collector->add({1, &provider, category, "Load", "states", false, false, 0});
    return;
  }
  collector->add({1, &provider, category, "Size", "states", false, false, 0});
  collector->add({2, &provider, category, "Load", "states", false, false, 0});
}

SimplePassedWaitingList::SimplePassedWaitingList(StateSet *set, StateOrder<const void *> *order)
    : set(set), order(order) {
  // Holding the order here deletes it if adding the set throws.
  std::unique_ptr<StateOrder<const void *>> ownedOrder(order);
  parts.add(set); // owns the set even when it fails
  parts.add(ownedOrder.release());
}

SimplePassedWaitingList::~SimplePassedWaitingList() {
  // Skipped for a list with a missing part, since clear uses both.
  if (set && order)
    clear();
}

void SimplePassedWaitingList::setProperty(const char *key, void *value) {
  CompoundPassedWaitingList::setProperty(key, value);
  if (key == pipeline::keys::STATISTICS)
    registerListStatistics(*this, value, ListStatistics::kSizeAndLoad);
}

bool SimplePassedWaitingList::put(model::GlobalState *state) {
  const void *key = nullptr;
  const int flags = set->insert(state, Lock::kYes, &key, Touch::kNo);
  // Only a handed-out key is queued. An accepted state whose key is already locked is already
  // waiting. A state that took the place of a displaced waiting key reuses that key's queue entry
  // through forwarding.
  if (flags & kHandedOut)
    order->push(state, key);
  return (flags & kAccepted) != 0;
}

bool SimplePassedWaitingList::get(GlobalStateReference *&ref) {
  const void *key;
  while (order->pop(key)) {
    // isLive follows forwarding. A key that was displaced without being forwarded is dead and is
    // released, which frees it.
    if (set->isLive(key)) {
      current = key;
      ref = this;
      return true;
    }
    set->release(key);
  }
  return false;
}

void SimplePassedWaitingList::load(model::GlobalState *state) { set->load(current, state); }

void SimplePassedWaitingList::release(Forget forget) {
  if (!current)
    return;
  // remove takes the locked key out of the table without freeing it; release then frees it,
  // because it is no longer in the table.
  if (forget == Forget::kYes)
    set->remove(current);
  set->release(current);
  current = nullptr;
}

pipeline::Source<GlobalStateReference *> *SimplePassedWaitingList::enumeratePassed() {
  return new Enum(set);
}

bool SimplePassedWaitingList::addPassed(model::GlobalState *state) {
  const void *key = nullptr;
  // Unlocked, so the state is stored as passed but never queued.
  return (set->insert(state, Lock::kNo, &key, Touch::kNo) & kAccepted) != 0;
}

void SimplePassedWaitingList::clear() {
  // The loan goes first, then every queued key is unlocked, so set->clear can free those keys
  // unless they are touched.
  release(Forget::kNo);
  const void *key;
  while (order->pop(key))
    set->release(key);
  set->clear();
}

int SimplePassedWaitingList::getStatistic(int id) {
  switch (id) {
  case 1:
    return set->size();
  case 2:
    return order->size();
  default:
    throw Bug("Unknown statistics ID");
  }
}

bool SimplePassedWaitingList::Enum::get(GlobalStateReference *&ref) {
  // Keys come in the set enumerator's order, and each becomes the current loan.
  if (!keys->next(current))
    return false;
  ref = this;
  return true;
}

SimplePassedWaitingList *newSimplePassedWaitingList(StateSet *set, int orderKind) {
  std::unique_ptr<StateSet> ownedSet(set);
  std::unique_ptr<StateOrder<const void *>> order(newStateOrder<const void *>(orderKind));
  // The list's memory is allocated before the arguments are evaluated: when
  // that fails, the parts are still owned here.
  return new SimplePassedWaitingList(ownedSet.release(), order.release());
}

SimplePassedWaitingList *makeSimplePassedWaitingList(int orderKind, int setKind) {
  switch (setKind) {
  case 0:
    // Kind 0 gives a StorageStateSet, kind 1 a ConvexHullStateSet; any other kind gives null.
    return newSimplePassedWaitingList(new StorageStateSet(), orderKind);
  case 1:
    return newSimplePassedWaitingList(new ConvexHullStateSet(), orderKind);
  default:
    return nullptr;
  }
}

} // namespace storage

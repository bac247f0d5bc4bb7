// The passed lists of the liveness and leads-to searches over a state set.
#ifndef ZARVIK_STORAGE_PASSED_LISTS_H
#define ZARVIK_STORAGE_PASSED_LISTS_H

#include "storage/passed_waiting_list.h"
#include "storage/state_set.h"

#include <memory>

namespace storage {

/// A passed list over a state set it owns; activate, reset and setProperty go
/// to the set unchanged.
class SimplePassedList : public PassedList {
public:
  explicit SimplePassedList(StateSet *set) : set(set) {}
  void activate() override { set->activate(); }
  void reset() override { set->reset(); }
  void setProperty(const char *key, void *value) override { set->setProperty(key, value); }
  bool put(model::GlobalState *state) override;
  void clear() override { set->clear(); }
  bool contains(model::GlobalState *state) override { return set->contains(state); }
  StateSet *getSet() const { return set.get(); }

private:
  std::unique_ptr<StateSet> set;
};

/// Over a new StorageStateSet.
PassedList *newStoragePassedList();
/// Over a new ConvexHullStateSet.
PassedList *newConvexHullPassedList();

} // namespace storage

#endif

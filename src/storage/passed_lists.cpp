/*
 * Makes passed lists that each own a new storage or convex-hull state set.
 */
#include "storage/passed_lists.h"

#include "storage/convex_hull_state_set.h"
#include "storage/storage_state_set.h"

namespace storage {

bool SimplePassedList::put(model::GlobalState *state) {
  const void *key = nullptr;
  // Inserting unlocked never hands out a key, so the key stays unused.
  return (set->insert(state, Lock::kNo, &key, Touch::kNo) & kAccepted) != 0;
}

PassedList *newStoragePassedList() { return new SimplePassedList(new StorageStateSet()); }

PassedList *newConvexHullPassedList() { return new SimplePassedList(new ConvexHullStateSet()); }

} // namespace storage

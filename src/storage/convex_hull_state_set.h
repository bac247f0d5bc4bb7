// The over-approximating state set: one zone per discrete part, widened to
// the convex hull of every zone stored for it.
#ifndef ZARVIK_STORAGE_CONVEX_HULL_STATE_SET_H
#define ZARVIK_STORAGE_CONVEX_HULL_STATE_SET_H

#include "model/system.h"
#include "storage/state_set.h"

#include <cstdint>
#include <vector>

namespace storage {

/// A key holds a complete state block (laid out by GlobalState::cloneInto)
/// behind its header; its size is sizeof(StateKey) + System::stateSize,
/// taken when keys::SYSTEM arrives. The cost takes no part.
class ConvexHullStateSet : public AbstractStateSet {
public:
  ConvexHullStateSet();
  ~ConvexHullStateSet() override;

  /// keys::SYSTEM: counted reference, process count and key size; another
  /// system is taken only while the set is empty. keys::REDUCE is ignored.
  void setProperty(const char *key, void *value) override;
  StateSet *clone() const override;
  size_t getMemoryBytes() const override {
    return AbstractStateSet::getMemoryBytes() + sizeof(*this) +
           locationIds.capacity() * sizeof(int32_t);
  }

protected:
  uint32_t prepare(model::GlobalState *state) override;
  StateKey *makeKey(model::GlobalState *state) override;
  void freeKey(StateKey *key) override { slab.free(key); }
  KeyMatch compare(StateKey *key, model::GlobalState *state) override;
  bool covers(StateKey *key, model::GlobalState *state) override;
  void loadKey(const StateKey *key, model::GlobalState *state) override;

private:
  static model::GlobalState *stateOf(const StateKey *key) {
    return reinterpret_cast<model::GlobalState *>(const_cast<StateKey *>(key) + 1);
  }
  void takeSystem(model::System *s);

  model::SystemHandle system;
  int32_t processCount = 0;
  std::vector<int32_t> locationIds;
};

} // namespace storage

#endif

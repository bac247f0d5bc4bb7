// The passed/waiting list of exact and convex-hull explorations: one state
// set holds every stored state, one order holds the waiting keys.
#ifndef ZARVIK_STORAGE_SIMPLE_PASSED_WAITING_LIST_H
#define ZARVIK_STORAGE_SIMPLE_PASSED_WAITING_LIST_H

#include "base/handle.h"
#include "pipeline/statistics.h"
#include "storage/passed_waiting_list.h"
#include "storage/state_order.h"
#include "storage/state_set.h"

namespace storage {

/// Which statistics a list registers: "Size" (id 1) and "Load" (id 2), or
/// only "Load" (id 1).
enum class ListStatistics : bool { kSizeAndLoad, kLoadOnly };

/// Registers the list statistics of a list under the category "Passed/Waiting
/// set", unit "states", with the collector `value` (a
/// pipeline::StatisticsCollector*).
void registerListStatistics(pipeline::AbstractStatisticsProvider &provider, void *value,
                            ListStatistics which);

class SimplePassedWaitingList : public CompoundPassedWaitingList,
                                public pipeline::AbstractStatisticsProvider,
                                public GlobalStateReference {
public:
  /// Owns both, also when it fails; either may be null only for a list that
  /// is never used.
  SimplePassedWaitingList(StateSet *set, StateOrder<const void *> *order);
  /// Lets the waiting keys go (clear) before the parts are deleted.
  ~SimplePassedWaitingList() override;

  /// Forwards to the set and the order; keys::STATISTICS registers "Size"
  /// and "Load".
  void setProperty(const char *key, void *value) override;

  /// Inserts with lock; a handed-out key is queued. True when stored.
  bool put(model::GlobalState *state) override;
  /// Pops keys until a live one, which becomes the loan; dead keys popped on
  /// the way are released. False, with no loan, when nothing waits.
  bool get(GlobalStateReference *&ref) override;
  void load(model::GlobalState *state) override;
  /// With Forget::kYes the key leaves the set first; then it is unlocked.
  void release(Forget forget) override;

  size_t size() const override { return static_cast<size_t>(order->size()); }
  pipeline::Source<GlobalStateReference *> *enumeratePassed() override;
  bool addPassed(model::GlobalState *state) override;
  void clear() override;
  int passedCount() const override { return set->size(); }
  /// 1: stored states; 2: waiting entries. Throws Bug "Unknown statistics
  /// ID" for any other id.
  int getStatistic(int id) override;

  StateSet *getSet() const { return set; }

  /// A source over every stored state, in the set's order; release does
  /// nothing. It must not outlive the list, and no state may be stored
  /// while it is in use.
  class Enum : public pipeline::Source<GlobalStateReference *>, public GlobalStateReference {
  public:
    explicit Enum(StateSet *set) : set(set), keys(set->enumerate()) {}
    bool get(GlobalStateReference *&ref) override;
    void load(model::GlobalState *state) override { set->load(current, state); }
    void release(Forget) override {}

  private:
    StateSet *set; // not owned
    base::Handle<SetEnumerator> keys;
    const void *current = nullptr;
  };

private:
  StateSet *set;
  StateOrder<const void *> *order;
  const void *current = nullptr;
};

/// A list over `set` (owned, also when it fails) and a new order: kind 0 a
/// queue, 1 a stack.
SimplePassedWaitingList *newSimplePassedWaitingList(StateSet *set, int orderKind);
/// The same over a new set: kind 0 a StorageStateSet, 1 a ConvexHullStateSet;
/// null for another set kind.
SimplePassedWaitingList *makeSimplePassedWaitingList(int orderKind, int setKind);

} // namespace storage

#endif

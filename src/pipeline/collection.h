#ifndef ZARVIK_PIPELINE_COLLECTION_H
#define ZARVIK_PIPELINE_COLLECTION_H

#include "pipeline/connectable.h"

#include <vector>

namespace pipeline {

/// An owning group of pipeline elements.
///
/// Broadcasts reach the members newest first (the member added last is
/// reached first), and destroying the collection deletes them in the same
/// order. Members are held through their Connectable part, so filters, sinks
/// and buffers are held alike. An element added while a broadcast runs is
/// not reached by that broadcast.
class ConnectableCollection {
public:
  ConnectableCollection() = default;
  ConnectableCollection(const ConnectableCollection &) = delete;
  ConnectableCollection &operator=(const ConnectableCollection &) = delete;

  /// Deletes every member, newest first.
  virtual ~ConnectableCollection();

  /// Takes ownership of `element`, also when it fails: out of memory, the
  /// element is deleted and std::bad_alloc passes on. So `add(new X())`
  /// never leaks. Null is ignored.
  /// Expects: `element` is heap-allocated and owned by nobody else.
  void add(Connectable *element);

  /// The same operation on every member, newest first.
  void activate();
  void reset();
  void setProperty(const char *key, void *value);

  /// Number of members.
  size_t size() const { return members.size(); }

private:
  std::vector<Connectable *> members; // oldest first
};

/// A filter that owns its inner stages in a collection and passes activate,
/// reset and setProperty on to them (and does nothing else with them).
/// Destroying it deletes the inner stages, newest first, before the filter
/// part goes. `put` is each compound stage's own.
template <class In, class Out> class CompoundFilter : public AbstractFilter<In, Out> {
public:
  void activate() override { collection.activate(); }
  void reset() override { collection.reset(); }
  void setProperty(const char *key, void *value) override { collection.setProperty(key, value); }

protected:
  ConnectableCollection collection;
};

} // namespace pipeline

#endif

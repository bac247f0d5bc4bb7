// The order in which waiting entries come back: first in first out for a
// breadth-first search, last in first out for depth-first searches.
#ifndef ZARVIK_STORAGE_STATE_ORDER_H
#define ZARVIK_STORAGE_STATE_ORDER_H

#include "pipeline/connectable.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace model {
class GlobalState;
}

namespace storage {

/// Items are held by value in one growing array, never a node per item.
/// Deleting an order drops its items without touching what they point to:
/// the owning list releases its waiting keys first. Every key is ignored.
template <class T> class StateOrder : public pipeline::Connectable {
public:
  /// Adds an item; the state is not looked at. Throws std::bad_alloc.
  virtual void push(model::GlobalState *state, const T &item) = 0;
  /// Takes the next item; false, leaving `item` untouched, when empty.
  virtual bool pop(T &item) = 0;
  virtual int size() const = 0;
  /// A new empty order of the same kind.
  virtual StateOrder *clone() const = 0;
  /// Bytes of the item array.
  virtual size_t getMemoryBytes() const = 0;
};

/// First in, first out, in a ring buffer whose capacity doubles as needed.
template <class T> class QueueOrder final : public StateOrder<T> {
public:
  void push(model::GlobalState *, const T &item) override {
    if (count == ring.size())
      grow();
    ring[(first + count) & (ring.size() - 1)] = item;
    ++count;
  }
  bool pop(T &item) override {
    if (count == 0)
      return false;
    item = ring[first];
    first = (first + 1) & (ring.size() - 1);
    --count;
    return true;
  }
  int size() const override { return static_cast<int>(count); }
  StateOrder<T> *clone() const override { return new QueueOrder(); }
  size_t getMemoryBytes() const override { return ring.capacity() * sizeof(T); }

private:
  void grow() {
    std::vector<T> bigger(ring.empty() ? 16 : 2 * ring.size());
    for (size_t i = 0; i < count; ++i)
      bigger[i] = ring[(first + i) & (ring.size() - 1)];
    ring.swap(bigger);
    first = 0;
  }
  std::vector<T> ring; // capacity a power of two (or none)
  size_t first = 0;
  size_t count = 0;
};

/// Last in, first out.
template <class T> class StackOrder final : public StateOrder<T> {
public:
  void push(model::GlobalState *, const T &item) override { items.push_back(item); }
  bool pop(T &item) override {
    if (items.empty())
      return false;
    item = items.back();
    items.pop_back();
    return true;
  }
  int size() const override { return static_cast<int>(items.size()); }
  StateOrder<T> *clone() const override { return new StackOrder(); }
  size_t getMemoryBytes() const override { return items.capacity() * sizeof(T); }

private:
  std::vector<T> items;
};

/// Order kind 1: a stack; every other kind (0 included): a queue.
template <class T> StateOrder<T> *newStateOrder(int kind) {
  if (kind == 1)
    return new StackOrder<T>();
  return new QueueOrder<T>();
}

/// The item of the bit-state list: the state's bit and its key.
using BitKey = std::pair<uint32_t, const void *>;

} // namespace storage

#endif

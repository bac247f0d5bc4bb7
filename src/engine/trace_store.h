// The log of an exploration's accepted transitions, from which diagnostic
// traces are rebuilt on demand.
//
// Every accepted transition is one entry (step, parent index); a state
// carries the index of the entry by which it was reached (its trace index).
// The model checker pushes a root entry (no step, parent -1) for the start
// state; entries are only appended and removed from the end.
#ifndef ZARVIK_ENGINE_TRACE_STORE_H
#define ZARVIK_ENGINE_TRACE_STORE_H

#include "base/handle.h"
#include "base/object.h"
#include "engine/trace.h"
#include "model/edge_array.h"

#include <cstdint>
#include <deque>

namespace engine {

/// A store of trace entries.
class TraceStore : public base::Object {
public:
  /// Appends the entry (step, parent) and returns its index, the previous
  /// size. `parent` is -1 for a root.
  virtual int32_t push(model::ConstEdgeArray step, int32_t parent) = 0;
  /// Removes the last entry. Expects: not empty (an empty store stays empty).
  virtual void pop() = 0;
  /// The steps from the root of `index`'s ancestry (excluded) to `index`
  /// (included), oldest first; a `NullTrace` for -1 or an index not below
  /// the size. The index of a root gives a trace of length 0.
  virtual base::Handle<Trace> createTraceFromRoot(int32_t index) const = 0;
  /// The steps after `from` down to and including `to`; `from` must be an
  /// ancestor of `to`. A `NullTrace` when from == to, to == -1 or either is
  /// not below the size. Throws Bug "Invalid arguments in call to
  /// MemoryTraceStore::createTrace" when the walk from `to` reaches a root
  /// without meeting `from`.
  virtual base::Handle<Trace> createTrace(int32_t from, int32_t to) const = 0;
  /// The number of entries.
  virtual int32_t size() const = 0;
};

/// One entry: the step and the index of the entry it was taken from.
struct TraceEntry {
  model::ConstEdgeArray step;
  int32_t parent;
};

/// The trace store kept in memory. Logging costs constant time; traces are
/// built only on demand, walking parent links back from their end.
class MemoryTraceStore : public TraceStore {
public:
  int32_t push(model::ConstEdgeArray step, int32_t parent) override;
  void pop() override;
  base::Handle<Trace> createTraceFromRoot(int32_t index) const override;
  base::Handle<Trace> createTrace(int32_t from, int32_t to) const override;
  int32_t size() const override { return static_cast<int32_t>(entries.size()); }

  /// Entry `index`. Expects 0 <= index < size().
  const TraceEntry &entry(int32_t index) const;

private:
  // Throws Bug unless the parent of entry `index` is an earlier entry.
  void checkParent(int32_t index) const;

  // Grows by blocks and never moves an entry.
  std::deque<TraceEntry> entries;
};

} // namespace engine

#endif

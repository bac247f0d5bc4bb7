// The interfaces through which an exploration stores its states.
//
// A passed/waiting list takes states on its sink side and keeps those that no
// stored state covers; they then wait. Its source side lends the waiting
// states back one at a time through a GlobalStateReference, which is the
// list itself (one loan per list, nothing allocated per state):
//   1. `get` makes the next waiting entry current and hands out the list;
//   2. the caller loads the state into a block of its own;
//   3. the caller releases the loan, with Forget::kYes when the state must not
//      cover later states, before it expands the state and before the next
//      `get` (a lent key that stayed locked during the expansion could be
//      superseded by a successor and its place lost).
#ifndef ZARVIK_STORAGE_PASSED_WAITING_LIST_H
#define ZARVIK_STORAGE_PASSED_WAITING_LIST_H

#include "base/object.h"
#include "pipeline/collection.h"
#include "pipeline/connectable.h"

#include <cstddef>

namespace model {
class GlobalState;
}

namespace storage {

/// Whether ending a loan also removes the lent state from the stored states.
enum class Forget : bool { kNo, kYes };

/// A lent state.
class GlobalStateReference : public base::Object {
public:
  /// Writes the lent state into the caller's block: locations, integer and
  /// meta variables, zone, trace index and store flag.
  virtual void load(model::GlobalState *state) = 0;
  /// Ends the loan; with Forget::kYes the state is removed from the stored
  /// states first. Nothing when no loan is open.
  virtual void release(Forget forget) = 0;
};

/// The store of an exploration (see the file comment). The state given to
/// `put` stays the caller's.
class PassedWaitingList : public pipeline::Buffer<model::GlobalState, GlobalStateReference *> {
public:
  /// Stores the state unless a stored state covers it; true when stored
  /// (then it also waits).
  bool put(model::GlobalState *state) override = 0;
  /// Number of waiting entries.
  size_t size() const override = 0;
  /// A source that lends every stored state once (same protocol; release
  /// does nothing), owned by the caller; null when the list cannot.
  virtual pipeline::Source<GlobalStateReference *> *enumeratePassed() = 0;
  /// Stores the state as passed without making it wait; true when new.
  virtual bool addPassed(model::GlobalState *state) = 0;
  /// Lets every waiting entry go and forgets every stored state; settings
  /// stay.
  virtual void clear() = 0;
  /// Number of stored states; 0 unless a list says otherwise.
  virtual int passedCount() const { return 0; }
};

/// A list made of parts (a set, an order) that it owns and to which it
/// forwards activate, reset and setProperty (the part added last first).
class CompoundPassedWaitingList : public PassedWaitingList {
public:
  void activate() override { parts.activate(); }
  void reset() override { parts.reset(); }
  void setProperty(const char *key, void *value) override { parts.setProperty(key, value); }

protected:
  pipeline::ConnectableCollection parts;
};

/// Answers whether a state is new (the liveness and leads-to searches).
class PassedList : public pipeline::Sink<model::GlobalState> {
public:
  /// True when no stored state covers the state; it is then stored.
  bool put(model::GlobalState *state) override = 0;
  /// Forgets every state.
  virtual void clear() = 0;
  /// Whether a stored state covers the state; stores nothing.
  virtual bool contains(model::GlobalState *state) = 0;
};

} // namespace storage

#endif

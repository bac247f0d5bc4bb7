#ifndef ZARVIK_PIPELINE_CONNECTABLE_H
#define ZARVIK_PIPELINE_CONNECTABLE_H

#include <cstddef>

// The vocabulary of pipeline stages. Items flow one at a time by nested
// calls: each `put` runs the stages downstream before it returns.
//
// Life cycle of a pipeline, as every owner runs it: create the stages and
// add each to an owning ConnectableCollection; connect every generator to
// the next stage's sink; broadcast setProperty once per key; broadcast
// activate; put the initial item; broadcast reset; delete the collection,
// which deletes every stage.
//
// Rules for items: `put` returns true when the item was accepted; a stage
// that forwards an item returns the downstream result; a stage that drops a
// state (rejects it or consumes it without forwarding) releases it to its
// system and returns false; a buffer copies what it accepts, the item passed
// in stays the caller's. Exceptions from stages pass through unchanged.
//
// Who owns a state is settled by the kind of sink alone, whether `put`
// returns or throws:
//   - an owning sink (the transition, successor, delay, extrapolation,
//     trace-recording, sorting, query and liveness stages) takes the state
//     at the call. Before an exception leaves its `put`, it has released the
//     state or handed it to a sink that then owns it, so its caller never
//     touches the state again;
//   - a borrowing sink (a buffer or list, a result sink, a detector, the
//     enumerating transition stage) never releases the state, also not when
//     it throws; its caller still owns it and releases it when the exception
//     passes through.
// Each stage's header says which kind it is. A stage that only forwards
// (it neither drops nor keeps states) is of its output's kind and must not
// throw before it forwards. So a state in flight is released exactly once
// when memory runs out anywhere in a chain.

namespace pipeline {

/// Root of every pipeline element. The base operations do nothing.
class Connectable {
public:
  virtual ~Connectable() = default;

  /// Called once, after the element is wired and configured and before any
  /// item flows.
  virtual void activate() {}

  /// Called after a run: drops what the run holds, before the element is
  /// deleted or reused.
  virtual void reset() {}

  /// One configuration value under one of the property keys of
  /// "pipeline/keys.h", recognised by the key's address, never its text. An
  /// element that does not know the key ignores it. The value is only lent
  /// for the duration of the call.
  virtual void setProperty(const char *key, void *value) {
    (void)key;
    (void)value;
  }
};

/// An element that accepts items.
template <class T> class Sink : public virtual Connectable {
public:
  /// Offers `item`; true when it was accepted.
  virtual bool put(T *item) = 0;
};

/// An element that hands out items.
template <class T> class Source : public virtual Connectable {
public:
  /// Fills `out` with the next item; false when none is left.
  virtual bool get(T &out) = 0;
};

/// Something that sends its output to a sink. Not itself a Connectable.
template <class T> class Generator {
public:
  virtual ~Generator() = default;
  /// Sets (or, for stages with several outputs, adds) the sink that
  /// receives the output. The sink is not owned.
  virtual void connect(Sink<T> *out) = 0;
};

/// A sink of In that generates Out.
template <class In, class Out> class Filter : public Sink<In>, public Generator<Out> {};

/// A filter that keeps one connected output, which it does not own: deleting
/// the filter never deletes its downstream stage. Base of most stages.
template <class In, class Out> class AbstractFilter : public Filter<In, Out> {
public:
  /// Stores `out` as the output (null allowed).
  void connect(Sink<Out> *out) override { output = out; }
  /// The connected output; null until connect.
  Sink<Out> *getOutput() const { return output; }

protected:
  Sink<Out> *output = nullptr;
};

/// A sink of In and a source of Out over one shared Connectable. Accepted
/// items are copied into the buffer's own storage.
template <class In, class Out> class Buffer : public Sink<In>, public Source<Out> {
public:
  /// The number of items waiting to be taken.
  virtual size_t size() const = 0;
};

} // namespace pipeline

#endif

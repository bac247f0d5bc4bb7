// Traces: reference-counted sequences of steps, read like an iterator.
//
// A step is the edge array of one transition. Traces copy their steps (the
// arrays themselves are interned and live to the end of the process), so a
// trace does not refer to the store it was made from.
#ifndef ZARVIK_ENGINE_TRACE_H
#define ZARVIK_ENGINE_TRACE_H

#include "base/handle.h"
#include "base/object.h"
#include "model/edge_array.h"

#include <cstdint>
#include <deque>

namespace engine {

/// A sequence of steps with a read position.
class Trace : public base::Object {
public:
  /// The read position goes back to the first step.
  virtual void rewind() = 0;
  /// Advances the read position by one step; nothing when at the end.
  virtual void next() = 0;
  /// The number of steps.
  virtual int32_t length() const = 0;
  /// The step at the read position. Expects: not at the end (a `NullTrace`
  /// answers the empty edge array even there).
  virtual model::ConstEdgeArray current() const = 0;
  /// True when the read position is past the last step.
  virtual bool atEnd() const = 0;
};

/// No step at all.
class NullTrace : public Trace {
public:
  void rewind() override {}
  void next() override {}
  int32_t length() const override { return 0; }
  /// The empty edge array of the run-time model.
  model::ConstEdgeArray current() const override;
  bool atEnd() const override { return true; }
};

/// Steps held in memory, filled from the front (a trace is rebuilt by walking
/// from its last step back to the first).
class MTSTrace : public Trace {
public:
  /// Puts `step` before every step held so far. Afterwards rewind before
  /// reading.
  void pushFront(model::ConstEdgeArray step) { steps.push_front(step); }

  void rewind() override { position = 0; }
  void next() override {
    if (position < steps.size())
      ++position;
  }
  int32_t length() const override { return static_cast<int32_t>(steps.size()); }
  model::ConstEdgeArray current() const override;
  bool atEnd() const override { return position >= steps.size(); }

private:
  std::deque<model::ConstEdgeArray> steps;
  size_t position = 0;
};

/// The steps of one trace followed by those of another.
class ConcatTrace : public Trace {
public:
  /// Holds counted references to both. Starts rewound.
  /// Expects: both not null.
  ConcatTrace(Trace *first, Trace *second);

  /// Rewinds both parts; reading starts with the first.
  void rewind() override;
  /// Advances the current part; when that part is then at its end, reading
  /// goes on with the second part (after the first) or ends (after the
  /// second).
  void next() override;
  int32_t length() const override { return first->length() + second->length(); }
  model::ConstEdgeArray current() const override;
  bool atEnd() const override { return part == nullptr; }

private:
  // Skips parts that have no step left, so that `current` never reads a
  // part at its end (a part may be empty when built directly).
  void settle();

  base::Handle<Trace> first;
  base::Handle<Trace> second;
  base::Handle<Trace> part; // the current part, or null at the end
};

/// The second trace when the first has no step, else the first when the
/// second has none, else a new `ConcatTrace` of both. Returns a new counted
/// reference. Expects: both not null.
base::Handle<Trace> concatTraces(Trace *first, Trace *second);

} // namespace engine

#endif

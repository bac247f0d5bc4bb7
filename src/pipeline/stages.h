#ifndef ZARVIK_PIPELINE_STAGES_H
#define ZARVIK_PIPELINE_STAGES_H

#include "pipeline/connectable.h"

#include <cassert>
#include <utility>
#include <vector>

// Stock stages. None owns the sinks it forwards to.

namespace pipeline {

/// Passes an item to the `then` sink only when the `condition` sink accepts
/// it. `connect` sets the condition sink; the derived stage sets `then`.
template <class T> class IfThenFork : public Filter<T, T> {
public:
  void connect(Sink<T> *out) override { condition = out; }

  /// True only when the condition sink accepts the item and then the `then`
  /// sink accepts it too; `then` is not asked after a rejection.
  /// Expects: both sinks set.
  bool put(T *item) override {
    assert(condition && then);
    return condition->put(item) && then->put(item);
  }

protected:
  Sink<T> *condition = nullptr;
  Sink<T> *then = nullptr;
};

/// A pass-through stage whose observer sees every item before it goes on and
/// the result after.
template <class T> class ObservableFilter : public AbstractFilter<T, T> {
public:
  class Observer {
  public:
    virtual ~Observer() = default;
    /// Whether `item` may go on; the default lets it.
    virtual bool before(T *item) {
      (void)item;
      return true;
    }
    /// What put answers, given the output's answer; the default keeps it.
    virtual bool after(bool accepted) { return accepted; }
  };

  /// `observer` is not owned; it may be null only for a stage that never
  /// receives an item.
  explicit ObservableFilter(Observer *observer) : observer(observer) {}

  /// When `before` refuses the item, false (the item is neither passed on
  /// nor released); otherwise `after` of the output's answer.
  /// Expects: observer and output set.
  bool put(T *item) override {
    assert(observer && this->output);
    if (!observer->before(item))
      return false;
    bool accepted = this->output->put(item);
    return observer->after(accepted);
  }

private:
  Observer *observer;
};

/// The sink list that Repeater and While share: `connect` appends, the
/// derived stage's `put` walks the sinks in the order of connection.
template <class T> class FanOut : public Filter<T, T> {
public:
  /// Appends `out` to the sinks.
  void connect(Sink<T> *out) override {
    assert(out);
    outputs.push_back(out);
  }
  /// Forgets every sink.
  void clear() { outputs.clear(); }

protected:
  std::vector<Sink<T> *> outputs;
};

/// Hands every item to all its sinks, in the order of connection, also after
/// a rejection. A sink that rejects a state does not release it here: the
/// sinks after it still receive the same state.
template <class T> class Repeater : public FanOut<T> {
public:
  /// True only when every sink accepted the item (true with no sinks).
  bool put(T *item) override {
    bool all = true;
    for (Sink<T> *out : this->outputs)
      all = out->put(item) && all;
    return all;
  }
};

/// Hands an item to its sinks in the order of connection and stops at the
/// first that rejects it.
template <class T> class While : public FanOut<T> {
public:
  /// True when every sink accepted the item (true with no sinks).
  bool put(T *item) override {
    for (Sink<T> *out : this->outputs)
      if (!out->put(item))
        return false;
    return true;
  }
};

/// A sink that answers each item with a function object: a plain function,
/// a lambda, or a member function bound to its object. F is called with a
/// T* and its result converted to bool.
template <class F, class T> class FunctionToSinkAdapter : public Sink<T> {
public:
  explicit FunctionToSinkAdapter(F function) : function(std::move(function)) {}

  bool put(T *item) override { return static_cast<bool>(function(item)); }

private:
  F function;
};

} // namespace pipeline

#endif

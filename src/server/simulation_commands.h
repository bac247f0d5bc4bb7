#ifndef ZARVIK_SERVER_SIMULATION_COMMANDS_H
#define ZARVIK_SERVER_SIMULATION_COMMANDS_H

// The commands with which a client simulates the model step by step, and the
// two stages of their one-shot successor pipeline.

#include <iosfwd>

#include "engine/transition_item.h"
#include "model/global_state.h"
#include "pipeline/connectable.h"

/// Narrows each transition's state by the guards of its edges and keeps a
/// copy of the narrowed state (the transition's source, as the client sees
/// it) while the item goes on to the successor stage.
class SourceFilter
    : public pipeline::AbstractFilter<engine::TransitionItem, engine::TransitionItem> {
public:
  SourceFilter() = default;
  SourceFilter(const SourceFilter &) = delete;
  SourceFilter &operator=(const SourceFilter &) = delete;
  /// Gives back a kept copy that an exception left behind.
  ~SourceFilter() override;

  /// Applies the guard of each edge of the item, in order, to its state
  /// (each narrowing the zone). When one cannot hold, the state is given
  /// back and the answer is false. Otherwise a copy of the narrowed state is
  /// kept while the item goes on, given back afterwards, and the output's
  /// answer returned. An owning sink (pipeline/connectable.h).
  /// Expects: output connected.
  bool put(engine::TransitionItem *item) override;

  /// The narrowed source of the transition going on now; null between items.
  const model::GlobalState *getSource() const { return source; }

private:
  model::GlobalState *source = nullptr;
};

/// Writes each transition that reaches it as a part of the transition list:
/// the source kept by its SourceFilter, the number of edges, one edge line
/// per edge, ".", the target state; then gives the target back, also when
/// writing fails (an owning sink, see pipeline/connectable.h).
class PrintTransitionSink : public pipeline::Sink<engine::TransitionItem> {
public:
  /// `source` and `out` are borrowed and must outlive the sink.
  PrintTransitionSink(const SourceFilter &source, std::ostream &out) : source(source), out(out) {}
  /// Always true. Expects: the SourceFilter holds the item's source.
  bool put(engine::TransitionItem *item) override;

private:
  const SourceFilter &source;
  std::ostream &out;
};

/// "getInitialState": answers "ok" and the initial state, delayed unless a
/// process is at an urgent or committed location or an urgent
/// synchronisation is enabled; the line "." alone instead when the
/// invariants of the initial locations do not hold.
/// Throws ProtocolError "No system received" without a model.
void handleGetInitialState(std::istream &in, std::ostream &out);

/// "getTransitions": reads a state text and answers "ok", the transition
/// list of that state (each enabled transition's source narrowed by its
/// guards, its edges and its target after the successor computation and the
/// delay, in the order the transition stage finds them), then each
/// deadlocked part of the state followed by "0" and ".", then ".". A state
/// whose zone is empty has neither.
/// Throws ProtocolError "No system received" (the state text is then read
/// and dropped) and the state reader's errors; nothing is written then.
void handleGetTransitions(std::istream &in, std::ostream &out);

/// "startState": makes a new model checker and sets the state text read as
/// the start state from which verification replays its traces; answers "ok"
/// and ".". When the text is refused, the start state is the new checker's
/// initial state. Throws as "getTransitions".
void handleStartState(std::istream &in, std::ostream &out);

#endif

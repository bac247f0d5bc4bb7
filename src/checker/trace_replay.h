// Replaying a trace: a trace records only the edges of each step, so the
// states along it are recomputed by taking those edges step by step through
// the engine's own successor and delay stages. A step may be taken from more
// than one state (a zone may split), so the replay keeps a layer of candidate
// states per step and finally picks the end state that meets the property.
//
// The delay is the plain one and nothing is extrapolated, as the simulator
// computes successors, so a client can follow the trace step by step; for a
// liveness trace the states may be wider than those of the search, while
// path and end state are exact.
//
// The result is a chain of `Path` nodes from the end back to the start.
#ifndef ZARVIK_CHECKER_TRACE_REPLAY_H
#define ZARVIK_CHECKER_TRACE_REPLAY_H

#include "base/handle.h"
#include "base/object.h"
#include "engine/filter_configuration.h"
#include "engine/trace.h"
#include "model/edge_array.h"
#include "model/global_state.h"
#include "model/tctl_expression.h"

#include <list>

namespace checker {

/// One step of a replayed trace: the edges taken and the state after them
/// (after the delay). A node keeps its parent alive, so a chain lives as long
/// as a reference to its last node. Releasing a chain walks it iteratively:
/// a long trace does not deepen the stack.
class Path : public base::Object {
public:
  /// Takes `state` (a state of its own, released with the node) and a
  /// reference to `parent` (null for the start node).
  Path(Path *parent, model::ConstEdgeArray edges, model::GlobalState *state);
  ~Path() override;
  Path(const Path &) = delete;
  Path &operator=(const Path &) = delete;

  /// Sets every ancestor's forward link to its child, from `end` back to the
  /// start, and returns the start node (the one without parent).
  /// Expects: end not null.
  static Path *linkForward(Path *end);

  Path *getParent() const { return parent; }
  /// The next node towards the end node linked by `linkForward`; null before
  /// and for the end node.
  Path *getForward() const { return forward; }
  /// The edges of the step that led here; the empty array for the start.
  model::ConstEdgeArray getEdges() const { return edges; }
  /// The state after the step; it stays the node's.
  model::GlobalState *getState() const { return state; }

private:
  Path *parent; // counted
  Path *forward = nullptr;
  model::ConstEdgeArray edges;
  model::GlobalState *state; // owned
};

/// One layer of candidate nodes.
using PathList = std::list<base::Handle<Path>>;

/// The replay proper: fills `nodes` with the nodes reached by the whole
/// trace, in the order found (the start node alone for a trace of length
/// 0; none when some step cannot be taken). `start` stays the caller's and
/// is not changed; the trace is rewound and read to its end.
/// Expects: the registry provides "new-successor-filter"; "delay-filter" is
/// optional.
void collectSuccessors(const engine::FilterConfiguration &registry, const model::GlobalState *start,
                       engine::Trace &trace, PathList &nodes);

/// The end node: the first node of the last layer whose state meets
/// `expression` (any part of it: the expression restricts a copy; for the
/// forms with the deadlock atom that QueryCutFilter decides, its exact
/// test), or without an expression the first node; null when there is none.
base::Handle<Path> chooseSuccessor(const engine::FilterConfiguration &registry,
                                   const model::GlobalState *start, engine::Trace &trace,
                                   model::TCTLExpression *expression);

} // namespace checker

#endif

// The sinks at the end of an exploration that collect what it finds.
//
//   StopSink       keeps a copy of the goal state and stops the exploration;
//   MinCostSink    keeps the goal of least cost and never stops, so the
//                  exploration runs to its end and prunes against that cost;
//   TraceStopSink  keeps the pair of trace indices a liveness search reports
//                  and stops it.
//
// Each sink is told its upstream stage (the exploration that feeds it) and
// sends it "old-kolmerat:STOP" or "old-kolmerat:MINCOST" through
// `setProperty`. A sink lives for one run; it does not own its upstream.
#ifndef ZARVIK_CHECKER_RESULT_SINKS_H
#define ZARVIK_CHECKER_RESULT_SINKS_H

#include "model/global_state.h"
#include "pipeline/connectable.h"

#include <cstdint>
#include <utility>

namespace checker {

/// The largest cost: no goal kept yet.
constexpr int32_t kNoCost = 0x3fffffff;

/// A pair of trace indices: (loop start, state that closes the loop) for a
/// cycle, (i, i) for a deadlocked or unboundedly delaying state i; -1 where
/// no trace store records the exploration.
using ResultItem = std::pair<int32_t, int32_t>;

/// Keeps a copy of the last goal received and asks the upstream to stop.
class StopSink : public pipeline::Sink<model::GlobalState> {
public:
  /// Sends "old-kolmerat:MINCOST" upstream with a pointer to the cost
  /// field (kNoCost at first). `upstream` is not owned and must outlive the
  /// sink; `cost` may be null.
  StopSink(pipeline::Connectable *upstream, model::CostFunction cost);
  /// Gives the kept copy back.
  ~StopSink() override;
  StopSink(const StopSink &) = delete;
  StopSink &operator=(const StopSink &) = delete;

  /// Keeps a clone of `state` in place of the previous one (given back),
  /// takes its cost when a cost function is set, sends "old-kolmerat:STOP"
  /// upstream; true. The state stays the caller's. The exploration may hand
  /// in further goals before it stops, so the copy kept is the last one.
  bool put(model::GlobalState *state) override;

  /// The kept copy, or null; it stays the sink's.
  model::GlobalState *getState() const { return state; }
  /// The kept copy's cost (kNoCost when none was taken).
  int32_t getCost() const { return cost; }

protected:
  /// Replaces the kept copy by a clone of `goal`.
  void keep(const model::GlobalState *goal);

  model::GlobalState *state = nullptr;
  int32_t cost = kNoCost;
  pipeline::Connectable *upstream;
  model::CostFunction costFunction;
};

/// Keeps the goal of least cost. Never stops the exploration, so with
/// shortest or fastest traces everything reachable is explored.
class MinCostSink : public StopSink {
public:
  /// Expects a cost function (asserted).
  MinCostSink(pipeline::Connectable *upstream, model::CostFunction cost);
  /// c := cost of `state`; when c is below the kept cost, keeps a clone of
  /// `state` (the earlier goal wins a tie) and sends "old-kolmerat:MINCOST"
  /// upstream again with a pointer to the new cost, so the exploration
  /// prunes against it. True in either case.
  bool put(model::GlobalState *state) override;
};

/// Keeps the pair a liveness search reports and stops the search.
class TraceStopSink : public pipeline::Sink<ResultItem> {
public:
  /// `upstream` is not owned and must outlive the sink.
  explicit TraceStopSink(pipeline::Connectable *upstream) : upstream(upstream) {}

  /// Stores both indices, sets found, sends "old-kolmerat:STOP" upstream;
  /// true.
  bool put(ResultItem *item) override;

  bool isFound() const { return found; }
  int32_t getFirst() const { return first; }
  int32_t getSecond() const { return second; }

private:
  int32_t first = -1;
  int32_t second = -1;
  pipeline::Connectable *upstream;
  bool found = false;
};

} // namespace checker

#endif

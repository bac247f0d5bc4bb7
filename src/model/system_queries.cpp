// The questions the exploration, the checkers and the simulator ask of the
// network as a whole about one state.
#include "model/system.h"

#include "base/exceptions.h"
#include "dbm/dbm.h"
#include "model/edge.h"
#include "model/tables.h"
#include "model/tctl_expression.h"

#include <utility>
#include <vector>

namespace model {

GlobalState *System::makeInitialState() {
  GlobalState *state = allocateState();
  for (int32_t p = 0; p < processCount(); ++p) {
    assert(processes[size_t(p)]->initial && "every process needs its initial location");
    state->setLocation(p, processes[size_t(p)]->initial);
  }
  state->zone->setZero();
  integerTable.setInitialValues(state->variables);
  metaTable.setInitialValues(state->metaVariables);
  return state;
}

bool System::checkInvariants(GlobalState &state) const {
  for (int32_t p = 0; p < state.processCount; ++p) {
    TCTLExpression *invariant = state.location(p)->invariant.get();
    if (!invariant)
      continue;
    try {
      if (!invariant->evaluate(state))
        return false;
    } catch (const CannotEvaluateExpression &error) {
      reportEvaluationFailure("Cannot evaluate invariant: ", error);
      return false;
    }
  }
  return true;
}

int32_t System::countCommitted(const GlobalState &state) const {
  int32_t count = 0;
  for (int32_t p = 0; p < state.processCount; ++p)
    count += state.location(p)->committed ? 1 : 0;
  return count;
}

bool System::hasUrgentLocation(const GlobalState &state) const {
  for (int32_t p = 0; p < state.processCount; ++p)
    if (state.location(p)->urgent)
      return true;
  return false;
}

bool System::hasUrgentSync(GlobalState &state) const {
  if (ChannelInfo::urgentChannelCount() == 0)
    return false;

  // Broadcast sends need no partner; the other processes that can use an
  // urgent channel become candidates, in process order.
  assert(urgentCandidates.size() >= size_t(state.processCount));
  size_t candidates = 0;
  for (int32_t p = 0; p < state.processCount; ++p) {
    const ControlState *location = state.location(p);
    for (const base::Handle<Edge> &edge : location->urgentBroadcastSends)
      if (edge->testGuard(state))
        return true;
    if (location->urgentChannels.any())
      urgentCandidates[candidates++] = p;
  }

  for (size_t a = 0; a < candidates; ++a) {
    const ControlState *first = state.location(urgentCandidates[a]);
    for (size_t b = a + 1; b < candidates; ++b) {
      const ControlState *second = state.location(urgentCandidates[b]);
      if (!first->urgentChannels.complements(second->urgentChannels))
        continue;
      for (const base::Handle<Edge> &e : first->urgentSyncEdges) {
        // A synchronisation value that cannot be evaluated takes this edge
        // out of the search; the next edge is tried.
        try {
          int64_t v = e->syncValue(state);
          if (!e->testGuard(state))
            continue;
          for (const base::Handle<Edge> &f : second->urgentSyncEdges) {
            int64_t w = f->syncValue(state);
            if (v + w == 0 && f->testGuard(state))
              return true;
          }
        } catch (const CannotEvaluateExpression &error) {
          reportEvaluationFailure("Cannot evaluate synchronisation: ", error);
        }
      }
    }
  }
  return false;
}

bool System::entersNoLoopEntry(ConstEdgeArray edges, const GlobalState &state) const {
  if (edges.isEmpty())
    return false;
  for (Edge *edge : edges)
    if (state.location(edge->process->number)->loopEntry)
      return false;
  return true;
}

namespace {

// A view that records what guards, invariants and updates would do to a zone
// instead of doing it: clock constraints and resets are collected in arrival
// order; integer and meta variables are private copies, so assignments are
// seen by later evaluations without touching the state.
class RegionRecorder final : public PublicState {
public:
  explicit RegionRecorder(GlobalState &state)
      : variables(state.variableValues(), state.variableValues() + state.variableCount()),
        metaVariables(state.metaVariableValues(),
                      state.metaVariableValues() + state.metaVariableCount()),
        state(state) {}
  ~RegionRecorder() override = default;

  int32_t *getVariables() override { return variables.data(); }
  int32_t *getMetaVariables() override { return metaVariables.data(); }
  bool constrain(const ClockConstraint *list, int32_t n) override {
    constraints.insert(constraints.end(), list, list + n);
    return true;
  }
  void resetClock(int32_t clock, int32_t value) override { resets.emplace_back(clock, value); }
  ControlState *getLocation(int32_t process) override { return state.location(process); }
  GlobalState *getGlobalState() override { return nullptr; }

  std::vector<int32_t> variables;
  std::vector<int32_t> metaVariables;
  std::vector<ClockConstraint> constraints;
  std::vector<std::pair<int32_t, int32_t>> resets;
  GlobalState &state;
};

} // namespace

bool System::predecessorZone(GlobalState &state, ConstEdgeArray edges, region *zone) const {
  assert(zone && !edges.isNull());
  RegionRecorder recorder(state);
  for (int32_t p = 0; p < state.processCount; ++p)
    if (TCTLExpression *invariant = state.location(p)->invariant.get())
      invariant->evaluate(recorder); // only its constraints matter
  for (Edge *edge : edges)
    edge->applyGuard(recorder);
  for (Edge *edge : edges)
    edge->applyUpdate(recorder);

  int32_t *bounds = zone->bounds();
  uint32_t dim = zone->getDim();
  // Undo the resets, the last first: before a reset the clock may have had
  // any value, provided that afterwards it had the one assigned.
  for (auto reset = recorder.resets.rbegin(); reset != recorder.resets.rend(); ++reset) {
    dbm_constrain_to_value(bounds, dim, uint32_t(reset->first), reset->second);
    dbm_free_clock(bounds, dim, uint32_t(reset->first));
  }
  const std::vector<ClockConstraint> &constraints = recorder.constraints;
  if (constraints.size() == 1)
    dbm_constrain_one(bounds, dim, constraints[0].i, constraints[0].j, constraints[0].raw);
  else
    dbm_constrain_n(bounds, dim, constraints.data(), uint32_t(constraints.size()));
  // The library may mark an empty result only on its diagonal; callers that
  // look at (0, 0) see it there too.
  if (dbm_is_empty(bounds, dim))
    bounds[0] = -1;
  return true;
}

} // namespace model

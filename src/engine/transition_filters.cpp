/*
 * Enumerates the transitions enabled in a global state from tables that activate builds once per
 * system. activate lays each location's outgoing edges out contiguously by location id and sizes
 * sender and receiver bucket ranges per channel. Per state, enumerate resets the bucket ends,
 * emits enabled internal edges at once, files synchronising edges by channel and direction, then
 * hands each channel to binary or broadcast. The two stages differ only in their emit callback:
 * one interns and collects the arrays before putting items, the other puts them straight on with
 * the caller's state.
 */
#include "engine/transition_filters.h"

#include "base/exceptions.h"
#include "model/edge.h"
#include "model/expression.h"
#include "model/network.h"
#include "model/process.h"
#include "model/tables.h"
#include "pipeline/keys.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>

namespace engine {

namespace {

// A value that does not fit its edge's computed value set is a compiler
// fault; going on would write past a bucket or drop the transition.
[[noreturn]] void outsideValues(int32_t value) {
  throw Bug("Synchronisation value %d lies outside the values computed for its edge", value);
}

} // namespace

// ---------------------------------------------------------------------------
// Configuration

void AbstractTransitionFilter::setProperty(const char *key, void *value) {
  if (key == pipeline::keys::SYSTEM) {
    system = static_cast<model::System *>(value);
  } else if (key == pipeline::keys::MINCOST) {
    // A null value leaves minCost as it was.
    if (value)
      minCost = *static_cast<const int *>(value);
  } else if (key == pipeline::keys::PRUNING) {
    // The value is the function pointer itself; null disables pruning, since enumerate tests the
    // pointer before calling it.
    pruning = reinterpret_cast<model::CostFunction>(value);
  }
}

void EnumeratingTransitionFilter::setProperty(const char *key, void *value) {
  if (key == pipeline::keys::SYSTEM)
    system = static_cast<model::System *>(value);
}

void AbstractTransitionFilter::activate() {
  if (!system)
    return; // nothing to size for; put expects a configured stage
  const auto &processes = system->getProcesses();
  processCount = static_cast<int32_t>(processes.size());
  // Channel ids run from 1 to channelCount; each per-channel array below is indexed by id - 1.
  channelCount = model::ChannelInfo::size();
  maxFanIn = 0;

  // Location ids are dense positions in the system's table.
  const int32_t locationCount = system->locationCount();

  // A prefix sum over per-location edge counts, one entry longer than the table so edgeStart[l +
  // 1] bounds location l; counts 2, 0, 3 give 0, 2, 2, 5.
  edgeStart.assign(static_cast<size_t>(locationCount) + 1, 0);
  outEdges.clear();
  std::vector<int32_t> senderTotal(static_cast<size_t>(channelCount), 0);
  std::vector<int32_t> receiverTotal(static_cast<size_t>(channelCount), 0);
  std::vector<int32_t> sendMax(static_cast<size_t>(channelCount), 0);
  std::vector<int32_t> receiveMax(static_cast<size_t>(channelCount), 0);
  std::vector<int32_t> sendHere(static_cast<size_t>(channelCount), 0);
  std::vector<int32_t> receiveHere(static_cast<size_t>(channelCount), 0);
  std::vector<int32_t> touched;

  // Count the outgoing edges per location first, so that each location's
  // edges sit together in `outEdges`.
  std::vector<int32_t> edgeCount(static_cast<size_t>(locationCount), 0);
  // location->id indexes the global table, while location->index selects the process's own
  // outgoing list.
  for (const auto &process : processes)
    for (const model::ControlState *location : process->locations)
      if (location)
        edgeCount[location->id] =
            static_cast<int32_t>(process->outgoing[static_cast<size_t>(location->index)].size());
  for (int32_t l = 0; l < locationCount; ++l)
    edgeStart[l + 1] = edgeStart[l] + edgeCount[l];
  outEdges.resize(static_cast<size_t>(edgeStart[locationCount]));

  // single[1] stays null, ending the one-edge array handed to internEdgeArray for each edge.
  model::Edge *single[2] = {nullptr, nullptr};
  for (const auto &process : processes) {
    std::fill(sendMax.begin(), sendMax.end(), 0);
    std::fill(receiveMax.begin(), receiveMax.end(), 0);
    for (const model::ControlState *location : process->locations) {
      if (!location)
        continue;
      const auto &outgoing = process->outgoing[static_cast<size_t>(location->index)];
      OutEdge *out = outEdges.data() + edgeStart[location->id];
      for (const auto &handle : outgoing) {
        model::Edge *edge = handle.get();
        single[0] = edge;
        out->edge = edge;
        out->single = model::internEdgeArray(model::ConstEdgeArray(single));
        // A constant synchronisation is read once here, so enumerate does not evaluate it per
        // state.
        auto *constant = dynamic_cast<const model::Constant *>(edge->sync.get());
        out->fixed = constant != nullptr;
        out->fixedSync = constant ? constant->getValue() : 0;
        ++out;
        // The multiset of this location's possible values, per channel.
        for (int32_t v : edge->syncValues) {
          if (v == 0 || v < -channelCount || v > channelCount)
            continue; // names no channel: refused when it occurs
          // A positive value sends on channel v and a negative one receives on channel -v; both
          // map to index |v| - 1.
          int32_t c = std::abs(v) - 1;
          if (sendHere[c] == 0 && receiveHere[c] == 0)
            touched.push_back(c);
          (v > 0 ? sendHere : receiveHere)[c]++;
        }
      }
      // A process sits in one location at a time, so per channel it needs only as many slots as
      // its busiest location: one location with two sends on a channel and another with one
      // reserve two sender slots. Only touched counters are reset, so this cost does not grow with
      // channelCount.
      for (int32_t c : touched) {
        sendMax[c] = std::max(sendMax[c], sendHere[c]);
        receiveMax[c] = std::max(receiveMax[c], receiveHere[c]);
        // maxFanIn, the most receivers one process can offer on one channel, becomes the width of
        // each groupTable row.
        maxFanIn = std::max(maxFanIn, receiveMax[c]);
        sendHere[c] = receiveHere[c] = 0;
      }
      touched.clear();
    }
    for (int32_t c = 0; c < channelCount; ++c) {
      senderTotal[c] += sendMax[c];
      receiverTotal[c] += receiveMax[c];
    }
  }

  // Receiver ranges follow all sender ranges in the one buckets array: sender totals 1, 2 and
  // receiver totals 3, 0 give senderStart 0, 1, 3, receiverStart 3, 6, 6 and six buckets.
  senderStart.assign(static_cast<size_t>(channelCount) + 1, 0);
  receiverStart.assign(static_cast<size_t>(channelCount) + 1, 0);
  for (int32_t c = 0; c < channelCount; ++c)
    senderStart[c + 1] = senderStart[c] + senderTotal[c];
  receiverStart[0] = senderStart[channelCount];
  for (int32_t c = 0; c < channelCount; ++c)
    receiverStart[c + 1] = receiverStart[c] + receiverTotal[c];
  // The ends start equal to the starts; enumerate moves them back the same way for each state.
  senderEnd.assign(senderStart.begin(), senderStart.end() - 1);
  receiverEnd.assign(receiverStart.begin(), receiverStart.end() - 1);
  buckets.assign(static_cast<size_t>(receiverStart[channelCount]), nullptr);
  broadcastChannel.assign(static_cast<size_t>(channelCount), 0);
  for (int32_t c = 0; c < channelCount; ++c)
    broadcastChannel[c] = model::ChannelInfo::byId(c + 1).broadcast;

  // A transition holds at most one edge per process, plus the null terminator.
  scratch.assign(static_cast<size_t>(processCount) + 1, nullptr);
  groupTable.assign(static_cast<size_t>(processCount) * static_cast<size_t>(maxFanIn), nullptr);
  groupCount.assign(static_cast<size_t>(processCount), 0);
  groupProcesses.assign(static_cast<size_t>(processCount), 0);
}

void NewTransitionFilter::activate() {
  AbstractTransitionFilter::activate();
  found.reserve(64);
}

// ---------------------------------------------------------------------------
// Enumeration

void AbstractTransitionFilter::file(model::Edge *edge, int32_t value) {
  if (value < -channelCount || value > channelCount)
    throw Bug("Synchronisation value %d names no channel", value);
  int32_t c = std::abs(value) - 1;
  if (value > 0) {
    // A bucket is full when its end reaches the next channel's start, which activate's sizing
    // rules out for values listed in the edges' syncValues.
    if (senderEnd[c] == senderStart[c + 1])
      outsideValues(value);
    buckets[senderEnd[c]++] = edge;
  } else {
    if (receiverEnd[c] == receiverStart[c + 1])
      outsideValues(value);
    buckets[receiverEnd[c]++] = edge;
  }
  ++filed;
}

int32_t AbstractTransitionFilter::filterGuards(model::GlobalState *state, int32_t start,
                                               int32_t end) {
  int32_t at = start;
  while (at < end) {
    // A failing edge is overwritten by the last one, which is then tested at the same position, so
    // survivors change order: [a, b, c] with only a failing becomes [c, b].
    if (buckets[at]->testGuard(*state)) {
      ++at;
    } else {
      buckets[at] = buckets[end - 1];
      --end;
    }
  }
  return end;
}

template <class Emit>
void AbstractTransitionFilter::enumerate(model::GlobalState *state, Emit &&emit) {
  assert(system && state->system == system.get());
  // A state whose pruning cost reaches minCost yields no transition at all.
  if (pruning && pruning(state) >= minCost)
    return;

  // Buckets are never cleared; moving each end back to its start empties them.
  std::copy(senderStart.begin(), senderStart.end() - 1, senderEnd.begin());
  std::copy(receiverStart.begin(), receiverStart.end() - 1, receiverEnd.begin());
  filed = 0;

  model::ControlState *const *locations = state->locations();
  bool anyCommitted = false;
  // When any process is in a committed location, only transitions involving a committed location
  // may be emitted.
  for (int32_t p = 0; p < processCount; ++p)
    if (locations[p]->committed) {
      anyCommitted = true;
      break;
    }

  for (int32_t p = 0; p < processCount; ++p) {
    const model::ControlState *location = locations[p];
    const OutEdge *out = outEdges.data() + edgeStart[location->id];
    const OutEdge *last = outEdges.data() + edgeStart[location->id + 1];
    for (; out != last; ++out) {
      int32_t value = out->fixedSync;
      if (!out->fixed) {
        try {
          value = out->edge->syncValue(*state);
        } catch (const CannotEvaluateExpression &error) {
          model::reportEvaluationFailure("Cannot evaluate synchronisation: ", error);
          continue;
        }
      }
      // Value 0 marks an internal edge, emitted at once, which is why internal transitions precede
      // every synchronisation.
      if (value != 0) {
        file(out->edge, value);
      } else if ((!anyCommitted || location->committed) && out->edge->testGuard(*state)) {
        emit(out->single, true);
      }
    }
  }

  if (filed == 0)
    return;
  for (int32_t c = 0; c < channelCount; ++c) {
    // A channel needs a sender; a binary channel also needs a receiver, while a broadcast may fire
    // with none.
    if (senderEnd[c] == senderStart[c])
      continue;
    if (receiverEnd[c] == receiverStart[c] && !broadcastChannel[c])
      continue;
    // Senders are filtered first, so receiver guards are not evaluated when no sender survives.
    senderEnd[c] = filterGuards(state, senderStart[c], senderEnd[c]);
    if (senderEnd[c] == senderStart[c])
      continue;
    receiverEnd[c] = filterGuards(state, receiverStart[c], receiverEnd[c]);
    if (broadcastChannel[c])
      broadcast(state, c, anyCommitted, emit);
    else
      binary(state, c, anyCommitted, emit);
  }
}

template <class Emit>
void AbstractTransitionFilter::broadcast(model::GlobalState *state, int32_t c, bool anyCommitted,
                                         Emit &emit) {
  model::ControlState *const *locations = state->locations();
  for (int32_t s = senderStart[c]; s < senderEnd[c]; ++s) {
    model::Edge *sender = buckets[s];
    int32_t senderProcess = sender->process->number;

    // Groups are rebuilt for each sender because the sender's own process is left out of them.
    std::fill(groupCount.begin(), groupCount.end(), 0);
    for (int32_t r = receiverStart[c]; r < receiverEnd[c]; ++r) {
      model::Edge *receiver = buckets[r];
      int32_t p = receiver->process->number;
      if (p == senderProcess)
        continue;
      // Within capacity whenever the values match the computed sets.
      if (groupCount[p] == maxFanIn)
        outsideValues(-(c + 1));
      groupTable[static_cast<size_t>(p) * maxFanIn + groupCount[p]++] = receiver;
    }

    bool involvedCommitted = locations[senderProcess]->committed;
    int32_t participants = 0;
    int64_t combinations = 1;
    // Participants are the processes with at least one receiver, in ascending order; with none,
    // combinations stays 1 and the sender fires alone.
    for (int32_t p = 0; p < processCount; ++p) {
      if (groupCount[p] == 0)
        continue;
      groupProcesses[participants++] = p;
      // 64 bits hold every product a run can finish; beyond, saturate
      // rather than overflow.
      if (__builtin_mul_overflow(combinations, int64_t{groupCount[p]}, &combinations))
        combinations = INT64_MAX;
      involvedCommitted = involvedCommitted || locations[p]->committed;
    }
    // Under a committed state the broadcast must involve a committed sender or participant.
    if (anyCommitted && !involvedCommitted)
      continue;

    scratch[0] = sender;
    scratch[participants + 1] = nullptr;
    for (int64_t k = 0; k < combinations; ++k) {
      // k is read as a mixed-radix number, the first participant's digit varying fastest: with 2
      // receivers in process 1 and 3 in process 3, k = 4 picks receiver 0 of process 1 and
      // receiver 2 of process 3.
      int64_t digits = k;
      for (int32_t i = 0; i < participants; ++i) {
        int32_t p = groupProcesses[i];
        scratch[i + 1] = groupTable[static_cast<size_t>(p) * maxFanIn + digits % groupCount[p]];
        digits /= groupCount[p];
      }
      emit(model::ConstEdgeArray(scratch.data()), false);
    }
  }
}

template <class Emit>
void AbstractTransitionFilter::binary(model::GlobalState *state, int32_t c, bool anyCommitted,
                                      Emit &emit) {
  // All receivers may have failed their guards after enumerate checked for them, leaving nothing
  // to pair.
  if (receiverEnd[c] == receiverStart[c])
    return;
  model::ControlState *const *locations = state->locations();
  for (int32_t s = senderStart[c]; s < senderEnd[c]; ++s) {
    model::Edge *sender = buckets[s];
    int32_t senderProcess = sender->process->number;
    bool senderCommitted = locations[senderProcess]->committed;
    for (int32_t r = receiverStart[c]; r < receiverEnd[c]; ++r) {
      model::Edge *receiver = buckets[r];
      int32_t receiverProcess = receiver->process->number;
      if (receiverProcess == senderProcess)
        continue;
      // A pair passes the committed rule when either side is committed.
      if (anyCommitted && !senderCommitted && !locations[receiverProcess]->committed)
        continue;
      scratch[0] = sender;
      scratch[1] = receiver;
      scratch[2] = nullptr;
      emit(model::ConstEdgeArray(scratch.data()), false);
    }
  }
}

// ---------------------------------------------------------------------------
// The stages

bool NewTransitionFilter::put(model::GlobalState *state) {
  assert(output);
  // Nested calls push above this call's base and cut the stack back to it.
  const size_t base = found.size();
  // Cuts found back to base on every exit, exceptions included, so a nested call leaves this
  // call's entries from base to end in place.
  struct Restore {
    std::vector<model::ConstEdgeArray> &found;
    size_t base;
    ~Restore() { found.resize(base); }
  } restore{found, base};

  size_t end = base;
  try {
    // Scratch arrays must be interned because every transition is collected before any is put, and
    // the next transition overwrites scratch.
    enumerate(state, [this](model::ConstEdgeArray edges, bool interned) {
      found.push_back(interned ? edges : model::internEdgeArray(edges));
    });
    end = found.size();
    // Every transition but the last gets a clone; found[k] is read anew for each item, as a nested
    // call may reallocate found.
    for (size_t k = base; k + 1 < end; ++k) {
      TransitionItem item(state->clone(), found[k]);
      output->put(&item);
    }
  } catch (...) {
    // A refused guard (CheckRefused) or no memory: the incoming state is
    // still ours until the last transition takes it.
    state->release();
    throw;
  }
  if (end == base) {
    state->release(); // no transition is enabled
    return true;
  }
  TransitionItem item(state, found[end - 1]);
  output->put(&item);
  return true;
}

bool EnumeratingTransitionFilter::put(model::GlobalState *state) {
  assert(output);
  // Each item carries the same caller-owned state; the final item with the empty edge array marks
  // the end of its transitions.
  enumerate(state, [this, state](model::ConstEdgeArray edges, bool) {
    TransitionItem item(state, edges);
    output->put(&item);
  });
  TransitionItem item(state, model::emptyEdgeArray());
  return output->put(&item);
}

pipeline::Connectable *newNewTransitionFilter() { return new NewTransitionFilter(); }

} // namespace engine

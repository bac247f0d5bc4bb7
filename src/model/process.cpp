#include "model/process.h"

#include "model/tables.h"

#include <cassert>
#include <cstdint>
#include <utility>

namespace model {

Process::Process(int32_t locationCount, std::string_view name)
    : locations(size_t(locationCount), nullptr), outgoing(size_t(locationCount)),
      incoming(size_t(locationCount)), name(name) {
  assert(locationCount >= 0);
}

Process::~Process() = default;

void Process::setLocation(int32_t index, ControlState *location) {
  assert(index >= 0 && size_t(index) < locations.size());
  locations[size_t(index)] = location;
}

void Process::setEdges(const std::vector<base::Handle<Edge>> &list) { edges = list; }

namespace {

// Files one edge under its source location's urgent indexes.
void fileUrgent(const base::Handle<Edge> &edge) {
  ControlState &source = *edge->source;
  bool urgent = false;
  bool broadcast = false;
  for (int value : edge->syncValues) {
    assert(value != 0);
    int32_t id = value < 0 ? -value : value;
    const ChannelEntry &channel = ChannelInfo::byId(id);
    if (channel.urgent) {
      urgent = true;
      if (!channel.broadcast) {
        std::vector<uint32_t> &bits =
            value < 0 ? source.urgentChannels.receive : source.urgentChannels.send;
        bits[size_t(id - 1) / 32] |= uint32_t(1) << (uint32_t(id - 1) % 32);
      }
    }
    if (channel.broadcast)
      broadcast = true;
  }
  if (!urgent)
    return;
  if (!broadcast)
    source.urgentSyncEdges.push_back(edge);
  else if (*edge->syncValues.begin() >= 1) // every value a send
    source.urgentBroadcastSends.push_back(edge);
  // An urgent broadcast receive is in neither list: it never forces time.
}

} // namespace

void Process::finalise() {
  size_t words = (size_t(ChannelInfo::size()) + 31) / 32;
  for (ControlState *location : locations) {
    assert(location && "every location must be set before finalise");
    location->urgentChannels.receive.assign(words, 0);
    location->urgentChannels.send.assign(words, 0);
    location->urgentSyncEdges.clear();
    location->urgentBroadcastSends.clear();
    location->loopEntry = 0;
  }
  for (auto &list : outgoing)
    list.clear();
  for (auto &list : incoming)
    list.clear();

  for (const base::Handle<Edge> &edge : edges) {
    assert(edge->source && edge->target);
    assert(size_t(edge->source->index) < locations.size() &&
           locations[size_t(edge->source->index)] == edge->source);
    assert(size_t(edge->target->index) < locations.size() &&
           locations[size_t(edge->target->index)] == edge->target);
    edge->setProcess(this);
    outgoing[size_t(edge->source->index)].push_back(edge);
    incoming[size_t(edge->target->index)].push_back(edge);
    fileUrgent(edge);
  }

  // Loop entries: a depth-first search from the initial location marks the
  // target of every edge that reaches a location still on the search path.
  // Every reachable cycle thus holds a marked location. The path is kept on
  // an explicit stack: generated templates can have very long simple paths.
  if (!initial)
    return;
  enum : uint8_t { kNew = 0, kOnPath = 1, kDone = 2 };
  std::vector<uint8_t> colour(locations.size(), kNew);
  struct Frame {
    size_t location;
    size_t next; // the position in `outgoing` of the next edge to follow
  };
  std::vector<Frame> path;
  colour[size_t(initial->index)] = kOnPath;
  path.push_back({size_t(initial->index), 0});
  while (!path.empty()) {
    Frame &top = path.back();
    const std::vector<base::Handle<Edge>> &out = outgoing[top.location];
    if (top.next == out.size()) {
      colour[top.location] = kDone;
      path.pop_back();
      continue;
    }
    ControlState *target = out[top.next++]->target;
    size_t t = size_t(target->index);
    if (colour[t] == kNew) {
      colour[t] = kOnPath;
      path.push_back({t, 0}); // `top` is not used past this point
    } else if (colour[t] == kOnPath) {
      target->loopEntry = 1;
    }
  }
}

void Process::accept(ModelVisitor &visitor) {
  for (ControlState *location : locations)
    location->accept(visitor);
  for (const base::Handle<Edge> &edge : edges)
    edge->accept(visitor);
  visitor.visitProcess(*this);
}

} // namespace model

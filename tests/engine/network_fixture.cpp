/*
 * Builds run-time systems for the engine tests by hand. The constructor resets the four
 * process-wide tables and registers the reference clock, the clocks, the variables and the
 * channels. addProcess then turns location and edge specs into Process, ControlState and Edge
 * objects, and finish finalises the system. Two maps keep edge names, so tests can fetch an edge
 * by name and print a transition back as names. Because the tables are global, constructing
 * another Network clears what an earlier one registered.
 */
#include "network_fixture.h"

#include <cassert>

namespace enginetest {

ExpressionHandle constant(int32_t value) { return ExpressionHandle(new model::Constant(value)); }

TCTLExpressionHandle adapt(const ExpressionHandle &plain) {
  return TCTLExpressionHandle(new model::TCTLExpressionAdaptor(plain));
}

// Clock 0 is the reference clock, so it is left out of the sets of clocks the atom mentions; for
// example, clockBound(1, 0, 5, false) is x1 <= 5 with is = {1} and js empty.
TCTLExpressionHandle clockBound(int32_t i, int32_t j, int32_t bound, bool strict) {
  std::set<int32_t> is, js;
  if (i)
    is.insert(i);
  if (j)
    js.insert(j);
  model::ClockExprAtom atom(constant(i), constant(j), constant(bound), strict, is, js, bound,
                            bound);
  return TCTLExpressionHandle(new model::ClockExpr(atom));
}

Network::Network(const std::vector<std::string> &clocks, const std::vector<std::string> &variables,
                 const std::vector<Channel> &channels, int32_t maxLocations) {
  model::ChannelInfo::clear();
  model::ClockInfo::clear();
  model::integerTable.clear();
  model::metaTable.clear();
  // Added first, so the reference clock takes index 0 and the named clocks follow from 1.
  model::ClockInfo::add("t(0)");
  for (const std::string &clock : clocks)
    model::ClockInfo::add(clock);
  for (const std::string &variable : variables)
    model::integerTable.add(variable, -1000000, 1000000, 0);
  for (const Channel &channel : channels)
    model::ChannelInfo::add(channel.urgent, channel.broadcast, channel.name, 0);
  systemHandle = model::SystemHandle(new model::System(maxLocations));
}

int32_t Network::addProcess(const std::string &name, const std::vector<LocationSpec> &locations,
                            const std::vector<EdgeSpec> &edges) {
  // Processes are numbered in the order they are added, from 0.
  int32_t number = static_cast<int32_t>(processes.size());
  base::Handle<model::Process> process(
      new model::Process(static_cast<int32_t>(locations.size()), name));
  for (size_t k = 0; k < locations.size(); ++k) {
    const LocationSpec &shape = locations[k];
    model::ControlState *location = systemHandle->addLocation(
        number, static_cast<int32_t>(k), shape.name, shape.committed, shape.urgent);
    assert(location);
    if (shape.invariant)
      location->setInvariant(shape.invariant.get(), "invariant");
    process->setLocation(static_cast<int32_t>(k), location);
  }
  // Location 0 is always the initial one.
  process->initial = process->locations[0];

  std::vector<base::Handle<model::Edge>> made;
  for (const EdgeSpec &shape : edges) {
    base::Handle<model::Edge> edge(new model::Edge());
    edge->source = process->locations[static_cast<size_t>(shape.from)];
    edge->target = process->locations[static_cast<size_t>(shape.to)];
    // Edge indices count within this process only, from 0.
    edge->index = static_cast<int32_t>(made.size());
    // A missing plain guard becomes the constant 1, and a missing property guard becomes the
    // adaptor of that plain guard, so a clock guard given alone leaves the plain guard true.
    ExpressionHandle plain = shape.plainGuard ? shape.plainGuard : constant(1);
    TCTLExpressionHandle guard = shape.guard ? shape.guard : adapt(plain);
    edge->setGuard(plain.get(), guard.get(), shape.name);
    // Explicit values win. Otherwise a nonzero sync gives {sync}, and sync 0 keeps the empty
    // default and is labelled tau.
    std::set<int> values = shape.syncValues;
    if (!shape.explicitValues && shape.sync != 0)
      values = {shape.sync};
    ExpressionHandle sync = shape.syncExpression ? shape.syncExpression : constant(shape.sync);
    edge->setSync(sync.get(), values, shape.sync == 0 ? "tau" : shape.name);
    if (shape.update)
      edge->setUpdate(shape.update.get(), "update");
    // A repeated name replaces the earlier entry, so edge() returns the last edge added under it.
    edgesByName[shape.name] = edge.get();
    namesByEdge[edge.get()] = shape.name;
    made.push_back(edge);
  }
  process->setEdges(made);
  systemHandle->addProcess(process);
  processes.push_back(process);
  return number;
}

void Network::finish() { systemHandle->finalise(); }

model::ControlState *Network::location(int32_t process, int32_t index) const {
  return processes[static_cast<size_t>(process)]->locations[static_cast<size_t>(index)];
}

model::Edge *Network::edge(const std::string &name) const {
  auto found = edgesByName.find(name);
  assert(found != edgesByName.end());
  return found->second;
}

std::string Network::describe(model::ConstEdgeArray edges) const {
  std::string text;
  for (model::Edge *e : edges) {
    if (!text.empty())
      text += "+";
    auto found = namesByEdge.find(e);
    // Edges this network did not make print as "?".
    text += found == namesByEdge.end() ? "?" : found->second;
  }
  return text;
}

model::GlobalState *Network::initialState() const {
  model::GlobalState *state = systemHandle->makeInitialState();
  state->storeFlag = 1;
  state->traceIndex = -1;
  return state;
}

model::ConstEdgeArray Network::transition(const std::vector<std::string> &names) const {
  std::vector<model::Edge *> edges;
  for (const std::string &name : names)
    edges.push_back(edge(name));
  // A null pointer is appended to end the list of edges before it is interned.
  edges.push_back(nullptr);
  return model::internEdgeArray(model::ConstEdgeArray(edges.data()));
}

} // namespace enginetest

#include "checker/liveness_stacks.h"

#include "base/hash.h"
#include "checker/liveness_support.h"
#include "dbm/dbm.h"
#include "model/control_state.h"
#include "pipeline/keys.h"

#include <algorithm>
#include <cassert>

namespace checker {

// -- WaitingStack -------------------------------------------------------------

bool WaitingStack::put(engine::TransitionItem *item) {
  if (item->second.isEmpty())
    return true;
  const size_t block = count / kBlockItems;
  if (block == blocks.size())
    blocks.push_back(std::make_unique<Block>());
  (*blocks[block])[count % kBlockItems] =
      engine::TransitionItem(item->first, model::internEdgeArray(item->second));
  ++count;
  return true;
}

bool WaitingStack::get(engine::TransitionItem &out) {
  if (count == 0)
    return false;
  --count;
  out = (*blocks[count / kBlockItems])[count % kBlockItems];
  return true;
}

// -- DFSStack -----------------------------------------------------------------

namespace {

struct ZoneDeleter {
  void operator()(model::region *zone) const { model::region::destroy(zone); }
};

/// Whether the non-empty zone `inner` lies inside `outer` (an empty `outer`
/// holds nothing).
bool included(const model::region &inner, const model::region &outer) {
  if (outer.isEmpty())
    return false;
  const int code = inner.relation(outer);
  return code == 2 || code == 3;
}

} // namespace

DFSStack::~DFSStack() { clear(); }

void DFSStack::setProperty(const char *key, void *value) {
  if (key == pipeline::keys::SYSTEM)
    system = static_cast<model::System *>(value);
  else if (key == pipeline::keys::PASSEDLIST)
    passed = static_cast<storage::PassedList *>(value);
}

uint32_t DFSStack::discreteHash(const model::GlobalState &state) {
  // Location ids and values, never pointers: a run hashes alike from one
  // process to the next.
  locationWords.resize(static_cast<size_t>(state.processCount));
  for (int32_t p = 0; p < state.processCount; ++p)
    locationWords[static_cast<size_t>(p)] = static_cast<uint32_t>(state.location(p)->id);
  const uint32_t h0 = base::hashWords(locationWords.data(), locationWords.size(), 0);
  return base::hashWords(reinterpret_cast<const uint32_t *>(state.variableValues()),
                         static_cast<size_t>(state.variableCount()), h0);
}

bool DFSStack::put(engine::TransitionItem *item) {
  assert(passed && output);
  // The state is this stage's until a node or the states kept aside hold it:
  // a covered state, or one that an exception leaves here, is released.
  model::OwnedState owned(item->first);
  model::GlobalState *state = owned.state;
  if (passed->contains(state))
    return false;
  const uint32_t hash = discreteHash(*state);
  const uint32_t dim = state->zone->getDim();
  for (base::HashNode *found = table.findHash(hash, table.head(hash)); found;
       found = table.findHash(hash, found->next)) {
    Node &node = *static_cast<Node *>(found);
    // A node beside the path (a sibling from the same transition) is no
    // loop partner.
    if (!state->equalDiscrete(*node.state) || !onPath(node))
      continue;
    // A cheap test first; checkCycle decides exactly.
    if (!dbm_have_intersection(state->zone->bounds(), node.state->zone->bounds(), dim))
      continue;
    if (checkCycle(node, item)) {
      aside.push_back(state);
      owned.take();
      ResultItem result(node.state->traceIndex, state->traceIndex);
      output->put(&result);
      return true;
    }
  }
  Node *node = new Node();
  node->hash = hash;
  node->next = nullptr;
  node->state = owned.take();
  node->edges = item->second;
  node->below = topNode;
  node->parent = expanding;
  topNode = node;
  table.insert(node);
  return true;
}

bool DFSStack::onPath(const Node &node) const {
  for (const Node *m = expanding; m; m = m->parent)
    if (m == &node)
      return true;
  return false;
}

void DFSStack::past(model::GlobalState &state, model::region &zone) const {
  if (zone.isEmpty())
    return;
  model::System &sys = system ? *system : *state.system;
  if (canDelay(sys, state))
    dbm_past(zone.bounds(), zone.getDim(), 1);
}

void DFSStack::pre(model::GlobalState &from, model::ConstEdgeArray edges,
                   model::region &zone) const {
  if (zone.isEmpty())
    return;
  model::System &sys = system ? *system : *from.system;
  sys.predecessorZone(from, edges, &zone);
}

void DFSStack::freeEntries() {
  for (Entry &e : entries)
    model::region::destroy(e.zone);
  entries.clear();
}

bool DFSStack::checkCycle(Node &node, engine::TransitionItem *item) {
  model::GlobalState &closing = *item->first;
  model::GlobalState &start = *node.state;
  if (included(*start.zone, *closing.zone))
    return true;

  struct Free {
    DFSStack &stack;
    ~Free() { stack.freeEntries(); }
  } free{*this};
  freeEntries();

  // The loop walked backwards along the parent links, from the closing
  // state to the node reached from `node`; each zone the valuations that
  // still reach the entry before it.
  entries.reserve(depth() + 1);
  {
    std::unique_ptr<model::region, ZoneDeleter> zone(closing.zone->clone());
    if (!zone->intersect(*start.zone))
      return false;
    entries.push_back(Entry{item->second, &closing, zone.release()});
  }
  for (Node *m = expanding; m != &node; m = m->parent) {
    assert(m && "the cycle partner lies on the path");
    const Entry &last = entries.back();
    std::unique_ptr<model::region, ZoneDeleter> zone(last.zone->clone());
    past(*last.state, *zone);
    pre(*m->state, last.edges, *zone);
    if (!zone->isEmpty())
      zone->intersect(*m->state->zone);
    entries.push_back(Entry{m->edges, m->state, zone.release()});
  }

  const size_t k = entries.size() - 1;
  std::unique_ptr<model::region, ZoneDeleter> zone(closing.zone->clone());
  for (;;) {
    // Round the loop: from the last entry back to the closing state through
    // the edges that leave the partner (discretely the closing state).
    zone->copy(*entries[k].zone);
    past(*entries[k].state, *zone);
    pre(closing, entries[k].edges, *zone);
    if (included(*entries[0].zone, *zone))
      return true;
    if (zone->isEmpty() || !entries[0].zone->intersect(*zone))
      return false;
    for (size_t i = 1; i <= k; ++i) {
      zone->copy(*entries[i - 1].zone);
      past(*entries[i - 1].state, *zone);
      pre(*entries[i].state, entries[i - 1].edges, *zone);
      model::region &zi = *entries[i].zone;
      // An entry already empty confirms nothing: no valuation goes round.
      if (!zi.isEmpty() && included(zi, *zone))
        return true;
      if (!zi.isEmpty()) {
        if (zone->isEmpty())
          zi.copy(*zone);
        else
          zi.intersect(*zone);
      }
    }
  }
}

model::GlobalState *DFSStack::top() const {
  assert(topNode);
  return topNode->state;
}

bool DFSStack::isAside(const model::GlobalState *state) const {
  return std::find(aside.begin(), aside.end(), state) != aside.end();
}

void DFSStack::pop() {
  assert(topNode && passed);
  Node *node = topNode;
  topNode = node->below;
  if (expanding == node)
    expanding = nullptr;
  table.remove(node);
  model::GlobalState *state = node->state;
  delete node;
  // The list keeps its own copy; the state is given back either way.
  try {
    passed->put(state);
  } catch (...) {
    state->release();
    throw;
  }
  state->release();
}

void DFSStack::clear() {
  expanding = nullptr;
  while (topNode) {
    Node *node = topNode;
    topNode = node->below;
    table.remove(node);
    node->state->release();
    delete node;
  }
  for (model::GlobalState *state : aside)
    state->release();
  aside.clear();
}

} // namespace checker

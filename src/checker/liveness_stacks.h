// The two stacks of the liveness search.
//
// `DFSStack` holds the current path: one node per state, the newest on top,
// and a hash table of the nodes by their discrete part so that a new state
// finds the path states it may close a cycle with without walking the path.
// One transition may give several states (the delay stages split it by
// disjunct and by part); they lie on top of each other but each names its
// parent, and only the parent chain is the path.
// `WaitingStack` holds the transitions still to try, each naming the path
// state it leaves (the very state a node holds, not a copy).
//
// Ownership: a node owns its state. A state that closes a cycle is reported
// and not pushed; the enumeration still queues transitions that name it, so
// the path stack keeps such states aside and releases each exactly once in
// `clear`. Waiting items never own their states: clearing the waiting stack
// drops the items without touching a state.
#ifndef ZARVIK_CHECKER_LIVENESS_STACKS_H
#define ZARVIK_CHECKER_LIVENESS_STACKS_H

#include "base/handle.h"
#include "base/intrusive_hash_table.h"
#include "checker/result_sinks.h"
#include "engine/transition_item.h"
#include "model/edge_array.h"
#include "model/region.h"
#include "model/system.h"
#include "pipeline/connectable.h"
#include "storage/passed_waiting_list.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace checker {

/// A last-in first-out buffer of transition items with interned edge arrays,
/// kept in blocks of 64 items that stay allocated for reuse.
class WaitingStack : public pipeline::Buffer<engine::TransitionItem, engine::TransitionItem> {
public:
  static constexpr size_t kBlockItems = 64;

  /// An item with the empty edge array is accepted and not stored; any other
  /// is stored with its edge array interned. Always true. The item's state is
  /// not taken over.
  bool put(engine::TransitionItem *item) override;
  /// The number of stored items.
  size_t size() const override { return count; }
  /// Pops the most recently stored item into `out`; false when empty.
  bool get(engine::TransitionItem &out) override;
  /// Drops every item; no state is touched.
  void clear() { count = 0; }

private:
  using Block = std::array<engine::TransitionItem, kBlockItems>;
  std::vector<std::unique_ptr<Block>> blocks;
  size_t count = 0;
};

/// The path of the liveness search, as a filter from transition items to
/// result items (the cycles it closes).
class DFSStack : public pipeline::AbstractFilter<engine::TransitionItem, ResultItem> {
public:
  /// A path node: the state (owned), the edges by which it was reached, the
  /// node below it on the stack, and the node of the state it was reached
  /// from (null for the start). The delay stages may turn one transition
  /// into several states (one per disjunct and per part); they lie on top
  /// of each other on the stack but share their parent, so the loops of
  /// the path are the parent links, not the stack order.
  struct Node : base::HashNode {
    model::GlobalState *state;
    model::ConstEdgeArray edges;
    Node *below;
    Node *parent;
  };

  DFSStack() = default;
  /// Clears the stack (releasing every state it holds).
  ~DFSStack() override;
  DFSStack(const DFSStack &) = delete;
  DFSStack &operator=(const DFSStack &) = delete;

  /// "old-kolmerat:SYSTEM" (System*): kept counted. "old-kolmerat:PASSEDLIST"
  /// (PassedList*): kept, not owned.
  void setProperty(const char *key, void *value) override;

  /// The states put from now on are reached from the state of the top node
  /// (from none when the stack is empty): the search calls this before it
  /// hands the start state, and each transition of the top state, to its
  /// stages.
  void beginExpansion() { expanding = topNode; }

  /// The item's state S, reached from the node named by `beginExpansion`:
  /// - covered by the passed list: released; false (S is finished);
  /// - closes a cycle with a node N on its path (N is that node or one of
  ///   its ancestors, same discrete part, intersecting zones, `checkCycle`
  ///   confirms): (N's trace index, S's trace index) is reported, S kept
  ///   aside; true;
  /// - otherwise pushed (the stack owns S from then on); true.
  /// An owning sink (pipeline/connectable.h): S is released when an
  /// exception comes before a node or the states kept aside hold it.
  /// Expects: system and passed list set, output connected.
  bool put(engine::TransitionItem *item) override;

  /// Whether the loop from `node`'s state along the path to the item's state
  /// S (discretely equal to it) can be taken for ever from some valuation of
  /// both zones, propagating predecessor zones around the loop until they
  /// settle (confirmed) or one empties (refuted). Changes no state.
  /// Expects: `node` is the expansion's node or one of its ancestors.
  bool checkCycle(Node &node, engine::TransitionItem *item);

  /// Unlinks the top node, records its state in the passed list, releases
  /// the state and frees the node. Expects: not empty.
  void pop();
  /// Frees every node and releases its state, recording nothing; releases
  /// the states kept aside.
  void clear();
  bool empty() const { return topNode == nullptr; }
  /// The state of the top node. Expects: not empty.
  model::GlobalState *top() const;
  /// Whether `state` is a state kept aside (it closed a cycle).
  bool isAside(const model::GlobalState *state) const;
  /// The number of nodes on the stack.
  size_t depth() const { return table.getCount(); }

private:
  /// One step of the loop walked backwards: a state, the edges that reach
  /// it and the zone of its valuations that can still go round.
  struct Entry {
    model::ConstEdgeArray edges;
    model::GlobalState *state;
    model::region *zone;
  };

  /// Whether `node` is the expansion's node or one of its ancestors.
  bool onPath(const Node &node) const;
  /// The hash of the discrete part: location ids, then integer values.
  uint32_t discreteHash(const model::GlobalState &state);
  /// past(zone) with respect to `state`: `dbm_past` from clock 1 on unless
  /// time cannot pass in the state; an empty zone is left as it is.
  void past(model::GlobalState &state, model::region &zone) const;
  /// `zone` := the valuations of `from` that reach `zone` by `edges`.
  void pre(model::GlobalState &from, model::ConstEdgeArray edges, model::region &zone) const;
  void freeEntries();

  base::IntrusiveHashTable table{10};
  Node *topNode = nullptr;
  /// The node of the state being expanded; null for the start.
  Node *expanding = nullptr;
  base::Handle<model::System> system;
  storage::PassedList *passed = nullptr;
  std::vector<model::GlobalState *> aside;
  std::vector<uint32_t> locationWords;
  std::vector<Entry> entries;
};

} // namespace checker

#endif

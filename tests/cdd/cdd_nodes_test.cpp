// Nodes, unique tables, reference counts, collection and rehashing.
#include "cdd_test_util.h"

#include <string>

using namespace cddtest;

namespace {

class CddNodes : public CddFixture {
protected:
  // The difference level of x_i - x_j and a node on it over three children.
  ddEdge node3(int i, int j, ddEdge a, ddEdge b, ddEdge c, int32_t b1 = dbm_weak(1),
               int32_t b2 = dbm_weak(2)) {
    ddPair pairs[3] = {{a, b1}, {b, b2}, {c, cdd_INF}};
    return cdd_make_node(cdd_diff_level(i, j), pairs, 3);
  }
  static uint32_t refs(ddEdge e) { return ref_of(node_of(e)); }
  static NodeTable *table(int npairs) { return cdd_state.diffTables[npairs]; }
};

TEST_F(CddNodes, BooleanNodeWithEqualChildrenIsTheChild) {
  int v = cdd_add_bddvars(2);
  EXPECT_EQ(clocks * (clocks - 1) / 2, v);
  int before = cdd_state.boolTable->liveNodes;
  ddEdge x = cdd_bddvar(v + 1);
  EXPECT_EQ(x, cdd_make_bool_node(v, x, x));
  EXPECT_EQ(before + 1, cdd_state.boolTable->liveNodes);
  // A complemented low is normalised onto the edge.
  ddEdge n = cdd_make_bool_node(v, cdd_true(), cdd_false());
  EXPECT_EQ(cdd_not(cdd_bddvar(v)), n);
  EXPECT_EQ(0u, flag_of(bool_payload(node_of(n))->low));
}

TEST_F(CddNodes, SameDifferenceNodeTwiceIsOneNode) {
  ddEdge a = node3(1, 0, cdd_false(), cdd_true(), cdd_false());
  int live = table(3)->liveNodes;
  ddEdge b = node3(1, 0, cdd_false(), cdd_true(), cdd_false());
  EXPECT_EQ(a, b);
  EXPECT_EQ(live, table(3)->liveNodes);
  // Another bound or child makes another node.
  EXPECT_NE(a, node3(1, 0, cdd_false(), cdd_true(), cdd_false(), dbm_weak(1), dbm_weak(3)));
  EXPECT_NE(a, node3(2, 0, cdd_false(), cdd_true(), cdd_false()));
  EXPECT_EQ(live + 2, table(3)->liveNodes);
}

TEST_F(CddNodes, MakeNodeNormalises) {
  int level = cdd_diff_level(1, 0);
  // One pair: the child itself.
  ddPair one[1] = {{cdd_true(), cdd_INF}};
  EXPECT_EQ(cdd_true(), cdd_make_node(level, one, 1));
  // Equal neighbours merge; a complemented first child goes onto the edge.
  ddPair pairs[3] = {{cdd_true(), dbm_weak(1)}, {cdd_true(), dbm_weak(2)}, {cdd_false(), cdd_INF}};
  ddEdge e = cdd_make_node(level, pairs, 3);
  EXPECT_EQ(1u, flag_of(e));
  EXPECT_EQ(2, npairs_of(node_of(e)));
  EXPECT_EQ(cdd_false(), pairs_of(node_of(e))[0].child);
  EXPECT_EQ(dbm_weak(2), pairs_of(node_of(e))[0].bound);
  EXPECT_EQ(cdd_upper(1, 0, dbm_weak(2)), e);
}

TEST_F(CddNodes, TooManyPairsReportsAndGivesNull) {
  cdd_done();
  start(5);
  std::vector<ddPair> pairs;
  for (int k = 0; k < 6; ++k)
    pairs.push_back({k % 2 ? cdd_true() : cdd_false(), dbm_weak(k)});
  pairs.back().bound = cdd_INF;
  testing::internal::CaptureStderr();
  EXPECT_EQ(0u, cdd_make_node(cdd_diff_level(1, 0), pairs.data(), 6));
  EXPECT_EQ("CDD Error: -21\n", testing::internal::GetCapturedStderr());

  // An apply whose result needs seven pairs gives null, and so does every
  // operation on it; handles hold it safely.
  cdd a = cdd_interval(1, 0, dbm_weak(0), dbm_weak(1));
  cdd b = cdd_interval(1, 0, dbm_weak(2), dbm_weak(3));
  cdd c = cdd_interval(1, 0, dbm_weak(4), dbm_weak(5));
  cdd ab = cdd_not(cdd_apply(cdd_not(a), cdd_not(b), cddop_and));
  ASSERT_EQ(5, npairs_of(node_of(ab)));
  testing::internal::CaptureStderr();
  cdd abc = cdd_not(cdd_apply(cdd_not(ab), cdd_not(c), cddop_and));
  EXPECT_EQ("CDD Error: -21\n", testing::internal::GetCapturedStderr());
  EXPECT_TRUE(cdd_is_null(abc));
  EXPECT_TRUE(cdd_is_null(cdd_reduce(abc)));
  EXPECT_TRUE(cdd_is_null(cdd_apply(abc, a, cddop_and)));
  EXPECT_EQ(cdd_ERR_NULL, cdd_nodecount(abc));
  EXPECT_EQ(cdd_ERR_NULL, cdd_edgecount(abc));
  std::vector<int32_t> zone(size_t(clocks * clocks));
  EXPECT_TRUE(cdd_is_null(cdd_remove_dbm(abc, zone.data(), clocks)));
  EXPECT_TRUE(dbm_is_empty(zone.data(), clocks));
  cdd copy = abc;
  copy = a;
  EXPECT_EQ(1, cdd_check(ab));
}

TEST_F(CddNodes, DeadNodeFoundAgainIsRevivedWithItsChildren) {
  ddEdge leaf = node3(2, 0, cdd_false(), cdd_true(), cdd_false());
  ddEdge root;
  {
    cdd h = node3(1, 0, cdd_false(), leaf, cdd_true());
    root = h;
    EXPECT_EQ(1u, refs(root));
    EXPECT_EQ(1u, refs(leaf));
  }
  EXPECT_TRUE(is_dead(node_of(root)));
  EXPECT_TRUE(is_dead(node_of(leaf)));
  EXPECT_EQ(0u, refs(leaf));
  int dead = table(3)->deadNodes;
  EXPECT_EQ(2, dead);
  // Looked up again before a collection: the same node, children restored.
  cdd again = node3(1, 0, cdd_false(), leaf, cdd_true());
  EXPECT_EQ(root, again.edge());
  EXPECT_FALSE(is_dead(node_of(root)));
  EXPECT_FALSE(is_dead(node_of(leaf)));
  EXPECT_EQ(1u, refs(leaf));
  EXPECT_EQ(0, table(3)->deadNodes);
  EXPECT_EQ(0, table(3)->subtables[cdd_diff_level(2, 0)]->dead);
}

TEST_F(CddNodes, DereferencingADeadNodeReportsAndChangesNothing) {
  ddEdge e = node3(1, 0, cdd_false(), cdd_true(), cdd_false());
  cdd_ref(e);
  EXPECT_EQ(0, cdd_deref(e));
  ASSERT_TRUE(is_dead(node_of(e)));
  uint32_t info = node_of(e)->info;
  int dead = table(3)->deadNodes, live = table(3)->liveNodes;
  testing::internal::CaptureStderr();
  EXPECT_EQ(cdd_ERR_DEAD, cdd_deref(e));
  EXPECT_EQ("CDD Error: -4\n", testing::internal::GetCapturedStderr());
  EXPECT_EQ(info, node_of(e)->info);
  EXPECT_EQ(dead, table(3)->deadNodes);
  EXPECT_EQ(live, table(3)->liveNodes);
  // Terminal and null edges are never counted.
  EXPECT_EQ(0, cdd_deref(cdd_true()));
  EXPECT_EQ(0, cdd_deref(0));
}

TEST_F(CddNodes, CountsSaturateAndStayPermanent) {
  ddEdge e = node3(1, 0, cdd_false(), cdd_true(), cdd_false());
  for (int k = 0; k < 1100; ++k)
    cdd_ref(e);
  EXPECT_EQ(kRefMax, refs(e));
  for (int k = 0; k < 1100; ++k)
    cdd_deref(e);
  EXPECT_EQ(kRefMax, refs(e));
  EXPECT_FALSE(is_dead(node_of(e)));
}

TEST_F(CddNodes, ExhaustedPoolWithFewDeadGrowsByABlock) {
  NodeTable *t = nullptr;
  std::vector<cdd> held;
  // Fill the first block of the three-pair table with live nodes.
  for (int k = 0; t == nullptr || t->freeNodes > 0; ++k) {
    held.push_back(node3(1, 0, cdd_false(), cdd_true(), cdd_false(), dbm_weak(k), dbm_weak(k + 1)));
    t = table(3);
  }
  ASSERT_EQ(1, t->blocks);
  int total = t->totalNodes;
  EXPECT_EQ(int((kBlockSize - sizeof(Block)) / size_t(t->nodeSize)), total);
  // A few dead (less than a fifth): the next node comes from a new block.
  for (int k = 0; k < total / 10; ++k)
    held[size_t(k)] = cdd_false();
  int collections = t->collections;
  held.push_back(node3(2, 0, cdd_false(), cdd_true(), cdd_false()));
  EXPECT_EQ(2, t->blocks);
  EXPECT_EQ(2 * total, t->totalNodes);
  EXPECT_EQ(collections, t->collections);
  // Blocks lie on 64 KB boundaries and name their table.
  for (Block *b = t->blockList; b; b = b->prev) {
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(b) % kBlockSize);
    EXPECT_EQ(t, b->table);
  }
}

TEST_F(CddNodes, ExhaustedPoolWithManyDeadCollects) {
  int gcCalls = 0;
  static int *counter;
  counter = &gcCalls;
  cdd_set_gc_report([](const cdd_gc_stat *s) {
    ++*counter;
    EXPECT_GT(s->freenodes, 0);
  });
  NodeTable *t = nullptr;
  std::vector<cdd> held;
  for (int k = 0; t == nullptr || t->freeNodes > 0; ++k) {
    held.push_back(node3(1, 0, cdd_false(), cdd_true(), cdd_false(), dbm_weak(k), dbm_weak(k + 1)));
    t = table(3);
  }
  int total = t->totalNodes;
  for (int k = 0; k < total / 2; ++k)
    held[size_t(k)] = cdd_false();
  EXPECT_EQ(total / 2, t->deadNodes);
  held.push_back(node3(2, 0, cdd_false(), cdd_true(), cdd_false()));
  EXPECT_EQ(1, t->blocks);
  EXPECT_EQ(1, t->collections);
  EXPECT_EQ(1, gcCalls);
  EXPECT_EQ(0, t->deadNodes);
  EXPECT_EQ(total / 2 - 1, t->freeNodes);
}

TEST_F(CddNodes, RehashKeepsEveryNodeFindable) {
  static std::vector<cdd_rehash_stat> seen;
  seen.clear();
  cdd_set_rehash_report([](const cdd_rehash_stat *s) { seen.push_back(*s); });
  int level = cdd_diff_level(1, 0);
  std::vector<cdd> held;
  for (int k = 0; k < 1025; ++k)
    held.push_back(node3(1, 0, cdd_false(), cdd_true(), cdd_false(), dbm_weak(k), dbm_weak(k + 1)));
  Subtable *s = table(3)->subtables[level];
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ(level, seen[0].level);
  EXPECT_EQ(512, seen[0].buckets);
  EXPECT_EQ(1025, seen[0].keys);
  EXPECT_EQ(2048, seen[0].maxkeys);
  EXPECT_EQ(1, seen[0].num);
  EXPECT_EQ(512, s->buckets);
  EXPECT_EQ(23, s->shift);
  // Every chain still in descending key order (the nodes differ in their
  // first bound only), every node found again.
  for (int b = 0; b < s->buckets; ++b)
    for (ddNode *n = s->bucket[b]; n != table(3)->sentinel && n->next != table(3)->sentinel;
         n = n->next)
      EXPECT_GT(uint32_t(pairs_of(n)[0].bound), uint32_t(pairs_of(n->next)[0].bound));
  int live = table(3)->liveNodes;
  for (int k = 0; k < 1025; ++k)
    EXPECT_EQ(held[size_t(k)].edge(),
              node3(1, 0, cdd_false(), cdd_true(), cdd_false(), dbm_weak(k), dbm_weak(k + 1)));
  EXPECT_EQ(live, table(3)->liveNodes);
}

TEST_F(CddNodes, RehashWithoutItsHookCallsNoHook) {
  static int calls;
  calls = 0;
  cdd_set_gc_report([](const cdd_gc_stat *) { ++calls; });
  std::vector<cdd> held;
  for (int k = 0; k < 1100; ++k)
    held.push_back(node3(1, 0, cdd_false(), cdd_true(), cdd_false(), dbm_weak(k), dbm_weak(k + 1)));
  EXPECT_EQ(1, cdd_state.rehashCount);
  EXPECT_EQ(0, calls);
}

TEST_F(CddNodes, DefaultReportsWriteToStandardError) {
  cdd_done();
  ASSERT_EQ(0, cdd_init(64, 100, 100));
  cdd_add_clocks(clocks);
  testing::internal::CaptureStderr();
  {
    std::vector<cdd> held;
    for (int k = 0; k < 1025; ++k)
      held.push_back(
          node3(1, 0, cdd_false(), cdd_true(), cdd_false(), dbm_weak(k), dbm_weak(k + 1)));
  }
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(0u, err.find("Rehash #1: level 0 / 512 buckets / 1025 keys / 2048 max / "));
  EXPECT_NE(std::string::npos, err.find("s total\n"));
}

TEST_F(CddNodes, ExplicitCollectionOfAFullPool) {
  cdd_done();
  ASSERT_EQ(0, cdd_init(64, 100, 100));
  cdd_add_clocks(clocks);
  // Exactly one block of three-pair nodes, all dead.
  int perBlock = int((kBlockSize - sizeof(Block)) / (sizeof(ddNode) + 3 * sizeof(ddPair)));
  {
    std::vector<cdd> held;
    for (int k = 0; k < perBlock; ++k)
      held.push_back(
          node3(k % 3 + 1, 0, cdd_false(), cdd_true(), cdd_false(), dbm_weak(k), dbm_weak(k + 1)));
    EXPECT_EQ(0, table(3)->freeNodes);
  }
  EXPECT_EQ(perBlock, table(3)->deadNodes);
  static int hookCalls;
  hookCalls = 0;
  cdd_set_pre_gc_hook([] { ++hookCalls; });
  testing::internal::CaptureStderr();
  cdd_gc();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(0u, err.find("Garbage collection #1: " + std::to_string(perBlock) + " nodes / " +
                         std::to_string(perBlock) + " free / "));
  EXPECT_EQ(1, hookCalls);
  EXPECT_EQ(perBlock, table(3)->freeNodes);
  EXPECT_EQ(0, table(3)->deadNodes);
  for (int l = 0; l < cdd_level_count(); ++l)
    if (Subtable *sub = table(3)->subtables[l]) {
      EXPECT_EQ(0, sub->entries);
    }
  // Nothing left to collect: a second explicit collection does nothing.
  cdd_gc();
  EXPECT_EQ(1, table(3)->collections);
}

TEST_F(CddNodes, DeepDereferenceOutgrowsTheWorkStack) {
  cdd_done();
  start(64, 2); // a work stack of two entries to begin with
  std::mt19937 rng(1);
  {
    cdd r(init_zone(clocks).data(), clocks);
    for (int k = 0; k < 30; ++k) {
      cdd z(box_zone(rng, clocks, 6).data(), clocks);
      r = cdd_apply(r, cdd_not(z), cddop_and);
    }
    ASSERT_GT(cdd_nodecount(r), 10);
  }
  EXPECT_GT(cdd_state.stackSize, 2);
  EXPECT_EQ(0, cdd_state.stackTop);
  // Every node built was either released or never referenced: none is live.
  EXPECT_EQ(0, live_difference_nodes());
}

// Handles let go from destructors, also after an allocation failure: a
// dereference must not need the work stack. With the stack full, releasing
// a diagram of many levels kills every node and leaves the stack as it was.
TEST_F(CddNodes, DereferencingUsesNoWorkStack) {
  std::mt19937 rng(7);
  cdd r(init_zone(clocks).data(), clocks);
  for (int k = 0; k < 30; ++k) {
    cdd z(box_zone(rng, clocks, 6).data(), clocks);
    r = cdd_apply(r, cdd_not(z), cddop_and);
  }
  ASSERT_GT(cdd_nodecount(r), 10);
  const int size = cdd_state.stackSize;
  while (cdd_state.stackTop < size)
    cdd_stack_push(cdd_true(), 0);
  r = cdd_false();
  EXPECT_EQ(size, cdd_state.stackSize);
  EXPECT_EQ(size, cdd_state.stackTop);
  cdd_stack_pop_to(0);
  EXPECT_EQ(0, live_difference_nodes());
  EXPECT_EQ(1, cdd_check(cdd_true()));
}

} // namespace

// Network elements: interned edge arrays, edges and their guards, the
// per-location indexes that processes build, loop entries and the visitor.
#include "network_fixture.h"

#include "model/edge_array.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace network_fixture;

// -- Interned edge arrays ------------------------------------------------------

struct InternedEdgeArray : ::testing::Test {
  // Edges are only compared by address here; they need no process.
  std::vector<base::Handle<Edge>> edges;
  // Builds the hundred edges that every test here indexes through e(0) to e(99); the handles own
  // them for the fixture's lifetime, while the arrays under test hold only raw pointers.
  InternedEdgeArray() {
    for (int k = 0; k < 100; ++k)
      edges.emplace_back(new Edge);
  }
  // Gives the raw pointer that goes into an edge array. Ownership stays with the handle in
  // `edges`, and k must lie in 0..99.
  Edge *e(int k) { return edges[size_t(k)].get(); }
};

// Two arrays with the same edges in the same order share one stored copy, and a reordered array
// gets a second copy, so the stored count rises by 2, not 3.
TEST_F(InternedEdgeArray, EqualArraysInternToOnePointerAndOtherOrdersToAnother) {
  Edge *first[] = {e(0), e(1), nullptr};
  Edge *second[] = {e(0), e(1), nullptr}; // built apart, same edges, same order
  Edge *swapped[] = {e(1), e(0), nullptr};
  // The count is read first because the interned table is shared by the whole test process, so
  // earlier tests may already have filled it.
  size_t before = internedEdgeArrayCount();

  ConstEdgeArray a = internEdgeArray(ConstEdgeArray(first));
  ConstEdgeArray b = internEdgeArray(ConstEdgeArray(second));
  ConstEdgeArray c = internEdgeArray(ConstEdgeArray(swapped));

  EXPECT_EQ(a.data(), b.data());
  EXPECT_NE(a.data(), c.data());
  // Casting both sides to void pointers compares plain addresses. The stored copy must differ from
  // the caller's stack array, which dies at the end of the test.
  EXPECT_NE(static_cast<const void *>(a.data()), static_cast<const void *>(first)); // a copy
  EXPECT_EQ(before + 2, internedEdgeArrayCount());
  // The stored copy equals what was given, edge by edge.
  ASSERT_EQ(3, a.wordCount());
  EXPECT_EQ(e(0), a[0]);
  EXPECT_EQ(e(1), a[1]);
  EXPECT_EQ(nullptr, a[2]);
  // Interning a stored array gives it back and stores nothing.
  EXPECT_EQ(a.data(), internEdgeArray(a).data());
  EXPECT_EQ(before + 2, internedEdgeArrayCount());
}

// Arrays that agree on a long common run must still intern apart, whether they differ in length or
// only in their last edge.
TEST_F(InternedEdgeArray, ArraysThatShareAPrefixStayApart) {
  // Long arrays (more than the hash takes in one piece) and a prefix of one.
  std::vector<Edge *> longer, shorter, differentLast;
  for (int k = 0; k < 40; ++k)
    longer.push_back(e(k));
  // `shorter` is the first 39 edges of `longer`. `differentLast` has all 40 edges but swaps the
  // last one for e(0), so it matches `longer` on every word except one.
  shorter.assign(longer.begin(), longer.end() - 1);
  differentLast = longer;
  differentLast.back() = e(0);
  // The terminators are added only after the three lists have been derived, so each list ends in
  // exactly one null, with `shorter` terminated at its own end.
  for (auto *list : {&longer, &shorter, &differentLast})
    list->push_back(nullptr);

  ConstEdgeArray l = internEdgeArray(ConstEdgeArray(longer.data()));
  ConstEdgeArray s = internEdgeArray(ConstEdgeArray(shorter.data()));
  ConstEdgeArray d = internEdgeArray(ConstEdgeArray(differentLast.data()));
  EXPECT_NE(l.data(), s.data());
  EXPECT_NE(l.data(), d.data());
  EXPECT_NE(s.data(), d.data());
  EXPECT_EQ(40, l.size());
  EXPECT_EQ(39, s.size());
  // The copy is sized to 41 words, the 40 edges plus the terminator, so the comparison also checks
  // that copyTo writes the terminator.
  std::vector<Edge *> copy(longer.size());
  l.copyTo(copy.data());
  EXPECT_EQ(longer, copy);
  // Interning `longer` again finds the stored array by content.
  EXPECT_EQ(l.data(), internEdgeArray(ConstEdgeArray(longer.data())).data());
}

TEST_F(InternedEdgeArray, StoredArraysAreFoundAgainAfterTheTableGrew) {
  // 10,000 pairs plus 100 triples: more than the 8192 nodes that make the
  // table of 4096 buckets double.
  std::vector<std::vector<Edge *>> arrays;
  // 100 × 100 pairs plus 100 triples make 10,100 arrays. Triple (a, a, a) differs from pair (a, a)
  // only by length, so it must get its own entry.
  for (int a = 0; a < 100; ++a) {
    for (int b = 0; b < 100; ++b)
      arrays.push_back({e(a), e(b), nullptr});
    arrays.push_back({e(a), e(a), e(a), nullptr});
  }
  std::vector<ConstEdgeArray> stored;
  for (const auto &array : arrays)
    stored.push_back(internEdgeArray(ConstEdgeArray(array.data())));
  // Each lookup uses a fresh vector, so a match can only come from comparing content, never from
  // reusing the address.
  for (size_t k = 0; k < arrays.size(); ++k) {
    std::vector<Edge *> copy = arrays[k];
    ASSERT_EQ(stored[k].data(), internEdgeArray(ConstEdgeArray(copy.data())).data()) << k;
    // operator== is expected to compare content here, because copy.data() is a different address
    // from the stored one.
    ASSERT_TRUE(stored[k] == ConstEdgeArray(copy.data()));
  }
  // One address per array (10,100 of them) shows that no two different arrays were given the same
  // stored copy after the table grew.
  std::set<Edge *const *> distinct;
  for (ConstEdgeArray array : stored)
    distinct.insert(array.data());
  EXPECT_EQ(arrays.size(), distinct.size());
  EXPECT_GT(internedEdgeArrayCount(), 8192u);
}

// Equality walks both arrays to the terminator, so an array that is a prefix of another is unequal
// to it in either order.
TEST_F(InternedEdgeArray, ComparisonGoesUpToTheTerminator) {
  Edge *ab[] = {e(0), e(1), nullptr};
  Edge *ab2[] = {e(0), e(1), nullptr};
  Edge *a[] = {e(0), nullptr};
  Edge *abc[] = {e(0), e(1), e(2), nullptr};
  EXPECT_TRUE(ConstEdgeArray(ab) == ConstEdgeArray(ab2));
  EXPECT_FALSE(ConstEdgeArray(ab) == ConstEdgeArray(a));
  EXPECT_FALSE(ConstEdgeArray(a) == ConstEdgeArray(ab));
  EXPECT_FALSE(ConstEdgeArray(ab) == ConstEdgeArray(abc));
  // A default-constructed array holds a null pointer. Two of them compare equal because their
  // pointers are the same.
  EXPECT_TRUE(ConstEdgeArray() == ConstEdgeArray()); // the same (null) pointer
  std::vector<Edge *> seen;
  // Range iteration stops at the terminator, so it yields the three edges without the trailing
  // null.
  for (Edge *edge : ConstEdgeArray(abc))
    seen.push_back(edge);
  EXPECT_EQ((std::vector<Edge *>{e(0), e(1), e(2)}), seen);
}

// The empty array is a single shared terminator word. It is not null, and it never enters the
// interned table.
TEST(EmptyEdgeArray, IsTheTerminatorAloneAndNotInterned) {
  size_t before = internedEdgeArrayCount();
  ConstEdgeArray empty = emptyEdgeArray();
  // Every call returns the same storage.
  EXPECT_EQ(empty.data(), emptyEdgeArray().data());
  EXPECT_EQ(1, empty.wordCount());
  EXPECT_EQ(0, empty.size());
  EXPECT_TRUE(empty.isEmpty());
  // The empty array is empty but not null, while a default-constructed array is both empty and
  // null.
  EXPECT_FALSE(empty.isNull());
  EXPECT_TRUE(ConstEdgeArray().isEmpty());
  EXPECT_TRUE(ConstEdgeArray().isNull());
  int visited = 0;
  for (Edge *edge : empty) {
    (void)edge;
    ++visited;
  }
  EXPECT_EQ(0, visited);
  // The count is unchanged, which shows that emptyEdgeArray did not intern anything.
  EXPECT_EQ(before, internedEdgeArrayCount());
}

// -- Edges ---------------------------------------------------------------------

struct NetworkEdge : ::testing::Test {
  // Declared before `system`, so by C++ member order it is built first and destroyed last.
  CleanTables tables;
  SystemHandle system;
  GlobalState *state = nullptr;
  // Sets up clocks t(0) and x and an integer v, then builds a system whose process P has one
  // location. The system must be finalised before its initial state can be made.
  NetworkEdge() {
    ClockInfo::add("t(0)");
    ClockInfo::add("x");
    integerTable.add("v", 0, 10, 0);
    system = SystemHandle(new System(1));
    ProcessBuilder p(*system, "P", 1);
    p.done();
    system->finalise();
    state = system->makeInitialState();
    state->zone->at(1, 0) = dbm_INFINITY; // x >= 0, unbounded
  }
  // The fixture made the state with makeInitialState, so it releases it here.
  ~NetworkEdge() override { state->release(); }
};

TEST_F(NetworkEdge, AFreshEdgeHoldsNothing) {
  base::Handle<Edge> edge(new Edge);
  EXPECT_EQ("", edge->guardText);
  EXPECT_EQ("", edge->syncText);
  EXPECT_EQ("", edge->updateText);
  EXPECT_EQ(nullptr, edge->source);
  EXPECT_EQ(nullptr, edge->process);
  EXPECT_FALSE(edge->guard);
  EXPECT_FALSE(edge->plainGuard);
  EXPECT_FALSE(edge->update);
  EXPECT_FALSE(edge->sync);
  EXPECT_TRUE(edge->syncValues.empty());
  EXPECT_TRUE(edge->resetClocks.empty());
}

// After the first set, first->count is 2: one reference from the test's handle and one from the
// edge.
TEST_F(NetworkEdge, SettersReplaceAndCountTheirReferences) {
  base::Handle<Edge> edge(new Edge);
  ExpressionHandle first = constant(1);
  edge->setUpdate(first.get(), "v = 1");
  EXPECT_EQ(2, first->count);
  ExpressionHandle second = constant(2);
  edge->setUpdate(second.get(), "v = 2");
  EXPECT_EQ(1, first->count); // released when replaced
  EXPECT_EQ(2, second->count);
  EXPECT_EQ("v = 2", edge->updateText);
  // The written clocks become the edge's resetClocks set.
  edge->setWrittenClocks({1, 3});
  EXPECT_EQ((std::set<int>{1, 3}), edge->resetClocks);
  // Dropping the last handle destroys the edge. The destroyed edge releases its update, so
  // `second` falls back to the test's own reference.
  edge = nullptr;
  EXPECT_EQ(1, second->count); // released with the edge
}

// The plain guard, constant 1, is only evaluated. The clock property x <= 5 is applied to the
// zone, turning the infinite bound into dbm_weak(5), a non-strict 5.
TEST_F(NetworkEdge, ApplyGuardTightensTheZoneAndTestGuardLeavesItAlone) {
  base::Handle<Edge> edge(new Edge);
  // x <= 5 as a property; as plain code it only asks whether it can hold.
  edge->setGuard(constant(1).get(), clocks({atom(1, 0, 5, false)}).get(), "x <= 5");
  EXPECT_TRUE(edge->testGuard(*state));
  EXPECT_EQ(dbm_INFINITY, state->zone->at(1, 0));
  EXPECT_TRUE(edge->applyGuard(*state));
  EXPECT_EQ(dbm_weak(5), state->zone->at(1, 0));
}

TEST_F(NetworkEdge, AGuardThatCannotBeEvaluatedIsFalseAndSilentUnlessVerbose) {
  base::Handle<Edge> edge(new Edge);
  TCTLExpressionHandle property(new TCTLExpressionAdaptor(divisionByZero(7)));
  edge->setGuard(divisionByZero(8).get(), property.get(), "7 / 0");

  // In quiet mode, a guard that cannot be evaluated reads as false and writes nothing to stderr.
  setVerboseEvaluation(false);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(edge->applyGuard(*state));
  EXPECT_FALSE(edge->testGuard(*state));
  EXPECT_EQ("", ::testing::internal::GetCapturedStderr());

  // In verbose mode, each failed evaluation writes one line, in call order.
  setVerboseEvaluation(true);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(edge->applyGuard(*state));
  EXPECT_FALSE(edge->testGuard(*state));
  EXPECT_EQ("Cannot evaluate guard: Division by zero at line 7\n"
            "Cannot evaluate guard: Division by zero at line 8\n",
            ::testing::internal::GetCapturedStderr());
}

// Throws Bug rather than CannotEvaluateExpression. This shows that only evaluation failures are
// turned into a false guard.
class Broken final : public Expression {
public:
  void accept(ExpressionVisitor &) override {}
  int32_t evaluate(PublicState &) override { throw Bug("broken"); }
};

TEST_F(NetworkEdge, OtherErrorsAndUpdateErrorsPassToTheCaller) {
  base::Handle<Edge> edge(new Edge);
  ExpressionHandle broken(new Broken);
  // The property is simply true. testGuard evaluates the Broken plain guard, and its Bug reaches
  // the caller.
  edge->setGuard(broken.get(), truth().get(), "");
  EXPECT_THROW(edge->testGuard(*state), Bug);
  edge->setUpdate(divisionByZero(3).get(), "v = 7 / 0");
  // Unlike a guard, an update that fails evaluation is not turned into a value; the exception
  // reaches the caller.
  EXPECT_THROW(edge->applyUpdate(*state), CannotEvaluateExpression);
}

TEST_F(NetworkEdge, ApplyUpdateWritesTheStateAndToleratesNoUpdate) {
  base::Handle<Edge> edge(new Edge);
  // An edge with no update leaves v at its initial 0.
  edge->applyUpdate(*state); // no update: nothing happens
  EXPECT_EQ(0, state->getVariables()[0]);
  // Assigns 4 to variable 0, which is v, the only integer in the fixture.
  ExpressionHandle assign(new Assign(0, 4));
  edge->setUpdate(assign.get(), "v = 4");
  edge->applyUpdate(*state);
  EXPECT_EQ(4, state->getVariables()[0]);
}

// -- Process indexes -----------------------------------------------------------

struct NetworkProcess : ::testing::Test {
  CleanTables tables;
  SystemHandle system{new System(1000)};
};

TEST_F(NetworkProcess, AnEdgeWithoutSynchronisationIsInNoUrgentList) {
  ChannelInfo::add(true, false, "u", 0);
  ProcessBuilder p(*system, "P", 2);
  Edge *tau = p.edge(0, 1);
  p.done();
  system->finalise();
  // An edge without synchronisation gives 0 as its sync value. After finalise, its sync text reads
  // "tau" instead of the empty text of a fresh edge.
  EXPECT_EQ(0, tau->syncValue(*ScopedState(*system, {p.at(0)})));
  EXPECT_TRUE(tau->syncValues.empty());
  EXPECT_EQ("tau", tau->syncText);
  EXPECT_TRUE(p.at(0)->urgentSyncEdges.empty());
  EXPECT_TRUE(p.at(0)->urgentBroadcastSends.empty());
  EXPECT_FALSE(p.at(0)->urgentChannels.any());
}

TEST_F(NetworkProcess, UrgentListsAndChannelBitsFollowTheChannelKinds) {
  // Channels 1 to 33: 1 urgent, 2 urgent broadcast, 3 plain, 4 broadcast,
  // 5 to 32 plain, 33 urgent (the first bit of the second word).
  ChannelInfo::add(true, false, "u", 0);
  ChannelInfo::add(true, true, "ub", 0);
  ChannelInfo::add(false, false, "c", 0);
  ChannelInfo::add(false, true, "b", 0);
  for (int k = 5; k <= 32; ++k)
    ChannelInfo::add(false, false, "c" + std::to_string(k), 0);
  ChannelInfo::add(true, false, "u33", 0);

  // Each case lists the edge's sync values, whether the source location should list the edge among
  // urgent sync edges or urgent broadcast sends, and the expected receive and send bit words.
  struct Case {
    std::set<int> values;
    bool syncList;
    bool broadcastList;
    std::vector<uint32_t> receive, send;
  };
  // Positive values send and negative values receive. Channel 1 sets bit 0 of word 0 and channel
  // 33 sets bit 0 of word 1, so {-3, 1, 33} gives send {1, 1}, with plain channel 3 adding
  // nothing.
  const Case cases[] = {
      {{1}, true, false, {0, 0}, {1, 0}},         // urgent send
      {{-1}, true, false, {1, 0}, {0, 0}},        // urgent receive
      {{-33}, true, false, {0, 1}, {0, 0}},       // in the second word
      {{2}, false, true, {0, 0}, {0, 0}},         // urgent broadcast send
      {{-2}, false, false, {0, 0}, {0, 0}},       // urgent broadcast receive: neither
      {{3}, false, false, {0, 0}, {0, 0}},        // not urgent
      {{-4, 3}, false, false, {0, 0}, {0, 0}},    // not urgent, broadcast among them
      {{-1, 2}, false, false, {1, 0}, {0, 0}},    // broadcast, smallest value negative
      {{2, 4}, false, true, {0, 0}, {0, 0}},      // broadcast sends only
      {{1, 3}, true, false, {0, 0}, {1, 0}},      // one urgent value suffices
      {{-3, 1, 33}, true, false, {0, 0}, {1, 1}}, // bits of every urgent value
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.values));
    SystemHandle sys(new System(2));
    ProcessBuilder p(*sys, "P", 2);
    Edge *edge = p.edge(0, 1);
    // The sync expression is the smallest value, since std::set iterates in ascending order. The
    // full set lists every value the edge can take.
    edge->setSync(constant(*c.values.begin()).get(), c.values, "c");
    p.done();
    sys->finalise();
    const ControlState &source = *p.at(0);
    // A single edge can appear at most once in each list, so size 1 means listed and size 0 means
    // not.
    EXPECT_EQ(c.syncList, source.urgentSyncEdges.size() == 1);
    EXPECT_EQ(c.broadcastList, source.urgentBroadcastSends.size() == 1);
    EXPECT_EQ(c.receive, source.urgentChannels.receive);
    EXPECT_EQ(c.send, source.urgentChannels.send);
    // The target has its vectors sized, with nothing set.
    EXPECT_EQ((std::vector<uint32_t>{0, 0}), p.at(1)->urgentChannels.send);
  }
}

TEST_F(NetworkProcess, ComplementaryChannelsNeedASendFacingAReceive) {
  // The aggregates are written receive first, then send, matching the Case fields above.
  UrgentChannels sendsOne{{0, 0}, {1, 0}};
  UrgentChannels receivesOne{{1, 0}, {0, 0}};
  UrgentChannels receivesOneInWordTwo{{0, 1}, {0, 0}};
  // The value 2 is bit 1, so this both receives and sends on the same channel.
  UrgentChannels bothOnTwo{{2, 0}, {2, 0}};
  // Two sides are complementary when either one's send bits meet the other's receive bits in the
  // same word. Sending bit 0 therefore fails against a receive of bit 0 in word 1.
  EXPECT_TRUE(sendsOne.complements(receivesOne));
  EXPECT_TRUE(receivesOne.complements(sendsOne));
  EXPECT_FALSE(sendsOne.complements(sendsOne));
  EXPECT_FALSE(sendsOne.complements(receivesOneInWordTwo));
  EXPECT_FALSE(sendsOne.complements(bothOnTwo));
  EXPECT_TRUE(bothOnTwo.complements(bothOnTwo));
  // any() looks at the receive words too, not only the send words.
  EXPECT_TRUE(receivesOneInWordTwo.any());
  EXPECT_FALSE((UrgentChannels{{0, 0}, {0, 0}}).any());
}

TEST_F(NetworkProcess, FinaliseFilesEveryEdgeByItsLocations) {
  ProcessBuilder p(*system, "P", 3);
  Edge *e0 = p.edge(0, 1);
  Edge *e1 = p.edge(1, 2);
  Edge *e2 = p.edge(0, 2);
  base::Handle<Process> process = p.done();
  // done() does not yet attach edges to their process; finalise does.
  EXPECT_EQ(nullptr, e0->process);
  system->finalise();
  for (Edge *e : {e0, e1, e2})
    EXPECT_EQ(process.get(), e->process);
  auto list = [](const std::vector<base::Handle<Edge>> &edges) {
    std::vector<Edge *> out;
    for (const auto &e : edges)
      out.push_back(e.get());
    return out;
  };
  // Each location lists its outgoing and incoming edges in the order the edges were created.
  EXPECT_EQ((std::vector<Edge *>{e0, e2}), list(process->outgoing[0]));
  EXPECT_EQ((std::vector<Edge *>{e1}), list(process->outgoing[1]));
  EXPECT_TRUE(process->outgoing[2].empty());
  EXPECT_TRUE(process->incoming[0].empty());
  EXPECT_EQ((std::vector<Edge *>{e0}), list(process->incoming[1]));
  EXPECT_EQ((std::vector<Edge *>{e1, e2}), list(process->incoming[2]));
  EXPECT_EQ((std::vector<Edge *>{e0, e1, e2}), list(process->getEdges()));
}

// Loop entries for a template given as edges between locations 0 .. n-1
// (location 0 initial): the set of marked locations. The locations are held
// here rather than in a system, whose table stops at 65535 records.
std::vector<int> loopEntries(int n, const std::vector<std::pair<int, int>> &edges) {
  std::vector<ControlState> table;
  // The reservation means emplace_back never reallocates, so the location pointers given to
  // setLocation and to the edges stay valid.
  table.reserve(size_t(n));
  base::Handle<Process> process(new Process(n, "P"));
  for (int k = 0; k < n; ++k) {
    table.emplace_back(k, 0, k, "L", false, false);
    process->setLocation(k, &table.back());
  }
  // The initial location is what the finalise search starts from, so cycles that cannot be reached
  // from it get no mark.
  process->initial = &table[0];
  std::vector<base::Handle<Edge>> list;
  for (auto [from, to] : edges) {
    list.emplace_back(new Edge);
    list.back()->source = &table[size_t(from)];
    list.back()->target = &table[size_t(to)];
  }
  process->setEdges(list);
  // Finalise sets loopEntry on the locations it chooses; the loop below collects their indexes.
  process->finalise();
  std::vector<int> marked;
  for (int k = 0; k < n; ++k)
    if (table[size_t(k)].loopEntry)
      marked.push_back(k);
  return marked;
}

// One mark covers a cycle. In "two cycles through the start", both cycles pass 0, so marking 0
// alone suffices. In "inner cycle", 1-2-3-1 is entered at 1 and 1 is marked.
TEST(LoopEntries, MarkOneLocationOfEveryReachableCycle) {
  struct Case {
    const char *name;
    int n;
    std::vector<std::pair<int, int>> edges;
    std::vector<int> marked;
  };
  const Case cases[] = {
      {"cycle A-B-C-A", 3, {{0, 1}, {1, 2}, {2, 0}}, {0}},
      {"self-loop", 2, {{0, 1}, {1, 1}}, {1}},
      {"no cycle, two paths join", 3, {{0, 1}, {0, 2}, {1, 2}}, {}},
      {"cycle not reachable", 4, {{0, 1}, {2, 3}, {3, 2}}, {}},
      {"unreached location into the initial one", 2, {{1, 0}}, {}},
      {"two cycles through the start", 3, {{0, 1}, {1, 0}, {0, 2}, {2, 0}}, {0}},
      {"inner cycle", 4, {{0, 1}, {1, 2}, {2, 3}, {3, 1}}, {1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.marked, loopEntries(c.n, c.edges));
  }
}

// 100,000 locations is more than the 65,535 records a system allows, which is why loopEntries
// keeps them in its own table. The single cycle is still marked only at its start.
TEST(LoopEntries, ACycleOfAHundredThousandLocations) {
  constexpr int n = 100000;
  std::vector<std::pair<int, int>> edges;
  for (int k = 0; k < n; ++k)
    edges.emplace_back(k, (k + 1) % n);
  EXPECT_EQ(std::vector<int>{0}, loopEntries(n, edges));
}

// -- Visitor -------------------------------------------------------------------

struct Recorder final : ModelVisitor {
  std::vector<std::string> seen;
  void visitSystem(System &) override { seen.push_back("system"); }
  void visitProcess(Process &p) override { seen.push_back("process " + p.name); }
  void visitLocation(ControlState &l) override { seen.push_back("location " + l.name); }
  void visitEdge(Edge &e) override { seen.push_back("edge " + std::to_string(e.index)); }
};

// Location visits come in index order, then edges, then their process, and the system is visited
// last. Edge 0 is the edge from 1 to 0 because indexes follow creation order.
TEST(ModelVisitor, SeesLocationsThenEdgesThenTheProcessAndFinallyTheSystem) {
  CleanTables tables;
  SystemHandle system(new System(3));
  ProcessBuilder p(*system, "P", 2);
  p.edge(1, 0);
  p.edge(0, 1);
  p.done();
  ProcessBuilder q(*system, "Q", 1, 1);
  q.done();
  Recorder recorder;
  system->accept(recorder);
  EXPECT_EQ((std::vector<std::string>{"location L0", "location L1", "edge 0", "edge 1", "process P",
                                      "location L0", "process Q", "system"}),
            recorder.seen);
  // The base visitor can be instantiated and used as it stands.
  ModelVisitor nothing; // every default does nothing
  system->accept(nothing);
}

} // namespace

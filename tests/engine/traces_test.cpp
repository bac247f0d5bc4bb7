// Traces, the memory trace store and the stage that logs transitions.
#include "engine/trace.h"
#include "engine/trace_store.h"
#include "engine/trace_store_filter.h"

#include "network_fixture.h"
#include "pipeline/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace enginetest {
namespace {

using base::Handle;
using engine::Trace;

// Five one-edge steps named s0 .. s4.
class Steps {
public:
  // The network has one process with the single location a and five edges s0 to s4, so every step
  // is a one-edge transition whose description is its edge name.
  Steps() : net({}, {}, {}) {
    std::vector<EdgeSpec> edges;
    for (int k = 0; k < 5; ++k)
      edges.push_back({"s" + std::to_string(k)});
    net.addProcess("P", {{"a"}}, edges);
    net.finish();
  }
  model::ConstEdgeArray step(int k) const { return net.transition({"s" + std::to_string(k)}); }
  // The steps a trace yields from its current position to its end.
  std::vector<std::string> read(Trace &trace) const {
    std::vector<std::string> names;
    // Reading moves the trace to its end, so reading the same trace again needs rewind() first.
    for (; !trace.atEnd(); trace.next())
      names.push_back(net.describe(trace.current()));
    return names;
  }

  Network net;
};

using Names = std::vector<std::string>;

// Each push stores an edge array with its parent's index and returns the next index, so root is 0,
// a 1, side 2, b 3 and c 4. createTraceFromRoot(c) follows c, b, a back to the root and yields the
// steps forward; the root's empty array is not a step, so the length is 3.
TEST(MemoryTraceStore, RebuildsAPathInTheOrderItWasTaken) {
  Steps steps;
  Handle<engine::MemoryTraceStore> store(new engine::MemoryTraceStore());
  int32_t root = store->push(model::emptyEdgeArray(), -1);
  int32_t a = store->push(steps.step(0), root);
  int32_t side = store->push(steps.step(4), root);
  int32_t b = store->push(steps.step(1), a);
  int32_t c = store->push(steps.step(2), b);
  EXPECT_EQ(root, 0);
  EXPECT_EQ(side, 2);

  Handle<Trace> full = store->createTraceFromRoot(c);
  EXPECT_EQ(full->length(), 3);
  EXPECT_EQ(steps.read(*full), (Names{"s0", "s1", "s2"}));
  full->next(); // at the end: nothing changes
  EXPECT_TRUE(full->atEnd());
  full->rewind();
  EXPECT_EQ(steps.read(*full), (Names{"s0", "s1", "s2"}));

  // createTrace(from, to) yields the steps after from, up to and including to: from a (s0) to c it
  // gives s1 and s2.
  EXPECT_EQ(steps.read(*store->createTrace(a, c)), (Names{"s1", "s2"}));
  EXPECT_EQ(steps.read(*store->createTrace(root, side)), (Names{"s4"}));
  EXPECT_EQ(store->createTraceFromRoot(root)->length(), 0);
  EXPECT_EQ(store->createTraceFromRoot(side)->length(), 1);

  // side is not on c's parent chain (c, b, a, root), so the store throws Bug with this exact text.
  try {
    store->createTrace(side, c);
    ADD_FAILURE() << "a non-ancestor was accepted";
  } catch (const Bug &bug) {
    EXPECT_STREQ(bug.what(), "Invalid arguments in call to MemoryTraceStore::createTrace");
  }
}

// With two entries, index 2 and negative indices are out of range, and createTrace(1, 1) has from
// equal to to; each call gives a NullTrace that stays empty and at its end whatever next() and
// rewind() do.
TEST(MemoryTraceStore, OutOfRangeArgumentsGiveNullTraces) {
  Steps steps;
  engine::MemoryTraceStore store;
  store.push(model::emptyEdgeArray(), -1);
  store.push(steps.step(0), 0);
  std::vector<Handle<Trace>> nulls = {
      store.createTraceFromRoot(-1), store.createTraceFromRoot(2), store.createTrace(1, 1),
      store.createTrace(0, -1),      store.createTrace(0, 2),      store.createTrace(5, 1),
  };
  for (const Handle<Trace> &t : nulls) {
    ASSERT_NE(dynamic_cast<engine::NullTrace *>(t.get()), nullptr);
    EXPECT_EQ(t->length(), 0);
    EXPECT_TRUE(t->atEnd());
    EXPECT_EQ(t->current(), model::emptyEdgeArray());
    t->next();
    t->rewind();
    EXPECT_TRUE(t->atEnd());
  }
}

// pop() removes the latest entry, so the next push takes index 1 again and its trace holds only
// s1.
TEST(MemoryTraceStore, PushAfterPopReusesTheIndex) {
  Steps steps;
  engine::MemoryTraceStore store;
  store.push(model::emptyEdgeArray(), -1);
  EXPECT_EQ(store.push(steps.step(0), 0), 1);
  store.pop();
  EXPECT_EQ(store.size(), 1);
  EXPECT_EQ(store.push(steps.step(1), 0), 1);
  EXPECT_EQ(steps.read(*store.createTraceFromRoot(1)), Names{"s1"});
}

TEST(MemoryTraceStore, ACorruptParentIsRefused) {
  Steps steps;
  engine::MemoryTraceStore store;
  store.push(model::emptyEdgeArray(), -1);
  store.push(steps.step(0), 3); // names an entry that does not precede it
  // Both ways of building a trace walk the parent chain and throw Bug at entry 1, whose parent 3
  // is not an earlier entry.
  EXPECT_THROW(store.createTraceFromRoot(1), Bug);
  EXPECT_THROW(store.createTrace(0, 1), Bug);
}

TEST(Traces, ConcatenationReadsBothPartsInOrder) {
  Steps steps;
  engine::MemoryTraceStore store;
  int32_t root = store.push(model::emptyEdgeArray(), -1);
  // Nested pushes chain the steps: s0 gets 1 and s1 gets 2, then s2, s3 and s4 get 3, 4 and 5.
  int32_t two = store.push(steps.step(1), store.push(steps.step(0), root));
  int32_t three =
      store.push(steps.step(4), store.push(steps.step(3), store.push(steps.step(2), root)));
  Handle<Trace> first = store.createTraceFromRoot(two);
  Handle<Trace> second = store.createTraceFromRoot(three);
  Handle<Trace> empty(new engine::NullTrace());

  Handle<Trace> both = engine::concatTraces(first.get(), second.get());
  EXPECT_EQ(both->length(), 5);
  EXPECT_EQ(steps.read(*both), (Names{"s0", "s1", "s2", "s3", "s4"}));
  both->next();
  EXPECT_TRUE(both->atEnd());
  both->rewind();
  EXPECT_EQ(steps.read(*both), (Names{"s0", "s1", "s2", "s3", "s4"}));

  // When one part is empty, concatTraces returns the other part itself rather than a new
  // concatenation.
  EXPECT_EQ(engine::concatTraces(empty.get(), second.get()), second);
  EXPECT_EQ(engine::concatTraces(first.get(), empty.get()), first);

  // Built directly around an empty part, a concatenation still never reads
  // a part at its end.
  Handle<Trace> direct(new engine::ConcatTrace(empty.get(), second.get()));
  EXPECT_EQ(steps.read(*direct), (Names{"s2", "s3", "s4"}));
  Handle<Trace> tail(new engine::ConcatTrace(first.get(), empty.get()));
  EXPECT_EQ(steps.read(*tail), (Names{"s0", "s1"}));
}

// For each item the stage pushes its edge array with the state's traceIndex as parent, moves
// traceIndex to the new entry and passes the item on.
TEST(TraceStoreFilter, LogsAcceptedTransitionsAndPopsRejectedOnes) {
  Steps steps;
  Handle<engine::MemoryTraceStore> store(new engine::MemoryTraceStore());
  int32_t root = store->push(model::emptyEdgeArray(), -1);

  engine::TraceStoreFilter stage;
  // false: this recorder keeps the states it receives, so the test releases s itself at the end.
  ItemRecorder out(steps.net, false);
  stage.connect(&out);
  stage.setProperty(pipeline::keys::TRACESTORE, store.get());

  model::GlobalState *s = steps.net.initialState();
  s->traceIndex = root;
  engine::TransitionItem item(s, steps.step(0));
  EXPECT_TRUE(stage.put(&item));
  EXPECT_EQ(s->traceIndex, 1);
  EXPECT_EQ(store->size(), 2);

  engine::TransitionItem next(s, steps.step(1));
  EXPECT_TRUE(stage.put(&next));
  EXPECT_EQ(s->traceIndex, 2);
  EXPECT_EQ(steps.read(*store->createTraceFromRoot(s->traceIndex)), (Names{"s0", "s1"}));

  // On a false answer the stage returns false and pops the entry it pushed, leaving the root and
  // the two earlier entries.
  out.answer = false;
  engine::TransitionItem rejected(s, steps.step(2));
  EXPECT_FALSE(stage.put(&rejected));
  EXPECT_EQ(store->size(), 3) << "the rejected entry is gone";
  out.answer = true;

  // Without a store the items pass unchanged.
  stage.setProperty(pipeline::keys::TRACESTORE, nullptr);
  s->traceIndex = 7;
  EXPECT_TRUE(stage.put(&item));
  EXPECT_EQ(s->traceIndex, 7);
  EXPECT_EQ(store->size(), 3);
  // Setting the store property to null dropped the stage's reference, so only the test's handle
  // remains.
  EXPECT_EQ(store->count, 1) << "the stage gave its reference back";
  s->release();
}

} // namespace
} // namespace enginetest

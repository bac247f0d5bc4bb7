// Transition enumeration: emission order, guard filtering, the committed
// rule, broadcast combinations, pruning and the faults it refuses.
#include "engine/transition_filters.h"

#include "network_fixture.h"
#include "pipeline/keys.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace enginetest {
namespace {

using Names = std::vector<std::string>;

// Four processes, each with a normal location "n" (0) and a committed one
// "c" (1). Channel a (1) is binary, b (2) broadcast, d (3) binary with a
// receiver only. Integer variables: f0 disables a!0, f1 disables every
// receiver on b except b?2c and b?0; v selects locations in no guard.
class EnumerationModel {
public:
  // Indices of the integer variables f0 and f1 in the state's variable array.
  enum { kF0, kF1 };

  // In each edge spec a positive synchronisation value k sends on channel k, -k receives on it,
  // and a spec without one is internal. Location 1 of every process is committed, so the edges
  // leaving 1 are enabled only while their process sits there.
  EnumerationModel()
      : net({}, {"f0", "f1"}, {{"a", false, false}, {"b", false, true}, {"d", false, false}}) {
    auto off = [](int32_t flag) { return ExpressionHandle(new VariableEquals(flag, 0)); };
    std::vector<LocationSpec> nc = {{"n"}, {"c", true}};
    net.addProcess("P0", nc,
                   {{"t0"},
                    EdgeSpec("a!0", 0, 0, 1).guardedBy(off(kF0)),
                    {"a?0", 0, 0, -1},
                    {"b!0", 0, 0, 2},
                    {"b?0", 0, 0, -2},
                    {"t0c", 1, 1},
                    {"a!0c", 1, 1, 1}});
    // e?1 receives on a through a synchronisation expression that cannot be evaluated, so the
    // enumeration skips it and it never appears in an expected list.
    EdgeSpec failing = EdgeSpec("e?1", 0, 0, -1).syncBy(ExpressionHandle(new Failing()));
    net.addProcess("P1", nc,
                   {{"t1"},
                    {"a?1", 0, 0, -1},
                    EdgeSpec("b?1x", 0, 0, -2).guardedBy(off(kF1)),
                    EdgeSpec("b?1y", 0, 0, -2).guardedBy(off(kF1)),
                    failing,
                    {"a?1c", 1, 1, -1},
                    {"t1c", 1, 1}});
    // P2 receives on b only from its committed location, so it joins a broadcast only in states
    // where it sits at c.
    net.addProcess("P2", nc, {{"a!2", 0, 0, 1}, {"a?2", 0, 0, -1}, {"b?2c", 1, 1, -2}});
    // No process sends on d; the counter in d?3's guard stays 0 only if the stage never tests
    // those receivers.
    net.addProcess(
        "P3", nc,
        {EdgeSpec("b?3x", 0, 0, -2).guardedBy(off(kF1)),
         EdgeSpec("b?3y", 0, 0, -2).guardedBy(off(kF1)),
         {"a!3", 0, 0, 1},
         EdgeSpec("d?3", 0, 0, -3)
             .guardedBy(ExpressionHandle(new VariableEquals(kF0, 0, &receiverGuardCalls))),
         {"t3c", 1, 1}});
    net.finish();
  }

  // A state with process p at location locations[p] ('n' or 'c').
  model::GlobalState *state(const std::string &locations, int32_t f0 = 0, int32_t f1 = 0) {
    // Starts from the initial state, puts process p at location 1 for 'c' and at 0 otherwise, then
    // writes both flags.
    model::GlobalState *s = net.initialState();
    for (size_t p = 0; p < locations.size(); ++p)
      s->setLocation(static_cast<int32_t>(p),
                     net.location(static_cast<int32_t>(p), locations[p] == 'c' ? 1 : 0));
    s->getVariables()[kF0] = f0;
    s->getVariables()[kF1] = f1;
    return s;
  }

  Network net;
  int receiverGuardCalls = 0;
};

// The system is set before activate(), and the recorder is connected before any state is put.
template <class Stage> std::unique_ptr<Stage> activated(Network &net, ItemRecorder &out) {
  auto stage = std::make_unique<Stage>();
  stage->setProperty(pipeline::keys::SYSTEM, net.system());
  stage->activate();
  stage->connect(&out);
  return stage;
}

// what names the case in failure messages; expected lists the transitions in emission order.
struct EnumerationCase {
  const char *what;
  std::string locations;
  int32_t f0, f1;
  Names expected;
};

const std::vector<EnumerationCase> &enumerationCases() {
  // b!0 with one enabled receiver from each of P1 and P3, two choices each, gives 2 x 2 = 4
  // groups; P1's choice changes fastest, as in a mixed-radix count.
  static const Names bAll = {"b!0+b?1x+b?3x", "b!0+b?1y+b?3x", "b!0+b?1x+b?3y", "b!0+b?1y+b?3y"};
  auto join = [](Names a, const Names &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Worked case two: f0 = 1 disables a!0, so the sender list [a!0, a!2, a!3] becomes [a!3, a!2]
  // and the pairs follow that order. In the committed cases internal edges fire only from
  // committed locations, and each pair or broadcast includes at least one committed edge.
  static const std::vector<EnumerationCase> cases = {
      {"internal by process, then binary sender-major, then the broadcast mixed radix", "nnnn", 0,
       0,
       join({"t0", "t1", "a!0+a?1", "a!0+a?2", "a!2+a?0", "a!2+a?1", "a!3+a?0", "a!3+a?1",
             "a!3+a?2"},
            bAll)},
      {"a failing sender is replaced by the last one: [a, b, c] gives [c, b]", "nnnn", 1, 0,
       join({"t0", "t1", "a!3+a?0", "a!3+a?1", "a!3+a?2", "a!2+a?0", "a!2+a?1"}, bAll)},
      {"a broadcast sender without a receiver whose guard holds goes alone",
       "nnnn",
       0,
       1,
       {"t0", "t1", "a!0+a?1", "a!0+a?2", "a!2+a?0", "a!2+a?1", "a!3+a?0", "a!3+a?1", "a!3+a?2",
        "b!0"}},
      {"committed receiver: only committed internal edges, pairs with a committed side, no "
       "uncommitted broadcast",
       "ncnn",
       0,
       0,
       {"t1c", "a!0+a?1c", "a!2+a?1c", "a!3+a?1c"}},
      {"a committed receiving process admits the broadcast",
       "nncn",
       0,
       0,
       {"b!0+b?1x+b?2c+b?3x", "b!0+b?1y+b?2c+b?3x", "b!0+b?1x+b?2c+b?3y", "b!0+b?1y+b?2c+b?3y"}},
      {"committed sender", "cnnn", 0, 0, {"t0c", "a!0c+a?1", "a!0c+a?2"}},
      {"two committed processes", "cnnc", 0, 0, {"t0c", "t3c", "a!0c+a?1", "a!0c+a?2"}},
  };
  return cases;
}

// Each case uses a fresh stage and recorder on the same model; put answers true, and this recorder
// releases every state it receives.
TEST(TransitionEnumeration, NewTransitionFilterEmitsInOrder) {
  EnumerationModel model;
  for (const EnumerationCase &c : enumerationCases()) {
    ItemRecorder out(model.net);
    auto stage = activated<engine::NewTransitionFilter>(model.net, out);
    model::GlobalState *s = model.state(c.locations, c.f0, c.f1);
    EXPECT_TRUE(stage->put(s));
    EXPECT_EQ(out.names, c.expected) << c.what;
    // Every item owns its state: clones first, the incoming state last.
    ASSERT_FALSE(out.states.empty()) << c.what;
    EXPECT_EQ(out.states.back(), s) << c.what;
  }
  EXPECT_EQ(model.receiverGuardCalls, 0) << "receivers of a channel without sender are not tested";
}

// The enumerating stage sends the incoming state itself with every edge array and ends with one
// item whose array is empty, shown as the empty name; false answers do not cut the list short, and
// the test releases s because this recorder keeps its states.
TEST(TransitionEnumeration, EnumeratingFilterPassesTheSameStateAndEndsWithTheEmptyList) {
  EnumerationModel model;
  for (const EnumerationCase &c : enumerationCases()) {
    ItemRecorder out(model.net, false);
    auto stage = activated<engine::EnumeratingTransitionFilter>(model.net, out);
    model::GlobalState *s = model.state(c.locations, c.f0, c.f1);
    out.answer = false; // the stage answers what the last call answered
    EXPECT_FALSE(stage->put(s));
    Names expected = c.expected;
    expected.push_back("");
    EXPECT_EQ(out.names, expected) << c.what;
    for (model::GlobalState *seen : out.states)
      EXPECT_EQ(seen, s) << c.what;
    s->release();
  }
}

// The first case yields 2 internal, 7 binary and 4 broadcast items, 13 in all; equal data pointers
// show each item carries the network's own interned array for those edges. Keep releases each
// state because the item hands it over.
TEST(TransitionEnumeration, ItemsCarryInternedArrays) {
  EnumerationModel model;
  std::vector<model::ConstEdgeArray> arrays;
  struct Keep : pipeline::Sink<engine::TransitionItem> {
    std::vector<model::ConstEdgeArray> *arrays;
    bool put(engine::TransitionItem *item) override {
      arrays->push_back(item->second);
      item->first->release();
      return true;
    }
  } keep;
  keep.arrays = &arrays;
  engine::NewTransitionFilter stage;
  stage.setProperty(pipeline::keys::SYSTEM, model.net.system());
  stage.activate();
  stage.connect(&keep);
  stage.put(model.state("nnnn"));
  ASSERT_EQ(arrays.size(), 13u);
  EXPECT_EQ(arrays[0].data(), model.net.transition({"t0"}).data());
  EXPECT_EQ(arrays[2].data(), model.net.transition({"a!0", "a?1"}).data());
  EXPECT_EQ(arrays[9].data(), model.net.transition({"b!0", "b?1x", "b?3x"}).data());
}

// e?1's failing synchronisation leaves the emitted transitions unchanged and writes nothing unless
// verbose evaluation is on; the flag is reset afterwards so later tests stay silent.
TEST(TransitionEnumeration, UnevaluableSynchronisationSkipsItsEdgeAndIsReportedWhenVerbose) {
  EnumerationModel model;
  ItemRecorder out(model.net);
  auto stage = activated<engine::NewTransitionFilter>(model.net, out);

  testing::internal::CaptureStderr();
  stage->put(model.state("nnnn"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(out.names, enumerationCases()[0].expected);

  model::setVerboseEvaluation(true);
  testing::internal::CaptureStderr();
  stage->put(model.state("nnnn"));
  std::string written = testing::internal::GetCapturedStderr();
  model::setVerboseEvaluation(false);
  EXPECT_EQ(written, "Cannot evaluate synchronisation: boom\n");
}

// The sink calls put on the same stage while handling the first item t0; the inner state's whole
// list (the committed-sender case) comes out before the outer enumeration resumes with its
// remaining items.
TEST(TransitionEnumeration, ReentranceFromAnOutputKeepsBothEnumerations) {
  EnumerationModel model;
  Names seen;
  engine::NewTransitionFilter stage;
  struct Reenter : pipeline::Sink<engine::TransitionItem> {
    engine::NewTransitionFilter *stage;
    EnumerationModel *model;
    Names *seen;
    bool done = false;
    bool put(engine::TransitionItem *item) override {
      seen->push_back(model->net.describe(item->second));
      item->first->release();
      if (!done) {
        done = true;
        stage->put(model->state("cnnn"));
      }
      return true;
    }
  } reenter;
  reenter.stage = &stage;
  reenter.model = &model;
  reenter.seen = &seen;
  stage.setProperty(pipeline::keys::SYSTEM, model.net.system());
  stage.activate();
  stage.connect(&reenter);
  stage.put(model.state("nnnn"));

  const Names &outer = enumerationCases()[0].expected;
  Names expected = {outer[0]};
  for (const std::string &n : enumerationCases()[5].expected)
    expected.push_back(n);
  expected.insert(expected.end(), outer.begin() + 1, outer.end());
  EXPECT_EQ(seen, expected);
}

// One process whose single edge is enabled when `on` is set.
struct SmallModel {
  // One process with locations n and m and the single integer v at index 0; by default there are
  // no channels.
  explicit SmallModel(std::vector<EdgeSpec> edges, std::vector<Network::Channel> channels = {})
      : net({}, {"v"}, channels) {
    net.addProcess("P", {{"n"}, {"m"}}, edges);
    net.finish();
  }
  Network net;
};

// x needs v == 0 and y needs v == 2. With v = 1 no edge is enabled: put still answers true and the
// state goes back to the free list, one more free state.
TEST(NewTransitionFilter, ZeroOneAndManyTransitions) {
  SmallModel model({EdgeSpec("x", 0, 1).guardedBy(ExpressionHandle(new VariableEquals(0, 0))),
                    EdgeSpec("y", 0, 1).guardedBy(ExpressionHandle(new VariableEquals(0, 2)))});
  ItemRecorder out(model.net);
  auto stage = activated<engine::NewTransitionFilter>(model.net, out);
  model::System *system = model.net.system();

  // None enabled: the state is released and nothing is emitted.
  model::GlobalState *s = model.net.initialState();
  s->getVariables()[0] = 1;
  size_t freeBefore = system->freeStateCount();
  EXPECT_TRUE(stage->put(s));
  EXPECT_TRUE(out.names.empty());
  EXPECT_EQ(system->freeStateCount(), freeBefore + 1);

  // One enabled: the incoming state itself is passed, nothing is cloned.
  s = model.net.initialState();
  freeBefore = system->freeStateCount();
  EXPECT_TRUE(stage->put(s));
  EXPECT_EQ(out.names, Names{"x"});
  EXPECT_EQ(out.states, std::vector<model::GlobalState *>{s});
  EXPECT_EQ(system->freeStateCount(), freeBefore + 1); // the recorder released it
}

// Pruning callback that gives every state the cost 5.
int32_t costFive(const model::GlobalState *) { return 5; }

// The stage prunes when the cost is at least minCost: cost 5 against 5 or 4 emits nothing, against
// 6 it emits x. Each case returns exactly one state to the free list, either pruned or passed on
// and released by the recorder.
TEST(NewTransitionFilter, PruningAtMinCostEmitsNothing) {
  SmallModel model({{"x", 0, 1}});
  struct Case {
    int minCost;
    Names expected;
  } cases[] = {{5, {}}, {6, {"x"}}, {4, {}}};
  for (const Case &c : cases) {
    ItemRecorder out(model.net);
    auto stage = activated<engine::NewTransitionFilter>(model.net, out);
    int minCost = c.minCost;
    stage->setProperty(pipeline::keys::PRUNING, reinterpret_cast<void *>(&costFive));
    stage->setProperty(pipeline::keys::MINCOST, &minCost);
    minCost = 0; // the value is copied at the time of the call
    model::GlobalState *s = model.net.initialState();
    size_t freeBefore = model.net.system()->freeStateCount();
    stage->put(s);
    EXPECT_EQ(out.names, c.expected) << "minCost " << c.minCost;
    EXPECT_EQ(model.net.system()->freeStateCount(), freeBefore + 1);
  }
}

// Each edge's synchronisation value is checked against its value set and against the channels, and
// a mismatch throws Bug with the message the case gives.
TEST(NewTransitionFilter, SynchronisationOutsideTheComputedValuesRaisesBug) {
  struct Case {
    const char *what;
    std::vector<EdgeSpec> edges;
    const char *message;
  };
  // Builds a self-loop on location 0 whose synchronisation value is given together with the value
  // set it is checked against.
  auto bad = [](const char *name, int32_t value, std::set<int> values) {
    return EdgeSpec(name, 0, 0, value).values(values);
  };
  std::vector<Case> cases = {
      {"a send on a channel its set does not hold: the bucket has no room",
       {bad("s", 2, {1})},
       "Synchronisation value 2 lies outside the values computed for its edge"},
      {"a receive on a channel its set does not hold",
       {bad("r", -1, {-2})},
       "Synchronisation value -1 lies outside the values computed for its edge"},
      {"a value that names no channel",
       {bad("s", 9, {1})},
       "Synchronisation value 9 names no channel"},
      {"a value that names no channel, negative",
       {bad("s", -9, {-1})},
       "Synchronisation value -9 names no channel"},
  };
  for (const Case &c : cases) {
    // Channels a and b are 1 and 2, so the values 9 and -9 name no channel.
    SmallModel model(c.edges, {{"a"}, {"b"}});
    ItemRecorder out(model.net);
    auto stage = activated<engine::NewTransitionFilter>(model.net, out);
    // The stage gives the state back when the failure passes (a leak or a
    // second release shows under the sanitizers).
    try {
      stage->put(model.net.initialState());
      ADD_FAILURE() << c.what << ": no Bug";
    } catch (const Bug &bug) {
      EXPECT_STREQ(bug.what(), c.message) << c.what;
    }
  }
}

TEST(NewTransitionFilter, BroadcastGroupBeyondTheFanInRaisesBug) {
  // P1's current location files three receivers on channel 1, two of them
  // with values their sets do not hold; the bucket has room (P2 may file
  // two elsewhere) but no process may group more than two.
  Network net({}, {}, {{"b", false, true}, {"c", false, true}, {"e", false, true}});
  auto receiver = [](const char *name, int32_t value, std::set<int> values, int32_t from = 0) {
    return EdgeSpec(name, from, from, value).values(values);
  };
  // P0's only edge sends on b, making P1's receivers candidates for the group.
  net.addProcess("P0", {{"n"}}, {{"b!", 0, 0, 1}});
  net.addProcess("P1", {{"n"}},
                 {receiver("r1", -1, {-1}), receiver("r2", -1, {-2}), receiver("r3", -1, {-3})});
  net.addProcess("P2", {{"n"}, {"m"}}, {receiver("q1", -1, {-1}, 1), receiver("q2", -1, {-1}, 1)});
  net.finish();
  ItemRecorder out(net);
  auto stage = activated<engine::NewTransitionFilter>(net, out);
  model::GlobalState *s = net.initialState();
  EXPECT_THROW(stage->put(s), Bug); // the stage gives the state back
}

} // namespace
} // namespace enginetest

// The result sinks and the progress stage against a recording upstream.

#include "driver_fixture.h"

#include "checker/progress_filter.h"
#include "checker/result_sinks.h"
#include "model/edge_array.h"
#include "pipeline/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace checker {
namespace drivertest {
namespace {

// The bounded int n is what the tests vary: stateWithN writes variable slot 0 and costOfN reads
// the same slot.
const char *const kModel = R"(clock x; int[0,9] n;
process P() { state A; init A; }
system P;)";

/// Records the keys it is sent, with the int behind MINCOST at that time.
class Upstream : public pipeline::Connectable {
public:
  // Keys are matched by pointer identity against the pipeline constants, not by string content, so
  // any other pointer logs "other".
  void setProperty(const char *key, void *value) override {
    if (key == pipeline::keys::STOP) {
      keys.push_back("STOP");
      EXPECT_TRUE(*static_cast<bool *>(value));
    } else if (key == pipeline::keys::MINCOST) {
      // The int is read when the key arrives and logged as text, so later changes to it do not
      // alter the log.
      keys.push_back("MINCOST " + std::to_string(*static_cast<int32_t *>(value)));
    } else {
      keys.push_back("other");
    }
  }
  std::vector<std::string> keys;
};

// A state's cost is its variable 0, so stateWithN(4) costs 4.
int32_t costOfN(const model::GlobalState *state) { return state->variableValues()[0]; }

class ResultSinksTest : public ::testing::Test {
protected:
  ResultSinksTest()
      : parsed(kModel), checker(new ModelChecker(&parsed.system, optionsOf(0, 0, 1))) {}
  // Sinks are handed these states but the fixture keeps them and releases each at teardown.
  ~ResultSinksTest() override {
    for (model::GlobalState *s : states)
      s->release();
  }
  model::GlobalState *stateWithN(int32_t n) {
    model::GlobalState *s = checker->getInitialState();
    s->getVariables()[0] = n;
    // The trace index marks which goal a sink kept: n = 1 gives 101, n = 0 gives 100.
    s->traceIndex = 100 + n;
    states.push_back(s);
    return s;
  }

  ParsedModel parsed;
  Handle<ModelChecker> checker;
  std::vector<model::GlobalState *> states;
};

TEST_F(ResultSinksTest, StopSinkKeepsTheLastGoalAndStops) {
  Upstream up;
  {
    // Building the sink already sends one MINCOST key upstream, before any goal.
    StopSink sink(&up, nullptr);
    EXPECT_EQ(up.keys, std::vector<std::string>{"MINCOST 1073741823"});
    EXPECT_EQ(sink.getState(), nullptr);
    EXPECT_TRUE(sink.put(stateWithN(3)));
    EXPECT_TRUE(sink.put(stateWithN(1)));
    ASSERT_NE(sink.getState(), nullptr);
    // The kept state is a copy of the last goal put: index 101 comes from n = 1, the second put,
    // not from the earlier n = 3.
    EXPECT_NE(sink.getState(), states[1]); // a copy
    EXPECT_EQ(sink.getState()->traceIndex, 101);
    // Without a cost function the sink reports kNoCost.
    EXPECT_EQ(sink.getCost(), kNoCost);
  }
  // After the scope two STOP keys follow the first MINCOST; Upstream checks that each came with a
  // true flag.
  EXPECT_EQ(up.keys, (std::vector<std::string>{"MINCOST 1073741823", "STOP", "STOP"}));
  Upstream costed;
  StopSink sink(&costed, costOfN);
  sink.put(stateWithN(4));
  EXPECT_EQ(sink.getCost(), 4);
}

TEST_F(ResultSinksTest, MinCostSinkKeepsTheCheapestAndNeverStops) {
  Upstream up;
  MinCostSink sink(&up, costOfN);
  // Costs 5, 7, 2, 2, 3, 0 send MINCOST only on 5, 2 and 0: a key goes up only when the cost drops
  // strictly.
  for (int32_t n : {5, 7, 2, 2, 3, 0})
    EXPECT_TRUE(sink.put(stateWithN(n)));
  ASSERT_NE(sink.getState(), nullptr);
  EXPECT_EQ(sink.getCost(), 0);
  // Index 100 belongs to n = 0, the cheapest goal.
  EXPECT_EQ(sink.getState()->traceIndex, 100);
  EXPECT_EQ(up.keys, (std::vector<std::string>{"MINCOST 1073741823", "MINCOST 5", "MINCOST 2",
                                               "MINCOST 0"}));
}

TEST_F(ResultSinksTest, MinCostSinkKeepsTheEarlierGoalOfATie) {
  Upstream up;
  MinCostSink sink(&up, costOfN);
  model::GlobalState *a = stateWithN(2);
  model::GlobalState *b = stateWithN(2);
  b->traceIndex = 7;
  sink.put(a);
  sink.put(b);
  // Both cost 2; index 102 is a's, so an equal cost does not replace the goal already kept.
  EXPECT_EQ(sink.getState()->traceIndex, 102);
}

TEST_F(ResultSinksTest, TraceStopSinkKeepsThePair) {
  Upstream up;
  TraceStopSink sink(&up);
  EXPECT_FALSE(sink.isFound());
  // Both ends read -1 until a pair has been put.
  EXPECT_EQ(sink.getFirst(), -1);
  EXPECT_EQ(sink.getSecond(), -1);
  ResultItem item(4, 9);
  EXPECT_TRUE(sink.put(&item));
  EXPECT_TRUE(sink.isFound());
  EXPECT_EQ(sink.getFirst(), 4);
  EXPECT_EQ(sink.getSecond(), 9);
  // Unlike StopSink, building this sink sends nothing; the one put sends a single STOP.
  EXPECT_EQ(up.keys, std::vector<std::string>{"STOP"});
}

/// Counts the items it receives and gives their states back.
class CountingSink : public pipeline::Sink<engine::TransitionItem> {
public:
  bool put(engine::TransitionItem *item) override {
    // The stage passes each item on, so the final sink releases the state the test allocated for
    // it.
    item->first->release();
    ++count;
    return answer;
  }
  int count = 0;
  bool answer = true;
};

TEST_F(ResultSinksTest, ProgressStageReportsEveryItem) {
  std::vector<PropertyRecord> records = parseQueries(*checker, "E<> P.A");
  Handle<TestJob> job(new TestJob(checker->getSystem(), records.at(0)));
  pipeline::Connectable *made = newJobProgressFilter();
  auto *stage = dynamic_cast<JobProgressFilter *>(made);
  ASSERT_NE(stage, nullptr);
  CountingSink sink;
  stage->connect(&sink);
  // A STOP key does not set the job, even with a job pointer as its value; only JOB does.
  stage->setProperty(pipeline::keys::STOP, job.get()); // ignored
  EXPECT_EQ(stage->getJob(), nullptr);
  stage->setProperty(pipeline::keys::JOB, job.get());
  EXPECT_EQ(stage->getJob(), job.get());
  for (bool answer : {true, false, true}) {
    sink.answer = answer;
    engine::TransitionItem item(checker->getInitialState(), model::emptyEdgeArray());
    // The stage returns what the downstream sink returns: true, false, true.
    EXPECT_EQ(stage->put(&item), answer);
  }
  // Every item is counted as progress, including the one the sink refused.
  EXPECT_EQ(job->progressCount, 3);
  EXPECT_EQ(sink.count, 3);
  delete made;
}

} // namespace
} // namespace drivertest
} // namespace checker

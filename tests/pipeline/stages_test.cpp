/*
 * Drives the stock pipeline stages with scripted sinks that log which of them were asked, and
 * checks each stage's answer and the order in which it asked. The fork asks its first sink, and
 * asks the then-sink only after a yes. The repeater asks every sink and answers yes only if all
 * did. The while stage stops at the first no. Both the repeater and the while stage answer yes
 * when they have no sinks. Further tests cover clearing connections, a repeater passing on an item
 * that an earlier sink released, ObservableFilter's observer hooks, and plain and bound functions
 * adapted to sinks.
 */
#include "pipeline/stages.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Item {
  int value = 0;
  int releases = 0; // times a stage gave the item back to its owner
};

using Calls = std::vector<int>;

// A sink that answers with a fixed result and notes its index when called.
struct ScriptedSink : pipeline::Sink<Item> {
  ScriptedSink(int index, bool answer, Calls *calls) : index(index), answer(answer), calls(calls) {}
  // Logs its index into the shared calls vector before answering, so a table row can compare the
  // order in which a stage asked its sinks.
  bool put(Item *) override {
    calls->push_back(index);
    return answer;
  }
  int index;
  bool answer;
  // Not owned; every sink of a row points at the same local vector.
  Calls *calls;
};

// The fork's "then" sink is set by the derived stage.
struct Fork : pipeline::IfThenFork<Item> {
  // Gives the test a way to set the fork's then-sink, which the fork leaves to derived stages.
  void setThen(pipeline::Sink<Item> *sink) { then = sink; }
};

enum class Kind { IfThenFork, Repeater, While };

struct StageCase {
  Kind kind;
  std::vector<bool> answers; // one sink per answer, connected in order
  bool expected;
  Calls calls; // sinks asked, in order
};

TEST(StockStages, ResultsAndSinksAskedAsATable) {
  // Rows worth tracing: with answers true, false, true a Repeater asks all three sinks and answers
  // false, while a While stops after sink 1.
  const StageCase cases[] = {
      {Kind::IfThenFork, {true, true}, true, {0, 1}},
      {Kind::IfThenFork, {true, false}, false, {0, 1}},
      {Kind::IfThenFork, {false, true}, false, {0}},
      {Kind::IfThenFork, {false, false}, false, {0}},
      {Kind::Repeater, {}, true, {}},
      {Kind::Repeater, {true, true, true}, true, {0, 1, 2}},
      {Kind::Repeater, {true, false, true}, false, {0, 1, 2}},
      {Kind::Repeater, {false, false}, false, {0, 1}},
      {Kind::While, {}, true, {}},
      {Kind::While, {true, true, true}, true, {0, 1, 2}},
      {Kind::While, {true, false, true}, false, {0, 1}},
      {Kind::While, {false, true}, false, {0}},
  };
  int row = 0;
  for (const StageCase &c : cases) {
    Calls calls;
    // The sinks are owned here and outlive the stage built below, which only points at them.
    std::vector<std::unique_ptr<ScriptedSink>> sinks;
    for (size_t i = 0; i < c.answers.size(); ++i)
      sinks.emplace_back(new ScriptedSink(static_cast<int>(i), c.answers[i], &calls));
    Item item;
    bool result = false;
    if (c.kind == Kind::IfThenFork) {
      Fork fork;
      // Every IfThenFork row has two answers, so indexes 0 and 1 exist.
      fork.connect(sinks[0].get());
      fork.setThen(sinks[1].get());
      result = fork.put(&item);
    } else if (c.kind == Kind::Repeater) {
      pipeline::Repeater<Item> repeater;
      for (auto &s : sinks)
        repeater.connect(s.get());
      result = repeater.put(&item);
    } else {
      pipeline::While<Item> loop;
      for (auto &s : sinks)
        loop.connect(s.get());
      result = loop.put(&item);
    }
    // All rows share one test, so the row number in the message is what identifies a failing case.
    EXPECT_EQ(c.expected, result) << "row " << row;
    EXPECT_EQ(c.calls, calls) << "row " << row;
    ++row;
  }
}

TEST(StockStages, ClearForgetsEverySink) {
  Calls calls;
  ScriptedSink reject(0, false, &calls), accept(1, true, &calls);
  Item item;
  pipeline::Repeater<Item> repeater;
  repeater.connect(&reject);
  // If clear left reject connected, put would ask it first, answer false and log index 0.
  repeater.clear();
  repeater.connect(&accept);
  EXPECT_TRUE(repeater.put(&item));
  pipeline::While<Item> loop;
  loop.connect(&reject);
  loop.clear();
  loop.connect(&accept);
  EXPECT_TRUE(loop.put(&item));
  // Each stage asked only accept, and asked it once, so the log holds index 1 twice.
  EXPECT_EQ((Calls{1, 1}), calls);
}

// A store that rejects what it already holds and, as a dropping stage does,
// gives the rejected item back to its owner.
struct RejectingStore : pipeline::Sink<Item> {
  // Values below 10 count as new and are accepted untouched; a value of 10 or more is rejected and
  // its releases count is raised.
  bool put(Item *item) override {
    if (item->value < 10)
      return true;
    ++item->releases;
    return false;
  }
};

struct Query : pipeline::Sink<Item> {
  bool put(Item *item) override {
    seen.push_back(item);
    releasesSeen.push_back(item->releases);
    return true;
  }
  std::vector<Item *> seen;
  std::vector<int> releasesSeen;
};

// The repeater hands an item to its later sinks also after an earlier sink
// rejected and released it: a state the store rejects as covered is still
// tested by the query.
TEST(Repeater, RejectedAndReleasedItemStillReachesLaterSinks) {
  RejectingStore store;
  Query query;
  pipeline::Repeater<Item> repeater;
  repeater.connect(&store);
  repeater.connect(&query);
  Item fresh{1, 0}, covered{12, 0};
  EXPECT_TRUE(repeater.put(&fresh));
  // The covered item (value 12) is rejected by the store, so the repeater answers false, yet the
  // query still receives it.
  EXPECT_FALSE(repeater.put(&covered));
  EXPECT_EQ((std::vector<Item *>{&fresh, &covered}), query.seen);
  // The query saw covered with releases already at 1, so the store ran and released the item
  // before the query was asked.
  EXPECT_EQ((std::vector<int>{0, 1}), query.releasesSeen);
  EXPECT_EQ(1, covered.releases);
  EXPECT_EQ(0, fresh.releases);
}

struct ScriptedObserver : pipeline::ObservableFilter<Item>::Observer {
  ScriptedObserver(bool pass, bool invert, std::string *log)
      : pass(pass), invert(invert), log(log) {}
  // When this returns false the filter stops: the output is not asked and after is not called, as
  // the first table row's log shows.
  bool before(Item *) override {
    *log += "before ";
    return pass;
  }
  bool after(bool accepted) override {
    *log += accepted ? "after(1) " : "after(0) ";
    // With invert set, the observer turns the output's no into a yes, which the fourth row relies
    // on.
    return invert ? !accepted : accepted;
  }
  bool pass, invert;
  std::string *log;
};

struct LoggingSink : pipeline::Sink<Item> {
  LoggingSink(bool answer, std::string *log) : answer(answer), log(log) {}
  bool put(Item *) override {
    *log += "output ";
    return answer;
  }
  bool answer;
  std::string *log;
};

TEST(ObservableFilter, ObserverGuardsAndGradesAsATable) {
  struct Case {
    bool pass, outputAnswer, invert, expected;
    const char *log;
  };
  const Case cases[] = {
      {false, true, false, false, "before "},
      {true, true, false, true, "before output after(1) "},
      {true, false, false, false, "before output after(0) "},
      {true, false, true, true, "before output after(0) "},
  };
  for (const Case &c : cases) {
    std::string log;
    ScriptedObserver observer(c.pass, c.invert, &log);
    LoggingSink sink(c.outputAnswer, &log);
    pipeline::ObservableFilter<Item> filter(&observer);
    filter.connect(&sink);
    Item item;
    EXPECT_EQ(c.expected, filter.put(&item)) << c.log;
    EXPECT_EQ(c.log, log);
    EXPECT_EQ(0, item.releases); // a refused item is neither passed on nor released
  }
}

TEST(ObservableFilter, DefaultObserverPassesTheOutputsAnswer) {
  std::string log;
  pipeline::ObservableFilter<Item>::Observer observer;
  LoggingSink reject(false, &log), accept(true, &log);
  pipeline::ObservableFilter<Item> filter(&observer);
  Item item;
  filter.connect(&reject);
  EXPECT_FALSE(filter.put(&item));
  // After the second connect the filter answers as the new sink; if reject were still asked, put
  // would give false.
  filter.connect(&accept);
  EXPECT_TRUE(filter.put(&item));
}

bool isEven(Item *item) { return item->value % 2 == 0; }

struct Counter {
  int total = 0;
  // Keeps a running sum and says yes while the sum stays below 10.
  bool add(Item *item) {
    total += item->value;
    return total < 10;
  }
};

TEST(FunctionToSinkAdapter, AnswersWithTheFunction) {
  // Wraps a plain function pointer; the adapter answers whatever the function returns.
  pipeline::FunctionToSinkAdapter<bool (*)(Item *), Item> plain(isEven);
  Item two{2, 0}, three{3, 0};
  EXPECT_TRUE(plain.put(&two));
  EXPECT_FALSE(plain.put(&three));

  Counter counter;
  auto bound = std::bind(&Counter::add, &counter, std::placeholders::_1);
  pipeline::FunctionToSinkAdapter<decltype(bound), Item> member(bound);
  // Used through the base pointer to show that the adapter serves as any Sink.
  pipeline::Sink<Item> *sink = &member;
  EXPECT_TRUE(sink->put(&three));
  // Trace: the first put made total 3 (yes); the chain then gives 6 (yes), 9 (yes) and 12 (no), so
  // it is false and total ends at 12.
  EXPECT_FALSE(sink->put(&three) && sink->put(&three) && sink->put(&three));
  EXPECT_EQ(12, counter.total);
}

} // namespace

/*
 * Tests the simple passed/waiting lists that makeSimplePassedWaitingList builds from an order kind
 * and a set kind, plus two standalone passed lists. Each parameter gives the list the fixture's
 * system, sets REDUCE from compact, then activates it. take borrows the next state through get,
 * loads and releases it, and returns its first variable or -1. The tests cover lending order,
 * covered and superseded puts, Forget, clearing, enumeration, statistics and the factory's refusal
 * of unknown set kinds. The storage passed list keeps zones that cover, and the convex-hull passed
 * list merges them.
 */
#include "storage/passed_lists.h"
#include "storage/simple_passed_waiting_list.h"
#include "storage/storage_state_set.h"

#include "base/exceptions.h"
#include "pipeline/keys.h"
#include "pipeline/statistics.h"
#include "state_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using storage::Forget;
using storage::GlobalStateReference;
using storage_test::Clock;

// Order kind and set kind of the list under test.
struct ListKind {
  int order;
  int set;
  int compact; // int, not bool: no padding for the parameter printer to read
};

class SimpleListTest : public storage_test::StateFixture,
                       public ::testing::WithParamInterface<ListKind> {
protected:
  void SetUp() override {
    StateFixture::SetUp();
    // The factory returns null for set kinds it does not know, hence the ASSERT.
    list.reset(storage::makeSimplePassedWaitingList(GetParam().order, GetParam().set));
    ASSERT_TRUE(list);
    bool reduce = GetParam().compact != 0;
    list->setProperty(pipeline::keys::SYSTEM, system.get());
    list->setProperty(pipeline::keys::REDUCE, &reduce);
    list->activate();
  }
  void TearDown() override {
    list.reset();
    StateFixture::TearDown();
  }

  /// Takes the next loan, loads it, releases it with `forget` and returns the
  /// value of `a` (-1 when nothing waits).
  int32_t take(Forget forget = Forget::kNo) {
    GlobalStateReference *ref = nullptr;
    if (!list->get(ref))
      return -1;
    // get hands back the list itself as the reference, so only one loan can be open at a time.
    EXPECT_EQ(static_cast<GlobalStateReference *>(list.get()), ref);
    model::GlobalState *s = blank();
    ref->load(s);
    ref->release(forget);
    return s->variableValues()[0];
  }

  std::unique_ptr<storage::SimplePassedWaitingList> list;
};

TEST_P(SimpleListTest, LendsInTheOrderOfItsKind) {
  for (int32_t v = 1; v <= 4; ++v)
    EXPECT_TRUE(list->put(make(0, 0, v, {})));
  // The same discrete part with a zone inside a waiting one is refused, and size stays 4.
  EXPECT_FALSE(list->put(make(0, 0, 2, {{1, 0, 1}}))); // covered
  EXPECT_EQ(4u, list->size());
  std::vector<int32_t> lent;
  for (int32_t v; (v = take()) >= 0;)
    lent.push_back(v);
  const std::vector<int32_t> breadth = {1, 2, 3, 4}, depth = {4, 3, 2, 1};
  EXPECT_EQ(GetParam().order == 0 ? breadth : depth, lent);
  EXPECT_EQ(0u, list->size());
  // Each state released with Forget::kNo stays stored and counts as passed.
  EXPECT_EQ(4, list->passedCount());
}

TEST_P(SimpleListTest, SupersededWaitingStateIsLentOnceAtItsPlace) {
  list->put(make(0, 0, 1, {{1, 0, 3}}));
  list->put(make(0, 0, 2, {}));
  model::GlobalState *bigger = make(0, 0, 1, {{1, 0, 5}});
  // A larger zone for a waiting state replaces it: put returns true but size stays 2. The state is
  // lent once, at the first copy's place, with the larger zone.
  EXPECT_TRUE(list->put(bigger));
  EXPECT_EQ(2u, list->size());
  GlobalStateReference *ref = nullptr;
  std::vector<int32_t> lent;
  while (list->get(ref)) {
    model::GlobalState *s = blank();
    ref->load(s);
    ref->release(Forget::kNo);
    lent.push_back(s->variableValues()[0]);
    if (s->variableValues()[0] == 1) {
      EXPECT_EQ(std::vector<int32_t>(bigger->zone->bounds(), bigger->zone->bounds() + 9),
                std::vector<int32_t>(s->zone->bounds(), s->zone->bounds() + 9));
    }
  }
  const std::vector<int32_t> breadth = {1, 2}, depth = {2, 1};
  EXPECT_EQ(GetParam().order == 0 ? breadth : depth, lent);
  EXPECT_EQ(2, list->passedCount());
}

TEST_P(SimpleListTest, ForgetDecidesWhetherTheStateStillCovers) {
  list->put(make(0, 0, 1, {}));
  // Forgetting removes the state entirely, so it neither counts as passed nor covers the next put.
  ASSERT_EQ(1, take(Forget::kYes));
  EXPECT_EQ(0, list->passedCount());
  EXPECT_TRUE(list->put(make(0, 0, 1, {})));
  ASSERT_EQ(1, take(Forget::kNo));
  EXPECT_FALSE(list->put(make(0, 0, 1, {})));
  EXPECT_EQ(1, list->passedCount());
}

TEST_P(SimpleListTest, GetOnAnEmptyListOpensNoLoan) {
  GlobalStateReference *ref = nullptr;
  EXPECT_FALSE(list->get(ref));
  EXPECT_EQ(nullptr, ref);
  // release with no open loan has no effect, and the list keeps working.
  list->release(Forget::kYes); // no loan: nothing happens
  EXPECT_TRUE(list->put(make(0, 0, 1, {})));
  EXPECT_EQ(1, take());
}

TEST_P(SimpleListTest, ClearLetsWaitingKeysGo) {
  for (int32_t v = 1; v <= 5; ++v)
    list->put(make(0, 0, v, {}));
  // The first take leaves one state passed and four waiting.
  take(); // one passed, four waiting
  list->clear();
  EXPECT_EQ(0u, list->size());
  EXPECT_EQ(0, list->passedCount());
  EXPECT_TRUE(list->put(make(0, 0, 1, {}))); // a cleared list serves again
  EXPECT_EQ(1, take());
  // Only the stored-set kind exposes zone storage. Its count must drop to zero when the list is
  // cleared.
  if (auto *s = dynamic_cast<storage::StorageStateSet *>(list->getSet())) {
    list->clear();
    EXPECT_EQ(0u, s->getZoneStorage()->getCount());
  }
}

TEST_P(SimpleListTest, EnumerationLendsEveryStoredStateOnce) {
  for (int32_t v = 1; v <= 20; ++v)
    list->put(make(v % 2, 0, v, {{1, 0, v}}));
  for (int i = 0; i < 5; ++i)
    take();
  EXPECT_TRUE(list->addPassed(make(1, 1, 99, {})));
  EXPECT_FALSE(list->addPassed(make(1, 1, 99, {})));
  std::unique_ptr<pipeline::Source<GlobalStateReference *>> e(list->enumeratePassed());
  std::vector<int> seen(100, 0);
  GlobalStateReference *ref = nullptr;
  while (e->get(ref)) {
    model::GlobalState *s = blank();
    ref->load(s);
    ref->release(Forget::kYes); // does nothing here
    ++seen[size_t(s->variableValues()[0])];
  }
  // Enumeration yields waiting states as well as lent ones, each once.
  for (int32_t v = 1; v <= 20; ++v)
    EXPECT_EQ(1, seen[size_t(v)]) << v;
  EXPECT_EQ(1, seen[99]);
  // 21 is the 20 states put plus 99, so passedCount includes waiting states. Five lent leave 15
  // waiting.
  EXPECT_EQ(21, list->passedCount());
  EXPECT_EQ(15u, list->size());
}

TEST_P(SimpleListTest, StatisticsSizeAndLoad) {
  base::Handle<pipeline::DefaultStatisticsCollector> collector(
      new pipeline::DefaultStatisticsCollector());
  // Setting the collector registers Size and Load, with ids 1 and 2.
  list->setProperty(pipeline::keys::STATISTICS, collector.get());
  ASSERT_EQ(2u, collector->getEntries().size());
  EXPECT_EQ("Size", collector->getEntries().front().name);
  EXPECT_EQ("Load", collector->getEntries().back().name);
  EXPECT_EQ("Passed/Waiting set", collector->getEntries().front().category);
  EXPECT_EQ("states", collector->getEntries().front().unit);
  list->put(make(0, 0, 1, {}));
  list->put(make(0, 0, 2, {}));
  take();
  // After two puts and one take, Size reads 2, the states stored, and Load reads 1, matching the
  // one still waiting.
  EXPECT_EQ(2, list->getStatistic(1));
  EXPECT_EQ(1, list->getStatistic(2));
  for (int id : {0, 3}) {
    try {
      list->getStatistic(id);
      ADD_FAILURE() << id;
    } catch (const Bug &e) {
      EXPECT_STREQ("Unknown statistics ID", e.what());
    }
  }
  // Destroying the list removes its entries from the collector.
  list.reset(); // unregisters
  EXPECT_TRUE(collector->getEntries().empty());
}

// Four combinations: both orders on a compact stored set, breadth on an exact stored set, and
// depth on a hull set.
INSTANTIATE_TEST_SUITE_P(Kinds, SimpleListTest,
                         ::testing::Values(ListKind{0, 0, 1}, ListKind{1, 0, 1}, ListKind{0, 0, 0},
                                           ListKind{1, 1, 0}),
                         [](const ::testing::TestParamInfo<ListKind> &info) {
                           return std::string(info.param.order ? "Depth" : "Breadth") +
                                  (info.param.set       ? "Hull"
                                   : info.param.compact ? "Compact"
                                                        : "Exact");
                         });

TEST(SimpleListFactory, UnknownSetKindGivesNoList) {
  // Set kinds 2 and -1 are unknown, so no list is made.
  EXPECT_EQ(nullptr, storage::makeSimplePassedWaitingList(0, 2));
  EXPECT_EQ(nullptr, storage::makeSimplePassedWaitingList(1, -1));
}

class PassedListTest : public storage_test::StateFixture {};

TEST_F(PassedListTest, StoragePassedListAnswersNewness) {
  std::unique_ptr<storage::PassedList> list(storage::newStoragePassedList());
  list->setProperty(pipeline::keys::SYSTEM, system.get());
  list->activate();
  EXPECT_FALSE(list->contains(make(0, 0, 1, {})));
  EXPECT_TRUE(list->put(make(0, 0, 1, {{1, 0, 4}})));
  // A zone bounded by 2 lies within the stored one bounded by 4, so put reports nothing new. An
  // unconstrained zone is larger and is not contained.
  EXPECT_FALSE(list->put(make(0, 0, 1, {{1, 0, 2}})));
  EXPECT_TRUE(list->contains(make(0, 0, 1, {{1, 0, 3}})));
  EXPECT_FALSE(list->contains(make(0, 0, 1, {})));
  list->clear();
  EXPECT_FALSE(list->contains(make(0, 0, 1, {{1, 0, 3}})));
  EXPECT_TRUE(list->put(make(0, 0, 1, {{1, 0, 4}})));
}

TEST_F(PassedListTest, ConvexHullPassedListMerges) {
  std::unique_ptr<storage::PassedList> list(storage::newConvexHullPassedList());
  list->setProperty(pipeline::keys::SYSTEM, system.get());
  list->activate();
  EXPECT_TRUE(list->put(make(0, 0, 1, {{1, 0, 2}, {2, 0, 5}})));
  // Neither zone contains the other. After both are put, a point-wise bound of 4 and 4 lies only
  // in their merged hull, yet contains reports true.
  EXPECT_TRUE(list->put(make(0, 0, 1, {{1, 0, 5}, {2, 0, 2}})));
  EXPECT_TRUE(list->contains(make(0, 0, 1, {{1, 0, 4}, {2, 0, 4}})));
}

} // namespace

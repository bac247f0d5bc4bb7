/*
 * Tests the bit-state hashing passed/waiting list, which keeps waiting states in a stored set but
 * records explored states only as bits in an array sized by PASSEDSIZE. It also tests the
 * bit-state passed list. The fixture makes a list bound to the fixture's system. activateWith sets
 * the bit count and activates. take lends the next state, loads it, releases it with a Forget
 * choice and returns its first variable, or -1 when nothing is lent. The tests show that put can
 * accept a state whose bit is already set, which is then skipped when lent, and that Forget::kYes
 * leaves the bit clear.
 */
#include "storage/bit_state.h"
#include "storage/shared_state_set.h"

#include "base/exceptions.h"
#include "pipeline/keys.h"
#include "pipeline/statistics.h"
#include "state_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using storage::Forget;
using storage::GlobalStateReference;

class BitStateTest : public storage_test::StateFixture {
protected:
  void SetUp() override {
    StateFixture::SetUp();
    list.reset(storage::newBitStateHashingPassedWaitingList(0));
    list->setProperty(pipeline::keys::SYSTEM, system.get());
  }
  void TearDown() override {
    list.reset();
    StateFixture::TearDown();
  }
  void activateWith(int bits) {
    // setProperty is given the address of a local, so activate is called here while bits is still
    // alive.
    list->setProperty(pipeline::keys::PASSEDSIZE, &bits);
    list->activate();
  }
  int32_t take(Forget forget = Forget::kNo) {
    GlobalStateReference *ref = nullptr;
    if (!list->get(ref))
      return -1;
    model::GlobalState *s = blank();
    ref->load(s);
    // Releasing with Forget::kNo sets the state's bit, so later copies of it are skipped.
    // Forget::kYes leaves the bit clear.
    ref->release(forget);
    return s->variableValues()[0];
  }
  std::unique_ptr<storage::BitStateHashingPassedWaitingList> list;
};

TEST_F(BitStateTest, ExploredStateIsAcceptedAgainButSkipped) {
  activateWith(1 << 20);
  EXPECT_TRUE(list->put(make(0, 0, 1, {})));
  EXPECT_FALSE(list->put(make(0, 0, 1, {{1, 0, 2}}))); // covered while waiting
  EXPECT_EQ(1, take(Forget::kNo));
  EXPECT_EQ(0, list->getSet()->size()); // only waiting states are stored
  // put does not consult the bits, so the explored state is accepted and counted in size. take
  // then finds its bit set, drops it and returns -1.
  EXPECT_TRUE(list->put(make(0, 0, 1, {})));
  EXPECT_EQ(1u, list->size());
  EXPECT_EQ(-1, take());
  EXPECT_EQ(0u, list->size());
  EXPECT_EQ(0, list->getSet()->size()); // the skipped key left the waiting set
}

TEST_F(BitStateTest, ForgetLeavesTheBitClear) {
  activateWith(1 << 20);
  list->put(make(0, 0, 1, {}));
  EXPECT_EQ(1, take(Forget::kYes));
  EXPECT_TRUE(list->put(make(0, 0, 1, {})));
  EXPECT_EQ(1, take(Forget::kNo));
  EXPECT_TRUE(list->put(make(0, 0, 1, {})));
  EXPECT_EQ(-1, take());
}

TEST_F(BitStateTest, OneBitExploresOnlyTheFirstState) {
  // With a single bit every state maps to the same bit. After the first state is lent, the three
  // still waiting are all skipped.
  activateWith(1);
  for (int32_t v = 1; v <= 4; ++v)
    list->put(make(0, 0, v, {}));
  EXPECT_EQ(1, take());
  EXPECT_EQ(-1, take());
  EXPECT_EQ(0, list->getSet()->size());
}

TEST_F(BitStateTest, AddPassedSetsTheBitAndClearForgetsIt) {
  activateWith(1 << 20);
  // addPassed sets the bit directly and returns true only when the bit was clear before.
  EXPECT_TRUE(list->addPassed(make(0, 0, 7, {})));
  EXPECT_FALSE(list->addPassed(make(0, 0, 7, {})));
  list->put(make(0, 0, 7, {}));
  list->put(make(0, 0, 8, {}));
  EXPECT_EQ(8, take()); // 7 is skipped: its bit is set
  list->put(make(0, 0, 9, {}));
  // clear empties the waiting states and the bits, so 7 can be added again. enumeratePassed gives
  // null because bits cannot be listed as states.
  list->clear();
  EXPECT_EQ(0u, list->size());
  EXPECT_EQ(0, list->getSet()->size());
  EXPECT_TRUE(list->addPassed(make(0, 0, 7, {})));
  EXPECT_EQ(nullptr, list->enumeratePassed());
}

TEST_F(BitStateTest, ActivatingWithoutAPositiveSizeIsABug) {
  // A size of zero or below makes activate throw Bug and leaves the array at zero bits.
  for (int bad : {0, -5}) {
    list->setProperty(pipeline::keys::PASSEDSIZE, &bad); // ignored
    EXPECT_THROW(list->activate(), Bug) << bad;
    EXPECT_EQ(0u, list->getBits().getSize());
  }
  activateWith(100);
  EXPECT_EQ(100u, list->getBits().getSize());
  // 100 bits need 12.5 bytes, but the array reports 16 bytes.
  EXPECT_EQ(16u, list->getBits().getBytes());
}

TEST_F(BitStateTest, NewSizeMakesANewArrayAtActivation) {
  activateWith(1 << 10);
  list->put(make(0, 0, 1, {}));
  EXPECT_EQ(1, take());
  // Activating again with an unchanged size keeps the array, so state 1 is still marked as
  // explored.
  activateWith(1 << 10); // the same size: the bits stay
  list->put(make(0, 0, 1, {}));
  EXPECT_EQ(-1, take());
  activateWith(1 << 12); // another size: a new, clear array
  // 1 << 12 bits is 4096 / 8 = 512 bytes. The new array is clear, so state 1 is lent again.
  EXPECT_EQ(512u, list->getBits().getBytes());
  list->put(make(0, 0, 1, {}));
  EXPECT_EQ(1, take());
}

TEST_F(BitStateTest, StatisticsLoadOnly) {
  base::Handle<pipeline::DefaultStatisticsCollector> collector(
      new pipeline::DefaultStatisticsCollector());
  // The statistic is registered when the collector is set, before activation. Its only entry is
  // Load, with id 1.
  list->setProperty(pipeline::keys::STATISTICS, collector.get());
  ASSERT_EQ(1u, collector->getEntries().size());
  EXPECT_EQ("Load", collector->getEntries().front().name);
  EXPECT_EQ(1, collector->getEntries().front().id);
  activateWith(64);
  list->put(make(0, 0, 1, {}));
  EXPECT_EQ(1, list->getStatistic(1));
  try {
    // Any id other than 1 throws Bug.
    list->getStatistic(2);
    ADD_FAILURE();
  } catch (const Bug &e) {
    EXPECT_STREQ("Unknown statistics ID", e.what());
  }
}

TEST_F(BitStateTest, BitStatePassedList) {
  std::unique_ptr<storage::PassedList> passed(storage::newBitStatePassedList());
  passed->activate();
  EXPECT_FALSE(passed->contains(make(0, 1, 3, {})));
  EXPECT_TRUE(passed->put(make(0, 1, 3, {})));
  EXPECT_FALSE(passed->put(make(0, 1, 3, {})));
  EXPECT_TRUE(passed->contains(make(0, 1, 3, {})));
  // Another zone is another bit (these two do not collide among 2^16 bits).
  EXPECT_FALSE(passed->contains(make(0, 1, 3, {{1, 0, 2}})));
  passed->clear();
  EXPECT_FALSE(passed->contains(make(0, 1, 3, {})));
  int one = 1;
  // With one bit after reactivation, the array is new and clear. Every state then shares that bit,
  // so a state never put reads as contained.
  passed->setProperty(pipeline::keys::PASSEDSIZE, &one);
  passed->activate();
  EXPECT_TRUE(passed->put(make(0, 1, 3, {})));
  EXPECT_TRUE(passed->contains(make(1, 1, 4, {{2, 0, 1}})));
}

} // namespace

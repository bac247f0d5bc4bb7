/*
 * Checks how statistics providers register entries with a collector and share ownership of it
 * through its count field. Attaching raises the count and adds the provider's entries. Destroying
 * the provider, or giving it another collector or none, removes its entries from the old collector
 * and drops its reference. The collector is destroyed once the count reaches zero.
 */
#include "pipeline/statistics.h"

#include "base/exceptions.h"

#include <gtest/gtest.h>

namespace {

using pipeline::StatisticsEntry;

// Records each removeProvider call and its own destruction, so the tests can see both the
// unregistration and the final release.
struct CountingCollector : pipeline::DefaultStatisticsCollector {
  explicit CountingCollector(bool *destroyed) : destroyed(destroyed) {}
  ~CountingCollector() override { *destroyed = true; }
  void removeProvider(pipeline::StatisticsProvider *provider) override {
    ++removals;
    DefaultStatisticsCollector::removeProvider(provider);
  }
  int removals = 0;
  bool *destroyed;
};

// A provider that registers two entries when it gets a collector, as the
// passed/waiting lists do.
struct Store : pipeline::AbstractStatisticsProvider {
  int getStatistic(int id) override {
    if (id == 1)
      return 10;
    if (id == 2)
      return 20;
    // Any id other than 1 or 2 throws, which UnknownIdIsABug checks.
    throw Bug("Unknown statistics ID");
  }
  void attach(pipeline::StatisticsCollector *c) {
    setCollector(c);
    c->add({1, this, "Passed/Waiting set", "Size", "states", false, true, 1});
    c->add({2, this, "Passed/Waiting set", "Load", "states", false, true, 1});
  }
};

TEST(Statistics, ProviderHoldsACountedReference) {
  bool destroyed = false;
  auto *c = new CountingCollector(&destroyed);
  // Without this extra reference, the collector would be destroyed with the store at the end of
  // the block and could not be checked afterwards.
  c->count++; // the test's own reference
  {
    Store s;
    s.attach(c);
    EXPECT_EQ(2, c->count);
    EXPECT_EQ(2u, c->getEntries().size());
    // Looking up this title finds the Size entry here; a title with no entries gives nullptr.
    const StatisticsEntry *e = c->lookup("Passed/Waiting set");
    ASSERT_NE(nullptr, e);
    EXPECT_EQ("Size", e->name);
    EXPECT_EQ(10, e->provider->getStatistic(e->id));
    EXPECT_EQ(nullptr, c->lookup("Other"));
  }
  // Destroying the provider unregisters it and releases its reference.
  EXPECT_EQ(1, c->removals);
  EXPECT_TRUE(c->getEntries().empty());
  EXPECT_EQ(1, c->count);
  EXPECT_FALSE(destroyed);
  c->release();
  EXPECT_TRUE(destroyed);
}

TEST(Statistics, SettingTheHeldCollectorAgainKeepsItsCount) {
  bool destroyed = false;
  Store s;
  auto *c = new CountingCollector(&destroyed);
  s.setCollector(c); // the provider's is the only reference
  EXPECT_EQ(1, c->count);
  // Setting the same collector again unregisters once, but the count stays at 1 and the collector
  // stays alive, so the reference never drops to zero in between.
  s.setCollector(c);
  EXPECT_EQ(1, c->removals);
  EXPECT_EQ(1, c->count);
  EXPECT_FALSE(destroyed);
  // Dropping the only reference destroys the collector.
  s.setCollector(nullptr);
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(nullptr, s.getCollector());
}

TEST(Statistics, ChangingCollectorUnregistersFromTheOldOne) {
  bool oldGone = false, newGone = false;
  auto *before = new CountingCollector(&oldGone);
  auto *after = new CountingCollector(&newGone);
  before->count++;
  Store s, other;
  s.attach(before);
  other.attach(before);
  s.attach(after);
  // Attaching s to after removed s's two entries from before, which leaves other's two.
  EXPECT_EQ(2u, before->getEntries().size()); // only the other store's
  for (const StatisticsEntry &e : before->getEntries())
    EXPECT_EQ(&other, e.provider);
  EXPECT_EQ(2u, after->getEntries().size());
  // One reference belongs to the test and one to other; the reference held by s was released.
  EXPECT_EQ(2, before->count);
  other.setCollector(nullptr);
  EXPECT_EQ(1, before->count);
  before->release();
  EXPECT_TRUE(oldGone);
  EXPECT_FALSE(newGone);
}

TEST(Statistics, UnknownIdIsABug) {
  Store s;
  try {
    s.getStatistic(3);
    FAIL() << "no exception";
  } catch (const Bug &e) {
    EXPECT_STREQ("Unknown statistics ID", e.what());
  }
}

} // namespace

/*
 * Runs the StateSet contract against each set kind: two storage sets (no REDUCE, and REDUCE
 * false), the shared set and the convex-hull set, with ExactStateSetTest repeating the
 * displacement, forwarding and cost cases on the three non-hull kinds. Each test makes states
 * through the fixture, inserts them with or without locking and touching, and checks the returned
 * flags, the size, key liveness, what loading a key restores, and for storage sets the zone count.
 * A key handed out under Lock::kYes stays usable after the set absorbs its state into a larger one
 * and must be released. The last fixture checks how the hull set merges zones.
 */
#include "storage/convex_hull_state_set.h"
#include "storage/shared_state_set.h"
#include "storage/storage_state_set.h"

#include "state_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace {

using storage::kAccepted;
using storage::kHandedOut;
using storage::Lock;
using storage::Touch;
using storage_test::Clock;

// Must stay in the order of kKindNames, which the instantiations index by enum value to name each
// test.
enum Kind { kStorageCompact, kStorageCopy, kShared, kConvexHull };
const char *const kKindNames[] = {"StorageCompact", "StorageCopy", "Shared", "ConvexHull"};

class StateSetTest : public storage_test::StateFixture, public ::testing::WithParamInterface<Kind> {
protected:
  void SetUp() override {
    StateFixture::SetUp();
    set.reset(makeSet(GetParam()));
  }
  void TearDown() override {
    set.reset();
    StateFixture::TearDown();
  }

  storage::StateSet *makeSet(Kind kind) {
    // Sent as REDUCE only for kStorageCopy; kStorageCompact sends none, and CloneIsEmptyAndAlike
    // checks that this default is the compact mode.
    static const bool copy = false;
    storage::StateSet *s;
    switch (kind) {
    case kShared:
      s = new storage::SharedStateSet();
      break;
    case kConvexHull:
      s = new storage::ConvexHullStateSet();
      break;
    default:
      s = new storage::StorageStateSet();
    }
    configure(*s, kind == kStorageCopy ? &copy : nullptr);
    return s;
  }

  /// The zone store of a StorageStateSet (null for the other kinds or
  /// before the first insertion).
  const storage::ZoneStorage *zoneStore() const {
    auto *s = dynamic_cast<storage::StorageStateSet *>(set.get());
    return s ? s->getZoneStorage() : nullptr;
  }

  std::vector<int32_t> zoneOf(model::GlobalState *s) {
    return std::vector<int32_t>(s->zone->bounds(), s->zone->bounds() + 9);
  }

  // Loads a key into a fresh fixture block and returns its zone, so a forwarded key shows the zone
  // it now stands for.
  std::vector<int32_t> loaded(const void *key) {
    model::GlobalState *s = blank();
    set->load(key, s);
    return zoneOf(s);
  }

  std::unique_ptr<storage::StateSet> set;
};

// The exact kinds displace, forward and refine by cost; the hull merges.
class ExactStateSetTest : public StateSetTest {};

// x1 <= 3 is stored; the same state and then x1 <= 2 are covered, and no insertion here hands out
// a key, so key stays null.
TEST_P(StateSetTest, SecondInsertionIsCovered) {
  const void *key = nullptr;
  model::GlobalState *s = make(0, 1, 5, {{1, 0, 3}});
  EXPECT_EQ(kAccepted, set->insert(s, Lock::kNo, &key, Touch::kNo));
  EXPECT_EQ(0, set->insert(s, Lock::kNo, &key, Touch::kNo));
  EXPECT_EQ(0, set->insert(make(0, 1, 5, {{1, 0, 2}}), Lock::kYes, &key, Touch::kNo));
  EXPECT_EQ(nullptr, key);
  EXPECT_EQ(1, set->size());
  // Another discrete part is another key.
  EXPECT_EQ(kAccepted, set->insert(make(0, 1, 6, {{1, 0, 3}}), Lock::kNo, &key, Touch::kNo));
  EXPECT_EQ(kAccepted, set->insert(make(1, 1, 5, {{1, 0, 3}}), Lock::kNo, &key, Touch::kNo));
  EXPECT_EQ(3, set->size());
}

TEST_P(StateSetTest, LoadRestoresEveryPart) {
  const void *key = nullptr;
  // Every part differs from a fresh block: a negative a, cost 9, trace index 7, storeFlag 0 and a
  // strict diagonal x2 - x1 < 2.
  model::GlobalState *s = make(1, 0, -300, {{1, 0, 3}, {2, 1, 2, false}}, 9, 7);
  s->storeFlag = 0;
  // Locking an accepted state hands out its key, so both flags are set.
  ASSERT_EQ(kAccepted | kHandedOut, set->insert(s, Lock::kYes, &key, Touch::kNo));
  ASSERT_NE(nullptr, key);
  model::GlobalState *back = blank();
  set->load(key, back);
  EXPECT_EQ(locations[0][1], back->location(0));
  EXPECT_EQ(locations[1][0], back->location(1));
  EXPECT_EQ(-300, back->variableValues()[0]);
  EXPECT_EQ(0, back->variableValues()[1]);
  EXPECT_EQ(9, back->metaVariableValues()[0]);
  EXPECT_EQ(zoneOf(s), zoneOf(back));
  EXPECT_EQ(7, back->traceIndex);
  EXPECT_EQ(0, back->storeFlag);
  set->release(key);
}

TEST_P(StateSetTest, SupersetTakesTheWaitingPlaceOfTheSmallerState) {
  const void *small = nullptr, *out = nullptr;
  ASSERT_EQ(kAccepted | kHandedOut,
            set->insert(make(0, 0, 1, {{1, 0, 3}}), Lock::kYes, &small, Touch::kNo));
  // x1 <= 5 includes the handed-out x1 <= 3: nothing new is handed out, but the small key is
  // forwarded and now loads the big zone.
  model::GlobalState *big = make(0, 0, 1, {{1, 0, 5}});
  EXPECT_EQ(kAccepted, set->insert(big, Lock::kYes, &out, Touch::kNo)); // not handed out again
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(1, set->size());
  EXPECT_TRUE(set->isLive(small));
  EXPECT_EQ(zoneOf(big), loaded(small));
  // Releasing the forwarded key leaves the one stored key, which still covers big.
  set->release(small);
  EXPECT_EQ(1, set->size());
  EXPECT_EQ(0, set->insert(big, Lock::kYes, &out, Touch::kNo));
  // Unlocked now: a clear drops it.
  set->clear();
  EXPECT_EQ(0, set->size());
  // Storage sets must also have returned every zone to their zone store.
  if (zoneStore()) {
    EXPECT_EQ(0u, zoneStore()->getCount());
  }
}

TEST_P(ExactStateSetTest, PassedKeyIsFreedWhenSuperseded) {
  const void *out = nullptr;
  // The unlocked small state is passed; the larger one displaces it and is handed out as a new
  // key.
  ASSERT_EQ(kAccepted, set->insert(make(0, 0, 1, {{1, 0, 3}}), Lock::kNo, &out, Touch::kNo));
  ASSERT_EQ(kAccepted | kHandedOut,
            set->insert(make(0, 0, 1, {{1, 0, 5}}), Lock::kYes, &out, Touch::kNo));
  EXPECT_EQ(1, set->size());
  set->release(out);
  if (zoneStore()) {
    EXPECT_EQ(1u, zoneStore()->getCount()); // the smaller zone went with its key
  }
}

TEST_P(ExactStateSetTest, TwoWaitingKeysDisplacedAtOnce) {
  const void *a = nullptr, *b = nullptr, *out = nullptr;
  // x1 <= 3, x2 <= 5 and x1 <= 5, x2 <= 3 are incomparable, so both are kept and handed out.
  ASSERT_EQ(3, set->insert(make(0, 0, 1, {{1, 0, 3}, {2, 0, 5}}), Lock::kYes, &a, Touch::kNo));
  ASSERT_EQ(3, set->insert(make(0, 0, 1, {{1, 0, 5}, {2, 0, 3}}), Lock::kYes, &b, Touch::kNo));
  model::GlobalState *big = make(0, 0, 1, {{1, 0, 5}, {2, 0, 5}});
  // The box x1 <= 5, x2 <= 5 includes both; it is accepted but not handed out, since the displaced
  // keys already are.
  EXPECT_EQ(kAccepted, set->insert(big, Lock::kYes, &out, Touch::kNo));
  EXPECT_EQ(1, set->size());
  // One is forwarded to the new key, the other is dead.
  ASSERT_NE(set->isLive(a), set->isLive(b));
  const void *live = set->isLive(a) ? a : b;
  EXPECT_EQ(zoneOf(big), loaded(live));
  set->release(a);
  set->release(b);
  EXPECT_EQ(1, set->size());
  set->clear(); // the new key was unlocked by the release of its stub
  EXPECT_EQ(0, set->size());
  if (zoneStore()) {
    EXPECT_EQ(0u, zoneStore()->getCount());
  }
}

TEST_P(ExactStateSetTest, RemoveOfAKeyOutsideTheTable) {
  const void *a = nullptr, *b = nullptr, *out = nullptr;
  // a and b are handed out, a bystander with a = 2 is stored unlocked, and big then displaces a
  // and b, leaving two keys.
  set->insert(make(0, 0, 1, {{1, 0, 3}, {2, 0, 5}}), Lock::kYes, &a, Touch::kNo);
  set->insert(make(0, 0, 1, {{1, 0, 5}, {2, 0, 3}}), Lock::kYes, &b, Touch::kNo);
  set->insert(make(0, 0, 2, {{1, 0, 1}}), Lock::kNo, &out,
              Touch::kNo); // same bucket or not: a bystander
  model::GlobalState *big = make(0, 0, 1, {{1, 0, 5}, {2, 0, 5}});
  set->insert(big, Lock::kYes, &out, Touch::kNo);
  ASSERT_EQ(2, set->size());
  // Which of a and b gets forwarded is not fixed, so the test reads it from isLive.
  const void *dead = set->isLive(a) ? b : a;
  const void *forwarded = set->isLive(a) ? a : b;
  set->remove(dead); // already out: neither unlinked nor counted again
  EXPECT_EQ(2, set->size());
  set->release(dead);
  // Both remaining keys still cover their states, so removing the dead key disturbed neither.
  EXPECT_EQ(0, set->insert(big, Lock::kNo, &out, Touch::kNo));
  EXPECT_EQ(0, set->insert(make(0, 0, 2, {{1, 0, 1}}), Lock::kNo, &out, Touch::kNo));
  // Removing through the stub takes the new key out; it stays until released.
  set->remove(forwarded);
  EXPECT_EQ(1, set->size());
  EXPECT_FALSE(set->isLive(forwarded));
  set->release(forwarded);
  // With its key out, the same state is new again.
  EXPECT_EQ(kAccepted, set->insert(big, Lock::kNo, &out, Touch::kNo));
  EXPECT_EQ(2, set->size());
}

// One cost case: stored and new upper bounds on x1 with their costs, and the expected outcome.
struct CostCase {
  const char *what;
  int32_t storedUpper, storedCost, newUpper, newCost;
  int result;     // of the second insertion
  int size;       // keys afterwards
  int32_t loaded; // cost (meta) of the key the first insertion handed out
};

TEST_P(ExactStateSetTest, CostRefinesCoverage) {
  // Coverage is checked first: the stored state covers when its zone includes the new one at no
  // higher cost, so equal zones at equal cost are covered. Otherwise the new state displaces the
  // stored one when its zone includes it at no higher cost. Stored x1 <= 6 at cost 5 against x1 <=
  // 3 at cost 4 meets neither, so both stay.
  const CostCase cases[] = {
      {"equal zone, cheaper: replaces", 3, 5, 3, 3, kAccepted, 1, 3},
      {"equal zone, dearer: covered", 3, 5, 3, 7, 0, 1, 5},
      {"equal zone, equal cost: covered", 3, 5, 3, 5, 0, 1, 5},
      {"larger zone, dearer: both kept", 3, 5, 6, 7, kAccepted, 2, 5},
      {"larger zone, cheaper: replaces", 3, 5, 6, 4, kAccepted, 1, 4},
      {"smaller zone, cheaper: both kept", 6, 5, 3, 4, kAccepted, 2, 5},
      {"smaller zone, dearer: covered", 6, 5, 3, 6, 0, 1, 5},
  };
  model::GlobalState::setCostFunction(storage_test::metaCost);
  for (const CostCase &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh set of the same kind.
    set.reset(makeSet(GetParam()));
    const void *first = nullptr, *out = nullptr;
    ASSERT_EQ(3, set->insert(make(0, 0, 1, {{1, 0, c.storedUpper}}, c.storedCost), Lock::kYes,
                             &first, Touch::kNo));
    EXPECT_EQ(c.result, set->insert(make(0, 0, 1, {{1, 0, c.newUpper}}, c.newCost), Lock::kNo, &out,
                                    Touch::kNo));
    EXPECT_EQ(c.size, set->size());
    model::GlobalState *back = blank();
    set->load(first, back);
    // first loads the new cost when it was forwarded to the displacing state and its own cost
    // otherwise.
    EXPECT_EQ(c.loaded, back->metaVariableValues()[0]);
    set->release(first);
    // Coverage as contains sees it agrees with what insertion decided.
    EXPECT_TRUE(set->contains(make(0, 0, 1, {{1, 0, c.newUpper}}, c.newCost)));
  }
}

TEST_P(StateSetTest, ClearKeepsExactlyLockedAndTouchedKeys) {
  const void *locked = nullptr, *touched = nullptr, *released = nullptr, *out = nullptr;
  // Five discrete parts, a = 1 to 5: locked; locked, touched and released; locked and released;
  // unlocked; unlocked and touched later through a covered insertion.
  set->insert(make(0, 0, 1, {}), Lock::kYes, &locked, Touch::kNo);
  set->insert(make(0, 0, 2, {}), Lock::kYes, &touched, Touch::kYes);
  set->release(touched); // unlocked, still touched
  set->insert(make(0, 0, 3, {}), Lock::kYes, &released, Touch::kNo);
  set->release(released);
  set->insert(make(0, 0, 4, {}), Lock::kNo, &out, Touch::kNo);
  // Touching through a covered insertion marks the stored key.
  set->insert(make(0, 0, 5, {{1, 0, 4}}), Lock::kNo, &out, Touch::kNo);
  EXPECT_EQ(0, set->insert(make(0, 0, 5, {{1, 0, 2}}), Lock::kNo, &out, Touch::kYes));
  ASSERT_EQ(5, set->size());
  // Repeated clears must keep the same three keys: a clear drops only what is neither locked nor
  // touched.
  for (int round = 0; round < 3; ++round) {
    set->clear();
    EXPECT_EQ(3, set->size());
  }
  EXPECT_TRUE(set->isLive(locked));
  EXPECT_TRUE(set->isLive(touched));
  EXPECT_TRUE(set->isTouched(touched));
  // Locking alone does not mark a key touched.
  EXPECT_FALSE(set->isTouched(locked));
  std::set<int32_t> kept;
  base::Handle<storage::SetEnumerator> e(set->enumerate());
  for (const void *key; e->next(key);) {
    model::GlobalState *s = blank();
    set->load(key, s);
    kept.insert(s->variableValues()[0]);
  }
  EXPECT_EQ((std::set<int32_t>{1, 2, 5}), kept);
  set->release(locked);
}

TEST_P(StateSetTest, ContainsStoresNothing) {
  EXPECT_FALSE(set->contains(make(0, 0, 1, {{1, 0, 3}})));
  const void *out = nullptr;
  set->insert(make(0, 0, 1, {{1, 0, 3}}), Lock::kNo, &out, Touch::kNo);
  // Equal and smaller zones are covered; a larger zone or another location is not, and no call
  // adds a key.
  EXPECT_TRUE(set->contains(make(0, 0, 1, {{1, 0, 3}})));
  EXPECT_TRUE(set->contains(make(0, 0, 1, {{1, 0, 2}})));
  EXPECT_FALSE(set->contains(make(0, 0, 1, {{1, 0, 4}})));
  EXPECT_FALSE(set->contains(make(0, 1, 1, {{1, 0, 3}})));
  EXPECT_EQ(1, set->size());
}

TEST_P(StateSetTest, EnumerationYieldsEveryKeyOnce) {
  const void *out = nullptr;
  // Each value of a is its own discrete part, so the 300 insertions make 300 keys over both
  // locations of process 0.
  for (int32_t v = 0; v < 300; ++v)
    set->insert(make(v % 2, 0, v, {{1, 0, v % 7}}), Lock::kNo, &out, Touch::kNo);
  std::set<int32_t> seen;
  base::Handle<storage::SetEnumerator> e(set->enumerate());
  int n = 0;
  for (const void *key; e->next(key); ++n) {
    EXPECT_TRUE(set->isLive(key));
    model::GlobalState *s = blank();
    set->load(key, s);
    seen.insert(s->variableValues()[0]);
  }
  // 300 steps with 300 distinct values means each key appeared exactly once.
  EXPECT_EQ(300, n);
  EXPECT_EQ(300u, seen.size());
}

// A kept exploration is configured again for the next check: the keys it
// stored must survive the same keys arriving again.
TEST_P(StateSetTest, SettingsArrivingAgainKeepTheStoredKeys) {
  const void *key = nullptr;
  model::GlobalState *s = make(0, 1, 5, {{1, 0, 3}}, 0, 4);
  set->insert(s, Lock::kYes, &key, Touch::kNo);
  // Resends the settings, REDUCE true and then false, with an activate after each.
  for (bool reduce : {true, false}) {
    set->setProperty(pipeline::keys::SYSTEM, system.get());
    set->setProperty(pipeline::keys::REDUCE, &reduce);
    set->activate();
  }
  // The held key still loads the zone and the stored key still covers s.
  EXPECT_EQ(zoneOf(s), loaded(key));
  EXPECT_EQ(0, set->insert(s, Lock::kNo, &key, Touch::kNo));
  set->release(key);
  EXPECT_EQ(1, set->size());
}

TEST_P(StateSetTest, CloneIsEmptyAndAlike) {
  const void *out = nullptr;
  set->insert(make(0, 0, 1, {}), Lock::kNo, &out, Touch::kNo);
  // The clone starts empty and is activated before use; its insertion is accepted because it
  // shares no keys with set.
  std::unique_ptr<storage::StateSet> copy(set->clone());
  EXPECT_EQ(0, copy->size());
  EXPECT_EQ(typeid(*set), typeid(*copy));
  copy->activate();
  EXPECT_EQ(kAccepted, copy->insert(make(0, 0, 1, {}), Lock::kNo, &out, Touch::kNo));
  if (auto *s = dynamic_cast<storage::StorageStateSet *>(copy.get())) {
    // kStorageCompact sent no REDUCE yet must be compact, and kStorageCopy sent false, so the
    // clone keeps the mode.
    EXPECT_EQ(GetParam() == kStorageCompact, s->isCompact());
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, StateSetTest,
                         ::testing::Values(kStorageCompact, kStorageCopy, kShared, kConvexHull),
                         [](const ::testing::TestParamInfo<Kind> &info) {
                           return std::string(kKindNames[info.param]);
                         });

INSTANTIATE_TEST_SUITE_P(Kinds, ExactStateSetTest,
                         ::testing::Values(kStorageCompact, kStorageCopy, kShared),
                         [](const ::testing::TestParamInfo<Kind> &info) {
                           return std::string(kKindNames[info.param]);
                         });

// The hull: one key per discrete part whose zone grows to enclose every zone
// inserted for it.
class ConvexHullTest : public storage_test::StateFixture {};

TEST_F(ConvexHullTest, IncomparableZonesMergeIntoTheirHull) {
  storage::ConvexHullStateSet set;
  configure(set);
  const void *key = nullptr, *out = nullptr;
  // a is x1 <= 2, x2 <= 5 and b is x1 <= 5, x2 <= 2; the expected hull comes from the DBM
  // library's convex union.
  model::GlobalState *a = make(0, 0, 1, {{1, 0, 2}, {2, 0, 5}});
  model::GlobalState *b = make(0, 0, 1, {{1, 0, 5}, {2, 0, 2}});
  std::vector<int32_t> hull(a->zone->bounds(), a->zone->bounds() + 9);
  dbm_convex_union(hull.data(), b->zone->bounds(), 3);
  ASSERT_EQ(3, set.insert(a, Lock::kYes, &key, Touch::kNo));
  EXPECT_EQ(kAccepted, set.insert(b, Lock::kYes, &out, Touch::kNo)); // merged into the locked key
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(1, set.size());
  // insert has written the merged zone back into b.
  EXPECT_EQ(hull, std::vector<int32_t>(b->zone->bounds(), b->zone->bounds() + 9));
  model::GlobalState *back = blank();
  set.load(key, back);
  EXPECT_EQ(hull, std::vector<int32_t>(back->zone->bounds(), back->zone->bounds() + 9));
  // A zone inside the hull but inside neither input is covered.
  EXPECT_TRUE(set.contains(make(0, 0, 1, {{1, 0, 4}, {2, 0, 4}, {1, 2, 0}, {2, 1, 0}})));
  // A query incomparable with the hull is widened to the hull of both.
  model::GlobalState *q = make(0, 0, 1, {{1, 0, 7}, {0, 1, -6}});
  // The expected widening joins q's zone with the hull; q's x1 in [6, 7] lies past the hull's x1
  // <= 5.
  std::vector<int32_t> widened(q->zone->bounds(), q->zone->bounds() + 9);
  dbm_convex_union(widened.data(), hull.data(), 3);
  EXPECT_FALSE(set.contains(q));
  EXPECT_EQ(widened, std::vector<int32_t>(q->zone->bounds(), q->zone->bounds() + 9));
  // contains added no key.
  EXPECT_EQ(1, set.size());
  set.release(key);
}

} // namespace

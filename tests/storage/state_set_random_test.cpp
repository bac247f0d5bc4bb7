// The exact sets against a naive oracle on random insertions: a state is
// rejected when a stored state of the same discrete part has a zone that
// contains its own and a cost not above its own; otherwise it is stored and
// every stored state it covers in the same way leaves.
#include "storage/shared_state_set.h"
#include "storage/simple_passed_waiting_list.h"
#include "storage/storage_state_set.h"

#include "pipeline/keys.h"
#include "state_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {

// The oracle's record of one stored state: the location index of process 0, the value of a, the
// nine zone bounds and the cost meta value.
struct Stored {
  int l0;
  int32_t v;
  std::vector<int32_t> zone;
  int32_t cost;
};

// Inclusion by comparing the nine DBM bounds entry by entry: outer contains inner when none of
// inner's bounds is larger, since a larger encoded bound is a looser one.
bool includes(const std::vector<int32_t> &outer, const std::vector<int32_t> &inner) {
  for (size_t k = 0; k < outer.size(); ++k)
    if (inner[k] > outer[k])
      return false;
  return true;
}

class StateSetOracleTest : public storage_test::StateFixture,
                           public ::testing::WithParamInterface<int> {};

TEST_P(StateSetOracleTest, AgreesWithTheNaiveSet) {
  // Costs are read from the meta variable, so coverage also needs a cost not above the stored one.
  model::GlobalState::setCostFunction(storage_test::metaCost);
  std::unique_ptr<storage::StateSet> set;
  if (GetParam() == 2)
    set.reset(new storage::SharedStateSet());
  else
    set.reset(new storage::StorageStateSet());
  // Parameter 1 sends REDUCE as true and 0 and 2 send it as false, so the storage set is tried
  // both ways and the shared set once.
  bool compact = GetParam() == 1;
  configure(*set, &compact);
  std::mt19937 rng(99 + GetParam());
  std::vector<Stored> oracle;
  int rejected = 0, displaced = 0;
  // Small ranges make repeats common: four discrete parts (l0, a), three costs, x1 in [lo, hi]
  // with lo up to 2 and hi up to lo + 2, and x2 at most up2.
  for (int round = 0; round < 1500; ++round) {
    const int l0 = int(rng() % 2);
    const int32_t v = int32_t(rng() % 2), cost = int32_t(rng() % 3);
    const int32_t lo = int32_t(rng() % 3), hi = lo + int32_t(rng() % 3);
    const int32_t up2 = int32_t(rng() % 4);
    // The constraints read x1 >= lo (as x0 - x1 <= -lo), x1 <= hi and x2 <= up2.
    model::GlobalState *s = make(l0, 0, v, {{0, 1, -lo}, {1, 0, hi}, {2, 0, up2}}, cost);
    std::vector<int32_t> zone(s->zone->bounds(), s->zone->bounds() + 9);
    const bool contains = set->contains(s);
    bool covered = false;
    // Covered when some stored state of the same discrete part includes the zone at no higher
    // cost; contains must agree before insert decides.
    for (const Stored &o : oracle)
      covered |= o.l0 == l0 && o.v == v && includes(o.zone, zone) && cost >= o.cost;
    ASSERT_EQ(covered, contains) << round;
    const void *key = nullptr;
    const int r = set->insert(s, storage::Lock::kNo, &key, storage::Touch::kNo);
    // Without locking nothing is handed out, so the result is exactly 0 when covered and kAccepted
    // otherwise.
    ASSERT_EQ(covered ? 0 : storage::kAccepted, r) << round;
    rejected += covered;
    if (!covered) {
      const size_t before = oracle.size();
      // An accepted state displaces each stored state of its part whose zone it includes at a cost
      // not below its own; for example stored x1 in [1, 2] at cost 2 leaves when x1 in [0, 3]
      // arrives at cost 1.
      oracle.erase(std::remove_if(oracle.begin(), oracle.end(),
                                  [&](const Stored &o) {
                                    return o.l0 == l0 && o.v == v && includes(zone, o.zone) &&
                                           o.cost >= cost;
                                  }),
                   oracle.end());
      displaced += int(before - oracle.size());
      oracle.push_back({l0, v, zone, cost});
    }
    ASSERT_EQ(int(oracle.size()), set->size()) << round;
    // Later rounds and the final loads keep checking the set after these blocks are released, so
    // what the set stores must not rest on them.
    if (round % 100 == 99) { // keep the fixture's list of states short
      for (model::GlobalState *m : made)
        m->release();
      made.clear();
    }
  }
  // Both ways of deciding were exercised.
  EXPECT_GT(rejected, 300);
  EXPECT_GT(displaced, 30);
  // The stored states are exactly the oracle's.
  std::vector<std::vector<int32_t>> expected, got;
  // Rows are the zone bounds followed by l0, a and cost; sorting both lists compares them as
  // multisets, whatever the enumeration order.
  for (const Stored &o : oracle) {
    std::vector<int32_t> row = o.zone;
    row.insert(row.end(), {o.l0, o.v, o.cost});
    expected.push_back(row);
  }
  base::Handle<storage::SetEnumerator> e(set->enumerate());
  for (const void *key; e->next(key);) {
    model::GlobalState *s = blank();
    set->load(key, s);
    std::vector<int32_t> row(s->zone->bounds(), s->zone->bounds() + 9);
    // Maps the loaded location back to the index make was given.
    row.insert(row.end(), {s->location(0) == locations[0][1] ? 1 : 0, s->variableValues()[0],
                           s->metaVariableValues()[0]});
    got.push_back(row);
  }
  std::sort(expected.begin(), expected.end());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(expected, got);
}

INSTANTIATE_TEST_SUITE_P(ExactKinds, StateSetOracleTest, ::testing::Values(0, 1, 2));

} // namespace

namespace {

// A list through random puts and loans: nothing put is lost. Every state put
// ends up covered by the stored states, and every stored state was lent
// (a waiting state superseded by a larger one is lent as the larger one).
class ListPropertyTest : public storage_test::StateFixture,
                         public ::testing::WithParamInterface<int> {};

TEST_P(ListPropertyTest, EveryStoredStateIsLentAndEveryPutStateCovered) {
  // Parameters 0 to 5 pair an order (parameter mod 2) with a kind (parameter / 2): 0 and 1 a
  // storage set with REDUCE false and true, 2 a shared set with REDUCE false.
  const int order = GetParam() % 2, kind = GetParam() / 2;
  std::unique_ptr<storage::SimplePassedWaitingList> list(storage::newSimplePassedWaitingList(
      kind == 2 ? static_cast<storage::StateSet *>(new storage::SharedStateSet())
                : new storage::StorageStateSet(),
      order));
  bool compact = kind == 1;
  list->setProperty(pipeline::keys::SYSTEM, system.get());
  list->setProperty(pipeline::keys::REDUCE, &compact);
  list->activate();
  std::mt19937 rng(2024 + GetParam());
  std::vector<std::vector<int32_t>> put, lent;
  // A row is the nine zone bounds plus a; every state is made at locations (0, 0), so this
  // identifies the state.
  auto rowOf = [](model::GlobalState *s) {
    std::vector<int32_t> row(s->zone->bounds(), s->zone->bounds() + 9);
    row.push_back(s->variableValues()[0]);
    return row;
  };
  // Takes one waiting state if any, records it as loaded, releases the reference without Forget,
  // and returns false once the list yields nothing.
  auto takeOne = [&] {
    storage::GlobalStateReference *ref = nullptr;
    if (!list->get(ref))
      return false;
    model::GlobalState *s = blank();
    ref->load(s);
    ref->release(storage::Forget::kNo);
    lent.push_back(rowOf(s));
    return true;
  };
  // About one round in three takes a state, so puts meet both waiting and passed states.
  for (int round = 0; round < 800; ++round) {
    const int32_t lo = int32_t(rng() % 4), hi = lo + int32_t(rng() % 4);
    model::GlobalState *s =
        make(0, 0, int32_t(rng() % 2), {{0, 1, -lo}, {1, 0, hi}, {2, 0, int32_t(rng() % 5)}});
    list->put(s);
    put.push_back(rowOf(s));
    if (rng() % 3 == 0)
      takeOne();
  }
  // Drains the list, after which its size must be zero.
  while (takeOne()) {
  }
  EXPECT_EQ(0u, list->size());
  std::sort(lent.begin(), lent.end());
  // After sorting, equal neighbours would mean one state was lent twice.
  EXPECT_TRUE(std::adjacent_find(lent.begin(), lent.end()) == lent.end()) << "lent twice";
  std::unique_ptr<pipeline::Source<storage::GlobalStateReference *>> stored(
      list->enumeratePassed());
  storage::GlobalStateReference *ref = nullptr;
  int count = 0;
  while (stored->get(ref)) {
    model::GlobalState *s = blank();
    ref->load(s);
    // Each passed state must have been lent in exactly this form, which is why a superseded
    // waiting state counts only as the larger one it became.
    EXPECT_TRUE(std::binary_search(lent.begin(), lent.end(), rowOf(s))) << "never lent";
    ++count;
  }
  // The enumeration must yield as many states as passedCount reports.
  EXPECT_EQ(list->passedCount(), count);
  // Each state put is rebuilt from its row and put again; false means the stored states already
  // cover it.
  for (const std::vector<int32_t> &row : put) {
    model::GlobalState *s = make(0, 0, row[9], {});
    // The bounds overwrite the zone make built from no constraints.
    std::copy(row.begin(), row.begin() + 9, s->zone->bounds());
    EXPECT_FALSE(list->put(s)) << "a state put is not covered";
  }
}

INSTANTIATE_TEST_SUITE_P(OrdersAndKinds, ListPropertyTest, ::testing::Range(0, 6));

} // namespace

#include <array>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "dbm/dbm.h"
#include "model/global_state.h"
#include "model/system.h"
#include "model/tables.h"
#include "model_tables_fixture.h"

namespace {

using model::GlobalState;
using model::PublicState;
using model::region;
using model::System;
using model::SystemHandle;

// A state is never deleted, only released.
static_assert(!std::is_destructible<GlobalState>::value, "states are released, not deleted");
static_assert(!std::is_destructible<PublicState>::value, "views are not deleted through the base");

class StateBlockTest : public model_test::GlobalTablesTest {
protected:
  /// Tables and a system of `processes` processes with two locations each.
  void build(int processes, int ints, int metas, int clocks) {
    model_test::clearGlobalTables();
    for (int c = 0; c < clocks; ++c)
      model::ClockInfo::add(c == 0 ? "t(0)" : "x" + std::to_string(c));
    for (int i = 0; i < ints; ++i)
      model::integerTable.add("v" + std::to_string(i), -100, 100, 0);
    for (int m = 0; m < metas; ++m)
      model::metaTable.add("#m" + std::to_string(m), 0, 1000, 0);
    system = SystemHandle(new System(2 * processes));
    locations.assign(static_cast<size_t>(processes), {});
    for (int p = 0; p < processes; ++p) {
      system->addProcess(base::Handle<model::Process>(new model::Process(2, "P")));
      for (int l = 0; l < 2; ++l)
        locations[p][l] = system->addLocation(p, l, l ? "B" : "A", false, false);
    }
  }

  void TearDown() override {
    system = nullptr;
    GlobalTablesTest::TearDown();
  }

  /// A state of the default shape (2 processes, 2 ints, 1 meta, clocks t(0),
  /// x1, x2) at locations (l0, l1), values (v0, 0), meta `meta`, and the zone
  /// 0 <= x1 <= upper, x2 free.
  GlobalState *make(int l0, int l1, int32_t v0, int32_t meta, int32_t upper) {
    GlobalState *s = system->allocateState();
    s->setLocation(0, locations[0][l0]);
    s->setLocation(1, locations[1][l1]);
    s->getVariables()[0] = v0;
    s->getVariables()[1] = 0;
    s->getMetaVariables()[0] = meta;
    dbm_init(s->zone->bounds(), s->zone->getDim());
    ClockConstraint c{1, 0, dbm_weak(upper)};
    EXPECT_TRUE(s->constrain(&c, 1));
    return s;
  }

  void buildDefault() { build(2, 2, 1, 3); }

  SystemHandle system;
  std::vector<std::array<model::ControlState *, 2>> locations;
};

TEST_F(StateBlockTest, LayoutFollowsTheTables) {
  struct Shape {
    int processes, ints, metas, clocks;
  };
  const Shape shapes[] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {3, 5, 0, 3}, {2, 1, 2, 4}, {20, 100, 1, 30}};
  for (const Shape &shape : shapes) {
    build(shape.processes, shape.ints, shape.metas, shape.clocks);
    const size_t size = system->stateSize();
    GlobalState *s = system->allocateState();
    const char *block = reinterpret_cast<const char *>(s);
    EXPECT_EQ(0u, size % alignof(void *));
    EXPECT_EQ(shape.processes, s->processCount);
    EXPECT_EQ(system.get(), s->system);
    EXPECT_EQ(0, s->storeFlag);
    EXPECT_EQ(-1, s->traceIndex);
    // Fields, location pointers, integer vector, meta vector, zone; nothing
    // overlaps and the block ends within one pointer of the zone's end.
    EXPECT_EQ(block + sizeof(GlobalState), reinterpret_cast<const char *>(s->locations()));
    EXPECT_EQ(reinterpret_cast<const char *>(s->locations() + shape.processes),
              reinterpret_cast<const char *>(s->variables));
    EXPECT_EQ(shape.ints, s->variableCount());
    EXPECT_EQ(s->variables + shape.ints + 1, s->metaVariables);
    EXPECT_EQ(shape.metas, s->metaVariableCount());
    EXPECT_EQ(reinterpret_cast<const char *>(s->metaVariables + shape.metas + 1),
              reinterpret_cast<const char *>(s->zone));
    EXPECT_EQ(static_cast<uint32_t>(shape.clocks), s->zone->getDim());
    const char *end =
        reinterpret_cast<const char *>(s->zone) + region::size(s->zone->getDim()) * sizeof(int32_t);
    EXPECT_LE(end, block + size);
    EXPECT_LT(block + size - end, static_cast<std::ptrdiff_t>(alignof(void *)));
    s->release();
  }
  // Fields, the two counts and the dimension word.
  EXPECT_LT(sizeof(GlobalState) + 3 * sizeof(int32_t), 80u);
}

TEST_F(StateBlockTest, ReuseIsLastInFirstOutWithStaleContents) {
  buildDefault();
  GlobalState *a = make(0, 1, 5, 2, 7);
  GlobalState *b = make(1, 0, 6, 3, 9);
  a->storeFlag = 1;
  a->traceIndex = 42;
  EXPECT_EQ(2u, system->stateBlockCount());
  a->release();
  b->release();
  EXPECT_EQ(2u, system->freeStateCount());

  GlobalState *first = system->allocateState();
  GlobalState *second = system->allocateState();
  EXPECT_EQ(b, first);
  EXPECT_EQ(a, second);
  EXPECT_EQ(2u, system->stateBlockCount());
  // Nothing was cleared: the creator writes what it needs.
  EXPECT_EQ(locations[0][0], second->location(0));
  EXPECT_EQ(locations[1][1], second->location(1));
  EXPECT_EQ(5, second->getVariables()[0]);
  EXPECT_EQ(2, second->getMetaVariables()[0]);
  EXPECT_EQ(dbm_weak(7), second->zone->at(1, 0));
  EXPECT_EQ(1, second->storeFlag);
  EXPECT_EQ(42, second->traceIndex);
  first->release();
  second->release();
}

TEST_F(StateBlockTest, CopyFromAndClone) {
  buildDefault();
  GlobalState *s = make(1, 0, 9, 4, 3);
  s->storeFlag = 1;
  s->traceIndex = 11;
  GlobalState *c = s->clone();
  ASSERT_NE(s, c);
  EXPECT_TRUE(c->equals(*s));
  EXPECT_EQ(4, c->getMetaVariables()[0]);
  EXPECT_EQ(1, c->storeFlag);
  EXPECT_EQ(11, c->traceIndex);

  GlobalState *t = make(0, 1, -2, 0, 50);
  EXPECT_EQ(t, t->copyFrom(*s));
  EXPECT_TRUE(t->equals(*s));
  EXPECT_EQ(4, t->getMetaVariables()[0]);
  EXPECT_EQ(11, t->traceIndex);
  // Copies are independent.
  t->getVariables()[0] = 1;
  EXPECT_EQ(9, s->getVariables()[0]);
  for (GlobalState *x : {s, c, t})
    x->release();
}

TEST_F(StateBlockTest, CloneDiscreteLeavesTheZoneAsTheBlockHeldIt) {
  buildDefault();
  GlobalState *s = make(1, 1, 8, 6, 3);
  s->storeFlag = 1;
  s->traceIndex = 5;
  GlobalState *old = make(0, 0, 0, 0, 77);
  old->release(); // the next allocation reuses this block
  GlobalState *d = s->cloneDiscrete();
  ASSERT_EQ(old, d);
  EXPECT_TRUE(d->equalDiscrete(*s));
  EXPECT_EQ(6, d->getMetaVariables()[0]);
  EXPECT_EQ(1, d->storeFlag);
  EXPECT_EQ(5, d->traceIndex);
  EXPECT_EQ(dbm_weak(77), d->zone->at(1, 0)); // stale, for the caller to fill
  EXPECT_FALSE(d->equals(*s));
  d->release();
  s->release();
}

TEST_F(StateBlockTest, CloneIntoCallersBlockTakesNoReference) {
  buildDefault();
  GlobalState *s = make(0, 1, 3, 2, 4);
  const int32_t references = system->count;
  std::vector<void *> block(system->stateSize() / sizeof(void *) + 1, nullptr);
  GlobalState *c = s->cloneInto(block.data());
  EXPECT_EQ(static_cast<void *>(block.data()), static_cast<void *>(c));
  EXPECT_TRUE(c->equals(*s));
  EXPECT_EQ(2, c->getMetaVariables()[0]);
  EXPECT_EQ(system.get(), c->system);
  EXPECT_EQ(references, system->count);
  EXPECT_EQ(1u, system->stateBlockCount());
  s->release();
}

TEST_F(StateBlockTest, DiscreteEqualityIgnoresMetaVariables) {
  buildDefault();
  GlobalState *s = make(0, 1, 3, 1, 4);
  struct Case {
    GlobalState *other;
    bool equalDiscrete, equals;
  };
  Case cases[] = {
      {make(0, 1, 3, 900, 4), true, true}, // only the meta variable differs
      {make(0, 1, 3, 1, 5), true, false},  // only the zone differs
      {make(0, 1, 4, 1, 4), false, false}, // an integer variable differs
      {make(1, 1, 3, 1, 4), false, false}, // a location differs
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.equalDiscrete, s->equalDiscrete(*c.other));
    EXPECT_EQ(c.equals, s->equals(*c.other));
    c.other->release();
  }
  s->release();
}

int32_t metaCost(const GlobalState *state) { return state->metaVariableValues()[0]; }

TEST_F(StateBlockTest, RelationWithAndWithoutCost) {
  buildDefault();
  struct Case {
    int32_t upperA, costA, upperB, costB;
    int withoutCost, withCost;
  };
  const Case cases[] = {
      {5, 5, 5, 5, 3, 3},                     // equal
      {5, 5, 5, 7, 3, 1},                     // equal zones, the cheaper covers the dearer
      {5, 7, 5, 5, 3, 2}, {9, 7, 5, 5, 1, 0}, // larger zone at a higher cost covers nothing
      {9, 5, 5, 5, 1, 1},                     // larger zone at the same cost
      {9, 4, 5, 6, 1, 1}, {5, 7, 9, 5, 2, 2}, // contained and dearer: covered
      {5, 4, 9, 6, 2, 0},                     // contained but cheaper: not covered
  };
  for (const Case &c : cases) {
    GlobalState *a = make(0, 1, 1, c.costA, c.upperA);
    GlobalState *b = make(0, 1, 1, c.costB, c.upperB);
    GlobalState::setCostFunction(nullptr);
    EXPECT_EQ(0, a->cost());
    EXPECT_EQ(c.withoutCost, a->relation(*b));
    GlobalState::setCostFunction(metaCost);
    EXPECT_EQ(c.costA, a->cost());
    EXPECT_EQ(c.withCost, a->relation(*b)) << c.upperA << " " << c.costA << " " << c.upperB;
    a->release();
    b->release();
  }
  // Discretely different states are different whatever their zones.
  GlobalState *a = make(0, 1, 1, 0, 5);
  GlobalState *b = make(0, 1, 2, 0, 5);
  EXPECT_EQ(0, a->relation(*b));
  a->release();
  b->release();
}

TEST_F(StateBlockTest, ConstrainOneEqualsArrayOfOne) {
  buildDefault();
  GlobalState *a = make(0, 0, 0, 0, 10);
  GlobalState *b = make(0, 0, 0, 0, 10);
  GlobalState *c = make(0, 0, 0, 0, 10);
  const ClockConstraint one{2, 1, dbm_strict(3)};
  EXPECT_TRUE(a->constrain(&one, 1));
  // The n-ary library call with an array of that one constraint.
  ASSERT_EQ(1, dbm_constrain_n(b->zone->bounds(), b->zone->getDim(), &one, 1));
  EXPECT_TRUE(a->equals(*b));
  // The same constraint twice goes through the n-ary path of the state.
  const ClockConstraint twice[2] = {one, one};
  EXPECT_TRUE(c->constrain(twice, 2));
  EXPECT_TRUE(a->equals(*c));
  EXPECT_EQ(dbm_strict(3), a->zone->at(2, 1));
  // No constraint: nothing changes.
  EXPECT_TRUE(a->constrain(nullptr, 0));
  EXPECT_TRUE(a->equals(*b));
  for (GlobalState *s : {a, b, c})
    s->release();
}

TEST_F(StateBlockTest, ContradictingConstraintsEmptyTheZone) {
  buildDefault();
  GlobalState *s = make(0, 0, 0, 0, 10);
  ClockConstraint c[2] = {{2, 0, dbm_weak(2)}, {0, 2, dbm_strict(-4)}}; // x2 <= 2, x2 > 4
  EXPECT_FALSE(s->constrain(c, 2));
  EXPECT_TRUE(s->zone->isEmpty());
  GlobalState *t = make(0, 0, 0, 0, 10);
  ClockConstraint low{0, 1, dbm_weak(-11)}; // x1 >= 11 against x1 <= 10
  EXPECT_FALSE(t->constrain(&low, 1));
  EXPECT_TRUE(t->zone->isEmpty());
  s->release();
  t->release();
}

TEST_F(StateBlockTest, ResetDelayAndUnbounded) {
  buildDefault();
  GlobalState *s = make(0, 0, 0, 0, 10);
  EXPECT_FALSE(s->isUnbounded());
  s->resetClock(1, 3);
  EXPECT_EQ(dbm_weak(3), s->zone->at(1, 0));
  EXPECT_EQ(dbm_weak(-3), s->zone->at(0, 1));
  s->delay();
  EXPECT_TRUE(s->isUnbounded());
  EXPECT_EQ(dbm_INFINITY, s->zone->at(1, 0));
  EXPECT_EQ(dbm_weak(-3), s->zone->at(0, 1));
  s->release();
}

TEST_F(StateBlockTest, StateInUseKeepsItsSystemAlive) {
  buildDefault();
  const int32_t before = system->count;
  GlobalState *s = make(1, 0, 7, 0, 4);
  GlobalState *c = s->clone();
  EXPECT_EQ(before + 2, system->count);
  system = nullptr; // the states still hold the system
  EXPECT_EQ(locations[0][1], c->location(0));
  EXPECT_EQ("B", c->location(0)->name);
  GlobalState *d = c->clone(); // allocation still works
  EXPECT_TRUE(d->equals(*s));
  s->release();
  c->release();
  d->release(); // the last reference: the system and every block go
}

} // namespace

#include "storage/sweep_line.h"

#include "base/exceptions.h"
#include "model/expression.h"
#include "pipeline/keys.h"
#include "pipeline/statistics.h"
#include "state_fixture.h"
#include "storage/storage_state_set.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using storage::Forget;
using storage::GlobalStateReference;
using storage::kUnsetProgress;
constexpr int32_t U = kUnsetProgress;
using Vector = std::vector<int32_t>;

// Integer variable `index` of the state.
class Var : public model::Expression {
public:
  explicit Var(int index) : index(index) {}
  void accept(model::ExpressionVisitor &) override {}
  int32_t evaluate(model::PublicState &s) override { return s.getVariables()[index]; }

private:
  int index;
};

// 1 when integer variable `index` equals `value`.
class VarIs : public model::Expression {
public:
  VarIs(int index, int32_t value) : index(index), value(value) {}
  void accept(model::ExpressionVisitor &) override {}
  int32_t evaluate(model::PublicState &s) override { return s.getVariables()[index] == value; }

private:
  int index;
  int32_t value;
};

// Fails to evaluate when variable a is negative.
class Fragile : public model::Expression {
public:
  void accept(model::ExpressionVisitor &) override {}
  int32_t evaluate(model::PublicState &s) override {
    if (s.getVariables()[0] < 0)
      throw CannotEvaluateExpression("Division by zero");
    return s.getVariables()[0];
  }
};

model::ExpressionHandle expr(model::Expression *e) { return model::ExpressionHandle(e); }

class SweepLineTest : public storage_test::StateFixture {
protected:
  void TearDown() override {
    list.reset();
    StateFixture::TearDown();
  }

  void build(std::vector<model::ProgressMeasure> measures, int order = 0) {
    list.reset(storage::makeSweepLinePassedWaitingList(order, 0, measures));
    ASSERT_TRUE(list);
    list->setProperty(pipeline::keys::SYSTEM, system.get());
    list->activate();
    list->clear();
  }

  /// A state at locations (l0, 0) with a and b as given and no clock bound.
  model::GlobalState *state(int32_t a, int32_t b, int l0 = 0) {
    model::GlobalState *s = make(l0, 0, a, {});
    s->getVariables()[1] = b;
    return s;
  }

  /// The next loan's (a, b), released with `forget`; {-1, -1} when none.
  std::pair<int32_t, int32_t> take(Forget forget = Forget::kNo) {
    GlobalStateReference *ref = nullptr;
    if (!list->get(ref))
      return {-1, -1};
    model::GlobalState *s = blank();
    ref->load(s);
    ref->release(forget);
    return {s->variableValues()[0], s->variableValues()[1]};
  }

  std::unique_ptr<storage::SweepLinePassedWaitingList> list;
};

TEST_F(SweepLineTest, ProgressExpressionIsUnsetWhileItsGuardIsFalse) {
  storage::ProgressExpression e(expr(new VarIs(0, 1)), expr(new Var(1)));
  EXPECT_EQ(U, e.evaluate(*state(0, 5)));
  EXPECT_EQ(5, e.evaluate(*state(1, 5)));
  EXPECT_TRUE(storage::dominates({1, 2}, {1, 2}));
  EXPECT_TRUE(storage::dominates({1, 3}, {1, 2}));
  EXPECT_FALSE(storage::dominates({0, 3}, {1, 2}));
}

TEST_F(SweepLineTest, LayersArePlacedByProgress) {
  build({{nullptr, expr(new Var(0))}, {nullptr, expr(new Var(1))}});
  EXPECT_EQ((std::vector<Vector>{{U, U}}), list->getLayerVectors());
  // Each row: the state put, then the layers and the current position.
  // Each row: a state (a, b, location of process 0) and the layers after it
  // was put.
  struct Row {
    int32_t a, b;
    int location;
    std::vector<Vector> layers;
  };
  ASSERT_TRUE(list->put(state(0, 0)));
  EXPECT_EQ((std::vector<Vector>{{U, U}, {0, 0}}), list->getLayerVectors());
  ASSERT_EQ(std::make_pair(0, 0), take());
  EXPECT_EQ(1u, list->getCurrentPosition()); // the first layer stays
  const Row rows[] = {
      // equal to the current layer's vector: joins it
      {0, 0, 1, {{U, U}, {0, 0}}},
      // larger: after the current layer
      {2, 0, 0, {{U, U}, {0, 0}, {2, 0}}},
      // incomparable with (2, 0): a layer of its own
      {0, 2, 0, {{U, U}, {0, 0}, {2, 0}, {0, 2}}},
      // dominated by the later (2, 0): a new layer just before it
      {1, 0, 0, {{U, U}, {0, 0}, {1, 0}, {2, 0}, {0, 2}}},
      // equal to a later layer: joins it
      {2, 0, 1, {{U, U}, {0, 0}, {1, 0}, {2, 0}, {0, 2}}},
      // neither larger nor equal: before the current layer
      {-1, 5, 0, {{U, U}, {-1, 5}, {0, 0}, {1, 0}, {2, 0}, {0, 2}}},
      // behind and dominated by (-1, 5): a new layer before it
      {-2, 5, 0, {{U, U}, {-2, 5}, {-1, 5}, {0, 0}, {1, 0}, {2, 0}, {0, 2}}},
      // behind and equal to (-1, 5): joins it
      {-1, 5, 1, {{U, U}, {-2, 5}, {-1, 5}, {0, 0}, {1, 0}, {2, 0}, {0, 2}}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << r.a << "," << r.b << " at " << r.location);
    EXPECT_TRUE(list->put(state(r.a, r.b, r.location)));
    EXPECT_EQ(r.layers, list->getLayerVectors());
  }
  EXPECT_EQ(3u, list->getCurrentPosition());
}

TEST_F(SweepLineTest, StatesBehindSurviveAndAreExploredInASecondPass) {
  build({{nullptr, expr(new Var(0))}});
  list->put(state(0, 0));
  EXPECT_EQ(std::make_pair(0, 0), take());
  list->put(state(2, 0));
  EXPECT_EQ(std::make_pair(2, 0), take());
  list->put(state(1, 7)); // behind: stored touched in a layer before (2)
  list->put(state(3, 0));
  EXPECT_EQ(std::make_pair(3, 0), take());
  // Layer (2) was exhausted and dropped on the way; (1) still waits.
  EXPECT_EQ(std::make_pair(1, 7), take(Forget::kYes));
  // Touched: release with forget keeps it, so it still covers.
  EXPECT_FALSE(list->put(state(1, 7)));
  EXPECT_EQ(std::make_pair(-1, -1), take());
  EXPECT_EQ(0u, list->getCurrentPosition()); // back at the first layer
  EXPECT_TRUE(list->put(state(5, 0)));       // putting after a failed get is safe
  EXPECT_EQ(std::make_pair(5, 0), take());
}

// A state behind the current layer whose measures are all unset joins the
// first layer; the second pass must scan that layer too, or the state is
// never explored. Phase/count: the measure counts only in phase 1.
TEST_F(SweepLineTest, SecondPassIncludesTheFirstLayer) {
  build({{expr(new VarIs(0, 1)), expr(new Var(1))}});
  list->put(state(0, 0)); // phase 0: unset, first layer
  EXPECT_EQ(std::make_pair(0, 0), take());
  list->put(state(1, 1)); // phase 1, count 1: layer (1)
  EXPECT_EQ(std::make_pair(1, 1), take());
  list->put(state(0, 1)); // back in phase 0: behind, joins the first layer
  EXPECT_EQ((std::vector<Vector>{{U}, {1}}), list->getLayerVectors());
  EXPECT_EQ(std::make_pair(0, 1), take());
  list->put(state(1, 2));
  EXPECT_EQ(std::make_pair(1, 2), take());
  EXPECT_EQ(std::make_pair(-1, -1), take());
}

TEST_F(SweepLineTest, MeasureThatCannotBeEvaluatedCountsAsUnset) {
  build({{nullptr, expr(new Fragile())}});
  list->put(state(4, 0));
  EXPECT_EQ(std::make_pair(4, 0), take());
  bool stored = false;
  EXPECT_NO_THROW(stored = list->put(state(-3, 0)));
  EXPECT_TRUE(stored);
  EXPECT_EQ((Vector{U}), list->progressOf(state(-3, 0)));
  EXPECT_EQ(std::make_pair(-3, 0), take());
}

TEST_F(SweepLineTest, NoReuseOfLayers) {
  build({{nullptr, expr(new Var(0))}});
  try {
    delete list->enumeratePassed();
    ADD_FAILURE();
  } catch (const Bug &e) {
    EXPECT_STREQ("Not implemented", e.what());
  }
  try {
    list->addPassed(state(0, 0));
    ADD_FAILURE();
  } catch (const Bug &e) {
    EXPECT_STREQ("Not implemented", e.what());
  }
  EXPECT_EQ(0, list->passedCount());
}

TEST_F(SweepLineTest, ClearStartsAgainAndStatisticsSumTheLayers) {
  build({{nullptr, expr(new Var(0))}}, 1);
  base::Handle<pipeline::DefaultStatisticsCollector> collector(
      new pipeline::DefaultStatisticsCollector());
  list->setProperty(pipeline::keys::STATISTICS, collector.get());
  EXPECT_EQ(2u, collector->getEntries().size());
  list->put(state(0, 0));
  list->put(state(0, 1));
  list->put(state(1, 0));
  EXPECT_EQ(3u, list->size());
  EXPECT_EQ(3, list->getStatistic(1));
  EXPECT_EQ(3, list->getStatistic(2));
  EXPECT_EQ(std::make_pair(0, 1), take()); // depth-first within the layer
  EXPECT_EQ(2, list->getStatistic(2));
  EXPECT_THROW(list->getStatistic(3), Bug);
  list->clear();
  EXPECT_EQ(0u, list->size());
  EXPECT_EQ(0, list->getStatistic(1));
  EXPECT_EQ((std::vector<Vector>{{U}}), list->getLayerVectors());
  EXPECT_TRUE(list->put(state(0, 0)));
}

TEST_F(SweepLineTest, UnknownSetKindGivesNoList) {
  EXPECT_EQ(nullptr, storage::makeSweepLinePassedWaitingList(0, 3, {}));
}

} // namespace

// Two incomparable vectors that keep coming back: a state found behind
// joins the one layer of its vector, wherever that lies, and is covered
// there; a new layer of the same vector in every pass would keep a copy of
// it per pass and the exploration would never end.
TEST_F(SweepLineTest, AVectorMetAgainJoinsItsOneLayer) {
  build({{nullptr, expr(new Var(0))}, {nullptr, expr(new Var(1))}});
  ASSERT_TRUE(list->put(state(2, 0)));
  EXPECT_EQ(std::make_pair(2, 0), take());
  ASSERT_TRUE(list->put(state(1, 1))); // behind (2, 0): before it, touched
  EXPECT_EQ((std::vector<Vector>{{U, U}, {1, 1}, {2, 0}}), list->getLayerVectors());
  EXPECT_EQ(std::make_pair(1, 1), take()); // (2, 0) was exhausted and dropped
  ASSERT_TRUE(list->put(state(2, 0)));     // behind (1, 1) again
  EXPECT_EQ((std::vector<Vector>{{U, U}, {2, 0}, {1, 1}}), list->getLayerVectors());
  EXPECT_EQ(std::make_pair(2, 0), take()); // second pass
  EXPECT_EQ(1u, list->getCurrentPosition());
  // (1, 1) is behind (2, 0) once more, and its layer lies after it: the
  // state kept there covers it.
  EXPECT_FALSE(list->put(state(1, 1)));
  EXPECT_EQ((std::vector<Vector>{{U, U}, {2, 0}, {1, 1}}), list->getLayerVectors());
  EXPECT_EQ(std::make_pair(-1, -1), take());
}

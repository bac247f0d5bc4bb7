/*
 * Tests the run-time expression nodes and variable cells, built by hand without the compiler.
 * RecordingState stands in for a real state, backed by plain vectors, and records clock resets.
 * Tagged and the visitors log the order of evaluation and of visits. VariableCellTest first clears
 * the process-wide tables, then registers clocks, integer ranges and a meta variable in them. Each
 * of its tests then adds cells to a fresh VariableTable, and those cells read their ranges and
 * names from the tables.
 */
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/exceptions.h"
#include "model/expression.h"
#include "model/process.h"
#include "model/system.h"
#include "model/tables.h"
#include "model/variables.h"
#include "model_tables_fixture.h"

namespace {

using model::ClockInfo;
using model::CommaExpression;
using model::Constant;
using model::Expression;
using model::ExpressionHandle;
using model::NotExpression;
using model::Product;
using model::PublicState;
using model::Variable;
using model::VariableTable;
using model::VariableTableHandle;

/// A view over plain vectors that records what evaluation does to the zone.
class RecordingState : public PublicState {
public:
  // Four integer slots and two meta slots, all zero at the start; cells with index 0 or 1 write
  // here, so tests can check the slots directly.
  std::vector<int32_t> variables = std::vector<int32_t>(4, 0);
  std::vector<int32_t> metas = std::vector<int32_t>(2, 0);
  std::vector<model::ControlState *> locations;
  // Each (clock, value) pair passed to resetClock, in call order; ClockCells compares this list
  // with the resets it expects.
  std::vector<std::pair<int32_t, int32_t>> resets;

  int32_t *getVariables() override { return variables.data(); }
  int32_t *getMetaVariables() override { return metas.data(); }
  // Every clock constraint is taken as satisfied, so evaluation never fails on the zone of this
  // view.
  bool constrain(const ClockConstraint *, int32_t) override { return true; }
  void resetClock(int32_t clock, int32_t value) override { resets.emplace_back(clock, value); }
  // at() throws std::out_of_range for a process that has no location set, instead of reading past
  // the vector.
  model::ControlState *getLocation(int32_t process) override {
    return locations.at(static_cast<size_t>(process));
  }
  // No global state stands behind this view.
  model::GlobalState *getGlobalState() override { return nullptr; }
};

/// Appends its tag to a shared log when evaluated or visited.
class Tagged final : public Expression {
public:
  // The log is shared by several Tagged nodes, so its order shows which operand was evaluated
  // first; a visit adds "v" before the tag.
  Tagged(std::string tag, int32_t value, std::string *log)
      : tag(std::move(tag)), value(value), log(log) {}
  void accept(model::ExpressionVisitor &) override { *log += "v" + tag; }
  int32_t evaluate(PublicState &) override {
    *log += tag;
    return value;
  }

private:
  std::string tag;
  int32_t value;
  std::string *log;
};

// The handle owns the new Constant through its reference count.
ExpressionHandle constant(int32_t v) { return ExpressionHandle(new Constant(v)); }

// Multiplication wraps modulo 2^32: 65536 * 65536 = 2^32 gives 0, INT_MIN * -1 stays INT_MIN, and
// 46341 * 46341 = 2147488281 is beyond INT_MAX, so it comes back as 2147488281 - 2^32 =
// -2147479015.
TEST(RuntimeExpressionTest, ProductWrapsIn32Bits) {
  struct Case {
    int32_t left, right, expected;
  };
  const Case cases[] = {
      {-1, 2147483647, -2147483647},
      {65536, 65536, 0},
      {INT_MIN, -1, INT_MIN},
      {46341, 46341, static_cast<int32_t>(2147488281u)},
      {-7, 6, -42},
      {0, INT_MIN, 0},
  };
  RecordingState state;
  for (const Case &c : cases) {
    Product p(constant(c.left), constant(c.right));
    EXPECT_EQ(c.expected, p.evaluate(state)) << c.left << " * " << c.right;
  }
}

// The same two Tagged operands are shared by both expressions, so the log is cleared between the
// two checks.
TEST(RuntimeExpressionTest, EvaluationOrder) {
  RecordingState state;
  std::string log;
  ExpressionHandle left(new Tagged("L", 3, &log));
  ExpressionHandle right(new Tagged("R", 4, &log));
  ExpressionHandle product(new Product(left, right));
  EXPECT_EQ(12, product->evaluate(state));
  EXPECT_EQ("RL", log); // right operand first

  log.clear();
  ExpressionHandle comma(new CommaExpression(left, right));
  EXPECT_EQ(4, comma->evaluate(state));
  EXPECT_EQ("LR", log); // first before second, value of the second
}

TEST(RuntimeExpressionTest, NotExpression) {
  RecordingState state;
  for (int32_t v : {0, 1, -1, 7, INT_MIN}) {
    ExpressionHandle n(new NotExpression(constant(v)));
    EXPECT_EQ(v == 0 ? 1 : 0, n->evaluate(state)) << v;
  }
}

TEST(RuntimeExpressionTest, CommaAssignsBeforeItReads) {
  model_test::clearGlobalTables();
  model::integerTable.add("x", 0, 5, 0);
  VariableTableHandle table(new VariableTable);
  model::RegularVariable *x = table->addRegular(0);
  // first: x := 1 (as a product whose operand writes), second: read x.
  class Assign final : public Expression {
  public:
    explicit Assign(Variable *x) : x(x) {}
    void accept(model::ExpressionVisitor &) override {}
    int32_t evaluate(PublicState &s) override { return x->setValue(s, 1); }
    Variable *x;
  };
  RecordingState state;
  ExpressionHandle comma(new CommaExpression(ExpressionHandle(new Assign(x)), ExpressionHandle(x)));
  // Both the assignment and x yield 1 only if the assignment runs first; read the other way round,
  // x would still be 0.
  EXPECT_EQ(1, comma->evaluate(state));
  model_test::clearGlobalTables();
}

/// Records the visits in order.
class LoggingVisitor : public model::ExpressionVisitor {
public:
  std::string log;
  void visitProduct(Product &) override { log += "P"; }
  void visitComma(CommaExpression &) override { log += "C"; }
  void visitConstant(Constant &c) override { log += std::to_string(c.getValue()); }
  void visitNot(NotExpression &) override { log += "N"; }
};

// Each node is visited after its operands, left to right: the Not prints after its constant 1, and
// the Product prints after 2 and 3.
TEST(RuntimeExpressionTest, VisitorSeesOperandsFirst) {
  ExpressionHandle e(new CommaExpression(ExpressionHandle(new NotExpression(constant(1))),
                                         ExpressionHandle(new Product(constant(2), constant(3)))));
  LoggingVisitor visitor;
  e->accept(visitor);
  EXPECT_EQ("1N23PC", visitor.log);
  // The default visitor does nothing and a variable calls nothing.
  model::ExpressionVisitor quiet;
  e->accept(quiet);
  VariableTableHandle table(new VariableTable);
  table->addConstant(4)->accept(visitor);
  EXPECT_EQ("1N23PC", visitor.log);
}

// Count 4 = this handle + the NotExpression + the Product's two operands; once both nodes are
// destroyed only this handle is left.
TEST(RuntimeExpressionTest, SharedOperandsAreCounted) {
  ExpressionHandle shared = constant(5);
  {
    ExpressionHandle a(new NotExpression(shared));
    ExpressionHandle b(new Product(shared, shared));
    EXPECT_EQ(4, shared->count);
  }
  EXPECT_EQ(1, shared->count);
}

class VariableCellTest : public model_test::GlobalTablesTest {
protected:
  // The base SetUp clears the tables first, so indices start at 0: clock x is 1, i is integer 0
  // (0..3), j is integer 1 (-5..5), #depth is meta 0 (0..3).
  void SetUp() override {
    GlobalTablesTest::SetUp();
    ClockInfo::add("t(0)");
    ClockInfo::add("x");
    model::integerTable.add("i", 0, 3, 0);
    model::integerTable.add("j", -5, 5, 0);
    model::metaTable.add("#depth", 0, 3, 0);
    table = VariableTableHandle(new VariableTable);
  }
  VariableTableHandle table;
  RecordingState state;
};

// Regular, meta and static cells keep the same rules: the bounds are inclusive, and a write or
// increment past them returns false and leaves the value as it was. The static cell keeps its own
// storage, so there is no slot to check for it.
TEST_F(VariableCellTest, RangesAreInclusive) {
  struct Case {
    Variable *cell;
    int32_t *storage;
  };
  auto *regular = table->addRegular(0);
  auto *meta = table->addMeta(0);
  auto *local = table->addStatic("k", 0, 3);
  const Case cells[] = {{regular, &state.variables[0]}, {meta, &state.metas[0]}, {local, nullptr}};
  for (const Case &c : cells) {
    SCOPED_TRACE(c.cell->getName());
    EXPECT_TRUE(c.cell->setValue(state, 3));
    EXPECT_EQ(3, c.cell->evaluate(state));
    EXPECT_FALSE(c.cell->setValue(state, 4));
    EXPECT_FALSE(c.cell->setValue(state, -1));
    EXPECT_EQ(3, c.cell->evaluate(state));
    if (c.storage) {
      EXPECT_EQ(3, *c.storage);
    }
    EXPECT_FALSE(c.cell->increment(state, 1)); // at the maximum
    EXPECT_EQ(3, c.cell->evaluate(state));
    EXPECT_TRUE(c.cell->increment(state, -1));
    EXPECT_EQ(2, c.cell->evaluate(state));
    EXPECT_TRUE(c.cell->setValue(state, 0));
    EXPECT_FALSE(c.cell->increment(state, -1)); // at the minimum
    EXPECT_EQ(0, c.cell->evaluate(state));
    EXPECT_FALSE(c.cell->isConstant());
  }
  EXPECT_EQ("i", regular->getName());
  EXPECT_EQ("#depth", meta->getName());
  EXPECT_EQ("k", local->getName());
}

// addRegular(1) reads j's range from the integer table and touches only slot 1; -5 + 10 lands
// exactly on the inclusive maximum 5.
TEST_F(VariableCellTest, RangeUsesTheTableAtWriteTimeAndTheRightCell) {
  auto *j = table->addRegular(1);
  EXPECT_TRUE(j->setValue(state, -5));
  EXPECT_EQ(-5, state.variables[1]);
  EXPECT_EQ(0, state.variables[0]);
  EXPECT_FALSE(j->setValue(state, -6));
  EXPECT_TRUE(j->increment(state, 10));
  EXPECT_EQ(5, state.variables[1]);
}

// The range check is made on the wrapped sum: INT_MAX + 1 becomes INT_MIN, which the full range
// accepts and 0..INT_MAX refuses.
TEST_F(VariableCellTest, IncrementThatWrapsIsOutOfRange) {
  auto *wide = table->addStatic("w", INT_MIN, INT_MAX);
  ASSERT_TRUE(wide->setValue(state, INT_MAX));
  EXPECT_TRUE(wide->increment(state, 1)); // wraps to INT_MIN, which is in range
  EXPECT_EQ(INT_MIN, wide->evaluate(state));
  auto *narrow = table->addStatic("n", 0, INT_MAX);
  ASSERT_TRUE(narrow->setValue(state, INT_MAX));
  EXPECT_FALSE(narrow->increment(state, 1));
  EXPECT_EQ(INT_MAX, narrow->evaluate(state));
}

TEST_F(VariableCellTest, StaticVariableStartsAtZero) {
  EXPECT_EQ(0, table->addStatic("s", -3, 3)->evaluate(state));
}

// A clock cell yields its clock index, and writes go to resetClock; the write of -1 returns false
// and records nothing, so only two resets appear.
TEST_F(VariableCellTest, ClockCells) {
  auto *x = table->addClock(1);
  EXPECT_EQ(1, x->evaluate(state)); // its index, not a value
  EXPECT_TRUE(x->isConstant());
  EXPECT_EQ("x", x->getName());
  EXPECT_TRUE(x->setValue(state, 0));
  EXPECT_TRUE(x->setValue(state, 12));
  EXPECT_FALSE(x->setValue(state, -1));
  const std::vector<std::pair<int32_t, int32_t>> expected = {{1, 0}, {1, 12}};
  EXPECT_EQ(expected, state.resets);
}

TEST_F(VariableCellTest, ClockResetOnAState) {
  // The zone has dimension 2: the reference clock 0 and clock x.
  model::SystemHandle system(new model::System(0));
  model::GlobalState *s = system->allocateState();
  dbm_init(s->zone->bounds(), 2);
  auto *x = table->addClock(1);
  // A negative reset fails without touching the zone, which still equals its initial form.
  EXPECT_FALSE(x->setValue(*s, -1));
  EXPECT_EQ(1, dbm_is_init(s->zone->bounds(), 2)); // unchanged
  EXPECT_TRUE(x->setValue(*s, 0));
  EXPECT_EQ(dbm_weak(0), s->zone->at(1, 0));
  EXPECT_EQ(dbm_weak(0), s->zone->at(0, 1));
  // The largest value a zone holds exactly, and the first ones beyond: the
  // model allows those but a zone cannot hold them (their bounds would
  // wrap), so the whole check is refused and the zone stays as it was. A
  // plain failure would drop the edge as if it could not fire.
  EXPECT_TRUE(x->setValue(*s, dbm_MAX_CONSTANT));
  // Resetting to v sets x - 0 <= v and 0 - x <= -v, both weak.
  EXPECT_EQ(dbm_weak(dbm_MAX_CONSTANT), s->zone->at(1, 0));
  EXPECT_EQ(dbm_weak(-dbm_MAX_CONSTANT), s->zone->at(0, 1));
  const struct {
    int32_t value;
    const char *message;
  } tooLarge[] = {
      {dbm_MAX_CONSTANT + 1,
       "Clock x set to 1073741823, beyond the zone range (at most 1073741822)"},
      {1 << 30, "Clock x set to 1073741824, beyond the zone range (at most 1073741822)"},
      {INT32_MAX, "Clock x set to 2147483647, beyond the zone range (at most 1073741822)"},
  };
  for (const auto &c : tooLarge) {
    try {
      x->setValue(*s, c.value);
      ADD_FAILURE() << c.value << " was accepted";
    } catch (const CheckRefused &e) {
      EXPECT_STREQ(c.message, e.what());
    }
    EXPECT_EQ(dbm_weak(dbm_MAX_CONSTANT), s->zone->at(1, 0)) << c.value;
    EXPECT_EQ(dbm_weak(-dbm_MAX_CONSTANT), s->zone->at(0, 1)) << c.value;
  }
  // The state is returned to its system before the system handle goes out of scope.
  s->release();
}

// A constant cell counts as constant, has an empty name, and throws Bug on any write or increment.
TEST_F(VariableCellTest, ConstantCells) {
  auto *c = table->addConstant(-8);
  EXPECT_EQ(-8, c->evaluate(state));
  EXPECT_TRUE(c->isConstant());
  EXPECT_EQ("", c->getName());
  try {
    c->setValue(state, 1);
    FAIL() << "a constant was written";
  } catch (const Bug &e) {
    EXPECT_STREQ("Variable::setValue() should never be called.", e.what());
  }
  EXPECT_THROW(c->increment(state, 1), Bug);
}

TEST_F(VariableCellTest, LocationCells) {
  model::ControlState a(0, 0, 0, "A", false, false), b(1, 0, 1, "B", false, false),
      c(2, 1, 0, "C", false, false);
  // Process 0 is at A and process 1 is at C; a location cell yields 1 only when its own process is
  // at its location.
  state.locations = {&a, &c};
  auto *atA = table->addLocation(0, &a);
  auto *atB = table->addLocation(0, &b);
  auto *otherAtA = table->addLocation(1, &a);
  EXPECT_EQ(1, atA->evaluate(state));
  EXPECT_EQ(0, atB->evaluate(state));
  // This cell asks about process 1, which is at C, not A.
  EXPECT_EQ(0, otherAtA->evaluate(state));
  state.locations[0] = &b;
  EXPECT_EQ(0, atA->evaluate(state));
  EXPECT_EQ(1, atB->evaluate(state));
  EXPECT_EQ("B", atB->getName());
  EXPECT_FALSE(atA->isConstant());
  EXPECT_THROW(atA->setValue(state, 1), Bug);
}

// The base Variable has no behaviour: evaluating or writing throws Bug, its name is empty, and its
// index starts at 0.
TEST_F(VariableCellTest, BaseVariableIsAnInternalError) {
  model::VariableHandle plain(new Variable);
  try {
    plain->evaluate(state);
    FAIL() << "evaluated";
  } catch (const Bug &e) {
    EXPECT_STREQ("Variable::evaluate() should never be called.", e.what());
  }
  try {
    plain->setValue(state, 0);
    FAIL() << "written";
  } catch (const Bug &e) {
    EXPECT_STREQ("Variable::setValue() should never be called.", e.what());
  }
  EXPECT_EQ("", plain->getName());
  EXPECT_FALSE(plain->isConstant());
  EXPECT_EQ(0, plain->index);
}

TEST_F(VariableCellTest, TableNumbersCellsAndHoldsThem) {
  model::VariableHandle outside(new model::ConstantVariable(1));
  // add returns the same cell, numbers it with the next index, and takes a reference to it, so the
  // count rises to 2.
  EXPECT_EQ(outside.get(), table->add(outside.get()));
  EXPECT_EQ(0, outside->index);
  EXPECT_EQ(2, outside->count); // the handle here and the table
  auto *s = table->addStatic("s", 0, 1);
  EXPECT_EQ(1, s->index);
  EXPECT_EQ(2, table->size());
  EXPECT_EQ(s, (*table)[1]);
  // Dropping the table releases its reference, and only the outside handle is left.
  table = nullptr;
  EXPECT_EQ(1, outside->count);
}

TEST_F(VariableCellTest, IntegerAndClockIndices) {
  const int32_t constantCell = table->addConstant(9)->index;
  const int32_t clockCell = table->addClock(1)->index;
  const int32_t iCell = table->addRegular(0)->index;
  const int32_t jCell = table->addRegular(1)->index;
  const int32_t metaCell = table->addMeta(0)->index;
  const int32_t staticCell = table->addStatic("s", 0, 1)->index;
  const std::set<int32_t> cells = {constantCell, clockCell, iCell, jCell, metaCell, staticCell};
  // From all six cells, the integer indices come to {0, 1}, which are i's and j's indices;
  // clockIndices gives only x's index 1.
  EXPECT_EQ((std::set<int32_t>{0, 1}), table->integerIndices(cells));
  EXPECT_EQ((std::set<int32_t>{1}), table->clockIndices(cells));
  // With only j and the clock, the result is j's 1 alone, so the clock's index is not counted as
  // an integer index.
  EXPECT_EQ((std::set<int32_t>{1}), table->integerIndices({jCell, clockCell}));
  EXPECT_TRUE(table->clockIndices({iCell}).empty());
}

} // namespace

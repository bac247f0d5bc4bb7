// The interpreter: arithmetic without undefined behaviour, every evaluation
// message with its line, cell access, the clock constraint test, jumps,
// calls and returns, runs without a state and a stack that grows for long
// lists. Code is appended with the optimiser off, so what runs is exactly
// what the test wrote.

#include <climits>
#include <string>
#include <vector>

#include "base/exceptions.h"
#include "model/program_expression.h"
#include "program_states_fixture.h"

namespace {

using namespace program_states;

class ProgramTest : public StateFixture {
protected:
  ProgramTest() : off(false) {}

  /// Appends the instructions, one line each from `firstLine`, then halt.
  base::Handle<Program> compile(std::initializer_list<Instr> code, int32_t firstLine = 1) {
    auto p = program();
    int32_t line = firstLine;
    for (const Instr &i : code)
      p->append(line++, i.op, i.a, i.b);
    p->append(line, Opcode::kHalt);
    return p;
  }

  /// The result of running the code without a state.
  int32_t run(std::initializer_list<Instr> code) {
    auto p = compile(code);
    const int32_t r = p->execute(nullptr, 0);
    EXPECT_GE(r, 1);
    return p->result(r);
  }

  /// The message of the CannotEvaluateExpression the code raises on `state`.
  std::string failure(std::initializer_list<Instr> code, PublicState *state, int32_t firstLine) {
    auto p = compile(code, firstLine);
    try {
      p->execute(state, 0);
    } catch (const CannotEvaluateExpression &e) {
      return e.what();
    }
    return "no error";
  }

  OptimiserSwitch off;
};

TEST_F(ProgramTest, ArithmeticWrapsAndNeverTraps) {
  struct Row {
    Opcode op;
    int32_t x, y, expected;
  };
  const std::vector<Row> rows = {
      {Opcode::kBrsh, -8, 1, -4},
      {Opcode::kBrsh, INT_MIN, 31, -1},
      {Opcode::kBrsh, 64, 33, 32},
      {Opcode::kBlsh, 1, 33, 2},
      {Opcode::kBlsh, -1, 31, INT_MIN},
      {Opcode::kBlsh, 3, 31, INT_MIN},
      {Opcode::kMod, -7, 2, -1},
      {Opcode::kMod, 7, -2, 1},
      {Opcode::kDiv, -7, 2, -3},
      {Opcode::kDiv, INT_MIN, -1, INT_MIN},
      {Opcode::kMod, INT_MIN, -1, 0},
      {Opcode::kDiv, INT_MIN, 1, INT_MIN},
      {Opcode::kPlus, INT_MAX, 1, INT_MIN},
      {Opcode::kMult, 65536, 65536, 0},
      {Opcode::kMult, -1, INT_MIN, INT_MIN},
      {Opcode::kBand, 12, 10, 8},
      {Opcode::kBor, 12, 10, 14},
      {Opcode::kBxor, 12, 10, 6},
      {Opcode::kAnd, 5, -3, 1},
      {Opcode::kAnd, 5, 0, 0},
      {Opcode::kLt, 2, 3, 1},
      {Opcode::kLt, 3, 3, 0},
      {Opcode::kLe, 3, 3, 1},
      {Opcode::kEq, -4, -4, 1},
      {Opcode::kEq, 4, -4, 0},
      {Opcode::kMin, -5, 2, -5},
      {Opcode::kMax, -5, 2, 2},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(std::to_string(static_cast<int>(r.op)) + " " + std::to_string(r.x) + " " +
                 std::to_string(r.y));
    EXPECT_EQ(r.expected, run({{Opcode::kPush, r.x}, {Opcode::kPush, r.y}, {r.op}}));
  }
  EXPECT_EQ(INT_MIN, run({{Opcode::kPush, INT_MIN}, {Opcode::kUminus}}));
  EXPECT_EQ(-5, run({{Opcode::kPush, 5}, {Opcode::kUminus}}));
  EXPECT_EQ(1, run({{Opcode::kPush, 0}, {Opcode::kNot}}));
  EXPECT_EQ(0, run({{Opcode::kPush, -9}, {Opcode::kNot}}));
}

TEST_F(ProgramTest, StackInstructions) {
  // copy duplicates, swap exchanges the top two, pop drops the top.
  EXPECT_EQ(6, run({{Opcode::kPush, 3}, {Opcode::kCopy}, {Opcode::kPlus}}));
  EXPECT_EQ(1, run({{Opcode::kPush, 3}, {Opcode::kPush, 10}, {Opcode::kLt}}));
  EXPECT_EQ(0, run({{Opcode::kPush, 3}, {Opcode::kPush, 10}, {Opcode::kSwap}, {Opcode::kLt}}));
  EXPECT_EQ(3, run({{Opcode::kPush, 3}, {Opcode::kPush, 10}, {Opcode::kPop}}));
}

TEST_F(ProgramTest, EveryEvaluationMessageCarriesTheFailingLine) {
  GlobalState *s = makeState();
  // Two consecutive constant cells: 1 fits a, 50 does not fit b.
  const int32_t pair = table->addConstant(1)->index;
  table->addConstant(50);
  struct Row {
    std::vector<Instr> code;
    std::string message; // the failing instruction is the last, at line 20 + size - 1
  };
  const std::vector<Row> rows = {
      {{{Opcode::kPush, 7}, {Opcode::kPush, 0}, {Opcode::kDiv}}, "Division by zero at line 22"},
      {{{Opcode::kPush, 7}, {Opcode::kPush, 0}, {Opcode::kMod}}, "Division by zero at line 22"},
      {{{Opcode::kPush, 1}, {Opcode::kPush, -1}, {Opcode::kBlsh}},
       "Left shift count is negative at line 22"},
      {{{Opcode::kPush, 1}, {Opcode::kPush, -1}, {Opcode::kBrsh}},
       "Right shift count is negative at line 22"},
      {{{Opcode::kPush, 0}, {Opcode::kPush, 3}, {Opcode::kArray, 3, 1}},
       "Array index (3) out of range at line 22"},
      {{{Opcode::kPush, 0}, {Opcode::kPush, -1}, {Opcode::kArray, 3, 1}},
       "Array index (-1) out of range at line 22"},
      {{{Opcode::kPush, cellA}, {Opcode::kPush, 4}, {Opcode::kAssign}},
       "Assignment to variable a at line 22 is out of range"},
      {{{Opcode::kPush, cellX}, {Opcode::kPush, -1}, {Opcode::kAssign}},
       "Assignment to variable x at line 22 is out of range"},
      {{{Opcode::kPush, cellA}, {Opcode::kPush, -1}, {Opcode::kIncrement}},
       "Increment on variable a at line 22 is out of range"},
      // assignN names its first destination cell whichever cell refuses.
      {{{Opcode::kPush, cellA}, {Opcode::kPush, pair}, {Opcode::kAssignN, 2}},
       "Assignment to variable a at line 22 is out of range"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.message);
    auto p = program();
    int32_t line = 20;
    for (const Instr &i : r.code)
      p->append(line++, i.op, i.a, i.b);
    p->append(line, Opcode::kHalt);
    try {
      p->execute(s, 0);
      ADD_FAILURE() << "no error";
    } catch (const CannotEvaluateExpression &e) {
      EXPECT_EQ(r.message, e.what());
    }
  }
  s->release();
}

TEST_F(ProgramTest, AssignmentsLeaveTheCellNumberAndWritesBeforeAFailureStay) {
  GlobalState *s = makeState();
  // a := 2, the accumulator holds a's cell number afterwards.
  auto p = compile({{Opcode::kPush, cellA}, {Opcode::kPush, 2}, {Opcode::kAssign}});
  EXPECT_EQ(cellA, p->result(p->execute(s, 0)));
  EXPECT_EQ(2, s->getVariables()[0]);

  // b += -3, then b += 1.
  auto q = compile({{Opcode::kPush, cellB},
                    {Opcode::kPush, -3},
                    {Opcode::kIncrement},
                    {Opcode::kPush, cellB},
                    {Opcode::kPush, 1},
                    {Opcode::kIncrement}});
  EXPECT_EQ(cellB, q->result(q->execute(s, 0)));
  EXPECT_EQ(-2, s->getVariables()[1]);

  // b := a (one cell copied by assignN), then a division by zero: the copy
  // stays in the state.
  auto r = compile({{Opcode::kPush, cellB},
                    {Opcode::kPush, cellA},
                    {Opcode::kAssignN, 1},
                    {Opcode::kPush, 0},
                    {Opcode::kDiv}});
  EXPECT_THROW(r->execute(s, 0), CannotEvaluateExpression);
  EXPECT_EQ(2, s->getVariables()[1]);

  // A refused write leaves the cell unchanged.
  auto t = compile({{Opcode::kPush, cellA}, {Opcode::kPush, 9}, {Opcode::kAssign}});
  EXPECT_THROW(t->execute(s, 0), CannotEvaluateExpression);
  EXPECT_EQ(2, s->getVariables()[0]);

  // Reading cells: loadvar, lid and loadvarN (a then b).
  s->getVariables()[0] = 3;
  s->getVariables()[1] = -4;
  auto u = compile({{Opcode::kPush, cellA}, {Opcode::kLoadvar}, {Opcode::kLid, cellB}});
  EXPECT_EQ(2, u->execute(s, 0));
  EXPECT_EQ(3, u->result(1));
  EXPECT_EQ(-4, u->result(2));
  auto v = compile({{Opcode::kPush, cellA}, {Opcode::kLoadvarN, 2}});
  EXPECT_EQ(2, v->execute(s, 0));
  EXPECT_EQ(3, v->result(1));
  EXPECT_EQ(-4, v->result(2));
  s->release();
}

TEST_F(ProgramTest, ClockConstraintTest) {
  GlobalState *s = makeState(2, 5); // x in [2, 5]
  struct Row {
    int32_t i, j, c;
    bool strict;
    int32_t expected;
  };
  const int32_t M = dbm_MAX_CONSTANT;
  const std::vector<Row> rows = {
      {kX, 0, 2, true, 0},   // x < 2
      {kX, 0, 2, false, 1},  // x <= 2
      {kX, 0, 3, true, 1},   // x < 3
      {0, kX, -5, true, 0},  // x > 5
      {0, kX, -5, false, 1}, // x >= 5
      {kX, 0, M, false, 1},  // x <= 2^30 - 2, the largest bound a zone holds
      {0, kX, -M, false, 0}, // x >= 2^30 - 2
      {kY, kX, -M, true, 0}, // y - x < -(2^30 - 2)
      {kY, kX, M, true, 1},  // y - x < 2^30 - 2
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(std::to_string(r.i) + " " + std::to_string(r.j) + " " + std::to_string(r.c));
    auto p = compile({{Opcode::kPush, r.i},
                      {Opcode::kPush, r.j},
                      {Opcode::kPush, r.c},
                      {Opcode::kCexpr, r.strict ? 1 : 0}});
    // Both clock words are removed: the result is the only value left.
    EXPECT_EQ(1, p->execute(s, 0));
    EXPECT_EQ(r.expected, p->result(1));
    // Without a state the test holds.
    EXPECT_EQ(1, p->execute(nullptr, 0));
    EXPECT_EQ(1, p->result(1));
  }
  // Beyond the range of a zone the test cannot be answered from the zone
  // (x >= 2^30 holds after waiting): the check is refused, except without
  // a state, where the test holds.
  for (int32_t c : {M + 1, -M - 1, 1 << 30, -(1 << 30), INT_MAX, INT_MIN}) {
    SCOPED_TRACE(c);
    auto p =
        compile({{Opcode::kPush, 0}, {Opcode::kPush, kX}, {Opcode::kPush, c}, {Opcode::kCexpr, 0}});
    EXPECT_THROW(p->execute(s, 0), CheckRefused);
    EXPECT_EQ(1, p->execute(nullptr, 0));
    EXPECT_EQ(1, p->result(1));
  }
  // The zone is never changed.
  EXPECT_EQ(dbm_weak(-2), s->zone->at(0, kX));
  EXPECT_EQ(dbm_weak(5), s->zone->at(kX, 0));
  s->release();
}

TEST_F(ProgramTest, JumpsTakeTheBranchByTheAccumulator) {
  for (int32_t condition : {0, 1, -3}) {
    auto p = program();
    const int32_t entry = p->label();
    p->append(1, Opcode::kPush, condition);
    const int32_t toElse = p->reserve(2, 2);
    p->append(3, Opcode::kPush, 10);
    const int32_t toEnd = p->reserve(4, 2);
    const int32_t elseLabel = p->label();
    p->append(5, Opcode::kPush, 20);
    const int32_t endLabel = p->label();
    p->append(6, Opcode::kHalt);
    p->patch(toElse, static_cast<int32_t>(Opcode::kJmpz));
    p->patch(toElse + 1, elseLabel);
    p->patch(toEnd, static_cast<int32_t>(Opcode::kJmp));
    p->patch(toEnd + 1, endLabel);
    // jmpz pops the condition: one value is left either way.
    EXPECT_EQ(1, p->execute(nullptr, entry));
    EXPECT_EQ(condition == 0 ? 20 : 10, p->result(1));
  }
}

TEST_F(ProgramTest, CallsAndReturnsWithFrames) {
  auto p = program();
  // g: push 3, return
  const int32_t g = p->label();
  p->append(1, Opcode::kPush, 3);
  p->append(1, Opcode::kReturn);
  const int32_t gCell = table->addConstant(g)->index;
  // f: push 7, push 99, call g, plus, return (the 99 below is dropped)
  const int32_t f = p->label();
  p->append(2, Opcode::kPush, 7);
  p->append(2, Opcode::kPush, 99);
  p->append(2, Opcode::kPush, gCell);
  p->append(2, Opcode::kCall);
  p->append(2, Opcode::kSwap);
  p->append(2, Opcode::kPop);
  p->append(2, Opcode::kPlus);
  p->append(2, Opcode::kReturn);
  const int32_t fCell = table->addConstant(f)->index;
  // main: push 100, call f, plus, call f, plus, halt
  const int32_t main = p->label();
  p->append(3, Opcode::kPush, 100);
  p->append(3, Opcode::kPush, fCell);
  p->append(3, Opcode::kCall);
  p->append(3, Opcode::kPlus);
  p->append(3, Opcode::kPush, fCell);
  p->append(3, Opcode::kCall);
  p->append(3, Opcode::kPlus);
  p->append(3, Opcode::kHalt);
  // f gives 7 + 3 each time; the stack is balanced after both calls.
  EXPECT_EQ(1, p->execute(nullptr, main));
  EXPECT_EQ(120, p->result(1));
}

TEST_F(ProgramTest, InternalFaultsRaiseBug) {
  // return at the outermost level
  EXPECT_THROW(run({{Opcode::kPush, 1}, {Opcode::kReturn}}), Bug);
  // call of a cell that holds no code index
  const int32_t far = table->addConstant(1000)->index;
  const int32_t negative = table->addConstant(-1)->index;
  EXPECT_THROW(run({{Opcode::kPush, far}, {Opcode::kCall}}), Bug);
  EXPECT_THROW(run({{Opcode::kPush, negative}, {Opcode::kCall}}), Bug);
  // a cell number outside the table
  EXPECT_THROW(run({{Opcode::kPush, 5000}, {Opcode::kLoadvar}}), Bug);
  // an unknown opcode word
  auto p = compile({{Opcode::kPush, 1}, {Opcode::kNop}});
  p->patch(2, 77);
  try {
    p->execute(nullptr, 0);
    ADD_FAILURE();
  } catch (const Bug &e) {
    EXPECT_STREQ("Unsupported operation", e.what());
  }
}

TEST_F(ProgramTest, ARunWithoutAStateMayNotTouchTheState) {
  // Constants and clock indices need no state.
  EXPECT_EQ(7, run({{Opcode::kLid, cellSeven}}));
  EXPECT_EQ(kY, run({{Opcode::kLid, cellY}}));
  // Reading an integer, writing a clock: Bug, never a null dereference.
  EXPECT_THROW(run({{Opcode::kLid, cellA}}), Bug);
  EXPECT_THROW(run({{Opcode::kPush, cellX}, {Opcode::kPush, 0}, {Opcode::kAssign}}), Bug);
}

TEST_F(ProgramTest, HaltAloneLeavesNothing) {
  auto p = compile({});
  EXPECT_EQ(0, p->execute(nullptr, 0));
  GlobalState *s = makeState();
  ProgramExpression e(p, 0);
  EXPECT_EQ(0, e.evaluate(*s));
  s->release();
}

TEST_F(ProgramTest, ProgramExpressionEvaluatesAGuardOnTheState) {
  // a < 3 && b == -2, entry after some other code
  auto p = compile({{Opcode::kPush, 42}});
  const int32_t entry = p->label();
  p->append(1, Opcode::kLid, cellA);
  p->append(1, Opcode::kPush, 3);
  p->append(1, Opcode::kLt);
  p->append(1, Opcode::kLid, cellB);
  p->append(1, Opcode::kPush, -2);
  p->append(1, Opcode::kEq);
  p->append(1, Opcode::kAnd);
  p->append(1, Opcode::kHalt);
  base::Handle<ProgramExpression> guard(new ProgramExpression(p, entry));
  GlobalState *s = makeState();
  s->getVariables()[1] = -2;
  EXPECT_EQ(1, guard->evaluate(*s));
  s->getVariables()[0] = 3;
  EXPECT_EQ(0, guard->evaluate(*s));
  s->release();
}

TEST_F(ProgramTest, LongListsGrowTheStackAndKeepEveryValueInOrder) {
  auto p = program();
  for (int32_t k = 0; k < 5000; ++k)
    p->append(1, Opcode::kPush, k * 3 - 7);
  p->append(1, Opcode::kHalt);
  ASSERT_EQ(5000, p->execute(nullptr, 0));
  for (int32_t k = 0; k < 5000; ++k)
    ASSERT_EQ(k * 3 - 7, p->result(k + 1)) << k;

  // A composite of 3000 constant cells loaded at once.
  const int32_t first = table->size();
  for (int32_t k = 0; k < 3000; ++k)
    table->addConstant(-k);
  auto q = compile({{Opcode::kPush, 5}, {Opcode::kPush, first}, {Opcode::kLoadvarN, 3000}});
  ASSERT_EQ(3001, q->execute(nullptr, 0));
  EXPECT_EQ(5, q->result(1));
  for (int32_t k = 0; k < 3000; ++k)
    ASSERT_EQ(-k, q->result(k + 2)) << k;
}

} // namespace

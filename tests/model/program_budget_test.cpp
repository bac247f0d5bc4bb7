// The step budget of one run: loop turns (backward jumps, of jmp and of jmpz)
// and calls count, a run may take exactly the budget, one step more raises
// CheckRefused naming the function and line, and every run starts afresh.
// The budget is lowered for these tests; one test runs an endless loop into
// the real budget. Code is appended with the optimiser off, so what runs is
// exactly what the test wrote.

#include <string>
#include <vector>

#include "base/exceptions.h"
#include "program_states_fixture.h"

namespace {

using namespace program_states;

class ProgramBudgetTest : public StateFixture {
protected:
  ProgramBudgetTest() : off(false) {}
  void TearDown() override {
    Program::setStepBudget(Program::kStepBudget);
    StateFixture::TearDown();
  }

  /// The CheckRefused message of a run from `entry` (or "no refusal",
  /// after checking that the run left the value `expected`).
  static std::string refusal(Program &p, int32_t entry, int32_t expected = 0) {
    try {
      const int32_t r = p.execute(nullptr, entry);
      EXPECT_EQ(expected, r >= 1 ? p.result(r) : -1);
    } catch (const CheckRefused &e) {
      return e.what();
    }
    return "no refusal";
  }

  OptimiserSwitch off;
};

/// A loop that counts its accumulator down from `turns` to 0 and leaves 0,
/// in lines 10 (entry), 11 (loop head), 12 and 13; `turns` steps when the
/// loop goes back with jmp (while), `turns` - 1 with jmpz (do-while).
struct CountDown {
  int32_t entry;
  int32_t end;
};

CountDown appendCountDown(Program &p, int32_t turns, bool doWhile) {
  const int32_t entry = p.label();
  p.append(10, Opcode::kPush, turns);
  const int32_t top = p.label();
  if (doWhile) {
    p.append(11, Opcode::kPush, -1);
    p.append(12, Opcode::kPlus);
    p.append(12, Opcode::kCopy);
    p.append(13, Opcode::kNot);
    p.append(13, Opcode::kJmpz, top);
  } else {
    p.append(11, Opcode::kCopy);
    const int32_t exit = p.size();
    p.append(11, Opcode::kJmpz, 0);
    p.append(12, Opcode::kPush, -1);
    p.append(12, Opcode::kPlus);
    p.append(13, Opcode::kJmp, top);
    p.patch(exit + 1, p.label());
  }
  p.append(14, Opcode::kHalt);
  return {entry, p.size()};
}

TEST_F(ProgramBudgetTest, ALoopMayTakeExactlyTheBudgetAndNoMore) {
  struct Row {
    bool doWhile;
    int32_t turns;
    int64_t budget;
    const char *expected;
  };
  const std::vector<Row> rows = {
      {false, 50, 50, "no refusal"},
      {false, 50, 49,
       "Evaluation of function count (line 11) exceeded 49 loop iterations and calls"},
      {false, 0, 0, "no refusal"},
      {false, 1, 0, "Evaluation of function count (line 11) exceeded 0 loop iterations and calls"},
      {true, 51, 50, "no refusal"},
      {true, 51, 49,
       "Evaluation of function count (line 11) exceeded 49 loop iterations and calls"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(std::string(r.doWhile ? "do-while " : "while ") + std::to_string(r.turns) + " " +
                 std::to_string(r.budget));
    auto p = program();
    p->append(1, Opcode::kPush, 1); // code before the function is no part of it
    p->append(1, Opcode::kHalt);
    const CountDown loop = appendCountDown(*p, r.turns, r.doWhile);
    p->addFunction(loop.entry, loop.end, "count");
    Program::setStepBudget(r.budget);
    EXPECT_EQ(r.expected, refusal(*p, loop.entry));
  }
}

TEST_F(ProgramBudgetTest, EveryRunHasTheWholeBudget) {
  auto p = program();
  const CountDown loop = appendCountDown(*p, 30, false);
  Program::setStepBudget(30);
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ("no refusal", refusal(*p, loop.entry));
}

TEST_F(ProgramBudgetTest, CallsCountAndTheMessageNamesTheCaller) {
  // f1 calls f0 twice: three calls in all from main, none in a loop.
  auto p = program();
  const int32_t f0 = p->label();
  p->append(20, Opcode::kPush, 5);
  p->append(20, Opcode::kReturn);
  const int32_t f1 = p->label();
  p->addFunction(f0, f1, "P.f0");
  const int32_t f0Cell = table->addConstant(f0)->index;
  p->append(30, Opcode::kPush, f0Cell);
  p->append(30, Opcode::kCall);
  p->append(31, Opcode::kPush, f0Cell);
  p->append(31, Opcode::kCall);
  p->append(32, Opcode::kReturn);
  const int32_t main = p->label();
  p->addFunction(f1, main, "P.f1");
  const int32_t f1Cell = table->addConstant(f1)->index;
  p->append(40, Opcode::kPush, f1Cell);
  p->append(40, Opcode::kCall);
  p->append(40, Opcode::kHalt);

  Program::setStepBudget(3);
  EXPECT_EQ("no refusal", refusal(*p, main, 5));
  Program::setStepBudget(2);
  EXPECT_EQ("Evaluation of function P.f1 (line 31) exceeded 2 loop iterations and calls",
            refusal(*p, main));
  Program::setStepBudget(0);
  EXPECT_EQ("Evaluation (line 40) exceeded 0 loop iterations and calls", refusal(*p, main));
}

TEST_F(ProgramBudgetTest, AnEndlessLoopEndsAtTheRealBudget) {
  // One jump to itself: the fastest endless loop there is.
  auto p = program();
  p->append(1, Opcode::kPush, 0);
  const int32_t top = p->label();
  p->append(2, Opcode::kJmp, top);
  p->append(3, Opcode::kHalt);
  EXPECT_EQ(Program::kStepBudget, Program::stepBudget());
  EXPECT_EQ("Evaluation (line 2) exceeded 100000000 loop iterations and calls", refusal(*p, 0));
}

TEST_F(ProgramBudgetTest, FunctionsAreFoundByCodeIndexAndForgottenWhenTruncated) {
  auto p = program();
  p->append(1, Opcode::kNop);
  const int32_t f = p->label();
  p->append(2, Opcode::kNop);
  p->append(2, Opcode::kNop);
  const int32_t g = p->label();
  p->addFunction(f, g, "f");
  p->append(3, Opcode::kNop);
  const int32_t after = p->label();
  p->addFunction(g, after, "g");
  p->append(4, Opcode::kNop);
  // "-": outside every function.
  const std::vector<std::string> expected = {"-", "f", "f", "g", "-"};
  for (int32_t at = 0; at < p->size(); ++at) {
    const std::string *name = p->functionAt(at);
    EXPECT_EQ(expected[static_cast<size_t>(at)], name ? *name : "-") << at;
  }
  // Cutting into g forgets it; f stays.
  p->truncate(g);
  EXPECT_EQ(p->functionAt(g), nullptr);
  ASSERT_NE(p->functionAt(f), nullptr);
  EXPECT_EQ(*p->functionAt(f), "f");
}

} // namespace

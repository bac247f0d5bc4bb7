// The peephole optimiser: what each rule leaves of the appended code, that
// folding computes what a run computes, that nothing is merged across a
// label, and that with the optimiser off the code is exactly what was
// appended.

#include <climits>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "base/exceptions.h"
#include "program_states_fixture.h"

namespace {

using namespace program_states;

using OptimiserTest = StateFixture;

// Special code values the cases refer to: cell numbers of the fixture.
constexpr int32_t kCellA = -1001;     // integer cell a
// These negative codes stand for fixture cells and are swapped for real cell numbers just before
// use. Their values differ from every literal operand the cases use.
constexpr int32_t kCellSeven = -1002; // constant cell holding 7
constexpr int32_t kCellY = -1003;     // clock cell of y
constexpr int32_t kCellB = -1004;     // integer cell b

// `appended` is what is passed to append, and `expected` is what the optimiser should leave of it.
struct Case {
  const char *name;
  std::vector<Instr> appended;
  std::vector<Instr> expected;
};

class OptimiserCases : public OptimiserTest {
protected:
  // Maps the four cell codes to the fixture's cells and passes every other value through, so
  // literals such as 7 or -1 stay as written.
  int32_t resolve(int32_t v) const {
    if (v == kCellA)
      return cellA;
    if (v == kCellSeven)
      return cellSeven;
    if (v == kCellY)
      return cellY;
    if (v == kCellB)
      return cellB;
    return v;
  }
  Instr resolve(Instr i) const { return Instr{i.op, resolve(i.a), resolve(i.b)}; }

  // Encodes the expected instructions one at a time and concatenates their words. The result
  // compares directly with codeWords.
  std::vector<int32_t> codeOf(const std::vector<Instr> &code) const {
    std::vector<int32_t> out;
    for (const Instr &raw : code) {
      const Instr i = resolve(raw);
      const std::vector<int32_t> w = words({i});
      out.insert(out.end(), w.begin(), w.end());
    }
    return out;
  }

  // Appends each instruction on its own line, starting at 1. Whether the optimiser runs depends on
  // the switch the calling test holds.
  std::vector<int32_t> build(const std::vector<Instr> &code) {
    auto p = program();
    int32_t line = 1;
    for (const Instr &raw : code) {
      const Instr i = resolve(raw);
      p->append(line++, i.op, i.a, i.b);
    }
    return p->codeWords();
  }
};

const std::vector<Case> &cases() {
  using O = Opcode;
  // Worked example: push 2, push 3, plus, push 4, mult folds to (2 + 3) × 4 = 20. For array, the
  // operands act as an element count and a stride, so index 2 with count 3 and stride 4 becomes
  // push 8, plus.
  static const std::vector<Case> all = {
      {"fold chain to one push",
       {{O::kPush, 2}, {O::kPush, 3}, {O::kPlus}, {O::kPush, 4}, {O::kMult}},
       {{O::kPush, 20}}},
      {"division never folded",
       {{O::kPush, 7}, {O::kPush, 0}, {O::kDiv}},
       {{O::kPush, 7}, {O::kPush, 0}, {O::kDiv}}},
      {"remainder and shifts never folded",
       {{O::kPush, 7}, {O::kPush, 2}, {O::kMod}, {O::kPush, 1}, {O::kBlsh}},
       {{O::kPush, 7}, {O::kPush, 2}, {O::kMod}, {O::kPush, 1}, {O::kBlsh}}},
      {"push not not", {{O::kPush, 5}, {O::kNot}, {O::kNot}}, {{O::kPush, 1}}},
      {"comparison not not",
       {{O::kLid, kCellA}, {O::kLid, kCellA}, {O::kLt}, {O::kNot}, {O::kNot}},
       {{O::kLid, kCellA}, {O::kLid, kCellA}, {O::kLt}}},
      {"not not kept after a load",
       {{O::kLid, kCellA}, {O::kNot}, {O::kNot}},
       {{O::kLid, kCellA}, {O::kNot}, {O::kNot}}},
      {"not not not",
       {{O::kLid, kCellA}, {O::kNot}, {O::kNot}, {O::kNot}},
       {{O::kLid, kCellA}, {O::kNot}}},
      {"single not kept", {{O::kLid, kCellA}, {O::kNot}}, {{O::kLid, kCellA}, {O::kNot}}},
      {"loadvar of a constant cell", {{O::kPush, kCellSeven}, {O::kLoadvar}}, {{O::kPush, 7}}},
      {"loadvar of an integer cell", {{O::kPush, kCellA}, {O::kLoadvar}}, {{O::kLid, kCellA}}},
      {"lid of a clock cell gives its index", {{O::kLid, kCellY}}, {{O::kPush, kY}}},
      {"loadvarN 1 of a pushed cell", {{O::kPush, kCellA}, {O::kLoadvarN, 1}}, {{O::kLid, kCellA}}},
      {"loadvarN 2 kept",
       {{O::kPush, kCellA}, {O::kLoadvarN, 2}},
       {{O::kPush, kCellA}, {O::kLoadvarN, 2}}},
      {"array index folded",
       {{O::kLid, kCellA}, {O::kPush, 2}, {O::kArray, 3, 4}},
       {{O::kLid, kCellA}, {O::kPush, 8}, {O::kPlus}}},
      {"array index 0 vanishes",
       {{O::kLid, kCellA}, {O::kPush, 0}, {O::kArray, 3, 4}},
       {{O::kLid, kCellA}}},
      {"array index out of range kept",
       {{O::kLid, kCellA}, {O::kPush, 3}, {O::kArray, 3, 1}},
       {{O::kLid, kCellA}, {O::kPush, 3}, {O::kArray, 3, 1}}},
      {"negative array index kept",
       {{O::kLid, kCellA}, {O::kPush, -1}, {O::kArray, 3, 1}},
       {{O::kLid, kCellA}, {O::kPush, -1}, {O::kArray, 3, 1}}},
      {"array of a constant base folds completely",
       {{O::kPush, 10}, {O::kPush, 0}, {O::kArray, 3, 4}},
       {{O::kPush, 10}}},
      {"unary minus", {{O::kPush, 5}, {O::kUminus}}, {{O::kPush, -5}}},
      {"unary minus wraps", {{O::kPush, INT_MIN}, {O::kUminus}}, {{O::kPush, INT_MIN}}},
      {"plus zero", {{O::kLid, kCellA}, {O::kPush, 0}, {O::kPlus}}, {{O::kLid, kCellA}}},
      {"times one", {{O::kLid, kCellA}, {O::kPush, 1}, {O::kMult}}, {{O::kLid, kCellA}}},
      {"plus one kept",
       {{O::kLid, kCellA}, {O::kPush, 1}, {O::kPlus}},
       {{O::kLid, kCellA}, {O::kPush, 1}, {O::kPlus}}},
      {"copy of a push", {{O::kPush, 4}, {O::kCopy}}, {{O::kPush, 4}, {O::kPush, 4}}},
      {"swap of two loads",
       {{O::kPush, 1}, {O::kLid, kCellA}, {O::kSwap}},
       {{O::kLid, kCellA}, {O::kPush, 1}}},
      {"loadvar then assign",
       {{O::kPush, kCellB}, {O::kLid, kCellA}, {O::kLoadvar}, {O::kAssign}},
       {{O::kPush, kCellB}, {O::kLid, kCellA}, {O::kAssignN, 1}}},
  };
  return all;
}

// With the optimiser on, each case must leave exactly its expected words.
TEST_F(OptimiserCases, EachRuleLeavesTheExpectedCode) {
  OptimiserSwitch on(true);
  for (const Case &c : cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(codeOf(c.expected), build(c.appended));
  }
}

// With the optimiser off, each case must leave exactly the words it appended, rewrites included.
TEST_F(OptimiserCases, WithTheOptimiserOffTheCodeIsWhatWasAppended) {
  OptimiserSwitch off(false);
  for (const Case &c : cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(codeOf(c.appended), build(c.appended));
  }
}

// Every optimised case that is a complete computation gives the value the
// unoptimised code gives.
TEST_F(OptimiserCases, FoldingComputesWhatARunComputes) {
  struct Fold {
    Opcode op;
    int32_t a, b;
  };
  // These pairs include overflow, such as INT_MAX + 1 and 65536 × 65536. Folding must therefore
  // wrap exactly as a run does, since the expected value comes from running unoptimised code.
  const std::vector<Fold> folds = {
      {Opcode::kPlus, INT_MAX, 1}, {Opcode::kPlus, -7, 3},     {Opcode::kMult, 65536, 65536},
      {Opcode::kMult, -3, 5},      {Opcode::kBand, 12, 10},    {Opcode::kBor, 12, 10},
      {Opcode::kBxor, 12, 10},     {Opcode::kAnd, 2, 0},       {Opcode::kAnd, -1, 3},
      {Opcode::kLt, -1, 0},        {Opcode::kLt, 3, 3},        {Opcode::kLe, 3, 3},
      {Opcode::kEq, 4, 4},         {Opcode::kEq, 4, -4},       {Opcode::kMin, -5, 2},
      {Opcode::kMax, -5, 2},       {Opcode::kMin, INT_MIN, 0}, {Opcode::kMax, INT_MAX, -1},
  };
  for (const Fold &f : folds) {
    SCOPED_TRACE(static_cast<int>(f.op));
    int32_t expected;
    {
      // The scoped switch restores the setting when the block ends, so only the reference run has
      // the optimiser off.
      OptimiserSwitch off(false);
      auto p = program();
      p->append(1, Opcode::kPush, f.a);
      p->append(1, Opcode::kPush, f.b);
      p->append(1, f.op);
      p->append(1, Opcode::kHalt);
      expected = p->result(p->execute(nullptr, 0));
    }
    // No halt is appended: the two pushes and the operator alone must fold to a single push of the
    // value the run gave.
    OptimiserSwitch on(true);
    auto p = program();
    p->append(1, Opcode::kPush, f.a);
    p->append(1, Opcode::kPush, f.b);
    p->append(1, f.op);
    EXPECT_EQ(words({{Opcode::kPush, expected}}), p->codeWords());
  }
}

// Random straight-line expressions give the same value, or the same error
// message, with and without the optimiser.
class RandomCode {
public:
  // A fixed seed makes the 2,000 expressions the same on every run, so a failing case number can
  // be reproduced.
  RandomCode(uint32_t seed, std::vector<int32_t> cells) : rng(seed), cells(std::move(cells)) {}

  std::vector<Instr> expression() {
    std::vector<Instr> out;
    generate(out, 4);
    return out;
  }

private:
  int32_t pick(std::initializer_list<int32_t> values) {
    std::uniform_int_distribution<size_t> d(0, values.size() - 1);
    return values.begin()[d(rng)];
  }
  // The pool includes 0 for division and remainder errors and INT_MIN and INT_MAX for wrapping.
  int32_t value() { return pick({0, 1, 2, 3, -1, -4, 7, 33, INT_MIN, INT_MAX}); }
  int32_t cell() {
    std::uniform_int_distribution<size_t> d(0, cells.size() - 1);
    return cells[d(rng)];
  }

  void generate(std::vector<Instr> &out, int depth) {
    // At depth 0 only the leaf shapes 0 to 2 can be chosen, which ends the recursion. Above depth
    // 0, shapes 7 and 8 both fall to the plain binary default.
    std::uniform_int_distribution<int> shape(0, depth <= 0 ? 2 : 8);
    switch (shape(rng)) {
    case 0:
      out.push_back({Opcode::kPush, value()});
      return;
    case 1:
      out.push_back({Opcode::kLid, cell()});
      return;
    case 2:
      out.push_back({Opcode::kPush, cell()});
      // Both loads take the cell's value: loadvar directly, and loadvarN with count 1.
      out.push_back({pick({0, 1}) ? Opcode::kLoadvar : Opcode::kLoadvarN, 1});
      return;
    case 3: {
      generate(out, depth - 1);
      const Opcode unary[] = {Opcode::kUminus, Opcode::kNot};
      out.push_back({unary[pick({0, 1})]});
      // An optional extra not produces the not-not and not-not-not patterns that the rules
      // rewrite.
      if (pick({0, 1}))
        out.push_back({Opcode::kNot});
      return;
    }
    // Swapping the operands exercises the rule that reorders two loads.
    case 4: // e e' swap op: e' op e
      generate(out, depth - 1);
      generate(out, depth - 1);
      out.push_back({Opcode::kSwap});
      out.push_back({binary()});
      return;
    case 5: // e copy op: e op e
      generate(out, depth - 1);
      out.push_back({Opcode::kCopy});
      out.push_back({binary()});
      return;
    case 6: // base + index * stride, index checked
      // Bounds 1, 3 and 8 mean that random indexes sometimes fall outside the array. The optimiser
      // then has to keep the check, and both runs must report the same error.
      out.push_back({Opcode::kPush, value()});
      generate(out, depth - 1);
      out.push_back({Opcode::kArray, pick({1, 3, 8}), pick({0, 1, 4})});
      return;
    default:
      generate(out, depth - 1);
      generate(out, depth - 1);
      out.push_back({binary()});
      return;
    }
  }

  Opcode binary() {
    // Division, remainder and shifts are included, even though they are never folded, so that
    // their errors and values are compared as well.
    static const Opcode ops[] = {Opcode::kPlus, Opcode::kMult, Opcode::kDiv,  Opcode::kMod,
                                 Opcode::kBand, Opcode::kBor,  Opcode::kBxor, Opcode::kBlsh,
                                 Opcode::kBrsh, Opcode::kAnd,  Opcode::kLt,   Opcode::kLe,
                                 Opcode::kEq,   Opcode::kMin,  Opcode::kMax};
    std::uniform_int_distribution<size_t> d(0, std::size(ops) - 1);
    return ops[d(rng)];
  }

  std::mt19937 rng;
  std::vector<int32_t> cells;
};

TEST_F(OptimiserTest, OptimisedCodeComputesWhatTheAppendedCodeComputes) {
  GlobalState *s = makeState();
  // Nonzero values make loads of these variables differ from constant 0.
  s->getVariables()[0] = 2;
  s->getVariables()[1] = -7;
  RandomCode random(20261214, {cellA, cellB, cellSeven, cellY});
  // The outcome is the value together with the position returned by execute, or the error message.
  // Both runs must therefore agree on where they stop as well as on the value.
  auto outcome = [&](const std::vector<Instr> &code, bool optimise, size_t &words) {
    OptimiserSwitch mode(optimise);
    auto p = program();
    int32_t line = 1;
    for (const Instr &i : code)
      p->append(line++, i.op, i.a, i.b);
    p->append(line, Opcode::kHalt);
    words = p->codeWords().size();
    try {
      const int32_t r = p->execute(s, 0);
      return "value " + std::to_string(p->result(r)) + " at " + std::to_string(r);
    } catch (const CannotEvaluateExpression &e) {
      return std::string(e.what());
    }
  };
  size_t shorter = 0;
  for (int n = 0; n < 2000; ++n) {
    const std::vector<Instr> code = random.expression();
    size_t plainWords = 0, optimisedWords = 0;
    const std::string plain = outcome(code, false, plainWords);
    const std::string optimised = outcome(code, true, optimisedWords);
    ASSERT_EQ(plain, optimised) << "case " << n;
    // Counts the cases that the optimiser made strictly shorter.
    shorter += optimisedWords < plainWords;
  }
  // The rules do fire on such code.
  EXPECT_GT(shorter, 500u);
  s->release();
}

// The optimiser keeps the division, and its error names the line the division was appended on.
TEST_F(OptimiserTest, AKeptDivisionFailsAtItsOwnLine) {
  OptimiserSwitch on(true);
  auto p = program();
  p->append(1, Opcode::kPush, 7);
  p->append(2, Opcode::kPush, 0);
  p->append(3, Opcode::kDiv);
  p->append(4, Opcode::kHalt);
  try {
    p->execute(nullptr, 0);
    ADD_FAILURE() << "no error";
  } catch (const CannotEvaluateExpression &e) {
    EXPECT_STREQ("Division by zero at line 3", e.what());
  }
}

TEST_F(OptimiserTest, NothingIsMergedAcrossALabel) {
  OptimiserSwitch on(true);
  auto p = program();
  p->append(1, Opcode::kPush, 5);
  // The push takes two words, so the label is at 2. Without the label, push 5, not, not would
  // collapse to push 1.
  EXPECT_EQ(2, p->label());
  p->append(2, Opcode::kNot);
  p->append(3, Opcode::kNot);
  EXPECT_EQ(words({{Opcode::kPush, 5}, {Opcode::kNot}, {Opcode::kNot}}), p->codeWords());

  // After halt the window is empty as well.
  auto q = program();
  // After halt, the uminus is not folded with push 3.
  q->append(1, Opcode::kPush, 3);
  q->append(1, Opcode::kHalt);
  EXPECT_TRUE(q->windowEntries().empty());
  q->append(2, Opcode::kUminus);
  EXPECT_EQ(words({{Opcode::kPush, 3}, {Opcode::kHalt}, {Opcode::kUminus}}), q->codeWords());
}

TEST_F(OptimiserTest, RewrittenAndReplacementWordsKeepTheirLines) {
  OptimiserSwitch on(true);
  auto p = program();
  p->append(10, Opcode::kLid, cellA);
  p->append(11, Opcode::kPush, 2);
  p->append(12, Opcode::kArray, 3, 4); // -> push 8, plus with the push's line
  p->append(13, Opcode::kPush, 6);
  p->append(14, Opcode::kUminus); // -> push -6, line 13
  EXPECT_EQ(
      words({{Opcode::kLid, cellA}, {Opcode::kPush, 8}, {Opcode::kPlus}, {Opcode::kPush, -6}}),
      p->codeWords());
  EXPECT_EQ((std::vector<int32_t>{10, 10, 11, 11, 11, 13, 13}), p->lineWords());
}

TEST_F(OptimiserTest, ReservedWordsStayOutOfTheWindow) {
  OptimiserSwitch on(true);
  auto p = program();
  const int32_t r = p->reserve(4, 2);
  EXPECT_EQ(0, r);
  EXPECT_TRUE(p->windowEntries().empty());
  // The reserved words become a jump whose target word happens to be the
  // opcode of `and`; the following not, not must not be taken for a test.
  p->patch(r, static_cast<int32_t>(Opcode::kJmp));
  p->patch(r + 1, static_cast<int32_t>(Opcode::kAnd));
  p->append(5, Opcode::kNot);
  p->append(6, Opcode::kNot);
  EXPECT_EQ(
      words({{Opcode::kJmp, static_cast<int32_t>(Opcode::kAnd)}, {Opcode::kNot}, {Opcode::kNot}}),
      p->codeWords());
  EXPECT_EQ((std::vector<int32_t>{4, 4, 5, 6}), p->lineWords());
}

TEST_F(OptimiserTest, TruncateDropsCodeLinesAndWindowEntries) {
  OptimiserSwitch off(false);
  auto p = program();
  p->append(1, Opcode::kPush, 1);
  p->append(2, Opcode::kPush, 2);
  p->append(3, Opcode::kPlus);
  // Truncating at word 2 keeps only push 1, both in the code and in the lines. The window keeps
  // only the entry at 0.
  p->truncate(2);
  EXPECT_EQ(words({{Opcode::kPush, 1}}), p->codeWords());
  EXPECT_EQ((std::vector<int32_t>{1, 1}), p->lineWords());
  EXPECT_EQ((std::vector<int32_t>{0}), p->windowEntries());
}

TEST(ProgramOptimiserSetting, FollowsTheEnvironmentAtStartUp) {
  // Present with any value, empty included, turns it off.
  EXPECT_EQ(std::getenv("DISABLE_OPTIMISER") == nullptr, Program::optimiserEnabled());
  {
    // Inverts the setting for this scope; the check after the block shows the original is
    // restored.
    OptimiserSwitch flipped(!Program::optimiserEnabled());
    EXPECT_EQ(std::getenv("DISABLE_OPTIMISER") != nullptr, Program::optimiserEnabled());
  }
  EXPECT_EQ(std::getenv("DISABLE_OPTIMISER") == nullptr, Program::optimiserEnabled());
}

TEST(ProgramOpcodes, OperandCountsAndUnknownOpcodes) {
  // Array takes two operands, the seven listed opcodes take one, and every other opcode below
  // kOpcodeCount takes none.
  for (int32_t op = 0; op < kOpcodeCount; ++op) {
    const auto o = static_cast<Opcode>(op);
    const int expected =
        o == Opcode::kArray ? 2
        : (o == Opcode::kPush || o == Opcode::kLoadvarN || o == Opcode::kLid ||
           o == Opcode::kAssignN || o == Opcode::kCexpr || o == Opcode::kJmp || o == Opcode::kJmpz)
            ? 1
            : 0;
    EXPECT_EQ(expected, Program::operandCount(op)) << op;
  }
  // Values outside the opcode set throw Bug instead of returning a count.
  for (int32_t bad : {-1, 35, 1000}) {
    try {
      Program::operandCount(bad);
      ADD_FAILURE() << bad;
    } catch (const Bug &e) {
      EXPECT_STREQ("Unsupported operation", e.what());
    }
  }
}

TEST_F(OptimiserTest, AppendingAnUnknownOpcodeAppendsNothing) {
  auto p = program();
  p->append(1, Opcode::kPush, 1);
  // A failed append leaves both the code and its line words as they were: push 1 with its two
  // lines.
  EXPECT_THROW(p->append(2, static_cast<Opcode>(35)), Bug);
  EXPECT_EQ(words({{Opcode::kPush, 1}}), p->codeWords());
  EXPECT_EQ(2u, p->lineWords().size());
}

} // namespace

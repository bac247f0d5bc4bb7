// Expressions to byte code: code sequences, and results run on a state.

#include "compiler_fixture.h"

#include "base/exceptions.h"
#include "frontend/constants.h"
#include "model/region.h"

#include <string>

namespace compiler {
namespace testing {
namespace {

using model::Opcode;
namespace K = ZOLT::Constants;

// The tests rely on these initial values: n at its upper end 3, v = 2, w = 7, b false, t true, a =
// {1, 0, 2}. f counts its calls in calls, g joins two digits, inc writes through a reference and
// val changes only its copy.
const char *kGlobals = "clock x;\n"
                       "clock y;\n"
                       "clock z[2];\n"
                       "int[0,3] n = 3;\n"
                       "int[-10,10] v = 2;\n"
                       "int[-10,10] w = 7;\n"
                       "bool b;\n"
                       "bool t = true;\n"
                       "int[0,9] a[3] = {1, 0, 2};\n"
                       "int calls;\n"
                       "chan c;\n"
                       "chan cs[3];\n"
                       "typedef struct { int[0,9] x; bool f; } R;\n"
                       "R rr;\n"
                       "bool f() { calls++; return true; }\n"
                       "int g(int p, int q) { return p * 10 + q; }\n"
                       "void inc(int[-10,10] &r) { r++; }\n"
                       "int val(int p) { p++; return p; }\n"
                       "int cref(const int &r) { return r + 1; }\n"
                       "R make(int p) { R r = {p, true}; return r; }\n"
                       "bool flag(bool p) { return p; }\n"
                       "bool five() { return 5; }\n"
                       "int local(int p) { bool q = p; return q; }\n";

class Expressions : public CompilerFixture {
protected:
  void SetUp() override {
    CompilerFixture::SetUp();
    declare(kGlobals);
  }

  // The cell offset of a global, or -1 when no such name is declared.
  int32_t at(const std::string &name) {
    Symbol *s = global(name);
    return s ? s->getOffset() : -1;
  }

  /// The error message of running `text` as an update.
  std::string failure(const std::string &text) {
    try {
      run(text);
    } catch (const CannotEvaluateExpression &e) {
      return e.what();
    }
    return "no error";
  }
};

// With the optimiser off, each operator's code is both operands' loads followed by the tail.
// Subtraction is negate-and-add, > is the negation of <=, >= of <, and != of ==.
TEST_F(Expressions, OperatorsComposedFromTheInstructionSet) {
  OptimiserSwitch off(false);
  // A variable is loaded by pushing its cell offset and loading one cell.
  const std::vector<int32_t> loadV =
      code({op(Opcode::kPush, {at("v")}), op(Opcode::kLoadvarN, {1})});
  const std::vector<int32_t> loadW =
      code({op(Opcode::kPush, {at("w")}), op(Opcode::kLoadvarN, {1})});
  struct Row {
    std::string text;
    std::vector<int32_t> tail;
  };
  const std::vector<Row> table = {
      {"v - w", code({op(Opcode::kUminus), op(Opcode::kPlus)})},
      {"v > w", code({op(Opcode::kLe), op(Opcode::kNot)})},
      {"v >= w", code({op(Opcode::kLt), op(Opcode::kNot)})},
      {"v != w", code({op(Opcode::kEq), op(Opcode::kNot)})},
      {"v < w", code({op(Opcode::kLt)})},
      {"v % w", code({op(Opcode::kMod)})},
      {"v >? w", code({op(Opcode::kMax)})},
  };
  for (const Row &row : table) {
    std::vector<int32_t> expected = loadV;
    expected.insert(expected.end(), loadW.begin(), loadW.end());
    expected.insert(expected.end(), row.tail.begin(), row.tail.end());
    EXPECT_EQ(codeOf(row.text), expected) << row.text;
  }
}

TEST_F(Expressions, ClockGuardsCompileToConstraintTests) {
  const int32_t cx = at("x");
  const int32_t cy = at("y");
  {
    OptimiserSwitch off(false);
    const std::vector<int32_t> loadX = code({op(Opcode::kPush, {cx}), op(Opcode::kLoadvarN, {1})});
    const std::vector<int32_t> loadY = code({op(Opcode::kPush, {cy}), op(Opcode::kLoadvarN, {1})});
    // The rows show kCexpr taking the first clock, the second clock and the bound, with operand 1
    // for a strict comparison and 0 for a non-strict one. A clock on the right moves to the second
    // place with the bound negated: 5 < x is 0 - x < -5.
    EXPECT_EQ(codeOf("x < 5"), code({loadX, op(Opcode::kPush, {0}), op(Opcode::kPush, {5}),
                                     op(Opcode::kCexpr, {1})}));
    EXPECT_EQ(codeOf("5 < x"), code({op(Opcode::kPush, {0}), loadX, op(Opcode::kPush, {5}),
                                     op(Opcode::kUminus), op(Opcode::kCexpr, {1})}));
    EXPECT_EQ(codeOf("x - y <= 3"),
              code({loadX, loadY, op(Opcode::kPush, {3}), op(Opcode::kCexpr, {0})}));
    EXPECT_EQ(codeOf("x >= 3"), code({op(Opcode::kPush, {0}), loadX, op(Opcode::kPush, {3}),
                                      op(Opcode::kUminus), op(Opcode::kCexpr, {0})}));
  }
  // With the optimiser the clock cells fold to their indices.
  EXPECT_EQ(codeOf("x == 3"),
            code({op(Opcode::kPush, {1}), op(Opcode::kPush, {0}), op(Opcode::kPush, {3}),
                  op(Opcode::kCexpr, {0}), op(Opcode::kPush, {0}), op(Opcode::kPush, {1}),
                  op(Opcode::kPush, {-3}), op(Opcode::kCexpr, {0}), op(Opcode::kAnd)}));
  EXPECT_EQ(codeOf("5 < x"), code({op(Opcode::kPush, {0}), op(Opcode::kPush, {1}),
                                   op(Opcode::kPush, {-5}), op(Opcode::kCexpr, {1})}));
  // Without a state every test holds.
  EXPECT_EQ(compiler->evaluateConstant(parse("x > 1000 && y == 2")), 1);
}

TEST_F(Expressions, ClockTestsInsideDisjunctionsAndQuantifiersRunAsPlainCode) {
  // Typed as guards, these are no single comparison: they compile as
  // booleans whose comparisons are constraint tests.
  EXPECT_EQ(evaluate("b || x > 5"), 0);
  EXPECT_EQ(evaluate("forall (i : int[0,1]) z[i] > 5"), 0);
  EXPECT_EQ(evaluate("forall (i : int[0,1]) z[i] < 5"), 1);
  EXPECT_EQ(evaluate("exists (i : int[0,1]) z[i] > 5"), 0);
  initialState().delay();
  EXPECT_EQ(evaluate("b || x > 5"), 1);
  EXPECT_EQ(evaluate("forall (i : int[0,1]) z[i] > 5"), 1);
  run("b = true");
  EXPECT_EQ(evaluate("b || x < 0"), 1);
}

TEST_F(Expressions, ShortCircuitSkipsTheCall) {
  // f() increments calls, so calls staying 0 shows that none of these rows ran f. -v + w * 2 = -2
  // + 14 = 12.
  const std::vector<std::pair<std::string, int32_t>> table = {
      {"false && f()", 0}, {"true || f()", 1}, {"3 && 5", 1},   {"0 && 5", 0},
      {"0 || 0", 0},       {"0 || 7", 1},      {"!(2 > 1)", 0}, {"-v + w * 2", 12},
  };
  for (const auto &row : table)
    EXPECT_EQ(evaluate(row.first), row.second) << row.first;
  EXPECT_EQ(valueOf("calls"), 0);
  EXPECT_EQ(evaluate("true && f()"), 1);
  EXPECT_EQ(evaluate("false || f()"), 1);
  EXPECT_EQ(valueOf("calls"), 2);
}

TEST_F(Expressions, IncrementsAndTheirErrors) {
  // Starting from v = 2: v++ gives 2 and leaves 3, ++v gives 4, v-- gives 4 and leaves 3, and --v
  // gives 2.
  EXPECT_EQ(evaluate("v++"), 2);
  EXPECT_EQ(valueOf("v"), 3);
  EXPECT_EQ(evaluate("++v"), 4);
  EXPECT_EQ(valueOf("v"), 4);
  EXPECT_EQ(evaluate("v--"), 4);
  EXPECT_EQ(evaluate("--v"), 2);
  // n is at its maximum: ++ assigns, += increments.
  EXPECT_EQ(failure("n++"), "Assignment to variable n at line 1 is out of range");
  EXPECT_EQ(failure("++n"), "Assignment to variable n at line 1 is out of range");
  EXPECT_EQ(failure("n += 1"), "Increment on variable n at line 1 is out of range");
  // n -= 4 would make n = -1, below its lower end 0.
  EXPECT_EQ(failure("n -= 4"), "Increment on variable n at line 1 is out of range");
  // None of the failed updates changed n.
  EXPECT_EQ(valueOf("n"), 3);
  // v is 2 here, so the index is 3, one past a's last cell.
  EXPECT_EQ(failure("a[v + 1] = 1"), "Array index (3) out of range at line 1");
  // n goes from 3 to 2, w from 7 to 5 and then to 5 % 3 = 2, and v from 2 to 2 << 2 = 8.
  for (const char *update : {"n -= 1", "w -= 2", "v <<= 2", "w %= 3"})
    run(update);
  EXPECT_EQ(valueOf("n"), 2);
  EXPECT_EQ(valueOf("w"), 2);
  EXPECT_EQ(valueOf("v"), 8);
}

TEST_F(Expressions, QuantifiersAreUnrolled) {
  // a = {1, 0, 2}
  EXPECT_EQ(evaluate("forall (i : int[0,2]) a[i] > 0"), 0);
  EXPECT_EQ(evaluate("forall (i : int[0,2]) a[i] >= 0"), 1);
  EXPECT_EQ(evaluate("exists (i : int[0,2]) a[i] == 2"), 1);
  EXPECT_EQ(evaluate("exists (i : int[0,2]) a[i] == 5"), 0);
  EXPECT_EQ(evaluate("exists (i : int[0,1]) a[i] == 0"), 1);
  // Over an empty range (the checker refuses one in a model) forall
  // holds and exists does not.
  ZOLT::frame_t frame = ZOLT::frame_t::createFrame();
  // The range of i has its lower end 2 above its upper end 1, so it holds no value.
  const ZOLT::symbol_t i =
      frame.addSymbol("i", ZOLT::type_t::createInteger(ZOLT::expression_t::createConstant({}, 2),
                                                       ZOLT::expression_t::createConstant({}, 1)));
  for (int32_t kind : {K::FORALL, K::EXISTS}) {
    const ZOLT::expression_t empty = ZOLT::expression_t::createBinary(
        {}, kind, ZOLT::expression_t::createIdentifier({}, i),
        ZOLT::expression_t::createConstant({}, 0), ZOLT::type_t::BOOL);
    // The bool comparison expects 1 from forall and 0 from exists.
    EXPECT_EQ(compiler->makeExpression(empty)->evaluate(initialState()), kind == K::FORALL);
  }
  // One copy of the body per value, one conditional jump between copies.
  OptimiserSwitch off(false);
  const std::vector<int32_t> words = codeOf("forall (i : int[0,2]) a[i] > 0");
  int jmpz = 0;
  int le = 0;
  // Stepping by one plus the operand count keeps to instruction boundaries, so no operand word is
  // counted as an opcode. Each of the three copies of a[i] > 0 has one kLe, the negation of <=.
  for (size_t k = 0; k < words.size(); k += 1 + model::Program::operandCount(words[k])) {
    jmpz += words[k] == static_cast<int32_t>(Opcode::kJmpz);
    le += words[k] == static_cast<int32_t>(Opcode::kLe);
  }
  EXPECT_EQ(jmpz, 2);
  EXPECT_EQ(le, 3);
}

TEST_F(Expressions, InlineIfWithMixedForms) {
  // b is false, t true, v = 2 and w = 7: 5 + 1, 2 + 1, 7 + 1 and 4 + 1.
  EXPECT_EQ(evaluate("(b ? v : 5) + 1"), 6);
  EXPECT_EQ(evaluate("(t ? v : 5) + 1"), 3);
  EXPECT_EQ(evaluate("(b ? 4 : w) + 1"), 8);
  EXPECT_EQ(evaluate("(t ? 4 : w) + 1"), 5);
  EXPECT_EQ(evaluate("t ? v : w"), 2);
  // Both branches are addresses: the result is assignable.
  run("(t ? v : w) = 9");
  run("(b ? v : w) = -9");
  EXPECT_EQ(valueOf("v"), 9);
  EXPECT_EQ(valueOf("w"), -9);
}

TEST_F(Expressions, CallsPassValuesReferencesAndConstantReferences) {
  // inc raises v from 2 to 3, and val(v) returns 4 without writing v. cref accepts a constant, a
  // variable and a computed value, and flag turns 5 into 1.
  run("inc(v)");
  EXPECT_EQ(valueOf("v"), 3);
  EXPECT_EQ(evaluate("val(v)"), 4);
  EXPECT_EQ(valueOf("v"), 3);
  EXPECT_EQ(evaluate("cref(3)"), 4);
  EXPECT_EQ(evaluate("cref(w)"), 8);
  EXPECT_EQ(evaluate("cref(w + 1)"), 9);
  run("inc(w)");
  EXPECT_EQ(valueOf("w"), 8);
  EXPECT_EQ(evaluate("flag(5)"), 1);
  // A record result is copied into the caller's cells.
  run("rr = make(6)");
  EXPECT_EQ(evaluate("rr.x"), 6);
  EXPECT_EQ(evaluate("rr.f"), 1);
}

TEST_F(Expressions, NestedCallsKeepTheirParameters) {
  // The inner call runs before any parameter of the outer one is written.
  EXPECT_EQ(evaluate("g(1, g(2, 3))"), 33);
  EXPECT_EQ(evaluate("g(g(4, 5), 6)"), 456);
}

TEST_F(Expressions, ABoolTakesOneForAnyNonZeroValue) {
  run("b = 5");
  EXPECT_EQ(valueOf("b"), 1);
  // v is 2, so v - 2 is 0.
  run("b = v - 2");
  EXPECT_EQ(valueOf("b"), 0);
  run("b = t");
  EXPECT_EQ(valueOf("b"), 1);
}

TEST_F(Expressions, ABoolTakesTheTruthOfValuesItsTypeDoesNotBound) {
  // Each value is typed bool or comes from an int variable, yet may be
  // neither 0 nor 1; stored unchanged it would be an out-of-range error.
  const struct {
    const char *text;
    const char *cell;
    int32_t expected;
  } cases[] = {
      {"b = (n > 1 ? w : false)", "b", 1}, // the int branch of a bool inline if
      {"b = (n > 5 ? false : w)", "b", 1},
      {"b = five()", "b", 1},          // a bool function returning 5
      {"calls = flag(w)", "calls", 1}, // a bool parameter from an int variable
      {"calls = flag(v - 2)", "calls", 0},
      {"calls = local(w)", "calls", 1}, // a bool local from an int parameter
      {"calls = local(0)", "calls", 0},
  };
  // b and calls are reset before each case, so no case sees values left by the one before, under
  // either optimiser setting.
  for (bool optimised : {true, false}) {
    OptimiserSwitch optimiser(optimised);
    for (const auto &c : cases) {
      run("b = true");
      run("calls = 5");
      EXPECT_EQ(failure(c.text), "no error") << c.text;
      EXPECT_EQ(valueOf(c.cell), c.expected) << c.text;
    }
  }
}

TEST_F(Expressions, SynchronisationsGiveSignedChannelIds) {
  const ZOLT::symbol_t channel = global("c")->getSymbol();
  const ZOLT::expression_t name = ZOLT::expression_t::createIdentifier({}, channel);
  const ZOLT::expression_t send = ZOLT::expression_t::createSync({}, name, K::SYNC_SEND);
  const ZOLT::expression_t receive = ZOLT::expression_t::createSync({}, name, K::SYNC_RECV);
  const base::Handle<model::Expression> s = compiler->makeExpression(send);
  const base::Handle<model::Expression> r = compiler->makeExpression(receive);
  // Plain channel names are constants shared by value.
  EXPECT_EQ(s, base::Handle<model::Expression>(Compiler::getConstant(1)));
  EXPECT_EQ(r->evaluate(initialState()), -1);
  // An element of a channel array runs as byte code.
  const ZOLT::expression_t element = parse("cs[1]");
  const ZOLT::expression_t sendElement = ZOLT::expression_t::createSync({}, element, K::SYNC_SEND);
  EXPECT_EQ(compiler->makeExpression(sendElement)->evaluate(initialState()), 3);
  EXPECT_EQ(compiler->makeExpression(ZOLT::expression_t::createSync({}, element, K::SYNC_RECV))
                ->evaluate(initialState()),
            -3);
}

TEST_F(Expressions, IdentifiersAndConstantsNeedNoByteCode) {
  // The program size is taken before compiling, to show that no code is emitted.
  const int32_t size = program().size();
  const base::Handle<model::Expression> three = compiler->makeExpression(parse("3"));
  EXPECT_EQ(three, base::Handle<model::Expression>(Compiler::getConstant(3)));
  const base::Handle<model::Expression> w = compiler->makeExpression(parse("w"));
  // An identifier compiles to the cell object itself, which reads the current value.
  EXPECT_EQ(w.get(), cell(at("w")));
  EXPECT_EQ(program().size(), size);
  EXPECT_EQ(w->evaluate(initialState()), 7);
}

TEST_F(Expressions, ANameWithoutACellIsARuntimeError) {
  // Cost variables have no cell: the run-time model has no costs.
  ZOLT::frame_t frame = ZOLT::frame_t::createFrame();
  const ZOLT::symbol_t cost = frame.addSymbol("cost", ZOLT::type_t::COST);
  // A compound assignment to a cost symbol reaches code generation, which rejects the name with
  // the message checked below.
  const ZOLT::expression_t update = ZOLT::expression_t::createBinary(
      {}, K::ASSPLUS, ZOLT::expression_t::createIdentifier({}, cost),
      ZOLT::expression_t::createConstant({}, 2), ZOLT::type_t::INT);
  try {
    compiler->makeProgramExpression(update);
    FAIL() << "no error";
  } catch (const RuntimeError &e) {
    EXPECT_STREQ(e.what(), "Name cost has no run-time cell");
  }
}

TEST_F(Expressions, KindsWithoutCodeAreBugs) {
  const ZOLT::expression_t deadlock = ZOLT::expression_t::createDeadlock({});
  // A deadlock expression has no code, and asking for a reference from a sum is rejected; both
  // raise Bug rather than a run-time error.
  EXPECT_THROW(compiler->compileExpression(deadlock), Bug);
  try {
    compiler->compileReference(parse("v + 1"));
    FAIL() << "no error";
  } catch (const Bug &e) {
    EXPECT_STREQ(e.what(), "Expression does not evaluate to a reference");
  }
}

// A left-deep chain v + v + ... of `count` operators, built without the
// parser.
ZOLT::expression_t chain(const ZOLT::expression_t &leaf, int32_t kind, int count) {
  // Each step makes a new binary node with the chain so far as its left operand, so the left spine
  // is count levels deep.
  ZOLT::expression_t e = leaf;
  for (int i = 0; i < count; ++i)
    e = ZOLT::expression_t::createBinary({}, kind, e, leaf, ZOLT::type_t::INT);
  return e;
}

TEST_F(Expressions, LongOperatorChainsCompileWithoutDeepRecursion) {
  const ZOLT::expression_t one = ZOLT::expression_t::createConstant({}, 1);
  OptimiserSwitch off(false);
  // 1 plus 200000 more ones is 200001, the AND of ones is 1, and a comma chain gives its last
  // operand, v = 2.
  EXPECT_EQ(compiler->makeExpression(chain(one, K::PLUS, 200000))->evaluate(initialState()),
            200001);
  EXPECT_EQ(compiler->makeExpression(chain(one, K::AND, 200000))->evaluate(initialState()), 1);
  EXPECT_EQ(compiler->makeExpression(chain(parse("v"), K::COMMA, 200000))->evaluate(initialState()),
            2);
}

TEST_F(Expressions, DeepNestingStopsAtTheLimit) {
  // Unary minus nests; 200,000 levels stop with the limit named.
  ZOLT::expression_t deep = ZOLT::expression_t::createConstant({}, 7);
  for (int i = 0; i < 200000; ++i)
    deep = ZOLT::expression_t::createUnary({}, K::UNARY_MINUS, deep, ZOLT::type_t::INT);
  try {
    compiler->makeExpression(deep);
    FAIL() << "no error";
  } catch (const RuntimeError &e) {
    EXPECT_STREQ(e.what(), "Expression nesting deeper than 2000 levels");
  }
  // Just below the limit it compiles (and leaves no stale depth behind).
  ZOLT::expression_t fits = ZOLT::expression_t::createConstant({}, 7);
  // Compiling after the failed attempt shows the depth count was reset; the tree stays two levels
  // under kMaxNesting.
  for (int i = 0; i < Compiler::kMaxNesting - 2; ++i)
    fits = ZOLT::expression_t::createUnary({}, K::UNARY_MINUS, fits, ZOLT::type_t::INT);
  EXPECT_EQ(compiler->makeExpression(fits)->evaluate(initialState()), 7);
}

TEST(Substitution, ReplacesTheNameAndSharesTheRest) {
  ZOLT::frame_t frame = ZOLT::frame_t::createFrame();
  const ZOLT::symbol_t i = frame.addSymbol("i", ZOLT::type_t::INT);
  const ZOLT::symbol_t j = frame.addSymbol("j", ZOLT::type_t::INT);
  const ZOLT::expression_t ei = ZOLT::expression_t::createIdentifier({}, i);
  const ZOLT::expression_t ej = ZOLT::expression_t::createIdentifier({}, j);
  const ZOLT::expression_t untouched =
      ZOLT::expression_t::createBinary({}, K::MULT, ej, ej, ZOLT::type_t::INT);
  const ZOLT::expression_t e =
      ZOLT::expression_t::createBinary({}, K::PLUS, ei, untouched, ZOLT::type_t::INT);
  // The result shares the subtree without i (result[1] is the same node), the input keeps its
  // text, and a tree without i comes back unchanged.
  const ZOLT::expression_t result = substituteSymbol(e, i, 4);
  EXPECT_EQ(result.toString(), "4 + j * j");
  EXPECT_EQ(result[1], untouched);
  EXPECT_EQ(e.toString(), "i + j * j");
  EXPECT_EQ(substituteSymbol(untouched, i, 4), untouched);
  // Deep trees are walked without recursion.
  ZOLT::expression_t deep = ei;
  for (int k = 0; k < 200000; ++k)
    deep = ZOLT::expression_t::createUnary({}, K::UNARY_MINUS, deep, ZOLT::type_t::INT);
  ZOLT::expression_t replaced = substituteSymbol(deep, i, 4);
  // Walks down all the unary levels to the leaf, which must now be the constant 4.
  for (int k = 0; k < 200000; ++k)
    replaced = replaced[0];
  EXPECT_EQ(replaced.getKind(), K::CONSTANT);
  EXPECT_EQ(replaced.getValue(), 4);
}

TEST(Decomposition, SumsSplitIntoClocksAndBound) {
  ZOLT::frame_t frame = ZOLT::frame_t::createFrame();
  const ZOLT::expression_t x =
      ZOLT::expression_t::createIdentifier({}, frame.addSymbol("x", ZOLT::type_t::CLOCK));
  const ZOLT::expression_t y =
      ZOLT::expression_t::createIdentifier({}, frame.addSymbol("y", ZOLT::type_t::CLOCK));
  const ZOLT::expression_t three = ZOLT::expression_t::createConstant({}, 3);
  const ZOLT::expression_t two = ZOLT::expression_t::createConstant({}, 2);
  // x - y + 3 < 2, i.e. x - y < 2 - 3
  const ZOLT::expression_t lhs = ZOLT::expression_t::createBinary(
      {}, K::PLUS, ZOLT::expression_t::createBinary({}, K::MINUS, x, y, ZOLT::type_t::DIFF), three,
      ZOLT::type_t::DIFF);
  ConstraintParts parts;
  // The flag marks the left side. Terms from the left keep their clock signs and enter the bound
  // negated, as the 3 becomes -3, while the right side's 2 enters the bound as it is; the bound is
  // typed INT although the sums are DIFF.
  decomposeConstraint(parts, lhs, true);
  decomposeConstraint(parts, two, false);
  EXPECT_EQ(parts.positive, x);
  EXPECT_EQ(parts.negative, y);
  EXPECT_EQ(parts.bound.toString(), "-3 + 2");
  EXPECT_EQ(parts.bound.getType(), ZOLT::type_t::INT);
}

} // namespace
} // namespace testing
} // namespace compiler

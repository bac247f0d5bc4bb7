// Range analysis: ranges of expressions, the cells an lvalue may denote and
// the cells an update surely writes, over a compiled model.

#include "base/exceptions.h"
#include "compiler/network_fixture.h"
#include "frontend/constants.h"
#include "model/program_arithmetic.h"
#include "model/variables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace compiler {
namespace testing {
namespace {

using ZOLT::expression_t;
using ZOLT::range_t;
using ZOLT::type_t;
namespace K = ZOLT::Constants;

// An expected range of [kMin, kMax] means the analysis answers with every int32 value rather than
// a narrower bound.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// The declared ranges here are the inputs to every expected range below. For example, x in [0,5]
// makes "x + 1" come out as [1,6]. The functions have bodies whose returns differ from their
// declared ranges, and big reaches down to INT_MIN so that the overflow cases can be hit.
const char *const kModel = R"(
clock cl;
int[0,5] x;
int[-2,2] y;
int[0,4] x4;
int[0,3] x3;
int[0,1] x1;
const int c[3] = {4, 1, 9};
int[1,2] i12;
int[0,0] i00;
int a[4];
int[2,7] i27;
scalar[3] s;
bool b;
int[-10,10] neg;
int[-2147483647 - 1, 0] big;
int[0,65536] w;
int[0,40] shiftBy;
chan ch;
struct { int f; bool g; } r;
int[0,3] lim() { return 1; }
int[0,3] over(int[0,9] v) { return v; }
int maybe(bool f) { if (f) { return 2; } return -1; }
int both(int[0,4] v) { int[-3,3] w = 0; if (v > 2) { return v * 2; } return w; }
bool truth() { return 5; }
process P() { state A; init A; }
system P;
)";

class RangeAnalysis : public ::testing::Test {
protected:
  // Each test gets its own CompiledModel of kModel, compiled only through the declaration stage,
  // so changes from one test never reach another.
  RangeAnalysis() : model(kModel, Stage::kDeclarations) {}

  // Parses the text in the model's current scope and asks the analyser for the range of the
  // result.
  range_t range(const std::string &text) { return model.analyser().getRange(model.expr(text)); }

  /// The cells named by `names` (cell names of the variable table).
  std::set<int32_t> cellsNamed(const std::vector<std::string> &names) {
    // The set holds indices into the variable table, which are cell numbers, so it can be compared
    // directly with what collectWrites returns.
    std::set<int32_t> cells;
    const model::VariableTable &table = *model.compiler->getVariables();
    for (const std::string &name : names) {
      // Searches linearly and stops at the first match. A name that is missing fails through the
      // EXPECT, but the loop carries on, so the returned set is just smaller.
      bool found = false;
      for (int32_t k = 0; k < table.size() && !found; ++k)
        if (table[k]->getName() == name) {
          cells.insert(k);
          found = true;
        }
      EXPECT_TRUE(found) << name;
    }
    return cells;
  }

  std::set<int32_t> writes(const std::string &text) {
    // collectWrites only adds to the set it is given, so starting from an empty set leaves just
    // this expression's writes.
    std::set<int32_t> cells;
    model.analyser().collectWrites(model.expr(text), cells);
    return cells;
  }

  CompiledModel model;
};

// The bounds are inclusive. A lower bound above the upper one stands for an empty range.
struct RangeCase {
  const char *expression;
  int32_t lower;
  int32_t upper;
};

TEST_F(RangeAnalysis, OperatorsOverDeclaredRanges) {
  // Worked examples. "x - y" is [0-2, 5+2] = [-2,7]. In "7 / x" the divisor 0 is left out, so 7/5
  // = 1 up to 7/1 = 7. For "x += 2", [2,7] is clipped to x's [0,5], giving [2,5]. For "x = x +
  // 10", [10,15] is clipped to [0,5], giving the empty [10,5]. For "c[x]", the index [0,5] is
  // clipped to [0,2] and the elements {4,1,9} give [1,9].
  const RangeCase cases[] = {
      {"x + 1", 1, 6},
      {"x - y", -2, 7},
      {"x = x + 10", 10, 5}, // empty: the assignment can only fail
      {"x * -1", -5, 0},
      {"7 / x", 1, 7},
      {"x % 3", 0, 3},
      {"x < y", 0, 1},
      {"x == y", 0, 1},
      {"x >= 6", 0, 0},
      {"x != 9", 1, 1},
      {"x == 3", 0, 1},
      {"3 == 3", 1, 1},
      {"x <= 5", 1, 1},
      {"x > -1", 1, 1},
      {"x4 & 1", 0, 7},
      {"x3 | 2", 0, 3},
      {"x1 ^ 1", 0, 1},
      {"x && y", 0, 1},
      {"x1 && 0", 0, 0},
      {"(x + 1) && 2", 1, 1},
      {"x || 0", 0, 1},
      {"(x + 1) || y", 1, 1},
      {"c[i12]", 1, 9},
      {"c[i00]", 4, 4},
      {"c[x]", 1, 9}, // the index range clipped to the array
      {"-x", -5, 0},
      {"x++", 0, 5},
      {"x--", 0, 5},
      {"++x", 1, 5},
      {"--x", 0, 4},
      {"x += 2", 2, 5},
      {"x -= 10", 0, -5},
      {"x *= 2", 0, 5},
      {"x << 2", 0, 20},
      {"x >> 1", 0, 2},
      {"lim()", 1, 1},     // what the body returns, not the declared range
      {"over(1)", 0, 9},   // nothing checks the result's declared range
      {"maybe(b)", -1, 2}, // the join of every return
      {"both(x)", -3, 8},  //
      {"truth()", 5, 5},   // nor that a bool function returns 0 or 1
      {"lim() + over(2)", 1, 10},
      {"b", 0, 1},
      {"s", 0, 2}, // laid out as an int of its declared range
      {"r.f", -32767, 32767},
  };
  for (const RangeCase &c : cases) {
    // Each bound is checked on its own, and the failing expression is printed with the mismatch.
    const range_t r = range(c.expression);
    EXPECT_EQ(r.lower, c.lower) << c.expression;
    EXPECT_EQ(r.upper, c.upper) << c.expression;
  }
}

TEST_F(RangeAnalysis, CasesWithoutATableEntryCoverEveryValue) {
  // Examples. In "b ? 100 : neg", joining [100,100] with [-10,10] gives [-10,100]. The forall case
  // joins the early 0 with q + 5 in [5,8], giving [0,8]. For "neg & y", the largest magnitude is
  // 10 and its mask is 15, giving [-16,15]. In "c[x + 3]", the index [3,8] never meets [0,2].
  const RangeCase cases[] = {
      {"!x", 0, 1},
      {"!(x > 7)", 0, 1},
      {"b ? x : y", -2, 5},
      {"b ? 100 : neg", -10, 100},
      // The compiled quantifier answers 0 early or the last body's value.
      {"forall (q : int[0,3]) q + 5", 0, 8},
      {"exists (q : int[0,3]) q > 1", 0, 1},
      {"x / y", -5, 5},     // 0 strictly inside the divisor
      {"neg / y", -10, 10}, //
      {"neg & y", -16, 15}, // both possibly negative: [-(v+1), v]
      {"neg | x", -16, 15}, //
      {"neg ^ neg", -16, 15},
      {"y & x4", 0, 7}, // one operand non-negative
      {"x << neg", kMin, kMax},
      {"neg >> 1", kMin, kMax},
      {"x << shiftBy", kMin, kMax},
      {"5 % 0", 0, 0},          // always fails
      {"-7 % 2", -1, -1},       // the sign of the dividend
      {"c[x + 3]", 0, 0},       // the index misses the array: always fails
      {"big / -1", kMin, kMax}, // INT_MIN / -1 wraps
      {"big % -1", -1, 0},
      {"-big", kMin, kMax},
      {"big - 1", kMin, kMax},
      {"w * w", kMin, kMax},
      {"big + big", kMin, kMax},
      {"big == big", 0, 1}, // the join of extreme bounds has 2^31 + 1 values
      {"big != 0", 0, 1},
  };
  for (const RangeCase &c : cases) {
    const range_t r = range(c.expression);
    EXPECT_EQ(r.lower, c.lower) << c.expression;
    EXPECT_EQ(r.upper, c.upper) << c.expression;
  }
}

TEST_F(RangeAnalysis, MaskOfTheBitwiseOperators) {
  // v is the smallest number 2^k - 1 not below the largest magnitude m.
  const struct {
    int32_t m;
    int32_t v;
  } masks[] = {{0, 0}, {1, 1}, {3, 3}, {4, 7}, {5, 7}, {8, 15}, {kMax, kMax}};
  for (const auto &c : masks) {
    // OR with [0,0] leaves only the mask, so the result shows v directly. For example, m = 5 gives
    // 7, since 2^3 - 1 is the first such number not below 5.
    const range_t r = ExpressionAnalyser::combine(range_t(0, c.m), K::BIT_OR, range_t(0, 0));
    EXPECT_EQ(r, range_t(0, c.v)) << c.m;
  }
  // |INT_MIN| needs 32 digits: the mask leaves the int range.
  EXPECT_EQ(ExpressionAnalyser::combine(range_t(kMin, 0), K::BIT_AND, range_t(-1, 0)),
            range_t(kMin, kMax));
}

// The value the byte code computes for `a op b`; false when the code fails
// (division by zero, a negative shift count).
bool machine(int32_t a, int32_t kind, int32_t b, int32_t &result) {
  // The cases use the model's wrapping and safe arithmetic helpers, so results wrap the way the
  // byte code's do. Any kind not listed is computed as GT.
  switch (kind) {
  case K::PLUS:
    result = model::wrappingAdd(a, b);
    return true;
  case K::MINUS: // compiled as a negation and a sum
    result = model::wrappingAdd(a, model::wrappingNegate(b));
    return true;
  case K::MULT:
    result = model::wrappingMultiply(a, b);
    return true;
  case K::DIV:
  case K::MOD:
    // A zero divisor makes the code fail, so there is no value the range must cover.
    if (b == 0)
      return false;
    result = kind == K::DIV ? model::safeDivide(a, b) : model::safeRemainder(a, b);
    return true;
  case K::BIT_AND:
    result = a & b;
    return true;
  case K::BIT_OR:
    result = a | b;
    return true;
  case K::BIT_XOR:
    result = a ^ b;
    return true;
  case K::BIT_LSHIFT:
  case K::BIT_RSHIFT:
    // A negative count also fails, so those pairs are not checked either.
    if (b < 0)
      return false;
    result = kind == K::BIT_LSHIFT ? model::shiftLeft(a, b) : model::shiftRight(a, b);
    return true;
  case K::AND:
    result = a != 0 && b != 0;
    return true;
  case K::OR:
    result = a != 0 || b != 0;
    return true;
  case K::MIN:
    result = std::min(a, b);
    return true;
  case K::MAX:
    result = std::max(a, b);
    return true;
  case K::LT:
    result = a < b;
    return true;
  case K::LE:
    result = a <= b;
    return true;
  case K::EQ:
    result = a == b;
    return true;
  case K::NEQ:
    result = a != b;
    return true;
  case K::GE:
    result = a >= b;
    return true;
  default: // GT
    result = a > b;
    return true;
  }
}

// This checks soundness. For every operator and every pair of ranges, the combined range must
// contain the machine's result for each sampled pair of operands.
TEST(RangeCombination, EveryOperatorCoversWhatTheMachineComputes) {
  // Ranges between interesting bounds, and the interesting values in them.
  const int32_t bounds[] = {kMin, kMin + 1, -33, -5, -1, 0, 1, 2, 5, 31, 33, kMax};
  // Twelve bounds give 78 ranges with lo <= hi, so each kind is checked against 78 × 78 pairs of
  // ranges.
  std::vector<range_t> ranges;
  for (int32_t lo : bounds)
    for (int32_t hi : bounds)
      if (lo <= hi)
        ranges.push_back(range_t(lo, hi));
  const auto valuesIn = [&](const range_t &r) {
    std::vector<int32_t> values;
    for (int32_t v : bounds)
      if (r.contains(v))
        values.push_back(v);
    // The midpoint is summed in 64 bits so that the sum cannot overflow. For [kMin, kMax] the sum
    // is -1, and -1 / 2 truncates to 0.
    values.push_back(int32_t((int64_t(r.lower) + r.upper) / 2));
    return values;
  };
  const int32_t kinds[] = {K::PLUS,    K::MINUS,  K::MULT,    K::DIV,        K::MOD,
                           K::BIT_AND, K::BIT_OR, K::BIT_XOR, K::BIT_LSHIFT, K::BIT_RSHIFT,
                           K::AND,     K::OR,     K::MIN,     K::MAX,        K::LT,
                           K::LE,      K::EQ,     K::NEQ,     K::GE,         K::GT};
  // Every miss is counted, but only the first ten are reported, which keeps the output short. The
  // EXPECT after the loops checks the full count.
  int failures = 0;
  for (int32_t kind : kinds) {
    for (const range_t &a : ranges) {
      for (const range_t &b : ranges) {
        const range_t r = ExpressionAnalyser::combine(a, kind, b);
        for (int32_t x : valuesIn(a)) {
          for (int32_t y : valuesIn(b)) {
            int32_t v;
            // Short-circuiting means the counter only moves when the machine succeeded and its
            // value lies outside r.
            if (machine(x, kind, y, v) && !r.contains(v) && ++failures <= 10)
              ADD_FAILURE() << "kind " << kind << ": " << x << " in [" << a.lower << ", " << a.upper
                            << "], " << y << " in [" << b.lower << ", " << b.upper << "] gives "
                            << v << " outside [" << r.lower << ", " << r.upper << "]";
          }
        }
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

TEST_F(RangeAnalysis, TypesWithoutARangeRaise) {
  // A clock, a channel and a whole record have no integer range, so getRange throws for each one.
  // combine throws the same way for an operator with no rule, such as RATE.
  for (const char *text : {"cl", "ch", "r"}) {
    const expression_t e = model.expr(text);
    EXPECT_THROW(model.analyser().getRange(e), UndefinedRangeException) << text;
  }
  EXPECT_STREQ(UndefinedRangeException().what(), "UndefinedRangeException");
  EXPECT_THROW(ExpressionAnalyser::combine(range_t(0, 1), K::RATE, range_t(0, 1)),
               UndefinedRangeException);
}

TEST_F(RangeAnalysis, PossibleTargetsOfAnArrayElement) {
  Symbol *array = model.global("a");
  ASSERT_NE(array, nullptr);
  TargetSet targets;
  // Targets pair the element symbol with a cell. i27 in [2,7] is clipped to a's indices [0,3], so
  // only elements 2 and 3 can be denoted.
  model.analyser().collectPossibleIndex(model.expr("a[i27]"), targets);
  Symbol *element = array->getFirstChild();
  const int32_t first = array->getOffset();
  EXPECT_EQ(targets, (TargetSet{{element, first + 2}, {element, first + 3}}));

  targets.clear();
  // A conditional can denote either branch's lvalue, and an assignment denotes its target. A sum
  // denotes no cell, so it yields no targets.
  model.analyser().collectPossibleIndex(model.expr("b ? x : (y = 1)"), targets);
  EXPECT_EQ(targets, (TargetSet{{model.global("x"), model.global("x")->getOffset()},
                                {model.global("y"), model.global("y")->getOffset()}}));
  targets.clear();
  model.analyser().collectPossibleIndex(model.expr("x + 1"), targets);
  EXPECT_TRUE(targets.empty());
}

TEST_F(RangeAnalysis, SurelyWrittenCells) {
  // Only cells written on every path are collected. An index that is not constant names no single
  // cell, so nothing is added.
  EXPECT_EQ(writes("a[x] = 1"), std::set<int32_t>{});
  EXPECT_EQ(writes("a[2] = 1"), cellsNamed({"a[2]"}));
  std::set<int32_t> both;
  const expression_t first = model.expr("x = 1");
  // The comma is built directly from two parsed assignments. Both operands always run, so both
  // cells are written.
  model.analyser().collectWrites(expression_t::createBinary(first.getPosition(), K::COMMA, first,
                                                            model.expr("y = 2"), first.getType()),
                                 both);
  EXPECT_EQ(both, cellsNamed({"x", "y"}));
  // The right operand of && or || may be skipped, so only writes in the left operand are sure.
  EXPECT_EQ(writes("b && (x = 1)"), std::set<int32_t>{});
  EXPECT_EQ(writes("b || (x = 1)"), std::set<int32_t>{});
  EXPECT_EQ(writes("(b = true) && (x = 1)"), cellsNamed({"b"}));
  // A conditional keeps the cells both branches write, so x survives but x and y apart give
  // nothing.
  EXPECT_EQ(writes("b ? (x = 1) : (x = 2)"), cellsNamed({"x"}));
  EXPECT_EQ(writes("b ? (x = 1) : (y = 2)"), std::set<int32_t>{});
  EXPECT_EQ(writes("x++"), cellsNamed({"x"}));
  EXPECT_EQ(writes("r.f = 3"), cellsNamed({"r.f"}));
  // Assigning a record writes the cell of each of its fields.
  EXPECT_EQ(writes("r = r"), cellsNamed({"r.f", "r.g"})); // a whole record
  // The write inside the index counts, and it also fixes the index at 1.
  EXPECT_EQ(writes("a[x = 1] = 2"), cellsNamed({"x", "a[1]"}));
  EXPECT_EQ(writes("lim()"), std::set<int32_t>{});
  std::set<int32_t> none;
  // A default-constructed expression adds nothing.
  model.analyser().collectWrites(expression_t(), none);
  EXPECT_TRUE(none.empty());
}

// A chain of `terms` operands joined left to right by `kind`.
expression_t leftChain(const expression_t &first, int32_t kind, const expression_t &operand,
                       int terms, const type_t &type) {
  // With terms = 1 the first operand comes back unchanged. Each later step makes the chain so far
  // the left operand, so the depth grows on the left.
  expression_t e = first;
  for (int k = 1; k < terms; ++k)
    e = expression_t::createBinary(first.getPosition(), kind, e, operand, type);
  return e;
}

TEST_F(RangeAnalysis, LongChainsAreAnalysedWithoutDeepRecursion) {
  // At 200,000 levels, one stack frame per level would risk overflowing the stack, so every
  // analysis here has to walk these chains without that depth of recursion.
  const int terms = 200000;
  const expression_t x = model.expr("x");
  const expression_t one = model.expr("1");
  const expression_t sum = leftChain(x, K::PLUS, one, terms, type_t::INT);
  // x in [0,5] plus 199,999 ones gives [199999, 200004].
  EXPECT_EQ(model.analyser().getRange(sum), range_t(terms - 1, terms + 4));

  // x = (x = (... = 0)): nested to the right.
  expression_t assign = model.expr("0");
  for (int k = 0; k < terms; ++k)
    assign = expression_t::createBinary(x.getPosition(), K::ASSIGN, x, assign, x.getType());
  // The innermost 0 is the value that passes up through every assignment, and it lies within x's
  // [0,5].
  EXPECT_EQ(model.analyser().getRange(assign), range_t(0, 0));
  EXPECT_EQ(writes("x = 0"), cellsNamed({"x"}));
  std::set<int32_t> cells;
  model.analyser().collectWrites(assign, cells);
  EXPECT_EQ(cells, cellsNamed({"x"}));

  // ++(++(... x)): every level denotes x.
  expression_t inc = x;
  for (int k = 0; k < terms; ++k)
    inc = expression_t::createUnary(x.getPosition(), K::PREINCREMENT, inc, x.getType());
  EXPECT_EQ(model.analyser().getRange(inc), range_t(1, 5));
  TargetSet targets;
  model.analyser().collectPossibleIndex(inc, targets);
  // Every level denotes the same cell of x, so the set holds one target.
  EXPECT_EQ(targets.size(), 1u);
  cells.clear();
  model.analyser().collectWrites(inc, cells);
  EXPECT_EQ(cells, cellsNamed({"x"}));

  // (((x = 1), 2), 3) ...: commas nested to the left.
  const expression_t commas = leftChain(model.expr("x = 1"), K::COMMA, one, terms, type_t::INT);
  // A comma's value is its right operand, here always 1. The only write is the innermost x = 1.
  EXPECT_EQ(model.analyser().getRange(commas), range_t(1, 1));
  cells.clear();
  model.analyser().collectWrites(commas, cells);
  EXPECT_EQ(cells, cellsNamed({"x"}));
}

TEST_F(RangeAnalysis, NestingThatMustRecurseStopsAtTheLimit) {
  // b ? (b ? (...) : (x = 2)) : (x = 2): the branches' writes are compared.
  expression_t e = model.expr("x = 1");
  const expression_t b = model.expr("b");
  const expression_t other = model.expr("x = 2");
  // Three times the limit ensures that collectWrites, which compares the writes of the two
  // branches at each level, goes past kMaxNesting and raises the nesting error.
  for (int k = 0; k < 3 * Compiler::kMaxNesting; ++k)
    e = expression_t::createTernary(b.getPosition(), K::INLINEIF, b, e, other, e.getType());
  std::set<int32_t> cells;
  try {
    model.analyser().collectWrites(e, cells);
    FAIL() << "no error";
  } catch (const RuntimeError &error) {
    EXPECT_EQ(std::string(error.what()), "Expression nesting deeper than " +
                                             std::to_string(Compiler::kMaxNesting) + " levels");
  }
  // The range needs no nesting: both branches are joined in a loop.
  EXPECT_EQ(model.analyser().getRange(e), range_t(1, 2));
  // Nesting below the limit is analysed.
  expression_t shallow = model.expr("x = 1");
  for (int k = 0; k < 100; ++k)
    shallow = expression_t::createTernary(b.getPosition(), K::INLINEIF, b, shallow, other,
                                          shallow.getType());
  cells.clear();
  model.analyser().collectWrites(shallow, cells);
  EXPECT_EQ(cells, cellsNamed({"x"}));
}

// Names of process members and process-array elements.
TEST(RangeAnalysisScopes, ParametersAndProcessArrays) {
  // ref, val and var cover a reference, a constant and a value parameter. R is a process array
  // indexed over [1,3], and the local v hides the global v.
  CompiledModel model(R"(
int[0,9] g;
int v;
const int K = 7;
process P(int[0,9] &ref, const int val, int[0,6] var) {
  int[0,3] v;
  state A; init A;
  trans A -> A { assign g = ref, g = val, g = var, g = v; };
}
process R[k : int[1,3]]() { int[2,8] w; state A; init A; }
Q1 = P(g, 4, 5);
system Q1, R;
)");
  ASSERT_TRUE(model.loaded);
  Symbol *process = model.global("Q1");
  ASSERT_NE(process, nullptr);
  // This scope makes parameter and local names resolve to Q1's members.
  model.compiler->setScope(process);
  // g = ref, g = val, g = var, g = v: the assigned values' ranges.
  expression_t update = model.edge("P", 0).assignment;
  std::vector<expression_t> values;
  // The update is a left-nested comma chain. Each right operand is an assignment whose value is
  // its child 1. Inserting at the front restores the source order.
  while (update.getKind() == K::COMMA) {
    values.insert(values.begin(), update[1][1]);
    update = update[0];
  }
  values.insert(values.begin(), update[1]);
  ASSERT_EQ(values.size(), 4u);
  // A reference takes the range of its declared type, not of the argument g.
  EXPECT_EQ(model.analyser().getRange(values[0]), range_t(0, 9)); // the argument's type
  EXPECT_EQ(model.analyser().getRange(values[1]), range_t(4, 4)); // the constant argument
  EXPECT_EQ(model.analyser().getRange(values[2]), range_t(0, 6)); // a variable of its own
  EXPECT_EQ(model.analyser().getRange(values[3]), range_t(0, 3)); // the local, not the global

  TargetSet targets;
  // The reference resolves to g's own cell.
  model.analyser().collectPossibleIndex(values[0], targets);
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets.begin()->second, model.global("g")->getOffset());
  // Going back to the root scope lets the names below resolve to globals.
  model.compiler->setScope(model.compiler->getRoot());

  // Elements of R are numbered from 1: R[2] is the second element.
  const expression_t member = model.expr("R[2].w");
  targets.clear();
  model.analyser().collectPossibleIndex(member, targets);
  ASSERT_EQ(targets.size(), 1u);
  const model::VariableTable &table = *model.compiler->getVariables();
  EXPECT_EQ(table[targets.begin()->second]->getName(), "R[2].w");
  EXPECT_EQ(model.analyser().getRange(member), range_t(2, 8));
  targets.clear();
  // g in [0,9] is clipped to R's indices 1 to 3, so the field of all three elements can be
  // denoted.
  model.analyser().collectPossibleIndex(model.expr("R[g].w"), targets);
  std::set<std::string> names;
  for (const Target &t : targets)
    names.insert(table[t.second]->getName());
  EXPECT_EQ(names, (std::set<std::string>{"R[1].w", "R[2].w", "R[3].w"}));
}

} // namespace
} // namespace testing
} // namespace compiler

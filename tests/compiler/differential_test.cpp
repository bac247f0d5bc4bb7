// Random integer expressions over variables, constant arrays and every
// operator of the language, compiled to byte code and run on the initial
// state, against a direct evaluation of the same tree: the value (or the
// evaluation error) must agree with the optimiser on and off, and the range
// analysis must cover every value computed.

#include "compiler_fixture.h"

#include "base/exceptions.h"
#include "compiler/expression_analyser.h"

#include <climits>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

namespace compiler {
namespace testing {
namespace {

// Initial values: a = -3, b = 7, k = 2, m = 99999, t = 1, f = 0,
// c = {10, -20, 30, -40}, d = {1, -2, 3, 50}.
const char *kDifferentialGlobals = "int[-5,5] a = -3;\n"
                                   "int b = 7;\n"
                                   "int[0,3] k = 2;\n"
                                   "int[-100000,100000] m = 99999;\n"
                                   "bool t = true;\n"
                                   "bool f = false;\n"
                                   "const int c[4] = {10, -20, 30, -40};\n"
                                   "int[-50,50] d[4] = {1, -2, 3, 50};\n";

using Value = std::optional<int32_t>; // none: the evaluation fails

struct Generated {
  std::string text;
  Value value;
};

int32_t wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

class ExpressionGenerator {
public:
  explicit ExpressionGenerator(uint32_t seed) : random(seed) {}

  Generated next(int depth) {
    if (depth == 0 || pick(4) == 0)
      return leaf(depth);
    switch (pick(5)) {
    case 0:
      return unary(depth);
    case 1:
      return conditional(depth);
    default:
      return binary(depth);
    }
  }

private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

  Generated leaf(int depth) {
    static const int32_t kConstants[] = {0, 1, 2, 3, 7, 31, 32, 33, 100, 65536, 2147483647};
    static const char *const kNames[] = {"a", "b", "k", "m", "t", "f"};
    static const int32_t kValues[] = {-3, 7, 2, 99999, 1, 0};
    static const int32_t kC[] = {10, -20, 30, -40};
    static const int32_t kD[] = {1, -2, 3, 50};
    switch (pick(depth > 0 ? 4 : 2)) {
    case 0: {
      const int32_t v = kConstants[pick(11)];
      return {std::to_string(v), v};
    }
    case 1: {
      const int n = pick(6);
      return {kNames[n], kValues[n]};
    }
    default: {
      const bool constant = pick(2) == 0;
      const Generated index = next(depth - 1);
      Generated g{std::string(constant ? "c[" : "d[") + index.text + "]", std::nullopt};
      if (index.value && *index.value >= 0 && *index.value < 4)
        g.value = constant ? kC[*index.value] : kD[*index.value];
      return g;
    }
    }
  }

  Generated unary(int depth) {
    const Generated e = next(depth - 1);
    if (pick(2) == 0)
      return {"-(" + e.text + ")", e.value ? Value(wrap(-int64_t(*e.value))) : std::nullopt};
    return {"!(" + e.text + ")", e.value ? Value(*e.value == 0 ? 1 : 0) : std::nullopt};
  }

  Generated conditional(int depth) {
    const Generated c = next(depth - 1), l = next(depth - 1), r = next(depth - 1);
    Value v;
    if (c.value)
      v = *c.value != 0 ? l.value : r.value;
    return {"((" + c.text + ") ? (" + l.text + ") : (" + r.text + "))", v};
  }

  Generated binary(int depth) {
    static const char *const kOperators[] = {
        "+",  "-",  "*", "/",  "%",  "&",  "|",  "^", "<<", ">>",
        "<?", ">?", "<", "<=", "==", "!=", ">=", ">", "&&", "||"};
    const std::string op = kOperators[pick(20)];
    const Generated l = next(depth - 1), r = next(depth - 1);
    const std::string text = "(" + l.text + ") " + op + " (" + r.text + ")";
    if (op == "&&" || op == "||") {
      if (!l.value)
        return {text, std::nullopt};
      const bool shortCut = op == "&&" ? *l.value == 0 : *l.value != 0;
      if (shortCut)
        return {text, op == "&&" ? 0 : 1};
      return {text, r.value ? Value(*r.value != 0 ? 1 : 0) : std::nullopt};
    }
    if (!l.value || !r.value)
      return {text, std::nullopt};
    const int64_t x = *l.value, y = *r.value;
    Value v;
    if (op == "+")
      v = wrap(x + y);
    else if (op == "-")
      v = wrap(x - y);
    else if (op == "*")
      v = wrap(x * y);
    else if (op == "/" && y != 0)
      v = wrap(x / y);
    else if (op == "%" && y != 0)
      v = wrap(x % y);
    else if (op == "&")
      v = wrap(x & y);
    else if (op == "|")
      v = wrap(x | y);
    else if (op == "^")
      v = wrap(x ^ y);
    else if (op == "<<" && y >= 0)
      v = wrap(int64_t(uint32_t(x) << (y & 31)));
    else if (op == ">>" && y >= 0)
      v = wrap(x >> (y & 31));
    else if (op == "<?")
      v = wrap(std::min(x, y));
    else if (op == ">?")
      v = wrap(std::max(x, y));
    else if (op == "<")
      v = x < y;
    else if (op == "<=")
      v = x <= y;
    else if (op == "==")
      v = x == y;
    else if (op == "!=")
      v = x != y;
    else if (op == ">=")
      v = x >= y;
    else if (op == ">")
      v = x > y;
    return {text, v};
  }

  std::mt19937 random;
};

class Differential : public CompilerFixture {
protected:
  void SetUp() override {
    CompilerFixture::SetUp();
    declare(kDifferentialGlobals);
  }

  /// `text` type-checked in the global scope; empty when the type checker
  /// refuses it (such expressions are not compared).
  ZOLT::expression_t tryParse(const std::string &text) {
    ZOLT::ErrorHandler handler;
    ZOLT::expression_t e = ZOLT::parseCheckedExpression(text.c_str(), &handler, &system, true);
    if (!handler.getErrors().empty())
      return ZOLT::expression_t();
    return e;
  }

  /// The compiled value of `e` on the initial state; none when the run
  /// raises an evaluation error.
  Value compiledValue(const ZOLT::expression_t &e) {
    base::Handle<model::Expression> compiled = compiler->makeExpression(e);
    try {
      return compiled->evaluate(initialState());
    } catch (const CannotEvaluateExpression &) {
      return std::nullopt;
    }
  }
};

std::string show(const Value &v) { return v ? std::to_string(*v) : std::string("error"); }

TEST_F(Differential, CompiledExpressionsComputeWhatTheTreeMeans) {
  ExpressionGenerator generator(20261214);
  int compared = 0;
  for (int round = 0; round < 4000; ++round) {
    const Generated g = generator.next(1 + round % 5);
    const ZOLT::expression_t e = tryParse(g.text);
    if (e.empty())
      continue;
    ++compared;
    for (bool optimised : {true, false}) {
      OptimiserSwitch optimiser(optimised);
      const Value v = compiledValue(e);
      ASSERT_EQ(show(v), show(g.value)) << g.text << (optimised ? " (optimised)" : "");
    }
    if (g.value) {
      const ZOLT::range_t range = compiler->getAnalyser()->getRange(e);
      EXPECT_LE(range.lower, *g.value) << g.text;
      EXPECT_GE(range.upper, *g.value) << g.text;
    }
  }
  // The type checker accepts most of them: the comparison has substance.
  EXPECT_GT(compared, 1000);
}

} // namespace
} // namespace testing
} // namespace compiler

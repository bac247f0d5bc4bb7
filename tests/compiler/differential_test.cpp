// Random integer expressions and updates over variables, arrays, calls and every
// operator of the language, compiled to byte code and run on states with
// random values, against a direct evaluation of the same tree: the value,
// the variables written (or the evaluation error) must agree with the
// optimiser on and off, and the range analysis must cover every value
// computed.

#include "compiler_fixture.h"

#include "base/exceptions.h"
#include "compiler/expression_analyser.h"
#include "frontend/constants.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace compiler {
namespace testing {
namespace {

// The model every test declares: scalars with narrow ranges, constant and variable arrays, a
// record array and three functions. The evaluator below copies its ranges, cell order and function
// bodies by hand, so a change here must be matched in kVariables, kShapes, kC, kG and Node::call.
const char *kDifferentialGlobals = "int[-5,5] a = -3;\n"
                                   "int b = 7;\n"
                                   "int[0,3] k = 2;\n"
                                   "int[-100000,100000] m = 99999;\n"
                                   "bool t = true;\n"
                                   "bool f = false;\n"
                                   "const int c[4] = {10, -20, 30, -40};\n"
                                   "int[-50,50] d[4] = {1, -2, 3, 50};\n"
                                   "int[-9,9] e[2][3] = {{1, 2, 3}, {-4, -5, -6}};\n"
                                   "const int g[2][2] = {{7, -8}, {9, 11}};\n"
                                   "typedef struct { int[-9,9] p; int[0,20] q; } R;\n"
                                   "R rs[2] = {{1, 2}, {-3, 4}};\n"
                                   "int sq(int p) { return p * p; }\n"
                                   "int tri(int[0,3] i, int v) { return d[i] + v * 2; }\n"
                                   "int acc(int n) {\n"
                                   "  int s = 0;\n"
                                   "  for (j : int[1,3]) { s += j * n; }\n"
                                   "  return s;\n"
                                   "}\n";

// One variable of the model: its name as the generator writes it, its inclusive range, and whether
// it is a bool, whose plain assignment stores the truth of the value.
struct VariableSpec {
  const char *name;
  int32_t lower, upper;
  bool boolean;
};

// The variables of the model and their declared ranges, the cells of
// arrays and records among them.
const VariableSpec kVariables[] = {
    {"a", -5, 5, false},           {"b", -32767, 32767, false}, {"k", 0, 3, false},
    {"m", -100000, 100000, false}, {"t", 0, 1, true},           {"f", 0, 1, true},
    {"d[0]", -50, 50, false},      {"d[1]", -50, 50, false},    {"d[2]", -50, 50, false},
    {"d[3]", -50, 50, false},      {"e[0][0]", -9, 9, false},   {"e[0][1]", -9, 9, false},
    {"e[0][2]", -9, 9, false},     {"e[1][0]", -9, 9, false},   {"e[1][1]", -9, 9, false},
    {"e[1][2]", -9, 9, false},     {"rs[0].p", -9, 9, false},   {"rs[0].q", 0, 20, false},
    {"rs[1].p", -9, 9, false},     {"rs[1].q", 0, 20, false}};
// The first six entries of kVariables are the plain scalars a to f. Generated variable leaves and
// scalar assignment targets pick among these only, and array cells are reached through kShapes.
constexpr int kScalarCount = 6;
// The constant arrays c and g in row-major order, read by Node::evaluate for shapes that have
// constants.
const int32_t kC[] = {10, -20, 30, -40};

struct Function {
  const char *name;
  int parameters;
};
// The order gives the function index that Node::call switches on, and the parameter count gives
// the number of argument trees a call node gets.
const Function kFunctions[] = {{"sq", 1}, {"tri", 2}, {"acc", 1}};
const int32_t kG[] = {7, -8, 9, 11};

// An element of an array (of records): its name, index ranges [0, dim),
// and where its cells are: constant values, or variables from `base` on,
// `stride` apart, at `offset` within each element.
struct Shape {
  const char *name;
  const char *field;
  std::vector<int32_t> dims;
  const int32_t *constants;
  int base, stride, offset;
};
// Worked example: rs[1].q has base 16, stride 2 and offset 1, so index 1 maps to 16 + 1 * 2 + 1 =
// 19, the position of "rs[1].q" in kVariables.
const Shape kShapes[] = {
    {"c", "", {4}, kC, 0, 1, 0},          {"g", "", {2, 2}, kG, 0, 1, 0},
    {"d", "", {4}, nullptr, 6, 1, 0},     {"e", "", {2, 3}, nullptr, 10, 1, 0},
    {"rs", ".p", {2}, nullptr, 16, 2, 0}, {"rs", ".q", {2}, nullptr, 16, 2, 1},
};
// Shapes from kFirstVariableShape on hold variables, so only those can be assignment targets.
constexpr int kShapeCount = 6;
constexpr int kFirstVariableShape = 2;

using Value = std::optional<int32_t>; // none: the evaluation fails
using Env = std::vector<int32_t>;     // by position in kVariables

// Truncates to the low 32 bits and reads them as signed, which is two's-complement wrap-around:
// 2147483647 + 1 = 2147483648 becomes -2147483648.
int32_t wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// An expression tree as generated.
struct Node {
  enum Kind { kConstant, kVariable, kElement, kUnary, kBinary, kConditional, kCall } kind;
  int32_t value = 0; // constant, variable position, shape or function
  std::string op;
  std::vector<std::unique_ptr<Node>> operands;

  // Every operand is parenthesised, so the parser's precedence cannot give the text a shape other
  // than the one evaluate computes.
  std::string text() const {
    switch (kind) {
    case kConstant:
      return std::to_string(value);
    case kVariable:
      return kVariables[value].name;
    case kElement: {
      std::string text = kShapes[value].name;
      for (const auto &index : operands)
        text += "[" + index->text() + "]";
      return text + kShapes[value].field;
    }
    case kCall: {
      std::string text = kFunctions[value].name;
      for (size_t k = 0; k < operands.size(); ++k)
        text += (k == 0 ? "(" : ", ") + operands[k]->text();
      return text + ")";
    }
    case kUnary:
      return op + "(" + operands[0]->text() + ")";
    case kBinary:
      return "(" + operands[0]->text() + ") " + op + " (" + operands[1]->text() + ")";
    case kConditional:
      return "((" + operands[0]->text() + ") ? (" + operands[1]->text() + ") : (" +
             operands[2]->text() + "))";
    }
    return "";
  }

  // Operands evaluate left to right, and the first failure propagates as none, standing for the
  // exception the compiled code throws.
  Value evaluate(const Env &env) const {
    switch (kind) {
    case kConstant:
      return value;
    case kVariable:
      return env[size_t(value)];
    case kElement: {
      const std::optional<int> cell = element(env);
      if (!cell)
        return std::nullopt;
      const Shape &shape = kShapes[value];
      // Constant shapes read their own table at the flat index, and variable shapes read env at
      // the position element() computed.
      return shape.constants ? shape.constants[*cell] : env[size_t(*cell)];
    }
    case kCall: {
      // Every argument first, then the parameters (each checked against
      // its declared range), then the body.
      std::vector<int32_t> arguments;
      for (const auto &operand : operands) {
        const Value v = operand->evaluate(env);
        if (!v)
          return std::nullopt;
        arguments.push_back(*v);
      }
      return call(value, arguments, env);
    }
    case kUnary: {
      const Value v = operands[0]->evaluate(env);
      if (!v)
        return v;
      // Negation wraps, so -(-2147483648) stays -2147483648; "!" gives 1 for zero and 0 for any
      // other value.
      return op == "-" ? wrap(-int64_t(*v)) : (*v == 0 ? 1 : 0);
    }
    case kConditional: {
      const Value condition = operands[0]->evaluate(env);
      if (!condition)
        return condition;
      // Only the chosen branch is evaluated, so a failure in the other branch does not fail the
      // conditional.
      return operands[*condition != 0 ? 1 : 2]->evaluate(env);
    }
    case kBinary:
      break;
    }
    const Value l = operands[0]->evaluate(env);
    // The right operand is skipped, and so cannot fail, when the left one decides; otherwise its
    // truth becomes 0 or 1.
    if (op == "&&" || op == "||") {
      if (!l)
        return l;
      if (op == "&&" ? *l == 0 : *l != 0)
        return op == "&&" ? 0 : 1;
      const Value r = operands[1]->evaluate(env);
      return r ? Value(*r != 0 ? 1 : 0) : r;
    }
    const Value r = operands[1]->evaluate(env);
    if (!l || !r)
      return std::nullopt;
    return apply(op, *l, *r);
  }

  /// For an element: the position of its value (in the shape's constants,
  /// or of its variable); none when an index fails or misses its range.
  std::optional<int> element(const Env &env) const {
    const Shape &shape = kShapes[value];
    int flat = 0;
    for (size_t k = 0; k < operands.size(); ++k) {
      const Value index = operands[k]->evaluate(env);
      if (!index || *index < 0 || *index >= shape.dims[k])
        return std::nullopt;
      flat = flat * shape.dims[k] + *index;
    }
    if (shape.constants)
      return flat;
    return shape.base + flat * shape.stride + shape.offset;
  }

  /// The bodies of the model's functions.
  static Value call(int function, const std::vector<int32_t> &a, const Env &env) {
    auto fits = [](int64_t v, int64_t lower, int64_t upper) { return lower <= v && v <= upper; };
    switch (function) {
    case 0: // sq
      if (!fits(a[0], -32767, 32767))
        return std::nullopt;
      return wrap(int64_t(a[0]) * a[0]);
    case 1: // tri
      if (!fits(a[0], 0, 3) || !fits(a[1], -32767, 32767))
        return std::nullopt;
      // d's cells start at position 6, so the checked index a[0] reads d[a[0]] directly; 2 * v
      // wraps before it is added.
      return wrap(int64_t(env[size_t(6 + a[0])]) + wrap(int64_t(a[1]) * 2));
    default: { // acc
      if (!fits(a[0], -32767, 32767))
        return std::nullopt;
      int64_t sum = 0;
      // The sum is checked after each step, like an out-of-range assignment to the local s: n =
      // 10000 gives 10000, then 30000, then 60000, which fails.
      for (int j = 1; j <= 3; ++j) {
        sum += int64_t(j) * a[0];
        if (!fits(sum, -32767, 32767))
          return std::nullopt;
      }
      return int32_t(sum);
    }
    }
  }

  /// `x op y` as the machine computes it; none where it fails.
  static Value apply(const std::string &op, int64_t x, int64_t y) {
    if (op == "+")
      return wrap(x + y);
    if (op == "-")
      return wrap(x - y);
    if (op == "*")
      return wrap(x * y);
    if (op == "/")
      return y == 0 ? Value() : Value(wrap(x / y));
    if (op == "%")
      return y == 0 ? Value() : Value(wrap(x % y));
    if (op == "&")
      return wrap(x & y);
    if (op == "|")
      return wrap(x | y);
    if (op == "^")
      return wrap(x ^ y);
    // A negative count fails, and otherwise only its low five bits count, so 1 << 33 is 2 and a
    // count of 32 shifts by 0. The left shift works on the unsigned value so that bits shifted out
    // are simply lost.
    if (op == "<<")
      return y < 0 ? Value() : Value(wrap(int64_t(uint32_t(x) << (y & 31))));
    // The 64-bit value carries the sign, so the right shift keeps negative values negative: -8 >>
    // 1 is -4.
    if (op == ">>")
      return y < 0 ? Value() : Value(wrap(x >> (y & 31)));
    if (op == "<?")
      return wrap(std::min(x, y));
    if (op == ">?")
      return wrap(std::max(x, y));
    // Comparisons give a bool, which converts to 0 or 1.
    if (op == "<")
      return x < y;
    if (op == "<=")
      return x <= y;
    if (op == "==")
      return x == y;
    if (op == "!=")
      return x != y;
    if (op == ">=")
      return x >= y;
    if (op == ">")
      return x > y;
    // Adding an operator to kOperators needs a case here, or every tree using it fails the test.
    ADD_FAILURE() << "unknown operator " << op;
    return std::nullopt;
  }
};

// pick(20) in Generator::expression relies on this count of twenty.
const char *const kOperators[] = {"+",  "-",  "*", "/",  "%",  "&",  "|",  "^", "<<", ">>",
                                  "<?", ">?", "<", "<=", "==", "!=", ">=", ">", "&&", "||"};

class Generator {
public:
  explicit Generator(uint32_t seed) : random(seed) {}

  // Uniform over 0 to n - 1, so n must be positive.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

  // An operator appears only while depth is above zero. Above zero, a leaf still comes with
  // probability 1/4, so trees are often shallower than depth.
  std::unique_ptr<Node> expression(int depth) {
    auto node = std::make_unique<Node>();
    if (depth == 0 || pick(4) == 0) {
      // Through the five-bit shift mask of apply, 32 shifts by 0 and 33 by 1. 65536 squared and
      // 2147483647 plus anything overflow.
      static const int32_t kConstants[] = {0, 1, 2, 3, 7, 31, 32, 33, 100, 65536, 2147483647};
      // At depth 0 only constants and scalar variables appear. Above zero, half the leaves are
      // array elements, whose index trees use the remaining depth.
      switch (pick(depth > 0 ? 4 : 2)) {
      case 0:
        node->kind = Node::kConstant;
        node->value = kConstants[pick(11)];
        break;
      case 1:
        node->kind = Node::kVariable;
        node->value = pick(kScalarCount);
        break;
      default:
        element(*node, 0, depth);
        break;
      }
      return node;
    }
    // Three of the six choices (2, 3 and 4) make a binary node, so binary operators are the most
    // common kind.
    switch (pick(6)) {
    case 5:
      node->kind = Node::kCall;
      node->value = pick(3);
      for (int k = 0; k < kFunctions[node->value].parameters; ++k)
        node->operands.push_back(expression(depth - 1));
      break;
    case 0:
      node->kind = Node::kUnary;
      node->op = pick(2) == 0 ? "-" : "!";
      node->operands.push_back(expression(depth - 1));
      break;
    case 1:
      node->kind = Node::kConditional;
      for (int k = 0; k < 3; ++k)
        node->operands.push_back(expression(depth - 1));
      break;
    default:
      node->kind = Node::kBinary;
      node->op = kOperators[pick(20)];
      node->operands.push_back(expression(depth - 1));
      node->operands.push_back(expression(depth - 1));
      break;
    }
    return node;
  }

  /// Makes `node` an element of a shape from `firstShape` on, with an index
  /// expression per dimension.
  void element(Node &node, int firstShape, int depth) {
    node.kind = Node::kElement;
    // firstShape 0 admits the constant arrays; kFirstVariableShape keeps to assignable cells. The
    // index depth never drops below zero, so an element built at depth 0 gets leaf indices.
    node.value = firstShape + pick(kShapeCount - firstShape);
    for (size_t k = 0; k < kShapes[node.value].dims.size(); ++k)
      node.operands.push_back(expression(std::max(depth - 1, 0)));
  }

  /// A value for every variable: within its range, the ends often.
  Env values() {
    Env env;
    for (const VariableSpec &v : kVariables) {
      switch (pick(4)) {
      case 0:
        env.push_back(v.lower);
        break;
      case 1:
        env.push_back(v.upper);
        break;
      default:
        env.push_back(std::uniform_int_distribution<int32_t>(v.lower, v.upper)(random));
        break;
      }
    }
    return env;
  }

private:
  std::mt19937 random;
};

// One assignment of an update: `target op value`, `target++` and the like.
struct Assignment {
  int target = 0;              // scalar position, or -1 for an element
  std::unique_ptr<Node> index; // the element
  std::string op;              // "=", "+=", ..., "++", "--", "pre++", "pre--"
  std::unique_ptr<Node> value; // for op= forms

  std::string text() const {
    const std::string lhs = target >= 0 ? std::string(kVariables[target].name) : index->text();
    // "pre++" is written as "++x": substr(3) drops the "pre".
    if (op == "pre++" || op == "pre--")
      return op.substr(3) + lhs;
    if (op == "++" || op == "--")
      return lhs + op;
    return lhs + " " + op + " (" + value->text() + ")";
  }

  /// Runs on `env`; false when the run fails.
  bool run(Env &env) const {
    int position = target;
    if (target < 0) {
      const std::optional<int> cell = index->element(env);
      if (!cell)
        return false;
      position = *cell;
    }
    const VariableSpec &row = kVariables[position];
    const int32_t old = env[size_t(position)];
    Value result;
    if (op == "++" || op == "pre++") {
      result = wrap(int64_t(old) + 1);
    } else if (op == "--" || op == "pre--") {
      result = wrap(int64_t(old) - 1);
    } else {
      const Value v = value->evaluate(env);
      if (!v)
        return false;
      if (op == "=")
        result = row.boolean ? (*v != 0 ? 1 : 0) : *v;
      else
        result = Node::apply(op.substr(0, op.size() - 1), old, *v);
    }
    // For example, with k = 3 (its upper end), "k++" gives 4, which fails.
    if (!result || *result < row.lower || *result > row.upper)
      return false;
    env[size_t(position)] = *result;
    return true;
  }
};

// Declares the model and records the table index of each of kVariables, so a test can write a
// random state and read it back.
class Differential : public CompilerFixture {
protected:
  void SetUp() override {
    CompilerFixture::SetUp();
    declare(kDifferentialGlobals);
    for (const VariableSpec &v : kVariables) {
      // Element and field names such as "d[0]" and "rs[0].p" are looked up as they stand; a
      // negative index stops the fixture.
      const int32_t index = model::integerTable.find(v.name);
      ASSERT_GE(index, 0) << v.name;
      indices.push_back(index);
    }
  }

  /// `text` type-checked in the global scope; empty when the type checker
  /// refuses it (such texts are not compared).
  ZOLT::expression_t tryParse(const std::string &text) {
    ZOLT::ErrorHandler handler;
    ZOLT::expression_t e = ZOLT::parseCheckedExpression(text.c_str(), &handler, &system, true);
    if (!handler.getErrors().empty())
      return ZOLT::expression_t();
    return e;
  }

  // Writes env into the initial state through indices, so env must be ordered as kVariables.
  void load(const Env &env) {
    for (size_t k = 0; k < env.size(); ++k)
      initialState().getVariables()[indices[k]] = env[k];
  }

  Env stored() {
    Env env;
    for (int32_t index : indices)
      env.push_back(initialState().getVariables()[index]);
    return env;
  }

  std::vector<int32_t> indices; // table index of each of kVariables
};

// Both sides show a failure as "error", so two failed evaluations compare equal.
std::string show(const Value &v) { return v ? std::to_string(*v) : std::string("error"); }

std::string show(const Env &env) {
  std::string text;
  for (size_t k = 0; k < env.size(); ++k)
    text += std::string(kVariables[k].name) + "=" + std::to_string(env[k]) + " ";
  return text;
}

TEST_F(Differential, CompiledExpressionsComputeWhatTheTreeMeans) {
  Generator generator(20261214);
  int compared = 0;
  for (int round = 0; round < 3000; ++round) {
    // The depth cycles through 1 to 5 with the round.
    const std::unique_ptr<Node> tree = generator.expression(1 + round % 5);
    const std::string text = tree->text();
    const ZOLT::expression_t e = tryParse(text);
    if (e.empty())
      continue;
    ++compared;
    const Env env = generator.values();
    const Value expected = tree->evaluate(env);
    // Compiled once per optimiser setting and run on freshly loaded values. A
    // CannotEvaluateExpression leaves got empty, to match a failing reference evaluation.
    for (bool optimised : {true, false}) {
      OptimiserSwitch optimiser(optimised);
      base::Handle<model::Expression> compiled = compiler->makeExpression(e);
      load(env);
      Value got;
      try {
        got = compiled->evaluate(initialState());
      } catch (const CannotEvaluateExpression &) {
      }
      ASSERT_EQ(show(got), show(expected))
          << text << " on " << show(env) << (optimised ? " (optimised)" : "");
    }
    // Only a successful evaluation has a value whose range can be checked.
    if (expected) {
      const ZOLT::range_t range = compiler->getAnalyser()->getRange(e);
      EXPECT_LE(range.lower, *expected) << text << " on " << show(env);
      EXPECT_GE(range.upper, *expected) << text << " on " << show(env);
    }
  }
  // The type checker accepts most of them: the comparison has substance.
  EXPECT_GT(compared, 2000);
}

TEST_F(Differential, CompiledUpdatesWriteWhatTheirAssignmentsMean) {
  static const char *const kAssignments[] = {"=",  "+=",  "-=",  "*=", "/=", "%=",    "&=",   "|=",
                                             "^=", "<<=", ">>=", "++", "--", "pre++", "pre--"};
  Generator generator(41);
  int compared = 0, succeeded = 0;
  for (int round = 0; round < 1500; ++round) {
    // One to three assignments per update.
    std::vector<Assignment> update(size_t(1 + generator.pick(3)));
    std::string text;
    for (Assignment &a : update) {
      // One target in five is an element of a variable array; otherwise it is one of the six
      // scalars.
      a.target = generator.pick(5) == 0 ? -1 : generator.pick(kScalarCount);
      if (a.target < 0) {
        a.index = std::make_unique<Node>();
        generator.element(*a.index, kFirstVariableShape, generator.pick(3));
      }
      // Bool targets take plain assignments only.
      const bool boolean = a.target >= 0 && kVariables[a.target].boolean;
      a.op = boolean ? "=" : kAssignments[generator.pick(15)];
      // Only "=" and the op= forms contain '=', so ++ and -- get no value tree.
      if (a.op.find('=') != std::string::npos)
        a.value = generator.expression(generator.pick(4));
      text += (text.empty() ? "" : ", ") + a.text();
    }
    // An update list is the comma of its assignments, left-deep, as the
    // parser builds it for an edge.
    ZOLT::expression_t e;
    bool accepted = true;
    // Each assignment is type-checked alone. If any one is refused, the whole update is skipped,
    // and the earlier assignment always ends up as the left operand of the comma.
    for (const Assignment &a : update) {
      const ZOLT::expression_t one = tryParse(a.text());
      accepted = accepted && !one.empty();
      if (!accepted)
        break;
      e = e.empty() ? one
                    : ZOLT::expression_t::createBinary(one.getPosition(), ZOLT::Constants::COMMA, e,
                                                       one, one.getType());
    }
    if (!accepted)
      continue;
    ++compared;
    const Env env = generator.values();
    Env expected = env;
    bool ok = true;
    // The reference run stops at the first failing assignment, as the compiled update stops at its
    // exception.
    for (const Assignment &a : update)
      ok = ok && a.run(expected);
    // Counts updates that run to the end, so the final check catches a generator whose updates
    // nearly all fail on range.
    succeeded += ok ? 1 : 0;
    for (bool optimised : {true, false}) {
      OptimiserSwitch optimiser(optimised);
      // Compiled as a value: the update's value is its last assignment's.
      base::Handle<model::Expression> compiled = compiler->makeExpression(e);
      load(env);
      bool ran = true;
      int32_t result = 0;
      try {
        result = compiled->evaluate(initialState());
      } catch (const CannotEvaluateExpression &) {
        ran = false;
      }
      // Success or failure must agree exactly under both optimiser settings.
      ASSERT_EQ(ran, ok) << text << " on " << show(env) << (optimised ? " (optimised)" : "");
      // Cells are compared only after a full run; after a failure, the cells written before it are
      // not compared.
      if (ok) {
        ASSERT_EQ(show(stored()), show(expected))
            << text << " on " << show(env) << (optimised ? " (optimised)" : "");
        // That value lies in the update's range.
        const ZOLT::range_t range = compiler->getAnalyser()->getRange(e);
        EXPECT_LE(range.lower, result) << text << " on " << show(env);
        EXPECT_GE(range.upper, result) << text << " on " << show(env);
      }
    }
  }
  EXPECT_GT(compared, 1000);
  EXPECT_GT(succeeded, 300);
}

} // namespace
} // namespace testing
} // namespace compiler

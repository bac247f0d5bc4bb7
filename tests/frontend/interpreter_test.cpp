// The constant interpreter: operators, names, arrays, records, type sizes
// and its failures.

#include "frontend/interpreter.h"

#include "frontend/expression_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace ZOLT;
using namespace ZOLT::Constants;
using namespace ZOLT::testing;

// Builds an n-ary LIST with an empty type. These tests use it for array, record and nested values,
// which the interpreter flattens into one run of integers.
expression_t list(std::vector<expression_t> elements) {
  return expression_t::createNary(P, LIST, elements, type_t());
}
// An integer type whose bounds are expressions, so sizing or indexing it makes the interpreter
// evaluate them. intRange(0, 2) is the index type of a three-element array.
type_t intRange(int32_t lo, int32_t hi) { return type_t::createInteger(num(lo), num(hi)); }

// Each test declares symbols in its own frame and maps each constant to its defining expression in
// valuation. An Interpreter built afterwards reads that map.
struct InterpreterTest : ::testing::Test {
  frame_t frame = frame_t::createFrame();
  Interpreter::valuation_t valuation;

  // Adds the symbol to the frame and records value as its definition, which may name constants
  // added earlier.
  symbol_t constant(const char *name, type_t type, expression_t value) {
    symbol_t s = frame.addSymbol(name, type);
    valuation[s] = value;
    return s;
  }
  // Builds a fresh Interpreter on each call. An interpreter keeps the map it was built with, so
  // only a fresh one sees every valuation entry made so far. The vector starts empty, so it
  // returns only this expression's values.
  std::vector<int32_t> values(const expression_t &e) {
    std::vector<int32_t> v;
    Interpreter(valuation).evaluate(e, v);
    return v;
  }
};

// Arithmetic wraps at 32 bits: INT32_MAX + 1 gives INT32_MIN, and 65536 * 65536, which is 2^32,
// gives 0. Division truncates toward zero and the remainder takes the dividend's sign, so -7 / 2
// is -3 and -7 % 2 is -1. Shift counts keep their low five bits: 33 acts as 1, so 1 << 33 is 2,
// and 16 >> 34 shifts by 2 to give 4. Right shifts keep the sign, so INT32_MIN >> 31 is -1.
// Logical and comparison operators yield only 0 or 1.
TEST(InterpreterOperators, Table) {
  struct Case {
    int32_t l, op, r, result;
  } cases[] = {
      {3, PLUS, 4, 7},
      {INT32_MAX, PLUS, 1, INT32_MIN},
      {INT32_MIN, MINUS, 1, INT32_MAX},
      {3, MINUS, 5, -2},
      {6, MULT, 7, 42},
      {65536, MULT, 65536, 0},
      {INT32_MAX, MULT, 2, -2},
      {INT32_MIN, MULT, -1, INT32_MIN},
      {-7, DIV, 2, -3},
      {7, DIV, -2, -3},
      {-7, MOD, 2, -1},
      {7, MOD, -2, 1},
      {0xC, BIT_AND, 0xA, 0x8},
      {0xC, BIT_OR, 0xA, 0xE},
      {0xC, BIT_XOR, 0xA, 0x6},
      {1, BIT_LSHIFT, 33, 2},
      {1, BIT_LSHIFT, 31, INT32_MIN},
      {3, BIT_LSHIFT, -1, INT32_MIN}, // shift count -1 is 31
      {-1, BIT_LSHIFT, 4, -16},
      {-8, BIT_RSHIFT, 1, -4},
      {INT32_MIN, BIT_RSHIFT, 31, -1},
      {16, BIT_RSHIFT, 34, 4},
      {2, AND, 3, 1},
      {2, AND, 0, 0},
      {0, OR, -5, 1},
      {0, OR, 0, 0},
      {3, MIN, 5, 3},
      {3, MAX, 5, 5},
      {-3, MIN, -5, -5},
      {1, LT, 2, 1},
      {2, LT, 2, 0},
      {2, LE, 2, 1},
      {2, EQ, 2, 1},
      {2, NEQ, 2, 0},
      {2, GE, 3, 0},
      {3, GT, 2, 1},
      {INT32_MIN, LT, INT32_MAX, 1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.result, Interpreter::evaluateOperator(c.l, c.op, c.r))
        << c.l << " op " << c.op << " " << c.r;
}

// These inputs raise InterpreterException instead of trapping: division or remainder by zero, and
// INT32_MIN by -1, whose quotient 2^31 has no 32-bit value. Codes that are not binary value
// operators raise too, whether given by name or as bare numbers.
TEST(InterpreterOperators, FailuresRaiseInsteadOfTrapping) {
  struct Case {
    int32_t l, op, r;
  } cases[] = {
      {1, DIV, 0},          {0, DIV, 0},  {1, MOD, 0},      {INT32_MIN, DIV, -1},
      {INT32_MIN, MOD, -1}, {1, RATE, 1}, {1, NOT, 1},      {1, ASSIGN, 1},
      {1, 19, 1},           {1, 26, 1},   {1, CONSTANT, 1},
  };
  for (const Case &c : cases)
    EXPECT_THROW(Interpreter::evaluateOperator(c.l, c.op, c.r), InterpreterException)
        << c.l << " op " << c.op << " " << c.r;
  // With divisor 1 the same INT32_MIN operand evaluates normally: the quotient is INT32_MIN itself
  // and the remainder is 0.
  EXPECT_EQ(INT32_MIN, Interpreter::evaluateOperator(INT32_MIN, DIV, 1));
  EXPECT_EQ(0, Interpreter::evaluateOperator(INT32_MIN, MOD, 1));
  // A default-built exception reports its class name from what().
  EXPECT_STREQ("InterpreterException", InterpreterException().what());
}

// M is defined through N, so M * 2 is (5 + 1) * 2 = 12: names resolve through the valuation,
// recursively. A symbol with no valuation entry raises, and so does an identifier holding a
// default symbol_t.
TEST_F(InterpreterTest, NamedConstantsThroughTheValuation) {
  symbol_t n = constant("N", type_t::INT, num(5));
  symbol_t m = constant("M", type_t::INT, bin(PLUS, id(n), num(1)));
  Interpreter interpreter(valuation);
  EXPECT_EQ(12, interpreter.evaluateInt(bin(MULT, id(m), num(2))));
  symbol_t unknown = frame.addSymbol("U", type_t::INT);
  EXPECT_THROW(interpreter.evaluateInt(id(unknown)), InterpreterException);
  EXPECT_THROW(interpreter.evaluateInt(expression_t::createIdentifier(P, symbol_t())),
               InterpreterException);
}

// The try forms give what the raising forms give, and nothing where those
// raise: the type checker asks "is this constant?" through them.
TEST_F(InterpreterTest, TryFormsAnswerWithoutRaising) {
  // With N = 4, N * 2 gives 8. The empty list has no first value, and 1 / 0 raises inside, so both
  // give nullopt. A list with one unknown element gives nullopt as a whole, not a partial vector.
  // The range {1, N - 1} is (1, 3), and an unknown value in either bound gives nullopt.
  symbol_t n = constant("N", type_t::INT, num(4));
  symbol_t unknown = frame.addSymbol("U", type_t::INT);
  Interpreter interpreter(valuation);
  EXPECT_EQ(std::optional<int32_t>(8), interpreter.tryEvaluateInt(bin(MULT, id(n), num(2))));
  EXPECT_EQ(std::nullopt, interpreter.tryEvaluateInt(id(unknown)));
  EXPECT_EQ(std::nullopt, interpreter.tryEvaluateInt(list({})));
  EXPECT_EQ(std::nullopt, interpreter.tryEvaluateInt(bin(DIV, num(1), num(0))));
  EXPECT_EQ(std::optional<std::vector<int32_t>>({1, 4}),
            interpreter.tryEvaluate(list({num(1), id(n)})));
  EXPECT_EQ(std::nullopt, interpreter.tryEvaluate(list({num(1), id(unknown)})));
  EXPECT_EQ(std::optional<range_t>(range_t(1, 3)),
            interpreter.tryEvaluateRange({num(1), bin(MINUS, id(n), num(1))}));
  EXPECT_EQ(std::nullopt, interpreter.tryEvaluateRange({num(0), id(unknown)}));
  EXPECT_EQ(std::nullopt, interpreter.tryEvaluateRange({id(unknown), num(0)}));
}

// The valuation is copied at construction: N is set to 6 afterwards, yet the interpreter still
// reads 5.
TEST_F(InterpreterTest, InterpreterKeepsItsOwnCopyOfTheValuation) {
  symbol_t n = constant("N", type_t::INT, num(5));
  Interpreter interpreter(valuation);
  valuation[n] = num(6);
  EXPECT_EQ(5, interpreter.evaluateInt(id(n)));
}

// NOT maps 0 to 1 and any nonzero value to 0. Negating INT32_MIN wraps back to INT32_MIN. The
// inline if picks 10 for a nonzero condition and 20 for zero.
TEST_F(InterpreterTest, UnaryOperatorsAndInlineIf) {
  struct Case {
    expression_t e;
    int32_t value;
  } cases[] = {
      {un(NOT, num(0)), 1},
      {un(NOT, num(7)), 0},
      {un(UNARY_MINUS, num(7)), -7},
      {un(UNARY_MINUS, num(INT32_MIN)), INT32_MIN},
      {bin(AND, num(0), num(1)), 0},
      {expression_t::createTernary(P, INLINEIF, num(1), num(10), num(20), type_t::INT), 10},
      {expression_t::createTernary(P, INLINEIF, num(0), num(10), num(20), type_t::INT), 20},
  };
  for (const Case &c : cases)
    EXPECT_EQ(std::vector<int32_t>{c.value}, values(c.e)) << c.e.toString();
}

TEST_F(InterpreterTest, OperandsAreAlwaysEvaluated) {
  // No short-circuit: the failing right operand of && and || still raises.
  const expression_t divByZero = bin(DIV, num(1), num(0));
  EXPECT_THROW(values(bin(AND, num(0), divByZero)), InterpreterException);
  EXPECT_THROW(values(bin(OR, num(1), divByZero)), InterpreterException);
  // The inline if evaluates only the chosen operand.
  EXPECT_EQ(std::vector<int32_t>{3},
            values(expression_t::createTernary(P, INLINEIF, num(1), num(3), divByZero, type_t())));
}

// Operands of binary and unary operators, and the inline if's condition, must each give one value.
// A two-element or empty list raises rather than supplying a first element.
TEST_F(InterpreterTest, OperandsMustYieldExactlyOneValue) {
  EXPECT_THROW(values(bin(PLUS, list({num(1), num(2)}), num(1))), InterpreterException);
  EXPECT_THROW(values(bin(PLUS, num(1), list({}))), InterpreterException);
  EXPECT_THROW(values(un(NOT, list({}))), InterpreterException);
  EXPECT_THROW(values(un(UNARY_MINUS, list({num(1), num(2)}))), InterpreterException);
  EXPECT_THROW(values(expression_t::createTernary(P, INLINEIF, list({}), num(1), num(2), type_t())),
               InterpreterException);
}

// The nested list flattens to 1, 2, 3. evaluateInt takes the first of 4 and 5, and it raises when
// there is no first value, as for an empty list or a default expression.
TEST_F(InterpreterTest, ListsConcatenateAndEvaluateIntTakesTheFirst) {
  EXPECT_EQ((std::vector<int32_t>{1, 2, 3}), values(list({num(1), list({num(2), num(3)})})));
  Interpreter interpreter(valuation);
  EXPECT_EQ(4, interpreter.evaluateInt(list({num(4), num(5)})));
  EXPECT_THROW(interpreter.evaluateInt(list({})), InterpreterException);
  EXPECT_THROW(interpreter.evaluateInt(expression_t()), InterpreterException);
  // Values are appended after what the caller had.
  std::vector<int32_t> v{9};
  interpreter.evaluate(num(1), v);
  EXPECT_EQ((std::vector<int32_t>{9, 1}), v);
}

// a holds 10, 20 and 30 over indices 0 .. 2. The index is itself evaluated, so a[1 + 1] is 30,
// while 3 and -1 lie outside the range and raise.
TEST_F(InterpreterTest, ArrayElements) {
  type_t array3 = type_t::createArray(intRange(0, 2), type_t::INT);
  symbol_t a = constant("a", array3, list({num(10), num(20), num(30)}));
  auto element = [&](expression_t array, expression_t index) {
    return expression_t::createBinary(P, ARRAY, array, index, array.getType().getSub());
  };
  EXPECT_EQ(std::vector<int32_t>{20}, values(element(id(a), num(1))));
  EXPECT_EQ(std::vector<int32_t>{10}, values(element(id(a), num(0))));
  EXPECT_EQ(std::vector<int32_t>{30}, values(element(id(a), bin(PLUS, num(1), num(1)))));
  EXPECT_THROW(values(element(id(a), num(3))), InterpreterException);
  EXPECT_THROW(values(element(id(a), num(-1))), InterpreterException);
  // The index must yield exactly one value, even after values of the caller.
  std::vector<int32_t> v{7};
  EXPECT_THROW(Interpreter(valuation).evaluate(element(id(a), list({})), v), InterpreterException);

  // Two dimensions, index range 1 .. 2 outside: b[1] is a row, b[2][0] one value.
  type_t row = type_t::createArray(intRange(0, 1), type_t::INT);
  type_t matrix = type_t::createArray(intRange(1, 2), row);
  // Indices count from the range's low bound, so b[2] takes row 2 - 1 = 1, which is 3, 4, and
  // b[2][0] is 3. b[0] lies below the bound 1 and raises.
  symbol_t b = constant("b", matrix, list({list({num(1), num(2)}), list({num(3), num(4)})}));
  EXPECT_EQ((std::vector<int32_t>{1, 2}), values(element(id(b), num(1))));
  EXPECT_EQ((std::vector<int32_t>{3, 4}), values(element(id(b), num(2))));
  EXPECT_EQ(std::vector<int32_t>{3}, values(element(element(id(b), num(2)), num(0))));
  EXPECT_THROW(values(element(id(b), num(0))), InterpreterException);

  // A value of the wrong length for its type.
  symbol_t shortArray = constant("s", array3, list({num(1), num(2)}));
  // The type promises three elements but the value has two. Even index 0, valid for both, raises,
  // because the value's length is checked against its type.
  EXPECT_THROW(values(element(id(shortArray), num(0))), InterpreterException);
}

// r's fields are x, y (two ints) and z, so its value flattens to 1, then 2 and 3, then 1. A dot
// picks a field by its position in the frame, so field 1 yields both values of y. Positions 3 and
// -1 name no field and raise. A value with two entries for a three-field record raises even at
// field 0.
TEST_F(InterpreterTest, RecordFields) {
  frame_t fields = frame_t::createFrame();
  fields.addSymbol("x", type_t::INT);
  fields.addSymbol("y", type_t::createArray(intRange(0, 1), type_t::INT));
  fields.addSymbol("z", type_t::BOOL);
  type_t record = type_t::createRecord(fields);
  symbol_t r = constant("r", record, list({num(1), list({num(2), num(3)}), num(1)}));
  auto field = [&](int32_t k) { return expression_t::createDot(P, id(r), k, type_t()); };
  EXPECT_EQ(std::vector<int32_t>{1}, values(field(0)));
  EXPECT_EQ((std::vector<int32_t>{2, 3}), values(field(1)));
  EXPECT_EQ(std::vector<int32_t>{1}, values(field(2)));
  EXPECT_THROW(values(field(3)), InterpreterException);
  EXPECT_THROW(values(field(-1)), InterpreterException);
  symbol_t wrong = constant("w", record, list({num(1), num(2)}));
  EXPECT_THROW(values(expression_t::createDot(P, id(wrong), 0, type_t())), InterpreterException);
  // Values already in the output vector stay in front.
  std::vector<int32_t> v{8, 9};
  Interpreter(valuation).evaluate(field(1), v);
  EXPECT_EQ((std::vector<int32_t>{8, 9, 2, 3}), v);
}

// Expressions with effects, temporal or sync meaning, calls, quantifiers, and the empty expression
// are not constant, so each one raises instead of giving a value.
TEST_F(InterpreterTest, KindsThatAreNotConstantExpressionsRaise) {
  symbol_t x = constant("x", type_t::INT, num(1));
  std::vector<expression_t> cases = {
      un(RATE, id(x)),
      bin(ASSIGN, id(x), num(1)),
      bin(ASSPLUS, id(x), num(1)),
      un(POSTINCREMENT, id(x)),
      un(PREDECREMENT, id(x)),
      bin(COMMA, num(1), num(2)),
      un(EF, num(1)),
      bin(LEADSTO, num(1), num(1)),
      expression_t::createSync(P, id(x), SYNC_SEND),
      expression_t::createDeadlock(P),
      expression_t::createNary(P, FUNCALL, {id(x)}, type_t::INT),
      bin(FORALL, id(x), num(1)),
      expression_t(),
  };
  for (const expression_t &e : cases)
    EXPECT_THROW(values(e), InterpreterException) << e.toString();
}

// With N = 4, {0, N - 1} evaluates to (0, 3). The backwards range {1, 0} comes back unchanged and
// is empty rather than raising. A missing bound raises.
TEST_F(InterpreterTest, Ranges) {
  symbol_t n = constant("N", type_t::INT, num(4));
  Interpreter interpreter(valuation);
  EXPECT_EQ(range_t(0, 3), interpreter.evaluateRange({num(0), bin(MINUS, id(n), num(1))}));
  const range_t backwards = interpreter.evaluateRange({num(1), num(0)});
  EXPECT_EQ(range_t(1, 0), backwards);
  EXPECT_TRUE(backwards.isEmpty());
  EXPECT_THROW(interpreter.evaluateRange({num(0), expression_t()}), InterpreterException);
}

// Sizes count integer slots. Scalar kinds, a ranged int and a prefixed channel take 1 each; a
// scalarset and void take 0. A record or process frame adds up its fields, and a const field still
// counts, so pair is 2. An array multiplies element size by its index count: 0 .. N - 1 with N = 4
// gives 4 * 2 = 8, and 1 .. 3 of two-int rows gives 3 * 2 = 6.
TEST_F(InterpreterTest, SizeOfTypes) {
  frame_t pair = frame_t::createFrame();
  pair.addSymbol("a", type_t::INT);
  pair.addSymbol("b", type_t::INT.setPrefix(true, prefix::CONSTANT));
  type_t record = type_t::createRecord(pair);
  symbol_t n = constant("N", type_t::INT, num(4));
  Interpreter interpreter(valuation);
  struct Case {
    type_t type;
    int32_t size;
  } cases[] = {
      {type_t::INT, 1},
      {type_t::BOOL, 1},
      {type_t::CLOCK, 1},
      {type_t::CHANNEL.setPrefix(true, prefix::URGENT), 1},
      {type_t::LOCATION, 1},
      {intRange(0, 100), 1},
      {type_t::createScalarSet(num(0), num(3)), 0},
      {type_t::VOID, 0},
      {record, 2},
      {type_t::createProcess(pair), 2},
      {type_t::createArray(type_t::createInteger(num(0), bin(MINUS, id(n), num(1))), record), 8},
      {type_t::createArray(intRange(1, 3), type_t::createArray(intRange(0, 1), type_t::INT)), 6},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.size, interpreter.sizeOfType(c.type)) << c.type.toString();

  // The empty index range 0 .. -1 raises rather than giving size 0.
  EXPECT_THROW(interpreter.sizeOfType(type_t::createArray(intRange(0, -1), type_t::INT)),
               InterpreterException);
  EXPECT_THROW(interpreter.sizeOfType(type_t::createArray(type_t::INT, type_t::INT)),
               InterpreterException)
      << "an unbounded index type has no size";
  // More integers than a 32-bit size can count.
  type_t big =
      type_t::createArray(intRange(0, 99999), type_t::createArray(intRange(0, 99999), type_t::INT));
  // 100000 * 100000 is 10^10, past the 2^31 - 1 that a 32-bit size holds, so sizing raises. A
  // default type_t raises as well.
  EXPECT_THROW(interpreter.sizeOfType(big), InterpreterException);
  EXPECT_THROW(interpreter.sizeOfType(type_t()), InterpreterException);
}

TEST_F(InterpreterTest, ConstantsUsedTwiceInTheirSuccessorsAreEvaluatedOnce) {
  // a0 = 1, a(k) = a(k-1) + a(k-1): a short declaration list whose naive
  // evaluation takes 2^k steps and would hang the server. a(k) is 2^k
  // wrapped to 32 bits, so a(40) is 0.
  symbol_t previous = constant("a0", type_t::INT, num(1));
  for (int k = 1; k <= 40; ++k) {
    const std::string name = "a" + std::to_string(k);
    previous = constant(name.c_str(), type_t::INT, bin(PLUS, id(previous), id(previous)));
  }
  Interpreter interpreter(valuation);
  EXPECT_EQ(0, interpreter.evaluateInt(id(previous)));
  // a0 was added first, so frame[31] is a31 = 2^31, which wraps to INT32_MIN.
  EXPECT_EQ(INT32_MIN, interpreter.evaluateInt(id(frame[31])));
  // The same through an array size and a record of shared constants.
  type_t wide = type_t::createArray(type_t::createInteger(num(0), id(frame[10])), type_t::INT);
  // The index range runs from 0 to a10 = 1024, so the array has 1025 elements.
  EXPECT_EQ(1025, interpreter.sizeOfType(wide));
  // A failing constant still fails each time it is asked for.
  symbol_t broken = constant("broken", type_t::INT, bin(DIV, id(previous), num(0)));
  Interpreter again(valuation);
  // In the same interpreter, broken is used twice in one expression and then once alone, and each
  // use must raise, so a failure is never kept as a value.
  EXPECT_THROW(again.evaluateInt(bin(PLUS, id(broken), id(broken))), InterpreterException);
  EXPECT_THROW(again.evaluateInt(id(broken)), InterpreterException);
}

// T0 = struct { int a; }, T(k) = struct { T(k-1) x; T(k-1) y; }: a type of
// 2^k integers whose naive sizing visits every one of them.
std::vector<type_t> recordChain(int depth) {
  frame_t leaf = frame_t::createFrame();
  leaf.addSymbol("a", type_t::INT);
  std::vector<type_t> chain{type_t::createRecord(leaf)};
  // Both fields of each new level take the same previous record type. So chain[k] holds 2^k
  // integers, while only k + 1 distinct records exist.
  for (int k = 1; k <= depth; ++k) {
    frame_t fields = frame_t::createFrame();
    fields.addSymbol("x", chain.back());
    fields.addSymbol("y", chain.back());
    chain.push_back(type_t::createRecord(fields));
  }
  return chain;
}

TEST_F(InterpreterTest, RecordsSharedByTheirSuccessorsAreSizedOnce) {
  const std::vector<type_t> chain = recordChain(31);
  Interpreter interpreter(valuation);
  // chain[30] holds 2^30 integers, and a const prefix does not change the count.
  EXPECT_EQ(int32_t(1) << 30, interpreter.sizeOfType(chain[30]));
  EXPECT_EQ(int32_t(1) << 20, interpreter.sizeOfType(chain[20]));
  EXPECT_EQ(int32_t(1) << 30, interpreter.sizeOfType(chain[30].setPrefix(true, prefix::CONSTANT)));
  // 2^31 integers do not fit a 32-bit size, however they are reached.
  EXPECT_THROW(interpreter.sizeOfType(chain[31]), InterpreterException);
  // A fresh interpreter, with no sizes kept from earlier calls, raises the same way.
  EXPECT_THROW(Interpreter(valuation).sizeOfType(chain[31]), InterpreterException);
  // Two copies of chain[30] make 2^31 and raise, while two copies of chain[29] make exactly 2^30.
  EXPECT_THROW(interpreter.sizeOfType(type_t::createArray(intRange(0, 1), chain[30])),
               InterpreterException);
  EXPECT_EQ(int32_t(1) << 30,
            interpreter.sizeOfType(type_t::createArray(intRange(0, 1), chain[29])));

  // An element of an array without a value: the element type is sized
  // before the name is found to have no value.
  symbol_t unknown = frame.addSymbol("u", type_t::createArray(intRange(0, 1), chain[30]));
  expression_t element = expression_t::createBinary(P, ARRAY, id(unknown), num(1), chain[30]);
  EXPECT_THROW(values(expression_t::createDot(P, element, 0, chain[29])), InterpreterException);
}

TEST_F(InterpreterTest, FieldsOfSharedRecordsKeepTheirPlaces) {
  // c2 = {{{1}, {2}}, {{3}, {4}}} of type T2: every field is found at its
  // own place although both levels share their field types.
  const std::vector<type_t> chain = recordChain(2);
  symbol_t c = constant(
      "c2", chain[2],
      list({list({list({num(1)}), list({num(2)})}), list({list({num(3)}), list({num(4)})})}));
  auto dot = [](expression_t record, int32_t k, const type_t &type) {
    return expression_t::createDot(P, record, k, type);
  };
  for (int32_t outer = 0; outer < 2; ++outer) {
    for (int32_t inner = 0; inner < 2; ++inner) {
      const expression_t leaf =
          dot(dot(dot(id(c), outer, chain[1]), inner, chain[0]), 0, type_t::INT);
      // Leaf (outer, inner) is integer number 2 * outer + inner + 1; for example, outer 1 and
      // inner 0 give 3. So the shared field types still map to distinct places.
      EXPECT_EQ(std::vector<int32_t>{2 * outer + inner + 1}, values(leaf)) << outer << inner;
    }
  }
  // Field 1 of c2 is its second half, 3 and 4.
  EXPECT_EQ((std::vector<int32_t>{3, 4}), values(dot(id(c), 1, chain[1])));
}

TEST_F(InterpreterTest, AFieldWhoseTypeChangesIsSizedAnew) {
  frame_t fields = frame_t::createFrame();
  symbol_t f = fields.addSymbol("f", type_t::INT);
  fields.addSymbol("g", type_t::BOOL);
  const type_t record = type_t::createRecord(fields);
  Interpreter interpreter(valuation);
  EXPECT_EQ(2, interpreter.sizeOfType(record));
  f.setType(type_t::createArray(intRange(0, 2), type_t::INT));
  // After f's type grows from int to int[0,2], the record sizes to 3 + 1 = 4, not the 2 seen
  // first, so an earlier size does not outlive a change to a field's type.
  EXPECT_EQ(4, interpreter.sizeOfType(record));
  // A frame that shares the symbols of another sizes them alike.
  frame_t wider = frame_t::createFrame();
  wider.addAll(fields);
  wider.addSymbol("h", type_t::CLOCK);
  // wider holds the same f and g plus clock h, giving 3 + 1 + 1 = 5 with f still an array.
  EXPECT_EQ(5, interpreter.sizeOfType(type_t::createProcess(wider)));
}

TEST_F(InterpreterTest, SelfReferenceAndDeepNestingRaiseInsteadOfOverflowing) {
  symbol_t a = frame.addSymbol("A", type_t::INT);
  symbol_t b = frame.addSymbol("B", type_t::INT);
  valuation[a] = bin(PLUS, expression_t::createIdentifier(P, b), num(1));
  valuation[b] = expression_t::createIdentifier(P, a);
  // A = B + 1 and B = A refer to each other, so evaluating A must raise rather than recurse
  // without end.
  EXPECT_THROW(values(id(a)), InterpreterException);

  // Nesting just inside the limit still evaluates.
  expression_t shallow = num(0);
  for (int k = 1; k < Interpreter::maxDepth; ++k)
    shallow = bin(PLUS, shallow, num(1));
  // Starting from 0, maxDepth - 1 nested additions stay just within the limit and evaluate to
  // maxDepth - 1.
  EXPECT_EQ(std::vector<int32_t>{Interpreter::maxDepth - 1}, values(shallow));

  expression_t deep = num(0);
  for (int k = 0; k < 200000; ++k)
    deep = bin(PLUS, deep, num(1));
  // 200000 nested additions exceed maxDepth and raise instead of exhausting the stack.
  EXPECT_THROW(values(deep), InterpreterException);
}

} // namespace

// Printing expressions in the language's own spelling, with the
// parenthesisation by precedence.

#include "frontend/expression.h"

#include "frontend/expression_support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

using namespace ZOLT;
using namespace ZOLT::Constants;
using namespace ZOLT::testing;

// The fixture builds one frame of symbols shared by every test, plus a second frame holding the
// fields first (int) and second (bool). That second frame is both the record type of s and the
// frame of the process type of proc, so a dot with index 0 prints "first" on either.
class Printing : public ::testing::Test {
protected:
  frame_t frame = frame_t::createFrame();
  frame_t fields = frame_t::createFrame();
  type_t record;
  symbol_t a, b, c, d, e, f, x, i, s, fn, proc;

  Printing() {
    a = frame.addSymbol("a", type_t::INT);
    b = frame.addSymbol("b", type_t::INT);
    c = frame.addSymbol("c", type_t::INT);
    d = frame.addSymbol("d", type_t::INT);
    e = frame.addSymbol("e", type_t::INT);
    x = frame.addSymbol("x", type_t::INT);
    // i gets an integer type bounded by 0 and 3, yet the quantifier cases expect "(i:int)", so the
    // printed binder shows no bounds.
    i = frame.addSymbol("i", type_t::createInteger(num(0), num(3)));
    fields.addSymbol("first", type_t::INT);
    fields.addSymbol("second", type_t::BOOL);
    record = type_t::createRecord(fields);
    s = frame.addSymbol("s", record);
    // f and the symbol named "g" are both functions with an empty parameter frame that return int.
    // f is also used as a plain operand in the nested inline-if case, where it prints just "f".
    f = frame.addSymbol("f", type_t::createFunction(frame_t::createFrame(), type_t::INT));
    fn = frame.addSymbol("g", type_t::createFunction(frame_t::createFrame(), type_t::INT));
    proc = frame.addSymbol("P", type_t::createProcess(fields));
  }

  // Every inline if built here is typed int whatever its branches are, so RecordFields must call
  // setType before a dot can treat the result as a record.
  static expression_t iff(expression_t c, expression_t t, expression_t e) {
    return expression_t::createTernary(P, INLINEIF, c, t, e, type_t::INT);
  }
  // Every n-ary node gets type int; the list and call cases print from the kind and the operands
  // alone.
  static expression_t nary(int32_t kind, std::vector<expression_t> subs) {
    return expression_t::createNary(P, kind, subs, type_t::INT);
  }
};

// Each case is printed with both flag values and must give the same text, so only ASSIGN, tested
// below, depends on the flag; the compound assignments keep one spelling.
TEST_F(Printing, EveryBinaryOperatorText) {
  struct Case {
    int32_t kind;
    const char *text;
  } cases[] = {
      {PLUS, "a + b"},        {MINUS, "a - b"},       {MULT, "a * b"},    {DIV, "a / b"},
      {MOD, "a % b"},         {BIT_AND, "a & b"},     {BIT_OR, "a | b"},  {BIT_XOR, "a ^ b"},
      {BIT_LSHIFT, "a << b"}, {BIT_RSHIFT, "a >> b"}, {AND, "a && b"},    {OR, "a || b"},
      {MIN, "a <? b"},        {MAX, "a >? b"},        {LT, "a < b"},      {LE, "a <= b"},
      {EQ, "a == b"},         {NEQ, "a != b"},        {GE, "a >= b"},     {GT, "a > b"},
      {ASSPLUS, "a += b"},    {ASSMINUS, "a -= b"},   {ASSDIV, "a /= b"}, {ASSMOD, "a %= b"},
      {ASSMULT, "a *= b"},    {ASSAND, "a &= b"},     {ASSOR, "a |= b"},  {ASSXOR, "a ^= b"},
      {ASSLSHIFT, "a <<= b"}, {ASSRSHIFT, "a >>= b"},
  };
  for (const Case &k : cases) {
    // Streaming the kind makes a failure name the numeric operator code.
    EXPECT_EQ(k.text, bin(k.kind, id(a), id(b)).toString(false)) << k.kind;
    EXPECT_EQ(k.text, bin(k.kind, id(a), id(b)).toString(true)) << k.kind;
  }
}

// The flag picks ":=" for true and "=" for false, and the stream operator prints the false
// spelling.
TEST_F(Printing, PlainAssignmentSpellingFollowsTheFlag) {
  expression_t assign = bin(ASSIGN, id(x), num(1));
  EXPECT_EQ("x := 1", assign.toString(true));
  EXPECT_EQ("x = 1", assign.toString(false));
  std::ostringstream out;
  out << assign;
  EXPECT_EQ("x = 1", out.str()) << "the stream uses the flag false";
}

// Worked from the cases: MINUS under MINUS on the right prints "a - (b - c)" because equal is not
// higher, but on the left it prints "a - b - c". "a + (b - c)" shows that PLUS and MINUS share one
// level, "a ^ b | c" against "(a ^ b) & c" places ^ between & and |, and "x = (a = 1)" shows that
// a nested assignment on the right is bracketed too.
TEST_F(Printing, ParenthesesByPrecedence) {
  struct Case {
    expression_t e;
    const char *text;
  } cases[] = {
      // Left operands in parentheses when lower, right ones when not higher.
      {bin(MINUS, id(a), bin(MINUS, id(b), id(c))), "a - (b - c)"},
      {bin(MINUS, bin(MINUS, id(a), id(b)), id(c)), "a - b - c"},
      {bin(MULT, bin(PLUS, id(a), id(b)), id(c)), "(a + b) * c"},
      {bin(PLUS, id(a), bin(MULT, id(b), id(c))), "a + b * c"},
      {bin(MULT, id(a), bin(PLUS, id(b), id(c))), "a * (b + c)"},
      {bin(PLUS, bin(MULT, id(a), id(b)), id(c)), "a * b + c"},
      {bin(PLUS, id(a), bin(MINUS, id(b), id(c))), "a + (b - c)"},
      {bin(AND, bin(OR, id(a), id(b)), id(c)), "(a || b) && c"},
      {bin(OR, id(a), bin(AND, id(b), id(c))), "a || b && c"},
      {bin(BIT_AND, bin(BIT_XOR, id(a), id(b)), id(c)), "(a ^ b) & c"},
      {bin(BIT_OR, bin(BIT_XOR, id(a), id(b)), id(c)), "a ^ b | c"},
      {bin(EQ, bin(LT, id(a), id(b)), id(c)), "a < b == c"},
      {bin(LT, id(a), bin(EQ, id(b), id(c))), "a < (b == c)"},
      {bin(MIN, bin(BIT_LSHIFT, id(a), id(b)), id(c)), "a << b <? c"},
      {bin(BIT_LSHIFT, bin(MIN, id(a), id(b)), id(c)), "(a <? b) << c"},
      {bin(ASSIGN, id(x), bin(ASSIGN, id(a), num(1))), "x = (a = 1)"},
      {bin(ASSIGN, id(x), bin(PLUS, id(a), num(1))), "x = a + 1"},
      {bin(PLUS, bin(ASSIGN, id(x), num(1)), num(2)), "(x = 1) + 2"},
      // Unary operators: operand in parentheses when lower.
      {un(NOT, bin(LT, id(a), id(b))), "!(a < b)"},
      {un(NOT, id(a)), "!a"},
      {un(NOT, un(NOT, id(a))), "!!a"},
      {un(UNARY_MINUS, bin(PLUS, id(a), id(b))), "-(a + b)"},
      {un(UNARY_MINUS, un(UNARY_MINUS, id(a))), "--a"},
      {bin(PLUS, un(UNARY_MINUS, id(a)), id(b)), "-a + b"},
      {un(POSTINCREMENT, id(x)), "x++"},
      {un(POSTDECREMENT, id(x)), "x--"},
      {un(PREINCREMENT, id(x)), "++x"},
      {un(PREDECREMENT, id(x)), "--x"},
      {un(POSTINCREMENT, un(UNARY_MINUS, id(x))), "(-x)++"},
      {un(PREINCREMENT, bin(PLUS, id(x), num(1))), "++(x + 1)"},
      {un(RATE, bin(PLUS, id(x), num(1))), "x + 1'"},
      // Array elements: the array in parentheses when lower; the index never.
      {bin(ARRAY, id(a), bin(PLUS, id(i), num(1))), "a[i + 1]"},
      {bin(ARRAY, bin(ARRAY, id(a), id(i)), num(0)), "a[i][0]"},
      {bin(ARRAY, bin(PLUS, id(a), id(b)), num(0)), "(a + b)[0]"},
      // Inline if: every part in parentheses when not higher.
      {iff(id(c), id(a), iff(id(d), id(e), id(f))), "c ? a : (d ? e : f)"},
      {iff(bin(LT, id(a), id(b)), bin(PLUS, id(a), num(1)), num(0)), "a < b ? a + 1 : 0"},
      {iff(bin(ASSIGN, id(x), num(1)), id(a), id(b)), "(x = 1) ? a : b"},
      {bin(PLUS, iff(id(c), id(a), id(b)), num(1)), "(c ? a : b) + 1"},
      // Comma, lists, calls, quantifiers and queries never add parentheses.
      {bin(COMMA, bin(ASSIGN, id(a), num(1)), bin(ASSIGN, id(b), num(2))), "a = 1, b = 2"},
      {bin(COMMA, bin(COMMA, id(a), id(b)), id(c)), "a, b, c"},
      {nary(LIST, {num(1)}), "{ 1 }"},
      {nary(LIST, {num(1), nary(LIST, {num(2), num(3)})}), "{ 1, { 2, 3 } }"},
      {nary(LIST, {}), "{  }"},
      {nary(FUNCALL, {id(f)}), "f()"},
      {nary(FUNCALL, {id(f), bin(COMMA, id(a), id(b)), num(-2)}), "f(a, b, -2)"},
      {bin(FORALL, id(i), bin(LT, id(i), num(4))), "forall (i:int) i < 4"},
      {bin(EXISTS, id(i), bin(EQ, id(i), num(2))), "exists (i:int) i == 2"},
      {un(EF, bin(AND, id(a), id(b))), "E<> a && b"},
      {un(EG, id(a)), "E[] a"},
      {un(AF, id(a)), "A<> a"},
      {un(AG, un(NOT, expression_t::createDeadlock(P))), "A[] !deadlock"},
      {bin(LEADSTO, bin(OR, id(a), id(b)), id(c)), "a || b --> c"},
      // Leaves.
      {num(-17), "-17"},
      {num(INT32_MIN), "-2147483648"},
      {expression_t::createDeadlock(P), "deadlock"},
      {expression_t::createSync(P, id(c), SYNC_SEND), "c!"},
      {expression_t::createSync(P, id(c), SYNC_RECV), "c?"},
      {expression_t::createSync(P, bin(ARRAY, id(c), id(i)), 7), "c[i]"},
  };
  // toString is called with its default argument here, and the ASSIGN cases expect "=", the same
  // spelling as the false flag.
  for (const Case &k : cases)
    EXPECT_EQ(k.text, k.e.toString()) << k.text;
}

TEST_F(Printing, RecordFields) {
  // Index 1 picks the second field of the record frame, printing "s.second".
  expression_t field = expression_t::createDot(P, id(s), 1, type_t::BOOL);
  EXPECT_EQ("s.second", field.toString());
  // proc's type is built from the same frame, so index 0 reads "first" on a process as on a
  // record.
  EXPECT_EQ("P.first", expression_t::createDot(P, id(proc), 0, type_t::INT).toString());
  // The operand in parentheses when lower.
  expression_t chosen = iff(id(c), id(s), id(s));
  // Without this the inline if keeps its int type, and the dot would print nothing, as the next
  // case shows.
  chosen.setType(record);
  EXPECT_EQ("(c ? s : s).first", expression_t::createDot(P, chosen, 0, type_t::INT).toString());
  // An operand that is neither a record nor a process prints nothing.
  EXPECT_EQ("", expression_t::createDot(P, id(a), 0, type_t::INT).toString());
  // The assignment still prints its own part, so an empty operand leaves "x = " with its trailing
  // space.
  EXPECT_EQ("x = ",
            bin(ASSIGN, id(x), expression_t::createDot(P, id(a), 0, type_t::INT)).toString());
}

TEST_F(Printing, EmptyAndUnknownPrintAsNothing) {
  // A default-built expression, an identifier over a default symbol, and the stream of a default
  // expression all give the empty string.
  EXPECT_EQ("", expression_t().toString());
  EXPECT_EQ("", expression_t::createIdentifier(P, symbol_t()).toString());
  std::ostringstream out;
  out << expression_t();
  EXPECT_EQ("", out.str());
}

} // namespace

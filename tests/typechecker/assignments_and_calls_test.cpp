// Assignments, increments, array elements and calls over a system read
// from text: their types, and their messages at the offending nodes.

#include "text_fixture.h"

namespace ZOLT {
namespace testing {
namespace {

using AssignmentsAndCalls = ExpressionTable;

// A message and the path of the node it is reported at: dot-separated child indices, as in "0.1"
// below, with the empty path meaning the whole expression.
const Expected leftValue0{"Left hand side value expected", "0"};

// Each row gives an expression, the type it must get, and its messages. A non-assignable left side
// is reported at child "0", while a type mismatch is reported at the root.
TEST_F(AssignmentsAndCalls, Assignments) {
  run({
      {"x = 3", "CLOCK", {}},
      {"x = b", "CLOCK", {}},
      {"x = y", "CLOCK", {{"Incompatible types", ""}}},
      {"i = b", "~INT", {}},
      {"b = i", "BOOL", {}},
      {"3 = 4", "INT", {leftValue0}},
      {"N = 4", "~INT", {leftValue0}},
      {"r1 = r2", "~RECORD", {}},
      {"r1 = q", "~RECORD", {{"Incompatible types", ""}}},
      {"s1 = s2", "~SCALAR", {}},
      {"s = s1", "~SCALAR", {{"Incompatible types", ""}}},
      {"i = s", "~INT", {{"Incompatible types", ""}}},
      {"ch = ch2", "CHANNEL", {{"Incompatible types", ""}}},
      {"a3 = b3", "~ARRAY", {{"Incompatible types", ""}}},
      {"a[1] = 2", "~INT", {}},
      {"a[i] = 2", "~INT", {}},
      {"(b ? k : k2) = 1", "~INT", {}},
      {"(b ? k : m) = 1", "~INT", {leftValue0}},
      {"(b ? r1 : r2) = r1", "~RECORD", {}},
      {"(i = 1) = 2", "~INT", {}},
      {"i = j = 3", "~INT", {}},
      {"i *= 2", "~INT", {}},
      {"i <<= b", "~INT", {}},
      {"x -= 2", "CLOCK", {{"Non-integer types must use regular assignment operator", ""}}},
      {"i /= x", "~INT", {{"Non-integer types must use regular assignment operator", ""}}},
      {"N |= 1", "~INT", {leftValue0}},
      {"i += 2", "~INT", {}},
      // Add-and-assign reports and still counts as well typed.
      {"x += 2",
       "CLOCK",
       {{"Increment operator can only be used for integer and cost variables.", ""}}},
      {"i += true",
       "~INT",
       {{"Increment operator can only be used for integer and cost variables.", ""}}},
      {"b += 1",
       "BOOL",
       {{"Increment operator can only be used for integer and cost variables.", ""}}},
      {"N += 1", "~INT", {leftValue0}},
      {"(x += 2) + 1",
       "CLOCK",
       {{"Increment operator can only be used for integer and cost variables.", "0"}}},
  });
}

// A postfix result cannot be incremented again, "(i++)++", while a prefix result can, "(++i)++".
// Constants and literals are refused at their own node.
TEST_F(AssignmentsAndCalls, IncrementsAndDecrements) {
  run({
      {"i++", "INT", {}},
      {"++i", "INT", {}},
      {"i--", "INT", {}},
      {"--i", "INT", {}},
      {"a[2]++", "INT", {}},
      {"k++", "INT", {}},
      {"x++", "CLOCK", {{"Integer expected", ""}}},
      {"--b", "BOOL", {{"Integer expected", ""}}},
      {"N++", "~INT", {leftValue0}},
      {"3--", "INT", {leftValue0}},
      {"(i++)++", "~INT", {leftValue0}},
      {"(++i)++", "INT", {}},
  });
}

// Bounds are checked only when the index evaluates to a constant: a[4] passes and a[5] fails, and
// a[N + 1] passes where a[N + 2] fails, so N's value takes part. An index that cannot be
// evaluated, 1 / 0, is accepted. Index errors sit at child "1", and one level deeper under a
// comparison.
TEST_F(AssignmentsAndCalls, ArrayElements) {
  run({
      {"a[4]", "~INT", {}},
      {"a[0]", "~INT", {}},
      {"a[5]", "~INT", {{"Array index out of range", "1"}}},
      {"a[-1]", "~INT", {{"Array index out of range", "1"}}},
      {"a[N + 1]", "~INT", {}},
      {"a[N + 2]", "~INT", {{"Array index out of range", "1"}}},
      {"aN[N]", "~INT", {{"Array index out of range", "1"}}},
      {"a[i]", "~INT", {}},
      {"a[b]", "~INT", {}},
      {"a[1 / 0]", "~INT", {}}, // not evaluable: accepted
      // A clock or a record cannot select an element.
      {"a[x]", "~INT", {{"Incompatible type", "1"}}},
      {"a[r1]", "~INT", {{"Incompatible type", "1"}}},
      {"a[ch]", "~INT", {{"Incompatible type", "1"}}},
      {"a[s]", "~INT", {{"Incompatible type", "1"}}},
      {"cx[1]", "CLOCK", {}},
      {"cx[3] < 2", "UNKNOWN", {{"Array index out of range", "0.1"}}},
      {"i[0]", "UNKNOWN", {{"Array expected", "0"}}},
      {"x[0] < 1", "UNKNOWN", {{"Array expected", "0.0"}}},
      {"r1.f + 1", "INT", {}},
      {"r1.g && b", "BOOL", {}},
  });
}

// Each surplus argument gets its own message at its own position, while too few arguments is
// reported once at the root.
TEST_F(AssignmentsAndCalls, CallsAndArguments) {
  const char *tooMany = "Too many arguments";
  const char *outside = "Range of argument is outside of the range of the formal parameter";
  run({
      {"inc(1)", "~INT", {}},
      {"inc(i) + 1", "INT", {}},
      {"i(1)", "VOID", {{"Function name expected", "0"}}},
      {"two(1)", "VOID", {{"Too few arguments", ""}}},
      {"two(1, 2, 3, 4)", "VOID", {{tooMany, "3"}, {tooMany, "4"}}},
      {"two(x, 2, 3)", "VOID", {{tooMany, "3"}}},
      {"inc(x)", "~INT", {{"Incompatible argument", "1"}}},
      {"inc(x < 3)", "~INT", {{"Incompatible argument", "1"}}},
      {"positive(5)", "BOOL", {{"Reference parameter requires left value argument", "1"}}},
      {"positive(i)", "BOOL", {}},
      {"positive(a[i])", "BOOL", {}},
      {"intRef(b)", "VOID", {{"Incompatible argument", "1"}}},
      {"ref5(i)", "VOID", {{"Range of argument does not match range of formal parameter", "1"}}},
      {"ref5(m)", "VOID", {}},
      {"range5(k)", "VOID", {}},
      {"range5(i)", "VOID", {}},
      {"range5(-1)", "VOID", {{outside, "1"}}},
      // Both bounds count: a constant above the range is refused.
      {"range5(7)", "VOID", {{outside, "1"}}},
      {"range5(5)", "VOID", {}},
      {"range5(N + 1)", "VOID", {}},
      {"range5(b)", "VOID", {}},
      {"range5(true)", "VOID", {}},
      {"cref3(5)", "VOID", {{outside, "1"}}},
      {"cref3(3)", "VOID", {}},
      // A constant reference reads the variable itself: its whole range must fit.
      {"cref3(k)", "VOID", {{outside, "1"}}},
      {"flag(i)", "VOID", {}},
      {"flag(3)", "VOID", {}},
      {"arr4(a4)", "VOID", {}},
      {"arr4(a3)", "VOID", {{"Incompatible type", "1"}}},
      {"arr4(i)", "VOID", {{"Incompatible type", "1"}}},
      {"plainChan(ch)", "VOID", {}},
      {"plainChan(u)", "VOID", {{"Incompatible channel type", "1"}}},
      {"plainChan(bc)", "VOID", {{"Incompatible channel type", "1"}}},
      {"urgentChan(bc)", "VOID", {}},
      {"urgentChan(u)", "VOID", {}},
      {"urgentChan(i)", "VOID", {{"Incompatible argument", "1"}}},
      {"takeR(r1)", "VOID", {}},
      {"takeR(q)", "VOID", {{"Argument has incompatible type", "1"}}},
      {"takeS(s1)", "VOID", {}},
      {"takeS(s)", "VOID", {{"Argument has incompatible type", "1"}}},
      {"inc(two(1, 2))", "~INT", {{"Incompatible argument", "1"}}},
  });
}

// high's declared range 6 to 10 shares no value with range5's formal range, even though high is a
// left value.
TEST_F(AssignmentsAndCalls, ARangeCheckAgainstAnIntervalOfSixToTen) {
  // An int[6,10] left value for a value parameter int[0,5]: no common value.
  ErrorHandler declarationErrors;
  {
    // The builder is destroyed at the end of the block, before any expression is parsed against
    // the system.
    SystemBuilder builder(system);
    // Declaration errors are collected apart from the expression's, and the assertion below
    // requires none, so every later message comes from the call itself.
    parseModelText("int[6,10] high;", &builder, &declarationErrors, true, part::DECLARATIONS);
  }
  ASSERT_FALSE(declarationErrors.hasErrors());
  expression_t e = expr("range5(high)");
  expectErrors(e, {{"Range of argument is outside of the range of the formal parameter", "1"}},
               "range5(high)");
  // A constant reference: the lower bounds are ordered, but the ranges
  // still have no common value.
  e = expr("cref3(high)");
  expectErrors(e, {{"Range of argument is outside of the range of the formal parameter", "1"}},
               "cref3(high)");
}

} // namespace
} // namespace testing
} // namespace ZOLT

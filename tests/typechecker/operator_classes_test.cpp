// The type of every class of operator over a system read from text, with
// the exact messages at the offending nodes.

#include "text_fixture.h"

namespace ZOLT {
namespace testing {
namespace {

using OperatorClasses = ExpressionTable;

// The second field is the path of the node that carries the message. It is empty here, so this
// Expected is for rows where the refused node is the root.
const Expected invalidOperands{"Invalid operands to binary operator", ""};

// A clock plus or minus an integer stays CLOCK, but 5 - x, sums of clocks and any other arithmetic
// on a clock are refused. A clock difference takes integer offsets on either side and stays DIFF,
// while a third clock or a second difference is refused. Booleans count as integers, and the min
// and max operators <? and >? refuse clocks.
TEST_F(OperatorClasses, ClockArithmeticAndDifferences) {
  run({
      {"x + 1", "CLOCK", {}},
      {"1 + x", "CLOCK", {}},
      {"x - 1", "CLOCK", {}},
      {"5 - x", "UNKNOWN", {invalidOperands}},
      {"x + y", "UNKNOWN", {invalidOperands}},
      {"x * 2", "UNKNOWN", {invalidOperands}},
      {"x / 2", "UNKNOWN", {invalidOperands}},
      {"x % 2", "UNKNOWN", {invalidOperands}},
      {"x & 1", "UNKNOWN", {invalidOperands}},
      {"x << 1", "UNKNOWN", {invalidOperands}},
      {"x - y", "DIFF", {}},
      {"x - y + 2", "DIFF", {}},
      {"2 + (x - y)", "DIFF", {}},
      {"x - y - 2", "DIFF", {}},
      {"2 - (x - y)", "DIFF", {}},
      {"x - y - z", "UNKNOWN", {invalidOperands}},
      {"(x - y) + (x - y)", "UNKNOWN", {invalidOperands}},
      {"x + 1 - 2", "CLOCK", {}},
      {"i * j + 3 % 2 - (i << 2 | j ^ 1 & 7) / 3 >> 1", "INT", {}},
      {"b + true", "INT", {}},
      {"i <? j >? 3", "INT", {}},
      {"x <? 3", "UNKNOWN", {invalidOperands}},
      {"3 >? x", "UNKNOWN", {invalidOperands}},
  });
}

// An upper bound on one clock (x < 5, 5 > x) is an INVARIANT, a lower bound or an equality is a
// GUARD, and != is a CONSTRAINT. Clocks ordered against each other, and differences bounded either
// way, are INVARIANT, since x - y > 3 is y - x < -3. Integers compare to BOOL, and channels refuse
// ==.
TEST_F(OperatorClasses, ClockComparisons) {
  run({
      {"x < 5", "INVARIANT", {}},
      {"x <= 5", "INVARIANT", {}},
      {"5 > x", "INVARIANT", {}},
      {"5 >= x", "INVARIANT", {}},
      {"5 < x", "GUARD", {}},
      {"5 <= x", "GUARD", {}},
      {"x > 5", "GUARD", {}},
      {"x >= 5", "GUARD", {}},
      {"x == 3", "GUARD", {}},
      {"3 == x", "GUARD", {}},
      {"x == y", "GUARD", {}},
      {"x != 3", "CONSTRAINT", {}},
      {"3 != x", "CONSTRAINT", {}},
      {"x < y", "INVARIANT", {}},
      {"x >= y", "INVARIANT", {}},
      {"x + 1 == y", "GUARD", {}},
      {"x - y < 3", "INVARIANT", {}},
      {"3 <= x - y", "INVARIANT", {}},
      {"x - y > 3", "INVARIANT", {}},
      {"3 > x - y", "INVARIANT", {}},
      {"x - y == 3", "GUARD", {}},
      {"x - y != 3", "CONSTRAINT", {}},
      {"x - y < y - z", "UNKNOWN", {invalidOperands}},
      {"x < y - z", "UNKNOWN", {invalidOperands}},
      {"x - y == z", "UNKNOWN", {invalidOperands}},
      // A Boolean is no integer bound of a clock; but a clock on the left
      // of > or >= takes any value. A clock constraint is no bound.
      {"x < b", "UNKNOWN", {invalidOperands}},
      {"x > b", "GUARD", {}},
      {"x > (y < 3)", "UNKNOWN", {invalidOperands}},
      {"x >= (y > 3)", "UNKNOWN", {invalidOperands}},
      {"x > (y != 3)", "UNKNOWN", {invalidOperands}},
      {"(y < 3) < x", "UNKNOWN", {invalidOperands}},
      {"i < 5", "BOOL", {}},
      {"i == b", "BOOL", {}},
      {"ch == ch2", "UNKNOWN", {invalidOperands}},
  });
}

// With && the result is the more general of the two classes, in the order BOOL, INVARIANT, GUARD,
// CONSTRAINT. With ||, a plain Boolean on the left keeps the right's class, but a clock condition
// on the left makes CONSTRAINT. Negating a clock condition always gives CONSTRAINT. Records
// compare only with records of the same type, and scalars only with scalars of the same scalarset.
TEST_F(OperatorClasses, Booleans) {
  run({
      {"b && i > 2", "BOOL", {}},
      {"i < 5 && x < 3", "INVARIANT", {}},
      {"x < 3 && i < 5", "INVARIANT", {}},
      {"x < 5 && x > 2", "GUARD", {}},
      {"x > 2 && b", "GUARD", {}},
      {"x < 5 && x != 2", "CONSTRAINT", {}},
      {"b || x < 5", "INVARIANT", {}},
      {"b || x > 5", "GUARD", {}},
      {"b || x != 5", "CONSTRAINT", {}},
      {"x < 5 || b", "CONSTRAINT", {}},
      {"x < 5 || x > 7", "CONSTRAINT", {}},
      {"!b", "BOOL", {}},
      {"!i", "BOOL", {}},
      {"!(x < 3)", "CONSTRAINT", {}},
      {"!(x == y && b)", "CONSTRAINT", {}},
      {"-i", "INT", {}},
      {"-x", "UNKNOWN", {{"Invalid operation for type", ""}}},
      {"!x", "UNKNOWN", {{"Invalid operation for type", ""}}},
      {"!ch", "UNKNOWN", {{"Invalid operation for type", ""}}},
      {"x && b", "UNKNOWN", {invalidOperands}},
      {"b || ch", "UNKNOWN", {invalidOperands}},
      {"r1 == r2", "BOOL", {}},
      {"r1 != r2", "BOOL", {}},
      {"r1 == q", "UNKNOWN", {invalidOperands}},
      {"s1 == s2", "BOOL", {}},
      {"s == s", "BOOL", {}},
      {"s == 1",
       "UNKNOWN",
       {{"Scalars can only be compared to scalars of the same scalarset", ""}}},
      {"1 != s",
       "UNKNOWN",
       {{"Scalars can only be compared to scalars of the same scalarset", ""}}},
      {"s == s1",
       "UNKNOWN",
       {{"Scalars can only be compared to scalars of the same scalarset", ""}}},
  });
}

// Paths count children from the root: in the second row, 0.0 is the x + y inside the left
// comparison. A parent of a refused node adds no message. Subscripting, calling and assigning
// still give their own type.
TEST_F(OperatorClasses, RefusedOperandsAreReportedOnceEachAndNeverTheirParents) {
  run({
      {"(-x) + (!ch)",
       "UNKNOWN",
       {{"Invalid operation for type", "0"}, {"Invalid operation for type", "1"}}},
      {"(x + y > 1) && (-x < 2)",
       "UNKNOWN",
       {{"Invalid operands to binary operator", "0.0"}, {"Invalid operation for type", "1.0"}}},
      {"!(x + y)", "UNKNOWN", {{"Invalid operands to binary operator", "0"}}},
      {"b ? x + y : 1", "UNKNOWN", {{"Invalid operands to binary operator", "1"}}},
      {"a[x + y]", "~INT", {{"Invalid operands to binary operator", "1"}}},
      {"inc(x + y)", "~INT", {{"Invalid operands to binary operator", "1"}}},
      {"i = x + y", "~INT", {{"Invalid operands to binary operator", "1"}}},
  });
}

// forall keeps its body's clock class, while exists turns any clock condition into CONSTRAINT. A
// body with a side effect is reported at path 1, yet the quantifier still types BOOL. A
// non-Boolean body leaves it UNKNOWN.
TEST_F(OperatorClasses, Quantifiers) {
  run({
      {"forall (t : int[0,4]) a[t] > 0", "BOOL", {}},
      {"forall (t : int[0,2]) cx[t] < 5", "INVARIANT", {}},
      {"forall (t : int[0,2]) cx[t] > 5", "GUARD", {}},
      {"forall (t : int[0,2]) cx[t] != 5", "CONSTRAINT", {}},
      {"exists (t : int[0,2]) cx[t] < 5", "CONSTRAINT", {}},
      {"exists (t : int[0,2]) cx[t] > 5", "CONSTRAINT", {}},
      {"exists (t : int[0,4]) a[t] == 1", "BOOL", {}},
      {"forall (t : int[0,2]) forall (w : int[0,2]) cx[t] - cx[w] <= 3", "INVARIANT", {}},
      {"forall (t : int[0,2]) cx[t]", "UNKNOWN", {{"Boolean expected", "1"}}},
      {"exists (t : int[0,2]) cx[t] - x", "UNKNOWN", {{"Boolean expected", "1"}}},
      {"exists (t : int[0,4]) a[t]++ > 0", "BOOL", {{"Expression must be side effect free", "1"}}},
      {"forall (t : int[0,2]) cx[t]++", "UNKNOWN", {{"Integer expected", "1"}}},
      {"forall (t : int[0,2]) (i = t)", "BOOL", {{"Expression must be side effect free", "1"}}},
      {"forall (t : int[0,2]) x + y > t",
       "UNKNOWN",
       {{"Invalid operands to binary operator", "1.0"}}},
  });
}

TEST_F(OperatorClasses, TheRangeOfABoundVariableIsChecked) {
  expression_t e = expr("forall (t : int[5,2]) a[t] > 0");
  ASSERT_EQ(errors.getErrors().size(), 1u);
  const diagnostic_t &d = errors.getErrors()[0];
  EXPECT_EQ(d.message, "Invalid integer range");
  // The path is empty, so the bad bound is found only by its position.
  EXPECT_EQ(d.path, "");
  // At the upper bound "2": line 1, column 19.
  EXPECT_EQ(d.position, (position_t{1, 19, 1, 20}));
  EXPECT_EQ(typeName(e.getType()), "BOOL");

  // The reversed range, a bound that reads a variable and a constant bound each leave the
  // quantifier BOOL; only the first two report anything.
  e = expr("exists (t : int[0,i]) a[t] > 0");
  ASSERT_EQ(errors.getErrors().size(), 1u);
  EXPECT_EQ(errors.getErrors()[0].message, "Constant expression expected");
  EXPECT_EQ(typeName(e.getType()), "BOOL");

  e = expr("exists (t : int[0,N]) a[t] > 0");
  EXPECT_TRUE(errors.getErrors().empty());
}

// The rate operator applies only to cost variables. The message sits on the rate node at path 0,
// and the comparison above it turns UNKNOWN without a message of its own.
TEST_F(OperatorClasses, Rates) {
  run({
      {"i' == 2", "UNKNOWN", {{"Can only apply rate to cost variables", "0"}}},
      {"x' == 2", "UNKNOWN", {{"Can only apply rate to cost variables", "0"}}},
  });
}

// A condition that is not an integer, or branches that do not match, are reported, yet in every
// row the result keeps the first branch's type. Arrays must agree in size and scalars in
// scalarset.
TEST_F(OperatorClasses, InlineIf) {
  run({
      {"b ? 1 : 2", "INT", {}},
      {"i ? true : 2", "BOOL", {}},
      {"b ? x : y", "CLOCK", {}},
      {"b ? r1 : r2", "~RECORD", {}},
      {"b ? a3 : b3", "~ARRAY", {}},
      {"(x < 3) ? 1 : 2", "INT", {{"First argument of inline if must be an integer", ""}}},
      {"ch ? 1 : 2", "INT", {{"First argument of inline if must be an integer", ""}}},
      {"b ? 1 : x", "INT", {{"Incompatible arguments to inline if", ""}}},
      {"b ? a3 : a4", "~ARRAY", {{"Incompatible arguments to inline if", ""}}},
      {"b ? a3 : aN", "~ARRAY", {{"Incompatible arguments to inline if", ""}}},
      {"b ? ch : u", "CHANNEL", {{"Incompatible arguments to inline if", ""}}},
      {"b ? u : u", "~CHANNEL", {}},
      {"b ? r1 : q", "~RECORD", {{"Incompatible arguments to inline if", ""}}},
      {"b ? s1 : s2", "~SCALAR", {}},
      {"b ? s : s1", "~SCALAR", {{"Incompatible arguments to inline if", ""}}},
  });
}

// Comma expressions stand only in lists: the update blocks, which a new
// checker checks with the empty path.
TEST_F(OperatorClasses, CommaExpressionsOfUpdateBlocks) {
  // list is the text placed inside an after_update block, and type is what the whole comma
  // expression is expected to have.
  struct CommaRow {
    const char *list;
    const char *type;
    std::vector<Expected> errors;
  } rows[] = {
      {"i = 1, x = 0", "CLOCK", {}},
      {"i = 1, x = 0, b = true", "BOOL", {}},
      {"r1, s", "~SCALAR", {}},
      {"i = 1, x < 3", "UNKNOWN", {{"Incompatible type for comma expression", "1"}}},
      {"x < 3, i = 1", "~INT", {{"Incompatible type for comma expression", "0"}}},
      {"ch, i", "~INT", {{"Incompatible type for comma expression", "0"}}},
      {"x + y, i = 1, ch", "CHANNEL", {{"Invalid operands to binary operator", "0.0"}}},
  };
  // The comma takes its last element's type, and earlier elements may not be clock conditions or
  // channels, while ch last is accepted. The lists group from the left, which is why x + y in the
  // last row sits at 0.0.
  for (const CommaRow &row : rows) {
    // Each row builds its own system, so one row's update block never carries into the next.
    TimedAutomataSystem fresh;
    ErrorHandler declarationErrors;
    {
      SystemBuilder builder(fresh);
      // The declarations are parsed through the same builder first, so the update's identifiers
      // resolve.
      parseModelText(kDeclarations, &builder, &declarationErrors, true, part::DECLARATIONS);
      const std::string update = std::string("after_update { ") + row.list + " }";
      parseModelText(update.c_str(), &builder, &declarationErrors, true, part::DECLARATIONS);
    }
    ASSERT_FALSE(declarationErrors.hasErrors()) << row.list;
    expression_t e = fresh.getAfterUpdate();
    ASSERT_FALSE(e.empty()) << row.list;
    // The shared handler is cleared for each row, and declaration errors go to their own handler.
    // That way, errors holds only this row's check.
    errors.clear();
    // Building the checker is what checks the system's update block. It is never called directly,
    // and the type is read after it is built.
    TypeChecker checker(&fresh, &errors);
    EXPECT_EQ(typeName(e.getType()), row.type) << row.list;
    expectErrors(e, row.errors, row.list);
  }
}

} // namespace
} // namespace testing
} // namespace ZOLT

// The checked entry point for a lone expression.

#include "handmade_fixture.h"

#include "typechecker/entrypoints.h"

namespace ZOLT {
namespace testing {
namespace {

using CheckedExpressionEntry = HandmadeSystem;

// The first text is INT because i has an integer range. The second is typed from the inside out: x
// - y is DIFF, comparing it with 3 makes an INVARIANT, and joining that with the Boolean i > 0
// keeps INVARIANT. The handler is shared across both calls, so its staying empty means neither
// text reported anything.
TEST_F(CheckedExpressionEntry, AWellTypedTextComesBackTyped) {
  expression_t e = parseCheckedExpression("i + 1", &errors, &system, true);
  ASSERT_FALSE(e.empty());
  EXPECT_TRUE(errors.getErrors().empty());
  EXPECT_EQ(e.getType(), type_t::INT);
  e = parseCheckedExpression("x - y <= 3 && i > 0", &errors, &system, true);
  EXPECT_EQ(e.getType(), type_t::INVARIANT);
  EXPECT_EQ(e[0].getType(), type_t::INVARIANT);
  EXPECT_EQ(e[0][0].getType(), type_t::DIFF);
  EXPECT_TRUE(errors.getErrors().empty());
}

TEST_F(CheckedExpressionEntry, TypeErrorsCarryTheEmptyPathAndTheOperatorsSpan) {
  // Two clocks cannot be added, so the root node itself is refused.
  expression_t e = parseCheckedExpression("x + y", &errors, &system, true);
  ASSERT_EQ(messages(), std::vector<std::string>{"Invalid operands to binary operator"});
  const diagnostic_t &d = errors.getErrors()[0];
  EXPECT_EQ(d.path, "");
  // The diagnostic carries the refused node's own position, which for the root is the whole text.
  EXPECT_EQ(d.position, e.getPosition());
  // The sum spans the whole text: line 1, columns 1 to 6 (one past).
  EXPECT_EQ(d.position, (position_t{1, 1, 1, 6}));
  // A refused node keeps the UNKNOWN type rather than a guessed one.
  EXPECT_EQ(e.getType(), type_t::UNKNOWN);
}

TEST_F(CheckedExpressionEntry, ATextThatFailsToParseIsNotChecked) {
  // A syntax error: the sum that was built comes back untyped, and its type
  // error is not reported.
  expression_t e = parseCheckedExpression("(x + y) +", &errors, &system, true);
  ASSERT_EQ(messages(), std::vector<std::string>{"syntax error, unexpected $end"});
  ASSERT_FALSE(e.empty());
  // The printed text has no parentheses, so the node returned is the inner sum, built before the
  // parser reached the end.
  EXPECT_EQ(e.toString(), "x + y");
  EXPECT_EQ(e.getType(), type_t::UNKNOWN);
}

TEST_F(CheckedExpressionEntry, AnUnknownIdentifierStopsChecking) {
  expression_t e = parseCheckedExpression("nothere + x + y", &errors, &system, true);
  // Only the identifier is reported, although x + y on its own is refused elsewhere: after it, the
  // tree is left unchecked and UNKNOWN.
  ASSERT_EQ(messages(), std::vector<std::string>{"Unknown identifier: nothere"});
  ASSERT_FALSE(e.empty());
  EXPECT_EQ(e.getType(), type_t::UNKNOWN);
}

TEST_F(CheckedExpressionEntry, AHandlerHoldingAnErrorStopsChecking) {
  // A message already in the handler is enough to skip checking, so x + y adds nothing of its own.
  errors.handleError("earlier");
  expression_t e = parseCheckedExpression("x + y", &errors, &system, true);
  ASSERT_EQ(messages(), std::vector<std::string>{"earlier"});
  EXPECT_EQ(e.getType(), type_t::UNKNOWN);
}

TEST_F(CheckedExpressionEntry, NothingIsAddedToTheSystem) {
  const int32_t before = system.getGlobals().frame.getSize();
  // The quantifier's bound variable q is checked in its own scope. The global frame size and the
  // constant valuation are compared before and after.
  parseCheckedExpression("forall (q : int[0,2]) a[q] > 0", &errors, &system, true);
  EXPECT_TRUE(errors.getErrors().empty());
  EXPECT_EQ(system.getGlobals().frame.getSize(), before);
  EXPECT_TRUE(system.getConstantValuation().size() == 1u); // N only
}

TEST_F(CheckedExpressionEntry, AnEmptyTextComesBackEmpty) {
  expression_t e = parseCheckedExpression("", &errors, &system, true);
  // The message is the same as for a truncated text, but here no node was built, so the result is
  // empty.
  EXPECT_EQ(messages(), std::vector<std::string>{"syntax error, unexpected $end"});
  EXPECT_TRUE(e.empty());
}

} // namespace
} // namespace testing
} // namespace ZOLT

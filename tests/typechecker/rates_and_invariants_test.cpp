// Cost variables, rates, invariants with rates and the split of an
// invariant into its plain part and its rate conditions.

#include "handmade_fixture.h"

namespace ZOLT {
namespace testing {
namespace {

using RatesAndInvariants = HandmadeSystem;

TEST_F(RatesAndInvariants, RateOfACostIsARateAndRateConditionsAreInvariantsWithRates) {
  expression_t r = rate("c");
  expression_t left = binary(EQ, r, num(2));          // c' == 2
  expression_t right = binary(EQ, num(2), rate("c")); // 2 == c'
  check(left);
  check(right);
  EXPECT_TRUE(errors.getErrors().empty());
  EXPECT_EQ(r.getType(), type_t::RATE);
  EXPECT_EQ(left.getType(), type_t::INVARIANT_WR);
  EXPECT_EQ(right.getType(), type_t::INVARIANT_WR);
  EXPECT_TRUE(isInvariantWR(left));
  EXPECT_FALSE(isInvariant(left));
  EXPECT_FALSE(isGuard(left));
  EXPECT_FALSE(isConstraint(left));
}

TEST_F(RatesAndInvariants, RateComparedWithAClockMatchesNothing) {
  expression_t e = binary(EQ, rate("c"), id("x"));
  check(e);
  ASSERT_EQ(messages(), std::vector<std::string>{"Invalid operands to binary operator"});
  EXPECT_EQ(errors.getErrors()[0].position, e.getPosition());
  EXPECT_EQ(e.getType(), type_t::UNKNOWN);
}

TEST_F(RatesAndInvariants, RateOfAnythingButACostIsRefusedAtTheRate) {
  for (const char *name : {"i", "x"}) {
    errors.clear();
    expression_t r = rate(name);
    check(binary(EQ, r, num(2)));
    ASSERT_EQ(messages(), std::vector<std::string>{"Can only apply rate to cost variables"})
        << name;
    EXPECT_EQ(errors.getErrors()[0].position, r.getPosition());
  }
}

TEST_F(RatesAndInvariants, ConjunctionsWithRateConditions) {
  // x <= 5 && c' == 2 is an invariant with rates; so is the other order.
  expression_t e1 = binary(AND, binary(LE, id("x"), num(5)), binary(EQ, rate("c"), num(2)));
  expression_t e2 = binary(AND, binary(EQ, rate("c"), num(2)), binary(LE, id("x"), num(5)));
  // A guard joined with a rate condition matches no row.
  expression_t e3 = binary(AND, binary(GT, id("x"), num(5)), binary(EQ, rate("c"), num(2)));
  check(e1);
  check(e2);
  EXPECT_TRUE(errors.getErrors().empty());
  EXPECT_EQ(e1.getType(), type_t::INVARIANT_WR);
  EXPECT_EQ(e2.getType(), type_t::INVARIANT_WR);
  check(e3);
  EXPECT_EQ(messages(), std::vector<std::string>{"Invalid operands to binary operator"});
}

TEST_F(RatesAndInvariants, RateConditionIsNoProperty) {
  expression_t q = unary(EF, binary(EQ, rate("c"), num(2)));
  TypeChecker checker(&system, &errors);
  checker.checkProperty(q);
  ASSERT_EQ(messages(), std::vector<std::string>{"Property must be a constraint"});
  EXPECT_EQ(errors.getErrors()[0].position, q.getPosition());
  EXPECT_EQ(errors.getErrors()[0].path, "");
}

TEST_F(RatesAndInvariants, AddAndAssignOnACostIsAccepted) {
  expression_t e = binary(ASSPLUS, id("c"), num(2));
  check(e);
  // A cost symbol without a declaration is not constant, so it is a left
  // value; adding an integer to it is the one compound assignment a cost
  // takes.
  EXPECT_EQ(messages(), std::vector<std::string>{});
  EXPECT_EQ(e.getType(), type_t::COST);
}

TEST_F(RatesAndInvariants, SplitKeepsPlainPartsInOrderAndCollectsRates) {
  // x <= 5 && c' == 2 && y <= 3, left-nested as the parser builds it.
  expression_t xle = binary(LE, id("x"), num(5));
  expression_t two = num(2);
  expression_t rc = binary(EQ, rate("c"), two);
  expression_t yle = binary(LE, id("y"), num(3));
  expression_t inv = binary(AND, binary(AND, xle, rc), yle);
  check(inv);
  ASSERT_TRUE(errors.getErrors().empty());
  EXPECT_EQ(inv.getType(), type_t::INVARIANT_WR);

  InvariantParts parts;
  parts.splitInvariant(inv);
  ASSERT_EQ(parts.rates.size(), 1u);
  EXPECT_EQ(parts.rates[0].first.getSymbol(), cost);
  EXPECT_EQ(parts.rates[0].second, two);
  ASSERT_FALSE(parts.invariant.empty());
  EXPECT_EQ(parts.invariant.getKind(), AND);
  EXPECT_EQ(parts.invariant[0], xle);
  EXPECT_EQ(parts.invariant[1], yle);
  EXPECT_EQ(parts.invariant.toString(), "x <= 5 && y <= 3");
}

TEST_F(RatesAndInvariants, SplitOfTheOtherSidesAndOfARateAlone) {
  expression_t two = num(2);
  expression_t alone = binary(EQ, two, rate("c")); // 2 == c'
  check(alone);
  InvariantParts parts;
  parts.splitInvariant(alone);
  EXPECT_TRUE(parts.invariant.empty());
  ASSERT_EQ(parts.rates.size(), 1u);
  EXPECT_EQ(parts.rates[0].first.getSymbol(), cost);
  EXPECT_EQ(parts.rates[0].second, two);

  // Two rate conditions are both collected, in order.
  expression_t three = num(3);
  expression_t both = binary(AND, binary(EQ, rate("c"), two), binary(EQ, rate("c"), three));
  check(both);
  InvariantParts parts2;
  parts2.splitInvariant(both);
  ASSERT_EQ(parts2.rates.size(), 2u);
  EXPECT_EQ(parts2.rates[0].second, two);
  EXPECT_EQ(parts2.rates[1].second, three);
}

TEST_F(RatesAndInvariants, AnInvariantSubTreeIsTakenWhole) {
  expression_t plain = binary(AND, binary(LE, id("x"), num(5)), binary(LT, id("i"), num(3)));
  expression_t inv = binary(AND, plain, binary(EQ, rate("c"), num(1)));
  check(inv);
  InvariantParts parts;
  parts.splitInvariant(inv);
  EXPECT_EQ(parts.invariant, plain);
  EXPECT_EQ(parts.rates.size(), 1u);
}

TEST_F(RatesAndInvariants, SplitOfRefusedInvariantsReadsNoMissingOperand) {
  // Parts without meaning in an invariant (a lower bound, a bare clock, an
  // unchecked comparison) end up in the plain part, and nothing crashes.
  expression_t lower = binary(GT, id("x"), num(3));
  expression_t bare = id("x");
  expression_t unchecked = binary(EQ, id("ch"), num(1));
  check(lower);
  check(bare);
  for (const expression_t &e : {lower, bare, unchecked}) {
    InvariantParts parts;
    parts.splitInvariant(e);
    EXPECT_EQ(parts.invariant, e);
    EXPECT_TRUE(parts.rates.empty());
  }
  InvariantParts none;
  none.splitInvariant(expression_t());
  EXPECT_TRUE(none.invariant.empty());
}

} // namespace
} // namespace testing
} // namespace ZOLT

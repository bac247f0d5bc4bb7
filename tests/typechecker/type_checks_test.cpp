// Checks of ranges and array sizes in types, as quantifiers and the
// declaration checks use them.

#include "handmade_fixture.h"

namespace ZOLT {
namespace testing {
namespace {

using TypeChecks = HandmadeSystem;

// Each case checks one type against a cleared error list and compares the reported messages in
// order; when `at` is set, every diagnostic must also carry that node's position.
TEST_F(TypeChecks, RangesAndArraySizes) {
  TypeChecker checker(&system, &errors);
  struct Case {
    type_t type;
    std::vector<std::string> messages;
    expression_t at; // where every message is reported
  };
  expression_t five = num(5), two = num(2);
  // The array size is given as the upper bound of its index range, here 0 - 1, so the range [0,-1]
  // is empty and the checker reports both the bad range and the bad size at that bound.
  expression_t zeroSize = binary(MINUS, num(0), num(1)); // int a[0]
  expression_t clockBound = id("x");
  expression_t variableBound = id("i");
  // int a[N - 3]: size 0 through a constant.
  expression_t sizeOfN = binary(MINUS, binary(MINUS, id("N"), num(3)), num(1));
  // A case with an empty `at` skips the position check, either because no error is expected or
  // because the test does not fix where the error lands.
  std::vector<Case> cases = {
      {type_t::createInteger(num(0), num(3)), {}, expression_t()},
      {type_t::createInteger(num(2), num(2)), {}, expression_t()},
      {type_t::createInteger(num(3), two), {"Invalid integer range"}, two},
      {type_t::createInteger(num(0), clockBound), {"Integer expression expected"}, clockBound},
      {type_t::createInteger(num(0), variableBound),
       {"Constant expression expected"},
       variableBound},
      {type_t::createInteger(num(0), binary(PLUS, id("x"), id("y"))),
       {"Invalid operands to binary operator"},
       expression_t()},
      {type_t::createArray(type_t::createInteger(num(0), zeroSize), type_t::INT),
       {"Invalid integer range", "Invalid array size"},
       zeroSize},
      {type_t::createArray(type_t::createInteger(num(0), sizeOfN), type_t::INT),
       {"Invalid integer range", "Invalid array size"},
       sizeOfN},
      {type_t::createArray(arraySize(2), type_t::createInteger(five, num(1))),
       {"Invalid integer range"},
       expression_t()},
      {type_t::createScalarSet(num(0), num(-1)), {"Invalid integer range"}, expression_t()},
  };
  for (size_t n = 0; n < cases.size(); ++n) {
    errors.clear();
    checker.checkType(cases[n].type, false);
    EXPECT_EQ(messages(), cases[n].messages) << n;
    if (!cases[n].at.empty()) {
      for (const diagnostic_t &d : errors.getErrors()) {
        EXPECT_EQ(d.position, cases[n].at.getPosition()) << n;
      }
    }
  }
}

// A constant template parameter is accepted as a range bound in a standalone type but refused once
// that type is a record field, with the error placed at the parameter's identifier.
TEST_F(TypeChecks, BoundsOverTemplateParametersAreRefusedOnlyInRecords) {
  frame_t parameters = frame_t::createFrame();
  symbol_t n = parameters.addSymbol("n", type_t::INT.setPrefix(true, prefix::CONSTANT));
  system.addTemplate("P", frame_t::createFrame(), parameters);
  TypeChecker checker(&system, &errors);

  // The identifier is built directly from the parameter's symbol, not resolved by name, so it
  // refers to the `n` of template P.
  expression_t bound = expression_t::createIdentifier(nextPosition(), n);
  type_t ranged = type_t::createInteger(num(0), bound);
  checker.checkType(ranged, false);
  EXPECT_TRUE(errors.getErrors().empty());

  // struct { int[0,n] f; }: refused at the bound.
  frame_t fields = frame_t::createFrame();
  fields.addSymbol("f", ranged);
  checker.checkType(type_t::createRecord(fields), false);
  ASSERT_EQ(messages(), std::vector<std::string>{"Parameterised types not allowed in records"});
  EXPECT_EQ(errors.getErrors()[0].position, bound.getPosition());

  // struct { int f[n]; }: refused at the size's upper bound.
  errors.clear();
  // An array of size n is written as the index range [0, n - 1], so the error points at the
  // subtraction node rather than at n itself.
  expression_t upper = binary(MINUS, expression_t::createIdentifier(nextPosition(), n), num(1));
  frame_t arrayFields = frame_t::createFrame();
  arrayFields.addSymbol("f",
                        type_t::createArray(type_t::createInteger(num(0), upper), type_t::INT));
  checker.checkType(type_t::createRecord(arrayFields), false);
  ASSERT_EQ(messages(), (std::vector<std::string>{"Parameterised types not allowed in records"}));
  EXPECT_EQ(errors.getErrors()[0].position, upper.getPosition());

  // The same array outside a record is accepted.
  errors.clear();
  // The same array type raises nothing without the record around it, so the refusal depends only
  // on the record context.
  checker.checkType(type_t::createArray(type_t::createInteger(num(0), upper), type_t::INT), false);
  EXPECT_TRUE(errors.getErrors().empty());
}

// The check passes N + 1 silently; a boolean, a non-constant product and clock addition each fail,
// adding one message apiece in that order.
TEST_F(TypeChecks, ConstantIntegerExpressions) {
  TypeChecker checker(&system, &errors);
  EXPECT_TRUE(checker.checkConstantIntegerExpression(binary(PLUS, id("N"), num(1))));
  EXPECT_TRUE(errors.getErrors().empty());
  EXPECT_FALSE(checker.checkConstantIntegerExpression(id("b")));
  EXPECT_FALSE(checker.checkConstantIntegerExpression(binary(MULT, id("j"), num(2))));
  EXPECT_FALSE(checker.checkConstantIntegerExpression(binary(PLUS, id("x"), id("y"))));
  EXPECT_EQ(messages(),
            (std::vector<std::string>{"Integer expression expected", "Constant expression expected",
                                      "Invalid operands to binary operator"}));
}

} // namespace
} // namespace testing
} // namespace ZOLT

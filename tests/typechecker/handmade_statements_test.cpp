// Statement kinds that the model language cannot write (switch, case,
// default, break, continue), checked over bodies built by hand.

#include "frontend/statement.h"
#include "handmade_fixture.h"

namespace ZOLT {
namespace testing {
namespace {

using HandmadeStatements = HandmadeSystem;

TEST_F(HandmadeStatements, CaseAndDefaultBlocksAreCheckedAndJumpsHoldNothing) {
  const expression_t switchValue = binary(PLUS, id("x"), id("y")); // clock + clock
  const expression_t caseValue = binary(PLUS, id("x"), id("y"));
  const expression_t inDefault = id("ch"); // a channel is no statement
  SwitchStatement body(frame_t::createFrame(), switchValue);
  auto *onCase = new CaseStatement(frame_t::createFrame(), caseValue);
  onCase->push(new BreakStatement());
  auto *otherwise = new DefaultStatement(frame_t::createFrame());
  otherwise->push(new ExprStatement(inDefault));
  otherwise->push(new ContinueStatement());
  body.push(onCase);
  body.push(otherwise);

  TypeChecker checker(&system, &errors);
  body.accept(checker);

  // Each problem is reported once, at its own node, in walk order; the
  // jumps add nothing.
  ASSERT_EQ(messages(), (std::vector<std::string>{"Invalid operands to binary operator",
                                                  "Invalid operands to binary operator",
                                                  "Invalid expression in function"}));
  const std::vector<diagnostic_t> &found = errors.getErrors();
  const expression_t at[] = {switchValue, caseValue, inDefault};
  for (size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].position.first_column, at[i].getPosition().first_column) << i;
    EXPECT_EQ(found[i].position.last_column, at[i].getPosition().last_column) << i;
  }
}

} // namespace
} // namespace testing
} // namespace ZOLT

// Queries of every kind over a system read from text.

#include "text_fixture.h"

namespace ZOLT {
namespace testing {
namespace {

using Queries = TextModel;

struct QueryRow {
  const char *text;
  int32_t kind;
  std::vector<Expected> errors;
};

const Expected notAConstraint{"Property must be a constraint", ""};
const Expected sideEffect{"Property must be side effect free", ""};

// Rows are parsed one at a time. Where a row expects several diagnostics, they are listed in
// report order. In "i++ > 1 --> x" the left operand's side effect comes before the right operand's
// constraint check. In the exists row, the body's problem at "0.1" comes before the property
// message at the query node.
TEST_F(Queries, EveryKindWithItsMessages) {
  const std::vector<QueryRow> rows = {
      {"E<> x > 3", Constants::EF, {}},
      {"A[] not deadlock", Constants::AG, {}},
      {"A[] !deadlock && x < 3", Constants::AG, {}},
      {"E<> i == 2", Constants::EF, {}},
      {"A[] x - y < 3", Constants::AG, {}},
      {"E[] x <= 5 || x != 7", Constants::EG, {}},
      {"A<> b", Constants::AF, {}},
      {"A<> i", Constants::AF, {}},
      {"x > 3 --> i == 1", Constants::LEADSTO, {}},
      {"deadlock --> x > 1", Constants::LEADSTO, {}},
      {"E<> x", Constants::EF, {notAConstraint}},
      {"A[] x - y", Constants::AG, {notAConstraint}},
      {"E[] ch", Constants::EG, {notAConstraint}},
      {"A<> r1", Constants::AF, {notAConstraint}},
      {"E<> i++ > 0", Constants::EF, {sideEffect}},
      {"A[] (i = 2) > 1", Constants::AG, {sideEffect}},
      {"E<> x++", Constants::EF, {{"Integer expected", "0"}}},
      {"ch --> ch2", Constants::LEADSTO, {notAConstraint}},
      {"x > 1 --> ch", Constants::LEADSTO, {notAConstraint}},
      {"ch --> x > 1", Constants::LEADSTO, {notAConstraint}},
      {"i++ > 1 --> x", Constants::LEADSTO, {sideEffect, notAConstraint}},
      {"E<> x + y > 1", Constants::EF, {{"Invalid operands to binary operator", "0.0"}}},
      {"x + y > 1 --> -x < 2",
       Constants::LEADSTO,
       {{"Invalid operands to binary operator", "0.0"}, {"Invalid operation for type", "1.0"}}},
      {"E<> exists (t : int[0,4]) a[t]++ > 0",
       Constants::EF,
       {{"Expression must be side effect free", "0.1"}, sideEffect}},
      {"A[] forall (t : int[0,2]) cx[t] <= 4", Constants::AG, {}},
      {"E<> a[5] > 0", Constants::EF, {{"Array index out of range", "0.0.1"}}},
  };
  for (const QueryRow &row : rows) {
    std::vector<expression_t> parsed = queries(row.text);
    // Asserted so that parsed[0] below is valid; the row text names the failing row.
    ASSERT_EQ(parsed.size(), 1u) << row.text;
    const expression_t &q = parsed[0];
    EXPECT_EQ(q.getKind(), row.kind) << row.text;
    expectErrors(q, row.errors, row.text);
  }
}

// The conjunction of the clock guard x > 3 and the difference constraint x - y <= 2 is typed
// GUARD, but the query node wrapping it gets no type of its own.
TEST_F(Queries, OperandsAreTypedAndTheQueryNodeIsNot) {
  std::vector<expression_t> parsed = queries("E<> x > 3 && x - y <= 2\nA[] deadlock");
  ASSERT_EQ(parsed.size(), 2u);
  // errors is the fixture's handler and collects the diagnostics of every query parsed by
  // queries().
  EXPECT_TRUE(errors.getErrors().empty());
  EXPECT_EQ(typeName(parsed[0][0].getType()), "GUARD");
  EXPECT_EQ(typeName(parsed[0].getType()), "UNKNOWN");
  EXPECT_EQ(typeName(parsed[1][0].getType()), "CONSTRAINT");
}

TEST_F(Queries, DiagnosticsOfSeveralQueriesComeInTextOrder) {
  std::vector<expression_t> parsed = queries("E<> x\n\nE<> i++ > 0\nA[] x + y > 0");
  ASSERT_EQ(parsed.size(), 3u);
  const std::vector<diagnostic_t> &got = errors.getErrors();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].message, "Property must be a constraint");
  EXPECT_EQ(got[0].position, parsed[0].getPosition());
  EXPECT_EQ(got[1].message, "Property must be side effect free");
  EXPECT_EQ(got[1].position, parsed[1].getPosition());
  EXPECT_EQ(got[1].position.first_line, 3);
  EXPECT_EQ(got[2].message, "Invalid operands to binary operator");
  EXPECT_EQ(got[2].position, parsed[2][0][0].getPosition());
  EXPECT_EQ(got[2].position.first_line, 4);
  // Query diagnostics carry an empty path.
  for (const diagnostic_t &d : got)
    EXPECT_EQ(d.path, "");
}

// The comma update "i = 1, x < 3" is accepted when parsed as a declaration. Its fault shows up
// only once the checker runs for the queries, as the one diagnostic ahead of the query's own
// (which has none).
TEST_F(Queries, ACheckerOverABrokenUpdateReportsBeforeAnyQuery) {
  ErrorHandler declarationErrors;
  {
    SystemBuilder builder(system);
    parseModelText("before_update { i = 1, x < 3 }", &builder, &declarationErrors, true,
                   part::DECLARATIONS);
  }
  // The message at index 0 is read only when the assertion fails, that is, when at least one error
  // exists.
  ASSERT_FALSE(declarationErrors.hasErrors()) << declarationErrors.getErrors()[0].message;
  ASSERT_FALSE(system.getBeforeUpdate().empty());
  std::vector<expression_t> parsed = queries("E<> x > 1");
  ASSERT_EQ(parsed.size(), 1u);
  ASSERT_EQ(errors.getErrors().size(), 1u);
  EXPECT_EQ(errors.getErrors()[0].message, "Incompatible type for comma expression");
  EXPECT_EQ(errors.getErrors()[0].path, "");
  // The diagnostic points at the second element of the comma update, x < 3.
  EXPECT_EQ(errors.getErrors()[0].position, system.getBeforeUpdate()[1].getPosition());
}

} // namespace
} // namespace testing
} // namespace ZOLT

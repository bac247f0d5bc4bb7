// Scalar sets (arrays indexed by them cannot be declared in the model
// language) and the structural comparisons of types.

#include "handmade_fixture.h"

namespace ZOLT {
namespace testing {
namespace {

using ScalarsAndEquivalence = HandmadeSystem;

// The fixture declares s as a scalar set and sa as an array indexed by it, so s is the only index
// type that passes silently.
TEST_F(ScalarsAndEquivalence, ScalarIndexedArrays) {
  // sa is indexed by the scalar set of s.
  expression_t good = binary(ARRAY, id("sa"), id("s"));
  check(good);
  EXPECT_TRUE(errors.getErrors().empty());
  // The element type of sa has base INT.
  EXPECT_TRUE(hasBase(good.getType(), type_t::INT));

  // An integer into a scalar-indexed array, a scalar of another set, and a
  // scalar into an integer-indexed array: "Incompatible type" at the index.
  symbol_t other =
      system.getGlobals().frame.addSymbol("t", type_t::createScalarSet(num(0), num(2)));
  // The two refused indices are a plain integer and a scalar of the freshly added set t. Each is
  // reported at the index's own position, not at the array access.
  std::vector<expression_t> indices = {num(1),
                                       expression_t::createIdentifier(nextPosition(), other)};
  for (const expression_t &index : indices) {
    errors.clear();
    expression_t e = binary(ARRAY, id("sa"), index);
    check(e);
    ASSERT_EQ(messages(), std::vector<std::string>{"Incompatible type"});
    EXPECT_EQ(errors.getErrors()[0].position, index.getPosition());
  }
  errors.clear();
  expression_t s = id("s");
  // The reverse also fails: a scalar cannot index the integer-indexed array a.
  check(binary(ARRAY, id("a"), s));
  ASSERT_EQ(messages(), std::vector<std::string>{"Incompatible type"});
  EXPECT_EQ(errors.getErrors()[0].position, s.getPosition());

  // A Boolean into a scalar-indexed array passes silently; a clock index
  // is refused at the index.
  errors.clear();
  check(binary(ARRAY, id("sa"), id("b")));
  EXPECT_TRUE(errors.getErrors().empty());
  expression_t clockIndex = id("x");
  check(binary(ARRAY, id("a"), clockIndex));
  ASSERT_EQ(messages(), std::vector<std::string>{"Incompatible type"});
  EXPECT_EQ(errors.getErrors()[0].position, clockIndex.getPosition());
}

// A scalar compared with itself is BOOL. Comparing it with an integer is refused, for == and !=
// alike, at the whole comparison rather than at the integer.
TEST_F(ScalarsAndEquivalence, ScalarComparisons) {
  expression_t same = binary(EQ, id("s"), id("s"));
  check(same);
  EXPECT_TRUE(errors.getErrors().empty());
  EXPECT_EQ(same.getType(), type_t::BOOL);
  for (int32_t kind : {EQ, NEQ}) {
    errors.clear();
    expression_t e = binary(kind, id("s"), num(1));
    check(e);
    ASSERT_EQ(messages(), std::vector<std::string>{
                              "Scalars can only be compared to scalars of the same scalarset"});
    EXPECT_EQ(errors.getErrors()[0].position, e.getPosition());
  }
}

// Each row states whether areEquivalent holds. Integer bounds and the int/bool difference are
// ignored, while channel prefixes, array sizes and scalar-set identity matter. Records compare by
// frame: two records over the same frame match, but one over a separate frame with an identical
// field does not.
TEST_F(ScalarsAndEquivalence, EquivalenceOfTypes) {
  auto range = [](int32_t l, int32_t u) { return intRange(l, u); };
  type_t plain = type_t::CHANNEL;
  type_t urgent = type_t::CHANNEL.setPrefix(true, prefix::URGENT);
  type_t broadcast = type_t::CHANNEL.setPrefix(true, prefix::BROADCAST);
  // Setting URGENT again on this type (row at its use) yields an equivalent type, so repeating a
  // prefix changes nothing.
  type_t urgentBroadcast = broadcast.setPrefix(true, prefix::URGENT);
  frame_t fields = frame_t::createFrame();
  fields.addSymbol("f", type_t::INT);
  frame_t sameFields = frame_t::createFrame();
  sameFields.addSymbol("f", type_t::INT);
  type_t record = type_t::createRecord(fields);
  type_t recordAgain = type_t::createRecord(fields);
  type_t otherRecord = type_t::createRecord(sameFields);
  type_t array3 = type_t::createArray(arraySize(3), type_t::INT);
  type_t array3b = type_t::createArray(arraySize(3), type_t::BOOL);
  type_t array4 = type_t::createArray(arraySize(4), type_t::INT);
  // Size 0..N-1 with N an identifier is not equivalent to a literal size 3.
  type_t arrayN = type_t::createArray(type_t::createInteger(num(0), binary(MINUS, id("N"), num(1))),
                                      type_t::INT);
  type_t byScalar = type_t::createArray(scalars, type_t::INT);
  type_t byScalarAgain = type_t::createArray(scalars, type_t::BOOL);
  // A new scalar set, even with these bounds, is distinct from scalars (see the row comparing
  // them).
  type_t byOtherScalar = type_t::createArray(type_t::createScalarSet(num(0), num(2)), type_t::INT);

  struct Case {
    type_t a, b;
    bool equivalent;
  } cases[] = {
      {range(0, 3), range(5, 9), true},
      {type_t::INT, type_t::BOOL, true},
      {type_t::CLOCK, type_t::CLOCK, true},
      {type_t::CLOCK, type_t::INT, false},
      {plain, plain, true},
      {plain, urgent, false},
      {broadcast, urgentBroadcast, false},
      {urgentBroadcast, urgentBroadcast.setPrefix(true, prefix::URGENT), true},
      {plain, type_t::INT, false},
      {record, recordAgain, true},
      {record, otherRecord, false},
      {array3, array3b, true},
      {array3, array4, false},
      {array3, arrayN, false},
      {byScalar, byScalarAgain, true},
      {byScalar, byOtherScalar, false},
      {byScalar, array3, false},
      {scalars, scalars, true},
      {scalars, type_t::createScalarSet(num(0), num(2)), false},
      {scalars, type_t::INT, false},
  };
  // n is printed so a failing row can be found by its position in cases.
  int n = 0;
  for (const Case &c : cases) {
    EXPECT_EQ(areEquivalent(c.a, c.b), c.equivalent) << n;
    ++n;
  }
}

// Clocks take integers and Booleans but not clocks. Integer ranges and Booleans go both ways.
// Records need the same frame, and a scalar needs its own set. Channels and arrays are refused
// even from an identical type.
TEST_F(ScalarsAndEquivalence, AssignmentCompatibility) {
  frame_t fields = frame_t::createFrame();
  fields.addSymbol("f", type_t::INT);
  type_t record = type_t::createRecord(fields);
  struct Case {
    type_t target, value;
    bool compatible;
  } cases[] = {
      {type_t::CLOCK, type_t::INT, true},
      {type_t::CLOCK, type_t::BOOL, true},
      {type_t::CLOCK, type_t::CLOCK, false},
      {intRange(0, 3), type_t::BOOL, true},
      {type_t::BOOL, intRange(0, 3), true},
      {record, type_t::createRecord(fields), true},
      {record, type_t::createRecord(frame_t::createFrame()), false},
      {scalars, scalars, true},
      {scalars, type_t::INT, false},
      {type_t::CHANNEL, type_t::CHANNEL, false},
      {type_t::createArray(arraySize(2), type_t::INT),
       type_t::createArray(arraySize(2), type_t::INT), false},
  };
  int n = 0;
  for (const Case &c : cases) {
    EXPECT_EQ(areAssignmentCompatible(c.target, c.value), c.compatible) << n;
    ++n;
  }
}

// The rows show a nesting: INT and BOOL pass every predicate. INVARIANT is also an invariant with
// rates, a guard and a constraint, and GUARD is also a constraint. INVARIANT_WR passes only
// isInvariantWR. Clock, difference, rate and default types pass none.
TEST_F(ScalarsAndEquivalence, PredicatesOnTheClassChain) {
  struct Case {
    type_t type;
    bool value, invariant, invariantWR, guard, constraint;
  } cases[] = {
      {type_t::INT, true, true, true, true, true},
      {type_t::BOOL, true, true, true, true, true},
      {type_t::INVARIANT, false, true, true, true, true},
      {type_t::INVARIANT_WR, false, false, true, false, false},
      {type_t::GUARD, false, false, false, true, true},
      {type_t::CONSTRAINT, false, false, false, false, true},
      {type_t::CLOCK, false, false, false, false, false},
      {type_t::DIFF, false, false, false, false, false},
      {type_t::RATE, false, false, false, false, false},
      {type_t(), false, false, false, false, false},
  };
  int n = 0;
  for (const Case &c : cases) {
    // num(0) only carries the type set on the next line; its own value plays no part.
    expression_t e = num(0);
    e.setType(c.type);
    EXPECT_EQ(isValue(e), c.value) << n;
    EXPECT_EQ(isInvariant(e), c.invariant) << n;
    EXPECT_EQ(isInvariantWR(e), c.invariantWR) << n;
    EXPECT_EQ(isGuard(e), c.guard) << n;
    EXPECT_EQ(isConstraint(e), c.constraint) << n;
    ++n;
  }
  // An empty expression answers false rather than failing.
  EXPECT_FALSE(isValue(expression_t()));
  EXPECT_FALSE(isClock(expression_t()));
}

} // namespace
} // namespace testing
} // namespace ZOLT

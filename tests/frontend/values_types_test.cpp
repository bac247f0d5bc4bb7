// Types, symbols, frames and ranges.

#include "frontend/constants.h"
#include "frontend/symbols.h"

#include "frontend/expression_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <set>
#include <vector>

namespace {

using namespace ZOLT;
using namespace ZOLT::testing;

// Built once on first call: the 22 predefined type constants in a fixed order.
const std::vector<type_t> &predefinedTypes() {
  static const std::vector<type_t> all = {
      type_t::UNKNOWN,  type_t::VOID,     type_t::CLOCK,      type_t::INT,
      type_t::BOOL,     type_t::LOCATION, type_t::CHANNEL,    type_t::TEMPLATE,
      type_t::INSTANCE, type_t::FUNCTION, type_t::ARRAY,      type_t::RECORD,
      type_t::PROCESS,  type_t::TYPENAME, type_t::INVARIANT,  type_t::INVARIANT_WR,
      type_t::GUARD,    type_t::DIFF,     type_t::CONSTRAINT, type_t::COST,
      type_t::RATE,     type_t::SCALAR};
  return all;
}

// A predefined type used by another static initialiser sees a complete type.
const type_t earlyCopy = type_t::INT;

// Each constant is non-empty, is its own base, has no sub type and no frame, and has none of the
// prefix bits in 0xff set. Every pair is compared, so all 22 are distinct.
TEST(PredefinedTypes, TwentyTwoDistinctTypesThatAreTheirOwnBase) {
  const auto &all = predefinedTypes();
  ASSERT_EQ(22u, all.size());
  for (size_t k = 0; k < all.size(); ++k) {
    ASSERT_FALSE(all[k].empty());
    EXPECT_EQ(all[k], all[k].getBase()) << k;
    EXPECT_TRUE(all[k].getSub().empty());
    EXPECT_TRUE(all[k].getFrame().empty());
    EXPECT_FALSE(all[k].hasPrefix(0xff));
    for (size_t j = 0; j < k; ++j)
      EXPECT_NE(all[j], all[k]) << j << " " << k;
  }
  EXPECT_EQ(type_t::INT, earlyCopy);
}

// Each factory sets its base and keeps its parts where the getters return them. Integer and scalar
// sets keep their bound expressions, records and functions keep their frame, and arrays keep the
// size type and element type. A process type has no range, so its first bound is an empty
// expression.
TEST(TypeFactories, BasesAndFields) {
  frame_t fields = frame_t::createFrame();
  type_t range = type_t::createInteger(num(0), num(3));
  EXPECT_EQ(type_t::INT, range.getBase());
  EXPECT_EQ(0, range.getRange().first.getValue());
  EXPECT_EQ(3, range.getRange().second.getValue());
  type_t scalar = type_t::createScalarSet(num(1), num(4));
  EXPECT_EQ(type_t::SCALAR, scalar.getBase());
  EXPECT_EQ(4, scalar.getRange().second.getValue());
  type_t record = type_t::createRecord(fields);
  EXPECT_EQ(type_t::RECORD, record.getBase());
  EXPECT_EQ(fields, record.getRecordFields());
  type_t function = type_t::createFunction(fields, type_t::BOOL);
  EXPECT_EQ(type_t::FUNCTION, function.getBase());
  EXPECT_EQ(fields, function.getParameters());
  EXPECT_EQ(type_t::BOOL, function.getSub());
  type_t array = type_t::createArray(range, type_t::CLOCK);
  EXPECT_EQ(type_t::ARRAY, array.getBase());
  EXPECT_EQ(range, array.getArraySize());
  EXPECT_EQ(type_t::CLOCK, array.getSub());
  type_t name = type_t::createTypeName(record);
  EXPECT_EQ(type_t::TYPENAME, name.getBase());
  EXPECT_EQ(record, name.getSub());
  EXPECT_EQ(type_t::TEMPLATE, type_t::createTemplate(fields).getBase());
  EXPECT_EQ(fields, type_t::createTemplate(fields).getParameters());
  EXPECT_EQ(type_t::PROCESS, type_t::createProcess(fields).getBase());
  EXPECT_TRUE(type_t::createProcess(fields).getRange().first.empty());
  EXPECT_FALSE(range.hasPrefix(0xff));
}

// Depth counts the levels every walk over a type recurses through.
TEST(TypeFactories, DepthIsOneMoreThanTheDeepestPart) {
  // The empty type, predefined types and integer or scalar ranges have depth 0, so bound
  // expressions are not counted. An array is one more than the deeper of its size and element:
  // array 1, matrix 2, and an array sized by matrix 1 + 2 = 3. Adding a prefix does not change
  // depth.
  const type_t range = type_t::createInteger(num(0), num(3));
  EXPECT_EQ(0, type_t().getDepth());
  EXPECT_EQ(0, type_t::INT.getDepth());
  EXPECT_EQ(0, range.getDepth());
  EXPECT_EQ(0, type_t::createScalarSet(num(0), num(1)).getDepth());
  const type_t array = type_t::createArray(range, type_t::INT);
  const type_t matrix = type_t::createArray(range, array);
  EXPECT_EQ(1, array.getDepth());
  EXPECT_EQ(2, matrix.getDepth());
  EXPECT_EQ(2, matrix.setPrefix(true, prefix::CONSTANT).getDepth());
  // A scalar-set array indexed by an array-typed size still counts the size.
  EXPECT_EQ(3, type_t::createArray(matrix, type_t::BOOL).getDepth());

  // A record is one more than its deepest field, here matrix at 2, giving 3, and an empty or null
  // frame gives 1. A typename of that record gives 4. A function takes the deeper of its
  // parameters and result: record 3 gives 4, array 1 with no parameters gives 2. Template and
  // process count their parameters like records.
  frame_t fields = frame_t::createFrame();
  fields.addSymbol("a", type_t::INT);
  fields.addSymbol("m", matrix);
  fields.addSymbol("b", array);
  const type_t record = type_t::createRecord(fields);
  EXPECT_EQ(3, record.getDepth());
  EXPECT_EQ(1, type_t::createRecord(frame_t::createFrame()).getDepth());
  EXPECT_EQ(1, type_t::createRecord(frame_t()).getDepth());
  EXPECT_EQ(4, type_t::createTypeName(record).getDepth());
  EXPECT_EQ(4, type_t::createFunction(fields, record).getDepth());
  EXPECT_EQ(2, type_t::createFunction(frame_t(), array).getDepth());
  EXPECT_EQ(3, type_t::createTemplate(fields).getDepth());
  EXPECT_EQ(3, type_t::createProcess(fields).getDepth());
  // Symbols added after the type was made are not counted.
  fields.addSymbol("late", type_t::createArray(range, matrix));
  EXPECT_EQ(3, record.getDepth());
}

// setPrefix returns a new type with the same base and leaves its source unchanged. hasPrefix is
// true when any of the given bits is set, so BROADCAST|META matches while META alone does not.
TEST(TypePrefix, SetPrefixCopiesAndKeepsTheBase) {
  type_t constInt = type_t::INT.setPrefix(true, prefix::CONSTANT);
  EXPECT_NE(type_t::INT, constInt);
  EXPECT_EQ(type_t::INT, constInt.getBase());
  EXPECT_TRUE(constInt.hasPrefix(prefix::CONSTANT));
  EXPECT_FALSE(type_t::INT.hasPrefix(prefix::CONSTANT));

  type_t chan = type_t::CHANNEL.setPrefix(true, prefix::URGENT | prefix::BROADCAST);
  EXPECT_TRUE(chan.hasPrefix(prefix::URGENT));
  EXPECT_TRUE(chan.hasPrefix(prefix::BROADCAST | prefix::META)); // any of the bits
  EXPECT_FALSE(chan.hasPrefix(prefix::META));
  type_t plain = chan.setPrefix(false, prefix::URGENT);
  EXPECT_FALSE(plain.hasPrefix(prefix::URGENT));
  EXPECT_TRUE(plain.hasPrefix(prefix::BROADCAST));
  EXPECT_TRUE(chan.hasPrefix(prefix::URGENT)) << "source unchanged";

  type_t range = type_t::createInteger(num(0), num(9));
  type_t constRange = range.setPrefix(true, prefix::CONSTANT);
  // The prefixed copy shares the bound expression nodes of the range, as == on expressions
  // compares identity.
  EXPECT_TRUE(constRange.getRange().second == range.getRange().second) << "range shared";
}

// Ranges and prefixes are not printed. Types without a text form, typenames included, print
// "unknown". Records list "type name;" per field inside braces. Arrays print the element type and
// then the sizes from outer to inner, so an array of scalar-indexed int-indexed bools prints
// "bool[scalar][int]".
TEST(TypeText, Table) {
  frame_t fields = frame_t::createFrame();
  fields.addSymbol("a", type_t::INT);
  fields.addSymbol("b", type_t::BOOL);
  type_t record = type_t::createRecord(fields);
  type_t intRange = type_t::createInteger(num(0), num(2));
  frame_t nested = frame_t::createFrame();
  nested.addSymbol("r", record);
  nested.addSymbol("v", type_t::createArray(intRange, type_t::CLOCK));
  struct Case {
    type_t type;
    const char *text;
  } cases[] = {
      {type_t(), "null"},
      {type_t::INT, "int"},
      {intRange, "int"},
      {type_t::INT.setPrefix(true, prefix::CONSTANT), "int"},
      {type_t::SCALAR, "scalar"},
      {type_t::BOOL, "bool"},
      {type_t::CLOCK, "clock"},
      {type_t::CHANNEL, "channel"},
      {type_t::INVARIANT, "invariant"},
      {type_t::GUARD, "guard"},
      {type_t::DIFF, "diff"},
      {type_t::CONSTRAINT, "constraint"},
      {type_t::LOCATION, "unknown"},
      {type_t::VOID, "unknown"},
      {type_t::INVARIANT_WR, "unknown"},
      {type_t::COST, "unknown"},
      {type_t::createTypeName(type_t::INT), "unknown"},
      {record, "struct { int a; bool b; }"},
      {type_t::createRecord(frame_t::createFrame()), "struct { }"},
      {type_t::createArray(intRange, type_t::INT), "int[int]"},
      {type_t::createArray(type_t::createScalarSet(num(0), num(1)),
                           type_t::createArray(intRange, type_t::BOOL)),
       "bool[scalar][int]"},
      {type_t::createRecord(nested), "struct { struct { int a; bool b; } r; clock[int] v; }"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.text, c.type.toString());
}

// addSymbol stores the name, type, data pointer and owning frame. A copied symbol handle shares
// the node, so setType and setData through the copy are seen through s, and the const getData
// overload agrees.
TEST(Symbol, FieldsAndSharing) {
  frame_t frame = frame_t::createFrame();
  int record = 0;
  symbol_t s = frame.addSymbol("x", type_t::INT, &record);
  EXPECT_EQ("x", s.getName());
  EXPECT_EQ(type_t::INT, s.getType());
  EXPECT_EQ(&record, s.getData());
  EXPECT_EQ(frame, s.getFrame());
  symbol_t copy = s;
  copy.setType(type_t::BOOL);
  copy.setData(nullptr);
  EXPECT_EQ(type_t::BOOL, s.getType());
  EXPECT_EQ(nullptr, static_cast<const symbol_t &>(s).getData());
  EXPECT_TRUE(copy == s);
  EXPECT_TRUE(symbol_t().empty());
}

// Symbols order by creation, not by name, so the set yields z, a, m. An empty symbol sorts before
// any real one, and is never less than itself.
TEST(Symbol, OrderIsCreationOrderNotName) {
  frame_t frame = frame_t::createFrame();
  symbol_t z = frame.addSymbol("z", type_t::INT);
  symbol_t a = frame.addSymbol("a", type_t::INT);
  symbol_t m = frame.addSymbol("m", type_t::INT);
  std::set<symbol_t> set{m, a, z};
  std::vector<std::string> names;
  for (const symbol_t &s : set)
    names.push_back(s.getName());
  EXPECT_EQ((std::vector<std::string>{"z", "a", "m"}), names);
  EXPECT_TRUE(z < a);
  EXPECT_FALSE(a < z);
  EXPECT_FALSE(a < a);
  EXPECT_TRUE(symbol_t() < a);
  EXPECT_FALSE(a < symbol_t());
  EXPECT_FALSE(symbol_t() < symbol_t());
}

// A repeated name keeps both symbols at their own indices, while indexOf and resolve find the
// later one.
TEST(Frame, AddingTheSameNameTwiceKeepsBothAndFindsTheSecond) {
  frame_t frame = frame_t::createFrame();
  symbol_t first = frame.addSymbol("x", type_t::INT);
  symbol_t second = frame.addSymbol("x", type_t::BOOL);
  EXPECT_EQ(2, frame.getSize());
  EXPECT_EQ(first, frame[0]);
  EXPECT_EQ(second, frame[1]);
  EXPECT_EQ(1, frame.indexOf("x"));
  symbol_t found;
  ASSERT_TRUE(frame.resolve("x", found));
  EXPECT_EQ(second, found);
}

// A symbol with an empty name counts toward the size, but indexOf and resolve never find it by
// that name.
TEST(Frame, EmptyNamesAreListedButNeverIndexed) {
  frame_t frame = frame_t::createFrame();
  frame.addSymbol("", type_t::INT);
  EXPECT_EQ(1, frame.getSize());
  EXPECT_EQ(-1, frame.indexOf(""));
  symbol_t out;
  EXPECT_FALSE(frame.resolve("", out));
}

// resolve searches this frame first and then each parent outward, so the child's x shadows the
// grandparent's. On failure it returns false without touching the out argument.
TEST(Frame, ResolveThroughParentsAndShadowing) {
  frame_t grandparent = frame_t::createFrame();
  frame_t parent = frame_t::createFrame(grandparent);
  frame_t child = frame_t::createFrame(parent);
  symbol_t g = grandparent.addSymbol("g", type_t::INT);
  symbol_t outer = grandparent.addSymbol("x", type_t::INT);
  symbol_t inner = child.addSymbol("x", type_t::BOOL);

  symbol_t out;
  ASSERT_TRUE(child.resolve("g", out));
  EXPECT_EQ(g, out);
  ASSERT_TRUE(child.resolve("x", out));
  EXPECT_EQ(inner, out);
  ASSERT_TRUE(parent.resolve("x", out));
  EXPECT_EQ(outer, out);
  EXPECT_EQ(-1, child.indexOf("g")) << "indexOf looks at this frame only";

  symbol_t untouched = g;
  EXPECT_FALSE(child.resolve("nowhere", untouched));
  EXPECT_EQ(g, untouched) << "out argument left as it was";
}

// getParent on a frame made without a parent throws NoParentException rather than returning an
// empty frame.
TEST(Frame, ParentAccess) {
  frame_t root = frame_t::createFrame();
  frame_t child = frame_t::createFrame(root);
  EXPECT_FALSE(root.hasParent());
  EXPECT_TRUE(child.hasParent());
  EXPECT_EQ(root, child.getParent());
  EXPECT_THROW(root.getParent(), NoParentException);
}

// addAll appends the other frame's symbols in order, including the unnamed one, so b holds z, x, y
// and "" and y sits at index 2. The symbols keep their original owner. Adding a frame to itself
// appends each of its three symbols once, giving 6.
TEST(Frame, AddAllSharesSymbolsAndKeepsTheirOwner) {
  frame_t a = frame_t::createFrame();
  frame_t b = frame_t::createFrame();
  symbol_t x = a.addSymbol("x", type_t::INT);
  symbol_t y = a.addSymbol("y", type_t::INT);
  a.addSymbol("", type_t::INT);
  symbol_t z = b.addSymbol("z", type_t::INT);
  b.addAll(a);
  b.addAll(frame_t()); // nothing
  ASSERT_EQ(4, b.getSize());
  EXPECT_EQ(z, b[0]);
  EXPECT_EQ(x, b[1]);
  EXPECT_EQ(y, b[2]);
  EXPECT_EQ(2, b.indexOf("y"));
  EXPECT_EQ(a, x.getFrame()) << "owner stays the other frame";
  a.addAll(a); // a frame added to itself appends each symbol once
  EXPECT_EQ(6, a.getSize());
}

TEST(Range, Operations) {
  // The default range has lower INT32_MAX above upper INT32_MIN, so it is empty and acts as the
  // unit of join. Size is upper - lower + 1, so range_t(0, 5) has 6.
  const range_t empty;
  EXPECT_TRUE(empty.isEmpty());
  EXPECT_EQ(0u, empty.size());
  EXPECT_EQ(INT32_MAX, empty.lower);
  EXPECT_EQ(INT32_MIN, empty.upper);

  EXPECT_EQ(1u, range_t(3).size());
  EXPECT_EQ(range_t(3, 3), range_t(3));
  EXPECT_EQ(6u, range_t(0, 5).size());

  // intersect takes the larger lower and the smaller upper: (0,5) with (7,9) gives (7,5), which is
  // empty with size 0. join takes the smaller lower and the larger upper, covering the gap to give
  // (0,9).
  const range_t meet = range_t(0, 5).intersect(range_t(7, 9));
  EXPECT_EQ(range_t(7, 5), meet);
  EXPECT_TRUE(meet.isEmpty());
  EXPECT_EQ(0u, meet.size());
  EXPECT_EQ(range_t(0, 9), range_t(0, 5).join(range_t(7, 9)));
  EXPECT_EQ(range_t(2, 5), range_t(0, 5).intersect(range_t(2, 8)));
  EXPECT_EQ(range_t(0, 5), empty.join(range_t(0, 5))) << "empty is the unit of join";

  // In each case the result is true exactly when this lower bound is not above the other's,
  // whatever the upper bounds are.
  EXPECT_TRUE(range_t(0, 1).lowerNotAbove(range_t(0, 100)));
  EXPECT_TRUE(range_t(-1, 100).lowerNotAbove(range_t(0, 1)));
  EXPECT_FALSE(range_t(1, 1).lowerNotAbove(range_t(0, 100)));

  EXPECT_TRUE(range_t(0, 5).contains(0));
  EXPECT_TRUE(range_t(0, 5).contains(5));
  EXPECT_FALSE(range_t(0, 5).contains(6));
  EXPECT_FALSE(empty.contains(0));
  EXPECT_NE(range_t(0, 5), range_t(0, 6));

  // Wide ranges: no signed overflow; the full range wraps to 0 (2^32).
  EXPECT_EQ(uint32_t(INT32_MAX) + 1u, range_t(0, INT32_MAX).size());
  EXPECT_EQ(0u, range_t(INT32_MIN, INT32_MAX).size());
  EXPECT_EQ(UINT32_MAX, range_t(INT32_MIN + 1, INT32_MAX).size());
}

// The record type keeps its field frame alive after the frame's own handle leaves scope. The other
// handle keeps the type alive after record is cleared.
TEST(Handles, TypesAndFramesLiveAsLongAsAHandle) {
  type_t record;
  {
    frame_t fields = frame_t::createFrame();
    fields.addSymbol("f", type_t::createInteger(num(0), num(1)));
    record = type_t::createRecord(fields);
  }
  ASSERT_EQ(1, record.getRecordFields().getSize());
  EXPECT_EQ("f", record.getRecordFields()[0].getName());
  type_t other = record;
  record = type_t();
  EXPECT_EQ("struct { int f; }", other.toString());
  other = other; // self-assignment
  EXPECT_EQ(type_t::RECORD, other.getBase());
}

// Moving each kind of handle onto itself through an alias keeps its node, so the frame still lists
// the symbol and the type keeps its INT base.
TEST(Handles, MovingAHandleOntoItselfKeepsTheNode) {
  frame_t frame = frame_t::createFrame();
  symbol_t symbol = frame.addSymbol("x", type_t::createInteger(num(0), num(1)));
  type_t type = symbol.getType();
  frame_t &frameAlias = frame;
  symbol_t &symbolAlias = symbol;
  type_t &typeAlias = type;
  frame = std::move(frameAlias);
  symbol = std::move(symbolAlias);
  type = std::move(typeAlias);
  ASSERT_FALSE(frame.empty());
  ASSERT_FALSE(symbol.empty());
  ASSERT_FALSE(type.empty());
  EXPECT_EQ(symbol, frame[0]);
  EXPECT_EQ("x", symbol.getName());
  EXPECT_EQ(type_t::INT, type.getBase());

  // Moving into another handle leaves the source empty and releases the
  // target's old node.
  type_t target = type_t::createRecord(frame);
  target = std::move(type);
  EXPECT_TRUE(type.empty());
  EXPECT_EQ(type_t::INT, target.getBase());
}

} // namespace

// Expression handles: factories, sizes, designated symbols, deep equality,
// cloning, sharing, and trees too deep for recursive walks.

#include "frontend/expression.h"

#include "frontend/expression_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fuzz/allocation_budget.h"

namespace {

using namespace ZOLT;
using namespace ZOLT::Constants;
using ZOLT::testing::num;
using ZOLT::testing::P;

// Fixture of symbols: a, b, x and i are ints in one frame. s is a record whose fields f (int) and
// g (bool) live in a separate frame, so f is field 0 and g is field 1. arr is an int array indexed
// by int.
struct Names {
  frame_t frame = frame_t::createFrame();
  frame_t fields = frame_t::createFrame();
  symbol_t a, b, x, i, s, f, g, arr;
  type_t record;

  Names() {
    a = frame.addSymbol("a", type_t::INT);
    b = frame.addSymbol("b", type_t::INT);
    x = frame.addSymbol("x", type_t::INT);
    i = frame.addSymbol("i", type_t::INT);
    f = fields.addSymbol("f", type_t::INT);
    g = fields.addSymbol("g", type_t::BOOL);
    record = type_t::createRecord(fields);
    s = frame.addSymbol("s", record);
    arr = frame.addSymbol("arr", type_t::createArray(type_t::INT, type_t::INT));
  }
  // Builds an identifier at the shared test position, typed with the symbol's type.
  expression_t id(const symbol_t &sym) const { return expression_t::createIdentifier(P, sym); }
};

// Operators of type UNKNOWN here: the clone test gives its original a type.
expression_t bin(int32_t kind, expression_t l, expression_t r) {
  return expression_t::createBinary(P, kind, l, r, type_t::UNKNOWN);
}

// A default handle has no node. It reports size 0 and empty text, its copies are empty too, and
// two empty handles count as equal.
TEST(Expression, EmptyHandle) {
  expression_t e;
  EXPECT_TRUE(e.empty());
  EXPECT_EQ(0u, e.getSize());
  EXPECT_EQ("", e.toString());
  expression_t copy = e;
  EXPECT_TRUE(copy.empty());
  EXPECT_TRUE(copy.equal(e));
}

// num sets kind CONSTANT, type INT and position P. An identifier takes its symbol's type, or
// UNKNOWN for an empty symbol. A deadlock is typed CONSTRAINT, while a sync has an empty type and
// direction 1 for SYNC_SEND. A binary node reports value 0 and reaches its children through [] or
// get.
TEST(Expression, FactoriesSetKindValueTypeAndSubExpressions) {
  Names n;
  expression_t c = num(42);
  EXPECT_EQ(CONSTANT, c.getKind());
  EXPECT_EQ(42, c.getValue());
  EXPECT_EQ(type_t::INT, c.getType());
  EXPECT_EQ(P, c.getPosition());

  expression_t unknownId = expression_t::createIdentifier(P, symbol_t());
  EXPECT_EQ(IDENTIFIER, unknownId.getKind());
  EXPECT_EQ(type_t::UNKNOWN, unknownId.getType());
  EXPECT_EQ(n.g.getType(), n.id(n.g).getType());

  expression_t dl = expression_t::createDeadlock(P);
  EXPECT_EQ(DEADLOCK, dl.getKind());
  EXPECT_EQ(type_t::CONSTRAINT, dl.getType());

  expression_t sync = expression_t::createSync(P, n.id(n.a), SYNC_SEND);
  EXPECT_EQ(SYNC, sync.getKind());
  EXPECT_EQ(1, sync.getSyncDirection());
  EXPECT_TRUE(sync.getType().empty());

  expression_t dot = expression_t::createDot(P, n.id(n.s), 1, type_t::BOOL);
  EXPECT_EQ(DOT, dot.getKind());
  EXPECT_EQ(1, dot.getFieldIndex());
  EXPECT_EQ(type_t::BOOL, dot.getType());

  expression_t sum = bin(PLUS, n.id(n.a), num(1));
  EXPECT_EQ(2u, sum.getSize());
  EXPECT_EQ(n.a, sum[0].getSymbol());
  EXPECT_EQ(1, sum.get(1).getValue());
  EXPECT_EQ(0, sum.getValue());
}

// Size counts direct children by kind: constants, identifiers and deadlock have 0, unary operators
// 1, binary operators 2, inline-if 3, and n-ary nodes as many as given. For n-ary nodes getValue
// also returns that count, 3 for both the list and the call.
TEST(Expression, SizesByKind) {
  Names n;
  expression_t list = expression_t::createNary(P, LIST, {num(1), num(2), num(3)}, type_t());
  expression_t call = expression_t::createNary(P, FUNCALL, {n.id(n.a), num(1), num(2)}, type_t());
  expression_t emptyList = expression_t::createNary(P, LIST, {}, type_t());
  struct Case {
    expression_t e;
    uint32_t size;
  } cases[] = {
      {list, 3},
      {call, 3},
      {emptyList, 0},
      {num(0), 0},
      {n.id(n.a), 0},
      {expression_t::createDeadlock(P), 0},
      {expression_t::createUnary(P, NOT, num(1), type_t()), 1},
      {expression_t::createUnary(P, EF, num(1), type_t()), 1},
      {bin(LEADSTO, num(1), num(2)), 2},
      {bin(COMMA, num(1), num(2)), 2},
      {expression_t::createTernary(P, INLINEIF, num(1), num(2), num(3), type_t()), 3},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.size, c.e.getSize()) << c.e.getKind();
  EXPECT_EQ(3, list.getValue());
  EXPECT_EQ(3, call.getValue());
}

// getSymbol follows the operand that names a storage place. Post-increment and post-decrement
// designate nothing, while pre-forms designate their operand. An assignment designates its left
// side, through array indexing down to arr. Inline-if follows its then-operand, comma its second
// operand, and a dot the record field at its index (0 gives f). Sums, constants and calls
// designate nothing.
TEST(Expression, DesignatedSymbol) {
  Names n;
  auto un = [](int32_t kind, expression_t e) {
    return expression_t::createUnary(P, kind, e, type_t::INT);
  };
  struct Case {
    const char *what;
    expression_t e;
    symbol_t expected;
  } cases[] = {
      {"identifier", n.id(n.x), n.x},
      {"post-increment", un(POSTINCREMENT, n.id(n.x)), symbol_t()},
      {"post-decrement", un(POSTDECREMENT, n.id(n.x)), symbol_t()},
      {"pre-increment", un(PREINCREMENT, n.id(n.x)), n.x},
      {"pre-decrement", un(PREDECREMENT, n.id(n.x)), n.x},
      {"assignment to element", bin(ASSIGN, bin(ARRAY, n.id(n.arr), n.id(n.i)), num(0)), n.arr},
      {"compound assignment", bin(ASSPLUS, n.id(n.a), num(2)), n.a},
      {"inline if: then-operand",
       expression_t::createTernary(P, INLINEIF, n.id(n.x), n.id(n.a), n.id(n.b), type_t()), n.a},
      {"comma: second", bin(COMMA, n.id(n.a), n.id(n.b)), n.b},
      {"record field: the field", expression_t::createDot(P, n.id(n.s), 0, type_t::INT), n.f},
      {"sync", expression_t::createSync(P, n.id(n.a), SYNC_RECV), n.a},
      {"sum", bin(PLUS, n.id(n.a), n.id(n.b)), symbol_t()},
      {"constant", num(3), symbol_t()},
      {"call", expression_t::createNary(P, FUNCALL, {n.id(n.a)}, type_t()), symbol_t()},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.expected, c.e.getSymbol()) << c.what;
}

// A dot designates nothing when its operand's type is not a record (UNKNOWN here) or when the
// field index is past the record's fields (5 against two fields).
TEST(Expression, FieldOfOperandWithoutRecordTypeDesignatesNothing) {
  Names n;
  expression_t untyped = expression_t::createIdentifier(P, symbol_t()); // UNKNOWN
  EXPECT_TRUE(expression_t::createDot(P, untyped, 0, type_t()).getSymbol().empty());
  EXPECT_TRUE(expression_t::createDot(P, n.id(n.s), 5, type_t()).getSymbol().empty());
}

// equal compares kind, value, symbol and children in order, but not type or position. == compares
// node identity, so two separately built trees are equal yet not ==.
TEST(Expression, DeepEqualityIgnoresTypesAndPositions) {
  Names n;
  expression_t one = bin(PLUS, n.id(n.a), num(1));
  expression_t two =
      expression_t::createBinary(position_t{9, 9, 9, 9}, PLUS, n.id(n.a), num(1), type_t::BOOL);
  two[1].setType(type_t::CLOCK);
  EXPECT_TRUE(one.equal(two));
  EXPECT_TRUE(two.equal(one));
  EXPECT_FALSE(one == two); // different nodes
  EXPECT_FALSE(one.equal(bin(PLUS, num(1), n.id(n.a))));
  EXPECT_FALSE(one.equal(bin(MINUS, n.id(n.a), num(1))));
  EXPECT_FALSE(one.equal(bin(PLUS, n.id(n.b), num(1))));
  EXPECT_FALSE(one.equal(bin(PLUS, n.id(n.a), num(2))));
  EXPECT_FALSE(expression_t().equal(num(1)));
  EXPECT_FALSE(num(1).equal(expression_t()));
  EXPECT_TRUE(expression_t().equal(expression_t()));
  // Same kind, different sizes: lists of two and three elements.
  EXPECT_FALSE(expression_t::createNary(P, LIST, {num(1), num(2)}, type_t())
                   .equal(expression_t::createNary(P, LIST, {num(1), num(2), num(3)}, type_t())));
}

// clone makes a new top node with its own type field but the same child nodes. Retyping the copy
// leaves the original's type, while retyping copy[0] is seen through original[0].
TEST(Expression, CloneHasItsOwnFieldsButSharesChildren) {
  Names n;
  expression_t original = bin(PLUS, n.id(n.a), num(1));
  original.setType(type_t::INT);
  expression_t copy = original.clone();
  EXPECT_FALSE(copy == original);
  EXPECT_TRUE(copy.equal(original));
  EXPECT_EQ(type_t::INT, copy.getType());
  copy.setType(type_t::BOOL);
  EXPECT_EQ(type_t::INT, original.getType());
  copy[0].setType(type_t::CLOCK);
  EXPECT_EQ(type_t::CLOCK, original[0].getType());
  EXPECT_TRUE(copy[1] == original[1]);
}

// Copies of a handle point at one node, so a setType through f is seen through e. Self-assignment
// and assignment between sharers keep the value 5.
TEST(Expression, HandlesShareTheNode) {
  expression_t e = num(5);
  expression_t f = e;
  f.setType(type_t::BOOL);
  EXPECT_EQ(type_t::BOOL, e.getType());
  f = f; // self-assignment keeps the node
  e = f;
  EXPECT_EQ(5, e.getValue());
  EXPECT_EQ(5, f.getValue());
  expression_t slot = bin(PLUS, num(1), num(2));
  // Writing through the child slot replaces the child in the shared parent node, so a handle
  // copied afterwards sees 7.
  slot[0] = num(7); // replacing a child through the slot is seen by every sharer
  expression_t sharer = slot;
  EXPECT_EQ(7, sharer[0].getValue());
}

TEST(Expression, AssigningAChildOverItsOnlyParentKeepsTheChild) {
  // The handle holds the only reference to the parent, and the child lives
  // in the parent's slot: the child must be taken before the parent goes.
  expression_t e = bin(PLUS, bin(MULT, num(3), num(4)), num(2));
  e = e[0];
  ASSERT_EQ(MULT, e.getKind());
  EXPECT_EQ("3 * 4", e.toString());
  // Moving out of a child slot of a parent held only by this handle works too. The result is the
  // constant 4 from "3 * 4".
  e = std::move(e[1]);
  EXPECT_EQ(4, e.getValue());

  expression_t &alias = e; // moving a handle onto itself keeps the node
  e = std::move(alias);
  ASSERT_FALSE(e.empty());
  EXPECT_EQ(4, e.getValue());
}

// A left-associative chain of `terms` terms: ((x + 1) + 1) + ...
expression_t chain(const expression_t &first, int terms) {
  // For terms of 1 or less the first expression is returned unchanged.
  expression_t e = first;
  for (int k = 1; k < terms; ++k)
    e = bin(PLUS, e, num(1));
  return e;
}

TEST(ExpressionDeepTree, TwoHundredThousandTermsAreBuiltWalkedAndReleased) {
  Names n;
  const int terms = 200000;
  {
    expression_t deep = chain(n.id(n.x), terms);
    expression_t other = chain(n.id(n.x), terms);
    expression_t copy = deep; // sharing copy
    EXPECT_TRUE(deep.equal(other));
    // Replacing the top node's right child changes only the last "+ 1" to "+ 2", which is enough
    // to break deep equality over the whole chain.
    other[1] = num(2);
    EXPECT_FALSE(deep.equal(other));

    const std::string text = deep.toString();
    // The text is "x" plus " + 1" (four characters) for each added term. So terms 3 gives "x + 1 +
    // 1", 9 characters, and 200000 terms give 1 + 4 * 199999.
    EXPECT_EQ(size_t(1 + 4 * (terms - 1)), text.size());
    EXPECT_EQ("x + 1 + 1", text.substr(0, 9));

    // Only x is read, and nothing is written, because a chain of sums holds no assignment.
    std::set<symbol_t> reads, writes;
    deep.collectPossibleReads(reads);
    deep.collectPossibleWrites(writes);
    EXPECT_EQ(std::set<symbol_t>{n.x}, reads);
    EXPECT_TRUE(writes.empty());
    EXPECT_TRUE(deep.refersToAnyOf({n.x}));
    EXPECT_FALSE(deep.changesAnyOf({n.x}));
  } // deep, other and copy released here without recursion
  // A deep right chain of assignments: x = x = ... = 0.
  expression_t right = num(0);
  // Each ASSIGN nests the previous chain as its right operand. The outermost assignment writes x
  // and designates it through its left side.
  for (int k = 0; k < terms; ++k)
    right = bin(ASSIGN, n.id(n.x), right);
  EXPECT_TRUE(right.changesAnyOf({n.x}));
  EXPECT_EQ(n.x, right.getSymbol());
  // A deep chain of pre-increments designates x through every level.
  expression_t inc = n.id(n.x);
  for (int k = 0; k < terms; ++k)
    inc = expression_t::createUnary(P, PREINCREMENT, inc, type_t());
  EXPECT_EQ(n.x, inc.getSymbol());
  EXPECT_TRUE(inc.changesAnyOf({n.x}));
}

// middle is a 1000-term chain that deep extends by 99999 more sums. Clearing deep releases only
// its own nodes, and middle keeps its text of 1 + 4 * 999 characters.
TEST(ExpressionDeepTree, SharedSubtreeOutlivesTheDeepParent) {
  Names n;
  expression_t middle = chain(n.id(n.x), 1000);
  expression_t deep = chain(middle, 100000);
  deep = expression_t(); // releases the top; `middle` stays alive
  EXPECT_EQ(PLUS, middle.getKind());
  EXPECT_EQ(size_t(1 + 4 * 999), middle.toString().size());
}

// Expressions are released from destructors, also while an allocation
// failure unwinds: releasing a tree, deep or wide, shared or not, allocates
// nothing.
TEST(ExpressionDeepTree, ReleasingAllocatesNothing) {
  Names n;
  expression_t shared = chain(n.id(n.x), 100);
  expression_t deep = chain(shared, 100000);
  expression_t wide = bin(PLUS, bin(MINUS, deep, shared), bin(MULT, num(2), deep));
  deep = expression_t();
  // The counter is set up only after deep is cleared, so it sees just the release of wide. That
  // release must make no allocation calls at all, while shared, reached from several places, stays
  // intact.
  fuzz::FailingAllocation counter(SIZE_MAX);
  wide = expression_t();
  EXPECT_EQ(0u, counter.calls());
  EXPECT_EQ(size_t(1 + 4 * 99), shared.toString().size());
}

} // namespace

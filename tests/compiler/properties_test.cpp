// Property forms of clock constraints, guards, invariants and queries.

#include "base/exceptions.h"
#include "compiler/compiler_properties.h"
#include "compiler/network_fixture.h"
#include "frontend/constants.h"
#include "model/clock_expr.h"
#include "model/expression.h"
#include "model/program.h"
#include "model/tctl_expression.h"
#include "model/variables.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

namespace compiler {
namespace testing {
namespace {

using model::ClockExpr;
using model::ClockExprAtom;
using model::OrExpr;
using model::TCTLExpression;
using model::TCTLExpressionAdaptor;
using ZOLT::expression_t;
using ZOLT::type_t;
namespace K = ZOLT::Constants;

// Clock indices: the reference clock 0, then x 1, y 2, z[0] 3, z[1] 4, z[2] 5.
const char *const kModel = R"(
clock x, y;
clock z[3];
int[0,10] c;
int[0,5] n;
int[1,2] k;
bool b;
process P() { state A; init A; }
system P;
)";

// Evaluates without a state; it is used only on the constant parts of atoms.
int32_t value(model::Expression *e) { return e->evaluate(model::statelessView()); }

/// An atom as (i, j, bound, strict) with constant parts evaluated.
struct AtomText {
  // i and j are the clock indices of an atom, read as clock i minus clock j against bound. An
  // index of 0 is the reference clock.
  int32_t i, j, bound;
  bool strict;
  // The clocks that each side may name, which can be more than one for an array element with a
  // variable index.
  std::set<int32_t> iClocks, jClocks;
  // The range of the bound's value; it has one point when the bound is constant.
  int32_t boundMin, boundMax;
};

// Compares every field; context labels the failure with the case.
void expectAtom(const ClockExprAtom &atom, const AtomText &expected, const std::string &context) {
  EXPECT_EQ(value(atom.i.get()), expected.i) << context;
  EXPECT_EQ(value(atom.j.get()), expected.j) << context;
  EXPECT_EQ(value(atom.bound.get()), expected.bound) << context;
  EXPECT_EQ(atom.strict, expected.strict) << context;
  EXPECT_EQ(atom.iClocks, expected.iClocks) << context;
  EXPECT_EQ(atom.jClocks, expected.jClocks) << context;
  EXPECT_EQ(atom.boundMin, expected.boundMin) << context;
  EXPECT_EQ(atom.boundMax, expected.boundMax) << context;
}

class Properties : public ::testing::Test {
protected:
  // Every test compiles kModel afresh, with the process-wide tables emptied first.
  Properties() : model(kModel) {}

  // Parses and type-checks text in the global scope, then builds its property form.
  model::TCTLExpressionHandle property(const std::string &text) {
    return model.compiler->makeTCTLExpression(model.expr(text));
  }

  // Records a failure and returns null when e is not a clock expression; callers ASSERT on the
  // result to stop there.
  static const ClockExpr *clocks(const model::TCTLExpressionHandle &e) {
    const auto *c = dynamic_cast<const ClockExpr *>(e.get());
    EXPECT_NE(c, nullptr);
    return c;
  }

  CompiledModel model;
};

TEST_F(Properties, SingleComparisonsBecomeAtoms) {
  const struct {
    const char *text;
    AtomText atom;
  } cases[] = {
      {"x < 5", {1, 0, 5, true, {1}, {}, 5, 5}},
      {"x <= 5", {1, 0, 5, false, {1}, {}, 5, 5}},
      {"5 < x", {0, 1, -5, true, {}, {1}, -5, -5}},
      {"x > 5", {0, 1, -5, true, {}, {1}, -5, -5}},
      {"x >= 5", {0, 1, -5, false, {}, {1}, -5, -5}},
      {"x - y < 3", {1, 2, 3, true, {1}, {2}, 3, 3}},
      {"x + 2 <= y + 4", {1, 2, 2, false, {1}, {2}, 2, 2}},
      {"z[1] < 3", {4, 0, 3, true, {4}, {}, 3, 3}},
  };
  for (const auto &c : cases) {
    model::TCTLExpressionHandle e = property(c.text);
    const ClockExpr *node = clocks(e);
    ASSERT_NE(node, nullptr) << c.text;
    ASSERT_EQ(node->getAtoms().size(), 1u) << c.text;
    expectAtom(node->getAtoms()[0], c.atom, c.text);
  }
}

TEST_F(Properties, ABoundVariableGivesItsRangeAndTheNegatedBound) {
  // x - y >= c: the atom y - x <= -1 * c with the range [-10, 0].
  model::TCTLExpressionHandle e = property("x - y >= c");
  const ClockExpr *node = clocks(e);
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->getAtoms().size(), 1u);
  const ClockExprAtom &atom = node->getAtoms()[0];
  EXPECT_EQ(value(atom.i.get()), 2);
  EXPECT_EQ(value(atom.j.get()), 1);
  EXPECT_FALSE(atom.strict);
  EXPECT_EQ(atom.iClocks, std::set<int32_t>{2});
  EXPECT_EQ(atom.jClocks, std::set<int32_t>{1});
  EXPECT_EQ(atom.boundMin, -10);
  EXPECT_EQ(atom.boundMax, 0);
  // The bound is kept as the product of the constant -1 and the variable c, and c's range [0,10]
  // negated gives [-10, 0].
  const auto *product = dynamic_cast<const model::Product *>(atom.bound.get());
  ASSERT_NE(product, nullptr);
  EXPECT_EQ(value(product->getLeft()), -1);
  EXPECT_NE(dynamic_cast<const model::RegularVariable *>(product->getRight()), nullptr);
}

TEST_F(Properties, EqualityIsTwoAtomsAndInequalityADisjunction) {
  model::TCTLExpressionHandle eq = property("x == 3");
  const ClockExpr *node = clocks(eq);
  ASSERT_NE(node, nullptr);
  // x == 3 is x <= 3 together with 0 - x <= -3, both non-strict, in one node.
  ASSERT_EQ(node->getAtoms().size(), 2u);
  expectAtom(node->getAtoms()[0], {1, 0, 3, false, {1}, {}, 3, 3}, "x == 3, first");
  expectAtom(node->getAtoms()[1], {0, 1, -3, false, {}, {1}, -3, -3}, "x == 3, second");

  model::TCTLExpressionHandle ne = property("x != 3");
  // x != 3 is x < 3 or x > 3, with strict atoms on each side.
  const auto *disjunction = dynamic_cast<const OrExpr *>(ne.get());
  ASSERT_NE(disjunction, nullptr);
  const auto *left = dynamic_cast<const ClockExpr *>(disjunction->getLeft());
  const auto *right = dynamic_cast<const ClockExpr *>(disjunction->getRight());
  ASSERT_TRUE(left && right);
  expectAtom(left->getAtoms()[0], {1, 0, 3, true, {1}, {}, 3, 3}, "x != 3, left");
  expectAtom(right->getAtoms()[0], {0, 1, -3, true, {}, {1}, -3, -3}, "x != 3, right");
}

TEST_F(Properties, QuantifiersOverClockArraysUnroll) {
  model::TCTLExpressionHandle all = property("forall (i : int[0,1]) z[i] < 3");
  const ClockExpr *node = clocks(all);
  ASSERT_NE(node, nullptr);
  // The forall over i in [0,1] unrolls to z[0] < 3 and z[1] < 3, which are clocks 3 and 4 and
  // merge into one node. The exists form joins the same atoms with OR instead.
  ASSERT_EQ(node->getAtoms().size(), 2u);
  expectAtom(node->getAtoms()[0], {3, 0, 3, true, {3}, {}, 3, 3}, "forall, first");
  expectAtom(node->getAtoms()[1], {4, 0, 3, true, {4}, {}, 3, 3}, "forall, second");

  model::TCTLExpressionHandle some = property("exists (i : int[0,1]) z[i] < 3");
  const auto *disjunction = dynamic_cast<const OrExpr *>(some.get());
  ASSERT_NE(disjunction, nullptr);
  EXPECT_NE(dynamic_cast<const ClockExpr *>(disjunction->getLeft()), nullptr);
  EXPECT_NE(dynamic_cast<const ClockExpr *>(disjunction->getRight()), nullptr);

  // Over empty ranges (which the type checker refuses in a model, so the
  // bound variable is made here): always and never.
  ZOLT::frame_t frame = ZOLT::frame_t::createFrame();
  const ZOLT::position_t at;
  // The range [1,0] has its lower end above its upper end, so q takes no value.
  const ZOLT::symbol_t q =
      frame.addSymbol("q", type_t::createInteger(expression_t::createConstant(at, 1),
                                                 expression_t::createConstant(at, 0)));
  const expression_t body = model.expr("z[0] < 3");
  // Over no values, forall holds and exists does not, and each becomes an adaptor with the
  // constant 1 or 0.
  for (const auto &[kind, expected] : {std::pair<int32_t, int32_t>{K::FORALL, 1}, {K::EXISTS, 0}}) {
    const expression_t empty = expression_t::createBinary(
        at, kind, expression_t::createIdentifier(at, q), body, type_t::INVARIANT);
    model::TCTLExpressionHandle e = model.compiler->makeTCTLExpression(empty);
    const auto *atom = dynamic_cast<const TCTLExpressionAdaptor *>(e.get());
    ASSERT_NE(atom, nullptr) << kind;
    EXPECT_EQ(value(atom->getExpression()), expected) << kind;
    // Its value as an integer is a truth value.
    EXPECT_EQ(model.analyser().getRange(empty), ZOLT::range_t(0, 1));
  }
}

TEST_F(Properties, AClockArrayElementCarriesEveryClockItMayName) {
  model::TCTLExpressionHandle e = property("z[k] < 3");
  const ClockExpr *node = clocks(e);
  ASSERT_NE(node, nullptr);
  // k lies in [1,2], so z[k] may be z[1] or z[2], which are clocks 4 and 5.
  EXPECT_EQ(node->getAtoms()[0].iClocks, (std::set<int32_t>{4, 5}));
  e = property("y - z[k] <= c");
  node = clocks(e);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->getAtoms()[0].iClocks, (std::set<int32_t>{2}));
  EXPECT_EQ(node->getAtoms()[0].jClocks, (std::set<int32_t>{4, 5}));
  // The bound is c itself, and its maximum is the top of c's range [0,10].
  EXPECT_EQ(node->getAtoms()[0].boundMax, 10);
}

TEST_F(Properties, IntegerConditionsAndTheirCombinations) {
  // Conditions with no clock, such as n > 2 or b, become adaptors around the integer expression.
  EXPECT_NE(dynamic_cast<const TCTLExpressionAdaptor *>(property("n > 2").get()), nullptr);
  EXPECT_NE(dynamic_cast<const TCTLExpressionAdaptor *>(property("b").get()), nullptr);

  // x < 5 && n == 2: the conjunction of an atom and an adaptor.
  model::TCTLExpressionHandle mixed = property("x < 5 && n == 2");
  const auto *conjunction = dynamic_cast<const model::AndExpr *>(mixed.get());
  ASSERT_NE(conjunction, nullptr);
  EXPECT_NE(dynamic_cast<const ClockExpr *>(conjunction->getLeft()), nullptr);
  EXPECT_NE(dynamic_cast<const TCTLExpressionAdaptor *>(conjunction->getRight()), nullptr);

  // Two clock conjuncts merge into one node.
  model::TCTLExpressionHandle both = property("x < 5 && y > 1");
  const ClockExpr *merged = clocks(both);
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->getAtoms().size(), 2u);

  // b || x > 5: a disjunction of an adaptor and an atom.
  model::TCTLExpressionHandle either = property("b || x > 5");
  const auto *disjunction = dynamic_cast<const OrExpr *>(either.get());
  ASSERT_NE(disjunction, nullptr);
  EXPECT_NE(dynamic_cast<const TCTLExpressionAdaptor *>(disjunction->getLeft()), nullptr);
  EXPECT_NE(dynamic_cast<const ClockExpr *>(disjunction->getRight()), nullptr);

  // !(x < 5) is x >= 5.
  model::TCTLExpressionHandle negation = property("!(x < 5)");
  const ClockExpr *negated = clocks(negation);
  ASSERT_NE(negated, nullptr);
  // The negation flips both the direction and the strictness: x >= 5 is 0 - x <= -5.
  expectAtom(negated->getAtoms()[0], {0, 1, -5, false, {}, {1}, -5, -5}, "!(x < 5)");
}

TEST_F(Properties, KindsWithoutAPropertyFormRaise) {
  // A deadlock expression has no property form; the test expects the Bug message as shown.
  const expression_t deadlock = expression_t::createDeadlock(ZOLT::position_t());
  try {
    model.compiler->makeTCTLExpression(deadlock);
    FAIL() << "no error";
  } catch (const Bug &bug) {
    EXPECT_STREQ(bug.what(), "Operation 526 not supported.");
  }
  try {
    // x + 1 is not a comparison, so it cannot be normalised.
    model.compiler->normaliseConstraint(model.expr("x + 1"));
    FAIL() << "no error";
  } catch (const Bug &bug) {
    EXPECT_STREQ(bug.what(), "Cannot normalise constraint of this kind");
  }
}

TEST_F(Properties, ClockPartsOfGuards) {
  const expression_t both = model.expr("x < 5 && n == 2");
  // With a single clock conjunct, the clock part is that conjunct itself, here both[0].
  EXPECT_EQ(clockPart(both), both[0]);
  EXPECT_TRUE(clockPart(model.expr("n == 2")).empty());
  // Both a condition without clocks and an empty expression give an empty clock part.
  EXPECT_TRUE(clockPart(expression_t()).empty());
  const expression_t alone = model.expr("x < 5");
  EXPECT_EQ(clockPart(alone), alone);

  // n == 2 && x < 5 && y > 1 && b: the two clock conjuncts, typed GUARD
  // because y > 1 is.
  const expression_t four = model.expr("n == 2 && x < 5 && y > 1 && b");
  const expression_t part = clockPart(four);
  ASSERT_EQ(part.getKind(), K::AND);
  EXPECT_EQ(part[0].toString(), "x < 5");
  EXPECT_EQ(part[1].toString(), "y > 1");
  // The non-clock conjuncts are dropped, and the clock conjuncts are rejoined in their order.
  EXPECT_EQ(part.getType(), type_t::GUARD);

  // A disjunction and a quantifier over clock constraints are their own
  // clock part: the zone restriction is kept.
  const expression_t either = model.expr("b || x > 5");
  EXPECT_EQ(clockPart(either), either);
  const expression_t all = model.expr("forall (i : int[0,2]) z[i] <= 4");
  EXPECT_EQ(clockPart(all), all);
  model::TCTLExpressionHandle unrolled = model.compiler->makeTCTLExpression(clockPart(all));
  const ClockExpr *node = clocks(unrolled);
  ASSERT_NE(node, nullptr);
  // The forall over [0,2] unrolls to three atoms, one for each of z[0], z[1] and z[2].
  EXPECT_EQ(node->getAtoms().size(), 3u);
}

TEST_F(Properties, LongConjunctionsBuildWithoutDeepRecursion) {
  const expression_t atom = model.expr("x < 5");
  const expression_t count = model.expr("n == 2");
  expression_t chain = atom;
  const int terms = 200000;
  // Odd k adds x < 5 and even k adds n == 2. With the first atom, the clock conjuncts number 1 +
  // 100000 = 100001, which is terms / 2 + 1.
  for (int k = 1; k < terms; ++k)
    chain = expression_t::createBinary(atom.getPosition(), K::AND, chain, k % 2 ? atom : count,
                                       type_t::GUARD);
  // The clock part keeps the 100,001 clock conjuncts, which merge into one
  // node.
  const expression_t part = clockPart(chain);
  ASSERT_FALSE(part.empty());
  model::TCTLExpressionHandle partForm = model.compiler->makeTCTLExpression(part);
  const ClockExpr *fromPart = clocks(partForm);
  ASSERT_NE(fromPart, nullptr);
  EXPECT_EQ(fromPart->getAtoms().size(), size_t(terms / 2 + 1));
}

TEST_F(Properties, LongChainsAreBalancedAndOnlyDeepNestingIsRefused) {
  // Property trees are printed, negated and released by recursion. A chain
  // of one operator longer than a thousand operands is built balanced (the
  // same operands in the same order); nesting that no regrouping flattens
  // is refused beyond the limit.
  const expression_t atom = model.expr("x > 5");
  const expression_t other = model.expr("y < 2");
  const std::string message =
      "Expression nesting deeper than " + std::to_string(Compiler::kMaxNesting) + " levels";
  constexpr int terms = 20000;
  expression_t chain = atom;
  for (int k = 1; k < terms; ++k)
    chain = expression_t::createBinary(atom.getPosition(), K::OR, chain, k % 2 ? other : atom,
                                       type_t::CONSTRAINT);
  // The 20,000 operands exceed the thousand that triggers balancing.
  model::TCTLExpressionHandle wide = model.compiler->makeTCTLExpression(chain);
  model::DisjunctList disjuncts;
  wide->collectDisjuncts(disjuncts);
  // Balancing keeps every operand and their order, so disjunct k comes from operand k: x > 5 at
  // even k and y < 2 at odd k.
  ASSERT_EQ(disjuncts.size(), size_t(terms));
  for (size_t k : {size_t(0), size_t(1), size_t(terms - 2), size_t(terms - 1)}) {
    const ClockExpr *c = clocks(disjuncts[k].front());
    ASSERT_NE(c, nullptr);
    if (k % 2 == 0)
      expectAtom(c->getAtoms()[0], {0, 1, -5, true, {}, {1}, -5, -5}, "x > 5");
    else
      expectAtom(c->getAtoms()[0], {2, 0, 2, true, {2}, {}, 2, 2}, "y < 2");
  }
  std::ostringstream printed;
  wide->print(printed);
  // The test expects five characters for each operand and six for each of the 19,999 joins, so
  // balancing adds no extra grouping to the text.
  EXPECT_EQ(printed.str().size(), size_t(terms) * 5 + size_t(terms - 1) * 6);

  // x > 5 || (y < 2 && (x > 5 || (y < 2 && ...))): alternating operators.
  expression_t nested = atom;
  // Alternating AND and OR nest each operator inside the other, so no regrouping can flatten the
  // chain and it must be refused at kMaxNesting.
  for (int k = 1; k < 200000; ++k)
    nested = expression_t::createBinary(atom.getPosition(), k % 2 ? K::AND : K::OR,
                                        k % 2 ? other : atom, nested, type_t::CONSTRAINT);
  try {
    model.compiler->makeTCTLExpression(nested);
    FAIL() << "no error";
  } catch (const RuntimeError &error) {
    EXPECT_EQ(error.what(), message);
  }

  // The negation of more merged atoms than the limit builds: their
  // negations are joined by halves.
  expression_t atoms = atom;
  // A conjunction of 3 × kMaxNesting + 1 atoms. Negated, it yields one disjunct per atom, and its
  // negations are joined by halves so the nesting stays within the limit.
  for (int k = 1; k <= 3 * Compiler::kMaxNesting; ++k)
    atoms = expression_t::createBinary(atom.getPosition(), K::AND, atoms, other, type_t::INVARIANT);
  const expression_t negation =
      expression_t::createUnary(atom.getPosition(), K::NOT, atoms, type_t::CONSTRAINT);
  model::TCTLExpressionHandle negatedAtoms = model.compiler->makeTCTLExpression(negation);
  model::DisjunctList negatedDisjuncts;
  negatedAtoms->collectDisjuncts(negatedDisjuncts);
  EXPECT_EQ(negatedDisjuncts.size(), size_t(3 * Compiler::kMaxNesting + 1));

  // Shorter chains keep the parser's left-nested shape.
  expression_t shallow = atom;
  for (int k = 1; k < 100; ++k)
    shallow =
        expression_t::createBinary(atom.getPosition(), K::OR, shallow, atom, type_t::CONSTRAINT);
  model::TCTLExpressionHandle built = model.compiler->makeTCTLExpression(shallow);
  std::ostringstream text;
  built->print(text);
  // Below the balancing threshold, the first 24 characters of the 100 left-nested operands are all
  // opening parentheses.
  EXPECT_EQ(text.str().substr(0, 24), "((((((((((((((((((((((((");
  const expression_t fewAtoms = expression_t::createUnary(
      atom.getPosition(), K::NOT, model.expr("x < 5 && y < 2"), type_t::CONSTRAINT);
  model::TCTLExpressionHandle negated = model.compiler->makeTCTLExpression(fewAtoms);
  // With only two atoms, the negation is a plain OR of their two negations.
  EXPECT_NE(dynamic_cast<const OrExpr *>(negated.get()), nullptr);
}

} // namespace
} // namespace testing
} // namespace compiler

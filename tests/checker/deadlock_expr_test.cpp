// The deadlock atom as a property expression: negation, text, visitor
// slots, queries compiled through the compiler's factory hook, the diagram
// limit and the life cycle against the diagram package.

#include "deadlock_fixture.h"

#include "base/exceptions.h"
#include "cdd/cdd.h"
#include "checker/deadlock_expr.h"
#include "checker/deadlock_helper.h"
#include "compiler/deadlock_hook.h"
#include "frontend/constants.h"
#include "frontend/expressionbuilder.h"
#include "frontend/parser.h"
#include "model/tctl_visitor.h"
#include "typechecker/typechecker.h"

#include <gtest/gtest.h>

#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace checker {
namespace deadlocktest {
namespace {

constexpr uint32_t kX = 1;

const char *const kModel = R"(clock x; int n;
process P() { state A, B, Z; init A; trans A -> B { guard x < 5; }, B -> A { guard n == 1; }; }
system P;)";

std::string text(const model::TCTLExpression &e) {
  std::ostringstream out;
  out << e;
  return out.str();
}

TEST(DeadlockExpr, NegateTwiceSharesTheHelper) {
  DeadlockModel model(kModel);
  auto *atom = dynamic_cast<CDDDeadlockExpr *>(model.atom.get());
  ASSERT_NE(atom, nullptr);
  model::TCTLExpressionHandle once = atom->negate();
  auto *negation = dynamic_cast<NotDeadlockExpr *>(once.get());
  ASSERT_NE(negation, nullptr);
  model::TCTLExpressionHandle twice = once->negate();
  auto *back = dynamic_cast<CDDDeadlockExpr *>(twice.get());
  ASSERT_NE(back, nullptr);
  EXPECT_NE(back, atom);
  EXPECT_EQ(negation->getHelper(), atom->getHelper());
  EXPECT_EQ(back->getHelper(), atom->getHelper());
  EXPECT_EQ(atom->getHelper()->getSystem(), model.network.get());

  GlobalState *state = model.state({"A"}, {});
  EXPECT_TRUE(back->evaluate(*state));
  EXPECT_FALSE(negation->evaluate(*state));
  state->release();
}

TEST(DeadlockExpr, TextFlagsAndVisitorSlots) {
  DeadlockModel model(kModel);
  model::TCTLExpressionHandle negation = model.atom->negate();
  EXPECT_EQ(text(*model.atom), "deadlock");
  EXPECT_EQ(text(*negation), "not deadlock");
  for (const model::TCTLExpression *e : {model.atom.get(), negation.get()}) {
    EXPECT_FALSE(e->isClockFree());
    EXPECT_FALSE(e->isConvex());
  }

  struct Seen : model::TCTLVisitor {
    std::vector<std::string> calls;
    void visitCDDDeadlock(CDDDeadlockExpr &) override { calls.push_back("deadlock"); }
    void visitNotDeadlock(NotDeadlockExpr &) override { calls.push_back("not"); }
  } seen;
  model.atom->accept(seen);
  negation->accept(seen);
  EXPECT_EQ(seen.calls, (std::vector<std::string>{"deadlock", "not"}));

  model::DisjunctList disjuncts;
  negation->collectDisjuncts(disjuncts);
  ASSERT_EQ(disjuncts.size(), 1u);
  ASSERT_EQ(disjuncts[0].size(), 1u);
  EXPECT_EQ(disjuncts[0][0].get(), negation.get());
}

/// The queries of a text, quantified and type-checked, as the property
/// builder makes them.
class Queries : public ZOLT::ExpressionBuilder {
public:
  explicit Queries(ZOLT::TimedAutomataSystem &system)
      : ZOLT::ExpressionBuilder(system), checker(&system, &errors) {}

  bool isPropertyContext() override { return true; }
  void property(int32_t kind, int32_t) override {
    ASSERT_GE(fragments.size(), 1u);
    ZOLT::expression_t query =
        ZOLT::expression_t::createUnary(position, kind, fragments[0], ZOLT::type_t::UNKNOWN);
    fragments.pop(1);
    checker.checkProperty(query);
    queries.push_back(query);
  }

  ZOLT::ErrorHandler errors;
  ZOLT::TypeChecker checker;
  std::vector<ZOLT::expression_t> queries;
};

/// The operands of the queries in `text`, compiled by the loaded system's
/// compiler.
std::vector<model::TCTLExpressionHandle> compileQueries(DeadlockModel &model,
                                                        const std::string &text) {
  Queries builder(model.parsed);
  builder.setErrorHandler(&builder.errors);
  ZOLT::parsePropertyText(text.c_str(), &builder, &builder.errors);
  for (const ZOLT::diagnostic_t &d : builder.errors.getErrors())
    ADD_FAILURE() << text << ": " << d.message;
  std::vector<model::TCTLExpressionHandle> compiled;
  for (const ZOLT::expression_t &q : builder.queries)
    compiled.push_back(model.loaded->getCompiler()->makeTCTLExpression(q[0]));
  return compiled;
}

TEST(DeadlockExpr, QueriesCompileThroughTheHook) {
  DeadlockModel model(kModel);
  std::vector<model::TCTLExpressionHandle> queries =
      compileQueries(model, "E<> deadlock\nA[] not deadlock\nE<> P.B && deadlock\n");
  ASSERT_EQ(queries.size(), 3u);
  auto *reach = dynamic_cast<CDDDeadlockExpr *>(queries[0].get());
  auto *invariant = dynamic_cast<NotDeadlockExpr *>(queries[1].get());
  ASSERT_NE(reach, nullptr);
  ASSERT_NE(invariant, nullptr);
  EXPECT_EQ(reach->getHelper()->getSystem(), model.network.get());

  // A with x < 5 to leave by: deadlocked from x = 5 on.
  GlobalState *a = model.state({"A"}, {});
  EXPECT_TRUE(queries[0]->evaluate(*a));
  EXPECT_FALSE(queries[1]->evaluate(*a));
  EXPECT_FALSE(queries[2]->evaluate(*a));
  // B (n == 1 never holds): deadlocked; and "P.B && deadlock" holds there.
  GlobalState *b = model.state({"B"}, {});
  EXPECT_TRUE(queries[0]->evaluate(*b));
  EXPECT_FALSE(queries[1]->evaluate(*b));
  EXPECT_TRUE(queries[2]->evaluate(*b));
  // B with n == 1: the edge back to A can be taken from every valuation.
  GlobalState *free = model.state({"B"}, {}, {{"n", 1}});
  EXPECT_FALSE(queries[0]->evaluate(*free));
  EXPECT_TRUE(queries[1]->evaluate(*free));
  a->release();
  b->release();
  free->release();
}

TEST(DeadlockExpr, WithoutTheHookTheCompilerRefusesDeadlock) {
  DeadlockModel model(kModel);
  compiler::setDeadlockFactory(nullptr);
  Queries builder(model.parsed);
  builder.setErrorHandler(&builder.errors);
  ZOLT::parsePropertyText("E<> deadlock\n", &builder, &builder.errors);
  ASSERT_EQ(builder.queries.size(), 1u);
  try {
    model.loaded->getCompiler()->makeTCTLExpression(builder.queries[0][0]);
    ADD_FAILURE() << "no exception";
  } catch (const Bug &e) {
    EXPECT_STREQ(e.what(), "Operation 526 not supported.");
  }
  installDeadlockAtom();
  EXPECT_EQ(compiler::getDeadlockFactory(), &newDeadlockAtom);
  installDeadlockAtom(); // again: nothing changes
  EXPECT_EQ(compiler::getDeadlockFactory(), &newDeadlockAtom);
  EXPECT_NE(dynamic_cast<CDDDeadlockExpr *>(
                model.loaded->getCompiler()->makeTCTLExpression(builder.queries[0][0]).get()),
            nullptr);
}

/// A committed location with `edges` edges guarded x == 1, 3, 5, ...: its
/// region is the zone minus that many points, two intervals per point.
std::string pointGuards(int edges) {
  std::string text = "clock x;\nprocess P() { state C, D; commit C; init C; trans ";
  for (int k = 0; k < edges; ++k)
    text +=
        (k ? ", C -> D { guard x == " : "C -> D { guard x == ") + std::to_string(2 * k + 1) + "; }";
  return text + "; }\nsystem P;\n";
}

TEST(DeadlockExpr, TooManyIntervalsRaiseInsteadOfAnswering) {
  DeadlockModel model(pointGuards(70));
  model::TCTLExpressionHandle negation = model.atom->negate();
  GlobalState *wide = model.state({"C"}, {le(kX, 200)});
  for (model::TCTLExpression *e : {model.atom.get(), negation.get()}) {
    try {
      e->evaluate(*wide);
      ADD_FAILURE() << "no exception from " << text(*e);
    } catch (const RuntimeError &error) {
      EXPECT_STREQ(error.what(), "Deadlock region too complex");
    }
    // The list keeps the state it could not cut (still the list's).
    OwnedStates owned;
    owned.list.push_back(wide->clone());
    EXPECT_THROW(e->restrictStates(owned.list), RuntimeError);
    ASSERT_EQ(owned.list.size(), 1u);
    EXPECT_TRUE(owned.list.front()->equals(*wide));
  }

  // The helper is ready again: x in [0, 10] minus the points 1, 3, 5, 7, 9.
  GlobalState *narrow = model.state({"C"}, {le(kX, 10)});
  EXPECT_TRUE(model.atom->evaluate(*narrow));
  OwnedStates parts;
  DeadlockModel::parts(*model.atom, narrow, parts);
  EXPECT_EQ(parts.list.size(), 6u);
  OwnedStates points;
  DeadlockModel::parts(*negation, narrow, points);
  ASSERT_EQ(points.list.size(), 5u);
  int32_t odd = 1;
  for (GlobalState *p : points.list) {
    EXPECT_EQ(p->zone->at(kX, 0), dbm_weak(odd)) << "x == " << odd;
    EXPECT_EQ(p->zone->at(0, kX), dbm_weak(-odd)) << "x == " << odd;
    odd += 2;
  }
  narrow->release();
  wide->release();
}

// The source invariant cannot be evaluated for n out of a's range: the
// transition then does not count as able to fire, and nothing escapes.
TEST(DeadlockExpr, UnevaluablePredecessorDoesNotCount) {
  DeadlockModel model(R"(clock x; int[0,5] n; int a[2] = {7, 7};
process P() { state A { x <= a[n] }, B; init A; trans A -> B { }; }
system P;)");
  GlobalState *valid = model.state({"A"}, {le(kX, 7)});
  EXPECT_FALSE(model.atom->evaluate(*valid));
  GlobalState *broken = model.state({"A"}, {le(kX, 7)}, {{"n", 5}});
  EXPECT_TRUE(model.atom->evaluate(*broken));
  OwnedStates parts;
  DeadlockModel::parts(*model.atom, broken, parts);
  ASSERT_EQ(parts.list.size(), 1u);
  EXPECT_TRUE(parts.list.front()->equals(*broken));
  valid->release();
  broken->release();
}

// A state text may carry an empty zone: it has no part of either kind.
TEST(DeadlockExpr, EmptyZoneHasNoParts) {
  DeadlockModel model(kModel);
  GlobalState *state = model.state({"B"}, {});
  state->zone->at(kX, 0) = dbm_weak(1);
  state->zone->at(0, kX) = dbm_weak(-2); // 2 <= x <= 1, not closed
  dbm_close(state->zone->bounds(), model.dim());
  ASSERT_TRUE(state->zone->isEmpty());
  model::TCTLExpressionHandle negation = model.atom->negate();
  EXPECT_FALSE(model.atom->evaluate(*state));
  EXPECT_TRUE(negation->evaluate(*state));
  for (model::TCTLExpression *e : {model.atom.get(), negation.get()}) {
    OwnedStates parts;
    DeadlockModel::parts(*e, state, parts);
    EXPECT_TRUE(parts.list.empty()) << text(*e);
  }
  state->release();
}

TEST(DeadlockExpr, UninitialisedDiagramPackageIsMemoryExhaustion) {
  DeadlockModel model(kModel);
  GlobalState *state = model.state({"A"}, {});
  cdd_done(); // as when setting the package up ran out of memory
  EXPECT_THROW(model.atom->evaluate(*state), std::bad_alloc);
  OwnedStates owned;
  owned.list.push_back(state->clone());
  EXPECT_THROW(model.atom->restrictStates(owned.list), std::bad_alloc);
  EXPECT_EQ(owned.list.size(), 1u);
  state->release();
}

TEST(DeadlockExpr, AtomOutlivesTheDiagramPackage) {
  model::TCTLExpressionHandle kept;
  {
    DeadlockModel model(kModel);
    GlobalState *state = model.state({"A"}, {});
    EXPECT_TRUE(model.atom->evaluate(*state));
    state->release();
    kept = model.atom->negate();
    model.atom = nullptr;
    // The loaded system goes here and with it the diagram package.
  }
  EXPECT_FALSE(cdd_is_initialised());
  EXPECT_EQ(text(*kept), "not deadlock");
  kept = nullptr; // the helper, its stages and the system go now
}

} // namespace
} // namespace deadlocktest
} // namespace checker

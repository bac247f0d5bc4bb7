// Property expressions on hand-built states: clock constraints that tighten
// zones (and bounds beyond the DBM's finite range), negation, conjunction
// in place, restriction of state lists, disjunctive normal forms, the
// clock-free and convexity tests, text forms and the visitor's order.

#include <climits>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "base/exceptions.h"
#include "model/clock_expr.h"
#include "model/program_expression.h"
#include "model/tctl_expression.h"
#include "model/tctl_visitor.h"
#include "program_states_fixture.h"

namespace {

using namespace program_states;

ExpressionHandle constant(int32_t v) { return ExpressionHandle(new Constant(v)); }

/// x_i - x_j < bound (strict) or <= bound over fixed clocks, with its range
/// [bound, bound].
ClockExprAtom atom(int32_t i, int32_t j, int32_t bound, bool strict) {
  std::set<int32_t> is, js;
  if (i)
    is.insert(i);
  if (j)
    js.insert(j);
  return ClockExprAtom(constant(i), constant(j), constant(bound), strict, is, js, bound, bound);
}

TCTLExpressionHandle clock(ClockExprAtom a) { return TCTLExpressionHandle(new ClockExpr(a)); }

TCTLExpressionHandle adaptor(int32_t value) {
  return TCTLExpressionHandle(new TCTLExpressionAdaptor(constant(value)));
}

std::string text(const TCTLExpression &e) {
  std::ostringstream out;
  out << e;
  return out.str();
}

/// The atom's fields evaluated (indices and bound are constants here).
struct AtomValues {
  int32_t i, j, bound;
  bool strict;
  bool operator==(const AtomValues &o) const {
    return i == o.i && j == o.j && bound == o.bound && strict == o.strict;
  }
};

AtomValues values(const ClockExprAtom &a) {
  return {a.i->evaluate(statelessView()), a.j->evaluate(statelessView()),
          a.bound->evaluate(statelessView()), a.strict};
}

class PropertyTest : public StateFixture {};

TEST_F(PropertyTest, EvaluateTightensTheZoneOrEmptiesIt) {
  const TCTLExpressionHandle xAbove5 = clock(atom(0, kX, -5, true)); // x > 5
  GlobalState *s = makeState(3, 8);
  EXPECT_TRUE(xAbove5->evaluate(*s));
  EXPECT_EQ(dbm_strict(-5), s->zone->at(0, kX)); // (5, 8]
  EXPECT_EQ(dbm_weak(8), s->zone->at(kX, 0));
  GlobalState *t = makeState(0, 4);
  EXPECT_FALSE(xAbove5->evaluate(*t));
  EXPECT_TRUE(t->zone->isEmpty());
  s->release();
  t->release();
}

TEST_F(PropertyTest, ConstrainZoneAppliesLowerBoundsNonStrict) {
  GlobalState *s = makeState();
  const auto xAbove5 = TCTLExpressionHandle(new ClockExpr(atom(0, kX, -5, true)));
  auto &c = static_cast<ClockExpr &>(*xAbove5);
  region *zone = region::create(dim(), true);
  ASSERT_TRUE(dbm_constrain_one(zone->bounds(), dim(), 0, kX, dbm_weak(-3)));
  ASSERT_TRUE(dbm_constrain_one(zone->bounds(), dim(), kX, 0, dbm_weak(8)));
  EXPECT_TRUE(c.constrainZone(*s, *zone));
  EXPECT_EQ(dbm_weak(-5), zone->at(0, kX)); // [5, 8]
  // An upper bound keeps its strictness; two atoms go in one call.
  auto both = makeConjunction(clock(atom(kX, 0, 7, true)), clock(atom(kY, 0, 2, false)));
  EXPECT_TRUE(static_cast<ClockExpr &>(*both).constrainZone(*s, *zone));
  EXPECT_EQ(dbm_strict(7), zone->at(kX, 0));
  EXPECT_EQ(dbm_weak(2), zone->at(kY, 0));
  // A contradiction empties it.
  auto xBelow5 = clock(atom(kX, 0, 5, true));
  EXPECT_FALSE(static_cast<ClockExpr &>(*xBelow5).constrainZone(*s, *zone));
  // The state's own zone is not touched.
  EXPECT_EQ(dbm_weak(0), s->zone->at(0, kX));
  region::destroy(zone);
  s->release();
}

// No zone holds a bound beyond dbm_MAX_CONSTANT: x <= 2^30 would read as no
// bound and x >= 2^30 as an empty zone, though waiting reaches it. Meeting
// one refuses the check, in both ways of applying an atom.
TEST_F(PropertyTest, BoundsBeyondTheZoneRangeAreRefused) {
  struct Row {
    const char *name;
    ClockExprAtom a;
    const char *message;
  };
  const std::vector<Row> rows = {
      {"x <= 2^30", atom(kX, 0, 1 << 30, false),
       "Clock constant 1073741824 exceeds the zone range (magnitude at most 1073741822)"},
      {"x < 2^31 - 1", atom(kX, 0, INT_MAX, true),
       "Clock constant 2147483647 exceeds the zone range (magnitude at most 1073741822)"},
      {"x - y < 2^30 - 1", atom(kX, kY, (1 << 30) - 1, true),
       "Clock constant 1073741823 exceeds the zone range (magnitude at most 1073741822)"},
      {"x >= 2^30 - 1", atom(0, kX, -(1 << 30) + 1, false),
       "Clock constant 1073741823 exceeds the zone range (magnitude at most 1073741822)"},
      {"x >= 2^31", atom(0, kX, INT_MIN, false),
       "Clock constant 2147483648 exceeds the zone range (magnitude at most 1073741822)"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    GlobalState *s = makeState(2, 8);
    TCTLExpressionHandle e = clock(r.a);
    try {
      e->evaluate(*s);
      ADD_FAILURE() << "evaluated";
    } catch (const CheckRefused &error) {
      EXPECT_STREQ(r.message, error.what());
    }
    region *zone = region::create(dim(), true);
    EXPECT_THROW(static_cast<ClockExpr &>(*e).constrainZone(*s, *zone), CheckRefused);
    region::destroy(zone);
    s->release();
  }
  // The largest bounds a zone holds are applied as they are.
  GlobalState *s = makeState();
  EXPECT_TRUE(clock(atom(kX, 0, dbm_MAX_CONSTANT, false))->evaluate(*s));
  EXPECT_EQ(dbm_weak(dbm_MAX_CONSTANT), s->zone->at(kX, 0));
  EXPECT_TRUE(clock(atom(0, kX, -dbm_MAX_CONSTANT, false))->evaluate(*s));
  EXPECT_EQ(dbm_weak(-dbm_MAX_CONSTANT), s->zone->at(0, kX));
  s->release();
}

TEST_F(PropertyTest, ManyAtomsAreAppliedTogether) {
  // More atoms than fit the inline buffer: x <= 100 - k for k < 40, y >= 1.
  TCTLExpressionHandle e = clock(atom(0, kY, -1, false));
  for (int32_t k = 0; k < 40; ++k)
    e = makeConjunction(e, clock(atom(kX, 0, 100 - k, false)));
  ASSERT_EQ(41u, static_cast<ClockExpr &>(*e).getAtoms().size());
  GlobalState *s = makeState();
  EXPECT_TRUE(e->evaluate(*s));
  EXPECT_EQ(dbm_weak(61), s->zone->at(kX, 0));
  EXPECT_EQ(dbm_weak(-1), s->zone->at(0, kY));
  s->release();
}

TEST_F(PropertyTest, AtomNegation) {
  // x < 3 becomes 0 - x <= -3, with the clock sets swapped.
  const ClockExprAtom n = atom(kX, 0, 3, true).negate();
  EXPECT_EQ((AtomValues{0, kX, -3, false}), values(n));
  EXPECT_TRUE(n.iClocks.empty());
  EXPECT_EQ(std::set<int32_t>{kX}, n.jClocks);
  EXPECT_EQ(-3, n.boundMin);
  EXPECT_EQ(-3, n.boundMax);

  struct Range {
    int32_t min, max, negMin, negMax;
  };
  for (const Range &r : std::vector<Range>{{2, 10, -10, -2},
                                           {-5, INT_MAX, -INT_MAX, 5},
                                           {INT_MIN, 4, INT_MIN, INT_MAX},
                                           {INT_MIN, INT_MIN, INT_MIN, INT_MAX},
                                           {5, INT_MIN, INT_MIN, INT_MAX}}) {
    ClockExprAtom a(constant(kX), constant(0), constant(r.min), false, {kX}, {}, r.min, r.max);
    const ClockExprAtom b = a.negate();
    EXPECT_EQ(r.negMin, b.boundMin) << r.min << " " << r.max;
    EXPECT_EQ(r.negMax, b.boundMax) << r.min << " " << r.max;
  }
}

TEST_F(PropertyTest, ClockExprNegationIsALeftNestedDisjunction) {
  TCTLExpressionHandle one = clock(atom(kX, 0, 3, true));
  TCTLExpressionHandle n1 = one->negate();
  auto *single = dynamic_cast<ClockExpr *>(n1.get());
  ASSERT_NE(nullptr, single);
  ASSERT_EQ(1u, single->getAtoms().size());
  EXPECT_EQ((AtomValues{0, kX, -3, false}), values(single->getAtoms()[0]));

  TCTLExpressionHandle three =
      makeConjunction(makeConjunction(clock(atom(kX, 0, 1, true)), clock(atom(kY, 0, 2, true))),
                      clock(atom(kX, kY, 3, false)));
  TCTLExpressionHandle n3 = three->negate();
  EXPECT_EQ("((clock or clock) or clock)", text(*n3));
  auto *outer = dynamic_cast<OrExpr *>(n3.get());
  ASSERT_NE(nullptr, outer);
  auto *inner = dynamic_cast<OrExpr *>(outer->getLeft());
  ASSERT_NE(nullptr, inner);
  auto first = static_cast<ClockExpr *>(inner->getLeft())->getAtoms()[0];
  auto second = static_cast<ClockExpr *>(inner->getRight())->getAtoms()[0];
  auto third = static_cast<ClockExpr *>(outer->getRight())->getAtoms()[0];
  EXPECT_EQ((AtomValues{0, kX, -1, false}), values(first));
  EXPECT_EQ((AtomValues{0, kY, -2, false}), values(second));
  EXPECT_EQ((AtomValues{kY, kX, -3, true}), values(third));
}

class Recorder final : public TCTLVisitor {
public:
  std::string log;
  void visitClock(ClockExpr &) override { log += "C"; }
  void visitAnd(AndExpr &) override { log += "&"; }
  void visitOr(OrExpr &) override { log += "|"; }
  void visitAdaptor(TCTLExpressionAdaptor &) override { log += "E"; }
};

TEST_F(PropertyTest, NegationsOfVeryLongConjunctionsStayShallow) {
  // A query may conjoin a hundred thousand clock conditions (one ClockExpr
  // of that many atoms); the checker negates it. Printing, evaluating,
  // visiting and releasing the negation must not recurse once per atom.
  constexpr int32_t n = 100000;
  TCTLExpressionHandle all = clock(atom(kX, 0, 1, false));
  for (int32_t k = 1; k < n; ++k)
    all = makeConjunction(all, clock(atom(kX, 0, 1 + k % 7, false)));
  ASSERT_EQ(size_t(n), static_cast<ClockExpr &>(*all).getAtoms().size());
  TCTLExpressionHandle negation = all->negate();

  std::ostringstream printed;
  printed << *negation;
  EXPECT_EQ(size_t(n) * std::string("clock").size() + size_t(n - 1) * std::string("( or )").size(),
            printed.str().size());
  DisjunctList disjuncts;
  negation->collectDisjuncts(disjuncts);
  ASSERT_EQ(size_t(n), disjuncts.size());
  // In atom order: the first disjunct negates x <= 1, the last x <= 1 + (n-1) % 7.
  EXPECT_EQ((AtomValues{0, kX, -1, true}),
            values(static_cast<ClockExpr &>(*disjuncts.front().front()).getAtoms()[0]));
  EXPECT_EQ((AtomValues{0, kX, -(1 + (n - 1) % 7), true}),
            values(static_cast<ClockExpr &>(*disjuncts.back().front()).getAtoms()[0]));
  EXPECT_FALSE(negation->isClockFree());
  Recorder r;
  negation->accept(r);
  EXPECT_EQ(size_t(n) + size_t(n - 1), r.log.size());

  GlobalState *s = makeState(3, 8); // x in [3, 8]: x > 1 holds there
  EXPECT_TRUE(negation->evaluate(*s));
  EXPECT_EQ(dbm_weak(8), s->zone->at(kX, 0));
  s->release();

  negation = nullptr;
}

TEST_F(PropertyTest, DisjunctionNegationMergesIntoOneClockExpr) {
  // not(x < 3 or y <= 2) = x >= 3 and y > 2, in that order.
  TCTLExpressionHandle e(new OrExpr(clock(atom(kX, 0, 3, true)), clock(atom(kY, 0, 2, false))));
  TCTLExpressionHandle n = e->negate();
  auto *c = dynamic_cast<ClockExpr *>(n.get());
  ASSERT_NE(nullptr, c);
  ASSERT_EQ(2u, c->getAtoms().size());
  EXPECT_EQ((AtomValues{0, kX, -3, false}), values(c->getAtoms()[0]));
  EXPECT_EQ((AtomValues{0, kY, -2, true}), values(c->getAtoms()[1]));

  // not(a and b) = not a or not b; not(adaptor) flips the value.
  TCTLExpressionHandle conj(new AndExpr(adaptor(1), clock(atom(kX, 0, 3, true))));
  EXPECT_EQ("(expr or clock)", text(*conj->negate()));
  GlobalState *s = makeState();
  EXPECT_FALSE(adaptor(5)->negate()->evaluate(*s));
  EXPECT_TRUE(adaptor(0)->negate()->evaluate(*s));
  s->release();
}

class DerivedClock final : public ClockExpr {
public:
  using ClockExpr::ClockExpr;
};

TEST_F(PropertyTest, MakeConjunctionMergesExactClockExprsInPlace) {
  TCTLExpressionHandle left = clock(atom(kX, 0, 3, true));
  TCTLExpressionHandle right = clock(atom(kY, 0, 4, false));
  TCTLExpressionHandle merged = makeConjunction(left, right);
  EXPECT_EQ(left, merged); // changed in place
  ASSERT_EQ(2u, static_cast<ClockExpr &>(*left).getAtoms().size());
  EXPECT_EQ((AtomValues{kY, 0, 4, false}), values(static_cast<ClockExpr &>(*left).getAtoms()[1]));
  EXPECT_EQ(1u, static_cast<ClockExpr &>(*right).getAtoms().size());

  // Anything else, a subclass of ClockExpr included, gives an AndExpr.
  TCTLExpressionHandle derived(new DerivedClock(atom(kY, 0, 1, true)));
  for (const TCTLExpressionHandle &other : {adaptor(1), derived}) {
    TCTLExpressionHandle c = clock(atom(kX, 0, 3, true));
    TCTLExpressionHandle r = makeConjunction(c, other);
    EXPECT_NE(nullptr, dynamic_cast<AndExpr *>(r.get()));
    EXPECT_EQ(1u, static_cast<ClockExpr &>(*c).getAtoms().size());
  }
}

TEST_F(PropertyTest, ClockFreeAndConvexTable) {
  const TCTLExpressionHandle free = adaptor(1);
  const TCTLExpressionHandle convex = clock(atom(kX, 0, 3, true));
  auto orOf = [](TCTLExpressionHandle l, TCTLExpressionHandle r) {
    return TCTLExpressionHandle(new OrExpr(l, r));
  };
  auto andOf = [](TCTLExpressionHandle l, TCTLExpressionHandle r) {
    return TCTLExpressionHandle(new AndExpr(l, r));
  };
  struct Row {
    const char *name;
    TCTLExpressionHandle e;
    bool clockFree, isConvex;
  };
  const std::vector<Row> rows = {
      {"adaptor", free, true, true},
      {"clock", convex, false, true},
      {"free and free", andOf(free, free), true, true},
      {"free and clock", andOf(free, convex), false, true},
      {"clock and clock", andOf(convex, convex), false, true},
      {"free or free", orOf(free, free), true, true},
      {"free or clock", orOf(free, convex), false, true},
      {"clock or free", orOf(convex, free), false, false},
      {"clock or clock", orOf(convex, convex), false, false},
      {"(clock or free) and clock", andOf(orOf(convex, free), convex), false, false},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.clockFree, r.e->isClockFree());
    EXPECT_EQ(r.isConvex, r.e->isConvex());
  }
}

TEST_F(PropertyTest, PrintForms) {
  const TCTLExpressionHandle c = clock(atom(kX, 0, 3, true));
  EXPECT_EQ("expr", text(*adaptor(1)));
  EXPECT_EQ("clock", text(*c));
  EXPECT_EQ("(expr and clock)", text(AndExpr(adaptor(1), c)));
  EXPECT_EQ("(clock or (expr and expr))",
            text(OrExpr(c, TCTLExpressionHandle(new AndExpr(adaptor(0), adaptor(1))))));
  EXPECT_EQ("((NULL) or clock)", text(OrExpr(nullptr, c)));
  EXPECT_EQ("(expr or (NULL))", text(OrExpr(adaptor(1), nullptr)));
}

TEST_F(PropertyTest, CollectDisjunctsMultipliesOut) {
  const TCTLExpressionHandle a = adaptor(1), b = adaptor(2), c = adaptor(3), d = adaptor(4);
  DisjunctList lone;
  a->collectDisjuncts(lone);
  ASSERT_EQ(1u, lone.size());
  EXPECT_EQ((Disjunct{a}), lone[0]);

  DisjunctList conj;
  TCTLExpressionHandle(new AndExpr(a, b))->collectDisjuncts(conj);
  ASSERT_EQ(1u, conj.size());
  EXPECT_EQ((Disjunct{a, b}), conj[0]);

  DisjunctList product;
  TCTLExpressionHandle ab(new OrExpr(a, b)), cd(new OrExpr(c, d));
  TCTLExpressionHandle(new AndExpr(ab, cd))->collectDisjuncts(product);
  EXPECT_EQ((DisjunctList{{a, c}, {a, d}, {b, c}, {b, d}}), product);

  // An OrExpr appends after what the list held.
  ab->collectDisjuncts(product);
  ASSERT_EQ(6u, product.size());
  EXPECT_EQ((Disjunct{b}), product[5]);
}

TEST_F(PropertyTest, VisitorWalksInPostOrder) {
  const TCTLExpressionHandle c = clock(atom(kX, 0, 3, true));
  TCTLExpressionHandle e(new AndExpr(TCTLExpressionHandle(new OrExpr(adaptor(1), c)), adaptor(0)));
  Recorder r;
  e->accept(r);
  EXPECT_EQ("EC|E&", r.log);
}

// -- restrictStates -----------------------------------------------------------

class RestrictTest : public PropertyTest {
protected:
  void TearDown() override {
    for (GlobalState *s : list)
      s->release();
    list.clear();
    PropertyTest::TearDown();
  }
  int32_t upper(GlobalState *s) { return s->zone->at(kX, 0); }

  StateList list;
};

TEST_F(RestrictTest, EmptyListStaysEmptyAndMakesNoCopies) {
  TCTLExpressionHandle e(new OrExpr(adaptor(1), clock(atom(kX, 0, 3, true))));
  const size_t blocks = system->stateBlockCount();
  e->restrictStates(list);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(blocks, system->stateBlockCount());
  clock(atom(kX, 0, 3, true))->restrictStates(list);
  TCTLExpressionHandle(new AndExpr(adaptor(1), adaptor(0)))->restrictStates(list);
  EXPECT_TRUE(list.empty());
}

TEST_F(RestrictTest, DefaultKeepsSatisfyingStatesTightenedAndReleasesTheRest) {
  GlobalState *low = makeState(0, 2), *high = makeState(6, 9), *wide = makeState(0, 9);
  list = {low, high, wide};
  const size_t freeBefore = system->freeStateCount();
  clock(atom(kX, 0, 4, false))->restrictStates(list); // x <= 4
  EXPECT_EQ((StateList{low, wide}), list);
  EXPECT_EQ(dbm_weak(4), upper(wide));
  EXPECT_EQ(freeBefore + 1, system->freeStateCount()); // `high` given back

  adaptor(0)->restrictStates(list);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(freeBefore + 3, system->freeStateCount());
}

TEST_F(RestrictTest, DisjunctionKeepsOneStateWhenBothSidesKeepTheWholeZone) {
  GlobalState *s = makeState(0, 9);
  list = {s};
  TCTLExpressionHandle(new OrExpr(adaptor(1), adaptor(1)))->restrictStates(list);
  ASSERT_EQ(1u, list.size());
  EXPECT_NE(s, list.front()); // the right-hand copy survives, the original is back
  EXPECT_EQ(dbm_weak(9), upper(list.front()));
}

TEST_F(RestrictTest, DisjunctionDropsCoveredPartsAndAppendsTheRestAtTheEnd) {
  struct Start {
    int32_t trace, hi; // a state x in [0, hi] reached by that trace step
  };
  auto run = [&](TCTLExpressionHandle l, TCTLExpressionHandle r, std::vector<Start> starts) {
    for (GlobalState *s : list)
      s->release();
    list.clear();
    for (const Start &st : starts) {
      GlobalState *s = makeState(0, st.hi);
      s->traceIndex = st.trace;
      list.push_back(s);
    }
    TCTLExpressionHandle(new OrExpr(l, r))->restrictStates(list);
    std::vector<int32_t> uppers;
    for (GlobalState *s : list)
      uppers.push_back(dbm_raw_to_bound(upper(s)));
    return uppers;
  };
  const TCTLExpressionHandle all = adaptor(1), upTo5 = clock(atom(kX, 0, 5, false)),
                             from3 = clock(atom(0, kX, -3, false));
  // Left covers the copy: the copy is dropped.
  EXPECT_EQ((std::vector<int32_t>{9}), run(all, upTo5, {{0, 9}}));
  // The copy covers the left result: the left result is dropped.
  EXPECT_EQ((std::vector<int32_t>{9}), run(upTo5, all, {{0, 9}}));
  // Neither covers the other: both, the copy at the end.
  EXPECT_EQ((std::vector<int32_t>{5, 9}), run(upTo5, from3, {{0, 9}}));
  // Two states: the copies follow all left results, in order.
  EXPECT_EQ((std::vector<int32_t>{5, 5, 9, 9}), run(upTo5, from3, {{0, 9}, {1, 9}}));
  // Only states of the same trace step are compared: the left result [0, 5]
  // of the second state would cover the copy [0, 2] of the first.
  EXPECT_EQ((std::vector<int32_t>{2, 9}), run(upTo5, all, {{1, 2}, {2, 9}}));
}

TEST_F(RestrictTest, EvaluationErrorsPassThroughAndLoseNoCopy) {
  // An adaptor over byte code dividing by zero.
  auto p = program();
  {
    OptimiserSwitch off(false);
    p->append(1, Opcode::kPush, 1);
    p->append(1, Opcode::kPush, 0);
    p->append(1, Opcode::kDiv);
    p->append(1, Opcode::kHalt);
  }
  TCTLExpressionHandle failing(
      new TCTLExpressionAdaptor(ExpressionHandle(new ProgramExpression(p, 0))));
  GlobalState *s = makeState();
  EXPECT_THROW(failing->evaluate(*s), CannotEvaluateExpression);
  list = {s};
  const size_t blocks = system->stateBlockCount();
  const size_t freeBefore = system->freeStateCount();
  EXPECT_THROW(TCTLExpressionHandle(new OrExpr(adaptor(1), failing))->restrictStates(list),
               CannotEvaluateExpression);
  EXPECT_EQ((StateList{s}), list);
  // The copy was made and given back.
  EXPECT_EQ(blocks + 1, system->stateBlockCount());
  EXPECT_EQ(freeBefore + 1, system->freeStateCount());
}

} // namespace

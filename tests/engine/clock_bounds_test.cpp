// Clock bounds of constraints, and the stages that use them: active-clock
// reduction and the three extrapolations.
#include "exploration_harness.h"
#include "network_fixture.h"

#include "base/exceptions.h"
#include "dbm/dbm.h"
#include "engine/active_clock_filter.h"
#include "engine/normalisation_filters.h"
#include "engine/normalisation_info.h"
#include "model/clock_expr.h"
#include "model/edge.h"
#include "pipeline/keys.h"

#include <gtest/gtest.h>

namespace enginetest {
namespace {

using engine::DifferenceConstraint;
using engine::kUnsetBound;
using engine::NormalisationInfo;
using model::TCTLExpressionHandle;

// U marks a clock that no atom gave a constant; every expected bound vector below uses it that
// way.
constexpr int32_t U = kUnsetBound;

// Builds the atom "sum of clocks in is minus sum of clocks in js, bound by a constant in [lo,
// hi]", strict or not. The three expression arguments are constants, so only the clock sets, the
// range and strictness vary between tests.
TCTLExpressionHandle atom(std::set<int32_t> is, std::set<int32_t> js, int32_t lo, int32_t hi,
                          bool strict) {
  model::ClockExprAtom a(constant(0), constant(0), constant(lo), strict, is, js, lo, hi);
  return TCTLExpressionHandle(new model::ClockExpr(a));
}
TCTLExpressionHandle both(TCTLExpressionHandle a, TCTLExpressionHandle b) {
  return TCTLExpressionHandle(new model::AndExpr(a, b));
}

// Bounds use the usual DBM encoding: le(c) = 2c + 1 and lt(c) = 2c. For example le(2) = 5 and
// lt(2) = 4, so at equal constants the strict bound compares smaller, that is, tighter.
int32_t le(int32_t c) { return 2 * c + 1; }
int32_t lt(int32_t c) { return 2 * c; }

/// Keeps every state that reaches it, in order; the test releases them.
struct Kept : pipeline::Sink<model::GlobalState> {
  // The pointer is kept without a clone, so the test owns each state and must release it.
  bool put(model::GlobalState *s) override { return kept.push_back(s), true; }
  std::vector<model::GlobalState *> kept;
};

// lower and upper are indexed like the clock table, with entry 0 for the reference clock;
// differences holds every constraint the split stage will later cut on.
struct BoundsCase {
  const char *what;
  TCTLExpressionHandle expression;
  std::vector<int32_t> lower, upper;
  std::set<DifferenceConstraint> differences;
};

TEST(NormalisationInfo, RecordsTheConstantsOfEachKindOfAtom) {
  Network net({"x", "y", "z"}, {}, {}); // the clock table: reference, x, y, z
  net.addProcess("P", {"A"}, {});
  net.finish();
  // Worked cases: x == 5 is two atoms, where x <= 5 sets upper[x] and 0 - x <= -5 sets lower[x].
  // For x - y <= k with k in [-1, 2], x gets 2 (the largest k) and y gets 1 (the negated smallest
  // k), and each k is recorded in both orientations. The single bound x - y < -2 is recorded only
  // as y - x <= 2. Two clocks in i give one constraint per (i, z) pair.
  std::vector<BoundsCase> cases = {
      {"x == 5",
       both(atom({1}, {}, 5, 5, false), atom({}, {1}, -5, -5, false)),
       {0, 5, U, U},
       {0, 5, U, U},
       {}},
      {"x < 3", atom({1}, {}, 3, 3, true), {0, U, U, U}, {0, 3, U, U}, {}},
      {"y > 4", atom({}, {2}, -4, -4, true), {0, U, 4, U}, {0, U, U, U}, {}},
      {"x - y <= k, k in [-1, 2]",
       atom({1}, {2}, -1, 2, false),
       {0, 2, 1, U},
       {0, 2, 1, U},
       {{1, 2, le(-1)},
        {1, 2, le(0)},
        {1, 2, le(1)},
        {1, 2, le(2)},
        {2, 1, lt(1)},
        {2, 1, lt(0)},
        {2, 1, lt(-1)},
        {2, 1, lt(-2)}}},
      {"x - y < 3", atom({1}, {2}, 3, 3, true), {0, 3, U, U}, {0, 3, U, U}, {{1, 2, lt(3)}}},
      {"x - y < -2", atom({1}, {2}, -2, -2, true), {0, U, 2, U}, {0, U, 2, U}, {{2, 1, le(2)}}},
      {"x - z <= k, k in [1, 2]: both i and j",
       atom({1, 2}, {3}, 1, 2, false),
       {0, 2, 2, U},
       {0, 2, 2, U},
       {{1, 3, le(1)}, {1, 3, le(2)}, {2, 3, le(1)}, {2, 3, le(2)}}},
  };
  // Visiting a second time must change nothing: bounds are merged by maximum and differences is a
  // set, so a model whose atoms repeat records nothing new.
  for (const BoundsCase &c : cases) {
    NormalisationInfo info;
    c.expression->accept(info);
    EXPECT_EQ(info.maxLower, c.lower) << c.what;
    EXPECT_EQ(info.maxUpper, c.upper) << c.what;
    EXPECT_EQ(info.differences, c.differences) << c.what;
    NormalisationInfo twice = info;
    c.expression->accept(twice);
    EXPECT_TRUE(twice == info) << c.what << ": visiting again changes nothing";
  }
}

TEST(NormalisationInfo, ExtremeConstantsAreClampedNotOverflowed) {
  Network net({"x", "y"}, {}, {});
  net.addProcess("P", {"A"}, {});
  net.finish();
  NormalisationInfo info;
  // The lower bound of x would be the negation of INT32_MIN, which int32 cannot hold, so it is
  // stored as kNoConstantLimit instead. The same happens to y through the difference atom.
  atom({}, {1}, INT32_MIN, INT32_MIN, false)->accept(info);
  atom({1}, {2}, INT32_MIN, INT32_MIN + 1, true)->accept(info);
  EXPECT_EQ(info.maxLower[1], engine::kNoConstantLimit);
  EXPECT_EQ(info.maxLower[2], engine::kNoConstantLimit);
  EXPECT_TRUE(info.differences.empty()) << "no zone holds these bounds: refused when met";
  // A range reaching beyond the zone range records the part a zone holds.
  atom({1}, {2}, dbm_MAX_CONSTANT - 1, INT32_MAX, false)->accept(info);
  EXPECT_EQ(info.differences, (std::set<DifferenceConstraint>{{1, 2, le(dbm_MAX_CONSTANT - 1)},
                                                              {1, 2, le(dbm_MAX_CONSTANT)}}));
}

// Extrapolation is sound only for the difference constraints it splits on,
// so a bound range is recorded whole or the check is refused.
TEST(NormalisationInfo, EveryConstantOfADifferenceRangeOrARefusal) {
  Network net({"x", "y"}, {}, {});
  net.addProcess("P", {"A"}, {});
  net.finish();
  // [1, most] has exactly most constants and is accepted whole; [0, most] has one more and must
  // throw rather than record part of the range.
  const int64_t most = NormalisationInfo::kMaxDifferenceConstants;
  NormalisationInfo info;
  atom({1}, {2}, 1, int32_t(most), false)->accept(info);
  ASSERT_EQ(info.differences.size(), size_t(most));
  EXPECT_EQ(info.differences.count({1, 2, le(int32_t(most / 2))}), 1u) << "the middle too";
  // The same info is used for both refusals, so each throw has to leave it usable for the next
  // accept.
  NormalisationInfo refused;
  try {
    atom({1}, {2}, 0, int32_t(most), false)->accept(refused);
    FAIL() << "a range of 131073 constants";
  } catch (const CheckRefused &e) {
    EXPECT_STREQ("Clock difference bound may take 131073 values (at most 131072)", e.what());
  }
  try {
    atom({1}, {2}, INT32_MIN, INT32_MAX, true)->accept(refused);
    FAIL() << "the whole range";
  } catch (const CheckRefused &e) {
    EXPECT_STREQ("Clock difference bound may take 2147483645 values (at most 131072)", e.what());
  }
}

TEST(NormalisationInfo, ModelWalkAndEquality) {
  {
    Network none({}, {}, {});
    none.addProcess("P", {"A"}, {});
    none.finish();
    NormalisationInfo info;
    // The bound vectors get one entry per clock of the finished network plus the reference, so
    // with no clocks only entry 0 remains.
    EXPECT_EQ(info.maxLower, std::vector<int32_t>{0}) << "a model without clocks: one entry";
    EXPECT_EQ(info.maxUpper, std::vector<int32_t>{0});
  }
  Network net({"x", "y"}, {}, {});
  // The invariant x <= 7 on A gives upper[x] = 7. The guard x - y < 2 on ab gives lower[x] = 2 and
  // the single recorded difference.
  net.addProcess("P", {LocationSpec("A", false, false, clockBound(1, 0, 7, false)), "B"},
                 {EdgeSpec("ab", 0, 1).clockGuard(clockBound(1, 2, 2, true))});
  net.finish();
  NormalisationInfo walked, again;
  net.system()->accept(walked);
  net.system()->accept(again);
  EXPECT_EQ(walked.maxUpper[1], 7);
  EXPECT_EQ(walked.maxLower[1], 2);
  EXPECT_EQ(walked.differences.size(), 1u);
  EXPECT_TRUE(walked == again);
  NormalisationInfo extra = walked;
  // Equality compares the difference set as well as both bound vectors, and vectors of another
  // length never compare equal.
  extra.differences.insert({2, 1, 1});
  EXPECT_FALSE(extra == walked);
  NormalisationInfo wider = walked;
  wider.maxLower.push_back(U);
  wider.maxUpper.push_back(U);
  EXPECT_FALSE(wider == walked);
}

// -- Stages ---------------------------------------------------------------------

/// Sets SYSTEM and EXPRESSION_INFO on a stage, connects it and activates it.
template <class Stage>
void configure(Stage &stage, model::System *system, const NormalisationInfo &info,
               pipeline::Sink<model::GlobalState> *out) {
  stage.setProperty(pipeline::keys::SYSTEM, system);
  // The stage receives a pointer to this local copy, which dies when configure returns. A stage
  // used with this helper must therefore take what it needs from it by the time activate returns.
  NormalisationInfo copy = info;
  stage.setProperty(pipeline::keys::EXPRESSION_INFO, &copy);
  stage.connect(out);
  stage.activate();
}

/// A state at the given locations whose zone is `constraints` on top of
/// "every clock >= 0".
model::GlobalState *stateWith(const Network &net, std::vector<int32_t> locations,
                              std::vector<ClockConstraint> constraints) {
  // dbm_init resets the zone to "every clock >= 0" whatever the initial state held. constrain must
  // then leave the zone non-empty, or the EXPECT fails.
  model::GlobalState *s = net.initialState();
  for (size_t p = 0; p < locations.size(); ++p)
    s->setLocation(static_cast<int32_t>(p), net.location(static_cast<int32_t>(p), locations[p]));
  model::region &zone = *s->zone;
  dbm_init(zone.bounds(), zone.getDim());
  EXPECT_TRUE(s->constrain(constraints.data(), static_cast<int32_t>(constraints.size())));
  return s;
}

// A: guard x <= 3 on a->b; B: edge b->c resets x; C: guard x >= 9 (c->a).
// y is tested only by the guard of c->a. Process Q tests z in its one
// location.
struct Chain {
  // Clock indices are x = 1, y = 2, z = 3. Besides x >= 9, the c->a guard also has y < 4, which is
  // the only test of y.
  Chain() : net({"x", "y", "z"}, {}, {}) {
    net.addProcess("P", {"A", "B", "C"},
                   {EdgeSpec("ab", 0, 1).clockGuard(clockBound(1, 0, 3, false)),
                    EdgeSpec("bc", 1, 2),
                    EdgeSpec("ca", 2, 0)
                        .clockGuard(both(clockBound(0, 1, -9, false), clockBound(2, 0, 4, true)))});
    net.addProcess("Q", {"E"}, {EdgeSpec("ee", 0, 0).clockGuard(clockBound(3, 0, 6, false))});
    net.finish();
    // Marking x as written on b->c is what stops x's constants from flowing back from C into B.
    net.edge("bc")->setWrittenClocks({1});
  }
  int32_t id(int32_t p, int32_t l) const { return net.location(p, l)->id; }
  Network net;
};

TEST(ActiveClocks, PropagateBackwardsUntilAReset) {
  Chain chain;
  NormalisationInfo property; // the property tests nothing
  StateRecorder out;
  engine::ActiveClockReductionFilter active;
  configure(active, chain.net.system(), property, &out);
  // Collects which of the four table entries, reference included, the stage reports as active in
  // that process's location.
  auto clocks = [&](int32_t p, int32_t l) {
    std::set<int32_t> set;
    for (int32_t k = 0; k < 4; ++k)
      if (active.activeIn(chain.id(p, l)).contains(k))
        set.insert(k);
    return set;
  };
  EXPECT_EQ(clocks(0, 0), (std::set<int32_t>{0, 1, 2})) << "A: x by its guard, y from C via B";
  EXPECT_EQ(clocks(0, 1), (std::set<int32_t>{0, 2})) << "B: x is reset on the way to C";
  EXPECT_EQ(clocks(0, 2), (std::set<int32_t>{0, 1, 2}));
  EXPECT_EQ(clocks(1, 0), (std::set<int32_t>{0, 3}));

  NormalisationInfo withZ;
  // A property atom on z makes z active in every location of P too, not only in Q's E, where its
  // own guard already does.
  atom({3}, {}, 1, 1, false)->accept(withZ);
  engine::ActiveClockReductionFilter propertyActive;
  configure(propertyActive, chain.net.system(), withZ, &out);
  for (int32_t l = 0; l < 3; ++l)
    EXPECT_TRUE(propertyActive.activeIn(chain.id(0, l)).contains(3)) << "a property clock";
}

TEST(ActiveClocks, FreesOnlyClocksNoCurrentLocationKeeps) {
  Chain chain;
  NormalisationInfo property;
  Kept keep;
  engine::ActiveClockReductionFilter active;
  configure(active, chain.net.system(), property, &keep);
  // At B (x inactive) and E (z active): x loses its bounds, z keeps its.
  active.put(stateWith(chain.net, {1, 0}, {{1, 0, le(2)}, {0, 1, le(-2)}, {3, 0, le(5)}}));
  active.put(stateWith(chain.net, {1, 0}, {{1, 0, le(8)}, {3, 0, le(5)}}));
  // At A, x is active: its bound stays.
  active.put(stateWith(chain.net, {0, 0}, {{1, 0, le(2)}, {3, 0, le(5)}}));
  ASSERT_EQ(keep.kept.size(), 3u);
  EXPECT_TRUE(*keep.kept[0]->zone == *keep.kept[1]->zone) << "they differed only in x";
  EXPECT_EQ(keep.kept[0]->zone->at(3, 0), le(5)) << "z stays bounded";
  EXPECT_EQ(keep.kept[0]->zone->at(1, 0), dbm_INFINITY);
  EXPECT_EQ(keep.kept[2]->zone->at(1, 0), le(2));
  for (model::GlobalState *s : keep.kept)
    s->release();
}

TEST(ActiveClocks, NeverFreesTheReferenceOrTheHiddenClock) {
  Network net({"x", "#tau"}, {}, {});
  net.addProcess("P", {"A"}, {});
  net.finish();
  // The hidden clock is set through static state. It is restored to -1 at the end so that later
  // tests, which share the global clock info, do not see it.
  model::ClockInfo::setHiddenClock(2);
  NormalisationInfo property;
  struct Keep : pipeline::Sink<model::GlobalState> {
    bool put(model::GlobalState *s) override { return kept = s, true; }
    model::GlobalState *kept = nullptr;
  } keep;
  engine::ActiveClockReductionFilter active;
  configure(active, net.system(), property, &keep);
  // x <= 3, #tau <= 4 and #tau >= 1. x has no guard anywhere and loses its bound, while #tau's
  // bounds in both directions must survive.
  model::GlobalState *s = stateWith(net, {0}, {{1, 0, le(3)}, {2, 0, le(4)}, {0, 2, le(-1)}});
  active.put(s);
  ASSERT_EQ(keep.kept, s);
  EXPECT_EQ(s->zone->at(1, 0), dbm_INFINITY) << "x is active nowhere";
  EXPECT_EQ(s->zone->at(2, 0), le(4)) << "#tau keeps its bounds";
  EXPECT_EQ(s->zone->at(0, 2), le(-1));
  s->release();
  model::ClockInfo::setHiddenClock(-1);
}

TEST(LocalConstants, StopAtResettingEdgesAndStayUnsetWhereNothingTests) {
  Chain chain;
  NormalisationInfo property;
  StateRecorder out;
  engine::LocalNormalisationFilter local;
  configure(local, chain.net.system(), property, &out);
  // At A, x's constant 3 comes from A's own guard and y's 4 comes back from C through B. At C, x's
  // constant is the maximum of 9 and 3. z belongs only to Q.
  EXPECT_EQ(local.constantsOf(0, 0), (std::vector<int32_t>{0, 3, 4, U}));
  EXPECT_EQ(local.constantsOf(0, 1), (std::vector<int32_t>{0, U, 4, U})) << "x reset on b->c";
  EXPECT_EQ(local.constantsOf(0, 2), (std::vector<int32_t>{0, 9, 4, U}));
  EXPECT_EQ(local.constantsOf(1, 0), (std::vector<int32_t>{0, U, U, 6}));

  engine::LULocalNormalisationFilter lu;
  configure(lu, chain.net.system(), property, &out);
  auto entries = [&](int32_t p, int32_t l) {
    std::map<int32_t, std::pair<int32_t, int32_t>> m;
    for (const engine::LUEntry &e : lu.entriesOf(chain.id(p, l)))
      m[e.clock] = {e.lower, e.upper};
    return m;
  };
  using M = std::map<int32_t, std::pair<int32_t, int32_t>>;
  EXPECT_EQ(entries(0, 0), (M{{1, {U, 3}}, {2, {U, 4}}}));
  EXPECT_EQ(entries(0, 1), (M{{2, {U, 4}}}));
  // At C, x >= 9 is a lower bound (L), while A's x <= 3 reaches C as an upper bound (U) because
  // c->a does not reset x.
  EXPECT_EQ(entries(0, 2), (M{{1, {9, 3}}, {2, {U, 4}}})) << "x <= 3 of A comes back over c->a";
  EXPECT_EQ(entries(1, 0), (M{{3, {U, 6}}}));
}

TEST(LocalConstants, ExtrapolateBeyondTheCurrentLocationsConstants) {
  Chain chain;
  NormalisationInfo property;
  Kept keep;
  engine::LocalNormalisationFilter local;
  engine::LULocalNormalisationFilter lu;
  configure(local, chain.net.system(), property, &keep);
  configure(lu, chain.net.system(), property, &keep);
  // At B: y's constant is 4, x is compared with nothing; x == 20, y == 20.
  std::vector<ClockConstraint> point = {{1, 0, le(20)},  {0, 1, le(-20)}, {2, 0, le(20)},
                                        {0, 2, le(-20)}, {1, 2, le(0)},   {2, 1, le(0)}};
  local.put(stateWith(chain.net, {1, 0}, point));
  lu.put(stateWith(chain.net, {1, 0}, point));
  ASSERT_EQ(keep.kept.size(), 2u);
  for (model::GlobalState *s : keep.kept) {
    EXPECT_EQ(s->zone->at(2, 0), dbm_INFINITY) << "y above its constant 4";
    EXPECT_EQ(s->zone->at(0, 2), lt(-4));
    EXPECT_EQ(s->zone->at(1, 0), dbm_INFINITY) << "x is free at B";
    s->release();
  }
}

// One difference constraint x - y <= 2 (and its complement y - x < -2).
struct Difference {
  Difference() : net({"x", "y"}, {}, {}) {
    net.addProcess("P", {"A", "B"}, {EdgeSpec("ab", 0, 1).clockGuard(clockBound(1, 2, 2, false))});
    net.finish();
  }
  Network net;
};

TEST(DifferenceNormalisation, SplitsStraddlingZonesConstraintHalfFirst) {
  Difference model;
  struct Answer : pipeline::Sink<model::GlobalState> {
    // Records the x - y and y - x bounds of each piece, releases it, and answers with the scripted
    // value for that piece's position (true when no script is set).
    bool put(model::GlobalState *s) override {
      xMinusY.push_back(s->zone->at(1, 2));
      yMinusX.push_back(s->zone->at(2, 1));
      s->release();
      return answers.empty() ? true : answers[xMinusY.size() - 1];
    }
    std::vector<bool> answers;
    std::vector<int32_t> xMinusY, yMinusX;
  };
  struct Case {
    std::vector<bool> answers;
    bool result;
  } cases[] = {{{false, false}, false}, {{true, false}, true}, {{false, true}, true}};
  for (const Case &c : cases) {
    Answer out;
    out.answers = c.answers;
    // SplitFilter takes its constraints at construction, so it only needs connect, with no
    // configure or activate.
    engine::SplitFilter split({{1, 2, le(2)}});
    split.connect(&out);
    // 0 <= x - y <= 5 straddles x - y <= 2.
    model::GlobalState *s = stateWith(model.net, {0}, {{1, 2, le(5)}, {2, 1, le(0)}});
    EXPECT_EQ(split.put(s), c.result);
    ASSERT_EQ(out.xMinusY.size(), 2u);
    EXPECT_EQ(out.xMinusY[0], le(2)) << "the half inside the constraint first";
    EXPECT_EQ(out.yMinusX[1], lt(-2)) << "then the complement";
  }
  Answer out;
  engine::SplitFilter split({{1, 2, le(2)}});
  split.connect(&out);
  // x - y <= 1 lies inside the constraint and x - y >= 4 lies wholly in its complement. Each
  // passes once, unsplit.
  split.put(stateWith(model.net, {0}, {{1, 2, le(1)}}));
  split.put(stateWith(model.net, {0}, {{2, 1, le(-4)}}));
  EXPECT_EQ(out.xMinusY.size(), 2u) << "a zone on one side passes as it is";
}

// x - y <= k for k = 0 .. 199,999: one stage with any number of constraints
// needs no machine stack per constraint (a chain of one stage per
// constraint overflowed it). A zone with x - y in [10, 12] straddles
// x - y <= 10 and x - y <= 11 only: three pieces, lowest first.
TEST(DifferenceNormalisation, SplitsOnManyConstraintsOfOnePair) {
  Difference model;
  std::set<DifferenceConstraint> many;
  for (int32_t k = 0; k < 200000; ++k)
    many.insert({1, 2, le(k)});
  engine::SplitFilter split(many);
  Kept keep;
  split.connect(&keep);
  EXPECT_TRUE(split.put(stateWith(model.net, {0}, {{1, 2, le(12)}, {2, 1, le(-10)}})));
  ASSERT_EQ(keep.kept.size(), 3u);
  // The pieces are x - y in [10, 10], (10, 11] and (11, 12]. In the y - x column these are
  // le(-10), lt(-10) and lt(-11).
  const int32_t upper[] = {le(10), le(11), le(12)}, lower[] = {le(-10), lt(-10), lt(-11)};
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(keep.kept[k]->zone->at(1, 2), upper[k]) << k;
    EXPECT_EQ(keep.kept[k]->zone->at(2, 1), lower[k]) << k;
    keep.kept[k]->release();
  }
}

// Pairs are met in the reverse of the set's order, each piece of a pair
// going through the later pairs before the next piece is cut: the order the
// chain of one stage per constraint gave.
TEST(DifferenceNormalisation, PiecesLeaveDepthFirstPairByPair) {
  Network net({"x", "y", "z"}, {}, {});
  net.addProcess("P", {"A"}, {});
  net.finish();
  // x - y <= 1 and z - y <= 1, on a zone with both differences in [0, 2].
  engine::SplitFilter split({{1, 2, le(1)}, {3, 2, le(1)}});
  Kept keep;
  split.connect(&keep);
  // Both differences lie in [0, 2] and straddle their constraint, giving 2 × 2 pieces.
  split.put(stateWith(net, {0}, {{1, 2, le(2)}, {2, 1, le(0)}, {3, 2, le(2)}, {2, 3, le(0)}}));
  ASSERT_EQ(keep.kept.size(), 4u);
  // z - y is cut first; each of its pieces then on x - y.
  const int32_t zy[] = {le(1), le(1), le(2), le(2)}, xy[] = {le(1), le(2), le(1), le(2)};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(keep.kept[k]->zone->at(3, 2), zy[k]) << k;
    EXPECT_EQ(keep.kept[k]->zone->at(1, 2), xy[k]) << k;
    keep.kept[k]->release();
  }
}

// When the output fails, the pieces not passed on yet are given back (the
// leak checker sees the rest); the failure passes unchanged.
TEST(DifferenceNormalisation, APassingFailureGivesTheWaitingPiecesBack) {
  Difference model;
  struct FailSecond : pipeline::Sink<model::GlobalState> {
    bool put(model::GlobalState *s) override {
      // Each piece is released here before the throw on the second, so the pieces this sink never
      // sees must be released by the split stage.
      s->release();
      if (++count == 2)
        throw CheckRefused("refused");
      return true;
    }
    int count = 0;
  } out;
  std::set<DifferenceConstraint> three = {{1, 2, le(1)}, {1, 2, le(2)}, {1, 2, le(3)}};
  engine::SplitFilter split(three);
  split.connect(&out);
  EXPECT_THROW(split.put(stateWith(model.net, {0}, {{1, 2, le(5)}, {2, 1, le(0)}})), CheckRefused);
  EXPECT_EQ(out.count, 2);
  // The stage works on afterwards.
  out.count = 10;
  EXPECT_TRUE(split.put(stateWith(model.net, {0}, {{1, 2, le(1)}, {2, 1, le(0)}})));
}

TEST(DifferenceNormalisation, ChainKeepsTheSideOfEveryDifference) {
  Difference model;
  NormalisationInfo property;
  Kept keep;
  engine::NormalisationFilter filter;
  // The filter derives x - y <= 2 from the guard on ab, splits on it and then extrapolates.
  // EXPECT_LE compares encoded bounds, so a tighter bound also passes.
  configure(filter, model.net.system(), property, &keep);
  // x - y between 0 and 5, both clocks far beyond every constant.
  filter.put(
      stateWith(model.net, {0}, {{0, 1, le(-50)}, {0, 2, le(-50)}, {1, 2, le(5)}, {2, 1, le(0)}}));
  ASSERT_EQ(keep.kept.size(), 2u) << "split on x - y <= 2";
  EXPECT_LE(keep.kept[0]->zone->at(1, 2), le(2)) << "still inside after widening";
  EXPECT_LE(keep.kept[1]->zone->at(2, 1), lt(-2)) << "still in the complement";
  for (model::GlobalState *s : keep.kept)
    s->release();
}

TEST(Extrapolation, ModelWithoutClocksPassesStatesUnchanged) {
  Network net({}, {}, {});
  net.addProcess("P", {"A", "B"}, {EdgeSpec("ab", 0, 1)});
  net.finish();
  for (const char *name :
       {engine::kDifferenceNormalisationFilter, engine::kLocalNormalisationFilter,
        engine::kLULocalNormalisationFilter}) {
    ExplorationOptions options;
    options.extrapolation = name;
    Exploration run(net.system(), options);
    // A run that reports both A and B shows that each extrapolation passes states through when
    // there are no clocks to widen.
    run.run(always());
    EXPECT_EQ(run.reportedSet(), (std::set<std::string>{"A", "B"})) << name;
  }
}

} // namespace
} // namespace enginetest

// The System: building it (location limit, processes, update chains, the
// depth counter) and the queries on its states.
#include "network_fixture.h"

#include "dbm/dbm.h"
#include "model/edge_array.h"
#include "model/increment_meta.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace network_fixture;

// -- Building --------------------------------------------------------------------

TEST(SystemBuilding, TheLocationLimit) {
  // 65535 is the largest count the constructor accepts, and it is a hard limit: each of the 65535
  // additions returns a location, and the one after them returns nullptr instead of growing the
  // table.
  SystemHandle largest(new System(65535));
  for (int32_t k = 0; k < 65535; ++k)
    ASSERT_NE(nullptr, largest->addLocation(0, k, "L", false, false));
  EXPECT_EQ(nullptr, largest->addLocation(0, 0, "L", false, false));
  EXPECT_EQ(65535, largest->locationCount());

  // Negative counts are rejected along with counts above the limit, so -1 and INT32_MIN throw the
  // same RuntimeError and are not wrapped to a large unsigned count.
  for (int32_t tooMany : {65536, 1 << 20, -1, INT32_MIN}) {
    SCOPED_TRACE(tooMany);
    try {
      System system(tooMany);
      // Reached only when the constructor returned normally, which counts as a failure for every
      // value in the list.
      ADD_FAILURE() << "built a system of " << tooMany << " locations";
    } catch (const RuntimeError &error) {
      EXPECT_STREQ("Cannot handle systems with more than 65535 locations", error.what());
    }
  }
}

// Ids follow the order of addition across processes: a, b and c get 0, 1 and 2, whatever process
// number and index each is given.
TEST(SystemBuilding, LocationsGetTheirIdsAndNeverMove) {
  SystemHandle system(new System(3));
  ControlState *a = system->addLocation(4, 0, "A", true, false);
  ControlState *b = system->addLocation(4, 1, "B", false, true);
  ControlState *c = system->addLocation(5, 0, "C", false, false);
  ASSERT_TRUE(a && b && c);
  // The reserved count is the limit, whatever the vector's capacity.
  EXPECT_EQ(nullptr, system->addLocation(5, 1, "D", false, false));
  // After c is added, the pointers from earlier calls still equal the table entries, so adding a
  // location never reallocates the storage behind them.
  EXPECT_EQ(a, &system->locationById(0));
  EXPECT_EQ(c, &system->getLocationTable()[2]);
  EXPECT_EQ(1, b->id);
  EXPECT_EQ(4, b->processNumber);
  EXPECT_EQ(1, b->index);
  EXPECT_EQ("B", b->name);
  EXPECT_TRUE(a->committed);
  EXPECT_FALSE(a->urgent);
  EXPECT_TRUE(b->urgent);
  // loopEntry and invariant start false; only finalise and setInvariant, used in later tests, set
  // them.
  EXPECT_FALSE(b->loopEntry);
  EXPECT_FALSE(b->invariant);

  // With a count of zero, not even the first location fits.
  SystemHandle empty(new System(0));
  EXPECT_EQ(nullptr, empty->addLocation(0, 0, "A", false, false));
}

// Process numbers are handed out in the order the builders finish, starting at 0, and getProcesses
// keeps that order.
TEST(SystemBuilding, ProcessesAreNumberedInOrder) {
  CleanTables tables;
  SystemHandle system(new System(2));
  base::Handle<Process> p = ProcessBuilder(*system, "P", 1).done();
  base::Handle<Process> q = ProcessBuilder(*system, "Q", 1, 1).done();
  EXPECT_EQ(0, p->number);
  EXPECT_EQ(1, q->number);
  EXPECT_EQ(2, system->processCount());
  EXPECT_EQ(q, system->getProcesses()[1]);
}

struct SystemUpdates : ::testing::Test {
  CleanTables tables;
  SystemHandle system{new System(0)};
  std::string log;
  ExpressionHandle mark(char c) { return ExpressionHandle(new Mark(&log, c)); }
  // Evaluates against a fresh initial state and releases it, so every run starts from the table's
  // initial values and returns its block to the free list.
  void run(const ExpressionHandle &expression) {
    GlobalState *state = system->makeInitialState();
    expression->evaluate(*state);
    state->release();
  }
};

TEST_F(SystemUpdates, UpdatesRunInTheOrderTheyWereAdded) {
  // Both update slots are empty until something is added to them.
  EXPECT_FALSE(system->getAfterUpdate());
  EXPECT_FALSE(system->getBeforeUpdate());
  ExpressionHandle a = mark('a');
  system->addAfterUpdate(a);
  EXPECT_EQ(a, system->getAfterUpdate()); // the first one is kept as it is
  system->addAfterUpdate(mark('b'));
  system->addAfterUpdate(mark('c'));
  system->addBeforeUpdate(mark('x'));
  system->addBeforeUpdate(mark('y'));
  ASSERT_NE(nullptr, dynamic_cast<CommaExpression *>(system->getAfterUpdate().get()));
  run(system->getAfterUpdate());
  // Evaluating the chain gives "abc", so the updates added earlier run first.
  EXPECT_EQ("abc", log);
  log.clear();
  run(system->getBeforeUpdate());
  EXPECT_EQ("xy", log);
}

TEST_F(SystemUpdates, TheDepthCounterIsAddedOnceAndCountsSuccessors) {
  system->addAfterUpdate(mark('a'));
  // Registers the "#depth" meta variable and appends an increment of it to the after-update chain;
  // the second call leaves the chain as it was.
  system->addDepthMeta();
  Expression *after = system->getAfterUpdate().get();
  system->addDepthMeta();
  EXPECT_EQ(after, system->getAfterUpdate().get()); // no second increment
  // The tables were cleared by the fixture, so the depth counter is the only meta variable and
  // sits in slot 0.
  ASSERT_EQ(1, metaTable.size());
  const VariableEntry &depth = metaTable.entry(0);
  EXPECT_EQ("#depth", depth.name);
  EXPECT_EQ(0, depth.min);
  EXPECT_EQ(INT32_MAX, depth.max);
  EXPECT_EQ(0, depth.initial);
  // The chain is (mark 'a', increment), so the counter is bumped after the updates that were
  // already there.
  auto *chain = dynamic_cast<CommaExpression *>(after);
  ASSERT_NE(nullptr, chain);
  auto *increment = dynamic_cast<IncrementMeta *>(chain->getSecond());
  ASSERT_NE(nullptr, increment);
  EXPECT_EQ(0, increment->getIndex());

  GlobalState *state = system->makeInitialState();
  EXPECT_EQ(0, state->getMetaVariables()[0]);
  // Two evaluations take the counter from 0 to 1 to 2, and 'a' is logged once for each.
  system->getAfterUpdate()->evaluate(*state);
  system->getAfterUpdate()->evaluate(*state);
  EXPECT_EQ(2, state->getMetaVariables()[0]);
  EXPECT_EQ("aa", log);
  // At INT32_MAX the increment returns 0 and leaves the value where it is, instead of overflowing
  // to a negative depth.
  state->getMetaVariables()[0] = INT32_MAX; // stays there, never wraps
  EXPECT_EQ(0, increment->evaluate(*state));
  EXPECT_EQ(INT32_MAX, state->getMetaVariables()[0]);
  state->release();
}

TEST_F(SystemUpdates, ProgressMeasuresKeepTheirOrder) {
  ExpressionHandle guard = constant(1), first = constant(2), second = constant(3);
  system->addProgressMeasure(guard, first);
  // A null guard is stored as an empty handle, and the measures stay in the order they were added.
  system->addProgressMeasure(nullptr, second);
  ASSERT_EQ(2u, system->getProgressMeasures().size());
  EXPECT_EQ(guard, system->getProgressMeasures()[0].guard);
  EXPECT_EQ(first, system->getProgressMeasures()[0].measure);
  EXPECT_FALSE(system->getProgressMeasures()[1].guard);
  EXPECT_EQ(second, system->getProgressMeasures()[1].measure);
}

// -- Initial state and invariants --------------------------------------------------

struct SystemStateQueries : ::testing::Test {
  // Clock 0 is t(0), so x and y are clocks 1 and 2; v starts at 3, w at 7 and the meta variable m
  // at 4, and these initial values are what the queries below expect.
  CleanTables tables;
  SystemHandle system{new System(10)};
  SystemStateQueries() {
    ClockInfo::add("t(0)");
    ClockInfo::add("x");
    ClockInfo::add("y");
    integerTable.add("v", -5, 5, 3);
    integerTable.add("w", 0, 9, 7);
    metaTable.add("m", 0, 9, 4);
  }
};

TEST_F(SystemStateQueries, TheInitialStateStartsEveryProcessAtItsInitialLocation) {
  ProcessBuilder p(*system, "P", 2);
  ProcessBuilder q(*system, "Q", 3, 1);
  // Q starts at its third location; P keeps at(0) as its initial location.
  q.process->initial = q.at(2);
  p.done();
  q.done();
  system->finalise();

  GlobalState *state = system->makeInitialState();
  EXPECT_EQ(p.at(0), state->location(0));
  EXPECT_EQ(q.at(2), state->location(1));
  // Variables and meta variables come from the initial values in the tables, not from whatever the
  // block held.
  EXPECT_EQ(3, state->getVariables()[0]);
  EXPECT_EQ(7, state->getVariables()[1]);
  EXPECT_EQ(4, state->getMetaVariables()[0]);
  ASSERT_EQ(3u, state->zone->getDim());
  // Every bound is dbm_LE_ZERO, so all clocks equal zero: the initial zone is not delayed.
  for (uint32_t i = 0; i < 3; ++i)
    for (uint32_t j = 0; j < 3; ++j)
      EXPECT_EQ(dbm_LE_ZERO, state->zone->at(i, j)) << i << "," << j; // not delayed
  EXPECT_EQ(0, state->storeFlag);
  EXPECT_EQ(-1, state->traceIndex);

  // A reused block keeps the bookkeeping words of the state released into it.
  state->storeFlag = 1;
  state->traceIndex = 17;
  state->getVariables()[0] = -4;
  state->release();
  // The released block comes back at once; makeInitialState rewrites locations, variables and zone
  // (v goes from -4 back to 3) but not storeFlag or traceIndex.
  GlobalState *again = system->makeInitialState();
  EXPECT_EQ(state, again);
  EXPECT_EQ(1, again->storeFlag);
  EXPECT_EQ(17, again->traceIndex);
  EXPECT_EQ(3, again->getVariables()[0]);
  again->release();
}

TEST_F(SystemStateQueries, InvariantsTightenTheZoneAndAViolationDropsTheState) {
  ProcessBuilder p(*system, "P", 2);
  ProcessBuilder q(*system, "Q", 1, 1);
  // Going by the text given with each atom, atom(i, j, c, strict) bounds clock i minus clock j by
  // c, strictly when the flag is set; x - t(0) <= 5 is therefore x <= 5.
  p.at(0)->setInvariant(clocks({atom(1, 0, 5, false)}).get(), "x <= 5");
  p.at(1)->setInvariant(clocks({atom(0, 1, -1, true)}).get(), "x > 1");
  q.at(0)->setInvariant(clocks({atom(2, 0, 3, true)}).get(), "y < 3");
  p.done();
  q.done();
  system->finalise();
  EXPECT_EQ("x <= 5", p.at(0)->invariantText);

  ScopedState state(*system, {p.at(0), q.at(0)});
  dbm_init(state->zone->bounds(), 3); // x and y free, each on its own
  // The invariants of every current location are intersected into the zone: P at 0 adds x <= 5 and
  // Q at 0 adds y < 3.
  EXPECT_TRUE(system->checkInvariants(*state));
  EXPECT_EQ(dbm_weak(5), state->zone->at(1, 0));
  EXPECT_EQ(dbm_strict(3), state->zone->at(2, 0));

  // The initial state of a location whose invariant excludes time zero.
  ScopedState initial(*system, {p.at(1), q.at(0)});
  // x > 1 cannot hold while x is 0, so the zone closes to empty and the check fails.
  EXPECT_FALSE(system->checkInvariants(*initial));
  EXPECT_TRUE(dbm_is_empty(initial->zone->bounds(), 3));

  // No invariant at all holds.
  SystemHandle none(new System(1));
  ProcessBuilder r(*none, "R", 1);
  r.done();
  ScopedState plain(*none, {r.at(0)});
  EXPECT_TRUE(none->checkInvariants(*plain));
}

TEST_F(SystemStateQueries, AnInvariantThatCannotBeEvaluatedIsViolated) {
  ProcessBuilder p(*system, "P", 1);
  // The number passed to divisionByZero is the line reported in the error message below.
  p.at(0)->setInvariant(TCTLExpressionHandle(new TCTLExpressionAdaptor(divisionByZero(4))).get(),
                        "1 / 0");
  p.done();
  ScopedState state(*system, {p.at(0)});
  ::testing::internal::CaptureStderr();
  // An invariant that throws is treated as violated, and nothing is printed while verbose
  // evaluation is off.
  EXPECT_FALSE(system->checkInvariants(*state));
  EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
  setVerboseEvaluation(true);
  ::testing::internal::CaptureStderr();
  // With verbose evaluation on, the result is the same and the error is reported on stderr with
  // its line.
  EXPECT_FALSE(system->checkInvariants(*state));
  EXPECT_EQ("Cannot evaluate invariant: Division by zero at line 4\n",
            ::testing::internal::GetCapturedStderr());
}

TEST_F(SystemStateQueries, CommittedAndUrgentLocations) {
  ProcessBuilder p(*system, "P", 2);
  ProcessBuilder q(*system, "Q", 2, 1);
  p.at(1)->committed = 1;
  q.at(1)->committed = 1;
  q.at(0)->urgent = 1;
  p.done();
  q.done();
  struct Case {
    int pAt, qAt;
    int committed;
    bool urgent;
  };
  // countCommitted counts the processes that sit at a committed location (0, 1 or 2 here), while
  // hasUrgentLocation is true as soon as any process sits at an urgent one, which here means only
  // Q at 0.
  for (Case c :
       {Case{0, 0, 0, true}, Case{1, 0, 1, true}, Case{1, 1, 2, false}, Case{0, 1, 1, false}}) {
    ScopedState state(*system, {p.at(c.pAt), q.at(c.qAt)});
    EXPECT_EQ(c.committed, system->countCommitted(*state));
    EXPECT_EQ(c.urgent, system->hasUrgentLocation(*state));
  }
}

// -- Urgent synchronisation ----------------------------------------------------------

struct SystemUrgentSync : ::testing::Test {
  CleanTables tables;
  SystemHandle system{new System(20)};
};

TEST_F(SystemUrgentSync, WithoutUrgentChannelsNothingIsUrgent) {
  // The first flag of ChannelInfo::add makes a channel urgent, as the next test shows; c is not,
  // so a matching sender and receiver create no urgency.
  int32_t c = ChannelInfo::add(false, false, "c", 0);
  ProcessBuilder p(*system, "P", 2);
  ProcessBuilder q(*system, "Q", 2, 1);
  p.sync(0, 1, c);
  q.sync(0, 1, -c);
  p.done();
  q.done();
  system->finalise();
  ScopedState state(*system, {p.at(0), q.at(0)});
  EXPECT_FALSE(system->hasUrgentSync(*state));
}

TEST_F(SystemUrgentSync, ASenderAndAReceiverWhoseGuardsHold) {
  int32_t plain = ChannelInfo::add(false, false, "plain", 0);
  int32_t c = ChannelInfo::add(true, false, "c", 0);
  int32_t d = ChannelInfo::add(true, false, "d", 0);
  // P at 0 sends on c (guard true); at 1 sends on c with a false guard.
  // Q at 0 receives on c; at 1 receives on c with a false guard; at 2
  // receives on d; at 3 sends on c.
  ProcessBuilder p(*system, "P", 3);
  // A positive channel id sends and a negative one receives; a fourth argument of 0 puts a false
  // guard on the edge.
  p.sync(0, 2, c);
  p.sync(1, 2, c, 0);
  ProcessBuilder q(*system, "Q", 5, 1);
  q.sync(0, 4, -c);
  q.sync(1, 4, -c, 0);
  q.sync(2, 4, -d);
  q.sync(3, 4, c);
  q.sync(4, 4, -plain);
  p.done();
  q.done();
  system->finalise();
  struct Case {
    const char *name;
    int pAt, qAt;
    bool urgent;
  };
  // Urgency needs a sender and a receiver on the same urgent channel, in different processes and
  // both with true guards; two senders, a different channel or a plain channel all fail, and so
  // does a process with no outgoing edge.
  const Case cases[] = {
      {"send and receive", 0, 0, true},
      {"the receiver's guard false", 0, 1, false},
      {"the sender's guard false", 1, 0, false},
      {"another channel", 0, 2, false},
      {"both send", 0, 3, false},
      {"the partner on a plain channel", 0, 4, false},
      {"no urgent edge at all", 2, 0, false},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    ScopedState state(*system, {p.at(k.pAt), q.at(k.qAt)});
    EXPECT_EQ(k.urgent, system->hasUrgentSync(*state));
  }
}

TEST_F(SystemUrgentSync, PartnersAreFoundAcrossOtherProcesses) {
  int32_t c = ChannelInfo::add(true, false, "c", 0);
  int32_t d = ChannelInfo::add(true, false, "d", 0);
  ProcessBuilder p(*system, "P", 2);
  p.sync(0, 1, -c);
  ProcessBuilder q(*system, "Q", 2, 1);
  q.sync(0, 1, d);
  ProcessBuilder r(*system, "R", 2, 2);
  r.sync(0, 1, c);
  p.done();
  q.done();
  r.done();
  system->finalise();
  // Q, between P and R, offers only an unmatched send on d, so the search has to pair P's receive
  // on c with R's send.
  ScopedState first(*system, {p.at(0), q.at(0), r.at(0)}); // P and R
  EXPECT_TRUE(system->hasUrgentSync(*first));
  // R at 1 has no edges, so P's receive has no partner.
  ScopedState none(*system, {p.at(0), q.at(0), r.at(1)});
  EXPECT_FALSE(system->hasUrgentSync(*none));
}

TEST_F(SystemUrgentSync, AnUrgentBroadcastSendNeedsNoReceiver) {
  // b is urgent and broadcast: a send with a true guard is urgent on its own, with no receiver
  // needed.
  int32_t b = ChannelInfo::add(true, true, "b", 0);
  ProcessBuilder p(*system, "P", 3);
  p.sync(0, 2, b);
  p.sync(1, 2, b, 0);
  p.sync(2, 2, -b); // receiving is never urgent on its own
  p.done();
  system->finalise();
  EXPECT_TRUE(system->hasUrgentSync(*ScopedState(*system, {p.at(0)})));
  EXPECT_FALSE(system->hasUrgentSync(*ScopedState(*system, {p.at(1)})));
  EXPECT_FALSE(system->hasUrgentSync(*ScopedState(*system, {p.at(2)})));
}

TEST_F(SystemUrgentSync, ASynchronisationValueThatCannotBeEvaluatedDropsOnlyItsEdge) {
  int32_t c = ChannelInfo::add(true, false, "c", 0);
  ProcessBuilder p(*system, "P", 3);
  Edge *broken = p.sync(0, 2, c);
  // setSync replaces the edge's synchronisation with one whose value divides by zero, so
  // evaluating it throws.
  broken->setSync(divisionByZero(9).get(), {c}, "c[1/0]!");
  p.sync(1, 2, c)->setSync(divisionByZero(9).get(), {c}, "c[1/0]!");
  // Location 1 has the broken sender first and a working one second, so the search has to skip a
  // failing edge and keep going.
  p.sync(1, 2, c); // a working sender after the broken one
  ProcessBuilder q(*system, "Q", 3, 1);
  q.sync(0, 2, -c);
  Edge *brokenReceiver = q.sync(1, 2, -c);
  brokenReceiver->setSync(divisionByZero(5).get(), {-c}, "c[1/0]?");
  p.done();
  q.done();
  system->finalise();

  struct Case {
    const char *name;
    int pAt, qAt;
    bool urgent;
    const char *verbose;
  };
  const Case cases[] = {
      {"the only sender broken", 0, 0, false,
       "Cannot evaluate synchronisation: Division by zero at line 9\n"},
      {"the sender after it works", 1, 0, true,
       "Cannot evaluate synchronisation: Division by zero at line 9\n"},
      {"the receiver broken", 1, 1, false,
       "Cannot evaluate synchronisation: Division by zero at line 9\n"
       "Cannot evaluate synchronisation: Division by zero at line 5\n"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    ScopedState state(*system, {p.at(k.pAt), q.at(k.qAt)});
    // Verbose evaluation changes only what goes to stderr, never the answer, so each case is
    // checked both ways.
    setVerboseEvaluation(false);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(k.urgent, system->hasUrgentSync(*state));
    EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
    setVerboseEvaluation(true);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(k.urgent, system->hasUrgentSync(*state));
    EXPECT_EQ(k.verbose, ::testing::internal::GetCapturedStderr());
  }
}

// -- Loop entries of transitions -----------------------------------------------------

TEST(EntersNoLoopEntry, AskTheLocationsOfTheEdgesProcessesInTheState) {
  CleanTables tables;
  SystemHandle system(new System(5));
  ProcessBuilder p(*system, "P", 3); // 0 -> 1 -> 2 -> 1: 1 is a loop entry
  Edge *p01 = p.edge(0, 1);
  p.edge(1, 2);
  Edge *p21 = p.edge(2, 1);
  ProcessBuilder q(*system, "Q", 2, 1); // no cycle
  Edge *q01 = q.edge(0, 1);
  p.done();
  q.done();
  system->finalise();
  ASSERT_TRUE(p.at(1)->loopEntry);

  // Edge arrays end at nullptr.
  Edge *justQ[] = {q01, nullptr};
  Edge *both[] = {p21, q01, nullptr};
  Edge *justP[] = {p01, nullptr};
  ScopedState inEntry(*system, {p.at(1), q.at(1)});
  ScopedState outside(*system, {p.at(2), q.at(1)});
  // An empty array, or a default-constructed one, gives false.
  EXPECT_FALSE(system->entersNoLoopEntry(emptyEdgeArray(), *outside));
  EXPECT_FALSE(system->entersNoLoopEntry(ConstEdgeArray(), *outside));
  // The state's location for each edge's process is tested, not the edge's target: in inEntry Q
  // sits at 1, which is no loop entry, so only Q's edge gives true, while P at its loop entry 1
  // makes both and justP false.
  EXPECT_TRUE(system->entersNoLoopEntry(ConstEdgeArray(justQ), *inEntry));
  EXPECT_FALSE(system->entersNoLoopEntry(ConstEdgeArray(both), *inEntry));
  EXPECT_FALSE(system->entersNoLoopEntry(ConstEdgeArray(justP), *inEntry));
  // In outside P sits at 2 and Q at 1, neither a loop entry, so the same pair of edges gives true.
  EXPECT_TRUE(system->entersNoLoopEntry(ConstEdgeArray(both), *outside));
}

// -- Predecessor zones ------------------------------------------------------------------

struct SystemPredecessorZone : ::testing::Test {
  CleanTables tables;
  SystemHandle system{new System(4)};
  static constexpr uint32_t kDim = 3; // t(0), x, y
  region *zone = nullptr;
  SystemPredecessorZone() {
    ClockInfo::add("t(0)");
    ClockInfo::add("x");
    ClockInfo::add("y");
    integerTable.add("v", 0, 9, 2);
    zone = region::create(kDim, true);
  }
  ~SystemPredecessorZone() override { region::destroy(zone); }
  // Asserts the target stays non-empty, so each test starts from a real zone.
  void constrain(std::initializer_list<ClockConstraint> list) {
    ASSERT_TRUE(dbm_constrain_n(zone->bounds(), kDim, list.begin(), uint32_t(list.size())));
  }
};

TEST_F(SystemPredecessorZone, UndoesTheResetAndAppliesTheGuard) {
  // Reset x to 0 under the guard y >= 3; target x <= 2 and y - x >= 3.
  ProcessBuilder p(*system, "P", 2);
  Edge *edge = p.edge(0, 1);
  edge->setGuard(constant(1).get(), clocks({atom(0, 2, -3, false)}).get(), "y >= 3");
  edge->setUpdate(resetClock(1, 0).get(), "x = 0");
  p.done();
  system->finalise();
  // The target zone is x <= 2 and x - y <= -3; predecessorZone overwrites it in place with the
  // result.
  constrain({{1, 0, dbm_weak(2)}, {1, 2, dbm_weak(-3)}});
  ScopedState state(*system, {p.at(0)});
  // A bound no predecessor could have: if the state's zone were used, the result would differ.
  state->zone->at(1, 0) = dbm_INFINITY; // the state's own zone is not consulted
  Edge *transition[] = {edge, nullptr};

  // x = 0 satisfies x <= 2 and turns y - x >= 3 into y >= 3; freeing x and adding the guard y >= 3
  // leaves x >= 0 and y >= 3.
  EXPECT_TRUE(system->predecessorZone(*state, ConstEdgeArray(transition), zone));

  region *expected = region::create(kDim, true);
  ASSERT_TRUE(dbm_constrain_one(expected->bounds(), kDim, 0, 2, dbm_weak(-3)));
  EXPECT_TRUE(*zone == *expected) << "x free (x >= 0), y >= 3";
  EXPECT_EQ(dbm_LE_ZERO, zone->at(0, 1));
  EXPECT_EQ(dbm_INFINITY, zone->at(1, 0));
  region::destroy(expected);
  EXPECT_EQ(dbm_INFINITY, state->zone->at(1, 0)); // the state is untouched
}

TEST_F(SystemPredecessorZone, RecordsInvariantsGuardsAndResetsOfEveryEdgeWithoutChangingTheState) {
  // P: 0 -> 1 with invariant x <= 4 at 0, update v = 7 and y = 0;
  // Q: 0 -> 1 with guard x >= 1.
  ProcessBuilder p(*system, "P", 2);
  p.at(0)->setInvariant(clocks({atom(1, 0, 4, false)}).get(), "x <= 4");
  Edge *pe = p.edge(0, 1);
  ExpressionHandle assign(new Assign(0, 7));
  // The update mixes an integer assignment and a clock reset, so both kinds of update pass through
  // the predecessor computation.
  pe->setUpdate(new CommaExpression(assign, resetClock(2, 0)), "v = 7, y = 0");
  ProcessBuilder q(*system, "Q", 2, 1);
  Edge *qe = q.edge(0, 1);
  qe->setGuard(constant(1).get(), clocks({atom(0, 1, -1, false)}).get(), "x >= 1");
  p.done();
  q.done();
  system->finalise();
  ScopedState state(*system, {p.at(0), q.at(0)});
  Edge *transition[] = {pe, qe, nullptr};
  constrain({{2, 0, dbm_weak(0)}}); // target y <= 0

  // Undoing y = 0 checks y <= 0 at y = 0 and frees y; then P's source invariant x <= 4 and Q's
  // guard x >= 1 give 1 <= x <= 4.
  EXPECT_TRUE(system->predecessorZone(*state, ConstEdgeArray(transition), zone));
  // v keeps its initial value 2, so the assignment v = 7 was never applied to the state.
  EXPECT_EQ(2, state->getVariables()[0]);
  region *expected = region::create(kDim, true); // 1 <= x <= 4, y free
  ASSERT_TRUE(dbm_constrain_one(expected->bounds(), kDim, 1, 0, dbm_weak(4)));
  ASSERT_TRUE(dbm_constrain_one(expected->bounds(), kDim, 0, 1, dbm_weak(-1)));
  EXPECT_TRUE(*zone == *expected);
  region::destroy(expected);
}

TEST_F(SystemPredecessorZone, AnEmptyResultIsMarkedAtTheOrigin) {
  // Two constraints whose contradiction only the closure shows: x - y <= -1
  // and y <= 0 (with x >= 0).
  ProcessBuilder p(*system, "P", 2);
  Edge *edge = p.edge(0, 1);
  edge->setGuard(constant(1).get(), clocks({atom(1, 2, -1, false), atom(2, 0, 0, false)}).get(),
                 "x - y <= -1 && y <= 0");
  p.done();
  system->finalise();
  ScopedState state(*system, {p.at(0)});
  Edge *transition[] = {edge, nullptr};
  // The call returns true even though the result is empty; emptiness is read from the zone.
  EXPECT_TRUE(system->predecessorZone(*state, ConstEdgeArray(transition), zone));
  EXPECT_TRUE(dbm_is_empty(zone->bounds(), kDim));
  // Emptiness is recorded at the origin entry, which holds -1 here, and dbm_is_empty agrees with
  // it.
  EXPECT_EQ(-1, zone->at(0, 0));
}

TEST_F(SystemPredecessorZone, AResetOutsideTheTargetEmptiesTheZone) {
  ProcessBuilder p(*system, "P", 2);
  Edge *edge = p.edge(0, 1);
  edge->setUpdate(resetClock(1, 0).get(), "x = 0");
  p.done();
  system->finalise();
  // After x = 0 the clock x is 0, which never meets x >= 5, so undoing the reset yields nothing.
  constrain({{0, 1, dbm_weak(-5)}}); // target x >= 5: no reset to 0 lands there
  ScopedState state(*system, {p.at(0)});
  Edge *transition[] = {edge, nullptr};
  EXPECT_TRUE(system->predecessorZone(*state, ConstEdgeArray(transition), zone));
  EXPECT_TRUE(dbm_is_empty(zone->bounds(), kDim));
  EXPECT_EQ(-1, zone->at(0, 0));
}

} // namespace

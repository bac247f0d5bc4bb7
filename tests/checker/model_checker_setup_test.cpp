// The model checker's set-up: trace options, the extrapolation choice and
// its failures, cost functions, registrations, published settings, the
// query a check makes of a job and the list factories.

#include "driver_fixture.h"

#include "base/exceptions.h"
#include "checker/model_checker.h"
#include "checker/progress_filter.h"
#include "dbm/dbm.h"
#include "engine/normalisation_filters.h"
#include "engine/reduction_mode.h"
#include "engine/sorting_filter.h"
#include "frontend/constants.h"
#include "model/network.h"
#include "model/tables.h"
#include "pipeline/statistics.h"
#include "storage/bit_state.h"
#include "storage/convex_hull_state_set.h"
#include "storage/passed_lists.h"
#include "storage/simple_passed_waiting_list.h"
#include "storage/storage_state_set.h"
#include "storage/sweep_line.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace checker {
namespace drivertest {
namespace {

const char *const kOneClock = R"(clock x; int[0,2] n;
process P() {
  state A { x <= 4 }, B;
  init A;
  trans A -> B { guard x >= 3; assign n = 1; }, B -> A { assign x = 0; };
}
system P;)";

// Guards compare two clocks.
const char *const kDifferences = R"(clock x, y;
process P() {
  state A, B;
  init A;
  trans A -> B { guard x - y >= 1; assign y = 0; }, B -> A { guard y >= 2; assign x = 0; };
}
system P;)";

// Two clocks, never compared with each other by the model.
const char *const kTwoClocks = R"(clock x, y;
process P() { state A, B; init A; trans A -> B { guard x >= 1; assign y = 0; }; }
system P;)";

const char *const kProgress = R"(clock x; int[0,5] n;
process P() {
  state A, B;
  init A;
  trans A -> B { guard n < 5; assign n = n + 1; }, B -> A { };
}
system P;
progress { n; })";

// -- Extrapolation ------------------------------------------------------------

TEST(ModelCheckerSetup, ExtrapolationTable) {
  // Both messages are compared as text, so they must match the thrown texts exactly.
  const std::string needDifference =
      "Need difference extrapolation for system with difference constraints";
  const std::string cannotLU = "Cannot use LU extrapolation for this property";
  // Each row gives an extrapolation kind, whether the model has difference constraints, and
  // whether the query allows LU. Kinds 0 and 1 switch to the difference filter when there are
  // difference constraints, while kinds 2 and 3 fail. Kind 0 otherwise picks LU when allowed and
  // local when not, and kind 1 always picks difference. Kind 2 picks local, and kind 3 picks LU
  // and fails when LU is not allowed.
  struct Case {
    int32_t kind;
    bool differences;
    bool lu;
    std::string expected; // a stage name, or the exception text
  } cases[] = {
      {0, true, true, engine::kDifferenceNormalisationFilter},
      {0, true, false, engine::kDifferenceNormalisationFilter},
      {0, false, true, engine::kLULocalNormalisationFilter},
      {0, false, false, engine::kLocalNormalisationFilter},
      {1, true, true, engine::kDifferenceNormalisationFilter},
      {1, false, false, engine::kDifferenceNormalisationFilter},
      {2, false, true, engine::kLocalNormalisationFilter},
      {2, false, false, engine::kLocalNormalisationFilter},
      {3, false, true, engine::kLULocalNormalisationFilter},
      {2, true, true, needDifference},
      {2, true, false, needDifference},
      {3, true, true, needDifference},
      {3, true, false, needDifference},
      {3, false, false, cannotLU},
  };
  for (const Case &c : cases) {
    std::string got;
    try {
      // An exception's text goes into got as well, so one comparison covers both a chosen stage
      // and a refusal.
      got = chooseExtrapolation(static_cast<ExtrapolationKind>(c.kind), c.differences, c.lu);
    } catch (const SystemException &e) {
      got = e.what();
    }
    EXPECT_EQ(got, c.expected) << "kind " << c.kind << " differences " << c.differences << " lu "
                               << c.lu;
  }
  // A kind past the known ones is a Bug, not the SystemException used for the model's own
  // refusals.
  EXPECT_THROW(chooseExtrapolation(static_cast<ExtrapolationKind>(4), false, true), Bug);
}

/// The kind of stage "normalisation-filter" makes now.
std::string extrapolationOf(ModelChecker &checker) {
  // The registry creates the stage that the unique_ptr then owns. The casts are tried from LU to
  // local to the general filter, so a stage matching several is reported by the first one that
  // matches.
  std::unique_ptr<pipeline::Connectable> stage(
      checker.getRegistry().create(engine::kNormalisationFilter));
  if (dynamic_cast<engine::LULocalNormalisationFilter *>(stage.get()))
    return "lu";
  if (dynamic_cast<engine::LocalNormalisationFilter *>(stage.get()))
    return "local";
  if (dynamic_cast<engine::NormalisationFilter *>(stage.get()))
    return "difference";
  return "none";
}

// With kind 0, a deadlock atom downgrades LU to local. Difference constraints give the difference
// filter, whether they come from the model's guards or from the query, as x - y > 2 does.
TEST(ModelCheckerSetup, ChecksPointTheExtrapolationStage) {
  struct Case {
    const char *model;
    const char *query;
    const char *stage;
  } cases[] = {
      {kOneClock, "E<> P.B", "lu"},
      {kOneClock, "A[] n < 2", "lu"},
      {kOneClock, "E<> deadlock", "local"},
      {kOneClock, "A[] not deadlock", "local"},
      {kDifferences, "E<> P.B", "difference"},
      {kTwoClocks, "E<> P.B", "lu"},
      {kTwoClocks, "E<> P.B && x - y > 2", "difference"},
  };
  for (const Case &c : cases) {
    ParsedModel parsed(c.model);
    // Each check sets the registry's normalisation filter to the choice made for its own query, so
    // reading it after the check shows that choice.
    Handle<ModelChecker> checker(new ModelChecker(&parsed.system, optionsOf(0, 0, 1)));
    Handle<TestJob> job = checkQuery(*checker, c.query);
    EXPECT_EQ(extrapolationOf(*checker), c.stage) << c.query;
  }
}

// Fastest traces need LU extrapolation: a model with difference constraints
// or a query with the deadlock atom fails after the set-up was replaced; the
// checker still releases everything cleanly.
TEST(ModelCheckerSetup, FastestTracesRefuseWhatLUCannotDecide) {
  struct Case {
    const char *model;
    const char *query;
    const char *message;
  } cases[] = {
      {kDifferences, "E<> P.B",
       "Need difference extrapolation for system with difference constraints"},
      {kOneClock, "E<> deadlock", "Cannot use LU extrapolation for this property"},
      {kOneClock, "A[] P.A || deadlock", "Cannot use LU extrapolation for this property"},
  };
  for (const Case &c : cases) {
    ParsedModel parsed(c.model);
    Handle<ModelChecker> checker(new ModelChecker(&parsed.system, optionsOf(0, 0, 1, 3)));
    // Fastest traces (trace option 3) force extrapolation kind 3 when the checker is built.
    EXPECT_EQ(checker->getOptions().extrapolationKind, 3);
    model::GlobalState *before = checker->getStartState();
    Handle<TestJob> job = makeJob(*checker, c.query);
    try {
      // The refusal comes from inside check, after the set-up for the query was already replaced.
      checker->check(job.get());
      ADD_FAILURE() << c.query << " was checked";
    } catch (const SystemException &e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    // The job never gets a verdict, so its status stays running.
    EXPECT_EQ(job->status, kRunning);
    // Store, start state and bounds were replaced; no stage of the old
    // set-up survives.
    EXPECT_NE(checker->getStartState(), before);
    EXPECT_NE(checker->getTraceStore(), nullptr);
    EXPECT_EQ(checker->getReachabilityStage(), nullptr);
  }
}

TEST(ModelCheckerSetup, TraceOptionsNeedLU) {
  for (int32_t trace = 0; trace <= 3; ++trace)
    for (int32_t kind = 0; kind <= 3; ++kind) {
      ServerOptions o;
      // Each pair of trace option and extrapolation kind, both from 0 to 3.
      o.trace = static_cast<TraceOption>(trace);
      o.extrapolationKind = static_cast<ExtrapolationKind>(kind);
      // Only fastest traces combined with kind 1 or 2 is refused, and the message text is compared
      // as thrown.
      if (trace == 3 && (kind == 1 || kind == 2)) {
        try {
          checkTraceOptions(o);
          ADD_FAILURE() << "kind " << kind;
        } catch (const InvalidOptionsException &e) {
          EXPECT_STREQ(e.what(), "Must use LU normalisation for continous cost");
        }
      } else {
        checkTraceOptions(o);
        // Fastest traces rewrite the kind to 3, so kind 0 becomes 3, while every other trace
        // option keeps the kind it had.
        EXPECT_EQ(o.extrapolationKind, trace == 3 ? 3 : kind);
      }
    }
  ParsedModel parsed(kOneClock);
  ServerOptions o = optionsOf(0, 0, 1, 3);
  o.extrapolationKind = kLocalExtrapolation;
  // The constructor applies the same rule and throws, and no system is left active afterwards.
  EXPECT_THROW(ModelChecker(&parsed.system, o), InvalidOptionsException);
  EXPECT_EQ(ZarvikSystem::getActive(), nullptr);
}

// -- Cost functions -------------------------------------------------------------

TEST(ModelCheckerSetup, TimeCostIsTheLowerBoundOfTheHiddenClock) {
  ParsedModel parsed(kOneClock);
  Handle<ModelChecker> checker(new ModelChecker(&parsed.system, optionsOf(0, 0, 1, 3)));
  // The hidden clock's index must be 2 for this one-clock model; the cases below write to that
  // column.
  const int32_t tau = model::ClockInfo::hiddenClock();
  ASSERT_EQ(tau, 2);
  EXPECT_EQ(checker->getInfimumCost(), &timeCost);
  EXPECT_EQ(checker->getPruningCost(), &timeCost);
  model::GlobalState *state = checker->getInitialState();
  struct Case {
    // The raw entry at (0, tau) is the upper bound on 0 - tau, so its negation is tau's lower
    // bound. For example, dbm_weak(-3) and dbm_strict(-3) both give a cost of 3, because
    // strictness is ignored.
    int32_t raw; // bound of 0 - tau
    int32_t cost;
  } cases[] = {
      {dbm_weak(0), 0},    {dbm_strict(0), 0}, {dbm_weak(-3), 3},
      {dbm_strict(-3), 3}, {dbm_weak(-1), 1},  {dbm_strict(-1000000), 1000000},
  };
  for (const Case &c : cases) {
    // The zone of the initial state is written directly, so the cost is read from that one entry.
    state->zone->at(0, static_cast<uint32_t>(tau)) = c.raw;
    EXPECT_EQ(timeCost(state), c.cost) << c.raw;
  }
  checker->releaseState(state);
}

TEST(ModelCheckerSetup, DepthCostReadsTheStepCounter) {
  ParsedModel parsed(kOneClock);
  {
    // Shortest traces (option 2) install depthCost both as the state cost function and as the
    // infimum cost.
    Handle<ModelChecker> checker(new ModelChecker(&parsed.system, optionsOf(0, 0, 1, 2)));
    EXPECT_EQ(model::GlobalState::getCostFunction(), &depthCost);
    EXPECT_EQ(checker->getInfimumCost(), &depthCost);
    model::GlobalState *state = checker->getInitialState();
    const int32_t depth = model::metaTable.find("#depth");
    ASSERT_GE(depth, 0);
    EXPECT_EQ(depthCost(state), 0);
    // Each after-update evaluation adds one to the step counter, so two evaluations move it from 0
    // to 2.
    checker->getSystem()->getAfterUpdate()->evaluate(*state);
    checker->getSystem()->getAfterUpdate()->evaluate(*state);
    EXPECT_EQ(depthCost(state), 2);
    checker->releaseState(state);
  }
  // The loaded system's deactivation clears the state cost function.
  EXPECT_EQ(model::GlobalState::getCostFunction(), nullptr);
  // With trace option 1, neither the checker nor the state class has a cost function.
  Handle<ModelChecker> plain(new ModelChecker(&parsed.system, optionsOf(0, 0, 1, 1)));
  EXPECT_EQ(plain->getInfimumCost(), nullptr);
  EXPECT_EQ(plain->getPruningCost(), nullptr);
  EXPECT_EQ(model::GlobalState::getCostFunction(), nullptr);
}

// -- Registrations and published settings ---------------------------------------

TEST(ModelCheckerSetup, RegistrationsAndPublishedSettings) {
  ParsedModel parsed(kOneClock);
  for (int32_t order = 0; order <= 2; ++order) {
    // Reduction is given the same code as order, so reductionMode is compared with order below.
    ServerOptions o = optionsOf(1, order, order); // reduction follows order here
    o.verboseEvaluation = order == 1;
    Handle<ModelChecker> checker(new ModelChecker(&parsed.system, o));
    std::unique_ptr<pipeline::Connectable> progress(
        checker->getRegistry().create(engine::kProgressFilter));
    EXPECT_NE(dynamic_cast<JobProgressFilter *>(progress.get()), nullptr);
    std::unique_ptr<pipeline::Connectable> sorting(
        checker->getRegistry().create(engine::kSortingFilter));
    // A sorting filter is registered only for order 2; for other orders the registry returns null.
    EXPECT_EQ(sorting != nullptr, order == 2);
    EXPECT_EQ(engine::reductionMode(), order);
    EXPECT_EQ(model::isVerboseEvaluation(), order == 1);
    EXPECT_EQ(listOptions().order, order);
    // listSystem holds the live checker's system while that checker exists, and is null once the
    // last one is gone.
    EXPECT_EQ(listSystem(), checker->getSystem().get());
    // The start state is the initial state.
    model::GlobalState *initial = checker->getInitialState();
    EXPECT_TRUE(initial->equals(*checker->getStartState()));
    checker->releaseState(initial);
  }
  EXPECT_EQ(listSystem(), nullptr);
  // The evaluation flag is process-wide, so it is switched off here whatever the loop left it as.
  model::setVerboseEvaluation(false);
}

// -- Queries ----------------------------------------------------------------------

TEST(ModelCheckerSetup, MakeQueryByType) {
  ParsedModel parsed(kOneClock);
  Handle<ModelChecker> checker(new ModelChecker(&parsed.system, optionsOf(0, 0, 1)));
  // Leads-to searches the pair itself, the job's own property.
  Handle<TestJob> leadsTo = makeJob(*checker, "P.A --> P.B");
  ASSERT_TRUE(leadsTo);
  // For leads-to, the search uses the job's own property, an OrExpr whose left side has no clocks,
  // and LU is not allowed.
  CompiledQuery query = checker->makeQuery(leadsTo.get());
  EXPECT_EQ(query.type, kLeadsTo);
  EXPECT_EQ(query.searched.get(), leadsTo->property.get());
  auto *either = dynamic_cast<model::OrExpr *>(query.searched.get());
  ASSERT_NE(either, nullptr);
  EXPECT_TRUE(either->getLeft()->isClockFree());
  EXPECT_FALSE(query.luAllowed);

  // "E<>" searches the property as it is, with its clock bounds.
  Handle<TestJob> job = makeJob(*checker, "E<> x > 3");
  query = checker->makeQuery(job.get());
  EXPECT_EQ(query.searched.get(), job->property.get());
  EXPECT_FALSE(query.searched->isClockFree());
  EXPECT_TRUE(query.luAllowed);
  engine::NormalisationInfo bounds;
  job->property->accept(bounds);
  // The query's bounds must equal those gathered by visiting the property with a fresh
  // NormalisationInfo.
  EXPECT_TRUE(query.bounds == bounds);

  // "A[]" searches a new negation; the job's property stays.
  Handle<TestJob> always = makeJob(*checker, "A[] n < 2");
  query = checker->makeQuery(always.get());
  EXPECT_NE(query.searched.get(), always->property.get());
  model::GlobalState *initial = checker->getInitialState();
  // The initial state has n == 0, so n < 2 holds and the searched negation is false there.
  EXPECT_FALSE(query.searched->evaluate(*initial)); // n == 0 initially
  EXPECT_TRUE(always->property->evaluate(*initial));
  checker->releaseState(initial);

  // Codes below and above the known property types alike raise a Bug with the same text.
  for (int32_t bad : {-1, 5, 99}) {
    job->type = static_cast<PropertyType>(bad);
    try {
      checker->makeQuery(job.get());
      ADD_FAILURE() << bad;
    } catch (const Bug &b) {
      EXPECT_STREQ(b.what(), "Invalid property type");
    }
  }
}

// A check decides the property the builder compiled for the job and
// compiles nothing itself: a job whose property is another query's gets
// that query's verdict.
TEST(ModelCheckerSetup, CheckDecidesTheJobsCompiledProperty) {
  ParsedModel parsed(kOneClock);
  Handle<ModelChecker> checker(new ModelChecker(&parsed.system, optionsOf(0, 0, 1)));
  Handle<TestJob> job = makeJob(*checker, "E<> P.B");
  Handle<TestJob> never = makeJob(*checker, "E<> n == 2");
  ASSERT_TRUE(job && never);
  checker->check(job.get());
  EXPECT_EQ(job->status, kSatisfied);
  // The check uses whatever property the job holds now. The swapped-in one asks for n == 2, which
  // no transition assigns, so the verdict flips.
  job->property = never->property;
  checker->check(job.get());
  EXPECT_EQ(job->status, kNotSatisfied);
}

TEST(ModelCheckerSetup, ContainsDeadlockLooksEverywhere) {
  ParsedModel parsed(kOneClock);
  Handle<ModelChecker> checker(new ModelChecker(&parsed.system, optionsOf(0, 0, 1)));
  struct Case {
    const char *query;
    bool deadlock;
    // A deadlock atom anywhere in the expression, even inside a disjunction, counts as a deadlock
    // and rules out LU. Without it, only E<> and A[] allow LU, while E[], A<> and leads-to do not.
    bool lu;
  } cases[] = {
      {"E<> deadlock", true, false},
      {"A[] not deadlock", true, false},
      {"E<> P.A && (n == 1 || deadlock)", true, false},
      {"E<> P.A && n == 1", false, true},
      {"A[] P.A imply x < 3", false, true},
      {"E[] P.A", false, false},
      {"A<> P.B", false, false},
      {"P.A --> P.B", false, false},
  };
  for (const Case &c : cases) {
    Handle<TestJob> job = makeJob(*checker, c.query);
    ASSERT_TRUE(job);
    EXPECT_EQ(containsDeadlock(job->expression), c.deadlock) << c.query;
    EXPECT_EQ(isLUAllowed(job->type, job->expression), c.lu) << c.query;
  }
  // A long chain is walked without recursion.
  ZOLT::expression_t e = ZOLT::expression_t::createDeadlock(ZOLT::position_t());
  // Two hundred thousand nested negations around one deadlock atom. A recursive walk this deep
  // could overflow the stack.
  for (int k = 0; k < 200000; ++k)
    e = ZOLT::expression_t::createUnary(ZOLT::position_t(), ZOLT::Constants::NOT, e,
                                        ZOLT::type_t::UNKNOWN);
  EXPECT_TRUE(containsDeadlock(e));
}

/// A job with a statistics collector.
class CountedJob : public TestJob {
public:
  using TestJob::TestJob;
  // The check sends its statistics to this member collector, which lives exactly as long as the
  // job.
  pipeline::StatisticsCollector *getStatistics() override { return &collector; }
  pipeline::DefaultStatisticsCollector collector;
};

// Progress reports only when the options ask for them; the job's collector
// receives the list's statistics.
TEST(ModelCheckerSetup, ProgressAndStatisticsReachTheJob) {
  ParsedModel parsed(kOneClock);
  for (bool progress : {false, true}) {
    ServerOptions o = optionsOf(0, 0, 1);
    o.progress = progress;
    Handle<ModelChecker> checker(new ModelChecker(&parsed.system, o));
    std::vector<PropertyRecord> records = parseQueries(*checker, "A[] n < 2");
    Handle<CountedJob> job(new CountedJob(checker->getSystem(), records.at(0)));
    job->collector.count = 1; // a member: never released by its holders
    checker->check(job.get());
    EXPECT_EQ(job->status, kSatisfied);
    EXPECT_EQ(job->progressCount > 0, progress);
    EXPECT_FALSE(job->collector.getEntries().empty());
    // The collector keeps the list's entries only while registered with the stage, so dropping the
    // stage clears them. This must happen before the job and its collector are destroyed.
    checker->dropReachabilityStage(); // unregisters before the job goes
    EXPECT_TRUE(job->collector.getEntries().empty());
  }
}

/// A balanced conjunction of `n` clock atoms x <= 100 + k: its depth is
/// log n, but it compiles to one clock conjunction of n atoms.
std::string balancedConjunction(int lo, int hi) {
  // The range is half-open, so a single index gives one atom and (0, 2) gives "(x <= 100 && x <=
  // 101)". Splitting at the middle keeps the nesting near log2 of the atom count.
  if (hi - lo == 1)
    return "x <= " + std::to_string(100 + lo);
  const int mid = (lo + hi) / 2;
  return "(" + balancedConjunction(lo, mid) + " && " + balancedConjunction(mid, hi) + ")";
}

// Negating a huge clock conjunction would give a disjunction too deep to
// walk: such a property is refused like any too deep expression; up to the
// limit it is checked.
TEST(ModelCheckerSetup, HugeConjunctionsAreNegatedUpToTheNestingLimit) {
  ParsedModel parsed(kOneClock);
  Handle<ModelChecker> checker(new ModelChecker(&parsed.system, optionsOf(0, 0, 1)));
  const int limit = compiler::Compiler::kMaxNesting;
  // Within A the invariant keeps x <= 4, so every atom x <= 100 + k holds there.
  Handle<TestJob> job = checkQuery(*checker, "A[] P.A imply " + balancedConjunction(0, limit));
  EXPECT_EQ(job->status, kSatisfied); // A's invariant keeps x <= 4
  job = checkQuery(*checker, "A[] " + balancedConjunction(0, limit));
  EXPECT_EQ(job->status, kNotSatisfied); // B lets x grow
  // Each of these three forms negates its property. With limit + 1 atoms the negation passes the
  // nesting limit, and check raises a RuntimeError whose text names that limit.
  for (const std::string &query :
       {"A[] " + balancedConjunction(0, limit + 1), "A<> " + balancedConjunction(0, limit + 1),
        "P.A --> " + balancedConjunction(0, limit + 1)}) {
    Handle<TestJob> refused = makeJob(*checker, query);
    ASSERT_TRUE(refused);
    try {
      checker->check(refused.get());
      ADD_FAILURE() << "checked";
    } catch (const RuntimeError &e) {
      EXPECT_EQ(std::string(e.what()),
                "Expression nesting deeper than " + std::to_string(limit) + " levels");
    }
  }
  // "E<>" never negates: any size is checked.
  job = checkQuery(*checker, "E<> P.B && " + balancedConjunction(0, 3 * limit));
  EXPECT_EQ(job->status, kSatisfied);
}

// -- List factories ---------------------------------------------------------------

TEST(ModelCheckerSetup, ListFactoriesFollowThePublishedOptions) {
  // newPWList and newPassedList build their lists from the options the latest checker published,
  // so they are called while that checker exists.
  for (const char *model : {kOneClock, kProgress}) {
    ParsedModel parsed(model);
    // The two pointers are compared, not the texts, so only the kProgress constant counts as
    // having measures.
    const bool measures = model == kProgress;
    for (int32_t representation = 0; representation <= 3; ++representation)
      for (bool sweepLine : {false, true}) {
        ServerOptions o = optionsOf(representation, 1, 1);
        o.sweepLine = sweepLine;
        Handle<ModelChecker> checker(new ModelChecker(&parsed.system, o));
        std::unique_ptr<storage::PassedWaitingList> list(newPWList());
        std::unique_ptr<storage::PassedList> passed(newPassedList());
        // Bit-state hashing (representation 2) replaces both lists, whatever the sweep-line
        // setting.
        if (representation == 2) {
          EXPECT_NE(dynamic_cast<storage::BitStateHashingPassedWaitingList *>(list.get()), nullptr);
          EXPECT_NE(dynamic_cast<storage::BitStatePassedList *>(passed.get()), nullptr);
          continue;
        }
        auto *simplePassed = dynamic_cast<storage::SimplePassedList *>(passed.get());
        ASSERT_NE(simplePassed, nullptr);
        // A sweep-line list is built only when both sweep line is on and the model has progress
        // measures.
        if (sweepLine && measures) {
          EXPECT_NE(dynamic_cast<storage::SweepLinePassedWaitingList *>(list.get()), nullptr);
          continue;
        }
        auto *simple = dynamic_cast<storage::SimplePassedWaitingList *>(list.get());
        ASSERT_NE(simple, nullptr) << representation;
        if (representation == 3) {
          EXPECT_NE(dynamic_cast<storage::ConvexHullStateSet *>(simple->getSet()), nullptr);
          EXPECT_NE(dynamic_cast<storage::ConvexHullStateSet *>(simplePassed->getSet()), nullptr);
        } else {
          auto *set = dynamic_cast<storage::StorageStateSet *>(simple->getSet());
          ASSERT_NE(set, nullptr);
          // Representations 0 and 1 both use storage sets, and only 1 makes them compact.
          // Representation 3 uses convex-hull sets in both lists.
          EXPECT_EQ(set->isCompact(), representation == 1);
          auto *passedSet = dynamic_cast<storage::StorageStateSet *>(simplePassed->getSet());
          ASSERT_NE(passedSet, nullptr);
          EXPECT_EQ(passedSet->isCompact(), representation == 1);
        }
      }
  }
}

TEST(ModelCheckerSetup, ListFactoriesRefuseUnknownCodes) {
  ParsedModel parsed(kOneClock);
  struct Case {
    int32_t representation;
    int32_t order;
    const char *pwMessage;
    const char *passedMessage;
  } cases[] = {
      {4, 0, "Representation not supported", "Representation not supported"},
      {-1, 0, "Representation not supported", "Representation not supported"},
      {0, 3, "Order not supported", nullptr},
      {2, -1, "Order not supported", nullptr},
  };
  for (const Case &c : cases) {
    // The checker accepts these codes when it is built; only the factories refuse them.
    Handle<ModelChecker> checker(
        new ModelChecker(&parsed.system, optionsOf(c.representation, c.order, 1)));
    try {
      // The delete frees the list in case the factory returns one instead of throwing.
      delete newPWList();
      ADD_FAILURE() << c.representation << " " << c.order;
    } catch (const Bug &b) {
      EXPECT_STREQ(b.what(), c.pwMessage);
    }
    // Order codes are checked only by the passed-waiting list, so a null message skips the passed
    // list for those cases.
    if (c.passedMessage) {
      try {
        delete newPassedList();
        ADD_FAILURE() << c.representation;
      } catch (const Bug &b) {
        EXPECT_STREQ(b.what(), c.passedMessage);
      }
    }
  }
}

} // namespace
} // namespace drivertest
} // namespace checker

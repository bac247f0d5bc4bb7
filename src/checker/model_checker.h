// The model checker: the loaded system together with everything needed to
// decide queries on it under one set of options.
//
// It keeps a copy of the options, the stage registry, the cost functions of
// the trace options, the reachability stage between checks, the start state
// and the clock bounds of the stored exploration, and the trace store. A
// check validates the options, takes the job's compiled property and makes
// it a query once: the universal ones are negated ("A[] p" holds when
// "E<> not p" does not; "A<> p" when "E[] not p" does not) and the
// property's clock bounds collected. The run then prepares the exploration
// (the stored one is continued when nothing that decides its states
// changed, otherwise a fresh start state, trace store and extrapolation
// stage are set up), explores, grades the outcome and hands the verdict and
// traces to the job.
//
// Construction publishes process-wide settings that the run-time model, the
// engine and the list factories read (one model checker exists at a time):
// the list options and list system (read by `newPWList`/`newPassedList`), the
// "#depth" index (read by `depthCost`), the reduction mode, the
// verbose-evaluation flag and, for shortest traces, the state cost function.
//
// Files: model_checker.cpp (construction, published settings, cost
// functions, list factories), model_checker_check.cpp (one check from query
// to verdict: the query, the reuse decision and set-up, the grading),
// reachability_run.cpp ("E<>" and "A[]"), liveness_run.cpp ("E[]", "A<>"
// and leads-to), trace_replay.cpp (replayTrace).
#ifndef ZARVIK_CHECKER_MODEL_CHECKER_H
#define ZARVIK_CHECKER_MODEL_CHECKER_H

#include "base/handle.h"
#include "checker/job.h"
#include "checker/server_options.h"
#include "checker/zarvik_system.h"
#include "engine/filter_configuration.h"
#include "engine/normalisation_info.h"
#include "engine/trace.h"
#include "engine/trace_store.h"
#include "frontend/expression.h"
#include "model/global_state.h"
#include "model/system.h"
#include "model/tctl_expression.h"
#include "storage/passed_waiting_list.h"

#include <cstdint>

namespace engine {
class ReachabilityFilter;
}

namespace checker {

class Path;

/// What a reachability run found: a goal, and the trace index of the state
/// kept (-1 when none).
struct ReachabilityResult {
  bool found;
  int32_t index;
};

/// What a liveness search ("E[]") found: a witness path, ending in the pair
/// of trace indices of the result item (-1 without a trace store).
struct LivenessResult {
  bool found;
  int32_t first;
  int32_t second;
  /// The answer is not exact (convex hulls, or the deadlock atom evaluated
  /// on whole states): the verdict is maybe.
  bool maybe = false;
};

/// What a leads-to check answered: whether the property holds, and for a
/// counter-example its pair of trace indices.
struct LeadsToResult {
  bool holds;
  int32_t first;
  int32_t second;
  /// As for LivenessResult.
  bool maybe = false;
};

/// The message of a check whose under-approximation could give a wrong
/// answer.
constexpr const char *kUnderApproximationMessage =
    "Cannot use under-approximation for system with expressions over clock differences and "
    "non-zero assignments to clocks.";

/// A job's query made ready for a run: what `ModelChecker::check` computes
/// once and hands down.
struct CompiledQuery {
  PropertyType type;
  /// What the run searches for: the job's property, negated for "A[]" and
  /// "A<>"; for leads-to the OrExpr of premise and conclusion (the search
  /// negates the conclusion).
  model::TCTLExpressionHandle searched;
  /// The clock bounds of `searched`.
  engine::NormalisationInfo bounds;
  /// Whether LU extrapolation is sound for the query (`isLUAllowed`).
  bool luAllowed;
};

class ModelChecker : public ZarvikSystem {
public:
  /// Compiles the system (the options decide the hidden entries: fastest
  /// traces "#tau", shortest traces "#depth", kPassedModeBit of the
  /// representation "#passed mode"), builds the registry, copies the options
  /// and makes them consistent (`checkTraceOptions`), publishes the
  /// process-wide settings, picks the cost functions (shortest traces
  /// `depthCost`, fastest traces `timeCost`), registers "progress-filter"
  /// (and "sorting-filter" for the random depth-first order) and takes the
  /// initial state as start state.
  /// Throws what compiling throws, and InvalidOptionsException "Must use LU
  /// normalisation for continous cost" for fastest traces with an
  /// extrapolation kind other than automatic or LU.
  ModelChecker(ZOLT::TimedAutomataSystem *parsedSystem, const ServerOptions &options);
  /// Clears the list system (when it is still this checker's), deletes the
  /// reachability stage, drops the trace store, gives the start state back;
  /// then the loaded system goes.
  ~ModelChecker() override;

  /// Decides one job and leaves verdict and traces in it: validates the
  /// options, makes the query (`makeQuery`) and runs it. Throws
  /// ProtocolError "Representation not supported" for a representation
  /// outside 0-3 before anything is prepared (the job's status stays none),
  /// and what `makeQuery` throws, also before the status changes.
  /// An exception that ends a run deletes the reachability stage, so a later
  /// check starts afresh.
  void check(AbstractJob *job);

  /// The job's query: its type, its property (the job's, compiled once by
  /// the property builder) negated where the run needs it, its clock bounds
  /// and whether LU extrapolation is sound for it. Throws Bug "Invalid
  /// property type" for a type outside 0-4, the RuntimeError of
  /// `refuseUnnegatable` for a property too large to negate ("A[]", "A<>"
  /// and leads-to, whose search negates the conclusion), and CheckRefused
  /// from collecting the bounds (`NormalisationInfo::visitClock`).
  CompiledQuery makeQuery(AbstractJob *job);

  /// Builds the reachability stage when there is none (REUSE, PWLISTFACTORY,
  /// SYSTEM, TRACESTORE) and sends it EXPRESSION_INFO, SILENT, JOB and,
  /// when the job has one, STATISTICS.
  void setupReachability();

  /// One reachability exploration for states meeting `expression` (the job
  /// is the one of the run in progress). Throws Bug "Cannot handle the
  /// requested trace type." for a trace option outside 0-3.
  ReachabilityResult runReachability(base::Handle<model::TCTLExpression> expression);

  /// "E[]" search for `property` from the start state.
  LivenessResult runLiveness(base::Handle<model::TCTLExpression> property);
  /// Leads-to check of the OrExpr (premise, conclusion).
  LeadsToResult runLeadsTo(base::Handle<model::TCTLExpression> property);

  /// Replays `trace` from `startState` (the caller's; not changed) with this
  /// checker's registry: plain delay, no extrapolation. The end node is the
  /// first node of the last layer whose state meets `expression` (without
  /// one, the first node), or null. See trace_replay.h.
  base::Handle<Path> replayTrace(const model::GlobalState *startState, engine::Trace *trace,
                                 model::TCTLExpression *expression);

  // -- What the runs and the tests read -------------------------------------

  const ServerOptions &getOptions() const { return options; }
  engine::FilterConfiguration &getRegistry() { return registry; }
  /// The kept reachability stage, or null.
  engine::ReachabilityFilter *getReachabilityStage() const { return reachability; }
  /// The trace store of the current exploration, or null (kNoTrace).
  engine::MemoryTraceStore *getTraceStore() const { return traceStore.get(); }
  /// The state the stored exploration started from.
  model::GlobalState *getStartState() const { return startState; }
  /// The property bounds of the stored exploration.
  const engine::NormalisationInfo &getStoredBounds() const { return storedBounds; }
  /// Whether the current run continues the stored exploration.
  bool isReused() const { return reused; }
  /// Whether the model or the property of the last preparation compares
  /// clock differences.
  bool hasDifferenceConstraints() const { return differenceConstraints; }
  model::CostFunction getInfimumCost() const { return infimumCost; }
  model::CostFunction getPruningCost() const { return pruningCost; }
  /// The job of the run in progress (or of the last run).
  AbstractJob *getJob() const { return job; }
  /// Deletes the reachability stage (a later check starts afresh).
  void dropReachabilityStage();

private:
  /// The reuse decision and, when the stored exploration cannot be
  /// continued, the fresh set-up. Takes `startState` (a block from
  /// `newGlobalState`). `bounds` are the property's bounds; fastest traces
  /// set the hidden clock's upper maximum in them. Throws SystemException
  /// "Need difference extrapolation for system with difference constraints"
  /// or "Cannot use LU extrapolation for this property" after the trace
  /// store, start state and stored bounds were replaced; CheckRefused from
  /// the model's bounds (`NormalisationInfo::visitClock`) before anything is
  /// replaced, giving `startState` back.
  void prepare(model::GlobalState *startState, engine::NormalisationInfo &bounds, bool luAllowed);

  /// The whole check after `check` made the query: status running, start
  /// state from the job, prepare, the run for the type, the grading, the
  /// traces and the verdict. Expects: the options were validated.
  void run(const CompiledQuery &query, AbstractJob *job);

  ServerOptions options;
  model::CostFunction infimumCost = nullptr;
  model::CostFunction supremumCost = nullptr;
  model::CostFunction pruningCost = nullptr;
  engine::FilterConfiguration registry;
  engine::ReachabilityFilter *reachability = nullptr; // owned
  AbstractJob *job = nullptr;
  model::GlobalState *startState = nullptr; // owned
  engine::NormalisationInfo storedBounds;
  bool differenceConstraints = false;
  bool lastLU = false;
  base::Handle<engine::MemoryTraceStore> traceStore;
  bool reused = false;
  // Values whose addresses the stages keep: they must outlive every run of
  // the reachability stage, so they are members, never locals.
  bool silent = true;
  // The system this checker published for the list factories (not counted
  // here; the published entry holds the reference).
  model::System *listedSystem = nullptr;
};

// -- Trace options, extrapolation and the deadlock atom ----------------------

/// Fastest traces need LU extrapolation: the automatic kind becomes LU; any
/// other kind than those two throws InvalidOptionsException "Must use LU
/// normalisation for continous cost". Other trace options change nothing.
void checkTraceOptions(ServerOptions &options);

/// The stage name "normalisation-filter" is pointed at, by the extrapolation
/// kind, whether the model or property compares clock differences, and
/// whether LU extrapolation is sound for the property. Throws
/// SystemException "Need difference extrapolation for system with difference
/// constraints" (local or LU with difference constraints) or "Cannot use LU
/// extrapolation for this property" (LU without LU allowed); Bug for a kind
/// outside the enumeration.
const char *chooseExtrapolation(ExtrapolationKind kind, bool differenceConstraints, bool luAllowed);

/// Whether the front-end expression or any sub-expression is the deadlock
/// atom. Iterative: a deep query cannot overflow the stack.
bool containsDeadlock(const ZOLT::expression_t &expression);

/// Refuses a property whose negation would be too deep to walk: a
/// conjunction of n clock atoms negates into an n-1 deep disjunction that
/// every later walk recurses over, so beyond the compiler's nesting limit
/// (compiler::Compiler::kMaxNesting atoms in one conjunction) it throws
/// RuntimeError "Expression nesting deeper than %d levels", as the compiler
/// does for a too deep expression.
void refuseUnnegatable(model::TCTLExpression &expression);

/// The negation of a query's property, after `refuseUnnegatable`.
model::TCTLExpressionHandle negateQuery(model::TCTLExpression &expression);

/// Whether LU extrapolation is sound for a query: "A[]" and "E<>" without
/// the deadlock atom.
bool isLUAllowed(PropertyType type, const ZOLT::expression_t &expression);

// -- Cost functions -----------------------------------------------------------

/// The state's "#depth" (the number of steps from the initial state), read
/// at the published depth index.
int32_t depthCost(const model::GlobalState *state);
/// The lower bound of the hidden clock "#tau" in the state's zone: the time
/// elapsed at least since the initial state. The strictness bit is ignored;
/// the raw bound is halved with floor division.
int32_t timeCost(const model::GlobalState *state);

// -- List factories (read the published list options and list system) -------

/// The passed/waiting list of a reachability stage: bit-state hashing for
/// kBitStateHashing, otherwise a state set (convex hulls for kConvexHulls,
/// exact for the zone representations; "old-kolmerat:REDUCE" true for
/// kCompactZones) in a sweep-line list when the options ask for it and the
/// system has progress measures, else in a simple list. Breadth-first for
/// kBreadthFirst, depth-first for the depth-first orders. Throws Bug
/// "Representation not supported" or "Order not supported" (the model
/// checker refuses such options before a run asks).
storage::PassedWaitingList *newPWList();
/// The passed list of the liveness and leads-to searches: bit-state for
/// kBitStateHashing, exact for kExactZones and kCompactZones, convex hulls
/// for kConvexHulls. Throws Bug "Representation not supported".
storage::PassedList *newPassedList();

/// The options the list factories read (the last model checker's).
const ServerOptions &listOptions();
/// The system the list factories read, or null.
model::System *listSystem();

} // namespace checker

#endif

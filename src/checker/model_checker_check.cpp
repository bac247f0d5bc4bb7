// One check from query to verdict: the options validated, the job's query
// made once (negated and bounded), the reuse decision and the fresh set-up
// with its extrapolation, the run for the query's type and the grading.
#include "base/exceptions.h"
#include "checker/model_checker.h"
#include "engine/reachability_filter.h"
#include "frontend/constants.h"
#include "model/clock_expr.h"
#include "model/tables.h"
#include "model/tctl_visitor.h"

#include <cassert>
#include <vector>

namespace checker {

namespace {

/// The most atoms one clock conjunction of an expression holds.
class LargestConjunction : public model::TCTLVisitor {
public:
  // Keeps a running maximum over every clock expression the visitor reaches; conjunctions of 2, 5
  // and 3 atoms leave `most` at 5.
  void visitClock(model::ClockExpr &e) override {
    if (e.getAtoms().size() > most)
      most = e.getAtoms().size();
  }
  // Starts at 0, so an expression without any clock conjunction passes every limit check.
  size_t most = 0;
};

} // namespace

// ---------------------------------------------------------------------------
// The query

bool containsDeadlock(const ZOLT::expression_t &expression) {
  // Walks the tree depth-first with an explicit stack rather than recursion, so a deep expression
  // does not deepen the call stack.
  std::vector<ZOLT::expression_t> pending{expression};
  while (!pending.empty()) {
    const ZOLT::expression_t e = pending.back();
    pending.pop_back();
    // Empty nodes are skipped, so an empty root expression gives false.
    if (e.empty())
      continue;
    if (e.getKind() == ZOLT::Constants::DEADLOCK)
      return true;
    // Child order does not matter: the first DEADLOCK node found anywhere returns true.
    for (uint32_t k = 0; k < e.getSize(); ++k)
      pending.push_back(e[k]);
  }
  return false;
}

// LU extrapolation is allowed only for always and reachable queries whose whole job expression has
// no deadlock atom; an always query that mentions deadlock gets false.
bool isLUAllowed(PropertyType type, const ZOLT::expression_t &expression) {
  return (type == kAlways || type == kReachable) && !containsDeadlock(expression);
}

// Throws before any negation when some clock conjunction holds more atoms than kMaxNesting; 4
// atoms under a limit of 3 is refused.
void refuseUnnegatable(model::TCTLExpression &expression) {
  LargestConjunction largest;
  expression.accept(largest);
  if (largest.most > static_cast<size_t>(compiler::Compiler::kMaxNesting))
    throw RuntimeError("Expression nesting deeper than %d levels", compiler::Compiler::kMaxNesting);
}

model::TCTLExpressionHandle negateQuery(model::TCTLExpression &expression) {
  refuseUnnegatable(expression);
  return expression.negate();
}

// The range test relies on the property types kAlways to kLeadsTo being contiguous. Always and
// inevitable queries are searched as their negations, leads-to is only size-checked, and reachable
// and persistent go through unchanged. The bounds are then collected from the property exactly as
// it will be searched.
CompiledQuery ModelChecker::makeQuery(AbstractJob *job) {
  const PropertyType type = job->getType();
  if (type < kAlways || type > kLeadsTo)
    throw Bug("Invalid property type");
  model::TCTLExpressionHandle property = job->getProperty();
  assert(property);
  // AG p and AF p are searched for a counterexample, which is why run flips the grade for these
  // types.
  if (type == kAlways || type == kInevitable)
    property = negateQuery(*property);
  else if (type == kLeadsTo)
    refuseUnnegatable(*property); // the search negates the conclusion
  CompiledQuery query{type, property, engine::NormalisationInfo(),
                      isLUAllowed(type, job->getExpression())};
  // The visit runs after negation, so the bounds describe the searched property.
  property->accept(query.bounds);
  return query;
}

// ---------------------------------------------------------------------------
// The check

void ModelChecker::check(AbstractJob *job) {
  // Any integer is a valid option value; the lists exist for 0-3 only.
  if (!isSupported(options.representation))
    throw ProtocolError("Representation not supported");
  compile();
  // The query is made once and handed to run, which does the set-up, the search and the grading.
  run(makeQuery(job), job);
}

// Automatic chooses difference extrapolation when the system has difference constraints, then LU
// when allowed, and otherwise local; automatic with no differences and LU not allowed gives local.
// Explicit local or LU refuse systems with difference constraints, and explicit LU also refuses
// properties that disallow it.
const char *chooseExtrapolation(ExtrapolationKind kind, bool differenceConstraints,
                                bool luAllowed) {
  switch (kind) {
  case kAutomaticExtrapolation:
    if (differenceConstraints)
      return engine::kDifferenceNormalisationFilter;
    return luAllowed ? engine::kLULocalNormalisationFilter : engine::kLocalNormalisationFilter;
  case kDifferenceExtrapolation:
    return engine::kDifferenceNormalisationFilter;
  case kLocalExtrapolation:
  case kLUExtrapolation:
    if (differenceConstraints)
      throw SystemException("Need difference extrapolation for system with difference constraints");
    if (kind == kLocalExtrapolation)
      return engine::kLocalNormalisationFilter;
    if (!luAllowed)
      throw SystemException("Cannot use LU extrapolation for this property");
    return engine::kLULocalNormalisationFilter;
  default:
    throw Bug("Extrapolation kind %d not supported", kind);
  }
}

// Takes ownership of `start`: it is released on reuse or on failure before the commit, and
// otherwise becomes the stored start state.
void ModelChecker::prepare(model::GlobalState *start, engine::NormalisationInfo &bounds,
                           bool luAllowed) {
  assert(start);
  // For fastest traces the hidden clock's upper bound becomes kNoConstantLimit, but only when that
  // clock exists and lies inside the bounds' dimension. The changed bounds are what the reuse test
  // compares.
  if (options.trace == kFastestTrace) {
    const int32_t hidden = model::ClockInfo::hiddenClock();
    if (hidden >= 0 && hidden < bounds.dimension())
      bounds.maxUpper[static_cast<size_t>(hidden)] = engine::kNoConstantLimit;
  }
  base::Handle<engine::MemoryTraceStore> newStore;
  try {
    // Difference constraints are judged on a copy that adds the system's own bounds, while the
    // reuse test and storedBounds use only the property bounds.
    engine::NormalisationInfo whole = bounds;
    getSystem()->accept(whole);
    differenceConstraints = !whole.differences.empty();

    base::Handle<model::System> system = getSystem();
    // A sweep-line list keeps no state it could give back for a second run.
    const bool sweepLine = options.sweepLine && !system->getProgressMeasures().empty();
    // Reuse needs an existing stage, no difference constraints, equal bounds and start state, no
    // cost function, no bit-state hashing, the reuse option, the same LU choice and no sweep-line.
    // A reused run then feeds the stage nullptr.
    if (reachability && !differenceConstraints && bounds == storedBounds &&
        start->equals(*startState) && !infimumCost && !supremumCost && !pruningCost &&
        options.representation != kBitStateHashing && options.reuse && luAllowed == lastLU &&
        !sweepLine) {
      releaseState(start);
      reused = true;
      return;
    }
    // The new store is only built here. Nothing stored changes until after the try block, so a
    // throw leaves the previous set-up intact.
    if (options.trace != kNoTrace)
      newStore = new engine::MemoryTraceStore();
  } catch (...) {
    // The start state is ours until it becomes the stored one.
    releaseState(start);
    throw;
  }

  reused = false;
  traceStore = newStore;
  if (startState)
    releaseState(startState);
  startState = start;
  // The start state's trace index points at a root entry with no edges and parent -1; without a
  // trace store it is -1.
  startState->traceIndex = traceStore ? traceStore->push(model::ConstEdgeArray(), -1) : -1;
  storedBounds = bounds;
  lastLU = luAllowed;
  // The stage is gone before the extrapolation choice can fail, so no stage
  // built for the previous store survives a failed set-up.
  dropReachabilityStage();
  // Aliases the normalisation filter key to the chosen filter. A throw here leaves the new start
  // state stored but no stage built.
  registry.alias(engine::kNormalisationFilter,
                 chooseExtrapolation(options.extrapolationKind, differenceConstraints, luAllowed));
}

void ModelChecker::run(const CompiledQuery &query, AbstractJob *job) {
  this->job = job;
  job->setStatus(kRunning);
  const PropertyType type = query.type;

  engine::NormalisationInfo propertyBounds = query.bounds;
  // Until prepare runs, the start state belongs to this method, so a failed load releases it here.
  model::GlobalState *start = newGlobalState();
  try {
    job->loadInitialState(start);
  } catch (...) {
    releaseState(start);
    throw;
  }

  bool found = false;
  int32_t first = -1;
  int32_t second = -1;
  bool over = false;
  bool under = false;
  try {
    prepare(start, propertyBounds, query.luAllowed);
    // Difference constraints together with a non-zero clock reset make the exploration an
    // over-approximation.
    const bool unsafeExtrapolation = differenceConstraints && hasNonZeroClockReset();
    under = options.representation == kBitStateHashing;
    over = options.representation == kConvexHulls || unsafeExtrapolation;
    // An under-approximating representation combined with an over-approximating exploration cannot
    // be graded. The job gets an error and keeps the kRunning status set above.
    if (under && unsafeExtrapolation) {
      job->error(kUnderApproximationMessage);
      return;
    }
    switch (type) {
    case kAlways:
    case kReachable: {
      const ReachabilityResult r = runReachability(query.searched);
      found = r.found;
      first = r.index;
      break;
    }
    case kPersistent:
    case kInevitable: {
      const LivenessResult r = runLiveness(query.searched);
      found = r.found;
      first = r.first;
      second = r.second;
      // An inexact search grades like an approximated exploration.
      (found ? over : under) |= r.maybe;
      break;
    }
    case kLeadsTo: {
      const LeadsToResult r = runLeadsTo(query.searched);
      // For leads-to, `found` means a counterexample, so it is the negation of `holds`.
      found = !r.holds;
      first = r.first;
      second = r.second;
      (found ? over : under) |= r.maybe;
      break;
    }
    default:
      throw Bug("Unsupported property type.");
    }
  } catch (...) {
    // A run cut short leaves a half-explored list that must never be
    // continued.
    dropReachabilityStage();
    throw;
  }

  // Found and exact gives 0, found but over-approximated gives 1, not found but under-approximated
  // gives 1, and not found and exact gives 2. For the negated types `found` is a counterexample,
  // so an exact counterexample for an always query gives 0, flipped to 2, which is kNotSatisfied.
  int grade = found ? (over ? 1 : 0) : (under ? 1 : 2);
  if (type == kAlways || type == kInevitable || type == kLeadsTo)
    grade = 2 - grade;
  // Traces are built only for exact finds with a store: one from the root to `first`, and one from
  // `first` to `second`.
  if (found && !over && options.trace != kNoTrace && traceStore)
    job->setTraces(traceStore->createTraceFromRoot(first), traceStore->createTrace(first, second));
  static constexpr JobStatus kByGrade[] = {kSatisfied, kMaybe, kNotSatisfied};
  job->setStatus(kByGrade[grade]);
}

} // namespace checker

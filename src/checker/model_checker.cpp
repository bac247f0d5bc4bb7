// The model checker's set-up: construction and the published settings, the
// compilation of queries, the reuse decision and the fresh set-up, and the
// list factories.
#include "checker/model_checker.h"

#include "base/exceptions.h"
#include "checker/deadlock_expr.h"
#include "checker/progress_filter.h"
#include "engine/reachability_filter.h"
#include "engine/reduction_mode.h"
#include "engine/sorting_filter.h"
#include "frontend/constants.h"
#include "model/clock_expr.h"
#include "model/network.h"
#include "model/tables.h"
#include "pipeline/keys.h"
#include "storage/bit_state.h"
#include "storage/passed_lists.h"
#include "storage/simple_passed_waiting_list.h"
#include "storage/sweep_line.h"

#include <cassert>
#include <vector>

namespace checker {

namespace {

// The settings the list factories and the depth cost read. The model checker
// built last writes them (one exists at a time in the server).
ServerOptions publishedListOptions;
model::System *publishedListSystem = nullptr; // counted while set
int32_t publishedDepthIndex = -1;

void publishListSystem(model::System *system) {
  if (system)
    ++system->count;
  model::System *old = publishedListSystem;
  publishedListSystem = system;
  if (old)
    old->release();
}

// Bit 4 of the representation asks for the hidden "#passed mode" variable.
constexpr int32_t kPassedModeBit = 16;

/// The most atoms one clock conjunction of an expression holds.
class LargestConjunction : public model::TCTLVisitor {
public:
  void visitClock(model::ClockExpr &e) override {
    if (e.getAtoms().size() > most)
      most = e.getAtoms().size();
  }
  size_t most = 0;
};

} // namespace

const ServerOptions &listOptions() { return publishedListOptions; }
model::System *listSystem() { return publishedListSystem; }

// ---------------------------------------------------------------------------
// Cost functions

int32_t depthCost(const model::GlobalState *state) {
  assert(publishedDepthIndex >= 0 && publishedDepthIndex < state->metaVariableCount());
  return state->metaVariableValues()[publishedDepthIndex];
}

int32_t timeCost(const model::GlobalState *state) {
  const int32_t hidden = model::ClockInfo::hiddenClock();
  assert(hidden > 0 && static_cast<uint32_t>(hidden) < state->zone->getDim());
  // The entry (0, hidden) bounds 0 - tau: its value is minus the lower bound
  // of tau. Halving drops the strictness bit; floor division keeps the
  // meaning of an arithmetic shift without shifting a negative value.
  const int64_t raw = state->zone->at(0, static_cast<uint32_t>(hidden));
  const int64_t half = raw >= 0 ? raw / 2 : -((-raw + 1) / 2);
  return static_cast<int32_t>(-half);
}

// ---------------------------------------------------------------------------
// Options, extrapolation and the deadlock atom

void checkTraceOptions(ServerOptions &options) {
  if (options.trace != 3)
    return;
  if (options.extrapolationKind == 0)
    options.extrapolationKind = 3;
  else if (options.extrapolationKind != 3)
    throw InvalidOptionsException("Must use LU normalisation for continous cost");
}

const char *chooseExtrapolation(int32_t kind, bool differenceConstraints, bool luAllowed) {
  switch (kind) {
  case 0:
    if (differenceConstraints)
      return engine::kDifferenceNormalisationFilter;
    return luAllowed ? engine::kLULocalNormalisationFilter : engine::kLocalNormalisationFilter;
  case 1:
    return engine::kDifferenceNormalisationFilter;
  case 2:
  case 3:
    if (differenceConstraints)
      throw SystemException("Need difference extrapolation for system with difference constraints");
    if (kind == 2)
      return engine::kLocalNormalisationFilter;
    if (!luAllowed)
      throw SystemException("Cannot use LU extrapolation for this property");
    return engine::kLULocalNormalisationFilter;
  default:
    throw Bug("Extrapolation kind %d not supported", kind);
  }
}

bool containsDeadlock(const ZOLT::expression_t &expression) {
  std::vector<ZOLT::expression_t> pending{expression};
  while (!pending.empty()) {
    const ZOLT::expression_t e = pending.back();
    pending.pop_back();
    if (e.empty())
      continue;
    if (e.getKind() == ZOLT::Constants::DEADLOCK)
      return true;
    for (uint32_t k = 0; k < e.getSize(); ++k)
      pending.push_back(e[k]);
  }
  return false;
}

bool isLUAllowed(PropertyType type, const ZOLT::expression_t &expression) {
  return (type == kAlways || type == kReachable) && !containsDeadlock(expression);
}

// ---------------------------------------------------------------------------
// List factories

storage::PassedWaitingList *newPWList() {
  const ServerOptions &o = publishedListOptions;
  if (o.representation > 3)
    throw Bug("Representation not supported");
  int orderKind;
  if (o.order == 0)
    orderKind = 0;
  else if (o.order == 1 || o.order == 2)
    orderKind = 1;
  else
    throw Bug("Order not supported");
  if (o.representation == 2)
    return storage::newBitStateHashingPassedWaitingList(orderKind);
  if (o.representation < 0)
    throw Bug("Representation not supported");
  const int setKind = o.representation == 3 ? 1 : 0;
  storage::PassedWaitingList *list;
  if (o.sweepLine && publishedListSystem && !publishedListSystem->getProgressMeasures().empty())
    list = storage::makeSweepLinePassedWaitingList(orderKind, setKind,
                                                   publishedListSystem->getProgressMeasures());
  else
    list = storage::makeSimplePassedWaitingList(orderKind, setKind);
  bool reduce = o.representation == 1;
  list->setProperty(pipeline::keys::REDUCE, &reduce);
  return list;
}

storage::PassedList *newPassedList() {
  storage::PassedList *list;
  switch (publishedListOptions.representation) {
  case 0:
  case 1:
    list = storage::newStoragePassedList();
    break;
  case 2:
    list = storage::newBitStatePassedList();
    break;
  case 3:
    list = storage::newConvexHullPassedList();
    break;
  default:
    throw Bug("Representation not supported");
  }
  bool reduce = publishedListOptions.representation == 1;
  list->setProperty(pipeline::keys::REDUCE, &reduce);
  return list;
}

// ---------------------------------------------------------------------------
// Construction

ModelChecker::ModelChecker(ZOLT::TimedAutomataSystem *parsedSystem, const ServerOptions &options)
    : ZarvikSystem(parsedSystem, options.trace == 3, options.trace == 2,
                   (options.representation & kPassedModeBit) != 0),
      options(options) {
  // Queries compiled from now on may hold "deadlock".
  installDeadlockAtom();
  checkTraceOptions(this->options);
  model::setVerboseEvaluation(this->options.verboseEvaluation);
  engine::setReductionMode(this->options.reduction);
  if (this->options.trace == 2) {
    publishedDepthIndex = model::metaTable.find("#depth");
    infimumCost = pruningCost = depthCost;
    model::GlobalState::setCostFunction(depthCost);
  } else if (this->options.trace == 3) {
    infimumCost = pruningCost = timeCost;
  }
  registry.set(engine::kProgressFilter, newJobProgressFilter);
  if (this->options.order == 2)
    registry.set(engine::kSortingFilter, engine::newRandomSortingFilter);
  startState = getInitialState();
  publishedListOptions = this->options;
  listedSystem = getSystem().get();
  publishListSystem(listedSystem);
}

ModelChecker::~ModelChecker() {
  // Only this checker's own entry: a newer checker may have published its
  // system meanwhile.
  if (publishedListSystem == listedSystem)
    publishListSystem(nullptr);
  dropReachabilityStage();
  traceStore = nullptr;
  if (startState)
    startState->release();
}

void ModelChecker::dropReachabilityStage() {
  delete reachability;
  reachability = nullptr;
}

// ---------------------------------------------------------------------------
// Checks

base::Handle<model::TCTLExpression> ModelChecker::makeExpression(AbstractJob *job) {
  const PropertyType type = job->getType();
  if (type < kAlways || type > kLeadsTo)
    throw Bug("Invalid property type");
  const ZOLT::expression_t query = job->getExpression();
  base::Handle<compiler::Compiler> c = getCompiler();
  if (type != kLeadsTo)
    return c->makeTCTLExpression(query[0]);
  model::TCTLExpressionHandle premise = c->makeTCTLExpression(query[0]);
  model::TCTLExpressionHandle conclusion = c->makeTCTLExpression(query[1]);
  return model::TCTLExpressionHandle(new model::OrExpr(premise, conclusion));
}

model::TCTLExpressionHandle negateQuery(model::TCTLExpression &expression) {
  LargestConjunction largest;
  expression.accept(largest);
  if (largest.most > static_cast<size_t>(compiler::Compiler::kMaxNesting))
    throw RuntimeError("Expression nesting deeper than %d levels", compiler::Compiler::kMaxNesting);
  return expression.negate();
}

void ModelChecker::check(AbstractJob *job) {
  // Any integer is a valid option value; the lists exist for 0-3 only.
  if (options.representation < 0 || options.representation > 3)
    throw ProtocolError("Representation not supported");
  compile();
  model::TCTLExpressionHandle expression = makeExpression(job);
  const PropertyType type = job->getType();
  if (type == kAlways || type == kInevitable)
    expression = negateQuery(*expression);
  else if (type == kLeadsTo)
    negateQuery(*expression); // the search negates the conclusion
  engine::NormalisationInfo bounds;
  expression->accept(bounds);
  run(bounds, job);
}

void ModelChecker::prepare(model::GlobalState *start, engine::NormalisationInfo &bounds,
                           bool luAllowed) {
  assert(start);
  if (options.trace == 3) {
    const int32_t hidden = model::ClockInfo::hiddenClock();
    if (hidden >= 0 && hidden < bounds.dimension())
      bounds.maxUpper[static_cast<size_t>(hidden)] = engine::kNoConstantLimit;
  }
  engine::NormalisationInfo whole = bounds;
  try {
    getSystem()->accept(whole); // refuses a difference bound of too many values
  } catch (...) {
    releaseState(start);
    throw;
  }
  differenceConstraints = !whole.differences.empty();

  base::Handle<model::System> system = getSystem();
  // A sweep-line list keeps no state it could give back for a second run.
  const bool sweepLine = options.sweepLine && !system->getProgressMeasures().empty();
  if (reachability && !differenceConstraints && bounds == storedBounds &&
      start->equals(*startState) && !infimumCost && !supremumCost && !pruningCost &&
      options.representation != 2 && options.reuse && luAllowed == lastLU && !sweepLine) {
    releaseState(start);
    reused = true;
    return;
  }

  reused = false;
  traceStore = options.trace != 0
                   ? base::Handle<engine::MemoryTraceStore>(new engine::MemoryTraceStore())
                   : nullptr;
  if (startState)
    releaseState(startState);
  startState = start;
  startState->traceIndex = traceStore ? traceStore->push(model::ConstEdgeArray(), -1) : -1;
  storedBounds = bounds;
  lastLU = luAllowed;
  // The stage is gone before the extrapolation choice can fail, so no stage
  // built for the previous store survives a failed set-up.
  dropReachabilityStage();
  registry.alias(engine::kNormalisationFilter,
                 chooseExtrapolation(options.extrapolationKind, differenceConstraints, luAllowed));
}

} // namespace checker

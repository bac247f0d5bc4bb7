// The model checker's construction: the settings it publishes for the
// run-time model, the engine and the list factories, the cost functions of
// the trace options, and the list factories themselves.
#include "checker/model_checker.h"

#include "base/exceptions.h"
#include "checker/deadlock_expr.h"
#include "checker/progress_filter.h"
#include "engine/reachability_filter.h"
#include "engine/reduction_mode.h"
#include "engine/sorting_filter.h"
#include "model/network.h"
#include "model/tables.h"
#include "pipeline/keys.h"
#include "storage/bit_state.h"
#include "storage/passed_lists.h"
#include "storage/simple_passed_waiting_list.h"
#include "storage/sweep_line.h"

#include <cassert>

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

/// The hidden entries the options ask for.
HiddenEntries hiddenEntriesFor(const ServerOptions &options) {
  HiddenEntries hidden;
  hidden.tau = options.trace == kFastestTrace;
  hidden.depth = options.trace == kShortestTrace;
  hidden.passedMode = (options.representation & kPassedModeBit) != 0;
  return hidden;
}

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
// Trace options

void checkTraceOptions(ServerOptions &options) {
  if (options.trace != kFastestTrace)
    return;
  if (options.extrapolationKind == kAutomaticExtrapolation)
    options.extrapolationKind = kLUExtrapolation;
  else if (options.extrapolationKind != kLUExtrapolation)
    throw InvalidOptionsException("Must use LU normalisation for continous cost");
}

// ---------------------------------------------------------------------------
// List factories

storage::PassedWaitingList *newPWList() {
  const ServerOptions &o = publishedListOptions;
  if (!isSupported(o.representation))
    throw Bug("Representation not supported");
  // The storage's order kinds: 0 breadth-first, 1 depth-first (the random
  // order is a depth-first list behind a sorting stage).
  int orderKind;
  switch (o.order) {
  case kBreadthFirst:
    orderKind = 0;
    break;
  case kDepthFirst:
  case kRandomDepthFirst:
    orderKind = 1;
    break;
  default:
    throw Bug("Order not supported");
  }
  if (o.representation == kBitStateHashing)
    return storage::newBitStateHashingPassedWaitingList(orderKind);
  // The storage's set kinds: 0 exact zones, 1 convex hulls.
  const int setKind = o.representation == kConvexHulls ? 1 : 0;
  storage::PassedWaitingList *list;
  if (o.sweepLine && publishedListSystem && !publishedListSystem->getProgressMeasures().empty())
    list = storage::makeSweepLinePassedWaitingList(orderKind, setKind,
                                                   publishedListSystem->getProgressMeasures());
  else
    list = storage::makeSimplePassedWaitingList(orderKind, setKind);
  bool reduce = o.representation == kCompactZones;
  list->setProperty(pipeline::keys::REDUCE, &reduce);
  return list;
}

storage::PassedList *newPassedList() {
  storage::PassedList *list;
  switch (publishedListOptions.representation) {
  case kExactZones:
  case kCompactZones:
    list = storage::newStoragePassedList();
    break;
  case kBitStateHashing:
    list = storage::newBitStatePassedList();
    break;
  case kConvexHulls:
    list = storage::newConvexHullPassedList();
    break;
  default:
    throw Bug("Representation not supported");
  }
  bool reduce = publishedListOptions.representation == kCompactZones;
  list->setProperty(pipeline::keys::REDUCE, &reduce);
  return list;
}

// ---------------------------------------------------------------------------
// Construction

ModelChecker::ModelChecker(ZOLT::TimedAutomataSystem *parsedSystem, const ServerOptions &options)
    : ZarvikSystem(parsedSystem, hiddenEntriesFor(options)), options(options) {
  // Queries compiled from now on may hold "deadlock".
  installDeadlockAtom();
  checkTraceOptions(this->options);
  model::setVerboseEvaluation(this->options.verboseEvaluation);
  engine::setReductionMode(this->options.reduction);
  if (this->options.trace == kShortestTrace) {
    publishedDepthIndex = model::metaTable.find("#depth");
    infimumCost = pruningCost = depthCost;
    model::GlobalState::setCostFunction(depthCost);
  } else if (this->options.trace == kFastestTrace) {
    infimumCost = pruningCost = timeCost;
  }
  registry.set(engine::kProgressFilter, newJobProgressFilter);
  if (this->options.order == kRandomDepthFirst)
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

} // namespace checker

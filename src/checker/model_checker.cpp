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

// Bit 4 of the representation asks for the hidden "#passed mode" variable.
constexpr int32_t kPassedModeBit = 16;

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
  if (options.trace != 3)
    return;
  if (options.extrapolationKind == 0)
    options.extrapolationKind = 3;
  else if (options.extrapolationKind != 3)
    throw InvalidOptionsException("Must use LU normalisation for continous cost");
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

} // namespace checker

/*
 * Compiles test models and runs reachability explorations the way the model checker would.
 * CompiledModel clears the global channel, clock, integer and meta tables, loads an XML file or a
 * text model, reports every diagnostic as a test failure, and compiles only when none occurred.
 * Exploration::runFrom writes the static ListChoice fields that the list factory reads, aliases
 * the chosen extrapolation, builds a ReachabilityFilter, sets its keys, and feeds it the start
 * state. ResultSink clones each reported state and can request STOP. reuse runs a new property
 * over the states already stored.
 */
#include "exploration_harness.h"

#include "frontend/errorhandler.h"
#include "model/edge.h"
#include "model/process.h"
#include "model/tables.h"
#include "typechecker/entrypoints.h"

#include <gtest/gtest.h>

namespace enginetest {

CompiledModel::CompiledModel(Source source, const std::string &model) {
  model::ChannelInfo::clear();
  model::ClockInfo::clear();
  model::integerTable.clear();
  model::metaTable.clear();
  ZOLT::ErrorHandler errors;
  if (source == kModelFile) {
    // The model path is taken relative to this source file's directory through __FILE__.
    std::string file = __FILE__;
    file = file.substr(0, file.rfind('/')) + "/models/" + model;
    if (ZOLT::loadXmlModelFromFile(file.c_str(), &errors, &parsed, true) != 0)
      ADD_FAILURE() << "cannot read " << file;
  } else {
    ZOLT::loadTextModelFromMemory(model.c_str(), &errors, &parsed, true);
  }
  for (const ZOLT::diagnostic_t &d : errors.getErrors())
    ADD_FAILURE() << d.message << " at line " << d.position.first_line << " in\n" << model;
  // On any diagnostic the constructor returns before compiling, so system stays null.
  if (errors.hasErrors() || !errors.getErrors().empty())
    return;
  compiler = base::Handle<compiler::Compiler>(new compiler::Compiler(&parsed));
  system = compiler->compile();
  system->finalise();
}

// These defaults matter only to a direct make call; runFrom overwrites the fields before every
// run.
int ListChoice::order = 0;
int ListChoice::setKind = 0;
bool ListChoice::compact = true;
int ListChoice::made = 0;

storage::PassedWaitingList *ListChoice::make() {
  ++made;
  storage::PassedWaitingList *list = storage::makeSimplePassedWaitingList(order, setKind);
  bool reduce = compact;
  // The list receives the address of a local, so it must read the flag during setProperty.
  list->setProperty(pipeline::keys::REDUCE, &reduce);
  return list;
}

bool ResultSink::put(model::GlobalState *state) {
  states.push_back(state->clone());
  texts.push_back(discreteText(*state));
  // STOP is sent once, when the count reaches stopAfter exactly. A stopAfter of 0 never matches,
  // because the size is at least 1 after the push.
  if (stopAfter && states.size() == stopAfter && filter) {
    bool stop = true;
    filter->setProperty(pipeline::keys::STOP, &stop);
  }
  return true;
}

void ResultSink::clear() {
  for (model::GlobalState *s : states)
    s->release();
  states.clear();
  texts.clear();
}

Exploration::Exploration(model::System *system, ExplorationOptions options)
    : system(system), options(options), config(new engine::FilterConfiguration()) {
  // Random order swaps in a random sorting filter, while the list itself is told depth order in
  // runFrom.
  if (options.order == 2)
    config->set(engine::kSortingFilter, engine::newRandomSortingFilter);
}

Exploration::~Exploration() {
  // The clones are released before the filter is destroyed.
  sink.clear();
  filter.reset();
}

void Exploration::configure(const model::TCTLExpressionHandle &property, size_t stopAfter) {
  sink.clear();
  sink.stopAfter = stopAfter;
  sink.filter = filter.get();
  filter->setProperty(pipeline::keys::EXPRESSION, property.get());
  engine::NormalisationInfo bounds;
  property->accept(bounds);
  // info is a member because the filter keeps a pointer to it across the run and any later reuse.
  info = bounds;
  filter->setProperty(pipeline::keys::EXPRESSION_INFO, &info);
}

void Exploration::runFrom(model::GlobalState *start, const model::TCTLExpressionHandle &property,
                          size_t stopAfter) {
  engine::setReductionMode(static_cast<engine::ReductionMode>(options.reduction));
  ListChoice::order = options.order == 0 ? 0 : 1;
  ListChoice::setKind = options.setKind;
  ListChoice::compact = options.compact;
  // filter.reset() destroys the previous stage. The filter->reset() calls below are the stage's
  // own reset, which keeps it and its stored states for reuse.
  filter.reset();
  config->alias(engine::kNormalisationFilter, options.extrapolation);
  filter.reset(engine::newReachabilityFilter(*config));
  filter->connect(&sink);
  engine::PassedWaitingListFactory factory = options.factory ? options.factory : &ListChoice::make;
  filter->setProperty(pipeline::keys::PWLISTFACTORY, reinterpret_cast<void *>(factory));
  filter->setProperty(pipeline::keys::SYSTEM, system);
  store = options.trace ? base::Handle<engine::MemoryTraceStore>(new engine::MemoryTraceStore())
                        : base::Handle<engine::MemoryTraceStore>();
  filter->setProperty(pipeline::keys::TRACESTORE, store.get());
  bool silent = true;
  filter->setProperty(pipeline::keys::SILENT, &silent);
  configure(property, stopAfter);
  filter->activate();
  // Without a trace store, the start state's trace index is -1.
  int32_t root = store ? store->push(model::emptyEdgeArray(), -1) : -1;
  start->traceIndex = root;
  filter->put(start);
  filter->reset();
}

void Exploration::run(const model::TCTLExpressionHandle &property, size_t stopAfter) {
  model::GlobalState *start = system->makeInitialState();
  // run owns its start state and releases it after the run; runFrom leaves release to its caller.
  start->storeFlag = 1;
  runFrom(start, property, stopAfter);
  start->release();
}

void Exploration::reuse(const model::TCTLExpressionHandle &property, size_t stopAfter) {
  engine::setReductionMode(static_cast<engine::ReductionMode>(options.reduction));
  configure(property, stopAfter);
  // Needs a previous runFrom, since filter is null before one. The null state asks the stage to
  // rerun over its stored states with the new property.
  filter->put(nullptr);
  filter->reset();
}

// Needs the trace option, since store is null otherwise. Only edge targets are applied; guards and
// updates are not replayed.
std::string Exploration::replayLocations(size_t k) const {
  model::GlobalState *s = system->makeInitialState();
  base::Handle<engine::Trace> trace = store->createTraceFromRoot(sink.states[k]->traceIndex);
  for (trace->rewind(); !trace->atEnd(); trace->next())
    for (model::Edge *edge : trace->current())
      s->setLocation(edge->process->number, edge->target);
  std::string text;
  for (int32_t p = 0; p < s->processCount; ++p)
    text += (p ? "," : "") + s->location(p)->name;
  s->release();
  return text;
}

} // namespace enginetest

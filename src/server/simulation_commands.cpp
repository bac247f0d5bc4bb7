#include "server/simulation_commands.h"

#include <istream>
#include <ostream>
#include <sstream>

#include "base/exceptions.h"
#include "checker/deadlock_expr.h"
#include "checker/model_checker.h"
#include "engine/successor_filters.h"
#include "engine/transition_filters.h"
#include "model/system.h"
#include "pipeline/collection.h"
#include "pipeline/keys.h"
#include "server/protocol.h"
#include "server/protocol_text.h"
#include "server/state.h"
#include "server/state_text.h"

namespace {

using model::OwnedState;

template <class Stage> Stage *stageOf(pipeline::Connectable *made) {
  Stage *stage = dynamic_cast<Stage *>(made);
  if (stage == nullptr)
    throw Bug("Not a successor stage");
  return stage;
}

// The model checker for a command that reads a state text: when there is
// none and none can be made, the text is read and dropped, so that none of
// its lines is taken for a command.
void ensureModelCheckerBeforeText(std::istream &in) {
  try {
    ensureModelChecker();
  } catch (...) {
    skipStateText(in);
    throw;
  }
}

// Writes the enabled transitions of `state` (which stays the caller's) as the
// transition list.
void writeTransitions(std::ostream &answer, const model::GlobalState &state,
                      model::System &system) {
  pipeline::ConnectableCollection collection;
  auto *successor = stageOf<engine::PairFilter>(engine::newNewSuccessorFilter());
  collection.add(successor);
  auto *transitions = stageOf<engine::TransitionFilter>(engine::newNewTransitionFilter());
  collection.add(transitions);
  auto *source = new SourceFilter;
  collection.add(source);
  auto *sink = new PrintTransitionSink(*source, answer);
  collection.add(sink);
  auto *delay = stageOf<engine::PairFilter>(engine::newDelayFilter());
  collection.add(delay);

  transitions->connect(source);
  source->connect(successor);
  successor->connect(delay);
  delay->connect(sink);

  collection.setProperty(pipeline::keys::SYSTEM, &system);
  collection.activate();
  transitions->put(state.clone());
  collection.reset();
}

// Writes each deadlocked part of `state` (given to this function) as a
// transition without edges and target.
void writeDeadlockedParts(std::ostream &answer, model::GlobalState *state,
                          const base::Handle<model::System> &system) {
  model::OwnedStateList parts;
  parts.add(state);
  model::TCTLExpressionHandle atom(new checker::CDDDeadlockExpr(system));
  atom->restrictStates(parts.states);
  for (model::GlobalState *part : parts.states) {
    printState(answer, *part);
    answer << "0\n.\n";
  }
}

} // namespace

SourceFilter::~SourceFilter() {
  if (source != nullptr)
    source->release();
}

bool SourceFilter::put(engine::TransitionItem *item) {
  // The state is this stage's until it is passed on.
  OwnedState owned(item->first);
  model::GlobalState *state = owned.state;
  for (const model::Edge *edge : item->second)
    if (!edge->applyGuard(*state))
      return false;
  source = state->clone();
  owned.take();
  bool accepted;
  try {
    accepted = output->put(item);
  } catch (...) {
    source->release();
    source = nullptr;
    throw;
  }
  source->release();
  source = nullptr;
  return accepted;
}

bool PrintTransitionSink::put(engine::TransitionItem *item) {
  OwnedState target(item->first);
  printState(out, *source.getSource());
  out << item->second.size() << '\n';
  for (const model::Edge *edge : item->second)
    printForProtocol(out, *edge);
  out << ".\n";
  printState(out, *target.state);
  return true;
}

void handleGetInitialState(std::istream &in, std::ostream &out) {
  (void)in;
  ensureModelChecker();
  AnswerText answer;
  answer << "ok\n";
  OwnedState initial(currentModelChecker->getInitialState());
  model::GlobalState &state = *initial.state;
  base::Handle<model::System> system = currentModelChecker->getSystem();
  if (!system->hasUrgentLocation(state) && system->countCommitted(state) == 0 &&
      !system->hasUrgentSync(state))
    state.delay();
  if (system->checkInvariants(state))
    printState(answer, state);
  else
    answer << ".\n";
  answer.sendTo(out);
}

void handleGetTransitions(std::istream &in, std::ostream &out) {
  ensureModelCheckerBeforeText(in);
  OwnedState state(readState(in, *currentModelChecker));
  AnswerText answer;
  answer << "ok\n";
  // An empty zone (the client's constraints contradict each other) has no
  // valuation to take a transition from or to be stuck in.
  if (!state.state->zone->isEmpty()) {
    base::Handle<model::System> system = currentModelChecker->getSystem();
    writeTransitions(answer, *state.state, *system);
    writeDeadlockedParts(answer, state.take(), system);
  }
  answer << ".\n";
  answer.sendTo(out);
}

void handleStartState(std::istream &in, std::ostream &out) {
  releaseModelChecker();
  ensureModelCheckerBeforeText(in);
  const int32_t traceIndex = currentStartState->traceIndex;
  // Read before the initial state is let go: a refused text leaves it the
  // start state.
  model::GlobalState *state = readState(in, *currentModelChecker);
  state->traceIndex = traceIndex;
  replaceStartState(state);
  out << "ok\n.\n";
}

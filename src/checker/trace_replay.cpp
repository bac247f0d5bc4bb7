#include "checker/trace_replay.h"

#include "base/exceptions.h"
#include "checker/model_checker.h"
#include "checker/query_cut_filter.h"
#include "model/edge.h"
#include "model/network.h"
#include "model/process.h"
#include "pipeline/collection.h"
#include "pipeline/keys.h"
#include "pipeline/stages.h"

#include <cassert>
#include <memory>

namespace checker {

// ---------------------------------------------------------------------------
// Path

Path::Path(Path *parent, model::ConstEdgeArray edges, model::GlobalState *state)
    : parent(parent), edges(edges), state(state) {
  if (parent)
    ++parent->count;
}

Path::~Path() {
  if (state)
    state->release();
  // Let go of the ancestors one by one: releasing them recursively would
  // take one stack frame per step of the trace.
  Path *p = parent;
  parent = nullptr;
  while (p) {
    assert(p->count > 0);
    if (--p->count > 0)
      break;
    Path *next = p->parent;
    p->parent = nullptr;
    p->destroy();
    p = next;
  }
}

Path *Path::linkForward(Path *end) {
  assert(end);
  Path *node = end;
  while (node->parent) {
    node->parent->forward = node;
    node = node->parent;
  }
  return node;
}

// ---------------------------------------------------------------------------
// Replay

namespace {

/// Whether every edge of the step starts at its process's current location:
/// a step recorded from another state cannot be taken here, and the
/// successor computation would otherwise move the processes regardless.
bool startsHere(model::ConstEdgeArray edges, const model::GlobalState &state) {
  for (model::Edge *edge : edges)
    if (state.location(edge->process->number) != edge->source)
      return false;
  return true;
}

/// Appends a node for every item it receives; its parent is the node at the
/// front of the list (the node being expanded), none when the front is the
/// layer mark.
struct Appender {
  PathList *nodes;
  bool operator()(engine::TransitionItem *item) const {
    Path *parent = nodes->front().get();
    // The state is this sink's until its node holds it.
    model::OwnedState owned(item->first);
    base::Handle<Path> node(new Path(parent, item->second, owned.state));
    owned.take();
    nodes->push_back(node);
    return true;
  }
};

} // namespace

void collectSuccessors(const engine::FilterConfiguration &registry, const model::GlobalState *start,
                       engine::Trace &trace, PathList &nodes) {
  assert(start);
  pipeline::ConnectableCollection stages;
  engine::PairFilter *delay = nullptr;
  engine::PairFilter *successor = nullptr;
  engine::findPairFilter(registry, engine::kDelayFilter, delay);
  stages.add(delay);
  engine::findPairFilter(registry, engine::kNewSuccessorFilter, successor);
  stages.add(successor);
  auto *sink =
      new pipeline::FunctionToSinkAdapter<Appender, engine::TransitionItem>(Appender{&nodes});
  stages.add(sink);
  if (!successor)
    throw Bug("Trace replay needs the stage \"%s\"", engine::kNewSuccessorFilter);

  stages.setProperty(pipeline::keys::SYSTEM, start->system);
  stages.activate();
  pipeline::Sink<engine::TransitionItem> *afterSuccessor = sink;
  if (delay) {
    delay->connect(sink);
    afterSuccessor = delay;
  }
  successor->connect(afterSuccessor);

  // The list holds the layer being expanded after a mark (a null handle),
  // then the layer being built.
  nodes.clear();
  nodes.push_back(nullptr);
  engine::TransitionItem initial(start->clone(), model::emptyEdgeArray());
  afterSuccessor->put(&initial);

  for (trace.rewind(); !trace.atEnd(); trace.next()) {
    nodes.pop_front();
    nodes.push_back(nullptr);
    const model::ConstEdgeArray step = trace.current();
    while (nodes.front()) {
      const model::GlobalState &from = *nodes.front()->getState();
      if (startsHere(step, from)) {
        engine::TransitionItem item(from.clone(), step);
        successor->put(&item);
      }
      nodes.pop_front();
    }
  }
  nodes.pop_front();
  stages.reset();
}

base::Handle<Path> chooseSuccessor(const engine::FilterConfiguration &registry,
                                   const model::GlobalState *start, engine::Trace &trace,
                                   model::TCTLExpression *expression) {
  PathList nodes;
  collectSuccessors(registry, start, trace, nodes);
  if (!expression)
    return nodes.empty() ? base::Handle<Path>() : nodes.front();
  // Where the exploration cut states for the deadlock atom, the end is
  // picked by the same test: restricting by the conjuncts in their order
  // could narrow a zone before its (non-)deadlocked part is taken and so
  // miss the very state the exploration found.
  struct Hit : pipeline::Sink<model::GlobalState> {
    bool put(model::GlobalState *) override {
      hit = true;
      return true;
    }
    bool hit = false;
  } hit;
  std::unique_ptr<QueryCutFilter> cut;
  if (QueryCutFilter::needsCut(*expression)) {
    cut.reset(new QueryCutFilter(*expression));
    cut->connect(&hit);
  }
  for (const base::Handle<Path> &node : nodes) {
    if (cut) {
      hit.hit = false;
      cut->put(node->getState());
      if (hit.hit)
        return node;
      continue;
    }
    model::OwnedStateList states;
    states.add(node->getState()->clone());
    bool meets = false;
    try {
      expression->restrictStates(states.states);
      meets = !states.states.empty();
    } catch (const CannotEvaluateExpression &e) {
      if (model::isVerboseEvaluation())
        model::reportEvaluationFailure("Cannot evaluate property: ", e);
    }
    if (meets)
      return node;
  }
  return base::Handle<Path>();
}

base::Handle<Path> ModelChecker::replayTrace(const model::GlobalState *start, engine::Trace *trace,
                                             model::TCTLExpression *expression) {
  assert(trace);
  return chooseSuccessor(getRegistry(), start, *trace, expression);
}

} // namespace checker

#include "storage/sweep_line.h"

#include "base/exceptions.h"
#include "pipeline/keys.h"
#include "storage/convex_hull_state_set.h"
#include "storage/simple_passed_waiting_list.h"
#include "storage/storage_state_set.h"

#include <cassert>

namespace storage {

ProgressExpression::ProgressExpression(model::ExpressionHandle guard,
                                       model::ExpressionHandle measure)
    : guard(std::move(guard)), measure(std::move(measure)) {
  assert(this->guard && this->measure);
}

void ProgressExpression::accept(model::ExpressionVisitor &visitor) {
  guard->accept(visitor);
  measure->accept(visitor);
}

int32_t ProgressExpression::evaluate(model::PublicState &state) {
  if (guard->evaluate(state) == 0)
    return kUnsetProgress;
  return measure->evaluate(state);
}

bool dominates(const std::vector<int32_t> &a, const std::vector<int32_t> &b) {
  assert(a.size() == b.size());
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] < b[i])
      return false;
  return true;
}

SweepLinePassedWaitingList::SweepLinePassedWaitingList(
    StateOrder<const void *> *prototypeOrder, StateSet *prototypeSet,
    const std::vector<model::ProgressMeasure> &measures)
    : prototypeOrder(prototypeOrder), prototypeSet(prototypeSet) {
  for (const model::ProgressMeasure &m : measures) {
    if (m.guard)
      expressions.emplace_back(new ProgressExpression(m.guard, m.measure));
    else
      expressions.push_back(m.measure);
  }
  scratch.resize(expressions.size());
  current = makeLayer(layers.end(), std::vector<int32_t>(expressions.size(), kUnsetProgress));
}

SweepLinePassedWaitingList::~SweepLinePassedWaitingList() { dropLayers(); }

SweepLinePassedWaitingList::Position
SweepLinePassedWaitingList::makeLayer(Position before, const std::vector<int32_t> &vector) {
  Layer layer{vector, std::unique_ptr<StateOrder<const void *>>(prototypeOrder->clone()),
              std::unique_ptr<StateSet>(prototypeSet->clone())};
  layer.order->activate();
  layer.set->activate();
  return layers.insert(before, std::move(layer));
}

void SweepLinePassedWaitingList::activate() {
  for (Layer &l : layers) {
    l.order->activate();
    l.set->activate();
  }
}

void SweepLinePassedWaitingList::reset() {
  for (Layer &l : layers) {
    l.order->reset();
    l.set->reset();
  }
}

void SweepLinePassedWaitingList::setProperty(const char *key, void *value) {
  prototypeOrder->setProperty(key, value);
  prototypeSet->setProperty(key, value);
  for (Layer &l : layers) {
    l.order->setProperty(key, value);
    l.set->setProperty(key, value);
  }
  if (key == pipeline::keys::STATISTICS)
    registerListStatistics(*this, value, false);
}

const std::vector<int32_t> &SweepLinePassedWaitingList::progressOf(model::GlobalState *state) {
  for (size_t i = 0; i < expressions.size(); ++i) {
    try {
      scratch[i] = expressions[i]->evaluate(*state);
    } catch (const CannotEvaluateExpression &) {
      // Like a false guard: the server must not end over a measure.
      scratch[i] = kUnsetProgress;
    }
  }
  return scratch;
}

bool SweepLinePassedWaitingList::put(model::GlobalState *state) {
  const std::vector<int32_t> &v = progressOf(state);
  const bool ahead = dominates(v, current->vector);
  Position from = ahead ? current : layers.begin();
  Position to = ahead ? layers.end() : current;
  Position at = from;
  while (at != to && !dominates(at->vector, v))
    ++at;
  if (at == layers.end() || at->vector != v)
    at = makeLayer(at, v);
  const void *key = nullptr;
  const int flags = at->set->insert(state, true, &key, !ahead);
  if (flags & kHandedOut) {
    at->order->push(state, key);
    ++waiting;
  }
  return (flags & kAccepted) != 0;
}

bool SweepLinePassedWaitingList::scan(GlobalStateReference *&ref) {
  while (current != layers.end()) {
    Layer &l = *current;
    const void *key;
    while (l.order->pop(key)) {
      --waiting;
      if (l.set->isLive(key)) {
        currentKey = key;
        ref = this;
        return true;
      }
      l.set->release(key);
    }
    l.set->clear();
    if (current == layers.begin() || l.set->size() > 0)
      ++current;
    else
      current = layers.erase(current);
  }
  return false;
}

bool SweepLinePassedWaitingList::get(GlobalStateReference *&ref) {
  if (scan(ref))
    return true;
  // States stored behind the layers already passed wait in those layers,
  // the first one included (a state whose measures are all unset joins it).
  current = layers.begin();
  if (scan(ref))
    return true;
  current = layers.begin();
  return false;
}

void SweepLinePassedWaitingList::load(model::GlobalState *state) {
  current->set->load(currentKey, state);
}

void SweepLinePassedWaitingList::release(bool forget) {
  if (!currentKey)
    return;
  StateSet &set = *current->set;
  if (forget && !set.isTouched(currentKey))
    set.remove(currentKey);
  set.release(currentKey);
  currentKey = nullptr;
}

pipeline::Source<GlobalStateReference *> *SweepLinePassedWaitingList::enumeratePassed() {
  throw Bug("Not implemented");
}

bool SweepLinePassedWaitingList::addPassed(model::GlobalState *) { throw Bug("Not implemented"); }

void SweepLinePassedWaitingList::dropLayers() {
  release(false);
  for (Layer &l : layers) {
    const void *key;
    while (l.order->pop(key))
      l.set->release(key);
  }
  layers.clear();
  waiting = 0;
}

void SweepLinePassedWaitingList::clear() {
  dropLayers();
  current = makeLayer(layers.end(), std::vector<int32_t>(expressions.size(), kUnsetProgress));
}

int SweepLinePassedWaitingList::getStatistic(int id) {
  if (id != 1 && id != 2)
    throw Bug("Unknown statistics ID");
  int total = 0;
  for (const Layer &l : layers)
    total += id == 1 ? l.set->size() : l.order->size();
  return total;
}

std::vector<std::vector<int32_t>> SweepLinePassedWaitingList::getLayerVectors() const {
  std::vector<std::vector<int32_t>> out;
  for (const Layer &l : layers)
    out.push_back(l.vector);
  return out;
}

size_t SweepLinePassedWaitingList::getCurrentPosition() const {
  size_t n = 0;
  for (auto it = layers.begin();
       it != layers.end() && it != std::list<Layer>::const_iterator(current); ++it)
    ++n;
  return n;
}

SweepLinePassedWaitingList *
newSweepLinePassedWaitingList(int orderKind, StateSet *prototypeSet,
                              const std::vector<model::ProgressMeasure> &measures) {
  return new SweepLinePassedWaitingList(newStateOrder<const void *>(orderKind), prototypeSet,
                                        measures);
}

SweepLinePassedWaitingList *
makeSweepLinePassedWaitingList(int orderKind, int setKind,
                               const std::vector<model::ProgressMeasure> &measures) {
  switch (setKind) {
  case 0:
    return newSweepLinePassedWaitingList(orderKind, new StorageStateSet(), measures);
  case 1:
    return newSweepLinePassedWaitingList(orderKind, new ConvexHullStateSet(), measures);
  default:
    return nullptr;
  }
}

} // namespace storage

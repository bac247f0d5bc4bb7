/*
 * Implements the sweep-line list. progressOf evaluates one expression per measure into a scratch
 * vector. put then picks or makes the layer of that vector and inserts the state locked into its
 * set, queueing the handed-out key in the layer's order. get scans the layers from `current`,
 * lends the first live key through currentKey with the list itself as reference, and clears or
 * erases exhausted layers. load and release then act on that key in layers[current]. Layer i's
 * vector lies at i * width in `vectors`, and every layer change keeps both arrays in step.
 */
#include "storage/sweep_line.h"

#include "base/exceptions.h"
#include "pipeline/keys.h"
#include "storage/convex_hull_state_set.h"
#include "storage/simple_passed_waiting_list.h"
#include "storage/storage_state_set.h"

#include <cassert>
#include <memory>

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

// The guard is evaluated first; the measure is evaluated only when the guard is nonzero.
int32_t ProgressExpression::evaluate(model::PublicState &state) {
  if (guard->evaluate(state) == 0)
    return kUnsetProgress;
  return measure->evaluate(state);
}

// Example: {3, 1} dominates {2, 1} and {3, 1} but not {2, 2}. Empty vectors dominate each other.
bool dominates(const std::vector<int32_t> &a, const std::vector<int32_t> &b) {
  assert(a.size() == b.size());
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] < b[i])
      return false;
  return true;
}

namespace {

inline bool dominatesWords(const int32_t *a, const int32_t *b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (a[i] < b[i])
      return false;
  return true;
}

inline bool equalWords(const int32_t *a, const int32_t *b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i])
      return false;
  return true;
}

} // namespace

SweepLinePassedWaitingList::SweepLinePassedWaitingList(
    StateOrder<const void *> *prototypeOrder, StateSet *prototypeSet,
    const std::vector<model::ProgressMeasure> &measures)
    : prototypeOrder(prototypeOrder), prototypeSet(prototypeSet) {
  for (const model::ProgressMeasure &m : measures) {
    if (m.guard)
      expressions.push_back(model::ExpressionHandle(new ProgressExpression(m.guard, m.measure)));
    else
      expressions.push_back(m.measure);
  }
  // With no measures the width is 0, so every vector equals and dominates every other, and put
  // sends every state to the current layer.
  width = expressions.size();
  scratch.assign(width, kUnsetProgress);
  current = makeLayer(0, scratch.data());
}

SweepLinePassedWaitingList::~SweepLinePassedWaitingList() { dropLayers(); }

size_t SweepLinePassedWaitingList::makeLayer(size_t i, const int32_t *vector) {
  Layer layer{std::unique_ptr<StateOrder<const void *>>(prototypeOrder->clone()),
              std::unique_ptr<StateSet>(prototypeSet->clone())};
  layer.order->activate();
  layer.set->activate();
  // The vector goes in first. If the layer cannot be inserted, the vector is taken out again, so
  // `vectors` keeps width entries per layer.
  vectors.insert(vectors.begin() + std::ptrdiff_t(i * width), vector, vector + width);
  try {
    layers.insert(layers.begin() + std::ptrdiff_t(i), std::move(layer));
  } catch (...) {
    vectors.erase(vectors.begin() + std::ptrdiff_t(i * width),
                  vectors.begin() + std::ptrdiff_t((i + 1) * width));
    throw;
  }
  return i;
}

void SweepLinePassedWaitingList::eraseLayer(size_t i) {
  // scan calls this only for a layer whose order is empty and whose set is empty after clear.
  // Deleting the record frees its order and set.
  layers.erase(layers.begin() + std::ptrdiff_t(i));
  vectors.erase(vectors.begin() + std::ptrdiff_t(i * width),
                vectors.begin() + std::ptrdiff_t((i + 1) * width));
}

size_t SweepLinePassedWaitingList::findLayer(const int32_t *vector) const {
  for (size_t i = 0; i < layers.size(); ++i)
    if (equalWords(vectorOf(i), vector, width))
      return i;
  return layers.size();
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
  // The prototypes get it too, since layers made later are cloned from them.
  prototypeOrder->setProperty(key, value);
  prototypeSet->setProperty(key, value);
  for (Layer &l : layers) {
    l.order->setProperty(key, value);
    l.set->setProperty(key, value);
  }
  if (key == pipeline::keys::STATISTICS)
    registerListStatistics(*this, value, ListStatistics::kSizeAndLoad);
}

const std::vector<int32_t> &SweepLinePassedWaitingList::progressOf(model::GlobalState *state) {
  for (size_t i = 0; i < width; ++i) {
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
  const int32_t *v = progressOf(state).data();
  // Example: layers {0}, {2}, {5} with current 1. For v = {3}, which dominates {2}, the walk stops
  // at {5}, and a new layer {3} is made at position 2, untouched. For v = {1}, the walk over
  // position 0 ends at 1, so a layer {1} is made at position 1, current becomes 2, and the state
  // is stored touched.
  const bool ahead = dominatesWords(v, vectorOf(current), width);
  const size_t to = ahead ? layers.size() : current;
  size_t at = ahead ? current : 0;
  while (at != to && !dominatesWords(vectorOf(at), v, width))
    ++at;
  bool touch = !ahead;
  // at reaches layers.size() only in the ahead case, when no layer from the current one on
  // dominates v.
  if (at == layers.size() || !equalWords(vectorOf(at), v, width)) {
    const size_t same = findLayer(v);
    if (same < layers.size()) {
      // Behind the current layer it is not scanned again in this pass.
      touch = touch || same < current;
      at = same;
    } else {
      makeLayer(at, v);
      // Shifting current keeps it on the same layer, so a key lent by get is still found at
      // layers[current].
      if (at <= current)
        ++current; // the current layer moved up by one
    }
  }
  Layer &layer = layers[at];
  const void *key = nullptr;
  // The key is locked, so it stays valid while queued even if a larger state later supersedes it.
  const int flags = layer.set->insert(state, Lock::kYes, &key, touch ? Touch::kYes : Touch::kNo);
  if (flags & kHandedOut) {
    layer.order->push(state, key);
    ++waiting;
  }
  return (flags & kAccepted) != 0;
}

bool SweepLinePassedWaitingList::scan(GlobalStateReference *&ref) {
  while (current < layers.size()) {
    Layer &l = layers[current];
    const void *key;
    while (l.order->pop(key)) {
      --waiting;
      // A key that is no longer live left the table after it was queued; releasing it unlocks and
      // frees it.
      if (l.set->isLive(key)) {
        currentKey = key;
        ref = this;
        return true;
      }
      l.set->release(key);
    }
    // clear keeps touched and locked keys. The first layer is always kept, any other only while
    // keys remain. After an erase, current already names the next layer.
    l.set->clear();
    if (current == 0 || l.set->size() > 0)
      ++current;
    else
      eraseLayer(current);
  }
  return false;
}

bool SweepLinePassedWaitingList::get(GlobalStateReference *&ref) {
  if (scan(ref))
    return true;
  // States stored behind the layers already passed wait in those layers,
  // the first one included (a state whose measures are all unset joins it).
  current = 0;
  if (scan(ref))
    return true;
  current = 0;
  return false;
}

void SweepLinePassedWaitingList::load(model::GlobalState *state) {
  layers[current].set->load(currentKey, state);
}

void SweepLinePassedWaitingList::release(Forget forget) {
  if (!currentKey)
    return;
  StateSet &set = *layers[current].set;
  // A touched key stays in its set even when forgotten, so a state found behind keeps covering
  // that state.
  if (forget == Forget::kYes && !set.isTouched(currentKey))
    set.remove(currentKey);
  set.release(currentKey);
  currentKey = nullptr;
}

pipeline::Source<GlobalStateReference *> *SweepLinePassedWaitingList::enumeratePassed() {
  throw Bug("Not implemented");
}

bool SweepLinePassedWaitingList::addPassed(model::GlobalState *) { throw Bug("Not implemented"); }

void SweepLinePassedWaitingList::dropLayers() {
  // The lent key is let go first. Then every waiting key is popped and released, so each lock is
  // dropped before its set is deleted.
  release(Forget::kNo);
  for (Layer &l : layers) {
    const void *key;
    while (l.order->pop(key))
      l.set->release(key);
  }
  layers.clear();
  vectors.clear();
  waiting = 0;
  current = 0;
}

void SweepLinePassedWaitingList::clear() {
  dropLayers();
  scratch.assign(width, kUnsetProgress);
  current = makeLayer(0, scratch.data());
}

int SweepLinePassedWaitingList::getStatistic(int id) {
  if (id != 1 && id != 2)
    throw Bug("Unknown statistics ID");
  int total = 0;
  for (const Layer &l : layers)
    total += id == 1 ? l.set->size() : l.order->size();
  return total;
}

size_t SweepLinePassedWaitingList::getMemoryBytes() const {
  size_t bytes = vectors.capacity() * sizeof(int32_t) + layers.capacity() * sizeof(Layer);
  for (const Layer &l : layers) {
    bytes += l.order->getMemoryBytes();
    // Sets that are not AbstractStateSets add nothing.
    if (auto *set = dynamic_cast<const AbstractStateSet *>(l.set.get()))
      bytes += set->getMemoryBytes();
  }
  return bytes;
}

std::vector<std::vector<int32_t>> SweepLinePassedWaitingList::getLayerVectors() const {
  std::vector<std::vector<int32_t>> out;
  for (size_t i = 0; i < layers.size(); ++i)
    out.emplace_back(vectorOf(i), vectorOf(i) + width);
  return out;
}

SweepLinePassedWaitingList *
newSweepLinePassedWaitingList(int orderKind, StateSet *prototypeSet,
                              const std::vector<model::ProgressMeasure> &measures) {
  // The set is owned from entry, so it is deleted if making the order throws.
  std::unique_ptr<StateSet> set(prototypeSet);
  std::unique_ptr<StateOrder<const void *>> order(newStateOrder<const void *>(orderKind));
  // The list's memory is allocated before the arguments are evaluated; the
  // constructor's members own both from its start.
  return new SweepLinePassedWaitingList(order.release(), set.release(), measures);
}

SweepLinePassedWaitingList *
makeSweepLinePassedWaitingList(int orderKind, int setKind,
                               const std::vector<model::ProgressMeasure> &measures) {
  // Only set kinds 0 and 1 are known. Any other kind gives null, and no prototype is made.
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

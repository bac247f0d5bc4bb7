// The sweep-line passed/waiting list: for models with progress measures the
// states are grouped into layers by their progress vector and explored from
// low to high progress; a layer with nothing left to wait for drops its
// states, except those found behind the layer being explored. Memory is
// bounded by the width of the progress front instead of the state space.
#ifndef ZARVIK_STORAGE_SWEEP_LINE_H
#define ZARVIK_STORAGE_SWEEP_LINE_H

#include "model/expression.h"
#include "model/system.h"
#include "pipeline/statistics.h"
#include "storage/passed_waiting_list.h"
#include "storage/state_order.h"
#include "storage/state_set.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace storage {

/// The entry of a progress vector whose measure does not apply: the unset
/// value 0xc0000001. The minimal vector has it everywhere.
constexpr int32_t kUnsetProgress = -1073741823;

/// A guarded progress measure: kUnsetProgress while the guard evaluates to
/// 0, else the measure's value. Visiting it visits the guard, then the
/// measure.
class ProgressExpression : public model::Expression {
public:
  /// Expects both non-null.
  ProgressExpression(model::ExpressionHandle guard, model::ExpressionHandle measure);
  void accept(model::ExpressionVisitor &visitor) override;
  int32_t evaluate(model::PublicState &state) override;

private:
  model::ExpressionHandle guard;
  model::ExpressionHandle measure;
};

/// a[i] >= b[i] for every i.
bool dominates(const std::vector<int32_t> &a, const std::vector<int32_t> &b);

class SweepLinePassedWaitingList : public PassedWaitingList,
                                   public pipeline::AbstractStatisticsProvider,
                                   public GlobalStateReference {
public:
  /// Owns both prototypes (never activated; their clones store and order the
  /// layers). Each measure becomes one expression: the measure alone, or a
  /// ProgressExpression of guard and measure. Ends with the first layer.
  SweepLinePassedWaitingList(StateOrder<const void *> *prototypeOrder, StateSet *prototypeSet,
                             const std::vector<model::ProgressMeasure> &measures);
  ~SweepLinePassedWaitingList() override;

  /// To every layer's order, then its set.
  void activate() override;
  void reset() override;
  /// To both prototypes and every layer's order and set; keys::STATISTICS
  /// then registers "Size" and "Load".
  void setProperty(const char *key, void *value) override;

  /// Stores the state in the layer of its progress vector: from the current
  /// layer on when the vector dominates the current layer's, else among the
  /// layers before it (stored touched, so it survives the clearing of
  /// exhausted layers); the first layer of that range whose vector dominates
  /// it is taken when its vector is equal. Otherwise a layer of that vector
  /// elsewhere in the list is taken (stored touched unless it lies ahead and
  /// the vector dominates the current layer's), and only when there is none
  /// a new layer goes before the dominating one (or at the end of the
  /// range). So there is one layer per vector, and a state kept because it
  /// was found behind covers that state for good: with two incomparable
  /// vectors that keep coming back, a new layer per pass would keep states
  /// for every pass and the exploration would never end. True when stored.
  bool put(model::GlobalState *state) override;
  /// Lends the next waiting state from the current layer on, clearing and
  /// dropping exhausted layers on the way; when that finds nothing, scans
  /// once more from the first layer (states may have been stored behind).
  /// False when neither finds anything; the current layer is then the first.
  bool get(GlobalStateReference *&ref) override;
  void load(model::GlobalState *state) override;
  /// With Forget::kYes and an untouched key the key leaves its set; then it is
  /// unlocked.
  void release(Forget forget) override;

  /// Waiting entries of all layers.
  size_t size() const override { return waiting; }
  /// Throws Bug "Not implemented": the layers cannot be handed out again.
  pipeline::Source<GlobalStateReference *> *enumeratePassed() override;
  /// Throws Bug "Not implemented".
  bool addPassed(model::GlobalState *state) override;
  /// Lets every waiting entry go, deletes every layer and starts again with
  /// the first layer (the minimal vector).
  void clear() override;
  /// 1: stored states of all layers; 2: waiting entries. Throws Bug
  /// "Unknown statistics ID" otherwise.
  int getStatistic(int id) override;

  /// The progress vector of a state. A measure that cannot be evaluated
  /// counts as unset, as a false guard does.
  const std::vector<int32_t> &progressOf(model::GlobalState *state);

  /// Bytes held by the layers: their records, orders and sets (see
  /// AbstractStateSet::getMemoryBytes).
  size_t getMemoryBytes() const;

  /// Layers, first to last, and the position of the current one.
  size_t getLayerCount() const { return layers.size(); }
  std::vector<std::vector<int32_t>> getLayerVectors() const;
  size_t getCurrentPosition() const { return current; }

private:
  struct Layer {
    std::unique_ptr<StateOrder<const void *>> order;
    std::unique_ptr<StateSet> set;
  };

  /// The progress vector of layer i, inside `vectors`.
  const int32_t *vectorOf(size_t i) const { return vectors.data() + i * width; }
  /// Inserts a new layer at position i; returns i.
  size_t makeLayer(size_t i, const int32_t *vector);
  void eraseLayer(size_t i);
  /// The position of the layer with this vector, or layers.size().
  size_t findLayer(const int32_t *vector) const;
  /// Lets the waiting entries of every layer go and deletes the layers.
  void dropLayers();
  bool scan(GlobalStateReference *&ref);

  const void *currentKey = nullptr;
  std::unique_ptr<StateOrder<const void *>> prototypeOrder;
  std::unique_ptr<StateSet> prototypeSet;
  std::vector<model::ExpressionHandle> expressions;
  size_t width; // entries of a progress vector
  // The layers in order, and their vectors side by side in one array, so
  // that finding a state's layer scans contiguous memory.
  std::vector<Layer> layers;
  std::vector<int32_t> vectors;
  size_t current = 0;
  size_t waiting = 0;
  std::vector<int32_t> scratch; // the vector of the state being put
};

/// A list with a new prototype order of that kind (0 a queue, 1 a stack)
/// over `prototypeSet` (owned, also when it fails).
SweepLinePassedWaitingList *
newSweepLinePassedWaitingList(int orderKind, StateSet *prototypeSet,
                              const std::vector<model::ProgressMeasure> &measures);
/// The same over a new prototype set: kind 0 a StorageStateSet, 1 a
/// ConvexHullStateSet; null for another set kind.
SweepLinePassedWaitingList *
makeSweepLinePassedWaitingList(int orderKind, int setKind,
                               const std::vector<model::ProgressMeasure> &measures);

} // namespace storage

#endif

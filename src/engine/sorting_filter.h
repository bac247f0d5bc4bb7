// Sorting stages: hold back the successors of the state being expanded and
// pass them on in another order once its expansion is complete.
//
// The reachability chain places the sorting stage right after the successor
// computation and makes it the observer of the chain's head (an
// ObservableFilter of states): `after` fires when the transition stage has
// returned, that is when every successor of the state has been buffered. A
// sorting stage without such a head in front of it never forwards anything.
#ifndef ZARVIK_ENGINE_SORTING_FILTER_H
#define ZARVIK_ENGINE_SORTING_FILTER_H

#include "engine/filter_configuration.h"
#include "engine/transition_item.h"
#include "pipeline/stages.h"

#include <vector>

namespace engine {

class SortingFilter : public pipeline::AbstractFilter<TransitionItem, TransitionItem>,
                      public pipeline::ObservableFilter<model::GlobalState>::Observer {
public:
  /// Passes the buffered items on; true.
  virtual bool flush() = 0;
};

/// Shuffles the successors of each state. The shuffle of n >= 2 items is the
/// one the search order "Random Depth First" has always used: for i = 1 to
/// n - 1, r = lrand48(), j = r mod i, exchange a[i] and a[j]. Every item
/// leaves its place and two items always come out reversed; fewer than two
/// items draw nothing. Tests seed with srand48.
class RandomSortingFilter : public SortingFilter {
public:
  /// Releases the states still buffered.
  ~RandomSortingFilter() override;
  /// Buffers a copy of the item (which owns its state from then on); true.
  /// When the buffer cannot grow, the state is released (an owning sink, see
  /// pipeline/connectable.h).
  bool put(TransitionItem *item) override;
  /// Shuffles, puts every item into the output in array order (answers not
  /// looked at) and empties the buffer; true. The buffer is emptied even
  /// when an output throws: the items not yet passed on are released.
  /// Expects: output connected.
  bool flush() override;
  /// The observer's `after`: flush, whatever the head's answer.
  bool after(bool accepted) override;
  /// Releases the states still buffered (after a run cut short).
  void reset() override;

  size_t buffered() const { return items.size(); }

private:
  void releaseBuffered(size_t from);
  std::vector<TransitionItem> items;
  /// The items of the flush in progress: the buffer is empty again before
  /// the first output runs.
  std::vector<TransitionItem> passing;
};

/// The factory the model checker registers under "sorting-filter".
pipeline::Connectable *newRandomSortingFilter();

/// The typed lookup for sorting stages (see findStage).
SortingFilter *findSortingFilter(const FilterConfiguration &config, const char *name,
                                 SortingFilter *&out);

} // namespace engine

#endif

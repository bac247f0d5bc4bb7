/*
 * Buffers each successor item, then on flush shuffles the buffer and passes every item on. The
 * state in each item belongs to the buffer until it is passed on.
 */
#include "engine/sorting_filter.h"

#include <cassert>
#include <cstdlib>
#include <utility>

namespace engine {

RandomSortingFilter::~RandomSortingFilter() {
  for (TransitionItem &item : items)
    item.first->release();
}

bool RandomSortingFilter::put(TransitionItem *item) {
  try {
    items.push_back(*item);
  } catch (...) {
    item->first->release(); // not buffered: still this stage's
    throw;
  }
  return true;
}

void RandomSortingFilter::releaseBuffered(size_t from) {
  for (size_t k = from; k < passing.size(); ++k)
    passing[k].first->release();
  passing.clear();
}

bool RandomSortingFilter::flush() {
  assert(output);
  passing.clear();
  passing.swap(items);
  const size_t n = passing.size();
  // Example with three items: i = 1 always gives j = 0 and swaps the first two; i = 2 swaps the
  // third with one of the first two.
  for (size_t i = 1; i < n; ++i) {
    size_t j = static_cast<size_t>(lrand48()) % i;
    std::swap(passing[i], passing[j]);
  }
  size_t k = 0;
  try {
    for (; k < n; ++k) {
      TransitionItem item = passing[k];
      output->put(&item);
    }
  } catch (...) {
    // Item k was already handed to the output, which owns it now; only the items after it are
    // still this stage's.
    releaseBuffered(k + 1);
    throw;
  }
  passing.clear();
  return true;
}

bool RandomSortingFilter::after(bool) { return flush(); }

void RandomSortingFilter::reset() {
  for (TransitionItem &item : items)
    item.first->release();
  items.clear();
}

pipeline::Connectable *newRandomSortingFilter() { return new RandomSortingFilter(); }

SortingFilter *findSortingFilter(const FilterConfiguration &config, const char *name,
                                 SortingFilter *&out) {
  return findStage(config, name, out);
}

} // namespace engine

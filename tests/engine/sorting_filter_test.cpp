// The random sorting stage: its exact shuffle, and its place in the
// exploration behind the observable head.
#include "exploration_harness.h"
#include "network_fixture.h"

#include "engine/sorting_filter.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace enginetest {
namespace {

/// The shuffle written out: for i = 1 .. n-1, j = lrand48() mod i.
std::vector<int> referenceOrder(int n, long seed) {
  srand48(seed);
  std::vector<int> a(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k)
    a[static_cast<size_t>(k)] = k;
  for (int i = 1; i < n; ++i)
    std::swap(a[static_cast<size_t>(i)], a[static_cast<size_t>(lrand48() % i)]);
  return a;
}

TEST(RandomSorting, ShufflesExactlyAndDrawsOncePerItemAfterTheFirst) {
  Network net({}, {"v"}, {});
  net.addProcess("P", {"A"}, {});
  net.finish();
  for (int n = 0; n <= 5; ++n) {
    for (long seed : {1L, 2L, 99L}) {
      std::vector<int> expected = referenceOrder(n, seed);
      long nextAfterReference = lrand48();

      engine::RandomSortingFilter sorting;
      std::vector<int> order;
      struct ById : pipeline::Sink<engine::TransitionItem> {
        bool put(engine::TransitionItem *item) override {
          order->push_back(item->first->getVariables()[0]);
          item->first->release();
          return false; // not looked at
        }
        std::vector<int> *order;
      } byId;
      byId.order = &order;
      sorting.connect(&byId);
      srand48(seed);
      for (int k = 0; k < n; ++k) {
        engine::TransitionItem item(net.initialState(), model::emptyEdgeArray());
        item.first->getVariables()[0] = k;
        EXPECT_TRUE(sorting.put(&item));
      }
      EXPECT_TRUE(order.empty()) << "nothing passes before the flush";
      EXPECT_TRUE(sorting.after(false));
      EXPECT_EQ(order, expected) << n << " items, seed " << seed;
      EXPECT_EQ(lrand48(), nextAfterReference) << "exactly max(0, n - 1) draws";
      EXPECT_EQ(sorting.buffered(), 0u);
      for (int k = 0; k < n; ++k)
        EXPECT_NE(order[static_cast<size_t>(k)], n > 1 ? k : -1) << "every item moves";
      if (n == 2) {
        EXPECT_EQ(order, (std::vector<int>{1, 0}));
      }
    }
  }
}

TEST(RandomSorting, BufferedStatesAreGivenBackByResetAndDestruction) {
  Network net({}, {}, {});
  net.addProcess("P", {"A"}, {});
  net.finish();
  size_t freeBefore;
  {
    engine::RandomSortingFilter sorting;
    engine::TransitionItem item(net.initialState(), model::emptyEdgeArray());
    freeBefore = net.system()->freeStateCount();
    sorting.put(&item);
    sorting.reset();
    EXPECT_EQ(net.system()->freeStateCount(), freeBefore + 1);
    engine::TransitionItem other(net.initialState(), model::emptyEdgeArray());
    sorting.put(&other);
  }
  EXPECT_EQ(net.system()->freeStateCount(), freeBefore + 1);
}

// In the exploration the successors of one state are all buffered before
// any is stored: with depth-first order and two successors each, the stack
// receives them reversed.
TEST(RandomSorting, SuccessorsOfOneStateAreFlushedTogether) {
  Network net({}, {}, {});
  net.addProcess("P", {"S", "A", "B", "A1", "A2", "B1", "B2"},
                 {EdgeSpec("sa", 0, 1), EdgeSpec("sb", 0, 2), EdgeSpec("a1", 1, 3),
                  EdgeSpec("a2", 1, 4), EdgeSpec("b1", 2, 5), EdgeSpec("b2", 2, 6)});
  net.finish();
  ExplorationOptions options;
  options.order = 2;
  for (long seed : {3L, 4L}) {
    srand48(seed);
    Exploration run(net.system(), options);
    run.run(always());
    // States are reported as they are stored. Two successors always come
    // out reversed (B before A); the stack then hands A out first, and A's
    // successors, reversed again, all come before B's.
    EXPECT_EQ(run.sink.texts, (std::vector<std::string>{"S", "B", "A", "A2", "A1", "B2", "B1"}))
        << seed;
  }
}

} // namespace
} // namespace enginetest

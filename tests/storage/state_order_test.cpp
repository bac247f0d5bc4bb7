/*
 * Drives the two StateOrder kinds through scripted push and pop sequences, checking the popped
 * item and the size after every step. run numbers pushed items 0, 1, 2 and on across the whole
 * script, so each expected pop names the push that produced it. The queue script interleaves
 * pushes and pops so its front moves while the order grows; the stack script checks reverse order
 * down to empty. The last test checks that clone gives an empty order of the same dynamic type
 * that shares no items with its source.
 */
#include "storage/state_order.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A step pushes `push` new items (numbered on from the last) or pops one,
// expecting `popped` (-1: the order is empty), and then the size.
struct Step {
  int push; // items to push; 0 means pop
  int popped;
  int size;
};

void run(storage::StateOrder<int> &order, const std::vector<Step> &steps) {
  int next = 0;
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    const Step &s = steps[i];
    if (s.push > 0) {
      for (int k = 0; k < s.push; ++k)
        order.push(nullptr, next++);
    } else {
      // A pop on an empty order must return false and leave the out value alone; the 12345
      // sentinel shows any write.
      int item = 12345;
      EXPECT_EQ(s.popped >= 0, order.pop(item));
      EXPECT_EQ(s.popped >= 0 ? s.popped : 12345, item);
    }
    EXPECT_EQ(s.size, order.size());
  }
}

TEST(QueueOrder, FirstInFirstOutThroughWrapsAndGrowth) {
  storage::QueueOrder<int> q;
  run(q, {{0, -1, 0},
          {3, 0, 3},
          {0, 0, 2},
          {0, 1, 1},
          {14, 0, 15},
          {0, 2, 14},
          {0, 3, 13},
          {5, 0, 18},
          {0, 4, 17},
          {0, 5, 16},
          {0, 6, 15},
          {20, 0, 35},
          {0, 7, 34}});
  // The steps popped 0 to 7, and the 42 items pushed (3 + 14 + 5 + 20) are 0 to 41, so the drain
  // must yield 8 to 41 in order.
  int item = 0, last = 7;
  while (q.pop(item))
    EXPECT_EQ(++last, item);
  EXPECT_EQ(41, last);
  EXPECT_EQ(0, q.size());
}

TEST(StackOrder, LastInFirstOut) {
  storage::StackOrder<int> s;
  run(s, {{0, -1, 0},
          {3, 0, 3},
          {0, 2, 2},
          {2, 0, 4},
          {0, 4, 3},
          {0, 3, 2},
          {0, 1, 1},
          {0, 0, 0},
          {0, -1, 0}});
}

TEST(StateOrders, CloneIsEmptyAndOfTheSameKind) {
  std::unique_ptr<storage::StateOrder<int>> orders[] = {
      std::unique_ptr<storage::StateOrder<int>>(storage::newStateOrder<int>(0)),
      std::unique_ptr<storage::StateOrder<int>>(storage::newStateOrder<int>(1))};
  for (auto &order : orders) {
    order->push(nullptr, 1);
    order->push(nullptr, 2);
    // The copy is filled separately: pushing into it must leave the source at its two items.
    std::unique_ptr<storage::StateOrder<int>> copy(order->clone());
    EXPECT_EQ(typeid(*order), typeid(*copy));
    EXPECT_EQ(0, copy->size());
    int item = 0;
    EXPECT_FALSE(copy->pop(item));
    copy->push(nullptr, 3);
    EXPECT_EQ(2, order->size());
  }
  EXPECT_NE(nullptr, dynamic_cast<storage::QueueOrder<int> *>(orders[0].get()));
  EXPECT_NE(nullptr, dynamic_cast<storage::StackOrder<int> *>(orders[1].get()));
}

} // namespace

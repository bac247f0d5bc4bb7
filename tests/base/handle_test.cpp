/*
 * Tests base::Handle, a reference-counting handle over base::Object. Each test builds Node objects
 * that bump a caller's counter when destroyed, then checks the object's count field and that
 * counter after copies, moves, assignments, empty handles and conversion from a derived type. Node
 * also holds a Handle to a child, so one object can be the only owner of another; the
 * assignment-order test depends on that.
 */
#include "base/handle.h"
#include "base/object.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

struct Node : base::Object {
  explicit Node(int *destroyed) : destroyed(destroyed) {}
  // Raising the caller's counter here lets a test see exactly when the last handle let go.
  ~Node() override { ++*destroyed; }
  int *destroyed;
  base::Handle<Node> child;
};

struct Derived : Node {
  using Node::Node;
};

TEST(Handle, CopiesCountAndLastOneDestroys) {
  int destroyed = 0;
  Node *n = new Node(&destroyed);
  {
    base::Handle<Node> a(n);
    EXPECT_EQ(1, n->count);
    {
      // Copy construction and copy assignment each add one reference, giving 2 and then 3.
      base::Handle<Node> b = a;
      EXPECT_EQ(2, n->count);
      base::Handle<Node> c;
      c = b;
      EXPECT_EQ(3, n->count);
    }
    // Leaving the scope drops b and c, so the count is back to 1 while the object is still alive.
    EXPECT_EQ(1, n->count);
    EXPECT_EQ(0, destroyed);
  }
  EXPECT_EQ(1, destroyed);
}

TEST(Handle, MoveTransfersWithoutCounting) {
  int destroyed = 0;
  base::Handle<Node> a(new Node(&destroyed));
  Node *n = a.get();
  base::Handle<Node> b = std::move(a);
  // A moved-from handle converts to false. The count stays 1 because the move hands the reference
  // over instead of taking a new one.
  EXPECT_FALSE(a);
  EXPECT_EQ(1, n->count);
  base::Handle<Node> c;
  c = std::move(b);
  EXPECT_EQ(1, n->count);
  EXPECT_EQ(n, c.get());
  // Assigning an empty handle releases the last reference.
  c = base::Handle<Node>();
  EXPECT_EQ(1, destroyed);
}

TEST(Handle, SelfAssignmentKeepsTheObject) {
  int destroyed = 0;
  base::Handle<Node> a(new Node(&destroyed));
  base::Handle<Node> &alias = a;
  a = alias;
  EXPECT_EQ(1, a->count);
  // Assigning a raw pointer the handle already holds must also keep the count at 1.
  a = a.get();
  EXPECT_EQ(1, a->count);
  EXPECT_EQ(0, destroyed);
}

// The new object lives only through the old one: releasing the old one first
// would destroy the new one before it is taken (AddressSanitizer reports it).
TEST(Handle, AssignmentTakesNewBeforeReleasingOld) {
  int destroyed = 0;
  base::Handle<Node> h(new Node(&destroyed));
  h->child = new Node(&destroyed);
  Node *child = h->child.get();
  // The root is the child's only other owner. h takes the child first (count 2), then releases the
  // root, which destroys it (destroyed = 1) and drops the child's count back to 1.
  h = h->child;
  EXPECT_EQ(1, destroyed);
  EXPECT_EQ(child, h.get());
  EXPECT_EQ(1, child->count);

  h->child = new Node(&destroyed);
  h = h->child.get(); // the same through a raw pointer
  EXPECT_EQ(2, destroyed);
  EXPECT_EQ(1, h->count);
}

TEST(Handle, EmptyHandlesCopyAndCompare) {
  base::Handle<Node> a, b(nullptr);
  base::Handle<Node> c = a;
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(c);
  EXPECT_TRUE(c == nullptr);

  int destroyed = 0;
  base::Handle<Node> d(new Node(&destroyed));
  EXPECT_TRUE(a != d);
  d = nullptr;
  EXPECT_EQ(1, destroyed);
}

TEST(Handle, ConvertsFromDerived) {
  int destroyed = 0;
  base::Handle<Derived> d(new Derived(&destroyed));
  // A Handle<Derived> converts to Handle<Node> and adds a reference: count 2.
  base::Handle<Node> n = d;
  EXPECT_EQ(2, d->count);
  EXPECT_TRUE(n == d.get());
  d = nullptr;
  // n still holds the object.
  EXPECT_EQ(0, destroyed);
  n = nullptr;
  EXPECT_EQ(1, destroyed);
}

} // namespace

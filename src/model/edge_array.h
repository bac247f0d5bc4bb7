// Transitions as interned, null-terminated arrays of edges.
//
// A transition is the set of edges taken together: a single edge, a sender
// followed by its receiver, or a broadcast sender followed by one receiver
// per participating process. The transition stages build it in a scratch
// array and intern it, so that two equal transitions are one pointer: they
// compare and store as one word.
//
// Interned arrays live in a process-wide table that is created on first use
// and never emptied: an array stays valid until the process ends, across
// systems. The table and its nodes stay reachable to the end, so a leak check
// at exit finds nothing. Single-threaded, like the rest of the model.
#ifndef ZARVIK_MODEL_EDGE_ARRAY_H
#define ZARVIK_MODEL_EDGE_ARRAY_H

#include <cassert>
#include <cstddef>

namespace model {

class Edge;

/// One word: a pointer to a null-terminated array of edge pointers, or null
/// (no array at all). Copying copies the pointer; the array is not owned.
class ConstEdgeArray {
public:
  /// The null array.
  ConstEdgeArray() = default;
  /// Views `edges`, which must end with a null entry and outlive the view.
  explicit ConstEdgeArray(Edge *const *edges) : edges(edges) {}

  /// The number of edges plus one (the terminator).
  /// Expects: not null.
  int wordCount() const;
  /// The number of edges (the terminator not counted).
  /// Expects: not null.
  int size() const { return wordCount() - 1; }

  /// True for the null array.
  bool isNull() const { return edges == nullptr; }
  /// True for the null array and for an array holding only the terminator.
  bool isEmpty() const { return edges == nullptr || edges[0] == nullptr; }

  /// Edge k. Expects: not null, k < size().
  Edge *operator[](size_t k) const {
    assert(edges);
    return edges[k];
  }
  /// The array itself (null-terminated), or null.
  Edge *const *data() const { return edges; }

  /// Iteration up to the terminator: `for (Edge *e : array)`. Expects: not null.
  class Iterator {
  public:
    explicit Iterator(Edge *const *at) : at(at) {}
    Edge *operator*() const { return *at; }
    Iterator &operator++() {
      ++at;
      return *this;
    }
    // Every iteration ends at the terminator: `end()` is the null iterator,
    // which any position holding null equals.
    bool operator!=(const Iterator &other) const {
      return other.at ? at != other.at : *at != nullptr;
    }

  private:
    Edge *const *at;
  };
  Iterator begin() const {
    assert(edges);
    return Iterator(edges);
  }
  Iterator end() const { return Iterator(nullptr); }

  /// True for the same pointer; otherwise compares the edge pointers one by
  /// one up to and including the terminator. Expects: both not null, unless
  /// they are the same pointer.
  bool operator==(const ConstEdgeArray &other) const;
  bool operator!=(const ConstEdgeArray &other) const { return !(*this == other); }

  /// Copies the edges and the terminator (`wordCount()` pointers) into
  /// `buffer`. Expects: not null.
  void copyTo(Edge **buffer) const;

private:
  Edge *const *edges = nullptr;
};

/// The unique stored copy of an edge array: equal arrays (same edges in the
/// same order) give the same pointer, another order another pointer. The
/// caller keeps its own array; the result stays valid for the life of the
/// process. Allocates only for an array not seen before.
/// Expects: `array` not null.
ConstEdgeArray internEdgeArray(ConstEdgeArray array);

/// The process-wide empty edge array (the terminator alone): the absence of
/// a transition, carried with initial states. Not in the interning table.
ConstEdgeArray emptyEdgeArray();

/// The number of arrays in the interning table (for tests and statistics).
size_t internedEdgeArrayCount();

} // namespace model

#endif

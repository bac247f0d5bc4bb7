#include "model/edge_array.h"

#include "base/hash.h"
#include "base/intrusive_hash_table.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace model {

namespace {

// A stored array: the table's links, then the edge pointers and the
// terminator right behind them (the header's size keeps them aligned).
struct InternNode {
  base::HashNode links;
};
static_assert(sizeof(InternNode) % alignof(Edge *) == 0, "edges must follow the header aligned");

Edge **edgesOf(InternNode *node) { return reinterpret_cast<Edge **>(node + 1); }

// Created on first use and never destroyed: the pointer is a root that keeps
// the table, and through it every node, reachable until the process ends.
base::IntrusiveHashTable &table() {
  static base::IntrusiveHashTable *const instance = new base::IntrusiveHashTable(12);
  return *instance;
}

// The hash over the pointer words, taken as 32-bit halves. Copied through a
// small buffer so that no pointer is read as an integer in place.
uint32_t hashEdges(Edge *const *edges, size_t n) {
  static_assert(sizeof(Edge *) <= 2 * sizeof(uint32_t), "a pointer fits two words");
  constexpr size_t kChunk = 16;
  uint32_t words[2 * kChunk];
  uint32_t hash = 0;
  for (size_t done = 0; done < n;) {
    size_t take = n - done < kChunk ? n - done : kChunk;
    std::memcpy(words, edges + done, take * sizeof(Edge *));
    hash = base::hashWords(words, take * sizeof(Edge *) / sizeof(uint32_t), hash);
    done += take;
  }
  return hash;
}

Edge *const kEmptyArray[1] = {nullptr};

} // namespace

int ConstEdgeArray::wordCount() const {
  assert(edges);
  int n = 0;
  while (edges[n])
    ++n;
  return n + 1;
}

bool ConstEdgeArray::operator==(const ConstEdgeArray &other) const {
  if (edges == other.edges)
    return true;
  assert(edges && other.edges);
  for (size_t k = 0;; ++k) {
    if (edges[k] != other.edges[k])
      return false;
    if (!edges[k])
      return true;
  }
}

void ConstEdgeArray::copyTo(Edge **buffer) const {
  std::memcpy(buffer, edges, size_t(wordCount()) * sizeof(Edge *));
}

ConstEdgeArray internEdgeArray(ConstEdgeArray array) {
  assert(!array.isNull());
  size_t n = size_t(array.wordCount());
  uint32_t hash = hashEdges(array.data(), n);
  base::IntrusiveHashTable &t = table();
  for (base::HashNode *node = t.findHash(hash, t.head(hash)); node;
       node = t.findHash(hash, node->next)) {
    ConstEdgeArray stored(edgesOf(reinterpret_cast<InternNode *>(node)));
    if (stored == array)
      return stored;
  }
  void *memory = std::malloc(sizeof(InternNode) + n * sizeof(Edge *));
  if (!memory)
    throw std::bad_alloc();
  InternNode *node = new (memory) InternNode{};
  node->links.hash = hash;
  array.copyTo(edgesOf(node));
  t.insert(&node->links);
  return ConstEdgeArray(edgesOf(node));
}

ConstEdgeArray emptyEdgeArray() { return ConstEdgeArray(kEmptyArray); }

size_t internedEdgeArrayCount() { return table().getCount(); }

} // namespace model

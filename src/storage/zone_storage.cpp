#include "storage/zone_storage.h"

#include "base/hash.h"
#include "dbm/dbm.h"
#include "dbm/dbm_encoding.h"
#include "dbm/dbm_encoding_format.h"
#include "storage/discrete_storage.h"

#include <algorithm>
#include <cassert>

namespace storage {

namespace {

constexpr uint32_t kReserved = 3; // next, back, header
constexpr uint32_t kHeaderWord = 2;
constexpr uint32_t kHashHigh = 0xffff0000u;
constexpr uint32_t kStickyCount = 0xffff;

// The allocation callbacks of the encoder, over block indices: the node's
// index is kept for the store, which links by index.
struct IndexedAllocation {
  base::DataAllocator *allocator;
  uint32_t lastIndex;
};

uint32_t *allocateIndexed(uint32_t words, void *context) {
  auto *a = static_cast<IndexedAllocation *>(context);
  a->lastIndex = a->allocator->allocateIndex(words);
  return a->allocator->address(a->lastIndex);
}

void freeIndexed(uint32_t *block, uint32_t words, void *context) {
  static_cast<IndexedAllocation *>(context)->allocator->deallocate(block, words);
}

// Compares a closed DBM with the constraints of an encoded minimal graph of
// the same dim: whether it is tighter on one of them, and whether it is
// looser on one; stops once both are known.
void scanGraph(const int32_t *dbm, uint32_t dim, const uint32_t *encoded, bool &tighter,
               bool &looser) {
  tighter = looser = false;
  dbm_enc::for_each_constraint(dbm_enc::graph_of(encoded), [&](uint32_t i, uint32_t j, int32_t v) {
    const int32_t entry = dbm[static_cast<size_t>(i) * dim + j];
    tighter |= entry < v;
    looser |= v < entry;
    return !(tighter && looser);
  });
}

} // namespace

int relationToEncoded(const int32_t *dbm, uint32_t dim, const uint32_t *encoded, int32_t *scratch) {
  assert(scratch);
  if (!dbm_enc::is_graph(encoded[0]) || (encoded[0] & dbm_ENC_DIM_MASK) != dim)
    return dbm_encoded_relation(dbm, dim, encoded, scratch);
  bool tighter, looser;
  scanGraph(dbm, dim, encoded, tighter, looser);
  if (tighter)
    return looser ? DBM_DIFFERENT : DBM_SUBSET;
  dbm_decode(scratch, encoded);
  return dbm_relation(dbm, scratch, dim);
}

// ============================================================================
// ZoneStorage

int32_t *ZoneStorage::scratchFor(uint32_t dim) {
  size_t need = static_cast<size_t>(dim) * dim;
  if (scratch.size() < need)
    scratch.resize(need);
  return scratch.data();
}

void ZoneStorage::read(int32_t *target, uint32_t handle) const {
  if (handle == 0) {
    target[0] = dbm_LE_ZERO;
    return;
  }
  const uint32_t *stored = encoded(handle);
  // With many clocks and few constraints, the closure row by row from
  // shortest paths over the stored constraints gives the same matrix as
  // decoding and closing, without the cubic closure; small zones close
  // faster in place.
  const uint32_t dim = stored[0] & dbm_ENC_DIM_MASK;
  if (!dbm_enc::is_graph(stored[0]) || dim < 20 ||
      3 * size_t(dim) + 2 * size_t(dbm_enc::graph_count(stored)) >= size_t(dim) * dim / 2) {
    dbm_decode(target, stored);
    return;
  }
  buildEdges(stored, dim);
  for (uint32_t source = 0; source < dim; ++source) {
    shortestFrom(source, dim);
    std::copy(distance.begin(), distance.begin() + dim, target + size_t(source) * dim);
  }
}

int ZoneStorage::relation(const int32_t *bounds, uint32_t dim, uint32_t handle) {
  if (handle == 0)
    return exact ? DBM_EQUAL : DBM_SUBSET;
  if (!exact)
    return dbm_encoded_relation(bounds, dim, encoded(handle), nullptr);
  return relationToEncoded(bounds, dim, encoded(handle), scratchFor(dim));
}

int ZoneStorage::relation(const int32_t *bounds, uint32_t dim, uint32_t handle,
                          RelationScope scope) {
  if (handle == 0 || !exact)
    return relation(bounds, dim, handle);
  const uint32_t *stored = encoded(handle);
  if (!dbm_enc::is_graph(stored[0]) || (stored[0] & dbm_ENC_DIM_MASK) != dim)
    return relationToEncoded(bounds, dim, stored, scratchFor(dim));
  // The stored zone is the set of points meeting its minimal constraints,
  // and the given zone is closed: looser on none of them means inside,
  // looser on one means a point of it lies outside.
  bool tighter, looser;
  scanGraph(bounds, dim, stored, tighter, looser);
  if (tighter)
    return looser ? DBM_DIFFERENT : DBM_SUBSET;
  if (!looser && !tellsEqual(scope))
    return DBM_SUBSET;
  if (looser && !tellsSuperset(scope))
    return DBM_DIFFERENT;
  // Not tighter on any stored constraint: what is left to know is whether
  // the stored zone lies inside the given one.
  if (!looser)
    return graphInsideOfSubset(bounds, dim, stored) ? DBM_EQUAL : DBM_SUBSET;
  return graphInside(bounds, dim, stored) ? DBM_SUPERSET : DBM_DIFFERENT;
}

void ZoneStorage::buildEdges(const uint32_t *encoded, uint32_t dim) const {
  const dbm_enc::Graph g = dbm_enc::graph_of(encoded);
  // The decoded zone is the initial zone (every clock >= 0: an edge from the
  // reference clock to each clock) tightened by the stored constraints, then
  // closed. Edges i -> j of weight v stand for x_i - x_j <= v, so the closed
  // entry [s][j] is the shortest path from s to j.
  edgeStart.assign(size_t(dim) + 1, 0);
  edgeStart[1] = dim - 1;
  dbm_enc::for_each_constraint(g, [&](uint32_t i, uint32_t, int32_t) {
    ++edgeStart[size_t(i) + 1];
    return true;
  });
  for (uint32_t i = 0; i < dim; ++i)
    edgeStart[size_t(i) + 1] += edgeStart[i];
  const size_t edges = edgeStart[dim];
  edgeTarget.resize(edges);
  edgeWeight.resize(edges);
  queue.resize(dim);
  distance.resize(dim);
  queued.assign(dim, 0);
  // Filled through `distance` as the next free slot of each source.
  uint32_t *next = reinterpret_cast<uint32_t *>(distance.data());
  for (uint32_t i = 0; i < dim; ++i)
    next[i] = edgeStart[i];
  for (uint32_t j = 1; j < dim; ++j) {
    edgeTarget[next[0]] = j;
    edgeWeight[next[0]++] = dbm_LE_ZERO;
  }
  dbm_enc::for_each_constraint(g, [&](uint32_t i, uint32_t j, int32_t v) {
    edgeTarget[next[i]] = j;
    edgeWeight[next[i]++] = v;
    return true;
  });
}

inline void ZoneStorage::shortestFrom(uint32_t source, uint32_t dim) const {
  std::fill(distance.begin(), distance.end(), dbm_INFINITY);
  distance[source] = dbm_LE_ZERO;
  // Each clock is in the queue at most once, so a ring of dim slots holds
  // it; a stored zone is not empty, so no cycle is negative and the
  // distances settle.
  uint32_t head = 0, size = 1;
  queue[0] = source;
  queued[source] = 1;
  while (size > 0) {
    const uint32_t u = queue[head];
    head = head + 1 == dim ? 0 : head + 1;
    --size;
    queued[u] = 0;
    const int32_t du = distance[u];
    for (uint32_t e = edgeStart[u]; e < edgeStart[size_t(u) + 1]; ++e) {
      const uint32_t w = edgeTarget[e];
      const int32_t d = dbm_add_finite(du, edgeWeight[e]);
      if (d < distance[w]) {
        distance[w] = d;
        if (!queued[w]) {
          queued[w] = 1;
          uint32_t tail = head + size;
          queue[tail >= dim ? tail - dim : tail] = w;
          ++size;
        }
      }
    }
  }
}

bool ZoneStorage::graphInside(const int32_t *dbm, uint32_t dim, const uint32_t *encoded) {
  buildEdges(encoded, dim);
  // Successive comparisons of one exploration tend to fail on the same
  // clock: the search starts from the source of the last failure.
  uint32_t source = lastOutside < dim ? lastOutside : 0;
  for (uint32_t tried = 0; tried < dim; ++tried, source = source + 1 == dim ? 0 : source + 1) {
    shortestFrom(source, dim);
    const int32_t *row = dbm + size_t(source) * dim;
    for (uint32_t j = 0; j < dim; ++j)
      if (distance[j] > row[j]) {
        lastOutside = source;
        return false;
      }
  }
  return true;
}

bool ZoneStorage::graphInsideOfSubset(const int32_t *dbm, uint32_t dim, const uint32_t *encoded) {
  buildEdges(encoded, dim);
  // The zone is inside the stored one, so it equals it exactly when each of
  // its finite entries [s][j] is the length of a stored path from s to j.
  // Along a shortest path every step is then tight: [s][u] + w(u, v) ==
  // [s][v]. So a search over tight steps alone must reach every clock that
  // row s bounds; no distances are computed.
  std::vector<uint8_t> &reached = queued;
  for (uint32_t source = 0; source < dim; ++source) {
    const int32_t *row = dbm + size_t(source) * dim;
    std::fill(reached.begin(), reached.end(), 0);
    reached[source] = 1;
    uint32_t size = 1;
    queue[0] = source;
    while (size > 0) {
      const uint32_t u = queue[--size];
      const int32_t du = row[u];
      if (du == dbm_INFINITY)
        continue;
      for (uint32_t e = edgeStart[u]; e < edgeStart[size_t(u) + 1]; ++e) {
        const uint32_t v = edgeTarget[e];
        if (!reached[v] && dbm_add_finite(du, edgeWeight[e]) == row[v]) {
          reached[v] = 1;
          queue[size++] = v;
        }
      }
    }
    for (uint32_t j = 0; j < dim; ++j)
      if (!reached[j] && row[j] != dbm_INFINITY)
        return false;
  }
  return true;
}

void ZoneStorage::setProperty(const char *key, void *value) {
  if (key == keys::EXACT_RELATION && value)
    exact = *static_cast<bool *>(value);
}

template <class Equal> uint32_t ZoneStorage::findAndTake(uint32_t hash, Equal equal) {
  const uint32_t high = hash & kHashHigh;
  for (uint32_t node = table.buckets[hash & table.mask]; node;) {
    uint32_t *w = allocator->address(node);
    if ((w[2] & kHashHigh) == high && equal(w + kReserved)) {
      if ((w[2] & 0xffff) != kStickyCount)
        ++w[2];
      return node + kReserved;
    }
    node = w[0];
  }
  return 0;
}

void ZoneStorage::growForOneMore(uint32_t dim) {
  // Every zone the rehash decodes was stored through here, so the scratch
  // for the largest of them serves it, and is had before any entry moves.
  largestDim = std::max(largestDim, dim);
  if (!table.wantsGrowthForOneMore())
    return;
  if (table.doublingRehashes())
    scratchFor(largestDim);
  table.grow(
      *allocator, kHeaderWord,
      [&](const uint32_t *w) {
        const uint32_t dim = dbm_encoded_dim(w + kReserved);
        assert(size_t(dim) * dim <= scratch.size());
        int32_t *m = scratch.data();
        dbm_decode(m, w + kReserved);
        return base::hashWords(reinterpret_cast<const uint32_t *>(m), size_t(dim) * dim, 0);
      },
      [&](uint32_t node, uint32_t *w, uint32_t b) {
        w[1] = b;
        if (w[0])
          allocator->address(w[0])[1] = node;
      });
}

uint32_t ZoneStorage::link(uint32_t node, uint32_t hash) {
  uint32_t *w = allocator->address(node);
  w[2] = (hash & kHashHigh) | 1;
  const uint32_t b = hash & table.mask;
  w[0] = table.buckets[b];
  w[1] = b;
  if (w[0])
    allocator->address(w[0])[1] = node;
  table.buckets[b] = node;
  ++table.count;
  return node + kReserved;
}

void ZoneStorage::release(uint32_t handle) {
  if (handle == 0)
    return;
  const uint32_t node = handle - kReserved;
  uint32_t *w = allocator->address(node);
  const uint32_t refs = w[2] & 0xffff;
  if (refs == kStickyCount)
    return;
  assert(refs > 0);
  if (refs > 1) {
    --w[2];
    return;
  }
  // Unlink: `back` names the bucket when this node heads it, which no other
  // node can (a node is in one chain only).
  const uint32_t next = w[0], back = w[1];
  if (back <= table.mask && table.buckets[back] == node)
    table.buckets[back] = next;
  else
    allocator->address(back)[0] = next;
  if (next)
    allocator->address(next)[1] = back;
  --table.count;
  const uint32_t words = static_cast<uint32_t>(dbm_encoded_size(w + kReserved)) + kReserved;
  allocator->deallocateIndex(node, words);
}

// ============================================================================
// Kinds

uint32_t DBMStorage::store(const int32_t *bounds, uint32_t dim, uint32_t hash) {
  if (dim <= 1)
    return 0;
  assert(hash == base::hashWords(reinterpret_cast<const uint32_t *>(bounds), size_t(dim) * dim, 0));
  if (uint32_t h = findAndTake(
          hash, [&](const uint32_t *enc) { return dbm_encoded_equal(bounds, dim, enc) != 0; }))
    return h;
  growForOneMore(dim);
  IndexedAllocation a{allocator, 0};
  dbm_encode(bounds, dim, false, int16, &a, allocateIndexed, freeIndexed, kReserved);
  return link(a.lastIndex, hash);
}

uint32_t MinDBMStorage::store(const int32_t *bounds, uint32_t dim, uint32_t hash) {
  if (dim <= 1)
    return 0;
  assert(hash == base::hashWords(reinterpret_cast<const uint32_t *>(bounds), size_t(dim) * dim, 0));
  // Most zones an exploration stores are stored already. Equality with a
  // stored graph needs no minimal graph of the new zone: equal on every
  // stored constraint and holding the stored zone is equal. The graph is
  // analysed only for a zone that is new.
  if (uint32_t h = findAndTake(hash, [&](const uint32_t *enc) {
        if (!dbm_enc::is_graph(enc[0]) || (enc[0] & dbm_ENC_DIM_MASK) != dim)
          return dbm_encoded_equal(bounds, dim, enc) != 0;
        bool tighter, looser;
        scanGraph(bounds, dim, enc, tighter, looser);
        return !tighter && !looser && graphInsideOfSubset(bounds, dim, enc);
      }))
    return h;
  const size_t words = dbm_graph_matrix_words(dim);
  if (bits.size() < words)
    bits.resize(words);
  uint32_t count = dbm_analyze_minimal_graph(bounds, dim, bits.data());
  growForOneMore(dim);
  IndexedAllocation a{allocator, 0};
  dbm_encode_analyzed(bounds, dim, bits.data(), count, int16, &a, allocateIndexed, freeIndexed,
                      kReserved);
  return link(a.lastIndex, hash);
}

ZoneStorage *newZoneStorage(base::DataAllocator *allocator, TableLoad load, int kind) {
  switch (kind) {
  case 2:
    return new DBMStorage(allocator, load, BoundWidth::k16Bits);
  case 3:
    return new MinDBMStorage(allocator, load, BoundWidth::k32Bits);
  case 4:
    return new MinDBMStorage(allocator, load, BoundWidth::k16Bits);
  default:
    return new DBMStorage(allocator, load, BoundWidth::k32Bits);
  }
}

} // namespace storage

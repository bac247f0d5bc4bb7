// Node pools, unique tables, reference counts, collection and rehashing.
#include "cdd/cdd_internal.h"

#include "base/hash.h"

#include <cstdlib>
#include <cstring>

namespace {

CddState &st = cdd_state;

constexpr int kInitialBuckets = 256;
constexpr int kInitialShift = 24;
constexpr int kInitialLimit = 1024;

uint32_t diff_hash(const void *payload, int npairs) {
  const ddPair *p = static_cast<const ddPair *>(payload);
  uint32_t *words = st.hashScratch;
  for (int k = 0; k < npairs; ++k) {
    words[2 * k] = fold_edge(p[k].child);
    words[2 * k + 1] = uint32_t(p[k].bound);
  }
  return base::hashWords(words, size_t(2 * npairs), uint32_t(npairs));
}

// Key order of a chain: boolean keys by low, then high; difference keys pair
// by pair, child before bound. The sentinel's all-zero key is the smallest.
int compare_key(const ddNode *n, const void *key, int npairs) {
  if (npairs == 0) {
    const ddBoolPayload *a = reinterpret_cast<const ddBoolPayload *>(n + 1);
    const ddBoolPayload *b = static_cast<const ddBoolPayload *>(key);
    if (a->low != b->low)
      return a->low > b->low ? 1 : -1;
    if (a->high != b->high)
      return a->high > b->high ? 1 : -1;
    return 0;
  }
  const ddPair *a = reinterpret_cast<const ddPair *>(n + 1);
  const ddPair *b = static_cast<const ddPair *>(key);
  for (int k = 0; k < npairs; ++k) {
    if (a[k].child != b[k].child)
      return a[k].child > b[k].child ? 1 : -1;
    if (a[k].bound != b[k].bound)
      return uint32_t(a[k].bound) > uint32_t(b[k].bound) ? 1 : -1;
  }
  return 0;
}

Subtable *subtable_of(NodeTable *t, uint32_t level) {
  assert(int(level) < t->subtableSlots);
  Subtable *s = t->subtables[level];
  if (s)
    return s;
  s = static_cast<Subtable *>(std::calloc(1, sizeof(Subtable)));
  ddNode **buckets = static_cast<ddNode **>(std::malloc(sizeof(ddNode *) * kInitialBuckets));
  if (!s || !buckets) {
    std::free(s);
    std::free(buckets);
    cdd_out_of_memory();
  }
  for (int b = 0; b < kInitialBuckets; ++b)
    buckets[b] = t->sentinel;
  s->level = int(level);
  s->buckets = kInitialBuckets;
  s->shift = kInitialShift;
  s->limit = kInitialLimit;
  s->bucket = buckets;
  t->subtables[level] = s;
  return s;
}

NodeTable *diff_table(int npairs) {
  NodeTable *&t = st.diffTables[npairs];
  if (!t) {
    t = cdd_table_create(int(sizeof(ddNode) + sizeof(ddPair) * size_t(npairs)), npairs, diff_hash);
    if (!t)
      cdd_out_of_memory();
    if (npairs > st.maxPairsInUse)
      st.maxPairsInUse = npairs;
  }
  return t;
}

// Splits every chain i into 2i and 2i + 1 by the next hash bit, keeping the
// descending key order of both halves.
void rehash(NodeTable *t, Subtable *s) {
  long start = cdd_clock_us();
  int buckets = s->buckets * 2;
  int shift = s->shift - 1;
  ddNode **fresh = static_cast<ddNode **>(std::malloc(sizeof(ddNode *) * size_t(buckets)));
  if (!fresh)
    cdd_out_of_memory();
  for (int i = 0; i < s->buckets; ++i) {
    ddNode **tail[2] = {&fresh[2 * i], &fresh[2 * i + 1]};
    for (ddNode *n = s->bucket[i]; n != t->sentinel;) {
      ddNode *next = n->next;
      uint32_t bit = (t->hash(n + 1, t->npairs) >> shift) & 1;
      *tail[bit] = n;
      tail[bit] = &n->next;
      n = next;
    }
    *tail[0] = t->sentinel;
    *tail[1] = t->sentinel;
  }
  std::free(s->bucket);
  s->bucket = fresh;
  s->buckets = buckets;
  s->shift = shift;
  s->limit *= 2;
  long elapsed = cdd_clock_us() - start;
  st.rehashCount++;
  st.rehashTime += elapsed;
  if (st.rehashReport) {
    cdd_rehash_stat r = {s->level,       s->buckets, s->entries,   s->limit,
                         st.rehashCount, elapsed,    st.rehashTime};
    st.rehashReport(&r);
  }
}

// Frees the dead nodes of one table onto its free list.
void collect(NodeTable *t) {
  long start = cdd_clock_us();
  if (st.preGcHook)
    st.preGcHook();
  for (int l = 0; l < t->subtableSlots; ++l) {
    Subtable *s = t->subtables[l];
    if (!s || s->dead == 0)
      continue;
    for (int b = 0; b < s->buckets; ++b) {
      ddNode **link = &s->bucket[b];
      while (*link != t->sentinel) {
        ddNode *n = *link;
        if (is_dead(n)) {
          *link = n->next;
          n->info = 0;
          n->next = t->freeList;
          t->freeList = n;
        } else {
          link = &n->next;
        }
      }
    }
    s->entries -= s->dead;
    s->dead = 0;
  }
  t->freeNodes += t->deadNodes;
  t->deadNodes = 0;
  long elapsed = cdd_clock_us() - start;
  st.gcCount++;
  st.gcTime += elapsed;
  t->collections++;
  t->gcTime += elapsed;
  if (st.gcReport) {
    cdd_gc_stat r = {t->totalNodes, t->freeNodes, elapsed, st.gcTime, st.gcCount};
    st.gcReport(&r);
  }
}

void add_block(NodeTable *t) {
  void *p = nullptr;
  if (posix_memalign(&p, kBlockSize, kBlockSize) != 0 || !p)
    cdd_out_of_memory();
  Block *block = static_cast<Block *>(p);
  block->prev = t->blockList;
  block->table = t;
  t->blockList = block;
  char *first = reinterpret_cast<char *>(block) + sizeof(Block);
  int count = int((kBlockSize - sizeof(Block)) / size_t(t->nodeSize));
  if (st.blockNodeLimit > 0 && st.blockNodeLimit < count)
    count = st.blockNodeLimit;
  // Thread the nodes in address order, in front of what is free already.
  ddNode *head = t->freeList;
  for (int k = count - 1; k >= 0; --k) {
    ddNode *n = reinterpret_cast<ddNode *>(first + size_t(k) * size_t(t->nodeSize));
    n->info = 0;
    n->next = head;
    head = n;
  }
  t->freeList = head;
  t->freeNodes += count;
  t->totalNodes += count;
  t->blocks++;
  st.blocksAllocated++;
}

// The next free node of a table: a collection first when the pool is empty
// and more than a fifth of it is dead, a new block when that is not so or
// freed nothing.
ddNode *pool_alloc(NodeTable *t) {
  if (!t->freeList) {
    if (int64_t(20) * t->totalNodes < int64_t(100) * t->deadNodes) {
      cdd_sweep_caches();
      collect(t);
    }
    if (!t->freeList)
      add_block(t);
  }
  ddNode *n = t->freeList;
  t->freeList = n->next;
  t->liveNodes++;
  t->freeNodes--;
  return n;
}

// Finds or makes the node (level, key) in table t. The key's children are
// non-null, the first one not complemented.
ddEdge lookup(NodeTable *t, uint32_t level, const void *key) {
  int npairs = t->npairs;
  Subtable *s = subtable_of(t, level);
  uint32_t h = t->hash(key, npairs);
  ddNode **link = &s->bucket[h >> s->shift];
  int c;
  while ((c = compare_key(*link, key, npairs)) > 0)
    link = &(*link)->next;
  if (c == 0) {
    ddNode *found = *link;
    if (is_dead(found))
      cdd_revive(found);
    return edge_of(found);
  }
  // The children get their references before the pool is asked for a node:
  // a collection there must not take them.
  size_t payload = size_t(t->nodeSize) - sizeof(ddNode);
  if (npairs == 0) {
    const ddBoolPayload *b = static_cast<const ddBoolPayload *>(key);
    cdd_ref(b->low);
    cdd_ref(b->high);
  } else {
    const ddPair *p = static_cast<const ddPair *>(key);
    for (int k = 0; k < npairs; ++k)
      cdd_ref(p[k].child);
  }
  int collections = t->collections;
  ddNode *n = pool_alloc(t);
  if (t->collections != collections) {
    link = &s->bucket[h >> s->shift];
    while (compare_key(*link, key, npairs) > 0)
      link = &(*link)->next;
  }
  n->info = level;
  n->pad = 0;
  std::memcpy(n + 1, key, payload);
  n->next = *link;
  *link = n;
  if (++s->entries > s->limit)
    rehash(t, s);
  return edge_of(n);
}

void mark_alive(ddNode *n) {
  n->info &= ~kDeadMark;
  NodeTable *t = table_of(n);
  t->liveNodes++;
  t->deadNodes--;
  t->subtables[level_of(n)]->dead--;
  cdd_stack_push(edge_of(n), 0);
}

void mark_dead(ddNode *n) {
  n->info |= kDeadMark;
  NodeTable *t = table_of(n);
  t->liveNodes--;
  t->deadNodes++;
  t->subtables[level_of(n)]->dead++;
}

} // namespace

uint32_t cdd_bool_hash(const void *payload, int) {
  const ddBoolPayload *b = static_cast<const ddBoolPayload *>(payload);
  return fold_edge(b->low) * 2080684509u + fold_edge(b->high) * 4256249u;
}

NodeTable *cdd_table_create(int nodeSize, int npairs, NodeHashFn hash) {
  NodeTable *t = static_cast<NodeTable *>(std::calloc(1, sizeof(NodeTable)));
  if (!t)
    return nullptr;
  t->nodeSize = nodeSize;
  t->npairs = npairs;
  t->hash = hash;
  t->sentinel = static_cast<ddNode *>(std::calloc(1, size_t(nodeSize)));
  if (!t->sentinel || !cdd_table_grow_levels(t)) {
    cdd_table_free(t);
    return nullptr;
  }
  return t;
}

bool cdd_table_grow_levels(NodeTable *t) {
  int need = cdd_state.levelCount;
  if (need <= t->subtableSlots)
    return true;
  void *p = std::realloc(t->subtables, sizeof(Subtable *) * size_t(need));
  if (!p)
    return false;
  t->subtables = static_cast<Subtable **>(p);
  for (int l = t->subtableSlots; l < need; ++l)
    t->subtables[l] = nullptr;
  t->subtableSlots = need;
  return true;
}

void cdd_table_free(NodeTable *t) {
  for (Block *b = t->blockList; b;) {
    Block *prev = b->prev;
    std::free(b);
    b = prev;
  }
  for (int l = 0; l < t->subtableSlots; ++l) {
    if (t->subtables[l])
      std::free(t->subtables[l]->bucket);
    std::free(t->subtables[l]);
  }
  std::free(t->subtables);
  std::free(t->sentinel);
  std::free(t);
}

ddEdge cdd_make_bool_node(int level, ddEdge low, ddEdge high) {
  if (low == 0 || high == 0)
    return 0;
  if (low == high)
    return low;
  if (flag_of(low))
    return cdd_make_bool_node(level, low ^ 1, high ^ 1) ^ 1;
  assert(level >= 0 && level < st.levelCount && is_bool_level(uint32_t(level)));
  assert(level_of(node_of(low)) > uint32_t(level) && level_of(node_of(high)) > uint32_t(level));
  ddBoolPayload key = {low, high};
  return lookup(st.boolTable, uint32_t(level), &key);
}

ddEdge cdd_make_node(int level, const ddPair *pairs, int n) {
  if (n > st.maxChildren) {
    cdd_error(cdd_ERR_CHILDREN);
    return 0;
  }
  assert(n >= 1 && level >= 0 && level < st.levelCount && !is_bool_level(uint32_t(level)));
  assert(pairs[n - 1].bound == cdd_INF);
  // Copy first: the caller's list may live on the work stack, which reviving
  // a child can move.
  ddPair *key = st.pairScratch;
  int m = 0;
  for (int k = 0; k < n; ++k) {
    if (pairs[k].child == 0)
      return 0;
    assert(level_of(node_of(pairs[k].child)) > uint32_t(level));
    assert(k == 0 || pairs[k - 1].bound < pairs[k].bound);
    if (m > 0 && key[m - 1].child == pairs[k].child) {
      key[m - 1].bound = pairs[k].bound;
    } else {
      key[m++] = pairs[k];
    }
  }
  if (m == 1)
    return key[0].child;
  ddEdge flag = flag_of(key[0].child);
  if (flag)
    for (int k = 0; k < m; ++k)
      key[k].child ^= 1;
  return lookup(diff_table(m), uint32_t(level), key) | flag;
}

void cdd_ref(ddEdge e) {
  ddNode *n = node_of(e);
  if (n == nullptr)
    return;
  uint32_t r = ref_of(n);
  if (r == kRefMax)
    return;
  if (is_dead(n))
    cdd_revive(n);
  n->info += kRefOne;
}

namespace {
// The child slots of a node: low and high of a boolean node, the pairs'
// children of a difference node.
int child_count(ddNode *n) {
  const int npairs = npairs_of(n);
  return npairs == 0 ? 2 : npairs;
}
ddEdge &child_slot(ddNode *n, int k) {
  if (npairs_of(n) == 0)
    return k == 0 ? bool_payload(n)->low : bool_payload(n)->high;
  return pairs_of(n)[k].child;
}
constexpr uint32_t kFlagInPad = 1u << 31;
} // namespace

int cdd_deref(ddEdge e) {
  if (!st.initialised || e == 0)
    return 0;
  ddNode *n = node_of(e);
  const uint32_t r = ref_of(n);
  if (r == kRefMax)
    return 0;
  if (r == 0)
    return cdd_error(cdd_ERR_DEAD);
  n->info -= kRefOne;
  if (r > 1)
    return 0;
  // The node dies, and with it every descendant only dying nodes held. The
  // walk keeps its path in the dying nodes themselves (pointer reversal):
  // while a child is visited, its slot in the parent holds the edge back to
  // the grandparent, and the parent's pad word the slot's index and the
  // child's complement flag; both are put back on the way up. No lookup runs
  // meanwhile, so nobody reads the borrowed words, and no work stack grows:
  // releasing a diagram of any depth allocates nothing.
  bool broken = false;
  mark_dead(n);
  ddNode *parent = nullptr;
  int k = 0; // the next slot of n to look at
  for (;;) {
    ddNode *dying = nullptr;
    for (const int count = child_count(n); k < count; ++k) {
      ddNode *child = node_of(child_slot(n, k));
      const uint32_t cr = ref_of(child);
      if (cr == kRefMax)
        continue;
      if (cr == 0) {
        broken = true; // a child without references: skipped
        continue;
      }
      child->info -= kRefOne;
      if (cr == 1) {
        mark_dead(child);
        dying = child;
        break;
      }
    }
    if (dying != nullptr) {
      const ddEdge c = child_slot(n, k);
      child_slot(n, k) = edge_of(parent);
      n->pad = uint32_t(k) | (flag_of(c) ? kFlagInPad : 0);
      parent = n;
      n = dying;
      k = 0;
    } else if (parent != nullptr) {
      // Every child of n is done: on with the parent's next slot.
      ddNode *done = n;
      n = parent;
      const uint32_t pad = n->pad;
      k = int(pad & ~kFlagInPad);
      parent = node_of(child_slot(n, k));
      child_slot(n, k) = edge_of(done) | ((pad & kFlagInPad) ? ddEdge(1) : ddEdge(0));
      n->pad = 0;
      ++k;
    } else {
      break;
    }
  }
  return broken ? cdd_error(cdd_ERR_DEAD) : 0;
}

void cdd_revive(ddNode *node) {
  if (!is_dead(node))
    return;
  int base = st.stackTop;
  mark_alive(node);
  while (st.stackTop > base) {
    ddNode *n = node_of(st.stack[--st.stackTop].child);
    int npairs = npairs_of(n);
    int count = npairs == 0 ? 2 : npairs;
    for (int k = 0; k < count; ++k) {
      ddEdge c = npairs == 0 ? (k == 0 ? bool_payload(n)->low : bool_payload(n)->high)
                             : pairs_of(n)[k].child;
      ddNode *cn = node_of(c);
      if (ref_of(cn) == kRefMax)
        continue;
      if (is_dead(cn))
        mark_alive(cn);
      cn->info += kRefOne;
    }
  }
}

void cdd_sweep_caches() {
  auto dead = [](ddEdge e) { return e != 0 && is_dead(node_of(e)); };
  for (int k = 0; k < st.cacheSize; ++k) {
    ApplyEntry &a = st.applyCache[k];
    if (a.result && (dead(a.result) || dead(a.a) || dead(a.b))) {
      a.result = 0;
      a.b = 0;
    }
    GenEntry &r = st.renameCache[k];
    if (r.result && (dead(r.result) || dead(r.arg))) {
      r.result = 0;
      r.arg = 0;
    }
    GenEntry &x = st.existsStepCache[k];
    if (x.result && (dead(x.result) || dead(x.arg))) {
      x.result = 0;
      x.arg = 0;
    }
  }
  std::memset(st.existsCache, 0, sizeof(ExistsEntry) * size_t(st.cacheSize));
}

void cdd_gc() {
  if (!st.initialised)
    return;
  cdd_sweep_caches();
  auto worth = [](NodeTable *t) {
    return t && int64_t(t->freeNodes) * 100 <= int64_t(t->totalNodes) * 5 &&
           int64_t(t->deadNodes) * 100 > int64_t(t->totalNodes) * 20;
  };
  if (worth(st.boolTable))
    collect(st.boolTable);
  for (int n = 2; n <= st.maxPairsInUse; ++n)
    if (worth(st.diffTables[n]))
      collect(st.diffTables[n]);
}

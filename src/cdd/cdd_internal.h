// Private layout and state of the diagram package, shared by its source
// files. Nothing outside src/cdd includes this.
#ifndef ZARVIK_CDD_CDD_INTERNAL_H
#define ZARVIK_CDD_CDD_INTERNAL_H

#include "cdd/cdd.h"

#include <cassert>
#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Nodes
//
// Header: the chain link (unique-table chain or free list) and one word with
// the level (bits 0-19), the reference count (bits 20-29; 0 without
// references, 1023 permanent), the walk mark (bit 30, used by the counting
// walks) and the dead mark (bit 31). Then the payload: {low, high} for a
// boolean node, n ddPairs for a difference node. The node table of a node is
// found from its block (see below); the pair count from its table.
//
// A node without references is either dead (the dead mark: its children have
// lost its references, it waits in its unique table for the next collection)
// or fresh (built and not yet referenced; it holds its children). Only dead
// nodes are collected, so results that an operation has built and not yet
// linked into a parent survive a collection that runs meanwhile.
// ---------------------------------------------------------------------------

struct ddNode {
  ddNode *next;
  uint32_t info;
  uint32_t pad; // keeps the payload 8-aligned; always 0
};

constexpr uint32_t kLevelMask = 0xfffff;
constexpr uint32_t kRefShift = 20;
constexpr uint32_t kRefMask = 0x3ffu << kRefShift;
constexpr uint32_t kRefOne = 1u << kRefShift;
constexpr uint32_t kRefMax = 0x3ff;
constexpr uint32_t kWalkMark = 1u << 30;
constexpr uint32_t kDeadMark = 1u << 31;
constexpr uint32_t kTerminalLevel = 0xfffff;

inline ddNode *node_of(ddEdge e) { return reinterpret_cast<ddNode *>(e & ~ddEdge(1)); }
inline ddEdge edge_of(const ddNode *n) { return reinterpret_cast<ddEdge>(n); }
inline ddEdge flag_of(ddEdge e) { return e & 1; }
inline uint32_t level_of(const ddNode *n) { return n->info & kLevelMask; }
inline uint32_t ref_of(const ddNode *n) { return (n->info & kRefMask) >> kRefShift; }
inline bool is_dead(const ddNode *n) { return (n->info & kDeadMark) != 0; }
inline bool is_terminal(ddEdge e) { return node_of(e) == &cdd_terminal; }
/// An edge as one 32-bit word for hashing: the two halves of the address
/// folded (edges are pointer-sized, every hash is 32 bits).
inline uint32_t fold_edge(ddEdge e) { return uint32_t(e) ^ uint32_t(uint64_t(e) >> 32); }

struct ddBoolPayload {
  ddEdge low;
  ddEdge high;
};

inline ddBoolPayload *bool_payload(ddNode *n) { return reinterpret_cast<ddBoolPayload *>(n + 1); }
inline ddPair *pairs_of(ddNode *n) { return reinterpret_cast<ddPair *>(n + 1); }

/// Plain decrement of a temporary reference: the node becomes fresh again at
/// 0, it never dies here (its children keep their references).
inline void cdd_unref_plain(ddEdge e) {
  ddNode *n = node_of(e);
  if (n == nullptr)
    return;
  uint32_t r = ref_of(n);
  if (r == kRefMax)
    return;
  assert(r > 0);
  n->info -= kRefOne;
}

// ---------------------------------------------------------------------------
// Blocks, node tables and unique subtables
// ---------------------------------------------------------------------------

constexpr size_t kBlockSize = 65536;

struct NodeTable;

/// Header of a 64 KB block at a 64 KB boundary; the nodes follow it.
struct Block {
  Block *prev;
  NodeTable *table;
};

/// Per level and node table: a hashed table of chains in descending key
/// order, each ending at the table's sentinel (all zero, the smallest key).
struct Subtable {
  int level;
  int dead;
  int entries;
  int limit;
  int shift;
  int buckets;
  ddNode **bucket;
};

/// Hash of a key: the payload of a node ({low, high} or npairs pairs).
typedef uint32_t (*NodeHashFn)(const void *payload, int npairs);

/// The pool and unique tables of one node size.
struct NodeTable {
  int nodeSize; // bytes
  int npairs;   // pairs of a difference node; 0 for boolean nodes
  int freeNodes;
  int blocks;
  int totalNodes;
  int deadNodes;
  int liveNodes;
  int collections;
  long gcTime;
  ddNode *freeList;
  Block *blockList;
  ddNode *sentinel;
  NodeHashFn hash;
  Subtable **subtables; // one slot per level, created on first use
  int subtableSlots;
};

inline NodeTable *table_of(const ddNode *n) {
  return reinterpret_cast<Block *>(reinterpret_cast<uintptr_t>(n) & ~uintptr_t(kBlockSize - 1))
      ->table;
}

// ---------------------------------------------------------------------------
// Caches
// ---------------------------------------------------------------------------

/// Apply cache entry; valid while result is not 0.
struct ApplyEntry {
  ddEdge result;
  ddEdge a; // the smaller operand
  ddEdge b; // the larger operand
  int op;
};

/// Rename and existential-step caches: entries of one call (generation).
struct GenEntry {
  ddEdge result;
  ddEdge arg;
  uint32_t gen;
};

/// Existential-quantification cache: the argument, the clock quantified and
/// the generation.
struct ExistsEntry {
  ddEdge result;
  ddEdge arg;
  int clock;
  uint32_t gen;
};

// ---------------------------------------------------------------------------
// Process-wide state
// ---------------------------------------------------------------------------

struct CddState {
  bool initialised;
  int maxChildren;
  int cacheSize;

  // Levels.
  LevelInfo *levels;
  int levelCount;
  int levelCapacity;
  int *pairMap; // pair index -> level
  int pairCount;
  int clocks;

  // Node tables: the boolean one and one per pair count (slots 0..maxChildren,
  // 0 and 1 unused), created on first use.
  NodeTable *boolTable;
  NodeTable **diffTables;
  int maxPairsInUse;

  // Caches.
  ApplyEntry *applyCache;
  GenEntry *renameCache;
  GenEntry *existsStepCache;
  ExistsEntry *existsCache;
  uint32_t generation;

  // Work stack (grows on demand).
  ddPair *stack;
  int stackTop;
  int stackSize;

  // Scratch for a pair list being looked up (maxChildren pairs) and for the
  // words hashed (2 * maxChildren).
  ddPair *pairScratch;
  uint32_t *hashScratch;

  // Statistics and hooks.
  int gcCount;
  long gcTime;
  int rehashCount;
  long rehashTime;
  int blocksAllocated;
  // When above 0, a new block holds at most this many nodes: tiny pools make
  // collections frequent (for stress tests).
  int blockNodeLimit;
  cdd_gc_report_fn gcReport;
  cdd_rehash_report_fn rehashReport;
  cdd_pre_gc_fn preGcHook;
};

extern CddState cdd_state;

/// Processor time in microseconds.
long cdd_clock_us();

/// Pushes one entry on the work stack, growing it when full (std::bad_alloc
/// after reporting -1 when memory runs out). Returns its index.
int cdd_stack_push(ddEdge child, int32_t bound);
inline void cdd_stack_pop_to(int top) { cdd_state.stackTop = top; }
/// Drops the temporary references that the pairs from `base` up on the work
/// stack hold on their children, and pops them.
inline void cdd_stack_drop_to(int base) {
  for (int k = base; k < cdd_state.stackTop; ++k)
    cdd_unref_plain(cdd_state.stack[k].child);
  cdd_stack_pop_to(base);
}

/// Number of pairs of a difference node.
inline int npairs_of(const ddNode *n) { return table_of(n)->npairs; }
inline bool is_bool_level(uint32_t level) {
  return level != kTerminalLevel && cdd_state.levels[level].type == cdd_LEVEL_BOOLEAN;
}

/// Allocates a node table of the given node size (nullptr when out of
/// memory) and frees one with all its blocks and subtables.
NodeTable *cdd_table_create(int nodeSize, int npairs, NodeHashFn hash);
void cdd_table_free(NodeTable *t);
/// Grows a table's subtable array to the current level count.
bool cdd_table_grow_levels(NodeTable *t);
uint32_t cdd_bool_hash(const void *payload, int npairs);

/// Drops from the caches every entry naming a dead node, and clears the
/// existential-quantification cache.
void cdd_sweep_caches();

/// Reports an allocation failure after initialisation and throws.
[[noreturn]] void cdd_out_of_memory();

#endif // ZARVIK_CDD_CDD_INTERNAL_H

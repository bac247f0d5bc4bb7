// Process-wide state of the diagram package: initialisation and release,
// levels, the work stack, errors, reports and version.
#include "cdd/cdd_internal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

// The terminal's reference count is set to kRefMax, so the reference and dereference code skips it
// and it never dies.
ddNode cdd_terminal = {nullptr, kTerminalLevel | (kRefMax << kRefShift), 0};

CddState cdd_state;

namespace {

// The times arrive in microseconds; dividing by 1e6 prints them in seconds.
void default_gc_report(const cdd_gc_stat *s) {
  std::fprintf(stderr, "Garbage collection #%d: %d nodes / %d free", s->num, s->nodes,
               s->freenodes);
  std::fprintf(stderr, " / %.1fs / %.1fs total\n", s->time / 1e6, s->sumtime / 1e6);
}

void default_rehash_report(const cdd_rehash_stat *s) {
  std::fprintf(stderr,
               "Rehash #%d: level %d / %d buckets / %d keys / %d max / %.1fs / %.1fs total\n",
               s->num, s->level, s->buckets, s->keys, s->maxkeys, s->time / 1e6, s->sumtime / 1e6);
}

// Frees whatever the state holds and leaves it all zero (uninitialised).
void release_all() {
  CddState &st = cdd_state;
  if (st.boolTable)
    cdd_table_free(st.boolTable);
  if (st.diffTables) {
    // diffTables holds maxChildren + 1 entries, so the bound is inclusive; entries stay null until
    // a table of that width is first made.
    for (int n = 0; n <= st.maxChildren; ++n)
      if (st.diffTables[n])
        cdd_table_free(st.diffTables[n]);
  }
  std::free(st.diffTables);
  std::free(st.applyCache);
  std::free(st.renameCache);
  std::free(st.existsStepCache);
  std::free(st.existsCache);
  std::free(st.stack);
  std::free(st.pairScratch);
  std::free(st.hashScratch);
  std::free(st.levels);
  std::free(st.pairMap);
  // Zeroing clears initialised as well, so a later cdd_init can start afresh.
  std::memset(&st, 0, sizeof st);
}

// Grows the level table to hold `extra` more levels and every node table's
// subtable array with it.
void grow_levels(int extra) {
  CddState &st = cdd_state;
  int need = st.levelCount + extra;
  // Every level number must stay below the terminal's level, which sorts after all real levels.
  assert(need < int(kTerminalLevel));
  if (need > st.levelCapacity) {
    // Capacity starts at 16 and doubles until it fits; for example, needing 20 levels from empty
    // goes 16 then 32.
    int cap = st.levelCapacity ? st.levelCapacity : 16;
    while (cap < need)
      cap *= 2;
    void *p = std::realloc(st.levels, sizeof(LevelInfo) * size_t(cap));
    if (!p)
      cdd_out_of_memory();
    st.levels = static_cast<LevelInfo *>(p);
    st.levelCapacity = cap;
  }
}

// cdd_table_grow_levels sizes each table to the current levelCount, so this must run after the
// callers have raised it.
void grow_subtable_arrays() {
  CddState &st = cdd_state;
  if (!cdd_table_grow_levels(st.boolTable))
    cdd_out_of_memory();
  // Starts at 2 because a difference node with one pair is never made; cdd_make_node returns the
  // child instead.
  for (int n = 2; n <= st.maxChildren; ++n)
    if (st.diffTables[n] && !cdd_table_grow_levels(st.diffTables[n]))
      cdd_out_of_memory();
}

} // namespace

int cdd_error(int code) {
  std::fprintf(stderr, "CDD Error: %d\n", code);
  return code;
}

// Throws after printing, so the growth paths that call it never go on with a null pointer.
void cdd_out_of_memory() {
  cdd_error(cdd_ERR_MEMORY);
  throw std::bad_alloc();
}

// Processor time in microseconds, the unit the reports divide back into seconds.
long cdd_clock_us() { return long(double(std::clock()) * 1e6 / CLOCKS_PER_SEC); }

void cdd_set_gc_report(cdd_gc_report_fn hook) { cdd_state.gcReport = hook; }
void cdd_set_rehash_report(cdd_rehash_report_fn hook) { cdd_state.rehashReport = hook; }
void cdd_set_pre_gc_hook(cdd_pre_gc_fn hook) { cdd_state.preGcHook = hook; }

const char *cdd_version() { return "RV CDD package release 0.2"; }

int cdd_version_minor() { return 2; }

bool cdd_is_initialised() { return cdd_state.initialised; }

int cdd_init(int maxChildren, int cacheSize, int stackSize) {
  CddState &st = cdd_state;
  // A second call leaves the running state untouched and only reports the error.
  if (st.initialised)
    return cdd_error(cdd_ERR_INIT);
  assert(maxChildren >= 2 && cacheSize >= 1 && stackSize >= 1);

  std::memset(&st, 0, sizeof st);
  // The terminal is reset here because it lives outside cdd_state and is not cleared by the memset
  // above.
  cdd_terminal.next = nullptr;
  cdd_terminal.info = kTerminalLevel | (kRefMax << kRefShift);
  st.maxChildren = maxChildren;
  st.cacheSize = cacheSize;
  st.gcReport = default_gc_report;
  st.rehashReport = default_rehash_report;

  size_t cs = size_t(cacheSize);
  st.applyCache = static_cast<ApplyEntry *>(std::calloc(cs, sizeof(ApplyEntry)));
  st.renameCache = static_cast<GenEntry *>(std::calloc(cs, sizeof(GenEntry)));
  st.existsStepCache = static_cast<GenEntry *>(std::calloc(cs, sizeof(GenEntry)));
  st.existsCache = static_cast<ExistsEntry *>(std::calloc(cs, sizeof(ExistsEntry)));
  st.stack = static_cast<ddPair *>(std::malloc(sizeof(ddPair) * size_t(stackSize)));
  st.stackSize = stackSize;
  st.diffTables =
      static_cast<NodeTable **>(std::calloc(size_t(maxChildren) + 1, sizeof(NodeTable *)));
  st.pairScratch = static_cast<ddPair *>(std::malloc(sizeof(ddPair) * size_t(maxChildren)));
  st.hashScratch = static_cast<uint32_t *>(std::malloc(sizeof(uint32_t) * 2 * size_t(maxChildren)));
  // The node table is created only if every buffer exists, so the single null test below covers
  // each failed allocation; release_all frees the partial ones.
  if (st.applyCache && st.renameCache && st.existsStepCache && st.existsCache && st.stack &&
      st.diffTables && st.pairScratch && st.hashScratch)
    st.boolTable = cdd_table_create(int(sizeof(ddNode) + sizeof(ddBoolPayload)), 0, cdd_bool_hash);
  if (!st.boolTable) {
    release_all();
    return cdd_error(cdd_ERR_MEMORY);
  }
  st.initialised = true;
  return 0;
}

void cdd_done() {
  if (!cdd_state.initialised)
    return;
  release_all();
}

int cdd_add_clocks(int n) {
  CddState &st = cdd_state;
  assert(st.initialised && n >= 0);
  int width = st.clocks;
  int total = width + n;
  // The count of new clock pairs: with 3 clocks and n = 2, total is 5 and newPairs is 10 - 3 = 7.
  int newPairs = total * (total - 1) / 2 - width * (width - 1) / 2;
  grow_levels(newPairs);
  // The + 1 keeps the allocation nonzero when total is 0 or 1.
  void *p = std::realloc(st.pairMap, sizeof(int) * size_t(total * (total - 1) / 2 + 1));
  if (!p)
    cdd_out_of_memory();
  st.pairMap = static_cast<int *>(p);
  for (int i = width; i < total; ++i) {
    for (int j = 0; j < i; ++j) {
      // Pair (i, j) with j < i is indexed triangularly as j + i(i-1)/2; for example (3, 1) gives
      // 4. Old pairs keep their indices and levels, and new ones are appended.
      int pair = j + i * (i - 1) / 2;
      LevelInfo &l = st.levels[st.levelCount];
      l.type = cdd_LEVEL_DIFFERENCE;
      l.clock1 = i;
      l.clock2 = j;
      l.diff = pair;
      // pairMap sends a pair index to its level; levels of clocks and boolean variables can
      // interleave.
      st.pairMap[pair] = st.levelCount++;
    }
  }
  st.clocks = total;
  st.pairCount = total * (total - 1) / 2;
  grow_subtable_arrays();
  return total;
}

int cdd_add_bddvars(int n) {
  CddState &st = cdd_state;
  assert(st.initialised && n >= 0);
  int first = st.levelCount;
  grow_levels(n);
  for (int k = 0; k < n; ++k) {
    LevelInfo &l = st.levels[st.levelCount++];
    l.type = cdd_LEVEL_BOOLEAN;
    l.clock1 = -1;
    l.clock2 = -1;
    l.diff = -1;
  }
  grow_subtable_arrays();
  // The caller receives the level of the first new variable; the others follow consecutively.
  return first;
}

int cdd_clock_count() { return cdd_state.clocks; }

const LevelInfo *cdd_level_info(int level) {
  assert(level >= 0 && level < cdd_state.levelCount);
  return &cdd_state.levels[level];
}

int cdd_level_count() { return cdd_state.levelCount; }

int cdd_diff_level(int i, int j) {
  assert(i != j && i >= 0 && j >= 0 && i < cdd_state.clocks && j < cdd_state.clocks);
  // The swap makes the order of the two clocks irrelevant, so (1, 3) and (3, 1) name the same
  // level.
  if (i < j) {
    int t = i;
    i = j;
    j = t;
  }
  return cdd_state.pairMap[j + i * (i - 1) / 2];
}

int cdd_stack_push(ddEdge child, int32_t bound) {
  CddState &st = cdd_state;
  if (st.stackTop == st.stackSize) {
    // The work stack holds pair lists of nested operations and the nodes
    // pending in a dereference; neither has a useful static bound, so it
    // grows. Users hold indices, never pointers, across a push.
    size_t size = size_t(st.stackSize) * 2;
    void *p = std::realloc(st.stack, sizeof(ddPair) * size);
    if (!p)
      cdd_out_of_memory();
    st.stack = static_cast<ddPair *>(p);
    st.stackSize = int(size);
  }
  st.stack[st.stackTop].child = child;
  st.stack[st.stackTop].bound = bound;
  // Returns the index of the new entry, which stays valid across later growth while pointers into
  // the stack do not.
  return st.stackTop++;
}

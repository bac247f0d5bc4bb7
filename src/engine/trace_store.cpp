/*
 * Keeps trace entries in a deque and rebuilds traces by walking parent links back from the last
 * step. Each step found is pushed to the front of an MTSTrace, so the trace reads oldest first.
 * Every link followed is first checked to name an earlier entry, so each walk moves strictly
 * toward index 0 and ends.
 */
#include "engine/trace_store.h"

#include "base/exceptions.h"

#include <cassert>

namespace engine {

int32_t MemoryTraceStore::push(model::ConstEdgeArray step, int32_t parent) {
  // The new index is the size before the append, so the first entry gets 0.
  int32_t index = size();
  entries.push_back(TraceEntry{step, parent});
  return index;
}

void MemoryTraceStore::pop() {
  assert(!entries.empty());
  if (!entries.empty())
    entries.pop_back();
}

// A parent always precedes its child (it was in the store when the child was
// pushed); anything else would make a walk leave the store or go round.
void MemoryTraceStore::checkParent(int32_t index) const {
  int32_t parent = entry(index).parent;
  if (parent < 0 || parent >= index)
    throw Bug("Trace entry %d names entry %d as its parent", index, parent);
}

const TraceEntry &MemoryTraceStore::entry(int32_t index) const {
  assert(index >= 0 && index < size());
  return entries[static_cast<size_t>(index)];
}

base::Handle<Trace> MemoryTraceStore::createTraceFromRoot(int32_t index) const {
  if (index < 0 || index >= size())
    return base::Handle<Trace>(new NullTrace());
  auto *trace = new MTSTrace();
  base::Handle<Trace> result(trace);
  // The root's own step is never included: with entries 0 (root), 1 (parent 0) and 2 (parent 1),
  // index 2 yields the steps of 1 then 2, and index 0 yields an empty trace.
  for (int32_t at = index; entry(at).parent != -1; at = entry(at).parent) {
    checkParent(at);
    trace->pushFront(entry(at).step);
  }
  trace->rewind();
  return result;
}

base::Handle<Trace> MemoryTraceStore::createTrace(int32_t from, int32_t to) const {
  if (from == to || to < 0 || from >= size() || to >= size())
    return base::Handle<Trace>(new NullTrace());
  auto *trace = new MTSTrace();
  base::Handle<Trace> result(trace);
  int32_t at = to;
  // Unlike createTraceFromRoot, reaching a root here is an error, since `from` lies on the path
  // and must be met first.
  do {
    const TraceEntry &e = entry(at);
    if (e.parent == -1)
      throw Bug("Invalid arguments in call to MemoryTraceStore::createTrace");
    checkParent(at);
    trace->pushFront(e.step);
    at = e.parent;
  } while (at != from);
  trace->rewind();
  return result;
}

} // namespace engine

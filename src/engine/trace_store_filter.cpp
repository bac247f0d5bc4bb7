#include "engine/trace_store_filter.h"

#include "pipeline/keys.h"

#include <cassert>

namespace engine {

void TraceStoreFilter::setProperty(const char *key, void *value) {
  if (key == pipeline::keys::TRACESTORE)
    store = static_cast<TraceStore *>(value);
}

bool TraceStoreFilter::put(TransitionItem *item) {
  assert(output);
  if (!store)
    return output->put(item);
  TraceStore *log = store.get();
  int32_t index;
  try {
    index = log->push(item->second, item->first->traceIndex);
  } catch (...) {
    item->first->release(); // not passed on: still this stage's
    throw;
  }
  item->first->traceIndex = index;
  if (output->put(item))
    return true;
  // Downstream stages may log entries of their own, but a rejected item
  // leaves none behind: ours is the last.
  assert(log->size() == index + 1);
  if (log->size() == index + 1)
    log->pop();
  return false;
}

pipeline::Connectable *newTraceStoreFilter() { return new TraceStoreFilter(); }

} // namespace engine

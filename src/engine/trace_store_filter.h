// The stage that logs every transition its output accepts.
#ifndef ZARVIK_ENGINE_TRACE_STORE_FILTER_H
#define ZARVIK_ENGINE_TRACE_STORE_FILTER_H

#include "base/handle.h"
#include "engine/trace_store.h"
#include "engine/transition_item.h"

namespace engine {

/// Logs each transition item in the trace store as (edges, the state's trace
/// index), gives the state the new entry's index and passes the item on; when
/// the output rejects the item the entry is removed again, so the store holds
/// entries of accepted transitions only. Without a store, items pass
/// unchanged. An owning sink (pipeline/connectable.h): when logging fails,
/// the state is released.
class TraceStoreFilter : public pipeline::AbstractFilter<TransitionItem, TransitionItem> {
public:
  /// "old-kolmerat:TRACESTORE" (a TraceStore*, or null): keeps a counted
  /// reference to the new store and drops the old one. Other keys are
  /// ignored and not passed on.
  void setProperty(const char *key, void *value) override;

  /// The output's answer. Expects: output connected.
  bool put(TransitionItem *item) override;

  TraceStore *getStore() const { return store.get(); }

private:
  base::Handle<TraceStore> store;
};

/// The factory registered under "tracestore-filter".
pipeline::Connectable *newTraceStoreFilter();

} // namespace engine

#endif

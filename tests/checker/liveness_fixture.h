#ifndef ZARVIK_TESTS_CHECKER_LIVENESS_FIXTURE_H
#define ZARVIK_TESTS_CHECKER_LIVENESS_FIXTURE_H

// Helpers for testing the stages of the liveness search by hand: properties
// compiled from query text, sinks that keep what reaches them, and a test of
// the system's free list that shows a state given back twice.

#include "deadlock_fixture.h"

#include "checker/property_builder.h"
#include "checker/result_sinks.h"
#include "engine/transition_item.h"
#include "model/global_state.h"
#include "model/system.h"
#include "pipeline/connectable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace checker {
namespace livenesstest {

using deadlocktest::DeadlockModel;
using deadlocktest::ge;
using deadlocktest::gt;
using deadlocktest::le;
using deadlocktest::lt;

/// The operand of the one query in `query` (for leads-to the OrExpr of
/// premise and conclusion).
inline model::TCTLExpressionHandle compileQuery(DeadlockModel &m, const std::string &query) {
  base::Handle<PropertyBuilder> builder = m.loaded->newPropertyBuilder();
  builder->parse(query.c_str());
  for (const ZOLT::diagnostic_t &d : builder->getErrors().getErrors())
    ADD_FAILURE() << d.message << " in query " << query;
  const auto &records = builder->getProperties();
  if (records.size() != 1) {
    ADD_FAILURE() << "expected one query in " << query;
    return model::TCTLExpressionHandle();
  }
  return records[0].property;
}

/// Keeps every state that reaches it (the sink owns them) with its edges.
class StateCapture : public pipeline::Sink<engine::TransitionItem> {
public:
  ~StateCapture() override { clear(); }
  bool put(engine::TransitionItem *item) override {
    states.push_back(item->first);
    return true;
  }
  void clear() {
    for (model::GlobalState *s : states)
      s->release();
    states.clear();
  }
  std::vector<model::GlobalState *> states;
};

/// Keeps every pair reported.
class ResultCapture : public pipeline::Sink<ResultItem> {
public:
  bool put(ResultItem *item) override {
    results.push_back(*item);
    return true;
  }
  std::vector<ResultItem> results;
};

/// Whether every block on the system's free list is there once: a state
/// released twice appears twice. Takes the blocks out and puts them back.
inline bool freeListDistinct(model::System &system) {
  const size_t n = system.freeStateCount();
  std::vector<model::GlobalState *> taken;
  std::set<model::GlobalState *> distinct;
  for (size_t i = 0; i < n; ++i) {
    taken.push_back(system.allocateState());
    distinct.insert(taken.back());
  }
  for (auto it = taken.rbegin(); it != taken.rend(); ++it)
    (*it)->release();
  return distinct.size() == n;
}

/// The zone's bound on clock k from above and below, as raw bounds.
inline int32_t upper(const model::GlobalState &s, uint32_t k) { return s.zone->at(k, 0); }
inline int32_t lower(const model::GlobalState &s, uint32_t k) { return s.zone->at(0, k); }

} // namespace livenesstest
} // namespace checker

#endif

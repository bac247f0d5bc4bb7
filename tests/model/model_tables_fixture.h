#ifndef ZARVIK_TESTS_MODEL_MODEL_TABLES_FIXTURE_H
#define ZARVIK_TESTS_MODEL_MODEL_TABLES_FIXTURE_H

// The global tables are process-wide: a test that fills them derives its
// fixture from this one, which empties them (and the cost function) before
// and after the test, in the order the loaded system does.

#include <gtest/gtest.h>

#include "model/global_state.h"
#include "model/tables.h"

namespace model_test {

inline void clearGlobalTables() {
  model::ChannelInfo::clear();
  model::ClockInfo::clear();
  model::integerTable.clear();
  model::metaTable.clear();
  model::GlobalState::setCostFunction(nullptr);
}

class GlobalTablesTest : public ::testing::Test {
protected:
  void SetUp() override { clearGlobalTables(); }
  void TearDown() override { clearGlobalTables(); }
};

} // namespace model_test

#endif

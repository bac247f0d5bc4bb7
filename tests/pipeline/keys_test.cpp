/*
 * Checks the pipeline property key table: its count, the exact text of each entry, which named key
 * sits at which position, and that keys are told apart by pointer rather than by text.
 */
#include "pipeline/keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(PropertyKeys, TextsAndOrder) {
  const char *const names[] = {
      "STATISTICS", "PRIORITYFUNCTION",  "RANDOMISE",       "PASSEDSIZE", "REDUCE",
      "SORT",       "REMAINING",         "PRUNING",         "SUPCOST",    "INFCOST",
      "JOB",        "MINCOST",           "EXPRESSION",      "REUSE",      "SILENT",
      "STOP",       "TRACESTORE",        "EXPRESSION_INFO", "PWLIST",     "PWLISTFACTORY",
      "PASSEDLIST", "PASSEDLISTFACTORY", "SYSTEM"};
  // The list and propertyKeyCount must change together, or the build fails.
  static_assert(sizeof names / sizeof names[0] == pipeline::propertyKeyCount, "23 keys");
  std::set<const char *> addresses;
  for (size_t i = 0; i < pipeline::propertyKeyCount; ++i) {
    EXPECT_EQ(std::string("old-kolmerat:") + names[i], pipeline::propertyKeys[i]);
    addresses.insert(pipeline::propertyKeys[i]);
  }
  // As many distinct addresses as keys means no two entries share a pointer.
  EXPECT_EQ(pipeline::propertyKeyCount, addresses.size());
}

TEST(PropertyKeys, TableHoldsTheNamedKeysThemselves) {
  EXPECT_EQ(pipeline::keys::STATISTICS, pipeline::propertyKeys[0]);
  EXPECT_EQ(pipeline::keys::STOP, pipeline::propertyKeys[15]);
  EXPECT_EQ(pipeline::keys::EXPRESSION_INFO, pipeline::propertyKeys[17]);
  EXPECT_EQ(pipeline::keys::SYSTEM, pipeline::propertyKeys[22]);
}

TEST(PropertyKeys, RecognisedByAddressNotText) {
  char copy[] = "old-kolmerat:STOP";
  EXPECT_EQ(std::string(copy), pipeline::keys::STOP);
  const char *key = copy;
  // The array copy has equal text but its own address, the case that Recorder's setProperty treats
  // as an unknown key.
  EXPECT_NE(key, pipeline::keys::STOP);
  key = pipeline::keys::STOP;
  EXPECT_EQ(key, pipeline::keys::STOP);
}

} // namespace

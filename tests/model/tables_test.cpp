/*
 * Checks the global name tables. Clocks and the integer and meta variable tables number records
 * from 0, channels number them from 1, and clearGlobalTables resets all of their counters. The
 * variable tables reject a repeated name with RuntimeError and find names only by whole-string
 * match. Clocks and channels take a repeated name as a new record. Each test expects index 0, or
 * channel id 1, from its first add, so every table must be empty on entry.
 */
#include <string>

#include <gtest/gtest.h>

#include "base/exceptions.h"
#include "model/tables.h"
#include "model_tables_fixture.h"

namespace {

using model::ChannelInfo;
using model::ClockInfo;
using model::integerTable;
using model::metaTable;
using model_test::GlobalTablesTest;

using GlobalTableTest = GlobalTablesTest;

// Fills every table, clears it, then adds again; the first records come back at index 0 and
// channel id 1, so the counters were reset as well as the records.
TEST_F(GlobalTableTest, NumberingStartsAfresh) {
  ClockInfo::add("t(0)");
  ClockInfo::add("x");
  integerTable.add("i", 0, 1, 0);
  metaTable.add("m", 0, 1, 0);
  ChannelInfo::add(false, false, "c", 0);
  model_test::clearGlobalTables();

  EXPECT_EQ(0, ClockInfo::add("t(0)"));
  EXPECT_EQ(0, integerTable.add("i", 0, 1, 0));
  EXPECT_EQ(0, metaTable.add("m", 0, 1, 0));
  // Channel ids start at 1, not 0.
  EXPECT_EQ(1, ChannelInfo::add(false, false, "c", 0));
  EXPECT_EQ(1, ClockInfo::add("x"));
  EXPECT_EQ("x", ClockInfo::entry(1).name);
  EXPECT_EQ(1, ClockInfo::entry(1).index);
}

// A repeated name is not an error here; each add returns the next free number.
TEST_F(GlobalTableTest, ClocksAndChannelsAcceptRepeatedNames) {
  EXPECT_EQ(0, ClockInfo::add("x"));
  EXPECT_EQ(1, ClockInfo::add("x"));
  EXPECT_EQ(1, ChannelInfo::add(false, false, "c", 0));
  EXPECT_EQ(2, ChannelInfo::add(false, false, "c", 0));
}

TEST_F(GlobalTableTest, ChannelIdsFlagsAndUrgentCount) {
  EXPECT_EQ(1, ChannelInfo::add(true, false, "a", 0));
  EXPECT_EQ(2, ChannelInfo::add(false, false, "b", 0));
  EXPECT_EQ(3, ChannelInfo::add(true, true, "c", 0));
  // Only "a" and "c" were added with the first flag true, so the count is 2; byId shows that flag
  // is stored as urgent and the second as broadcast.
  EXPECT_EQ(2, ChannelInfo::urgentChannelCount());
  ASSERT_EQ(3, ChannelInfo::size());
  const model::ChannelEntry &c = ChannelInfo::byId(3);
  EXPECT_EQ(3, c.id);
  EXPECT_EQ(1, c.urgent);
  EXPECT_EQ(1, c.broadcast);
  EXPECT_EQ("c", c.name);
  EXPECT_EQ(0, ChannelInfo::byId(2).urgent);
  EXPECT_EQ("a", ChannelInfo::byId(1).name);
  // clear also zeroes the urgent count, not only the records.
  ChannelInfo::clear();
  EXPECT_EQ(0, ChannelInfo::urgentChannelCount());
  EXPECT_EQ(0, ChannelInfo::size());
}

TEST_F(GlobalTableTest, OneNameOnceInEachTable) {
  EXPECT_EQ(0, integerTable.add("v", 0, 3, 1));
  EXPECT_EQ(0, metaTable.add("v", 0, 3, 1));
  // The same name went into metaTable without error because each table checks only its own names.
  try {
    integerTable.add("v", 5, 6, 5);
    FAIL() << "a duplicate was accepted";
  } catch (const RuntimeError &e) {
    EXPECT_STREQ("Duplicate variables added to VariableInfo.", e.what());
  }
  EXPECT_EQ(1, integerTable.size());
  EXPECT_EQ(3, integerTable.entry(0).max); // the first record is untouched
  EXPECT_EQ(1, metaTable.size());
  // The failed add left the index consistent: the next name gets index 1.
  EXPECT_EQ(1, integerTable.add("w", 0, 3, 0));
  EXPECT_EQ(1, integerTable.find("w"));
}

TEST_F(GlobalTableTest, FindMatchesWholeNamesOnly) {
  integerTable.add("abc", 0, 1, 0);
  integerTable.add("a[1]", 0, 1, 0);
  EXPECT_EQ(0, integerTable.find("abc"));
  EXPECT_EQ(1, integerTable.find("a[1]"));
  EXPECT_EQ(-1, integerTable.find("ab"));   // proper prefix
  EXPECT_EQ(-1, integerTable.find("abcd")); // longer
  EXPECT_EQ(-1, integerTable.find(""));
  EXPECT_EQ(-1, metaTable.find("abc"));
  integerTable.clear();
  EXPECT_EQ(-1, integerTable.find("abc"));
  EXPECT_EQ(0, integerTable.add("abc", 0, 1, 0)); // the index was cleared too
}

TEST_F(GlobalTableTest, RecordsKeepTheirFields) {
  integerTable.add("x", -4, 9, 7);
  const model::VariableEntry &e = integerTable.entry(0);
  EXPECT_EQ(-4, e.min);
  EXPECT_EQ(9, e.max);
  EXPECT_EQ(7, e.initial);
  EXPECT_EQ(0, e.index);
  EXPECT_EQ("x", e.name);
}

// Record k's initial value goes into vector[k + 1], so a's 5 lands in slot 1 and b's -3 in slot 2.
// Slot 0 (here 2, the record count) and slots past the last record stay as they were.
TEST_F(GlobalTableTest, SetInitialValuesWritesBehindTheCount) {
  integerTable.add("a", -10, 10, 5);
  integerTable.add("b", -10, 10, -3);
  int32_t vector[4] = {2, 99, 99, 77};
  integerTable.setInitialValues(vector);
  EXPECT_EQ(2, vector[0]);
  EXPECT_EQ(5, vector[1]);
  EXPECT_EQ(-3, vector[2]);
  EXPECT_EQ(77, vector[3]); // beyond the table
}

TEST_F(GlobalTableTest, HiddenClockIsForgottenByClear) {
  // The hidden clock reads -1 until it is set; "#tau" is the second clock, so it is 1; clear
  // brings back -1.
  EXPECT_EQ(-1, ClockInfo::hiddenClock());
  ClockInfo::add("t(0)");
  ClockInfo::setHiddenClock(ClockInfo::add("#tau"));
  EXPECT_EQ(1, ClockInfo::hiddenClock());
  ClockInfo::clear();
  EXPECT_EQ(-1, ClockInfo::hiddenClock());
}

TEST_F(GlobalTableTest, ManyNamesAreIndexed) {
  // One record per array cell: a large array must not cost n² comparisons,
  // and every cell must still be found at its own position.
  constexpr int kCells = 20000;
  for (int i = 0; i < kCells; ++i)
    ASSERT_EQ(i, integerTable.add("a[" + std::to_string(i) + "]", 0, 1, 0));
  // A step of 997 samples 21 cells from 0 to 19940; index kCells was never added.
  for (int i = 0; i < kCells; i += 997)
    EXPECT_EQ(i, integerTable.find("a[" + std::to_string(i) + "]"));
  EXPECT_EQ(-1, integerTable.find("a[" + std::to_string(kCells) + "]"));
}

} // namespace

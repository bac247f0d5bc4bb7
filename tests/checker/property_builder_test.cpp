// The property builder: records per query, their types and compiled
// properties, and the texts that give no record.

#include "driver_fixture.h"

#include "base/exceptions.h"
#include "checker/property_builder.h"
#include "frontend/constants.h"
#include "model/clock_expr.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

namespace checker {
namespace drivertest {
namespace {

const char *const kModel = R"(clock x; int[0,3] n;
process P() {
  state A { x <= 5 }, B;
  init A;
  trans A -> B { guard x >= 2; assign n = 1; };
}
system P;)";

// Only a counted reference may end a builder's life.
static_assert(!std::is_destructible<PropertyBuilder>::value,
              "a property builder lives only through its counted references");

class PropertyBuilderTest : public ::testing::Test {
protected:
  PropertyBuilderTest()
      : parsed(kModel), checker(new ModelChecker(&parsed.system, optionsOf(0, 0, 1))),
        builder(checker->newPropertyBuilder()) {}

  ParsedModel parsed;
  Handle<ModelChecker> checker;
  Handle<PropertyBuilder> builder;
};

TEST_F(PropertyBuilderTest, OneRecordPerQuery) {
  struct Case {
    const char *text;
    PropertyType type;
    int32_t kind; // of the quantified expression
    bool clockFree;
  } cases[] = {
      {"E<> x > 3", kReachable, ZOLT::Constants::EF, false},
      {"A[] x < 5", kAlways, ZOLT::Constants::AG, false},
      {"E[] P.A", kPersistent, ZOLT::Constants::EG, true},
      {"A<> n == 1", kInevitable, ZOLT::Constants::AF, true},
      {"P.A --> P.B && x > 1", kLeadsTo, ZOLT::Constants::LEADSTO, false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(builder->parse(c.text), 0) << c.text;
    EXPECT_FALSE(builder->hasErrors()) << c.text;
    ASSERT_EQ(builder->getProperties().size(), 1u) << c.text;
    const PropertyRecord &r = builder->getProperties()[0];
    EXPECT_EQ(r.index, 0);
    EXPECT_EQ(r.position, 1);
    EXPECT_EQ(r.type, c.type) << c.text;
    EXPECT_EQ(r.expression.getKind(), c.kind) << c.text;
    ASSERT_TRUE(r.property);
    EXPECT_EQ(r.property->isClockFree(), c.clockFree) << c.text;
  }
}

TEST_F(PropertyBuilderTest, LeadsToIsTheDisjunctionOfItsOperands) {
  builder->parse("n == 1 --> x > 2");
  ASSERT_EQ(builder->getProperties().size(), 1u);
  auto *either = dynamic_cast<model::OrExpr *>(builder->getProperties()[0].property.get());
  ASSERT_NE(either, nullptr);
  EXPECT_NE(dynamic_cast<model::TCTLExpressionAdaptor *>(either->getLeft()), nullptr);
  EXPECT_NE(dynamic_cast<model::ClockExpr *>(either->getRight()), nullptr);
}

TEST_F(PropertyBuilderTest, SeveralQueriesInTextOrder) {
  builder->parse("E<> P.B\nA[] n < 3\n\nE<> x > 1\n");
  const std::vector<PropertyRecord> &records = builder->getProperties();
  ASSERT_EQ(records.size(), 3u);
  const int32_t lines[] = {1, 2, 4};
  const PropertyType types[] = {kReachable, kAlways, kReachable};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(records[k].index, k);
    EXPECT_EQ(records[k].position, lines[k]);
    EXPECT_EQ(records[k].type, types[k]);
  }
  // Parsing again starts from an empty list.
  builder->parse("A[] P.A");
  ASSERT_EQ(builder->getProperties().size(), 1u);
  EXPECT_EQ(builder->getProperties()[0].type, kAlways);
}

TEST_F(PropertyBuilderTest, ErrorsGiveNoRecord) {
  struct Case {
    const char *text;
    const char *message; // the first diagnostic, or null for any
  } cases[] = {
      {"E<> (n == ", nullptr},
      {"E<> n = 1", "Property must be side effect free"},
      {"E<> n = 1\nE<> P.B", "Property must be side effect free"},
      {"E<> P.B\nA[] nosuch > 1", nullptr},
  };
  for (const Case &c : cases) {
    builder->parse(c.text);
    EXPECT_TRUE(builder->hasErrors()) << c.text;
    if (c.message) {
      ASSERT_FALSE(builder->getErrors().getErrors().empty());
      EXPECT_EQ(builder->getErrors().getErrors()[0].message, c.message) << c.text;
    }
    // The second case's later query is checked but not recorded; the fourth
    // case's first query was recorded before the error and stays.
    const size_t kept = std::string(c.text).rfind("E<> P.B\n", 0) == 0 ? 1u : 0u;
    EXPECT_EQ(builder->getProperties().size(), kept) << c.text;
  }
  // A clean parse afterwards has no diagnostics left.
  builder->parse("E<> P.B");
  EXPECT_FALSE(builder->hasErrors());
  EXPECT_EQ(builder->getProperties().size(), 1u);
}

TEST_F(PropertyBuilderTest, QuitAndUnknownKinds) {
  EXPECT_FALSE(builder->isQuit());
  builder->parse("quit");
  EXPECT_TRUE(builder->isQuit());
  EXPECT_TRUE(builder->getProperties().empty());
  try {
    builder->property(65, 1);
    ADD_FAILURE() << "kind 65 accepted";
  } catch (const Bug &b) {
    EXPECT_STREQ(b.what(), "Invalid property type");
  }
}

// A builder made over one system keeps its compiler while the job lives.
TEST_F(PropertyBuilderTest, RecordsOutliveTheBuilder) {
  builder->parse("E<> P.B && x > 2");
  PropertyRecord record = builder->getProperties().at(0);
  builder = nullptr;
  Handle<TestJob> job(new TestJob(checker->getSystem(), record));
  checker->check(job.get());
  EXPECT_EQ(job->status, kSatisfied);
}

} // namespace
} // namespace drivertest
} // namespace checker

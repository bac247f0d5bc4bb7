// The stage registry: defaults, fresh objects, aliases and typed lookups.
#include "engine/filter_configuration.h"

#include "engine/normalisation_filters.h"
#include "engine/successor_filters.h"
#include "engine/trace_store_filter.h"
#include "engine/transition_filters.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace enginetest {
namespace {

using engine::FilterConfiguration;

// The default registry builds a new object of the matching class for each built-in name. A typed
// lookup returns that object and also writes it into the out-parameter, as the delay and
// transition checks show, and the caller owns it.
TEST(FilterConfiguration, DefaultsMakeStagesOfTheirKind) {
  FilterConfiguration config;
  engine::PairFilter *pair = nullptr;
  engine::TransitionFilter *transition = nullptr;

  std::unique_ptr<engine::PairFilter> delay(engine::findPairFilter(config, "delay-filter", pair));
  EXPECT_EQ(delay.get(), pair);
  EXPECT_NE(dynamic_cast<engine::DelayFilter *>(delay.get()), nullptr);

  std::unique_ptr<engine::PairFilter> successor(
      engine::findPairFilter(config, "new-successor-filter", pair));
  EXPECT_NE(dynamic_cast<engine::NewSuccessorFilter *>(successor.get()), nullptr);

  std::unique_ptr<engine::PairFilter> trace(
      engine::findPairFilter(config, "tracestore-filter", pair));
  EXPECT_NE(dynamic_cast<engine::TraceStoreFilter *>(trace.get()), nullptr);

  std::unique_ptr<engine::TransitionFilter> enumeration(
      engine::findTransitionFilter(config, "new-transition-filter", transition));
  EXPECT_EQ(enumeration.get(), transition);
  EXPECT_NE(dynamic_cast<engine::NewTransitionFilter *>(enumeration.get()), nullptr);

  engine::StateFilter *state = nullptr;
  // Each name is paired with a check for the class it should produce; the plain and the difference
  // normalisation names both expect NormalisationFilter.
  struct Extrapolation {
    const char *name;
    bool (*isKind)(engine::StateFilter *);
  } extrapolations[] = {
      {"normalisation-filter",
       [](engine::StateFilter *s) { return !!dynamic_cast<engine::NormalisationFilter *>(s); }},
      {"difference-normalisation-filter",
       [](engine::StateFilter *s) { return !!dynamic_cast<engine::NormalisationFilter *>(s); }},
      {"local-normalisation-filter",
       [](engine::StateFilter *s) {
         return !!dynamic_cast<engine::LocalNormalisationFilter *>(s);
       }},
      {"lu-local-normalisation-filter", [](engine::StateFilter *s) {
         return !!dynamic_cast<engine::LULocalNormalisationFilter *>(s);
       }}};
  for (const Extrapolation &e : extrapolations) {
    std::unique_ptr<engine::StateFilter> made(engine::findFilter(config, e.name, state));
    // A null result fails here too, and the name is printed with any failure.
    EXPECT_TRUE(made && e.isKind(made.get())) << e.name;
  }

  // Names only the model checker registers.
  for (const char *absent : {"progress-filter", "sorting-filter"}) {
    // These names have no default factory, so create returns null.
    EXPECT_EQ(config.create(absent), nullptr) << absent;
    // contains shows that looking up an unknown name does not enter it as an empty entry.
    EXPECT_FALSE(config.contains(absent)) << absent << ": create must not enter the name";
  }
}

// Two creates under one name must give two distinct objects, so the registry holds factories, not
// shared stages.
TEST(FilterConfiguration, CreateGivesAFreshStageEveryTime) {
  FilterConfiguration config;
  std::unique_ptr<pipeline::Connectable> a(config.create("delay-filter"));
  std::unique_ptr<pipeline::Connectable> b(config.create("delay-filter"));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a.get(), b.get());
}

TEST(FilterConfiguration, NamesAreComparedAsText) {
  FilterConfiguration config;
  // If names were compared by pointer, this lookup would miss.
  char copy[] = "delay-filter"; // another address, equal characters
  std::unique_ptr<pipeline::Connectable> stage(config.create(copy));
  EXPECT_NE(dynamic_cast<engine::DelayFilter *>(stage.get()), nullptr);

  std::string temporary = "my-stage";
  // The name's buffer is overwritten right after set, yet the lookup by the literal still finds
  // the factory, so set must keep its own copy of the text.
  config.set(temporary.c_str(), engine::newDelayFilter);
  temporary = "overwritten";
  std::unique_ptr<pipeline::Connectable> mine(config.create("my-stage"));
  EXPECT_NE(dynamic_cast<engine::DelayFilter *>(mine.get()), nullptr);
}

TEST(FilterConfiguration, AliasTakesTheOtherFactoryAndAnUnknownOneNullsBoth) {
  FilterConfiguration config;
  // alias(a, b) gives a the factory of b, so creating normalisation-filter now yields a
  // DelayFilter.
  config.alias("normalisation-filter", "delay-filter");
  std::unique_ptr<pipeline::Connectable> stage(config.create("normalisation-filter"));
  EXPECT_NE(dynamic_cast<engine::DelayFilter *>(stage.get()), nullptr);

  // Aliasing to an unregistered name enters that name with no factory and gives the alias the same
  // empty factory, so both creates return null.
  config.alias("normalisation-filter", "never-registered");
  EXPECT_TRUE(config.contains("never-registered"));
  EXPECT_EQ(config.create("normalisation-filter"), nullptr);
  EXPECT_EQ(config.create("never-registered"), nullptr);
  // The alias's source keeps its own factory.
  std::unique_ptr<pipeline::Connectable> delay(config.create("delay-filter"));
  EXPECT_NE(delay, nullptr);

  // A null factory keeps the name known but makes create return null.
  config.set("delay-filter", nullptr);
  EXPECT_EQ(config.create("delay-filter"), nullptr);
}

// A stage that counts its destructions.
int destroyed = 0;
// The destructor bumps the global counter, so a test can see whether a lookup deleted the stage it
// created.
struct CountedStage : engine::StateFilter {
  ~CountedStage() override { ++destroyed; }
  void connect(pipeline::Sink<model::GlobalState> *) override {}
  bool put(model::GlobalState *) override { return false; }
};
pipeline::Connectable *newCountedStage() { return new CountedStage(); }

TEST(FilterConfiguration, TypedLookupOfAnotherKindDeletesTheStage) {
  FilterConfiguration config;
  config.set("counted", newCountedStage);
  // Reset after set, so only destructions during the lookups count.
  destroyed = 0;

  // The out-parameter starts as a non-null pointer so the test can show that a failed lookup
  // writes null into it.
  engine::PairFilter *pair = reinterpret_cast<engine::PairFilter *>(&config); // overwritten
  EXPECT_EQ(engine::findPairFilter(config, "counted", pair), nullptr);
  EXPECT_EQ(pair, nullptr);
  // The lookup created a CountedStage, found it was not a PairFilter, and deleted it exactly once.
  EXPECT_EQ(destroyed, 1);

  engine::StateFilter *state = nullptr;
  // The matching kind is returned, not deleted, so the count stays at one until kept goes out of
  // scope.
  std::unique_ptr<engine::StateFilter> kept(engine::findFilter(config, "counted", state));
  EXPECT_NE(kept, nullptr);
  EXPECT_EQ(destroyed, 1);

  engine::TransitionFilter *transition = nullptr;
  // A name that makes another kind and a name with no factory both give null.
  EXPECT_EQ(engine::findTransitionFilter(config, "delay-filter", transition), nullptr);
  EXPECT_EQ(engine::findTransitionFilter(config, "absent", transition), nullptr);
}

} // namespace
} // namespace enginetest

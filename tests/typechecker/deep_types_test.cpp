// Types nested far deeper than any real model: a model may write them, and
// loading it must answer with a diagnostic, not overflow the stack. Types at
// the deepest nesting allowed go through every walk: checking, sizing,
// printing, comparing and releasing.

#include "typechecker/xml_fixture.h"

#include "frontend/interpreter.h"

#include <string>

namespace ZOLT {
namespace testing {
namespace {

constexpr int kLevels = 200000;
constexpr const char *kTooDeep = "Type is nested too deeply";

// "[1][1]...[1]", `levels` dimensions.
std::string dimensions(int levels) {
  std::string text;
  for (int k = 0; k < levels; ++k)
    text += "[1]";
  return text;
}

// T0 is a record of one int; each T<k> a record of one T<k-1>, so T<k> is
// nested k + 1 deep. One typedef per line.
std::string recordChain(int count) {
  std::string text = "typedef struct { int f; } T0;\n";
  for (int k = 1; k < count; ++k)
    text += "typedef struct { T" + std::to_string(k - 1) + " f; } T" + std::to_string(k) + ";\n";
  return text;
}

using DeepTypes = XmlModel;

TEST_F(DeepTypes, DeepArrayIsRefusedOnce) {
  loadDeclarations("int a" + dimensions(kLevels) + ";");
  // The declaration spans "a" and every dimension: 3 columns each.
  EXPECT_EQ(errorList(),
            std::vector<std::string>{"/nta/declaration|1:5-1:" + std::to_string(6 + 3 * kLevels) +
                                     "|" + kTooDeep});
  // The variable keeps the deepest nesting allowed.
  EXPECT_EQ(global("a").getType().getDepth(), type_t::kMaxDepth);
}

TEST_F(DeepTypes, DeepRecordChainIsRefusedAtEveryLimit) {
  loadDeclarations(recordChain(kLevels) + "T" + std::to_string(kLevels - 1) + " r;");
  // T<k> with k = 1000, 2000, ... has a field at the deepest nesting: its
  // field becomes unknown, so the chain starts over from there.
  std::vector<std::string> expected;
  for (int k = type_t::kMaxDepth; k < kLevels; k += type_t::kMaxDepth) {
    const std::string previous = "T" + std::to_string(k - 1);
    // "typedef struct { " is 17 columns; the field declaration is
    // "<previous> f;" and the record ends after " }".
    const int end = 18 + int(previous.size()) + 5;
    expected.push_back("/nta/declaration|" + std::to_string(k + 1) + ":9-" + std::to_string(k + 1) +
                       ":" + std::to_string(end) + "|" + kTooDeep);
  }
  EXPECT_EQ(errorList(), expected);
  EXPECT_LE(global("r").getType().getDepth(), type_t::kMaxDepth);
}

// At the deepest nesting allowed, nothing is reported and every walk works.
TEST_F(DeepTypes, TypesAtTheLimitGoThroughEveryWalk) {
  const int last = type_t::kMaxDepth - 1; // T<last> is nested kMaxDepth deep
  const std::string record = "T" + std::to_string(last);
  const std::string array = dimensions(type_t::kMaxDepth);
  // Assignment compares the record types, the call the array types.
  loadDeclarations(recordChain(type_t::kMaxDepth) + record + " r1, r2;\nint a" + array +
                   ";\nvoid g(int p" + array + ") { }\n" +
                   "void f() { r1 = r2; r1.f = r2.f; g(a); }\n");
  EXPECT_EQ(errorList(), std::vector<std::string>());

  const type_t r1 = global("r1").getType(), a = global("a").getType();
  EXPECT_EQ(r1.getDepth(), type_t::kMaxDepth);
  EXPECT_EQ(a.getDepth(), type_t::kMaxDepth);

  Interpreter sizes{Interpreter::valuation_t()};
  EXPECT_EQ(sizes.sizeOfType(r1), 1);
  EXPECT_EQ(sizes.sizeOfType(a), 1);

  std::string printedRecord = "int f; ";
  for (int k = 0; k < last; ++k)
    printedRecord = "struct { " + printedRecord + "} f; ";
  EXPECT_EQ(r1.toString(), "struct { " + printedRecord + "}");
  std::string printedArray = "int";
  for (int k = 0; k < type_t::kMaxDepth; ++k)
    printedArray += "[int]";
  EXPECT_EQ(a.toString(), printedArray);
}

} // namespace
} // namespace testing
} // namespace ZOLT

// Small models that ask for a lot: a declaration of many megabytes, chains of
// constants and of functions far longer than any nesting limit, constants
// whose values double at every line, expressions nested hundreds of
// thousands of levels deep. Each must be read and checked with the right
// diagnostics, in memory near its own size. How fast is measured in
// bench/bench_frontend_hostile.cpp.

#include "typechecker/xml_fixture.h"

#include <string>

namespace ZOLT {
namespace testing {
namespace {

using HostileModels = XmlModel;

/// "const int c0 = <first>;" then c1 .. c<count-1>, each the one before plus 1.
std::string constantChain(int count, const std::string &first = "0") {
  std::string text = "const int c0 = " + first + ";\n";
  for (int k = 1; k < count; ++k)
    text += "const int c" + std::to_string(k) + " = c" + std::to_string(k - 1) + " + 1;\n";
  return text;
}

/// f0 assigns `g` and reads `h`; each f<k> calls f<k-1>.
std::string functionChain(int count) {
  std::string text = "int g, h;\nint f0() { g = h; return 0; }\n";
  for (int k = 1; k < count; ++k)
    text += "int f" + std::to_string(k) + "() { return f" + std::to_string(k - 1) + "(); }\n";
  return text;
}

TEST_F(HostileModels, ADeclarationOfMoreThanTenMegabytesIsRead) {
  const std::string comment = "/*" + std::string(11u << 20, 'x') + "*/\n";
  ASSERT_EQ(loadDeclarations(comment + "int v;\n"), 0);
  EXPECT_TRUE(errors.getErrors().empty()) << errorList()[0];
  EXPECT_EQ(globalVariable("v").symbol.getName(), "v");
}

// 30,000 constants, each defined by the one before: fifteen times deeper than
// the interpreter's nesting limit, and every value is still known.
TEST_F(HostileModels, AChainOfConstantsLongerThanTheNestingLimitHasItsValues) {
  constexpr int kCount = 30000;
  const std::string top = "c" + std::to_string(kCount - 1);
  ASSERT_EQ(loadDeclarations(constantChain(kCount) + "int[0,1] inRange = " + top + " - " +
                             std::to_string(kCount - 2) + ";\nint[0,1] outOfRange = " + top +
                             ";\nint a[" + top + " - " + std::to_string(kCount - 4) + "];\n"),
            0);
  EXPECT_EQ(messagesOf(errors.getErrors()),
            std::vector<std::string>{"Initialiser is out of range"});
  EXPECT_NE(errorList().front().find("|" + std::to_string(kCount + 2) + ":"), std::string::npos)
      << errorList().front();
}

// c<k> = {c<k-1>, c<k-1>} doubles at every line: c24 holds 2^24 integers and
// is the largest accepted. A refused constant has no value where it is used,
// and is never built.
TEST_F(HostileModels, ConstantsThatDoubleAtEveryLineStopAtTheValueBound) {
  std::string text = "typedef struct { int a; } T0;\nconst T0 c0 = {1};\n";
  std::string path = ".a";
  for (int k = 1; k <= 26; ++k) {
    const std::string t = "T" + std::to_string(k), p = "T" + std::to_string(k - 1);
    const std::string c = "c" + std::to_string(k), q = "c" + std::to_string(k - 1);
    text += "typedef struct { " + p + " x; " + p + " y; } " + t + ";\n";
    text += "const " + t + " " + c + " = {" + q + ", " + q + "};\n";
  }
  for (int k = 0; k < 24; ++k)
    path = ".x" + path;
  text += "int[0, c24" + path + "] known = 2;\nint[0, c26.x.x" + path + "] unknown = 2;\n";
  ASSERT_EQ(loadDeclarations(text), 0);
  // c25 and c26 are refused; the range through c24 is [0, 1].
  const std::string tooLarge = "Constant value too large (more than 16777216 values)";
  EXPECT_EQ(messagesOf(errors.getErrors()),
            (std::vector<std::string>{tooLarge, tooLarge, "Initialiser is out of range"}));
  ASSERT_EQ(errorList().size(), 3u);
  EXPECT_NE(errorList()[0].find("|52:"), std::string::npos) << errorList()[0];
  EXPECT_NE(errorList()[1].find("|54:"), std::string::npos) << errorList()[1];
  EXPECT_NE(errorList()[2].find("|55:"), std::string::npos) << errorList()[2];
}

// 10,000 functions, each calling the next: what the last one may change or
// read is known through the whole chain, while each function keeps only its
// own effects.
TEST_F(HostileModels, AChainOfTenThousandFunctionsKnowsItsEffects) {
  constexpr int kCount = 10000;
  const std::string last = "f" + std::to_string(kCount - 1);
  ASSERT_EQ(loadDeclarations(functionChain(kCount) + "int v = " + last + "();\n"), 0);
  // The call reads h, ten thousand calls away.
  EXPECT_EQ(messagesOf(errors.getErrors()),
            std::vector<std::string>{"Constant expression expected"});
  const expression_t &call = globalVariable("v").initialiser;
  EXPECT_TRUE(call.changesAnyOf({global("g")}));
  EXPECT_FALSE(call.changesAnyOf({global("h")}));
  const function_t &f = system.getGlobals().functions.back();
  ASSERT_EQ(f.symbol.getName(), last);
  EXPECT_EQ(f.changes.size(), 0u);
  EXPECT_EQ(reachableChanges(f), (std::set<symbol_t>{global("g")}));
  EXPECT_EQ(reachableReads(f).count(global("h")), 1u);
}

// A sum of 200,000 terms is a tree 200,000 levels deep that the grammar
// builds without nesting: reading, checking, printing and destroying it
// must not recurse per level.
TEST_F(HostileModels, AnExpressionTwoHundredThousandLevelsDeepIsCheckedAndPrinted) {
  constexpr int kTerms = 200000;
  std::string sum = "i";
  sum.reserve(kTerms * 4);
  for (int k = 1; k < kTerms; ++k)
    sum += " + i";
  ASSERT_EQ(
      loadDeclarations("int i;\nint f() { return " + sum + "; }\nbool b = " + sum + " > 0;\n"), 0);
  // The initialiser reads a variable: refused, after a full check.
  EXPECT_EQ(messagesOf(errors.getErrors()),
            std::vector<std::string>{"Constant expression expected"});
  const std::string printed = globalVariable("b").initialiser.toString();
  EXPECT_EQ(printed.size(), sum.size() + 4);
}

// A location reads as an integer (P.A == 1), but a query that assigns it
// would make the compiled query write the process's state.
TEST_F(HostileModels, ALocationOfAProcessIsNeverAssigned) {
  ASSERT_EQ(load(document("int v;", templ("P", "", "int w;", location(0, "A")), "", "system P;")),
            0);
  ASSERT_TRUE(errors.getErrors().empty()) << errorList()[0];
  const std::vector<std::pair<const char *, const char *>> cases = {
      {"--P.A", "Left hand side value expected"},
      {"P.A++", "Left hand side value expected"},
      {"(P.A = 1) == 1", "Left hand side value expected"},
      {"(P.A += 1) > 0", "Left hand side value expected"},
      {"P.A == 1", nullptr},
      {"P.w++ > 0", nullptr}, // a variable: assignable (queries refuse the side effect)
  };
  for (const auto &c : cases) {
    ErrorHandler queryErrors;
    parseCheckedExpression(c.first, &queryErrors, &system, true);
    if (c.second == nullptr)
      EXPECT_FALSE(queryErrors.hasErrors())
          << c.first << ": " << describe(queryErrors.getErrors())[0];
    else
      EXPECT_EQ(messagesOf(queryErrors.getErrors()), std::vector<std::string>{c.second}) << c.first;
  }
}

} // namespace
} // namespace testing
} // namespace ZOLT

// Record types built from record types that each use their predecessor
// twice: a model of a few lines whose types unfold into 2^depth leaves. The
// checker must look at each declared field once, not once per path through
// the chain, and still report every problem of every declaration.

#include "typechecker/xml_fixture.h"

#include <string>

namespace ZOLT {
namespace testing {
namespace {

using RecordChain = XmlModel;

constexpr int kDepth = 30;

/// "typedef struct { <leaf> a; } T0;" and then, one per line, T1 .. T<depth>
/// with the fields x and y of the previous type. T0 is on line 1 of the text.
std::string chainTypes(int depth, const std::string &leaf = "int[0,1]") {
  std::string text = "typedef struct { " + leaf + " a; } T0;\n";
  for (int k = 1; k <= depth; ++k) {
    const std::string previous = "T" + std::to_string(k - 1);
    text +=
        "typedef struct { " + previous + " x; " + previous + " y; } T" + std::to_string(k) + ";\n";
  }
  return text;
}

/// The constants c0 = {1}, c(k) = {c(k-1), c(k-1)}: a braced initialiser of
/// every type of the chain, one line each.
std::string chainConstants(int depth) {
  std::string text = "const T0 c0 = {1};\n";
  for (int k = 1; k <= depth; ++k) {
    const std::string previous = "c" + std::to_string(k - 1);
    text += "const T" + std::to_string(k) + " c" + std::to_string(k) + " = {" + previous + ", " +
            previous + "};\n";
  }
  return text;
}

/// "x.x. ... .x.a" below a value of type T<depth>.
std::string leafPath(int depth) {
  std::string path;
  for (int k = 0; k < depth; ++k)
    path += ".x";
  return path + ".a";
}

TEST_F(RecordChain, ADeepChainIsCheckedWhereverItIsUsed) {
  const std::string top = "T" + std::to_string(kDepth);
  const std::string declarations =
      chainTypes(kDepth) + chainConstants(kDepth) + "int i;\n" + top + " v = c" +
      std::to_string(kDepth) + ", w;\n" + "void take(" + top + " p) { }\n" + "void takeRef(" + top +
      " &p) { }\n" + "void copy() { " + top +
      " local = w; v = w; w = i > 0 ? v : local; take(v); takeRef(w); }\n" +
      "bool same() { return v == w; }\n";
  // The template takes the chain by reference and assigns it on an edge.
  const std::string xml = document(declarations,
                                   templ("P", top + " &r", "", location(0, "A") + location(1, "B"),
                                         transition(0, 1, {{"assignment", "r = v, copy()"}})),
                                   "P1 = P(w);", "system P1;");
  ASSERT_EQ(load(xml), 0);
  // Everything checks, but the constants above 2^24 integers (c25 .. c30)
  // are refused: their values could not be built.
  EXPECT_EQ(messagesOf(errors.getErrors()),
            std::vector<std::string>(kDepth - 24,
                                     "Constant value too large (more than 16777216 values)"));
  // The initialiser of v names the top constant and keeps its type.
  const variable_t &v = globalVariable("v");
  EXPECT_EQ(v.initialiser.toString(), "c" + std::to_string(kDepth));
  EXPECT_EQ(v.initialiser.getType().getRecordFields(), global("v").getType().getRecordFields());
  // Braced constants are rewritten into lists typed with their declared type.
  const variable_t &c1 = globalVariable("c1");
  EXPECT_EQ(c1.initialiser.getKind(), Constants::LIST);
  EXPECT_EQ(c1.initialiser.getType(), global("c1").getType());
}

// A parameter has no value, so a bound that reads an element of one is
// accepted outside a record. Its evaluation still sizes the element type,
// 2^30 integers here, before it finds no value.
TEST_F(RecordChain, ABoundThroughAnElementOfTheChainIsSizedOnce) {
  const std::string top = "T" + std::to_string(kDepth);
  ASSERT_EQ(loadDeclarations(chainTypes(kDepth) + "void f(const " + top + " p[2]) { int[0, p[1]" +
                             leafPath(kDepth) + "] z; }\n"),
            0);
  EXPECT_TRUE(errors.getErrors().empty()) << errorList()[0];
}

// A problem in the innermost record is reported once for each declaration
// that uses the chain, at the field's own range, and the declarations after
// it are still checked.
TEST_F(RecordChain, AFaultInTheInnermostRecordIsReportedOncePerDeclaration) {
  const std::string top = "T" + std::to_string(kDepth);
  const std::string declarations =
      chainTypes(kDepth, "int[1,0]") + top + " v;\n" + top + " w;\nT0 u;\nint[3,2] after;\n";
  ASSERT_EQ(loadDeclarations(declarations), 0);
  const std::string range = "/nta/declaration|1:24-1:25|Invalid integer range";
  const std::string afterRange = "/nta/declaration|" + std::to_string(kDepth + 5) + ":7-" +
                                 std::to_string(kDepth + 5) + ":8|Invalid integer range";
  EXPECT_EQ(errorList(), (std::vector<std::string>{range, range, range, afterRange}));
}

// Two fields of one record that use the same faulty type each report it: the
// check runs once per declared field, so only a type reached again through
// a field already checked stays quiet.
TEST_F(RecordChain, EachFieldOfAFaultyTypeReportsItsProblem) {
  const std::string declarations = "typedef int[1,0] Bad;\n"
                                   "typedef struct { Bad a; Bad b; } R;\n"
                                   "struct { R x; R y; } v;\n";
  ASSERT_EQ(loadDeclarations(declarations), 0);
  const std::string range = "/nta/declaration|1:15-1:16|Invalid integer range";
  EXPECT_EQ(errorList(), (std::vector<std::string>{range, range}));
}

// Inside a record a bound over a template parameter is refused; through the
// chain the refusal comes once per declaration, for the one field that has
// the bound.
TEST_F(RecordChain, AParameterisedFieldDeepInTheChainIsRefusedOncePerDeclaration) {
  const std::string top = "T" + std::to_string(kDepth);
  const std::string xml = document(
      "",
      templ("P", "const int n", chainTypes(kDepth, "int[0,n]") + top + " v;\n" + top + " w;\n",
            location(0, "A")),
      "P1 = P(1);", "system P1;");
  ASSERT_EQ(load(xml), 0);
  const std::string refused =
      "/nta/template[1]/declaration|1:24-1:25|Parameterised types not allowed in records";
  EXPECT_EQ(errorList(), (std::vector<std::string>{refused, refused}));
}

} // namespace
} // namespace testing
} // namespace ZOLT

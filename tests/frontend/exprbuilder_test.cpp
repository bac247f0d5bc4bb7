// The expression builder: expressions, types and scopes built from texts
// through the parser, with their node kinds, types and diagnostics.

#include "sysbuilder_support.h"

#include "frontend/constants.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace ZOLT;
using namespace ZOLT::Constants;
using namespace ZOLT::buildertest;

// Declarations every expression below may use.
const char *const declarations = "int x; int y; bool b; bool c; int a[3]; clock k;\n"
                                 "struct { int a; bool f; } r, rs[2];\n"
                                 "bool f(int p, int q) { return p < q; }\n"
                                 "process T() { state l, m; init l; }\n"
                                 "system T;\n";

// Parses the shared declarations once per test; parse() wraps parseExpression and expects success
// together with exactly one finished expression.
class ExpressionBuilderTest : public ::testing::Test {
protected:
  void SetUp() override {
    model.parse(declarations);
    // ASSERT in SetUp stops the test if the declarations produce any message, so no check runs
    // against a partly built system.
    ASSERT_EQ(std::vector<std::string>{}, model.messages());
  }

  // Uses EXPECT rather than ASSERT, so the run is still returned and the caller's checks still
  // report.
  ExpressionRun parse(const char *text) {
    ExpressionRun run = parseExpression(model.system, text);
    EXPECT_EQ(0, run.result) << text;
    // One entry left on the stack means the builder consumed every fragment into a single
    // expression.
    EXPECT_EQ(1u, run.stackSize) << text;
    return run;
  }

  Model model;
};

// A literal becomes a CONSTANT node: false is 0 and true is 1, both BOOL, and 7 is an INT.
TEST_F(ExpressionBuilderTest, LiteralsAreConstantsOfTheirType) {
  struct Case {
    const char *text;
    int32_t value;
    type_t type;
  };
  const Case cases[] = {
      {"false", 0, type_t::BOOL}, {"true", 1, type_t::BOOL}, {"7", 7, type_t::INT}};
  for (const Case &c : cases) {
    ExpressionRun run = parse(c.text);
    EXPECT_EQ(CONSTANT, run.expression.getKind()) << c.text;
    EXPECT_EQ(c.value, run.expression.getValue()) << c.text;
    EXPECT_TRUE(run.expression.getType() == c.type) << c.text;
    EXPECT_TRUE(run.messages().empty()) << c.text;
  }
}

// diagnostics() entries append "@" and the span to the text, while messages() holds the text
// alone.
TEST_F(ExpressionBuilderTest, UnknownIdentifierLeavesFalseAndTheEnclosingExpressionIsBuilt) {
  ExpressionRun run = parse("y + nosuch * 2");
  EXPECT_EQ(std::vector<std::string>{"Unknown identifier: nosuch@1.5-1.11"}, run.diagnostics());
  ASSERT_EQ(PLUS, run.expression.getKind());
  // The right operand of the PLUS is the product, whose left operand stands where nosuch was
  // written.
  const expression_t product = run.expression[1];
  ASSERT_EQ(MULT, product.getKind());
  EXPECT_EQ(CONSTANT, product[0].getKind());
  EXPECT_EQ(0, product[0].getValue());
  EXPECT_TRUE(product[0].getType() == type_t::BOOL);
}

// U is declared after the system line and stays a template, so naming it is reported, yet an
// IDENTIFIER node is still pushed.
TEST_F(ExpressionBuilderTest, NamesThatAreNoValuesAreRefusedButPushed) {
  // A template without parameters was turned into a process by the system
  // line; a fresh template name is still a template.
  model.parse("process U() { state s; init s; }", part::DECLARATIONS);
  ExpressionRun run = parse("U");
  EXPECT_EQ(
      std::vector<std::string>{"Identifier of this type cannot be referenced in an expression"},
      run.messages());
  EXPECT_EQ(IDENTIFIER, run.expression.getKind());
  EXPECT_EQ("U", run.expression.getSymbol().getName());

  // A process may stand in an expression (P.l needs it).
  EXPECT_TRUE(parse("T").messages().empty());
}

TEST_F(ExpressionBuilderTest, UnaryOperators) {
  // Unary plus builds no node of its own: the result is the identifier x itself.
  ExpressionRun plus = parse("+x");
  EXPECT_EQ(IDENTIFIER, plus.expression.getKind());
  EXPECT_EQ(UNARY_MINUS, parse("-x").expression.getKind());
  EXPECT_EQ(NOT, parse("!b").expression.getKind());
  EXPECT_EQ(NOT, parse("not b").expression.getKind());
  // k' builds a RATE node whose type is left UNKNOWN.
  ExpressionRun rate = parse("k'");
  EXPECT_EQ(RATE, rate.expression.getKind());
  EXPECT_TRUE(rate.expression.getType() == type_t::UNKNOWN);
}

TEST_F(ExpressionBuilderTest, AssignmentsAndIncrementsKeepTheTargetType) {
  // The assignment takes the type of its target x, while the right-hand sum stays UNKNOWN.
  ExpressionRun run = parse("x = y + 1");
  ASSERT_EQ(ASSIGN, run.expression.getKind());
  EXPECT_TRUE(run.expression.getType() == model.globalType("x"));
  EXPECT_TRUE(run.expression[1].getType() == type_t::UNKNOWN);

  struct Case {
    const char *text;
    int32_t kind;
  };
  const Case cases[] = {{"x++", POSTINCREMENT}, {"++x", PREINCREMENT}, {"x--", POSTDECREMENT},
                        {"--x", PREDECREMENT},  {"x += 2", ASSPLUS},   {"x >>= 1", ASSRSHIFT}};
  for (const Case &c : cases) {
    ExpressionRun r = parse(c.text);
    EXPECT_EQ(c.kind, r.expression.getKind()) << c.text;
    EXPECT_TRUE(r.expression.getType() == model.globalType("x")) << c.text;
  }
}

TEST_F(ExpressionBuilderTest, CompositeTypes) {
  // Binary operators are left to the type checker; an inline if takes the
  // type of its then-part.
  EXPECT_TRUE(parse("x < y").expression.getType() == type_t::UNKNOWN);
  // An inline if takes its type from its then-part, x, even though the else-part c is a bool.
  ExpressionRun inlineIf = parse("b ? x : c");
  EXPECT_EQ(INLINEIF, inlineIf.expression.getKind());
  EXPECT_TRUE(inlineIf.expression.getType() == model.globalType("x"));
  // b imply c is built as OR with a NOT around the left operand, that is !b || c.
  ExpressionRun imply = parse("b imply c");
  EXPECT_EQ(OR, imply.expression.getKind());
  EXPECT_EQ(NOT, imply.expression[0].getKind());
}

TEST_F(ExpressionBuilderTest, ArrayElementsAreTypedByTheirElement) {
  // getSub of the array type gives the element type, whose base is INT.
  ExpressionRun element = parse("a[2]");
  ASSERT_EQ(ARRAY, element.expression.getKind());
  EXPECT_TRUE(element.expression.getType() == model.globalType("a").getSub());
  EXPECT_TRUE(element.expression.getType().getBase() == type_t::INT);

  // Indexing a non-array still builds an ARRAY node, typed UNKNOWN and reported by nothing.
  ExpressionRun notArray = parse("x[2]");
  EXPECT_EQ(ARRAY, notArray.expression.getKind());
  EXPECT_TRUE(notArray.expression.getType() == type_t::UNKNOWN);
  EXPECT_TRUE(notArray.messages().empty());
}

TEST_F(ExpressionBuilderTest, Calls) {
  // A FUNCALL's value counts its operands, callee included: f(1, 2) has the value 3 and 3
  // operands, the callee first.
  ExpressionRun call = parse("f(1, 2)");
  ASSERT_EQ(FUNCALL, call.expression.getKind());
  EXPECT_EQ(3, call.expression.getValue());
  ASSERT_EQ(3u, call.expression.getSize());
  EXPECT_EQ("f", call.expression[0].getSymbol().getName());
  EXPECT_EQ(1, call.expression[1].getValue());
  EXPECT_EQ(2, call.expression[2].getValue());
  // The call takes its base type from f's return type, bool.
  EXPECT_TRUE(call.expression.getType().getBase() == type_t::BOOL);

  // A callee that is a symbol but no function: VOID, nothing reported.
  ExpressionRun notFunction = parse("x(1)");
  // For a callee that is a symbol but not a function, the node is still a FUNCALL, typed VOID.
  EXPECT_EQ(FUNCALL, notFunction.expression.getKind());
  EXPECT_TRUE(notFunction.expression.getType() == type_t::VOID);
  EXPECT_TRUE(notFunction.messages().empty());

  // A callee that denotes no symbol: the whole call is false, and reported.
  ExpressionRun noSymbol = parse("(x + y)(1)");
  // When the callee is no symbol, the whole call becomes the constant false, as an unknown
  // identifier does.
  EXPECT_EQ(CONSTANT, noSymbol.expression.getKind());
  EXPECT_EQ(0, noSymbol.expression.getValue());
  EXPECT_TRUE(noSymbol.expression.getType() == type_t::BOOL);
  EXPECT_EQ(std::vector<std::string>{"Function name expected@1.1-1.11"}, noSymbol.diagnostics());
  // The callee f(1, 2) is itself a call and names no symbol, so it gets the same treatment and the
  // same span.
  ExpressionRun chained = parse("f(1, 2)(3)");
  EXPECT_EQ(CONSTANT, chained.expression.getKind());
  EXPECT_EQ(std::vector<std::string>{"Function name expected@1.1-1.11"}, chained.diagnostics());
}

TEST_F(ExpressionBuilderTest, FieldSelection) {
  ExpressionRun field = parse("r.f");
  ASSERT_EQ(DOT, field.expression.getKind());
  // f is the second field declared in the struct, hence index 1, with its type bool.
  EXPECT_EQ(1, field.expression.getFieldIndex());
  EXPECT_TRUE(field.expression.getType() == type_t::BOOL);

  // An unknown member still gives a DOT node, with field index -1 and an UNKNOWN type.
  ExpressionRun noMember = parse("r.c");
  EXPECT_EQ(std::vector<std::string>{"r has no member named c@1.1-1.4"}, noMember.diagnostics());
  EXPECT_EQ(DOT, noMember.expression.getKind());
  EXPECT_EQ(-1, noMember.expression.getFieldIndex());
  EXPECT_TRUE(noMember.expression.getType() == type_t::UNKNOWN);

  // The structure is printed as it reads, with ":=" for an assignment.
  ExpressionRun printed = parse("rs[x = 1].c");
  EXPECT_EQ(std::vector<std::string>{"rs[x := 1] has no member named c"}, printed.messages());

  // Selecting from a value that is not a record is reported, and leaves index -1 and an UNKNOWN
  // type.
  ExpressionRun notStructure = parse("x.c");
  EXPECT_EQ(std::vector<std::string>{"This is not a structure"}, notStructure.messages());
  EXPECT_EQ(-1, notStructure.expression.getFieldIndex());
  EXPECT_TRUE(notStructure.expression.getType() == type_t::UNKNOWN);
}

TEST_F(ExpressionBuilderTest, LocationOfAProcessIsAnInteger) {
  // Selecting a location of a process is accepted, typed INT, and indexed by the location's place
  // in the template frame.
  ExpressionRun run = parse("T.m");
  ASSERT_EQ(DOT, run.expression.getKind());
  EXPECT_TRUE(run.messages().empty());
  EXPECT_TRUE(run.expression.getType() == type_t::INT);
  const template_t *t = model.findTemplate("T");
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(t->frame.indexOf("m"), run.expression.getFieldIndex());
}

TEST_F(ExpressionBuilderTest, QuantifierBindsItsVariableInItsBodyOnly) {
  // Operand 0 is the bound variable, typed by its range; operand 1 is the body.
  ExpressionRun run = parse("forall (i : int[0,2]) a[i] > 0");
  EXPECT_TRUE(run.messages().empty());
  ASSERT_EQ(FORALL, run.expression.getKind());
  const expression_t bound = run.expression[0];
  ASSERT_EQ(IDENTIFIER, bound.getKind());
  EXPECT_EQ("i", bound.getSymbol().getName());
  const type_t range = bound.getType();
  EXPECT_EQ("0", range.getRange().first.toString());
  EXPECT_EQ("2", range.getRange().second.toString());
  // The body's index is the bound symbol itself.
  EXPECT_TRUE(run.expression[1][0][1].getSymbol() == bound.getSymbol());

  // Outside the quantifier, i is unknown again.
  EXPECT_EQ(std::vector<std::string>{"Unknown identifier: i"},
            parseExpression(model.system, "i").messages());

  ExpressionRun exists = parse("exists (j : int[0,1]) b");
  EXPECT_EQ(EXISTS, exists.expression.getKind());

  // Nested quantifiers bind their own variables.
  ExpressionRun nested = parse("forall (i : int[0,1]) exists (j : int[0,1]) a[i] == a[j]");
  // The exists is the forall's body, so [1][0] is its bound variable j.
  ASSERT_EQ(FORALL, nested.expression.getKind());
  EXPECT_EQ("i", nested.expression[0].getSymbol().getName());
  EXPECT_EQ("j", nested.expression[1][0].getSymbol().getName());
}

TEST_F(ExpressionBuilderTest, QuantifierOverANonScalarIsReportedAndStillBuilt) {
  // A range over bool is reported, but the FORALL is still built and its variable keeps the bool
  // type.
  ExpressionRun run = parse("forall (i : bool) i");
  EXPECT_EQ(std::vector<std::string>{"Quantifier must range over scalar type@1.1-1.18"},
            run.diagnostics());
  EXPECT_EQ(FORALL, run.expression.getKind());
  EXPECT_TRUE(run.expression[0].getType() == type_t::BOOL);
}

TEST_F(ExpressionBuilderTest, NamesAndLocations) {
  // isType is true for type names such as int and scalar, and false for a variable or an unknown
  // name.
  ExpressionBuilder builder(model.system);
  EXPECT_TRUE(builder.isType("int"));
  EXPECT_TRUE(builder.isType("scalar"));
  EXPECT_FALSE(builder.isType("x"));
  EXPECT_FALSE(builder.isType("nosuch"));
  EXPECT_FALSE(builder.isPropertyContext());

  // Locations are found only from within their template's scope.
  struct InTemplate : ExpressionBuilder {
    // Pushing the template's frame puts its names in scope for this builder.
    InTemplate(TimedAutomataSystem &s, const frame_t &f) : ExpressionBuilder(s) { pushFrame(f); }
  };
  model.parse("process V() { state u, w; commit w; init u; }", part::DECLARATIONS);
  ASSERT_TRUE(model.messages().empty());
  // Without the template frame pushed, its location u is not found.
  EXPECT_FALSE(builder.isLocation("u"));
  InTemplate inside(model.system, model.findTemplate("V")->frame);
  EXPECT_TRUE(inside.isLocation("u"));
  EXPECT_FALSE(inside.isLocation("w")); // a marked location has a flagged copy
  EXPECT_FALSE(inside.isLocation("x"));
}

// --- Types, through declarations ------------------------------------------------

TEST(ExpressionBuilderTypes, IntegerRanges) {
  Model model;
  // int[3] gives a single bound where two are needed; this is reported, and one keeps the plain
  // INT type.
  model.parse("int i; const int c = 1; int[0,5] r; int[3] one; meta int m;", part::DECLARATIONS);
  EXPECT_EQ(std::vector<std::string>{"Invalid number of arguments for this type@1.37-1.43"},
            model.diagnostics());

  const type_t plain = model.globalType("i");
  // An int declared without a range gets -32767 to 32767.
  EXPECT_EQ("-32767", plain.getRange().first.toString());
  EXPECT_EQ("32767", plain.getRange().second.toString());
  EXPECT_FALSE(plain.hasPrefix(prefix::CONSTANT));

  const type_t constant = model.globalType("c");
  EXPECT_TRUE(constant.hasPrefix(prefix::CONSTANT));
  // A constant int carries no range: the lower bound expression is empty.
  EXPECT_TRUE(constant.getRange().first.empty());
  EXPECT_TRUE(constant.getBase() == type_t::INT);

  const type_t ranged = model.globalType("r");
  EXPECT_EQ("0", ranged.getRange().first.toString());
  EXPECT_EQ("5", ranged.getRange().second.toString());

  const type_t one = model.globalType("one");
  EXPECT_TRUE(one == type_t::INT); // unchanged: no range

  EXPECT_TRUE(model.globalType("m").hasPrefix(prefix::META));
}

TEST(ExpressionBuilderTypes, ScalarSets) {
  Model model;
  model.parse("scalar[4] s;\nscalar t;", part::DECLARATIONS);
  EXPECT_EQ(std::vector<std::string>{"Scalarset must have a size@2.1-2.7"}, model.diagnostics());

  const type_t set = model.globalType("s");
  ASSERT_TRUE(set.getBase() == type_t::SCALAR);
  EXPECT_EQ("0", set.getRange().first.toString());
  // The upper bound is kept as the expression 4 - 1 and is not folded to 3.
  const expression_t upper = set.getRange().second;
  EXPECT_EQ("4 - 1", upper.toString());
  // The size - 1 stands where the size was written.
  EXPECT_EQ(1, upper.getPosition().first_line);
  EXPECT_EQ(8, upper.getPosition().first_column);
  EXPECT_EQ(9, upper.getPosition().last_column);

  EXPECT_TRUE(model.globalType("t") == type_t::SCALAR);
}

TEST(ExpressionBuilderTypes, Prefixes) {
  Model model;
  model.parse("urgent broadcast chan u; broadcast chan d; urgent chan e;\n"
              "const chan c; meta clock k; urgent int i; const bool cb = true;",
              part::DECLARATIONS);
  EXPECT_EQ((std::vector<std::string>{"Invalid prefix@2.1-2.11", "Invalid prefix@2.15-2.25",
                                      "Invalid prefix@2.29-2.39"}),
            model.diagnostics());
  const type_t both = model.globalType("u");
  EXPECT_TRUE(both.hasPrefix(prefix::URGENT));
  EXPECT_TRUE(both.hasPrefix(prefix::BROADCAST));
  EXPECT_TRUE(model.globalType("d").hasPrefix(prefix::BROADCAST));
  EXPECT_FALSE(model.globalType("d").hasPrefix(prefix::URGENT));
  EXPECT_TRUE(model.globalType("e").hasPrefix(prefix::URGENT));
  // Refused prefixes leave the type unchanged.
  EXPECT_TRUE(model.globalType("c") == type_t::CHANNEL);
  EXPECT_TRUE(model.globalType("k") == type_t::CLOCK);
  EXPECT_FALSE(model.globalType("i").hasPrefix(prefix::URGENT));
  EXPECT_TRUE(model.globalType("cb").hasPrefix(prefix::CONSTANT));
}

TEST(ExpressionBuilderTypes, TypeNamesAndRefusedNames) {
  // The typedefs carry their ranges and bases to s and p; the bound on small[2] is reported and
  // leaves its type unchanged.
  Model model;
  model.parse("typedef int[0,3] small; small s; typedef scalar[2] id; id p;\n"
              "small[2] bad; int x; x y;",
              part::DECLARATIONS);
  // "x" scans as an identifier: the parser sees no type there.
  EXPECT_EQ((std::vector<std::string>{
                "Invalid number of arguments for this type@2.1-2.9",
                "syntax error, unexpected T_ID, expecting T_STRUCT or T_TYPENAME@2.22-2.23"}),
            model.diagnostics());
  const type_t s = model.globalType("s");
  EXPECT_EQ("3", s.getRange().second.toString());
  EXPECT_TRUE(model.globalType("p").getBase() == type_t::SCALAR);
  EXPECT_TRUE(model.globalType("bad") == model.globalType("s")); // unchanged by the bound
}

TEST(ExpressionBuilderTypes, QuantifierTypesWithThePlainBuilder) {
  // A fresh system with nothing declared; the quantifier variables are typed from their ranges
  // alone.
  TimedAutomataSystem system;
  ExpressionRun run = parseExpression(system, "exists (i : scalar[3]) forall (j : int) i == j");
  EXPECT_TRUE(run.messages().empty());
  ASSERT_EQ(EXISTS, run.expression.getKind());
  EXPECT_TRUE(run.expression[0].getType().getBase() == type_t::SCALAR);
  const type_t inner = run.expression[1][0].getType();
  // A plain int range gets the default lower bound -32767.
  EXPECT_EQ("-32767", inner.getRange().first.toString());

  ExpressionRun undeclared = parseExpression(system, "forall (i : nosuch) true");
  // "nosuch" scans as an identifier: a syntax error, not a type.
  EXPECT_EQ(
      std::vector<std::string>{
          "syntax error, unexpected T_ID, expecting T_STRUCT or T_TYPENAME@1.13-1.19"},
      undeclared.diagnostics());
}

TEST_F(ExpressionBuilderTest, QueriesFindTheirExpressionsOnTheStack) {
  // The builder collects each query with its kind, its line and its operand expressions.
  QueryBuilder builder(model.system);
  ErrorHandler errors;
  ASSERT_EQ(0, parsePropertyText("E<> deadlock\nA[] forall (i : int[0,2]) a[i] >= 0\n"
                                 "T.l --> x > 1\n",
                                 &builder, &errors));
  EXPECT_TRUE(errors.getErrors().empty());
  ASSERT_EQ(3u, builder.queries.size());
  EXPECT_EQ(EF, builder.queries[0].kind);
  EXPECT_EQ(DEADLOCK, builder.queries[0].first.getKind());
  EXPECT_EQ(AG, builder.queries[1].kind);
  EXPECT_EQ(FORALL, builder.queries[1].first.getKind());
  EXPECT_EQ(LEADSTO, builder.queries[2].kind);
  EXPECT_EQ(3, builder.queries[2].line);
  EXPECT_EQ(DOT, builder.queries[2].first.getKind());
  EXPECT_TRUE(builder.queries[2].first.getType() == type_t::INT);
  EXPECT_EQ(GT, builder.queries[2].second.getKind());
  // Every query took its expressions off the stack, so none are left behind.
  EXPECT_EQ(0u, builder.getExpressions().size());
}

TEST(ExpressionBuilderStack, FragmentsAreReadFromTheTop) {
  // Index 0 is the top, and larger indices reach further down.
  ExpressionFragments stack;
  for (int32_t v = 1; v <= 3; ++v)
    stack.push(expression_t::createConstant(position_t{}, v));
  EXPECT_EQ(3u, stack.size());
  EXPECT_EQ(3, stack.top().getValue());
  EXPECT_EQ(2, stack[1].getValue());
  EXPECT_EQ(1, stack[2].getValue());
  // pop(2) removes the two topmost entries, leaving the first one pushed.
  stack.pop(2);
  EXPECT_EQ(1u, stack.size());
  EXPECT_EQ(1, stack.top().getValue());
  stack.pop();
  EXPECT_TRUE(stack.empty());
}

} // namespace

// Declared variables through the checked XML entry point: types, ranges,
// array sizes, initialisers and the constant valuation.

#include "typechecker/xml_fixture.h"

#include "frontend/constants.h"

namespace ZOLT {
namespace testing {
namespace {

using DeclarationChecks = XmlModel;

const std::string kDecl = "/nta/declaration|";

TEST_F(DeclarationChecks, RangesAndArraySizes) {
  expectDeclarationDiagnostics({
      {"int[5,2] v;", {kDecl + "1:7-1:8|Invalid integer range"}},
      // The size type of an empty array is int[0,-1]: both errors at the size.
      {"int a[0];",
       {kDecl + "1:7-1:8|Invalid integer range", kDecl + "1:7-1:8|Invalid array size"}},
      {"int n; int[0,n] v;", {kDecl + "1:14-1:15|Constant expression expected"}},
      {"clock c; int[0,c] v;", {kDecl + "1:16-1:17|Integer expression expected"}},
      {"const int N = 3; int a[N];", {}},
      {"const int N = 3; int a[N-3];",
       {kDecl + "1:24-1:27|Invalid integer range", kDecl + "1:24-1:27|Invalid array size"}},
      // One check per variable of a shared type.
      {"int[5,2] p, q;",
       {kDecl + "1:7-1:8|Invalid integer range", kDecl + "1:7-1:8|Invalid integer range"}},
      {"int[0,5] ok; bool b; clock x; chan c;", {}},
  });
}

TEST_F(DeclarationChecks, ArrayAndScalarInitialisers) {
  expectDeclarationDiagnostics({
      {"int a[3] = {1, 2, 3};", {}},
      {"int a[3] = {1, 2};", {kDecl + "1:12-1:18|Missing fields in initialiser"}},
      {"int a[3] = {1, 2, 3, 4};", {kDecl + "1:12-1:24|Excess elements in array initialiser"}},
      {"int a[3] = {k: 1, 2, 3};", {kDecl + "1:16-1:17|Unknown field specified in initialiser"}},
      {"int a[3] = 5;", {kDecl + "1:12-1:13|Invalid array initialiser"}},
      {"int a[2][2] = {{1, 2}, {3}};", {kDecl + "1:24-1:27|Missing fields in initialiser"}},
      {"int[0,5] v = 7;", {kDecl + "1:14-1:15|Initialiser is out of range"}},
      {"int[0,5] v = -1;", {kDecl + "1:14-1:16|Initialiser is out of range"}},
      {"int[0,5] v = true;", {}},
      {"bool b = 3;", {}},
      {"int v = {1};", {kDecl + "1:9-1:12|Invalid initialiser"}},
      {"bool v = {1};", {kDecl + "1:10-1:13|Invalid initialiser"}},
      {"int y; int z = y;", {kDecl + "1:16-1:17|Constant expression expected"}},
      // A call of a function that writes a global also reads it.
      {"int g; int f() { g = 1; return 1; } int z = f();",
       {kDecl + "1:45-1:48|Constant expression expected"}},
      {"const int N = 2; int z = N + 1;", {}},
  });
}

TEST_F(DeclarationChecks, RecordInitialisers) {
  const std::string rec = "struct { int a; int b; } s = ";
  // rec is 29 characters: the initialiser starts in column 30.
  expectDeclarationDiagnostics({
      {rec + "{b: 2, a: 1};", {}},
      {rec + "{1, 2};", {}},
      {rec + "{1};", {kDecl + "1:30-1:33|Incomplete initialiser"}},
      {rec + "{a: 1, a: 2};",
       {kDecl + "1:40-1:41|Multiple initialisers for field",
        kDecl + "1:30-1:42|Incomplete initialiser"}},
      {rec + "{c: 1, 2};",
       {kDecl + "1:34-1:35|Unknown field", kDecl + "1:30-1:39|Incomplete initialiser"}},
      {rec + "{b: 1, 2};",
       {kDecl + "1:37-1:38|Excess elements in intialiser",
        kDecl + "1:30-1:39|Incomplete initialiser"}},
      {rec + "3;", {kDecl + "1:30-1:31|Invalid initialiser for struct"}},
      // The first problem inside an element ends the whole match.
      {"struct { int[0,1] a; int b; } t = {5, 1};",
       {kDecl + "1:36-1:37|Initialiser is out of range"}},
  });
}

TEST_F(DeclarationChecks, ConstantsAreRecordedInTheirCheckedForm) {
  ASSERT_EQ(loadDeclarations("const struct { int a; int b; } S = {b: 2, a: 1};\n"
                             "const int A[2] = {4, 5};\nint plain = 3;"),
            0);
  ASSERT_TRUE(errors.getErrors().empty()) << errorList()[0];
  const auto &valuation = system.getConstantValuation();
  auto s = valuation.find(global("S"));
  ASSERT_NE(s, valuation.end());
  // Rewritten into field order and typed with the declared type.
  ASSERT_EQ(s->second.getKind(), Constants::LIST);
  EXPECT_EQ(s->second.toString(), "{ 1, 2 }");
  EXPECT_EQ(s->second.getType(), global("S").getType());
  EXPECT_EQ(globalVariable("S").initialiser, s->second);
  auto a = valuation.find(global("A"));
  ASSERT_NE(a, valuation.end());
  EXPECT_EQ(a->second.getType(), global("A").getType());
  EXPECT_EQ(valuation.count(global("plain")), 0u);
  // The initialiser of a variable is typed as well.
  EXPECT_EQ(globalVariable("plain").initialiser.getType(), type_t::INT);
}

TEST_F(DeclarationChecks, LaterDeclarationsEvaluateConstantsInTheirCheckedForm) {
  // "early" makes the checker evaluate before S is rewritten into field
  // order; as written, S.a would be the first value, 5, and v fit.
  expectDeclarationDiagnostics({
      {"int[0,3] early = 2; const struct { int a; int b; } S = {b: 5, a: 1}; "
       "int[0,S.a] v = 3;",
       {kDecl + "1:85-1:86|Initialiser is out of range"}},
  });
}

TEST_F(DeclarationChecks, TemplateParametersAndLocalDeclarations) {
  const std::string param = "/nta/template[1]/parameter|";
  const std::string local = "/nta/template[1]/declaration|";
  const struct {
    std::string parameters, declaration;
    std::vector<std::string> expected;
  } table[] = {
      {"const int n", "int a[n];", {}},
      {"const int n",
       "int a[n] = {1};",
       {local + "1:12-1:15|Arrays with parameterized size cannot have an initialiser"}},
      {"const int n",
       "struct { int[0,n] f; } r;",
       {local + "1:16-1:17|Parameterised types not allowed in records"}},
      {"const int n",
       "struct { int f[n]; } r;",
       {local + "1:16-1:17|Parameterised types not allowed in records"}},
      // A reference or a by-value parameter is a variable, not a constant.
      {"const int &r", "int a[r];", {local + "1:7-1:8|Constant expression expected"}},
      {"int v", "int a[v];", {local + "1:7-1:8|Constant expression expected"}},
      // The argument 1 does not fit the reversed range either.
      {"int[3,1] v",
       "",
       {param + "1:7-1:8|Invalid integer range", "/nta/instantiation|1:7-1:8|Range of argument is "
                                                 "outside of the range of the formal parameter"}},
  };
  for (const auto &row : table) {
    TimedAutomataSystem sys;
    ErrorHandler errs;
    const std::string xml = document(
        "int g;", templ("P", row.parameters, row.declaration, location(0, "A")),
        "Q = P(" + std::string(row.parameters.find("&") != std::string::npos ? "g" : "1") + ");",
        "system Q;");
    loadXmlModelFromMemory(xml.c_str(), &errs, &sys, true);
    EXPECT_EQ(describe(errs.getErrors()), row.expected)
        << row.parameters << " / " << row.declaration;
  }
}

TEST_F(DeclarationChecks, DiagnosticsFollowDeclarationOrder) {
  // Globals with a function body, then the template's parameters, its
  // declarations, locations and edges, then the instantiation.
  load(document("int[5,2] first;\nvoid f() { chan c; c; }\nint i; clock x;\nint[0,5] last = 9;",
                templ("P", "int[1,0] p", "int[3,2] local;", location(0, "A", "i++ < 1"),
                      transition(0, 0, {{"guard", "x != 1"}})),
                "Q = P(1);", "system Q;"));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(errorList(),
            (std::vector<std::string>{
                kDecl + "1:7-1:8|Invalid integer range",
                kDecl + "2:20-2:21|Invalid expression in function",
                kDecl + "4:17-4:18|Initialiser is out of range",
                "/nta/template[1]/parameter|1:7-1:8|Invalid integer range",
                "/nta/template[1]/declaration|1:7-1:8|Invalid integer range",
                "/nta/template[1]/location[1]/label[@kind=\"invariant\"]|1:1-1:8|"
                "Invariant must be side effect free",
                "/nta/template[1]/transition[1]/label[@kind=\"guard\"]|1:1-1:7|Invalid guard",
                "/nta/instantiation|1:7-1:8|"
                "Range of argument is outside of the range of the formal parameter",
            }));
}

// Names are compared whole: a long name used consistently is one variable,
// and a misspelt one that shares its first 63 characters with a declared
// variable is unknown, not that variable.
TEST_F(DeclarationChecks, LongNamesAreComparedWhole) {
  const std::string stem(63, 'v');
  const std::string declared = stem + "x", misspelt = stem + "y";
  // "int " + 64 characters + "; void f() { " puts the use at column 82.
  expectDeclarationDiagnostics({
      {"int " + declared + "; void f() { " + declared + " = 1; }", {}},
      {"int " + declared + "; void f() { " + misspelt + " = 1; }",
       {kDecl + "1:82-1:146|Unknown identifier: " + misspelt}},
      {"int " + declared + "; int " + misspelt + "; void f() { " + misspelt + " = 1; }", {}},
  });
  loadDeclarations("int " + declared + " = 1; int " + misspelt + " = 2;");
  EXPECT_EQ(errorList(), std::vector<std::string>());
  EXPECT_EQ(globalVariable(declared).symbol.getName(), declared);
  EXPECT_EQ(globalVariable(misspelt).symbol.getName(), misspelt);
  EXPECT_NE(global(declared), global(misspelt));
}

} // namespace
} // namespace testing
} // namespace ZOLT

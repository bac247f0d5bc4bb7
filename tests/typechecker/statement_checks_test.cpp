// Function bodies through the checked XML entry point: statement checks and
// the change and read sets of functions.

#include "typechecker/xml_fixture.h"

#include <algorithm>

namespace ZOLT {
namespace testing {
namespace {

// Line 1 of every global declaration text; the function under test is on
// line 2.
const std::string kGlobals = "clock x; int i; chan c; bool bb; int a[3]; struct { int f; } s;\n";
// Diagnostics are compared as path, "|", a line:column range and the message.
const std::string kDecl = "/nta/declaration|";

using StatementChecks = XmlModel;

// Ranges are 1-based with an exclusive end. In "void f() { if (x > 3)", the 15 characters before x
// put it at 2:16, and the five of "x > 3" end it at 2:21. Clock comparisons are refused as
// conditions. The statements x = 0, i, bb and s pass, while x < 3 and c do not. Returning the
// variable i from an int[0,5] function raises nothing; the constants -1 and 7 do.
TEST_F(StatementChecks, BodiesOfGlobalFunctions) {
  const std::string outside = "Range of argument is outside of the range of the formal parameter";
  const std::vector<ModelCase> table = {
      {"void f() { if (x > 3) { i = 1; } }", {kDecl + "2:16-2:21|Boolean expected"}},
      {"void f() { if (i > 3) { i = 1; } else { c; } }",
       {kDecl + "2:41-2:42|Invalid expression in function"}},
      {"void f() { while (x > 3) { i = 1; } }", {kDecl + "2:19-2:24|Boolean expected"}},
      {"void f() { for (i = 0; x > 3; i++) { } }", {kDecl + "2:24-2:29|Boolean expected"}},
      {"void f() { for (c; i < 3; c) { } }",
       {kDecl + "2:17-2:18|Invalid expression in function",
        kDecl + "2:27-2:28|Invalid expression in function"}},
      // The condition of a do-while is checked before its body.
      {"void f() { do { c; } while (x > 3); }",
       {kDecl + "2:29-2:34|Boolean expected", kDecl + "2:17-2:18|Invalid expression in function"}},
      {"void f() { x < 3; c; x = 0; i; bb; s; }",
       {kDecl + "2:12-2:17|Invalid expression in function",
        kDecl + "2:19-2:20|Invalid expression in function"}},
      {"void f() { x + x; }", {kDecl + "2:12-2:17|Invalid operands to binary operator"}},
      {"int[0,5] f() { return -1; }", {kDecl + "2:23-2:25|" + outside}},
      {"int[0,5] f() { return 7; }", {kDecl + "2:23-2:24|" + outside}},
      {"int[0,5] f() { return i; }", {}},
      {"int f() { return c; }", {kDecl + "2:18-2:19|Incompatible argument"}},
      // A local initialiser is matched; the check goes on after a problem.
      {"int f() { int loc[2] = {1, 2, 3}; c; return loc[0]; }",
       {kDecl + "2:24-2:33|Excess elements in array initialiser",
        kDecl + "2:35-2:36|Invalid expression in function"}},
      {"void f() { int v = c; }", {kDecl + "2:20-2:21|Invalid initialiser"}},
      // Locals need be neither constant nor free of side effects.
      {"int f() { int k = i++; k++; return k; }", {}},
      {"void f() { int[3,1] v; }", {kDecl + "2:18-2:19|Invalid integer range"}},
      {"void f() { for (k : int[3,1]) { i = k; } }", {kDecl + "2:27-2:28|Invalid integer range"}},
      {"void f() { for (k : int[0,2]) { a[k] = k; } }", {}},
      {"void f() { i = forall (k : int[0,2]) a[k] > 0; }", {}},
      {"void f() { i = a[3]; }", {kDecl + "2:18-2:19|Array index out of range"}},
  };
  expectDeclarationDiagnostics(table, kGlobals);
}

TEST_F(StatementChecks, BodiesOfTemplateFunctionsReportUnderTheirTemplate) {
  load(document(kGlobals,
                templ("P", "", "", location(0, "A")) +
                    templ("Q", "", "void g() { x < 1; }", location(0, "A")),
                "", "system P, Q;"));
  EXPECT_EQ(errorList(),
            std::vector<std::string>{
                "/nta/template[2]/declaration|1:12-1:17|Invalid expression in function"});
}

/// Whether `set` holds the global named `name`.
bool holds(const std::set<symbol_t> &set, const symbol_t &symbol) {
  // Matches by symbol_t equality with a linear scan.
  return std::find(set.begin(), set.end(), symbol) != set.end();
}

// changes holds what a function writes and depends what it reads; a read never enters changes
// (rd). Writes to a local (local) leave no global in changes. Writing a field, an array element's
// field, or a field passed by reference records the whole variable s or r.
TEST_F(StatementChecks, FunctionsRecordWhatTheyChangeAndRead) {
  ASSERT_EQ(loadDeclarations("int g1, g2; struct { int f; } s; struct { int f; } r[2];\n"
                             "void w() { g1 = 1; }\n"
                             "void w2() { w(); }\n"
                             "int rd() { return g2; }\n"
                             "void local() { int k; k = 1; }\n"
                             "void field() { s.f = 1; }\n"
                             "void element() { r[1].f = 2; }\n"
                             "void inc(int &p) { p++; }\n"
                             "void viaRef() { inc(s.f); }\n"
                             "void field2() { field(); }"),
            0);
  ASSERT_TRUE(errors.getErrors().empty()) << errorList()[0];
  const symbol_t g1 = global("g1"), g2 = global("g2"), s = global("s"), r = global("r");
  EXPECT_TRUE(holds(globalFunction("w").changes, g1));
  // A function keeps only its own effects; a caller's reach those of its callees.
  EXPECT_FALSE(holds(globalFunction("w2").changes, g1));
  // reachableChanges adds what callees change, here w's write of g1 seen from w2.
  EXPECT_TRUE(holds(reachableChanges(globalFunction("w2")), g1));
  EXPECT_FALSE(holds(globalFunction("rd").changes, g2));
  EXPECT_TRUE(holds(globalFunction("rd").depends, g2));
  EXPECT_FALSE(holds(globalFunction("local").changes, g1));
  // A written field counts as a change of its record variable.
  EXPECT_TRUE(holds(globalFunction("field").changes, s));
  EXPECT_TRUE(holds(globalFunction("element").changes, r));
  EXPECT_TRUE(holds(globalFunction("viaRef").changes, s));
  EXPECT_TRUE(holds(reachableChanges(globalFunction("field2")), s));
}

// First the change sets are checked directly. Then each function is called from a guard, through
// guarded(), and as an assignment. The guard must be refused, and the assignment must raise no
// "does not have any effect" warning. This shows that the recorded changes reach both checks.
TEST_F(StatementChecks, WritesBehindElementsOfFieldsAndInlineIfsAreChanges) {
  // The target's own symbol is the field (or the then-branch) only; the
  // variable whose storage is written must be in the change set as well.
  ASSERT_EQ(loadDeclarations("int g; struct { int arr[2]; } s;\n"
                             "void element() { s.arr[1] = 1; }\n"
                             "void branch() { int loc; (true ? loc : g) = 1; }\n"
                             "void inc(int &p) { p++; }\n"
                             "void viaRef() { inc(s.arr[0]); }"),
            0);
  ASSERT_TRUE(errors.getErrors().empty()) << errorList()[0];
  EXPECT_TRUE(holds(globalFunction("element").changes, global("s")));
  EXPECT_TRUE(holds(globalFunction("branch").changes, global("g")));
  EXPECT_TRUE(holds(globalFunction("viaRef").changes, global("s")));

  for (const char *call : {"element()", "branch()", "viaRef()"}) {
    // A fresh system and handler per call keep diagnostics of earlier iterations out of the
    // comparison.
    TimedAutomataSystem sys;
    ErrorHandler errs;
    const std::string xml =
        document("int g; struct { int arr[2]; } s;\n"
                 "void element() { s.arr[1] = 1; }\n"
                 "void branch() { int loc; (true ? loc : g) = 1; }\n"
                 "void inc(int &p) { p++; }\n"
                 "void viaRef() { inc(s.arr[0]); }\n"
                 "bool guarded() { " +
                     std::string(call) + "; return true; }",
                 templ("P", "", "", location(0, "A"),
                       transition(0, 0, {{"guard", "guarded()"}, {"assignment", call}})),
                 "", "system P;");
    loadXmlModelFromMemory(xml.c_str(), &errs, &sys, true);
    // "guarded()" is nine characters, hence the range 1:1-1:10 within the guard label.
    EXPECT_EQ(describe(errs.getErrors()),
              std::vector<std::string>{"/nta/template[1]/transition[1]/label[@kind=\"guard\"]|"
                                       "1:1-1:10|Guard must be side effect free"})
        << call;
    EXPECT_TRUE(errs.getWarnings().empty()) << call;
  }
}

TEST_F(StatementChecks, InitialisersOfLocalsCountForChangesAndReads) {
  // Locals may be initialised with side effects and from variables; what
  // their initialisers write and read belongs to the function's sets.
  const std::string declarations = "int g; int h;\n"
                                   "void w() { int k = g++; }\n"
                                   "void nested() { if (true) { int k = (h = 2); } }\n"
                                   "int rd() { int k = g; return k; }\n"
                                   "bool guarded() { w(); return true; }";
  ASSERT_EQ(loadDeclarations(declarations), 0);
  ASSERT_TRUE(errors.getErrors().empty()) << errorList()[0];
  EXPECT_TRUE(holds(globalFunction("w").changes, global("g")));
  EXPECT_TRUE(holds(globalFunction("nested").changes, global("h")));
  EXPECT_TRUE(holds(globalFunction("rd").depends, global("g")));

  TimedAutomataSystem sys;
  ErrorHandler errs;
  const std::string xml =
      document(declarations + "\nint n = rd();",
               templ("P", "", "", location(0, "A"),
                     transition(0, 0, {{"guard", "guarded()"}, {"assignment", "nested()"}})),
               "", "system P;");
  loadXmlModelFromMemory(xml.c_str(), &errs, &sys, true);
  EXPECT_EQ(
      describe(errs.getErrors()),
      (std::vector<std::string>{"/nta/declaration|6:9-6:13|Constant expression expected",
                                "/nta/template[1]/transition[1]/label[@kind=\"guard\"]|1:1-1:10|"
                                "Guard must be side effect free"}));
  EXPECT_TRUE(errs.getWarnings().empty());
}

// Empty strings leave a label unused. Only l(), which changes nothing global, makes the assignment
// warn, at 1:1-1:4, the length of "l()". Writes to a field, directly or through a reference
// parameter, count as effects. A function that writes and returns a Boolean is refused as a guard.
TEST_F(StatementChecks, ChangeSetsDecideSideEffectsOfLaterLabels) {
  const std::string declarations = "int g; struct { int f; } s;\n"
                                   "void w() { g = 1; }\n"
                                   "void l() { int k; k = 1; }\n"
                                   "void sf() { s.f = 1; }\n"
                                   "bool sg() { s.f = 1; return true; }\n"
                                   "void inc(int &p) { p++; }\n"
                                   "void viaRef() { inc(s.f); }";
  const std::string A = "/nta/template[1]/transition[1]/label[@kind=\"assignment\"]|";
  const struct {
    std::string guard, assignment;
    std::vector<std::string> errors, warnings;
  } table[] = {
      {"", "w()", {}, {}},
      {"", "l()", {}, {A + "1:1-1:4|Expression does not have any effect"}},
      {"", "sf()", {}, {}},
      {"", "viaRef()", {}, {}},
      {"sg()",
       "",
       {"/nta/template[1]/transition[1]/label[@kind=\"guard\"]|1:1-1:5|"
        "Guard must be side effect free"},
       {}},
  };
  // Each row loads into its own system and handler so its diagnostics stand alone.
  for (const auto &row : table) {
    TimedAutomataSystem sys;
    ErrorHandler errs;
    const std::string xml =
        document(declarations,
                 templ("P", "", "", location(0, "A"),
                       transition(0, 0, {{"guard", row.guard}, {"assignment", row.assignment}})),
                 "", "system P;");
    loadXmlModelFromMemory(xml.c_str(), &errs, &sys, true);
    EXPECT_EQ(describe(errs.getErrors()), row.errors) << row.guard << row.assignment;
    EXPECT_EQ(describe(errs.getWarnings()), row.warnings) << row.guard << row.assignment;
  }
}

TEST_F(StatementChecks, ProgressMeasuresAreChecked) {
  load(document("clock x; int i; chan c;", templ("P", "", "", location(0, "A")), "",
                "system P;\nprogress { i > 0 : i; x; c : 1; }"));
  EXPECT_EQ(errorList(), (std::vector<std::string>{
                             "/nta/system|2:23-2:24|Progress measure must evaluate to a value",
                             "/nta/system|2:26-2:27|Progress measure must evaluate to a boolean"}));
  TimedAutomataSystem fine;
  ErrorHandler fineErrors;
  const std::string xml = document("int i;", templ("P", "", "", location(0, "A")), "",
                                   "system P;\nprogress { i > 0 : i + 1; i; }");
  loadXmlModelFromMemory(xml.c_str(), &fineErrors, &fine, true);
  EXPECT_TRUE(fineErrors.getErrors().empty());
  // Both measures, with and without a condition, are kept, and the measure i + 1 of the first is
  // typed INT.
  ASSERT_EQ(fine.getGlobals().progress.size(), 2u);
  EXPECT_EQ(fine.getGlobals().progress.front().measure.getType(), type_t::INT);
}

} // namespace
} // namespace testing
} // namespace ZOLT

// The model grammar, new and older syntax: the callbacks each construct
// makes, in order, and the texts of the error productions.

#include "grammar_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ZOLT {
namespace testing {
namespace {

using Strings = std::vector<std::string>;

// One case of the table tests: `text` is parsed as `part`, in the new syntax when `newSyntax` is
// set, and the run must log exactly `calls` in order and exactly `errors`. Several cases carry
// errors and still expect the default `result` of 0, because recovery lets the parse finish.
struct ModelCase {
  const char *text;
  ModelPart part;
  bool newSyntax;
  Strings calls;
  Strings errors; // "message@F.C-L.E"
  // Only two cases below set this field: one older-syntax parameter list expects 3, and an
  // invariant whose recovery cannot go on expects -1.
  int32_t result = 0;
};

// Each case gets a fresh ParseRun, so no calls or errors carry over between cases. The checks use
// EXPECT, so a case reports a wrong result, wrong calls and wrong errors together, and streaming
// the text names the failing case.
void check(const ModelCase &c) {
  ParseRun run;
  parseModel(run, c.text, c.part, c.newSyntax);
  EXPECT_EQ(run.result, c.result) << c.text;
  EXPECT_EQ(run.calls(), c.calls) << c.text;
  EXPECT_EQ(run.diagnostics(), c.errors) << c.text;
}

// Callbacks come in postfix order: the type comes first, then each initializer and array size,
// then declVar. In these cases the second declVar argument equals the number of array sizes, and
// the third is 1 exactly where an initializer follows. The prefixes are logged in typeName's first
// argument: urgent alone gives 2 and broadcast alone 4, so both together give 6.
TEST(ModelGrammar, VariableDeclarations) {
  const ModelCase cases[] = {
      {"int x = 5, y[3];",
       part::DECLARATIONS,
       true,
       {"typeName(0,int,0)", "exprNar(5)", "declVar(x,0,1)", "exprNar(3)", "declVar(y,1,0)",
        "declVarEnd()"},
       {}},
      {"const int N = 2;",
       part::DECLARATIONS,
       true,
       {"typeName(1,int,0)", "exprNar(2)", "declVar(N,0,1)", "declVarEnd()"},
       {}},
      {"urgent broadcast chan c; urgent chan u; broadcast chan b; meta int m;",
       part::DECLARATIONS,
       true,
       {"typeName(6,chan,0)", "declVar(c,0,0)", "declVarEnd()", "typeName(2,chan,0)",
        "declVar(u,0,0)", "declVarEnd()", "typeName(4,chan,0)", "declVar(b,0,0)", "declVarEnd()",
        "typeName(8,int,0)", "declVar(m,0,0)", "declVarEnd()"},
       {}},
      {"int[0,5] v; scalar[3] s;",
       part::DECLARATIONS,
       true,
       {"exprNar(0)", "exprNar(5)", "typeName(0,int,2)", "declVar(v,0,0)", "declVarEnd()",
        "exprNar(3)", "typeName(0,scalar,1)", "declVar(s,0,0)", "declVarEnd()"},
       {}},
      {"struct { int a, b; bool c[2]; } s;",
       part::DECLARATIONS,
       true,
       {"typeName(0,int,0)", "structField(a,0)", "structField(b,0)", "structFieldEnd()",
        "typeName(0,bool,0)", "exprNar(2)", "structField(c,1)", "structFieldEnd()",
        "typeStruct(0,3)", "declVar(s,0,0)", "declVarEnd()"},
       {}},
      {"int a[2] = { 1, x: 2 };",
       part::DECLARATIONS,
       true,
       {"typeName(0,int,0)", "exprNar(2)", "exprNar(1)", "declFieldInit()", "exprNar(2)",
        "declFieldInit(x)", "declInitialieserList(2)", "declVar(a,1,1)", "declVarEnd()"},
       {}},
      {"int a[] ;",
       part::DECLARATIONS,
       true,
       {"typeName(0,int,0)", "exprNar(1)", "declVar(a,1,0)", "declVarEnd()"},
       {"syntax error, unexpected ']'@1.7-1.8", "constant expression expected@1.7-1.8"}},
      {"typedef int[0,3] T[2], U;",
       part::DECLARATIONS,
       true,
       {"exprNar(0)", "exprNar(3)", "typeName(0,int,2)", "exprNar(2)", "declTypeDef(T,1)",
        "declTypeDef(U,0)", "declTypeDefEnd()"},
       {}},
      {"struct { int ; } s;",
       part::DECLARATIONS,
       true,
       {"typeName(0,int,0)", "typeStruct(0,0)", "declVar(s,0,0)", "declVarEnd()"},
       {"syntax error, unexpected ';', expecting T_ID or T_TYPENAME@1.14-1.15",
        "member declarations expected@1.14-1.15"}},
      {"before_update { x = 1 } after_update { y = 2, z }",
       part::DECLARATIONS,
       true,
       {"exprId(x)", "exprNar(1)", "exprAssignment(40)", "beforeUpdate()", "exprId(y)",
        "exprNar(2)", "exprAssignment(40)", "exprId(z)", "exprComma()", "afterUpdate()"},
       {}},
  };
  // Every case runs even after an earlier one fails, because check only uses EXPECT.
  for (const ModelCase &c : cases) {
    check(c);
  }
}

TEST(ModelGrammar, DeclarationSpans) {
  ParseRun run;
  parseModel(run, "int x;\n  const bool b = 1;", part::DECLARATIONS);
  EXPECT_EQ(run.spanOf("typeName(0,int,0)"), "1.1-1.4");
  EXPECT_EQ(run.spanOf("typeName(1,bool,0)"), "2.3-2.13");
  // "b = 1" fills columns 14 to 18, so the variable's span covers the name and its initializer but
  // not the ";" at column 19.
  EXPECT_EQ(run.spanOf("declVar(b,0,1)"), "2.14-2.19");
  // The end of the second declaration: from its type to the ";".
  EXPECT_EQ(describe(run.builder.log.back().position), "2.3-2.20");
}

// Parameters are logged before declFuncBegin, which carries the parameter count (2 for a and b).
// The reference parameter &a logs 1 as its second argument where b logs 0. An if with else logs
// ifBegin, the condition, the then-branch, ifElse, the else-branch and ifEnd(1).
TEST(ModelGrammar, Functions) {
  const ModelCase cases[] = {
      {"int f(int &a, bool b) { int x; x = a; if (b) return x; else return 0; }",
       part::DECLARATIONS,
       true,
       {"typeName(0,int,0)",  "typeName(0,int,0)",  "declParameter(a,1,0)",
        "declParameterEnd()", "typeName(0,bool,0)", "declParameter(b,0,0)",
        "declParameterEnd()", "declFuncBegin(f,2)", "typeName(0,int,0)",
        "declVar(x,0,0)",     "declVarEnd()",       "exprId(x)",
        "exprId(a)",          "exprAssignment(40)", "exprStatement()",
        "ifBegin()",          "exprId(b)",          "exprId(x)",
        "returnStatement(1)", "ifElse()",           "exprNar(0)",
        "returnStatement(1)", "ifEnd(1)",           "declFuncEnd()"},
       {}},
      {"void g() { return; }",
       part::DECLARATIONS,
       true,
       {"typeName(0,void,0)", "declFuncBegin(g,0)", "returnStatement(0)", "declFuncEnd()"},
       {}},
      // A bad statement is skipped up to its ";".
      {"void g() { x = ; y++; }",
       part::DECLARATIONS,
       true,
       {"typeName(0,void,0)", "declFuncBegin(g,0)", "exprId(x)", "exprId(y)", "exprPostIncrement()",
        "exprStatement()", "declFuncEnd()"},
       {"syntax error, unexpected ';'@1.16-1.17"}},
  };
  // Same table loop as above: each case is checked independently.
  for (const ModelCase &c : cases) {
    check(c);
  }
}

// Parameters and template sets are logged before procBegin, whose last argument here is the
// parameter count (1 for n, 0 without parameters). In the new syntax a template with no "(" still
// gets built, but "'(' expected" is reported. A state's invariant expression comes before
// procState, which then logs 1. Edges log 1 for "->" and 0 for "-u->". An edge written without a
// source takes the previous edge's source, as "-> c" becomes a,c. Each select variable logs its
// range and then procSelect.
TEST(ModelGrammar, Templates) {
  const ModelCase cases[] = {
      {"process P(int n) { state s; init s; }",
       part::DECLARATIONS,
       true,
       {"typeName(0,int,0)", "declParameter(n,0,0)", "declParameterEnd()", "procBegin(P,0,1)",
        "procState(s,0)", "procStateInit(s)", "procEnd()"},
       {}},
      {"process P { state s; init s; }",
       part::DECLARATIONS,
       true,
       {"procBegin(P,0,0)", "procState(s,0)", "procStateInit(s)", "procEnd()"},
       {"'(' expected@1.11-1.12"}},
      {"process P[i : int[0,3]][j : int[0,1]](const int n) { int k; state s; init s; }",
       part::DECLARATIONS,
       true,
       {"exprNar(0)", "exprNar(3)", "typeName(0,int,2)", "procTemplateSet(i)", "exprNar(0)",
        "exprNar(1)", "typeName(0,int,2)", "procTemplateSet(j)", "typeName(1,int,0)",
        "declParameter(n,0,0)", "declParameterEnd()", "procBegin(P,0,1)", "typeName(0,int,0)",
        "declVar(k,0,0)", "declVarEnd()", "procState(s,0)", "procStateInit(s)", "procEnd()"},
       {}},
      {"process P() { state a { x <= 2 }, b, c; commit a; urgent b; winning c; losing a, b; "
       "init a; }",
       part::DECLARATIONS,
       true,
       {"procBegin(P,0,0)", "exprId(x)", "exprNar(2)", "exprBinary(21)", "procState(a,1)",
        "procState(b,0)", "procState(c,0)", "procStateCommit(a)", "procStateUrgent(b)",
        "procStateWinning(c)", "procStateLosing(a)", "procStateLosing(b)", "procStateInit(a)",
        "procEnd()"},
       {}},
      {"process P() { state a, b, c, d, e; init a; trans a -> b { guard x > 1; sync c!; "
       "assign x = 0; }, -> c {}, d -u-> e { select i : int[0,3], j : int[0,1]; sync c?; }; }",
       part::DECLARATIONS,
       true,
       {"procBegin(P,0,0)",   "procState(a,0)",
        "procState(b,0)",     "procState(c,0)",
        "procState(d,0)",     "procState(e,0)",
        "procStateInit(a)",   "procEdgeBegin(a,b,1)",
        "exprId(x)",          "exprNar(1)",
        "exprBinary(25)",     "procGuard()",
        "exprId(c)",          "procSync(1)",
        "exprId(x)",          "exprNar(0)",
        "exprAssignment(40)", "procUpdate()",
        "procEdgeEnd(a,b)",   "procEdgeBegin(a,c,1)",
        "procEdgeEnd(a,c)",   "procEdgeBegin(d,e,0)",
        "exprNar(0)",         "exprNar(3)",
        "typeName(0,int,2)",  "procSelect(i)",
        "exprNar(0)",         "exprNar(1)",
        "typeName(0,int,2)",  "procSelect(j)",
        "exprId(c)",          "procSync(0)",
        "procEdgeEnd(d,e)",   "procEnd()"},
       {}},
      // An edge list may go on from an uncontrollable edge without source.
      {"process P() { state a, b; init a; trans a -u-> b {}, -u-> a {}; }",
       part::DECLARATIONS,
       true,
       {"procBegin(P,0,0)", "procState(a,0)", "procState(b,0)", "procStateInit(a)",
        "procEdgeBegin(a,b,0)", "procEdgeEnd(a,b)", "procEdgeBegin(a,a,0)", "procEdgeEnd(a,a)",
        "procEnd()"},
       {}},
  };
  // Each template case goes through check on its own.
  for (const ModelCase &c : cases) {
    check(c);
  }
}

// The spans are traced below on this six-line text, which contains no errors.
TEST(ModelGrammar, TemplateSpans) {
  ParseRun run;
  parseModel(run,
             "process P() {\n"
             "  state a, b;\n"
             "  init a;\n"
             "  trans a -> b { guard x; },\n"
             "    -> a { };\n"
             "}",
             part::DECLARATIONS);
  EXPECT_TRUE(run.messages().empty());
  // "process P()" fills columns 1 to 11.
  EXPECT_EQ(run.spanOf("procBegin(P,0,0)"), "1.1-1.12");
  // Only the name is covered: "b" sits at column 12 of "  state a, b;".
  EXPECT_EQ(run.spanOf("procState(b,0)"), "2.12-2.13");
  // "init a;" fills columns 3 to 9, so the ";" is included.
  EXPECT_EQ(run.spanOf("procStateInit(a)"), "3.3-3.10");
  EXPECT_EQ(run.spanOf("procEdgeBegin(a,b,1)"), "4.9-4.15");
  // The guard span is only the expression "x" at column 24, not the keyword.
  EXPECT_EQ(run.spanOf("procGuard()"), "4.24-4.25");
  // From the source to the end of the (here: missing) synchronisation.
  EXPECT_EQ(run.spanOf("procEdgeEnd(a,b)"), "4.9-4.26");
  EXPECT_EQ(run.spanOf("procEdgeBegin(a,a,1)"), "5.5-5.9");
  EXPECT_EQ(run.spanOf("procEnd()"), "1.14-5.14");
}

// Each error reports a generic syntax error and then the text of an error production at the same
// span, unless noted otherwise. After that, recovery resumes, so the later "init a" and procEnd
// are still logged. An empty invariant logs procState(a,0), as if the state had none. The
// direction of a synchronisation is logged from the sign that was expected, even when it is
// missing. In the last case the production's text points one token past the syntax error: the
// error is at y, column 55, and the text at the ";", column 56.
TEST(ModelGrammar, TemplateErrors) {
  const ModelCase cases[] = {
      {"process P() { state ; init a; }",
       part::DECLARATIONS,
       true,
       {"procBegin(P,0,0)", "procStateInit(a)", "procEnd()"},
       {"syntax error, unexpected ';', expecting T_ID@1.21-1.22",
        "state declaration expected@1.21-1.22"}},
      {"process P() { state a b; init a; }",
       part::DECLARATIONS,
       true,
       {"procBegin(P,0,0)", "procState(a,0)", "procStateInit(a)", "procEnd()"},
       {"syntax error, unexpected T_ID, expecting ';' or ','@1.23-1.24", "';' expected@1.23-1.24"}},
      {"process P() { state a { } ; init a; }",
       part::DECLARATIONS,
       true,
       {"procBegin(P,0,0)", "procState(a,0)", "procStateInit(a)", "procEnd()"},
       {"syntax error, unexpected '}'@1.25-1.26", "invariant expression expected@1.25-1.26"}},
      {"process P() { state a; commit 1; init a; }",
       part::DECLARATIONS,
       true,
       {"procBegin(P,0,0)", "procState(a,0)", "procStateInit(a)", "procEnd()"},
       {"syntax error, unexpected T_NAT, expecting T_ID@1.31-1.32",
        "state identifier expected@1.31-1.32"}},
      {"process P() { state a; urgent a a; init a; }",
       part::DECLARATIONS,
       true,
       {"procBegin(P,0,0)", "procState(a,0)", "procStateUrgent(a)", "procStateInit(a)",
        "procEnd()"},
       {"syntax error, unexpected T_ID, expecting ';' or ','@1.33-1.34", "';' expected@1.33-1.34"}},
      {"process P() { state a; init a; trans 1; }",
       part::DECLARATIONS,
       true,
       {"procBegin(P,0,0)", "procState(a,0)", "procStateInit(a)", "procEnd()"},
       {"syntax error, unexpected T_NAT, expecting T_ID@1.38-1.39", "';' expected@1.38-1.39"}},
      {"process P() { state a; init a; trans a -> a { sync c x!; }; }",
       part::DECLARATIONS,
       true,
       {"procBegin(P,0,0)", "procState(a,0)", "procStateInit(a)", "procEdgeBegin(a,a,1)",
        "exprId(c)", "procSync(1)", "procEdgeEnd(a,a)", "procEnd()"},
       {"syntax error, unexpected T_ID@1.54-1.55", "'!' expected@1.54-1.55"}},
      {"process P() { state a; init a; trans a -> a { sync c x?; }; }",
       part::DECLARATIONS,
       true,
       {"procBegin(P,0,0)", "procState(a,0)", "procStateInit(a)", "procEdgeBegin(a,a,1)",
        "exprId(c)", "procSync(0)", "procEdgeEnd(a,a)", "procEnd()"},
       {"syntax error, unexpected T_ID@1.54-1.55", "'?' expected@1.54-1.55"}},
      // Guard and synchronisation texts come at the current token.
      {"process P() { state a; init a; trans a -> a { guard ; sync ; assign ; }; }",
       part::DECLARATIONS,
       true,
       {"procBegin(P,0,0)", "procState(a,0)", "procStateInit(a)", "procEdgeBegin(a,a,1)",
        "procEdgeEnd(a,a)", "procEnd()"},
       // Fewer than three tokens are shifted between the errors, so only
       // the first one is reported; each text moves the remembered
       // position to the current token.
       {"syntax error, unexpected ';'@1.53-1.54", "guard expression expected@1.53-1.54",
        "synchronization expression expected@1.60-1.61",
        "assignment expression expected@1.60-1.61"}},
      {"process P() { state a; init a; trans a -> a { guard x y; sync c! d; }; }",
       part::DECLARATIONS,
       true,
       {"procBegin(P,0,0)", "procState(a,0)", "procStateInit(a)", "procEdgeBegin(a,a,1)",
        "exprId(x)", "procGuard()", "exprId(c)", "procSync(1)", "procEdgeEnd(a,a)", "procEnd()"},
       {"syntax error, unexpected T_ID@1.55-1.56", "';' expected@1.56-1.57",
        "syntax error, unexpected T_ID, expecting ';'@1.66-1.67", "';' expected@1.67-1.68"}},
  };
  // Each error case is checked alone, with a fresh run.
  for (const ModelCase &c : cases) {
    check(c);
  }
}

// Each argument logs exprArg with its zero-based index after its expression. instantiationEnd
// repeats the names and gives the argument count. When the argument list breaks, no
// instantiationEnd is logged. In a priority list the first name logs priorityFirst, a following
// "==" logs priorityEqual and a "<" logs priorityLess. A progress entry "x : y" logs
// declProgress(1) after both expressions, and a bare "z" logs declProgress(0).
TEST(ModelGrammar, InstantiationAndSystem) {
  const ModelCase cases[] = {
      {"P1 = P(1); P2 := Q(x, 2 + 3);",
       part::INSTANTIATION,
       true,
       {"instantiationBegin(P1,P)", "exprNar(1)", "exprArg(0)", "instantiationEnd(P1,P,1)",
        "instantiationBegin(P2,Q)", "exprId(x)", "exprArg(0)", "exprNar(2)", "exprNar(3)",
        "exprBinary(0)", "exprArg(1)", "instantiationEnd(P2,Q,2)"},
       {}},
      {"P1 = P(1 2);",
       part::INSTANTIATION,
       true,
       {"instantiationBegin(P1,P)", "exprNar(1)", "exprArg(0)"},
       {"syntax error, unexpected T_NAT, expecting ')' or ','@1.10-1.11",
        "'=' expected@1.10-1.11"}},
      {"system A, B;", part::SYSTEM, true, {"process(A)", "process(B)"}, {}},
      {"chan_priority a == b < c; proc_priority p < q; system A;",
       part::SYSTEM,
       true,
       {"priorityFirst(a)", "priorityEqual(b)", "priorityLess(c)", "priorityFirst(p)",
        "priorityLess(q)", "process(A)"},
       {}},
      {"system A; progress { x : y; z; }",
       part::SYSTEM,
       true,
       {"process(A)", "exprId(x)", "exprId(y)", "declProgress(1)", "exprId(z)", "declProgress(0)"},
       {}},
      {"system ;",
       part::SYSTEM,
       true,
       {},
       {"syntax error, unexpected ';', expecting T_ID@1.8-1.9",
        "process identifiers expected@1.8-1.9"}},
  };
  // Each instantiation and system case runs through check.
  for (const ModelCase &c : cases) {
    check(c);
  }
}

// Traced on "P1 = P(1);": "P1 = P" fills columns 1 to 6, the argument is column 8, and the ";" is
// column 10.
TEST(ModelGrammar, InstantiationSpans) {
  ParseRun run;
  parseModel(run, "P1 = P(1);", part::INSTANTIATION);
  EXPECT_EQ(run.spanOf("instantiationBegin(P1,P)"), "1.1-1.7");
  EXPECT_EQ(run.spanOf("exprArg(0)"), "1.8-1.9");
  EXPECT_EQ(run.spanOf("instantiationEnd(P1,P,1)"), "1.1-1.11");
}

// The builder is set to throw from priorityLess. The message becomes a diagnostic at "bb" (columns
// 19 to 20), and the call is still logged. Parsing goes on to process(A), and the result stays 0.
TEST(ModelGrammar, PriorityCallbackThatThrowsIsReportedAtTheName) {
  ParseRun run;
  run.builder.failOn = "priorityLess";
  run.builder.failText = "Priority syntax disabled";
  parseModel(run, "chan_priority a < bb; system A;", part::SYSTEM);
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.diagnostics(), (Strings{"Priority syntax disabled@1.19-1.21"}));
  EXPECT_EQ(run.calls(), (Strings{"priorityFirst(a)", "priorityLess(bb)", "process(A)"}));
}

// In the older syntax, "const N 5" needs no "=" and no type and logs typeName(1,int,0).
// Initializer entries without names log declFieldInit(). Parameter groups are separated by ";",
// and each group ends with declParameterEnd. A comma in a guard or invariant logs one
// exprBinary(10) after both operands. Invariants accept "=<" and "=>". Every state without an
// invariant logs exprTrue() before procState. New-only words are renamed with a leading "_".
// Assignments use ":=".
TEST(ModelGrammar, OlderSyntax) {
  const ModelCase cases[] = {
      {"const N 5, M[2] {1, 2};",
       part::DECLARATIONS,
       false,
       {"typeName(1,int,0)", "exprNar(5)", "declVar(N,0,1)", "exprNar(2)", "exprNar(1)",
        "declFieldInit()", "exprNar(2)", "declFieldInit()", "declInitialieserList(2)",
        "declVar(M,1,1)", "declVarEnd()"},
       {}},
      {"int a, b[2]; const c",
       part::PARAMETERS,
       false,
       {"typeName(0,int,0)", "declParameter(a,1,0)", "exprNar(2)", "declParameter(b,0,1)",
        "declParameterEnd()", "typeName(1,int,0)", "declParameter(c,0,0)", "declParameterEnd()"},
       {},
       3},
      {"x > 1, y < 2",
       part::GUARD,
       false,
       {"exprId(x)", "exprNar(1)", "exprBinary(25)", "exprId(y)", "exprNar(2)", "exprBinary(20)",
        "exprBinary(10)", "procGuard()"},
       {}},
      {"x =< 1, y => 2",
       part::INVARIANT,
       false,
       {"exprId(x)", "exprNar(1)", "exprBinary(21)", "exprId(y)", "exprNar(2)", "exprBinary(24)",
        "exprBinary(10)"},
       {}},
      {"process P { state a; init a; }",
       part::DECLARATIONS,
       false,
       {"procBegin(P,0,0)", "exprTrue()", "procState(a,0)", "procStateInit(a)", "procEnd()"},
       {}},
      {"process P(int v; const k) { int w; state a { x < 1, v > 0 }, b; commit b; init a; "
       "trans a -> b { guard x > 1; sync c!; assign x := 0; }, -> a { }, b -> a { sync c?; }; }",
       part::DECLARATIONS,
       false,
       {"typeName(0,int,0)",
        "declParameter(v,1,0)",
        "declParameterEnd()",
        "typeName(1,int,0)",
        "declParameter(k,0,0)",
        "declParameterEnd()",
        "procBegin(P,0,2)",
        "typeName(0,int,0)",
        "declVar(w,0,0)",
        "declVarEnd()",
        "exprId(x)",
        "exprNar(1)",
        "exprBinary(20)",
        "exprId(v)",
        "exprNar(0)",
        "exprBinary(25)",
        "exprBinary(10)",
        "procState(a,1)",
        "exprTrue()",
        "procState(b,0)",
        "procStateCommit(b)",
        "procStateInit(a)",
        "procEdgeBegin(a,b,1)",
        "exprId(x)",
        "exprNar(1)",
        "exprBinary(25)",
        "procGuard()",
        "exprId(c)",
        "procSync(1)",
        "exprId(x)",
        "exprNar(0)",
        "exprAssignment(40)",
        "procUpdate()",
        "procEdgeEnd(a,b)",
        "procEdgeBegin(a,a,1)",
        "procEdgeEnd(a,a)",
        "procEdgeBegin(b,a,1)",
        "exprId(c)",
        "procSync(0)",
        "procEdgeEnd(b,a)",
        "procEnd()"},
       {}},
      // New-only words are identifiers in the older syntax.
      {"int select, meta;",
       part::DECLARATIONS,
       false,
       {"typeName(0,int,0)", "declVar(_select,0,0)", "declVar(_meta,0,0)", "declVarEnd()"},
       {}},
      {"i : int[0,3]",
       part::SELECT,
       false,
       {"exprNar(0)", "exprNar(3)", "typeName(0,int,2)", "procSelect(i)"},
       {}},
      {"c!", part::SYNC, false, {"exprId(c)", "procSync(1)"}, {}},
      {"x := 1, y := 2",
       part::ASSIGN,
       false,
       {"exprId(x)", "exprNar(1)", "exprAssignment(40)", "exprId(y)", "exprNar(2)",
        "exprAssignment(40)", "exprComma()", "procUpdate()"},
       {}},
      {"int x; const y 1;",
       part::LOCAL_DECLARATIONS,
       false,
       {"typeName(0,int,0)", "declVar(x,0,0)", "declVarEnd()", "typeName(1,int,0)", "exprNar(1)",
        "declVar(y,0,1)", "declVarEnd()"},
       {}},
      {"P1 := P(1);",
       part::INSTANTIATION,
       false,
       {"instantiationBegin(P1,P)", "exprNar(1)", "exprArg(0)", "instantiationEnd(P1,P,1)"},
       {}},
      {"system P1;", part::SYSTEM, false, {"process(P1)"}, {}},
  };
  // Each older-syntax case is checked with its own flag of false.
  for (const ModelCase &c : cases) {
    check(c);
  }
}

// Errors in the template head still end in a full template: procBegin is logged, under the name
// "_" when no name could be read. The body follows as usual, with exprTrue for each state without
// an invariant. In the older syntax "trans 1" reports "edge declaration expected", where the new
// syntax reports "';' expected".
TEST(ModelGrammar, OlderTemplateHeadErrors) {
  const ModelCase cases[] = {
      {"process P(1) { state a; init a; }",
       part::DECLARATIONS,
       false,
       {"procBegin(P,0,0)", "exprTrue()", "procState(a,0)", "procStateInit(a)", "procEnd()"},
       {"syntax error, unexpected T_NAT@1.11-1.12", "parameters expected@1.11-1.12"}},
      {"process P() x { state a; init a; }",
       part::DECLARATIONS,
       false,
       {"procBegin(P,0,0)", "exprTrue()", "procState(a,0)", "procStateInit(a)", "procEnd()"},
       {"syntax error, unexpected T_ID, expecting '{'@1.13-1.14", "'{' expected@1.13-1.14"}},
      {"process P x { state a; init a; }",
       part::DECLARATIONS,
       false,
       {"procBegin(P,0,0)", "exprTrue()", "procState(a,0)", "procStateInit(a)", "procEnd()"},
       {"syntax error, unexpected T_ID, expecting '(' or '{'@1.11-1.12",
        "'(' or '{' expected@1.11-1.12"}},
      {"process 3 { state a; init a; }",
       part::DECLARATIONS,
       false,
       {"procBegin(_,0,0)", "exprTrue()", "procState(a,0)", "procStateInit(a)", "procEnd()"},
       {"syntax error, unexpected T_NAT, expecting T_ID or T_TYPENAME@1.9-1.10",
        "process identifiers expected@1.9-1.10"}},
      {"process P() { state a; init a; trans a -> a { guard x y; }; }",
       part::DECLARATIONS,
       false,
       {"procBegin(P,0,0)", "exprTrue()", "procState(a,0)", "procStateInit(a)",
        "procEdgeBegin(a,a,1)", "exprId(x)", "procGuard()", "procEdgeEnd(a,a)", "procEnd()"},
       {"syntax error, unexpected T_ID, expecting ';' or ','@1.55-1.56", "';' expected@1.55-1.56"}},
      // The invariant resumes at the ",", but what follows it cannot be
      // read any more: the parse fails.
      {"x y, z",
       part::INVARIANT,
       false,
       {"exprId(x)"},
       {"syntax error, unexpected T_ID@1.3-1.4", "invariant expression expected@1.3-1.4"},
       -1},
      {"process P() { state a; init a; trans 1; }",
       part::DECLARATIONS,
       false,
       {"procBegin(P,0,0)", "exprTrue()", "procState(a,0)", "procStateInit(a)", "procEnd()"},
       {"syntax error, unexpected T_NAT, expecting T_ID@1.38-1.39",
        "edge declaration expected@1.38-1.39"}},
  };
  // Each head-error case goes through check.
  for (const ModelCase &c : cases) {
    check(c);
  }
}

} // namespace
} // namespace testing
} // namespace ZOLT

// Whole text models in both syntaxes, and every part of a model handed over
// on its own, parse through the entry points.

#include "grammar_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ZOLT {
namespace testing {
namespace {

using Strings = std::vector<std::string>;

const char *const newModel =
    "clock x; chan c; int[0,5] n = 0; const int MAX = 3;\n"
    "process P(const int id) {\n"
    "  int[0,3] k;\n"
    "  state idle { x <= 5 }, busy;\n"
    "  commit busy;\n"
    "  init idle;\n"
    "  trans idle -> busy { guard x >= 1 && n < MAX; sync c!; assign x = 0, n = n + id; },\n"
    "        busy -> idle { };\n"
    "}\n"
    "process Q() { state wait; init wait; trans wait -> wait { sync c?; }; }\n"
    "P1 = P(1);\n"
    "system P1, Q;\n";

TEST(WholeModel, NewSyntax) {
  ParseRun run;
  // The call passes no syntax flag, and the expected calls below show that this parses the new
  // syntax. Success means a zero result, an empty error list and exactly the callback sequence
  // listed.
  parseModel(run, newModel, part::MODEL);
  EXPECT_EQ(run.result, 0);
  EXPECT_FALSE(run.errors.hasErrors());
  // Calls arrive in postfix order: bounds before their type, an initialiser before its variable,
  // operands before their operator. For example, int[0,5] n = 0 gives exprNar(0) and exprNar(5),
  // then typeName(0,int,2), whose last argument matches the two bounds just pushed. Then
  // exprNar(0) and declVar(n,0,1) follow, whose last argument is 1 with an initialiser and 0
  // without, as for x. A const prefix turns the first typeName argument from 0 into 1, as for MAX
  // and id. An invariant comes before its state, so procState(idle,1) follows x <= 5 while busy
  // gives procState(busy,0).
  const Strings expected = {"typeName(0,clock,0)",
                            "declVar(x,0,0)",
                            "declVarEnd()",
                            "typeName(0,chan,0)",
                            "declVar(c,0,0)",
                            "declVarEnd()",
                            "exprNar(0)",
                            "exprNar(5)",
                            "typeName(0,int,2)",
                            "exprNar(0)",
                            "declVar(n,0,1)",
                            "declVarEnd()",
                            "typeName(1,int,0)",
                            "exprNar(3)",
                            "declVar(MAX,0,1)",
                            "declVarEnd()",
                            "typeName(1,int,0)",
                            "declParameter(id,0,0)",
                            "declParameterEnd()",
                            "procBegin(P,0,1)",
                            "exprNar(0)",
                            "exprNar(3)",
                            "typeName(0,int,2)",
                            "declVar(k,0,0)",
                            "declVarEnd()",
                            "exprId(x)",
                            "exprNar(5)",
                            "exprBinary(21)",
                            "procState(idle,1)",
                            "procState(busy,0)",
                            "procStateCommit(busy)",
                            "procStateInit(idle)",
                            "procEdgeBegin(idle,busy,1)",
                            "exprId(x)",
                            "exprNar(1)",
                            "exprBinary(24)",
                            "exprId(n)",
                            "exprId(MAX)",
                            "exprBinary(20)",
                            "exprBinary(10)",
                            "procGuard()",
                            "exprId(c)",
                            "procSync(1)",
                            "exprId(x)",
                            "exprNar(0)",
                            "exprAssignment(40)",
                            "exprId(n)",
                            "exprId(n)",
                            "exprId(id)",
                            "exprBinary(0)",
                            "exprAssignment(40)",
                            "exprComma()",
                            "procUpdate()",
                            "procEdgeEnd(idle,busy)",
                            "procEdgeBegin(busy,idle,1)",
                            "procEdgeEnd(busy,idle)",
                            "procEnd()",
                            "procBegin(Q,0,0)",
                            "procState(wait,0)",
                            "procStateInit(wait)",
                            "procEdgeBegin(wait,wait,1)",
                            "exprId(c)",
                            "procSync(0)",
                            "procEdgeEnd(wait,wait)",
                            "procEnd()",
                            "instantiationBegin(P1,P)",
                            "exprNar(1)",
                            "exprArg(0)",
                            "instantiationEnd(P1,P,1)",
                            "process(P1)",
                            "process(Q)",
                            "modelEnd()"};
  EXPECT_EQ(run.calls(), expected);
  // Spans read row.column-row.column. The model starts at row 1, column 1 and ends at column 14 of
  // row 12, one past the semicolon that closes the 13 characters of system P1, Q;.
  EXPECT_EQ(run.spanOf("modelEnd()"), "1.1-12.14");
  // P's procEnd starts at column 26 of row 2, just after the opening brace of process P(const int
  // id) {. It ends at column 26 of row 8, just after busy -> idle { };, so the closing brace on
  // row 9 lies outside it.
  EXPECT_EQ(run.spanOf("procEnd()"), "2.26-8.26");
}

// This model covers the forms the first one lacks: a struct typedef, a named-field initialiser, a
// function, a before_update block, a process with a template set, channel priorities and a
// progress block.
TEST(WholeModel, NewSyntaxWithFunctionsPrioritiesAndProgress) {
  const char *text = "typedef struct { int a; bool b; } R;\n"
                     "R r = { a: 1, b: true };\n"
                     "int f(int v) { return v + 1; }\n"
                     "before_update { r.a = f(r.a) }\n"
                     "process P[i : int[0,1]]() { state s; init s; }\n"
                     "chan_priority c < d;\n"
                     "system P;\n"
                     "progress { r.a; }\n";
  ParseRun run;
  // R is put into the builder's type set before parsing, so the R in the second row can be read as
  // a type name. The expected calls show it as typeName(0,R,0).
  run.builder.types.insert("R");
  parseModel(run, text, part::MODEL);
  EXPECT_EQ(run.result, 0);
  EXPECT_FALSE(run.errors.hasErrors());
  // Each struct field gives typeName, structField and structFieldEnd, then typeStruct(0,2) counts
  // the two fields. The initialiser pushes each value before the declFieldInit of its field and
  // ends with declInitialieserList(2), spelled as the builder names it. For f, the return type
  // comes first, then the parameter, then declFuncBegin(f,1). The template set's range and type
  // come before procTemplateSet(i), all ahead of procBegin(P,0,0), so P has no ordinary
  // parameters.
  const Strings expected = {"typeName(0,int,0)",
                            "structField(a,0)",
                            "structFieldEnd()",
                            "typeName(0,bool,0)",
                            "structField(b,0)",
                            "structFieldEnd()",
                            "typeStruct(0,2)",
                            "declTypeDef(R,0)",
                            "declTypeDefEnd()",
                            "typeName(0,R,0)",
                            "exprNar(1)",
                            "declFieldInit(a)",
                            "exprTrue()",
                            "declFieldInit(b)",
                            "declInitialieserList(2)",
                            "declVar(r,0,1)",
                            "declVarEnd()",
                            "typeName(0,int,0)",
                            "typeName(0,int,0)",
                            "declParameter(v,0,0)",
                            "declParameterEnd()",
                            "declFuncBegin(f,1)",
                            "exprId(v)",
                            "exprNar(1)",
                            "exprBinary(0)",
                            "returnStatement(1)",
                            "declFuncEnd()",
                            "exprId(r)",
                            "exprDot(a)",
                            "exprId(f)",
                            "exprCallBegin()",
                            "exprId(r)",
                            "exprDot(a)",
                            "exprArg(0)",
                            "exprCallEnd(1)",
                            "exprAssignment(40)",
                            "beforeUpdate()",
                            "exprNar(0)",
                            "exprNar(1)",
                            "typeName(0,int,2)",
                            "procTemplateSet(i)",
                            "procBegin(P,0,0)",
                            "procState(s,0)",
                            "procStateInit(s)",
                            "procEnd()",
                            "priorityFirst(c)",
                            "priorityLess(d)",
                            "process(P)",
                            "exprId(r)",
                            "exprDot(a)",
                            "declProgress(0)",
                            "modelEnd()"};
  EXPECT_EQ(run.calls(), expected);
}

// This is a model of the same kind in the older syntax. It uses an untyped const, =< and =>, a
// comma between guard conjuncts, := for assignment and instantiation, semicolon-separated
// parameters and an edge with no source.
TEST(WholeModel, OlderSyntax) {
  const char *text = "clock x; chan c; const MAX 3;\n"
                     "process P(const id; int v) {\n"
                     "  state idle { x =< 5 }, busy;\n"
                     "  commit busy;\n"
                     "  init idle;\n"
                     "  trans idle -> busy { guard x => 1, v < MAX; sync c!; assign x := 0; },\n"
                     "        -> idle { };\n"
                     "}\n"
                     "P1 := P(1, 2);\n"
                     "system P1;\n";
  ParseRun run;
  // The fourth argument false selects the older syntax; the other calls pass true or leave the
  // argument out to get the new one.
  parseModel(run, text, part::MODEL, false);
  EXPECT_EQ(run.result, 0);
  EXPECT_FALSE(run.errors.hasErrors());
  // The older forms map onto the new calls. const MAX 3 and const id get an implied int,
  // typeName(1,int,0). x => 1, v < MAX ends in the same exprBinary(10) that && gives in the new
  // model. -> idle { } reuses the previous source, giving procEdgeBegin(idle,idle,1). Unlike the
  // new syntax, busy, which has no invariant, still gets exprTrue() before procState(busy,0). P(1,
  // 2) pushes one exprArg per argument, indexed 0 and 1, and instantiationEnd carries the count 2.
  const Strings expected = {"typeName(0,clock,0)",
                            "declVar(x,0,0)",
                            "declVarEnd()",
                            "typeName(0,chan,0)",
                            "declVar(c,0,0)",
                            "declVarEnd()",
                            "typeName(1,int,0)",
                            "exprNar(3)",
                            "declVar(MAX,0,1)",
                            "declVarEnd()",
                            "typeName(1,int,0)",
                            "declParameter(id,0,0)",
                            "declParameterEnd()",
                            "typeName(0,int,0)",
                            "declParameter(v,1,0)",
                            "declParameterEnd()",
                            "procBegin(P,0,2)",
                            "exprId(x)",
                            "exprNar(5)",
                            "exprBinary(21)",
                            "procState(idle,1)",
                            "exprTrue()",
                            "procState(busy,0)",
                            "procStateCommit(busy)",
                            "procStateInit(idle)",
                            "procEdgeBegin(idle,busy,1)",
                            "exprId(x)",
                            "exprNar(1)",
                            "exprBinary(24)",
                            "exprId(v)",
                            "exprId(MAX)",
                            "exprBinary(20)",
                            "exprBinary(10)",
                            "procGuard()",
                            "exprId(c)",
                            "procSync(1)",
                            "exprId(x)",
                            "exprNar(0)",
                            "exprAssignment(40)",
                            "procUpdate()",
                            "procEdgeEnd(idle,busy)",
                            "procEdgeBegin(idle,idle,1)",
                            "procEdgeEnd(idle,idle)",
                            "procEnd()",
                            "instantiationBegin(P1,P)",
                            "exprNar(1)",
                            "exprArg(0)",
                            "exprNar(2)",
                            "exprArg(1)",
                            "instantiationEnd(P1,P,2)",
                            "process(P1)",
                            "modelEnd()"};
  EXPECT_EQ(run.calls(), expected);
}

TEST(WholeModel, NewSyntaxIsNotTheOlderOne) {
  // The older syntax's constant form is a syntax error in the new one,
  // and the new syntax's functions are one in the older one.
  ParseRun older;
  parseModel(older, "const N 5; system P;", part::MODEL, true);
  EXPECT_TRUE(older.errors.hasErrors());
  ParseRun newer;
  parseModel(newer, "int f() { return 1; } system P;", part::MODEL, false);
  EXPECT_EQ(newer.result, -1);
}

// Each case is one part parsed alone: its text, the part selector, the result the entry point must
// return and the exact builder calls. The result is 0 in every case except PARAMETERS, whose
// expected 2 equals the number of parameters in its text.
struct PartCase {
  const char *text;
  ModelPart part;
  int32_t result;
  Strings calls;
};

// Every part of a model, as the XML reader hands them over, in the new
// syntax.
TEST(WholeModel, EveryPartOnItsOwn) {
  // A part emits only its own calls and no modelEnd(). LOCAL_DECLARATIONS accepts a typedef, and
  // an instantiation without arguments ends with count 0. For sync, c[i]! gives procSync(1) after
  // the exprArray() index, and c? gives procSync(0). In PROPERTY the three queries sit on separate
  // rows, and each ends with a property call whose second argument runs 1, 2, 3. not deadlock
  // becomes exprDeadlock() followed by a unary operator.
  const PartCase cases[] = {
      {"int x; void f() { x++; }",
       part::DECLARATIONS,
       0,
       {"typeName(0,int,0)", "declVar(x,0,0)", "declVarEnd()", "typeName(0,void,0)",
        "declFuncBegin(f,0)", "exprId(x)", "exprPostIncrement()", "exprStatement()",
        "declFuncEnd()"}},
      {"int[0,3] k; typedef int T;",
       part::LOCAL_DECLARATIONS,
       0,
       {"exprNar(0)", "exprNar(3)", "typeName(0,int,2)", "declVar(k,0,0)", "declVarEnd()",
        "typeName(0,int,0)", "declTypeDef(T,0)", "declTypeDefEnd()"}},
      {"P1 = P();",
       part::INSTANTIATION,
       0,
       {"instantiationBegin(P1,P)", "instantiationEnd(P1,P,0)"}},
      {"system P1;", part::SYSTEM, 0, {"process(P1)"}},
      {"const int id, urgent chan &c",
       part::PARAMETERS,
       2,
       {"typeName(1,int,0)", "declParameter(id,0,0)", "declParameterEnd()", "typeName(2,chan,0)",
        "declParameter(c,1,0)", "declParameterEnd()"}},
      {"x <= 5", part::INVARIANT, 0, {"exprId(x)", "exprNar(5)", "exprBinary(21)"}},
      {"i : int[0,3]",
       part::SELECT,
       0,
       {"exprNar(0)", "exprNar(3)", "typeName(0,int,2)", "procSelect(i)"}},
      {"x >= 1 && n < MAX",
       part::GUARD,
       0,
       {"exprId(x)", "exprNar(1)", "exprBinary(24)", "exprId(n)", "exprId(MAX)", "exprBinary(20)",
        "exprBinary(10)", "procGuard()"}},
      {"c[i]!", part::SYNC, 0, {"exprId(c)", "exprId(i)", "exprArray()", "procSync(1)"}},
      {"c?", part::SYNC, 0, {"exprId(c)", "procSync(0)"}},
      {"x = 0, n = n + id",
       part::ASSIGN,
       0,
       {"exprId(x)", "exprNar(0)", "exprAssignment(40)", "exprId(n)", "exprId(n)", "exprId(id)",
        "exprBinary(0)", "exprAssignment(40)", "exprComma()", "procUpdate()"}},
      {"P1.busy && x > 2",
       part::EXPRESSION,
       0,
       {"exprId(P1)", "exprDot(busy)", "exprId(x)", "exprNar(2)", "exprBinary(25)",
        "exprBinary(10)"}},
      {"E<> P1.busy\nA[] not deadlock\nP1.busy --> P1.idle",
       part::PROPERTY,
       0,
       {"exprId(P1)", "exprDot(busy)", "property(60,1)", "exprDeadlock()", "exprUnary(30)",
        "property(63,2)", "exprId(P1)", "exprDot(busy)", "exprId(P1)", "exprDot(idle)",
        "property(64,3)"}},
  };
  // Property texts go through the query entry point, because only one query fits through the model
  // entry point.
  for (const PartCase &c : cases) {
    ParseRun run;
    if (c.part == part::PROPERTY) {
      parseQueries(run, c.text);
    } else {
      parseModel(run, c.text, c.part);
    }
    EXPECT_EQ(run.result, c.result) << c.text;
    EXPECT_EQ(run.calls(), c.calls) << c.text;
    // Beyond the result and calls, the run must record no message of any kind.
    EXPECT_TRUE(run.messages().empty()) << c.text;
  }
}

TEST(WholeModel, QueryPartThroughTheModelEntryPoint) {
  // A query list handed to parseModelText is parsed with the model's
  // syntax mask: line ends are no tokens, so only one query fits.
  ParseRun one;
  parseModel(one, "E<> a", part::PROPERTY);
  EXPECT_EQ(one.result, 0);
  // A single query ends with property(60,1), the same ending as E<> P1.busy on the first row of
  // the PROPERTY case.
  EXPECT_EQ(one.calls(), (Strings{"exprId(a)", "property(60,1)"}));

  ParseRun two;
  parseModel(two, "E<> a\nE<> b", part::PROPERTY);
  // Once the line end is dropped, the second query follows the first with nothing between them, so
  // the parse fails with -1.
  EXPECT_EQ(two.result, -1);
}

} // namespace
} // namespace testing
} // namespace ZOLT

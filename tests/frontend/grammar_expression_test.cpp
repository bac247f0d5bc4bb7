// The expression, statement and query grammar: precedence, the callbacks of
// each form, spans, error productions, and query lists.

#include "grammar_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ZOLT {
namespace testing {
namespace {

using Strings = std::vector<std::string>;

// Pairs one grammar input with the exact sequence of builder callbacks it must produce. Each
// callback is written as name(arguments), the way the recorded call list prints it.
struct ExpressionCase {
  const char *text;
  Strings calls;
};

// Runs every case in [begin, end) in a fresh ParseRun and requires success: result 0, the exact
// call list and no message at all. A case that recovers from an error therefore still fails here.
// Queries go through parseQueries, and every other part goes through parseModel.
void checkExpressions(const ExpressionCase *begin, const ExpressionCase *end, ModelPart part) {
  for (const ExpressionCase *c = begin; c != end; ++c) {
    ParseRun run;
    if (part == part::PROPERTY) {
      parseQueries(run, c->text);
    } else {
      parseModel(run, c->text, part);
    }
    EXPECT_EQ(run.result, 0) << c->text;
    EXPECT_EQ(run.calls(), c->calls) << c->text;
    EXPECT_TRUE(run.messages().empty()) << c->text;
  }
}

// Calls arrive in postfix order, so an operator's callback follows both operands. In "1 + 2 * 3"
// the product exprBinary(2) is built before the sum exprBinary(0), showing that * binds tighter.
// Assignments and ?: group to the right and "-" to the left. "<?" sits below "+" and above "<",
// and "not" binds looser than "==" and "=". "a imply b" is built as (not a) or b: exprUnary(30) on
// a, then exprBinary(11).
TEST(ExpressionGrammar, Precedence) {
  const ExpressionCase cases[] = {
      {"1 + 2 * 3", {"exprNar(1)", "exprNar(2)", "exprNar(3)", "exprBinary(2)", "exprBinary(0)"}},
      {"a - b - c", {"exprId(a)", "exprId(b)", "exprBinary(1)", "exprId(c)", "exprBinary(1)"}},
      {"a = b = c",
       {"exprId(a)", "exprId(b)", "exprId(c)", "exprAssignment(40)", "exprAssignment(40)"}},
      {"x < y == z", {"exprId(x)", "exprId(y)", "exprBinary(20)", "exprId(z)", "exprBinary(22)"}},
      {"a && b || c", {"exprId(a)", "exprId(b)", "exprBinary(10)", "exprId(c)", "exprBinary(11)"}},
      {"a | b ^ c & d",
       {"exprId(a)", "exprId(b)", "exprId(c)", "exprId(d)", "exprBinary(5)", "exprBinary(7)",
        "exprBinary(6)"}},
      {"a <? b + 1", {"exprId(a)", "exprId(b)", "exprNar(1)", "exprBinary(0)", "exprBinary(12)"}},
      {"a << b < c >? d",
       {"exprId(a)", "exprId(b)", "exprBinary(8)", "exprId(c)", "exprId(d)", "exprBinary(13)",
        "exprBinary(20)"}},
      {"a = b || c",
       {"exprId(a)", "exprId(b)", "exprId(c)", "exprBinary(11)", "exprAssignment(40)"}},
      {"a ? b : c = d",
       {"exprId(a)", "exprId(b)", "exprId(c)", "exprInlineIf()", "exprId(d)",
        "exprAssignment(40)"}},
      {"a ? b : c ? d : e",
       {"exprId(a)", "exprId(b)", "exprId(c)", "exprId(d)", "exprId(e)", "exprInlineIf()",
        "exprInlineIf()"}},
      {"-x'", {"exprId(x)", "exprUnary(14)", "exprUnary(1)"}},
      {"-x + +y", {"exprId(x)", "exprUnary(1)", "exprId(y)", "exprUnary(0)", "exprBinary(0)"}},
      {"!x && not y",
       {"exprId(x)", "exprUnary(30)", "exprId(y)", "exprUnary(30)", "exprBinary(10)"}},
      {"not a and b", {"exprId(a)", "exprUnary(30)", "exprId(b)", "exprBinary(10)"}},
      {"not a == b", {"exprId(a)", "exprId(b)", "exprBinary(22)", "exprUnary(30)"}},
      {"not a = b", {"exprId(a)", "exprId(b)", "exprAssignment(40)", "exprUnary(30)"}},
      {"a or b and c", {"exprId(a)", "exprId(b)", "exprId(c)", "exprBinary(10)", "exprBinary(11)"}},
      {"a imply b", {"exprId(a)", "exprUnary(30)", "exprId(b)", "exprBinary(11)"}},
      {"a imply b or c",
       {"exprId(a)", "exprUnary(30)", "exprId(b)", "exprBinary(11)", "exprId(c)",
        "exprBinary(11)"}},
      {"a.b[i](j).c",
       {"exprId(a)", "exprDot(b)", "exprId(i)", "exprArray()", "exprCallBegin()", "exprId(j)",
        "exprArg(0)", "exprCallEnd(1)", "exprDot(c)"}},
      {"x++ + ++y - y-- - --x",
       {"exprId(x)", "exprPostIncrement()", "exprId(y)", "exprPreIncrement()", "exprBinary(0)",
        "exprId(y)", "exprPostDecrement()", "exprBinary(1)", "exprId(x)", "exprPreDecrement()",
        "exprBinary(1)"}},
      {"-f(x)",
       {"exprId(f)", "exprCallBegin()", "exprId(x)", "exprArg(0)", "exprCallEnd(1)",
        "exprUnary(1)"}},
      {"true || false", {"exprTrue()", "exprFalse()", "exprBinary(11)"}},
      {"(a + b) * c", {"exprId(a)", "exprId(b)", "exprBinary(0)", "exprId(c)", "exprBinary(2)"}},
  };
  checkExpressions(std::begin(cases), std::end(cases), part::EXPRESSION);
}

// Each operator is placed between a and b. Word and symbol forms share a kind ("and"/"&&" 10,
// "or"/"||" 11, "="/":=" 40), and each compound assignment has its own kind from 41 to 50.
TEST(ExpressionGrammar, OperatorKinds) {
  struct Kind {
    const char *op;
    const char *call;
  } kinds[] = {
      {"+", "exprBinary(0)"},        {"-", "exprBinary(1)"},       {"*", "exprBinary(2)"},
      {"/", "exprBinary(3)"},        {"%", "exprBinary(4)"},       {"&", "exprBinary(5)"},
      {"|", "exprBinary(6)"},        {"^", "exprBinary(7)"},       {"<<", "exprBinary(8)"},
      {">>", "exprBinary(9)"},       {"&&", "exprBinary(10)"},     {"and", "exprBinary(10)"},
      {"||", "exprBinary(11)"},      {"or", "exprBinary(11)"},     {"<?", "exprBinary(12)"},
      {">?", "exprBinary(13)"},      {"<", "exprBinary(20)"},      {"<=", "exprBinary(21)"},
      {"==", "exprBinary(22)"},      {"!=", "exprBinary(23)"},     {">=", "exprBinary(24)"},
      {">", "exprBinary(25)"},       {"=", "exprAssignment(40)"},  {":=", "exprAssignment(40)"},
      {"+=", "exprAssignment(41)"},  {"-=", "exprAssignment(42)"}, {"/=", "exprAssignment(43)"},
      {"%=", "exprAssignment(44)"},  {"*=", "exprAssignment(45)"}, {"&=", "exprAssignment(46)"},
      {"|=", "exprAssignment(47)"},  {"^=", "exprAssignment(48)"}, {"<<=", "exprAssignment(49)"},
      {">>=", "exprAssignment(50)"},
  };
  for (const Kind &k : kinds) {
    std::string text = std::string("a ") + k.op + " b";
    ParseRun run;
    parseModel(run, text.c_str(), part::EXPRESSION);
    EXPECT_EQ(run.calls(), (Strings{"exprId(a)", "exprId(b)", k.call})) << text;
  }
}

// Argument indices count from 0, and exprCallEnd carries the argument total, which is 0 for "f()".
// A quantifier's range type is built before its Begin call, and its End call comes last, after the
// whole body.
TEST(ExpressionGrammar, CallsAndQuantifiers) {
  const ExpressionCase cases[] = {
      {"f(1, 2)",
       {"exprId(f)", "exprCallBegin()", "exprNar(1)", "exprArg(0)", "exprNar(2)", "exprArg(1)",
        "exprCallEnd(2)"}},
      {"f()", {"exprId(f)", "exprCallBegin()", "exprCallEnd(0)"}},
      {"forall (i : int[0,3]) a[i]",
       {"exprNar(0)", "exprNar(3)", "typeName(0,int,2)", "exprForAllBegin(i)", "exprId(a)",
        "exprId(i)", "exprArray()", "exprForAllEnd(i)"}},
      // The body extends as far to the right as possible.
      {"exists (i : int[0,3]) a[i] && b or c",
       {"exprNar(0)", "exprNar(3)", "typeName(0,int,2)", "exprExistsBegin(i)", "exprId(a)",
        "exprId(i)", "exprArray()", "exprId(b)", "exprBinary(10)", "exprId(c)", "exprBinary(11)",
        "exprExistsEnd(i)"}},
  };
  checkExpressions(std::begin(cases), std::end(cases), part::EXPRESSION);
}

// Spans print as startLine.startColumn-endLine.endColumn, with an exclusive end.
TEST(ExpressionGrammar, Spans) {
  ParseRun run;
  parseModel(run, "a imply f(1, 2)", part::EXPRESSION);
  // The operand of the "not" built from imply keeps the span of a alone. The "or" gets an empty
  // span at column 8, just after the keyword.
  EXPECT_EQ(run.spanOf("exprUnary(30)"), "1.1-1.2");
  EXPECT_EQ(run.spanOf("exprBinary(11)"), "1.8-1.8");
  // exprCallBegin covers "f(" (columns 9 and 10), and an argument covers only its own text: "2" at
  // column 14. exprCallEnd covers the whole call, up to ")" at column 15.
  EXPECT_EQ(run.spanOf("exprCallBegin()"), "1.9-1.11");
  EXPECT_EQ(run.spanOf("exprArg(1)"), "1.14-1.15");
  EXPECT_EQ(run.spanOf("exprCallEnd(2)"), "1.9-1.16");

  ParseRun quantified;
  parseModel(quantified, "forall (i : int) x\n  + 1", part::EXPRESSION);
  EXPECT_EQ(quantified.spanOf("typeName(0,int,0)"), "1.13-1.16");
  EXPECT_EQ(quantified.spanOf("exprForAllBegin(i)"), "1.1-1.17");
  EXPECT_EQ(quantified.spanOf("exprBinary(0)"), "1.18-2.6");
  EXPECT_EQ(quantified.spanOf("exprForAllEnd(i)"), "1.18-2.6");
}

// A parenthesised or indexed expression that fails to parse is replaced by exprFalse and paired
// with "expression expected" at the offending token, and parsing continues with result 0. Each
// case lists the input, the calls, the diagnostics as text@span, and the result.
TEST(ExpressionGrammar, ErrorProductions) {
  struct Case {
    const char *text;
    Strings calls;
    Strings errors;
    int32_t result;
  } cases[] = {
      // The indexed expression and false both stay; no exprArray.
      {"a[+] + 1",
       {"exprId(a)", "exprFalse()", "exprNar(1)", "exprBinary(0)"},
       {"syntax error, unexpected ']'@1.4-1.5", "expression expected@1.4-1.5"},
       0},
      {"(1 2) * 3",
       {"exprNar(1)", "exprFalse()", "exprNar(3)", "exprBinary(2)"},
       {"syntax error, unexpected T_NAT@1.4-1.5", "expression expected@1.4-1.5"},
       0},
      // An error inside call arguments resumes at the enclosing
      // parentheses, never at the call's own error production: the
      // call's ")" closes them, and the outer ")" then fails the parse.
      {"(f(1 2))",
       {"exprId(f)", "exprCallBegin()", "exprNar(1)", "exprArg(0)", "exprFalse()"},
       {"syntax error, unexpected T_NAT, expecting ')' or ','@1.6-1.7",
        "expression expected@1.6-1.7"},
       -1},
  };
  for (const Case &c : cases) {
    ParseRun run;
    parseModel(run, c.text, part::EXPRESSION);
    EXPECT_EQ(run.result, c.result) << c.text;
    EXPECT_EQ(run.calls(), c.calls) << c.text;
    EXPECT_EQ(run.diagnostics(), c.errors) << c.text;
  }

  // In a function body the statement resumes after its ";".
  ParseRun statement;
  // Here no exprFalse and no "expression expected" appear. The broken statement is dropped
  // entirely, exprStatement is emitted only for "y++;", and the one message points at "2" in
  // column 16.
  parseModel(statement, "void g() { f(1 2); y++; }", part::DECLARATIONS);
  EXPECT_EQ(statement.result, 0);
  EXPECT_EQ(statement.calls(),
            (Strings{"typeName(0,void,0)", "declFuncBegin(g,0)", "exprId(f)", "exprCallBegin()",
                     "exprNar(1)", "exprArg(0)", "exprId(y)", "exprPostIncrement()",
                     "exprStatement()", "declFuncEnd()"}));
  EXPECT_EQ(statement.diagnostics(),
            (Strings{"syntax error, unexpected T_NAT, expecting ')' or ','@1.16-1.17"}));

  // The same call, with no surrounding parentheses or statement, has nowhere to recover, so the
  // parse fails with -1.
  ParseRun call;
  parseModel(call, "f(1 2)", part::EXPRESSION);
  EXPECT_EQ(call.result, -1);
  EXPECT_EQ(call.diagnostics(),
            (Strings{"syntax error, unexpected T_NAT, expecting ')' or ','@1.5-1.6"}));
}

// ifBegin comes before the condition and ifElse between the branches. ifEnd(1) marks an if with an
// else and ifEnd(0) one without, as the nested case shows. For a classic for loop the three head
// expressions are reduced before forBegin. whileBegin precedes the condition, while a do-while's
// condition comes after its body. "while (x, y)" gives exprComma.
TEST(StatementGrammar, Statements) {
  const ExpressionCase cases[] = {
      {"void f() { if (x) y = 1; else y = 2; }",
       {"typeName(0,void,0)", "declFuncBegin(f,0)", "ifBegin()", "exprId(x)", "exprId(y)",
        "exprNar(1)", "exprAssignment(40)", "exprStatement()", "ifElse()", "exprId(y)",
        "exprNar(2)", "exprAssignment(40)", "exprStatement()", "ifEnd(1)", "declFuncEnd()"}},
      // An else belongs to the nearest if.
      {"void f() { if (x) if (y) ; else ; }",
       {"typeName(0,void,0)", "declFuncBegin(f,0)", "ifBegin()", "exprId(x)", "ifBegin()",
        "exprId(y)", "emptyStatement()", "ifElse()", "emptyStatement()", "ifEnd(1)", "ifEnd(0)",
        "declFuncEnd()"}},
      {"void f() { for (i = 0; i < 3; i++) ; }",
       {"typeName(0,void,0)", "declFuncBegin(f,0)", "exprId(i)", "exprNar(0)", "exprAssignment(40)",
        "exprId(i)", "exprNar(3)", "exprBinary(20)", "exprId(i)", "exprPostIncrement()",
        "forBegin()", "emptyStatement()", "forEnd()", "declFuncEnd()"}},
      {"void f() { for (i : int[0,3]) { } }",
       {"typeName(0,void,0)", "declFuncBegin(f,0)", "exprNar(0)", "exprNar(3)", "typeName(0,int,2)",
        "iterationBegin(i)", "blockBegin()", "blockEnd()", "iterationEnd(i)", "declFuncEnd()"}},
      {"void f() { while (x, y) x--; do { int z; z = 1; } while (x); }",
       {"typeName(0,void,0)", "declFuncBegin(f,0)", "whileBegin()",    "exprId(x)",
        "exprId(y)",          "exprComma()",        "exprId(x)",       "exprPostDecrement()",
        "exprStatement()",    "whileEnd()",         "doWhileBegin()",  "blockBegin()",
        "typeName(0,int,0)",  "declVar(z,0,0)",     "declVarEnd()",    "exprId(z)",
        "exprNar(1)",         "exprAssignment(40)", "exprStatement()", "blockEnd()",
        "exprId(x)",          "doWhileEnd()",       "declFuncEnd()"}},
      // break, continue and switch have no keyword: these are identifiers.
      {"void f() { break; }",
       {"typeName(0,void,0)", "declFuncBegin(f,0)", "exprId(break)", "exprStatement()",
        "declFuncEnd()"}},
  };
  // Statements occur only inside function bodies, so these cases are parsed as declarations.
  checkExpressions(std::begin(cases), std::end(cases), part::DECLARATIONS);
}

TEST(StatementGrammar, SpansAndErrors) {
  ParseRun run;
  parseModel(run,
             "void f() {\n"
             "  while (x) { }\n"
             "  if (y) ; else ;\n"
             "}",
             part::DECLARATIONS);
  EXPECT_TRUE(run.messages().empty());
  // whileBegin covers "while (" (columns 3 to 9) and whileEnd the condition x at column 10.
  // blockEnd and ifEnd(1) get empty spans where the preceding token ends: 2.14 after "{" and 3.16
  // after "else". ifElse spans the "else" keyword, and declFuncEnd spans the final "}".
  EXPECT_EQ(run.spanOf("whileBegin()"), "2.3-2.10");
  EXPECT_EQ(run.spanOf("blockBegin()"), "2.13-2.14");
  EXPECT_EQ(run.spanOf("blockEnd()"), "2.14-2.14");
  EXPECT_EQ(run.spanOf("whileEnd()"), "2.10-2.11");
  EXPECT_EQ(run.spanOf("ifElse()"), "3.12-3.16");
  EXPECT_EQ(run.spanOf("ifEnd(1)"), "3.16-3.16");
  EXPECT_EQ(run.spanOf("declFuncEnd()"), "4.1-4.2");

  // A loop head with an error: the body still makes its callbacks, the
  // loop none of its own beyond what was reduced before the error.
  ParseRun broken;
  // "while (1 2)" fails at "2" (column 21), so whileBegin and exprNar(1) stay but no whileEnd
  // follows. "for (;;)" is rejected at its first ";" (column 32), so there is no forBegin. Both
  // bodies still emit exprStatement.
  parseModel(broken, "void f() { while (1 2) x; for (;;) y; }", part::DECLARATIONS);
  EXPECT_EQ(broken.result, 0);
  EXPECT_EQ(broken.calls(), (Strings{"typeName(0,void,0)", "declFuncBegin(f,0)", "whileBegin()",
                                     "exprNar(1)", "exprId(x)", "exprStatement()", "exprId(y)",
                                     "exprStatement()", "declFuncEnd()"}));
  EXPECT_EQ(broken.diagnostics(),
            (Strings{"syntax error, unexpected T_NAT, expecting ')' or ','@1.21-1.22",
                     "syntax error, unexpected ';'@1.32-1.33"}));
}

// Queries are separated by line breaks. Blank lines and "\r\n" still advance the line count, so "a
// --> b" after two empty lines is property(64,3). The kinds are E<> 60, E[] 61, A<> 62, A[] 63 and
// "-->" 64. A quantified body runs to the end of the query, so forall's End call follows the "or"
// built from imply.
TEST(QueryGrammar, QueryLists) {
  const ExpressionCase cases[] = {
      {"E<> a\nE[] b\r\nA<> c\nA[] d",
       {"exprId(a)", "property(60,1)", "exprId(b)", "property(61,2)", "exprId(c)", "property(62,3)",
        "exprId(d)", "property(63,4)"}},
      {"quit", {"propertyQuit()"}},
      {"\n\na --> b", {"exprId(a)", "exprId(b)", "property(64,3)"}},
      {"\nE<> a\n\n\nA[] deadlock or x\n",
       {"exprId(a)", "property(60,2)", "exprDeadlock()", "exprId(x)", "exprBinary(11)",
        "property(63,5)"}},
      {"A[] forall (i : int[0,3]) a[i] imply x",
       {"exprNar(0)", "exprNar(3)", "typeName(0,int,2)", "exprForAllBegin(i)", "exprId(a)",
        "exprId(i)", "exprArray()", "exprUnary(30)", "exprId(x)", "exprBinary(11)",
        "exprForAllEnd(i)", "property(63,1)"}},
      {"E<> P.x > 1 --> x", {}},
  };
  // The last case is a syntax error (a quantified formula has no
  // leads-to); check the others.
  checkExpressions(std::begin(cases), std::end(cases) - 1, part::PROPERTY);
}

TEST(QueryGrammar, Errors) {
  struct Case {
    const char *text;
    int32_t result;
    Strings calls;
    Strings errors;
  } cases[] = {
      {"E<> x >", -1, {"exprId(x)"}, {"syntax error, unexpected $end@1.7-1.8"}},
      {"E<> (x >)",
       0,
       {"exprId(x)", "exprFalse()", "property(60,1)"},
       {"syntax error, unexpected ')'@1.9-1.10", "expression expected@1.9-1.10"}},
      // The query is complete before "-->" is read.
      {"E<> a --> b",
       -1,
       {"exprId(a)", "property(60,1)"},
       {"syntax error, unexpected T_LEADSTO, expecting $end@1.7-1.10"}},
      {"a --> E<> b", -1, {"exprId(a)"}, {"syntax error, unexpected T_EF@1.7-1.10"}},
      {"a --> b --> c",
       -1,
       {"exprId(a)", "exprId(b)", "property(64,1)"},
       {"syntax error, unexpected T_LEADSTO, expecting $end@1.9-1.12"}},
      {"E<> a b",
       -1,
       {"exprId(a)", "property(60,1)"},
       {"syntax error, unexpected T_ID, expecting $end@1.7-1.8"}},
      {"(a", -1, {"exprId(a)"}, {"syntax error, unexpected $end@1.2-1.3"}},
      {"E<> E<> a", -1, {}, {"syntax error, unexpected T_EF@1.5-1.8"}},
      // "for" is no keyword in queries.
      {"E<> a\nfor",
       -1,
       {"exprId(a)", "property(60,1)", "exprId(_for)"},
       {"syntax error, unexpected $end@2.1-2.4"}},
  };
  for (const Case &c : cases) {
    ParseRun run;
    parseQueries(run, c.text);
    EXPECT_EQ(run.result, c.result) << c.text;
    EXPECT_EQ(run.calls(), c.calls) << c.text;
    EXPECT_EQ(run.diagnostics(), c.errors) << c.text;
  }
}

} // namespace
} // namespace testing
} // namespace ZOLT

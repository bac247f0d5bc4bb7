// The parse entry points: part results, start tokens, syntax-error texts
// and their positions, failure, the stack limit, and builder exceptions.

#include "grammar_support.h"

#include "frontend/parser_context.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace ZOLT {
namespace testing {
namespace {

using Calls = std::vector<std::string>;

// "int a, int &b[2]" declares two parameters, so the part's result is their count, 2. The array
// size 2 yields exprNar(2) before declParameter(b,...), and each parameter is closed by its own
// declParameterEnd.
TEST(ParseEntry, ParametersReturnTheirCount) {
  ParseRun run;
  parseModel(run, "int a, int &b[2]", part::PARAMETERS);
  EXPECT_EQ(run.result, 2);
  EXPECT_EQ(run.calls(), (Calls{"typeName(0,int,0)", "declParameter(a,0,0)", "declParameterEnd()",
                                "typeName(0,int,0)", "exprNar(2)", "declParameter(b,1,1)",
                                "declParameterEnd()"}));
  EXPECT_TRUE(run.messages().empty());
}

// Even with no text, the parse installs the run's own error collector in the builder exactly once.
// Result 0 here means success with nothing built.
TEST(ParseEntry, EmptyDeclarationsMakeNoCallback) {
  ParseRun run;
  parseModel(run, "", part::DECLARATIONS);
  EXPECT_EQ(run.result, 0);
  EXPECT_TRUE(run.calls().empty());
  EXPECT_FALSE(run.errors.hasErrors());
  EXPECT_EQ(run.builder.setErrorHandlerCalls, 1);
  EXPECT_EQ(run.builder.installedHandler, &run.errors);
}

// $end is reported at the span of the last token read, here ">" at column 3, so 1.3-1.4 with an
// exclusive end column. With no parenthesis to recover at, the result is -1.
TEST(ParseEntry, GuardCutShortFailsAtTheEnd) {
  ParseRun run;
  parseModel(run, "x >", part::GUARD);
  EXPECT_EQ(run.result, -1);
  EXPECT_EQ(run.diagnostics(), (Calls{"syntax error, unexpected $end@1.3-1.4"}));
}

// The error at ")" (column 5) is recovered inside the parentheses. The group becomes exprFalse
// spanning 1.1-1.6 from "(" to ")", and "expression expected" is added at the error token. Parsing
// goes on, so && and procGuard still run; the result stays 0 because the error was recovered, and
// procGuard spans all ten characters, 1.1-1.11.
TEST(ParseEntry, GuardResumesAtTheClosingParenthesis) {
  ParseRun run;
  parseModel(run, "(x >) && y", part::GUARD);
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.diagnostics(),
            (Calls{"syntax error, unexpected ')'@1.5-1.6", "expression expected@1.5-1.6"}));
  EXPECT_EQ(run.calls(),
            (Calls{"exprId(x)", "exprFalse()", "exprId(y)", "exprBinary(10)", "procGuard()"}));
  EXPECT_EQ(run.spanOf("exprFalse()"), "1.1-1.6");
  EXPECT_EQ(run.spanOf("procGuard()"), "1.1-1.11");
}

// The stray "y" at column 7 aborts the first declaration before its declVarEnd. Recovery skips
// past the ";", and "int z;" is built normally, so only one declVarEnd appears.
TEST(ParseEntry, DeclarationsResumeAfterTheNextSemicolon) {
  ParseRun run;
  parseModel(run, "int x y; int z;", part::DECLARATIONS);
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.diagnostics(),
            (Calls{"syntax error, unexpected T_ID, expecting ';' or ','@1.7-1.8"}));
  EXPECT_EQ(run.calls(), (Calls{"typeName(0,int,0)", "declVar(x,0,0)", "typeName(0,int,0)",
                                "declVar(z,0,0)", "declVarEnd()"}));
}

// Q at column 10 is where ';' or ',' was expected. Besides the parser's message, "';' expected" is
// reported at that token; process(P) is kept and the result is 0.
TEST(ParseEntry, SystemLineReportsTheMissingSemicolonAtTheError) {
  ParseRun run;
  parseModel(run, "system P Q;", part::SYSTEM);
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.diagnostics(),
            (Calls{"syntax error, unexpected T_ID, expecting ';' or ','@1.10-1.11",
                   "';' expected@1.10-1.11"}));
  EXPECT_EQ(run.calls(), (Calls{"process(P)"}));
}

TEST(ParseEntry, ErrorPositionsAcrossLines) {
  ParseRun run;
  parseModel(run, "int x;\r\n\r\n  int y z;\n\tint w[];", part::DECLARATIONS);
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(
      run.diagnostics(),
      (Calls{"syntax error, unexpected T_ID, expecting ';' or ','@3.9-3.10",
             "syntax error, unexpected ']'@4.8-4.9", "constant expression expected@4.8-4.9"}));
  EXPECT_EQ(run.spanOf("declVar(w,1,0)"), "4.6-4.9");
}

// The parse needs more than the bare name "c": it fails at $end, which is reported at the span of
// "c", and returns -1.
TEST(ParseEntry, SynchronisationWithoutDirectionFails) {
  ParseRun run;
  parseModel(run, "c", part::SYNC);
  EXPECT_EQ(run.result, -1);
  EXPECT_EQ(run.diagnostics(), std::vector<std::string>{"syntax error, unexpected $end@1.1-1.2"});
}

// Part numbers outside the known set, whether negative or large, start no rule. The first token is
// already unexpected, nothing is built and the result is -1.
TEST(ParseEntry, UnknownPartFailsAtTheFirstToken) {
  for (ModelPart part : {13, -1, 1000}) {
    ParseRun run;
    parseModel(run, "x", part);
    EXPECT_EQ(run.result, -1) << part;
    EXPECT_EQ(run.diagnostics(), (Calls{"syntax error, unexpected T_ID@1.1-1.2"})) << part;
    EXPECT_TRUE(run.calls().empty());
  }
}

// Each property call carries the query's kind and its line number, 1 and 2 here. Empty query text
// is a valid empty list: result 0, no calls and no errors.
TEST(ParseEntry, QueriesOnePerLine) {
  ParseRun run;
  parseQueries(run, "E<> a\nA[] b");
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.calls(), (Calls{"exprId(a)", "property(60,1)", "exprId(b)", "property(63,2)"}));

  ParseRun empty;
  parseQueries(empty, "");
  EXPECT_EQ(empty.result, 0);
  EXPECT_TRUE(empty.calls().empty());
  EXPECT_FALSE(empty.errors.hasErrors());
}

// When the builder throws from declVar, the exception text becomes a diagnostic at the
// identifier's span (x at 1.5-1.6, y at 2.5-2.6). Parsing continues and still returns 0. The call
// list still shows each declVar that threw, each followed by its declVarEnd.
TEST(ParseEntry, BuilderTypeExceptionBecomesADiagnosticAtTheSpan) {
  ParseRun run;
  run.builder.failOn = "declVar";
  run.builder.failText = "Duplicate definition of identifier x";
  parseModel(run, "int x;\nint y;", part::DECLARATIONS);
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.diagnostics(), (Calls{"Duplicate definition of identifier x@1.5-1.6",
                                      "Duplicate definition of identifier x@2.5-2.6"}));
  EXPECT_EQ(run.calls(), (Calls{"typeName(0,int,0)", "declVar(x,0,0)", "declVarEnd()",
                                "typeName(0,int,0)", "declVar(y,0,0)", "declVarEnd()"}));
}

// Builds "(" * depth + "x" + ")" * depth.
std::string nested(int depth) { return std::string(depth, '(') + "x" + std::string(depth, ')'); }

// 195 nested parentheses fit and 196 overflow. With "(" at columns 1 to 196 and x at 197, the
// first ")" is at column 198, hence 1.198-1.199. The overflow returns -1 after x was already
// reduced. The third run checks that no state from the failed parse carries over to the next text.
TEST(ParseEntry, NestingUpToTheStackLimit) {
  ParseRun deepest;
  std::string text = nested(195);
  parseModel(deepest, text.c_str(), part::EXPRESSION);
  EXPECT_EQ(deepest.result, 0);
  EXPECT_FALSE(deepest.errors.hasErrors());
  EXPECT_EQ(deepest.calls(), (Calls{"exprId(x)"}));

  ParseRun tooDeep;
  text = nested(196);
  parseModel(tooDeep, text.c_str(), part::EXPRESSION);
  EXPECT_EQ(tooDeep.result, -1);
  // The stack fills when the first ")" is shifted: 200 states.
  EXPECT_EQ(tooDeep.diagnostics(), (Calls{"parser stack overflow@1.198-1.199"}));
  EXPECT_EQ(tooDeep.calls(), (Calls{"exprId(x)"}));

  // The parser is ready for the next text.
  ParseRun after;
  parseModel(after, "(x)", part::EXPRESSION);
  EXPECT_EQ(after.result, 0);
  EXPECT_EQ(after.calls(), (Calls{"exprId(x)"}));
}

} // namespace
} // namespace testing
} // namespace ZOLT

namespace ZOLT {
namespace testing {
namespace {

// The token table fixes the order of expected tokens in messages and the
// names they print.
TEST(ParseEntry, TokenTableOrderAndNames) {
  // Each entry's index is its symbol number: $end is 0, then error and $undefined, then the named
  // tokens, ending with the character literals. Messages such as "unexpected T_ID" print these
  // exact strings.
  const char *expected[] = {"$end",
                            "error",
                            "$undefined",
                            "T_ASSIGNMENT",
                            "T_ASSPLUS",
                            "T_ASSMINUS",
                            "T_ASSMULT",
                            "T_ASSDIV",
                            "T_ASSMOD",
                            "T_ASSOR",
                            "T_ASSAND",
                            "T_ASSXOR",
                            "T_ASSLSHIFT",
                            "T_ASSRSHIFT",
                            "T_EXCLAM",
                            "T_INCREMENT",
                            "T_DECREMENT",
                            "T_PLUS",
                            "T_MINUS",
                            "T_MULT",
                            "T_DIV",
                            "T_MIN",
                            "T_MAX",
                            "T_MOD",
                            "T_OR",
                            "T_XOR",
                            "T_LSHIFT",
                            "T_RSHIFT",
                            "T_BOOL_AND",
                            "T_BOOL_OR",
                            "T_KW_AND",
                            "T_KW_OR",
                            "T_KW_IMPLY",
                            "T_KW_NOT",
                            "T_FORALL",
                            "T_EXISTS",
                            "T_LT",
                            "T_LEQ",
                            "T_EQ",
                            "T_NEQ",
                            "T_GEQ",
                            "T_GT",
                            "T_FOR",
                            "T_WHILE",
                            "T_DO",
                            "T_BREAK",
                            "T_CONTINUE",
                            "T_SWITCH",
                            "T_IF",
                            "T_ELSE",
                            "T_CASE",
                            "T_DEFAULT",
                            "T_RETURN",
                            "T_CHAN_PRIORITY",
                            "T_PROC_PRIORITY",
                            "T_TYPEDEF",
                            "T_STRUCT",
                            "T_CONST",
                            "T_OLDCONST",
                            "T_URGENT",
                            "T_BROADCAST",
                            "T_TRUE",
                            "T_FALSE",
                            "T_META",
                            "T_SYSTEM",
                            "T_PROCESS",
                            "T_STATE",
                            "T_COMMIT",
                            "T_INIT",
                            "T_TRANS",
                            "T_SELECT",
                            "T_GUARD",
                            "T_SYNC",
                            "T_ASSIGN",
                            "T_BEFORE",
                            "T_AFTER",
                            "T_PROGRESS",
                            "T_ARROW",
                            "T_UNCONTROL_ARROW",
                            "T_WINNING",
                            "T_LOSING",
                            "T_DEADLOCK",
                            "T_EF",
                            "T_EG",
                            "T_AF",
                            "T_AG",
                            "T_LEADSTO",
                            "T_QUIT",
                            "T_ERROR",
                            "T_ID",
                            "T_TYPENAME",
                            "T_NAT",
                            "T_NEW",
                            "T_NEW_DECLARATION",
                            "T_NEW_LOCAL_DECL",
                            "T_NEW_INST",
                            "T_NEW_SYSTEM",
                            "T_NEW_PARAMETERS",
                            "T_NEW_INVARIANT",
                            "T_NEW_GUARD",
                            "T_NEW_SYNC",
                            "T_NEW_ASSIGN",
                            "T_NEW_SELECT",
                            "T_OLD",
                            "T_OLD_DECLARATION",
                            "T_OLD_LOCAL_DECL",
                            "T_OLD_INST",
                            "T_OLD_PARAMETERS",
                            "T_OLD_INVARIANT",
                            "T_OLD_GUARD",
                            "T_OLD_ASSIGN",
                            "T_PROPERTY",
                            "T_EXPRESSION",
                            "'?'",
                            "':'",
                            "'&'",
                            "UOPERATOR",
                            "'('",
                            "')'",
                            "'['",
                            "']'",
                            "'.'",
                            "'''",
                            "';'",
                            "','",
                            "'{'",
                            "'}'",
                            "'\\n'"};
  // count is the number of names in the table. tokenName must return "" both for count and for -1,
  // so any symbol outside the table prints as empty.
  const int count = static_cast<int>(sizeof(expected) / sizeof(expected[0]));
  for (int symbol = 0; symbol < count; ++symbol) {
    EXPECT_STREQ(tokenName(symbol), expected[symbol]) << symbol;
  }
  EXPECT_STREQ(tokenName(count), "");
  EXPECT_STREQ(tokenName(-1), "");
}

} // namespace
} // namespace testing
} // namespace ZOLT

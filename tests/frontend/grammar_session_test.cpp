// The parse as a process-wide session: exceptions that leave it, a parse
// started from inside a callback, stream input, and what carries over to
// the next parse.

#include "grammar_support.h"

#include "frontend/abstractbuilder.h"
#include "frontend/parser_context.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace ZOLT {
namespace testing {
namespace {

using Strings = std::vector<std::string>;

// A builder that accepts expressions only, as a query builder would.
class ExpressionsOnly : public AbstractBuilder {
public:
  // Names passed to exprId, in order.
  std::vector<std::string> seen;
  void exprId(const char *name) override { seen.push_back(name); }
  void exprNar(int32_t) override {}
  void exprBinary(int32_t) override {}
  void typeName(int32_t, const char *, uint32_t) override {}
  void exprForAllBegin(const char *) override {}
  void exprForAllEnd(const char *) override {}
  // Only "int" is reported as a type name, so the forall range below reaches the struct rules, not
  // a type alias.
  bool isType(const char *name) override { return std::strcmp(name, "int") == 0; }
};

// The parser is ready for the next text: a plain parse succeeds from the
// first position with a fresh builder.
void expectReady() {
  // A parse has to clear the process-wide context and the parsing flag on every exit, including by
  // exception. The fresh parse then has to start its positions at 1.1, which a leftover buffer or
  // position would break.
  EXPECT_EQ(parseContext.builder, nullptr);
  EXPECT_EQ(parseContext.errors, nullptr);
  EXPECT_FALSE(parsing());
  ParseRun run;
  parseModel(run, "x + 1", part::EXPRESSION);
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.calls(), (Strings{"exprId(x)", "exprNar(1)", "exprBinary(0)"}));
  EXPECT_EQ(run.spanOf("exprId(x)"), "1.1-1.2");
}

// Builders tell callbacks of a parsed text from their driver's own calls by
// asking whether a parse runs.
TEST(ParseSession, ParsingHoldsExactlyWhileAParseRuns) {
  // Records parsing() at each callback: "1 + 2" gives two exprNar calls, and "E<> 3" gives one
  // exprNar and one property, hence four entries in total.
  struct Observer : public ExpressionsOnly {
    std::vector<bool> during;
    void exprNar(int32_t) override { during.push_back(parsing()); }
    void property(int32_t, int32_t) override { during.push_back(parsing()); }
  };
  Observer builder;
  ErrorHandler errors;
  EXPECT_FALSE(parsing());
  EXPECT_EQ(parseModelText("1 + 2", &builder, &errors, true, part::EXPRESSION), 0);
  EXPECT_EQ(builder.during, (std::vector<bool>{true, true}));
  EXPECT_FALSE(parsing());
  EXPECT_EQ(parsePropertyText("E<> 3", &builder, &errors), 0);
  EXPECT_EQ(builder.during, (std::vector<bool>{true, true, true, true}));
  EXPECT_FALSE(errors.hasErrors());
  EXPECT_FALSE(parsing());
}

// ExpressionsOnly does not override structField. The test expects the call to leave parseModelText
// as NotSupportedException, not as a diagnostic, so `errors` stays empty.
TEST(ParseSession, NotSupportedCallbackLeavesTheEntryPoint) {
  // A forall over a record type written in place reaches structField.
  ExpressionsOnly builder;
  ErrorHandler errors;
  try {
    parseModelText("forall (i : struct { int a; }) x", &builder, &errors, true, part::EXPRESSION);
    FAIL() << "no exception";
  } catch (const NotSupportedException &e) {
    EXPECT_STREQ(e.what(), "structField is not supported");
  }
  EXPECT_FALSE(errors.hasErrors());
  expectReady();

  // In the query language "struct" is no keyword: the same text is a
  // syntax error there.
  ExpressionsOnly queryBuilder;
  ErrorHandler queryErrors;
  // The query parse recovers from nothing here and returns -1.
  EXPECT_EQ(parsePropertyText("A[] forall (i : struct { int a; }) x", &queryBuilder, &queryErrors),
            -1);
  ASSERT_TRUE(queryErrors.hasErrors());
  EXPECT_EQ(queryErrors.getErrors()[0].message,
            "syntax error, unexpected T_ID, expecting T_STRUCT or T_TYPENAME");
  expectReady();
}

// Unlike the priority callback, a throw from property leaves parsePropertyText as TypeException.
// The second query "E<> b" is never parsed.
TEST(ParseSession, QueryCallbacksAreNotGuarded) {
  ParseRun run;
  run.builder.failOn = "property";
  run.builder.failText = "bad query";
  EXPECT_THROW(parseQueries(run, "E<> a\nE<> b"), TypeException);
  EXPECT_EQ(run.calls(), (Strings{"exprId(a)", "property(60,1)"}));
  expectReady();
}

TEST(ParseSession, ExceptionMidTextDoesNotCarryOver) {
  // isType throws while the scanner is in the middle of the text; the
  // next text starts with a fresh buffer: nothing of the first one is
  // read again.
  struct Throwing : RecordingBuilder {
    bool isType(const char *name) override {
      if (std::strcmp(name, "boom") == 0) {
        throw std::runtime_error("isType failed");
      }
      return RecordingBuilder::isType(name);
    }
  } builder;
  ErrorHandler errors;
  EXPECT_THROW(
      parseModelText("x /* a */ + boom /* never closed", &builder, &errors, true, part::EXPRESSION),
      std::runtime_error);
  expectReady();
}

TEST(ParseSession, UnclosedCommentMeetsTheEndOfTheText) {
  ParseRun run;
  parseModel(run, "int x; /* int y;\nint z;", part::DECLARATIONS);
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.calls(), (Strings{"typeName(0,int,0)", "declVar(x,0,0)", "declVarEnd()"}));
  EXPECT_EQ(run.diagnostics(), (Strings{"Unclosed comment.@2.6-2.7"}));

  ParseRun guard;
  parseModel(guard, "x > /* 1", part::GUARD);
  EXPECT_EQ(guard.result, -1);
  EXPECT_EQ(guard.diagnostics(),
            (Strings{"Unclosed comment.@1.8-1.9", "syntax error, unexpected $end@1.8-1.9"}));
  expectReady();
}

// The scanner reports "@" and passes on T_ERROR, which causes a second, syntax error at the same
// span. Recovery drops the first declaration's declVarEnd but keeps x's declVar.
TEST(ParseSession, UnknownSymbolIsASyntaxErrorToo) {
  ParseRun run;
  parseModel(run, "int x @; int y;", part::DECLARATIONS);
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.diagnostics(),
            (Strings{"Unknown symbol@1.7-1.8",
                     "syntax error, unexpected T_ERROR, expecting ';' or ','@1.7-1.8"}));
  EXPECT_EQ(run.calls(), (Strings{"typeName(0,int,0)", "declVar(x,0,0)", "typeName(0,int,0)",
                                  "declVar(y,0,0)", "declVarEnd()"}));
}

// A nested parse throws std::logic_error, whether it goes through parsePropertyText or
// runPropertyParser. expectReady after each shows that the outer session was unwound.
TEST(ParseSession, ParseFromInsideACallbackIsRefused) {
  struct Nesting : RecordingBuilder {
    bool viaCore = false;
    void exprId(const char *name) override {
      RecordingBuilder::exprId(name);
      RecordingBuilder inner;
      ErrorHandler innerErrors;
      if (viaCore) {
        runPropertyParser(&inner, &innerErrors);
      } else {
        parsePropertyText("E<> y", &inner, &innerErrors);
      }
    }
  } builder;
  ErrorHandler errors;
  EXPECT_THROW(parseModelText("x + 1", &builder, &errors, true, part::EXPRESSION),
               std::logic_error);
  expectReady();
  builder.viaCore = true;
  EXPECT_THROW(parseModelText("x + 1", &builder, &errors, true, part::EXPRESSION),
               std::logic_error);
  expectReady();
}

TEST(ParseSession, StreamEntryPoints) {
  FILE *model = std::tmpfile();
  ASSERT_NE(model, nullptr);
  std::string text = "int x;\nsystem P;\n";
  // More than one stream buffer of text, to cross a refill.
  std::string comment = "// " + std::string(20000, 'c') + "\n";
  text = comment + text;
  std::fwrite(text.data(), 1, text.size(), model);
  std::rewind(model);
  RecordingBuilder builder;
  ErrorHandler errors;
  EXPECT_EQ(parseModelFile(model, &builder, &errors, true), 0);
  EXPECT_EQ(builder.calls(), (Strings{"typeName(0,int,0)", "declVar(x,0,0)", "declVarEnd()",
                                      "process(P)", "modelEnd()"}));
  EXPECT_EQ(describe(builder.positionOf("process(P)")), "3.8-3.9");
  EXPECT_FALSE(errors.hasErrors());
  std::fclose(model);

  FILE *queries = std::tmpfile();
  ASSERT_NE(queries, nullptr);
  std::fputs("E<> a\nquit\n", queries);
  std::rewind(queries);
  RecordingBuilder queryBuilder;
  // "quit" on its own line logs propertyQuit() after the first query.
  EXPECT_EQ(parsePropertyFile(queries, &queryBuilder, &errors), 0);
  EXPECT_EQ(queryBuilder.calls(), (Strings{"exprId(a)", "property(60,1)", "propertyQuit()"}));
  std::fclose(queries);
  expectReady();
}

TEST(ParseSession, FailedStreamReadThrowsTypeException) {
  // The stream is open for writing only, so the parser's read fails and parseModelFile throws
  // TypeException.
  FILE *unreadable = std::fopen("/dev/null", "w");
  ASSERT_NE(unreadable, nullptr);
  RecordingBuilder builder;
  ErrorHandler errors;
  EXPECT_THROW(parseModelFile(unreadable, &builder, &errors, true), TypeException);
  std::fclose(unreadable);
  expectReady();
}

TEST(ParseSession, OlderSyntaxWholeModelFromStream) {
  FILE *model = std::tmpfile();
  ASSERT_NE(model, nullptr);
  std::fputs("process P { state a; init a; }\nsystem P;", model);
  std::rewind(model);
  RecordingBuilder builder;
  ErrorHandler errors;
  EXPECT_EQ(parseModelFile(model, &builder, &errors, false), 0);
  EXPECT_EQ(builder.calls(),
            (Strings{"procBegin(P,0,0)", "exprTrue()", "procState(a,0)", "procStateInit(a)",
                     "procEnd()", "process(P)", "modelEnd()"}));
  std::fclose(model);
}

TEST(ParseSession, EachParseStartsAtTheFirstPosition) {
  ParseRun first;
  parseModel(first, "a\n\n+\n", part::EXPRESSION);
  EXPECT_EQ(first.result, -1);
  ParseRun second;
  parseModel(second, "b", part::EXPRESSION);
  EXPECT_EQ(second.spanOf("exprId(b)"), "1.1-1.2");
}

} // namespace
} // namespace testing
} // namespace ZOLT
